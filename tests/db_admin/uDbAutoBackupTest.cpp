// The automatic backup: settings in the program parameters, the rules, pruning, and Run for SQLite on
// real files and for SQL Server over the scripted server.
#include "db/uProgramParameters.h"
#include "db_admin/uDbAutoBackup.h"
#include "db_admin/uDbFileBackup.h"
#include "db_admin/uDbZipBackup.h"
#include "platform/uDbConnection.h"
#include "platform/uPlatformFolderAccess.h"
#include "platform/uPlatformOs.h"
#include "platform/uPlatformZip.h"
#include "tests/support/uTestEnvironment.h"
#include "tests/support/uTestFolders.h"
#include "tests/support/uTestScriptedSqlServer.h"
#include "uDbAdminTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

TDbConnectionParams SqliteProfile(const QString& APath) {
  TDbConnectionParams p;
  p.Provider = QStringLiteral("SQLite");
  p.Database = APath;
  return p;
}

// The shared profile names the database Firma, which is why the server backup files in these tests
// start with Firma_.
TDbConnectionParams ServerProfile() { return DbAdminServerProfile(); }

// A SQLite file with the parameter table.
std::unique_ptr<TDbConnection> ParameterDatabase(const QString& APath) {
  // Opens the SQLite file, creating it through the ForceCreateDatabase option, and adds the
  // parameter table only when it is missing, so the same path can be opened again. The caller owns
  // the returned connection.
  auto c = std::make_unique<TDbConnection>();
  c->SetProviderName(QStringLiteral("SQLite"));
  c->SetDatabase(APath);
  c->SetSpecificOptionsText(QStringLiteral("SQLite.ForceCreateDatabase=True"));
  c->Connect();
  if (!c->GetTableNames().contains(QStringLiteral("parametr_programu")))
    c->ExecSQL(ProgramParametersTableSql(*c));
  return c;
}

void Seed(const QString& APath, int ARows) {
  auto c = ParameterDatabase(APath);
  // IF NOT EXISTS lets Seed run twice on one file; each call appends ARows more rows, named Towar
  // 0 to Towar ARows-1.
  c->ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS towar (id INTEGER PRIMARY KEY, nazwa TEXT)"));
  for (int i = 0; i < ARows; ++i)
    c->ExecSQL(QStringLiteral("INSERT INTO towar (nazwa) VALUES ('Towar %1')").arg(i));
}

QStringList FilesIn(const QString& AFolder) {
  // Returns bare file names only, without subfolders; sorting makes whole-list comparisons
  // independent of directory order.
  QStringList files = QDir(AFolder).entryList(QDir::Files);
  files.sort();
  return files;
}

// A fixed "current" moment, one minute after midnight, so the due, reminder and day-count rules
// give the same answer on every run.
const QDateTime Now(QDate(2026, 12, 14), QTime(0, 1));

} // namespace

