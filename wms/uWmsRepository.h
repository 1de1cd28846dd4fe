#pragma once
// TWmsRepository: the store of the WMS structure and of the location ledger, over a connection and the
// goods repository, neither of them owned. The frame is here and in uWmsRepository.cpp: construction,
// the clock, the schema, the warehouse check, document numbers and the transaction routine; each group
// of operations is defined in a unit of its own, all on the routines of the protected section.
//
// Conventions of every operation:
// - One SQL text with named parameters per statement, values only ever bound: TDbQuery::SetParam for
//   firm, warehouse (0 stays 0: the main warehouse), flags, kinds, versions and boundaries;
//   SetIntegerParam for references to zones and locations (0 as NULL); SetTextParam (empty as NULL);
//   SetDateTimeParam (invalid as NULL); SetCurrencyParam (never NULL). New ids through DbInsertSql and
//   TDbQuery::NewId; integer scalars through SqlQueryInteger.
// - Every write runs in InTransaction; checks that only read may run before it.
// - Refusals raise EWmsError, lost updates EWmsConflictError; database errors pass unchanged, but for a
//   database busy beyond the write wait.
// A repository object belongs to the thread that uses it and holds no lock of its own.
#include "common/uCurrency.h"
#include "stock/uWarehouse.h"
#include "wms/uWms.h"
#include "wms/uWmsScan.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

class TDbConnection;
class TDbQuery;
class TProductRepository;
struct TProduct;

// The repository's clock: local time.
using TWmsClock = std::function<QDateTime()>;

// How long a transaction of a WMS repository waits for another workstation's write (SQLite).
constexpr int WmsWriteWaitMs = 30000;

// The transaction routine of the WMS repositories. Inside a transaction already open on the connection
// AProc runs in it and nothing is committed or rolled back here. Otherwise a transaction is begun (on
// SQLite with the write lock, waiting up to AWriteWaitMs for another connection's; the connection's own
// busy timeout is restored afterwards), AProc runs and the transaction is committed; on any exception it
// is rolled back and the exception raised again, except that a database still busy past the wait raises
// EWmsError with the data access's busy text.
void WmsInTransaction(TDbConnection& AConnection, int AWriteWaitMs, const std::function<void()>& AProc);

class TWmsRepository {
public:
  // Raises EArgumentNilException without a connection or without the goods repository, and EWmsError for
  // a provider other than SQL Server and SQLite (a SQL Server Compact file included).
  TWmsRepository(TDbConnection* AConnection, TProductRepository* AProducts);
  // Releases the installed resolver first, while the repository it refers to still stands.
  ~TWmsRepository();
  TWmsRepository(const TWmsRepository&) = delete;
  TWmsRepository& operator=(const TWmsRepository&) = delete;

  TDbConnection& Connection() const { return *FConnection; }
  TProductRepository& Products() const { return *FProducts; }
  // Provider "SQL Server"; false: SQLite.
  bool IsSqlServer() const { return FIsSqlServer; }
  TWmsClock Clock() const { return FClock; }
  // Replaces the clock; an empty function restores the local time.
  void SetClock(TWmsClock AClock);
  // How long InTransaction waits for another workstation's write (milliseconds, SQLite).
  int WriteWait() const { return FWriteWait; }
  void SetWriteWait(int AMilliseconds) { FWriteWait = AMilliseconds; }

  // Table wms_ruch exists.
  bool SchemaExists() const;
  // The goods schema (its EProductError raised again as EWmsError with the same message), then module
  // "Wms" (EWmsError with the migration's text). Both must be registered with TDbMigrator::Global().
  void CreateSchema();

  // ---- Zones (uWmsRepositoryZones.cpp) ----
  // Ordered by code, then id; active zones only unless AIncludeInactive.
  TWmsZones GetZones(int32_t ACompanyId, int32_t AWarehouseId, bool AIncludeInactive) const;
  // False and an empty record when the row does not exist.
  bool FindZone(int32_t AId, TWmsZone& AZone) const;
  // Inserts (Id 0) or updates the zone, then hands back the stored row; AUser goes into the audit columns.
  void SaveZone(TWmsZone& AZone, const QString& AUser);
  // Refused while the zone has locations in any state; an unknown id does nothing.
  void DeleteZone(int32_t AId);

  // ---- Locations (uWmsRepositoryLocations.cpp) ----
  // By pick order, code and id, with the located quantity and the number of products lying there.
  TWmsLocations GetLocations(int32_t ACompanyId, int32_t AWarehouseId, bool AIncludeInactive) const;
  bool FindLocation(int32_t AId, TWmsLocation& ALocation) const;
  // The location answering to a scanned or typed code in any state: a barcode before a code, then the
  // same comparison without regard to case and blanks.
  bool FindLocationByCode(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode, TWmsLocation& ALocation) const;
  // Inserts (Id 0) or updates the location, then hands back the stored row.
  void SaveLocation(TWmsLocation& ALocation, const QString& AUser);
  // Inserts the new ones of ALocations, active and unblocked, in one transaction; codes that exist
  // already (or come twice) go to ASkipped. The number inserted.
  int AddLocations(int32_t ACompanyId, int32_t AWarehouseId, const TWmsLocations& ALocations, const QString& AUser,
                   QStringList& ASkipped);
  // Refused while moves, a fixed place or WMS settings refer to it; an unknown id does nothing.
  void DeleteLocation(int32_t AId);
  void SetLocationBlocked(int32_t AId, bool ABlocked, const QString& AReason, const QString& AUser);

