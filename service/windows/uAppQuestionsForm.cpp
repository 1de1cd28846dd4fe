#include "service/windows/uAppQuestionsForm.h"

#include "common/uAppDateText.h"
#include "common/uException.h"
#include "common/uFormat.h"
#include "db/uLogger.h"
#include "service/uAppMessageText.h"
#include "service/windows/uAppFaqView.h"
#include "service/windows/uAppQuestionAskForm.h"
#include "service/windows/uAppServiceLinks.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppLabel.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uAppTaskbarBadge.h"

#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString Separator = QStringLiteral("  ·  ");
const QString ThreadStyle = QStringLiteral(
    "<style>.entry{margin:10px 0;padding:6px 12px;border-left:4px solid #c8c8c8}.entry.qel{border-left-color:#1a5fa8;"
    "background:#f3f7fc}.who{color:#707070;font-size:9pt;margin:0 0 4px 0}.text{margin:4px 0}</style></head>");

QString Message(const std::exception& AError) { return QString::fromUtf8(AError.what()); }

// Replaces the first occurrence only.
void ReplaceFirst(QString& AText, const QString& AWhat, const QString& AWith) {
  const qsizetype at = AText.indexOf(AWhat);
  if (at >= 0) AText.replace(at, AWhat.size(), AWith);
}

