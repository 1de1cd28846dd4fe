// The first start of the program on an empty SQLite database: the first-run choice answered with the
// local database, the encrypted profiles file written, connection, every migration, the administrator
// created, the repositories, the user lock, up to the login window shown (and closed at once). The
// file encryption and the password hash use the program's own counts. Target: at most 2 s.
#include "db/uLogger.h"
#include "shell/uAppStartup.h"
#include "shell/uVarentaApp.h"
#include "ui/uAppModal.h"
#include "users/windows/uLoginForm.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>


namespace {

void BM_FirstStartToTheLoginWindow(benchmark::State& AState) {
  qputenv("VARENTA_FILE_SECRET", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  qputenv("VARENTA_ADMIN_PASSWORD", "Start-Haslo-1");
  for (auto _ : AState) {
    AState.PauseTiming();
    QTemporaryDir folder;
    TLogOptions options;
    options.FilePath = folder.filePath(QStringLiteral("varenta.log"));
    SetLogOptions(options);
    TVarentaApp::LocalDatabaseFolderOverride = folder.filePath(QStringLiteral("Dane"));
    TVarentaSession session;
    session.ConfigFileName = folder.filePath(QStringLiteral("varenta_Polaczenia.dat"));
    bool reachedLogin = false;
    TAppModal::SetResponder([&reachedLogin](QDialog& ADialog) {
      if (qobject_cast<TfrmLogin*>(&ADialog)) {
        reachedLogin = ADialog.isVisible();
        return static_cast<int>(mrCancel);
      }
      return static_cast<int>(mrYes); // "Baza lokalna"
    });
    AState.ResumeTiming();
    TVarentaApp::Start(session);
    AState.PauseTiming();
    TVarentaApp::Shutdown(session);
    TAppModal::SetResponder({});
    SetLogOptions(TLogOptions());
    if (!reachedLogin) AState.SkipWithError("the login window was not reached");
    AState.ResumeTiming();
  }
}
BENCHMARK(BM_FirstStartToTheLoginWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Varenta"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
