/*
 * Tests how JPK_MAG input is read from the stock database. ReadJpkMagDocuments is checked for
 * period bounds, per-warehouse lines and the header and line fields it carries.
 * ReadJpkMagInventories and LoadJpkMagCounts are checked for the stocktakings they select,
 * including counts supplied by a host object. Further tests cover refusal of a null repository,
 * identical reading through ODBC under a Polish C locale, and the full path from
 * LoadJpkMagDocuments through TStockJpkMagBuilder to schema validation. The fixture gives company
 * FAlfa five products and warehouses A and B. Its helpers add documents, read January and create
 * stocktakings.
 */
#include "jpk/uStockJpkMagBuilder.h"
#include "jpk/uStockJpkMagSource.h"
#include "jpk/uStockJpkMagXml.h"
#include "jpk/uXmlSchemaValidator.h"
#include "stock/uStockInventoryRepository.h"
#include "uStockJpkMagGolden.h"
#include "uXmlSchemaTestSupport.h"
#include "../stock/uStockTestDatabase.h"

#include <QProcess>

#include <clocale>

namespace {

QString U8(const char* AUtf8) { return QString::fromUtf8(AUtf8); }
// These two dates are the default period of the fixture's Read helper.
const QDate January(2026, 1, 1);
const QDate JanuaryEnd(2026, 1, 31);

// "kind number: warehouse > target | line quantities@warehouse" of each document.
QStringList Summary(const TStockDocuments& ADocuments) {
  QStringList Rows;
  for (const TStockDocument& D : ADocuments) {
    QStringList Lines;
    for (const TStockLine& L : D.Lines)
      Lines << JpkMagXmlQuantity(L.Quantity) + u'@' + QString::number(L.WarehouseId);
    // A document without a target warehouse leaves two spaces between ">" and "|" in the expected
    // texts.
    Rows << QStringLiteral("%1: %2 > %3 | %4").arg(StockDocumentNumber(D), D.WarehouseName, D.TargetWarehouseName,
                                                 Lines.join(u' '));
  }
  return Rows;
}

// Host counts with fixed lines.
class TFakeCounts : public IStockJpkMagCounts {
public:
  // Result is returned for any warehouse and period. Saving count times is refused and does
  // nothing.
  TStockJpkMagCounts Result;
  TStockJpkMagCounts Counts(int32_t, const QDate&, const QDate&) override { return Result; }
  bool CanSaveCountTimes(const TStockJpkMagCount&) override { return false; }
  void SaveCountTimes(const TStockJpkMagCount&, const QString&) override {}
};

class JpkMagSource : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    // Products get ids 1 to 5 in a fresh database.
    // HostCountLinesWithoutCodesGetThemFromTheCatalogue depends on this.
    for (int i = 1; i <= 5; ++i) FItems << FRows->AddProduct(FAlfa, QStringLiteral("T%1").arg(i));
    FA = FRows->AddWarehouse(FAlfa, QStringLiteral("A"));
    FB = FRows->AddWarehouse(FAlfa, QStringLiteral("B"));
  }

  // Adds an empty header of the given kind code for FAlfa and returns its id. Lines are added
  // separately.
  int32_t Document(int AKind, const QDateTime& AAt) {
    TTestStockDocument D;
    D.CompanyId = FAlfa;
    D.Kind = AKind;
    D.Date = AAt;
    return FRows->AddDocument(D);
  }
  // Warehouse 0 selects lines whose own warehouse id is 0. Their documents show the name "Magazyn
  // główny".
  TStockDocuments Read(int32_t AWarehouse, const QDate& AFrom = January, const QDate& ATo = JanuaryEnd) {
    return ReadJpkMagDocuments(*FConnection, FAlfa, AWarehouse, AFrom, ATo);
  }
  // The stocktaking covers only FItems[0]. Its id is taken after CreateInventoryOf has stored it.
  int32_t Inventory(const QDate& ADay, int32_t AWarehouse) {
    TStockInventory Sheet;
    Sheet.InitNew(FAlfa, ADay);
    Sheet.WarehouseId = AWarehouse;
    TStockInventoryRepository(FRepository.get()).CreateInventoryOf(Sheet, {FItems[0]}, QStringLiteral("Anna"));
    return Sheet.Id;
  }

  QList<int32_t> FItems;
  int32_t FA = 0;
  int32_t FB = 0;
};

} // namespace

