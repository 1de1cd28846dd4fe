/*
 * Tests the stock document store through FStore: numbering, version conflicts, refused header
 * changes, locks held by a document's source or invoice, transfers, retail issues and delivery
 * receipts, list totals, refused deletions, line renumbering and writes under concurrent access.
 * Rows the store would refuse to create, such as documents tied to a stock count or an invoice,
 * are staged with FRows and plain SQL. Each refusal is compared as ErrorOf's text. FNow is the
 * time the store stamps on saves, and FAlfa and FBeta are two firms sharing one database.
 */
#include "uStockRepositoryTesting.h"

#include <cstdlib>
#include <functional>
#include <latch>
#include <thread>

namespace {

// Fixture whose helpers save through FStore and turn refusals into the text ErrorOf returns.
class DocumentStore : public StockRepositoryTest {
protected:
  // Builds a document from InitStockDocument's defaults, gives a sale its party, and saves it;
  // FStore fills the id, number and stamps into D.
  TStockDocument Saved(TStockDocumentKind AKind, const QDate& ADate, const QString& AUser = QStringLiteral("Anna")) {
    TStockDocument D = InitStockDocument(FAlfa, AKind, ADate);
    if (AKind == sdkSale) D.Party = TStockParty::Make(0, QStringLiteral("Klient"), QString());
    FStore->SaveDocument(D, AUser);
    return D;
  }

  // Takes the document by value, so whatever SaveDocument writes back stays out of the caller's
  // copy.
  QString SaveError(TStockDocument ADocument) {
    return ErrorOf([&] { FStore->SaveDocument(ADocument, QStringLiteral("Anna")); });
  }

  QString DeleteError(int32_t AId) {
    return ErrorOf([&] { FStore->DeleteDocument(AId); });
  }

  // Reads the item's stored purchase price straight from towar.
  Currency PurchasePrice(int32_t AItem) {
    TDbQuery Query(*FConnection, QStringLiteral("SELECT cena_zakupu FROM towar WHERE id = :id"));
    Query.SetParam(QStringLiteral("id"), AItem);
    Query.Open();
    return Query.FieldCurrency(0);
  }

  // 10 March 2025, the date most documents here carry.
  const QDate Day = QDate(2025, 3, 10);
};

} // namespace

// Numbers run per firm, kind and year of the document's date, in save order rather than date
// order. A receipt dated three days earlier gets 2, and one dated 31 December, saved after a 2026
// receipt, gets 3.
TEST_F(DocumentStore, NumberingPerFirmKindAndYear) {
  struct TCase {
    TStockDocumentKind Kind;
    QDate Date;
    const char* Number;
  };
  const TCase Cases[] = {
      {sdkReceipt, Day, "PW 1/2025"},
      {sdkReceipt, Day.addDays(-3), "PW 2/2025"},
      {sdkIssue, Day, "RW 1/2025"},
      {sdkReceipt, QDate(2026, 1, 5), "PW 1/2026"},
      {sdkReceipt, QDate(2025, 12, 31), "PW 3/2025"},
  };
  TStockDocument Last;
  for (const TCase& Case : Cases) {
    Last = Saved(Case.Kind, Case.Date);
    EXPECT_EQ(StockDocumentNumber(Last), QString::fromLatin1(Case.Number));
    EXPECT_EQ(Last.Version, 0);
    EXPECT_EQ(Last.CreatedBy, "Anna");
    EXPECT_EQ(Last.ModifiedAt, FNow);
  }

  // A date moved into the next year keeps the number; the FIFO layers follow the new date.
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  // A line and a FIFO rebuild give the receipt a batch row, whose date the move below must carry
  // along.
  FRows->AddLine(Last.Id, Item, C("2"), C("3"));
  FStore->RebuildFifo({Item});
  Last = FStore->LoadDocument(Last.Id);
  Last.Date = QDate(2026, 1, 2);
  // The clock moves on a day, and the next save is made by another user.
  FNow = FNow.addDays(1);
  FStore->SaveDocument(Last, QStringLiteral("Olek"));
  // Moved to 2026, the receipt keeps PW 3/2025, and the next 2025 receipt below gets 4, so its
  // number is still held within 2025.
  EXPECT_EQ(StockDocumentNumber(Last), "PW 3/2025");
  EXPECT_EQ(Last.Date, QDate(2026, 1, 2));
  EXPECT_EQ(Last.Version, 1);
  EXPECT_EQ(Last.CreatedBy, "Anna");
  EXPECT_EQ(Last.ModifiedBy, "Olek");
  // The one batch row now carries the new 2026 date.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM magazyn_partia WHERE data >= '2026-01-02'")), 1);
  EXPECT_EQ(StockDocumentNumber(Saved(sdkReceipt, QDate(2025, 6, 1))), "PW 4/2025");
  // Years come newest first, taken from the documents' dates.
  EXPECT_EQ(FStore->GetDocumentYears(FAlfa), (QList<int32_t>{2026, 2025}));
}

