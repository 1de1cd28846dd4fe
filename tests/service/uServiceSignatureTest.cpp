/*
 * Tests the ES256 token and key helpers of TServiceSignature: verification of malformed tokens,
 * key length and curve checks, token creation with escaped kid headers, key generation, Base64url
 * coding, PEM reading and writing, and interoperation with OpenSSL and python3-cryptography run as
 * child processes. Helpers in the anonymous namespace build tokens over chosen header bytes and
 * payload text, re-encode a raw 64-byte r||s signature as DER, and capture the message of a thrown
 * EServiceSignature. Most tests share the fixed key pair of TTestServiceSigner. The last two tests
 * need openssl and /usr/bin/python3 with the cryptography package, and their failures surface
 * through the expectations inside RunProcess.
 */
#include "service/uServiceSignature.h"

#include "tests/support/uTestFolders.h"
#include "tests/support/uTestServiceSigner.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using TS = TServiceSignature;

// The directory macro and the fixtures folder are joined by string literal concatenation at
// compile time.
QString Fixture(const char* AName) { return QStringLiteral(VARENTA_TEST_DATA_DIR "/fixtures/") + QLatin1String(AName); }

// The bytes are widened as Latin-1, so PEM text from disk compares character for character with
// the text the writer produces.
QString ReadText(const QString& APath) { return QString::fromLatin1(TTestFolder::Read(APath)); }

// A token over the given header bytes and payload part, signed with the test key unless a signature is given.
QString SignedToken(const QByteArray& AHeader, const QString& APayloadPart, const QByteArray* ASignature = nullptr) {
  // The payload part is used exactly as given, not re-encoded, so a case can carry a malformed
  // payload part under a signature that is correct for that exact text.
  const QString input = TS::Base64UrlEncode(AHeader) + QLatin1Char('.') + APayloadPart;
  // The signature covers the Latin-1 bytes of header.payload; a supplied signature replaces it
  // unchecked, which lets cases test wrong lengths and encodings.
  const QByteArray signature =
      ASignature ? *ASignature : TS::Sign(input.toLatin1(), TTestServiceSigner::PrivateKey());
  return input + QLatin1Char('.') + TS::Base64UrlEncode(signature);
}

// DER SEQUENCE of the two INTEGERs r and s, as most libraries write ECDSA signatures.
QByteArray DerSignature(const QByteArray& ARawSignature) {
  // Each half becomes a positive DER INTEGER. Surplus leading zeros are dropped, and a zero byte
  // is prepended when the top bit is set: a 32-byte r starting 0x9A becomes 02 21 00 9A…
  const auto integer = [](QByteArray AValue) {
    while (AValue.size() > 1 && AValue[0] == '\0' && !(AValue[1] & 0x80)) AValue.remove(0, 1);
    if (AValue[0] & 0x80) AValue.prepend('\0');
    return QByteArray(1, '\x02') + char(AValue.size()) + AValue;
  };
  // The first 32 bytes are r and the rest s. Each INTEGER is at most 35 bytes, so the body fits
  // the one-byte short length form.
  const QByteArray body = integer(ARawSignature.left(32)) + integer(ARawSignature.mid(32));
  return QByteArray(1, '\x30') + char(body.size()) + body;
}

// Other exception types propagate. "(no error)" makes a missing throw show up as a readable
// mismatch instead of a crash.
QString MessageOf(const std::function<void()>& ACall) {
  try {
    ACall();
  } catch (const EServiceSignature& E) {
    return E.Message();
  }
  return QStringLiteral("(no error)");
}

// Waits up to 30 seconds. On a timeout or nonzero exit the expectations record stderr but stdout
// is still returned, so callers follow with their own size or content checks.
QByteArray RunProcess(const QString& AProgram, const QStringList& AArguments) {
  QProcess process;
  process.start(AProgram, AArguments);
  EXPECT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
  return process.readAllStandardOutput();
}

// With -c, the arguments after the script text arrive in the script as sys.argv[1:].
QByteArray RunPython(const char* AScript, const QStringList& AArguments) {
  return RunProcess(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromLatin1(AScript)} + AArguments);
}