// The place of the thread page: as designed, giving way when the window is smaller.
class TThreadHost : public QWidget {
public:
  QSize sizeHint() const override { return QSize(TAppFont::Px(this, 400), TAppFont::Px(this, 380)); }
  QSize minimumSizeHint() const override { return QSize(TAppFont::Px(this, 160), TAppFont::Px(this, 120)); }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The questions window

TfrmAppQuestions::TfrmAppQuestions(QWidget* AOwner, const TAppQuestionSettings& ASettings, int APage, int32_t AFocusId)
    : TAppCodeForm(AOwner, QStringLiteral("Pytania i odpowiedzi"),
                   QStringLiteral("Odpowiedzi QEL Software i Twoje pytania do QEL")),
      FSettings(ASettings) {
  setObjectName(QStringLiteral("frmAppQuestions"));
  TDbConnection* connection = FSettings.Database();
  if (!connection)
    throw EAppQuestionError(
        QStringLiteral("Pytania i odpowiedzi wymagają połączenia z bazą danych programu (SQL Server albo SQLite)."));
  FRepository = std::make_unique<TAppQuestionRepository>(connection, FSettings.ProductKey());
  FFaqRepository = std::make_unique<TAppFaqRepository>(connection, FSettings.ProductKey());
  FRepository->CreateSchema();
  FFaqRepository->CreateSchema();
  FCancel = TAppQuestionUpdater::NewCancel();
  BuildControls();
  FHtml = TAppMessageText::HtmlPage(QString(), QString(), QString());
  resize(TAppFont::Px(this, 1120), TAppFont::Px(this, 660));
  TAppScale::ScaleForm(this);
  FTabs->SetTabIndex(APage == pgQuestions ? pgQuestions : pgFaq);
  FTabChanged = connect(FTabs->Tabs(), &QTabWidget::currentChanged, this, [this] {
    if (ActivePage() == pgQuestions) MarkCurrentRead();
  });
  LoadList(AFocusId);
}

TfrmAppQuestions::~TfrmAppQuestions() {
  // Late downloads and sends are dropped; the tabs go without telling a half-destroyed window.
  if (FCancel) FCancel->Cancel();
  disconnect(FTabChanged);
}

bool TfrmAppQuestions::Execute(const TAppQuestionSettings& ASettings, int APage, int32_t AFocusId,
                               std::function<void()> AOnChanged, std::function<void()> AOnSent) {
  TAppSetup::Initialize();
  std::unique_ptr<TfrmAppQuestions> form;
  try {
    form = std::make_unique<TfrmAppQuestions>(nullptr, ASettings, APage, AFocusId);
  } catch (const std::exception& E) {
    LogError(QStringLiteral("Nie otwarto pytań i odpowiedzi: ") + Message(E));
    TAppDialog::Error(Message(E), QStringLiteral("Pytania i odpowiedzi"));
    return false;
  }
  form->OnChanged = std::move(AOnChanged);
  form->OnSent = std::move(AOnSent);
  TAppModal::Execute(*form);
  return true;
}

QString TfrmAppQuestions::NoQuestionsText() {
  return QStringLiteral("Nie ma jeszcze pytań. „Zadaj pytanie…” wysyła pytanie do QEL Software - odpowiedź pojawi "
                        "się tutaj (program pobiera ją z serwera QEL).");
}

QString TfrmAppQuestions::LimitHint(const TAppQuestionLimit& ALimit) {
  return Format(QStringLiteral("Najwyżej %d nowych pytań w ciągu %d dni; dopisywanie do zadanych pytań nie jest "
                               "ograniczone."),
                ALimit.Known() ? ALimit.Max : 5, ALimit.Days > 0 ? ALimit.Days : 7);
}

QString TfrmAppQuestions::StateText(const TAppQuestionThread& AThread) {
  return AThread.HasUnreadAnswer() ? QStringLiteral("Nowa odpowiedź") : QuestionStatusText(AThread.Status);
}

QString TfrmAppQuestions::ThreadHtml(const TAppQuestionThread& AThread, bool AShowAuthor) {
  QString details = Format(QStringLiteral("Nr %d"), AThread.Id) + Separator + AThread.Area + Separator +
                    QuestionStatusText(AThread.Status);
  if (AShowAuthor && !AThread.AuthorName.isEmpty()) details += Separator + AThread.AuthorName;
  if (AThread.DeleteAt.isValid())
    details += Separator + QStringLiteral("usunięcie ") + TAppDateText::DateText(AThread.DeleteAt.date());
  QString entries;
  for (const TAppQuestionEntry& entry : AThread.Entries) {
    const bool qel = entry.From == aqfQel;
    const QString writer = qel                    ? QStringLiteral("QEL Software")
                           : entry.Author.isEmpty() ? QStringLiteral("Klient")
                                                    : entry.Author;
    entries += qel ? QStringLiteral("<div class=\"entry qel\">") : QStringLiteral("<div class=\"entry client\">");
    entries += QStringLiteral("<div class=\"who\">") + TAppMessageText::HtmlEscape(writer) + Separator +
               TAppDateText::DateTimeText(entry.CreatedAt) + QStringLiteral("</div>");
    if (qel) {
      entries += TAppMessageText::ToHtml(entry.Content);
    } else {
      QString text = TAppMessageText::HtmlEscape(entry.Content);
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
      text.replace(QStringLiteral("\n"), QStringLiteral("<br>"));
      entries += QStringLiteral("<p class=\"text\">") + text + QStringLiteral("</p>");
    }
    entries += QStringLiteral("</div>");
  }
  QString page = TAppMessageText::HtmlPage(AThread.Subject, details, QString());
  ReplaceFirst(page, QStringLiteral("</head>"), ThreadStyle);
  ReplaceFirst(page, QStringLiteral("</body>"), entries + QStringLiteral("</body>"));
  return page;
}

void TfrmAppQuestions::BuildControls() {
  FTabs = AddGroup(Body(), QString(), ldTabbed);
  FTabs->setObjectName(QStringLiteral("tabsQuestions"));
  FTabs->SetAlignVert(avClient);
  Body()->SetAlignVert(avClient);

  TAppLayoutGroup* faqTab = AddGroup(FTabs, QStringLiteral("Pytania i odpowiedzi"), ldVertical);
  faqTab->setObjectName(QStringLiteral("tabFaq"));
  faqTab->SetAlignVert(avClient);
  FFaqHost = AddPanel(faqTab, ldVertical);
  FFaqHost->setObjectName(QStringLiteral("pnlFaq"));
  FFaqHost->SetAlignVert(avClient);
  FFaqView = new TAppFaqView(this);
  AddItem(FFaqHost, FFaqView, QString(), ahClient)->SetAlignVert(avClient);
  FFaqView->Load(FFaqRepository.get());

  TAppLayoutGroup* questionsTab = AddGroup(FTabs, QStringLiteral("Moje pytania"), ldVertical);
  questionsTab->setObjectName(QStringLiteral("tabQuestions"));
  questionsTab->SetAlignVert(avClient);
  BuildQuestionsTab(questionsTab);

  FDownloadButton = AddFooterButton(QStringLiteral("Pobierz teraz"), aiDownload, [this] { StartDownload(); }, mrNone);
  FDownloadButton->setObjectName(QStringLiteral("btnDownload"));
  FDownloadButton->setToolTip(
      QStringLiteral("Pobierz z serwera QEL pytania i odpowiedzi oraz odpowiedzi na Twoje pytania"));
  FCloseButton = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrCancel);
  FCloseButton->setObjectName(QStringLiteral("btnClose"));
  SetRejectAsCancel();
  // The status line never widens the window: its text ends in an ellipsis and the hint holds it whole.
  StatusLabel()->setSizePolicy(QSizePolicy::Ignored, StatusLabel()->sizePolicy().verticalPolicy());
}

