// Backup archive names and lists; the SQLite file backup and restore on real files, checked with the
// sqlite3, unzip and zipinfo programs, with helper processes killed at named steps.
#include "db_admin/uDbFileBackup.h"
#include "platform/uDbConnection.h"
#include "platform/uPlatformZip.h"
#include "tests/support/uTestFolders.h"
#include "uDbAdminTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Builds a SQLite profile for the database file at APath. Tests that need another provider or a
// blank path copy this profile and change Provider or Database.
TDbConnectionParams Profile(const QString& APath) {
  TDbConnectionParams p;
  p.Name = QStringLiteral("Lokalna");
  p.Provider = QStringLiteral("SQLite");
  p.Database = APath;
  return p;
}

// Runs the sqlite3 program on APath with one command and trims its output, so a single value
// compares as a plain string, e.g. "ok" from integrity_check or "300" from a count.
QString Sqlite(const QString& APath, const QString& ACommand) {
  return RunProgram(QStringLiteral("sqlite3"), {APath, ACommand}).trimmed();
}

// Two files with equal dumps hold the same schema and rows whatever their page layout, so the dump
// is used as the fingerprint of a database's content.
QString Dump(const QString& APath) { return Sqlite(APath, QStringLiteral(".dump")); }

// A database file of a few hundred rows, with text that needs quoting.
void Seed(const QString& APath, int ARows = 300) {
  TDbConnection c;
  c.SetProviderName(QStringLiteral("SQLite"));
  c.SetDatabase(APath);
  // Seed is always given a path where no file exists yet, so the connection is opened with this
  // option before Connect.
  c.SetSpecificOptionsText(QStringLiteral("SQLite.ForceCreateDatabase=True"));
  c.Connect();
  c.ExecSQL(QStringLiteral("CREATE TABLE towar (id INTEGER PRIMARY KEY, nazwa TEXT NOT NULL, cena DECIMAL(18,4))"));
  c.ExecSQL(QStringLiteral("CREATE INDEX towar_nazwa ON towar (nazwa)"));
  // All rows go in under one transaction, so 300 or 3000 inserts cost a single commit instead of
  // one per row.
  c.StartTransaction();
  TDbQuery q(c, QStringLiteral("INSERT INTO towar (nazwa, cena) VALUES (:nazwa, :cena)"));
  for (int i = 1; i <= ARows; ++i) {
    // Each name holds a quote and Polish letters, plus i % 50 trailing 'x' characters so lengths
    // vary from 0 to 49 extra; for example, row 51 gets one 'x' and row 50 gets none.
    q.SetValueParam(QStringLiteral("nazwa"), QStringLiteral("Towar 'ąęł' nr %1 ").arg(i) + QString(i % 50, QLatin1Char('x')));
    // Prices grow by 1.25 per row, e.g. row 3 gets 3.75, so every row differs in more than its id.
    q.SetFloatParam(QStringLiteral("cena"), i * 1.25);
    q.ExecSQL();
  }
  c.Commit();
}

// The count text from sqlite3 is parsed with toInt; on a missing table or an unreadable file it
// comes out as 0.
int RowCount(const QString& APath) { return Sqlite(APath, QStringLiteral("SELECT COUNT(*) FROM towar;")).toInt(); }

// Names of the entries in archive order, read through TZipReader, so a test can check both which
// files an archive holds and which entry comes first.
QStringList EntryNames(const QString& AArchive) {
  TZipReader reader(AArchive);
  QStringList names;
  for (int i = 0; i < reader.Count(); ++i)
    names.append(reader.Entry(i).Name);
  return names;
}

// Lists files only, including hidden ones, so subfolders such as "Kopie" or "Bezp" never appear
// while any stray temporary file does.
QStringList FilesIn(const QString& AFolder) { return QDir(AFolder).entryList(QDir::Files | QDir::Hidden); }

