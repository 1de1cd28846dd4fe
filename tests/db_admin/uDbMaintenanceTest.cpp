// The SQL Server maintenance: name rules, file names and the statements sent over a scripted server.
#include "db_admin/uDbMaintenance.h"
#include "platform/uPlatformOs.h"
#include "tests/support/uTestScriptedSqlServer.h"

#include <gtest/gtest.h>

namespace {

// SQL Server profile with a named instance and a login. Tests pass " " as ADatabase to get a blank
// database name.
TDbConnectionParams Profile(const QString& ADatabase = QStringLiteral("Firma")) {
  TDbConnectionParams p;
  p.Name = QStringLiteral("Serwer");
  p.Provider = QStringLiteral("SQL Server");
  p.Server = QStringLiteral("SERWER\\SQLEXPRESS");
  p.Database = ADatabase;
  p.UserName = QStringLiteral("sa");
  p.Password = QStringLiteral("tajne");
  return p;
}

// Exact text of the existence query, with the name bound as its one parameter. It is used both to
// script the answer and to compare what was sent.
const QString cExists = QStringLiteral("SELECT COUNT(*) FROM sys.databases WHERE name = ?");

// Text of every statement the scripted server received, in the order sent.
QStringList Sql(const TScriptedSqlServer& AServer) {
  QStringList sql;
  for (const TScriptedStatement& s : AServer.Statements())
    sql.append(s.Sql);
  return sql;
}

} // namespace

// The result is true exactly when the message is empty, and the prefilled "stare" shows that a
// valid name clears the message. The limit is 128 characters. The first character must be a letter
// A-Z, so a leading space or digit fails, and only A-Z, digits and '_' may follow. System names
// match in any case and are echoed as typed; "Master1" is allowed.
TEST(DbMaintenanceRules, DatabaseNames) {
  const struct {
    QString Name;
    QString Message;
  } cases[] = {
      {QString(), QStringLiteral("Podaj nazwę bazy danych.")},
      {QString(128, QLatin1Char('a')), QString()},
      {QString(129, QLatin1Char('a')), QStringLiteral("Nazwa bazy może mieć najwyżej 128 znaków.")},
      {QStringLiteral("1Firma"), QStringLiteral("Nazwa bazy musi zaczynać się literą (A-Z).")},
      {QStringLiteral(" Firma"), QStringLiteral("Nazwa bazy musi zaczynać się literą (A-Z).")},
      {QStringLiteral("   "), QStringLiteral("Nazwa bazy musi zaczynać się literą (A-Z).")},
      {QStringLiteral("Firma-2"), QStringLiteral("Nazwa bazy może zawierać tylko litery A-Z (bez polskich znaków), cyfry i znak _.")},
      {QStringLiteral("Zażółć"), QStringLiteral("Nazwa bazy może zawierać tylko litery A-Z (bez polskich znaków), cyfry i znak _.")},
      {QStringLiteral("Master"), QStringLiteral("Master to baza systemowa SQL Server - podaj inną nazwę.")},
      {QStringLiteral("TEMPDB"), QStringLiteral("TEMPDB to baza systemowa SQL Server - podaj inną nazwę.")},
      {QStringLiteral("msdb"), QStringLiteral("msdb to baza systemowa SQL Server - podaj inną nazwę.")},
      {QStringLiteral("Master1"), QString()},
      {QStringLiteral("Firma_2026"), QString()},
  };
  for (const auto& c : cases) {
    QString message = QStringLiteral("stare");
    EXPECT_EQ(TDbMaintenance::ValidateDatabaseName(c.Name, message), c.Message.isEmpty()) << c.Name.toStdString();
    EXPECT_EQ(message, c.Message) << c.Name.toStdString();
  }
}

