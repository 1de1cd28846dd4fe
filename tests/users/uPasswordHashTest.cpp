/*
 * Checks the PBKDF2-SHA256 password hashes and their stored text "pbkdf2-sha256$count$salt$key".
 * Derived keys are compared with the openssl command line, and stored texts are built, parsed and
 * verified. Malformed texts are refused, and legacy hex digests verify but ask for a rehash. The
 * iteration and salt bounds and the byte comparison are checked too. The fixture keeps the
 * process-wide iteration count at its minimum and puts back the default, and HashText crafts
 * stored texts the hasher itself would never write.
 */
#include "users/uPasswordHash.h"
#include "users/uUser.h"

#include "common/uException.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

namespace {

// Tests hash at the lowest count the program accepts; the cases about the default count set it back.
class PasswordHash : public ::testing::Test {
protected:
  // The count is process-wide, so it is lowered before each test and restored after it for any
  // test that follows.
  void SetUp() override { SetPasswordHashIterations(PasswordHashMinIterations); }
  void TearDown() override { SetPasswordHashIterations(PasswordHashDefaultIterations); }
};

const QByteArray FixedSalt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");

// The key as the openssl command line derives it.
QByteArray OpensslKey(const QByteArray& ASecret, const QByteArray& ASalt, uint32_t AIterations) {
  // Password and salt go over as hex so that any byte, such as a lone 0xFF, reaches openssl
  // unchanged.
  QProcess Openssl;
  Openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("kdf"), QStringLiteral("-keylen"), QStringLiteral("32"), QStringLiteral("-kdfopt"),
                 QStringLiteral("digest:SHA256"), QStringLiteral("-kdfopt"),
                 QStringLiteral("hexpass:") + QString::fromLatin1(ASecret.toHex()), QStringLiteral("-kdfopt"),
                 QStringLiteral("hexsalt:") + QString::fromLatin1(ASalt.toHex()), QStringLiteral("-kdfopt"),
                 QStringLiteral("iter:%1").arg(AIterations), QStringLiteral("PBKDF2")});
  // A timeout or an error exit gives an empty key, which the size assertion of the caller reports.
  if (!Openssl.waitForFinished(30000) || Openssl.exitCode() != 0)
    return QByteArray();
  // openssl prints the key as colon-separated hex pairs; the colons are dropped before decoding.
  return QByteArray::fromHex(Openssl.readAllStandardOutput().trimmed().replace(':', ""));
}

// The count is written exactly as given, so signs and out-of-range counts can be tried; salt and
// key are base64-encoded.
QString HashText(const char* ACount, const QByteArray& ASalt, const QByteArray& AKey) {
  return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
      .arg(QLatin1String(ACount), QString::fromLatin1(ASalt.toBase64()), QString::fromLatin1(AKey.toBase64()));
}

} // namespace

TEST_F(PasswordHash, KeyEqualsOpenssl) {
  struct TCase {
    QString Password;
    QByteArray Secret;
    uint32_t Iterations;
  };
  const std::vector<TCase> Cases = {
      {QStringLiteral("tajne"), QByteArray("tajne"), 1000},
      {QStringLiteral("Zażółć gęślą jaźń"), QStringLiteral("Zażółć gęślą jaźń").toUtf8(), 4096},
      {QString(), QByteArray(1, '\xFF'), 1000},
  };
  for (const TCase& Case : Cases) {
    const QByteArray Expected = OpensslKey(Case.Secret, FixedSalt, Case.Iterations);
    ASSERT_EQ(Expected.size(), 32) << "openssl kdf failed";
    EXPECT_EQ(DerivePasswordKey(Case.Password, FixedSalt, Case.Iterations).toHex(), Expected.toHex());
    TPasswordHashParts Parts;
    // The stored text round-trips: parsing gives back the exact key, count and salt.
    ASSERT_TRUE(ParsePasswordHash(HashPasswordWith(Case.Password, FixedSalt, Case.Iterations), Parts));
    EXPECT_EQ(Parts.Key, Expected);
    EXPECT_EQ(Parts.Iterations, Case.Iterations);
    EXPECT_EQ(Parts.Salt, FixedSalt);
  }
}

