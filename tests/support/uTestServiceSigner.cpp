/*
 * Signs test payloads into tokens with a fixed key pair read from PEM fixtures in the test support
 * folder. Each key is converted by TServiceSignature once per process and cached, and Token uses
 * the default key id unless given another.
 */
#include "tests/support/uTestServiceSigner.h"

#include "service/uServiceSignature.h"

#include <QFile>

#include <stdexcept>

namespace {

QString ReadText(const QString& APath) {
  QFile file(APath);
  // A missing fixture throws rather than signing with an empty key.
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing test key " + APath.toStdString());
  return QString::fromLatin1(file.readAll());
}

} // namespace

QString TTestServiceSigner::KeyId() { return QStringLiteral("varenta-test"); }

QString TTestServiceSigner::PrivateKeyPemPath() {
  return QStringLiteral(VARENTA_TEST_SUPPORT_DIR "/fixtures/service_test_key.pem");
}

QString TTestServiceSigner::PublicKeyPemPath() {
  return QStringLiteral(VARENTA_TEST_SUPPORT_DIR "/fixtures/service_test_key_pub.pem");
}

QByteArray TTestServiceSigner::PrivateKey() {
  // The static is initialised on the first call only, so the file is read once per process.
  static const QByteArray key = TServiceSignature::PrivateKeyFromPem(ReadText(PrivateKeyPemPath()));
  return key;
}

QByteArray TTestServiceSigner::PublicKey() {
  static const QByteArray key = TServiceSignature::PublicKeyFromPem(ReadText(PublicKeyPemPath()));
  return key;
}

QString TTestServiceSigner::Token(const QByteArray& APayload) { return Token(APayload, KeyId()); }

QString TTestServiceSigner::Token(const QByteArray& APayload, const QString& AKeyId) {
  return TServiceSignature::CreateToken(APayload, PrivateKey(), AKeyId);
}
