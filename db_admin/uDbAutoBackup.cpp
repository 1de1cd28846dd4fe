/*
 * Runs the automatic database backup and keeps its settings. The settings are read from and
 * written to the program parameters, checked by Validate, and judged by IsDue and ReminderDue
 * against the time of the last copy. Run picks one of three paths: an SQLite file copied into a
 * ZIP archive, a SQL Server backup zipped on this computer when the server runs here, or a .bak
 * file written by the server itself. Each path fills one TDbAutoBackupResult and, after a copy
 * succeeds, deletes the oldest automatic copies beyond KeepCount, keeping the first deletion
 * failure as a warning rather than a failure.
 */
#include "db_admin/uDbAutoBackup.h"

#include "common/uFormat.h"
#include "db/uDatabase.h"
#include "db/uProgramParameters.h"
#include "db_admin/uDbFileBackup.h"
#include "db_admin/uDbZipBackup.h"
#include "platform/uDbConnection.h"
#include "platform/uPlatformZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Names of the program parameters the settings are stored under. LoadSettings and SaveSettings
// both use these names.
const QString cEnabled = QStringLiteral("kopia_automatyczna");
const QString cFrequency = QStringLiteral("kopia_czestotliwosc");
const QString cDirectory = QStringLiteral("kopia_katalog");
const QString cKeepCount = QStringLiteral("kopia_liczba_zachowanych");
const QString cReminderDays = QStringLiteral("kopia_przypomnienie_dni");
const QString cZip = QStringLiteral("kopia_zip");
// Suffix given to the file names of automatic copies. Only names that match
// TDbFileBackup::AutoBackupPattern are ever pruned, so copies made by other means are kept.
const QString cAutoSuffix = QStringLiteral("auto");
const QString cNotPruned = QStringLiteral("Nie usunięto starych kopii: ");
const QString cPruning = QStringLiteral("Usuwanie najstarszych kopii automatycznych...");

// An invalid time, or a date on or before 1899-12-30, counts as no copy at all.
bool NoBackup(const QDateTime& ALast) { return !ALast.isValid() || ALast.date() <= QDate(1899, 12, 30); }

// At least ADays whole days (fractions counted) from ALast to ANow.
bool DaysPassed(const QDateTime& ALast, const QDateTime& ANow, int ADays) {
  // Counts exact milliseconds, not calendar days. From 1 March 10:00 to 8 March 09:59 is six days,
  // 23 hours and 59 minutes, so seven days have not passed.
  return ALast.msecsTo(ANow) >= static_cast<qint64>(ADays) * 86400000;
}

void Tell(const TDbMaintenanceProgress& AProgress, const QString& AText) {
  if (AProgress)
    AProgress(AText);
}

QString FileNameOf(const QString& APath) { return TDbMaintenance::ServerFileNameOf(APath); }

QString TrimmedJoin(const QString& A, const QString& B) { return (A + QLatin1Char(' ') + B).trimmed(); }

// Whether the archive holds an entry whose last name part is AEntryName (without regard to case).
bool HoldsEntry(const QString& AArchive, const QString& AEntryName) {
  // Any failure to open or read the archive counts as not holding the entry, so an unreadable
  // archive is never pruned as a copy of this database.
  try {
    TZipReader reader(AArchive);
    for (int i = 0; i < reader.Count(); ++i)
      if (FileNameOf(reader.Entry(i).Name).compare(AEntryName, Qt::CaseInsensitive) == 0)
        return true;
  } catch (const std::exception&) {
  }
  return false;
}

// Joined with a backslash because the path is handed to the server rather than used on this
// computer.
QString ServerJoin(const QString& AFolder, const QString& AName) { return TDbMaintenance::JoinPath(AFolder, AName, QLatin1Char('\\')); }

void Succeeded(TDbAutoBackupResult& AResult) {
  AResult.Success = true;
  AResult.Message = QStringLiteral("Wykonano kopię bazy danych: ") + AResult.FileName + QLatin1Char('.');
}