// Theirs, saved first by Olek, raises the stored version, so Mine, still on the old version, is
// refused with Olek named.
TEST_F(DocumentStore, VersionConflictsNameTheUser) {
  TStockDocument Mine = Saved(sdkReceipt, Day);
  TStockDocument Theirs = Mine;
  Theirs.Description = QStringLiteral("zmiana");
  FStore->SaveDocument(Theirs, QStringLiteral("Olek"));
  Mine.Description = QStringLiteral("moja");
  EXPECT_EQ(SaveError(Mine), QString::fromUtf8("EProductConflictError: Dokument PW 1/2025 zmienił w międzyczasie inny "
                                               "użytkownik (Olek) - zamknij okno i otwórz go ponownie."));

  // The row changes between the check and the update: the update finds no row and writes nothing.
  FStore->ExecSql(QStringLiteral("CREATE TRIGGER t_ignore BEFORE UPDATE ON magazyn_dokument "
                                      "BEGIN SELECT RAISE(IGNORE); END"));
  // The SQLite trigger's RAISE(IGNORE) skips every update of magazyn_dokument. Theirs, whose
  // version matches, therefore reaches the update, changes no row and gets the conflict without a
  // user's name, and the stored description stays "zmiana".
  Theirs.Description = QStringLiteral("znowu");
  EXPECT_EQ(SaveError(Theirs), QString::fromUtf8("EProductConflictError: Dokument PW 1/2025 zmienił w międzyczasie inny "
                                                 "użytkownik - zamknij okno i otwórz go ponownie."));
  EXPECT_EQ(FStore->LoadDocument(Mine.Id).Description, "zmiana");
}

// A document without lines may change warehouse, but only to an active one; once it has lines, any
// change, even to 0, is refused, as is a change of kind. A new assembly is refused because
// assemblies come from a recipe. Saving a stored assembly again refreshes its item's purchase
// price from its line. A receipt from a purchase invoice takes a new description but not a new
// date.
TEST_F(DocumentStore, HeaderChangesThatAreRefused) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  const int32_t Store = FRows->AddWarehouse(FAlfa, QStringLiteral("S"));
  const int32_t Closed = FRows->AddWarehouse(FAlfa, QStringLiteral("Z"));
  // Warehouse Z is made inactive directly, so choosing it must be refused.
  FStore->ExecSql(QStringLiteral("UPDATE magazyn SET aktywny = 0 WHERE id = :id"), {{"id", Closed}});

  // Without lines the warehouse may change (and is checked); with lines it may not.
  TStockDocument D = Saved(sdkReceipt, Day);
  D.WarehouseId = Closed;
  EXPECT_EQ(SaveError(D), Refusal("Magazyn Z - Z jest nieaktywny - wybierz inny magazyn."));
  D.WarehouseId = Store;
  FStore->SaveDocument(D, QStringLiteral("Anna"));
  // A successful save fills in the warehouse's name.
  EXPECT_EQ(D.WarehouseName, "S");
  FRows->AddLine(D.Id, Item, C("1"), C("1"), 1, Store);
  D = FStore->LoadDocument(D.Id);
  D.WarehouseId = 0;
  EXPECT_EQ(SaveError(D),
            Refusal("Dokument PW 1/2025 ma pozycje - aby zmienić magazyn, usuń pozycje albo wystaw nowy dokument."));
  D.WarehouseId = Store;
  // The warehouse is set back first, so the kind is the only change.
  D.Kind = sdkIssue;
  EXPECT_EQ(SaveError(D), Refusal("Rodzaju dokumentu PW 1/2025 nie zmienia się po zapisaniu."));

  // Assemblies come from a recipe; saving a stored one refreshes its item's purchase price.
  EXPECT_EQ(SaveError(InitStockDocument(FAlfa, sdkAssembly, Day)),
            Refusal("Dokument „Kompletacja” tworzy się z receptury towaru (kompletacja)."));
  // The stored assembly, inserted directly with one line at 7.5.
  const int32_t Assembly = FRows->AddDocument(FAlfa, 5, Day);
  FRows->AddLine(Assembly, Item, C("1"), C("7.5"));
  TStockDocument Kpl = FStore->LoadDocument(Assembly);
  Kpl.Description = QStringLiteral("opis");
  FStore->SaveDocument(Kpl, QStringLiteral("Anna"));
  EXPECT_EQ(Kpl.Description, "opis");
  // The item's purchase price now equals the assembly line's 7.5.
  EXPECT_EQ(PurchasePrice(Item), C("7.5"));

  // A receipt from a purchase invoice keeps its date and invoice number; its description may change.
  const int32_t FromInvoice = FRows->AddDocument(FAlfa, 3, Day, ssPurchaseInvoice);
  TStockDocument Pz = FStore->LoadDocument(FromInvoice);
  Pz.Description = QStringLiteral("faktura");
  FStore->SaveDocument(Pz, QStringLiteral("Anna"));
  EXPECT_EQ(Pz.Description, "faktura");
  Pz.Date = Day.addDays(1);
  // Only the start of the message is compared.
  EXPECT_TRUE(SaveError(Pz).startsWith(Refusal("Dokument PZ 1/2025 powstał z faktury zakupu")));
}

