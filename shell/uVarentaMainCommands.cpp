// The commands of the main window that open other windows.
#include "db_admin/windows/uDbConnectionForm.h"
#include "shell/uAppStartup.h"
#include "shell/uProgramSettingsForm.h"
#include "shell/uVarentaApp.h"
#include "shell/uVarentaMainForm.h"
#include "service/windows/uAppUpdateForm.h"
#include "stock_ui/uStockWindows.h"
#include "ui/uAppDialog.h"
#include "ui/uAppMdi.h"
#include "users/windows/uUserWorkspace.h"
#include "users/windows/uUsersForm.h"
#include "wms_ui/uWmsOperatorsForm.h"
#include "wms_ui/uWmsTerminalsForm.h"
#include "wms_ui/uWmsCodeSettingsForm.h"
#include "wms_ui/uWmsCountSheetsForm.h"
#include "wms_ui/uWmsReportsForm.h"
#include "wms_ui/uWmsStockForm.h"
#include "wms_ui/uWmsLabels.h"
#include "wms_ui/uWmsLocationsForm.h"
#include "wms_ui/uWmsSettingsForm.h"
#include "wms_ui/uWmsTasksForm.h"

#include <QStringList>

// These keys match the ones the ribbon passes to FStock->ButtonOf, so each command and its button
// open the same window.
void TfrmVarentaMain::ShowProducts(bool AServices) {
  FStock->Open(AServices ? QStringLiteral("PRODUCTS_SERVICES") : QStringLiteral("PRODUCTS"));
}

void TfrmVarentaMain::ShowStockDocuments(bool AAssemblyOnly) {
  FStock->Open(AAssemblyOnly ? QStringLiteral("STOCK_ASSEMBLY") : QStringLiteral("STOCK"));
}

void TfrmVarentaMain::ShowStockOrders() { FStock->Open(QStringLiteral("STOCK_ORDERS")); }
void TfrmVarentaMain::ShowPriceLists() { FStock->Open(QStringLiteral("STOCK_PRICELISTS")); }
void TfrmVarentaMain::ShowInventories() { FStock->Open(QStringLiteral("STOCK_INVENTORY")); }
void TfrmVarentaMain::ShowStockBatches() { FStock->Open(QStringLiteral("STOCK_BATCHES")); }

// Needs a connection, a selected company and the Products repository. A missing company has its
// own message and is checked first. Every other failure, including a connected session with a
// company but no Products repository, shows the "no connection" message.
bool TfrmVarentaMain::CanOpenStock(const QString& ACaption) const {
  if (TVarentaApp::IsConnected(FSession) && TVarentaApp::HasCompany(FSession) && FSession.Products) return true;
  TAppDialog::Error(!TVarentaApp::HasCompany(FSession)
                        ? QStringLiteral("Wybierz firmę - kartoteka towarów i magazyn dotyczą wybranej firmy.")
                        : QStringLiteral("Brak połączenia z bazą danych programu."),
                    ACaption);
  return false;
}

bool TfrmVarentaMain::CanOpenWms(const QString& ACaption) const {
  // CanOpenStock runs first so its message can appear. A missing Wms or Counts repository then
  // returns false with no message.
  return CanOpenStock(ACaption) && FSession.Wms && FSession.Counts;
}

// ---- WMS windows ----

void TfrmVarentaMain::ShowWmsLocations() {
  if (!CanOpenWms(QStringLiteral("Struktura magazynu"))) return;
  // The key names the tab, and the lambda builds the window with no parent for the window manager
  // to take over.
  TAppMdi::Open(QStringLiteral("WMS_LOCATIONS"), [this]() -> QWidget* {
    // Access is read inside the factory, so it reflects the session at the moment the window is
    // built, not when the command was clicked.
    auto* form = new TfrmWmsLocations(nullptr, FSession.Wms, FSession.Company, TVarentaApp::WmsAccess(FSession), 0);
    form->SetLabelsProc([](const TWmsLocations& ALocations) {
      TWmsLabelReport::ShowLocations(ALocations, QStringLiteral("Etykiety lokalizacji"));
    });
    return form;
  });
}

