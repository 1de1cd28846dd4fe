/*
 * Tests how the repository links stock documents to purchase and sales invoices, on a database
 * seeded through the row helper with items A and B. A purchase invoice attaches only to delivery
 * receipts. Linking averages each item's invoice prices, writes that price to the item's lines,
 * layers and purchase price, and raises the document version; other kinds, a second invoice and a
 * missing document are refused. Delivery receipts and external issues are listed by link state,
 * invoice or party, and unlinking clears the invoice columns in bulk. Issue numbers are parsed
 * loosely for spacing and case but strictly for shape, and a sales invoice takes exactly the
 * issues its list names, with warnings for the rest.
 */
#include "uStockTestDatabase.h"

namespace {

class InvoiceLinks : public TStockDatabaseTest {
protected:
  // A fixed clock and the same two items A and B for every test.
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    FRepository->SetClock([] { return QDateTime(QDate(2025, 3, 10), QTime(9, 30)); });
    FA = FRows->AddProduct(FAlfa, QStringLiteral("A"), 1, C("1"));
    FB = FRows->AddProduct(FAlfa, QStringLiteral("B"), 1, C("4"));
  }

  // A document of the stored kind and source with lines (item, quantity, price).
  int32_t Document(int AKind, int ASource, const QDate& ADate,
                   const QList<std::tuple<int32_t, const char*, const char*>>& ALines = {}, int32_t AFirm = 0) {
    // AFirm 0 means FAlfa. Lines are added through the row helper, not through SaveLine, so no
    // stock checks apply to them.
    const int32_t Id = FRows->AddDocument(AFirm != 0 ? AFirm : FAlfa, AKind, ADate, ASource);
    for (const auto& [Item, Quantity, Price] : ALines) FRows->AddLine(Id, Item, C(Quantity), C(Price));
    return Id;
  }
  // Kind 3 with source 7, the delivery receipt that the purchase-invoice link accepts. Kind 3 with
  // source 0 is refused as not a delivery.
  int32_t Delivery(const QDate& ADate, int32_t AFirm = 0) { return Document(3, 7, ADate, {}, AFirm); }
  // An external WZ (or one of another source), optionally with a party and a sales invoice.
  int32_t Issue(const QDate& ADate, int ASource = 0, int32_t APartyId = 0, int32_t AInvoiceId = 0,
                const char* AInvoiceNumber = "") {
    // A kind-4 document, numbered WZ. The party and invoice columns are set by a direct UPDATE
    // that leaves the version untouched, so a test can start from any link state at version 0.
    const int32_t Id = Document(4, ASource, ADate);
    TDbQuery Update(*FConnection, QStringLiteral("UPDATE magazyn_dokument SET id_kontrahent = :kontrahent, "
                                                 "id_faktura_wz = :faktura, numer_faktury_wz = :numer WHERE id = :id"));
    Update.SetIntegerParam(QStringLiteral("kontrahent"), APartyId);
    Update.SetIntegerParam(QStringLiteral("faktura"), AInvoiceId);
    Update.SetTextParam(QStringLiteral("numer"), QString::fromUtf8(AInvoiceNumber));
    Update.SetParam(QStringLiteral("id"), Id);
    Update.ExecSQL();
    return Id;
  }

  static TStockSourceItem Item(int32_t AProductId, const char* AQuantity, const char* APrice, const char* AUnit = "") {
    return MakeStockSourceItem(AProductId, C(AQuantity), C(APrice), QString::fromUtf8(AUnit));
  }
  // Keeps the repository's order, so comparisons check order as well as membership.
  static QList<int32_t> Ids(const TStockDocuments& ADocuments) {
    QList<int32_t> Result;
    for (const TStockDocument& D : ADocuments) Result.append(D.Id);
    return Result;
  }
  // Selects the named columns of one document. The expectations read it as one row of values
  // joined by | with NULL shown as null.
  QStringList Header(int32_t AId, const char* AColumns) const {
    return Rows(QStringLiteral("SELECT %1 FROM magazyn_dokument WHERE id = %2").arg(QString::fromLatin1(AColumns)).arg(AId));
  }
  static QString Refusal(const QString& AMessage) { return QStringLiteral("EProductError: ") + AMessage; }

