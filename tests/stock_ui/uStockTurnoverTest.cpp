/*
 * Tests the stock turnover report apart from its window: Build over in-memory products and
 * movements, the filter's period text, CSV export and Load from a test database. Helpers in the
 * anonymous namespace make products and movements from plain strings and print rows and kind
 * totals through CsvNumber, so expectations read as decimal-comma text. Build is checked for which
 * items get rows, how the period start splits movements into opening and period figures, how a
 * warehouse id selects movements and transfers, and how documents are counted per kind. Load is
 * checked for which goods and movements of one company it reads.
 */
#include "stock_ui/uStockTurnover.h"

#include "common/uAppDateText.h"
#include "uStockUiTestDatabase.h"

#include <QTemporaryFile>

namespace {

// Amounts parse with half away from zero rounding, dates from ISO yyyy-mm-dd text.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }
QDate D(const char* AText) { return QDate::fromString(QString::fromLatin1(AText), Qt::ISODate); }

TProduct Item(int32_t AId, const char* ACode, const char* AName, TProductKind AKind = pkGoods, const char* AGroup = "") {
  TProduct P;
  P.Id = AId;
  P.Kind = AKind;
  P.Code = QString::fromUtf8(ACode);
  P.Name = QString::fromUtf8(AName);
  P.Group = QString::fromUtf8(AGroup);
  // Every test product shares this unit; the group defaults to empty.
  P.UnitName = QStringLiteral("szt.");
  return P;
}

TStockTurnoverMovement Move(int32_t AProduct, int32_t ADocument, TStockDocumentKind AKind, const char* ADate,
                            const char* AQuantity, const char* APrice, int32_t AWarehouse = 0) {
  return TStockTurnoverMovement::Make(AProduct, ADocument, AKind, D(ADate), C(AQuantity), C(APrice), AWarehouse);
}

// "code: opening qty/value | income qty/value | outcome qty/value" per row.
QStringList RowsText(const TStockTurnoverReport& AReport) {
  QStringList Result;
  for (const TStockTurnoverRow& R : AReport.Rows)
    Result << QStringLiteral("%1: %2/%3 | %4/%5 | %6/%7")
                  .arg(R.Code, TStockTurnover::CsvNumber(R.OpeningQuantity), TStockTurnover::CsvNumber(R.OpeningValue),
                       TStockTurnover::CsvNumber(R.IncomeQuantity), TStockTurnover::CsvNumber(R.IncomeValue),
                       TStockTurnover::CsvNumber(R.OutcomeQuantity), TStockTurnover::CsvNumber(R.OutcomeValue));
  return Result;
}

// One line per kind: its code, number of documents, income value and outcome value.
QStringList KindsText(const TStockTurnoverReport& AReport) {
  QStringList Result;
  for (const TStockTurnoverKind& K : AReport.Kinds)
    Result << QStringLiteral("%1 %2 %3 %4")
                  .arg(StockDocumentKindCode(K.Kind))
                  .arg(K.DocumentCount)
                  .arg(TStockTurnover::CsvNumber(K.IncomeValue), TStockTurnover::CsvNumber(K.OutcomeValue));
  return Result;
}

std::string Joined(const QStringList& AList) { return AList.join(u'\n').toStdString(); }

} // namespace

TEST(StockTurnover, ServicesAndSetsNeverGetRowsAndTheGroupIgnoresCaseAndOuterBlanksOnly) {
  const TProducts Products{Item(1, "T1", "Jabłka", pkGoods, "  owoce "), Item(2, "U1", "Usługa", pkService, "OWOCE"),
                           Item(3, "Z1", "Zestaw", pkSet, "owoce"), Item(4, "T2", "Gruszki", pkGoods, "ow oce"),
                           Item(5, "T3", "Śliwki", pkGoods, "Owoce")};
  TStockTurnoverMovements Moves;
  // Every product gets the same receipt of 2 at 1 in warehouse 0, so only kind and group decide
  // which ones appear.
  for (int32_t Id = 1; Id <= 5; ++Id) Moves << Move(Id, 10, sdkReceipt, "2025-01-05", "2", "1");
  const struct {
    const char* Group;
    const char* Rows;
  } Cases[] = {{"OWOCE", "T1,T3"}, {"  owoce  ", "T1,T3"}, {"ow oce", "T2"}, {"owo", ""}, {"", "T2,T1,T3"}};
  for (const auto& Case : Cases) {
    const TStockTurnoverReport Report = TStockTurnover::Build(
        Products, Moves, TStockTurnoverFilter::Make({}, {}, 0, QString::fromUtf8(Case.Group)));
    QStringList Codes;
    for (const TStockTurnoverRow& R : Report.Rows) Codes << R.Code;
    EXPECT_EQ(Codes.join(u','), QString::fromUtf8(Case.Rows)) << Case.Group;
  }
}

