// The program settings window offscreen over program parameters in a SQLite file: its pages by the
// options, saving in order, the mail account and its test message through a real SMTP server on
// 127.0.0.1, and the backup page over a backup service of the test's own.
#include "db/uProgramParameters.h"
#include "mail/uMailSettings.h"
#include "mail/uSmtpMailSender.h"
#include "platform/uDbConnection.h"
#include "shell/uCeidgSettings.h"
#include "shell/uExchangeRateSettings.h"
#include "shell/uKsefStatusSettings.h"
#include "shell/uProgramSettingsForm.h"
#include "shell/uWhiteListSettings.h"
#include "tests/support/uTestDatabase.h"
#include "uSmtpTestServer.h"
#include "uStartupTestSupport.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppExitGuard.h"
#include "ui/uAppFolderPick.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

// A port of 127.0.0.1 that nothing listens on: bound once by the system's choice, then let go.
int ClosedPort() {
  const int socketId = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  // sin_port is still 0 from the value-initialised address, so bind lets the system pick a free
  // loopback port, and getsockname writes that chosen port back into address.
  bind(socketId, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(socketId, reinterpret_cast<sockaddr*>(&address), &size);
  // Closing the socket frees the port, so a connection to it is refused unless another process
  // takes the port in the meantime; the mail test at the end of this file relies on that refusal.
  close(socketId);
  // sin_port is in network byte order, so ntohs turns it into the port number that the spin box
  // takes.
  return ntohs(address.sin_port);
}

// The backup service as the window sees it, answering from its fields and noting the calls.
class TTestBackup : public IProgramSettingsBackup {
public:
  // Only these two provider names count as supported; the backup test uses "SQL Server Compact" to
  // show that any other name hides the page.
  bool IsSupportedProvider(const QString& AProvider) const override {
    return AProvider == QStringLiteral("SQL Server") || AProvider == QStringLiteral("SQLite");
  }
  // The weekly case breaks out of the switch to the shared last return, so pbfWeekly and any other
  // value both get the weekly caption; the backup page test checks it as item 2 of the frequency
  // list.
  QString FrequencyCaption(TProgramBackupFrequency AFrequency) const override {
    switch (AFrequency) {
    case pbfEveryClose:
      return QStringLiteral("Przy każdym zamknięciu programu");
    case pbfDaily:
      return QStringLiteral("Raz dziennie (przy zamknięciu programu)");
    case pbfWeekly:
      break;
    }
    return QStringLiteral("Raz w tygodniu (przy zamknięciu programu)");
  }
  // Returns Stored as it is, so a test sets Stored.Enabled or Stored.KeepCount before Open to
  // choose what the page loads.
  TProgramBackupSettings LoadSettings(TProgramParameters*) const override { return Stored; }
  // The override is const, which is why Saved is mutable; each save by the window adds one entry,
  // so an empty Saved proves nothing was written.
  void SaveSettings(TProgramParameters*, const TProgramBackupSettings& ASettings) const override {
    Saved.push_back(ASettings);
  }
  // An empty Invalid lets the backup fields through; a non-empty text becomes the window's status,
  // and the window focuses the field that belongs to that message.
  QString Validate(const TProgramBackupSettings&) const override { return Invalid; }
  // Records the folder the window asked about and reports success only while LastError is empty,
  // so setting LastError makes the window show the read error instead of a date.
  bool LastBackupTime(const TDbConnectionParams&, const QString& ADirectory, QDateTime& ATime,
                      QString& AError) const override {
    AskedFolder = ADirectory;
    ATime = Last;
    AError = LastError;
    return LastError.isEmpty();
  }
  // Only the dates are written, so Last on 2024-05-02 and the form clock on 2024-05-06 give
  // "Ostatnia kopia: 2024-05-02 (teraz 2024-05-06)".
  QString LastBackupText(const QDateTime& ATime, const QDateTime& ANow) const override {
    return QStringLiteral("Ostatnia kopia: ") + ATime.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" (teraz ") +
           ANow.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(")");
  }
  // The default folder is "Kopie" beside the database file; with Varenta.db in the test folder
  // this is Folder.File("Kopie"), the path the SQLite note shows.
  QString SqliteDefaultDirectory(const QString& ADatabaseFile) const override {
    return QFileInfo(ADatabaseFile).absolutePath() + QStringLiteral("/Kopie");
  }
  // A fixed path that the SQL Server note shows as the folder for ZIP copies.
  QString ZipDefaultDirectory() const override { return QStringLiteral("/var/lib/qel/Kopie"); }
  // Each run is recorded with the settings the window built from its fields, and the answer is
  // whatever Result holds at that moment.
  TProgramBackupResult RunBackup(const TDbConnectionParams&, const TProgramBackupSettings& ASettings) override {
    Runs.push_back(ASettings);
    return Result;
  }

  // Read on every Open through LoadSettings, so a change takes effect only in the next window.
  TProgramBackupSettings Stored;
  mutable std::vector<TProgramBackupSettings> Saved;
  QString Invalid;
  // Four days before the form clock of 2024-05-06, so the "last backup" label has a known date.
  QDateTime Last = QDateTime(QDate(2024, 5, 2), QTime(18, 0));
  QString LastError;
  mutable QString AskedFolder;
  std::vector<TProgramBackupSettings> Runs;
  // A successful run by default; the typed-fields test swaps in a failure to check the error
  // status.
  TProgramBackupResult Result{true, QStringLiteral("Wykonano kopię bazy danych.")};
};