TEST(DbMaintenanceRules, SuggestedNames) {
  // The program title is global, so it is saved here and restored at the end. Only EXPECTs run in
  // between, so the restore is always reached.
  const QString saved = TDbMaintenance::ProgramTitle();
  TDbMaintenance::SetProgramTitle(QStringLiteral("Varenta"));
  EXPECT_EQ(TDbMaintenance::SuggestDatabaseName(QString()), QStringLiteral("Varenta"));
  TDbMaintenance::SetProgramTitle(QStringLiteral("Zażółć 2"));
  // A title has its letters transliterated and other characters dropped, so "Zażółć 2" becomes
  // "Zazolc2".
  EXPECT_EQ(TDbMaintenance::SuggestDatabaseName(QString()), QStringLiteral("Zazolc2"));
  const struct {
    // From a file, the base name has spaces turned into '_' and each non-A-Z letter turned into
    // '_'. A result that does not start with a letter gets the fixed prefix shown, e.g. "Ćma"
    // gives "_ma" and then the prefixed form. An empty base gives the bare prefix, and 200 'b'
    // characters are cut to 128.
    QString File, Name;
  } cases[] = {
      {QStringLiteral("C:\\Dane\\Moja firma 2.db"), QStringLiteral("Moja_firma_2")},
      {QStringLiteral("/srv/dane/Moja firma 2.db"), QStringLiteral("Moja_firma_2")},
      {QStringLiteral("2024.db"), QStringLiteral("QEL_2024")},
      {QStringLiteral("Ćma.db"), QStringLiteral("QEL__ma")},
      {QStringLiteral("C:\\Dane\\.db"), QStringLiteral("QEL")},
      {QStringLiteral("/x/") + QString(200, QLatin1Char('b')) + QStringLiteral(".db"), QString(128, QLatin1Char('b'))},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TDbMaintenance::SuggestDatabaseName(c.File), c.Name) << c.File.toStdString();
  TDbMaintenance::SetProgramTitle(QString());
  QString message;
  // Even with an empty title, the suggestion must pass validation.
  EXPECT_TRUE(TDbMaintenance::ValidateDatabaseName(TDbMaintenance::SuggestDatabaseName(QString()), message)) << message.toStdString();
  TDbMaintenance::SetProgramTitle(saved);
}

TEST(DbMaintenanceRules, BackupFileNamesCompressionAndQuoting) {
  const QDateTime at(QDate(2026, 12, 14), QTime(18, 15, 0));
  // The separator follows the folder's own style: backslash folders get '\', slash folders get
  // '/', and a trailing separator is not doubled. The extension is .bak and an optional suffix
  // follows the time.
  EXPECT_EQ(TDbMaintenance::BackupFileName(QStringLiteral("D:\\Kopie"), QStringLiteral("Firma"), at, QString()),
            QStringLiteral("D:\\Kopie\\Firma_20261214_181500.bak"));
  EXPECT_EQ(TDbMaintenance::BackupFileName(QStringLiteral("D:\\Kopie\\"), QStringLiteral("Firma"), at, QStringLiteral("auto")),
            QStringLiteral("D:\\Kopie\\Firma_20261214_181500_auto.bak"));
  EXPECT_EQ(TDbMaintenance::BackupFileName(QStringLiteral("D:\\Kopie"), QStringLiteral("Firma"), at, QStringLiteral("przed_odtworzeniem")),
            QStringLiteral("D:\\Kopie\\Firma_20261214_181500_przed_odtworzeniem.bak"));
  EXPECT_EQ(TDbMaintenance::BackupFileName(QStringLiteral("/var/opt/mssql/backup/"), QStringLiteral("Firma"), at, QString()),
            QStringLiteral("/var/opt/mssql/backup/Firma_20261214_181500.bak"));
  EXPECT_EQ(TDbMaintenance::BackupFileName(QStringLiteral("/var/opt/mssql/backup"), QStringLiteral("Firma"), at, QString()),
            QStringLiteral("/var/opt/mssql/backup/Firma_20261214_181500.bak"));

  // Version 10.0 is refused even with engine edition 3, while 10.50 with edition 2 is accepted;
  // 16.0 with 3 is accepted. Engine edition 4, an edition text of "web edition" and versions
  // without a numeric major and minor part are refused.
  const struct {
    QString Version;
    int Engine;
    QString Edition;
    bool Yes;
  } cases[] = {
      {QStringLiteral("10.0.6000.29"), 3, QStringLiteral("Enterprise Edition"), false},
      {QStringLiteral("10.50.1600.1"), 2, QStringLiteral("Standard Edition"), true},
      {QStringLiteral("16.0.1000.6"), 3, QStringLiteral("Enterprise Edition (64-bit)"), true},
      {QStringLiteral("16.0.1000.6"), 4, QStringLiteral("Express Edition"), false},
      {QStringLiteral("16.0.1000.6"), 2, QStringLiteral("web edition"), false},
      {QStringLiteral("16"), 3, QStringLiteral("Enterprise Edition"), false},
      {QStringLiteral("x.50"), 3, QStringLiteral("Enterprise Edition"), false},
  };
  for (const auto& c : cases) {
    TDbServerInfo info;
    info.ProductVersion = c.Version;
    info.EngineEdition = c.Engine;
    info.Edition = c.Edition;
    EXPECT_EQ(TDbMaintenance::SupportsBackupCompression(info), c.Yes) << c.Version.toStdString() << " " << c.Engine;
  }
  // The name is wrapped in brackets, and each ']' inside it is doubled.
  EXPECT_EQ(TDbMaintenance::QuoteName(QStringLiteral("a]b")), QStringLiteral("[a]]b]"));
  // The name is compared after trimming and without regard to case; an empty name is never local.
  EXPECT_TRUE(TDbMaintenance::IsLocalComputer(QStringLiteral(" ") + PlatformComputerName().toUpper() + QStringLiteral(" ")));
  EXPECT_FALSE(TDbMaintenance::IsLocalComputer(QString()));
  EXPECT_FALSE(TDbMaintenance::IsLocalComputer(QStringLiteral("INNY-KOMPUTER-X")));
}

