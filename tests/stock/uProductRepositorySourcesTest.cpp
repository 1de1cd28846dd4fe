/*
 * Tests how the repository turns invoice items into a stock document (a PZ from a purchase, a WZ
 * from a sale) that is tied to the firm, the source and the source id, so that each later
 * synchronisation rewrites that same document. The fixture fixes the clock, builds items from
 * decimal strings and reads headers and lines back as pipe-joined text. The cases check unit
 * conversion and merging, keeping the number and batches on resync, shortages and set expansion on
 * sales, refused kinds, and removing and listing a source's documents.
 */
#include "uStockTestDatabase.h"

#include "stock/uStockGeneratedLines.h"

namespace {

class SourceDocuments : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    // A fixed clock keeps anything the repository stamps with the current time the same on every
    // run.
    FRepository->SetClock([] { return QDateTime(QDate(2025, 3, 10), QTime(9, 30)); });
  }

  // An empty unit leaves the line in the item's base unit, so the unit and factor columns come
  // back null.
  static TStockSourceItem Item(int32_t AProductId, const char* AQuantity, const char* APrice, const char* AUnit = "") {
    return MakeStockSourceItem(AProductId, C(AQuantity), C(APrice), QString::fromUtf8(AUnit));
  }
  TStockSyncResult Sync(TStockDocumentKind AKind, const TStockSourceItems& AItems, const QDate& ADate = QDate(2025, 3, 10),
                        int32_t ASourceId = 7, TStockSource ASource = ssPurchaseInvoice) {
    // The source number is passed with extra spaces: the header stores it collapsed ("FZ 7/2025"),
    // while the refusal message quotes it raw.
    return FRepository->SyncSourceDocument(FAlfa, AKind, ASource, ASourceId, QStringLiteral("  FZ  7/2025 "), ADate,
                                           AItems, QStringLiteral("Olek"));
  }
  // The factor goes into the SQL as literal text, so decimal factors keep their exact digits.
  void AddUnit(int32_t AProductId, const char* AName, const char* AFactor) {
    FConnection->ExecSQL(QStringLiteral("INSERT INTO towar_jednostka (id_towar, kolejnosc, jednostka, przelicznik) "
                                        "VALUES (%1, 1, '%2', %3)")
                             .arg(AProductId)
                             .arg(QString::fromUtf8(AName), QString::fromLatin1(AFactor)));
  }
  // AQuantity is the amount of the component in one set, and APosition orders the components.
  void AddComponent(int32_t ASetId, int32_t AComponentId, const char* AQuantity, int APosition) {
    FConnection->ExecSQL(QStringLiteral("INSERT INTO towar_skladnik (id_towar, id_towar_skladnik, kolejnosc, ilosc) "
                                        "VALUES (%1, %2, %3, %4)")
                             .arg(ASetId)
                             .arg(AComponentId)
                             .arg(APosition)
                             .arg(QString::fromLatin1(AQuantity)));
  }
  // "code|quantity|price|unit|factor|set|warehouse|batch" of the document's lines.
  QStringList LineRows(int32_t ADocument) const {
    // Ordering by position and then id puts merged lines where their item first appeared.
    return Rows(QStringLiteral("SELECT t.kod, p.ilosc, p.cena, p.jednostka, p.przelicznik, p.id_towar_zestaw, "
                               "p.id_magazyn, p.partia FROM magazyn_pozycja p JOIN towar t ON t.id = p.id_towar "
                               "WHERE p.id_magazyn_dokument = %1 ORDER BY p.kolejnosc, p.id")
                    .arg(ADocument));
  }
  // "kind|year|sequence|date|source|source id|source number|warehouse|description|version" of the header.
  QStringList Header(int32_t ADocument) const {
    return Rows(QStringLiteral("SELECT rodzaj, rok, numer_kolejny, data, zrodlo, id_zrodlo, numer_zrodla, id_magazyn, "
                               "opis, wersja FROM magazyn_dokument WHERE id = %1")
                    .arg(ADocument));
  }
  // Counts documents of every firm, so a zero also shows that nothing was written for the other
  // firm.
  int64_t Documents() const { return Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument")); }
  // ErrorOf reports an exception as its class name, a colon and the message, which this rebuilds.
  static QString Refusal(const char* AMessage) { return QStringLiteral("EProductError: ") + QString::fromUtf8(AMessage); }
};

} // namespace

