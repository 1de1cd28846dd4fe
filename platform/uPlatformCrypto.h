#pragma once
// Thin wrappers over OpenSSL 3: random bytes, PBKDF2-HMAC-SHA256, HMAC-SHA1 and whole-buffer AES-256-GCM.
// Every failure raises EPlatformCrypto naming the OpenSSL call and its error code; a failed GCM tag
// check raises EPlatformCryptoAuth instead, so callers can tell a damaged or foreign buffer apart.
#include "common/uException.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class EPlatformCrypto : public Exception {
public:
  EPlatformCrypto(const QString& AStep, uint32_t ACode);
  // Name of the OpenSSL call that failed.
  const QString& Step() const noexcept { return FStep; }
  // The OpenSSL error code (ERR_get_error), 0 when the library queued none.
  uint32_t Code() const noexcept { return FCode; }
  QString ClassName() const override { return QStringLiteral("EPlatformCrypto"); }

private:
  QString FStep;
  uint32_t FCode;
};

// The authentication tag did not match: wrong key, or data changed.
class EPlatformCryptoAuth : public EPlatformCrypto {
public:
  using EPlatformCrypto::EPlatformCrypto;
  QString ClassName() const override { return QStringLiteral("EPlatformCryptoAuth"); }
};

// A key was refused on import: a point that is not on the curve, or a scalar out of range.
class EPlatformCryptoKey : public EPlatformCrypto {
public:
  using EPlatformCrypto::EPlatformCrypto;
  QString ClassName() const override { return QStringLiteral("EPlatformCryptoKey"); }
};

constexpr int kPlatformAesKeySize = 32;
constexpr int kPlatformGcmNonceSize = 12;
constexpr int kPlatformGcmTagSize = 16;

// ACount bytes from the system's cryptographic generator; empty for ACount <= 0.
QByteArray PlatformRandomBytes(int ACount);

// PBKDF2 with HMAC SHA-256 (RFC 8018). The caller checks the arguments; AIterations must fit an int.
QByteArray PlatformPbkdf2Sha256(const QByteArray& ASecret, const QByteArray& ASalt, uint32_t AIterations, int AKeySize);

// HMAC with SHA-1 (RFC 2104): 20 bytes. The key may be empty.
QByteArray PlatformHmacSha1(const QByteArray& AKey, const QByteArray& AData);

// AES-256-GCM over a whole buffer; the ciphertext is as long as the plaintext, the tag 16 bytes.
QByteArray PlatformAesGcmEncrypt(const QByteArray& AKey, const QByteArray& ANonce, const QByteArray& AAad,
                                 const QByteArray& APlain, QByteArray& ATag);
// Returns the plaintext only when the tag matches; nothing of it is left in memory otherwise.
QByteArray PlatformAesGcmDecrypt(const QByteArray& AKey, const QByteArray& ANonce, const QByteArray& AAad,
                                 const QByteArray& ACipher, const QByteArray& ATag);

// Overwrites the buffer's bytes with zeros in a way the compiler cannot drop, in place: copies that
// share the bytes are wiped as well. Not for buffers over read-only memory.
void PlatformWipe(QByteArray& AData);

constexpr int kPlatformSha256Size = 32;
constexpr int kPlatformP256PublicSize = 64;  // X, Y big-endian
constexpr int kPlatformP256PrivateSize = 96; // X, Y, d big-endian
constexpr int kPlatformP256SignatureSize = 64; // r, s big-endian

// SHA-256 of a whole buffer: 32 bytes.
QByteArray PlatformSha256(const QByteArray& AData);

// SHA-256 over data handed in pieces.
class TPlatformSha256 {
public:
  TPlatformSha256();
  ~TPlatformSha256();
  TPlatformSha256(const TPlatformSha256&) = delete;
  TPlatformSha256& operator=(const TPlatformSha256&) = delete;
  void Update(const char* AData, qsizetype ASize);
  void Update(const QByteArray& AData) { Update(AData.constData(), AData.size()); }
  // The digest of everything handed in; the object then starts over.
  QByteArray Final();

private:
  struct TState;
  TState* FState;
};

// ECDSA on P-256 over a ready digest. Keys and signatures are raw big-endian coordinates and scalars
// (no DER). A key that does not import raises EPlatformCryptoKey; the caller checks the sizes.
QByteArray PlatformEcP256Sign(const QByteArray& ADigest, const QByteArray& APrivateKey);
// False for a signature that does not match, whatever its bytes; raises only for a bad key or a failing call.
bool PlatformEcP256Verify(const QByteArray& ADigest, const QByteArray& ASignature, const QByteArray& APublicKey);
// A new key pair as X, Y and d (96 bytes).
QByteArray PlatformEcP256GenerateKey();
