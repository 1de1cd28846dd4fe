// The WMS repository frame: construction, schema module "Wms" on both dialects, the transaction
// routine with its write wait, the warehouse check, document numbers and the product usage check.
#include "uWmsTestDatabase.h"

#include "db/uDbMigrations.h"
#include "stock/uProduct.h"
#include "tests/support/uTestStatements.h"

#include <QFile>
#include <QLocale>

namespace {

// Turns a UTF-8 literal into a QString so that expected texts with Polish letters compare
// correctly.
QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Reads the expected lines of a golden file from the WMS test directory.
QStringList Golden(const char* AName) { return GoldenLines(VARENTA_WMS_TEST_DIR, AName); }

// The goods schema without the WMS, and a WMS repository over it.
class TWmsFreshDatabaseTest : public TStockDatabaseTest {
protected:
  // Registers the test migration modules once for the suite, before any SetUp runs.
  static void SetUpTestSuite() { RegisterWmsTestMigrationModules(); }
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    // The repository is built over the goods schema alone, so tests of this fixture start with no
    // WMS tables.
    FWms = std::make_unique<TTestWmsRepository>(FConnection.get(), FRepository.get());
  }
  std::unique_ptr<TTestWmsRepository> FWms;
};

using WmsRepository = TWmsDatabaseTest;
using WmsFreshDatabase = TWmsFreshDatabaseTest;

TEST_F(WmsFreshDatabase, ConstructionChecksItsCollaboratorsInOrder) {
  auto make = [&](TDbConnection* AConnection, TProductRepository* AProducts) {
    return ErrorOf([&] { TWmsRepository repository(AConnection, AProducts); });
  };
  // An unconnected database whose provider string carries a Compact provider. The messages below
  // name it SQL Server Compact.
  TDbConnection* compact = UnconnectedTestDatabase("SQL Server", "SQL Server.Provider=prCompact");
  // The connection is checked first: it is reported missing even when a product repository is
  // given.
  EXPECT_EQ(make(nullptr, nullptr), U("EArgumentNilException: Repozytorium WMS wymaga połączenia z bazą danych."));
  EXPECT_EQ(make(nullptr, FRepository.get()), U("EArgumentNilException: Repozytorium WMS wymaga połączenia z bazą danych."));
  // Only once a connection exists is the missing product repository reported.
  EXPECT_EQ(make(compact, nullptr),
            U("EArgumentNilException: Repozytorium WMS wymaga repozytorium kartoteki towarów."));
  // The dialect is checked last, and only SQL Server and SQLite are accepted.
  EXPECT_EQ(make(compact, FRepository.get()),
            U("EWmsError: Magazyn WMS jest obsługiwany w bazach SQL Server i SQLite (wybrano: SQL Server Compact)."));
  EXPECT_EQ(make(UnconnectedTestDatabase("Oracle"), FRepository.get()),
            U("EWmsError: Magazyn WMS jest obsługiwany w bazach SQL Server i SQLite (wybrano: Oracle)."));

  // The lower-case provider name "sqlite" is accepted, so the match ignores case.
  TWmsRepository lower(UnconnectedTestDatabase("sqlite"), FRepository.get());
  EXPECT_FALSE(lower.IsSqlServer());
  TWmsRepository server(UnconnectedTestDatabase("SQL Server"), FRepository.get());
  EXPECT_TRUE(server.IsSqlServer());
  EXPECT_EQ(&server.Products(), FRepository.get());
  EXPECT_FALSE(FWms->IsSqlServer());
  EXPECT_EQ(&FWms->Connection(), FConnection.get());
  // The fixture's repository starts with a write wait of 30000.
  EXPECT_EQ(FWms->WriteWait(), 30000);
}

