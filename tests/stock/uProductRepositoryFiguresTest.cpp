// Figures beyond the bound of the amounts: the writes refuse them before anything is stored, and the
// lists read rows that came from elsewhere with their exact figures, logging each document or item once.
#include "uStockTestDatabase.h"

#include "db/uLogger.h"
#include "stock/uStockOrderRepository.h"

namespace {

// Fixture with a clock that returns FNow, so a test can move time between writes. It adds an order
// repository over the same product repository and sends the log to a file in a scratch folder,
// where each warning can be counted.
class StockFigures : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    // The lambda reads FNow on every call, so advancing FNow later changes the modification stamp
    // that any write would leave, and Written catches that stamp.
    FRepository->SetClock([this] { return FNow; });
    FOrders = std::make_unique<TStockOrderRepository>(FRepository.get());
    // The previous log options are kept so TearDown can restore them; only the file path is
    // changed for the test.
    FLogSaved = LogOptions();
    TLogOptions Options = FLogSaved;
    Options.FilePath = FLogs.File(QStringLiteral("varenta.log"));
    SetLogOptions(Options);
  }
  void TearDown() override { SetLogOptions(FLogSaved); }

  // Saves a fresh document of the given kind for FAlfa on Day and returns it, so the caller can
  // use its Id.
  TStockDocument Document(TStockDocumentKind AKind) {
    TStockDocument D = InitStockDocument(FAlfa, AKind, Day);
    FRepository->SaveDocument(D, QStringLiteral("Anna"));
    return D;
  }
  QString SaveLineError(int32_t ADocument, int32_t AItem, const char* AQuantity, const char* APrice) {
    TStockLine Line = InitStockLine(AItem, C(AQuantity), C(APrice), slrItem);
    return ErrorOf([&] { FRepository->SaveLine(ADocument, Line, QStringLiteral("Olek")); });
  }
  void SaveLine(int32_t ADocument, int32_t AItem, const char* AQuantity, const char* APrice) {
    TStockLine Line = InitStockLine(AItem, C(AQuantity), C(APrice), slrItem);
    FRepository->SaveLine(ADocument, Line, QStringLiteral("Olek"));
  }
  // Every table a write of documents, lines, layers and orders changes, as counts and sums.
  QString Written() const {
    // A refused write that still inserted a row, touched a document stamp or moved a purchase
    // price changes one of these eight values. Comparing the text before and after each attempt
    // therefore shows that nothing was stored.
    return Text(Rows(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM magazyn_dokument), (SELECT COUNT(*) FROM magazyn_pozycja), "
        "(SELECT COUNT(*) FROM magazyn_partia), (SELECT COUNT(*) FROM magazyn_rozchod_partii), "
        "(SELECT COUNT(*) FROM zamowienie), (SELECT COUNT(*) FROM zamowienie_pozycja), "
        "(SELECT MAX(data_modyfikacji) FROM magazyn_dokument), (SELECT SUM(cena_zakupu) FROM towar)")))
        .c_str();
  }
  // Reads the whole log file as UTF-8 so warnings can be counted by their exact text.
  QString Log() const { return QString::fromUtf8(TTestFolder::Read(FLogs.File(QStringLiteral("varenta.log")))); }

  // The one refusal that every write beyond the bound must give, with the allowed range in its
  // message.
  static QString Beyond() {
    return QString::fromUtf8("EProductError: Wynik obliczenia kwoty lub ilości wykracza poza dopuszczalny zakres "
                             "(od -100 000 000 000 do 100 000 000 000).");
  }

  std::unique_ptr<TStockOrderRepository> FOrders;
  TTestFolder FLogs;
  TLogOptions FLogSaved;
  QDateTime FNow = QDateTime(QDate(2025, 3, 10), QTime(9, 30));
  const QDate Day = QDate(2025, 3, 10);
};

} // namespace

