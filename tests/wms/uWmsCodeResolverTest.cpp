// Supplier codes, the lookup of recognition over the database, and the installed code resolver.
#include "uWmsCodeTestDatabase.h"

#include "platform/uDbConnection.h"
#include "stock/uProduct.h"
#include "tests/support/uTestWmsFixture.h"

#include <memory>

namespace {

// Tests of supplier codes, which map a scanned code to a product, either for one supplier or for
// the whole firm. In SetUp, the fixture seeds three FAlfa products and gives milk a "karton" unit
// of 12 and two GTINs. Small helpers build, save and look up codes through FCodes, the repository
// under test. The tests check: which row a scan picks; what saving stores or refuses; how
// AssignCode repoints a row; the lookup object; recognition by supplier id and scheme prefix; the
// resolver's lifetime inside the WMS repository; and a resolver created before the code tables
// exist.
class WmsSupplierCodes : public TWmsCodeDatabaseTest {
protected:
  void SetUp() override {
    // The base SetUp must run first, because it provides FConnection, FRows, FAlfa and FCodes,
    // which the seeding below uses.
    TWmsCodeDatabaseTest::SetUp();
    FMilk = FRows->AddProduct(FAlfa, QStringLiteral("MLEKO"));
    FCheese = FRows->AddProduct(FAlfa, QStringLiteral("SER"));
    FBread = FRows->AddProduct(FAlfa, QStringLiteral("CHLEB"));
    // The lookup test relies on these two GTINs: the carton's 14-digit GTIN resolves with unit
    // "karton", and the product's own 13-digit GTIN resolves with no unit.
    AddUnit(FMilk, "karton", "12", "15901234123454");
    SqlExecute(*FConnection, QStringLiteral("UPDATE towar SET gtin = '5901234123457' WHERE id = :id"), {{"id", FMilk}});
  }

  // The unit row is always written with kolejnosc 1, and a missing AGtin binds a null QString.
  void AddUnit(int32_t AProductId, const char* AName, const char* AFactor, const char* AGtin = nullptr) {
    TDbQuery query(*FConnection, QStringLiteral("INSERT INTO towar_jednostka (id_towar, kolejnosc, jednostka, przelicznik, "
                                                "gtin) VALUES (:id_towar, 1, :jednostka, :przelicznik, :gtin)"));
    query.SetParam(QStringLiteral("id_towar"), AProductId);
    query.SetTextParam(QStringLiteral("jednostka"), U(AName));
    query.SetCurrencyParam(QStringLiteral("przelicznik"), C(AFactor));
    query.SetTextParam(QStringLiteral("gtin"), AGtin ? QString::fromLatin1(AGtin) : QString());
    query.ExecSQL();
  }
  // Builds an unsaved code for FAlfa. The default empty party makes it a firm-wide code, and the
  // empty unit means the product's base unit.
  TWmsSupplierCode Code(int32_t AProductId, const char* ACode, const TStockParty& ASupplier = TStockParty(),
                        const char* AUnit = "") const {
    TWmsSupplierCode code;
    InitWmsSupplierCode(code, FAlfa);
    code.ProductId = AProductId;
    code.Code = U(ACode);
    code.Supplier = ASupplier;
    code.UnitName = U(AUnit);
    return code;
  }
  // Takes the code by value, saves it as "Jan" and returns the copy, so callers see what the save
  // filled in or normalised: Id, ProductCode, BaseUnit and UnitName.
  TWmsSupplierCode Stored(TWmsSupplierCode ACode) {
    FCodes->SaveSupplierCode(ACode, QStringLiteral("Jan"));
    return ACode;
  }
  // Returns ErrorOf's text for the save: "(none)" when it passes, otherwise the exception class
  // and message.
  QString SaveError(TWmsSupplierCode ACode) {
    return ErrorOf([&] { FCodes->SaveSupplierCode(ACode, QStringLiteral("Jan")); });
  }
  // The product a scan of the code from the supplier means, 0 for none.
  int32_t Found(const char* ACode, const TStockParty& ASupplier) const {
    TWmsSupplierCode code;
    // A failed lookup maps to 0, so a result of 0 cannot be told apart from a product id of 0.
    return FCodes->FindSupplierCode(FAlfa, U(ACode), ASupplier, code) ? code.ProductId : 0;
  }