// Encoding the payload once gives every case identical payload text, so only the part under test
// differs.
const QByteArray KHeader = R"({"alg":"ES256"})";
const QString KPayloadPart = TS::Base64UrlEncode(R"({"wiadomosci":[1,2,3]})");

} // namespace

// Every defect must make VerifyToken return false rather than throw, and only the untouched token
// and a header with extra fields may pass.
TEST(TServiceSignature, TokenDefectsGiveFalse) {
  const QString good = SignedToken(KHeader, KPayloadPart);
  const QStringList parts = good.split(QLatin1Char('.'));
  const QByteArray rs = TS::Base64UrlDecode(parts[2]);
  const QByteArray der = DerSignature(rs);
  ASSERT_GT(der.size(), 64);
  // Short and long signatures fail on length. All-zero and all-0xFF signatures have the right
  // length, but their r and s lie outside the range valid for P-256.
  const QByteArray short63 = rs.left(63), long65 = rs + '\x01', zeros(64, '\0'), ones(64, '\xff');
  QString changed = good;
  // Index parts[0].size() is the first dot, so the third payload character is swapped between A
  // and B. The part stays valid Base64url but decodes to other bytes, so only the signature check
  // can reject it.
  changed[parts[0].size() + 3] = changed[parts[0].size() + 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

  struct TCase {
    const char* Name;
    QString Token;
    bool Valid;
  } cases[] = {
      {"the good token", good, true},
      {"two parts", parts[0] + QLatin1Char('.') + parts[1], false},
      {"four parts", good + QStringLiteral(".AAAA"), false},
      {"empty", QString(), false},
      // signed over the text as it stands, so only the encoding is at fault
      {"padding in the payload", SignedToken(KHeader, QStringLiteral("YQ==")), false},
      {"payload part of 4n+1", SignedToken(KHeader, QStringLiteral("YWJjZ")), false},
      {"blank in the payload", SignedToken(KHeader, QStringLiteral("YW Jj")), false},
      {"alg in lower case", SignedToken(R"({"alg":"es256"})", KPayloadPart), false},
      {"another algorithm", SignedToken(R"({"alg":"RS256"})", KPayloadPart), false},
      {"alg none", SignedToken(R"({"alg":"none"})", KPayloadPart), false},
      {"alg not a text", SignedToken(R"({"alg":256})", KPayloadPart), false},
      {"no alg", SignedToken(R"({"kid":"x"})", KPayloadPart), false},
      {"typ and kid before alg", SignedToken(R"({"typ":"JWT","kid":"k1","alg":"ES256"})", KPayloadPart), true},
      {"header an array", SignedToken(R"(["ES256"])", KPayloadPart), false},
      {"header a string", SignedToken(R"("ES256")", KPayloadPart), false},
      {"header not JSON", SignedToken("alg=ES256", KPayloadPart), false},
      {"header not UTF-8", SignedToken("{\"alg\":\"ES256\",\"x\":\"\xff\xfe\"}", KPayloadPart), false},
      {"signature of 63 bytes", SignedToken(KHeader, KPayloadPart, &short63), false},
      {"signature of 65 bytes", SignedToken(KHeader, KPayloadPart, &long65), false},
      {"DER signature", SignedToken(KHeader, KPayloadPart, &der), false},
      {"zero signature", SignedToken(KHeader, KPayloadPart, &zeros), false},
      {"signature of 0xFF", SignedToken(KHeader, KPayloadPart, &ones), false},
      {"one payload character changed", changed, false},
  };
  // Each case starts with a "stale" payload, which proves the output is cleared on rejection and
  // set to the decoded payload only on success.
  for (const TCase& c : cases) {
    QByteArray payload("stale");
    bool valid = false;
    EXPECT_NO_THROW(valid = TS::VerifyToken(c.Token, TTestServiceSigner::PublicKey(), payload)) << c.Name;
    EXPECT_EQ(valid, c.Valid) << c.Name;
    EXPECT_EQ(payload, c.Valid ? TS::Base64UrlDecode(KPayloadPart) : QByteArray()) << c.Name;
  }
}

// Unlike token defects, bad keys raise EServiceSignature.
TEST(TServiceSignature, KeyErrorsRaise) {
  const QString token = TTestServiceSigner::Token("x");
  QByteArray payload;
  // Prefixing 0x04 gives the 65-byte uncompressed point form, which is rejected because only the
  // bare 64-byte X||Y form is accepted.
  const QByteArray point = QByteArray(1, '\x04') + TTestServiceSigner::PublicKey();
  EXPECT_EQ(MessageOf([&] { TS::VerifyToken(token, point, payload); }),
            QString::fromUtf8("Nieprawidłowa długość klucza publicznego: 65 (oczekiwano 64 bajtów)."));
  // the length is checked before the token is looked at
  EXPECT_EQ(MessageOf([&] { TS::VerifyToken(QStringLiteral("a.b"), QByteArray(), payload); }),
            QString::fromUtf8("Nieprawidłowa długość klucza publicznego: 0 (oczekiwano 64 bajtów)."));

  QByteArray offCurve = TTestServiceSigner::PublicKey();
  // Flipping the lowest bit of Y gives a point that the test expects to lie off the curve.
  offCurve[63] = static_cast<char>(offCurve[63] ^ 1);
  // The message ends in an eight-digit hex code whose value is not pinned, so a pattern is matched
  // instead of fixed text.
  const QRegularExpression refused(
      QString::fromUtf8("^Nieprawidłowy klucz podpisu \\(punkt spoza krzywej P-256\\), kod 0x[0-9A-F]{8}\\.$"));
  // The all-zero and all-0xFF keys must fail with the same off-curve message as the flipped point.
  for (const QByteArray& key : {offCurve, QByteArray(64, '\0'), QByteArray(64, '\xff')}) {
    const QString message = MessageOf([&] { TS::VerifyToken(token, key, payload); });
    EXPECT_TRUE(refused.match(message).hasMatch()) << message.toStdString();
  }
  // Private keys are 96 bytes, so dropping one byte must fail the length check in both Sign and
  // PublicKeyOf.
  const QByteArray shortKey = TTestServiceSigner::PrivateKey().left(95);
  EXPECT_EQ(MessageOf([&] { TS::Sign("x", shortKey); }),
            QString::fromUtf8("Nieprawidłowa długość klucza prywatnego: 95 (oczekiwano 96 bajtów)."));
  EXPECT_EQ(MessageOf([&] { TS::PublicKeyOf(shortKey); }),
            QString::fromUtf8("Nieprawidłowa długość klucza prywatnego: 95 (oczekiwano 96 bajtów)."));
  // a private scalar of zero is no key
  QByteArray zeroScalar = TTestServiceSigner::PrivateKey();
  // Bytes 64 to 95 hold the private scalar after the 64-byte public point. Zeroing them leaves the
  // length valid, so the curve check has to catch it.
  zeroScalar.replace(64, 32, QByteArray(32, '\0'));
  EXPECT_TRUE(refused.match(MessageOf([&] { TS::Sign("x", zeroScalar); })).hasMatch());
}

// Created tokens must verify, return the payload unchanged and carry a header of exactly the
// expected ASCII bytes.
TEST(TServiceSignature, CreatedTokensVerifyAndCarryAnAsciiHeader) {
  // A non-ASCII UTF-8 payload shows the payload bytes pass through untouched.
  const QByteArray payload = QString::fromUtf8(R"({"tytuł":"Zażółć gęślą jaźń"})").toUtf8();
  struct TCase {
    QString KeyId;
    QByteArray Header;
  } cases[] = {
      {QString(), R"({"alg":"ES256"})"},
      {QString::fromUtf8("klucz-ą"), R"({"alg":"ES256","kid":"klucz-\u0105"})"},
      {QStringLiteral("a\"b\\c\n"), R"({"alg":"ES256","kid":"a\"b\\c\u000a"})"},
  };
  for (const TCase& c : cases) {
    const QString token = TS::CreateToken(payload, TTestServiceSigner::PrivateKey(), c.KeyId);
    QByteArray verified;
    EXPECT_TRUE(TS::VerifyToken(token, TTestServiceSigner::PublicKey(), verified));
    EXPECT_EQ(verified, payload);
    // Comparing decoded header bytes pins both the field order and the escaping.
    EXPECT_EQ(TS::Base64UrlDecode(token.section(QLatin1Char('.'), 0, 0)), c.Header);
    EXPECT_EQ(TS::TokenKeyId(token), c.KeyId);
  }
  // A kid that is not a string, or text that is not a token, gives an empty key id rather than an
  // error.
  EXPECT_EQ(TS::TokenKeyId(SignedToken(R"({"alg":"ES256","kid":7})", KPayloadPart)), QString());
  EXPECT_EQ(TS::TokenKeyId(QStringLiteral("not a token")), QString());
  // an empty payload is a payload too
  QByteArray verified("stale");
  // A token over zero bytes must verify and clear the stale output.
  EXPECT_TRUE(TS::VerifyToken(TTestServiceSigner::Token(QByteArray()), TTestServiceSigner::PublicKey(), verified));
  EXPECT_TRUE(verified.isEmpty());
}

