/*
 * Encrypts and decrypts buffers with AES-GCM under a key that PBKDF2 derives from a secret, and
 * offers random bytes and PBKDF2 with checked arguments. Encrypt builds the header (magic,
 * version, iteration count, salt, nonce), passes it as additional authenticated data, and returns
 * header, tag and ciphertext. Decrypt checks the magic, version and count, slices the same offsets
 * back out and derives the same key. Platform crypto errors become EFileEncryption, and an
 * authentication failure gets its own message. Secrets and derived keys are wiped when their scope
 * ends, and the iteration count for new buffers is one process-wide atomic.
 */
#include "db/uFileEncryption.h"

#include "common/uFormat.h"
#include "db/uInstallSettings.h"
#include "platform/uPlatformCrypto.h"

#include <atomic>

namespace {

constexpr char kMagic[] = "QELE";
constexpr int kMagicSize = 4;
constexpr char kVersion = 1;
constexpr int kSaltSize = 16;
// The 4 magic bytes, 1 version byte and 4 count bytes come first, so the salt starts at 9.
constexpr int kSaltOffset = 9;
constexpr int kNonceOffset = kSaltOffset + kSaltSize;
// With a 12-byte nonce the nonce starts at 25 and the header is 37 bytes.
constexpr int kHeaderSize = kNonceOffset + kPlatformGcmNonceSize;
// Adding the 16-byte tag gives 53, the size of an encrypted empty plaintext and the smallest size
// IsEncrypted accepts.
constexpr int kCipherOffset = kHeaderSize + kPlatformGcmTagSize;

// Atomic, so SetWriteIterations and Encrypt may run on different threads without a lock.
std::atomic<uint32_t> GWriteIterations{TFileEncryption::DefaultIterations};

// Wipes a buffer when the scope ends, on every path.
class TWipeGuard {
public:
  explicit TWipeGuard(QByteArray& AData) : FData(AData) {}
  ~TWipeGuard() { PlatformWipe(FData); }
  TWipeGuard(const TWipeGuard&) = delete;
  TWipeGuard& operator=(const TWipeGuard&) = delete;

private:
  QByteArray& FData;
};

[[noreturn]] void RaiseCryptoError(const EPlatformCrypto& AError) {
  throw EFileEncryption(Format(QString::fromUtf8("Błąd szyfrowania (%s), kod 0x%.8x."), AError.Step(), AError.Code()));
}

void AppendUInt32(QByteArray& AOut, uint32_t AValue) {
  // Little-endian: 600000 = 0x000927C0 is written as C0 27 09 00.
  for (int i = 0; i < 4; ++i) AOut.append(static_cast<char>((AValue >> (8 * i)) & 0xFF));
}

uint32_t ReadUInt32(const QByteArray& AData, int AOffset) {
  uint32_t value = 0;
  // Reads from the top byte down, reversing AppendUInt32; the uint8_t cast keeps bytes of 0x80 and
  // above from being sign-extended. The caller must guarantee four bytes at AOffset.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(AData[AOffset + i]);
  return value;
}

QByteArray DeriveKey(const QByteArray& ASecret, const QByteArray& ASalt, uint32_t AIterations) {
  return TFileEncryption::Pbkdf2Sha256(ASecret, ASalt, AIterations, kPlatformAesKeySize);
}

} // namespace

QByteArray TFileEncryption::RandomBytes(int32_t ACount) {
  // Zero or a negative count returns empty without calling the platform.
  if (ACount <= 0) return {};
  try {
    return PlatformRandomBytes(ACount);
  } catch (const EPlatformCrypto& e) {
    RaiseCryptoError(e);
  }
}

QByteArray TFileEncryption::Pbkdf2Sha256(const QByteArray& ASecret, const QByteArray& ASalt, uint32_t AIterations,
                                         int32_t AKeySize) {
  // An empty salt is allowed; only the secret, the count and the key size are checked.
  if (ASecret.isEmpty()) throw EFileEncryption(QString::fromUtf8("Sekret szyfrowania nie może być pusty."));
  if (AIterations == 0) throw EFileEncryption(QString::fromUtf8("Liczba iteracji PBKDF2 musi być większa od zera."));
  if (AKeySize <= 0) throw EFileEncryption(QString::fromUtf8("Długość klucza PBKDF2 musi być większa od zera."));
  try {
    return PlatformPbkdf2Sha256(ASecret, ASalt, AIterations, AKeySize);
  } catch (const EPlatformCrypto& e) {
    RaiseCryptoError(e);
  }
}