// With no documents in the period, only one statement runs, so the line query is skipped.
TEST_F(JpkMagSource, WithoutDocumentsOnlyTheHeaderQueryRuns) {
  const int64_t Before = FConnection->StatementCount();
  EXPECT_TRUE(Read(0).isEmpty());
  EXPECT_EQ(FConnection->StatementCount() - Before, 1);
  TStockJpkMagIssues Issues;
  EXPECT_TRUE(LoadJpkMagDocuments(FRepository.get(), FAlfa, 0, January, JanuaryEnd, jmv1, {}, Issues).isEmpty());
}

// The document at 23:59 on 31 January and the one at midnight on 1 January are read, while
// midnight on 1 February is not. Null bounds leave the period open, so all three are read.
TEST_F(JpkMagSource, TheLastDayCountsToItsLastMinute) {
  const int32_t Late = Document(1, QDateTime(JanuaryEnd, QTime(23, 59)));
  FRows->AddLine(Late, FItems[0], C("1"), C("10"));
  const int32_t Next = Document(1, QDateTime(JanuaryEnd.addDays(1), QTime(0, 0)));
  FRows->AddLine(Next, FItems[0], C("1"), C("10"));
  const int32_t First = Document(1, QDateTime(January, QTime(0, 0)));
  FRows->AddLine(First, FItems[0], C("1"), C("10"));
  EXPECT_EQ(Text(Summary(Read(0))), "PW 3/2026: Magazyn główny >  | 1@0\nPW 1/2026: Magazyn główny >  | 1@0");
  EXPECT_EQ(Summary(Read(0, QDate(), QDate())).size(), 3); // open bounds
}

// Lines are selected by their own warehouse id, not the header's. The receipt's lines in warehouse
// 0 go to Read(0), its FA line goes to Read(FA), and the transfer appears as -1.5 in A and +1.5 in
// B.
TEST_F(JpkMagSource, WarehousesTakeTheirOwnLines) {
  const QDateTime Day(QDate(2026, 1, 10), QTime(9, 30));
  const int32_t Receipt = Document(1, Day);
  FRows->AddLine(Receipt, FItems[0], C("2"), C("10"));
  const int32_t Zero = FRows->AddLine(Receipt, FItems[1], C("3"), C("10"));
  FRows->AddLine(Receipt, FItems[2], C("4"), C("10"), 1, FA);
  // Foreign keys are off only around the update, so the line can be set to warehouse 0 without a
  // check against the warehouse table.
  FConnection->ExecSQL(QStringLiteral("PRAGMA foreign_keys = OFF"));
  FConnection->ExecSQL(QStringLiteral("UPDATE magazyn_pozycja SET id_magazyn = 0 WHERE id = %1").arg(Zero));
  FConnection->ExecSQL(QStringLiteral("PRAGMA foreign_keys = ON"));

  TTestStockDocument Move;
  Move.CompanyId = FAlfa;
  Move.Kind = 7;
  Move.Date = Day;
  Move.WarehouseId = FA;
  Move.TargetWarehouseId = FB;
  const int32_t Transfer = FRows->AddDocument(Move);
  FRows->AddTransfer(Transfer, FItems[0], C("1.5"), FA, FB);

  EXPECT_EQ(Text(Summary(Read(0))), "PW 1/2026: Magazyn główny >  | 2@0 3@0");
  EXPECT_EQ(Text(Summary(Read(FA))), (U8("PW 1/2026: Magazyn główny >  | 4@") + QString::number(FA) +
                                      QStringLiteral("\nMM 1/2026: A - A > B - B | -1.5@") + QString::number(FA))
                                         .toStdString());
  const TStockDocuments InB = Read(FB);
  EXPECT_EQ(Text(Summary(InB)), (QStringLiteral("MM 1/2026: A - A > B - B | 1.5@") + QString::number(FB)).toStdString());
  ASSERT_EQ(InB.size(), 1);
  // On the target side the transfer line keeps the item role, and the header date holds only the
  // day.
  EXPECT_EQ(InB[0].Lines[0].Role, slrItem);
  EXPECT_EQ(InB[0].Date, Day.date());
}