// Each test gets a fresh SQLite parameters file, a fresh backup service and at most one open
// window at a time.
class ProgramSettingsFormTest : public TStartupTest {
protected:
  void SetUp() override {
    TStartupTest::SetUp();
    // The database file lives in the per-test folder; the parameter table is then created in it so
    // Parameters can be read and written.
    OpenTestDatabase(Connection, Folder.File(QStringLiteral("parametry.db")), true);
    // Without this table no parameter can be stored; the save-failure test drops it on purpose to
    // make the write fail.
    Connection.ExecSQL(ProgramParametersTableSql(Connection));
    // A new service per test, so Saved, Runs and AskedFolder start empty.
    Backup = std::make_shared<TTestBackup>();
  }
  void TearDown() override {
    // The window goes first, before the base teardown, and the mail sender factory and folder-pick
    // dialog are reset so no later test inherits them.
    Form.reset();
    MailSenderFactory = nullptr;
    TPickAction::SetDialog({});
    TStartupTest::TearDown();
  }

  // Each call replaces the previous window, destroying it, so a test can reopen the form with new
  // options or after changing stored values.
  TfrmProgramSettings& Open(const TProgramSettingsOptions& AOptions) {
    Form = std::make_unique<TfrmProgramSettings>();
    // A fixed clock keeps the "now" date in the last-backup text stable at 2024-05-06.
    Form->Clock = [] { return QDateTime(QDate(2024, 5, 6), QTime(9, 0)); };
    Form->Initialize(AOptions);
    Form->show();
    // Processing pending events after show lets the window finish its layout and focus before the
    // test looks at controls.
    QCoreApplication::processEvents();
    return *Form;
  }
  // Only Parameters is set, which is enough for the mail page to appear next to the appearance
  // page.
  TProgramSettingsOptions WithParameters() {
    TProgramSettingsOptions options;
    options.Parameters = &Parameters;
    return options;
  }
  TProgramSettingsOptions WithBackup(const QString& AProvider, bool ACanEdit) {
    TProgramSettingsOptions options = WithParameters();
    options.ConnectionParams.Provider = AProvider;
    // The database file sits in the test folder, so the SQLite default backup folder resolves to
    // Folder.File("Kopie").
    options.ConnectionParams.Database = Folder.File(QStringLiteral("Varenta.db"));
    options.CanEditBackup = ACanEdit;
    options.Backup = Backup;
    return options;
  }
  template <class T>
  T* Find(const char* AName) const {
    // A missing child fails the test with its object name but is still returned as null to the
    // caller.
    T* control = Form->findChild<T*>(QString::fromLatin1(AName));
    EXPECT_NE(control, nullptr) << AName;
    return control;
  }
  // Tabs hidden by the options are skipped, so the list holds the visible pages in tab order.
  QStringList ShownPages() const {
    QStringList pages;
    QTabWidget* tabs = Form->Pages()->Tabs();
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isTabVisible(i)) pages << tabs->tabText(i);
    return pages;
  }
  QString Text(const char* ALabel) const { return Find<QLabel>(ALabel)->text(); }
  // Asks the app layout whether the control is shown, not the widget's own visibility.
  bool Shown(QWidget* AControl) const { return TAppLayoutItem::Of(AControl)->LayoutVisible(); }
  QWidget* Focused() const { return Form->focusWidget(); }
  // True when any raw settings key ends with the name, so a false result shows that Save wrote
  // nothing under that name.
  static bool HasRaw(const QString& AName) {
    for (const QString& key : RawSettings()->allKeys())
      if (key.endsWith(AName)) return true;
    return false;
  }
  // Stores account 0 as saved by an administrator; an empty password also leaves the user name
  // empty.
  void StoreAccount(const QString& APassword) {
    TMailSettings account;
    account.Host = QStringLiteral("smtp.firma.pl");
    account.Port = 587;
    account.UseSsl = true;
    account.UserName = APassword.isEmpty() ? QString() : QStringLiteral("biuro");
    account.Password = APassword;
    account.FromAddress = QStringLiteral("biuro@firma.pl");
    account.FromName = QStringLiteral("Hurtownia");
    account.SavedByAdmin = true;
    TMailSettingsStore::Save(&Parameters, 0, account);
  }
  // The load error is discarded; the tests compare only the loaded fields.
  TMailSettings StoredAccount() const {
    QString error;
    return TMailSettingsStore::Load(&Parameters, 0, error);
  }

  TDbConnection Connection;
  TProgramParameters Parameters{&Connection};
  std::shared_ptr<TTestBackup> Backup;
  std::unique_ptr<TfrmProgramSettings> Form;
};

