// The automatic backup window with a fake close timer, and when it runs: at close, as the close option,
// and as the reminder after login, over a real SQLite file and its program parameters.
#include "db_admin/uDbFileBackup.h"
#include "db_admin/windows/uDbAutoBackupForm.h"
#include "uDbAdminTestSupport.h"
#include "uDbAdminWindowsTestSupport.h"
#include "ui/uAppLabel.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>

#include <algorithm>
#include <stdexcept>

namespace {

// The fixed moment that the replaced clock returns. Archive ages made by ArchiveDaysAgo and the
// expected last-backup text in the reminder are both computed from this same instant, so every
// case compares like with like.
const QDateTime Now(QDate(2026, 12, 14), QTime(10, 0));

// Each test gets a fresh SQLite file with the parameter table and three goods, plus a
// TProgramParameters over that connection. The clock and the close timer are replaced in SetUp,
// and TearDown clears every static hook before the connection goes away.
class DbAutoBackupFormTest : public TDbAdminWindowTest {
protected:
  void SetUp() override {
    TDbAdminWindowTest::SetUp();
    TDbAutoBackupUI::Clock() = [] { return Now; };
    // The close timer is captured instead of started. The test reads the requested Delay and calls
    // Tick itself to stand for the timer firing, so a window that closes itself does so only when
    // the test chooses.
    TfrmDbAutoBackup::CloseTimerFunc() = [this](int ADelay, std::function<void()> ATick) {
      Delay = ADelay;
      Tick = std::move(ATick);
    };
    File = Folder.File(QStringLiteral("Varenta.db"));
    // The fixture keeps the connection alive, because Parameters is built over its raw pointer and
    // must not outlive it.
    Connection = GoodsDatabase(File, 3);
    Parameters = std::make_unique<TProgramParameters>(Connection.get());
  }
  void TearDown() override {
    // The hooks are static. Any replacement left set here would carry over into later tests.
    TfrmDbAutoBackup::BackupProc() = nullptr;
    TfrmDbAutoBackup::CloseTimerFunc() = nullptr;
    TDbAutoBackupUI::RunFunc() = nullptr;
    TDbAutoBackupUI::Clock() = nullptr;
    // Parameters is reset before Connection, since it holds Connection.get().
    Parameters.reset();
    Connection.reset();
    TDbAdminWindowTest::TearDown();
  }

  // Only the three fields the due checks read are set; the rest keep their TDbAutoBackupSettings
  // defaults.
  void SaveSettings(bool AEnabled, TDbBackupFrequency AFrequency, int AReminderDays) {
    TDbAutoBackupSettings settings;
    settings.Enabled = AEnabled;
    settings.Frequency = AFrequency;
    settings.ReminderDays = AReminderDays;
    TDbAutoBackup::SaveSettings(*Parameters, settings);
  }
  // An archive in the "Kopie" folder made ADays before now.
  void ArchiveDaysAgo(int ADays) {
    // The archive goes into the folder where the close-time and reminder checks look for the last
    // backup. Its age comes only from the time passed to BackupFileName, Now minus ADays.
    const QString folder = TDbFileBackup::DefaultBackupDirectory(File);
    QDir().mkpath(folder);
    QFile archive(TDbFileBackup::BackupFileName(folder, File, Now.addDays(-ADays)));
    // ASSERT_TRUE in a void helper returns from the helper alone. The calling case carries on, but
    // the test is already marked as failed.
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.write("PK");
  }
  // RunBackup's replacement answers AResult and counts its calls.
  void ReplaceRun(const TDbAutoBackupResult& AResult) {
    // AResult is captured by value, so every call returns the same outcome. Runs lets a case tell
    // whether the close-time path actually started a backup, and the expectation checks that it
    // was handed the fixture's file.
    TDbAutoBackupUI::RunFunc() = [this, AResult](const TDbConnectionParams& AParams, const TDbAutoBackupSettings&) {
      EXPECT_EQ(AParams.Database, File);
      ++Runs;
      return AResult;
    };
  }
  static TDbAutoBackupResult Result(bool ASuccess, const QString& AMessage, int ADeleted = 0, const QString& AWarning = {}) {
    TDbAutoBackupResult result;
    result.Success = ASuccess;
    result.Message = AMessage;
    result.DeletedCount = ADeleted;
    result.Warning = AWarning;
    return result;
  }
  // Compares whole log lines after LogLines has stripped the time stamps, so the text must match
  // exactly.
  bool Logged(const QString& ALine) const { return LogLines().contains(ALine); }

