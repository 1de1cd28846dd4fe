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
#include "stock/uProductError.h"
#include "stock/uStockDocument.h"
#include "stock/uStockQueries.h"
#include "stock/uWarehouse.h"

#include <QDateTime>
#include <QList>
#include <QString>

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
  bool IsSqlServer() const { return FIsSqlServer; }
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

private:
  TDbConnection* FConnection;
  bool FIsSqlServer;
  std::unique_ptr<TCompanyRepository> FCompanies;
  TProductClock FClock;
  int32_t FFifoBoundary = -1; // the cached FIFO boundary; -1 until first read
};
