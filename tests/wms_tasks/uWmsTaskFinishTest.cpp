// Finishing tasks into warehouse documents: receipts, pickings, collects and put-aways, on a real SQLite
// firm with WMS on.
#include "uWmsTaskStepTestDatabase.h"

#include "stock/uStockOrder.h"
#include "stock/uStockOrderRepository.h"

#include <gtest/gtest.h>

// Fixture for the finishing tests, built on the step test database. The registration made in SetUp
// is undone in TearDown before the base tear-down, so it does not outlive the test.
class WmsTaskFinish : public TWmsTaskStepDatabaseTest {
protected:
  void SetUp() override {
    TWmsTaskStepDatabaseTest::SetUp();
    RegisterWmsDeliveryCheck();
  }
  void TearDown() override {
    UnregisterWmsDeliveryCheck();
    TWmsTaskStepDatabaseTest::TearDown();
  }
  // A wekDone execution of the line with its own batch, expiry and move.
  void Exec(const TWmsTask& ATask, int ALine, int32_t ALocationId, const char* AQuantity, const QString& ABatch = {},
            const QDate& AExpiry = {}, int32_t AProductId = 0, int32_t AMoveId = 0) {
    TWmsTaskExecution execution;
    execution.TaskId = ATask.Id;
    // A negative ALine records the execution with line id 0, as for goods off the list; the caller
    // must then pass AProductId.
    execution.LineId = ALine < 0 ? 0 : ATask.Lines[ALine].Id;
    execution.Kind = wekDone;
    execution.ProductId = AProductId ? AProductId : ATask.Lines[ALine].ProductId;
    execution.Quantity = C(AQuantity);
    execution.Batch = ABatch;
    // An invalid date gives a null expiry, a valid one midnight of that day.
    execution.Expiry = AExpiry.isValid() ? AExpiry.startOfDay() : QDateTime();
    execution.LocationId = ALocationId;
    execution.MoveId = AMoveId;
    FTasks->InsertExecution(execution);
  }
  // Updates every wms_magazyn row at once; tests pass 0 for "no such location".
  void SetLocations(int32_t AReceiving, int32_t AShipping) {
    TDbQuery query(*FConnection, QStringLiteral("UPDATE wms_magazyn SET id_wms_lokalizacja_przyjec = :p, "
                                                "id_wms_lokalizacja_wydan = :w"));
    query.SetIntegerParam(QStringLiteral("p"), AReceiving);
    query.SetIntegerParam(QStringLiteral("w"), AShipping);
    query.ExecSQL();
  }
  // Each pair becomes one base-unit line at price 5, so one product may appear on several lines.
  TStockOrder CustomerOrder(const QList<std::pair<int32_t, const char*>>& ALines) {
    TStockOrder order = InitStockOrder(FAlfa, sokCustomer, FNow.date());
    order.Party = TStockParty::Make(0, QStringLiteral("Sklep Ala"), QString());
    for (const auto& [product, quantity] : ALines)
      order.Lines << InitStockOrderLine(product, C(quantity), C("5"), QString(), C("0"));
    FTasks->Orders().SaveOrder(order, QStringLiteral("Jan"));
    return order;
  }
  // Gives the task's state and document id as "state|document", for checks that the task stayed
  // open or got its document.
  QString Open(int32_t ATaskId) const {
    return Rows(QStringLiteral("SELECT stan, id_magazyn_dokument FROM wms_zadanie WHERE id = %1").arg(ATaskId)).join(u',');
  }
  // Documents, lines, moves, tasks and task versions, counted.
  QString Written() const {
    // The version sum counts too, so even a bumped task version would show as a write after a
    // refusal.
    return QStringLiteral("%1/%2/%3/%4/%5")
        .arg(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument")))
        .arg(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja")))
        .arg(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch")))
        .arg(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie")))
        .arg(Integer(QStringLiteral("SELECT SUM(wersja) FROM wms_zadanie")));
  }
};

TEST_F(WmsTaskFinish, ReceiptBecomesPwOrPzWithMovesAndPutAway) {
  struct TCase {
    const char* Party;
    int32_t Receiving;
    TStockDocumentKind Kind;
  };
  // The two rounds differ in party and receiving location together. The first yields a PW with no
  // source; the second a PZ whose source is the delivery number.
  for (const TCase& c : {TCase{"", 0, sdkReceipt}, TCase{"Hurtownia Nord", 1, sdkPurchase}}) {
    SCOPED_TRACE(c.Party);
    const int32_t receiving = c.Receiving ? FReceiving : 0;
    SetLocations(receiving, FShipping);
    // A fresh water product per round. Its 1.5 becomes the document price because the task line
    // for water has no price of its own.
    const int32_t water = FRows->AddProduct(FAlfa, QStringLiteral("Woda%1").arg(c.Receiving), 1, C("1.5"));
    TWmsTask task = Task(wtkReceipt);
    task.Party = TStockParty::Make(0, QString::fromUtf8(c.Party), QString());
    task.DeliveryNumber = QStringLiteral("DST/7");
    task.SourceNumber = QStringLiteral("ZD 3/2026");
    task.Priority = WmsTaskPriorityUrgent;
    TWmsTaskLine milk = Line(FMilk, "10");
    milk.Price = C("3");
    // Bread stands on a line of its own with nothing planned, as a step of goods off the list leaves it.
    task.Lines = {milk, Line(water, "5"), Line(FBread, "0")};
    task = Insert(task);
    const QString before = Written();
    // Finishing with no executions is refused before anything is written.
    EXPECT_EQ(ErrorOf([&] { FTasks->Finish(task.Id, QStringLiteral("Ewa")); }),
              U("EWmsError: W zadaniu %1 nic nie przyjęto - zeskanuj towar albo anuluj zadanie.").arg(WmsTaskNumber(task)));
    EXPECT_EQ(Written(), before);

    // 12 of milk planned 10 under batches "A" and "a" of one day, 5 of water at its own price, 4 bread unplanned.
    Exec(task, 0, 0, "7", QStringLiteral("A"), D("2026-06-30"));
    Exec(task, 0, 0, "5", QStringLiteral("a"), D("2026-06-30"));
    Exec(task, 1, 0, "5");
    Exec(task, 2, 0, "4");
    const TWmsFinishResult result = FTasks->Finish(task.Id, QStringLiteral("Ewa"));

    ASSERT_EQ(result.DocumentIds.size(), 1);
    TStockDocument document;
    ASSERT_TRUE(FRepository->FindDocument(result.DocumentIds[0], document));
    EXPECT_EQ(document.Kind, c.Kind);
    EXPECT_EQ(result.DocumentNumbers, QStringList{StockDocumentNumber(document)});
    EXPECT_EQ(document.Description, U("Przyjęcie WMS %1 (ZD 3/2026)").arg(WmsTaskNumber(task)));
    EXPECT_EQ(document.Source, c.Kind == sdkPurchase ? ssDelivery : ssNone);
    EXPECT_EQ(document.SourceNumber, c.Kind == sdkPurchase ? QStringLiteral("DST/7") : QString());
    EXPECT_EQ(document.Date, FNow.date());
    QStringList lines;
    for (const TStockLine& line : document.Lines)
      lines << QStringLiteral("%1 %2 @%3 %4 %5")
                   .arg(line.ProductId)
                   .arg(AmountText(line.Quantity), AmountText(line.Price), line.Batch, line.Expiry.toString(Qt::ISODate));
    EXPECT_EQ(lines, QStringList({QStringLiteral("%1 12 @3 A 2026-06-30").arg(FMilk),
                                  QStringLiteral("%1 5 @1.5  ").arg(water), QStringLiteral("%1 4 @0  ").arg(FBread)}));
    // Differences list only lines whose received total differs from plan: milk 10 to 12 and bread
    // 0 to 4. Water, 5 of 5, is absent.
    ASSERT_EQ(result.Differences.size(), 2);
    EXPECT_EQ(result.Differences[0].ProductId, FMilk);
    EXPECT_EQ(result.Differences[0].Planned, C("10"));
    EXPECT_EQ(result.Differences[0].Received, C("12"));
    EXPECT_EQ(result.Differences[1].ProductId, FBread);
    EXPECT_EQ(result.Differences[1].Planned, C("0"));
    EXPECT_EQ(result.Differences[1].Received, C("4"));

    // Receive moves into the receiving location only when there is one.
    const QString recv = receiving ? QString::number(receiving) : QStringLiteral("null");
    // Counts receive moves into FReceiving on this document and task: one per document line with a
    // receiving location, none without.
    const QString moves = Rows(QStringLiteral("SELECT COUNT(*) FROM wms_ruch WHERE rodzaj = %1 AND id_wms_lokalizacja_do "
                                              "= %2 AND id_magazyn_dokument = %3 AND id_wms_zadanie = %4")
                                   .arg(WmsMoveKindToDb(wmkReceive))
                                   .arg(FReceiving)
                                   .arg(document.Id)
                                   .arg(task.Id))
                              .join(QString());
    EXPECT_EQ(moves, receiving ? QStringLiteral("3") : QStringLiteral("0"));
    // Without a receiving location the document gets no ledger moves at all.
    EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch WHERE id_magazyn_dokument = %1").arg(document.Id)),
              receiving ? 3 : 0);

    // The put-away made by the finishing inherits parent, document, priority and party, and starts
    // new. Each of its three lines leads from the receiving location (0 when none) to a proposed
    // place.
    TWmsTask putAway;
    ASSERT_TRUE(FTasks->FindTask(result.PutAwayTaskId, putAway));
    EXPECT_EQ(putAway.Kind, wtkPutAway);
    EXPECT_EQ(result.PutAwayTaskNumber, WmsTaskNumber(putAway));
    EXPECT_EQ(putAway.ParentTaskId, task.Id);
    EXPECT_EQ(putAway.Source, wtoDocument);
    EXPECT_EQ(putAway.SourceId, document.Id);
    EXPECT_EQ(putAway.Priority, WmsTaskPriorityUrgent);
    EXPECT_EQ(putAway.Party.Name, task.Party.Name);
    EXPECT_EQ(putAway.State, wtsNew);
    ASSERT_EQ(putAway.Lines.size(), 3);
    for (const TWmsTaskLine& line : putAway.Lines) {
      EXPECT_EQ(line.FromLocationId, receiving);
      EXPECT_NE(line.ToLocationId, 0);
    }
    EXPECT_EQ(putAway.Lines[0].Batch, QStringLiteral("A"));
    EXPECT_EQ(Open(task.Id), QStringLiteral("%1|%2").arg(WmsTaskStateToDb(wtsDone)).arg(document.Id));
    (void)recv;
  }
}

TEST_F(WmsTaskFinish, ReceiptPzRealisesSupplierOrders) {
  TStockOrder order = InitStockOrder(FAlfa, sokSupplier, FNow.date());
  order.Party = TStockParty::Make(0, QStringLiteral("Hurtownia Nord"), QString());
  order.Lines << InitStockOrderLine(FBread, C("10"), C("2"), QString(), C("0"));
  FTasks->Orders().SaveOrder(order, QStringLiteral("Jan"));
  TWmsReceiptRequest request = DefaultReceiptRequest();
  request.OrderId = order.Id;
  request.Party = order.Party;
  const TWmsTask task = FTasks->CreateReceipt(FAlfa, request, QStringLiteral("Jan"));
  Exec(task, 0, 0, "6");
  const TWmsFinishResult result = FTasks->Finish(task.Id, QStringLiteral("Ewa"));
  // The warning names the supplier order the PZ realises; 6 of its 10 are then marked realised.
  EXPECT_EQ(result.Warnings, QStringList{U("Realizuje: %1.").arg(StockOrderNumber(order))});
  TStockOrder after;
  FTasks->Orders().FindOrder(order.Id, after);
  EXPECT_EQ(after.Lines[0].Realized, C("6"));
}

TEST_F(WmsTaskFinish, PickingIssuesOneWzPerOrderWithTakeOuts) {
  Receipt({{FBread, "30"}});
  Move(FBread, 0, FA, "30");
  const TStockOrder first = CustomerOrder({{FBread, "5"}, {FBread, "5"}});
  const TStockOrder second = CustomerOrder({{FBread, "4"}});
  const TWmsTask task = FTasks->CreatePicking(FAlfa, 0, {first.Id, second.Id}, QStringLiteral("Jan"));
  for (const TWmsTaskLine& line : task.Lines) {
    EXPECT_EQ(line.ToLocationId, FShipping);
    // Each picked line goes to FShipping.
    EXPECT_TRUE(FSteps->Confirm(Step(task, QStringLiteral("A-01"), QString(), "0", line.Id)).Success);
  }
  // The shipping location changes after the picks: the take-outs still leave from where the picks put the goods.
  SetLocations(FReceiving, FB);
  // 2 more picked beyond the orders, without a move.
  Exec(task, 0, FA, "2");

  // With the packing check on, nothing packed stops the finishing before anything is written.
  SqlExecute(*FConnection, QStringLiteral("UPDATE wms_magazyn SET kontrola_pakowania = 1"), {});
  const QString before = Written();
  EXPECT_EQ(ErrorOf([&] { FTasks->Finish(task.Id, QStringLiteral("Ewa")); }),
            U("EWmsError: Kontrola pakowania - zebrane i spakowane towary różnią się: %1.")
                .arg(FTasks->PackingDifferences(FTasks->RequireTask(task.Id)).join(QStringLiteral("; "))));
  EXPECT_EQ(Written(), before);
  SqlExecute(*FConnection, QStringLiteral("UPDATE wms_magazyn SET kontrola_pakowania = 0"), {});

  const TWmsFinishResult result = FTasks->Finish(task.Id, QStringLiteral("Ewa"));
  // One WZ per order, in order of the task. The first WZ sums both 5-lines into -10.
  ASSERT_EQ(result.DocumentIds.size(), 2);
  EXPECT_EQ(result.Warnings, QStringList{U("Zebrano więcej niż pozostało w zamówieniach (2) - nadwyżka została w "
                                           "lokalizacji wydań.")});
  TStockDocument wz;
  ASSERT_TRUE(FRepository->FindDocument(result.DocumentIds[0], wz));
  EXPECT_EQ(wz.Kind, sdkSale);
  EXPECT_EQ(wz.OrderId, first.Id);
  EXPECT_EQ(ProductQuantityInLines(wz.Lines, FBread), C("-10"));
  ASSERT_TRUE(FRepository->FindDocument(result.DocumentIds[1], wz));
  EXPECT_EQ(wz.OrderId, second.Id);
  EXPECT_EQ(ProductQuantityInLines(wz.Lines, FBread), C("-4"));
  // Each order is linked to its own WZ in wms_zadanie_zamowienie.
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_zamowienie, id_magazyn_dokument FROM wms_zadanie_zamowienie WHERE "
                                "id_wms_zadanie = %1 ORDER BY id")
                     .arg(task.Id)),
            QStringList({QStringLiteral("%1|%2").arg(first.Id).arg(result.DocumentIds[0]),
                         QStringLiteral("%1|%2").arg(second.Id).arg(result.DocumentIds[1])}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_wms_lokalizacja_z, id_magazyn_dokument, SUM(ilosc) FROM wms_ruch WHERE "
                                "rodzaj = %1 GROUP BY id_wms_lokalizacja_z, id_magazyn_dokument ORDER BY 2")
                     .arg(WmsMoveKindToDb(wmkTakeOut))),
            QStringList({QStringLiteral("%1|%2|10").arg(FShipping).arg(result.DocumentIds[0]),
                         QStringLiteral("%1|%2|4").arg(FShipping).arg(result.DocumentIds[1])}));
  // The task records the first WZ as its document.
  EXPECT_EQ(Open(task.Id), QStringLiteral("%1|%2").arg(WmsTaskStateToDb(wtsDone)).arg(result.DocumentIds[0]));
  EXPECT_TRUE(FWms->GetReconciliation(FAlfa, 0, true).isEmpty());
}