// 1001 x 99,999,999.99 is a line of valid quantity and price whose value lies beyond the bound; every
// write path computes what it will store before its transaction and refuses, writing nothing.
TEST_F(StockFigures, WritesBeyondTheBoundAreRefusedWithNothingStored) {
  const int32_t Dear = FRows->AddProduct(FAlfa, QStringLiteral("DROGI"), 1, C("5"));
  const int32_t Fresh = FRows->AddProduct(FAlfa, QStringLiteral("NOWY"));
  const int32_t Other = FRows->AddProduct(FAlfa, QStringLiteral("INNY"));
  const int32_t PartA = FRows->AddProduct(FAlfa, QStringLiteral("A"), 1, C("100000"));
  const int32_t PartB = FRows->AddProduct(FAlfa, QStringLiteral("B"), 1, C("100000"));
  const int32_t Whole = FRows->AddProduct(FAlfa, QStringLiteral("K"));
  // K is made of one A and one B. An assembly of 600,000 K therefore takes 600,000 of each, worth
  // 60,000,000,000 apiece and 120,000,000,000 for the kit.
  for (int32_t Part : {PartA, PartB}) {
    TProductComponent Component;
    Component.ProductId = Whole;
    Component.ComponentId = Part;
    Component.Quantity = C("1");
    FRepository->SaveComponent(Component);
  }
  // Each within the bound: 60,000,000,000 of A, of B, and 99,999,999,990 of DROGI on its own document.
  SaveLine(Document(sdkReceipt).Id, PartA, "600000", "100000");
  SaveLine(Document(sdkReceipt).Id, PartB, "600000", "100000");
  const int32_t DearReceipt = Document(sdkReceipt).Id;
  // 1000 x 99,999,999.99 = 99,999,999,990. This is just inside the bound, both as the document
  // total and as the stock value of DROGI.
  SaveLine(DearReceipt, Dear, "1000", "99999999.99");
  // A receipt with no lines, used where only the new line itself or the stock of its item should
  // break the bound.
  const int32_t Empty = Document(sdkReceipt).Id;
  FNow = FNow.addSecs(60);
  // Taken after every setup write and after the clock moved; each refused case below is compared
  // against this single snapshot.
  const QString Before = Written();

  // The order line alone is 1001 x 99,999,999.99 = 100,099,999,989.99, over the bound like the
  // line-value case.
  TStockOrder Order = InitStockOrder(FAlfa, sokCustomer, Day);
  Order.Party = TStockParty::Make(0, QStringLiteral("Klient"), QString());
  Order.Lines.append(InitStockOrderLine(Fresh, C("1001"), C("99999999.99"), QString(), Currency()));
  struct TCase {
    const char* Name;
    std::function<void()> Run;
  };
  // Each case breaks the bound only in the named total. For the document total, 99,999,999,990 + 2
  // x 99,999,999.99 = 100,199,999,989.98. DROGI reaches the same stock value with 1002 units,
  // although Empty holds only 199,999,999.98. The count line is 2000 x 99,999,999.99. The invoice
  // has two lines of 60,000,000,000 that together reach 120,000,000,000.
  const TCase Cases[] = {
      {"line value", [&] { SaveLine(Empty, Fresh, "1001", "99999999.99"); }},
      {"document total", [&] { SaveLine(DearReceipt, Fresh, "2", "99999999.99"); }},
      {"stock value of the item", [&] { SaveLine(Empty, Dear, "2", "99999999.99"); }},
      {"assembly", [&] { FRepository->SaveAssembly(FAlfa, Whole, C("600000"), Day, QString(), false, QStringLiteral("Olek")); }},
      {"stock count",
       [&] {
         FRepository->SyncStockCount(FAlfa, 5, QStringLiteral("SPIS 5"), Day,
                                     {MakeStockCountItem(Fresh, C("2000"), C("99999999.99"), 0)}, QStringLiteral("Olek"),
                                     ssStockCount, true);
       }},
      {"receipt of a purchase invoice",
       [&] {
         FRepository->SyncSourceDocument(FAlfa, sdkPurchase, ssPurchaseInvoice, 7, QStringLiteral("FZ 7/2025"), Day,
                                         {MakeStockSourceItem(Fresh, C("600"), C("100000000"), QString()),
                                          MakeStockSourceItem(Other, C("600"), C("100000000"), QString())},
                                         QStringLiteral("Olek"));
       }},
      {"order line", [&] { FOrders->SaveOrder(Order, QStringLiteral("Olek")); }},
  };
  // A refused case stores nothing, so every case runs against the same state and the order of the
  // list does not matter.
  for (const TCase& Case : Cases) {
    EXPECT_EQ(ErrorOf(Case.Run), Beyond()) << Case.Name;
    EXPECT_EQ(Written(), Before) << Case.Name;
  }

  // At the bound itself the line is stored.
  SaveLine(Empty, Fresh, "10000", "10000000");
  // 10000 x 10,000,000 = 100,000,000,000 exactly, so a value equal to the bound is accepted and
  // only values past it are refused.
  TStockDocument Stored;
  ASSERT_TRUE(FRepository->FindDocument(Empty, Stored));
  EXPECT_EQ(Stored.IncomeValue, C("100000000000"));
}

