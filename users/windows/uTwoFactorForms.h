#pragma once
// The windows of two-step verification: the code window (second login step, or confirming a change of
// one's own settings), the set-up window with the QR code of the otpauth address, the recovery codes
// shown once, the user's own account window, and the ribbon button that opens it. The work is done by
// TUserTwoFactor and TTwoFactorLogin; every message goes to the window's status line.
#include "ui/uAppCodeForm.h"
#include "users/uTwoFactorLogin.h"
#include "users/uTwoFactorStore.h"
#include "users/uUser.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TAppBarButton;
class TAppBarItem;
class TAppGridView;
class TDbConnection;
class TfrmLogin;
class TUserRepository;

enum TTwoFactorCodeMode { tcmLogin, tcmConfirm };

// Puts a text on the clipboard; raises when it cannot.
using TTwoFactorCopyProc = std::function<void(const QString& AText)>;

class TfrmTwoFactorCode : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrAbort = 3;

  // Raises EArgumentException without a store (not owned).
  TfrmTwoFactorCode(QWidget* AOwner, TUserTwoFactor* AStore, const TUser& AUser, TTwoFactorCodeMode AMode,
                    const QString& AAction);

  // True when a code was accepted; AMessage is RefusalMessage.
  static bool ExecuteLogin(TUserTwoFactor* AStore, const TUser& AUser, QString& AMessage);
  static bool ExecuteConfirm(TUserTwoFactor* AStore, const TUser& AUser, const QString& AAction, QString& AMessage);

  // The OK button: true when the code was accepted (the window closes).
  bool Confirm();
  // Empty after a code; the lock text after a lock; in login mode closed without a code, the refusal.
  QString RefusalMessage() const;

  TTwoFactorCodeMode Mode() const { return FMode; }
  bool Verified() const { return FVerified; }
  bool Locked() const { return FLocked; }
  QLineEdit* CodeEdit() const { return FCodeEdit; }
  QPushButton* OkButton() const { return FOkButton; }
  TAppLabel* TrustLabel() const { return FTrustLabel; }

protected:
  QWidget* InitialControl() override;

private:
  TUserTwoFactor* FTwoFactor;
  TUser FUser;
  TTwoFactorCodeMode FMode;
  QLineEdit* FCodeEdit = nullptr;
  TAppLabel* FTrustLabel = nullptr;
  QPushButton* FOkButton = nullptr;
  bool FVerified = false;
  bool FLocked = false;
  QString FRefusal;
};

class TfrmTwoFactorSetup : public TAppCodeForm {
  Q_OBJECT
public:
  // Begins the set-up in the store at once (a new pending key). Raises EArgumentException without a
  // store (not owned).
  TfrmTwoFactorSetup(QWidget* AOwner, TUserTwoFactor* AStore, const TUser& AUser, const QString& AAccount,
                     bool ARequired);

  // True when confirmed; then the 10 recovery codes in plain.
  static bool Execute(TUserTwoFactor* AStore, const TUser& AUser, const QString& AAccount, bool ARequired,
                      QStringList& ACodes);

  bool Confirm();
  void CopyKey();
  void SetCopyProc(TTwoFactorCopyProc AProc) { FCopyText = std::move(AProc); }

  bool Confirmed() const { return FConfirmed; }
  const QStringList& RecoveryCodes() const { return FCodes; }
  const QString& Secret() const { return FSecret; }
  const QString& Uri() const { return FUri; }
  QLabel* BarCode() const { return FBarCode; }
  QLineEdit* KeyEdit() const { return FKeyEdit; }
  QPushButton* CopyButton() const { return FCopyButton; }
  QLineEdit* CodeEdit() const { return FCodeEdit; }
  QPushButton* EnableButton() const { return FEnableButton; }

protected:
  QWidget* InitialControl() override;

private:
  TUserTwoFactor* FTwoFactor;
  TUser FUser;
  QString FAccount;
  QString FSecret;
  QString FUri;
  QLabel* FBarCode = nullptr;
  QLineEdit* FKeyEdit = nullptr;
  QPushButton* FCopyButton = nullptr;
  QLineEdit* FCodeEdit = nullptr;
  QPushButton* FEnableButton = nullptr;
  QStringList FCodes;
  bool FConfirmed = false;
  TTwoFactorCopyProc FCopyText;
};