TEST(WmsSchema, StatementsOfBothDialectsAndTheStep) {
  // Steps 1 and 2 together must give exactly the statements of each dialect's golden file.
  for (const auto& [provider, file] : {std::pair{"SQL Server", "wms_schema_sqlserver.txt"}, std::pair{"SQLite", "wms_schema_sqlite.txt"}})
    EXPECT_EQ((WmsSchemaStatements(*UnconnectedTestDatabase(provider), 1) + WmsSchemaStatements(*UnconnectedTestDatabase(provider), 2))
                  .join(u'\n').toStdString(),
              Golden(file).join(u'\n').toStdString());
  // Step 3 has no statements.
  EXPECT_TRUE(WmsSchemaStatements(*UnconnectedTestDatabase("SQLite"), 3).isEmpty());

  TDbMigrator migrator;
  RegisterWmsMigrationSteps(migrator);
  // Registering twice adds nothing, so the step count stays equal to WmsSchemaVersion.
  RegisterWmsMigrationSteps(migrator);
  EXPECT_EQ(migrator.Count(), WmsSchemaVersion);
  // Looking up a module trims the name and ignores case.
  EXPECT_TRUE(migrator.HasModule(U(" wms ")));
  EXPECT_EQ(WmsSchemaStepDescription(1),
            U("Magazyn WMS: ustawienia WMS magazynów, strefy, lokalizacje, lokalizacje stałe towarów, ruchy WMS"));
}

TEST_F(WmsRepository, AFreshFileHoldsTheTablesAsWrittenAndASecondRunChangesNothing) {
  EXPECT_TRUE(FWms->SchemaExists());
  // SQLite keeps each CREATE statement as it was run.
  TDbQuery schema(*FConnection, QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name LIKE 'wms\\_%' "
                                               "ESCAPE '\\' AND sql IS NOT NULL ORDER BY rowid"));
  QStringList stored;
  for (schema.Open(); !schema.Eof(); schema.Next()) stored << schema.FieldText(0);
  EXPECT_EQ(stored.join(u'\n').toStdString(), Golden("wms_schema_sqlite.txt").join(u'\n').toStdString());
  EXPECT_EQ(Rows(QStringLiteral("SELECT name FROM pragma_table_info('wms_ruch') WHERE \"notnull\" = 1")),
            QStringList({U("id"), U("id_firma"), U("id_magazyn"), U("data"), U("rodzaj"), U("id_towar"), U("ilosc")}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT modul, wersja, opis FROM wersja_bazy WHERE modul = 'Wms'")),
            QStringList({U("Wms|1|") + WmsSchemaStepDescription(1), U("Wms|2|") + WmsSchemaStepDescription(2)}));

  const int64_t schemaVersion = Integer(QStringLiteral("PRAGMA schema_version"));
  FWms->CreateSchema();
  auto other = Open();
  TProductRepository products(other.get());
  // A second connection with its own repositories must also see the schema as complete.
  TWmsRepository wms(other.get(), &products);
  wms.CreateSchema();
  EXPECT_TRUE(wms.SchemaExists());
  EXPECT_EQ(Integer(QStringLiteral("PRAGMA schema_version")), schemaVersion) << "no DDL ran";
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wersja_bazy WHERE modul = 'Wms'")), WmsSchemaVersion);
}

TEST_F(WmsRepository, TheTablesKeepTheirRules) {
  const int32_t product = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  auto exec = [&](const QString& ASql) { return ErrorOf([&] { FConnection->ExecSQL(ASql); }); };
  const QString firm = QString::number(FAlfa);
  EXPECT_EQ(exec("INSERT INTO wms_strefa (id_firma, kod, rodzaj) VALUES (" + firm + ", 'A', 2)"), U("(none)"));
  // Defaults are warehouse 0, active 1 and version 0.
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_magazyn, aktywna, wersja FROM wms_strefa")), QStringList({U("0|1|0")}));
  EXPECT_NE(exec("INSERT INTO wms_strefa (id_firma, kod, rodzaj) VALUES (" + firm + ", 'A', 3)"), U("(none)"))
      << "the code is unique in the warehouse";
  // Values outside the allowed range are refused by the table itself, both for the kind and for
  // the active flag.
  EXPECT_NE(exec("INSERT INTO wms_strefa (id_firma, kod, rodzaj) VALUES (" + firm + ", 'B', 21)"), U("(none)"));
  EXPECT_NE(exec("INSERT INTO wms_strefa (id_firma, kod, rodzaj, aktywna) VALUES (" + firm + ", 'C', 1, 2)"), U("(none)"));
  EXPECT_EQ(exec("INSERT INTO wms_lokalizacja (id_firma, kod) VALUES (" + firm + ", 'A-01')"), U("(none)"));
  EXPECT_NE(exec("INSERT INTO wms_lokalizacja (id_firma, kod, kolejnosc) VALUES (" + firm + ", 'A-02', -1)"), U("(none)"));
  // A move statement left open at the quantity and the destination location, so each case below
  // changes one of them.
  const QString move = "INSERT INTO wms_ruch (id_firma, data, rodzaj, id_towar, ilosc, id_wms_lokalizacja_do) VALUES (" +
                       firm + ", '2026-01-01', 1, " + QString::number(product) + ", ";
  // Location 1 is the A-01 row inserted just above.
  EXPECT_EQ(exec(move + "1, 1)"), U("(none)"));
  EXPECT_NE(exec(move + "0, 1)"), U("(none)")) << "a move is above 0";
  EXPECT_NE(exec(move + "1, NULL)"), U("(none)")) << "a move has a location";
  // No location 99 exists, so the table refuses the reference.
  EXPECT_NE(exec(move + "1, 99)"), U("(none)")) << "the location exists";
  const QString place = "INSERT INTO wms_towar (id_firma, id_towar, stan_min) VALUES (" + firm + ", " +
                        QString::number(product) + ", ";
  EXPECT_EQ(exec(place + "2)"), U("(none)"));
  EXPECT_NE(exec(place + "3)"), U("(none)")) << "one row per product and warehouse";
  EXPECT_EQ(exec("INSERT INTO wms_magazyn (id_firma) VALUES (" + firm + ")"), U("(none)"));
  // Defaults are warehouse 0, not switched on, boundary 0 and location scan required.
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_magazyn, wlaczony, granica_dokumentu, wymagaj_skanu_lokalizacji FROM wms_magazyn")),
            QStringList({U("0|0|0|1")}));
  // A second settings row for the same firm and warehouse is refused.
  EXPECT_NE(exec("INSERT INTO wms_magazyn (id_firma) VALUES (" + firm + ")"), U("(none)"));
}

