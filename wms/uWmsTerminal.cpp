/*
 * Implements the database-free rules for terminal operators, devices and sessions. These cover the
 * status texts of the administration windows, lookups in loaded lists, validation of PINs and
 * identifiers, session expiry, and the creation and digest of session tokens. The repository
 * passes records in and stores what these functions produce; of a token, only its digest is
 * stored.
 */
#include "wms/uWmsTerminal.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "db/uFileEncryption.h"
#include "platform/uPlatformCrypto.h"

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

constexpr int TokenBytes = 32;

// Scans the list linearly and returns the first matching index, or -1 when nothing matches. With
// duplicate keys, the earliest entry wins.
template <typename TList, typename TPredicate>
int IndexWhere(const TList& AList, TPredicate APredicate) {
  for (qsizetype i = 0; i < AList.size(); ++i)
    if (APredicate(AList[i])) return static_cast<int>(i);
  return -1;
}

} // namespace

bool OperatorHasPin(const TWmsOperator& AOperator) { return !AOperator.PinHash.trimmed().isEmpty(); }

bool OperatorIsLocked(const TWmsOperator& AOperator, const QDateTime& AMoment) {
  return AOperator.LockedUntil.isValid() && AOperator.LockedUntil > AMoment;
}

QString OperatorStatusText(const TWmsOperator& AOperator, const QDateTime& AMoment) {
  // The checks run in priority order and the first that fits wins. An inactive linked user
  // outranks everything else. An operator without a row (Id 0) is never reported as "nieaktywny".
  // An operator who is locked and has no PIN shows "brak PIN-u".
  if (AOperator.UserId != 0 && !AOperator.UserLogin.isEmpty() && !AOperator.UserActive)
    return Text("użytkownik nieaktywny");
  if (AOperator.Id != 0 && !AOperator.Active) return Text("nieaktywny");
  if (!OperatorHasPin(AOperator)) return Text("brak PIN-u");
  if (OperatorIsLocked(AOperator, AMoment))
    return Text("zablokowany do ") + TAppDateText::DateTimeText(AOperator.LockedUntil);
  return Text("aktywny");
}

int IndexOfWmsOperator(const TWmsOperators& AOperators, int32_t AUserId) {
  return IndexWhere(AOperators, [&](const TWmsOperator& AOperator) { return AOperator.UserId == AUserId; });
}

QString ValidatePin(const QString& APin) {
  // Length is checked first, so "12a" gets the length message and "12a4" gets the digits-only
  // message. Only the ASCII digits 0 to 9 pass.
  if (APin.size() < WmsPinMinLength || APin.size() > WmsPinMaxLength)
    return Format(Text("PIN musi mieć od %d do %d cyfr."), WmsPinMinLength, WmsPinMaxLength);
  for (const QChar c : APin)
    if (c < u'0' || c > u'9') return Text("PIN może zawierać tylko cyfry.");
  return QString();
}

int IndexOfWmsTerminal(const TWmsTerminals& ATerminals, int32_t AId) {
  return IndexWhere(ATerminals, [&](const TWmsTerminalDevice& ATerminal) { return ATerminal.Id == AId; });
}

bool TerminalIsUsable(const TWmsTerminalDevice& ATerminal) { return ATerminal.Approved && !ATerminal.Blocked; }

QString TerminalStatusText(const TWmsTerminalDevice& ATerminal) {
  if (ATerminal.Blocked) return QStringLiteral("zablokowany");
  if (ATerminal.Approved) return QStringLiteral("zatwierdzony");
  return QStringLiteral("oczekuje na zatwierdzenie");
}

bool IsTerminalIdText(const QString& AText) {
  if (AText.isEmpty()) return false;
  // The comparison is by character code, so accented letters such as "ą" are rejected.
  for (const QChar c : AText)
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'))
      return false;
  return true;
}

bool IsValidTerminalIdentifier(const QString& AText) {
  return AText.size() >= WmsTerminalIdMinLength && AText.size() <= WmsTerminalIdMaxLength && IsTerminalIdText(AText);
}

QString ValidateDeviceId(const QString& ADeviceId) {
  if (IsValidTerminalIdentifier(ADeviceId)) return QString();
  return Format(Text("Nieprawidłowy identyfikator terminala (litery, cyfry, „-” i „_”, od %d do %d znaków)."),
                WmsTerminalIdMinLength, WmsTerminalIdMaxLength);
}

bool SessionIsActive(const TWmsTerminalSession& ASession, const QDateTime& AMoment) {
  // Id 0 marks a session that was never stored. An invalid expiry counts as inactive, not as
  // endless.
  return ASession.Id != 0 && !ASession.Ended && ASession.ExpiresAt.isValid() && ASession.ExpiresAt > AMoment;
}

bool SessionHasCompany(const TWmsTerminalSession& ASession) { return ASession.CompanyId != 0; }

QDateTime SessionExpiry(const QDateTime& ACreated, const QDateTime& ALastActivity) {
  // Late in a session the overall cap wins. For example, a session created at 08:00 and last
  // active at 19:50 has an idle limit of 20:20 and a cap of 20:00, so 20:00 is returned.
  const QDateTime idle = ALastActivity.addSecs(WmsSessionIdleSeconds);
  const QDateTime limit = ACreated.addSecs(WmsSessionMaxMinutes * 60);
  return idle < limit ? idle : limit;
}

QString NewTerminalToken() { return QString::fromLatin1(TFileEncryption::RandomBytes(TokenBytes).toHex()); }

// The result is deterministic, so hashing a presented token again reproduces the stored value.
QString TerminalTokenHash(const QString& AToken) {
  return QString::fromLatin1(PlatformSha256(AToken.toUtf8()).toHex());
}