TEST(DbAutoBackupSettings, ReadRulesAndSaving) {
  TTestFolder folder;
  auto c = ParameterDatabase(folder.File(QStringLiteral("p.db")));
  TProgramParameters parameters(c.get());
  // These are the defaults when no backup parameter is stored: enabled, daily, 14 copies kept, a
  // reminder after 7 days, and no zip.
  const TDbAutoBackupSettings defaults = TDbAutoBackup::LoadSettings(parameters);
  EXPECT_TRUE(defaults.Enabled);
  EXPECT_EQ(defaults.Frequency, bfDaily);
  EXPECT_EQ(defaults.KeepCount, 14);
  EXPECT_EQ(defaults.ReminderDays, 7);
  EXPECT_FALSE(defaults.Zip);
  // A stored frequency that is out of range, not a number, or negative falls back to daily instead
  // of failing.
  for (const char* frequency : {"3", "x", "-1"}) {
    parameters.SetString(QStringLiteral("kopia_czestotliwosc"), QString::fromLatin1(frequency));
    EXPECT_EQ(TDbAutoBackup::LoadSettings(parameters).Frequency, bfDaily) << frequency;
  }
  // Values are trimmed before use, so " 2 " reads as weekly. A count of 400 copies and -5 days are
  // out of range and read as the defaults 14 and 7.
  parameters.SetString(QStringLiteral("kopia_czestotliwosc"), QStringLiteral(" 2 "));
  parameters.SetString(QStringLiteral("kopia_liczba_zachowanych"), QStringLiteral("400"));
  parameters.SetString(QStringLiteral("kopia_przypomnienie_dni"), QStringLiteral("-5"));
  parameters.SetString(QStringLiteral("kopia_katalog"), QStringLiteral("  /srv/kopie "));
  TDbAutoBackupSettings read = TDbAutoBackup::LoadSettings(parameters);
  EXPECT_EQ(read.Frequency, bfWeekly);
  EXPECT_EQ(read.KeepCount, 14);
  EXPECT_EQ(read.ReminderDays, 7);
  EXPECT_EQ(read.Directory, QStringLiteral("/srv/kopie"));

  TDbAutoBackupSettings invalid;
  invalid.Directory = QStringLiteral("Kopie");
  // A relative folder fails validation before anything is written: the raw stored folder, spaces
  // included, is unchanged, and kopia_zip still does not exist.
  EXPECT_THROW(TDbAutoBackup::SaveSettings(parameters, invalid), EProgramParameterError);
  EXPECT_EQ(parameters.GetString(QStringLiteral("kopia_katalog")), QStringLiteral("  /srv/kopie "));
  EXPECT_FALSE(parameters.Exists(QStringLiteral("kopia_zip")));

  TDbAutoBackupSettings valid;
  valid.Enabled = false;
  valid.Frequency = bfEveryClose;
  valid.Directory = QStringLiteral(" c:\\kopie ");
  valid.KeepCount = 3;
  valid.ReminderDays = 0;
  valid.Zip = true;
  TScriptedSqlServer server;
  TProgramParameters scripted(&server.Connection());
  TDbAutoBackup::SaveSettings(scripted, valid);
  QStringList names;
  // Each UPDATE binds the parameter name as its last value, so collecting those values gives the
  // six names written, in order.
  for (const TScriptedStatement& s : server.Matching(QStringLiteral("UPDATE parametr_programu")))
    names.append(s.Values().last().toString());
  EXPECT_EQ(names, QStringList({"kopia_automatyczna", "kopia_czestotliwosc", "kopia_katalog", "kopia_liczba_zachowanych",
                                "kopia_przypomnienie_dni", "kopia_zip"}));
  // This is a round trip through the SQLite parameters; the folder comes back trimmed.
  TDbAutoBackup::SaveSettings(parameters, valid);
  read = TDbAutoBackup::LoadSettings(parameters);
  EXPECT_FALSE(read.Enabled);
  EXPECT_EQ(read.Frequency, bfEveryClose);
  EXPECT_EQ(read.Directory, QStringLiteral("c:\\kopie"));
  EXPECT_EQ(read.KeepCount, 3);
  EXPECT_EQ(read.ReminderDays, 0);
  EXPECT_TRUE(read.Zip);
  EXPECT_EQ(TDbAutoBackup::FrequencyCaption(bfWeekly), QStringLiteral("Raz w tygodniu (przy zamknięciu programu)"));
  // A frequency value with no meaning gives an empty caption. Provider support is matched in any
  // case and excludes SQL Server Compact.
  EXPECT_EQ(TDbAutoBackup::FrequencyCaption(3), QString());
  EXPECT_TRUE(TDbAutoBackup::IsSupportedProvider(QStringLiteral("sqlite")));
  EXPECT_FALSE(TDbAutoBackup::IsSupportedProvider(QStringLiteral("SQL Server Compact")));
}

TEST(DbAutoBackupSettings, Validation) {
  const QString fullPath = QStringLiteral("Katalog kopii: podaj pełną ścieżkę (baza SQL Server - na komputerze z serwerem), np. "
                                          "C:\\Kopie lub \\\\serwer\\kopie.");
  const struct {
    QString Directory;
    int Keep, Reminder;
    QString Message;
  } cases[] = {
      {QString(), 14, 7, QString()},
      {QStringLiteral("Kopie"), 14, 7, fullPath},
      {QStringLiteral("C:"), 14, 7, fullPath},
      {QStringLiteral("c:\\kopie"), 14, 7, QString()},
      {QStringLiteral("\\\\serwer\\kopie"), 14, 7, QString()},
      {QStringLiteral("/srv/kopie"), 14, 7, QString()},
      {QStringLiteral("/") + QString(260, QLatin1Char('k')), 14, 7, QStringLiteral("Katalog kopii: najwyżej 260 znaków.")},
      {QStringLiteral("Kopie"), 400, -1, fullPath},
      {QString(), 366, -1, QStringLiteral("Liczba zachowanych kopii: od 0 do 365 (0 - bez usuwania starych kopii).")},
      {QString(), 0, 366, QStringLiteral("Przypomnienie o kopii: od 0 do 365 dni (0 - bez przypomnienia).")},
  };
  // Validate returns true exactly when it leaves an empty message, and in every case it overwrites
  // "stare". An empty folder passes, a drive letter alone is not a full path, and "/" plus 260
  // characters is 261, one over the limit. When folder, count and reminder are all wrong, the
  // folder message is the one given.
  for (const auto& c : cases) {
    TDbAutoBackupSettings s;
    s.Directory = c.Directory;
    s.KeepCount = c.Keep;
    s.ReminderDays = c.Reminder;
    QString message = QStringLiteral("stare");
    EXPECT_EQ(TDbAutoBackup::Validate(s, message), c.Message.isEmpty()) << c.Directory.toStdString();
    EXPECT_EQ(message, c.Message) << c.Directory.toStdString();
  }
}