  // ---- WMS settings per warehouse (uWmsRepositorySettings.cpp) ----
  // The main warehouse first, then the firm's active warehouses.
  TWarehouses GetWarehouses(int32_t ACompanyId) const;
  // The stored row, or the defaults for a warehouse without one.
  TWmsSettings GetSettings(int32_t ACompanyId, int32_t AWarehouseId) const;
  // The firm's stored rows by warehouse id.
  TWmsSettingsList GetAllSettings(int32_t ACompanyId) const;
  bool IsEnabled(int32_t ACompanyId, int32_t AWarehouseId) const;
  // Ids of the warehouses switched on, by id (0: the main warehouse).
  QList<int32_t> EnabledWarehouses(int32_t ACompanyId) const;
  // Stores the settings and hands back the stored state. The first enabling stamps the time and the
  // highest warehouse document id once; the caller's stamp and boundary are never stored.
  void SaveSettings(TWmsSettings& ASettings, const QString& AUser);

  // ---- Location import (uWmsLocationImport.cpp) ----
  // Locations from delimited text, one a line: address, zone code, barcode, pick order; an optional
  // header "adres" on line 1. Refused lines go to AErrors with their numbers, codes that exist already to
  // ASkipped; the rest is added through AddLocations. The number added.
  int ImportLocations(int32_t ACompanyId, int32_t AWarehouseId, const QString& AText, const QString& AUser,
                      QStringList& ASkipped, QStringList& AErrors);

  // ---- The move ledger and located stock (uWmsRepositoryLedger.cpp) ----
  // Located stock per location, product and batch (one row per batch by SameBatch, with the smallest
  // stored spelling), by pick order, code, product name, expiry and batch; ALocationId and AProductId
  // restrict it when not 0. Rows of 0 are left out, negative ones are not.
  TWmsStockItems GetStock(int32_t ACompanyId, int32_t AWarehouseId, int32_t ALocationId, int32_t AProductId) const;
  // The product's quantity in the warehouse's locations: moves into a location minus moves out of one.
  Currency LocatedQuantity(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId) const;
  // The product's book stock in the warehouse (the goods core's, no document excluded).
  Currency BookQuantity(int32_t AWarehouseId, int32_t AProductId) const;
  // Checks and books one move; AMove comes back with its id, booking time, user and normalised batch.
  void AddMove(TWmsMove& AMove, const QString& AUser);
  // Checks and books the moves in order in one transaction, each against the ledger with the ones
  // before it; a refusal keeps none of them (unless the caller's transaction was joined).
  void AddMoves(TWmsMoves& AMoves, const QString& AUser);
  // The same for the corrections that close a location count: no test against book stock or batches.
  void AddCorrectionMoves(TWmsMoves& AMoves, const QString& AUser);
  // The move history of the firm, newest first.
  TWmsMoves GetMoves(int32_t ACompanyId, const TWmsMoveFilter& AFilter) const;
  // Serialises the writers of located stock and WMS documents: on SQL Server, inside a transaction, the
  // exclusive application lock of the transaction; EWmsError when the server refuses it. On SQLite (or
  // outside a transaction) nothing: a transaction there holds the file's write lock already. Re-entrant.
  void LockDocuments() const;

  // ---- Reconciliation and document gaps (uWmsRepositoryReconcile.cpp) ----
  // Book against located quantity per product (per batch for goods that track batches), in the order
  // first met; items of both 0 never, and with AOnlyDifferences only those that differ.
  TWmsReconcileItems GetReconciliation(int32_t ACompanyId, int32_t AWarehouseId, bool AOnlyDifferences) const;
  // Per document and product, what moves do not cover yet: the documents after the warehouse's WMS
  // boundary while WMS is on, and any document moves refer to; in the order first met.
  TWmsDocumentGaps GetDocumentGaps(int32_t ACompanyId, int32_t AWarehouseId) const;

  // ---- Fixed product places (uWmsRepositoryPlaces.cpp) ----
  // By product name and id, each with the product's quantity in its place; AProductId 0: all products.
  TWmsProductPlaces GetProductPlaces(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId) const;
  bool FindProductPlace(int32_t AProductId, int32_t AWarehouseId, TWmsProductPlace& APlace) const;
  // Inserts (Id 0) or updates the place, then hands back the stored row.
  void SaveProductPlace(TWmsProductPlace& APlace, const QString& AUser);
  // An unknown id does nothing.
  void DeleteProductPlace(int32_t AId);

