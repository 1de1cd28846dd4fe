/*
 * Exercises the SQL Server Express setup helpers with gtest. The validation and text functions are
 * called directly. Installation, process and trust steps run over TFakeWindows, which swaps
 * TSqlServerSetup::Environment() for lambdas the test steers and puts the saved environment back
 * in its destructor. Each installation test writes a package into a TTestFolder, sets the fake's
 * fields and uses OnStart to act as the elevated script would: it reads the generated files,
 * writes install.log and registers the instance. Downloads run against a loopback TTestHttpServer
 * whose replies Answer chooses by path.
 */
#include "db_admin/uSqlServerSetup.h"

#include "uSqlServerSetupFake.h"
#include "tests/support/uTestEnvironment.h"
#include "tests/support/uTestFolders.h"
#include "tests/support/uTestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

// Builds options that pass every check. "QEL" fits the instance rules, and the 12-character
// password has upper case, lower case, digits and a special sign. OpenFirewall is on, so the
// script gets the "firewall" argument.
TSqlServerSetupOptions Options(const QString& AWork) {
  TSqlServerSetupOptions O;
  O.InstanceName = QStringLiteral("QEL");
  O.SaPassword = QStringLiteral("Tajne#Haslo1");
  O.Collation = QStringLiteral("Polish_CI_AS");
  O.SysAdminAccount = QStringLiteral("FIRMA\\jan");
  O.WorkDirectory = AWork;
  O.OpenFirewall = true;
  return O;
}

// Golden files are compared byte for byte, so the byte order mark, the encoding and the line
// endings must match as well as the text.
QByteArray Golden(const char* AName) {
  return TTestFolder::Read(QStringLiteral(VARENTA_GOLDEN_DIR "/") + QString::fromLatin1(AName));
}

// The "file" tool (-b drops the file name) classifies a file independently of the golden bytes.
// The call waits at most 10 seconds, and whatever reached stdout is returned, which is empty if
// the tool did not run.
QString FileKind(const QString& APath) {
  QProcess P;
  P.start(QStringLiteral("file"), {QStringLiteral("-b"), APath});
  P.waitForFinished(10000);
  return QString::fromUtf8(P.readAllStandardOutput());
}

// The cases follow the checks in order. An empty name fails first. Length comes next: 16 letters
// pass and 17 fail. The first character must be an ASCII letter, so "1QEL", "Ąbc" and " QEL" fail
// there. After that only A-Z, digits and _ are allowed, so the hyphen in "QEL-2" and the trailing
// space in "QEL " fail. Reserved names are quoted back exactly as given.
TEST(SqlServerSetupTest, InstanceNameRules) {
  struct TCase {
    const char* Name;
    const char* Expected; // empty: valid
  };
  const TCase Cases[] = {
      {"", "Podaj nazwę instancji SQL Server."},
      {"ABCDEFGHIJKLMNOP", ""},
      {"ABCDEFGHIJKLMNOPQ", "Nazwa instancji może mieć najwyżej 16 znaków."},
      {"1QEL", "Nazwa instancji musi zaczynać się literą (A-Z)."},
      {"Ąbc", "Nazwa instancji musi zaczynać się literą (A-Z)."},
      {"QEL-2", "Nazwa instancji może zawierać tylko litery A-Z, cyfry i znak _."},
      {" QEL", "Nazwa instancji musi zaczynać się literą (A-Z)."},
      {"QEL ", "Nazwa instancji może zawierać tylko litery A-Z, cyfry i znak _."},
      {"mssqlserver", "Nazwa instancji \"mssqlserver\" jest zastrzeżona."},
      {"Default", "Nazwa instancji \"Default\" jest zastrzeżona."},
      {"Magazyn_2", ""},
  };
  for (const TCase& C : Cases) {
    // Message starts out non-empty, so the valid cases also prove that a passing name clears it
    // instead of leaving it untouched.
    QString Message = QStringLiteral("x");
    const bool Valid = TSqlServerSetup::ValidateInstanceName(QString::fromUtf8(C.Name), Message);
    EXPECT_EQ(Message, QString::fromUtf8(C.Expected)) << C.Name;
    EXPECT_EQ(Valid, Message.isEmpty()) << C.Name;
  }
}

