/*
 * Implements the pure routines over count sheets: mode codes and texts, sheet set-up, numbering,
 * status and validation, linear searches and tallies over sheet, location and line lists, the
 * location-scope test and its text, and the plan totals. Nothing here touches storage; each
 * routine reads only its arguments and, for case folding, the current locale. Line differences
 * come from CountLineDifference and correction differences from CorrectionDifference, and the plan
 * summary builds on the surplus and shortage sums. A change to either sign rule therefore changes
 * every count and total that follows.
 */
#include "wms_tasks/uWmsCount.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"

#include <QLocale>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Case folding follows the default QLocale; every code comparison in the scope test passes both
// sides through it, so the two sides always fold alike.
QString Upper(const QString& AText) { return QLocale().toUpper(AText); }

} // namespace

// ---- Mode ----

int CountModeCode(TWmsCountMode AMode) { return static_cast<int>(AMode) + 1; }

// Reverses CountModeCode's ordinal + 1: only code 2 gives placement, and 1, 0, negative or unknown
// stored codes all fall back to wcmBook, so a damaged value still yields a mode.
TWmsCountMode CountModeOfCode(int ACode) { return ACode == 2 ? wcmPlacement : wcmBook; }

QString CountModeText(TWmsCountMode AMode) {
  return AMode == wcmPlacement ? Text("Tylko rozmieszczenie (bez dokumentów)") : Text("Różnice księgowane (PW / RW)");
}

// ---- Sheets ----

void InitWmsCountSheet(TWmsCountSheet& ASheet, int32_t ACompanyId, int32_t AWarehouseId, const QDateTime& ADate) {
  // Resetting first drops lines, locations, ids and counters from any earlier use; Sequence
  // becomes 0, which CountSheetNumber shows as a new sheet.
  ASheet = TWmsCountSheet();
  ASheet.CompanyId = ACompanyId;
  ASheet.WarehouseId = AWarehouseId;
  // Only the day part is kept; an invalid input leaves an invalid date, which ValidateCountSheet
  // rejects with its first message.
  ASheet.Date = ADate.isValid() ? ADate.date() : QDate();
  ASheet.Blind = true;
}

QString CountSheetNumber(const TWmsCountSheet& ASheet) {
  // Sequence 0 marks an unstored sheet, so no year is shown; Sequence 7 with Year 2026 gives "SPL
  // 7/2026".
  if (ASheet.Sequence == 0) return QStringLiteral("SPL (nowy)");
  return Format(QStringLiteral("SPL %d/%d"), ASheet.Sequence, ASheet.Year);
}

QString CountSheetStatusText(const TWmsCountSheet& ASheet) {
  // A closed sheet's text depends only on Mode; Blind matters only while the sheet is open.
  if (ASheet.Closed)
    return ASheet.Mode == wcmPlacement ? Text("zamknięty - tylko rozmieszczenie")
                                       : Text("zamknięty - różnice księgowane");
  return ASheet.Blind ? Text("otwarty, spis ślepy") : Text("otwarty");
}

// A closed sheet shows book quantities even when it was counted blind.
bool CountSheetShowsBook(const TWmsCountSheet& ASheet) { return ASheet.Closed || !ASheet.Blind; }

QDateTime ValidCountDate(const QDateTime& AValue) {
  if (!AValue.isValid()) return QDateTime();
  const int year = AValue.date().year();
  // Both bounds are inclusive: a time in 1999 or 2100 becomes invalid, while one on 2000-01-01
  // passes.
  return year >= 2000 && year <= 2099 ? AValue : QDateTime();
}

TWmsCountTimes CountSheetTimes(const TWmsCountSheet& ASheet, const QDateTime& AFirstScan, const QDateTime& ALastScan,
                               const QDateTime& AFallbackEnd) {
  TWmsCountTimes times;
  // Scan times are used only as a pair; if just one is valid, both fall back to the creation time
  // and the fallback end, each filtered through ValidCountDate.
  if (ValidCountDate(AFirstScan).isValid() && ValidCountDate(ALastScan).isValid()) {
    times.Start = AFirstScan;
    times.End = ALastScan;
  } else {
    times.Start = ValidCountDate(ASheet.CreatedAt);
    times.End = ValidCountDate(AFallbackEnd);
  }
  // An end of 09:30 with a start of 10:00 becomes 10:00, so the span is never negative; when
  // either side is invalid, the pair is left as it is.
  if (times.Start.isValid() && times.End.isValid() && times.Start > times.End) times.End = times.Start;
  return times;
}