TEST(TServiceSignature, GeneratedKeysSignAndVerify) {
  QByteArray privateKey, publicKey;
  // The private key carries the public point in its first 64 bytes, and PublicKeyOf must derive
  // the same point.
  TS::GenerateKeyPair(privateKey, publicKey);
  ASSERT_EQ(privateKey.size(), 96);
  EXPECT_EQ(publicKey, privateKey.left(64));
  EXPECT_EQ(TS::PublicKeyOf(privateKey), publicKey);
  const QByteArray signature = TS::Sign("dane", privateKey);
  ASSERT_EQ(signature.size(), 64);
  EXPECT_TRUE(TS::Verify("dane", signature, publicKey));
  // A changed message or another public key must fail. A second generation must give a different
  // key.
  EXPECT_FALSE(TS::Verify("dane!", signature, publicKey));
  EXPECT_FALSE(TS::Verify("dane", signature, TTestServiceSigner::PublicKey()));
  QByteArray again, againPublic;
  TS::GenerateKeyPair(again, againPublic);
  EXPECT_NE(again, privateKey);
}

// Encoding drops padding, and decoding must succeed on each vector and replace the stale output.
TEST(TServiceSignature, Base64Url) {
  struct TCase {
    QByteArray Data;
    const char* Text;
  } vectors[] = {{"", ""},       {"f", "Zg"},         {"fo", "Zm8"},          {"foo", "Zm9v"},
                 {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "-_8"}};
  for (const TCase& v : vectors) {
    EXPECT_EQ(TS::Base64UrlEncode(v.Data), QLatin1String(v.Text));
    QByteArray data("stale");
    EXPECT_TRUE(TS::TryBase64UrlDecode(QLatin1String(v.Text), data)) << v.Text;
    EXPECT_EQ(data, v.Data);
  }
  QByteArray data;
  // "YQ" is two characters without padding and decodes to the single byte 'a'.
  EXPECT_TRUE(TS::TryBase64UrlDecode(QStringLiteral("YQ"), data));
  EXPECT_EQ(data, QByteArray(1, '\x61'));
  // Rejected inputs are padding, length 4n+1, the standard alphabet's + and /, whitespace, a
  // newline and a non-ASCII letter. Each failure must leave the output empty.
  for (const char* bad : {"a=", "Zg==", "Zm9vY", "+_8", "/_8", "Zm 8", "Zm8\n", "Zm\xc4\x85"}) {
    data = "stale";
    EXPECT_FALSE(TS::TryBase64UrlDecode(QString::fromUtf8(bad), data)) << bad;
    EXPECT_TRUE(data.isEmpty());
  }
  // The throwing decoder reports the same rejection as an exception.
  EXPECT_EQ(MessageOf([] { TS::Base64UrlDecode(QStringLiteral("a=")); }),
            QString::fromUtf8("Nieprawidłowy tekst Base64url."));
}

