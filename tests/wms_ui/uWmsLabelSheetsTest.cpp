// Sheets of location and product labels: the pages as the print model holds them, and the PDF and the
// printer's output read back with the poppler tools and decoded with zbarimg.
#include "wms_ui/uWmsCodeLabels.h"
#include "wms_ui/uWmsLabels.h"

#include "tests/support/uTestFolders.h"
#include "ui/uAppModal.h"
#include "uWmsLabelTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Decodes the UTF-8 source literals that hold Polish characters.
QString Utf8(const char* AText) { return QString::fromUtf8(AText); }

// Polish number and date formats for every test, registered during static initialisation.
const ::testing::Environment* const Formats = ::testing::AddGlobalTestEnvironment(new TPolishFormats);

// An active location with only the fields the labels print.
TWmsLocation Location(const QString& ACode, const QString& ABarcode = QString(), const QString& AZoneName = QString(),
                      const QString& AZoneCode = QString()) {
  TWmsLocation location;
  location.Code = ACode;
  location.Barcode = ABarcode;
  location.ZoneName = AZoneName;
  location.ZoneCode = AZoneCode;
  location.Active = true;
  return location;
}

TWmsLocations Locations(int ACount) {
  TWmsLocations locations;
  // Codes A-001, A-002 and so on, all in zone Strefa A, with no barcode of their own.
  for (int i = 1; i <= ACount; ++i)
    locations << Location(QStringLiteral("A-%1").arg(i, 3, 10, QLatin1Char('0')), QString(), QStringLiteral("Strefa A"));
  return locations;
}

// Codes of 1 to 30 characters, every third with a barcode of its own.
TWmsLocations MixedLocations() {
  // The first length characters of this pattern form each code, so the codes grow from 1 to 30
  // characters.
  const QString pattern = QStringLiteral("R01-K02-P03-M04-S05-X06-Y07-Z08");
  TWmsLocations locations;
  for (int i = 0; i < 24; ++i) {
    // Integer division spreads 24 codes over lengths 1 + 0 = 1 up to 1 + 23 × 29 / 23 = 30.
    const int length = 1 + i * 29 / 23;
    QString code = pattern.left(length);
    // A code ending in a dash gets a 9 in place of the dash, so its length stays the same.
    if (code.endsWith(u'-')) code.chop(1), code += u'9';
    // Each code starts with its own letter A to X, so all 24 codes are distinct.
    code[0] = QChar(u'A' + i % 26);
    // Indexes 2, 5, 8 and so on get a barcode L-0002, L-0005, which then becomes their scan code.
    // Odd indexes carry a zone name, and every location has zone code R.
    locations << Location(code, i % 3 == 2 ? QStringLiteral("L-%1").arg(i, 4, 10, QLatin1Char('0')) : QString(),
                          i % 2 ? QStringLiteral("Regały") : QString(), QStringLiteral("R"));
  }
  return locations;
}

// A product label with batch, expiry and quantity 12. Copies is the only thing that changes how
// many cells it fills.
TWmsProductLabel Product(const QString& ACode, const QString& AGtin, int ACopies = 1) {
  TWmsProductLabel label;
  label.ProductId = 1;
  label.Code = ACode;
  label.Name = QStringLiteral("Kawa ziarnista ") + ACode;
  label.Gtin = AGtin;
  label.UnitName = QStringLiteral("szt");
  label.Batch = QStringLiteral("L2026-10");
  label.Expiry = QDate(2027, 3, 31);
  label.Quantity = Currency::FromInt(12);
  label.Copies = ACopies;
  return label;
}

// The GTIN cases: EAN-13, GTIN-14 from 0, GTIN-8, wrong check digit, none.
TWmsProductLabels GtinCases() {
  // One product per GTIN case, for five labels that fit one page.
  return {Product(QStringLiteral("TOW-0001"), QStringLiteral("5901234123457")),
          Product(QStringLiteral("TOW-0002"), QStringLiteral("05901234123464")),
          Product(QStringLiteral("TOW-0003"), QStringLiteral("12345670")),
          Product(QStringLiteral("TOW-0004"), QStringLiteral("5901234123458")),
          Product(QStringLiteral("TOW-0005"), QString())};
}

