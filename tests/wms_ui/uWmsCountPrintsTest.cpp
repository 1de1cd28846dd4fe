// The count sheet and the differences on the document records: header pairs, the stock column by the
// flag and the blind sheet, rows of locations without lines, the notes; then both in the print preview.
#include "firms/uCompany.h"
#include "ui/uAppModal.h"
#include "ui/uPrintReport.h"
#include "wms_tasks/uWmsCount.h"
#include "wms_ui/uWmsCountPrints.h"

#include <QDialog>
#include <QLocale>
#include <QPrintPreviewWidget>
#include <gtest/gtest.h>

namespace {

QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// The tax id is given as bare digits. The headers show it grouped with dashes.
TCompany Firm() {
  TCompany firm;
  firm.Id = 1;
  firm.ShortName = U("Hurtownia Bałtyk");
  firm.Nip = QStringLiteral("5851234567");
  return firm;
}

// A null ACounted means uncounted, so IsCounted is false and Counted keeps its default. Quantities
// use the decimal comma, as in "12,5", and are parsed with rndExact.
TWmsCountLine Line(int32_t AId, int32_t ALocation, const char* ALocationCode, const char* ACode, const char* AName,
                   const char* AWms, const char* ACounted, const QString& ABatch = QString(), const QDate& AExpiry = QDate()) {
  TWmsCountLine line;
  line.Id = AId;
  line.LocationId = ALocation;
  line.LocationCode = U(ALocationCode);
  line.ProductCode = U(ACode);
  line.ProductName = U(AName);
  line.UnitName = QStringLiteral("szt.");
  line.Batch = ABatch;
  line.Expiry = AExpiry;
  line.WmsQuantity = Currency::Parse(U(AWms), rndExact);
  line.IsCounted = ACounted != nullptr;
  if (ACounted) line.Counted = Currency::Parse(U(ACounted), rndExact);
  return line;
}

TWmsCountLocation Location(int32_t AId, const char* ACode, int APosition) {
  TWmsCountLocation location;
  location.LocationId = AId;
  location.LocationCode = U(ACode);
  location.Position = APosition;
  return location;
}

// Three locations: A with a counted surplus and an uncounted line, B with a shortage, C without lines.
TWmsCountSheet Sheet(bool ABlind, bool AClosed) {
  // The number is built from Sequence and Year. Blind and Closed come from the arguments, and
  // location C-01 has no lines at all.
  TWmsCountSheet sheet;
  sheet.Id = 4;
  sheet.Year = 2026;
  sheet.Sequence = 7;
  sheet.Date = QDate(2026, 3, 4);
  sheet.Scope = QStringLiteral("strefa SK");
  sheet.WarehouseName = U("Magazyn główny");
  sheet.Blind = ABlind;
  sheet.Closed = AClosed;
  sheet.Locations = {Location(11, "A-01", 1), Location(12, "B-01", 2), Location(13, "C-01", 3)};
  sheet.Lines = {Line(1, 11, "A-01", "T1", "Śruba", "10", "12,5", QStringLiteral("L1"), QDate(2026, 6, 30)),
                 Line(2, 11, "A-01", "T2", "Nakrętka", "3", nullptr),
                 Line(3, 12, "B-01", "T1", "Śruba", "4", "1")};
  return sheet;
}

// Each pair as "Caption=Value", so a whole header compares as one list.
QStringList Captions(const TPrintSection& ASection) {
  QStringList captions;
  for (const TPrintPair& pair : ASection.Pairs) captions << pair.Caption + u'=' + pair.Value;
  return captions;
}

// Each column as caption, width and an R when right-aligned.
QString Columns(const TPrintSection& ASection) {
  QStringList columns;
  for (const TPrintColumn& column : ASection.Columns)
    columns << QStringLiteral("%1 %2%3").arg(column.Caption).arg(column.Width).arg(column.Align == paRight ? "R" : "");
  return columns.join(QStringLiteral(" | "));
}

// The 32 dots that stand for the signature lines in the sheet's notes.
const QString Dots(32, u'.');

class WmsCountPrintsTest : public ::testing::Test {
protected:
  // The Polish locale gives the decimal comma in the expected cells.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
};

} // namespace

