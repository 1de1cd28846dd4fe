// Location address patterns: the ranges of the four address parts and the walk that expands a pattern.
#include "wms/uWmsLocationPattern.h"

#include <gtest/gtest.h>

namespace {

QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

TWmsAddressRange R(const char* AFrom, const char* ATo) { return TWmsAddressRange::Make(U(AFrom), U(ATo)); }

// Parts left out stay default-constructed ranges, which are empty.
TWmsLocationPattern Pattern(const char* APrefix, TWmsAddressRange ARacks, TWmsAddressRange AColumns = {},
                            TWmsAddressRange ALevels = {}, TWmsAddressRange APlaces = {}) {
  TWmsLocationPattern pattern;
  InitWmsLocationPattern(pattern);
  pattern.Prefix = U(APrefix);
  pattern.Racks = ARacks;
  pattern.Columns = AColumns;
  pattern.Levels = ALevels;
  pattern.Places = APlaces;
  return pattern;
}

QStringList Codes(const TWmsLocations& ALocations) {
  QStringList codes;
  for (const TWmsLocation& location : ALocations) codes << location.Code;
  return codes;
}

QList<int32_t> PickOrders(const TWmsLocations& ALocations) {
  QList<int32_t> orders;
  for (const TWmsLocation& location : ALocations) orders << location.PickOrder;
  return orders;
}

// values and error start as junk to show that every call overwrites both: the error is empty on
// success and values are empty on refusal. Only the first, last and count are compared, unless
// Values lists every value.
TEST(WmsAddressRange, EveryRangeOfTheRules) {
  struct TCase {
    const char* From;
    const char* To;
    QStringList Values; // first, last and count are checked
    int Count;
    const char* Error;
  };
  // Letters are upper-cased. Number width comes from "from" ("001"-"3" gives 001..003; "1"-"010"
  // gives 1..10). Letters carry (AY, AZ, BA). A range holds at most 10000 values, letters at most
  // 3 of equal length, and numbers at most 2147483647.
  const char* wrongKind = "Regał: podaj liczby (np. 01 - 12) albo litery (np. A - D) - te same dla „od” i „do”.";
  const TCase cases[] = {
      {"", "", {}, 0, ""},
      {"  ", " ", {}, 0, ""},
      {"a", "c", {U("A"), U("B"), U("C")}, 3, ""},
      {"A", "", {U("A")}, 1, ""},
      {"", "05", {U("05")}, 1, ""},
      {"1", "12", {U("1"), U("12")}, 12, ""},
      {"001", "3", {U("001"), U("002"), U("003")}, 3, ""},
      {"09", "10", {U("09"), U("10")}, 2, ""},
      {"1", "010", {U("1"), U("10")}, 10, ""},
      {"AA", "AD", {U("AA"), U("AB"), U("AC"), U("AD")}, 4, ""},
      {"A", "Z", {U("A"), U("Z")}, 26, ""},
      {"AY", "BA", {U("AY"), U("AZ"), U("BA")}, 3, ""},
      {"1", "10000", {U("1"), U("10000")}, 10000, ""},
      {"00000000001", "3", {U("00000000001"), U("00000000002"), U("00000000003")}, 3, ""},
      {"2147483646", "2147483647", {U("2147483646"), U("2147483647")}, 2, ""},
      {"05", "01", {}, 0, "Regał: wartość „do” (01) jest mniejsza niż „od” (05)."},
      {"c", "a", {}, 0, "Regał: wartość „do” (A) jest wcześniej niż „od” (C)."},
      {"1", "10001", {}, 0, "Regał: za duży zakres (najwyżej 10000 wartości)."},
      {"AAA", "ZZZ", {}, 0, "Regał: za duży zakres (najwyżej 10000 wartości)."},
      {"A", "ZZ", {}, 0, "Regał: litery „od” i „do” muszą mieć tę samą liczbę znaków (np. A - Z albo AA - AZ)."},
      {"AAAA", "AAAB", {}, 0, "Regał: najwyżej 3 litery."},
      {"1", "B", {}, 0, wrongKind},
      {"ą", "c", {}, 0, wrongKind},
      {"A1", "A3", {}, 0, wrongKind},
      {"-1", "3", {}, 0, wrongKind},
      {"1", "2147483648", {}, 0, "Regał: liczba 2147483648 jest za duża."},
      {"99999999999", "1", {}, 0, "Regał: liczba 99999999999 jest za duża."},
  };
  for (const TCase& c : cases) {
    QStringList values{U("stare")};
    QString error = U("stary");
    const bool parsed = ParseAddressRange(R(c.From, c.To), U("Regał"), values, error);
    const std::string what = std::string(c.From) + " - " + c.To;
    EXPECT_EQ(parsed, *c.Error == 0) << what;
    EXPECT_EQ(error, U(c.Error)) << what;
    EXPECT_EQ(values.size(), c.Count) << what;
    if (c.Count == 0) continue;
    EXPECT_EQ(values.first(), c.Values.first()) << what;
    EXPECT_EQ(values.last(), c.Values.last()) << what;
    if (c.Values.size() == c.Count) {
      EXPECT_EQ(values, c.Values) << what;
    }
  }
}

TEST(WmsAddressRange, LetterNumbers) {
  EXPECT_TRUE(IsAddressDigits(U("0123")));
  EXPECT_FALSE(IsAddressDigits(U("")));
  EXPECT_FALSE(IsAddressDigits(U("1a")));
  EXPECT_TRUE(IsAddressLetters(U("AZ")));
  EXPECT_FALSE(IsAddressLetters(U("Ab")));
  EXPECT_FALSE(IsAddressLetters(U("")));
  // Letters are base 26 with A = 0. BA = 1*26 + 0 = 26, and ZZZ = 25*676 + 25*26 + 25 = 17575. The
  // width argument pads with A.
  EXPECT_EQ(AddressLettersToNumber(U("A")), 0);
  EXPECT_EQ(AddressLettersToNumber(U("BA")), 26);
  EXPECT_EQ(AddressLettersToNumber(U("ZZZ")), 17575);
  EXPECT_EQ(AddressNumberToLetters(0, 3), U("AAA"));
  EXPECT_EQ(AddressNumberToLetters(26, 2), U("BA"));
  EXPECT_EQ(AddressNumberToLetters(17575, 3), U("ZZZ"));
}

TEST(WmsLocationPattern, WalksAndCodes) {
  struct TCase {
    const char* What;
    TWmsLocationPattern Pattern;
    QStringList Codes;
    QList<int32_t> PickOrders; // empty: not checked
  };
  // Serpentine reverses the column order on every second rack. The last case shows that places
  // stay ascending within it.
  TWmsLocationPattern serpentine = Pattern("A", R("01", "03"), R("1", "2"));
  serpentine.Serpentine = true;
  // Pick orders step by 10. A first pick order of 100 gives 100, 110, 120, while 0 and -5 both
  // fall back to 10.
  TWmsLocationPattern first100 = Pattern("A", R("1", "3"));
  first100.FirstPickOrder = 100;
  TWmsLocationPattern first0 = first100;
  first0.FirstPickOrder = 0;
  TWmsLocationPattern firstNegative = first100;
  firstNegative.FirstPickOrder = -5;
  // Empty ranges add no part, so this gives R, 1 and 2 joined with no separator: R12.
  TWmsLocationPattern joined = Pattern("R", R("1", ""), {}, R("2", ""));
  joined.Separator = QString();
  // The prefix is trimmed, but the separator " / " is used exactly as given.
  TWmsLocationPattern longSeparator = Pattern("  A ", R("1", "1"), R("B", "B"));
  longSeparator.Separator = U(" / ");
  TWmsLocationPattern serpentinePlaces = Pattern("", R("1", "2"), R("1", "2"), {}, R("a", "b"));
  serpentinePlaces.Serpentine = true;
  const TCase cases[] = {
      {"racks and columns", Pattern("A", R("01", "03"), R("1", "2")),
       {U("A-01-1"), U("A-01-2"), U("A-02-1"), U("A-02-2"), U("A-03-1"), U("A-03-2")},
       {10, 20, 30, 40, 50, 60}},
      {"serpentine", serpentine, {U("A-01-1"), U("A-01-2"), U("A-02-2"), U("A-02-1"), U("A-03-1"), U("A-03-2")}, {}},
      {"first pick order 100", first100, {U("A-1"), U("A-2"), U("A-3")}, {100, 110, 120}},
      {"first pick order 0", first0, {U("A-1"), U("A-2"), U("A-3")}, {10, 20, 30}},
      {"first pick order -5", firstNegative, {U("A-1"), U("A-2"), U("A-3")}, {10, 20, 30}},
      {"no prefix", Pattern("", R("01", ""), R("02", ""), R("03", "")), {U("01-02-03")}, {}},
      {"prefix and three parts", Pattern("A", R("01", ""), R("02", ""), R("03", "")), {U("A-01-02-03")}, {}},
      {"empty separator", joined, {U("R12")}, {}},
      {"separator as given, prefix trimmed", longSeparator, {U("A / 1 / B")}, {}},
      {"places only", Pattern("", {}, {}, {}, R("x", "y")), {U("X"), U("Y")}, {}},
      {"serpentine places stay in order", serpentinePlaces,
       {U("1-1-A"), U("1-1-B"), U("1-2-A"), U("1-2-B"), U("2-2-A"), U("2-2-B"), U("2-1-A"), U("2-1-B")}, {}},
  };
  for (const TCase& c : cases) {
    TWmsLocations locations;
    QString error;
    ASSERT_TRUE(ExpandLocationPattern(c.Pattern, 4, 2, locations, error)) << c.What << ": " << error.toStdString();
    EXPECT_EQ(error, QString()) << c.What;
    EXPECT_EQ(Codes(locations), c.Codes) << c.What;
    if (!c.PickOrders.isEmpty()) {
      EXPECT_EQ(PickOrders(locations), c.PickOrders) << c.What;
    }
  }
}

TEST(WmsLocationPattern, EveryLocationIsANewActiveLocationWithItsParts) {
  TWmsLocationPattern pattern = Pattern("A", R("01", ""), {}, R("3", ""));
  pattern.ZoneId = 9;
  TWmsLocations locations;
  QString error;
  // Parts without a range stay empty strings on the location, and the code skips them: A-01-3.
  ASSERT_TRUE(ExpandLocationPattern(pattern, 4, 2, locations, error));
  ASSERT_EQ(locations.size(), 1);
  const TWmsLocation& location = locations.first();
  EXPECT_EQ(location.Id, 0);
  EXPECT_EQ(location.CompanyId, 4);
  EXPECT_EQ(location.WarehouseId, 2);
  EXPECT_EQ(location.ZoneId, 9);
  EXPECT_EQ(location.Code, U("A-01-3"));
  EXPECT_EQ(location.Rack, U("01"));
  EXPECT_EQ(location.Column, QString());
  EXPECT_EQ(location.Level, U("3"));
  EXPECT_EQ(location.Place, QString());
  EXPECT_TRUE(location.Active);
  EXPECT_FALSE(location.Blocked);
  EXPECT_TRUE(location.Barcode.isEmpty());
  // The first pick order defaults to 10.
  EXPECT_EQ(location.PickOrder, 10);
}

TEST(WmsLocationPattern, RefusalsReturnNoLocations) {
  struct TCase {
    const char* What;
    TWmsLocationPattern Pattern;
    const char* Error;
  };
  TWmsLocationPattern longCodes = Pattern("MAGAZYN-CENTRALNY", R("0000000001", "0000000002"), R("0000000001", ""));
  // Racks are checked before columns. The count is computed beyond 32 bits (10000^4 = 10^16). The
  // code limit of 30 is counted with separators (39 here), and the first offending code is named.
  // An 11-digit part passes ParseAddressRange but breaks the 10-character part limit.
  const TCase cases[] = {
      {"no range", Pattern("A", {}, {}),
       "Podaj zakres co najmniej jednej części adresu (regał, kolumna, poziom albo miejsce)."},
      {"racks first", Pattern("A", R("05", "01"), R("C", "A")), "Regał: wartość „do” (01) jest mniejsza niż „od” (05)."},
      {"columns", Pattern("A", R("1", "2"), R("C", "A")), "Kolumna: wartość „do” (A) jest wcześniej niż „od” (C)."},
      {"levels", Pattern("A", {}, {}, R("1", "B")),
       "Poziom: podaj liczby (np. 01 - 12) albo litery (np. A - D) - te same dla „od” i „do”."},
      {"places", Pattern("A", {}, {}, {}, R("AAAA", "AAAB")), "Miejsce: najwyżej 3 litery."},
      {"10100 locations", Pattern("A", R("1", "100"), R("1", "101")),
       "Wzór daje 10100 lokalizacji - najwyżej 10000 naraz (podziel zakres)."},
      {"over 32 bits of locations", Pattern("", R("1", "10000"), R("1", "10000"), R("1", "10000"), R("1", "10000")),
       "Wzór daje 10000000000000000 lokalizacji - najwyżej 10000 naraz (podziel zakres)."},
      {"code over 30", longCodes,
       "Lokalizacja MAGAZYN-CENTRALNY-0000000001-0000000001: Adres lokalizacji może mieć najwyżej 30 znaków."},
      {"part over 10", Pattern("", R("00000000001", "")),
       "Lokalizacja 00000000001: Część adresu (regał, kolumna, poziom, miejsce) może mieć najwyżej 10 znaków."},
  };
  for (const TCase& c : cases) {
    // The list starts with one entry to show that a refusal leaves it empty.
    TWmsLocations locations{TWmsLocation()};
    QString error;
    EXPECT_FALSE(ExpandLocationPattern(c.Pattern, 4, 2, locations, error)) << c.What;
    EXPECT_EQ(error, U(c.Error)) << c.What;
    EXPECT_TRUE(locations.isEmpty()) << c.What;
  }
}

TEST(WmsLocationPattern, TenThousandLocationsAreAccepted) {
  TWmsLocations locations;
  QString error;
  // 100 x 100 = 10000 is exactly the limit. The last pick order is 10 + 9999*10 = 100000.
  ASSERT_TRUE(ExpandLocationPattern(Pattern("A", R("1", "100"), R("1", "100")), 4, 0, locations, error)) << error.toStdString();
  ASSERT_EQ(locations.size(), 10000);
  EXPECT_EQ(locations.last().Code, U("A-100-100"));
  EXPECT_EQ(locations.last().PickOrder, 100000);
}

} // namespace