TEST_F(WmsTaskFinish, PickingWithoutMovesTakesOutFromPickedLocations) {
  // With no shipping location the picking lines have no destination, so the goods stay where they
  // were picked.
  SetLocations(FReceiving, 0);
  Receipt({{FBread, "10"}});
  Move(FBread, 0, FA, "6");
  Move(FBread, 0, FB, "4");
  const TStockOrder order = CustomerOrder({{FBread, "8"}});
  const TWmsTask task = FTasks->CreatePicking(FAlfa, 0, {order.Id}, QStringLiteral("Jan"));
  for (const TWmsTaskLine& line : task.Lines) {
    EXPECT_EQ(line.ToLocationId, 0);
    FSteps->Confirm(Step(task, line.FromCode, QString(), "0", line.Id));
  }
  // A shipping location set after the picks changes nothing: the goods lie where they were picked.
  SetLocations(FReceiving, FShipping);
  const TWmsFinishResult result = FTasks->Finish(task.Id, QStringLiteral("Ewa"));
  ASSERT_EQ(result.DocumentIds.size(), 1);
  EXPECT_TRUE(result.Warnings.isEmpty());
  // No take-out comes from FShipping; the 8 leave from FA and FB, as the sum on the WZ shows.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch WHERE rodzaj = %1 AND id_wms_lokalizacja_z = %2")
                        .arg(WmsMoveKindToDb(wmkTakeOut))
                        .arg(FShipping)),
            0);
  EXPECT_EQ(Amount(QStringLiteral("SELECT SUM(ilosc) FROM wms_ruch WHERE rodzaj = %1 AND id_magazyn_dokument = %2")
                       .arg(WmsMoveKindToDb(wmkTakeOut))
                       .arg(result.DocumentIds[0])),
            C("8"));
  EXPECT_TRUE(FWms->GetReconciliation(FAlfa, 0, true).isEmpty());
}

