#pragma once
// TWmsTerminalRepository: the tables of terminal work that the separate terminal server shares:
// operators (wms_operator), terminal devices (wms_terminal), sessions (wms_sesja) and the operation log
// (wms_operacja). Works directly on one connection, not owned. This program uses the administration side
// (operators with PIN and card, approval, blocking, renaming and deletion of terminals, the active
// sessions); the server's side (registration, session start, token check, firm choice, PIN check, card
// look-up, operation log, purge) is part of the interface although nothing here calls it.
//
// Conventions: named parameters, values only ever bound; texts with SetTextParam (empty as NULL),
// moments with SetDateTimeParam (invalid as NULL), ids written as NULL for 0 with SetIntegerParam, other
// integers and flags with SetParam. Writes of several statements run in InTransaction; the others are
// single statements. Refusals raise EWmsTerminalError; database errors pass unchanged. Every moment comes
// from the repository's clock.
//
// Module "WmsTerminal" and the user usage check "WMS-terminale" are defined here too.
#include "wms/uWmsRepository.h"
#include "wms/uWmsTerminal.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TDbConnection;
class TDbMigrator;

inline const QString WmsTerminalModuleName = QStringLiteral("WmsTerminal");
inline const QString WmsTerminalUsageCheckName = QStringLiteral("WMS-terminale");

// Registers the module with TDbMigrator::Global(); a second call does nothing.
void RegisterWmsTerminalMigrations();
// Registers the step with AMigrator, unless the module is registered there already.
void RegisterWmsTerminalMigrationSteps(TDbMigrator& AMigrator);
QString WmsTerminalSchemaStepDescription(int AVersion);
// The statements step AVersion executes on the connection's dialect, in order.
QStringList WmsTerminalSchemaStatements(const TDbConnection& AConnection, int AVersion);

// Empty while table wms_sesja does not exist or the user has neither an operator row nor a session;
// otherwise "jest operatorem terminali WMS (PIN, sesje)".
QString WmsTerminalUserUsageCheck(TDbConnection& AConnection, int32_t AUserId);
// Registers WmsTerminalUserUsageCheck with the user repository under its name, or removes it.
void RegisterWmsTerminalUserUsageCheck();
void UnregisterWmsTerminalUserUsageCheck();

// Consecutive wrong PINs that lock an operator, and for how long.
constexpr int WmsPinAttemptsBeforeLock = 5;
constexpr int WmsPinLockSeconds = 900;
// Log entries and finished sessions older than this are purged.
constexpr int WmsTerminalPurgeHours = 168;

class TWmsTerminalRepository {
public:
  // Raises EArgumentNilException without a connection and EWmsTerminalError for a provider other than
  // SQL Server and SQLite.
  explicit TWmsTerminalRepository(TDbConnection* AConnection);
  TWmsTerminalRepository(const TWmsTerminalRepository&) = delete;
  TWmsTerminalRepository& operator=(const TWmsTerminalRepository&) = delete;

  // "SQL Server" or "SQLite", in any letter case.
  static bool IsSupportedProvider(const QString& AProvider);

  TDbConnection& Connection() const { return *FConnection; }
  bool IsSqlServer() const { return FIsSqlServer; }
  TWmsClock Clock() const { return FClock; }
  // Replaces the clock; an empty function restores the local time.
  void SetClock(TWmsClock AClock);
  // How long InTransaction waits for another workstation's write (milliseconds, SQLite).
  int WriteWait() const { return FWriteWait; }
  void SetWriteWait(int AMilliseconds) { FWriteWait = AMilliseconds; }

  // Table wms_sesja exists.
  bool SchemaExists() const;
  // Modules "Uzytkownicy", "Firmy" and "WmsTerminal", each when registered with TDbMigrator::Global();
  // a failed one raises EWmsTerminalError with the migration's text.
  void CreateSchema();

  // ---- Terminal devices (uWmsTerminalRepositoryDevices.cpp) ----
  // By name, then id, each with its sessions valid now.
  TWmsTerminals GetTerminals() const;
  bool FindTerminal(int32_t AId, TWmsTerminalDevice& ATerminal) const;
  // By the trimmed identifier; an empty one finds nothing without a query.
  bool FindTerminalByDevice(const QString& ADeviceId, TWmsTerminalDevice& ATerminal) const;
  // A known device gets its last use and address; a new one is stored waiting for approval.
  TWmsTerminalDevice RegisterTerminal(const QString& ADeviceId, const QString& AName, const QString& AAddress);
  // Approval does not clear a block.
  void ApproveTerminal(int32_t AId, const QString& AUser);
  // Blocking ends the terminal's open sessions; unblocking reopens none. AUser is not stored.
  void BlockTerminal(int32_t AId, bool ABlocked, const QString& AUser);
  // A missing row is not reported.
  void RenameTerminal(int32_t AId, const QString& AName);
  // With its sessions and their log entries; a missing terminal is not reported.
  void DeleteTerminal(int32_t AId);

