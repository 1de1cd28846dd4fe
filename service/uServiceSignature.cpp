/*
 * Signs and checks compact ES256 tokens and converts raw P-256 keys to and from PEM. Key sizes are
 * checked first, and each platform crypto call goes through Guarded, which turns platform errors
 * into EServiceSignature. VerifyToken splits the token at its two dots and decodes the three parts
 * with a strict Base64url reader. It then checks the header's alg and the signature over the text
 * before the second dot. PEM reading and writing use fixed DER layouts, and the intermediate
 * Base64 and private DER buffers are wiped with PlatformWipe once they have been used.
 */
#include "service/uServiceSignature.h"

#include "service/uServiceJson.h"

#include "common/uFormat.h"
#include "platform/uPlatformCrypto.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace {

const char* const KCryptoFailed = "Błąd podpisu cyfrowego (%s), kod 0x%.8x.";
const char* const KPublicLength = "Nieprawidłowa długość klucza publicznego: %d (oczekiwano %d bajtów).";
const char* const KPrivateLength = "Nieprawidłowa długość klucza prywatnego: %d (oczekiwano %d bajtów).";
const char* const KKeyRefused = "Nieprawidłowy klucz podpisu (punkt spoza krzywej P-256), kod 0x%.8x.";
const char* const KSignatureSize = "Nieoczekiwany rozmiar podpisu.";
const char* const KGeneratedSize = "Nieoczekiwany rozmiar wygenerowanego klucza.";
const char* const KPemSection = "Nieprawidłowy plik PEM - brak sekcji \"%s\".";
const char* const KPemBase64 = "Nieprawidłowy plik PEM - błędne kodowanie Base64.";
const char* const KBase64Url = "Nieprawidłowy tekst Base64url.";
const char* const KPublicDer = "Nieobsługiwany klucz publiczny - wymagany klucz EC P-256.";
const char* const KPrivateDer = "Nieobsługiwany klucz prywatny - wymagany klucz EC P-256 (SEC1) z kluczem publicznym.";

const QString KPublicLabel = QStringLiteral("PUBLIC KEY");
const QString KPrivateLabel = QStringLiteral("EC PRIVATE KEY");

// SubjectPublicKeyInfo of id-ecPublicKey on prime256v1, up to the uncompressed point's 0x04.
const QByteArray KPublicDerPrefix = QByteArray::fromHex("3059301306072a8648ce3d020106082a8648ce3d030107034200" "04");
// 27 bytes of prefix plus the 64-byte point give 91.
constexpr int KPublicDerSize = 91;
// ECPrivateKey version 1: before d, and between d and the uncompressed point.
const QByteArray KPrivateDerPrefix = QByteArray::fromHex("30770201010420");
const QByteArray KPrivateDerMiddle = QByteArray::fromHex("a00a06082a8648ce3d030107a14403420004");
// The 7-byte prefix comes first, then the 32-byte d at bytes 7 to 38, then the 18-byte middle from
// 39, then the 64-byte point from 57 to 120. That makes 121 bytes in all.
constexpr int KPrivateDerSize = 121;
constexpr int KPrivateDerMiddleAt = 39;
constexpr int KPrivateDerPointAt = 57;

[[noreturn]] void Raise(const char* AMessage) { throw EServiceSignature(QString::fromUtf8(AMessage)); }

// Runs a platform call and turns its failure into this class's messages.
template <typename TCall>
auto Guarded(TCall ACall) -> decltype(ACall()) {
  // A refused key is reported with its code as a point off the curve. Any other platform crypto
  // failure is reported with the step the platform names and its code.
  try {
    return ACall();
  } catch (const EPlatformCryptoKey& E) {
    throw EServiceSignature(Format(QString::fromUtf8(KKeyRefused), E.Code()));
  } catch (const EPlatformCrypto& E) {
    throw EServiceSignature(Format(QString::fromUtf8(KCryptoFailed), E.Step(), E.Code()));
  }
}

void CheckPublicKey(const QByteArray& AKey) {
  if (AKey.size() != TServiceSignature::PublicKeySize)
    throw EServiceSignature(
        Format(QString::fromUtf8(KPublicLength), static_cast<int>(AKey.size()), TServiceSignature::PublicKeySize));
}