TEST(WmsSchemaErrors, GoodsSchemaErrorsComeOutAsWmsErrors) {
  RegisterWmsTestMigrationModules();
  TTestFolder folder;
  auto connection = OpenTestDatabase(folder.File(QStringLiteral("zla.db")), true);
  // A towar table of the wrong shape makes the goods schema's creation fail.
  connection->ExecSQL(QStringLiteral("CREATE TABLE towar (id INTEGER)"));
  TProductRepository products(connection.get());
  TWmsRepository wms(connection.get(), &products);
  QString goods;
  try {
    products.CreateSchema();
  } catch (const EProductError& E) {
    goods = E.Message();
  }
  ASSERT_FALSE(goods.isEmpty());
  try {
    wms.CreateSchema();
    ADD_FAILURE() << "no error";
  } catch (const EWmsError& E) {
    EXPECT_EQ(E.ClassName(), U("EWmsError"));
    // CreateSchema reports the goods failure as an EWmsError carrying the very same message.
    EXPECT_EQ(E.Message(), goods);
  }
  // No WMS table is created after the goods schema has failed.
  EXPECT_FALSE(TableExists(*connection, QStringLiteral("wms_strefa")));
}

TEST_F(WmsFreshDatabase, AFailedStepComesOutWithTheMigratorsTextAndStaysUnrecorded) {
  // A wms_magazyn table of the wrong shape makes the first WMS step fail.
  FConnection->ExecSQL(QStringLiteral("CREATE TABLE wms_magazyn (id INTEGER)"));
  QString expected;
  // Runs the migrator directly to get its own failure text for comparison.
  ASSERT_FALSE(TDbMigrator::Global().MigrateModule(*FConnection, WmsModuleName, expected));
  ASSERT_FALSE(expected.isEmpty());
  // CreateSchema hands on that text unchanged behind the "EWmsError: " prefix.
  EXPECT_EQ(ErrorOf([&] { FWms->CreateSchema(); }), U("EWmsError: ") + expected);
  // The failed step leaves no version row, no other table, and SchemaExists false.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wersja_bazy WHERE modul = 'Wms'")), 0);
  EXPECT_FALSE(TableExists(*FConnection, QStringLiteral("wms_strefa")));
  EXPECT_FALSE(FWms->SchemaExists());
}

