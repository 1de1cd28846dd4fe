// The start-up sequence as a new user meets it, each of its stops, and shutdown on every state.
#include "uStartupTestSupport.h"

#include "db/uAppDataFolder.h"
#include "db/uDatabase.h"
#include "firms/uCompanyRepository.h"
#include "shell/uCompanyForm.h"
#include "shell/uCompanySelectForm.h"
#include "shell/uVarentaMainForm.h"
#include "stock/uProductRepository.h"
#include "ui/uAppRibbon.h"
#include "users/uUserRepository.h"
#include "users/uUserSessionLock.h"
#include "users/windows/uLoginForm.h"
#include "wms/uWmsRepository.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

namespace {

const QString KNewPassword = QStringLiteral("Nowe-Haslo-2");

// Logs in as Admin with the initial password and sets the new one.
int FirstLogin(QDialog& ADialog) {
  // The reference cast throws std::bad_cast if the script reaches a dialog other than the login
  // form, so a wrong step order fails loudly. The first click is expected to move the form to the
  // password-change stage rather than close it; the second click submits the new password twice.
  auto& form = dynamic_cast<TfrmLogin&>(ADialog);
  form.PasswordEdit()->setText(StartupAdminPassword);
  form.LoginButton()->click();
  EXPECT_EQ(form.Stage(), lsChangePassword);
  form.NewPasswordEdit()->setText(KNewPassword);
  form.NewPasswordConfirmEdit()->setText(KNewPassword);
  form.LoginButton()->click();
  // The dialog's result code is what the script step hands back, so the start-up sees the same
  // outcome as a real click would give.
  return form.result();
}

// Fills both login fields and submits once. StartupPrepared tests call this with KNewPassword,
// because preparation already replaced the initial password.
int LoginAs(QDialog& ADialog, const QString& ALogin, const QString& APassword) {
  auto& form = dynamic_cast<TfrmLogin&>(ADialog);
  form.LoginEdit()->setText(ALogin);
  form.PasswordEdit()->setText(APassword);
  form.LoginButton()->click();
  return form.result();
}

// Rejecting the dialog is treated as the user cancelling it. The dialog's own result is returned
// so the start-up reacts to that cancellation.
int Cancel(QDialog& ADialog) {
  ADialog.reject();
  return ADialog.result();
}

} // namespace

