#pragma once
// Test helpers: environment overrides, and running code under test without the right to write.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <memory>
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

// When the tests run as root (whom file modes do not stop), switches the process's effective user to
// "nobody" until destroyed; otherwise does nothing.
class TAsNobody {
public:
  TAsNobody() {
    if (geteuid() != 0) return;
    const passwd* nobody = getpwnam("nobody");
    FOldGid = getegid();
    if (!nobody || setegid(nobody->pw_gid) != 0 || seteuid(nobody->pw_uid) != 0) {
      throw std::runtime_error("cannot switch to user nobody");
    }
    FSwitched = true;
  }
  ~TAsNobody() {
    if (FSwitched && (seteuid(0) != 0 || setegid(FOldGid) != 0)) std::abort();
  }
  TAsNobody(const TAsNobody&) = delete;
  TAsNobody& operator=(const TAsNobody&) = delete;

private:
  gid_t FOldGid = 0;
  bool FSwitched = false;
};

// Makes AFolder read-only (0555) and runs as "nobody" (TAsNobody) until destroyed, so the code under
// test cannot write into it. Parents of AFolder must be searchable by everyone.
class TWithoutWriteRights {
public:
  explicit TWithoutWriteRights(const QString& AFolder) : FFolder(AFolder), FOldMode(QFile::permissions(AFolder)) {
    QFile::setPermissions(AFolder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::ExeOther);
    FNobody = std::make_unique<TAsNobody>();
  }
  ~TWithoutWriteRights() {
    FNobody.reset();
    QFile::setPermissions(FFolder, FOldMode);
  }
  TWithoutWriteRights(const TWithoutWriteRights&) = delete;
  TWithoutWriteRights& operator=(const TWithoutWriteRights&) = delete;

private:
  QString FFolder;
  QFile::Permissions FOldMode;
  std::unique_ptr<TAsNobody> FNobody;
};
