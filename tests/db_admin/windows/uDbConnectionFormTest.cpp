/*
 * Tests the database connection window through its public accessors. The tests cover loading a
 * connection file, adding and deleting profiles, tracking the default, refusing bad saves, saving
 * and reading back, provider-dependent editors, background server and database lists, creating a
 * database on a scripted server, and the setup-window hook. Tests replace the server list,
 * database list and setup window through the static ServerListFunc, DatabaseListFunc and
 * SetupWindowFunc hooks, and the fixture clears them after each test. Modal dialogs opened by
 * Execute or by the browse button are answered by a responder installed with
 * TAppModal::SetResponder.
 */
#include "db_admin/uDbMaintenance.h"
#include "db_admin/windows/uDbConnectionForm.h"
#include "tests/support/uTestBrowserResponder.h"
#include "tests/support/uTestEnvironment.h"
#include "tests/support/uTestScriptedSqlServer.h"
#include "uDbAdminWindowsTestSupport.h"

#include "db/uDatabase.h"
#include "platform/uUdpSocket.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppEditors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSpinBox>

#include <atomic>
#include <memory>

namespace {

// Exact status expected each time the suggested profile is added; it is compared for equality, so
// any change of that wording in the window must be made here too.
const QString cSuggestion = QStringLiteral("Proponowane połączenie z bazą programu Varenta - wybierz serwer (Szukaj lub "
                                           "Zainstaluj...), a gdy bazy jeszcze nie ma - Utwórz bazę.");

// Only the name and provider are set; every other field keeps the TDbConnectionParams default.
TDbConnectionParams Profile(const QString& AName, const QString& AProvider) {
  TDbConnectionParams P;
  P.Name = AName;
  P.Provider = AProvider;
  return P;
}

// Writes a connection file through TDbConnectionConfig, setting the default by name only after all
// profiles are added; AddingDeletingAndTheDefault passes the default in lower case and still gets
// index 2, so the name lookup ignores case.
void WriteProfiles(const QString& AFile, const QList<TDbConnectionParams>& AProfiles, const QString& ADefault) {
  TDbConnectionConfig Config;
  for (const TDbConnectionParams& P : AProfiles) Config.AddOrUpdate(P);
  Config.SetDefaultName(ADefault);
  Config.SaveToFile(AFile);
}

// A list function that waits until released, so that a test can change the window meanwhile.
struct TGate {
  // Set by the test thread to release the waiting list function; Entered is set by the worker, and
  // both are atomic because each is written on one thread and read on another.
  std::atomic<bool> Open{false};
  std::atomic<bool> Entered{false};
  // Marks entry before blocking, so a test can wait for Entered and know the background task is
  // inside the list function; it then polls every 2 ms until Open is set.
  void Wait() {
    Entered = true;
    while (!Open) QThread::msleep(2);
  }
};

class TDbConnectionFormTest : public TDbAdminWindowTest {
protected:
  // The program title set here is what the suggested profile takes as its name and database, as
  // the first test checks.
  void SetUp() override {
    TDbAdminWindowTest::SetUp();
    TDbMaintenance::SetProgramTitle(QStringLiteral("Varenta"));
  }
  // Waits until no background task is running before clearing the hooks, because a task may still
  // be inside a hook that captures a TGate local to the test; clearing them keeps one test's hooks
  // out of the next.
  void TearDown() override {
    EXPECT_TRUE(WaitFor([] { return TfrmDbConnection::ActiveBackgroundTasks() == 0; }));
    TfrmDbConnection::ServerListFunc() = {};
    TfrmDbConnection::DatabaseListFunc() = {};
    TfrmDbConnection::SetupWindowFunc() = {};
    TDbAdminWindowTest::TearDown();
  }
  // Tests check whether this file exists to prove that a refused or cancelled window wrote
  // nothing.
  QString FileName() const { return Folder.File(QStringLiteral("varenta_Polaczenia.dat")); }
  // Asks the layout instead of isVisible, because several tests check windows that were never
  // shown, where Qt reports every child as invisible.
  static bool Shown(QWidget* AControl) { return TAppLayoutItem::Of(AControl)->LayoutVisible(); }

