// GS1 element strings and GTINs, and weight codes: the rules as tables of cases.
#include "wms/uWmsCode.h"

#include <gtest/gtest.h>

namespace {

QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }
// Parses decimal text exactly, for comparing Currency results.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndExact); }
const QString GS(Gs1Separator);

// "ai=value|ai=value" of the elements.
QString Listed(const TWmsGs1Elements& AElements) {
  // Joins the parsed elements in order, so a whole parse result compares as one string.
  QStringList items;
  for (const TWmsGs1Element& element : AElements) items << element.Ai + u'=' + element.Value;
  return items.join(u'|');
}

TEST(WmsGs1, DigitsAndGtins) {
  // Only ASCII 0-9 counts. Empty text, signs, spaces, Arabic-Indic digits and full-width digits
  // are all rejected.
  for (const char* digits : {"0", "0123456789"}) EXPECT_TRUE(IsAllDigits(U(digits))) << digits;
  for (const char* other : {"", " 1", "1 ", "+1", "-1", "1a", "١٢", "１"}) EXPECT_FALSE(IsAllDigits(U(other))) << other;

  // Check digits follow the GS1 rule of weighting digits 3 and 1 from the right: for 590123412345
  // the sum is 83, so the digit is 7. Because the weighting starts from the right, a leading zero
  // leaves the digit unchanged. A non-digit gives -1.
  EXPECT_EQ(GtinCheckDigit(U("590123412345")), 7);
  EXPECT_EQ(GtinCheckDigit(U("1234567")), 0);
  EXPECT_EQ(GtinCheckDigit(U("0590123412345")), 7);
  EXPECT_EQ(GtinCheckDigit(U("59012341234X")), -1);

  // Valid codes have 8, 12, 13 or 14 digits and a correct check digit. Surrounding whitespace and
  // a leading group separator are ignored, but inner spaces and other lengths, such as ten digits,
  // are rejected.
  for (const char* gtin : {"5901234123457", "12345670", "05901234123457", "036000291452", " 5901234123457\t",
                           "\x1d" "5901234123457"})
    EXPECT_TRUE(IsGtinCode(U(gtin))) << gtin;
  for (const char* other : {"5901234123458", "1234567890", "590123412345X", "", "   ", "59012341234570",
                            "12345671", "0000000000", "590 1234123457"})
    EXPECT_FALSE(IsGtinCode(U(other))) << other;
}

TEST(WmsGs1, GtinVariants) {
  struct TCase {
    const char* Code;
    QStringList Variants;
  };
  // A 14-digit code yields itself plus each shorter 13-, 12- and 8-digit form reached by dropping
  // only leading zeros. For example, 05901234123457 loses one zero for its 13-digit form, but a
  // 12-digit form would drop the 5, so the list stops there. Codes without leading zeros, with
  // non-digits, or empty come back alone and trimmed.
  const TCase cases[] = {
      {"00000012345670", {U("00000012345670"), U("0000012345670"), U("000012345670"), U("12345670")}},
      {"05901234123457", {U("05901234123457"), U("5901234123457")}},
      {" 00036000291452 ", {U("00036000291452"), U("0036000291452"), U("036000291452")}},
      {"15901234123454", {U("15901234123454")}},
      {"5901234123457", {U("5901234123457")}},
      {"0000001234567X", {U("0000001234567X")}},
      {"00000000000000", {U("00000000000000"), U("0000000000000"), U("000000000000"), U("00000000")}},
      {"", {U("")}},
  };
  for (const TCase& c : cases) EXPECT_EQ(GtinVariants(U(c.Code)), c.Variants) << c.Code;
}

