/*
 * Checks how TStockOrderRepository links orders to the documents that realise them, and which
 * figures it derives from open orders. Orders are saved through the repository. Documents and
 * realisation rows are written straight into the tables, so each test sets party, kind and
 * quantities itself. Receipts (PZ) fill supplier orders, and invoices fill the customer orders
 * named on them. What stays unrealised feeds the reserved and ordered totals, the open-order
 * lists, the last supplier of a product, and proposals of supplier orders for goods below their
 * minimum stock.
 */
#include "uStockTestDatabase.h"

#include "stock/uStockOrderRepository.h"

namespace {

class OrderRealisation : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    // The clock is fixed so that saved timestamps are repeatable across runs.
    FRepository->SetClock([] { return QDateTime(QDate(2025, 3, 10), QTime(9, 30)); });
    FOrders = std::make_unique<TStockOrderRepository>(FRepository.get());
    FItem = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
    FOther = FRows->AddProduct(FAlfa, QStringLiteral("T2"));
  }

  // A saved order of the firm for the party, one line per (item, quantity, unit).
  struct TLine {
    int32_t Item;
    const char* Quantity;
    // An empty unit leaves the order line in the product's base unit.
    const char* Unit = "";
  };
  TStockOrder Order(TStockOrderKind AKind, const QDate& ADate, const TStockParty& AParty, const QList<TLine>& ALines,
                    int32_t AFirm = 0) {
    // Order lines are priced at 1. An AFirm of 0 means FAlfa.
    TStockOrder O = InitStockOrder(AFirm != 0 ? AFirm : FAlfa, AKind, ADate);
    O.Party = AParty;
    for (const TLine& L : ALines)
      O.Lines.append(InitStockOrderLine(L.Item, C(L.Quantity), C("1"), QString::fromUtf8(L.Unit), Currency()));
    FOrders->SaveOrder(O, QStringLiteral("Anna"));
    return O;
  }

  // A document of the stored kind with lines (item, signed quantity) and a party.
  int32_t Document(int AKind, const QDate& ADate, const TStockParty& AParty, const QList<std::pair<int32_t, const char*>>& ALines,
                   int32_t AFirm = 0) {
    // Lines keep the sign given, so a negative quantity lowers stock. AddDocument is given no
    // party, so the party fields are set by a direct UPDATE afterwards; this also lets a test
    // store an empty party name.
    const int32_t Id = FRows->AddDocument(AFirm != 0 ? AFirm : FAlfa, AKind, ADate);
    for (const auto& [Item, Quantity] : ALines) FRows->AddLine(Id, Item, C(Quantity), C("2"));
    TDbQuery Update(*FConnection, QStringLiteral("UPDATE magazyn_dokument SET id_kontrahent = :id_kontrahent, "
                                                 "kontrahent_nazwa = :nazwa, kontrahent_identyfikator = :nip WHERE id = :id"));
    Update.SetIntegerParam(QStringLiteral("id_kontrahent"), AParty.Id);
    Update.SetTextParam(QStringLiteral("nazwa"), AParty.Name);
    Update.SetTextParam(QStringLiteral("nip"), AParty.TaxId);
    Update.SetParam(QStringLiteral("id"), Id);
    Update.ExecSQL();
    return Id;
  }

  // Writes a realisation row without going through the repository. Tests can therefore set any
  // quantity, source and document id, including more than the line holds. The date is fixed, and
  // no document number is written, which reads back as null.
  void Realize(int32_t ALineId, const char* AQuantity, int ASource = 1, int32_t ADocumentId = 900) {
    TDbQuery Insert(*FConnection, QStringLiteral(
        "INSERT INTO zamowienie_realizacja (id_zamowienie_pozycja, zrodlo, id_dokument, data, ilosc) "
        "VALUES (:linia, :zrodlo, :dokument, '2025-03-01', :ilosc)"));
    Insert.SetParam(QStringLiteral("linia"), ALineId);
    Insert.SetParam(QStringLiteral("zrodlo"), ASource);
    Insert.SetParam(QStringLiteral("dokument"), ADocumentId);
    Insert.SetCurrencyParam(QStringLiteral("ilosc"), C(AQuantity));
    Insert.ExecSQL();
  }

  QStringList RealizationRows() const {
    return Rows(QStringLiteral("SELECT id_zamowienie_pozycja, zrodlo, id_dokument, numer_dokumentu, data, ilosc "
                               "FROM zamowienie_realizacja ORDER BY id"));
  }

  static TStockParty Party(const char* AName, const char* ATaxId = "", int32_t AId = 0) {
    return TStockParty::Make(AId, QString::fromUtf8(AName), QString::fromUtf8(ATaxId));
  }

  std::unique_ptr<TStockOrderRepository> FOrders;
  int32_t FItem = 0;
  int32_t FOther = 0;
  const QDate Day = QDate(2025, 3, 10);
};

} // namespace

