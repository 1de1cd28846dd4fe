#include "service/windows/uAppMessagesForm.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "db/uLogger.h"
#include "service/uAppMessageText.h"
#include "service/windows/uAppServiceLinks.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString ReadText = QStringLiteral("Przeczytana");
const QString NewText = QStringLiteral("Nowa");

// The place of the page: as designed, giving way when the window is smaller.
class TMessageHost : public QWidget {
public:
  QSize sizeHint() const override { return QSize(TAppFont::Px(this, 560), TAppFont::Px(this, 420)); }
  QSize minimumSizeHint() const override { return QSize(TAppFont::Px(this, 160), TAppFont::Px(this, 120)); }
};

} // namespace

TfrmAppMessages::TfrmAppMessages(QWidget* AOwner, const TAppMessageSettings& ASettings, int32_t AId)
    : TAppCodeForm(AOwner, QStringLiteral("Wiadomości"), QStringLiteral("Poradniki i komunikaty QEL Software")),
      FSettings(ASettings) {
  setObjectName(QStringLiteral("frmAppMessages"));
  TDbConnection* connection = FSettings.Database();
  if (!connection)
    throw EAppMessageError(
        QStringLiteral("Wiadomości wymagają połączenia z bazą danych programu (SQL Server albo SQLite)."));
  FRepository = std::make_unique<TAppMessageRepository>(connection, FSettings.Product);
  FRepository->CreateSchema();
  FCancel = TAppMessageUpdater::NewCancel();
  BuildControls();
  FHtml = TAppMessageText::HtmlPage(QString(), QString(), QString());
  resize(TAppFont::Px(this, 1120), TAppFont::Px(this, 660));
  TAppScale::ScaleForm(this);
  LoadList(AId);
}

TfrmAppMessages::~TfrmAppMessages() {
  // A download still running is dropped when it completes.
  if (FCancel) FCancel->Cancel();
}

bool TfrmAppMessages::Execute(const TAppMessageSettings& ASettings, int32_t AId, std::function<void()> AOnChanged) {
  TAppSetup::Initialize();
  std::unique_ptr<TfrmAppMessages> form;
  try {
    form = std::make_unique<TfrmAppMessages>(nullptr, ASettings, AId);
  } catch (const std::exception& E) {
    LogError(QStringLiteral("Nie otwarto wiadomości: ") + QString::fromUtf8(E.what()));
    TAppDialog::Error(QString::fromUtf8(E.what()), QStringLiteral("Wiadomości"));
    return false;
  }
  form->OnChanged = std::move(AOnChanged);
  TAppModal::Execute(*form);
  return true;
}

QString TfrmAppMessages::EmptyStoreText() {
  return QStringLiteral("Nie ma jeszcze wiadomości. Program pobiera je z serwera QEL przy uruchomieniu i co kilka "
                        "godzin; możesz też kliknąć „Pobierz teraz”.");
}

QString TfrmAppMessages::DetailsText(const TAppMessage& AMessage) {
  QString text = TAppDateText::DateText(AMessage.PublishedAt.date()) + QStringLiteral("  ·  ") + AMessage.Category;
  if (AMessage.Important) text += QStringLiteral("  ·  Ważna");
  return text;
}