// A new user on a fresh data folder without a profiles file, through to the chosen firm.
TEST_F(StartupTest, ANewUserRunsFromTheFirstRunChoiceToTheChosenFirm) {
  // The captured values start opposite to what the test expects (error true, reset shown true,
  // firm count -1), so a script step that never runs makes the later checks fail.
  TShownMessage choice;
  QString loginText;
  bool loginStatusError = true;
  bool resetShown = true;
  QString firstLogin;
  int listedFirms = -1;
  TDialogScript script;
  script
      .Then([&](QDialog& D) {
        choice = ReadMessage(D);
        // mrYes picks the first button, the local database. This is also the default button
        // checked below.
        return static_cast<int>(mrYes);
      })
      .Then([&](QDialog& D) {
        auto& form = dynamic_cast<TfrmLogin&>(D);
        firstLogin = form.LoginEdit()->text();
        loginText = form.StatusText();
        loginStatusError = form.StatusIsError();
        // The null check keeps a form that has no reset button from crashing the step. isVisibleTo
        // asks whether the button would show inside the form, even though the form itself is not
        // on screen.
        resetShown = form.ResetButton() && form.ResetButton()->isVisibleTo(&form);
        return FirstLogin(D);
      })
      .Then([&](QDialog& D) {
        auto& form = dynamic_cast<TfrmCompanySelect&>(D);
        listedFirms = static_cast<int>(form.Companies().size());
        // New firm followed by Select is expected to open the firm editor as the fourth dialog,
        // because the list is still empty.
        form.NewCompanyButton()->click();
        form.SelectButton()->click();
        return form.result();
      })
      .Then([&](QDialog& D) {
        auto& editor = dynamic_cast<TfrmCompany&>(D);
        editor.ShortNameEdit()->setText(QStringLiteral("Alfa"));
        editor.NameEdit()->setText(QStringLiteral("Alfa sp. z o.o."));
        editor.NipEdit()->setText(QStringLiteral("526-025-02-74"));
        editor.SaveButton()->click();
        return editor.result();
      });

  ASSERT_TRUE(Start());
  // The list of dialog captions seen so far is streamed on failure, so a script that stopped early
  // shows where it went.
  EXPECT_TRUE(script.Finished()) << script.Seen.join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(script.Seen, QStringList({QStringLiteral("TfrmAppDialog: Baza danych programu"),
                                      QStringLiteral("TfrmLogin: Logowanie - Varenta"),
                                      QStringLiteral("TfrmCompanySelect: Wybór firmy"),
                                      QStringLiteral("TfrmCompany: Firma")}))
      << script.Seen.join(QStringLiteral(", ")).toStdString();

  // The path is converted to native separators because the message shows it that way. The stored
  // profile keeps LocalFile() unchanged.
  const QString local = QDir::toNativeSeparators(LocalFile());
  EXPECT_EQ(choice.Options.Kind, dkConfirmation);
  EXPECT_EQ(choice.Options.Message,
            QStringLiteral("Program Varenta nie ma jeszcze bazy danych. Wybierz, gdzie zapisywać kartotekę towarów, "
                           "dokumenty magazynowe i dane WMS:\r\n\r\n- Baza lokalna - nowa baza na tym komputerze, bez "
                           "serwera SQL (plik ") +
                local + QStringLiteral(").\r\n\r\nBazę można później zmienić w oknie „Połączenia z bazą”."));
  EXPECT_EQ(choice.Buttons, QStringList({QStringLiteral("Baza lokalna"), QStringLiteral("Zakończ program")}));
  EXPECT_EQ(choice.Options.DefaultButton, dbYes);

  EXPECT_EQ(firstLogin, QStringLiteral("Admin"));
  EXPECT_EQ(loginText, QStringLiteral("Pierwsze uruchomienie: utworzono konto administratora Admin (hasło domyślne w "
                                      "dokumentacji programu). Po zalogowaniu trzeba ustawić nowe hasło."));
  EXPECT_FALSE(loginStatusError);
  EXPECT_FALSE(resetShown) << "no password reset on the first start";
  EXPECT_EQ(listedFirms, 0);

  // The encrypted profiles file holds the local profile as its default.
  EXPECT_TRUE(TFileEncryption::IsEncrypted(TTestFolder::Read(ConfigFile())));
  TDbConnectionConfig config;
  // Loading reports the format it found; dckEncrypted confirms the first run wrote the file
  // encrypted rather than as plain INI.
  EXPECT_EQ(config.LoadFromFile(ConfigFile()), dckEncrypted);
  TDbConnectionParams stored;
  ASSERT_TRUE(config.GetDefault(stored));
  EXPECT_EQ(stored.Name, QStringLiteral("Varenta - baza lokalna"));
  EXPECT_EQ(stored.Provider, QStringLiteral("SQLite"));
  EXPECT_EQ(stored.Database, LocalFile());
  // The options are kept as one text with CRLF separators. Splitting with SkipEmptyParts ignores a
  // trailing separator, so only the four option lines are compared.
  EXPECT_EQ(stored.SpecificOptions.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
            QStringList({QStringLiteral("SQLite.Direct=True"), QStringLiteral("SQLite.ForceCreateDatabase=True"),
                         QStringLiteral("SQLite.UseUnicode=True"), QStringLiteral("SQLite.ForeignKeys=True")}));
  EXPECT_TRUE(QFileInfo(LocalFile()).isFile());

  // The session as the main window will find it.
  EXPECT_TRUE(TVarentaApp::IsConnected(Session));
  EXPECT_TRUE(TVarentaApp::IsLoggedIn(Session));
  EXPECT_TRUE(TVarentaApp::HasCompany(Session));
  // The WMS: step "Wms" 1 after the goods module's steps, its repository, its three functions.
  EXPECT_NE(Session.Wms, nullptr);
  QStringList applied;
  // Each applied schema step is read as "module version" in id order, so list positions reflect
  // the order the steps ran.
  TDbQuery versions(Session.Database->UniConnection(), QStringLiteral("SELECT modul, wersja FROM wersja_bazy ORDER BY id"));
  for (versions.Open(); !versions.Eof(); versions.Next()) applied << versions.FieldText(0) + u' ' + versions.FieldText(1);
  // QStringList::lastIndexOf with a regular expression needs the whole entry to match. For
  // example, with "Towary 1", "Towary 2", "Wms 1" it returns 1, so "Wms 1" must sit at index 2.
  const qsizetype lastGoodsStep = applied.lastIndexOf(QRegularExpression(QStringLiteral("Towary \\d+")));
  EXPECT_GE(lastGoodsStep, 0);
  EXPECT_EQ(applied.indexOf(QStringLiteral("Wms 1")), lastGoodsStep + 1) << applied.join(u',').toStdString();
  // The terminals: step "WmsTerminal" 1 after the WMS's, and their repository.
  EXPECT_GT(applied.indexOf(QStringLiteral("WmsTerminal 1")), applied.indexOf(QStringLiteral("Wms 1")))
      << applied.join(u',').toStdString();
  EXPECT_NE(Session.Terminals, nullptr);
  // The tasks: their repository over the WMS one, step "WmsZadania" 1 after "Wms" 1.
  EXPECT_NE(Session.Tasks, nullptr);
  // The tasks step only has to come after "Wms 1", not right after it. WmsKody below must follow
  // it directly.
  EXPECT_GT(applied.indexOf(QStringLiteral("WmsZadania 1")), applied.indexOf(QStringLiteral("Wms 1")));
  // Product marking: step "WmsKody" 1 right after the tasks' step.
  EXPECT_EQ(applied.indexOf(QStringLiteral("WmsKody 1")), applied.indexOf(QStringLiteral("WmsZadania 1")) + 1)
      << applied.join(u',').toStdString();
  // All three WMS function codes must be registered for the ribbon and permissions to find them.
  for (const QString& code : {WmsSetupFunctionCode, WmsTasksFunctionCode, WmsTerminalFunctionCode})
    EXPECT_TRUE(IsAppFunctionRegistered(code)) << code.toStdString();
  // The administrator is expected to get the standard permission set for WMS setup.
  EXPECT_EQ(TVarentaApp::WmsAccess(Session).Setup, StandardPermissions);
  EXPECT_EQ(Session.User.Login, QStringLiteral("Admin"));
  EXPECT_TRUE(Session.User.IsAdmin);
  EXPECT_FALSE(Session.User.MustChangePassword);
  EXPECT_EQ(Session.Company.ShortName, QStringLiteral("Alfa"));
  EXPECT_EQ(Session.ConnectionName, QStringLiteral("Varenta - baza lokalna"));
  EXPECT_EQ(Session.ConnectionInfo, QStringLiteral("SQLite: ") + LocalFile());
  EXPECT_EQ(Session.ConnectionParams.Database, LocalFile());
  EXPECT_EQ(CurrentUserLogin, QStringLiteral("Admin"));
  EXPECT_TRUE(CurrentUserIsAdmin);
  // With SQLite the user lock uses the main connection. So no separate station database is opened,
  // and the lock must belong to the logged-in user's id.
  ASSERT_NE(Session.UserLock, nullptr) << "SQLite locks on the main connection";
  EXPECT_EQ(Session.StationDatabase, nullptr);
  EXPECT_EQ(Session.UserLock->UserId(), Session.User.Id);
  // The takeover watch must exist and its timer must already run once start-up returns.
  ASSERT_NE(TAppStartup::TakeoverWatch(), nullptr);
  EXPECT_TRUE(TAppStartup::TakeoverWatch()->Timer()->isActive());
  // The log is expected to write through the session's own connection, which is why the dziennik
  // table below holds the firm-choice line.
  EXPECT_EQ(LogConnection(), &Session.Database->UniConnection());
  const TUserCompanyInfos firms = TVarentaApp::UserCompanies(Session);
  ASSERT_EQ(firms.size(), 1);
  EXPECT_EQ(firms[0].Name, QStringLiteral("Alfa"));
  EXPECT_EQ(firms[0].Identity, QStringLiteral("NIP 526-025-02-74"));

  const QString data = QDir::toNativeSeparators(AppDataDirectory());
  const QStringList expected = {
      QStringLiteral("[INFORMACJA] Uruchomiono program Varenta (katalog danych: ") + data + QStringLiteral(")."),
      QStringLiteral("[INFORMACJA] Wybrano bazę danych programu: Varenta - baza lokalna (SQLite: ") + LocalFile() +
          QStringLiteral(")."),
      QStringLiteral("[INFORMACJA] Połączono z bazą danych \"Varenta - baza lokalna\" (SQLite: ") + LocalFile() +
          QStringLiteral(")."),
      QStringLiteral("[OSTRZEŻENIE] Utworzono konto administratora Admin - hasło trzeba zmienić przy pierwszym "
                     "logowaniu."),
      QStringLiteral("[INFORMACJA] Wybrano firmę Alfa."),
  };
  const QStringList lines = LogLines();
  // Ordered subsequence check: each expected line must appear after the previous one. For example,
  // positions 2, 5, 9 pass, while a missing line gives -1 and fails. qMax keeps the position from
  // moving backwards after a failure, so one bad line does not fail all later ones.
  qsizetype at = -1;
  for (const QString& line : expected) {
    const qsizetype found = lines.indexOf(line);
    EXPECT_GT(found, at) << line.toStdString() << "\n" << lines.join(u'\n').toStdString();
    at = qMax(at, found);
  }
  // From the preparation on, the log is also a table of the database.
  TDbQuery rows(Session.Database->UniConnection(),
                QStringLiteral("SELECT COUNT(*) FROM dziennik WHERE tresc LIKE 'Wybrano firmę Alfa%'"));
  rows.Open();
  EXPECT_EQ(rows.FieldText(0), QStringLiteral("1"));

  // The product usage check of product marking lives from the start to the shutdown.
  auto usageChecks = [] {
    QStringList names;
    for (const TProductRepository::TUsageEntry& entry : TProductRepository::UsageChecks()) names << entry.Name;
    return names;
  };
  EXPECT_TRUE(usageChecks().contains(QStringLiteral("WMS-kody"))) << usageChecks().join(u',').toStdString();
  // The code resolver is installed in the session's WMS repository and goes at the shutdown.
  const std::weak_ptr<IWmsCodeResolver> resolver = Session.Wms->CodeResolver();
  EXPECT_FALSE(resolver.expired());
  // After this call the marking usage check must be unregistered and the resolver released.
  ExpectShutdownTwice();
  EXPECT_FALSE(usageChecks().contains(QStringLiteral("WMS-kody")));
  EXPECT_TRUE(resolver.expired());
}

