#pragma once
// TProductRepository: the one store of the goods and stock core, over a connection it does not own
// (providers "SQL Server" and "SQLite"). The frame is here and in uProductRepository.cpp; each group of
// operations is defined in a unit of its own (uProductRepositoryWarehouses.cpp, ...), all on the query
// routines of the protected section.
//
// Conventions of every operation:
// - One SQL text with named parameters per statement, values only ever bound (TDbQuery setters: empty
//   text, integer 0 through SetIntegerParam and an invalid date-time as NULL; Currency never NULL).
// - Every write runs in InTransaction: it joins a transaction open on the connection, or begins one,
//   commits, and on an exception rolls back and rethrows. Validation, uniqueness look-ups and version
//   pre-checks run before it, outside the transaction.
// - Insert: utworzyl = zmienil = the user, data_utworzenia = data_modyfikacji = one CurrentTime reading
//   taken before the transaction, wersja = 0. Update: zmienil, data_modyfikacji, wersja = wersja + 1,
//   "WHERE id = :id AND wersja = :wersja"; no row changed raises EProductConflictError
//   (uStockQueries.h). Afterwards the stored row is read back into the caller's record.
// - Refusals raise EProductError, conflicts EProductConflictError; database errors pass unchanged.
// A repository object belongs to the thread that uses it and holds no lock.
#include "db/uSqlDialect.h"
#include "stock/uProduct.h"
#include "stock/uProductError.h"
#include "stock/uStockDocument.h"
#include "stock/uStockFifo.h"
#include "stock/uStockQueries.h"
#include "stock/uWarehouse.h"
#include "stock/uWarehouseStock.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TDbConnection;
class TDbQuery;
class TCompanyRepository;

// Asked before an item is deleted: empty when the module behind it does not use the item, otherwise a
// short Polish phrase naming the use ("ma lokalizacje albo ruchy w magazynie WMS").
using TProductUsageCheck = std::function<QString(TDbConnection& AConnection, int32_t AProductId)>;
// True when a receipt from a delivery without a purchase invoice is allowed in the firm's warehouse.
using TDeliveryReceiptCheck = std::function<bool(TDbConnection& AConnection, int32_t ACompanyId, int32_t AWarehouseId)>;
// The repository's clock: local time.
using TProductClock = std::function<QDateTime()>;

// What a source's document became after SyncSourceDocument.
struct TStockSyncResult {
  int32_t DocumentId = 0;    // 0: the source has no document now
  QString Number;            // "WZ 12/2025"; empty when DocumentId is 0
  TStockShortages Shortages; // the stock the new lines lack: reported, never refused
  QStringList Warnings;      // texts for the caller
};

class TProductRepository {
public:
  struct TUsageEntry {
    QString Name;
    TProductUsageCheck Check;
  };
  using TUsageEntries = QList<TUsageEntry>;

  // Raises EArgumentNilException without a connection and EProductError for another provider. Creates
  // its own TCompanyRepository on the connection.
  explicit TProductRepository(TDbConnection* AConnection);
  ~TProductRepository(); // the connection is left alone
  TProductRepository(const TProductRepository&) = delete;
  TProductRepository& operator=(const TProductRepository&) = delete;

  // "SQL Server" or "SQLite", without regard to case.
  static bool IsSupportedProvider(const QString& AProvider);
  // Table magazyn_pozycja exists.
  bool SchemaExists() const;
  // Module "Firmy" (raising ECompanyError), then module "Towary" (raising EProductError with the
  // migration's text). Both must be registered with TDbMigrator::Global().
  void CreateSchema();

  // Program-wide hooks, written at start-up and program end only, read without locks. A name is compared
  // without regard to case; registering it again replaces its check and moves it to the end.
  static void RegisterUsageCheck(const QString& AName, TProductUsageCheck ACheck);
  static void UnregisterUsageCheck(const QString& AName);
  // The one delivery check; an empty function removes it.
  static void RegisterDeliveryCheck(TDeliveryReceiptCheck ACheck);
  // In registration order.
  static TUsageEntries UsageChecks();
  // Empty when none is registered.
  static TDeliveryReceiptCheck DeliveryCheck();

