/*
 * Exercises turning a customer order into a stock issue through TStockOrderRepository. The fixture
 * fixes the clock, adds goods T1 and T2 and service S1, and receives 100 of T1 and 1 of T2 into
 * warehouse 0 at price 2. Each test saves an order with Order and calls CreateIssue or
 * CreateIssueWithBatches. It then checks issue documents, counted by rodzaj 4 in magazyn_dokument,
 * and the rows of zamowienie_realizacja. The cases cover numbering and valuation, the per-product
 * limit of what the order still needs, units, refusals, rollback and the choice of receipt
 * batches.
 */
#include "uStockTestDatabase.h"

#include "stock/uStockOrderRepository.h"

namespace {

class OrderIssue : public TStockDatabaseTest {
protected:
  // The clock is fixed before anything is saved, so stored timestamps are repeatable. The stock
  // received here is what every issue later draws from. T2 gets only 1 unit, which one test uses
  // to force a shortage on a later line.
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    FRepository->SetClock([] { return QDateTime(QDate(2025, 3, 10), QTime(9, 30)); });
    FOrders = std::make_unique<TStockOrderRepository>(FRepository.get());
    FItem = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("2"));
    FOther = FRows->AddProduct(FAlfa, QStringLiteral("T2"), 1, C("3"));
    FService = FRows->AddProduct(FAlfa, QStringLiteral("S1"), 2);
    Receive(0, {{FItem, "100"}, {FOther, "1"}});
  }

  // A PW of (item, quantity) at price 2 in the warehouse; the receipt's document id.
  int32_t Receive(int32_t AWarehouseId, const QList<std::pair<int32_t, const char*>>& ALines) {
    // Every line is priced at 2 and placed in the given warehouse. The FIFO layers of the received
    // products are rebuilt right after, so later issues can be valued from those layers, as the
    // first test's price of 2 shows.
    const int32_t Id = FRows->AddDocument(FAlfa, 1, QDate(2025, 3, 1));
    for (const auto& [Item, Quantity] : ALines) FRows->AddLine(Id, Item, C(Quantity), C("2"), 1, AWarehouseId);
    FRepository->RebuildFifo(LineProductIds(Read(Id).Lines));
    return Id;
  }

  // A missing document fails the running test through EXPECT_TRUE, but the document is still
  // returned so the caller can go on.
  TStockDocument Read(int32_t AId) const {
    TStockDocument Document;
    EXPECT_TRUE(FRepository->FindDocument(AId, Document));
    return Document;
  }

  // A saved customer order of Klient with lines (item, quantity).
  TStockOrder Order(const QList<std::pair<int32_t, const char*>>& ALines, const QString& AReference = QString(),
                    TStockOrderKind AKind = sokCustomer) {
    // Lines get price 5 and the party has id 7. SaveOrder fills ids and number into O, so the
    // returned copy carries the line ids the tests compare realisation rows against.
    TStockOrder O = InitStockOrder(FAlfa, AKind, Day);
    O.Party = TStockParty::Make(7, QStringLiteral("Klient"), QStringLiteral("5260250274"));
    O.PartyReference = AReference;
    for (const auto& [Item, Quantity] : ALines)
      O.Lines.append(InitStockOrderLine(Item, C(Quantity), C("5"), QString(), Currency()));
    FOrders->SaveOrder(O, QStringLiteral("Anna"));
    return O;
  }

  // The item price of 9 differs from the receipt price of 2, which lets a test show that the issue
  // is valued from stock, not from the item. An empty unit means the product's base unit.
  static TStockSourceItem Item(int32_t AProductId, const char* AQuantity, const char* AUnit = "") {
    return MakeStockSourceItem(AProductId, C(AQuantity), C("9"), QString::fromUtf8(AUnit));
  }

  QStringList RealizationRows() const {
    return Rows(QStringLiteral("SELECT id_zamowienie_pozycja, id_dokument, numer_dokumentu, ilosc "
                               "FROM zamowienie_realizacja ORDER BY id"));
  }
  // Counting these documents shows whether a refused or rolled-back call left an issue behind.
  int64_t IssueCount() const { return Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE rodzaj = 4")); }

  // Refusals reach the caller as text prefixed with the exception class name, the form ErrorOf
  // reports.
  static std::string Refusal(const char* AMessage) { return std::string("EProductError: ") + AMessage; }
  static std::string Error(const std::function<void()>& AProc) { return ErrorOf(AProc).toStdString(); }

  std::unique_ptr<TStockOrderRepository> FOrders;
  int32_t FItem = 0;
  int32_t FOther = 0;
  int32_t FService = 0;
  const QDate Day = QDate(2025, 3, 10);
  const QString User = QStringLiteral("Olek");
};

} // namespace

