/*
 * Exercises the login dialog TfrmLogin in two ways: directly through its widget accessors and
 * TryLogin, TryChangePassword and TryResetPassword, or modally through Execute and
 * ExecuteChangePassword, where a TAppModal responder plays the user. The fixture builds a shown
 * window bound to the test repository, and two helpers fill the credential and new-password fields
 * without submitting them. The tests follow the stage (credentials, change password, finished) and
 * the outcome (pending, success, locked, cancelled) through the three-attempt lock and its
 * countdown timer. They also check which errors count as attempts, what the log must and must not
 * contain, how injected callbacks show or hide option rows, and how scale and theme choices are
 * applied and stored.
 */
#include "users/windows/uLoginForm.h"
#include "ui/uAppComboBox.h"
#include "uUsersWindowsTestSupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class LoginForm : public TUsersWindowsTest {
protected:
  // Returns an owned, shown form wired to Repo, so the tests can check visibility and focus. Tests
  // that need a bare form without callbacks construct TfrmLogin directly instead.
  std::unique_ptr<TfrmLogin> Window() {
    auto form = std::make_unique<TfrmLogin>();
    form->UseRepository(Repo.get());
    form->show();
    return form;
  }
  // Only fills the fields. Each test then submits explicitly through TryLogin or a button click,
  // so typing alone never counts as an attempt.
  static void Type(TfrmLogin& AForm, const QString& ALogin, const QString& APassword) {
    AForm.LoginEdit()->setText(ALogin);
    AForm.PasswordEdit()->setText(APassword);
  }
  static void TypeNew(TfrmLogin& AForm, const QString& APassword, const QString& ARepeated) {
    AForm.NewPasswordEdit()->setText(APassword);
    AForm.NewPasswordConfirmEdit()->setText(ARepeated);
  }
  // Reads the window-scale column straight from the database rather than through the repository,
  // so it shows exactly what the form persisted for that user id.
  int StoredScale(int32_t AId) { return static_cast<int>(Db.Number(QStringLiteral("SELECT skala_okien FROM uzytkownik WHERE id = %1").arg(AId))); }
};

