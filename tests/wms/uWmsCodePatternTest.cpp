// Own code patterns and the code-scheme, supplier-code and label-scheme records: tables of cases.
#include "wms/uWmsCode.h"

#include "common/uException.h"

#include <gtest/gtest.h>

namespace {

QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }
// Parses the expected quantity text with rndExact, so "12.5" compares with what the matcher
// produced.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndExact); }
// Strings of an exact length, used to hit each length limit and the limit plus one.
QString Chars(int ACount, char AChar = 'x') { return QString(ACount, QLatin1Char(AChar)); }

// "token:length:format:decimals[:text]" per part, "|" between.
QString Listed(const TWmsPatternParts& AParts) {
  QStringList items;
  for (const TWmsPatternPart& part : AParts) {
    QString item = QString::number(part.Token) + u':' + QString::number(part.Length) + u':' + part.DateFormat + u':' +
                   QString::number(part.Decimals);
    if (part.Token == wptLiteral) item += u':' + part.Text;
    items << item;
  }
  return items.join(u'|');
}

TEST(WmsCodePattern, Compiling) {
  struct TCase {
    const char* Pattern;
    const char* Parts;
    const char* Message;
  };
  // The table shows the rules. Surrounding whitespace is trimmed and field names ignore case.
  // Lengths may have leading zeros ("06" gives 6) but must be 1..50. {WAZNOSC} without a format
  // becomes RRMMDD with length 6, and DDMMRRRR gets length 8. A "}" outside a field is literal
  // text. Two fields without a length may not be adjacent. Error messages echo the field
  // upper-cased ("{KOD:x}" is reported as "{KOD:X}").
  const TCase cases[] = {
      {"{KOD:6}{PARTIA:8}{WAZNOSC:RRMMDD}", "1:6::0|4:8::0|5:6:RRMMDD:0", ""},
      {"  {kod:6}\t", "1:6::0", ""},
      {"{Kod}", "1:0::0", ""},
      {"{KODDOST}/{ILOSC}", "3:0::0|0:0::0:/|6:0::0", ""},
      {"{KOD:6}{ILOSC:6.2}", "1:6::0|6:6::2", ""},
      {"{KOD:6}{ILOSC:5}", "1:6::0|6:5::0", ""},
      {"{KOD:6}{ILOSC:2.1}", "1:6::0|6:2::1", ""},
      {"{GTIN:14}{WAZNOSC:DDMMRRRR}{*:2}{WAZNOSC}", "2:14::0|5:8:DDMMRRRR:0|7:2::0|5:6:RRMMDD:0", ""},
      {"{KOD:50}", "1:50::0", ""},
      {"{KOD:06}", "1:6::0", ""},
      {"A {KOD} B}C", "0:0::0:A |1:0::0|0:0::0: B}C", ""},
      {"LOT{PARTIA}-{KOD:3}", "0:0::0:LOT|4:0::0|0:0::0:-|1:3::0", ""},
      {"{KODDOST}{PARTIA:4}", "3:0::0|4:4::0", ""},
      {"{KOD}{WAZNOSC}", "1:0::0|5:6:RRMMDD:0", ""},
      {"", "", "Podaj wzór kodu, np. {KOD:6}{PARTIA:8}{WAZNOSC:RRMMDD}."},
      {" \t ", "", "Podaj wzór kodu, np. {KOD:6}{PARTIA:8}{WAZNOSC:RRMMDD}."},
      {"{KOD:0}", "", "Wzór: długość pola {KOD:0} ma być liczbą od 1 do 50."},
      {"{KOD:51}", "", "Wzór: długość pola {KOD:51} ma być liczbą od 1 do 50."},
      {"{KOD:x}", "", "Wzór: długość pola {KOD:X} ma być liczbą od 1 do 50."},
      {"{KOD:6.2}", "", "Wzór: długość pola {KOD:6.2} ma być liczbą od 1 do 50."},
      {"{KOD: 6}", "", "Wzór: długość pola {KOD: 6} ma być liczbą od 1 do 50."},
      {"{KOD:}", "", "Wzór: długość pola {KOD:} ma być liczbą od 1 do 50."},
      {"{KOD:99999999999}", "", "Wzór: długość pola {KOD:99999999999} ma być liczbą od 1 do 50."},
      {"{KOD:6}{ILOSC:3.3}", "", "Wzór: {ILOSC:3.3} - mniej miejsc po przecinku niż cyfr."},
      {"{KOD:6}{ILOSC:6.5}", "", "Wzór: {ILOSC:6.5} - od 0 do 4 miejsc po przecinku."},
      {"{KOD:6}{ILOSC:6.}", "", "Wzór: {ILOSC:6.} - od 0 do 4 miejsc po przecinku."},
      {"{KOD:6}{ILOSC:.2}", "", "Wzór: długość pola {ILOSC:.2} ma być liczbą od 1 do 50."},
      {"{KOD:6}{ILOSC:0.0}", "", "Wzór: długość pola {ILOSC:0.0} ma być liczbą od 1 do 50."},
      {"{KODDOST}{ILOSC}", "", "Wzór: dwa pola bez długości obok siebie - rozdziel je tekstem stałym albo podaj długość."},
      {"{KOD}{PARTIA}", "", "Wzór: dwa pola bez długości obok siebie - rozdziel je tekstem stałym albo podaj długość."},
      {"{PARTIA:8}{WAZNOSC:DDMMRRRR}", "", "Wzór musi zawierać towar: {KOD}, {GTIN} albo {KODDOST}."},
      {"ABC", "", "Wzór musi zawierać towar: {KOD}, {GTIN} albo {KODDOST}."},
      {"{KOD}{WAZNOSC:MMRR}", "", "Wzór: format daty MMRR - dozwolone RRMMDD, DDMMRRRR, RRRRMMDD, DDMMRR."},
      {"{KOD}{WAZNOSC:}", "", "Wzór: format daty  - dozwolone RRMMDD, DDMMRRRR, RRRRMMDD, DDMMRR."},
      {"{DATA}", "", "Wzór: nieznane pole {DATA} (dozwolone: KOD, GTIN, KODDOST, PARTIA, WAZNOSC, ILOSC, *)."},
      {"{ KOD}", "", "Wzór: nieznane pole { KOD} (dozwolone: KOD, GTIN, KODDOST, PARTIA, WAZNOSC, ILOSC, *)."},
      {"{KOD:6", "", "Wzór: brak „}” po nazwie pola."},
      {"{KOD}{*}", "", "Wzór: pole {*} wymaga długości, np. {*:3}."},
  };
  for (const TCase& c : cases) {
    // parts starts with one leftover part and message with "stale", so a parse that appends
    // instead of replacing, or leaves the message unset, fails the checks below.
    TWmsPatternParts parts{TWmsPatternPart()};
    QString message = U("stale");
    const bool compiled = ParseCodePattern(U(c.Pattern), parts, message);
    // A case is expected to compile exactly when its expected message is empty.
    EXPECT_EQ(compiled, *c.Message == 0) << c.Pattern;
    EXPECT_EQ(message, U(c.Message)) << c.Pattern;
    if (compiled) {
      EXPECT_EQ(Listed(parts), U(c.Parts)) << c.Pattern;
    }
    // When the product field is missing, the already compiled parts must be discarded, not left in
    // the output.
    if (message.startsWith(U("Wzór musi"))) {
      EXPECT_TRUE(parts.isEmpty()) << c.Pattern;
    }
  }
}

