/*
 * Turns passwords into the stored text "pbkdf2-sha256$iterations$salt$key" and checks a typed
 * password against that text or a legacy 32-hex-digit digest. HashPassword draws a fresh salt and
 * the program-wide count and passes them to HashPasswordWith, which derives the key and joins the
 * four pieces. VerifyPassword, NeedsRehash and IsKnownPasswordHash go the other way through
 * ParsePasswordHash. The iteration count is one atomic value shared by every caller and read at
 * each new hash and each re-hash check. Keys and digests are compared through SameBytes.
 */
#include "users/uPasswordHash.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "db/uFileEncryption.h"
#include "firms/uTextRules.h"

#include <QCryptographicHash>
#include <QStringList>

#include <atomic>

namespace {

const QString AlgorithmName = QStringLiteral("pbkdf2-sha256");

// Starts at the default and changes only through SetPasswordHashIterations, which checks the
// bounds before storing; a read during a change sees either the old or the new count.
std::atomic<uint32_t> DefaultIterations{PasswordHashDefaultIterations};

bool IsDecimal(const QString& AText) {
  if (AText.isEmpty())
    return false;
  for (QChar C : AText)
    if (C < QLatin1Char('0') || C > QLatin1Char('9'))
      return false;
  return true;
}

bool DecodeBase64(const QString& AText, QByteArray& ABytes) {
  const QByteArray::FromBase64Result Result =
      QByteArray::fromBase64Encoding(AText.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!Result)
    return false;
  ABytes = Result.decoded;
  return true;
}

void CheckIterations(uint32_t AIterations) {
  if (AIterations < PasswordHashMinIterations || AIterations > PasswordHashMaxIterations)
    throw EArgumentOutOfRangeException(Format(QStringLiteral("Liczba iteracji PBKDF2 musi być w zakresie %d..%d."),
                                              PasswordHashMinIterations, PasswordHashMaxIterations));
}

} // namespace

uint32_t PasswordHashIterations() { return DefaultIterations.load(); }

void SetPasswordHashIterations(uint32_t AIterations) {
  CheckIterations(AIterations);
  DefaultIterations.store(AIterations);
}

QString HashPassword(const QString& APassword) {
  return HashPasswordWith(APassword, TFileEncryption::RandomBytes(PasswordHashSaltSize), PasswordHashIterations());
}

QString HashPasswordWith(const QString& APassword, const QByteArray& ASalt, uint32_t AIterations) {
  CheckIterations(AIterations);
  // The count is checked before the salt, so a call wrong in both raises the range error.
  if (ASalt.size() < PasswordHashMinSaltSize)
    throw EArgumentException(QStringLiteral("Sól hasła musi mieć co najmniej 8 bajtów."));
  const QByteArray Key = DerivePasswordKey(APassword, ASalt, AIterations);
  return Format(QStringLiteral("%s$%d$%s$%s"), AlgorithmName, AIterations, QString::fromLatin1(ASalt.toBase64()),
                QString::fromLatin1(Key.toBase64()));
}

bool VerifyPassword(const QString& APassword, const QString& AHash) {
  if (IsLegacyPasswordHash(AHash))
    return SameBytes(LegacyPasswordDigest(APassword).toLatin1(), TrimControl(AHash).toLower().toLatin1());
  TPasswordHashParts Parts;
  if (!ParsePasswordHash(AHash, Parts))
    return false;
  return SameBytes(DerivePasswordKey(APassword, Parts.Salt, Parts.Iterations), Parts.Key);
}

bool NeedsRehash(const QString& AHash) {
  TPasswordHashParts Parts;
  // A damaged text needs a re-hash, and so does a lower count: with the count raised from 600000
  // to 700000, every hash made with 600000 qualifies.
  return IsLegacyPasswordHash(AHash) || !ParsePasswordHash(AHash, Parts) || Parts.Iterations < PasswordHashIterations();
}

bool IsKnownPasswordHash(const QString& AHash) {
  TPasswordHashParts Parts;
  return IsLegacyPasswordHash(AHash) || ParsePasswordHash(AHash, Parts);
}

bool IsLegacyPasswordHash(const QString& AHash) {
  const QString Text = TrimControl(AHash);
  if (Text.size() != 32)
    return false;
  for (QChar C : Text)
    if (!((C >= QLatin1Char('0') && C <= QLatin1Char('9')) || (C >= QLatin1Char('a') && C <= QLatin1Char('f')) ||
          (C >= QLatin1Char('A') && C <= QLatin1Char('F'))))
      return false;
  return true;
}

bool ParsePasswordHash(const QString& AHash, TPasswordHashParts& AParts) {
  // The parts are reset first, so after any false return the caller holds a zero count and empty
  // arrays.
  AParts = TPasswordHashParts();
  // KeepEmptyParts keeps "pbkdf2-sha256$$s$k" at four pieces, so the empty count is rejected by
  // IsDecimal instead of the pieces shifting.
  const QStringList Pieces = TrimControl(AHash).split(QLatin1Char('$'), Qt::KeepEmptyParts);
  if (Pieces.size() != 4 || Pieces.at(0) != AlgorithmName)
    return false;
  // Decimal digits only; anything longer than 8 digits is out of range anyway.
  if (!IsDecimal(Pieces.at(1)) || Pieces.at(1).size() > 18)
    return false;
  // With at most 18 digits the value stays below the qint64 maximum, so toLongLong cannot overflow
  // before the range check.
  const qint64 Iterations = Pieces.at(1).toLongLong();
  if (Iterations < PasswordHashMinIterations || Iterations > PasswordHashMaxIterations)
    return false;
  QByteArray Salt;
  QByteArray Key;
  if (!DecodeBase64(Pieces.at(2), Salt) || !DecodeBase64(Pieces.at(3), Key))
    return false;
  // An empty piece decodes to no bytes and fails here.
  if (Salt.size() < PasswordHashMinSaltSize || Key.size() != PasswordHashKeySize)
    return false;
  AParts.Iterations = static_cast<uint32_t>(Iterations);
  AParts.Salt = Salt;
  AParts.Key = Key;
  return true;
}

QByteArray DerivePasswordKey(const QString& APassword, const QByteArray& ASalt, uint32_t AIterations) {
  // The key derivation refuses an empty secret, so the empty password enters as one byte 0xFF.
  const QByteArray Secret = APassword.isEmpty() ? QByteArray(1, '\xFF') : APassword.toUtf8();
  return TFileEncryption::Pbkdf2Sha256(Secret, ASalt, AIterations, PasswordHashKeySize);
}

QString LegacyPasswordDigest(const QString& APassword) {
  return QString::fromLatin1(QCryptographicHash::hash(APassword.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool SameBytes(const QByteArray& A, const QByteArray& B) {
  if (A.size() != B.size())
    return false;
  unsigned char Difference = 0;
  for (qsizetype I = 0; I < A.size(); ++I)
    Difference |= static_cast<unsigned char>(A.at(I) ^ B.at(I));
  return Difference == 0;
}