TEST_F(ProgramSettingsFormTest, WithoutOptionsOnlyTheAppearancePageShows) {
  // Scale 125 is set before Execute so the scale box must show "125%".
  TAppScale::SetScale(125, false);
  int shown = 0;
  // The responder stands in for the modal loop and checks the window Execute built with no
  // options.
  TAppModal::SetResponder([&shown](QDialog& ADialog) {
    auto& form = dynamic_cast<TfrmProgramSettings&>(ADialog);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Parametry programu"));
    EXPECT_EQ(form.Pages()->VisibleTabCount(), 1);
    EXPECT_EQ(form.Pages()->Tabs()->tabText(0), QStringLiteral("Wygląd"));
    EXPECT_EQ(form.findChild<TAppComboBox*>(QStringLiteral("cbScale"))->currentText(), QStringLiteral("125%"));
    EXPECT_EQ(form.findChild<TAppComboBox*>(QStringLiteral("cbTheme"))->currentIndex(), TAppTheme::Mode());
    ++shown;
    // Answering cancel makes Execute return false, and the counter proves the responder ran
    // exactly once.
    return static_cast<int>(mrCancel);
  });
  EXPECT_FALSE(TfrmProgramSettings::Execute());
  EXPECT_EQ(shown, 1);
  // Without parameters the other pages stay away whatever the flags say.
  TProgramSettingsOptions options;
  // Every page flag is on and a backup service is given, but with Parameters unset only the
  // appearance page may appear.
  options.WhiteList = options.Registries = options.ExchangeRates = options.Ksef = true;
  options.Backup = Backup;
  options.ConnectionParams.Provider = QStringLiteral("SQLite");
  // BackupAvailable is false here even with a service and a supported provider, as Parameters is
  // unset.
  EXPECT_FALSE(options.BackupAvailable());
  Open(options);
  EXPECT_EQ(ShownPages(), QStringList{QStringLiteral("Wygląd")});
}

TEST_F(ProgramSettingsFormTest, SavingStoresScaleAndOnlyWhatChanged) {
  Open(TProgramSettingsOptions());
  // Index 1 of the scale list is 125%, the value the status and StoredScale then show.
  Find<TAppComboBox>("cbScale")->setCurrentIndex(1);
  ASSERT_TRUE(Form->Save());
  EXPECT_EQ(Form->StatusText(),
            QStringLiteral("Zapisano. Wielkość okien: 125%, motyw: Jak Windows, zamykanie programu: tylko przez użytkownika."));
  EXPECT_FALSE(Form->StatusIsError());
  EXPECT_EQ(TAppScale::StoredScale(), 125);
  // Theme and idle time were not touched, so no raw key for them may exist after the first save.
  EXPECT_FALSE(HasRaw(QStringLiteral("TrybWygladu")));
  EXPECT_FALSE(HasRaw(QStringLiteral("BezczynnoscMinuty")));

  // The theme box index matches the tmLight value, and the idle spin box is set to 15 minutes for
  // the second save.
  Find<TAppComboBox>("cbTheme")->setCurrentIndex(tmLight);
  Find<QSpinBox>("seIdleMinutes")->setValue(15);
  ASSERT_TRUE(Form->Save());
  EXPECT_EQ(Form->StatusText(),
            QStringLiteral("Zapisano. Wielkość okien: 125%, motyw: Jasny, zamykanie programu: po 15 min bezczynności."));
  EXPECT_EQ(TAppTheme::StoredMode(), tmLight);
  EXPECT_EQ(TAppExitGuard::IdleMinutes(), 15);

  // Index -1 leaves no scale chosen, which Save rejects with an error status.
  Find<TAppComboBox>("cbScale")->setCurrentIndex(-1);
  EXPECT_FALSE(Form->Save());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Wybierz wielkość okien."));
  EXPECT_TRUE(Form->StatusIsError());
}

TEST_F(ProgramSettingsFormTest, SaveClosesTheWindowAndAFailedWriteKeepsItOpen) {
  // An administrator may edit the mail account, so the server and sender typed by the responder
  // are stored.
  CurrentUserIsAdmin = true;
  TAppModal::SetResponder([this](QDialog& ADialog) {
    ADialog.findChild<QLineEdit*>(QStringLiteral("edMailServer"))->setText(QStringLiteral("smtp.firma.pl"));
    ADialog.findChild<QLineEdit*>(QStringLiteral("edMailFromAddress"))->setText(QStringLiteral("biuro@firma.pl"));
    // Clicking Save inside the modal loop must close the window with an accepted result, which
    // Execute returns as true.
    ADialog.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
    return ADialog.result();
  });
  EXPECT_TRUE(TfrmProgramSettings::Execute(WithParameters()));
  EXPECT_EQ(StoredAccount().Host, QStringLiteral("smtp.firma.pl"));

  QString status;
  bool open = false;
  TAppModal::SetResponder([this, &status, &open](QDialog& ADialog) {
    auto& form = dynamic_cast<TfrmProgramSettings&>(ADialog);
    // Dropping the parameter table makes the next write fail while the window is still open.
    Connection.ExecSQL(QStringLiteral("DROP TABLE parametr_programu"));
    form.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
    status = form.StatusText();
    // The window counts as left open when it is still visible and no result was set.
    open = form.isVisible() && form.result() == 0;
    return static_cast<int>(mrCancel);
  });
  EXPECT_FALSE(TfrmProgramSettings::Execute(WithParameters()));
  EXPECT_TRUE(status.startsWith(QStringLiteral("Nie udało się zapisać parametrów: "))) << status.toStdString();
  // The status must carry the database error after its fixed prefix, not just the prefix.
  EXPECT_GT(status.size(), 40);
  EXPECT_TRUE(open);
}