  TDbConnection& Connection() const { return *FConnection; }
  const TSqlDialect& Dialect() const { return FDialect; }
  // The connection speaks Transact-SQL (provider "SQL Server", a Compact file too).
  bool IsSqlServer() const { return FDialect.IsTransactSql(); }
  TCompanyRepository& Companies() const { return *FCompanies; }
  QDateTime CurrentTime() const;
  // Replaces the clock; an empty function restores the local time.
  void SetClock(TProductClock AClock);

  // ---- Warehouses ----
  // The firm has a row in magazyn, active or not.
  bool UsesWarehouses(int32_t ACompanyId) const;
  // The firm's rows by code, then id; the main warehouse is not among them (MainWarehouse adds it).
  TWarehouses GetWarehouses(int32_t ACompanyId, bool AIncludeInactive) const;
  // The row with that id in any firm; false and a cleared record when there is none (id 0 included).
  bool FindWarehouse(int32_t AId, TWarehouse& AWarehouse) const;
  // Normalises, validates, checks the code's uniqueness in the firm (letter case ignored, Polish letters
  // included), inserts or updates with the version, and gives back the stored row. On a refusal the
  // record stays as passed in.
  void SaveWarehouse(TWarehouse& AWarehouse, const QString& AUser);
  // Nothing for a missing row; refused while lines, documents (also as an MM target) or stocktakings
  // name the warehouse.
  void DeleteWarehouse(int32_t AId);

  // ==== Catalogue (uProductRepositoryCatalog.cpp) ====
  // Every item read carries ComponentCount, the book stock (goods), the FIFO value of its layers
  // (goods, to 2 decimals) and, for a set in a list, what its goods components allow.
  // The firm's items that pass the filter, with their units, sorted by name then code (user's locale,
  // without regard to case); components stay empty.
  TProducts GetProducts(int32_t ACompanyId, const TProductFilter& AFilter) const;
  // The same items with Id, CompanyId, Kind, Code, Name, UnitName, Group and Active only (no figures,
  // units or components), in no particular order: for reports that need the names alone.
  TProducts GetProductNames(int32_t ACompanyId, const TProductFilter& AFilter) const;
  // The item of any firm with its units and components; false and a cleared record when there is none.
  bool FindProduct(int32_t AId, TProduct& AProduct) const;
  // The firm's first item (active or not) whose code equals NormalizeSpaces(ACode) by the user's locale
  // without regard to case.
  bool FindByCode(int32_t ACompanyId, const QString& ACode, TProduct& AProduct) const;
  // The firm's first item (active or not, lowest id) whose own GTIN equals AGtin without its blanks.
  bool FindByGtin(int32_t ACompanyId, const QString& AGtin, TProduct& AProduct) const;
  // A scanned code without its blanks: an active item's GTIN, else an active item's unit GTIN (AUnitName
  // the unit's name), else an active item's code; AUnitName is the item's base unit in the other cases.
  bool FindByBarcode(int32_t ACompanyId, const QString& ACode, TProduct& AProduct, QString& AUnitName) const;
  // In position order.
  TProductUnits GetUnits(int32_t AProductId) const;
  TProductComponents GetComponents(int32_t AProductId) const;
  // The items that have AProductId as a component, without units, in no particular order.
  TProducts GetParents(int32_t AProductId) const;
  // The firm's group names, each once (user's locale, without regard to case), sorted.
  QStringList GetGroups(int32_t ACompanyId) const;
  // "TOW-0001" and up: one more than the highest number after the kind's prefix that no item holds.
  QString NextCode(int32_t ACompanyId, TProductKind AKind) const;
  // Source lines in base units (UnitName emptied); a unit the item lacks keeps quantity and price.
  TStockSourceItems BaseItems(const TStockSourceItems& AItems) const;
  // Normalises, validates, checks kind, firm, version, units and the code's uniqueness, writes, rebuilds
  // the item's FIFO layers when its purchase price or batch flag changed, and gives back the stored item.
  void SaveProduct(TProduct& AProduct, const QString& AUser);
  // Where the item is used, the reasons joined by "; "; empty when nowhere.
  QString ProductUsage(int32_t AId) const;
  // Refused while ProductUsage is not empty; removes the item's components, units and opening price too.
  void DeleteProduct(int32_t AId);