void CheckPrivateKey(const QByteArray& AKey) {
  if (AKey.size() != TServiceSignature::PrivateKeySize)
    throw EServiceSignature(
        Format(QString::fromUtf8(KPrivateLength), static_cast<int>(AKey.size()), TServiceSignature::PrivateKeySize));
}

// A header object with "alg" exactly "ES256"; anything unreadable is false.
bool IsEs256Header(const QByteArray& AHeader) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(AHeader, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonValue alg = doc.object().value(QStringLiteral("alg"));
  return alg.isString() && alg.toString() == QStringLiteral("ES256");
}

QString PemText(const QString& ALabel, const QByteArray& ADer) {
  QByteArray base64 = ADer.toBase64();
  QString out = QStringLiteral("-----BEGIN ") + ALabel + QStringLiteral("-----\n");
  // Output lines hold 64 Base64 characters, and the last line may be shorter. For example, the
  // 91-byte public DER gives 124 characters, split into 64 and 60.
  for (qsizetype At = 0; At < base64.size(); At += 64)
    out += QString::fromLatin1(base64.constData() + At, std::min<qsizetype>(64, base64.size() - At)) + QLatin1Char('\n');
  out += QStringLiteral("-----END ") + ALabel + QStringLiteral("-----\n");
  // For a private key the Base64 copy carries the key, so it is wiped. The returned text itself is
  // not wiped.
  PlatformWipe(base64);
  return out;
}

// The DER bytes of the first section with the label.
QByteArray PemBody(const QString& APem, const QString& ALabel) {
  const QString begin = QStringLiteral("-----BEGIN ") + ALabel + QStringLiteral("-----");
  const QString end = QStringLiteral("-----END ") + ALabel + QStringLiteral("-----");
  const qsizetype beginAt = APem.indexOf(begin);
  const qsizetype endAt = APem.indexOf(end);
  // The first begin and the first end marker are used. An end marker that appears before the begin
  // marker raises, even if another end marker follows later.
  if (beginAt < 0 || endAt < beginAt) throw EServiceSignature(Format(QString::fromUtf8(KPemSection), ALabel));
  // An end marker inside the begin marker's own dashes leaves nothing between them.
  const qsizetype bodyAt = std::min(beginAt + begin.size(), endAt);
  QByteArray base64;
  base64.reserve(endAt - bodyAt);
  for (qsizetype At = bodyAt; At < endAt; ++At) {
    const QChar C = APem.at(At);
    // Blanks and line breaks between the markers are dropped. Any other non-ASCII character
    // becomes '?', which the strict decoder below rejects.
    if (C == QLatin1Char('\t') || C == QLatin1Char('\n') || C == QLatin1Char('\r') || C == QLatin1Char(' ')) continue;
    base64.append(C.unicode() < 128 ? static_cast<char>(C.unicode()) : '?');
  }
  // AbortOnBase64DecodingErrors makes any character outside the standard alphabet a failure,
  // rather than letting it be skipped.
  auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::Base64Encoding |
                                                            QByteArray::AbortOnBase64DecodingErrors);
  PlatformWipe(base64);
  if (!decoded) Raise(KPemBase64);
  return std::move(decoded.decoded);
}

QStringList TokenParts(const QString& AToken) { return AToken.split(QLatin1Char('.'), Qt::KeepEmptyParts); }

// The value of each ASCII character in Base64url, -1 outside the alphabet.
struct TBase64UrlValues {
  int8_t Value[128];
  // Value() zero-fills the array first so the constructor is usable in a constant expression. Then
  // every entry is set to -1, and the 64 alphabet characters are set to 0 through 63.
  constexpr TBase64UrlValues() : Value() {
    for (int8_t& V : Value) V = -1;
    for (int I = 0; I < 26; ++I) {
      Value['A' + I] = static_cast<int8_t>(I);
      Value['a' + I] = static_cast<int8_t>(26 + I);
    }
    for (int I = 0; I < 10; ++I) Value['0' + I] = static_cast<int8_t>(52 + I);
    Value['-'] = 62;
    Value['_'] = 63;
  }
};
constexpr TBase64UrlValues KBase64UrlValues;

