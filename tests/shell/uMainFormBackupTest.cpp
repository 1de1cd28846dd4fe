// The program's database backup over a prepared local SQLite database: the reminder after an
// administrator's login, the close question's option, the close-time backup, "Kopia bazy" with a restore
// and the restart, and "Wykonaj kopię teraz" of the program settings.
#include "db/uProgramParameters.h"
#include "db_admin/uDbAutoBackup.h"
#include "db_admin/uDbFileBackup.h"
#include "db_admin/windows/uDbAutoBackupForm.h"
#include "db_admin/windows/uDbBackupForm.h"
#include "firms/uCompanyRepository.h"
#include "shell/uProgramSettingsForm.h"
#include "shell/uVarentaMainForm.h"
#include "uStartupTestSupport.h"
#include "ui/uAppExitGuard.h"
#include "ui/uAppRibbon.h"
#include "users/uUserRepository.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include "db_admin/windows/uDbConnectionForm.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>

namespace {

// Admin password used both when the local database is prepared in SetUp and when a test starts as
// "Admin".
const QString KPassword = QStringLiteral("Nowe-Haslo-2");

// Polls ADone and handles pending events for up to 20 ms each round, so asynchronous work and
// queued dialogs can progress. It gives up after 30000 ms and returns false, which is why callers
// wrap it in EXPECT_TRUE.
bool WaitFor(const std::function<bool()>& ADone) {
  QElapsedTimer timer;
  timer.start();
  while (!ADone()) {
    if (timer.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

// Answers a login dialog: fills both fields and clicks the button, then hands the dialog's own
// result back to the script. The dynamic_cast to a reference throws std::bad_cast if the dialog is
// not a TfrmLogin.
int LoginAs(QDialog& ADialog, const QString& ALogin, const QString& APassword) {
  auto& form = dynamic_cast<TfrmLogin&>(ADialog);
  form.LoginEdit()->setText(ALogin);
  form.PasswordEdit()->setText(APassword);
  form.LoginButton()->click();
  return form.result();
}

// Lets the automatic backup window run to its end.
int RunAutoBackup(QDialog& ADialog) {
  // Always returns mrOk, whatever the outcome; a failed or unfinished backup shows up only as a
  // failed expectation, with the backup's message printed.
  auto& form = dynamic_cast<TfrmDbAutoBackup&>(ADialog);
  EXPECT_TRUE(WaitFor([&] { return form.IsFinished(); }));
  EXPECT_TRUE(form.BackupResult().Success) << form.BackupResult().Message.toStdString();
  return static_cast<int>(mrOk);
}

// SetUp builds a database holding the administrator, an extra active user "jan" and one firm
// "Alfa", then shuts that session down. Each test therefore begins unconnected and logs in through
// StartAs.
class MainFormBackupTest : public TStartupTest {
protected:
  void SetUp() override {
    TStartupTest::SetUp();
    TAppStartup::InstallDatabaseMaintenance();
    TVarentaSession session;
    PrepareLocalDatabase(session, KPassword);
    // A fatal failure inside PrepareLocalDatabase only ends that helper, so SetUp must stop here
    // itself rather than save a user into a missing database.
    if (HasFatalFailure()) return;
    TUser jan;
    jan.Login = QStringLiteral("jan");
    jan.IsActive = true;
    jan.SetPassword(QStringLiteral("haslo-jana"));
    session.Users->Save(jan);
    AddFirm(session, QStringLiteral("Alfa"), QStringLiteral("5260250274"));
    TVarentaApp::Shutdown(session);
  }
  void TearDown() override {
    // The window goes first, then background backup or restore operations are awaited before the
    // hooks and close option are cleared. Otherwise the next test would inherit a running
    // operation or this test's callbacks.
    Form.reset();
    EXPECT_TRUE(WaitFor([] { return TfrmDbBackup::ActiveOperations() == 0; }));
    TVarentaApp::Hooks().StartBackupReminder = nullptr;
    TVarentaApp::Hooks().BackupAtClose = nullptr;
    TAppExitGuard::SetCloseOption(nullptr);
    TStartupTest::TearDown();
  }

  static void AddFirm(TVarentaSession& ASession, const QString& AName, const QString& ANip) {
    TCompany firm;
    InitCompany(firm, ckBusiness);
    // Both names are set from AName, so a listing by either name shows the same text.
    firm.ShortName = firm.Name = AName;
    firm.Nip = ANip;
    ASession.Companies->Save(firm);
  }
  // Starts as the user; the reminder, when one is awaited, is answered "Później".
  void StartAs(const QString& ALogin, const QString& APassword, bool AReminder = true) {
    // Pointing the session at the prepared config file makes Start() connect to the test database.
    Session.ConfigFileName = ConfigFile();
    TDialogScript script;
    // The script answers dialogs in the order they appear: the login first, then, if expected, the
    // reminder. The reminder is recorded and answered with mrNo, the "Później" choice.
    script.Then([=](QDialog& D) { return LoginAs(D, ALogin, APassword); });
    if (AReminder) script.Then([this](QDialog& D) {
      Reminder = ReadMessage(D);
      return static_cast<int>(mrNo);
    });
    ASSERT_TRUE(Start());
    // On failure, prints the dialogs the script saw, to show which one was missing or unexpected.
    EXPECT_TRUE(script.Finished()) << script.Seen.join(QStringLiteral(", ")).toStdString();
    Form = std::make_unique<TfrmVarentaMain>();
    // The window's termination step is replaced with an empty function, so closing or restarting
    // the window does not end the test process.
    Form->TerminateProgram = [] {};
    Form->Initialize(Session);
  }
  void SaveBackupSettings(bool AEnabled, TDbBackupFrequency AFrequency) {
    TDbAutoBackupSettings settings;
    settings.Enabled = AEnabled;
    settings.Frequency = AFrequency;
    TDbAutoBackup::SaveSettings(*Session.Parameters, settings);
  }
  QString BackupFolder() const { return TDbFileBackup::DefaultBackupDirectory(LocalFile()); }
  // Only files that IsAutoBackupFile accepts for this database with the ".zip" extension are
  // counted. An archive written directly by TDbFileBackup::Backup in the restore test is expected
  // not to appear here.
  QStringList AutoArchives() const {
    QStringList names;
    for (const QString& name : QDir(BackupFolder()).entryList(QDir::Files))
      if (TDbFileBackup::IsAutoBackupFile(name, LocalFile(), QStringLiteral(".zip"))) names << name;
    return names;
  }

  std::unique_ptr<TfrmVarentaMain> Form;
  TShownMessage Reminder;
};

TEST_F(MainFormBackupTest, AnAdministratorIsRemindedAfterLoginAndAUserIsNot) {
  StartAs(QStringLiteral("Admin"), KPassword);
  EXPECT_EQ(Reminder.Options.EffectiveTitle(), QStringLiteral("Kopia bazy danych"));
  EXPECT_EQ(Reminder.Buttons, (QStringList{QStringLiteral("Wykonaj kopię teraz"), QStringLiteral("Później")}));
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Przypomnienie o kopii bazy danych - kopia odłożona.")));
  EXPECT_NE(Form->BackupButton()->Visible(), ivNever);
  EXPECT_EQ(Form->BackupButton()->Caption(), QStringLiteral("Kopia bazy"));
  EXPECT_EQ(Form->BackupButton()->Hint(), QStringLiteral("Kopia bazy danych i odtworzenie bazy z kopii (po odtworzeniu "
                                                         "program uruchamia się ponownie)"));
  EXPECT_EQ(Form->DatabaseBar()->ItemLinks()->At(0)->Item(), Form->ConnectionsButton());
  EXPECT_EQ(Form->DatabaseBar()->ItemLinks()->At(1)->Item(), Form->BackupButton());
  Form.reset();
  TVarentaApp::Shutdown(Session);

  // Passing false means no reminder dialog is scripted; an ordinary user must get only the login
  // dialog.
  StartAs(QStringLiteral("jan"), QStringLiteral("haslo-jana"), false);
  EXPECT_EQ(Form->BackupButton()->Visible(), ivNever);
  EXPECT_EQ(Form->ConnectionsButton()->Visible(), ivNever);
  EXPECT_FALSE(VisibleTabs(Form->Ribbon()).contains(QStringLiteral("Administracja")));
  // Nor a close-time backup or option for him.
  QString caption;
  TAppExitGuard::TCloseAction action;
  // With automatic backup disabled, the administrator's close question has three buttons (see the
  // next test). An ordinary user gets two, so the backup option is withheld from him.
  SaveBackupSettings(false, bfDaily);
  TDialogScript script;
  script.Then([](QDialog& D) {
    EXPECT_EQ(ReadMessage(D).Buttons.size(), 2);
    return static_cast<int>(mrNo);
  });
  // Answering mrNo keeps the program open, so AskClose reports false.
  EXPECT_FALSE(TAppExitGuard::AskClose(Form.get()));
  EXPECT_TRUE(script.Finished());
}

TEST_F(MainFormBackupTest, PolaczeniaZBazaOpensTheConnectionsWindowOnTheSessionsFile) {
  StartAs(QStringLiteral("Admin"), KPassword);
  EXPECT_NE(Form->ConnectionsButton()->Visible(), ivNever);
  EXPECT_EQ(Form->ConnectionsButton()->Caption(), QStringLiteral("Połączenia z bazą"));
  EXPECT_EQ(Form->ConnectionsButton()->Hint(),
            QStringLiteral("Ustawienia połączenia z bazą danych (od następnego uruchomienia)"));
  // cancelled: no dialog after it
  QStringList Seen;
  TDialogScript Cancel;
  Cancel.Then([&](QDialog& D) {
    auto& Window = dynamic_cast<TfrmDbConnection&>(D);
    EXPECT_EQ(Window.FileName(), ConfigFile());
    EXPECT_EQ(Window.Connections(0).Name, QStringLiteral("Lokalna"));
    Window.CancelButton()->click();
    return D.result();
  });
  Form->ConnectionsButton()->Click();
  EXPECT_TRUE(Cancel.Finished());
  // Exactly one dialog seen proves that cancelling shows no follow-up message.
  EXPECT_EQ(Cancel.Seen.size(), 1);
  // saved: the user is told when it takes effect
  TShownMessage Told;
  TDialogScript Save;
  Save.Then([](QDialog& D) {
        auto& Window = dynamic_cast<TfrmDbConnection&>(D);
        // A second connection is added and saved. The count becomes 2 while the default stays
        // "Lokalna".
        Window.AddConnection();
        Window.SaveButton()->click();
        return D.result();
      })
      .Then([&](QDialog& D) {
        Told = ReadMessage(D);
        return static_cast<int>(mrOk);
      });
  Form->ConnectionsButton()->Click();
  EXPECT_TRUE(Save.Finished());
  EXPECT_EQ(Told.Options.Kind, dkSuccess);
  EXPECT_EQ(Told.Options.EffectiveTitle(), QStringLiteral("Zapisano ustawienia połączenia"));
  EXPECT_EQ(Told.Options.Message, QStringLiteral("Zapisano ustawienia połączenia z bazą danych. Zmiana zacznie działać "
                                                 "po ponownym uruchomieniu programu."));
  TDbConnectionConfig Config;
  Config.LoadFromFile(ConfigFile());
  EXPECT_EQ(Config.Count(), 2);
  EXPECT_EQ(Config.DefaultName(), QStringLiteral("Lokalna"));
}

TEST_F(MainFormBackupTest, TheCloseQuestionOffersABackupOnlyWhenTheCloseMakesNoneAndADueOneIsWritten) {
  StartAs(QStringLiteral("Admin"), KPassword);
  // Disabled automatic backup means closing writes nothing, so the question offers "Utwórz kopię
  // bazy i zamknij" as a first choice. Answering mrCancel aborts the close.
  SaveBackupSettings(false, bfDaily);
  {
    QStringList buttons;
    TDialogScript script;
    script.Then([&](QDialog& D) {
      buttons = ReadMessage(D).Buttons;
      return static_cast<int>(mrCancel);
    });
    EXPECT_FALSE(TAppExitGuard::AskClose(Form.get()));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Utwórz kopię bazy i zamknij"), QStringLiteral("Zamknij"),
                                    QStringLiteral("Anuluj")}));
  }
  // Due (never backed up): no option, and closing writes an automatic archive beside the database.
  SaveBackupSettings(true, bfDaily);
  // Now backup is enabled, daily and never done, so the close question shrinks to "Zamknij"/"Nie".
  // Confirming with mrYes is followed by the automatic backup window, which runs to its end.
  Form->show();
  TDialogScript script;
  script
      .Then([](QDialog& D) {
        EXPECT_EQ(ReadMessage(D).Buttons, (QStringList{QStringLiteral("Zamknij"), QStringLiteral("Nie")}));
        return static_cast<int>(mrYes);
      })
      .Then(RunAutoBackup);
  EXPECT_TRUE(Form->close());
  EXPECT_TRUE(script.Finished()) << script.Seen.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(Form->AutoBackupDone());
  const QStringList archives = AutoArchives();
  ASSERT_EQ(archives.size(), 1) << QDir(BackupFolder()).entryList(QDir::Files).join(u' ').toStdString();
  // The automatic archive's name must match "Varenta_", eight digits, "_", six digits, then
  // "_auto.zip".
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Varenta_\\d{8}_\\d{6}_auto\\.zip$")).match(archives[0]).hasMatch())
      << archives[0].toStdString();
  // Once per session.
  TVarentaApp::BackupAtClose(Session);
  Form.reset();
  EXPECT_EQ(AutoArchives().size(), 1);
}

TEST_F(MainFormBackupTest, KopiaBazyRestoresAnEarlierArchiveAndTheProgramStartsOnIt) {
  StartAs(QStringLiteral("Admin"), KPassword);
  QString error;
  const QString archive =
      TDbFileBackup::BackupFileName(BackupFolder(), LocalFile(), QDateTime::currentDateTime().addDays(-1));
  ASSERT_TRUE(TDbFileBackup::Backup(Session.ConnectionParams, archive, error)) << error.toStdString();
  AddFirm(Session, QStringLiteral("Beta"), QStringLiteral("1234563218"));
  ASSERT_EQ(Session.Companies->GetCompanies().size(), 2);

  QStringList started;
  // Instead of launching a process, the restart only records the program name and reports success,
  // so the test can count restart attempts.
  TAppStartup::StartProgramFunc() = [&](const QString& AProgram, const QString&) {
    started << AProgram;
    return true;
  };
  QString info;
  TDialogScript script;
  script
      .Then([&](QDialog& D) {
        auto& backup = dynamic_cast<TfrmDbBackup&>(D);
        EXPECT_TRUE(WaitFor([&] { return !backup.IsBusy(); }));
        // The history entry is chosen by matching file name. Selecting it must fill the restore
        // field with the same path.
        for (int i = 0; i < static_cast<int>(backup.History().size()); ++i)
          if (backup.History()[i].FileName == archive) backup.SelectHistory(i);
        EXPECT_EQ(backup.RestoreFileEdit()->text(), archive);
        // The confirmation box must be ticked before StartRestore accepts the request. The restore
        // then runs in the background until IsBusy turns false.
        backup.ConfirmRestoreCheck()->setChecked(true);
        EXPECT_TRUE(backup.StartRestore());
        EXPECT_TRUE(WaitFor([&] { return !backup.IsBusy(); }));
        EXPECT_TRUE(backup.Restored()) << backup.StatusText().toStdString();
        backup.CloseButton()->click();
        return backup.result();
      })
      .Then([&](QDialog& D) {
        info = ReadMessage(D).Options.Message;
        return static_cast<int>(mrOk);
      });
  Form->show();
  Form->BackupButton()->Click();
  EXPECT_TRUE(script.Finished()) << script.Seen.join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(info, QStringLiteral("Odtworzono bazę danych z kopii. Program uruchomi się ponownie i połączy się z odtworzoną bazą."));
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Zamknięto połączenia z bazą danych (odtworzenie bazy z kopii).")));
  EXPECT_TRUE(Logged(QStringLiteral("INFORMACJA"), QStringLiteral("Użytkownik Admin odtworzył bazę danych z kopii.")));
  // After a restore the session counts as backed up. The later close writes no automatic archive,
  // as the empty AutoArchives at the end confirms.
  EXPECT_TRUE(Form->AutoBackupDone());
  EXPECT_TRUE(TVarentaApp::RestartRequested);
  // The restart closes the window without a question and without a close-time backup.
  EXPECT_TRUE(WaitFor([&] { return !Form->isVisible(); }));
  Form.reset();
  TVarentaApp::Shutdown(Session);
  // Only after the window is gone and the session is shut down does the requested restart call the
  // replaced start function, exactly once.
  TVarentaApp::RestartIfRequested();
  EXPECT_EQ(started.size(), 1);
  EXPECT_TRUE(AutoArchives().isEmpty());

  // The next start sees the restored database; its backups are recent, so no reminder comes.
  StartAs(QStringLiteral("Admin"), KPassword, false);
  // Only "Alfa" remains, proving the program opened the restored database and not the one holding
  // "Beta".
  EXPECT_EQ(Session.Companies->GetCompanies().size(), 1);
}

TEST_F(MainFormBackupTest, KopiaBazyWithoutAConnectionOpensNothing) {
  // The form is never given a session here, so ShowBackup only shows a message and no backup
  // window.
  Form = std::make_unique<TfrmVarentaMain>();
  QString shown;
  TDialogScript script;
  script.Then([&](QDialog& D) {
    const TShownMessage message = ReadMessage(D);
    shown = message.Options.EffectiveTitle() + QStringLiteral(": ") + message.Options.Message;
    return static_cast<int>(mrOk);
  });
  Form->ShowBackup();
  EXPECT_EQ(shown, QStringLiteral("Kopia bazy danych: Brak połączenia z bazą danych."));
}

TEST_F(MainFormBackupTest, TheSettingsWindowMakesABackupNow) {
  StartAs(QStringLiteral("Admin"), KPassword);
  QString status;
  bool statusError = true;
  int depth = 0;
  // A responder is used instead of a script because the dialogs nest. BackupNow opens the
  // automatic backup window while the settings window is still modal, so the responder is entered
  // twice and depth ends at 2.
  TAppModal::SetResponder([&](QDialog& D) {
    ++depth;
    int result;
    if (qobject_cast<TfrmDbAutoBackup*>(&D))
      result = RunAutoBackup(D);
    else {
      auto& settings = dynamic_cast<TfrmProgramSettings&>(D);
      EXPECT_TRUE(settings.Options().BackupAvailable());
      settings.BackupNow();
      // The status is read right after BackupNow returns, before the settings window is cancelled;
      // a non-error, non-empty status is expected.
      status = settings.StatusText();
      statusError = settings.StatusIsError();
      result = static_cast<int>(mrCancel);
    }
    return result;
  });
  Form->ShowProgramSettings();
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(AutoArchives().size(), 1);
  EXPECT_FALSE(statusError) << status.toStdString();
  EXPECT_FALSE(status.isEmpty());
  // Clearing the responder keeps later tests from having their dialogs answered by this lambda.
  TAppModal::SetResponder({});
}

// The administration tab with the backup command, at 1100 pixels and at 800 x 480 (VARENTA_MAIN_PNG names
// the folder).
TEST_F(MainFormBackupTest, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_MAIN_PNG");
  // Drawing only happens when a target folder is given, so ordinary runs skip this test.
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_MAIN_PNG not set";
  StartAs(QStringLiteral("Admin"), KPassword);
  Form->Ribbon()->SetActiveTab(Form->AdminTab());
  // Events are processed after each of show, resize and relayout so the ribbon is laid out at the
  // new size before grabbing. Each width gets its own file, for example main-admin-800.png.
  for (const QSize size : {QSize(1100, 840), QSize(800, 480)}) {
    Form->show();
    QCoreApplication::processEvents();
    Form->resize(size);
    QCoreApplication::processEvents();
    Form->Ribbon()->Relayout();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Form->grab().save(folder + QStringLiteral("/main-admin-%1.png").arg(size.width())));
  }
  Form->hide();
}

} // namespace
