#pragma once
// The login window: login and password with a limit of three failed attempts (then a 5-second countdown
// and the window closes), the password change a user must make before working (or makes voluntarily from
// the running program), the window size and appearance chosen at login, and the one-click login as the
// user remembered on this computer. The window knows no database: every check and store goes through
// the callbacks the caller plugs in (UseRepository binds the user repository).
#include "ui/uAppCodeForm.h"
#include "users/uRememberedLogin.h"
#include "users/uTwoFactorLogin.h"
#include "users/uUser.h"
#include "users/uUserRepository.h"

#include <QString>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TAppComboBox;

enum TLoginOutcome { loPending, loSuccess, loCancelled, loLocked };
enum TLoginStage { lsCredentials, lsChangePassword, lsFinished };

using TAuthenticateFunc = std::function<TLoginResult(const QString& ALogin, const QString& APassword, TUser& AUser)>;
using TChangePasswordProc = std::function<void(int32_t AUserId, const QString& ANewPassword)>;
using TSaveScaleProc = std::function<void(int32_t AUserId, int32_t AScale)>;
// True lets the login finish; otherwise AMessage says why not.
using TCheckUserFunc = std::function<bool(const TUser& AUser, QString& AMessage)>;
// True when a new password was set; ALogin may come back changed.
using TResetPasswordFunc = std::function<bool(QString& ALogin)>;
// True when a user of that login exists; lets the log name a typed login after a failed check.
using TUserExistsFunc = std::function<bool(const QString& ALogin)>;

class TfrmLogin;
using TLoginConfigureProc = std::function<void(TfrmLogin& AForm)>;

class TfrmLogin : public TAppCodeForm, public IRememberedLoginWindow, public ITwoFactorLoginWindow {
  Q_OBJECT
public:
  static constexpr int MaxAttempts = 3;
  static constexpr int CloseSeconds = 5;
  // The modal result of the window closed after the attempt limit.
  static constexpr int mrAbort = 3;

  explicit TfrmLogin(QWidget* AOwner = nullptr);
  ~TfrmLogin() override;

  // Runs the window modally: the global UI set-up, the repository bound when given, the title, the
  // caller's configure step. Pending counts as cancelled; AUser receives the user on success only.
  static TLoginOutcome Execute(TUserRepository* ARepository, TUser& AUser, const QString& AProgramTitle,
                               const TLoginConfigureProc& AConfigure);
  // The logged-in user changes the password: current one first, then the new one.
  static TLoginOutcome ExecuteChangePassword(TUserRepository* ARepository, const TUser& AUser,
                                             const QString& AProgramTitle);

  // Raises EArgumentException without a repository.
  void UseRepository(TUserRepository* ARepository);

  TAuthenticateFunc AuthenticateFunc() const { return FAuthenticateFunc; }
  void SetAuthenticateFunc(TAuthenticateFunc AFunc) { FAuthenticateFunc = std::move(AFunc); }
  TChangePasswordProc ChangePasswordProc() const override { return FChangePasswordProc; }
  void SetChangePasswordProc(TChangePasswordProc AProc) override { FChangePasswordProc = std::move(AProc); }
  TSaveScaleProc SaveScaleProc() const { return FSaveScaleProc; }
  void SetSaveScaleProc(TSaveScaleProc AProc) { FSaveScaleProc = std::move(AProc); }
  TCheckUserFunc CheckUserFunc() const override { return FCheckUserFunc; }
  void SetCheckUserFunc(TCheckUserFunc AFunc) override { FCheckUserFunc = std::move(AFunc); }
  TRememberedAuthenticateFunc RememberedAuthenticateFunc() const { return FRememberedAuthenticateFunc; }
  void SetRememberedAuthenticateFunc(TRememberedAuthenticateFunc AFunc) override;
  TRememberUserProc RememberUserProc() const { return FRememberUserProc; }
  void SetRememberUserProc(TRememberUserProc AProc) override;
  TForgetUserProc ForgetUserProc() const { return FForgetUserProc; }
  void SetForgetUserProc(TForgetUserProc AProc) override { FForgetUserProc = std::move(AProc); }
  TResetPasswordFunc ResetPasswordFunc() const { return FResetPasswordFunc; }
  void SetResetPasswordFunc(TResetPasswordFunc AFunc);
  void SetUserExistsFunc(TUserExistsFunc AFunc) { FUserExistsFunc = std::move(AFunc); }

  bool ScaleChosen() const { return FScaleChosen; }
  int FailedAttempts() const { return FFailedAttempts; }
  int RemainingAttempts() const { return qMax(0, MaxAttempts - FFailedAttempts); }
  TLoginStage Stage() const { return FStage; }
  TLoginOutcome Outcome() const { return FOutcome; }
  const TUser& User() const { return FUser; }
  bool UsedRemembered() const { return FUsedRemembered; }
  QString RememberedName() const { return FRememberedName; }
  int CloseCountdown() const { return FCloseCountdown; }
  bool ChangePasswordMode() const { return FChangePasswordMode; }
  void SetChangePasswordMode(bool AValue);
  QString ProgramTitle() const;
  void SetProgramTitle(const QString& AValue);
  QString InitialLogin() const;
  void SetInitialLogin(const QString& AValue);

