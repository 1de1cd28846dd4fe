/*
 * Wraps OpenSSL 3 for random bytes, PBKDF2, HMAC-SHA1, SHA-256, whole-buffer AES-256-GCM and ECDSA
 * on P-256, and turns failed library calls into EPlatformCrypto or its Auth and Key subclasses.
 * Calls that can fail clear the OpenSSL error queue first, and RaiseStep empties it again, so a
 * reported code belongs to the step that failed. Library objects live in unique_ptr deleters or
 * TBigNum, so a throw frees them, and buffers holding plaintext or private key bytes are wiped
 * before a throw leaves. The ECDSA code converts the header's raw 32-byte big-endian fields into
 * an uncompressed point and scalar for import, and into DER for signatures.
 */
#include "platform/uPlatformCrypto.h"

#include "common/uFormat.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/param_build.h>
#include <openssl/params.h>

#include <climits>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Raises with the earliest queued OpenSSL error and leaves the queue empty.
template <typename TError = EPlatformCrypto>
[[noreturn]] void RaiseStep(const char* AStep) {
  // ERR_get_error yields 0 when nothing is queued, so such a failure reports code 0; clearing
  // afterwards keeps leftover entries from being blamed on a later step.
  const auto code = static_cast<uint32_t>(ERR_get_error());
  ERR_clear_error();
  throw TError(QString::fromLatin1(AStep), code);
}

// Only exactly 1 counts as success; OpenSSL reports failure as 0 or a negative value.
void Check(int AResult, const char* AStep) {
  if (AResult != 1) RaiseStep(AStep);
}

struct TCipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ACtx) const { EVP_CIPHER_CTX_free(ACtx); }
};
using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, TCipherCtxFree>;

// Gives OpenSSL a non-null pointer even for an empty array; the pointer is to a static byte that
// is never read, because the length passed with it is 0.
const unsigned char* Bytes(const QByteArray& AData) {
  static const unsigned char empty = 0;
  return AData.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(AData.constData());
}

// Sizes are checked before any library work and raise with code 0. The first init only picks the
// cipher, so the nonce length can be set before key and nonce arrive in the second init, whose -1
// keeps the direction.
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

// A null output buffer makes EVP_CipherUpdate take the bytes as associated data, which is
// authenticated but not encrypted; it has to come before the payload.
void AddAad(EVP_CIPHER_CTX* ACtx, const QByteArray& AAad, const char* AStep) {
  if (AAad.isEmpty()) return;
  int len = 0;
  Check(EVP_CipherUpdate(ACtx, nullptr, &len, Bytes(AAad), static_cast<int>(AAad.size())), AStep);
}

// Runs the cipher over the whole input into an output of the same length.
void Transform(EVP_CIPHER_CTX* ACtx, const QByteArray& AIn, QByteArray& AOut, const char* AStep) {
  // GCM is a stream mode, so the output is sized to the input up front; an empty input makes no
  // library call.
  AOut.resize(AIn.size());
  if (AIn.isEmpty()) return;
  int len = 0;
  Check(EVP_CipherUpdate(ACtx, reinterpret_cast<unsigned char*>(AOut.data()), &len, Bytes(AIn),
                         static_cast<int>(AIn.size())), AStep);
}

} // namespace

// Step and code go into the message, the code as eight hex digits (0 reads 0x00000000), and both
// are kept for Step() and Code().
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
  // OpenSSL takes the count as an int, so larger values are refused with code 0 rather than
  // wrapped by the cast.
  if (AIterations > static_cast<uint32_t>(INT_MAX)) throw EPlatformCrypto(QStringLiteral("PKCS5_PBKDF2_HMAC"), 0);
  QByteArray key(AKeySize, Qt::Uninitialized);
  ERR_clear_error();
  if (PKCS5_PBKDF2_HMAC(ASecret.constData(), static_cast<int>(ASecret.size()), Bytes(ASalt),
                        static_cast<int>(ASalt.size()), static_cast<int>(AIterations), EVP_sha256(), AKeySize,
                        reinterpret_cast<unsigned char*>(key.data())) != 1) {
    // Whatever the failed call wrote into the key buffer is wiped first.
    PlatformWipe(key);
    RaiseStep("PKCS5_PBKDF2_HMAC");
  }
  return key;
}

