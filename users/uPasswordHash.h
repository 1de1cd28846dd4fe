#pragma once
// The text stored in place of a password (users' hashes and terminal operators' PINs):
//   "pbkdf2-sha256$<iterations>$<Base64 salt>$<Base64 32-byte key>"  (PBKDF2-HMAC-SHA256)
// and, verified only, the legacy form: 32 hexadecimal digits of an unsalted MD5.
#include <QByteArray>
#include <QString>

#include <cstdint>

const uint32_t PasswordHashMinIterations = 1000;
const uint32_t PasswordHashMaxIterations = 10000000;
const uint32_t PasswordHashDefaultIterations = 600000;
const int PasswordHashSaltSize = 16;
const int PasswordHashMinSaltSize = 8;
const int PasswordHashKeySize = 32;

struct TPasswordHashParts {
  uint32_t Iterations = 0;
  QByteArray Salt;
  QByteArray Key;
};

// The program-wide count new hashes use and below which a hash needs a re-hash. Set once at start
// (tests lower it); a count outside the bounds raises EArgumentOutOfRangeException.
uint32_t PasswordHashIterations();
void SetPasswordHashIterations(uint32_t AIterations);

// A new hash with 16 random salt bytes and the program-wide count.
QString HashPassword(const QString& APassword);
// Raises EArgumentOutOfRangeException for a count outside 1000..10000000 and EArgumentException for a
// salt shorter than 8 bytes.
QString HashPasswordWith(const QString& APassword, const QByteArray& ASalt, uint32_t AIterations);
// Never raises for a bad hash text: an empty or damaged hash does not verify.
bool VerifyPassword(const QString& APassword, const QString& AHash);
// Legacy, damaged, or fewer iterations than the program-wide count.
bool NeedsRehash(const QString& AHash);
bool IsKnownPasswordHash(const QString& AHash);
bool IsLegacyPasswordHash(const QString& AHash);
bool ParsePasswordHash(const QString& AHash, TPasswordHashParts& AParts);
// The 32 key bytes; the empty password enters as the single byte 0xFF.
QByteArray DerivePasswordKey(const QString& APassword, const QByteArray& ASalt, uint32_t AIterations);
// Lower-case hexadecimal MD5 of the UTF-8 bytes.
QString LegacyPasswordDigest(const QString& APassword);
// Compares the whole length whatever the contents (no early exit).
bool SameBytes(const QByteArray& A, const QByteArray& B);