void TfrmAppQuestions::BuildQuestionsTab(TAppLayoutGroup* ATab) {
  TAppLayoutGroup* commands = AddPanel(ATab, ldHorizontal);
  commands->setObjectName(QStringLiteral("grpCommands"));
  commands->SetWrapItems(true);
  FAskButton = AddButton(commands, QStringLiteral("Zadaj pytanie…"), aiQuestion, [this] { AskQuestion(); }, 0);
  FAskButton->setObjectName(QStringLiteral("btnAsk"));
  FReplyButton = AddButton(commands, QStringLiteral("Dopisz…"), aiEdit, [this] {
    OpenFocused();
    ReplyQuestion();
  }, 0);
  FReplyButton->setObjectName(QStringLiteral("btnReply"));
  FCloseQuestionButton = AddButton(commands, QStringLiteral("Zamknij pytanie"), aiOk, [this] {
    OpenFocused();
    CloseQuestion();
  }, 0);
  FCloseQuestionButton->setObjectName(QStringLiteral("btnCloseQuestion"));
  for (QPushButton* button : {FAskButton, FReplyButton, FCloseQuestionButton})
    TAppLayoutItem::Of(button)->SetAlignHorz(ahLeft);
  FLimitLabel = AddSummaryLabel(commands);
  FLimitLabel->setObjectName(QStringLiteral("lblLimit"));
  FLimitLabel->SetDesignSize(QSize(260, 21));

  TAppLayoutGroup* filters = AddPanel(ATab, ldHorizontal);
  filters->setObjectName(QStringLiteral("grpFilters"));
  filters->SetWrapItems(true);
  FDates = new TAppDateRangeFilter(this, filters, QStringLiteral("Data pytania:"), drpAll, {});
  connect(FDates, &TAppDateRangeFilter::Changed, this, [this] { LoadList(0); });

  // The list and the thread side by side; the user may move the border between them.
  auto* content = new QSplitter(Qt::Horizontal);
  content->setObjectName(QStringLiteral("splQuestions"));
  content->setChildrenCollapsible(false);
  content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  auto* grid = new TAppGrid;
  grid->setObjectName(QStringLiteral("grdQuestions"));
  grid->SetDesignHeight(380);
  FView = grid->View();
  FView->setObjectName(QStringLiteral("tvQuestions"));
  SetupGridView(FView);
  // The list is short and the window small at 800 x 480: its height goes to the rows.
  FView->SetGroupByBoxVisible(false);
  using TThread = TAppQuestionThread;
  FColumns = std::make_unique<TAppGridColumns<TThread>>();
  (*FColumns)
      .Add(colId, {.Caption = QStringLiteral("Nr"), .Type = gvInteger, .Width = 50,
                   .Write = [](const TThread& T, TAppGridCell& C) { C.Integer(T.Id); }})
      .Add(colDate, {.Caption = QStringLiteral("Data"), .Width = 80, .Kind = gckDate,
                     .Write = [](const TThread& T, TAppGridCell& C) { C.Date(T.CreatedAt.date()); }})
      .Add(colSubject, {.Caption = QStringLiteral("Temat"), .Width = 190,
                        .Write = [](const TThread& T, TAppGridCell& C) { C.Text(T.Subject); }})
      .Add(colArea, {.Caption = QStringLiteral("Obszar"), .Width = 100,
                     .Write = [](const TThread& T, TAppGridCell& C) { C.Text(T.Area); }})
      .Add(colState, {.Caption = QStringLiteral("Stan"), .Width = 100,
                      .Write = [](const TThread& T, TAppGridCell& C) { C.Text(StateText(T)); }})
      .Add(colLastEntry, {.Caption = QStringLiteral("Ostatni wpis"), .Width = 110, .Kind = gckDateTime,
                          .Write = [](const TThread& T, TAppGridCell& C) { C.DateTime(T.LastEntryAt); }})
      .Add(colDeleteAt, {.Caption = QStringLiteral("Usunięcie"), .Width = 80, .Kind = gckDate,
                         .Write = [](const TThread& T, TAppGridCell& C) { C.Date(T.DeleteAt.date()); }})
      .Add(colAuthor, {.Caption = QStringLiteral("Autor"), .Width = 100, .Hidden = !FSettings.IsAdmin,
                       .Write = [](const TThread& T, TAppGridCell& C) { C.Text(T.AuthorName); }});
  FColumns->Build(FView);
  FView->SetNoDataText(QStringLiteral("<Brak pytań - „Zadaj pytanie…” wysyła pytanie do QEL Software>"));
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FocusChanged(); });
  content->addWidget(grid);
  FHost = new TThreadHost;
  FHost->setObjectName(QStringLiteral("pnlBrowser"));
  auto* hostLayout = new QVBoxLayout(FHost);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  content->addWidget(FHost);
  content->setStretchFactor(0, 660);
  content->setStretchFactor(1, 400);
  content->setSizes({TAppFont::Px(this, 660), TAppFont::Px(this, 400)});
  TAppLayoutItem* item = AddItem(ATab, content, QString(), ahClient);
  item->SetAlignVert(avClient);
}

