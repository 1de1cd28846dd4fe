/*
 * Answers folder questions from XDG variables, the home folder and POSIX calls; the registry read
 * is a stub that always fails. FullFolderPath gives the absolute form with a trailing "/" that the
 * prefix tests need, and HomeFolder prefers HOME over the password database.
 * PlatformCreatePrivateFolder recurses up to the first existing ancestor, then makes each missing
 * level with mode 0700 on the way back down.
 */
#include "platform/uPlatformPaths.h"

#include "platform/uPlatformOs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Full path with exactly one trailing delimiter.
QString FullFolderPath(const QString& AFolder) {
  // The trailing "/" makes prefix tests match whole folders only: "/opt" becomes "/opt/", which
  // "/optx/a/" does not start with.
  QString path = QDir::cleanPath(QFileInfo(AFolder).absoluteFilePath());
  if (!path.endsWith(u'/')) path += u'/';
  return path;
}

QString HomeFolder() {
  QString home = PlatformEnv("HOME");
  if (home.isEmpty()) {
    // Consulted only when HOME is unset or empty; if this also fails, home stays empty and callers
    // build root paths such as "/.local/share".
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) home = QString::fromLocal8Bit(pw->pw_dir);
  }
  return home;
}

} // namespace

QString PlatformCommonAppDataFolder() {
  const QString xdg = PlatformEnv("XDG_DATA_HOME");
  // A relative XDG value is ignored, as the XDG base directory rules require.
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
  return QDir::cleanPath(HomeFolder() + QStringLiteral("/.local/share"));
}

QString PlatformSchemaCacheFolder() {
  const QString xdg = PlatformEnv("XDG_CACHE_HOME");
  const QString root = !xdg.isEmpty() && QDir::isAbsolutePath(xdg) ? QDir::cleanPath(xdg)
                                                                   : QDir::cleanPath(HomeFolder() + QStringLiteral("/.cache"));
  // cleanPath has removed any trailing "/", so the join adds exactly one.
  return root + QStringLiteral("/QEL Software/Schematy");
}

bool PlatformCreatePrivateFolder(const QString& AFolder, QString& AError) {
  const QString folder = QDir::cleanPath(QFileInfo(AFolder).absoluteFilePath());
  // An existing folder is accepted as it is, and its mode is left unchanged.
  if (QFileInfo(folder).isDir()) return true;
  const QString parent = QFileInfo(folder).absolutePath();
  // Parents are made first; the root's parent is the root itself, which ends the recursion.
  if (parent != folder && !PlatformCreatePrivateFolder(parent, AError)) return false;
  // EEXIST with a folder now present means another process made it in between, which counts as
  // success; the umask may narrow 0700 further.
  if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && !(errno == EEXIST && QFileInfo(folder).isDir())) {
    AError = qt_error_string(errno);
    return false;
  }
  return true;
}

bool PlatformIsUnderProgramFiles(const QString& AFolder) {
  if (AFolder.trimmed().isEmpty()) return false;
  const QString folder = FullFolderPath(AFolder);
  // These are compared case-insensitively, each with a trailing delimiter, so a sibling folder
  // that merely shares a name prefix does not match.
  for (const char* name : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"}) {
    const QString value = PlatformEnv(name);
    if (!value.isEmpty() && folder.startsWith(FullFolderPath(value), Qt::CaseInsensitive)) return true;
  }
  // Case matters here; "/usr" itself becomes "/usr/" in FullFolderPath and so matches too.
  for (const char* root : {"/usr/", "/opt/"}) {
    if (folder.startsWith(QLatin1String(root))) return true;
  }
  return false;
}

bool PlatformIsDirectoryWritable(const QString& AFolder) {
  const QString folder = AFolder.trimmed();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
  // A fresh GUID makes a clash unlikely, and O_EXCL refuses an existing name anyway, so no
  // existing file is ever opened or removed.
  const QString probe = QDir(folder).filePath(QStringLiteral("~qel-zapis-") +
                                              QUuid::createUuid().toString(QUuid::WithBraces).toUpper() +
                                              QStringLiteral(".tmp"));
  const QByteArray name = QFile::encodeName(probe);
  // The probe is unlinked while still open, and the descriptor stays valid until it is closed.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::unlink(name.constData());
  ::close(fd);
  return true;
}

// No registry exists on this platform; AValue is cleared so a caller never sees stale text.
bool PlatformRegistryReadString(TPlatformRegistryRoot, TPlatformRegistryView, const QString&, const QString&,
                                QString& AValue) {
  AValue.clear();
  return false;
}