// The same first run through to the main window, closed by the user: the exit question, then shutdown in order.
TEST_F(StartupTest, ANewUserReachesTheMainWindowAndClosesTheProgram) {
  TShownMessage question;
  TDialogScript script;
  // The first step answers mrYes to the first-run choice without reading it. FirstLogin then
  // handles the login form directly.
  script.Then([](QDialog&) { return static_cast<int>(mrYes); })
      .Then(FirstLogin)
      .Then([](QDialog& D) {
        auto& form = dynamic_cast<TfrmCompanySelect&>(D);
        form.NewCompanyButton()->click();
        form.SelectButton()->click();
        return form.result();
      })
      .Then([](QDialog& D) {
        auto& editor = dynamic_cast<TfrmCompany&>(D);
        editor.ShortNameEdit()->setText(QStringLiteral("Alfa"));
        editor.NameEdit()->setText(QStringLiteral("Alfa sp. z o.o."));
        // The tax number is typed without hyphens. The status panel below expects it shown as
        // 526-025-02-74.
        editor.NipEdit()->setText(QStringLiteral("5260250274"));
        editor.SaveButton()->click();
        return editor.result();
      })
      .Then([&](QDialog& D) {
        question = ReadMessage(D);
        return static_cast<int>(mrYes);
      });

  QString caption, welcome, hint;
  QStringList panels;
  QStringList tabs;
  QString activeTab;
  // A zero-delay single shot runs only once the event loop inside Run is spinning. At that point
  // the main window is visible, is read, and is closed, which triggers the exit question.
  QTimer::singleShot(0, [&] {
    TfrmVarentaMain* main = nullptr;
    // Only a visible main window counts. If none is found, the loop is quit so the test cannot
    // hang.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* found = qobject_cast<TfrmVarentaMain*>(widget); found && found->isVisible()) main = found;
    if (!main) {
      ADD_FAILURE() << "no main window";
      QApplication::quit();
      return;
    }
    caption = main->windowTitle();
    // The main window has four status panels, read by index 0 to 3.
    for (int i = 0; i < 4; ++i) panels << main->PanelText(i);
    welcome = main->WelcomeText();
    hint = main->HintText();
    tabs = VisibleTabs(main->Ribbon());
    activeTab = main->Ribbon()->ActiveTab() ? main->Ribbon()->ActiveTab()->Caption() : QString();
    main->close();
  });
  // A 20-second guard quits the loop if closing the window never ends it. The check after Run
  // tells the two cases apart: the timer still running means the window close ended the loop.
  QTimer stop;
  stop.setSingleShot(true);
  QObject::connect(&stop, &QTimer::timeout, [] { QApplication::quit(); });
  stop.start(20000);
  // What the program's run does after start-up.
  const QString testName = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName(TVarentaApp::ProgramTitle);
  ASSERT_TRUE(Start());
  EXPECT_EQ(TfrmVarentaMain::Run(Session), 0);
  EXPECT_TRUE(stop.isActive()) << "the program did not end when its window closed";
  // Shutdown is called explicitly after Run returns. The session is then expected to be empty.
  TVarentaApp::Shutdown(Session);
  QCoreApplication::setApplicationName(testName);

  EXPECT_TRUE(script.Finished()) << script.Seen.join(QStringLiteral(", ")).toStdString();
  // value() returns an empty string if fewer than five dialogs were seen, so a missing exit
  // question fails here rather than going out of range.
  EXPECT_EQ(script.Seen.value(4), QStringLiteral("TfrmAppDialog: Zamykanie programu"));
  EXPECT_EQ(question.Options.Message, QStringLiteral("Zamknąć program Varenta?"));
  EXPECT_EQ(question.Buttons, QStringList({QStringLiteral("Zamknij"), QStringLiteral("Nie")}));
  EXPECT_EQ(caption, QStringLiteral("Varenta - Alfa - Administrator (Admin)"));
  EXPECT_EQ(panels, QStringList({QStringLiteral("Użytkownik: Administrator (Admin) (administrator)"),
                                 QStringLiteral("Baza danych: SQLite: ") + LocalFile(),
                                 QStringLiteral("Wersja ") + TVarentaApp::ProgramVersion(),
                                 QStringLiteral("Firma: Alfa (NIP 526-025-02-74)")}));
  EXPECT_EQ(welcome, QStringLiteral("Witaj, Administrator (Admin)"));
  EXPECT_EQ(hint, QStringLiteral("Wybierz funkcję programu na wstążce u góry okna."));
  EXPECT_EQ(tabs, QStringList({QStringLiteral("Start"), QStringLiteral("Kartoteki"), QStringLiteral("Magazyn WMS"),
                               QStringLiteral("Administracja"), QStringLiteral("Pomoc")}));
  EXPECT_EQ(activeTab, QStringLiteral("Start"));

  // Shut down in order: the closing line last, the session emptied.
  EXPECT_TRUE(Session.IsEmpty());
  const QStringList lines = LogLines();
  ASSERT_FALSE(lines.isEmpty());
  // Between them the first checks of the messages and the questions notifiers (messages, questions, FAQ),
  // which an installation without the service skips; they end in any order.
  const QString skipped = QStringLiteral("Usługa QEL nie jest skonfigurowana w tej instalacji (adres serwera, token i "
                                         "klucz publiczny w ustawieniach instalacji).");
  // The firm choice and the closing line bound the log lines produced while the main window was
  // open.
  const qsizetype chosen = lines.indexOf(QStringLiteral("[INFORMACJA] Wybrano firmę Alfa."));
  const qsizetype closed = lines.indexOf(QStringLiteral("[INFORMACJA] Zamknięto program (użytkownik Admin)."));
  ASSERT_GE(chosen, 0);
  ASSERT_GT(closed, chosen);
  // mid takes the lines strictly between the two positions. Sorting them makes the check
  // independent of the order in which the three notifiers finished.
  QStringList between = lines.mid(chosen + 1, closed - chosen - 1);
  between.sort();
  EXPECT_EQ(between, (QStringList{QStringLiteral("[OSTRZEŻENIE] Pytania do QEL z serwera: ") + skipped,
                                  QStringLiteral("[OSTRZEŻENIE] Pytania i odpowiedzi z serwera QEL: ") + skipped,
                                  QStringLiteral("[OSTRZEŻENIE] Wiadomości z serwera QEL: ") + skipped}))
      << lines.join(u'\n').toStdString();
}

