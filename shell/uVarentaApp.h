#pragma once
// TVarentaApp: the static service over the session record. It fills the session at start-up (function
// registration, set-up, the first-run database choice, connection, database preparation, user lock,
// login, window scale, firm), answers the main window's questions about it and empties it at shutdown
// (uVarentaApp.cpp); the first-run choice is in uVarentaFirstRun.cpp. TVarentaApplication is the
// application object whose event dispatch hands escaped exceptions to the start-up's handler; Run is
// the entry routine.
#include "shell/uVarentaSession.h"
#include "stock/uProductAccess.h"
#include "wms/uWmsAccess.h"

#include <QApplication>
#include <QList>
#include <QString>

#include <functional>

struct TAppMessageSettings;
struct TAppQuestionSettings;

// What the start-up reaches of subsystems that come later (WMS, backup, the main window). An empty hook
// does nothing, and nothing pretends to be done.
struct TVarentaAppHooks {
  // Registers further rights-bearing functions (the WMS functions under "Magazyn WMS").
  std::function<void()> RegisterFunctions;
  // Creates further repositories on the prepared session; raises on failure.
  std::function<void(TVarentaSession& ASession)> PrepareRepositories;
  // Frees them again; called first at shutdown, on any state.
  std::function<void(TVarentaSession& ASession)> FreeRepositories;
  // The administrator's backup reminder after login, and the automatic backup at close.
  std::function<void(TVarentaSession& ASession)> StartBackupReminder;
  std::function<void(TVarentaSession& ASession, bool AIsAdmin)> BackupAtClose;
  // Creates the main window with the session, runs the message loop and frees the window; its exit code.
  std::function<int(TVarentaSession& ASession)> RunMainWindow;
};

class TVarentaApp {
public:
  TVarentaApp() = delete;

  static inline const QString ProgramTitle = QStringLiteral("Varenta");
  static inline const QString ProductKey = QStringLiteral("QEL_VARENTA");

  static TVarentaAppHooks& Hooks();

  // The entry routine: the session zeroed, Start, the main window when it succeeds, then always
  // Shutdown and RestartIfRequested. The application object must exist. Its exit code.
  static int Run(TVarentaSession& ASession);
  // The start-up sequence; true when the main window may open. A step that stops leaves in the session
  // what it made.
  static bool Start(TVarentaSession& ASession);
  // Frees everything the session holds and zeroes it; safe on any state and twice.
  static void Shutdown(TVarentaSession& ASession);
  static bool PrepareDatabase(TVarentaSession& ASession, bool& AAdminCreated, QString& AError);
  static bool SelectCompany(TVarentaSession& ASession, bool AAlwaysAsk);
  static void ApplyCompany(TVarentaSession& ASession);

  static bool IsConnected(const TVarentaSession& ASession);
  static bool IsLoggedIn(const TVarentaSession& ASession);
  static bool HasCompany(const TVarentaSession& ASession);
  static TProductAccess ProductAccess(const TVarentaSession& ASession);
  static TWmsAccess WmsAccess(const TVarentaSession& ASession);
  static TUserCompanyInfos UserCompanies(const TVarentaSession& ASession);
  static QString ProgramVersion(const QString& AExeFileName = QString());
  static QString ConnectionDescription(const TDbConnectionParams& AProfile);
  static void BindWindowScale(TVarentaSession& ASession);
  static void StartBackupReminder(TVarentaSession& ASession);
  static void BackupAtClose(TVarentaSession& ASession);
  static void ReleaseConnections(TVarentaSession& ASession);
  // The settings of the maker's messages for the session's user: the installation's key and token, the
  // default service, and the session's connection read at each call (the session must outlive them).
  static TAppMessageSettings MessageSettings(const TVarentaSession& ASession);
  // The settings of the questions to the maker: those of the messages, the user's display name and
  // administrator flag, the program version; the default services and areas.
  static TAppQuestionSettings QuestionSettings(const TVarentaSession& ASession);
  // Set by the main window after a database restore; read once after shutdown.
  static inline bool RestartRequested = false;
  static void RestartIfRequested();

  // Internal steps.
  static void RegisterFunctions();
  // Every migration module of the program, in the engine's order (once; later calls add nothing), and the
  // product usage check "WMS".
  static void RegisterMigrations();
  static void SetConnection(TVarentaSession& ASession, const TDbConnectionParams& AProfile);
  static void OpenUserLock(TVarentaSession& ASession);
  static void ClearSession(TVarentaSession& ASession);

  // ---- first run (uVarentaFirstRun.cpp) ----
  // True when the file names a default profile, and when it exists but cannot be read.
  static bool HasDefaultProfile(const QString& AConfigFileName);
  // The choice of the database; true when start-up goes on to connect.
  static bool ChooseDatabase(TVarentaSession& ASession);
  static QString LocalDatabaseFolder();
  static QString LocalDatabaseFile();
  static TDbConnectionParams LocalDatabaseProfile(const QString& AFileName);
  static bool KontavioProfile(TDbConnectionParams& AProfile);
  static bool SaveDefaultProfile(const QString& AConfigFileName, const TDbConnectionParams& AProfile, QString& AError);
  // The folder of the local database in place of the documents rule (tests); empty: the rule.
  static inline QString LocalDatabaseFolderOverride;
};

// The application object: an exception that escapes an event handler goes to the start-up's handler,
// which logs and shows it, and the program goes on.
class TVarentaApplication : public QApplication {
public:
  TVarentaApplication(int& AArgc, char** AArgv);
  bool notify(QObject* AReceiver, QEvent* AEvent) override;
  // Runs one delivery; what it raises goes to the handler and counts as not handled.
  static bool Deliver(QObject* AReceiver, const std::function<bool()>& ADeliver);
};
