/*
 * A modal login dialog that moves through stages: credentials, an optional change-password stage,
 * then finished. Outcomes are pending, success, cancelled or locked. The repository and optional
 * callbacks do the actual checks: authentication, the user check, remembered login, reset, saving
 * the password and the window scale. RefreshOptions shows only the options whose callback is set
 * and that fit the current stage and mode. Each failed password attempt counts toward MaxAttempts.
 * Reaching it locks the form and starts a one-second countdown that closes it with mrAbort. Finish
 * applies or stores the window scale and the remember-me choice before the dialog closes.
 */
#include "users/windows/uLoginForm.h"

#include "db/uLogger.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppModal.h"
#include "ui/uAppScale.h"
#include "ui/uAppTheme.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Logged in place of a typed login that names no user: it may be a password typed in the wrong field.
const QString KUnknownLogin = QStringLiteral("(nieznany login)");

QString ErrorText(const std::exception& AError) {
  // Exceptions of the program's own type carry a message meant for the user, so it is preferred
  // over what().
  if (const auto* error = dynamic_cast<const Exception*>(&AError)) return error->Message();
  return QString::fromUtf8(AError.what());
}

QString FailureReason(TLoginResult AResult) {
  // Only these three results are written into the failed-login log; any other result gives an
  // empty reason.
  switch (AResult) {
  case lrUnknownUser: return QStringLiteral("nieznany login");
  case lrWrongPassword: return QStringLiteral("błędne hasło");
  case lrInactive: return QStringLiteral("konto nieaktywne");
  default: return QString();
  }
}

// The scale of an entry of the size list; 0 for none.
int ScaleAt(int AIndex) {
  // Maps a list position back to its percentage by asking TAppScale where each of 100, 125 and 150
  // sits. An index none of them occupies, such as -1, gives 0, which cbScalePropertiesChange
  // ignores.
  for (int percent : {100, 125, 150})
    if (TAppScale::IndexOfScale(percent) == AIndex) return percent;
  return 0;
}

} // namespace

TfrmLogin::TfrmLogin(QWidget* AOwner)
    : TAppCodeForm(AOwner, QStringLiteral("Logowanie"), QStringLiteral("Zaloguj się do programu")) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  FUser.Clear();
  TAppTheme::Initialize();
  BuildCredentials();
  BuildChangePassword();
  BuildFooter();
  tmrClose = new QTimer(this);
  tmrClose->setObjectName(QStringLiteral("tmrClose"));
  tmrClose->setInterval(1000);
  connect(tmrClose, &QTimer::timeout, this, &TfrmLogin::tmrCloseTimer);

  SetProgramTitle(QGuiApplication::applicationDisplayName());
  ShowStatus(QString(), false);
  TAppScale::Initialize();
  // FLoadingScale stops the index change caused by filling and selecting the list from calling
  // SetScale as if the user had picked a size.
  FLoadingScale = true;
  QStringList scales;
  TAppScale::FillScales(scales);
  cbScale->addItems(scales);
  cbScale->setCurrentIndex(TAppScale::IndexOfScale(TAppScale::Current()));
  FLoadingScale = false;
  SelectCurrentTheme();
  RefreshOptions();
  resize(TAppFont::Px(this, 480), TAppFont::Px(this, 372));
  TAppScale::ScaleForm(this);
  AlignCaptions();
  // Captions are realigned whenever the scale changes, because their natural widths change with
  // the font. The destructor removes this listener.
  TAppScale::AddListener(this, &TfrmLogin::AlignCaptions);
}

TfrmLogin::~TfrmLogin() {
  TAppScale::RemoveListener(this, &TfrmLogin::AlignCaptions);
  tmrClose->stop();
}

// The size row's caption lines up with those of the login and the password.
void TfrmLogin::AlignCaptions() {
  int widest = 0;
  std::vector<TAppLayoutCaption*> captions;
  for (QWidget* control : std::initializer_list<QWidget*>{edLogin, edPassword, cbScale}) {
    TAppLayoutCaption* caption = TAppLayoutItem::Of(control)->CaptionLabel();
    // The width is reset to 0 first, so sizeHint gives each caption's natural width rather than
    // the previous aligned one. Example: natural widths 40, 45 and 95 all become 95.
    caption->SetAlignedWidth(0);
    widest = qMax(widest, caption->sizeHint().width());
    captions.push_back(caption);
  }
  for (TAppLayoutCaption* caption : captions) caption->SetAlignedWidth(widest);
}

