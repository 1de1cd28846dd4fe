/*
 * Tests the one-time-code helpers against fixed vectors, external tools and the rules they
 * enforce. Base32 encoding feeds secret validation, code generation and the provisioning URI, and
 * the URI is checked again through a rendered QR image. Code generation turns a time into a step
 * and a step into a zero-padded code, and verification allows a window of steps around the current
 * one but only steps above the last one used. Recovery codes are checked for their form and for a
 * hash that ignores separators. Tests needing an external program skip themselves when it cannot
 * be found.
 */
#include "platform/uQrCode.h"
#include "tests/support/uTestFolders.h"
#include "users/uTotp.h"
#include "uUserTestSupport.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

namespace {

// Thirty-two Base32 characters give 160 bits, the twenty bytes used by the published SHA-1 vectors
// below.
const QString KRfcKey = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"); // "12345678901234567890"

QDateTime Utc(int64_t ASeconds) { return QDateTime::fromSecsSinceEpoch(ASeconds, Qt::UTC); }

// Runs a test oracle; its trimmed standard output, or an empty text when it failed.
QString RunTool(const QString& AProgram, const QStringList& AArguments) {
  // A timeout, a crash or a non-zero exit all give an empty text, so each caller's size or
  // equality check fails instead of the test hanging.
  QProcess process;
  process.start(AProgram, AArguments);
  if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return QString();
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(Totp, Base32MatchesTheRfcVectorsWithoutPadding) {
  const struct {
    const char* Plain;
    const char* Encoded;
    const char* Padded;
  } cases[] = {{"", "", ""},
               {"f", "MY", "MY======"},
               {"fo", "MZXQ", "MZXQ===="},
               {"foo", "MZXW6", "MZXW6==="},
               {"foob", "MZXW6YQ", "MZXW6YQ="},
               {"fooba", "MZXW6YTB", "MZXW6YTB"},
               {"foobar", "MZXW6YTBOI", "MZXW6YTBOI======"}};
  // Each case is decoded both with and without padding, so trailing '=' must be ignored rather
  // than required.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Plain);
    EXPECT_EQ(TTotp::Base32Encode(QByteArray(c.Plain)), QString::fromLatin1(c.Encoded));
    EXPECT_EQ(TTotp::Base32Decode(QString::fromLatin1(c.Encoded)), QByteArray(c.Plain));
    EXPECT_EQ(TTotp::Base32Decode(QString::fromLatin1(c.Padded)), QByteArray(c.Plain));
  }
  const QByteArray twenty = QByteArray::fromHex("00ff10ef2080ab55aa01fe7f8e3c5d6e7a9b0c1d");
  const QString encoded = TTotp::Base32Encode(twenty);
  // Twenty bytes are 160 bits, exactly 32 five-bit groups, so no padding is needed and none may
  // appear.
  EXPECT_EQ(encoded.size(), 32);
  EXPECT_FALSE(encoded.contains(QLatin1Char('=')));
  EXPECT_EQ(TTotp::Base32Decode(encoded), twenty);
  // Case, spaces, tabs, dashes and padding anywhere do not matter.
  EXPECT_EQ(TTotp::Base32Decode(QStringLiteral("gezd gnbv\tgy3t-qojq geZDGNBVGY3TQOJQ==")),
            QByteArray("12345678901234567890"));
  // A text holding only separators and padding decodes to no bytes rather than throwing.
  EXPECT_EQ(TTotp::Base32Decode(QStringLiteral(" -= ")), QByteArray());
}

TEST(Totp, Base32RefusesCharactersOutsideTheAlphabet) {
  // Digits 0, 1, 8 and 9 are outside the Base32 alphabet, as are non-ASCII letters and '+'.
  for (const QString& bad : {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("9"),
                            QStringLiteral("ą"), QStringLiteral("+")}) {
    try {
      TTotp::Base32Decode(QStringLiteral("MZXW") + bad + QStringLiteral("6YQ"));
      ADD_FAILURE() << bad.toStdString();
    } catch (const ETotpError& E) {
      // The message quotes the offending character upper-cased, so the lowercase 'ą' is reported
      // as 'Ą'.
      EXPECT_EQ(E.Message(), QStringLiteral("Niepoprawny znak „") + bad.toUpper() +
                                 QStringLiteral("” w kluczu aplikacji uwierzytelniającej."));
    }
  }
  // IsValidSecret reports the same fault as false instead of throwing.
  EXPECT_FALSE(TTotp::IsValidSecret(QStringLiteral("MZXW1")));
}

TEST(Totp, SecretsValidityAndDisplayForm) {
  const QString secret = TTotp::NewSecret();
  // New secrets are 20 random bytes, so 32 characters; two calls differing is expected but not
  // strictly guaranteed.
  EXPECT_EQ(secret.size(), 32);
  EXPECT_EQ(TTotp::Base32Decode(secret).size(), 20);
  EXPECT_NE(TTotp::NewSecret(), secret);
  EXPECT_TRUE(TTotp::IsValidSecret(secret));
  // The lower bound is 10 bytes: 16 characters carry 80 bits, while 15 carry 75 bits, only 9 whole
  // bytes.
  EXPECT_TRUE(TTotp::IsValidSecret(KRfcKey.left(16)));  // 10 bytes
  EXPECT_FALSE(TTotp::IsValidSecret(KRfcKey.left(15))); // 9 bytes
  EXPECT_FALSE(TTotp::IsValidSecret(QString()));
  // FormatSecret drops whitespace, upper-cases, and splits into groups of four, leaving a shorter
  // last group as with ABCD E.
  EXPECT_EQ(TTotp::FormatSecret(QStringLiteral("gezd gnbvgy3tqojqGEZDGNBVGY3TQOJQ")),
            QStringLiteral("GEZD GNBV GY3T QOJQ GEZD GNBV GY3T QOJQ"));
  EXPECT_EQ(TTotp::FormatSecret(QStringLiteral("ABCDE")), QStringLiteral("ABCD E"));
  EXPECT_EQ(TTotp::FormatSecret(QString()), QString());
}

TEST(Totp, CodesFollowTheHotpAndTotpVectors) {
  // HOTP, RFC 4226 appendix D: a step number is a counter.
  const char* hotp[] = {"755224", "287082", "359152", "969429", "338314",
                        "254676", "287922", "162583", "399871", "520489"};
  // Passing a plain counter as the step shows CodeAt is HOTP, with TOTP only supplying the
  // counter.
  for (int counter = 0; counter < 10; ++counter)
    EXPECT_EQ(TTotp::CodeAt(KRfcKey, counter, 6), QString::fromLatin1(hotp[counter])) << counter;
  // TOTP, RFC 6238 appendix B, the SHA-1 rows (8 digits).
  const struct {
    int64_t Time;
    int64_t Step;
    const char* Code;
  } totp[] = {{59, 1, "94287082"},
              {1111111109, 0x23523EC, "07081804"},
              {1111111111, 0x23523ED, "14050471"},
              {1234567890, 0x273EF07, "89005924"},
              {2000000000, 0x3F940AA, "69279037"},
              {20000000000, 0x27BC86AA, "65353130"}};
  for (const auto& row : totp) {
    // The step is whole seconds divided by 30, e.g. 1111111109 / 30 = 37037036.96, kept as
    // 37037036, which is 0x23523EC.
    EXPECT_EQ(TTotp::TimeStep(Utc(row.Time)), row.Step);
    EXPECT_EQ(TTotp::CodeAt(KRfcKey, TTotp::TimeStep(Utc(row.Time)), 8), QString::fromLatin1(row.Code)) << row.Time;
  }
  // Leading zeros stay: "07081804" as 6 digits.
  EXPECT_EQ(TTotp::CodeAt(KRfcKey, 0x23523EC, 6), QStringLiteral("081804"));
  // 29.999 s still lies in step 0, so milliseconds do not round the step up.
  EXPECT_EQ(TTotp::TimeStep(QDateTime::fromMSecsSinceEpoch(29999, Qt::UTC)), 0);
  // Times before the epoch give negative steps; 31 s before it maps to step -1 here.
  EXPECT_EQ(TTotp::TimeStep(Utc(-31)), -1);
  try {
    // A key with only separators and padding decodes to nothing and is rejected with a missing-key
    // error rather than yielding a code.
    TTotp::CodeAt(QStringLiteral(" = "), 1, 6);
    ADD_FAILURE();
  } catch (const ETotpError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Brak klucza aplikacji uwierzytelniającej."));
  }
}

TEST(Totp, CodesAgreeWithOathtool) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("oathtool"));
  if (tool.isEmpty()) GTEST_SKIP() << "oathtool is not installed";
  // A fixed seed keeps the sampled times reproducible, while the secrets are fresh each run.
  QRandomGenerator random(20260423);
  for (int i = 0; i < 12; ++i) {
    const QString secret = TTotp::NewSecret();
    const auto seconds = static_cast<int64_t>(random.bounded(4102444800.0));
    const QString expected =
        RunTool(tool, {QStringLiteral("--totp"), QStringLiteral("--base32"),
                       QStringLiteral("--now=@%1").arg(seconds), secret});
    ASSERT_EQ(expected.size(), 6);
    // CodeAt without a digit count yields six digits, the length the external tool prints by
    // default.
    EXPECT_EQ(TTotp::CodeAt(secret, TTotp::TimeStep(Utc(seconds))), expected) << secret.toStdString() << " @" << seconds;
  }
}