// The helper program, paused at its first "PAUSED" line; killed by the destructor.
class THelper {
public:
  // Starts the helper program named by the build macro and blocks until it prints a whole line or
  // exits. Each wait is capped at 30 seconds and repeated while data arrives in pieces.
  explicit THelper(const QStringList& AArgs) {
    FProcess.start(QStringLiteral(VARENTA_DB_ADMIN_HELPER), AArgs);
    while (!FProcess.canReadLine() && FProcess.state() != QProcess::NotRunning)
      FProcess.waitForReadyRead(30000);
    // If the helper exits without printing, FLine ends up empty, so callers assert that Line() is
    // "PAUSED" before relying on the pause.
    FLine = QString::fromUtf8(FProcess.readLine()).trimmed();
  }
  // Killing in the destructor means a failed ASSERT that leaves the scope early still does not
  // leave a helper holding the database open.
  ~THelper() { Kill(); }
  QString Line() const { return FLine; }
  // The kill gives the helper no chance to clean up, which is how these tests model a crash at the
  // paused step; waitForFinished makes sure the process is gone before files are checked.
  void Kill() {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.kill(); // SIGKILL
      FProcess.waitForFinished(30000);
    }
  }

private:
  QProcess FProcess;
  QString FLine;
};

// StepHook is global, so the guard clears it when its scope ends, even after an early return from
// a failed ASSERT. Without it, a hook set here would fire in later tests.
struct THookGuard {
  ~THookGuard() { TDbFileBackup::StepHook() = {}; }
};

} // namespace

// Checks which names count as archives of the database. The base is matched case-insensitively
// ("varenta" passes), date and time must be real calendar values (month 13, hour 24 and 30
// February fail), the separator must be '_', the extension must be .zip, and an extra segment
// before the date is refused.
TEST(DbFileBackupNames, ArchivesOfABase) {
  const QString base = QStringLiteral("C:\\Dane\\Varenta.db");
  const struct {
    QString Name;
    bool Archive;
    bool Auto;
  } cases[] = {
      {QStringLiteral("Varenta_20261214_181500.zip"), true, false},
      {QStringLiteral("varenta_20261214_181500_AUTO.zip"), true, true},
      {QStringLiteral("Varenta_20261214_181500_auto.zip"), true, true},
      {QStringLiteral("/srv/kopie/Varenta_20261214_181500_przed_odtworzeniem.zip"), true, false},
      {QStringLiteral("Varenta_20261314_181500.zip"), false, false},
      {QStringLiteral("Varenta_20261214_246000.zip"), false, false},
      {QStringLiteral("Varenta-20261214_181500.zip"), false, false},
      {QStringLiteral("Varenta_20261214_181500.bak"), false, false},
      {QStringLiteral("Varenta_2_20261214_181500.zip"), false, false},
      {QStringLiteral("Varenta_20260230_181500.zip"), false, false},
  };
  for (const auto& c : cases) {
    QDateTime time;
    // The time must be valid exactly when the name parses, so callers may only trust it after a
    // true result.
    EXPECT_EQ(TDbFileBackup::ParseBackupFileName(c.Name, base, time), c.Archive) << c.Name.toStdString();
    EXPECT_EQ(time.isValid(), c.Archive) << c.Name.toStdString();
    EXPECT_EQ(TDbFileBackup::IsAutoBackupFile(c.Name, base, QStringLiteral(".zip")), c.Auto) << c.Name.toStdString();
  }
  QDateTime time;
  ASSERT_TRUE(TDbFileBackup::ParseBackupFileName(QStringLiteral("Varenta_20261214_181500.zip"), base, time));
  EXPECT_EQ(time, QDateTime(QDate(2026, 12, 14), QTime(18, 15, 0)));
  // The base may also be a bare name with the extension given separately; here a .bak name with an
  // "_auto" suffix counts.
  EXPECT_TRUE(TDbFileBackup::IsAutoBackupFile(QStringLiteral("Firma_20261214_181500_auto.bak"), QStringLiteral("Firma"), QStringLiteral(".bak")));
  // With an empty base, a name that starts with '_' is not taken as an automatic archive.
  EXPECT_FALSE(TDbFileBackup::IsAutoBackupFile(QStringLiteral("_20261214_181500_auto.zip"), QString(), QStringLiteral(".zip")));

  const QDateTime at(QDate(2026, 12, 14), QTime(18, 15, 0));
  EXPECT_EQ(TDbFileBackup::BaseName(QStringLiteral("C:\\Dane\\Varenta.db")), QStringLiteral("Varenta"));
  // Only the last suffix is cut: "Firma.2026" yields "Firma".
  EXPECT_EQ(TDbFileBackup::BaseName(QStringLiteral("Firma.2026")), QStringLiteral("Firma"));
  // The folder keeps its own separator style: a backslash folder gets a backslash, a trailing '/'
  // is not doubled, and an empty folder yields the bare file name.
  EXPECT_EQ(TDbFileBackup::BackupFileName(QStringLiteral("C:\\Kopie"), base, at), QStringLiteral("C:\\Kopie\\Varenta_20261214_181500.zip"));
  EXPECT_EQ(TDbFileBackup::BackupFileName(QStringLiteral("/srv/kopie/"), base, at, QStringLiteral("auto")),
            QStringLiteral("/srv/kopie/Varenta_20261214_181500_auto.zip"));
  EXPECT_EQ(TDbFileBackup::BackupFileName(QString(), base, at, QStringLiteral("przed_odtworzeniem")),
            QStringLiteral("Varenta_20261214_181500_przed_odtworzeniem.zip"));
  // A '|' in the folder or a '?' in the base name throws EInOutError instead of yielding a path.
  EXPECT_THROW(TDbFileBackup::BackupFileName(QStringLiteral("/srv/ko|pie"), base, at), EInOutError);
  EXPECT_THROW(TDbFileBackup::BackupFileName(QStringLiteral("/srv"), QStringLiteral("Fir?ma"), at), EInOutError);
  EXPECT_EQ(TDbFileBackup::DefaultBackupDirectory(QStringLiteral("/srv/dane/Varenta.db")), QStringLiteral("/srv/dane/Kopie"));
  // A configured folder is trimmed and used as given; DefaultBackupDirectory is "Kopie" beside the
  // database file.
  EXPECT_EQ(TDbFileBackup::BackupDirectory(QStringLiteral("  /k  "), QStringLiteral("/srv/dane/Varenta.db")), QStringLiteral("/k"));
}

