#pragma once
// The second login step and the trusted-computer token of the OS user. After the password (or a
// remembered login) is accepted, the store decides whether the user needs nothing, a code, or must
// first switch two-step verification on; the windows of that step come through ITwoFactorPrompts
// (the windows layer implements it). A good code trusts this computer for 30 days: the token's secret
// half is kept in the OS user's protected settings store, one value per database and program user,
// the database keeping only its hash.
#include "platform/uWindowsDataProtection.h"
#include "users/uTwoFactorStore.h"
#include "users/uUser.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TDbConnection;

struct TTrustedComputer {
  QString Selector; // 32 lower-case hexadecimal digits
  QString Secret;   // 64 lower-case hexadecimal digits
  int32_t UserId = 0;
  QDateTime ValidTo; // local; for display only, the database decides

  bool IsEmpty() const { return Selector.isEmpty() || Secret.isEmpty() || UserId == 0; }
};

// The value of one program user on one database: named after a digest of "scope|user id", protected
// with an entropy of this store's prefix, the key path and that text; the token as JSON.
struct TTrustedComputerStore {
  TProtectedRegistryValue FValue;
  int32_t FUserId = 0;

  static TTrustedComputerStore Make(const QString& AScope, int32_t AUserId, const QString& ARegistryKey);

  // True with the token when a usable one of this user is stored; anything else stored (another
  // version or user, no JSON, an empty token) is deleted.
  bool Load(TTrustedComputer& AToken) const;
  // Raises ETwoFactorError for an empty token, EWindowsDataProtection when it cannot be written.
  void Save(const TTrustedComputer& AToken) const;
  void Clear() const;
};

// The windows of the second step, as the login and the account window use them.
class ITwoFactorPrompts {
public:
  virtual ~ITwoFactorPrompts() = default;
  // The code window of a login: true when a code was accepted; otherwise AMessage is the refusal
  // (empty when the user just closed it).
  virtual bool AskCode(TUserTwoFactor& AStore, const TUser& AUser, QString& AMessage) = 0;
  // The code window confirming a change of the user's own settings.
  virtual bool ConfirmCode(TUserTwoFactor& AStore, const TUser& AUser, const QString& AAction, QString& AMessage) = 0;
  // The set-up window: true when confirmed, then the recovery codes in plain.
  virtual bool RunSetup(TUserTwoFactor& AStore, const TUser& AUser, const QString& AAccount, bool ARequired,
                        QStringList& ACodes) = 0;
  virtual void ShowRecoveryCodes(const TUser& AUser, const QStringList& ACodes) = 0;
};

using TSecondStepCheckFunc = std::function<bool(const TUser& AUser, QString& AMessage)>;
using TSecondStepPasswordProc = std::function<void(int32_t AUserId, const QString& ANewPassword)>;

// The two hooks of a login window the second step wraps: the check made after a password or a
// remembered login is accepted, and the password change a user may have to make right after.
class ITwoFactorLoginWindow {
public:
  virtual ~ITwoFactorLoginWindow() = default;
  virtual TSecondStepCheckFunc CheckUserFunc() const = 0;
  virtual void SetCheckUserFunc(TSecondStepCheckFunc AFunc) = 0;
  virtual TSecondStepPasswordProc ChangePasswordProc() const = 0;
  virtual void SetChangePasswordProc(TSecondStepPasswordProc AProc) = 0;
};

class TTwoFactorLogin {
public:
  TTwoFactorLogin() = delete;

  static const QString RegistryKey; // "Software\QEL Software\ZaufanyKomputer"

  // Wraps the window's check (the second step first, then the earlier check) and its password change
  // (which re-trusts this computer for the user who has just passed a code in this window). Nothing
  // when the window, the connection or the prompts are missing. The connection must outlive the window.
  static void Configure(ITwoFactorLoginWindow* AWindow, TDbConnection* AConnection,
                        std::shared_ptr<ITwoFactorPrompts> APrompts);
  // True when the login may go on; AVerified when a code was accepted or a set-up completed.
  static bool CheckSecondStep(TDbConnection* AConnection, const TUser& AUser, QString& AMessage, bool& AVerified,
                              ITwoFactorPrompts& APrompts);

  static std::unique_ptr<TUserTwoFactor> NewTwoFactor(TDbConnection* AConnection);
  // The login, "@" and the database (a file path: its name without the extension).
  static QString AccountName(const QString& ALogin, const TDbConnection* AConnection);
  static QString ComputerName();
  // Replaces the computer name (empty: the system's); for tests.
  static void SetComputerNameFunc(std::function<QString()> AFunc);

  static TTrustedComputerStore StoreFor(const TDbConnection* AConnection, int32_t AUserId);
  // The stored token, or an empty one (a read error is logged as a warning).
  static TTrustedComputer LoadTrustedComputer(const TDbConnection* AConnection, int32_t AUserId);
  // Trusts this computer (replacing its earlier trust row); its end, or an invalid date-time when that
  // failed (logged as a warning, never raised).
  static QDateTime TrustComputer(TUserTwoFactor& AStore, const TDbConnection* AConnection, int32_t AUserId);
  // The end of this computer's valid trust, or an invalid date-time.
  static QDateTime TrustedUntil(TUserTwoFactor& AStore, const TDbConnection* AConnection, int32_t AUserId);
  static void ForgetComputer(const TDbConnection* AConnection, int32_t AUserId);
  static QString LockedMessage(const QDateTime& ALockedUntil);
  // The set-up window, then the recovery codes and the trust of this computer: true when completed.
  static bool EnableTwoFactor(TUserTwoFactor& AStore, const TDbConnection* AConnection, const TUser& AUser,
                              bool ARequired, ITwoFactorPrompts& APrompts);
};