void TfrmLogin::BuildCredentials() {
  grpCredentials = AddGroup(Body(), QStringLiteral("Logowanie"), ldVertical);
  grpCredentials->setObjectName(QStringLiteral("grpCredentials"));

  FRememberedGroup = AddPanel(grpCredentials, ldHorizontal);
  FRememberedGroup->setObjectName(QStringLiteral("RememberedGroup"));
  // The remembered-login row starts hidden; RefreshOptions shows it once a remembered user and its
  // callback are both set.
  FRememberedButton = AddButton(FRememberedGroup, QString(), aiLogin, [this] { TryRememberedLogin(); }, 200);
  FRememberedButton->setObjectName(QStringLiteral("RememberedButton"));
  FForgetButton = AddButton(FRememberedGroup, QStringLiteral("Zapomnij"), aiDelete, [this] { ForgetButtonClick(); }, 110);
  FForgetButton->setObjectName(QStringLiteral("ForgetButton"));
  FForgetButton->setToolTip(QStringLiteral("Usuń zapamiętane logowanie z tego komputera"));

  edLogin = AddText(grpCredentials, QStringLiteral("Login:"), 50, 0);
  edLogin->setObjectName(QStringLiteral("edLogin"));
  edPassword = AddText(grpCredentials, QStringLiteral("Hasło:"), 0, 0);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);

  FOptionsRow = AddPanel(grpCredentials, ldHorizontal);
  FOptionsRow->setObjectName(QStringLiteral("OptionsRow"));
  FRememberCheck = AddCheck(FOptionsRow, QStringLiteral("Zapamiętaj mnie na tym komputerze"));
  FRememberCheck->setObjectName(QStringLiteral("RememberCheck"));
  FRememberCheck->setToolTip(QStringLiteral(
      "Następne logowanie na tym komputerze bez hasła (przycisk „Zaloguj jako …”); ważne 30 dni od ostatniego "
      "użycia, do zmiany hasła albo „Zapomnij”. Nie zaznaczaj na komputerze używanym przez inne osoby."));
  FRememberCheckItem = TAppLayoutItem::Of(FRememberCheck);
  FRememberCheckItem->setObjectName(QStringLiteral("RememberCheckItem"));
  FRememberCheckItem->SetAlignVert(avCenter);
  FResetButton = new QPushButton(QStringLiteral("Nie pamiętam hasła"));
  FResetButton->setObjectName(QStringLiteral("ResetButton"));
  FResetButton->setFlat(true);
  FResetButton->setAutoDefault(false);
  FResetButton->setFocusPolicy(Qt::StrongFocus);
  FResetButton->setFixedHeight(TAppFont::Px(this, 26));
  FResetButton->setMinimumWidth(TAppFont::Px(this, 150));
  FResetButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  FResetButton->setToolTip(QStringLiteral("Nowe hasło kodem wysłanym na adres e-mail użytkownika"));
  connect(FResetButton, &QPushButton::clicked, this, [this] { TryResetPassword(); });
  FResetItem = AddItem(FOptionsRow, FResetButton, QString(), ahRight);
  FResetItem->setObjectName(QStringLiteral("ResetItem"));
  FResetItem->SetAlignVert(avCenter);

  TAppLayoutGroup* appearance = AddPanel(grpCredentials, ldHorizontal);
  appearance->setObjectName(QStringLiteral("AppearanceRow"));
  cbScale = AddCombo(appearance, QStringLiteral("Wielkość okien:"), {}, 90);
  cbScale->setObjectName(QStringLiteral("cbScale"));
  cbScale->setToolTip(QStringLiteral("Wielkość okien programu - zapamiętana przy użytkowniku"));
  // Every index change goes through cbScalePropertiesChange, which ignores changes made while the
  // list loads.
  connect(cbScale, &QComboBox::currentIndexChanged, this, [this] { cbScalePropertiesChange(); });
  QStringList modes;
  TAppTheme::FillModes(modes);
  FThemeCombo = AddCombo(appearance, QStringLiteral("Wygląd:"), modes, 130);
  FThemeCombo->setObjectName(QStringLiteral("ThemeCombo"));
  FThemeCombo->setToolTip(
      QStringLiteral("Wygląd programu: jak w Windows, jasny lub ciemny - zapamiętany na tym komputerze"));
  FThemeItem = TAppLayoutItem::Of(FThemeCombo);
  FThemeItem->setObjectName(QStringLiteral("ThemeItem"));
  connect(FThemeCombo, &QComboBox::currentIndexChanged, this, [this] { ThemeComboChange(); });
  // The scale and theme lists share a row, so the tab order between them is set explicitly.
  setTabOrder(cbScale, FThemeCombo);
}