  // A and B carry ids and tax ids, while G has an id but no tax id. Through G, the tests check a
  // supplier that has no code of its own.
  const TStockParty A = TStockParty::Make(1, QStringLiteral("Alfa Hurt"), QStringLiteral("1234563218"));
  const TStockParty B = TStockParty::Make(2, QStringLiteral("Beta Hurt"), QStringLiteral("5260250274"));
  const TStockParty G = TStockParty::Make(3, QStringLiteral("Gamma"), QString());
  int32_t FMilk = 0;
  int32_t FCheese = 0;
  int32_t FBread = 0;
};

// Two supplier rows share "X-100", and a firm-wide row is added midway. Before/After record what
// each supplier finds before and after that firm row exists.
TEST_F(WmsSupplierCodes, TheScanMatrix) {
  Stored(Code(FMilk, "X-100", A));
  Stored(Code(FCheese, "X-100", B));
  // The same supplier by its tax id alone.
  const TStockParty byTaxId = TStockParty::Make(0, QString(), QStringLiteral("123-456-32-18"));
  struct TCase {
    const TStockParty* Supplier;
    int32_t Before;
    int32_t After;
  };
  const TStockParty none;
  // G and the empty party find nothing until the firm-wide bread row exists, then fall back to it.
  // A and B keep their own rows throughout.
  const TCase cases[] = {{&A, FMilk, FMilk}, {&B, FCheese, FCheese}, {&G, 0, FBread}, {&none, 0, FBread},
                         {&byTaxId, FMilk, FMilk}};
  for (const TCase& c : cases) EXPECT_EQ(Found("X-100", *c.Supplier), c.Before) << c.Supplier->Name.toStdString();
  Stored(Code(FBread, "X-100"));
  for (const TCase& c : cases) EXPECT_EQ(Found("X-100", *c.Supplier), c.After) << c.Supplier->Name.toStdString();
  // Surrounding spaces and tabs are trimmed before the lookup, so this finds the same row as
  // "X-100".
  EXPECT_EQ(Found("  X-100\t", A), FMilk);

  // A blank code asks nothing; the database compares the text as it is.
  const int64_t statements = FConnection->StatementCount();
  EXPECT_EQ(Found(" \t ", A), 0);
  // The statement count stays the same, which shows that a blank code returns before any query is
  // run.
  EXPECT_EQ(FConnection->StatementCount(), statements);
  Stored(Code(FMilk, "AB12"));
  EXPECT_EQ(Found("AB12", TStockParty()), FMilk);
  // The lookup compares case exactly, while saving rejects "ab12" against "AB12"
  // case-insensitively (see the save test).
  EXPECT_EQ(Found("ab12", TStockParty()), 0);

  QStringList listed;
  for (const TWmsSupplierCode& code : FCodes->GetSupplierCodes(FAlfa, 0))
    listed << code.Supplier.Name + u'/' + code.Code + u'/' + code.ProductCode;
  // The comparison is order-sensitive, so it also pins the order GetSupplierCodes returns: the two
  // firm-wide rows with an empty supplier name first.
  EXPECT_EQ(listed, QStringList({"/AB12/MLEKO", "/X-100/CHLEB", "Alfa Hurt/X-100/MLEKO", "Beta Hurt/X-100/SER"}));
  // A product id of 0 lists every code of the firm, while FCheese narrows the list to its single
  // row. FBeta has no codes.
  EXPECT_EQ(FCodes->GetSupplierCodes(FAlfa, FCheese).size(), 1);
  EXPECT_TRUE(FCodes->GetSupplierCodes(FBeta, 0).isEmpty());
}

TEST_F(WmsSupplierCodes, SavingChecksTheProductTheUnitAndTheScope) {
  // Stored forms: the firm's code without any supplier column, a unit of the base unit's letters as NULL.
  TWmsSupplierCode firm = Stored(Code(FMilk, " AB12 ", TStockParty(), "SZT."));
  // The code is stored trimmed and the supplier columns are null. The unit "SZT." is stored as
  // null because it matches the base unit "szt." regardless of case. The creator and time come
  // from the fixture clock.
  EXPECT_EQ(Rows(QStringLiteral("SELECT kod, id_kontrahent, kontrahent_nazwa, kontrahent_nip, jednostka, utworzyl, "
                                "data_utworzenia FROM wms_kod_dostawcy")),
            QStringList({"AB12|null|null|null|null|Jan|2026-03-04 10:30:00.000"}));
  // The returned copy is normalised the same way and carries the product code and base unit read
  // during the save.
  EXPECT_EQ(firm.UnitName, QString());
  EXPECT_EQ(firm.Supplier.Id, 0);
  EXPECT_TRUE(firm.Supplier.Name.isEmpty() && firm.Supplier.TaxId.isEmpty());
  EXPECT_EQ(firm.ProductCode, QStringLiteral("MLEKO"));
  EXPECT_EQ(firm.BaseUnit, QStringLiteral("szt."));
  const TWmsSupplierCode carton = Stored(Code(FMilk, "K-1", A, "karton"));
  // This third stored row is what the mixed-case "LONG-code-xyz" case below clashes with.
  Stored(Code(FMilk, "Long-Code-XYZ"));
  EXPECT_EQ(carton.UnitName, QStringLiteral("karton"));
  EXPECT_EQ(carton.Supplier.TaxId, QStringLiteral("1234563218"));

  const int32_t service = FRows->AddProduct(FAlfa, QStringLiteral("USLUGA"), 2);
  // This product belongs to FBeta, so from FAlfa it is reported as not found.
  const int32_t other = FRows->AddProduct(FBeta, QStringLiteral("OBCY"));
  TProduct milk;
  // Milk is read so the unit error can be compared against ProductCaption's text.
  ASSERT_TRUE(FRepository->FindProduct(FMilk, milk));
  struct TCase {
    TWmsSupplierCode Code;
    QString Expected;
  };
  const TCase cases[] = {
      {Code(FCheese, "ab12"), U("EWmsError: Kod ab12 ma już towar MLEKO jako kod firmy.")},
      {Code(FCheese, "LONG-code-xyz"), U("EWmsError: Kod LONG-code-xyz ma już towar MLEKO jako kod firmy.")},
      {Code(FCheese, "k-1", TStockParty::Make(0, QString(), QStringLiteral("1234563218"))),
       U("EWmsError: Kod k-1 ma już towar MLEKO u tego dostawcy.")},
      {Code(FMilk, "P-1", TStockParty(), "paleta"),
       U("EWmsError: Towar ") + ProductCaption(milk) + U(" nie ma jednostki „paleta”.")},
      {Code(service, "U-1"), U("EWmsError: Kod dostawcy ma tylko towar (nie usługa ani zestaw).")},
      {Code(other, "O-1"), U("EWmsError: Nie znaleziono towaru - mógł zostać usunięty.")},
      {Code(0, "Z-1"), U("EWmsError: Wybierz towar.")},
      {Code(FMilk, "  "), U("EWmsError: Podaj kod.")},
  };
  for (const TCase& c : cases) EXPECT_EQ(SaveError(c.Code), c.Expected) << c.Code.Code.toStdString();
  // Three rows remain, which shows that none of the refused saves wrote a row.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_kod_dostawcy")), 3);

  // The same letters for a supplier, or the code itself re-saved, pass.
  EXPECT_EQ(SaveError(Code(FCheese, "ab12", B)), QStringLiteral("(none)"));
  firm.UnitName = QStringLiteral("karton");
  // Re-saving with its own Id does not clash with itself, even after the unit changes to a real
  // one.
  EXPECT_EQ(SaveError(firm), QStringLiteral("(none)"));
  // The copy keeps the deleted Id. A second delete of the same Id does not throw, and saving the
  // copy reports the code as gone instead of inserting it again. The count is 3 stored rows plus
  // B's "ab12" = 4, minus the deleted one = 3.
  TWmsSupplierCode gone = firm;
  FCodes->DeleteSupplierCode(firm.Id);
  FCodes->DeleteSupplierCode(firm.Id);
  EXPECT_EQ(SaveError(gone), U("EWmsError: Nie znaleziono kodu dostawcy - mógł zostać usunięty."));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_kod_dostawcy")), 3);
}

TEST_F(WmsSupplierCodes, AssigningACodeRepointsTheRowOfItsScope) {
  const TWmsSupplierCode first = Stored(Code(FMilk, "Q-7", A));
  Stored(Code(FBread, "Q-7"));
  // The clock moves forward a day, so an unchanged creation time below shows that the repointed
  // row keeps its creator and timestamp.
  FNow = FNow.addDays(1);
  // The code is trimmed and matched case-insensitively to A's "Q-7" row, which is repointed to
  // cheese and takes the new spelling "q-7". The firm-wide bread row stays untouched.
  FCodes->AssignCode(FAlfa, QStringLiteral(" q-7 "), FCheese, QString(), A, QStringLiteral("Ewa"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT id, id_towar, kod, utworzyl, data_utworzenia FROM wms_kod_dostawcy WHERE "
                                "id_kontrahent IS NOT NULL")),
            QStringList({QStringLiteral("%1|%2|q-7|Jan|2026-03-04 10:30:00.000").arg(first.Id).arg(FCheese)}));
  EXPECT_EQ(Found("q-7", A), FCheese);
  // A new scope gets a row of its own, with the caller as its creator.
  FCodes->AssignCode(FAlfa, QStringLiteral("Q-7"), FMilk, U("karton"), G, QStringLiteral("Ewa"));
  // G's id is 3, so this reads G's new row.
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_towar, jednostka, utworzyl FROM wms_kod_dostawcy WHERE id_kontrahent = 3")),
            QStringList({QStringLiteral("%1|karton|Ewa").arg(FMilk)}));
  // AssignCode checks the unit the same way saving does.
  EXPECT_EQ(ErrorOf([&] { FCodes->AssignCode(FAlfa, QStringLiteral("Q-8"), FMilk, U("paleta"), G, U("Ewa")); }),
            U("EWmsError: Towar MLEKO MLEKO nie ma jednostki „paleta”."));
}

