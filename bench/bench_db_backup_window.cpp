// The backup and restore window offscreen over a SQLite database whose backup folder holds 10,000
// archives. Target: from the history's result on the user-interface thread to the filled grid at most
// 300 ms; the whole read (listing the folder on the worker, then the grid) is printed beside it.
#include "db_admin/uDbFileBackup.h"
#include "db_admin/windows/uDbBackupForm.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppSetup.h"
#include "uBenchVerdict.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int cArchives = 10000;

struct TBenchBackups {
  QTemporaryDir Folder;
  QString Database;
  TDbBackupList History;

  TBenchBackups() {
    Database = Folder.filePath(QStringLiteral("Varenta.db"));
    QFile(Database).open(QIODevice::WriteOnly);
    const QString folder = TDbFileBackup::DefaultBackupDirectory(Database);
    QDir().mkpath(folder);
    const QDateTime start(QDate(2020, 1, 1), QTime(12, 0));
    for (int i = 0; i < cArchives; ++i) {
      QFile archive(TDbFileBackup::BackupFileName(folder, Database, start.addSecs(i * 3600LL)));
      archive.open(QIODevice::WriteOnly);
      archive.write(QByteArray(16 + i % 1000, 'x'));
    }
    History = TDbFileBackup::GetBackupHistory(folder, Database);
  }
  static TBenchBackups& Get() {
    static TBenchBackups data;
    return data;
  }
  TDbConnectionParams Profile() const {
    TDbConnectionParams p;
    p.Provider = QStringLiteral("SQLite");
    p.Database = Database;
    return p;
  }
};

void WaitIdle(const TfrmDbBackup& AForm) {
  while (AForm.IsBusy()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(200);
  }
}

// Listing on the worker, the result queued back and the grid filled.
void BM_HistoryRead(benchmark::State& AState) {
  TBenchBackups& data = TBenchBackups::Get();
  double worst = 0;
  for (auto _ : AState) {
    TfrmDbBackup form;
    QElapsedTimer timer;
    timer.start();
    form.LoadDatabase(data.Profile());
    WaitIdle(form);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    worst = std::max(worst, ms);
    if (GridRowCount(form.HistoryView()) != cArchives) AState.SkipWithError("grid not filled");
  }
  Results()["read"] = worst;
}
BENCHMARK(BM_HistoryRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// The queued result handled on the user-interface thread: the history taken and the grid filled.
void BM_ResultToGrid(benchmark::State& AState) {
  TBenchBackups& data = TBenchBackups::Get();
  double worst = 0;
  for (auto _ : AState) {
    TfrmDbBackup form;
    QElapsedTimer timer;
    timer.start();
    form.ShowHistory(data.History);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    worst = std::max(worst, ms);
    if (GridRowCount(form.HistoryView()) != cArchives) AState.SkipWithError("grid not filled");
  }
  Results()["grid"] = worst;
}
BENCHMARK(BM_ResultToGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  TAppSetup::Initialize();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n");
  Verdict("Backup history of 10,000 archives, queued result to a filled grid (worst)", Results()["grid"], 300);
  std::printf("%-70s %8.1f ms\n", "The whole read: folder listed on the worker, then the grid (worst)", Results()["read"]);
  return 0;
}
