// Pick candidates net of the reservations of open pick-type tasks, put-away proposals and the gaps of
// one document, on a real SQLite file.
#include "uWmsTaskTestDatabase.h"

namespace {

// Five zones of the main warehouse, later checked as storage (SKL), picking (KOM) and quarantine
// (KWA) kinds, plus receiving and shipping zones. The settings name R and S, which have no zone,
// as the warehouse's receiving and shipping locations.
class WmsTaskCandidates : public TWmsTaskDatabaseTest {
protected:
  void SetUp() override {
    TWmsTaskDatabaseTest::SetUp();
    FStorage = FWmsRows->AddZone(FAlfa, 0, QStringLiteral("SKL"), 2);
    FPicking = FWmsRows->AddZone(FAlfa, 0, QStringLiteral("KOM"), 3);
    FQuarantine = FWmsRows->AddZone(FAlfa, 0, QStringLiteral("KWA"), 5);
    FReceivingZone = FWmsRows->AddZone(FAlfa, 0, QStringLiteral("PRZ"), 1);
    FShippingZone = FWmsRows->AddZone(FAlfa, 0, QStringLiteral("WYD"), 4);
    FReceiving = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("R"));
    FShipping = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("S"));
    FWmsRows->AddSettings(FAlfa, 0, true, FReceiving, FShipping);
  }

  // A location of the main warehouse (0) with no barcode.
  int32_t Location(const char* ACode, int32_t AZoneId, bool AActive = true, bool ABlocked = false) {
    return FWmsRows->AddLocation(FAlfa, 0, QString::fromLatin1(ACode), AZoneId, QString(), AActive, ABlocked);
  }
  // Child tables are deleted before wms_zadanie so that each case starts with no tasks at all.
  void ClearTasks() {
    for (const char* table : {"wms_zadanie_wykonanie", "wms_zadanie_pozycja", "wms_zadanie_zamowienie", "wms_zadanie"})
      FConnection->ExecSQL(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
  }

  const QDate FExpiry{2026, 12, 31};
  int32_t FStorage = 0, FPicking = 0, FQuarantine = 0, FReceivingZone = 0, FShippingZone = 0;
  int32_t FReceiving = 0, FShipping = 0;
};

