/*
 * Encodes and decodes the authenticator key as Base32, derives time-step codes from it, checks
 * typed codes, and builds the otpauth address and the recovery codes. Secrets travel as Base32
 * text. CodeAt decodes that text to key bytes for each code it makes. VerifyCode cleans the typed
 * code and checks the secret before comparing codes for three neighbouring steps. Key bytes and
 * fresh random bytes are wiped with PlatformWipe once they have been used.
 */
#include "users/uTotp.h"

#include "common/uFormat.h"
#include "db/uFileEncryption.h"
#include "platform/uPlatformCrypto.h"

#include <QCryptographicHash>

namespace {

// Index i holds the character for the 5-bit value i; AlphabetValue is the inverse of this table.
const char KAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Letters give 0..25 and the digits 2..7 give 26..31. Base32Decode upper-cases the text first, so
// lower-case letters arrive here as capitals.
int AlphabetValue(QChar AChar) {
  const char16_t c = AChar.unicode();
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'2' && c <= u'7') return c - u'2' + 26;
  return -1;
}

bool IsSeparator(QChar AChar) { return AChar == u'\t' || AChar == u' ' || AChar == u'-'; }

QString CleanPart(const QString& AText) { return AText.trimmed().remove(QLatin1Char(':')); }

} // namespace

// Each byte is shifted into buffer, and five bits are taken from its top while at least five are
// held. The mask keeps only the unused bits, so buffer stays below 13 bits. A last partial group
// is padded with zero bits: the single byte 0xFF gives 31, then 7<<2 = 28, which is "74".
QString TTotp::Base32Encode(const QByteArray& AData) {
  QString out;
  out.reserve((AData.size() * 8 + 4) / 5);
  uint32_t buffer = 0;
  int bits = 0;
  for (const char byte : AData) {
    buffer = (buffer << 8) | static_cast<uint8_t>(byte);
    bits += 8;
    while (bits >= 5) {
      out += QLatin1Char(KAlphabet[(buffer >> (bits - 5)) & 31]);
      bits -= 5;
    }
    buffer &= (1u << bits) - 1;
  }
  if (bits > 0) out += QLatin1Char(KAlphabet[(buffer << (5 - bits)) & 31]);
  return out;
}

// Each character adds five bits, and a byte is written once eight are held. Fewer than eight bits
// left at the end are dropped. For "74": 31 and 28 make 1020 over 10 bits, the byte is 1020>>2 =
// 255, and 2 zero bits are left over.
QByteArray TTotp::Base32Decode(const QString& AText) {
  const QString text = AText.toUpper();
  QByteArray out;
  uint32_t buffer = 0;
  int bits = 0;
  for (const QChar c : text) {
    if (IsSeparator(c) || c == u'=') continue;
    const int value = AlphabetValue(c);
    if (value < 0)
      throw ETotpError(Format(QStringLiteral("Niepoprawny znak „%s” w kluczu aplikacji uwierzytelniającej."), QString(c)));
    buffer = (buffer << 5) | static_cast<uint32_t>(value);
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
    buffer &= (1u << bits) - 1;
  }
  return out;
}

QString TTotp::NewSecret() {
  QByteArray bytes = TFileEncryption::RandomBytes(SecretBytes);
  const QString secret = Base32Encode(bytes);
  PlatformWipe(bytes);
  return secret;
}

bool TTotp::IsValidSecret(const QString& ASecret) {
  try {
    // An empty or separator-only text decodes to no bytes, so it fails just as an undecodable text
    // does.
    return Base32Decode(ASecret).size() >= MinSecretBytes;
  } catch (const ETotpError&) {
    return false;
  }
}

QString TTotp::FormatSecret(const QString& ASecret) {
  // Only spaces are removed before grouping, so "abcdefghij" becomes "ABCD EFGH IJ".
  const QString plain = QString(ASecret).remove(QLatin1Char(' ')).toUpper();
  QString out;
  for (qsizetype i = 0; i < plain.size(); ++i) {
    if (i > 0 && i % 4 == 0) out += QLatin1Char(' ');
    out += plain.at(i);
  }
  return out;
}

int64_t TTotp::TimeStep(const QDateTime& AUtc) {
  // Whole seconds (the fraction cut toward zero), then the step, also toward zero.
  const int64_t seconds = AUtc.toMSecsSinceEpoch() / 1000;
  return seconds / StepSeconds;
}

