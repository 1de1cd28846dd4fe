// TAppStartup: connecting at start-up, with the wait for a local SQL Server service that is starting.
#include "shell/uAppStartup.h"

#include "common/uFormat.h"
#include "db/uDatabase.h"
#include "db/uLogger.h"
#include "db/uSqlDialect.h"
#include "db_admin/uDbMaintenance.h"
#include "db_admin/windows/uDbAutoBackupForm.h"
#include "platform/uPlatformOs.h"
#include "platform/uPlatformSystem.h"
#include "shell/uSqlServerWaitWindow.h"
#include "shell/uVarentaApp.h"
#include "ui/uAppDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <memory>

namespace {

// Separator used to put a blank line between parts of the dialog and error texts shown at
// start-up.
const QString KCrLf = QStringLiteral("\r\n");
// Upper bound of one wait for the service in milliseconds: 60000 ms, shown to the user as a
// 60-second countdown and logged as "60 s".
const qint64 KWaitLimitMs = 60000;
// Minimum time between connection attempts once the service reports running. With KPauseMs of 200
// this is one attempt about every tenth loop turn.
const qint64 KRetryGapMs = 2000;
// Sleep between loop turns. ProcessMessages runs once per turn, so this also sets how often the
// wait window repaints and notices its cancel button.
const int KPauseMs = 200;
// ShouldWaitForService treats a stopped auto-start service as still coming up only while machine
// uptime is below this value; 600000 ms is ten minutes.
const qint64 KAutoStartUptimeMs = 600000;

// Monotonic milliseconds, used only as differences. The environment's Tick wins when set;
// otherwise a function-static QElapsedTimer is started on the first call, so that call returns
// about 0.
qint64 Tick() {
  const auto& env = TAppStartup::WaitEnvironment();
  if (env.Tick) return env.Tick();
  static QElapsedTimer timer;
  if (!timer.isValid()) timer.start();
  return timer.elapsed();
}

// Machine uptime in milliseconds, from the environment override or from the platform.
qint64 Uptime() {
  const auto& env = TAppStartup::WaitEnvironment();
  return env.Uptime ? env.Uptime() : PlatformUptimeMs();
}

// Blocks the calling thread, so the wait window repaints only through the ProcessMessages call
// made each loop turn.
void Pause(int AMilliseconds) {
  const auto& env = TAppStartup::WaitEnvironment();
  if (env.Sleep) {
    env.Sleep(AMilliseconds);
  } else {
    QThread::msleep(static_cast<unsigned long>(AMilliseconds));
  }
}

// Lets queued events run so the wait window updates and a click on its cancel button is recorded
// before WaitForSqlServer checks Cancelled.
void ProcessMessages() {
  const auto& env = TAppStartup::WaitEnvironment();
  if (env.ProcessMessages) {
    env.ProcessMessages();
  } else {
    QCoreApplication::processEvents();
  }
}

// Name compared with the server's host in SqlServiceName, so that a server given by this machine's
// own name counts as local.
QString ComputerName() {
  const auto& env = TAppStartup::WaitEnvironment();
  return env.ComputerName ? env.ComputerName() : PlatformComputerName();
}

// The "Brak połączenia z bazą danych" dialog; true when the user chose the connection settings. Without
// the connections window only "Zakończ program" is offered.
bool AskConnectionSettings(const QString& AError) {
  // The Yes button is offered only when a ConnectionsWindow hook is installed. ConnectInteractive
  // calls that hook straight after a true result, so this check and that call must stay in step.
  const bool canOpen = static_cast<bool>(TAppStartup::Hooks().ConnectionsWindow);
  TAppDialogOptions options = TAppDialog::NewOptions(dkError, AError, QStringLiteral("Brak połączenia z bazą danych"));
  if (canOpen) {
    options.Message = AError + KCrLf + KCrLf + QStringLiteral("Czy chcesz otworzyć ustawienia połączenia z bazą danych?");
    options.Buttons = {dbYes, dbNo};
    options.DefaultButton = dbYes;
    options.Captions[dbYes] = QStringLiteral("Ustawienia połączenia");
  } else {
    options.Buttons = {dbNo};
    options.DefaultButton = dbNo;
  }
  options.Captions[dbNo] = QStringLiteral("Zakończ program");
  const int answer = TAppDialog::Execute(options);
  // Only an explicit Yes with the hook present returns true; any other answer, including closing
  // the dialog, makes ConnectInteractive end the program.
  return canOpen && answer == mrYes;
}

} // namespace

// Process-wide hook table, created on first use. Each hook is checked before it is called, and an
// unset hook makes its step fall back or skip.
TAppStartupHooks& TAppStartup::Hooks() {
  static TAppStartupHooks hooks;
  return hooks;
}

