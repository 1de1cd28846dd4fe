/*
 * Tests the product repository's frame and its warehouse records against a SQLite test database,
 * opened as the program opens one. It covers accepted providers, the static registries of usage
 * and delivery checks, the conflict texts per record kind, schema creation for the firms and goods
 * modules, and how InTransaction joins or owns a transaction. It also covers validating, saving,
 * listing, deleting and checking warehouses. The ProductRepository fixture gives each test a fresh
 * database with the schema, two firms and a clock that returns FNow, so a test moves time by
 * changing FNow. InsertDocument writes documents and lines in raw SQL so that a warehouse becomes
 * referenced.
 */
#include "stock/uProductRepository.h"
#include "tests/support/uTestDatabase.h"

#include "db/uDatabase.h"
#include "db/uDbMigrations.h"
#include "db/uMigrationModules.h"
#include "firms/uCompanyRepository.h"
#include "platform/uDbConnection.h"
#include "stock/uProductSchema.h"
#include "tests/support/uTestFolders.h"
#include "uStockTestDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The message of what AProc raises, prefixed with the exception's class; "(none)" when it raises nothing.
QString ErrorOf(const std::function<void()>& AProc) {
  // Only Exception and its subclasses are caught; any other exception passes on to the test.
  try {
    AProc();
  } catch (const Exception& E) {
    return E.ClassName() + QStringLiteral(": ") + E.Message();
  }
  return QStringLiteral("(none)");
}

// The text ErrorOf gives for an EProductError with the given message, the refusal most repository
// methods raise.
QString Refusal(const char* AMessage) { return QStringLiteral("EProductError: ") + QString::fromUtf8(AMessage); }

class ProductRepository : public ::testing::Test {
protected:
  // Registers the test migration modules once for the whole suite, before any SetUp calls
  // CreateSchema.
  static void SetUpTestSuite() {
    RegisterTestMigrationModules();
  }

  void SetUp() override {
    FConnection = Open();
    FRepository = std::make_unique<TTestProductRepository>(FConnection.get());
    // The schema is created before the firms are saved, as SaveFirm writes into the tables it
    // creates.
    FRepository->CreateSchema();
    // The clock reads FNow through this at every call, so a test that moves FNow changes the audit
    // times of later saves.
    FRepository->SetClock([this] { return FNow; });
    FAlfa = SaveFirm(QStringLiteral("Alfa"), QStringLiteral("1234563218"));
    FBeta = SaveFirm(QStringLiteral("Beta"), QStringLiteral("5260250274"));
  }

  // A connection to the test file as the program opens one: with the Polish collations and functions.
  std::unique_ptr<TDbConnection> Open() { return OpenTestDatabase(FFolder.File(QStringLiteral("towary.db")), true); }

  int32_t SaveFirm(const QString& AName, const QString& ANip) {
    return SaveStockTestFirm(FRepository->Companies(), AName, ANip);
  }

  // A new, unsaved warehouse of the firm, with InitWarehouse supplying the other fields.
  static TWarehouse Warehouse(int32_t ACompanyId, const QString& ACode, const QString& AName) {
    TWarehouse W;
    InitWarehouse(W, ACompanyId);
    W.Code = ACode;
    W.Name = AName;
    return W;
  }

  // Takes the record by value and returns it as saving filled it in: id, audit columns and
  // version.
  TWarehouse Saved(TWarehouse AWarehouse, const QString& AUser = QStringLiteral("Anna")) {
    FRepository->SaveWarehouse(AWarehouse, AUser);
    return AWarehouse;
  }

  // Saves a copy and returns the error text, leaving the caller's record untouched.
  QString SaveError(TWarehouse AWarehouse) {
    return ErrorOf([&] { FRepository->SaveWarehouse(AWarehouse, QStringLiteral("Anna")); });
  }

  // Runs a one-value query; the tests use it for row counts.
  int64_t Count(const QString& ASql) { return FRepository->QueryInteger(ASql); }