  int32_t FA = 0;
  int32_t FB = 0;
  const QDate Day = QDate(2025, 3, 10);
  const QString User = QStringLiteral("Olek");
};

} // namespace

TEST_F(InvoiceLinks, PurchaseInvoicePricesAreAveragedHalfToEven) {
  TProductUnit Box;
  Box.ProductId = FA;
  Box.Name = QStringLiteral("karton");
  Box.Factor = C("12");
  FRepository->SaveUnit(Box);
  // A appears on two lines and B on one. Each link must give both A lines one price and leave B at
  // 4.
  const int32_t Pz = Document(3, 7, Day, {{FA, "3", "1"}, {FB, "2", "4"}, {FA, "1", "1"}});
  // Builds layers for the directly written lines, so the layer prices of A can be checked after
  // each link.
  FRepository->RebuildFifo({FA, FB});

  // The cases run in order on the same document, so a case with no positive quantity of A keeps
  // the previous case's 3. First case: (2 x 10 + 1 x 13) / 3 = 11, with B's zero quantity ignored.
  // Second: 24 a box / 12 = 2. Last: (3 + 6 + 6) / 9 = 1.6666..., which rounds to 1.6667.
  const struct {
    TStockSourceItems Items;
    const char* Price; // of every A line afterwards
  } Cases[] = {
      {{Item(FA, "2", "10"), Item(FA, "1", "13"), Item(FB, "0", "99")}, "11"},
      {{Item(FA, "1", "24", "karton")}, "2"},                              // 24.00 a box of 12
      {{Item(FA, "0", "5"), Item(FA, "-1", "7"), Item(FA, "2", "3")}, "3"}, // only positive quantities count
      {{Item(FA, "0", "8"), Item(FB, "-2", "8")}, "3"},                     // no quantity of A: its prices stay
      // Each value to 4 decimals half to even: 0.00015 -> 0.0002, 0.00005 -> 0.
      {{Item(FA, "0.5", "0.0003"), Item(FA, "0.5", "0.0001")}, "0.0002"},
      // The quotient half to even: 1.0001 / 2 = 0.50005 -> 0.5, 1.0003 / 2 = 0.50015 -> 0.5002.
      {{Item(FA, "1", "1.0001"), Item(FA, "1", "0")}, "0.5"},
      {{Item(FA, "1", "1.0003"), Item(FA, "1", "0")}, "0.5002"},
      {{Item(FA, "3", "1"), Item(FA, "3", "2"), Item(FA, "3", "2")}, "1.6667"},
  };
  // Every link, even of the same invoice again, raises the version by one, so the eighth case
  // expects version 8.
  int Version = 0;
  for (const auto& Case : Cases) {
    // Invoice 40 is linked again in every round; relinking the same invoice is accepted and takes
    // the new prices.
    FRepository->LinkPurchaseInvoice(Pz, 40, QStringLiteral("FZ 1/2025"), Case.Items, User);
    const QString Price = QString::fromLatin1(Case.Price);
    // Both A lines carry the averaged price in their original order, and B keeps 4.
    EXPECT_EQ(Text(Rows(QStringLiteral("SELECT id_towar, cena FROM magazyn_pozycja WHERE id_magazyn_dokument = %1 "
                                       "ORDER BY kolejnosc").arg(Pz))),
              Text({QStringLiteral("%1|%2").arg(FA).arg(Price), QStringLiteral("%1|4").arg(FB),
                    QStringLiteral("%1|%2").arg(FA).arg(Price)}))
        << Case.Price;
    EXPECT_EQ(Rows(QStringLiteral("SELECT cena_zakupu FROM towar WHERE id = %1").arg(FA)), QStringList{Price});
    // DISTINCT yields a single row only if every layer of A carries the same new price.
    EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT cena FROM magazyn_partia WHERE id_towar = %1").arg(FA)), QStringList{Price});
    EXPECT_EQ(Header(Pz, "id_faktura_zakupu, numer_faktury_zakupu, zmienil, wersja"),
              QStringList{QStringLiteral("40|FZ 1/2025|Olek|%1").arg(++Version)});
  }
}

