#pragma once
// The window that installs the program's local SQL Server 2022 Express instance, or, when the instance
// is there already, checks the sa password against it, and hands back a connection profile for it.
// The installation runs on a thread of its own; its reports reach the window only through calls queued
// to the user-interface thread, which drop them once the window has released the token.
#include "db/uDbConnectionConfig.h"
#include "db_admin/uSqlServerSetup.h"
#include "ui/uAppCodeForm.h"

#include <QString>

#include <atomic>
#include <memory>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TAppLabel;

enum TSetupStatusKind { sskInfo, sskSuccess, sskWarning, sskError };

class ISqlServerSetupToken {
public:
  virtual ~ISqlServerSetupToken() = default;
  virtual void Cancel() = 0;
  virtual void Release() = 0;
  virtual bool IsReleased() const = 0;
  virtual bool IsCancelled() const = 0;
};

// Written on the user-interface thread, read by the installing thread.
class TSqlServerSetupToken : public ISqlServerSetupToken {
public:
  void Cancel() override { FCancelled = true; }
  void Release() override { FReleased = true; }
  bool IsReleased() const override { return FReleased; }
  bool IsCancelled() const override { return FCancelled || FReleased; }

private:
  std::atomic<bool> FCancelled{false};
  std::atomic<bool> FReleased{false};
};

class TfrmSqlServerSetup : public TAppCodeForm {
  Q_OBJECT
public:
  explicit TfrmSqlServerSetup(QWidget* AOwner = nullptr);
  ~TfrmSqlServerSetup() override;

  // The modal window; true when it closed with OK. AParams and AMessage are filled in every case.
  static bool Execute(TDbConnectionParams& AParams, QString& AMessage);
  static int ActiveInstallations();

  void SetInstanceName(const QString& AInstanceName);
  void Confirm();
  void RefreshState();
  bool ValidateInput();
  void SetStatus(const QString& AText, TSetupStatusKind AKind);

  const TSqlServerSetupOptions& Options() const { return FOptions; }
  bool IsInstalled() const { return FInstalled; }
  bool IsInstalling() const { return FInstalling; }
  bool CanCancel() const { return FCanCancel; }
  const TDbConnectionParams& ConnectionParams() const { return FConnectionParams; }
  const QString& ResultMessage() const { return FResultMessage; }
  QString StatusText() const { return FStatusText; }
  TSetupStatusKind StatusKind() const { return FStatusKind; }
  std::shared_ptr<ISqlServerSetupToken> Token() const { return FToken; }

  QLineEdit* InstanceEdit() const { return edInstance; }
  QLineEdit* ServerNameEdit() const { return edServerName; }
  TAppLabel* StateLabel() const { return lblState; }
  QLineEdit* WindowsAdminEdit() const { return edWindowsAdmin; }
  QLineEdit* PasswordEdit() const { return edPassword; }
  QLineEdit* PasswordConfirmEdit() const { return edPasswordConfirm; }
  QCheckBox* ShowPasswordBox() const { return cbShowPassword; }
  TAppLabel* PasswordHint() const { return lblPasswordHint; }
  QLineEdit* SetupFileEdit() const { return edSetupFile; }
  QPushButton* BrowseSetupButton() const { return btnBrowseSetup; }
  TAppLabel* SourceHint() const { return lblSourceHint; }
  QCheckBox* FirewallBox() const { return cbFirewall; }
  TAppLayoutGroup* InstallerGroup() const { return FInstallerGroup; }
  QProgressBar* Progress() const { return pbProgress; }
  QPushButton* InstallButton() const { return btnInstall; }
  QPushButton* CloseButton() const { return btnClose; }

  void BrowseSetup();
  void done(int AResult) override;
  QWidget* InitialControl() override;

protected:
  void ThemeChanged() override;

private:
  void BuildControls();
  void UpdateSourceHint();
  void UpdateControls();
  void TryInstalledInstance();
  void StartInstall();
  void CloseRequested();
  void HandleProgress(const QString& AText, int APercent, bool ACanCancel);
  void HandleResult(const TSqlServerSetupResult& AResult, const TSqlServerSetupOptions& AOptions);
  void FocusField(QWidget* AControl);

  TSqlServerSetupOptions FOptions;
  bool FInstalled = false;
  bool FInstalling = false;
  bool FCanCancel = false;
  std::shared_ptr<ISqlServerSetupToken> FToken;
  TDbConnectionParams FConnectionParams;
  QString FResultMessage;
  TSetupStatusKind FStatusKind = sskInfo;
  QString FStatusText;

  QLineEdit* edInstance = nullptr;
  QLineEdit* edServerName = nullptr;
  TAppLabel* lblState = nullptr;
  QLineEdit* edWindowsAdmin = nullptr;
  QLineEdit* edPassword = nullptr;
  QLineEdit* edPasswordConfirm = nullptr;
  QCheckBox* cbShowPassword = nullptr;
  TAppLabel* lblPasswordHint = nullptr;
  TAppLayoutGroup* FInstallerGroup = nullptr;
  QLineEdit* edSetupFile = nullptr;
  QPushButton* btnBrowseSetup = nullptr;
  TAppLabel* lblSourceHint = nullptr;
  QCheckBox* cbFirewall = nullptr;
  QProgressBar* pbProgress = nullptr;
  QPushButton* btnInstall = nullptr;
  QPushButton* btnClose = nullptr;
};
