/*
 * Checks how the program decides whether its copy is installed or portable, and where it keeps its
 * data files. A copy counts as installed when its folder holds an uninstaller, lies under /usr,
 * /opt or a program-files variable, or exists without write rights. An installed copy keeps its
 * data in a folder named after the executable under a common root taken from XDG_DATA_HOME or
 * HOME; a portable copy keeps it beside the executable. The fixture points XDG_DATA_HOME into a
 * temporary folder and clears the program-files variables, so the expected paths do not depend on
 * the machine.
 */
#include "db/uAppDataFolder.h"

#include "platform/uPlatformOs.h"
#include "tests/support/uTestFolders.h"
#include "uDbFilesTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// A temporary folder searchable by everyone, the common data folder inside it, no program-files
// variables, so every answer below is fixed.
class TAppDataFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Adds read and search rights for other users to the temporary folder, so a process without
    // the owner's rights can still reach the paths below it.
    QFile::setPermissions(FFolder.Path(), QFile::permissions(FFolder.Path()) | QFile::ExeOther | QFile::ReadOther);
  }
  QString Path(const QString& AName) const { return FFolder.File(AName); }
  QString Mkdir(const QString& AName) const {
    QDir().mkpath(Path(AName));
    return Path(AName);
  }
  // The common data root that AppCommonDataRoot should report for the fixture's XDG_DATA_HOME.
  QString Root() const { return Path(QStringLiteral("xdg/QEL Software")); }

  TTestFolder FFolder;
  TEnvOverride FXdg{"XDG_DATA_HOME", FFolder.File(QStringLiteral("xdg"))};
  // Cleared so that no program-files folder on the test machine can make a temporary path look
  // installed.
  TEnvOverride FPf{"ProgramFiles", std::nullopt};
  TEnvOverride FPf64{"ProgramW6432", std::nullopt};
  TEnvOverride FPf86{"ProgramFiles(x86)", std::nullopt};
};

} // namespace

