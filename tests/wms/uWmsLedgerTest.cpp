// The move ledger: the checks of a move in their order, bookings against book stock, batches and
// documents, one batch under several spellings, corrections of a count and the move history.
#include "uWmsLedgerTest.h"

namespace {

using WmsLedger = TWmsLedgerTest;

// The cases run in array order against one shared state, and each expected text shows which check
// refuses first. Milk L1 has 15 booked (10 + 5) and 3 located in A1. Bread has 8 booked and 3
// located: 2 in A1 and 1 in S1. So bread has 8 - 3 = 5 left to put away, and a take-out sees 3 - 8
// = -5 to collect.
TEST_F(WmsLedger, CheckMoveRefusesInStepOrderWithTheTextsAndArguments) {
  const int32_t receipt = Receive(FMilk, "10", QStringLiteral("L1"), FEnd);
  Receive(FMilk, "5", QStringLiteral("L1"), FEnd);
  Receive(FBread, "8");
  PutAway(FA1, FMilk, "3", QStringLiteral("L1"), FEnd, receipt);
  PutAway(FA1, FBread, "2");
  // The "inactive target" case shows that false in this argument makes the place inactive. In the
  // next line the extra true makes BLK blocked.
  const int32_t off = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("OFF"), 0, QString(), false);
  const int32_t blocked = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("BLK"), 0, QString(), true, true);
  const int32_t repair = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("REM"));
  // A reason given when blocking appears in the refusal text, after a colon.
  FWms->SetLocationBlocked(repair, true, QStringLiteral("remont"), QStringLiteral("Jan"));
  const int32_t single = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("S1"));
  // The single-product flag is set straight in the table. Bread is then put into S1 first, so milk
  // is refused there while more bread passes.
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_lokalizacja SET jeden_towar = 1 WHERE kod = 'S1'"));
  PutAway(single, FBread, "1");
  // This A1 has the same code as FA1 but belongs to FStore. A move in the main warehouse cannot
  // find it, whether as source or as target.
  const int32_t elsewhere = FWmsRows->AddLocation(FAlfa, FStore, QStringLiteral("A1"));
  // M2 gets no WMS settings, unlike the two warehouses enabled in SetUp, so it drives the "wms
  // off" case.
  const int32_t off2 = FRows->AddWarehouse(FAlfa, QStringLiteral("M2"));
  const int32_t foreign = FRows->AddProduct(FBeta, QStringLiteral("Obcy"));
  // The third argument 2 makes a product that the "service" case refuses as not goods.
  const int32_t service = FRows->AddProduct(FAlfa, QStringLiteral("Transport"), 2);
  // The suffix shows the move's own batch spelling. In the first source case, " l1 " is trimmed to
  // "l1", but its case is kept.
  const QString l1 = QStringLiteral(", partia l1 (do ") + Day(FEnd) + u')';

  struct TCase {
    const char* Name;
    TWmsMove Move;
    QString Expected;
  };
  // This is a valid bread put-away. Only its warehouse is switched to M2.
  TWmsMove otherWarehouse = Move(wmkPutAway, 0, FA1, FBread, "1");
  otherWarehouse.WarehouseId = off2;
  const TCase cases[] = {
      {"validation", Move(wmkPutAway, 0, FA1, 0, "1"), Refusal("Wybierz towar.")},
      {"wms off", otherWarehouse, Refusal("WMS nie jest włączony w tym magazynie - włącz go w ustawieniach WMS.")},
      {"other firm's product", Move(wmkPutAway, 0, FA1, foreign, "1"),
       Refusal("Nie znaleziono towaru - mógł zostać usunięty.")},
      {"service", Move(wmkPutAway, 0, FA1, service, "1"),
       Refusal("Transport Transport nie jest towarem - w lokalizacjach są tylko towary.")},
      {"source of another warehouse", Move(wmkTakeOut, elsewhere, 0, FBread, "1"),
       Refusal("Nie znaleziono lokalizacji w tym magazynie - mogła zostać usunięta.")},
      {"source short, batch suffix", Move(wmkTakeOut, FA1, 0, FMilk, "5", QStringLiteral(" l1 "), FEnd),
       Refusal("W lokalizacji A1 jest 3 szt. (Mleko Mleko") + l1 + U(") - za mało na 5 szt.")},
      {"source short, other batch", Move(wmkTransfer, FA1, FA2, FMilk, "1", QStringLiteral("L2")),
       Refusal("W lokalizacji A1 jest 0 szt. (Mleko Mleko, partia L2) - za mało na 1 szt.")},
      {"source short, no batch", Move(wmkTakeOut, FA1, 0, FBread, "3"),
       Refusal("W lokalizacji A1 jest 2 szt. (Chleb Chleb) - za mało na 3 szt.")},
      {"target of another warehouse", Move(wmkPutAway, 0, elsewhere, FBread, "1"),
       Refusal("Nie znaleziono lokalizacji w tym magazynie - mogła zostać usunięta.")},
      {"inactive target", Move(wmkPutAway, 0, off, FBread, "1"),
       Refusal("Lokalizacja OFF jest nieaktywna - wybierz inną.")},
      {"blocked target", Move(wmkPutAway, 0, blocked, FBread, "1"),
       Refusal("Lokalizacja BLK jest zablokowana - wybierz inną.")},
      {"blocked target with a reason", Move(wmkTransfer, FA1, repair, FBread, "1"),
       Refusal("Lokalizacja REM jest zablokowana: remont - wybierz inną.")},
      {"single product, another one", Move(wmkPutAway, 0, single, FMilk, "1", QStringLiteral("L1"), FEnd),
       Refusal("Lokalizacja S1 jest na jeden towar, a leży w niej inny towar.")},
      {"single product, the same one", Move(wmkPutAway, 0, single, FBread, "1"), QStringLiteral("(none)")},
      {"put-away beyond the book", Move(wmkPutAway, 0, FA2, FBread, "6"),
       Refusal("Do rozlokowania jest 5 szt. (Chleb Chleb: stan 8, w lokalizacjach 3) - za mało na 6 szt.")},
      {"take-out within the book", Move(wmkTakeOut, FA1, 0, FBread, "1"),
       Refusal("Do zebrania jest -5 szt. (Chleb Chleb: stan 8, w lokalizacjach 3) - zdjęcie 1 szt. wymaga "
               "wcześniejszego rozchodu w dokumentach (WZ, RW).")},
      {"batch without a number", Move(wmkPutAway, 0, FA2, FMilk, "1"),
       Refusal("Partii (bez numeru) towaru Mleko Mleko do rozlokowania jest 0 szt. - za mało na 1 szt.")},
      {"batch, another expiry", Move(wmkPutAway, 0, FA2, FMilk, "1", QStringLiteral("L1"), QDate(2026, 11, 30)),
       Refusal("Partii L1 (do ") + Day(QDate(2026, 11, 30)) +
           U(") towaru Mleko Mleko do rozlokowania jest 0 szt. - za mało na 1 szt.")},
      {"document short", Move(wmkPutAway, 0, FA2, FMilk, "8", QStringLiteral("L1"), FEnd, receipt),
       Refusal("Dokument ma niepokryte ruchami WMS 7 szt. towaru Mleko Mleko - za mało na 8 szt.")},
      {"document covered exactly", Move(wmkPutAway, 0, FA2, FMilk, "7", QStringLiteral("L1"), FEnd, receipt),
       QStringLiteral("(none)")},
      {"transfer tied to a document", Move(wmkTransfer, FA1, FA2, FMilk, "1", QStringLiteral("L1"), FEnd, receipt),
       Refusal("Ruch między lokalizacjami nie pokrywa dokumentu - bez dokumentu.")},
  };
  for (const TCase& c : cases) {
    TWmsMove move = c.Move;
    EXPECT_EQ(ErrorOf([&] { FWms->CheckMove(move); }), c.Expected) << c.Name;
  }
  EXPECT_EQ(MoveCount(), 3);
}

