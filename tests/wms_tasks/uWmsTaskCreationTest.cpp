// Task creation from supplier orders, purchase invoices, documents, customer orders and fixed places, with
// the refusals that store nothing, on a real SQLite file.
#include "uWmsTaskTestDatabase.h"

#include "stock/uProduct.h"
#include "stock/uStockOrderRepository.h"

namespace {

// Fixture for the task-creation tests. SetUp adds a storage zone, a picking zone and the shipping
// location WYD, and turns WMS on only for warehouse 0 of FAlfa. The second warehouse FOff gets no
// settings, so every creation there is refused. The helpers save orders and record realisations so
// each test can build its source data in a few lines.
class WmsTaskCreation : public TWmsTaskDatabaseTest {
protected:
  void SetUp() override {
    TWmsTaskDatabaseTest::SetUp();
    // Pins the repository clock to FNow, so task dates and the year in numbers such as "PRZ
    // 1/2026" stay fixed.
    FRepository->SetClock([this] { return FNow; });
    FStorage = FWmsRows->AddZone(FAlfa, 0, QStringLiteral("SKL"), 2);
    FPicking = FWmsRows->AddZone(FAlfa, 0, QStringLiteral("KOM"), 3);
    FShipping = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("WYD"));
    // WMS settings for warehouse 0 name FShipping as the shipping location, which is why picking
    // lines below end in ">WYD".
    FWmsRows->AddSettings(FAlfa, 0, true, 0, FShipping);
    // FOff has no WMS settings row here; tests that need it switched on add one themselves.
    FOff = FRows->AddWarehouse(FAlfa, QStringLiteral("M2"));
    FWater = FRows->AddProduct(FAlfa, QStringLiteral("Woda"));
    // Gives water the unit "zgrz." with factor 6, so order and invoice quantities in that unit are
    // planned as six times as many base units.
    AddUnit(FWater, "zgrz.", "6");
    // FService is created with the extra argument 2, and every test below expects it to produce no
    // task line.
    FService = FRows->AddProduct(FAlfa, QStringLiteral("Transport"), 2);
  }