// A local database that has been prepared once: Admin with a password of his own, and the given firms.
class StartupPrepared : public StartupTest {
protected:
  // Builds a prepared local database in a separate session, then shuts it down. The test's own
  // Start then runs against the existing files as a later start would.
  void Prepare(const QStringList& AFirms) {
    TVarentaSession session;
    PrepareLocalDatabase(session, KNewPassword);
    // Returns when an assertion inside the preparation failed, so no firms are saved on a
    // half-made database.
    if (HasFatalFailure()) return;
    // Firms receive tax numbers by position from this list, so AFirms may hold at most two names.
    const QStringList nips = {QStringLiteral("5260250274"), QStringLiteral("1234563218")};
    for (int i = 0; i < AFirms.size(); ++i) {
      TCompany firm;
      InitCompany(firm, ckBusiness);
      firm.ShortName = firm.Name = AFirms[i];
      firm.Nip = nips[i];
      session.Companies->Save(firm);
    }
    TVarentaApp::Shutdown(session);
    // The preparation's log file is removed so each test reads only its own start. Otherwise the
    // "Utworzono konto administratora" line checked as absent later would still be present.
    QFile::remove(LogOptions().FilePath);
  }
};

// The stops before the database is open: what the user saw, the log line, a clean shutdown.
TEST_F(StartupTest, EndingTheFirstRunChoiceEndsTheProgram) {
  // The choice dialog is ended in two ways, with a cancel result and with a zero result. Both must
  // end the program without writing a profiles file.
  for (const int answer : {static_cast<int>(mrCancel), 0}) {
    TDialogScript script;
    script.Then([answer](QDialog&) { return answer; });
    EXPECT_FALSE(Start());
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Program zamknięty - nie wybrano bazy danych.")));
    EXPECT_FALSE(QFileInfo::exists(ConfigFile()));
    ExpectShutdownTwice();
    // The profiles file name is set again before the next pass, so the second Start uses the same
    // path after the shutdown.
    Session.ConfigFileName = ConfigFile();
  }
}