// Receives 30 of T1 against two open orders of supplier Hurtownia (20 each, dated day−2 and day−1)
// and one order of another supplier. The older order is filled first with 20 and the newer gets
// the remaining 10. The older order's T2 line stays open because the receipt holds no T2.
TEST_F(OrderRealisation, ReceiptFillsTheSuppliersOldestOrdersFirst) {
  const TStockParty Hurt = Party("Hurtownia", "525-000-00-00");
  const TStockOrder Newer = Order(sokSupplier, Day.addDays(-1), Hurt, {{FItem, "20"}});
  const TStockOrder Older = Order(sokSupplier, Day.addDays(-2), Hurt, {{FItem, "20"}, {FOther, "5"}});
  Order(sokSupplier, Day.addDays(-3), Party("Inny", "111"), {{FItem, "20"}});
  const int32_t Pz = Document(3, Day, Party("stary"), {{FItem, "10"}, {FItem, "20"}});
  const QString Line = QString::number(Older.Lines[0].Id);
  const QString NewerLine = QString::number(Newer.Lines[0].Id);

  // Supplier as the receipt names it: the tax id decides.
  EXPECT_EQ(FOrders->SyncReceiptRealizations(FAlfa, Pz, Party(" Hurt S.A. ", " PL5250000000 ", 4)),
            (QStringList{"ZD 2/2025", "ZD 1/2025"}));
  EXPECT_EQ(RealizationRows(), (QStringList{Line + QStringLiteral("|3|%1|PZ 1/2025|2025-03-10|20").arg(Pz),
                                            NewerLine + QStringLiteral("|3|%1|PZ 1/2025|2025-03-10|10").arg(Pz)}));
  // The receipt takes the passed party with name and tax id trimmed and id 4, while wersja stays
  // 0.
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_kontrahent, kontrahent_nazwa, kontrahent_identyfikator, wersja FROM "
                                "magazyn_dokument WHERE id = %1").arg(Pz)),
            QStringList{"4|Hurt S.A.|PL5250000000|0"});

  // The receipt changed to 15: its rows are rewritten.
  FConnection->ExecSQL(QStringLiteral("DELETE FROM magazyn_pozycja WHERE ilosc = 20"));
  // Deleting the line of 20 and setting the other to 15 leaves a receipt of 15, which the older
  // order takes alone. The newer order's row is removed rather than kept at 10.
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_pozycja SET ilosc = 15"));
  EXPECT_EQ(FOrders->SyncReceiptRealizations(FAlfa, Pz, Hurt), QStringList{"ZD 2/2025"});
  EXPECT_EQ(RealizationRows(), QStringList{Line + QStringLiteral("|3|%1|PZ 1/2025|2025-03-10|15").arg(Pz)});

  // A failure keeps the old party and rows.
  FConnection->ExecSQL(QStringLiteral("CREATE TRIGGER t_fail BEFORE INSERT ON zamowienie_realizacja "
                                      "BEGIN SELECT RAISE(ABORT, 'odmowa'); END"));
  // The trigger makes the realisation insert fail and the whole sync is undone. The earlier row of
  // 15 and the party name Hurtownia, set by the previous call, are both still there.
  EXPECT_TRUE(ErrorOf([&] { FOrders->SyncReceiptRealizations(FAlfa, Pz, Party("Zmiana", "5250000000")); })
                  .startsWith(QStringLiteral("EDatabaseError")));
  EXPECT_EQ(RealizationRows().size(), 1);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE kontrahent_nazwa = 'Hurtownia'")), 1);
  FConnection->ExecSQL(QStringLiteral("DROP TRIGGER t_fail"));

  // Another supplier realises nothing, but becomes the receipt's party.
  EXPECT_TRUE(FOrders->SyncReceiptRealizations(FAlfa, Pz, Party("Hurtownia", "9990000000")).isEmpty());
  // The tax id digits differ from those of Hurtownia's orders, so even the same name realises
  // nothing. The old rows are removed, and the new party is still saved on the receipt.
  EXPECT_TRUE(RealizationRows().isEmpty());
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE kontrahent_identyfikator = '9990000000'")), 1);

  // Not a PZ, another firm's PZ, no document: nothing changes.
  const int32_t Pw = Document(1, Day, Party("x"), {{FItem, "30"}});
  const int32_t BetaPz = Document(3, Day, Party("x"), {{FRows->AddProduct(FBeta, QStringLiteral("B1")), "30"}}, FBeta);
  // A document of another kind, a PZ of FBeta and a missing id each give an empty list. None of
  // them writes rows, and the stored party x of both documents is kept.
  for (int32_t Id : {Pw, BetaPz, 9999}) {
    EXPECT_TRUE(FOrders->SyncReceiptRealizations(FAlfa, Id, Hurt).isEmpty());
    EXPECT_TRUE(RealizationRows().isEmpty());
  }
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE kontrahent_nazwa = 'x'")), 2);
}