void FileBackup(const TDbConnectionParams& AParams, const TDbAutoBackupSettings& ASettings, const TDbMaintenanceProgress& AProgress,
                TDbAutoBackupResult& AResult) {
  // The folder is derived from the setting and the database file. If no file name can be made,
  // nothing is written and the message gives the reason.
  const QString folder = TDbFileBackup::BackupDirectory(ASettings.Directory, AParams.Database);
  try {
    AResult.FileName = TDbFileBackup::BackupFileName(folder, AParams.Database, QDateTime::currentDateTime(), cAutoSuffix);
  } catch (const std::exception& e) {
    AResult.Message = QStringLiteral("Nie można wykonać kopii bazy danych: ") + QString::fromUtf8(e.what());
    return;
  }
  Tell(AProgress, QStringLiteral("Kopia bazy danych do pliku ") + AResult.FileName + QStringLiteral("..."));
  QString error;
  if (!TDbFileBackup::Backup(AParams, AResult.FileName, error)) {
    AResult.Message = error;
    return;
  }
  Succeeded(AResult);
  // The database file's own name is passed so that only archives holding that file are pruned.
  // Copies of another database with the same base name are kept.
  TDbAutoBackup::DeleteOldCopies(folder, TDbFileBackup::BaseName(AParams.Database), ASettings.KeepCount, AProgress, AResult,
                                 QFileInfo(AParams.Database).fileName());
}

void ZipBackup(const TDbConnectionParams& AParams, const TDbAutoBackupSettings& ASettings, const TDbMaintenanceProgress& AProgress,
               TDbAutoBackupResult& AResult) {
  const QString folder = TDbZipBackup::NormalizeDirectory(ASettings.Directory);
  try {
    AResult.FileName = TDbZipBackup::BackupFileName(folder, AParams.Database, QDateTime::currentDateTime(), cAutoSuffix);
  } catch (const std::exception& e) {
    AResult.Message = QStringLiteral("Kopia bazy danych: ") + QString::fromUtf8(e.what());
    return;
  }
  Tell(AProgress, QStringLiteral("Kopia bazy danych do pliku ") + AResult.FileName + QStringLiteral("..."));
  QString error;
  if (!TDbZipBackup::Backup(AParams, AResult.FileName, error)) {
    AResult.Message = error;
    return;
  }
  Succeeded(AResult);
  // No entry name is passed here, so the archives are pruned by their file names alone.
  TDbAutoBackup::DeleteOldCopies(folder, TDbFileBackup::BaseName(AParams.Database), ASettings.KeepCount, AProgress, AResult);
}

void ServerBackup(const TDbConnectionParams& AParams, const TDbAutoBackupSettings& ASettings, const TDbMaintenanceProgress& AProgress,
                  TDbAutoBackupResult& AResult) {
  QString folder = ASettings.Directory.trimmed();
  QString error;
  // With no folder set, the server's default backup folder is read first; if that read fails,
  // nothing is copied.
  if (folder.isEmpty()) {
    Tell(AProgress, QStringLiteral("Odczyt katalogu kopii serwera..."));
    if (!TDbMaintenance::DefaultBackupDirectory(AParams, folder, error)) {
      AResult.Message = error;
      return;
    }
  }
  AResult.FileName = TDbMaintenance::BackupFileName(folder, AParams.Database, QDateTime::currentDateTime(), cAutoSuffix);
  Tell(AProgress, QStringLiteral("Kopia bazy danych do pliku ") + AResult.FileName + QStringLiteral("..."));
  if (!TDbMaintenance::Backup(AParams, AResult.FileName, error, true)) {
    AResult.Message = error;
    return;
  }
  Succeeded(AResult);
  // Pruning happens only after the copy succeeded, and never when KeepCount is 0.
  if (ASettings.KeepCount <= 0)
    return;
  Tell(AProgress, cPruning);
  QStringList names;
  // If the folder cannot be listed, the new copy stays and the result remains a success, with a
  // warning.
  if (!TDbMaintenance::ListBackupFiles(AParams, folder, names, error)) {
    AResult.Warning = cNotPruned + error;
    return;
  }
  for (const QString& name : TDbAutoBackup::FilesToDelete(names, AParams.Database, ASettings.KeepCount, QStringLiteral(".bak"))) {
    // Every deletion is tried, but only the first failure's reason is kept in Warning.
    if (TDbMaintenance::DeleteBackupFile(AParams, ServerJoin(folder, name), error))
      ++AResult.DeletedCount;
    else if (AResult.Warning.isEmpty())
      AResult.Warning = cNotPruned + error;
  }
}

} // namespace