TEST_F(WmsTaskCandidates, OpenPickTypeTasksReserveWhatTheirLinesStillTake) {
  const int32_t a = Location("A", FStorage);
  // A holds 12 - 2 = 10 of L1. The value returned by the outgoing move is later passed to Execute
  // to tie a "done with moves" execution to it.
  Move(FMilk, 0, a, "12", QStringLiteral("L1"), FExpiry);
  const int32_t out = Move(FMilk, a, 0, "2", QStringLiteral("L1"), FExpiry);
  const struct {
    const char* Name;
    TWmsTaskKind Kind;
    TWmsTaskState State;
    TWmsTaskLineState LineState;
    bool Source;
    const char* Batch;
    const char* Planned;
    const char* Moved;   // done with a move
    const char* Unmoved; // done without a move
    // Expected "code:quantity" of the single candidate.
    const char* Expected; // empty: no candidate
  } cases[] = {
      {"done with moves", wtkPicking, wtsNew, wlsOpen, true, "L1", "6", "2", nullptr, "A:6"},
      {"another batch", wtkPicking, wtsNew, wlsOpen, true, "L2", "6", nullptr, nullptr, "A:10"},
      {"the same batch spelled otherwise", wtkPicking, wtsAssigned, wlsOpen, true, " l1 ", "4", nullptr, nullptr, "A:6"},
      {"cancelled task", wtkPicking, wtsCancelled, wlsOpen, true, "L1", "6", nullptr, nullptr, "A:10"},
      {"done task", wtkPicking, wtsDone, wlsOpen, true, "L1", "6", nullptr, "3", "A:10"},
      {"receipt", wtkReceipt, wtsInProgress, wlsOpen, true, "L1", "6", nullptr, nullptr, "A:10"},
      {"put-away", wtkPutAway, wtsNew, wlsOpen, true, "L1", "6", nullptr, nullptr, "A:10"},
      {"short line", wtkPicking, wtsNew, wlsShort, true, "L1", "6", nullptr, nullptr, "A:10"},
      {"done line", wtkPicking, wtsNew, wlsDone, true, "L1", "6", nullptr, nullptr, "A:10"},
      {"line without source", wtkPicking, wtsNew, wlsOpen, false, "L1", "6", nullptr, nullptr, "A:10"},
      {"replenishment", wtkReplenish, wtsAssigned, wlsOpen, true, "L1", "3", nullptr, nullptr, "A:7"},
      {"collect", wtkCollect, wtsPaused, wlsOpen, true, "L1", "3", nullptr, nullptr, "A:7"},
      {"fully reserved", wtkPicking, wtsInProgress, wlsOpen, true, "L1", "10", nullptr, nullptr, ""},
      {"over-reserved", wtkPicking, wtsInProgress, wlsOpen, true, "L1", "12", nullptr, nullptr, ""},
      // Picked in full but not moved yet: the goods still stand in A.
      {"picked, not moved", wtkPicking, wtsInProgress, wlsDone, true, "L1", "4", nullptr, "4", "A:6"},
      {"picked in part, not moved", wtkPicking, wtsInProgress, wlsOpen, true, "L1", "4", nullptr, "1", "A:6"},
      {"a collect's pick", wtkCollect, wtsInProgress, wlsDone, true, "L1", "4", nullptr, "4", "A:10"},
  };
  for (const auto& c : cases) {
    ClearTasks();
    TWmsTask task = Task(c.Kind);
    task.State = c.State;
    TWmsTaskLine line = Line(FMilk, c.Planned);
    line.FromLocationId = c.Source ? a : 0;
    line.Batch = QString::fromLatin1(c.Batch);
    // One hour past midnight of FExpiry still matches the ledger's expiry, so expiry is compared
    // by day.
    line.Expiry = FExpiry.startOfDay().addSecs(3600);
    line.State = c.LineState;
    task.Lines = {line};
    task = Insert(task);
    if (c.Moved) Execute(task, 0, a, c.Moved, out);
    if (c.Unmoved) Execute(task, 0, a, c.Unmoved);
    const QString expected = QString::fromLatin1(c.Expected);
    EXPECT_EQ(CandidateTexts(FTasks->PickCandidates(FAlfa, 0, FMilk, {})),
              expected.isEmpty() ? QStringList() : QStringList({expected}))
        << c.Name;
  }
  // Another warehouse's and another firm's tasks reserve nothing here.
  ClearTasks();
  // A second warehouse, M2, of the same firm. A task there must not reserve stock of the main
  // warehouse.
  const int32_t store = FRows->AddWarehouse(FAlfa, QStringLiteral("M2"));
  TWmsTask elsewhere = Task(wtkPicking, FAlfa, store);
  TWmsTaskLine line = Line(FMilk, "5");
  line.FromLocationId = a;
  line.Batch = QStringLiteral("L1");
  line.Expiry = FExpiry.startOfDay();
  elsewhere.Lines = {line};
  Insert(elsewhere);
  // Reservations are filtered by firm and warehouse: the M2 line shows only under M2.
  EXPECT_TRUE(FTasks->OpenPickReservations(FAlfa, 0, FMilk).isEmpty());
  EXPECT_EQ(FTasks->OpenPickReservations(FAlfa, store, FMilk).size(), 1);
}