TEST(WmsGs1, SymbologyIdentifiersAndMarks) {
  struct TCase {
    QString Code;
    const char* Stripped;
    bool Marked;
    bool LooksLikeGs1;
  };
  // Only ]C1, ]d2, ]Q3, ]e0, ]J1 and ]Q1 count as GS1 marks; ]Q2 and lower-case ]c1 are left
  // untouched. Leading whitespace goes before the mark, only one mark is removed, and a leading
  // group separator also marks the code. Whitespace followed by a separator is stripped without
  // marking, and a trailing separator is dropped. A bracketed code looks like GS1 only with two to
  // four digits in brackets at its very start.
  const TCase cases[] = {
      {U("]C10105901234123457"), "0105901234123457", true, true},
      {U("]d2") + GS + U("0105901234123457"), "\x1d" "0105901234123457", true, true},
      {U("]Q3010590"), "010590", true, true},
      {U("]e0010590"), "010590", true, true},
      {U("]J1010590"), "010590", true, true},
      {U("]Q1(01)05901234123457"), "(01)05901234123457", true, true},
      {U("]Q2010590"), "]Q2010590", false, false},
      {U("]c1010590"), "]c1010590", false, false},
      {U("]C1]d2010590"), "]d2010590", true, true},
      {U("  ]C1010590"), "010590", true, true},
      {GS + U("0105901234123457"), "0105901234123457", true, true},
      {U(" ") + GS + U("0105901234123457"), "0105901234123457", false, false},
      {U("0105901234123457"), "0105901234123457", false, false},
      {U("0105901234123457") + GS + U("10A"), "0105901234123457\x1d" "10A", false, true},
      {U("0105901234123457") + GS, "0105901234123457", false, false},
      {U("(01)05901234123457"), "(01)05901234123457", false, true},
      {U("(3103)000150"), "(3103)000150", false, true},
      {U("(01"), "(01", false, false},
      {U("(01)"), "(01)", false, true},
      {U("()12"), "()12", false, false},
      {U("(1)23"), "(1)23", false, false},
      {U("(12345)6"), "(12345)6", false, false},
      {U("(0a)12"), "(0a)12", false, false},
      {U("x(01)05901234123457"), "x(01)05901234123457", false, false},
  };
  for (const TCase& c : cases) {
    // Starting from the opposite value shows that the function writes the flag in both directions.
    bool marked = !c.Marked;
    EXPECT_EQ(StripSymbologyIdentifier(c.Code, marked), U(c.Stripped)) << c.Code.toStdString();
    EXPECT_EQ(marked, c.Marked) << c.Code.toStdString();
    EXPECT_EQ(LooksLikeGs1(c.Code), c.LooksLikeGs1) << c.Code.toStdString();
  }
}

TEST(WmsGs1, UnmarkedElementStrings) {
  struct TCase {
    const char* Code;
    bool Unmarked;
  };
  // An unmarked string qualifies only if it starts with AI 01 or 02 carrying a valid GTIN, parses
  // fully and holds more than one element; surrounding spaces are ignored.
  const TCase cases[] = {
      {"010590123412345717251231", true},
      {" 0205901234123457" "3712 ", true},
      {"0105901234123457", false},          // a single element
      {"0105901234123458" "17251231", false}, // wrong check digit
      {"0305901234123457" "17251231", false}, // not 01 or 02
      {"01059012341234571725", false},      // fails to parse
      {"010590123412345799", true},
  };
  for (const TCase& c : cases) EXPECT_EQ(LooksLikeUnmarkedGs1(U(c.Code)), c.Unmarked) << c.Code;
}

TEST(WmsGs1, AiTable) {
  struct TCase {
    const char* Text;
    int AiLength;
  };
  // The result is the length of the known AI at the start of the text, or 0. Both 3103 and 36999
  // give 4 because the four-character AI is read from the prefix, while 310, 25X and 40a are no
  // known AI.
  const TCase cases[] = {
      {"", 0},       {"0", 0},       {"00", 2},     {"01", 2},    {"04", 2},     {"05", 0},     {"09", 0},
      {"10", 2},     {"13", 2},      {"14", 0},     {"15", 2},    {"17", 2},     {"18", 0},     {"19", 0},
      {"20", 2},     {"21", 2},      {"22", 2},     {"23", 0},    {"230", 3},    {"25X", 0},    {"251", 3},
      {"26", 0},     {"29", 0},      {"30", 2},     {"31", 0},    {"310", 0},    {"3103", 4},   {"36999", 4},
      {"37", 2},     {"38", 0},      {"39", 0},     {"3922", 4},  {"400", 3},    {"41", 0},     {"410", 3},
      {"42", 0},     {"421", 3},     {"43", 0},     {"69", 0},    {"70", 0},     {"710", 0},    {"7003", 4},
      {"71", 0},     {"7100", 4},    {"72", 0},     {"73", 0},    {"79", 0},     {"8005", 4},   {"82", 0},
      {"8200", 4},   {"83", 0},      {"89", 0},     {"90", 2},    {"99", 2},     {"9", 0},      {"a1", 0},
      {"0a", 0},     {"31a3", 0},    {"40a", 0},
  };
  for (const TCase& c : cases) EXPECT_EQ(Gs1AiLength(U(c.Text)), c.AiLength) << c.Text;

  struct TFixed {
    const char* Ai;
    int Length;
  };
  // Gives the fixed data length of an AI, such as 14 for 01 and 6 for 17. It is 0 where the AI has
  // no fixed length or is not listed, as for 10, 21 and 400.
  const TFixed fixed[] = {{"00", 18},   {"01", 14},   {"02", 14}, {"03", 14}, {"04", 16},  {"10", 0},   {"11", 6},
                          {"14", 6},    {"17", 6},    {"19", 6},  {"20", 2},  {"21", 0},   {"30", 0},   {"3103", 6},
                          {"3601", 6},  {"3701", 0},  {"310", 0}, {"410", 13}, {"414", 13}, {"4100", 0}, {"400", 0},
                          {"41", 0},    {"110", 0},   {"90", 0},  {"", 0}};
  for (const TFixed& c : fixed) EXPECT_EQ(Gs1FixedDataLength(U(c.Ai)), c.Length) << c.Ai;
}

