// The start-up services: the exception handler, version and connection texts, restart, the first-run
// look-up of Kontavio's connection, the user lock, the takeover watch and the window scale.
#include "uStartupTestSupport.h"

#include "db/uAppDataFolder.h"
#include "db/uDatabase.h"
#include "shell/uAccountingConnection.h"
#include "shell/uVersion.h"
#include "ui/uAppScale.h"
#include "users/uUserRepository.h"
#include "users/uUserSessionLock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimeZone>
#include <QTimer>

namespace {

// An object whose event handler fails.
class TFailingObject : public QObject {
public:
  // Only QEvent::User throws. Other types go to QObject::event, whose result Deliver should pass
  // through unchanged.
  bool event(QEvent* AEvent) override {
    if (AEvent->type() == QEvent::User) throw EConvertError(QStringLiteral("Niepoprawna liczba „x”."));
    return QObject::event(AEvent);
  }
};

// Location of the accounting program's profiles file in its common data directory, where the
// first-run look-up searches.
QString KontavioFile() {
  return QDir(AppCommonDataDirectory(AccountingProgramFile)).filePath(TDbConnectionConfig::FileNameOf(AccountingProgramFile));
}

} // namespace

TEST_F(StartupTest, UnhandledExceptionsAreLoggedAndShownAndTheProgramGoesOn) {
  struct TCase {
    const char* Name;
    std::function<void()> Raise;
    QString Message;
    QString Line;
  };
  // Own exception with a message; a blank message, shown as the generic text while the log keeps
  // the original spaces; a standard library exception, shown by its text.
  const TCase cases[] = {
      {"own error", [] { throw EConvertError(QStringLiteral("Zła data.")); }, QStringLiteral("Zła data."),
       QStringLiteral("[BŁĄD] Nieobsłużony błąd (EConvertError): Zła data.")},
      {"blank message", [] { throw EInOutError(QStringLiteral("  ")); }, QStringLiteral("Wystąpił nieoczekiwany błąd."),
       QStringLiteral("[BŁĄD] Nieobsłużony błąd (EInOutError):   ")},
      {"library error", [] { throw std::runtime_error("disk full"); }, QStringLiteral("disk full"),
       QStringLiteral("[BŁĄD] Nieobsłużony błąd (std::runtime_error): disk full")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TShownMessage shown;
    TDialogScript script;
    script.Then([&](QDialog& D) {
      shown = ReadMessage(D);
      return static_cast<int>(mrOk);
    });
    try {
      c.Raise();
    } catch (const std::exception& E) {
      TAppStartup::ShowException(&E);
    }
    EXPECT_EQ(shown.Options.Kind, dkError);
    EXPECT_EQ(shown.Options.EffectiveTitle(), QStringLiteral("Wystąpił błąd"));
    EXPECT_EQ(shown.Options.Message, c.Message);
    // The details carry the class name cut out of the expected log line between its first
    // parentheses, e.g. "EConvertError", followed by a note that it was logged.
    EXPECT_EQ(shown.Options.Details, QStringLiteral("Rodzaj błędu: ") + c.Line.section(u'(', 1).section(u')', 0, 0) +
                                         QStringLiteral("\r\nBłąd zapisano w dzienniku programu."));
    EXPECT_EQ(shown.Buttons, QStringList(QStringLiteral("OK")));
    EXPECT_TRUE(LogLines().contains(c.Line)) << LogText().toStdString();
  }
  // The silent cancel and no exception at all: neither a line nor a dialog.
  const qsizetype lines = LogLines().size();
  {
    TDialogScript none;
    // EAbort is silent and null means no exception; neither may show a dialog or add a log line.
    const EAbort abort;
    TAppStartup::ShowException(&abort);
    TAppStartup::ShowException(nullptr);
    // This script has no steps, so any dialog shown would appear in Seen.
    EXPECT_TRUE(none.Seen.isEmpty());
  }
  EXPECT_EQ(LogLines().size(), lines);
}

// The test main owns the one application object, so the dispatch of the program's object is tried
// through its delivery routine.
TEST_F(StartupTest, TheApplicationObjectCatchesWhatEventHandlersRaise) {
  TFailingObject target;
  QEvent event(QEvent::User);
  TShownMessage shown;
  TDialogScript script;
  script.Then([&](QDialog& D) {
    shown = ReadMessage(D);
    return static_cast<int>(mrOk);
  });
  // Deliver catches what the handler throws, shows and logs it, and returns false.
  EXPECT_FALSE(TVarentaApplication::Deliver(&target, [&] { return target.event(&event); }));
  EXPECT_EQ(shown.Options.Message, QStringLiteral("Niepoprawna liczba „x”."));
  EXPECT_TRUE(Logged(QStringLiteral("BŁĄD"), QStringLiteral("Nieobsłużony błąd (EConvertError): Niepoprawna liczba „x”.")));
  QEvent other(static_cast<QEvent::Type>(QEvent::User + 1));
  // For user-range types QObject::event calls customEvent and returns true, and Deliver hands that
  // back.
  EXPECT_TRUE(TVarentaApplication::Deliver(&target, [&] { return target.event(&other); }));
  // Only the failing delivery produced a dialog.
  EXPECT_TRUE(script.Finished());
}

TEST(StartupTexts, ConnectionDescriptionsAndTheVersion) {
  struct TCase {
    const char* Provider;
    const char* Server;
    const char* Database;
    const char* Text;
  };
  // Server and database are joined with " / ", and empty parts are left out. SQLite shows only its
  // file path.
  const TCase cases[] = {
      {"SQL Server", "SERWER\\SQLEXPRESS", "Varenta", "SQL Server: SERWER\\SQLEXPRESS / Varenta"},
      {"SQL Server", "SERWER", "", "SQL Server: SERWER"},
      {"SQLite", "", "/dane/Varenta.db", "SQLite: /dane/Varenta.db"},
      {"SQLite", "", "", "SQLite"},
  };
  for (const TCase& c : cases) {
    TDbConnectionParams profile;
    profile.Provider = QString::fromUtf8(c.Provider);
    profile.Server = QString::fromUtf8(c.Server);
    profile.Database = QString::fromUtf8(c.Database);
    EXPECT_EQ(TVarentaApp::ConnectionDescription(profile), QString::fromUtf8(c.Text));
  }
  EXPECT_EQ(TVarentaApp::ProgramVersion(), VarentaVersion());
  // The version has four dot-separated parts.
  EXPECT_EQ(VarentaVersion().split(u'.').size(), 4);
  EXPECT_EQ(TVarentaApp::ProgramVersion(QCoreApplication::applicationFilePath()), VarentaVersion());
  // A file without a version resource gives an empty string.
  EXPECT_EQ(TVarentaApp::ProgramVersion(QStringLiteral("/usr/bin/env")), QString()) << "no version resource";
}

TEST_F(StartupTest, ARestartRequestedStartsTheProgramAgainOnce) {
  QStringList started;
  bool answer = true;
  // No process is started. The replacement records the program and folder and returns answer as
  // the outcome.
  TAppStartup::StartProgramFunc() = [&](const QString& AProgram, const QString& AFolder) {
    started << AProgram << AFolder;
    return answer;
  };
  // Without a request nothing is started.
  TVarentaApp::RestartIfRequested();
  EXPECT_TRUE(started.isEmpty());
  TVarentaApp::RestartRequested = true;
  TVarentaApp::RestartIfRequested();
  // The flag is cleared, so a second call would not restart again.
  EXPECT_FALSE(TVarentaApp::RestartRequested);
  ASSERT_EQ(started.size(), 2);
  EXPECT_EQ(started[0], QCoreApplication::applicationFilePath());
  EXPECT_EQ(started[1], QCoreApplication::applicationDirPath());
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Ponowne uruchomienie programu Varenta.")));
  answer = false;
  // A failed start makes Restart return false and log the program path with native separators.
  EXPECT_FALSE(TAppStartup::Restart(QStringLiteral("Varenta")));
  EXPECT_TRUE(Logged(QStringLiteral("BŁĄD"), QStringLiteral("Nie udało się ponownie uruchomić programu ") +
                                               QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) +
                                               QStringLiteral(".")));
}

