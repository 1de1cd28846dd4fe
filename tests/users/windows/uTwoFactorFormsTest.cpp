/*
 * Tests the two-step login windows: the code window, the set-up window, the recovery-codes window,
 * the account window, the second step of the login window and the ribbon button. The fixture gives
 * the store a clock that reads Now, so a test moves time by changing Now and computes matching
 * codes with Code. It also fixes the computer name and sends clipboard writes into Clipboard.
 * Modal windows never wait for a person: Answer installs a responder that logs each window's class
 * name in Dialogs and then answers it. A test therefore sets Answer before the call that opens
 * windows, and clears Dialogs between phases.
 */
#include "users/windows/uTwoFactorForms.h"
#include "tests/support/uTestDatabase.h"

#include "common/uAppDateText.h"
#include "tests/support/uTestFolders.h"
#include "ui/uAppDialog.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppRibbon.h"
#include "users/windows/uLoginForm.h"
#include "uTwoFactorTestSupport.h"
#include "uUsersWindowsTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QStandardPaths>

#include <functional>
#include <memory>

namespace {

// The window classes a test saw, in order.
using TDialogLog = QStringList;

class TwoFactorForms : public TUsersWindowsTest {
protected:
  // The store reads its time from Now, so moving Now moves the store's time. The fixed computer
  // name keeps trusted-computer records the same across logins. Clipboard writes land in Clipboard
  // and report success.
  void SetUp() override {
    TUsersWindowsTest::SetUp();
    Store = std::make_unique<TUserTwoFactor>(&Db.Connection);
    Store->SetClock([this] { return Now; });
    TTwoFactorLogin::SetComputerNameFunc([] { return QStringLiteral("KOMPUTER-1"); });
    TAppClipboard::SetWriter([this](const QString& AText) {
      Clipboard = AText;
      return true;
    });
  }
  void TearDown() override {
    // Clears the computer-name function set in SetUp before the base fixture tears down.
    TTwoFactorLogin::SetComputerNameFunc({});
    TUsersWindowsTest::TearDown();
  }
  // ADelta counts whole time steps from Now, so Code(secret, 1) is the code of the step after the
  // current one.
  QString Code(const QString& ASecret, int ADelta = 0) const { return AuthenticatorCode(ASecret, Now, ADelta); }
  // Uses the wall clock, for stores built without SetClock such as the login's own store.
  QString RealCode(const QString& ASecret, int ADelta = 0) const {
    return AuthenticatorCode(ASecret, QDateTime::currentDateTime(), ADelta);
  }
  // Reads the wrong-code counter straight from the table, so a test can tell whether the store was
  // asked at all.
  int64_t Failures(int32_t AUserId) {
    return Db.Number(QStringLiteral("SELECT bledy FROM uzytkownik_totp WHERE id_uzytkownik = %1").arg(AUserId));
  }
  // Answers every window through AAnswer, keeping the class names.
  void Answer(std::function<int(QDialog&)> AAnswer) {
    // Logs the class name before answering; the lambda's return value becomes the window's result.
    TAppModal::SetResponder([this, AAnswer](QDialog& ADialog) {
      Dialogs.append(QString::fromLatin1(ADialog.metaObject()->className()));
      return AAnswer(ADialog);
    });
  }
  // A login window as start-up builds it: the repository, the second step.
  std::unique_ptr<TfrmLogin> LoginWindow() {
    auto form = std::make_unique<TfrmLogin>();
    form->UseRepository(Repo.get());
    // Hooks the second step into the form with the test connection; the earlier-check test calls
    // it after SetCheckUserFunc, in the same order.
    TTwoFactorWindowPrompts::ConfigureLogin(*form, &Db.Connection);
    form->show();
    return form;
  }
  // Types ALogin and the password "haslo", then returns TryLogin's answer; any code or set-up
  // window opens inside TryLogin and goes to the responder.
  bool LogIn(TfrmLogin& AForm, const QString& ALogin = QStringLiteral("jan")) {
    AForm.LoginEdit()->setText(ALogin);
    AForm.PasswordEdit()->setText(QStringLiteral("haslo"));
    return AForm.TryLogin();
  }
  // Meant for use inside a responder: the dynamic_cast throws std::bad_cast when the window is not
  // a code window, which fails the test. The OK click runs the form's own check, and the window's
  // result after it is returned.
  static int TypeCode(QDialog& ADialog, const QString& ACode) {
    auto& form = dynamic_cast<TfrmTwoFactorCode&>(ADialog);
    form.CodeEdit()->setText(ACode);
    form.OkButton()->click();
    return form.result();
  }
  static int Cancel(QDialog& ADialog) {
    // Finds the button by its object name, so it works for any window that has a btnCancel.
    ADialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    return ADialog.result();
  }

