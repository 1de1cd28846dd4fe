#pragma once
// Texts of dates, date-times and months in the user's regional format, empty where there is no date.
//
// Formats use the Delphi pattern letters (letter case does not matter): d dd (day), ddd dddd (day
// name), ddddd (short date), dddddd (long date), m mm (month; right after an hour the minute), mmm
// mmmm (month name), yy yyyy (year), h hh (hour), n nn (minute), s ss (second), z zzz (millisecond),
// am/pm a/p ampm (12-hour clock), t tt (short/long time), c (short date and, when not midnight, long
// time), "/" the date separator, ":" the time separator, text in '' or "" as it stands. Any other
// character is copied.
//
// A serial date-time counts whole days since 30 December 1899; its fraction is the time of day (for
// days before that date the fraction is taken without its sign). 0 means no date. The QDateTime forms
// treat an invalid value as 0 and format the date and time fields as they are (the caller converts a
// UTC value to local time first).
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

struct TDateFormatSettings {
  QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
  QString LongDateFormat = QStringLiteral("d MMMM yyyy");
  QString ShortTimeFormat = QStringLiteral("HH:mm");
  QString LongTimeFormat = QStringLiteral("HH:mm:ss");
  QChar DateSeparator = QLatin1Char('.');
  QChar TimeSeparator = QLatin1Char(':');
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");
  QStringList ShortMonthNames; // 12 names, January first; empty: the month number
  QStringList LongMonthNames;
  QStringList ShortDayNames; // 7 names, Monday first; empty: the day number of the week
  QStringList LongDayNames;

  // The formats and names of a locale, turned into the pattern letters above.
  static TDateFormatSettings FromLocale(const QLocale& ALocale);
};

class TAppDateText {
public:
  TAppDateText() = delete;

  // The process-wide settings: those of the default locale until start-up (or a test) sets others.
  static TDateFormatSettings FormatSettings();
  static void SetFormatSettings(const TDateFormatSettings& ASettings);

  // Empty when the value lies on day 0 (its whole days are 0); else the short date format.
  static QString DateText(double AValue);
  static QString DateText(double AValue, const TDateFormatSettings& ASettings);
  static QString DateText(const QDateTime& AValue);
  static QString DateText(const QDateTime& AValue, const TDateFormatSettings& ASettings);
  static QString DateText(const QDate& AValue);
  static QString DateText(const QDate& AValue, const TDateFormatSettings& ASettings);

  // Empty when the value is exactly 0; else the short date format, a space and the short time format.
  static QString DateTimeText(double AValue);
  static QString DateTimeText(double AValue, const TDateFormatSettings& ASettings);
  static QString DateTimeText(const QDateTime& AValue);
  static QString DateTimeText(const QDateTime& AValue, const TDateFormatSettings& ASettings);

  // Empty for a year of 0 or less or a month outside 1..12; else the first day of the month in
  // MonthFormat.
  static QString MonthText(int AYear, int AMonth);
  static QString MonthText(int AYear, int AMonth, const TDateFormatSettings& ASettings);

  // The short date format without its day and the day's separator; "mm/yyyy" when that leaves no
  // month or no year.
  static QString MonthFormat(const TDateFormatSettings& ASettings);

  // The value written in a format of the pattern letters above.
  static QString FormatDateTime(const QString& AFormat, const QDateTime& AValue, const TDateFormatSettings& ASettings);
};