// Must run before ConnectInteractive for the missing-database offer to appear, since
// IsDatabaseMissing returns false while DatabaseExists is unset.
void TAppStartup::InstallDatabaseMaintenance() {
  Hooks().DatabaseExists = &TDbMaintenance::DatabaseExists;
  Hooks().CreateDatabase = &TDbMaintenance::CreateDatabase;
  // The administrator's backup reminder after login and the automatic backup at close.
  TVarentaApp::Hooks().StartBackupReminder = [](TVarentaSession& ASession) {
    TDbAutoBackupUI::StartReminder(ASession.ConnectionParams, ASession.Parameters);
  };
  TVarentaApp::Hooks().BackupAtClose = [](TVarentaSession& ASession, bool AIsAdmin) {
    TDbAutoBackupUI::BackupAtClose(ASession.ConnectionParams, ASession.Parameters, AIsAdmin);
  };
}

// Process-wide override table for the waiting code. Each member left empty falls back to the real
// clock, sleep, event loop, computer name or service query.
TSqlServerWaitEnvironment& TAppStartup::WaitEnvironment() {
  static TSqlServerWaitEnvironment environment;
  return environment;
}

// One connection attempt with the default profile of the config file. AProfile ends empty if the
// file can't be read and holds the default profile if only the connect fails. AError is empty
// exactly when true is returned.
bool TAppStartup::ConnectDefault(TdmDatabase*& ADatabase, QString& AConfigFileName, TDbConnectionParams& AProfile,
                                 QString& AError) {
  AProfile = TDbConnectionParams();
  AError.clear();
  // A database object created here belongs to the caller through the reference and is reused by
  // every later attempt.
  if (!ADatabase) ADatabase = new TdmDatabase();
  // The resolved default name is written back, so IsDatabaseMissing and the connections window
  // work on the same file.
  if (AConfigFileName.isEmpty()) AConfigFileName = TDbConnectionConfig::DefaultFileName();
  TDbConnectionConfig config;
  try {
    config.LoadFromFile(AConfigFileName);
  } catch (const std::exception& E) {
    AError = QStringLiteral("Nie można odczytać pliku połączeń z bazą danych: ") + QString::fromUtf8(E.what());
    return false;
  }
  if (!config.GetDefault(AProfile)) {
    AError = Format(QStringLiteral("Nie skonfigurowano połączenia z bazą danych.%sPlik ustawień połączeń: %s"), KCrLf,
                    QDir::toNativeSeparators(AConfigFileName));
    return false;
  }
  // Disconnecting first makes a retry after edited settings connect with the newly loaded profile
  // instead of keeping the old link.
  if (ADatabase->IsConnected()) ADatabase->Disconnect();
  if (ADatabase->Connect(AProfile)) {
    LogInfoFmt(QStringLiteral("Połączono z bazą danych \"%s\" (%s)."), AProfile.Name, ConnectionDescription(AProfile));
    return true;
  }
  AError = Format(QStringLiteral("Nie można połączyć się z bazą danych \"%s\": %s"), AProfile.Name, ADatabase->LastError());
  return false;
}

// Loops until connected (true) or until the user declines the settings dialog (false). After a
// failure it waits once for a starting local SQL Server, then offers to create a missing database,
// then offers the connections window, and tries again.
bool TAppStartup::ConnectInteractive(TdmDatabase*& ADatabase, QString& AConfigFileName, TDbConnectionParams& AProfile) {
  // Makes the service wait, which can last up to 60 s, happen at most once per call, even after
  // the user edits settings.
  bool waited = false;
  for (;;) {
    QString error;
    if (ConnectDefault(ADatabase, AConfigFileName, AProfile, error)) return true;
    LogError(error);
    if (!waited) {
      waited = true;
      QString retryError;
      // Attempts write into their own profile because ConnectDefault resets its profile argument
      // first, and AProfile is the profile WaitForSqlServer was given. AProfile takes the
      // successful attempt's profile only on success.
      TDbConnectionParams retryProfile;
      const auto retry = [&]() {
        QString attemptError;
        const bool connected = ConnectDefault(ADatabase, AConfigFileName, retryProfile, attemptError);
        // Keeps the latest attempt's error, so the dialog below reports the most recent failure
        // rather than the first one.
        retryError = attemptError;
        return connected;
      };
      if (WaitForSqlServer(AProfile, retry)) {
        AProfile = retryProfile;
        return true;
      }
      // retryError stays empty when the wait ended before any attempt, for example with a remote
      // server or a cancel before the service ran; the first error is then kept.
      if (!retryError.isEmpty()) error = retryError;
    }
    TDbConnectionParams missing;
    // The database counts as missing only for a SQL Server profile whose existence check succeeded
    // and reported no database. Every other case goes straight to the settings dialog.
    if (IsDatabaseMissing(AConfigFileName, missing)) {
      const bool create = TAppDialog::Confirm(
          Format(QStringLiteral("Baza danych %s nie istnieje na serwerze %s.\r\n\r\nCzy utworzyć nową, pustą bazę danych "
                                "programu?"),
                 missing.Database, missing.Server),
          QStringLiteral("Brak bazy danych"), true, QStringLiteral("Utwórz bazę"));
      if (create) {
        QString createError;
        if (Hooks().CreateDatabase && Hooks().CreateDatabase(missing, missing.Database, createError)) {
          LogInfoFmt(QStringLiteral("Utworzono bazę danych %s na serwerze %s."), missing.Database, missing.Server);
          // Reconnects at once with the same config, skipping the settings dialog.
          continue;
        }
        // After a failed creation the loop falls through to the settings dialog with the original
        // connection error.
        LogError(createError);
        TAppDialog::Error(createError, QStringLiteral("Nie utworzono bazy danych"));
      }
    }
    if (!AskConnectionSettings(error)) {
      LogInfo(QStringLiteral("Program zamknięty - brak połączenia z bazą danych."));
      return false;
    }
    // Reached only after AskConnectionSettings returned true, which requires this hook. When it
    // returns, the next loop turn reloads the config from AConfigFileName.
    Hooks().ConnectionsWindow(AConfigFileName);
  }
}