  // ==== FIFO rebuild and purchase prices (uProductRepositoryFifo.cpp) ====
  // Rebuilds the FIFO layers, batch allocations and costs of the items and of every item an assembly or
  // break-down reprices in turn, at most FFifoRebuildLimit rebuilds per call. Opens no transaction: it
  // runs in the caller's.
  void RebuildFifo(const QList<int32_t>& AProductIds);

  // ==== Stock figures and movements (uProductRepositoryStock.cpp) ====
  // Book stock: the signed sum of the item's lines over every date and firm, without the lines of
  // AExceptDocumentId (0: none), in AWarehouseId (-1: every warehouse; 0: the main one, lines without
  // a warehouse included).
  Currency StockOf(int32_t AProductId, int32_t AExceptDocumentId = 0, int32_t AWarehouseId = -1) const;
  // The firm's goods (inactive included) with a non-zero stock at the end of ADate, in catalogue order:
  // Stock = Available = that stock, FifoValue its FIFO value, PurchasePrice the FIFO unit price when the
  // stock is positive (else the catalogue price).
  TProducts GetStockAt(int32_t ACompanyId, const QDate& ADate, int32_t AWarehouseId = -1);
  // The same per warehouse: the main warehouse first, then the firm's warehouses by code.
  TWarehouseStocks GetWarehouseStockAt(int32_t ACompanyId, const QDate& ADate);
  // Every line of the firm up to the end of ADateTo (invalid: no limit), by date, document, position.
  TStockTurnoverMovements GetTurnoverMovements(int32_t ACompanyId, const QDate& ADateTo, int32_t AWarehouseId = -1) const;
  // Every line of the item by date, document, position and line, with the running balance over all
  // warehouses.
  TStockMovements GetMovements(int32_t AProductId) const;

  // ==== Document store (uProductRepositoryDocuments.cpp) ====
  // Headers of the firm's documents of AYear (0: every year) and kinds (empty: every kind), newest
  // first, with LineCount, IncomeValue and OutcomeValue; no lines.
  TStockDocuments GetDocuments(int32_t ACompanyId, int32_t AYear, TStockDocumentKinds AKinds) const;
  // Newest first.
  QList<int32_t> GetDocumentYears(int32_t ACompanyId) const;
  // The document with its lines; false and a cleared record when there is none.
  bool FindDocument(int32_t AId, TStockDocument& ADocument) const;
  // The firm's document made from that source, with its lines.
  bool FindSourceDocument(int32_t ACompanyId, TStockSource ASource, int32_t ASourceId, TStockDocument& ADocument) const;
  // Saves a header: a new document gets its number (firm, kind, year of its date); a saved one keeps
  // kind, source and number and changes its warehouses only while it has no lines. ADocument becomes the
  // stored document with its lines. On a refusal nothing is written.
  void SaveDocument(TStockDocument& ADocument, const QString& AUser);
  // Removes the document with its lines and its issue and receipt realisations; refused for documents a
  // source owns and when the removal would take a warehouse's book stock below zero.
  void DeleteDocument(int32_t AId);
  // SQL Server: how long a write that refuses shortages waits for another workstation's write of the firm,
  // in milliseconds (on SQLite the connection's busy timeout applies).
  void SetStockWriteWait(int AMilliseconds) { FStockWriteWait = AMilliseconds; }

  // ==== Document lines and assemblies (uProductRepositoryLines.cpp, uProductRepositoryAssembly.cpp) ====
  // Adds (Id 0) or changes a line of a saved document. Quantity and Price come per base unit and
  // positive, LineUnit names the unit they were entered in (empty: the base unit; its factor is taken
  // from the catalogue). The store signs the quantity by the document's kind, writes the hidden
  // outgoing half of an MM line with it, refuses shortages, refreshes purchase prices, FIFO layers and
  // the linked order's issue realisations in one transaction, and gives back the line as stored.
  void SaveLine(int32_t ADocumentId, TStockLine& ALine, const QString& AUser);
  // Removes a line (with its MM half), renumbers the rest and refreshes as SaveLine does.
  void DeleteLine(int32_t AId, const QString& AUser);
  // A new KPL (ADisassembly false) or DKP of AQuantity (base units) of the item from its recipe, in
  // AWarehouseId (0: the main warehouse); the saved document with its lines.
  TStockDocument SaveAssembly(int32_t ACompanyId, int32_t AProductId, Currency AQuantity, const QDate& ADate,
                              const QString& ADescription, bool ADisassembly, const QString& AUser,
                              int32_t AWarehouseId = 0);

