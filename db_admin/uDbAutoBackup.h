#pragma once
// The automatic backup: its settings in the program parameters "kopia_*", their checks, the due and
// reminder rules, the text about the last backup, one automatic run (files with the suffix "auto") and
// the pruning of the oldest automatic copies; the ZIP mode of a SQL Server profile and the hint about
// network folders.
//
// Static operations only; they run on background threads and show nothing. Only SaveSettings (with
// EProgramParameterError) and LoadSettings (what the parameter store raises) raise.
#include "db_admin/uDbMaintenance.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TProgramParameters;

enum TDbBackupFrequency { bfEveryClose, bfDaily, bfWeekly };

struct TDbAutoBackupSettings {
  bool Enabled = true;
  TDbBackupFrequency Frequency = bfDaily;
  QString Directory; // empty: the default folder of the kind of backup
  int KeepCount = 14; // 0 keeps all
  int ReminderDays = 7; // 0: no reminder
  bool Zip = false;

  // An invalid time, or one not after 1899-12-30, means no backup known.
  bool IsDue(const QDateTime& ALast, const QDateTime& ANow) const;
  bool ReminderDue(const QDateTime& ALast, const QDateTime& ANow) const;
};

struct TDbAutoBackupResult {
  bool Success = false;
  QString FileName;
  int DeletedCount = 0;
  QString Message;
  QString Warning;
};

struct TDbZipMode {
  bool Active = false;
  QString Directory;
  QString Warning;
};

class TDbAutoBackup {
public:
  TDbAutoBackup() = delete;

  static constexpr int MaxDirectoryLength = 260;
  static constexpr int MaxDays = 365;

  static TDbAutoBackupSettings DefaultSettings();
  static bool Validate(const TDbAutoBackupSettings& ASettings, QString& AMessage);
  static bool IsSupportedProvider(const QString& AProvider);
  static QString FrequencyCaption(int AFrequency);
  static TDbAutoBackupSettings LoadSettings(const TProgramParameters& AParameters);
  static void SaveSettings(TProgramParameters& AParameters, const TDbAutoBackupSettings& ASettings);
  static bool LoadProfileSettings(const TDbConnectionParams& AParams, TDbAutoBackupSettings& ASettings, QString& AError);
  static TDbZipMode ZipMode(const TDbConnectionParams& AParams);
  static QString NetworkFolderHint(const QString& AFolder, const QString& AComputerName);
  static QString LastBackupText(const QDateTime& ALast, const QDateTime& ANow);
  static bool LastBackupTime(const TDbConnectionParams& AParams, const QString& AFolder, QDateTime& ATime, QString& AError);
  static bool IsAutoBackupFile(const QString& AFileName, const QString& ABaseName, const QString& AExtension);
  static QStringList FilesToDelete(const QStringList& AFiles, const QString& ABaseName, int AKeepCount, const QString& AExtension);
  // AEntryName, when given, keeps to the archives holding an entry of that name (their own database's):
  // databases of one base name in one folder never prune each other's copies.
  static void DeleteOldCopies(const QString& AFolder, const QString& ABaseName, int AKeepCount,
                              const TDbMaintenanceProgress& AProgress, TDbAutoBackupResult& AResult,
                              const QString& AEntryName = QString());
  static TDbAutoBackupResult Run(const TDbConnectionParams& AParams, const TDbAutoBackupSettings& ASettings,
                                 const TDbMaintenanceProgress& AProgress);
};