TEST(DbFileBackupNames, HistoryIsNewestFirstThenByGreaterName) {
  TTestFolder folder;
  for (const char* name : {"Varenta_20261214_181500.zip", "Varenta_20261214_181500_auto.zip", "Varenta_20261215_090000.zip",
                           "Varenta_20261213_120000_przed_odtworzeniem.zip", "Inna_20261216_120000.zip", "Varenta_zle.zip",
                           "Varenta_20261216_120000.bak"})
    folder.Write(QString::fromLatin1(name), "PK");
  // A directory that carries an archive's name is created to check that only regular files are
  // listed.
  QDir().mkpath(folder.File(QStringLiteral("Varenta_20261217_120000.zip"))); // a folder, not an archive
  const TDbBackupList list = TDbFileBackup::GetBackupHistory(folder.Path(), QStringLiteral("/x/Varenta.db"));
  QStringList names;
  for (const TDbBackupInfo& info : list)
    names.append(QFileInfo(info.FileName).fileName());
  EXPECT_EQ(names, QStringList({QStringLiteral("Varenta_20261215_090000.zip"), QStringLiteral("Varenta_20261214_181500_auto.zip"),
                                QStringLiteral("Varenta_20261214_181500.zip"), QStringLiteral("Varenta_20261213_120000_przed_odtworzeniem.zip")}));
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().DatabaseName, QStringLiteral("Varenta"));
  // Every file written above holds the two bytes "PK", so SizeBytes is 2.
  EXPECT_EQ(list.front().SizeBytes, 2);
  EXPECT_EQ(list.front().FileName, folder.File(QStringLiteral("Varenta_20261215_090000.zip")));
  EXPECT_EQ(TDbFileBackup::NewestArchiveTime(folder.Path(), QStringLiteral("Varenta")), QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
  // A missing folder and a blank path both give an empty list rather than an error, and
  // NewestArchiveTime on an empty folder gives an invalid time.
  EXPECT_TRUE(TDbFileBackup::GetBackupHistory(folder.File(QStringLiteral("brak")), QStringLiteral("Varenta")).empty());
  EXPECT_TRUE(TDbFileBackup::GetBackupHistory(QStringLiteral("  "), QStringLiteral("Varenta")).empty());
  EXPECT_FALSE(TDbFileBackup::NewestArchiveTime(QString(), QStringLiteral("Varenta")).isValid());
}

