#pragma once
// The static services of the start-up: the one-time application set-up, the handler of unhandled
// exceptions, the version and connection texts, the restart (uAppStartup.cpp); connecting with the
// wait for a local SQL Server service that is still starting (uAppStartupConnect.cpp); the user lock,
// the login window's wiring, the takeover watch and the window scale (uAppStartupLogin.cpp); the firm
// choice and the release of the session's connections (uAppStartup.cpp).
//
// Everything runs on the user-interface thread.
#include "db/uDbConnectionConfig.h"
#include "firms/uCompany.h"
#include "users/uUser.h"
#include "users/windows/uLoginForm.h"

#include <QString>
#include <QtGlobal>

#include <exception>
#include <functional>

class QObject;
class TCompanyRepository;
class TDbConnection;
class TdmDatabase;
class TStartupTakeoverWatch;
class TUserRepository;
class TUserSessionLock;

// The login and the administrator flag of the last successful login, kept for the whole run.
inline QString CurrentUserLogin;
inline bool CurrentUserIsAdmin = false;

enum TSqlServiceStatus { sssUnknown, sssStopped, sssStarting, sssRunning, sssOther };

// The state of a Windows service: sssUnknown when opening or asking it failed.
struct TSqlServiceState {
  TSqlServiceStatus Status = sssUnknown;
  bool AutoStart = false; // its configured start type is automatic start
};

// What the SQL Server wait reads of the world; empty members use the real clock, pause, message pump,
// service query, uptime and computer name. Tests replace them (a fake clock whose pause moves it on).
struct TSqlServerWaitEnvironment {
  std::function<qint64()> Tick;                 // milliseconds, monotonic
  std::function<void(int AMilliseconds)> Sleep; // one pause of the wait loop
  std::function<void()> ProcessMessages;
  std::function<TSqlServiceState(const QString& AServiceName)> QueryService;
  std::function<qint64()> Uptime;               // milliseconds since the computer started
  std::function<QString()> ComputerName;
};

// Operations of later subsystems that the start-up offers once they are set; empty, the start-up leaves
// out what needs them.
struct TAppStartupHooks {
  // The connections window on a profiles file; true when saved with OK.
  std::function<bool(const QString& AConfigFileName)> ConnectionsWindow;
  // Whether the database exists on the profile's SQL Server; false with the error when it cannot ask.
  std::function<bool(const TDbConnectionParams& AProfile, const QString& ADatabase, bool& AExists, QString& AError)>
      DatabaseExists;
  // Creates an empty database on the profile's server; false with the error.
  std::function<bool(const TDbConnectionParams& AProfile, const QString& ADatabase, QString& AError)> CreateDatabase;
  // Wraps the login window's user check and password change with the two-step verification.
  std::function<void(TfrmLogin& AForm, TDbConnection& AConnection)> TwoFactorLogin;
};

// A test of a firm: true when the user may work in it.
using TStartupCompanyFilter = std::function<bool(const TCompany& ACompany)>;

class TAppStartup {
public:
  TAppStartup() = delete;

  // ---- start-up services ----
  // The global user-interface set-up, the Polish Qt texts, the data folder and the first log line.
  static void Initialize(const QString& ATitle);
  // The title given to Initialize ("Varenta" until then).
  static QString ProgramTitle();
  // The application's handler of exceptions that reach the event loop.
  static void HandleException(QObject* ASender, const std::exception& AException);
  // Logs and shows the exception; nothing for none and for the silent cancel (EAbort).
  static void ShowException(const std::exception* AException);
  // The class name the error dialog and the log give an exception.
  static QString ExceptionClassName(const std::exception& AException);
  // The version from the build for the running program; empty for any other file (no version resource).
  static QString ProgramVersion(const QString& AExeFileName = QString());
  // "provider: server / database", shorter forms when parts are empty.
  static QString ConnectionDescription(const TDbConnectionParams& AProfile);
  // Starts the program file again, without arguments; false (logged) when it cannot.
  static bool Restart(const QString& ATitle);
  // How Restart starts a program (tests replace it); empty: a detached process.
  static std::function<bool(const QString& AProgram, const QString& AFolder)>& StartProgramFunc();