  // Overrides this environment variable for the whole fixture, so files written and read in one
  // test see the same value.
  TEnvOverride Secret{"VARENTA_FILE_SECRET",
                      QByteArray("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff")};
};

// Covers a missing file opened through Execute and cancelled, then a damaged file loaded straight
// into a window.
TEST_F(TDbConnectionFormTest, MissingOrUnreadableFileOpensWithTheSuggestedProfile) {
  // a missing file, through the program's entry, cancelled: nothing is written
  int Shown = 0;
  // Runs while the window is modal and checks the suggested profile: one connection for SQL
  // Server, database equal to the program title, no server, and both default and selection at
  // index 0.
  TAppModal::SetResponder([&](QDialog& D) {
    auto& Form = dynamic_cast<TfrmDbConnection&>(D);
    ++Shown;
    EXPECT_EQ(Form.ConnectionCount(), 1);
    const TDbConnectionParams P = Form.Connections(0);
    EXPECT_EQ(P.Name, QStringLiteral("Varenta"));
    EXPECT_EQ(P.Provider, QStringLiteral("SQL Server"));
    EXPECT_EQ(P.Database, QStringLiteral("Varenta"));
    EXPECT_TRUE(P.Server.isEmpty());
    EXPECT_EQ(Form.DefaultIndex(), 0);
    EXPECT_EQ(Form.SelectedIndex(), 0);
    EXPECT_EQ(Form.StatusText(), cSuggestion);
    EXPECT_FALSE(Form.StatusIsError());
    EXPECT_EQ(Form.DefaultLabel()->text(), QStringLiteral("Domyślne: Varenta"));
    EXPECT_EQ(Form.FileLabel()->text(), QStringLiteral("Plik: varenta_Polaczenia.dat"));
    Form.CancelButton()->click();
    // Returning the result after Cancel lets Execute see the rejection, so it returns false and
    // the file is never created.
    return D.result();
  });
  EXPECT_FALSE(TfrmDbConnection::Execute(FileName()));
  EXPECT_EQ(Shown, 1);
  EXPECT_FALSE(QFileInfo::exists(FileName()));

  // a damaged file: the reason, then the suggestion
  Folder.Write(QStringLiteral("varenta_Polaczenia.dat"), QByteArray("\x00\x01\x02garbage", 10));
  // LoadFromFile on the 10 damaged bytes leaves no connections, an error status starting with the
  // read-failure prefix, and disabled editors because nothing is selected.
  TfrmDbConnection Form;
  Form.LoadFromFile(FileName());
  EXPECT_TRUE(Form.StatusText().startsWith(QStringLiteral("Nie można odczytać pliku połączeń: "))) << Form.StatusText().toStdString();
  EXPECT_TRUE(Form.StatusIsError());
  EXPECT_EQ(Form.ConnectionCount(), 0);
  EXPECT_EQ(Form.DefaultLabel()->text(), QStringLiteral("Domyślne: (brak)"));
  EXPECT_FALSE(Form.NameEdit()->isEnabled());
  // Adding the suggestion after a failed load replaces the error status with the plain suggestion.
  Form.AddSuggestedConnection();
  EXPECT_EQ(Form.Connections(0).Name, QStringLiteral("Varenta"));
  EXPECT_EQ(Form.StatusText(), cSuggestion);
}

TEST_F(TDbConnectionFormTest, AddingDeletingAndTheDefault) {
  WriteProfiles(FileName(),
                {Profile(QStringLiteral("Nowe połączenie"), QStringLiteral("SQLite")),
                 Profile(QStringLiteral("nowe połączenie 2"), QStringLiteral("SQLite")),
                 Profile(QStringLiteral("Biuro"), QStringLiteral("SQL Server"))},
                QStringLiteral("biuro"));
  TfrmDbConnection Form;
  Form.LoadFromFile(FileName());
  // The default is found as index 2 and selected; Set Default is disabled because the selected
  // profile already is the default.
  EXPECT_EQ(Form.DefaultIndex(), 2);
  EXPECT_EQ(Form.SelectedIndex(), 2);
  EXPECT_EQ(Form.NameEdit()->text(), QStringLiteral("Biuro"));
  EXPECT_FALSE(Form.SetDefaultButton()->isEnabled());
  // The new profile gets suffix 3 because "Nowe połączenie" and the lower-case "... 2" are both
  // taken; it defaults to SQL Server, and grid column 1 shows names while column 3 marks the
  // default row 2.
  Form.AddButtonControl()->click();
  EXPECT_EQ(Form.ConnectionCount(), 4);
  EXPECT_EQ(Form.SelectedIndex(), 3);
  EXPECT_EQ(Form.NameEdit()->text(), QStringLiteral("Nowe połączenie 3"));
  EXPECT_EQ(Form.ProviderBox()->currentText(), QStringLiteral("SQL Server"));
  EXPECT_EQ(GridValue(Form.ConnectionsView(), 3, 1).toString(), QStringLiteral("Nowe połączenie 3"));
  EXPECT_EQ(GridValue(Form.ConnectionsView(), 2, 3).toString(), QStringLiteral("tak"));

  // the default (before the added one) goes: the first one takes over
  Form.SelectConnection(2);
  // Deleting the default at index 2 passes the default to index 0; the selection stays at index 2,
  // which now holds the profile added above (formerly 3).
  Form.DeleteButton()->click();
  EXPECT_EQ(Form.DefaultIndex(), 0);
  EXPECT_EQ(Form.SelectedIndex(), 2);
  EXPECT_EQ(Form.NameEdit()->text(), QStringLiteral("Nowe połączenie 3"));
  EXPECT_EQ(Form.DefaultLabel()->text(), QStringLiteral("Domyślne: Nowe połączenie"));
  Form.SetDefaultButton()->click();
  EXPECT_EQ(Form.DefaultIndex(), 2);
  // one standing before the default moves it up
  Form.SelectConnection(0);
  // With the default at 2, deleting index 0 shifts the default down to 1 while the selection stays
  // at 0.
  Form.DeleteConnection();
  EXPECT_EQ(Form.DefaultIndex(), 1);
  EXPECT_EQ(Form.SelectedIndex(), 0);
  while (Form.ConnectionCount() > 0) Form.DeleteConnection();
  // With no profiles, both indexes are -1, every editor is disabled, and only Add and Save stay
  // usable.
  EXPECT_EQ(Form.DefaultIndex(), -1);
  EXPECT_EQ(Form.SelectedIndex(), -1);
  EXPECT_EQ(Form.DefaultLabel()->text(), QStringLiteral("Domyślne: (brak)"));
  for (QWidget* W : std::initializer_list<QWidget*>{Form.NameEdit(), Form.ProviderBox(), Form.ServerBox(),
                                                   Form.DatabaseBox(), Form.DeleteButton(), Form.TestButton(),
                                                   Form.FindServersButton(), Form.UserEdit()}) {
    EXPECT_FALSE(W->isEnabled()) << W->objectName().toStdString();
  }
  EXPECT_TRUE(Form.AddButtonControl()->isEnabled());
  EXPECT_TRUE(Form.SaveButton()->isEnabled());
  EXPECT_FALSE(Shown(Form.InstallServerButton()));
  EXPECT_FALSE(Shown(Form.CreateDatabaseButton()));
}

// Each case adds two profiles to an empty window, then selects the other one, so the test proves a
// refused Save moves the selection to the offending profile, returns to tab 0 and writes no file.
TEST_F(TDbConnectionFormTest, SaveRefusalsPointAtTheProfile) {
  struct TCase {
    QStringList Names;
    int Selected;
    const char* Message;
  };
  // Duplicates match ignoring case and are reported under the later name; a name of spaces counts
  // as empty and is numbered from 1; square brackets are refused.
  const TCase Cases[] = {
      {{QStringLiteral("Biuro"), QStringLiteral("BIURO")}, 1, "Nazwa \"BIURO\" jest użyta więcej niż raz."},
      {{QStringLiteral("Biuro"), QStringLiteral("   ")}, 1, "Połączenie nr 2: podaj nazwę."},
      {{QStringLiteral("Magazyn [1]"), QStringLiteral("Biuro")}, 0, "Nazwa \"Magazyn [1]\" nie może zawierać znaków [ ]."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Message);
    TfrmDbConnection Form;
    Form.LoadFromFile(FileName());
    for (const QString& Name : C.Names) {
      Form.AddConnection();
      Form.NameEdit()->setText(Name);
      // Qt's setText does not emit textEdited, so the signal is sent by hand for the window to
      // take the name into the profile.
      Form.NameEdit()->textEdited(Name);
    }
    // With two profiles, 1 - Selected picks the one that is not expected to be reported.
    Form.SelectConnection(1 - C.Selected);
    EXPECT_FALSE(Form.Save());
    EXPECT_EQ(Form.StatusText(), QString::fromUtf8(C.Message));
    EXPECT_TRUE(Form.StatusIsError());
    EXPECT_EQ(Form.SelectedIndex(), C.Selected);
    EXPECT_EQ(Form.Tabs()->TabIndex(), 0);
    EXPECT_FALSE(QFileInfo::exists(FileName()));
  }
  // A window with no file loaded refuses to save with its own message.
  TfrmDbConnection Form;
  EXPECT_FALSE(Form.Save());
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Nie wskazano pliku połączeń."));
}

TEST_F(TDbConnectionFormTest, ASaveLoadsBackEqual) {
  TDbConnectionParams Server = Profile(QStringLiteral("Biuro"), QStringLiteral("SQL Server"));
  Server.Server = QStringLiteral("SERWER\\QEL");
  Server.Port = 1433;
  Server.Database = QStringLiteral("Varenta");
  Server.UserName = QStringLiteral("sa");
  // The space, '#' and ';' in the password and the CR LF in the options test that the file format
  // keeps such characters.
  Server.Password = QStringLiteral("Ta jne#1;x");
  Server.SpecificOptions = QStringLiteral("SQL Server.Provider=prDirect\r\nApplicationName=Varenta");
  WriteProfiles(FileName(), {Profile(QStringLiteral("Stare"), QStringLiteral("SQLite")), Server}, QStringLiteral("Stare"));

  TAppModal::SetResponder([&](QDialog& D) {
    auto& Form = dynamic_cast<TfrmDbConnection&>(D);
    EXPECT_EQ(Form.SelectedIndex(), 0);
    // The first profile is selected because it is the file's default; deleting it makes "Biuro"
    // the selection.
    Form.DeleteConnection(); // removed in the window: gone from the file
    EXPECT_EQ(Form.NameEdit()->text(), QStringLiteral("Biuro"));
    EXPECT_EQ(Form.PasswordEdit()->echoMode(), QLineEdit::Password);
    Form.ShowPasswordBox()->setChecked(true);
    EXPECT_EQ(Form.PasswordEdit()->echoMode(), QLineEdit::Normal);
    Form.AddConnection();
    // Leading and trailing spaces in the name and database are trimmed on save, as the read-back
    // checks show.
    Form.NameEdit()->setText(QStringLiteral("  Lokalna  "));
    Form.NameEdit()->textEdited(Form.NameEdit()->text());
    Form.ProviderBox()->setCurrentText(QStringLiteral("SQLite"));
    Form.DatabaseBox()->setEditText(QStringLiteral(" /dane/varenta.db "));
    Form.OptionsMemo()->setPlainText(QStringLiteral("SQLite.ForeignKeys=True\n"));
    Form.SetDefaultConnection();
    Form.SaveButton()->click();
    EXPECT_EQ(Form.StatusText(), QStringLiteral("Zapisano połączenia: 2."));
    return D.result();
  });
  // Execute returns true after the window saved; the file is then read back with
  // TDbConnectionConfig.
  EXPECT_TRUE(TfrmDbConnection::Execute(FileName()));

  TDbConnectionConfig Config;
  Config.LoadFromFile(FileName());
  ASSERT_EQ(Config.Count(), 2);
  EXPECT_EQ(Config.DefaultName(), QStringLiteral("Lokalna"));
  const TDbConnectionParams Read = Config.GetItem(0);
  EXPECT_EQ(Read.Name, Server.Name);
  EXPECT_EQ(Read.Provider, Server.Provider);
  EXPECT_EQ(Read.Server, Server.Server);
  EXPECT_EQ(Read.Port, Server.Port);
  EXPECT_EQ(Read.Database, Server.Database);
  EXPECT_EQ(Read.UserName, Server.UserName);
  EXPECT_EQ(Read.Password, Server.Password);
  // Options are compared trimmed, since the stored text may end with an extra line break.
  EXPECT_EQ(Read.SpecificOptions.trimmed(), Server.SpecificOptions);
  const TDbConnectionParams Local = Config.GetItem(1);
  EXPECT_EQ(Local.Provider, QStringLiteral("SQLite"));
  EXPECT_EQ(Local.Database, QStringLiteral("/dane/varenta.db"));
  EXPECT_EQ(Local.SpecificOptions.trimmed(), QStringLiteral("SQLite.ForeignKeys=True"));
}

TEST_F(TDbConnectionFormTest, ProvidersDecideWhatTheEditorsOffer) {
  TfrmDbConnection Form;
  Form.LoadFromFile(FileName());
  Form.AddConnection();
  // Shown so that layout visibility is computed for a displayed window.
  Form.show();
  EXPECT_TRUE(Shown(Form.InstallServerButton()));
  EXPECT_TRUE(Shown(Form.CreateDatabaseButton()));
  EXPECT_TRUE(Shown(Form.WindowsAuthBox()));
  EXPECT_TRUE(Form.FindServersButton()->isEnabled());
  // Windows authentication disables the user, password and show-password editors and is written
  // straight into the profile.
  Form.WindowsAuthBox()->setChecked(true);
  for (QWidget* W : std::initializer_list<QWidget*>{Form.UserEdit(), Form.PasswordEdit(), Form.ShowPasswordBox()})
    EXPECT_FALSE(W->isEnabled()) << W->objectName().toStdString();
  EXPECT_TRUE(Form.Connections(0).WindowsAuthentication);

  // Switching to SQLite hides the SQL Server-only controls, disables server search, enables the
  // user editor again and clears the Windows-authentication flag.
  Form.ProviderBox()->setCurrentText(QStringLiteral("SQLite"));
  EXPECT_FALSE(Shown(Form.InstallServerButton()));
  EXPECT_FALSE(Shown(Form.CreateDatabaseButton()));
  EXPECT_FALSE(Shown(Form.WindowsAuthBox()));
  EXPECT_FALSE(Form.FindServersButton()->isEnabled());
  EXPECT_TRUE(Form.UserEdit()->isEnabled());
  EXPECT_FALSE(Form.Connections(0).WindowsAuthentication); // not for a provider without it

  // the browse button puts the chosen file (that need not exist) into the database field
  const QString Chosen = Folder.File(QStringLiteral("nowa.db"));
  // The window must open a non-native dialog, which is what lets the responder receive it as a
  // QDialog and select a file that does not exist.
  TAppModal::SetResponder([&](QDialog& D) {
    auto& Dialog = dynamic_cast<QFileDialog&>(D);
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Wybierz plik bazy danych"));
    EXPECT_TRUE(Dialog.testOption(QFileDialog::DontUseNativeDialog));
    Dialog.selectFile(Chosen);
    return static_cast<int>(QDialog::Accepted);
  });
  Form.BrowseDatabaseButton()->click();
  EXPECT_EQ(Form.Connections(0).Database, Chosen);

  // Called directly with SQLite, each action only sets a refusal status instead of starting any
  // work.
  Form.FindServers();
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Typ bazy \"SQLite\" nie obsługuje wyszukiwania serwerów."));
  Form.LoadDatabases();
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Dla typu bazy \"SQLite\" nie można pobrać listy baz danych."));
  Form.InstallSqlServer();
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Wybierz połączenie z typem bazy SQL Server, aby zainstalować serwer."));
}

