/*
 * Tests the dialog that installs SQL Server 2022 Express or adopts an installed instance, running
 * it against a fake Windows layer (installed instances, process starts) and a scripted SQL Server.
 * The fixture points the cache folder into the test's temporary folder, so the download and the
 * install log land there. TearDown waits until no installation is still running, because some
 * tests leave a worker thread behind. The tests cover the password-only path for an existing
 * instance, the order of the input checks, the locked window during an elevated install, stopping
 * a download, dropping a result once the window is gone, and rendering screenshots.
 */
#include "db_admin/windows/uSqlServerSetupForm.h"
#include "tests/support/uTestEnvironment.h"
#include "tests/support/uTestHttpServer.h"
#include "tests/support/uTestScriptedSqlServer.h"
#include "uDbAdminWindowsTestSupport.h"
#include "uSqlServerSetupFake.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>
#include <memory>

namespace {

// Passes every password rule (eight or more characters, matching confirmation), so it is used both
// as typed input and as the expected sa password in the returned profile.
const QString cPassword = QStringLiteral("Tajne#Haslo1");

class TSqlServerSetupFormTest : public TDbAdminWindowTest {
protected:
  void TearDown() override {
    // A worker thread that outlives its form would otherwise run on into the next test and use
    // that test's fake Windows and cache override.
    EXPECT_TRUE(WaitFor([] { return TfrmSqlServerSetup::ActiveInstallations() == 0; }));
    TDbAdminWindowTest::TearDown();
  }
  // Asks the application layout whether it shows the control, instead of using QWidget::isVisible.
  static bool Shown(QWidget* AControl) { return TAppLayoutItem::Of(AControl)->LayoutVisible(); }
  void Type(TfrmSqlServerSetup& AForm, const QString& APassword, const QString& AConfirm) {
    AForm.PasswordEdit()->setText(APassword);
    AForm.PasswordConfirmEdit()->setText(AConfirm);
  }
  // The folder below the redirected cache where the install log and the partial download are
  // expected.
  QString Work() const { return Folder.File(QStringLiteral("cache/QEL-SqlServer2022")); }

