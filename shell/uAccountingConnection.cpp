/*
 * Searches fixed places for the accounting program's connection profiles file and reads the first
 * one that has a default profile. AddCandidateFile builds a list of existing files without
 * duplicates, and AccountingConnectionFiles fills that list in search order.
 * FindAccountingConnection then loads each file with TDbConnectionConfig until one yields a
 * default profile.
 */
#include "shell/uAccountingConnection.h"

#include "db/uAppDataFolder.h"
#include "db/uLogger.h"

#include <QDir>
#include <QFileInfo>

void AddCandidateFile(QStringList& AList, const QString& AFileName) {
  if (AFileName.isEmpty() || !QFileInfo(AFileName).isFile()) return;
  // Full, cleaned paths are compared without regard to case, so the same file reached through two
  // folders is listed only once.
  const QString full = QDir::cleanPath(QFileInfo(AFileName).absoluteFilePath());
  for (const QString& known : AList)
    if (QDir::cleanPath(QFileInfo(known).absoluteFilePath()).compare(full, Qt::CaseInsensitive) == 0) return;
  AList.append(full);
}

QStringList AccountingConnectionFiles() {
  const QString name = TDbConnectionConfig::FileNameOf(AccountingProgramFile);
  QStringList files;
  AddCandidateFile(files, FindAppDataFile(name, QDir(AppExeDirectory()).filePath(AccountingProgramFile)));
  AddCandidateFile(files, QDir(AppCommonDataDirectory(AccountingProgramFile)).filePath(name));
  for (const QString& folder : InnoSetupInstallFolders(AccountingInstallerId))
    AddCandidateFile(files, FindAppDataFile(name, QDir(folder).filePath(AccountingProgramFile)));
  return files;
}

bool FindAccountingConnection(TDbConnectionParams& AProfile, QString& AFileName) {
  // Both outputs are cleared first, so a false result never carries the caller's old values.
  AProfile = TDbConnectionParams();
  AFileName.clear();
  for (const QString& file : AccountingConnectionFiles()) {
    try {
      TDbConnectionConfig config;
      config.LoadFromFile(file);
      if (config.GetDefault(AProfile)) {
        AFileName = file;
        return true;
      }
    } catch (const std::exception& E) {
      LogWarningFmt(QStringLiteral("Nie można odczytać połączeń Kontavio (%s): %s"), QDir::toNativeSeparators(file),
                    QString::fromUtf8(E.what()));
    }
  }
  // Reset again, because a file that loaded but had no default profile, or that threw partway, may
  // have written into the profile.
  AProfile = TDbConnectionParams();
  return false;
}

bool AccountingConnectionProfile(TDbConnectionParams& AProfile) {
  QString file;
  return FindAccountingConnection(AProfile, file);
}