// Name and tax id are trimmed into the party caption. OutcomeValue 15 comes from the quantities -5
// and -1 at price 2.5: 12.5 + 2.5. Code and unit name come from the catalogue product T4.
TEST_F(JpkMagSource, HeaderAndLineFieldsAreRead) {
  TTestStockDocument Sale;
  Sale.CompanyId = FAlfa;
  Sale.Kind = 4;
  Sale.Date = QDateTime(QDate(2026, 1, 15), QTime(12, 0));
  Sale.Description = QStringLiteral("Opis");
  Sale.Source = 1;
  Sale.SourceId = 77;
  Sale.SourceNumber = QStringLiteral("FV 5/2026");
  Sale.PartyId = 9;
  Sale.PartyName = QStringLiteral("  Klient  ");
  Sale.PartyTaxId = QStringLiteral(" 5260250274 ");
  Sale.InvoiceId = 12;
  Sale.InvoiceNumber = QStringLiteral("FV 6/2026");
  Sale.PurchaseInvoiceId = 13;
  Sale.PurchaseInvoiceNumber = QStringLiteral("FZ 1");
  const int32_t Id = FRows->AddDocument(Sale);
  TTestStockLine Boxes;
  Boxes.ProductId = FItems[3];
  Boxes.Quantity = C("-5");
  Boxes.Price = C("2.5");
  Boxes.LineUnit = QStringLiteral("opak.");
  Boxes.Factor = C("2.5");
  FRows->AddLine(Id, Boxes);
  Boxes.LineUnit = QStringLiteral("karton");
  // A factor of 0 is read as no line unit with a factor of 1.
  Boxes.Factor = C("0");
  Boxes.Quantity = C("-1");
  FRows->AddLine(Id, Boxes);

  const TStockDocuments Read = ReadJpkMagDocuments(*FConnection, FAlfa, 0, January, JanuaryEnd);
  ASSERT_EQ(Read.size(), 1);
  const TStockDocument& D = Read[0];
  EXPECT_EQ(D.Kind, sdkSale);
  EXPECT_EQ(D.Source, ssSalesInvoice);
  EXPECT_EQ(D.SourceId, 77);
  EXPECT_EQ(D.SourceNumber, QStringLiteral("FV 5/2026"));
  EXPECT_EQ(D.Description, QStringLiteral("Opis"));
  EXPECT_EQ(D.Party.Caption(), QStringLiteral("Klient (NIP 5260250274)"));
  EXPECT_EQ(D.Party.Id, 9);
  EXPECT_EQ(D.InvoiceId, 12);
  EXPECT_EQ(D.InvoiceNumber, QStringLiteral("FV 6/2026"));
  EXPECT_EQ(D.PurchaseInvoiceId, 13);
  EXPECT_EQ(D.PurchaseInvoiceNumber, QStringLiteral("FZ 1"));
  EXPECT_TRUE(D.TargetWarehouseName.isEmpty());
  ASSERT_EQ(D.Lines.size(), 2);
  EXPECT_EQ(D.Lines[0].LineUnit, QStringLiteral("opak."));
  EXPECT_EQ(D.Lines[0].Factor, C("2.5"));
  EXPECT_EQ(D.Lines[0].Code, QStringLiteral("T4"));
  EXPECT_EQ(D.Lines[0].UnitName, QStringLiteral("szt."));
  EXPECT_TRUE(D.Lines[1].LineUnit.isEmpty()); // a factor of 0 is no line unit
  EXPECT_EQ(D.Lines[1].Factor, C("1"));
  EXPECT_EQ(D.LineCount, 2);
  EXPECT_EQ(D.OutcomeValue, C("15"));
  EXPECT_EQ(D.IncomeValue, C("0"));
}

// Stocktakings of warehouse 0 are selected by date within the period, oldest first. 31 December
// and 1 February fall outside January, and the FA stocktaking is excluded by warehouse. With open
// bounds four remain for warehouse 0 and one for FA. LoadJpkMagCounts with no host turns the two
// January stocktakings into counts, the first still open.
TEST_F(JpkMagSource, StocktakingsOfTheWarehouseAndPeriodOldestFirst) {
  const int32_t Early = Inventory(QDate(2025, 12, 31), 0);
  const int32_t InJanuary = Inventory(QDate(2026, 1, 20), 0);
  const int32_t LastDay = Inventory(JanuaryEnd, 0);
  Inventory(QDate(2026, 1, 21), FA);
  Inventory(QDate(2026, 2, 1), 0);
  auto Ids = [](const TStockInventories& AList) {
    QList<int32_t> Out;
    for (const TStockInventory& I : AList) Out << I.Id;
    return Out;
  };
  EXPECT_EQ(Ids(ReadJpkMagInventories(FRepository.get(), FAlfa, 0, January, JanuaryEnd)), (QList<int32_t>{InJanuary, LastDay}));
  EXPECT_EQ(Ids(ReadJpkMagInventories(FRepository.get(), FAlfa, 0, QDate(), QDate())).size(), 4);
  EXPECT_EQ(Ids(ReadJpkMagInventories(FRepository.get(), FAlfa, 0, QDate(), QDate())).first(), Early);
  EXPECT_EQ(ReadJpkMagInventories(FRepository.get(), FAlfa, FA, QDate(), QDate()).size(), 1);
  const TStockJpkMagCounts Counts = LoadJpkMagCounts(FRepository.get(), FAlfa, 0, January, JanuaryEnd, nullptr);
  ASSERT_EQ(Counts.size(), 2);
  EXPECT_EQ(Counts[0].State, jcstOpen);
  EXPECT_EQ(Counts[0].Lines[0].ProductCode, QStringLiteral("T1"));
}