  std::unique_ptr<TUserTwoFactor> Store;
  // A fixed start moment, so codes made with Code match what the store computes.
  QDateTime Now = TwoFactorTestStart();
  QString Clipboard;
  TDialogLog Dialogs;
};

TEST_F(TwoFactorForms, CodeWindowTakesSixOrEightDigitsAndCountsWrongOnes) {
  QStringList codes;
  // Returns the secret and fills codes with the user's recovery codes.
  const QString secret = SwitchOnTwoFactor(*Store, Jan.Id, &codes);
  // Thirty seconds on, the fixture clock is in a later step, so the set-up's step now lies behind.
  Now = Now.addSecs(30);
  TfrmTwoFactorCode form(nullptr, Store.get(), Jan, tcmLogin, QString());
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Logowanie dwuetapowe"));
  EXPECT_EQ(form.SubtitleText()->text(), Jan.DisplayName());
  EXPECT_EQ(form.StatusText(), QStringLiteral("Podaj kod z aplikacji, aby dokończyć logowanie."));
  EXPECT_EQ(form.TrustLabel()->text(), QStringLiteral("Na tym komputerze kod nie będzie potrzebny przez 30 dni."));
  EXPECT_EQ(form.CodeEdit()->maxLength(), 11);
  EXPECT_EQ(form.OkButton()->text(), QStringLiteral("Zaloguj"));
  EXPECT_EQ(form.focusWidget(), form.CodeEdit());

  // Seven digits, five digits and a letter all fail the shape check before the store is reached,
  // which is why Failures stays 0 afterwards.
  for (const QString& typed : {QStringLiteral("1234567"), QStringLiteral("12345"), QStringLiteral("12a456")}) {
    form.CodeEdit()->setText(typed);
    EXPECT_FALSE(form.Confirm());
    EXPECT_EQ(form.StatusText(), QStringLiteral("Wpisz 6-cyfrowy kod z aplikacji albo 8-cyfrowy kod zapasowy."));
    EXPECT_TRUE(form.StatusIsError());
  }
  EXPECT_EQ(Failures(Jan.Id), 0); // the store was not asked

  form.CodeEdit()->setText(Code(secret, -1)); // the step the set-up used
  // A step already used is refused: the store counts one failure, the field is emptied and the
  // window stays open for another try.
  EXPECT_FALSE(form.Confirm());
  EXPECT_EQ(form.StatusText(), TwoFactorCheckText(tfcWrongCode));
  EXPECT_TRUE(form.CodeEdit()->text().isEmpty());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Failures(Jan.Id), 1);
  EXPECT_TRUE(LogText().contains(QStringLiteral("Błędny kod logowania dwuetapowego użytkownika jan.")));

  // A recovery code in the same field, with its dash.
  form.CodeEdit()->setText(codes.at(0));
  // The recovery code is accepted with its dash. The window hides with mrOk and leaves no refusal
  // message.
  EXPECT_TRUE(form.Confirm());
  EXPECT_TRUE(form.Verified());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), mrOk);
  EXPECT_EQ(form.RefusalMessage(), QString());
  EXPECT_FALSE(form.Confirm()); // once accepted, nothing more
  // Neither the recovery code nor the secret may appear in the log.
  EXPECT_FALSE(LogText().contains(codes.at(0)));
  EXPECT_FALSE(LogText().contains(secret));
}