TEST(WmsCodePattern, ReadingCodes) {
  struct TCase {
    const char* Pattern;
    const char* Code;
    const char* ProductCode;
    const char* Gtin;
    const char* SupplierCode;
    const char* Batch;
    QDate Expiry;
    const char* Quantity; // nullptr: none
    const char* Message;
  };
  // The standard pattern spans 6 + 8 + 6 = 20 characters, so the 21- and 19-character codes below
  // are too long and too short.
  const char* standard = "{KOD:6}{PARTIA:8}{WAZNOSC:RRMMDD}";
  // Among the cases: {ILOSC:6.2} reads "001250" as 12.50, with the last two digits as decimals. A
  // field without a length accepts a comma or a dot. Day 00 means the month's last day. "
  // ABC...\t" is trimmed before matching, which is why "      AB" comes out too short. "X      AB"
  // keeps its inner spaces, so the blank {KOD:6} reports a missing product. A repeated {KOD} keeps
  // the last value, and {*:2} skips "99".
  const TCase cases[] = {
      {standard, "ABC12312345678251231", "ABC123", "", "", "12345678", QDate(2025, 12, 31), nullptr, ""},
      {standard, " ABC12312345678251231\t", "ABC123", "", "", "12345678", QDate(2025, 12, 31), nullptr, ""},
      {standard, "ABC123123456782512319", "", "", "", "", QDate(), nullptr, "Kod dłuższy niż wzór."},
      {standard, "ABC1231234567825123", "", "", "", "", QDate(), nullptr, "Kod krótszy niż wzór."},
      {"{KOD:6}{ILOSC:6.2}", "ABC123001250", "ABC123", "", "", "", QDate(), "12.5", ""},
      {"{KOD:6}{ILOSC:6.2}", "ABC12300125x", "", "", "", "", QDate(), nullptr, "Kod: ilość „00125x” ma mieć same cyfry."},
      {"{KOD:2}{ILOSC:50}", "AB99999999999999999999999999999999999999999999999999", "", "", "", "", QDate(), nullptr,
       "Kod: „99999999999999999999999999999999999999999999999999” nie jest ilością."},
      {"{KODDOST}/{ILOSC}", "X-17/12,5", "", "", "X-17", "", QDate(), "12.5", ""},
      {"{KODDOST}/{ILOSC}", "X-17/12.25", "", "", "X-17", "", QDate(), "12.25", ""},
      {"{KODDOST}/{ILOSC}", "X-17/3", "", "", "X-17", "", QDate(), "3", ""},
      {"{KODDOST}/{ILOSC}", "X-17/1,2,5", "", "", "", "", QDate(), nullptr, "Kod: „1,2,5” nie jest ilością."},
      {"{KODDOST}/{ILOSC}", "X-17/", "", "", "", "", QDate(), nullptr, "Kod: „” nie jest ilością."},
      {"{KODDOST}/{ILOSC}", "X-17", "", "", "", "", QDate(), nullptr, "Kod nie pasuje do wzoru: brak „/”."},
      {"{KODDOST}{PARTIA:4}", "SUP1234", "", "", "", "", QDate(), nullptr, "Kod krótszy niż wzór."},
      // LOT after a field with a length ignores case; after a variable field it is sought as written.
      {"{KOD:3}LOT{PARTIA}", "ABClot77", "ABC", "", "", "77", QDate(), nullptr, ""},
      {"{KOD:3}LOT{PARTIA}", "ABCLOT77", "ABC", "", "", "77", QDate(), nullptr, ""},
      {"{KOD:3}LOT{PARTIA}", "ABCLOX77", "", "", "", "", QDate(), nullptr,
       "Kod nie pasuje do wzoru: na pozycji 4 oczekiwano „LOT”."},
      {"{KOD}LOT{PARTIA}", "ABCLOT77", "ABC", "", "", "77", QDate(), nullptr, ""},
      {"{KOD}LOT{PARTIA}", "ABClot77", "", "", "", "", QDate(), nullptr, "Kod nie pasuje do wzoru: brak „LOT”."},
      {"{KOD}LOT{PARTIA}", "ABCLOT", "ABC", "", "", "", QDate(), nullptr, ""},
      {"P:{KOD}", "p:XYZ", "XYZ", "", "", "", QDate(), nullptr, ""},
      {"P:{KOD}", "Q:XYZ", "", "", "", "", QDate(), nullptr, "Kod nie pasuje do wzoru: na pozycji 1 oczekiwano „P:”."},
      {"P:{KOD}", "P", "", "", "", "", QDate(), nullptr, "Kod nie pasuje do wzoru: na pozycji 1 oczekiwano „P:”."},
      {"{KOD:6}{WAZNOSC:RRMMDD}", "ABC123250200", "ABC123", "", "", "", QDate(2025, 2, 28), nullptr, ""},
      {"{KOD:6}{WAZNOSC:RRMMDD}", "ABC123250230", "", "", "", "", QDate(), nullptr,
       "Kod: „250230” nie jest datą w formacie RRMMDD."},
      {"{KOD:1}{WAZNOSC:DDMMRR}", "A311225", "A", "", "", "", QDate(2025, 12, 31), nullptr, ""},
      {"{KOD:1}{WAZNOSC:DDMMRRRR}", "A00022024", "A", "", "", "", QDate(2024, 2, 29), nullptr, ""},
      {"{KOD:1}{WAZNOSC:RRRRMMDD}", "A20261130", "A", "", "", "", QDate(2026, 11, 30), nullptr, ""},
      {"{KOD:1}{WAZNOSC:DDMMRRRR}", "A01010000", "", "", "", "", QDate(), nullptr,
       "Kod: „01010000” nie jest datą w formacie DDMMRRRR."},
      {"{KOD:6}{PARTIA:2}", "      AB", "", "", "", "", QDate(), nullptr, "Kod krótszy niż wzór."},
      {"X{KOD:6}{PARTIA:2}", "X      AB", "", "", "", "AB", QDate(), nullptr, "Kod bez towaru w polu wzoru."},
      {"{GTIN:13}{*:2}{PARTIA}", "590123412345799L1", "", "5901234123457", "", "L1", QDate(), nullptr, ""},
      {"{KOD:2}{KOD:2}", "ABCD", "CD", "", "", "", QDate(), nullptr, ""},
      {"{KOD}", "", "", "", "", "", QDate(), nullptr, "Kod bez towaru w polu wzoru."},
  };
  for (const TCase& c : cases) {
    TWmsPatternParts parts;
    QString message;
    ASSERT_TRUE(ParseCodePattern(U(c.Pattern), parts, message)) << c.Pattern;
    TWmsPatternValues values;
    // The stale batch and message check that a successful match overwrites both; a case without
    // {PARTIA} must leave Batch empty.
    values.Batch = U("stale");
    message = U("stale");
    const bool read = MatchCodePattern(parts, U(c.Code), values, message);
    const std::string what = std::string(c.Pattern) + " / " + c.Code;
    EXPECT_EQ(read, *c.Message == 0) << what;
    EXPECT_EQ(message, U(c.Message)) << what;
    // On failure only the message is checked; the values may be partly filled.
    if (!read) continue;
    EXPECT_EQ(values.ProductCode, U(c.ProductCode)) << what;
    EXPECT_EQ(values.Gtin, U(c.Gtin)) << what;
    EXPECT_EQ(values.SupplierCode, U(c.SupplierCode)) << what;
    EXPECT_EQ(values.Batch, U(c.Batch)) << what;
    EXPECT_EQ(values.Expiry, c.Expiry) << what;
    EXPECT_EQ(values.HasQuantity, c.Quantity != nullptr) << what;
    // Without a quantity the value must still be zero.
    EXPECT_EQ(values.Quantity, C(c.Quantity ? c.Quantity : "0")) << what;
  }
}

