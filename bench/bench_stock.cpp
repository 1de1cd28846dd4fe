// Stock figures and the document list on SQLite: 10,000 items, 5 warehouses and the main one, 100,000
// documents of 10 lines (1,000,000 lines), half of them in 2024 and half in 2025.
// Targets: GetStockAt and GetWarehouseStockAt at most 2 s each, printed with the ratio to a plain SUM
// of quantities grouped by item and warehouse over the same rows (raw sqlite3); the document list of
// 2025 (50,000 documents, 500,000 lines) at most 0.5 s.
#include "tests/support/uTestDatabase.h"
#include "uBenchStockDatabase.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int cItems = 10000;
constexpr int cWarehouses = 5;
constexpr int cDocuments = 100000;
constexpr int cLinesPerDocument = 10;

using TBenchDatabase = TBenchStockDatabase;

TBenchDatabase& Database() {
  static TBenchDatabase Db = [] {
    TBenchDatabase D;
    // VARENTA_BENCH_CACHE_MB: a page cache of that size in place of the connection's own.
    if (const int CacheMb = qEnvironmentVariableIntValue("VARENTA_BENCH_CACHE_MB"); CacheMb > 0) {
      D.Connection->ExecSQL(QStringLiteral("PRAGMA cache_size = -%1").arg(CacheMb * 1024));
      D.Connection->ExecSQL(QStringLiteral("PRAGMA temp_store = MEMORY"));
    }
    const QString F = D.FirmText();
    TDbConnection& C = *D.Connection;
    C.StartTransaction();
    C.ExecSQL(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "INSERT INTO magazyn (id_firma, kod, nazwa) SELECT %2, 'M' || i, 'Magazyn ' || i FROM n")
                  .arg(cWarehouses).arg(F));
    C.ExecSQL(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_zakupu) "
                             "SELECT %2, 1, 'T' || i, 'Towar ' || i, 'szt.', '23', (i % 1000) / 10.0 + 0.25 FROM n")
                  .arg(cItems).arg(F));
    // Three receipts (PW) to two issues (RW); a document's warehouse is the main one or one of the five.
    C.ExecSQL(QStringLiteral(
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                  "INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, id_magazyn, wersja) "
                  "SELECT %2, CASE WHEN i % 5 < 3 THEN 1 ELSE 2 END, 2024 + (i - 1) * 2 / %1, i, "
                  "date((2024 + (i - 1) * 2 / %1) || '-01-01', '+' || (i % 365) || ' days') || ' 00:00:00.000', "
                  "NULLIF(i % 6, 0), 0 FROM n")
                  .arg(cDocuments).arg(F));
    C.ExecSQL(QStringLiteral(
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                  "INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola, id_magazyn) "
                  "SELECT d.id, (i - 1) % %2 + 1, (i * 7919) % %3 + 1, "
                  "CASE WHEN d.rodzaj = 1 THEN i % 11 + 1.25 ELSE -(i % 5 + 1) END, (i % 97) + 0.5, 1, d.id_magazyn "
                  "FROM n JOIN magazyn_dokument d ON d.id = (i - 1) / %2 + 1")
                  .arg(cDocuments * cLinesPerDocument).arg(cLinesPerDocument).arg(cItems));
    C.Commit();
    C.ExecSQL(QStringLiteral("ANALYZE"));
    return D;
  }();
  return Db;
}

// The plainest form of the same figure: a grouped SUM read row by row through the raw C API, the lines
// read in one pass in table order (grouped by the warehouse expression first, not through the item index).
double PlainSumSeconds(const QString& APath) {
  sqlite3* Db = nullptr;
  sqlite3_open_v2(APath.toUtf8().constData(), &Db, SQLITE_OPEN_READONLY, nullptr);
  QElapsedTimer Timer;
  Timer.start();
  sqlite3_stmt* Stmt = nullptr;
  sqlite3_prepare_v2(Db,
                     "SELECT id_towar, COALESCE(id_magazyn, 0), SUM(ilosc) FROM magazyn_pozycja "
                     "GROUP BY COALESCE(id_magazyn, 0), id_towar",
                     -1, &Stmt, nullptr);
  double Sum = 0;
  while (sqlite3_step(Stmt) == SQLITE_ROW) Sum += sqlite3_column_double(Stmt, 2);
  sqlite3_finalize(Stmt);
  const double Seconds = static_cast<double>(Timer.nsecsElapsed()) / 1e9;
  sqlite3_close(Db);
  benchmark::DoNotOptimize(Sum);
  return Seconds;
}

template <typename TProc>
void MeasureWithRatio(benchmark::State& AState, TProc AProc) {
  TBenchDatabase& D = Database();
  double Total = 0, Plain = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    const qsizetype Rows = AProc(D);
    const double Seconds = static_cast<double>(Timer.nsecsElapsed()) / 1e9;
    AState.SetIterationTime(Seconds);
    Total += Seconds;
    Plain += PlainSumSeconds(D.Path);
    AState.counters["rows"] = static_cast<double>(Rows);
  }
  AState.counters["plain_sum_ms"] = Plain * 1000 / static_cast<double>(AState.iterations());
  AState.counters["ratio"] = Total / Plain;
}

void BM_GetStockAt(benchmark::State& AState) {
  MeasureWithRatio(AState, [](TBenchDatabase& D) {
    return D.Repository->GetStockAt(D.Firm, QDate(2025, 12, 31), -1).size();
  });
}
BENCHMARK(BM_GetStockAt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_GetWarehouseStockAt(benchmark::State& AState) {
  MeasureWithRatio(AState, [](TBenchDatabase& D) {
    return D.Repository->GetWarehouseStockAt(D.Firm, QDate(2025, 12, 31)).size();
  });
}
BENCHMARK(BM_GetWarehouseStockAt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_GetDocumentsOfAYear(benchmark::State& AState) {
  TBenchDatabase& D = Database();
  for (auto _ : AState) {
    const TStockDocuments List = D.Repository->GetDocuments(D.Firm, 2025, {});
    AState.counters["documents"] = static_cast<double>(List.size());
  }
}
BENCHMARK(BM_GetDocumentsOfAYear)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  RegisterTestMigrationModules();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