TEST_F(WmsTaskCandidates, OnlyLocationsThatMayGiveGoodsAreCandidates) {
  const int32_t a = Location("A", FStorage);
  const int32_t b = Location("B", FPicking);
  const int32_t blocked = Location("C", FStorage, true, true);
  const int32_t inactive = Location("D", FStorage, false);
  const int32_t excluded = Location("E", FStorage);
  const int32_t quarantine = Location("F", FQuarantine);
  const int32_t bare = Location("G", 0);
  const int32_t empty = Location("H", FStorage);
  // Every location gets 5 bread, H is then emptied again, and M2's own A also receives 5.
  for (const int32_t location : {FReceiving, FShipping, a, b, blocked, inactive, excluded, quarantine, bare, empty})
    Move(FBread, 0, location, "5");
  Move(FBread, empty, 0, "5");
  const int32_t store = FRows->AddWarehouse(FAlfa, QStringLiteral("M2"));
  Move(FBread, 0, FWmsRows->AddLocation(FAlfa, store, QStringLiteral("A")), "5", QString(), QDate(), 0, store);

  // E is left out by the exclusion list. R, S, the blocked C, the inactive D, the emptied H and M2
  // also drop out. Quarantine F and zone-less G remain.
  const TWmsPickCandidates candidates = FTasks->PickCandidates(FAlfa, 0, FBread, {excluded});
  EXPECT_EQ(CandidateTexts(candidates), QStringList({"A:5", "B:5", "F:5", "G:5"}));
  ASSERT_EQ(candidates.size(), 4);
  EXPECT_TRUE(candidates[0].HasZone);
  EXPECT_EQ(candidates[0].ZoneKind, wzkStorage);
  EXPECT_EQ(candidates[1].ZoneKind, wzkPicking);
  EXPECT_EQ(candidates[2].ZoneKind, wzkQuarantine);
  EXPECT_FALSE(candidates[3].HasZone);
  // The allocation then leaves the quarantine out.
  Currency missing;
  // Asking 20 from four candidates of 5 fills from three and leaves 5 missing, because the
  // quarantine candidate is skipped.
  EXPECT_EQ(TWmsAllocator::Allocate(candidates, C("20"), false, missing).size(), 3);
  EXPECT_EQ(missing, C("5"));
}

TEST_F(WmsTaskCandidates, APickWithoutShippingLocationKeepsTheGoodsReservedUntilFinished) {
  // No shipping location: picked goods stay in A in the ledger until the picking is finished.
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_magazyn SET id_wms_lokalizacja_wydan = NULL"));
  const int32_t a = Location("A", FStorage);
  const int32_t b = Location("B", FStorage);
  Move(FBread, 0, a, "10");
  Move(FBread, 0, b, "20");
  TWmsTask first = Task(wtkPicking);
  first.State = wtsInProgress;
  TWmsTaskLine line = Line(FBread, "4");
  line.FromLocationId = a;
  first.Lines = {line};
  // The first task picks 4 from A without a move and its line is set done. As in "picked, not
  // moved", A stays reserved for those 4.
  first = Insert(first);
  Execute(first, 0, a, "4");
  FTasks->SetLineState(first.Lines[0].Id, wlsDone);

  TWmsTask second = Task(wtkPicking);
  // Splitting 10 bread over the candidates takes A's free 6 (10 - 4), then 4 from B. The lambda
  // only loads the product record.
  FTasks->AddPickLines(second, [&] {
    TProduct bread;
    FRepository->FindProduct(FBread, bread);
    return bread;
  }(), C("10"), 0, 0, FTasks->PickCandidates(FAlfa, 0, FBread, {}));
  ASSERT_EQ(second.Lines.size(), 2);
  EXPECT_EQ(second.Lines[0].FromCode + u':' + AmountText(second.Lines[0].Planned), QStringLiteral("A:6"));
  EXPECT_EQ(second.Lines[1].FromCode + u':' + AmountText(second.Lines[1].Planned), QStringLiteral("B:4"));
  // Once inserted, the second task reserves 6 at A and 4 at B.
  second = Insert(second);

  // Finishing takes the goods out and closes the task: its reservation is gone.
  Move(FBread, a, 0, "4");
  // With the goods out and the first task done, only the second task's two lines reserve. A's
  // remaining 6 are fully reserved, and B offers 20 - 4 = 16.
  FTasks->InTransaction([&] { FTasks->SetTaskState(first.Id, QStringLiteral("Jan"), wtsDone, false); });
  const TWmsPickCandidates reservations = FTasks->OpenPickReservations(FAlfa, 0, FBread);
  EXPECT_EQ(CandidateTexts(reservations).size(), 2);
  EXPECT_EQ(CandidateTexts(FTasks->PickCandidates(FAlfa, 0, FBread, {})), QStringList({"B:16"}));
}