// A host line with a product id and a blank code gets the code from the catalogue ("  " becomes
// T5). A line with product id 0 stays without a code, and an existing code is kept.
TEST_F(JpkMagSource, HostCountLinesWithoutCodesGetThemFromTheCatalogue) {
  ASSERT_EQ(FItems[4], 5);
  TFakeCounts Host;
  TStockJpkMagCount Count;
  Count.Id = 1;
  Count.Number = QStringLiteral("SP 1");
  Count.Date = QDate(2026, 1, 5);
  Count.Lines = {TStockJpkMagCountLine{5, QStringLiteral("  "), QStringLiteral("Piąty"), QStringLiteral("szt."), C("1"), C("1")},
                 TStockJpkMagCountLine{0, QString(), QStringLiteral("Obcy"), QString(), C("1"), C("1")},
                 TStockJpkMagCountLine{2, QStringLiteral("WŁASNY"), QStringLiteral("Drugi"), QString(), C("1"), C("1")}};
  Host.Result = {Count};
  const int64_t Before = FConnection->StatementCount();
  const TStockJpkMagCounts WithCodes = LoadJpkMagCounts(FRepository.get(), FAlfa, 0, January, JanuaryEnd, &Host);
  const int64_t WithCatalogue = FConnection->StatementCount() - Before;
  ASSERT_EQ(WithCodes.size(), 1);
  EXPECT_EQ(WithCodes[0].Source, jcsProgram);
  EXPECT_EQ(WithCodes[0].Lines[0].ProductCode, QStringLiteral("T5"));
  EXPECT_EQ(WithCodes[0].Lines[1].ProductCode, QString());
  EXPECT_EQ(WithCodes[0].Lines[2].ProductCode, QStringLiteral("WŁASNY"));

  // Once no line needs a code, fewer statements run because the catalogue is not read.
  Host.Result[0].Lines.removeFirst();
  const int64_t Again = FConnection->StatementCount();
  LoadJpkMagCounts(FRepository.get(), FAlfa, 0, January, JanuaryEnd, &Host);
  EXPECT_LT(FConnection->StatementCount() - Again, WithCatalogue); // the catalogue is not read
}

// A null repository raises EArgumentNilException. Both stocktaking readers use the same message.
TEST_F(JpkMagSource, AMissingRepositoryIsRefused) {
  TStockJpkMagIssues Issues;
  EXPECT_EQ(ErrorOf([&] { LoadJpkMagDocuments(nullptr, FAlfa, 0, January, JanuaryEnd, jmv1, {}, Issues); }),
            U8("EArgumentNilException: Odczyt dokumentów do JPK_MAG wymaga repozytorium magazynu."));
  const QString Inventories = U8("EArgumentNilException: Odczyt inwentaryzacji do JPK_MAG wymaga repozytorium magazynu.");
  EXPECT_EQ(ErrorOf([&] { ReadJpkMagInventories(nullptr, FAlfa, 0, January, JanuaryEnd); }), Inventories);
  EXPECT_EQ(ErrorOf([&] { LoadJpkMagCounts(nullptr, FAlfa, 0, January, JanuaryEnd, nullptr); }), Inventories);
}

