#include "service/windows/uAppMessagesNotifier.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "db/uLogger.h"
#include "service/windows/uAppMessagesForm.h"
#include "ui/uAppModal.h"
#include "ui/uAppRibbon.h"
#include "ui/uAppTaskbarBadge.h"

#include <QTimer>

namespace {

const QString LogPrefix = QStringLiteral("Wiadomości z serwera QEL: ");

QString Source() { return QString::fromLatin1(TAppMessagesNotifier::BadgeSource); }

} // namespace

TAppMessagesNotifier* TAppMessagesNotifier::Attach(TAppBarManager* AManager, TAppBar* ABar) {
  if (!AManager || !ABar)
    throw EArgumentNilException(QStringLiteral("Wiadomości wymagają menedżera pasków i grupy wstążki."));
  return new TAppMessagesNotifier(AManager, ABar);
}

TAppMessagesNotifier::TAppMessagesNotifier(TAppBarManager* AManager, TAppBar* ABar) : QObject(AManager) {
  setObjectName(QStringLiteral("AppMessagesNotifier"));
  FButton = AManager->AddButton(ButtonCaption());
  FButton->SetName(QStringLiteral("btnMessages"));
  FButton->SetHint(HintText());
  FButton->SetIcon(aiMail);
  ABar->ItemLinks()->Add(FButton);
  connect(FButton, &TAppBarItem::Clicked, this, [this] { ShowWindow(0); });
  FCancel = TAppMessageUpdater::NewCancel();
  FCheckTimer = new QTimer(this);
  FCheckTimer->setObjectName(QStringLiteral("tmMessagesCheck"));
  FCheckTimer->setInterval(CheckMs);
  connect(FCheckTimer, &QTimer::timeout, this, [this] { CheckInBackground(false); });
  FImportantTimer = new QTimer(this);
  FImportantTimer->setObjectName(QStringLiteral("tmMessagesImportant"));
  FImportantTimer->setInterval(ImportantMs);
  connect(FImportantTimer, &QTimer::timeout, this, [this] { ShowImportantIfIdle(); });
  TAppTaskbarBadge::SetAction(Source(), [this] { ShowWindow(0); });
}

TAppMessagesNotifier::~TAppMessagesNotifier() {
  // A running download is dropped when it completes.
  FCancel->Cancel();
  TAppTaskbarBadge::SetAction(Source(), {});
  TAppTaskbarBadge::SetCount(Source(), 0, QString());
}

QString TAppMessagesNotifier::HintText() {
  return QStringLiteral("Poradniki i komunikaty QEL Software pobrane z serwera - przeglądanie i wyszukiwanie");
}

QDateTime TAppMessagesNotifier::Now() const { return FClock ? FClock() : QDateTime::currentDateTime(); }

QString TAppMessagesNotifier::ButtonCaption() const {
  QString caption = QStringLiteral("Wiadomości");
  if (FUnread > 0) caption += Format(QStringLiteral(" (%d)"), FUnread);
  return caption;
}

std::unique_ptr<TAppMessageRepository> TAppMessagesNotifier::OpenStore() {
  TDbConnection* connection = FSettings.Database();
  if (!connection) return nullptr;
  auto store = std::make_unique<TAppMessageRepository>(connection, FSettings.Product);
  if (!FSchemaReady) {
    store->CreateSchema();
    FSchemaReady = true;
  }
  return store;
}

void TAppMessagesNotifier::Start(const TAppMessageSettings& ASettings) {
  if (FStarted && FSettings.UserId != ASettings.UserId) FShown.clear();
  FSettings = ASettings;
  FStarted = true;
  FSchemaReady = false;
  FCheckTimer->start();
  try {
    if (auto store = OpenStore()) PickImportant(*store);
  } catch (const std::exception& E) {
    LogError(LogPrefix + QString::fromUtf8(E.what()));
  }
  RefreshUnread();
  CheckInBackground(false);
}

void TAppMessagesNotifier::RefreshUnread() {
  int unread = 0;
  try {
    if (auto store = OpenStore()) unread = store->UnreadCount(FSettings.UserId);
    FUnread = unread;
  } catch (const std::exception& E) {
    LogWarning(QStringLiteral("Wiadomości z serwera QEL - liczba nieprzeczytanych: ") + QString::fromUtf8(E.what()));
  }
  RenewButton();
}

void TAppMessagesNotifier::RenewButton() {
  if (FButton) FButton->SetCaption(ButtonCaption());
  TAppTaskbarBadge::SetCount(
      Source(), FUnread, FUnread > 0 ? Format(QStringLiteral("Nieprzeczytane wiadomości od QEL: %d."), FUnread) : QString());
}

bool TAppMessagesNotifier::IsCheckDue(bool AForce, int64_t& ASince, QString& AProduct) {
  try {
    auto store = OpenStore();
    if (!store) return false;
    QDateTime reference = store->LastCheck();
    if (FLastAttempt.isValid() && (!reference.isValid() || FLastAttempt > reference)) reference = FLastAttempt;
    ASince = store->Revision();
    AProduct = store->Product();
    return AForce || !reference.isValid() || reference.secsTo(Now()) >= DueSecs;
  } catch (const std::exception& E) {
    LogWarning(LogPrefix + QString::fromUtf8(E.what()));
    return false;
  }
}

void TAppMessagesNotifier::CheckInBackground(bool AForce) {
  if (!FStarted || FChecking) return;
  int64_t since = 0;
  QString product;
  if (!IsCheckDue(AForce, since, product)) return;
  FLastAttempt = Now();
  FChecking = true;
  TAppMessageUpdater::StartDownload(FSettings.MessageServer(), FSettings.PublicKey, product, FSettings.Token(), since,
                                    FCancel, [this](const TAppMessageDownload& ADownload) { DownloadDone(ADownload); });
}

void TAppMessagesNotifier::DownloadDone(const TAppMessageDownload& ADownload) {
  FChecking = false;
  FLastResult = TAppMessageUpdateResult();
  try {
    if (auto store = OpenStore()) {
      FLastResult = TAppMessageUpdater::SaveDownload(*store, ADownload);
      if (FLastResult.Error.isEmpty()) PickImportant(*store);
    } else {
      FLastResult.Error = ADownload.Error;
    }
  } catch (const std::exception& E) {
    FLastResult.Error = QString::fromUtf8(E.what());
  }
  if (!FLastResult.Error.isEmpty())
    LogWarning(FLastResult.Summary());
  else if (FLastResult.Applied.Changed())
    LogInfo(FLastResult.Summary());
  RefreshUnread();
}

void TAppMessagesNotifier::PickImportant(TAppMessageRepository& AStore) {
  FPendingImportant = 0;
  for (const TAppMessage& message : AStore.UnreadImportant(FSettings.UserId))
    if (!FShown.contains(message.Id)) {
      FPendingImportant = message.Id;
      break;
    }
  if (FPendingImportant != 0)
    FImportantTimer->start();
  else
    FImportantTimer->stop();
}

bool TAppMessagesNotifier::ShowImportantIfIdle() {
  if (FPendingImportant == 0) {
    FImportantTimer->stop();
    return false;
  }
  if (TAppModal::ModalLevel() > 0) return false;
  const int32_t id = FPendingImportant;
  FPendingImportant = 0;
  FImportantTimer->stop();
  FShown.append(id);
  ShowWindow(id);
  return true;
}

void TAppMessagesNotifier::ShowWindow(int32_t AId) {
  if (!FStarted) return;
  TfrmAppMessages::Execute(FSettings, AId, [this] { RefreshUnread(); });
  RefreshUnread();
}