// AddMoves checks each move against the book with the earlier moves of the same call already
// counted. A refusal drops the whole call.
TEST_F(WmsLedger, ARefusedMoveOfACallKeepsNoneOfItsMoves) {
  Receive(FBread, "10");
  const QString fourLeft =
      Refusal("Do rozlokowania jest 4 szt. (Chleb Chleb: stan 10, w lokalizacjach 6) - za mało na 6 szt.");
  // The first 6 passes. The second sees those 6 as already located, leaving 10 - 6 = 4, so it is
  // refused and the call fails.
  EXPECT_EQ(BookError(TWmsMoves{Move(wmkPutAway, 0, FA1, FBread, "6"), Move(wmkPutAway, 0, FA2, FBread, "6")}),
            fourLeft);
  EXPECT_EQ(MoveCount(), 0);

  TWmsMoves moves{Move(wmkPutAway, 0, FA1, FBread, "6"), Move(wmkTransfer, FA1, FA2, FBread, "6"),
                  Move(wmkPutAway, 0, FA1, FBread, "4")};
  // Put 6, move those 6 from A1 to A2, then put 4: located 10, the whole book. The transfer
  // changes only where goods lie, not how many are located.
  FWms->AddMoves(moves, QStringLiteral("Jan"));
  EXPECT_GT(moves[0].Id, 0);
  // Ids are written back into the vector and run consecutively in call order.
  EXPECT_EQ(moves[2].Id, moves[0].Id + 2);
  EXPECT_EQ(FWms->LocatedQuantity(FAlfa, 0, FBread), C("10"));
}

