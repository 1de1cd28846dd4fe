/*
 * Checks the stock figures the repository derives from stock documents and their lines. It covers
 * the stock of one product with a document left out or one warehouse picked, and the stock and
 * FIFO value of a firm's products at the end of a day, also split per warehouse. It also covers a
 * firm's turnover movements, one product's movements with a running balance, and how document and
 * line rows read back. Each test builds rows through FRows and reads figures through FStore, both
 * set up by StockRepositoryTest, dating documents around the shared Day.
 */
#include "uStockRepositoryTesting.h"

namespace {

class StockFigures : public StockRepositoryTest {
protected:
  const QDate Day = QDate(2025, 3, 10);
};

} // namespace

TEST_F(StockFigures, BookStockPerWarehouseAndWithoutADocument) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  const int32_t Store = FRows->AddWarehouse(FAlfa, QStringLiteral("S2"));
  // Kind 1 is a receipt, as the turnover tests read it (sdkReceipt): 10 units into the main
  // warehouse, since no warehouse is given.
  FRows->AddLine(FRows->AddDocument(FAlfa, 1, Day), Item, C("10"), C("2"));
  // Kind 7 is a transfer: 5 units leave the main warehouse (0) for Store, so the total over all
  // warehouses does not change.
  FRows->AddTransfer(FRows->AddDocument(FAlfa, 7, Day), Item, C("5"), 0, Store);
  // Dated after today: counts all the same.
  const int32_t Issue = FRows->AddDocument(FAlfa, 2, Day.addYears(1));
  // Kind 2 is an issue: 3 units out of the main warehouse.
  FRows->AddLine(Issue, Item, C("-3"), C("2"));

  // Except names a document whose lines are left out, and 0 leaves none out; Warehouse -1 sums all
  // warehouses and 0 is the main one.
  struct TCase {
    int32_t Except;
    int32_t Warehouse;
    const char* Stock;
  };
  // Totals: 10 - 3 = 7, or 10 without the issue. Main warehouse: 10 - 5 - 3 = 2, or 5 without the
  // issue. Store holds the 5 transferred, and warehouse 99 has no rows, so it reads 0.
  const TCase Cases[] = {{0, -1, "7"}, {Issue, -1, "10"}, {0, 0, "2"}, {Issue, 0, "5"}, {Issue, Store, "5"}, {0, 99, "0"}};
  for (const TCase& Case : Cases)
    EXPECT_EQ(FStore->StockOf(Item, Case.Except, Case.Warehouse), C(Case.Stock))
        << Case.Except << " " << Case.Warehouse;
  // A product with no rows gives an empty Currency rather than an error.
  EXPECT_EQ(FStore->StockOf(Item + 100), Currency());
}