// A fresh window is in the credentials stage with a pending outcome, and its title is built from
// the program title. It hides the change-password group, focuses the login field, shows a 100%
// scale and offers three theme entries.
TEST_F(LoginForm, StartsOnTheCredentials) {
  auto form = Window();
  EXPECT_EQ(form->Stage(), lsCredentials);
  EXPECT_EQ(form->Outcome(), loPending);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Logowanie - ") + form->ProgramTitle());
  // A title made only of spaces counts as unset, so ProgramTitle falls back to the built-in
  // default rather than keeping the blank text.
  form->SetProgramTitle(QStringLiteral("  "));
  EXPECT_EQ(form->ProgramTitle(), QStringLiteral("QEL Software"));
  form->SetProgramTitle(QStringLiteral("Varenta"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Logowanie - Varenta"));
  EXPECT_EQ(form->LoginEdit()->maxLength(), 50);
  EXPECT_EQ(form->PasswordEdit()->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(form->ChangePasswordGroup()->LayoutVisible());
  EXPECT_EQ(form->focusWidget(), form->LoginEdit());
  EXPECT_EQ(form->ScaleCombo()->currentText(), QStringLiteral("100%"));
  EXPECT_EQ(form->ThemeCombo()->count(), 3);
}

} // namespace

namespace {

// A login made only of spaces is treated as empty. It shows an error, counts no failed attempt,
// and moves focus back to the login field even though the password field had focus.
TEST_F(LoginForm, AnEmptyLoginIsNoAttempt) {
  auto form = Window();
  form->PasswordEdit()->setFocus();
  Type(*form, QStringLiteral("  "), QStringLiteral("haslo"));
  form->LoginButton()->click();
  EXPECT_EQ(form->StatusText(), QStringLiteral("Podaj login."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(form->FailedAttempts(), 0);
  EXPECT_EQ(form->focusWidget(), form->LoginEdit());
}

// Each counted failure lowers the remaining attempts from 3: a wrong password leaves 2, an
// inactive account with the correct password leaves 1, and an unknown login leaves 0 and locks the
// form. The lock disables the inputs, relabels Cancel and starts a countdown from 5 s on a 1000 ms
// timer.
TEST_F(LoginForm, ThreeFailedAttemptsLockTheWindowAndCloseItAfterFiveSeconds) {
  AddUser(QStringLiteral("ola"), QStringLiteral("dobre"), false);
  auto form = Window();
  Type(*form, QStringLiteral("jan"), QStringLiteral("zle"));
  EXPECT_FALSE(form->TryLogin());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Nieprawidłowy login lub hasło. Pozostało prób: 2."));
  EXPECT_TRUE(form->StatusIsError());
  // After a wrong password the password field is emptied and focused, while the typed login is
  // kept for the next try.
  EXPECT_TRUE(form->PasswordEdit()->text().isEmpty());
  EXPECT_EQ(form->focusWidget(), form->PasswordEdit());
  // An inactive account with the right password counts too.
  Type(*form, QStringLiteral("ola"), QStringLiteral("dobre"));
  EXPECT_FALSE(form->TryLogin());
  EXPECT_EQ(form->StatusText(),
            QStringLiteral("Konto użytkownika jest nieaktywne. Skontaktuj się z administratorem. Pozostało prób: 1."));
  EXPECT_EQ(form->RemainingAttempts(), 1);
  // A password typed into the login field is never logged.
  Type(*form, QStringLiteral("TajneHaslo1"), QStringLiteral(""));
  // The third failure uses a login that matches no user, so the log records a placeholder instead
  // of the typed text. This keeps a password typed into the wrong field out of the log.
  EXPECT_FALSE(form->TryLogin());
  EXPECT_EQ(form->Outcome(), loLocked);
  EXPECT_EQ(form->Stage(), lsFinished);
  EXPECT_EQ(form->RemainingAttempts(), 0);
  EXPECT_EQ(form->StatusText(),
            QStringLiteral("Przekroczono dopuszczalną liczbę prób logowania (3). Program zostanie zamknięty za 5 s."));
  // Every input and option control must be disabled once locked. The object name is streamed so a
  // failure names the control that stayed enabled.
  for (QWidget* control : std::initializer_list<QWidget*>{form->LoginEdit(), form->PasswordEdit(), form->LoginButton(),
                                                          form->RememberedButton(), form->ForgetButton(),
                                                          form->RememberCheck(), form->ResetButton()})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_EQ(form->CancelButton()->text(), QStringLiteral("Zamknij"));
  EXPECT_TRUE(form->CloseTimer()->isActive());
  EXPECT_EQ(form->CloseTimer()->interval(), 1000);

  const QString log = LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("Nieudane logowanie (login: jan, błędne hasło) - próba 1 z 3.")));
  EXPECT_TRUE(log.contains(QStringLiteral("Nieudane logowanie (login: ola, konto nieaktywne) - próba 2 z 3.")));
  EXPECT_TRUE(log.contains(QStringLiteral("Nieudane logowanie (login: (nieznany login), nieznany login) - próba 3 z 3.")));
  EXPECT_FALSE(log.contains(QStringLiteral("TajneHaslo1")));
  EXPECT_TRUE(log.contains(QStringLiteral("Przekroczono dopuszczalną liczbę prób logowania (3) - program zostanie zamknięty.")));

  // The timer slot is called directly to simulate ticks. Starting from 5, four ticks show 4, 3, 2
  // and 1 while the window stays visible, and the fifth tick hides it with mrAbort and stops the
  // timer.
  for (int left = 4; left >= 1; --left) {
    form->tmrCloseTimer();
    EXPECT_EQ(form->StatusText(),
              QStringLiteral("Przekroczono dopuszczalną liczbę prób logowania (3). Program zostanie zamknięty za %1 s.").arg(left));
    EXPECT_TRUE(form->isVisible());
  }
  form->tmrCloseTimer();
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->CloseTimer()->isActive());
  EXPECT_EQ(form->result(), TfrmLogin::mrAbort);
  EXPECT_EQ(form->Outcome(), loLocked);
}

// In the modal path, three clicks lock the form, and Cancel then closes it at once without waiting
// for the countdown. Execute reports loLocked and leaves the caller's user with Id 0.
TEST_F(LoginForm, CloseAtOnceWhenLocked) {
  // The responder drives the dialog while Execute runs, and its return value is handed back as the
  // dialog result.
  TAppModal::SetResponder([](QDialog& ADialog) {
    auto& form = static_cast<TfrmLogin&>(ADialog);
    for (int i = 0; i < 3; ++i) {
      Type(form, QStringLiteral("jan"), QStringLiteral("zle"));
      form.LoginButton()->click();
    }
    EXPECT_TRUE(form.isVisible());
    form.CancelButton()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), TfrmLogin::mrAbort);
    EXPECT_FALSE(form.CloseTimer()->isActive());
    return form.result();
  });
  TUser user;
  EXPECT_EQ(TfrmLogin::Execute(Repo.get(), user, QStringLiteral("Varenta"), {}), loLocked);
  EXPECT_EQ(user.Id, 0);
}

