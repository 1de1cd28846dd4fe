/*
 * Shows the stored questions and answers in a grid, grouped by category and sorted by question,
 * beside a browser pane that renders the chosen answer as HTML. Typing restarts a single-shot
 * search timer. The timer's timeout, Enter, Load, Reload, Search and Focus all lead to Refresh,
 * which reloads the list from the repository, picks an entry and calls ShowEntry. FLoading is set
 * while the grid is filled or positioned, so the grid's currentChanged does not trigger a second
 * ShowEntry. FSettingText keeps text set from code from starting the timer. The browser is created
 * only after the view is first shown, and until then the page waits in FHtml.
 */
#include "service/windows/uAppFaqView.h"

#include "common/uAppDateText.h"
#include "db/uLogger.h"
#include "service/uAppMessageText.h"
#include "service/windows/uAppServiceLinks.h"
#include "ui/uAppCodeForm.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridControl.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppLanguage.h"
#include "ui/uAppLayout.h"
#include "ui/uAppTheme.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class TFaqHost : public QWidget {
public:
  // The browser pane's preferred and minimum sizes scale with the font through TAppFont::Px.
  QSize sizeHint() const override { return QSize(TAppFont::Px(this, 380), TAppFont::Px(this, 300)); }
  QSize minimumSizeHint() const override { return QSize(TAppFont::Px(this, 140), TAppFont::Px(this, 100)); }
};

} // namespace

TAppFaqView::TAppFaqView(QWidget* AOwner) : QWidget(AOwner) {
  TAppTheme::Initialize();
  // Dates and Qt's own texts in Polish also where no program window has set them yet.
  TAppLanguage::InstallQtTranslations();
  setObjectName(QStringLiteral("AppFaqView"));
  // Its default size is a wish: in a window's layout it never makes the window wider than the main window.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  FLayout = new TAppLayoutControl(this);
  FLayout->setObjectName(QStringLiteral("lcFaq"));
  box->addWidget(FLayout);
  TAppLayoutGroup* root = FLayout->Root();
  root->SetCaption(QString());
  root->SetShowBorder(false);
  root->SetAlignHorz(ahClient);
  root->SetAlignVert(avClient);

  TAppLayoutGroup* top = root->AddGroup(ldHorizontal);
  top->SetHidden(true);
  top->SetShowBorder(false);
  top->SetAlignHorz(ahClient);
  top->SetAlignVert(avTop);
  FSearch = new QLineEdit;
  FSearch->setObjectName(QStringLiteral("edFaqSearch"));
  FSearch->setMaxLength(200);
  FSearch->setFixedWidth(TAppFont::Px(this, 300));
  FSearch->setToolTip(QStringLiteral("Słowa w pytaniu, kategorii albo odpowiedzi (bez znaczenia wielkości liter i "
                                     "polskich znaków); Enter - od razu"));
  // The filter lets this view handle Enter and Down before the line edit sees them.
  FSearch->installEventFilter(this);
  top->AddItem(FSearch, QStringLiteral("Szukaj:"))->SetAlignHorz(ahLeft);
  FSearchTimer = new QTimer(this);
  FSearchTimer->setObjectName(QStringLiteral("tmFaqSearch"));
  FSearchTimer->setSingleShot(true);
  FSearchTimer->setInterval(SearchDelayMs);
  connect(FSearchTimer, &QTimer::timeout, this, [this] {
    FSearchTimer->stop();
    Refresh(0);
  });
  connect(FSearch, &QLineEdit::textChanged, this, [this] {
    // Each keystroke restarts the single-shot timer, so the search runs only after a pause of
    // SearchDelayMs. Text set from code raises FSettingText and refreshes directly instead.
    if (!FSettingText) FSearchTimer->start();
  });

  FContent = new QSplitter(Qt::Horizontal);
  FContent->setObjectName(QStringLiteral("splFaq"));
  FContent->setChildrenCollapsible(false);
  FContent->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  FGrid = new TAppGrid;
  FGrid->setObjectName(QStringLiteral("grdFaq"));
  FGrid->SetDesignHeight(300);
  FView = FGrid->View();
  FView->setObjectName(QStringLiteral("tvFaq"));
  SetupGridView(FView);
  using TEntry = TAppMessage;
  FColumns = std::make_unique<TAppGridColumns<TEntry>>();
  (*FColumns)
      .AddKey(colId, [](const TEntry& E) { return QVariant(E.Id); })
      .Add(colQuestion, {.Caption = QStringLiteral("Pytanie"), .Width = 320,
                         .Value = [](const TEntry& E) { return QVariant(E.Title); }})
      .Add(colCategory, {.Caption = QStringLiteral("Kategoria"), .Width = 120,
                         .Value = [](const TEntry& E) { return QVariant(E.Category); }})
      .Add(colPublished, {.Caption = QStringLiteral("Data publikacji"), .Width = 110,
                          .Value = [](const TEntry& E) { return QVariant(E.PublishedAt.date()); }, .Kind = gckDate});
  FColumns->Build(FView);
  // Rows are grouped by category, and FirstShownId relies on this display order rather than on the
  // order of FItems.
  FView->GroupBy(FView->ColumnAtPosition(colCategory), -1, Qt::AscendingOrder);
  FView->SortBy(FView->ColumnAtPosition(colQuestion), Qt::AscendingOrder);
  FView->SetNoDataText(QStringLiteral("<") + EmptyStoreText() + QStringLiteral(">"));
  // Moving the current row shows its entry through FocusChanged.
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FocusChanged(); });
  FContent->addWidget(FGrid);
  FHost = new TFaqHost;
  FHost->setObjectName(QStringLiteral("pnlFaqBrowser"));
  auto* hostLayout = new QVBoxLayout(FHost);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  FContent->addWidget(FHost);
  FContent->setStretchFactor(0, 480);
  FContent->setStretchFactor(1, 380);
  FContent->setSizes({TAppFont::Px(this, 480), TAppFont::Px(this, 380)});
  TAppLayoutGroup* bottom = root->AddGroup(ldHorizontal);
  bottom->SetHidden(true);
  bottom->SetShowBorder(false);
  bottom->SetAlignHorz(ahClient);
  bottom->SetAlignVert(avClient);
  TAppLayoutItem* item = bottom->AddItem(FContent);
  item->SetAlignHorz(ahClient);
  item->SetAlignVert(avClient);

  // The page exists before the browser does, and CreateBrowser later shows whatever FHtml holds by
  // then.
  FHtml = TAppMessageText::HtmlPage(QString(), QString(), Placeholder());
}