TEST_F(WmsLedger, TheBookIsTheLimitToTheLastUnitAndSourcesInAnyStateGiveGoods) {
  Receive(FBread, "10");
  // The limit is exact to the fourth decimal: 10.0001 against a book of 10 is refused.
  EXPECT_EQ(
      BookError(Move(wmkPutAway, 0, FA1, FBread, "10.0001")),
      Refusal("Do rozlokowania jest 10 szt. (Chleb Chleb: stan 10, w lokalizacjach 0) - za mało na 10.0001 szt."));
  PutAway(FA1, FBread, "10");
  // A take-out needs more located than booked. Here it is 10 - 10 = 0 to collect.
  EXPECT_EQ(BookError(Move(wmkTakeOut, FA1, 0, FBread, "1")),
            Refusal("Do zebrania jest 0 szt. (Chleb Chleb: stan 10, w lokalizacjach 10) - zdjęcie 1 szt. wymaga "
                    "wcześniejszego rozchodu w dokumentach (WZ, RW)."));

  TWmsMove transfer = Move(wmkTransfer, FA1, FA2, FBread, "4");
  FWms->AddMove(transfer, QStringLiteral("Jan"));
  // After the transfer, A1 holds 6 and A2 holds 4. Issuing 7 leaves a book of 3, so 10 - 3 = 7 may
  // now be collected.
  Issue(FBread, "7");
  FWms->SetLocationBlocked(FA1, true, QString(), QStringLiteral("Jan"));
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_lokalizacja SET aktywna = 0 WHERE id = %1").arg(FA2));
  // Both sources give goods even though A1 is blocked and A2 is inactive. 6 + 1 = 7 taken leaves 3
  // located, equal to the book.
  EXPECT_EQ(BookError(Move(wmkTakeOut, FA1, 0, FBread, "6")), QStringLiteral("(none)"));
  EXPECT_EQ(BookError(Move(wmkTakeOut, FA2, 0, FBread, "1")), QStringLiteral("(none)"));
  EXPECT_EQ(FWms->LocatedQuantity(FAlfa, 0, FBread), FWms->BookQuantity(0, FBread));
  EXPECT_EQ(FWms->BookQuantity(0, FBread), C("3"));
}