TEST_F(WmsTaskCandidates, ProposalsPreferTheFixedPlaceThenTheSameBatchThenEmptyStorage) {
  const int32_t a = Location("A", FReceivingZone);
  const int32_t b = Location("B", FPicking);
  const int32_t c = Location("C", FStorage);
  const int32_t fixed = Location("D", FStorage);
  const int32_t e = Location("E", FStorage);
  const int32_t f = Location("F", 0);
  const int32_t g = Location("G", FStorage);
  // Same-batch stock: L1 in receiving-zone A, the same batch spelled "l1 " in storage C, and L2 in
  // picking B. Bread lies in E without a batch and in zone-less F with batch X.
  Move(FMilk, 0, a, "3", QStringLiteral("L1"), FExpiry);
  Move(FMilk, 0, c, "3", QStringLiteral("l1 "), FExpiry);
  Move(FMilk, 0, b, "3", QStringLiteral("L2"), FExpiry);
  Move(FBread, 0, e, "1");
  Move(FBread, 0, f, "1", QStringLiteral("X"));
  FWmsRows->AddProductPlace(FAlfa, FMilk, 0, fixed);
  auto propose = [&](int32_t AProduct, const char* ABatch, const QDate& AExpiry) {
    return FTasks->ProposeLocation(FAlfa, 0, AProduct, QString::fromLatin1(ABatch), AExpiry);
  };
  // The fixed place D wins even for a batch nobody holds. Blocking it afterwards makes the later
  // proposals pass it over.
  EXPECT_EQ(propose(FMilk, "L9", QDate()), fixed);
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_lokalizacja SET zablokowana = 1 WHERE id = %1").arg(fixed));
  // A receiving zone's stock of the batch is passed over for the storage location of the same batch.
  EXPECT_EQ(propose(FMilk, " L1", FExpiry), c);
  // A same-batch location in the picking zone is proposed too.
  EXPECT_EQ(propose(FMilk, "L2", FExpiry), b);
  // Another expiry is another batch: the first empty storage location (D is blocked, E holds bread).
  EXPECT_EQ(propose(FMilk, "L1", FExpiry.addDays(1)), g);
  // Goods without batch and expiry go where they lie without them.
  EXPECT_EQ(propose(FBread, "", QDate()), e);
  EXPECT_EQ(propose(FBread, "X", QDate()), f);
}

TEST_F(WmsTaskCandidates, EmptyLocationsOutsideStorageAndNoneAtAll) {
  // Zones that never take goods come first in location order, then the picking zone, then none.
  Location("A", FReceivingZone);
  Location("B", FShippingZone);
  Location("C", FQuarantine);
  const int32_t d = Location("D", FPicking);
  const int32_t e = Location("E", FPicking);
  const int32_t full = Location("F", FStorage);
  Move(FBread, 0, full, "1");
  // Storage F is full and the receiving, shipping and quarantine zones are never proposed, so the
  // first empty picking location, D, comes first.
  EXPECT_EQ(FTasks->ProposeLocation(FAlfa, 0, FMilk, QStringLiteral("L1"), FExpiry), d);
  Move(FBread, 0, d, "1");
  EXPECT_EQ(FTasks->ProposeLocation(FAlfa, 0, FMilk, QStringLiteral("L1"), FExpiry), e);
  Move(FBread, 0, e, "1");
  // Once D and E hold bread, no location is left and the result is 0.
  EXPECT_EQ(FTasks->ProposeLocation(FAlfa, 0, FMilk, QStringLiteral("L1"), FExpiry), 0);
  // A location emptied again is empty once more; the receiving and shipping locations never count.
  Move(FBread, e, 0, "1");
  EXPECT_EQ(FTasks->ProposeLocation(FAlfa, 0, FMilk, QStringLiteral("L1"), FExpiry), e);
}