TEST(TServiceSignature, PemOfOpenSslKeysReadsAndWritesBackTheSameText) {
  const QString privatePem = ReadText(TTestServiceSigner::PrivateKeyPemPath());
  const QString publicPem = ReadText(TTestServiceSigner::PublicKeyPemPath());
  const QByteArray privateKey = TS::PrivateKeyFromPem(privatePem);
  const QByteArray publicKey = TS::PublicKeyFromPem(publicPem);
  ASSERT_EQ(privateKey.size(), 96);
  EXPECT_EQ(publicKey, privateKey.left(64));
  // The writers must reproduce OpenSSL's PEM text exactly, line breaks included.
  EXPECT_EQ(TS::PrivateKeyToPem(privateKey), privatePem);
  EXPECT_EQ(TS::PublicKeyToPem(publicKey), publicPem);
  // the section is found among other text, and the key in it is read with Windows line ends too
  QString framed = QStringLiteral("opis\r\n") + privatePem;
  // Surrounding text and CRLF line ends must not stop the section from being found and decoded.
  framed.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  EXPECT_EQ(TS::PrivateKeyFromPem(framed), privateKey);
}

TEST(TServiceSignature, PemErrors) {
  const QString privatePem = ReadText(TTestServiceSigner::PrivateKeyPemPath());
  const QString publicPem = ReadText(TTestServiceSigner::PublicKeyPemPath());
  const QString missingPrivate = QString::fromUtf8("Nieprawidłowy plik PEM - brak sekcji \"EC PRIVATE KEY\".");
  const QString missingPublic = QString::fromUtf8("Nieprawidłowy plik PEM - brak sekcji \"PUBLIC KEY\".");
  const QString badPrivate =
      QString::fromUtf8("Nieobsługiwany klucz prywatny - wymagany klucz EC P-256 (SEC1) z kluczem publicznym.");
  const QString badPublic = QString::fromUtf8("Nieobsługiwany klucz publiczny - wymagany klucz EC P-256.");
  const QString badBase64 = QString::fromUtf8("Nieprawidłowy plik PEM - błędne kodowanie Base64.");

  const QByteArray der = QByteArray::fromBase64(privatePem.section(QLatin1Char('\n'), 1, 3).toLatin1());
  ASSERT_EQ(der.size(), 121);
  const QByteArray publicDer = QByteArray::fromBase64(publicPem.section(QLatin1Char('\n'), 1, 2).toLatin1());
  ASSERT_EQ(publicDer.size(), 91);
  // Wraps DER as one Base64 line between BEGIN and END markers with the given label.
  const auto pem = [](const char* ALabel, const QByteArray& ADer) {
    return QStringLiteral("-----BEGIN %1-----\n%2\n-----END %1-----\n").arg(QLatin1String(ALabel), QLatin1String(ADer.toBase64()));
  };
  QString brokenBase64 = privatePem;
  // Offset 40 falls inside the Base64 body, past the BEGIN line, and '*' is not a Base64
  // character.
  brokenBase64.replace(40, 1, QLatin1Char('*'));
  // An END marker comes first and no END follows the BEGIN, so no complete PUBLIC KEY section
  // exists.
  const QString swapped = QStringLiteral("-----END PUBLIC KEY-----\n") + publicPem.section(QLatin1Char('\n'), 0, 2) + QLatin1Char('\n');

  struct TCase {
    const char* Name;
    bool Private;
    QString Pem;
    QString Message;
  } cases[] = {
      {"PKCS#8", true, ReadText(Fixture("pkcs8_key.pem")), missingPrivate},
      {"public key as private", true, publicPem, missingPrivate},
      {"no end marker", true, privatePem.section(QLatin1Char('\n'), 0, 3), missingPrivate},
      {"end before begin", false, swapped, missingPublic},
      {"P-384 private key", true, ReadText(Fixture("p384_key.pem")), badPrivate},
      {"P-384 public key", false, ReadText(Fixture("p384_pub.pem")), badPublic},
      {"shortened DER", true, pem("EC PRIVATE KEY", der.left(120)), badPrivate},
      {"changed middle part", true, pem("EC PRIVATE KEY", QByteArray(der).replace(40, 1, "\x05")), badPrivate},
      {"shortened public DER", false, pem("PUBLIC KEY", publicDer.left(90)), badPublic},
      {"nothing between the markers", false, QStringLiteral("-----BEGIN PUBLIC KEY-----END PUBLIC KEY-----"), badPublic},
      {"broken Base64", true, brokenBase64, badBase64},
  };
  // Each case goes to the reader chosen by its Private flag, and the whole message is compared.
  for (const TCase& c : cases) {
    const QString message = MessageOf([&] {
      if (c.Private) {
        TS::PrivateKeyFromPem(c.Pem);
      } else {
        TS::PublicKeyFromPem(c.Pem);
      }
    });
    EXPECT_EQ(message, c.Message) << c.Name;
  }
}