TEST_F(TDbConnectionFormTest, ServerSearchAnsweredOrNot) {
  struct TCase {
    bool Answers;
    const char* Status;
    bool Error;
  };
  for (const TCase& C : {TCase{true, "Znalezione serwery (SQL Server): 2 - wybierz z listy pola Serwer.", false},
                         TCase{false, "Nie znaleziono serwerów (SQL Server) w sieci.", true}}) {
    SCOPED_TRACE(C.Status);
    std::unique_ptr<TBrowserResponder> Responder;
    TSqlBrowserTarget Target;
    // The answering case serves one browser reply listing two instances; the silent case binds a
    // loopback UDP port on a free port chosen by the system.
    if (C.Answers) {
      Responder = std::make_unique<TBrowserResponder>(std::vector<QByteArray>{
          BrowserResponse("ServerName;MAGAZYN;InstanceName;QEL;;ServerName;BIURO;InstanceName;MSSQLSERVER;;")});
      Target = Responder->Target();
    } else {
      TUdpSocket Silent;
      Silent.Open();
      Silent.Bind(QStringLiteral("127.0.0.1"), 0);
      Target = {QStringLiteral("127.0.0.1"), Silent.LocalPort()};
    }
    // Routes the window's search to the single target with a limit of 300, instead of the hook's
    // default.
    TfrmDbConnection::ServerListFunc() = [Target](const QString& AProvider, QStringList& AList, QString& AError) {
      return TdmDatabase::GetServerList(AProvider, AList, AError, {Target}, 300);
    };
    TfrmDbConnection Form;
    Form.LoadFromFile(FileName());
    Form.AddConnection();
    // The click starts a background search: the busy flag is set, the button is disabled and an
    // in-progress status is shown until the worker finishes.
    Form.FindServersButton()->click();
    EXPECT_TRUE(Form.IsSearchingServers());
    EXPECT_FALSE(Form.FindServersButton()->isEnabled());
    EXPECT_EQ(Form.StatusText(), QStringLiteral("Wyszukiwanie serwerów (SQL Server)..."));
    ASSERT_TRUE(WaitFor([&] { return !Form.IsSearchingServers(); }));
    EXPECT_EQ(Form.StatusText(), QString::fromUtf8(C.Status));
    EXPECT_EQ(Form.StatusIsError(), C.Error);
    // The list box gets the two instances from the reply, or stays empty when nothing answered.
    EXPECT_EQ(Form.ServerBox()->count(), C.Answers ? 2 : 0);
    EXPECT_TRUE(Form.FindServersButton()->isEnabled());
  }
}