TEST_F(WmsTaskCandidates, TheGapsOfOneDocumentAreThoseOfTheWarehouse) {
  const int32_t a = Location("A", FStorage);
  const int32_t store = FRows->AddWarehouse(FAlfa, QStringLiteral("M2"));
  const int32_t service = FRows->AddProduct(FAlfa, QStringLiteral("Usługa"), 2);
  const QDate day(2026, 3, 1);
  const int32_t early = FRows->AddDocument(FAlfa, 1, day);
  FRows->AddLine(early, FBread, C("5"), C("1"));
  // The warehouse's document boundary is set to early.
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_magazyn SET granica_dokumentu = %1").arg(early));
  const int32_t receipt = FRows->AddDocument(FAlfa, 1, day);
  FRows->AddLine(receipt, FBread, C("10"), C("1"));
  FRows->AddLine(receipt, FBread, C("2"), C("1"));
  FRows->AddLine(receipt, FMilk, C("4"), C("1"));
  FRows->AddLine(receipt, service, C("1"), C("1"));
  // This line belongs to warehouse M2, so its 7 milk do not count toward the main warehouse's gap.
  FRows->AddLine(receipt, FMilk, C("7"), C("1"), 1, store);
  const int32_t issue = FRows->AddDocument(FAlfa, 2, day);
  FRows->AddLine(issue, FBread, C("-3"), C("1"));
  const int32_t covered = FRows->AddDocument(FAlfa, 1, day);
  FRows->AddLine(covered, FMilk, C("2"), C("1"));
  // Each move names the document it covers as its last argument.
  Move(FBread, 0, a, "4", QString(), QDate(), receipt);
  Move(FBread, 0, a, "2", QString(), QDate(), early);
  Move(FBread, a, 0, "1", QString(), QDate(), issue);
  Move(FMilk, 0, a, "2", QString(), QDate(), covered);
  const TWmsDocumentGaps all = FWms->GetDocumentGaps(FAlfa, 0);
  auto text = [](const TWmsDocumentGaps& AGaps) {
    QStringList texts;
    for (const TWmsDocumentGap& gap : AGaps)
      texts << QStringLiteral("%1/%2: %3 of %4")
                   .arg(gap.DocumentId)
                   .arg(gap.ProductId)
                   .arg(AmountText(gap.CoveredQuantity), AmountText(gap.DocumentQuantity));
    return texts;
  };
  // For every document, the single-document query must return exactly the warehouse-wide gaps of
  // that document.
  for (const int32_t document : {early, receipt, issue, covered}) {
    TWmsDocumentGaps expected;
    for (const TWmsDocumentGap& gap : all)
      if (gap.DocumentId == document) expected.append(gap);
    EXPECT_EQ(text(FTasks->DocumentGaps(FAlfa, 0, document)), text(expected)) << document;
  }
  // The receipt lacks all 4 milk (its 7 in M2 are outside) and has 4 of 10 + 2 bread covered. The
  // service line has no gap.
  EXPECT_EQ(text(FTasks->DocumentGaps(FAlfa, 0, receipt)),
            QStringList({QStringLiteral("%1/%2: 0 of 4").arg(receipt).arg(FMilk),
                         QStringLiteral("%1/%2: 4 of 12").arg(receipt).arg(FBread)}));
}

} // namespace
