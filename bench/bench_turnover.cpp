// Stock turnover on SQLite: 50,000 goods, 1,000,000 movements (100,000 documents of 10 lines, PW, PZ,
// RW and WZ in the main warehouse and two others) spread over 2023..2025; the turnover of 2025 over
// every warehouse. The load reads every movement up to the period's end. Target: load and build
// together at most 3 s; the load (goods and movements) and the build are timed separately.
#include "uBenchStockDatabase.h"
#include "stock_ui/uStockTurnover.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Together with cDocuments and cLinesPerDocument this sizes the data: 100,000 documents of 10
// lines give the 1,000,000 movement rows written below.
constexpr int cItems = 50000;
constexpr int cDocuments = 100000;
constexpr int cLinesPerDocument = 10;

// Built once, on the first call from any of the three benchmarks; the pointer is never freed, so
// every benchmark reads the same data. Each benchmark calls this before its timed loop, so the
// build stays out of the timings.
TBenchStockDatabase& Database() {
  static TBenchStockDatabase* Db = [] {
    auto* D = new TBenchStockDatabase;
    TDbConnection& C = *D->Connection;
    C.StartTransaction();
    D->Exec(QStringLiteral("INSERT INTO magazyn (id_firma, kod, nazwa) VALUES (%1, 'M1', 'Magazyn 1'), "
                           "(%1, 'M2', 'Magazyn 2')")
                .arg(D->FirmText()));
    // Goods T1..T50000, all of kind 1 and price 10, spread over 20 groups by i % 20.
    D->Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                           "INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_zakupu, grupa) "
                           "SELECT %1, 1, 'T' || i, 'Towar ' || i, 'szt.', '23', 10, 'Grupa ' || (i % 20) FROM n")
                .arg(D->FirmText(), QString::number(cItems)));
    // Kinds 1 PW, 3 PZ, 2 RW, 4 WZ in turn; a document's warehouse is the main one or one of the two.
    D->Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                           "INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, id_magazyn, wersja) "
                           "SELECT %1, CASE i % 4 WHEN 0 THEN 1 WHEN 1 THEN 3 WHEN 2 THEN 2 ELSE 4 END, "
                           "2023 + (i - 1) * 3 / %2, i, "
                           "date('2023-01-01', '+' || ((i - 1) * 1095 / %2) || ' days') || ' 00:00:00.000', "
                           "(SELECT id FROM magazyn WHERE kod = 'M' || (i % 3)), 0 FROM n")
                .arg(D->FirmText(), QString::number(cDocuments)));
    // Line i (0..999,999) joins the document whose id is i / 10 + 1, at position i % 10 + 1, with
    // item (i * 7919) % 50000 + 1. For example, i = 12 gives document 2, position 3, item 45029.
    // Kinds 1 and 3 get a positive quantity (i % 11 + 1.25); the others get a negative one, -(i %
    // 5 + 1).
    C.ExecSQL(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
                             "INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola, "
                             "id_magazyn) "
                             "SELECT d.id, i % %2 + 1, (i * 7919) % %3 + 1, "
                             "CASE WHEN d.rodzaj IN (1, 3) THEN i % 11 + 1.25 ELSE -(i % 5 + 1) END, i % 97 + 0.5, 1, "
                             "d.id_magazyn FROM n JOIN magazyn_dokument d ON d.id = i / %2 + 1")
                  .arg(QString::number(cDocuments * cLinesPerDocument), QString::number(cLinesPerDocument),
                       QString::number(cItems)));
    C.Commit();
    // ANALYZE runs after the commit, so the planner has statistics for the freshly filled tables.
    C.ExecSQL(QStringLiteral("ANALYZE"));
    return D;
  }();
  return *Db;
}

// Built once and shared, so the load and the build below work on the same period and warehouse
// choice.
const TStockTurnoverFilter& LastYear() {
  static const TStockTurnoverFilter Filter =
      TStockTurnoverFilter::Make(QDate(2025, 1, 1), QDate(2025, 12, 31), -1, QString());
  return Filter;
}

struct TLoaded {
  TProducts Products;
  TStockTurnoverMovements Movements;
};

// The same two reads as BM_TurnoverLoad, done without a timer, so that BM_TurnoverBuild can time
// the build alone. Movements are read up to the filter's end date, not from its start date.
TLoaded LoadInputs(TBenchStockDatabase& D) {
  TLoaded L;
  L.Products = D.Repository->GetProductNames(D.Firm, MakeProductFilter(TProductKinds{pkGoods}, true));
  L.Movements = D.Repository->GetTurnoverMovements(D.Firm, LastYear().DateTo, LastYear().WarehouseId);
  return L;
}

void BM_TurnoverLoad(benchmark::State& AState) {
  TBenchStockDatabase& D = Database();
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    TLoaded L;
    L.Products = D.Repository->GetProductNames(D.Firm, MakeProductFilter(TProductKinds{pkGoods}, true));
    // Taken after the goods read, so movements_ms can be found as the difference from the total.
    const double ProductsMs = ElapsedMs(Timer);
    L.Movements = D.Repository->GetTurnoverMovements(D.Firm, LastYear().DateTo, LastYear().WarehouseId);
    // SetIterationTime takes seconds, so the milliseconds are divided by 1000. The counters are
    // overwritten on each round, so the last round's values are the ones reported.
    AState.SetIterationTime(ElapsedMs(Timer) / 1000);
    AState.counters["goods_ms"] = ProductsMs;
    AState.counters["movements_ms"] = ElapsedMs(Timer) - ProductsMs;
    AState.counters["movements"] = static_cast<double>(L.Movements.size());
    AState.counters["goods"] = static_cast<double>(L.Products.size());
  }
}
BENCHMARK(BM_TurnoverLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// There is no UseManualTime here, so the library's own clock times only the Build call. The inputs
// are loaded once, before the loop.
void BM_TurnoverBuild(benchmark::State& AState) {
  const TLoaded L = LoadInputs(Database());
  for (auto _ : AState) {
    const TStockTurnoverReport Report = TStockTurnover::Build(L.Products, L.Movements, LastYear());
    AState.counters["rows"] = static_cast<double>(Report.Rows.size());
    benchmark::DoNotOptimize(Report.Rows.data());
  }
}
BENCHMARK(BM_TurnoverBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TurnoverLoadAndBuild(benchmark::State& AState) {
  TBenchStockDatabase& D = Database();
  double Total = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    // Load does the reads and the build in one call, which is the figure checked against the 3 s
    // target.
    const TStockTurnoverReport Report = TStockTurnover::Load(*D.Repository, D.Firm, LastYear());
    const double Ms = ElapsedMs(Timer);
    AState.SetIterationTime(Ms / 1000);
    Total += Ms;
    AState.counters["rows"] = static_cast<double>(Report.Rows.size());
  }
  // The mean over the rounds, which main's callback reads back under the key "turnover".
  BenchResults()["turnover"] = Total / static_cast<double>(AState.iterations());
}
BENCHMARK(BM_TurnoverLoadAndBuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  // The verdict prints only if the key was stored, which happens only when BM_TurnoverLoadAndBuild
  // has run.
  return RunStockBenchmarks(argc, argv, [] {
    if (const auto It = BenchResults().find("turnover"); It != BenchResults().end())
      PrintVerdict("Turnover of 2025 over 1,000,000 movements x 50,000 goods (load and build)", It->second, 3000);
  });
}