// An exception from the authenticate callback is shown in the status line. It counts no attempt
// and keeps the typed password so the user can simply retry. The rest of the test covers the
// user-existence check used for logging, then a check-user veto, then an approval that completes
// the login.
TEST_F(LoginForm, FailingChecksAreShownAndCountNoAttempt) {
  auto form = Window();
  form->SetAuthenticateFunc([](const QString&, const QString&, TUser&) -> TLoginResult {
    throw EDatabaseError(QStringLiteral("Brak połączenia"));
  });
  Type(*form, QStringLiteral("jan"), QStringLiteral("haslo"));
  EXPECT_FALSE(form->TryLogin());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Nie można sprawdzić hasła: Brak połączenia"));
  EXPECT_EQ(form->FailedAttempts(), 0);
  EXPECT_EQ(form->PasswordEdit()->text(), QStringLiteral("haslo"));
  // The log names a typed login only when such a user exists, and never when that look-up fails too.
  EXPECT_TRUE(LogText().contains(QStringLiteral("Błąd podczas logowania użytkownika jan: Brak połączenia")));
  Type(*form, QStringLiteral("TajneHaslo1"), QStringLiteral("haslo"));
  EXPECT_FALSE(form->TryLogin());
  EXPECT_TRUE(LogText().contains(QStringLiteral("Błąd podczas logowania użytkownika (nieznany login): Brak połączenia")));
  EXPECT_FALSE(LogText().contains(QStringLiteral("TajneHaslo1")));
  form->SetUserExistsFunc([](const QString&) -> bool { throw EDatabaseError(QStringLiteral("Brak połączenia")); });
  Type(*form, QStringLiteral("jan"), QStringLiteral("haslo"));
  // The placeholder count is taken before the attempt, and it must rise by exactly one when the
  // existence check itself throws.
  const qsizetype before = LogText().count(QStringLiteral("(nieznany login)"));
  EXPECT_FALSE(form->TryLogin());
  EXPECT_EQ(LogText().count(QStringLiteral("(nieznany login)")), before + 1);
  EXPECT_EQ(form->FailedAttempts(), 0);
  form->UseRepository(Repo.get());

  form->UseRepository(Repo.get());
  int checks = 0;
  // The check-user callback runs after a successful authentication, once per attempt, and receives
  // the authenticated user. Returning false with a message vetoes the login.
  form->SetCheckUserFunc([&checks](const TUser& AUser, QString& AMessage) {
    ++checks;
    EXPECT_EQ(AUser.Login, QStringLiteral("jan"));
    AMessage = QStringLiteral("Użytkownik jest już zalogowany na innym komputerze.");
    return false;
  });
  // Focus starts on the password field so the test can show that a veto moves it to the login
  // field.
  form->PasswordEdit()->setFocus();
  EXPECT_FALSE(form->TryLogin());
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(form->StatusText(), QStringLiteral("Użytkownik jest już zalogowany na innym komputerze."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(form->FailedAttempts(), 0);
  EXPECT_TRUE(form->PasswordEdit()->text().isEmpty());
  EXPECT_EQ(form->focusWidget(), form->LoginEdit());
  EXPECT_EQ(form->Outcome(), loPending);

  form->SetCheckUserFunc([](const TUser&, QString& AMessage) {
    AMessage.clear();
    return true;
  });
  // The password is typed again because the veto cleared the field.
  form->PasswordEdit()->setText(QStringLiteral("haslo"));
  EXPECT_TRUE(form->TryLogin());
  EXPECT_EQ(form->Outcome(), loSuccess);
  EXPECT_EQ(form->User().Login, QStringLiteral("jan"));
  EXPECT_FALSE(form->UsedRemembered());
  EXPECT_EQ(form->result(), mrOk);
  EXPECT_TRUE(LogText().contains(QStringLiteral("Zalogowano użytkownika jan.")));
}

// With no callbacks set, TryLogin throws EUserError and a null repository is refused. If only
// authentication is supplied, change-password mode still lets TryLogin advance, but saving the new
// password fails because no password store is set.
TEST_F(LoginForm, MissingCallbacksAreTheCallersFault) {
  TfrmLogin form;
  Type(form, QStringLiteral("jan"), QStringLiteral("haslo"));
  EXPECT_THROW(form.TryLogin(), EUserError);
  EXPECT_THROW(form.UseRepository(nullptr), EArgumentException);
  form.SetAuthenticateFunc([this](const QString& ALogin, const QString& APassword, TUser& AUser) {
    return Repo->Authenticate(ALogin, APassword, AUser);
  });
  form.SetChangePasswordMode(true);
  ASSERT_TRUE(form.TryLogin());
  TypeNew(form, QStringLiteral("nowe"), QStringLiteral("nowe"));
  // A try/catch is used here instead of EXPECT_THROW so the exact message text can be compared as
  // well.
  try {
    form.TryChangePassword();
    ADD_FAILURE() << "changed";
  } catch (const EUserError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Okno logowania nie ma ustawionego zapisu hasła (UseRepository)."));
  }
}

// For a user flagged to change the password, a successful login moves to the change stage and the
// outcome stays pending. TryLogin then refuses to run. Validation errors focus the field to
// correct, a failing store keeps the stage, and a working store finishes with the flag cleared in
// memory and in the database.
TEST_F(LoginForm, AUserMarkedToChangeThePasswordMustSetANewOne) {
  const TUser ewa = AddUser(QStringLiteral("ewa"), QStringLiteral("start"), true, true);
  auto form = Window();
  form->SetRememberUserProc([](const TUser&) {});
  Type(*form, QStringLiteral("ewa"), QStringLiteral("start"));
  ASSERT_TRUE(form->TryLogin());
  EXPECT_EQ(form->Stage(), lsChangePassword);
  EXPECT_EQ(form->Outcome(), loPending);
  EXPECT_FALSE(form->CredentialsGroup()->LayoutVisible());
  EXPECT_TRUE(form->ChangePasswordGroup()->LayoutVisible());
  EXPECT_FALSE(form->OptionsRow()->LayoutVisible());
  EXPECT_EQ(form->SubtitleText()->text(), QStringLiteral("Ustaw nowe hasło"));
  EXPECT_EQ(form->ChangeInfoLabel()->text(),
            QStringLiteral("Użytkownik Ewa Testowy (ewa) musi ustawić nowe hasło przed rozpoczęciem pracy."));
  EXPECT_EQ(form->LoginButton()->text(), QStringLiteral("Zapisz"));
  EXPECT_EQ(form->StatusText(), QStringLiteral("Wymagana zmiana hasła."));
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_EQ(form->focusWidget(), form->NewPasswordEdit());
  EXPECT_FALSE(form->TryLogin()) << "only in the credentials stage";

  // Mismatched entries put focus on the confirmation field. A new password equal to the current
  // one puts focus on the first new-password field.
  TypeNew(*form, QStringLiteral("nowe"), QStringLiteral("inne"));
  form->LoginButton()->click();
  EXPECT_EQ(form->StatusText(), QStringLiteral("Powtórzone hasło różni się od hasła."));
  EXPECT_EQ(form->focusWidget(), form->NewPasswordConfirmEdit());
  TypeNew(*form, QStringLiteral("start"), QStringLiteral("start"));
  form->LoginButton()->click();
  EXPECT_EQ(form->StatusText(), QStringLiteral("Nowe hasło musi być inne niż dotychczasowe."));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(form->focusWidget(), form->NewPasswordEdit());

  // A throwing store callback leaves the form in the change stage and logs the failure, so the
  // user can try saving again.
  form->SetChangePasswordProc([](int32_t, const QString&) { throw EDatabaseError(QStringLiteral("Zablokowane")); });
  TypeNew(*form, QStringLiteral("nowe"), QStringLiteral("nowe"));
  EXPECT_FALSE(form->TryChangePassword());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Nie udało się zapisać hasła: Zablokowane"));
  EXPECT_EQ(form->Stage(), lsChangePassword);
  EXPECT_TRUE(LogText().contains(QStringLiteral("Nie udało się zmienić hasła użytkownika ewa: Zablokowane")));

  // UseRepository reinstalls the repository-backed callbacks, which replaces the failing store set
  // above.
  form->UseRepository(Repo.get());
  EXPECT_TRUE(form->TryChangePassword());
  EXPECT_EQ(form->Outcome(), loSuccess);
  EXPECT_FALSE(form->User().MustChangePassword);
  TUser stored;
  ASSERT_EQ(Repo->Authenticate(QStringLiteral("ewa"), QStringLiteral("nowe"), stored), lrSuccess);
  EXPECT_FALSE(stored.MustChangePassword);
  EXPECT_TRUE(LogText().contains(QStringLiteral("Użytkownik ewa zmienił hasło przy logowaniu.")));
  EXPECT_EQ(ewa.Id, stored.Id);
}

// Each case ends the modal dialog without a success: Cancel, reject (as Esc does), closing the
// window during the change stage, or a responder that does nothing. Execute must return
// loCancelled every time. The caller's user starts with a stale login to prove it gets cleared.
TEST_F(LoginForm, CancellingInEachStageEndsCancelled) {
  AddUser(QStringLiteral("ewa"), QStringLiteral("start"), true, true);
  struct TCase {
    const char* Name;
    std::function<void(TfrmLogin&)> Drive;
  };
  const TCase Cases[] = {
      {"credentials, cancel button", [](TfrmLogin& F) { F.CancelButton()->click(); }},
      {"credentials, Esc", [](TfrmLogin& F) { F.reject(); }},
      {"change stage, close box",
       [](TfrmLogin& F) {
         Type(F, QStringLiteral("ewa"), QStringLiteral("start"));
         F.LoginButton()->click();
         ASSERT_EQ(F.Stage(), lsChangePassword);
         F.close();
       }},
      {"no answer", [](TfrmLogin&) {}},
  };
  for (const TCase& C : Cases) {
    TAppModal::SetResponder([&C](QDialog& ADialog) {
      C.Drive(static_cast<TfrmLogin&>(ADialog));
      return ADialog.result();
    });
    TUser user;
    user.Login = QStringLiteral("stale");
    EXPECT_EQ(TfrmLogin::Execute(Repo.get(), user, QString(), {}), loCancelled) << C.Name;
    EXPECT_TRUE(user.Login.isEmpty()) << C.Name;
  }
}

// In voluntary change mode the login is prefilled and locked, captions and the button text change,
// and focus goes to the password field. The check-user and remember callbacks are never called,
// the remember option is hidden, the chosen scale is not stored, and the log records a plain
// password change rather than a login.
TEST_F(LoginForm, VoluntaryPasswordChange) {
  int checks = 0;
  bool remembered = false;
  // A stored scale of 150 is set first, so any save of the 125 picked in the dialog would show up
  // in StoredScale.
  Repo->SetWindowScale(Jan.Id, 150);
  TAppModal::SetResponder([&](QDialog& ADialog) {
    auto& form = static_cast<TfrmLogin&>(ADialog);
    EXPECT_TRUE(form.ChangePasswordMode());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zmiana hasła - Varenta"));
    EXPECT_EQ(form.SubtitleText()->text(), QStringLiteral("Zmiana hasła - podaj obecne hasło"));
    EXPECT_EQ(form.CredentialsGroup()->Caption(), QStringLiteral("Obecne hasło"));
    EXPECT_EQ(form.LoginButton()->text(), QStringLiteral("Dalej"));
    EXPECT_EQ(form.LoginEdit()->text(), QStringLiteral("jan"));
    EXPECT_FALSE(form.LoginEdit()->isEnabled());
    EXPECT_EQ(form.focusWidget(), form.PasswordEdit());
    // The comma expression counts the call and then returns false, so any call would both veto the
    // change and raise the counter.
    form.SetCheckUserFunc([&checks](const TUser&, QString&) { return ++checks, false; });
    form.SetRememberUserProc([&remembered](const TUser&) { remembered = true; });
    EXPECT_FALSE(form.RememberCheckItem()->LayoutVisible());
    form.RememberCheck()->setChecked(true);
    form.ScaleCombo()->setCurrentIndex(TAppScale::IndexOfScale(125));
    form.PasswordEdit()->setText(QStringLiteral("haslo"));
    form.LoginButton()->click();
    EXPECT_EQ(form.ChangeInfoLabel()->text(), QStringLiteral("Podaj nowe hasło użytkownika Jan Testowy (jan)."));
    TypeNew(form, QStringLiteral("nowe"), QStringLiteral("nowe"));
    form.LoginButton()->click();
    return form.result();
  });
  EXPECT_EQ(TfrmLogin::ExecuteChangePassword(Repo.get(), Jan, QStringLiteral("Varenta")), loSuccess);
  EXPECT_EQ(checks, 0);
  EXPECT_FALSE(remembered);
  EXPECT_EQ(StoredScale(Jan.Id), 150) << "no scale stored";
  TUser user;
  EXPECT_EQ(Repo->Authenticate(QStringLiteral("jan"), QStringLiteral("nowe"), user), lrSuccess);
  const QString log = LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("Użytkownik jan zmienił hasło.")));
  EXPECT_FALSE(log.contains(QStringLiteral("przy logowaniu")));
  EXPECT_FALSE(log.contains(QStringLiteral("Zalogowano użytkownika")));
}