TEST(DbAutoBackupRules, DueReminderAndLastBackupText) {
  TDbAutoBackupSettings s;
  const struct {
    TDbBackupFrequency Frequency;
    QDateTime Last;
    bool Due;
  } cases[] = {
      {bfDaily, QDateTime(QDate(2026, 12, 13), QTime(23, 59)), true},
      {bfDaily, QDateTime(QDate(2026, 12, 14), QTime(0, 0)), false},
      {bfWeekly, Now.addSecs(-(6 * 24 + 23) * 3600), false},
      {bfWeekly, Now.addDays(-7), true},
      {bfEveryClose, Now, true},
      {bfWeekly, QDateTime(), true},
  };
  // Daily compares calendar days: 23:59 the day before is due after only two minutes, while 00:00
  // today is not. Weekly counts elapsed time: 6 days 23 hours back is already seven dates earlier
  // yet not due, while 7 full days is. Every-close is due even for a copy made at Now, and with no
  // copy yet weekly is due.
  for (const auto& c : cases) {
    s.Frequency = c.Frequency;
    EXPECT_EQ(s.IsDue(c.Last, Now), c.Due) << c.Frequency << " " << c.Last.toString().toStdString();
  }
  // Disabling stops IsDue but not the reminder. With no copy, or a copy 7 days old, the reminder
  // is due; at 6 days it is not. ReminderDays 0 turns it off, even when no copy was ever made.
  s.Enabled = false;
  EXPECT_FALSE(s.IsDue(QDateTime(), Now));
  EXPECT_TRUE(s.ReminderDue(QDateTime(), Now));
  EXPECT_TRUE(s.ReminderDue(Now.addDays(-7), Now));
  EXPECT_FALSE(s.ReminderDue(Now.addDays(-6), Now));
  s.ReminderDays = 0;
  EXPECT_FALSE(s.ReminderDue(QDateTime(), Now));

  // The day count follows calendar dates, not elapsed hours: a copy from 23:30 the day before, 31
  // minutes earlier, reads as 1 day ago, and one from 00:00 today reads as 0 days.
  EXPECT_EQ(TDbAutoBackup::LastBackupText(QDateTime(), Now), QStringLiteral("Nie wykonano jeszcze żadnej kopii bazy danych."));
  EXPECT_EQ(TDbAutoBackup::LastBackupText(QDateTime(QDate(2026, 12, 14), QTime(0, 0)), Now),
            QStringLiteral("Ostatnia kopia bazy danych: 2026-12-14 00:00 (0 dni temu)."));
  EXPECT_EQ(TDbAutoBackup::LastBackupText(QDateTime(QDate(2026, 12, 13), QTime(23, 30)), Now),
            QStringLiteral("Ostatnia kopia bazy danych: 2026-12-13 23:30 (1 dzień temu)."));
  EXPECT_EQ(TDbAutoBackup::LastBackupText(QDateTime(QDate(2026, 12, 1), QTime(8, 5)), Now),
            QStringLiteral("Ostatnia kopia bazy danych: 2026-12-01 08:05 (13 dni temu)."));

  // Both the folder and the server name are trimmed; with an empty server name, the text leaves
  // out the computer and goes straight to the advice.
  EXPECT_EQ(TDbAutoBackup::NetworkFolderHint(QStringLiteral(" Z:\\Kopie "), QStringLiteral(" SRV1 ")),
            QStringLiteral("Katalog kopii Z:\\Kopie jest na dysku sieciowym tego komputera, a plik kopii zapisuje SQL Server na komputerze "
                           "SRV1 - podaj katalog widoczny dla serwera (np. na komputerze z serwerem) albo wykonuj kopię na komputerze z SQL Server."));
  EXPECT_TRUE(TDbAutoBackup::NetworkFolderHint(QStringLiteral("Z:\\K"), QString()).contains(QStringLiteral("zapisuje SQL Server - podaj")));
}