TEST_F(WmsSupplierCodes, TheLookupOverTheDatabase) {
  // Bread's kod now holds an EAN-like text, which the barcode question finds through kod and the
  // GTIN question does not.
  SqlExecute(*FConnection, QStringLiteral("UPDATE towar SET kod = '4006381333931' WHERE id = :id"), {{"id", FBread}});
  // The code question for "STARY" must miss this product, even though it exists.
  const int32_t inactive = FRows->AddProduct(FAlfa, QStringLiteral("STARY"), 1, Currency(), false, false);
  Stored(Code(FMilk, "S-1", A, "karton"));
  Stored(Code(FCheese, "S-2"));
  // lookupA sees A's codes and the firm-wide ones, while lookup, with no supplier, sees only
  // firm-wide codes, so "S-1" misses there.
  auto lookupA = FCodes->CreateLookup(FAlfa, 0, A);
  auto lookup = FCodes->CreateLookup(FAlfa, 0, TStockParty());
  // Sentinel values force every question to overwrite both outputs; a miss must leave id 0 and an
  // empty unit.
  int32_t id = -1;
  QString unit = QStringLiteral("x");
  // Dispatches on the question text; any text other than the three named ones asks for a supplier
  // code.
  auto ask = [&](IWmsCodeLookup& ALookup, const char* AQuestion, const char* ACode) {
    const QString code = QString::fromLatin1(ACode);
    const std::string question = AQuestion;
    if (question == "gtin") return ALookup.FindProductByGtin(code, id, unit);
    if (question == "barcode") return ALookup.FindProductByBarcode(code, id, unit);
    if (question == "code") return ALookup.FindProductByCode(code, id, unit);
    return ALookup.FindSupplierCode(code, id, unit);
  };
  struct TQuestion {
    IWmsCodeLookup* Lookup;
    const char* Question;
    const char* Code;
    int32_t Id;
    const char* Unit;
  };
  const TQuestion questions[] = {
      {lookup.get(), "gtin", "15901234123454", FMilk, "karton"},
      {lookup.get(), "barcode", "15901234123454", FMilk, "karton"},
      {lookup.get(), "gtin", "5901234123457", FMilk, ""},
      {lookup.get(), "barcode", "5901234123457", FMilk, ""},
      {lookup.get(), "barcode", "4006381333931", FBread, ""},
      {lookup.get(), "gtin", "4006381333931", 0, ""},
      {lookup.get(), "code", "mleko", FMilk, ""},
      {lookup.get(), "code", "STARY", 0, ""},
      {lookupA.get(), "supplier", "S-1", FMilk, "karton"},
      {lookupA.get(), "supplier", "S-2", FCheese, ""},
      {lookup.get(), "supplier", "S-1", 0, ""},
      {lookup.get(), "supplier", "S-2", FCheese, ""},
  };
  for (const TQuestion& q : questions) {
    // Each question returns true exactly when the expected id is non-zero.
    EXPECT_EQ(ask(*q.Lookup, q.Question, q.Code), q.Id != 0) << q.Question << ' ' << q.Code;
    EXPECT_EQ(id, q.Id) << q.Question << ' ' << q.Code;
    EXPECT_EQ(unit, U(q.Unit)) << q.Question << ' ' << q.Code;
  }
  // Shows the inactive product was really created, so the "STARY" miss is not due to a missing
  // row.
  EXPECT_NE(inactive, 0);
  const int64_t statements = FConnection->StatementCount();
  EXPECT_FALSE(lookup->FindProductByGtin(QStringLiteral("5901234123458"), id, unit));
  // A GTIN that matches nothing runs no statement.
  EXPECT_EQ(FConnection->StatementCount(), statements);

  // An unknown product or unit yields a default Currency. No unit yields 1, and "karton" yields
  // its factor of 12.
  EXPECT_EQ(lookup->UnitFactor(9999, QString()), Currency());
  EXPECT_EQ(lookup->UnitFactor(FMilk, QString()), C("1"));
  EXPECT_EQ(lookup->UnitFactor(FMilk, U("karton")), C("12"));
  EXPECT_EQ(lookup->UnitFactor(FMilk, U("paleta")), Currency());
  const int32_t place = TTestWmsFixture(*FConnection).AddLocation(FAlfa, 0, QStringLiteral("A-01"));
  QString locationCode;
  // The location code matches regardless of case and comes back in its stored spelling "A-01".
  EXPECT_TRUE(lookup->FindLocation(QStringLiteral("a-01"), id, locationCode));
  EXPECT_EQ(id, place);
  EXPECT_EQ(locationCode, QStringLiteral("A-01"));
  // A lookup for warehouse 5 does not see the location added for warehouse 0, and the miss resets
  // id to 0.
  EXPECT_FALSE(FCodes->CreateLookup(FAlfa, 5, TStockParty())->FindLocation(QStringLiteral("A-01"), id, locationCode));
  EXPECT_EQ(id, 0);
}

