// What a product label's symbol carries under each label scheme, and that the GS1 element strings of
// valid products are accepted by zint's GS1 checks.
#include "wms_ui/uWmsCodeLabels.h"

#include "uWmsLabelTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Decodes the UTF-8 source literals that hold Polish characters.
QString Utf8(const char* AText) { return QString::fromUtf8(AText); }

// A product with a valid EAN-13, a batch, an expiry and a quantity of 12, for one copy. Each case
// below changes only what it tests.
TWmsProductLabel Sample() {
  TProduct product;
  product.Id = 7;
  product.Code = QStringLiteral("TOW-0001");
  product.Name = QStringLiteral("Kawa ziarnista 1 kg");
  product.Gtin = QStringLiteral("5901234123457");
  product.UnitName = QStringLiteral("szt");
  return MakeProductLabel(product, QStringLiteral("L2026-10"), QDate(2027, 3, 31), Currency::FromInt(12), 1);
}

// A scheme for the given barcode type. By default it includes the code, batch, expiry and
// quantity, and each flag can be switched off.
TWmsLabelScheme Scheme(TWmsLabelBarcode ABarcode, bool ACode = true, bool ABatch = true, bool AExpiry = true,
                       bool AQuantity = true) {
  TWmsLabelScheme scheme;
  InitWmsLabelScheme(scheme, 1);
  scheme.Name = QStringLiteral("Test");
  scheme.Barcode = ABarcode;
  scheme.IncludeCode = ACode;
  scheme.IncludeBatch = ABatch;
  scheme.IncludeExpiry = AExpiry;
  scheme.IncludeQuantity = AQuantity;
  return scheme;
}

// Registered during static initialisation so the Polish number and date formats apply before any
// test runs, which is where "1,5" in the messages comes from.
const ::testing::Environment* const Formats = ::testing::AddGlobalTestEnvironment(new TPolishFormats);

} // namespace

TEST(WmsLabelContent, MakeProductLabelTakesTheProduct) {
  const TWmsProductLabel label = Sample();
  EXPECT_EQ(label.ProductId, 7);
  EXPECT_EQ(label.Code, QStringLiteral("TOW-0001"));
  EXPECT_EQ(label.Gtin, QStringLiteral("5901234123457"));
  EXPECT_EQ(label.UnitName, QStringLiteral("szt"));
  EXPECT_EQ(label.Batch, QStringLiteral("L2026-10"));
  EXPECT_EQ(label.Expiry, QDate(2027, 3, 31));
  EXPECT_EQ(label.Quantity, Currency::FromInt(12));
  EXPECT_EQ(label.Copies, 1);
}

