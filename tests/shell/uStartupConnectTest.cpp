// Connecting at start-up: the local SQL Server service names, when to wait for a service, the wait itself
// on a fake clock and service, and the connection loop around it.
#include "uStartupTestSupport.h"

#include "db/uDatabase.h"
#include "shell/uSqlServerWaitWindow.h"

#include <QApplication>
#include <QLabel>

namespace {

// Builds a TSqlServiceState from a status and the auto-start flag. The flag defaults to false, so
// the state table below must pass true explicitly for an automatic service.
TSqlServiceState State(TSqlServiceStatus AStatus, bool AAuto = false) { return {AStatus, AAuto}; }

// A clock that only the wait's pauses move on, and a service that follows a script of states.
struct TFakeService {
  // The fake clock starts at 1000, not 0. Attempt times asserted later (1400, 3400, …) and the
  // 60000 ms elapsed in the time-limit case are measured from this origin.
  qint64 Now = 1000;
  // Reads clamp the index to the last entry, so {sssStarting} answers Starting for every later
  // query. A script therefore needs at least one state.
  QList<TSqlServiceStatus> States; // one per query; the last repeats
  // Counts QueryService calls. Tests assert it to show how often the service was looked at, e.g.
  // exactly 1 when the wait is never entered.
  int Queries = 0;
  // Filled by each test's retry callback, not by Install.
  QList<qint64> Attempts;          // the clock at each retry
  // Runs after each simulated sleep has moved the clock. This is the only point where a test can
  // read or press the wait window while WaitForSqlServer is still inside its loop.
  std::function<void()> OnPause;
  // The name QueryService expects. The default suits ".\\SQLEXPRESS" servers; tests against a
  // server without an instance set it to MSSQLSERVER.
  QString Service = QStringLiteral("MSSQL$SQLEXPRESS");

  // Replaces the shared startup wait environment with lambdas that capture this object. The
  // TFakeService must outlive every wait it serves, so each test installs its own.
  void Install() {
    TSqlServerWaitEnvironment& env = TAppStartup::WaitEnvironment();
    env.Tick = [this] { return Now; };
    // No real time passes: a pause only advances Now, so even the full 60 s limit runs instantly.
    env.Sleep = [this](int AMs) {
      Now += AMs;
      if (OnPause) OnPause();
    };
    // Uptime is fixed at one hour, past the 600000 ms bound in WhichStatesAreWaitedFor. A Stopped
    // automatic service is therefore not waited for; only Starting is.
    env.Uptime = [] { return qint64(3600000); };
    // MAGAZYN1 is the computer name that makes "magazyn1\\Biuro" count as local in the name table.
    env.ComputerName = [] { return QStringLiteral("MAGAZYN1"); };
    // Each answer fails the test if the wrong service is asked for, and always reports automatic
    // start.
    env.QueryService = [this](const QString& AName) {
      EXPECT_EQ(AName, Service);
      // With {Starting, Starting, Starting, Running}, queries 0–2 see Starting and query 3 onwards
      // sees Running.
      const TSqlServiceStatus status = States.at(qMin<qsizetype>(Queries, States.size() - 1));
      ++Queries;
      return State(status, true);
    };
  }
};

// Only the server differs between tests. The profile name "Serwer" and database "Varenta" appear
// in the expected log and dialog texts.
TDbConnectionParams SqlServerProfile(const QString& AServer) {
  TDbConnectionParams profile;
  profile.Name = QStringLiteral("Serwer");
  profile.Provider = QStringLiteral("SQL Server");
  profile.Server = AServer;
  profile.Database = QStringLiteral("Varenta");
  return profile;
}

// Looks only at visible top-level widgets. It returns null once the wait has hidden its dialog,
// which lets tests check that the window is gone.
QDialog* WaitForm() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QStringLiteral("frmSqlServerWait") && widget->isVisible())
      return qobject_cast<QDialog*>(widget);
  return nullptr;
}

} // namespace

