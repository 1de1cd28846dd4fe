/*
 * Each public operation checks its input, then hands RunOnMaster a lambda that works on a fresh
 * connection to "master". The lambdas build on the local helpers ExistsOn, DefaultFolderOn, InfoOn
 * and BackupOn, and on the NewQuery/OpenQuery/Exec wrappers. Results are gathered in locals and
 * copied to the out-parameters only when RunOnMaster reports success, so a failure leaves them
 * cleared or unchanged. Restore chains several steps: check the file, write a safety backup, map
 * the files, go to single-user, restore, go back to multi-user. Its variables stage and started
 * decide which message the caller gets.
 */
#include "db_admin/uDbMaintenance.h"

#include "common/uFormat.h"
#include "db/uDatabase.h"
#include "platform/uDbConnection.h"
#include "platform/uPlatformOs.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <exception>
#include <memory>
#include <utility>

namespace {

// RunOnMaster puts one of these captions before every error text (caption + ": " + reason), so the
// message names the operation that failed.
const QString cCaptionExists = QStringLiteral("Sprawdzenie bazy danych");
const QString cCaptionCreate = QStringLiteral("Tworzenie bazy danych");
const QString cCaptionFolder = QStringLiteral("Odczyt katalogu kopii");
const QString cCaptionInfo = QStringLiteral("Odczyt danych serwera");
const QString cCaptionBackup = QStringLiteral("Kopia bazy danych");
const QString cCaptionHistory = QStringLiteral("Odczyt historii kopii");
const QString cCaptionList = QStringLiteral("Lista kopii w katalogu");
const QString cCaptionDelete = QStringLiteral("Usunięcie kopii");
const QString cCaptionRestore = QStringLiteral("Odtworzenie bazy danych");

// A function-local static, so it is built on first use. It guards Title() for ProgramTitle and
// SetProgramTitle, which may be called from different threads.
QMutex& TitleLock() {
  static QMutex lock;
  return lock;
}

// The stored title, touched only while TitleLock is held.
QString& Title() {
  static QString title;
  return title;
}

using TParams = std::vector<std::pair<QString, QString>>;

// Every parameter is bound as a Unicode text; a name the statement lacks is skipped.
std::unique_ptr<TDbQuery> NewQuery(TDbConnection& AConnection, const QString& ASql, const TParams& AParams) {
  auto query = std::make_unique<TDbQuery>(AConnection, ASql);
  for (const auto& [name, value] : AParams)
    query->SetValueParam(name, value);
  return query;
}

// The caller owns the open query. Callers wrap it in braces so it is released before the next
// statement runs on the same connection.
std::unique_ptr<TDbQuery> OpenQuery(TDbConnection& AConnection, const QString& ASql, const TParams& AParams = {}) {
  auto query = NewQuery(AConnection, ASql, AParams);
  query->Open();
  return query;
}

// For statements without a result set; the temporary query object is destroyed as soon as the
// statement has run.
void Exec(TDbConnection& AConnection, const QString& ASql, const TParams& AParams = {}) {
  NewQuery(AConnection, ASql, AParams)->ExecSQL();
}

// ASCII only, so a letter such as "ą" fails. Both ValidateDatabaseName and SuggestDatabaseName use
// this test.
bool IsNameChar(QChar C) {
  const char16_t c = C.unicode();
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool IsAsciiLetter(QChar C) {
  const char16_t c = C.unicode();
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// True only when the count row exists and is positive; the name is bound as a parameter, never
// spliced into the SQL.
bool ExistsOn(TDbConnection& AConnection, const QString& ADatabase) {
  auto query = OpenQuery(AConnection, QStringLiteral("SELECT COUNT(*) FROM sys.databases WHERE name = :baza"),
                         {{QStringLiteral("baza"), ADatabase}});
  return !query->Eof() && query->FieldInteger(0) > 0;
}

// Tries the instance's default backup path first. When that gives empty text, it falls back to the
// folder of master's first file (database_id 1, file_id 1), e.g. "C:\Data\master.mdf" gives
// "C:\Data".
QString DefaultFolderOn(TDbConnection& AConnection) {
  QString folder;
  {
    auto query = OpenQuery(AConnection, QStringLiteral("SELECT CAST(SERVERPROPERTY('InstanceDefaultBackupPath') AS NVARCHAR(4000))"));
    if (!query->Eof())
      folder = query->FieldText(0);
  }
  if (folder.isEmpty()) {
    auto query = OpenQuery(AConnection,
                           QStringLiteral("SELECT physical_name FROM sys.master_files WHERE database_id = 1 AND file_id = 1"));
    if (!query->Eof())
      folder = TDbMaintenance::ServerFolderOf(query->FieldText(0));
  }
  return folder;
}

// The first query fills the name, edition and version fields. The service account is read
// separately so that a failure there leaves only ServiceAccount empty.
TDbServerInfo InfoOn(TDbConnection& AConnection) {
  TDbServerInfo info;
  {
    auto query = OpenQuery(AConnection,
                           QStringLiteral("SELECT CAST(SERVERPROPERTY('ComputerNamePhysicalNetBIOS') AS NVARCHAR(128)), "
                                          "CAST(SERVERPROPERTY('EngineEdition') AS INT), "
                                          "CAST(SERVERPROPERTY('Edition') AS NVARCHAR(128)), "
                                          "CAST(SERVERPROPERTY('ProductVersion') AS NVARCHAR(128))"));
    if (!query->Eof()) {
      info.ComputerName = query->FieldText(0);
      info.EngineEdition = static_cast<int>(query->FieldInteger(1));
      info.Edition = query->FieldText(2);
      info.ProductVersion = query->FieldText(3);
    }
  }
  try { // missing rights to the services view are no failure
    auto query = OpenQuery(AConnection, QStringLiteral("SELECT TOP 1 service_account FROM sys.dm_server_services "
                                                       "WHERE servicename LIKE 'SQL Server (%'"));
    if (!query->Eof())
      info.ServiceAccount = query->FieldText(0);
  } catch (const std::exception&) {
    info.ServiceAccount.clear();
  }
  return info;
}

// The full backup of ADatabase into AFile on the open master connection, then its check.
void BackupOn(TDbConnection& AConnection, const QString& ADatabase, const QString& AFile, bool ACompress) {
  // Checking first turns a missing database into a readable Polish message before BACKUP is tried.
  if (!ExistsOn(AConnection, ADatabase))
    throw Exception(Format(QStringLiteral("baza %s nie istnieje na serwerze"), ADatabase));
  QString compression;
  // InfoOn runs its queries again here; compression is added only when asked for and when
  // SupportsBackupCompression accepts the server's version and edition.
  if (ACompress && TDbMaintenance::SupportsBackupCompression(InfoOn(AConnection)))
    compression = QStringLiteral(", COMPRESSION");
  // A database name cannot be a parameter, so it is bracket-quoted; the file and the description
  // are bound. COPY_ONLY leaves the server's backup sequence untouched, INIT overwrites a file of
  // the same name, and CHECKSUM records checksums that the check below tests.
  Exec(AConnection,
       QStringLiteral("BACKUP DATABASE ") + TDbMaintenance::QuoteName(ADatabase) +
           QStringLiteral(" TO DISK = :plik WITH COPY_ONLY, INIT, CHECKSUM") + compression + QStringLiteral(", NAME = :opis"),
       {{QStringLiteral("plik"), AFile},
        {QStringLiteral("opis"), Format(QStringLiteral("%s - kopia pełna (QEL Software)"), ADatabase)}});
  // If the verification fails it raises, so the operation reports failure even though the file was
  // written.
  Exec(AConnection, QStringLiteral("RESTORE VERIFYONLY FROM DISK = :plik WITH CHECKSUM"), {{QStringLiteral("plik"), AFile}});
}

// Takes whichever delimiter comes last, or -1 when there is none. For example, "C:\a/b.bak" gives
// 4, the position of "/".
int LastDelimiter(const QString& APath) {
  return std::max(APath.lastIndexOf(QLatin1Char('/')), APath.lastIndexOf(QLatin1Char('\\')));
}

} // namespace

QString TDbMaintenance::ProgramTitle() {
  QMutexLocker lock(&TitleLock());
  return Title();
}

void TDbMaintenance::SetProgramTitle(const QString& ATitle) {
  QMutexLocker lock(&TitleLock());
  Title() = ATitle;
}

// A whole-string match that ignores case: "sql server" passes, "SQLServer" does not.
bool TDbMaintenance::IsSqlServer(const QString& AProvider) {
  return AProvider.compare(QLatin1String("SQL Server"), Qt::CaseInsensitive) == 0;
}

bool TDbMaintenance::RunOnMaster(const TDbConnectionParams& AParams, const QString& ACaption,
                                 const std::function<void(TDbConnection&)>& AAction, QString& AError) {
  // Cleared first, so a successful call leaves an empty error.
  AError.clear();
  if (!IsSqlServer(AParams.Provider)) {
    AError = Format(QStringLiteral("%s: obsługiwane tylko dla bazy SQL Server (wybrano: %s)."), ACaption, AParams.Provider);
    return false;
  }
  if (AParams.Server.trimmed().isEmpty()) {
    AError = ACaption + QStringLiteral(": podaj serwer.");
    return false;
  }
  try {
    // Works on a copy whose Database is "master"; the caller's parameters stay unchanged.
    TDbConnectionParams master = AParams;
    master.Database = QStringLiteral("master");
    // The ODBC back end sets no statement time-out: a long BACKUP or RESTORE runs to its end.
    TDbConnection connection;
    TdmDatabase::ConfigureConnection(connection, master);
    // The connection lives in this block, so returning or throwing destroys it before RunOnMaster
    // ends.
    connection.Connect();
    AAction(connection);
    return true;
  } catch (const std::exception& e) {
    // Only std::exception is caught; its what() text is read as UTF-8.
    AError = ACaption + QStringLiteral(": ") + QString::fromUtf8(e.what());
    return false;
  }
}

bool TDbMaintenance::DatabaseExists(const TDbConnectionParams& AParams, const QString& ADatabase, bool& AExists,
                                    QString& AError) {
  bool exists = false;
  // The result goes to a local, so AExists stays unchanged when the call fails.
  const bool ok = RunOnMaster(AParams, cCaptionExists, [&](TDbConnection& C) { exists = ExistsOn(C, ADatabase); }, AError);
  if (ok)
    AExists = exists;
  return ok;
}

bool TDbMaintenance::CreateDatabase(const TDbConnectionParams& AParams, const QString& ADatabase, QString& AError) {
  AError.clear();
  // The name is checked before any connection is opened; QuoteName still brackets it in CREATE.
  if (!ValidateDatabaseName(ADatabase, AError))
    return false;
  bool existed = false;
  const bool ok = RunOnMaster(
      AParams, cCaptionCreate,
      [&](TDbConnection& C) {
        // The existence check and CREATE run on the same connection. Finding an existing database
        // does not raise, so RunOnMaster still returns true and the error is set below.
        existed = ExistsOn(C, ADatabase);
        if (!existed)
          Exec(C, QStringLiteral("CREATE DATABASE ") + QuoteName(ADatabase) + QStringLiteral(" COLLATE ") + DatabaseCollation());
      },
      AError);
  if (!ok)
    return false;
  if (existed) {
    AError = Format(QStringLiteral("Baza %s już istnieje na serwerze %s."), ADatabase, AParams.Server);
    return false;
  }
  return true;
}

bool TDbMaintenance::ValidateDatabaseName(const QString& AName, QString& AMessage) {
  AMessage.clear();
  // The first rule that fails sets the message. For example, "1abc" fails the first-letter rule,
  // "Baza_ą" fails the character rule, and "Master" fails the system-name rule.
  if (AName.isEmpty())
    AMessage = QStringLiteral("Podaj nazwę bazy danych.");
  else if (AName.size() > MaxDatabaseNameLength)
    AMessage = Format(QStringLiteral("Nazwa bazy może mieć najwyżej %d znaków."), MaxDatabaseNameLength);
  else if (!IsAsciiLetter(AName.at(0)))
    AMessage = QStringLiteral("Nazwa bazy musi zaczynać się literą (A-Z).");
  else if (!std::all_of(AName.begin(), AName.end(), IsNameChar))
    AMessage = QStringLiteral("Nazwa bazy może zawierać tylko litery A-Z (bez polskich znaków), cyfry i znak _.");
  else
    for (const char* system : {"master", "model", "msdb", "tempdb"})
      if (AName.compare(QLatin1String(system), Qt::CaseInsensitive) == 0)
        AMessage = Format(QStringLiteral("%s to baza systemowa SQL Server - podaj inną nazwę."), AName);
  return AMessage.isEmpty();
}

// With no file name and a non-blank title, the title loses its accents and every character that is
// not a name character is dropped. Otherwise the file name (or the program's own path) loses its
// folder and last extension, and every other character becomes "_". For example, "C:\Prog\Moja
// baza.fdb" gives "Moja_baza".
QString TDbMaintenance::SuggestDatabaseName(const QString& AFileName) {
  QString result;
  const QString title = ProgramTitle();
  if (AFileName.isEmpty() && !title.trimmed().isEmpty()) {
    for (const QChar c : TdmDatabase::RemovePolishAccents(title))
      if (IsNameChar(c))
        result += c;
  } else {
    QString name = ServerFileNameOf(AFileName.isEmpty() ? QCoreApplication::applicationFilePath() : AFileName);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
      name.truncate(dot);
    for (const QChar c : name)
      result += IsNameChar(c) ? c : QLatin1Char('_');
  }
  // An empty result becomes "QEL". A name starting with a non-letter gets "QEL_" in front, e.g.
  // "7zeszyt" gives "QEL_7zeszyt". The result is then cut to 128 characters.
  if (result.isEmpty())
    return QStringLiteral("QEL");
  if (!IsAsciiLetter(result.at(0)))
    result.prepend(QStringLiteral("QEL_"));
  return result.left(MaxDatabaseNameLength);
}

bool TDbMaintenance::DefaultBackupDirectory(const TDbConnectionParams& AParams, QString& AFolder, QString& AError) {
  QString folder;
  const bool ok = RunOnMaster(AParams, cCaptionFolder, [&](TDbConnection& C) { folder = DefaultFolderOn(C); }, AError);
  // On failure the folder comes back empty rather than half-read.
  AFolder = ok ? folder : QString();
  return ok;
}

bool TDbMaintenance::ReadServerInfo(const TDbConnectionParams& AParams, TDbServerInfo& AInfo, QString& AError) {
  // Reset first, so a failed call leaves default values.
  AInfo = TDbServerInfo();
  return RunOnMaster(AParams, cCaptionInfo, [&](TDbConnection& C) { AInfo = InfoOn(C); }, AError);
}

bool TDbMaintenance::Backup(const TDbConnectionParams& AParams, const QString& AFileName, QString& AError, bool ACompress) {
  AError.clear();
  const QString database = AParams.Database.trimmed();
  // A blank database or file name is rejected without connecting.
  if (database.isEmpty()) {
    AError = QStringLiteral("Kopia bazy danych: wybierz bazę.");
    return false;
  }
  if (AFileName.trimmed().isEmpty()) {
    AError = QStringLiteral("Kopia bazy danych: podaj plik kopii.");
    return false;
  }
  return RunOnMaster(AParams, cCaptionBackup, [&](TDbConnection& C) { BackupOn(C, AParams.Database, AFileName, ACompress); },
                     AError);
}

bool TDbMaintenance::GetBackupHistory(const TDbConnectionParams& AParams, TDbBackupList& AList, QString& AError) {
  // Cleared at once; the list is filled only after a successful query, from the local list.
  AList.clear();
  TDbBackupList list;
  const bool ok = RunOnMaster(
      AParams, cCaptionHistory,
      [&](TDbConnection& C) {
        // Only full backups (type 'D') are listed, newest first, with backup_set_id breaking ties
        // and at most 100 rows. The join gives one row per backup device, so a set written to
        // several files appears once for each file.
        auto query = OpenQuery(
            C,
            QStringLiteral("SELECT TOP 100 bmf.physical_device_name, bs.database_name, bs.backup_finish_date, bs.backup_size, "
                           "bs.name FROM msdb.dbo.backupset bs JOIN msdb.dbo.backupmediafamily bmf ON bmf.media_set_id = "
                           "bs.media_set_id WHERE bs.database_name = :baza AND bs.type = 'D' ORDER BY bs.backup_finish_date "
                           "DESC, bs.backup_set_id DESC"),
            {{QStringLiteral("baza"), AParams.Database}});
        for (; !query->Eof(); query->Next()) {
          TDbBackupInfo info;
          info.FileName = query->FieldText(0);
          info.DatabaseName = query->FieldText(1);
          info.FinishedAt = query->FieldDateTime(2);
          // backup_size is read as a floating value and rounded to the nearest integer.
          info.SizeBytes = std::llround(query->FieldFloat(3));
          info.Description = query->FieldText(4);
          list.push_back(info);
        }
      },
      AError);
  if (ok)
    AList = std::move(list);
  return ok;
}

bool TDbMaintenance::ListBackupFiles(const TDbConnectionParams& AParams, const QString& AFolder, QStringList& AFiles,
                                     QString& AError) {
  AFiles.clear();
  AError.clear();
  if (AFolder.trimmed().isEmpty()) {
    AError = QStringLiteral("Lista kopii: podaj katalog.");
    return false;
  }
  QStringList files;
  const bool ok = RunOnMaster(
      AParams, cCaptionList,
      [&](TDbConnection& C) {
        // With depth 1 and the file flag 1, xp_dirtree returns name, depth and a file marker. Only
        // rows whose third column is 1 (files) and whose name ends in ".bak" are kept; they are
        // names without the folder.
        auto query = OpenQuery(C, QStringLiteral("EXEC master.sys.xp_dirtree :katalog, 1, 1"), {{QStringLiteral("katalog"), AFolder}});
        for (; !query->Eof(); query->Next()) {
          const QString name = query->FieldText(0);
          if (query->FieldInteger(2) == 1 && name.endsWith(QLatin1String(".bak"), Qt::CaseInsensitive))
            files.append(name);
        }
      },
      AError);
  if (ok)
    AFiles = files;
  return ok;
}

bool TDbMaintenance::DeleteBackupFile(const TDbConnectionParams& AParams, const QString& AFileName, QString& AError) {
  AError.clear();
  // Only the name part is tested, before connecting, so "D:\x.bak\y" is rejected while
  // "D:\Kopie\y.BAK" passes.
  if (!ServerFileNameOf(AFileName).endsWith(QLatin1String(".bak"), Qt::CaseInsensitive)) {
    AError = Format(QStringLiteral("Usunięcie kopii: plik %s nie jest plikiem kopii (%s)."), AFileName, QStringLiteral(".bak"));
    return false;
  }
  return RunOnMaster(
      AParams, cCaptionDelete,
      [&](TDbConnection& C) { Exec(C, QStringLiteral("EXEC master.dbo.xp_delete_file 0, :plik"), {{QStringLiteral("plik"), AFileName}}); },
      AError);
}

TDbRestoreResult TDbMaintenance::Restore(const TDbConnectionParams& AParams, const QString& AFileName,
                                         const QString& ASafetyFolder, const TDbMaintenanceProgress& AProgress) {
  TDbRestoreResult result;
  const QString database = AParams.Database.trimmed();
  if (database.isEmpty()) {
    result.Message = QStringLiteral("Odtworzenie bazy danych: wybierz bazę.");
    return result;
  }
  if (AFileName.trimmed().isEmpty()) {
    result.Message = QStringLiteral("Odtworzenie bazy danych: wybierz plik kopii.");
    return result;
  }
  // Skips the call when no progress callback was given.
  auto progress = [&](const QString& AText) {
    if (AProgress)
      AProgress(AText);
  };
  // stage names the step reached, for the message when nothing changed; started turns true only
  // once SINGLE_USER is set.
  QString stage;
  QString safetyFile;
  bool started = false;
  QString error;
  const TParams file = {{QStringLiteral("plik"), AFileName}};
  const bool ok = RunOnMaster(
      AParams, cCaptionRestore,
      [&](TDbConnection& C) {
        stage = QStringLiteral("sprawdzenie pliku kopii");
        progress(QStringLiteral("Sprawdzanie pliku kopii..."));
        if (!ExistsOn(C, database))
          throw Exception(Format(QStringLiteral("baza %s nie istnieje - utwórz ją, a potem odtwórz kopię"), database));
        // The backup's major version must not be higher than the server's. For example, a header
        // with 16 against a server with 15 throws here, before anything is changed.
        Exec(C, QStringLiteral("RESTORE VERIFYONLY FROM DISK = :plik"), file);
        int64_t backupVersion = 0;
        {
          auto header = OpenQuery(C, QStringLiteral("RESTORE HEADERONLY FROM DISK = :plik"), file);
          if (!header->Eof())
            backupVersion = header->FieldInteger(QStringLiteral("SoftwareVersionMajor"));
        }
        int64_t serverVersion = 0;
        {
          auto version = OpenQuery(C, QStringLiteral("SELECT CAST(SERVERPROPERTY('ProductMajorVersion') AS INT)"));
          if (!version->Eof())
            serverVersion = version->FieldInteger(0);
        }
        if (backupVersion > serverVersion)
          throw Exception(Format(QStringLiteral("kopia pochodzi z nowszej wersji SQL Server (%d) niż serwer (%d)"), backupVersion,
                                 serverVersion));

        stage = QStringLiteral("kopia bezpieczeństwa bieżącej bazy");
        progress(QStringLiteral("Kopia bezpieczeństwa bieżącej bazy..."));
        // The safety backup goes to the given folder or else to the server's default folder, with
        // SafetySuffix and compression where possible. If it fails, the restore has not started.
        QString folder = ASafetyFolder.trimmed();
        if (folder.isEmpty())
          folder = DefaultFolderOn(C);
        safetyFile = BackupFileName(folder, database, QDateTime::currentDateTime(), SafetySuffix());
        BackupOn(C, database, safetyFile, true);

        stage = QStringLiteral("odtworzenie kopii");
        // Finds the current database's first data file (type 0) and first log file (type 1) by
        // file_id order; these become the MOVE targets.
        QString dataPath, logPath;
        {
          auto files = OpenQuery(C,
                                 QStringLiteral("SELECT type, physical_name FROM sys.master_files WHERE database_id = "
                                                "DB_ID(:baza) ORDER BY file_id"),
                                 {{QStringLiteral("baza"), database}});
          for (; !files->Eof(); files->Next()) {
            const int64_t type = files->FieldInteger(0);
            if (type == 0 && dataPath.isEmpty())
              dataPath = files->FieldText(1);
            else if (type == 1 && logPath.isEmpty())
              logPath = files->FieldText(1);
          }
        }
        // Only the backup's first "D" and first "L" file are moved onto the current paths; any
        // others keep the paths recorded in the backup. Parameter numbers come from params.size(),
        // so they are unique: with "plik" alone, data gets logiczny1/fizyczny1, then the log gets
        // logiczny3/fizyczny3.
        TParams params = file;
        QString moves;
        bool movedData = false, movedLog = false;
        {
          auto list = OpenQuery(C, QStringLiteral("RESTORE FILELISTONLY FROM DISK = :plik"), file);
          for (; !list->Eof(); list->Next()) {
            const QString type = list->FieldText(QStringLiteral("Type")).trimmed();
            QString target;
            if (type.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0 && !movedData && !dataPath.isEmpty()) {
              movedData = true;
              target = dataPath;
            } else if (type.compare(QLatin1String("L"), Qt::CaseInsensitive) == 0 && !movedLog && !logPath.isEmpty()) {
              movedLog = true;
              target = logPath;
            } else {
              continue;
            }
            const int number = static_cast<int>(params.size());
            moves += Format(QStringLiteral(", MOVE :logiczny%d TO :fizyczny%d"), number, number);
            params.emplace_back(Format(QStringLiteral("logiczny%d"), number), list->FieldText(QStringLiteral("LogicalName")));
            params.emplace_back(Format(QStringLiteral("fizyczny%d"), number), target);
          }
        }

        progress(QStringLiteral("Odtwarzanie bazy - pozostali użytkownicy zostaną rozłączeni..."));
        // ROLLBACK IMMEDIATE disconnects the other users and rolls back their open transactions.
        // From here on, a failure is reported as a started restore.
        Exec(C, QStringLiteral("ALTER DATABASE ") + QuoteName(database) + QStringLiteral(" SET SINGLE_USER WITH ROLLBACK IMMEDIATE"));
        started = true;
        // The restore's exception is held so that MULTI_USER is still tried, and is then thrown
        // again.
        std::exception_ptr failure;
        try {
          Exec(C, QStringLiteral("RESTORE DATABASE ") + QuoteName(database) + QStringLiteral(" FROM DISK = :plik WITH REPLACE, RECOVERY") + moves,
               params);
        } catch (...) {
          failure = std::current_exception();
        }
        // MULTI_USER is set only when the database still exists; any error here is ignored.
        try {
          if (ExistsOn(C, database))
            Exec(C, QStringLiteral("ALTER DATABASE ") + QuoteName(database) + QStringLiteral(" SET MULTI_USER"));
        } catch (const std::exception&) {
          // the restore's own outcome is what counts
        }
        if (failure)
          std::rethrow_exception(failure);
      },
      error);
  // There are three outcomes. Success names the safety file. A failure after SINGLE_USER points to
  // the safety file. A failure before it names the stage, where safetyFile may still be empty.
  result.Success = ok;
  result.SafetyBackupFile = safetyFile;
  if (ok)
    result.Message = Format(QStringLiteral("Odtworzono bazę %s z kopii %s. Kopia bazy sprzed odtworzenia: %s."), database, AFileName,
                            safetyFile);
  else if (started)
    result.Message = Format(QStringLiteral("Odtworzenie nie powiodło się: %s. Bieżące dane zapisano w kopii %s - można ją odtworzyć."),
                            error, safetyFile);
  else
    result.Message = Format(QStringLiteral("Odtworzenie nie zostało rozpoczęte - dane bez zmian (etap: %s). %s"), stage, error);
  return result;
}

QString TDbMaintenance::BackupFileName(const QString& AFolder, const QString& ADatabase, const QDateTime& ATime,
                                       const QString& ASuffix) {
  // For example, folder "D:\Kopie", database "Baza" and suffix "przed_odtworzeniem" give
  // "D:\Kopie\Baza_<yyyyMMdd>_<HHmmss>_przed_odtworzeniem.bak".
  QString name = ADatabase + QLatin1Char('_') + ATime.toString(QStringLiteral("yyyyMMdd_HHmmss"));
  if (!ASuffix.isEmpty())
    name += QLatin1Char('_') + ASuffix;
  name += QStringLiteral(".bak");
  return JoinPath(AFolder, name, QLatin1Char('\\'));
}

// For example, "/srv/kopie" with default "\" gives "/srv/kopie/a.bak", "C:" gives "C:\a.bak", and
// a folder holding both delimiters uses the default.
QString TDbMaintenance::JoinPath(const QString& AFolder, const QString& AName, QChar ADefault) {
  if (AFolder.isEmpty())
    return AName;
  if (AFolder.endsWith(QLatin1Char('/')) || AFolder.endsWith(QLatin1Char('\\')))
    return AFolder + AName;
  const bool backslash = AFolder.contains(QLatin1Char('\\'));
  const bool slash = AFolder.contains(QLatin1Char('/'));
  const QChar delimiter = backslash == slash ? ADefault : (backslash ? QLatin1Char('\\') : QLatin1Char('/'));
  return AFolder + delimiter + AName;
}

bool TDbMaintenance::IsLocalComputer(const QString& AComputerName) {
  const QString name = AComputerName.trimmed();
  const QString own = PlatformComputerName();
  // A blank name on either side never counts as local.
  if (name.isEmpty() || own.isEmpty())
    return false;
  // The server reports the NetBIOS form: at most 15 characters of the computer's name.
  return name.compare(own, Qt::CaseInsensitive) == 0 || name.compare(own.left(15), Qt::CaseInsensitive) == 0;
}

// "10.50.1600.1" gives 10*100+50 = 1050 and passes, while "10.0.5500.0" gives 1000 and fails.
// After that, edition 3 always qualifies, edition 2 qualifies unless the edition text contains
// "Web", and any other value does not.
bool TDbMaintenance::SupportsBackupCompression(const TDbServerInfo& AInfo) {
  const QStringList parts = AInfo.ProductVersion.split(QLatin1Char('.'));
  if (parts.size() < 2)
    return false;
  bool majorOk = false, minorOk = false;
  const int major = parts.at(0).toInt(&majorOk);
  const int minor = parts.at(1).toInt(&minorOk);
  if (!majorOk || !minorOk || major * 100 + minor < 1050)
    return false;
  if (AInfo.EngineEdition == 3)
    return true;
  if (AInfo.EngineEdition == 2)
    return !AInfo.Edition.contains(QLatin1String("Web"), Qt::CaseInsensitive);
  return false;
}

// Each closing bracket is doubled, so "a]b" becomes "[a]]b]".
QString TDbMaintenance::QuoteName(const QString& AName) {
  QString quoted = AName;
  quoted.replace(QLatin1Char(']'), QStringLiteral("]]"));
  return QLatin1Char('[') + quoted + QLatin1Char(']');
}

// "C:\Kopie\a.bak" gives "C:\Kopie"; a path with no delimiter gives an empty string.
QString TDbMaintenance::ServerFolderOf(const QString& APath) {
  const int at = LastDelimiter(APath);
  return at < 0 ? QString() : APath.left(at);
}

// With no delimiter the index is -1, so the whole path is returned.
QString TDbMaintenance::ServerFileNameOf(const QString& APath) { return APath.mid(LastDelimiter(APath) + 1); }