QString ValidateCountSheet(const TWmsCountSheet& ASheet) {
  if (!ASheet.Date.isValid()) return Text("Podaj dzień spisu.");
  if (ASheet.Date.year() < 2000 || ASheet.Date.year() > 2099) return Text("Dzień spisu jest nieprawidłowy.");
  // The length limits are checked on the results of TrimControl, so characters it removes do not
  // count toward them.
  if (TrimControl(ASheet.Description).size() > WmsCountDescriptionMaxLength)
    return Format(Text("Opis spisu może mieć najwyżej %d znaków."), WmsCountDescriptionMaxLength);
  if (TrimControl(ASheet.Scope).size() > WmsCountScopeMaxLength)
    return Format(Text("Opis zakresu może mieć najwyżej %d znaków."), WmsCountScopeMaxLength);
  // Only counted lines are checked, and the message names the first offending line through
  // CountLineProductText.
  for (const TWmsCountLine& line : ASheet.Lines)
    if (line.IsCounted && line.Counted.Sign() < 0)
      return Format(Text("Pozycja %s: ilość spisana nie może być ujemna."), CountLineProductText(line));
  // An empty string means the sheet passed every check.
  return QString();
}

// ---- Arrays ----

int IndexOfCountSheet(const TWmsCountSheets& ASheets, int32_t AId) {
  // A linear scan: with duplicate ids, the earliest index is returned.
  for (int i = 0; i < ASheets.size(); ++i)
    if (ASheets[i].Id == AId) return i;
  return -1;
}

// Matches the warehouse location id, not the sheet-location row's own Id.
int IndexOfCountLocation(const TWmsCountLocations& ALocations, int32_t ALocationId) {
  for (int i = 0; i < ALocations.size(); ++i)
    if (ALocations[i].LocationId == ALocationId) return i;
  return -1;
}

int CountedLocationCount(const TWmsCountLocations& ALocations) {
  int count = 0;
  for (const TWmsCountLocation& location : ALocations)
    if (location.Counted) ++count;
  return count;
}

int IndexOfCountLine(const TWmsCountLines& ALines, int32_t AId) {
  for (int i = 0; i < ALines.size(); ++i)
    if (ALines[i].Id == AId) return i;
  return -1;
}

bool CountLineMatches(const TWmsCountLine& ALine, int32_t ALocationId, int32_t AProductId, const QString& ABatch,
                      const QDate& AExpiry) {
  // Location and product must be equal; whether batch and expiry agree is left entirely to
  // SameBatch.
  return ALine.LocationId == ALocationId && ALine.ProductId == AProductId &&
         SameBatch(ALine.Batch, ALine.Expiry, ABatch, AExpiry);
}

int FindCountLine(const TWmsCountLines& ALines, int32_t ALocationId, int32_t AProductId, const QString& ABatch,
                  const QDate& AExpiry) {
  // The first match wins, so any later line with the same key is never returned.
  for (int i = 0; i < ALines.size(); ++i)
    if (CountLineMatches(ALines[i], ALocationId, AProductId, ABatch, AExpiry)) return i;
  return -1;
}

// Returns copies in their original order; editing the result does not change ALines.
TWmsCountLines CountLinesOfLocation(const TWmsCountLines& ALines, int32_t ALocationId) {
  TWmsCountLines lines;
  for (const TWmsCountLine& line : ALines)
    if (line.LocationId == ALocationId) lines.append(line);
  return lines;
}

int CountedLineCount(const TWmsCountLines& ALines) {
  int count = 0;
  for (const TWmsCountLine& line : ALines)
    if (line.IsCounted) ++count;
  return count;
}

Currency CountLineDifference(const TWmsCountLine& ALine) {
  // An uncounted line gives zero and so never counts as a difference; WmsQuantity 5 with Counted 3
  // gives -2.
  return ALine.IsCounted ? ALine.Counted - ALine.WmsQuantity : Currency();
}

int DifferenceLineCount(const TWmsCountLines& ALines) {
  int count = 0;
  for (const TWmsCountLine& line : ALines)
    if (!CountLineDifference(line).IsZero()) ++count;
  return count;
}

QString CountLineProductText(const TWmsCountLine& ALine) {
  return TrimControl(ALine.ProductCode + u' ' + ALine.ProductName);
}

// ---- Scope ----

void InitWmsCountScope(TWmsCountScope& AScope) { AScope = TWmsCountScope(); }