TAppFaqView::~TAppFaqView() { FSearchTimer->stop(); }

QSize TAppFaqView::sizeHint() const { return QSize(TAppFont::Px(this, 900), TAppFont::Px(this, 360)); }

QString TAppFaqView::EmptyStoreText() {
  return QStringLiteral("Nie ma jeszcze pytań i odpowiedzi - program pobiera je z serwera QEL Software");
}

bool TAppFaqView::IsExternalLink(const QString& AAddress) { return TAppServiceLinks::IsExternalLink(AAddress); }

bool TAppFaqView::OpenLink(const QString& AAddress) { return TAppServiceLinks::Open(AAddress); }

void TAppFaqView::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  // Made once the view is on screen, after the event that showed it.
  if (!FBrowser)
    QMetaObject::invokeMethod(
        this,
        [this] {
          // This is rechecked when the queued call runs, because the view may be hidden again by
          // then, or an earlier queued call may already have made the browser.
          if (isVisible() && !FBrowser) CreateBrowser();
        },
        Qt::QueuedConnection);
}

void TAppFaqView::CreateBrowser() {
  if (FBrowser) return;
  FBrowser = TAppServiceLinks::NewBrowser(FHost, QStringLiteral("wbFaq"));
  ShowPage();
}

bool TAppFaqView::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == FSearch && AEvent->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    // Enter skips the delay and searches at once. The event is consumed, so the line edit never
    // receives it.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      FSearchTimer->stop();
      Refresh(0);
      return true;
    }
    // Down without Shift, Ctrl or Alt first runs any pending search, so the grid shows the results
    // for the typed text, and then moves focus to the grid. If focus cannot move, the key goes on
    // to the line edit.
    if (key->key() == Qt::Key_Down && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
      if (FSearchTimer->isActive()) {
        FSearchTimer->stop();
        Refresh(0);
      }
      if (TAppCodeForm::FocusControl(FView)) return true;
    }
  }
  return QWidget::eventFilter(AObject, AEvent);
}

void TAppFaqView::Load(TAppFaqRepository* ARepository) {
  FRepository = ARepository;
  // FTotal -1 differs from any count of zero or more, so the first Refresh emits CountChanged.
  FCurrent = TAppMessage();
  FTotal = -1;
  Refresh(0);
}

void TAppFaqView::Reload() {
  FSearchTimer->stop();
  Refresh(0);
}

void TAppFaqView::Search(const QString& AText) {
  FSettingText = true;
  FSearch->setText(AText);
  FSettingText = false;
  FSearchTimer->stop();
  Refresh(0);
}