TEST_F(WmsSupplierCodes, RecognitionBySupplierId) {
  // "ID-1" belongs to party id 5, while "ID-2" has the same name but id 0. Recognize receives only
  // an id, so a name alone never matches.
  Stored(Code(FMilk, "ID-1", TStockParty::Make(5, QStringLiteral("Dostawca"), QString())));
  Stored(Code(FCheese, "ID-2", TStockParty::Make(0, QStringLiteral("Dostawca"), QString())));
  // An internal scheme for supplier 5 with prefix "D5:". With it, "D5:SER" resolves to cheese by
  // product code, but only when supplier 5 scans.
  TWmsCodeScheme scheme = NewScheme(wcsInternal, "Dostawcy 5");
  scheme.Prefix = QStringLiteral("D5:");
  scheme.Supplier = TStockParty::Make(5, QString(), QString());
  Saved(scheme);
  struct TCase {
    const char* Code;
    int32_t Supplier;
    int32_t Product;
  };
  for (const TCase& c : {TCase{"ID-1", 5, FMilk}, TCase{"ID-1", 6, 0}, TCase{"ID-1", 0, 0}, TCase{"ID-2", 5, 0},
                         TCase{"D5:SER", 5, FCheese}, TCase{"D5:SER", 6, 0}}) {
    const TWmsCodeRecognition recognition = FCodes->Recognize(FAlfa, 0, U(c.Code), c.Supplier);
    EXPECT_EQ(recognition.Scan.ProductId, c.Product) << c.Code << ' ' << c.Supplier;
  }
  const TWmsCodeRecognition blank = FCodes->Recognize(FAlfa, 0, QStringLiteral("  "), 5);
  EXPECT_EQ(blank.Scan.Reason, U("Pusty kod."));
}