QWidget* TfrmAppQuestions::InitialControl() {
  if (ActivePage() == pgQuestions) return FView;
  return FFaqView->SearchEdit();
}

void TfrmAppQuestions::showEvent(QShowEvent* AEvent) {
  TAppCodeForm::showEvent(AEvent);
  if (FBrowser) return;
  FBrowser = TAppServiceLinks::NewBrowser(FHost, QStringLiteral("wbQuestion"));
  ShowHtml();
}

int TfrmAppQuestions::ActivePage() const { return FTabs->TabIndex(); }

void TfrmAppQuestions::ShowPage(int APage) { FTabs->SetTabIndex(APage == pgQuestions ? pgQuestions : pgFaq); }

TAppQuestionFilter TfrmAppQuestions::Filter() const {
  const TAppDateRange range = FDates->Range();
  TAppQuestionFilter filter;
  filter.DateFrom = range.DateFrom;
  filter.DateTo = range.DateTo;
  return filter;
}

void TfrmAppQuestions::LoadList(int32_t AFocusId) {
  const int32_t focus = AFocusId != 0 ? AFocusId : FCurrent.Id;
  QString error;
  try {
    FThreads = FRepository->List(Filter(), FSettings.UserId(), FSettings.IsAdmin);
  } catch (const std::exception& E) {
    FThreads.clear();
    error = QStringLiteral("Nie odczytano pytań: ") + Message(E);
  }
  FLoading = true;
  FColumns->Fill(FView, FThreads);
  int32_t chosen = 0;
  if (focus != 0 && IndexOfQuestionThread(FThreads, focus) >= 0)
    chosen = focus;
  else if (!FThreads.isEmpty())
    chosen = FThreads.constFirst().Id;
  if (chosen != 0) LocateGridKey(FView, chosen, colId);
  FLoading = false;
  OpenThread(chosen);
  if (!error.isEmpty()) SetStatus(error, true);
}

void TfrmAppQuestions::FocusChanged() {
  if (FLoading) return;
  const int32_t id = static_cast<int32_t>(FocusedGridKey(FView, colId));
  if (id != 0 && id != FCurrent.Id) OpenThread(id);
}

void TfrmAppQuestions::OpenFocused() {
  const int32_t id = static_cast<int32_t>(FocusedGridKey(FView, colId));
  if (id != 0 && id != FCurrent.Id) OpenThread(id);
}

void TfrmAppQuestions::OpenThread(int32_t AId) {
  FCurrent = TAppQuestionThread();
  QString error;
  bool found = false;
  if (AId != 0) {
    try {
      found = FRepository->Find(AId, FSettings.UserId(), FSettings.IsAdmin, FCurrent);
    } catch (const std::exception& E) {
      error = QStringLiteral("Nie odczytano pytania: ") + Message(E);
      found = false;
    }
    if (!found) FCurrent = TAppQuestionThread();
  }
  if (found) {
    FHtml = ThreadHtml(FCurrent, FSettings.IsAdmin);
    if (ActivePage() == pgQuestions) MarkCurrentRead();
  } else {
    FHtml = TAppMessageText::HtmlPage(QString(), QString(),
                                      FThreads.isEmpty() ? NoQuestionsText() : QStringLiteral("Wybierz pytanie z listy."));
  }
  ShowHtml();
  UpdateStatus();
  if (!error.isEmpty()) SetStatus(error, true);
}

void TfrmAppQuestions::ShowHtml() {
  if (FBrowser) FBrowser->setHtml(FHtml);
}

void TfrmAppQuestions::MarkCurrentRead() {
  if (!FCurrent.HasUnreadAnswer()) return;
  try {
    FRepository->MarkRead(FCurrent.Id, FSettings.UserId());
    FCurrent.ReadRevision = FCurrent.Revision;
    const int index = IndexOfQuestionThread(FThreads, FCurrent.Id);
    if (index >= 0) FThreads[index].ReadRevision = FThreads[index].Revision;
    for (int row = 0; row < GridRowCount(FView); ++row)
      if (GridValue(FView, row, colId).toInt() == FCurrent.Id)
        SetGridValue(FView, row, colState, QuestionStatusText(FCurrent.Status));
    Changed();
  } catch (const std::exception& E) {
    LogWarning(QStringLiteral("Nie zapisano przeczytania pytania: ") + Message(E));
  }
  UpdateStatus();
}