  // Redirects XDG_CACHE_HOME into the test folder for the fixture's lifetime, so Work() resolves
  // inside it.
  TEnvOverride Cache{"XDG_CACHE_HOME", Folder.File(QStringLiteral("cache"))};
  // Instances are the installed SQL Server instances the form finds, OnStart runs on the
  // installer's thread when a process is launched, and Starts records each launch.
  TFakeWindows Windows;
};

TEST_F(TSqlServerSetupFormTest, AnInstalledInstanceAsksOnlyForThePassword) {
  // Lower case on purpose: the form still treats the instance as installed and shows it as "QEL",
  // so the name is matched without regard to case.
  Windows.Instances = {QStringLiteral("qel")};
  TScriptedSqlServer Server;
  TfrmSqlServerSetup Form;
  Form.show();
  EXPECT_TRUE(Form.IsInstalled());
  EXPECT_EQ(Form.InstallButton()->text(), QStringLiteral("Użyj instancji"));
  EXPECT_EQ(Form.StateLabel()->text(), QStringLiteral("zainstalowana - podaj hasło konta sa, aby jej użyć"));
  EXPECT_FALSE(Shown(Form.PasswordConfirmEdit()));
  EXPECT_FALSE(Shown(Form.PasswordHint()));
  EXPECT_FALSE(Form.InstallerGroup()->LayoutVisible());
  EXPECT_TRUE(Shown(Form.PasswordEdit()));
  EXPECT_EQ(Form.InstanceEdit()->text(), QStringLiteral("QEL"));
  EXPECT_TRUE(Form.ServerNameEdit()->text().endsWith(QStringLiteral("\\QEL")));

  // With an empty password the first click only asks for it and makes no connection attempt.
  Form.InstallButton()->click();
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Podaj hasło konta sa."));
  // Only the next connection fails. The dialog stays open with an error status and puts focus back
  // in the password edit for a retry.
  Server.FailNextConnect(QStringLiteral("Login failed for user 'sa'."));
  Form.PasswordEdit()->setText(QStringLiteral("zle"));
  Form.InstallButton()->click();
  EXPECT_TRUE(Form.StatusText().startsWith(QStringLiteral("Nie można połączyć się z serwerem jako sa: ")))
      << Form.StatusText().toStdString();
  EXPECT_TRUE(Form.StatusText().contains(QStringLiteral("Login failed")));
  EXPECT_EQ(Form.StatusKind(), sskError);
  EXPECT_TRUE(Form.isVisible());
  EXPECT_EQ(Form.focusWidget(), Form.PasswordEdit());

  // The right password accepts the dialog with sa credentials and the server name taken from the
  // edit.
  Form.PasswordEdit()->setText(cPassword);
  Form.InstallButton()->click();
  EXPECT_EQ(Form.result(), mrOk);
  EXPECT_EQ(Form.ConnectionParams().UserName, QStringLiteral("sa"));
  EXPECT_EQ(Form.ConnectionParams().Password, cPassword);
  EXPECT_EQ(Form.ConnectionParams().Server, Form.ServerNameEdit()->text());
  EXPECT_EQ(Form.ResultMessage(), QStringLiteral("Połączenie z instancją QEL (%1) działa - wybierz lub utwórz bazę danych.")
                                      .arg(Form.ServerNameEdit()->text()));
}

TEST_F(TSqlServerSetupFormTest, InputIsCheckedBeforeAnInstallation) {
  const QString Package = Folder.Write(QStringLiteral("pakiet/SQLEXPR_x64_ENU.exe"), "MZ");
  struct TCase {
    QString Password, Confirm, File;
    QString Message; // empty: valid
  };
  // Each message belongs to the first rule that fails, in this order: empty, shorter than 8 ("abc"
  // has 3), confirmation differs, file missing. The reported path is trimmed, and the last case
  // shows that spaces around a real file are trimmed before it becomes Options().SetupFile.
  const TCase Cases[] = {
      {QString(), QString(), QString(), QStringLiteral("Podaj hasło konta sa.")},
      {QStringLiteral("abc"), QStringLiteral("abc"), QString(), QStringLiteral("Hasło sa musi mieć co najmniej 8 znaków.")},
      {cPassword, QStringLiteral("Inne#Haslo1"), QString(), QStringLiteral("Powtórzone hasło różni się od hasła sa.")},
      {cPassword, cPassword, QStringLiteral("  /brak/plik.exe "), QStringLiteral("Nie znaleziono pliku /brak/plik.exe.")},
      {cPassword, cPassword, QStringLiteral("  ") + Package + QStringLiteral("  "), QString()},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Message.toStdString());
    TfrmSqlServerSetup Form;
    Type(Form, C.Password, C.Confirm);
    Form.SetupFileEdit()->setText(C.File);
    // ValidateInput returns true only for the case whose expected message is empty.
    EXPECT_EQ(Form.ValidateInput(), C.Message.isEmpty());
    if (!C.Message.isEmpty()) {
      EXPECT_EQ(Form.StatusText(), C.Message);
      EXPECT_EQ(Form.StatusKind(), sskError);
    } else {
      EXPECT_EQ(Form.Options().SetupFile, Package);
      EXPECT_EQ(Form.Options().SaPassword, cPassword);
    }
  }
  TfrmSqlServerSetup Form;
  Form.SetupFileEdit()->setText(QString());
  // The source hint follows every edit of the file field: empty means download, an existing file
  // means local install, and anything else is reported as not found.
  EXPECT_EQ(Form.SourceHint()->text(), QStringLiteral("Brak pliku - instalator zostanie pobrany z serwera Microsoft (ok. 250 MB)."));
  Form.SetupFileEdit()->setText(Package);
  EXPECT_EQ(Form.SourceHint()->text(), QStringLiteral("Instalacja z pliku lokalnego - bez pobierania."));
  Form.SetupFileEdit()->setText(Package + QStringLiteral("x"));
  EXPECT_EQ(Form.SourceHint()->text(), QStringLiteral("Nie znaleziono wskazanego pliku."));
  // the system check comes last
  Windows.Instances.clear();
  // Only the last field, the system name, shows up in the expected message. Every other input
  // below is valid, so the OS check is the one that fails.
  TSqlServerSetup::Environment().OsInfo = [] { return TSqlServerOsInfo{QStringLiteral("x64"), false, 0, 0, QStringLiteral("Linux")}; };
  Type(Form, cPassword, cPassword);
  Form.SetupFileEdit()->setText(Package);
  EXPECT_FALSE(Form.ValidateInput());
  EXPECT_EQ(Form.StatusText(), QStringLiteral("SQL Server 2022 wymaga systemu Windows 10 (1607) / Windows Server 2016 lub "
                                              "nowszego (ten komputer: Linux)."));
}

