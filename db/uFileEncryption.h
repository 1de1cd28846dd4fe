#pragma once
// The one authenticated encryption service, and the random bytes and key derivation others build on.
// Encrypted buffer: "QELE", version 1, PBKDF2 iteration count (uint32 little-endian), 16-byte salt,
// 12-byte nonce (these 37 bytes are the header and the additional authenticated data), 16-byte GCM tag,
// then the AES-256-GCM ciphertext, as long as the plaintext. The key is PBKDF2-HMAC-SHA256 of the
// secret, the salt and the stored count. Without a secret the installation's secret is used.
#include "common/uException.h"

#include <QByteArray>
#include <cstdint>

VARENTA_DECLARE_EXCEPTION(EFileEncryption, Exception);

class TFileEncryption {
public:
  TFileEncryption() = delete;

  static constexpr uint32_t DefaultIterations = 600000;
  static constexpr uint32_t MinIterations = 100000;
  static constexpr uint32_t MaxIterations = 10000000;

  // ACount cryptographically random bytes; empty for 0 or less.
  static QByteArray RandomBytes(int32_t ACount);
  // PBKDF2-HMAC-SHA256 (RFC 8018); the salt may be empty.
  static QByteArray Pbkdf2Sha256(const QByteArray& ASecret, const QByteArray& ASalt, uint32_t AIterations,
                                 int32_t AKeySize);
  // Longer than 52 bytes and beginning with the magic; nothing else is looked at.
  static bool IsEncrypted(const QByteArray& AData);
  static QByteArray Encrypt(const QByteArray& AData);
  static QByteArray Encrypt(const QByteArray& AData, const QByteArray& ASecret);
  static QByteArray Decrypt(const QByteArray& AData);
  static QByteArray Decrypt(const QByteArray& AData, const QByteArray& ASecret);

  // The iteration count Encrypt writes: DefaultIterations unless lowered (for tests) within
  // MinIterations..MaxIterations; another value raises EArgumentOutOfRangeException.
  static uint32_t WriteIterations();
  static void SetWriteIterations(uint32_t AIterations);
};