QString TTotp::CodeAt(const QString& ASecret, int64_t AStep, int ADigits) {
  QByteArray key = Base32Decode(ASecret);
  if (key.isEmpty()) throw ETotpError(QStringLiteral("Brak klucza aplikacji uwierzytelniającej."));
  QByteArray message(8, '\0');
  // The step is written big-endian: i = 7 gets the lowest byte.
  for (int i = 7; i >= 0; --i) message[i] = static_cast<char>((static_cast<uint64_t>(AStep) >> ((7 - i) * 8)) & 0xFF);
  const QByteArray mac = PlatformHmacSha1(key, message);
  PlatformWipe(key);
  // The low four bits of the last MAC byte pick an offset from 0 to 15. The four bytes there, with
  // the top bit cleared, form a 31-bit value. That value modulo 10^ADigits is then zero-padded, so
  // 1234 with 6 digits becomes "001234".
  const int offset = static_cast<uint8_t>(mac.at(mac.size() - 1)) & 0x0F;
  const auto at = [&mac](int AIndex) { return static_cast<uint32_t>(static_cast<uint8_t>(mac.at(AIndex))); };
  const uint32_t value = ((at(offset) & 0x7F) << 24) | (at(offset + 1) << 16) | (at(offset + 2) << 8) | at(offset + 3);
  uint64_t modulus = 1;
  for (int i = 0; i < ADigits; ++i) modulus *= 10;
  return QString::number(value % modulus).rightJustified(ADigits, QLatin1Char('0'));
}

QString TTotp::NormalizeCode(const QString& AText) {
  QString out;
  for (const QChar c : AText) {
    if (c >= u'0' && c <= u'9')
      out += c;
    else if (!IsSeparator(c))
      return QString();
  }
  return out;
}

bool TTotp::SameCode(const QString& A, const QString& B) {
  if (A.size() != B.size()) return false;
  char16_t diff = 0;
  // Every code unit is XORed into diff with no early exit, so a mismatch takes as long as a match.
  for (qsizetype i = 0; i < A.size(); ++i) diff |= static_cast<char16_t>(A.at(i).unicode() ^ B.at(i).unicode());
  return diff == 0;
}

bool TTotp::VerifyCode(const QString& ASecret, const QString& ACode, const QDateTime& AUtc, int64_t ALastStep,
                       int64_t& AMatchedStep) {
  AMatchedStep = 0;
  bool result = false;
  const QString code = NormalizeCode(ACode);
  // The secret is checked first, so CodeAt cannot throw for an empty key.
  if (code.size() != CodeDigits || !IsValidSecret(ASecret)) return false;
  const int64_t now = TimeStep(AUtc);
  // All three steps are tried with no break, so a later match overrides an earlier one. Steps at
  // or below ALastStep are skipped so a code cannot be used twice: with now 1000 and ALastStep
  // 999, only 1000 and 1001 are tried.
  for (int64_t d = -1; d <= 1; ++d) {
    const int64_t step = now + d;
    if (step <= ALastStep) continue;
    if (SameCode(CodeAt(ASecret, step, CodeDigits), code)) {
      AMatchedStep = step;
      result = true;
    }
  }
  return result;
}

QString TTotp::UrlEncode(const QString& AText) {
  static const char hex[] = "0123456789ABCDEF";
  QString out;
  // Text is encoded byte by byte as UTF-8, so "ą" becomes "%C4%85" and a space becomes "%20".
  for (const char ch : AText.toUtf8()) {
    const auto byte = static_cast<uint8_t>(ch);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
        byte == '.' || byte == '_' || byte == '~') {
      out += QLatin1Char(static_cast<char>(byte));
    } else {
      out += QLatin1Char('%');
      out += QLatin1Char(hex[byte >> 4]);
      out += QLatin1Char(hex[byte & 15]);
    }
  }
  return out;
}

QString TTotp::ProvisioningUri(const QString& AIssuer, const QString& AAccount, const QString& ASecret) {
  // Colons are removed so the label's single ':' separates issuer from account. The key loses its
  // spaces, so output from FormatSecret is accepted.
  const QString issuer = UrlEncode(CleanPart(AIssuer));
  const QString account = UrlEncode(CleanPart(AAccount));
  const QString key = QString(ASecret).remove(QLatin1Char(' ')).toUpper();
  return QStringLiteral("otpauth://totp/") + issuer + QLatin1Char(':') + account + QStringLiteral("?secret=") + key +
         QStringLiteral("&issuer=") + issuer + QStringLiteral("&algorithm=SHA1&digits=") + QString::number(CodeDigits) +
         QStringLiteral("&period=") + QString::number(StepSeconds);
}

QString TTotp::NewRecoveryCode() {
  QString digits;
  // Bytes are drawn eight at a time, and the loop repeats only when rejected bytes left it short
  // of eight digits.
  while (digits.size() < RecoveryDigits) {
    const QByteArray bytes = TFileEncryption::RandomBytes(8);
    for (const char ch : bytes) {
      const auto byte = static_cast<uint8_t>(ch);
      // 250..255 would favour the digits 0..5.
      if (byte < 250 && digits.size() < RecoveryDigits) digits += QLatin1Char(static_cast<char>('0' + byte % 10));
    }
  }
  return digits.left(4) + QLatin1Char('-') + digits.mid(4);
}

QString TTotp::RecoveryCodeHash(const QString& ACode) {
  // Separators are ignored, so "1234-5678" and "12345678" give the same hash.
  const QString digits = NormalizeCode(ACode);
  if (digits.size() != RecoveryDigits) return QString();
  return QString::fromLatin1(QCryptographicHash::hash(digits.toUtf8(), QCryptographicHash::Sha256).toHex());
}
