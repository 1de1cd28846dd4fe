// Test main of the UI tests: an offscreen 1920 x 1080 screen at 96 dpi, and the user settings store in a
// temporary folder, never the real user's.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/varenta-ui-test-XXXXXX"));
  if (!scratch.isValid()) return 2;
  const QString screen = scratch.filePath(QStringLiteral("screen.json"));
  QFile file(screen);
  if (!file.open(QIODevice::WriteOnly)) return 2;
  file.write(R"({"screens":[{"name":"Test","x":0,"y":0,"width":1920,"height":1080,)"
             R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
  file.close();
  const QString config = scratch.filePath(QStringLiteral("config"));
  QDir().mkpath(config);
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + QFile::encodeName(screen));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
  qputenv("VARENTA_TEST", "1");
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
