#pragma once
// A WMS test database on a temporary SQLite file, opened as the program opens one: the goods test
// database (tests/stock) with module "Wms" registered after the others in the program's order and the
// WMS repository with its protected routines open to the tests.
#include "uStockTestDatabase.h"
#include "wms/uWmsRepository.h"
#include "wms/uWmsSchema.h"

#include <memory>

// The modules below the WMS as start-up registers them, then "Wms" through the same list.
inline void RegisterWmsTestMigrationModules() {
  RegisterTestMigrationModules();
  TMigrationModuleRoutines routines;
  routines.Wms = RegisterWmsMigrations;
  RegisterAllMigrationModules(routines);
}

// Opens the repository's protected routines to the tests.
class TTestWmsRepository : public TWmsRepository {
public:
  using TWmsRepository::BatchBookQuantity;
  using TWmsRepository::BatchLocatedQuantity;
  using TWmsRepository::CheckCorrectionMove;
  using TWmsRepository::CheckMove;
  using TWmsRepository::CheckWarehouse;
  using TWmsRepository::DocumentCoverage;
  using TWmsRepository::DocumentCoveredSql;
  using TWmsRepository::LocatedQuantitySql;
  using TWmsRepository::LocationQuantity;
  using TWmsRepository::LocationQuantitySql;
  using TWmsRepository::OtherProductsInLocation;
  using TWmsRepository::StockSql;
  using TWmsRepository::CurrentTime;
  using TWmsRepository::DocumentNumberText;
  using TWmsRepository::InsertMove;
  using TWmsRepository::InTransaction;
  using TWmsRepository::NewQuery;
  using TWmsRepository::ScalarCurrency;
  using TWmsRepository::SplitImportLine;
  using TWmsRepository::TWmsRepository;
};

// The goods test database with the WMS schema and repository on top.
class TWmsDatabaseTest : public TStockDatabaseTest {
protected:
  static void SetUpTestSuite() { RegisterWmsTestMigrationModules(); }

  void SetUp() override {
    TStockDatabaseTest::SetUp();
    FWms = std::make_unique<TTestWmsRepository>(FConnection.get(), FRepository.get());
    FWms->CreateSchema();
  }

  // A further connection to the test's file.
  std::unique_ptr<TDbConnection> Open() const { return OpenTestDatabase(Path(), false); }
  QString Path() const { return FFolder.File(QStringLiteral("towary.db")); }

  std::unique_ptr<TTestWmsRepository> FWms;
};
