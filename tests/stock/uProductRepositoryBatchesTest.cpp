/*
 * Database tests of stock batches in TTestProductRepository: the receipt layers left in stock, how
 * issues draw on them, and the three calls that set, split and re-apply the batch data of document
 * lines. The fixture's Document helper writes lines straight into the tables and then rebuilds
 * FIFO for the products on them, so later queries see layers that match the lines. The repository
 * clock is fixed to one moment. Each test builds its own products and documents, checks rows
 * through SQL, and checks each refusal by the exact EProductError text it produces.
 */
#include "uStockTestDatabase.h"

namespace {

class BatchLines : public TStockDatabaseTest {
protected:
  // The base SetUp runs first because FStore is built on its connection.
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    FStore = std::make_unique<TTestProductRepository>(FConnection.get());
    // A fixed clock keeps any time the repository takes from it the same on every run.
    FStore->SetClock([] { return QDateTime(QDate(2025, 3, 10), QTime(9, 30)); });
  }

  // A document of the firm with lines written straight into the tables, and its items rebuilt.
  int32_t Document(int AKind, std::initializer_list<TTestStockLine> ALines, const QDate& ADate = QDate(2025, 3, 10)) {
    // Product ids are collected in line order, repeats included, and RebuildFifo runs once after
    // all lines are written, so the layers reflect the whole document.
    const int32_t Id = FRows->AddDocument(FAlfa, AKind, ADate);
    QList<int32_t> Items;
    for (const TTestStockLine& Line : ALines) {
      FRows->AddLine(Id, Line);
      Items.append(Line.ProductId);
    }
    FStore->RebuildFifo(Items);
    return Id;
  }
  int32_t LineId(int32_t ADocument, int APosition, int ARole = 1) const {
    // Most lines here use the default role 1; the assembly test looks up its second line with role
    // 2.
    return static_cast<int32_t>(Integer(
        QStringLiteral("SELECT id FROM magazyn_pozycja WHERE id_magazyn_dokument = %1 AND kolejnosc = %2 AND rola = %3")
            .arg(ADocument)
            .arg(APosition)
            .arg(ARole)));
  }
  // "position|quantity|price|batch|expiry|choice|unit|factor" of the document's lines.
  QStringList LineRows(int32_t ADocument) const {
    // SQL NULL appears as null in the expected strings; ordering by position then id keeps lines
    // in a stable order after a split.
    return Rows(QStringLiteral("SELECT kolejnosc, ilosc, cena, partia, data_waznosci, id_partia, jednostka, przelicznik "
                               "FROM magazyn_pozycja WHERE id_magazyn_dokument = %1 ORDER BY kolejnosc, id")
                    .arg(ADocument));
  }
  QString SetError(int32_t ALine, const QString& ABatch, int32_t AChoice = 0, const QDate& AExpiry = QDate()) {
    // Both wrappers record changes under the user Olek and hand back the refusal as text to
    // compare with Refusal.
    return ErrorOf([&] { FStore->SetLineBatch(ALine, ABatch, AExpiry, AChoice, QStringLiteral("Olek")); });
  }
  QString SplitError(int32_t ALine, const TStockLineBatchSplits& ASplits) {
    return ErrorOf([&] { FStore->SplitLineBatches(ALine, ASplits, QStringLiteral("Olek")); });
  }
  static TStockLineBatchSplit Split(const char* AQuantity, const char* ABatch, const QDate& AExpiry = QDate()) {
    return TStockLineBatchSplit::Make(C(AQuantity), QString::fromUtf8(ABatch), AExpiry);
  }
  // The text expected for an EProductError carrying AMessage.
  static QString Refusal(const char* AMessage) { return QStringLiteral("EProductError: ") + QString::fromUtf8(AMessage); }
  static QString Batch(const TStockBatch& B) {
    // A missing document date or expiry shows as an empty field, as for the opening bread layer.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(B.Code, B.WarehouseName, B.DocumentNumber, B.Date.toString(Qt::ISODate), B.Batch,
             B.Expiry.toString(Qt::ISODate), AmountText(B.Quantity), AmountText(B.Price));
  }
  // Product 0 lists every product and warehouse -1 every warehouse, as the first test shows.
  QStringList Batches(int32_t AProductId = 0, int32_t AWarehouseId = -1) const {
    QStringList Result;
    for (const TStockBatch& B : FStore->GetBatches(FAlfa, AProductId, AWarehouseId)) Result << Batch(B);
    return Result;
  }

  std::unique_ptr<TTestProductRepository> FStore;
  // Shared refusal texts for a missing line and for splitting a line that is not a PW or PZ
  // receipt.
  const QString NotFound = Refusal("Nie znaleziono pozycji dokumentu - mogła zostać usunięta.");
  const QString NotAReceipt = Refusal("Na partie dzieli się tylko pozycję przychodu (PW, PZ).");
};

} // namespace