TEST_F(WmsSupplierCodes, TheResolverInstalledInTheWmsRepository) {
  Stored(Code(FMilk, "A-ONLY", A, "karton"));
  EXPECT_EQ(FWms->CodeResolver(), nullptr);
  // Install returns a shared pointer that is held here only weakly, so this instance stays alive
  // only because the WMS repository holds it.
  std::weak_ptr<IWmsCodeResolver> first = TWmsCodeResolver::Install(FWms.get());
  EXPECT_FALSE(first.expired());
  EXPECT_EQ(FWms->CodeResolver(), first.lock());

  // A's code resolves with its unit, the unit's factor of 12 and the supplier-code scheme name.
  TWmsScanResult scan = FWms->ResolveCode(FAlfa, 0, QStringLiteral("A-ONLY"), A);
  EXPECT_EQ(scan.Kind, wskProduct);
  EXPECT_EQ(scan.ProductId, FMilk);
  EXPECT_EQ(scan.UnitName, U("karton"));
  EXPECT_EQ(scan.Factor, C("12"));
  EXPECT_EQ(scan.SchemeName, U("Kod dostawcy"));
  EXPECT_EQ(scan.CandidateCount, 1);
  // Without a supplier, A's own code is unknown.
  scan = FWms->ResolveCode(FAlfa, 0, QStringLiteral("A-ONLY"));
  EXPECT_EQ(scan.Kind, wskUnknown);
  EXPECT_EQ(scan.Reason, U("Nieznany kod A-ONLY - nie pasuje do żadnego schematu, lokalizacji ani towaru."));

  // A second installation replaces the first, which goes with its last reference.
  std::shared_ptr<IWmsCodeResolver> second = TWmsCodeResolver::Install(FWms.get());
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(FWms->CodeResolver(), second);
  // A code assigned through the resolver is visible at once, but only for B.
  second->AssignCode(FAlfa, QStringLiteral("NEW-1"), FMilk, U("karton"), B, QStringLiteral("Ewa"));
  scan = FWms->ResolveCode(FAlfa, 0, QStringLiteral("NEW-1"), B);
  EXPECT_EQ(scan.ProductId, FMilk);
  EXPECT_EQ(scan.UnitName, U("karton"));
  EXPECT_EQ(FWms->ResolveCode(FAlfa, 0, QStringLiteral("NEW-1"), A).Kind, wskUnknown);
  EXPECT_EQ(ErrorOf([&] { second->AssignCode(FAlfa, QStringLiteral("NEW-2"), 0, QString(), B, U("Ewa")); }),
            U("EWmsError: Wybierz towar."));
  // Installing into a null repository throws.
  EXPECT_EQ(ErrorOf([] { TWmsCodeResolver::Install(nullptr); }),
            U("EArgumentNilException: Repozytorium kodów WMS wymaga repozytorium WMS."));

  // The WMS repository releases its resolver when it goes.
  std::weak_ptr<IWmsCodeResolver> held = second;
  second.reset();
  FWms.reset();
  // The weak pointer expires once both owners are gone, which shows the repository held the only
  // other reference.
  EXPECT_TRUE(held.expired());
}