// True only when the existence check itself succeeded and reported the database absent. An
// unreadable file, no default profile, a non-SQL-Server provider, a blank server or database name,
// a missing hook or a failing check all give false; AProfile is filled only on true.
bool TAppStartup::IsDatabaseMissing(const QString& AConfigFileName, TDbConnectionParams& AProfile) {
  AProfile = TDbConnectionParams();
  TDbConnectionConfig config;
  try {
    config.LoadFromFile(AConfigFileName);
  } catch (const std::exception&) {
    return false;
  }
  TDbConnectionParams profile;
  if (!config.GetDefault(profile)) return false;
  if (!TSqlDialect::OfProvider(profile.Provider).IsSqlServer() || profile.Server.trimmed().isEmpty() ||
      profile.Database.trimmed().isEmpty())
    return false;
  const auto& exists = Hooks().DatabaseExists;
  if (!exists) return false;
  // Starts as true, so a check that returns success without setting it is read as "exists" rather
  // than "missing".
  bool found = true;
  QString error;
  if (!exists(profile, profile.Database, found, error) || found) return false;
  AProfile = profile;
  return true;
}

// Returns the service name of a local SQL Server instance, or empty for a remote host or an
// unsupported prefix. Example: "tcp:.\\SQLEXPRESS,1433" loses "tcp:" and ",1433", giving host "."
// and instance "SQLEXPRESS", which yields "MSSQL$SQLEXPRESS"; "(local)" yields "MSSQLSERVER".
QString TAppStartup::SqlServiceName(const QString& AServer, const QString& AComputerName) {
  QString s = AServer.trimmed();
  const qsizetype colon = s.indexOf(u':');
  if (colon >= 0) {
    // Only the tcp, lpc and admin prefixes are accepted. Any other text before a colon returns
    // empty, so no wait takes place.
    const QString prefix = s.left(colon).trimmed().toLower();
    if (prefix != QStringLiteral("tcp") && prefix != QStringLiteral("lpc") && prefix != QStringLiteral("admin"))
      return QString();
    s = s.mid(colon + 1).trimmed();
  }
  const qsizetype comma = s.indexOf(u',');
  // Drops the port after the comma, e.g. "host,1433" becomes "host".
  if (comma >= 0) s = s.left(comma);
  QString host = s;
  QString instance;
  const qsizetype slash = s.indexOf(u'\\');
  if (slash >= 0) {
    host = s.left(slash);
    instance = s.mid(slash + 1).trimmed();
  }
  host = host.trimmed();
  // Without the emptiness check, an empty host would match an empty computer name and be taken as
  // local.
  const bool local = host == QStringLiteral(".") || host == QStringLiteral("127.0.0.1") ||
                     host.compare(QStringLiteral("(local)"), Qt::CaseInsensitive) == 0 ||
                     host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
                     (!AComputerName.isEmpty() && host.compare(AComputerName, Qt::CaseInsensitive) == 0);
  if (!local) return QString();
  // An explicit MSSQLSERVER instance maps to the default-instance service, as does no instance at
  // all. Other instance names are upper-cased after "MSSQL$".
  if (!instance.isEmpty() && instance.compare(QStringLiteral("MSSQLSERVER"), Qt::CaseInsensitive) != 0)
    return QStringLiteral("MSSQL$") + instance.toUpper();
  return QStringLiteral("MSSQLSERVER");
}