TEST_F(StartupTest, AnUnreadableProfilesFileGoesStraightToTheConnectionDialog) {
  TTestFolder::Read(QString());
  QFile file(ConfigFile());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Writes 84 bytes, a four-byte prefix followed by filler, which the loader cannot read as
  // profiles. HasDefaultProfile still reports a default for the file, so the start goes to the
  // connection error instead of the first-run choice.
  file.write(QByteArray(80, 'x').prepend("QELE"));
  file.close();
  EXPECT_TRUE(TVarentaApp::HasDefaultProfile(ConfigFile()));
  TShownMessage shown;
  TDialogScript script;
  script.Then([&](QDialog& D) {
    shown = ReadMessage(D);
    return 0;
  });
  EXPECT_FALSE(Start());
  EXPECT_EQ(shown.Options.Kind, dkError);
  EXPECT_EQ(shown.Options.EffectiveTitle(), QStringLiteral("Brak połączenia z bazą danych"));
  EXPECT_TRUE(shown.Options.Message.startsWith(QStringLiteral("Nie można odczytać pliku połączeń z bazą danych: ")))
      << shown.Options.Message.toStdString();
  // Only one button is offered here, so ending the program is the only choice.
  EXPECT_EQ(shown.Buttons, QStringList(QStringLiteral("Zakończ program")));
  EXPECT_TRUE(Logged(QStringLiteral("BŁĄD"), shown.Options.Message));
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Program zamknięty - brak połączenia z bazą danych.")));
  ExpectShutdownTwice();
}