TEST_F(WmsRepository, TheTransactionRoutineJoinsOrOwnsItsTransaction) {
  const QString insert =
      QStringLiteral("INSERT INTO wms_strefa (id_firma, kod, rodzaj) VALUES (%1, '%2', 2)").arg(FAlfa);
  auto zones = [&] { return Integer(QStringLiteral("SELECT COUNT(*) FROM wms_strefa")); };

  // Joined: neither committed nor rolled back here, whatever the work does.
  FConnection->StartTransaction();
  // Work done inside the caller's transaction is neither committed nor ended here.
  FWms->InTransaction([&] { FConnection->ExecSQL(insert.arg(QStringLiteral("A"))); });
  EXPECT_TRUE(FConnection->InTransaction());
  // The exception escapes, but the caller's transaction stays open with both inserts in it, and
  // only the caller's rollback removes them.
  EXPECT_THROW(FWms->InTransaction([&] {
    FConnection->ExecSQL(insert.arg(QStringLiteral("B")));
    throw EWmsError(U("odmowa"));
  }),
               EWmsError);
  EXPECT_TRUE(FConnection->InTransaction());
  EXPECT_EQ(zones(), 2);
  FConnection->Rollback();
  EXPECT_EQ(zones(), 0);

  // Its own: committed, or rolled back with the same exception raised again.
  FWms->InTransaction([&] { FConnection->ExecSQL(insert.arg(QStringLiteral("A"))); });
  EXPECT_FALSE(FConnection->InTransaction());
  EXPECT_EQ(zones(), 1);
  // With no outer transaction, the routine rolls back its own and rethrows the same exception type
  // and message, so zone B is not kept.
  try {
    FWms->InTransaction([&] {
      FConnection->ExecSQL(insert.arg(QStringLiteral("B")));
      throw EArgumentOutOfRangeException(U("poza zakresem"));
    });
    ADD_FAILURE() << "no error";
  } catch (const EArgumentOutOfRangeException& E) {
    EXPECT_EQ(E.Message(), U("poza zakresem"));
  }
  EXPECT_FALSE(FConnection->InTransaction());
  EXPECT_EQ(zones(), 1);
  // A second zone A breaks the unique code, and the database error comes through with its own
  // class rather than as an EWmsError.
  EXPECT_EQ(ErrorOf([&] { FWms->InTransaction([&] { FConnection->ExecSQL(insert.arg(QStringLiteral("A"))); }); }).left(15),
            U("EDatabaseError:")) << "other database errors pass unchanged";
}

TEST_F(WmsRepository, AWriteMeetingAnotherWorkstationsWriteWaitsThenRefusesAndWritesNothing) {
  auto other = Open();
  // Holds the file's write lock from another connection for the whole test.
  other->StartTransaction(); // BEGIN IMMEDIATE: the file's write lock
  const int timeout = FConnection->BusyTimeout();
  // A write wait of 0 makes the refusal come at once instead of after waiting.
  FWms->SetWriteWait(0);
  EXPECT_EQ(ErrorOf([&] {
              FWms->InTransaction([&] {
                FConnection->ExecSQL(
                    QStringLiteral("INSERT INTO wms_strefa (id_firma, kod, rodzaj) VALUES (%1, 'A', 2)").arg(FAlfa));
              });
            }),
            U("EWmsError: Baza danych jest zajęta zapisem z innego stanowiska - spróbuj ponownie za chwilę."));
  // The failed attempt leaves no transaction open on this connection.
  EXPECT_FALSE(FConnection->InTransaction());
  EXPECT_EQ(FConnection->BusyTimeout(), timeout) << "the connection's own wait comes back";
  other->Rollback();
  // Even after the other connection lets go, nothing from the refused work is stored.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_strefa")), 0);
}