TEST_F(ProgramSettingsFormTest, ReadOnlyOptionalPagesAreDisabledWithTheirNotes) {
  // Stored values are written before Open so the read-only pages show them.
  SaveCeidgToken(&Parameters, QStringLiteral("token-123"));
  TWhiteListSettings whiteList;
  whiteList.DataDirectory = QStringLiteral("/srv/qel");
  whiteList.AutoDownload = false;
  SaveWhiteListSettings(&Parameters, whiteList);
  SaveRatesBackgroundCheck(&Parameters, true);
  // The page flags are on but none of the CanEdit flags, so every optional page is read-only.
  TProgramSettingsOptions options = WithParameters();
  options.WhiteList = options.Registries = options.ExchangeRates = options.Ksef = true;
  Open(options);
  EXPECT_EQ(ShownPages(), (QStringList{QStringLiteral("Wygląd"), QStringLiteral("Biała lista VAT (plik płaski MF)"),
                                       QStringLiteral("Kursy walut"), QStringLiteral("Poczta e-mail"), QStringLiteral("KSeF"),
                                       QStringLiteral("Dane z rejestrów (CEIDG)")}));
  EXPECT_EQ(Find<QLineEdit>("edWhiteListDirectory")->text(), QStringLiteral("/srv/qel"));
  EXPECT_FALSE(Find<QCheckBox>("chkWhiteListAuto")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>("chkRatesBackground")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>("chkKsefTokenWarning")->isChecked());
  for (const char* name : {"chkWhiteListAuto", "edWhiteListDirectory", "chkRatesBackground", "chkKsefTokenWarning",
                           "edCeidgToken"})
    EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
  // The folder-pick button is found in the same layout group as the folder field and must be
  // disabled too.
  QPushButton* pick = TAppLayoutItem::Of(Find<QLineEdit>("edWhiteListDirectory"))->ParentGroup()->findChild<QPushButton*>();
  ASSERT_NE(pick, nullptr);
  EXPECT_FALSE(pick->isEnabled());
  // A stored CEIDG token is never shown in the field; the note only says that one is saved.
  EXPECT_EQ(Find<QLineEdit>("edCeidgToken")->text(), QString());
  EXPECT_TRUE(Text("lblWhiteListNote").endsWith(QStringLiteral(" pozostałych. Ustawienia białej listy zmienia administrator programu.")));
  EXPECT_TRUE(Text("lblCeidgNote").endsWith(QStringLiteral(" Token zmienia administrator programu (zapisano token).")));
  EXPECT_TRUE(Text("lblRatesNote").endsWith(QStringLiteral(" uruchomienia. Ustawienie zmienia administrator programu.")));
  EXPECT_TRUE(Text("lblKsefNote").endsWith(QStringLiteral(" od razu. Ustawienie zmienia administrator programu.")));

  // Saving the read-only pages must leave the stored token and the other values untouched.
  const QString storedToken = Parameters.GetString(CeidgTokenParameter);
  ASSERT_TRUE(Form->Save()) << Form->StatusText().toStdString();
  EXPECT_EQ(Parameters.GetString(CeidgTokenParameter), storedToken);
  EXPECT_FALSE(LoadWhiteListSettings(&Parameters).AutoDownload);
  EXPECT_TRUE(LoadRatesBackgroundCheck(&Parameters));
  // The KSeF warning parameter was never stored and stays absent after a read-only save.
  EXPECT_FALSE(Parameters.Exists(KsefTokenWarningParameter));

  // An empty token removes the stored one, so the next window's note says there is no token.
  SaveCeidgToken(&Parameters, QString());
  Open(options);
  EXPECT_TRUE(Text("lblCeidgNote").endsWith(QStringLiteral(" Token zmienia administrator programu (brak tokenu).")));
}

TEST_F(ProgramSettingsFormTest, EditableOptionalPagesStoreTheirValues) {
  TProgramSettingsOptions options = WithParameters();
  options.WhiteList = options.Registries = options.ExchangeRates = options.Ksef = true;
  options.CanEditWhiteList = options.CanEditRegistries = options.CanEditExchangeRates = options.CanEditKsef = true;
  // A value that is not a valid encrypted token makes Open report a read error in the status.
  Parameters.SetString(CeidgTokenParameter, QStringLiteral("uszkodzony token"));
  Open(options);
  EXPECT_TRUE(Form->StatusText().startsWith(QStringLiteral("Nie można odczytać zapisanego tokenu CEIDG")));
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_FALSE(Text("lblWhiteListNote").contains(QStringLiteral("administrator")));
  EXPECT_TRUE(Find<QLineEdit>("edCeidgToken")->isEnabled());

  // A relative folder fails validation; Save stops there, focuses the folder field and leaves the
  // stored token as it was.
  Find<QLineEdit>("edWhiteListDirectory")->setText(QStringLiteral("BialaLista"));
  Find<QLineEdit>("edCeidgToken")->setText(QStringLiteral("  nowy-token  "));
  EXPECT_FALSE(Form->Save());
  EXPECT_TRUE(Form->StatusText().startsWith(QStringLiteral("Podaj pełną ścieżkę katalogu danych białej listy")));
  EXPECT_EQ(Focused(), Find<QLineEdit>("edWhiteListDirectory"));
  EXPECT_EQ(Parameters.GetString(CeidgTokenParameter), QStringLiteral("uszkodzony token"));

  // A folder that does not exist yet is created by the save, which the isDir check confirms.
  const QString folder = Folder.File(QStringLiteral("BialaLista/wspolny"));
  Find<QLineEdit>("edWhiteListDirectory")->setText(folder);
  Find<QCheckBox>("chkWhiteListAuto")->setChecked(false);
  Find<QCheckBox>("chkRatesBackground")->setChecked(true);
  Find<QCheckBox>("chkKsefTokenWarning")->setChecked(false);
  ASSERT_TRUE(Form->Save()) << Form->StatusText().toStdString();
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(LoadWhiteListSettings(&Parameters).DataDirectory, folder);
  EXPECT_FALSE(LoadWhiteListSettings(&Parameters).AutoDownload);
  QString error;
  // The surrounding spaces typed in the token field are trimmed before the token is stored.
  EXPECT_EQ(LoadCeidgToken(&Parameters, error), QStringLiteral("nowy-token"));
  EXPECT_TRUE(LoadRatesBackgroundCheck(&Parameters));
  EXPECT_FALSE(LoadKsefTokenWarning(&Parameters));
}

