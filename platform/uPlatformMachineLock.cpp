/*
 * Takes and tests machine-wide named locks, each an flock on a file in the shared lock folder.
 * TryTake and TryTakeShared both go through TryTakeWith, which opens the file, creating it with
 * mode 0666 when it is missing, and then asks flock for the lock without waiting. The open
 * descriptor is the handle, and Give closes it. IsHeld opens the same file and probes it with a
 * shared non-blocking flock. Open and Lock both retry calls that a signal interrupts.
 */
#include "platform/uPlatformMachineLock.h"

#include "common/uException.h"
#include "common/uFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opening for reading is enough for flock; O_NOFOLLOW keeps a planted link out.
const int OpenFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW;

bool IsAccessDenied(int AError) { return AError == EACCES || AError == EPERM; }

// Throws EInOutError carrying the path and the system's text for AError, and never returns.
[[noreturn]] void RaiseSystemError(const QString& APath, int AError) {
  throw EInOutError(Format(QStringLiteral("Błąd blokady użytkownika w systemie (%s): %s."), APath,
                           QString::fromLocal8Bit(std::strerror(AError))));
}

// Returns -1 with errno set on any failure other than an interrupted call.
int Open(const QByteArray& APath) {
  int Fd;
  do
    Fd = ::open(APath.constData(), OpenFlags);
  while (Fd < 0 && errno == EINTR);
  return Fd;
}

// LOCK_NB makes a busy lock fail at once with EWOULDBLOCK instead of waiting.
int Lock(int AFd, int AOperation) {
  int Result;
  do
    Result = ::flock(AFd, AOperation | LOCK_NB);
  while (Result != 0 && errno == EINTR);
  return Result;
}

// Declared ahead so that the public methods above its definition can call it.
int TryTakeWith(const QString& AName, int AOperation);

} // namespace

QString TMachineLock::Folder() {
  for (const char* Candidate : {"/run/lock", "/var/lock"})
    if (QFileInfo(QString::fromLatin1(Candidate)).isDir())
      return QString::fromLatin1(Candidate);
  return QDir::tempPath();
}

QString TMachineLock::FilePath(const QString& AName) {
  // Percent encoding keeps "/" out of the file name, so every lock stays directly in Folder; for
  // example, the name "a b" gives "<folder>/a%20b.lock".
  return Folder() + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(AName)) + QStringLiteral(".lock");
}

int TMachineLock::TryTake(const QString& AName) { return TryTakeWith(AName, LOCK_EX); }

int TMachineLock::TryTakeShared(const QString& AName) { return TryTakeWith(AName, LOCK_SH); }

namespace {

int TryTakeWith(const QString& AName, int AOperation) {
  const QString Path = TMachineLock::FilePath(AName);
  const QByteArray Name = QFile::encodeName(Path);
  // The loop repeats only when an exclusive create loses a race to another process; at the fifth
  // attempt EEXIST is no longer retried and is raised as a system error.
  for (int Attempt = 1;; ++Attempt) {
    int Fd = Open(Name);
    // O_EXCL lets only one process create a missing file; a process that loses the race gets
    // EEXIST and goes back to the plain open.
    if (Fd < 0 && errno == ENOENT) {
      Fd = ::open(Name.constData(), OpenFlags | O_CREAT | O_EXCL, 0666);
      if (Fd < 0 && errno == EEXIST && Attempt < 5)
        continue; // made by somebody else in between
      if (Fd >= 0)
        ::fchmod(Fd, 0666); // past the umask: every OS user must be able to open it
    }
    // EACCES or EPERM, such as another user's file this user may not open, counts as busy rather
    // than as an error.
    if (Fd < 0) {
      const int Error = errno;
      if (IsAccessDenied(Error))
        return TMachineLock::NoHandle;
      RaiseSystemError(Path, Error);
    }
    if (Lock(Fd, AOperation) == 0)
      return Fd;
    // errno is saved before close, which may change it, and the descriptor is closed on this path
    // so a failed take leaves no handle behind.
    const int Error = errno;
    ::close(Fd);
    if (Error == EWOULDBLOCK)
      return TMachineLock::NoHandle;
    RaiseSystemError(Path, Error);
  }
}

} // namespace

void TMachineLock::Give(int AHandle) {
  if (AHandle != NoHandle)
    ::close(AHandle); // closing the last descriptor ends the lock
}

bool TMachineLock::IsHeld(const QString& AName) {
  const int Fd = Open(QFile::encodeName(FilePath(AName)));
  // A file this user may not open counts as held; a missing file (ENOENT) or any other open error
  // counts as not held.
  if (Fd < 0)
    return IsAccessDenied(errno);
  // A shared probe fails only against an exclusive holder, so a lock held only in shared mode
  // reads as not held; the probe's own lock ends with the close.
  const bool Free = Lock(Fd, LOCK_SH) == 0;
  const bool Held = !Free && errno == EWOULDBLOCK;
  ::close(Fd);
  return Held;
}
