/*
 * Tests FIFO stock valuation in the product repository against a test database. Each test inserts
 * products, documents and signed stock lines through the fixture helpers, then calls RebuildFifo
 * or UpdatePurchasePrice. It then reads back line prices, purchase prices, the layers left in
 * magazyn_partia and the allocations in magazyn_rozchod_partii. Expectations are pipe-separated
 * rows whose placeholders are filled from generated ids. Several tests edit tables by SQL between
 * rebuilds to show what a rebuild rewrites and what it keeps.
 */
#include "uStockTestDatabase.h"

#include "db/uLogger.h"
#include "tests/support/uTestFolders.h"

#include <functional>
#include <vector>

namespace {

// Document kinds passed to AddDocument by name; the tests use kKPL documents as assemblies, kDKP
// as break-downs and kMM for transfers.
enum { kPW = 1, kRW = 2, kPZ = 3, kWZ = 4, kKPL = 5, kDKP = 6, kMM = 7 };
// Line roles: rItem is the default; rComponent marks the consumed parts of a kKPL assembly and the
// produced parts of a kDKP break-down.
enum { rItem = 1, rComponent = 2 };

class ProductRepositoryFifo : public TStockDatabaseTest {
protected:
  // Adds a product to FAlfa with its purchase price parsed from text; ATrackBatches turns on batch
  // tracking, as for product B in the equivalence test.
  int32_t Product(const QString& ACode, const char* APurchasePrice = "0", bool ATrackBatches = false) {
    return FRows->AddProduct(FAlfa, ACode, 1, C(APurchasePrice), ATrackBatches);
  }
  // ASource is stored with the document; the purchase price cases show source 3 hides a kPW
  // receipt from the purchase price while source 6 does not.
  int32_t Document(int AKind, const char* ADay, int ASource = 0) { return FRows->AddDocument(FAlfa, AKind, D(ADay), ASource); }
  // Quantities are signed: positive lines receive stock, negative ones issue it. APrice is the
  // line's own price, which a rebuild overwrites for issues; AWarehouse 0 is the default
  // warehouse, which layers report as 0.
  int32_t Line(int32_t ADocument, int32_t AProduct, const char* AQuantity, const char* APrice = "0", int ARole = rItem,
               int32_t AWarehouse = 0) {
    return FRows->AddLine(ADocument, AProduct, C(AQuantity), C(APrice), ARole, AWarehouse);
  }
  // Reads the stored price back in AmountText form, where 7 shows as 7 and thirds show four
  // decimals, such as 5.6667.
  QString LinePrice(int32_t ALine) const {
    return AmountText(Amount(QStringLiteral("SELECT cena FROM magazyn_pozycja WHERE id = %1").arg(ALine)));
  }
  QString PurchasePrice(int32_t AProduct) const {
    return AmountText(Amount(QStringLiteral("SELECT cena_zakupu FROM towar WHERE id = %1").arg(AProduct)));
  }
  // One row per remaining layer in id order: warehouse, receipt line, document, date, batch,
  // expiry, unit cost, remaining quantity and kolejnosc.
  QStringList Layers(int32_t AProduct) const {
    return Rows(QStringLiteral("SELECT id_magazyn, id_pozycja_przychodu, id_dokument, data, partia, data_waznosci, cena, "
                               "ilosc, kolejnosc FROM magazyn_partia WHERE id_towar = %1 ORDER BY id").arg(AProduct));
  }
  // One row per piece of an issue; brak is 1 for a quantity no layer covered, which then shows
  // receipt 0 and the purchase price.
  QStringList Allocations(int32_t AProduct) const {
    return Rows(QStringLiteral("SELECT id_pozycja, id_pozycja_przychodu, id_magazyn, partia, data_waznosci, ilosc, cena, "
                               "brak FROM magazyn_rozchod_partii WHERE id_towar = %1 ORDER BY id").arg(AProduct));
  }
  // Ids only, to check that an unchanged layer keeps its row instead of being deleted and
  // reinserted.
  QStringList LayerIds(int32_t AProduct) const {
    return Rows(QStringLiteral("SELECT id FROM magazyn_partia WHERE id_towar = %1 ORDER BY id").arg(AProduct));
  }
  static QString L(const char* AText) { return QString::fromUtf8(AText); }
  template <typename... TArgs>
  static QStringList Expect(const char* AFormat, TArgs... AArgs) {
    // Each arg call replaces the lowest remaining placeholder everywhere it occurs, so the fold
    // fills %1, %2 and onward in argument order.
    QString Text = QString::fromUtf8(AFormat);
    ((Text = Text.arg(AArgs)), ...);
    // Split on newlines so each line of the format matches one row returned by Rows.
    return Text.split(u'\n');
  }
};

// Two receipts in the default warehouse, an issue spanning both, a transfer to W2 and an issue in
// W2 larger than what arrived there.
TEST_F(ProductRepositoryFifo, RebuildWritesLayersAllocationsAndCosts) {
  const int32_t W2 = FRows->AddWarehouse(FAlfa, QStringLiteral("B"));
  const int32_t T = Product(QStringLiteral("T"), "3");
  const int32_t D1 = Document(kPZ, "2025-01-02"), D2 = Document(kPZ, "2025-01-03");
  TTestStockLine Batch;
  Batch.ProductId = T;
  Batch.Quantity = C("10");
  Batch.Price = C("5");
  Batch.Batch = QStringLiteral("A1");
  Batch.Expiry = D("2026-01-31");
  // R1 carries batch A1 and an expiry, which every allocation taken from it copies.
  const int32_t R1 = FRows->AddLine(D1, Batch);
  const int32_t R2 = Line(D2, T, "10", "7");
  // Takes all 10 at 5 from R1 and 5 at 7 from R2: (50 + 35) / 15 = 5.6667.
  const int32_t I1 = Line(Document(kWZ, "2025-01-04"), T, "-15");
  const int32_t M = Document(kMM, "2025-01-05");
  int32_t Out = 0;
  // Moves 3 from warehouse 0 to W2; Out receives the issue line id, and both sides cost 7, taken
  // from what is left of R2.
  const int32_t In = FRows->AddTransfer(M, T, C("3"), 0, W2, &Out);
  const int32_t I2 = Line(Document(kRW, "2025-01-06"), T, "-4", "0", rItem, W2); // 3 in stock there

  FRepository->RebuildFifo({T});

  EXPECT_EQ(LinePrice(R1), L("5"));
  EXPECT_EQ(LinePrice(R2), L("7"));
  EXPECT_EQ(LinePrice(I1), L("5.6667"));
  EXPECT_EQ(LinePrice(Out), L("7"));
  EXPECT_EQ(LinePrice(In), L("7"));
  EXPECT_EQ(LinePrice(I2), L("6"));  // 3 at 7.00 and 1 short at the purchase price 3.00
  // Only R2's layer remains: 10 - 5 - 3 = 2 units; R1 and the stock moved to W2 are used up, and
  // no empty layer is listed.
  EXPECT_EQ(Text(Layers(T)), Text(Expect("0|%1|%2|2025-01-03|null|null|7|2|2", R2, D2)));
  // I2's allocation in W2 points to R2, not to the transfer line, so the receipt is traced through
  // the move; its shortage row has receipt 0, price 3 and brak 1.
  EXPECT_EQ(Text(Allocations(T)),
            Text(Expect("%1|%2|0|A1|2026-01-31|10|5|0\n%1|%3|0|null|null|5|7|0\n%4|%3|0|null|null|3|7|0\n"
                        "%5|%3|%6|null|null|3|7|0\n%5|0|%6|null|null|1|3|1",
                        I1, R1, R2, Out, I2, W2)));

  // The stored rows are replaced, not added to.
  const QStringList Before = Layers(T) + Allocations(T);
  // Duplicate ids and an id of 0 in the list change nothing.
  FRepository->RebuildFifo({T, T, 0});
  EXPECT_EQ(Text(Layers(T) + Allocations(T)), Text(Before));
}

// A rebuild writes only what changed; what it leaves must be what a rebuild over no stored rows writes.
TEST_F(ProductRepositoryFifo, RebuildOverStoredRowsEqualsRebuildFromNothing) {
  const int32_t W2 = FRows->AddWarehouse(FAlfa, QStringLiteral("B"));
  const int32_t T = Product(QStringLiteral("T"), "3");
  const int32_t B = Product(QStringLiteral("B"), "2", true);
  // Everything a rebuild writes for one product: layers, allocations and every line price.
  auto State = [&](int32_t AProduct) {
    return Layers(AProduct) + Allocations(AProduct) +
           Rows(QStringLiteral("SELECT id, cena FROM magazyn_pozycja WHERE id_towar = %1 ORDER BY id").arg(AProduct));
  };
  auto Exec = [&](const QString& ASql) { FConnection->ExecSQL(ASql); };
  // Adds a kPW receipt of batch-tracked product B with its own batch and expiry.
  auto BatchLine = [&](const char* ADay, const char* AQuantity, const char* APrice, const char* ABatch, const char* AExpiry) {
    TTestStockLine L;
    L.ProductId = B;
    L.Quantity = C(AQuantity);
    L.Price = C(APrice);
    L.Batch = QString::fromLatin1(ABatch);
    L.Expiry = D(AExpiry);
    return FRows->AddLine(Document(kPW, ADay), L);
  };
  // Ids set by earlier steps for later ones: Late is changed, Early deleted and B1 chosen as a
  // batch.
  int32_t Late = 0, Early = 0, B1 = 0;
  // Steps apply cumulatively, so each one changes data whose rows the previous rebuild stored.
  const std::vector<std::pair<const char*, std::function<void()>>> Steps = {
      {"first receipt", [&] { Line(Document(kPZ, "2025-01-02"), T, "10", "5"); }},
      {"second receipt", [&] { Line(Document(kPZ, "2025-01-03"), T, "10", "7"); }},
      {"issue at the end", [&] { Line(Document(kWZ, "2025-01-04"), T, "-4"); }},
      {"issue emptying a layer", [&] { Late = Line(Document(kWZ, "2025-01-05"), T, "-6"); }},
      {"shortage in another warehouse", [&] { Line(Document(kRW, "2025-01-06"), T, "-3", "0", rItem, W2); }},
      {"transfer", [&] { FRows->AddTransfer(Document(kMM, "2025-01-07"), T, C("2"), 0, W2); }},
      {"receipt repaying nothing there", [&] { Line(Document(kPW, "2025-01-08"), T, "5", "9"); }},
      {"receipt repaying the shortage", [&] { Line(Document(kPW, "2025-01-09"), T, "4", "8", rItem, W2); }},
      {"backdated receipt", [&] { Early = Line(Document(kPZ, "2025-01-01"), T, "3", "4"); }},
      {"changed quantity", [&] { Exec(QStringLiteral("UPDATE magazyn_pozycja SET ilosc = -2 WHERE id = %1").arg(Late)); }},
      {"deleted receipt", [&] { Exec(QStringLiteral("DELETE FROM magazyn_pozycja WHERE id = %1").arg(Early)); }},
      {"batch receipts", [&] {
         B1 = BatchLine("2025-02-01", "5", "6", "L1", "2026-06-30");
         BatchLine("2025-02-02", "5", "6.5", "L2", "2026-03-31");
       }},
      {"batch issue by expiry", [&] { Line(Document(kRW, "2025-02-03"), B, "-7"); }},
      {"chosen batch", [&] {
         TTestStockLine L;
         L.ProductId = B;
         L.Quantity = C("-1");
         L.BatchLineId = B1;
         FRows->AddLine(Document(kRW, "2025-02-04"), L);
       }},
  };
  for (const auto& [What, Step] : Steps) {
    SCOPED_TRACE(What);
    Step();
    // This rebuild starts from the rows stored after the previous step.
    FRepository->RebuildFifo({T, B});
    const QStringList Kept = State(T) + State(B);
    // Emptying both tables makes the second rebuild start from nothing, while line prices stay as
    // the first rebuild left them.
    Exec(QStringLiteral("DELETE FROM magazyn_partia"));
    Exec(QStringLiteral("DELETE FROM magazyn_rozchod_partii"));
    FRepository->RebuildFifo({T, B});
    // Any difference means the first rebuild kept or wrote something a rebuild from nothing does
    // not.
    EXPECT_EQ(Text(Kept), Text(State(T) + State(B)));
  }
}

TEST_F(ProductRepositoryFifo, RebuildKeepsTheRowsThatDidNotChange) {
  const int32_t T = Product(QStringLiteral("T"), "3");
  // Three receipts of 10 at 5, one a day.
  for (const char* Day : {"2025-01-02", "2025-01-03", "2025-01-04"}) Line(Document(kPW, Day), T, "10", "5");
  // Takes 4 from the first layer, leaving 6, 10 and 10.
  const int32_t I1 = Line(Document(kRW, "2025-01-05"), T, "-4");
  FRepository->RebuildFifo({T});
  const QStringList Ids = LayerIds(T);
  const QStringList AllocationIds =
      Rows(QStringLiteral("SELECT id FROM magazyn_rozchod_partii WHERE id_towar = %1 ORDER BY id").arg(T));

  Line(Document(kRW, "2025-01-06"), T, "-3"); // takes from the first layer only
  FRepository->RebuildFifo({T});
  // The second issue only shrinks the first layer from 6 to 3, so every layer keeps its id.
  EXPECT_EQ(Text(LayerIds(T)), Text(Ids));
  // I1's allocations keep their ids; the new issue only adds rows of its own.
  EXPECT_EQ(Text(Rows(QStringLiteral("SELECT id FROM magazyn_rozchod_partii WHERE id_towar = %1 AND id_pozycja = %2")
                          .arg(T)
                          .arg(I1))),
            Text(AllocationIds));
  // 30 received minus 4 and 3 issued.
  EXPECT_EQ(Integer(QStringLiteral("SELECT SUM(ilosc) FROM magazyn_partia WHERE id_towar = %1").arg(T)), 23);
}

TEST_F(ProductRepositoryFifo, AssemblyChainRepricesEachProductInTurn) {
  const int32_t Part = Product(QStringLiteral("C"), "2"), Middle = Product(QStringLiteral("P")), Top = Product(QStringLiteral("Q"));
  // Only receipt of the part: 10 at 2.
  Line(Document(kPZ, "2025-01-02"), Part, "10", "2");
  const int32_t K1 = Document(kKPL, "2025-01-03");
  // The first assembly consumes 4 parts at 2 = 8 and makes 2 Middle at 4 each; the second turns
  // one Middle at 4 into one Top, sold at 4.
  const int32_t PartOut = Line(K1, Part, "-4", "0", rComponent);
  const int32_t MiddleIn = Line(K1, Middle, "2");
  const int32_t K2 = Document(kKPL, "2025-01-04");
  const int32_t MiddleOut = Line(K2, Middle, "-1", "0", rComponent);
  const int32_t TopIn = Line(K2, Top, "1");
  const int32_t Sale = Line(Document(kWZ, "2025-01-05"), Top, "-1");

  // Rebuilding the part alone reprices every product above it, and their purchase prices follow
  // their kKPL product lines.
  FRepository->RebuildFifo({Part});
  const QStringList Prices = {LinePrice(PartOut), LinePrice(MiddleIn), LinePrice(MiddleOut), LinePrice(TopIn),
                              LinePrice(Sale), PurchasePrice(Middle), PurchasePrice(Top)};
  EXPECT_EQ(Text(Prices), Text({L("2"), L("4"), L("4"), L("4"), L("4"), L("4"), L("4")}));

  // A receipt dated before the assembly moves the component's layers, and the change travels up.
  Line(Document(kPZ, "2025-01-01"), Part, "3", "1");
  // The backdated 3 at 1 is used first: 3 at 1 plus 1 at 2 = 5 for 4 parts, 1.25 each, so each
  // Middle costs 5 / 2 = 2.5.
  FRepository->RebuildFifo({Part});
  const QStringList Repriced = {LinePrice(PartOut), LinePrice(MiddleIn), LinePrice(MiddleOut), LinePrice(TopIn),
                                LinePrice(Sale), PurchasePrice(Middle), PurchasePrice(Top)};
  EXPECT_EQ(Text(Repriced), Text({L("1.25"), L("2.5"), L("2.5"), L("2.5"), L("2.5"), L("2.5"), L("2.5")}));
}

TEST_F(ProductRepositoryFifo, BreakdownSpreadsTheProductCostOverItsComponents) {
  // A break-down of one unit of a whole product costing 100 into two component lines.
  struct TSpreadCase {
    const char* Name;
    const char* Prices[2];         // component line prices before the spread
    const char* PurchasePrices[2]; // of the component items
    const char* Quantities[2];
    const char* Expected[2];       // component line prices after it
  };
  // Case one weights by line values although purchase prices are set: 2 x 10 and 3 x 20 give 20
  // and 60, shares 25 and 75, so 12.5 and 25 per unit. With zero line prices purchase values
  // weigh, and with those zero too, quantities do.
  const TSpreadCase Cases[] = {
      {"by line values", {"10", "20"}, {"1", "1"}, {"2", "3"}, {"12.5", "25"}},
      {"by purchase values", {"0", "0"}, {"1", "3"}, {"2", "2"}, {"12.5", "37.5"}},
      {"by quantities", {"0", "0"}, {"0", "0"}, {"1", "3"}, {"25", "25"}},
      {"shares to the nearest ten-thousandth", {"1", "1"}, {"0", "0"}, {"3", "3"}, {"16.6667", "16.6667"}},
  };
  for (const TSpreadCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const int32_t Whole = Product(QStringLiteral("P ") + L(Case.Name));
    const int32_t Parts[2] = {Product(QStringLiteral("C1 ") + L(Case.Name), Case.PurchasePrices[0]),
                              Product(QStringLiteral("C2 ") + L(Case.Name), Case.PurchasePrices[1])};
    // The whole product's only layer is 1 at 100, so WholeOut costs 100 in every case.
    Line(Document(kPZ, "2025-01-02"), Whole, "1", "100");
    const int32_t Breakdown = Document(kDKP, "2025-01-03");
    const int32_t WholeOut = Line(Breakdown, Whole, "-1");
    const int32_t PartIn[2] = {Line(Breakdown, Parts[0], Case.Quantities[0], Case.Prices[0], rComponent),
                               Line(Breakdown, Parts[1], Case.Quantities[1], Case.Prices[1], rComponent)};
    // the spread components are rebuilt: an issue of each takes the new price
    const int32_t PartSale = Line(Document(kWZ, "2025-01-04"), Parts[1], "-1");
    // Only the whole product is named; the components are reached through the break-down.
    FRepository->RebuildFifo({Whole});
    EXPECT_EQ(LinePrice(WholeOut), L("100"));
    EXPECT_EQ(LinePrice(PartIn[0]), L(Case.Expected[0]));
    EXPECT_EQ(LinePrice(PartIn[1]), L(Case.Expected[1]));
    EXPECT_EQ(LinePrice(PartSale), L(Case.Expected[1]));
  }
}

TEST_F(ProductRepositoryFifo, BreakdownWithoutComponentsOrOutgoingProductSpreadsNothing) {
  const int32_t Whole = Product(QStringLiteral("P")), Part = Product(QStringLiteral("C"), "1");
  Line(Document(kPZ, "2025-01-02"), Whole, "5", "10");
  // A break-down with no component lines spreads nothing; its issue is still costed from the layer
  // at 10.
  const int32_t Alone = Document(kDKP, "2025-01-03");
  const int32_t AloneOut = Line(Alone, Whole, "-1");
  // Here the whole product line is a receipt, not an issue, so the component keeps its own price
  // 4.
  const int32_t Inverted = Document(kDKP, "2025-01-03");
  Line(Inverted, Whole, "1", "10");
  const int32_t PartIn = Line(Inverted, Part, "2", "4", rComponent);
  FRepository->RebuildFifo({Whole});
  EXPECT_EQ(LinePrice(AloneOut), L("10"));
  EXPECT_EQ(LinePrice(PartIn), L("4"));
  EXPECT_TRUE(Layers(Part).isEmpty()); // not rebuilt
}

TEST_F(ProductRepositoryFifo, EveryRebuildSpreadsButRebuildsOnlyChangedComponents) {
  const int32_t Whole = Product(QStringLiteral("P")), First = Product(QStringLiteral("C1")), Second = Product(QStringLiteral("C2"));
  // 2 at 30 with one unit out in each break-down, so each single component takes the whole 30.
  Line(Document(kPZ, "2025-01-02"), Whole, "2", "30");
  const int32_t One = Document(kDKP, "2025-01-03"), Two = Document(kDKP, "2025-01-04");
  Line(One, Whole, "-1");
  const int32_t FirstIn = Line(One, First, "1", "1", rComponent);
  Line(Two, Whole, "-1");
  const int32_t SecondIn = Line(Two, Second, "1", "2", rComponent);
  FRepository->RebuildFifo({Whole});
  ASSERT_EQ(LinePrice(FirstIn), L("30"));
  ASSERT_EQ(LinePrice(SecondIn), L("30"));
  // A stored layer marked by hand shows whether its item was rebuilt.
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_partia SET kolejnosc = 77 WHERE id_towar IN (%1, %2)").arg(First).arg(Second));

  // The product's cost stays; both break-downs are spread again, only the stale one changes.
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_pozycja SET cena = 99 WHERE id = %1").arg(SecondIn));
  // SecondIn's stored 99 differs from the spread 30, so only Second is rebuilt and its layer's
  // kolejnosc is written again.
  FRepository->RebuildFifo({Whole});
  EXPECT_EQ(LinePrice(SecondIn), L("30"));
  const QString Sequence = QStringLiteral("SELECT kolejnosc FROM magazyn_partia WHERE id_towar = %1");
  EXPECT_EQ(Integer(Sequence.arg(First)), 77); // price unchanged: not rebuilt
  EXPECT_EQ(Integer(Sequence.arg(Second)), 1); // repriced: rebuilt
}

TEST_F(ProductRepositoryFifo, StaleBatchChoicesAreCleared) {
  const int32_t T = Product(QStringLiteral("T")), U = Product(QStringLiteral("U"));
  const int32_t Receipt = Line(Document(kPZ, "2025-01-02"), T, "10", "1");
  const int32_t Foreign = Line(Document(kPZ, "2025-01-02"), U, "10", "1");
  const int32_t Issues = Document(kWZ, "2025-01-03");
  // Adds an issue of one T naming AChoice as its chosen batch line.
  auto Issue = [&](int32_t AChoice) {
    TTestStockLine L;
    L.ProductId = T;
    L.Quantity = C("-1");
    L.BatchLineId = AChoice;
    return FRows->AddLine(Issues, L);
  };
  // Only Kept names an existing receipt of T; OtherItem and Deleted name U's receipt, deleted
  // below, and Outgoing names an issue line, so those three are cleared to null.
  const int32_t Kept = Issue(Receipt);
  const int32_t OtherItem = Issue(Foreign);
  const int32_t Outgoing = Issue(Kept);
  const int32_t Deleted = Issue(Foreign);
  FConnection->ExecSQL(QStringLiteral("DELETE FROM magazyn_pozycja WHERE id = %1").arg(Foreign));
  FRepository->RebuildFifo({T});
  EXPECT_EQ(Text(Rows(QStringLiteral("SELECT id, id_partia FROM magazyn_pozycja WHERE id_magazyn_dokument = %1 ORDER BY id")
                          .arg(Issues))),
            Text(Expect("%1|%2\n%3|null\n%4|null\n%5|null", Kept, Receipt, OtherItem, Outgoing, Deleted)));
}

TEST_F(ProductRepositoryFifo, PurchasePriceComesFromTheLatestReceipt) {
  struct TReceipt {
    int Kind;
    const char* Day;
    const char* Price;
    // Defaults make a one-unit ordinary line with source 0.
    int Source = 0;
    int Role = rItem;
    const char* Quantity = "1";
  };
  struct TPriceCase {
    const char* Name;
    std::vector<TReceipt> Lines; // in insertion order: later documents get higher ids
    const char* Expected;        // the item starts at 7
  };
  // Each case starts a new product at purchase price 7 and inserts its lines in the listed order.
  const TPriceCase Cases[] = {
      {"latest date wins over a later document", {{kPZ, "2025-02-01", "6"}, {kPW, "2025-01-05", "4"}}, "6"},
      {"same date: the higher document id", {{kPZ, "2025-01-05", "6"}, {kPW, "2025-01-05", "4"}}, "4"},
      {"a KPL product line counts", {{kPZ, "2025-01-05", "6"}, {kKPL, "2025-01-06", "5"}}, "5"},
      {"price 0 is skipped", {{kPZ, "2025-01-05", "6"}, {kPZ, "2025-01-06", "0"}}, "6"},
      {"a stock count receipt is skipped", {{kPZ, "2025-01-05", "6"}, {kPW, "2025-01-06", "9", 3}}, "6"},
      {"a stocktaking receipt counts", {{kPZ, "2025-01-05", "6"}, {kPW, "2025-01-06", "9", 6}}, "9"},
      {"issues, break-downs and component lines do not count",
       {{kPZ, "2025-01-05", "6"}, {kWZ, "2025-01-06", "8", 0, rItem, "-1"}, {kDKP, "2025-01-06", "8", 0, rComponent},
        {kKPL, "2025-01-06", "8", 0, rComponent, "-1"}},
       "6"},
      {"no receipt keeps the price", {{kWZ, "2025-01-06", "8", 0, rItem, "-1"}}, "7"},
  };
  for (const TPriceCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const int32_t T = Product(QStringLiteral("T ") + L(Case.Name), "7");
    for (const TReceipt& R : Case.Lines) Line(Document(R.Kind, R.Day, R.Source), T, R.Quantity, R.Price, R.Role);
    // Only the purchase price is recomputed here; no FIFO rebuild runs.
    FRepository->UpdatePurchasePrice(T);
    EXPECT_EQ(PurchasePrice(T), L(Case.Expected));
  }
  // Same document: the higher position.
  const int32_t T = Product(QStringLiteral("positions"), "7");
  // Two lines in one document on one day: the later line, at 2, wins.
  const int32_t Receipt = Document(kPZ, "2025-01-05");
  Line(Receipt, T, "1", "3");
  Line(Receipt, T, "1", "2");
  FRepository->UpdatePurchasePrice(T);
  EXPECT_EQ(PurchasePrice(T), L("2"));
}

TEST_F(ProductRepositoryFifo, LinesUpToTheBoundaryAreOpeningStock) {
  const int32_t Priced = Product(QStringLiteral("A"), "4"), Unpriced = Product(QStringLiteral("B"), "4");
  const int32_t Old = Document(kPZ, "2020-01-02");
  // Both products receive 5 at 9 long before the other lines; Priced also issues 2 at 8.
  Line(Old, Priced, "5", "9");
  Line(Old, Unpriced, "5", "9");
  const int32_t OldIssue = Line(Document(kWZ, "2020-01-03"), Priced, "-2", "8");
  // 0 while magazyn_fifo still holds no boundary.
  EXPECT_EQ(FRepository->FifoBoundary(), 0);
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_fifo SET granica_pozycji = %1").arg(OldIssue));
  FConnection->ExecSQL(QStringLiteral("INSERT INTO magazyn_fifo_otwarcie (id_towar, cena) VALUES (%1, 1.5)").arg(Priced));
  EXPECT_EQ(FRepository->FifoBoundary(), 0); // read once, then kept
  // A new repository on the same connection reads the boundary and opening prices afresh.
  TTestProductRepository Fresh(FConnection.get());
  EXPECT_EQ(Fresh.FifoBoundary(), OldIssue);
  EXPECT_EQ(Fresh.LoadOpeningPrices().value(Priced), C("1.5"));
  const int32_t NewIssue = Line(Document(kWZ, "2025-01-03"), Priced, "-1");
  // Lines with ids up to OldIssue become one opening layer per product: Priced holds 5 - 2 = 3 at
  // the opening price 1.5, and NewIssue takes 1, leaving 2.
  Fresh.RebuildFifo({Priced, Unpriced});
  EXPECT_EQ(LinePrice(OldIssue), L("8")); // opening lines get no cost
  EXPECT_EQ(LinePrice(NewIssue), L("1.5"));
  // The opening layer has no receipt, document or date, so those read 0 and null.
  EXPECT_EQ(Text(Layers(Priced)), "0|0|0|null|null|null|1.5|2|1");
  EXPECT_EQ(Text(Allocations(Priced)), Text(Expect("%1|0|0|null|null|1|1.5|0", NewIssue)));
  EXPECT_EQ(Text(Layers(Unpriced)), "0|0|0|null|null|null|4|5|1"); // no opening price: the purchase price
}

TEST_F(ProductRepositoryFifo, RebuildOfAMissingItemOnlyDeletesItsRows) {
  // Rows for product 777, which this test never adds, are the only rows in both tables.
  FConnection->ExecSQL(QStringLiteral("INSERT INTO magazyn_partia (id_towar, ilosc) VALUES (777, 1)"));
  FConnection->ExecSQL(QStringLiteral("INSERT INTO magazyn_rozchod_partii (id_towar, id_pozycja, ilosc) VALUES (777, 1, 1)"));
  FRepository->RebuildFifo({777});
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_partia")) +
                Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_rozchod_partii")),
            0);
}