TEST_F(TSqlServerSetupFormTest, WhileInstallingTheWindowCannotBeClosedThenItHandsBackTheProfile) {
  const QString Package = Folder.Write(QStringLiteral("pakiet/SQLEXPR_x64_ENU.exe"), "MZ");
  std::atomic<bool> Started{false}, Finish{false};
  // Blocks the installer thread until Finish is set, so the test can inspect the form mid-install.
  // It then writes the step results the form reads from install.log, where firewall=1 counts as a
  // failed step, and registers the new instance.
  Windows.OnStart = [&](const TSqlServerProcessStart&) {
    Started = true;
    while (!Finish) QThread::msleep(2);
    QFile Log(Work() + QStringLiteral("/install.log"));
    if (Log.open(QIODevice::WriteOnly)) Log.write("extract=0\r\nsetup=0\r\nfirewall=1\r\n");
    Windows.Instances = {QStringLiteral("QEL")};
  };
  TfrmSqlServerSetup Form;
  Form.show();
  Type(Form, cPassword, cPassword);
  Form.SetupFileEdit()->setText(Package);
  // Taken before the click so it can be checked later as the parent window handed to the installer
  // process.
  const quint64 Handle = static_cast<quint64>(Form.winId());
  Form.InstallButton()->click();
  EXPECT_TRUE(Form.IsInstalling());
  EXPECT_EQ(TfrmSqlServerSetup::ActiveInstallations(), 1);
  EXPECT_EQ(Form.CloseButton()->text(), QStringLiteral("Przerwij"));
  EXPECT_FALSE(Form.InstallButton()->isEnabled());
  EXPECT_FALSE(Form.PasswordEdit()->isEnabled());
  EXPECT_TRUE(Form.Progress()->isVisible());
  // Once the fake process has started, the install can no longer be cancelled, so the close button
  // turns disabled.
  ASSERT_TRUE(WaitFor([&] { return Started.load() && !Form.CanCancel(); }));
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Instalacja SQL Server 2022 Express (kilka-kilkanaście minut) - potwierdź "
                                              "uprawnienia administratora..."));
  EXPECT_FALSE(Form.CloseButton()->isEnabled());
  // Rejecting during the install keeps the window open, shows a warning, and does not cancel the
  // token.
  Form.reject();
  EXPECT_TRUE(Form.isVisible());
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Trwa instalacja SQL Server - poczekaj na jej zakończenie."));
  EXPECT_EQ(Form.StatusKind(), sskWarning);
  EXPECT_FALSE(Form.Token()->IsCancelled());
  Finish = true;
  ASSERT_TRUE(WaitFor([&] { return !Form.IsInstalling(); }));
  EXPECT_EQ(Form.result(), mrOk);
  // Still accepted with mrOk. The failed firewall step only lowers the status to a warning and
  // adds a sentence to the result message.
  EXPECT_EQ(Form.StatusKind(), sskWarning); // the firewall step failed
  EXPECT_EQ(Form.ResultMessage(), QStringLiteral("SQL Server 2022 Express (instancja QEL) został zainstalowany. Nie udało "
                                                 "się dodać reguł zapory Windows - połączenia z innych komputerów mogą "
                                                 "być blokowane."));
  const TDbConnectionParams P = Form.ConnectionParams();
  EXPECT_EQ(P.Server, TSqlServerSetup::LocalServerName(QStringLiteral("QEL")));
  EXPECT_EQ(P.UserName, QStringLiteral("sa"));
  EXPECT_EQ(P.Password, cPassword);
  // The profile always uses the direct SQL Server provider and leaves Name empty.
  EXPECT_EQ(P.SpecificOptions, QStringLiteral("SQL Server.Provider=prDirect"));
  EXPECT_TRUE(P.Name.isEmpty());
  ASSERT_EQ(Windows.Starts.size(), 1);
  EXPECT_EQ(Windows.Starts[0].ParentWindow, Handle);
  EXPECT_NE(Handle, 0u);
  EXPECT_TRUE(Windows.Starts[0].Parameters.endsWith(QStringLiteral(" firewall\"")));
}