bool TDbAutoBackupSettings::IsDue(const QDateTime& ALast, const QDateTime& ANow) const {
  // Disabled settings are never due, even when no earlier copy exists. With the settings enabled,
  // a missing earlier copy is due whatever the frequency.
  if (!Enabled)
    return false;
  if (NoBackup(ALast))
    return true;
  switch (Frequency) {
  case bfEveryClose:
    return true;
  case bfDaily:
    // Due when the last copy was made before the midnight that starts today: a copy at 23:50
    // yesterday makes a close at 00:10 today due.
    return ALast < QDateTime(ANow.date(), QTime(0, 0));
  case bfWeekly:
    return DaysPassed(ALast, ANow, 7);
  }
  // A frequency outside the three known values is treated as due.
  return true;
}

bool TDbAutoBackupSettings::ReminderDue(const QDateTime& ALast, const QDateTime& ANow) const {
  // A ReminderDays of 0 turns the reminder off, even when no copy was ever made.
  return ReminderDays > 0 && (NoBackup(ALast) || DaysPassed(ALast, ANow, ReminderDays));
}

TDbAutoBackupSettings TDbAutoBackup::DefaultSettings() { return TDbAutoBackupSettings(); }

bool TDbAutoBackup::Validate(const TDbAutoBackupSettings& ASettings, QString& AMessage) {
  AMessage.clear();
  const QString folder = ASettings.Directory.trimmed();
  // The drive form needs an ASCII letter, a colon and a backslash, as in "C:\Kopie". A path
  // starting with two backslashes, such as "\\serwer\kopie", or with "/" is also accepted, and an
  // empty folder passes the check.
  const bool drivePath = folder.size() >= 3 && folder.at(0).isLetter() && folder.at(0).unicode() < 128 &&
                         folder.at(1) == QLatin1Char(':') && folder.at(2) == QLatin1Char('\\');
  // A folder of this platform is a full path beginning with "/".
  const bool fullPath = folder.startsWith(QLatin1String("\\\\")) || drivePath || folder.startsWith(QLatin1Char('/'));
  // The checks run in order and only the first failure's message is returned.
  if (folder.size() > MaxDirectoryLength)
    AMessage = Format(QStringLiteral("Katalog kopii: najwyżej %d znaków."), MaxDirectoryLength);
  else if (!folder.isEmpty() && !fullPath)
    AMessage = QStringLiteral("Katalog kopii: podaj pełną ścieżkę (baza SQL Server - na komputerze z serwerem), np. C:\\Kopie lub "
                              "\\\\serwer\\kopie.");
  else if (ASettings.KeepCount < 0 || ASettings.KeepCount > MaxDays)
    AMessage = Format(QStringLiteral("Liczba zachowanych kopii: od 0 do %d (0 - bez usuwania starych kopii)."), MaxDays);
  else if (ASettings.ReminderDays < 0 || ASettings.ReminderDays > MaxDays)
    AMessage = Format(QStringLiteral("Przypomnienie o kopii: od 0 do %d dni (0 - bez przypomnienia)."), MaxDays);
  return AMessage.isEmpty();
}

bool TDbAutoBackup::IsSupportedProvider(const QString& AProvider) {
  return TDbMaintenance::IsSqlServer(AProvider) || TDbFileBackup::IsSQLite(AProvider);
}

QString TDbAutoBackup::FrequencyCaption(int AFrequency) {
  switch (AFrequency) {
  case bfEveryClose:
    return QStringLiteral("Przy każdym zamknięciu programu");
  case bfDaily:
    return QStringLiteral("Raz dziennie (przy zamknięciu programu)");
  case bfWeekly:
    return QStringLiteral("Raz w tygodniu (przy zamknięciu programu)");
  }
  return QString();
}