void TfrmAppMessages::BuildControls() {
  TAppLayoutGroup* filters = AddPanel(Body(), ldHorizontal);
  filters->setObjectName(QStringLiteral("grpFilters"));
  filters->SetWrapItems(true);
  filters->SetNarrowHint(true);
  FSearch = AddText(filters, QStringLiteral("Szukaj:"), 100, 260);
  FSearch->setObjectName(QStringLiteral("edSearch"));
  FSearch->installEventFilter(this);
  FSearchTimer = new QTimer(this);
  FSearchTimer->setObjectName(QStringLiteral("tmSearch"));
  FSearchTimer->setSingleShot(true);
  FSearchTimer->setInterval(SearchDelayMs);
  connect(FSearchTimer, &QTimer::timeout, this, [this] {
    FSearchTimer->stop();
    LoadList(0);
  });
  connect(FSearch, &QLineEdit::textEdited, this, [this] { FSearchTimer->start(); });
  FDates = new TAppDateRangeFilter(this, filters, QStringLiteral("Data:"), drpAll, {});
  connect(FDates, &TAppDateRangeFilter::Changed, this, [this] { LoadList(0); });
  FUnreadOnly = AddCheck(filters, QStringLiteral("Tylko nieprzeczytane"));
  FUnreadOnly->setObjectName(QStringLiteral("cbUnreadOnly"));
  connect(FUnreadOnly, &QCheckBox::toggled, this, [this] { LoadList(0); });

  // The list and the page side by side; the user may move the border between them.
  FContent = new QSplitter(Qt::Horizontal);
  FContent->setObjectName(QStringLiteral("splContent"));
  FContent->setChildrenCollapsible(false);
  // Its designed width is the window's size; it asks for no width of its own, so the window can be narrow.
  FContent->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  auto* grid = new TAppGrid;
  grid->setObjectName(QStringLiteral("grdMessages"));
  grid->SetDesignHeight(420);
  FView = grid->View();
  FView->setObjectName(QStringLiteral("tvMessages"));
  SetupGridView(FView);
  using TMessage = TAppMessage;
  FColumns = std::make_unique<TAppGridColumns<TMessage>>();
  (*FColumns)
      .AddKey(colId, [](const TMessage& M) { return QVariant(M.Id); })
      .Add(colDate, {.Caption = QStringLiteral("Data"), .Width = 90,
                     .Value = [](const TMessage& M) { return QVariant(M.PublishedAt.date()); }, .Kind = gckDate})
      .Add(colTitle, {.Caption = QStringLiteral("Tytuł"), .Width = 230,
                      .Value = [](const TMessage& M) { return QVariant(M.Title); }})
      .Add(colCategory, {.Caption = QStringLiteral("Kategoria"), .Width = 100,
                         .Value = [](const TMessage& M) { return QVariant(M.Category); }})
      .Add(colPriority, {.Caption = QStringLiteral("Priorytet"), .Width = 70,
                         .Value = [](const TMessage& M) { return M.Important ? QVariant(QStringLiteral("Ważna")) : QVariant(); }})
      .Add(colState, {.Caption = QStringLiteral("Stan"), .Width = 100,
                      .Value = [](const TMessage& M) { return QVariant(M.Read ? ReadText : NewText); }});
  FColumns->Build(FView);
  FView->SetNoDataText(QStringLiteral("<Brak wiadomości>"));
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FocusChanged(); });
  FContent->addWidget(grid);
  FHost = new TMessageHost;
  FHost->setObjectName(QStringLiteral("pnlBrowser"));
  auto* hostLayout = new QVBoxLayout(FHost);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  FContent->addWidget(FHost);
  // The list keeps its designed 600 pixels at the window's designed width; narrower, both give way.
  FContent->setStretchFactor(0, 600);
  FContent->setStretchFactor(1, 480);
  FContent->setSizes({TAppFont::Px(this, 600), TAppFont::Px(this, 480)});
  TAppLayoutItem* item = AddItem(Body(), FContent, QString(), ahClient);
  item->SetAlignVert(avClient);
  Body()->SetAlignVert(avClient);

  FDownloadButton = AddFooterButton(QStringLiteral("Pobierz teraz"), aiDownload, [this] { StartDownload(); }, mrNone);
  FDownloadButton->setObjectName(QStringLiteral("btnDownload"));
  FUnreadButton =
      AddFooterButton(QStringLiteral("Oznacz jako nieprzeczytaną"), aiMail, [this] { MarkUnread(); }, mrNone);
  FUnreadButton->setObjectName(QStringLiteral("btnMarkUnread"));
  FPrintButton = AddFooterButton(QStringLiteral("Drukuj..."), aiPrint, [this] { Print(); }, mrNone);
  FPrintButton->setObjectName(QStringLiteral("btnPrint"));
  FCloseButton = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrCancel);
  FCloseButton->setObjectName(QStringLiteral("btnClose"));
  SetRejectAsCancel();
  // The status line never widens the window: its text ends in an ellipsis and the hint holds it whole.
  StatusLabel()->setSizePolicy(QSizePolicy::Ignored, StatusLabel()->sizePolicy().verticalPolicy());
}