TEST_F(TAppDataFolderTest, InstalledOrPortable) {
  // How each case prepares the executable's folder before the check.
  enum TSetup { sNone, sFolder, sUninstaller, sUninstallerUpper, sProgramFiles, sNoWriteRights };
  struct TCase {
    const char* Name;
    TSetup Setup;
    QString Exe;
    bool Installed;
  };
  const TCase cases[] = {
      {"portable beside the program", sFolder, Path("app/varenta"), false},
      {"uninstaller beside the program", sUninstaller, Path("app/varenta"), true},
      {"uninstaller name in capitals", sUninstallerUpper, Path("app/varenta"), true},
      {"under /usr", sNone, QStringLiteral("/usr/lib/varenta/varenta"), true},
      {"under /opt", sNone, QStringLiteral("/opt/varenta/bin/varenta"), true},
      {"/usr only as a prefix of the name", sNone, QStringLiteral("/usrdata/varenta/varenta"), false},
      {"under ProgramFiles in other letter case", sProgramFiles, Path("PROGRAMY/app/varenta"), true},
      {"folder that does not exist", sNone, Path("missing/varenta"), false},
      {"existing folder without write rights", sNoWriteRights, Path("ro/varenta"), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The folder under test is the executable's own folder, for example app for app/varenta.
    const QString folder = QFileInfo(c.Exe).path();
    // Mkdir takes a name relative to the temporary folder, so the absolute folder is converted
    // first. sNone cases create nothing: their folders are missing or lie outside the temporary
    // folder.
    if (c.Setup != sNone) Mkdir(QDir(FFolder.Path()).relativeFilePath(folder));
    if (c.Setup == sUninstaller) FFolder.Write(QStringLiteral("app/unins000.exe"), "");
    // The uninstaller's file name is matched in any letter case.
    if (c.Setup == sUninstallerUpper) FFolder.Write(QStringLiteral("app/UNINS001.EXE"), "");
    std::unique_ptr<TEnvOverride> pf;
    // The variable names the folder in lower case while the executable sits under PROGRAMY, so the
    // prefix match has to ignore case.
    if (c.Setup == sProgramFiles) pf = std::make_unique<TEnvOverride>("ProgramFiles", Path("programy"));
    bool installed = false;
    QString dataDir;
    {
      // The scope keeps the lost write rights to the two calls below.
      std::unique_ptr<TWithoutWriteRights> readOnly;
      if (c.Setup == sNoWriteRights) readOnly = std::make_unique<TWithoutWriteRights>(folder);
      installed = IsInstalledCopy(folder);
      // AppDataDirectory takes the executable path and applies the same installed test to its
      // folder.
      dataDir = AppDataDirectory(c.Exe);
    }
    EXPECT_EQ(installed, c.Installed);
    // An installed copy uses the common root plus the executable's base name; a portable copy uses
    // its own folder.
    EXPECT_EQ(dataDir, c.Installed ? Root() + QStringLiteral("/varenta") : folder);
    // The uninstaller files are removed after each case, so later cases that use the same app
    // folder start out portable.
    QFile::remove(Path("app/unins000.exe"));
    QFile::remove(Path("app/UNINS001.EXE"));
  }
  // the writability probe leaves nothing behind
  EXPECT_EQ(QDir(Path("app")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(TAppDataFolderTest, NamesAndRoots) {
  // The base name drops both the folder and the .exe suffix.
  EXPECT_EQ(AppExeBaseName(QStringLiteral("/a/b/Varenta.exe")), QStringLiteral("Varenta"));
  // The folder comes back with . and .. resolved.
  EXPECT_EQ(AppExeDirectory(QStringLiteral("/a/./b/../c/Varenta.exe")), QStringLiteral("/a/c"));
  // A bare name with no folder resolves against the current directory.
  EXPECT_EQ(AppExeDirectory(QStringLiteral("varenta")), QDir::currentPath());
  EXPECT_EQ(AppCommonDataRoot(), Root());
  EXPECT_EQ(AppCommonDataDirectory(QStringLiteral("/opt/x/Kontavio.exe")), Root() + QStringLiteral("/Kontavio"));
  {
    // A relative XDG_DATA_HOME is ignored, so the root falls back to .local/share under HOME, the
    // same as when the variable is unset.
    TEnvOverride relative("XDG_DATA_HOME", QByteArray("relative/share"));
    TEnvOverride home("HOME", Path("home"));
    EXPECT_EQ(AppCommonDataRoot(), Path("home/.local/share/QEL Software"));
  }
  {
    TEnvOverride unset("XDG_DATA_HOME", std::nullopt);
    TEnvOverride home("HOME", Path("home"));
    EXPECT_EQ(AppCommonDataRoot(), Path("home/.local/share/QEL Software"));
  }
}

// The test program runs from the build tree: a portable copy, decided once. Losing the right to write
// to its folder later in the run changes nothing.
TEST_F(TAppDataFolderTest, RunningProgramIsPortableAndStaysSo) {
  const QString exeDir = QFileInfo(PlatformExeFileName()).path();
  EXPECT_EQ(AppExeDirectory(), exeDir);
  EXPECT_FALSE(IsInstalledCopy());
  EXPECT_EQ(AppDataDirectory(), exeDir);
  EXPECT_EQ(AppDataFilePath(QStringLiteral("x.dat")), exeDir + QStringLiteral("/x.dat"));
  // the shared program folder keeps its mode (other tests run beside); only another user lacks the right
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as nobody without changing the program folder's mode";
  TAsNobody nobody;
  // IsInstalledCopy with an explicit folder checks afresh. If nobody can still write there, the
  // cached answer cannot be tested, so the test skips.
  if (!IsInstalledCopy(exeDir)) GTEST_SKIP() << "the program folder is writable for nobody";
  // Without an argument the answer decided earlier stays portable, even though the folder now
  // looks installed.
  EXPECT_FALSE(IsInstalledCopy());
  EXPECT_EQ(AppDataDirectory(), exeDir);
}

TEST_F(TAppDataFolderTest, InstalledCopyTakesOverTheFileBesideTheProgram) {
  const QString exe = Path("app/varenta");
  FFolder.Write(QStringLiteral("app/unins000.exe"), "");
  const QString beside = FFolder.Write(QStringLiteral("app/p.dat"), "beside");
  const QString target = Root() + QStringLiteral("/varenta/p.dat");

  // Before the first AppDataFilePath the file exists only beside the program, so the lookup finds
  // it there.
  EXPECT_EQ(FindAppDataFile(QStringLiteral("p.dat"), exe), beside);
  // AppDataFilePath copies the file into the data folder and returns the copy's path; the original
  // stays in place.
  EXPECT_EQ(AppDataFilePath(QStringLiteral("p.dat"), exe), target);
  EXPECT_EQ(TTestFolder::Read(target), QByteArray("beside"));
  EXPECT_TRUE(QFileInfo::exists(beside));
  // From now on the lookup prefers the copy in the data folder.
  EXPECT_EQ(FindAppDataFile(QStringLiteral("p.dat"), exe), target);

  // A changed file beside the program is not copied again while the copy exists.
  FFolder.Write(QStringLiteral("app/p.dat"), "newer");
  EXPECT_EQ(AppDataFilePath(QStringLiteral("p.dat"), exe), target);
  EXPECT_EQ(TTestFolder::Read(target), QByteArray("beside")); // never overwritten

  // A file found nowhere still gets a path in the data folder, but FindAppDataFile returns an
  // empty string for it.
  EXPECT_EQ(AppDataFilePath(QStringLiteral("none.dat"), exe), Root() + QStringLiteral("/varenta/none.dat"));
  EXPECT_EQ(FindAppDataFile(QStringLiteral("none.dat"), exe), QString());

  // the data folder cannot be made: the file beside the program is used
  FFolder.Write(QStringLiteral("blocked"), "a file, not a folder");
  // XDG_DATA_HOME now points below a regular file, so the data folder cannot be created.
  TEnvOverride xdg("XDG_DATA_HOME", Path("blocked/xdg"));
  EXPECT_EQ(AppDataFilePath(QStringLiteral("p.dat"), exe), beside);
}

TEST_F(TAppDataFolderTest, PortableCopyLooksOnlyBesideTheProgram) {
  const QString exe = Path("app/varenta");
  Mkdir(QStringLiteral("app"));
  // A portable copy ignores this file in the common data folder.
  FFolder.Write(QStringLiteral("xdg/QEL Software/varenta/p.dat"), "installed");
  EXPECT_EQ(FindAppDataFile(QStringLiteral("p.dat"), exe), QString());
  const QString beside = FFolder.Write(QStringLiteral("app/p.dat"), "beside");
  EXPECT_EQ(FindAppDataFile(QStringLiteral("p.dat"), exe), beside);
  EXPECT_EQ(AppDataFilePath(QStringLiteral("p.dat"), exe), beside);
}

TEST(TAppDataFolderInnoSetup, KeyAndFolders) {
  const QString key =
      QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{5D2C1A7E-0B3F}_is1");
  // The identifier is trimmed and wrapped in braces unless it already has them, then given the
  // _is1 suffix.
  EXPECT_EQ(InnoSetupUninstallKey(QStringLiteral(" 5D2C1A7E-0B3F ")), key);
  EXPECT_EQ(InnoSetupUninstallKey(QStringLiteral("{5D2C1A7E-0B3F}")), key);
  // no registry here: nothing found, and no error
  EXPECT_EQ(InnoSetupInstallFolders(QStringLiteral("{5D2C1A7E-0B3F}")), QStringList());
}
