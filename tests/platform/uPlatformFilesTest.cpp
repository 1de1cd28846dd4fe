#include "platform/uPlatformFiles.h"

#include "tests/support/uTestFolders.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(TPlatformFiles, WriteAndReplace) {
  TTestFolder folder;
  const QString source = folder.File(QStringLiteral("a.tmp"));
  const QString target = folder.Write(QStringLiteral("a.dat"), "old");
  QString error;
  ASSERT_TRUE(PlatformWriteFileDurable(source, "new", error)) << qPrintable(error);
  ASSERT_TRUE(PlatformWriteFileDurable(source, "newer", error)); // truncates
  ASSERT_TRUE(PlatformReplaceFile(source, target, error));
  EXPECT_EQ(TTestFolder::Read(target), QByteArray("newer"));
  EXPECT_FALSE(QFile::exists(source));

  EXPECT_FALSE(PlatformWriteFileDurable(folder.File(QStringLiteral("missing/x")), "x", error));
  EXPECT_FALSE(error.isEmpty());
  error.clear();
  EXPECT_FALSE(PlatformReplaceFile(folder.File(QStringLiteral("none")), target, error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(TTestFolder::Read(target), QByteArray("newer"));
}
