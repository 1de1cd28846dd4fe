#pragma once
// Hand-held terminals shared with the separate terminal server: WMS operators (program users with a PIN
// and a card), registered terminal devices and their sessions, the answer of a PIN check, the rules of
// PINs and of device and operation identifiers, session tokens with their stored digest, the expiry of a
// session and the status texts of the administration windows. Pure functions only: no database.
#include "common/uException.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

// Every refusal of the terminal repository, with a Polish text meant for the user.
VARENTA_DECLARE_EXCEPTION(EWmsTerminalError, Exception);

constexpr int WmsPinMinLength = 4;
constexpr int WmsPinMaxLength = 12;
constexpr int WmsTerminalIdMinLength = 8;
constexpr int WmsTerminalIdMaxLength = 64;
constexpr int WmsTerminalNameMaxLength = 100;
constexpr int WmsTerminalAddressMaxLength = 64;
constexpr int WmsCardCodeMaxLength = 50;
// A session lives 30 minutes after its last activity and at most 12 hours after its start.
constexpr int WmsSessionIdleSeconds = 1800;
constexpr int WmsSessionMaxMinutes = 720;

// One program user as a WMS operator (wms_operator joined to uzytkownik).
struct TWmsOperator {
  int32_t Id = 0; // 0: the user has no operator row yet
  int32_t UserId = 0;
  QString PinHash;  // the password-hash string of the PIN; empty: no PIN
  QString CardCode; // at most 50; empty: none
  bool Active = false; // a user without an operator row reads as active
  int32_t FailedAttempts = 0;
  QDateTime LockedUntil; // invalid: not set
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;
  QString UserLogin;
  QString UserName; // the full name
  bool UserActive = false;
};
using TWmsOperators = QList<TWmsOperator>;

enum TWmsPinResult { wprOk, wprNoPin, wprWrongPin, wprLocked, wprInactive };

// A registered hand-held terminal (wms_terminal).
struct TWmsTerminalDevice {
  int32_t Id = 0;
  QString DeviceId; // 8 to 64 letters, digits, "-" and "_"
  QString Name;     // at most 100
  bool Approved = false;
  bool Blocked = false;
  QDateTime RegisteredAt;
  QString ApprovedBy;
  QDateTime LastUsedAt;
  QString LastAddress; // at most 64
  int32_t Version = 0;
  int32_t ActiveSessions = 0; // computed when read
};
using TWmsTerminals = QList<TWmsTerminalDevice>;

// One operator's session on one terminal (wms_sesja).
struct TWmsTerminalSession {
  int32_t Id = 0;
  int32_t UserId = 0;
  int32_t TerminalId = 0;
  int32_t CompanyId = 0;   // 0: none chosen yet
  int32_t WarehouseId = 0; // 0: the main warehouse
  QDateTime CreatedAt;
  QDateTime LastActivityAt;
  QDateTime ExpiresAt; // no longer valid from this moment
  bool Ended = false;
  QString UserName;     // "Full Name (login)", or the login alone
  QString TerminalName;
  QString CompanyName;  // the firm's short name; empty without a firm
};
using TWmsSessions = QList<TWmsTerminalSession>;

// ---- Operators ----
bool OperatorHasPin(const TWmsOperator& AOperator);
// The lock ends strictly after the moment.
bool OperatorIsLocked(const TWmsOperator& AOperator, const QDateTime& AMoment);
// "użytkownik nieaktywny", "nieaktywny", "brak PIN-u", "zablokowany do …" or "aktywny".
QString OperatorStatusText(const TWmsOperator& AOperator, const QDateTime& AMoment);
// By UserId; -1 when absent.
int IndexOfWmsOperator(const TWmsOperators& AOperators, int32_t AUserId);
// The message for the PIN as given (no trimming), empty when valid.
QString ValidatePin(const QString& APin);

// ---- Terminals ----
int IndexOfWmsTerminal(const TWmsTerminals& ATerminals, int32_t AId);
// Approved and not blocked.
bool TerminalIsUsable(const TWmsTerminalDevice& ATerminal);
// "zablokowany", "zatwierdzony" or "oczekuje na zatwierdzenie".
QString TerminalStatusText(const TWmsTerminalDevice& ATerminal);
// Not empty and only the ASCII letters, digits, "-" and "_".
bool IsTerminalIdText(const QString& AText);
// The message for a device identifier (the caller trims it), empty when valid.
QString ValidateDeviceId(const QString& ADeviceId);
// 8 to 64 characters of IsTerminalIdText: device and operation identifiers.
bool IsValidTerminalIdentifier(const QString& AText);

// ---- Sessions ----
// Stored, not ended, and expiring strictly after the moment.
bool SessionIsActive(const TWmsTerminalSession& ASession, const QDateTime& AMoment);
bool SessionHasCompany(const TWmsTerminalSession& ASession);
// The earlier of the last activity + 30 minutes and the start + 12 hours.
QDateTime SessionExpiry(const QDateTime& ACreated, const QDateTime& ALastActivity);
// 32 random bytes as 64 lower-case hexadecimal digits; handed to the terminal once, never stored.
QString NewTerminalToken();
// SHA-256 of the token's UTF-8 bytes as 64 lower-case hexadecimal digits: what is stored of a token.
QString TerminalTokenHash(const QString& AToken);