  // ==== Batch operations on lines (uProductRepositoryBatches.cpp) ====
  // The firm's remaining FIFO layers, of one item (AProductId not 0) and one warehouse (AWarehouseId
  // 0 or more), by item name, item, warehouse and layer order.
  TStockBatches GetBatches(int32_t ACompanyId, int32_t AProductId = 0, int32_t AWarehouseId = -1) const;
  // The batch allocations of the document's outgoing lines, in stored order.
  TStockBatchUses GetLineBatches(int32_t ADocumentId) const;
  // A receipt line takes the batch number and expiry (invalid: none); an issue line (on an MM the
  // outgoing half) takes the receipt line ABatchLineId as its chosen batch (0: no choice). Rebuilds the
  // item's FIFO layers.
  void SetLineBatch(int32_t ALineId, const QString& ABatch, const QDate& AExpiry, int32_t ABatchLineId,
                    const QString& AUser);
  // Splits a receipt line of a PW or PZ into batch lines whose quantities sum to its quantity: the line
  // keeps the first split, the others follow it at the next positions.
  void SplitLineBatches(int32_t ALineId, const TStockLineBatchSplits& ASplits, const QString& AUser);

  // ==== Units and components editing (uProductRepositoryUnits.cpp) ====
  // Alternative units and component rows of an item; neither touches the item's version or audit
  // fields. Positions stay 1..n after every insert, delete and move. Every check runs before the
  // transaction; afterwards the record is read back from the item's list.
  // Normalises the name and GTIN, validates the unit and refuses a GTIN another item of the firm uses.
  void SaveUnit(TProductUnit& AUnit);
  void DeleteUnit(int32_t AId);
  // Validates the component, refuses a part already in the list and a recipe that would contain itself;
  // AComponent comes back with the part's catalogue data and stock.
  void SaveComponent(TProductComponent& AComponent);
  void DeleteComponent(int32_t AId);
  // Swaps the row with the one ADelta places away; nothing happens beyond either end.
  void MoveComponent(int32_t AId, int32_t ADelta);

  // ==== Documents of a source (uProductRepositorySources.cpp) ====
  // A source (invoice, receipt, report, delivery) has at most one PZ or WZ, in the main warehouse. The
  // first call that yields lines makes it; every later call replaces its date, source number and lines
  // (keeping number and batch data); a call without lines deletes it. Source locks, warehouse checks and
  // versions are not consulted. AKind must be PZ or WZ; the items' products must be the firm's.
  TStockSyncResult SyncSourceDocument(int32_t ACompanyId, TStockDocumentKind AKind, TStockSource ASource,
                                      int32_t ASourceId, const QString& ASourceNumber, const QDate& ADate,
                                      const TStockSourceItems& AItems, const QString& AUser);
  // Deletes the source's document with its lines and order realisations; nothing when it has none.
  void RemoveSourceDocument(int32_t ACompanyId, TStockSource ASource, int32_t ASourceId);
  // Every document of the source with its lines, by kind, then id.
  TStockDocuments GetSourceDocuments(int32_t ACompanyId, TStockSource ASource, int32_t ASourceId) const;

  // ==== Stock count documents (uProductRepositoryStockCount.cpp) ====
  // The counted quantities against the book stock at the end of ADate, leaving out the count's own
  // documents of that day or earlier: the non-zero differences of the firm's goods, counted keys first
  // (in the order met), then, unless AOnlyCounted, the uncounted keys with stock by warehouse and item.
  TStockCountPlan StockCountPlan(int32_t ACompanyId, int32_t ASourceId, const QDate& ADate,
                                 const TStockCountItems& AItems, TStockSource ASource, bool AOnlyCounted);
  // Books the plan as the count's PW (surpluses) and RW (shortages): rewritten in place, created or
  // deleted per side. ASourceId 0 is refused, and so is a counted quantity (or an item's sum in a
  // warehouse) below 0 or above 99,999,999.9999; the booking may not take book stock below zero, checked
  // again under the stock write lock. Joins an open transaction.
  TStockCountResult SyncStockCount(int32_t ACompanyId, int32_t ASourceId, const QString& ASourceNumber,
                                   const QDate& ADate, const TStockCountItems& AItems, const QString& AUser,
                                   TStockSource ASource, bool AOnlyCounted);
  // Deletes the count's documents and rebuilds the FIFO layers of their items; refused when that would
  // take book stock below zero.
  void RemoveStockCount(int32_t ACompanyId, int32_t ASourceId, TStockSource ASource);