TEST(Totp, NormalizeAndCompareCodes) {
  const struct {
    const char* Typed;
    const char* Digits;
  } cases[] = {{"123456", "123456"}, {"123 456", "123456"}, {"123-456", "123456"}, {"\t1234-5678 ", "12345678"},
               {"12a456", ""},       {"123.456", ""},       {"", ""},              {"١٢٣", ""}};
  // Only ASCII digits survive; spaces, tabs and dashes are dropped, and any other character,
  // including non-ASCII digits, empties the result.
  for (const auto& c : cases)
    EXPECT_EQ(TTotp::NormalizeCode(QString::fromUtf8(c.Typed)), QString::fromLatin1(c.Digits)) << c.Typed;
  EXPECT_TRUE(TTotp::SameCode(QStringLiteral("012345"), QStringLiteral("012345")));
  EXPECT_FALSE(TTotp::SameCode(QStringLiteral("012345"), QStringLiteral("012346")));
  EXPECT_FALSE(TTotp::SameCode(QStringLiteral("912345"), QStringLiteral("012345")));
  // Codes of different lengths never match, even when one is a prefix of the other.
  EXPECT_FALSE(TTotp::SameCode(QStringLiteral("01234"), QStringLiteral("012345")));
  // Two empty codes compare equal, so callers must reject empty input before comparing.
  EXPECT_TRUE(TTotp::SameCode(QString(), QString()));
}

