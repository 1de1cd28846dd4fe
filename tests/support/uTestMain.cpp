// Test main: a QApplication under the offscreen platform, so logic and window tests share one host.
// The user settings store and the XDG folders point into a temporary folder, never the real user's.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("VARENTA_TEST", "1");
  // A fixed installation secret for tests that encrypt with it (never a real installation's).
  if (qEnvironmentVariableIsEmpty("VARENTA_FILE_SECRET"))
    qputenv("VARENTA_FILE_SECRET", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/varenta-test-home-XXXXXX"));
  if (!scratch.isValid()) return 2;
  const QString config = scratch.filePath(QStringLiteral("config"));
  const QString data = scratch.filePath(QStringLiteral("data"));
  QDir().mkpath(config);
  QDir().mkpath(data);
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
  qputenv("XDG_DATA_HOME", QFile::encodeName(data));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
