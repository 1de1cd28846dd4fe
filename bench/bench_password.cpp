// Cost of a new password hash and of a verification at the program's default iteration count.
#include "users/uPasswordHash.h"

#include <benchmark/benchmark.h>

static void BM_HashPassword(benchmark::State& AState) {
  for (auto _ : AState)
    benchmark::DoNotOptimize(HashPassword(QStringLiteral("Zażółć gęślą jaźń 123")));
  // Recorded beside the time, so a slower hash can be matched against the iteration count
  // PasswordHashIterations reports.
  AState.counters["iterations"] = PasswordHashIterations();
}
BENCHMARK(BM_HashPassword)->Unit(benchmark::kMillisecond);

static void BM_VerifyPassword(benchmark::State& AState) {
  // Hashed once before the loop, so each iteration times only VerifyPassword.
  const QString Hash = HashPassword(QStringLiteral("Zażółć gęślą jaźń 123"));
  for (auto _ : AState)
    benchmark::DoNotOptimize(VerifyPassword(QStringLiteral("Zażółć gęślą jaźń 123"), Hash));
}
BENCHMARK(BM_VerifyPassword)->Unit(benchmark::kMillisecond);

static void BM_VerifyLegacyPassword(benchmark::State& AState) {
  // A stored value from LegacyPasswordDigest, so VerifyPassword is timed on that form instead.
  const QString Hash = LegacyPasswordDigest(QStringLiteral("haslo"));
  for (auto _ : AState)
    benchmark::DoNotOptimize(VerifyPassword(QStringLiteral("haslo"), Hash));
}
// No Unit is set, so this one reports in the library's default nanoseconds.
BENCHMARK(BM_VerifyLegacyPassword);

BENCHMARK_MAIN();