void TfrmAppQuestions::UpdateButtons() {
  const bool busy = FSending || FDownloading;
  const QDateTime now = QDateTime::currentDateTime();
  TAppQuestionLimit limit;
  try {
    limit = FRepository->Limit();
  } catch (const std::exception& E) {
    limit = TAppQuestionLimit();
    LogWarning(QStringLiteral("Pytania do QEL - odczyt limitu: ") + Message(E));
  }
  FLimitLabel->SetText(limit.Text(now));
  FLimitLabel->setToolTip(LimitHint(limit));

  const bool exhausted = limit.Exhausted(now);
  SetControlEnabled(FAskButton, !busy && !exhausted);
  FAskButton->setToolTip(exhausted ? limit.Text(now)
                                   : QStringLiteral("Nowe pytanie do QEL Software - odpowiedź zobaczysz w tym oknie"));

  const bool open = FCurrent.Id != 0;
  const bool closed = open && FCurrent.Status == aqsClosed;
  SetControlEnabled(FReplyButton, !busy && FCurrent.CanReply());
  if (!open)
    FReplyButton->setToolTip(QStringLiteral("Wybierz pytanie z listy"));
  else if (closed)
    FReplyButton->setToolTip(QStringLiteral("Pytanie jest zamknięte - zadaj nowe pytanie"));
  else if (FCurrent.CanReply())
    FReplyButton->setToolTip(QStringLiteral("Dopisz do wybranego pytania"));
  else
    FReplyButton->setToolTip(QStringLiteral("Poczekaj na odpowiedź QEL - przed odpowiedzią można dopisać jeden wpis"));

  SetControlEnabled(FCloseQuestionButton, !busy && FCurrent.CanClose());
  if (!open)
    FCloseQuestionButton->setToolTip(QStringLiteral("Wybierz pytanie z listy"));
  else if (closed)
    FCloseQuestionButton->setToolTip(QStringLiteral("Pytanie jest już zamknięte"));
  else
    FCloseQuestionButton->setToolTip(QStringLiteral("Zamknij wybrane pytanie (sprawa załatwiona)"));

  SetControlEnabled(FDownloadButton, !FDownloading && !FFaqDownloading);
}

void TfrmAppQuestions::UpdateStatus() {
  UpdateButtons();
  if (FDownloading || FFaqDownloading || FSending) return;
  int unread = 0;
  QDateTime last;
  try {
    unread = FRepository->UnreadAnswers(FSettings.UserId(), FSettings.IsAdmin);
    last = FRepository->LastCheck();
  } catch (const std::exception& E) {
    LogWarning(QStringLiteral("Pytania do QEL - stan: ") + Message(E));
  }
  SetStatus(Format(QStringLiteral("Pytania: %d, nowe odpowiedzi: %d. Ostatnie pobieranie z serwera QEL: %s."),
                   QuestionThreadCount(FThreads), unread,
                   last.isValid() ? TAppDateText::DateTimeText(last) : QStringLiteral("jeszcze nie pobierano")),
            false);
}

void TfrmAppQuestions::StartDownload() {
  if (FDownloading || FFaqDownloading) return;
  QString databaseId;
  int64_t revision = 0;
  int64_t faqRevision = 0;
  try {
    databaseId = FRepository->DatabaseId();
    revision = FRepository->Revision();
    faqRevision = FFaqRepository->Revision();
  } catch (const std::exception& E) {
    SetStatus(QStringLiteral("Nie odczytano stanu pytań: ") + Message(E), true);
    return;
  }
  FDownloading = true;
  FFaqDownloading = true;
  FDownloadError.clear();
  UpdateButtons();
  SetStatus(QStringLiteral("Pobieranie pytań i odpowiedzi z serwera QEL..."), false);
  const QByteArray key = FSettings.Messages.PublicKey;
  const QString product = FSettings.ProductKey();
  const QString token = FSettings.Token();
  TAppQuestionUpdater::StartDownload(FSettings.QuestionServer(), key, product, token, databaseId, revision, FCancel,
                                     [this](const TAppQuestionDownload& ADownload) { ThreadsDone(ADownload); });
  TAppFaqUpdater::StartDownload(FSettings.FaqServerOrDefault(), key, product, token, faqRevision, FCancel,
                                [this](const TAppMessageDownload& ADownload) { FaqDone(ADownload); });
}