TEST(WmsCodePattern, Dates) {
  struct TCase {
    const char* Text;
    const char* Format;
    QDate Date;
  };
  // Day 00 stands for the last day of the month: "250200" gives 2025-02-28 and "240200" gives the
  // leap day 2024-02-29. "21000200" gives 2100-02-28 because 2100 is not a leap year. Two-digit
  // years land in the 2000s. Formats are matched exactly, so "rrmmdd" and "MMRR" fail.
  const TCase cases[] = {
      {"250200", "RRMMDD", QDate(2025, 2, 28)},     {"240200", "RRMMDD", QDate(2024, 2, 29)},
      {"000229", "DDMMRR", QDate(2029, 2, 28)},     {"290224", "DDMMRR", QDate(2024, 2, 29)},
      {"31122025", "DDMMRRRR", QDate(2025, 12, 31)}, {"20250431", "RRRRMMDD", QDate()},
      {"21000200", "RRRRMMDD", QDate(2100, 2, 28)}, {"251301", "RRMMDD", QDate()},
      {"250001", "RRMMDD", QDate()},                {"25123", "RRMMDD", QDate()},
      {"2512311", "RRMMDD", QDate()},               {"25-231", "RRMMDD", QDate()},
      {"251231", "rrmmdd", QDate()},                {"251231", "MMRR", QDate()},
  };
  for (const TCase& c : cases) {
    // date starts valid, and a failing case expects QDate(), so a failed parse must reset the date
    // rather than leave it.
    QDate date(2001, 1, 1);
    EXPECT_EQ(ParsePatternDate(U(c.Text), U(c.Format), date), c.Date.isValid()) << c.Text << " " << c.Format;
    EXPECT_EQ(date, c.Date) << c.Text << " " << c.Format;
  }
  for (const char* six : {"RRMMDD", "DDMMRR"}) EXPECT_EQ(PatternDateLength(U(six)), 6);
  for (const char* eight : {"DDMMRRRR", "RRRRMMDD"}) EXPECT_EQ(PatternDateLength(U(eight)), 8);
  // Only the four exact upper-case formats have a length; anything else, even with a trailing
  // space, gives 0.
  for (const char* other : {"", "MMRR", "rrmmdd", "RRMMDD "}) EXPECT_EQ(PatternDateLength(U(other)), 0);
}

