/*
 * Checks the path helpers. One decides whether a folder lies under a program-files root, one
 * probes whether a folder can be written, and registry reads report nothing on this platform.
 * TEnvOverride sets the three program-files variables for the first test, so its answers depend on
 * the case table and not on the machine. The probe must leave no file behind in the folder it
 * tested.
 */
#include "platform/uPlatformPaths.h"

#include "tests/support/uTestFolders.h"
#include "tests/support/uTestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(TPlatformPaths, UnderProgramFiles) {
  TEnvOverride pf("ProgramFiles", QByteArray("/srv/Programy"));
  TEnvOverride pf64("ProgramW6432", QByteArray());
  TEnvOverride pf86("ProgramFiles(x86)", QByteArray("/srv/x86"));
  // The match is made on whole path components, so "/usrlocal" and "/srv/Programy2" fail. Roots
  // taken from the environment match without regard to case ("/srv/programy/app"), but "/USR/bin"
  // fails. ".." is resolved before matching, and empty or blank input never counts as under any
  // root.
  const std::pair<const char*, bool> cases[] = {
      {"/usr/bin", true},          {"/usr", true},         {"/opt/varenta", true},
      {"/usrlocal/bin", false},    {"/USR/bin", false},    {"/home/jan/varenta", false},
      {"/srv/programy/app", true}, {"/srv/Programy", true}, {"/srv/Programy2", false},
      {"/srv/x86/a/../b", true},   {"", false},            {"   ", false},
  };
  for (const auto& [folder, under] : cases) EXPECT_EQ(PlatformIsUnderProgramFiles(QString::fromLatin1(folder)), under) << folder;
}

TEST(TPlatformPaths, WritabilityProbe) {
  TTestFolder folder;
  EXPECT_TRUE(PlatformIsDirectoryWritable(folder.Path()));
  // Leading and trailing blanks around the path do not stop the probe, so the input is trimmed
  // before it is used.
  EXPECT_TRUE(PlatformIsDirectoryWritable(QStringLiteral("  ") + folder.Path() + QStringLiteral(" ")));
  // After both probes the folder holds no entries, hidden or otherwise, so the probe removes
  // anything it created.
  EXPECT_TRUE(QDir(folder.Path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
  EXPECT_FALSE(PlatformIsDirectoryWritable(folder.File(QStringLiteral("missing"))));
  // A regular file is not a writable directory, even though the file itself can be written.
  EXPECT_FALSE(PlatformIsDirectoryWritable(folder.Write(QStringLiteral("file"), "x")));
  EXPECT_FALSE(PlatformIsDirectoryWritable(QString()));
}

TEST(TPlatformPaths, NoRegistryHere) {
  QString value = QStringLiteral("old");
  // The call fails and also clears the out value that held "old", so a caller never reads a stale
  // value after a failed lookup.
  EXPECT_FALSE(PlatformRegistryReadString(prrLocalMachine, prv64, QStringLiteral("SOFTWARE\\X"), QStringLiteral("V"), value));
  EXPECT_EQ(value, QString());
}