TWmsLabelScheme Scheme(TWmsLabelBarcode ABarcode) {
  TWmsLabelScheme scheme;
  InitWmsLabelScheme(scheme, 1);
  scheme.Name = QStringLiteral("Magazyn");
  scheme.Barcode = ABarcode;
  // Every element included, so each symbol carries as much as its GTIN allows.
  scheme.IncludeCode = scheme.IncludeBatch = scheme.IncludeExpiry = scheme.IncludeQuantity = true;
  return scheme;
}

// Prepared text ends each line with CRLF. The empty string after the last break is dropped.
QStringList Lines(const QString& APreparedText) {
  QStringList lines = APreparedText.split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// A copy for the eye when VARENTA_TEST_SHOTS names a folder.
void KeepForViewing(const QString& AFile, const QString& AName) {
  // The environment variable names a folder. Any earlier copy is removed first, because copy does
  // not overwrite.
  const QString shots = qEnvironmentVariable("VARENTA_TEST_SHOTS");
  if (shots.isEmpty()) return;
  QFile::remove(QDir(shots).filePath(AName));
  QFile::copy(AFile, QDir(shots).filePath(AName));
}

QString PdfText(const QString& AFile) {
  // -layout keeps the cell columns apart, and "-" sends the text to standard output.
  return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), AFile, QStringLiteral("-")}).Output);
}

// Page count, page size and whether every font is embedded.
void ExpectOneA4PageWithEmbeddedFonts(const QString& AFile) {
  // 595 × 841 or 842 points is A4. The fraction is allowed because pdfinfo may print decimals.
  const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {AFile}).Output);
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))))
      << info.toStdString();
  // The first two lines of pdffonts output are the header and the rule.
  const QStringList fonts = QString::fromUtf8(RunTool(QStringLiteral("pdffonts"), {AFile}).Output).split(u'\n');
  int checked = 0;
  for (qsizetype i = 2; i < fonts.size(); ++i) {
    const QStringList tokens = fonts[i].split(u' ', Qt::SkipEmptyParts);
    // Lines with fewer than 6 tokens are not font rows.
    if (tokens.size() < 6) continue;
    // The embedded column is counted from the end, because the font name and type can contain
    // spaces. After it come sub, uni and the two tokens of the object id.
    EXPECT_EQ(tokens[tokens.size() - 5], QStringLiteral("yes")) << fonts[i].toStdString();
    ++checked;
  }
  // At least one font row must have been read, or the check proved nothing.
  EXPECT_GT(checked, 0);
}

// The page rendered at ADpi and decoded.
QList<TDecodedSymbol> DecodePdf(const QString& AFile, int ADpi, const QStringList& ACrop = {}) {
  const QString base = AFile + QStringLiteral("-page");
  // pdftoppm writes a single grey PNG named base.png. Crop options, if any, go before the input
  // file.
  RunTool(QStringLiteral("pdftoppm"), QStringList{QStringLiteral("-r"), QString::number(ADpi), QStringLiteral("-gray"),
                                                  QStringLiteral("-png"), QStringLiteral("-singlefile")} +
                                          ACrop + QStringList{AFile, base});
  return DecodeImage(base + QStringLiteral(".png"));
}

QStringList Sorted(QStringList AList) {
  std::sort(AList.begin(), AList.end());
  return AList;
}

// Millimetre rectangles compared to within 0.01.
void ExpectNear(const QRectF& AActual, const QRectF& AExpected, const char* AWhat) {
  EXPECT_NEAR(AActual.x(), AExpected.x(), 0.01) << AWhat;
  EXPECT_NEAR(AActual.y(), AExpected.y(), 0.01) << AWhat;
  EXPECT_NEAR(AActual.width(), AExpected.width(), 0.01) << AWhat;
  EXPECT_NEAR(AActual.height(), AExpected.height(), 0.01) << AWhat;
}

} // namespace

class WmsLabelSheets : public ::testing::Test {
protected:
  // Clears the modal responder that some tests install, so it cannot answer dialogs in later
  // tests.
  void TearDown() override { TAppModal::SetResponder({}); }
  // A fresh temporary folder for each test's PDF and image files.
  TTestFolder FFolder;
};