TEST_F(TwoFactorForms, CodeWindowClosesOnTheLockAndTellsItsRefusal) {
  SwitchOnTwoFactor(*Store, Jan.Id);
  QString message;
  int shown = 0;
  // A recovery-code shape: no unused code of the user has it.
  Answer([&](QDialog& ADialog) {
    ++shown;
    auto& form = dynamic_cast<TfrmTwoFactorCode&>(ADialog);
    // Tries at most five wrong recovery-shaped codes and stops as soon as the window hides, so the
    // test only needs the lock to come within five.
    for (int i = 0; i < 5 && form.isVisible(); ++i) TypeCode(ADialog, QStringLiteral("0000-0000"));
    EXPECT_TRUE(form.Locked());
    EXPECT_EQ(form.result(), TfrmTwoFactorCode::mrAbort);
    return form.result();
  });
  // False with the lock message filled in; shown == 1 shows the window was not reopened after the
  // lock.
  EXPECT_FALSE(TfrmTwoFactorCode::ExecuteLogin(Store.get(), Jan, message));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(message, QStringLiteral("Zbyt wiele błędnych kodów - logowanie dwuetapowe zablokowane na 15 minut."));
  EXPECT_TRUE(LogText().contains(QStringLiteral("Logowanie dwuetapowe użytkownika jan zablokowane po błędnych kodach.")));

  // Cancelled: a refusal at login, nothing in confirm mode.
  Answer(Cancel);
  EXPECT_FALSE(TfrmTwoFactorCode::ExecuteLogin(Store.get(), Jan, message));
  EXPECT_EQ(message, QStringLiteral("Logowanie przerwane - bez kodu z aplikacji Google Authenticator nie ma możliwości "
                                    "zalogowania na tym komputerze."));
  Answer([](QDialog& ADialog) {
    auto& form = dynamic_cast<TfrmTwoFactorCode&>(ADialog);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Potwierdź kodem z aplikacji"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lblAction"))->text(), QStringLiteral("Zmiana."));
    EXPECT_EQ(form.OkButton()->text(), QStringLiteral("Potwierdź"));
    EXPECT_EQ(form.TrustLabel(), nullptr);
    return Cancel(ADialog);
  });
  // The action is passed with spaces around it and shown trimmed; a cancelled confirm returns
  // false with an empty message.
  EXPECT_FALSE(TfrmTwoFactorCode::ExecuteConfirm(Store.get(), Jan, QStringLiteral(" Zmiana. "), message));
  EXPECT_EQ(message, QString());
  // Constructing without a store throws EArgumentException.
  EXPECT_THROW(TfrmTwoFactorCode(nullptr, nullptr, Jan, tcmLogin, QString()), EArgumentException);

  // On without a key: no code is ever accepted, the window closes with the administrator's task.
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik_totp SET sekret = NULL, blokada_do = NULL"));
  Answer([](QDialog& ADialog) { return TypeCode(ADialog, QStringLiteral("123456")); });
  EXPECT_FALSE(TfrmTwoFactorCode::ExecuteLogin(Store.get(), Jan, message));
  // Even a well-formed code ends with the missing-key text from TwoFactorCheckText.
  EXPECT_EQ(message, TwoFactorCheckText(tfcMissingSecret));
}

TEST_F(TwoFactorForms, SetupWindowShowsTheKeyAndAReadableQrCode) {
  TfrmTwoFactorSetup form(nullptr, Store.get(), Jan, QStringLiteral("jan@magazyn"), true);
  form.show();
  // Opening the window stores a pending secret for the user, and the window shows that same
  // secret.
  EXPECT_EQ(Store->PendingSecret(Jan.Id), form.Secret());
  EXPECT_EQ(form.Uri(), TTotp::ProvisioningUri(QStringLiteral("QEL Software"), QStringLiteral("jan@magazyn"), form.Secret()));
  EXPECT_EQ(form.KeyEdit()->text(), TTotp::FormatSecret(form.Secret()));
  // Seven spaces in the formatted key mean eight groups.
  EXPECT_EQ(form.KeyEdit()->text().count(QLatin1Char(' ')), 7);
  EXPECT_TRUE(form.KeyEdit()->isReadOnly());
  EXPECT_NE(form.findChild<QLabel*>(QStringLiteral("lblRequired")), nullptr);
  EXPECT_EQ(form.StatusText(), QStringLiteral("Zeskanuj kod QR aplikacją na telefonie i wpisz pierwszy kod."));
  form.CopyButton()->click();
  // The clipboard gets the bare secret, not the spaced text shown in the field.
  EXPECT_EQ(Clipboard, form.Secret());
  EXPECT_EQ(form.StatusText(), QStringLiteral("Skopiowano klucz do schowka - wklej go w aplikacji („Wpisz klucz konfiguracji”)."));
  // The replaced copy routine throws; CopyKey catches the exception and shows its message as an
  // error status.
  form.SetCopyProc([](const QString&) { throw EAppClipboardBusy(QStringLiteral("Schowek zajęty.")); });
  form.CopyKey();
  EXPECT_EQ(form.StatusText(), QStringLiteral("Nie można skopiować klucza: Schowek zajęty."));
  EXPECT_TRUE(form.StatusIsError());

  const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
  // The QR check needs the external zbarimg tool and skips when it is not found on the path.
  if (zbar.isEmpty()) GTEST_SKIP() << "zbarimg is not installed";
  TTestFolder folder;
  const QString path = folder.File(QStringLiteral("qr.png"));
  // Renders the QR widget and saves it as a PNG in a temporary folder.
  ASSERT_TRUE(form.BarCode()->grab().save(path));
  QProcess process;
  // With --raw zbarimg prints only the decoded text and -q hides its summary; the text must equal
  // the window's URI.
  process.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), path});
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), form.Uri());
}

