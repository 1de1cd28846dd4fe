#include "platform/uPlatformCrypto.h"

#include "common/uFormat.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace {

// Raises with the earliest queued OpenSSL error and leaves the queue empty.
template <typename TError = EPlatformCrypto>
[[noreturn]] void RaiseStep(const char* AStep) {
  const auto code = static_cast<uint32_t>(ERR_get_error());
  ERR_clear_error();
  throw TError(QString::fromLatin1(AStep), code);
}

void Check(int AResult, const char* AStep) {
  if (AResult != 1) RaiseStep(AStep);
}

struct TCipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ACtx) const { EVP_CIPHER_CTX_free(ACtx); }
};
using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, TCipherCtxFree>;

const unsigned char* Bytes(const QByteArray& AData) {
  static const unsigned char empty = 0;
  return AData.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(AData.constData());
}

TCipherCtx NewContext(const QByteArray& AKey, const QByteArray& ANonce, bool AEncrypt) {
  if (AKey.size() != kPlatformAesKeySize) throw EPlatformCrypto(QStringLiteral("AES key size"), 0);
  if (ANonce.size() != kPlatformGcmNonceSize) throw EPlatformCrypto(QStringLiteral("GCM nonce size"), 0);
  ERR_clear_error();
  TCipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) RaiseStep("EVP_CIPHER_CTX_new");
  const char* init = AEncrypt ? "EVP_EncryptInit_ex" : "EVP_DecryptInit_ex";
  Check(EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, AEncrypt ? 1 : 0), init);
  Check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kPlatformGcmNonceSize, nullptr),
        "EVP_CIPHER_CTX_ctrl GCM_SET_IVLEN");
  Check(EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, Bytes(AKey), Bytes(ANonce), -1), init);
  return ctx;
}

void AddAad(EVP_CIPHER_CTX* ACtx, const QByteArray& AAad, const char* AStep) {
  if (AAad.isEmpty()) return;
  int len = 0;
  Check(EVP_CipherUpdate(ACtx, nullptr, &len, Bytes(AAad), static_cast<int>(AAad.size())), AStep);
}

// Runs the cipher over the whole input into an output of the same length.
void Transform(EVP_CIPHER_CTX* ACtx, const QByteArray& AIn, QByteArray& AOut, const char* AStep) {
  AOut.resize(AIn.size());
  if (AIn.isEmpty()) return;
  int len = 0;
  Check(EVP_CipherUpdate(ACtx, reinterpret_cast<unsigned char*>(AOut.data()), &len, Bytes(AIn),
                         static_cast<int>(AIn.size())), AStep);
}

} // namespace

EPlatformCrypto::EPlatformCrypto(const QString& AStep, uint32_t ACode)
    : Exception(Format(QString::fromUtf8("Błąd biblioteki OpenSSL (%s), kod 0x%.8x."), AStep, ACode)),
      FStep(AStep), FCode(ACode) {}

QByteArray PlatformRandomBytes(int ACount) {
  if (ACount <= 0) return {};
  QByteArray out(ACount, Qt::Uninitialized);
  ERR_clear_error();
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), ACount) != 1) RaiseStep("RAND_bytes");
  return out;
}

QByteArray PlatformPbkdf2Sha256(const QByteArray& ASecret, const QByteArray& ASalt, uint32_t AIterations, int AKeySize) {
  if (AIterations > static_cast<uint32_t>(INT_MAX)) throw EPlatformCrypto(QStringLiteral("PKCS5_PBKDF2_HMAC"), 0);
  QByteArray key(AKeySize, Qt::Uninitialized);
  ERR_clear_error();
  if (PKCS5_PBKDF2_HMAC(ASecret.constData(), static_cast<int>(ASecret.size()), Bytes(ASalt),
                        static_cast<int>(ASalt.size()), static_cast<int>(AIterations), EVP_sha256(), AKeySize,
                        reinterpret_cast<unsigned char*>(key.data())) != 1) {
    PlatformWipe(key);
    RaiseStep("PKCS5_PBKDF2_HMAC");
  }
  return key;
}

QByteArray PlatformHmacSha1(const QByteArray& AKey, const QByteArray& AData) {
  QByteArray mac(20, Qt::Uninitialized);
  unsigned int len = 0;
  ERR_clear_error();
  if (!HMAC(EVP_sha1(), Bytes(AKey), static_cast<int>(AKey.size()), Bytes(AData), static_cast<size_t>(AData.size()),
            reinterpret_cast<unsigned char*>(mac.data()), &len) ||
      len != 20)
    RaiseStep("HMAC");
  return mac;
}

QByteArray PlatformAesGcmEncrypt(const QByteArray& AKey, const QByteArray& ANonce, const QByteArray& AAad,
                                 const QByteArray& APlain, QByteArray& ATag) {
  TCipherCtx ctx = NewContext(AKey, ANonce, true);
  AddAad(ctx.get(), AAad, "EVP_EncryptUpdate AAD");
  QByteArray out;
  Transform(ctx.get(), APlain, out, "EVP_EncryptUpdate");
  int len = 0;
  unsigned char rest[EVP_MAX_BLOCK_LENGTH];
  Check(EVP_EncryptFinal_ex(ctx.get(), rest, &len), "EVP_EncryptFinal_ex");
  QByteArray tag(kPlatformGcmTagSize, Qt::Uninitialized);
  Check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kPlatformGcmTagSize, tag.data()),
        "EVP_CIPHER_CTX_ctrl GCM_GET_TAG");
  ATag = tag;
  return out;
}

QByteArray PlatformAesGcmDecrypt(const QByteArray& AKey, const QByteArray& ANonce, const QByteArray& AAad,
                                 const QByteArray& ACipher, const QByteArray& ATag) {
  if (ATag.size() != kPlatformGcmTagSize) throw EPlatformCryptoAuth(QStringLiteral("EVP_DecryptFinal_ex"), 0);
  TCipherCtx ctx = NewContext(AKey, ANonce, false);
  AddAad(ctx.get(), AAad, "EVP_DecryptUpdate AAD");
  QByteArray out;
  try {
    Transform(ctx.get(), ACipher, out, "EVP_DecryptUpdate");
    QByteArray tag = ATag;
    Check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kPlatformGcmTagSize, tag.data()),
          "EVP_CIPHER_CTX_ctrl GCM_SET_TAG");
    int len = 0;
    unsigned char rest[EVP_MAX_BLOCK_LENGTH];
    // In GCM the final step fails only on a tag that does not match.
    if (EVP_DecryptFinal_ex(ctx.get(), rest, &len) != 1) RaiseStep<EPlatformCryptoAuth>("EVP_DecryptFinal_ex");
  } catch (...) {
    PlatformWipe(out);
    throw;
  }
  return out;
}

void PlatformWipe(QByteArray& AData) {
  if (AData.isEmpty()) return;
  // In place, without detaching: copies sharing the bytes are wiped too, which is the point.
  OPENSSL_cleanse(const_cast<char*>(AData.constData()), static_cast<size_t>(AData.size()));
}