// A backup is a zip with exactly one deflated entry named after the database file. unzip -t must
// pass on it, and the extracted copy must have the same dump and all 300 rows.
TEST(DbFileBackup, BackupIsOneCheckedDeflateEntry) {
  TTestFolder folder;
  const QString db = folder.File(QStringLiteral("Firma.db"));
  Seed(db);
  // The archive folder does not exist yet and has a space and an apostrophe in its name, so Backup
  // has to create it and cope with quoting.
  const QString archive = folder.File(QStringLiteral("Kopie d'Artagnan/Firma_20261214_181500.zip"));
  // The error is filled in beforehand so the check below proves that a successful backup clears
  // it.
  QString error = QStringLiteral("stary");
  ASSERT_TRUE(TDbFileBackup::Backup(Profile(db), archive, error)) << error.toStdString();
  EXPECT_EQ(error, QString());
  // Only the final archive is left in its folder; no temporary file stays beside it.
  EXPECT_EQ(FilesIn(QFileInfo(archive).path()), QStringList({QStringLiteral("Firma_20261214_181500.zip")})); // no ".tmp"

  const QString info = RunProgram(QStringLiteral("zipinfo"), {archive});
  EXPECT_TRUE(info.contains(QStringLiteral("1 file"))) << info.toStdString();
  // zipinfo prints the method as "def" followed by one letter, N, X, F or S, so the regex accepts
  // deflate at any level.
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral(" def[NXFS] ")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral(" Firma.db\n"))) << info.toStdString();
  // Starts at -1 so that if RunProgram never sets the exit code, the check fails.
  int code = -1;
  const QString test = RunProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}, &code);
  EXPECT_EQ(code, 0) << test.toStdString();

  TTestFolder out;
  RunProgram(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), out.Path()}, &code);
  ASSERT_EQ(code, 0);
  const QString copy = out.File(QStringLiteral("Firma.db"));
  EXPECT_EQ(Sqlite(copy, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
  EXPECT_EQ(Dump(copy), Dump(db));
  EXPECT_EQ(RowCount(copy), 300);
}

// Refusals: a non-SQLite provider, a database file that does not exist, and a blank archive path
// each give their own message.
TEST(DbFileBackup, BackupRefusals) {
  TTestFolder folder;
  const QString db = folder.File(QStringLiteral("Firma.db"));
  Seed(db, 3);
  TDbConnectionParams server = Profile(db);
  server.Provider = QStringLiteral("SQL Server");
  QString error;
  EXPECT_FALSE(TDbFileBackup::Backup(server, folder.File(QStringLiteral("k.zip")), error));
  EXPECT_EQ(error, QStringLiteral("Kopia pliku bazy: obsługiwana tylko dla bazy SQLite (wybrano: SQL Server)."));
  EXPECT_FALSE(TDbFileBackup::Backup(Profile(folder.File(QStringLiteral("brak.db"))), folder.File(QStringLiteral("k.zip")), error));
  EXPECT_EQ(error, QStringLiteral("Nie znaleziono pliku bazy danych ") + folder.File(QStringLiteral("brak.db")) + QLatin1Char('.'));
  // The refusal must not leave an empty database behind at the missing path.
  EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("brak.db"))));
  EXPECT_FALSE(TDbFileBackup::Backup(Profile(db), QStringLiteral("  "), error));
  EXPECT_EQ(error, QStringLiteral("Nie podano pliku kopii bazy danych."));
}