// Picking a scale applies it at once to the application, the form and the stored setting, and a
// login then saves it for the user. In the second half nothing is picked, so the user's stored 150
// replaces the 100 shown in the combo and the save callback must not run.
TEST_F(LoginForm, WindowSizeChosenAtLoginIsKeptForTheUser) {
  {
    auto form = Window();
    form->ScaleCombo()->setCurrentIndex(TAppScale::IndexOfScale(125));
    EXPECT_TRUE(form->ScaleChosen());
    EXPECT_EQ(TAppScale::Current(), 125);
    EXPECT_EQ(TAppScale::FormScale(form.get()), 125);
    EXPECT_EQ(TAppScale::StoredScale(), 125);
    Type(*form, QStringLiteral("jan"), QStringLiteral("haslo"));
    ASSERT_TRUE(form->TryLogin());
    EXPECT_EQ(form->User().WindowScale, 125);
    EXPECT_EQ(StoredScale(Jan.Id), 125);
  }
  // Without a choice, the user's stored size is applied and kept for this OS user.
  TAppScale::SetScale(100, true);
  Repo->SetWindowScale(Jan.Id, 150);
  auto form = Window();
  EXPECT_EQ(form->ScaleCombo()->currentText(), QStringLiteral("100%"));
  form->SetSaveScaleProc([](int32_t, int32_t) { ADD_FAILURE() << "nothing chosen"; });
  Type(*form, QStringLiteral("jan"), QStringLiteral("haslo"));
  ASSERT_TRUE(form->TryLogin());
  EXPECT_EQ(TAppScale::Current(), 150);
  EXPECT_EQ(TAppScale::StoredScale(), 150);
}