  // Controls, for the caller's configure step and for tests.
  QLineEdit* LoginEdit() const { return edLogin; }
  QLineEdit* PasswordEdit() const { return edPassword; }
  QLineEdit* NewPasswordEdit() const { return edNewPassword; }
  QLineEdit* NewPasswordConfirmEdit() const { return edNewPasswordConfirm; }
  QPushButton* LoginButton() const { return btnLogin; }
  QPushButton* CancelButton() const { return btnCancel; }
  TAppComboBox* ScaleCombo() const { return cbScale; }
  TAppComboBox* ThemeCombo() const { return FThemeCombo; }
  TAppLayoutGroup* CredentialsGroup() const { return grpCredentials; }
  TAppLayoutGroup* ChangePasswordGroup() const { return grpChangePassword; }
  TAppLabel* ChangeInfoLabel() const { return lblChangeInfo; }
  TAppLayoutGroup* RememberedGroup() const { return FRememberedGroup; }
  QPushButton* RememberedButton() const { return FRememberedButton; }
  QPushButton* ForgetButton() const { return FForgetButton; }
  QCheckBox* RememberCheck() const { return FRememberCheck; }
  TAppLayoutItem* RememberCheckItem() const { return FRememberCheckItem; }
  TAppLayoutGroup* OptionsRow() const { return FOptionsRow; }
  QPushButton* ResetButton() const { return FResetButton; }
  TAppLayoutItem* ResetItem() const { return FResetItem; }
  TAppLayoutItem* ThemeItem() const { return FThemeItem; }
  QTimer* CloseTimer() const { return tmrClose; }

  void ShowStatus(const QString& AText, bool AIsError);
  bool TryLogin();
  bool TryChangePassword();
  bool TryRememberedLogin();
  bool TryResetPassword();
  void ForgetRemembered();
  void SetRemembered(const QString& ALogin, const QString& ADisplayName) override;

  // Handlers of the window's events.
  void btnLoginClick();
  void tmrCloseTimer();
  void cbScalePropertiesChange();
  void ThemeComboChange();
  void ForgetButtonClick();

  void done(int AResult) override;

protected:
  QWidget* InitialControl() override;
  void ThemeChanged() override;

private:
  void BuildCredentials();
  void BuildChangePassword();
  void BuildFooter();
  void RefreshOptions();
  void SelectCurrentTheme();
  bool UserAllowed(const TUser& AUser, const QString& AErrorFormat, const QString& ALogin);
  void EnterChangeStage();
  void Finish(TLoginOutcome AOutcome);
  void ApplyUserScale();
  void RememberUser();
  void LockOut();
  void ShowCountdown();
  void FocusCredentials();
  void UpdateCaption();
  void AlignCaptions();
  QString LoggedLogin(const QString& ALogin) const;

  TAuthenticateFunc FAuthenticateFunc;
  TChangePasswordProc FChangePasswordProc;
  TSaveScaleProc FSaveScaleProc;
  TCheckUserFunc FCheckUserFunc;
  TUserExistsFunc FUserExistsFunc;
  bool FScaleChosen = false;
  bool FLoadingScale = false;
  int FFailedAttempts = 0;
  TLoginStage FStage = lsCredentials;
  TLoginOutcome FOutcome = loPending;
  TUser FUser;
  int FCloseCountdown = 0;
  bool FChangePasswordMode = false;
  TRememberedAuthenticateFunc FRememberedAuthenticateFunc;
  TRememberUserProc FRememberUserProc;
  TForgetUserProc FForgetUserProc;
  QString FRememberedLogin;
  QString FRememberedName;
  bool FUsedRemembered = false;
  TAppLayoutGroup* FRememberedGroup = nullptr;
  QPushButton* FRememberedButton = nullptr;
  QPushButton* FForgetButton = nullptr;
  QCheckBox* FRememberCheck = nullptr;
  TAppLayoutItem* FRememberCheckItem = nullptr;
  TResetPasswordFunc FResetPasswordFunc;
  TAppLayoutGroup* FOptionsRow = nullptr;
  QPushButton* FResetButton = nullptr;
  TAppLayoutItem* FResetItem = nullptr;
  TAppComboBox* FThemeCombo = nullptr;
  TAppLayoutItem* FThemeItem = nullptr;
  bool FLoadingTheme = false;

  TAppLayoutGroup* grpCredentials = nullptr;
  TAppLayoutGroup* grpChangePassword = nullptr;
  QLineEdit* edLogin = nullptr;
  QLineEdit* edPassword = nullptr;
  TAppComboBox* cbScale = nullptr;
  TAppLabel* lblChangeInfo = nullptr;
  QLineEdit* edNewPassword = nullptr;
  QLineEdit* edNewPasswordConfirm = nullptr;
  QPushButton* btnLogin = nullptr;
  QPushButton* btnCancel = nullptr;
  QTimer* tmrClose = nullptr;
};