TEST(StartupSqlService, NamesOfLocalServicesOnly) {
  struct TCase {
    const char* Server;
    const char* Computer;
    const char* Service;
  };
  const TCase cases[] = {
      {"tcp:.\\SQLEXPRESS,1433", "", "MSSQL$SQLEXPRESS"},
      {" TCP : 127.0.0.1\\sqlexpress ", "", "MSSQL$SQLEXPRESS"},
      {"lpc:(LOCAL)", "", "MSSQLSERVER"},
      {"admin:localhost\\MSSQLSERVER", "", "MSSQLSERVER"},
      {"(LOCAL)", "", "MSSQLSERVER"},
      {"magazyn1\\Biuro", "MAGAZYN1", "MSSQL$BIURO"},
      {"np:.\\SQLEXPRESS", "", ""},
      {"SERWER2\\SQLEXPRESS", "MAGAZYN1", ""},
      {"tcp:192.168.1.10,1433", "", ""},
      {"SERWER2", "", ""},
      {"", "", ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TAppStartup::SqlServiceName(QString::fromUtf8(c.Server), QString::fromUtf8(c.Computer)),
              QString::fromUtf8(c.Service))
        << c.Server;
  // The caption wraps the part after MSSQL$, or the whole default name, in "SQL Server (…)".
  EXPECT_EQ(TAppStartup::SqlServiceCaption(QStringLiteral("MSSQL$SQLEXPRESS")), QStringLiteral("SQL Server (SQLEXPRESS)"));
  EXPECT_EQ(TAppStartup::SqlServiceCaption(QStringLiteral("MSSQLSERVER")), QStringLiteral("SQL Server (MSSQLSERVER)"));
}

TEST(StartupSqlService, WhichStatesAreWaitedFor) {
  struct TCase {
    TSqlServiceState State;
    qint64 Uptime;
    bool Wait;
  };
  // Starting is waited for at any uptime. Stopped with auto-start is waited for only below 600000
  // ms of uptime: 599999 waits, 600000 does not. Manual-start Stopped, Running, Other and Unknown
  // are never waited for.
  const TCase cases[] = {
      {State(sssStarting), 99999999, true},   {State(sssStopped, true), 599999, true},
      {State(sssStopped, true), 600000, false}, {State(sssStopped, false), 1000, false},
      {State(sssRunning, true), 1000, false},  {State(sssOther, true), 1000, false},
      {State(sssUnknown, true), 1000, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TAppStartup::ShouldWaitForService(c.State, c.Uptime), c.Wait) << c.State.Status << " " << c.Uptime;
  // This computer has no service control manager: nothing is waited for.
  TAppStartup::WaitEnvironment() = TSqlServerWaitEnvironment();
  EXPECT_EQ(TAppStartup::QuerySqlService(QStringLiteral("MSSQLSERVER")).Status, sssUnknown);
}

TEST_F(StartupTest, TheWaitRetriesOnceTheServiceRunsAndEveryTwoSecondsAfter) {
  TFakeService service;
  // Three looks see Starting, then the service runs.
  service.States = {sssStarting, sssStarting, sssStarting, sssRunning};
  service.Install();
  QString shownInfo;
  bool windowUp = false;
  // The label must be read during a pause, because by the time WaitForSqlServer returns the form
  // is already hidden.
  service.OnPause = [&] {
    if (QDialog* form = WaitForm()) {
      windowUp = true;
      shownInfo = form->findChild<QLabel*>(QStringLiteral("lblInfo"))->text();
    }
  };
  // The retry succeeds only on its fourth call, so three failed retries show the spacing between
  // attempts.
  const bool connected = TAppStartup::WaitForSqlServer(SqlServerProfile(QStringLiteral("tcp:.\\SQLEXPRESS,1433")), [&] {
    service.Attempts << service.Now;
    return service.Attempts.size() == 4;
  });
  EXPECT_TRUE(connected);
  EXPECT_TRUE(windowUp);
  EXPECT_EQ(WaitForm(), nullptr) << "the window goes with the wait";
  // Running from the 4th look on (the third in the loop, 400 ms in): at once, then 2000 ms apart.
  EXPECT_EQ(service.Attempts, QList<qint64>({1400, 3400, 5400, 7400}));
  // The text was last read at the final pause, a little over 6 s into the 60 s limit, so it shows
  // 54 s left.
  EXPECT_EQ(shownInfo, QStringLiteral("Usługa Windows „SQL Server (SQLEXPRESS)” uruchamia się po starcie komputera. "
                                      "Program połączy się z bazą danych, gdy usługa będzie gotowa (czekam jeszcze "
                                      "najwyżej 54 s)."));
  // The log names the service by its internal name, while the window uses the caption.
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Usługa MSSQL$SQLEXPRESS jeszcze się nie uruchomiła - "
                                                                  "czekanie na nią (najwyżej 60 s).")));
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Usługa MSSQL$SQLEXPRESS uruchomiona - połączono z bazą "
                                                                  "danych po 6 s czekania.")));
}