TEST(DbAutoBackupRules, FilesToDeleteKeepsTheNewestAutomaticCopies) {
  const QStringList files = {"/k/Firma_20261201_100000_auto.zip", "/k/Firma_20261203_100000_auto.zip", "/k/Firma_20261205_100000.zip",
                             "/k/FIRMA_20261202_100000_AUTO.zip", "/k/Firma_20261204_100000_auto.zip", "/k/Firma_20261206_100000.zip",
                             "/k/Firma_20261205_100000_auto.zip", "/k/Inna_20261101_100000_auto.zip"};
  // Only automatic copies of this database count, with the name and suffix matched in any case;
  // the manual copies and Inna's copy are ignored. Of the five automatic Firma copies, the three
  // newest stay, and the two oldest are returned newest first.
  EXPECT_EQ(TDbAutoBackup::FilesToDelete(files, QStringLiteral("Firma"), 3, QStringLiteral(".zip")),
            QStringList({"/k/FIRMA_20261202_100000_AUTO.zip", "/k/Firma_20261201_100000_auto.zip"}));
  // A keep count of 0 turns pruning off, keeping 5 of five deletes nothing, and an empty database
  // name matches nothing.
  EXPECT_TRUE(TDbAutoBackup::FilesToDelete(files, QStringLiteral("Firma"), 0, QStringLiteral(".zip")).isEmpty());
  EXPECT_TRUE(TDbAutoBackup::FilesToDelete(files, QStringLiteral("Firma"), 5, QStringLiteral(".zip")).isEmpty());
  EXPECT_TRUE(TDbAutoBackup::FilesToDelete(files, QString(), 1, QStringLiteral(".zip")).isEmpty());

  QStringList many;
  // Names without a folder still count, even when their eight digits are not real dates: 10000
  // copies with 14 kept leave 9986 to delete. The time is only printed, not asserted.
  for (int i = 0; i < 10000; ++i)
    many.append(QStringLiteral("Firma_2026%1_100000_auto.zip").arg(i, 4, 10, QLatin1Char('0')));
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(TDbAutoBackup::FilesToDelete(many, QStringLiteral("Firma"), 14, QStringLiteral(".zip")).size(), 9986);
  std::printf("FilesToDelete over 10000 names: %lld ms\n", static_cast<long long>(clock.elapsed()));
}

TEST(DbAutoBackupRules, PruningKeepsToItsOwnDatabase) {
  TTestFolder folder;
  const QString db = folder.File(QStringLiteral("Varenta.db"));
  const QString sqlite = folder.File(QStringLiteral("Varenta.sqlite"));
  Seed(db, 2);
  Seed(sqlite, 2);
  const QString kopie = folder.File(QStringLiteral("Kopie"));
  // Five days, each with one copy of each database, give ten automatic copies; with the manual
  // copy below, the folder holds eleven files.
  for (int day = 1; day <= 5; ++day) {
    for (const QString& file : {db, sqlite}) {
      // The two databases' copies alternate in time, so the name alone cannot tell them apart.
      const QDateTime at(QDate(2026, 12, day), QTime(file == db ? 10 : 11, 0));
      QString error;
      ASSERT_TRUE(TDbFileBackup::Backup(SqliteProfile(file), TDbFileBackup::BackupFileName(kopie, file, at, QStringLiteral("auto")), error));
    }
  }
  folder.Write(QStringLiteral("Kopie/Varenta_20261130_100000.zip"), "PK"); // a manual copy
  TDbAutoBackupResult result;
  // The last argument names the database file the copies belong to, so only Varenta.db copies are
  // pruned: its two oldest, from days 1 and 2 at 10:00, which leaves nine files.
  TDbAutoBackup::DeleteOldCopies(kopie, QStringLiteral("Varenta"), 3, {}, result, QStringLiteral("Varenta.db"));
  EXPECT_EQ(result.DeletedCount, 2);
  EXPECT_EQ(result.Warning, QString());
  QStringList left = FilesIn(kopie);
  EXPECT_EQ(left.size(), 9);
  EXPECT_FALSE(left.contains(QStringLiteral("Varenta_20261201_100000_auto.zip")));
  EXPECT_FALSE(left.contains(QStringLiteral("Varenta_20261202_100000_auto.zip")));
  EXPECT_TRUE(left.contains(QStringLiteral("Varenta_20261201_110000_auto.zip")));
  // The same result object is reused, so DeletedCount adds up: two more deletions for
  // Varenta.sqlite make 4, and seven files remain, the manual copy among them.
  TDbAutoBackup::DeleteOldCopies(kopie, QStringLiteral("Varenta"), 3, {}, result, QStringLiteral("Varenta.sqlite"));
  EXPECT_EQ(result.DeletedCount, 4);
  left = FilesIn(kopie);
  EXPECT_EQ(left, QStringList({"Varenta_20261130_100000.zip", "Varenta_20261203_100000_auto.zip", "Varenta_20261203_110000_auto.zip",
                               "Varenta_20261204_100000_auto.zip", "Varenta_20261204_110000_auto.zip", "Varenta_20261205_100000_auto.zip",
                               "Varenta_20261205_110000_auto.zip"}));
  TDbAutoBackupResult none;
  // Keep 0 deletes nothing, and a missing folder is reported as a warning instead of a failure.
  TDbAutoBackup::DeleteOldCopies(kopie, QStringLiteral("Varenta"), 0, {}, none, QStringLiteral("Varenta.db"));
  EXPECT_EQ(none.DeletedCount, 0);
  TDbAutoBackup::DeleteOldCopies(folder.File(QStringLiteral("brak")), QStringLiteral("Varenta"), 3, {}, none);
  EXPECT_TRUE(none.Warning.startsWith(QStringLiteral("Nie usunięto starych kopii: "))) << none.Warning.toStdString();
}