TEST_F(WmsTaskFinish, PickingRefusalsLeaveTaskOpen) {
  Receipt({{FBread, "10"}});
  Move(FBread, 0, FA, "10");
  const TStockOrder order = CustomerOrder({{FBread, "5"}});
  const TWmsTask task = FTasks->CreatePicking(FAlfa, 0, {order.Id}, QStringLiteral("Jan"));
  EXPECT_EQ(ErrorOf([&] { FTasks->Finish(task.Id, QStringLiteral("Ewa")); }),
            U("EWmsError: W zadaniu %1 nic nie zebrano - anuluj zadanie albo zbierz towar.").arg(WmsTaskNumber(task)));
  // A pick without a move at a location that holds nothing: the ledger refuses the take-out, no WZ stays.
  SetLocations(FReceiving, 0);
  // All bread lies at FA, so a take-out from FB has nothing to take. This only checks that
  // finishing fails, whatever the ledger's wording, and that the task stays open with no document.
  Exec(task, 0, FB, "5");
  const QString before = Written();
  EXPECT_NE(ErrorOf([&] { FTasks->Finish(task.Id, QStringLiteral("Ewa")); }), QStringLiteral("(none)"));
  EXPECT_EQ(Written(), before);
  EXPECT_EQ(Open(task.Id), QStringLiteral("%1|null").arg(WmsTaskStateToDb(task.State)));
  // Orders realised meanwhile.
  FTasks->Orders().SetCancelled(order.Id, true, QStringLiteral("Jan"));
  EXPECT_EQ(ErrorOf([&] { FTasks->Finish(task.Id, QStringLiteral("Ewa")); }),
            U("EWmsError: Zamówienia kompletacji są już zrealizowane - brak pozycji do wydania."));
  EXPECT_EQ(Written(), before);
}