QByteArray PlatformHmacSha1(const QByteArray& AKey, const QByteArray& AData) {
  QByteArray mac(20, Qt::Uninitialized);
  unsigned int len = 0;
  ERR_clear_error();
  // Raises when HMAC returns null or reports a length other than 20, the SHA-1 output size, so the
  // returned array is always fully written.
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
  // GCM finalization adds no ciphertext; this buffer and len are there only to meet the call's
  // signature.
  unsigned char rest[EVP_MAX_BLOCK_LENGTH];
  Check(EVP_EncryptFinal_ex(ctx.get(), rest, &len), "EVP_EncryptFinal_ex");
  QByteArray tag(kPlatformGcmTagSize, Qt::Uninitialized);
  // The tag exists only after the final step, so it is fetched afterwards.
  Check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kPlatformGcmTagSize, tag.data()),
        "EVP_CIPHER_CTX_ctrl GCM_GET_TAG");
  // Assigned only on success; a throw leaves the caller's tag unchanged.
  ATag = tag;
  return out;
}

QByteArray PlatformAesGcmDecrypt(const QByteArray& AKey, const QByteArray& ANonce, const QByteArray& AAad,
                                 const QByteArray& ACipher, const QByteArray& ATag) {
  // A tag of the wrong length cannot match, so it raises the authentication exception with code 0
  // before any decryption.
  if (ATag.size() != kPlatformGcmTagSize) throw EPlatformCryptoAuth(QStringLiteral("EVP_DecryptFinal_ex"), 0);
  TCipherCtx ctx = NewContext(AKey, ANonce, false);
  AddAad(ctx.get(), AAad, "EVP_DecryptUpdate AAD");
  QByteArray out;
  try {
    Transform(ctx.get(), ACipher, out, "EVP_DecryptUpdate");
    // Copied because the control call takes a non-const pointer. The expected tag must be set
    // before EVP_DecryptFinal_ex, which compares it with the computed one.
    QByteArray tag = ATag;
    Check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kPlatformGcmTagSize, tag.data()),
          "EVP_CIPHER_CTX_ctrl GCM_SET_TAG");
    int len = 0;
    unsigned char rest[EVP_MAX_BLOCK_LENGTH];
    // In GCM the final step fails only on a tag that does not match.
    if (EVP_DecryptFinal_ex(ctx.get(), rest, &len) != 1) RaiseStep<EPlatformCryptoAuth>("EVP_DecryptFinal_ex");
  } catch (...) {
    // Plaintext is written before the tag is checked, so any failure, a mismatch included, wipes
    // it before rethrowing.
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

namespace {

struct TPkeyFree {
  void operator()(EVP_PKEY* AKey) const { EVP_PKEY_free(AKey); }
};
using TPkey = std::unique_ptr<EVP_PKEY, TPkeyFree>;
struct TPkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ACtx) const { EVP_PKEY_CTX_free(ACtx); }
};
using TPkeyCtx = std::unique_ptr<EVP_PKEY_CTX, TPkeyCtxFree>;
struct TMdCtxFree {
  void operator()(EVP_MD_CTX* ACtx) const { EVP_MD_CTX_free(ACtx); }
};

// Big numbers; those holding a private scalar are wiped when freed.
class TBigNum {
public:
  // ASecret picks BN_clear_free, which zeroes the digits before freeing; both free calls accept
  // the null left in an unused holder.
  explicit TBigNum(bool ASecret) : FSecret(ASecret) {}
  ~TBigNum() {
    if (FSecret) {
      BN_clear_free(FNum);
    } else {
      BN_free(FNum);
    }
  }
  TBigNum(const TBigNum&) = delete;
  TBigNum& operator=(const TBigNum&) = delete;
  BIGNUM* Get() const { return FNum; }
  // For OpenSSL calls that store a BIGNUM through a pointer; the holder then owns the number and
  // frees it.
  BIGNUM** Out() { return &FNum; }
  // Used once another OpenSSL object has taken the number, so it is not freed twice.
  BIGNUM* Release() { return std::exchange(FNum, nullptr); }

private:
  BIGNUM* FNum = nullptr;
  bool FSecret;
};

