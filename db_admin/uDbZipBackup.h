#pragma once
// ZIP backups of a SQL Server database on this computer: the server writes a ".bak" into the working
// folder, the program packs it into an archive of the chosen folder, checks the archive against the
// file and removes the ".bak". A restore unpacks an archive (or copies a ".bak" from a network drive)
// into the working folder and runs the server's verified restore; its safety backup is packed as well.
//
// Static operations only; Backup, Restore and GetBackupHistory let no exception out.
#include "db_admin/uDbMaintenance.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

class TDbZipBackup {
public:
  TDbZipBackup() = delete;

  // AppCommonDataRoot + "Kopie"; the working folder is always its "Robocze".
  static QString DefaultBackupDirectory();
  static QString WorkDirectory();
  // Trimmed; a root ("D:\", "/") keeps its delimiter, any other path loses a trailing one; empty gives
  // the default folder.
  static QString NormalizeDirectory(const QString& AFolder);
  static bool IsNetworkPath(const QString& APath);
  static QString BackupFileName(const QString& AFolder, const QString& ADatabase, const QDateTime& ATime,
                                const QString& ASuffix = QString());

  static bool Backup(const TDbConnectionParams& AParams, const QString& AArchive, QString& AError);
  static TDbRestoreResult Restore(const TDbConnectionParams& AParams, const QString& ABackup, const QString& AZipFolder,
                                  const TDbMaintenanceProgress& AProgress);
  static bool GetBackupHistory(const TDbConnectionParams& AParams, const QString& AZipFolder, TDbBackupList& AList,
                               QString& AError);

  // Internal routines, public for the tests.
  static bool CheckLocalServer(const TDbConnectionParams& AParams, const QString& ACaption, TDbServerInfo& AInfo,
                               QString& AError);
  static void PrepareFolders(const QString& AZipFolder, const QString& AServiceAccount);
  static void GrantFolderAccess(const QString& AFolder, const QString& AAccount);
  static void PackBakToZip(const QString& ABak, const QString& AArchive);
  static void VerifyZipEntry(const QString& AArchive, const QString& AEntryName, int64_t AExpectedSize);
  static bool ExtractBak(const QString& AArchive, const QString& ATarget, QString& AError);
  static void CopyFileChecked(const QString& ASource, const QString& ATarget);
  static void RemoveWorkFile(const TDbConnectionParams& AParams, const QString& APath);
  static bool SameFolder(const QString& A, const QString& B);
};