TEST_F(StockFigures, StockAtTheEndOfADay) {
  // Six products, each for one rule of the day-end list; only Valued, Negative and Inactive are
  // expected back.
  const int32_t Valued = FRows->AddProduct(FAlfa, QStringLiteral("A-VALUED"), 1, C("9"));
  const int32_t Negative = FRows->AddProduct(FAlfa, QStringLiteral("B-NEG"), 1, C("3.5"));
  const int32_t Zero = FRows->AddProduct(FAlfa, QStringLiteral("C-ZERO"));
  const int32_t Later = FRows->AddProduct(FAlfa, QStringLiteral("D-LATER"));
  const int32_t Service = FRows->AddProduct(FAlfa, QStringLiteral("E-SERVICE"), 2);
  const int32_t Inactive = FRows->AddProduct(FAlfa, QStringLiteral("F-INACTIVE"), 1, C("1"), false, false);

  const int32_t Receipt = FRows->AddDocument(FAlfa, 1, Day.addDays(-5));
  // Valued gets 1 unit at 4 and 3 units at 2: stock 4 and FIFO value 4 + 6 = 10. The purchase
  // price read back is therefore 10 / 4 = 2.5, not the price given to AddProduct.
  FRows->AddLine(Receipt, Valued, C("1"), C("4"));
  FRows->AddLine(Receipt, Valued, C("3"), C("2"));
  FRows->AddLine(Receipt, Zero, C("2"), C("1"));
  // Service is of kind 2 and is left out of the list despite its receipt.
  FRows->AddLine(Receipt, Service, C("2"), C("1"));
  // Inactive still appears in the list with its stock of 1.
  FRows->AddLine(Receipt, Inactive, C("1"), C("1"));
  const int32_t Issue = FRows->AddDocument(FAlfa, 2, Day);
  // Negative only goes out: its stock of -2 is kept in the list, priced at 3.5.
  FRows->AddLine(Issue, Negative, C("-2"), C("3.5"));
  // Zero comes in and goes out, ends at 0 and is left out.
  FRows->AddLine(Issue, Zero, C("-2"), C("1"));
  // Later's receipt is dated the day after, so it does not count at the day.
  FRows->AddLine(FRows->AddDocument(FAlfa, 1, Day.addDays(1)), Later, C("5"), C("1"));
  // The day's document counts whatever its time.
  FStore->ExecSql(QStringLiteral("UPDATE magazyn_dokument SET data = '2025-03-10 23:59:59.999' WHERE id = :id"),
                       {{"id", Issue}});

  // Rows come back as Valued, Negative, Inactive; Zero, Service and Later are missing.
  const TProducts Rows = FStore->GetStockAt(FAlfa, Day);
  ASSERT_EQ(Rows.size(), 3);
  EXPECT_EQ(Rows[0].Id, Valued);
  EXPECT_EQ(Rows[0].Stock, C("4"));
  EXPECT_EQ(Rows[0].Available, C("4"));
  EXPECT_EQ(Rows[0].FifoValue, C("10"));
  EXPECT_TRUE(Rows[0].HasFifoValue);
  EXPECT_EQ(Rows[0].PurchasePrice, C("2.5"));
  EXPECT_EQ(Rows[1].Id, Negative);
  EXPECT_EQ(Rows[1].Stock, C("-2"));
  EXPECT_EQ(Rows[1].PurchasePrice, C("3.5"));
  EXPECT_EQ(Rows[2].Id, Inactive);

  // The next day takes the later receipt in.
  const TProducts Next = FStore->GetStockAt(FAlfa, Day.addDays(1));
  // Later now enters with 5 units at 1, FIFO value 5, and sits between Negative and Inactive.
  ASSERT_EQ(Next.size(), 4);
  EXPECT_EQ(Next[2].Id, Later);
  EXPECT_EQ(Next[2].FifoValue, C("5"));
}

TEST_F(StockFigures, StockPerWarehouseInWarehouseOrder) {
  // B is created before A, so the order checked below (main, A, B) does not follow the ids.
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("1"));
  const int32_t B = FRows->AddWarehouse(FAlfa, QStringLiteral("B"));
  const int32_t A = FRows->AddWarehouse(FAlfa, QStringLiteral("A"));
  const int32_t Receipt = FRows->AddDocument(FAlfa, 1, Day);
  // 10 units at 2 go into the main warehouse and 1 unit at 5 goes into B.
  FRows->AddLine(Receipt, Item, C("10"), C("2"));
  FRows->AddLine(Receipt, Item, C("1"), C("5"), 1, B);
  // The 4 units moved to A carry their FIFO cost of 2. A then holds 4 worth 8, and the main
  // warehouse holds 6 worth 12.
  FRows->AddTransfer(FRows->AddDocument(FAlfa, 7, Day), Item, C("4"), 0, A);

  // One row per warehouse holding stock, with the main warehouse (id 0, named by the program)
  // first.
  const TWarehouseStocks Rows = FStore->GetWarehouseStockAt(FAlfa, Day);
  ASSERT_EQ(Rows.size(), 3);
  const struct {
    int32_t Warehouse;
    const char* Name;
    const char* Stock;
    const char* Value;
  } Expected[] = {{0, "Magazyn główny", "6", "12"}, {A, "A", "4", "8"}, {B, "B", "1", "5"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Rows[i].WarehouseId, Expected[i].Warehouse);
    EXPECT_EQ(Rows[i].WarehouseName, QString::fromUtf8(Expected[i].Name));
    EXPECT_EQ(Rows[i].Product.Stock, C(Expected[i].Stock));
    EXPECT_EQ(Rows[i].Product.FifoValue, C(Expected[i].Value));
    // The per-warehouse rows equal the stock at the day of that warehouse.
    const TProducts One = FStore->GetStockAt(FAlfa, Day, Expected[i].Warehouse);
    ASSERT_EQ(One.size(), 1);
    EXPECT_EQ(One[0].Stock, Rows[i].Product.Stock);
    EXPECT_EQ(One[0].FifoValue, Rows[i].Product.FifoValue);
    EXPECT_EQ(One[0].PurchasePrice, Rows[i].Product.PurchasePrice);
  }
}