TEST_F(ProgramSettingsFormTest, TheMailPageKeepsTheStoredPasswordOutOfTheField) {
  CurrentUserIsAdmin = true;
  Open(WithParameters());
  // With no stored account the page shows the default port 465 and sender name "Varenta".
  EXPECT_EQ(Find<QSpinBox>("seMailPort")->value(), 465);
  EXPECT_EQ(Find<QLineEdit>("edMailFromName")->text(), QStringLiteral("Varenta"));
  EXPECT_FALSE(Text("lblMailNote").contains(QStringLiteral("Hasło zapisane")));

  // A stored password must never be copied back into the password field.
  StoreAccount(QStringLiteral("tajne-hasło"));
  Open(WithParameters());
  EXPECT_EQ(Find<QLineEdit>("edMailPassword")->text(), QString());
  EXPECT_EQ(Find<QLineEdit>("edMailServer")->text(), QStringLiteral("smtp.firma.pl"));
  EXPECT_EQ(Find<QSpinBox>("seMailPort")->value(), 587);
  EXPECT_EQ(Find<QLineEdit>("edMailFromName")->text(), QStringLiteral("Hurtownia"));
  EXPECT_TRUE(Text("lblMailNote").endsWith(QStringLiteral(" Hasło zapisane - wpisz je tylko, gdy chcesz je zmienić.")));
  for (const char* name : {"edMailServer", "seMailPort", "chkMailSsl", "edMailUser", "edMailPassword", "edMailFromAddress",
                           "edMailFromName", "btnMailTest"})
    EXPECT_TRUE(Find<QWidget>(name)->isEnabled()) << name;

  // An empty password field on save keeps the stored password, and the server is stored trimmed.
  Find<QLineEdit>("edMailServer")->setText(QStringLiteral(" smtp2.firma.pl "));
  ASSERT_TRUE(Form->Save()) << Form->StatusText().toStdString();
  EXPECT_EQ(StoredAccount().Host, QStringLiteral("smtp2.firma.pl"));
  EXPECT_EQ(StoredAccount().Password, QStringLiteral("tajne-hasło"));
  EXPECT_TRUE(StoredAccount().SavedByAdmin);

  // A typed password replaces the stored one, and the field is emptied again after the save.
  Find<QLineEdit>("edMailPassword")->setText(QStringLiteral("nowe"));
  ASSERT_TRUE(Form->Save());
  EXPECT_EQ(StoredAccount().Password, QStringLiteral("nowe"));
  EXPECT_EQ(Find<QLineEdit>("edMailPassword")->text(), QString());

  // An empty server switches the account off without a check of the rest.
  Find<QLineEdit>("edMailServer")->setText(QStringLiteral("  "));
  // An invalid sender address is ignored because the blank server removes the account instead of
  // checking it.
  Find<QLineEdit>("edMailFromAddress")->setText(QStringLiteral("to nie adres"));
  ASSERT_TRUE(Form->Save()) << Form->StatusText().toStdString();
  EXPECT_EQ(TMailSettingsStore::AccountNumbers(&Parameters), QList<int32_t>());
}

TEST_F(ProgramSettingsFormTest, AMailValidationMessageFocusesItsField) {
  CurrentUserIsAdmin = true;
  struct TCase {
    QString Server, From, User;
    const char* Field;
  };
  // Each case breaks one rule: a URL as the server, a sender without "@", and a user name without
  // a password; the named field must receive focus.
  const TCase cases[] = {
      {QStringLiteral("https://smtp.firma.pl"), QStringLiteral("biuro@firma.pl"), QString(), "edMailServer"},
      {QStringLiteral("smtp.firma.pl"), QStringLiteral("biuro"), QString(), "edMailFromAddress"},
      {QStringLiteral("smtp.firma.pl"), QStringLiteral("biuro@firma.pl"), QStringLiteral("biuro"), "edMailPassword"},
  };
  for (const TCase& c : cases) {
    Open(WithParameters());
    Find<QLineEdit>("edMailServer")->setText(c.Server);
    Find<QLineEdit>("edMailFromAddress")->setText(c.From);
    Find<QLineEdit>("edMailUser")->setText(c.User);
    // Starting on the first tab checks that a failed mail check switches to the mail tab.
    Form->Pages()->SetTabIndex(0);
    EXPECT_FALSE(Form->Save()) << c.Field;
    EXPECT_TRUE(Form->StatusIsError());
    EXPECT_EQ(Focused(), Find<QWidget>(c.Field)) << c.Field << " " << Form->StatusText().toStdString();
    EXPECT_EQ(Form->Pages()->Tabs()->currentWidget(), Find<QWidget>("tabMail"));
    // A failed check stores no account at all.
    EXPECT_EQ(TMailSettingsStore::AccountNumbers(&Parameters), QList<int32_t>());
  }
}

