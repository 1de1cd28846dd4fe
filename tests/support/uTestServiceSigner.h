#pragma once
// The maker's service in tests: answers are signed with one fixed P-256 key pair (PEM fixtures made by
// openssl, tests only); the program under test is given its public key.
#include <QByteArray>
#include <QString>

class TTestServiceSigner {
public:
  // The key id the tokens carry unless told otherwise.
  static QString KeyId();
  static QString PrivateKeyPemPath();
  static QString PublicKeyPemPath();
  // X, Y and d (96 bytes); X and Y (64 bytes).
  static QByteArray PrivateKey();
  static QByteArray PublicKey();
  // A token over the payload, signed with the test key.
  static QString Token(const QByteArray& APayload);
  static QString Token(const QByteArray& APayload, const QString& AKeyId);
};