  // ---- connecting ----
  static TAppStartupHooks& Hooks();
  // Sets the missing-database question's hooks to the SQL Server maintenance, and the program's backup
  // reminder and close-time backup (main calls it).
  static void InstallDatabaseMaintenance();
  static TSqlServerWaitEnvironment& WaitEnvironment();
  // Loops until connected (true) or the user ends the program (false); may create the module and
  // change the file name.
  static bool ConnectInteractive(TdmDatabase*& ADatabase, QString& AConfigFileName, TDbConnectionParams& AProfile);
  // One attempt with the default profile of the file, without dialogs.
  static bool ConnectDefault(TdmDatabase*& ADatabase, QString& AConfigFileName, TDbConnectionParams& AProfile,
                             QString& AError);
  // True only for a SQL Server default profile whose server says its database does not exist.
  static bool IsDatabaseMissing(const QString& AConfigFileName, TDbConnectionParams& AProfile);
  // Waits up to 60 s for a local SQL Server service that is starting; true when a retry connected.
  static bool WaitForSqlServer(const TDbConnectionParams& AProfile, const std::function<bool()>& ARetry);
  static QString SqlServiceName(const QString& AServer, const QString& AComputerName);
  static QString SqlServiceCaption(const QString& AServiceName);
  static TSqlServiceState QuerySqlService(const QString& AServiceName);
  static bool ShouldWaitForService(const TSqlServiceState& AState, qint64 AUptimeMs);

  // ---- user lock and login ----
  // Creates the lock when the main module is connected and no lock exists; never raises.
  static void OpenUserLock(TdmDatabase* ADatabase, TdmDatabase*& AStationDatabase, const TDbConnectionParams& AProfile,
                           const QString& AProduct, TUserSessionLock*& ALock);
  // Creates and connects the second module; raises when it cannot connect.
  static void OpenStationDatabase(TdmDatabase*& AStationDatabase, const TDbConnectionParams& AProfile);
  static TCheckUserFunc UserCheck(TUserSessionLock* ALock);
  static TLoginConfigureProc RememberedLoginSetup(TUserRepository* AUsers, TdmDatabase* ADatabase,
                                                  const QString& AProgramKey);
  static TResetPasswordFunc PasswordResetFunc(TUserRepository* AUsers, TdmDatabase* ADatabase);
  static TLoginConfigureProc LoginSetup(TUserRepository* AUsers, TdmDatabase* ADatabase, const QString& AProgramKey,
                                        TUserSessionLock* ALock, bool AAdminCreated);
  static TLoginOutcome LoginDialog(TUserRepository* AUsers, TdmDatabase* ADatabase, const QString& ATitle,
                                   const QString& AProgramKey, TUserSessionLock* ALock, bool AAdminCreated,
                                   TUser& AUser);
  static bool Login(TUserRepository* AUsers, TdmDatabase* ADatabase, const QString& ATitle, const QString& AProgramKey,
                    TUserSessionLock* ALock, bool AAdminCreated, TUser& AUser);
  // Replaces any running watch; none without a lock.
  static void StartTakeoverWatch(TUserSessionLock* ALock, const QString& AUserName);
  static void StopTakeoverWatch();
  static TStartupTakeoverWatch* TakeoverWatch();
  // The running watch has ended this program's session.
  static bool TakenOver();
  // Binds the window-scale listener to the user (users given and a user id), else clears it.
  static void BindWindowScale(TUserRepository* AUsers, const TUser& AUser);

  // ---- firm choice and release ----
  // Without the always-ask flag exactly one admitted firm is taken without a window.
  static bool SelectCompany(TCompanyRepository* ACompanies, TCompany& ACompany, bool AAlwaysAsk,
                            const TStartupCompanyFilter& AFilter);
  // The firm choice window (tests replace it); empty: the program's window.
  using TCompanySelectFunc =
      std::function<bool(TCompanyRepository* ACompanies, TCompany& ACompany, const TStartupCompanyFilter& AFilter)>;
  static TCompanySelectFunc& CompanySelectFunc();
  // Clears the scale listener and, when it is this module's connection, the log's database sink.
  static void Detach(TdmDatabase* ADatabase);
  // Stops the watch, frees the lock and both modules (each pointer cleared first).
  static void FreeSession(TUserSessionLock*& ALock, TdmDatabase*& AStationDatabase, TdmDatabase*& ADatabase);
  // Before a database restore: the lock released and both modules disconnected; the objects stay.
  static void ReleaseConnections(TdmDatabase* ADatabase, TdmDatabase* AStationDatabase, TUserSessionLock* ALock);
};