bool ScopeIncludesLocation(const TWmsCountScope& AScope, const TWmsLocation& ALocation) {
  // Inactive locations are excluded first, even when they are named in LocationIds.
  if (!ALocation.Active && !AScope.IncludeInactive) return false;
  // A non-empty list decides alone: zone, rack and range are not consulted.
  if (!AScope.LocationIds.isEmpty()) return AScope.LocationIds.contains(ALocation.Id);
  if (AScope.ZoneId != 0 && AScope.ZoneId != ALocation.ZoneId) return false;
  const QString rack = TrimControl(AScope.Rack);
  // The rack is compared after trimming and upper-casing both sides; an empty scope rack accepts
  // any rack.
  if (!rack.isEmpty() && Upper(rack) != Upper(TrimControl(ALocation.Rack))) return false;
  const QString code = Upper(TrimControl(ALocation.Code));
  const QString from = TrimControl(AScope.CodeFrom);
  // Both range bounds are inclusive and compared as upper-cased strings by QString::compare, which
  // orders by code units, so "A-10" sorts before "A-9".
  if (!from.isEmpty() && code.compare(Upper(from)) < 0) return false;
  const QString to = TrimControl(AScope.CodeTo);
  return to.isEmpty() || code.compare(Upper(to)) <= 0;
}

QString CountScopeText(const TWmsCountScope& AScope, const TWmsZones& AZones) {
  // An explicit list is described only by its size.
  if (!AScope.LocationIds.isEmpty())
    return Format(QStringLiteral("wskazane lokalizacje (%d)"), static_cast<int>(AScope.LocationIds.size()));
  QStringList parts;
  if (AScope.ZoneId != 0) {
    const int zone = IndexOfWmsZone(AZones, AScope.ZoneId);
    // Shows the zone's code when the zone is found in AZones, else the raw zone id.
    parts << QStringLiteral("strefa ") + (zone >= 0 ? AZones[zone].Code : QString::number(AScope.ZoneId));
  }
  const QString rack = TrimControl(AScope.Rack);
  if (!rack.isEmpty()) parts << Text("regał ") + rack;
  const QString from = TrimControl(AScope.CodeFrom);
  const QString to = TrimControl(AScope.CodeTo);
  if (!from.isEmpty() || !to.isEmpty())
    parts << Format(QStringLiteral("adresy %s - %s"), from.isEmpty() ? QStringLiteral("...") : from,
                    to.isEmpty() ? QStringLiteral("...") : to);
  // With no zone, rack or range, the whole-warehouse text is returned.
  return parts.isEmpty() ? Text("cały magazyn") : parts.join(QStringLiteral(", "));
}

// ---- Plan ----

Currency CorrectionDifference(const TWmsCountCorrection& ACorrection) {
  return ACorrection.Counted - ACorrection.WmsQuantity;
}

int IndexOfBookItem(const TWmsCountBookItems& AItems, int32_t AProductId) {
  for (int i = 0; i < AItems.size(); ++i)
    if (AItems[i].ProductId == AProductId) return i;
  return -1;
}

Currency CountPlanSurplus(const TWmsCountPlan& APlan) {
  Currency sum;
  for (const TWmsCountCorrection& correction : APlan.Corrections) {
    const Currency difference = CorrectionDifference(correction);
    // Differences of +3, -2 and -1.5 give a surplus of 3 here and a shortage of 3.5 below; zero
    // differences add to neither.
    if (difference.Sign() > 0) sum += difference;
  }
  return sum;
}

Currency CountPlanShortage(const TWmsCountPlan& APlan) {
  Currency sum;
  for (const TWmsCountCorrection& correction : APlan.Corrections) {
    const Currency difference = CorrectionDifference(correction);
    // Subtracting a negative difference keeps the shortage total non-negative.
    if (difference.Sign() < 0) sum -= difference;
  }
  return sum;
}

QString CountPlanSummaryText(const TWmsCountPlan& APlan) {
  int receipts = 0;
  int issues = 0;
  // Receipts and issues count book items (products), not location corrections; a zero book
  // difference counts as neither.
  for (const TWmsCountBookItem& item : APlan.Book) {
    if (item.BookDifference.Sign() > 0) ++receipts;
    if (item.BookDifference.Sign() < 0) ++issues;
  }
  return Format(Text("Różnic w lokalizacjach: %d (nadwyżki %s, niedobory %s); dokumenty: PW %d towarów, RW %d."),
                static_cast<int>(APlan.Corrections.size()), WmsQuantityText(CountPlanSurplus(APlan)),
                WmsQuantityText(CountPlanShortage(APlan)), receipts, issues);
}