TEST_F(WmsTaskFinish, CollectSettlesBatchesAndWarns) {
  // Two receipts of milk in two batches; an RW of 3 issued by FEFO.
  TStockDocument pw = InitStockDocument(FAlfa, sdkReceipt, FNow.date());
  FRepository->SaveDocument(pw, QStringLiteral("Jan"));
  QList<int32_t> receiptLines;
  for (const auto& [batch, expiry] : {std::pair{"L1", "2026-05-01"}, std::pair{"L2", "2026-07-01"}}) {
    TStockLine line = InitStockLine(FMilk, C("5"), C("2"), slrItem);
    FRepository->SaveLine(pw.Id, line, QStringLiteral("Jan"));
    FRepository->SetLineBatch(line.Id, QString::fromLatin1(batch), D(expiry), 0, QStringLiteral("Jan"));
    receiptLines << line.Id;
  }
  TStockDocument rw = InitStockDocument(FAlfa, sdkIssue, FNow.date());
  FRepository->SaveDocument(rw, QStringLiteral("Jan"));
  TStockLine issue = InitStockLine(FMilk, C("3"), C("0"), slrItem);
  FRepository->SaveLine(rw.Id, issue, QStringLiteral("Jan"));

  struct TCase {
    QStringList Batches;
    int32_t BatchLine; // expected on the RW line afterwards
    bool Warned;
  };
  // Picking 1 of L1 and 1 of L2 leaves the RW line unbound, warns about FEFO, and leaves 1 of 3
  // undone. Picking all 3 from L2 binds the line to L2's receipt line with no warning.
  for (const TCase& c : {TCase{{QStringLiteral("L1"), QStringLiteral("L2")}, 0, true},
                         TCase{{QStringLiteral("L2")}, receiptLines[1], false}}) {
    SCOPED_TRACE(c.Batches.join(u',').toStdString());
    TWmsTask task = Task(wtkCollect);
    task.Source = wtoDocument;
    task.SourceId = rw.Id;
    task.Lines = {Line(FMilk, "3")};
    task = Insert(task);
    for (const QString& batch : c.Batches)
      Exec(task, 0, FA, c.Batches.size() == 1 ? "3" : "1", batch,
           batch == QStringLiteral("L1") ? D("2026-05-01") : D("2026-07-01"));
    const TWmsFinishResult result = FTasks->Finish(task.Id, QStringLiteral("Ewa"));
    // A collect writes no new document; it reports the RW it settles.
    EXPECT_EQ(result.DocumentIds, QList<int32_t>{rw.Id});
    TStockDocument after;
    FRepository->FindDocument(rw.Id, after);
    EXPECT_EQ(after.Lines[0].BatchLineId, c.BatchLine);
    QStringList expected;
    if (c.Warned) {
      expected << U("Towar (id %1) zebrano z kilku partii - partie dokumentu %2 zostają według FEFO.")
                      .arg(FMilk)
                      .arg(StockDocumentNumber(rw));
      expected << U("Niewykonane pozycje: 1 (zostają w uzgodnieniu WMS).");
    }
    EXPECT_EQ(result.Warnings, expected);
    // Executions without moves leave wms_ruch empty in both rounds.
    EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch")), 0);
  }

  // A deleted document and lines left undone.
  TWmsTask gone = Task(wtkCollect);
  gone.Source = wtoDocument;
  gone.SourceId = rw.Id + 100;
  gone.Lines = {Line(FMilk, "10")};
  gone = Insert(gone);
  Exec(gone, 0, FA, "7", QStringLiteral("L1"), D("2026-05-01"));
  // With the RW gone nothing is settled. The warnings report that and the 10 - 7 = 3 undone.
  const TWmsFinishResult result = FTasks->Finish(gone.Id, QStringLiteral("Ewa"));
  EXPECT_TRUE(result.DocumentIds.isEmpty());
  EXPECT_EQ(result.Warnings,
            QStringList({U("Dokument zadania został usunięty - zebrany towar zostaje poza lokalizacjami."),
                         U("Niewykonane pozycje: 3 (zostają w uzgodnieniu WMS).")}));
}