TEST(WmsLabelContent, ByScheme) {
  // The GS1 separator character that must end a variable-length element when another element
  // follows it.
  const QString gs(Gs1Separator);
  // The warning given when the label falls back to Code128 with the product code because there is
  // no usable EAN-13.
  const QString noEan = Utf8("TOW-0001: towar bez GTIN EAN-13 - etykieta z kodem Code128.");
  const QString dataMatrix = Utf8("GS1 DataMatrix drukowany jako GS1 QR (biblioteka nie rysuje DataMatrix) - skaner "
                                  "2D czyta oba.");
  // The human-readable form with the full set of elements: GTIN (01), expiry (17), quantity (30)
  // and batch (10). The batch comes last.
  const QString full = QStringLiteral("(01)05901234123457(17)270331(30)12(10)L2026-10");
  struct TCase {
    const char* Name;
    TWmsLabelScheme Scheme;
    std::function<void(TWmsProductLabel&)> Change;
    TWmsLabelBarcode Barcode;
    QString Data;
    QString HumanText;
    QString Warning;
  };
  // A case that keeps the sample as it is.
  const auto none = [](TWmsProductLabel&) {};
  // EAN-13 accepts a 13-digit GTIN, or a GTIN-14 that starts with 0 once the 0 is dropped. GTIN-8,
  // a wrong check digit, no GTIN, or a GTIN-14 starting with 1 all fall back to Code128 with a
  // warning. In GS1-128, quantity (30) is variable length, so a separator comes before the batch.
  // Without the quantity the separator goes away. A GTIN-8 is padded with zeros to 14 digits. An
  // invalid GTIN is replaced by the product code under 240 when the code is included. The
  // DataMatrix warning takes the place of the quantity warning, because content holds one warning.
  const QList<TCase> cases = {
      {"code128 trimmed code only", Scheme(wlbCode128), [](TWmsProductLabel& L) { L.Code = QStringLiteral(" TOW-0001 "); },
       wlbCode128, QStringLiteral("TOW-0001"), QStringLiteral("TOW-0001"), QString()},
      {"ean13", Scheme(wlbEan13), none, wlbEan13, QStringLiteral("5901234123457"), QStringLiteral("5901234123457"), QString()},
      {"ean13 from gtin-14", Scheme(wlbEan13), [](TWmsProductLabel& L) { L.Gtin = QStringLiteral("05901234123457"); },
       wlbEan13, QStringLiteral("5901234123457"), QStringLiteral("5901234123457"), QString()},
      {"ean13 gtin-8", Scheme(wlbEan13), [](TWmsProductLabel& L) { L.Gtin = QStringLiteral("12345670"); }, wlbCode128,
       QStringLiteral("TOW-0001"), QStringLiteral("TOW-0001"), noEan},
      {"ean13 wrong check digit", Scheme(wlbEan13), [](TWmsProductLabel& L) { L.Gtin = QStringLiteral("5901234123458"); },
       wlbCode128, QStringLiteral("TOW-0001"), QStringLiteral("TOW-0001"), noEan},
      {"ean13 no gtin", Scheme(wlbEan13), [](TWmsProductLabel& L) { L.Gtin.clear(); }, wlbCode128,
       QStringLiteral("TOW-0001"), QStringLiteral("TOW-0001"), noEan},
      {"ean13 gtin-14 not from 0", Scheme(wlbEan13), [](TWmsProductLabel& L) { L.Gtin = QStringLiteral("15901234123454"); },
       wlbCode128, QStringLiteral("TOW-0001"), QStringLiteral("TOW-0001"), noEan},
      {"gs1-128", Scheme(wlbGs1_128), none, wlbGs1_128,
       QStringLiteral("0105901234123457172703313012") + gs + QStringLiteral("10L2026-10"), full, QString()},
      {"gs1-128 fractional quantity", Scheme(wlbGs1_128),
       [](TWmsProductLabel& L) { L.Quantity = Currency::Parse(QStringLiteral("1.5"), rndExact); }, wlbGs1_128,
       QStringLiteral("010590123412345717270331") + QStringLiteral("10L2026-10"),
       QStringLiteral("(01)05901234123457(17)270331(10)L2026-10"),
       Utf8("TOW-0001: ilość 1,5 nie jest liczbą całkowitą - etykieta bez ilości.")},
      {"gs1-128 gtin-8 padded", Scheme(wlbGs1_128, false, false, false, false),
       [](TWmsProductLabel& L) { L.Gtin = QStringLiteral(" 12345670 "); }, wlbGs1_128,
       QStringLiteral("0100000012345670"), QStringLiteral("(01)00000012345670"), QString()},
      {"gs1-128 no gtin with code", Scheme(wlbGs1_128, true, false, false, false),
       [](TWmsProductLabel& L) { L.Gtin = QStringLiteral("123"); }, wlbGs1_128, QStringLiteral("240TOW-0001"),
       QStringLiteral("(240)TOW-0001"), QString()},
      {"gs1-128 no gtin without code", Scheme(wlbGs1_128, false, true, false, false),
       [](TWmsProductLabel& L) { L.Gtin.clear(); }, wlbGs1_128, QStringLiteral("10L2026-10"),
       QStringLiteral("(10)L2026-10"), QString()},
      {"gs1-128 nothing to carry", Scheme(wlbGs1_128, false, true, true, true),
       [](TWmsProductLabel& L) { L.Gtin.clear(); L.Batch = QStringLiteral("  "); L.Expiry = QDate(); L.Quantity = Currency(); },
       wlbGs1_128, QString(), QString(), QString()},
      {"qr", Scheme(wlbQr), none, wlbQr, full, full, QString()},
      {"datamatrix", Scheme(wlbGs1DataMatrix), none, wlbGs1DataMatrix, full, full, dataMatrix},
      {"datamatrix replaces the quantity warning", Scheme(wlbGs1DataMatrix),
       [](TWmsProductLabel& L) { L.Quantity = Currency::Parse(QStringLiteral("1.5"), rndExact); }, wlbGs1DataMatrix,
       QStringLiteral("(01)05901234123457(17)270331(10)L2026-10"),
       QStringLiteral("(01)05901234123457(17)270331(10)L2026-10"), dataMatrix},
  };
  for (const TCase& c : cases) {
    TWmsProductLabel label = Sample();
    // Each case starts from a fresh sample and changes only what it tests.
    c.Change(label);
    const TWmsLabelContent content = TWmsProductLabelReport::Content(label, c.Scheme);
    EXPECT_EQ(content.Barcode, c.Barcode) << c.Name;
    EXPECT_EQ(content.Data, c.Data) << c.Name;
    EXPECT_EQ(content.HumanText, c.HumanText) << c.Name;
    EXPECT_EQ(content.Warning, c.Warning) << c.Name;
  }
}