// Documents of a stock count or a stocktaking, and an invoiced issue, are changed only by what made them:
// also when the caller's copy no longer says so. Nothing is written.
TEST_F(DocumentStore, HeadersLockedBySourceOrInvoice) {
  // Three documents staged with SQL: one from a stock count and one from a stocktaking, each with
  // its source number, and an issue with an invoice recorded on it.
  const int32_t StockCount = FRows->AddDocument(FAlfa, 1, Day, ssStockCount);
  const int32_t Stocktaking = FRows->AddDocument(FAlfa, 2, Day, ssInventory);
  const int32_t Invoiced = FRows->AddDocument(FAlfa, 4, Day);
  FStore->ExecSql(QStringLiteral("UPDATE magazyn_dokument SET numer_zrodla = 'SPIS 3/2025' WHERE id = :id"), {{"id", StockCount}});
  FStore->ExecSql(QStringLiteral("UPDATE magazyn_dokument SET numer_zrodla = 'INW 1/2025' WHERE id = :id"), {{"id", Stocktaking}});
  FStore->ExecSql(QStringLiteral("UPDATE magazyn_dokument SET id_faktura_wz = 5, numer_faktury_wz = 'FV 2/2025', "
                                 "kontrahent_nazwa = 'K' WHERE id = :id"),
                  {{"id", Invoiced}});
  const QString CountLock = Refusal("Dokument PW 1/2025 powstał z rozliczenia spisu z natury (SPIS 3/2025) - zmienia się "
                                    "i jest usuwany razem z rozliczeniem spisu.");
  const QString StocktakingLock = Refusal("Dokument RW 1/2025 powstał z zamknięcia inwentaryzacji INW 1/2025 - usuwa go "
                                          "ponowne otwarcie inwentaryzacji.");
  const QString InvoiceLock = Refusal("Do wydania WZ 1/2025 wystawiono fakturę FV 2/2025 - wydanie rozlicza faktura, zmiany "
                                      "przez jej korektę (zwrot towaru) albo po anulowaniu faktury.");
  struct TCase {
    int32_t Id;
    std::function<void(TStockDocument&)> Change;
    QString Message;
  };
  // Each change either leaves the copy alone or clears in it the field that ties the document to
  // its source or invoice. The refusal still comes, so the lock is read from the stored row.
  const TCase Cases[] = {
      {StockCount, [](TStockDocument&) {}, CountLock},
      {StockCount, [](TStockDocument& D) { D.Source = ssNone; }, CountLock},
      {Stocktaking, [](TStockDocument&) {}, StocktakingLock},
      {Stocktaking, [](TStockDocument& D) { D.Source = ssNone; }, StocktakingLock},
      {Invoiced, [](TStockDocument&) {}, InvoiceLock},
      {Invoiced, [](TStockDocument& D) { D.InvoiceId = 0; }, InvoiceLock},
      {Invoiced, [](TStockDocument& D) { D.Version = 7; }, InvoiceLock}, // the lock before the version
  };
  for (const TCase& Case : Cases) {
    TStockDocument D = FStore->LoadDocument(Case.Id);
    D.Description = QStringLiteral("zmiana");
    Case.Change(D);
    EXPECT_EQ(SaveError(D), Case.Message);
    // The stored row keeps an empty description and version 0, so nothing was written.
    const TStockDocument Stored = FStore->LoadDocument(Case.Id);
    EXPECT_EQ(Stored.Description, "");
    EXPECT_EQ(Stored.Version, 0);
  }
}