TEST(DbMaintenance, CreatesADatabaseOnlyWhenItIsMissing) {
  TScriptedSqlServer server;
  // Answers 0 to the existence check, so the CREATE DATABASE is sent with the collation appended.
  server.Expect(cExists).Scalar(0);
  server.Expect(QStringLiteral("CREATE DATABASE"));
  QString error;
  EXPECT_TRUE(TDbMaintenance::CreateDatabase(Profile(), QStringLiteral("Firma"), error)) << error.toStdString();
  EXPECT_EQ(Sql(server), QStringList({cExists, QStringLiteral("CREATE DATABASE [Firma] COLLATE Polish_CI_AS")}));
  EXPECT_EQ(server.Statements().at(0).ParamsText(), QStringLiteral("'Firma'"));
  // The statements go through a connection to master made with the profile's server and login, not
  // to the database being created.
  EXPECT_EQ(server.ConnectSettings(1).Database, QStringLiteral("master"));
  EXPECT_EQ(server.ConnectSettings(1).Server, QStringLiteral("SERWER\\SQLEXPRESS"));
  EXPECT_EQ(server.ConnectSettings(1).UserName, QStringLiteral("sa"));

  // Clears the recorded statements, so Sql(server) afterwards lists only those of the next call.
  server.ForgetRecord();
  server.On(cExists).Scalar(1);
  EXPECT_FALSE(TDbMaintenance::CreateDatabase(Profile(), QStringLiteral("Firma"), error));
  EXPECT_EQ(error, QStringLiteral("Baza Firma już istnieje na serwerze SERWER\\SQLEXPRESS."));
  EXPECT_EQ(Sql(server), QStringList({cExists}));

  const int connections = server.ConnectionCount();
  // A reserved name is refused before any connection is opened, so the connection count stays the
  // same.
  EXPECT_FALSE(TDbMaintenance::CreateDatabase(Profile(), QStringLiteral("tempdb"), error));
  EXPECT_EQ(error, QStringLiteral("tempdb to baza systemowa SQL Server - podaj inną nazwę."));
  EXPECT_EQ(server.ConnectionCount(), connections);
}

