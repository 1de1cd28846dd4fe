// Recognition of scanned codes over a lookup of fixed answers: the stages, their order, the candidates
// and the description of a result.
#include "wms/uWmsCode.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "wms/uWms.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QMap>

namespace {

// U turns a UTF-8 literal into a QString, so that Polish text in the expectations compares equal
// to the text the library builds.
QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }
// C parses the decimal text with rndExact, so "12" and "1.25" give exact factors and quantities
// for comparison.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndExact); }
// GS holds the GS1 separator character. A code that starts with it is taken as a GS1 element
// string: GS + "0105901234123457" is found as product 1, while the same digits without it are an
// unknown code.
const QString GS(Gs1Separator);

// THit is one table answer. A key that is missing yields a default THit whose Id of 0 is read as
// "not found".
struct THit {
  int32_t Id = 0;
  QString Text; // a unit name, or a location's own code
};

// Answers from tables; product codes and locations without regard to case, as the store compares them.
class TFakeLookup : public IWmsCodeLookup {
public:
  // Keys must be upper case, because FindLocation upper-cases the scanned text before it looks it
  // up.
  QHash<QString, THit> Locations;
  // Codes is also searched with upper-cased text, and the product id 0 that QHash::value gives for
  // a missing key means "not found".
  QHash<QString, int32_t> Codes; // product code -> product (base unit)
  // Gtins is searched with the exact text, without any change of case.
  QHash<QString, THit> Gtins;    // GTIN -> product and unit
  QHash<QString, THit> Supplier; // supplier code -> product and unit
  // Factors is keyed by product and unit name. A pair that is missing gives a default Currency,
  // the same value the catalogue stores for a factor-0 unit.
  QMap<std::pair<int32_t, QString>, Currency> Factors;

  // The location is found without regard to case: "lok-a1" with the prefix "LOK-" removed becomes
  // "A1" and finds location 8.
  bool FindLocation(const QString& ACode, int32_t& AId, QString& ACodeOut) override {
    return Answer(Locations, ACode.toUpper(), AId, ACodeOut);
  }
  // Clearing the unit makes a match on a product code always mean the product's base unit.
  bool FindProductByCode(const QString& ACode, int32_t& AId, QString& AUnit) override {
    AUnit.clear();
    AId = Codes.value(ACode.toUpper());
    return AId != 0;
  }
  bool FindProductByGtin(const QString& AGtin, int32_t& AId, QString& AUnit) override {
    return Answer(Gtins, AGtin, AId, AUnit);
  }
  // The GTIN table is tried first and then the product codes. A code present in both tables is
  // therefore taken as a GTIN.
  bool FindProductByBarcode(const QString& ACode, int32_t& AId, QString& AUnit) override {
    return Answer(Gtins, ACode, AId, AUnit) || FindProductByCode(ACode, AId, AUnit);
  }
  bool FindSupplierCode(const QString& ACode, int32_t& AId, QString& AUnit) override {
    return Answer(Supplier, ACode, AId, AUnit);
  }
  // An empty unit is the base unit, with factor 1. Any other unit gets its factor from the table.
  Currency UnitFactor(int32_t AId, const QString& AUnit) override {
    if (AUnit.isEmpty()) return Currency::FromInt(1);
    return Factors.value({AId, AUnit});
  }

private:
  // Answer copies the hit into the outputs even when nothing is found, so a miss leaves an id of 0
  // and empty text in place of the caller's old values.
  bool Answer(const QHash<QString, THit>& ATable, const QString& AKey, int32_t& AId, QString& AText) {
    const THit hit = ATable.value(AKey);
    AId = hit.Id;
    AText = hit.Text;
    return hit.Id != 0;
  }
};

// UnknownGtin is absent from Gtins. Element strings built with it fail to find a product in the
// GS1 stage, while their raw forms are keys of the supplier table.
const QString UnknownGtin = QStringLiteral("09876543210982");

