// Entry point: the application object, the session of the run and the start-up.
#include "common/uException.h"
#include "db/uLogger.h"
#include "db_admin/windows/uDbConnectionForm.h"
#include "jpk/windows/uStockJpkMagForm.h"
#include "shell/uAppStartup.h"
#include "shell/uVarentaApp.h"
#include "shell/uVarentaMainForm.h"
#include "stock_ui/uStockDocumentsForm.h"
#include "users/windows/uTwoFactorForms.h"

#include <QApplication>
#include <memory>

#include <cstdio>

// Installs every hook and opener before the session exists, so they are in place for the whole
// run. An exception that escapes the run is logged, printed to stderr and ends the program with
// exit code 1.
int main(int argc, char** argv) {
  TVarentaApplication app(argc, argv);
  // Adds the two-step verification to each login window, passing the connection by address.
  TAppStartup::Hooks().TwoFactorLogin = [](TfrmLogin& AForm, TDbConnection& AConnection) {
    TTwoFactorWindowPrompts::ConfigureLogin(AForm, &AConnection);
  };
  TVarentaApp::Hooks().RunMainWindow = &TfrmVarentaMain::Run;
  TAppStartup::Hooks().ConnectionsWindow = &TfrmDbConnection::Execute;
  TfrmStockDocuments::JpkMagOpener = &TfrmStockJpkMag::Execute;
  TAppStartup::InstallDatabaseMaintenance();
  try {
    TVarentaSession session;
    return TVarentaApp::Run(session);
  } catch (const std::exception& E) {
    const QString text = QStringLiteral("Program przerwany przez nieobsłużony błąd (%1): %2")
                             .arg(TAppStartup::ExceptionClassName(E), QString::fromUtf8(E.what()));
    LogError(text);
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return 1;
  }
}