TEST_F(ProductRepositoryFifo, ReachingTheRebuildLimitLogsWhatIsLeft) {
  // Log output goes to a file in a temporary folder; the earlier options are restored right after
  // the rebuild.
  TTestFolder Logs;
  TLogOptions Options = LogOptions();
  const TLogOptions Saved = Options;
  Options.FilePath = Logs.File(QStringLiteral("varenta.log"));
  SetLogOptions(Options);
  const int32_t Part = Product(QStringLiteral("C")), Whole = Product(QStringLiteral("P"));
  Line(Document(kPZ, "2025-01-02"), Part, "2", "3");
  const int32_t Assembly = Document(kKPL, "2025-01-03");
  Line(Assembly, Part, "-2", "0", rComponent);
  const int32_t WholeIn = Line(Assembly, Whole, "1");
  // A limit of 1 lets only Part be rebuilt; Whole, queued through the assembly, is left.
  FRepository->FFifoRebuildLimit = 1;
  FRepository->RebuildFifo({Part});
  SetLogOptions(Saved);
  // The assembly's product line is still priced while Part is rebuilt: 2 parts at 3 = 6 for one
  // unit.
  EXPECT_EQ(LinePrice(WholeIn), L("6"));
  EXPECT_TRUE(Layers(Whole).isEmpty()); // left in the queue
  const QString Log = QString::fromUtf8(TTestFolder::Read(Options.FilePath));
  // The warning states the limit, how many items remain in the queue and their ids.
  EXPECT_TRUE(Log.contains(QStringLiteral("[OSTRZEŻENIE] Przeliczanie wyceny FIFO zatrzymane po osiągnięciu limitu 1 "
                                          "przeliczeń pozycji kartoteki; pozostało w kolejce: 1 (id: %1) - te pozycje "
                                          "zachowują dotychczasowe partie i ceny.")
                               .arg(Whole)))
      << Log.toStdString();
}

} // namespace