TEST_F(WmsLabelSheets, LocationPagesAndCells) {
  // 196 mm of width between the 7 mm margins, split into 3 columns = 65.33 mm each. A page holds 3
  // columns × 8 rows = 24 cells.
  const TWmsLabelGrid grid = TWmsLabelGrid::Of(QPageSize(QPageSize::A4));
  EXPECT_NEAR(grid.CellWidth, 65.33, 0.01);
  EXPECT_NEAR(grid.CellHeight, 35.31, 0.01);
  const double cw = grid.CellWidth, ch = grid.CellHeight;

  TWmsLabelReport report;
  EXPECT_EQ(report.PageCount(), 0);
  // 24 labels fill exactly one page. With no warehouse name, the title has no suffix.
  report.Prepare(Locations(24), QString());
  EXPECT_EQ(report.PageCount(), 1);
  EXPECT_EQ(report.Report().Title(), QStringLiteral("Etykiety lokalizacji"));
  // 25 labels make 2 pages, and the warehouse name is appended to the title.
  report.Prepare(Locations(25), QStringLiteral("Magazyn główny"));
  ASSERT_EQ(report.PageCount(), 2);
  EXPECT_EQ(report.Report().Title(), Utf8("Etykiety lokalizacji - Magazyn główny"));
  const TPrintPage& first = report.Report().Pages()[0];
  // Each location label has 3 texts (address, zone and scan code) and one symbol: 24 × 3 = 72
  // texts.
  ASSERT_EQ(first.Texts.size(), 72);
  ASSERT_EQ(first.Pictures.size(), 24);
  // Label 4 (0-based) of the page: column 1, row 1.
  const double x0 = 7 + cw, y0 = 7 + ch;
  // Cell 4 lies in column 4 % 3 = 1 and row 4 / 3 = 1, and its texts start at index 4 × 3 = 12.
  // Texts are inset 2 mm. The bands take 0.26, 0.12, 0.40 to 0.78 and 0.14 of the cell height.
  ExpectNear(first.Texts[12].Rect, QRectF(x0 + 2, y0 + 2, cw - 4, 0.26 * ch), "address");
  ExpectNear(first.Texts[13].Rect, QRectF(x0 + 2, y0 + 2 + 0.26 * ch, cw - 4, 0.12 * ch), "zone");
  // The symbol is inset 4 mm on each side: 65.33 − 8 = 57.33 mm wide.
  ExpectNear(first.Pictures[4].Rect, QRectF(x0 + 4, y0 + 2 + 0.40 * ch, 57.33, 0.38 * ch), "symbol");
  ExpectNear(first.Texts[14].Rect, QRectF(x0 + 2, y0 + 2 + 0.78 * ch, cw - 4, 0.14 * ch), "code");
  EXPECT_EQ(first.Texts[12].PointSize, 16);
  EXPECT_TRUE(first.Texts[12].Bold);
  EXPECT_EQ(first.Texts[13].PointSize, 7);
  EXPECT_EQ(first.Texts[14].PointSize, 8);
  EXPECT_EQ(first.Pictures[4].Modules, Code128Modules(QStringLiteral("A-005")));
  // 10 quiet modules on each side of the symbol.
  EXPECT_EQ(first.Pictures[4].QuietModules, 10);
  // The last label of the first page sits bottom right, the 25th alone top left of the second page.
  ExpectNear(first.Texts[69].Rect, QRectF(7 + 2 * cw + 2, 7 + 7 * ch + 2, cw - 4, 0.26 * ch), "last");
  // Label 23 (index 69 = 23 × 3) sits in column 2, row 7. The 25th label starts again at the
  // margin plus the inset, 7 + 2 = 9 mm.
  const TPrintPage& second = report.Report().Pages()[1];
  ASSERT_EQ(second.Texts.size(), 3);
  EXPECT_EQ(second.Texts[0].Text, QStringLiteral("A-025"));
  ExpectNear(second.Texts[0].Rect, QRectF(9, 9, cw - 4, 0.26 * ch), "25th");
  EXPECT_TRUE(report.Warnings().isEmpty());
}