TEST_F(InvoiceLinks, PurchaseInvoiceRefusalsAndRelinking) {
  // Pz is a delivery receipt with one line of A, Pw is another kind, and Plain is kind 3 without
  // the delivery source.
  const int32_t Pz = Document(3, 7, Day, {{FA, "1", "1"}});
  const int32_t Pw = Document(1, 0, Day);
  const int32_t Plain = Document(3, 0, Day);
  const TStockSourceItems Items{Item(FA, "1", "5")};
  // Returns the error text, or "(none)" on success, for a fixed invoice number and item list.
  const auto Link = [&](int32_t ADocumentId, int32_t AInvoiceId) {
    return ErrorOf([&] { FRepository->LinkPurchaseInvoice(ADocumentId, AInvoiceId, QStringLiteral("FZ 2"), Items, User); });
  };
  EXPECT_EQ(Link(Pw, 40), Refusal(QString::fromUtf8("Dokument PW 1/2025 nie jest przyjęciem z dostawy (PZ bez faktury).")));
  EXPECT_EQ(Link(Plain, 40), Refusal(QString::fromUtf8("Dokument PZ 2/2025 nie jest przyjęciem z dostawy (PZ bez faktury).")));
  // Invoice id 0 is refused before anything else is checked on the valid receipt.
  EXPECT_EQ(Link(Pz, 0), Refusal(QString::fromUtf8("Wybierz fakturę zakupu.")));
  EXPECT_EQ(Link(9999, 40),
            Refusal(QString::fromUtf8("Nie znaleziono dokumentu magazynowego (id 9999) - mógł zostać usunięty.")));
  // The first link succeeds. After it, a different invoice is refused, but the same invoice may be
  // linked again.
  EXPECT_EQ(Link(Pz, 40), "(none)");
  EXPECT_EQ(Link(Pz, 41), Refusal(QString::fromUtf8("Do dokumentu PZ 1/2025 dołączono już fakturę FZ 2.")));

  // The same invoice again: the number is normalised and cut to 256 characters, the prices taken anew.
  const QString Long = QStringLiteral("  FZ   3 ") + QString(300, u'x');
  FRepository->LinkPurchaseInvoice(Pz, 40, Long, {Item(FA, "1", "6")}, User);
  // Version 2: only the two successful links counted, not the refused attempts.
  EXPECT_EQ(Header(Pz, "numer_faktury_zakupu, wersja"), QStringList{(QStringLiteral("FZ 3 ") + QString(251, u'x')) + "|2"});
  // The single line takes the new invoice price of 6.
  EXPECT_EQ(Amount(QStringLiteral("SELECT cena FROM magazyn_pozycja WHERE id_magazyn_dokument = %1").arg(Pz)), C("6"));
}

