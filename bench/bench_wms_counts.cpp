// Location counts on SQLite over the ledger of the ledger benchmarks (1,000,000 moves over 10,000 goods,
// 5,000 locations in two warehouses, 1,000,000 document lines):
// - CreateSheet of 2,000 locations with blocking (the median of three): the snapshot (a whole-warehouse
//   GetStock, 5 s) apart, the rest 3 s;
// - RegisterScan on a sheet of 10,000 lines: 50 ms per scan.
#include "uBenchWmsCountDatabase.h"
#include "uBenchFigures.h"

#include "platform/uDbConnection.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using TBenchCountDatabase = TBenchWmsCountDatabase;

// Made on first use, removed with its file at the end of the run.
std::unique_ptr<TBenchCountDatabase> GDatabase;

// Benchmarks CreateSheet and RegisterScan on a database built on first use. A function-local
// static creates it into GDatabase, so the set-up runs once and main can free it at exit.
// BM_CreateSheet times one sheet without blocking, then three blocked sheets over L00001 to
// L02000, each preceded by a separate whole-warehouse GetStock whose time is subtracted as the
// snapshot; every sheet is deleted again. BM_RegisterScan makes a sheet with a default scope, tops
// it up to 10,000 lines and times 100 scans over it.
TBenchCountDatabase& Database() {
  static TBenchCountDatabase* db = [] {
    GDatabase = std::make_unique<TBenchCountDatabase>();
    TBenchCountDatabase* d = GDatabase.get();
    QElapsedTimer timer;
    timer.start();
    d->AddBookedLedger(10000, 100000, 10, 5000, 1000000);
    std::printf("set-up: %.1f s, %lld moves, %lld locations\n", ElapsedMs(timer) / 1000,
                static_cast<long long>(d->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch"))),
                static_cast<long long>(d->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_lokalizacja"))));
    return d;
  }();
  return *db;
}

TWmsCountSheet NewSheet(const TBenchCountDatabase& ADb, bool ABlock) {
  TWmsCountSheet sheet;
  InitWmsCountSheet(sheet, ADb.Firm, 0, QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
  sheet.BlockLocations = ABlock;
  return sheet;
}

// Three rounds on a machine shared with other work; the median kept.
void BM_CreateSheet(benchmark::State& AState) {
  TBenchCountDatabase& db = Database();
  TWmsCountScope scope;
  scope.CodeFrom = QStringLiteral("L00001");
  scope.CodeTo = QStringLiteral("L02000");
  for (auto _ : AState) {
    QElapsedTimer timer;
    TWmsCountSheet unblocked = NewSheet(db, false);
    timer.start();
    db.Counts->CreateSheet(unblocked, scope, QStringLiteral("Jan"));
    const double withoutBlocks = ElapsedMs(timer);
    // Deleted at once, as is each blocked sheet below, so every round starts from the same
    // locations and lines.
    db.Counts->DeleteSheet(unblocked.Id, QStringLiteral("Jan"));
    std::vector<std::pair<double, double>> rounds; // the rest, the snapshot
    qsizetype stockRows = 0;
    TWmsCountSheet sheet;
    int64_t blocked = 0;
    for (int round = 0; round < 3; ++round) {
      timer.restart();
      // The snapshot is measured by a separate GetStock call. The rest is CreateSheet's total
      // minus that time, which presumes CreateSheet's own snapshot costs about the same.
      stockRows = db.Wms->GetStock(db.Firm, 0, 0, 0).size();
      const double snapshot = ElapsedMs(timer);
      sheet = NewSheet(db, true);
      timer.restart();
      db.Counts->CreateSheet(sheet, scope, QStringLiteral("Jan"));
      rounds.emplace_back(ElapsedMs(timer) - snapshot, snapshot);
      // Counted while the sheet still exists, before DeleteSheet.
      blocked = db.Integer(QStringLiteral("SELECT COUNT(*) FROM wms_lokalizacja WHERE zablokowana = 1"));
      db.Counts->DeleteSheet(sheet.Id, QStringLiteral("Jan"));
    }
    // Pairs sort by the rest first, so rounds[1] is the median rest; rests of 2,900, 2,500 and
    // 3,100 give 2,900. The snapshots are sorted on their own, so snapshots[1] may come from a
    // different round.
    std::sort(rounds.begin(), rounds.end());
    std::vector<double> snapshots;
    for (const auto& round : rounds) snapshots.push_back(round.second);
    std::sort(snapshots.begin(), snapshots.end());
    GFigures["CreateSheet: the snapshot (GetStock of the warehouse)"] = {
        snapshots[1], 5000, QStringLiteral("%1 stock rows").arg(stockRows)};
    GFigures["CreateSheet of 2,000 locations with blocking, without the snapshot"] = {
        rounds[1].first, 3000,
        QStringLiteral("rounds %1, %2, %3 ms; %4 ms in all without blocking; %5 locations, %6 lines, %7 blocked")
            .arg(rounds[0].first, 0, 'f', 0)
            .arg(rounds[1].first, 0, 'f', 0)
            .arg(rounds[2].first, 0, 'f', 0)
            .arg(withoutBlocks, 0, 'f', 0)
            .arg(sheet.LocationCount)
            .arg(sheet.LineCount)
            .arg(blocked)};
  }
}
BENCHMARK(BM_CreateSheet)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RegisterScan(benchmark::State& AState) {
  TBenchCountDatabase& db = Database();
  TWmsCountSheet sheet = NewSheet(db, false);
  db.Counts->CreateSheet(sheet, TWmsCountScope(), QStringLiteral("Jan"));
  // Topped up to 10,000 lines with products of the locations' neighbours.
  const int64_t missing = 10000 - sheet.LineCount;
  // Each added line i goes to the sheet location with kolejnosc 1 + i mod LocationCount and to
  // product MIN(id) + (i×7) mod 10,000, with stan 0. For example, i = 3 with 2,000 locations gives
  // kolejnosc 4 and product MIN(id) + 21.
  if (missing > 0)
    db.Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO wms_spis_pozycja (id_wms_spis, id_wms_lokalizacja, id_towar, stan) "
                           "SELECT %2, (SELECT id_wms_lokalizacja FROM wms_spis_lokalizacja WHERE id_wms_spis = %2 AND "
                           "kolejnosc = 1 + i % %3), (SELECT MIN(id) FROM towar) + (i * 7) % 10000, 0 FROM n")
                .arg(missing)
                .arg(sheet.Id)
                .arg(sheet.LocationCount));
  // Counts the lines actually present rather than trusting LineCount plus missing.
  const int64_t lines =
      db.Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis_pozycja WHERE id_wms_spis = %1").arg(sheet.Id));
  constexpr int scans = 100;
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < scans; ++i) {
      TWmsCountScan scan;
      scan.SheetId = sheet.Id;
      // Location and product are given as codes, not ids. Scan i = 1 gives L00038 and T7920, and
      // location numbers run from 1 to 2,500.
      scan.LocationCode = QStringLiteral("L%1").arg(1 + (i * 37) % 2500, 5, 10, QLatin1Char('0'));
      scan.ProductCode = QStringLiteral("T%1").arg(1 + (i * 7919) % 10000);
      // Each scan carries its own OperationId, BENCH-0 to BENCH-99.
      scan.OperationId = QStringLiteral("BENCH-%1").arg(i);
      db.Counts->RegisterScan(scan, QStringLiteral("T1"));
    }
    GFigures["RegisterScan on a sheet of 10,000 lines"] = {ElapsedMs(timer) / scans, 50,
                                                           QStringLiteral("%1 lines").arg(lines)};
  }
}
BENCHMARK(BM_RegisterScan)->Unit(benchmark::kMillisecond)->Iterations(1);

void Verdicts() { PrintFigures(); }

} // namespace

int main(int argc, char** argv) {
  const int result = RunStockBenchmarks(argc, argv, Verdicts);
  GDatabase.reset();
  return result;
}