TEST_F(WmsTaskFinish, PutAwayAndReplenishmentWarnAboutUndoneLines) {
  // For both kinds 4 of 4 and 3 of 6 are done, giving 3 undone, no document and a done task.
  for (TWmsTaskKind kind : {wtkPutAway, wtkReplenish}) {
    TWmsTask task = Stored(kind, {Line(FBread, "4", FReceiving, FA), Line(FMilk, "6", FReceiving, FA)});
    Exec(task, 0, FReceiving, "4");
    Exec(task, 1, FReceiving, "3");
    const TWmsFinishResult result = FTasks->Finish(task.Id, QStringLiteral("Ewa"));
    EXPECT_EQ(result.Warnings, QStringList{U("Niewykonane pozycje: 3 (zostają w uzgodnieniu WMS).")});
    EXPECT_TRUE(result.DocumentIds.isEmpty());
    TWmsTask after;
    FTasks->FindTask(task.Id, after);
    EXPECT_EQ(after.State, wtsDone);
    EXPECT_TRUE(after.FinishedAt.isValid());
    // A second finishing of the done task is refused; only the fixed start of the message is
    // compared.
    EXPECT_EQ(ErrorOf([&] { FTasks->Finish(task.Id, QStringLiteral("Ewa")); }).left(19), U("EWmsError: Zadanie "));
  }
}