TEST(DbAutoBackupRules, AFailedDeletionOnlyWarnsOnce) {
  TTestFolder folder;
  // Five automatic copies with one kept means four deletions; two of these files are made
  // immutable below, so only two deletions can succeed.
  for (int day = 1; day <= 5; ++day)
    folder.Write(QStringLiteral("Firma_2026120%1_100000_auto.zip").arg(day), "PK");
  // Immutable files cannot be deleted, not even by root.
  for (int day = 1; day <= 2; ++day)
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder.File(QStringLiteral("Firma_2026120%1_100000_auto.zip").arg(day))}) != 0)
      GTEST_SKIP() << "chattr is not available here";
  TDbAutoBackupResult result;
  TDbAutoBackup::DeleteOldCopies(folder.Path(), QStringLiteral("Firma"), 1, {}, result);
  // The flag is cleared before any check, so the files are deletable again whatever the checks
  // find.
  for (int day = 1; day <= 2; ++day)
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder.File(QStringLiteral("Firma_2026120%1_100000_auto.zip").arg(day))});
  // The two failures do not stop the other two deletions; they produce a warning. Three files
  // remain: the newest and the two locked ones.
  EXPECT_EQ(result.DeletedCount, 2);
  EXPECT_TRUE(result.Warning.startsWith(QStringLiteral("Nie usunięto starych kopii: "))) << result.Warning.toStdString();
  EXPECT_EQ(FilesIn(folder.Path()).size(), 3);
}

TEST(DbAutoBackupRun, SqliteBackupIntoItsFolderThenPrunes) {
  TTestFolder folder;
  const QString db = folder.File(QStringLiteral("Firma.db"));
  Seed(db, 10);
  const QString kopie = folder.File(QStringLiteral("Kopie"));
  QString backupError;
  // Three earlier automatic copies plus the new one make four, so keeping 2 deletes the two
  // oldest.
  for (int day = 1; day <= 3; ++day)
    ASSERT_TRUE(TDbFileBackup::Backup(
        SqliteProfile(db), TDbFileBackup::BackupFileName(kopie, db, QDateTime(QDate(2026, 1, day), QTime(9, 0)), QStringLiteral("auto")),
        backupError));
  TDbAutoBackupSettings s;
  s.KeepCount = 2;
  QStringList progress;
  // Run reports progress through the callback twice: once before the copy and once before pruning.
  const TDbAutoBackupResult r = TDbAutoBackup::Run(SqliteProfile(db), s, [&](const QString& T) { progress.append(T); });
  ASSERT_TRUE(r.Success) << r.Message.toStdString();
  // With no folder in the settings, the copy goes to the Kopie folder next to the database file.
  EXPECT_TRUE(r.FileName.startsWith(kopie + QStringLiteral("/Firma_")));
  EXPECT_TRUE(r.FileName.endsWith(QStringLiteral("_auto.zip")));
  EXPECT_EQ(r.Message, QStringLiteral("Wykonano kopię bazy danych: ") + r.FileName + QLatin1Char('.'));
  EXPECT_EQ(r.DeletedCount, 2);
  EXPECT_EQ(FilesIn(kopie), QStringList({QStringLiteral("Firma_20260103_090000_auto.zip"), QFileInfo(r.FileName).fileName()}));
  EXPECT_EQ(progress, QStringList({QStringLiteral("Kopia bazy danych do pliku ") + r.FileName + QStringLiteral("..."),
                                   QStringLiteral("Usuwanie najstarszych kopii automatycznych...")}));
  QDateTime last;
  QString error;
  // For SQLite, the last backup time is the time of the newest archive in that folder.
  ASSERT_TRUE(TDbAutoBackup::LastBackupTime(SqliteProfile(db), QString(), last, error));
  EXPECT_EQ(last, TDbFileBackup::NewestArchiveTime(kopie, db));
  EXPECT_TRUE(last.isValid());
  // A path of only spaces counts as no database file.
  EXPECT_FALSE(TDbAutoBackup::LastBackupTime(SqliteProfile(QStringLiteral(" ")), QString(), last, error));
  EXPECT_EQ(error, QStringLiteral("Nie podano pliku bazy danych."));

  // Run validates the settings first, so a relative folder ends the run with the validation
  // message.
  s.Directory = QStringLiteral("Kopie");
  EXPECT_EQ(TDbAutoBackup::Run(SqliteProfile(db), s, {}).Message.left(30), QStringLiteral("Katalog kopii: podaj pełną ści"));
}

