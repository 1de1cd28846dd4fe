/*
 * Unit tests of the JPK_MAG model, with no database. They cover the per-version tables and the
 * version switch by date, the texts of sections, methods and stocktaking states, count times, keys
 * and captions, conversion of a stocktaking into a count, the Polish subject check, issue lists
 * and how values are summed and rounded. Each case checks one function or member against literal
 * expected values.
 */
#include "jpk/uStockJpkMag.h"

#include "uStockJpkMagTestSupport.h"

#include <gtest/gtest.h>

namespace {

class StockJpkMag : public TJpkMagTest {};

// The hour and minute default to midnight.
QDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0) {
  return QDateTime(QDate(AYear, AMonth, ADay), QTime(AHour, AMinute));
}

} // namespace

// The last period day (2030 and 2050) differs from the 2026 end shown in the version 1 caption.
// Version 2 adds PW and the inventory section and splits MM into MMWE and MMWY. The main schema is
// the first of the schema files.
TEST_F(StockJpkMag, VersionTable) {
  struct TCase {
    TStockJpkMagVersion Version;
    int Number;
    const char* Text;
    const char* FileName;
    const char* Namespace;
    const char* TypesNamespace;
    QDate LastDay;
    const char* Caption;
    TStockJpkMagSections Sections;
    bool Inventories;
    QStringList SchemaFiles;
  };
  const TCase Cases[] = {
      {jmv1, 1, "JPK_MAG (1)", "Schemat_JPK_MAG(1)_v1-0.xsd", "http://jpk.mf.gov.pl/wzor/2016/03/09/03093/",
       "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/", QDate(2030, 12, 31),
       "JPK_MAG (1) - do 31.12.2026", {jmsPZ, jmsWZ, jmsRW, jmsMM}, false,
       {"Schemat_JPK_MAG(1)_v1-0.xsd", "StrukturyDanych_v4-0E.xsd", "KodyCechKrajow_v3-0E.xsd",
        "ElementarneTypyDanych_v4-0E.xsd", "KodyUrzedowSkarbowych_v4-0E.xsd", "KodyKrajow_v4-1E.xsd"}},
      {jmv2, 2, "JPK_MAG (2)", "Schemat_JPK_MAG(2)_v1-0.xsd", "http://jpk.mf.gov.pl/wzor/2025/11/24/11242/",
       "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/", QDate(2050, 12, 31),
       "JPK_MAG (2) - od 01.01.2027", {jmsPZ, jmsPW, jmsWZ, jmsRW, jmsMMWE, jmsMMWY}, true,
       {"Schemat_JPK_MAG(2)_v1-0.xsd", "StrukturyDanych_v10-0E.xsd", "KodyUrzedowSkarbowych_v8-0E.xsd",
        "KodyWalut_v1-0E.xsd", "ElementarneTypyDanych_v10-0E.xsd", "KodyKrajow_v10-0E.xsd"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    EXPECT_EQ(JpkMagVersionNumber(Case.Version), Case.Number);
    EXPECT_EQ(JpkMagVersionText(Case.Version), U(Case.Text));
    EXPECT_EQ(JpkMagSchemaVersion(Case.Version), QStringLiteral("1-0"));
    EXPECT_EQ(JpkMagSchemaFileName(Case.Version), U(Case.FileName));
    EXPECT_EQ(JpkMagNamespace(Case.Version), U(Case.Namespace));
    EXPECT_EQ(JpkMagTypesNamespace(Case.Version), U(Case.TypesNamespace));
    EXPECT_EQ(JpkMagLastPeriodDay(Case.Version), Case.LastDay);
    EXPECT_EQ(JpkMagVersionCaption(Case.Version), U(Case.Caption));
    EXPECT_EQ(JpkMagSections(Case.Version), Case.Sections);
    EXPECT_EQ(JpkMagHasInventorySection(Case.Version), Case.Inventories);
    EXPECT_EQ(JpkMagSchemaFiles(Case.Version), Case.SchemaFiles);
  }
  // The codes are listed in version order.
  EXPECT_EQ(JpkMagVersionCodes(), QStringList({"JPK_MAG (1)", "JPK_MAG (2)"}));
}

// Only the date part is compared, so 23:59 on 31 December is still version 1. A null date-time
// gives version 1.
TEST_F(StockJpkMag, VersionForDateComparesWholeDays) {
  EXPECT_EQ(JpkMagSwitchDate(), QDate(2027, 1, 1));
  EXPECT_EQ(JpkMagVersionForDate(At(2026, 12, 31, 23, 59)), jmv1);
  EXPECT_EQ(JpkMagVersionForDate(At(2027, 1, 1)), jmv2);
  EXPECT_EQ(JpkMagVersionForDate(At(2027, 1, 1, 23, 59)), jmv2);
  EXPECT_EQ(JpkMagVersionForDate(QDate(2026, 12, 31)), jmv1);
  EXPECT_EQ(JpkMagVersionForDate(QDate(2031, 5, 1)), jmv2);
  EXPECT_EQ(JpkMagVersionForDate(QDateTime()), jmv1);
}

// Only PZ, PW and MMWE count as receipts. The out-of-range value 7 gives empty texts and is not a
// receipt.
TEST_F(StockJpkMag, SectionMethodAndStateTexts) {
  struct TSectionCase {
    TStockJpkMagSection Section;
    const char* Code;
    const char* Text;
    bool Receipt;
  };
  const TSectionCase Sections[] = {
      {jmsPZ, "PZ", "PZ - przyjęcie z zewnątrz", true},
      {jmsPW, "PW", "PW - przyjęcie wewnętrzne", true},
      {jmsWZ, "WZ", "WZ - wydanie na zewnątrz", false},
      {jmsRW, "RW", "RW - rozchód wewnętrzny", false},
      {jmsMM, "MM", "MM - przesunięcie międzymagazynowe", false},
      {jmsMMWE, "MMWE", "MMWE - przesunięcie, wejście do magazynu", true},
      {jmsMMWY, "MMWY", "MMWY - przesunięcie, wyjście z magazynu", false},
      {static_cast<TStockJpkMagSection>(7), "", "", false},
  };
  for (const TSectionCase& Case : Sections) {
    SCOPED_TRACE(Case.Code);
    EXPECT_EQ(JpkMagSectionCode(Case.Section), U(Case.Code));
    EXPECT_EQ(JpkMagSectionText(Case.Section), U(Case.Text));
    TStockJpkMagDocument Document;
    Document.Section = Case.Section;
    EXPECT_EQ(Document.IsReceipt(), Case.Receipt);
  }

  const char* const Methods[] = {"1 - ilościowo-wartościowa", "2 - ilościowa", "3 - wartościowa",
                                 "4 - odpisywanie w koszty w dniu zakupu"};
  // Numbers 1 to 4 map to a method and back again. 0 and 5 must raise EStockJpkMagError with the
  // number in the message, and ADD_FAILURE fires if nothing is raised.
  for (int Number = 1; Number <= 4; ++Number) {
    const TStockJpkMagMethod Method = JpkMagMethodOf(Number);
    EXPECT_EQ(JpkMagMethodNumber(Method), Number);
    EXPECT_EQ(JpkMagMethodText(Method), U(Methods[Number - 1]));
  }
  for (int Number : {0, 5}) {
    try {
      JpkMagMethodOf(Number);
      ADD_FAILURE() << Number;
    } catch (const EStockJpkMagError& Error) {
      EXPECT_EQ(Error.Message(), QStringLiteral("Nieznana metoda ewidencji magazynu: %1.").arg(Number));
    }
  }

  // The duplicate text includes DuplicateOf. The other states ignore it.
  const std::pair<TStockJpkMagCountState, const char*> States[] = {
      {jcstInFile, "tak"},
      {jcstNoTimes, "tak - brak godzin spisu (plik nie powstanie)"},
      {jcstOpen, "nie - otwarta"},
      {jcstDuplicate, "nie - jest INW 4/2026"},
      {jcstNoLines, "nie - bez towarów magazynu"},
  };
  for (const auto& [State, StateText] : States) {
    TStockJpkMagCount Count;
    Count.State = State;
    Count.DuplicateOf = QStringLiteral("INW 4/2026");
    EXPECT_EQ(Count.StateText(), U(StateText));
  }
}

// Times count only when both are set and the start is not after the end; equal times are allowed.
TEST_F(StockJpkMag, CountTimesKeyAndCaption) {
  struct TCase {
    QDateTime Start, End;
    bool HasTimes;
  };
  const TCase Cases[] = {
      {At(2026, 3, 31, 8), At(2026, 3, 31, 8), true},
      {At(2026, 3, 31, 8), At(2026, 3, 31, 16), true},
      {At(2026, 3, 31, 16), At(2026, 3, 31, 8), false},
      {QDateTime(), At(2026, 3, 31, 8), false},
      {At(2026, 3, 31, 8), QDateTime(), false},
  };
  for (const TCase& Case : Cases) {
    TStockJpkMagCount Count;
    Count.CountStart = Case.Start;
    Count.CountEnd = Case.End;
    EXPECT_EQ(Count.HasTimes(), Case.HasTimes) << Case.Start.toString().toStdString();
  }

  TStockJpkMagCount Count;
  Count.Id = 7;
  EXPECT_EQ(Count.Key(), 7);
  Count.Source = jcsProgram;
  // A program count negates its id, so a stocktaking and a program count with the same id get
  // different keys.
  EXPECT_EQ(Count.Key(), -7);
  Count.Number = QStringLiteral("SPIS 7");
  Count.Date = QDate(2026, 3, 31);
  EXPECT_EQ(Count.Caption(), QStringLiteral("SPIS 7 z dnia 31.03.2026"));
}

// The number is built as "INW sequence/year". The quantity comes from Counted (8.5), not Stock
// (9), so the value is 8.5 × 2.1 = 17.85.
TEST_F(StockJpkMag, CountFromStocktaking) {
  TStockInventory Inventory;
  Inventory.InitNew(1, QDate(2026, 3, 31));
  Inventory.Id = 12;
  Inventory.Sequence = 3;
  Inventory.Year = 2026;
  Inventory.Description = QStringLiteral("Roczna");
  Inventory.Closed = true;
  Inventory.CountStart = At(2026, 3, 31, 7);
  Inventory.CountEnd = At(2026, 3, 31, 15);
  Inventory.Version = 4;
  TStockInventoryLine Line;
  Line.ProductId = 5;
  Line.Code = QStringLiteral("T5");
  Line.Name = QStringLiteral("Towar 5");
  Line.UnitName = QStringLiteral("kg");
  Line.Stock = C("9");
  Line.Counted = C("8.5");
  Line.IsCounted = true;
  Line.Price = C("2.1");
  Inventory.Lines = {Line};

  const TStockJpkMagCount Count = TStockJpkMagCount::FromInventory(Inventory);
  EXPECT_EQ(Count.Source, jcsInventory);
  EXPECT_EQ(Count.Id, 12);
  EXPECT_EQ(Count.Number, QStringLiteral("INW 3/2026"));
  EXPECT_EQ(Count.Date, QDate(2026, 3, 31));
  EXPECT_EQ(Count.CountStart, At(2026, 3, 31, 7));
  EXPECT_EQ(Count.CountEnd, At(2026, 3, 31, 15));
  EXPECT_TRUE(Count.Closed);
  EXPECT_EQ(Count.Description, QStringLiteral("Roczna"));
  EXPECT_EQ(Count.Version, 4);
  EXPECT_EQ(Count.SkippedLines, 0);
  EXPECT_TRUE(Count.DuplicateOf.isEmpty());
  ASSERT_EQ(Count.Lines.size(), 1);
  const TStockJpkMagCountLine& Out = Count.Lines[0];
  EXPECT_EQ(Out.ProductId, 5);
  EXPECT_EQ(Out.ProductCode, QStringLiteral("T5"));
  EXPECT_EQ(Out.ProductName, QStringLiteral("Towar 5"));
  EXPECT_EQ(Out.UnitName, QStringLiteral("kg"));
  EXPECT_EQ(Out.Quantity, C("8.5"));
  EXPECT_EQ(Out.Price, C("2.1"));
  EXPECT_EQ(Count.Value(), C("17.85"));
  EXPECT_EQ(Count.Caption(), QStringLiteral("INW 3/2026 z dnia 31.03.2026"));
}

// The code is trimmed and compared without regard to case. An empty code also counts as Polish.
TEST_F(StockJpkMag, SubjectIsPolish) {
  const std::pair<const char*, bool> Cases[] = {{"", true}, {" pl ", true}, {"PL", true}, {"pL", true}, {"DE", false}};
  for (const auto& [Code, Polish] : Cases) {
    TStockJpkMagSubject Subject;
    Subject.CountryCode = U(Code);
    EXPECT_EQ(Subject.IsPolish(), Polish) << Code;
  }
}

// Issues keep the order they were added in, with kind "Uwaga" for warnings and "Błąd" for errors.
// Only errors are counted.
TEST_F(StockJpkMag, IssueLists) {
  TStockJpkMagIssues Issues;
  EXPECT_EQ(JpkMagErrorCount(Issues), 0);
  EXPECT_FALSE(JpkMagHasErrors(Issues));
  AddJpkMagWarning(Issues, QStringLiteral("u1"));
  AddJpkMagWarning(Issues, QStringLiteral("u2"));
  EXPECT_FALSE(JpkMagHasErrors(Issues));
  AddJpkMagError(Issues, QStringLiteral("b1"));
  AddJpkMagWarning(Issues, QStringLiteral("u3"));
  AddJpkMagError(Issues, QStringLiteral("b2"));
  EXPECT_EQ(JpkMagErrorCount(Issues), 2);
  EXPECT_TRUE(JpkMagHasErrors(Issues));
  EXPECT_EQ(JpkMagIssueKinds(Issues), QStringList({"Uwaga", "Uwaga", U("Błąd"), "Uwaga", U("Błąd")}));
  EXPECT_EQ(JpkMagIssueTexts(Issues), QStringList({"u1", "u2", "b1", "u3", "b2"}));
}

TEST_F(StockJpkMag, ValuesAreExactSumsAndCountLinesRoundToMoney) {
  TStockJpkMagCountLine Line{1, "T1", "Towar", "szt.", C("3"), C("0.125")};
  EXPECT_EQ(Line.Value(), C("0.38"));
  TStockJpkMagCountLine Negative{1, "T1", "Towar", "szt.", C("-3"), C("0.125")};
  EXPECT_EQ(Negative.Value(), C("-0.38"));

  TStockJpkMagCount Count;
  Count.Lines = {Line, Line, TStockJpkMagCountLine{2, "T2", "Towar", "szt.", C("0.3333"), C("3")}};
  EXPECT_EQ(Count.Value(), C("1.76")); // 0.38 + 0.38 + 1.00

  TStockJpkMagDocument Document;
  Document.Lines = {TStockJpkMagLine{"T1", "A", "szt.", C("0.0001"), C("1"), C("0.0001")},
                    TStockJpkMagLine{"T2", "B", "szt.", C("2.3333"), C("1"), C("1234567.8999")},
                    TStockJpkMagLine{"T3", "C", "szt.", C("-0.3334"), C("1"), C("0.0001")}};
  EXPECT_EQ(Document.Quantity(), C("2"));
  EXPECT_EQ(Document.Value(), C("1234567.9001"));
}