// A transfer's warehouses change only without lines, and then both are checked again.
TEST_F(DocumentStore, TransferWarehousesAreCheckedAgain) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  const int32_t Source = FRows->AddWarehouse(FAlfa, QStringLiteral("S"));
  const int32_t Target = FRows->AddWarehouse(FAlfa, QStringLiteral("T"));
  const int32_t Closed = FRows->AddWarehouse(FAlfa, QStringLiteral("Z"));
  FStore->ExecSql(QStringLiteral("UPDATE magazyn SET aktywny = 0 WHERE id = :id"), {{"id", Closed}});
  // A new transfer from S to T, saved as the starting point for every change below.
  TStockDocument Mm = InitStockDocument(FAlfa, sdkTransfer, Day);
  Mm.WarehouseId = Source;
  Mm.TargetWarehouseId = Target;
  FStore->SaveDocument(Mm, QStringLiteral("Anna"));

  const QString Inactive = Refusal("Magazyn Z - Z jest nieaktywny - wybierz inny magazyn.");
  TStockDocument D = Mm;
  D.TargetWarehouseId = Closed;
  EXPECT_EQ(SaveError(D), Inactive);
  // An id with no warehouse row is refused as not found.
  D.TargetWarehouseId = 9999;
  EXPECT_EQ(SaveError(D), Refusal("Nie znaleziono magazynu - mógł zostać usunięty."));

  // The target closed since the transfer was saved: moving only the source checks the target too.
  FStore->ExecSql(QStringLiteral("UPDATE magazyn SET aktywny = 0 WHERE id = :id"), {{"id", Target}});
  D = Mm;
  // Only the source changes, yet the closed target is still refused.
  D.WarehouseId = 0;
  EXPECT_EQ(SaveError(D), Refusal("Magazyn T - T jest nieaktywny - wybierz inny magazyn."));
  // With the target set to S the save goes through, and source id 0 reads back as "Magazyn
  // główny".
  D.TargetWarehouseId = Source;
  FStore->SaveDocument(D, QStringLiteral("Anna"));
  EXPECT_EQ(D.WarehouseName, "Magazyn główny");
  EXPECT_EQ(D.TargetWarehouseName, "S");
  EXPECT_EQ(D.Version, 1);

  // One transfer line makes any later change of warehouse refused, the target's included.
  FRows->AddTransfer(D.Id, Item, C("1"), 0, Source);
  D = FStore->LoadDocument(D.Id);
  D.TargetWarehouseId = Target;
  EXPECT_EQ(SaveError(D),
            Refusal("Dokument MM 1/2025 ma pozycje - aby zmienić magazyn, usuń pozycje albo wystaw nowy dokument."));
}

// A retail issue needs the stored receipt's id, not only its number, and a second issue for the
// same receipt is refused, naming the first. FindSourceDocument matches firm, source kind and
// source id, and a miss resets Found.Id to 0. A receipt from a delivery is refused unless a
// registered delivery check, asked with the firm's id, answers true.
TEST_F(DocumentStore, RetailIssuesAndDeliveryReceipts) {
  TStockDocument Issue = InitStockDocument(FAlfa, sdkSale, Day);
  Issue.Party = TStockParty::Make(0, QStringLiteral("Klient"), QString());
  Issue.Source = ssFiscalReceipt;
  Issue.SourceNumber = QStringLiteral("PAR 7");
  EXPECT_EQ(SaveError(Issue), Refusal("Wydanie do sprzedaży detalicznej wymaga zapisanego paragonu albo raportu dobowego."));
  Issue.SourceId = 7;
  TStockDocument First = Issue;
  FStore->SaveDocument(First, QStringLiteral("Anna"));
  EXPECT_EQ(SaveError(Issue), Refusal("Do dokumentu PAR 7 jest już wydanie WZ 1/2025 - otwórz je i popraw pozycje."));
  TStockDocument Found;
  EXPECT_TRUE(FStore->FindSourceDocument(FAlfa, ssFiscalReceipt, 7, Found));
  EXPECT_EQ(Found.Id, First.Id);
  EXPECT_FALSE(FStore->FindSourceDocument(FAlfa, ssFiscalReport, 7, Found));
  EXPECT_EQ(Found.Id, 0);

  TStockDocument Delivery = InitStockDocument(FAlfa, sdkPurchase, Day);
  Delivery.Source = ssDelivery;
  Delivery.Party = TStockParty::Make(0, QStringLiteral("Dostawca"), QString());
  const QString Refused = Refusal("Przyjęcie z dostawy bez faktury (PZ z dostawy) jest tylko w magazynie z włączonym WMS "
                                  "- poza WMS towar bez faktury przyjmuje się przyjęciem wewnętrznym (PW).");
  EXPECT_EQ(SaveError(Delivery), Refused);
  // The registered check records the firm it was asked about and returns Answer, which the test
  // switches later.
  int32_t AskedFirm = 0;
  bool Answer = false;
  TProductRepository::RegisterDeliveryCheck([&](TDbConnection&, int32_t AFirm, int32_t) {
    AskedFirm = AFirm;
    return Answer;
  });
  // The check is now asked, but its false answer still refuses the save.
  EXPECT_EQ(SaveError(Delivery), Refused);
  EXPECT_EQ(AskedFirm, FAlfa);
  Answer = true;
  FStore->SaveDocument(Delivery, QStringLiteral("Anna"));
  EXPECT_EQ(StockDocumentNumber(Delivery), "PZ 1/2025");
}

