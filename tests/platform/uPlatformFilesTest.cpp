/*
 * Checks the durable-write, replace and owner-only-open helpers inside a temporary folder. A
 * durable write creates or truncates a file. A replace moves that file over its target and removes
 * the source. Failures put text into the error out-parameter and leave the target's content as it
 * was. The second test checks modes: a newly created file gets 0600, a file rewritten in place
 * keeps its mode, and a replace gives the incoming file the target's mode.
 */
#include "platform/uPlatformFiles.h"

#include "tests/support/uTestFolders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(TPlatformFiles, WriteAndReplace) {
  TTestFolder folder;
  const QString source = folder.File(QStringLiteral("a.tmp"));
  const QString target = folder.Write(QStringLiteral("a.dat"), "old");
  QString error;
  ASSERT_TRUE(PlatformWriteFileDurable(source, "new", error)) << qPrintable(error);
  ASSERT_TRUE(PlatformWriteFileDurable(source, "newer", error)); // truncates
  ASSERT_TRUE(PlatformReplaceFile(source, target, error));
  EXPECT_EQ(TTestFolder::Read(target), QByteArray("newer"));
  // A replace moves the file rather than copying it, so the source path must be gone afterwards.
  EXPECT_FALSE(QFile::exists(source));

  // The parent folder "missing" does not exist, so the write must fail and fill the error text.
  EXPECT_FALSE(PlatformWriteFileDurable(folder.File(QStringLiteral("missing/x")), "x", error));
  EXPECT_FALSE(error.isEmpty());
  // The error is cleared so the next check sees only the message from the failed replace.
  error.clear();
  EXPECT_FALSE(PlatformReplaceFile(folder.File(QStringLiteral("none")), target, error));
  EXPECT_FALSE(error.isEmpty());
  // A replace whose source does not exist leaves the target's content as it was.
  EXPECT_EQ(TTestFolder::Read(target), QByteArray("newer"));
}

namespace {

// Returns the permission bits of APath, masked with 07777, or -1 when stat fails, so a missing
// file never compares equal to a mode.
int ModeOf(const QString& APath) {
  struct stat info;
  return ::stat(QFile::encodeName(APath).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

} // namespace

TEST(TPlatformFiles, NewFilesAreTheOwnersOnlyAndExistingOnesKeepTheirMode) {
  TTestFolder folder;
  const QString created = folder.File(QStringLiteral("nowy"));
  // The path does not exist yet, and the test asks for no O_CREAT. A descriptor of 0 or more and
  // mode 0600 afterwards show that the helper creates the file for its owner alone.
  const int fd = PlatformOpenOwnerOnly(created, O_WRONLY);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(ModeOf(created), 0600);

  const QString shared = folder.Write(QStringLiteral("wspolny"), "old");
  // 0644 is set explicitly so the check below can tell a kept mode from the 0600 a newly created
  // file would get.
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0644), 0);
  QString error;
  ASSERT_TRUE(PlatformWriteFileDurable(shared, "new", error)) << qPrintable(error);
  EXPECT_EQ(ModeOf(shared), 0644);
  EXPECT_EQ(TTestFolder::Read(shared), QByteArray("new"));

  // a replace hands the target's mode to the file that takes its place
  const QString source = folder.File(QStringLiteral("wspolny.tmp"));
  ASSERT_TRUE(PlatformWriteFileDurable(source, "newer", error));
  // The new temporary file is owner-only before the replace, so a 0644 after the replace can only
  // have come from the target.
  EXPECT_EQ(ModeOf(source), 0600);
  ASSERT_TRUE(PlatformReplaceFile(source, shared, error)) << qPrintable(error);
  EXPECT_EQ(ModeOf(shared), 0644);
  EXPECT_EQ(TTestFolder::Read(shared), QByteArray("newer"));
}
