/*
 * Tests the pure functions that turn products, invoice items, stock lines and stock-count plans
 * into stock document lines, texts and figures. Small helpers build products, recipe components
 * and units from decimal text, so every expectation can be written as plain numbers. Describe
 * flattens each generated line into one string, so whole line lists are compared at once. The
 * cases cover assembly checks and lines, lines taken from sale and purchase items, shortage
 * detection through a recording stock callback, and the summary, values and lines of a stock count
 * plan.
 */
#include "stock/uStockGeneratedLines.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

// Every amount is parsed with half-away-from-zero rounding, and expected values depend on it, as
// in the 0.0049995 case of the stock count test.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }
QString U(const char* AText) { return QString::fromUtf8(AText); }

// InitProduct runs first, so the given id, code and price replace its defaults. The name is always
// "Nazwa " plus the code, which is why messages read "Towar X Nazwa X".
TProduct Item(int32_t AId, TProductKind AKind, const char* ACode, const char* APurchasePrice = "0") {
  TProduct P;
  InitProduct(P, 1, AKind);
  P.Id = AId;
  P.Code = QString::fromLatin1(ACode);
  P.Name = QStringLiteral("Nazwa ") + P.Code;
  P.PurchasePrice = C(APurchasePrice);
  return P;
}

// The component copies the item's kind and purchase price, so ProductRecipeCost can value it and
// assembly can skip service components.
TProductComponent ComponentOf(const TProduct& AItem, const char* AQuantity) {
  TProductComponent Component;
  Component.ComponentId = AItem.Id;
  Component.Quantity = C(AQuantity);
  Component.Code = AItem.Code;
  Component.Name = AItem.Name;
  Component.UnitName = AItem.UnitName;
  Component.Kind = AItem.Kind;
  Component.PurchasePrice = AItem.PurchasePrice;
  return Component;
}

TProductUnit Unit(const char* AName, const char* AFactor) {
  TProductUnit U;
  U.Name = QString::fromUtf8(AName);
  U.Factor = C(AFactor);
  return U;
}

// Item, quantity, price, line unit, factor, set, role and position of every line.
QStringList Describe(const TStockLines& ALines) {
  QStringList Result;
  // An empty line unit prints as "[ x1.0000]", and an empty set name leaves two spaces before
  // "role" in the expected strings.
  for (const TStockLine& L : ALines)
    Result << QStringLiteral("%1 %2 @%3 [%4 x%5] set %6 %7 role %8 #%9")
                  .arg(L.Code, L.Quantity.ToString(Currency::Decimals, rndHalfAwayFromZero), L.Price.ToString(Currency::Decimals, rndHalfAwayFromZero), L.LineUnit, L.Factor.ToString(Currency::Decimals, rndHalfAwayFromZero))
                  .arg(L.SetId)
                  .arg(L.SetName)
                  .arg(static_cast<int>(L.Role))
                  .arg(L.Position);
  return Result;
}

} // namespace

