#include "uStockTestDatabase.h"

#include "stock/uStockGeneratedLines.h"

namespace {

class StockCounts : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    FRepository->SetClock([] { return QDateTime(QDate(2025, 3, 10), QTime(9, 30)); });
  }

  // An item of the firm with AStock in the main warehouse on 1 March.
  int32_t Goods(const char* ACode, const char* APurchasePrice, const char* AStock = "0", int AKind = 1) {
    const int32_t Id = FRows->AddProduct(FAlfa, QString::fromUtf8(ACode), AKind, C(APurchasePrice));
    if (C(AStock).Sign() != 0) Stock(Id, AStock, 0);
    return Id;
  }
  void Stock(int32_t AProductId, const char* AQuantity, int32_t AWarehouseId, const QDate& ADate = QDate(2025, 3, 1)) {
    FRows->AddLine(FRows->AddDocument(FAlfa, 1, ADate), AProductId, C(AQuantity), C("1"), 1, AWarehouseId);
    FRepository->RebuildFifo({AProductId});
  }
  static TStockCountItem Counted(int32_t AProductId, const char* AQuantity, const char* APrice = "0",
                                 int32_t AWarehouseId = 0) {
    return MakeStockCountItem(AProductId, C(AQuantity), C(APrice), AWarehouseId);
  }
  // "code|warehouse|stock|counted|in count|price" of each difference.
  static QStringList PlanRows(const TStockCountPlan& APlan) {
    QStringList Result;
    for (const TStockCountDifference& D : APlan.Differences)
      Result << QStringLiteral("%1|%2|%3|%4|%5|%6")
                    .arg(D.Code, D.WarehouseName, AmountText(D.Stock), AmountText(D.Counted),
                         D.InCount ? QStringLiteral("+") : QStringLiteral("-"), AmountText(D.Price));
    return Result;
  }
  TStockCountPlan Plan(const TStockCountItems& AItems, bool AOnlyCounted = true, const QDate& ADate = QDate(2025, 3, 10)) {
    return FRepository->StockCountPlan(FAlfa, 5, ADate, AItems, ssStockCount, AOnlyCounted);
  }
  TStockCountResult Book(const TStockCountItems& AItems, const QDate& ADate = QDate(2025, 3, 10),
                         TStockSource ASource = ssStockCount) {
    return FRepository->SyncStockCount(FAlfa, 5, QStringLiteral(" SPIS  5 "), ADate, AItems, QStringLiteral("Olek"),
                                       ASource, true);
  }
  static QString Refusal(const char* AMessage) { return QStringLiteral("EProductError: ") + QString::fromUtf8(AMessage); }
  // "kind|number|date|description|source|source id|source number|warehouse|version" of the count's documents.
  QStringList CountDocuments() const {
    return Rows(QStringLiteral("SELECT rodzaj, numer_kolejny, data, opis, zrodlo, id_zrodlo, numer_zrodla, id_magazyn, "
                               "wersja FROM magazyn_dokument WHERE id_zrodlo = 5 ORDER BY rodzaj, id"));
  }
  // "kind|code|quantity|price|warehouse" of the count's lines.
  QStringList CountLines() const {
    return Rows(QStringLiteral("SELECT d.rodzaj, t.kod, p.ilosc, p.cena, p.id_magazyn FROM magazyn_pozycja p "
                               "JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument JOIN towar t ON t.id = p.id_towar "
                               "WHERE d.id_zrodlo = 5 ORDER BY d.rodzaj, p.kolejnosc"));
  }
};

} // namespace

TEST_F(StockCounts, PlanComparesTheCountWithBookStock) {
  const int32_t Short = Goods("A-BRAK", "2.5", "10");
  const int32_t Over = Goods("B-NADWYZKA", "3", "10");
  const int32_t Priced = Goods("C-CENA", "3", "10");
  const int32_t Twice = Goods("D-DWA", "1");
  const int32_t Uncounted = Goods("E-POZA", "4", "5");
  const int32_t Even = Goods("F-ZGODNY", "1", "6");
  const int32_t Service = Goods("G-USLUGA", "1", "0", 2);
  const int32_t Set = Goods("H-ZESTAW", "1", "0", 3);
  const int32_t Foreign = FRows->AddProduct(FBeta, QStringLiteral("OBCY"), 1, C("1"));
  const TStockCountItems Items{Counted(Short, "7"),      Counted(Over, "12"),        Counted(Priced, "12", "8"),
                               Counted(Twice, "4"),      Counted(Service, "1", "1"), Counted(Twice, "3", "5.50"),
                               Counted(Even, "6"),       Counted(Set, "1"),          Counted(Foreign, "1"),
                               Counted(0, "3"),          Counted(Twice, "0", "9")};
  // Without warehouses of the firm, the warehouse names stay empty.
  EXPECT_EQ(Text(PlanRows(Plan(Items))), "A-BRAK||10|7|+|2.5\n"
                                         "B-NADWYZKA||10|12|+|3\n"
                                         "C-CENA||10|12|+|8\n"
                                         "D-DWA||0|7|+|5.5");
  const TStockCountPlan Wide = Plan(Items, false);
  EXPECT_EQ(Wide.Date, QDate(2025, 3, 10));
  EXPECT_EQ(Text(PlanRows(Wide).mid(4)), "E-POZA||5|0|-|4");
  EXPECT_EQ(Uncounted, Wide.Differences.back().ProductId);
  EXPECT_EQ(StockCountPlanText(Wide).toStdString(),
            "nadwyżki: 3 poz. (PW, 60,50 zł), niedobory: 2 poz. (RW, 27,50 zł), w tym towary na stanie spoza spisu: 1");

  // A count of many items reads the firm's goods at once: the same plan.
  TStockCountItems Many = Items;
  for (int i = 0; i < 200; ++i)
    Many.append(Counted(FRows->AddProduct(FAlfa, QStringLiteral("Z-%1").arg(i, 3, 10, QLatin1Char('0')), 1, C("1")), "1"));
  const QStringList Large = PlanRows(Plan(Many, false));
  ASSERT_EQ(Large.size(), 205);
  EXPECT_EQ(Large.mid(0, 4), PlanRows(Wide).mid(0, 4));
  EXPECT_EQ(Large[4].toStdString(), "Z-000||0|1|+|1");
  EXPECT_EQ(Large.back().toStdString(), "E-POZA||5|0|-|4");
}