TEST(WmsGs1, ParsingEveryCaseOfTheRules) {
  struct TCase {
    QString Code;
    const char* Elements; // "ai=value|…" on success
    const char* Message;  // empty on success
  };
  const QString ean = U("0105901234123457");
  // Bracketed values may hold spaces and a closing bracket, drop any group separator and may be
  // empty. Unbracketed data reads fixed-length fields by length, ends variable ones at a separator
  // or at the end, and skips runs of separators. Unknown-AI positions are 1-based and counted
  // after the mark is stripped: the GTIN element fills 1-16, 10A fills 17-19 and the separator 20,
  // so 31 sits at 21.
  const TCase cases[] = {
      {U("]d2") + ean + U("17251231") + U("10ABC") + GS + U("21X1"), "01=05901234123457|17=251231|10=ABC|21=X1", ""},
      {GS + ean + U("17251231") + U("10ABC") + GS + U("21X1"), "01=05901234123457|17=251231|10=ABC|21=X1", ""},
      {U("(01)05901234123457(17)250200(10)L 1"), "01=05901234123457|17=250200|10=L 1", ""},
      {U("(01)05901234123457(17)251231(10)ABC"), "01=05901234123457|17=251231|10=ABC", ""},
      {U("(10)A") + GS + U("B(21)X") + GS, "10=AB|21=X", ""},
      {U("(10)"), "10=", ""},
      {U("(10)(21)"), "10=|21=", ""},
      {U("(10)a)b"), "10=a)b", ""},
      {U("(3103)000150"), "3103=000150", ""},
      {U("(01)0590123412345"), "", "Kod GS1: pole (01) ma mieć 14 znaków."},
      {U("(01)"), "", "Kod GS1: pole (01) ma mieć 14 znaków."},
      {U("(01)05901234123458"), "", "Kod GS1: GTIN (01) 05901234123458 ma błędną cyfrę kontrolną."},
      {U("(10)X(02)05901234123458"), "", "Kod GS1: GTIN (02) 05901234123458 ma błędną cyfrę kontrolną."},
      {U("(14)123456"), "", "Kod GS1: nieznany identyfikator zastosowania (14)."},
      {U("(310)000150"), "", "Kod GS1: nieznany identyfikator zastosowania (310)."},
      {U("(710)12345"), "", "Kod GS1: nieznany identyfikator zastosowania (710)."},
      {U("(0a)1"), "", "Kod GS1: nieznany identyfikator zastosowania (0a)."},
      {U("()1"), "", "Kod GS1: nieznany identyfikator zastosowania ()."},
      {U("(01"), "", "Kod GS1: brak „)” po identyfikatorze zastosowania."},
      {U("(10)A("), "", "Kod GS1: brak „)” po identyfikatorze zastosowania."},
      {U("01059012341234571725"), "", "Kod GS1: pole (17) ma mieć 6 znaków."},
      {ean + U("99ABC"), "01=05901234123457|99=ABC", ""},
      {ean + GS + GS + U("10A") + GS + GS + U("21B"), "01=05901234123457|10=A|21=B", ""},
      {U("10") + GS + U("21B"), "10=|21=B", ""},
      {U("3103000150") + U("7003") + U("2512311200"), "3103=000150|7003=2512311200", ""},
      {U("4105901234123457"), "410=5901234123457", ""},
      {U("1805901234123457"), "", "Kod GS1: nieznany identyfikator zastosowania na pozycji 1."},
      {ean + U("10A") + GS + U("31"), "", "Kod GS1: nieznany identyfikator zastosowania na pozycji 21."},
      {U("]C1 0105901234123457"), "", "Kod GS1: nieznany identyfikator zastosowania na pozycji 1."},
      {U("0205901234123458"), "", "Kod GS1: GTIN (02) 05901234123458 ma błędną cyfrę kontrolną."},
      {U(""), "", "Pusty kod GS1."},
      {U("  \t "), "", "Pusty kod GS1."},
      {GS + GS + GS, "", "Pusty kod GS1."},
      {U("]C1"), "", "Pusty kod GS1."},
      {U(" ]d2") + GS + U(" "), "", "Pusty kod GS1."},
  };
  for (const TCase& c : cases) {
    // Each case is seeded with a stale element and message, so it shows that the call overwrites
    // both and that a check-digit failure leaves no elements behind.
    TWmsGs1Elements elements{TWmsGs1Element::Make(U("99"), U("stale"))};
    QString message = U("stale");
    const bool parsed = ParseGs1(c.Code, elements, message);
    const std::string what = c.Code.toStdString();
    EXPECT_EQ(parsed, *c.Message == 0) << what;
    EXPECT_EQ(message, U(c.Message)) << what;
    if (parsed) {
      EXPECT_EQ(Listed(elements), U(c.Elements)) << what;
    }
    if (message.contains(U("cyfrę kontrolną"))) {
      EXPECT_TRUE(elements.isEmpty()) << what;
    }
  }
}