TEST(WmsCodeSchemes, KindsAndSymbologiesWithTheirCodesAndCaptions) {
  struct TKind {
    TWmsCodeSchemeKind Kind;
    const char* Caption;
    bool Prefix;
    bool Pattern;
  };
  const TKind kinds[] = {{wcsGtin, "GTIN / EAN", false, false},
                         {wcsGs1, "GS1 (partia, data ważności, ilość)", false, false},
                         {wcsWeight, "Kod wagowy / cenowy (prefiks 20-29)", false, true},
                         {wcsInternal, "Kod wewnętrzny (kod towaru)", true, false},
                         {wcsPattern, "Wzór własny", false, true},
                         {wcsLocation, "Lokalizacja", true, false},
                         {wcsOperator, "Karta operatora", true, false}};
  QStringList captions;
  // Kinds are stored as codes 1..7 in this table's order, and CodeSchemeKindTexts lists the
  // captions in the same order, so index i holds the caption of code i + 1.
  for (int i = 0; i < 7; ++i) {
    const TKind& c = kinds[i];
    EXPECT_EQ(CodeSchemeKindCode(c.Kind), i + 1);
    EXPECT_EQ(CodeSchemeKindOfCode(i + 1), c.Kind);
    EXPECT_EQ(CodeSchemeKindText(c.Kind), U(c.Caption));
    EXPECT_EQ(SchemeKindUsesPrefix(c.Kind), c.Prefix) << c.Caption;
    EXPECT_EQ(SchemeKindUsesPattern(c.Kind), c.Pattern) << c.Caption;
    captions << U(c.Caption);
  }
  EXPECT_EQ(CodeSchemeKindTexts(), captions);
  // Unknown stored codes, whether too small, too large or negative, fall back to wcsGtin.
  for (const int code : {0, 8, -1}) EXPECT_EQ(CodeSchemeKindOfCode(code), wcsGtin) << code;

  struct TBarcode {
    TWmsLabelBarcode Barcode;
    const char* Caption;
    bool Gs1;
  };
  const TBarcode barcodes[] = {{wlbCode128, "Code128 (kod towaru)", false},
                               {wlbEan13, "EAN-13 (GTIN towaru)", false},
                               {wlbGs1_128, "GS1-128 (GTIN lub kod, partia, data ważności, ilość)", true},
                               {wlbGs1DataMatrix, "GS1 DataMatrix (drukowany jako GS1 QR)", true},
                               {wlbQr, "GS1 QR", true}};
  captions.clear();
  for (int i = 0; i < 5; ++i) {
    const TBarcode& c = barcodes[i];
    EXPECT_EQ(LabelBarcodeCode(c.Barcode), i + 1);
    EXPECT_EQ(LabelBarcodeOfCode(i + 1), c.Barcode);
    EXPECT_EQ(LabelBarcodeText(c.Barcode), U(c.Caption));
    EXPECT_EQ(LabelBarcodeIsGs1(c.Barcode), c.Gs1) << c.Caption;
    captions << U(c.Caption);
  }
  EXPECT_EQ(LabelBarcodeTexts(), captions);
  // Unknown barcode codes fall back to wlbCode128.
  for (const int code : {0, 6}) EXPECT_EQ(LabelBarcodeOfCode(code), wlbCode128) << code;
}