  // A document of the firm (PW unless an MM is asked) and, with AItemId, one line in ALineWarehouse.
  void InsertDocument(int32_t AWarehouseId, int32_t ATargetId, int32_t ALineWarehouseId) {
    // Static, so every document written during the whole run gets its own sequence number.
    static int Sequence = 0;
    // Kind 7 (a transfer) when a target is given, else kind 1; NULLIF stores warehouse 0, the main
    // one, as NULL.
    FRepository->ExecSql(QStringLiteral("INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, "
                                        "id_magazyn, id_magazyn_docelowy) VALUES (:firma, :rodzaj, 2025, :numer, "
                                        "'2025-03-10', NULLIF(:magazyn, 0), NULLIF(:docelowy, 0))"),
                         {{"firma", FAlfa}, {"rodzaj", ATargetId ? 7 : 1}, {"numer", ++Sequence},
                          {"magazyn", AWarehouseId}, {"docelowy", ATargetId}});
    // A negative line warehouse means a document without lines.
    if (ALineWarehouseId < 0) return;
    // The one product is created on first need and shared by all later lines.
    if (Count(QStringLiteral("SELECT COUNT(*) FROM towar")) == 0)
      FRepository->ExecSql(QStringLiteral("INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat) "
                                          "VALUES (:firma, 1, 'T1', 'Towar', 'szt.', '23')"),
                           {{"firma", FAlfa}});
    // MAX(d.id) is the document just written and MIN(t.id) the first product; as both are
    // aggregates, the cross join yields one row.
    FRepository->ExecSql(QStringLiteral("INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, "
                                        "id_magazyn) SELECT MAX(d.id), 1, MIN(t.id), 1, NULLIF(:magazyn, 0) "
                                        "FROM magazyn_dokument d, towar t"),
                         {{"magazyn", ALineWarehouseId}});
  }

  TTestFolder FFolder;
  std::unique_ptr<TDbConnection> FConnection;
  std::unique_ptr<TTestProductRepository> FRepository;
  // The time the clock returns; saved CreatedAt and ModifiedAt must equal it exactly, milliseconds
  // included.
  QDateTime FNow = QDateTime(QDate(2025, 3, 10), QTime(9, 30, 15, 250));
  // Ids of the two firms saved in SetUp; 0 until then.
  int32_t FAlfa = 0;
  int32_t FBeta = 0;
};

} // namespace

// Provider names match without regard to case but in full, so "SQLite3" and "SQL Server Compact"
// are refused.
TEST(ProductRepositoryFrame, ProvidersAndConstruction) {
  for (const char* Name : {"SQLite", "sqlite", "SQL Server", "SQL SERVER"})
    EXPECT_TRUE(TProductRepository::IsSupportedProvider(QString::fromLatin1(Name))) << Name;
  for (const char* Name : {"MySQL", "", "SQL Server Compact", "SQLite3"})
    EXPECT_FALSE(TProductRepository::IsSupportedProvider(QString::fromLatin1(Name))) << Name;

  // A null connection is refused with EArgumentNilException before any provider check.
  EXPECT_EQ(ErrorOf([] { TProductRepository Repository(nullptr); }),
            QStringLiteral("EArgumentNilException: Repozytorium towarów wymaga połączenia z bazą danych."));
  TDbConnection Connection;
  Connection.SetProviderName(QStringLiteral("MySQL"));
  // An unsupported provider is refused at construction, and the message names it.
  EXPECT_EQ(ErrorOf([&] { TProductRepository Repository(&Connection); }),
            Refusal("Towary i magazyn są obsługiwane w bazach SQL Server i SQLite (wybrano: MySQL)."));
  // IsSqlServer also ignores case.
  Connection.SetProviderName(QStringLiteral("sql server"));
  EXPECT_TRUE(TProductRepository(&Connection).IsSqlServer());
  Connection.SetProviderName(QStringLiteral("SQLite"));
  EXPECT_FALSE(TProductRepository(&Connection).IsSqlServer());
}

