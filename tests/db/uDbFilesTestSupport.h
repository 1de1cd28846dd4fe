#pragma once
// Shared by the tests of the data folder, the encryption and the profiles file.
#include "tests/support/uTestEnvironment.h"
#include "db/uFileEncryption.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <sys/stat.h>

// The secret the fixtures were made with (fixtures/make_fixtures.py).
inline const QByteArray kTestSecretHex = "5c1e0f3a9b27d4e68a01f2c3b4d5e6f70819a2b3c4d5e6f708192a3b4c5d6e7f";

inline QByteArray TestSecret() { return QByteArray::fromHex(kTestSecretHex); }

inline QString FixturePath(const char* AName) {
  return QStringLiteral(VARENTA_TEST_DATA_DIR "/fixtures/") + QString::fromLatin1(AName);
}

// Tests that use the installation's secret: it is the fixtures' secret, handed over through the
// environment, and Encrypt writes the lowest accepted iteration count.
class TWithTestSecret : public ::testing::Test {
protected:
  void SetUp() override { TFileEncryption::SetWriteIterations(TFileEncryption::MinIterations); }
  void TearDown() override { TFileEncryption::SetWriteIterations(TFileEncryption::DefaultIterations); }

private:
  TEnvOverride FSecret{"VARENTA_FILE_SECRET", kTestSecretHex};
};

// The message of an exception of type E thrown by AAction, or a failure naming what happened instead.
template <typename E, typename F>
QString MessageOf(F AAction) {
  try {
    AAction();
  } catch (const E& e) {
    return e.Message();
  }
  return QStringLiteral("(no exception)");
}

// The permission bits of a file (0600, 0644...); -1 when it cannot be looked at.
inline int FileMode(const QString& APath) {
  struct stat info;
  if (::stat(QFile::encodeName(APath).constData(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}