const char* const kP256Group = "prime256v1";

// The order n of P-256, big-endian.
const unsigned char kP256Order[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17,
                                      0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51};

// A 32-byte big-endian scalar in 1 .. n-1.
bool InOrderRange(const unsigned char* AScalar) {
  static const unsigned char zero[32] = {};
  // memcmp on equal-length big-endian arrays orders them as numbers. All zero bytes fail the first
  // test; the order itself compares equal, not less, and fails; the order minus one passes.
  return std::memcmp(AScalar, zero, 32) != 0 && std::memcmp(AScalar, kP256Order, 32) < 0;
}

// BN_bn2binpad left-pads with zeros to 32 bytes and returns -1 when more bytes are needed; an r of
// 31 significant bytes gets one leading zero.
void PutScalar(const BIGNUM* ANum, QByteArray& AOut, int AOffset, const char* AStep) {
  if (!ANum || BN_bn2binpad(ANum, reinterpret_cast<unsigned char*>(AOut.data()) + AOffset, 32) != 32)
    RaiseStep(AStep);
}

// Imports X, Y (and d for a private key) as a P-256 key. A refused point or scalar raises EPlatformCryptoKey.
TPkey ImportP256(const QByteArray& AKey, bool APrivate) {
  // AKey holds X at offset 0 and Y at 32, and for a private key d at 64, each 32 bytes long; the
  // callers check the size.
  ERR_clear_error();
  const auto* key = reinterpret_cast<const unsigned char*>(AKey.constData());
  // An out-of-range d is refused here, as EPlatformCryptoKey with code 0.
  if (APrivate && !InOrderRange(key + 64)) throw EPlatformCryptoKey(QStringLiteral("EVP_PKEY_fromdata"), 0);
  unsigned char point[65];
  point[0] = 0x04; // uncompressed
  std::memcpy(point + 1, key, 64);
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(), &OSSL_PARAM_BLD_free);
  if (!build) RaiseStep("OSSL_PARAM_BLD_new");
  TBigNum d(true);
  Check(OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, kP256Group, 0),
        "OSSL_PARAM_BLD_push_utf8_string");
  Check(OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point),
        "OSSL_PARAM_BLD_push_octet_string");
  // d is allocated with BN_secure_new and cleared on free by its TBigNum holder.
  if (APrivate) {
    *d.Out() = BN_secure_new();
    if (!d.Get() || !BN_bin2bn(key + 64, 32, d.Get())) RaiseStep("BN_bin2bn");
    Check(OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.Get()), "OSSL_PARAM_BLD_push_BN");
  }
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(build.get()),
                                                                       &OSSL_PARAM_free);
  if (!params) RaiseStep("OSSL_PARAM_BLD_to_param");
  TPkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!ctx) RaiseStep("EVP_PKEY_CTX_new_from_name");
  Check(EVP_PKEY_fromdata_init(ctx.get()), "EVP_PKEY_fromdata_init");
  EVP_PKEY* raw = nullptr;
  const int selection = APrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
  // A refused point or scalar surfaces here and is raised as EPlatformCryptoKey.
  if (EVP_PKEY_fromdata(ctx.get(), &raw, selection, params.get()) != 1 || !raw)
    RaiseStep<EPlatformCryptoKey>("EVP_PKEY_fromdata");
  return TPkey(raw);
}

TPkeyCtx NewKeyContext(EVP_PKEY* AKey) {
  TPkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, AKey, nullptr));
  if (!ctx) RaiseStep("EVP_PKEY_CTX_new_from_pkey");
  return ctx;
}

} // namespace