// A profiles file whose first byte is damaged reads as neither encrypted nor INI: the start-up reports
// it instead of offering the first-run choice, and the file is kept when the connections window
// replaces it.
TEST_F(StartupTest, ADamagedProfilesFileIsReportedKeptAndNeverReplacedByTheFirstRun) {
  TDbConnectionParams server;
  server.Name = QStringLiteral("Serwer");
  server.Provider = QStringLiteral("SQL Server");
  server.Server = QStringLiteral("SERWER\\SQLEXPRESS");
  server.Database = QStringLiteral("Varenta");
  server.UserName = QStringLiteral("magazyn");
  server.Password = QStringLiteral("Tajne-Haslo-9");
  // A real server profile is written first, then the lowest bit of its first byte is flipped and
  // the result overwrites the same file. The content stays recognisable but is damaged.
  WriteProfile(ConfigFile(), server);
  QByteArray damaged = TTestFolder::Read(ConfigFile());
  damaged[0] = static_cast<char>(damaged[0] ^ 0x01);
  Folder.Write(QStringLiteral("varenta_Polaczenia.dat"), damaged);
  const QString report = QStringLiteral("Nie można odczytać pliku połączeń z bazą danych: Plik \"") +
                         QDir::toNativeSeparators(ConfigFile()) +
                         QStringLiteral("\" jest uszkodzony: nie jest zaszyfrowanym plikiem połączeń ani tekstem INI.");

  // without the connections window the program can only end; the file stays as it is
  {
    TShownMessage shown;
    TDialogScript script;
    script.Then([&](QDialog& D) {
      shown = ReadMessage(D);
      // mrNo ends the program from the connection error. mrYes, used in the second part, opens the
      // connections window.
      return static_cast<int>(mrNo);
    });
    EXPECT_FALSE(Start());
    EXPECT_EQ(script.Seen, QStringList(QStringLiteral("TfrmAppDialog: Brak połączenia z bazą danych")));
    EXPECT_EQ(shown.Options.Message, report);
    EXPECT_TRUE(Logged(QStringLiteral("BŁĄD"), report));
    // The damaged bytes must remain untouched, and no backup copy may exist yet, because nothing
    // replaced the file.
    EXPECT_EQ(TTestFolder::Read(ConfigFile()), damaged);
    EXPECT_FALSE(QFileInfo::exists(ConfigFile() + QStringLiteral(".uszkodzony")));
    ExpectShutdownTwice();
    Session.ConfigFileName = ConfigFile();
  }

  // the connections window saves new profiles over it: the damaged file is kept beside them
  const TDbConnectionParams local = SqliteProfile(QStringLiteral("Lokalna"), Folder.File(QStringLiteral("brak/x.db")));
  QByteArray atWindow;
  // The hook stands in for the connections window. It records the file as the window found it,
  // then saves a new default profile over it and reports success.
  TAppStartup::Hooks().ConnectionsWindow = [&](const QString& AFile) {
    atWindow = TTestFolder::Read(AFile);
    TDbConnectionParams profile = local;
    profile.SpecificOptions.clear(); // the folder is missing: the connection fails again
    TDbConnectionConfig config;
    config.AddOrUpdate(profile);
    config.SaveToFile(AFile);
    return true;
  };
  TShownMessage first;
  TDialogScript script;
  script
      .Then([&](QDialog& D) {
        first = ReadMessage(D);
        return static_cast<int>(mrYes);
      })
      .Then([](QDialog&) { return static_cast<int>(mrNo); });
  EXPECT_FALSE(Start());
  EXPECT_TRUE(script.Finished());
  // Even after the damaged file is replaced, the first-run database choice must not appear.
  EXPECT_FALSE(script.Seen.contains(QStringLiteral("TfrmAppDialog: Baza danych programu")));
  EXPECT_TRUE(first.Options.Message.startsWith(report)) << first.Options.Message.toStdString();
  // The window received the damaged file unchanged. A copy of the damaged bytes is kept beside it
  // under the ".uszkodzony" suffix.
  EXPECT_EQ(atWindow, damaged);
  EXPECT_EQ(TTestFolder::Read(ConfigFile() + QStringLiteral(".uszkodzony")), damaged);
  TDbConnectionConfig saved;
  saved.LoadFromFile(ConfigFile());
  EXPECT_EQ(saved.DefaultName(), QStringLiteral("Lokalna"));
  // Exactly one log line must name the backup path. A repeated report would show the file was kept
  // twice.
  EXPECT_EQ(LogLines().filter(QStringLiteral("zachowano go jako \"") + ConfigFile() + QStringLiteral(".uszkodzony\"")).size(), 1)
      << LogText().toStdString();
  ExpectShutdownTwice();
}