void TfrmAppQuestions::ThreadsDone(const TAppQuestionDownload& ADownload) {
  FDownloading = false;
  TAppQuestionUpdateResult result;
  try {
    result = TAppQuestionUpdater::SaveDownload(*FRepository, ADownload);
  } catch (const std::exception& E) {
    result.Error = Message(E);
  }
  if (!result.Error.isEmpty()) {
    LogWarning(result.Summary());
    FDownloadError = QStringLiteral("Nie pobrano pytań: ") + result.Error;
  } else if (result.Applied.Changed()) {
    LogInfo(result.Summary());
  }
  DownloadFinished();
}

void TfrmAppQuestions::FaqDone(const TAppMessageDownload& ADownload) {
  FFaqDownloading = false;
  TAppMessageUpdateResult result;
  try {
    result = TAppFaqUpdater::SaveDownload(*FFaqRepository, ADownload);
  } catch (const std::exception& E) {
    result.Error = Message(E);
  }
  if (!result.Error.isEmpty()) {
    LogWarning(TAppFaqUpdater::Summary(result));
    if (FDownloadError.isEmpty()) FDownloadError = QStringLiteral("Nie pobrano pytań i odpowiedzi: ") + result.Error;
  } else if (result.Applied.Changed()) {
    LogInfo(TAppFaqUpdater::Summary(result));
  }
  DownloadFinished();
}

void TfrmAppQuestions::DownloadFinished() {
  if (FDownloading || FFaqDownloading) return;
  ++FDownloadsFinished;
  const int32_t focus = FFocusAfterDownload;
  FFocusAfterDownload = 0;
  LoadList(focus);
  FFaqView->Reload();
  Changed();
  if (!FDownloadError.isEmpty()) {
    SetStatus(FDownloadError, true);
    FDownloadError.clear();
  }
}

void TfrmAppQuestions::AskQuestion() {
  int32_t sent = 0;
  if (!TfrmAppQuestionAsk::Execute(FSettings, FRepository.get(), FFaqRepository.get(), aqmAsk, TAppQuestionThread(),
                                   sent)) {
    UpdateButtons();
    return;
  }
  ShowPage(pgQuestions);
  FFocusAfterDownload = sent;
  Sent();
  StartDownload();
}

void TfrmAppQuestions::ReplyQuestion() {
  if (!FCurrent.CanReply()) return;
  int32_t sent = 0;
  if (!TfrmAppQuestionAsk::Execute(FSettings, FRepository.get(), FFaqRepository.get(), aqmReply, FCurrent, sent)) {
    UpdateButtons();
    return;
  }
  FFocusAfterDownload = FCurrent.Id;
  Sent();
  StartDownload();
}

void TfrmAppQuestions::CloseQuestion() {
  if (!FCurrent.CanClose() || FSending) return;
  const int32_t id = FCurrent.Id;
  if (!TAppDialog::Confirm(Format(QStringLiteral("Zamknąć pytanie nr %d „%s”? Zamkniętego pytania nie można otworzyć - "
                                                 "kolejne sprawy wysyłaj jako nowe pytanie."),
                                  id, FCurrent.Subject),
                           QStringLiteral("Zamknij pytanie"), false, QStringLiteral("Zamknij pytanie")))
    return;
  QString databaseId;
  try {
    databaseId = FRepository->DatabaseId();
  } catch (const std::exception& E) {
    SetStatus(QStringLiteral("Nie odczytano identyfikatora bazy programu: ") + Message(E), true);
    return;
  }
  FSending = true;
  UpdateButtons();
  SetStatus(QStringLiteral("Zamykanie pytania na serwerze QEL..."), false);
  const IAppQuestionServerPtr server = FSettings.QuestionServer();
  const QString product = FSettings.ProductKey();
  const QString token = FSettings.Token();
  TAppQuestionUpdater::StartSend(
      [=] { return TAppQuestionUpdater::SendClose(server, product, token, databaseId, id); }, FCancel,
      [this](const TAppQuestionSendResult& AResult) { CloseDone(AResult); });
}

void TfrmAppQuestions::CloseDone(const TAppQuestionSendResult& AResult) {
  FSending = false;
  if (AResult.Succeeded()) {
    LogInfo(Format(QStringLiteral("Pytania do QEL: zamknięto pytanie nr %d."), AResult.Id));
    Sent();
    UpdateStatus();
    StartDownload();
    return;
  }
  LogWarning(QStringLiteral("Pytania do QEL - zamknięcie: ") + AResult.Error);
  UpdateButtons();
  SetStatus(AResult.Error, true);
}

void TfrmAppQuestions::Changed() {
  if (OnChanged) OnChanged();
}

void TfrmAppQuestions::Sent() {
  if (OnSent) OnSent();
}