// Issues 4 and then 6 of a 10 piece order. The first issue is WZ 1/2025 in warehouse 0, linked to
// the order, with a negative line quantity. A request for 7 when 10 − 4 = 6 remain is refused
// without a new document. The issue of the last 6 marks the order realised, with one realisation
// row per issue.
TEST_F(OrderIssue, IssuesWhatTheOrderStillNeeds) {
  const TStockOrder O = Order({{FItem, "10"}}, QStringLiteral("123/A"));
  const TStockDocument First = FOrders->CreateIssue(O.Id, {Item(FItem, "4")}, Day, User);
  EXPECT_EQ(StockDocumentNumber(First), "WZ 1/2025");
  EXPECT_EQ(First.Kind, sdkSale);
  EXPECT_EQ(First.Source, ssNone);
  EXPECT_EQ(First.Date, Day);
  EXPECT_EQ(First.WarehouseId, 0);
  EXPECT_EQ(First.OrderId, O.Id);
  EXPECT_EQ(First.Party.Caption(), "Klient (NIP 5260250274)");
  EXPECT_EQ(First.Description, QString::fromUtf8("Realizacja zamówienia ZK 1/2025 (123/A)"));
  EXPECT_EQ(First.CreatedBy, User);
  ASSERT_EQ(First.Lines.size(), 1);
  EXPECT_EQ(First.Lines[0].Quantity, C("-4"));
  EXPECT_EQ(First.Lines[0].Price, C("2")); // valued from the receipt's layer

  EXPECT_EQ(Error([&] { FOrders->CreateIssue(O.Id, {Item(FItem, "7")}, Day, User); }),
            Refusal("T1 T1: do wydania w zamówieniu ZK 1/2025 pozostało 6 szt."));
  EXPECT_EQ(IssueCount(), 1);

  const TStockDocument Second = FOrders->CreateIssue(O.Id, {Item(FItem, "6")}, Day, User);
  TStockOrder Stored;
  ASSERT_TRUE(FOrders->FindOrder(O.Id, Stored));
  EXPECT_EQ(StockOrderStatus(Stored), StockOrderStatusRealized);
  const QString Line = QString::number(O.Lines[0].Id);
  EXPECT_EQ(Text(RealizationRows()),
            Text({Line + QStringLiteral("|%1|WZ 1/2025|4").arg(First.Id), Line + QStringLiteral("|%1|WZ 2/2025|6").arg(Second.Id)}));

  // Without a reference the description ends with the number.
  const TStockOrder Plain = Order({{FItem, "1"}});
  EXPECT_EQ(FOrders->CreateIssue(Plain.Id, {Item(FItem, "1")}, Day, User).Description,
            QString::fromUtf8("Realizacja zamówienia ZK 2/2025"));
}

// Two order lines of 5 for one product give that product a limit of 10. Two items of 6 each total
// 12, so both entry points refuse, although either item alone would fit.
TEST_F(OrderIssue, ItemsOfOneProductAreCheckedTogether) {
  const TStockOrder O = Order({{FItem, "5"}, {FItem, "5"}});
  const std::string Refused = Refusal("T1 T1: do wydania w zamówieniu ZK 1/2025 pozostało 10 szt.");
  EXPECT_EQ(Error([&] {
              FOrders->CreateIssueWithBatches(O.Id, 0, {TStockIssueItem::Make(FItem, C("6"), 0, QString()),
                                                        TStockIssueItem::Make(FItem, C("6"), 0, QString())},
                                              Day, User);
            }),
            Refused);
  EXPECT_EQ(Error([&] { FOrders->CreateIssue(O.Id, {Item(FItem, "6"), Item(FItem, "6")}, Day, User); }), Refused);
  EXPECT_EQ(IssueCount(), 0);

  // One item of 8 fills the first line and 3 of the second.
  const TStockDocument Issue = FOrders->CreateIssue(O.Id, {Item(FItem, "8")}, Day, User);
  // The 8 is spread over the lines in their order: 5 fills the first line and the other 3 go to
  // the second. This gives two realisation rows that share one issue document.
  EXPECT_EQ(Text(RealizationRows()), Text({QStringLiteral("%1|%2|WZ 1/2025|5").arg(O.Lines[0].Id).arg(Issue.Id),
                                           QStringLiteral("%1|%2|WZ 1/2025|3").arg(O.Lines[1].Id).arg(Issue.Id)}));
}