TEST_F(WmsLabelSheets, LocationTextsAndWarnings) {
  TWmsLabelReport report;
  // An empty selection throws before anything is laid out.
  try {
    report.Prepare({}, QString());
    ADD_FAILURE();
  } catch (const EWmsLabelError& AError) {
    EXPECT_EQ(AError.Message(), QStringLiteral("Zaznacz lokalizacje do wydruku etykiet."));
  }
  // These cases cover a zone name, a zone code only with a padded barcode, no zone at all, and
  // Polish characters.
  const TWmsLocations locations = {
      Location(QStringLiteral("A-01-01"), QString(), QStringLiteral("Regały"), QStringLiteral("R")),
      Location(QStringLiteral("A-01-02"), QStringLiteral(" L-0002 "), QString(), QStringLiteral("R")),
      Location(QStringLiteral("A&B[1]"), QString(), QString(), QString()),
      Location(Utf8("Półka-ł"), QString(), QStringLiteral("Strefa"), QString()),
  };
  report.Prepare(locations, QString());
  // Each label gives three lines: the address, then the zone name, or failing that the zone code,
  // or else an empty line, then the scan code, which is the trimmed barcode when there is one and
  // the address otherwise.
  EXPECT_EQ(Lines(report.PreparedText()),
            QStringList({QStringLiteral("A-01-01"), QStringLiteral("Regały"), QStringLiteral("A-01-01"),
                         QStringLiteral("A-01-02"), QStringLiteral("R"), QStringLiteral("L-0002"),
                         QStringLiteral("A&B[1]"), QString(), QStringLiteral("A&B[1]"), Utf8("Półka-ł"),
                         QStringLiteral("Strefa"), Utf8("Półka-ł")}));
  const TPrintPage& page = report.Report().Pages()[0];
  // Only three symbols, because the Polish code has no Code128 form. That label prints as text and
  // gives a single warning.
  ASSERT_EQ(page.Pictures.size(), 3);
  EXPECT_EQ(page.Pictures[1].Modules, Code128Modules(QStringLiteral("L-0002")));
  EXPECT_EQ(report.Warnings(), QStringList{Utf8("Półka-ł: kod „Półka-ł” bez zapisu Code128 - etykieta z samym tekstem.")});
  // An address or code too wide for its line is set smaller instead of losing both ends.
  const QString longest = QStringLiteral("X01-K02-P03-M04-S05-X06-Y07-Z0");
  // A 30-character address and a 50-character barcode. Their fonts shrink but stay at least 8 and
  // 5 points, while the next label keeps 16 and 8.
  report.Prepare({Location(longest, QStringLiteral("LOC-2026-HALA-01-REGAL-12-KOLUMNA-07-POZIOM-03-M04")),
                  Location(QStringLiteral("A-01-01"))}, QString());
  const TPrintPage& fitted = report.Report().Pages()[0];
  EXPECT_LT(fitted.Texts[0].PointSize, 16);
  EXPECT_GE(fitted.Texts[0].PointSize, 8);
  EXPECT_LT(fitted.Texts[2].PointSize, 8);
  EXPECT_GE(fitted.Texts[2].PointSize, 5);
  EXPECT_EQ(fitted.Texts[3].PointSize, 16);
  EXPECT_EQ(fitted.Texts[5].PointSize, 8);
  // A new Prepare replaces the warnings and pages of the earlier one.
  report.Prepare(Locations(2), QString());
  EXPECT_TRUE(report.Warnings().isEmpty());
  EXPECT_EQ(report.PageCount(), 1);
  EXPECT_EQ(report.Report().Pages()[0].Texts.size(), 6);
}