// ---------------------------------------------------------------------------------------------------------
// The notifier

namespace {

const QString NotifierLogPrefix = QStringLiteral("Pytania i odpowiedzi z serwera QEL: ");

QString Source() { return QString::fromLatin1(TAppQuestionsNotifier::BadgeSource); }

// The later of two times, an invalid one counting as none.
QDateTime Later(const QDateTime& A, const QDateTime& B) {
  if (!A.isValid()) return B;
  if (!B.isValid()) return A;
  return A > B ? A : B;
}

} // namespace

TAppQuestionsNotifier* TAppQuestionsNotifier::Attach(TAppBarManager* AManager, TAppBar* ABar) {
  if (!AManager || !ABar)
    throw EArgumentNilException(QStringLiteral("Pytania i odpowiedzi wymagają menedżera pasków i grupy wstążki."));
  return new TAppQuestionsNotifier(AManager, ABar);
}

TAppQuestionsNotifier::TAppQuestionsNotifier(TAppBarManager* AManager, TAppBar* ABar) : QObject(AManager) {
  setObjectName(QStringLiteral("AppQuestionsNotifier"));
  FButton = AManager->AddButton(ButtonCaption());
  FButton->SetName(QStringLiteral("btnQuestions"));
  FButton->SetHint(HintText());
  FButton->SetIcon(aiQuestion);
  ABar->ItemLinks()->Add(FButton);
  connect(FButton, &TAppBarItem::Clicked, this, [this] { ShowWindow(-1); });
  FCancel = TAppQuestionUpdater::NewCancel();
  FCheckTimer = new QTimer(this);
  FCheckTimer->setObjectName(QStringLiteral("tmQuestionsCheck"));
  FCheckTimer->setInterval(CheckMs);
  connect(FCheckTimer, &QTimer::timeout, this, [this] { CheckInBackground(false); });
  TAppTaskbarBadge::SetAction(Source(), [this] { ShowWindow(-1); });
}

TAppQuestionsNotifier::~TAppQuestionsNotifier() {
  // Downloads still running are dropped when they complete.
  FCancel->Cancel();
  TAppTaskbarBadge::SetAction(Source(), {});
  TAppTaskbarBadge::SetCount(Source(), 0, QString());
}

int TAppQuestionsNotifier::ThreadsIntervalHours(bool AHasWaiting) { return AHasWaiting ? 1 : 4; }

QString TAppQuestionsNotifier::HintText() {
  return QStringLiteral("Pytania i odpowiedzi QEL Software oraz Twoje pytania do QEL (odpowiedzi w programie)");
}

QDateTime TAppQuestionsNotifier::Now() const { return FClock ? FClock() : QDateTime::currentDateTime(); }

QString TAppQuestionsNotifier::ButtonCaption() const {
  QString caption = QStringLiteral("Pytania i odpowiedzi");
  if (FUnread > 0) caption += Format(QStringLiteral(" (%d)"), FUnread);
  return caption;
}

TAppQuestionsNotifier::TStores TAppQuestionsNotifier::OpenStores() {
  TStores stores;
  TDbConnection* connection = FSettings.Database();
  if (!connection) return stores;
  stores.Questions = std::make_unique<TAppQuestionRepository>(connection, FSettings.ProductKey());
  stores.Faq = std::make_unique<TAppFaqRepository>(connection, FSettings.ProductKey());
  if (!FSchemaReady) {
    stores.Questions->CreateSchema();
    stores.Faq->CreateSchema();
    FSchemaReady = true;
  }
  return stores;
}

void TAppQuestionsNotifier::Start(const TAppQuestionSettings& ASettings) {
  FSettings = ASettings;
  FStarted = true;
  FSchemaReady = false;
  FCheckTimer->start();
  try {
    if (TStores stores = OpenStores()) {
      const int removed = stores.Questions->RemoveExpired(Now());
      if (removed > 0) LogInfo(Format(QStringLiteral("Pytania do QEL: usunięto %d pytań po terminie usunięcia."), removed));
    }
  } catch (const std::exception& E) {
    LogError(NotifierLogPrefix + Message(E));
  }
  RefreshUnread();
  CheckInBackground(false);
}

void TAppQuestionsNotifier::RefreshUnread() {
  FUnread = 0;
  try {
    if (TStores stores = OpenStores()) FUnread = stores.Questions->UnreadAnswers(FSettings.UserId(), FSettings.IsAdmin);
  } catch (const std::exception& E) {
    FUnread = 0;
    LogWarning(QStringLiteral("Pytania do QEL - liczba nowych odpowiedzi: ") + Message(E));
  }
  UpdateButton();
}