TEST(StockGeneratedLines, AssemblyValidation) {
  const TProduct A = Item(2, pkGoods, "A", "4");
  const TProduct Service = Item(3, pkService, "S", "10");
  TProduct WithRecipe = Item(1, pkGoods, "X");
  WithRecipe.Components = {ComponentOf(A, "1.5"), ComponentOf(Service, "1")};
  TProduct ServicesOnly = WithRecipe;
  ServicesOnly.Components = {ComponentOf(Service, "1")};
  TProduct NoRecipe = WithRecipe;
  NoRecipe.Components.clear();
  const char* Missing = "Towar X Nazwa X nie ma receptury - dodaj składniki w oknie towaru (zakładka „Składniki”).";
  struct TCase {
    TProduct Product;
    const char* Quantity;
    const char* Message;
  };
  // An empty message means the product may be assembled. ServicesOnly gets the missing-recipe
  // message, so service components do not count as a recipe. NoRecipe with quantity 0 still
  // reports the recipe, so that check comes before the quantity check. The upper bound sits
  // between 99999999.9999, which is accepted, and 100000000, which is refused.
  const TCase Cases[] = {
      {TProduct(), "1", "Wybierz towar do kompletacji."},
      {Item(1, pkSet, "Z"), "1", "Kompletuje się tylko towary (zestaw sprzedaje się jako całość - bez kompletacji)."},
      {Item(1, pkService, "U"), "1", "Kompletuje się tylko towary (zestaw sprzedaje się jako całość - bez kompletacji)."},
      {ServicesOnly, "1", Missing},
      {NoRecipe, "0", Missing},
      {WithRecipe, "0", "Ilość musi być większa od zera."},
      {WithRecipe, "100000000", "Ilość jest zbyt duża."},
      {WithRecipe, "99999999.9999", ""},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(ValidateAssembly(Case.Product, C(Case.Quantity)), U(Case.Message));
}

TEST(StockGeneratedLines, AssemblyAndDisassemblyLines) {
  const TProduct A = Item(2, pkGoods, "A", "4");
  const TProduct B = Item(4, pkGoods, "B", "0.3333");
  TProduct X = Item(1, pkGoods, "X");
  // The service component S at 10 is left out of the cost: 6 + 0.11108889 rounds to 6.1111.
  X.Components = {ComponentOf(A, "1.5"), ComponentOf(Item(3, pkService, "S", "10"), "1"), ComponentOf(B, "0.3333")};
  EXPECT_EQ(ProductRecipeCost(X), C("6.1111")); // 1.5 * 4 + 0.3333 * 0.3333 at four decimals
  // For 2 units of X, the product line takes +2 at the recipe cost as role 0. Each goods component
  // is issued as role 1 at its quantity times 2, giving 1.5×2=3 and 0.3333×2=0.6666. The service
  // component gets no line.
  EXPECT_EQ(Describe(AssemblyLines(X, C("2"), false)),
            (QStringList{"X 2.0000 @6.1111 [ x1.0000] set 0  role 0 #1", "A -3.0000 @4.0000 [ x1.0000] set 0  role 1 #2",
                         "B -0.6666 @0.3333 [ x1.0000] set 0  role 1 #3"}));
  // Passing true flips every sign and keeps prices, roles and positions.
  const TStockLines Back = AssemblyLines(X, C("2"), true);
  EXPECT_EQ(Describe(Back), (QStringList{"X -2.0000 @6.1111 [ x1.0000] set 0  role 0 #1",
                                         "A 3.0000 @4.0000 [ x1.0000] set 0  role 1 #2",
                                         "B 0.6666 @0.3333 [ x1.0000] set 0  role 1 #3"}));
  EXPECT_EQ(Back[1].ProductId, 2);
  EXPECT_EQ(Back[1].Name, QStringLiteral("Nazwa A"));
  EXPECT_EQ(Back[1].WarehouseId, 0);
}

TEST(StockGeneratedLines, LinesFromSourceItems) {
  TProduct A = Item(2, pkGoods, "A", "3.5");
  A.Units = {Unit("karton", "12"), Unit("opak.", "0.5")};
  const TProduct B = Item(4, pkGoods, "B", "1");
  const TProduct Service = Item(5, pkService, "S", "1");
  TProduct Set = Item(6, pkSet, "ZES");
  const TProduct Absent = Item(9, pkGoods, "N", "7");
  Set.Components = {ComponentOf(A, "2"), ComponentOf(Service, "1"), ComponentOf(Absent, "0.5")};
  const TProducts Catalogue{A, B, Service, Set};

  // Expected: A's three items with no unit, " szt. " and the unknown "paleta" merge into one base
  // line, 2+1+5=8. "KARTON" matches the unit "karton" regardless of case, so 1 carton becomes 12
  // base units with factor 12. Prices are A's purchase price 3.5, not the sale price. Item 8, the
  // zero-quantity item and the service give nothing. B's +2 and -2 cancel. Set 6 ×3 yields A 2×3=6
  // and N 0.5×3=1.5, both tagged with the set id and name. N is built from the component's data
  // even though N is absent from the catalogue.
  const TStockSourceItems Sale{
      MakeStockSourceItem(2, C("2"), C("9"), QString()),
      MakeStockSourceItem(2, C("1"), C("9"), QStringLiteral(" szt. ")),
      MakeStockSourceItem(2, C("1"), C("90"), QStringLiteral("KARTON")),
      MakeStockSourceItem(2, C("5"), C("1"), QStringLiteral("paleta")), // a unit A lacks: base units
      MakeStockSourceItem(8, C("1"), C("1"), QString()),                 // not in the catalogue list
      MakeStockSourceItem(4, C("0"), C("1"), QString()),                 // zero quantity
      MakeStockSourceItem(5, C("1"), C("1"), QString()),                 // service
      MakeStockSourceItem(6, C("3"), C("50"), QString()),                // set: its goods components
      MakeStockSourceItem(4, C("2"), C("1"), QString()),
      MakeStockSourceItem(4, C("-2"), C("1"), QString()), // nets to 0: dropped
  };
  EXPECT_EQ(Describe(SourceDocumentLines(sdkSale, Sale, Catalogue)),
            (QStringList{"A -8.0000 @3.5000 [ x1.0000] set 0  role 0 #1",
                         "A -12.0000 @3.5000 [karton x12.0000] set 0  role 0 #2",
                         "A -6.0000 @3.5000 [ x1.0000] set 6 Nazwa ZES role 1 #3",
                         "N -1.5000 @7.0000 [ x1.0000] set 6 Nazwa ZES role 1 #4"}));

  // On a PZ the entered price is turned into the base unit's; sets give no line.
  const TStockSourceItems Purchase{
      MakeStockSourceItem(2, C("1"), C("90"), QStringLiteral("karton")),
      MakeStockSourceItem(2, C("4"), C("1.5"), QStringLiteral("opak.")),
      MakeStockSourceItem(6, C("1"), C("50"), QString()),
  };
  // Purchase lines are positive. The carton at 90 becomes 12 units at 90/12=7.5. Four "opak."
  // packs at 1.5 become 4×0.5=2 units at 1.5/0.5=3. The set item adds no line.
  EXPECT_EQ(Describe(SourceDocumentLines(sdkPurchase, Purchase, Catalogue)),
            (QStringList{"A 12.0000 @7.5000 [karton x12.0000] set 0  role 0 #1",
                         "A 2.0000 @3.0000 [opak. x0.5000] set 0  role 0 #2"}));

  // Assembly and disassembly documents are never built from an invoice. The expected EProductError
  // names the kind through StockDocumentKindText. ADD_FAILURE catches a call that returns instead
  // of throwing.
  for (TStockDocumentKind Kind : {sdkAssembly, sdkDisassembly}) {
    try {
      SourceDocumentLines(Kind, Purchase, Catalogue);
      ADD_FAILURE();
    } catch (const EProductError& E) {
      EXPECT_EQ(QString::fromUtf8(E.what()),
                QStringLiteral("Dokument „%1” nie powstaje z faktury.").arg(StockDocumentKindText(Kind)));
    }
  }
}

TEST(StockGeneratedLines, Shortages) {
  // Each line is an item-role line with code "K" plus the id, so the shortage text below can be
  // predicted.
  auto LineOf = [](int32_t AProductId, const char* AQuantity, int32_t AWarehouseId) {
    TStockLine L = InitStockLine(AProductId, C(AQuantity), Currency(), slrItem);
    L.Code = QStringLiteral("K%1").arg(AProductId);
    L.Name = QStringLiteral("Nazwa");
    L.UnitName = QStringLiteral("szt.");
    L.WarehouseId = AWarehouseId;
    return L;
  };
  const QMap<QPair<int32_t, int32_t>, Currency> Stock{{{1, 0}, C("5")}, {{1, 2}, C("5")}, {{3, 0}, C("2")}};
  QList<QPair<int32_t, int32_t>> Asked;
  // Stock is looked up per product and warehouse pair. Pairs missing from the map yield a default
  // Currency. Asked records every query, so the test can show which pairs are read.
  const TStockFunction StockOf = [&](int32_t AProductId, int32_t AWarehouseId) {
    Asked.append({AProductId, AWarehouseId});
    return Stock.value({AProductId, AWarehouseId});
  };
  const TWarehouseNameFunction NameOf = [](int32_t AId) { return AId == 0 ? QString() : QStringLiteral("Sklep"); };

  EXPECT_TRUE(FindLineShortages({LineOf(1, "100", 0), LineOf(7, "1", 0)}, StockOf, NameOf).isEmpty());
  EXPECT_TRUE(FindLineShortages({LineOf(1, "-5", 0)}, StockOf, NameOf).isEmpty()); // stock may reach 0
  EXPECT_TRUE(FindLineShortages({LineOf(3, "-3", 0), LineOf(3, "3", 0)}, StockOf, NameOf).isEmpty());
  // Only (1,0) was queried, and only by the -5 line. Positive totals and product 3's -3+3=0 never
  // reach the callback, so stock is read only for pairs whose net quantity is negative.
  EXPECT_EQ(Asked, (QList<QPair<int32_t, int32_t>>{{1, 0}}));

  // Product 1 in warehouse 2 needs 8 against 5. Product 3 needs 3 against 2. Product 1 in
  // warehouse 0 nets -4+2=-2 against 5, so it is not short.
  const TStockShortages Found =
      FindLineShortages({LineOf(1, "-8", 2), LineOf(3, "-3", 0), LineOf(1, "-4", 0), LineOf(1, "2", 0)}, StockOf, NameOf);
  ASSERT_EQ(Found.size(), 2);
  EXPECT_EQ(Found[0].ProductId, 1);
  EXPECT_EQ(Found[0].Stock, C("5"));
  EXPECT_EQ(Found[0].Required, C("8"));
  EXPECT_EQ(Found[0].WarehouseName, QStringLiteral("Sklep"));
  EXPECT_EQ(Found[1].ProductId, 3); // item 1 in the main warehouse: 5 - 4 + 2 leaves stock
  // Shortages are joined by "; ". The warehouse name appears in brackets only when NameOf gives a
  // non-empty name, which it does not for warehouse 0.
  EXPECT_EQ(ShortagesText(Found),
            U("K1 Nazwa: potrzeba 8 szt., na stanie 5 szt. (Sklep); K3 Nazwa: potrzeba 3 szt., na stanie 2 szt."));
  // Without a name function, the shortage still comes back, with an empty warehouse name.
  EXPECT_TRUE(FindLineShortages({LineOf(1, "-8", 2)}, StockOf)[0].WarehouseName.isEmpty());

  TStockShortage Large;
  Large.Name = QStringLiteral("Śruba");
  Large.UnitName = QStringLiteral("kg");
  Large.Required = C("1234.5");
  Large.Stock = C("-0.25");
  // Amounts use a space as thousands separator and a decimal comma, and trailing zeros are
  // dropped: 1234.5 prints as "1 234,5" and -0.25 as "-0,25".
  EXPECT_EQ(StockShortageText(Large), U("Śruba: potrzeba 1 234,5 kg, na stanie -0,25 kg"));
}

TEST(StockGeneratedLines, StockCountPlanFiguresLinesAndSummary) {
  auto Difference = [](int32_t AId, const char* AStock, const char* ACounted, const char* APrice, bool AInCount) {
    TStockCountDifference D;
    D.ProductId = AId;
    D.Code = QStringLiteral("K%1").arg(AId);
    D.Stock = C(AStock);
    D.Counted = C(ACounted);
    D.Price = C(APrice);
    D.InCount = AInCount;
    D.WarehouseId = 3;
    return D;
  };
  TStockCountPlan Plan;
  EXPECT_EQ(StockCountPlanText(Plan), QStringLiteral("stan zgodny ze spisem"));

  Plan.Differences = {Difference(1, "5", "3", "5", true), Difference(2, "2", "0", "2.5", true)};
  // Shortage value is the stock minus the count, times the price: (5-3)×5 + (2-0)×2.5 = 10 + 5 =
  // 15.
  EXPECT_EQ(StockCountShortageValue(Plan), C("15"));
  EXPECT_EQ(StockCountPlanText(Plan), U("niedobory: 2 poz. (RW, 15,00 zł)"));

  Plan.Differences.insert(1, Difference(4, "0", "1", "1234.5", true));
  // Surpluses come before shortages in the summary, each with its document kind and a zł value at
  // two decimals.
  EXPECT_EQ(StockCountPlanText(Plan), U("nadwyżki: 1 poz. (PW, 1 234,50 zł), niedobory: 2 poz. (RW, 15,00 zł)"));

  // After the insert, index 2 is product 2. Marking it outside the count keeps it among the
  // shortages (2 items, 15 zł) and also counts it in the closing clause.
  Plan.Differences[2].InCount = false;
  Plan.Differences.append(Difference(5, "0", "0.3333", "0.015", true));
  EXPECT_EQ(StockCountDifferenceValue(Plan.Differences[3]), C("0.01")); // 0.0049995 is 0.0050 at four decimals, then 0.01
  // The surplus value becomes 1234.5 + 0.01 = 1234.51, as the summary below shows.
  EXPECT_EQ(StockCountSurplusItems(Plan), 2);
  EXPECT_EQ(StockCountShortageItems(Plan), 2);
  EXPECT_EQ(StockCountOutsideItems(Plan), 1);
  EXPECT_EQ(StockCountPlanText(Plan),
            U("nadwyżki: 2 poz. (PW, 1 234,51 zł), niedobory: 2 poz. (RW, 15,00 zł), w tym towary na stanie spoza "
              "spisu: 1"));

  // true gives the receipt lines for surpluses with positive quantities. false gives the issue
  // lines for shortages with negative quantities. Both use each difference's price and warehouse,
  // and product 2 is still issued while outside the count.
  const TStockLines Receipt = StockCountPlanLines(Plan, true);
  const TStockLines Issue = StockCountPlanLines(Plan, false);
  EXPECT_EQ(Describe(Receipt), (QStringList{"K4 1.0000 @1234.5000 [ x1.0000] set 0  role 0 #1",
                                            "K5 0.3333 @0.0150 [ x1.0000] set 0  role 0 #2"}));
  EXPECT_EQ(Describe(Issue), (QStringList{"K1 -2.0000 @5.0000 [ x1.0000] set 0  role 0 #1",
                                          "K2 -2.0000 @2.5000 [ x1.0000] set 0  role 0 #2"}));
  EXPECT_EQ(Issue[1].WarehouseId, 3);
}