  // ==== Invoice links of deliveries and issues (uProductRepositoryInvoices.cpp) ====
  // Lists read the matching ids, then each document in full (FindDocument); an id no longer readable is
  // skipped. No link operation compares document versions; each raises the version of what it changes.
  // The firm's delivery PZ by date, then id: of the purchase invoice AInvoiceId when not 0, else only
  // those without a purchase invoice when AWithoutInvoiceOnly, else all.
  TStockDocuments GetDeliveryReceipts(int32_t ACompanyId, bool AWithoutInvoiceOnly, int32_t AInvoiceId) const;
  // Links the delivery PZ to the purchase invoice (the same invoice again repeats it) and gives every line
  // of a product the invoice's average net price of that product in base units (items of quantity 0 or
  // less take no part; a product without items keeps its prices); purchase prices and FIFO follow.
  void LinkPurchaseInvoice(int32_t ADocumentId, int32_t AInvoiceId, const QString& AInvoiceNumber,
                           const TStockSourceItems& AItems, const QString& AUser);
  // Unlinks every document of the firm from the purchase invoice, keeping their prices; how many.
  int UnlinkPurchaseInvoice(int32_t ACompanyId, int32_t AInvoiceId);
  // The firm's external issues (WZ typed in by hand) by date, sequence and id; only those without a sales
  // invoice when AUninvoicedOnly, only of the counterparty APartyId when not 0.
  TStockDocuments GetExternalIssues(int32_t ACompanyId, bool AUninvoicedOnly, int32_t APartyId) const;
  // The firm's external issue whose number text ANumber gives ("wz 7 / 2025" too), read in full; false
  // and a cleared record for any other text.
  bool FindExternalIssue(int32_t ACompanyId, const QString& ANumber, TStockDocument& ADocument) const;
  // The firm's documents linked to the sales invoice by date, sequence and id; empty for id 0.
  TStockDocuments GetInvoiceIssues(int32_t ACompanyId, int32_t AInvoiceId) const;
  // Makes the external issues named by ANumbers exactly the set linked to the sales invoice: issues not
  // found or invoiced elsewhere are skipped with a warning, issues left out are unlinked. The issues now
  // linked, read again.
  TStockDocuments LinkInvoice(int32_t ACompanyId, const QStringList& ANumbers, int32_t AInvoiceId,
                              const QString& AInvoiceNumber, QStringList& AWarnings);
  // Unlinks every document of the firm from the sales invoice in one statement; how many.
  int UnlinkInvoice(int32_t ACompanyId, int32_t AInvoiceId);

protected:
  // ---- Query routines of every operation ----
  // A query on the connection holding the text.
  std::unique_ptr<TDbQuery> NewQuery(const QString& ASql) const;
  int64_t QueryInteger(const QString& ASql, TSqlIntegerParams AParams = {}) const;
  int64_t ExecSql(const QString& ASql, TSqlIntegerParams AParams = {}) const;
  // The new row's id of a prepared INSERT built with DbInsertSql (OUTPUT INSERTED.id on SQL Server,
  // SELECT last_insert_rowid() on SQLite).
  static int32_t NewId(TDbQuery& AQuery);
  void InTransaction(const std::function<void()>& AProc) const;

  // ---- Warehouse checks of the document store ----
  // The stored warehouse's name; empty for id 0 or a missing row.
  QString WarehouseNameOf(int32_t AId) const;
  // Id 0 passes; otherwise the row must belong to the firm ("Nie znaleziono magazynu - mógł zostać
  // usunięty.") and, with ARequireActive, be active.
  void RequireWarehouseUsable(int32_t ACompanyId, int32_t AWarehouseId, bool ARequireActive) const;

