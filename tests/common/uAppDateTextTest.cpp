/*
 * Tests TAppDateText, which writes serial dates (whole days from 30 December 1899, the time as a
 * fraction), QDate and QDateTime values through pattern letters held in TDateFormatSettings.
 * Settings builds those settings with Polish month and day names and a chosen short date and time
 * format. The tests cover deriving a month format, day 0 meaning no date, rounding to the minute,
 * the pattern letters, and the process-wide settings and their derivation from a QLocale.
 */
#include "common/uAppDateText.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <ostream>

// gtest uses this PrintTo for QString values, so a failed expectation shows the text in quotes
// rather than raw bytes.
inline void PrintTo(const QString& AText, std::ostream* AStream) { *AStream << '"' << AText.toStdString() << '"'; }

namespace {

// 9 February 2026 as a serial date.
constexpr double Feb9 = 46062;

// The short time format defaults to hh:nn, where nn is the minute.
TDateFormatSettings Settings(const QString& AShortDate, const QString& AShortTime = QStringLiteral("hh:nn")) {
  TDateFormatSettings S;
  S.ShortDateFormat = AShortDate;
  S.ShortTimeFormat = AShortTime;
  S.LongMonthNames = {"styczeń", "luty", "marzec", "kwiecień", "maj", "czerwiec", "lipiec", "sierpień", "wrzesień",
                      "październik", "listopad", "grudzień"};
  S.ShortMonthNames = {"sty", "lut", "mar", "kwi", "maj", "cze", "lip", "sie", "wrz", "paź", "lis", "gru"};
  S.LongDayNames = {"poniedziałek", "wtorek", "środa", "czwartek", "piątek", "sobota", "niedziela"};
  S.ShortDayNames = {"pon", "wt", "śr", "czw", "pt", "sob", "niedz"};
  return S;
}

// MonthFormat drops the last run of day letters with the separator before it, e.g. yyyy.MM.dd.
// gives yyyy.MM.; when the result would lack a month or a year, as for dd.MM or an empty format,
// it falls back to mm/yyyy.
TEST(AppDateText, MonthFormatDropsTheDayWithItsSeparator) {
  struct TCase {
    const char* ShortDate;
    const char* Month;
  };
  const TCase Cases[] = {
      {"dd.MM.yyyy", "MM.yyyy"},   {"yyyy-MM-dd", "yyyy-MM"},   {"MM/dd/yyyy", "MM/yyyy"},
      {"d MMMM yyyy", "MMMM yyyy"}, {"yyyy.MM.dd.", "yyyy.MM."}, {"dd.MM.yy", "MM.yy"},
      {"DD-mm-YYYY", "mm-YYYY"},   {"d.M.yyyy", "M.yyyy"},      {"ddMMyyyy", "MMyyyy"},
      {"dd.MM", "mm/yyyy"},        {"yyyy-dd", "mm/yyyy"},      {"", "mm/yyyy"},
      {"dd.MM.yyyy dd", "dd.MM.yyyy"}, // the last day run goes, with the separator before it
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(TAppDateText::MonthFormat(Settings(QString::fromUtf8(C.ShortDate))), QString::fromUtf8(C.Month))
        << C.ShortDate;
}

// DateText gives no text for any value whose whole day is 0, but DateTimeText only for exactly 0.
// Negative values truncate toward zero: -0.99 is still day 0, while -1.25 is day -1 at 06:00. NaN,
// month 0 or 13 and year 0 give empty texts.
TEST(AppDateText, TextsOfDatesDateTimesAndMonths) {
  const TDateFormatSettings Pl = Settings(QStringLiteral("dd.MM.yyyy"));
  struct TCase {
    const char* What;
    QString Actual;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"date", TAppDateText::DateText(Feb9 + 0.75, Pl), "09.02.2026"},
      {"date of 0", TAppDateText::DateText(0.0, Pl), ""},
      {"date of a time on day 0", TAppDateText::DateText(0.5, Pl), ""},
      {"date of a negative time on day 0", TAppDateText::DateText(-0.99, Pl), ""},
      {"date of day -1", TAppDateText::DateText(-1.25, Pl), "29.12.1899"},
      {"date-time of 0", TAppDateText::DateTimeText(0.0, Pl), ""},
      {"date-time of a time on day 0", TAppDateText::DateTimeText(0.5, Pl), "30.12.1899 12:00"},
      {"date-time of day -1 at 6:00", TAppDateText::DateTimeText(-1.25, Pl), "29.12.1899 06:00"},
      {"date-time", TAppDateText::DateTimeText(Feb9 + 0.75, Pl), "09.02.2026 18:00"},
      {"date-time at midnight", TAppDateText::DateTimeText(Feb9, Pl), "09.02.2026 00:00"},
      {"a millisecond short of midnight rounds into the next day",
       TAppDateText::DateTimeText(Feb9 + 0.9999999999, Pl), "10.02.2026 00:00"},
      {"not a number", TAppDateText::DateTimeText(std::nan(""), Pl), ""},
      {"month", TAppDateText::MonthText(2026, 2, Pl), "02.2026"},
      {"month 13", TAppDateText::MonthText(2026, 13, Pl), ""},
      {"month 0", TAppDateText::MonthText(2026, 0, Pl), ""},
      {"year 0", TAppDateText::MonthText(0, 5, Pl), ""},
      {"month name", TAppDateText::MonthText(2026, 2, Settings("d MMMM yyyy")), "luty 2026"},
      {"year first", TAppDateText::MonthText(2026, 11, Settings("yyyy-MM-dd")), "2026-11"},
      {"fallback with the date separator", TAppDateText::MonthText(2026, 3, Settings("dd")), "03.2026"},
      {"QDateTime", TAppDateText::DateTimeText(QDateTime(QDate(2026, 2, 9), QTime(7, 5)), Pl), "09.02.2026 07:05"},
      {"invalid QDateTime", TAppDateText::DateTimeText(QDateTime(), Pl), ""},
      {"QDateTime on day 0", TAppDateText::DateText(QDateTime(QDate(1899, 12, 30), QTime(8, 0)), Pl), ""},
      {"QDateTime at 0", TAppDateText::DateTimeText(QDateTime(QDate(1899, 12, 30), QTime(0, 0)), Pl), ""},
      {"QDate", TAppDateText::DateText(QDate(2026, 2, 9), Pl), "09.02.2026"},
      {"invalid QDate", TAppDateText::DateText(QDate(), Pl), ""},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(C.Actual, QString::fromUtf8(C.Expected)) << C.What;
}

// m is the month unless it follows an hour, n is always the minute, '/' is written as the
// settings' date separator, z is milliseconds, am/pm and a/p switch to a 12-hour clock in the case
// written, ddddd and t are the short date and time, c adds seconds and drops the time at midnight,
// and quoted text is copied.
TEST(AppDateText, DelphiPatternLetters) {
  const TDateFormatSettings S = Settings(QStringLiteral("dd/mm/yyyy"));
  const QDateTime Morning(QDate(2026, 2, 9), QTime(7, 5, 3, 42));
  const QDateTime Evening(QDate(2026, 2, 9), QTime(19, 45, 0));
  const QDateTime Midnight(QDate(2026, 2, 9), QTime(0, 30));
  struct TCase {
    const char* Format;
    const QDateTime& Value;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"d.m.yy", Morning, "9.2.26"},
      {"dd/mm/yyyy", Morning, "09.02.2026"}, // "/" is the date separator
      {"hh:mm", Morning, "07:05"},           // mm right after an hour is the minute
      {"hh:mm:ss.zzz", Morning, "07:05:03.042"},
      {"h:n:s z", Morning, "7:5:3 42"},
      {"mm hh", Morning, "02 07"},
      {"hh dd mm", Morning, "07 09 02"}, // a day between: the month again
      {"HH:NN", Evening, "19:45"},
      {"h:nn am/pm", Evening, "7:45 pm"},
      {"h:nn AM/PM", Morning, "7:05 AM"},
      {"hh a/p", Midnight, "12 a"},
      {"h ampm", Evening, "7 PM"},
      {"ddd, d mmm", Morning, "pon, 9 lut"},
      {"dddd d mmmm", Morning, "poniedziałek 9 luty"},
      {"ddddd t", Morning, "09.02.2026 07:05"},
      {"'dnia' d \"mm\" m", Morning, "dnia 9 mm 2"},
      {"c", Morning, "09.02.2026 07:05:03"},
      {"c", QDateTime(QDate(2026, 2, 9), QTime(0, 0)), "09.02.2026"},
      {"yyy", Morning, "2026"},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(TAppDateText::FormatDateTime(QString::fromUtf8(C.Format), C.Value, S), QString::fromUtf8(C.Expected))
        << C.Format;
}

TEST(AppDateText, ProcessSettingsAndLocaleFormats) {
  // The process-wide settings are saved and put back so later tests see the defaults.
  const TDateFormatSettings Saved = TAppDateText::FormatSettings();
  TAppDateText::SetFormatSettings(Settings(QStringLiteral("yyyy-MM-dd"), QStringLiteral("hh:nn")));
  EXPECT_EQ(TAppDateText::DateTimeText(Feb9 + 0.5), QStringLiteral("2026-02-09 12:00"));
  EXPECT_EQ(TAppDateText::DateText(Feb9), QStringLiteral("2026-02-09"));
  EXPECT_EQ(TAppDateText::MonthText(2026, 2), QStringLiteral("2026-02"));
  TAppDateText::SetFormatSettings(Saved);

  // Qt's Polish formats: m (minute) becomes n, letters of other meaning stay text.
  const TDateFormatSettings Pl = TDateFormatSettings::FromLocale(QLocale(QLocale::Polish, QLocale::Poland));
  const QDateTime Value(QDate(2026, 2, 9), QTime(7, 5));
  EXPECT_EQ(TAppDateText::DateTimeText(Value, Pl),
            QLocale(QLocale::Polish, QLocale::Poland).toString(Value, QLocale::ShortFormat).simplified());
  EXPECT_EQ(TAppDateText::MonthText(2026, 2, Pl), QStringLiteral("02.2026"));
  // Index 1 is the second month, as the name lists start at 0.
  EXPECT_EQ(Pl.LongMonthNames.value(1), QString::fromUtf8("luty"));
}

} // namespace