// P1 milk (GTIN 5901234123457, carton of 12 with its own GTIN, a pack of factor 0), P2 and P3 weighed
// goods, P4 a GTIN-8 item, P5 cheese whose GTIN is also a location's code, P6 an item found by AI 240.
TFakeLookup Catalogue() {
  // Catalogue builds a new lookup, and each case gets its own copy.
  TFakeLookup lookup;
  // "DOST-1" is both a product code and a supplier code, so it yields two candidates. The weight
  // codes find "12345" directly and find "123" once the leading zeros are dropped.
  lookup.Codes = {{QStringLiteral("MLEKO"), 1}, {QStringLiteral("DOST-1"), 1}, {QStringLiteral("12345"), 2},
                  {QStringLiteral("123"), 3}, {QStringLiteral("SER"), 5}, {QStringLiteral("ABC240"), 6}};
  // The 14-digit GTIN names product 1 in the unit "karton". That unit's factor is 12, so a scan of
  // it carries factor 12.
  lookup.Gtins = {{QStringLiteral("5901234123457"), {1, QString()}},
                  {QStringLiteral("15901234123454"), {1, U("karton")}},
                  {QStringLiteral("12345670"), {4, QString()}},
                  {QStringLiteral("4006381333931"), {5, QString()}}};
  // "zgrzewka" has factor 0. Recognition drops such a unit and reports the base unit with factor
  // 1.
  lookup.Factors = {{{1, U("karton")}, C("12")}, {{1, U("zgrzewka")}, Currency()}};
  // The first key is also P5's GTIN. Recognition returns the location first, with two candidates.
  lookup.Locations = {{QStringLiteral("4006381333931"), {7, QStringLiteral("A-01-01")}},
                      {QStringLiteral("A1"), {8, QStringLiteral("A1")}},
                      {QStringLiteral("LOK-B2"), {9, QStringLiteral("LOK-B2")}}};
  // The two raw element strings are supplier codes. Only the unmarked one is found this way,
  // because a string marked with "]C1" stops in the GS1 stage.
  lookup.Supplier = {{QStringLiteral("DOST-1"), {1, U("karton")}},
                     {QStringLiteral("DOST-0"), {1, U("zgrzewka")}},
                     {QStringLiteral("]C101") + UnknownGtin + QStringLiteral("10LOT1"), {5, QString()}},
                     {QStringLiteral("01") + UnknownGtin + QStringLiteral("10LOT1"), {5, QString()}}};
  return lookup;
}

// Scheme calls InitWmsCodeScheme with 1 and the kind, then sets the name, prefix and active flag.
// It serves as a shorthand for building the scheme lists of the cases.
TWmsCodeScheme Scheme(TWmsCodeSchemeKind AKind, const char* AName, const char* APrefix = "", bool AActive = true) {
  TWmsCodeScheme scheme;
  InitWmsCodeScheme(scheme, 1, AKind);
  scheme.Name = U(AName);
  scheme.Prefix = U(APrefix);
  scheme.Active = AActive;
  return scheme;
}

// "1.25", "12": four decimals without the trailing zeros.
QString Amount(Currency AValue) {
  // Trailing zeros come off, and then a bare dot: "1.2500" becomes "1.25", "12.0000" becomes "12"
  // and "0.0000" becomes "0".
  QString text = AValue.ToString(Currency::Decimals, rndExact);
  while (text.endsWith(u'0')) text.chop(1);
  if (text.endsWith(u'.')) text.chop(1);
  return text;
}

// Every field that recognition fills, "-" for the empty ones.
QString Described(const TWmsCodeRecognition& A) {
  // Described lists the fields in the order of TCase::Expected, joined by "|", so one string
  // compares the whole result.
  const TWmsScanResult& s = A.Scan;
  auto or_ = [](const QString& AText) { return AText.isEmpty() ? QStringLiteral("-") : AText; };
  // Kinds is indexed by the numeric value of s.Kind, so its order must follow the order of that
  // enumeration.
  static const char* const Kinds[] = {"unknown", "product", "location", "operator"};
  QStringList parts{QString::fromLatin1(Kinds[s.Kind]), QString::number(s.ProductId), or_(s.UnitName),
                    Amount(s.Factor), Amount(s.Quantity), or_(s.Batch),
                    s.Expiry.isValid() ? s.Expiry.toString(Qt::ISODate) : QStringLiteral("-"),
                    QString::number(s.LocationId), or_(s.OperatorCode), or_(s.SchemeName),
                    QString::number(s.CandidateCount), QString::number(A.Candidates.size()),
                    QString::number(A.SchemeKind), or_(s.Reason)};
  return parts.join(u'|');
}

