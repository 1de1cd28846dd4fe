#pragma once
// The vocabulary of location counts: the closing mode with its stored codes and texts, the records of
// count sheets, their locations and lines, the scope that chooses locations, a scan and its result,
// the plan of corrections and book differences and the result of a closing; and the pure routines
// over them (numbers, status texts, validation, the scope test and text, count times, differences and
// the plan summary). Pure functions only.
//
// Quantities are Currency (four decimals) in the product's base unit; ids are 0 for none (warehouse 0
// is the main warehouse); an invalid date or date-time is no date. Expiries are days.
#include "common/uCurrency.h"
#include "wms/uWms.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// How a sheet is closed; stored in wms_spis.tryb as ordinal + 1.
enum TWmsCountMode { wcmBook, wcmPlacement };

// Limits of the texts, counted on the trimmed texts.
constexpr int WmsCountDescriptionMaxLength = 500;
constexpr int WmsCountScopeMaxLength = 200;
constexpr int WmsCountOperationIdMaxLength = 40;
// The largest counted quantity: 99 999 999.9999.
constexpr int64_t WmsCountMaxQuantityRaw = 999999999999;

// A location of a sheet (wms_spis_lokalizacja).
struct TWmsCountLocation {
  int32_t Id = 0;
  int32_t SheetId = 0;
  int32_t LocationId = 0;
  int32_t Position = 0; // 1..n on the sheet
  bool Counted = false; // counted in full: only such locations take part in the plan
  QString LocationCode; // the current code, or the one stored when the location is gone
  QString ZoneName;
  int32_t PickOrder = 0; // 0 when the location is gone
};
using TWmsCountLocations = QList<TWmsCountLocation>;

// One product, batch and expiry in one location of a sheet (wms_spis_pozycja).
struct TWmsCountLine {
  int32_t Id = 0;
  int32_t SheetId = 0;
  int32_t LocationId = 0;
  int32_t ProductId = 0;
  QString Batch; // empty: none
  QDate Expiry; // invalid: none
  Currency WmsQuantity; // located when the line was made
  Currency Counted; // 0 while not counted
  bool IsCounted = false;
  QString LocationCode; // display
  QString ProductCode;
  QString ProductName;
  QString UnitName;
  bool TrackBatches = false;
};
using TWmsCountLines = QList<TWmsCountLine>;

// A count sheet (wms_spis).
struct TWmsCountSheet {
  int32_t Id = 0; // 0: new
  int32_t CompanyId = 0;
  int32_t WarehouseId = 0;
  int32_t Year = 0;
  int32_t Sequence = 0; // 0 until stored
  QDate Date;
  QString Description; // at most 500
  QString Scope; // CountScopeText, at most 200
  bool Blind = false; // located quantities are not shown to the counters while the sheet is open
  bool BlockLocations = false;
  bool Closed = false;
  TWmsCountMode Mode = wcmBook; // the mode it was closed in
  bool BookExcess = false;
  int32_t InventoryId = 0; // 0: none
  TWmsCountLocations Locations; // with details only
  TWmsCountLines Lines;
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;
  QString WarehouseName; // display
  QString InventoryNumber; // display: empty without a stocktaking
  int32_t LocationCount = 0;
  int32_t CountedLocationCount = 0;
  int32_t LineCount = 0;
};
using TWmsCountSheets = QList<TWmsCountSheet>;

// Which locations of the warehouse a new sheet takes.
struct TWmsCountScope {
  int32_t ZoneId = 0; // 0: any zone
  QString Rack; // empty: any rack
  QString CodeFrom; // bounds of the address range, empty: open
  QString CodeTo;
  QList<int32_t> LocationIds; // not empty: exactly these, zone, rack and range ignored
  bool IncludeInactive = false;
};

// One scan from a terminal or a count window.
struct TWmsCountScan {
  int32_t SheetId = 0;
  int32_t LocationId = 0; // 0: LocationCode
  QString LocationCode;
  int32_t ProductId = 0; // 0: ProductCode
  QString ProductCode;
  Currency Quantity; // in the scanned unit; 0: one unit
  QString Batch;
  QDate Expiry;
  bool Replace = false; // the quantity replaces the counted one
  QString OperationId; // the terminal's operation id; may be empty
};

struct TWmsCountScanResult {
  int32_t LineId = 0;
  int32_t LocationId = 0;
  QString LocationCode;
  int32_t ProductId = 0;
  QString ProductCode;
  QString ProductName;
  QString UnitName;
  Currency Added; // the change this operation made to the counted quantity
  Currency Counted; // the line's counted quantity afterwards
  bool Repeated = false; // the operation id had been applied before; nothing was written now
};

// A difference of one product, batch and expiry in one location.
struct TWmsCountCorrection {
  int32_t LocationId = 0;
  QString LocationCode;
  int32_t ProductId = 0;
  QString ProductCode;
  QString ProductName;
  QString UnitName;
  QString Batch;
  QDate Expiry;
  Currency WmsQuantity; // located now
  Currency Counted;
};
using TWmsCountCorrections = QList<TWmsCountCorrection>;

