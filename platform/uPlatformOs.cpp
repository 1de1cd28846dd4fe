/*
 * Answers operating-system questions through Qt and POSIX calls, falling back to environment
 * variables where the user database has no answer.
 */
#include "platform/uPlatformOs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

QString PlatformExeFileName() {
  // Without an application object, the kernel's link to the running executable is resolved to its
  // real path.
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString PlatformComputerName() { return QSysInfo::machineHostName(); }

QString PlatformOsUserName() {
  // Uses the effective user id, and reads USER only when the password database has no name for it.
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
  return PlatformEnv("USER");
}

QString PlatformDomainUserName() {
  const QString domain = PlatformEnv("USERDOMAIN");
  const QString user = PlatformOsUserName();
  return domain.isEmpty() ? user : domain + u'\\' + user;
}

QString PlatformEnv(const char* AName) { return qEnvironmentVariable(AName); }