TDbAutoBackupSettings TDbAutoBackup::LoadSettings(const TProgramParameters& AParameters) {
  TDbAutoBackupSettings settings;
  settings.Enabled = AParameters.GetBoolean(cEnabled, true);
  const int frequency = AParameters.GetInteger(cFrequency, bfDaily);
  // A stored frequency out of range keeps the settings' default instead of being cast into the
  // enum.
  if (frequency >= bfEveryClose && frequency <= bfWeekly)
    settings.Frequency = static_cast<TDbBackupFrequency>(frequency);
  settings.Directory = AParameters.GetString(cDirectory).trimmed();
  // Stored counts out of range fall back to the same defaults used when nothing is stored: 14
  // copies kept and a reminder after 7 days.
  settings.KeepCount = AParameters.GetInteger(cKeepCount, 14);
  if (settings.KeepCount < 0 || settings.KeepCount > MaxDays)
    settings.KeepCount = 14;
  settings.ReminderDays = AParameters.GetInteger(cReminderDays, 7);
  if (settings.ReminderDays < 0 || settings.ReminderDays > MaxDays)
    settings.ReminderDays = 7;
  settings.Zip = AParameters.GetBoolean(cZip, false);
  return settings;
}

void TDbAutoBackup::SaveSettings(TProgramParameters& AParameters, const TDbAutoBackupSettings& ASettings) {
  QString message;
  // Validation comes first, so invalid settings raise before any parameter is written and the
  // stored ones stay unchanged.
  if (!Validate(ASettings, message))
    throw EProgramParameterError(message);
  AParameters.SetBoolean(cEnabled, ASettings.Enabled);
  AParameters.SetInteger(cFrequency, ASettings.Frequency);
  AParameters.SetString(cDirectory, ASettings.Directory.trimmed());
  AParameters.SetInteger(cKeepCount, ASettings.KeepCount);
  AParameters.SetInteger(cReminderDays, ASettings.ReminderDays);
  AParameters.SetBoolean(cZip, ASettings.Zip);
}

bool TDbAutoBackup::LoadProfileSettings(const TDbConnectionParams& AParams, TDbAutoBackupSettings& ASettings, QString& AError) {
  ASettings = DefaultSettings();
  AError.clear();
  // Only SQL Server profiles are read. A new connection is made from the profile and its program
  // parameters are read through it.
  if (!TDbMaintenance::IsSqlServer(AParams.Provider) || AParams.Database.trimmed().isEmpty()) {
    AError = QStringLiteral("Ustawienia kopii: wybierz bazę SQL Server.");
    return false;
  }
  try {
    TDbConnection connection;
    TdmDatabase::ConfigureConnection(connection, AParams);
    connection.Connect();
    const TProgramParameters parameters(&connection);
    ASettings = LoadSettings(parameters);
    return true;
  } catch (const std::exception& e) {
    // Any failure to connect or read leaves the defaults in place, never partly read settings.
    ASettings = DefaultSettings();
    AError = QStringLiteral("Nie można odczytać ustawień kopii: ") + QString::fromUtf8(e.what());
    return false;
  }
}

TDbZipMode TDbAutoBackup::ZipMode(const TDbConnectionParams& AParams) {
  TDbZipMode mode;
  TDbAutoBackupSettings settings;
  QString error;
  // The returned mode stays inactive when the settings cannot be read, and also when neither ZIP
  // nor a network folder is set.
  if (!LoadProfileSettings(AParams, settings, error))
    return mode;
  const bool network = TDbZipBackup::IsNetworkPath(settings.Directory);
  if (!settings.Zip && !network)
    return mode;
  TDbServerInfo info;
  if (!TDbMaintenance::ReadServerInfo(AParams, info, error)) {
    mode.Warning = error;
    return mode;
  }
  // ZIP mode is active only when the server runs on this computer. Otherwise the warning tells
  // which setting cannot be followed.
  if (TDbMaintenance::IsLocalComputer(info.ComputerName)) {
    mode.Active = true;
    mode.Directory = TDbZipBackup::NormalizeDirectory(settings.Directory);
  } else if (settings.Zip) {
    mode.Warning = Format(QStringLiteral("Kopia w pliku ZIP (parametry programu) wymaga SQL Server na tym komputerze (serwer działa na "
                                         "komputerze %s) - kopia .bak na serwerze."),
                          info.ComputerName);
  } else {
    mode.Warning = NetworkFolderHint(settings.Directory, info.ComputerName);
  }
  return mode;
}

