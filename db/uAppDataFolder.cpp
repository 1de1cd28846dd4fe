/*
 * Decides where a program copy keeps its data: beside the program file when portable, or in a
 * per-program folder under the common data root when installed. A copy counts as installed when
 * its folder holds an uninstaller, lies under the platform's program-files location, or is an
 * existing directory that cannot be written. For the running program the answer is computed on
 * first use and cached in GRunningKind, while explicit program file names are decided again on
 * each call. AppDataFilePath also copies a data file left beside an installed program into the
 * data folder.
 */
#include "db/uAppDataFolder.h"

#include "platform/uPlatformOs.h"
#include "platform/uPlatformPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace {

// ikUndecided marks the cache as not yet computed; only the other two values are ever stored.
enum TInstallKind { ikUndecided, ikPortable, ikInstalled };

// Written without a lock: concurrent first calls compute and store the same value.
std::atomic<int> GRunningKind{ikUndecided};

// An empty name means the running program. Other names are made absolute and cleaned, so ".."
// segments and doubled slashes do not produce different folders.
QString ExeFileName(const QString& AExeFileName) {
  if (AExeFileName.isEmpty()) return PlatformExeFileName();
  return QDir::cleanPath(QFileInfo(AExeFileName).absoluteFilePath());
}

// Avoids a double slash when the folder already ends in one, as a root folder does.
QString Join(const QString& AFolder, const QString& AName) {
  if (AFolder.endsWith(u'/')) return AFolder + AName;
  return AFolder + u'/' + AName;
}

bool HasUninstaller(const QString& AFolder) {
  // Without QDir::CaseSensitive the name filter ignores case, as the Windows file system does.
  return !QDir(AFolder)
              .entryList({QStringLiteral("unins*.exe")}, QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)
              .isEmpty();
}

// A blank folder counts as portable. The writability probe runs last and only for an existing
// directory, so a folder that does not exist counts as portable.
bool DecideInstalled(const QString& AFolder) {
  if (AFolder.trimmed().isEmpty()) return false;
  if (HasUninstaller(AFolder)) return true;
  if (PlatformIsUnderProgramFiles(AFolder)) return true;
  return QFileInfo(AFolder).isDir() && !IsDirectoryWritable(AFolder);
}

bool IsInstalledExe(const QString& AExeFileName) {
  // A given name is decided on every call; an empty name uses the cached answer from
  // IsInstalledCopy.
  if (!AExeFileName.isEmpty()) return DecideInstalled(AppExeDirectory(AExeFileName));
  return IsInstalledCopy();
}

bool FileExists(const QString& APath) { return QFileInfo(APath).isFile(); }

} // namespace

QString AppExeDirectory(const QString& AExeFileName) { return QFileInfo(ExeFileName(AExeFileName)).absolutePath(); }

QString AppExeBaseName(const QString& AExeFileName) {
  return QFileInfo(ExeFileName(AExeFileName)).completeBaseName();
}

QString AppCommonDataRoot() { return Join(PlatformCommonAppDataFolder(), QStringLiteral("QEL Software")); }

QString AppCommonDataDirectory(const QString& AExeFileName) {
  return Join(AppCommonDataRoot(), AppExeBaseName(AExeFileName));
}

bool IsInstalledCopy(const QString& AFolder) {
  if (!AFolder.isEmpty()) return DecideInstalled(AFolder);
  int kind = GRunningKind.load();
  if (kind == ikUndecided) {
    kind = DecideInstalled(AppExeDirectory()) ? ikInstalled : ikPortable;
    GRunningKind.store(kind);
  }
  return kind == ikInstalled;
}

bool IsDirectoryWritable(const QString& AFolder) { return PlatformIsDirectoryWritable(AFolder); }

QString AppDataDirectory(const QString& AExeFileName) {
  return IsInstalledExe(AExeFileName) ? AppCommonDataDirectory(AExeFileName) : AppExeDirectory(AExeFileName);
}

QString AppDataFilePath(const QString& ADataFileName, const QString& AExeFileName) {
  const QString beside = Join(AppExeDirectory(AExeFileName), ADataFileName);
  // A portable copy always uses the path beside the program, whether or not the file exists there.
  if (!IsInstalledExe(AExeFileName)) return beside;
  const QString target = Join(AppCommonDataDirectory(AExeFileName), ADataFileName);
  // The file is copied only when the target is missing and a file beside the program exists.
  // mkpath creates the data folder first, because QFile::copy does not create folders.
  if (!QFileInfo::exists(target) && FileExists(beside)) {
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy never overwrites an existing file.
    if (!QFile::copy(beside, target) && !QFileInfo::exists(target)) return beside;
  }
  // Also reached when no file exists in either place, so a new file is created in the installed
  // data folder.
  return target;
}

QString FindAppDataFile(const QString& ADataFileName, const QString& AExeFileName) {
  // Lookup order is the installed data folder, then beside the program. A portable copy checks
  // only beside the program.
  if (IsInstalledExe(AExeFileName)) {
    const QString target = Join(AppCommonDataDirectory(AExeFileName), ADataFileName);
    if (FileExists(target)) return target;
  }
  const QString beside = Join(AppExeDirectory(AExeFileName), ADataFileName);
  return FileExists(beside) ? beside : QString();
}

QString InnoSetupUninstallKey(const QString& AAppId) {
  QString id = AAppId.trimmed();
  // A bare id is wrapped in braces ("ABC" becomes "{ABC}"); an id already starting with '{' is
  // used as given.
  if (!id.startsWith(u'{')) id = u'{' + id + u'}';
  return QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + id + QStringLiteral("_is1");
}

QStringList InnoSetupInstallFolders(const QString& AAppId) {
  const QString key = InnoSetupUninstallKey(AAppId);
  QStringList folders;
  // Searches machine-wide, then per-user, each in the 64-bit and 32-bit registry views, under two
  // value names. A failed read just skips that combination.
  for (const TPlatformRegistryRoot root : {prrLocalMachine, prrCurrentUser}) {
    for (const TPlatformRegistryView view : {prv64, prv32}) {
      for (const QString& name : {QStringLiteral("InstallLocation"), QStringLiteral("Inno Setup: App Path")}) {
        QString value;
        if (!PlatformRegistryReadString(root, view, key, name, value)) continue;
        value = value.trimmed();
        // One trailing delimiter is removed, and duplicates are dropped ignoring case. A folder
        // reported in several views therefore appears once, in the order it was first found.
        if (value.endsWith(u'\\') || value.endsWith(u'/')) value.chop(1);
        if (!value.isEmpty() && !folders.contains(value, Qt::CaseInsensitive)) folders.append(value);
      }
    }
  }
  return folders;
}