  // ---- Scanned codes (uWmsRepositoryScan.cpp) ----
  // The installed resolver; empty after construction.
  std::shared_ptr<IWmsCodeResolver> CodeResolver() const { return FCodeResolver; }
  void SetCodeResolver(std::shared_ptr<IWmsCodeResolver> AResolver) { FCodeResolver = std::move(AResolver); }
  TWmsScanResult ResolveCode(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode) const;
  // The installed resolver's answer; without one DefaultResolveCode (the supplier unused). Never raises
  // for an unknown or empty code.
  TWmsScanResult ResolveCode(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode,
                             const TStockParty& ASupplier) const;
  // Locations (a location wins over a product of the same code), then the firm's product barcodes.
  TWmsScanResult DefaultResolveCode(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode) const;

protected:
  // ---- Routines of every operation ----
  // A query on the connection holding the text.
  std::unique_ptr<TDbQuery> NewQuery(const QString& ASql) const;
  // The first column of the first row as a four-decimal quantity; 0 without a row or for NULL.
  Currency ScalarCurrency(const QString& ASql, std::initializer_list<std::pair<const char*, int64_t>> AParams = {}) const;
  QDateTime CurrentTime() const;
  // Warehouse 0 passes; any other must exist and belong to the firm, else EWmsError "Nie znaleziono
  // magazynu - mógł zostać usunięty.".
  void CheckWarehouse(int32_t ACompanyId, int32_t AWarehouseId) const;
  // "PZ 12/2026" of a stored kind code, year and sequence; "PZ (nowy)" for a sequence of 0 or below.
  static QString DocumentNumberText(int AKindCode, int32_t AYear, int32_t ASequence);
  // WmsInTransaction with the repository's write wait.
  void InTransaction(const std::function<void()>& AProc) const;
  // The trimmed fields of one import line; a field in double quotes keeps the separator, "" in quotes is
  // one quote.
  static QStringList SplitImportLine(const QString& ALine, QChar ASeparator);
  // Statement texts of the ledger's reads.
  static QString StockSql(bool AByLocation, bool AByProduct);
  static QString LocatedQuantitySql();
  static QString LocationQuantitySql();
  static QString DocumentCoveredSql();
  // The product's quantity in one location, of the same batch only when AByBatch.
  Currency LocationQuantity(int32_t ALocationId, int32_t AProductId, bool AByBatch, const QString& ABatch,
                            const QDate& AExpiry) const;
  // How many products other than AProductId lie in the location.
  int OtherProductsInLocation(int32_t ALocationId, int32_t AProductId) const;
  // The remaining quantity of the FIFO layers of one batch.
  Currency BatchBookQuantity(int32_t AProductId, int32_t AWarehouseId, const QString& ABatch, const QDate& AExpiry) const;
  Currency BatchLocatedQuantity(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId, const QString& ABatch,
                                const QDate& AExpiry) const;
  // The document's lines of the product in the warehouse, and what its moves cover of them.
  void DocumentCoverage(int32_t ADocumentId, int32_t AWarehouseId, int32_t AProductId, Currency& ADocumentQuantity,
                        Currency& ACoveredQuantity) const;
  // The location, or EWmsError when it is not one of the firm's warehouse.
  TWmsLocation RequireLocationInWarehouse(int32_t ALocationId, int32_t ACompanyId, int32_t AWarehouseId) const;
  // The checks of a move before it is booked, normalising its batch; EWmsError with the first refusal.
  void CheckMove(TWmsMove& AMove) const;
  void CheckCorrectionMove(TWmsMove& AMove) const;
  void InsertMove(TWmsMove& AMove, const QString& AUser);

private:
  // Every location of the firm and warehouse, in any state, in id order.
  TWmsLocations AllLocations(int32_t ACompanyId, int32_t AWarehouseId) const;
  // The locations of the firm and warehouse, in any state, in id order, that the code comparison of
  // IndexOfWmsLocationCode may take for one of the codes; all of them for no codes or a code that is not
  // plain ASCII.
  TWmsLocations LocationsOfCodes(int32_t ACompanyId, int32_t AWarehouseId, const QStringList& ACodes) const;
  void CheckLocationUnique(const TWmsLocation& ALocation, const TWmsLocations& AList) const;
  // Steps 1 to 5 of the move checks; the product read.
  TProduct CheckMoveProduct(TWmsMove& AMove) const;
  void BookMoves(TWmsMoves& AMoves, const QString& AUser, bool ACorrections);
  // A move tied to a document takes more than its lines leave uncovered (uncovered in AUncovered).
  bool DocumentShortOf(const TWmsMove& AMove, Currency& AUncovered) const;

  TDbConnection* FConnection;
  bool FIsSqlServer = false;
  TProductRepository* FProducts;
  TWmsClock FClock;
  int FWriteWait = WmsWriteWaitMs;
  std::shared_ptr<IWmsCodeResolver> FCodeResolver;
};