  QString File;
  std::unique_ptr<TDbConnection> Connection;
  std::unique_ptr<TProgramParameters> Parameters;
  // Delay and Tick are written only by the close-timer replacement. Tick stays null when the
  // window never asks for a timer.
  int Delay = 0;
  std::function<void()> Tick;
  int Runs = 0;
};

// Five outcomes: success with deletions, plain success, success with a warning, failure, and a
// thrown exception. For each, the window runs a BackupProc that reports progress and then blocks
// on a semaphore, so the busy state can be checked while the worker waits. Only the two plain
// successes close the window by themselves.
TEST_F(DbAutoBackupFormTest, TheWindowStartsAtItsShowingAndEndsByItsOutcome) {
  struct TCase {
    TDbAutoBackupResult Result;
    bool Throws;
    QString Status;
    TAutoBackupStatusKind Kind;
    QString Info;
    bool ClosesItself;
  };
  const QString failed = QStringLiteral("Nie wykonano kopii bazy danych. Sprawdź komunikat poniżej i ustawienia kopii w "
                                        "parametrach programu.");
  for (const TCase& c :
       {TCase{Result(true, QStringLiteral("Utworzono kopię X."), 2), false,
              QStringLiteral("Utworzono kopię X. Usunięto najstarsze kopie automatyczne: 2."), abkSuccess,
              QStringLiteral("Kopia bazy danych zakończona."), true},
        TCase{Result(true, QStringLiteral("Utworzono kopię X.")), false, QStringLiteral("Utworzono kopię X."), abkSuccess,
              QStringLiteral("Kopia bazy danych zakończona."), true},
        TCase{Result(true, QStringLiteral("Utworzono kopię X."), 0, QStringLiteral("Nie usunięto Y.")), false,
              QStringLiteral("Utworzono kopię X. Nie usunięto Y."), abkWarning, QStringLiteral("Kopia bazy danych zakończona."),
              false},
        TCase{Result(false, QStringLiteral("Kopia nieudana: dysk pełny.")), false, QStringLiteral("Kopia nieudana: dysk pełny."),
              abkError, failed, false},
        TCase{Result(true, QString()), true, QStringLiteral("Awaria w wątku"), abkError, failed, false}}) {
    // The semaphore starts empty, so the worker's acquire blocks until the responder releases it.
    QSemaphore go;
    // The progress text passed to AProgress becomes the window's status text, which the responder
    // waits for before checking anything else.
    TfrmDbAutoBackup::BackupProc() = [&](const TDbConnectionParams& AParams, const TDbAutoBackupSettings& ASettings,
                                         const TDbMaintenanceProgress& AProgress) {
      EXPECT_EQ(AParams.Database, File);
      EXPECT_EQ(ASettings.KeepCount, 3);
      AProgress(QStringLiteral("Pakowanie..."));
      go.acquire();
      // The exception's text becomes both the status and the returned Message. The run counts as
      // failed even though this case's Result says success.
      if (c.Throws) throw std::runtime_error("Awaria w wątku");
      return c.Result;
    };
    // Reset for every case. Otherwise a Tick left over from a self-closing case would make the
    // next case look self-closing too.
    Delay = 0;
    Tick = nullptr;
    bool seen = false;
    TAppModal::SetResponder([&](QDialog& D) {
      auto& form = dynamic_cast<TfrmDbAutoBackup&>(D);
      seen = true;
      EXPECT_EQ(form.windowTitle(), QStringLiteral("Kopia bazy danych"));
      EXPECT_EQ(form.SubtitleText()->text(), QStringLiteral("Baza ") + File);
      EXPECT_TRUE(form.IsBusy());
      EXPECT_EQ(form.InfoText(), QStringLiteral("Trwa kopia bazy danych. Nie wyłączaj komputera - po zakończeniu okno "
                                                "zamknie się samo."));
      EXPECT_TRUE(form.Progress()->isVisibleTo(&form));
      EXPECT_FALSE(form.CloseButton()->isEnabled());
      EXPECT_TRUE(WaitFor([&] { return form.StatusText() == QStringLiteral("Pakowanie..."); }));
      // Closing is refused while the backup runs. The window stays visible and switches to the
      // wait warning.
      form.done(mrOk);
      EXPECT_TRUE(form.isVisible());
      EXPECT_EQ(form.StatusText(), QStringLiteral("Trwa kopia bazy danych - poczekaj na jej zakończenie."));
      EXPECT_EQ(form.StatusKind(), abkWarning);
      // Lets the blocked worker return its outcome.
      go.release();
      EXPECT_TRUE(WaitFor([&] { return form.IsFinished(); }));
      EXPECT_EQ(form.StatusText(), c.Status);
      EXPECT_EQ(form.StatusKind(), c.Kind);
      EXPECT_EQ(form.InfoText(), c.Info);
      EXPECT_FALSE(form.Progress()->isVisibleTo(&form));
      EXPECT_TRUE(form.CloseButton()->isEnabled());
      EXPECT_TRUE(form.isVisible());
      // Only a clean success asks for the close timer. A warning or an error leaves the window
      // open until the Close button is clicked.
      EXPECT_EQ(Tick != nullptr, c.ClosesItself);
      if (c.ClosesItself) {
        EXPECT_EQ(Delay, 1500);
        // Stands for the 1500 ms timer expiring, which closes the window.
        Tick();
      } else {
        form.CloseButton()->click();
      }
      EXPECT_FALSE(form.isVisible());
      return form.result();
    });
    TDbAutoBackupSettings settings;
    settings.KeepCount = 3;
    const TDbAutoBackupResult result = TfrmDbAutoBackup::Execute(SqliteProfile(File), settings);
    EXPECT_TRUE(seen);
    // Success needs the reported success and no exception. For example, the last case has Success
    // true but throws, so the result is false.
    EXPECT_EQ(result.Success, c.Result.Success && !c.Throws);
    EXPECT_EQ(result.Message, c.Throws ? QStringLiteral("Awaria w wątku") : c.Result.Message);
  }

  // A window that was never executed shows the neutral info and an empty status. Prepare on a
  // server profile names both the database and the server in the subtitle.
  TfrmDbAutoBackup idle;
  EXPECT_EQ(idle.InfoText(), QStringLiteral("Kopia bazy danych."));
  EXPECT_EQ(idle.StatusText(), QString());
  idle.Prepare(DbAdminServerProfile(), TDbAutoBackupSettings());
  EXPECT_EQ(idle.SubtitleText()->text(), QStringLiteral("Baza Firma na serwerze SERWER"));
}

// BackupProc is not replaced, so the real backup runs on the fixture's file with the default
// settings. The archive it writes must be recognised as an automatic one and lie in the default
// folder next to the database.
TEST_F(DbAutoBackupFormTest, TheRealBackupWritesAnAutomaticArchive) {
  TAppModal::SetResponder([](QDialog& D) {
    auto& form = dynamic_cast<TfrmDbAutoBackup&>(D);
    EXPECT_TRUE(WaitFor([&] { return form.IsFinished(); }));
    return static_cast<int>(mrOk);
  });
  TDbAutoBackupSettings settings = TDbAutoBackup::DefaultSettings();
  const TDbAutoBackupResult result = TfrmDbAutoBackup::Execute(SqliteProfile(File), settings);
  ASSERT_TRUE(result.Success) << result.Message.toStdString();
  EXPECT_TRUE(TDbFileBackup::IsAutoBackupFile(QFileInfo(result.FileName).fileName(), File, QStringLiteral(".zip")))
      << result.FileName.toStdString();
  EXPECT_EQ(QFileInfo(result.FileName).absolutePath(), TDbFileBackup::DefaultBackupDirectory(File));
}

// Each case clears the archive folder, saves the settings and optionally creates an archive of the
// given age. It then checks the close-time backup, the close option and the start-up reminder. For
// example, with automatic backup off and a 7-day reminder, an 8-day-old archive brings the
// reminder while a 6-day-old one does not.
TEST_F(DbAutoBackupFormTest, CloseTimeBackupCloseOptionAndReminderFollowTheSettings) {
  struct TCase {
    const char* Name;
    bool Enabled;
    TDbBackupFrequency Frequency;
    int ReminderDays;
    int LastDaysAgo; // -1: no backup
    bool Admin;
    bool BackupAtClose; // a backup runs at close
    bool Option;        // the close question offers one
    bool Reminder;
  };
  for (const TCase& c : {
           TCase{"off, reminder 7, 8 days", false, bfDaily, 7, 8, true, false, true, true},
           TCase{"off, reminder 7, 6 days", false, bfDaily, 7, 6, true, false, true, false},
           TCase{"every close", true, bfEveryClose, 7, 0, true, true, false, false},
           TCase{"daily, done today", true, bfDaily, 7, 0, true, false, true, false},
           TCase{"daily, no backup yet", true, bfDaily, 0, -1, true, true, false, false},
           TCase{"not an administrator", true, bfEveryClose, 7, 8, false, false, false, false},
       }) {
    SCOPED_TRACE(c.Name);
    // Removes archives left by the previous case, so only this case's archive decides when the
    // last backup was made.
    QDir(TDbFileBackup::DefaultBackupDirectory(File)).removeRecursively();
    SaveSettings(c.Enabled, c.Frequency, c.ReminderDays);
    if (c.LastDaysAgo >= 0) ArchiveDaysAgo(c.LastDaysAgo);
    Runs = 0;
    ReplaceRun(Result(true, QStringLiteral("Utworzono kopię.")));
    // Runs was just reset, so it counts only this close-time run: 1 when a backup was due, 0
    // otherwise.
    EXPECT_EQ(TDbAutoBackupUI::BackupAtClose(SqliteProfile(File), Parameters.get(), c.Admin), c.BackupAtClose);
    EXPECT_EQ(Runs, c.BackupAtClose ? 1 : 0);

    // The main window's context answers false for a user who is not an administrator.
    const TAppExitGuard::TCloseOption option =
        TDbAutoBackupUI::CloseOption([&](TDbConnectionParams& AParams, TProgramParameters*& AParameters) {
          // The context callback fills the profile and the parameters through its reference
          // arguments. Its return value is the administrator flag.
          AParams = SqliteProfile(File);
          AParameters = Parameters.get();
          return c.Admin;
        });
    QString caption;
    TAppExitGuard::TCloseAction action;
    // The caption is filled in even when no option is offered. Whenever an option is offered in
    // these cases, BackupAtClose did not run, so running the action brings Runs from 0 to 1.
    EXPECT_EQ(option(caption, action), c.Option);
    EXPECT_EQ(caption, QStringLiteral("Utwórz kopię bazy i zamknij"));
    EXPECT_EQ(action != nullptr, c.Option);
    if (action) {
      EXPECT_TRUE(action());
      EXPECT_EQ(Runs, 1);
    }

    // The start-up asks only for an administrator.
    if (!c.Admin) continue;
    TShownDialog shown;
    int dialogs = 0;
    // Answering No postpones the backup, and the reminder logs that as information.
    TAppModal::SetResponder([&](QDialog& D) {
      shown = ReadDialog(D);
      ++dialogs;
      return static_cast<int>(mrNo);
    });
    EXPECT_EQ(TDbAutoBackupUI::StartReminder(SqliteProfile(File), Parameters.get()), c.Reminder);
    EXPECT_EQ(dialogs, c.Reminder ? 1 : 0);
    // Cleared because the responder captures this iteration's locals by reference.
    TAppModal::SetResponder({});
    if (!c.Reminder) continue;
    EXPECT_EQ(shown.Options.Kind, dkWarning);
    EXPECT_EQ(shown.Options.EffectiveTitle(), QStringLiteral("Kopia bazy danych"));
    // The message is the last-backup text for the archive's time, followed by the fixed advice and
    // the question.
    EXPECT_EQ(shown.Options.Message,
              TDbAutoBackup::LastBackupText(Now.addDays(-c.LastDaysAgo), Now) +
                  QStringLiteral("\r\n\r\nRegularna kopia chroni dane przed utratą (awaria dysku, błąd, wirus). Czy wykonać "
                                 "kopię teraz?"));
    // ReadDialog lists captions in yes, no, OK, cancel order: run now, then later.
    EXPECT_EQ(shown.Buttons, (QStringList{QStringLiteral("Wykonaj kopię teraz"), QStringLiteral("Później")}));
    EXPECT_EQ(shown.Options.EffectiveDefault(), dbYes);
    EXPECT_TRUE(Logged(QStringLiteral("[INFORMACJA] Przypomnienie o kopii bazy danych - kopia odłożona.")));
  }
  // Without parameters there is no reminder.
  EXPECT_FALSE(TDbAutoBackupUI::StartReminder(SqliteProfile(File), nullptr));
  TDbConnectionParams compact = SqliteProfile(File);
  // A SQL Server Compact profile never backs up at close, even for an administrator.
  compact.Provider = QStringLiteral("SQL Server Compact");
  EXPECT_FALSE(TDbAutoBackupUI::BackupAtClose(compact, Parameters.get(), true));
}

// With automatic backup off and no archive at all, the reminder is due. Yes on the question opens
// the backup window itself, which uses BackupProc and not RunFunc, so Runs stays 0. The window's
// result still goes to the log.
TEST_F(DbAutoBackupFormTest, TheReminderRunsTheWindowItselfOnYes) {
  SaveSettings(false, bfDaily, 7);
  ReplaceRun(Result(false, QStringLiteral("zastępstwo nie jest dla przypomnienia")));
  TfrmDbAutoBackup::BackupProc() = [](const TDbConnectionParams&, const TDbAutoBackupSettings&, const TDbMaintenanceProgress&) {
    return Result(true, QStringLiteral("Utworzono kopię Z."), 1);
  };
  QStringList seen;
  TAppModal::SetResponder([&](QDialog& D) {
    // Records the class of each modal dialog, in the order they were shown.
    seen << QString::fromLatin1(D.metaObject()->className());
    if (auto* form = qobject_cast<TfrmDbAutoBackup*>(&D)) {
      EXPECT_TRUE(WaitFor([&] { return form->IsFinished(); }));
      return static_cast<int>(mrOk);
    }
    return static_cast<int>(mrYes);
  });
  EXPECT_TRUE(TDbAutoBackupUI::StartReminder(SqliteProfile(File), Parameters.get()));
  EXPECT_EQ(seen, (QStringList{QStringLiteral("TfrmAppDialog"), QStringLiteral("TfrmDbAutoBackup")}));
  EXPECT_EQ(Runs, 0);
  EXPECT_TRUE(Logged(QStringLiteral("[INFORMACJA] Utworzono kopię Z. Usunięto najstarsze kopie automatyczne: 1.")));
}

// Only Yes, which closes without a backup, lets the close go on. No and Cancel both keep the
// program open, and the dialog's default is No.
TEST_F(DbAutoBackupFormTest, AFailedBackupBeforeCloseAsksWhetherToCloseWithoutIt) {
  SaveSettings(false, bfDaily, 7);
  for (const int answer : {static_cast<int>(mrYes), static_cast<int>(mrNo), static_cast<int>(mrCancel)}) {
    ReplaceRun(Result(false, QStringLiteral("Brak miejsca na dysku.")));
    TShownDialog shown;
    TAppModal::SetResponder([&](QDialog& D) {
      shown = ReadDialog(D);
      return answer;
    });
    EXPECT_EQ(TDbAutoBackupUI::BackupBeforeClose(SqliteProfile(File), Parameters.get()), answer == mrYes);
    EXPECT_EQ(shown.Options.Message, QStringLiteral("Brak miejsca na dysku.\r\n\r\nZamknąć program bez kopii bazy?"));
    EXPECT_EQ(shown.Options.EffectiveTitle(), QStringLiteral("Kopia bazy danych"));
    EXPECT_EQ(shown.Options.EffectiveDefault(), dbNo);
    EXPECT_EQ(shown.Buttons.value(0), QStringLiteral("Zamknij bez kopii"));
  }
  // The failure is logged as an error, under the close-time context, with the backup's own
  // message.
  EXPECT_TRUE(Logged(QStringLiteral("[BŁĄD] Kopia bazy danych przy zamykaniu programu nieudana: Brak miejsca na dysku.")));
  TAppModal::SetResponder({});
  // A successful run lets the close go on.
  ReplaceRun(Result(true, QStringLiteral("Utworzono.")));
  EXPECT_TRUE(TDbAutoBackupUI::BackupBeforeClose(SqliteProfile(File), Parameters.get()));
}

// A failure is logged as an error made of the context, "nieudana" and the message. A success is
// logged as information, with the deleted count added when it is not zero, and its warning becomes
// a separate warning line after it. The three calls give four lines, and the context "x" appears
// in none of them.
TEST_F(DbAutoBackupFormTest, OutcomesAndSettingsErrorsGoToTheLog) {
  TDbAutoBackupUI::LogResult(Result(false, QStringLiteral("dysk pełny")), QStringLiteral("Automatyczna kopia bazy danych"));
  TDbAutoBackupUI::LogResult(Result(true, QStringLiteral("Utworzono A."), 3), QStringLiteral("x"));
  TDbAutoBackupUI::LogResult(Result(true, QStringLiteral("Utworzono B."), 0, QStringLiteral("Nie usunięto C.")),
                             QStringLiteral("x"));
  EXPECT_EQ(LogLines(), (QStringList{QStringLiteral("[BŁĄD] Automatyczna kopia bazy danych nieudana: dysk pełny"),
                                     QStringLiteral("[INFORMACJA] Utworzono A. Usunięto najstarsze kopie automatyczne: 3."),
                                     QStringLiteral("[INFORMACJA] Utworzono B."),
                                     QStringLiteral("[OSTRZEŻENIE] Nie usunięto C.")}));

  // Parameters of a database without their table cannot be read.
  TDbConnection bare;
  // A SQLite file created without the parameter table, so settings read through `broken` fail.
  bare.SetProviderName(QStringLiteral("SQLite"));
  bare.SetDatabase(Folder.File(QStringLiteral("pusta.db")));
  bare.SetSpecificOptionsText(QStringLiteral("SQLite.ForceCreateDatabase=True"));
  bare.Connect();
  TProgramParameters broken(&bare);
  TDbAutoBackupSettings settings;
  bool due = true;
  // CheckDue returns false, sets due to false and leaves the settings disabled. The reminder and
  // the close-time backup refuse as well, and the replaced run is never called.
  EXPECT_FALSE(TDbAutoBackupUI::CheckDue(SqliteProfile(File), &broken, settings, due));
  EXPECT_FALSE(due);
  EXPECT_FALSE(settings.Enabled);
  EXPECT_FALSE(TDbAutoBackupUI::StartReminder(SqliteProfile(File), &broken));
  ReplaceRun(Result(true, QStringLiteral("nie powinno")));
  EXPECT_FALSE(TDbAutoBackupUI::BackupAtClose(SqliteProfile(File), &broken, true));
  EXPECT_EQ(Runs, 0);
  const QStringList lines = LogLines();
  // A prefix match is used because the text after the colon comes from the database layer.
  auto startsWith = [&lines](const QString& APrefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const QString& L) { return L.startsWith(APrefix); });
  };
  EXPECT_TRUE(startsWith(QStringLiteral("[BŁĄD] Automatyczna kopia bazy danych: nie można odczytać ustawień: ")))
      << lines.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(startsWith(QStringLiteral("[BŁĄD] Przypomnienie o kopii bazy danych: nie można odczytać ustawień: ")));

  // A last backup that cannot be read: the reminder stays away, the close-time backup counts it as due.
  SaveSettings(true, bfDaily, 7);
  // A blank database path means no archive can be looked up. The reminder stays away, but CheckDue
  // reports the backup as due, and both log a warning under their own context.
  TDbConnectionParams nameless = SqliteProfile(QStringLiteral(" "));
  EXPECT_FALSE(TDbAutoBackupUI::StartReminder(nameless, Parameters.get()));
  EXPECT_TRUE(TDbAutoBackupUI::CheckDue(nameless, Parameters.get(), settings, due));
  EXPECT_TRUE(due);
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Przypomnienie o kopii bazy danych: Nie podano pliku bazy danych.")));
  EXPECT_TRUE(Logged(QStringLiteral("[OSTRZEŻENIE] Automatyczna kopia bazy danych: Nie podano pliku bazy danych.")));
}

} // namespace