TEST_F(StartupTest, KontavioDatabaseIsOfferedWhenItsProfilesFileIsFound) {
  TDbConnectionParams kontavio;
  kontavio.Name = QStringLiteral("Księgowość");
  kontavio.Provider = QStringLiteral("SQL Server");
  kontavio.Server = QStringLiteral("SERWER\\KONTAVIO");
  kontavio.Database = QStringLiteral("Kontavio");
  kontavio.UserName = QStringLiteral("ksiegowa");
  kontavio.Password = QStringLiteral("tajne");
  kontavio.Port = 1433;
  kontavio.SpecificOptions = QStringLiteral("SQL Server.ConnectionTimeout=5");
  WriteProfile(KontavioFile(), kontavio);

  // The same file reachable twice is one candidate.
  QStringList list;
  // The same file reached via "/./" counts once, and a missing file and an empty path are dropped,
  // so one candidate remains.
  AddCandidateFile(list, KontavioFile());
  AddCandidateFile(list, QFileInfo(KontavioFile()).absolutePath() + QStringLiteral("/./") +
                             QFileInfo(KontavioFile()).fileName());
  AddCandidateFile(list, Folder.File(QStringLiteral("brak.dat")));
  AddCandidateFile(list, QString());
  EXPECT_EQ(list.size(), 1);
  EXPECT_EQ(AccountingConnectionFiles(), QStringList(KontavioFile()));

  TShownMessage shown;
  TDialogScript script;
  script.Then([&](QDialog& D) {
    shown = ReadMessage(D);
    return static_cast<int>(mrOk);
  });
  // The script answers mrOk. As the saved default shows, that picks the Kontavio database.
  ASSERT_TRUE(TVarentaApp::ChooseDatabase(Session));
  EXPECT_TRUE(shown.Options.Message.contains(
      QStringLiteral(").\r\n- Baza Kontavio - wspólna z księgowością (SQL Server: SERWER\\KONTAVIO / Kontavio): ci sami "
                     "użytkownicy, firmy, kartoteka i magazyn.\r\n\r\nBazę można później")))
      << shown.Options.Message.toStdString();
  EXPECT_EQ(shown.Buttons, QStringList({QStringLiteral("Baza lokalna"), QStringLiteral("Baza Kontavio"),
                                        QStringLiteral("Zakończ program")}));
  TDbConnectionConfig config;
  config.LoadFromFile(ConfigFile());
  TDbConnectionParams saved;
  ASSERT_TRUE(config.GetDefault(saved));
  TDbConnectionParams expected = kontavio;
  // The saved profile keeps every field of the found one except the name, which becomes
  // "Kontavio".
  expected.Name = QStringLiteral("Kontavio");
  EXPECT_EQ(saved.Name, expected.Name);
  EXPECT_EQ(saved.Provider, expected.Provider);
  EXPECT_EQ(saved.Server, expected.Server);
  EXPECT_EQ(saved.Database, expected.Database);
  EXPECT_EQ(saved.UserName, expected.UserName);
  EXPECT_EQ(saved.Password, expected.Password);
  EXPECT_EQ(saved.Port, expected.Port);
  // Compared trimmed, since the saved options text may carry surrounding whitespace.
  EXPECT_EQ(saved.SpecificOptions.trimmed(), expected.SpecificOptions);
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Wybrano bazę danych programu: Kontavio (SQL Server: "
                                                                  "SERWER\\KONTAVIO / Kontavio).")));
}