namespace {

// A server that answers the backup statements; AComputer is where it runs.
void ScriptServer(TScriptedSqlServer& AServer, const QString& AComputer) {
  // The first column of the row is the computer the server runs on. The zip test below shows that
  // Run chooses between a zip here and a .bak on the server based on this name.
  AServer.On(QStringLiteral("ComputerNamePhysicalNetBIOS"))
      .Rows({"a", "b", "c", "d"}, {{AComputer, 3, QStringLiteral("Enterprise Edition"), QStringLiteral("16.0.1000.6")}});
  AServer.On(QStringLiteral("sys.databases")).Scalar(1);
  AServer.On(QStringLiteral("InstanceDefaultBackupPath")).Scalar(QStringLiteral("D:\\SQL\\Backup"));
  // The listing holds three automatic copies and one manual copy; it stays the same after a backup
  // is made.
  AServer.On(QStringLiteral("xp_dirtree"))
      .Rows({"subdirectory", "depth", "file"}, {{QStringLiteral("Firma_20261201_100000_auto.bak"), 1, 1},
                                                {QStringLiteral("Firma_20261202_100000_auto.bak"), 1, 1},
                                                {QStringLiteral("Firma_20261203_100000.bak"), 1, 1},
                                                {QStringLiteral("Firma_20261204_100000_auto.bak"), 1, 1}});
}

} // namespace

TEST(DbAutoBackupRun, ServerBackupIntoTheDefaultFolderPrunedOnTheServer) {
  TScriptedSqlServer server;
  ScriptServer(server, QStringLiteral("SRV1"));
  TDbAutoBackupSettings s;
  s.KeepCount = 2;
  // Without a folder, the copy goes to the server's default backup path.
  const TDbAutoBackupResult r = TDbAutoBackup::Run(ServerProfile(), s, {});
  ASSERT_TRUE(r.Success) << r.Message.toStdString();
  EXPECT_TRUE(r.FileName.startsWith(QStringLiteral("D:\\SQL\\Backup\\Firma_")));
  EXPECT_TRUE(r.FileName.endsWith(QStringLiteral("_auto.bak")));
  // With these scripted server facts, the backup statement asks for compression.
  EXPECT_TRUE(server.Matching(QStringLiteral("BACKUP DATABASE")).at(0).Sql.contains(QStringLiteral(", COMPRESSION")));
  EXPECT_EQ(server.Matching(QStringLiteral("xp_dirtree")).at(0).ParamsText(), QStringLiteral("'D:\\SQL\\Backup'"));
  const auto deleted = server.Matching(QStringLiteral("xp_delete_file"));
  // The listing has three automatic copies and the new backup is not among them, so keeping 2
  // deletes only the oldest one.
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted.at(0).ParamsText(), QStringLiteral("'D:\\SQL\\Backup\\Firma_20261201_100000_auto.bak'"));
  EXPECT_EQ(r.DeletedCount, 1);

  // Deletion now fails. Keeping 1 attempts two deletions and both are refused, so xp_delete_file
  // has run 1 + 2 = 3 times. The backup still counts as a success, with a warning and nothing
  // deleted.
  server.On(QStringLiteral("xp_delete_file")).Error(QStringLiteral("Access is denied."));
  s.KeepCount = 1;
  s.Directory = QStringLiteral("E:\\Kopie");
  const TDbAutoBackupResult warned = TDbAutoBackup::Run(ServerProfile(), s, {});
  EXPECT_TRUE(warned.Success);
  EXPECT_EQ(warned.DeletedCount, 0);
  EXPECT_TRUE(warned.Warning.startsWith(QStringLiteral("Nie usunięto starych kopii: Usunięcie kopii: "))) << warned.Warning.toStdString();
  EXPECT_EQ(server.Matching(QStringLiteral("xp_delete_file")).size(), 3u);
}