// Builds the display caption from the text after '$': "MSSQL$SQLEXPRESS" gives "SQL Server
// (SQLEXPRESS)", and a name without '$', such as "MSSQLSERVER", gives "SQL Server (MSSQLSERVER)".
QString TAppStartup::SqlServiceCaption(const QString& AServiceName) {
  const qsizetype dollar = AServiceName.indexOf(u'$');
  return QStringLiteral("SQL Server (") + (dollar >= 0 ? AServiceName.mid(dollar + 1) : AServiceName) +
         QStringLiteral(")");
}

TSqlServiceState TAppStartup::QuerySqlService(const QString& AServiceName) {
  const auto& env = WaitEnvironment();
  if (env.QueryService) return env.QueryService(AServiceName);
  // Without an override, AutoStart is copied and each platform status is mapped case by case to
  // its own service status.
  const TPlatformServiceState platform = PlatformQueryService(AServiceName);
  TSqlServiceState state;
  state.AutoStart = platform.AutoStart;
  switch (platform.Status) {
  case pssUnknown: state.Status = sssUnknown; break;
  case pssStopped: state.Status = sssStopped; break;
  case pssStartPending: state.Status = sssStarting; break;
  case pssRunning: state.Status = sssRunning; break;
  case pssOther: state.Status = sssOther; break;
  }
  return state;
}

// Starting always waits. Stopped waits only for an auto-start service within the uptime window: at
// uptime 120000 ms it waits, at 700000 ms it does not. Running, unknown and other give false; the
// caller handles running itself.
bool TAppStartup::ShouldWaitForService(const TSqlServiceState& AState, qint64 AUptimeMs) {
  switch (AState.Status) {
  case sssStarting: return true;
  case sssStopped: return AState.AutoStart && AUptimeMs < KAutoStartUptimeMs;
  default: return false;
  }
}

// Returns true only after ARetry succeeds while the service reports running. It returns false for
// a non-SQL-Server profile, a missing retry, a non-local server, a service not worth waiting for,
// a user cancel, a service that stops being worth waiting for, or the end of 60 s.
bool TAppStartup::WaitForSqlServer(const TDbConnectionParams& AProfile, const std::function<bool()>& ARetry) {
  if (!TSqlDialect::OfProvider(AProfile.Provider).IsSqlServer() || !ARetry) return false;
  const QString service = SqlServiceName(AProfile.Server, ComputerName());
  if (service.isEmpty()) return false;
  if (!ShouldWaitForService(QuerySqlService(service), Uptime())) return false;
  LogInfoFmt(QStringLiteral("Usługa %s jeszcze się nie uruchomiła - czekanie na nią (najwyżej %d s)."), service,
             static_cast<int>(KWaitLimitMs / 1000));
  TSqlServerWaitWindow window(SqlServiceCaption(service));
  const qint64 start = Tick();
  bool tried = false;
  qint64 lastTry = 0;
  for (;;) {
    const qint64 now = Tick();
    // Seconds left, rounded up and clamped at 0: with 59001 ms remaining this shows 60, with 1 ms
    // it shows 1, and past the limit it shows 0.
    window.ShowSecondsLeft(static_cast<int>(qMax<qint64>(0, (KWaitLimitMs + start - now + 999) / 1000)));
    ProcessMessages();
    if (window.Cancelled()) {
      LogInfoFmt(QStringLiteral("Czekanie na usługę %s przerwane („Nie czekaj”)."), service);
      return false;
    }
    const TSqlServiceState state = QuerySqlService(service);
    // Re-evaluated every turn with the current uptime. A service that falls back to stopped
    // without auto-start, or crosses the ten-minute uptime while stopped, ends the wait.
    if (state.Status != sssRunning && !ShouldWaitForService(state, Uptime())) {
      LogErrorFmt(QStringLiteral("Usługa %s nie uruchamia się - koniec czekania."), service);
      return false;
    }
    // The first attempt starts as soon as the service runs, later ones at least 2000 ms apart.
    // Running at t=0 means attempts at 0, about 2000, about 4000 and so on.
    if (state.Status == sssRunning && (!tried || Tick() - lastTry >= KRetryGapMs)) {
      tried = true;
      lastTry = Tick();
      if (ARetry()) {
        LogInfoFmt(QStringLiteral("Usługa %s uruchomiona - połączono z bazą danych po %d s czekania."), service,
                   static_cast<int>((Tick() - start) / 1000));
        return true;
      }
    }
    Pause(KPauseMs);
    // Checked after the pause, so a turn that starts just before the limit still gets its state
    // check and possible attempt.
    if (Tick() - start >= KWaitLimitMs) {
      LogErrorFmt(QStringLiteral("Usługa %s nie była gotowa w ciągu %d s."), service, static_cast<int>(KWaitLimitMs / 1000));
      return false;
    }
  }
}