  // ==== Figures of writes and of stored rows (uProductRepositoryFigures.cpp) ====
  // Checks a write makes before its transaction against the bound of uProductAmounts.h; the first that
  // fails raises its EProductError and nothing is written. A figure that stored rows already put beyond
  // the bound may come back towards it: only a write that takes a figure beyond the bound, or further
  // beyond it, is refused. Deletions store no figure and are not checked, so a document holding a row
  // beyond the bound can always be deleted.
  // The quantity, price and value of each line to be written.
  static void RequireLineFigures(const TStockLines& ALines);
  // A document's income and outcome values: ABefore its lines now, AAfter as the write leaves them.
  static void RequireDocumentFigures(const TStockLines& ABefore, const TStockLines& AAfter);
  // Each item's book stock and FIFO stock value with AChanges (signed line changes, as for shortages)
  // added, the value at each change's price.
  void RequireStockFigures(const TStockLines& AChanges) const;
  // A stored figure beyond the bound is shown as it is and logged as a warning naming its document or
  // item, once per database and process.
  void ReportDocumentFigure(int32_t ADocumentId, const QString& ANumber) const;
  void ReportProductFigure(int32_t AProductId, const QString& ACaption) const;
  // ReportDocumentFigure when a line's quantity or value or a total of the document is beyond the bound.
  void CheckDocumentFigures(const TStockDocument& ADocument) const;

  // ==== Catalogue routines (uProductRepositoryCatalog.cpp) ====
  // The items for a condition on "towar t", with the figures, in the database's order.
  TProducts QueryProducts(const QString& AWhere, TSqlIntegerParams AParams = {}) const;
  void FillSetAvailability(TProducts& AItems, int32_t ACompanyId) const;
  void FillUnits(TProducts& AItems, int32_t ACompanyId) const;
  // Set id -> the whole sets its goods components allow, for the firm's sets (only ASetId when not 0);
  // a set without goods components is absent.
  QHash<int32_t, int64_t> SetFiguresOf(int32_t ACompanyId, int32_t ASetId) const;
  // FindProduct, or EProductError "Nie znaleziono pozycji kartoteki (id %d) - mogła zostać usunięta.".
  TProduct RequireProduct(int32_t AId) const;
  // The id of the firm's first item whose code equals ACode as FindByCode compares; 0 when none.
  int32_t ProductIdOfCode(int32_t ACompanyId, const QString& ACode) const;

  // ==== FIFO routines (uProductRepositoryFifo.cpp) ====
  // The highest line id of the stock that existed before FIFO valuation began; read once.
  int32_t FifoBoundary();
  // The select list of a move query (lines joined with their documents), read by ReadFifoMove.
  static QString FifoMoveSelectSql();
  TFifoMove ReadFifoMove(const TDbQuery& AQuery);
  // Every line of the item, in no particular order.
  TFifoMoves LoadProductMoves(int32_t AProductId);
  // Item id -> opening price.
  QHash<int32_t, Currency> LoadOpeningPrices() const;
  // The price of the item's latest receipt (PW, PZ, KPL product line; not of a stock count) becomes its
  // purchase price; without one the price stays.
  void UpdatePurchasePrice(int32_t AProductId);
  // The most item rebuilds one RebuildFifo call makes.
  int FFifoRebuildLimit = 10000;

  // ==== Stock routines (uProductRepositoryStock.cpp) ====
  // Warehouse id (-1 unless APerWarehouse) -> item id -> stock at the end of ADate.
  QHash<int32_t, QHash<int32_t, Currency>> StocksAt(int32_t ACompanyId, const QDate& ADate, bool APerWarehouse) const;
  // The current row of a header query (with magazyn_nazwa, magazyn_docelowy_nazwa, zamowienie_rok,
  // zamowienie_numer) and of a line query (with kod, nazwa, jednostka, zestaw_nazwa, magazyn_nazwa and the
  // line's unit as jednostka_pozycji).
  static TStockDocument ReadDocumentRow(const TDbQuery& AQuery);
  static TStockLine ReadLineRow(const TDbQuery& AQuery);
  // Parameters jednostka and przelicznik: the line unit and its factor unless the factor is 1, else NULL.
  static void SetLineUnitParams(TDbQuery& AQuery, const TStockLine& ALine);