TEST_F(StockFigures, TurnoverMovements) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  const int32_t Store = FRows->AddWarehouse(FAlfa, QStringLiteral("S"));
  const int32_t Receipt = FRows->AddDocument(FAlfa, 1, Day);
  FRows->AddLine(Receipt, Item, C("10"), C("2"));
  // The transfer is dated two days later, so a date bound can cut it off.
  const int32_t Transfer = FRows->AddDocument(FAlfa, 7, Day.addDays(2));
  FRows->AddTransfer(Transfer, Item, C("4"), 0, Store);

  // An invalid QDate means no bound: the receipt plus the transfer's two sides, out of the main
  // warehouse and into Store.
  const TStockTurnoverMovements All = FStore->GetTurnoverMovements(FAlfa, QDate());
  ASSERT_EQ(All.size(), 3);
  EXPECT_EQ(All[0].DocumentId, Receipt);
  EXPECT_EQ(All[0].Kind, sdkReceipt);
  EXPECT_EQ(All[0].Date, Day);
  // Value is quantity times price: 10 * 2 = 20.
  EXPECT_EQ(All[0].Value(), C("20"));
  // A bound on the day after keeps only the receipt.
  EXPECT_EQ(FStore->GetTurnoverMovements(FAlfa, Day.addDays(1)).size(), 1);

  // Warehouse 0 keeps the receipt and the transfer's outgoing side, -4.
  const TStockTurnoverMovements Source = FStore->GetTurnoverMovements(FAlfa, QDate(), 0);
  ASSERT_EQ(Source.size(), 2);
  EXPECT_EQ(Source[1].Quantity, C("-4"));
  // Store sees only the incoming side, +4, still of kind sdkTransfer.
  const TStockTurnoverMovements Target = FStore->GetTurnoverMovements(FAlfa, QDate(), Store);
  ASSERT_EQ(Target.size(), 1);
  EXPECT_EQ(Target[0].Quantity, C("4"));
  EXPECT_EQ(Target[0].WarehouseId, Store);
  EXPECT_EQ(Target[0].Kind, sdkTransfer);
}

TEST_F(StockFigures, TurnoverMovementsByDateDocumentPositionAndLine) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  // A product of the other firm; its line below must not show up in Alfa's list.
  const int32_t Other = FRows->AddProduct(FBeta, QStringLiteral("T1"));
  auto Line = [&](int32_t ADocument, int APosition, const char* AQuantity) {
    TTestStockLine L;
    L.ProductId = Item;
    L.Quantity = C(AQuantity);
    L.Position = APosition;
    FRows->AddLine(ADocument, L);
  };
  // Later is created first, so its lower id must not pull it ahead of the earlier-dated documents.
  const int32_t Later = FRows->AddDocument(FAlfa, 1, Day.addDays(1));
  const int32_t First = FRows->AddDocument(FAlfa, 1, Day);
  const int32_t Second = FRows->AddDocument(FAlfa, 2, Day);
  FRows->AddLine(FRows->AddDocument(FBeta, 1, Day), Other, C("9"), C("1"));
  Line(Later, 1, "1");
  Line(Second, 2, "-2");
  Line(First, 2, "3");
  Line(Second, 1, "-4");
  Line(First, 2, "5"); // the same position: by line
  Line(First, 1, "6");
  // Order is date, then document id, then position, then line. First's position 1 (6) comes first,
  // then its two position-2 lines in the order added (3, 5). Second's positions 1 and 2 follow,
  // and Later comes last.
  const int32_t Expected[][2] = {{First, 6}, {First, 3}, {First, 5}, {Second, -4}, {Second, -2}, {Later, 1}};

  const TStockTurnoverMovements All = FStore->GetTurnoverMovements(FAlfa, QDate());
  ASSERT_EQ(All.size(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(All[i].DocumentId, Expected[i][0]) << i;
    EXPECT_EQ(All[i].Quantity, Currency::FromInt(Expected[i][1])) << i;
  }
  // Second is a kind 2 document, read as an issue.
  EXPECT_EQ(All[3].Kind, sdkIssue);
  EXPECT_EQ(All[0].Date, Day);
  // Bounded by the day itself, the day's five movements stay and Later's one goes, so the bound
  // includes that day.
  EXPECT_EQ(FStore->GetTurnoverMovements(FAlfa, Day).size(), 5);
}