// The list reads the stored numbers of a year's lines once per value: its totals stay those of the
// document read in full, for whole, floating, repeated and long values.
TEST_F(DocumentStore, ListTotalsMatchTheDocumentRead) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  // Each pair is spliced into the SQL as text, so the database itself computes "0.1 + 0.2" and
  // stores the long and negative values. Every pair appears twice, and both documents get the same
  // lines.
  const struct {
    const char* Quantity;
    const char* Price;
  } Lines[] = {{"3", "1.5"},   {"3", "1.5"},    {"0.1 + 0.2", "1.005"}, {"1.00005", "3"},
               {"-2", "0.125"}, {"-2", "0.125"}, {"99999999.99995", "1"}, {"-0.00005", "7"}};
  QList<int32_t> Ids;
  for (int d = 0; d < 2; ++d) {
    const int32_t Id = FRows->AddDocument(FAlfa, 1, Day);
    Ids << Id;
    for (const auto& L : Lines) {
      // The placeholder figures are overwritten right below.
      const int32_t Line = FRows->AddLine(Id, Item, C("1"), C("1"));
      FStore->ExecSql(QStringLiteral("UPDATE magazyn_pozycja SET ilosc = %1, cena = %2 WHERE id = :id")
                          .arg(QString::fromLatin1(L.Quantity), QString::fromLatin1(L.Price)),
                      {{"id", Line}});
    }
  }
  // Year 2025 with no kind filter.
  const TStockDocuments Year = FStore->GetDocuments(FAlfa, 2025, {});
  ASSERT_EQ(Year.size(), 2);
  for (const TStockDocument& Listed : Year) {
    TStockDocument Read;
    ASSERT_TRUE(FStore->FindDocument(Listed.Id, Read));
    // The list's count and totals must equal FindDocument's for the same document.
    EXPECT_EQ(Listed.LineCount, Read.LineCount);
    EXPECT_EQ(Listed.IncomeValue, Read.IncomeValue);
    EXPECT_EQ(Listed.OutcomeValue, Read.OutcomeValue);
  }
}

// The year's documents come newest first with their own lines' totals, both when they fill most of
// the table and when another firm's documents and other years stand between them.
TEST_F(DocumentStore, ListOfAYearAmongOtherFirmsAndYears) {
  // With 0, only FAlfa's documents are in the tables; with 3, three FBeta documents are entered
  // before each of FAlfa's, and a 2024 document beside it.
  for (const int OthersBetween : {0, 3}) {
    SCOPED_TRACE(OthersBetween);
    // Documents and lines are cleared between rounds; items remain, so each round adds its own
    // under a new code.
    FStore->ExecSql(QStringLiteral("DELETE FROM magazyn_pozycja"));
    FStore->ExecSql(QStringLiteral("DELETE FROM magazyn_dokument"));
    const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("L%1").arg(OthersBetween));
    const int32_t Other = FRows->AddProduct(FBeta, QStringLiteral("L%1").arg(OthersBetween));
    // Entered out of date order: 10, 3, 10, 7 June.
    const int Days[] = {10, 3, 10, 7};
    QList<int32_t> Ours;
    for (int d = 0; d < 4; ++d) {
      for (int o = 0; o < OthersBetween; ++o) FRows->AddLine(FRows->AddDocument(FBeta, 1, Day), Other, C("5"), C("9"));
      // A 2024 document for FAlfa, which the 2025 list must skip.
      FRows->AddLine(FRows->AddDocument(FAlfa, 2, QDate(2024, 6, Days[d])), Item, C("-1"), C("4"));
      const int32_t Id = FRows->AddDocument(FAlfa, 1, QDate(2025, 6, Days[d]));
      // The first line's quantity is the loop index plus one, so each document has its own total.
      FRows->AddLine(Id, Item, C(QByteArray::number(d + 1).constData()), C("2.5"));
      FRows->AddLine(Id, Item, C("1"), C("0.01"));
      Ours << Id;
    }
    const TStockDocuments Year = FStore->GetDocuments(FAlfa, 2025, {});
    ASSERT_EQ(Year.size(), 4);
    // Newest date first and, on the same date, higher id first: the two 10 June documents (the
    // third entered, then the first), then 7 June, then 3 June.
    EXPECT_EQ((QList<int32_t>{Year[0].Id, Year[1].Id, Year[2].Id, Year[3].Id}),
              (QList<int32_t>{Ours[2], Ours[0], Ours[3], Ours[1]}));
    for (const TStockDocument& Listed : Year) {
      TStockDocument Read;
      ASSERT_TRUE(FStore->FindDocument(Listed.Id, Read));
      EXPECT_EQ(Listed.LineCount, 2);
      EXPECT_EQ(Listed.IncomeValue, Read.IncomeValue);
      EXPECT_EQ(Listed.OutcomeValue, Currency());
    }
    // The first entered document: 1 at 2.5 plus 1 at 0.01 gives 2.51.
    EXPECT_EQ(Year[1].IncomeValue, C("2.51"));
  }
}

