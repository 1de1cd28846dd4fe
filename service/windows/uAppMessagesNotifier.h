#pragma once
// The maker's messages for the life of the main window: a ribbon button with the number of unread
// messages, an hourly look whether a download is due (at most one every four hours, a failed attempt
// also waits four hours), the taskbar badge source "Wiadomosci", and an important unread message shown
// by itself once per login as soon as no modal window is open. Owned by the bar manager.
#include "service/uAppMessageRepository.h"
#include "service/uAppMessageServer.h"
#include "service/uAppMessageUpdater.h"
#include "ui/uAppRibbon.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

class TAppMessagesNotifier : public QObject {
  Q_OBJECT
public:
  static constexpr int CheckMs = 3600000;
  static constexpr int ImportantMs = 2000;
  // A download is due this long after the last successful check or attempt.
  static constexpr int DueSecs = 4 * 3600;
  static constexpr char BadgeSource[] = "Wiadomosci";

  // A new notifier and its large button at the end of the bar; EArgumentNilException without either.
  static TAppMessagesNotifier* Attach(TAppBarManager* AManager, TAppBar* ABar);
  ~TAppMessagesNotifier() override;

  static QString HintText();

  // Starts or restarts for the user of the settings: one check at once, then hourly.
  void Start(const TAppMessageSettings& ASettings);
  void RefreshUnread();
  void CheckInBackground(bool AForce = false);
  // True when it opened the window on the waiting important message.
  bool ShowImportantIfIdle();
  // The messages window on the message (0: the newest), only when started.
  void ShowWindow(int32_t AId);
  QString ButtonCaption() const;

  // The current time (replaceable for tests).
  using TClock = std::function<QDateTime()>;
  void SetClock(TClock AClock) { FClock = std::move(AClock); }
  QDateTime Now() const;

  TAppBarButton* Button() const { return FButton; }
  // The two timers; tests fire them with timeout().
  QTimer* CheckTimer() const { return FCheckTimer; }
  QTimer* ImportantTimer() const { return FImportantTimer; }
  const TAppMessageSettings& Settings() const { return FSettings; }
  bool Started() const { return FStarted; }
  bool Checking() const { return FChecking; }
  int Unread() const { return FUnread; }
  int32_t PendingImportant() const { return FPendingImportant; }
  const QList<int32_t>& Shown() const { return FShown; }
  QDateTime LastAttempt() const { return FLastAttempt; }
  const TAppMessageUpdateResult& LastResult() const { return FLastResult; }

private:
  TAppMessagesNotifier(TAppBarManager* AManager, TAppBar* ABar);
  // The store of the settings, none without a usable connection; the schema once per start.
  std::unique_ptr<TAppMessageRepository> OpenStore();
  bool IsCheckDue(bool AForce, int64_t& ASince, QString& AProduct);
  void PickImportant(TAppMessageRepository& AStore);
  void DownloadDone(const TAppMessageDownload& ADownload);
  void RenewButton();

  QPointer<TAppBarButton> FButton;
  TAppMessageSettings FSettings;
  bool FStarted = false;
  bool FSchemaReady = false;
  bool FChecking = false;
  QDateTime FLastAttempt;
  int FUnread = 0;
  QList<int32_t> FShown;
  int32_t FPendingImportant = 0;
  TAppMessageUpdateResult FLastResult;
  IAppMessageCancelPtr FCancel;
  QTimer* FCheckTimer = nullptr;
  QTimer* FImportantTimer = nullptr;
  TClock FClock;
};
