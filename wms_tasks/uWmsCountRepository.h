#pragma once
// TWmsCountRepository: the store of location counts (sheets SPL n/yyyy, their locations and lines, the
// journal of terminal scans) over the WMS repository, not owned; its connection, clock and goods
// repository are the WMS repository's, and it reads locations, zones and located stock through it.
// The frame is here and in uWmsCountRepository.cpp; sheets are in uWmsCountRepositorySheets.cpp,
// counting and scans in uWmsCountRepositoryCounting.cpp.
//
// The conventions of the WMS repository hold: named parameters, values only ever bound, every write in
// InTransaction (which joins a transaction open on the connection), refusals as EWmsError, lost updates
// as EWmsConflictError. Every write to an open sheet begins its transaction by touching the sheet row
// (TouchOpenSheet): on SQL Server that holds the row until commit, on SQLite the transaction holds the
// file's write lock, so counts from several workstations queue and none lands on a closed sheet.
// A repository object belongs to the thread that uses it.
#include "wms/uWmsRepository.h"
#include "wms_tasks/uWmsCount.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

class TDbConnection;
class TDbQuery;
struct TProduct;

using TWmsCountIntParams = std::initializer_list<std::pair<const char*, int64_t>>;

class TWmsCountRepository {
public:
  // EArgumentNilException "Spis lokalizacji wymaga repozytorium WMS." without the WMS repository.
  explicit TWmsCountRepository(TWmsRepository* AWms);
  TWmsCountRepository(const TWmsCountRepository&) = delete;
  TWmsCountRepository& operator=(const TWmsCountRepository&) = delete;

  TWmsRepository& Wms() const { return *FWms; }
  bool IsSqlServer() const { return FIsSqlServer; }

  // Table wms_spis exists.
  bool SchemaExists() const;
  // Module "Wms" (with the goods schema), then "WmsSpis" (EWmsError with the migration's text).
  void CreateSchema();

  // ---- Sheets (uWmsCountRepositorySheets.cpp) ----
  // Headers without locations and lines, newest first; AWarehouseId < 0: every warehouse of the firm.
  TWmsCountSheets GetSheets(int32_t ACompanyId, int32_t AWarehouseId) const;
  // Headers of the warehouse's open sheets.
  TWmsCountSheets OpenSheets(int32_t ACompanyId, int32_t AWarehouseId) const;
  // The sheet with its locations and lines; false and a cleared sheet when there is none.
  bool FindSheet(int32_t AId, TWmsCountSheet& ASheet) const;
  // The warehouse's locations the scope chooses, by pick order, code and id.
  TWmsLocations ScopeLocations(int32_t ACompanyId, int32_t AWarehouseId, const TWmsCountScope& AScope) const;
  // Stores a new sheet of the header in ASheet over the scope's locations with the located stock of now,
  // blocking the locations when asked; ASheet comes back as stored, with its details.
  void CreateSheet(TWmsCountSheet& ASheet, const TWmsCountScope& AScope, const QString& AUser);
  // Stores the day and description of an open sheet; ASheet comes back reloaded.
  void SaveSheet(TWmsCountSheet& ASheet, const QString& AUser);
  // Deletes an open sheet with its locations, lines and journal, releasing its blocks; an unknown id
  // does nothing.
  void DeleteSheet(int32_t ASheetId, const QString& AUser);

  // ---- Counting and scans (uWmsCountRepositoryCounting.cpp) ----
  // Sets (AReplace) or adds to the counted quantity, in base units, of the line of the location,
  // product, batch and expiry, making the line when there is none.
  TWmsCountScanResult SetCount(int32_t ASheetId, int32_t ALocationId, int32_t AProductId, const QString& ABatch,
                               const QDate& AExpiry, Currency AQuantity, bool AReplace, const QString& AUser);
  // Withdraws the count of a line: a line with a located quantity is kept uncounted, any other deleted.
  // An unknown line does nothing.
  void ClearCount(int32_t ALineId, const QString& AUser);
  void SetLocationCounted(int32_t ASheetId, int32_t ALocationId, bool ACounted, const QString& AUser);
  // Resolves the scan's location and product, counts its quantity in base units and journals its
  // operation id; an id applied before is answered from the journal (Repeated) and writes nothing.
  TWmsCountScanResult RegisterScan(const TWmsCountScan& AScan, const QString& AUser);
  // The lines of one location of the sheet in the sheet's order; open or closed.
  TWmsCountLines LocationLines(int32_t ASheetId, int32_t ALocationId) const;

  // ---- Plan and closing (uWmsCountRepositoryPlan.cpp, uWmsCountRepositoryClosing.cpp) ----
  // The corrections of the counted locations against the ledger now and the book differences by mode;
  // open or closed sheet, writes nothing.
  TWmsCountPlan Plan(int32_t ASheetId, TWmsCountMode AMode, bool ABookExcess) const;
  // Books the plan in one transaction: the stocktaking with its PW and RW where differences are booked,
  // the ledger corrections, the lines, the release of the blocks and the closed header.
  TWmsCountResult CloseSheet(int32_t ASheetId, TWmsCountMode AMode, bool ABookExcess, const QString& AUser);