TEST_F(SourceDocuments, PurchaseReceiptLinesFromInvoiceItems) {
  const int32_t Box = FRows->AddProduct(FAlfa, QStringLiteral("KARTON"), 1, C("1"));
  const int32_t Nail = FRows->AddProduct(FAlfa, QStringLiteral("GWOZDZ"), 1, C("1"));
  // Kind 2 (the service), an item of another firm and a zero quantity are all expected to give no
  // line.
  const int32_t Service = FRows->AddProduct(FAlfa, QStringLiteral("USLUGA"), 2);
  const int32_t Foreign = FRows->AddProduct(FBeta, QStringLiteral("OBCY"), 1);
  AddUnit(Box, "opak", "10");
  // Tracing the items: 2 OPAK match the "opak" unit without regard to case, giving 2×10=20 base
  // units at 50/10=5. The two GWOZDZ lines merge to 3+2=5 at the first price of 1.5. The plain
  // KARTON line stays separate because its unit differs.
  const TStockSyncResult R = Sync(sdkPurchase, {Item(Box, "2", "50", "OPAK"), Item(Nail, "3", "1.5"), Item(Service, "1", "9"),
                                                Item(Foreign, "1", "1"), Item(Nail, "2", "9"), Item(Box, "1", "4"),
                                                Item(Nail, "0", "8")});
  EXPECT_EQ(R.Number.toStdString(), "PZ 1/2025");
  EXPECT_TRUE(R.Shortages.isEmpty());
  EXPECT_TRUE(R.Warnings.isEmpty());
  // Kind 3 and sequence 1 give PZ 1/2025; source 2 and id 7 identify the invoice; version 0 marks
  // the first write.
  EXPECT_EQ(Text(Header(R.DocumentId)), "3|2025|1|2025-03-10|2|7|FZ 7/2025|null|null|0");
  // 2 packs of 10 at 50 a pack: 20 base units at 5; the same item and unit merged at the first price.
  EXPECT_EQ(Text(LineRows(R.DocumentId)), "KARTON|20|5|opak|10|null|null|null\n"
                                          "GWOZDZ|5|1.5|null|null|null|null|null\n"
                                          "KARTON|1|4|null|null|null|null|null");
  // The purchase price follows the receipt's last line of the item.
  EXPECT_EQ(Amount(QStringLiteral("SELECT cena_zakupu FROM towar WHERE id = %1").arg(Box)), C("4"));
}

TEST_F(SourceDocuments, ResynchronisingKeepsTheDocumentAndItsBatches) {
  const int32_t Milk = FRows->AddProduct(FAlfa, QStringLiteral("MLEKO"), 1, C("1"), true);
  const int32_t First = Sync(sdkPurchase, {Item(Milk, "5", "2")}).DocumentId;
  const int32_t Line = static_cast<int32_t>(Integer(QStringLiteral("SELECT id FROM magazyn_pozycja")));
  // The batch is set on the line, and the resync below has to carry it onto the new line.
  FRepository->SetLineBatch(Line, QStringLiteral("P-1"), QDate(2026, 1, 31), 0, QStringLiteral("Olek"));

  // The date moves into the next year: date, source number and lines replaced; kind, year and number kept.
  const TStockSyncResult Again = Sync(sdkPurchase, {Item(Milk, "6", "2.5")}, QDate(2026, 1, 5));
  // The resync replaces the line rows (a new id) but keeps the batch, and it raises the version to
  // 1.
  EXPECT_EQ(Again.DocumentId, First);
  EXPECT_EQ(Again.Number.toStdString(), "PZ 1/2025");
  EXPECT_EQ(Text(Header(First)), "3|2025|1|2026-01-05|2|7|FZ 7/2025|null|null|1");
  EXPECT_NE(Integer(QStringLiteral("SELECT id FROM magazyn_pozycja")), Line);
  EXPECT_EQ(Text(LineRows(First)), "MLEKO|6|2.5|null|null|null|null|P-1");
  // The batch quantity follows the new line's 6.
  EXPECT_EQ(Text(Rows(QStringLiteral("SELECT partia, ilosc FROM magazyn_partia"))), "P-1|6");

  // No line left: the document goes, and a later synchronisation makes a new one.
  const TStockSyncResult Gone = Sync(sdkPurchase, {Item(Milk, "0", "1")});
  EXPECT_EQ(Gone.DocumentId, 0);
  EXPECT_TRUE(Gone.Number.isEmpty());
  EXPECT_EQ(Documents(), 0);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_partia")), 0);
  const TStockSyncResult Reborn = Sync(sdkPurchase, {Item(Milk, "1", "1")});
  EXPECT_NE(Reborn.DocumentId, First);
  // Once the document is gone, its sequence number is free and is given out again.
  EXPECT_EQ(Reborn.Number.toStdString(), "PZ 1/2025");
}