class TfrmTwoFactorRecoveryCodes : public TAppCodeForm {
  Q_OBJECT
public:
  TfrmTwoFactorRecoveryCodes(QWidget* AOwner, const TUser& AUser, const QStringList& ACodes);
  static void Execute(const TUser& AUser, const QStringList& ACodes);

  void CopyCodes();
  void SetCopyProc(TTwoFactorCopyProc AProc) { FCopyText = std::move(AProc); }
  TAppGridView* View() const { return FView; }

private:
  QStringList FCodes;
  TAppGridView* FView = nullptr;
  TTwoFactorCopyProc FCopyText;
};

class TfrmTwoFactorAccount : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrClose = 11;

  // Raises EArgumentException without a connection (not owned).
  TfrmTwoFactorAccount(QWidget* AOwner, TDbConnection* AConnection, const TUser& AUser);
  ~TfrmTwoFactorAccount() override;

  // Nothing without a connection or a user; a database without the two-step tables gets a message.
  static void Execute(TDbConnection* AConnection, const TUser& AUser);

  void RefreshState();
  bool EnableTwoFactor();
  bool NewRecoveryCodes();
  bool ForgetTrusted();
  bool DisableTwoFactor();

  TUserTwoFactor& TwoFactor() const { return *FTwoFactor; }
  const TTwoFactorState& State() const { return FState; }
  TAppLabel* StateLabel() const { return FStateLabel; }
  TAppLabel* ComputerLabel() const { return FComputerLabel; }
  TAppLabel* RequiredLabel() const { return FRequiredLabel; }
  QPushButton* EnableButton() const { return FEnableButton; }
  QPushButton* NewCodesButton() const { return FNewCodesButton; }
  QPushButton* ForgetButton() const { return FForgetButton; }
  QPushButton* DisableButton() const { return FDisableButton; }

private:
  bool ConfirmWithCode(const QString& AAction);

  TDbConnection* FConnection;
  TUser FUser;
  std::unique_ptr<TUserTwoFactor> FTwoFactor;
  TTwoFactorState FState;
  TAppLabel* FStateLabel = nullptr;
  TAppLabel* FComputerLabel = nullptr;
  TAppLabel* FRequiredLabel = nullptr;
  QPushButton* FEnableButton = nullptr;
  QPushButton* FNewCodesButton = nullptr;
  QPushButton* FForgetButton = nullptr;
  QPushButton* FDisableButton = nullptr;
};

// The windows above as the second login step and the account window use them.
class TTwoFactorWindowPrompts : public ITwoFactorPrompts {
public:
  bool AskCode(TUserTwoFactor& AStore, const TUser& AUser, QString& AMessage) override;
  bool ConfirmCode(TUserTwoFactor& AStore, const TUser& AUser, const QString& AAction, QString& AMessage) override;
  bool RunSetup(TUserTwoFactor& AStore, const TUser& AUser, const QString& AAccount, bool ARequired,
                QStringList& ACodes) override;
  void ShowRecoveryCodes(const TUser& AUser, const QStringList& ACodes) override;

  // Installs the second step into a login window (TTwoFactorLogin::Configure with these windows).
  static void ConfigureLogin(TfrmLogin& AForm, TDbConnection* AConnection);
};

// "Logowanie dwuetapowe" on the ribbon, right after a given button wherever that button is linked.
class TTwoFactorButton : public QObject {
  Q_OBJECT
public:
  using TUserFunc = std::function<TUser()>;
  using TUsersFunc = std::function<TUserRepository*()>;

  // Raises EArgumentException when the button is missing or belongs to no bar manager. The new object
  // is owned by that bar manager.
  static TTwoFactorButton* Attach(TAppBarItem* AAfter, TUserFunc AUser, TUsersFunc AUsers);

  // Opens the account window for the current user.
  void Click();
  TAppBarButton* Button() const;

private:
  explicit TTwoFactorButton(QObject* AOwner);
  QPointer<TAppBarButton> FButton;
  TUserFunc FUser;
  TUsersFunc FUsers;
};
