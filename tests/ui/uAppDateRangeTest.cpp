/*
 * Table-driven checks of TAppDateRange. ForPreset turns a preset and a today into the first and
 * last day of that period, while the all and custom presets give two null dates. Make, Text and
 * Contains are checked for open ends, null dates and times of day. The shared date format settings
 * are reset around the text checks and restored afterwards, since Text formats through them.
 */
#include "ui/uAppDateRange.h"

#include "common/uAppDateText.h"

#include <gtest/gtest.h>

namespace {
QDate D(int AYear, int AMonth, int ADay) { return QDate(AYear, AMonth, ADay); }
} // namespace

// Besides the plain presets, the rows cover edge cases. Last month from the 31st of March gives
// February with 28 or 29 days. Last month in January and last quarter in February roll back into
// the previous year. This quarter on the last day of March stays in the first quarter.
TEST(AppDateRange, PresetTable) {
  const struct {
    TAppDateRangePreset Preset;
    QDate Today, From, To;
  } cases[] = {
      {drpThisMonth, D(2026, 11, 27), D(2026, 11, 1), D(2026, 11, 30)},
      {drpLastMonth, D(2026, 11, 27), D(2026, 10, 1), D(2026, 10, 31)},
      {drpThisQuarter, D(2026, 11, 27), D(2026, 10, 1), D(2026, 12, 31)},
      {drpLastQuarter, D(2026, 11, 27), D(2026, 7, 1), D(2026, 9, 30)},
      {drpThisYear, D(2026, 11, 27), D(2026, 1, 1), D(2026, 12, 31)},
      {drpLastYear, D(2026, 11, 27), D(2025, 1, 1), D(2025, 12, 31)},
      {drpLastMonth, D(2026, 3, 31), D(2026, 2, 1), D(2026, 2, 28)},
      {drpLastMonth, D(2028, 3, 31), D(2028, 2, 1), D(2028, 2, 29)},
      {drpLastMonth, D(2026, 1, 15), D(2025, 12, 1), D(2025, 12, 31)},
      {drpLastQuarter, D(2026, 2, 10), D(2025, 10, 1), D(2025, 12, 31)},
      {drpThisQuarter, D(2026, 3, 31), D(2026, 1, 1), D(2026, 3, 31)},
      {drpAll, D(2026, 11, 27), QDate(), QDate()},
      {drpCustom, D(2026, 11, 27), QDate(), QDate()},
  };
  // Each row reports its preset and today on failure, so a failing case can be told apart.
  for (const auto& c : cases) {
    const TAppDateRange range = TAppDateRange::ForPreset(c.Preset, c.Today);
    EXPECT_EQ(range.DateFrom, c.From) << c.Preset << " " << c.Today.toString().toStdString();
    EXPECT_EQ(range.DateTo, c.To) << c.Preset << " " << c.Today.toString().toStdString();
  }
  EXPECT_EQ(AppDateRangePresetText(drpLastQuarter), QStringLiteral("Poprzedni kwartał"));
  EXPECT_EQ(AppDateRangePresetText(drpCustom), QStringLiteral("Inny zakres"));
}

TEST(AppDateRange, MakeContainsAndText) {
  // Text formats through global settings, so they are saved, set to defaults for predictable
  // output, and restored at the end for later tests.
  const TDateFormatSettings saved = TAppDateText::FormatSettings();
  TAppDateText::SetFormatSettings(TDateFormatSettings());
  // Make from date-times keeps only the dates, and a null end gives a range open at its end, shown
  // as "od …".
  const TAppDateRange open = TAppDateRange::Make(QDateTime(D(2026, 11, 27), QTime(15, 30)), QDateTime());
  EXPECT_EQ(open, TAppDateRange::Make(D(2026, 11, 27), QDate()));
  EXPECT_EQ(open.Text(), QStringLiteral("od 27.11.2026"));
  EXPECT_EQ(TAppDateRange::Make(QDate(), D(2026, 1, 2)).Text(), QStringLiteral("do 02.01.2026"));
  EXPECT_EQ(TAppDateRange::All().Text(), QStringLiteral("wszystkie daty"));

  const TAppDateRange november = TAppDateRange::Make(D(2026, 11, 1), D(2026, 11, 30));
  EXPECT_EQ(november.Text(), QStringLiteral("01.11.2026 - 30.11.2026"));
  // Only the all-dates range contains a null date or date-time; bounded and open ranges reject it.
  EXPECT_TRUE(TAppDateRange::All().Contains(QDateTime()));
  EXPECT_FALSE(november.Contains(QDateTime()));
  EXPECT_FALSE(open.Contains(QDate()));
  // The end bound covers its whole day, so 23:59 on the last day is still inside.
  EXPECT_TRUE(november.Contains(QDateTime(D(2026, 11, 30), QTime(23, 59))));
  EXPECT_TRUE(november.Contains(D(2026, 11, 1)));
  EXPECT_FALSE(november.Contains(D(2026, 10, 31)));
  EXPECT_FALSE(november.Contains(D(2026, 12, 1)));
  EXPECT_TRUE(open.Contains(D(2099, 1, 1)));
  EXPECT_FALSE(open.Contains(D(2026, 11, 26)));
  TAppDateText::SetFormatSettings(saved);
}
