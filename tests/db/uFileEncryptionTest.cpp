/*
 * Tests TFileEncryption: PBKDF2-HMAC-SHA256 key derivation, random bytes, and a container whose
 * header has 4 magic bytes, a version byte, a little-endian iteration count at bytes 5 to 8, a
 * 16-byte salt at 9 and a 12-byte nonce at 25. After the header come a 16-byte tag at 37 and then
 * the ciphertext, so an encrypted text is always 53 bytes longer than the plaintext. The embedded
 * Python script decrypts it with AES-GCM and uses the 37-byte header as associated data, so header
 * bytes are authenticated as well. The tests check the published vectors, the order of argument
 * checks, the layout, the header error messages, iteration limits and a byte-by-byte tamper sweep,
 * and that omitting the secret uses the installation secret.
 */
#include "db/uFileEncryption.h"

#include "common/uFormat.h"

#include "uDbFilesTestSupport.h"
#include "tests/support/uTestFolders.h"

#include <QProcess>

#include <future>
#include <vector>

namespace {

// Expected messages for data that is too short or lacks the magic bytes, for a header whose
// iteration count is out of range, and for failed authentication.
const QString kNotEncrypted = QString::fromUtf8("Dane nie są zaszyfrowane lub mają nieprawidłowy format.");
const QString kBadHeader = QString::fromUtf8("Nieprawidłowy nagłówek danych zaszyfrowanych.");
const QString kTagFailed = QString::fromUtf8(
    "Nie można odszyfrować danych: plik jest uszkodzony, został zmodyfikowany lub klucz jest nieprawidłowy.");

// Returns the message of the EFileEncryption that Decrypt is expected to throw.
QString DecryptMessage(const QByteArray& AData, const QByteArray& ASecret) {
  return MessageOf<EFileEncryption>([&] { TFileEncryption::Decrypt(AData, ASecret); });
}

// Writes the count little-endian into bytes 5 to 8 of a copy. For example, 100000 (0x186A0)
// becomes a0 86 01 00.
QByteArray WithIterations(QByteArray AData, uint32_t AIterations) {
  for (int i = 0; i < 4; ++i) AData[5 + i] = static_cast<char>((AIterations >> (8 * i)) & 0xFF);
  return AData;
}

// Tests on this fixture expect the test secret to act as the installation secret and the written
// iteration count to be at the minimum.
class TFileEncryptionTest : public TWithTestSecret {};

} // namespace