TEST(ProductRepositoryFrame, UsageAndDeliveryHooks) {
  // Builds a check that ignores its arguments and returns a fixed phrase, so the registered checks
  // can be told apart.
  auto Named = [](const char* APhrase) {
    return [=](TDbConnection&, int32_t) { return QString::fromLatin1(APhrase); };
  };
  TDbConnection Connection;
  TProductRepository::RegisterUsageCheck(QStringLiteral("WMS"), Named("first"));
  TProductRepository::RegisterUsageCheck(QStringLiteral("WMS-kody"), Named("codes"));
  // Names compare without regard to case: "wms" replaces the "WMS" entry, takes its name and moves
  // to the end, so two entries remain with "WMS-kody" first.
  TProductRepository::RegisterUsageCheck(QStringLiteral("wms"), Named("second"));
  // Unregistering a name that was never registered is silent.
  TProductRepository::UnregisterUsageCheck(QStringLiteral("never registered"));
  const TProductRepository::TUsageEntries Checks = TProductRepository::UsageChecks();
  ASSERT_EQ(Checks.size(), 2);
  EXPECT_EQ(Checks[0].Name, QStringLiteral("WMS-kody"));
  EXPECT_EQ(Checks[1].Name, QStringLiteral("wms"));
  EXPECT_EQ(Checks[1].Check(Connection, 1), QStringLiteral("second"));
  // The registry is static, so the test empties it again, here by names in another case, to leave
  // nothing behind for other tests.
  TProductRepository::UnregisterUsageCheck(QStringLiteral("WMS-KODY"));
  TProductRepository::UnregisterUsageCheck(QStringLiteral("WMS"));
  EXPECT_TRUE(TProductRepository::UsageChecks().isEmpty());

  // The delivery check is a single slot: a new registration replaces the old one, and nullptr
  // clears it.
  TProductRepository::RegisterDeliveryCheck([](TDbConnection&, int32_t ACompanyId, int32_t) { return ACompanyId == 1; });
  ASSERT_TRUE(TProductRepository::DeliveryCheck());
  EXPECT_TRUE(TProductRepository::DeliveryCheck()(Connection, 1, 5));
  TProductRepository::RegisterDeliveryCheck(nullptr);
  EXPECT_FALSE(TProductRepository::DeliveryCheck());
}

TEST(ProductRepositoryFrame, ConflictTextsPerRecordKind) {
  const QString Caption = QStringLiteral("X");
  // Warehouse texts leave out the user's name; the others put it in brackets, each using its
  // noun's own grammatical forms.
  EXPECT_EQ(StaleVersionText(srkItem, Caption, QStringLiteral("Jan")),
            QStringLiteral("Pozycję X zmienił w międzyczasie inny użytkownik (Jan) - zamknij okno i otwórz ją ponownie."));
  EXPECT_EQ(StaleVersionText(srkWarehouse, Caption, QStringLiteral("Jan")),
            QStringLiteral("Magazyn X zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz je ponownie."));
  EXPECT_EQ(StaleVersionText(srkDocument, Caption, QStringLiteral("Jan")),
            QStringLiteral("Dokument X zmienił w międzyczasie inny użytkownik (Jan) - zamknij okno i otwórz go ponownie."));
  EXPECT_EQ(StaleVersionText(srkOrder, Caption, QStringLiteral("Jan")),
            QStringLiteral("Zamówienie X zmienił w międzyczasie inny użytkownik (Jan) - zamknij okno i otwórz je ponownie."));
  EXPECT_EQ(StaleVersionText(srkInventory, Caption, QStringLiteral("Jan")),
            QStringLiteral("Inwentaryzację X zmienił w międzyczasie inny użytkownik (Jan) - zamknij okno i otwórz ją "
                           "ponownie."));
  EXPECT_EQ(StaleVersionText(srkPriceList, Caption, QStringLiteral("Jan")),
            QStringLiteral("Cennik X zmienił w międzyczasie inny użytkownik (Jan) - zamknij okno i otwórz je ponownie."));
  // LostUpdateText gives the same message without any user name.
  EXPECT_EQ(LostUpdateText(srkItem, Caption),
            QStringLiteral("Pozycję X zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz ją ponownie."));
  EXPECT_EQ(LostUpdateText(srkDocument, Caption),
            QStringLiteral("Dokument X zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz go ponownie."));
  EXPECT_EQ(LostUpdateText(srkOrder, Caption),
            QStringLiteral("Zamówienie X zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz je ponownie."));
  EXPECT_EQ(LostUpdateText(srkInventory, Caption),
            QStringLiteral("Inwentaryzację X zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz ją ponownie."));
  EXPECT_EQ(LostUpdateText(srkPriceList, Caption),
            QStringLiteral("Cennik X zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz je ponownie."));
  // Versions 3 and 2 differ, so CheckStoredVersion raises EProductConflictError with the
  // stale-version text; equal versions raise nothing.
  EXPECT_EQ(ErrorOf([] { CheckStoredVersion(srkDocument, QStringLiteral("PW 1/2025"), 3, 2, QStringLiteral("Jan")); }),
            QStringLiteral("EProductConflictError: Dokument PW 1/2025 zmienił w międzyczasie inny użytkownik (Jan) - "
                           "zamknij okno i otwórz go ponownie."));
  EXPECT_EQ(ErrorOf([] { CheckStoredVersion(srkDocument, QStringLiteral("PW 1/2025"), 2, 2, QString()); }),
            QStringLiteral("(none)"));
  // One updated row is what RequireRowUpdated expects, so nothing is raised.
  EXPECT_EQ(ErrorOf([] { RequireRowUpdated(srkItem, QStringLiteral("A"), 1); }), QStringLiteral("(none)"));
}