TEST_F(WmsLabelSheets, ProductPagesCellsAndWarnings) {
  // An empty list and then a scheme with a blank name must both throw before any page is built.
  TWmsProductLabelReport report;
  try {
    report.Prepare({}, Scheme(wlbGs1_128));
    ADD_FAILURE();
  } catch (const EWmsProductLabelError& AError) {
    EXPECT_EQ(AError.Message(), QStringLiteral("Wybierz towary do wydruku etykiet."));
  }
  TWmsLabelScheme unnamed = Scheme(wlbGs1_128);
  unnamed.Name = QStringLiteral("  ");
  try {
    report.Prepare(GtinCases(), unnamed);
    ADD_FAILURE();
  } catch (const EWmsProductLabelError& AError) {
    EXPECT_EQ(AError.Message(), Utf8("Podaj nazwę schematu etykiety."));
  }

  // 25 copies of one product fill one page and put 1 label on the second.
  report.Prepare({Product(QStringLiteral("TOW-0001"), QStringLiteral("5901234123457"), 25)}, Scheme(wlbQr));
  ASSERT_EQ(report.PageCount(), 2);
  EXPECT_EQ(report.Report().Title(), Utf8("Etykiety towarów - Magazyn"));
  const TWmsLabelGrid grid = TWmsLabelGrid::Of(QPageSize(QPageSize::A4));
  // The QR side is 0.48 of the cell height, centred across the cell width.
  const double cw = grid.CellWidth, ch = grid.CellHeight, s = 0.48 * ch;
  const TPrintPage& first = report.Report().Pages()[0];
  ASSERT_EQ(first.Texts.size(), 72);
  // Product bands: name 0.16, information 0.12, symbol from 0.30, human text from 0.78.
  ExpectNear(first.Texts[0].Rect, QRectF(9, 9, cw - 4, 0.16 * ch), "name");
  ExpectNear(first.Texts[1].Rect, QRectF(9, 9 + 0.16 * ch, cw - 4, 0.12 * ch), "information");
  ExpectNear(first.Pictures[0].Rect, QRectF(7 + (cw - s) / 2, 9 + 0.30 * ch, s, s), "qr");
  ExpectNear(first.Texts[2].Rect, QRectF(9, 9 + 0.78 * ch, cw - 4, 0.12 * ch), "human text");
  EXPECT_TRUE(first.Pictures[0].KeepAspect);
  // The symbol image is 1 bit deep.
  EXPECT_EQ(first.Pictures[0].Image.depth(), 1);
  EXPECT_EQ(first.Texts[0].PointSize, 8);
  EXPECT_TRUE(first.Texts[0].Bold);
  EXPECT_EQ(first.Texts[1].PointSize, 6);
  // The information line joins the code, batch, expiry and quantity with three spaces.
  EXPECT_EQ(first.Texts[1].Text, QStringLiteral("TOW-0001   partia L2026-10   do 31.03.2027   12 szt"));
  EXPECT_EQ(report.Report().Pages()[1].Texts.size(), 3);
  ExpectNear(report.Report().Pages()[1].Texts[0].Rect, QRectF(9, 9, cw - 4, 0.16 * ch), "25th");

  // Parts of the information line are left out when missing; copies below 1 print once.
  TWmsProductLabel bare = Product(QStringLiteral("TOW-0009"), QStringLiteral("5901234123457"), 0);
  // A blank batch and no expiry leave those parts out of the information line. Copies of 0 and −3
  // each print once, which makes 2 labels and 6 texts.
  bare.Batch = QStringLiteral("  ");
  bare.Expiry = QDate();
  TWmsProductLabel fractional = Product(QStringLiteral("TOW-0008"), QStringLiteral("5901234123457"), -3);
  fractional.Quantity = Currency::Parse(QStringLiteral("1.5"), rndExact);
  fractional.Expiry = QDate();
  report.Prepare({bare, fractional}, Scheme(wlbGs1_128));
  ASSERT_EQ(report.PageCount(), 1);
  const TPrintPage& page = report.Report().Pages()[0];
  ASSERT_EQ(page.Texts.size(), 6);
  EXPECT_EQ(page.Texts[1].Text, QStringLiteral("TOW-0009   12 szt"));
  // The fractional quantity still appears in the text line with a decimal comma, even though it is
  // dropped from the symbol.
  EXPECT_EQ(page.Texts[4].Text, QStringLiteral("TOW-0008   partia L2026-10   1,5 szt"));
  ExpectNear(page.Pictures[0].Rect, QRectF(7 + 4, 9 + 0.30 * ch, 57.33, s), "linear");
  // Only GTIN and quantity 12 remain in the symbol. Quantity is the last element, so no separator
  // follows it.
  EXPECT_EQ(page.Pictures[0].Modules, Gs1128Modules(QStringLiteral("01059012341234573012")));
  EXPECT_EQ(report.Warnings(), QStringList{Utf8("TOW-0008: ilość 1,5 nie jest liczbą całkowitą - etykieta bez ilości.")});

  // Content warnings once per build, symbol failures once per label; a new build keeps only its own.
  TWmsLabelScheme dataMatrix = Scheme(wlbGs1DataMatrix);
  // Three copies, but content warnings are counted once per build, so the DataMatrix note appears
  // once.
  report.Prepare({Product(QStringLiteral("TOW-0001"), QStringLiteral("5901234123457"), 3)}, dataMatrix);
  EXPECT_EQ(report.Warnings(), QStringList{Utf8("GS1 DataMatrix drukowany jako GS1 QR (biblioteka nie rysuje "
                                                "DataMatrix) - skaner 2D czyta oba.")});
  TWmsProductLabel polish = Product(QStringLiteral("TOW-0007"), QString(), 2);
  polish.Batch = Utf8("Ł1");
  // Ł cannot be encoded in GS1-128, so each of the 2 copies fails on its own. That gives two
  // warnings, two labels without a barcode, and a single picture, which belongs to the other
  // product.
  report.Prepare({polish, Product(QStringLiteral("TOW-0001"), QStringLiteral("5901234123457"))}, Scheme(wlbGs1_128));
  const QString failure = Utf8("TOW-0007: Znak „Ł” nie ma zapisu w kodzie GS1-128. - etykieta bez kodu kreskowego.");
  EXPECT_EQ(report.Warnings(), QStringList({failure, failure}));
  EXPECT_EQ(report.WithoutBarcode(), 2);
  EXPECT_EQ(report.Report().Pages()[0].Pictures.size(), 1);
  // 3 labels × 3 lines = 9.
  EXPECT_EQ(Lines(report.PreparedText()).size(), 9);

  // Shown: the preview opens and the caller gets what the sheet left out.
  int previews = 0;
  // The responder counts the dialogs that hold a print preview and cancels each of them.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    previews += ADialog.findChild<QPrintPreviewWidget*>() ? 1 : 0;
    return int(mrCancel);
  });
  // ShowLabels returns the warnings and the count without a barcode, so the caller can report them
  // after the preview.
  const TWmsProductLabelOutcome outcome = TWmsProductLabelReport::ShowLabels({polish}, Scheme(wlbGs1_128));
  EXPECT_EQ(previews, 1);
  EXPECT_EQ(outcome.Warnings, QStringList({failure, failure}));
  EXPECT_EQ(outcome.WithoutBarcode, 2);
  TWmsLabelReport::ShowLocations(Locations(3), QString());
  EXPECT_EQ(previews, 2);
  // An empty selection throws before any preview opens, so the count stays at 2.
  EXPECT_THROW(TWmsLabelReport::ShowLocations({}, QString()), EWmsLabelError);
  EXPECT_EQ(previews, 2);
}