TEST_F(PasswordHash, NewHashAtDefaultCount) {
  SetPasswordHashIterations(PasswordHashDefaultIterations);
  const QString Hash = HashPassword(QStringLiteral("Haslo1!"));
  // 90 = 13 for the scheme name, 6 for the count 600000, 24 for a 16-byte salt and 44 for a
  // 32-byte key in base64, plus three '$' separators.
  EXPECT_EQ(Hash.size(), 90);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\Apbkdf2-sha256\\$600000\\$[A-Za-z0-9+/]{22}==\\$[A-Za-z0-9+/]{43}=\\z"))
                  .match(Hash)
                  .hasMatch())
      << Hash.toStdString();
  EXPECT_TRUE(VerifyPassword(QStringLiteral("Haslo1!"), Hash));
  // A fresh hash at the default count needs no rehash.
  EXPECT_FALSE(NeedsRehash(Hash));
}

TEST_F(PasswordHash, SaltsDifferAndBothVerify) {
  const QString First = HashPassword(QStringLiteral("abc"));
  const QString Second = HashPassword(QStringLiteral("abc"));
  // Each hash draws a new salt, so the same password gives different texts that both verify.
  EXPECT_NE(First, Second);
  EXPECT_TRUE(VerifyPassword(QStringLiteral("abc"), First));
  EXPECT_TRUE(VerifyPassword(QStringLiteral("abc"), Second));
  EXPECT_FALSE(VerifyPassword(QStringLiteral("abd"), First));
  // Whitespace around a stored text is ignored.
  EXPECT_TRUE(VerifyPassword(QStringLiteral("abc"), QStringLiteral(" \r\n") + First + QStringLiteral("\n ")));

  const QString Empty = HashPassword(QString());
  EXPECT_TRUE(VerifyPassword(QString(), Empty));
  EXPECT_FALSE(VerifyPassword(QStringLiteral("x"), Empty));

  TUser U;
  U.SetPassword(QStringLiteral("nowe"));
  EXPECT_TRUE(U.HasValidPasswordHash());
  EXPECT_TRUE(U.CheckPassword(QStringLiteral("nowe")));
  EXPECT_FALSE(U.CheckPassword(QStringLiteral("Nowe")));
}

TEST_F(PasswordHash, MalformedTextsNeitherVerifyNorPass) {
  const QByteArray Key = DerivePasswordKey(QStringLiteral("p"), FixedSalt, 1000);
  const QString Good = HashText("1000", FixedSalt, Key);
  ASSERT_TRUE(VerifyPassword(QStringLiteral("p"), Good));
  // Rejected in turn: empty, blank, an upper-case scheme, a fifth field, counts 999 and 10000001
  // outside the range, a count with a sign, a 7-byte salt, a 31-byte key, a '*' in the salt's
  // base64, and 31 hex digits.
  const QStringList Bad = {
      QString(),
      QStringLiteral("   "),
      QString(Good).replace(QStringLiteral("pbkdf2-sha256"), QStringLiteral("PBKDF2-SHA256")),
      Good + QStringLiteral("$x"),
      HashText("999", FixedSalt, Key),
      HashText("10000001", FixedSalt, Key),
      HashText("+1000", FixedSalt, Key),
      HashText("1000", FixedSalt.left(7), Key),
      HashText("1000", FixedSalt, Key.left(31)),
      QString(Good).replace(QStringLiteral("=$"), QStringLiteral("*$")),
      QStringLiteral("5F4DCC3B5AA765D61D8327DEB882CF9"), // 31 digits
  };
  for (const QString& Text : Bad) {
    TPasswordHashParts Parts;
    EXPECT_FALSE(ParsePasswordHash(Text, Parts)) << Text.toStdString();
    EXPECT_FALSE(IsKnownPasswordHash(Text)) << Text.toStdString();
    EXPECT_FALSE(VerifyPassword(QStringLiteral("p"), Text)) << Text.toStdString();
    // Every text that cannot be parsed asks for a rehash and never verifies.
    EXPECT_TRUE(NeedsRehash(Text)) << Text.toStdString();
  }
}

