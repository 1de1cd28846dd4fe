#pragma once
// Backup archives: how they are named, recognised, listed and sorted (for SQLite, ZIP and automatic
// backups alike), and the backup and restore of a local SQLite database file.
//
// A backup is the database compacted by VACUUM INTO, checked, packed as one deflate entry and read
// back. A restore unpacks (or copies) beside the database, checks the copy, keeps a safety archive of
// the current file with its side files, and swaps the files; the current file is moved aside, never
// overwritten, and comes back when the new one cannot be placed.
//
// Static operations only; Backup and Restore let no exception out.
#include "db_admin/uDbMaintenance.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TDbConnection;
class TZipReader;

class TDbFileBackup {
public:
  TDbFileBackup() = delete;

  static bool IsSQLite(const QString& AProvider);
  // The file name without folder ("/" or "\") and without the part from its last point on.
  static QString BaseName(const QString& APath);
  // "Kopie" in the folder of the database file (made absolute).
  static QString DefaultBackupDirectory(const QString& ADatabaseFile);
  static QString BackupDirectory(const QString& AFolder, const QString& ADatabaseFile);
  // The folder joined by one delimiter with base + "_yyyymmdd_hhnnss" [+ "_" + suffix] + ".zip"; raises
  // EInOutError for characters that paths may not hold.
  static QString BackupFileName(const QString& AFolder, const QString& ABaseSource, const QDateTime& ATime,
                                const QString& ASuffix = QString());
  static bool ParseBackupFileName(const QString& AFileName, const QString& ABaseSource, QDateTime& ATime);
  // An automatic copy: base + "_" + 8 digits + "_" + 6 digits + "_auto" + AExtension (".zip", ".bak").
  static bool IsAutoBackupFile(const QString& AFileName, const QString& ABaseSource, const QString& AExtension);
  // The patterns of both rules, for callers that test many names (matched against names without folder).
  static QRegularExpression BackupNamePattern(const QString& ABaseSource);
  static QRegularExpression AutoBackupPattern(const QString& ABaseSource, const QString& AExtension);
  // The base's archives in the folder, newest first; errors of the file system pass.
  static TDbBackupList GetBackupHistory(const QString& AFolder, const QString& ABaseSource);
  static QDateTime NewestArchiveTime(const QString& AFolder, const QString& ABaseSource);
  static bool IsSQLiteFile(const QString& APath);

  static bool Backup(const TDbConnectionParams& AParams, const QString& AArchive, QString& AError);
  static TDbRestoreResult Restore(const TDbConnectionParams& AParams, const QString& ABackup, const QString& ASafetyFolder,
                                  const TDbMaintenanceProgress& AProgress);

  // Checks an archive entry against the file it was made from: present, of the expected size, read back
  // whole, and matching its recorded CRC-32. Raises EInOutError with the reason.
  static void VerifyZipEntry(const QString& AArchive, const QString& AEntryName, int64_t AExpectedSize);

  // Internal routines, public for the ZIP backup and the tests.
  static std::unique_ptr<TDbConnection> OpenFileConnection(const TDbConnectionParams& AParams, const QString& AFile);
  static QString QuickCheck(TDbConnection& AConnection);
  static bool DeleteIfExists(const QString& APath);
  static bool IsFileInUse(const QString& APath);
  static void ZipDatabaseFiles(const QString& AArchive, const QString& ADatabaseFile);
  static bool ExtractDatabase(const QString& AArchive, const QString& ADatabaseFile, const QString& ATarget, QString& AError);
  // The archive open for reading; nullptr with "Plik kopii nie jest poprawnym archiwum ZIP: " + the reason.
  static std::unique_ptr<TZipReader> OpenBackupArchive(const QString& AArchive, QString& AError);

  // Test seam: called at named steps with the file concerned; it may change the file or raise.
  // Backup: "image" (the image written), "deflate" (first progress of the packing), "archive" (closed);
  // Restore: "restored" (the copy written, before its check), "place" (before the copy is moved in).
  using TStepHook = std::function<void(const QString& AStep, const QString& APath)>;
  static TStepHook& StepHook();
};