TEST_F(TwoFactorForms, TwoSetupWindowsOfOneUser) {
  // With false as the last argument no lblRequired label is built, unlike the set-up test above.
  TfrmTwoFactorSetup first(nullptr, Store.get(), Jan, QStringLiteral("jan"), false);
  TfrmTwoFactorSetup second(nullptr, Store.get(), Jan, QStringLiteral("jan"), false);
  first.show();
  second.show();
  EXPECT_EQ(first.findChild<QLabel*>(QStringLiteral("lblRequired")), nullptr);
  first.CodeEdit()->setText(QStringLiteral("12345"));
  EXPECT_FALSE(first.Confirm());
  // The set-up window's shape message names only the 6-digit app code; recovery codes are not
  // accepted here.
  EXPECT_EQ(first.StatusText(), QStringLiteral("Wpisz 6-cyfrowy kod z aplikacji."));
  // The second window replaced the pending key: the first one's code fails there.
  first.CodeEdit()->setText(Code(first.Secret()));
  EXPECT_FALSE(first.Confirm());
  EXPECT_TRUE(first.StatusText().startsWith(QStringLiteral("Niepoprawny kod. Sprawdź, czy zeskanowano kod QR z tego okna")));
  EXPECT_TRUE(first.CodeEdit()->text().isEmpty());
  second.CodeEdit()->setText(Code(second.Secret()));
  // The second window's key is the pending one, so its code switches two-step on and yields ten
  // recovery codes.
  EXPECT_TRUE(second.Confirm());
  EXPECT_EQ(second.RecoveryCodes().size(), 10);
  EXPECT_EQ(second.result(), mrOk);
  first.CodeEdit()->setText(Code(first.Secret()));
  EXPECT_FALSE(first.Confirm());
  // Once the second window has enabled two-step, the first window reports an outdated QR code
  // instead of a wrong code.
  EXPECT_TRUE(first.StatusText().startsWith(QStringLiteral("Kod QR jest nieaktualny")));
  EXPECT_TRUE(Store->State(Jan.Id).Enabled);
}

TEST_F(TwoFactorForms, RecoveryCodesWindowListsAndCopiesTheCodes) {
  QStringList codes;
  // Each code repeats its number on both sides of the dash, for example 1000-1000.
  for (int i = 0; i < 10; ++i) codes.append(QStringLiteral("%1-%1").arg(1000 + i));
  TfrmTwoFactorRecoveryCodes form(nullptr, Jan, codes);
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Kody zapasowe"));
  ASSERT_EQ(GridRowCount(form.View()), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(GridValue(form.View(), i, 0).toString(), codes.at(i));
  form.findChild<QPushButton*>(QStringLiteral("btnCopyCodes"))->click();
  // Copying leaves the window open; only btnDone closes it, with mrOk.
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Clipboard, codes.join(QStringLiteral("\r\n")));
  // Ten codes joined with CRLF give nine separators.
  EXPECT_EQ(Clipboard.count(QStringLiteral("\r\n")), 9);
  EXPECT_EQ(form.StatusText(), QStringLiteral("Skopiowano kody zapasowe do schowka."));
  form.findChild<QPushButton*>(QStringLiteral("btnDone"))->click();
  EXPECT_EQ(form.result(), mrOk);
}