TEST_F(StockFigures, MovementsOfAnItemWithRunningBalance) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  const int32_t Store = FRows->AddWarehouse(FAlfa, QStringLiteral("S"));
  const int32_t Receipt = FRows->AddDocument(FAlfa, 1, Day);
  FRows->AddLine(Receipt, Item, C("10"), C("2"));
  // Description and source number are written straight into the table and must come back on the
  // movement.
  FStore->ExecSql(QStringLiteral("UPDATE magazyn_dokument SET opis = 'dostawa', numer_zrodla = 'F/1' WHERE id = :id"),
                       {{"id", Receipt}});
  FRows->AddTransfer(FRows->AddDocument(FAlfa, 7, Day.addDays(1)), Item, C("4"), 0, Store);
  FRows->AddLine(FRows->AddDocument(FAlfa, 2, Day.addDays(2)), Item, C("-3"), C("2"));

  // Balance is the running total over all warehouses, in movement order.
  const TStockMovements Rows = FStore->GetMovements(Item);
  ASSERT_EQ(Rows.size(), 4);
  // The transfer gives two rows, the incoming one into S first: 10 + 4 = 14, then 14 - 4 = 10,
  // then the issue gives 10 - 3 = 7. Numbers carry the kind's prefix and the document's sequence.
  const struct {
    const char* Number;
    const char* Quantity;
    const char* Balance;
    const char* Warehouse;
  } Expected[] = {{"PW 1/2025", "10", "10", "Magazyn główny"},
                  {"MM 1/2025", "4", "14", "S"},
                  {"MM 1/2025", "-4", "10", "Magazyn główny"},
                  {"RW 1/2025", "-3", "7", "Magazyn główny"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Rows[i].Number, QString::fromLatin1(Expected[i].Number));
    EXPECT_EQ(Rows[i].Quantity, C(Expected[i].Quantity));
    EXPECT_EQ(Rows[i].Balance, C(Expected[i].Balance));
    EXPECT_EQ(Rows[i].WarehouseName, QString::fromUtf8(Expected[i].Warehouse));
  }
  EXPECT_EQ(Rows[0].SourceNumber, "F/1");
  EXPECT_EQ(Rows[0].Description, "dostawa");
  EXPECT_EQ(Rows[1].WarehouseId, Store);
}

TEST_F(StockFigures, DocumentAndLineRowsRead) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  // A transfer document with no target set, used at the end to see how that target reads.
  const int32_t Transfer = FRows->AddDocument(FAlfa, 7, Day);
  const int32_t Receipt = FRows->AddDocument(FAlfa, 1, Day);
  struct TCase {
    const char* Unit;
    const char* Factor; // nullptr: NULL
    const char* ReadUnit;
    const char* ReadFactor;
  };
  // A factor of 12 keeps the unit; a NULL or 0 factor reads as no line unit and factor 1.
  const TCase Cases[] = {{"kart.", "12", "kart.", "12"}, {"kart.", nullptr, "", "1"}, {"kart.", "0", "", "1"}};
  for (const TCase& Case : Cases) {
    const int32_t Line = FRows->AddLine(Receipt, Item, C("24"), C("1"));
    // Unit and factor are written straight into the table, as the test rows do not set them.
    FStore->ExecSql(QStringLiteral("UPDATE magazyn_pozycja SET jednostka = '") + QString::fromLatin1(Case.Unit) +
                             QStringLiteral("', przelicznik = ") +
                             (Case.Factor ? QString::fromLatin1(Case.Factor) : QStringLiteral("NULL")) +
                             QStringLiteral(" WHERE id = :id"),
                         {{"id", Line}});
  }
  // Lines come back in the order they were added, each naming its warehouse and the product's
  // unit.
  const TStockDocument D = FStore->LoadDocument(Receipt);
  ASSERT_EQ(D.Lines.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(D.Lines[i].LineUnit, QString::fromLatin1(Cases[i].ReadUnit)) << i;
    EXPECT_EQ(D.Lines[i].Factor, C(Cases[i].ReadFactor)) << i;
    EXPECT_EQ(D.Lines[i].WarehouseName, MainWarehouseName);
    EXPECT_EQ(D.Lines[i].UnitName, "szt.");
  }
  // A receipt has no target, so its target name is empty, while a transfer without a stored target
  // reads as the main warehouse.
  EXPECT_EQ(D.TargetWarehouseName, "");
  EXPECT_EQ(D.WarehouseName, MainWarehouseName);
  EXPECT_EQ(FStore->LoadDocument(Transfer).TargetWarehouseName, MainWarehouseName);
}
