// Pick allocation over 1,000, 10,000 and 100,000 candidates (target 10 ms at 10,000, growth close to n log n).
#include "uBenchStockDatabase.h"

#include "wms_tasks/uWmsTask.h"

namespace {

std::map<std::string, double> GFigures;

// ACount candidates of batch goods over every zone kind, expiries over a year, a tenth of them empty.
TWmsPickCandidates Candidates(int ACount) {
  TWmsPickCandidates candidates;
  candidates.reserve(ACount);
  const QDateTime first(QDate(2027, 1, 1), QTime(0, 0));
  for (int i = 0; i < ACount; ++i) {
    TWmsPickCandidate candidate;
    candidate.LocationId = i + 1;
    candidate.LocationCode = QStringLiteral("A-%1").arg(i, 6, 10, QLatin1Char('0'));
    candidate.HasZone = i % 7 != 0;
    candidate.ZoneKind = static_cast<TWmsZoneKind>(i % 5);
    candidate.PickOrder = (i * 7919) % ACount;
    candidate.Batch = QStringLiteral("P%1").arg(i % 97);
    candidate.Expiry = first.addDays((i * 31) % 365);
    candidate.Available = Currency::FromInt(i % 10 == 0 ? 0 : 1 + i % 13);
    candidates.append(candidate);
  }
  return candidates;
}

void BM_Allocate(benchmark::State& AState) {
  const int count = static_cast<int>(AState.range(0));
  const TWmsPickCandidates candidates = Candidates(count);
  // Half of what the usable candidates hold, so that the walk goes half way.
  const Currency needed = Currency::FromInt(count * 3);
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    const int rounds = count >= 100000 ? 3 : 20;
    qsizetype allocations = 0;
    for (int i = 0; i < rounds; ++i) {
      Currency missing;
      allocations += TWmsAllocator::Allocate(candidates, needed, true, missing).size();
    }
    GFigures["Allocate over " + std::to_string(count) + " candidates"] = ElapsedMs(timer) / rounds;
    if (allocations == 0) AState.SkipWithError("nothing allocated");
  }
}
BENCHMARK(BM_Allocate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void Verdicts() {
  const double small = GFigures["Allocate over 1000 candidates"];
  const double middle = GFigures["Allocate over 10000 candidates"];
  const double large = GFigures["Allocate over 100000 candidates"];
  std::printf("Allocate over 1,000 candidates: %.2f ms\n", small);
  PrintVerdict("Allocate over 10,000 candidates", middle, 10);
  std::printf("Allocate over 100,000 candidates: %.2f ms\n", large);
  // n log n predicts 13.3 x from 1,000 to 10,000 and 12.5 x from 10,000 to 100,000.
  std::printf("growth 1,000 -> 10,000: %.1f x, 10,000 -> 100,000: %.1f x (n log n: 13.3 x, 12.5 x)\n",
              small > 0 ? middle / small : 0.0, middle > 0 ? large / middle : 0.0);
}

} // namespace

int main(int argc, char** argv) { return RunStockBenchmarks(argc, argv, Verdicts); }