TEST(StockTurnover, PeriodWarehousesTransfersAndKinds) {
  const TProducts Products{Item(1, "B", "beta"), Item(2, "A", "Alfa"), Item(3, "C", "alfa"), Item(4, "K", "Komplet"),
                           Item(5, "Z", "Zero")};
  const TStockTurnoverMovements Moves{
      Move(1, 1, sdkReceipt, "2024-12-31", "10", "2"),            // opening
      Move(1, 2, sdkSale, "2025-01-10", "-3", "2.555"),           // issue of 7,665 -> 7,67
      Move(1, 3, sdkTransfer, "2025-01-11", "-4", "2", 0),        // MM out of the main warehouse
      Move(1, 3, sdkTransfer, "2025-01-11", "4", "2", 7),         // MM into warehouse 7
      Move(2, 4, sdkIssue, "2025-01-31", "0", "5"),               // an issue of zero on the last day
      Move(2, 5, sdkReceipt, "2025-02-01", "9", "1"),             // the day after: left out
      Move(3, 6, sdkReceipt, "2024-06-01", "1", "1"), Move(3, 7, sdkIssue, "2024-07-01", "-1", "1"), // nets to 0
      Move(4, 8, sdkAssembly, "2025-01-15", "1", "30"), Move(1, 8, sdkAssembly, "2025-01-15", "-2", "2"),
      Move(99, 9, sdkReceipt, "2025-01-15", "1", "1")};           // an item not in the catalogue
  // -1 takes every warehouse but leaves transfers out.
  const TStockTurnoverFilter All = TStockTurnoverFilter::Make(D("2025-01-01"), D("2025-01-31"), -1, {});
  const TStockTurnoverReport Report = TStockTurnover::Build(Products, Moves, All);
  // A's issue of zero leaves it without a row; its document still counts.
  EXPECT_EQ(Joined(RowsText(Report)), "B: 10/20 | 0/0 | 5/11,67\n"
                                      "K: 0/0 | 1/30 | 0/0");
  // Kinds appear in the column order PW, PZ, RW, WZ, KPL, DKP, MM, only when used; document 8
  // counts once for its two lines, with K's 30 as income and B's 4 as outcome.
  EXPECT_EQ(Joined(KindsText(Report)), "RW 1 0 0\nWZ 1 0 7,67\nKPL 1 30 4");
  EXPECT_EQ(Report.Rows[0].ClosingQuantity(), C("5"));
  EXPECT_EQ(Report.Rows[0].KindQuantities[sdkSale], C("-3"));
  EXPECT_EQ(Report.Rows[0].KindQuantities[sdkAssembly], C("-2"));
  // B's 20 - 11,67 = 8,33 plus K's 30 gives 38,33.
  EXPECT_EQ(Report.ClosingValue(), C("38.33"));
  // Row position by product id, -1 for an item without a row.
  EXPECT_EQ(Report.IndexOfProduct(4), 1);
  EXPECT_EQ(Report.IndexOfProduct(5), -1);

  const TStockTurnoverReport Main =
      TStockTurnover::Build(Products, Moves, TStockTurnoverFilter::Make(D("2025-01-01"), D("2025-01-31"), 0, {}));
  // For the main warehouse the 4 moved out at 2 join B's outcome: 11,67 + 8 = 19,67.
  EXPECT_EQ(Joined(RowsText(Main)), "B: 10/20 | 0/0 | 9/19,67\nK: 0/0 | 1/30 | 0/0");
  EXPECT_EQ(Main.Rows[0].KindQuantities[sdkTransfer], C("-4"));
  const TStockTurnoverReport Seventh =
      TStockTurnover::Build(Products, Moves, TStockTurnoverFilter::Make(D("2025-01-01"), D("2025-01-31"), 7, {}));
  // Warehouse 7 holds no opening stock; it gets only the 4 moved in, listed under MM.
  EXPECT_EQ(Joined(RowsText(Seventh)), "B: 0/0 | 4/8 | 0/0");
  EXPECT_EQ(Joined(KindsText(Seventh)), "MM 1 8 0");

  // Without a start every movement up to the end is in the period.
  const TStockTurnoverReport Open =
      TStockTurnover::Build(Products, Moves, TStockTurnoverFilter::Make({}, D("2025-01-31"), -1, {}));
  EXPECT_EQ(Open.OpeningValue(), Currency());
  EXPECT_EQ(Joined(RowsText(Open)), "C: 0/0 | 1/1 | 1/1\nB: 0/0 | 10/20 | 5/11,67\n"
                                    "K: 0/0 | 1/30 | 0/0");
  EXPECT_TRUE(TStockTurnover::Build({}, {}, All).Rows.isEmpty());
}