TEST_F(ProgramSettingsFormTest, ANonAdministratorSeesTheAccountReadOnlyAndSavingLeavesIt) {
  StoreAccount(QStringLiteral("tajne"));
  // A non-administrator sees the stored account with every control disabled.
  CurrentUserIsAdmin = false;
  Open(WithParameters());
  for (const char* name : {"edMailServer", "seMailPort", "chkMailSsl", "edMailUser", "edMailPassword", "edMailFromAddress",
                           "edMailFromName", "btnMailTest"})
    EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
  EXPECT_TRUE(Text("lblMailNote").endsWith(QStringLiteral(
      " Hasło zapisane - wpisz je tylko, gdy chcesz je zmienić. Konto zmienia administrator programu.")));
  // Clearing the disabled server field and saving must keep the stored account, and the test
  // message is refused.
  Find<QLineEdit>("edMailServer")->setText(QString());
  ASSERT_TRUE(Form->Save());
  EXPECT_EQ(StoredAccount().Host, QStringLiteral("smtp.firma.pl"));
  EXPECT_FALSE(Form->SendMailTest());
}

TEST_F(ProgramSettingsFormTest, TheTestMessageGoesToTheSenderAddress) {
  TSmtpTestServer& server = TSmtpTestServer::Get();
  ASSERT_GT(server.Port(QStringLiteral("plain")), 0);
  CurrentUserIsAdmin = true;
  Open(WithParameters());
  // With no server the test message is refused before any connection is made.
  Find<QLineEdit>("edMailServer")->setText(QString());
  EXPECT_FALSE(Form->SendMailTest());
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Podaj serwer poczty wychodzącej (SMTP), np. smtp.twojafirma.pl."));

  struct TCase {
    QString Listener;
    bool Ssl;
    QString Ending;
  };
  const QString ca = server.CaFile();
  for (const TCase& c : {TCase{QStringLiteral("plain"), false, QStringLiteral(", bez szyfrowania.")},
                         TCase{QStringLiteral("starttls"), true, QStringLiteral(", połączenie szyfrowane.")}}) {
    // The factory gives each send a sender that trusts the test server's CA file, so the STARTTLS
    // listener's certificate is accepted.
    MailSenderFactory = [ca] {
      auto sender = std::make_shared<TSmtpMailSender>();
      sender->SetCaFile(ca);
      return sender;
    };
    const int port = server.Port(c.Listener);
    // The message count before sending lets the test check that exactly one new message arrived.
    const qsizetype before = server.Messages(c.Listener).size();
    Find<QLineEdit>("edMailServer")->setText(QStringLiteral("127.0.0.1"));
    Find<QSpinBox>("seMailPort")->setValue(port);
    Find<QCheckBox>("chkMailSsl")->setChecked(c.Ssl);
    Find<QLineEdit>("edMailFromAddress")->setText(QStringLiteral("biuro@firma.pl"));
    ASSERT_TRUE(Form->SendMailTest()) << Form->StatusText().toStdString();
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Wysłano wiadomość testową na adres biuro@firma.pl - sprawdź skrzynkę."));
    EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Konto e-mail programu: wysłano wiadomość testową "
                                                                     "(127.0.0.1:%1).").arg(port)));
    ASSERT_EQ(server.Messages(c.Listener).size(), before + 1);
    const QJsonObject got = server.Last(c.Listener);
    // The server reports whether the session was encrypted; it must match the SSL box for each
    // listener.
    EXPECT_EQ(got[QStringLiteral("tls")].toBool(), c.Ssl);
    // The test message goes only to the sender address typed on the page.
    EXPECT_EQ(got[QStringLiteral("rcpt_tos")].toArray().toVariantList(), QVariantList{QStringLiteral("biuro@firma.pl")});
    const QJsonObject mail = got[QStringLiteral("message")].toObject();
    EXPECT_EQ(mail[QStringLiteral("subject")].toString(), QStringLiteral("Test poczty - Varenta"));
    EXPECT_EQ(mail[QStringLiteral("body")].toString().trimmed(),
              QStringLiteral("Wiadomość testowa z programu Varenta - ustawienia konta e-mail programu (kody resetu hasła) "
                             "działają.\r\n\r\nSerwer: 127.0.0.1, port %1").arg(port) + c.Ending);
  }
  // Sending a test message stores no account.
  EXPECT_EQ(TMailSettingsStore::AccountNumbers(&Parameters), QList<int32_t>());

  // With the factory cleared, the window builds its own sender for the failing case.
  MailSenderFactory = nullptr;
  Find<QCheckBox>("chkMailSsl")->setChecked(false);
  // ClosedPort gives a loopback port with no listener, so the connection fails.
  Find<QSpinBox>("seMailPort")->setValue(ClosedPort());
  EXPECT_FALSE(Form->SendMailTest());
  EXPECT_TRUE(Form->StatusIsError());
  EXPECT_FALSE(Form->StatusText().isEmpty());
  // The warning in the log repeats the error the status shows, after a fixed prefix.
  EXPECT_TRUE(Logged(QStringLiteral("OSTRZEŻENIE"), QStringLiteral("Konto e-mail programu: test nieudany - ") +
                                                          Form->StatusText()));
}

