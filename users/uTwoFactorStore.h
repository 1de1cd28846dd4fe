#pragma once
// The two-step verification of every user: the authenticator key and its state (uzytkownik_totp), the
// recovery codes (uzytkownik_totp_kod, only their SHA-256) and the trusted computers
// (uzytkownik_totp_zaufane, only the SHA-256 of a token's secret half). The store keeps no cache, so two
// instances over one database always agree; it works on a connection it does not own. Times are local
// times of the clock; codes are checked against its UTC form.
//
// An account whose verification is on but whose key is gone cannot be checked: Verify answers
// tfcMissingSecret and LoginNeed tfnMissingSecret, so the login refuses it instead of letting any code
// (or a new set-up on the password alone) through; an administrator switches it off and on again.
#include "common/uException.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TDbConnection;

VARENTA_DECLARE_EXCEPTION(ETwoFactorError, Exception);

enum TTwoFactorCheck { tfcOk, tfcWrongCode, tfcLocked, tfcNotEnabled, tfcMissingSecret };
enum TTwoFactorNeed { tfnNone, tfnCode, tfnSetup, tfnMissingSecret };

struct TTwoFactorState {
  int32_t UserId = 0;
  bool Enabled = false;
  bool Required = false;
  QDateTime EnabledAt;       // invalid when not set
  int32_t RecoveryCodesLeft = 0;
  int32_t TrustedCount = 0;  // trusted computers whose trust has not ended
  QDateTime LockedUntil;     // invalid when not locked (a lock that has passed too)

  bool NeedsSetup() const { return Required && !Enabled; }
  // "Włączone od ... - kody zapasowe: n, zaufane komputery: n", or the required / off text.
  QString Text() const;
};

// The user's message for a check result; empty for tfcOk.
QString TwoFactorCheckText(TTwoFactorCheck ACheck);

class TUserTwoFactor {
public:
  static constexpr int RecoveryCodeCount = 10;
  static constexpr int MaxWrongCodes = 5;
  static constexpr int LockSeconds = 900;
  static constexpr int LockMinutes = LockSeconds / 60;
  static constexpr int TrustDays = 30;
  static constexpr int ComputerNameLength = 100;

  // Raises EArgumentNilException without a connection.
  explicit TUserTwoFactor(TDbConnection* AConnection);
  TUserTwoFactor(const TUserTwoFactor&) = delete;
  TUserTwoFactor& operator=(const TUserTwoFactor&) = delete;

  TDbConnection& Connection() const { return *FConnection; }
  // The local clock (empty: the system's); tests hand in their own.
  void SetClock(std::function<QDateTime()> AClock) { FClock = std::move(AClock); }
  QDateTime Now() const;

  // All three tables exist.
  bool SchemaExists() const;
  // Zeroes when the user has no row.
  TTwoFactorState State(int32_t AUserId) const;
  // What a login of the user on the computer holding the token (may be empty) needs.
  TTwoFactorNeed LoginNeed(int32_t AUserId, const QString& ASelector, const QString& ASecret) const;
  // The token's row belongs to the user, its secret matches and its trust has not ended.
  bool IsTrusted(int32_t AUserId, const QString& ASelector, const QString& ASecret) const;

  // A new key stored as the pending one (replacing any earlier pending key); the active key stays.
  QString BeginSetup(int32_t AUserId);
  // The trimmed pending key, or empty.
  QString PendingSecret(int32_t AUserId) const;
  // A code of the pending key makes it the active one: tfcOk with 10 new recovery codes in plain.
  // tfcNotEnabled when there is no pending key (or another set-up replaced it meanwhile); tfcWrongCode
  // otherwise (neither counted nor locking).
  TTwoFactorCheck ConfirmSetup(int32_t AUserId, const QString& ACode, QStringList& ARecoveryCodes);
  // Off: key, recovery codes and trusted computers gone; the requirement stays. Nothing without a row.
  void Disable(int32_t AUserId);
  void SetRequired(int32_t AUserId, bool ARequired);
  // A 6-digit code or an 8-digit recovery code, with the lock after 5 wrong codes in a row and the
  // replay guard of the last accepted step.
  TTwoFactorCheck Verify(int32_t AUserId, const QString& ACode);
  // 10 new codes in plain, the earlier ones stop working; raises ETwoFactorError while off.
  QStringList NewRecoveryCodes(int32_t AUserId);

  // Trusts a computer for 30 days: the token's halves for the caller to keep (selector 32, secret 64
  // lower-case hexadecimal digits) and its end. The user's expired trusts are purged.
  void Trust(int32_t AUserId, const QString& AComputerName, QString& ASelector, QString& ASecret, QDateTime& AValidTo);
  void DeleteTrusted(const QString& ASelector);
  void ForgetTrusted(int32_t AUserId);

private:
  struct TRow {
    bool Exists = false;
    QString Secret;
    bool Enabled = false;
    int64_t LastStep = 0;
    QDateTime LockedUntil;
  };
  TRow ReadRow(int32_t AUserId) const;
  QString RawPendingSecret(int32_t AUserId) const;
  void EnsureRow(int32_t AUserId);
  QStringList DistinctRecoveryCodes() const;
  void ReplaceRecoveryCodes(int32_t AUserId, const QStringList& ACodes);
  bool UseRecoveryCode(int32_t AUserId, const QString& ADigits);
  TTwoFactorCheck CountFailure(int32_t AUserId);

  TDbConnection* FConnection;
  std::function<QDateTime()> FClock;
};