TEST_F(ProductRepository, SchemaOfBothModules) {
  EXPECT_TRUE(FRepository->SchemaExists());
  EXPECT_TRUE(FRepository->Companies().SchemaExists());
  FRepository->CreateSchema(); // up to date: nothing to do

  // A failing step of either module is reported as that module's refusal; "Firmy" runs first.
  auto Fresh = [&](const QString& AName, const QString& ABlockingTable) {
    // Each fresh database gets a table named like one the migrations create, so that migration
    // step fails.
    auto Connection = std::make_unique<TDbConnection>();
    OpenTestDatabase(*Connection, FFolder.File(AName), true);
    Connection->ExecSQL(QStringLiteral("CREATE TABLE %1 (x INTEGER)").arg(ABlockingTable));
    return Connection;
  };
  auto GoodsBlocked = Fresh(QStringLiteral("towary-zajete.db"), QStringLiteral("towar"));
  TProductRepository Goods(GoodsBlocked.get());
  EXPECT_FALSE(Goods.SchemaExists());
  // The goods module's failure comes out as EProductError, while the firms tables it depends on
  // stay created.
  EXPECT_TRUE(ErrorOf([&] { Goods.CreateSchema(); }).startsWith(QStringLiteral("EProductError: ")));
  EXPECT_TRUE(Goods.Companies().SchemaExists());
  EXPECT_FALSE(Goods.SchemaExists());

  auto FirmsBlocked = Fresh(QStringLiteral("firmy-zajete.db"), QStringLiteral("firma"));
  TProductRepository Firms(FirmsBlocked.get());
  // When the firms module fails, the goods module never runs, so its magazyn table is not created.
  EXPECT_TRUE(ErrorOf([&] { Firms.CreateSchema(); }).startsWith(QStringLiteral("ECompanyError: ")));
  EXPECT_FALSE(TableExists(*FirmsBlocked, QStringLiteral("magazyn")));
}

TEST_F(ProductRepository, TransactionRoutineJoinsOrOwns) {
  const QString Insert = QStringLiteral("INSERT INTO magazyn (id_firma, kod, nazwa) VALUES (:firma, :kod, 'M')");
  auto Rows = [&] { return Count(QStringLiteral("SELECT COUNT(*) FROM magazyn")); };

  // Its own transaction: a failure rolls back everything the procedure wrote.
  EXPECT_EQ(ErrorOf([&] {
              FRepository->InTransaction([&] {
                FRepository->ExecSql(Insert, {{"firma", FAlfa}, {"kod", 1}});
                throw EProductError(QStringLiteral("stop"));
              });
            }),
            QStringLiteral("EProductError: stop"));
  EXPECT_EQ(Rows(), 0);
  // InTransaction ended the transaction it started itself.
  EXPECT_FALSE(FConnection->InTransaction());

  // Joined: neither a failure nor a success ends the caller's transaction.
  FConnection->StartTransaction();
  // Rows written by joined calls stay pending in the caller's transaction.
  FRepository->InTransaction([&] { FRepository->ExecSql(Insert, {{"firma", FAlfa}, {"kod", 2}}); });
  EXPECT_TRUE(FConnection->InTransaction());
  EXPECT_EQ(ErrorOf([&] {
              FRepository->InTransaction([&] {
                FRepository->ExecSql(Insert, {{"firma", FAlfa}, {"kod", 3}});
                throw EProductError(QStringLiteral("stop"));
              });
            }),
            QStringLiteral("EProductError: stop"));
  EXPECT_TRUE(FConnection->InTransaction());
  // Both inserts are still there, the failed procedure's included, as only the caller ends its
  // transaction; the rollback then removes them.
  EXPECT_EQ(Rows(), 2);
  FConnection->Rollback();
  EXPECT_EQ(Rows(), 0);
}