TEST_F(StartupTest, TheWaitEndsOnCancelTimeoutOrAServiceThatStops) {
  struct TCase {
    const char* Name;
    QList<TSqlServiceStatus> States;
    std::function<void(QDialog& AForm)> AtPause;
    QString Line;
  };
  // The button, reject (Escape) and the close box all end with the same cancel line. The time
  // limit and a service that turns to Other end with error lines instead.
  const TCase cases[] = {
      {"Nie czekaj", {sssStarting},
       [](QDialog& F) { F.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); },
       QStringLiteral("[INFORMACJA] Czekanie na usługę MSSQL$SQLEXPRESS przerwane („Nie czekaj”).")},
      {"Escape", {sssStarting}, [](QDialog& F) { F.reject(); },
       QStringLiteral("[INFORMACJA] Czekanie na usługę MSSQL$SQLEXPRESS przerwane („Nie czekaj”).")},
      {"close box", {sssStarting},
       [](QDialog& F) {
         // Closing does not hide the form. The wait keeps it shown until it finishes and counts
         // the close as a cancel.
         F.close();
         EXPECT_TRUE(F.isVisible()) << "the window stays until the wait ends";
       },
       QStringLiteral("[INFORMACJA] Czekanie na usługę MSSQL$SQLEXPRESS przerwane („Nie czekaj”).")},
      {"time limit", {sssStarting}, nullptr,
       QStringLiteral("[BŁĄD] Usługa MSSQL$SQLEXPRESS nie była gotowa w ciągu 60 s.")},
      {"service stops", {sssStarting, sssStarting, sssOther}, nullptr,
       QStringLiteral("[BŁĄD] Usługa MSSQL$SQLEXPRESS nie uruchamia się - koniec czekania.")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeService service;
    service.States = c.States;
    service.Install();
    // At each pause the case's action is applied to the form. Cases with a null action only let
    // the time run.
    service.OnPause = [&] {
      if (QDialog* form = WaitForm(); form && c.AtPause) c.AtPause(*form);
    };
    int retries = 0;
    // The retry would succeed, yet retries stays 0: no case ever sees Running, so the wait never
    // retries and returns false.
    EXPECT_FALSE(TAppStartup::WaitForSqlServer(SqlServerProfile(QStringLiteral(".\\SQLEXPRESS")), [&] {
      ++retries;
      return true;
    }));
    EXPECT_EQ(retries, 0);
    EXPECT_TRUE(LogLines().contains(c.Line)) << LogText().toStdString();
    // The clock moved exactly 60000 ms from its start at 1000, so the wait sleeps up to the limit
    // and no further.
    if (QString(c.Name) == QStringLiteral("time limit")) {
      EXPECT_EQ(service.Now - 1000, 60000);
    }
  }
}