// Base64url without padding: false for a length of 4n+1 or any character outside the alphabet
// (padding, blanks and line breaks included). Unused low bits of the last character are ignored.
bool DecodeBase64Url(QStringView AText, QByteArray& AData) {
  AData.clear();
  const qsizetype size = AText.size();
  // A single leftover character carries only 6 bits, less than one byte, so such lengths are
  // rejected.
  if (size % 4 == 1) return false;
  // Sizing example: 6 characters give 6/4*3 = 3 bytes plus 6%4-1 = 1 byte, 4 in all; 8 characters
  // give exactly 6.
  QByteArray out(size / 4 * 3 + (size % 4 == 0 ? 0 : size % 4 - 1), Qt::Uninitialized);
  char* at = out.data();
  uint32_t bits = 0;
  int count = 0;
  for (const QChar C : AText) {
    const char16_t code = C.unicode();
    const int value = code < 128 ? KBase64UrlValues.Value[code] : -1;
    if (value < 0) return false;
    bits = bits << 6 | static_cast<uint32_t>(value);
    // Each group of four characters holds 24 bits, which are written out as three bytes, high byte
    // first.
    if (++count == 4) {
      *at++ = static_cast<char>(bits >> 16);
      *at++ = static_cast<char>(bits >> 8);
      *at++ = static_cast<char>(bits);
      bits = 0;
      count = 0;
    }
  }
  // Two leftover characters hold 12 bits: the top 8 make one byte and the low 4 are dropped. Three
  // leftover characters hold 18 bits, which give two bytes and drop the low 2.
  if (count == 2) {
    *at++ = static_cast<char>(bits >> 4);
  } else if (count == 3) {
    *at++ = static_cast<char>(bits >> 10);
    *at++ = static_cast<char>(bits >> 2);
  }
  AData = std::move(out);
  return true;
}

} // namespace

bool TServiceSignature::VerifyToken(const QString& AToken, const QByteArray& APublicKey, QByteArray& APayload) {
  APayload.clear();
  CheckPublicKey(APublicKey);
  // Exactly two dots are required. A token with one dot or with three dots gives false before any
  // decoding.
  const qsizetype first = AToken.indexOf(QLatin1Char('.'));
  const qsizetype second = first < 0 ? -1 : AToken.indexOf(QLatin1Char('.'), first + 1);
  if (second < 0 || AToken.indexOf(QLatin1Char('.'), second + 1) >= 0) return false;
  const QStringView token(AToken);
  QByteArray header, payload, signature;
  if (!DecodeBase64Url(token.left(first), header) || !DecodeBase64Url(token.mid(first + 1, second - first - 1), payload) ||
      !DecodeBase64Url(token.mid(second + 1), signature))
    return false;
  // The header must parse as an object whose alg is ES256. A token naming any other algorithm is
  // refused before its signature is checked.
  if (!IsEs256Header(header)) return false;
  // The signed input is the text as it stands (plain ASCII by now), never a re-encoding.
  if (!Verify(token.left(second).toLatin1(), signature, APublicKey)) return false;
  // The payload is handed out only after the signature has matched. On every false path APayload
  // stays empty from the clear above.
  APayload = payload;
  return true;
}

bool TServiceSignature::Verify(const QByteArray& AData, const QByteArray& ASignature, const QByteArray& APublicKey) {
  CheckPublicKey(APublicKey);
  // A signature of any other size than 64 bytes gives false rather than raising.
  if (ASignature.size() != SignatureSize) return false;
  // The data is hashed with SHA-256 here, and the platform call receives only the digest.
  return Guarded([&] { return PlatformEcP256Verify(PlatformSha256(AData), ASignature, APublicKey); });
}

QByteArray TServiceSignature::Sign(const QByteArray& AData, const QByteArray& APrivateKey) {
  CheckPrivateKey(APrivateKey);
  const QByteArray signature = Guarded([&] { return PlatformEcP256Sign(PlatformSha256(AData), APrivateKey); });
  // A platform result of any other size is raised rather than put into a token.
  if (signature.size() != SignatureSize) Raise(KSignatureSize);
  return signature;
}

QString TServiceSignature::CreateToken(const QByteArray& APayload, const QByteArray& APrivateKey,
                                       const QString& AKeyId) {
  QByteArray header = "{\"alg\":\"ES256\"";
  // The key id is escaped by AsciiString, so the header stays pure ASCII.
  if (!AKeyId.isEmpty()) header += ",\"kid\":" + TServiceJson::AsciiString(AKeyId);
  header += '}';
  const QString input = Base64UrlEncode(header) + QLatin1Char('.') + Base64UrlEncode(APayload);
  // The signature covers the two encoded parts joined by a dot, which is the same text VerifyToken
  // checks.
  return input + QLatin1Char('.') + Base64UrlEncode(Sign(input.toLatin1(), APrivateKey));
}