TEST_F(TSqlServerSetupFormTest, StoppingTheDownloadKeepsTheStopMessageUntilTheResult) {
  // Produces 50 MiB but holds after 128 KiB, so the download stays in progress until the test
  // stops it.
  TTestHttpServer Http([](const QByteArray&) {
    TTestHttpReply Reply;
    Reply.GeneratedSize = 50 * 1024 * 1024;
    Reply.HoldAfter = 128 * 1024;
    return Reply;
  });
  // Points the installer download at the local HTTP server.
  TEnvOverride Address("VARENTA_SQLSERVER_INSTALLER", Http.Url("/SSEI"));
  TfrmSqlServerSetup Form;
  Form.show();
  Type(Form, cPassword, cPassword);
  // An empty file field makes the form choose the download path.
  Form.SetupFileEdit()->clear();
  Form.InstallButton()->click();
  ASSERT_TRUE(WaitFor([&] { return Form.StatusText().startsWith(QStringLiteral("Pobieranie instalatora SQL Server:")); }));
  EXPECT_TRUE(Form.CloseButton()->isEnabled());
  // During the download the close button stops it. The stopping message stays until the worker
  // reports back, which then replaces it with an error status.
  Form.CloseButton()->click();
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Przerywanie pobierania..."));
  EXPECT_EQ(Form.StatusKind(), sskWarning);
  ASSERT_TRUE(WaitFor([&] { return !Form.IsInstalling(); }));
  EXPECT_EQ(Form.StatusText(), QStringLiteral("Pobieranie przerwano."));
  EXPECT_EQ(Form.StatusKind(), sskError);
  EXPECT_TRUE(Form.isVisible());
  EXPECT_EQ(Form.CloseButton()->text(), QStringLiteral("Zamknij"));
  EXPECT_TRUE(Form.InstallButton()->isEnabled());
  // The partial download file is removed once the download is stopped.
  EXPECT_FALSE(QFileInfo::exists(Work() + QStringLiteral("/SQL2022-SSEI-Expr.exe.part")));
  Form.CloseButton()->click();
  // A second click with nothing running closes the dialog with mrCancel.
  EXPECT_EQ(Form.result(), mrCancel);
}

TEST_F(TSqlServerSetupFormTest, AResultAfterTheWindowIsGoneIsDropped) {
  const QString Package = Folder.Write(QStringLiteral("pakiet/SQLEXPR_x64_ENU.exe"), "MZ");
  std::atomic<bool> Started{false}, Finish{false};
  Windows.OnStart = [&](const TSqlServerProcessStart&) {
    Started = true;
    while (!Finish) QThread::msleep(2);
  };
  std::shared_ptr<ISqlServerSetupToken> Token;
  {
    TfrmSqlServerSetup Form;
    Type(Form, cPassword, cPassword);
    Form.SetupFileEdit()->setText(Package);
    // Confirm starts the install without the window ever being shown, and the token is kept past
    // the form's lifetime.
    Form.Confirm();
    Token = Form.Token();
    ASSERT_TRUE(WaitFor([&] { return Started.load(); }));
  }
  // Destroying the form releases and cancels the token while the worker is still blocked in
  // OnStart.
  EXPECT_TRUE(Token->IsReleased());
  EXPECT_TRUE(Token->IsCancelled());
  Finish = true;
  // After the worker is let go it ends on its own, and the late result has no form to reach.
  EXPECT_TRUE(WaitFor([] { return TfrmSqlServerSetup::ActiveInstallations() == 0; }));
}

} // namespace

namespace {

TEST_F(TSqlServerSetupFormTest, DrawnForALook) {
  const QString Pictures = qEnvironmentVariable("VARENTA_DB_ADMIN_PNG");
  if (Pictures.isEmpty()) GTEST_SKIP() << "VARENTA_DB_ADMIN_PNG not set";
  // 16 screenshots: new or installed, 100% or 150% scale, light or dark, design size or 800x480.
  for (const bool Installed : {false, true})
    for (const int Scale : {100, 150})
      for (const bool Dark : {false, true})
        for (const QSize Size : {QSize(), QSize(800, 480)}) {
          Windows.Instances = Installed ? QStringList{QStringLiteral("QEL")} : QStringList();
          TAppTheme::SetMode(Dark ? tmDark : tmLight, false);
          TAppScale::SetScale(Scale, false);
          TfrmSqlServerSetup Form;
          // "abc" is too short, so for a new install ValidateInput shows the error state in the
          // picture. For an installed instance only the password field is used.
          Form.PasswordEdit()->setText(QStringLiteral("abc"));
          if (!Installed) Form.ValidateInput();
          Form.show();
          if (Size.isValid()) {
            // The minimum size is dropped so the form can be made smaller than its designed size.
            Form.setMinimumSize(0, 0);
            Form.resize(Size);
          }
          QCoreApplication::processEvents();
          // Once more: the program's fit of a newly shown window follows the (large) offscreen screen.
          if (Size.isValid()) {
            Form.setMinimumSize(0, 0);
            Form.resize(Size);
            QCoreApplication::processEvents();
          }
          ASSERT_TRUE(Form.grab().save(
              QStringLiteral("%1/setup-%2-%3-%4-%5.png")
                  .arg(Pictures, Installed ? QStringLiteral("installed") : QStringLiteral("new"), QString::number(Scale),
                       Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                       Size.isValid() ? QStringLiteral("800x480") : QStringLiteral("design"))));
          // Hidden before the next iteration changes theme and scale.
          Form.hide();
        }
}

} // namespace