// Failures in the optional scale-save and remember-user callbacks are only logged with the login
// named. The login itself still succeeds.
TEST_F(LoginForm, AScaleStoreThatFailsDoesNotStopTheLogin) {
  auto form = Window();
  form->ScaleCombo()->setCurrentIndex(TAppScale::IndexOfScale(150));
  form->SetSaveScaleProc([](int32_t, int32_t) { throw EDatabaseError(QStringLiteral("Tylko do odczytu")); });
  form->SetRememberUserProc([](const TUser&) { throw EWindowsDataProtection(QStringLiteral("Brak klucza")); });
  form->RememberCheck()->setChecked(true);
  Type(*form, QStringLiteral("jan"), QStringLiteral("haslo"));
  ASSERT_TRUE(form->TryLogin());
  EXPECT_EQ(form->Outcome(), loSuccess);
  const QString log = LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("Nie udało się zapisać skali okien użytkownika jan: Tylko do odczytu")));
  EXPECT_TRUE(log.contains(QStringLiteral("Nie udało się zapamiętać logowania użytkownika jan: Brak klucza")));
}

// The theme combo's indices follow the theme enum, so index 2 is dark. Picking it applies, stores
// and logs the mode. A mode set elsewhere without storing moves the combo but leaves the stored
// mode alone, and the status keeps its error colour in the new theme.
TEST_F(LoginForm, AppearanceChosenAtLogin) {
  auto form = Window();
  EXPECT_EQ(form->ThemeCombo()->currentIndex(), static_cast<int>(tmSystem));
  EXPECT_EQ(form->ThemeCombo()->itemText(2), QStringLiteral("Ciemny"));
  form->ThemeCombo()->setCurrentIndex(2);
  EXPECT_EQ(TAppTheme::Mode(), tmDark);
  EXPECT_TRUE(TAppTheme::IsDark());
  EXPECT_EQ(TAppTheme::StoredMode(), tmDark);
  EXPECT_TRUE(LogText().contains(QStringLiteral("Zmieniono wygląd programu w oknie logowania (Wygląd: Ciemny).")));
  // A change made elsewhere is shown in the list, and the status keeps its colour meaning.
  form->ShowStatus(QStringLiteral("Błąd"), true);
  TAppTheme::SetMode(tmLight, false);
  EXPECT_EQ(form->ThemeCombo()->currentIndex(), static_cast<int>(tmLight));
  EXPECT_EQ(form->StatusLabel()->palette().color(QPalette::WindowText), TAppTheme::ErrorColor());
  EXPECT_EQ(TAppTheme::StoredMode(), tmDark) << "the list follows without storing";
}

