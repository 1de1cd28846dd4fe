#pragma once
// The remembered login of this computer: the client copy of a remember token, kept per program and
// database in the OS user's protected settings store, and its wiring into a login window. The server
// side of the token (selector, digest of the secret, computer, validity) is kept by TUserRepository.
#include "common/uException.h"
#include "platform/uWindowsDataProtection.h"
#include "users/uUserRepository.h"

#include <QString>

#include <cstdint>
#include <functional>

class TDbConnection;

VARENTA_DECLARE_EXCEPTION(ERememberedLogin, Exception);

struct TRememberedLogin {
  QString Selector; // 32 lower-case hexadecimal digits
  QString Secret;   // 64 lower-case hexadecimal digits
  int32_t UserId = 0;
  QString Login;
  QString DisplayName;

  bool IsEmpty() const { return Selector.isEmpty() || Secret.isEmpty() || UserId == 0; }
  void Clear() { *this = TRememberedLogin(); }
};

// One value per database below the store's key: named after a digest of the database's scope, protected
// with an entropy of the key path and the scope, holding the record as JSON.
struct TRememberedLoginStore {
  TProtectedRegistryValue FValue;

  static TRememberedLoginStore Make(const QString& AProgram, const QString& AScope, const QString& ARegistryKey);
  // "provider|server|database", each trimmed, lower-cased; empty without a connection.
  static QString ScopeOf(const TDbConnection* AConnection);

  // False with a cleared record when nothing usable is stored; a stored value that is no record of this
  // form is deleted.
  bool Load(TRememberedLogin& ALogin) const;
  // Raises ERememberedLogin for an empty record, EWindowsDataProtection when it cannot be written.
  void Save(const TRememberedLogin& ALogin) const;
  void Clear() const;
};

// The remembered-login part of a login window, as the window offers it.
using TRememberedAuthenticateFunc = std::function<TLoginResult(TUser& AUser)>;
using TRememberUserProc = std::function<void(const TUser& AUser)>;
using TForgetUserProc = std::function<void()>;

class IRememberedLoginWindow {
public:
  virtual ~IRememberedLoginWindow() = default;
  virtual void SetRememberedAuthenticateFunc(TRememberedAuthenticateFunc AFunc) = 0;
  virtual void SetRememberUserProc(TRememberUserProc AProc) = 0;
  virtual void SetForgetUserProc(TForgetUserProc AProc) = 0;
  virtual void SetRemembered(const QString& ALogin, const QString& ADisplayName) = 0;
};

class TRememberedLoginSetup {
public:
  // Wires the store and the repository's remember tokens into the window; nothing without a window or
  // a repository. The repository must outlive the window.
  static void Configure(IRememberedLoginWindow* AWindow, TUserRepository* ARepository,
                        const TRememberedLoginStore& AStore, const QString& AComputerName);
};