TEST_F(ProductRepository, MainWarehouseNeedsNoRow) {
  // With no warehouse rows the firm does not use warehouses; the main warehouse, id 0, exists
  // without a row.
  EXPECT_FALSE(FRepository->UsesWarehouses(FAlfa));
  EXPECT_TRUE(FRepository->GetWarehouses(FAlfa, true).isEmpty());
  TWarehouse Found = Warehouse(FAlfa, QStringLiteral("X"), QStringLiteral("X"));
  // FindWarehouse(0) finds nothing and clears the record passed in.
  EXPECT_FALSE(FRepository->FindWarehouse(0, Found));
  EXPECT_EQ(Found.Name, QString());
  // WarehouseNameOf reads rows only, so id 0 gives an empty name, while WarehouseNameIn and
  // MainWarehouse supply the main warehouse's fixed name.
  EXPECT_EQ(FRepository->WarehouseNameOf(0), QString());
  EXPECT_EQ(WarehouseNameIn({}, 0), QStringLiteral("Magazyn główny"));
  const TWarehouse Main = MainWarehouse(FAlfa);
  EXPECT_EQ(WarehouseCaption(Main), QStringLiteral("Magazyn główny"));
  EXPECT_TRUE(Main.Active);
  EXPECT_EQ(Main.CompanyId, FAlfa);
  // Id 0 passes RequireWarehouseUsable without a row, even when an active warehouse is asked for.
  EXPECT_EQ(ErrorOf([&] { FRepository->RequireWarehouseUsable(FAlfa, 0, true); }), QStringLiteral("(none)"));
}

TEST(Warehouse, Validation) {
  const char* Reserved = "Nazwa „Magazyn główny” jest zarezerwowana dla magazynu głównego.";
  struct TCase {
    QString Code, Name, Description;
    const char* Message; // empty: valid
  };
  // Code and name are trimmed before their limits are checked, so a 20-letter code with
  // surrounding whitespace passes; the limits are 20, 100 and 500 characters. The reserved name is
  // refused in the two cased forms listed, while "MAGAZYN GŁÓWNY" and the form without diacritics
  // pass.
  const TCase Cases[] = {
      {QStringLiteral(" \t"), QStringLiteral("Sklep"), QString(), "Podaj skrót magazynu (np. SKLEP)."},
      {QString(20, u'K'), QString(100, u'N'), QString(500, u'o'), ""},
      {QStringLiteral(" ") + QString(20, u'K') + QStringLiteral("\n"), QStringLiteral("N"), QString(), ""},
      {QString(21, u'K'), QStringLiteral("Sklep"), QString(), "Skrót magazynu może mieć najwyżej 20 znaków."},
      {QStringLiteral("K"), QStringLiteral("  "), QString(), "Podaj nazwę magazynu."},
      {QStringLiteral("K"), QString(101, u'N'), QString(), "Nazwa magazynu może mieć najwyżej 100 znaków."},
      {QStringLiteral("K"), QStringLiteral("magazyn główny"), QString(), Reserved},
      {QStringLiteral("K"), QStringLiteral(" MAGAZYN GłóWNY "), QString(), Reserved},
      {QStringLiteral("K"), QStringLiteral("MAGAZYN GŁÓWNY"), QString(), ""},
      {QStringLiteral("K"), QStringLiteral("Magazyn glowny"), QString(), ""},
      {QStringLiteral("K"), QStringLiteral("N"), QString(501, u'o'), "Opis magazynu może mieć najwyżej 500 znaków."},
  };
  for (const TCase& Case : Cases) {
    TWarehouse W;
    InitWarehouse(W, 1);
    W.Code = Case.Code;
    W.Name = Case.Name;
    W.Description = Case.Description;
    // An empty message means the record is valid.
    EXPECT_EQ(ValidateWarehouse(W), QString::fromUtf8(Case.Message)) << Case.Name.toStdString();
  }
}

TEST_F(ProductRepository, SaveRefusesWhatValidationRefuses) {
  // Saving validates first: the overlong name is refused and no row is written.
  TWarehouse W = Warehouse(FAlfa, QStringLiteral(" K  1 "), QString(101, u'N'));
  EXPECT_EQ(SaveError(W), Refusal("Nazwa magazynu może mieć najwyżej 100 znaków."));
  EXPECT_EQ(W.Code, QStringLiteral(" K  1 ")); // the caller's record as passed in
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM magazyn")), 0);
  // At exactly the limits the record is saved, with its 500-character description intact.
  W = Warehouse(FAlfa, QString(20, u'K'), QString(100, u'N'));
  W.Description = QString(500, u'o');
  EXPECT_EQ(Saved(W).Description.size(), 500);
}

