#pragma once
// The one way tests and benchmarks get a database: a SQLite file opened as the program opens its local
// database (the profile's options, the Polish collations and functions), the program's migration modules
// registered in their fixed order, and a synthetic firm seeded to the sizes asked for.
#include "common/uCurrency.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>

// Registers the program's migration modules as start-up does (once; later calls add nothing).
void RegisterTestMigrationModules();

// The provider options of the program's local database profile; ACreate lets the file be made.
QString TestDatabaseOptions(bool ACreate);

// How a new file is written: a test's database never outlives the test, so it need not wait for the
// disk; a benchmark's waits as the program's does, for figures of the program.
enum TTestDatabaseWrites { tdwFast, tdwAsProgram };

// A connection to the SQLite file at APath as the program opens one; ACreate makes a missing file.
std::unique_ptr<TDbConnection> OpenTestDatabase(const QString& APath, bool ACreate,
                                                TTestDatabaseWrites AWrites = tdwFast);
// The same on a connection of the caller's.
void OpenTestDatabase(TDbConnection& AConnection, const QString& APath, bool ACreate,
                      TTestDatabaseWrites AWrites = tdwFast);

// A firm's goods, documents and orders written with set-based SQL, for data of a given size. Items are
// T1..Tn with unit "szt." and purchase price 10; stock moves are PW and RW in the main warehouse.
class TTestFirmSeed {
public:
  TTestFirmSeed(TDbConnection& AConnection, int32_t AFirmId) : FConnection(AConnection), FFirm(AFirmId) {}

  // AItems goods T1..Tn (ids 1..n in an empty table).
  void AddItems(int AItems);
  // One PW dated 2023-12-31 with AUnits of every item of the firm at price 10.
  void AddOpeningReceipt(int AUnits);
  // ADocuments documents of 2024, three PW to two RW, with ALinesPerDocument lines each over items
  // 1..AItems: a PW line takes 1 to 11 units, an RW line gives 1 to 5.
  void AddMoves(int ADocuments, int ALinesPerDocument, int AItems);
  // AWarehouses active warehouses M1..Mn besides the main one.
  void AddWarehouses(int AWarehouses);
  // AOrders orders of 2025 numbered 1..n (every fifth a supplier's, the rest customers'), each of
  // ALinesPerOrder lines over items 1..AItems.
  void AddOrders(int AOrders, int ALinesPerOrder, int AItems);

private:
  void Exec(const QString& AStatement);
  QString Firm() const { return QString::number(FFirm); }

  TDbConnection& FConnection;
  int32_t FFirm;
};

// Opens the catalogue repository's protected routines to the tests.
class TTestProductRepository : public TProductRepository {
public:
  using TProductRepository::ExecSql;
  using TProductRepository::FFifoRebuildLimit;
  using TProductRepository::FifoBoundary;
  using TProductRepository::InTransaction;
  using TProductRepository::LoadDocument;
  using TProductRepository::LoadOpeningPrices;
  using TProductRepository::LoadProductMoves;
  using TProductRepository::ProductIdOfCode;
  using TProductRepository::QueryInteger;
  using TProductRepository::ReapplyLineBatches;
  using TProductRepository::RenumberDocumentLines;
  using TProductRepository::RequireWarehouseUsable;
  using TProductRepository::SqlServerStockLockSql;
  using TProductRepository::TProductRepository;
  using TProductRepository::UpdatePurchasePrice;
  using TProductRepository::WarehouseNameOf;
};