TEST(Totp, VerifyAcceptsThreeStepsAndNeverAStepAlreadyUsed) {
  const QDateTime now = Utc(1234567890);
  const int64_t t = TTotp::TimeStep(now);
  const QString current = TTotp::CodeAt(KRfcKey, t);
  // The output argument starts at a sentinel to show that each call overwrites it.
  int64_t matched = -5;
  EXPECT_TRUE(TTotp::VerifyCode(KRfcKey, current, now, 0, matched));
  EXPECT_EQ(matched, t);
  // Passing the matched step as the last used step refuses the same code; the output is then reset
  // to 0.
  EXPECT_FALSE(TTotp::VerifyCode(KRfcKey, current, now, matched, matched)); // replay
  EXPECT_EQ(matched, 0);
  // The previous and the next steps are accepted, nothing further.
  EXPECT_TRUE(TTotp::VerifyCode(KRfcKey, TTotp::CodeAt(KRfcKey, t - 1), now, 0, matched));
  EXPECT_EQ(matched, t - 1);
  EXPECT_TRUE(TTotp::VerifyCode(KRfcKey, TTotp::CodeAt(KRfcKey, t + 1), now, 0, matched));
  EXPECT_EQ(matched, t + 1);
  EXPECT_FALSE(TTotp::VerifyCode(KRfcKey, TTotp::CodeAt(KRfcKey, t - 2), now, 0, matched));
  EXPECT_FALSE(TTotp::VerifyCode(KRfcKey, TTotp::CodeAt(KRfcKey, t + 2), now, 0, matched));
  // Once the current step is used, the previous step's code is refused.
  EXPECT_FALSE(TTotp::VerifyCode(KRfcKey, TTotp::CodeAt(KRfcKey, t - 1), now, t, matched));
  // Separators are fine; letters, 7 digits, short keys are refused without an exception.
  EXPECT_TRUE(TTotp::VerifyCode(KRfcKey, current.left(3) + QStringLiteral(" ") + current.mid(3), now, 0, matched));
  EXPECT_TRUE(TTotp::VerifyCode(KRfcKey, current.left(3) + QStringLiteral("-") + current.mid(3), now, 0, matched));
  EXPECT_FALSE(TTotp::VerifyCode(KRfcKey, current.left(5) + QStringLiteral("x"), now, 0, matched));
  // A seven-digit input is refused, as the compared length must equal the code's.
  EXPECT_FALSE(TTotp::VerifyCode(KRfcKey, current + QStringLiteral("1"), now, 0, matched));
  const QString shortKey = KRfcKey.left(15);
  // A 9-byte key is refused by VerifyCode, which returns false where CodeAt still produces a code.
  EXPECT_FALSE(TTotp::VerifyCode(shortKey, TTotp::CodeAt(shortKey, t), now, 0, matched));
  EXPECT_FALSE(TTotp::VerifyCode(QString(), QStringLiteral("000000"), now, 0, matched));
  // Zeros are outside the Base32 alphabet, so this key would make decoding throw; VerifyCode
  // returns false instead.
  EXPECT_FALSE(TTotp::VerifyCode(QStringLiteral("0000000000000000"), QStringLiteral("000000"), now, 0, matched));
}