QByteArray PlatformSha256(const QByteArray& AData) {
  QByteArray digest(kPlatformSha256Size, Qt::Uninitialized);
  unsigned int len = 0;
  ERR_clear_error();
  if (EVP_Digest(Bytes(AData), static_cast<size_t>(AData.size()), reinterpret_cast<unsigned char*>(digest.data()),
                 &len, EVP_sha256(), nullptr) != 1 ||
      len != kPlatformSha256Size)
    RaiseStep("EVP_Digest");
  return digest;
}

struct TPlatformSha256::TState {
  std::unique_ptr<EVP_MD_CTX, TMdCtxFree> Ctx;
};

TPlatformSha256::TPlatformSha256() : FState(new TState) {
  ERR_clear_error();
  FState->Ctx.reset(EVP_MD_CTX_new());
  if (!FState->Ctx || EVP_DigestInit_ex(FState->Ctx.get(), EVP_sha256(), nullptr) != 1) {
    // A constructor that throws runs no destructor, so the state is freed here by hand.
    delete FState;
    RaiseStep("EVP_DigestInit_ex");
  }
}

TPlatformSha256::~TPlatformSha256() { delete FState; }

void TPlatformSha256::Update(const char* AData, qsizetype ASize) {
  if (ASize <= 0) return;
  ERR_clear_error();
  Check(EVP_DigestUpdate(FState->Ctx.get(), AData, static_cast<size_t>(ASize)), "EVP_DigestUpdate");
}

QByteArray TPlatformSha256::Final() {
  QByteArray digest(kPlatformSha256Size, Qt::Uninitialized);
  unsigned int len = 0;
  ERR_clear_error();
  Check(EVP_DigestFinal_ex(FState->Ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &len),
        "EVP_DigestFinal_ex");
  // After EVP_DigestFinal_ex the context takes no more data until it is initialized again, so it
  // is reset here for the next message.
  Check(EVP_DigestInit_ex(FState->Ctx.get(), EVP_sha256(), nullptr), "EVP_DigestInit_ex");
  return digest;
}

QByteArray PlatformEcP256Sign(const QByteArray& ADigest, const QByteArray& APrivateKey) {
  if (APrivateKey.size() != kPlatformP256PrivateSize) throw EPlatformCryptoKey(QStringLiteral("P-256 key size"), 0);
  TPkey key = ImportP256(APrivateKey, true);
  TPkeyCtx ctx = NewKeyContext(key.get());
  Check(EVP_PKEY_sign_init(ctx.get()), "EVP_PKEY_sign_init");
  size_t len = 0;
  // The first call, without an output buffer, only reports the largest DER length. The second
  // writes the signature and sets len to its real, possibly smaller, length, and that is the
  // length parsed.
  Check(EVP_PKEY_sign(ctx.get(), nullptr, &len, Bytes(ADigest), static_cast<size_t>(ADigest.size())), "EVP_PKEY_sign");
  std::vector<unsigned char> der(len);
  Check(EVP_PKEY_sign(ctx.get(), der.data(), &len, Bytes(ADigest), static_cast<size_t>(ADigest.size())),
        "EVP_PKEY_sign");
  const unsigned char* at = der.data();
  std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(d2i_ECDSA_SIG(nullptr, &at, static_cast<long>(len)),
                                                            &ECDSA_SIG_free);
  if (!sig) RaiseStep("d2i_ECDSA_SIG");
  // r fills bytes 0..31 and s fills bytes 32..63, each left-padded by PutScalar.
  QByteArray out(kPlatformP256SignatureSize, '\0');
  PutScalar(ECDSA_SIG_get0_r(sig.get()), out, 0, "BN_bn2binpad");
  PutScalar(ECDSA_SIG_get0_s(sig.get()), out, 32, "BN_bn2binpad");
  return out;
}