// Lines that an older program or a direct edit left beyond the bound: the lists still open with their
// exact figures, the log names each document and item once, and the documents open and delete.
TEST_F(StockFigures, ListsReadRowsBeyondTheBoundThatCameFromElsewhere) {
  // Items, documents and lines here go through the row helper rather than SaveLine, so the stored
  // figures can lie beyond the bound that SaveLine refuses.
  const int32_t Kept = FRows->AddProduct(FAlfa, QStringLiteral("TOW-0001"), 1, C("99999999.99"));
  const int32_t Spent = FRows->AddProduct(FAlfa, QStringLiteral("TOW-0002"), 1, C("99999999.99"));
  // Kind 1 is numbered PW and kind 2 RW, as the captions expected in the log show.
  const int32_t Poisoned = FRows->AddDocument(FAlfa, 1, QDate(2025, 3, 1));
  FRows->AddLine(Poisoned, Kept, C("1001"), C("99999999.99"));
  // Each line is 1001 x 99,999,999.99 = 100,099,999,989.99, so the receipt totals
  // 200,199,999,979.98.
  FRows->AddLine(Poisoned, Spent, C("1001"), C("99999999.99"));
  const int32_t Issue = FRows->AddDocument(FAlfa, 2, QDate(2025, 3, 2));
  // The issue takes every unit of TOW-0002 at price 0. Its value comes from the FIFO layer, which
  // leaves TOW-0001 as the only item with stock.
  FRows->AddLine(Issue, Spent, C("-1001"), C("0"));
  FRepository->RebuildFifo({Kept, Spent});
  const Currency Value = C("100099999989.99"); // 1001 x 99,999,999.99

  // Two rounds of the same reads. The second round shows the lists keep working, and together with
  // the counts below it shows each warning is logged once, not on every read.
  for (int Round = 0; Round < 2; ++Round) {
    const TProducts Catalogue = FRepository->GetProducts(FAlfa, TProductFilter());
    // TOW-0001 is first and holds its whole 1001 units; TOW-0002 was fully issued, so its value is
    // zero.
    ASSERT_EQ(Catalogue.size(), 2);
    EXPECT_EQ(Catalogue[0].Stock, C("1001"));
    EXPECT_EQ(ProductStockValue(Catalogue[0]), Value);
    EXPECT_EQ(ProductStockValue(Catalogue[1]), Currency());
    TProduct Found;
    // The code is given in lower case, and the lookup still finds TOW-0001.
    ASSERT_TRUE(FRepository->FindByCode(FAlfa, QStringLiteral("tow-0001"), Found));
    EXPECT_EQ(Found.FifoValue, Value);

    // On the receipt day the issue has not yet happened, so both items hold 1001 units at the full
    // value.
    const TProducts Stock = FRepository->GetStockAt(FAlfa, QDate(2025, 3, 1));
    ASSERT_EQ(Stock.size(), 2);
    EXPECT_EQ(Stock[1].FifoValue, Value);
    // By month end only TOW-0001 still has stock.
    EXPECT_EQ(FRepository->GetWarehouseStockAt(FAlfa, QDate(2025, 3, 31)).size(), 1);
    EXPECT_EQ(StockBatchesValue(FRepository->GetBatches(FAlfa)), Value);

    const TStockDocuments Year = FRepository->GetDocuments(FAlfa, 2025, TStockDocumentKinds());
    ASSERT_EQ(Year.size(), 2);
    EXPECT_EQ(Year[0].OutcomeValue, Value); // the issue, valued by FIFO
    // The receipt's value is the sum of its two lines, 200,199,999,979.98.
    EXPECT_EQ(Year[1].IncomeValue, C("200199999979.98"));
    const TStockTurnoverMovements Turnover = FRepository->GetTurnoverMovements(FAlfa, QDate());
    // Three movements: the two receipt lines, then the issue with the negative value.
    ASSERT_EQ(Turnover.size(), 3);
    EXPECT_EQ(Turnover[2].Value(), -Value);
  }
  const QString Logged = Log();
  // Each document warning must appear exactly once after both rounds of reads.
  for (const auto& [Caption, Id] : {std::pair{"PW 1/2025", Poisoned}, std::pair{"RW 1/2025", Issue}})
    EXPECT_EQ(Logged.count(QString::fromUtf8("[OSTRZEŻENIE] Dokument magazynowy %1 (id %2) ma ilość albo wartość poza "
                                             "dopuszczalnym zakresem (od -100 000 000 000 do 100 000 000 000) - sprawdź "
                                             "i popraw jego pozycje.")
                               .arg(QString::fromUtf8(Caption))
                               .arg(Id)),
              1)
        << Logged.toStdString();
  // The item warning is matched only up to its fixed opening, so the count of one holds whatever
  // text follows it.
  for (const auto& [Code, Id] : {std::pair{"TOW-0001", Kept}, std::pair{"TOW-0002", Spent}})
    EXPECT_EQ(Logged.count(QString::fromUtf8("[OSTRZEŻENIE] Pozycja kartoteki %1 %1 (id %2) ma stan albo wartość stanu "
                                             "poza dopuszczalnym zakresem")
                               .arg(QString::fromUtf8(Code))
                               .arg(Id)),
              1)
        << Logged.toStdString();

  // The documents open; the issue goes, then the receipt.
  TStockDocument Opened;
  // The receipt still opens with both lines, and the first line keeps its exact value.
  ASSERT_TRUE(FRepository->FindDocument(Poisoned, Opened));
  ASSERT_EQ(Opened.Lines.size(), 2);
  EXPECT_EQ(StockLineValue(Opened.Lines[0]), Value);
  // Deleting the receipt first would take back the 1001 units of TOW-0002 that the issue still
  // uses, so the issue is deleted before it.
  FRepository->DeleteDocument(Issue);
  FRepository->DeleteDocument(Poisoned);
  // Neither rows nor layers remain, and TOW-0001 has no stock value left.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument")), 0);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_partia")), 0);
  EXPECT_EQ(FRepository->GetProducts(FAlfa, TProductFilter())[0].FifoValue, Currency());
}