TEST(TFileEncryptionPbkdf2, MatchesPublishedVectors) {
  struct TCase {
    QByteArray Secret, Salt;
    uint32_t Iterations;
    const char* Hex;
  };
  const TCase cases[] = {
      // PBKDF2-HMAC-SHA256 forms of the RFC 6070 vectors
      {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
      {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, "89b69d0516f829893c696226650a8687"},
      // RFC 7914, section 11
      {"passwd", "salt", 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
      // an empty salt is allowed (value from Python's hashlib)
      {"password", "", 1, "c1256baca7814f092120090c85fee71c8c5e4551a4dc2b2e670b8fa41364b5cb"},
  };
  for (const TCase& c : cases) {
    const QByteArray expected = QByteArray::fromHex(c.Hex);
    // The requested key length is taken from the expected hex, so outputs other than 32 bytes are
    // checked too: 40 bytes for the long secret and 16 for the one containing NUL bytes.
    EXPECT_EQ(TFileEncryption::Pbkdf2Sha256(c.Secret, c.Salt, c.Iterations, static_cast<int>(expected.size())).toHex(),
              expected.toHex())
        << c.Secret.constData() << " / " << c.Iterations;
  }
}

TEST(TFileEncryptionPbkdf2, ChecksArgumentsInOrder) {
  const QString emptySecret = QString::fromUtf8("Sekret szyfrowania nie może być pusty.");
  const QString zeroIterations = QString::fromUtf8("Liczba iteracji PBKDF2 musi być większa od zera.");
  const QString badKeySize = QString::fromUtf8("Długość klucza PBKDF2 musi być większa od zera.");
  auto message = [](const QByteArray& ASecret, uint32_t AIterations, int32_t AKeySize) {
    return MessageOf<EFileEncryption>([&] { TFileEncryption::Pbkdf2Sha256(ASecret, "salt", AIterations, AKeySize); });
  };
  // The checks run in order: an empty secret is reported even when the count and key size are also
  // invalid, and then zero iterations before a bad key size.
  EXPECT_EQ(message("", 0, 0), emptySecret);
  EXPECT_EQ(message("x", 0, -1), zeroIterations);
  EXPECT_EQ(message("x", 1, 0), badKeySize);
  EXPECT_EQ(message("x", 1, -5), badKeySize);
  // a count the library cannot take is reported as a failed step with its code
  EXPECT_EQ(message("x", 0x80000000u, 32), QString::fromUtf8("Błąd szyfrowania (PKCS5_PBKDF2_HMAC), kod 0x00000000."));
}

TEST(TFileEncryptionRandom, CountsAndFreshness) {
  // A zero or negative count gives empty data instead of an error; two draws of 32 bytes must
  // differ.
  EXPECT_TRUE(TFileEncryption::RandomBytes(0).isEmpty());
  EXPECT_TRUE(TFileEncryption::RandomBytes(-7).isEmpty());
  const QByteArray a = TFileEncryption::RandomBytes(32);
  EXPECT_EQ(a.size(), 32);
  EXPECT_NE(a, TFileEncryption::RandomBytes(32));
}

TEST(TFileEncryptionFormat, IsEncryptedLooksAtLengthAndMagic) {
  // The length must be at least 53 bytes, and the magic bytes must match exactly, including case.
  EXPECT_FALSE(TFileEncryption::IsEncrypted("QELE" + QByteArray(48, '\0'))); // 52 bytes
  EXPECT_TRUE(TFileEncryption::IsEncrypted("QELE" + QByteArray(49, '\0')));  // 53 bytes
  EXPECT_FALSE(TFileEncryption::IsEncrypted("QELF" + QByteArray(60, '\0')));
  EXPECT_FALSE(TFileEncryption::IsEncrypted("qele" + QByteArray(60, '\0')));
  EXPECT_FALSE(TFileEncryption::IsEncrypted(QByteArray()));
}

// The real iteration count: the layout byte by byte, and an independent implementation reads it.
TEST(TFileEncryptionFormat, LayoutAtDefaultCountReadByPython) {
  // Outside the fixture the default count is 600000.
  ASSERT_EQ(TFileEncryption::WriteIterations(), 600000u);
  const QByteArray plain = QByteArray::fromHex("00ff10") + QString::fromUtf8("Żółw").toUtf8();
  const QByteArray secret = TestSecret();
  const QByteArray data = TFileEncryption::Encrypt(plain, secret);
  ASSERT_EQ(data.size(), 53 + plain.size());
  EXPECT_EQ(data.left(4), QByteArray("QELE"));
  EXPECT_EQ(data[4], '\x01');
  EXPECT_EQ(data.mid(5, 4).toHex(), QByteArray("c0270900")); // 600000 little-endian
  EXPECT_EQ(TFileEncryption::Decrypt(data, secret), plain);

  // The script splits the data at 37 and 53, derives the key from the header's salt and count, and
  // passes ciphertext plus tag to AES-GCM with the header as associated data.
  const char* script = R"(
import hashlib, struct, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
secret, data = bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2])
header, tag, cipher = data[:37], data[37:53], data[53:]
count = struct.unpack("<I", header[5:9])[0]
key = hashlib.pbkdf2_hmac("sha256", secret, header[9:25], count, 32)
sys.stdout.write(AESGCM(key).decrypt(header[25:37], cipher + tag, header).hex())
)";
  QProcess python;
  // Needs python3 at that path with the cryptography package; on a nonzero exit its error output
  // is shown with the failure.
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QString::fromLatin1(script), QString::fromLatin1(kTestSecretHex),
                QString::fromLatin1(data.toHex())});
  ASSERT_TRUE(python.waitForFinished(30000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
  EXPECT_EQ(python.readAllStandardOutput(), plain.toHex());
}

TEST_F(TFileEncryptionTest, EmptyDataAndFreshSaltAndNonce) {
  // Empty plaintext gives exactly the 53 bytes of overhead, and each call draws a fresh salt and
  // nonce.
  const QByteArray a = TFileEncryption::Encrypt(QByteArray(), TestSecret());
  const QByteArray b = TFileEncryption::Encrypt(QByteArray(), TestSecret());
  ASSERT_EQ(a.size(), 53);
  EXPECT_NE(a.mid(9, 16), b.mid(9, 16));
  EXPECT_NE(a.mid(25, 12), b.mid(25, 12));
  EXPECT_EQ(TFileEncryption::Decrypt(a, TestSecret()), QByteArray());
}

TEST_F(TFileEncryptionTest, WrittenCountCanBeLoweredOnlyToTheMinimum) {
  EXPECT_EQ(TFileEncryption::Encrypt("x", TestSecret()).mid(5, 4).toHex(), QByteArray("a0860100")); // 100000
  // The limits are 100000 and 10000000; a rejected value leaves the written count at the minimum.
  EXPECT_THROW(TFileEncryption::SetWriteIterations(99999), EArgumentOutOfRangeException);
  EXPECT_THROW(TFileEncryption::SetWriteIterations(10000001), EArgumentOutOfRangeException);
  EXPECT_EQ(TFileEncryption::WriteIterations(), TFileEncryption::MinIterations);
}

TEST_F(TFileEncryptionTest, FixturesOfAnIndependentImplementationDecrypt) {
  // Without a secret argument, Decrypt uses the installation secret, which here is the test
  // secret.
  EXPECT_EQ(TFileEncryption::Decrypt(TTestFolder::Read(FixturePath("empty.qele"))), QByteArray());
  EXPECT_EQ(TFileEncryption::Decrypt(TTestFolder::Read(FixturePath("text.qele"))),
            QString::fromUtf8("Zażółć gęślą jaźń\r\n").toUtf8());
}

TEST_F(TFileEncryptionTest, HeaderMessages) {
  const QByteArray good = TTestFolder::Read(FixturePath("text.qele"));
  ASSERT_FALSE(good.isEmpty());
  QByteArray v2 = good;
  // Only the version byte changes, and the version number goes into the message.
  v2[4] = 2;
  EXPECT_EQ(DecryptMessage(v2, TestSecret()), QString::fromUtf8("Nieobsługiwana wersja formatu szyfrowania: 2."));
  EXPECT_EQ(DecryptMessage(good.left(52), TestSecret()), kNotEncrypted);
  EXPECT_EQ(DecryptMessage("plain text that is long enough to pass the length test of the format", TestSecret()),
            kNotEncrypted);
  // Counts outside the range are refused from the header alone, before any key is derived.
  EXPECT_EQ(DecryptMessage(WithIterations(good, 99999), TestSecret()), kBadHeader);
  EXPECT_EQ(DecryptMessage(WithIterations(good, 10000001), TestSecret()), kBadHeader);
  EXPECT_EQ(DecryptMessage(WithIterations(good, 0), TestSecret()), kBadHeader);
  // 100000 passes the header check: only the tag (the count is authenticated) refuses it
  EXPECT_EQ(DecryptMessage(WithIterations(good, 100001), TestSecret()), kTagFailed);
  // A random secret of the right size fails only at the tag.
  EXPECT_EQ(DecryptMessage(good, TFileEncryption::RandomBytes(32)), kTagFailed);
  // Writing 100000 back leaves the file valid, so the fixture holds that count; the result is the
  // fixture's size minus 53.
  EXPECT_EQ(TFileEncryption::Decrypt(WithIterations(good, 100000), TestSecret()).size(), good.size() - 53);
}

// Every single byte changed is refused; which message depends on the field it lands in.
TEST_F(TFileEncryptionTest, AnyChangedByteIsRefused) {
  const QByteArray good = TTestFolder::Read(FixturePath("text.qele"));
  ASSERT_GT(good.size(), 53);
  // Bytes 0 to 3 are the magic. Byte 4 changes the version: 1 XOR 1 gives version 0. Bytes 5 to 8
  // change the count, which is recomputed from the changed data. For example, flipping byte 5
  // gives 100001, which is in range and fails at the tag. Byte 7 gives 34464, which is too low.
  // Byte 8 gives 16877216, which is too high. Salt, nonce, tag and ciphertext all fail at the tag.
  auto expected = [&](int AIndex, const QByteArray& AData) {
    if (AIndex < 4) return kNotEncrypted;
    if (AIndex == 4) return Format(QString::fromUtf8("Nieobsługiwana wersja formatu szyfrowania: %d."), int(uint8_t(AData[4])));
    if (AIndex < 9) {
      uint32_t count = 0;
      for (int i = 8; i >= 5; --i) count = (count << 8) | uint8_t(AData[i]);
      if (count < TFileEncryption::MinIterations || count > TFileEncryption::MaxIterations) return kBadHeader;
    }
    return kTagFailed;
  };
  // One task per byte runs in parallel, since each decryption derives a key. Every future is
  // waited on before the test ends, so the captured data outlives the tasks.
  std::vector<std::future<QString>> results;
  for (int i = 0; i < good.size(); ++i) {
    results.push_back(std::async(std::launch::async, [&, i] {
      QByteArray changed = good;
      // XOR with 0x01 changes exactly one bit of one byte.
      changed[i] = static_cast<char>(changed[i] ^ 0x01);
      const QString got = DecryptMessage(changed, TestSecret());
      const QString want = expected(i, changed);
      return got == want ? QString() : Format(QString::fromUtf8("bajt %d: %s"), i, got);
    }));
  }
  for (auto& r : results) EXPECT_EQ(r.get(), QString());
}

TEST_F(TFileEncryptionTest, BuiltInSecretIsTheInstallationSecret) {
  // Encrypt without a secret uses the installation secret; decrypting with the explicit test
  // secret shows the two are the same.
  const QByteArray data = TFileEncryption::Encrypt("dane");
  EXPECT_EQ(TFileEncryption::Decrypt(data, TestSecret()), QByteArray("dane"));
  EXPECT_EQ(TFileEncryption::Decrypt(data), QByteArray("dane"));
}