// A database whose code tables come later: the default resolution, then recognition without a restart.
TEST_F(WmsSupplierCodes, TheResolverBeforeAndAfterTheCodeTables) {
  // This is a separate database in the fixture folder, so no code tables are created for it.
  auto connection = OpenTestDatabase(FFolder.File(QStringLiteral("bez_kodow.db")), true);
  TProductRepository products(connection.get());
  TWmsRepository wms(connection.get(), &products);
  wms.CreateSchema();
  const int32_t firm = SaveStockTestFirm(products.Companies(), QStringLiteral("Alfa"), QStringLiteral("1234563218"));
  TTestStockFixture rows(*connection);
  const int32_t milk = rows.AddProduct(firm, QStringLiteral("MLEKO"));
  const int32_t place = TTestWmsFixture(*connection).AddLocation(firm, 0, QStringLiteral("A-01"));
  // The resolver is built while the code tables are missing.
  TWmsCodeResolver resolver(&wms);
  EXPECT_FALSE(resolver.Codes().SchemaExists());

  for (const TStockParty& supplier : {TStockParty(), A}) {
    EXPECT_EQ(resolver.Resolve(firm, 0, QStringLiteral("A-01"), supplier).LocationId, place);
    const TWmsScanResult scan = resolver.Resolve(firm, 0, QStringLiteral("MLEKO"), supplier);
    EXPECT_EQ(scan.ProductId, milk);
    // An empty SchemeName shows that the default resolution handled these scans. The unknown-code
    // message here differs from the one used once the tables exist.
    EXPECT_EQ(scan.SchemeName, QString());
    EXPECT_EQ(resolver.Resolve(firm, 0, QStringLiteral("X-1"), supplier).Reason,
              U("Nieznany kod X-1 - to nie jest lokalizacja magazynu ani GTIN lub kod towaru."));
  }

  // A separate repository creates the tables, and the existing resolver picks them up without
  // being rebuilt.
  TWmsCodeRepository codes(&wms);
  codes.CreateSchema();
  codes.AssignCode(firm, QStringLiteral("X-1"), milk, QString(), A, QStringLiteral("Jan"));
  EXPECT_EQ(resolver.Resolve(firm, 0, QStringLiteral("X-1"), A).SchemeName, U("Kod dostawcy"));
  EXPECT_EQ(resolver.Resolve(firm, 0, QStringLiteral("X-1"), TStockParty()).Reason,
            U("Nieznany kod X-1 - nie pasuje do żadnego schematu, lokalizacji ani towaru."));

  // Once seen, the tables are taken to stay: their loss is the database's error, not the old answer.
  for (const char* table : {"wms_kod_dostawcy", "wms_schemat_etykiety", "wms_schemat_kodu"})
    connection->ExecSQL(QStringLiteral("DROP TABLE ") + QString::fromLatin1(table));
  // Even a location code now fails with the database error, because the resolver does not check
  // the schema again.
  EXPECT_THROW(resolver.Resolve(firm, 0, QStringLiteral("A-01"), TStockParty()), EDatabaseError);
}

} // namespace
