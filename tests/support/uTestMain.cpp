// Test main: a QApplication under the offscreen platform, so logic and window tests share one host.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("VARENTA_TEST", "1");
  // A fixed installation secret for tests that encrypt with it (never a real installation's).
  if (qEnvironmentVariableIsEmpty("VARENTA_FILE_SECRET"))
    qputenv("VARENTA_FILE_SECRET", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