TEST_F(InvoiceLinks, DeliveryReceiptsAndUnlinking) {
  // Three delivery receipts of FAlfa, one of FBeta, and a kind-3 document without the delivery
  // source that no list below includes.
  const int32_t Late = Delivery(Day);
  const int32_t Early = Delivery(Day.addDays(-1));
  const int32_t Other = Delivery(Day);
  Delivery(Day, FBeta);
  Document(3, 0, Day);
  // Sets the purchase-invoice columns directly, without raising the version.
  const auto Linked = [&](int32_t AId, int32_t AInvoiceId) {
    FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_dokument SET id_faktura_zakupu = %1, numer_faktury_zakupu = 'FZ' "
                                        "WHERE id = %2").arg(AInvoiceId).arg(AId));
  };
  Linked(Late, 40);
  Linked(Early, 40);

  // All of the firm's receipts, earliest date first and then by id. Early comes before Late and
  // Other, although it was created after them.
  EXPECT_EQ(Ids(FRepository->GetDeliveryReceipts(FAlfa, false, 0)), (QList<int32_t>{Early, Late, Other}));
  // With the flag set and invoice 0, only receipts without an invoice are listed.
  EXPECT_EQ(Ids(FRepository->GetDeliveryReceipts(FAlfa, true, 0)), QList<int32_t>{Other});
  // With the flag set and an invoice id, that invoice's receipts are listed, so the unlinked Other
  // is left out.
  EXPECT_EQ(Ids(FRepository->GetDeliveryReceipts(FAlfa, true, 40)), (QList<int32_t>{Early, Late}));

  // An unknown invoice, invoice 0 and another firm each unlink nothing and return 0. The version
  // sum then confirms that no document was touched.
  EXPECT_EQ(FRepository->UnlinkPurchaseInvoice(FAlfa, 41), 0);
  EXPECT_EQ(FRepository->UnlinkPurchaseInvoice(FAlfa, 0), 0);
  EXPECT_EQ(FRepository->UnlinkPurchaseInvoice(FBeta, 40), 0);
  EXPECT_EQ(Integer(QStringLiteral("SELECT SUM(wersja) FROM magazyn_dokument")), 0);
  // Returns how many documents were unlinked: the two of invoice 40.
  EXPECT_EQ(FRepository->UnlinkPurchaseInvoice(FAlfa, 40), 2);
  // Both columns become NULL and the version rises by one.
  EXPECT_EQ(Header(Late, "id_faktura_zakupu, numer_faktury_zakupu, wersja"), QStringList{"null|null|1"});
  EXPECT_EQ(Ids(FRepository->GetDeliveryReceipts(FAlfa, true, 0)), (QList<int32_t>{Early, Late, Other}));
}

TEST_F(InvoiceLinks, ExternalIssueNumbers) {
  const int32_t External = Issue(Day);              // WZ 1/2025
  Issue(Day, 4);                                    // WZ 2/2025 to a fiscal receipt
  const int32_t Old = Issue(QDate(2024, 5, 1));     // WZ 1/2024
  const struct {
    const char* Number;
    int32_t Id; // 0: not found
  } Cases[] = {
      {"WZ 1/2025", External}, {"wz1/2025", External}, {"  wZ 1 / 2025 ", External}, {"WZ\t1/ 2025", External},
      {"WZ 1/2024", Old},      {"PW 1/2025", 0},       {"WZ /2025", 0},             {"WZ 1-2025", 0},
      {"WZ 1/", 0},            {"WZ 2/2025", 0},       {"WZ 3/2025", 0},            {"WZ x/2025", 0},
      {"WZ 1/2025/1", 0},      {"WZ 99999999999/2025", 0}, {"ZW 1/2025", 0},        {"", 0},
  };
  // Letter case and spacing are ignored, including a missing space and a tab. The prefix, the
  // slash, a numeric sequence number and the year must still be present. WZ 2/2025 belongs to the
  // fiscal-receipt source and is not found. An oversized number simply fails.
  for (const auto& Case : Cases) {
    TStockDocument D;
    // Preset to -1 so each check also shows that a failed lookup sets the Id to 0 instead of
    // leaving it unchanged.
    D.Id = -1;
    EXPECT_EQ(FRepository->FindExternalIssue(FAlfa, QString::fromUtf8(Case.Number), D), Case.Id != 0) << Case.Number;
    EXPECT_EQ(D.Id, Case.Id) << Case.Number;
  }
  TStockDocument D;
  // The same number in another firm is not found.
  EXPECT_FALSE(FRepository->FindExternalIssue(FBeta, QStringLiteral("WZ 1/2025"), D));
}