// OpenSSL's own signature, turned into r and s by python3-cryptography, verifies; its DER form does not.
TEST(TServiceSignature, OpenSslSignatureVerifies) {
  TTestFolder folder;
  const QString input = TS::Base64UrlEncode(R"({"alg":"ES256","kid":"zewnetrzny"})") + QLatin1Char('.') +
                        TS::Base64UrlEncode("{\"odpowiedz\":42}");
  const QString inputFile = folder.Write(QStringLiteral("input.txt"), input.toLatin1());
  const QString derFile = folder.File(QStringLiteral("signature.der"));
  // openssl dgst -sign writes a DER ECDSA signature over SHA-256 of the input file.
  RunProcess(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-sign"),
                                         TTestServiceSigner::PrivateKeyPemPath(), QStringLiteral("-out"), derFile, inputFile});
  const QByteArray der = TTestFolder::Read(derFile);
  ASSERT_FALSE(der.isEmpty());
  // The script turns the DER signature into r and s as fixed 32-byte big-endian values printed in
  // hex, the raw form tokens carry.
  const char* script = R"(
import sys
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature
r, s = decode_dss_signature(open(sys.argv[1], "rb").read())
sys.stdout.write((r.to_bytes(32, "big") + s.to_bytes(32, "big")).hex())
)";
  const QByteArray rs = QByteArray::fromHex(RunPython(script, {derFile}));
  ASSERT_EQ(rs.size(), 64);
  QByteArray payload;
  EXPECT_TRUE(TS::VerifyToken(input + QLatin1Char('.') + TS::Base64UrlEncode(rs), TTestServiceSigner::PublicKey(), payload));
  EXPECT_EQ(payload, QByteArray("{\"odpowiedz\":42}"));
  // The same signature in DER form must be rejected, so only the 64-byte raw form verifies.
  EXPECT_FALSE(TS::VerifyToken(input + QLatin1Char('.') + TS::Base64UrlEncode(der), TTestServiceSigner::PublicKey(), payload));
}

