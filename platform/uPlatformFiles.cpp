#include "platform/uPlatformFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

bool PlatformWriteFileDurable(const QString& APath, const QByteArray& AData, QString& AError) {
  const QByteArray name = QFile::encodeName(APath);
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
  if (::rename(QFile::encodeName(ASource).constData(), QFile::encodeName(ATarget).constData()) != 0) {
    return Fail(AError, -1);
  }
  // The rename itself is durable only once the folder is flushed.
  const QByteArray folder = QFile::encodeName(QFileInfo(ATarget).absolutePath());
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return true;
}