TEST_F(StartupTest, AFailedConnectionShowsTheReasonAndEndsTheProgram) {
  TDbConnectionParams profile = SqliteProfile(QStringLiteral("Brakująca"), Folder.File(QStringLiteral("brak/x.db")));
  // Clearing the options of a profile whose folder does not exist makes the connection attempt
  // fail.
  profile.SpecificOptions.clear();
  WriteProfile(ConfigFile(), profile);
  TShownMessage shown;
  TDialogScript script;
  script.Then([&](QDialog& D) {
    shown = ReadMessage(D);
    return static_cast<int>(mrNo);
  });
  EXPECT_FALSE(Start());
  EXPECT_TRUE(shown.Options.Message.startsWith(QStringLiteral("Nie można połączyć się z bazą danych \"Brakująca\": ")))
      << shown.Options.Message.toStdString();
  // The length check makes sure a reason follows the fixed prefix, not just the profile name.
  EXPECT_GT(shown.Options.Message.size(), 60);
  EXPECT_EQ(shown.Buttons, QStringList(QStringLiteral("Zakończ program")));
  EXPECT_TRUE(Logged(QStringLiteral("BŁĄD"), shown.Options.Message));
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Program zamknięty - brak połączenia z bazą danych.")));
  // The database module created by the failed attempt stays in the session until shutdown. It must
  // report not connected.
  ASSERT_NE(Session.Database, nullptr) << "the module made by the attempt stays for shutdown";
  EXPECT_FALSE(Session.Database->IsConnected());
  ExpectShutdownTwice();
}

TEST_F(StartupTest, AProfilesFileThatCannotBeWrittenEndsTheFirstRun) {
  // A regular file named "plik" is used as a directory in the profiles path, so writing the
  // profiles file after the local choice fails.
  const QString blocker = Folder.Write(QStringLiteral("plik"), QByteArray("x"));
  Session.ConfigFileName = blocker + QStringLiteral("/varenta_Polaczenia.dat");
  TShownMessage shown;
  TDialogScript script;
  script.Then([](QDialog&) { return static_cast<int>(mrYes); }).Then([&](QDialog& D) {
    shown = ReadMessage(D);
    return static_cast<int>(mrOk);
  });
  EXPECT_FALSE(Start());
  EXPECT_EQ(shown.Options.Kind, dkError);
  EXPECT_EQ(shown.Options.EffectiveTitle(), QStringLiteral("Baza danych programu"));
  EXPECT_TRUE(shown.Options.Message.startsWith(QStringLiteral("Nie można zapisać pliku połączeń z bazą danych: ")))
      << shown.Options.Message.toStdString();
  EXPECT_TRUE(Logged(QStringLiteral("BŁĄD"), shown.Options.Message));
  ExpectShutdownTwice();
}

// The stops on an open database.
TEST_F(StartupTest, AFailedPreparationShowsItsErrorAndEndsTheProgram) {
  qputenv("VARENTA_ADMIN_PASSWORD", QByteArray());
  // The profile points at a reachable local file whose folder exists, so the connection succeeds
  // and the failure comes later, during preparation. The IsConnected check below confirms this.
  WriteProfile(ConfigFile(), SqliteProfile(QStringLiteral("Lokalna"), LocalFile()));
  QDir().mkpath(QFileInfo(LocalFile()).absolutePath());
  TShownMessage shown;
  TDialogScript script;
  script.Then([&](QDialog& D) {
    shown = ReadMessage(D);
    return static_cast<int>(mrOk);
  });
  EXPECT_FALSE(Start());
  EXPECT_EQ(shown.Options.Kind, dkError);
  EXPECT_EQ(shown.Options.EffectiveTitle(), QStringLiteral("Nie można przygotować bazy danych"));
  EXPECT_TRUE(shown.Options.Message.startsWith(QStringLiteral("Nie można przygotować kont użytkowników: ")))
      << shown.Options.Message.toStdString();
  EXPECT_TRUE(Logged(QStringLiteral("BŁĄD"), shown.Options.Message));
  EXPECT_TRUE(TVarentaApp::IsConnected(Session));
  ExpectShutdownTwice();
}

TEST_F(StartupTest, OnlySqlServerAndSqliteArePrepared) {
  bool created = true;
  QString error;
  // With no database module in the session, preparation fails before any provider check.
  EXPECT_FALSE(TVarentaApp::PrepareDatabase(Session, created, error));
  EXPECT_EQ(error, QStringLiteral("Brak połączenia z bazą danych."));
  // The same SQLite file reached through ODBC is another provider.
  Session.Database = new TdmDatabase();
  TDbConnection& connection = Session.Database->UniConnection();
  // The ODBC provider with an SQLite driver is used to show that only the provider name decides,
  // not the file underneath.
  connection.SetProviderName(QStringLiteral("ODBC"));
  connection.SetOdbcConnectionStringOverride(QStringLiteral("Driver=SQLite3;Database=") + Folder.File(QStringLiteral("odbc.db")));
  connection.Connect();
  ASSERT_TRUE(TVarentaApp::IsConnected(Session));
  EXPECT_FALSE(TVarentaApp::PrepareDatabase(Session, created, error));
  // Preparation rejected the provider before creating anything. created stays false and no user
  // repository is made.
  EXPECT_FALSE(created);
  EXPECT_EQ(error, QStringLiteral("Program Varenta działa na bazach SQL Server i SQLite (wybrana baza: ODBC). Wybierz inne "
                                  "połączenie w ustawieniach połączenia z bazą danych."));
  EXPECT_EQ(Session.Users, nullptr);
  ExpectShutdownTwice();
}