TEST_F(WmsCountPrintsTest, HeaderPairsWithAndWithoutDescription) {
  TWmsCountSheet sheet = Sheet(false, false);
  TPrintSection section;
  TWmsCountPrints::Header(section, Firm(), sheet);
  // The header has five pairs: firm with grouped tax id, number with its open state, the count
  // day, the warehouse and the scope.
  EXPECT_EQ(Captions(section), (QStringList{U("Firma=Hurtownia Bałtyk (NIP 585-123-45-67)"), U("Spis=SPL 7/2026 (otwarty)"),
                                            U("Dzień spisu=2026.03.04"), U("Magazyn=Magazyn główny"),
                                            U("Zakres=strefa SK")}))
      << Captions(section).join(u';').toStdString();
  // A non-empty description adds a sixth pair, "Opis", at the end.
  sheet.Description = U("Spis kwartalny");
  TPrintSection described;
  TWmsCountPrints::Header(described, Firm(), sheet);
  ASSERT_EQ(described.Pairs.size(), 6);
  EXPECT_EQ(described.Pairs.last().Caption, QStringLiteral("Opis"));
  EXPECT_EQ(described.Pairs.last().Value, U("Spis kwartalny"));
  // A null expiry prints as an empty string, not a placeholder.
  EXPECT_EQ(TWmsCountPrints::ExpiryText(QDate()), QString());
  EXPECT_EQ(TWmsCountPrints::ExpiryText(QDate(2026, 6, 30)), QStringLiteral("2026.06.30"));
}

TEST_F(WmsCountPrintsTest, SheetWithStockShowsTheLocatedQuantitiesAndEmptyLocations) {
  // An open, non-blind sheet with the flag set gets the stock column.
  const TPrintDocument document = TWmsCountPrints::Sheet(Firm(), Sheet(false, false), true);
  EXPECT_EQ(document.Title, QStringLiteral("Arkusz spisu lokalizacji SPL 7/2026"));
  EXPECT_EQ(document.Subtitle, U("Hurtownia Bałtyk (NIP 585-123-45-67)"));
  EXPECT_FALSE(document.Landscape);
  ASSERT_EQ(document.Sections.size(), 1);
  const TPrintSection& section = document.Sections[0];
  EXPECT_EQ(section.Title, QStringLiteral("Arkusz spisu lokalizacji"));
  EXPECT_EQ(Columns(section), U("Lokalizacja 12 | Kod 12 | Nazwa 30 | Partia 11 | Ważna do 10 | Stan WMS 9R | "
                                "Spisano 10R | J.m. 6"));
  // A location without lines still gets a row, with a placeholder name and stock 0. An uncounted
  // line leaves its counted cell empty rather than 0.
  const QList<QStringList> rows = {
      {"A-01", "T1", U("Śruba"), "L1", "2026.06.30", "10", "12,5", "szt."},
      {"A-01", "T2", U("Nakrętka"), "", "", "3", "", "szt."},
      {"B-01", "T1", U("Śruba"), "", "", "4", "1", "szt."},
      {"C-01", "", "(brak towaru w WMS)", "", "", "0", "", ""},
  };
  ASSERT_EQ(section.Rows.size(), rows.size());
  for (int i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(section.Rows[i].Cells, rows[i]) << i;
    EXPECT_FALSE(section.Rows[i].Bold);
  }
  // "pozycji: 3" counts lines, not locations. A blank line separates the counting rule from the
  // two signature fields.
  EXPECT_EQ(section.Notes,
            U("Lokalizacji: 3, pozycji: 3. Lokalizację policzoną w całości oznacza się w programie jako spisaną "
              "(towar nieznaleziony - 0).\r\n\r\nSpisał(a): ") +
                Dots + U("    Sprawdził(a): ") + Dots);
  EXPECT_TRUE(document.Validate().isEmpty());
}

TEST_F(WmsCountPrintsTest, StockColumnNeedsTheFlagAndASheetThatShowsStock) {
  // Stock shows only with the flag, and on a blind sheet only once it is closed. Without the flag,
  // stock never shows.
  struct TCase {
    bool Blind, Closed, Flag, Stock;
  } cases[] = {
      {false, false, true, true},  {false, false, false, false}, {true, false, true, false},
      {true, true, true, true},    {true, true, false, false},
  };
  for (const TCase& c : cases) {
    const TPrintSection section = TWmsCountPrints::Sheet(Firm(), Sheet(c.Blind, c.Closed), c.Flag).Sections[0];
    const bool hasStock = Columns(section).contains(QStringLiteral("Stan WMS"));
    EXPECT_EQ(hasStock, c.Stock) << c.Blind << c.Closed << c.Flag;
    EXPECT_EQ(section.Columns.size(), c.Stock ? 8 : 7);
    // Without stock the row of an empty location has 7 cells and no placeholder name.
    const QStringList empty = c.Stock ? QStringList{"C-01", "", "(brak towaru w WMS)", "", "", "0", "", ""}
                                      : QStringList{"C-01", "", "", "", "", "", ""};
    EXPECT_EQ(section.Rows.last().Cells, empty);
  }
}

