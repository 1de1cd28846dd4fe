#pragma once
// Unattended installation of a named SQL Server 2022 Express instance on this computer: the defaults,
// the checks of the system, the instance name and the sa password, the installed instances, the server
// name and connection profile of a local instance, the download of the installer, its signature check,
// the configuration file and script, and the installation itself.
//
// Free-standing operations without state. The installation and the downloads block for minutes: their
// callers run them on a thread of their own; the progress callback and the cancellation query are called
// on that thread. What only Windows has (the OS facts, the instance registry, the trust check, starting
// a process elevated) goes through TSqlServerSetupEnvironment, which tests replace.
#include "db/uDbConnectionConfig.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

struct TSqlServerSetupOptions {
  QString InstanceName;
  QString SaPassword;
  QString Collation;
  QString SysAdminAccount;
  QString SetupFile;     // the package "SQLEXPR_x64_ENU.exe"; empty: the work folder, else a download
  QString WorkDirectory; // download, generated files and the script's log
  bool OpenFirewall = false;
  quint64 ParentWindow = 0; // owner of the processes started (the elevation prompt); 0 = none
};

struct TSqlServerSetupResult {
  bool Success = false;          // the instance is installed (also when it was there already)
  bool AlreadyInstalled = false; // nothing was installed
  bool RebootRequired = false;   // setup ended with 3010
  bool FirewallConfigured = false;
  uint32_t ExitCode = 0;
  QString Message;
  QString LogFolder; // SQL Server's setup log folder, always filled
};

// Status text, percent 0..100 or -1 when it cannot be told, and whether the stage may be stopped.
using TSqlServerSetupProgress = std::function<void(const QString& AText, int APercent, bool ACanCancel)>;
// True when the user asked to stop; cheap, called on the installing thread.
using TSqlServerSetupCancelled = std::function<bool()>;

struct TSqlServerOsInfo {
  QString Architecture; // "x64" for 64-bit x86
  bool Windows = false;
  int MajorVersion = 0;
  int BuildNumber = 0;
  QString Name; // the system's own name-and-version text
};

struct TSqlServerProcessStart {
  QString File;
  QString Verb; // empty: none ("runas" elevates)
  QString Parameters;
  quint64 ParentWindow = 0;
  bool Hidden = true;
};

// The Windows side of the installation; every empty member uses the real one of this system.
struct TSqlServerSetupEnvironment {
  std::function<TSqlServerOsInfo()> OsInfo;
  // The value names of the registry key of installed instances; empty when unreadable.
  std::function<QStringList()> InstalledInstances;
  // Authenticode check of a file: false with AError when it cannot run; else AResult is the raw result
  // (0 = valid) and AOrganisation the first signer's organisation (empty when unread).
  std::function<bool(const QString& AFile, uint32_t& AResult, QString& AOrganisation, QString& AError)> VerifyTrust;
  // Starts a process: false with the system's error code and text when it cannot (ASystemError -1: the
  // operation does not exist on this system, AErrorText says so); AProcess 0 when no handle came back.
  std::function<bool(const TSqlServerProcessStart& AStart, qint64& AProcess, int& ASystemError, QString& AErrorText)>
      StartProcess;
  // Waits up to AMilliseconds; true with the exit code when the process ended.
  std::function<bool(qint64 AProcess, int AMilliseconds, uint32_t& AExitCode)> WaitProcess;
  std::function<void(qint64 AProcess, uint32_t AExitCode)> StopProcess;
  std::function<void(qint64 AProcess)> CloseProcess;
  // The 64-bit Program Files folder (ProgramW6432, else ProgramFiles).
  std::function<QString()> ProgramW6432;
};

class TSqlServerSetup {
public:
  TSqlServerSetup() = delete;

  static constexpr int MaxInstanceNameLength = 16;
  static constexpr int MinSaPasswordLength = 8;
  static constexpr int MaxSaPasswordLength = 128;
  static constexpr uint32_t ExitCancelled = 1223;
  static constexpr uint32_t ExitRebootRequired = 3010;
  static constexpr uint32_t TrustNoSignature = 0x800B0100u;

  static QString PackageFileName() { return QStringLiteral("SQLEXPR_x64_ENU.exe"); }
  static QString WebInstallerFileName() { return QStringLiteral("SQL2022-SSEI-Expr.exe"); }
  static QString NotAvailableText();

  // The environment used by every operation; tests replace its members and restore it afterwards.
  static TSqlServerSetupEnvironment& Environment();

  static TSqlServerSetupOptions DefaultSetupOptions();
  static bool CheckSystemRequirements(QString& AMessage);
  static bool ValidateInstanceName(const QString& AInstanceName, QString& AMessage);
  static bool ValidateSaPassword(const QString& APassword, QString& AMessage);
  static void GetInstalledInstances(QStringList& AList);
  static bool IsInstanceInstalled(const QString& AInstanceName);
  static QString CurrentWindowsAccount();
  static QString LocalServerName(const QString& AInstanceName);
  static QString FindSetupPackage(const QStringList& AFolders);
  static bool DownloadFile(const QString& AUrl, const QString& ATargetFile, const TSqlServerSetupProgress& AProgress,
                           const TSqlServerSetupCancelled& ACancelled, QString& AError);
  static QString DownloadSetupPackage(const TSqlServerSetupOptions& AOptions, const TSqlServerSetupProgress& AProgress,
                                      const TSqlServerSetupCancelled& ACancelled, QString& AError);
  static bool VerifyMicrosoftSignature(const QString& AFile, QString& AError);
  static QString BuildConfigurationIni(const TSqlServerSetupOptions& AOptions);
  static QString BuildInstallScript(const QString& AInstanceName);
  static TSqlServerSetupResult InstallSqlServerExpress(const TSqlServerSetupOptions& AOptions,
                                                      const TSqlServerSetupProgress& AProgress,
                                                      const TSqlServerSetupCancelled& ACancelled);
  static QString SetupExitMessage(uint32_t AExitCode, const QString& ALogFolder);
  static QString EnsureDirectProvider(const QString& AOptions);
  static TDbConnectionParams SetupConnectionParams(const TSqlServerSetupOptions& AOptions, const QString& AName);

  // The parameters of "cmd.exe" that run the script: /d /s /c ""script" "package" firewall".
  static QString ScriptParameters(const QString& AScript, const QString& APackage, bool AFirewall);

  // Values of the script's log; a later line overwrites an earlier one.
  struct TInstallLog {
    bool HasExtract = false, HasSetup = false, HasFirewall = false;
    int Extract = 0, Setup = 0, Firewall = 0;
  };
  static TInstallLog ParseInstallLog(const QString& AText);
  // Starts a process and waits in steps of 500 ms, asking AKeepGoing after each; false with AError.
  static bool RunAndWait(const TSqlServerProcessStart& AStart, const std::function<bool()>& AKeepGoing,
                         uint32_t& AExitCode, QString& AError);
  static qint64 FolderSize(const QString& AFolder);
  static QStringList PackageSearchFolders();
  // Windows: the temporary folder + "QEL-SqlServer2022"; here the user's private cache folder (it holds
  // the sa password and a script run elevated, so never the shared temporary folder).
  static QString DefaultWorkDirectory();
  static QString LogFolderOf(const QString& AProgramFiles);
};