TEST(StockTurnover, PeriodText) {
  TDateFormatSettings Settings;
  // Format settings are global, so defaults are set for the test and the earlier ones restored
  // after; these defaults give two-digit days and months.
  const TDateFormatSettings Saved = TAppDateText::FormatSettings();
  TAppDateText::SetFormatSettings(Settings);
  EXPECT_EQ(TStockTurnoverFilter::Make({}, {}, 0, {}).PeriodText(), QStringLiteral("wszystkie daty"));
  EXPECT_EQ(TStockTurnoverFilter::Make(D("2025-01-01"), D("2025-01-31"), 0, {}).PeriodText(),
            QStringLiteral("od 01.01.2025 do 31.01.2025"));
  EXPECT_EQ(TStockTurnoverFilter::Make(D("2025-01-01"), {}, 0, {}).PeriodText(), QStringLiteral("od 01.01.2025"));
  EXPECT_EQ(TStockTurnoverFilter::Make({}, D("2025-01-31"), 0, {}).PeriodText(), QStringLiteral("do 31.01.2025"));
  TAppDateText::SetFormatSettings(Saved);
}

TEST(StockTurnover, CsvReadBackByAnIndependentReader) {
  TStockTurnoverReport Report;
  TStockTurnoverRow Row;
  // The code holds the delimiter, the name holds quotes and the group has outer blanks, all of
  // which the reader must get back unchanged.
  Row.Code = QStringLiteral("T;1");
  Row.Name = QString::fromUtf8("Rura 3/4\" \"stal\"");
  Row.Group = QString::fromUtf8(" Hydraulika ");
  Row.UnitName = QStringLiteral("m");
  Row.OpeningQuantity = C("1234.5");
  Row.OpeningValue = C("-0.5");
  Row.IncomeQuantity = C("0.0001");
  Row.IncomeValue = C("12");
  Row.OutcomeQuantity = C("2");
  Row.OutcomeValue = C("3.1");
  Row.KindQuantities[sdkPurchase] = C("0.0001");
  Row.KindQuantities[sdkTransfer] = C("-2");
  Report.Rows << Row;
  const QString Csv = TStockTurnover::Csv(Report);
  EXPECT_TRUE(Csv.startsWith(QString::fromUtf8(
      "Kod;Nazwa;Grupa;J.m.;Stan na początek;Wartość na początek;Przychód;Wartość przychodu;Rozchód;"
      "Wartość rozchodu;Stan na koniec;Wartość na koniec;PW;PZ;RW;WZ;KPL;DKP;MM\r\n")));
  // The total row fills only the value columns: -0,5 opening, 12 income, 3,1 outcome and -0,5 + 12
  // - 3,1 = 8,4 closing.
  EXPECT_TRUE(Csv.endsWith(QStringLiteral("\"Razem\";;;;;-0,5;;12;;3,1;;8,4\r\n"))) << Csv.toStdString();
  // Header, item and total each end in CRLF, and no bare line feed appears anywhere else.
  EXPECT_EQ(Csv.count(QStringLiteral("\r\n")), 3);
  EXPECT_EQ(Csv.count(u'\n'), 3);

  QTemporaryFile File;
  ASSERT_TRUE(File.open());
  File.write(Csv.toUtf8());
  File.close();
  // Python's csv module with a semicolon delimiter reads the file independently of the code under
  // test.
  const QString Cells = RunTestTool(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import csv,sys\n"
                      "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline=''),delimiter=';'))\n"
                      "sys.stdout.write('\\n'.join('|'.join(r) for r in rows))"),
       File.fileName()});
  const QStringList Lines = Cells.split(u'\n');
  ASSERT_EQ(Lines.size(), 3) << Cells.toStdString();
  // 18 separators mean 19 header fields.
  EXPECT_EQ(Lines[0].count(u'|'), 18);
  // The closing quantity is 1234,5 + 0,0001 - 2 = 1232,5001; kinds without movement are written as
  // 0.
  EXPECT_EQ(Lines[1], QString::fromUtf8("T;1|Rura 3/4\" \"stal\"| Hydraulika |m|1234,5|-0,5|0,0001|12|2|3,1|1232,5001|8,4|"
                                        "0|0,0001|0|0|0|0|-2"));
  EXPECT_EQ(Lines[2], QStringLiteral("Razem|||||-0,5||12||3,1||8,4"));
}

