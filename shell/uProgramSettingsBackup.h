#pragma once
// What the program settings window needs of the automatic database backup, behind an interface that the
// backup subsystem implements: the settings in the program parameters, their check, the last backup and
// one backup run. Without an implementation the window has no backup page.
#include "db/uDbConnectionConfig.h"

#include <QDateTime>
#include <QString>

#include <memory>

class TProgramParameters;

enum TProgramBackupFrequency { pbfEveryClose, pbfDaily, pbfWeekly };

// The automatic backup's settings as the window edits them.
struct TProgramBackupSettings {
  bool Enabled = false;
  TProgramBackupFrequency Frequency = pbfEveryClose;
  QString Directory;   // empty: the default folder
  int KeepCount = 0;   // newest automatic copies kept; 0: none removed
  int ReminderDays = 0; // days without a copy before the reminder; 0: no reminder
  bool Zip = false;    // SQL Server copy packed into a ZIP file by the program
};

// The outcome of one backup run.
struct TProgramBackupResult {
  bool Success = false;
  QString Message;
};

class IProgramSettingsBackup {
public:
  virtual ~IProgramSettingsBackup() = default;
  // True for the providers whose databases can be backed up ("SQL Server", "SQLite").
  virtual bool IsSupportedProvider(const QString& AProvider) const = 0;
  virtual QString FrequencyCaption(TProgramBackupFrequency AFrequency) const = 0;
  // Raises on a reading error.
  virtual TProgramBackupSettings LoadSettings(TProgramParameters* AParameters) const = 0;
  // Validates and writes; raises EProgramParameterError.
  virtual void SaveSettings(TProgramParameters* AParameters, const TProgramBackupSettings& ASettings) const = 0;
  // The first problem, empty when none: a text beginning "Katalog" concerns the folder, "Liczba" the kept
  // copies, any other the reminder days.
  virtual QString Validate(const TProgramBackupSettings& ASettings) const = 0;
  // The time of the newest backup in the folder (invalid when there is none); false with AError when it
  // cannot be found out.
  virtual bool LastBackupTime(const TDbConnectionParams& AProfile, const QString& ADirectory, QDateTime& ATime,
                              QString& AError) const = 0;
  // The line telling the user when the last backup was made.
  virtual QString LastBackupText(const QDateTime& ATime, const QDateTime& ANow) const = 0;
  // The folder an empty folder field means for a SQLite database file (the "Kopie" folder beside it).
  virtual QString SqliteDefaultDirectory(const QString& ADatabaseFile) const = 0;
  // The folder of ZIP copies of a SQL Server database made on this computer.
  virtual QString ZipDefaultDirectory() const = 0;
  // Runs one backup now (with its own progress window).
  virtual TProgramBackupResult RunBackup(const TDbConnectionParams& AProfile, const TProgramBackupSettings& ASettings) = 0;
};
using TProgramSettingsBackupPtr = std::shared_ptr<IProgramSettingsBackup>;