QWidget* TfrmAppMessages::InitialControl() { return FSearch; }

void TfrmAppMessages::showEvent(QShowEvent* AEvent) {
  TAppCodeForm::showEvent(AEvent);
  if (FBrowser) return;
  FBrowser = TAppServiceLinks::NewBrowser(FHost, QStringLiteral("wbMessage"));
  ShowPage();
}

bool TfrmAppMessages::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == FSearch && AEvent->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(AEvent)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      FSearchTimer->stop();
      LoadList(0);
      return true;
    }
  }
  return TAppCodeForm::eventFilter(AObject, AEvent);
}

TAppMessageFilter TfrmAppMessages::Filter() const {
  TAppMessageFilter filter;
  filter.Query = FSearch->text().trimmed();
  const TAppDateRange range = FDates->Range();
  filter.DateFrom = range.DateFrom;
  filter.DateTo = range.DateTo;
  filter.UnreadOnly = FUnreadOnly->isChecked();
  return filter;
}

void TfrmAppMessages::LoadList(int32_t AKeepId) {
  const int32_t keep = AKeepId != 0 ? AKeepId : FCurrent.Id;
  ++FLoadCount;
  QString error;
  try {
    FMessages = FRepository->List(Filter(), FSettings.UserId);
  } catch (const std::exception& E) {
    FMessages.clear();
    error = QStringLiteral("Nie odczytano wiadomości: ") + QString::fromUtf8(E.what());
  }
  FLoading = true;
  FColumns->Fill(FView, FMessages);
  int32_t chosen = 0;
  if (keep != 0 && IndexOfAppMessage(FMessages, keep) >= 0)
    chosen = keep;
  else if (!FMessages.isEmpty())
    chosen = FMessages.constFirst().Id;
  if (chosen != 0) LocateGridKey(FView, chosen, colId);
  FLoading = false;
  OpenMessage(chosen);
  if (!error.isEmpty()) SetStatus(error, true);
}

void TfrmAppMessages::FocusChanged() {
  if (FLoading) return;
  const int32_t id = static_cast<int32_t>(FocusedGridKey(FView, colId));
  if (id != 0 && id != FCurrent.Id) OpenMessage(id);
}

void TfrmAppMessages::OpenMessage(int32_t AId) {
  TAppMessage found;
  bool ok = false;
  QString error;
  if (AId != 0) {
    try {
      ok = FRepository->Find(AId, FSettings.UserId, found);
    } catch (const std::exception& E) {
      error = QStringLiteral("Nie odczytano wiadomości: ") + QString::fromUtf8(E.what());
    }
  }
  if (ok) {
    FCurrent = found;
    FHtml = TAppMessageText::HtmlPage(found.Title, DetailsText(found), found.Content);
    if (!found.Read) {
      try {
        FRepository->SetRead(found.Id, FSettings.UserId, true);
        FCurrent.Read = true;
        SetRowState(found.Id, true);
        Changed();
      } catch (const std::exception& E) {
        LogWarning(QStringLiteral("Nie zapisano przeczytania wiadomości: ") + QString::fromUtf8(E.what()));
      }
    }
  } else {
    FCurrent = TAppMessage();
    int stored = static_cast<int>(FMessages.size());
    try {
      stored = FRepository->Count();
    } catch (const std::exception&) {
      // The list read so far tells enough for the placeholder.
    }
    FHtml = TAppMessageText::HtmlPage(QString(), QString(),
                                      stored > 0 ? QStringLiteral("Wybierz wiadomość z listy.") : EmptyStoreText());
  }
  ShowPage();
  UpdateButtons();
  UpdateStatus();
  if (!error.isEmpty()) SetStatus(error, true);
}

void TfrmAppMessages::ShowPage() {
  if (FBrowser) FBrowser->setHtml(FHtml);
}