TEST(Totp, ProvisioningUriIsExact) {
  // Letters, digits and -._~ stay; other characters become upper-case %XX escapes of their UTF-8
  // bytes, with space as %20, not '+'.
  EXPECT_EQ(TTotp::UrlEncode(QStringLiteral("Aa0-._~ +@:/łż")),
            QStringLiteral("Aa0-._~%20%2B%40%3A%2F%C5%82%C5%BC"));
  EXPECT_EQ(TTotp::ProvisioningUri(QStringLiteral(" QEL Software "), QStringLiteral("jan@magazyn"),
                                   QStringLiteral("gezd gnbv gy3t qojq")),
            QStringLiteral("otpauth://totp/QEL%20Software:jan%40magazyn?secret=GEZDGNBVGY3TQOJQ&issuer=QEL%20Software"
                           "&algorithm=SHA1&digits=6&period=30"));
  // The issuer and account are trimmed and lose their colons, since a colon separates them in the
  // label.
  EXPECT_EQ(TTotp::ProvisioningUri(QStringLiteral("Q:EL"), QStringLiteral(" ja:n "), QStringLiteral("MY")),
            QStringLiteral("otpauth://totp/QEL:jan?secret=MY&issuer=QEL&algorithm=SHA1&digits=6&period=30"));
}

TEST(Totp, QrCodeOfTheUriReadsBack) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
  if (tool.isEmpty()) GTEST_SKIP() << "zbarimg is not installed";
  const QString uri = TTotp::ProvisioningUri(QStringLiteral("QEL Software"), QStringLiteral("Łukasz@magazyn"),
                                             TTotp::NewSecret());
  const TQrCode code = TQrCode::Encode(uri);
  ASSERT_FALSE(code.IsEmpty());
  // The image is scaled to exactly the requested square size.
  const QImage image = code.ToImage(180);
  EXPECT_EQ(image.width(), 180);
  EXPECT_EQ(image.height(), 180);
  // The quiet zone is white.
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
  TTestFolder folder;
  const QString path = folder.File(QStringLiteral("qr.png"));
  ASSERT_TRUE(image.save(path));
  EXPECT_EQ(RunTool(tool, {QStringLiteral("--raw"), QStringLiteral("-q"), path}), uri);
  EXPECT_THROW(TQrCode::Encode(QString()), EQrCode);
  // Empty text and text beyond the symbol's capacity both throw rather than producing an empty
  // code.
  EXPECT_THROW(TQrCode::Encode(QString(8000, QLatin1Char('x'))), EQrCode);
}

TEST(Totp, RecoveryCodesAndTheirHash) {
  const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{4}$"));
  QSet<QString> seen;
  for (int i = 0; i < 50; ++i) {
    const QString code = TTotp::NewRecoveryCode();
    ASSERT_TRUE(form.match(code).hasMatch()) << code.toStdString();
    seen.insert(code);
  }
  // Fifty draws from eight digits should hardly ever collide; allowing a few repeats keeps the
  // check stable.
  EXPECT_GT(seen.size(), 45);
  const QString expected = QString::fromLatin1(
      QCryptographicHash::hash(QByteArrayLiteral("12345678"), QCryptographicHash::Sha256).toHex());
  // The hash is SHA-256 in lower-case hex over the eight digits alone, so dashes and spaces do not
  // change it.
  EXPECT_EQ(TTotp::RecoveryCodeHash(QStringLiteral("1234-5678")), expected);
  EXPECT_EQ(TTotp::RecoveryCodeHash(QStringLiteral("12345678")), expected);
  EXPECT_EQ(TTotp::RecoveryCodeHash(QStringLiteral(" 1234 5678 ")), expected);
  // Seven digits or a letter give an empty hash instead of throwing.
  EXPECT_EQ(TTotp::RecoveryCodeHash(QStringLiteral("1234-567")), QString());
  EXPECT_EQ(TTotp::RecoveryCodeHash(QStringLiteral("1234-567a")), QString());
}
