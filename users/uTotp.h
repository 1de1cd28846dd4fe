#pragma once
// Two-step verification without a database: the authenticator key and its Base32 text (RFC 4648, no
// padding), time-based one-time passwords (RFC 6238: HMAC-SHA1, 30-second steps from the Unix epoch,
// 6 digits, RFC 4226 truncation), the check of a typed code with a replay guard, the otpauth address
// shown as a QR code, and the recovery codes with their stored hash. No state; only NewSecret and
// NewRecoveryCode draw random bytes. Callers pass UTC times.
#include "common/uException.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

VARENTA_DECLARE_EXCEPTION(ETotpError, Exception);

class TTotp {
public:
  TTotp() = delete;

  static constexpr int SecretBytes = 20;
  static constexpr int MinSecretBytes = 10;
  static constexpr int StepSeconds = 30;
  static constexpr int CodeDigits = 6;
  static constexpr int RecoveryDigits = 8;

  static QString Base32Encode(const QByteArray& AData);
  // Letter case, tabs, spaces, "-" and "=" do not matter; any other character outside the alphabet
  // raises ETotpError naming it.
  static QByteArray Base32Decode(const QString& AText);
  // Base32 of 20 new random bytes: 32 characters.
  static QString NewSecret();
  // Decodes to at least 10 bytes.
  static bool IsValidSecret(const QString& ASecret);
  // Upper case in groups of four separated by one space.
  static QString FormatSecret(const QString& ASecret);

  // Whole seconds since 1970-01-01 00:00:00 UTC divided by 30, rounded toward zero.
  static int64_t TimeStep(const QDateTime& AUtc);
  // The code of the step, exactly ADigits digits; raises ETotpError when the key decodes to nothing.
  static QString CodeAt(const QString& ASecret, int64_t AStep, int ADigits = CodeDigits);

  // The digits of a typed code with tabs, spaces and "-" left out; empty when anything else is in it.
  static QString NormalizeCode(const QString& AText);
  // Equal texts; the time taken does not depend on where they differ.
  static bool SameCode(const QString& A, const QString& B);
  // True when the code matches step t-1, t or t+1 of the time and that step is above ALastStep; the
  // last matching step in that order goes to AMatchedStep (0 when none).
  static bool VerifyCode(const QString& ASecret, const QString& ACode, const QDateTime& AUtc, int64_t ALastStep,
                         int64_t& AMatchedStep);

  // UTF-8 bytes, all but A-Z a-z 0-9 - . _ ~ as %XX (upper-case hexadecimal).
  static QString UrlEncode(const QString& AText);
  // "otpauth://totp/<issuer>:<account>?secret=...&issuer=...&algorithm=SHA1&digits=6&period=30".
  static QString ProvisioningUri(const QString& AIssuer, const QString& AAccount, const QString& ASecret);

  // "dddd-dddd", every digit equally likely.
  static QString NewRecoveryCode();
  // Lower-case hexadecimal SHA-256 of the 8 digits; empty when the code is not 8 digits.
  static QString RecoveryCodeHash(const QString& ACode);
};