TEST_F(SourceDocuments, SalesIssueReportsShortagesAndIssuesSetComponents) {
  const int32_t Cup = FRows->AddProduct(FAlfa, QStringLiteral("KUBEK"), 1, C("3"));
  const int32_t Plate = FRows->AddProduct(FAlfa, QStringLiteral("TALERZ"), 1, C("4"));
  const int32_t Wrap = FRows->AddProduct(FAlfa, QStringLiteral("PAKOWANIE"), 2);
  // The set holds 2 cups, 1 service item and 1 plate per set.
  const int32_t Set = FRows->AddProduct(FAlfa, QStringLiteral("ZESTAW"), 3);
  AddComponent(Set, Cup, "2", 1);
  AddComponent(Set, Wrap, "1", 2);
  AddComponent(Set, Plate, "1", 3);
  // Ten cups are received on 1 March, and the FIFO rebuild gives them a cost of 3.
  FRows->AddLine(FRows->AddDocument(FAlfa, 1, D("2025-03-01")), Cup, C("10"), C("3"));
  FRepository->RebuildFifo({Cup});

  // The same set on a PZ gives nothing.
  EXPECT_EQ(Sync(sdkPurchase, {Item(Set, "1", "100")}, D("2025-03-10"), 8).DocumentId, 0);

  // 4 sets take 8 cups of 10 and 4 plates of none: written all the same, the plates reported.
  const TStockSyncResult R = Sync(sdkSale, {Item(Set, "4", "100"), Item(Cup, "1", "20")}, D("2025-03-10"), 9, ssSalesInvoice);
  EXPECT_EQ(R.Number.toStdString(), "WZ 1/2025");
  const int32_t Zestaw = Set;
  EXPECT_EQ(Text(LineRows(R.DocumentId)), QStringLiteral("KUBEK|-8|3|null|null|%1|null|null\n"
                                                         "TALERZ|-4|4|null|null|%1|null|null\n"
                                                         "KUBEK|-1|3|null|null|null|null|null")
                                              .arg(Zestaw)
                                              .toStdString());
  ASSERT_EQ(R.Shortages.size(), 1);
  EXPECT_EQ(StockShortageText(R.Shortages[0]).toStdString(), "TALERZ TALERZ: potrzeba 4 szt., na stanie 0 szt.");

  // Unchanged items again: the document's own lines are not counted against it.
  EXPECT_TRUE(Sync(sdkSale, {Item(Cup, "9", "20")}, D("2025-03-10"), 9, ssSalesInvoice).Shortages.isEmpty());
  // This issue is dated 11 March, after the sale's 10 March, yet it still cuts the available stock
  // to 10−2=8 against the 9 required.
  FRows->AddLine(FRows->AddDocument(FAlfa, 2, D("2025-03-11")), Cup, C("-2"), C("3"));
  const TStockSyncResult Later = Sync(sdkSale, {Item(Cup, "9", "20")}, D("2025-03-10"), 9, ssSalesInvoice);
  ASSERT_EQ(Later.Shortages.size(), 1);
  EXPECT_EQ(Later.Shortages[0].Stock, C("8"));
  EXPECT_EQ(Later.Shortages[0].Required, C("9"));
}

TEST_F(SourceDocuments, RefusalsWriteNothing) {
  const int32_t Cup = FRows->AddProduct(FAlfa, QStringLiteral("KUBEK"), 1, C("3"));
  const QString KindError = Refusal("Z faktury powstaje tylko wydanie ze sprzedaży (WZ) albo przyjęcie z zakupu (PZ).");
  struct TCase {
    TStockDocumentKind Kind;
    TStockSource Source;
    int32_t SourceId;
  };
  // Three non-invoice kinds, a purchase with no source and a sale with source id 0 all meet the
  // same refusal.
  for (const TCase& Case : {TCase{sdkReceipt, ssPurchaseInvoice, 7}, TCase{sdkIssue, ssSalesInvoice, 7},
                            TCase{sdkTransfer, ssPurchaseInvoice, 7}, TCase{sdkPurchase, ssNone, 7},
                            TCase{sdkSale, ssSalesInvoice, 0}})
    EXPECT_EQ(ErrorOf([&] { Sync(Case.Kind, {Item(Cup, "1", "1")}, D("2025-03-10"), Case.SourceId, Case.Source); }),
              KindError);
  EXPECT_EQ(Documents(), 0);

  // A sale may use the purchase-invoice source, but after that the same invoice refuses a PZ
  // because the kinds differ.
  const int32_t Issue = Sync(sdkSale, {Item(Cup, "1", "1")}).DocumentId;
  EXPECT_EQ(ErrorOf([&] { Sync(sdkPurchase, {Item(Cup, "5", "1")}); }),
            Refusal("Faktura   FZ  7/2025  ma już dokument magazynowy innego rodzaju (WZ 1/2025)."));
  EXPECT_EQ(Documents(), 1);
  // The refused call leaves the existing WZ line as it was.
  EXPECT_EQ(Text(LineRows(Issue)), "KUBEK|-1|3|null|null|null|null|null");
}