TEST_F(TwoFactorForms, AccountWindowSwitchesOnAndOff) {
  TfrmTwoFactorAccount form(nullptr, &Db.Connection, Jan);
  // The account window builds its own store, so that store's clock is set to Now before
  // RefreshState reads the state.
  form.TwoFactor().SetClock([this] { return Now; });
  form.RefreshState();
  form.show();
  EXPECT_EQ(form.StateLabel()->text(), QStringLiteral("Logowanie dwuetapowe: Wyłączone."));
  EXPECT_TRUE(form.EnableButton()->isEnabled());
  for (QPushButton* button : {form.NewCodesButton(), form.ForgetButton(), form.DisableButton()})
    EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(form.RequiredLabel()->isVisible());

  // Set-up, then the recovery codes, then this computer trusted.
  QStringList shownCodes;
  // One responder serves both windows in turn: the set-up gets a correct code and its enable
  // button, and the recovery list is read, then closed with mrOk.
  Answer([&](QDialog& ADialog) -> int {
    if (auto* setup = dynamic_cast<TfrmTwoFactorSetup*>(&ADialog)) {
      setup->CodeEdit()->setText(Code(setup->Secret()));
      setup->EnableButton()->click();
      return setup->result();
    }
    auto& codes = dynamic_cast<TfrmTwoFactorRecoveryCodes&>(ADialog);
    for (int i = 0; i < GridRowCount(codes.View()); ++i) shownCodes.append(GridValue(codes.View(), i, 0).toString());
    return mrOk;
  });
  EXPECT_TRUE(form.EnableTwoFactor());
  EXPECT_EQ(Dialogs, (QStringList{QStringLiteral("TfrmTwoFactorSetup"), QStringLiteral("TfrmTwoFactorRecoveryCodes")}));
  EXPECT_EQ(shownCodes.size(), 10);
  // Enabling also trusts this computer; the label shows Now plus 30 days.
  EXPECT_EQ(form.StatusText(), QStringLiteral("Włączono logowanie dwuetapowe. Ten komputer jest zaufany przez 30 dni."));
  EXPECT_EQ(form.ComputerLabel()->text(),
            QStringLiteral("Ten komputer jest zaufany do %1 - do tego czasu kod z aplikacji nie jest potrzebny.")
                .arg(TAppDateText::DateTimeText(Now.addDays(30))));
  EXPECT_FALSE(form.EnableButton()->isEnabled());
  for (QPushButton* button : {form.NewCodesButton(), form.ForgetButton(), form.DisableButton()})
    EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(LogText().contains(QStringLiteral("Użytkownik jan włączył logowanie dwuetapowe (kod z aplikacji, konto jan@uzytkownicy).")));

  // Forgetting needs no code.
  Dialogs.clear();
  EXPECT_TRUE(form.ForgetTrusted());
  EXPECT_TRUE(Dialogs.isEmpty());
  EXPECT_EQ(form.ComputerLabel()->text(),
            QStringLiteral("Ten komputer nie jest zaufany - przy logowaniu program poprosi o kod z aplikacji."));

  // New codes: a code confirms them; cancelling the code window shows no error.
  const QString secret = Db.Text(QStringLiteral("SELECT sekret FROM uzytkownik_totp"));
  Answer(Cancel);
  // Clears the status first, so an empty status after the cancel proves the cancel left no
  // message.
  form.SetStatus(QString(), false);
  EXPECT_FALSE(form.NewRecoveryCodes());
  EXPECT_EQ(form.StatusText(), QString());
  // Moves to a new step so the code differs from the one the set-up used.
  Now = Now.addSecs(30);
  Answer([&](QDialog& ADialog) -> int {
    if (dynamic_cast<TfrmTwoFactorCode*>(&ADialog)) return TypeCode(ADialog, Code(secret));
    return mrOk;
  });
  Dialogs.clear();
  EXPECT_TRUE(form.NewRecoveryCodes());
  EXPECT_EQ(Dialogs, (QStringList{QStringLiteral("TfrmTwoFactorCode"), QStringLiteral("TfrmTwoFactorRecoveryCodes")}));
  EXPECT_EQ(form.StatusText(), QStringLiteral("Utworzono nowe kody zapasowe - poprzednie przestały działać."));
  // The old recovery codes stop working once new ones are made.
  EXPECT_EQ(Store->Verify(Jan.Id, shownCodes.at(0)), tfcWrongCode);

  // While locked the code window is not opened at all.
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik_totp SET blokada_do = '2026-03-02 10:20:00.000'"));
  Dialogs.clear();
  EXPECT_FALSE(form.DisableTwoFactor());
  EXPECT_TRUE(Dialogs.isEmpty());
  EXPECT_EQ(form.StatusText(), TTwoFactorLogin::LockedMessage(QDateTime(QDate(2026, 3, 2), QTime(10, 20))));
  // Removes the lock so the next part can open the code window.
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik_totp SET blokada_do = NULL"));

  // Off, with the requirement kept and said.
  Store->SetRequired(Jan.Id, true);
  // Another fresh step, since the previous code used up the last one.
  Now = Now.addSecs(30);
  QString action;
  Answer([&](QDialog& ADialog) {
    action = ADialog.findChild<QLabel*>(QStringLiteral("lblAction"))->text();
    return TypeCode(ADialog, Code(secret));
  });
  EXPECT_TRUE(form.DisableTwoFactor());
  // The action label tells the user that the requirement stays and that set-up will be asked for
  // again.
  EXPECT_EQ(action, QStringLiteral("Wyłączenie logowania dwuetapowego. Administrator wymaga go dla tego konta - przy "
                                   "następnym logowaniu program poprosi o ponowne włączenie."));
  EXPECT_EQ(form.StatusText(), QStringLiteral("Wyłączono logowanie dwuetapowe. Administrator wymaga go dla tego konta - "
                                              "przy następnym logowaniu program poprosi o ponowne włączenie (nowy kod QR)."));
  // With two-step off but required, the requirement label shows and only the enable button is
  // active.
  EXPECT_TRUE(form.RequiredLabel()->isVisible());
  EXPECT_TRUE(form.EnableButton()->isEnabled());
  EXPECT_FALSE(form.DisableButton()->isEnabled());
  EXPECT_TRUE(LogText().contains(QStringLiteral("Użytkownik jan wyłączył logowanie dwuetapowe.")));
}

