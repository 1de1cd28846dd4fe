// Encrypt and Decrypt of 1 KiB at the default iteration count with the installation's secret: the
// floor of every profiles file load and save.
#include "db/uFileEncryption.h"

#include <benchmark/benchmark.h>

namespace {

// The secret normally comes from the settings file; a bench run without one gets a random one.
void EnsureSecret() {
  if (!qEnvironmentVariableIsSet("VARENTA_FILE_SECRET"))
    qputenv("VARENTA_FILE_SECRET", TFileEncryption::RandomBytes(32).toHex());
}

const QByteArray& Plain() {
  static const QByteArray data = TFileEncryption::RandomBytes(1024);
  return data;
}

} // namespace

static void BM_Encrypt1KiB(benchmark::State& AState) {
  EnsureSecret();
  for (auto _ : AState) benchmark::DoNotOptimize(TFileEncryption::Encrypt(Plain()));
  AState.counters["iterations"] = TFileEncryption::WriteIterations();
}
BENCHMARK(BM_Encrypt1KiB)->Unit(benchmark::kMillisecond);

static void BM_Decrypt1KiB(benchmark::State& AState) {
  EnsureSecret();
  const QByteArray data = TFileEncryption::Encrypt(Plain());
  for (auto _ : AState) benchmark::DoNotOptimize(TFileEncryption::Decrypt(data));
}
BENCHMARK(BM_Decrypt1KiB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