TEST_F(TDbConnectionFormTest, LateListsAreDropped) {
  TGate Gate;
  // Blocks the server search until the test opens the gate, so the window can be changed while the
  // search is still running.
  TfrmDbConnection::ServerListFunc() = [&Gate](const QString&, QStringList& AList, QString&) {
    Gate.Wait();
    AList = {QStringLiteral("SERWER")};
    return true;
  };
  {
    // another provider chosen while searching
    TfrmDbConnection Form;
    Form.LoadFromFile(FileName());
    Form.AddConnection();
    Form.FindServers();
    ASSERT_TRUE(WaitFor([&] { return Gate.Entered.load(); }));
    // The provider changes while the worker is blocked; after release, the result is dropped with
    // a status naming the old provider, and the server list stays empty.
    Form.ProviderBox()->setCurrentText(QStringLiteral("SQLite"));
    Gate.Open = true;
    ASSERT_TRUE(WaitFor([&] { return !Form.IsSearchingServers(); }));
    EXPECT_EQ(Form.StatusText(),
              QStringLiteral("Wyszukiwanie serwerów (SQL Server) zakończone, ale wybrano inny typ bazy."));
    EXPECT_EQ(Form.ServerBox()->count(), 0);
  }
  {
    // the window is gone before the answer
    Gate.Open = false;
    Gate.Entered = false;
    // Held in a unique_ptr so the window can be destroyed while its search is still running.
    auto Form = std::make_unique<TfrmDbConnection>();
    Form->LoadFromFile(FileName());
    Form->AddConnection();
    Form->FindServers();
    ASSERT_TRUE(WaitFor([&] { return Gate.Entered.load(); }));
    // The shared_ptr keeps the token alive after the window is gone, so the test can see that
    // destroying the window cancelled it.
    const std::shared_ptr<IServerSearchToken> Token = Form->SearchToken();
    EXPECT_EQ(TfrmDbConnection::ActiveBackgroundTasks(), 1);
    Form.reset();
    EXPECT_TRUE(Token->IsCancelled());
    Gate.Open = true;
    EXPECT_TRUE(WaitFor([] { return TfrmDbConnection::ActiveBackgroundTasks() == 0; }));
  }
  {
    // the server changed while its databases were read
    TGate Databases;
    // Blocks the database list the same way, while Databases.Open is still false.
    TfrmDbConnection::DatabaseListFunc() = [&Databases](const TDbConnectionParams&, QStringList& AList, QString&) {
      Databases.Wait();
      AList = {QStringLiteral("Varenta"), QStringLiteral("Firma")};
      return true;
    };
    TfrmDbConnection Form;
    Form.LoadFromFile(FileName());
    Form.AddConnection();
    // Typing a server starts a database load on its own, and the status names that server.
    Form.ServerBox()->setEditText(QStringLiteral("A"));
    EXPECT_TRUE(Form.IsLoadingDatabases());
    EXPECT_EQ(Form.StatusText(), QStringLiteral("Pobieranie listy baz danych z serwera A..."));
    ASSERT_TRUE(WaitFor([&] { return Databases.Entered.load(); }));
    // The server changes to B while A's list is still being read; the late list is dropped, so the
    // box stays empty and the status still names A.
    Form.ServerBox()->setEditText(QStringLiteral("B"));
    Databases.Open = true;
    ASSERT_TRUE(WaitFor([&] { return !Form.IsLoadingDatabases(); }));
    EXPECT_EQ(Form.DatabaseBox()->count(), 0);
    EXPECT_EQ(Form.StatusText(), QStringLiteral("Pobieranie listy baz danych z serwera A..."));
    // the same server again: the list arrives
    Databases.Entered = false;
    Form.DatabaseBox()->showPopup();
    ASSERT_TRUE(WaitFor([&] { return !Form.IsLoadingDatabases(); }));
    Form.DatabaseBox()->hidePopup();
    EXPECT_EQ(Form.DatabaseBox()->count(), 2);
    EXPECT_EQ(Form.StatusText(), QStringLiteral("Bazy danych na serwerze B: 2 - wybierz z listy pola Baza danych."));
  }
}

