#pragma once
// The store of users, their own rights, roles with their rights, firm links and per-firm roles, and the
// server side of logins: password checks, password changes and remember tokens.
//
// The repository works on a connection it does not own (SQL Server or SQLite, module "Uzytkownicy"
// applied). Every write of several rows runs in one transaction (joining one the caller holds).
// Refusals raise EUserError with a Polish message before anything is written; database errors reach
// the caller unchanged. Texts are written as they are (an empty text too); a zero date-time as NULL.
#include "users/uUser.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class TDbConnection;

// Says where a user is still used ("" when nowhere): a check another module registers.
using TUserUsageCheck = std::function<QString(TDbConnection& AConnection, int32_t AUserId)>;

struct TUserUsageCheckItem {
  QString Name;
  TUserUsageCheck Check;
};

enum TLoginResult { lrSuccess, lrUnknownUser, lrWrongPassword, lrInactive, lrRememberExpired };

// The message shown for a login result; empty for a value outside the enumeration.
QString LoginResultText(TLoginResult AResult);

// Days a remember token stays valid after its creation or last use.
const int RememberTokenDays = 30;

class TUserRepository {
public:
  // Raises EArgumentNilException without a connection.
  explicit TUserRepository(TDbConnection* AConnection);
  TUserRepository(const TUserRepository&) = delete;
  TUserRepository& operator=(const TUserRepository&) = delete;

  TDbConnection& Connection() const { return *FConnection; }

  // The current local time of every stamp the repository writes; tests hand in a fixed clock.
  void SetClock(std::function<QDateTime()> AClock);
  QDateTime Now() const;

  // The program-wide usage checks, called in registration order. Registering a name that exists
  // (letter case ignored) replaces its check in place; unregistering an unknown name does nothing.
  static void RegisterUsageCheck(const QString& AName, TUserUsageCheck ACheck);
  static void UnregisterUsageCheck(const QString& AName);
  static QList<TUserUsageCheckItem> UsageChecks();
  // The non-empty answers of every check for the user, joined by "; ".
  QString UsageDescription(int32_t AUserId) const;

  // Both uzytkownik and uzytkownik_uprawnienie exist.
  bool SchemaExists() const;
  // Runs module "Uzytkownicy"; raises EUserError with the engine's text when it fails.
  void CreateSchema();

  // ---- users ----
  // Complete records (own rights, roles, firms, rights of the global roles), by login ignoring case.
  TUsers GetUsers(bool AActiveOnly) const;
  // False and a cleared record when there is no such user.
  bool FindById(int32_t AId, TUser& AUser) const;
  // The login trimmed and compared ignoring case with every trimmed stored login.
  bool FindByLogin(const QString& ALogin, TUser& AUser) const;
  bool LoginExists(const QString& ALogin, int32_t AExceptId) const;
  int UserCount() const;
  // Validates and stores the user with his rights, roles, firms and firm roles; a new user (id 0) gets
  // the next id. Revokes his remembered logins when the stored password hash changes or he is made
  // inactive. Afterwards the record holds the stored state.
  void Save(TUser& AUser);
  // Nothing for an unknown id; refuses the last active administrator and a user still in use.
  void Delete(int32_t AId);
  // On an empty user table creates "Admin" with the installation's initial password (he must change
  // it at the first login): true. Otherwise false. Raises EUserError when the installation holds no
  // initial password.
  bool EnsureDefaultAdmin();
  // The rights of the user's global roles plus those he holds in the firm (0: none).
  void ApplyCompany(TUser& AUser, int32_t ACompanyId) const;
  // A scale other than 100, 125 or 150 is stored as 0.
  void SetWindowScale(int32_t AId, int32_t AScale);

  // ---- roles ----
  TUserRoles GetRoles(bool AActiveOnly) const; // with their rights, by name ignoring case
  bool FindRole(int32_t AId, TUserRole& ARole) const;
  void SaveRole(TUserRole& ARole);
  // Nothing for an unknown id; refuses a role that users hold.
  void DeleteRole(int32_t AId);
  // Display names of the users holding the role in every firm or in one, joined by ", ".
  QString RoleUserNames(int32_t ARoleId) const;

  // ---- logins ----
  // On success the complete user, LastLoginAt now and PreviousLoginAt the login before; a weak hash is
  // replaced by a current one. Any other result leaves the record empty.
  TLoginResult Authenticate(const QString& ALogin, const QString& APassword, TUser& AUser);
  // Stores the new hash, clears the change demand and revokes every remembered login and trusted
  // computer of the user, all in one transaction.
  void ChangePassword(int32_t AUserId, const QString& ANewPassword);
  // A new token of the user for the computer: the selector (32 hexadecimal digits) and the secret (64)
  // for the caller to keep; the database keeps only a digest of the secret.
  void CreateRememberToken(int32_t AUserId, const QString& AComputerName, QString& ASelector, QString& ASecret);
  // lrSuccess (the token renewed for another 30 days), lrInactive (the token kept) or
  // lrRememberExpired (a wrong, expired or foreign token is deleted).
  TLoginResult AuthenticateToken(const QString& ASelector, const QString& ASecret, const QString& AComputerName,
                                 TUser& AUser);
  void DeleteRememberToken(const QString& ASelector);
  // The user's remember tokens and trusted computers.
  void DeleteRememberTokens(int32_t AUserId);
  int RememberTokenCount(int32_t AUserId) const;

private:
  void InTransaction(const std::function<void()>& AWork);
  int32_t NextId(const QString& ATable) const;
  int ActiveAdminsExcept(int32_t AId) const;
  void LoadDetails(TUser& AUser, const TUserRoles& ARoles) const;
  TFunctionPermissions LoadRights(const QString& ATable, const QString& AKey, int32_t AOwner) const;
  void SaveRights(const QString& ATable, const QString& AKey, int32_t AOwner, const TFunctionPermissions& ARights);
  void SaveLinks(const TUser& AUser);

  TDbConnection* FConnection;
  std::function<QDateTime()> FClock;
};