// Tokens from a freshly generated key must verify in python3-cryptography, which reads the key
// through PublicKeyToPem.
TEST(TServiceSignature, OurTokensVerifyInPythonCryptography) {
  QByteArray privateKey, publicKey;
  TS::GenerateKeyPair(privateKey, publicKey);
  TTestFolder folder;
  const QString keyFile = folder.Write(QStringLiteral("key.pem"), TS::PublicKeyToPem(publicKey).toLatin1());
  QStringList tokens;
  // The payloads are an empty object, 5000 bytes and non-ASCII UTF-8, all signed with a non-ASCII
  // key id.
  for (const QByteArray& payload : {QByteArray("{}"), QByteArray(5000, 'z'), QString::fromUtf8("żółw").toUtf8()})
    tokens << TS::CreateToken(payload, privateKey, QString::fromUtf8("kłucz"));
  // The fourth token is checked against the test signer's key file, passed as the second argument.
  tokens << TTestServiceSigner::Token("{\"a\":1}");
  // The script restores Base64 padding, rebuilds DER from r and s, and verifies over the
  // header.payload text. A failed verify raises, which exits nonzero and trips RunProcess. Each
  // decoded header is printed on its own line.
  const char* script = R"(
import base64, sys
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import encode_dss_signature
def b64(t): return base64.urlsafe_b64decode(t + "=" * (-len(t) % 4))
keys = [serialization.load_pem_public_key(open(p, "rb").read()) for p in sys.argv[1:3]]
for key, token in zip([keys[0]] * 3 + [keys[1]], sys.argv[3:]):
    header, payload, signature = token.split(".")
    sig = encode_dss_signature(int.from_bytes(b64(signature)[:32], "big"), int.from_bytes(b64(signature)[32:], "big"))
    key.verify(sig, (header + "." + payload).encode(), ec.ECDSA(hashes.SHA256()))
    print(b64(header).decode())
)";
  const QByteArray out = RunPython(script, QStringList{keyFile, TTestServiceSigner::PublicKeyPemPath()} + tokens);
  EXPECT_EQ(out, QByteArray("{\"alg\":\"ES256\",\"kid\":\"k\\u0142ucz\"}\n").repeated(3) +
                     "{\"alg\":\"ES256\",\"kid\":\"varenta-test\"}\n");
}