TEST_F(WmsLabelSheets, LocationPdfReadBack) {
  const TWmsLocations locations = MixedLocations();
  TWmsLabelReport report;
  report.Prepare(locations, QStringLiteral("Hala 1"));
  ASSERT_TRUE(report.Warnings().isEmpty());
  const QString pdf = FFolder.Path() + QStringLiteral("/locations.pdf");
  // The 24 mixed locations fit one A4 page and are written with embedded fonts.
  report.ExportToPdf(pdf);
  KeepForViewing(pdf, QStringLiteral("locations.pdf"));
  ExpectOneA4PageWithEmbeddedFonts(pdf);
  const QString text = PdfText(pdf);
  const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}).Output);
  EXPECT_TRUE(info.contains(QStringLiteral("Etykiety lokalizacji - Hala 1"))) << info.toStdString();
  // The PDF metadata must carry the report title and the producer name set by the export.
  EXPECT_TRUE(info.contains(QStringLiteral("QEL Software"))) << info.toStdString();
  QStringList expected;
  for (const TWmsLocation& location : locations) {
    EXPECT_TRUE(text.contains(location.Code)) << location.Code.toStdString();
    // Every address and every scan code must appear as text, and the scan codes are what the
    // symbols must decode to.
    EXPECT_TRUE(text.contains(WmsLocationScanCode(location))) << location.Code.toStdString();
    expected << WmsLocationScanCode(location);
  }
  EXPECT_TRUE(text.contains(Utf8("Regały")));
  const QList<TDecodedSymbol> symbols = DecodePdf(pdf, 600);
  QStringList decoded;
  for (const TDecodedSymbol& symbol : symbols) {
    EXPECT_EQ(symbol.Type, QStringLiteral("CODE-128"));
    // Location symbols are plain Code128 without the FNC1 that marks GS1.
    EXPECT_FALSE(symbol.Modifiers.contains(QStringLiteral("GS1")));
    decoded << QString::fromUtf8(symbol.Data);
  }
  EXPECT_EQ(Sorted(decoded), Sorted(expected));

  // The printer draws the same page.
  QPrinter printer(QPrinter::HighResolution);
  // The printer path writes its own PDF, which must match the export in both text and symbols.
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString printed = FFolder.Path() + QStringLiteral("/printed.pdf");
  printer.setOutputFileName(printed);
  ASSERT_TRUE(report.Print(printer, false));
  ExpectOneA4PageWithEmbeddedFonts(printed);
  EXPECT_EQ(PdfText(printed), text);
  QStringList printedCodes;
  for (const TDecodedSymbol& symbol : DecodePdf(printed, 600)) printedCodes << QString::fromUtf8(symbol.Data);
  EXPECT_EQ(Sorted(printedCodes), Sorted(expected));
}

