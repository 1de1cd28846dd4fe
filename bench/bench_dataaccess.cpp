// The data access against the raw sqlite3 C API on the same work: 100,000 parameterised inserts in one
// transaction, and ORDER BY over 100,000 rows (the Polish collation against the binary one). Each pair
// is printed with its ratio; the target for the inserts is at most 1.3.
#include "db/uDatabase.h"
#include "platform/uDbConnection.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <random>

namespace {

constexpr int cRows = 100000;

struct TRow {
  int64_t Number;
  QString Text;
  Currency Amount;
  QDateTime Date;
};

const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = [] {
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

const char* const cCreate = "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER, s VARCHAR(80), "
                            "m DECIMAL(18,4), d DATETIME)";

sqlite3* OpenRaw(const QString& AFile) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(AFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  return db;
}

void RawExec(sqlite3* ADb, const char* ASql) {
  if (sqlite3_exec(ADb, ASql, nullptr, nullptr, nullptr) != SQLITE_OK)
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(ADb));
}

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

void RawInserts(sqlite3* ADb) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(ADb, "INSERT INTO t (n, s, m, d) VALUES (?, ?, ?, ?)", -1, &stmt, nullptr);
  RawExec(ADb, "BEGIN");
  for (const TRawRow& row : RawRows()) {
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

void BM_InsertRaw(benchmark::State& AState) {
  RawRows();
  int round = 0;
  QTemporaryDir folder;
  for (auto _ : AState) {
    AState.PauseTiming();
    sqlite3* db = OpenRaw(folder.filePath(QStringLiteral("raw%1.db").arg(round++)));
    RawExec(db, cCreate);
    AState.ResumeTiming();
    RawInserts(db);
    AState.PauseTiming();
    sqlite3_close(db);
    AState.ResumeTiming();
  }
}
BENCHMARK(BM_InsertRaw)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InsertDataAccess(benchmark::State& AState) {
  Rows();
  int round = 0;
  QTemporaryDir folder;
  for (auto _ : AState) {
    AState.PauseTiming();
    auto connection = std::make_unique<TDbConnection>();
    Configure(*connection, folder.filePath(QStringLiteral("da%1.db").arg(round++)));
    connection->Connect();
    connection->ExecSQL(QString::fromLatin1(cCreate));
    AState.ResumeTiming();
    DataAccessInserts(*connection);
    AState.PauseTiming();
    connection.reset();
    AState.ResumeTiming();
  }
}
BENCHMARK(BM_InsertDataAccess)->Unit(benchmark::kMillisecond)->Iterations(5);

// One file with the 100,000 rows for both sorts.
const QString& SortFile() {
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

void BM_OrderByRawBinary(benchmark::State& AState) {
  sqlite3* db = OpenRaw(SortFile());
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, s FROM t ORDER BY s", -1, &stmt, nullptr);
  for (auto _ : AState) {
    sqlite3_reset(stmt);
    int64_t rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
      benchmark::DoNotOptimize(QString::fromUtf8(text, sqlite3_column_bytes(stmt, 1)));
      benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
      ++rows;
    }
    if (rows != cRows)
      AState.SkipWithError("row count");
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}
BENCHMARK(BM_OrderByRawBinary)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OrderByPolish(benchmark::State& AState) {
  TdmDatabase database;
  TDbConnectionParams params;
  params.Provider = QStringLiteral("SQLite");
  params.Database = SortFile();
  if (!database.Connect(params)) {
    AState.SkipWithError(database.LastError().toStdString().c_str());
    return;
  }
  TDbQuery query(database.UniConnection(), QStringLiteral("SELECT id, s FROM t ORDER BY s COLLATE POLISH"));
  for (auto _ : AState) {
    int64_t rows = 0;
    for (query.Open(); !query.Eof(); query.Next()) {
      benchmark::DoNotOptimize(query.FieldText(1));
      benchmark::DoNotOptimize(query.FieldInteger(0));
      ++rows;
    }
    if (rows != cRows)
      AState.SkipWithError("row count");
  }
}
BENCHMARK(BM_OrderByPolish)->Unit(benchmark::kMillisecond)->Iterations(5);

// Keeps each run's mean time so the ratios can be printed after the table.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> Times;
  void ReportRuns(const std::vector<Run>& ARuns) override {
    for (const Run& run : ARuns)
      Times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(ARuns);
  }
};

void PrintRatio(const TRatioReporter& AReporter, const char* ATitle, const char* AOurs, const char* ARaw, const char* ATarget) {
  const auto ours = AReporter.Times.find(AOurs);
  const auto raw = AReporter.Times.find(ARaw);
  if (ours == AReporter.Times.end() || raw == AReporter.Times.end() || raw->second <= 0)
    return;
  std::printf("%-48s %8.1f ms / %8.1f ms = ratio %.2f%s\n", ATitle, ours->second, raw->second, ours->second / raw->second,
              ATarget);
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  PrintRatio(reporter, "100,000 inserts, data access / raw sqlite3", "BM_InsertDataAccess/iterations:5",
             "BM_InsertRaw/iterations:5", " (target <= 1.3)");
  PrintRatio(reporter, "ORDER BY 100,000 rows, COLLATE POLISH / binary", "BM_OrderByPolish/iterations:5",
             "BM_OrderByRawBinary/iterations:5", "");
  benchmark::Shutdown();
  return 0;
}