void TfrmAppMessages::SetRowState(int32_t AId, bool ARead) {
  const int index = IndexOfAppMessage(FMessages, AId);
  if (index < 0) return;
  FMessages[index].Read = ARead;
  SetGridValue(FView, index, colState, ARead ? ReadText : NewText);
}

void TfrmAppMessages::Changed() {
  if (OnChanged) OnChanged();
}

void TfrmAppMessages::UpdateButtons() {
  SetControlEnabled(FUnreadButton, FCurrent.Id != 0 && FCurrent.Read);
  SetControlEnabled(FPrintButton, FCurrent.Id != 0);
  SetControlEnabled(FDownloadButton, !FDownloading);
}

void TfrmAppMessages::UpdateStatus() {
  if (FDownloading) return;
  try {
    const QDateTime last = FRepository->LastCheck();
    SetStatus(Format(QStringLiteral("Wiadomości: %d, nieprzeczytane: %d. Ostatnie pobieranie z serwera QEL: %s."),
                     FRepository->Count(), FRepository->UnreadCount(FSettings.UserId),
                     last.isValid() ? TAppDateText::DateTimeText(last) : QStringLiteral("jeszcze nie pobierano")),
              false);
  } catch (const std::exception& E) {
    SetStatus(QStringLiteral("Nie odczytano wiadomości: ") + QString::fromUtf8(E.what()), true);
  }
}

void TfrmAppMessages::MarkUnread() {
  if (FCurrent.Id == 0) return;
  // A store error here goes to the program's handling of unhandled errors.
  FRepository->SetRead(FCurrent.Id, FSettings.UserId, false);
  FCurrent.Read = false;
  SetRowState(FCurrent.Id, false);
  Changed();
  UpdateButtons();
  UpdateStatus();
}

bool TfrmAppMessages::Print() {
  if (!FBrowser) {
    SetStatus(QStringLiteral("Wiadomość jeszcze się wczytuje - spróbuj za chwilę."), true);
    return false;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(FCurrent.Title.isEmpty() ? windowTitle() : FCurrent.Title);
  QPrintDialog dialog(&printer, this);
  dialog.setObjectName(QStringLiteral("PrintDialog"));
  if (TAppModal::Execute(dialog) != QDialog::Accepted) return false;
  FBrowser->document()->print(&printer);
  return true;
}

void TfrmAppMessages::StartDownload() {
  if (FDownloading) return;
  int64_t since = 0;
  try {
    since = FRepository->Revision();
  } catch (const std::exception& E) {
    SetStatus(QStringLiteral("Nie pobrano wiadomości: ") + QString::fromUtf8(E.what()), true);
    return;
  }
  FDownloading = true;
  SetStatus(QStringLiteral("Pobieranie wiadomości z serwera QEL..."), false);
  UpdateButtons();
  TAppMessageUpdater::StartDownload(FSettings.MessageServer(), FSettings.PublicKey, FRepository->Product(),
                                    FSettings.Token(), since, FCancel,
                                    [this](const TAppMessageDownload& ADownload) { DownloadDone(ADownload); });
}

void TfrmAppMessages::DownloadDone(const TAppMessageDownload& ADownload) {
  FDownloading = false;
  TAppMessageUpdateResult result;
  try {
    result = TAppMessageUpdater::SaveDownload(*FRepository, ADownload);
  } catch (const std::exception& E) {
    result.Error = QString::fromUtf8(E.what());
  }
  if (!result.Error.isEmpty()) {
    LogWarning(result.Summary());
    UpdateButtons();
    UpdateStatus();
    SetStatus(QStringLiteral("Nie pobrano wiadomości: ") + result.Error, true);
    return;
  }
  if (result.Applied.Changed()) LogInfo(result.Summary());
  LoadList(FCurrent.Id);
  Changed();
  SetStatus(result.Applied.Changed()
                ? Format(QStringLiteral("Pobrano wiadomości: nowe %d, zmienione %d, wycofane %d."), result.Applied.Added,
                         result.Applied.Updated, result.Applied.Removed)
                : QStringLiteral("Nie ma nowych wiadomości."),
            false);
}
