/*
 * Supplies the preset captions and builds ranges from dates or date-times. It computes named
 * periods around a given day, tests membership and formats the range; an invalid date on either
 * side leaves that side open.
 */
#include "ui/uAppDateRange.h"

#include "common/uAppDateText.h"

QString AppDateRangePresetText(TAppDateRangePreset APreset) {
  switch (APreset) {
  case drpAll: return QStringLiteral("Wszystkie daty");
  case drpThisMonth: return QStringLiteral("Bieżący miesiąc");
  case drpLastMonth: return QStringLiteral("Poprzedni miesiąc");
  case drpThisQuarter: return QStringLiteral("Bieżący kwartał");
  case drpLastQuarter: return QStringLiteral("Poprzedni kwartał");
  case drpThisYear: return QStringLiteral("Bieżący rok");
  case drpLastYear: return QStringLiteral("Poprzedni rok");
  case drpCustom: return QStringLiteral("Inny zakres");
  }
  // Reached only for a value outside the enum; it gives an empty caption.
  return {};
}

TAppDateRange TAppDateRange::Make(const QDateTime& ADateFrom, const QDateTime& ADateTo) {
  return {ADateFrom.isValid() ? ADateFrom.date() : QDate(), ADateTo.isValid() ? ADateTo.date() : QDate()};
}

TAppDateRange TAppDateRange::Make(const QDate& ADateFrom, const QDate& ADateTo) { return {ADateFrom, ADateTo}; }

TAppDateRange TAppDateRange::ForPreset(TAppDateRangePreset APreset, const QDate& AToday) {
  // An invalid reference day gives all dates for every preset.
  if (!AToday.isValid())
    return All();
  const QDate month(AToday.year(), AToday.month(), 1);
  // Start month of the quarter: August (8) gives (8 - 1) / 3 * 3 + 1 = 7, so July 1.
  const QDate quarter(AToday.year(), (AToday.month() - 1) / 3 * 3 + 1, 1);
  switch (APreset) {
  // The last day is the day before the next month's first, so February ends on the 28th or 29th.
  case drpThisMonth: return {month, month.addMonths(1).addDays(-1)};
  // In January, addMonths(-1) steps back into December of the previous year.
  case drpLastMonth: return {month.addMonths(-1), month.addDays(-1)};
  case drpThisQuarter: return {quarter, quarter.addMonths(3).addDays(-1)};
  case drpLastQuarter: return {quarter.addMonths(-3), quarter.addDays(-1)};
  case drpThisYear: return {QDate(AToday.year(), 1, 1), QDate(AToday.year(), 12, 31)};
  case drpLastYear: return {QDate(AToday.year() - 1, 1, 1), QDate(AToday.year() - 1, 12, 31)};
  case drpAll:
  case drpCustom: break;
  }
  return All();
}

bool TAppDateRange::Contains(const QDateTime& ADate) const {
  return Contains(ADate.isValid() ? ADate.date() : QDate());
}

bool TAppDateRange::Contains(const QDate& ADate) const {
  if (IsAll())
    return true;
  if (!ADate.isValid())
    return false;
  // An open side accepts any date; both bounds are inclusive.
  return (!DateFrom.isValid() || DateFrom <= ADate) && (!DateTo.isValid() || ADate <= DateTo);
}

QString TAppDateRange::Text() const {
  if (IsAll())
    return QStringLiteral("wszystkie daty");
  if (!DateTo.isValid())
    return QStringLiteral("od ") + TAppDateText::DateText(DateFrom);
  if (!DateFrom.isValid())
    return QStringLiteral("do ") + TAppDateText::DateText(DateTo);
  return TAppDateText::DateText(DateFrom) + QStringLiteral(" - ") + TAppDateText::DateText(DateTo);
}