void TfrmLogin::BuildChangePassword() {
  grpChangePassword = AddGroup(Body(), QStringLiteral("Zmiana hasła"), ldVertical);
  grpChangePassword->setObjectName(QStringLiteral("grpChangePassword"));
  lblChangeInfo = AddLabel(grpChangePassword, QString(), true);
  lblChangeInfo->setObjectName(QStringLiteral("lblChangeInfo"));
  edNewPassword = AddText(grpChangePassword, QStringLiteral("Nowe hasło:"), 0, 0);
  edNewPassword->setObjectName(QStringLiteral("edNewPassword"));
  edNewPassword->setEchoMode(QLineEdit::Password);
  edNewPasswordConfirm = AddText(grpChangePassword, QStringLiteral("Powtórz hasło:"), 0, 0);
  edNewPasswordConfirm->setObjectName(QStringLiteral("edNewPasswordConfirm"));
  edNewPasswordConfirm->setEchoMode(QLineEdit::Password);
  grpChangePassword->SetLayoutVisible(false);
}

void TfrmLogin::BuildFooter() {
  StatusLabel()->SetElideMode(Qt::ElideNone);
  StatusLabel()->setWordWrap(true);
  btnLogin = AddFooterButton(QStringLiteral("Zaloguj"), aiLogin, [this] { btnLoginClick(); }, mrNone);
  btnLogin->setObjectName(QStringLiteral("btnLogin"));
  btnLogin->setDefault(true);
  btnCancel = AddFooterButton(QStringLiteral("Anuluj"), aiCancel, [this] {
    // While locked out, Cancel closes with mrAbort instead of the button's own mrCancel, matching
    // what the countdown does.
    if (FOutcome == loLocked) SetModalResult(mrAbort);
  }, mrCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
}

// ---------------------------------------------------------------------------------------------------------
// Running the window

TLoginOutcome TfrmLogin::Execute(TUserRepository* ARepository, TUser& AUser, const QString& AProgramTitle,
                                 const TLoginConfigureProc& AConfigure) {
  // AUser is cleared first, so any outcome other than success leaves the caller an empty user.
  AUser.Clear();
  TAppTheme::Initialize();
  TfrmLogin form(nullptr);
  if (ARepository) form.UseRepository(ARepository);
  if (!AProgramTitle.isEmpty()) form.SetProgramTitle(AProgramTitle);
  if (AConfigure) AConfigure(form);
  TAppModal::Execute(form);
  // A window closed without reaching Finish or LockOut reports as cancelled.
  const TLoginOutcome outcome = form.Outcome() == loPending ? loCancelled : form.Outcome();
  if (outcome == loSuccess) AUser = form.User();
  return outcome;
}

TLoginOutcome TfrmLogin::ExecuteChangePassword(TUserRepository* ARepository, const TUser& AUser,
                                               const QString& AProgramTitle) {
  TUser ignored;
  // Only the outcome matters here; the user the form logged in is dropped.
  return Execute(ARepository, ignored, AProgramTitle, [&AUser](TfrmLogin& AForm) {
    AForm.SetInitialLogin(AUser.Login);
    AForm.SetChangePasswordMode(true);
  });
}

void TfrmLogin::UseRepository(TUserRepository* ARepository) {
  // Wires the repository into the four callbacks used for authentication, password change, scale
  // saving and the login check that log messages rely on.
  if (!ARepository) throw EArgumentException(QStringLiteral("Okno logowania wymaga repozytorium użytkowników."));
  FAuthenticateFunc = [ARepository](const QString& ALogin, const QString& APassword, TUser& AUser) {
    return ARepository->Authenticate(ALogin, APassword, AUser);
  };
  FChangePasswordProc = [ARepository](int32_t AUserId, const QString& ANewPassword) {
    ARepository->ChangePassword(AUserId, ANewPassword);
  };
  FSaveScaleProc = [ARepository](int32_t AUserId, int32_t AScale) { ARepository->SetWindowScale(AUserId, AScale); };
  FUserExistsFunc = [ARepository](const QString& ALogin) { return ARepository->LoginExists(ALogin, 0); };
}

// The typed login as the log may name it: only when such a user exists, since a login that names
// nobody may be a password typed in the wrong field.
QString TfrmLogin::LoggedLogin(const QString& ALogin) const {
  // Without an existence check, or when the check throws, the login is never logged.
  if (!FUserExistsFunc || ALogin.isEmpty()) return KUnknownLogin;
  try {
    if (FUserExistsFunc(ALogin)) return ALogin;
  } catch (const std::exception&) {
  }
  return KUnknownLogin;
}

// ---------------------------------------------------------------------------------------------------------
// Properties

void TfrmLogin::SetRememberedAuthenticateFunc(TRememberedAuthenticateFunc AFunc) {
  FRememberedAuthenticateFunc = std::move(AFunc);
  // Each setter refreshes the options, so the matching control appears as soon as its callback is
  // set.
  RefreshOptions();
}

void TfrmLogin::SetRememberUserProc(TRememberUserProc AProc) {
  FRememberUserProc = std::move(AProc);
  RefreshOptions();
}

void TfrmLogin::SetResetPasswordFunc(TResetPasswordFunc AFunc) {
  FResetPasswordFunc = std::move(AFunc);
  RefreshOptions();
}

void TfrmLogin::SetChangePasswordMode(bool AValue) {
  FChangePasswordMode = AValue;
  // In change-password mode the login is fixed (usually set through SetInitialLogin) and only the
  // current password is asked.
  SetControlEnabled(edLogin, !AValue);
  SubtitleText()->SetText(AValue ? QStringLiteral("Zmiana hasła - podaj obecne hasło")
                                 : QStringLiteral("Zaloguj się do programu"));
  grpCredentials->SetCaption(AValue ? QStringLiteral("Obecne hasło") : QStringLiteral("Logowanie"));
  btnLogin->setText(AValue ? QStringLiteral("Dalej") : QStringLiteral("Zaloguj"));
  UpdateCaption();
  RefreshOptions();
}

QString TfrmLogin::ProgramTitle() const { return TitleText()->text(); }

void TfrmLogin::SetProgramTitle(const QString& AValue) {
  // A blank title falls back to the fixed default, which UpdateCaption then puts into the window
  // title.
  TitleText()->SetText(AValue.trimmed().isEmpty() ? QStringLiteral("QEL Software") : AValue);
  UpdateCaption();
}

QString TfrmLogin::InitialLogin() const { return edLogin->text(); }

void TfrmLogin::SetInitialLogin(const QString& AValue) { edLogin->setText(AValue); }

void TfrmLogin::UpdateCaption() {
  setWindowTitle((FChangePasswordMode ? QStringLiteral("Zmiana hasła - ") : QStringLiteral("Logowanie - ")) +
                 ProgramTitle());
}

void TfrmLogin::RefreshOptions() {
  // The remember, reset and remembered-login options are offered only on the credentials stage of
  // a normal login.
  const bool free = !FChangePasswordMode && FStage == lsCredentials;
  FRememberedGroup->SetLayoutVisible(free && !FRememberedName.isEmpty() && FRememberedAuthenticateFunc);
  // The button shows the login when there is one, else the display name.
  FRememberedButton->setText(QStringLiteral("Zaloguj jako ") +
                             (FRememberedLogin.isEmpty() ? FRememberedName : FRememberedLogin));
  FRememberedButton->setToolTip(QStringLiteral("Logowanie bez hasła: ") + FRememberedName);
  const bool remember = free && FRememberUserProc;
  const bool reset = free && FResetPasswordFunc;
  FRememberCheckItem->SetLayoutVisible(remember);
  FResetItem->SetLayoutVisible(reset);
  FOptionsRow->SetLayoutVisible(remember || reset);
}

void TfrmLogin::SetRemembered(const QString& ALogin, const QString& ADisplayName) {
  FRememberedLogin = ALogin.trimmed();
  FRememberedName = ADisplayName.trimmed();
  if (FRememberedName.isEmpty()) FRememberedName = FRememberedLogin;
  // The remembered login fills the field only when it is empty, so a login typed or preset earlier
  // is kept.
  if (!FRememberedLogin.isEmpty() && edLogin->text().trimmed().isEmpty() && !FChangePasswordMode)
    edLogin->setText(FRememberedLogin);
  RefreshOptions();
}

// ---------------------------------------------------------------------------------------------------------
// Status, focus, theme

void TfrmLogin::ShowStatus(const QString& AText, bool AIsError) { SetStatus(AText, AIsError); }

void TfrmLogin::FocusCredentials() { FocusControl(edLogin->text().trimmed().isEmpty() ? edLogin : edPassword); }

QWidget* TfrmLogin::InitialControl() {
  if (FStage == lsChangePassword) return edNewPassword;
  // The remembered-login button gets first focus when it is shown and enabled, which is not the
  // case after a lockout.
  if (FRememberedGroup->LayoutVisible() && FRememberedButton->isEnabled()) return FRememberedButton;
  return edLogin->text().trimmed().isEmpty() ? edLogin : edPassword;
}

void TfrmLogin::ThemeChanged() {
  TAppCodeForm::ThemeChanged();
  SelectCurrentTheme();
}

void TfrmLogin::SelectCurrentTheme() {
  // The guard keeps this programmatic selection from calling SetMode through ThemeComboChange. The
  // list index equals the mode's enum value.
  FLoadingTheme = true;
  FThemeCombo->setCurrentIndex(static_cast<int>(TAppTheme::Mode()));
  FLoadingTheme = false;
}

void TfrmLogin::ThemeComboChange() {
  const int index = FThemeCombo->currentIndex();
  if (FLoadingTheme || index < 0) return;
  const auto mode = static_cast<TAppThemeMode>(index);
  // Re-selecting the current mode, for example after ThemeChanged, neither sets nor logs anything.
  if (mode == TAppTheme::Mode()) return;
  TAppTheme::SetMode(mode, true);
  LogInfoFmt(QStringLiteral("Zmieniono wygląd programu w oknie logowania (Wygląd: %s)."), TAppTheme::ModeName(mode));
}

void TfrmLogin::cbScalePropertiesChange() {
  const int percent = ScaleAt(cbScale->currentIndex());
  if (FLoadingScale || percent == 0) return;
  // Records that the user picked a size here. ApplyUserScale then stores this size for the user
  // instead of applying the stored one.
  FScaleChosen = true;
  TAppScale::SetScale(percent, true);
}

// ---------------------------------------------------------------------------------------------------------
// Login

void TfrmLogin::btnLoginClick() {
  if (FStage == lsCredentials)
    TryLogin();
  else if (FStage == lsChangePassword)
    TryChangePassword();
}

bool TfrmLogin::TryLogin() {
  if (FStage != lsCredentials) return false;
  const QString login = edLogin->text().trimmed();
  if (login.isEmpty()) {
    ShowStatus(QStringLiteral("Podaj login."), true);
    FocusControl(edLogin);
    return false;
  }
  if (!FAuthenticateFunc)
    throw EUserError(QStringLiteral("Okno logowania nie ma ustawionego sprawdzania hasła (UseRepository)."));
  TUser user;
  TLoginResult result = lrUnknownUser;
  try {
    result = FAuthenticateFunc(login, edPassword->text(), user);
  } catch (const std::exception& E) {
    LogErrorFmt(QStringLiteral("Błąd podczas logowania użytkownika %s: %s"), LoggedLogin(login), ErrorText(E));
    ShowStatus(QStringLiteral("Nie można sprawdzić hasła: ") + ErrorText(E), true);
    return false;
  }
  if (result != lrSuccess) {
    // Example: with MaxAttempts 3, the first two failures show the remaining count, and the third
    // calls LockOut.
    ++FFailedAttempts;
    edPassword->clear();
    // Only results that prove the login exists are logged with it; otherwise the text logged may
    // be a password.
    const bool knownUser = result == lrWrongPassword || result == lrInactive;
    LogWarningFmt(QStringLiteral("Nieudane logowanie (login: %s, %s) - próba %d z %d."), knownUser ? login : KUnknownLogin,
                  FailureReason(result), FFailedAttempts, MaxAttempts);
    if (FFailedAttempts < MaxAttempts) {
      ShowStatus(Format(QStringLiteral("%s Pozostało prób: %d."), LoginResultText(result), RemainingAttempts()), true);
      FocusControl(edPassword);
    } else {
      LockOut();
    }
    return false;
  }
  // The user check runs only for a real login; in change-password mode the user is already in the
  // program.
  if (!FChangePasswordMode && !UserAllowed(user, QStringLiteral("Błąd podczas logowania użytkownika %s: %s"), user.Login)) {
    edPassword->clear();
    FocusControl(edLogin);
    return false;
  }
  FUser = user;
  FUsedRemembered = false;
  if (!FChangePasswordMode) LogInfoFmt(QStringLiteral("Zalogowano użytkownika %s."), FUser.Login);
  // A change of password is forced by the account flag or requested by the mode; only otherwise
  // does the dialog close right away.
  if (FUser.MustChangePassword || FChangePasswordMode)
    EnterChangeStage();
  else
    Finish(loSuccess);
  return true;
}

// The check-user callback's answer, its message shown when it refuses; an error it raises is logged
// with the format and refuses too.
bool TfrmLogin::UserAllowed(const TUser& AUser, const QString& AErrorFormat, const QString& ALogin) {
  if (!FCheckUserFunc) return true;
  QString message;
  bool allowed = false;
  try {
    allowed = FCheckUserFunc(AUser, message);
  } catch (const std::exception& E) {
    LogErrorFmt(AErrorFormat, ALogin, ErrorText(E));
    message = ErrorText(E);
  }
  if (!allowed) ShowStatus(message, true);
  return allowed;
}

void TfrmLogin::EnterChangeStage() {
  FStage = lsChangePassword;
  RefreshOptions();
  SetControlVisible(grpCredentials, false);
  SetControlVisible(grpChangePassword, true);
  SubtitleText()->SetText(QStringLiteral("Ustaw nowe hasło"));
  lblChangeInfo->SetText(
      Format(FChangePasswordMode ? QStringLiteral("Podaj nowe hasło użytkownika %s.")
                                 : QStringLiteral("Użytkownik %s musi ustawić nowe hasło przed rozpoczęciem pracy."),
             FUser.DisplayName()));
  btnLogin->setText(QStringLiteral("Zapisz"));
  TAppIcons::LoadGlyph(btnLogin, aiSave, 16);
  ShowStatus(QStringLiteral("Wymagana zmiana hasła."), false);
  FocusControl(edNewPassword);
}

bool TfrmLogin::TryChangePassword() {
  if (FStage != lsChangePassword) return false;
  const QString password = edNewPassword->text();
  // Pair errors, such as a mismatch, move focus to the field the validation names.
  const TUserValidationResult fault = ValidatePasswordPair(password, edNewPasswordConfirm->text());
  if (fault.HasError()) {
    ShowStatus(fault.Message, true);
    FocusControl(fault.Field == ufPasswordConfirm ? edNewPasswordConfirm : edNewPassword);
    return false;
  }
  // Compares against the logged-in user's current password, so reusing it is refused before
  // anything is saved.
  if (FUser.CheckPassword(password)) {
    ShowStatus(QStringLiteral("Nowe hasło musi być inne niż dotychczasowe."), true);
    FocusControl(edNewPassword);
    return false;
  }
  if (!FChangePasswordProc)
    throw EUserError(QStringLiteral("Okno logowania nie ma ustawionego zapisu hasła (UseRepository)."));
  try {
    // A failed save keeps the change stage open, so the user can try again.
    FChangePasswordProc(FUser.Id, password);
  } catch (const std::exception& E) {
    LogErrorFmt(QStringLiteral("Nie udało się zmienić hasła użytkownika %s: %s"), FUser.Login, ErrorText(E));
    ShowStatus(QStringLiteral("Nie udało się zapisać hasła: ") + ErrorText(E), true);
    return false;
  }
  FUser.MustChangePassword = false;
  LogInfoFmt(FChangePasswordMode ? QStringLiteral("Użytkownik %s zmienił hasło.")
                                 : QStringLiteral("Użytkownik %s zmienił hasło przy logowaniu."),
             FUser.Login);
  Finish(loSuccess);
  return true;
}

bool TfrmLogin::TryRememberedLogin() {
  if (FStage != lsCredentials || FChangePasswordMode || FRememberedName.isEmpty() || !FRememberedAuthenticateFunc)
    return false;
  TUser user;
  // Any result other than success, including the default kept when the callback returns one,
  // forgets the remembered login below.
  TLoginResult result = lrRememberExpired;
  try {
    result = FRememberedAuthenticateFunc(user);
  } catch (const std::exception& E) {
    LogErrorFmt(QStringLiteral("Błąd logowania zapamiętanym użytkownikiem %s: %s"), FRememberedLogin, ErrorText(E));
    ShowStatus(QStringLiteral("Nie można zalogować zapamiętanym użytkownikiem: ") + ErrorText(E), true);
    return false;
  }
  if (result != lrSuccess) {
    LogWarningFmt(QStringLiteral("Zapamiętane logowanie użytkownika %s odrzucone (%s)."), FRememberedLogin,
                  result == lrInactive ? QStringLiteral("konto nieaktywne") : QStringLiteral("wygasło albo cofnięte"));
    // Forgetting hides the remembered-login button, so a revoked or expired token is not offered
    // again.
    ForgetRemembered();
    ShowStatus(LoginResultText(result), true);
    FocusCredentials();
    return false;
  }
  // A refusal here keeps the remembered login, unlike a failed authentication.
  if (!UserAllowed(user, QStringLiteral("Błąd logowania zapamiętanym użytkownikiem %s: %s"), FRememberedLogin))
    return false;
  FUser = user;
  // Marks the login as remembered, so RememberUser does not store the same user again.
  FUsedRemembered = true;
  LogInfoFmt(QStringLiteral("Zalogowano użytkownika %s (zapamiętane logowanie na tym komputerze)."), FUser.Login);
  if (FUser.MustChangePassword)
    EnterChangeStage();
  else
    Finish(loSuccess);
  return true;
}

void TfrmLogin::ForgetRemembered() {
  if (FForgetUserProc) {
    try {
      FForgetUserProc();
    } catch (const std::exception& E) {
      // A failed forget is only logged. The name is still cleared, so the button disappears from
      // this window anyway.
      LogWarningFmt(QStringLiteral("Nie udało się usunąć zapamiętanego logowania %s: %s"), FRememberedLogin, ErrorText(E));
    }
  }
  // Only the name is cleared, which is enough for RefreshOptions to hide the row; the login typed
  // into the field stays.
  FRememberedName.clear();
  RefreshOptions();
}

void TfrmLogin::ForgetButtonClick() {
  ForgetRemembered();
  ShowStatus(QStringLiteral("Usunięto zapamiętane logowanie z tego komputera."), false);
  FocusCredentials();
}

bool TfrmLogin::TryResetPassword() {
  // The login is passed as typed and may be empty; the reset callback decides what to do with it.
  if (FStage != lsCredentials || FChangePasswordMode || !FResetPasswordFunc) return false;
  QString login = edLogin->text().trimmed();
  bool changed = false;
  try {
    changed = FResetPasswordFunc(login);
  } catch (const std::exception& E) {
    LogErrorFmt(QStringLiteral("Błąd resetu hasła (login: %s): %s"), LoggedLogin(login), ErrorText(E));
    ShowStatus(QStringLiteral("Nie można ustawić nowego hasła: ") + ErrorText(E), true);
    return false;
  }
  // False means the reset did not go ahead, and nothing on the form changes.
  if (!changed) return false;
  edLogin->setText(login);
  edPassword->clear();
  // A successful reset restarts the attempt count, so earlier wrong passwords do not bring the
  // lockout closer.
  FFailedAttempts = 0;
  ShowStatus(QStringLiteral("Ustawiono nowe hasło - zaloguj się nowym hasłem."), false);
  FocusControl(edPassword);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Finishing

void TfrmLogin::Finish(TLoginOutcome AOutcome) {
  FStage = lsFinished;
  FOutcome = AOutcome;
  if (AOutcome == loSuccess) {
    // Scale and remember-me are handled before done, while FUser still holds the logged-in user.
    ApplyUserScale();
    RememberUser();
  }
  done(AOutcome == loSuccess ? mrOk : mrCancel);
}

void TfrmLogin::ApplyUserScale() {
  // Skipped in change-password mode and without a user id.
  if (FChangePasswordMode || FUser.Id == 0) return;
  if (FScaleChosen) {
    FUser.WindowScale = TAppScale::Current();
    if (!FSaveScaleProc) return;
    try {
      FSaveScaleProc(FUser.Id, FUser.WindowScale);
    } catch (const std::exception& E) {
      LogWarningFmt(QStringLiteral("Nie udało się zapisać skali okien użytkownika %s: %s"), FUser.Login, ErrorText(E));
    }
  } else if (TAppScale::IsValidScale(FUser.WindowScale) && FUser.WindowScale != TAppScale::Current()) {
    TAppScale::SetScale(FUser.WindowScale, true);
  }
}

void TfrmLogin::RememberUser() {
  // Stores the user only after a normal password login with the box ticked. A remembered login is
  // not stored again.
  if (FChangePasswordMode || FUsedRemembered || FUser.Id == 0 || !FRememberUserProc || !FRememberCheck->isChecked())
    return;
  try {
    FRememberUserProc(FUser);
    LogInfoFmt(QStringLiteral("Zapamiętano logowanie użytkownika %s na tym komputerze."), FUser.Login);
  } catch (const std::exception& E) {
    LogWarningFmt(QStringLiteral("Nie udało się zapamiętać logowania użytkownika %s: %s"), FUser.Login, ErrorText(E));
  }
}

void TfrmLogin::LockOut() {
  FStage = lsFinished;
  FOutcome = loLocked;
  LogErrorFmt(QStringLiteral("Przekroczono dopuszczalną liczbę prób logowania (%d) - program zostanie zamknięty."),
              MaxAttempts);
  // Every control that could start another login is disabled; only the close button stays active.
  for (QWidget* control : std::initializer_list<QWidget*>{edLogin, edPassword, btnLogin, FRememberedButton,
                                                          FForgetButton, FRememberCheck, FResetButton})
    SetControlEnabled(control, false);
  btnCancel->setText(QStringLiteral("Zamknij"));
  // The countdown starts at CloseSeconds and the timer ticks each second. Example: at 3, it shows
  // 3 s, then 2 s and 1 s, and closes on the third tick.
  FCloseCountdown = CloseSeconds;
  ShowCountdown();
  tmrClose->start();
}

void TfrmLogin::ShowCountdown() {
  ShowStatus(Format(QStringLiteral("Przekroczono dopuszczalną liczbę prób logowania (%d). Program zostanie zamknięty za %d s."),
                    MaxAttempts, FCloseCountdown),
             true);
}

void TfrmLogin::tmrCloseTimer() {
  --FCloseCountdown;
  if (FCloseCountdown > 0) {
    ShowCountdown();
    return;
  }
  // At zero the form closes with mrAbort, the same result as the close button while locked.
  tmrClose->stop();
  done(mrAbort);
}

void TfrmLogin::done(int AResult) {
  // The timer is stopped whatever path ends the dialog, so it cannot fire into a closed window.
  tmrClose->stop();
  // Closing before any outcome counts as cancelling; LockOut and Finish have already set theirs.
  if (FOutcome == loPending) {
    FOutcome = loCancelled;
    FStage = lsFinished;
  }
  // Esc and the close box reject: the window's own result for it.
  if (AResult == QDialog::Rejected) AResult = FOutcome == loLocked ? mrAbort : mrCancel;
  TAppCodeForm::done(AResult);
}