void TAppFaqView::Refresh(int32_t AKeep) {
  // A value of 0 means keep the entry shown now; Focus passes an id that should be selected
  // instead.
  const int32_t keep = AKeep != 0 ? AKeep : FCurrent.Id;
  ++FRefreshCount;
  FItems.clear();
  int total = 0;
  if (FRepository) {
    try {
      // The total is read before the filtered list. If List fails, the list is empty but the total
      // stays, so the grid says nothing was found rather than that the store is empty.
      total = FRepository->Count();
      FItems = FRepository->List(FSearch->text().trimmed());
    } catch (const std::exception& E) {
      FItems.clear();
      LogWarning(QStringLiteral("Pytania i odpowiedzi - odczyt z bazy: ") + QString::fromUtf8(E.what()));
    }
  }
  // The grid's own current-row changes during filling and locating must not reach FocusChanged.
  FLoading = true;
  FColumns->Fill(FView, FItems);
  FView->expandAll();
  // When entries are stored, an empty grid means the search matched nothing. When none are stored,
  // the grid shows the empty-store text.
  FView->SetNoDataText(total > 0 ? QStringLiteral("<Nie znaleziono pytań i odpowiedzi>")
                                 : QStringLiteral("<") + EmptyStoreText() + QStringLiteral(">"));
  int32_t chosen = keep;
  // When the kept entry is no longer in the list, the first data row in display order is chosen.
  // For example, after a search that filters out the question shown, the first question of the
  // first category group becomes current.
  if (chosen == 0 || IndexOfAppMessage(FItems, chosen) < 0) chosen = FirstShownId();
  if (chosen != 0) LocateGridKey(FView, chosen, colId);
  FLoading = false;
  // FTotal is updated before ShowEntry, because Placeholder reads it when nothing is found.
  const int previous = FTotal;
  FTotal = total;
  if (FTotal != previous) emit CountChanged();
  ShowEntry(chosen);
}

int32_t TAppFaqView::FirstShownId() const {
  FView->Flush();
  const QAbstractItemModel* model = FView->model();
  // Rows are visited in display order with indexBelow, and group header rows, whose hit kind is
  // not rkData, are skipped. The result is 0 when no data row is shown.
  for (QModelIndex index = model->index(0, 0); index.isValid(); index = FView->indexBelow(index)) {
    const TAppGridCellHit hit = FView->HitOf(index);
    if (hit.Kind == rkData && hit.Record >= 0 && hit.Record < FItems.size()) return FItems[hit.Record].Id;
  }
  return 0;
}

void TAppFaqView::FocusChanged() {
  // Ignored while Refresh or Focus fills or positions the grid, since those methods call ShowEntry
  // themselves. An id equal to the current one is also skipped.
  if (FLoading) return;
  const auto id = static_cast<int32_t>(FocusedGridKey(FView, colId));
  if (id != 0 && id != FCurrent.Id) ShowEntry(id);
}

QString TAppFaqView::Placeholder() const {
  // The cases are checked in order: nothing stored at all, entries listed but none chosen, or a
  // search that matched nothing.
  if (FTotal == 0) return EmptyStoreText() + QStringLiteral(".");
  if (!FItems.isEmpty()) return QStringLiteral("Wybierz pytanie z listy.");
  return QStringLiteral("Nie znaleziono pytań i odpowiedzi dla „") + FSearch->text().trimmed() + QStringLiteral("”.");
}

void TAppFaqView::ShowEntry(int32_t AId) {
  // The current entry is cleared first, so a failed lookup leaves no stale entry behind for Focus
  // or for the kept id in Refresh.
  FCurrent = TAppMessage();
  TAppMessage entry;
  bool found = false;
  if (AId != 0 && FRepository) {
    try {
      found = FRepository->Find(AId, entry);
    } catch (const std::exception& E) {
      LogWarning(QStringLiteral("Pytania i odpowiedzi - odczyt odpowiedzi: ") + QString::fromUtf8(E.what()));
      found = false;
    }
  }
  if (found) {
    FCurrent = entry;
    QString details = TAppDateText::DateText(entry.PublishedAt.date());
    // The category, when set, is shown before the date, separated by a middle dot.
    if (!entry.Category.isEmpty()) details = entry.Category + QStringLiteral("  ·  ") + details;
    FHtml = TAppMessageText::HtmlPage(entry.Title, details, entry.Content);
  } else {
    FHtml = TAppMessageText::HtmlPage(QString(), QString(), Placeholder());
  }
  ShowPage();
}

void TAppFaqView::ShowPage() {
  // Until the browser exists, only FHtml changes.
  if (FBrowser) FBrowser->setHtml(FHtml);
}

bool TAppFaqView::Focus(int32_t AId) {
  if (AId == 0 || !FRepository) return false;
  // An entry already in the list is only selected. FLoading keeps that selection change from
  // showing the entry a second time.
  if (IndexOfAppMessage(FItems, AId) >= 0) {
    FLoading = true;
    LocateGridKey(FView, AId, colId);
    FLoading = false;
    if (FCurrent.Id != AId) ShowEntry(AId);
    return FCurrent.Id == AId;
  }
  TAppMessage entry;
  try {
    // An entry outside the filtered list is looked up first, so an unknown id leaves both the
    // search text and the list untouched.
    if (!FRepository->Find(AId, entry)) return false;
  } catch (const std::exception& E) {
    LogWarning(QStringLiteral("Pytania i odpowiedzi - odczyt odpowiedzi: ") + QString::fromUtf8(E.what()));
    return false;
  }
  // The search is cleared so the entry can appear in the list. FSettingText keeps this change from
  // starting the delayed search, and Refresh(AId) reloads at once with the entry kept.
  if (!FSearch->text().trimmed().isEmpty()) {
    FSettingText = true;
    FSearch->clear();
    FSettingText = false;
  }
  Refresh(AId);
  // Returns false when the reloaded list still lacks the entry and another entry was chosen
  // instead.
  return FCurrent.Id == AId;
}
