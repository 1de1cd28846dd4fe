#pragma once
// Test helpers: environment overrides, and running code under test without the right to write.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

// Sets an environment variable (or removes it, given no value) until destroyed, then restores it.
class TEnvOverride {
public:
  TEnvOverride(const char* AName, const QByteArray& AValue) : TEnvOverride(AName) { qputenv(AName, AValue); }
  TEnvOverride(const char* AName, const QString& AValue) : TEnvOverride(AName, AValue.toUtf8()) {}
  TEnvOverride(const char* AName, std::nullopt_t) : TEnvOverride(AName) { qunsetenv(AName); }
  ~TEnvOverride() {
    if (FWasSet) {
      qputenv(FName.constData(), FOld);
    } else {
      qunsetenv(FName.constData());
    }
  }
  TEnvOverride(const TEnvOverride&) = delete;
  TEnvOverride& operator=(const TEnvOverride&) = delete;

private:
  explicit TEnvOverride(const char* AName)
      : FName(AName), FWasSet(qEnvironmentVariableIsSet(AName)), FOld(qgetenv(AName)) {}

  QByteArray FName;
  bool FWasSet;
  QByteArray FOld;
};

// Makes AFolder read-only (0555) and, when the tests run as root (whom modes do not stop), switches
// the process's effective user to "nobody" until destroyed. Parents of AFolder must be searchable.
class TWithoutWriteRights {
public:
  explicit TWithoutWriteRights(const QString& AFolder) : FFolder(AFolder), FOldMode(QFile::permissions(AFolder)) {
    QFile::setPermissions(AFolder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::ExeOther);
    if (geteuid() != 0) return;
    const passwd* nobody = getpwnam("nobody");
    FOldGid = getegid();
    if (!nobody || setegid(nobody->pw_gid) != 0 || seteuid(nobody->pw_uid) != 0) {
      throw std::runtime_error("cannot switch to user nobody");
    }
    FSwitched = true;
  }
  ~TWithoutWriteRights() {
    if (FSwitched && (seteuid(0) != 0 || setegid(FOldGid) != 0)) std::abort();
    QFile::setPermissions(FFolder, FOldMode);
  }
  TWithoutWriteRights(const TWithoutWriteRights&) = delete;
  TWithoutWriteRights& operator=(const TWithoutWriteRights&) = delete;

private:
  QString FFolder;
  QFile::Permissions FOldMode;
  gid_t FOldGid = 0;
  bool FSwitched = false;
};
