/*
 * Adapts the program's backup settings interface to the database automatic-backup module. Each
 * method converts between TProgramBackupSettings and TDbAutoBackupSettings field by field. It then
 * forwards to TDbAutoBackup, the file or zip backup helpers, or the automatic-backup form. The
 * static_assert keeps the two frequency enums equal value for value, so the casts in both
 * converters keep their meaning. Create returns a new instance in a shared pointer.
 */
#include "shell/uVarentaBackup.h"

#include "db/uProgramParameters.h"
#include "db_admin/uDbAutoBackup.h"
#include "db_admin/uDbFileBackup.h"
#include "db_admin/uDbZipBackup.h"
#include "db_admin/windows/uDbAutoBackupForm.h"
#include "common/uException.h"

namespace {

// Copies field by field; the frequency crosses by its integer value, which the static_assert below
// keeps aligned.
TDbAutoBackupSettings ToAuto(const TProgramBackupSettings& A) {
  TDbAutoBackupSettings s;
  s.Enabled = A.Enabled;
  s.Frequency = static_cast<TDbBackupFrequency>(A.Frequency);
  s.Directory = A.Directory;
  s.KeepCount = A.KeepCount;
  s.ReminderDays = A.ReminderDays;
  s.Zip = A.Zip;
  return s;
}

TProgramBackupSettings FromAuto(const TDbAutoBackupSettings& A) {
  TProgramBackupSettings s;
  s.Enabled = A.Enabled;
  s.Frequency = static_cast<TProgramBackupFrequency>(A.Frequency);
  s.Directory = A.Directory;
  s.KeepCount = A.KeepCount;
  s.ReminderDays = A.ReminderDays;
  s.Zip = A.Zip;
  return s;
}

// Turns a null parameters object into an exception before any load or save touches it.
TProgramParameters& Checked(TProgramParameters* AParameters) {
  if (!AParameters) throw EArgumentNilException(QStringLiteral("Brak parametrów programu."));
  return *AParameters;
}

} // namespace

// If either enum is renumbered, compilation fails instead of the casts silently mapping one
// frequency to another.
static_assert(static_cast<int>(pbfEveryClose) == bfEveryClose && static_cast<int>(pbfDaily) == bfDaily &&
              static_cast<int>(pbfWeekly) == bfWeekly);

bool TVarentaSettingsBackup::IsSupportedProvider(const QString& AProvider) const {
  return TDbAutoBackup::IsSupportedProvider(AProvider);
}

QString TVarentaSettingsBackup::FrequencyCaption(TProgramBackupFrequency AFrequency) const {
  return TDbAutoBackup::FrequencyCaption(AFrequency);
}

TProgramBackupSettings TVarentaSettingsBackup::LoadSettings(TProgramParameters* AParameters) const {
  return FromAuto(TDbAutoBackup::LoadSettings(Checked(AParameters)));
}

void TVarentaSettingsBackup::SaveSettings(TProgramParameters* AParameters, const TProgramBackupSettings& ASettings) const {
  TDbAutoBackup::SaveSettings(Checked(AParameters), ToAuto(ASettings));
}

QString TVarentaSettingsBackup::Validate(const TProgramBackupSettings& ASettings) const {
  QString message;
  // The validator's return value is dropped, so callers get only its message text.
  TDbAutoBackup::Validate(ToAuto(ASettings), message);
  return message;
}

bool TVarentaSettingsBackup::LastBackupTime(const TDbConnectionParams& AProfile, const QString& ADirectory,
                                            QDateTime& ATime, QString& AError) const {
  return TDbAutoBackup::LastBackupTime(AProfile, ADirectory, ATime, AError);
}

QString TVarentaSettingsBackup::LastBackupText(const QDateTime& ATime, const QDateTime& ANow) const {
  return TDbAutoBackup::LastBackupText(ATime, ANow);
}

QString TVarentaSettingsBackup::SqliteDefaultDirectory(const QString& ADatabaseFile) const {
  return TDbFileBackup::DefaultBackupDirectory(ADatabaseFile);
}

QString TVarentaSettingsBackup::ZipDefaultDirectory() const { return TDbZipBackup::DefaultBackupDirectory(); }

TProgramBackupResult TVarentaSettingsBackup::RunBackup(const TDbConnectionParams& AProfile,
                                                       const TProgramBackupSettings& ASettings) {
  // Runs the backup through the form's Execute with the converted settings, and keeps only success
  // and message from its result.
  const TDbAutoBackupResult result = TfrmDbAutoBackup::Execute(AProfile, ToAuto(ASettings));
  return TProgramBackupResult{result.Success, result.Message};
}

// Each call makes a new instance; all its methods forward to static routines.
TProgramSettingsBackupPtr TVarentaSettingsBackup::Create() { return std::make_shared<TVarentaSettingsBackup>(); }
