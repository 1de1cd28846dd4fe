/*
 * Installs a named SQL Server 2022 Express instance on Windows and builds connection settings for
 * it. InstallSqlServerExpress validates the system, name and sa password, then takes a package
 * that must be signed by Microsoft. It writes Configuration.ini and install.cmd into the work
 * folder, runs the script elevated and reads the codes the script logs. Each Windows operation
 * goes through the hooks of the shared TSqlServerSetup::Environment; Env() fills unset hooks with
 * real OS facts, environment variables, an empty instance list, and start and trust checks that
 * fail as unavailable.
 */
#include "db_admin/uSqlServerSetup.h"

#include "common/uFormat.h"
#include "db/uInstallSettings.h"
#include "platform/uPlatformHttp.h"
#include "platform/uPlatformOs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QSysInfo>

#include <exception>
#include <stdexcept>

namespace {

const QString cFolderName = QStringLiteral("QEL-SqlServer2022");
// The script refers to "%WORK%Configuration.ini" and "%WORK%install.log" literally, so these names
// must stay equal to the ones in BuildInstallScript.
const QString cConfigurationFile = QStringLiteral("Configuration.ini");
const QString cScriptFile = QStringLiteral("install.cmd");
const QString cLogFile = QStringLiteral("install.log");
const QString cDownloadFolder = QStringLiteral("Download");
const QString cMicrosoft = QStringLiteral("Microsoft Corporation");
// Longest single WaitProcess call. RunAndWait polls AKeepGoing between calls, so a cancel is
// noticed within about this time plus the callback's own time.
constexpr int cWaitStepMs = 500;

// An empty folder gives the bare name. A trailing '/' or '\' is reused; otherwise '/' is added, so
// "C:\T" and "x.ini" give "C:\T/x.ini".
QString JoinFile(const QString& AFolder, const QString& AName) {
  if (AFolder.isEmpty()) return AName;
  if (AFolder.endsWith(QLatin1Char('/')) || AFolder.endsWith(QLatin1Char('\\'))) return AFolder + AName;
  return AFolder + QLatin1Char('/') + AName;
}

// Strips every trailing separator but never the last character: "/" stays "/", while "C:\" becomes
// "C:".
QString WithoutTrailingSeparator(QString APath) {
  while (APath.size() > 1 && (APath.endsWith(QLatin1Char('/')) || APath.endsWith(QLatin1Char('\\')))) APath.chop(1);
  return APath;
}

// Both paths are made absolute against the current directory and cleaned before the
// case-insensitive compare, so "work/./pkg/" equals "<cwd>/work/pkg".
bool SameFolder(const QString& AFirst, const QString& ASecond) {
  const QString First = WithoutTrailingSeparator(QDir::cleanPath(QFileInfo(AFirst).absoluteFilePath()));
  const QString Second = WithoutTrailingSeparator(QDir::cleanPath(QFileInfo(ASecond).absoluteFilePath()));
  return First.compare(Second, Qt::CaseInsensitive) == 0;
}

QString Hex8(uint32_t AValue) { return QStringLiteral("%1").arg(AValue, 8, 16, QLatin1Char('0')).toUpper(); }

void Report(const TSqlServerSetupProgress& AProgress, const QString& AText, int APercent, bool ACanCancel) {
  if (AProgress) AProgress(AText, APercent, ACanCancel);
}

bool Asked(const TSqlServerSetupCancelled& ACancelled) { return ACancelled && ACancelled(); }

// The real Windows side; here every Windows operation answers that it does not exist.
TSqlServerOsInfo RealOsInfo() {
  TSqlServerOsInfo Info;
  const QString Cpu = QSysInfo::currentCpuArchitecture();
  // Qt reports "x86_64", which is renamed to the "x64" that CheckSystemRequirements demands. Any
  // other name, e.g. "arm64", passes through and fails that check.
  Info.Architecture = Cpu == QLatin1String("x86_64") ? QStringLiteral("x64") : Cpu;
  Info.Name = QSysInfo::prettyProductName();
#ifdef Q_OS_WIN
  const QOperatingSystemVersion Version = QOperatingSystemVersion::current();
  Info.Windows = true;
  Info.MajorVersion = Version.majorVersion();
  // Only Windows builds set Windows, MajorVersion and BuildNumber; the build number comes from
  // Qt's micro version.
  Info.BuildNumber = Version.microVersion();
#endif
  return Info;
}

// Works on a copy, so the shared Environment keeps its unset hooks. By default, WaitProcess
// reports the process finished at once and leaves the caller's code at 0, StopProcess and
// CloseProcess do nothing, and a failed start reports SystemError -1, which RunAndWait shows as
// ErrorText alone.
TSqlServerSetupEnvironment Complete(const TSqlServerSetupEnvironment& AEnvironment) {
  TSqlServerSetupEnvironment E = AEnvironment;
  if (!E.OsInfo) E.OsInfo = RealOsInfo;
  if (!E.InstalledInstances) E.InstalledInstances = [] { return QStringList(); };
  if (!E.VerifyTrust) {
    E.VerifyTrust = [](const QString&, uint32_t&, QString&, QString& AError) {
      AError = TSqlServerSetup::NotAvailableText();
      return false;
    };
  }
  if (!E.StartProcess) {
    E.StartProcess = [](const TSqlServerProcessStart&, qint64& AProcess, int& ASystemError, QString& AErrorText) {
      AProcess = 0;
      ASystemError = -1;
      AErrorText = TSqlServerSetup::NotAvailableText();
      return false;
    };
  }
  if (!E.WaitProcess) E.WaitProcess = [](qint64, int, uint32_t&) { return true; };
  if (!E.StopProcess) E.StopProcess = [](qint64, uint32_t) {};
  if (!E.CloseProcess) E.CloseProcess = [](qint64) {};
  if (!E.ProgramW6432) {
    E.ProgramW6432 = [] {
      const QString Folder = PlatformEnv("ProgramW6432");
      return Folder.isEmpty() ? PlatformEnv("ProgramFiles") : Folder;
    };
  }
  return E;
}

// Completed afresh on each call, so hooks assigned to Environment() take effect at the next
// operation; RunAndWait keeps one copy for its whole wait.
TSqlServerSetupEnvironment Env() { return Complete(TSqlServerSetup::Environment()); }

// The error state is read after close, so a failure while flushing on close counts as a failed
// write, as a short write does.
bool WriteBytes(const QString& AFileName, const QByteArray& ABytes) {
  QFile File(AFileName);
  if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool Written = File.write(ABytes) == ABytes.size();
  File.close();
  return Written && File.error() == QFileDevice::NoError;
}

// Little-endian UTF-16 after the FF FE mark: 'A' (0x0041) is written as 41 00. QString already
// holds characters beyond U+FFFF as surrogate pairs, so they come out as two units.
QByteArray Utf16LeWithBom(const QString& AText) {
  QByteArray Bytes("\xFF\xFE", 2);
  Bytes.reserve(2 + AText.size() * 2);
  for (const QChar C : AText) {
    Bytes.append(static_cast<char>(C.unicode() & 0xFF));
    Bytes.append(static_cast<char>(C.unicode() >> 8));
  }
  return Bytes;
}

// The instance name must be ASCII already (ValidateInstanceName); the script is ASCII.
QByteArray AsciiBytes(const QString& AText) { return AText.toLatin1(); }

// Private to the user where the system has modes; the folder holds the sa password while it works.
bool MakeWorkDirectory(const QString& AFolder) {
  // mkpath creates all missing levels and accepts an existing folder; only non-Windows builds then
  // restrict the mode to the owner.
  if (!QDir().mkpath(AFolder)) return false;
#ifndef Q_OS_WIN
  QFile::setPermissions(AFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
  return true;
}

} // namespace

QString TSqlServerSetup::NotAvailableText() {
  return QString::fromUtf8("Ta operacja systemu Windows nie jest dostępna w tym systemie.");
}

TSqlServerSetupEnvironment& TSqlServerSetup::Environment() {
  // Callers assign hooks to this one process-wide instance, and Env() completes a copy of it on
  // each use.
  static TSqlServerSetupEnvironment Environment;
  return Environment;
}

// Windows uses the temp folder. Elsewhere XDG_CACHE_HOME counts only when it is absolute, so a
// value of "cache" or an empty one gives "<home>/.cache/QEL-SqlServer2022".
QString TSqlServerSetup::DefaultWorkDirectory() {
#ifdef Q_OS_WIN
  return JoinFile(QDir::tempPath(), cFolderName);
#else
  QString Cache = qEnvironmentVariable("XDG_CACHE_HOME");
  if (Cache.isEmpty() || !QDir::isAbsolutePath(Cache)) Cache = JoinFile(QDir::homePath(), QStringLiteral(".cache"));
  return JoinFile(Cache, cFolderName);
#endif
}

// FindSetupPackage searches these in order: the program folder, its "SQLServer" subfolder, then
// the default work folder.
QStringList TSqlServerSetup::PackageSearchFolders() {
  const QString ProgramFolder = QFileInfo(PlatformExeFileName()).absolutePath();
  return {ProgramFolder, JoinFile(ProgramFolder, QStringLiteral("SQLServer")), DefaultWorkDirectory()};
}

// SaPassword stays empty and must be set before installing, because an empty one fails
// ValidateSaPassword. SetupFile is empty when no package is found; InstallSqlServerExpress then
// looks in the work folder and downloads.
TSqlServerSetupOptions TSqlServerSetup::DefaultSetupOptions() {
  TSqlServerSetupOptions Options;
  Options.InstanceName = QStringLiteral("QEL");
  Options.Collation = QStringLiteral("Polish_CI_AS");
  Options.SysAdminAccount = CurrentWindowsAccount();
  Options.WorkDirectory = DefaultWorkDirectory();
  Options.SetupFile = FindSetupPackage(PackageSearchFolders());
  Options.OpenFirewall = true;
  return Options;
}

// Architecture is checked first. Then the floor is Windows with major version 10 and build 14393:
// major 10 with build 10240 fails, and so does any major version below 10 whatever its build.
bool TSqlServerSetup::CheckSystemRequirements(QString& AMessage) {
  AMessage.clear();
  const TSqlServerOsInfo Info = Env().OsInfo();
  if (Info.Architecture != QLatin1String("x64")) {
    AMessage = QStringLiteral("SQL Server 2022 wymaga 64-bitowego systemu Windows (x64).");
    return false;
  }
  if (!Info.Windows || Info.MajorVersion < 10 || Info.BuildNumber < 14393) {
    AMessage = Format(QString::fromUtf8("SQL Server 2022 wymaga systemu Windows 10 (1607) / Windows Server 2016 lub "
                                        "nowszego (ten komputer: %s)."),
                      Info.Name);
    return false;
  }
  return true;
}

// Checks run in order and only the first failure is reported: empty, longer than
// MaxInstanceNameLength, first character, character set, then the reserved names in any case.
// "Łódź" fails at the first letter, "QEL-1" at '-', and "default" as a reserved name.
bool TSqlServerSetup::ValidateInstanceName(const QString& AInstanceName, QString& AMessage) {
  AMessage.clear();
  const auto IsAsciiLetter = [](QChar C) {
    return (C >= QLatin1Char('A') && C <= QLatin1Char('Z')) || (C >= QLatin1Char('a') && C <= QLatin1Char('z'));
  };
  if (AInstanceName.isEmpty()) {
    AMessage = QString::fromUtf8("Podaj nazwę instancji SQL Server.");
  } else if (AInstanceName.size() > MaxInstanceNameLength) {
    AMessage = Format(QString::fromUtf8("Nazwa instancji może mieć najwyżej %d znaków."), MaxInstanceNameLength);
  } else if (!IsAsciiLetter(AInstanceName.at(0))) {
    AMessage = QString::fromUtf8("Nazwa instancji musi zaczynać się literą (A-Z).");
  } else {
    for (const QChar C : AInstanceName) {
      if (!IsAsciiLetter(C) && !(C >= QLatin1Char('0') && C <= QLatin1Char('9')) && C != QLatin1Char('_')) {
        AMessage = QString::fromUtf8("Nazwa instancji może zawierać tylko litery A-Z, cyfry i znak _.");
        break;
      }
    }
    if (AMessage.isEmpty() && (AInstanceName.compare(QLatin1String("MSSQLSERVER"), Qt::CaseInsensitive) == 0 ||
                               AInstanceName.compare(QLatin1String("DEFAULT"), Qt::CaseInsensitive) == 0)) {
      AMessage = Format(QString::fromUtf8("Nazwa instancji \"%s\" jest zastrzeżona."), AInstanceName);
    }
  }
  return AMessage.isEmpty();
}

// A quote is refused because BuildConfigurationIni writes the password between quotes in SAPWD.
// Length counts UTF-16 units. Groups follow Unicode categories, and anything that is not an upper
// or lower letter or a decimal digit, spaces included, counts as special: "haslo123" has two
// groups and fails, while "haslo123!" has three and passes. A control character fails at once.
bool TSqlServerSetup::ValidateSaPassword(const QString& APassword, QString& AMessage) {
  AMessage.clear();
  if (APassword.size() < MinSaPasswordLength) {
    AMessage = Format(QString::fromUtf8("Hasło sa musi mieć co najmniej %d znaków."), MinSaPasswordLength);
    return false;
  }
  if (APassword.size() > MaxSaPasswordLength) {
    AMessage = Format(QString::fromUtf8("Hasło sa może mieć najwyżej %d znaków."), MaxSaPasswordLength);
    return false;
  }
  if (APassword.contains(QLatin1Char('"'))) {
    AMessage = QString::fromUtf8("Hasło sa nie może zawierać cudzysłowu (\").");
    return false;
  }
  bool Upper = false, Lower = false, Digit = false, Special = false;
  for (const QChar C : APassword) {
    const QChar::Category Category = C.category();
    if (Category == QChar::Other_Control) {
      AMessage = QString::fromUtf8("Hasło sa nie może zawierać znaków sterujących.");
      return false;
    }
    if (Category == QChar::Letter_Uppercase) Upper = true;
    else if (Category == QChar::Letter_Lowercase) Lower = true;
    else if (Category == QChar::Number_DecimalDigit) Digit = true;
    else Special = true;
  }
  if (int(Upper) + int(Lower) + int(Digit) + int(Special) < 3) {
    AMessage = QString::fromUtf8("Hasło sa musi zawierać znaki z co najmniej 3 grup: wielkie litery, małe litery, "
                                 "cyfry, znaki specjalne.");
    return false;
  }
  return true;
}

void TSqlServerSetup::GetInstalledInstances(QStringList& AList) {
  AList = Env().InstalledInstances();
}

bool TSqlServerSetup::IsInstanceInstalled(const QString& AInstanceName) {
  QStringList Names;
  GetInstalledInstances(Names);
  return Names.contains(AInstanceName, Qt::CaseInsensitive);
}

QString TSqlServerSetup::CurrentWindowsAccount() {
  const QString Account = PlatformDomainUserName();
  if (!Account.isEmpty()) return Account;
  const QString Domain = PlatformEnv("USERDOMAIN");
  const QString User = PlatformEnv("USERNAME");
  return Domain.isEmpty() ? User : Domain + QLatin1Char('\\') + User;
}

// Falls back from the platform name to COMPUTERNAME and finally to ".", giving e.g. "PC1\QEL" or
// ".\QEL".
QString TSqlServerSetup::LocalServerName(const QString& AInstanceName) {
  QString Computer = PlatformComputerName();
  if (Computer.isEmpty()) Computer = PlatformEnv("COMPUTERNAME");
  if (Computer.isEmpty()) Computer = QStringLiteral(".");
  return Computer + QLatin1Char('\\') + AInstanceName;
}

// Empty entries are skipped and the first folder holding PackageFileName() as a file wins; no
// match gives an empty string.
QString TSqlServerSetup::FindSetupPackage(const QStringList& AFolders) {
  for (const QString& Folder : AFolders) {
    if (Folder.isEmpty()) continue;
    const QString Path = JoinFile(Folder, PackageFileName());
    if (QFileInfo(Path).isFile()) return Path;
  }
  return QString();
}

// Data goes to "<target>.part", which replaces ATargetFile only after HTTP 200; on any failure the
// part file is removed. The data callback stops the transfer by returning false on a cancel or a
// short write, and the second callback lets the request itself poll for a cancel.
bool TSqlServerSetup::DownloadFile(const QString& AUrl, const QString& ATargetFile,
                                   const TSqlServerSetupProgress& AProgress, const TSqlServerSetupCancelled& ACancelled,
                                   QString& AError) {
  AError.clear();
  const QString PartFile = ATargetFile + QStringLiteral(".part");
  bool Result = false;
  try {
    QFile Part(PartFile);
    if (!Part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      throw EPlatformHttpError(Format(QString::fromUtf8("nie można utworzyć pliku \"%s\": %s"), PartFile,
                                      Part.errorString()));
    }
    bool WriteFailed = false;
    TPlatformHttpGetRequest Request;
    Request.Url = AUrl;
    const TPlatformHttpGetResponse Response = TPlatformHttp::Get(
        Request,
        [&](const char* AData, qint64 ASize, const TPlatformHttpGetResponse& AHead) {
          if (Asked(ACancelled)) return false;
          if (Part.write(AData, ASize) != ASize) {
            WriteFailed = true;
            return false;
          }
          const qint64 Received = AHead.Received + ASize;
          // Received adds this chunk to the bytes that came before it, and the percent is rounded:
          // 1 of 3 bytes gives (100 + 1) / 3 = 33. An unknown length gives -1.
          const int Percent = AHead.ContentLength > 0
                                  ? static_cast<int>((Received * 100 + AHead.ContentLength / 2) / AHead.ContentLength)
                                  : -1;
          Report(AProgress,
                 Format(QString::fromUtf8("Pobieranie instalatora SQL Server: %.1f MB..."), double(Received) / 1048576.0),
                 Percent, true);
          return true;
        },
        [&] { return Asked(ACancelled); });
    Part.close();
    // Cancellation is checked before the write and status results, so an aborted transfer reads as
    // cancelled whatever else went wrong; the catch below keeps the same order.
    if (Asked(ACancelled)) {
      AError = QStringLiteral("Pobieranie przerwano.");
    } else if (WriteFailed) {
      AError = QString::fromUtf8("Nie można pobrać instalatora SQL Server: ") +
               Format(QString::fromUtf8("nie można zapisać pliku \"%s\": %s"), PartFile, Part.errorString());
    } else if (Part.error() != QFileDevice::NoError) {
      AError = QString::fromUtf8("Nie można pobrać instalatora SQL Server: ") + Part.errorString();
    } else if (Response.StatusCode == 200) {
      // QFile::rename does not overwrite, so an existing target is removed first.
      if (QFileInfo::exists(ATargetFile)) QFile::remove(ATargetFile);
      if (QFile::rename(PartFile, ATargetFile)) {
        Result = true;
      } else {
        AError = Format(QString::fromUtf8("Nie można pobrać instalatora SQL Server: nie można zapisać pliku \"%s\"."),
                        ATargetFile);
      }
    } else {
      AError = Format(QString::fromUtf8("Nie można pobrać instalatora SQL Server (HTTP %d %s)."), Response.StatusCode,
                      Response.ReasonPhrase);
    }
  } catch (const std::exception& E) {
    AError = Asked(ACancelled) ? QStringLiteral("Pobieranie przerwano.")
                               : QString::fromUtf8("Nie można pobrać instalatora SQL Server: ") +
                                     QString::fromUtf8(E.what());
  }
  if (!Result) QFile::remove(PartFile);
  return Result;
}

// Sums all files below AFolder, hidden and system ones included; a missing folder gives 0. The
// result feeds the download progress text.
qint64 TSqlServerSetup::FolderSize(const QString& AFolder) {
  qint64 Size = 0;
  if (!QFileInfo(AFolder).isDir()) return 0;
  QDirIterator It(AFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (It.hasNext()) {
    It.next();
    Size += It.fileInfo().size();
  }
  return Size;
}

// On a refused start, SystemError ExitCancelled maps to the elevation-refused text, -1 to
// ErrorText alone, and anything else to the file name plus ErrorText; a zero handle also fails.
// The process is then awaited in cWaitStepMs steps, polling AKeepGoing after each unfinished step;
// false stops it with ExitCancelled and returns false. An empty AKeepGoing waits until the process
// ends. CloseProcess follows either outcome.
bool TSqlServerSetup::RunAndWait(const TSqlServerProcessStart& AStart, const std::function<bool()>& AKeepGoing,
                                 uint32_t& AExitCode, QString& AError) {
  AExitCode = 0;
  AError.clear();
  const TSqlServerSetupEnvironment E = Env();
  qint64 Process = 0;
  int SystemError = 0;
  QString ErrorText;
  if (!E.StartProcess(AStart, Process, SystemError, ErrorText)) {
    if (SystemError == static_cast<int>(ExitCancelled)) {
      AError = QString::fromUtf8("Nie udzielono uprawnień administratora - instalację przerwano.");
    } else if (SystemError == -1) {
      AError = ErrorText;
    } else {
      AError = Format(QString::fromUtf8("Nie można uruchomić %s: %s"), AStart.File, ErrorText);
    }
    return false;
  }
  if (Process == 0) {
    AError = Format(QString::fromUtf8("Nie można uruchomić %s."), AStart.File);
    return false;
  }
  bool Result = false;
  for (;;) {
    uint32_t Code = 0;
    if (E.WaitProcess(Process, cWaitStepMs, Code)) {
      AExitCode = Code;
      Result = true;
      break;
    }
    if (AKeepGoing && !AKeepGoing()) {
      E.StopProcess(Process, ExitCancelled);
      AError = QStringLiteral("Przerwano.");
      break;
    }
  }
  E.CloseProcess(Process);
  return Result;
}

// Works in two stages. The web installer is downloaded into the work folder and its signature
// checked, then it runs hidden with /ACTION=Download into the "Download" subfolder; progress shows
// that folder's size at each poll. Its exit code is not judged: success means PackageFileName()
// turned up somewhere below the media folder. The package then moves to the work folder, and the
// media folder and web installer are deleted.
QString TSqlServerSetup::DownloadSetupPackage(const TSqlServerSetupOptions& AOptions,
                                              const TSqlServerSetupProgress& AProgress,
                                              const TSqlServerSetupCancelled& ACancelled, QString& AError) {
  AError.clear();
  const QString WebInstaller = JoinFile(AOptions.WorkDirectory, WebInstallerFileName());
  if (!DownloadFile(TInstallSettings::SqlServerInstallerAddress(), WebInstaller, AProgress, ACancelled, AError)) {
    return QString();
  }
  if (!VerifyMicrosoftSignature(WebInstaller, AError)) return QString();
  const QString Media = JoinFile(AOptions.WorkDirectory, cDownloadFolder);
  QDir().mkpath(Media);
  Report(AProgress, QStringLiteral("Pobieranie SQL Server 2022 Express (ok. 250 MB)..."), -1, true);
  TSqlServerProcessStart Start;
  Start.File = WebInstaller;
  Start.ParentWindow = AOptions.ParentWindow;
  Start.Hidden = true;
  Start.Parameters = Format(QStringLiteral("/ACTION=Download /MEDIAPATH=\"%s\" /MEDIATYPE=Core /LANGUAGE=en-US /QUIET"),
                            QDir::toNativeSeparators(Media));
  uint32_t ExitCode = 0;
  QString RunError;
  const bool Ran = RunAndWait(
      Start,
      [&] {
        Report(AProgress,
               Format(QStringLiteral("Pobieranie SQL Server 2022 Express: %.0f MB..."),
                      double(FolderSize(Media)) / 1048576.0),
               -1, true);
        return !Asked(ACancelled);
      },
      ExitCode, RunError);
  if (!Ran) {
    AError = Asked(ACancelled) ? QStringLiteral("Pobieranie przerwano.") : RunError;
    return QString();
  }
  QString Found;
  QDirIterator It(Media, {PackageFileName()}, QDir::Files, QDirIterator::Subdirectories);
  if (It.hasNext()) Found = It.next();
  if (Found.isEmpty()) {
    AError = Format(QString::fromUtf8("Instalator internetowy nie pobrał pakietu %s (kod 0x%s). Sprawdź połączenie z "
                                      "internetem lub umieść plik %s obok programu."),
                    PackageFileName(), Hex8(ExitCode), PackageFileName());
    return QString();
  }
  const QString Package = JoinFile(AOptions.WorkDirectory, PackageFileName());
  // An older package in the work folder is replaced, because rename does not overwrite.
  if (QFileInfo::exists(Package)) QFile::remove(Package);
  if (!QFile::rename(Found, Package)) {
    AError = Format(QString::fromUtf8("Nie można przenieść pliku %s do katalogu %s."), Found, AOptions.WorkDirectory);
    return QString();
  }
  QDir(Media).removeRecursively();
  QFile::remove(WebInstaller);
  return Package;
}

// The hook's own failure text is passed through. TrustNoSignature gets its own message, and any
// other non-zero result is shown as eight hex digits. Only after that must the organisation equal
// "Microsoft Corporation" in any case; it is cut to 256 characters before being compared and
// shown.
bool TSqlServerSetup::VerifyMicrosoftSignature(const QString& AFile, QString& AError) {
  AError.clear();
  if (!QFileInfo(AFile).isFile()) {
    AError = Format(QString::fromUtf8("Nie znaleziono pliku %s."), AFile);
    return false;
  }
  uint32_t Result = 0;
  QString Organisation;
  QString Error;
  if (!Env().VerifyTrust(AFile, Result, Organisation, Error)) {
    AError = Error;
    return false;
  }
  const QString Name = QFileInfo(AFile).fileName();
  if (Result == TrustNoSignature) {
    AError = Format(QString::fromUtf8("Plik %s nie ma podpisu cyfrowego."), Name);
    return false;
  }
  if (Result != 0) {
    AError = Format(QString::fromUtf8("Nieprawidłowy podpis cyfrowy pliku %s (kod 0x%s)."), Name, Hex8(Result));
    return false;
  }
  Organisation = Organisation.left(256);
  if (Organisation.compare(cMicrosoft, Qt::CaseInsensitive) != 0) {
    AError = Format(QString::fromUtf8("Plik %s nie jest podpisany przez %s (wydawca: %s)."), Name, cMicrosoft,
                    Organisation.isEmpty() ? QStringLiteral("nieznany") : Organisation);
    return false;
  }
  return true;
}

// Values go between quotes as given, so InstanceName and SaPassword must already pass their
// validators; Collation and SysAdminAccount are not checked here. Every line, including the last,
// ends in CRLF. The caller writes the text as UTF-16LE with a byte order mark and deletes the file
// after the run.
QString TSqlServerSetup::BuildConfigurationIni(const TSqlServerSetupOptions& AOptions) {
  const QStringList Lines = {
      QStringLiteral("; SQL Server 2022 Express - instalacja instancji programu (QEL Software)"),
      QString::fromUtf8("; Plik tymczasowy - zawiera hasło sa, usuwany po instalacji"),
      QStringLiteral("[OPTIONS]"),
      QStringLiteral("ACTION=\"Install\""),
      QStringLiteral("QUIETSIMPLE=\"True\""),
      QStringLiteral("IACCEPTSQLSERVERLICENSETERMS=\"True\""),
      QStringLiteral("SUPPRESSPRIVACYSTATEMENTNOTICE=\"True\""),
      QStringLiteral("ENU=\"True\""),
      QStringLiteral("UPDATEENABLED=\"False\""),
      QStringLiteral("FEATURES=SQLENGINE"),
      QStringLiteral("INSTANCENAME=\"") + AOptions.InstanceName + QLatin1Char('"'),
      QStringLiteral("INSTANCEID=\"") + AOptions.InstanceName + QLatin1Char('"'),
      QStringLiteral("SQLCOLLATION=\"") + AOptions.Collation + QLatin1Char('"'),
      QStringLiteral("SECURITYMODE=\"SQL\""),
      QStringLiteral("SAPWD=\"") + AOptions.SaPassword + QLatin1Char('"'),
      QStringLiteral("SQLSYSADMINACCOUNTS=\"") + AOptions.SysAdminAccount + QLatin1Char('"'),
      QStringLiteral("SQLSVCSTARTUPTYPE=\"Automatic\""),
      QStringLiteral("BROWSERSVCSTARTUPTYPE=\"Automatic\""),
      QStringLiteral("TCPENABLED=\"1\""),
      QStringLiteral("NPENABLED=\"0\""),
  };
  return Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The script takes the package as %1 and the firewall switch as %2. It extracts the package into
// "Setup" beside itself and sets RC to 2 when extraction reports 0 but SETUP.EXE is missing. It
// then runs setup with the Configuration.ini beside it and appends "extract=", "setup=" and
// "firewall=" lines to install.log for ParseInstallLog. Firewall rules are added only for
// "firewall" and a setup code of 0 or 3010. Every path ends at :cleanup, and RC becomes the exit
// code.
QString TSqlServerSetup::BuildInstallScript(const QString& AInstanceName) {
  // Each instance gets its own rule name, and that rule allows the sqlservr.exe under
  // "MSSQL16.<instance>" in %ProgramW6432%. Deleting each rule before adding it leaves one copy on
  // a rerun. The name is inserted raw, and ValidateInstanceName keeps it ASCII to match the
  // Latin-1 bytes the script is written as.
  const QString Rule = QStringLiteral("SQL Server (") + AInstanceName + QLatin1Char(')');
  // FW keeps the program rule's code and takes the browser rule's code only when the first was 0,
  // so "firewall=0" means both additions returned 0.
  const QStringList Lines = {
      QStringLiteral("@echo off"),
      QStringLiteral("rem Instalacja SQL Server 2022 Express - QEL Software (plik tymczasowy)"),
      QStringLiteral("rem %1 = pakiet SQLEXPR_x64_ENU.exe, %2 = firewall - reguly zapory Windows"),
      QStringLiteral("setlocal"),
      QStringLiteral("set \"WORK=%~dp0\""),
      QStringLiteral("set \"LOG=%WORK%install.log\""),
      QStringLiteral("del /q \"%LOG%\" 2>nul"),
      QStringLiteral("rd /s /q \"%WORK%Setup\" 2>nul"),
      QStringLiteral("\"%~1\" /Q /X:\"%WORK%Setup\""),
      QStringLiteral("set RC=%ERRORLEVEL%"),
      QStringLiteral("if \"%RC%\"==\"0\" if not exist \"%WORK%Setup\\SETUP.EXE\" set RC=2"),
      QStringLiteral(">>\"%LOG%\" echo extract=%RC%"),
      QStringLiteral("if not \"%RC%\"==\"0\" goto cleanup"),
      QStringLiteral("\"%WORK%Setup\\SETUP.EXE\" /CONFIGURATIONFILE=\"%WORK%Configuration.ini\""),
      QStringLiteral("set RC=%ERRORLEVEL%"),
      QStringLiteral(">>\"%LOG%\" echo setup=%RC%"),
      QStringLiteral("if /i not \"%~2\"==\"firewall\" goto cleanup"),
      QStringLiteral("if not \"%RC%\"==\"0\" if not \"%RC%\"==\"3010\" goto cleanup"),
      QStringLiteral("netsh advfirewall firewall delete rule name=\"") + Rule + QStringLiteral("\" >nul 2>&1"),
      QStringLiteral("netsh advfirewall firewall add rule name=\"") + Rule +
          QStringLiteral("\" dir=in action=allow enable=yes program=\"%ProgramW6432%\\Microsoft SQL Server\\MSSQL16.") +
          AInstanceName + QStringLiteral("\\MSSQL\\Binn\\sqlservr.exe\" >nul"),
      QStringLiteral("set FW=%ERRORLEVEL%"),
      QStringLiteral("netsh advfirewall firewall delete rule name=\"SQL Server Browser\" >nul 2>&1"),
      QStringLiteral("netsh advfirewall firewall add rule name=\"SQL Server Browser\" dir=in action=allow enable=yes "
                     "protocol=UDP localport=1434 >nul"),
      QStringLiteral("if \"%FW%\"==\"0\" set FW=%ERRORLEVEL%"),
      QStringLiteral(">>\"%LOG%\" echo firewall=%FW%"),
      QStringLiteral(":cleanup"),
      QStringLiteral("del /q \"%WORK%Configuration.ini\" 2>nul"),
      QStringLiteral("rd /s /q \"%WORK%Setup\" 2>nul"),
      QStringLiteral("exit /b %RC%"),
  };
  return Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// With /s and the whole command quoted, cmd strips just the outer pair, so quoted paths with
// spaces survive; /d skips AutoRun commands. "C:\T\install.cmd", "C:\P\x.exe" and firewall give /d
// /s /c ""C:\T\install.cmd" "C:\P\x.exe" firewall".
QString TSqlServerSetup::ScriptParameters(const QString& AScript, const QString& APackage, bool AFirewall) {
  return Format(QStringLiteral("/d /s /c \"\"%s\" \"%s\" %s\""), AScript, APackage,
                AFirewall ? QStringLiteral("firewall") : QStringLiteral("nofirewall"));
}

// Accepts any line ending. Names are trimmed and matched in any case, values must parse as
// integers, and other lines are skipped. A later line overrides an earlier one, and the Has flags
// show which stages ran: "setup= 5" sets HasSetup and Setup to 5.
TSqlServerSetup::TInstallLog TSqlServerSetup::ParseInstallLog(const QString& AText) {
  TInstallLog Log;
  const QStringList Lines = AText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  for (const QString& Line : Lines) {
    const qsizetype Eq = Line.indexOf(QLatin1Char('='));
    if (Eq < 0) continue;
    const QString Name = Line.left(Eq).trimmed();
    bool Ok = false;
    const int Value = Line.mid(Eq + 1).trimmed().toInt(&Ok);
    if (Name.isEmpty() || !Ok) continue;
    if (Name.compare(QLatin1String("extract"), Qt::CaseInsensitive) == 0) {
      Log.HasExtract = true;
      Log.Extract = Value;
    } else if (Name.compare(QLatin1String("setup"), Qt::CaseInsensitive) == 0) {
      Log.HasSetup = true;
      Log.Setup = Value;
    } else if (Name.compare(QLatin1String("firewall"), Qt::CaseInsensitive) == 0) {
      Log.HasFirewall = true;
      Log.Firewall = Value;
    }
  }
  return Log;
}

// Always joins with '\': "C:\Program Files" gives "C:\Program Files\Microsoft SQL Server\160\Setup
// Bootstrap\Log", and an empty root leaves the relative tail.
QString TSqlServerSetup::LogFolderOf(const QString& AProgramFiles) {
  const QString Tail = QStringLiteral("Microsoft SQL Server\\160\\Setup Bootstrap\\Log");
  if (AProgramFiles.isEmpty()) return Tail;
  if (AProgramFiles.endsWith(QLatin1Char('\\')) || AProgramFiles.endsWith(QLatin1Char('/'))) return AProgramFiles + Tail;
  return AProgramFiles + QLatin1Char('\\') + Tail;
}

// Only 0, ExitCancelled and ExitRebootRequired have their own texts. Any other code is shown as
// eight hex digits, plus the Summary.txt path when a log folder is known.
QString TSqlServerSetup::SetupExitMessage(uint32_t AExitCode, const QString& ALogFolder) {
  switch (AExitCode) {
  case 0: return QStringLiteral("Instalacja SQL Server zakończona powodzeniem.");
  case ExitCancelled: return QString::fromUtf8("Instalację SQL Server przerwano.");
  case ExitRebootRequired:
    return QString::fromUtf8("Instalacja SQL Server zakończona - uruchom ponownie komputer, aby ją dokończyć.");
  default: break;
  }
  QString Text = Format(QString::fromUtf8("Instalator SQL Server zakończył się błędem (kod 0x%s)."), Hex8(AExitCode));
  if (!ALogFolder.isEmpty()) Text += QString::fromUtf8(" Szczegóły w dzienniku: ") + ALogFolder + QStringLiteral("\\Summary.txt");
  return Text;
}

// The log folder is resolved first, inside its own try. Then the system, name, password and
// sysadmin account are checked; an instance already listed returns success with AlreadyInstalled
// and nothing written. The package is SetupFile if that is a file, else one in the work folder,
// else a download. After the signature check and a last cancel check, the files are written and
// the script runs elevated.
TSqlServerSetupResult TSqlServerSetup::InstallSqlServerExpress(const TSqlServerSetupOptions& AOptions,
                                                               const TSqlServerSetupProgress& AProgress,
                                                               const TSqlServerSetupCancelled& ACancelled) {
  TSqlServerSetupResult R;
  QString Message;
  try {
    R.LogFolder = LogFolderOf(Env().ProgramW6432());
  } catch (const std::exception& E) {
    R.Message = QString::fromUtf8("Instalacja SQL Server nie powiodła się: ") + QString::fromUtf8(E.what());
    return R;
  }
  // Short-circuit evaluation leaves the first failing check's text in Message.
  if (!CheckSystemRequirements(Message) || !ValidateInstanceName(AOptions.InstanceName, Message) ||
      !ValidateSaPassword(AOptions.SaPassword, Message)) {
    R.Message = Message;
    return R;
  }
  if (AOptions.SysAdminAccount.trimmed().isEmpty()) {
    R.Message = QString::fromUtf8("Nie ustalono konta Windows administratora serwera.");
    return R;
  }
  if (IsInstanceInstalled(AOptions.InstanceName)) {
    R.Success = true;
    R.AlreadyInstalled = true;
    R.Message = Format(QString::fromUtf8("Instancja SQL Server %s jest już zainstalowana."), AOptions.InstanceName);
    return R;
  }
  const QString Work = AOptions.WorkDirectory;
  const QString ConfigFile = JoinFile(Work, cConfigurationFile);
  const QString ScriptFile = JoinFile(Work, cScriptFile);
  const QString LogFile = JoinFile(Work, cLogFile);
  bool FilesWritten = false;
  QString Package;
  bool DeletePackage = false;
  try {
    if (Work.trimmed().isEmpty() || !MakeWorkDirectory(Work)) {
      R.Message = Format(QString::fromUtf8("Instalacja SQL Server nie powiodła się: nie można utworzyć katalogu \"%s\"."),
                         Work);
      return R;
    }
    if (!AOptions.SetupFile.isEmpty() && QFileInfo(AOptions.SetupFile).isFile()) Package = AOptions.SetupFile;
    if (Package.isEmpty()) Package = FindSetupPackage({Work});
    if (Package.isEmpty()) {
      QString Error;
      Package = DownloadSetupPackage(AOptions, AProgress, ACancelled, Error);
      if (Package.isEmpty()) {
        R.Message = Error;
        return R;
      }
    }
    // Only a package inside the work folder, whether downloaded or left there, is deleted after
    // success; one beside the program is kept.
    DeletePackage = SameFolder(QFileInfo(Package).absolutePath(), Work);
    Report(AProgress, QStringLiteral("Sprawdzanie podpisu cyfrowego instalatora..."), -1, true);
    QString Error;
    if (!VerifyMicrosoftSignature(Package, Error)) {
      R.Message = Error;
      return R;
    }
    if (Asked(ACancelled)) {
      R.Message = QString::fromUtf8("Instalację przerwano.");
      return R;
    }
    // Set before writing, so the cleanup below also runs when a write fails or throws, removing
    // any partial configuration.
    FilesWritten = true;
    // A stale log from an earlier run must not supply codes for this one.
    QFile::remove(LogFile);
    if (!WriteBytes(ConfigFile, Utf16LeWithBom(BuildConfigurationIni(AOptions))) ||
        !WriteBytes(ScriptFile, AsciiBytes(BuildInstallScript(AOptions.InstanceName)))) {
      throw std::runtime_error(Format(QString::fromUtf8("nie można zapisać plików w katalogu \"%s\""), Work).toStdString());
    }
    Report(AProgress,
           QString::fromUtf8("Instalacja SQL Server 2022 Express (kilka-kilkanaście minut) - potwierdź uprawnienia "
                             "administratora..."),
           -1, false);
    TSqlServerProcessStart Start;
    Start.File = QStringLiteral("cmd.exe");
    Start.Verb = QStringLiteral("runas");
    Start.ParentWindow = AOptions.ParentWindow;
    Start.Hidden = true;
    Start.Parameters = ScriptParameters(QDir::toNativeSeparators(ScriptFile), QDir::toNativeSeparators(Package),
                                        AOptions.OpenFirewall);
    uint32_t ProcessCode = 0;
    // With no keep-going callback, setup cannot be cancelled once started, matching the false
    // passed to the progress report above.
    if (!RunAndWait(Start, {}, ProcessCode, Error)) {
      R.Message = Error;
    } else {
      TInstallLog Log;
      QFile LogText(LogFile);
      // A missing or unreadable log leaves every Has flag false, so the process exit code decides
      // below.
      if (LogText.open(QIODevice::ReadOnly)) Log = ParseInstallLog(QString::fromLocal8Bit(LogText.readAll()));
      LogText.close();
      // A failed extraction wins over every other code; the script sets RC 2 when SETUP.EXE is
      // missing after extraction.
      if (Log.HasExtract && Log.Extract != 0) {
        R.ExitCode = static_cast<uint32_t>(Log.Extract);
        R.Message = Format(QString::fromUtf8("Nie można rozpakować pakietu %s (kod %d) - plik może być uszkodzony lub "
                                             "brakuje miejsca na dysku."),
                           QFileInfo(Package).fileName(), Log.Extract);
      } else {
        // The logged setup code is preferred to cmd's exit code. Success needs code 0 or
        // ExitRebootRequired and the instance actually listed afterwards, so setup=0 without the
        // instance is a failure with its own message pointing at Summary.txt.
        R.ExitCode = Log.HasSetup ? static_cast<uint32_t>(Log.Setup) : ProcessCode;
        R.RebootRequired = R.ExitCode == ExitRebootRequired;
        R.Success = (R.ExitCode == 0 || R.RebootRequired) && IsInstanceInstalled(AOptions.InstanceName);
        // Only a logged "firewall=0" counts; a skipped firewall step leaves this false.
        R.FirewallConfigured = Log.HasFirewall && Log.Firewall == 0;
        R.Message = SetupExitMessage(R.ExitCode, R.LogFolder);
        if (R.Success && R.ExitCode == 0) {
          R.Message = Format(QString::fromUtf8("SQL Server 2022 Express (instancja %s) został zainstalowany."),
                             AOptions.InstanceName);
        }
        if (!R.Success && R.ExitCode == 0) {
          R.Message = QString::fromUtf8("Instalator zakończył pracę, ale instancja SQL Server nie została "
                                        "zarejestrowana. Szczegóły w dzienniku: ") +
                      R.LogFolder + QStringLiteral("\\Summary.txt");
        }
        if (R.Success && AOptions.OpenFirewall && !R.FirewallConfigured) {
          R.Message += QString::fromUtf8(" Nie udało się dodać reguł zapory Windows - połączenia z innych "
                                         "komputerów mogą być blokowane.");
        }
      }
    }
  } catch (const std::exception& E) {
    R.Message = QString::fromUtf8("Instalacja SQL Server nie powiodła się: ") + QString::fromUtf8(E.what());
  }
  // Runs once writing has begun, success or not. The configuration holding the sa password, the
  // script and the log are removed; the package goes only after success, and only when it lies in
  // the work folder.
  if (FilesWritten) {
    QFile::remove(ConfigFile);
    QFile::remove(ScriptFile);
    QFile::remove(LogFile);
    if (R.Success && DeletePackage) QFile::remove(Package);
  }
  return R;
}

// A line names the provider when its key, or the whole line if it has no '=', is "SQL
// Server.Provider" or "Provider" in any case; otherwise prDirect is appended. Empty input splits
// into one empty line, so the joined "\r\nSQL Server.Provider=prDirect" is trimmed to just that
// line.
QString TSqlServerSetup::EnsureDirectProvider(const QString& AOptions) {
  QStringList Lines = AOptions.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  bool Named = false;
  for (const QString& Line : Lines) {
    const qsizetype Eq = Line.indexOf(QLatin1Char('='));
    const QString Name = (Eq < 0 ? Line : Line.left(Eq)).trimmed();
    if (Name.compare(QLatin1String("SQL Server.Provider"), Qt::CaseInsensitive) == 0 ||
        Name.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0) {
      Named = true;
    }
  }
  if (!Named) Lines.append(QStringLiteral("SQL Server.Provider=prDirect"));
  return Lines.join(QStringLiteral("\r\n")).trimmed();
}

// Uses a SQL login as sa with the chosen password, port 0 and the server "<computer>\<instance>"
// from LocalServerName; the specific options hold only the prDirect provider line.
TDbConnectionParams TSqlServerSetup::SetupConnectionParams(const TSqlServerSetupOptions& AOptions, const QString& AName) {
  TDbConnectionParams Params;
  Params.Name = AName;
  Params.Provider = QStringLiteral("SQL Server");
  Params.Server = LocalServerName(AOptions.InstanceName);
  Params.Port = 0;
  Params.UserName = QStringLiteral("sa");
  Params.Password = AOptions.SaPassword;
  Params.SpecificOptions = EnsureDirectProvider(QString());
  Params.WindowsAuthentication = false;
  return Params;
}