TEST(WmsCodeSchemes, Defaults) {
  struct TCase {
    TWmsCodeSchemeKind Kind;
    const char* Pattern;
    int Decimals;
    const char* ExpiryAi;
  };
  const TCase cases[] = {{wcsGtin, "", 0, ""},
                         {wcsGs1, "", 0, "17"},
                         {wcsWeight, "PP KKKKK WWWWW C", 3, ""},
                         {wcsInternal, "", 0, ""},
                         {wcsPattern, "{KOD:6}{PARTIA:8}{WAZNOSC:RRMMDD}", 0, ""},
                         {wcsLocation, "", 0, ""},
                         {wcsOperator, "", 0, ""}};
  for (const TCase& c : cases) {
    // Id, Prefix, Supplier and Version are set to leftover values first, so the checks prove that
    // InitWmsCodeScheme resets them and does not just fill blanks.
    TWmsCodeScheme scheme;
    scheme.Id = 5;
    scheme.Prefix = U("stale");
    scheme.Supplier = TStockParty::Make(3, U("X"), U("1"));
    scheme.Version = 4;
    InitWmsCodeScheme(scheme, 7, c.Kind);
    EXPECT_EQ(scheme.Id, 0);
    EXPECT_EQ(scheme.CompanyId, 7);
    // -1 is the warehouse value that, as SupplierAndApplicability shows, applies to every
    // warehouse.
    EXPECT_EQ(scheme.WarehouseId, -1);
    EXPECT_EQ(scheme.Kind, c.Kind);
    EXPECT_TRUE(scheme.Active);
    EXPECT_EQ(scheme.Name, CodeSchemeKindText(c.Kind));
    EXPECT_EQ(scheme.Pattern, U(c.Pattern));
    EXPECT_EQ(scheme.Decimals, c.Decimals);
    EXPECT_EQ(scheme.ExpiryAi, U(c.ExpiryAi));
    EXPECT_TRUE(scheme.Prefix.isEmpty());
    EXPECT_FALSE(SchemeHasSupplier(scheme));
    EXPECT_EQ(scheme.Version, 0);
    EXPECT_EQ(scheme.Position, 0);
    // Every default but the operator card's (it needs a prefix) is valid.
    EXPECT_EQ(ValidateWmsCodeScheme(scheme).isEmpty(), c.Kind != wcsOperator) << scheme.Name.toStdString();
  }

  TWmsSupplierCode code;
  code.Id = 3;
  code.Code = U("X");
  code.ProductId = 9;
  // Init must clear the product and the code, not only set the company.
  InitWmsSupplierCode(code, 8);
  EXPECT_EQ(code.Id, 0);
  EXPECT_EQ(code.CompanyId, 8);
  EXPECT_EQ(code.ProductId, 0);
  EXPECT_TRUE(code.Code.isEmpty());

  TWmsLabelScheme label;
  label.Id = 2;
  label.Name = U("stale");
  label.IncludeQuantity = true;
  label.IsDefault = true;
  // Init must clear IncludeQuantity and IsDefault. The default GS1-128 label carries code, batch
  // and expiry, listed in that order by LabelSchemeContentText.
  InitWmsLabelScheme(label, 8);
  EXPECT_EQ(label.Id, 0);
  EXPECT_EQ(label.CompanyId, 8);
  EXPECT_TRUE(label.Name.isEmpty());
  EXPECT_EQ(label.Barcode, wlbGs1_128);
  EXPECT_TRUE(label.IncludeCode && label.IncludeBatch && label.IncludeExpiry);
  EXPECT_FALSE(label.IncludeQuantity || label.IsDefault);
  EXPECT_EQ(LabelSchemeContentText(label), U("kod, partia, data ważności"));
}