TEST(WmsGs1, LookUpsWeightsAndDates) {
  TWmsGs1Elements elements;
  QString message;
  ASSERT_TRUE(ParseGs1(U("(10)A(3102)000150(10)B(3103)001250"), elements, message));
  QString value = U("stale");
  // FindGs1Element returns the first value for an AI, A rather than B, and matches the AI exactly,
  // so 310 finds nothing.
  EXPECT_TRUE(FindGs1Element(elements, U("10"), value));
  EXPECT_EQ(value, U("A"));
  EXPECT_FALSE(FindGs1Element(elements, U("21"), value));
  EXPECT_FALSE(FindGs1Element(elements, U("310"), value));

  struct TWeight {
    TWmsGs1Elements Elements;
    bool Found;
    const char* Quantity;
  };
  const auto E = [](const char* AAi, const char* AValue) { return TWmsGs1Element::Make(U(AAi), U(AValue)); };
  // The last AI digit sets the decimals, so 3103 with 001250 is 1.25 and 3100 with 000150 is 150.
  // Only 310x counts; the first usable element wins, an unparsable one is skipped, and when
  // nothing is found the quantity is reset to 0. The 3105 values 000025 and 000035 give 0.0002 and
  // 0.0004, so ties round to an even last digit.
  const TWeight weights[] = {
      {{E("3106", "000149")}, true, "0.0002"},
      {{E("3103", "001250")}, true, "1.25"},
      {{E("3103", "000150")}, true, "0.15"},
      {{E("3100", "000150")}, true, "150"},
      {{E("3105", "000015")}, true, "0.0002"},
      {{E("3105", "000025")}, true, "0.0002"},
      {{E("3105", "000035")}, true, "0.0004"},
      {{E("3109", "999999")}, true, "0.001"},
      {{E("3204", "000150")}, false, "0"},
      {{E("310", "000150")}, false, "0"},
      {{E("3103", "00A150"), E("3102", "000150")}, true, "1.5"},
      {{E("3102", "000150"), E("3103", "001250")}, true, "1.5"},
      {{E("310x", "000150")}, false, "0"},
      {{E("3100", "999999999999999")}, false, "0"},
      {{}, false, "0"},
  };
  for (const TWeight& c : weights) {
    Currency quantity = C("7");
    EXPECT_EQ(Gs1NetWeight(c.Elements, quantity), c.Found) << Gs1HumanText(c.Elements).toStdString();
    EXPECT_EQ(quantity, C(c.Quantity)) << Gs1HumanText(c.Elements).toStdString();
  }

  struct TDate {
    const char* Text;
    QDate Date;
  };
  // Day 00 means the last day of the month, 28 or 29 for February depending on the leap year, and
  // years read as 20yy. Invalid dates, wrong lengths and spaces fail and reset the date to null.
  const TDate dates[] = {{"250200", QDate(2025, 2, 28)}, {"240229", QDate(2024, 2, 29)}, {"240200", QDate(2024, 2, 29)},
                         {"251231", QDate(2025, 12, 31)}, {"991100", QDate(2099, 11, 30)}, {"000101", QDate(2000, 1, 1)},
                         {"250229", QDate()},           {"251300", QDate()},             {"250000", QDate()},
                         {"250431", QDate()},           {"25123", QDate()},              {"2512310", QDate()},
                         {"25 231", QDate()},           {"", QDate()}};
  for (const TDate& c : dates) {
    QDate date(2001, 1, 1);
    EXPECT_EQ(ParseGs1Date(U(c.Text), date), c.Date.isValid()) << c.Text;
    EXPECT_EQ(date, c.Date) << c.Text;
  }
  // Writes the date as YYMMDD, and nothing for a null date.
  EXPECT_EQ(Gs1DateText(QDate(2025, 2, 8)), U("250208"));
  EXPECT_EQ(Gs1DateText(QDate()), QString());
}