// Base quantities for T1: the boxes line is 2 × 12 = 24 with 5 realised, leaving 19 reserved. The
// cancelled order adds nothing, and the over-realised order adds 0, not −1. The supplier order
// leaves 8 − 2 = 6 of T1 and 4 of T2 ordered. The service line is counted nowhere, and the FBeta
// order belongs to another firm.
TEST_F(OrderRealisation, ReservedAndOrderedQuantities) {
  FConnection->ExecSQL(QStringLiteral("INSERT INTO towar_jednostka (id_towar, kolejnosc, jednostka, przelicznik) "
                                      "VALUES (%1, 1, 'Karton', 12)").arg(FItem));
  const int32_t Service = FRows->AddProduct(FAlfa, QStringLiteral("U1"), 2);
  const TStockParty Client = Party("Klient");
  const TStockOrder Boxes = Order(sokCustomer, Day, Client, {{FItem, "2", "Karton"}, {Service, "10"}});
  Realize(Boxes.Lines[0].Id, "5");
  const TStockOrder Cancelled = Order(sokCustomer, Day, Client, {{FItem, "5"}});
  FOrders->SetCancelled(Cancelled.Id, true, QStringLiteral("Anna"));
  const TStockOrder Done = Order(sokCustomer, Day, Client, {{FItem, "3"}});
  Realize(Done.Lines[0].Id, "4"); // beyond the line: counts nothing, never less
  const TStockOrder Supply = Order(sokSupplier, Day, Client, {{FItem, "8"}, {FOther, "4"}});
  Realize(Supply.Lines[0].Id, "2", 3);
  Order(sokCustomer, Day, Client, {{FRows->AddProduct(FBeta, QStringLiteral("B1")), "7"}}, FBeta);

  // Each entry reads reserved/ordered/ReservedOf for one product. AExcept names an order whose
  // lines are left out: excluding the boxes order takes T1's reserved figure to 0, and excluding
  // the supply order takes both ordered figures to 0.
  const auto Figures = [&](int32_t AExcept) {
    QStringList Result;
    for (int32_t Item : {FItem, FOther, Service}) {
      const TStockOrderQuantities Q = FOrders->Quantities(FAlfa, AExcept);
      Result << AmountText(ReservedQuantityOf(Q, Item)) + u'/' + AmountText(OrderedQuantityOf(Q, Item)) + u'/' +
                    AmountText(FOrders->ReservedOf(FAlfa, Item, AExcept));
    }
    return Result;
  };
  EXPECT_EQ(Figures(0), (QStringList{"19/6/19", "0/4/0", "0/0/0"}));
  EXPECT_EQ(Figures(Boxes.Id), (QStringList{"0/6/0", "0/4/0", "0/0/0"}));
  EXPECT_EQ(Figures(Supply.Id), (QStringList{"19/0/19", "0/0/0", "0/0/0"}));
  EXPECT_EQ(FOrders->Quantities(FAlfa, 0).size(), 2); // goods with open lines only
  // An id with no orders gives an empty result.
  EXPECT_TRUE(FOrders->Quantities(FBeta + 1, 0).isEmpty());
}