  // ==== Document routines (uProductRepositoryDocuments.cpp) ====
  // FindDocument, or EProductError "Nie znaleziono dokumentu magazynowego (id %d) - mógł zostać usunięty.".
  TStockDocument LoadDocument(int32_t AId) const;
  int32_t NextDocumentNumber(int32_t ACompanyId, TStockDocumentKind AKind, int32_t AYear) const;
  // Numbers and inserts the header; sets Id, Year and Sequence.
  void InsertDocument(TStockDocument& ADocument, const QString& AUser);
  // Positions 1..n in array order.
  void InsertLines(int32_t ADocumentId, const TStockLines& ALines);
  void TouchDocument(int32_t ADocumentId, const QString& AUser);
  void RenumberDocumentLines(int32_t ADocumentId);
  TStockShortages Shortages(const TStockLines& ALines, int32_t AExcludedDocumentId) const;
  // "Za mało towaru na stanie (stan nie może spaść poniżej zera): ..." when the list is not empty, its
  // full stops single (SingleFullStops) after a unit name that ends in one.
  static void RequireNoShortages(const TStockShortages& AShortages);
  // A write that must not take stock below zero: in the repository's transaction, first takes the
  // database's write lock (SQLite: the write lock of the file; SQL Server: an exclusive application lock
  // of the firm, held until the transaction ends), waiting up to the busy timeout of the connection
  // (SQLite) or FStockWriteWait (SQL Server), then runs AProc, which checks the shortages again before it
  // writes.
  void InStockWriteTransaction(int32_t ACompanyId, const std::function<void()>& AProc);
  // The statement that takes the firm's write lock on SQL Server; its one column is sp_getapplock's result.
  static QString SqlServerStockLockSql();
  int FStockWriteWait = 30000;

  // ==== Document line routines (uProductRepositoryLines.cpp) ====
  // The document id of line ALineId, or EProductError "Nie znaleziono pozycji dokumentu - mogła zostać
  // usunięta.".
  int32_t LineDocumentId(int32_t ALineId) const;
  // Rewrites the document's issue realisations (zrodlo 1) of its linked customer order from its current
  // lines; runs inside the caller's transaction.
  void SyncOrderRealizations(int32_t ADocumentId);

  // ==== Batch routines (uProductRepositoryBatches.cpp) ====
  // After a document's lines were re-created: carries batch numbers, expiries and batch choices of
  // AOldLines onto the first matching new line (same item and direction), and points the choices of
  // other lines at a re-created receipt line's new id. Runs in the caller's transaction; no FIFO rebuild.
  void ReapplyLineBatches(int32_t ADocumentId, const TStockLines& AOldLines);

  // ==== Source document routines (uProductRepositorySources.cpp) ====
  // Deletes the document's lines and, with AWithHeader, its header; in the caller's transaction.
  void DeleteDocumentRows(int32_t ADocumentId, bool AWithHeader);

  // ==== Units and components routines (uProductRepositoryUnits.cpp) ====
  // ATargetId can be reached from AStartId through component rows (ends on data holding a cycle).
  bool ContainsProduct(int32_t AStartId, int32_t ATargetId) const;
  // Writes positions 1..n of the item's component rows where they differ.
  void RenumberComponents(int32_t AProductId);

private:
  TDbConnection* FConnection;
  TSqlDialect FDialect;
  std::unique_ptr<TCompanyRepository> FCompanies;
  TProductClock FClock;
  int32_t FFifoBoundary = -1; // the cached FIFO boundary; -1 until first read

  // ==== FIFO rebuild steps (uProductRepositoryFifo.cpp) ====
  // Rebuilds one item; the items its repricings changed, to rebuild next.
  QList<int32_t> RebuildProductFifo(int32_t AProductId);
  // The product line of a KPL document at the cost of its components; the product's id when its price
  // changed, else 0.
  int32_t RepriceAssembly(int32_t ADocumentId);
  // The cost of the product of a DKP document spread over its component lines; the items whose line
  // price changed.
  QList<int32_t> SpreadBreakdownCost(int32_t ADocumentId);
};