TEST(WmsLabelContent, ContentBitmapBySymbology) {
  TWmsLabelContent content;
  content.Barcode = wlbCode128;
  content.Data = QStringLiteral("TOW-0001");
  // Code128 for TOW-0001 is start + 8 characters + check digit = 10 symbols × 11 modules = 110,
  // plus a 13-module stop and 10 quiet modules on each side. At 3 pixels per module this gives 3 ×
  // 143 = 429 pixels wide and 90 pixels high.
  EXPECT_EQ(ContentBitmap(content).size(), QSize(3 * (11 * 10 + 13 + 20), 90));
  content.Barcode = wlbEan13;
  content.Data = QStringLiteral("5901234123457");
  // EAN-13 is 95 modules plus 20 quiet modules, at 3 pixels each.
  EXPECT_EQ(ContentBitmap(content).size(), QSize(3 * (95 + 20), 90));
  content.Barcode = wlbGs1_128;
  content.Data = QStringLiteral("0105901234123457");
  // Start, FNC1, 8 double-digit code C symbols and a check digit make 11 × 11 = 121 modules.
  // Adding the 13-module stop gives 134. This symbol is drawn at 2 pixels per module.
  EXPECT_EQ(ContentBitmap(content).size(), QSize(2 * (134 + 20), 90));
  // DataMatrix is drawn as a square QR image whose side is a multiple of 4 pixels.
  content.Barcode = wlbGs1DataMatrix;
  content.Data = QStringLiteral("(01)05901234123457");
  const QImage qr = ContentBitmap(content);
  EXPECT_EQ(qr.width(), qr.height());
  EXPECT_EQ(qr.width() % 4, 0);
  content.Data.clear();
  // Empty data cannot be drawn and throws the label error.
  EXPECT_THROW(ContentBitmap(content), EWmsProductLabelError);
}

TEST(WmsLabelContent, ValidProductsPassZintGs1Checks) {
  // A fixed seed makes the 40 random products the same on every run.
  std::mt19937 random(2027);
  const QString batchCharacters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-./_");
  for (int i = 0; i < 40; ++i) {
    TWmsProductLabel label = Sample();
    QString digits;
    // 12 random digits plus their computed check digit always make a valid EAN-13.
    for (int d = 0; d < 12; ++d) digits += QChar(u'0' + std::uniform_int_distribution<int>(0, 9)(random));
    label.Gtin = digits + QString::number(GtinCheckDigit(digits));
    label.Expiry = QDate(2026, 1, 1).addDays(std::uniform_int_distribution<int>(0, 3000)(random));
    // Integer quantities only, so the quantity element is never dropped and there is never a
    // warning.
    label.Quantity = Currency::FromInt(std::uniform_int_distribution<int>(1, 99999999)(random));
    label.Batch.clear();
    // Batch length 1 to 20 from a set of letters, digits and -./_ characters, all of which GS1-128
    // can encode.
    const int length = std::uniform_int_distribution<int>(1, 20)(random);
    while (label.Batch.size() < length)
      label.Batch += batchCharacters[std::uniform_int_distribution<int>(0, int(batchCharacters.size()) - 1)(random)];
    const TWmsLabelContent content = TWmsProductLabelReport::Content(label, Scheme(wlbGs1_128));
    ASSERT_TRUE(content.Warning.isEmpty());
    // zint reads the parenthesised human text. With --werror, any GS1 warning makes the exit code
    // nonzero, and --dump prints the symbol instead of writing a file.
    const TToolRun run = RunTool(QStringLiteral("zint"),
                                 {QStringLiteral("-b"), QStringLiteral("GS1_128"), QStringLiteral("--gs1parens"),
                                  QStringLiteral("--werror"), QStringLiteral("--dump"), QStringLiteral("-d"),
                                  content.HumanText});
    EXPECT_EQ(run.ExitCode, 0) << content.HumanText.toStdString() << " " << run.Errors.toStdString();
    // The program's own GS1-128 encoder must also accept the data string.
    EXPECT_NO_THROW(Gs1128Modules(content.Data));
  }
}