TEST_F(StartupTest, NoWaitForOtherProvidersRemoteServersOrServicesNotStarting) {
  TFakeService service;
  service.States = {sssStopped};
  service.Install();
  int retries = 0;
  // The comma operator counts the call and then yields true.
  const auto retry = [&] { return ++retries, true; };
  // Stopped with auto-start, an hour after boot: the service is queried once and no wait starts.
  EXPECT_FALSE(TAppStartup::WaitForSqlServer(SqlServerProfile(QStringLiteral("tcp:.\\SQLEXPRESS")), retry))
      << "stopped with automatic start, an hour after the computer started";
  EXPECT_EQ(service.Queries, 1);
  // A remote server gives no service name, so there is no query and no wait.
  EXPECT_FALSE(TAppStartup::WaitForSqlServer(SqlServerProfile(QStringLiteral("SERWER2\\SQLEXPRESS")), retry));
  TDbConnectionParams local = SqlServerProfile(QStringLiteral(".\\SQLEXPRESS"));
  local.Provider = QStringLiteral("SQLite");
  // Only the SQL Server provider is considered for a wait.
  EXPECT_FALSE(TAppStartup::WaitForSqlServer(local, retry));
  // An empty retry function ends the call before the service is queried.
  EXPECT_FALSE(TAppStartup::WaitForSqlServer(SqlServerProfile(QStringLiteral(".\\SQLEXPRESS")), {}));
  // Only the first call above reached the service.
  EXPECT_EQ(service.Queries, 1);
  EXPECT_EQ(retries, 0);
  EXPECT_FALSE(LogText().contains(QStringLiteral("czekanie na nią")));
}

// The loop: a first failure waits; the retry connects with what the profiles file holds by then.
TEST_F(StartupTest, TheConnectionLoopTakesTheProfileTheWaitConnectedWith) {
  WriteProfile(ConfigFile(), SqlServerProfile(QStringLiteral("127.0.0.1,1")));
  TFakeService service;
  service.Service = QStringLiteral("MSSQLSERVER");
  // The wait is entered on Starting and sees Running on the following look.
  service.States = {sssStarting, sssRunning};
  service.Install();
  const QString file = Folder.File(QStringLiteral("po-czekaniu.db"));
  // Every pause rewrites the profiles file. The retry re-reads it, so it connects to this SQLite
  // file and reports that profile as the one connected.
  service.OnPause = [&] { WriteProfile(ConfigFile(), SqliteProfile(QStringLiteral("Po czekaniu"), file)); };
  TDialogScript script;
  TDbConnectionParams profile;
  ASSERT_TRUE(TAppStartup::ConnectInteractive(Session.Database, Session.ConfigFileName, profile));
  EXPECT_EQ(profile.Name, QStringLiteral("Po czekaniu"));
  EXPECT_TRUE(Session.Database->IsConnected());
  // No dialog appears, because the retry inside the wait connected.
  EXPECT_TRUE(script.Seen.isEmpty());
  const QStringList lines = LogLines();
  // Exactly one error line: only the first failure is logged, not the retry that succeeded.
  EXPECT_TRUE(lines.filter(QStringLiteral("[BŁĄD] Nie można połączyć się z bazą danych \"Serwer\": ")).size() == 1)
      << LogText().toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("[INFORMACJA] Połączono z bazą danych \"Po czekaniu\" (SQLite: ") + file +
                             QStringLiteral(").")));
}