TEST_F(TwoFactorForms, AccountWindowOnADatabaseWithoutTheTables) {
  TTestFolder folder;
  TDbConnection bare;
  // A fresh database file; the message checked below shows the window treats it as not having the
  // two-step tables yet.
  OpenTestDatabase(bare, folder.File(QStringLiteral("pusta.db")), true);
  QString text;
  Answer([&](QDialog& ADialog) -> int {
    text = ADialog.findChild<QLabel*>(QStringLiteral("lblMessage"))->text();
    return mrOk;
  });
  // Instead of the account window, a TfrmAppDialog message is shown.
  TfrmTwoFactorAccount::Execute(&bare, Jan);
  EXPECT_EQ(Dialogs, QStringList{QStringLiteral("TfrmAppDialog")});
  EXPECT_EQ(text, QStringLiteral("Logowanie dwuetapowe będzie dostępne po aktualizacji bazy danych programu."));
  TfrmTwoFactorAccount::Execute(nullptr, Jan);
  TfrmTwoFactorAccount::Execute(&Db.Connection, TUser());
  // A null connection and an empty user open nothing, so the log still holds the single dialog.
  EXPECT_EQ(Dialogs.size(), 1);
}

// ---------------------------------------------------------------------------------------------------------
// The second login step

TEST_F(TwoFactorForms, LoginWithoutTwoStepShowsNothing) {
  // Every window would be cancelled, so the successful login shows no second step was needed.
  Answer([](QDialog&) -> int { return mrCancel; });
  const qsizetype before = LogText().size(); // the migrations name the two-step tables
  auto form = LoginWindow();
  EXPECT_TRUE(LogIn(*form));
  EXPECT_EQ(form->Outcome(), loSuccess);
  EXPECT_TRUE(Dialogs.isEmpty());
  // Searches only the log written after the login started.
  EXPECT_FALSE(LogText().mid(before).contains(QStringLiteral("dwuetapow")));
}

TEST_F(TwoFactorForms, LoginAsksTheCodeOnceThenTrustsTheComputer) {
  TUserTwoFactor store(&Db.Connection); // the real clock, like the login's own store
  // SwitchOnTwoFactor marks the current real step as used, which is why later answers use RealCode
  // with delta 1.
  const QString secret = SwitchOnTwoFactor(store, Jan.Id);
  // Closing the code window refuses the login.
  Answer(Cancel);
  auto refused = LoginWindow();
  EXPECT_FALSE(LogIn(*refused));
  EXPECT_EQ(refused->StatusText(), QStringLiteral("Logowanie przerwane - bez kodu z aplikacji Google Authenticator nie ma "
                                                  "możliwości zalogowania na tym komputerze."));
  // The login window logs the refusal together with the second-step message.
  EXPECT_TRUE(LogText().contains(QStringLiteral("Logowanie użytkownika jan przerwane w drugim etapie: Logowanie przerwane")));

  // The set-up used the current step; the next one is accepted now and for a minute.
  Answer([&](QDialog& ADialog) { return TypeCode(ADialog, RealCode(secret, 1)); });
  Dialogs.clear();
  auto form = LoginWindow();
  // The code window is the only window shown, and the computer becomes trusted for jan.
  EXPECT_TRUE(LogIn(*form));
  EXPECT_EQ(form->Outcome(), loSuccess);
  EXPECT_EQ(Dialogs, QStringList{QStringLiteral("TfrmTwoFactorCode")});
  EXPECT_TRUE(TTwoFactorLogin::TrustedUntil(store, &Db.Connection, Jan.Id).isValid());
  EXPECT_TRUE(LogText().contains(QStringLiteral("Logowanie dwuetapowe: użytkownik jan podał poprawny kod - komputer zaufany do ")));

  // Trusted: no window; after forgetting the trusted computers the code is asked again.
  Dialogs.clear();
  // A fresh login window on the trusted computer asks for nothing.
  EXPECT_TRUE(LogIn(*LoginWindow()));
  EXPECT_TRUE(Dialogs.isEmpty());
  // After the trusted computers are forgotten, the code window opens again.
  store.ForgetTrusted(Jan.Id);
  Answer(Cancel);
  EXPECT_FALSE(LogIn(*LoginWindow()));
  EXPECT_EQ(Dialogs, QStringList{QStringLiteral("TfrmTwoFactorCode")});
  EXPECT_FALSE(LogText().contains(secret));
}

