// The location ledger on SQLite with 1,000,000 moves over 10,000 goods (a third tracking batches), 5,000
// locations in two warehouses and 1,000,000 document lines with their FIFO layers:
// - AddMove of a put-away of batch goods tied to a document (every check of the target and the book): 10 ms;
// - GetStock of one location 5 ms, of one product 10 ms, of the warehouse 5 s and at most 1.5 times a plain
//   grouped SUM of the same rows through the sqlite3 C API;
// - LocatedQuantity and BookQuantity 5 ms each; GetMoves of one month 0.5 s;
// - GetReconciliation of a warehouse 5 s; GetDocumentGaps with 100,000 documents after the boundary 5 s.
#include "uBenchWmsDatabase.h"
#include "uBenchFigures.h"

#include "platform/uDbConnection.h"
#include "stock/uStockDocument.h"

#include <sqlite3.h>

#include <ctime>
#include <map>
#include <string>

namespace {

// The number of calls averaged into each figure. BM_AddMove also divides its CPU time by it, which
// matches the call count because Measure is given the default.
constexpr int cIterations = 50;

// Builds the ledger once, on first use, through a lambda-initialised static. It is heap-allocated
// and never deleted, so every benchmark in the process shares the same data. The row counts print
// only once.
TBenchWmsDatabase& Database() {
  static TBenchWmsDatabase* db = [] {
    auto* d = new TBenchWmsDatabase;
    QElapsedTimer timer;
    timer.start();
    d->AddBookedLedger(10000, 100000, 10, 5000, 1000000);
    std::printf("set-up: %.1f s, %lld moves, %lld document lines, %lld FIFO layers\n", ElapsedMs(timer) / 1000,
                static_cast<long long>(d->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch"))),
                static_cast<long long>(d->Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja"))),
                static_cast<long long>(d->Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_partia"))));
    return d;
  }();
  return *db;
}

// The mean of cIterations calls of AProc(i), kept under AName.
template <typename TProc>
void Measure(benchmark::State& AState, const std::string& AName, double ALimit, TProc AProc, int ACount = cIterations) {
  // Each state iteration times ACount calls and stores their mean in milliseconds under AName,
  // with ALimit and an empty detail. Any earlier entry under that name is replaced.
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < ACount; ++i) AProc(i);
    GFigures[AName] = {ElapsedMs(timer) / ACount, ALimit, QString()};
  }
}

// Spreads indexes over product ids 1 to 10000. Examples: 0 gives 1, 1 gives 7920 and 2 gives 15838
// % 10000 + 1 = 5839. Because 7919 shares no factor with 10000, any 10000 consecutive indexes give
// distinct ids.
int32_t ProductOf(int AIndex) { return static_cast<int32_t>(1 + (AIndex * 7919) % 10000); }

void BM_AddMove(benchmark::State& AState) {
  TBenchWmsDatabase& db = Database();
  // A batch item (id divisible by 3) received once more, to be put away move by move against the document.
  const int32_t product = 3;
  // The receipt line carries batch BENCH expiring 2027-06-30. Every timed move below carries the
  // same batch, expiry and document id, so the target and book checks run against this line.
  TStockDocument receipt = InitStockDocument(db.Firm, sdkReceipt, QDate(2026, 6, 1));
  db.Repository->SaveDocument(receipt, QStringLiteral("Jan"));
  TStockLine line = InitStockLine(product, Currency::FromInt(100000), Currency::FromInt(2), slrItem);
  db.Repository->SaveLine(receipt.Id, line, QStringLiteral("Jan"));
  db.Repository->SetLineBatch(line.Id, QStringLiteral("BENCH"), QDate(2027, 6, 30), 0, QStringLiteral("Jan"));
  // The CPU clock starts after the document set-up, so it covers only the moves. std::clock counts
  // process CPU time, which can be set against the wall-clock mean.
  const std::clock_t cpu = std::clock();
  Measure(AState, "AddMove (put-away of batch goods tied to a document)", 10, [&](int i) {
    // i * 37 modulo the location count walks the main locations. For example, i = 2 takes entry 74
    // when there are more than 74 locations.
    TWmsMove move = NewWmsMove(db.Firm, 0, wmkPutAway, 0, db.MainLocations[i * 37 % db.MainLocations.size()], product,
                               Currency::FromInt(1), QStringLiteral("BENCH"), QDate(2027, 6, 30));
    move.DocumentId = receipt.Id;
    db.Wms->AddMove(move, QStringLiteral("Jan"));
  });
  // Runs after Measure has stored its figure and replaces that figure's empty detail with the CPU
  // milliseconds per move.
  GFigures["AddMove (put-away of batch goods tied to a document)"].Detail =
      QStringLiteral("CPU %1 ms per move")
          .arg(1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC / cIterations, 0, 'f', 2);
}
BENCHMARK(BM_AddMove)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GetStockOfALocation(benchmark::State& AState) {
  TBenchWmsDatabase& db = Database();
  size_t rows = 0;
  Measure(AState, "GetStock of one location", 5, [&](int i) {
    // The row counts are summed and passed to DoNotOptimize so the results are used. i * 53 picks
    // a different location for each call.
    rows += db.Wms->GetStock(db.Firm, 0, db.MainLocations[i * 53 % db.MainLocations.size()], 0).size();
  });
  benchmark::DoNotOptimize(rows);
}
BENCHMARK(BM_GetStockOfALocation)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GetStockOfAProduct(benchmark::State& AState) {
  TBenchWmsDatabase& db = Database();
  size_t rows = 0;
  Measure(AState, "GetStock of one product", 10,
          [&](int i) { rows += db.Wms->GetStock(db.Firm, 0, 0, ProductOf(i)).size(); });
  benchmark::DoNotOptimize(rows);
}
BENCHMARK(BM_GetStockOfAProduct)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same rows summed the plainest way: one grouped SUM through the C API, every row stepped and read.
double PlainWarehouseSum(const TBenchWmsDatabase& ADb, int64_t& ARows) {
  // Opens its own read-only connection to the same file. Only prepare, bind and stepping fall
  // inside the timer; open and close do not.
  sqlite3* raw = nullptr;
  sqlite3_open_v2(ADb.Path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // Each move adds its quantity at the to-location and subtracts it at the from-location. The sum
  // is grouped by location, product, batch and expiry and rounded to 4 places.
  const char* sql =
      "SELECT id_lokalizacja, id_towar, partia, data_waznosci, ROUND(SUM(ilosc), 4) FROM ("
      "SELECT id_wms_lokalizacja_do AS id_lokalizacja, id_towar, partia, data_waznosci, ilosc FROM wms_ruch "
      "WHERE id_firma = ?1 AND id_magazyn = 0 AND id_wms_lokalizacja_do IS NOT NULL UNION ALL "
      "SELECT id_wms_lokalizacja_z, id_towar, partia, data_waznosci, -ilosc FROM wms_ruch "
      "WHERE id_firma = ?1 AND id_magazyn = 0 AND id_wms_lokalizacja_z IS NOT NULL) "
      "GROUP BY id_lokalizacja, id_towar, partia, data_waznosci";
  QElapsedTimer timer;
  timer.start();
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(raw, sql, -1, &statement, nullptr);
  sqlite3_bind_int(statement, 1, ADb.Firm);
  ARows = 0;
  double check = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    // Reads the sum and the ids of each row into a running check, and the text columns through
    // DoNotOptimize, so the cost of reading every column is included.
    check += sqlite3_column_double(statement, 4) + sqlite3_column_int(statement, 0) + sqlite3_column_int(statement, 1);
    benchmark::DoNotOptimize(sqlite3_column_text(statement, 2));
    benchmark::DoNotOptimize(sqlite3_column_text(statement, 3));
    ++ARows;
  }
  sqlite3_finalize(statement);
  const double ms = ElapsedMs(timer);
  sqlite3_close(raw);
  benchmark::DoNotOptimize(check);
  return ms;
}

void BM_GetStockOfTheWarehouse(benchmark::State& AState) {
  TBenchWmsDatabase& db = Database();
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    const TWmsStockItems items = db.Wms->GetStock(db.Firm, 0, 0, 0);
    const double ms = ElapsedMs(timer);
    int64_t rows = 0;
    const double plain = PlainWarehouseSum(db, rows);
    GFigures["GetStock of the warehouse"] = {ms, 5000, QStringLiteral("%1 rows").arg(items.size())};
    // The ratio compares GetStock with the plain query. Example: 6000 ms against a plain 4000 ms
    // gives 1.5, exactly at the limit.
    GFigures["GetStock of the warehouse / plain grouped SUM"] = {
        ms / plain, 1.5, QStringLiteral("plain SUM %1 ms, %2 rows").arg(plain, 0, 'f', 1).arg(rows)};
  }
}
BENCHMARK(BM_GetStockOfTheWarehouse)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LocatedQuantity(benchmark::State& AState) {
  TBenchWmsDatabase& db = Database();
  Currency sum;
  // The returned quantities are summed so that no call's result goes unused.
  Measure(AState, "LocatedQuantity", 5, [&](int i) { sum += db.Wms->LocatedQuantity(db.Firm, 0, ProductOf(i)); });
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_LocatedQuantity)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BookQuantity(benchmark::State& AState) {
  TBenchWmsDatabase& db = Database();
  Currency sum;
  Measure(AState, "BookQuantity", 5, [&](int i) { sum += db.Wms->BookQuantity(0, ProductOf(i)); });
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BookQuantity)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Reads(benchmark::State& AState) {
  TBenchWmsDatabase& db = Database();
  for (auto _ : AState) {
    TWmsMoveFilter filter = NewWmsMoveFilter();
    filter.WarehouseId = 0;
    // Both bounds fall at midnight, and the February moves give the "one month" figure.
    filter.DateFrom = QDateTime(QDate(2026, 2, 1), QTime(0, 0));
    filter.DateTo = QDateTime(QDate(2026, 2, 28), QTime(0, 0));
    QElapsedTimer timer;
    timer.start();
    const TWmsMoves moves = db.Wms->GetMoves(db.Firm, filter);
    GFigures["GetMoves of one month"] = {ElapsedMs(timer), 500, QStringLiteral("%1 moves").arg(moves.size())};
    timer.restart();
    const TWmsReconcileItems items = db.Wms->GetReconciliation(db.Firm, 0, false);
    GFigures["GetReconciliation of a warehouse"] = {ElapsedMs(timer), 5000,
                                                    QStringLiteral("%1 items").arg(items.size())};
    timer.restart();
    const TWmsDocumentGaps gaps = db.Wms->GetDocumentGaps(db.Firm, 0);
    GFigures["GetDocumentGaps, 100,000 documents after the boundary"] = {ElapsedMs(timer), 5000,
                                                                         QStringLiteral("%1 gaps").arg(gaps.size())};
  }
}
BENCHMARK(BM_Reads)->Unit(benchmark::kMillisecond)->Iterations(1);

// Passed to RunStockBenchmarks, which calls it after the benchmarks; it prints every figure kept
// in GFigures.
void Verdicts() { PrintFigures(); }

} // namespace

int main(int argc, char** argv) { return RunStockBenchmarks(argc, argv, Verdicts); }