TEST_F(WmsLabelSheets, LongBarcodeDecodesAt1200Dpi) {
  const QString barcode = QStringLiteral("LOC-2026-HALA-01-REGAL-12-KOLUMNA-07-POZIOM-03-M04");
  // The 50-character barcode limit for a location.
  ASSERT_EQ(barcode.size(), 50);
  TWmsLabelReport report;
  report.Prepare({Location(QStringLiteral("H1-R12-K07-P03"), barcode)}, QString());
  const QString pdf = FFolder.Path() + QStringLiteral("/long.pdf");
  report.ExportToPdf(pdf);
  // The first cell: 7 mm margin, 65.33 x 35.31 mm, at 1200 dpi.
  const auto px = [](double AMm) { return QString::number(qRound(AMm / 25.4 * 1200)); };
  // px converts millimetres to pixels at 1200 dpi (7 mm → 7 / 25.4 × 1200 ≈ 331). The crop takes
  // only the first cell, so just this symbol is decoded.
  const QList<TDecodedSymbol> symbols =
      DecodePdf(pdf, 1200, {QStringLiteral("-x"), px(7), QStringLiteral("-y"), px(7), QStringLiteral("-W"), px(65.33),
                            QStringLiteral("-H"), px(35.31)});
  ASSERT_EQ(symbols.size(), 1);
  EXPECT_EQ(QString::fromUtf8(symbols[0].Data), barcode);
  EXPECT_TRUE(PdfText(pdf).contains(barcode));
}

TEST_F(WmsLabelSheets, ProductPdfReadBack) {
  // QR and DataMatrix schemes both decode as QR-Code, and both GS1-128 and plain Code128 decode as
  // CODE-128.
  const struct {
    TWmsLabelBarcode Barcode;
    const char* Type;
  } symbologies[] = {{wlbCode128, "CODE-128"}, {wlbEan13, "EAN-13"}, {wlbGs1_128, "CODE-128"},
                     {wlbGs1DataMatrix, "QR-Code"}, {wlbQr, "QR-Code"}};
  int file = 0;
  for (const auto& symbology : symbologies) {
    const TWmsLabelScheme scheme = Scheme(symbology.Barcode);
    // Each scheme gets the five GTIN cases, including the ones that fall back to Code128.
    TWmsProductLabels labels = GtinCases();
    TWmsProductLabelReport report;
    report.Prepare(labels, scheme);
    const QString pdf = FFolder.Path() + QStringLiteral("/products%1.pdf").arg(++file);
    report.ExportToPdf(pdf);
    KeepForViewing(pdf, QStringLiteral("products%1.pdf").arg(file));
    ExpectOneA4PageWithEmbeddedFonts(pdf);
    const QString text = PdfText(pdf);
    QStringList expectedSymbols, expectedTypes;
    for (const TWmsProductLabel& label : labels) {
      const TWmsLabelContent content = TWmsProductLabelReport::Content(label, scheme);
      EXPECT_TRUE(text.contains(label.Name)) << label.Name.toStdString();
      EXPECT_TRUE(text.contains(content.HumanText)) << content.HumanText.toStdString();
      EXPECT_TRUE(text.simplified().contains(label.Code + QStringLiteral(" partia L2026-10 do 31.03.2027 12 szt")));
      // A 2D symbol carries the parenthesised human text. A linear symbol carries the raw data
      // with its separators.
      expectedSymbols << QString::fromLatin1(content.Barcode == wlbQr || content.Barcode == wlbGs1DataMatrix
                                                 ? content.HumanText.toUtf8()
                                                 : content.Data.toUtf8());
      expectedTypes << QString::fromLatin1(content.Barcode == wlbEan13 ? "EAN-13"
                                           : content.Barcode == wlbCode128 || content.Barcode == wlbGs1_128
                                               ? "CODE-128"
                                               : "QR-Code");
    }
    QStringList decoded, types;
    for (const TDecodedSymbol& symbol : DecodePdf(pdf, 600)) {
      decoded << QString::fromLatin1(symbol.Data);
      types << symbol.Type;
      // Only GS1-128 symbols must report the GS1 modifier.
      EXPECT_EQ(symbol.Modifiers.contains(QStringLiteral("GS1")), symbology.Barcode == wlbGs1_128)
          << symbol.Data.toStdString();
    }
    EXPECT_EQ(Sorted(decoded), Sorted(expectedSymbols)) << symbology.Type;
    EXPECT_EQ(Sorted(types), Sorted(expectedTypes)) << symbology.Type;
  }
}

