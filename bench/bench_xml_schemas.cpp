// The schema set of JPK_MAG (1): six files read from the schema folder, checked against the official
// hashes and digested; and a form-version check once the register is built.
// The schema folder: VARENTA_SCHEMA_FOLDER, else ../shared/jpk-schemas beside the source tree.
// Targets: the schema set at most 20 ms; a check at most 50 µs.
#include "jpk/uFormVersions.h"
#include "jpk/uXmlSchemaCatalog.h"
#include "uBenchStockDatabase.h"

#include <QDir>

#include <functional>

namespace {

constexpr double cSchemaSetLimitMs = 20;
constexpr double cCheckLimitUs = 50;

void BM_SchemaSetJpkMag1(benchmark::State& AState) {
  std::size_t files = 0;
  try {
    for (auto _ : AState) {
      const TXmlSchemaFiles set = TXmlSchemaCatalog::SchemaSet(QStringLiteral("Schemat_JPK_MAG(1)_v1-0.xsd"));
      files = static_cast<std::size_t>(set.size());
      benchmark::DoNotOptimize(files);
    }
  } catch (const EXmlSchemaError& e) {
    AState.SkipWithError(e.what());
    return;
  }
  if (files != 6) AState.SkipWithError(("the set holds " + std::to_string(files) + " files, not six").c_str());
}
BENCHMARK(BM_SchemaSetJpkMag1)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_FormVersionCheck(benchmark::State& AState) {
  const QStringList supported{QStringLiteral("JPK_MAG (1)"), QStringLiteral("JPK_MAG (2)")};
  TFormVersions::Check(QStringLiteral("JPK_MAG"), QDate(2026, 1, 1), supported, fpkMonth);
  for (auto _ : AState) {
    const TFormVersionCheck check = TFormVersions::Check(QStringLiteral("JPK_MAG"), QDate(2027, 3, 1), supported, fpkMonth);
    benchmark::DoNotOptimize(check.Status);
  }
}
BENCHMARK(BM_FormVersionCheck)->Unit(benchmark::kMicrosecond)->Iterations(20000);

double MeanMs(int ARounds, const std::function<void()>& AAction) {
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < ARounds; ++i) AAction();
  return ElapsedMs(timer) / ARounds;
}

void PrintVerdicts() {
  try {
    const double setMs =
        MeanMs(50, [] { TXmlSchemaCatalog::SchemaSet(QStringLiteral("Schemat_JPK_MAG(1)_v1-0.xsd")); });
    PrintVerdict("SchemaSet of JPK_MAG (1), six files read, checked and digested", setMs, cSchemaSetLimitMs);
  } catch (const EXmlSchemaError& e) {
    std::printf("SchemaSet of JPK_MAG (1): %s\n", e.what());
  }
  const QStringList supported{QStringLiteral("JPK_MAG (1)"), QStringLiteral("JPK_MAG (2)")};
  const double checkMs = MeanMs(20000, [&] {
    TFormVersions::Check(QStringLiteral("JPK_MAG"), QDate(2027, 3, 1), supported, fpkMonth);
  });
  PrintVerdict("TFormVersions::Check after the first call", checkMs * 1000, cCheckLimitUs, "us");
}

} // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("VARENTA_SCHEMA_FOLDER"))
    qputenv("VARENTA_SCHEMA_FOLDER", QDir::cleanPath(QStringLiteral(VARENTA_SOURCE_DIR "/../shared/jpk-schemas")).toUtf8());
  return RunStockBenchmarks(argc, argv, PrintVerdicts);
}