TEST_F(WmsLedger, WhatIsStoredOfAMove) {
  Receive(FBread, "10");
  Receive(FBread, "4", QString(), QDate(), FStore);
  FConnection->ExecSQL(
      QStringLiteral("UPDATE wms_magazyn SET granica_dokumentu = (SELECT MAX(id) FROM magazyn_dokument)"));
  TWmsMove move = Move(wmkPutAway, 0, FA1, FBread, "3", QStringLiteral("L9"), QDate(2027, 1, 1));
  // The given date is replaced by the repository clock, FNow. The row below shows that value.
  move.Date = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
  move.Note = QStringLiteral("  z rampy ");
  FWms->AddMove(move, QStringLiteral("Jan Kowalski (jan)"));
  EXPECT_EQ(move.Date, FNow);
  EXPECT_EQ(move.Batch, QString());
  EXPECT_FALSE(move.Expiry.isValid());
  EXPECT_EQ(move.UserName, QStringLiteral("Jan Kowalski (jan)"));
  // The stored put-away has kind 1, no source, a null batch, expiry, task and document, and the
  // note trimmed of its spaces.
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_firma, id_magazyn, data, uzytkownik, rodzaj, id_wms_lokalizacja_z, "
                                "id_wms_lokalizacja_do, partia, data_waznosci, ilosc, id_wms_zadanie, "
                                "id_magazyn_dokument, uwagi FROM wms_ruch")),
            QStringList({QStringLiteral("%1|0|2026-03-04 10:30:00.000|Jan Kowalski (jan)|1|null|%2|null|null|3|null|"
                                        "null|z rampy")
                             .arg(FAlfa)
                             .arg(FA1)}));
  EXPECT_TRUE(FWms->GetDocumentGaps(FAlfa, 0).isEmpty());

  const int32_t b1 = FWmsRows->AddLocation(FAlfa, FStore, QStringLiteral("B1"));
  TWmsMove store = Move(wmkPutAway, 0, b1, FBread, "4");
  store.WarehouseId = FStore;
  // An empty user name is stored as null. The move keeps FStore as its warehouse.
  FWms->AddMove(store, QString());
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_magazyn, uzytkownik, uwagi FROM wms_ruch WHERE id = %1").arg(store.Id)),
            QStringList({QStringLiteral("%1|null|null").arg(FStore)}));
  // Book stock is counted per warehouse: 4 in FStore, and the receipt of 10 in the main one.
  EXPECT_EQ(FWms->BookQuantity(FStore, FBread), C("4"));
  EXPECT_EQ(FWms->BookQuantity(0, FBread), C("10"));
}

