#pragma once
// The program's database backup for the program settings window: the automatic backup's settings, checks
// and last-backup line, and "Wykonaj kopię teraz" through the automatic backup window.
#include "shell/uProgramSettingsBackup.h"

class TVarentaSettingsBackup : public IProgramSettingsBackup {
public:
  bool IsSupportedProvider(const QString& AProvider) const override;
  QString FrequencyCaption(TProgramBackupFrequency AFrequency) const override;
  TProgramBackupSettings LoadSettings(TProgramParameters* AParameters) const override;
  void SaveSettings(TProgramParameters* AParameters, const TProgramBackupSettings& ASettings) const override;
  QString Validate(const TProgramBackupSettings& ASettings) const override;
  bool LastBackupTime(const TDbConnectionParams& AProfile, const QString& ADirectory, QDateTime& ATime,
                      QString& AError) const override;
  QString LastBackupText(const QDateTime& ATime, const QDateTime& ANow) const override;
  QString SqliteDefaultDirectory(const QString& ADatabaseFile) const override;
  QString ZipDefaultDirectory() const override;
  TProgramBackupResult RunBackup(const TDbConnectionParams& AProfile, const TProgramBackupSettings& ASettings) override;

  static TProgramSettingsBackupPtr Create();
};