// Length is counted in UTF-16 code units and must be 8 to 128. "Aa1" plus 126 x's is 129 and
// fails, while "Aa1" plus 125 is 128 and passes. At least three character groups are needed. The
// space counts as special, so "ABC def GHI" passes with three groups, while "abcdefgh12" has only
// two.
TEST(SqlServerSetupTest, SaPasswordRules) {
  // This password has no capital letter; lower-case letters, a digit and spaces still make three
  // groups.
  const QString Groups3 = QString::fromUtf8("Zakład 7 mag");
  struct TCase {
    QString Password;
    const char* Expected;
  };
  const TCase Cases[] = {
      {QStringLiteral("Abcdef1x"), ""},
      {QStringLiteral("Abcde1x"), "Hasło sa musi mieć co najmniej 8 znaków."},
      {QStringLiteral("Aa1") + QString(126, QLatin1Char('x')), "Hasło sa może mieć najwyżej 128 znaków."},
      {QStringLiteral("Aa1") + QString(125, QLatin1Char('x')), ""},
      {QStringLiteral("abc\"defgh"), "Hasło sa nie może zawierać cudzysłowu (\")."},
      {QStringLiteral("Abcdef1\tx"), "Hasło sa nie może zawierać znaków sterujących."},
      {QStringLiteral("ABC def GHI"), ""},
      {QStringLiteral("abcdefgh12"),
       "Hasło sa musi zawierać znaki z co najmniej 3 grup: wielkie litery, małe litery, cyfry, znaki specjalne."},
      {Groups3, ""},
      // surrogate pairs count two code units each
      {QString::fromUtf8("Ab1😀😀x"), ""},
      {QString::fromUtf8("Ab😀😀"), "Hasło sa musi mieć co najmniej 8 znaków."},
  };
  // Two cases trace the emoji counting. "Ab1😀😀x" is 3+2+2+1 = 8 code units and passes the length
  // check, while "Ab😀😀" is 2+2+2 = 6 and fails it.
  for (const TCase& C : Cases) {
    QString Message;
    const bool Valid = TSqlServerSetup::ValidateSaPassword(C.Password, Message);
    EXPECT_EQ(Message, QString::fromUtf8(C.Expected)) << C.Password.toStdString();
    EXPECT_EQ(Valid, Message.isEmpty());
  }
}

// The log parser trims keys and values and matches keys regardless of case (" SETUP = 5 "). A
// later line replaces an earlier one, so 3010 beats 5. Lines with no key (=7), a non-numeric value
// (firewall=x) or no "=" (junk) are skipped. Both CRLF and LF end a line, so FireWall=1 on an LF
// line still counts.
TEST(SqlServerSetupTest, TextsOfLogExitCodesAndProviderOptions) {
  const TSqlServerSetup::TInstallLog Log =
      TSqlServerSetup::ParseInstallLog(QStringLiteral("extract=0\r\n SETUP = 5 \r\nsetup=3010\r\n=7\r\nfirewall=x\r\n"
                                                      "junk\nFireWall=1\n"));
  EXPECT_TRUE(Log.HasExtract);
  EXPECT_EQ(Log.Extract, 0);
  EXPECT_TRUE(Log.HasSetup);
  EXPECT_EQ(Log.Setup, 3010);
  EXPECT_TRUE(Log.HasFirewall);
  EXPECT_EQ(Log.Firewall, 1);
  // An empty or non-numeric value leaves the matching Has flag false.
  EXPECT_FALSE(TSqlServerSetup::ParseInstallLog(QStringLiteral("extract=\nsetup=abc")).HasSetup);

  const QString Logs = QStringLiteral("C:\\PF\\Log");
  // Codes 0, 1223 and 3010 have fixed texts. Any other code is printed as eight hex digits. The
  // Summary.txt path is added only when a log folder is given, so 0x84B40000 with an empty folder
  // gets no suffix.
  EXPECT_EQ(TSqlServerSetup::SetupExitMessage(0, Logs), QStringLiteral("Instalacja SQL Server zakończona powodzeniem."));
  EXPECT_EQ(TSqlServerSetup::SetupExitMessage(1223, Logs), QString::fromUtf8("Instalację SQL Server przerwano."));
  EXPECT_EQ(TSqlServerSetup::SetupExitMessage(3010, Logs),
            QString::fromUtf8("Instalacja SQL Server zakończona - uruchom ponownie komputer, aby ją dokończyć."));
  EXPECT_EQ(TSqlServerSetup::SetupExitMessage(5, Logs),
            QString::fromUtf8("Instalator SQL Server zakończył się błędem (kod 0x00000005). Szczegóły w dzienniku: "
                              "C:\\PF\\Log\\Summary.txt"));
  EXPECT_EQ(TSqlServerSetup::SetupExitMessage(0x84B40000u, QString()),
            QString::fromUtf8("Instalator SQL Server zakończył się błędem (kod 0x84B40000)."));

  // The command line is /d /s /c followed by the whole command in one outer pair of quotes, with
  // each path quoted inside. cmd /s strips only that outer pair, so "D:\p k\S.exe" keeps its own
  // quotes around the space.
  EXPECT_EQ(TSqlServerSetup::ScriptParameters(QStringLiteral("C:\\W\\install.cmd"), QStringLiteral("D:\\p k\\S.exe"), true),
            QStringLiteral("/d /s /c \"\"C:\\W\\install.cmd\" \"D:\\p k\\S.exe\" firewall\""));
  EXPECT_TRUE(TSqlServerSetup::ScriptParameters(QStringLiteral("a"), QStringLiteral("b"), false).endsWith("nofirewall\""));

  struct TCase {
    const char* Options;
    const char* Expected;
  };
  // The direct provider line is added unless some provider key is already there, in any letter
  // case and with or without the "SQL Server." prefix. LF becomes CRLF, and the trailing empty
  // line of "A=1\nB=2\n" is kept, which leaves a blank line before the added one.
  const TCase Cases[] = {
      {"", "SQL Server.Provider=prDirect"},
      {"ApplicationName=Varenta", "ApplicationName=Varenta\r\nSQL Server.Provider=prDirect"},
      {"provider=prNativeClient", "provider=prNativeClient"},
      {"SQL SERVER.PROVIDER=prMSOLEDB\r\nX=1", "SQL SERVER.PROVIDER=prMSOLEDB\r\nX=1"},
      {"A=1\nB=2\n", "A=1\r\nB=2\r\n\r\nSQL Server.Provider=prDirect"},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(TSqlServerSetup::EnsureDirectProvider(QString::fromUtf8(C.Options)), QString::fromUtf8(C.Expected))
        << C.Options;
  }
  TSqlServerSetupOptions O = Options(QString());
  // The connection logs in as sa to the named instance ("…\QEL") with the direct provider. The
  // host part of the server name is not checked here.
  const TDbConnectionParams P = TSqlServerSetup::SetupConnectionParams(O, QStringLiteral("Nowa"));
  EXPECT_EQ(P.Provider, QStringLiteral("SQL Server"));
  EXPECT_TRUE(P.Server.endsWith(QStringLiteral("\\QEL")));
  EXPECT_EQ(P.UserName, QStringLiteral("sa"));
  EXPECT_EQ(P.Password, O.SaPassword);
  EXPECT_EQ(P.SpecificOptions, QStringLiteral("SQL Server.Provider=prDirect"));
}