void TfrmVarentaMain::ShowWmsStock() {
  if (!CanOpenWms(QStringLiteral("Stany WMS"))) return;
  // Access is computed before opening and captured by value, unlike the locations window, which
  // reads it inside its factory.
  const TWmsAccess access = TVarentaApp::WmsAccess(FSession);
  TAppMdi::Open(QStringLiteral("WMS_STOCK"), [this, access]() -> QWidget* {
    return new TfrmWmsStock(nullptr, FSession.Wms, FSession.Company, access, 0, QDate());
  });
}

void TfrmVarentaMain::ShowWmsTasks() {
  // The Tasks repository is needed on top of the WMS checks; without it the command does nothing
  // and shows no message.
  if (!CanOpenWms(QStringLiteral("Zadania WMS")) || !FSession.Tasks) return;
  TAppMdi::Open(QStringLiteral("WMS_TASKS"), [this]() -> QWidget* {
    return new TfrmWmsTasks(nullptr, FSession.Tasks, FSession.Company, TVarentaApp::WmsAccess(FSession),
                            FSession.User.Id, nullptr, QDate::currentDate());
  });
}

void TfrmVarentaMain::ShowWmsCounts() {
  if (!CanOpenWms(QStringLiteral("Spis lokalizacji WMS"))) return;
  TAppMdi::Open(QStringLiteral("WMS_COUNTS"), [this]() -> QWidget* {
    return new TfrmWmsCountSheets(nullptr, FSession.Counts, FSession.Company, TVarentaApp::WmsAccess(FSession),
                                  QDate::currentDate());
  });
}

void TfrmVarentaMain::ShowWmsReports() {
  if (!CanOpenWms(QStringLiteral("Raporty WMS"))) return;
  TAppMdi::Open(QStringLiteral("WMS_REPORTS"), [this]() -> QWidget* {
    return new TfrmWmsReports(nullptr, FSession.Wms, FSession.Company, TVarentaApp::WmsAccess(FSession),
                              QDate::currentDate());
  });
}

void TfrmVarentaMain::ShowWmsTerminals() {
  if (!CanOpenWms(QStringLiteral("Terminale WMS")) || !FSession.Terminals) return;
  // The factory captures the repository pointer and the access level, not this, so the window gets
  // what the session held at the time of the click.
  TWmsTerminalRepository* terminals = FSession.Terminals;
  const TWmsAccess access = TVarentaApp::WmsAccess(FSession);
  TAppMdi::Open(QStringLiteral("WMS_TERMINALS"), [terminals, access]() -> QWidget* {
    // The stored server address is read from the repository when the window is built.
    return new TfrmWmsTerminals(nullptr, terminals, access, TfrmWmsTerminals::StoredServerAddress(terminals));
  });
}

void TfrmVarentaMain::ShowWmsOperators() {
  if (!CanOpenWms(QStringLiteral("Operatorzy WMS")) || !FSession.Terminals) return;
  TWmsTerminalRepository* terminals = FSession.Terminals;
  const TWmsAccess access = TVarentaApp::WmsAccess(FSession);
  TAppMdi::Open(QStringLiteral("WMS_OPERATORS"),
                [terminals, access]() -> QWidget* { return new TfrmWmsOperators(nullptr, terminals, access); });
}

void TfrmVarentaMain::ShowWmsCodes() {
  if (!CanOpenWms(QStringLiteral("Oznaczanie towaru"))) return;
  const TWmsAccess access = TVarentaApp::WmsAccess(FSession);
  TAppMdi::Open(QStringLiteral("WMS_CODES"), [this, access]() -> QWidget* {
    // The last argument is an empty brace-initialised value passed to CreateTab.
    return TfrmWmsCodeSettings::CreateTab(nullptr, FSession.Wms, FSession.Company, access, {});
  });
}

void TfrmVarentaMain::ShowWmsSettings() {
  if (!CanOpenWms(QStringLiteral("Ustawienia WMS"))) return;
  TfrmWmsSettings::Execute(FSession.Wms, FSession.Company, TVarentaApp::WmsAccess(FSession), 0);
}