namespace {

// Saves busy and done pictures at two scales and in both themes into the folder named by the
// environment variable; the test is skipped when it is unset. The worker blocks between its
// progress and its result, so the busy picture is taken while it waits.
TEST_F(DbAutoBackupFormTest, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_DB_ADMIN_PNG");
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_DB_ADMIN_PNG not set";
  QSemaphore go;
  TfrmDbAutoBackup::BackupProc() = [&](const TDbConnectionParams&, const TDbAutoBackupSettings&, const TDbMaintenanceProgress& AProgress) {
    AProgress(QStringLiteral("Pakowanie kopii do pliku ZIP..."));
    go.acquire();
    // A success with a warning, so the done picture shows the warning state with the window still
    // open.
    return Result(true, QStringLiteral("Utworzono kopię: /home/dane/Kopie/Varenta_20261214_100000_auto.zip"), 0,
                  QStringLiteral("Nie usunięto najstarszej kopii automatycznej: brak uprawnień."));
  };
  for (const int scale : {100, 150})
    for (const bool dark : {false, true}) {
      TAppTheme::SetMode(dark ? tmDark : tmLight, false);
      TAppScale::SetScale(scale, false);
      TAppModal::SetResponder([&](QDialog& D) {
        auto& form = dynamic_cast<TfrmDbAutoBackup&>(D);
        const QString name = QStringLiteral("%1/autobackup-%2-%3").arg(folder, QString::number(scale),
                                                                       dark ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(WaitFor([&] { return form.StatusText().startsWith(QStringLiteral("Pakowanie")); }));
        EXPECT_TRUE(form.grab().save(name + QStringLiteral("-busy.png")));
        go.release();
        EXPECT_TRUE(WaitFor([&] { return form.IsFinished(); }));
        // Lets the finished state repaint before the picture is taken.
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.grab().save(name + QStringLiteral("-done.png")));
        return static_cast<int>(mrOk);
      });
      // The responder answers OK after the done picture; the returned result is not checked.
      TfrmDbAutoBackup::Execute(SqliteProfile(File), TDbAutoBackupSettings());
    }
}

} // namespace