// Here (not Windows) the installation stops at the system check and writes nothing.
TEST(SqlServerSetupTest, HereTheInstallationStopsAtTheSystemCheck) {
  // No fake is installed, so the real environment answers. The exact message is checked only on
  // x86_64; on other CPUs only the failure is checked.
  TTestFolder Folder;
  const QString Work = Folder.File(QStringLiteral("praca"));
  QString Message;
  EXPECT_FALSE(TSqlServerSetup::CheckSystemRequirements(Message));
  if (QSysInfo::currentCpuArchitecture() == QLatin1String("x86_64")) {
    EXPECT_EQ(Message, QString::fromUtf8("SQL Server 2022 wymaga systemu Windows 10 (1607) / Windows Server 2016 lub "
                                         "nowszego (ten komputer: %1).")
                           .arg(QSysInfo::prettyProductName()));
  }
  // The install stops at the same check, returns that check's message and creates no work folder.
  const TSqlServerSetupResult R = TSqlServerSetup::InstallSqlServerExpress(Options(Work), {}, {});
  EXPECT_FALSE(R.Success);
  EXPECT_EQ(R.Message, Message);
  EXPECT_FALSE(QFileInfo::exists(Work));
  QStringList Instances{QStringLiteral("x")};
  // The list is emptied rather than appended to, so the seeded "x" must be gone.
  TSqlServerSetup::GetInstalledInstances(Instances);
  EXPECT_TRUE(Instances.isEmpty());
  // The file starts with "MZ" but the signature check still refuses it, with the shared
  // not-available text.
  const QString Package = Folder.Write(TSqlServerSetup::PackageFileName(), "MZ");
  QString Error;
  EXPECT_FALSE(TSqlServerSetup::VerifyMicrosoftSignature(Package, Error));
  EXPECT_EQ(Error, TSqlServerSetup::NotAvailableText());
  uint32_t Code = 0;
  EXPECT_FALSE(TSqlServerSetup::RunAndWait({QStringLiteral("cmd.exe"), {}, {}, 0, true}, {}, Code, Error));
  EXPECT_EQ(Error, QString::fromUtf8("Ta operacja systemu Windows nie jest dostępna w tym systemie."));
  // the private work folder lies in the user's cache, never in the shared temporary folder
  {
    // The default work folder follows XDG_CACHE_HOME. TEnvOverride restores the variable when the
    // block ends.
    TEnvOverride Cache("XDG_CACHE_HOME", Folder.File(QStringLiteral("cache")));
    EXPECT_EQ(TSqlServerSetup::DefaultWorkDirectory(), Folder.File(QStringLiteral("cache/QEL-SqlServer2022")));
  }
}

// x64 with major version 10 passes from build 14393; build 14392 fails, and major 6 fails even
// with build 20000. The architecture is checked first, so arm64 on Windows 11 gets the 64-bit
// message rather than the version message. The version message ends with the OS name, here "W".
TEST(SqlServerSetupTest, SystemRequirementsOfWindows) {
  TFakeWindows Windows;
  struct TCase {
    const char* Architecture;
    int Major;
    int Build;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"x64", 10, 14393, ""},
      {"x64", 10, 14392, "SQL Server 2022 wymaga systemu Windows 10 (1607) / Windows Server 2016 lub nowszego (ten "
                         "komputer: W)."},
      {"x64", 6, 20000, "SQL Server 2022 wymaga systemu Windows 10 (1607) / Windows Server 2016 lub nowszego (ten "
                        "komputer: W)."},
      {"arm64", 11, 22000, "SQL Server 2022 wymaga 64-bitowego systemu Windows (x64)."},
  };
  for (const TCase& C : Cases) {
    // Only OsInfo is replaced inside the environment the fake installed; the fake's destructor
    // restores everything after the loop.
    TSqlServerSetup::Environment().OsInfo = [&C] {
      return TSqlServerOsInfo{QString::fromLatin1(C.Architecture), true, C.Major, C.Build, QStringLiteral("W")};
    };
    QString Message;
    // *C.Expected == 0 means the expected text is empty, which marks a passing case.
    EXPECT_EQ(TSqlServerSetup::CheckSystemRequirements(Message), *C.Expected == 0);
    EXPECT_EQ(Message, QString::fromUtf8(C.Expected));
  }
}