TEST_F(DocumentStore, ListWithTotalsYearsAndKinds) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  const int32_t Store = FRows->AddWarehouse(FAlfa, QStringLiteral("S"));
  // Receipt totals: 3 × 1.5 + 1 × 0.333 = 4.833, listed as 4.83.
  const int32_t Receipt = FRows->AddDocument(FAlfa, 1, Day);
  FRows->AddLine(Receipt, Item, C("3"), C("1.5"));
  FRows->AddLine(Receipt, Item, C("1"), C("0.333"));
  const int32_t Transfer = FRows->AddDocument(FAlfa, 7, Day);
  // One AddTransfer call yields two lines, as the renumbering test shows. The list counts it as 1
  // line, and at price 2 each side is worth 5 × 2 = 10.
  FRows->AddTransfer(Transfer, Item, C("5"), 0, Store);
  FStore->ExecSql(QStringLiteral("UPDATE magazyn_pozycja SET cena = 2 WHERE id_magazyn_dokument = :id"),
                       {{"id", Transfer}});
  const int32_t Old = FRows->AddDocument(FAlfa, 2, QDate(2024, 5, 1));
  FRows->AddLine(Old, Item, C("-1"), C("2"));

  const TStockDocuments Year = FStore->GetDocuments(FAlfa, 2025, {});
  ASSERT_EQ(Year.size(), 2);
  EXPECT_EQ(Year[0].Id, Transfer); // same date: by id descending
  EXPECT_EQ(Year[0].LineCount, 1);
  EXPECT_EQ(Year[0].IncomeValue, C("10"));
  EXPECT_EQ(Year[0].OutcomeValue, C("10"));
  EXPECT_TRUE(Year[0].Lines.isEmpty());
  EXPECT_EQ(Year[1].LineCount, 2);
  EXPECT_EQ(Year[1].IncomeValue, C("4.83"));
  EXPECT_EQ(Year[1].OutcomeValue, Currency());

  // Year 0 lists every year, and the 2024 document comes last.
  const TStockDocuments All = FStore->GetDocuments(FAlfa, 0, {});
  ASSERT_EQ(All.size(), 3);
  EXPECT_EQ(All[2].Id, Old);
  EXPECT_EQ(All[2].OutcomeValue, C("2"));
  // Only Old matches the kind filter.
  const TStockDocuments Issues = FStore->GetDocuments(FAlfa, 0, {sdkIssue, sdkSale});
  ASSERT_EQ(Issues.size(), 1);
  EXPECT_EQ(Issues[0].Id, Old);

  TStockDocument Missing;
  // The description is set so that the miss can be seen to clear it.
  Missing.Description = QStringLiteral("x");
  EXPECT_FALSE(FStore->FindDocument(9999, Missing));
  EXPECT_EQ(Missing.Description, "");
  EXPECT_EQ(ErrorOf([&] { FStore->LoadDocument(9999); }),
            Refusal("Nie znaleziono dokumentu magazynowego (id 9999) - mógł zostać usunięty."));
}

