#pragma once
// The program settings window "Parametry programu": window scale, theme and idle close of this computer
// for every user; the automatic database backup and the program's own mail account for an administrator;
// and the white-list, exchange-rate, KSeF and CEIDG pages that a caller may switch on. Which pages show
// and which may be changed comes from the options.
#include "shell/uProgramSettingsBackup.h"
#include "ui/uAppCodeForm.h"

#include <QDateTime>
#include <QString>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TAppComboBox;
class TProgramParameters;
struct TMailSettings;

struct TProgramSettingsOptions {
  TProgramParameters* Parameters = nullptr; // none: only the "Wygląd" page
  TDbConnectionParams ConnectionParams;     // decides the backup page and its texts
  bool CanEditBackup = false;
  bool WhiteList = false;
  bool CanEditWhiteList = false;
  bool Registries = false;
  bool CanEditRegistries = false;
  bool ExchangeRates = false;
  bool CanEditExchangeRates = false;
  bool Ksef = false;
  bool CanEditKsef = false;
  TProgramSettingsBackupPtr Backup;          // none: no backup page

  bool BackupAvailable() const;
  bool WhiteListShown() const { return Parameters && WhiteList; }
  bool RegistriesShown() const { return Parameters && Registries; }
  bool RatesShown() const { return Parameters && ExchangeRates; }
  bool KsefShown() const { return Parameters && Ksef; }
  bool MailShown() const { return Parameters != nullptr; }
};

class TfrmProgramSettings : public TAppCodeForm {
  Q_OBJECT
public:
  explicit TfrmProgramSettings(QWidget* AOwner = nullptr);
  ~TfrmProgramSettings() override;

  // Runs the window modally; true when it was closed by a successful save.
  static bool Execute(const TProgramSettingsOptions& AOptions);
  static bool Execute();

  // Loads every page the options show.
  void Initialize(const TProgramSettingsOptions& AOptions);
  // Validates and writes; false, with the reason in the status line and the focus on the field to fix.
  bool Save();
  // Sends a test message to the sender address with the mail fields as typed.
  bool SendMailTest();
  void RefreshLastBackup();
  // Runs one backup with the settings as typed.
  void BackupNow();

  const TProgramSettingsOptions& Options() const { return FOptions; }
  TAppLayoutGroup* Pages() const { return FPages; }
  // The current time of the last-backup line (replaceable for tests).
  std::function<QDateTime()> Clock;

protected:
  void ThemeChanged() override;

private:
  void BuildAppearancePage();
  void BuildBackupPage();
  void BuildWhiteListPage();
  void BuildRatesPage();
  void BuildMailControls();
  void BuildKsefPage();
  void BuildCeidgPage();
  QSpinBox* AddSpin(TAppLayoutGroup* AGroup, const QString& ACaption, int AMinimum, int AMaximum, int AWidth);
  void LoadBackup();
  void LoadMail();
  void UpdateBackupStates();
  TProgramBackupSettings BackupFromControls() const;
  bool BackupValid();
  bool BackupEditable() const;
  bool MailEditable() const;
  TMailSettings MailFromFields() const;
  void FocusField(QWidget* AControl);

  TProgramSettingsOptions FOptions;
  QString FStoredPassword;
  TAppLayoutGroup* FPages = nullptr;
  TAppLayoutGroup* FAppearancePage = nullptr;
  TAppLayoutGroup* FBackupPage = nullptr;
  TAppLayoutGroup* FWhiteListPage = nullptr;
  TAppLayoutGroup* FRatesPage = nullptr;
  TAppLayoutGroup* FMailPage = nullptr;
  TAppLayoutGroup* FKsefPage = nullptr;
  TAppLayoutGroup* FCeidgPage = nullptr;

  TAppComboBox* FScale = nullptr;
  TAppComboBox* FTheme = nullptr;
  QSpinBox* FIdleMinutes = nullptr;

  QCheckBox* FBackupEnabled = nullptr;
  TAppComboBox* FBackupFrequency = nullptr;
  QLineEdit* FBackupDirectory = nullptr;
  QPushButton* FBackupDirectoryPick = nullptr;
  QCheckBox* FBackupZip = nullptr;
  QSpinBox* FBackupKeepCount = nullptr;
  QSpinBox* FBackupReminderDays = nullptr;
  TAppLabel* FBackupNote = nullptr;
  TAppLabel* FLastBackup = nullptr;
  QPushButton* FBackupNow = nullptr;

  QCheckBox* FWhiteListAuto = nullptr;
  QLineEdit* FWhiteListDirectory = nullptr;
  QPushButton* FWhiteListPick = nullptr;
  TAppLabel* FWhiteListNote = nullptr;

  QCheckBox* FRatesBackground = nullptr;
  TAppLabel* FRatesNote = nullptr;

  QLineEdit* FMailServer = nullptr;
  QSpinBox* FMailPort = nullptr;
  QCheckBox* FMailSsl = nullptr;
  QLineEdit* FMailUser = nullptr;
  QLineEdit* FMailPassword = nullptr;
  QLineEdit* FMailFromAddress = nullptr;
  QLineEdit* FMailFromName = nullptr;
  QPushButton* FMailTest = nullptr;
  TAppLabel* FMailNote = nullptr;

  QCheckBox* FKsefTokenWarning = nullptr;
  TAppLabel* FKsefNote = nullptr;

  QLineEdit* FCeidgToken = nullptr;
  TAppLabel* FCeidgNote = nullptr;

  QPushButton* FSaveButton = nullptr;
  QPushButton* FCancelButton = nullptr;
};