TEST_F(TDbConnectionFormTest, MissingDatabaseOnAScriptedServer) {
  TScriptedSqlServer Server;
  TfrmDbConnection Form;
  Form.LoadFromFile(FileName());
  Form.AddSuggestedConnection();
  // Setting the server starts a database load; the test waits for it to end before scripting the
  // server.
  Form.ServerBox()->setEditText(QStringLiteral("SERWER"));
  ASSERT_TRUE(WaitFor([&] { return !Form.IsLoadingDatabases(); }));
  // The next connect fails with a missing-database message and the existence count returns 0, so
  // the test reports the database as missing and points at Create Database.
  Server.FailNextConnect(QStringLiteral("Cannot open database \"Varenta\" requested by the login."));
  Server.Expect(QStringLiteral("SELECT COUNT(*) FROM sys.databases WHERE name = ?")).Scalar(0);
  EXPECT_FALSE(Form.TestConnection());
  EXPECT_EQ(Form.StatusText(),
            QStringLiteral("Baza Varenta nie istnieje na serwerze SERWER - kliknij „Utwórz bazę”, aby ją założyć."));
  EXPECT_TRUE(Form.StatusIsError());

  // "Utwórz bazę" when it is missing, and when it exists by now
  Server.Expect(QStringLiteral("SELECT COUNT(*) FROM sys.databases WHERE name = ?")).Scalar(0);
  Server.Expect(QStringLiteral("SELECT COUNT(*) FROM sys.databases WHERE name = ?")).Scalar(0);
  Server.Expect(QStringLiteral("CREATE DATABASE [Varenta] COLLATE Polish_CI_AS"));
  // The typed "Inna" is not used: the database is created under the program title and written back
  // into the profile.
  Form.DatabaseBox()->setEditText(QStringLiteral("Inna"));
  EXPECT_TRUE(Form.CreateDatabase());
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Utworzono bazę Varenta (sortowanie Polish_CI_AS). Tabele program utworzy "
                                              "przy pierwszym połączeniu."));
  EXPECT_EQ(Form.Connections(0).Database, QStringLiteral("Varenta"));
  // The second create finds the database already there, only selects it, and issues no second
  // CREATE.
  Server.Expect(QStringLiteral("SELECT COUNT(*) FROM sys.databases WHERE name = ?")).Scalar(1);
  EXPECT_TRUE(Form.CreateDatabase());
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Baza Varenta już istnieje na serwerze SERWER - wybrano ją w połączeniu."));
  EXPECT_EQ(Server.Matching(QStringLiteral("CREATE DATABASE")).size(), 1u);

  // a connection that works
  EXPECT_TRUE(Form.TestConnection());
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Połączenie \"Varenta\" działa poprawnie."));
  // Clearing the server starts a new load; after it ends, Create Database refuses and asks for a
  // server.
  Form.ServerBox()->setEditText(QString());
  ASSERT_TRUE(WaitFor([&] { return !Form.IsLoadingDatabases(); }));
  EXPECT_FALSE(Form.CreateDatabase());
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Podaj serwer, na którym ma powstać baza danych."));
}