TEST(WmsCodeRecognition, StagesAndCandidates) {
  // unknownGs1 is the reason expected for a GS1 string whose GTIN is not in the Gtins table.
  const QString unknownGs1 = Format(U("Kod GS1: nie ma w kartotece towaru o GTIN %s."), UnknownGtin);
  // This GS1 scheme takes the expiry from AI 15. With both 17 and 15 present it reports the 15
  // date, while the built-in GS1 stage reports the 17 date.
  TWmsCodeScheme gs1With15 = Scheme(wcsGs1, "GS1 z datą 15");
  gs1With15.ExpiryAi = QStringLiteral("15");
  TWmsCodeScheme weight = Scheme(wcsWeight, "Waga");
  // With an empty scheme list only the built-in stages run: GS1, location, then catalogue.
  const TWmsCodeSchemes none;

  struct TCase {
    QString Code;
    TWmsCodeSchemes Schemes;
    const char* Expected; // kind|product|unit|factor|quantity|batch|expiry|location|operator|scheme|count|
                          // candidates|scheme kind|reason
  };
  // Worked case: "(01)15901234123454(3103)001250(37)5" reads AI 3103 as a net weight with three
  // decimals, 001250 gives 1.250, and the quantity becomes 1.25 in the base unit with factor 1,
  // not 5 cartons. In the weight cases, "2000123001500" finds product 3 only after "00123" loses
  // its zeros.
  const TCase cases[] = {
      // A location's code that is an item's GTIN too: the location first.
      {QStringLiteral("4006381333931"), none, "location|0|-|1|0|-|-|7|-|Lokalizacja|2|2|5|-"},
      // Marked element strings answer in the GS1 stage, also when they fail.
      {QStringLiteral("]C101") + UnknownGtin + QStringLiteral("10LOT1"), none, nullptr},
      {QStringLiteral("01") + UnknownGtin + QStringLiteral("10LOT1"), none, "product|5|-|1|0|-|-|0|-|Kod dostawcy|1|1|3|-"},
      {GS + QStringLiteral("0105901234123457"), none, "product|1|-|1|0|-|-|0|-|GS1|1|1|1|-"},
      {GS + QStringLiteral("0105901234123457"), {Scheme(wcsGs1, "Stary GS1", "", false)},
       "product|1|-|1|0|-|-|0|-|GS1|1|1|1|-"},
      {QStringLiteral("0105901234123457"), none,
       "unknown|0|-|0|0|-|-|0|-|-|0|0|0|Nieznany kod 0105901234123457 - nie pasuje do żadnego schematu, lokalizacji ani "
       "towaru."},
      {QStringLiteral("(240)ABC240(10)X"), none, "product|6|-|1|0|X|-|0|-|GS1|1|1|1|-"},
      {QStringLiteral("(240)NOPE"), none, "unknown|0|-|0|0|-|-|0|-|-|0|0|1|Kod GS1: nie ma w kartotece towaru o kodzie NOPE."},
      {QStringLiteral("(10)ABC(17)261231"), none,
       "unknown|0|-|0|0|-|-|0|-|-|0|0|1|Kod GS1 bez GTIN (01 / 02) ani kodu towaru (240)."},
      // 02 before 01; a net weight counts in the base unit; 37 in the GTIN's unit; a 37 that is no
      // number is not replaced by 30.
      {QStringLiteral("(01)") + UnknownGtin + QStringLiteral("(02)15901234123454(37)5"), none,
       "product|1|karton|12|5|-|-|0|-|GS1|1|1|1|-"},
      {QStringLiteral("(01)15901234123454(3103)001250(37)5"), none, "product|1|-|1|1.25|-|-|0|-|GS1|1|1|1|-"},
      {QStringLiteral("(01)15901234123454(37)5A(30)7"), none, "product|1|karton|12|0|-|-|0|-|GS1|1|1|1|-"},
      {QStringLiteral("(01)15901234123454(30)7"), none, "product|1|karton|12|7|-|-|0|-|GS1|1|1|1|-"},
      // Expiry: the date AI, else the other one.
      {QStringLiteral("(01)05901234123457(15)261231(10) L1 "), none, "product|1|-|1|0|L1|2026-12-31|0|-|GS1|1|1|1|-"},
      {QStringLiteral("(01)05901234123457(17)270101(15)261231"), {gs1With15},
       "product|1|-|1|0|-|2026-12-31|0|-|GS1 z datą 15|1|1|1|-"},
      {QStringLiteral("(01)05901234123457(17)270101(15)261231"), none, "product|1|-|1|0|-|2027-01-01|0|-|GS1|1|1|1|-"},
      {QStringLiteral("(01)05901234123457(17)271301(15)261231"), none, "product|1|-|1|0|-|2026-12-31|0|-|GS1|1|1|1|-"},
      // A GTIN-14 of zeros in front finds the GTIN-8 through its variants.
      {QStringLiteral("00000012345670"), none, "product|4|-|1|0|-|-|0|-|-|1|1|0|-"},
      // Two schemes, one product in one unit: one candidate; in two units: two.
      {QStringLiteral("MLEKO"), {Scheme(wcsInternal, "Wewn. 1"), Scheme(wcsInternal, "Wewn. 2")},
       "product|1|-|1|0|-|-|0|-|Wewn. 1|1|1|3|-"},
      {QStringLiteral("DOST-1"), {Scheme(wcsInternal, "Wewn.")}, "product|1|-|1|0|-|-|0|-|Wewn.|2|2|3|-"},
      {QStringLiteral("5901234123457"), {Scheme(wcsGtin, "EAN")}, "product|1|-|1|0|-|-|0|-|EAN|1|1|0|-"},
      {QStringLiteral("15901234123454"), {Scheme(wcsGtin, "EAN")}, "product|1|karton|12|0|-|-|0|-|EAN|1|1|0|-"},
      // Weight codes: the base unit, leading zeros of the product code tried away.
      {QStringLiteral("2012345001503"), {weight}, "product|2|-|1|0.15|-|-|0|-|Waga|1|1|2|-"},
      {QStringLiteral("2000123001500"), {weight}, "product|3|-|1|0.15|-|-|0|-|Waga|1|1|2|-"},
      {QStringLiteral("SZT:mleko"), {Scheme(wcsInternal, "Sztuki", "szt:")}, "product|1|-|1|0|-|-|0|-|Sztuki|1|1|3|-"},
      // Operator cards; an inactive scheme is never tried.
      {QStringLiteral("op: 1234"), {Scheme(wcsOperator, "Karta", "OP:")}, "operator|0|-|1|0|-|-|0|1234|Karta|1|1|6|-"},
      {QStringLiteral("OP:"), {Scheme(wcsOperator, "Karta", "OP:")},
       "unknown|0|-|0|0|-|-|0|-|-|0|0|0|Nieznany kod OP: - nie pasuje do żadnego schematu, lokalizacji ani towaru."},
      {QStringLiteral("op: 1234"), {Scheme(wcsOperator, "Karta", "OP:", false)},
       "unknown|0|-|0|0|-|-|0|-|-|0|0|0|Nieznany kod op: 1234 - nie pasuje do żadnego schematu, lokalizacji ani "
       "towaru."},
      // Location schemes: a prefix whose location is missing lets the next one try, then the plain stage.
      {QStringLiteral("lok-a1"), {Scheme(wcsLocation, "L-A", "LOK-A"), Scheme(wcsLocation, "L", "LOK-")},
       "location|0|-|1|0|-|-|8|-|L|1|1|5|-"},
      {QStringLiteral("LOK-A1"), {Scheme(wcsLocation, "L", "LOK-", false)},
       "unknown|0|-|0|0|-|-|0|-|-|0|0|0|Nieznany kod LOK-A1 - nie pasuje do żadnego schematu, lokalizacji ani towaru."},
      {QStringLiteral("LOK-B2"), {Scheme(wcsLocation, "L-A", "LOK-A"), Scheme(wcsLocation, "L", "LOK-")},
       "location|0|-|1|0|-|-|9|-|Lokalizacja|1|1|5|-"},
      // The catalogue: GTIN or internal; a supplier code; a unit of factor 0 dropped.
      {QStringLiteral("MLEKO"), none, "product|1|-|1|0|-|-|0|-|-|1|1|3|-"},
      {QStringLiteral("DOST-1"), none, "product|1|karton|12|0|-|-|0|-|Kod dostawcy|2|2|3|-"},
      {QStringLiteral(" DOST-0\t"), none, "product|1|-|1|0|-|-|0|-|Kod dostawcy|1|1|3|-"},
      {QStringLiteral("XYZ"), none,
       "unknown|0|-|0|0|-|-|0|-|-|0|0|0|Nieznany kod XYZ - nie pasuje do żadnego schematu, lokalizacji ani towaru."},
  };
  // Each case runs on a new catalogue. The reported code must equal the input after TrimControl,
  // so " DOST-0\t" is reported as "DOST-0".
  for (const TCase& c : cases) {
    TFakeLookup lookup = Catalogue();
    const TWmsCodeRecognition recognition = TWmsCodeRecognizer::Recognize(c.Code, c.Schemes, &lookup);
    EXPECT_EQ(recognition.Scan.Code, TrimControl(c.Code)) << c.Code.toStdString();
    // A null Expected stands for an unknown GS1 result: scheme kind 1, no candidates, and
    // unknownGs1 as the reason.
    const QString expected = c.Expected ? U(c.Expected)
                                        : QStringLiteral("unknown|0|-|0|0|-|-|0|-|-|0|0|1|") + unknownGs1;
    EXPECT_EQ(Described(recognition).toStdString(), expected.toStdString()) << c.Code.toStdString();
  }

  // The unmarked string that matches nothing else ends with the GS1 reason.
  TFakeLookup lookup = Catalogue();
  // With "LOT2" the unmarked string is no supplier code either. After every stage fails, it keeps
  // the GS1 reason and the scheme kind wcsGtin.
  const TWmsCodeRecognition unmarked =
      TWmsCodeRecognizer::Recognize(QStringLiteral("01") + UnknownGtin + QStringLiteral("10LOT2"), none, &lookup);
  EXPECT_EQ(unmarked.Scan.Reason, unknownGs1);
  EXPECT_EQ(unmarked.SchemeKind, wcsGtin);
  // The elements of a string that parsed; the location candidate's description.
  const TWmsCodeRecognition marked = TWmsCodeRecognizer::Recognize(
      QStringLiteral("]C101") + UnknownGtin + QStringLiteral("10LOT1"), none, &lookup);
  // The marked string still parses into two elements, 01 and 10, even though no product is found.
  // The second element holds the batch "LOT1".
  ASSERT_EQ(marked.Elements.size(), 2);
  EXPECT_EQ(marked.Elements[1].Value, QStringLiteral("LOT1"));
  // Candidates[0] is the location and Candidates[1] is product 5. ScanResultText names one other
  // candidate, the count minus one.
  const TWmsCodeRecognition both = TWmsCodeRecognizer::Recognize(QStringLiteral("4006381333931"), none, &lookup);
  EXPECT_EQ(both.Candidates[1].ProductId, 5);
  EXPECT_EQ(ScanResultText(both.Scan),
            U("Lokalizacja A-01-01 (schemat: Lokalizacja); kod pasuje też do 1 innych - wybierz właściwy."));
}