  // ---- Completion of stocktakings of closed sheets (uWmsCountCompletion.cpp) ----
  // Step 2 of module "WmsSpis", inside the migrator's transaction of the step.
  static void CompleteClosedInventories(TDbConnection& AConnection);

protected:
  // ---- Routines of every operation ----
  TDbConnection& Connection() const { return *FConnection; }
  std::unique_ptr<TDbQuery> NewQuery(const QString& ASql) const;
  // NULL for a line not counted.
  static void SetQuantityParam(TDbQuery& AQuery, const QString& AName, Currency AValue, bool AIsCounted);
  int64_t ExecuteWithInts(const QString& ASql, TWmsCountIntParams AParams) const;
  // The first column of the first row; 0 without a row or for NULL.
  int64_t ScalarInt(const QString& ASql, TWmsCountIntParams AParams) const;
  // The new row's id of an INSERT of DbInsertSql (OUTPUT on SQL Server, last_insert_rowid on SQLite).
  static int32_t ExecuteInsert(TDbQuery& AQuery);
  static Currency RoundQuantity(Currency AValue);
  // The WMS repository's clock.
  QDateTime CurrentTime() const;
  // The WMS repository's transaction routine and write wait.
  void InTransaction(const std::function<void()>& AProc) const;

  // ---- Sheets ----
  // The sheets of the filter (on wms_spis s) in list order, with or without details.
  TWmsCountSheets ReadSheets(const QString& AFilter, TWmsCountIntParams AParams, bool ADetails) const;
  // The lines of the filter (on wms_spis_pozycja p and wms_spis s) in the sheet's order.
  TWmsCountLines ReadLines(const QString& AFilter, TWmsCountIntParams AParams) const;
  // FindSheet, or EWmsError "Nie znaleziono spisu lokalizacji - mógł zostać usunięty.".
  TWmsCountSheet RequireSheet(int32_t AId) const;
  // The same without locations and lines.
  TWmsCountSheet RequireSheetHeader(int32_t AId) const;
  // EWmsError "Spis %s jest zamknięty - bez zmian." for a closed sheet.
  static void RequireOpenSheet(const TWmsCountSheet& ASheet);
  // Inside the caller's transaction: touches the row of the open sheet, or raises the closed or missing
  // sheet's message.
  void TouchOpenSheet(int32_t ASheetId) const;
  // "spis SPL 4/2026".
  static QString CountBlockReason(const TWmsCountSheet& ASheet);
  // Unblocks the locations the sheet blocked that still carry its reason, and clears its marks.
  void UnblockSheetLocations(const TWmsCountSheet& ASheet, const QString& AUser);
  bool SheetHasLocation(int32_t ASheetId, int32_t ALocationId) const;

  // ---- Counting ----
  // The product of the firm and goods, or EWmsError.
  TProduct RequireCountProduct(int32_t ACompanyId, int32_t AProductId) const;
  // The ledger's quantity of that batch and expiry in the location now.
  Currency LocatedQuantityAt(const TWmsCountSheet& ASheet, int32_t ALocationId, int32_t AProductId,
                             const QString& ABatch, const QDate& AExpiry) const;
  int32_t InsertCountLine(const TWmsCountSheet& ASheet, int32_t ALocationId, int32_t AProductId, const QString& ABatch,
                          const QDate& AExpiry, Currency ALocated, Currency ACounted, bool AIsCounted);
  void UpdateCountLine(int32_t ALineId, Currency ALocated, Currency ACounted, bool AIsCounted);
  // The line of the sheet as stored now; an empty result for a line not on the sheet.
  TWmsCountScanResult ScanResultOfLine(int32_t ASheetId, int32_t ALineId) const;

private:
  // SetCount on a sheet read and found open, inside the caller's transaction or its own.
  TWmsCountScanResult ApplyCount(const TWmsCountSheet& ASheet, int32_t ALocationId, int32_t AProductId,
                                 const QString& ABatch, const QDate& AExpiry, Currency AQuantity, bool AReplace);
  // ScopeLocations without the located quantities of the locations, which a new sheet does not use.
  TWmsLocations ScopeLocationRows(int32_t ACompanyId, int32_t AWarehouseId, const TWmsCountScope& AScope) const;
  // The journal's line and quantity of the operation id; false when it was not applied.
  bool FindOperation(const QString& AOperationId, int32_t& ALineId, Currency& AAdded) const;
  // The plan of a sheet read with its details.
  TWmsCountPlan PlanOfSheet(const TWmsCountSheet& ASheet, TWmsCountMode AMode, bool ABookExcess) const;
  // The earliest and latest time of the sheet's operations; invalid and invalid without any.
  void ScanTimes(int32_t ASheetId, QDateTime& AFirst, QDateTime& ALast) const;
  // Distinct products of the lines of the counted locations, then of the corrections and book items.
  static QList<int32_t> InventoryProductIds(const TWmsCountSheet& ASheet, const TWmsCountPlan& APlan);

  TWmsRepository* FWms;
  TDbConnection* FConnection;
  bool FIsSqlServer;
};