// A failure after the wait: the dialog carries the retry's last error; once the connections window was
// used the wait is not repeated; a missing database can be created and is connected to at once.
TEST_F(StartupTest, TheConnectionDialogOffersTheSettingsOnceTheyExist) {
  WriteProfile(ConfigFile(), SqlServerProfile(QStringLiteral("127.0.0.1,1")));
  TFakeService service;
  service.Service = QStringLiteral("MSSQLSERVER");
  // Starting then Other: the wait gives up after its second query, so the failure leads on to the
  // dialogs.
  service.States = {sssStarting, sssOther};
  service.Install();
  int windows = 0;
  const QString file = Folder.File(QStringLiteral("nowa.db"));
  // Stands in for the settings window and reports success without changing the file.
  TAppStartup::Hooks().ConnectionsWindow = [&](const QString& AFile) {
    EXPECT_EQ(AFile, ConfigFile());
    ++windows;
    return true;
  };
  bool created = false;
  // The database counts as missing until the CreateDatabase hook has run.
  TAppStartup::Hooks().DatabaseExists = [&](const TDbConnectionParams&, const QString& ADatabase, bool& AExists,
                                            QString&) {
    EXPECT_EQ(ADatabase, QStringLiteral("Varenta"));
    AExists = created;
    return true;
  };
  // Creation also rewrites the profiles file, so the connection that follows opens the new SQLite
  // profile.
  TAppStartup::Hooks().CreateDatabase = [&](const TDbConnectionParams&, const QString&, QString&) {
    created = true;
    WriteProfile(ConfigFile(), SqliteProfile(QStringLiteral("Utworzona"), file));
    return true;
  };
  TShownMessage first;
  TShownMessage question;
  TDialogScript script;
  // No goes to the first dialog (the create question, kept in question). Yes goes to the second
  // (the failure message, kept in first), which opens the settings window. The third dialog also
  // gets Yes.
  script
      .Then([&](QDialog& D) {
        question = ReadMessage(D);
        return static_cast<int>(mrNo);
      })
      .Then([&](QDialog& D) {
        first = ReadMessage(D);
        return static_cast<int>(mrYes);
      })
      .Then([](QDialog&) { return static_cast<int>(mrYes); });
  TDbConnectionParams profile;
  ASSERT_TRUE(TAppStartup::ConnectInteractive(Session.Database, Session.ConfigFileName, profile));
  EXPECT_TRUE(script.Finished()) << script.Seen.join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(windows, 1);
  // Two queries make exactly one wait; the attempt after the settings window does not look at the
  // service again.
  EXPECT_EQ(service.Queries, 2) << "one wait only";
  EXPECT_EQ(question.Options.EffectiveTitle(), QStringLiteral("Brak bazy danych"));
  EXPECT_EQ(question.Options.Message, QStringLiteral("Baza danych Varenta nie istnieje na serwerze 127.0.0.1,1.\r\n\r\n"
                                                     "Czy utworzyć nową, pustą bazę danych programu?"));
  EXPECT_EQ(question.Buttons, QStringList({QStringLiteral("Utwórz bazę"), QStringLiteral("Nie")}));
  EXPECT_EQ(first.Buttons, QStringList({QStringLiteral("Ustawienia połączenia"), QStringLiteral("Zakończ program")}));
  EXPECT_TRUE(first.Options.Message.endsWith(QStringLiteral("\r\n\r\nCzy chcesz otworzyć ustawienia połączenia z bazą danych?")));
  // The profile returned is the one the CreateDatabase hook wrote.
  EXPECT_EQ(profile.Name, QStringLiteral("Utworzona"));
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Utworzono bazę danych Varenta na serwerze 127.0.0.1,1.")));
}

TEST_F(StartupTest, TheWaitWindowShowsItsTexts) {
  // Constructing the window shows it at once.
  TSqlServerWaitWindow window(QStringLiteral("SQL Server (SQLEXPRESS)"));
  EXPECT_TRUE(window.Form()->isVisible());
  // The initial text offers the full 60 s.
  EXPECT_EQ(window.Info()->text(), TSqlServerWaitWindow::InfoText(QStringLiteral("SQL Server (SQLEXPRESS)"), 60));
  EXPECT_EQ(window.CancelButton()->text(), QStringLiteral("Nie czekaj"));
  EXPECT_EQ(window.CancelButton()->width(), 130);
  EXPECT_GE(window.Form()->width(), 480);
  // Only the remaining seconds change in the text.
  window.ShowSecondsLeft(7);
  EXPECT_TRUE(window.Info()->text().endsWith(QStringLiteral("(czekam jeszcze najwyżej 7 s).")));
  EXPECT_FALSE(window.Cancelled());
  // A screenshot is saved only when the environment variable names a folder.
  if (const QString folder = qEnvironmentVariable("VARENTA_STARTUP_PNG"); !folder.isEmpty())
    window.Form()->grab().save(QDir(folder).filePath(QStringLiteral("sqlserver-wait.png")));
}
