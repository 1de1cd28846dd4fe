// The documents of a JPK_MAG file (structure (2)) built from documents read into memory: 24,000
// documents of 8 lines in one warehouse (192,000 lines; PZ from purchase invoices, WZ from sales
// invoices, PW and RW in turn), with an invoice hook that answers at once, and the same at 5,000
// documents (40,000 lines).
// Targets: 192,000 lines at most 250 ms; that time at most 5.5 times the time of 40,000 lines.
#include "jpk/uStockJpkMagBuilder.h"
#include "uBenchStockDatabase.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

// Each document gets eight lines, so the 5,000 and 24,000 document counts give 40,000 and 192,000
// lines.
constexpr int cLinesPerDocument = 8;
constexpr int32_t cWarehouse = 3;
constexpr double cLimitMs = 250;
// The allowed ratio of the large run's time to the small run's time.
constexpr double cGrowthLimit = 5.5;

// Kinds cycle purchase, sale, receipt, issue by i % 4. The sequence is i / 4 + 1, so documents 0
// to 3 each get number 1 in their own kind. Dates spread over 365 days.
TStockDocuments Documents(int ACount) {
  const TStockDocumentKind Kinds[] = {sdkPurchase, sdkSale, sdkReceipt, sdkIssue};
  TStockDocuments Result;
  Result.reserve(ACount);
  for (int i = 0; i < ACount; ++i) {
    const TStockDocumentKind Kind = Kinds[i % 4];
    TStockDocument Document = InitStockDocument(1, Kind, QDate(2027, 1, 1).addDays(i % 365));
    Document.Id = i + 1;
    Document.Sequence = i / 4 + 1;
    Document.Year = 2027;
    Document.WarehouseId = cWarehouse;
    Document.WarehouseName = QStringLiteral("M3 - Magazyn hurtowy");
    Document.Description = QStringLiteral("Dokument %1").arg(i + 1);
    // Only purchases and sales get a party (one of 300) and a source invoice whose id equals the
    // document id.
    if (Kind == sdkPurchase || Kind == sdkSale) {
      Document.Party = TStockParty::Make(i % 300 + 1, QStringLiteral("Kontrahent %1").arg(i % 300 + 1),
                                         QStringLiteral("5250000000"));
      Document.Source = Kind == sdkPurchase ? ssPurchaseInvoice : ssSalesInvoice;
      Document.SourceId = i + 1;
      Document.SourceNumber = QStringLiteral("F %1/2027").arg(i + 1);
    }
    // The kind's sign makes quantities positive or negative: line k has quantity ±(k + 1) and raw
    // price 12345 + 100k.
    const int Sign = StockDocumentKindSign(Kind);
    for (int k = 0; k < cLinesPerDocument; ++k) {
      TStockLine Line = InitStockLine((i * 7 + k) % 2000 + 1, Currency::FromInt(Sign * (1 + k)),
                                      Currency::FromRaw(12345 + 100 * k), slrItem);
      Line.Position = k + 1;
      Line.WarehouseId = cWarehouse;
      Line.Code = QStringLiteral("TOW-%1").arg(Line.ProductId, 5, 10, QLatin1Char('0'));
      Line.Name = QStringLiteral("Towar numer %1").arg(Line.ProductId);
      Line.UnitName = QStringLiteral("szt.");
      if (k % 4 == 0) {
        Line.LineUnit = QStringLiteral("karton");
        Line.Factor = Currency::FromInt(12);
      }
      Document.Lines.append(Line);
    }
    Result.append(Document);
  }
  return Result;
}

// Fills the invoice at once and always returns true. The date follows the id: id 366 gives
// 2027-01-02.
bool AnswerAtOnce(TStockSource, int32_t AId, TStockJpkMagInvoice& AInvoice) {
  AInvoice.Number = QStringLiteral("FV/2027/000001");
  AInvoice.Date = QDate(2027, 1, 1).addDays(AId % 365);
  AInvoice.KsefNumber = QStringLiteral("5250000000-20270115-ABCDEF-123456-7A");
  return true;
}

// CPU time of this thread: under a loaded machine the wall time also holds the time others ran.
double ThreadCpuMs() {
  timespec Now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  // Seconds and nanoseconds are combined into milliseconds: 1 s and 500,000 ns give 1000.5 ms.
  return static_cast<double>(Now.tv_sec) * 1e3 + static_cast<double>(Now.tv_nsec) / 1e6;
}