TEST_F(BatchLines, RemainingLayersAndIssueAllocations) {
  const int32_t Milk = FRows->AddProduct(FAlfa, QStringLiteral("Mleko"), 1, C("2"), true);
  const int32_t Bread = FRows->AddProduct(FAlfa, QStringLiteral("chleb"), 1, C("3"));
  const int32_t Foreign = FRows->AddProduct(FBeta, QStringLiteral("B"), 1, C("1"));
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("Sklep"));
  // Stock from before the valuation began is an opening layer without a document.
  FRows->AddLine(FRows->AddDocument(FAlfa, 1, QDate(2025, 1, 2)), {Bread, C("2"), C("3"), 1, Shop});
  // Moving granica_pozycji to the highest line id places the opening line before the valuation
  // boundary, so it shows as a layer with no document, date or batch; a fresh repository is then
  // built over the changed table.
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_fifo SET granica_pozycji = (SELECT MAX(id) FROM magazyn_pozycja)"));
  FStore = std::make_unique<TTestProductRepository>(FConnection.get());

  // Milk A (5 at 2) expires later than milk B (4 at 2.5); the FBeta product on the same document
  // must not appear among FAlfa's batches.
  const int32_t Receipt = Document(1, {{Milk, C("5"), C("2"), 1, 0, 1, QStringLiteral("A"), QDate(2025, 4, 1)},
                                       {Milk, C("4"), C("2.5"), 1, 0, 2, QStringLiteral("B"), QDate(2025, 3, 20)},
                                       {Bread, C("3"), C("4")},
                                       {Foreign, C("1"), C("1")}},
                                   QDate(2025, 3, 1));
  const int32_t Transfer = FRows->AddDocument(FAlfa, 7, QDate(2025, 3, 5));
  // The one milk moved to Shop comes from B, the batch that expires first.
  FRows->AddTransfer(Transfer, Milk, C("1"), 0, Shop);
  // Six milk leave the main warehouse: the 3 left of B, then 3 of A, leaving 2 of A; six bread
  // find only the 3 received at 4 there, since the opening bread sit in Shop, so the other 3 are a
  // shortage.
  const int32_t Issue = Document(2, {{Milk, C("-6"), C("0")}, {Bread, C("-6"), C("0")}});

  // FEFO: the transfer took from B, the issue the rest of B, then A. Names sort without regard to case.
  EXPECT_EQ(Text(Batches()), Text({"chleb|Sklep|||||2|3", "Mleko|Magazyn główny|PW 2/2025|2025-03-01|A|2025-04-01|2|2",
                                   "Mleko|Sklep|PW 2/2025|2025-03-05|B|2025-03-20|1|2.5"}));
  // The moved milk keeps B's document number and expiry but takes the transfer's date.
  EXPECT_EQ(Text(Batches(Milk, Shop)), Text({"Mleko|Sklep|PW 2/2025|2025-03-05|B|2025-03-20|1|2.5"}));
  // Warehouse 0 has no bread left after the issue.
  EXPECT_EQ(Batches(Bread, 0).size(), 0);
  // Index 1 of the milk list is the Shop layer, whose DocumentId is the transfer, not the receipt.
  EXPECT_EQ(FStore->GetBatches(FAlfa, Milk, -1)[1].DocumentId, Transfer);

  QStringList Uses;
  for (const TStockBatchUse& Use : FStore->GetLineBatches(Issue))
    Uses << QStringLiteral("%1|%2|%3|%4|%5|%6")
                .arg(Use.LineId == LineId(Issue, 1) ? "mleko" : "chleb", Use.Batch, Use.Expiry.toString(Qt::ISODate),
                     AmountText(Use.Quantity), AmountText(Use.Price), Use.Shortage ? "brak" : "");
  // Uses follow allocation order, and the shortage row is flagged brak.
  EXPECT_EQ(Text(Uses), Text({"mleko|B|2025-03-20|3|2.5|", "mleko|A|2025-04-01|3|2|", "chleb|||3|4|", "chleb|||3|3|brak"}));
  // A receipt draws on no batches, so it has no uses.
  EXPECT_EQ(FStore->GetLineBatches(Receipt).size(), 0);
}

