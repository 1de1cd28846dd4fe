// ReservedOf for one item on SQLite, in a firm of 5,000 items with 1,000 open orders (800 customer, 200
// supplier) of 10 lines each, every third line partly realised. Target: at most 5 ms per call.
#include "uBenchStockDatabase.h"


#include <algorithm>

namespace {

constexpr int cItems = 5000;
constexpr int cOrders = 1000;
constexpr int cLinesPerOrder = 10;
constexpr int cCallsPerIteration = 1000;
constexpr double cLimitMs = 5;

// The database is made on the first call, in one transaction, and kept for the rest of the
// process.
TBenchOrderDatabase& Database() {
  static TBenchOrderDatabase* Db = [] {
    auto* D = new TBenchOrderDatabase;
    D->Connection->StartTransaction();
    D->AddItems(cItems);
    D->Seed().AddOrders(cOrders, cLinesPerOrder, cItems);
    // Every order line whose id is a multiple of 3 gets one realisation of quantity 1, which is
    // 3,333 of the 10,000 lines.
    D->Exec(QStringLiteral(
        "INSERT INTO zamowienie_realizacja (id_zamowienie_pozycja, zrodlo, id_dokument, numer_dokumentu, data, ilosc) "
        "SELECT id, 1, id, 'WZ ' || id || '/2025', '2025-06-01 00:00:00.000', 1 FROM zamowienie_pozycja WHERE id % 3 = 0"));
    D->Connection->Commit();
    return D;
  }();
  return *Db;
}

// The value stays -1 until BM_ReservedOf has run; main prints its verdict only once the mean is
// set.
double& MeanMs() {
  static double Value = -1;
  return Value;
}

void BM_ReservedOf(benchmark::State& AState) {
  TBenchOrderDatabase& D = Database();
  double Total = 0, Worst = 0;
  int64_t Calls = 0, WithReservation = 0;
  for (auto _ : AState) {
    double Iteration = 0;
    for (int i = 0; i < cCallsPerIteration; ++i) {
      // 37 and 5,000 share no factor, so the 1,000 calls ask for 1,000 different items; i = 1
      // gives item 38.
      const int32_t Item = (i * 37) % cItems + 1;
      QElapsedTimer Timer;
      Timer.start();
      const Currency Reserved = D.Orders->ReservedOf(D.Firm, Item, 0);
      const double Ms = ElapsedMs(Timer);
      Iteration += Ms;
      Worst = std::max(Worst, Ms);
      if (Reserved.Sign() > 0) ++WithReservation;
    }
    // The summed milliseconds, divided by the 1,000 calls and then by 1,000, give the mean seconds
    // per call, which the manual timing reports.
    AState.SetIterationTime(Iteration / cCallsPerIteration / 1000);
    Total += Iteration;
    Calls += cCallsPerIteration;
  }
  MeanMs() = Total / static_cast<double>(Calls);
  AState.counters["worst_ms"] = Worst;
  // This is the mean count, per iteration, of the 1,000 items asked for that have a positive
  // reservation.
  AState.counters["items_reserved"] = static_cast<double>(WithReservation) / static_cast<double>(AState.iterations());
}
BENCHMARK(BM_ReservedOf)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
  return RunStockBenchmarks(argc, argv, [] {
    if (MeanMs() >= 0)
      PrintVerdict("ReservedOf, 1,000 open orders, 10,000 open lines, 5,000 items, mean per call", MeanMs(), cLimitMs);
  });
}
