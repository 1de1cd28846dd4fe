// The data access against the raw sqlite3 C API on the same work: 100,000 parameterised inserts in one
// transaction, and ORDER BY over 100,000 rows (the Polish collation against the binary one). Each pair
// is printed with its ratio; the target for the inserts is at most 1.3.
#include "db/uDatabase.h"
#include "platform/uDbConnection.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

namespace {

// The size of both the insert workload and the table that is sorted.
constexpr int cRows = 100000;

struct TRow {
  int64_t Number;
  QString Text;
  Currency Amount;
  QDateTime Date;
};

// Built once, from a fixed seed, so both sides and every round get the same rows. The amount is
// raw below 100,000,000, and the date steps 37 s from the start: row 99,999 lies 3,699,963 s,
// about 42.8 days, later.
const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = [] {
    // Sixteen entries, indexed by random() % 16. They mix letters with Polish diacritics and plain
    // letters; four of them plus i % 97 make each text.
    static const char* const syllables[] = {"ża", "zo", "ła", "la", "ąk", "ak", "će", "ce", "śń", "sn", "ó", "o", "ź", "b", "Ę", "E"};
    std::mt19937 random(20240601);
    std::vector<TRow> result;
    result.reserve(cRows);
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < cRows; ++i) {
      QString text;
      for (int k = 0; k < 4; ++k)
        text += QString::fromUtf8(syllables[random() % 16]);
      result.push_back({i, text + QString::number(i % 97), Currency::FromRaw(static_cast<int64_t>(random() % 100000000)),
                        start.addSecs(i * 37)});
    }
    return result;
  }();
  return rows;
}

// The same table definition for the raw file, the data-access file and the sort file.
const char* const cCreate = "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER, s VARCHAR(80), "
                            "m DECIMAL(18,4), d DATETIME)";

sqlite3* OpenRaw(const QString& AFile) {
  sqlite3* db = nullptr;
  // Creates the file when it is absent; the result code is not checked, and the handle is returned
  // as is.
  sqlite3_open_v2(AFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  return db;
}

// Reports a failure on stderr and carries on, so a failed statement does not stop the benchmark.
void RawExec(sqlite3* ADb, const char* ASql) {
  if (sqlite3_exec(ADb, ASql, nullptr, nullptr, nullptr) != SQLITE_OK)
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(ADb));
}

// Sets the connection up for a new file; the ForceCreateDatabase option goes in SpecificOptions as
// a CRLF-terminated line.
void Configure(TDbConnection& AConnection, const QString& AFile) {
  TDbConnectionParams params;
  params.Provider = QStringLiteral("SQLite");
  params.Database = AFile;
  params.SpecificOptions = QStringLiteral("SQLite.ForceCreateDatabase=True\r\n");
  TdmDatabase::ConfigureConnection(AConnection, params);
}

// The same values made ready for the C API beforehand (UTF-8 text, the date's text), so the raw side
// pays for no conversion at all.
struct TRawRow {
  int64_t Number;
  QByteArray Text;
  double Amount;
  QByteArray Date;
};

const std::vector<TRawRow>& RawRows() {
  static const std::vector<TRawRow> rows = [] {
    std::vector<TRawRow> result;
    for (const TRow& row : Rows())
      result.push_back({row.Number, row.Text.toUtf8(), row.Amount.ToDouble(), DbDateTimeText(row.Date).toUtf8()});
    return result;
  }();
  return rows;
}

