// Location import from delimited text: separators, the header, quoted fields, numbered refusals.
#include "uWmsStructureTest.h"

namespace {

// Zone S1 exists in the main warehouse so that import lines naming "s1" resolve to it regardless
// of case.
class TWmsLocationImportTest : public TWmsStructureTest {
protected:
  void SetUp() override {
    TWmsStructureTest::SetUp();
    FZone = FWmsRows->AddZone(FAlfa, 0, QStringLiteral("S1"));
  }

  int Import(const QString& AText) { return FWms->ImportLocations(FAlfa, 0, AText, QStringLiteral("Jan"), FSkipped, FErrors); }
  QStringList Stored() const {
    // Each row is code|zone|barcode|pick order in insert order, with '-' for a missing zone or
    // barcode.
    return Rows(QStringLiteral("SELECT l.kod, COALESCE(z.kod, '-'), COALESCE(l.kod_kreskowy, '-'), l.kolejnosc FROM "
                               "wms_lokalizacja l LEFT JOIN wms_strefa z ON z.id = l.id_wms_strefa ORDER BY l.id"));
  }

  int32_t FZone = 0;
  QStringList FSkipped;
  QStringList FErrors;
};

using WmsLocationImport = TWmsLocationImportTest;

// Unquoted fields are trimmed. Doubled quotes inside quotes give one quote, and text after a
// closing quote joins the field. An unclosed quote keeps the rest of the line. An empty line is
// one empty field.
TEST_F(WmsLocationImport, SplittingKeepsQuotedSeparatorsAndTrimsEveryField) {
  struct TCase {
    const char* Line;
    char Separator;
    QStringList Fields;
  };
  const TCase cases[] = {
      {" A-01 ; s1 ;; 5 ", ';', {U("A-01"), U("s1"), U(""), U("5")}},
      {"\"A;01\";\"say \"\"hi\"\"\"", ';', {U("A;01"), U("say \"hi\"")}},
      {"\" A \"x,y", ',', {U("A x"), U("y")}},
      {";;", ';', {U(""), U(""), U("")}},
      {"", ';', {U("")}},
      {"\"open;end", ';', {U("open;end")}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TTestWmsRepository::SplitImportLine(U(c.Line), QChar::fromLatin1(c.Separator)), c.Fields) << c.Line;
}

TEST_F(WmsLocationImport, FieldsGiveAddressZoneBarcodeAndPickOrderBehindAHeader) {
  // The first line is taken as a header in any case and dropped. \r\n, \n and a lone \r all end
  // lines. The fourth field is the pick order, and 0 when absent.
  EXPECT_EQ(Import(U("ADRES;strefa;kod\r\nA-01;s1;;5\r\n\"B;01\";;KB-1\nC-01\r")), 3);
  EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u'\n').toStdString();
  EXPECT_EQ(Stored(), QStringList({U("A-01|S1|-|5"), U("B;01|-|KB-1|0"), U("C-01|-|-|0")}));
  // Imported places are active, unblocked, not single-product, and record the importing user.
  EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT aktywna, zablokowana, jeden_towar, utworzyl FROM wms_lokalizacja")),
            QStringList({U("1|0|0|Jan")}));
}

TEST_F(WmsLocationImport, TheFirstNonEmptyLineChoosesTheSeparator) {
  // The blank lines are skipped. "A,01\tS1" gives the tab, so the comma stays inside the code. In
  // the second import the comma wins and "D-01;x" is a single code.
  EXPECT_EQ(Import(U("\n  \nA,01\tS1\nB,02\t\t\t3")), 2);
  EXPECT_EQ(Stored(), QStringList({U("A,01|S1|-|0"), U("B,02|-|-|3")}));
  EXPECT_EQ(Import(U("C-01,S1,KC,7\nD-01;x")), 2);
  EXPECT_EQ(Stored().mid(2), QStringList({U("C-01|S1|KC|7"), U("D-01;x|-|-|0")}));
}

TEST_F(WmsLocationImport, RefusedLinesAreNumberedCountingEmptyLines) {
  EXPECT_EQ(Import(U("A-01;\n\nB-01;XX\nC-01;;;-1\nD-01;;;abc\nadres;brak\nAdres\n\"\";S1\nE-01")), 3);
  ASSERT_EQ(FErrors.size(), 5);
  EXPECT_EQ(FErrors[0], U("Wiersz 3: nie ma strefy XX w tym magazynie."));
  EXPECT_EQ(FErrors[1], U("Wiersz 4: kolejność zbiórki „-1” nie jest liczbą."));
  EXPECT_EQ(FErrors[2], U("Wiersz 5: kolejność zbiórki „abc” nie jest liczbą."));
  EXPECT_EQ(FErrors[3], U("Wiersz 6: nie ma strefy brak w tym magazynie.")) << "a header only on line 1";
  EXPECT_TRUE(FErrors[4].startsWith(U("Wiersz 8: "))) << FErrors[4].toStdString();
  EXPECT_NE(FErrors[4], U("Wiersz 8: "));
  EXPECT_EQ(Stored(), QStringList({U("A-01|-|-|0"), U("Adres|-|-|0"), U("E-01|-|-|0")}))
      << "Adres on line 7 is an ordinary location";
}

TEST_F(WmsLocationImport, RepeatedCodesAddOneAndAHeaderAloneWritesNothing) {
  // Codes repeat regardless of case. The second spelling is skipped and reported as written.
  EXPECT_EQ(Import(U("A-01\na-01\n")), 1);
  EXPECT_EQ(FSkipped, QStringList({U("a-01")}));
  EXPECT_EQ(Import(U("Adres;Strefa\r\n")), 0);
  EXPECT_TRUE(FSkipped.isEmpty());
  EXPECT_TRUE(FErrors.isEmpty());
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_lokalizacja")), 1);
  FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("Z-01"), 0, QStringLiteral("KZ"));
  // Barcodes also compare regardless of case. The refusal throws, and N-01 from the same import is
  // not kept: the count stays 2.
  EXPECT_EQ(ErrorOf([&] { Import(U("N-01;\nN-02;;kz")); }),
            U("EWmsError: Kod kreskowy kz (lokalizacja N-02) ma już inna lokalizacja."));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_lokalizacja")), 2);
}

} // namespace