// Texts that zint encodes otherwise than we do: read back by decoding instead.
TEST_F(WmsLabelSheets, OwnEncodingsDecode) {
  TWmsLabelReport locations;
  // Short numeric codes, a tilde and punctuation are encoded here by the program's own Code128
  // encoder, so they are checked by decoding them back.
  locations.Prepare({Location(QStringLiteral("12")), Location(QStringLiteral("12345")), Location(QStringLiteral("~")),
                     Location(QStringLiteral("A&B[1]"))},
                    QString());
  const QString locationPdf = FFolder.Path() + QStringLiteral("/short.pdf");
  locations.ExportToPdf(locationPdf);
  EXPECT_TRUE(PdfText(locationPdf).contains(QStringLiteral("A&B[1]")));
  QStringList decoded;
  for (const TDecodedSymbol& symbol : DecodePdf(locationPdf, 600)) decoded << QString::fromUtf8(symbol.Data);
  EXPECT_EQ(Sorted(decoded), Sorted({QStringLiteral("12"), QStringLiteral("12345"), QStringLiteral("~"),
                                     QStringLiteral("A&B[1]")}));

  TWmsProductLabel batchOnly = Product(QStringLiteral("TOW-0001"), QString());
  batchOnly.Batch = QStringLiteral("AB");
  TWmsLabelScheme scheme = Scheme(wlbGs1_128);
  // With only the batch included, the GS1-128 data is the single element 10AB.
  scheme.IncludeCode = scheme.IncludeExpiry = scheme.IncludeQuantity = false;
  TWmsProductLabelReport products;
  products.Prepare({batchOnly}, scheme);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString productPdf = FFolder.Path() + QStringLiteral("/batch.pdf");
  printer.setOutputFileName(productPdf);
  ASSERT_TRUE(products.Print(printer, false));
  const QList<TDecodedSymbol> symbols = DecodePdf(productPdf, 600);
  ASSERT_EQ(symbols.size(), 1);
  // zbarimg reports the GS1 modifier and gives the data without the leading FNC1.
  EXPECT_EQ(symbols[0].Modifiers, QStringLiteral("GS1"));
  EXPECT_EQ(symbols[0].Data, QByteArray("10AB"));
}

TEST_F(WmsLabelSheets, PreviewShowsTheSheet) {
  TWmsLabelReport locations;
  locations.Prepare(MixedLocations(), QString());
  TWmsProductLabelReport products;
  TWmsProductLabels labels = GtinCases();
  // 20 copies plus the 4 other labels make 24, exactly one page.
  labels[0].Copies = 20;
  products.Prepare(labels, Scheme(wlbGs1_128));
  const QString shots = qEnvironmentVariable("VARENTA_TEST_SHOTS");
  int pages = 0, shown = 0;
  for (const QString& name : {QStringLiteral("locations"), QStringLiteral("products")}) {
    // The responder resizes the preview to two sizes, fits the page to the view and grabs the
    // dialog. It saves the shots when a folder is named, and records the page count.
    TAppModal::SetResponder([&](QDialog& ADialog) {
      auto* preview = ADialog.findChild<QPrintPreviewWidget*>();
      if (!preview) return int(mrCancel);
      for (const QSize size : {QSize(1100, 800), QSize(800, 480)}) {
        ADialog.resize(size);
        ADialog.show();
        preview->fitInView();
        preview->updatePreview();
        QApplication::processEvents();
        const QImage shot = ADialog.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        if (!shots.isEmpty())
          shot.save(QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(name).arg(size.width())));
      }
      pages = preview->pageCount();
      ++shown;
      return int(mrCancel);
    });
    if (name == QStringLiteral("locations")) {
      locations.ShowPreview();
      EXPECT_EQ(pages, 1);
    } else {
      products.ShowPreview();
      EXPECT_EQ(pages, 1);
    }
  }
  // Both previews must have opened and been answered.
  EXPECT_EQ(shown, 2);
}