void TAppQuestionsNotifier::UpdateButton() {
  if (FButton) FButton->SetCaption(ButtonCaption());
  TAppTaskbarBadge::SetCount(
      Source(), FUnread, FUnread > 0 ? Format(QStringLiteral("Nowe odpowiedzi QEL na pytania: %d."), FUnread) : QString());
}

TAppQuestionsNotifier::TDue TAppQuestionsNotifier::CheckDue(bool AForce) {
  TDue due;
  try {
    TStores stores = OpenStores();
    if (!stores) return due;
    const QDateTime now = Now();
    const int hours = ThreadsIntervalHours(stores.Questions->HasWaiting());
    if (!FChecking) {
      const QDateTime since = Later(stores.Questions->LastCheck(), FLastAttempt);
      due.Threads = AForce || !since.isValid() || since.secsTo(now) >= qint64(hours) * 3600;
    }
    if (!FFaqChecking) {
      const QDateTime since = Later(stores.Faq->LastCheck(), FFaqLastAttempt);
      due.Faq = AForce || !since.isValid() || since.secsTo(now) >= qint64(FaqIntervalHours) * 3600;
    }
    if (due.Threads || due.Faq) {
      due.DatabaseId = stores.Questions->DatabaseId();
      due.Revision = stores.Questions->Revision();
      due.FaqRevision = stores.Faq->Revision();
    }
  } catch (const std::exception& E) {
    LogWarning(NotifierLogPrefix + Message(E));
    return TDue();
  }
  return due;
}

void TAppQuestionsNotifier::CheckInBackground(bool AForce) {
  if (!FStarted || (FChecking && FFaqChecking)) return;
  const TDue due = CheckDue(AForce);
  const QByteArray key = FSettings.Messages.PublicKey;
  const QString product = FSettings.ProductKey();
  if (due.Threads) {
    FLastAttempt = Now();
    FChecking = true;
    TAppQuestionUpdater::StartDownload(FSettings.QuestionServer(), key, product, FSettings.Token(), due.DatabaseId,
                                       due.Revision, FCancel,
                                       [this](const TAppQuestionDownload& ADownload) { ThreadsDone(ADownload); });
  }
  if (due.Faq) {
    FFaqLastAttempt = Now();
    FFaqChecking = true;
    TAppFaqUpdater::StartDownload(FSettings.FaqServerOrDefault(), key, product, FSettings.Token(), due.FaqRevision,
                                  FCancel, [this](const TAppMessageDownload& ADownload) { FaqDone(ADownload); });
  }
}

void TAppQuestionsNotifier::ThreadsDone(const TAppQuestionDownload& ADownload) {
  FChecking = false;
  FLastResult = TAppQuestionUpdateResult();
  try {
    if (TStores stores = OpenStores())
      FLastResult = TAppQuestionUpdater::SaveDownload(*stores.Questions, ADownload);
    else
      FLastResult.Error = ADownload.Error;
  } catch (const std::exception& E) {
    FLastResult.Error = Message(E);
  }
  if (!FLastResult.Error.isEmpty())
    LogWarning(FLastResult.Summary());
  else if (FLastResult.Applied.Changed())
    LogInfo(FLastResult.Summary());
  RefreshUnread();
  if (OnChecked) OnChecked();
}

void TAppQuestionsNotifier::FaqDone(const TAppMessageDownload& ADownload) {
  FFaqChecking = false;
  FLastFaqResult = TAppMessageUpdateResult();
  try {
    if (TStores stores = OpenStores())
      FLastFaqResult = TAppFaqUpdater::SaveDownload(*stores.Faq, ADownload);
    else
      FLastFaqResult.Error = ADownload.Error;
  } catch (const std::exception& E) {
    FLastFaqResult.Error = Message(E);
  }
  if (!FLastFaqResult.Error.isEmpty())
    LogWarning(TAppFaqUpdater::Summary(FLastFaqResult));
  else if (FLastFaqResult.Applied.Changed())
    LogInfo(TAppFaqUpdater::Summary(FLastFaqResult));
  if (OnChecked) OnChecked();
}

void TAppQuestionsNotifier::ShowWindow(int APage) {
  if (!FStarted) return;
  RefreshUnread();
  const int page = APage >= 0 ? APage : (FUnread > 0 ? TfrmAppQuestions::pgQuestions : TfrmAppQuestions::pgFaq);
  bool sent = false;
  if (WindowReplacement)
    WindowReplacement(FSettings, page);
  else
    TfrmAppQuestions::Execute(FSettings, page, 0, [this] { RefreshUnread(); }, [&sent] { sent = true; });
  RefreshUnread();
  if (sent) CheckInBackground(true);
}