class StockTurnoverLoad : public TStockDatabaseTest {};

TEST_F(StockTurnoverLoad, ReadsGoodsAndMovementsUpToTheEnd) {
  const int32_t Goods = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  const int32_t Old = FRows->AddProduct(FAlfa, QStringLiteral("T2"), 1, {}, false, false); // inactive
  // Neither this item nor the other company's T9 appears in either report.
  const int32_t Service = FRows->AddProduct(FAlfa, QStringLiteral("U1"), 2);
  const int32_t Other = FRows->AddProduct(FBeta, QStringLiteral("T9"));
  const int32_t Store = FRows->AddWarehouse(FAlfa, QStringLiteral("M2"));
  const int32_t Pw = FRows->AddDocument(FAlfa, 1, D("2025-01-02"));
  FRows->AddLine(Pw, Goods, C("5"), C("2"));
  FRows->AddLine(Pw, Old, C("1"), C("3"));
  FRows->AddLine(Pw, Service, C("1"), C("9"));
  FRows->AddLine(FRows->AddDocument(FBeta, 1, D("2025-01-02")), Other, C("1"), C("1"));
  // This receipt goes to warehouse M2, so the main warehouse report leaves it out.
  FRows->AddLine(FRows->AddDocument(FAlfa, 1, D("2025-01-03")), Goods, C("7"), C("1"), 1, Store);
  FRows->AddLine(FRows->AddDocument(FAlfa, 2, D("2025-02-01")), Goods, C("-1"), C("2"));

  // For the main warehouse up to the end of January only the 2 January receipt counts, and the
  // inactive T2 is still reported.
  const TStockTurnoverReport Main =
      TStockTurnover::Load(*FRepository, FAlfa, TStockTurnoverFilter::Make({}, D("2025-01-31"), 0, {}));
  EXPECT_EQ(Joined(RowsText(Main)), "T1: 0/0 | 5/10 | 0/0\nT2: 0/0 | 1/3 | 0/0");
  const TStockTurnoverReport All =
      TStockTurnover::Load(*FRepository, FAlfa, TStockTurnoverFilter::Make(D("2025-01-03"), {}, -1, {}));
  EXPECT_EQ(Joined(RowsText(All)), "T1: 5/10 | 7/7 | 1/2\nT2: 1/3 | 0/0 | 0/0");
  EXPECT_EQ(Joined(KindsText(All)), "PW 1 7 0\nRW 1 0 2");
}