// Each option row appears only when its callback exists. The remembered-login group needs both a
// remembered name and a remembered-authenticate callback. The options row shows if either the
// reset or the remember callback is set, each with its own item. Change-password mode hides all of
// them.
TEST_F(LoginForm, OptionRowsFollowTheirCallbacks) {
  auto form = Window();
  EXPECT_FALSE(form->OptionsRow()->LayoutVisible());
  EXPECT_FALSE(form->RememberedGroup()->LayoutVisible());
  // SetRemembered trims the name and copies it into the login field even while its group stays
  // hidden.
  form->SetRemembered(QStringLiteral(" jan "), QString());
  EXPECT_FALSE(form->RememberedGroup()->LayoutVisible()) << "no remembered-login callback";
  EXPECT_EQ(form->RememberedName(), QStringLiteral("jan"));
  EXPECT_EQ(form->LoginEdit()->text(), QStringLiteral("jan"));
  form->SetRememberedAuthenticateFunc([](TUser&) { return lrRememberExpired; });
  EXPECT_TRUE(form->RememberedGroup()->LayoutVisible());
  form->SetResetPasswordFunc([](QString&) { return false; });
  EXPECT_TRUE(form->OptionsRow()->LayoutVisible());
  EXPECT_TRUE(form->ResetItem()->LayoutVisible());
  EXPECT_FALSE(form->RememberCheckItem()->LayoutVisible());
  form->SetResetPasswordFunc({});
  form->SetRememberUserProc([](const TUser&) {});
  EXPECT_TRUE(form->OptionsRow()->LayoutVisible());
  EXPECT_FALSE(form->ResetItem()->LayoutVisible());
  EXPECT_TRUE(form->RememberCheckItem()->LayoutVisible());
  form->SetChangePasswordMode(true);
  EXPECT_FALSE(form->OptionsRow()->LayoutVisible());
  EXPECT_FALSE(form->RememberedGroup()->LayoutVisible());
}