TEST_F(WmsLedger, SpellingsOfOneBatchAreOneBatchForEveryCheckAndOneStockRow) {
  int32_t line = 0;
  // The L2 receipt below is another batch, so it never enters the L1 quantities.
  Receive(FMilk, "10", QStringLiteral("L1"), FEnd, 0, &line);
  Receive(FMilk, "10", QStringLiteral("L2"), FEnd);
  // The lambda inserts ledger rows straight into the table, with none of the move checks. Kind is
  // 1 when there is a target and 2 otherwise. Batch and expiry are written as text as given,
  // expiry with a time of day.
  auto row = [&](int32_t AFrom, int32_t ATo, const char* ABatch, const char* AExpiry, const char* AQuantity) {
    FConnection->ExecSQL(
        QStringLiteral("INSERT INTO wms_ruch (id_firma, id_magazyn, data, rodzaj, "
                       "id_wms_lokalizacja_z, id_wms_lokalizacja_do, id_towar, partia, data_waznosci, "
                       "ilosc) VALUES (%1, 0, '2026-03-01 08:00:00.000', %2, %3, %4, %5, '%6', '%7', %8)")
            .arg(FAlfa)
            .arg(ATo ? 1 : 2)
            .arg(AFrom ? QString::number(AFrom) : QStringLiteral("NULL"))
            .arg(ATo ? QString::number(ATo) : QStringLiteral("NULL"))
            .arg(FMilk)
            .arg(QString::fromLatin1(ABatch), QString::fromLatin1(AExpiry), QString::fromLatin1(AQuantity)));
  };
  // "L1 " in at 08:00 and "l1" out at 17:30 on the same day count as one batch. Spelling and time
  // of day are ignored, leaving 10 - 4 = 6 in A1.
  row(0, FA1, "L1 ", "2026-12-31 08:00:00.000", "10");
  row(FA1, 0, "l1", "2026-12-31 17:30:00.000", "4");
  // The ledger holds more than the book here (the take-out was booked by hand): 6 located, 10 booked.
  EXPECT_EQ(FWms->LocationQuantity(FA1, FMilk, true, QStringLiteral("L1"), FEnd), C("6"));
  // Another spelling, "l1 ", finds the same 6.
  EXPECT_EQ(FWms->BatchLocatedQuantity(FAlfa, 0, FMilk, QStringLiteral("l1 "), FEnd), C("6"));
  // Only the L1 receipt of 10 is booked for " L1".
  EXPECT_EQ(FWms->BatchBookQuantity(FMilk, 0, QStringLiteral(" L1"), FEnd), C("10"));
  // A take-out of 7 is refused against 6 in the place. The text uses the move's spelling "l1".
  EXPECT_EQ(BookError(Move(wmkTakeOut, FA1, 0, FMilk, "7", QStringLiteral("l1"), FEnd)),
            Refusal("W lokalizacji A1 jest 6 szt. (Mleko Mleko, partia l1 (do ") + Day(FEnd) +
                U(")) - za mało na 7 szt."));
  // 10 booked minus 6 located leaves 4 of the batch to put away, so 5 is refused.
  EXPECT_EQ(BookError(Move(wmkPutAway, 0, FA2, FMilk, "5", QStringLiteral("L1"), FEnd)),
            Refusal("Partii L1 (do ") + Day(FEnd) +
                U(") towaru Mleko Mleko do rozlokowania jest 4 szt. - za mało na 5 szt."));
  TWmsMove fits = Move(wmkPutAway, 0, FA2, FMilk, "4", QStringLiteral(" l1"), FEnd);
  EXPECT_EQ(ErrorOf([&] { FWms->CheckMove(fits); }), QStringLiteral("(none)"));
  EXPECT_EQ(fits.Batch, QStringLiteral("l1"));

  // In A2, +5 "l1" and -5 "L1" (at midnight) cancel as one batch. The 2 taken without a batch
  // leave -2.
  row(0, FA2, "l1", "2026-12-31 09:00:00.000", "5");
  row(FA2, 0, "L1", "2026-12-31 00:00:00.000", "5");
  row(FA2, 0, "", "", "2");
  // The empty batch and expiry written by the lambda are turned into NULL, as a move without a
  // batch stores them.
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_ruch SET partia = NULL, data_waznosci = NULL WHERE partia = ''"));
  QStringList stock;
  // Zero location and product list the firm's whole stock in the main warehouse.
  for (const TWmsStockItem& item : FWms->GetStock(FAlfa, 0, 0, 0))
    stock << QStringLiteral("%1|%2|%3|%4")
                 .arg(item.LocationCode, item.Batch, item.Expiry.toString(Qt::ISODate), AmountText(item.Quantity));
  // A2 holds +5 of 'l1' and -5 of 'L1' (one batch: no row) and -2 without a batch.
  EXPECT_EQ(stock, QStringList({QStringLiteral("A1|L1 |2026-12-31|6"), QStringLiteral("A2|||-2")}));
  // Filtering to A2 and milk leaves only the -2 row.
  EXPECT_EQ(FWms->GetStock(FAlfa, 0, FA2, FMilk).size(), 1);
}