QString TDbAutoBackup::NetworkFolderHint(const QString& AFolder, const QString& AComputerName) {
  const QString computer = AComputerName.trimmed();
  return Format(QStringLiteral("Katalog kopii %s jest na dysku sieciowym tego komputera, a plik kopii zapisuje SQL Server%s - podaj katalog "
                               "widoczny dla serwera (np. na komputerze z serwerem) albo wykonuj kopię na komputerze z SQL Server."),
                AFolder.trimmed(), computer.isEmpty() ? QString() : QStringLiteral(" na komputerze ") + computer);
}

QString TDbAutoBackup::LastBackupText(const QDateTime& ALast, const QDateTime& ANow) {
  if (NoBackup(ALast))
    return QStringLiteral("Nie wykonano jeszcze żadnej kopii bazy danych.");
  // Days are counted between calendar dates. A copy at 23:00 yesterday, read at 01:00 today, gives
  // "1 dzień", and a copy made the same day gives "0 dni".
  const qint64 days = ALast.date().daysTo(ANow.date());
  return Format(QStringLiteral("Ostatnia kopia bazy danych: %s (%d %s temu)."), ALast.toString(QStringLiteral("yyyy-MM-dd HH:mm")), days,
                days == 1 ? QStringLiteral("dzień") : QStringLiteral("dni"));
}

bool TDbAutoBackup::LastBackupTime(const TDbConnectionParams& AParams, const QString& AFolder, QDateTime& ATime, QString& AError) {
  ATime = QDateTime();
  AError.clear();
  // For SQLite the time is that of the newest archive in the backup folder. For SQL Server it is
  // the latest finish time in the server's backup history.
  if (TDbFileBackup::IsSQLite(AParams.Provider)) {
    if (AParams.Database.trimmed().isEmpty()) {
      AError = QStringLiteral("Nie podano pliku bazy danych.");
      return false;
    }
    try {
      ATime = TDbFileBackup::NewestArchiveTime(TDbFileBackup::BackupDirectory(AFolder, AParams.Database), AParams.Database);
      return true;
    } catch (const std::exception& e) {
      AError = QStringLiteral("Nie można odczytać listy kopii bazy danych: ") + QString::fromUtf8(e.what());
      return false;
    }
  }
  TDbBackupList history;
  if (!TDbMaintenance::GetBackupHistory(AParams, history, AError))
    return false;
  // An empty history leaves ATime invalid and still returns true, which LastBackupText shows as no
  // copy made.
  for (const TDbBackupInfo& info : history)
    if (!ATime.isValid() || info.FinishedAt > ATime)
      ATime = info.FinishedAt;
  return true;
}

bool TDbAutoBackup::IsAutoBackupFile(const QString& AFileName, const QString& ABaseName, const QString& AExtension) {
  return TDbFileBackup::IsAutoBackupFile(AFileName, ABaseName, AExtension);
}

QStringList TDbAutoBackup::FilesToDelete(const QStringList& AFiles, const QString& ABaseName, int AKeepCount, const QString& AExtension) {
  // A KeepCount of 0 or an empty base name deletes nothing.
  if (AKeepCount <= 0 || ABaseName.isEmpty())
    return {};
  const QRegularExpression pattern = TDbFileBackup::AutoBackupPattern(ABaseName, AExtension);
  std::vector<std::pair<QString, QString>> automatic; // name without folder, as given
  for (const QString& file : AFiles) {
    QString name = FileNameOf(file);
    if (pattern.match(name).hasMatch())
      automatic.emplace_back(std::move(name), file);
  }
  // Names are sorted in descending order without regard to case, and every name past the first
  // AKeepCount is returned in the form given, folder included if any. With five matching names and
  // AKeepCount 3, the two lowest names are returned.
  std::sort(automatic.begin(), automatic.end(),
            [](const auto& A, const auto& B) { return A.first.compare(B.first, Qt::CaseInsensitive) > 0; });
  QStringList result;
  for (size_t i = static_cast<size_t>(AKeepCount); i < automatic.size(); ++i)
    result.append(automatic[i].second);
  return result;
}

