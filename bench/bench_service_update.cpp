// The program update: a 200 MB installer downloaded in chunks of 1 MiB from the loopback service (time,
// MB/s, peak RSS and its growth: the installer is never held whole), and FileSha256 of 200 MB.
#include "platform/uPlatformCrypto.h"
#include "service/uAppUpdate.h"
#include "tests/support/uTestServiceServer.h"
#include "tests/support/uTestServiceSigner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int64_t InstallerSize = 200LL * 1024 * 1024;
constexpr int ChunkSize = 1024 * 1024;

// The installer's bytes at an offset, made on demand so the service holds no copy either.
QByteArray Bytes(int64_t AOffset, int ASize) {
  QByteArray Result(ASize, Qt::Uninitialized);
  // Each byte depends only on its absolute offset, so the hash, the service handler and the file
  // writer all regenerate the same chunk for the same offset, one chunk at a time.
  for (int I = 0; I < ASize; ++I) Result[I] = static_cast<char>(((AOffset + I) * 2654435761u) >> 13);
  return Result;
}

QString InstallerSha256() {
  TPlatformSha256 Digest;
  // Hashes the same 200 chunks that the service will send, so Release.Sha256 matches the
  // downloaded file without the whole installer being held; the digest is stored as base64.
  for (int64_t Offset = 0; Offset < InstallerSize; Offset += ChunkSize) Digest.Update(Bytes(Offset, ChunkSize));
  return QString::fromLatin1(Digest.Final().toBase64());
}

// Kilobytes of a "Vm..." line of /proc/self/status.
long StatusKb(const char* AField) {
  QFile Status(QStringLiteral("/proc/self/status"));
  if (!Status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& Line : Status.readAll().split('\n'))
    if (Line.startsWith(AField)) return Line.mid(static_cast<int>(qstrlen(AField))).trimmed().split(' ').first().toLong();
  return -1;
}

QString PublicKeySetting() {
  QFile File(TTestServiceSigner::PublicKeyPemPath());
  if (!File.open(QIODevice::ReadOnly)) return {};
  QStringList Lines = QString::fromLatin1(File.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Drops the PEM header and footer lines and joins the base64 body without line breaks, so the
  // key fits in one environment value.
  Lines.removeIf([](const QString& L) { return L.startsWith(QLatin1String("-----")); });
  return Lines.join(QString());
}

} // namespace

static void BM_Download200MbIn1MiBChunks(benchmark::State& AState) {
  qputenv("VARENTA_SERVICE_PUBLIC_KEY", PublicKeySetting().toLatin1());
  qputenv("VARENTA_SERVICE_TOKEN", "token-testowy");
  TTestServiceServer Service;
  Service.SetHandler([](const TTestServiceRequest& ARequest) {
    // Reads the requested offset from the JSON request body and clips the chunk to the bytes left.
    // For offset 199 MiB that leaves one full MiB. The reply carries the total size and only that
    // chunk, as base64.
    const int64_t Offset = QJsonDocument::fromJson(ARequest.Body).object().value(QStringLiteral("offset")).toInteger();
    const int Size = static_cast<int>(std::min<int64_t>(ChunkSize, InstallerSize - Offset));
    QByteArray Body = "{\"ok\":true,\"offset\":" + QByteArray::number(static_cast<qlonglong>(Offset)) +
                      ",\"size\":" + QByteArray::number(static_cast<qlonglong>(InstallerSize)) + ",\"content\":\"" +
                      Bytes(Offset, Size).toBase64() + "\"}";
    return TTestServiceReply{200, Body, 0};
  });
  TAppRelease Release;
  Release.Product = QStringLiteral("QEL_VARENTA");
  Release.Platform = QStringLiteral("Win64");
  Release.Version = QStringLiteral("2026.12.1.1");
  Release.Size = InstallerSize;
  Release.Sha256 = InstallerSha256();
  QTemporaryDir Folder;
  const QString Path = Folder.filePath(QStringLiteral("instalator.exe"));
  const auto Server = std::make_shared<TAppUpdateHttpServer>(Service.BaseUrl());
  // Taken after the service, the hash and the server object exist, so the growth measures the
  // download alone. VmHWM is the process's peak, so growth is that peak minus this value.
  const long RssBefore = StatusKb("VmRSS:");
  double Seconds = 0;
  for (auto _ : AState) {
    // Removes any earlier file so that each download starts with nothing at the path.
    QFile::remove(Path);
    QElapsedTimer Timer;
    Timer.start();
    TAppUpdater::Download(Server, QStringLiteral("token-testowy"), Release, Path, nullptr, nullptr);
    // Assigned rather than added, so it holds the last iteration; with Iterations(1) that is the
    // only one.
    Seconds = static_cast<double>(Timer.nsecsElapsed()) / 1e9;
  }
  const long Peak = StatusKb("VmHWM:");
  // 200 MiB divided by the seconds gives MiB per second.
  AState.counters["MB/s"] = 200.0 / Seconds;
  AState.counters["peakRSS_MB"] = static_cast<double>(Peak) / 1024.0;
  AState.counters["RSSgrowth_MB"] = static_cast<double>(Peak - RssBefore) / 1024.0;
  std::printf("Download of 200 MB: %.2f s (%.1f MB/s), peak RSS %.1f MB, growth %.1f MB (target: <= 15 s, <= 32 MB)\n",
              Seconds, 200.0 / Seconds, Peak / 1024.0, (Peak - RssBefore) / 1024.0);
}
BENCHMARK(BM_Download200MbIn1MiBChunks)->Unit(benchmark::kSecond)->Iterations(1);

static void BM_FileSha256Of200Mb(benchmark::State& AState) {
  QTemporaryDir Folder;
  const QString Path = Folder.filePath(QStringLiteral("plik.bin"));
  {
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly)) AState.SkipWithError("cannot write");
    for (int64_t Offset = 0; Offset < InstallerSize; Offset += ChunkSize) File.write(Bytes(Offset, ChunkSize));
  }
  for (auto _ : AState) benchmark::DoNotOptimize(TAppUpdater::FileSha256(Path));
  // Three iterations report 3 × 200 MiB, so the library can derive the hashing throughput.
  AState.SetBytesProcessed(AState.iterations() * InstallerSize);
}
BENCHMARK(BM_FileSha256Of200Mb)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