TEST_F(WmsLedger, CorrectionsOfACountAreOnlyInAndOutAndHaveNoBookOrBatchTest) {
  // 3 of the 4 received are put into A1 without a document, so the whole receipt stays uncovered.
  const int32_t receipt = Receive(FMilk, "4", QStringLiteral("L1"), FEnd);
  PutAway(FA1, FMilk, "3", QStringLiteral("L1"), FEnd);
  auto correct = [&](TWmsMove AMove) {
    TWmsMoves moves{AMove};
    return ErrorOf([&] { FWms->AddCorrectionMoves(moves, QStringLiteral("Jan")); });
  };
  // Only inbound and outbound count kinds are accepted. A transfer and a take-out are refused,
  // named by their kind text.
  EXPECT_EQ(correct(Move(wmkTransfer, FA1, FA2, FMilk, "1", QStringLiteral("L1"), FEnd)),
            Refusal("Ruch „Przesunięcie” nie jest korektą spisu."));
  EXPECT_EQ(correct(Move(wmkTakeOut, FA1, 0, FMilk, "1", QStringLiteral("L1"), FEnd)),
            Refusal("Ruch „Zdjęcie (wydanie)” nie jest korektą spisu."));
  // A count loss cannot exceed what the place holds: 3 here. This text has no batch suffix.
  EXPECT_EQ(correct(Move(wmkCountLoss, FA1, 0, FMilk, "4", QStringLiteral("L1"), FEnd)),
            Refusal("W lokalizacji A1 jest 3 szt. (Mleko Mleko) - niedobór spisu nie może być większy."));
  EXPECT_EQ(correct(Move(wmkCountGain, 0, FA2, FMilk, "5", QStringLiteral("L1"), FEnd, receipt)),
            Refusal("Dokument ma niepokryte ruchami WMS 4 szt. towaru Mleko Mleko - za mało na korektę 5."));
  // Beyond the book, of a batch never received, into a blocked place: what was counted is booked.
  FWms->SetLocationBlocked(FA2, true, QString(), QStringLiteral("Jan"));
  // A put-away is taken as a count correction. Its 20 units exceed the book of 4, have a batch
  // never received and go into blocked A2.
  EXPECT_EQ(correct(Move(wmkPutAway, 0, FA2, FMilk, "20", QStringLiteral("X9"))), QStringLiteral("(none)"));
  // "l1" removes the 3 of L1 in A1, so 3 - 3 + 20 = 20 stay located.
  EXPECT_EQ(correct(Move(wmkCountLoss, FA1, 0, FMilk, "3", QStringLiteral("l1"), FEnd)), QStringLiteral("(none)"));
  EXPECT_EQ(FWms->LocatedQuantity(FAlfa, 0, FMilk), C("20"));
}