TEST_F(StockCounts, PlanPerWarehouseAndDay) {
  const int32_t Cup = Goods("KUBEK", "2");
  const int32_t Plate = Goods("TALERZ", "3");
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  Stock(Cup, "4", Shop);
  Stock(Plate, "1", Shop);
  Stock(Cup, "2", 0, QDate(2025, 3, 11)); // after the count's day
  Stock(Plate, "9", 0);
  // Counted in two warehouses; the uncounted keys follow by warehouse, then item.
  const TStockCountPlan P = Plan({Counted(Cup, "5", "0", Shop), Counted(Cup, "1")}, false);
  EXPECT_EQ(Text(PlanRows(P)), "KUBEK|SKLEP|4|5|+|2\n"
                               "KUBEK|Magazyn główny|0|1|+|2\n"
                               "TALERZ|Magazyn główny|9|0|-|3\n"
                               "TALERZ|SKLEP|1|0|-|3");
  EXPECT_EQ(P.Differences[0].WarehouseId, Shop);
  // A day before the stock arrived.
  EXPECT_TRUE(Plan({Counted(Plate, "0")}, true, QDate(2025, 2, 28)).Differences.isEmpty());
}

TEST_F(StockCounts, BookingRewritesTheCountsDocuments) {
  const int32_t Short = Goods("A", "2.5", "10");
  const int32_t Over = Goods("B", "3", "10");
  const int32_t Shop = FRows->AddWarehouse(FAlfa, QStringLiteral("SKLEP"));
  EXPECT_EQ(ErrorOf([&] {
              FRepository->SyncStockCount(FAlfa, 0, QStringLiteral("SPIS"), D("2025-03-10"), {Counted(Short, "1")},
                                          QStringLiteral("Olek"), ssStockCount, true);
            }),
            QStringLiteral("EProductError: Zapisz spis z natury przed rozliczeniem z magazynem."));

  // Surpluses in two warehouses: a PW in the main warehouse; the shortage's RW in its only one.
  const TStockCountItems Items{Counted(Short, "7"), Counted(Over, "12", "4"), Counted(Over, "1", "0", Shop)};
  const TStockCountResult First = Book(Items);
  EXPECT_EQ(First.ReceiptNumber.toStdString(), "PW 3/2025");
  EXPECT_EQ(First.IssueNumber.toStdString(), "RW 1/2025");
  EXPECT_EQ(First.Plan.Differences.size(), 3);
  EXPECT_EQ(Text(CountDocuments()), "1|3|2025-03-10|Nadwyżki ze spisu z natury|3|5|SPIS 5|null|0\n"
                                    "2|1|2025-03-10|Niedobory ze spisu z natury|3|5|SPIS 5|null|0");
  EXPECT_EQ(Text(CountLines()), QStringLiteral("1|B|2|4|null\n1|B|1|3|%1\n2|A|-3|1|null").arg(Shop).toStdString());

  // Booked again: the count's own documents are left out of the stock, so the plan and the numbers stay.
  const TStockCountResult Second = Book(Items);
  EXPECT_EQ(PlanRows(Second.Plan), PlanRows(First.Plan));
  EXPECT_EQ(Second.ReceiptNumber, First.ReceiptNumber);
  EXPECT_EQ(Second.IssueNumber, First.IssueNumber);
  EXPECT_EQ(Integer(QStringLiteral("SELECT MAX(wersja) FROM magazyn_dokument WHERE id_zrodlo = 5")), 1);

  // No surplus any more: the PW goes and the RW stays; the surplus again: a new PW.
  const TStockCountResult Third = Book({Counted(Short, "7")});
  EXPECT_TRUE(Third.ReceiptNumber.isEmpty());
  EXPECT_EQ(Third.IssueNumber.toStdString(), "RW 1/2025");
  EXPECT_EQ(Text(CountDocuments()), "2|1|2025-03-10|Niedobory ze spisu z natury|3|5|SPIS 5|null|2");
  FRows->AddDocument(FAlfa, 1, D("2025-03-01")); // takes PW 3/2025 meanwhile
  EXPECT_EQ(Book({Counted(Short, "7"), Counted(Over, "11")}).ReceiptNumber.toStdString(), "PW 4/2025");
  EXPECT_EQ(Text(CountLines()), "1|B|1|3|null\n2|A|-3|1|null");

  // The count matches the stock: both documents go.
  const TStockCountResult Even = Book({Counted(Short, "10"), Counted(Over, "10")});
  EXPECT_TRUE(Even.Plan.Differences.isEmpty());
  EXPECT_TRUE(Even.ReceiptNumber.isEmpty());
  EXPECT_TRUE(Even.IssueNumber.isEmpty());
  EXPECT_TRUE(CountDocuments().isEmpty());
}

