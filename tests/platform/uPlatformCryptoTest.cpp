/*
 * Checks the platform crypto layer against fixed vectors and its error paths: AES-256-GCM
 * encryption and decryption with a known answer, a separate exception type for a tag that fails,
 * wiping of shared buffers, random byte counts, SHA-256 hashing whole and in pieces, and P-256 key
 * generation, signing and verification. The GCM constants below are shared by the first two tests.
 * Each altered input to decryption must raise EPlatformCryptoAuth, while a key of the wrong size
 * must raise only the general EPlatformCrypto.
 */
#include "platform/uPlatformCrypto.h"

#include <gtest/gtest.h>

namespace {

// AES-256 test case 16 of McGrew and Viega's GCM paper: 96-bit IV, 20 bytes of AAD.
const QByteArray kKey = QByteArray::fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
const QByteArray kNonce = QByteArray::fromHex("cafebabefacedbaddecaf888");
const QByteArray kAad = QByteArray::fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
const QByteArray kPlain = QByteArray::fromHex(
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39");
const QByteArray kCipher = QByteArray::fromHex(
    "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662");
const QByteArray kTag = QByteArray::fromHex("76fc6ece0f4e1768cddf8853bb2d551b");

} // namespace

TEST(TPlatformCrypto, AesGcmKnownAnswer) {
  QByteArray tag;
  EXPECT_EQ(PlatformAesGcmEncrypt(kKey, kNonce, kAad, kPlain, tag).toHex(), kCipher.toHex());
  EXPECT_EQ(tag.toHex(), kTag.toHex());
  EXPECT_EQ(PlatformAesGcmDecrypt(kKey, kNonce, kAad, kCipher, kTag).toHex(), kPlain.toHex());
  // empty plaintext and no AAD still give a tag
  EXPECT_TRUE(PlatformAesGcmEncrypt(kKey, kNonce, QByteArray(), QByteArray(), tag).isEmpty());
  EXPECT_EQ(tag.size(), kPlatformGcmTagSize);
  EXPECT_TRUE(PlatformAesGcmDecrypt(kKey, kNonce, QByteArray(), QByteArray(), tag).isEmpty());
}

// A tag that does not match is told apart from every other failure.
TEST(TPlatformCrypto, FailedTagIsItsOwnError) {
  QByteArray aad = kAad;
  // One bit is flipped in the first AAD byte and one in ciphertext byte 10. Each pair changes
  // exactly one of the two inputs, and either change must fail at the final tag check.
  aad[0] = static_cast<char>(aad[0] ^ 1);
  QByteArray cipher = kCipher;
  cipher[10] = static_cast<char>(cipher[10] ^ 1);
  for (const auto& [data, extra] : {std::pair(kCipher, aad), std::pair(cipher, kAad)}) {
    try {
      PlatformAesGcmDecrypt(kKey, kNonce, extra, data, kTag);
      // ADD_FAILURE records the case where decryption returns without throwing.
      ADD_FAILURE() << "no error";
    } catch (const EPlatformCryptoAuth& e) {
      EXPECT_EQ(e.Step(), QStringLiteral("EVP_DecryptFinal_ex"));
    }
  }
  // A 12-byte tag, cut from the 16-byte kTag, is also reported as a tag failure.
  EXPECT_THROW(PlatformAesGcmDecrypt(kKey, kNonce, kAad, kCipher, kTag.left(12)), EPlatformCryptoAuth);
  try {
    // A 16-byte key is refused before any tag check. The EPlatformCryptoAuth catch comes first so
    // that a tag failure is reported as wrong rather than accepted by the general catch.
    PlatformAesGcmDecrypt(kKey.left(16), kNonce, kAad, kCipher, kTag);
    ADD_FAILURE() << "no error";
  } catch (const EPlatformCryptoAuth&) {
    ADD_FAILURE() << "a bad key is no tag failure";
  } catch (const EPlatformCrypto& e) {
    EXPECT_FALSE(e.Step().isEmpty());
    EXPECT_TRUE(e.Message().contains(e.Step()));
  }
}

TEST(TPlatformCrypto, WipeReachesSharedCopies) {
  QByteArray secret = QByteArray::fromHex("0102030405");
  // copy shares secret's data through QByteArray's implicit sharing, so the wipe must clear the
  // shared bytes rather than detach and clear a private copy.
  const QByteArray copy = secret;
  PlatformWipe(secret);
  EXPECT_EQ(copy, QByteArray(5, '\0'));
  // A negative count gives an empty array.
  EXPECT_EQ(PlatformRandomBytes(-1), QByteArray());
  EXPECT_EQ(PlatformRandomBytes(17).size(), 17);
}

TEST(TPlatformCrypto, Sha256WholeAndInPieces) {
  EXPECT_EQ(PlatformSha256(QByteArray()).toHex(), QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  EXPECT_EQ(PlatformSha256("abc").toHex(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  const QByteArray text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const QByteArray digest = QByteArray::fromHex("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  TPlatformSha256 hash;
  // The 56-byte text goes in as eight 7-byte pieces, and an empty update after them must leave the
  // digest unchanged.
  for (qsizetype at = 0; at < text.size(); at += 7) hash.Update(text.mid(at, 7));
  hash.Update(nullptr, 0);
  EXPECT_EQ(hash.Final(), digest);
  // after Final the object starts over
  hash.Update(text);
  EXPECT_EQ(hash.Final(), digest);
}

TEST(TPlatformCrypto, EcP256SignVerifyAndRefusedKeys) {
  const QByteArray key = PlatformEcP256GenerateKey();
  ASSERT_EQ(key.size(), kPlatformP256PrivateSize);
  // The public key is the leading kPlatformP256PublicSize bytes of the generated private key.
  const QByteArray publicKey = key.left(kPlatformP256PublicSize);
  const QByteArray digest = PlatformSha256("dane");
  const QByteArray signature = PlatformEcP256Sign(digest, key);
  ASSERT_EQ(signature.size(), kPlatformP256SignatureSize);
  EXPECT_TRUE(PlatformEcP256Verify(digest, signature, publicKey));
  EXPECT_FALSE(PlatformEcP256Verify(PlatformSha256("dane!"), signature, publicKey));
  // signatures are randomised, and r or s of zero or above the order simply fail
  EXPECT_NE(PlatformEcP256Sign(digest, key), signature);
  QByteArray zeroS = signature;
  // s is bytes 32 to 63 of the 64-byte signature. A zero s, an all-0xFF r and s, or a 63-byte
  // signature must return false rather than throw.
  zeroS.replace(32, 32, QByteArray(32, '\0'));
  EXPECT_FALSE(PlatformEcP256Verify(digest, zeroS, publicKey));
  EXPECT_FALSE(PlatformEcP256Verify(digest, QByteArray(64, '\xff'), publicKey));
  EXPECT_FALSE(PlatformEcP256Verify(digest, signature.left(63), publicKey));

  QByteArray offCurve = publicKey;
  // Flipping one bit of the public key is expected to be refused when the key is built, with a
  // nonzero code, rather than to fail verification.
  offCurve[0] = static_cast<char>(offCurve[0] ^ 1);
  try {
    PlatformEcP256Verify(digest, signature, offCurve);
    ADD_FAILURE() << "no error";
  } catch (const EPlatformCryptoKey& e) {
    EXPECT_EQ(e.Step(), QStringLiteral("EVP_PKEY_fromdata"));
    EXPECT_NE(e.Code(), 0u);
  }
  QByteArray wrongPoint = key;
  // Putting the altered public point into the first 64 bytes of the private key must make signing
  // refuse the key.
  wrongPoint.replace(0, 64, offCurve);
  EXPECT_THROW(PlatformEcP256Sign(digest, wrongPoint), EPlatformCryptoKey);
}