TEST_F(BatchLines, SetLineBatchOnReceiptsIssuesAndTransfers) {
  const int32_t Milk = FRows->AddProduct(FAlfa, QStringLiteral("M"), 1, C("2"), true);
  const int32_t Bread = FRows->AddProduct(FAlfa, QStringLiteral("C"), 1, C("3"));
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("S"));
  const int32_t Receipt = Document(1, {{Milk, C("5"), C("2")}, {Milk, C("5"), C("3")}, {Bread, C("5"), C("3")}});
  const int32_t Issue = Document(2, {{Milk, C("-2"), C("0")}});
  const int32_t Early = LineId(Receipt, 1), Late = LineId(Receipt, 2), Issued = LineId(Issue, 1);

  // On a receipt the batch text is trimmed with its inner run of spaces collapsed to A1 x and the
  // expiry stored, while the choice argument is ignored and id_partia stays null.
  FStore->SetLineBatch(Early, QStringLiteral("  A1 \t x "), QDate(2025, 6, 1), Late, QStringLiteral("Olek"));
  FStore->SetLineBatch(Late, QStringLiteral("B1"), QDate(2025, 5, 1), 0, QStringLiteral("Olek"));
  EXPECT_EQ(LineRows(Receipt)[0], "1|5|2|A1 x|2025-06-01|null|null|null");
  // Setting a batch also stamps the document with the user.
  EXPECT_EQ(FStore->LoadDocument(Receipt).ModifiedBy, "Olek");
  // The issue takes the earliest expiry until it chooses a batch.
  EXPECT_EQ(FStore->GetLineBatches(Issue)[0].Batch, "B1");
  // On an issue the batch text and expiry are ignored; only the choice is stored, and the line
  // takes the chosen receipt's price 2.
  FStore->SetLineBatch(Issued, QStringLiteral("ignored"), QDate(2025, 1, 1), Early, QStringLiteral("Olek"));
  EXPECT_EQ(LineRows(Issue)[0], QStringLiteral("1|-2|2|null|null|%1|null|null").arg(Early));
  EXPECT_EQ(FStore->GetLineBatches(Issue)[0].Batch, "A1 x");
  FStore->SetLineBatch(Issued, QString(), QDate(), 0, QStringLiteral("Olek"));
  // Clearing the choice returns the line to the earliest expiry, B1, at price 3.
  EXPECT_EQ(LineRows(Issue)[0], "1|-2|3|null|null|null|null|null");

  // The visible line of a transfer passes the choice to its outgoing half.
  const int32_t Transfer = FRows->AddDocument(FAlfa, 7, QDate(2025, 3, 11));
  int32_t Out = 0;
  const int32_t Moved = FRows->AddTransfer(Transfer, Milk, C("1"), 0, Shop, &Out);
  // The choice lands on the outgoing half Out, while the visible line keeps id_partia null.
  FStore->SetLineBatch(Moved, QString(), QDate(), Late, QStringLiteral("Olek"));
  EXPECT_EQ(Integer(QStringLiteral("SELECT id_partia FROM magazyn_pozycja WHERE id = %1").arg(Out)), Late);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja WHERE id = %1 AND id_partia IS NULL").arg(Moved)), 1);

  const QString NotABatch = Refusal("Wskazana partia nie jest przychodem tego towaru - wybierz partię z listy.");
  struct TCase {
    const char* Name;
    int32_t Line;
    QString Batch;
    int32_t Choice;
    QDate Expiry;
    QString Expected;
  };
  // A choice must be a receipt line of the same product; a batch may hold at most 50 characters
  // after trimming; a transfer line added alone has no half and counts as missing.
  const TCase Cases[] = {
      {"an issue as the batch", Issued, {}, Out, {}, NotABatch},
      {"another item's receipt", Issued, {}, LineId(Receipt, 3), {}, NotABatch},
      {"a missing line as the batch", Issued, {}, 99999, {}, NotABatch},
      {"51 characters", Early, QStringLiteral(" %1 ").arg(QString(51, u'x')), 0, {},
       Refusal("Numer partii może mieć najwyżej 50 znaków.")},
      {"expiry out of range", Early, QStringLiteral("A"), 0, QDate(1999, 12, 31), Refusal("Data ważności jest nieprawidłowa.")},
      {"a missing line", 99999, {}, 0, {}, NotFound},
      {"a transfer line without its half", FRows->AddLine(Transfer, Milk, C("1"), C("2"), 1, Shop), {}, 0, {}, NotFound},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(SetError(Case.Line, Case.Batch, Case.Choice, Case.Expiry), Case.Expected) << Case.Name;
  // None of the refused calls changed the receipt's first line.
  EXPECT_EQ(LineRows(Receipt)[0], "1|5|2|A1 x|2025-06-01|null|null|null");
}

