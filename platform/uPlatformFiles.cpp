#include "platform/uPlatformFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef Q_OS_WIN
#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

namespace {

QString ErrorText(int AError) { return QString::fromLocal8Bit(std::strerror(AError)); }

// Keeps the text of the first failure; closing never hides it.
bool Fail(QString& AError, int AFd) {
  const int error = errno;
  if (AFd >= 0) ::close(AFd);
  AError = ErrorText(error);
  return false;
}

} // namespace

int PlatformOpenOwnerOnly(const QString& APath, int AFlags) {
#ifdef Q_OS_WIN
  int fd = -1;
  const std::wstring path = QDir::toNativeSeparators(APath).toStdWString();
  if (_wsopen_s(&fd, path.c_str(), AFlags | _O_CREAT | _O_BINARY, _SH_DENYWR, _S_IREAD | _S_IWRITE) != 0) return -1;
  return fd;
#else
  // The mode applies only to a file the call creates (and the umask can only narrow it).
  return ::open(QFile::encodeName(APath).constData(), AFlags | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
#endif
}

bool PlatformWriteFileDurable(const QString& APath, const QByteArray& AData, QString& AError) {
  const int fd = PlatformOpenOwnerOnly(APath, O_WRONLY | O_TRUNC);
  if (fd < 0) return Fail(AError, -1);
  const char* p = AData.constData();
  qsizetype left = AData.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(AError, fd);
    }
    p += n;
    left -= n;
  }
  if (::fsync(fd) != 0) return Fail(AError, fd);
  if (::close(fd) != 0) return Fail(AError, -1);
  return true;
}

bool PlatformReplaceFile(const QString& ASource, const QString& ATarget, QString& AError) {
  const QByteArray source = QFile::encodeName(ASource);
  const QByteArray target = QFile::encodeName(ATarget);
  // The file at ATarget keeps its mode: an existing file's mode is never changed by a save.
  struct stat existing;
  if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      ::chmod(source.constData(), existing.st_mode & 07777) != 0) {
    return Fail(AError, -1);
  }
  if (::rename(source.constData(), target.constData()) != 0) return Fail(AError, -1);
  // The rename itself is durable only once the folder is flushed.
  const QByteArray folder = QFile::encodeName(QFileInfo(ATarget).absolutePath());
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return true;
}