// One prepared statement reused for all 100,000 rows inside a single BEGIN/COMMIT.
// SQLITE_TRANSIENT makes SQLite copy the bound bytes before the bind returns.
void RawInserts(sqlite3* ADb) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(ADb, "INSERT INTO t (n, s, m, d) VALUES (?, ?, ?, ?)", -1, &stmt, nullptr);
  RawExec(ADb, "BEGIN");
  for (const TRawRow& row : RawRows()) {
    // A statement that has stepped to its end must be reset before it can run again; on the first
    // row the reset does nothing.
    sqlite3_reset(stmt);
    sqlite3_bind_int64(stmt, 1, row.Number);
    sqlite3_bind_text(stmt, 2, row.Text.constData(), static_cast<int>(row.Text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(stmt, 3, row.Amount);
    sqlite3_bind_text(stmt, 4, row.Date.constData(), static_cast<int>(row.Date.size()), SQLITE_TRANSIENT);
    sqlite3_step(stmt);
  }
  RawExec(ADb, "COMMIT");
  sqlite3_finalize(stmt);
}

// Does the same work through TDbQuery: named parameters converted from Qt and Currency values on
// every row, all inside DbInTransaction.
void DataAccessInserts(TDbConnection& AConnection) {
  TDbQuery query(AConnection, QStringLiteral("INSERT INTO t (n, s, m, d) VALUES (:n, :s, :m, :d)"));
  DbInTransaction(AConnection, [&] {
    for (const TRow& row : Rows()) {
      query.SetParam(QStringLiteral("n"), row.Number);
      query.SetTextParam(QStringLiteral("s"), row.Text);
      query.SetCurrencyParam(QStringLiteral("m"), row.Amount);
      query.SetDateTimeParam(QStringLiteral("d"), row.Date);
      query.ExecSQL();
    }
  });
}

// One round of each side's work; the setup outside the timed part (a fresh file and table for inserts).
struct TInsertRaw {
  QTemporaryDir Folder;
  // Each Setup takes a new number, so rounds write raw0.db, raw1.db and so on, each starting with
  // an empty table; the files stay in Folder until the side is destroyed.
  int Round = 0;
  sqlite3* Db = nullptr;
  void Setup() {
    Db = OpenRaw(Folder.filePath(QStringLiteral("raw%1.db").arg(Round++)));
    RawExec(Db, cCreate);
  }
  void Work() { RawInserts(Db); }
  void Teardown() { sqlite3_close(Db); }
};

struct TInsertDataAccess {
  QTemporaryDir Folder;
  int Round = 0;
  std::unique_ptr<TDbConnection> Connection;
  void Setup() {
    Connection = std::make_unique<TDbConnection>();
    Configure(*Connection, Folder.filePath(QStringLiteral("da%1.db").arg(Round++)));
    Connection->Connect();
    Connection->ExecSQL(QString::fromLatin1(cCreate));
  }
  void Work() { DataAccessInserts(*Connection); }
  // Destroying the connection closes the file before the next round opens another.
  void Teardown() { Connection.reset(); }
};

// One file with the 100,000 rows for both sorts.
const QString& SortFile() {
  // The folder and the file path are built once, on the first call. The rows go in through the raw
  // path, and both sort sides then read this same file.
  static QTemporaryDir folder;
  static const QString file = [] {
    const QString path = folder.filePath(QStringLiteral("sort.db"));
    sqlite3* db = OpenRaw(path);
    RawExec(db, cCreate);
    RawInserts(db);
    sqlite3_close(db);
    return path;
  }();
  return file;
}

struct TOrderRawBinary {
  // Initialised at construction, so the sort file is built when the side is created, before any
  // timed round.
  sqlite3* Db = OpenRaw(SortFile());
  sqlite3_stmt* Stmt = nullptr;
  // Prepared once; each Work resets and re-runs it.
  TOrderRawBinary() { sqlite3_prepare_v2(Db, "SELECT id, s FROM t ORDER BY s", -1, &Stmt, nullptr); }
  ~TOrderRawBinary() {
    sqlite3_finalize(Stmt);
    sqlite3_close(Db);
  }
  void Setup() {}
  void Work() {
    sqlite3_reset(Stmt);
    while (sqlite3_step(Stmt) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, 1));
      // Each text becomes a QString, so the raw side, like the data-access side, produces one
      // QString per row.
      benchmark::DoNotOptimize(QString::fromUtf8(text, sqlite3_column_bytes(Stmt, 1)));
      benchmark::DoNotOptimize(sqlite3_column_int64(Stmt, 0));
    }
  }
  void Teardown() {}
};

