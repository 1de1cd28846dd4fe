// Label sheets: preparing and writing the PDF of 10,000 location labels (417 pages) and of 1,000 GS1-128
// product labels, and printing them on a PDF-mode printer; the time of each step and the peak memory of
// the process (getrusage's maximum resident set). Run one benchmark per process (--benchmark_filter) for
// the peak of each. Targets for the location sheets: at most 20 s and 500 MB.
#include "wms_ui/uWmsCodeLabels.h"
#include "wms_ui/uWmsLabels.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// Reads ru_maxrss, the process's high-water mark of resident memory, not its current use. The
// value never falls, so a later benchmark in the same process reports at least the peak of an
// earlier one. Dividing the kilobytes by 1024 gives megabytes.
double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// Numbers the locations 20 to a K and 20 K to an R, so each R holds 400 locations. Every code is
// unique for counts up to 99 R. Every location shares one non-ASCII zone name.
TWmsLocations MakeLocations(int ACount) {
  TWmsLocations locations;
  locations.reserve(ACount);
  for (int i = 0; i < ACount; ++i) {
    TWmsLocation location;
    // Example: i = 4321 gives R = 4321 / 400 + 1 = 11, K = 216 % 20 + 1 = 17 and P = 4321 % 20 + 1
    // = 2, so the code is "R11-K17-P02".
    location.Code = QStringLiteral("R%1-K%2-P%3").arg(i / 400 + 1, 2, 10, QLatin1Char('0'))
                        .arg(i / 20 % 20 + 1, 2, 10, QLatin1Char('0'))
                        .arg(i % 20 + 1, 2, 10, QLatin1Char('0'));
    // Only every fifth location (i = 0, 5, 10, …) gets a barcode, padded to 8 digits (i = 15 gives
    // LOC00000015). The others keep the default Barcode.
    if (i % 5 == 0) location.Barcode = QStringLiteral("LOC%1").arg(i, 8, 10, QLatin1Char('0'));
    location.ZoneName = QStringLiteral("Regały wysokiego składowania");
    locations << location;
  }
  return locations;
}

// Each GTIN is "590" plus the index padded to 9 digits, which gives 12 digits before the check
// digit. Example: i = 42 gives "590000000042" plus GtinCheckDigit of those digits.
TWmsProductLabels MakeProducts(int ACount) {
  TWmsProductLabels labels;
  for (int i = 0; i < ACount; ++i) {
    const QString digits = QStringLiteral("590%1").arg(i, 9, 10, QLatin1Char('0'));
    TWmsProductLabel label;
    label.Code = QStringLiteral("TOW-%1").arg(i, 5, 10, QLatin1Char('0'));
    label.Name = QStringLiteral("Towar magazynowy numer %1").arg(i);
    label.Gtin = digits + QString::number(GtinCheckDigit(digits));
    label.UnitName = QStringLiteral("szt");
    // The batch cycles through 97 suffixes and the quantity through 1 to 48, so labels repeat
    // these values but not their codes.
    label.Batch = QStringLiteral("L2026-%1").arg(i % 97);
    label.Expiry = QDate(2027, 3, 31);
    label.Quantity = Currency::FromInt(i % 48 + 1);
    labels << label;
  }
  return labels;
}

// Converts the elapsed nanoseconds to seconds as a double.
double Seconds(const QElapsedTimer& ATimer) { return ATimer.nsecsElapsed() / 1e9; }

// Prepare, PDF and print of one report; the times as counters.
template <typename TReport, typename TPrepare>
void Measure(benchmark::State& AState, TReport& AReport, TPrepare APrepare) {
  // The temporary folder and both PDFs inside it are removed when Measure returns. The export path
  // is kept so that its size can be read after the loop.
  QTemporaryDir folder;
  const QString pdf = QDir(folder.path()).filePath(QStringLiteral("etykiety.pdf"));
  // The times are summed over the iterations and divided by their count afterwards. With
  // Iterations(1) each counter is the single run's time.
  double prepare = 0, exportPdf = 0, print = 0;
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    // Prepare runs inside every iteration, so export and print always work on freshly prepared
    // pages. Its time counts separately from theirs.
    APrepare();
    prepare += Seconds(timer);
    timer.restart();
    AReport.ExportToPdf(pdf);
    exportPdf += Seconds(timer);
    timer.restart();
    // A new PDF-mode printer is made each iteration and writes druk.pdf beside the export. The
    // print time therefore includes producing a second PDF file.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir(folder.path()).filePath(QStringLiteral("druk.pdf")));
    AReport.Print(printer, false);
    print += Seconds(timer);
  }
  const double n = static_cast<double>(AState.iterations());
  // PageCount and the PDF size are taken after the loop, from the last preparation and export.
  AState.counters["pages"] = AReport.PageCount();
  AState.counters["prepare_s"] = prepare / n;
  AState.counters["pdf_s"] = exportPdf / n;
  AState.counters["print_s"] = print / n;
  AState.counters["pdf_MB"] = QFileInfo(pdf).size() / (1024.0 * 1024.0);
  // This is the process-wide peak, so it also covers the test data built before timing and
  // anything earlier in the same process.
  AState.counters["peak_MB"] = PeakMegabytes();
}

} // namespace

static void BM_LocationLabels10000(benchmark::State& AState) {
  // The locations are built before Measure, outside every timed step, but they still count toward
  // the peak memory.
  const TWmsLocations locations = MakeLocations(10000);
  TWmsLabelReport report;
  Measure(AState, report, [&] { report.Prepare(locations, QStringLiteral("Hala 1")); });
}
BENCHMARK(BM_LocationLabels10000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_ProductLabelsGs1128_1000(benchmark::State& AState) {
  const TWmsProductLabels labels = MakeProducts(1000);
  TWmsLabelScheme scheme;
  // Starts from the initialised scheme, then switches it to GS1-128 barcodes with code, batch,
  // expiry and quantity all printed.
  InitWmsLabelScheme(scheme, 1);
  scheme.Name = QStringLiteral("GS1-128");
  scheme.Barcode = wlbGs1_128;
  scheme.IncludeCode = scheme.IncludeBatch = scheme.IncludeExpiry = scheme.IncludeQuantity = true;
  TWmsProductLabelReport report;
  Measure(AState, report, [&] { report.Prepare(labels, scheme); });
}
BENCHMARK(BM_ProductLabelsGs1128_1000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  // Chooses the offscreen platform only when the caller has not set one, so the labels render
  // without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Taken before any benchmark runs, so the peak of the Qt start-up alone can be told apart from
  // the final peak.
  const double before = PeakMegabytes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("Peak memory: %.1f MB (%.1f MB at start)\n", PeakMegabytes(), before);
  return 0;
}