// The book effect of one product.
struct TWmsCountBookItem {
  int32_t ProductId = 0;
  QString ProductCode;
  QString ProductName;
  QString UnitName;
  Currency LocatedDifference; // sum of the product's location differences
  Currency Unlocated; // book stock not placed in any location
  Currency BookDifference; // above 0 a receipt (PW), below 0 an issue (RW)
};
using TWmsCountBookItems = QList<TWmsCountBookItem>;

struct TWmsCountPlan {
  TWmsCountMode Mode = wcmBook;
  bool BookExcess = false;
  TWmsCountCorrections Corrections;
  TWmsCountBookItems Book;
  QStringList Warnings;
};

// The outcome of a closing.
struct TWmsCountResult {
  TWmsCountPlan Plan;
  int MoveCount = 0;
  QString InventoryNumber; // empty when not made
  QString ReceiptNumber;
  QString IssueNumber;
};

// The start and end of a count; an invalid value stands for no time.
struct TWmsCountTimes {
  QDateTime Start;
  QDateTime End;
};

// ---- Mode ----
int CountModeCode(TWmsCountMode AMode);
// wcmPlacement for 2, wcmBook for any other code.
TWmsCountMode CountModeOfCode(int ACode);
QString CountModeText(TWmsCountMode AMode);

// ---- Sheets ----
// Clears the sheet: the firm, warehouse and day given, blind; everything else empty.
void InitWmsCountSheet(TWmsCountSheet& ASheet, int32_t ACompanyId, int32_t AWarehouseId, const QDateTime& ADate);
// "SPL 7/2026"; "SPL (nowy)" before the sheet is stored.
QString CountSheetNumber(const TWmsCountSheet& ASheet);
QString CountSheetStatusText(const TWmsCountSheet& ASheet);
// Located quantities may be shown: the sheet is closed or not blind.
bool CountSheetShowsBook(const TWmsCountSheet& ASheet);
// The value when valid and of a year from 2000 to 2099; otherwise no time.
QDateTime ValidCountDate(const QDateTime& AValue);
// The scan times when both are valid; otherwise the creation time and the fallback end. An end before the
// start becomes the start.
TWmsCountTimes CountSheetTimes(const TWmsCountSheet& ASheet, const QDateTime& AFirstScan, const QDateTime& ALastScan,
                               const QDateTime& AFallbackEnd);
// The first problem's message; empty when valid.
QString ValidateCountSheet(const TWmsCountSheet& ASheet);

// ---- Arrays: the first index, -1 when none ----
int IndexOfCountSheet(const TWmsCountSheets& ASheets, int32_t AId);
// By LocationId, not by Id.
int IndexOfCountLocation(const TWmsCountLocations& ALocations, int32_t ALocationId);
int CountedLocationCount(const TWmsCountLocations& ALocations);
int IndexOfCountLine(const TWmsCountLines& ALines, int32_t AId);
// The first line of the location and product whose batch and expiry are SameBatch with the given ones.
int FindCountLine(const TWmsCountLines& ALines, int32_t ALocationId, int32_t AProductId, const QString& ABatch,
                  const QDate& AExpiry);
bool CountLineMatches(const TWmsCountLine& ALine, int32_t ALocationId, int32_t AProductId, const QString& ABatch,
                      const QDate& AExpiry);
TWmsCountLines CountLinesOfLocation(const TWmsCountLines& ALines, int32_t ALocationId);
int CountedLineCount(const TWmsCountLines& ALines);
// Counted - WmsQuantity of a counted line, else 0.
Currency CountLineDifference(const TWmsCountLine& ALine);
int DifferenceLineCount(const TWmsCountLines& ALines);
// "code name", trimmed.
QString CountLineProductText(const TWmsCountLine& ALine);

// ---- Scope ----
// Any zone and rack, an open range, no list, active locations only.
void InitWmsCountScope(TWmsCountScope& AScope);
bool ScopeIncludesLocation(const TWmsCountScope& AScope, const TWmsLocation& ALocation);
// "strefa ST, regał B, adresy A-01 - ...", "wskazane lokalizacje (4)" or "cały magazyn".
QString CountScopeText(const TWmsCountScope& AScope, const TWmsZones& AZones);

// ---- Plan ----
// Counted - WmsQuantity: above 0 a gain of the location, below 0 a loss.
Currency CorrectionDifference(const TWmsCountCorrection& ACorrection);
int IndexOfBookItem(const TWmsCountBookItems& AItems, int32_t AProductId);
Currency CountPlanSurplus(const TWmsCountPlan& APlan);
// A positive quantity.
Currency CountPlanShortage(const TWmsCountPlan& APlan);
QString CountPlanSummaryText(const TWmsCountPlan& APlan);