// Checks only the size and the magic; the version and count are checked by Decrypt.
bool TFileEncryption::IsEncrypted(const QByteArray& AData) {
  return AData.size() >= kCipherOffset && AData.startsWith(QByteArrayView(kMagic, kMagicSize));
}

QByteArray TFileEncryption::Encrypt(const QByteArray& AData) {
  QByteArray secret = TInstallSettings::FileSecret();
  TWipeGuard wipe(secret);
  return Encrypt(AData, secret);
}

QByteArray TFileEncryption::Encrypt(const QByteArray& AData, const QByteArray& ASecret) {
  // Read once so the header and the key derivation use the same count even if SetWriteIterations
  // runs meanwhile.
  const uint32_t iterations = WriteIterations();
  // A fresh salt and nonce on each call make two encryptions of the same data under the same
  // secret differ.
  const QByteArray salt = RandomBytes(kSaltSize);
  const QByteArray nonce = RandomBytes(kPlatformGcmNonceSize);
  QByteArray header(kMagic, kMagicSize);
  header.append(kVersion);
  AppendUInt32(header, iterations);
  header.append(salt);
  header.append(nonce);
  QByteArray key = DeriveKey(ASecret, salt, iterations);
  TWipeGuard wipe(key);
  try {
    QByteArray tag;
    // The header is the authenticated data, so any change to its version, count, salt or nonce
    // makes decryption fail authentication.
    const QByteArray cipher = PlatformAesGcmEncrypt(key, nonce, header, AData, tag);
    return header + tag + cipher;
  } catch (const EPlatformCrypto& e) {
    RaiseCryptoError(e);
  }
}

QByteArray TFileEncryption::Decrypt(const QByteArray& AData) {
  QByteArray secret = TInstallSettings::FileSecret();
  TWipeGuard wipe(secret);
  return Decrypt(AData, secret);
}

QByteArray TFileEncryption::Decrypt(const QByteArray& AData, const QByteArray& ASecret) {
  if (!IsEncrypted(AData)) {
    throw EFileEncryption(QString::fromUtf8("Dane nie są zaszyfrowane lub mają nieprawidłowy format."));
  }
  const int version = static_cast<uint8_t>(AData[kMagicSize]);
  // Only version 1 is accepted.
  if (version != kVersion) {
    throw EFileEncryption(Format(QString::fromUtf8("Nieobsługiwana wersja formatu szyfrowania: %d."), version));
  }
  const uint32_t iterations = ReadUInt32(AData, kMagicSize + 1);
  // The count is range-checked before PBKDF2 runs, so a damaged header cannot ask for zero
  // iterations or billions of them before the tag is verified.
  if (iterations < MinIterations || iterations > MaxIterations) {
    throw EFileEncryption(QString::fromUtf8("Nieprawidłowy nagłówek danych zaszyfrowanych."));
  }
  // These 37 bytes must equal the authenticated data given at encryption, byte for byte.
  const QByteArray header = AData.left(kHeaderSize);
  const QByteArray salt = AData.mid(kSaltOffset, kSaltSize);
  const QByteArray nonce = AData.mid(kNonceOffset, kPlatformGcmNonceSize);
  const QByteArray tag = AData.mid(kHeaderSize, kPlatformGcmTagSize);
  // Empty when the plaintext was empty.
  const QByteArray cipher = AData.mid(kCipherOffset);
  QByteArray key = DeriveKey(ASecret, salt, iterations);
  TWipeGuard wipe(key);
  try {
    return PlatformAesGcmDecrypt(key, nonce, header, cipher, tag);
  } catch (const EPlatformCryptoAuth&) {
    throw EFileEncryption(QString::fromUtf8(
        "Nie można odszyfrować danych: plik jest uszkodzony, został zmodyfikowany lub klucz jest nieprawidłowy."));
  } catch (const EPlatformCrypto& e) {
    RaiseCryptoError(e);
  }
}

uint32_t TFileEncryption::WriteIterations() { return GWriteIterations.load(); }

void TFileEncryption::SetWriteIterations(uint32_t AIterations) {
  // This is the same range Decrypt accepts, so any count allowed here can be read back.
  if (AIterations < MinIterations || AIterations > MaxIterations) {
    throw EArgumentOutOfRangeException(Format(QString::fromUtf8("Liczba iteracji PBKDF2 %u jest poza zakresem %u..%u."),
                                              AIterations, MinIterations, MaxIterations));
  }
  GWriteIterations.store(AIterations);
}