TEST(DbMaintenance, ExistenceProviderAndConnectionFailures) {
  TScriptedSqlServer server;
  server.On(cExists).Scalar(0);
  // Starts as true so the check proves the call sets it to false; the return value reports only
  // whether the query ran.
  bool exists = true;
  QString error;
  EXPECT_TRUE(TDbMaintenance::DatabaseExists(Profile(), QStringLiteral("Nowa"), exists, error));
  EXPECT_FALSE(exists);
  EXPECT_EQ(server.Statements().at(0).ParamsText(), QStringLiteral("'Nowa'"));

  TDbConnectionParams sqlite = Profile();
  sqlite.Provider = QStringLiteral("SQLite");
  EXPECT_FALSE(TDbMaintenance::DatabaseExists(sqlite, QStringLiteral("Nowa"), exists, error));
  EXPECT_EQ(error, QStringLiteral("Sprawdzenie bazy danych: obsługiwane tylko dla bazy SQL Server (wybrano: SQLite)."));
  TDbServerInfo info;
  EXPECT_FALSE(TDbMaintenance::ReadServerInfo(sqlite, info, error));
  EXPECT_EQ(error, QStringLiteral("Odczyt danych serwera: obsługiwane tylko dla bazy SQL Server (wybrano: SQLite)."));
  TDbConnectionParams blank = Profile();
  blank.Server = QStringLiteral("  ");
  EXPECT_FALSE(TDbMaintenance::Backup(blank, QStringLiteral("D:\\k.bak"), error, true));
  EXPECT_EQ(error, QStringLiteral("Kopia bazy danych: podaj serwer."));
  // The refusal comes before any stage starts, so the stage shown in the message is empty.
  const TDbRestoreResult restore = TDbMaintenance::Restore(blank, QStringLiteral("D:\\k.bak"), QString(), {});
  EXPECT_EQ(restore.Message, QStringLiteral("Odtworzenie nie zostało rozpoczęte - dane bez zmian (etap: ). Odtworzenie bazy "
                                            "danych: podaj serwer."));

  // A failed login surfaces as an error that starts with the operation prefix and contains the
  // server's own text.
  server.FailNextConnect(QStringLiteral("Login failed for user 'sa'."));
  EXPECT_FALSE(TDbMaintenance::DatabaseExists(Profile(), QStringLiteral("Nowa"), exists, error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Sprawdzenie bazy danych: "))) << error.toStdString();
  EXPECT_TRUE(error.contains(QStringLiteral("Login failed"))) << error.toStdString();
}

TEST(DbMaintenance, DefaultFolderAndServerFacts) {
  TScriptedSqlServer server;
  server.Expect(QStringLiteral("InstanceDefaultBackupPath")).Scalar(QStringLiteral("D:\\Kopie SQL"));
  QString folder, error;
  EXPECT_TRUE(TDbMaintenance::DefaultBackupDirectory(Profile(), folder, error));
  EXPECT_EQ(folder, QStringLiteral("D:\\Kopie SQL"));

  // When the instance has no default path, the folder of master's first data file is used, i.e.
  // the path with "\master.mdf" cut off.
  server.Expect(QStringLiteral("InstanceDefaultBackupPath")).Scalar(QVariant());
  server.Expect(QStringLiteral("SELECT physical_name FROM sys.master_files WHERE database_id = 1 AND file_id = 1"))
      .Scalar(QStringLiteral("C:\\Program Files\\Microsoft SQL Server\\MSSQL16.SQLEXPRESS\\MSSQL\\DATA\\master.mdf"));
  EXPECT_TRUE(TDbMaintenance::DefaultBackupDirectory(Profile(), folder, error));
  EXPECT_EQ(folder, QStringLiteral("C:\\Program Files\\Microsoft SQL Server\\MSSQL16.SQLEXPRESS\\MSSQL\\DATA"));

  server.Expect(QStringLiteral("ComputerNamePhysicalNetBIOS"))
      .Rows({"a", "b", "c", "d"}, {{QStringLiteral("SRV1"), 4, QStringLiteral("Express Edition (64-bit)"), QStringLiteral("16.0.1000.6")}});
  // A denied service-account query does not fail ReadServerInfo: ServiceAccount is cleared from
  // "stare" to empty and the error stays empty.
  server.Expect(QStringLiteral("sys.dm_server_services")).Error(QStringLiteral("VIEW SERVER STATE permission was denied"));
  TDbServerInfo info;
  info.ServiceAccount = QStringLiteral("stare");
  EXPECT_TRUE(TDbMaintenance::ReadServerInfo(Profile(), info, error)) << error.toStdString();
  EXPECT_EQ(info.ComputerName, QStringLiteral("SRV1"));
  EXPECT_EQ(info.EngineEdition, 4);
  EXPECT_EQ(info.Edition, QStringLiteral("Express Edition (64-bit)"));
  EXPECT_EQ(info.ProductVersion, QStringLiteral("16.0.1000.6"));
  EXPECT_EQ(info.ServiceAccount, QString());
  EXPECT_EQ(error, QString());
}

// With compression requested, the server is Enterprise at version 16, so COMPRESSION is added.
// Every backup is COPY_ONLY, INIT and CHECKSUM, and a RESTORE VERIFYONLY of the same path is the
// last statement sent.
TEST(DbMaintenance, BackupWithAndWithoutCompressionThenVerifies) {
  TScriptedSqlServer server;
  server.On(cExists).Scalar(1);
  server.On(QStringLiteral("ComputerNamePhysicalNetBIOS"))
      .Rows({"a", "b", "c", "d"}, {{QStringLiteral("SRV1"), 3, QStringLiteral("Enterprise Edition"), QStringLiteral("16.0.1000.6")}});
  server.On(QStringLiteral("sys.dm_server_services")).Scalar(QStringLiteral("NT Service\\MSSQLSERVER"));
  QString error;
  EXPECT_TRUE(TDbMaintenance::Backup(Profile(), QStringLiteral("D:\\Kopie\\Firma_20261214_181500.bak"), error, true));
  const auto backup = server.Matching(QStringLiteral("BACKUP DATABASE"));
  ASSERT_EQ(backup.size(), 1u);
  EXPECT_EQ(backup.at(0).Sql, QStringLiteral("BACKUP DATABASE [Firma] TO DISK = ? WITH COPY_ONLY, INIT, CHECKSUM, COMPRESSION, NAME = ?"));
  EXPECT_EQ(backup.at(0).ParamsText(),
            QStringLiteral("'D:\\Kopie\\Firma_20261214_181500.bak', 'Firma - kopia pełna (QEL Software)'"));
  EXPECT_EQ(Sql(server).last(), QStringLiteral("RESTORE VERIFYONLY FROM DISK = ? WITH CHECKSUM"));
  EXPECT_EQ(server.Statements().back().ParamsText(), QStringLiteral("'D:\\Kopie\\Firma_20261214_181500.bak'"));

  server.ForgetRecord();
  EXPECT_TRUE(TDbMaintenance::Backup(Profile(), QStringLiteral("D:\\Kopie\\b.bak"), error, false));
  // Without compression only three statements go out: the server facts are not read at all.
  EXPECT_EQ(Sql(server), QStringList({cExists, QStringLiteral("BACKUP DATABASE [Firma] TO DISK = ? WITH COPY_ONLY, INIT, CHECKSUM, NAME = ?"),
                                      QStringLiteral("RESTORE VERIFYONLY FROM DISK = ? WITH CHECKSUM")}));

  server.ForgetRecord();
  // A failed verify makes the whole backup fail, with the operation prefix on the error.
  server.Expect(QStringLiteral("VERIFYONLY")).Error(QStringLiteral("The media family on device is incorrectly formed."));
  EXPECT_FALSE(TDbMaintenance::Backup(Profile(), QStringLiteral("D:\\Kopie\\b.bak"), error, false));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Kopia bazy danych: "))) << error.toStdString();

  server.ForgetRecord();
  // A missing database stops the backup after the existence check; no BACKUP statement is sent.
  server.On(cExists).Scalar(0);
  EXPECT_FALSE(TDbMaintenance::Backup(Profile(), QStringLiteral("D:\\Kopie\\b.bak"), error, true));
  EXPECT_EQ(error, QStringLiteral("Kopia bazy danych: baza Firma nie istnieje na serwerze"));
  EXPECT_TRUE(server.Matching(QStringLiteral("BACKUP")).empty());

  // A blank database name or a blank file path is refused before any connection is opened.
  const int connections = server.ConnectionCount();
  EXPECT_FALSE(TDbMaintenance::Backup(Profile(QStringLiteral(" ")), QStringLiteral("D:\\b.bak"), error, true));
  EXPECT_EQ(error, QStringLiteral("Kopia bazy danych: wybierz bazę."));
  EXPECT_FALSE(TDbMaintenance::Backup(Profile(), QStringLiteral(" "), error, true));
  EXPECT_EQ(error, QStringLiteral("Kopia bazy danych: podaj plik kopii."));
  EXPECT_EQ(server.ConnectionCount(), connections);
}

TEST(DbMaintenance, HistoryFilesAndDeletion) {
  TScriptedSqlServer server;
  // The history query returns full backups of the named database, newest first, with set id
  // breaking ties.
  server.Expect(QStringLiteral("SELECT TOP 100 bmf.physical_device_name"))
      .Rows({"physical_device_name", "database_name", "backup_finish_date", "backup_size", "name"},
            {{QStringLiteral("D:\\Kopie\\F2.bak"), QStringLiteral("Firma"), QDateTime(QDate(2026, 12, 14), QTime(18, 15)), 2048.6,
              QStringLiteral("Firma - kopia pełna (QEL Software)")},
             {QStringLiteral("D:\\Kopie\\F1.bak"), QStringLiteral("Firma"), QDateTime(QDate(2026, 12, 13), QTime(9, 0)), 1024.0,
              QString()}});
  TDbBackupList history;
  QString error;
  EXPECT_TRUE(TDbMaintenance::GetBackupHistory(Profile(), history, error)) << error.toStdString();
  ASSERT_EQ(TDbMaintenance::BackupCount(history), 2);
  EXPECT_EQ(history.at(0).FileName, QStringLiteral("D:\\Kopie\\F2.bak"));
  EXPECT_EQ(history.at(0).FinishedAt, QDateTime(QDate(2026, 12, 14), QTime(18, 15)));
  // The reported size 2048.6 is rounded to 2049 bytes.
  EXPECT_EQ(history.at(0).SizeBytes, 2049);
  EXPECT_EQ(history.at(0).Description, QStringLiteral("Firma - kopia pełna (QEL Software)"));
  EXPECT_EQ(server.Statements().at(0).ParamsText(), QStringLiteral("'Firma'"));
  EXPECT_TRUE(server.Statements().at(0).Sql.contains(QStringLiteral("WHERE bs.database_name = ? AND bs.type = 'D' ORDER BY "
                                                                    "bs.backup_finish_date DESC, bs.backup_set_id DESC")));

  // Only rows with file = 1 whose name ends in ".bak", in any case, are kept, in server order:
  // "stare.bak" is a folder, and "Firma.zip" has the wrong extension.
  server.Expect(QStringLiteral("EXEC master.sys.xp_dirtree ?, 1, 1"))
      .Rows({"subdirectory", "depth", "file"}, {{QStringLiteral("KOPIA.BAK"), 1, 1},
                                                {QStringLiteral("stare.bak"), 1, 0},
                                                {QStringLiteral("Firma.zip"), 1, 1},
                                                {QStringLiteral("Firma_1.bak"), 1, 1}});
  QStringList files;
  EXPECT_TRUE(TDbMaintenance::ListBackupFiles(Profile(), QStringLiteral("D:\\Kopie"), files, error));
  EXPECT_EQ(files, QStringList({QStringLiteral("KOPIA.BAK"), QStringLiteral("Firma_1.bak")}));
  EXPECT_EQ(server.Statements().back().ParamsText(), QStringLiteral("'D:\\Kopie'"));
  EXPECT_FALSE(TDbMaintenance::ListBackupFiles(Profile(), QStringLiteral(" "), files, error));
  EXPECT_EQ(error, QStringLiteral("Lista kopii: podaj katalog."));

  const int connections = server.ConnectionCount();
  // A path without the .bak extension is refused before any connection is opened; an accepted path
  // is passed as the parameter of xp_delete_file.
  EXPECT_FALSE(TDbMaintenance::DeleteBackupFile(Profile(), QStringLiteral("D:\\Kopie\\Firma.zip"), error));
  EXPECT_EQ(error, QStringLiteral("Usunięcie kopii: plik D:\\Kopie\\Firma.zip nie jest plikiem kopii (.bak)."));
  EXPECT_EQ(server.ConnectionCount(), connections);
  server.Expect(QStringLiteral("EXEC master.dbo.xp_delete_file 0, ?"));
  EXPECT_TRUE(TDbMaintenance::DeleteBackupFile(Profile(), QStringLiteral("D:\\Kopie\\KOPIA.BAK"), error)) << error.toStdString();
  EXPECT_EQ(server.Statements().back().ParamsText(), QStringLiteral("'D:\\Kopie\\KOPIA.BAK'"));
}

namespace {

// A server whose database exists, with a backup of version AVersion and the files of a database.
void ScriptRestore(TScriptedSqlServer& AServer, int AVersion) {
  AServer.On(cExists).Scalar(1);
  // The backup header reports major version AVersion against the server's 16 on the next line, so
  // 17 makes the backup newer than the server.
  AServer.On(QStringLiteral("RESTORE HEADERONLY")).Rows({"BackupName", "SoftwareVersionMajor"}, {{QStringLiteral("x"), AVersion}});
  AServer.On(QStringLiteral("ProductMajorVersion")).Scalar(16);
  AServer.On(QStringLiteral("InstanceDefaultBackupPath")).Scalar(QStringLiteral("D:\\Kopie"));
  AServer.On(QStringLiteral("ComputerNamePhysicalNetBIOS"))
      .Rows({"a", "b", "c", "d"}, {{QStringLiteral("SRV1"), 4, QStringLiteral("Express Edition"), QStringLiteral("16.0.1000.6")}});
  // Files of the existing database in file_id order: a data file, the log, then a second data
  // file.
  AServer.On(QStringLiteral("SELECT type, physical_name FROM sys.master_files WHERE database_id = DB_ID(?) ORDER BY file_id"))
      .Rows({"type", "physical_name"}, {{0, QStringLiteral("E:\\Dane\\Firma.mdf")}, {1, QStringLiteral("E:\\Dane\\Firma_log.ldf")},
                                        {0, QStringLiteral("E:\\Dane\\Firma2.ndf")}});
  // Files inside the backup: two data files and one log, whose type letter is given in lower case.
  AServer.On(QStringLiteral("RESTORE FILELISTONLY"))
      .Rows({"LogicalName", "PhysicalName", "Type"}, {{QStringLiteral("Stara"), QStringLiteral("C:\\x.mdf"), QStringLiteral("D")},
                                                      {QStringLiteral("Stara_log"), QStringLiteral("C:\\x.ldf"), QStringLiteral("l")},
                                                      {QStringLiteral("Dodatkowy"), QStringLiteral("C:\\y.ndf"), QStringLiteral("D")}});
}

} // namespace

// The order is VERIFYONLY, then the safety backup, then SINGLE_USER, then RESTORE right after it,
// with MULTI_USER last. With no safety folder given, the safety archive goes to the instance
// default path D:\Kopie.
TEST(DbMaintenance, RestoreTakesASafetyBackupAndMovesTheFiles) {
  TScriptedSqlServer server;
  ScriptRestore(server, 15);
  QStringList progress;
  const TDbRestoreResult r =
      TDbMaintenance::Restore(Profile(), QStringLiteral("D:\\Kopie\\Firma_1.bak"), QString(), [&](const QString& T) { progress.append(T); });
  ASSERT_TRUE(r.Success) << r.Message.toStdString();
  EXPECT_TRUE(r.SafetyBackupFile.startsWith(QStringLiteral("D:\\Kopie\\Firma_"))) << r.SafetyBackupFile.toStdString();
  EXPECT_TRUE(r.SafetyBackupFile.endsWith(QStringLiteral("_przed_odtworzeniem.bak")));
  EXPECT_EQ(r.Message, QStringLiteral("Odtworzono bazę Firma z kopii D:\\Kopie\\Firma_1.bak. Kopia bazy sprzed odtworzenia: ") +
                           r.SafetyBackupFile + QLatin1Char('.'));
  const QStringList sql = Sql(server);
  const qsizetype safety = sql.indexOf(QStringLiteral("BACKUP DATABASE [Firma] TO DISK = ? WITH COPY_ONLY, INIT, CHECKSUM, NAME = ?"));
  const qsizetype single = sql.indexOf(QStringLiteral("ALTER DATABASE [Firma] SET SINGLE_USER WITH ROLLBACK IMMEDIATE"));
  const qsizetype restore =
      sql.indexOf(QStringLiteral("RESTORE DATABASE [Firma] FROM DISK = ? WITH REPLACE, RECOVERY, MOVE ? TO ?, MOVE ? TO ?"));
  ASSERT_GE(safety, 0) << sql.join(QLatin1Char('\n')).toStdString();
  EXPECT_LT(sql.indexOf(QStringLiteral("RESTORE VERIFYONLY FROM DISK = ?")), safety);
  EXPECT_LT(safety, single);
  EXPECT_EQ(restore, single + 1);
  EXPECT_EQ(sql.last(), QStringLiteral("ALTER DATABASE [Firma] SET MULTI_USER"));
  // Parameters are the backup path, then one MOVE pair for the first data file and one for the
  // log, each aimed at the current file of the same type. The backup's second data file
  // "Dodatkowy" gets no MOVE.
  EXPECT_EQ(server.Statements().at(static_cast<size_t>(restore)).ParamsText(),
            QStringLiteral("'D:\\Kopie\\Firma_1.bak', 'Stara', 'E:\\Dane\\Firma.mdf', 'Stara_log', 'E:\\Dane\\Firma_log.ldf'"));
  EXPECT_EQ(progress, QStringList({QStringLiteral("Sprawdzanie pliku kopii..."), QStringLiteral("Kopia bezpieczeństwa bieżącej bazy..."),
                                   QStringLiteral("Odtwarzanie bazy - pozostali użytkownicy zostaną rozłączeni...")}));
}

TEST(DbMaintenance, RestoreNumbersTheMoveParametersByThoseBound) {
  TScriptedSqlServer server;
  ScriptRestore(server, 16);
  // The safety folder is trimmed before use, so " F:\Bezp " yields "F:\Bezp\Firma_...".
  const TDbRestoreResult r = TDbMaintenance::Restore(Profile(), QStringLiteral("D:\\k.bak"), QStringLiteral(" F:\\Bezp "), {});
  ASSERT_TRUE(r.Success) << r.Message.toStdString();
  EXPECT_TRUE(r.SafetyBackupFile.startsWith(QStringLiteral("F:\\Bezp\\Firma_")));
  // The statement as the data access sees it, before its parameters become "?".
  const auto restore = server.Matching(QStringLiteral("RESTORE DATABASE"));
  ASSERT_EQ(restore.size(), 1u);
  // Five parameters are bound: the backup path plus two MOVE pairs.
  EXPECT_EQ(restore.at(0).Params.size(), 5u);
}

TEST(DbMaintenance, RestoreRefusalsAndFailures) {
  {
    TScriptedSqlServer server;
    // A backup from version 17 on a version 16 server is refused at the file check, before any
    // safety backup or ALTER is sent.
    ScriptRestore(server, 17);
    const TDbRestoreResult r = TDbMaintenance::Restore(Profile(), QStringLiteral("D:\\k.bak"), QString(), {});
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.SafetyBackupFile, QString());
    EXPECT_EQ(r.Message, QStringLiteral("Odtworzenie nie zostało rozpoczęte - dane bez zmian (etap: sprawdzenie pliku kopii). "
                                        "Odtworzenie bazy danych: kopia pochodzi z nowszej wersji SQL Server (17) niż serwer (16)"));
    EXPECT_TRUE(server.Matching(QStringLiteral("BACKUP")).empty());
    EXPECT_TRUE(server.Matching(QStringLiteral("ALTER")).empty());
  }
  {
    TScriptedSqlServer server;
    server.On(cExists).Scalar(0);
    // When the database is missing, the existence check is the only statement sent.
    const TDbRestoreResult r = TDbMaintenance::Restore(Profile(), QStringLiteral("D:\\k.bak"), QString(), {});
    EXPECT_EQ(r.Message, QStringLiteral("Odtworzenie nie zostało rozpoczęte - dane bez zmian (etap: sprawdzenie pliku kopii). "
                                        "Odtworzenie bazy danych: baza Firma nie istnieje - utwórz ją, a potem odtwórz kopię"));
    EXPECT_EQ(Sql(server), QStringList({cExists}));
  }
  {
    TScriptedSqlServer server;
    ScriptRestore(server, 16);
    // A failed RESTORE still leaves a safety archive, names it in the message as restorable, and
    // MULTI_USER is still the last statement sent.
    server.On(QStringLiteral("RESTORE DATABASE")).Error(QStringLiteral("Exclusive access could not be obtained"));
    const TDbRestoreResult r = TDbMaintenance::Restore(Profile(), QStringLiteral("D:\\k.bak"), QString(), {});
    EXPECT_FALSE(r.Success);
    ASSERT_FALSE(r.SafetyBackupFile.isEmpty());
    EXPECT_TRUE(r.Message.startsWith(QStringLiteral("Odtworzenie nie powiodło się: Odtworzenie bazy danych: ")));
    EXPECT_TRUE(r.Message.endsWith(QStringLiteral(". Bieżące dane zapisano w kopii ") + r.SafetyBackupFile +
                                   QStringLiteral(" - można ją odtworzyć.")))
        << r.Message.toStdString();
    EXPECT_EQ(Sql(server).last(), QStringLiteral("ALTER DATABASE [Firma] SET MULTI_USER"));
  }
  {
    TScriptedSqlServer server;
    ScriptRestore(server, 16);
    // A failed safety backup counts as "not started" and sends no ALTER, so the database is never
    // switched to single-user mode.
    server.On(QStringLiteral("BACKUP DATABASE")).Error(QStringLiteral("Cannot open backup device"));
    const TDbRestoreResult r = TDbMaintenance::Restore(Profile(), QStringLiteral("D:\\k.bak"), QString(), {});
    EXPECT_TRUE(r.Message.startsWith(QStringLiteral("Odtworzenie nie zostało rozpoczęte - dane bez zmian (etap: kopia "
                                                    "bezpieczeństwa bieżącej bazy). Odtworzenie bazy danych: ")))
        << r.Message.toStdString();
    EXPECT_TRUE(server.Matching(QStringLiteral("ALTER")).empty());
  }
  // A blank database name or a blank backup path is refused with a plain message that has no stage
  // prefix.
  EXPECT_EQ(TDbMaintenance::Restore(Profile(QStringLiteral(" ")), QStringLiteral("D:\\k.bak"), QString(), {}).Message,
            QStringLiteral("Odtworzenie bazy danych: wybierz bazę."));
  EXPECT_EQ(TDbMaintenance::Restore(Profile(), QStringLiteral(" "), QString(), {}).Message,
            QStringLiteral("Odtworzenie bazy danych: wybierz plik kopii."));
}