// A failed reset shows the callback's error and logs a placeholder for the unknown login. A
// successful reset may rewrite the login, which is written back into the field; it also clears the
// password, sets the failed-attempt count back to 0, and focuses the password field.
TEST_F(LoginForm, APasswordResetStartsTheAttemptsAnew) {
  auto form = Window();
  Type(*form, QStringLiteral("jan"), QStringLiteral("zle"));
  form->TryLogin();
  ASSERT_EQ(form->FailedAttempts(), 1);
  form->SetResetPasswordFunc([](QString& ALogin) -> bool { throw EDatabaseError(QStringLiteral("Brak poczty ") + ALogin); });
  form->LoginEdit()->setText(QStringLiteral(" TajneHaslo1 "));
  EXPECT_FALSE(form->TryResetPassword());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Nie można ustawić nowego hasła: Brak poczty TajneHaslo1"));
  EXPECT_TRUE(LogText().contains(QStringLiteral("Błąd resetu hasła (login: (nieznany login)): Brak poczty")));
  QString passed;
  // The callback receives the trimmed login text and can replace it with a different login.
  form->SetResetPasswordFunc([&passed](QString& ALogin) {
    passed = ALogin;
    ALogin = QStringLiteral("jan");
    return true;
  });
  form->PasswordEdit()->setText(QStringLiteral("cos"));
  form->ResetButton()->click();
  EXPECT_EQ(passed, QStringLiteral("TajneHaslo1"));
  EXPECT_EQ(form->LoginEdit()->text(), QStringLiteral("jan"));
  EXPECT_TRUE(form->PasswordEdit()->text().isEmpty());
  EXPECT_EQ(form->FailedAttempts(), 0);
  EXPECT_EQ(form->StatusText(), QStringLiteral("Ustawiono nowe hasło - zaloguj się nowym hasłem."));
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_EQ(form->focusWidget(), form->PasswordEdit());
}