TEST_F(BatchLines, SplitAReceiptLineIntoBatches) {
  const int32_t Milk = FRows->AddProduct(FAlfa, QStringLiteral("M"), 1, C("2"), true);
  const int32_t Bread = FRows->AddProduct(FAlfa, QStringLiteral("C"), 1, C("3"));
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("S"));
  const int32_t Receipt = Document(1, {{Milk, C("10"), C("2"), 1, Shop}, {Bread, C("1"), C("3")}});
  const int32_t Line = LineId(Receipt, 1);
  // The unit and factor are set so the test can see that split lines copy them.
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_pozycja SET jednostka = 'karton', przelicznik = 5 WHERE id = %1").arg(Line));

  // 4 + 5.5 = 9.5 against the line's 10, with both quantities shown using a decimal comma.
  const QString Sum = Refusal("Suma ilości partii (9,5) musi być równa ilości pozycji (10).");
  // Refused splits include an empty list, a zero quantity, a negative one even though 10 - 1 + 1
  // still sums to 10, and an expiry too far ahead.
  const TStockLineBatchSplits Refused[] = {
      {Split("4", "A"), Split("5.5", "B")},
      {},
      {Split("10", "A"), Split("0", "B")},
      {Split("10", "A"), Split("-1", "B"), Split("1", "C")},
      {Split("10", "A", QDate(2101, 1, 1))},
  };
  const QString Expected[] = {Sum, Refusal("Podaj partie pozycji."), Refusal("Ilość partii musi być większa od zera."),
                              Refusal("Ilość partii musi być większa od zera."),
                              Refusal("Data ważności jest nieprawidłowa.")};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SplitError(Line, Refused[i]), Expected[i]) << i;

  // The first split keeps the original id and position; the second is inserted after it and pushes
  // bread to position 3; both copy warehouse, price, unit and factor, and the batch names are
  // trimmed.
  FStore->SplitLineBatches(Line, {Split("4", " A1 ", QDate(2025, 6, 1)), Split("6", "B1")}, QStringLiteral("Olek"));
  EXPECT_EQ(Text(LineRows(Receipt)),
            Text({"1|4|2|A1|2025-06-01|null|karton|5", "2|6|2|B1|null|null|karton|5", "3|1|3|null|null|null|null|null"}));
  EXPECT_EQ(LineId(Receipt, 1), Line);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja WHERE id_magazyn_dokument = %1 AND id_magazyn = %2")
                        .arg(Receipt)
                        .arg(Shop)),
            2);
  EXPECT_EQ(Text(Batches(Milk)), Text({"M|S|PW 1/2025|2025-03-10|A1|2025-06-01|4|2", "M|S|PW 1/2025|2025-03-10|B1||6|2"}));

  // Only receipt lines of PW and PZ are split.
  const int32_t Kit = FRows->AddProduct(FAlfa, QStringLiteral("K"));
  const int32_t Assembly = Document(5, {{Kit, C("1"), C("2")}, {Milk, C("-1"), C("2"), 2}});
  const int32_t Transfer = FRows->AddDocument(FAlfa, 7, QDate(2025, 3, 10));
  const int32_t Moved = FRows->AddTransfer(Transfer, Bread, C("1"), 0, Shop);
  const int32_t Issued = Document(2, {{Bread, C("-1"), C("3")}});
  // A transfer line, an issue line and both lines of the assembly, its product line and its role-2
  // milk line, are all refused.
  for (const int32_t Other : {Moved, LineId(Issued, 1), LineId(Assembly, 1), LineId(Assembly, 2, 2)})
    EXPECT_EQ(SplitError(Other, {Split("1", "A")}), NotAReceipt) << Other;
  EXPECT_EQ(SplitError(99999, {Split("1", "A")}), NotFound);
}