TEST_F(StartupTest, AnUnreadableKontavioFileIsSkippedWithAWarning) {
  QDir().mkpath(QFileInfo(KontavioFile()).absolutePath());
  QFile file(KontavioFile());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A short header followed by 80 filler bytes: content the profiles reader cannot load.
  file.write(QByteArray(80, 'z').prepend("QELE"));
  file.close();
  TDbConnectionParams profile;
  // An unreadable file returns false, leaves the profile untouched and logs one warning.
  EXPECT_FALSE(TVarentaApp::KontavioProfile(profile));
  EXPECT_TRUE(profile.Name.isEmpty());
  EXPECT_EQ(LogLines().filter(QStringLiteral("[OSTRZEŻENIE] Nie można odczytać połączeń Kontavio (") +
                              QDir::toNativeSeparators(KontavioFile()) + QStringLiteral("): "))
                .size(),
            1)
      << LogText().toStdString();
}

// The lock of a SQL Server database lives on a second connection; when that cannot be opened the
// program works without the lock, and the login window gets no user check.
TEST_F(StartupTest, WithoutItsSecondConnectionTheProgramWorksWithoutTheLock) {
  // The main connection carries the SQL Server provider name but is opened on a SQLite file
  // through an ODBC override, so it connects without a server.
  Session.Database = new TdmDatabase();
  TDbConnection& connection = Session.Database->UniConnection();
  connection.SetProviderName(QStringLiteral("SQL Server"));
  connection.SetOdbcConnectionStringOverride(QStringLiteral("Driver=SQLite3;Database=") + Folder.File(QStringLiteral("s.db")));
  connection.Connect();
  Session.ConnectionParams.Provider = QStringLiteral("SQL Server");
  Session.ConnectionParams.Server = QStringLiteral("127.0.0.1,1");
  Session.ConnectionParams.Database = QStringLiteral("Varenta");
  // The lock stays null, while the station database object is kept in its disconnected state.
  TVarentaApp::OpenUserLock(Session);
  EXPECT_EQ(Session.UserLock, nullptr);
  ASSERT_NE(Session.StationDatabase, nullptr) << "kept for shutdown";
  EXPECT_FALSE(Session.StationDatabase->IsConnected());
  EXPECT_TRUE(Logged(QStringLiteral("BŁĄD"), QStringLiteral("Nie udało się przygotować blokady zalogowanego użytkownika "
                                                           "(praca bez niej): brak drugiego połączenia z bazą danych")));
  // A null lock yields an empty check function.
  EXPECT_FALSE(static_cast<bool>(TAppStartup::UserCheck(Session.UserLock)));
  ExpectShutdownTwice();
}