TEST(WmsGs1, HumanTextAndDataString) {
  const auto E = [](const char* AAi, const char* AValue) { return TWmsGs1Element::Make(U(AAi), U(AValue)); };
  // Fixed-length elements go first in their given order, then the variable ones. A separator
  // appears only between variable elements and never after the last one, so 17 comes before 10
  // even though it was given later.
  EXPECT_EQ(Gs1DataString({E("10", "A"), E("01", "05901234123457")}), U("0105901234123457") + U("10A"));
  EXPECT_EQ(Gs1DataString({E("10", "A"), E("01", "05901234123457"), E("21", "B")}),
            U("0105901234123457") + U("10A") + GS + U("21B"));
  EXPECT_EQ(Gs1DataString({E("01", "05901234123457"), E("10", "ABC"), E("17", "251231"), E("21", "X1")}),
            U("010590123412345717251231") + U("10ABC") + GS + U("21X1"));
  EXPECT_EQ(Gs1DataString({E("3103", "000150")}), U("3103000150"));
  EXPECT_EQ(Gs1DataString({}), QString());
  // The human-readable form brackets each AI and keeps the element order and inner spaces.
  EXPECT_EQ(Gs1HumanText({E("01", "05901234123457"), E("10", "L 1")}), U("(01)05901234123457(10)L 1"));
  EXPECT_EQ(Gs1HumanText({}), QString());
}

TEST(WmsWeightCode, PatternValidation) {
  struct TCase {
    const char* Pattern;
    const char* Message;
  };
  // Spaces are removed and letters matched regardless of case before the 13-character check, but a
  // tab counts as a character. A K is required, and a character outside P, K, W, X, C and digits
  // is named in the message before the rule that the first character must be P or 2 is checked.
  const TCase cases[] = {
      {"PP KKKKK WWWWW C", ""},
      {"pp kkkkk wwwww c", ""},
      {"21KKKKKWWWWWC", ""},
      {"PPKKKKKXXXXXX", ""},
      {"2 0 K K K K K 0 0 W W W C", ""},
      {"PPKKKKKWWWWW", "Wzór kodu wagowego ma mieć 13 znaków (EAN-13), np. PP KKKKK WWWWW C."},
      {"PPKKKKKWWWWWCC", "Wzór kodu wagowego ma mieć 13 znaków (EAN-13), np. PP KKKKK WWWWW C."},
      {"", "Wzór kodu wagowego ma mieć 13 znaków (EAN-13), np. PP KKKKK WWWWW C."},
      {"PP\tKKKKKWWWWWC", "Wzór kodu wagowego ma mieć 13 znaków (EAN-13), np. PP KKKKK WWWWW C."},
      {"PPWWWWWWWWWWC", "Wzór kodu wagowego musi zawierać kod towaru (K)."},
      {"PPYKKKKWWWWWC", "Wzór kodu wagowego: znak „Y” nie jest dozwolony (P, K, W, X, C, cyfry)."},
      {"PPKKKKKWWWW-C", "Wzór kodu wagowego: znak „-” nie jest dozwolony (P, K, W, X, C, cyfry)."},
      {"YKKKKKWWWWWWZ", "Wzór kodu wagowego: znak „Y” nie jest dozwolony (P, K, W, X, C, cyfry)."},
      {"XP KKKKK WWWWW C", "Kod wagowy zaczyna się prefiksem 20-29 (P albo 2 na początku wzoru)."},
      {"1PKKKKKWWWWWC", "Kod wagowy zaczyna się prefiksem 20-29 (P albo 2 na początku wzoru)."},
  };
  for (const TCase& c : cases) EXPECT_EQ(ValidateWeightPattern(U(c.Pattern)), U(c.Message)) << c.Pattern;
}