// With a box of 12, 2 boxes are 24 base units against the 20 ordered, and are refused. 1 box is 12
// base units and passes; it is stored as −12 base units while the line keeps the box unit, so its
// unit quantity is −1. The zero item for T2 is dropped rather than refused, leaving one line.
TEST_F(OrderIssue, AnItemInABoxUnitIsIssuedInBaseUnits) {
  TProductUnit Box;
  Box.ProductId = FItem;
  Box.Name = QStringLiteral("karton");
  Box.Factor = C("12");
  FRepository->SaveUnit(Box);
  const TStockOrder O = Order({{FItem, "20"}});
  EXPECT_EQ(Error([&] { FOrders->CreateIssue(O.Id, {Item(FItem, "2", "karton")}, Day, User); }),
            Refusal("T1 T1: do wydania w zamówieniu ZK 1/2025 pozostało 20 szt."));
  const TStockDocument Issue = FOrders->CreateIssue(O.Id, {Item(FItem, "1", "karton"), Item(FOther, "0")}, Day, User);
  ASSERT_EQ(Issue.Lines.size(), 1);
  EXPECT_EQ(Issue.Lines[0].Quantity, C("-12"));
  EXPECT_EQ(Issue.Lines[0].LineUnit, "karton");
  EXPECT_EQ(StockLineUnitQuantity(Issue.Lines[0]), C("-1"));
}

// Each case must throw its own message, and none of them may leave an issue document or a
// realisation row. The zero-quantity refusal differs by entry point: CreateIssue asks the user to
// mark order positions, while CreateIssueWithBatches reports that there are no items.
TEST_F(OrderIssue, RefusalsWriteNothing) {
  const TStockOrder O = Order({{FItem, "5"}, {FService, "1"}});
  TStockOrder Cancelled = Order({{FItem, "5"}});
  FOrders->SetCancelled(Cancelled.Id, true, User);
  const TStockOrder Supplier = Order({{FItem, "5"}}, QString(), sokSupplier);
  const TStockIssueItem Zero = TStockIssueItem::Make(FItem, C("0"), 0, QString());
  // T2 belongs to the firm but is not on order O, so asking for it gives the not-in-order refusal
  // from both entry points.
  const QString Missing = QStringLiteral("Towaru (id %1) nie ma w zamówieniu ZK 1/2025.").arg(FOther);

  const struct {
    std::function<void()> Call;
    QString Message;
  } Cases[] = {
      {[&] { FOrders->CreateIssue(O.Id, {Item(FItem, "1"), Item(FOther, "1")}, Day, User); }, Missing},
      {[&] { FOrders->CreateIssueWithBatches(O.Id, 0, {TStockIssueItem::Make(FOther, C("1"), 0, QString())}, Day, User); },
       Missing},
      {[&] { FOrders->CreateIssue(O.Id, {Item(FService, "1")}, Day, User); },
       QString::fromUtf8("S1 S1 to usługa - wydaje się tylko towary (usługę rozlicza faktura).")},
      {[&] { FOrders->CreateIssue(O.Id, {Item(FItem, "0"), Item(FOther, "-1")}, Day, User); },
       QString::fromUtf8("Zaznacz pozycje zamówienia do wydania (ilość większa od zera).")},
      {[&] { FOrders->CreateIssueWithBatches(O.Id, 0, {Zero}, Day, User); },
       QString::fromUtf8("Brak pozycji do wydania (ilość większa od zera).")},
      // Cancelled and supplier orders are refused before any item is looked at.
      {[&] { FOrders->CreateIssue(Cancelled.Id, {Item(FOther, "1")}, Day, User); },
       QString::fromUtf8("Zamówienie ZK 2/2025 jest anulowane.")},
      {[&] { FOrders->CreateIssueWithBatches(Cancelled.Id, 0, {Zero}, Day, User); },
       QString::fromUtf8("Zamówienie ZK 2/2025 jest anulowane.")},
      {[&] { FOrders->CreateIssue(Supplier.Id, {Item(FOther, "1")}, Day, User); },
       QString::fromUtf8("Wydanie (WZ) realizuje zamówienie od klienta.")},
      {[&] { FOrders->CreateIssueWithBatches(Supplier.Id, 0, {Zero}, Day, User); },
       QString::fromUtf8("Wydanie (WZ) realizuje zamówienie od klienta.")},
      {[&] { FOrders->CreateIssue(9999, {Item(FItem, "1")}, Day, User); },
       QString::fromUtf8("Nie znaleziono zamówienia - mogło zostać usunięte.")},
  };
  for (const auto& Case : Cases) EXPECT_EQ(ErrorOf(Case.Call), QStringLiteral("EProductError: ") + Case.Message);
  EXPECT_EQ(IssueCount(), 0);
  EXPECT_TRUE(RealizationRows().isEmpty());
}