TEST(SqlServerSetupTest, ConfigurationAndScriptAreWrittenAsTheGoldenFiles) {
  TTestFolder Folder;
  TFakeWindows Windows;
  const QString Work = Folder.File(QStringLiteral("praca"));
  const QString Package = Folder.Write(QStringLiteral("inne/") + TSqlServerSetup::PackageFileName(), "MZ");
  QByteArray Ini, Script;
  // OnStart runs inside the fake StartProcess, while the generated files still exist. They are
  // read and copied here because the work folder is emptied before the install returns. The
  // handler also plays the script: it registers "qel" in lower case, which is still accepted as
  // QEL, and logs zeros for every stage.
  Windows.OnStart = [&](const TSqlServerProcessStart&) {
    Ini = TTestFolder::Read(Work + QStringLiteral("/Configuration.ini"));
    Script = TTestFolder::Read(Work + QStringLiteral("/install.cmd"));
    QFile::copy(Work + QStringLiteral("/Configuration.ini"), Folder.File(QStringLiteral("kopia.ini")));
    QFile::copy(Work + QStringLiteral("/install.cmd"), Folder.File(QStringLiteral("kopia.cmd")));
    Windows.Instances = {QStringLiteral("qel")};
    QFile Log(Work + QStringLiteral("/install.log"));
    ASSERT_TRUE(Log.open(QIODevice::WriteOnly));
    Log.write("extract=0\r\nsetup=0\r\nfirewall=0\r\n");
  };
  TSqlServerSetupOptions O = Options(Work);
  O.SetupFile = Package;
  // The parent window handle must reach the process start unchanged.
  O.ParentWindow = 77;
  const TSqlServerSetupResult R = TSqlServerSetup::InstallSqlServerExpress(O, {}, {});
  EXPECT_EQ(Ini, Golden("Configuration.ini"));
  EXPECT_EQ(Script, Golden("install.cmd"));
  // The script written during the install equals what BuildInstallScript makes from the instance
  // name alone.
  EXPECT_EQ(TSqlServerSetup::BuildInstallScript(QStringLiteral("QEL")).toLatin1(), Golden("install.cmd"));
  // FF FE is the UTF-16 little-endian byte order mark; the "file" check below confirms the
  // encoding and the CRLF line ends separately.
  EXPECT_TRUE(Ini.startsWith("\xFF\xFE"));
  const QString IniKind = FileKind(Folder.File(QStringLiteral("kopia.ini")));
  EXPECT_TRUE(IniKind.contains(QStringLiteral("UTF-16, little-endian")) && IniKind.contains(QStringLiteral("CRLF")))
      << IniKind.toStdString();
  const QString ScriptKind = FileKind(Folder.File(QStringLiteral("kopia.cmd")));
  EXPECT_TRUE(ScriptKind.contains(QStringLiteral("ASCII text")) && ScriptKind.contains(QStringLiteral("CRLF")))
      << ScriptKind.toStdString();
  // Exactly one process is started: cmd.exe with the runas verb, and parameters built by
  // ScriptParameters from native-separator paths with the firewall on.
  ASSERT_EQ(Windows.Starts.size(), 1);
  EXPECT_EQ(Windows.Starts[0].File, QStringLiteral("cmd.exe"));
  EXPECT_EQ(Windows.Starts[0].Verb, QStringLiteral("runas"));
  EXPECT_EQ(Windows.Starts[0].ParentWindow, 77u);
  EXPECT_EQ(Windows.Starts[0].Parameters,
            TSqlServerSetup::ScriptParameters(QDir::toNativeSeparators(Work + QStringLiteral("/install.cmd")),
                                              QDir::toNativeSeparators(Package), true));
  EXPECT_TRUE(R.Success);
  EXPECT_TRUE(R.FirewallConfigured);
  EXPECT_EQ(R.Message, QStringLiteral("SQL Server 2022 Express (instancja QEL) został zainstalowany."));
  // The log folder is built from the fake ProgramW6432 value "C:\Program Files".
  EXPECT_EQ(R.LogFolder, QStringLiteral("C:\\Program Files\\Microsoft SQL Server\\160\\Setup Bootstrap\\Log"));
  // the generated files are gone; a package chosen outside the work folder stays
  EXPECT_EQ(QDir(Work).entryList(QDir::Files), QStringList());
  EXPECT_TRUE(QFileInfo::exists(Package));
  // The work folder must not be readable by the group or by others.
  EXPECT_EQ(QFileInfo(Work).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

// One installation over the fake Windows per edge case.
TEST(SqlServerSetupTest, InstallationOutcomes) {
  // Log is the text the fake script writes. ProcessCode is the fake's exit code, StartError the
  // system error the fake start returns, and ThrowOnStart makes OnStart throw. Success, Reboot,
  // FirewallOk, ExitCode and Message are the expected results. A null Message means the text is
  // chosen after the call from ExitCode.
  struct TCase {
    const char* Name;
    const char* Log;        // what the script leaves; nullptr: none
    bool Registers;         // the instance appears after the script
    bool Firewall;
    uint32_t ProcessCode;
    int StartError;
    bool ThrowOnStart;
    bool Success, Reboot, FirewallOk;
    uint32_t ExitCode;
    const char* Message;
  };
  const QString Summary = QStringLiteral("C:\\Program Files\\Microsoft SQL Server\\160\\Setup Bootstrap\\Log\\Summary.txt");
  // An extract code of 2 fails with the unpack text. setup=3010 succeeds with the reboot text, and
  // firewall=1 turns FirewallConfigured off and appends the firewall warning. With no firewall
  // option there is no firewall line, and the plain success text follows. Zero codes without
  // registration fail with the Summary path. With no log, the process code sets the message. A
  // start error of 1223 gives the administrator refusal, and an exception's text is wrapped.
  const TCase Cases[] = {
      {"extract 2", "extract=2\r\n", false, true, 2, 0, false, false, false, false, 2,
       "Nie można rozpakować pakietu SQLEXPR_x64_ENU.exe (kod 2) - plik może być uszkodzony lub brakuje miejsca na "
       "dysku."},
      {"3010 with firewall failing", "extract=0\r\nsetup=3010\r\nfirewall=1\r\n", true, true, 3010, 0, false, true, true,
       false, 3010,
       "Instalacja SQL Server zakończona - uruchom ponownie komputer, aby ją dokończyć. Nie udało się dodać reguł zapory "
       "Windows - połączenia z innych komputerów mogą być blokowane."},
      {"nofirewall", "extract=0\r\nsetup=0\r\n", true, false, 0, 0, false, true, false, false, 0,
       "SQL Server 2022 Express (instancja QEL) został zainstalowany."},
      {"not registered", "extract=0\r\nsetup=0\r\nfirewall=0\r\n", false, true, 0, 0, false, false, false, true, 0,
       nullptr},
      {"no log: the script's code", nullptr, false, true, 0x84B40000u, 0, false, false, false, false, 0x84B40000u,
       nullptr},
      {"elevation refused", nullptr, false, true, 0, 1223, false, false, false, false, 0,
       "Nie udzielono uprawnień administratora - instalację przerwano."},
      {"start raises", nullptr, false, true, 0, 0, true, false, false, false, 0,
       "Instalacja SQL Server nie powiodła się: awaria"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTestFolder Folder;
    TFakeWindows Windows;
    const QString Work = Folder.File(QStringLiteral("praca"));
    // The package lies inside the work folder, so it is deleted once the install succeeds.
    const QString Package = Folder.Write(QStringLiteral("praca/") + TSqlServerSetup::PackageFileName(), "MZ");
    Windows.StartError = C.StartError;
    Windows.ExitCode = C.ProcessCode;
    // The fake wait returns false twice before giving the exit code, so the installer has to keep
    // polling.
    Windows.WaitSteps = 2;
    Windows.OnStart = [&](const TSqlServerProcessStart& AStart) {
      EXPECT_TRUE(AStart.Parameters.endsWith(C.Firewall ? QStringLiteral(" firewall\"") : QStringLiteral(" nofirewall\"")));
      EXPECT_TRUE(QFileInfo::exists(Work + QStringLiteral("/Configuration.ini")));
      if (C.ThrowOnStart) throw std::runtime_error("awaria");
      if (C.Log) {
        QFile Log(Work + QStringLiteral("/install.log"));
        ASSERT_TRUE(Log.open(QIODevice::WriteOnly));
        Log.write(C.Log);
      }
      if (C.Registers) Windows.Instances = {QStringLiteral("QEL")};
    };
    TSqlServerSetupOptions O = Options(Work);
    O.OpenFirewall = C.Firewall;
    // The given package path does not exist, and the package already in the work folder is used.
    O.SetupFile = Folder.File(QStringLiteral("brak.exe")); // missing: the work folder's package is used
    std::vector<bool> CanCancel;
    const TSqlServerSetupResult R = TSqlServerSetup::InstallSqlServerExpress(
        O, [&](const QString&, int, bool ACanCancel) { CanCancel.push_back(ACanCancel); }, {});
    EXPECT_EQ(R.Success, C.Success);
    EXPECT_EQ(R.RebootRequired, C.Reboot);
    EXPECT_EQ(R.FirewallConfigured, C.FirewallOk);
    EXPECT_EQ(R.ExitCode, C.ExitCode);
    if (C.Message) {
      EXPECT_EQ(R.Message, QString::fromUtf8(C.Message));
    }
    // No message given and exit code 0 is the "not registered" case; its expected text ends with
    // the Summary.txt path.
    if (!C.Message && C.ExitCode == 0) {
      EXPECT_EQ(R.Message, QString::fromUtf8("Instalator zakończył pracę, ale instancja SQL Server nie została "
                                             "zarejestrowana. Szczegóły w dzienniku: ") +
                               Summary);
    }
    if (!C.Message && C.ExitCode != 0) {
      EXPECT_EQ(R.Message, QString::fromUtf8("Instalator SQL Server zakończył się błędem (kod 0x84B40000). Szczegóły w "
                                             "dzienniku: ") +
                               Summary);
    }
    // Progress is reported at least once in every case, even when the start throws.
    ASSERT_FALSE(CanCancel.empty());
    EXPECT_FALSE(CanCancel.back()); // the last stage cannot be stopped
    // whatever happened, nothing with the password stays; the package goes only after a success
    for (const char* Name : {"Configuration.ini", "install.cmd", "install.log"}) {
      EXPECT_FALSE(QFileInfo::exists(Work + QLatin1Char('/') + QLatin1String(Name))) << Name;
    }
    // The package survives every failure and is deleted only after a success.
    EXPECT_EQ(QFileInfo::exists(Package), !C.Success);
    // Only a start that returned a process handle is closed, and it is closed exactly once.
    if (!C.StartError && !C.ThrowOnStart) {
      EXPECT_EQ(Windows.Closed, 1);
    }
  }
}

// Each case changes one thing in turn. None may start a process, and the work folder must still
// hold only the package. Only "already installed" counts as success, and it also sets
// AlreadyInstalled.
TEST(SqlServerSetupTest, RefusalsBeforeTheScript) {
  TTestFolder Folder;
  TFakeWindows Windows;
  const QString Work = Folder.File(QStringLiteral("praca"));
  Folder.Write(QStringLiteral("praca/") + TSqlServerSetup::PackageFileName(), "MZ");
  struct TCase {
    const char* Name;
    std::function<void(TSqlServerSetupOptions&)> Change;
    const char* Message;
    bool Success;
  };
  const TCase Cases[] = {
      {"already installed", [&](TSqlServerSetupOptions&) { Windows.Instances = {QStringLiteral("qel")}; },
       "Instancja SQL Server QEL jest już zainstalowana.", true},
      {"no account", [](TSqlServerSetupOptions& O) { O.SysAdminAccount = QStringLiteral("  "); },
       "Nie ustalono konta Windows administratora serwera.", false},
      {"weak password", [](TSqlServerSetupOptions& O) { O.SaPassword = QStringLiteral("abc"); },
       "Hasło sa musi mieć co najmniej 8 znaków.", false},
      {"unsigned", [&](TSqlServerSetupOptions&) { Windows.Trust = TSqlServerSetup::TrustNoSignature; },
       "Plik SQLEXPR_x64_ENU.exe nie ma podpisu cyfrowego.", false},
      {"bad signature", [&](TSqlServerSetupOptions&) { Windows.Trust = 0x800B0109u; },
       "Nieprawidłowy podpis cyfrowy pliku SQLEXPR_x64_ENU.exe (kod 0x800B0109).", false},
      {"other signer", [&](TSqlServerSetupOptions&) { Windows.Organisation = QStringLiteral("Contoso Ltd"); },
       "Plik SQLEXPR_x64_ENU.exe nie jest podpisany przez Microsoft Corporation (wydawca: Contoso Ltd).", false},
      {"signer unread", [&](TSqlServerSetupOptions&) { Windows.Organisation.clear(); },
       "Plik SQLEXPR_x64_ENU.exe nie jest podpisany przez Microsoft Corporation (wydawca: nieznany).", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Windows is shared by every case, so the fields the cases change are reset before each one.
    Windows.Instances.clear();
    Windows.Trust = 0;
    Windows.Organisation = QStringLiteral("microsoft corporation");
    TSqlServerSetupOptions O = Options(Work);
    C.Change(O);
    const TSqlServerSetupResult R = TSqlServerSetup::InstallSqlServerExpress(O, {}, {});
    EXPECT_EQ(R.Message, QString::fromUtf8(C.Message));
    EXPECT_EQ(R.Success, C.Success);
    EXPECT_EQ(R.AlreadyInstalled, C.Success);
    EXPECT_TRUE(Windows.Starts.isEmpty());
    EXPECT_EQ(QDir(Work).entryList(QDir::Files), QStringList{TSqlServerSetup::PackageFileName()});
  }
  // a stop asked before the files are written ends there
  Windows.Organisation = QStringLiteral("Microsoft Corporation");
  // The stop callback returns true on its first call, so the install ends with the interrupted
  // text before starting any process.
  const TSqlServerSetupResult R = TSqlServerSetup::InstallSqlServerExpress(Options(Work), {}, [] { return true; });
  EXPECT_EQ(R.Message, QString::fromUtf8("Instalację przerwano."));
  EXPECT_TRUE(Windows.Starts.isEmpty());
}

// With 1000 wait steps the process never finishes. The callback returns ++Asked < 3: true for 1,
// true for 2, false for 3. RunAndWait stops on that false, ends the process with code 1223 and
// closes the handle once.
TEST(SqlServerSetupTest, RunAndWaitStopsWhenToldTo) {
  TFakeWindows Windows;
  Windows.WaitSteps = 1000;
  int Asked = 0;
  uint32_t Code = 0;
  QString Error;
  EXPECT_FALSE(TSqlServerSetup::RunAndWait({QStringLiteral("x.exe"), {}, {}, 0, true}, [&] { return ++Asked < 3; },
                                           Code, Error));
  EXPECT_EQ(Error, QStringLiteral("Przerwano."));
  EXPECT_EQ(Asked, 3);
  EXPECT_EQ(Windows.StoppedWith, 1223u);
  EXPECT_EQ(Windows.Closed, 1);
  // A start error puts the file name in front of the system text the fake returned.
  Windows.StartError = 2;
  EXPECT_FALSE(TSqlServerSetup::RunAndWait({QStringLiteral("x.exe"), {}, {}, 0, true}, {}, Code, Error));
  EXPECT_EQ(Error, QString::fromUtf8("Nie można uruchomić x.exe: Odmowa dostępu."));
}

// ---- downloads over a loopback HTTP server ----

TTestHttpReply Answer(const QByteArray& APath) {
  // /plik sends 3 MiB + 17 generated bytes with a length. /bez-dlugosci sends no length,
  // /przekierowanie redirects to /plik, and /wolno holds the body back after 256 KiB. Every other
  // path gets 404.
  TTestHttpReply Reply;
  if (APath == "/plik") {
    Reply.GeneratedSize = 3 * 1024 * 1024 + 17;
  } else if (APath == "/bez-dlugosci") {
    Reply.GeneratedSize = 200000;
    Reply.SendLength = false;
  } else if (APath == "/przekierowanie") {
    Reply.StatusLine = "HTTP/1.1 302 Found";
    Reply.Headers = {"Location: /plik"};
  } else if (APath == "/wolno") {
    Reply.GeneratedSize = 10 * 1024 * 1024;
    Reply.HoldAfter = 256 * 1024;
  } else {
    Reply.StatusLine = "HTTP/1.1 404 Not Found";
    Reply.Body = "brak";
  }
  return Reply;
}

// Every byte is compared with GeneratedByte(I), so a truncated, shifted or repeated chunk fails.
bool IsGenerated(const QString& AFile, qint64 ASize) {
  const QByteArray Data = TTestFolder::Read(AFile);
  if (Data.size() != ASize) return false;
  for (qint64 I = 0; I < ASize; ++I) {
    if (Data[I] != TTestHttpServer::GeneratedByte(I)) return false;
  }
  return true;
}

TEST(SqlServerSetupTest, DownloadFileOverLoopback) {
  TTestHttpServer Server(Answer);
  TTestFolder Folder;
  const QString Target = Folder.File(QStringLiteral("SQL2022-SSEI-Expr.exe"));
  struct TCase {
    const char* Path;
    qint64 Size; // -1: fails
    bool KnownLength;
    const char* Error;
  };
  // The redirect must end with the same content as /plik. Without a length every percent is -1. A
  // 404 gives an error that quotes the status line.
  const TCase Cases[] = {
      {"/plik", 3 * 1024 * 1024 + 17, true, ""},
      {"/przekierowanie", 3 * 1024 * 1024 + 17, true, ""},
      {"/bez-dlugosci", 200000, false, ""},
      {"/brak", -1, false, "Nie można pobrać instalatora SQL Server (HTTP 404 Not Found)."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Path);
    // An old target file is written first, so the test can show that a success replaces it and a
    // failure keeps it.
    Folder.Write(QStringLiteral("SQL2022-SSEI-Expr.exe"), "stary");
    std::vector<int> Percents;
    QString LastText;
    QString Error;
    const bool Ok = TSqlServerSetup::DownloadFile(
        QString::fromLatin1(Server.Url(C.Path)), Target,
        [&](const QString& AText, int APercent, bool ACanCancel) {
          EXPECT_TRUE(ACanCancel);
          Percents.push_back(APercent);
          LastText = AText;
        },
        {}, Error);
    EXPECT_EQ(Ok, C.Size >= 0);
    EXPECT_EQ(Error, QString::fromUtf8(C.Error));
    // The .part temporary file never remains, whatever the outcome.
    EXPECT_FALSE(QFileInfo::exists(Target + QStringLiteral(".part")));
    if (C.Size < 0) {
      EXPECT_EQ(TTestFolder::Read(Target), QByteArray("stary")); // the old file stays on a failure
      continue;
    }
    EXPECT_TRUE(IsGenerated(Target, C.Size));
    ASSERT_FALSE(Percents.empty());
    if (C.KnownLength) {
      EXPECT_EQ(Percents.back(), 100);
      EXPECT_TRUE(std::is_sorted(Percents.begin(), Percents.end()));
      // 3 MiB + 17 bytes is 3145745 / 1048576 ≈ 3.00002, printed with one decimal and a decimal
      // comma as "3,0 MB".
      EXPECT_EQ(LastText, QStringLiteral("Pobieranie instalatora SQL Server: 3,0 MB..."));
    } else {
      EXPECT_TRUE(std::all_of(Percents.begin(), Percents.end(), [](int P) { return P == -1; }));
    }
  }
}

// The stop is set only once the .part file holds data. Because /wolno stalls after 256 KiB, the
// stop has to end a transfer that is waiting for bytes. Neither .part nor the target may remain.
TEST(SqlServerSetupTest, DownloadFileCancelledOrRefused) {
  TTestHttpServer Server(Answer);
  TTestFolder Folder;
  const QString Target = Folder.File(QStringLiteral("pakiet.exe"));
  std::atomic<bool> Stop{false};
  QString Error;
  // the server holds the body back after a part: the stop must still end the transfer
  EXPECT_FALSE(TSqlServerSetup::DownloadFile(
      QString::fromLatin1(Server.Url("/wolno")), Target,
      [&](const QString&, int, bool) {
        if (QFileInfo(Target + QStringLiteral(".part")).size() > 0) Stop = true;
      },
      [&] { return Stop.load(); }, Error));
  EXPECT_EQ(Error, QStringLiteral("Pobieranie przerwano."));
  EXPECT_FALSE(QFileInfo::exists(Target + QStringLiteral(".part")));
  EXPECT_FALSE(QFileInfo::exists(Target));

  // The prefix "Nie można pobrać instalatora SQL Server: " is 41 characters, so a size above 45
  // proves some error text follows it.
  const QString Closed = QStringLiteral("http://127.0.0.1:%1/plik").arg(TTestHttpServer::ClosedPort());
  EXPECT_FALSE(TSqlServerSetup::DownloadFile(Closed, Target, {}, {}, Error));
  EXPECT_TRUE(Error.startsWith(QString::fromUtf8("Nie można pobrać instalatora SQL Server: "))) << Error.toStdString();
  EXPECT_GT(Error.size(), 45);
  EXPECT_FALSE(QFileInfo::exists(Target + QStringLiteral(".part")));
}

TEST(SqlServerSetupTest, DownloadSetupPackageThroughTheWebInstaller) {
  TTestHttpServer Server([](const QByteArray&) {
    TTestHttpReply Reply;
    Reply.Body = "MZ-web";
    return Reply;
  });
  // The environment variable points the web installer download at the loopback server.
  TEnvOverride Address("VARENTA_SQLSERVER_INSTALLER", Server.Url("/SSEI"));
  for (const bool Fetches : {true, false}) {
    SCOPED_TRACE(Fetches);
    TTestFolder Folder;
    TFakeWindows Windows;
    const QString Work = Folder.File(QStringLiteral("praca"));
    QDir().mkpath(Work);
    // The process exits with an error code in both branches. When the package file exists the
    // result is taken from the file, and otherwise the error quotes that code.
    Windows.ExitCode = 0x80070005u;
    Windows.WaitSteps = 1;
    Windows.OnStart = [&](const TSqlServerProcessStart& AStart) {
      // The web installer is saved in the work folder and started with a download action into
      // Work/Download.
      EXPECT_EQ(AStart.File, Work + QStringLiteral("/SQL2022-SSEI-Expr.exe"));
      EXPECT_EQ(AStart.Parameters,
                QStringLiteral("/ACTION=Download /MEDIAPATH=\"%1\" /MEDIATYPE=Core /LANGUAGE=en-US /QUIET")
                    .arg(QDir::toNativeSeparators(Work + QStringLiteral("/Download"))));
      if (Fetches) {
        QDir().mkpath(Work + QStringLiteral("/Download/Express"));
        QFile F(Work + QStringLiteral("/Download/Express/SQLEXPR_x64_ENU.exe"));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(QByteArray(2 * 1048576, 'p'));
      }
    };
    QStringList Texts;
    QString Error;
    TSqlServerSetupOptions O = Options(Work);
    const QString Package = TSqlServerSetup::DownloadSetupPackage(
        O, [&](const QString& AText, int, bool) { Texts.append(AText); }, {}, Error);
    if (Fetches) {
      // The package found under Download/Express is moved into the work folder, and both the
      // Download folder and the web installer are removed.
      EXPECT_EQ(Package, Work + QStringLiteral("/SQLEXPR_x64_ENU.exe"));
      EXPECT_EQ(QFileInfo(Package).size(), 2 * 1048576);
      EXPECT_FALSE(QFileInfo::exists(Work + QStringLiteral("/Download")));
      EXPECT_FALSE(QFileInfo::exists(Work + QStringLiteral("/SQL2022-SSEI-Expr.exe")));
      // Here 2 × 1048576 bytes are shown as a whole "2 MB", unlike the one-decimal text of
      // DownloadFile.
      EXPECT_TRUE(Texts.contains(QStringLiteral("Pobieranie SQL Server 2022 Express: 2 MB..."))) << Texts.join('|').toStdString();
    } else {
      EXPECT_TRUE(Package.isEmpty());
      EXPECT_EQ(Error, QString::fromUtf8("Instalator internetowy nie pobrał pakietu SQLEXPR_x64_ENU.exe (kod 0x80070005). "
                                         "Sprawdź połączenie z internetem lub umieść plik SQLEXPR_x64_ENU.exe obok "
                                         "programu."));
    }
    // The approximate-size text is reported in both branches.
    EXPECT_TRUE(Texts.contains(QStringLiteral("Pobieranie SQL Server 2022 Express (ok. 250 MB)...")));
  }
}

} // namespace