TEST_F(TwoFactorForms, LoginRefusals) {
  TUserTwoFactor store(&Db.Connection);
  SwitchOnTwoFactor(store, Jan.Id);
  Answer(Cancel);
  // A lock that already holds: refused with its end, no window.
  const QDateTime end = QDateTime::currentDateTime().addSecs(600);
  TDbQuery lock(Db.Connection, QStringLiteral("UPDATE uzytkownik_totp SET blokada_do = :end"));
  lock.SetDateTimeParam(QStringLiteral("end"), end);
  lock.ExecSQL();
  auto form = LoginWindow();
  EXPECT_FALSE(LogIn(*form));
  EXPECT_TRUE(Dialogs.isEmpty());
  // The refusal text is built from the lock end read back from the store.
  EXPECT_EQ(form->StatusText(), TTwoFactorLogin::LockedMessage(store.State(Jan.Id).LockedUntil));
  EXPECT_TRUE(LogText().contains(QStringLiteral("Logowanie użytkownika jan odrzucone - blokada kodów z aplikacji do ")));

  // On without a key: refused, never asked for a code or sent to the set-up.
  Db.Connection.ExecSQL(QStringLiteral("UPDATE uzytkownik_totp SET blokada_do = NULL, sekret = NULL"));
  form = LoginWindow();
  EXPECT_FALSE(LogIn(*form));
  EXPECT_TRUE(Dialogs.isEmpty());
  EXPECT_EQ(form->StatusText(), TwoFactorCheckText(tfcMissingSecret));
  // The log line is marked as an error, and no set-up window is offered.
  EXPECT_TRUE(LogText().contains(QStringLiteral("[BŁĄD] Logowanie użytkownika jan odrzucone - logowanie dwuetapowe włączone bez klucza")));

  // A database error while deciding refuses too.
  Db.Connection.ExecSQL(QStringLiteral("ALTER TABLE uzytkownik_totp RENAME COLUMN wlaczone TO wl"));
  form = LoginWindow();
  EXPECT_FALSE(LogIn(*form));
  EXPECT_TRUE(form->StatusText().startsWith(QStringLiteral("Nie udało się sprawdzić logowania dwuetapowego (błąd bazy danych).")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("Logowanie użytkownika jan odrzucone - nie sprawdzono logowania dwuetapowego: ")));
}

TEST_F(TwoFactorForms, ARequiredUserSetsUpAtLogin) {
  // Required but not yet on: login opens the set-up window, and cancelling it refuses the login.
  Store->SetRequired(Jan.Id, true);
  Answer(Cancel);
  auto form = LoginWindow();
  EXPECT_FALSE(LogIn(*form));
  EXPECT_EQ(Dialogs, QStringList{QStringLiteral("TfrmTwoFactorSetup")});
  EXPECT_EQ(form->StatusText(), QStringLiteral("Administrator wymaga logowania dwuetapowego dla tego konta - bez jego "
                                               "włączenia nie ma możliwości zalogowania."));
  Dialogs.clear();
  Answer([&](QDialog& ADialog) -> int {
    if (auto* setup = dynamic_cast<TfrmTwoFactorSetup*>(&ADialog)) {
      EXPECT_NE(setup->findChild<QLabel*>(QStringLiteral("lblRequired")), nullptr);
      // RealCode, because the login's store uses the real clock.
      setup->CodeEdit()->setText(RealCode(setup->Secret()));
      setup->EnableButton()->click();
      return setup->result();
    }
    return mrOk;
  });
  form = LoginWindow();
  EXPECT_TRUE(LogIn(*form));
  EXPECT_EQ(Dialogs, (QStringList{QStringLiteral("TfrmTwoFactorSetup"), QStringLiteral("TfrmTwoFactorRecoveryCodes")}));
  EXPECT_TRUE(Store->State(Jan.Id).Enabled);
  // Set-up during login also trusts this computer, so one trusted computer is recorded.
  EXPECT_EQ(Store->State(Jan.Id).TrustedCount, 1);
}

TEST_F(TwoFactorForms, TheEarlierCheckRunsAfterTheCodeAndAPasswordChangeKeepsTheTrust) {
  TUserTwoFactor store(&Db.Connection);
  const TUser ewa = AddUser(QStringLiteral("ewa"), QStringLiteral("haslo"), true, true);
  const QString secret = SwitchOnTwoFactor(store, ewa.Id);
  auto form = std::make_unique<TfrmLogin>();
  form->UseRepository(Repo.get());
  int earlier = 0;
  // Counts its calls, refuses the first one with a message and passes every later one.
  form->SetCheckUserFunc([&](const TUser&, QString& AMessage) {
    ++earlier;
    AMessage = QStringLiteral("Zalogowany gdzie indziej.");
    return earlier > 1;
  });
  TTwoFactorWindowPrompts::ConfigureLogin(*form, &Db.Connection);
  form->show();
  // A refused second step never reaches the earlier check.
  Answer(Cancel);
  EXPECT_FALSE(LogIn(*form, QStringLiteral("ewa")));
  // A zero count shows the earlier check runs only after the code is accepted.
  EXPECT_EQ(earlier, 0);
  // The code passes; the earlier check refuses and its message is shown.
  Answer([&](QDialog& ADialog) { return TypeCode(ADialog, RealCode(secret, 1)); });
  EXPECT_FALSE(LogIn(*form, QStringLiteral("ewa")));
  EXPECT_EQ(earlier, 1);
  // The earlier check's message replaces the login status.
  EXPECT_EQ(form->StatusText(), QStringLiteral("Zalogowany gdzie indziej."));
  // Trusted now; the earlier check lets her in, she must change her password, and keeps the trust.
  EXPECT_TRUE(LogIn(*form, QStringLiteral("ewa")));
  ASSERT_EQ(form->Stage(), lsChangePassword);
  form->NewPasswordEdit()->setText(QStringLiteral("NoweHaslo#1"));
  form->NewPasswordConfirmEdit()->setText(QStringLiteral("NoweHaslo#1"));
  EXPECT_TRUE(form->TryChangePassword());
  // Changing the password keeps the trust gained in this window.
  EXPECT_TRUE(TTwoFactorLogin::TrustedUntil(store, &Db.Connection, ewa.Id).isValid());
  // Jan did not pass a code in this window: his password change does not trust the computer.
  form->ChangePasswordProc()(Jan.Id, QStringLiteral("InneHaslo#2"));
  EXPECT_EQ(store.State(Jan.Id).TrustedCount, 0);
}