class StartupSession : public StartupTest {
protected:
  void SetUp() override {
    StartupTest::SetUp();
    // Every session test starts from a fresh local SQLite profile.
    WriteProfile(ConfigFile(), SqliteProfile(QStringLiteral("Lokalna"), LocalFile()));
    QDir().mkpath(QFileInfo(LocalFile()).absolutePath());
    TDbConnectionParams profile;
    QString error;
    ASSERT_TRUE(TAppStartup::ConnectDefault(Session.Database, Session.ConfigFileName, profile, error));
    TVarentaApp::SetConnection(Session, profile);
    bool created = false;
    ASSERT_TRUE(TVarentaApp::PrepareDatabase(Session, created, error)) << error.toStdString();
    // The database must be new, so preparing it has created the schema.
    ASSERT_TRUE(created);
    TVarentaApp::OpenUserLock(Session);
    ASSERT_NE(Session.UserLock, nullptr);
    ASSERT_TRUE(Session.Users->FindByLogin(QStringLiteral("Admin"), Session.User));
    // Set only in memory; the takeover messages show it as "Anna Nowak (Admin)".
    Session.User.FullName = QStringLiteral("Anna Nowak");
    TUserSessionInfo info;
    ASSERT_TRUE(Session.UserLock->Acquire(Session.User.Id, info));
  }
};