// The ODBC back end over the SQLite ODBC driver, with the C library's numbers in the Polish form.
TEST_F(JpkMagSource, TheOdbcBackEndReadsTheSameUnderAPolishLocale) {
  // The test is skipped when the driver file is not at this fixed path.
  const QString Driver = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
  if (!QFileInfo::exists(Driver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
  const QDateTime Day(QDate(2026, 1, 10), QTime(9, 30));
  // The prices and quantities have four decimals, which is where a comma decimal point in the
  // locale could change what is read.
  const int32_t Receipt = Document(3, Day);
  FRows->AddLine(Receipt, FItems[0], C("2.5"), C("12.3456"));
  FRows->AddLine(Receipt, FItems[1], C("0.0001"), C("1234.5"));
  // The expected result is read through the fixture's connection before the locale changes.
  const TStockDocuments Expected = Read(0);

  TTestFolder Locales;
  const QString Compiled = Locales.File(QStringLiteral("pl_PL.UTF-8"));
  // localedef compiles pl_PL into a temporary folder and LOCPATH points the C library there.
  // Polish is true only if both the compile and setlocale succeed.
  const int Made = QProcess::execute(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("pl_PL"),
                                                                   QStringLiteral("-f"), QStringLiteral("UTF-8"), Compiled});
  const TEnvOverride LocalePath("LOCPATH", Locales.Path());
  const std::string Saved = std::setlocale(LC_ALL, nullptr);
  const bool Polish = Made == 0 && std::setlocale(LC_ALL, "pl_PL.UTF-8") != nullptr;
  if (Polish) {
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
  }

  // A second connection opens the same SQLite file through the ODBC driver.
  TDbConnection Odbc;
  Odbc.SetProviderName(QStringLiteral("SQLite"));
  Odbc.SetDatabase(FConnection->Database());
  Odbc.SetDriverKind(dkOdbc);
  Odbc.SetOdbcConnectionStringOverride(QStringLiteral("DRIVER=%1;Database=%2").arg(Driver, FConnection->Database()));
  Odbc.Connect();
  const TStockDocuments Documents = ReadJpkMagDocuments(Odbc, FAlfa, 0, January, JanuaryEnd);
  Odbc.Disconnect();
  // The locale is restored before any ASSERT, because a failing ASSERT returns early and would
  // otherwise leave the Polish locale set for later tests.
  std::setlocale(LC_ALL, Saved.c_str());
  EXPECT_TRUE(Polish) << "no Polish locale: localedef " << Made;
  ASSERT_EQ(Documents.size(), 1);
  EXPECT_EQ(Summary(Documents), Summary(Expected));
  EXPECT_EQ(Documents[0].Lines[0].Price, C("12.3456"));
  EXPECT_EQ(Documents[0].Lines[1].Quantity, C("0.0001"));
  // 30.98 equals 30.86 + 0.12, which are 2.5 × 12.3456 = 30.864 and 0.0001 × 1234.5 = 0.12345 each
  // rounded to cents.
  EXPECT_EQ(Documents[0].IncomeValue, C("30.98"));
  EXPECT_EQ(Documents[0].IncomeValue, Expected[0].IncomeValue);
  EXPECT_EQ(Documents[0].Date, Day.date());
}

TEST_F(JpkMagSource, TheFileOfASeededFirmIsValid) {
  REQUIRE_OFFICIAL_SCHEMAS();
  const TEnvOverride Folder("VARENTA_SCHEMA_FOLDER", OfficialSchemaFolder());
  for (int i = 0; i < 6; ++i) {
    TTestStockDocument D;
    D.CompanyId = FBeta;
    D.Kind = i % 3 == 0 ? 3 : i % 3 == 1 ? 4 : 2; // PZ, WZ, RW
    D.Date = QDateTime(QDate(2026, 1, 3 + i), QTime(8, i));
    D.PartyName = i % 2 ? QStringLiteral("Odbiorca & Syn") : QString();
    const int32_t Id = FRows->AddDocument(D);
    FRows->AddLine(Id, FItems[i % 5], C(D.Kind == 3 ? "7.25" : "-1.5"), C("3.3333"));
  }
  TStockJpkMagIssues Issues;
  // GoldenData supplies the header and subject. Only the documents are replaced with those read
  // from the database.
  TStockJpkMagData Data = GoldenData(jmv1);
  Data.Documents = LoadJpkMagDocuments(FRepository.get(), FBeta, 0, January, JanuaryEnd, jmv1, {}, Issues);
  EXPECT_EQ(Data.Documents.size(), 6);
  TTestFolder Root;
  const TXmlSchemaValidationResult Result = TXmlSchemaValidator::Validate(
      TStockJpkMagBuilder::BuildXml(Data), JpkMagSchemaFileName(jmv1), nullptr, Root.Path(), true);
  EXPECT_TRUE(Result.IsValid()) << Result.ErrorList().join(u'\n').toStdString();

  // A year of the seeded firm: receipts left out of structure (1), issues in RW.
  TTestFirmSeed(*FConnection, FBeta).AddMoves(40, 4, 5);
  Data.DateFrom = QDate(2024, 1, 1);
  Data.DateTo = QDate(2024, 12, 31);
  Data.Documents = LoadJpkMagDocuments(FRepository.get(), FBeta, 0, Data.DateFrom, Data.DateTo, jmv1, {}, Issues);
  EXPECT_EQ(Data.Documents.size(), 16);
  const TXmlSchemaValidationResult Year = TXmlSchemaValidator::Validate(
      TStockJpkMagBuilder::BuildXml(Data), JpkMagSchemaFileName(jmv1), nullptr, Root.Path(), true);
  EXPECT_TRUE(Year.IsValid()) << Year.ErrorList().join(u'\n').toStdString();
}