QString TServiceSignature::TokenKeyId(const QString& AToken) {
  const QStringList parts = TokenParts(AToken);
  QByteArray header;
  // Any number of parts other than three, or a header that is not valid Base64url, gives an empty
  // id.
  if (parts.size() != 3 || !TryBase64UrlDecode(parts[0], header)) return {};
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(header, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
  const QJsonValue kid = doc.object().value(QStringLiteral("kid"));
  return kid.isString() ? kid.toString() : QString();
}

void TServiceSignature::GenerateKeyPair(QByteArray& APrivateKey, QByteArray& APublicKey) {
  QByteArray key = Guarded([] { return PlatformEcP256GenerateKey(); });
  // A generated key of unexpected size is wiped before the error is raised.
  if (key.size() != PrivateKeySize) {
    PlatformWipe(key);
    Raise(KGeneratedSize);
  }
  // The generated key comes as X, Y and d, so its first 64 bytes are the public key.
  APublicKey = QByteArray(key.constData(), PublicKeySize);
  APrivateKey = key;
}

QByteArray TServiceSignature::PublicKeyOf(const QByteArray& APrivateKey) {
  CheckPrivateKey(APrivateKey);
  return QByteArray(APrivateKey.constData(), PublicKeySize);
}

QString TServiceSignature::Base64UrlEncode(const QByteArray& AData) {
  return QString::fromLatin1(AData.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool TServiceSignature::TryBase64UrlDecode(const QString& AText, QByteArray& AData) {
  return DecodeBase64Url(AText, AData);
}

QByteArray TServiceSignature::Base64UrlDecode(const QString& AText) {
  QByteArray data;
  if (!TryBase64UrlDecode(AText, data)) Raise(KBase64Url);
  return data;
}

QString TServiceSignature::PublicKeyToPem(const QByteArray& APublicKey) {
  CheckPublicKey(APublicKey);
  return PemText(KPublicLabel, KPublicDerPrefix + APublicKey);
}

QByteArray TServiceSignature::PublicKeyFromPem(const QString& APem) {
  const QByteArray der = PemBody(APem, KPublicLabel);
  // Only the exact 91-byte layout that starts with the known prefix is accepted. The point is its
  // last 64 bytes.
  if (der.size() != KPublicDerSize || !der.startsWith(KPublicDerPrefix)) Raise(KPublicDer);
  return der.right(PublicKeySize);
}

QString TServiceSignature::PrivateKeyToPem(const QByteArray& APrivateKey) {
  CheckPrivateKey(APrivateKey);
  QByteArray der;
  der.reserve(KPrivateDerSize);
  // The raw key runs X, Y, d, but the DER puts d first. d is bytes 64 to 95 of the raw key, and
  // the point is its first 64 bytes.
  der.append(KPrivateDerPrefix)
      .append(APrivateKey.constData() + PublicKeySize, PrivateKeySize - PublicKeySize)
      .append(KPrivateDerMiddle)
      .append(APrivateKey.constData(), PublicKeySize);
  const QString pem = PemText(KPrivateLabel, der);
  PlatformWipe(der);
  return pem;
}

QByteArray TServiceSignature::PrivateKeyFromPem(const QString& APem) {
  QByteArray der = PemBody(APem, KPrivateLabel);
  // Besides the size and the prefix, the fixed middle bytes must sit at offset 39, right after d.
  const bool layout = der.size() == KPrivateDerSize && der.startsWith(KPrivateDerPrefix) &&
                      der.mid(KPrivateDerMiddleAt, KPrivateDerMiddle.size()) == KPrivateDerMiddle;
  if (!layout) {
    PlatformWipe(der);
    Raise(KPrivateDer);
  }
  QByteArray key;
  key.reserve(PrivateKeySize);
  // Rebuilds the raw order: first the point from offset 57, then d from offset 7.
  key.append(der.constData() + KPrivateDerPointAt, PublicKeySize)
      .append(der.constData() + KPrivateDerPrefix.size(), PrivateKeySize - PublicKeySize);
  PlatformWipe(der);
  return key;
}