// Documents made by a stock count or by a sales invoice, and issues with an invoice on them,
// cannot be deleted. Deleting a receipt whose goods were issued is refused when stock would go
// below zero. Deleting receipts recomputes the purchase price from the receipts that remain.
TEST_F(DocumentStore, DeleteRefusalsAndShortage) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("1"));
  const int32_t StockCount = FRows->AddDocument(FAlfa, 1, Day, ssStockCount);
  const int32_t Invoice = FRows->AddDocument(FAlfa, 4, Day, ssSalesInvoice);
  FStore->ExecSql(QStringLiteral("UPDATE magazyn_dokument SET numer_zrodla = 'FV 1/2025' WHERE id = :id"),
                       {{"id", Invoice}});
  const int32_t Invoiced = FRows->AddDocument(FAlfa, 4, Day);
  FStore->ExecSql(QStringLiteral("UPDATE magazyn_dokument SET id_faktura_wz = 5, numer_faktury_wz = 'FV 2/2025', "
                                      "kontrahent_nazwa = 'K' WHERE id = :id"),
                       {{"id", Invoiced}});
  // The expected texts for the stock-count and invoiced documents come from SourceLockText and
  // InvoicedIssueLockText applied to the loaded document.
  EXPECT_EQ(DeleteError(StockCount), Refusal("") + SourceLockText(FStore->LoadDocument(StockCount)));
  EXPECT_EQ(DeleteError(Invoice), Refusal("Dokument WZ 1/2025 powstał z faktury FV 1/2025 - usuwa się go razem z "
                                          "fakturą (albo jej pozycjami z kartoteki)."));
  EXPECT_EQ(DeleteError(Invoiced), Refusal("") + InvoicedIssueLockText(FStore->LoadDocument(Invoiced)));

  // Two receipts at different prices, then an issue of what the later one brought.
  const int32_t Early = FRows->AddDocument(FAlfa, 1, Day);
  FRows->AddLine(Early, Item, C("5"), C("2"));
  const int32_t Late = FRows->AddDocument(FAlfa, 1, Day.addDays(1));
  FRows->AddLine(Late, Item, C("4"), C("3"));
  const int32_t Issue = FRows->AddDocument(FAlfa, 2, Day.addDays(2));
  FRows->AddLine(Issue, Item, C("-8"), C("0"));
  // The purchase price is set to the later receipt's 3, so the return to 2 below shows that a
  // deletion recomputed it.
  FStore->ExecSql(QStringLiteral("UPDATE towar SET cena_zakupu = 3 WHERE id = :id"), {{"id", Item}});
  // Without Late, 5 received would stand against 8 issued; the refusal gives the stock as 1
  // against the 4 needed, and the stock stays 1.
  EXPECT_EQ(DeleteError(Late), Refusal("Za mało towaru na stanie (stan nie może spaść poniżej zera): T1 T1: potrzeba "
                                       "4 szt., na stanie 1 szt."));
  EXPECT_EQ(FStore->StockOf(Item), C("1"));

  // Deleting the issue first lets Late be deleted.
  FStore->DeleteDocument(Issue);
  FStore->DeleteDocument(Late);
  EXPECT_EQ(PurchasePrice(Item), C("2")); // back to the earlier receipt's price
  FStore->DeleteDocument(Early);
  EXPECT_EQ(PurchasePrice(Item), C("2")); // no receipt left: the price stays
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja")), 0);
  TStockDocument Gone;
  EXPECT_FALSE(FStore->FindDocument(Early, Gone));
}

// A receipt with one order line realised three times, one row for each source value 1 to 3, all
// pointing at the receipt.
TEST_F(DocumentStore, DeleteRemovesIssueAndReceiptRealisations) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  const int32_t Receipt = FRows->AddDocument(FAlfa, 1, Day);
  FRows->AddLine(Receipt, Item, C("2"), C("1"));
  FStore->ExecSql(QStringLiteral("INSERT INTO zamowienie (id_firma, rodzaj, rok, numer_kolejny, data, kontrahent_nazwa, wersja) "
                                      "VALUES (:firma, 2, 2025, 1, '2025-03-01', 'D', 0)"),
                       {{"firma", FAlfa}});
  FStore->ExecSql(QStringLiteral("INSERT INTO zamowienie_pozycja (id_zamowienie, kolejnosc, id_towar, ilosc, cena) "
                                      "SELECT MAX(id), 1, :towar, 5, 1 FROM zamowienie"),
                       {{"towar", Item}});
  for (int Source : {1, 2, 3})
    FStore->ExecSql(QStringLiteral("INSERT INTO zamowienie_realizacja (id_zamowienie_pozycja, zrodlo, id_dokument, "
                                        "data, ilosc) SELECT MAX(id), :zrodlo, :dokument, '2025-03-10', 1 "
                                        "FROM zamowienie_pozycja"),
                         {{"zrodlo", Source}, {"dokument", Receipt}});
  // Deleting the receipt removes the realisations with source values 1 and 3.
  FStore->DeleteDocument(Receipt);
  // The invoice's realisation stays: an invoice is not this document.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM zamowienie_realizacja")), 1);
  // Count reads the single remaining row, whose source value is 2.
  EXPECT_EQ(Count(QStringLiteral("SELECT zrodlo FROM zamowienie_realizacja")), 2);
}