struct TOrderPolish {
  TdmDatabase Database;
  std::unique_ptr<TDbQuery> Query;
  TOrderPolish() {
    TDbConnectionParams params;
    params.Provider = QStringLiteral("SQLite");
    params.Database = SortFile();
    // A failed connect is only printed; the query below is still built on the connection.
    if (!Database.Connect(params))
      std::fprintf(stderr, "%s\n", Database.LastError().toUtf8().constData());
    // Orders by collation POLISH; the raw side sorts the same column in SQLite's binary order.
    Query = std::make_unique<TDbQuery>(Database.UniConnection(), QStringLiteral("SELECT id, s FROM t ORDER BY s COLLATE POLISH"));
  }
  void Setup() {}
  void Work() {
    for (Query->Open(); !Query->Eof(); Query->Next()) {
      benchmark::DoNotOptimize(Query->FieldText(1));
      benchmark::DoNotOptimize(Query->FieldInteger(0));
    }
  }
  void Teardown() {}
};

template <typename TSide>
void RunSide(benchmark::State& AState) {
  // Builds the rows before the timed loop, so their creation is not counted in the first
  // iteration.
  Rows();
  RawRows();
  TSide side;
  for (auto _ : AState) {
    // Only Work is timed; Setup and Teardown run with the timer paused.
    AState.PauseTiming();
    side.Setup();
    AState.ResumeTiming();
    side.Work();
    AState.PauseTiming();
    side.Teardown();
    AState.ResumeTiming();
  }
}

BENCHMARK_TEMPLATE(RunSide, TInsertRaw)->Name("InsertRaw")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(RunSide, TInsertDataAccess)->Name("InsertDataAccess")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(RunSide, TOrderRawBinary)->Name("OrderByRawBinary")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(RunSide, TOrderPolish)->Name("OrderByPolish")->Unit(benchmark::kMillisecond)->Iterations(5);

// CPU time of the whole process, in ms and across all its threads. For example, 2 s and
// 500,000,000 ns give 2,500 ms.
double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct TTimes {
  // Starts far above any real time, so the first round's min replaces it.
  double Wall = 1e300;
  double Cpu = 1e300;
};

template <typename TSide>
void TimeRound(TSide& ASide, TTimes& ABest) {
  ASide.Setup();
  QElapsedTimer wall;
  const double cpu = CpuMs();
  wall.start();
  ASide.Work();
  ABest.Wall = std::min(ABest.Wall, wall.nsecsElapsed() / 1e6);
  ABest.Cpu = std::min(ABest.Cpu, CpuMs() - cpu);
  ASide.Teardown();
}

// The ratio: both sides measured in turns, seven rounds each, the fastest round of each side (a busy
// machine disturbs the fastest round least).
template <typename TOurs, typename TRaw>
void PrintRatio(const char* ATitle, const char* ATarget) {
  TOurs ours;
  TRaw raw;
  TTimes bestOurs, bestRaw;
  // Raw and ours alternate round by round, so a slow spell on the machine falls on both sides.
  // Taking the minimum also drops a first round that builds Rows() or RawRows() lazily, when the
  // benchmarks above were filtered out.
  for (int round = 0; round < 7; ++round) {
    TimeRound(raw, bestRaw);
    TimeRound(ours, bestOurs);
  }
  // Each ratio is ours over raw: 130 ms against 100 ms prints 1.30, which meets the insert target.
  std::printf("%-48s wall %7.1f / %7.1f ms = ratio %.2f, CPU %7.1f / %7.1f ms = ratio %.2f%s\n", ATitle, bestOurs.Wall,
              bestRaw.Wall, bestOurs.Wall / bestRaw.Wall, bestOurs.Cpu, bestRaw.Cpu, bestOurs.Cpu / bestRaw.Cpu, ATarget);
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n");
  // Runs after the registered benchmarks and builds its own sides, with fresh files, for seven
  // more rounds each.
  PrintRatio<TInsertDataAccess, TInsertRaw>("100,000 inserts, data access / raw sqlite3", " (target <= 1.3)");
  PrintRatio<TOrderPolish, TOrderRawBinary>("ORDER BY 100,000 rows, COLLATE POLISH / binary", "");
  benchmark::Shutdown();
  return 0;
}