TEST_F(WmsTaskFinish, ReceiptOfAPurchaseInvoiceSplitsItsBatches) {
  TStockPurchase invoice;
  invoice.Id = 41;
  invoice.Number = QStringLiteral("FV 12/03/2026");
  invoice.Supplier = QStringLiteral("Hurtownia Nord");
  for (const auto& [product, quantity] : {std::pair{FMilk, "6"}, std::pair{FBread, "3"}}) {
    TStockPurchaseLine line;
    line.Position = static_cast<int>(invoice.Lines.size()) + 1;
    line.ProductId = product;
    line.Quantity = C(quantity);
    line.NetPrice = C("2.5");
    invoice.Lines << line;
  }
  TWmsReceiptRequest request = DefaultReceiptRequest();
  request.Purchase = invoice;
  const TWmsTask task = FTasks->CreateReceipt(FAlfa, request, QStringLiteral("Jan"));
  ASSERT_EQ(task.Lines.size(), 2);
  // Milk 6 is split into 3 of A with expiry, 2 of B without, and 1 with no batch. Each becomes its
  // own PZ line, followed by bread's.
  Exec(task, 0, 0, "3", QStringLiteral("A"), D("2026-06-30"));
  Exec(task, 0, 0, "2", QStringLiteral("B"));
  Exec(task, 0, 0, "1");
  Exec(task, 1, 0, "3");
  const TWmsFinishResult result = FTasks->Finish(task.Id, QStringLiteral("Ewa"));
  ASSERT_EQ(result.DocumentIds.size(), 1);
  TStockDocument document;
  ASSERT_TRUE(FRepository->FindDocument(result.DocumentIds[0], document));
  EXPECT_EQ(document.Kind, sdkPurchase);
  EXPECT_EQ(document.Source, ssPurchaseInvoice);
  EXPECT_EQ(document.SourceId, 41);
  QStringList lines;
  for (const TStockLine& line : document.Lines)
    lines << QStringLiteral("%1 %2 %3 %4")
                 .arg(line.ProductId)
                 .arg(AmountText(line.Quantity), line.Batch, line.Expiry.toString(Qt::ISODate));
  EXPECT_EQ(lines, QStringList({QStringLiteral("%1 3 A 2026-06-30").arg(FMilk), QStringLiteral("%1 2 B ").arg(FMilk),
                                QStringLiteral("%1 1  ").arg(FMilk), QStringLiteral("%1 3  ").arg(FBread)}));
  // One receive move per document line, four in all.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch WHERE rodzaj = %1 AND id_magazyn_dokument = %2")
                        .arg(WmsMoveKindToDb(wmkReceive))
                        .arg(document.Id)),
            4);
}