TEST_F(StockCounts, MovingTheDayAndRemovingTheCount) {
  const int32_t Cup = Goods("KUBEK", "2", "10");
  Stock(Cup, "5", 0, QDate(2025, 3, 5));
  EXPECT_EQ(Book({Counted(Cup, "12")}).IssueNumber.toStdString(), "RW 1/2025");
  EXPECT_EQ(Text(CountLines()), "2|KUBEK|-3|1|null"); // issued at its FIFO cost

  // Before the second receipt and before the booked RW: a plain comparison, and the RW moves there.
  EXPECT_EQ(Text(PlanRows(Plan({Counted(Cup, "8")}, true, D("2025-03-04")))), "KUBEK||10|8|+|2");
  const TStockCountResult Moved = Book({Counted(Cup, "8")}, D("2025-03-04"));
  EXPECT_TRUE(Moved.ReceiptNumber.isEmpty());
  EXPECT_EQ(Moved.IssueNumber.toStdString(), "RW 1/2025");
  EXPECT_EQ(Text(CountDocuments()), "2|1|2025-03-04|Niedobory ze spisu z natury|3|5|SPIS 5|null|1");
  EXPECT_EQ(Text(CountLines()), "2|KUBEK|-2|1|null");

  FRepository->RemoveStockCount(FAlfa, 5, ssStockCount);
  EXPECT_TRUE(CountDocuments().isEmpty());
  EXPECT_EQ(Text(Rows(QStringLiteral("SELECT SUM(ilosc) FROM magazyn_partia"))), "15");
  FRepository->RemoveStockCount(FAlfa, 5, ssStockCount); // nothing left: nothing happens
}

// A count never takes book stock below zero: a counted quantity below 0 (or too large) is refused before
// anything is written, and the count's RW meets the same shortage check as every other issue.
TEST_F(StockCounts, CountsKeepBookStockAtZeroOrAbove) {
  const int32_t Screw = Goods("SRUBA", "2", "1000");
  const int32_t Nut = Goods("NAKRETKA", "1", "10");
  const std::string Untouched = Text(Rows(QStringLiteral("SELECT COUNT(*), SUM(ilosc) FROM magazyn_pozycja")));
  const QString Refused = Refusal("Ilość spisana nie może być ujemna ani zbyt duża.");
  EXPECT_EQ(ErrorOf([&] { Book({Counted(Screw, "-5")}); }), Refused);
  EXPECT_EQ(ErrorOf([&] { Book({Counted(Screw, "100000000")}); }), Refused);
  EXPECT_EQ(ErrorOf([&] { Book({Counted(Screw, "60000000"), Counted(Screw, "60000000")}); }), Refused);
  EXPECT_EQ(Text(Rows(QStringLiteral("SELECT COUNT(*), SUM(ilosc) FROM magazyn_pozycja"))), Untouched);
  EXPECT_EQ(FRepository->StockOf(Screw), C("1000"));
  EXPECT_TRUE(CountDocuments().isEmpty());

  // Counted on 3 March, 10 nuts were in stock; 8 of them were issued since. Booking a count of 5 would
  // now leave -3.
  FRows->AddLine(FRows->AddDocument(FAlfa, 2, QDate(2025, 3, 5)), Nut, C("-8"), C("1"));
  EXPECT_EQ(ErrorOf([&] { Book({Counted(Nut, "5")}, QDate(2025, 3, 3)); }),
            Refusal("Za mało towaru na stanie (stan nie może spaść poniżej zera): NAKRETKA NAKRETKA: potrzeba 5 szt., "
                    "na stanie 2 szt."));
  EXPECT_TRUE(CountDocuments().isEmpty());
  EXPECT_EQ(Book({Counted(Nut, "8"), Counted(Screw, "0")}, QDate(2025, 3, 3)).IssueNumber.toStdString(), "RW 2/2025");
  EXPECT_EQ(FRepository->StockOf(Nut), Currency());
  EXPECT_EQ(FRepository->StockOf(Screw), Currency());
}