TEST(DbAutoBackupRun, ZipOnThisComputerAndBakOnAnother) {
  TTestFolder data;
  // XDG_DATA_HOME points at a temporary folder while this test runs.
  TEnvOverride xdg("XDG_DATA_HOME", data.Path());
  TTestFolder folder;
  {
    TScriptedSqlServer server;
    // The server reports this computer's name, so zip mode applies.
    ScriptServer(server, PlatformComputerName());
    // The reply writes 5000 bytes to the path bound as the first parameter, so the backup file
    // really exists on this computer.
    server.On(QStringLiteral("BACKUP DATABASE")).Reply([](const TScriptedStatement& S) {
      QFile file(S.Params.at(0).Text);
      file.open(QIODevice::WriteOnly);
      file.write(QByteArray(5000, 'b'));
      return TScriptedResult();
    });
    TDbAutoBackupSettings s;
    s.Zip = true;
    // The trailing slash still yields a single separator before Firma_.
    s.Directory = folder.File(QStringLiteral("Zip/"));
    const TDbAutoBackupResult r = TDbAutoBackup::Run(ServerProfile(), s, {});
    ASSERT_TRUE(r.Success) << r.Message.toStdString();
    EXPECT_TRUE(r.FileName.startsWith(folder.File(QStringLiteral("Zip/Firma_"))));
    EXPECT_TRUE(r.FileName.endsWith(QStringLiteral("_auto.zip")));
    EXPECT_TRUE(QFileInfo::exists(r.FileName));
    // Pruning in zip mode does not list the server's folder.
    EXPECT_TRUE(server.Matching(QStringLiteral("xp_dirtree")).empty());
  }
  {
    TScriptedSqlServer server;
    // The server runs on another computer, so Run falls back to a .bak on the server and says so
    // in the warning; KeepCount 0 skips pruning.
    ScriptServer(server, QStringLiteral("SRV-ZDALNY"));
    TDbAutoBackupSettings s;
    s.Zip = true;
    s.KeepCount = 0;
    const TDbAutoBackupResult r = TDbAutoBackup::Run(ServerProfile(), s, {});
    ASSERT_TRUE(r.Success) << r.Message.toStdString();
    EXPECT_TRUE(r.FileName.endsWith(QStringLiteral("_auto.bak")));
    EXPECT_EQ(r.Warning, QStringLiteral("Kopia w pliku ZIP wymaga SQL Server na tym komputerze (serwer działa na komputerze SRV-ZDALNY) - "
                                        "wykonano kopię .bak na serwerze."));
  }
  {
    TScriptedSqlServer server;
    ScriptServer(server, QStringLiteral("SRV-ZDALNY"));
    // When a backup to a network share fails, the message ends with the hint that names the
    // server's computer.
    server.On(QStringLiteral("BACKUP DATABASE")).Error(QStringLiteral("Cannot open backup device"));
    TDbAutoBackupSettings s;
    s.Directory = QStringLiteral("\\\\nas\\kopie");
    const TDbAutoBackupResult r = TDbAutoBackup::Run(ServerProfile(), s, {});
    EXPECT_FALSE(r.Success);
    EXPECT_TRUE(r.Message.startsWith(QStringLiteral("Kopia bazy danych: "))) << r.Message.toStdString();
    EXPECT_TRUE(r.Message.endsWith(TDbAutoBackup::NetworkFolderHint(s.Directory, QStringLiteral("SRV-ZDALNY")))) << r.Message.toStdString();
  }
  {
    TScriptedSqlServer server;
    ScriptServer(server, QString()); // a server that does not name its computer
    // With no computer name, the hint leaves the name out.
    server.On(QStringLiteral("BACKUP DATABASE")).Error(QStringLiteral("Cannot open backup device"));
    TDbAutoBackupSettings s;
    s.Directory = QStringLiteral("\\\\nas\\kopie");
    const TDbAutoBackupResult r = TDbAutoBackup::Run(ServerProfile(), s, {});
    EXPECT_FALSE(r.Success);
    EXPECT_TRUE(r.Message.endsWith(QStringLiteral(" zapisuje SQL Server - podaj katalog widoczny dla serwera (np. na komputerze z serwerem) "
                                                  "albo wykonuj kopię na komputerze z SQL Server.")))
        << r.Message.toStdString();
  }
}