TEST_F(ProductRepository, SaveStoresTheNormalisedRowWithAuditColumns) {
  // Runs of whitespace inside code and name collapse to one space and the ends are trimmed, so "
  // SK \t LEP  1 " becomes "SK LEP 1".
  TWarehouse W = Warehouse(FAlfa, QStringLiteral("  SK \t LEP  1 "), QStringLiteral(" Sklep\n przy rynku "));
  FRepository->SaveWarehouse(W, QStringLiteral("Anna"));
  EXPECT_NE(W.Id, 0);
  EXPECT_EQ(W.Code, QStringLiteral("SK LEP 1"));
  EXPECT_EQ(W.Name, QStringLiteral("Sklep przy rynku"));
  // An empty description reads back empty and is stored as NULL, as the count below checks.
  EXPECT_EQ(W.Description, QString());
  EXPECT_TRUE(W.Active);
  EXPECT_EQ(W.CreatedBy, QStringLiteral("Anna"));
  EXPECT_EQ(W.ModifiedBy, QStringLiteral("Anna"));
  EXPECT_EQ(W.CreatedAt, FNow);
  EXPECT_EQ(W.ModifiedAt, FNow);
  // A new row starts at version 0, with the saving user as both creator and modifier.
  EXPECT_EQ(W.Version, 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM magazyn WHERE opis IS NULL")), 1);
  // The caption joins code and name with " - ".
  EXPECT_EQ(WarehouseCaption(W), QStringLiteral("SK LEP 1 - Sklep przy rynku"));
  // UsesWarehouses is per firm, and Beta has no rows yet.
  EXPECT_TRUE(FRepository->UsesWarehouses(FAlfa));
  EXPECT_FALSE(FRepository->UsesWarehouses(FBeta));

  const QDateTime Created = FNow;
  // Moves the clock an hour on, so the update's ModifiedAt differs from CreatedAt.
  FNow = FNow.addSecs(3600);
  W.Active = false;
  W.Description = QStringLiteral("Zamknięty");
  FRepository->SaveWarehouse(W, QStringLiteral("Piotr"));
  // The update raises the version to 1 and keeps the creation columns.
  EXPECT_EQ(W.Version, 1);
  EXPECT_FALSE(W.Active);
  EXPECT_EQ(W.Description, QStringLiteral("Zamknięty"));
  EXPECT_EQ(W.CreatedBy, QStringLiteral("Anna"));
  EXPECT_EQ(W.CreatedAt, Created);
  EXPECT_EQ(W.ModifiedBy, QStringLiteral("Piotr"));
  EXPECT_EQ(W.ModifiedAt, FNow);
  // The name stays readable by id though the warehouse is now inactive.
  EXPECT_EQ(FRepository->WarehouseNameOf(W.Id), QStringLiteral("Sklep przy rynku"));

  // The list: by code then id, inactive rows only when asked.
  Saved(Warehouse(FAlfa, QStringLiteral("B"), QStringLiteral("Bis")));
  Saved(Warehouse(FAlfa, QStringLiteral("A"), QStringLiteral("Alfa")));
  Saved(Warehouse(FBeta, QStringLiteral("C"), QStringLiteral("Obcy")));
  QStringList Codes;
  for (const TWarehouse& Each : FRepository->GetWarehouses(FAlfa, true)) Codes << Each.Code;
  // Ids run SK LEP 1, B, A, so this order comes from the codes; Beta's warehouse is not listed.
  EXPECT_EQ(Codes, (QStringList{"A", "B", "SK LEP 1"}));
  Codes.clear();
  for (const TWarehouse& Each : FRepository->GetWarehouses(FAlfa, false)) Codes << Each.Code;
  // Without inactive rows the closed warehouse drops out.
  EXPECT_EQ(Codes, (QStringList{"A", "B"}));
}

TEST_F(ProductRepository, CodeIsUniqueInTheFirmWithoutRegardToCase) {
  // Stored as "sklep łódź" once its whitespace collapses.
  TWarehouse Shop = Saved(Warehouse(FAlfa, QStringLiteral("  sklep   łódź "), QStringLiteral("Sklep")));
  // Each spelling differs only in case or spacing, Polish letters included, and is refused; the
  // message quotes the new code after normalising.
  for (const char* Code : {"SKLEP ŁÓDŹ", "Sklep  Łódź", "sklep łódź"}) {
    const TWarehouse Copy = Warehouse(FAlfa, QString::fromUtf8(Code), QStringLiteral("Drugi"));
    EXPECT_EQ(SaveError(Copy), QStringLiteral("EProductError: Skrót magazynu „%1” jest już używany w tej firmie.")
                                   .arg(NormalizeSpaces(QString::fromUtf8(Code))));
  }
  // Codes are unique within a firm only.
  EXPECT_EQ(Saved(Warehouse(FBeta, QStringLiteral("SKLEP ŁÓDŹ"), QStringLiteral("Sklep"))).CompanyId, FBeta);
  // Letters without diacritics count as different, so "sklep lodz" is a new code.
  EXPECT_NE(Saved(Warehouse(FAlfa, QStringLiteral("sklep lodz"), QStringLiteral("Bez ogonków"))).Id, 0);
  Shop.Code = QStringLiteral("SKLEP ŁÓDŹ"); // its own code in other letters
  // The warehouse's own row does not count as a duplicate, and the code is stored as now given.
  FRepository->SaveWarehouse(Shop, QStringLiteral("Anna"));
  EXPECT_EQ(Shop.Code, QStringLiteral("SKLEP ŁÓDŹ"));
}

TEST_F(ProductRepository, WarehouseChangedByAnotherUser) {
  const TWarehouse Mine = Saved(Warehouse(FAlfa, QStringLiteral("SKL"), QStringLiteral("Sklep")));
  // A second connection to the same file stands for another user.
  auto OtherConnection = Open();
  TProductRepository Other(OtherConnection.get());
  TWarehouse Theirs;
  ASSERT_TRUE(Other.FindWarehouse(Mine.Id, Theirs));
  Theirs.Name = QStringLiteral("Sklep główny");
  // Piotr's save raises the stored version to 1, while Mine still holds 0.
  Other.SaveWarehouse(Theirs, QStringLiteral("Piotr"));

  TWarehouse Stale = Mine;
  Stale.Name = QStringLiteral("Mój sklep");
  const QString Conflict = QStringLiteral("EProductConflictError: Magazyn SKL zmienił w międzyczasie inny użytkownik - "
                                          "zamknij okno i otwórz je ponownie.");
  // The warehouse conflict text names no user.
  EXPECT_EQ(ErrorOf([&] { FRepository->SaveWarehouse(Stale, QStringLiteral("Anna")); }), Conflict);
  EXPECT_EQ(Stale.Name, QStringLiteral("Mój sklep")); // the caller's record as passed in
  EXPECT_EQ(Stale.Version, 0);

  // Inside the caller's transaction the conflict leaves that transaction open.
  FConnection->StartTransaction();
  EXPECT_EQ(ErrorOf([&] { FRepository->SaveWarehouse(Stale, QStringLiteral("Anna")); }), Conflict);
  EXPECT_TRUE(FConnection->InTransaction());
  FConnection->Rollback();

  TWarehouse Stored;
  ASSERT_TRUE(FRepository->FindWarehouse(Mine.Id, Stored));
  // The other user's change is what stays stored.
  EXPECT_EQ(Stored.Name, QStringLiteral("Sklep główny"));
  EXPECT_EQ(Stored.ModifiedBy, QStringLiteral("Piotr"));
  EXPECT_EQ(Stored.Version, 1);

  // Deleted by the other user in between: the same conflict.
  Other.DeleteWarehouse(Mine.Id);
  Stored.Name = QStringLiteral("Po usunięciu");
  // Stored holds version 1, but with the row gone the save reports a conflict rather than a
  // missing warehouse.
  EXPECT_EQ(ErrorOf([&] { FRepository->SaveWarehouse(Stored, QStringLiteral("Anna")); }), Conflict);
}

TEST_F(ProductRepository, SavedRowMissingAfterTheWrite) {
  // The trigger deletes each inserted row at once, so the save cannot find the row it wrote.
  FConnection->ExecSQL(QStringLiteral(
      "CREATE TRIGGER tr_znika AFTER INSERT ON magazyn BEGIN DELETE FROM magazyn WHERE id = NEW.id; END"));
  TWarehouse W = Warehouse(FAlfa, QStringLiteral("K"), QStringLiteral("N"));
  EXPECT_EQ(ErrorOf([&] { FRepository->SaveWarehouse(W, QStringLiteral("Anna")); }),
            Refusal("Nie znaleziono zapisanego magazynu."));
  EXPECT_EQ(W.Code, QString()); // left cleared
  EXPECT_EQ(W.CompanyId, 0);
}

TEST_F(ProductRepository, DeletionOnlyWhileNothingRefersToTheWarehouse) {
  FRepository->DeleteWarehouse(4711); // no row: nothing
  const TWarehouse Target = Saved(Warehouse(FAlfa, QStringLiteral("CEL"), QStringLiteral("Docelowy")));
  const TWarehouse Source = Saved(Warehouse(FAlfa, QStringLiteral("ZR"), QStringLiteral("Źródłowy")));
  const TWarehouse Lines = Saved(Warehouse(FAlfa, QStringLiteral("POZ"), QStringLiteral("Pozycje")));
  const TWarehouse Counted = Saved(Warehouse(FAlfa, QStringLiteral("INW"), QStringLiteral("Spisywany")));
  const TWarehouse Free = Saved(Warehouse(FAlfa, QStringLiteral("WOLNY"), QStringLiteral("Wolny")));
  // Four warehouses, each referenced in one way: as a transfer's target, as a document's
  // warehouse, as a line's warehouse, and by an inventory.
  InsertDocument(0, Target.Id, -1);
  InsertDocument(Source.Id, 0, -1);
  InsertDocument(0, 0, Lines.Id);
  FRepository->ExecSql(QStringLiteral("INSERT INTO inwentaryzacja (id_firma, rok, numer_kolejny, data, id_magazyn) "
                                      "VALUES (:firma, 2025, 1, '2025-03-10', :magazyn)"),
                       {{"firma", FAlfa}, {"magazyn", Counted.Id}});
  // Each referenced warehouse is refused with the same message, naming it by its caption.
  for (const TWarehouse& Used : {Target, Source, Lines, Counted})
    EXPECT_EQ(ErrorOf([&] { FRepository->DeleteWarehouse(Used.Id); }),
              QStringLiteral("EProductError: Magazyn %1 ma dokumenty magazynowe albo inwentaryzacje - zamiast usuwać, "
                             "oznacz go jako nieaktywny.")
                  .arg(WarehouseCaption(Used)));
  FRepository->DeleteWarehouse(Free.Id);
  TWarehouse Gone;
  EXPECT_FALSE(FRepository->FindWarehouse(Free.Id, Gone));
  // The four referenced warehouses remain.
  EXPECT_EQ(FRepository->GetWarehouses(FAlfa, true).size(), 4);
}

TEST_F(ProductRepository, UsabilityOfADocumentWarehouse) {
  TWarehouse Shop = Saved(Warehouse(FAlfa, QStringLiteral("SKL"), QStringLiteral("Sklep")));
  // Another firm's warehouse and an unknown id give the same "not found" refusal.
  const QString Missing = Refusal("Nie znaleziono magazynu - mógł zostać usunięty.");
  EXPECT_EQ(ErrorOf([&] { FRepository->RequireWarehouseUsable(FAlfa, Shop.Id, true); }), QStringLiteral("(none)"));
  EXPECT_EQ(ErrorOf([&] { FRepository->RequireWarehouseUsable(FBeta, Shop.Id, false); }), Missing);
  EXPECT_EQ(ErrorOf([&] { FRepository->RequireWarehouseUsable(FAlfa, Shop.Id + 100, false); }), Missing);
  Shop.Active = false;
  FRepository->SaveWarehouse(Shop, QStringLiteral("Anna"));
  // Once inactive, the warehouse is refused when the third argument is true and passes when it is
  // false.
  EXPECT_EQ(ErrorOf([&] { FRepository->RequireWarehouseUsable(FAlfa, Shop.Id, true); }),
            Refusal("Magazyn SKL - Sklep jest nieaktywny - wybierz inny magazyn."));
  EXPECT_EQ(ErrorOf([&] { FRepository->RequireWarehouseUsable(FAlfa, Shop.Id, false); }), QStringLiteral("(none)"));
}