// With VARENTA_LOGIN_PNG set to a folder, the window's states are drawn there for a look.
TEST_F(LoginForm, DrawnForALook) {
  // The test is skipped unless the environment variable names a folder. Each state grabbed into it
  // is saved as a PNG named after that state.
  const QString folder = qEnvironmentVariable("VARENTA_LOGIN_PNG");
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_LOGIN_PNG not set";
  const auto grab = [&folder](QWidget& AForm, const char* AName) {
    // Events are processed twice, so events posted while handling the first batch are also handled
    // before the widget is grabbed.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    AForm.grab().save(folder + QLatin1Char('/') + QLatin1String(AName) + QStringLiteral(".png"));
  };
  auto form = Window();
  form->SetRememberUserProc([](const TUser&) {});
  form->SetResetPasswordFunc([](QString&) { return false; });
  grab(*form, "login");
  form->SetRemembered(QStringLiteral("jan"), QStringLiteral("Jan Testowy (jan)"));
  form->SetRememberedAuthenticateFunc([](TUser&) { return lrRememberExpired; });
  Type(*form, QStringLiteral("jan"), QStringLiteral("zle"));
  form->TryLogin();
  grab(*form, "login-remembered");
  // The theme switches to dark without storing before the last two failures, so the locked state
  // is drawn in dark.
  TAppTheme::SetMode(tmDark, false);
  form->TryLogin();
  form->TryLogin();
  grab(*form, "login-locked-dark");
  TAppTheme::SetMode(tmLight, false);
  AddUser(QStringLiteral("ewa"), QStringLiteral("start"), true, true);
  auto change = Window();
  Type(*change, QStringLiteral("ewa"), QStringLiteral("start"));
  change->TryLogin();
  grab(*change, "login-change");
  // The scale changes without storing, so the same change-stage window is drawn again at 150%.
  TAppScale::SetScale(150, false);
  grab(*change, "login-change-150");
}

} // namespace
