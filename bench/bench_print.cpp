// Laying out and writing the PDF of a 20,000-row table: the time of each step and the peak memory of
// the process (getrusage's maximum resident set).
#include "ui/uPrintReport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// AddRow's second argument is true on every 50th row (r = 0, 50, 100, ...), which is 400 of the
// 20,000 rows.
constexpr int Rows = 20000;

// ru_maxrss is the process's high-water mark and never falls, so a figure read after a benchmark
// also covers everything run before it in the same process.
double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// A stock list: index, name, unit, quantity, price, value; a total; the usual header texts.
TPrintDocument MakeDocument() {
  TPrintDocument document = TPrintDocument::Make(QStringLiteral("Stan magazynu"), QStringLiteral("Magazyn główny"), false);
  document.Footer = QStringLiteral("Varenta");
  TPrintSection section = TPrintSection::Make(QStringLiteral("Towary"));
  section.AddPair(QStringLiteral("Na dzień:"), QStringLiteral("2026.11.27"));
  section.AddColumn(QStringLiteral("Indeks"), 1.2, paLeft);
  section.AddColumn(QStringLiteral("Nazwa"), 3, paLeft);
  section.AddColumn(QStringLiteral("J.m."), 0.6, paCenter);
  section.AddColumn(QStringLiteral("Ilość"), 1, paRight);
  section.AddColumn(QStringLiteral("Cena"), 1, paRight);
  section.AddColumn(QStringLiteral("Wartość"), 1.2, paRight);
  Currency total;
  for (int r = 0; r < Rows; ++r) {
    // Quantities repeat every 500 rows and prices every 9,000: row 501 gets quantity raw (501 %
    // 500 + 1) * 10000 = 20000 and price raw (501 + 100) * 100 = 60100.
    const Currency quantity = Currency::FromRaw((r % 500 + 1) * 10000LL);
    const Currency price = Currency::FromRaw((r % 9000 + 100) * 100LL);
    const Currency value = Currency::Multiply(quantity, price, rndHalfAwayFromZero);
    // The total adds each rounded value, which is the same Currency that is printed in its row.
    total = total + value;
    // The index is zero-padded to six digits in base 10: r = 42 gives T-000042.
    section.AddRow({QStringLiteral("T-%1").arg(r, 6, 10, QLatin1Char('0')),
                    QStringLiteral("Towar magazynowy numer %1 w opakowaniu zbiorczym").arg(r), QStringLiteral("szt"),
                    PrintMoneyText(quantity), PrintMoneyText(price), PrintMoneyText(value)},
                   r % 50 == 0);
  }
  // Four empty cells keep the total row six cells wide, so the sum falls under the value column.
  section.AddTotal({QStringLiteral("Razem"), QString(), QString(), QString(), QString(), PrintMoneyText(total)});
  document.AddSection(section);
  return document;
}

}  // namespace

// First, so that the peak is that of the whole print.
static void BM_PrintLayoutAndPdf(benchmark::State& AState) {
  // The document is built outside the timed loop, so only the layout and the PDF writing are
  // measured, but its memory still counts toward the peak.
  const TPrintDocument document = MakeDocument();
  QTemporaryDir folder;
  const QString file = QDir(folder.path()).filePath(QStringLiteral("stan.pdf"));
  TPrintReport report;
  for (auto _ : AState) {
    report.Prepare(document);
    report.ExportToPdf(file);
  }
  // The counters come from the last iteration's layout and file.
  AState.counters["pages"] = report.PageCount();
  AState.counters["pdf_MB"] = QFileInfo(file).size() / (1024.0 * 1024.0);
  AState.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_PrintLayoutAndPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_PrintLayout(benchmark::State& AState) {
  const TPrintDocument document = MakeDocument();
  TPrintReport report;
  for (auto _ : AState) report.Prepare(document);
  AState.counters["pages"] = report.PageCount();
  AState.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_PrintLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  // This is set before QApplication is made, so the process runs without a display; a platform
  // already named in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // This is read after QApplication is made and before any benchmark builds its document.
  const double before = PeakMegabytes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("Peak memory: %.1f MB (%.1f MB before the document was made)\n", PeakMegabytes(), before);
  return 0;
}