TEST_F(StartupSession, ATakeoverEndsTheProgramWithItsMessage) {
  struct TCase {
    const char* Name;
    bool ByAdmin;
    QString Message;
    QString Line;
  };
  const TCase cases[] = {
      {"takeover", false,
       QStringLiteral("Użytkownik Anna Nowak (Admin) zalogował się w programie na komputerze %1 o %2, więc ten program "
                      "zostanie zamknięty."),
       QStringLiteral("[OSTRZEŻENIE] Start programu przerwany - użytkownik Anna Nowak (Admin) zalogował się w programie na "
                      "komputerze %1.")},
      {"administrator", true,
       QStringLiteral("Administrator Kierownik wylogował użytkownika Anna Nowak (Admin) z programu na komputerze %1 o %2. "
                      "Program zostanie zamknięty."),
       QStringLiteral("[OSTRZEŻENIE] Start programu przerwany - administrator Kierownik wylogował użytkownika Anna Nowak "
                      "(Admin) (komputer %1).")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TUserSessionInfo held;
    // Acquired again in each case, because the previous case's takeover released the lock.
    ASSERT_TRUE(Session.UserLock->Acquire(Session.User.Id, held));
    TAppStartup::StartTakeoverWatch(Session.UserLock, Session.User.DisplayName());
    TStartupTakeoverWatch* watch = TAppStartup::TakeoverWatch();
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->Timer()->interval(), 2000);
    // Check stays false until another station asks.
    EXPECT_FALSE(watch->Check()) << "nobody asked yet";

    // A second lock object on the same connection, named BIURO2, plays the other computer.
    TUserSessionLock other(&Session.Database->UniConnection(), TVarentaApp::ProductKey, QStringLiteral("BIURO2"));
    ASSERT_TRUE(c.ByAdmin ? other.RequestLogout(Session.User.Id, QStringLiteral("Kierownik"))
                          : other.RequestTakeover(Session.User.Id));
    TShownMessage shown;
    // A dialog left open shows that the takeover ends open windows by rejecting them.
    QDialog open;
    open.show();
    TDialogScript script;
    script.Then([&](QDialog& D) {
      shown = ReadMessage(D);
      return static_cast<int>(mrOk);
    });
    // One Check sets TakenOver, stops the timer, releases the lock (UserId 0), rejects the open
    // dialog and shows the message.
    ASSERT_TRUE(watch->Check());
    EXPECT_TRUE(TAppStartup::TakenOver());
    EXPECT_FALSE(watch->Timer()->isActive());
    EXPECT_EQ(Session.UserLock->UserId(), 0) << "released";
    EXPECT_EQ(open.result(), QDialog::Rejected) << "an open window is ended";
    EXPECT_EQ(shown.Options.EffectiveTitle(), QStringLiteral("Sesja zakończona"));
    EXPECT_EQ(shown.Options.Kind, dkInformation);
    // The computer and time are read back from the message itself. The time is the five HH:mm
    // characters after " o ".
    const QString computer = shown.Options.Message.section(QStringLiteral(" na komputerze "), 1).section(u' ', 0, 0);
    EXPECT_FALSE(computer.isEmpty());
    const QString time = shown.Options.Message.section(QStringLiteral(" o "), 1).left(5);
    EXPECT_EQ(shown.Options.Message, c.Message.arg(computer, time));
    EXPECT_TRUE(LogLines().contains(c.Line.arg(computer))) << LogText().toStdString();
    // A handled request does not fire twice.
    EXPECT_FALSE(watch->Check()) << "once";
    // Stopping the watch clears TakenOver, so the next case starts fresh.
    TAppStartup::StopTakeoverWatch();
    EXPECT_FALSE(TAppStartup::TakenOver());
  }
  // Empty parts give no text. A computer gives " na komputerze X", and a time is converted to
  // local time as HH:mm.
  EXPECT_EQ(TStartupTakeoverWatch::Suffix(QString(), QDateTime()), QString());
  EXPECT_EQ(TStartupTakeoverWatch::Suffix(QStringLiteral("BIURO2"), QDateTime()), QStringLiteral(" na komputerze BIURO2"));
  const QDateTime utc(QDate(2026, 3, 2), QTime(7, 5), QTimeZone::utc());
  EXPECT_EQ(TStartupTakeoverWatch::Suffix(QString(), utc), QStringLiteral(" o ") + utc.toLocalTime().toString(QStringLiteral("HH:mm")));
  ExpectShutdownTwice();
}

TEST_F(StartupSession, TheWindowScaleIsStoredWithTheBoundUserOnly) {
  // The 125 set before binding is not stored, as the WindowScale of 0 below shows.
  TAppScale::Initialize();
  TAppScale::SetScale(125, true);
  TUser stored;
  ASSERT_TRUE(Session.Users->FindById(Session.User.Id, stored));
  EXPECT_EQ(stored.WindowScale, 0) << "no user bound before login";
  // After binding, a saved scale is written to the user and logged.
  TVarentaApp::BindWindowScale(Session);
  TAppScale::SetScale(150, true);
  ASSERT_TRUE(Session.Users->FindById(Session.User.Id, stored));
  EXPECT_EQ(stored.WindowScale, 150);
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Użytkownik Admin zmienił wielkość okien na 150%.")));
  // Shutdown clears the OnScaleSaved hook.
  TVarentaApp::Shutdown(Session);
  EXPECT_FALSE(static_cast<bool>(TAppScale::OnScaleSaved)) << "shutdown unbinds it";
  // Puts the scale back to 100 for later tests.
  TAppScale::SetScale(100, false);
}

TEST_F(StartupSession, ReleasingTheConnectionsKeepsTheObjects) {
  // The watch is started so that the release can be seen to stop it.
  TAppStartup::StartTakeoverWatch(Session.UserLock, Session.User.DisplayName());
  // Releasing disconnects the database, stops the watch, frees the lock and clears the log
  // connection, but keeps the Database and UserLock objects.
  TVarentaApp::ReleaseConnections(Session);
  EXPECT_EQ(TAppStartup::TakeoverWatch(), nullptr);
  ASSERT_NE(Session.Database, nullptr);
  EXPECT_FALSE(Session.Database->IsConnected());
  ASSERT_NE(Session.UserLock, nullptr);
  EXPECT_EQ(Session.UserLock->UserId(), 0);
  EXPECT_EQ(LogConnection(), nullptr);
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Zamknięto połączenia z bazą danych (odtworzenie bazy z kopii).")));
  ExpectShutdownTwice();
}