TEST(WmsWeightCode, ReadingCodes) {
  struct TCase {
    const char* Code;
    const char* Pattern;
    int Decimals;
    const char* ProductCode;
    const char* Quantity; // nullptr: no quantity
    const char* Message;
  };
  const char* standard = "PP KKKKK WWWWW C";
  // With PP KKKKK WWWWW C and 3 decimals, 2012345001503 gives product 12345 and W digits 00150,
  // read as 0.150; the same weight with 0 or 4 decimals gives 150 or 0.015. A digit in the pattern
  // must match the code at that 1-based position, and without C no check digit is tested. In the
  // last pattern, K picks 9, 2 and 4, and W picks 6, 8 and 0, read as 6.80 with 2 decimals.
  const TCase cases[] = {
      {"2012345001503", standard, 3, "12345", "0.15", ""},
      {"2012345001503", "pp kkkkk wwwww c", 3, "12345", "0.15", ""},
      {" 2012345001503\t", standard, 3, "12345", "0.15", ""},
      {"2000123001500", standard, 0, "00123", "150", ""},
      {"2000123001500", standard, 4, "00123", "0.015", ""},
      {"2012345001504", standard, 3, "", nullptr, "Kod wagowy ma błędną cyfrę kontrolną."},
      {"2012345001503", "21 KKKKK WWWWW C", 3, "", nullptr, "Kod wagowy: na pozycji 2 oczekiwano cyfry 1."},
      {"2112345001500", "21 KKKKK WWWWW C", 3, "12345", "0.15", ""},
      {"2012345001504", "PP KKKKK XXXXX X", 3, "12345", nullptr, ""},
      {"2K1K2K3W4W5W6", "PP KKKKK WWWWW C", 3, "", nullptr, "To nie jest kod wagowy (EAN-13 z prefiksem 20-29)."},
      {"5901234123457", standard, 3, "", nullptr, "To nie jest kod wagowy (EAN-13 z prefiksem 20-29)."},
      {"20123450015A3", standard, 3, "", nullptr, "To nie jest kod wagowy (EAN-13 z prefiksem 20-29)."},
      {"201234500150", standard, 3, "", nullptr, "To nie jest kod wagowy (EAN-13 z prefiksem 20-29)."},
      {"2012345001503", "PPKKKKKWWWWW", 3, "", nullptr,
       "Wzór kodu wagowego ma mieć 13 znaków (EAN-13), np. PP KKKKK WWWWW C."},
      {"2912345678901", "P K P K P K P W P W P W X", 2, "924", "6.8", ""},
  };
  for (const TCase& c : cases) {
    // The outputs start stale so every case shows they are all written. On failure the product
    // code is empty, the quantity is 0 and hasQuantity is false; without W digits a read succeeds
    // with no quantity.
    QString productCode = U("stale");
    QString message = U("stale");
    Currency quantity = C("9");
    bool hasQuantity = true;
    const bool read =
        ParseWeightCode(U(c.Code), U(c.Pattern), c.Decimals, productCode, quantity, hasQuantity, message);
    const std::string what = std::string(c.Code) + " / " + c.Pattern;
    EXPECT_EQ(read, *c.Message == 0) << what;
    EXPECT_EQ(message, U(c.Message)) << what;
    EXPECT_EQ(productCode, U(c.ProductCode)) << what;
    EXPECT_EQ(hasQuantity, c.Quantity != nullptr) << what;
    EXPECT_EQ(quantity, C(c.Quantity ? c.Quantity : "0")) << what;
  }
}

} // namespace