// Only counted lines that differ are listed: T1 in A-01 gives 12,5 - 10 = 2,5 and T1 in B-01 gives
// 1 - 4 = -3. The uncounted T2 is skipped.
TEST_F(WmsCountPrintsTest, DifferencesListOnlyLinesThatDiffer) {
  TWmsCountSheet sheet = Sheet(true, true);
  sheet.Mode = wcmBook;
  sheet.InventoryNumber = QStringLiteral("INW 2/2026");
  const TPrintDocument document = TWmsCountPrints::Differences(Firm(), sheet);
  EXPECT_EQ(document.Title, U("Różnice spisu lokalizacji SPL 7/2026"));
  const TPrintSection& section = document.Sections[0];
  EXPECT_EQ(section.Title, U("Różnice spisu lokalizacji"));
  const QStringList pairs = Captions(section);
  // The five header pairs plus the closing mode and the inventory number.
  ASSERT_EQ(pairs.size(), 7);
  EXPECT_EQ(pairs[1], U("Spis=SPL 7/2026 (zamknięty - różnice księgowane)"));
  EXPECT_EQ(pairs[5], U("Zamknięcie=Różnice księgowane (PW / RW)"));
  EXPECT_EQ(pairs[6], U("Inwentaryzacja=INW 2/2026 (PW / RW z różnic)"));
  EXPECT_EQ(Columns(section), U("Lokalizacja 12 | Kod 12 | Nazwa 30 | Partia 12 | Stan WMS 9R | Spisano 9R | "
                                "Różnica 9R | J.m. 6"));
  ASSERT_EQ(section.Rows.size(), 2);
  EXPECT_EQ(section.Rows[0].Cells,
            (QStringList{"A-01", "T1", U("Śruba"), U("L1 (do 30.06.2026)"), "10", "12,5", "2,5", "szt."}));
  EXPECT_EQ(section.Rows[1].Cells, (QStringList{"B-01", "T1", U("Śruba"), "", "4", "1", "-3", "szt."}));
  // The notes count lines: one with a surplus and one with a shortage.
  EXPECT_EQ(section.Notes, U("Nadwyżki: 1 pozycji, niedobory: 1."));

  // open, without a stocktaking and without differences
  TWmsCountSheet open = Sheet(false, false);
  open.Lines = {Line(1, 11, "A-01", "T1", "Śruba", "10", "10")};
  const TPrintSection plain = TWmsCountPrints::Differences(Firm(), open).Sections[0];
  EXPECT_EQ(plain.Pairs.size(), 5);
  EXPECT_TRUE(plain.Rows.isEmpty());
  EXPECT_EQ(plain.Notes, U("Bez różnic w spisanych lokalizacjach."));
  // closed in placement mode without a stocktaking: "Zamknięcie" alone
  TWmsCountSheet placed = Sheet(false, true);
  placed.Mode = wcmPlacement;
  const QStringList placedPairs = Captions(TWmsCountPrints::Differences(Firm(), placed).Sections[0]);
  ASSERT_EQ(placedPairs.size(), 6);
  EXPECT_EQ(placedPairs[5], U("Zamknięcie=Tylko rozmieszczenie (bez dokumentów)"));
}

TEST_F(WmsCountPrintsTest, BothPrintsOpenInThePreview) {
  // Both documents go to the preview. The responder runs in place of the modal loop: it renders
  // the preview, counts the pages, grabs an image and cancels.
  for (const TPrintDocument& document : {TWmsCountPrints::Sheet(Firm(), Sheet(false, false), true),
                                         TWmsCountPrints::Differences(Firm(), Sheet(false, true))}) {
    int pages = 0;
    QImage shot;
    TAppModal::SetResponder([&](QDialog& ADialog) {
      auto* preview = ADialog.findChild<QPrintPreviewWidget*>();
      if (!preview) return int(mrCancel);
      ADialog.resize(1100, 700);
      ADialog.show();
      preview->updatePreview();
      pages = preview->pageCount();
      shot = ADialog.grab().toImage();
      return int(mrCancel);
    });
    TPrintReport::ShowDocument(document);
    // The responder is cleared after each document so it cannot answer later modal runs.
    TAppModal::SetResponder({});
    EXPECT_EQ(pages, 1) << document.Title.toStdString();
    EXPECT_FALSE(shot.isNull());
    // Screenshots are saved only when the variable names a folder. The sheet's title starts with
    // 'A' and the differences title does not, which picks the file name.
    if (const QString out = qEnvironmentVariable("VARENTA_WMSUI_PNG"); !out.isEmpty())
      shot.save(out + (document.Title.startsWith(u'A') ? QStringLiteral("/count-sheet-preview.png")
                                                       : QStringLiteral("/count-differences-preview.png")));
  }
}