TEST(DbAutoBackupRun, ProfileSettingsAndZipMode) {
  TDbAutoBackupSettings s;
  QString error;
  TDbConnectionParams sqlite = SqliteProfile(QStringLiteral("/x.db"));
  // Profile settings can be read only from a SQL Server database, and a failed connection gives an
  // error with the settings prefix.
  EXPECT_FALSE(TDbAutoBackup::LoadProfileSettings(sqlite, s, error));
  EXPECT_EQ(error, QStringLiteral("Ustawienia kopii: wybierz bazę SQL Server."));
  TScriptedSqlServer server;
  server.FailNextConnect(QStringLiteral("Login failed"));
  EXPECT_FALSE(TDbAutoBackup::LoadProfileSettings(ServerProfile(), s, error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Nie można odczytać ustawień kopii: "))) << error.toStdString();

  // A SQLite profile never uses zip mode and gets no warning.
  EXPECT_FALSE(TDbAutoBackup::ZipMode(sqlite).Active);
  EXPECT_EQ(TDbAutoBackup::ZipMode(sqlite).Warning, QString());
  // Sets up answers for parameter lookups: kopia_zip gets AZip, kopia_katalog gets AFolder when
  // one is given, and any other name finds no row.
  auto parameters = [&](const QString& AZip, const QString& AFolder) {
    server.On(QStringLiteral("FROM parametr_programu WHERE nazwa = ?")).Reply([=](const TScriptedStatement& S) {
      const QString name = S.Values().at(0).toString();
      if (name == QLatin1String("kopia_zip"))
        return TScriptedResult::Table({"wartosc"}, {{AZip}});
      if (name == QLatin1String("kopia_katalog") && !AFolder.isEmpty())
        return TScriptedResult::Table({"wartosc"}, {{AFolder}});
      return TScriptedResult::Table({"wartosc"}, {});
    });
  };
  parameters(QStringLiteral("0"), QString());
  TDbZipMode mode = TDbAutoBackup::ZipMode(ServerProfile());
  EXPECT_FALSE(mode.Active);
  EXPECT_EQ(mode.Warning, QString());
  // With zip off and no folder set, the server facts are never queried.
  EXPECT_TRUE(server.Matching(QStringLiteral("ComputerNamePhysicalNetBIOS")).empty());

  parameters(QStringLiteral("1"), QString());
  // facts keeps the rule, so the later Rows calls change its answer for the next ZipMode. Here a
  // facts error leaves zip off, with the read error as the warning.
  TScriptedRule& facts = server.On(QStringLiteral("ComputerNamePhysicalNetBIOS")).Error(QStringLiteral("timeout"));
  mode = TDbAutoBackup::ZipMode(ServerProfile());
  EXPECT_FALSE(mode.Active);
  EXPECT_TRUE(mode.Warning.startsWith(QStringLiteral("Odczyt danych serwera: "))) << mode.Warning.toStdString();

  facts.Rows({"a", "b", "c", "d"}, {{PlatformComputerName(), 4, QStringLiteral("Express"), QStringLiteral("16.0.1.1")}});
  mode = TDbAutoBackup::ZipMode(ServerProfile());
  EXPECT_TRUE(mode.Active);
  // A server on this computer turns zip mode on, with the default zip folder.
  EXPECT_EQ(mode.Directory, TDbZipBackup::DefaultBackupDirectory());

  facts.Rows({"a", "b", "c", "d"}, {{QStringLiteral("SRV9"), 4, QStringLiteral("Express"), QStringLiteral("16.0.1.1")}});
  mode = TDbAutoBackup::ZipMode(ServerProfile());
  EXPECT_FALSE(mode.Active);
  EXPECT_EQ(mode.Warning, QStringLiteral("Kopia w pliku ZIP (parametry programu) wymaga SQL Server na tym komputerze (serwer działa na "
                                         "komputerze SRV9) - kopia .bak na serwerze."));

  // With zip off but a network folder set, the server facts are still read: the hint names SRV9,
  // the computer from the facts rule.
  parameters(QStringLiteral("0"), QStringLiteral("\\\\nas\\kopie"));
  mode = TDbAutoBackup::ZipMode(ServerProfile());
  EXPECT_FALSE(mode.Active);
  EXPECT_EQ(mode.Warning, TDbAutoBackup::NetworkFolderHint(QStringLiteral("\\\\nas\\kopie"), QStringLiteral("SRV9")));
}