TEST_F(ProgramSettingsFormTest, TheBackupPageFollowsTheProfile) {
  // An editable SQLite profile shows the backup page between appearance and mail, without the ZIP
  // option.
  Open(WithBackup(QStringLiteral("SQLite"), true));
  EXPECT_EQ(ShownPages(), (QStringList{QStringLiteral("Wygląd"), QStringLiteral("Kopie bazy danych"),
                                       QStringLiteral("Poczta e-mail")}));
  EXPECT_FALSE(Shown(Find<QCheckBox>("chkBackupZip")));
  EXPECT_EQ(Text("lblBackupNote"),
            QStringLiteral("Kopia wykonuje się przy zamykaniu programu. Katalog kopii jest na tym komputerze (puste pole - ") +
                Folder.File(QStringLiteral("Kopie")) + QStringLiteral("). Usuwane są tylko najstarsze kopie automatyczne."));
  // Three frequencies are offered, in the order of the service's captions.
  EXPECT_EQ(Find<TAppComboBox>("cbBackupFrequency")->count(), 3);
  EXPECT_EQ(Find<TAppComboBox>("cbBackupFrequency")->itemText(2), QStringLiteral("Raz w tygodniu (przy zamknięciu programu)"));
  EXPECT_EQ(Text("lblLastBackup"), QStringLiteral("Ostatnia kopia: 2024-05-02 (teraz 2024-05-06)"));

  // A SQL Server profile shows the ZIP box and, being read-only, adds the administrator note.
  Open(WithBackup(QStringLiteral("SQL Server"), false));
  EXPECT_TRUE(Shown(Find<QCheckBox>("chkBackupZip")));
  EXPECT_TRUE(Text("lblBackupNote").contains(QStringLiteral("a z kopią w pliku ZIP - /var/lib/qel/Kopie); dysk sieciowy")));
  EXPECT_TRUE(Text("lblBackupNote").endsWith(QStringLiteral(" Ustawienia kopii zmienia administrator programu.")));

  // An unsupported provider, or no backup service, hides the backup page.
  Open(WithBackup(QStringLiteral("SQL Server Compact"), true));
  EXPECT_EQ(ShownPages(), (QStringList{QStringLiteral("Wygląd"), QStringLiteral("Poczta e-mail")}));
  TProgramSettingsOptions none = WithBackup(QStringLiteral("SQLite"), true);
  none.Backup.reset();
  Open(none);
  EXPECT_EQ(ShownPages(), (QStringList{QStringLiteral("Wygląd"), QStringLiteral("Poczta e-mail")}));

  // With LastError set, the last-backup label shows the read error instead of a date.
  Backup->LastError = QStringLiteral("brak dostępu do katalogu");
  Open(WithBackup(QStringLiteral("SQLite"), true));
  Find<QLineEdit>("edBackupDirectory")->setText(QStringLiteral("  /srv/kopie "));
  Form->RefreshLastBackup();
  // The folder is passed to the service trimmed of the spaces typed around it.
  EXPECT_EQ(Backup->AskedFolder, QStringLiteral("/srv/kopie"));
  EXPECT_EQ(Text("lblLastBackup"), QStringLiteral("Nie można odczytać daty ostatniej kopii: brak dostępu do katalogu"));
}

TEST_F(ProgramSettingsFormTest, BackupControlsFollowTheCheckBoxAndTheEditRight) {
  struct TCase {
    // CanEdit and Enabled are the inputs; the other fields are the expected enabled states, and
    // Now is whether the Backup now button is shown.
    bool CanEdit, Enabled;
    bool Check, Folder, Zip, Reminder, Frequency, Keep, Now;
  };
  // When editable, turning backups off disables only the frequency and keep-count boxes; without
  // the edit right everything is disabled and the button hidden.
  const TCase cases[] = {
      {true, true, true, true, true, true, true, true, true},
      {true, false, true, true, true, true, false, false, true},
      {false, true, false, false, false, false, false, false, false},
  };
  for (const TCase& c : cases) {
    Backup->Stored.Enabled = c.Enabled;
    Open(WithBackup(QStringLiteral("SQL Server"), c.CanEdit));
    const std::string at = std::to_string(c.CanEdit) + std::to_string(c.Enabled);
    EXPECT_EQ(Find<QWidget>("chkBackupEnabled")->isEnabled(), c.Check) << at;
    EXPECT_EQ(Find<QWidget>("edBackupDirectory")->isEnabled(), c.Folder) << at;
    EXPECT_EQ(Find<QWidget>("chkBackupZip")->isEnabled(), c.Zip) << at;
    EXPECT_EQ(Find<QWidget>("seBackupReminderDays")->isEnabled(), c.Reminder) << at;
    EXPECT_EQ(Find<QWidget>("cbBackupFrequency")->isEnabled(), c.Frequency) << at;
    EXPECT_EQ(Find<QWidget>("seBackupKeepCount")->isEnabled(), c.Keep) << at;
    EXPECT_EQ(Shown(Find<QWidget>("btnBackupNow")), c.Now) << at;
  }
  Backup->Stored.Enabled = false;
  Open(WithBackup(QStringLiteral("SQL Server"), true));
  // Ticking the box enables the two controls that follow it straight away.
  Find<QCheckBox>("chkBackupEnabled")->setChecked(true);
  EXPECT_TRUE(Find<QWidget>("cbBackupFrequency")->isEnabled());
  EXPECT_TRUE(Find<QWidget>("seBackupKeepCount")->isEnabled());

  // Read-only: nothing saved, no backup run.
  Open(WithBackup(QStringLiteral("SQL Server"), false));
  // A read-only save succeeds without calling SaveSettings, and Backup now runs nothing.
  ASSERT_TRUE(Form->Save());
  Form->BackupNow();
  EXPECT_TRUE(Backup->Saved.empty());
  EXPECT_TRUE(Backup->Runs.empty());
}