TEST(DbFileBackup, AFailedCheckLeavesNoArchive) {
  TTestFolder folder;
  const QString db = folder.File(QStringLiteral("Firma.db"));
  // 2000 rows make the file large enough that offset 4096 + 8 falls inside the file and not in its
  // header.
  Seed(db, 2000);
  const QString archive = folder.File(QStringLiteral("Kopie/Firma_20261214_181500.zip"));
  THookGuard guard;
  // Offset 0 overwrites the header of the image, so it is no longer a SQLite file. 4096 + 8
  // damages data further in. The "archive" case corrupts the written zip, and its empty Reason
  // leaves only the common message prefix to match.
  const struct {
    QString Step;
    qint64 Offset;
    QString Reason;
  } cases[] = {
      {QStringLiteral("image"), 0, QStringLiteral("obraz bazy nie jest plikiem bazy SQLite")},
      {QStringLiteral("image"), 4096 + 8, QStringLiteral("obraz bazy")},
      {QStringLiteral("archive"), 2000, QString()},
  };
  for (const auto& c : cases) {
    // The hook captures c by reference and writes 64 bytes at c.Offset into the file the named
    // step has just produced. An ASSERT inside the lambda returns only from the lambda.
    TDbFileBackup::StepHook() = [&](const QString& AStep, const QString& APath) {
      if (AStep != c.Step)
        return;
      QFile file(APath);
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      file.seek(c.Offset);
      file.write(QByteArray(64, '\x5a'));
    };
    QString error;
    EXPECT_FALSE(TDbFileBackup::Backup(Profile(db), archive, error)) << c.Step.toStdString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Nie można wykonać kopii bazy danych: ") + c.Reason)) << error.toStdString();
    // After each failed check the backup folder is empty: neither the image nor a partial archive
    // remains.
    EXPECT_EQ(FilesIn(QFileInfo(archive).path()), QStringList()) << c.Step.toStdString();
  }
  // With the hook cleared, a normal backup must still succeed into the same folder that the
  // failures used.
  TDbFileBackup::StepHook() = {};
  QString error;
  EXPECT_TRUE(TDbFileBackup::Backup(Profile(db), archive, error)) << error.toStdString();
}

// A helper process runs the backup, pauses at the "image" step and then at the "deflate" step, and
// is killed there. The database must still pass integrity_check, keep its dump, and no archive may
// appear at the final path.
TEST(DbFileBackup, AKilledBackupLosesNothing) {
  TTestFolder folder;
  const QString db = folder.File(QStringLiteral("Firma.db"));
  Seed(db, 3000);
  const QString before = Dump(db);
  const QString archive = folder.File(QStringLiteral("Kopie/Firma_20261214_181500.zip"));
  for (const QString& step : {QStringLiteral("image"), QStringLiteral("deflate")}) {
    THelper helper({QStringLiteral("backup"), db, archive, step});
    ASSERT_EQ(helper.Line(), QStringLiteral("PAUSED")) << step.toStdString();
    helper.Kill();
    EXPECT_EQ(Sqlite(db, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    EXPECT_EQ(Dump(db), before);
    EXPECT_FALSE(QFileInfo::exists(archive)) << step.toStdString();
  }
  QString error;
  // After two killed runs a normal backup must still succeed at the same path.
  ASSERT_TRUE(TDbFileBackup::Backup(Profile(db), archive, error)) << error.toStdString();
  // -Z1 prints only entry names, one per line, so the archive must hold exactly "Firma.db" and
  // nothing left over from the killed runs.
  EXPECT_EQ(RunProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}).trimmed(), QStringLiteral("Firma.db"));
}

