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
  aad[0] = static_cast<char>(aad[0] ^ 1);
  QByteArray cipher = kCipher;
  cipher[10] = static_cast<char>(cipher[10] ^ 1);
  for (const auto& [data, extra] : {std::pair(kCipher, aad), std::pair(cipher, kAad)}) {
    try {
      PlatformAesGcmDecrypt(kKey, kNonce, extra, data, kTag);
      ADD_FAILURE() << "no error";
    } catch (const EPlatformCryptoAuth& e) {
      EXPECT_EQ(e.Step(), QStringLiteral("EVP_DecryptFinal_ex"));
    }
  }
  EXPECT_THROW(PlatformAesGcmDecrypt(kKey, kNonce, kAad, kCipher, kTag.left(12)), EPlatformCryptoAuth);
  try {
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
  const QByteArray copy = secret;
  PlatformWipe(secret);
  EXPECT_EQ(copy, QByteArray(5, '\0'));
  EXPECT_EQ(PlatformRandomBytes(-1), QByteArray());
  EXPECT_EQ(PlatformRandomBytes(17).size(), 17);
}
