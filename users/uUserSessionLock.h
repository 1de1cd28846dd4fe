#pragma once
// One live session per user and program. While a user is logged in to a program (a product code), his
// lock is held: on SQL Server an exclusive session applock owned by the lock's connection, on SQLite a
// machine-wide named lock (TMachineLock) scoped to the database file. A row of uzytkownik_sesja per
// live session says who holds it, where and since when, and carries takeover and administrator
// log-out requests. Both kinds of lock end with their connection or process; rows left behind by a
// crashed program are ignored and replaced.
//
// User-interface thread only. The connection is not owned and must stay open while a lock is held; on
// SQL Server it is a connection of its own (the applock belongs to its server session).
#include "common/uException.h"
#include "db/uSqlDialect.h"
#include "users/uUser.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class TDbConnection;

VARENTA_DECLARE_EXCEPTION(EUserSessionLock, Exception);

// Who holds a session, or who asked for its end.
struct TUserSessionInfo {
  QString ComputerName;
  QDateTime StartedAt; // UTC; invalid when unknown (the request time from TakeoverRequested)
  QString RequestedBy; // the administrator who asked for the log-out; empty for a takeover
};

// One live session of the product.
struct TUserSessionEntry {
  int32_t UserId = 0;
  QString Login;    // empty when the user table is absent
  QString UserName; // full name, else the login, else "Użytkownik <id>"
  QString ComputerName;
  QDateTime StartedAt; // UTC
  bool LogoutRequested = false;
  bool IsCurrent = false; // the session of this lock object
};
using TUserSessionEntries = QList<TUserSessionEntry>;

class TUserSessionLock {
public:
  // Raises EUserSessionLock without a connection or with a product code that trims to empty. An empty
  // computer name means this computer's. Reads and writes nothing.
  TUserSessionLock(TDbConnection* AConnection, const QString& AProduct, const QString& AComputerName);
  ~TUserSessionLock(); // Release, errors ignored
  TUserSessionLock(const TUserSessionLock&) = delete;
  TUserSessionLock& operator=(const TUserSessionLock&) = delete;

  // Asks whether to take a busy session over; unset: never.
  std::function<bool(const QString& AQuestion)> ConfirmTakeoverFunc;
  // Called before each wait step of a takeover (the hourglass cursor).
  std::function<void()> WaitProc;
  // One wait step of a takeover; unset: the thread sleeps. Tests step the other program here.
  std::function<void(int AMilliseconds)> SleepProc;
  // Longest wait for a takeover, in steps of TakeoverStepMs.
  int TakeoverWaitMs = 15000;
  static constexpr int TakeoverStepMs = 250;

  int32_t UserId() const { return FUserId; }
  QString Product() const { return FProduct; }
  QString ComputerName() const { return FComputerName; }
  bool IsSqlServer() const { return FDialect.IsSqlServer(); }
  // SQLite: 16 hexadecimal digits of the database file's path; empty on SQL Server.
  QString Scope() const { return FScope; }
  // "QEL_" + product + ("_" + scope) + "_Uzytkownik_" + id.
  QString ResourceName(int32_t AUserId) const;

  // Takes the user's lock (moving it from the user held so far) and registers the session: true.
  // Busy: false and the holder's info. Raises for an id of 0 or less and a closed connection.
  bool Acquire(int32_t AUserId, TUserSessionInfo& AInfo);
  // Deletes the session row and gives the lock up (even when the delete fails; its error is raised
  // afterwards). Nothing when no lock is held.
  void Release();
  // The login-time check: true when the user may log in (also when the check itself fails, logged);
  // false with the message for the user otherwise. Offers and waits for a takeover.
  bool CheckLogin(const TUser& AUser, QString& AMessage);
  // Marks the user's session row with a request to end; true when a row was marked.
  bool RequestTakeover(int32_t AUserId);
  bool RequestLogout(int32_t AUserId, const QString& AAdministrator);
  // Polled by the holder: a request to end the held session is pending (with who asked, and when).
  bool TakeoverRequested(TUserSessionInfo& AInfo);
  // The user's lock is held by anybody now.
  bool IsActive(int32_t AUserId);
  TUserSessionInfo SessionInfo(int32_t AUserId);
  // The live sessions of the product, by user name ignoring case, then by id.
  TUserSessionEntries Sessions();

  static QString BusyMessage(const QString& AUserName, const TUserSessionInfo& AInfo);
  static QString TakeoverQuestion(const QString& AUserName, const TUserSessionInfo& AInfo);

  // The SQL Server statements of the applock: take (parameter zasob, result column wynik), give up
  // (zasob, zasob_zwalniany) and test (zasob, result column wolny).
  static QString SqlServerAcquireSql();
  static QString SqlServerReleaseSql();
  static QString SqlServerTestSql();

private:
  void EnsureSchema();
  // Taken: true and, on SQLite, the handle of the machine lock.
  bool TryLock(int32_t AUserId, int& AHandle);
  void RegisterSession();
  QDateTime UtcNow() const;

  TDbConnection* FConnection;
  QString FProduct;
  QString FComputerName;
  TSqlDialect FDialect;
  QString FScope;
  int32_t FUserId = 0;
  int FHandle;
  bool FSchemaReady = false;
};