TEST(DbFileBackup, RestoresFromAnArchiveAndFromAPlainFile) {
  TTestFolder folder;
  const QString db = folder.File(QStringLiteral("Firma.db"));
  Seed(db, 500);
  const QString backedUp = Dump(db);
  const QString archive = folder.File(QStringLiteral("Kopie/Firma_20261214_181500.zip"));
  QString error;
  ASSERT_TRUE(TDbFileBackup::Backup(Profile(db), archive, error)) << error.toStdString();
  const QString plain = folder.File(QStringLiteral("kopia.db"));
  ASSERT_TRUE(QFile::copy(db, plain));
  // Keeps 10 of the 500 rows, so the backed-up dump and the current dump differ.
  Sqlite(db, QStringLiteral("DELETE FROM towar WHERE id > 10;"));
  const QString changed = Dump(db);

  for (const QString& backup : {archive, plain}) {
    QStringList progress;
    const TDbRestoreResult r = TDbFileBackup::Restore(Profile(db), backup, folder.File(QStringLiteral("Bezp")),
                                                      [&](const QString& T) { progress.append(T); });
    ASSERT_TRUE(r.Success) << r.Message.toStdString();
    EXPECT_TRUE(r.SafetyBackupFile.startsWith(folder.File(QStringLiteral("Bezp/Firma_"))));
    EXPECT_TRUE(r.SafetyBackupFile.endsWith(QStringLiteral("_przed_odtworzeniem.zip")));
    EXPECT_EQ(r.Message, QStringLiteral("Odtworzono bazę danych z kopii ") + backup + QStringLiteral(". Kopia bezpieczeństwa poprzedniej bazy: ") +
                             r.SafetyBackupFile + QLatin1Char('.'));
    EXPECT_EQ(Sqlite(db, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    EXPECT_EQ(Dump(db), backedUp);
    EXPECT_EQ(EntryNames(r.SafetyBackupFile), QStringList({QStringLiteral("Firma.db")}));
    // No temporary or side files are left beside the database; the Kopie and Bezp subfolders are
    // not listed because FilesIn lists files only.
    EXPECT_EQ(FilesIn(folder.Path()), QStringList({QStringLiteral("Firma.db"), QStringLiteral("kopia.db")}));
    EXPECT_EQ(progress.first(), QStringLiteral("Rozpakowanie kopii ") + backup + QStringLiteral("..."));
    EXPECT_EQ(progress.last(), QStringLiteral("Podmiana pliku bazy danych..."));
    // The safety archive gives back the data the restore replaced.
    const TDbRestoreResult back = TDbFileBackup::Restore(Profile(db), r.SafetyBackupFile, folder.File(QStringLiteral("Bezp")), {});
    ASSERT_TRUE(back.Success) << back.Message.toStdString();
    EXPECT_EQ(Dump(db), changed);
  }
}

// The archive holds a text file first and then the database under "../x.db". Restore must pick the
// SQLite entry whatever its name and write it only to the profile's path, never outside the target
// folder.
TEST(DbFileBackup, RestoreEdgeCases) {
  TTestFolder folder;
  const QString source = folder.File(QStringLiteral("zrodlo/Inna.db"));
  QDir().mkpath(QFileInfo(source).path());
  Seed(source, 20);
  const QString sourceDump = Dump(source);
  TTestFolder target;
  const QString db = target.File(QStringLiteral("Firma.db"));

  // An entry of another name, behind a text file, given a path that climbs out of the folder.
  const QString archive = folder.File(QStringLiteral("obca.zip"));
  {
    const QString text = folder.Write(QStringLiteral("opis.txt"), "to nie jest baza");
    TZipWriter writer(archive);
    writer.AddFile(QStringLiteral("opis.txt"), text);
    writer.AddFile(QStringLiteral("../x.db"), source);
    writer.Close();
  }
  // With no database at the target and an empty safety folder, restore succeeds, makes no safety
  // archive, and the message carries no safety part.
  TDbRestoreResult r = TDbFileBackup::Restore(Profile(db), archive, QString(), {});
  ASSERT_TRUE(r.Success) << r.Message.toStdString();
  EXPECT_EQ(r.SafetyBackupFile, QString()); // nothing to keep: no database was there
  EXPECT_EQ(r.Message, QStringLiteral("Odtworzono bazę danych z kopii ") + archive + QLatin1Char('.'));
  EXPECT_EQ(Dump(db), sourceDump);
  EXPECT_EQ(FilesIn(target.Path()), QStringList({QStringLiteral("Firma.db")}));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(target.Path()).dir().filePath(QStringLiteral("x.db"))));

  // Refusals leave the database as it was.
  const QString textOnly = folder.File(QStringLiteral("tekst.zip"));
  {
    TZipWriter writer(textOnly);
    writer.AddFile(QStringLiteral("Firma.db"), folder.File(QStringLiteral("opis.txt")));
    writer.Close();
  }
  // notZip starts with the "PK" bytes but is not a valid archive; notDb is plain text with a .db
  // extension.
  const QString notZip = folder.Write(QStringLiteral("zepsuta.zip"), "PK to nie jest archiwum");
  const QString notDb = folder.Write(QStringLiteral("zepsuta.db"), "SQLite? nie");
  QByteArray damagedBytes = TTestFolder::Read(source);
  // Overwrites every 97th byte from offset 4096 on with 0x33. The header stays intact, so the file
  // still opens as SQLite while the pages after it are damaged.
  for (qsizetype i = 4096; i < damagedBytes.size(); i += 97)
    damagedBytes[i] = '\x33';
  const QString damaged = folder.Write(QStringLiteral("uszkodzona.db"), damagedBytes);
  TDbConnectionParams server = Profile(db);
  server.Provider = QStringLiteral("SQL Server");
  // The blank backup path appears untrimmed in its message, hence the two spaces. "./Firma.db"
  // names the current database through a different path and is still refused as the current file.
  const struct {
    TDbConnectionParams Params;
    QString Backup;
    QString Message;
  } cases[] = {
      {server, archive, QStringLiteral("Odtworzenie pliku bazy: obsługiwane tylko dla bazy SQLite (wybrano: SQL Server).")},
      {Profile(QStringLiteral(" ")), archive, QStringLiteral("Nie podano pliku bazy danych do odtworzenia.")},
      {Profile(db), folder.File(QStringLiteral("brak.zip")), QStringLiteral("Nie znaleziono pliku kopii ") + folder.File(QStringLiteral("brak.zip")) + QLatin1Char('.')},
      {Profile(db), QStringLiteral(" "), QStringLiteral("Nie znaleziono pliku kopii  .")},
      {Profile(db), target.File(QStringLiteral("./Firma.db")), QStringLiteral("Wskazany plik kopii jest bieżącym plikiem bazy danych.")},
      {Profile(db), textOnly, QStringLiteral("W archiwum kopii nie ma pliku bazy danych SQLite.")},
      {Profile(db), notDb, QStringLiteral("Plik kopii nie zawiera bazy danych SQLite.")},
      {Profile(db), notZip, QStringLiteral("Plik kopii nie jest poprawnym archiwum ZIP: ")},
      {Profile(db), damaged, QStringLiteral("Baza z kopii jest uszkodzona - odtworzenie przerwane: ")},
  };
  for (const auto& c : cases) {
    r = TDbFileBackup::Restore(c.Params, c.Backup, QString(), {});
    EXPECT_FALSE(r.Success) << c.Backup.toStdString();
    EXPECT_TRUE(r.Message.startsWith(c.Message)) << r.Message.toStdString();
    EXPECT_EQ(r.SafetyBackupFile, QString());
    // Every refusal leaves the restored database from above unchanged and the target folder
    // holding only Firma.db.
    EXPECT_EQ(Dump(db), sourceDump);
    EXPECT_EQ(FilesIn(target.Path()), QStringList({QStringLiteral("Firma.db")})) << c.Backup.toStdString();
  }
}

