#pragma once
// TfrmDbAutoBackup: a small modal window that runs one automatic backup on a thread of its own, shows its
// progress and outcome and closes itself 1.5 seconds after a clean success. TDbAutoBackupUI decides when
// it runs: the automatic backup at close, the option "Utwórz kopię bazy i zamknij" of the close question
// and the administrator's backup reminder after login.
#include "db/uDbConnectionConfig.h"
#include "db_admin/uDbAutoBackup.h"
#include "ui/uAppCodeForm.h"
#include "ui/uAppExitGuard.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class QProgressBar;
class QPushButton;
class QTimer;
class TAppLabel;
class TProgramParameters;

enum TAutoBackupStatusKind { abkInfo, abkSuccess, abkWarning, abkError };

class IDbAutoBackupToken {
public:
  virtual ~IDbAutoBackupToken() = default;
  virtual bool IsReleased() const = 0;
  virtual void Release() = 0;
};

class TDbAutoBackupToken : public IDbAutoBackupToken {
public:
  bool IsReleased() const override { return FReleased; }
  void Release() override { FReleased = true; }

private:
  bool FReleased = false; // written and read on the user-interface thread only
};

// Runs the backup in place of TDbAutoBackup::Run (on the window's thread).
using TDbAutoBackupProc = std::function<TDbAutoBackupResult(
    const TDbConnectionParams& AParams, const TDbAutoBackupSettings& ASettings, const TDbMaintenanceProgress& AProgress)>;
// Runs the backup in place of TfrmDbAutoBackup::Execute (for the close-time backup and the close option).
using TDbAutoBackupRunFunc =
    std::function<TDbAutoBackupResult(const TDbConnectionParams& AParams, const TDbAutoBackupSettings& ASettings)>;
// Gives the profile and the program parameters; true when the close option may be offered for them.
using TDbCloseBackupContextFunc = std::function<bool(TDbConnectionParams& AParams, TProgramParameters*& AParameters)>;
// Starts the close delay: ATick is to be called once when it has passed (tests replace the timer).
using TDbAutoBackupTimerFunc = std::function<void(int ADelayMs, std::function<void()> ATick)>;

class TfrmDbAutoBackup : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int CloseDelayMs = 1500;

  explicit TfrmDbAutoBackup(QWidget* AOwner = nullptr);
  ~TfrmDbAutoBackup() override;

  static TDbAutoBackupResult Execute(const TDbConnectionParams& AParams, const TDbAutoBackupSettings& ASettings);
  // Process-wide replacement points, empty by default.
  static TDbAutoBackupProc& BackupProc();
  static TDbAutoBackupTimerFunc& CloseTimerFunc();

  void Prepare(const TDbConnectionParams& AParams, const TDbAutoBackupSettings& ASettings);
  void Start();
  void SetStatus(const QString& AText, TAutoBackupStatusKind AKind);

  bool IsBusy() const { return FBusy; }
  bool IsFinished() const { return FFinished; }
  const TDbAutoBackupResult& BackupResult() const { return FResult; }
  QString StatusText() const { return FStatusText; }
  TAutoBackupStatusKind StatusKind() const { return FStatusKind; }
  QString InfoText() const;
  const TDbAutoBackupSettings& Settings() const { return FSettings; }

  TAppLabel* InfoLabel() const { return lblInfo; }
  TAppLabel* StatusLine() const { return lblStatus; }
  QProgressBar* Progress() const { return pbProgress; }
  QPushButton* CloseButton() const { return btnClose; }
  QTimer* CloseTimer() const { return tmrClose; }

  void done(int AResult) override;

protected:
  void ThemeChanged() override;
  void showEvent(QShowEvent* AEvent) override;

private:
  void UpdateState();
  void Finish(const TDbAutoBackupResult& AResult);
  void CloseTick();

  TDbConnectionParams FParams;
  TDbAutoBackupSettings FSettings;
  TDbAutoBackupResult FResult;
  bool FBusy = false;
  bool FFinished = false;
  TAutoBackupStatusKind FStatusKind = abkInfo;
  QString FStatusText;
  std::shared_ptr<IDbAutoBackupToken> FToken;

  TAppLabel* lblInfo = nullptr;
  QProgressBar* pbProgress = nullptr;
  TAppLabel* lblStatus = nullptr;
  QPushButton* btnClose = nullptr;
  QTimer* tmrClose = nullptr;
};

class TDbAutoBackupUI {
public:
  TDbAutoBackupUI() = delete;

  // True when the settings were read; ADue whether the automatic backup is due now.
  static bool CheckDue(const TDbConnectionParams& AParams, TProgramParameters* AParameters,
                       TDbAutoBackupSettings& ASettings, bool& ADue);
  static TDbAutoBackupResult RunBackup(const TDbConnectionParams& AParams, const TDbAutoBackupSettings& ASettings);
  static void LogResult(const TDbAutoBackupResult& AResult, const QString& APrefix);
  // True when a backup ran and succeeded.
  static bool BackupAtClose(const TDbConnectionParams& AParams, TProgramParameters* AParameters, bool AIsAdmin);
  static TAppExitGuard::TCloseOption CloseOption(TDbCloseBackupContextFunc AContext);
  static bool BackupBeforeClose(const TDbConnectionParams& AParams, TProgramParameters* AParameters);
  // True when the reminder was shown, whatever the answer.
  static bool StartReminder(const TDbConnectionParams& AParams, TProgramParameters* AParameters);

  // The replacement of TfrmDbAutoBackup::Execute for RunBackup (empty by default) and the clock.
  static TDbAutoBackupRunFunc& RunFunc();
  static std::function<QDateTime()>& Clock();
  static QDateTime Now();
};