TEST(WmsCodeRecognition, BlankCodesAndAMissingLookup) {
  // Empty, space-only and control-only codes all give "Pusty kod." and an empty code with a null
  // lookup, so the blank check runs before the lookup is required.
  for (const char* blank : {"", "   ", "\t\r\n"}) {
    const TWmsCodeRecognition recognition = TWmsCodeRecognizer::Recognize(U(blank), {}, nullptr);
    EXPECT_EQ(recognition.Scan.Kind, wskUnknown);
    EXPECT_EQ(recognition.Scan.Reason, U("Pusty kod."));
    EXPECT_EQ(recognition.Scan.Code, QString());
  }
  // A code that is not blank with a null lookup must throw EArgumentNilException. Reaching the
  // next line is reported as a failure.
  try {
    TWmsCodeRecognizer::Recognize(QStringLiteral("MLEKO"), {}, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EArgumentNilException& E) {
    EXPECT_EQ(E.Message(), U("Rozpoznanie kodu wymaga wyszukiwania towarów i lokalizacji."));
  }
}

TEST(WmsCodeRecognition, ProductScansAndTheirUnits) {
  TFakeLookup lookup = Catalogue();
  struct TCase {
    const char* Unit;
    const char* ExpectedUnit;
    const char* Factor;
  };
  // An empty unit and "karton" are kept. "zgrzewka" (factor 0) and "paleta" (no factor in the
  // table) both fall back to the base unit with factor 1.
  for (const TCase& c : {TCase{"", "", "1"}, TCase{"karton", "karton", "12"}, TCase{"zgrzewka", "", "1"},
                         TCase{"paleta", "", "1"}}) {
    const TWmsScanResult scan = MakeProductScan(lookup, QStringLiteral("X"), QStringLiteral("S"), 1, U(c.Unit));
    EXPECT_EQ(scan.Kind, wskProduct);
    EXPECT_EQ(scan.UnitName, U(c.ExpectedUnit)) << c.Unit;
    EXPECT_EQ(scan.Factor, C(c.Factor)) << c.Unit;
  }
  // result starts as a product so that the test shows a failed MatchCodeScheme resetting Kind to
  // wskUnknown.
  TWmsScanResult result;
  result.Kind = wskProduct;
  EXPECT_FALSE(MatchCodeScheme(Scheme(wcsGs1, "GS1"), QStringLiteral("(01)05901234123457"), lookup, result));
  // The prefix "A" leaves "1", which is not a location, so the location scheme fails.
  EXPECT_FALSE(MatchCodeScheme(Scheme(wcsLocation, "L", "A"), QStringLiteral("A1"), lookup, result));
  EXPECT_EQ(result.Kind, wskUnknown);
}

// The description is built only from fields that are filled. CandidateCount 3 adds "2 innych", a
// count of 1 adds nothing, and a reason is followed by its scheme name.
TEST(WmsCodeRecognition, DescriptionOfAResult) {
  TWmsScanResult product;
  product.Kind = wskProduct;
  product.ProductId = 12;
  TWmsScanResult full = product;
  full.UnitName = U("karton");
  full.Factor = C("12");
  full.Quantity = C("3");
  full.Batch = QStringLiteral("L7");
  full.SchemeName = QStringLiteral("GS1");
  full.CandidateCount = 3;
  TWmsScanResult location;
  location.Kind = wskLocation;
  location.LocationCode = QStringLiteral("A-01");
  TWmsScanResult card;
  card.Kind = wskOperator;
  card.OperatorCode = QStringLiteral("1234");
  card.CandidateCount = 1;
  TWmsScanResult unknown;
  TWmsScanResult reason;
  reason.Reason = U("Pusty kod.");
  reason.SchemeName = QStringLiteral("X");

  EXPECT_EQ(ScanResultText(product), U("Towar (id 12)"));
  EXPECT_EQ(ScanResultText(full), U("Towar (id 12), jednostka karton ×12, ilość 3, partia L7 (schemat: GS1); kod "
                                    "pasuje też do 2 innych - wybierz właściwy."));
  EXPECT_EQ(ScanResultText(location), U("Lokalizacja A-01"));
  EXPECT_EQ(ScanResultText(card), U("Karta operatora 1234"));
  EXPECT_EQ(ScanResultText(unknown), U("Nieznany kod."));
  EXPECT_EQ(ScanResultText(reason), U("Pusty kod. (schemat: X)"));
  full.Batch.clear();
  full.Expiry = QDate(2026, 12, 31);
  full.CandidateCount = 1;
  // With no batch and an expiry, the batch part comes from BatchText, so this expectation follows
  // whatever format BatchText uses.
  EXPECT_EQ(ScanResultText(full), U("Towar (id 12), jednostka karton ×12, ilość 3, partia ") +
                                      BatchText(QString(), full.Expiry) + QStringLiteral(" (schemat: GS1)"));
}

} // namespace