TEST_F(BatchLines, ReappliedBatchesFollowReCreatedLines) {
  const int32_t Milk = FRows->AddProduct(FAlfa, QStringLiteral("M"), 1, C("2"), true);
  const int32_t Bread = FRows->AddProduct(FAlfa, QStringLiteral("C"), 1, C("3"));
  const int32_t Receipt = Document(1, {{Milk, C("5"), C("2"), 1, 0, 1, QStringLiteral("A1"), QDate(2025, 6, 1)},
                                       {Bread, C("5"), C("3")}});
  const int32_t Old = LineId(Receipt, 1);
  // Elsewhere's issue line chooses the receipt's milk line, so its choice must follow that line's
  // new id.
  const int32_t Elsewhere = Document(2, {{Milk, C("-1"), C("2"), 1, 0, 1, QString(), QDate(), Old}});
  const int32_t Issue = Document(2, {{Milk, C("-1"), C("2"), 1, 0, 1, QString(), QDate(), Old}, {Bread, C("-1"), C("3")}});
  const TStockLines Before = FStore->LoadDocument(Receipt).Lines;
  const TStockLines IssueBefore = FStore->LoadDocument(Issue).Lines;

  // The source re-creates the lines with new ids and without batch data.
  FConnection->ExecSQL(QStringLiteral("DELETE FROM magazyn_pozycja WHERE id_magazyn_dokument IN (%1, %2)").arg(Receipt).arg(Issue));
  // Bread and milk are re-added in swapped order, so the match cannot rely on position.
  FRows->AddLine(Receipt, Bread, C("5"), C("3"));
  FRows->AddLine(Receipt, Milk, C("5"), C("2"));
  FRows->AddLine(Issue, Milk, C("-1"), C("2"));
  // Before holds the lines as loaded with their batch data; milk's batch and expiry move to the
  // new milk line.
  FStore->ReapplyLineBatches(Receipt, Before);
  const int32_t New = LineId(Receipt, 2);
  EXPECT_EQ(Text(LineRows(Receipt)), Text({"1|5|3|null|null|null|null|null", "2|5|2|A1|2025-06-01|null|null|null"}));
  // Choices that pointed at the old receipt line now point at its successor.
  EXPECT_EQ(Integer(QStringLiteral("SELECT id_partia FROM magazyn_pozycja WHERE id = %1").arg(LineId(Elsewhere, 1))), New);

  // An issue keeps its choice; a line without a counterpart is dropped.
  FStore->ReapplyLineBatches(Issue, IssueBefore);
  // The re-created issue line gets back the choice Old it held before, although that receipt line
  // has been replaced.
  EXPECT_EQ(Text(LineRows(Issue)), Text({QStringLiteral("1|-1|2|null|null|%1|null|null").arg(Old)}));
  FStore->ReapplyLineBatches(Issue, {});
  // After re-applying with an empty list, no line in the table may be left with a negative
  // id_partia.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja WHERE id_partia < 0")), 0);
}
