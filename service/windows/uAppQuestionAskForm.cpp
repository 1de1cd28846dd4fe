#include "service/windows/uAppQuestionAskForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "db/uLogger.h"
#include "service/uAppMessageText.h"
#include "service/windows/uAppServiceLinks.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDocumentViewForm.h"
#include "ui/uAppEditors.h"
#include "ui/uAppFont.h"
#include "ui/uAppLabel.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uAppTheme.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

TfrmAppQuestionAsk::TfrmAppQuestionAsk(QWidget* AOwner, const TAppQuestionSettings& ASettings,
                                       TAppQuestionRepository* ARepository, TAppFaqRepository* AFaqRepository,
                                       TAppQuestionAskMode AMode, const TAppQuestionThread& AThread)
    : TAppCodeForm(AOwner, AMode == aqmReply ? QStringLiteral("Dopisz do pytania") : QStringLiteral("Zadaj pytanie"),
                   AMode == aqmReply ? Format(QStringLiteral("Pytanie nr %d: %s"), AThread.Id, AThread.Subject)
                                     : QStringLiteral("Pytanie do QEL Software - odpowiedź zobaczysz w programie")),
      FSettings(ASettings), FRepository(ARepository), FFaqRepository(AFaqRepository), FMode(AMode),
      FThread(AMode == aqmReply ? AThread : TAppQuestionThread()) {
  setObjectName(QStringLiteral("frmAppQuestionAsk"));
  if (!FRepository) throw EArgumentNilException(QStringLiteral("Okno pytania wymaga bazy pytań programu."));
  FCancel = TAppQuestionUpdater::NewCancel();
  FTechnicalInfo = FSettings.Technical();
  try {
    FPrivacyFull = !FRepository->PrivacyShown(FSettings.UserId());
  } catch (const std::exception& E) {
    // Unknown: the full notice rather than too little.
    FPrivacyFull = true;
    LogWarning(QStringLiteral("Pytania do QEL - dane administratora danych: ") + QString::fromUtf8(E.what()));
  }
  BuildControls();
  FSuggestTimer = new QTimer(this);
  FSuggestTimer->setObjectName(QStringLiteral("tmSuggest"));
  FSuggestTimer->setInterval(SuggestDelayMs);
  connect(FSuggestTimer, &QTimer::timeout, this, [this] {
    FSuggestTimer->stop();
    UpdateSuggestions();
  });
  if (FMode == aqmReply) UpdateSuggestions();
  UpdateCounter();
  UpdateButtons();
  resize(TAppFont::Px(this, 860), TAppFont::Px(this, 600));
  TAppScale::ScaleForm(this);
}

TfrmAppQuestionAsk::~TfrmAppQuestionAsk() {
  // A send still running reports nowhere.
  if (FCancel) FCancel->Cancel();
}

bool TfrmAppQuestionAsk::Execute(const TAppQuestionSettings& ASettings, TAppQuestionRepository* ARepository,
                                 TAppFaqRepository* AFaqRepository, TAppQuestionAskMode AMode,
                                 const TAppQuestionThread& AThread, int32_t& ASentId) {
  ASentId = 0;
  if (Replacement) return Replacement(ASettings, ARepository, AFaqRepository, AMode, AThread, ASentId);
  TAppSetup::Initialize();
  TfrmAppQuestionAsk form(nullptr, ASettings, ARepository, AFaqRepository, AMode, AThread);
  const int result = TAppModal::Execute(form);
  const bool sending = form.FSending || form.FSendingAtClose;
  form.FCancel->Cancel();
  ASentId = form.FSentId;
  return result == mrOk || sending;
}

QString TfrmAppQuestionAsk::PrivacyAddress() {
  return QStringLiteral("https://") + QuestionPrivacyPage() + QStringLiteral("#pytania");
}

QString TfrmAppQuestionAsk::CounterText(const QString& AContent) {
  return Format(QStringLiteral("%d / %d"), QuestionTextLength(AContent), QuestionContentLength);
}

