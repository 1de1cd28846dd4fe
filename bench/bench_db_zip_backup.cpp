// The SQL Server ZIP backup's packing and check of a 2 GiB synthetic ".bak" (MB/s of each pass, growth of
// the peak resident set); the pruning rules over 10,000 archive names and a folder of 10,000 archives.
#include "db_admin/uDbAutoBackup.h"
#include "db_admin/uDbZipBackup.h"
#include "platform/uPlatformZip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>

namespace {

// ru_maxrss is in KiB on Linux; the peak only rises, so the difference between two readings is the
// growth of the peak.
double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// A ".bak" of 1 MiB blocks: one random, then three of repeated page-like text, as data pages are.
void MakeBak(const QString& APath, int ASizeMb) {
  QFile file(APath);
  file.open(QIODevice::WriteOnly);
  QByteArray random(1048576, Qt::Uninitialized);
  QByteArray text;
  // Repeats the line until it reaches 1 MiB, then cuts it to exactly 1,048,576 bytes.
  while (text.size() < 1048576)
    text += QByteArrayLiteral("Towar 0001;szt.;10,0000;Magazyn główny;PW/2026/000123;");
  text.truncate(1048576);
  // A fixed seed; the buffer is refilled before each random block, so no two random blocks are
  // alike.
  QRandomGenerator generator(7);
  for (int i = 0; i < ASizeMb; ++i) {
    if (i % 4 == 0) {
      // Fills the buffer as 262,144 32-bit words.
      generator.fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
      file.write(random);
    } else {
      file.write(text);
    }
  }
}

void BM_PackAndCheck2GiBBak(benchmark::State& AState) {
  QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-bak-XXXXXX"));
  const QString bak = folder.filePath(QStringLiteral("Firma_20261214_181500.bak"));
  MakeBak(bak, 2048);
  const double mb = QFileInfo(bak).size() / 1048576.0;
  // Taken after the .bak is written, so the growth covers only packing and checking.
  const double rssBefore = PeakRssMb();
  const QString archive = folder.filePath(QStringLiteral("Firma_20261214_181500.zip"));
  for (auto _ : AState) {
    QElapsedTimer clock;
    clock.start();
    {
      TZipWriter writer(archive);
      writer.AddFile(QStringLiteral("Firma_20261214_181500.bak"), bak);
      writer.Close();
    }
    const double pack = clock.elapsed() / 1000.0;
    clock.restart();
    try {
      // A mismatch throws, which marks the run as failed.
      TDbZipBackup::VerifyZipEntry(archive, QStringLiteral("Firma_20261214_181500.bak"), QFileInfo(bak).size());
    } catch (const std::exception& e) {
      AState.SkipWithError(e.what());
    }
    const double check = clock.elapsed() / 1000.0;
    std::printf("2 GiB .bak: deflate %.1f s (%.1f MB/s), CRC read-back %.1f s (%.1f MB/s), all %.1f s; archive %.0f MB\n", pack, mb / pack,
                check, mb / check, pack + check, QFileInfo(archive).size() / 1048576.0);
  }
  std::printf("peak RSS %.1f MB, growth %.1f MB\n", PeakRssMb(), PeakRssMb() - rssBefore);
}
BENCHMARK(BM_PackAndCheck2GiBBak)->Iterations(1)->Unit(benchmark::kSecond);

// Archive names one hour apart from a fixed start, all tagged "auto", so names in index order are
// also in time order.
QString ArchiveName(int AIndex) {
  const QDateTime start(QDate(2000, 1, 1), QTime(12, 0));
  return TDbZipBackup::BackupFileName(QString(), QStringLiteral("Firma"), start.addSecs(AIndex * 3600LL), QStringLiteral("auto"));
}

void BM_FilesToDelete10000(benchmark::State& AState) {
  QStringList names;
  for (int i = 0; i < 10000; ++i)
    names.append(QStringLiteral("C:\\Kopie\\") + ArchiveName(i));
  for (auto _ : AState)
    benchmark::DoNotOptimize(TDbAutoBackup::FilesToDelete(names, QStringLiteral("Firma"), 14, QStringLiteral(".zip")));
}
BENCHMARK(BM_FilesToDelete10000)->Unit(benchmark::kMillisecond);

// Deletes the 10 oldest of 10,000 automatic archives (AEntry: only those holding that entry).
void DeleteTenOf10000(benchmark::State& AState, const QString& AEntry) {
  QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-prune-XXXXXX"));
  const QString payload = folder.filePath(QStringLiteral("dane.bin"));
  {
    QFile file(payload);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(1000, 'x'));
  }
  const QString sample = folder.filePath(QStringLiteral("wzor.zip"));
  {
    TZipWriter writer(sample);
    // The sample's single entry is named "Firma", so the variant that checks for that entry finds
    // it in every copy.
    writer.AddFile(QStringLiteral("Firma"), payload);
    writer.Close();
  }
  for (auto _ : AState) {
    AState.PauseTiming();
    for (int i = 0; i < 10000; ++i)
      if (!QFileInfo::exists(folder.filePath(ArchiveName(i))))
        QFile::copy(sample, folder.filePath(ArchiveName(i)));
    AState.ResumeTiming();
    TDbAutoBackupResult result;
    // With 10,000 archives present and 9990 passed, the run expects ten deletions and fails
    // otherwise.
    TDbAutoBackup::DeleteOldCopies(folder.path(), QStringLiteral("Firma"), 9990, {}, result, AEntry);
    if (result.DeletedCount != 10)
      AState.SkipWithError("not 10 deleted");
  }
}

void BM_DeleteOldCopiesZip(benchmark::State& AState) { DeleteTenOf10000(AState, QString()); }
BENCHMARK(BM_DeleteOldCopiesZip)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_DeleteOldCopiesSqliteEntries(benchmark::State& AState) { DeleteTenOf10000(AState, QStringLiteral("Firma")); }
BENCHMARK(BM_DeleteOldCopiesSqliteEntries)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