TEST_F(TDbConnectionFormTest, AnInstalledServerFillsTheSelectedProfile) {
  // Stands in for the setup window: it fills provider, server, credentials and options and returns
  // true with a message.
  TfrmDbConnection::SetupWindowFunc() = [](TDbConnectionParams& AParams, QString& AMessage) {
    AParams.Provider = QStringLiteral("SQL Server");
    AParams.Server = QStringLiteral("KOMPUTER\\QEL");
    AParams.UserName = QStringLiteral("sa");
    AParams.Password = QStringLiteral("Tajne#Haslo1");
    AParams.SpecificOptions = QStringLiteral("SQL Server.Provider=prDirect");
    AMessage = QStringLiteral("SQL Server 2022 Express (instancja QEL) został zainstalowany.");
    return true;
  };
  TfrmDbConnection Form;
  Form.LoadFromFile(FileName());
  Form.AddSuggestedConnection();
  // Windows authentication, port 1500 and options are set before installing, to show what the
  // install keeps and what it replaces.
  Form.WindowsAuthBox()->setChecked(true);
  Form.PortEdit()->setValue(1500);
  Form.OptionsMemo()->setPlainText(QStringLiteral("ApplicationName=Varenta"));
  Form.InstallServerButton()->click();
  const TDbConnectionParams P = Form.Connections(0);
  EXPECT_EQ(P.Name, QStringLiteral("Varenta"));
  EXPECT_EQ(P.Database, QStringLiteral("Varenta"));
  EXPECT_EQ(P.Server, QStringLiteral("KOMPUTER\\QEL"));
  // The install resets the port to 0 and clears Windows authentication, keeps name and database,
  // and appends the hook's options to the existing ones with CR LF.
  EXPECT_EQ(P.Port, 0);
  EXPECT_EQ(P.UserName, QStringLiteral("sa"));
  EXPECT_EQ(P.Password, QStringLiteral("Tajne#Haslo1"));
  EXPECT_FALSE(P.WindowsAuthentication);
  EXPECT_EQ(P.SpecificOptions, QStringLiteral("ApplicationName=Varenta\r\nSQL Server.Provider=prDirect"));
  EXPECT_EQ(Form.StatusText(), QStringLiteral("SQL Server 2022 Express (instancja QEL) został zainstalowany."));
  // a refusal of the setup window is shown as an error
  TfrmDbConnection::SetupWindowFunc() = [](TDbConnectionParams&, QString& AMessage) {
    AMessage = QStringLiteral("Instalację przerwano.");
    return false;
  };
  Form.InstallSqlServer();
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Instalację przerwano."));
  EXPECT_TRUE(Form.StatusIsError());
}

} // namespace