bool PlatformEcP256Verify(const QByteArray& ADigest, const QByteArray& ASignature, const QByteArray& APublicKey) {
  if (APublicKey.size() != kPlatformP256PublicSize) throw EPlatformCryptoKey(QStringLiteral("P-256 key size"), 0);
  // The key is imported before the signature is looked at, so a bad key raises even when the
  // signature is malformed.
  TPkey key = ImportP256(APublicKey, false);
  // The size test comes first in the condition below, so InOrderRange never reads past a short
  // signature.
  const auto* rs = reinterpret_cast<const unsigned char*>(ASignature.constData());
  // r and s outside 1 .. n-1 never verify; OpenSSL is not asked about them.
  if (ASignature.size() != kPlatformP256SignatureSize || !InOrderRange(rs) || !InOrderRange(rs + 32)) return false;
  std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(ECDSA_SIG_new(), &ECDSA_SIG_free);
  if (!sig) RaiseStep("ECDSA_SIG_new");
  TBigNum r(false), s(false);
  *r.Out() = BN_bin2bn(rs, 32, nullptr);
  *s.Out() = BN_bin2bn(rs + 32, 32, nullptr);
  if (!r.Get() || !s.Get()) RaiseStep("BN_bin2bn");
  // ECDSA_SIG_set0 takes r and s only on success; until then their holders own them, so a failure
  // here still frees them.
  Check(ECDSA_SIG_set0(sig.get(), r.Get(), s.Get()), "ECDSA_SIG_set0");
  r.Release();
  s.Release();
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_ECDSA_SIG allocates the DER buffer and returns its length; derOwner
  // frees that buffer with OPENSSL_free.
  const int derLen = i2d_ECDSA_SIG(sig.get(), &der);
  if (derLen <= 0) RaiseStep("i2d_ECDSA_SIG");
  std::unique_ptr<unsigned char, void (*)(unsigned char*)> derOwner(der, [](unsigned char* AData) { OPENSSL_free(AData); });
  TPkeyCtx ctx = NewKeyContext(key.get());
  Check(EVP_PKEY_verify_init(ctx.get()), "EVP_PKEY_verify_init");
  const int rc = EVP_PKEY_verify(ctx.get(), der, static_cast<size_t>(derLen), Bytes(ADigest),
                                 static_cast<size_t>(ADigest.size()));
  if (rc == 1) return true;
  // A result of 0 is only a mismatch, so the queue is emptied and false is returned; a negative
  // result means the call failed, and it raises.
  if (rc == 0) {
    ERR_clear_error();
    return false;
  }
  RaiseStep("EVP_PKEY_verify");
}

// The output uses the X, Y, d layout that ImportP256 reads, so it goes straight to
// PlatformEcP256Sign, and its first 64 bytes are the public key that PlatformEcP256Verify takes.
QByteArray PlatformEcP256GenerateKey() {
  ERR_clear_error();
  TPkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!ctx) RaiseStep("EVP_PKEY_CTX_new_from_name");
  Check(EVP_PKEY_keygen_init(ctx.get()), "EVP_PKEY_keygen_init");
  Check(EVP_PKEY_CTX_set_group_name(ctx.get(), kP256Group), "EVP_PKEY_CTX_set_group_name");
  EVP_PKEY* raw = nullptr;
  if (EVP_PKEY_generate(ctx.get(), &raw) != 1 || !raw) RaiseStep("EVP_PKEY_generate");
  TPkey key(raw);
  // EVP_PKEY_get_bn_param allocates each BIGNUM into its empty holder; only d is cleared when
  // freed.
  TBigNum x(false), y(false), d(true);
  Check(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_EC_PUB_X, x.Out()), "EVP_PKEY_get_bn_param");
  Check(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_EC_PUB_Y, y.Out()), "EVP_PKEY_get_bn_param");
  Check(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.Out()), "EVP_PKEY_get_bn_param");
  QByteArray out(kPlatformP256PrivateSize, '\0');
  // A failure after part of the key was written wipes the buffer before rethrowing.
  try {
    PutScalar(x.Get(), out, 0, "BN_bn2binpad");
    PutScalar(y.Get(), out, 32, "BN_bn2binpad");
    PutScalar(d.Get(), out, 64, "BN_bn2binpad");
  } catch (...) {
    PlatformWipe(out);
    throw;
  }
  return out;
}