TEST(DbFileBackup, SideFilesMoveWithTheirDatabase) {
  TTestFolder folder;
  const QString db = folder.File(QStringLiteral("Firma.db"));
  Seed(db, 50);
  const QString other = folder.File(QStringLiteral("Inna.db"));
  Seed(other, 5);
  {
    // The helper commits two rows in WAL mode with automatic checkpoints off and is killed, so
    // those rows exist only in the -wal file.
    THelper child({QStringLiteral("wal"), db});
    ASSERT_EQ(child.Line(), QStringLiteral("PAUSED"));
  } // killed with its rows only in the log
  ASSERT_TRUE(QFileInfo::exists(db + QStringLiteral("-wal")));

  // A swap made to fail gives the old database back with its log.
  {
    THookGuard guard;
    // Throwing at the "place" step makes the swap fail after the safety archive has been written.
    TDbFileBackup::StepHook() = [](const QString& AStep, const QString&) {
      if (AStep == QLatin1String("place"))
        throw EInOutError(QStringLiteral("dysk odłączony"));
    };
    const TDbRestoreResult r = TDbFileBackup::Restore(Profile(db), other, folder.File(QStringLiteral("Bezp")), {});
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.Message, QStringLiteral("Nie można odtworzyć bazy danych: dysk odłączony"));
    // The safety archive exists even though the swap failed, and the old database is back together
    // with its -wal file and with no ".poprzednia" or ".odtwarzana" files left over.
    EXPECT_FALSE(r.SafetyBackupFile.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(db + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(db + QStringLiteral(".poprzednia")));
    EXPECT_FALSE(QFileInfo::exists(db + QStringLiteral(".odtwarzana")));
  }
  ASSERT_TRUE(QFileInfo::exists(db + QStringLiteral("-wal")));

  // The safety archive holds the log; restoring it brings the committed rows back.
  const TDbRestoreResult r = TDbFileBackup::Restore(Profile(db), other, folder.File(QStringLiteral("Bezp")), {});
  ASSERT_TRUE(r.Success) << r.Message.toStdString();
  EXPECT_EQ(RowCount(db), 5);
  const QStringList entries = EntryNames(r.SafetyBackupFile);
  EXPECT_TRUE(entries.contains(QStringLiteral("Firma.db-wal"))) << entries.join(QLatin1Char(' ')).toStdString();
  // The database file is the first entry of the safety archive, and its log is stored beside it.
  EXPECT_EQ(entries.first(), QStringLiteral("Firma.db"));
  for (const char* suffix : {"-wal", "-shm", "-journal", ".poprzednia", ".odtwarzana"})
    EXPECT_FALSE(QFileInfo::exists(db + QString::fromLatin1(suffix))) << suffix;

  const TDbRestoreResult back = TDbFileBackup::Restore(Profile(db), r.SafetyBackupFile, folder.File(QStringLiteral("Bezp")), {});
  ASSERT_TRUE(back.Success) << back.Message.toStdString();
  // 50 seeded rows plus the 2 rows from the log gives 52. Ids 51 and 52 follow the seeded 1 to 50,
  // so row 52 is the helper's second insert.
  EXPECT_EQ(RowCount(db), 52);
  EXPECT_EQ(Sqlite(db, QStringLiteral("SELECT nazwa FROM towar WHERE id = 52;")), QStringLiteral("Z dziennika 2"));
  EXPECT_EQ(Sqlite(db, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
}

// Restore refuses while another process has the database open, whether it holds a plain connection
// or a write lock, and succeeds once both are gone.
TEST(DbFileBackup, RestoreRefusesADatabaseInUse) {
  TTestFolder folder;
  const QString db = folder.File(QStringLiteral("Firma.db"));
  Seed(db, 10);
  const QString other = folder.File(QStringLiteral("Inna.db"));
  Seed(other, 4);
  const QString inUse = QStringLiteral("Nie można podmienić pliku bazy - baza jest otwarta (zamknij program i połączenia z bazą, a "
                                       "następnie spróbuj ponownie).");
  {
    THelper holder({QStringLiteral("hold"), db});
    ASSERT_EQ(holder.Line(), QStringLiteral("PAUSED"));
    const TDbRestoreResult r = TDbFileBackup::Restore(Profile(db), other, QString(), {});
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.Message, inUse);
  }
  {
    QProcess sqlite;
    // stdbuf -oL makes sqlite3 flush each line through the pipe, so "gotowe" arrives while the
    // BEGIN IMMEDIATE transaction is still open.
    sqlite.start(QStringLiteral("stdbuf"), {QStringLiteral("-oL"), QStringLiteral("sqlite3"), db});
    sqlite.write("BEGIN IMMEDIATE;\nSELECT 'gotowe';\n");
    while (!sqlite.canReadLine() && sqlite.state() != QProcess::NotRunning)
      sqlite.waitForReadyRead(30000);
    ASSERT_EQ(QString::fromUtf8(sqlite.readLine()).trimmed(), QStringLiteral("gotowe"));
    const TDbRestoreResult r = TDbFileBackup::Restore(Profile(db), other, QString(), {});
    EXPECT_EQ(r.Message, inUse);
    sqlite.kill();
    sqlite.waitForFinished(30000);
  }
  const TDbRestoreResult r = TDbFileBackup::Restore(Profile(db), other, QString(), {});
  EXPECT_TRUE(r.Success) << r.Message.toStdString();
  EXPECT_EQ(RowCount(db), 4);
}