TEST_F(StartupPrepared, CancelledOrLockedLoginEndsTheProgram) {
  Prepare({QStringLiteral("Alfa")});
  {
    TDialogScript script;
    script.Then(Cancel);
    EXPECT_FALSE(Start());
    EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Program zamknięty - logowanie anulowane.")));
    ExpectShutdownTwice();
  }
  // The profiles file name is set again so the second block starts on the same prepared files.
  Session.ConfigFileName = ConfigFile();
  {
    TDialogScript script;
    script.Then([](QDialog& D) {
      auto& form = dynamic_cast<TfrmLogin&>(D);
      // Exactly MaxAttempts wrong passwords are submitted before cancelling. The log must then
      // report the exceeded attempts rather than a plain cancellation.
      for (int i = 0; i < TfrmLogin::MaxAttempts; ++i) LoginAs(D, QStringLiteral("Admin"), QStringLiteral("zle"));
      form.CancelButton()->click();
      return form.result();
    });
    EXPECT_FALSE(Start());
    EXPECT_TRUE(Logged(QStringLiteral("BŁĄD"),
                       QStringLiteral("Program zamknięty po przekroczeniu dopuszczalnej liczby prób logowania.")));
    // No user may be recorded as current after a refused login.
    EXPECT_EQ(CurrentUserLogin, QString());
    ExpectShutdownTwice();
  }
}

TEST_F(StartupPrepared, TheFirmChoiceFollowsTheNumberOfFirms) {
  // No firm: the window opens, and cancelling it ends the program.
  Prepare({});
  {
    TDialogScript script;
    // With no firm stored, the firm window must still open as the second dialog, and cancelling it
    // ends the program.
    script.Then([](QDialog& D) { return LoginAs(D, QStringLiteral("Admin"), KNewPassword); }).Then(Cancel);
    EXPECT_FALSE(Start());
    EXPECT_EQ(script.Seen.value(1), QStringLiteral("TfrmCompanySelect: Wybór firmy"));
    EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Program zamknięty - nie wybrano firmy.")));
    ExpectShutdownTwice();
  }
}

TEST_F(StartupPrepared, OneFirmIsTakenWithoutAWindow) {
  Prepare({QStringLiteral("Alfa")});
  TDialogScript script;
  script.Then([](QDialog& D) {
    auto& form = dynamic_cast<TfrmLogin&>(D);
    // Unlike the first start, a prepared database offers the password reset button.
    EXPECT_TRUE(form.ResetButton()->isVisibleTo(&form)) << "password reset offered on later starts";
    return LoginAs(D, QStringLiteral("Admin"), KNewPassword);
  });
  ASSERT_TRUE(Start());
  // Only the login dialog appears, because the single firm is taken without the choice window.
  EXPECT_EQ(script.Seen.size(), 1);
  EXPECT_EQ(Session.Company.ShortName, QStringLiteral("Alfa"));
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Wybrano firmę Alfa.")));
  // No administrator account is created on this start, because preparation already made it.
  EXPECT_FALSE(LogText().contains(QStringLiteral("Utworzono konto administratora")));
  ExpectShutdownTwice();
}

TEST_F(StartupPrepared, TwoFirmsOpenTheChoiceAndAUserSeesOnlyHisOwn) {
  Prepare({QStringLiteral("Alfa"), QStringLiteral("Beta")});
  {
    TDialogScript script;
    script.Then([](QDialog& D) { return LoginAs(D, QStringLiteral("Admin"), KNewPassword); }).Then([](QDialog& D) {
      auto& form = dynamic_cast<TfrmCompanySelect&>(D);
      EXPECT_EQ(form.Companies().size(), 2);
      // Selects the second listed firm by its id. The test expects it to be Beta, so the list is
      // in storage order.
      EXPECT_TRUE(form.SelectById(form.Companies().at(1).Id));
      form.SelectButton()->click();
      return form.result();
    });
    ASSERT_TRUE(Start());
    EXPECT_EQ(Session.Company.ShortName, QStringLiteral("Beta"));
    EXPECT_EQ(TVarentaApp::UserCompanies(Session).size(), 2);
    // A user limited to Alfa gets it without a window.
    TUser jan;
    jan.Login = QStringLiteral("jan");
    jan.IsActive = true;
    jan.SetPassword(QStringLiteral("haslo-jana"));
    // jan is limited to the first stored firm. The next start must pick it without opening the
    // choice window.
    jan.CompanyIds = {Session.Companies->GetCompanies().at(0).Id};
    Session.Users->Save(jan);
    TVarentaApp::Shutdown(Session);
  }
  Session.ConfigFileName = ConfigFile();
  TDialogScript script;
  script.Then([](QDialog& D) { return LoginAs(D, QStringLiteral("jan"), QStringLiteral("haslo-jana")); });
  ASSERT_TRUE(Start());
  EXPECT_EQ(Session.Company.ShortName, QStringLiteral("Alfa"));
  EXPECT_FALSE(Session.User.IsAdmin);
  EXPECT_FALSE(CurrentUserIsAdmin);
  // UserCompanies still lists every stored firm for jan, even though his login was limited to one.
  EXPECT_EQ(TVarentaApp::UserCompanies(Session).size(), 2) << "every stored firm";
  ExpectShutdownTwice();
}