void TfrmAppQuestionAsk::BuildControls() {
  TAppLayoutGroup* top = AddPanel(Body(), ldVertical);
  top->setObjectName(QStringLiteral("grpQuestion"));
  if (FMode == aqmAsk) {
    TAppLayoutGroup* row = AddPanel(top, ldHorizontal);
    FSubject = AddText(row, QStringLiteral("Temat:"), QuestionSubjectLength, 0);
    FSubject->setObjectName(QStringLiteral("edSubject"));
    connect(FSubject, &QLineEdit::textChanged, this, [this] { Typed(); });
    FArea = AddCombo(row, QStringLiteral("Obszar:"), FSettings.AreaList(), 220);
    FArea->setObjectName(QStringLiteral("cbArea"));
    FArea->setCurrentIndex(-1);
  }
  FContent = AddMemo(top, QStringLiteral("Treść:"), 100);
  FContent->setObjectName(QStringLiteral("mmContent"));
  FContent->setTabChangesFocus(true);
  connect(FContent, &QPlainTextEdit::textChanged, this, [this] {
    Typed();
    UpdateCounter();
  });

  TAppLayoutGroup* similar = AddGroup(Body(), QStringLiteral("Podobne pytania i odpowiedzi"), ldVertical);
  similar->setObjectName(QStringLiteral("grpSuggestions"));
  similar->SetAlignVert(avClient);
  TAppGrid* grid = AddGrid(similar, FSuggestView, 150);
  grid->setObjectName(QStringLiteral("grdSuggestions"));
  FSuggestView->setObjectName(QStringLiteral("tvSuggestions"));
  // Five rows at most: nothing to group.
  FSuggestView->SetGroupByBoxVisible(false);
  FSuggestView->setToolTip(
      QStringLiteral("Pytania i odpowiedzi QEL podobne do tematu i treści - kliknij, aby zobaczyć odpowiedź"));
  FColumns = std::make_unique<TAppGridColumns<TAppMessage>>();
  (*FColumns)
      .AddKey(colId, [](const TAppMessage& E) { return QVariant(E.Id); })
      .Add(colQuestion, {.Caption = QStringLiteral("Pytanie"), .Width = 640,
                         .Value = [](const TAppMessage& E) { return QVariant(E.Title); }})
      .Add(colCategory, {.Caption = QStringLiteral("Kategoria"), .Width = 160,
                         .Value = [](const TAppMessage& E) { return QVariant(E.Category); }});
  FColumns->Build(FSuggestView);
  FSuggestView->SetNoDataText(FMode == aqmReply ? QStringLiteral("<Brak podobnych pytań - wpisz treść>")
                                                : QStringLiteral("<Brak podobnych pytań - wpisz temat i treść>"));
  FSuggestView->installEventFilter(this);
  connect(FSuggestView, &QAbstractItemView::clicked, this,
          [this] { OpenSuggestion(static_cast<int32_t>(FocusedGridKey(FSuggestView, colId))); });

  TAppLayoutGroup* data = AddGroup(Body(), QStringLiteral("Informacja o danych"), ldVertical);
  data->setObjectName(QStringLiteral("grpPrivacy"));
  int days = TAppQuestionRepository::DefaultRetentionDays;
  try {
    days = FRepository->RetentionDays();
  } catch (const std::exception& E) {
    LogWarning(QStringLiteral("Pytania do QEL - dane administratora danych: ") + QString::fromUtf8(E.what()));
  }
  // The maker's details come from a host; without them the texts name their defaults.
  const QString full = QuestionPrivacyText(days, QString(), QString());
  if (FPrivacyFull) {
    FPrivacy = AddLabel(data, full, true);
  } else {
    TAppLayoutGroup* row = AddPanel(data, ldHorizontal);
    FPrivacy = AddSummaryLabel(row);
    FPrivacy->SetText(QuestionPrivacyNote(days));
  }
  FPrivacy->setObjectName(QStringLiteral("lblPrivacy"));
  FPrivacy->setToolTip(full);
  TAppLayoutGroup* technical = AddPanel(data, ldHorizontal);
  FTechnical = AddSummaryLabel(technical);
  FTechnical->setObjectName(QStringLiteral("lblTechnical"));
  const QString technicalText = QStringLiteral("Informacja techniczna: ") + FTechnicalInfo.Text() + QStringLiteral(".");
  FTechnical->SetText(technicalText);
  FTechnical->setToolTip(technicalText);
  FPrivacyButton = AddButton(technical, QStringLiteral("Więcej o danych…"), aiInfo, [this] { OpenPrivacyPage(); }, 0);
  FPrivacyButton->setObjectName(QStringLiteral("btnPrivacy"));
  FPrivacyButton->setToolTip(QStringLiteral("Polityka prywatności QEL Software - pytania z programów (") +
                             PrivacyAddress() + QStringLiteral(")"));
  TAppLayoutItem::Of(FPrivacyButton)->SetAlignHorz(ahRight);

  FCounter = AddSummaryLabel(Footer());
  FCounter->setObjectName(QStringLiteral("lblCounter"));
  FCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FCounter->SetElideMode(Qt::ElideNone);
  FCounter->setToolTip(
      Format(QStringLiteral("Treść może mieć najwyżej %d znaków (nowy wiersz - jeden znak)."), QuestionContentLength));
  const int width = FCounter->fontMetrics().horizontalAdvance(Format(QStringLiteral("%d / %d"), 99999, 1000));
  FCounter->setFixedWidth(width + TAppFont::Px(this, 16));
  TAppLayoutItem::Of(FCounter)->SetAlignHorz(ahRight);
  FSendButton = AddFooterButton(QStringLiteral("Wyślij"), aiMail, [this] {
    SetModalResult(mrNone);
    Send();
  }, mrNone);
  FSendButton->setObjectName(QStringLiteral("btnSend"));
  FSendButton->setDefault(true);
  FCancelButton = AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel);
  FCancelButton->setObjectName(QStringLiteral("btnCancel"));
  SetRejectAsCancel();
  StatusLabel()->setSizePolicy(QSizePolicy::Ignored, StatusLabel()->sizePolicy().verticalPolicy());
}