TEST_F(ProgramSettingsFormTest, ABackupValidationMessageFocusesItsFieldAndStopsTheSave) {
  struct TCase {
    QString Message;
    const char* Field;
  };
  for (const TCase& c : {TCase{QStringLiteral("Katalog kopii nie istnieje."), "edBackupDirectory"},
                         TCase{QStringLiteral("Liczba kopii musi być od 0 do 365."), "seBackupKeepCount"},
                         TCase{QStringLiteral("Przypomnienie: od 0 do 365 dni."), "seBackupReminderDays"}}) {
    Backup->Invalid = c.Message;
    // The user is an administrator and the mail fields are valid, so only the backup check can
    // stop the save.
    CurrentUserIsAdmin = true;
    Open(WithBackup(QStringLiteral("SQLite"), true));
    Find<QCheckBox>("chkBackupEnabled")->setChecked(true);
    Find<QLineEdit>("edMailServer")->setText(QStringLiteral("smtp.firma.pl"));
    Find<QLineEdit>("edMailFromAddress")->setText(QStringLiteral("biuro@firma.pl"));
    EXPECT_FALSE(Form->Save());
    EXPECT_EQ(Form->StatusText(), c.Message);
    EXPECT_EQ(Focused(), Find<QWidget>(c.Field)) << c.Field;
    // Backup now runs the same check, keeps the focus on the failing field and starts no run.
    Form->BackupNow();
    EXPECT_EQ(Focused(), Find<QWidget>(c.Field)) << c.Field;
  }
  EXPECT_TRUE(Backup->Saved.empty());
  EXPECT_TRUE(Backup->Runs.empty());
  // The failed backup check also keeps the mail account from being stored.
  EXPECT_EQ(TMailSettingsStore::AccountNumbers(&Parameters), QList<int32_t>());
}

TEST_F(ProgramSettingsFormTest, SavingAndRunningABackupUseTheFieldsAsTyped) {
  // The stored keep count of 5 must appear in its spin box.
  Backup->Stored.KeepCount = 5;
  Open(WithBackup(QStringLiteral("SQL Server"), true));
  Find<QCheckBox>("chkBackupEnabled")->setChecked(true);
  Find<TAppComboBox>("cbBackupFrequency")->setCurrentIndex(pbfWeekly);
  Find<QLineEdit>("edBackupDirectory")->setText(QStringLiteral("  /srv/kopie "));
  Find<QCheckBox>("chkBackupZip")->setChecked(true);
  Find<QSpinBox>("seBackupReminderDays")->setValue(7);
  EXPECT_EQ(Find<QSpinBox>("seBackupKeepCount")->value(), 5);

  Backup->Result = {false, QStringLiteral("Nie udało się wykonać kopii: brak miejsca.")};
  // Backup now uses the fields as typed, before any save, with the folder trimmed.
  Form->BackupNow();
  ASSERT_EQ(Backup->Runs.size(), 1u);
  EXPECT_EQ(Backup->Runs[0].Directory, QStringLiteral("/srv/kopie"));
  EXPECT_EQ(Form->StatusText(), QStringLiteral("Nie udało się wykonać kopii: brak miejsca."));
  EXPECT_TRUE(Form->StatusIsError());
  // A later successful run clears the error state of the status.
  Backup->Result = {true, QStringLiteral("Wykonano kopię.")};
  Form->BackupNow();
  EXPECT_FALSE(Form->StatusIsError());

  // The save passes one settings record holding every typed field plus the loaded keep count.
  ASSERT_TRUE(Form->Save());
  ASSERT_EQ(Backup->Saved.size(), 1u);
  const TProgramBackupSettings& saved = Backup->Saved[0];
  EXPECT_TRUE(saved.Enabled);
  EXPECT_EQ(saved.Frequency, pbfWeekly);
  EXPECT_EQ(saved.Directory, QStringLiteral("/srv/kopie"));
  EXPECT_TRUE(saved.Zip);
  EXPECT_EQ(saved.KeepCount, 5);
  EXPECT_EQ(saved.ReminderDays, 7);
}

// With VARENTA_SETTINGS_PNG set to a folder, every page is drawn there in light and dark mode at 100 and
// 150 % for a look.
TEST_F(ProgramSettingsFormTest, DrawnForALook) {
  // Without the variable the test is skipped, so normal runs write no pictures.
  const QString folder = qEnvironmentVariable("VARENTA_SETTINGS_PNG");
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_SETTINGS_PNG not set";
  CurrentUserIsAdmin = true;
  StoreAccount(QStringLiteral("tajne"));
  TProgramSettingsOptions options = WithBackup(QStringLiteral("SQL Server"), true);
  options.WhiteList = options.Registries = options.ExchangeRates = options.Ksef = true;
  // Registries are shown but not editable, so both the editable and the read-only look are drawn.
  options.CanEditWhiteList = options.CanEditExchangeRates = options.CanEditKsef = true;
  for (const int scale : {100, 150})
    for (const bool dark : {false, true}) {
      TAppTheme::SetMode(dark ? tmDark : tmLight, false);
      TAppScale::SetScale(scale, false);
      Open(options);
      // An error status is set so the pictures also show how an error looks.
      Form->SetStatus(QStringLiteral("Nie można odczytać daty ostatniej kopii: przykład błędu"), true);
      for (int i = 0; i < Form->Pages()->Tabs()->count(); ++i) {
        Form->Pages()->SetTabIndex(i);
        QCoreApplication::processEvents();
        // The first arg fills %1 to %3 with folder, scale and mode, and the second fills %4 with
        // the tab index, giving names like settings-150-dark-2.png.
        ASSERT_TRUE(Form->grab().save(QStringLiteral("%1/settings-%2-%3-%4.png")
                                          .arg(folder, QString::number(scale), dark ? QStringLiteral("dark")
                                                                                     : QStringLiteral("light"))
                                          .arg(i)));
      }
    }
}

} // namespace