// ---------------------------------------------------------------------------------------------------------
// The ribbon button

TEST_F(TwoFactorForms, ButtonGoesRightAfterTheChangePasswordButton) {
  QWidget window;
  // The window owns the manager through its parent, so neither is deleted by hand.
  auto* manager = new TAppBarManager(&window);
  TAppBarButton* change = manager->AddButton(QStringLiteral("Zmień hasło"));
  TAppBarButton* other = manager->AddButton(QStringLiteral("Inny"));
  TAppBar* first = manager->AddBar(QStringLiteral("Pierwszy"));
  first->ItemLinks()->Add(other);
  first->ItemLinks()->Add(change);
  first->ItemLinks()->Add(other);
  TAppBar* second = manager->AddBar(QStringLiteral("Drugi"));
  // The change button is linked in two bars and the application menu, and one bar lacks it, so
  // every placement case is covered.
  second->ItemLinks()->Add(change);
  TAppBar* without = manager->AddBar(QStringLiteral("Bez"));
  without->ItemLinks()->Add(other);
  TAppApplicationMenu* menu = manager->AddApplicationMenu();
  menu->ItemLinks()->Add(change);
  menu->ItemLinks()->Add(other);

  TUser current;
  TTwoFactorButton* component =
      TTwoFactorButton::Attach(change, [&current] { return current; }, [this] { return Repo.get(); });
  ASSERT_NE(component, nullptr);
  // The component is parented to the manager, which deletes it with the window.
  EXPECT_EQ(component->parent(), manager);
  TAppBarButton* button = component->Button();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Caption(), QStringLiteral("Logowanie dwuetapowe"));
  EXPECT_EQ(button->Hint(), QStringLiteral("Logowanie dwuetapowe: kod z aplikacji Google Authenticator na telefonie "
                                           "(najwyżej raz na 30 dni na komputerze), kody zapasowe, zaufane komputery"));
  const auto items = [](TAppBarItemLinks* ALinks) {
    QStringList captions;
    for (int i = 0; i < ALinks->Count(); ++i) captions.append(ALinks->At(i)->Item()->Caption());
    return captions;
  };
  // The new button follows each link to the change button, including the one between two other
  // links; the bar without it is left alone.
  EXPECT_EQ(items(first->ItemLinks()),
            (QStringList{QStringLiteral("Inny"), QStringLiteral("Zmień hasło"), QStringLiteral("Logowanie dwuetapowe"), QStringLiteral("Inny")}));
  EXPECT_EQ(items(second->ItemLinks()), (QStringList{QStringLiteral("Zmień hasło"), QStringLiteral("Logowanie dwuetapowe")}));
  EXPECT_EQ(items(without->ItemLinks()), QStringList{QStringLiteral("Inny")});
  EXPECT_EQ(items(menu->ItemLinks()),
            (QStringList{QStringLiteral("Zmień hasło"), QStringLiteral("Logowanie dwuetapowe"), QStringLiteral("Inny")}));

  // A click without a user opens nothing; with one it opens the account window.
  Answer([](QDialog& ADialog) { return Cancel(ADialog); });
  // current is still an empty TUser, so a click opens no window.
  button->Click();
  EXPECT_TRUE(Dialogs.isEmpty());
  current = Jan;
  Answer([](QDialog& ADialog) {
    ADialog.findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    return ADialog.result();
  });
  button->Click();
  // With a user set, the click opens the account window, which is closed through btnClose.
  EXPECT_EQ(Dialogs, QStringList{QStringLiteral("TfrmTwoFactorAccount")});

  delete button;
  // The component notices the button's deletion and then returns nullptr.
  EXPECT_EQ(component->Button(), nullptr);
  // A null button is refused with EArgumentException.
  EXPECT_THROW(TTwoFactorButton::Attach(nullptr, {}, {}), EArgumentException);
}

} // namespace