  // ---- Sessions (uWmsTerminalRepositoryDevices.cpp) ----
  // Ends the terminal's open sessions and starts one; the token, handed out once (only its digest is stored).
  QString CreateSession(int32_t AUserId, int32_t ATerminalId, TWmsTerminalSession& ASession);
  // The token (trimmed, letter case kept) of a valid session on a usable terminal, of an active program
  // user; extends the session.
  bool FindSession(const QString& AToken, TWmsTerminalSession& ASession);
  // A firm of 0 is stored as NULL; nothing is checked.
  void SetSessionCompany(int32_t ASessionId, int32_t ACompanyId, int32_t AWarehouseId);
  void EndSession(int32_t ASessionId);
  // The user's open sessions on every terminal but AExceptTerminalId (0: on all).
  void EndUserSessions(int32_t AUserId, int32_t AExceptTerminalId);
  // Open and unexpired, the most recently active first.
  TWmsSessions GetActiveSessions() const;

  // ---- Operators (uWmsTerminalRepositoryOperators.cpp) ----
  // Every program user, operator or not, by login, then id.
  TWmsOperators GetOperators() const;
  // False when the user does not exist; the record is cleared first.
  bool FindOperator(int32_t AUserId, TWmsOperator& AOperator) const;
  // The user of the active operator with this card who is an active program user; 0 when none.
  int32_t FindUserByCard(const QString& ACardCode) const;
  // Every change below creates the operator row of a user without one; AUser goes into zmienil.
  void SetPin(int32_t AUserId, const QString& APin, const QString& AUser);
  // Also ends the user's terminal sessions.
  void ClearPin(int32_t AUserId, const QString& AUser);
  // Blanks only clear the card.
  void SetCard(int32_t AUserId, const QString& ACardCode, const QString& AUser);
  // Switching off also ends the user's terminal sessions.
  void SetOperatorActive(int32_t AUserId, bool AActive, const QString& AUser);
  void Unlock(int32_t AUserId, const QString& AUser);
  // Five wrong PINs in a row lock the operator for 15 minutes; the count is kept by the database.
  TWmsPinResult VerifyPin(int32_t AUserId, const QString& APin);

  // ---- Operation log (uWmsTerminalRepositoryOperators.cpp) ----
  // AResult: the stored answer, empty without an entry.
  bool FindOperation(const QString& AOperationId, QString& AResult) const;
  // A session or firm of 0 is stored as NULL; a second save of the identifier fails in the database.
  void SaveOperation(const QString& AOperationId, int32_t ASessionId, const QString& AResult, int32_t ACompanyId);
  // Log entries older than 7 days, then ended or expired sessions inactive for 7 days that no entry names.
  void PurgeOld();

  // WmsInTransaction with the repository's write wait.
  void InTransaction(const std::function<void()>& AProc) const;

protected:
  QDateTime CurrentTime() const { return FClock(); }
  // EWmsTerminalError "Nie znaleziono użytkownika - mógł zostać usunięty." for an unknown user.
  void EnsureUserExists(int32_t AUserId) const;
  // The first column of the first row as an integer; 0 without a row or for NULL.
  int64_t ScalarInt(const QString& ASql, std::initializer_list<std::pair<const char*, int64_t>> AParams) const;

private:
  // The id of the user's operator row, inserted when missing (inside the caller's transaction).
  int32_t EnsureOperator(int32_t AUserId, const QString& AUser);
  // In one transaction: EnsureOperator, then "UPDATE wms_operator SET <AAssignments>, zmienil, data_modyfikacji,
  // wersja + 1" with the parameters AParams sets, then AAfter.
  void ChangeOperator(int32_t AUserId, const QString& AUser, const QString& AAssignments,
                      const std::function<void(TDbQuery&)>& AParams, const std::function<void()>& AAfter = {});
  TWmsSessions ReadSessions(const QString& AWhere, const std::function<void(TDbQuery&)>& AParams) const;

  TDbConnection* FConnection;
  bool FIsSqlServer = false;
  TWmsClock FClock;
  int FWriteWait = WmsWriteWaitMs;
};