namespace {

// Pictures of the window for a look (VARENTA_DB_ADMIN_PNG names the folder): light and dark, 100 and 150 %,
// 1100 px wide and a 800 x 480 screen.
TEST_F(TDbConnectionFormTest, DrawnForALook) {
  // Skipped unless this variable names a folder for the pictures.
  const QString Pictures = qEnvironmentVariable("VARENTA_DB_ADMIN_PNG");
  if (Pictures.isEmpty()) GTEST_SKIP() << "VARENTA_DB_ADMIN_PNG not set";
  TDbConnectionParams Local = Profile(QStringLiteral("Varenta - baza lokalna"), QStringLiteral("SQLite"));
  Local.Database = QStringLiteral("/home/magazyn/Dokumenty/QEL Software/Varenta/Varenta.db");
  TDbConnectionParams Office = Profile(QStringLiteral("Biuro"), QStringLiteral("SQL Server"));
  Office.Server = QStringLiteral("SERWER\\QEL");
  Office.Database = QStringLiteral("Varenta");
  Office.UserName = QStringLiteral("sa");
  WriteProfiles(FileName(), {Local, Office}, QStringLiteral("Biuro"));
  // Eight pictures: two scales, light and dark, two window sizes.
  for (const int Scale : {100, 150})
    for (const bool Dark : {false, true})
      for (const QSize Size : {QSize(1100, 640), QSize(800, 480)}) {
        TAppTheme::SetMode(Dark ? tmDark : tmLight, false);
        TAppScale::SetScale(Scale, false);
        TfrmDbConnection Form;
        Form.LoadFromFile(FileName());
        Form.SetStatus(QStringLiteral("Połączenie \"Biuro\" działa poprawnie."), false);
        // Dark pictures show the second tab, so both tabs get drawn.
        if (Dark) Form.Tabs()->SetTabIndex(1);
        Form.show();
        // The minimum size is cleared again before the second resize, after events have been
        // processed, so a minimum raised while those events ran cannot keep the window larger than
        // Size.
        Form.setMinimumSize(0, 0);
        Form.resize(Size);
        QCoreApplication::processEvents();
        Form.setMinimumSize(0, 0);
        Form.resize(Size);
        QCoreApplication::processEvents();
        // Files are named connections-scale-theme-width.png inside the chosen folder.
        ASSERT_TRUE(Form.grab().save(QStringLiteral("%1/connections-%2-%3-%4.png")
                                         .arg(Pictures, QString::number(Scale), Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                              QString::number(Size.width()))));
        Form.hide();
      }
}

} // namespace