void BM_FromDocuments(benchmark::State& AState) {
  // The argument is the document count, 5000 or 24000.
  const int Count = static_cast<int>(AState.range(0));
  const TStockDocuments Input = Documents(Count);
  const TStockJpkMagInvoiceFunc Invoices = AnswerAtOnce;
  double Best = 1e300, BestCpu = 1e300;
  qsizetype Out = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    const double Cpu = ThreadCpuMs();
    TStockJpkMagIssues Issues;
    const TStockJpkMagDocuments Result = TStockJpkMagBuilder::FromDocuments(Input, cWarehouse, jmv2, Invoices, Issues);
    // Both wall and thread CPU time are measured each round, and only the minimum of each over the
    // 25 iterations is kept.
    Best = std::min(Best, ElapsedMs(Timer));
    BestCpu = std::min(BestCpu, ThreadCpuMs() - Cpu);
    Out = Result.size();
    benchmark::DoNotOptimize(Out);
  }
  // The builder must return one document per input; otherwise the run is marked as an error.
  if (Out != Count) AState.SkipWithError("documents were lost");
  AState.counters["lines"] = Count * cLinesPerDocument;
  // Stored under keys such as "best 192000", which PrintVerdicts looks up.
  BenchResults()["best " + std::to_string(Count * cLinesPerDocument)] = Best;
  BenchResults()["cpu " + std::to_string(Count * cLinesPerDocument)] = BestCpu;
}
BENCHMARK(BM_FromDocuments)->Arg(5000)->Arg(24000)->Unit(benchmark::kMillisecond)->Iterations(25);

// The vector is taken by value and sorted; with 31 values index 15 is the exact middle.
double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

// The two sizes in turn, round after round, so that both meet the same load of the machine; the
// medians of their thread CPU times compared.
void BM_GrowthInTurns(benchmark::State& AState) {
  // Both inputs are built before the loop, so generation stays out of the measured times.
  const TStockDocuments Small = Documents(5000);
  const TStockDocuments Large = Documents(24000);
  const TStockJpkMagInvoiceFunc Invoices = AnswerAtOnce;
  std::vector<double> SmallMs, LargeMs;
  const auto Run = [&](const TStockDocuments& AInput) {
    const double Cpu = ThreadCpuMs();
    TStockJpkMagIssues Issues;
    const TStockJpkMagDocuments Result = TStockJpkMagBuilder::FromDocuments(AInput, cWarehouse, jmv2, Invoices, Issues);
    benchmark::DoNotOptimize(Result.size());
    return ThreadCpuMs() - Cpu;
  };
  for (auto _ : AState) {
    // Small then large in every iteration, so both sizes meet the same machine load.
    SmallMs.push_back(Run(Small));
    LargeMs.push_back(Run(Large));
  }
  // With Iterations(31) both vectors hold 31 values, so front() has an element.
  std::printf("First round of the turns: %.2f ms at 40,000 lines, %.2f ms at 192,000 lines\n",
              SmallMs.front(), LargeMs.front());
  BenchResults()["median 40000"] = Median(SmallMs);
  BenchResults()["median 192000"] = Median(LargeMs);
}
BENCHMARK(BM_GrowthInTurns)->Unit(benchmark::kMillisecond)->Iterations(31);

// For each measure, the large size is compared with 250 ms and the large-to-small ratio with 5.5.
// A measure is skipped when either size is missing, as when only some benchmarks were run.
void PrintVerdicts() {
  const auto& R = BenchResults();
  for (const char* Kind : {"best", "cpu", "median"}) {
    const auto Small = R.find(std::string(Kind) + " 40000");
    const auto Large = R.find(std::string(Kind) + " 192000");
    if (Small == R.end() || Large == R.end()) continue;
    // The measure is picked by the key's first letter: b, c, or anything else for the median.
    const char* What = *Kind == 'b'   ? "best wall time"
                       : *Kind == 'c' ? "best CPU time of the thread"
                                      : "median CPU time of the thread, sizes run in turn";
    PrintVerdict(qPrintable(QStringLiteral("FromDocuments, 24,000 documents of 8 lines (192,000 lines), %1")
                                .arg(QLatin1String(What))),
                 Large->second, cLimitMs);
    std::printf("FromDocuments, 5,000 documents of 8 lines (40,000 lines), %s: %.2f ms\n", What, Small->second);
    PrintVerdict(qPrintable(QStringLiteral("192,000 lines over 40,000 lines, %1").arg(QLatin1String(What))),
                 Large->second / Small->second, cGrowthLimit, "x");
  }
}

} // namespace

int main(int argc, char** argv) { return RunStockBenchmarks(argc, argv, PrintVerdicts); }