QString TfrmVarentaMain::AboutText() const {
  const QString version = TVarentaApp::ProgramVersion();
  // An empty version and a company with Id 0 both show "-", so every line keeps its label.
  const QStringList lines{
      QStringLiteral("Varenta - kartoteka towarów, magazyn, obrót magazynowy i Magazyn WMS"),
      QStringLiteral("Wersja: ") + (version.isEmpty() ? QStringLiteral("-") : version),
      QString(),
      QStringLiteral("Użytkownik: ") + FSession.User.DisplayName(),
      QStringLiteral("Firma: ") + (FSession.Company.Id != 0 ? FSession.Company.Name : QStringLiteral("-")),
      QStringLiteral("Baza danych: ") +
          (FSession.ConnectionInfo.isEmpty() ? QStringLiteral("-") : FSession.ConnectionInfo),
  };
  // Lines are joined with CR LF; the empty entry gives a blank line after the version.
  return lines.join(QStringLiteral("\r\n"));
}

void TfrmVarentaMain::ShowAbout() { TAppDialog::Information(AboutText(), QStringLiteral("O programie")); }

void TfrmVarentaMain::ShowAppUpdate() {
  TfrmAppUpdate::Execute(TVarentaApp::MessageSettings(FSession), TVarentaApp::ProgramVersion());
}

void TfrmVarentaMain::ShowUsers() {
  TAppMdi::Open(QStringLiteral("Uzytkownicy"), [this]() -> QWidget* {
    return TfrmUsers::Create(FSession.Users, FSession.User, TVarentaApp::UserCompanies(FSession), FSession.UserLock);
  });
}

void TfrmVarentaMain::ShowProgramSettings() {
  TProgramSettingsOptions options;
  options.Parameters = FSession.Parameters;
  options.ConnectionParams = FSession.ConnectionParams;
  // Only an administrator may change the backup settings; when the SettingsBackup hook is not set,
  // options.Backup stays at its default.
  options.CanEditBackup = FSession.User.IsAdmin;
  if (SettingsBackup) options.Backup = SettingsBackup();
  TfrmProgramSettings::Execute(options);
}

void TfrmVarentaMain::ShowConnections() {
  // The confirmation appears only when the connections window reports a save; the running session
  // keeps its current connection.
  if (!TfrmDbConnection::Execute(FSession.ConfigFileName)) return;
  TAppDialog::Success(QStringLiteral("Zapisano ustawienia połączenia z bazą danych. Zmiana zacznie działać po ponownym "
                                     "uruchomieniu programu."),
                      QStringLiteral("Zapisano ustawienia połączenia"));
}

void TfrmVarentaMain::ShowBackup() {
  if (!TVarentaApp::IsConnected(FSession)) {
    TAppDialog::Error(QStringLiteral("Brak połączenia z bazą danych."), QStringLiteral("Kopia bazy danych"));
    return;
  }
  // The first callback frees the database before a restore. The second marks the automatic backup
  // as done, so closeEvent skips BackupAtClose, then restarts through RestartProgram when that
  // hook is set. ExecuteBackup is passed on as the routine that performs a backup.
  TfrmDbBackup::ExecuteForProgram(
      FSession.ConnectionParams, FSession.User.Login, [this] { return ReleaseDatabase(); },
      [this] {
        FAutoBackupDone = true;
        if (RestartProgram) RestartProgram();
      },
      ExecuteBackup);
}

bool TfrmVarentaMain::ReleaseDatabase() {
  // If the windows cannot all be closed, the method returns false before anything is released, and
  // the database stays in use.
  if (!CloseWindows(QStringLiteral("Odtworzenie bazy danych"))) return false;
  // Nothing more goes to the per-user settings of the database being replaced.
  TUserWorkspace::SetUser(nullptr, TUser());
  // Released only after the workspace user is cleared, so per-user settings are no longer tied to
  // this connection.
  TVarentaApp::ReleaseConnections(FSession);
  // Stops closeEvent from backing up a database that has been released.
  FAutoBackupDone = true;
  return true;
}
