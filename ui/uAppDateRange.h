#pragma once
// A period of days with open ends and the named periods computed around a given day.
#include <QDate>
#include <QDateTime>
#include <QString>

enum TAppDateRangePreset {
  drpAll,
  drpThisMonth,
  drpLastMonth,
  drpThisQuarter,
  drpLastQuarter,
  drpThisYear,
  drpLastYear,
  drpCustom
};

// The text shown for a named period in the period choice.
QString AppDateRangePresetText(TAppDateRangePreset APreset);

struct TAppDateRange {
  QDate DateFrom; // first day; invalid: open start
  QDate DateTo;   // last day, inclusive; invalid: open end

  static TAppDateRange All() { return {}; }
  // Time parts are cut off; an invalid value stays an open end.
  static TAppDateRange Make(const QDateTime& ADateFrom, const QDateTime& ADateTo);
  static TAppDateRange Make(const QDate& ADateFrom, const QDate& ADateTo);
  // drpAll and drpCustom give all dates.
  static TAppDateRange ForPreset(TAppDateRangePreset APreset, const QDate& AToday);

  bool IsAll() const { return !DateFrom.isValid() && !DateTo.isValid(); }
  // All dates contain everything, also no date; a bounded range never contains no date.
  bool Contains(const QDateTime& ADate) const;
  bool Contains(const QDate& ADate) const;
  // "wszystkie daty", "od <date>", "do <date>" or "<date> - <date>" in the user's short date format.
  QString Text() const;

  friend bool operator==(const TAppDateRange&, const TAppDateRange&) = default;
};
