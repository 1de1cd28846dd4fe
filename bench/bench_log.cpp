// Cost of one log entry: 10,000 entries to the file alone, and to the file and table dziennik of a
// SQLite database (each row committed on its own, and all rows inside one open transaction).
#include "db/uDbMigrations.h"
#include "tests/support/uTestDatabase.h"
#include "db/uLogger.h"
#include "platform/uDbConnection.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int Entries = 10000;

struct TBenchLog {
  TBenchLog() {
    TLogOptions Options;
    Options.FilePath = Folder.filePath(QStringLiteral("varenta.log"));
    SetLogOptions(Options);
  }
  ~TBenchLog() {
    SetLogConnection(nullptr);
    SetLogOptions(TLogOptions());
  }
  void OpenDatabase() {
    OpenTestDatabase(Connection, Folder.filePath(QStringLiteral("baza.db")), true, tdwAsProgram);
    for (const QString& Statement : LogTableSql(Connection))
      Connection.ExecSQL(Statement);
    SetLogConnection(&Connection);
  }

  QTemporaryDir Folder;
  TDbConnection Connection;
};

void Run(benchmark::State& AState) {
  int Number = 0;
  for (auto _ : AState)
    benchmark::DoNotOptimize(LogInfoFmt(QStringLiteral("Zapisano dokument PZ %d/2024 w magazynie %s"), ++Number, "Główny"));
  AState.SetItemsProcessed(AState.iterations());
}

} // namespace

static void BM_LogToFile(benchmark::State& AState) {
  TBenchLog Log;
  Run(AState);
}
BENCHMARK(BM_LogToFile)->Iterations(Entries)->Unit(benchmark::kMicrosecond);

static void BM_LogToFileAndTable(benchmark::State& AState) {
  TBenchLog Log;
  Log.OpenDatabase();
  Run(AState);
}
BENCHMARK(BM_LogToFileAndTable)->Iterations(Entries)->Unit(benchmark::kMicrosecond);

static void BM_LogToFileAndTableInTransaction(benchmark::State& AState) {
  TBenchLog Log;
  Log.OpenDatabase();
  Log.Connection.StartTransaction();
  Run(AState);
  Log.Connection.Commit();
}
BENCHMARK(BM_LogToFileAndTableInTransaction)->Iterations(Entries)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