// Two transfer calls give four lines, two halves each, and positions are pushed up by 4 to leave a
// gap. After renumbering, each pair of halves shares one position: 1 for the quantity-1 pair and 2
// for the quantity-2 pair, which the loop checks as position equal to the absolute quantity.
TEST_F(DocumentStore, RenumberClosesGapsWithTransferHalves) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  const int32_t Store = FRows->AddWarehouse(FAlfa, QStringLiteral("S"));
  const int32_t Transfer = FRows->AddDocument(FAlfa, 7, Day);
  FRows->AddTransfer(Transfer, Item, C("1"), 0, Store);
  FRows->AddTransfer(Transfer, Item, C("2"), 0, Store);
  FStore->ExecSql(QStringLiteral("UPDATE magazyn_pozycja SET kolejnosc = kolejnosc + 4"));
  FStore->RenumberDocumentLines(Transfer);
  const TStockDocument D = FStore->LoadDocument(Transfer);
  ASSERT_EQ(D.Lines.size(), 4);
  for (const TStockLine& Line : D.Lines) EXPECT_EQ(Line.Position, std::abs(Line.Quantity.ToInt(rndTowardZero)));
}

TEST_F(DocumentStore, SqlServerTakesTheFirmLock) {
  // Only the SQL text is compared. sp_getapplock takes an exclusive lock owned by the transaction,
  // so SQL Server frees it at commit or rollback; the resource and timeout are bound as
  // parameters, and the result code is selected.
  EXPECT_EQ(TTestProductRepository::SqlServerStockLockSql(),
            "DECLARE @wynik int; EXEC @wynik = sp_getapplock @Resource = :zasob, @LockMode = 'Exclusive', "
            "@LockOwner = 'Transaction', @LockTimeout = :limit; SELECT @wynik");
}

// Two workstations delete receipts whose goods the other side's document issues: 5 + 5 received, 5
// issued. Either deletion alone is allowed; both together would leave -5.
TEST_F(DocumentStore, ConcurrentDeletesNeverTakeStockBelowZero) {
  // Two receipts of 5, and an issue of 5 dated a day later.
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("1"));
  int32_t Receipts[2];
  for (int32_t& Receipt : Receipts) {
    Receipt = FRows->AddDocument(FAlfa, 1, Day);
    FRows->AddLine(Receipt, Item, C("5"), C("1"));
  }
  FRows->AddLine(FRows->AddDocument(FAlfa, 2, Day.addDays(1)), Item, C("-5"), C("1"));

  // A third workstation holds the write lock while both start, so both pass the first check.
  FStore->ExecSql(QStringLiteral("BEGIN IMMEDIATE"));
  QString Errors[2];
  std::latch Started(2);
  std::thread Workers[2];
  for (int i = 0; i < 2; ++i)
    Workers[i] = std::thread([&, i] {
      Errors[i] = ErrorOf([&] {
        auto Connection = Open();
        TTestProductRepository Repository(Connection.get());
        // A long stock write wait, so a worker held up by the lock or by the other worker waits
        // rather than failing as busy, which the expectations below rely on.
        Repository.SetStockWriteWait(20000);
        Started.count_down();
        Repository.DeleteDocument(Receipts[i]);
      });
    });
  // The lock is released only after both workers have counted down, just before each one deletes.
  Started.wait();
  FStore->ExecSql(QStringLiteral("ROLLBACK"));
  for (std::thread& Worker : Workers) Worker.join();

  const QString Shortage = Refusal("Za mało towaru na stanie (stan nie może spaść poniżej zera): T1 T1: potrzeba 5 szt., "
                                   "na stanie 0 szt.");
  // ErrorOf gives "(none)" when nothing is thrown, so exactly one deletion must succeed while the
  // other is refused for shortage.
  EXPECT_EQ((Errors[0] == "(none)") + (Errors[1] == "(none)"), 1) << Errors[0].toStdString() << Errors[1].toStdString();
  EXPECT_TRUE(Errors[0] == Shortage || Errors[1] == Shortage) << Errors[0].toStdString() << Errors[1].toStdString();
  // The remaining receipt's 5 against 5 issued leaves a stock of 0.
  EXPECT_EQ(FStore->StockOf(Item), Currency());
}

// Another connection holds the write lock and the busy timeout is 0, so the delete cannot wait and
// must fail with the Polish busy message; after the rollback, the same delete succeeds.
TEST_F(DocumentStore, ABusyDatabaseGivesAPolishMessage) {
  const int32_t Item = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  const int32_t Receipt = FRows->AddDocument(FAlfa, 1, Day);
  FRows->AddLine(Receipt, Item, C("5"), C("1"));
  auto Other = Open();
  Other->ExecSQL(QStringLiteral("BEGIN IMMEDIATE"));
  FConnection->SetBusyTimeout(0);
  EXPECT_EQ(DeleteError(Receipt),
            "EDatabaseError: Baza danych jest zajęta zapisem z innego stanowiska - spróbuj ponownie za chwilę.");
  Other->Rollback();
  FStore->DeleteDocument(Receipt);
  EXPECT_EQ(FStore->StockOf(Item), Currency());
}