TEST_F(WmsLedger, GetMovesFiltersAndOrdersTheHistory) {
  const int32_t receipt = Receive(FBread, "10");
  Receive(FBread, "5", QString(), QDate(), FStore);
  const int32_t b1 = FWmsRows->AddLocation(FAlfa, FStore, QStringLiteral("B1"));
  // Each call sets the repository clock, which becomes the date of the next stored move.
  auto at = [&](int ADay, int AHour) { FNow = QDateTime(QDate(2026, 3, ADay), QTime(AHour, 0)); };
  at(1, 8);
  const TWmsMove first = PutAway(FA1, FBread, "6", QString(), QDate(), receipt);
  at(2, 23);
  TWmsMove transfer = Move(wmkTransfer, FA1, FA2, FBread, "2");
  transfer.TaskId = 77;
  FWms->AddMove(transfer, QStringLiteral("Ewa"));
  at(3, 0);
  TWmsMove store = Move(wmkPutAway, 0, b1, FBread, "5");
  store.WarehouseId = FStore;
  FWms->AddMove(store, QStringLiteral("Jan"));
  // The store move and the late move share 3 March 00:00, which tests the order on a tie.
  at(3, 0);
  const TWmsMove late = PutAway(FA2, FBread, "1");
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_ruch SET id_magazyn_dokument = 9999 WHERE id = %1").arg(late.Id));

  auto ids = [&](void (*ASet)(TWmsMoveFilter&, int32_t), int32_t AValue) {
    TWmsMoveFilter filter = NewWmsMoveFilter();
    if (ASet) ASet(filter, AValue);
    QList<int32_t> result;
    for (const TWmsMove& move : FWms->GetMoves(FAlfa, filter)) result << move.Id;
    return result;
  };
  using F = TWmsMoveFilter;
  // Newest first. On the 00:00 tie, the later id (late) comes before store.
  EXPECT_EQ(ids(nullptr, 0), QList<int32_t>({late.Id, store.Id, transfer.Id, first.Id}));
  EXPECT_EQ(ids([](F& A, int32_t V) { A.WarehouseId = V; }, 0), QList<int32_t>({late.Id, transfer.Id, first.Id}));
  EXPECT_EQ(ids([](F& A, int32_t V) { A.WarehouseId = V; }, FStore), QList<int32_t>({store.Id}));
  EXPECT_EQ(ids([](F& A, int32_t V) { A.ProductId = V; }, FMilk), QList<int32_t>());
  // A location matches as source or as target, so the transfer appears for both A2 and A1.
  EXPECT_EQ(ids([](F& A, int32_t V) { A.LocationId = V; }, FA2), QList<int32_t>({late.Id, transfer.Id}));
  EXPECT_EQ(ids([](F& A, int32_t V) { A.LocationId = V; }, FA1), QList<int32_t>({transfer.Id, first.Id}));
  EXPECT_EQ(ids([](F& A, int32_t V) { A.DocumentId = V; }, receipt), QList<int32_t>({first.Id}));
  EXPECT_EQ(ids([](F& A, int32_t V) { A.TaskId = V; }, 77), QList<int32_t>({transfer.Id}));
  EXPECT_EQ(ids([](F& A, int32_t) { A.DateFrom = QDateTime(QDate(2026, 3, 2), QTime(12, 0)); }, 0),
            QList<int32_t>({late.Id, store.Id, transfer.Id}));
  // The transfer at 23:00 on 2 March still passes a 01:00 bound on that day, so DateTo takes in
  // its whole day.
  EXPECT_EQ(ids([](F& A, int32_t) { A.DateTo = QDateTime(QDate(2026, 3, 2), QTime(1, 0)); }, 0),
            QList<int32_t>({transfer.Id, first.Id}));

  const TWmsMoves moves = FWms->GetMoves(FAlfa, NewWmsMoveFilter());
  // Index 0 is late and index 3 is first, tied to the receipt. The transfer at index 2 has no
  // document and so no number.
  EXPECT_EQ(moves[0].DocumentNumber, QString::fromUtf8("(usunięty dokument)"));
  EXPECT_EQ(moves[3].DocumentNumber, QStringLiteral("PW 1/2026"));
  EXPECT_EQ(moves[2].DocumentNumber, QString());
  EXPECT_EQ(QStringList({moves[2].FromCode, moves[2].ToCode, moves[2].ProductCode, moves[2].ProductName,
                         moves[2].UnitName, moves[2].UserName, MoveKindText(moves[2].Kind)}),
            QStringList({QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("Chleb"), QStringLiteral("Chleb"),
                         QStringLiteral("szt."), QStringLiteral("Ewa"), QString::fromUtf8("Przesunięcie")}));
  EXPECT_EQ(moves[2].Quantity, C("2"));
  // The move keeps the clock time set by at(2, 23).
  EXPECT_EQ(moves[2].Date, QDateTime(QDate(2026, 3, 2), QTime(23, 0)));
}

} // namespace
