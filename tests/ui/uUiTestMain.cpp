// Test main of the UI tests: an offscreen 1920 x 1080 screen at 96 dpi (another size where the build
// defines VARENTA_TEST_SCREEN_WIDTH and VARENTA_TEST_SCREEN_HEIGHT), and the user settings store in a
// temporary folder, never the real user's.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifndef VARENTA_TEST_SCREEN_WIDTH
#define VARENTA_TEST_SCREEN_WIDTH 1920
#define VARENTA_TEST_SCREEN_HEIGHT 1080
#endif

int main(int argc, char** argv) {
  QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/varenta-ui-test-XXXXXX"));
  if (!scratch.isValid()) return 2;
  const QString screen = scratch.filePath(QStringLiteral("screen.json"));
  QFile file(screen);
  if (!file.open(QIODevice::WriteOnly)) return 2;
  file.write(QStringLiteral(R"({"screens":[{"name":"Test","x":0,"y":0,"width":%1,"height":%2,)"
                            R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                 .arg(VARENTA_TEST_SCREEN_WIDTH)
                 .arg(VARENTA_TEST_SCREEN_HEIGHT)
                 .toUtf8());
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
