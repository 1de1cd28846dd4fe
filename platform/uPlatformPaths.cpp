#include "platform/uPlatformPaths.h"

#include "platform/uPlatformOs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Full path with exactly one trailing delimiter.
QString FullFolderPath(const QString& AFolder) {
  QString path = QDir::cleanPath(QFileInfo(AFolder).absoluteFilePath());
  if (!path.endsWith(u'/')) path += u'/';
  return path;
}

QString HomeFolder() {
  QString home = PlatformEnv("HOME");
  if (home.isEmpty()) {
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) home = QString::fromLocal8Bit(pw->pw_dir);
  }
  return home;
}

} // namespace

QString PlatformCommonAppDataFolder() {
  const QString xdg = PlatformEnv("XDG_DATA_HOME");
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
  return QDir::cleanPath(HomeFolder() + QStringLiteral("/.local/share"));
}

bool PlatformIsUnderProgramFiles(const QString& AFolder) {
  if (AFolder.trimmed().isEmpty()) return false;
  const QString folder = FullFolderPath(AFolder);
  for (const char* name : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"}) {
    const QString value = PlatformEnv(name);
    if (!value.isEmpty() && folder.startsWith(FullFolderPath(value), Qt::CaseInsensitive)) return true;
  }
  for (const char* root : {"/usr/", "/opt/"}) {
    if (folder.startsWith(QLatin1String(root))) return true;
  }
  return false;
}

bool PlatformIsDirectoryWritable(const QString& AFolder) {
  const QString folder = AFolder.trimmed();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
  const QString probe = QDir(folder).filePath(QStringLiteral("~qel-zapis-") +
                                              QUuid::createUuid().toString(QUuid::WithBraces).toUpper() +
                                              QStringLiteral(".tmp"));
  const QByteArray name = QFile::encodeName(probe);
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::unlink(name.constData());
  ::close(fd);
  return true;
}

bool PlatformRegistryReadString(TPlatformRegistryRoot, TPlatformRegistryView, const QString&, const QString&,
                                QString& AValue) {
  AValue.clear();
  return false;
}