// Open orders are those neither cancelled nor fully realised, sorted by date and then id. Earlier
// (day−1) precedes First and Partial, which share Day, with First saved before Partial. Partial
// stays open through its unrealised T2 line.
TEST_F(OrderRealisation, OpenOrdersOldestFirst) {
  const TStockParty A = Party("Alfa", "", 1);
  const TStockOrder First = Order(sokCustomer, Day, A, {{FItem, "2"}});
  const TStockOrder Earlier = Order(sokCustomer, Day.addDays(-1), A, {{FItem, "2"}});
  const TStockOrder Cancelled = Order(sokCustomer, Day.addDays(-2), A, {{FItem, "2"}});
  FOrders->SetCancelled(Cancelled.Id, true, QStringLiteral("Anna"));
  const TStockOrder Done = Order(sokCustomer, Day.addDays(-2), A, {{FItem, "2"}});
  Realize(Done.Lines[0].Id, "2");
  const TStockOrder Partial = Order(sokCustomer, Day, A, {{FItem, "2"}, {FOther, "1"}});
  Realize(Partial.Lines[0].Id, "2");
  const TStockOrder Supply = Order(sokSupplier, Day, A, {{FItem, "2"}});
  const TStockOrder OtherSupplier = Order(sokSupplier, Day.addDays(-1), Party("alfa", "", 2), {{FItem, "2"}});
  const TStockOrder SameByName = Order(sokSupplier, Day.addDays(-1), Party(" ALFA "), {{FItem, "2"}});

  const auto Ids = [](const TStockOrders& AOrders) {
    QList<int32_t> Result;
    for (const TStockOrder& O : AOrders) Result << O.Id;
    return Result;
  };
  EXPECT_EQ(Ids(FOrders->OpenOrders(FAlfa, sokCustomer)), (QList<int32_t>{Earlier.Id, First.Id, Partial.Id}));
  // The plain supplier list holds every open supplier order, whatever its party.
  EXPECT_EQ(Ids(FOrders->OpenOrders(FAlfa, sokSupplier)), (QList<int32_t>{OtherSupplier.Id, SameByName.Id, Supply.Id}));
  // Matching party A (id 1, no tax id): OtherSupplier is left out because its id is 2, although
  // its name differs only in case. SameByName has id 0 and is kept, as its name matches apart from
  // spaces and case.
  EXPECT_EQ(Ids(FOrders->OpenSupplierOrders(FAlfa, A)), (QList<int32_t>{SameByName.Id, Supply.Id}));
  // Listed orders carry all their lines, including Partial's fully realised T1 line.
  EXPECT_EQ(FOrders->OpenOrders(FAlfa, sokCustomer)[2].Lines.size(), 2);
}