// T1 is in stock but T2 has only 1, so the request for 2 of T2 fails. None of the T1 part is kept
// either: no issue document, no negative stock line and no realisation row remain.
TEST_F(OrderIssue, AFailureOnALaterLineLeavesNoIssue) {
  const TStockOrder O = Order({{FItem, "5"}, {FOther, "5"}});
  // Only 1 of T2 is in stock.
  EXPECT_TRUE(ErrorOf([&] { FOrders->CreateIssue(O.Id, {Item(FItem, "2"), Item(FOther, "2")}, Day, User); })
                  .startsWith(QString::fromUtf8("EProductError: Za mało towaru na stanie")));
  EXPECT_EQ(IssueCount(), 0);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja WHERE ilosc < 0")), 0);
  EXPECT_TRUE(RealizationRows().isEmpty());

  // Inside the caller's transaction the issue goes with it.
  FConnection->StartTransaction();
  FOrders->CreateIssue(O.Id, {Item(FItem, "2")}, Day, User);
  // CreateIssue leaves the caller's transaction open, so the rollback below removes both the issue
  // and its realisation row.
  EXPECT_TRUE(FConnection->InTransaction());
  FConnection->Rollback();
  EXPECT_EQ(IssueCount(), 0);
  EXPECT_TRUE(RealizationRows().isEmpty());
}

// Two receipts into the new warehouse M1 give T1 two layers of 5 there. The later receipt also
// holds T2, whose line id is offered as a batch that is not a receipt of T1 and is refused. Of the
// 5 then issued, 3 are pinned to the later T1 layer and 2 carry no batch.
TEST_F(OrderIssue, IssueWithBatchesTakesTheChosenLayers) {
  const int32_t Store = FRows->AddWarehouse(FAlfa, QStringLiteral("M1"));
  Receive(Store, {{FItem, "5"}});
  const TStockLines Late = Read(Receive(Store, {{FItem, "5"}, {FOther, "5"}})).Lines;
  const int32_t LateItem = Late[0].Id;
  const int32_t LateOther = Late[1].Id;
  const TStockOrder O = Order({{FItem, "10"}});

  EXPECT_EQ(Error([&] {
              FOrders->CreateIssueWithBatches(O.Id, Store, {TStockIssueItem::Make(FItem, C("1"), LateOther, QString())},
                                              Day, User);
            }),
            Refusal("Wskazana partia nie jest przychodem tego towaru - wybierz partię z listy."));
  EXPECT_EQ(IssueCount(), 0);

  const TStockDocument Issue = FOrders->CreateIssueWithBatches(
      O.Id, Store,
      {TStockIssueItem::Make(FItem, C("3"), LateItem, QStringLiteral("szt.")),
       TStockIssueItem::Make(FItem, C("2"), 0, QString())},
      Day, User);
  EXPECT_EQ(Issue.WarehouseId, Store);
  ASSERT_EQ(Issue.Lines.size(), 2);
  EXPECT_EQ(Issue.Lines[0].BatchLineId, LateItem);
  EXPECT_EQ(Issue.Lines[0].WarehouseId, Store);
  // The chosen line takes its 3 from the later layer.
  QStringList Uses;
  // GetLineBatches lists the receipt lines each issue line consumed. Only the pinned line is
  // checked here, so its 3 must all come from LateItem.
  for (const TStockBatchUse& Use : FRepository->GetLineBatches(Issue.Id))
    if (Use.LineId == Issue.Lines[0].Id) Uses << QStringLiteral("%1|%2").arg(Use.SourceLineId).arg(AmountText(Use.Quantity));
  EXPECT_EQ(Uses, QStringList{QStringLiteral("%1|3").arg(LateItem)});
  // Both items realise the same order line, and they appear as a single realisation row of 5.
  EXPECT_EQ(Text(RealizationRows()), Text({QStringLiteral("%1|%2|WZ 1/2025|5").arg(O.Lines[0].Id).arg(Issue.Id)}));
}
