#pragma once
// Work on a SQL Server instance itself: whether a database exists, creating an empty program database,
// database-name rules and suggestions, server facts, full backups to ".bak" files on the server, the
// server's file list and backup history, deleting backup files, and the restore with a safety backup.
//
// Static operations only. Each server operation opens a connection of its own to the server's "master"
// database from the profile and closes it before returning, so it may run on any thread; none lets an
// exception out: a Boolean (or a result) and a Polish text that begins with the operation's caption.
// Paths of backup files are the server's (Windows) paths.
#include "db/uDbConnectionConfig.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class TDbConnection;

struct TDbBackupInfo {
  QString FileName;     // server history: the backup device's path; archive lists: the archive's full path
  QString DatabaseName;
  QDateTime FinishedAt; // local; for archives the time in the file name
  int64_t SizeBytes = 0; // -1 when an archive's size cannot be read
  QString Description;  // server history: the backup set's name
};
using TDbBackupList = std::vector<TDbBackupInfo>;

struct TDbServerInfo {
  QString ComputerName;   // the physical NetBIOS name of the server's computer
  QString ServiceAccount; // empty when it cannot be read
  int EngineEdition = 0;  // 2 Standard, 3 Enterprise-class, 4 Express
  QString Edition;
  QString ProductVersion; // "major.minor.build.revision"
};

struct TDbRestoreResult {
  bool Success = false;
  QString SafetyBackupFile;
  QString Message;
};

// Progress text of a backup or restore, called on the working thread; may be empty.
using TDbMaintenanceProgress = std::function<void(const QString& AText)>;

class TDbMaintenance {
public:
  TDbMaintenance() = delete;

  static constexpr int MaxDatabaseNameLength = 128;
  static constexpr int MaxHistory = 100;
  static QString DatabaseCollation() { return QStringLiteral("Polish_CI_AS"); }
  static QString SafetySuffix() { return QStringLiteral("przed_odtworzeniem"); }

  // The program's title, set by the start-up first thing; empty until then.
  static QString ProgramTitle();
  static void SetProgramTitle(const QString& ATitle);

  static bool IsSqlServer(const QString& AProvider);
  static bool DatabaseExists(const TDbConnectionParams& AParams, const QString& ADatabase, bool& AExists, QString& AError);
  static bool CreateDatabase(const TDbConnectionParams& AParams, const QString& ADatabase, QString& AError);
  static bool ValidateDatabaseName(const QString& AName, QString& AMessage);
  static QString SuggestDatabaseName(const QString& AFileName);
  static bool DefaultBackupDirectory(const TDbConnectionParams& AParams, QString& AFolder, QString& AError);
  static bool ReadServerInfo(const TDbConnectionParams& AParams, TDbServerInfo& AInfo, QString& AError);
  static bool Backup(const TDbConnectionParams& AParams, const QString& AFileName, QString& AError, bool ACompress);
  static bool GetBackupHistory(const TDbConnectionParams& AParams, TDbBackupList& AList, QString& AError);
  static bool ListBackupFiles(const TDbConnectionParams& AParams, const QString& AFolder, QStringList& AFiles,
                              QString& AError);
  static bool DeleteBackupFile(const TDbConnectionParams& AParams, const QString& AFileName, QString& AError);
  static TDbRestoreResult Restore(const TDbConnectionParams& AParams, const QString& AFileName,
                                  const QString& ASafetyFolder, const TDbMaintenanceProgress& AProgress);

  // AFolder + one delimiter (the folder's own, "\" when it has none) + database + "_yyyymmdd_hhnnss"
  // [+ "_" + suffix] + ".bak".
  static QString BackupFileName(const QString& AFolder, const QString& ADatabase, const QDateTime& ATime,
                                const QString& ASuffix);
  static bool IsLocalComputer(const QString& AComputerName);
  static bool SupportsBackupCompression(const TDbServerInfo& AInfo);
  static QString QuoteName(const QString& AName);

  static int BackupCount(const TDbBackupList& AList) { return static_cast<int>(AList.size()); }
  static void AddBackup(TDbBackupList& AList, const TDbBackupInfo& AInfo) { AList.push_back(AInfo); }

  // Server path helpers ("/" and "\" both delimit): the folder part and the name part.
  static QString ServerFolderOf(const QString& APath);
  static QString ServerFileNameOf(const QString& APath);
  // AFolder + one delimiter + AName: the folder's own delimiter ("\" or "/"), ADefault when it has none or
  // both; none added after a folder that ends in one; the bare name for an empty folder.
  static QString JoinPath(const QString& AFolder, const QString& AName, QChar ADefault);

  // Opens a connection to "master" of the profile's server and runs AAction on it; false with
  // ACaption + ": " + the reason when the provider is not SQL Server, the server is blank, or anything raises.
  static bool RunOnMaster(const TDbConnectionParams& AParams, const QString& ACaption,
                          const std::function<void(TDbConnection& AConnection)>& AAction, QString& AError);
};