QWidget* TfrmAppQuestionAsk::InitialControl() {
  if (FSubject) return FSubject;
  return FContent;
}

void TfrmAppQuestionAsk::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  UpdateCounter();
}

bool TfrmAppQuestionAsk::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == FSuggestView && AEvent->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(AEvent)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OpenSuggestion(static_cast<int32_t>(FocusedGridKey(FSuggestView, colId)));
      return true;
    }
  }
  return TAppCodeForm::eventFilter(AObject, AEvent);
}

void TfrmAppQuestionAsk::done(int AResult) {
  // Whatever closes the window drops the send; the caller downloads in case it arrived.
  if (FSending) FSendingAtClose = true;
  if (FCancel) FCancel->Cancel();
  TAppCodeForm::done(AResult);
}

void TfrmAppQuestionAsk::Typed() {
  FSuggestTimer->stop();
  FSuggestTimer->start();
}

void TfrmAppQuestionAsk::UpdateCounter() {
  const QString content = FContent->toPlainText();
  FCounter->SetText(CounterText(content));
  QPalette palette = FCounter->palette();
  palette.setColor(QPalette::WindowText,
                   QuestionTextLength(content) > QuestionContentLength ? TAppTheme::ErrorColor() : TAppTheme::TextColor());
  FCounter->setPalette(palette);
}

void TfrmAppQuestionAsk::UpdateSuggestions() {
  FSuggestions.clear();
  QString text;
  if (FSubject) text += FSubject->text() + QLatin1Char(' ');
  if (FMode == aqmReply) text += FThread.Subject + QLatin1Char(' ');
  text += FContent->toPlainText();
  if (FFaqRepository && !text.trimmed().isEmpty()) {
    try {
      FSuggestions = FFaqRepository->Suggest(text, SuggestMax);
    } catch (const std::exception& E) {
      FSuggestions.clear();
      LogWarning(QStringLiteral("Pytania i odpowiedzi - podpowiedzi: ") + QString::fromUtf8(E.what()));
    }
  }
  FColumns->Fill(FSuggestView, FSuggestions);
}

void TfrmAppQuestionAsk::OpenSuggestion(int32_t AId) {
  if (AId == 0 || !FFaqRepository) return;
  TAppMessage entry;
  if (!FFaqRepository->Find(AId, entry)) return;
  if (ShowEntryReplacement) {
    ShowEntryReplacement(entry);
    return;
  }
  TfrmAppDocumentView view(this, entry.Title, entry.Category,
                           TAppMessageText::HtmlPage(entry.Title, entry.Category, entry.Content),
                           QStringLiteral("pytanie-i-odpowiedz"));
  TAppModal::Execute(view);
}