TEST_F(PasswordHash, LegacyDigestVerifiesAndAsksForRehash) {
  // MD5 of "password".
  const QString Upper = QStringLiteral(" 5F4DCC3B5AA765D61D8327DEB882CF99\n");
  // The digest comes out as lower-case hex, while the stored one is accepted in upper case with
  // whitespace around it.
  EXPECT_EQ(LegacyPasswordDigest(QStringLiteral("password")), QStringLiteral("5f933566e6a228758725650790720349"));
  EXPECT_TRUE(IsLegacyPasswordHash(Upper));
  EXPECT_TRUE(IsKnownPasswordHash(Upper));
  EXPECT_TRUE(VerifyPassword(QStringLiteral("password"), Upper));
  EXPECT_FALSE(VerifyPassword(QStringLiteral("Password"), Upper));
  // Even a matching legacy digest asks for a rehash.
  EXPECT_TRUE(NeedsRehash(Upper));
}

TEST_F(PasswordHash, RehashAgainstDefaultCount) {
  SetPasswordHashIterations(PasswordHashDefaultIterations);
  const QByteArray Key(32, 'k');
  // Counts below the default need a rehash; 600000 and anything above it do not.
  EXPECT_TRUE(NeedsRehash(HashText("100000", FixedSalt, Key)));
  EXPECT_TRUE(NeedsRehash(HashText("599999", FixedSalt, Key)));
  EXPECT_FALSE(NeedsRehash(HashText("600000", FixedSalt, Key)));
  EXPECT_FALSE(NeedsRehash(HashText("1000000", FixedSalt, Key)));
  EXPECT_FALSE(NeedsRehash(HashText("600000", FixedSalt.left(8), Key))); // salt size plays no part
}

TEST_F(PasswordHash, BoundsAndComparison) {
  auto Message = [](uint32_t ACount, const QByteArray& ASalt) {
    try {
      HashPasswordWith(QStringLiteral("p"), ASalt, ACount);
    } catch (const EArgumentOutOfRangeException& E) {
      return QStringLiteral("range: ") + E.Message();
    } catch (const EArgumentException& E) {
      return E.Message();
    }
    return QString();
  };
  // Counts outside 1000..10000000 throw EArgumentOutOfRangeException with this text.
  const QString Range = QStringLiteral("range: Liczba iteracji PBKDF2 musi być w zakresie 1000..10000000.");
  EXPECT_EQ(Message(999, FixedSalt), Range);
  EXPECT_EQ(Message(10000001, FixedSalt), Range);
  // A salt under 8 bytes throws EArgumentException instead, which the lambda's second catch
  // returns without the prefix.
  EXPECT_EQ(Message(1000, FixedSalt.left(7)), QStringLiteral("Sól hasła musi mieć co najmniej 8 bajtów."));
  EXPECT_THROW(SetPasswordHashIterations(999), EArgumentOutOfRangeException);
  // The refused count leaves the minimum set by SetUp in place.
  EXPECT_EQ(PasswordHashIterations(), PasswordHashMinIterations);

  // Equal only for the same length and the same bytes; two empty arrays count as equal.
  EXPECT_TRUE(SameBytes(QByteArray("abc"), QByteArray("abc")));
  EXPECT_FALSE(SameBytes(QByteArray("abc"), QByteArray("abd")));
  EXPECT_FALSE(SameBytes(QByteArray("abc"), QByteArray("abcd")));
  EXPECT_TRUE(SameBytes(QByteArray(), QByteArray()));
}
