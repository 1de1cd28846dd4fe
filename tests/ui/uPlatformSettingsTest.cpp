/*
 * Tests the platform settings wrapper against the raw settings file of the test run. ReadInteger
 * accepts only whole numbers that fit an int, and ReadString only single values. Subkeys given as
 * paths keep separate groups, and both slash styles in a subkey name reach the same group.
 */
#include "platform/uPlatformSettings.h"
#include "uUiTestSupport.h"

#include <QStandardPaths>

namespace {

class PlatformSettingsTest : public TUiTest {};

TEST_F(PlatformSettingsTest, ValuesOfAnotherTypeReadAsAbsent) {
  auto raw = RawSettings();
  // 125 and -1 read back as integers. Text, a number with a leading space, a number too large for
  // an int, a list and a missing name all read as absent.
  raw->setValue(QStringLiteral("Number"), 125);
  raw->setValue(QStringLiteral("Negative"), -1);
  raw->setValue(QStringLiteral("Word"), QStringLiteral("abc"));
  raw->setValue(QStringLiteral("Padded"), QStringLiteral(" 12"));
  raw->setValue(QStringLiteral("Huge"), QStringLiteral("99999999999"));
  raw->setValue(QStringLiteral("List"), QStringList{QStringLiteral("1"), QStringLiteral("2")});
  raw->sync();
  const TPlatformSettings settings;
  EXPECT_EQ(settings.ReadInteger(QStringLiteral("Number")), 125);
  EXPECT_EQ(settings.ReadInteger(QStringLiteral("Negative")), -1);
  for (const char* name : {"Word", "Padded", "Huge", "List", "Missing"})
    EXPECT_EQ(settings.ReadInteger(QLatin1String(name)), std::nullopt) << name;
  EXPECT_EQ(settings.ReadString(QStringLiteral("Word")), QStringLiteral("abc"));
  // A list is not a single string, so ReadString reports it as absent too.
  EXPECT_EQ(settings.ReadString(QStringLiteral("List")), std::nullopt);
  EXPECT_EQ(settings.ReadString(QStringLiteral("Missing")), std::nullopt);
  EXPECT_TRUE(settings.ValueExists(QStringLiteral("Word")));
  EXPECT_FALSE(settings.ValueExists(QStringLiteral("Missing")));
}

TEST_F(PlatformSettingsTest, SubkeysKeepTheirOwnValuesInTheTestFolder) {
  TPlatformSettings base;
  TPlatformSettings closing(QStringLiteral("Zamykanie"));
  // The backslash in the subkey name acts as a path separator, the same as the forward slash used
  // to read it below.
  TPlatformSettings window(QStringLiteral("Okna\\TfrmOne"));
  ASSERT_TRUE(base.WriteInteger(QStringLiteral("SkalaOkien"), 150));
  ASSERT_TRUE(closing.WriteInteger(QStringLiteral("BezczynnoscMinuty"), 30));
  ASSERT_TRUE(window.WriteString(QStringLiteral("Pozycja"), QStringLiteral("1,2,3,4")));

  const TPlatformSettings reread(QStringLiteral("Zamykanie"));
  EXPECT_EQ(reread.ReadInteger(QStringLiteral("BezczynnoscMinuty")), 30);
  EXPECT_EQ(reread.ReadInteger(QStringLiteral("SkalaOkien")), std::nullopt);
  EXPECT_EQ(TPlatformSettings(QStringLiteral("Okna/TfrmOne")).ReadString(QStringLiteral("Pozycja")),
            QStringLiteral("1,2,3,4"));
  // The root lists only its own value names and its two subgroups by name; values inside the
  // subkeys are not among them.
  EXPECT_EQ(TPlatformSettings().ValueNames(), QStringList{QStringLiteral("SkalaOkien")});
  EXPECT_EQ(TPlatformSettings().KeyNames(), (QStringList{QStringLiteral("Okna"), QStringLiteral("Zamykanie")}));

  // DeleteValue succeeds, and the value is gone when the key is opened afresh.
  ASSERT_TRUE(closing.DeleteValue(QStringLiteral("BezczynnoscMinuty")));
  EXPECT_FALSE(TPlatformSettings(QStringLiteral("Zamykanie")).ValueExists(QStringLiteral("BezczynnoscMinuty")));
  // The store of this run lives in the temporary config folder of the test main.
  const QString file = RawSettings()->fileName();
  EXPECT_TRUE(file.startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")))) << file.toStdString();
  EXPECT_TRUE(file.endsWith(QStringLiteral("QEL Software/Varenta.ini"))) << file.toStdString();
}

}  // namespace
