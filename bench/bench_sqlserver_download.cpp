// The download of the SQL Server installer: 300 MB streamed from a loopback HTTP server into a file,
// MB/s and the growth of the peak resident set (the body must not be held in memory).
#include "db_admin/uSqlServerSetup.h"
#include "tests/support/uTestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr qint64 cSize = 300LL * 1024 * 1024;

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void BM_DownloadFile(benchmark::State& AState) {
  TTestHttpServer Server([](const QByteArray&) {
    TTestHttpReply Reply;
    Reply.GeneratedSize = cSize;
    return Reply;
  });
  QTemporaryDir Folder(QDir::homePath() + QStringLiteral("/.cache/varenta-bench-XXXXXX"));
  const QString Target = Folder.filePath(QStringLiteral("SQL2022-SSEI-Expr.exe"));
  const double RssBefore = PeakRssMb();
  double Seconds = 0;
  int Reports = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    QString Error;
    const bool Ok = TSqlServerSetup::DownloadFile(
        QString::fromLatin1(Server.Url("/SSEI")), Target, [&](const QString&, int, bool) { ++Reports; }, {}, Error);
    Seconds += Timer.nsecsElapsed() / 1e9;
    if (!Ok || QFileInfo(Target).size() != cSize) AState.SkipWithError(Error.toStdString().c_str());
    QFile::remove(Target);
  }
  const double MbPerSecond = cSize / 1048576.0 * static_cast<double>(AState.iterations()) / Seconds;
  const double Growth = PeakRssMb() - RssBefore;
  AState.counters["MB/s"] = MbPerSecond;
  AState.counters["RSS_growth_MB"] = Growth;
  std::printf("DownloadFile 300 MB over loopback: %.0f MB/s, peak RSS growth %.1f MB (limit 32 MB), %d progress reports\n",
              MbPerSecond, Growth, Reports);
}
BENCHMARK(BM_DownloadFile)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