  // Adds a location in warehouse 0 of FAlfa, placed in the given zone.
  int32_t Location(const char* ACode, int32_t AZoneId) {
    return FWmsRows->AddLocation(FAlfa, 0, QString::fromLatin1(ACode), AZoneId);
  }
  // Writes the unit row straight into towar_jednostka with kolejnosc 1; the factor is bound as a
  // currency amount, so "6" is exact.
  void AddUnit(int32_t AProductId, const char* AName, const char* AFactor) {
    TDbQuery insert(*FConnection, QStringLiteral("INSERT INTO towar_jednostka (id_towar, kolejnosc, jednostka, "
                                                 "przelicznik) VALUES (:id, 1, :nazwa, :przelicznik)"));
    insert.SetParam(QStringLiteral("id"), AProductId);
    insert.SetTextParam(QStringLiteral("nazwa"), U(AName));
    insert.SetCurrencyParam(QStringLiteral("przelicznik"), C(AFactor));
    insert.ExecSQL();
  }
  // An empty unit with factor "0" leaves the line in the product's base unit; price defaults to 1.
  TStockOrderLine OrderLine(int32_t AProductId, const char* AQuantity, const char* APrice = "1",
                            const char* AUnit = "", const char* AFactor = "0") const {
    return InitStockOrderLine(AProductId, C(AQuantity), C(APrice), U(AUnit), C(AFactor));
  }
  // AFirm 0 means FAlfa. Every order gets the same party (id 7, "Hurtownia Nord"), so tests can
  // check that it is copied onto tasks. The returned copy carries the ids the tests read
  // afterwards, such as order.Lines[0].Id.
  TStockOrder Order(TStockOrderKind AKind, const QList<TStockOrderLine>& ALines, int32_t AFirm = 0) {
    TStockOrder order = InitStockOrder(AFirm ? AFirm : FAlfa, AKind, FNow.date());
    order.Party = TStockParty::Make(7, QStringLiteral("Hurtownia Nord"), QStringLiteral("5260250274"));
    order.Lines = ALines;
    FTasks->Orders().SaveOrder(order, QStringLiteral("Jan"));
    return order;
  }
  // Records a realisation directly in zamowienie_realizacja with a fixed source, document and
  // date. The quantity counts in base units: 20 realised on a line of 10 "zgrz." by 6 leaves 60 -
  // 20 = 40 open.
  void Realize(int32_t AOrderLineId, const char* AQuantity) {
    FConnection->ExecSQL(QStringLiteral("INSERT INTO zamowienie_realizacja (id_zamowienie_pozycja, zrodlo, "
                                        "id_dokument, numer_dokumentu, data, ilosc) VALUES (%1, 3, 900, 'PZ 1/2026', "
                                        "'2026-03-01 00:00:00.000', %2)")
                             .arg(AOrderLineId)
                             .arg(QString::fromLatin1(AQuantity)));
  }
  // Counts every task of every firm, so refusal tests compare the count before and after to prove
  // nothing was stored.
  int64_t TaskCount() const { return Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie")); }
  // "code qty [unit factor] @price from>to batch state note" of every line.
  static QStringList LineTexts(const TWmsTask& ATask) {
    // Optional parts are added only when set, so a plain line prints as "Chleb 6 >A". If either
    // location is set, both codes print with '>' between them, and an empty side prints as nothing
    // (">C", "B>"). The state is shown only when it is not wlsOpen.
    QStringList texts;
    for (const TWmsTaskLine& line : ATask.Lines) {
      QString text = line.ProductCode + u' ' + AmountText(line.Planned);
      if (!line.UnitName.isEmpty()) text += u' ' + line.UnitName + u'/' + AmountText(line.Factor);
      if (!line.Price.IsZero()) text += QStringLiteral(" @") + AmountText(line.Price);
      if (line.FromLocationId || line.ToLocationId) text += u' ' + line.FromCode + u'>' + line.ToCode;
      if (!line.Batch.isEmpty()) text += u' ' + line.Batch;
      if (line.State != wlsOpen) text += u' ' + WmsLineStateText(line.State);
      if (!line.Note.isEmpty()) text += u' ' + line.Note;
      texts << text;
    }
    return texts;
  }

  // Ids filled by SetUp; FOff is a warehouse id, the others are zone, location and product ids.
  int32_t FStorage = 0, FPicking = 0, FShipping = 0, FOff = 0, FWater = 0, FService = 0;
};

// Each creation kind is aimed at FOff, which has no WMS settings. All five fail with the WMS-off
// message, even those given id 1 for a document or an order that need not exist. So the warehouse
// check runs before any source lookup.
TEST_F(WmsTaskCreation, EveryCreationNeedsWmsInTheWarehouse) {
  TWmsReceiptRequest request = DefaultReceiptRequest();
  request.WarehouseId = FOff;
  const std::function<void()> creations[] = {
      [&] { FTasks->CreateReceipt(FAlfa, request, QStringLiteral("Jan")); },
      [&] { FTasks->CreatePutAwayForDocument(FAlfa, FOff, 1, QStringLiteral("Jan")); },
      [&] { FTasks->CreatePicking(FAlfa, FOff, {1}, QStringLiteral("Jan")); },
      [&] { FTasks->CreateCollect(FAlfa, FOff, 1, QStringLiteral("Jan")); },
      [&] { FTasks->CreateReplenishment(FAlfa, FOff, QStringLiteral("Jan")); },
  };
  for (const auto& creation : creations)
    EXPECT_EQ(ErrorOf(creation), U("EWmsError: WMS nie jest włączony w tym magazynie - włącz go w ustawieniach WMS."));
  // None of the refused calls leaves a task row.
  EXPECT_EQ(TaskCount(), 0);
}

TEST_F(WmsTaskCreation, AReceiptOfASupplierOrderPlansItsOpenGoodsInBaseUnits) {
  TStockOrder order = Order(sokSupplier, {OrderLine(FWater, "10", "6.0003", "zgrz.", "6"),
                                          OrderLine(FWater, "1", "6.0009", "zgrz.", "6"), OrderLine(FBread, "2", "3"),
                                          OrderLine(FMilk, "5", "2")});
  // 20 base units realised out of 60, so the first line plans 40.
  Realize(order.Lines[0].Id, "20");
  // The bread line is fully realised and so is left out of the task.
  Realize(order.Lines[2].Id, "2");
  // Changing milk's rodzaj to 2 after the order was saved is enough to drop its line from the
  // receipt.
  FConnection->ExecSQL(QStringLiteral("UPDATE towar SET rodzaj = 2 WHERE id = %1").arg(FMilk));
  TWmsReceiptRequest request = DefaultReceiptRequest();
  request.OrderId = order.Id;
  request.Priority = 1;
  request.DeliveryNumber = QStringLiteral("WZ/77");
  const TWmsTask task = FTasks->CreateReceipt(FAlfa, request, QStringLiteral("Jan"));
  // First receipt task of the year, numbered by the year of FNow; the order itself is ZD 1/2026.
  EXPECT_EQ(WmsTaskNumber(task), QStringLiteral("PRZ 1/2026"));
  EXPECT_EQ(task.Source, wtoSupplierOrder);
  EXPECT_EQ(task.SourceId, order.Id);
  EXPECT_EQ(task.SourceNumber, QStringLiteral("ZD 1/2026"));
  EXPECT_EQ(task.Party.Name, QStringLiteral("Hurtownia Nord"));
  EXPECT_EQ(task.Priority, 1);
  EXPECT_EQ(task.DeliveryNumber, QStringLiteral("WZ/77"));
  EXPECT_EQ(task.Date, FNow);
  // 10 x 6 - 20 = 40 at 6.0003 / 6 = 1.00005, halves to even; 6.0009 / 6 = 1.00015.
  EXPECT_EQ(LineTexts(task), QStringList({U("Woda 40 zgrz./6 @1"), U("Woda 6 zgrz./6 @1.0002")}));
  // Each task line keeps the id of the order line it came from, in order-line order.
  EXPECT_EQ(task.Lines[0].SourceLineId, order.Lines[0].Id);
  EXPECT_EQ(task.Lines[1].SourceLineId, order.Lines[1].Id);

  // An open order of services only gives a task without lines.
  TStockOrder services = Order(sokSupplier, {OrderLine(FBread, "3")});
  // The kind is changed after saving, so the order still has one open line. The receipt is not
  // refused; it is created without lines, unlike a fully received order, which is refused.
  FConnection->ExecSQL(QStringLiteral("UPDATE towar SET rodzaj = 2 WHERE id = %1").arg(FBread));
  request.OrderId = services.Id;
  EXPECT_TRUE(FTasks->CreateReceipt(FAlfa, request, QStringLiteral("Jan")).Lines.isEmpty());
}

// Every refusal below runs against orders saved in this test; numbering goes ZD 1 (received), ZD 2
// (cancelled) in FAlfa.
TEST_F(WmsTaskCreation, ReceiptRefusals) {
  const TStockOrder foreign = Order(sokSupplier, {OrderLine(FRows->AddProduct(FBeta, QStringLiteral("B1")), "1")}, FBeta);
  const TStockOrder customer = Order(sokCustomer, {OrderLine(FBread, "1")});
  TStockOrder received = Order(sokSupplier, {OrderLine(FBread, "2")});
  Realize(received.Lines[0].Id, "2");
  TStockOrder cancelled = Order(sokSupplier, {OrderLine(FBread, "2")});
  FTasks->Orders().SetCancelled(cancelled.Id, true, QStringLiteral("Jan"));
  // Taken after the setup orders, so the final check counts only tasks the refusals might have
  // created.
  const int64_t before = TaskCount();
  const struct {
    int32_t OrderId;
    int32_t PurchaseId;
    int32_t WarehouseId;
    const char* Expected;
  } cases[] = {
      {foreign.Id, 0, 0, "Nie znaleziono zamówienia do dostawcy - mogło zostać usunięte."},
      {9999, 0, 0, "Nie znaleziono zamówienia do dostawcy - mogło zostać usunięte."},
      {customer.Id, 0, 0, "Przyjęcie realizuje zamówienie do dostawcy (ZD)."},
      {received.Id, 0, 0, "Zamówienie ZD 1/2026 nie ma pozycji do przyjęcia."},
      {cancelled.Id, 0, 0, "Zamówienie ZD 2/2026 nie ma pozycji do przyjęcia."},
      {0, 5, FOff, "Przyjęcie z faktury zakupu - tylko do magazynu głównego (PZ z faktury jest w magazynie głównym)."},
  };
  // Switching WMS on for FOff lets the last case pass the WMS check and reach the rule that an
  // invoice receipt must go to the main warehouse.
  FWmsRows->AddSettings(FAlfa, FOff, true);
  // An order of another firm gives the same "not found" message as a missing id, and a cancelled
  // order gives the same message as one with nothing left to receive.
  for (const auto& c : cases) {
    TWmsReceiptRequest request = DefaultReceiptRequest();
    request.OrderId = c.OrderId;
    request.Purchase.Id = c.PurchaseId;
    request.WarehouseId = c.WarehouseId;
    EXPECT_EQ(ErrorOf([&] { FTasks->CreateReceipt(FAlfa, request, QStringLiteral("Jan")); }),
              U("EWmsError: ") + U(c.Expected));
  }
  EXPECT_EQ(TaskCount(), before);
}

TEST_F(WmsTaskCreation, AReceiptOfAPurchaseInvoicePlansItsGoodsAndOfNothingKeepsTheParty) {
  // The set is added with the extra argument 3, and its line does not reach the task.
  const int32_t set = FRows->AddProduct(FAlfa, QStringLiteral("Zestaw"), 3);
  const int32_t foreign = FRows->AddProduct(FBeta, QStringLiteral("Obcy"));
  TStockPurchase invoice;
  invoice.Id = 41;
  invoice.Number = QStringLiteral("FV 12/03/2026");
  // The padded name is trimmed on the task, while the tax id keeps its dashes as given.
  invoice.Supplier = QStringLiteral(" Hurtownia Nord ");
  invoice.SupplierId = 7;
  invoice.SupplierTaxId = QStringLiteral("526-025-02-74");
  auto line = [](int APosition, int32_t AProduct, const char* AQuantity, const char* APrice, const char* AUnit) {
    TStockPurchaseLine l;
    l.Position = APosition;
    l.ProductId = AProduct;
    l.Quantity = C(AQuantity);
    l.NetPrice = C(APrice);
    l.UnitName = U(AUnit);
    return l;
  };
  invoice.Lines = {line(1, FService, "1", "50", ""),    line(2, FWater, "2", "12.0006", "ZGRZ."),
                   line(3, set, "1", "20", ""),         line(4, 0, "3", "1", ""),
                   line(5, FBread, "0", "1", ""),       line(6, foreign, "1", "1", ""),
                   line(7, FBread, "3", "1.5", "szt.")};
  TWmsReceiptRequest request = DefaultReceiptRequest();
  request.Purchase = invoice;
  const TWmsTask task = FTasks->CreateReceipt(FAlfa, request, QStringLiteral("Jan"));
  EXPECT_EQ(task.Source, wtoPurchaseInvoice);
  EXPECT_EQ(task.SourceId, 41);
  EXPECT_EQ(task.SourceNumber, QStringLiteral("FV 12/03/2026"));
  EXPECT_EQ(task.Party.Id, 7);
  EXPECT_EQ(task.Party.Name, QStringLiteral("Hurtownia Nord"));
  EXPECT_EQ(task.Party.TaxId, QStringLiteral("526-025-02-74"));
  EXPECT_EQ(LineTexts(task), QStringList({U("Woda 12 zgrz./6 @2.0001"), U("Chleb 3 @1.5")}));
  // SourceLineId holds the invoice position (2 and 7), not an index.
  EXPECT_EQ(task.Lines[0].SourceLineId, 2);
  EXPECT_EQ(task.Lines[1].SourceLineId, 7);

  // A request with neither order nor invoice gives an empty task of source wtoNone. It takes
  // party, dates and description from the request, trimming the name.
  TWmsReceiptRequest none = DefaultReceiptRequest();
  none.Party = TStockParty::Make(0, QStringLiteral(" Dostawca bez faktury "), QString());
  none.Date = QDateTime(QDate(2026, 2, 1), QTime(7, 0));
  none.DueDate = QDateTime(QDate(2026, 2, 3), QTime(0, 0));
  none.Description = QStringLiteral("Dostawa poranna");
  none.Priority = 7;
  const TWmsTask bare = FTasks->CreateReceipt(FAlfa, none, QStringLiteral("Jan"));
  EXPECT_TRUE(bare.Lines.isEmpty());
  EXPECT_EQ(bare.Source, wtoNone);
  EXPECT_EQ(bare.Party.Name, QStringLiteral("Dostawca bez faktury"));
  EXPECT_EQ(bare.Date, none.Date);
  EXPECT_EQ(bare.DueDate, none.DueDate);
  EXPECT_EQ(bare.Description, QStringLiteral("Dostawa poranna"));
  // The requested priority of 7 comes back as 2.
  EXPECT_EQ(bare.Priority, 2);
}

TEST_F(WmsTaskCreation, APutAwaySplitsBatchGoodsOverTheDocumentLines) {
  const int32_t a = Location("A", FStorage);
  const int32_t b = Location("B", FStorage);
  Location("C", FStorage);
  // One unit of batch L2 already lies at B, and the proposal for L2 points at B.
  Move(FMilk, 0, b, "1", QStringLiteral("L2"), QDate(2026, 9, 1));
  const int32_t receipt = FRows->AddDocument(FAlfa, 1, FNow.date());
  auto addLine = [&](int32_t ADocument, int32_t AProduct, const char* AQuantity, const char* ABatch,
                     const QDate& AExpiry, int32_t AWarehouse = 0) {
    TTestStockLine l;
    l.ProductId = AProduct;
    l.Quantity = C(AQuantity);
    l.Batch = QString::fromLatin1(ABatch);
    l.Expiry = AExpiry;
    l.WarehouseId = AWarehouse;
    FRows->AddLine(ADocument, l);
  };
  // The receipt holds milk L1 3, bread 10 and milk L2 5. Milk L3 is booked to FOff and the service
  // line is skipped, so only 8 milk and 10 bread count.
  addLine(receipt, FMilk, "3", "L1", QDate(2026, 8, 1));
  addLine(receipt, FBread, "10", "", QDate());
  addLine(receipt, FMilk, "5", "L2", QDate(2026, 9, 1));
  addLine(receipt, FMilk, "4", "L3", QDate(2026, 9, 1), FOff);
  addLine(receipt, FService, "1", "", QDate());
  // A move tied to the receipt already covers 4 of the bread, leaving 6 to put away.
  Move(FBread, 0, a, "4", QString(), QDate(), receipt);
  // A take-out tied to the document leaves more uncovered than its lines hold.
  Move(FMilk, 0, a, "1", QStringLiteral("L1"), QDate(2026, 8, 1));
  // Taking out 1 of L1 against the receipt raises the uncovered milk to 9. The extra unit gets a
  // line of its own without batch or expiry.
  Move(FMilk, a, 0, "1", QStringLiteral("L1"), QDate(2026, 8, 1), receipt);
  const TWmsTask task = FTasks->CreatePutAwayForDocument(FAlfa, 0, receipt, QStringLiteral("Jan"));
  EXPECT_EQ(task.Kind, wtkPutAway);
  EXPECT_EQ(task.Source, wtoDocument);
  EXPECT_EQ(task.SourceId, receipt);
  EXPECT_EQ(task.SourceNumber, QStringLiteral("PW 1/2026"));
  // Milk: 8 on the lines + 1 taken out = 9 uncovered; bread 10 - 4.
  EXPECT_EQ(LineTexts(task), QStringList({U("Mleko 3 >C L1"), U("Mleko 5 >B L2"), U("Mleko 1 >C"), U("Chleb 6 >A")}));
  // Every destination equals what ProposeLocation gives for the same product, batch and expiry, so
  // the put-away uses the same proposal.
  for (const TWmsTaskLine& line : task.Lines)
    EXPECT_EQ(line.ToLocationId,
              FTasks->ProposeLocation(FAlfa, 0, line.ProductId, line.Batch, NormalizeExpiry(line.Expiry)));
  EXPECT_EQ(task.Lines[0].Expiry.date(), QDate(2026, 8, 1));
  EXPECT_TRUE(task.Lines[2].Expiry.isNull());

  // Refusals: another firm's document, a missing one, one whose goods moves cover.
  const int32_t foreign = FRows->AddDocument(FBeta, 1, FNow.date());
  // Every unit of this document is already covered by a tied move, so it has nothing left to put
  // away.
  const int32_t done = FRows->AddDocument(FAlfa, 1, FNow.date());
  addLine(done, FBread, "2", "", QDate());
  Move(FBread, 0, a, "2", QString(), QDate(), done);
  const int64_t before = TaskCount();
  EXPECT_EQ(ErrorOf([&] { FTasks->CreatePutAwayForDocument(FAlfa, 0, foreign, QStringLiteral("Jan")); }),
            U("EWmsError: Nie znaleziono dokumentu magazynowego."));
  EXPECT_EQ(ErrorOf([&] { FTasks->CreatePutAwayForDocument(FAlfa, 0, 9999, QStringLiteral("Jan")); }),
            U("EWmsError: Nie znaleziono dokumentu magazynowego."));
  EXPECT_EQ(ErrorOf([&] { FTasks->CreatePutAwayForDocument(FAlfa, 0, done, QStringLiteral("Jan")); }),
            U("EWmsError: Dokument PW 2/2026 nie ma towaru do rozlokowania."));
  // The three refusals leave the task count unchanged.
  EXPECT_EQ(TaskCount(), before);
}

TEST_F(WmsTaskCreation, ACollectTakesTheDocumentsBatchesFirst) {
  const int32_t a = Location("A", FPicking);
  const int32_t b = Location("B", FStorage);
  const int32_t c = Location("C", FStorage);
  // A PW of two batches and an RW of milk that takes batch B, later-expiring; bread without batches.
  TStockDocument receipt = InitStockDocument(FAlfa, sdkReceipt, FNow.date());
  FRepository->SaveDocument(receipt, QStringLiteral("Jan"));
  TStockLine early = InitStockLine(FMilk, C("5"), C("2"), slrItem);
  FRepository->SaveLine(receipt.Id, early, QStringLiteral("Jan"));
  FRepository->SetLineBatch(early.Id, QStringLiteral("A"), QDate(2026, 6, 1), 0, QStringLiteral("Jan"));
  TStockLine late = InitStockLine(FMilk, C("5"), C("2"), slrItem);
  FRepository->SaveLine(receipt.Id, late, QStringLiteral("Jan"));
  FRepository->SetLineBatch(late.Id, QStringLiteral("B"), QDate(2026, 9, 1), 0, QStringLiteral("Jan"));
  TStockLine bread = InitStockLine(FBread, C("10"), C("1"), slrItem);
  FRepository->SaveLine(receipt.Id, bread, QStringLiteral("Jan"));
  Move(FMilk, 0, a, "5", QStringLiteral("A"), QDate(2026, 6, 1), receipt.Id);
  Move(FMilk, 0, b, "2", QStringLiteral("B"), QDate(2026, 9, 1), receipt.Id);
  // Lower-case "b" is counted as batch B in the expected lines, so batches are matched without
  // regard to case.
  Move(FMilk, 0, c, "3", QStringLiteral("b"), QDate(2026, 9, 1), receipt.Id);
  Move(FBread, 0, b, "10", QString(), QDate(), receipt.Id);

  TStockDocument issue = InitStockDocument(FAlfa, sdkIssue, FNow.date());
  FRepository->SaveDocument(issue, QStringLiteral("Jan"));
  TStockLine milkOut = InitStockLine(FMilk, C("6"), C("0"), slrItem);
  FRepository->SaveLine(issue.Id, milkOut, QStringLiteral("Jan"));
  // The issue line for 6 milk is bound to the late receipt line, so batch B is taken first. The RW
  // holds the bread line for 3 as well, and 1 bread already left B.
  FRepository->SetLineBatch(milkOut.Id, QString(), QDate(), late.Id, QStringLiteral("Jan"));
  TStockLine breadOut = InitStockLine(FBread, C("3"), C("0"), slrItem);
  FRepository->SaveLine(issue.Id, breadOut, QStringLiteral("Jan"));
  Move(FBread, b, 0, "1", QString(), QDate(), issue.Id);
  // The batch binding must be stored for the collect to prefer B.
  ASSERT_FALSE(FRepository->GetLineBatches(issue.Id).isEmpty());

  const TWmsTask task = FTasks->CreateCollect(FAlfa, 0, issue.Id, QStringLiteral("Jan"));
  EXPECT_EQ(task.Kind, wtkCollect);
  EXPECT_EQ(task.SourceNumber, QStringLiteral("RW 1/2026"));
  // Batch B's 5 from B and C; the sixth, with B spent, from the earliest expiry; bread 3 - 1.
  EXPECT_EQ(LineTexts(task), QStringList({U("Mleko 1 A> A"), U("Mleko 2 B> B"), U("Chleb 2 B>"), U("Mleko 3 C> b")}));

  const int64_t before = TaskCount();
  // A receipt has nothing to take from locations, so its collect is refused.
  EXPECT_EQ(ErrorOf([&] { FTasks->CreateCollect(FAlfa, 0, receipt.Id, QStringLiteral("Jan")); }),
            U("EWmsError: Dokument PW 1/2026 nie ma towaru do zebrania z lokalizacji."));
  // FBeta has no WMS settings yet, so the WMS check comes first. Once it is on, the other firm's
  // RW is simply not found.
  EXPECT_EQ(ErrorOf([&] { FTasks->CreateCollect(FBeta, 0, issue.Id, QStringLiteral("Jan")); }),
            U("EWmsError: WMS nie jest włączony w tym magazynie - włącz go w ustawieniach WMS."));
  FWmsRows->AddSettings(FBeta, 0, true);
  EXPECT_EQ(ErrorOf([&] { FTasks->CreateCollect(FBeta, 0, issue.Id, QStringLiteral("Jan")); }),
            U("EWmsError: Nie znaleziono dokumentu magazynowego."));
  EXPECT_EQ(TaskCount(), before);
}

TEST_F(WmsTaskCreation, APickingSumsTheNeedsOfItsOrders) {
  const int32_t a = Location("A", FPicking);
  const int32_t b = Location("B", FStorage);
  Move(FBread, 0, a, "5");
  Move(FBread, 0, b, "10");
  Move(FWater, 0, b, "1");
  const TStockOrder first = Order(sokCustomer, {OrderLine(FBread, "3"), OrderLine(FWater, "4")});
  const TStockOrder second = Order(sokCustomer, {OrderLine(FBread, "4"), OrderLine(FService, "1")});
  // The duplicate id is counted once: OrderIds holds first and second, and the numbers are joined
  // with ", ". With several orders SourceId stays 0 and the party is left empty.
  const TWmsTask task = FTasks->CreatePicking(FAlfa, 0, {first.Id, second.Id, first.Id}, QStringLiteral("Jan"));
  EXPECT_EQ(task.Source, wtoCustomerOrders);
  EXPECT_EQ(task.SourceId, 0);
  EXPECT_EQ(task.SourceNumber, QStringLiteral("ZK 1/2026, ZK 2/2026"));
  EXPECT_TRUE(task.Party.Name.isEmpty());
  EXPECT_EQ(task.OrderIds, QList<int32_t>({first.Id, second.Id}));
  // Bread 7: the picking zone's 5 first; water 4 of which 1 lies in B; the short line last.
  EXPECT_EQ(LineTexts(task), QStringList({U("Chleb 5 A>WYD"), U("Chleb 2 B>WYD"), U("Woda 1 B>WYD"),
                                          U("Woda 3 brak Brak w lokalizacjach przy przydziale")}));

  const TStockOrder third = Order(sokCustomer, {OrderLine(FBread, "1")});
  const TWmsTask one = FTasks->CreatePicking(FAlfa, 0, {third.Id}, QStringLiteral("Jan"));
  // With a single order, SourceId and the party come from that order.
  EXPECT_EQ(one.SourceId, third.Id);
  EXPECT_EQ(one.SourceNumber, QStringLiteral("ZK 3/2026"));
  EXPECT_EQ(one.Party.Name, QStringLiteral("Hurtownia Nord"));
  // What the first picking reserved is gone from the second.
  EXPECT_EQ(LineTexts(one), QStringList({U("Chleb 1 B>WYD")}));

  // Numbers of many orders are cut to 256 characters.
  QList<int32_t> many;
  // 25 orders ZK 4 to ZK 28; their joined numbers run past 256 characters and are cut to exactly
  // 256.
  for (int i = 0; i < 25; ++i) many << Order(sokCustomer, {OrderLine(FBread, "1")}).Id;
  const TWmsTask long_ = FTasks->CreatePicking(FAlfa, 0, many, QStringLiteral("Jan"));
  EXPECT_EQ(long_.SourceNumber.size(), 256);
  EXPECT_TRUE(long_.SourceNumber.startsWith(QStringLiteral("ZK 4/2026, ZK 5/2026")));
}

TEST_F(WmsTaskCreation, PickingRefusals) {
  const TStockOrder open = Order(sokCustomer, {OrderLine(FBread, "2")});
  const TStockOrder supplier = Order(sokSupplier, {OrderLine(FBread, "2")});
  const TStockOrder foreign = Order(sokCustomer, {OrderLine(FRows->AddProduct(FBeta, QStringLiteral("B1")), "1")}, FBeta);
  TStockOrder issued = Order(sokCustomer, {OrderLine(FBread, "2")});
  Realize(issued.Lines[0].Id, "2");
  const TStockOrder services = Order(sokCustomer, {OrderLine(FService, "2")});
  const TStockOrder taken = Order(sokCustomer, {OrderLine(FBread, "1")});
  // WMS must be on in FOff before a task can be placed there; it still blocks orders picked in
  // warehouse 0.
  FWmsRows->AddSettings(FAlfa, FOff, true);
  // A paused picking elsewhere still counts as open, while the done task holding the open order
  // does not block it.
  TWmsTask elsewhere = Task(wtkPicking, FAlfa, FOff);
  elsewhere.State = wtsPaused;
  elsewhere.OrderIds = {taken.Id};
  elsewhere = Insert(elsewhere);
  TWmsTask closed = Task(wtkPicking);
  closed.State = wtsDone;
  closed.OrderIds = {open.Id};
  Insert(closed);
  const int64_t before = TaskCount();
  const struct {
    QList<int32_t> Orders;
    const char* Expected;
  } cases[] = {
      {{}, "Wybierz zamówienia od klientów (ZK) do kompletacji."},
      {{open.Id, 9999}, "Nie znaleziono zamówienia - mogło zostać usunięte."},
      {{foreign.Id}, "Nie znaleziono zamówienia - mogło zostać usunięte."},
      {{supplier.Id}, "ZD 1/2026 nie jest zamówieniem od klienta (ZK)."},
      {{issued.Id}, "Zamówienie ZK 2/2026 nie ma pozycji do wydania."},
      {{open.Id, taken.Id}, "Zamówienie ZK 4/2026 jest już w otwartej kompletacji KOM 1/2026."},
      {{services.Id}, "Zamówienia nie mają towarów do wydania."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorOf([&] { FTasks->CreatePicking(FAlfa, 0, c.Orders, QStringLiteral("Jan")); }),
              U("EWmsError: ") + U(c.Expected));
  EXPECT_EQ(TaskCount(), before);
  // Only the paused task appears, mapping its order to its number. The done task's order is
  // absent.
  EXPECT_EQ(FTasks->OpenPickingOrders(FAlfa), (QHash<int32_t, QString>{{taken.Id, QStringLiteral("KOM 1/2026")}}));
}

TEST_F(WmsTaskCreation, AReplenishmentRefillsFixedPlacesBelowTheirMinimum) {
  const int32_t place = Location("P1", FPicking);
  const int32_t other = Location("P2", FPicking);
  const int32_t milkPlace = Location("P3", FPicking);
  const int32_t store = Location("S1", FStorage);
  // Registers the product at a fixed place and sets stan_min and stan_max on that wms_towar row.
  auto fixed = [&](int32_t AProduct, int32_t ALocation, const char* AMin, const char* AMax) {
    const int32_t id = FWmsRows->AddProductPlace(FAlfa, AProduct, 0, ALocation);
    FConnection->ExecSQL(QStringLiteral("UPDATE wms_towar SET stan_min = %1, stan_max = %2 WHERE id = %3")
                             .arg(QString::fromLatin1(AMin), QString::fromLatin1(AMax))
                             .arg(id));
  };
  // Bread's stan_max of 0 makes the refill target its minimum: 5 - 2 = 3.
  fixed(FBread, place, "5", "0");
  fixed(FMilk, milkPlace, "5", "8");
  // Water holds 3 at P2, above its minimum 2, so it gets no line.
  fixed(FWater, other, "2", "4");
  Move(FBread, 0, place, "2");
  Move(FBread, 0, other, "10");
  // Bread is taken from S1 in storage although P2 in the picking zone holds 10.
  Move(FBread, 0, store, "10");
  // Milk's target is its maximum 8, so 6 are wanted. The only other milk lies at P2 in the picking
  // zone, 4 of it, and those 4 are used.
  Move(FMilk, 0, milkPlace, "2", QStringLiteral("L1"), QDate(2026, 8, 1));
  Move(FMilk, 0, other, "4", QStringLiteral("L1"), QDate(2026, 8, 1));
  Move(FWater, 0, other, "3");

  const TWmsTask task = FTasks->CreateReplenishment(FAlfa, 0, QStringLiteral("Jan"));
  EXPECT_EQ(task.Kind, wtkReplenish);
  EXPECT_EQ(task.Source, wtoReplenishment);
  EXPECT_EQ(task.SourceNumber, QStringLiteral("Lokalizacje stałe"));
  // Bread 5 - 2 = 3 from storage, not from the picking zone; milk 8 - 2 = 6 of which the picking zone
  // alone holds 4, the short rest dropped.
  EXPECT_EQ(LineTexts(task), QStringList({U("Mleko 4 P2>P3 L1"), U("Chleb 3 S1>P1")}));

  // Every place at its minimum: nothing to do, nothing stored.
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_towar SET stan_min = 2"));
  const int64_t before = TaskCount();
  const TWmsTask none = FTasks->CreateReplenishment(FAlfa, 0, QStringLiteral("Jan"));
  // With nothing to refill, no row is written and the returned task keeps Id 0.
  EXPECT_EQ(none.Id, 0);
  EXPECT_TRUE(none.Lines.isEmpty());
  EXPECT_EQ(TaskCount(), before);
}

} // namespace
