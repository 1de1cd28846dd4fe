/*
 * Exercises the product repository's catalogue operations against a test database: lookups by
 * barcode, code and GTIN, next-code numbering, the order of checks on save, revaluation after a
 * save, usage reports, deletion, lists with stock figures, groups and unit conversion. The fixture
 * creates items through SaveProduct, signed by "Anna", so they carry whatever that method writes
 * back. Units, set components and receipts are inserted with plain SQL, which stages states
 * without the repository's own checks. Firm FAlfa holds the items under test, and FBeta supplies
 * another firm's rows, which lookups, lists and numbering must ignore.
 */
#include "uStockTestDatabase.h"

#include "stock/uProductValidation.h"

namespace {

// Fixture whose helpers all write into the shared FConnection database; tests then read results
// through FRepository or through direct SQL on the same tables.
class ProductRepositoryCatalog : public TStockDatabaseTest {
protected:
  // Starts from InitProduct's defaults for the firm and kind, sets code and name, and lets the
  // optional AChange adjust anything else. It then saves and returns the product as SaveProduct
  // left it, with its new Id and, as a later test shows, the trimmed code and name.
  TProduct Saved(int32_t ACompanyId, TProductKind AKind, const QString& ACode, const QString& AName,
                 const std::function<void(TProduct&)>& AChange = {}) {
    TProduct P;
    InitProduct(P, ACompanyId, AKind);
    P.Code = ACode;
    P.Name = AName;
    // A default-constructed std::function is empty and converts to false, so callers that pass no
    // change skip this call.
    if (AChange) AChange(P);
    FRepository->SaveProduct(P, QStringLiteral("Anna"));
    return P;
  }
  // Goods of firm FAlfa, the kind most tests need; the name defaults to "Towar" where it does not
  // matter.
  TProduct Goods(const QString& ACode, const QString& AName = QStringLiteral("Towar"),
                 const std::function<void(TProduct&)>& AChange = {}) {
    return Saved(FAlfa, pkGoods, ACode, AName, AChange);
  }
  // Inserts an alternative unit straight into towar_jednostka, so no repository rule about unit
  // names or GTINs is applied to it.
  void AddUnit(int32_t AProductId, const QString& AName, const char* AFactor, const QString& AGtin = QString()) {
    // The position is one past the product's current unit count: the first unit added gets 1, a
    // second one 2.
    TDbQuery Insert(*FConnection, QStringLiteral("INSERT INTO towar_jednostka (id_towar, kolejnosc, jednostka, przelicznik, gtin) "
                                                 "VALUES (:id, (SELECT COUNT(*) + 1 FROM towar_jednostka WHERE id_towar = :id), "
                                                 ":nazwa, :przelicznik, :gtin)"));
    Insert.SetParam(QStringLiteral("id"), AProductId);
    Insert.SetTextParam(QStringLiteral("nazwa"), AName);
    Insert.SetCurrencyParam(QStringLiteral("przelicznik"), C(AFactor));
    Insert.SetTextParam(QStringLiteral("gtin"), AGtin);
    Insert.ExecSQL();
  }
  // Links a component to a set with the same count-plus-one position; the quantity text goes into
  // the SQL as written, so it must be a valid numeric literal.
  void AddComponent(int32_t AParentId, int32_t AComponentId, const char* AQuantity) {
    FConnection->ExecSQL(QStringLiteral("INSERT INTO towar_skladnik (id_towar, id_towar_skladnik, kolejnosc, ilosc) VALUES "
                                        "(%1, %2, (SELECT COUNT(*) + 1 FROM towar_skladnik WHERE id_towar = %1), %3)")
                             .arg(AParentId).arg(AComponentId).arg(QString::fromLatin1(AQuantity)));
  }
  // Each call makes a new document of kind 3 dated 2 January 2025 with one line, so these goods
  // predate any document the tests date later in 2025; the price defaults to 1.
  void Receive(int32_t AProductId, const char* AQuantity, const char* APrice = "1") {
    FRows->AddLine(FRows->AddDocument(FAlfa, 3, QDate(2025, 1, 2)), AProductId, C(AQuantity), C(APrice));
  }
  // Writes one column of the product row directly, bypassing SaveProduct. The column name is
  // spliced into the SQL text, so callers pass fixed literal names, while the value is bound as a
  // parameter.
  void SetColumn(int32_t AProductId, const char* AColumn, const QString& AValue) {
    TDbQuery Update(*FConnection, QStringLiteral("UPDATE towar SET %1 = :v WHERE id = :id").arg(QLatin1String(AColumn)));
    Update.SetTextParam(QStringLiteral("v"), AValue);
    Update.SetParam(QStringLiteral("id"), AProductId);
    Update.ExecSQL();
  }
  // Expected ErrorOf text for a refusal: the exception class name, a colon and the message, in the
  // form the expectations in this file compare.
  static QString Refusal(const char* AMessage) { return QStringLiteral("EProductError: ") + QString::fromUtf8(AMessage); }
  // Converts UTF-8 literals, which is needed because codes, names and messages contain Polish
  // letters.
  static QString U(const char* AText) { return QString::fromUtf8(AText); }
};

// All cases run against one set of items. An active item's own GTIN gives its base unit, a unit's
// GTIN gives that unit, and an active item's code gives the base unit. Blanks in the scanned text
// are dropped first. Inactive items and FBeta's item are not returned on any path.
TEST_F(ProductRepositoryCatalog, FindByBarcodeFollowsItsChain) {
  // Hidden's GTIN equals Boxed's carton GTIN, so the first case shows that an inactive item's
  // match does not end the search.
  const TProduct Hidden = Goods(U("UKRYTY"), U("Wycofany"), [](TProduct& P) { P.Active = false; });
  // SetColumn stores the GTIN as given, without going through SaveProduct.
  SetColumn(Hidden.Id, "gtin", U("5901234123457"));
  const TProduct Boxed = Goods(U("KARTONOWY"), U("W kartonach"));
  AddUnit(Boxed.Id, U("karton"), "12", U("5901234123457"));
  const TProduct Other = Goods(U("INNY"), U("Inny"));
  AddUnit(Other.Id, U("paleta"), "100", U("4006381333931"));
  const TProduct Spaced = Goods(U("SPACJA"), U("Z GTIN w spacjach"));
  // A seven-digit GTIN, found by the scan " 590 1234 " once its blanks are dropped.
  SetColumn(Spaced.Id, "gtin", U("5901234"));
  const TProduct Coded = Goods(U("TOW-0005"), U("Kodowany"));
  // The stored code keeps its blank, while the scan "AB C" is searched as "ABC", so it must not
  // match.
  const TProduct Blank = Goods(U("AB C"), U("Kod ze spacją"));
  const TProduct HiddenCode = Goods(U("96385074"), U("Wycofany kod"), [](TProduct& P) { P.Active = false; });
  const TProduct HiddenUnit = Goods(U("Z-JEDNOSTKA"), U("Wycofana jednostka"), [](TProduct& P) { P.Active = false; });
  // The unit's GTIN belongs to an inactive item and so must not be found.
  AddUnit(HiddenUnit.Id, U("worek"), "5", U("12345670"));
  const TProduct OtherFirm = Saved(FBeta, pkGoods, U("TOW-0006"), U("Obcy"));

  struct TScanCase {
    const char* Code;
    int32_t Expected; // 0: not found
    const char* Unit;
  };
  const TScanCase Cases[] = {
      {"5901234123457", Boxed.Id, "karton"},      // an inactive item's GTIN falls through to a unit GTIN
      {" 4006381 333931 ", Other.Id, "paleta"},  // blanks removed
      {" 590 1234 ", Spaced.Id, "szt."},         // the item's own GTIN, its base unit
      {"tow-0005", Coded.Id, "szt."},            // the code of an active item, any letter case
      {"AB C", 0, ""},                           // searched as "ABC"
      {"96385074", 0, ""},                       // an inactive item's code
      {"12345670", 0, ""},                       // an inactive item's unit
      {"TOW-0006", 0, ""},                       // another firm's item
      {"   ", 0, ""},
  };
  for (const TScanCase& Case : Cases) {
    SCOPED_TRACE(Case.Code);
    // The sentinel values -1 and "?" show that FindByBarcode overwrites both outputs even on a
    // miss, giving Id 0 and an empty unit.
    TProduct Found;
    Found.Id = -1;
    QString Unit = QStringLiteral("?");
    // The return value must agree with whether an item was expected.
    EXPECT_EQ(FRepository->FindByBarcode(FAlfa, U(Case.Code), Found, Unit), Case.Expected != 0);
    EXPECT_EQ(Found.Id, Case.Expected);
    EXPECT_EQ(Unit, U(Case.Unit));
  }
  (void)Blank;
  (void)OtherFirm;
}

// FindByCode trims the code, ignores letter case (Polish letters included) and also finds inactive
// items; a miss in another firm resets Found.Id to 0. FindByGtin drops blanks before matching.
TEST_F(ProductRepositoryCatalog, CodeAndGtinLookUps) {
  const TProduct Town = Goods(U("ŁÓDŹ-1"), U("Łódź"), [](TProduct& P) { P.Active = false; });
  const TProduct First = Goods(U("G1"), U("Pierwszy"), [](TProduct& P) { P.Gtin = U("5901234123457"); });
  Goods(U("G2"), U("Drugi"), [](TProduct& P) { P.Gtin = U("5901234123457"); });
  TProduct Found;
  EXPECT_TRUE(FRepository->FindByCode(FAlfa, U("  łódź-1 "), Found));
  EXPECT_EQ(Found.Id, Town.Id); // inactive items too
  EXPECT_FALSE(FRepository->FindByCode(FBeta, U("ŁÓDŹ-1"), Found));
  EXPECT_EQ(Found.Id, 0);
  // Codes the user's locale takes for equal although they differ in more than ASCII letter case.
  const QLocale UserLocale = QLocale();
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  const int32_t Wide = FRows->AddProduct(FAlfa, U("ＴＯＷ-1")), Hyphened = FRows->AddProduct(FAlfa, U("TOW\u00AD-2"));
  EXPECT_TRUE(FRepository->FindByCode(FAlfa, U("tow-1"), Found));
  EXPECT_EQ(Found.Id, Wide);
  EXPECT_TRUE(FRepository->FindByCode(FAlfa, U("TOW-2"), Found));
  EXPECT_EQ(Found.Id, Hyphened);
  QLocale::setDefault(UserLocale);
  EXPECT_TRUE(FRepository->FindByGtin(FAlfa, U("590 1234 123457"), Found));
  EXPECT_EQ(Found.Id, First.Id); // two items may share a GTIN: the first one
  // A GTIN made of blanks alone finds nothing.
  EXPECT_FALSE(FRepository->FindByGtin(FAlfa, U(" "), Found));
}

// NextCode takes the kind's prefix, finds the highest number after it among FAlfa's codes
// regardless of letter case, and adds one, padding to four digits; among TOW-0009 and tow-0012 the
// highest is 12, giving TOW-0013. Codes whose tail is not a number ("TOW-ABC") or whose prefix
// appears only further in ("XZES-0100") do not count. The number may outgrow the padding: TOW-9999
// gives TOW-10000.
TEST_F(ProductRepositoryCatalog, NextCodeNumbersAfterTheHighest) {
  struct TCodeCase {
    std::vector<const char*> Codes;
    TProductKind Kind;
    const char* Expected;
  };
  const TCodeCase Cases[] = {
      {{"TOW-0009", "tow-0012", "TOW-ABC", "USL-0044"}, pkGoods, "TOW-0013"},
      {{"TOW-9999"}, pkGoods, "TOW-10000"},
      {{}, pkGoods, "TOW-0001"},
      {{"TOW-0009"}, pkService, "USL-0001"},
      {{"ZES-7", "XZES-0100"}, pkSet, "ZES-0008"},
  };
  for (const TCodeCase& Case : Cases) {
    // Each case starts from an empty product table, so no earlier case's codes count.
    FConnection->ExecSQL(QStringLiteral("DELETE FROM towar"));
    for (const char* Code : Case.Codes) FRows->AddProduct(FAlfa, U(Code));
    // FBeta's TOW-5000 is higher than any FAlfa code, so a result below it shows that each firm is
    // numbered separately.
    FRows->AddProduct(FBeta, U("TOW-5000"));
    EXPECT_EQ(FRepository->NextCode(FAlfa, Case.Kind), U(Case.Expected));
  }
}

// Milk is changed in the database by "Bartek" after it was read, so each case starts from a copy
// with a stale version. The cases are built so that a later check would also fail. The expected
// message therefore names the check that must run first: validation, existence, firm, kind,
// version, base unit against alternative units, GTIN against units, then code uniqueness.
TEST_F(ProductRepositoryCatalog, SaveChecksInOrder) {
  TProduct Milk = Goods(U("TOW-0001"), U("Mleko"));
  AddUnit(Milk.Id, U("Karton"), "12", U("5901234123457"));
  Goods(U("ABC"), U("Inny towar"));
  const TProduct Service = Saved(FAlfa, pkService, U("ŁÓDŹ-1"), U("Transport"));
  // Version 3 and the modifier's name are written without the repository, as another user's save;
  // Milk in memory keeps its older version.
  FConnection->ExecSQL(QStringLiteral("UPDATE towar SET wersja = 3, zmienil = 'Bartek' WHERE id = %1").arg(Milk.Id));

  struct TSaveCase {
    const char* Name;
    std::function<void(TProduct&)> Change; // on Milk as read before the other user's change
    QString Expected;
  };
  // The conflict message names the user stored in zmienil.
  const QString Stale =
      U("EProductConflictError: Pozycję TOW-0001 Mleko zmienił w międzyczasie inny użytkownik (Bartek) - zamknij okno i otwórz ją ponownie.");
  // " KARTON" matches the unit "Karton" after trimming and case folding, and the message quotes
  // the stored spelling. The GTIN case also sets a clashing code, which shows that the unit GTIN
  // check runs before code uniqueness.
  const TSaveCase Cases[] = {
      {"validation first", [](TProduct& P) { P.Name.clear(); P.Id = 999; }, Refusal("Podaj nazwę (towar).")},
      {"a deleted item", [](TProduct& P) { P.Id = 999; },
       Refusal("Nie znaleziono pozycji kartoteki (id 999) - mogła zostać usunięta.")},
      {"another firm before the kind", [&](TProduct& P) { P.CompanyId = FBeta; P.Kind = pkService; P.UnitName = U("usł."); },
       Refusal("Pozycja należy do kartoteki innej firmy.")},
      {"the kind before the version", [](TProduct& P) { P.Kind = pkService; },
       Refusal("Rodzaju pozycji nie można zmienić po zapisaniu (towar) - dodaj nową pozycję.")},
      {"the version before the units", [](TProduct& P) { P.UnitName = U("KARTON"); }, Stale},
      {"the base unit is an alternative unit", [](TProduct& P) { P.Version = 3; P.UnitName = U(" KARTON"); },
       Refusal("Jednostka „Karton” jest już jednostką alternatywną pozycji - zmień jednostkę podstawową albo usuń jednostkę "
               "alternatywną.")},
      {"the GTIN of a unit", [](TProduct& P) { P.Version = 3; P.Gtin = U("5901234123457"); P.Code = U("abc"); },
       Refusal("GTIN 5901234123457 ma jednostka alternatywna „Karton” tej pozycji.")},
      {"a code in other letter case", [](TProduct& P) { P.Version = 3; P.Code = U("abc"); },
       Refusal("Kod abc ma już pozycja „Inny towar” (towar) - kod musi być unikalny w kartotece firmy.")},
      {"a code with Polish letters", [](TProduct& P) { P.Version = 3; P.Code = U("łódź-1"); },
       Refusal("Kod łódź-1 ma już pozycja „Transport” (usługa) - kod musi być unikalny w kartotece firmy.")},
  };
  // Each case starts from a fresh copy of Milk as read before the other user's change.
  for (const TSaveCase& Case : Cases) {
    TProduct P = Milk;
    Case.Change(P);
    // Only the name is compared afterwards: a refused save must leave the caller's name as it was.
    const TProduct Before = P;
    EXPECT_EQ(ErrorOf([&] { FRepository->SaveProduct(P, U("Anna")); }), Case.Expected) << Case.Name;
    EXPECT_EQ(P.Name, Before.Name) << Case.Name;
  }
  // Version 3 in the row shows that no refused save wrote anything.
  EXPECT_EQ(Integer(QStringLiteral("SELECT wersja FROM towar WHERE id = %1").arg(Milk.Id)), 3);
  (void)Service;

  // Another user saves between the check and the write: the update changes no row.
  TProduct P = Milk;
  // With the current version the check passes. The clock below is read after that check, so its
  // update moves the row to version 4 before the write. The versioned update then matches no row,
  // and the message cannot name the other user.
  P.Version = 3;
  FRepository->SetClock([&] {
    FConnection->ExecSQL(QStringLiteral("UPDATE towar SET wersja = 4 WHERE id = %1").arg(Milk.Id));
    return QDateTime(QDate(2025, 3, 1), QTime(12, 0));
  });
  EXPECT_EQ(ErrorOf([&] { FRepository->SaveProduct(P, U("Anna")); }),
            U("EProductConflictError: Pozycję TOW-0001 Mleko zmienił w międzyczasie inny użytkownik - zamknij okno i otwórz ją ponownie."));
}

// SaveProduct trims the code, folds double blanks in the name, and sets version 0 and the creator
// and time from the clock. Later saves revalue the FIFO only when the purchase price or the batch
// flag changes; a plain description change leaves the realisation rows untouched.
TEST_F(ProductRepositoryCatalog, SaveWritesAndRevaluesWhenPriceOrBatchFlagChanges) {
  FRepository->SetClock([] { return QDateTime(QDate(2025, 3, 1), QTime(12, 0)); });
  TProduct P = Goods(U(" TOW-0001 "), U("Mleko  2%"), [](TProduct& Item) {
    Item.PurchasePrice = C("3");
    Item.Description = U("opis");
  });
  EXPECT_EQ(P.Code, U("TOW-0001"));
  EXPECT_EQ(P.Name, U("Mleko 2%"));
  EXPECT_EQ(P.Version, 0);
  EXPECT_EQ(P.CreatedBy, U("Anna"));
  EXPECT_EQ(P.CreatedAt, QDateTime(QDate(2025, 3, 1), QTime(12, 0)));
  EXPECT_TRUE(P.HasFifoValue);
  // The empty pkwiu and gtin columns are NULL, and the net price is 0.
  EXPECT_EQ(Text(Rows(QStringLiteral("SELECT pkwiu, gtin, cena_netto FROM towar WHERE id = %1").arg(P.Id))), "null|null|0");

  // An outgoing line of 2 with no price, dated 3 January, the day after Receive's document.
  const int32_t Sale = FRows->AddLine(FRows->AddDocument(FAlfa, 4, QDate(2025, 1, 3)), P.Id, C("-2"), Currency());
  Receive(P.Id, "1", "5"); // dated before the sale: one of the two is short
  // With 1 received and 2 issued, one unit is short and is valued at the purchase price 3.
  FRepository->RebuildFifo({P.Id});
  const auto Shortage = [&] {
    return Text(Rows(QStringLiteral("SELECT ilosc, cena FROM magazyn_rozchod_partii WHERE brak = 1 AND id_pozycja = %1").arg(Sale)));
  };
  ASSERT_EQ(Shortage(), "1|3");
  // The realisation row ids before the next save; unchanged ids stand for no rebuild.
  const QStringList Ids = Rows(QStringLiteral("SELECT id FROM magazyn_rozchod_partii"));

  P.Description = U("inny opis");
  FRepository->SaveProduct(P, U("Bartek"));
  EXPECT_EQ(P.Version, 1);
  EXPECT_EQ(P.ModifiedBy, U("Bartek"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT id FROM magazyn_rozchod_partii")), Ids); // not rebuilt

  // The new price 4 revalues the short unit, and the sale line's price becomes the average of its
  // two units: (5 + 4) / 2 = 4.5.
  P.PurchasePrice = C("4");
  FRepository->SaveProduct(P, U("Bartek"));
  EXPECT_EQ(Shortage(), "1|4");
  EXPECT_EQ(Amount(QStringLiteral("SELECT cena FROM magazyn_pozycja WHERE id = %1").arg(Sale)), C("4.5"));

  // The prices are zeroed first, so seeing 4 again proves that the batch flag change revalued the
  // short unit.
  P.TrackBatches = true;
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_rozchod_partii SET cena = 0"));
  FRepository->SaveProduct(P, U("Bartek"));
  EXPECT_EQ(Shortage(), "1|4");
  EXPECT_TRUE(P.TrackBatches);
}

// ProductUsage returns an empty string for an unused item. Otherwise it joins its parts with "; ":
// the document line count, the order line count, the sets holding the item, then the non-empty
// texts of registered checks. The sets are listed ZES-0001 before ZES-0002, although Paczka was
// linked first.
TEST_F(ProductRepositoryCatalog, UsageNamesEveryUse) {
  const TProduct Item = Goods(U("TOW-0001"), U("Jabłko"));
  const TProduct Basket = Saved(FAlfa, pkSet, U("ZES-0001"), U("Kosz"));
  const TProduct Parcel = Saved(FAlfa, pkSet, U("ZES-0002"), U("Paczka"));
  EXPECT_EQ(FRepository->ProductUsage(Item.Id), QString());
  AddComponent(Parcel.Id, Item.Id, "1");
  AddComponent(Basket.Id, Item.Id, "2");
  const int32_t Receipt = FRows->AddDocument(FAlfa, 1, QDate(2025, 1, 2));
  FRows->AddLine(Receipt, Item.Id, C("5"), C("1"));
  FRows->AddLine(Receipt, Item.Id, C("5"), C("1"));
  EXPECT_EQ(FRepository->ProductUsage(Item.Id),
            U("ma pozycje dokumentów magazynowych (2); jest składnikiem: ZES-0001 Kosz, ZES-0002 Paczka"));

  // An order and one of its lines, added with SQL; the line refers to order id 1, the first order
  // in this database.
  FConnection->ExecSQL(QStringLiteral("INSERT INTO zamowienie (id_firma, rodzaj, rok, numer_kolejny, data, kontrahent_nazwa) "
                                      "VALUES (%1, 1, 2025, 1, '2025-01-02', 'Klient')").arg(FAlfa));
  FConnection->ExecSQL(QStringLiteral("INSERT INTO zamowienie_pozycja (id_zamowienie, kolejnosc, id_towar, ilosc) "
                                      "VALUES (1, 1, %1, 3)").arg(Item.Id));
  // The registry is static and outlives the test, and the WMS check captures Item by reference, so
  // both checks are removed right after the one call that needs them.
  TProductRepository::RegisterUsageCheck(U("WMS"), [&](TDbConnection&, int32_t AId) {
    return AId == Item.Id ? U("ma lokalizacje albo ruchy w magazynie WMS") : QString();
  });
  // A check that returns an empty text adds no part and no separator.
  TProductRepository::RegisterUsageCheck(U("puste"), [](TDbConnection&, int32_t) { return QString(); });
  const QString Usage = FRepository->ProductUsage(Item.Id);
  TProductRepository::UnregisterUsageCheck(U("WMS"));
  TProductRepository::UnregisterUsageCheck(U("puste"));
  EXPECT_EQ(Usage, U("ma pozycje dokumentów magazynowych (2); jest w zamówieniach (pozycji: 1); jest składnikiem: "
                     "ZES-0001 Kosz, ZES-0002 Paczka; ma lokalizacje albo ruchy w magazynie WMS"));
  // A set line counts for the set.
  FRows->AddLine(Receipt, Item.Id, C("1"), C("1"));
  // The receipt's third line is marked as belonging to Basket, so Basket's report counts that one
  // line.
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_pozycja SET id_towar_zestaw = %1 WHERE kolejnosc = 3").arg(Basket.Id));
  EXPECT_EQ(FRepository->ProductUsage(Basket.Id), U("ma pozycje dokumentów magazynowych (1)"));
}

// A set component cannot be deleted, and the refusal names its parent. Deleting the parent removes
// its units, its component rows and its FIFO opening row, after which the component can be
// deleted. A second delete of the same id is refused as not found.
TEST_F(ProductRepositoryCatalog, DeleteRemovesAnUnusedItemWithItsRows) {
  const TProduct Part = Goods(U("TOW-0002"), U("Śruba"));
  const TProduct Item = Goods(U("TOW-0001"), U("Szafka"));
  AddUnit(Item.Id, U("karton"), "4");
  AddComponent(Item.Id, Part.Id, "8");
  // An opening FIFO row added directly, to show that the delete clears that table too.
  FConnection->ExecSQL(QStringLiteral("INSERT INTO magazyn_fifo_otwarcie (id_towar, cena) VALUES (%1, 2)").arg(Item.Id));
  EXPECT_EQ(ErrorOf([&] { FRepository->DeleteProduct(Part.Id); }),
            Refusal("Nie można usunąć pozycji TOW-0002 Śruba: jest składnikiem: TOW-0001 Szafka. Zamiast usuwać, oznacz ją "
                    "jako nieaktywną."));
  FRepository->DeleteProduct(Item.Id);
  // Each of the three tables must hold no row for the deleted item.
  for (const char* Table : {"towar_jednostka", "towar_skladnik", "magazyn_fifo_otwarcie"})
    EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_towar = %2").arg(QLatin1String(Table)).arg(Item.Id)), 0)
        << Table;
  TProduct Found;
  EXPECT_FALSE(FRepository->FindProduct(Item.Id, Found));
  EXPECT_EQ(ErrorOf([&] { FRepository->DeleteProduct(Item.Id); }),
            Refusal(QStringLiteral("Nie znaleziono pozycji kartoteki (id %1) - mogła zostać usunięta.").arg(Item.Id).toUtf8().constData()));
  FRepository->DeleteProduct(Part.Id); // no longer a component
}

// Listed items come sorted by name (Bon, Cukier, Dostawa, Kosz, mąka); the inactive Żurek is left
// out when the filter's flag is false. Stock, FIFO value and units belong to goods. A set's
// availability is the least, over its goods, of stock divided by the quantity used, and services
// do not count.
TEST_F(ProductRepositoryCatalog, ListsCarryStockValueUnitsAndSetFigures) {
  const TProduct Flour = Goods(U("TOW-0002"), U("mąka"), [](TProduct& P) { P.TrackBatches = true; });
  const TProduct Sugar = Goods(U("TOW-0001"), U("Cukier"));
  const TProduct Late = Goods(U("TOW-0003"), U("Żurek"), [](TProduct& P) { P.Active = false; });
  const TProduct Delivery = Saved(FAlfa, pkService, U("USL-0001"), U("Dostawa"));
  const TProduct Basket = Saved(FAlfa, pkSet, U("ZES-0001"), U("Kosz"));
  const TProduct Voucher = Saved(FAlfa, pkSet, U("ZES-0002"), U("Bon"));
  AddComponent(Basket.Id, Flour.Id, "2");
  AddComponent(Basket.Id, Sugar.Id, "1");
  AddComponent(Basket.Id, Delivery.Id, "1");
  AddComponent(Voucher.Id, Delivery.Id, "1");
  AddUnit(Sugar.Id, U("worek"), "25");
  // 10 at 1.005 gives a FIFO value of 10.05, which shows the price is kept beyond two decimals.
  Receive(Flour.Id, "10", "1.005");
  Receive(Sugar.Id, "3", "2");
  FRepository->RebuildFifo({Flour.Id, Sugar.Id});

  const TProducts Items = FRepository->GetProducts(FAlfa, MakeProductFilter({}, false));
  QStringList Listed;
  for (const TProduct& P : Items)
    Listed << QStringLiteral("%1 %2 %3 %4 %5 %6 %7").arg(P.Code, AmountText(P.Stock), AmountText(P.FifoValue), AmountText(P.Available))
                  .arg(int(P.HasFifoValue)).arg(P.ComponentCount).arg(P.Units.size());
  EXPECT_EQ(Text(Listed), Text({U("ZES-0002 0 0 0 0 1 0"), U("TOW-0001 3 6 3 1 0 1"), U("USL-0001 0 0 0 0 0 0"),
                                U("ZES-0001 0 0 3 0 3 0"), U("TOW-0002 10 10.05 10 1 0 0")}));
  // With the flag true, inactive goods count too: mąka, Cukier and Żurek.
  EXPECT_EQ(FRepository->GetProducts(FAlfa, MakeProductFilter({pkGoods}, true)).size(), 3);
  // The names alone: the same items by the same filters, without figures or units.
  for (const TProductFilter& Filter : {MakeProductFilter({}, false), MakeProductFilter({pkGoods}, true)}) {
    QStringList Full, Names;
    for (const TProduct& P : FRepository->GetProducts(FAlfa, Filter))
      Full << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(P.Id).arg(P.Code, P.Name, P.UnitName, P.Group).arg(int(P.Kind));
    for (const TProduct& P : FRepository->GetProductNames(FAlfa, Filter)) {
      Names << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(P.Id).arg(P.Code, P.Name, P.UnitName, P.Group).arg(int(P.Kind));
      EXPECT_TRUE(P.Stock.IsZero() && P.Units.isEmpty() && !P.HasFifoValue) << P.Code.toStdString();
    }
    Full.sort();
    Names.sort();
    EXPECT_EQ(Text(Names), Text(Full));
  }

  TProduct Found;
  ASSERT_TRUE(FRepository->FindProduct(Basket.Id, Found));
  EXPECT_EQ(Found.Available, C("3")); // 10 / 2 and 3 / 1
  ASSERT_EQ(Found.Components.size(), 3);
  // The first component is mąka, linked first, with 10 in stock.
  EXPECT_EQ(Found.Components[0].Stock, C("10"));
  EXPECT_EQ(Found.Components[2].Stock, Currency()); // a service carries no stock
  ASSERT_TRUE(FRepository->FindProduct(Voucher.Id, Found));
  // Voucher's only component is a service, so nothing is available.
  EXPECT_EQ(Found.Available, Currency());
  ASSERT_TRUE(FRepository->FindProduct(Flour.Id, Found));
  EXPECT_TRUE(Found.TrackBatches);
  // Delivery is a component of both sets.
  EXPECT_EQ(FRepository->GetParents(Delivery.Id).size(), 2);
  (void)Late;
}

// GetGroups gives FAlfa's groups once each: "Napoje" merges with "napoje", the empty group and
// FBeta's group are left out, and the result is sorted with Żywność last.
TEST_F(ProductRepositoryCatalog, GroupsOncePerSpellingSorted) {
  int Number = 0;
  for (const char* Group : {"napoje", "Żywność", "Napoje", "", "chemia"})
    Goods(QStringLiteral("T-%1").arg(++Number), U("x"), [&](TProduct& P) { P.Group = U(Group); });
  Saved(FBeta, pkGoods, U("B"), U("x"), [](TProduct& P) { P.Group = U("Obca"); });
  EXPECT_EQ(FRepository->GetGroups(FAlfa), QStringList({U("chemia"), U("napoje"), U("Żywność")}));
}

// BaseItems turns each line given in an alternative unit into the base unit: 2 cartons of 12 at 24
// give 24 at 2. Units are matched regardless of case. The base unit's name, an unknown unit, a
// set, an unknown item and an empty unit all leave the figures as they are, and every result has
// an empty unit name.
TEST_F(ProductRepositoryCatalog, BaseItemsConvertUnitsToTheBaseUnit) {
  const TProduct Juice = Goods(U("TOW-0001"), U("Sok"));
  AddUnit(Juice.Id, U("karton"), "12");
  const TProduct Basket = Saved(FAlfa, pkSet, U("ZES-0001"), U("Kosz"));
  const TStockSourceItems Items = FRepository->BaseItems({
      MakeStockSourceItem(Juice.Id, C("2"), C("24"), U("KARTON")),
      MakeStockSourceItem(Juice.Id, C("5"), C("3"), U("SZT.")),
      MakeStockSourceItem(Juice.Id, C("5"), C("3"), U("paleta")),
      MakeStockSourceItem(Basket.Id, C("1"), C("50"), U("kpl.")),
      MakeStockSourceItem(999, C("1"), C("7"), U("karton")),
      MakeStockSourceItem(Juice.Id, C("1"), C("7"), QString()),
  });
  QStringList Lines;
  for (const TStockSourceItem& I : Items)
    Lines << QStringLiteral("%1 %2 %3 [%4]").arg(I.ProductId).arg(AmountText(I.Quantity), AmountText(I.Price), I.UnitName);
  EXPECT_EQ(Text(Lines), Text(QStringList({QStringLiteral("%1 24 2 []").arg(Juice.Id), QStringLiteral("%1 5 3 []").arg(Juice.Id),
                                           QStringLiteral("%1 5 3 []").arg(Juice.Id), QStringLiteral("%1 1 50 []").arg(Basket.Id),
                                           QStringLiteral("999 1 7 []"), QStringLiteral("%1 1 7 []").arg(Juice.Id)})));
}

} // namespace