TEST(WmsCodeSchemes, SupplierAndApplicability) {
  struct TCase {
    int32_t SchemeWarehouse;
    TStockParty SchemeSupplier;
    int32_t Warehouse;
    TStockParty Supplier;
    bool HasSupplier;
    bool Applies;
  };
  // From the table: a scheme warehouse of 0 applies only to warehouse 0, and any negative one
  // applies everywhere. A blank-only supplier counts as none. A supplier is matched by the same
  // nonzero first field, or by the third field ignoring dashes ("123-456-32-18" equals
  // "1234563218"), or by the second field ignoring case and surrounding spaces, Polish letters
  // included. A scheme with a supplier never applies when the supplier is missing, and a warehouse
  // mismatch rules it out even when the supplier matches.
  const TStockParty none;
  const TStockParty byTaxId{0, QString(), U("1234563218")};
  const TCase cases[] = {
      {0, none, 3, none, false, false},
      {0, none, 0, none, false, true},
      {3, none, 3, byTaxId, false, true},
      {-1, none, 7, none, false, true},
      {-5, none, 7, byTaxId, false, true},
      {-1, {0, QString(), U("123-456-32-18")}, 7, byTaxId, true, true},
      {-1, {0, QString(), U("123-456-32-18")}, 7, {0, QString(), U("1234563219")}, true, false},
      {-1, {0, QString(), U("123-456-32-18")}, 7, none, true, false},
      {-1, {0, U("   "), QString()}, 7, none, false, true},
      {-1, {0, U(" \t"), U(" ")}, 7, byTaxId, false, true},
      {-1, {4, QString(), QString()}, 7, {4, U("Inna nazwa"), QString()}, true, true},
      {-1, {4, QString(), QString()}, 7, none, true, false},
      {-1, {0, U("Hurtownia Łódź"), QString()}, 7, {9, U(" hurtownia łódź "), QString()}, true, true},
      {-1, {0, U("Hurtownia"), QString()}, 7, {9, U("Inna"), QString()}, true, false},
      {2, {0, U("Hurtownia"), QString()}, 7, {9, U("Hurtownia"), QString()}, true, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    TWmsCodeScheme scheme;
    InitWmsCodeScheme(scheme, 1, wcsGtin);
    scheme.WarehouseId = c.SchemeWarehouse;
    scheme.Supplier = c.SchemeSupplier;
    EXPECT_EQ(SchemeHasSupplier(scheme), c.HasSupplier) << i;
    EXPECT_EQ(SchemeAppliesTo(scheme, c.Warehouse, c.Supplier), c.Applies) << i;
  }
}

TEST(WmsCodeSchemes, ValidationInOrder) {
  using TChange = void (*)(TWmsCodeScheme&);
  struct TCase {
    TWmsCodeSchemeKind Kind;
    TChange Change;
    const char* Message;
  };
  // Each case changes one or two fields of a valid default. Name and prefix limits count after
  // trimming, but ExpiryAi is not trimmed (" 17" fails). With two faults only the first in check
  // order is reported: the name before the prefix, and the weight pattern's missing K before the
  // invalid 9 decimals. An internal scheme ignores its pattern.
  const TCase cases[] = {
      {wcsGtin, [](TWmsCodeScheme& s) { s.Name = U(" \t "); }, "Podaj nazwę schematu kodów."},
      {wcsGtin, [](TWmsCodeScheme& s) { s.Name = U("  ") + Chars(100) + U("  "); }, ""},
      {wcsGtin, [](TWmsCodeScheme& s) { s.Name = Chars(101); }, "Nazwa schematu może mieć najwyżej 100 znaków."},
      {wcsInternal, [](TWmsCodeScheme& s) { s.Prefix = U(" ") + Chars(20); }, ""},
      {wcsInternal, [](TWmsCodeScheme& s) { s.Prefix = Chars(21); }, "Prefiks może mieć najwyżej 20 znaków."},
      {wcsGtin, [](TWmsCodeScheme& s) { s.Pattern = Chars(200); }, ""},
      {wcsGtin, [](TWmsCodeScheme& s) { s.Pattern = Chars(201); }, "Wzór może mieć najwyżej 200 znaków."},
      {wcsGtin, [](TWmsCodeScheme& s) { s.Description = Chars(500); }, ""},
      {wcsGtin, [](TWmsCodeScheme& s) { s.Description = Chars(501); },
       "Opis schematu może mieć najwyżej 500 znaków."},
      {wcsGtin,
       [](TWmsCodeScheme& s) {
         s.Name = Chars(101);
         s.Prefix = Chars(21);
       },
       "Nazwa schematu może mieć najwyżej 100 znaków."},
      {wcsGs1, [](TWmsCodeScheme& s) { s.ExpiryAi = U("15"); }, ""},
      {wcsGs1, [](TWmsCodeScheme& s) { s.ExpiryAi = U(" 17"); },
       "Data ważności w kodzie GS1: AI 17 (termin ważności) albo 15 (data minimalnej trwałości)."},
      {wcsGs1, [](TWmsCodeScheme& s) { s.ExpiryAi = U("11"); },
       "Data ważności w kodzie GS1: AI 17 (termin ważności) albo 15 (data minimalnej trwałości)."},
      {wcsWeight, [](TWmsCodeScheme& s) { s.Decimals = 5; }, "Kod wagowy: od 0 do 4 miejsc dziesiętnych."},
      {wcsWeight, [](TWmsCodeScheme& s) { s.Decimals = -1; }, "Kod wagowy: od 0 do 4 miejsc dziesiętnych."},
      {wcsWeight, [](TWmsCodeScheme& s) { s.Decimals = 0; }, ""},
      {wcsWeight, [](TWmsCodeScheme& s) { s.Pattern.clear(); }, ""},
      {wcsWeight, [](TWmsCodeScheme& s) { s.Pattern = U("XP KKKKK WWWWW C"); },
       "Kod wagowy zaczyna się prefiksem 20-29 (P albo 2 na początku wzoru)."},
      {wcsWeight,
       [](TWmsCodeScheme& s) {
         s.Pattern = U("PPWWWWWWWWWWC");
         s.Decimals = 9;
       },
       "Wzór kodu wagowego musi zawierać kod towaru (K)."},
      {wcsPattern, [](TWmsCodeScheme& s) { s.Pattern = U("{KOD}{PARTIA}"); },
       "Wzór: dwa pola bez długości obok siebie - rozdziel je tekstem stałym albo podaj długość."},
      {wcsPattern, [](TWmsCodeScheme& s) { s.Pattern.clear(); },
       "Podaj wzór kodu, np. {KOD:6}{PARTIA:8}{WAZNOSC:RRMMDD}."},
      {wcsOperator, [](TWmsCodeScheme& s) { s.Prefix = U("   "); },
       "Karta operatora: podaj prefiks kodu karty (np. OP:), żeby kodu karty nie pomylić z towarem."},
      {wcsOperator, [](TWmsCodeScheme& s) { s.Prefix = U("OP:"); }, ""},
      {wcsLocation, [](TWmsCodeScheme& s) { s.Prefix.clear(); }, ""},
      {wcsInternal, [](TWmsCodeScheme& s) { s.Pattern = U("{DATA}"); }, ""},
  };
  // A fresh default per case keeps the changes from leaking between cases.
  for (size_t i = 0; i < std::size(cases); ++i) {
    TWmsCodeScheme scheme;
    InitWmsCodeScheme(scheme, 1, cases[i].Kind);
    cases[i].Change(scheme);
    EXPECT_EQ(ValidateWmsCodeScheme(scheme), U(cases[i].Message)) << i;
  }
}

TEST(WmsCodeSchemes, SupplierCodeAndLabelValidation) {
  struct TCodeCase {
    int32_t ProductId;
    QString Code;
    const char* Message;
  };
  // The product is checked before the code, and the 50-character limit counts after trimming, as "
  // " + 50 + " " shows.
  const TCodeCase codes[] = {{0, U("A"), "Wybierz towar."},
                             {1, U(" \t"), "Podaj kod."},
                             {1, U(" ") + Chars(50) + U(" "), ""},
                             {1, Chars(51), "Kod może mieć najwyżej 50 znaków."}};
  for (const TCodeCase& c : codes) {
    TWmsSupplierCode code;
    InitWmsSupplierCode(code, 1);
    code.ProductId = c.ProductId;
    code.Code = c.Code;
    EXPECT_EQ(ValidateWmsSupplierCode(code), U(c.Message)) << c.Code.toStdString();
  }

  struct TLabelCase {
    QString Name;
    TWmsLabelBarcode Barcode;
    bool Code, Batch, Expiry, Quantity;
    const char* Message;
    const char* Content;
  };
  // EAN-13 and Code128 labels must include the code, and the GS1 symbologies need only one item of
  // any kind. LabelSchemeContentText lists the ticked items in the fixed order code, batch,
  // expiry, quantity, even for a label that fails validation.
  const TLabelCase labels[] = {
      {U(" "), wlbQr, true, false, false, false, "Podaj nazwę schematu etykiety.", "kod"},
      {Chars(100), wlbQr, true, false, false, false, "", "kod"},
      {Chars(101), wlbQr, true, false, false, false, "Nazwa schematu etykiety może mieć najwyżej 100 znaków.", "kod"},
      {U("E"), wlbQr, false, false, false, false,
       "Zaznacz co najmniej jedną daną etykiety (kod, partia, data ważności, ilość).", ""},
      {U("E"), wlbEan13, false, true, false, false, "EAN-13 (GTIN towaru) zawiera tylko kod towaru - zaznacz „Kod”.",
       "partia"},
      {U("E"), wlbCode128, false, false, true, true,
       "Code128 (kod towaru) zawiera tylko kod towaru - zaznacz „Kod”.", "data ważności, ilość"},
      {U("E"), wlbQr, false, true, false, false, "", "partia"},
      {U("E"), wlbGs1DataMatrix, false, false, false, true, "", "ilość"},
      {U("E"), wlbEan13, true, true, true, true, "", "kod, partia, data ważności, ilość"},
  };
  for (const TLabelCase& c : labels) {
    TWmsLabelScheme label;
    InitWmsLabelScheme(label, 1);
    label.Name = c.Name;
    label.Barcode = c.Barcode;
    label.IncludeCode = c.Code;
    label.IncludeBatch = c.Batch;
    label.IncludeExpiry = c.Expiry;
    label.IncludeQuantity = c.Quantity;
    EXPECT_EQ(ValidateWmsLabelScheme(label), U(c.Message)) << c.Message;
    EXPECT_EQ(LabelSchemeContentText(label), U(c.Content)) << c.Content;
  }
}

TEST(WmsCodeSchemes, ArrayHelpers) {
  TWmsCodeSchemes schemes;
  for (const int32_t id : {4, 8, 15}) {
    TWmsCodeScheme scheme;
    InitWmsCodeScheme(scheme, 1, wcsGtin);
    scheme.Id = id;
    schemes.append(scheme);
  }
  EXPECT_EQ(IndexOfWmsCodeScheme(schemes, 8), 1);
  EXPECT_EQ(IndexOfWmsCodeScheme(schemes, 16), -1);
  // Both an index one past the end and a negative index throw EArgumentOutOfRangeException, whose
  // message names the valid range 0..2.
  for (const int index : {3, -1}) {
    try {
      DeleteWmsCodeSchemeAt(schemes, index);
      ADD_FAILURE() << index;
    } catch (const EArgumentOutOfRangeException& AError) {
      EXPECT_EQ(QString::fromUtf8(AError.what()),
                QString::fromUtf8("Indeks %1 poza zakresem tablicy (0..2).").arg(index));
    }
  }
  // A refused delete leaves the array unchanged.
  EXPECT_EQ(schemes.size(), 3);
  DeleteWmsCodeSchemeAt(schemes, 1);
  ASSERT_EQ(schemes.size(), 2);
  // After removing index 1, the later element moves down, so id 15 sits at index 1.
  EXPECT_EQ(schemes[1].Id, 15);
  TWmsCodeSchemes empty;
  // An empty array has no valid index, so even 0 throws.
  EXPECT_THROW(DeleteWmsCodeSchemeAt(empty, 0), EArgumentOutOfRangeException);

  // Entries made by the size constructor are left as constructed; only the one given an Id is
  // found, and searching for 0 in labels finds nothing because its only entry was given Id 2.
  TWmsSupplierCodes codes(2);
  codes[1].Id = 6;
  EXPECT_EQ(IndexOfWmsSupplierCode(codes, 6), 1);
  EXPECT_EQ(IndexOfWmsSupplierCode(codes, 7), -1);
  TWmsLabelSchemes labels(1);
  labels[0].Id = 2;
  EXPECT_EQ(IndexOfWmsLabelScheme(labels, 2), 0);
  EXPECT_EQ(IndexOfWmsLabelScheme(labels, 0), -1);
}

} // namespace