// T2's stock is 1 + 3 + 1 − 1 = 4. Its need is 10 − 4 + 3 reserved − 2 ordered = 7. T4 gives 10 −
// 4 + 3 − 9 = 0 and is not proposed. T3 has 3 − 3 = 0 in stock and needs 5. T5 has no receipt and
// needs 2.
TEST_F(OrderRealisation, LastSupplierAndProposals) {
  const int32_t Short = FOther; // T2: min 10, stock 4, reserved 3, ordered 2
  const int32_t Empty = FRows->AddProduct(FAlfa, QStringLiteral("T3"), 1, C("7.5"));
  const int32_t Covered = FRows->AddProduct(FAlfa, QStringLiteral("T4"));
  const int32_t Never = FRows->AddProduct(FAlfa, QStringLiteral("T5"));
  FRows->AddProduct(FAlfa, QStringLiteral("T6"), 1, Currency(), false, false); // inactive
  FConnection->ExecSQL(QStringLiteral("UPDATE towar SET stan_minimalny = 10 WHERE kod IN ('T2', 'T4', 'T6')"));
  FConnection->ExecSQL(QStringLiteral("UPDATE towar SET stan_minimalny = 5, cena_zakupu = 7.5 WHERE kod = 'T3'"));
  FConnection->ExecSQL(QStringLiteral("UPDATE towar SET stan_minimalny = 2 WHERE kod = 'T5'"));

  const TStockParty Hurt = Party("Hurt", "5250000000", 3);
  // Hurt's receipt is the newest one for T2 with a named party, since the day−1 receipt has an
  // empty name. It also makes Hurt the last supplier of T3 and T4.
  Document(3, Day.addDays(-9), Party("Stary"), {{Short, "1"}});
  Document(3, Day.addDays(-8), Hurt, {{Short, "3"}, {Empty, "3"}, {Covered, "4"}});
  Document(3, Day.addDays(-1), Party(""), {{Short, "1"}}); // no party: not a supplier
  Document(2, Day, Party("Odbiorca"), {{Empty, "-3"}, {Short, "-1"}});
  Document(3, Day.addDays(-8), Party("Zakład"), {{FItem, "1"}});
  Document(3, Day.addDays(-8), Party("Nowszy"), {{FItem, "1"}}); // same day, higher id
  Order(sokCustomer, Day, Party("Klient"), {{Short, "3"}, {Covered, "3"}});
  Order(sokSupplier, Day, Party("Inny"), {{Short, "2"}, {Covered, "9"}});

  // LastSupplier returns the party together with its id. A product that was never received, or a
  // product asked for under another firm, gives an empty party.
  EXPECT_EQ(FOrders->LastSupplier(FAlfa, Short).Name, "Hurt");
  EXPECT_EQ(FOrders->LastSupplier(FAlfa, Short).Id, 3);
  EXPECT_EQ(FOrders->LastSupplier(FAlfa, FItem).Name, "Nowszy");
  EXPECT_TRUE(FOrders->LastSupplier(FAlfa, Never).Name.isEmpty());
  EXPECT_TRUE(FOrders->LastSupplier(FBeta, Short).Name.isEmpty());

  // Proposals are unsaved supplier orders dated the given day, one per last supplier, with lines
  // numbered from 1. Goods without a supplier go to one more proposal with an empty party. T3's
  // line carries 7.5, the value stored as its cena_zakupu, and T2's line shows 0.
  const TStockOrders Proposals = FOrders->ProposeSupplierOrders(FAlfa, Day);
  QStringList Seen;
  for (const TStockOrder& P : Proposals) {
    QStringList Lines;
    for (const TStockOrderLine& L : P.Lines)
      Lines << QStringLiteral("%1 %2 %3 %4 %5").arg(L.Position).arg(L.Code, AmountText(L.Quantity), AmountText(L.Price),
                                                                     L.UnitName);
    Seen << StockOrderNumber(P) + QStringLiteral(" [") + P.Party.Name + QStringLiteral("] ") + P.Notes +
                QStringLiteral(" ") + P.Date.toString(Qt::ISODate) + QStringLiteral(": ") + Lines.join(QStringLiteral(", "));
  }
  EXPECT_EQ(Seen, (QStringList{QString::fromUtf8("ZD (nowe) [Hurt] Uzupełnienie stanu minimalnego. 2025-03-10: "
                                                 "1 T2 7 0 szt., 2 T3 5 7.5 szt."),
                               QString::fromUtf8("ZD (nowe) [] Uzupełnienie stanu minimalnego. 2025-03-10: 1 T5 2 0 szt.")}))
      << Text(Seen);
  EXPECT_EQ(Proposals[0].Party.TaxId, "5250000000");
  EXPECT_EQ(Proposals[0].Lines[0].ProductKind, pkGoods);
}

// Every item below its minimum goes to the proposal of its last supplier; parties that are the same by
// tax id share one, and a receipt whose party name is only control characters names no supplier.
TEST_F(OrderRealisation, ProposalsGroupTheSameSuppliers) {
  const int32_t A = FRows->AddProduct(FAlfa, QStringLiteral("A1"));
  const int32_t B = FRows->AddProduct(FAlfa, QStringLiteral("B1"));
  const int32_t Blank = FRows->AddProduct(FAlfa, QStringLiteral("C1"));
  const int32_t None = FRows->AddProduct(FAlfa, QStringLiteral("D1"));
  const int32_t Again = FRows->AddProduct(FAlfa, QStringLiteral("E1"));
  // LIKE '_1' matches two-character codes ending in 1, so A1 to E1 get a minimum of 10 and T1 is
  // kept out explicitly.
  FConnection->ExecSQL(QStringLiteral("UPDATE towar SET stan_minimalny = 10 WHERE kod LIKE '_1' AND kod <> 'T1'"));
  // The two Hurt receipts have different names but tax ids with the same digits. A1, B1 and E1
  // therefore share one proposal, captioned with the older receipt's name and tax id.
  Document(3, Day.addDays(-5), Party("Hurt", "525-000"), {{A, "1"}, {Again, "1"}});
  Document(3, Day.addDays(-4), Party("Hurt Sp. z o.o.", "PL 525000"), {{B, "2"}});
  Document(3, Day.addDays(-3), Party("Stary"), {{Blank, "3"}});
  const int32_t Newest = Document(3, Day.addDays(-2), Party("x"), {{Blank, "1"}});
  // C1's receipts total 4, so it needs 10 − 4 = 6. Its proposal goes to Stary because the newer
  // receipt's tab-only name does not count as a supplier.
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_dokument SET kontrahent_nazwa = char(9) WHERE id = %1").arg(Newest));
  Document(3, Day.addDays(-1), Party("Inny"), {{None, "-1"}}); // no party name stored below
  // D1 was received as −1 on a receipt whose name is then cleared to NULL. It has no supplier and,
  // at −1 in stock, needs 11.
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_dokument SET kontrahent_nazwa = NULL WHERE kontrahent_nazwa = 'Inny'"));

  QStringList Seen;
  for (const TStockOrder& P : FOrders->ProposeSupplierOrders(FAlfa, Day)) {
    QStringList Lines;
    for (const TStockOrderLine& L : P.Lines) Lines << QStringLiteral("%1 %2 %3").arg(L.Position).arg(L.Code, AmountText(L.Quantity));
    Seen << P.Party.Caption() + QStringLiteral(": ") + Lines.join(QStringLiteral(", "));
  }
  EXPECT_EQ(Seen, (QStringList{"Hurt (NIP 525-000): 1 A1 9, 2 B1 8, 3 E1 9", "Stary: 1 C1 6", ": 1 D1 11"})) << Text(Seen);
}