TEST_F(SourceDocuments, RemovingAndListingTheDocumentsOfASource) {
  const int32_t Cup = FRows->AddProduct(FAlfa, QStringLiteral("KUBEK"), 1, C("3"));
  FRepository->RemoveSourceDocument(FAlfa, ssPurchaseInvoice, 7); // none: nothing happens
  const int32_t Receipt = Sync(sdkPurchase, {Item(Cup, "5", "2")}).DocumentId;
  // This receipt is created later but dated earlier (9 March), and the purchase price stays at the
  // 10 March receipt's 2.
  const int32_t Other = Sync(sdkPurchase, {Item(Cup, "1", "6")}, D("2025-03-09"), 8).DocumentId;
  EXPECT_EQ(Amount(QStringLiteral("SELECT cena_zakupu FROM towar WHERE id = %1").arg(Cup)), C("2"));

  // A receipt realisation of an order points at the PZ.
  FConnection->ExecSQL(QStringLiteral("INSERT INTO zamowienie (id_firma, rodzaj, rok, numer_kolejny, data, "
                                      "kontrahent_nazwa) VALUES (%1, 2, 2025, 1, '2025-03-01', 'Dostawca')")
                           .arg(FAlfa));
  FConnection->ExecSQL(QStringLiteral("INSERT INTO zamowienie_pozycja (id_zamowienie, kolejnosc, id_towar, ilosc) "
                                      "VALUES (1, 1, %1, 5)")
                           .arg(Cup));
  // Three realisation rows point at the receipt with source values 1, 2 and 3. After removal only
  // source 2 is expected to remain.
  for (int Source : {1, 2, 3})
    FConnection->ExecSQL(QStringLiteral("INSERT INTO zamowienie_realizacja (id_zamowienie_pozycja, zrodlo, id_dokument, "
                                        "data, ilosc) VALUES (1, %1, %2, '2025-03-10', 5)")
                             .arg(Source)
                             .arg(Receipt));

  // The list of one source: by kind, then id, with lines; another firm's documents are not among them.
  FRows->AddDocument(FBeta, 3, D("2025-03-10"), 2);
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_dokument SET id_zrodlo = 7 WHERE id_firma = %1").arg(FBeta));
  const TStockDocuments Listed = FRepository->GetSourceDocuments(FAlfa, ssPurchaseInvoice, 7);
  ASSERT_EQ(Listed.size(), 1);
  EXPECT_EQ(Listed[0].Id, Receipt);
  EXPECT_EQ(Listed[0].Lines.size(), 1);
  EXPECT_TRUE(FRepository->GetSourceDocuments(FAlfa, ssSalesInvoice, 7).isEmpty());

  // Removal drops the receipt and its lines and reworks the purchase price and FIFO from the 9
  // March receipt (1 at 6).
  FRepository->RemoveSourceDocument(FAlfa, ssPurchaseInvoice, 7);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE id = %1").arg(Receipt)), 0);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja WHERE id_magazyn_dokument = %1").arg(Receipt)), 0);
  EXPECT_EQ(Text(Rows(QStringLiteral("SELECT zrodlo FROM zamowienie_realizacja"))), "2");
  // The purchase price and the FIFO layers follow the receipt that remains.
  EXPECT_EQ(Amount(QStringLiteral("SELECT cena_zakupu FROM towar WHERE id = %1").arg(Cup)), C("6"));
  EXPECT_EQ(Text(Rows(QStringLiteral("SELECT ilosc, cena FROM magazyn_partia"))), "1|6");
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE id = %1").arg(Other)), 1);
}
