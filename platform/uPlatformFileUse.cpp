#include "platform/uPlatformFileUse.h"

#include "platform/uPlatformCrypto.h"
#include "platform/uPlatformMachineLock.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

QString PlatformDatabaseLockName(const QString& APath) {
  const QFileInfo info(APath);
  const QString path = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
  return QStringLiteral("sqlite-") + QString::fromLatin1(PlatformSha256(path.toUtf8()).toHex());
}

int PlatformHoldDatabaseFile(const QString& APath) {
  try {
    return TMachineLock::TryTakeShared(PlatformDatabaseLockName(APath));
  } catch (...) {
    return TMachineLock::NoHandle; // the lock folder is not usable: the file opens all the same
  }
}

namespace {

// SQLite's exclusive lock, tried once without waiting.
bool SqliteLockBusy(const QString& APath) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(APath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return true; // cannot be opened for reading and writing
  }
  sqlite3_busy_timeout(db, 0);
  // The probe leaves the file as it is: no checkpoint of a WAL log when it closes.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  const bool busy = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK;
  if (!busy)
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db);
  return busy;
}

} // namespace

bool PlatformIsFileInUse(const QString& APath) {
  if (!QFileInfo::exists(APath))
    return false;
  int handle = TMachineLock::NoHandle;
  try {
    handle = TMachineLock::TryTake(PlatformDatabaseLockName(APath));
  } catch (...) {
    return true;
  }
  if (handle == TMachineLock::NoHandle)
    return true;
  const bool busy = SqliteLockBusy(APath);
  TMachineLock::Give(handle);
  return busy;
}
