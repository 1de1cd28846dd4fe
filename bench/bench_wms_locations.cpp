// Expanding a location pattern of 10,000 locations (100 racks by 100 columns, serpentine walk) into new
// locations, every one checked by the location rules. Target: at most 20 ms.
#include "uBenchStockDatabase.h"
#include "wms/uWmsLocationPattern.h"

#include <algorithm>
#include <vector>

namespace {

// Holds one wall time in milliseconds for each of the 20 iterations. Verdicts sorts it.
std::vector<double> GTimes;

TWmsLocationPattern TenThousand() {
  TWmsLocationPattern pattern;
  InitWmsLocationPattern(pattern);
  pattern.Prefix = QStringLiteral("A");
  pattern.Racks = TWmsAddressRange::Make(QStringLiteral("001"), QStringLiteral("100"));
  pattern.Columns = TWmsAddressRange::Make(QStringLiteral("01"), QStringLiteral("100"));
  pattern.Serpentine = true;
  pattern.ZoneId = 3;
  return pattern;
}

void BM_ExpandLocationPattern(benchmark::State& AState) {
  const TWmsLocationPattern pattern = TenThousand();
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    TWmsLocations locations;
    QString error;
    const bool expanded = ExpandLocationPattern(pattern, 1, 0, locations, error);
    GTimes.push_back(ElapsedMs(timer));
    // A failed expansion or any count other than 100 racks × 100 columns marks the run as an
    // error.
    if (!expanded || locations.size() != 10000) AState.SkipWithError("the pattern did not give 10,000 locations");
    benchmark::DoNotOptimize(locations);
  }
}
BENCHMARK(BM_ExpandLocationPattern)->Unit(benchmark::kMillisecond)->Iterations(20);

void Verdicts() {
  if (GTimes.empty()) return;
  std::sort(GTimes.begin(), GTimes.end());
  // With 20 times the index is 10, the upper of the two middle values. The last entry after
  // sorting is the slowest run.
  PrintVerdict("ExpandLocationPattern of 10,000 locations, median", GTimes[GTimes.size() / 2], 20);
  PrintVerdict("ExpandLocationPattern of 10,000 locations, slowest", GTimes.back(), 20);
}

} // namespace

int main(int argc, char** argv) { return RunStockBenchmarks(argc, argv, Verdicts); }
