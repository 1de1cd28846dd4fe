// The SQLite file backup and restore of a 1 GiB database: MB/s of each step and the growth of the peak
// resident set; and ZIP64 for an entry above 4 GiB (a sparse file of zeros, packed and read back).
#include "db_admin/uDbFileBackup.h"
#include "platform/uPlatformZip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <map>

namespace {

// getrusage gives ru_maxrss in KiB on Linux, so dividing by 1024 gives MB. It is a high-water mark
// that never falls, so a difference of two readings is the rise of the peak.
double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// About ASizeMb of rows of 1 KB, partly random, written with the C API and its default small cache.
void MakeDatabase(const QString& APath, int ASizeMb) {
  sqlite3* db = nullptr;
  sqlite3_open(APath.toUtf8().constData(), &db);
  // No journal and no syncing, which only speeds up building the test file.
  sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE dane (id INTEGER PRIMARY KEY, opis TEXT)", nullptr, nullptr, nullptr);
  const QByteArray sql = QByteArrayLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ") +
                         QByteArray::number(static_cast<qint64>(ASizeMb) * 1024) +
                         ") INSERT INTO dane SELECT x, hex(randomblob(150)) || printf('%0700d', x) FROM c";
  sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

TDbConnectionParams Profile(const QString& APath) {
  TDbConnectionParams p;
  p.Provider = QStringLiteral("SQLite");
  p.Database = APath;
  return p;
}

// Times between named marks.
struct TMarks {
  QElapsedTimer Clock;
  std::vector<std::pair<QString, qint64>> Marks;
  void Start() {
    Marks.clear();
    Clock.start();
  }
  void Mark(const QString& AName) { Marks.emplace_back(AName, Clock.elapsed()); }
  void Print(const char* ATitle, double AMegabytes) const {
    std::printf("%s (%.0f MB):\n", ATitle, AMegabytes);
    qint64 last = 0;
    for (const auto& [name, at] : Marks) {
      const double seconds = (at - last) / 1000.0;
      // A span of zero prints 0 MB/s instead of dividing by zero.
      std::printf("  %-28s %7.2f s  %8.1f MB/s\n", name.toUtf8().constData(), seconds, seconds > 0 ? AMegabytes / seconds : 0.0);
      last = at;
    }
    std::printf("  %-28s %7.2f s\n", "all", last / 1000.0);
  }
};

void BM_BackupAndRestore1GiB(benchmark::State& AState) {
  QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-kopia-XXXXXX"));
  const QString db = folder.filePath(QStringLiteral("Firma.db"));
  MakeDatabase(db, 1024);
  const double mb = QFileInfo(db).size() / 1048576.0;
  // Taken after MakeDatabase, so the reported growth is only the rise above the peak of building
  // the file.
  const double rssBefore = PeakRssMb();
  const QString archive = folder.filePath(QStringLiteral("Kopie/Firma_20261214_181500.zip"));
  TMarks marks;
  for (auto _ : AState) {
    // Each step reported by the backup closes the phase before it, so the mark takes that earlier
    // phase's name. The report of "deflate", for example, ends the "quick check" span.
    TDbFileBackup::StepHook() = [&](const QString& AStep, const QString&) {
      if (AStep == QLatin1String("image"))
        marks.Mark(QStringLiteral("VACUUM INTO"));
      else if (AStep == QLatin1String("deflate"))
        marks.Mark(QStringLiteral("quick check"));
      else if (AStep == QLatin1String("archive"))
        marks.Mark(QStringLiteral("deflate"));
      else if (AStep == QLatin1String("restored"))
        marks.Mark(QStringLiteral("inflate"));
    };
    marks.Start();
    QString error;
    if (!TDbFileBackup::Backup(Profile(db), archive, error))
      AState.SkipWithError(error.toUtf8().constData());
    // Backup has returned, so the span since the last step is labelled read-back.
    marks.Mark(QStringLiteral("read-back"));
    marks.Print("backup", mb);
    std::printf("  archive %.1f MB\n", QFileInfo(archive).size() / 1048576.0);

    marks.Start();
    // Restore reports progress as text; the two prefixes close the quick-check span and the
    // safety-archive span, and the return of Restore closes the swap span.
    const TDbRestoreResult r = TDbFileBackup::Restore(Profile(db), archive, QString(), [&](const QString& AText) {
      if (AText.startsWith(QStringLiteral("Kopia bezpieczeństwa")))
        marks.Mark(QStringLiteral("quick check"));
      else if (AText.startsWith(QLatin1String("Podmiana")))
        marks.Mark(QStringLiteral("safety archive"));
    });
    if (!r.Success)
      AState.SkipWithError(r.Message.toUtf8().constData());
    marks.Mark(QStringLiteral("swap"));
    marks.Print("restore", mb);
    // Cleared, so the hook does not keep references to marks after this function returns.
    TDbFileBackup::StepHook() = {};
  }
  const double growth = PeakRssMb() - rssBefore;
  std::printf("peak RSS %.1f MB, growth %.1f MB\n", PeakRssMb(), growth);
  AState.counters["rss_growth_mb"] = growth;
}
BENCHMARK(BM_BackupAndRestore1GiB)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Zip64Above4GiB(benchmark::State& AState) {
  QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-zip64-XXXXXX"));
  const QString big = folder.filePath(QStringLiteral("duzy.bin"));
  {
    QFile file(big);
    file.open(QIODevice::WriteOnly);
    // 4 GiB + 64 MiB = 4,362,076,160 bytes, above the 4,294,967,295-byte limit of a non-ZIP64
    // entry size. resize extends the file without writing its data, so the file is zeros.
    file.resize(4LL * 1024 * 1024 * 1024 + 64 * 1024 * 1024); // sparse: zeros
  }
  const QString archive = folder.filePath(QStringLiteral("duzy.zip"));
  for (auto _ : AState) {
    QElapsedTimer clock;
    clock.start();
    {
      TZipWriter writer(archive);
      writer.AddFile(QStringLiteral("duzy.bin"), big);
      writer.Close();
    }
    const double pack = clock.elapsed() / 1000.0;
    clock.restart();
    try {
      // A mismatch is reported by throwing, and the exception is turned into a failed run.
      TDbFileBackup::VerifyZipEntry(archive, QStringLiteral("duzy.bin"), QFileInfo(big).size());
    } catch (const std::exception& e) {
      AState.SkipWithError(e.what());
    }
    const double check = clock.elapsed() / 1000.0;
    const double mb = QFileInfo(big).size() / 1048576.0;
    std::printf("4.06 GiB of zeros: deflate %.1f s (%.0f MB/s), read-back %.1f s (%.0f MB/s), archive %.1f MB\n", pack, mb / pack,
                check, mb / check, QFileInfo(archive).size() / 1048576.0);
    QProcess zipinfo;
    // Runs the external zipinfo tool. If it cannot start, the output is empty and nothing is
    // printed; waitForFinished waits at most 30 s by default.
    zipinfo.start(QStringLiteral("zipinfo"), {QStringLiteral("-v"), archive});
    zipinfo.waitForFinished();
    for (const QByteArray& line : zipinfo.readAllStandardOutput().split('\n'))
      if (line.contains("minimum software version") || line.contains("uncompressed size") || line.contains("Zip64"))
        std::printf("  zipinfo:%s\n", line.constData());
  }
}
BENCHMARK(BM_Zip64Above4GiB)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HistoryOf10000Archives(benchmark::State& AState) {
  QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-historia-XXXXXX"));
  const QDateTime start(QDate(2000, 1, 1), QTime(12, 0));
  for (int i = 0; i < 10000; ++i) {
    // Ten thousand names one hour apart, every odd one with "auto". Only the file-name part is
    // kept and placed in the temporary folder.
    QFile file(folder.filePath(QFileInfo(TDbFileBackup::BackupFileName(QString(), QStringLiteral("Firma.db"), start.addSecs(i * 3600LL),
                                                                       i % 2 ? QStringLiteral("auto") : QString()))
                                   .fileName()));
    file.open(QIODevice::WriteOnly);
    // Each file holds just the two bytes "PK".
    file.write("PK");
  }
  size_t count = 0;
  for (auto _ : AState)
    count = TDbFileBackup::GetBackupHistory(folder.path(), QStringLiteral("Firma.db")).size();
  AState.counters["archives"] = static_cast<double>(count);
}
BENCHMARK(BM_HistoryOf10000Archives)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