TEST_F(InvoiceLinks, SalesInvoiceTakesExactlyTheIssuesNamed) {
  // First has party 5 and no invoice. Elsewhere has party 6 and invoice 50. Before has party 5, an
  // earlier date and invoice 60.
  const int32_t First = Issue(Day, 0, 5);
  const int32_t Elsewhere = Issue(Day, 0, 6, 50, "FV 50");
  const int32_t Before = Issue(Day.addDays(-1), 0, 5, 60, "FV 60");
  Issue(Day, 4); // to a fiscal receipt

  // Earliest date first, then by id; the fiscal-receipt issue is in none of these lists.
  EXPECT_EQ(Ids(FRepository->GetExternalIssues(FAlfa, false, 0)), (QList<int32_t>{Before, First, Elsewhere}));
  // With the flag set, only issues without an invoice are listed; a party id limits the list to
  // that party's issues.
  EXPECT_EQ(Ids(FRepository->GetExternalIssues(FAlfa, true, 0)), QList<int32_t>{First});
  EXPECT_EQ(Ids(FRepository->GetExternalIssues(FAlfa, false, 5)), (QList<int32_t>{Before, First}));
  EXPECT_EQ(Ids(FRepository->GetInvoiceIssues(FAlfa, 60)), QList<int32_t>{Before});
  // Invoice 0 has no issues.
  EXPECT_TRUE(FRepository->GetInvoiceIssues(FAlfa, 0).isEmpty());

  // Starts non-empty, so the refusal below can show that the list is cleared even when the link is
  // refused.
  QStringList Warnings{QStringLiteral("stare")};
  EXPECT_EQ(ErrorOf([&] { FRepository->LinkInvoice(FAlfa, {}, 0, QStringLiteral("FV"), Warnings); }),
            Refusal(QString::fromUtf8("Wydanie łączy się tylko z zapisaną fakturą.")));
  EXPECT_TRUE(Warnings.isEmpty());

  // The list holds padded, blank, already-invoiced, unknown and repeated names. Only First is
  // taken, once, although it is named twice. The blank entry is skipped without a warning, and the
  // unknown number is quoted as it was typed.
  const TStockDocuments Result = FRepository->LinkInvoice(
      FAlfa, {QStringLiteral(" WZ 1/2025 "), QStringLiteral("WZ 2/2025"), QStringLiteral("  "), QStringLiteral("wz 9/2025"),
              QStringLiteral("wz1/2025")},
      60, QStringLiteral(" FV  60 "), Warnings);
  EXPECT_EQ(Ids(Result), QList<int32_t>{First});
  ASSERT_EQ(Result.size(), 1);
  // The invoice number is stored trimmed and with single spaces, and the link raises First's
  // version to 1.
  EXPECT_EQ(Result[0].InvoiceNumber, "FV 60");
  EXPECT_EQ(Result[0].Version, 1);
  EXPECT_EQ(Warnings, (QStringList{QString::fromUtf8("do wydania WZ 2/2025 wystawiono już fakturę FV 50"),
                                   QString::fromUtf8("nie znaleziono wydania zewnętrznego wz 9/2025")}));
  // Before was linked to invoice 60 but is not named, so the link drops it and raises its version.
  // Elsewhere keeps invoice 50 at version 0.
  EXPECT_EQ(Header(Before, "id_faktura_wz, numer_faktury_wz, wersja"), QStringList{"null|null|1"});
  EXPECT_EQ(Header(Elsewhere, "id_faktura_wz, numer_faktury_wz, wersja"), QStringList{"50|FV 50|0"});
  EXPECT_EQ(Ids(FRepository->GetInvoiceIssues(FAlfa, 60)), QList<int32_t>{First});

  // An empty list unlinks every issue of the invoice.
  EXPECT_TRUE(FRepository->LinkInvoice(FAlfa, {}, 60, QStringLiteral("FV 60"), Warnings).isEmpty());
  EXPECT_TRUE(Warnings.isEmpty());
  // First loses the invoice and reaches version 2.
  EXPECT_EQ(Header(First, "id_faktura_wz, wersja"), QStringList{"null|2"});

  // Returns how many issues were unlinked: 0 for invoice 0 or another firm, and 1 for Elsewhere.
  EXPECT_EQ(FRepository->UnlinkInvoice(FAlfa, 0), 0);
  EXPECT_EQ(FRepository->UnlinkInvoice(FBeta, 50), 0);
  EXPECT_EQ(FRepository->UnlinkInvoice(FAlfa, 50), 1);
  EXPECT_EQ(Header(Elsewhere, "id_faktura_wz, numer_faktury_wz, wersja"), QStringList{"null|null|1"});
}