void TDbAutoBackup::DeleteOldCopies(const QString& AFolder, const QString& ABaseName, int AKeepCount,
                                    const TDbMaintenanceProgress& AProgress, TDbAutoBackupResult& AResult, const QString& AEntryName) {
  if (AKeepCount <= 0)
    return;
  Tell(AProgress, cPruning);
  const QDir folder(AFolder);
  // A folder that is missing or unreadable ends the pruning with a warning, and the copy itself
  // still counts as made.
  if (!QFileInfo(AFolder).isDir() || !QFileInfo(AFolder).isReadable()) {
    AResult.Warning = cNotPruned + Format(QStringLiteral("nie można odczytać katalogu %s"), AFolder);
    return;
  }
  // Only .zip files, hidden ones included, are candidates for deletion.
  QStringList files = folder.entryList({QStringLiteral("*.zip")}, QDir::Files | QDir::Hidden, QDir::NoSort);
  if (!AEntryName.isEmpty()) {
    const QRegularExpression automatic = TDbFileBackup::AutoBackupPattern(ABaseName, QStringLiteral(".zip"));
    QStringList own;
    for (const QString& name : files) // only automatic copies can be deleted: only they need opening
      if (automatic.match(name).hasMatch() && HoldsEntry(folder.filePath(name), AEntryName))
        own.append(name);
    files = own;
  }
  for (const QString& name : FilesToDelete(files, ABaseName, AKeepCount, QStringLiteral(".zip"))) {
    QFile file(folder.filePath(name));
    if (file.remove())
      ++AResult.DeletedCount;
    else if (AResult.Warning.isEmpty())
      AResult.Warning = cNotPruned + file.errorString();
  }
}

TDbAutoBackupResult TDbAutoBackup::Run(const TDbConnectionParams& AParams, const TDbAutoBackupSettings& ASettings,
                                       const TDbMaintenanceProgress& AProgress) {
  TDbAutoBackupResult result;
  // Invalid settings stop the run before any copy is made, with the validation message in
  // result.Message and Success left false.
  if (!Validate(ASettings, result.Message))
    return result;
  if (TDbFileBackup::IsSQLite(AParams.Provider)) {
    FileBackup(AParams, ASettings, AProgress, result);
    return result;
  }
  // A network folder, like the ZIP setting, requires finding out where the server runs before a
  // path is chosen.
  const bool network = TDbZipBackup::IsNetworkPath(ASettings.Directory);
  if (!ASettings.Zip && !network) {
    ServerBackup(AParams, ASettings, AProgress, result);
    return result;
  }
  Tell(AProgress, QStringLiteral("Sprawdzanie serwera..."));
  TDbServerInfo info;
  if (!TDbMaintenance::ReadServerInfo(AParams, info, result.Message))
    return result;
  // Only a server on this computer lets the copy be zipped here. Otherwise the server writes a
  // .bak file in its own folder.
  if (TDbMaintenance::IsLocalComputer(info.ComputerName)) {
    ZipBackup(AParams, ASettings, AProgress, result);
    return result;
  }
  ServerBackup(AParams, ASettings, AProgress, result);
  // The ZIP notice is placed before any pruning warning already held in result.Warning.
  if (ASettings.Zip && result.Success)
    result.Warning = TrimmedJoin(Format(QStringLiteral("Kopia w pliku ZIP wymaga SQL Server na tym komputerze (serwer działa na komputerze "
                                                       "%s) - wykonano kopię .bak na serwerze."),
                                        info.ComputerName),
                                 result.Warning);
  // When a run with a network folder fails, the hint about choosing a folder the server can see is
  // added to the error message.
  if (network && !result.Success)
    result.Message = TrimmedJoin(result.Message, NetworkFolderHint(ASettings.Directory, info.ComputerName));
  return result;
}
