#pragma once
// Compact ES256 tokens (JSON Web Signature, ECDSA P-256 with SHA-256) in which the maker's service signs
// its data, and the keys behind them. Keys are raw: a public key is X and Y (64 bytes), a private key
// X, Y and d (96 bytes), a signature r and s (64 bytes), all big-endian. Static operations only, no state:
// safe on any thread.
#include "common/uException.h"

#include <QByteArray>
#include <QString>

VARENTA_DECLARE_EXCEPTION(EServiceSignature, Exception);

class TServiceSignature {
public:
  TServiceSignature() = delete;

  static constexpr int PublicKeySize = 64;
  static constexpr int PrivateKeySize = 96;
  static constexpr int SignatureSize = 64;

  // True and the signed payload when the token is a well-formed ES256 token signed with the key; any
  // defect of the token gives false and an empty payload. Raises only for a key that is not 64 bytes
  // or is not a point of the curve.
  static bool VerifyToken(const QString& AToken, const QByteArray& APublicKey, QByteArray& APayload);
  // A signature other than 64 bytes, or one that does not match, gives false.
  static bool Verify(const QByteArray& AData, const QByteArray& ASignature, const QByteArray& APublicKey);
  static QByteArray Sign(const QByteArray& AData, const QByteArray& APrivateKey);
  // The header holds "alg" and, for a key id that is not empty, "kid"; it is pure ASCII.
  static QString CreateToken(const QByteArray& APayload, const QByteArray& APrivateKey, const QString& AKeyId);
  // The header's "kid" without checking the signature; empty when absent or unreadable.
  static QString TokenKeyId(const QString& AToken);
  static void GenerateKeyPair(QByteArray& APrivateKey, QByteArray& APublicKey);
  static QByteArray PublicKeyOf(const QByteArray& APrivateKey);

  // Base64 with the url alphabet, without padding or line breaks.
  static QString Base64UrlEncode(const QByteArray& AData);
  static bool TryBase64UrlDecode(const QString& AText, QByteArray& AData);
  static QByteArray Base64UrlDecode(const QString& AText);

  // PEM "PUBLIC KEY" (SubjectPublicKeyInfo, 91 bytes of DER) and "EC PRIVATE KEY" (SEC 1 with the curve
  // and the public key, 121 bytes of DER); only these exact layouts are read.
  static QString PublicKeyToPem(const QByteArray& APublicKey);
  static QByteArray PublicKeyFromPem(const QString& APem);
  static QString PrivateKeyToPem(const QByteArray& APrivateKey);
  static QByteArray PrivateKeyFromPem(const QString& APem);
};