TEST_F(WmsRepository, WarehousesDocumentNumbersClockAndDecimals) {
  const int32_t own = FRows->AddWarehouse(FAlfa, QStringLiteral("M1"));
  const int32_t foreign = FRows->AddWarehouse(FBeta, QStringLiteral("M1"));
  const QString missing = U("EWmsError: Nie znaleziono magazynu - mógł zostać usunięty.");
  // Warehouse 0 is accepted without a warehouse row.
  EXPECT_EQ(ErrorOf([&] { FWms->CheckWarehouse(FAlfa, 0); }), U("(none)"));
  EXPECT_EQ(ErrorOf([&] { FWms->CheckWarehouse(FAlfa, own); }), U("(none)"));
  // A warehouse of another firm is refused with the same message as one that does not exist.
  EXPECT_EQ(ErrorOf([&] { FWms->CheckWarehouse(FAlfa, foreign); }), missing);
  EXPECT_EQ(ErrorOf([&] { FWms->CheckWarehouse(FAlfa, foreign + 1); }), missing);

  // The number 0 gives a placeholder instead of "0/year", and kind 99 falls back to the PW prefix.
  EXPECT_EQ(TTestWmsRepository::DocumentNumberText(3, 2026, 12), U("PZ 12/2026"));
  EXPECT_EQ(TTestWmsRepository::DocumentNumberText(4, 2026, 0), U("WZ (nowy)"));
  EXPECT_EQ(TTestWmsRepository::DocumentNumberText(99, 2025, 7), U("PW 7/2025"));

  const QDateTime fixed(QDate(2026, 3, 4), QTime(5, 6, 7));
  // The clock is replaceable, and CurrentTime returns whatever it gives.
  FWms->SetClock([fixed] { return fixed; });
  EXPECT_EQ(FWms->CurrentTime(), fixed);
  EXPECT_EQ(FWms->Clock()(), fixed);
  // An empty function brings back the system time, which is checked within 5 seconds.
  FWms->SetClock({});
  EXPECT_LE(qAbs(FWms->CurrentTime().secsTo(QDateTime::currentDateTime())), 5);

  const QLocale previous;
  // Under a Polish default locale, where the decimal separator is a comma, "12.5" read as text
  // must still parse, so the parsing does not follow the default locale.
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  EXPECT_EQ(FWms->ScalarCurrency(QStringLiteral("SELECT '12.5'")), C("12.5")) << "SQLite's decimal as text";
  EXPECT_EQ(FWms->ScalarCurrency(QStringLiteral("SELECT CAST(:a AS REAL) / 8"), {{"a", 1}}), C("0.125"));
  // NULL and an empty result both give a zero Currency.
  EXPECT_EQ(FWms->ScalarCurrency(QStringLiteral("SELECT NULL")), Currency());
  EXPECT_EQ(FWms->ScalarCurrency(QStringLiteral("SELECT 1 WHERE 1 = 0")), Currency());
  // Restores the default locale so later tests are not affected.
  QLocale::setDefault(previous);
}

TEST_F(WmsFreshDatabase, TheUsageCheckWithoutWmsTables) {
  const int32_t product = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  // Without WMS tables the check raises nothing and returns an empty text.
  EXPECT_EQ(WmsProductUsageCheck(*FConnection, product), QString());
}

TEST_F(WmsRepository, TheUsageCheckKeepsAProductTheWmsHolds) {
  const int32_t placed = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  const int32_t moved = FRows->AddProduct(FAlfa, QStringLiteral("T2"));
  const int32_t unused = FRows->AddProduct(FAlfa, QStringLiteral("T3"));
  // One product has a fixed place and another a move. Either one alone is enough to block
  // deletion.
  FConnection->ExecSQL(QStringLiteral("INSERT INTO wms_towar (id_firma, id_towar) VALUES (%1, %2)").arg(FAlfa).arg(placed));
  FConnection->ExecSQL(QStringLiteral("INSERT INTO wms_lokalizacja (id_firma, kod) VALUES (%1, 'A-01')").arg(FAlfa));
  FConnection->ExecSQL(QStringLiteral("INSERT INTO wms_ruch (id_firma, data, rodzaj, id_towar, ilosc, id_wms_lokalizacja_do) "
                                      "VALUES (%1, '2026-01-01', 1, %2, 1, 1)")
                           .arg(FAlfa)
                           .arg(moved));
  const QString used = U("ma lokalizacje albo ruchy w magazynie WMS");
  EXPECT_EQ(WmsProductUsageCheck(*FConnection, placed), used);
  EXPECT_EQ(WmsProductUsageCheck(*FConnection, moved), used);
  EXPECT_EQ(WmsProductUsageCheck(*FConnection, unused), QString());

  // Registering the check makes DeleteProduct refuse a held product, with the check's text inside
  // the product repository's message.
  RegisterWmsProductUsageCheck();
  TProduct product;
  ASSERT_TRUE(FRepository->FindProduct(placed, product));
  EXPECT_EQ(ErrorOf([&] { FRepository->DeleteProduct(placed); }),
            U("EProductError: Nie można usunąć pozycji ") + ProductCaption(product) + U(": ") + used +
                U(". Zamiast usuwać, oznacz ją jako nieaktywną."));
  EXPECT_EQ(ErrorOf([&] { FRepository->DeleteProduct(unused); }), U("(none)"));
  // Unregistering leaves the product repository with no usage checks.
  UnregisterWmsProductUsageCheck();
  EXPECT_TRUE(TProductRepository::UsageChecks().isEmpty());
  // The refused delete left the product row in place.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM towar WHERE id = %1").arg(placed)), 1);
}

} // namespace