void TfrmAppQuestionAsk::OpenPrivacyPage() {
  const QString address = PrivacyAddress();
  if (OpenPrivacyReplacement)
    OpenPrivacyReplacement(address);
  else
    TAppServiceLinks::Open(address);
}

void TfrmAppQuestionAsk::UpdateButtons() {
  for (QWidget* control : std::initializer_list<QWidget*>{FSubject, FArea, FContent, FSendButton})
    SetControlEnabled(control, !FSending);
  FSendButton->setToolTip(FMode == aqmReply ? QStringLiteral("Wyślij dopisanie do QEL Software")
                                            : QStringLiteral("Wyślij pytanie do QEL Software"));
}

TAppQuestionRequest TfrmAppQuestionAsk::Request() const {
  TAppQuestionRequest request;
  if (FSubject) request.Subject = FSubject->text();
  if (FArea) request.Area = FArea->currentText();
  request.Content = FContent->toPlainText();
  request.AuthorId = FSettings.UserId();
  request.AuthorName = FSettings.AuthorName();
  request.Technical = FTechnicalInfo;
  return request.Normalized();
}

QString TfrmAppQuestionAsk::Validate() const {
  if (FMode == aqmReply) return ValidateQuestionContent(FContent->toPlainText());
  return Request().Validate();
}

void TfrmAppQuestionAsk::Send() {
  if (FSending) return;
  const QString message = Validate();
  if (!message.isEmpty()) {
    SetStatus(message, true);
    return;
  }
  QString databaseId;
  try {
    databaseId = FRepository->DatabaseId();
  } catch (const std::exception& E) {
    SetStatus(QStringLiteral("Nie odczytano identyfikatora bazy programu: ") + QString::fromUtf8(E.what()), true);
    return;
  }
  const IAppQuestionServerPtr server = FSettings.QuestionServer();
  const QString product = FSettings.ProductKey();
  const QString token = FSettings.Token();
  const TAppQuestionRequest request = Request();
  const int32_t id = FThread.Id;
  const TAppQuestionAskMode mode = FMode;
  FSending = true;
  FLastResult = TAppQuestionSendResult();
  UpdateButtons();
  SetStatus(mode == aqmReply ? QStringLiteral("Wysyłanie dopisania do serwera QEL...")
                             : QStringLiteral("Wysyłanie pytania do serwera QEL..."),
            false);
  TAppQuestionUpdater::StartSend(
      [=] {
        if (mode == aqmReply)
          return TAppQuestionUpdater::SendReply(server, product, token, databaseId, id, request.Content,
                                                request.AuthorId, request.AuthorName);
        return TAppQuestionUpdater::SendQuestion(server, product, token, databaseId, request);
      },
      FCancel, [this](const TAppQuestionSendResult& AResult) { SendDone(AResult); });
}

void TfrmAppQuestionAsk::SendDone(const TAppQuestionSendResult& AResult) {
  FSending = false;
  FLastResult = AResult;
  if (AResult.Limit.Max > 0) {
    try {
      FRepository->SaveLimit(AResult.Limit);
    } catch (const std::exception& E) {
      LogWarning(QStringLiteral("Pytania do QEL - zapis limitu: ") + QString::fromUtf8(E.what()));
    }
  }
  UpdateButtons();
  if (!AResult.Succeeded()) {
    LogWarning(QStringLiteral("Pytania do QEL - wysyłanie: ") + AResult.Error);
    SetStatus(AResult.Error, true);
    return;
  }
  try {
    FRepository->SetPrivacyShown(FSettings.UserId());
  } catch (const std::exception& E) {
    LogWarning(QStringLiteral("Pytania do QEL - zapis informacji o danych: ") + QString::fromUtf8(E.what()));
  }
  FSentId = AResult.Id;
  if (FMode == aqmReply) {
    LogInfo(Format(QStringLiteral("Pytania do QEL: dopisano do pytania nr %d."), FSentId));
    SetStatus(QStringLiteral("Wysłano dopisanie."), false);
  } else {
    LogInfo(Format(QStringLiteral("Pytania do QEL: wysłano pytanie nr %d."), FSentId));
    SetStatus(Format(QStringLiteral("Wysłano pytanie nr %d."), FSentId), false);
  }
  done(mrOk);
}