// Of the six texts the invoice names, only ZK 1/2025 is an open customer order of this firm. The
// copy in other case and spacing, the supplier ZD, the cancelled ZK 2/2025, a word that is no
// number and an unknown number add nothing. The result names ZK 1/2025 once.
TEST_F(OrderRealisation, InvoiceRealisesNamedCustomerOrdersOnce) {
  FConnection->ExecSQL(QStringLiteral("INSERT INTO towar_jednostka (id_towar, kolejnosc, jednostka, przelicznik) "
                                      "VALUES (%1, 1, 'Karton', 12)").arg(FItem));
  const TStockOrder Zk = Order(sokCustomer, Day, Party("Klient"), {{FItem, "20"}});
  Order(sokSupplier, Day, Party("Klient"), {{FItem, "20"}});
  const TStockOrder Cancelled = Order(sokCustomer, Day, Party("Klient"), {{FItem, "20"}});
  FOrders->SetCancelled(Cancelled.Id, true, QStringLiteral("Anna"));
  const TStockOrder Beta =
      Order(sokCustomer, Day, Party("Klient"), {{FRows->AddProduct(FBeta, QStringLiteral("B1")), "5"}}, FBeta);
  Realize(Beta.Lines[0].Id, "5", 2, 77); // the same invoice id in another firm
  const QString ZkLine = QString::number(Zk.Lines[0].Id);
  const QString BetaRow = QString::number(Beta.Lines[0].Id) + QStringLiteral("|2|77|null|2025-03-01|5");
  const QStringList Named{"ZK 1/2025", " zk 1/2025", "ZD 1/2025", "ZK 2/2025", "faktura", "ZK 9/2025"};
  const auto Sync = [&](const TStockSourceItems& AItems) {
    return FOrders->SyncInvoiceRealizations(FAlfa, 77, QStringLiteral("FV 3/2025"), QDate(2025, 3, 12), Named, AItems);
  };

  // Only the positive item counts, giving 8, not 8 − 3. The row is stored with source 2 and the
  // invoice id, number and date.
  EXPECT_EQ(Sync({MakeStockSourceItem(FItem, C("8"), C("10"), QString()), MakeStockSourceItem(FItem, C("-3"), C("10"), QString())}),
            QStringList{"ZK 1/2025"});
  EXPECT_EQ(RealizationRows(), (QStringList{BetaRow, ZkLine + QStringLiteral("|2|77|FV 3/2025|2025-03-12|8")}));
  // A second sync replaces the row rather than adding to it. 1 karton is 12 base units, and the
  // lower-case unit name matches the catalogue's Karton.
  EXPECT_EQ(Sync({MakeStockSourceItem(FItem, C("1"), C("120"), QStringLiteral("karton"))}), QStringList{"ZK 1/2025"});
  EXPECT_EQ(RealizationRows(), (QStringList{BetaRow, ZkLine + QStringLiteral("|2|77|FV 3/2025|2025-03-12|12")}));
  // An invoice id of 0 with no items writes nothing and gives an empty list.
  EXPECT_TRUE(FOrders->SyncInvoiceRealizations(FAlfa, 0, QString(), Day, Named, {}).isEmpty());

  // Only the rows of this firm's orders are removed; FBeta's row with the same document id 77
  // stays.
  FOrders->RemoveInvoiceRealizations(FAlfa, 77);
  EXPECT_EQ(RealizationRows(), QStringList{BetaRow});
}