// A firm's goods through receipt, put-away, picking, collect and finishing, with and without receiving and
// shipping locations: the ledger ends in balance with the book stock.
TEST_F(WmsTaskFinish, TheTaskFlowEndToEndEndsInBalance) {
  // Created in the first round and reused in the second, so the place keeps what the first round
  // left.
  int32_t place = 0;
  for (const bool locations : {true, false}) {
    SCOPED_TRACE(locations);
    SetLocations(locations ? FReceiving : 0, locations ? FShipping : 0);
    // A supplier order received in steps and finished into a PZ with its put-away task.
    TStockOrder supplierOrder = InitStockOrder(FAlfa, sokSupplier, FNow.date());
    supplierOrder.Party = TStockParty::Make(0, QStringLiteral("Hurtownia Nord"), QString());
    supplierOrder.Lines << InitStockOrderLine(FBread, C("20"), C("2"), QString(), C("0"));
    FTasks->Orders().SaveOrder(supplierOrder, QStringLiteral("Jan"));
    TWmsReceiptRequest request = DefaultReceiptRequest();
    request.OrderId = supplierOrder.Id;
    request.Party = supplierOrder.Party;
    request.DeliveryNumber = QStringLiteral("DST/1");
    const TWmsTask receipt = FTasks->CreateReceipt(FAlfa, request, QStringLiteral("Jan"));
    // Two steps by product name alone, 12 and 8, receive the whole 20 ordered.
    EXPECT_TRUE(FSteps->Confirm(Step(receipt, QString(), QStringLiteral("Chleb"), "12")).Success);
    EXPECT_TRUE(FSteps->Confirm(Step(receipt, QString(), QStringLiteral("Chleb"), "8")).Success);
    const TWmsFinishResult received = FTasks->Finish(receipt.Id, QStringLiteral("Ewa"));
    ASSERT_EQ(received.DocumentIds.size(), 1);
    TStockDocument pz;
    FRepository->FindDocument(received.DocumentIds[0], pz);
    EXPECT_EQ(pz.Kind, sdkPurchase);
    TWmsTask putAway;
    ASSERT_TRUE(FTasks->FindTask(received.PutAwayTaskId, putAway));
    for (const TWmsTaskLine& line : putAway.Lines) {
      // Goes to the proposed place, unless there is none or it is the source location; then "A-01"
      // is used.
      const QString target = line.ToLocationId != 0 && line.ToLocationId != line.FromLocationId ? line.ToCode
                                                                                               : QStringLiteral("A-01");
      EXPECT_TRUE(FSteps->Confirm(Step(putAway, target, QString(), "0", line.Id)).Success);
    }
    EXPECT_TRUE(FTasks->Finish(putAway.Id, QStringLiteral("Ewa")).Warnings.isEmpty());
    // After each stage the WMS ledger must match book stock and have no document gaps.
    EXPECT_TRUE(FWms->GetReconciliation(FAlfa, 0, true).isEmpty());
    EXPECT_TRUE(FWms->GetDocumentGaps(FAlfa, 0).isEmpty());

    // A customer order picked and finished into its WZ with take-outs.
    const TStockOrder order = CustomerOrder({{FBread, "7"}});
    const TWmsTask picking = FTasks->CreatePicking(FAlfa, 0, {order.Id}, QStringLiteral("Jan"));
    for (const TWmsTaskLine& line : picking.Lines)
      EXPECT_TRUE(FSteps->Confirm(Step(picking, line.FromCode, QString(), "0", line.Id)).Success);
    const TWmsFinishResult issued = FTasks->Finish(picking.Id, QStringLiteral("Ewa"));
    EXPECT_EQ(issued.DocumentIds.size(), 1);
    EXPECT_TRUE(FWms->GetReconciliation(FAlfa, 0, true).isEmpty());

    // An RW collected from the locations.
    TStockDocument rw = InitStockDocument(FAlfa, sdkIssue, FNow.date());
    FRepository->SaveDocument(rw, QStringLiteral("Jan"));
    TStockLine line = InitStockLine(FBread, C("3"), C("0"), slrItem);
    FRepository->SaveLine(rw.Id, line, QStringLiteral("Jan"));
    const TWmsTask collect = FTasks->CreateCollect(FAlfa, 0, rw.Id, QStringLiteral("Jan"));
    for (const TWmsTaskLine& l : collect.Lines)
      EXPECT_TRUE(FSteps->Confirm(Step(collect, l.FromCode, QString(), "0", l.Id)).Success);
    EXPECT_TRUE(FTasks->Finish(collect.Id, QStringLiteral("Ewa")).Warnings.isEmpty());
    EXPECT_TRUE(FWms->GetReconciliation(FAlfa, 0, true).isEmpty());
    EXPECT_TRUE(FWms->GetDocumentGaps(FAlfa, 0).isEmpty());

    // A fixed place below its minimum refilled.
    if (place == 0) {
      place = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("C-01"));
      FWmsRows->AddProductPlace(FAlfa, FBread, 0, place);
    }
    // Stock to refill from, put away in B-01.
    const int32_t stock = Receipt({{FBread, "5"}});
    Move(FBread, 0, FB, "5", QString(), QDate(), stock);
    // One more than the place holds now (in the second round the put-away filled it first).
    Currency level = C("1");
    for (const TWmsStockItem& item : FWms->GetStock(FAlfa, 0, place, FBread)) level += item.Quantity;
    FConnection->ExecSQL(QStringLiteral("UPDATE wms_towar SET stan_min = %1, stan_max = %1").arg(AmountText(level)));
    const TWmsTask replenish = FTasks->CreateReplenishment(FAlfa, 0, QStringLiteral("Jan"));
    ASSERT_NE(replenish.Id, 0);
    for (const TWmsTaskLine& l : replenish.Lines)
      EXPECT_TRUE(FSteps->Confirm(Step(replenish, l.FromCode, QString(), "0", l.Id)).Success);
    EXPECT_TRUE(FTasks->Finish(replenish.Id, QStringLiteral("Ewa")).Warnings.isEmpty());
    Currency atPlace;
    for (const TWmsStockItem& item : FWms->GetStock(FAlfa, 0, place, FBread)) atPlace += item.Quantity;
    // After finishing, the place holds exactly the new minimum.
    EXPECT_EQ(atPlace, level);
    EXPECT_TRUE(FWms->GetReconciliation(FAlfa, 0, true).isEmpty());
    EXPECT_TRUE(FWms->GetDocumentGaps(FAlfa, 0).isEmpty());
  }
}

TEST_F(WmsTaskFinish, PickingOfBatchGoodsIssuesThePickedBatches) {
  TStockDocument pw = InitStockDocument(FAlfa, sdkReceipt, FNow.date());
  FRepository->SaveDocument(pw, QStringLiteral("Jan"));
  QList<int32_t> receiptLines;
  for (const auto& [batch, expiry] : {std::pair{"L1", "2026-05-01"}, std::pair{"L2", "2026-07-01"}}) {
    TStockLine line = InitStockLine(FMilk, C("5"), C("2"), slrItem);
    FRepository->SaveLine(pw.Id, line, QStringLiteral("Jan"));
    FRepository->SetLineBatch(line.Id, QString::fromLatin1(batch), D(expiry), 0, QStringLiteral("Jan"));
    receiptLines << line.Id;
  }
  // The later batch lies in A, the earlier in B; the picker takes 2 of the later one only.
  Move(FMilk, 0, FA, "5", QStringLiteral("L2"), D("2026-07-01"), pw.Id);
  Move(FMilk, 0, FB, "5", QStringLiteral("L1"), D("2026-05-01"), pw.Id);
  const TStockOrder order = CustomerOrder({{FMilk, "2"}});
  // The task is stored directly with a line from FA to FShipping for L2, and its order link is
  // inserted by hand.
  TWmsTask task = Stored(wtkPicking, {Line(FMilk, "2", FA, FShipping, QStringLiteral("L2"), D("2026-07-01"))});
  SqlExecute(*FConnection, QStringLiteral("INSERT INTO wms_zadanie_zamowienie (id_wms_zadanie, id_zamowienie) VALUES "
                                          "(:t, :o)"),
             {{"t", task.Id}, {"o", order.Id}});
  // Reread so the in-memory task matches the stored rows, the order link included.
  FTasks->FindTask(task.Id, task);
  ASSERT_TRUE(FSteps->Confirm(Step(task, QStringLiteral("A-01"), QString(), "0", task.Lines[0].Id)).Success);
  const TWmsFinishResult result = FTasks->Finish(task.Id, QStringLiteral("Ewa"));
  ASSERT_EQ(result.DocumentIds.size(), 1);
  QStringList uses;
  for (const TStockBatchUse& use : FRepository->GetLineBatches(result.DocumentIds[0]))
    uses << QStringLiteral("%1 %2").arg(use.SourceLineId).arg(AmountText(use.Quantity));
  // The WZ's batch use points at L2's receipt line, the batch picked, for 2.
  EXPECT_EQ(uses, QStringList{QStringLiteral("%1 2").arg(receiptLines[1])});
  // The single take-out leaves FShipping with batch L2.
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_wms_lokalizacja_z, partia, ilosc FROM wms_ruch WHERE rodzaj = %1")
                     .arg(WmsMoveKindToDb(wmkTakeOut))),
            QStringList{QStringLiteral("%1|L2|2").arg(FShipping)});
  EXPECT_TRUE(FWms->GetReconciliation(FAlfa, 0, true).isEmpty());
}

TEST_F(WmsTaskFinish, CollectTurnsARefusedBatchChoiceIntoAWarning) {
  const int32_t bread = Receipt({{FBread, "4"}});
  TStockDocument pw = InitStockDocument(FAlfa, sdkReceipt, FNow.date());
  FRepository->SaveDocument(pw, QStringLiteral("Jan"));
  TStockLine milk = InitStockLine(FMilk, C("5"), C("2"), slrItem);
  FRepository->SaveLine(pw.Id, milk, QStringLiteral("Jan"));
  FRepository->SetLineBatch(milk.Id, QStringLiteral("L1"), D("2026-05-01"), 0, QStringLiteral("Jan"));
  TStockDocument rw = InitStockDocument(FAlfa, sdkIssue, FNow.date());
  FRepository->SaveDocument(rw, QStringLiteral("Jan"));
  TStockLine issue = InitStockLine(FMilk, C("2"), C("0"), slrItem);
  FRepository->SaveLine(rw.Id, issue, QStringLiteral("Jan"));
  // The batch layer points at a receipt line of another product.
  SqlExecute(*FConnection,
             QStringLiteral("UPDATE magazyn_partia SET id_pozycja_przychodu = (SELECT MIN(id) FROM magazyn_pozycja WHERE "
                            "id_magazyn_dokument = :d) WHERE id_towar = :t"),
             {{"d", bread}, {"t", FMilk}});
  TWmsTask task = Task(wtkCollect);
  task.Source = wtoDocument;
  task.SourceId = rw.Id;
  task.Lines = {Line(FMilk, "2")};
  task = Insert(task);
  Exec(task, 0, FA, "2", QStringLiteral("L1"), D("2026-05-01"));
  const TWmsFinishResult result = FTasks->Finish(task.Id, QStringLiteral("Ewa"));
  // The refusal becomes a warning carrying its message; the task is still finished as done.
  EXPECT_EQ(result.Warnings, QStringList{U("Nie wskazano partii w dokumencie: Wskazana partia nie jest przychodem tego "
                                           "towaru - wybierz partię z listy.")});
  TWmsTask after;
  FTasks->FindTask(task.Id, after);
  EXPECT_EQ(after.State, wtsDone);
}
