/*
 * Tests the money and quantity arithmetic of stock/uProduct, whose Currency raw values are
 * ten-thousandths and whose results must stay within plus or minus 100 000 000 000. Fixed examples
 * cover rounding, VAT conversion, division and multiplication; another test checks that results
 * past the bound throw EProductError, while the Stored variants stay exact past it and clamp at
 * Currency's ends. Texts and space folding are checked by example. The last test generates
 * thousands of random cases, sends them as text lines to a Python reference script on standard
 * input and compares its output line by line with this code's results.
 */
#include "stock/uProduct.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>

#include <functional>

namespace {

Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }
// Builds a Currency straight from a raw count of ten-thousandths, with no parsing or rounding.
Currency Raw(int64_t AValue) { return Currency::FromRaw(AValue); }

// Compute is deferred so each case runs inside the loop; gtest streams the failure message only
// when a case fails, so only then is Compute called a second time to print its value.
struct TAmountCase {
  const char* Name;
  std::function<Currency()> Compute;
  const char* Expected;
};

TEST(ProductAmounts, ExamplesGiveTheirResults) {
  const TAmountCase Cases[] = {
      {"RoundMoney 0.015", [] { return RoundMoney(C("0.015")); }, "0.02"},
      {"RoundMoney -0.015", [] { return RoundMoney(C("-0.015")); }, "-0.02"},
      {"RoundMoney 0.0149", [] { return RoundMoney(C("0.0149")); }, "0.01"},
      {"RoundMoney 0.005", [] { return RoundMoney(C("0.005")); }, "0.01"},
      {"RoundMoney -0.005", [] { return RoundMoney(C("-0.005")); }, "-0.01"},
      {"RoundMoney 0.0049", [] { return RoundMoney(C("0.0049")); }, "0"},
      {"NetToGross 100 at 23", [] { return NetToGross(C("100"), QStringLiteral("23")); }, "123"},
      {"GrossToNet 123 at 23", [] { return GrossToNet(C("123"), QStringLiteral("23")); }, "100"},
      {"GrossToNet 1 at 23", [] { return GrossToNet(C("1"), QStringLiteral("23")); }, "0.81"},
      {"NetToGross 0.01 at 23", [] { return NetToGross(C("0.01"), QStringLiteral("23")); }, "0.01"},
      {"NetToGross 12.345 zw", [] { return NetToGross(C("12.345"), QStringLiteral("zw")); }, "12.35"},
      {"GrossToNet 12.345 np I", [] { return GrossToNet(C("12.345"), QStringLiteral("np I")); }, "12.35"},
      {"DivideAmounts by zero", [] { return DivideAmounts(C("5"), Currency()); }, "0"},
      {"DivideAmounts 1/3", [] { return DivideAmounts(C("1"), C("3")); }, "0.3333"},
      {"DivideAmounts 2/3", [] { return DivideAmounts(C("2"), C("3")); }, "0.6667"},
      {"DivideAmounts -2/3", [] { return DivideAmounts(C("-2"), C("3")); }, "-0.6667"},
      {"DivideAmounts 2/-3", [] { return DivideAmounts(C("2"), C("-3")); }, "-0.6667"},
      // 1.4999999992 ten-thousandths: the tolerance lifts it, 2.4999999987 stays below
      {"DivideAmounts within tolerance", [] { return DivideAmounts(C("30"), C("200000.0001")); }, "0.0002"},
      {"DivideAmounts outside tolerance", [] { return DivideAmounts(C("50"), C("200000.0001")); }, "0.0002"},
      {"DivideAmounts -within tolerance", [] { return DivideAmounts(C("-30"), C("200000.0001")); }, "-0.0002"},
      {"BaseToUnitQuantity 10/3", [] { return BaseToUnitQuantity(C("10"), C("3")); }, "3.3333"},
      {"UnitToBaseQuantity 2.5*12", [] { return UnitToBaseQuantity(C("2.5"), C("12")); }, "30"},
      {"UnitToBasePrice 10/4", [] { return UnitToBasePrice(C("10"), C("4")); }, "2.5"},
      {"BaseToUnitPrice 2.5*4", [] { return BaseToUnitPrice(C("2.5"), C("4")); }, "10"},
      {"MultiplyAmounts half to even down", [] { return MultiplyAmounts(C("0.0001"), C("0.5"), 4); }, "0"},
      {"MultiplyAmounts half to even up", [] { return MultiplyAmounts(C("0.0003"), C("0.5"), 4); }, "0.0002"},
      {"MultiplyAmounts negative half", [] { return MultiplyAmounts(C("-0.0003"), C("0.5"), 4); }, "-0.0002"},
      {"MultiplyAmounts to 2 decimals", [] { return MultiplyAmounts(C("0.333"), C("0.5"), 2); }, "0.17"},
      {"MultiplyAmounts other decimals", [] { return MultiplyAmounts(C("0.333"), C("0.5"), 3); }, "0.1665"},
      {"MultiplyAmounts at the bound", [] { return MultiplyAmounts(C("1000000"), C("100000"), 4); }, "100000000000"},
  };
  // The loop goes on after a failing case, naming it and printing what it gave at full
  // four-decimal precision.
  for (const TAmountCase& Case : Cases)
    EXPECT_EQ(Case.Compute(), C(Case.Expected)) << Case.Name << " gave " << Case.Compute().ToString(Currency::Decimals, rndHalfAwayFromZero).toStdString();
}

TEST(ProductAmounts, ResultsBeyondTheBoundAreRefused) {
  // Each result lies just past the bound: 1000000 x 100000.0001 = 100000000010, 100000000 / 0.0001
  // = 10^12, 90000000000 x 1.23 = 110700000000, -100000000000.005 rounds to -100000000000.01, and
  // the two components sum to 120000000000; squaring INT64_MAX overflows the raw range itself.
  const std::function<Currency()> Cases[] = {
      [] { return MultiplyAmounts(C("1000000"), C("100000.0001"), 4); },
      [] { return MultiplyAmounts(Raw(INT64_MAX), Raw(INT64_MAX), 2); },
      [] { return DivideAmounts(C("100000000"), C("0.0001")); },
      [] { return NetToGross(C("90000000000"), QStringLiteral("23")); },
      [] { return RoundMoney(C("-100000000000.005")); },
      [] { return ComponentsNetValue({TProductComponent{.Quantity = C("1"), .NetPrice = C("60000000000")},
                                      TProductComponent{.Quantity = C("1"), .NetPrice = C("60000000000")}}); },
  };
  for (const auto& Compute : Cases) {
    try {
      Compute();
      // Reached only when Compute returned instead of throwing.
      ADD_FAILURE() << "no error";
    } catch (const EProductError& E) {
      EXPECT_EQ(E.Message(), QString::fromUtf8("Wynik obliczenia kwoty lub ilości wykracza poza dopuszczalny zakres "
                                               "(od -100 000 000 000 do 100 000 000 000)."));
    }
  }
  // An input past the bound is accepted when the rounded result is not: -100000000000.0049 rounds
  // to exactly -100000000000.
  EXPECT_EQ(RoundMoney(C("-100000000000.0049")), C("-100000000000"));
}

// The figures of stored rows: the same results within the bound, exact beyond it, held at Currency's
// ends beyond its range.
TEST(ProductAmounts, StoredFiguresAreExactBeyondTheBound) {
  const Currency Max = Raw(INT64_MAX), Min = Raw(INT64_MIN);
  // Within the bound each Stored operation must equal its checked counterpart, at both two and
  // four decimals.
  for (const auto& [A, B] : {std::pair{"1.23456", "7.00005"}, std::pair{"-0.0005", "0.5"}, std::pair{"99999999.99", "1000"}})
    for (int Decimals : {2, 4}) {
      EXPECT_EQ(StoredMultiply(C(A), C(B), Decimals), MultiplyAmounts(C(A), C(B), Decimals)) << A << " " << B;
      EXPECT_EQ(StoredDivide(C(A), C(B)), DivideAmounts(C(A), C(B))) << A << " " << B;
    }
  // 1001 x 99999999.99 = 100099999989.99 and the next figures lie past the bound yet come back
  // exact; past Currency's raw range a product, sum or difference is clamped to Max or Min by the
  // sign of the true result, and a zero divisor gives 0.
  const struct {
    const char* Name;
    Currency Got;
    Currency Expected;
  } Cases[] = {
      {"product", StoredMultiply(C("1001"), C("99999999.99"), 2), C("100099999989.99")},
      {"product to 4 decimals", StoredMultiply(C("1000000"), C("100000.0001"), 4), C("100000000100")},
      {"quotient", StoredDivide(C("100000000"), C("0.0001")), C("1000000000000")},
      {"rounding", StoredRoundMoney(C("-100000000000.005")), C("-100000000000.01")},
      {"sum", StoredAdd(C("60000000000"), C("60000000000")), C("120000000000")},
      {"difference", StoredSubtract(C("-60000000000"), C("60000000000")), C("-120000000000")},
      {"whole units", StoredWholeUnits(200000000000), C("200000000000")},
      {"product beyond Currency", StoredMultiply(Max, C("2"), 4), Max},
      {"negative product beyond Currency", StoredMultiply(Max, C("-2"), 2), Min},
      {"sum beyond Currency", StoredAdd(Max, C("1")), Max},
      {"difference beyond Currency", StoredSubtract(Min, C("1")), Min},
      {"quotient by zero", StoredDivide(C("5"), Currency()), Currency()},
  };
  for (const auto& Case : Cases) EXPECT_EQ(Case.Got, Case.Expected) << Case.Name << " gave " << Case.Got.ToString(Currency::Decimals, rndHalfAwayFromZero).toStdString();
  // IsProductAmount includes both ends of the bound and refuses one ten-thousandth past either.
  EXPECT_TRUE(IsProductAmount(C("100000000000")));
  EXPECT_TRUE(IsProductAmount(C("-100000000000")));
  EXPECT_FALSE(IsProductAmount(C("100000000000.0001")));
  EXPECT_FALSE(IsProductAmount(C("-100000000000.0001")));
}

// A unit name ending in a full stop does not double the stop of a sentence; an ellipsis stays.
TEST(ProductAmounts, SingleFullStops) {
  // Only a pair of full stops collapses to one; three in a row are kept as an ellipsis, and a
  // single stop stays.
  const std::pair<const char*, const char*> Cases[] = {
      {"potrzeba 150 szt., na stanie 100 szt..", "potrzeba 150 szt., na stanie 100 szt."},
      {"po zapisie: 6 szt.. Wartość", "po zapisie: 6 szt. Wartość"},
      {"Partia...", "Partia..."},
      {"3 kg.", "3 kg."},
      {"..", "."},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(SingleFullStops(QString::fromUtf8(Text)), QString::fromUtf8(Expected)) << Text;
}

TEST(ProductAmounts, TextsOfAmountsAndQuantities) {
  // Money keeps two decimals half away from zero, a decimal comma and spaces between thousands:
  // 999.995 becomes 1 000,00, and -0.004 rounds to zero shown without a minus sign.
  EXPECT_EQ(MoneyText(C("1234567.891")), QString::fromUtf8("1 234 567,89 zł"));
  EXPECT_EQ(MoneyText(C("-1234.5")), QString::fromUtf8("-1 234,50 zł"));
  EXPECT_EQ(MoneyText(C("0.005")), QString::fromUtf8("0,01 zł"));
  EXPECT_EQ(MoneyText(C("-0.004")), QString::fromUtf8("0,00 zł"));
  EXPECT_EQ(MoneyText(C("999.995")), QString::fromUtf8("1 000,00 zł"));
  // Quantities show up to four decimals with trailing zeros dropped and no comma for whole
  // numbers; 100 has no thousands space.
  EXPECT_EQ(QuantityText(C("1234.5")), QStringLiteral("1 234,5"));
  EXPECT_EQ(QuantityText(C("2")), QStringLiteral("2"));
  EXPECT_EQ(QuantityText(C("0.125")), QStringLiteral("0,125"));
  EXPECT_EQ(QuantityText(C("-1000000.0001")), QStringLiteral("-1 000 000,0001"));
  EXPECT_EQ(QuantityText(C("100")), QStringLiteral("100"));
}

TEST(ProductAmounts, SpacesAndFolding) {
  EXPECT_EQ(NormalizeSpaces(QStringLiteral("  Kawa \t ziarnista  ")), QStringLiteral("Kawa ziarnista"));
  // Control characters, CR, LF and the no-break space are treated as spaces: the run between a and
  // b becomes one space and both ends are cut.
  EXPECT_EQ(NormalizeSpaces(QString::fromUtf8("\x01 a\r\n\u00a0b \x7f")), QStringLiteral("a b"));
  EXPECT_EQ(NormalizeSpaces(QStringLiteral(" \t ")), QString());
  // FoldText uppercases and strips Polish diacritics; é, not Polish, keeps its accent.
  EXPECT_EQ(FoldText(QString::fromUtf8("Łódź")), QStringLiteral("LODZ"));
  EXPECT_EQ(FoldText(QString::fromUtf8("zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ é")),
            QString::fromUtf8("ZAZOLC GESLA JAZN ACELNOSZZ é"));
}

// A random amount: a random number of digits, sometimes ending in zeros or fives (halves), sometimes
// close to the bound.
int64_t RandomRaw(QRandomGenerator& ARandom) {
  // Kind 0, one case in ten, lands within 20000 raw of the bound; kinds 1 to 4 draw up to 8 digits
  // and kinds 5 to 9 up to 15.
  const int kind = ARandom.bounded(10);
  int64_t value = 0;
  if (kind == 0) {
    value = 1000000000000000LL + ARandom.bounded(-20000, 20000); // the bound is 10^15 ten-thousandths
  } else {
    const int digits = 1 + ARandom.bounded(kind < 5 ? 8 : 15);
    for (int i = 0; i < digits; ++i) value = value * 10 + ARandom.bounded(10);
    // Kind 1 forces the last two raw digits to 50, half a cent for money rounding, and kind 2 the
    // last four to 5000, half a whole unit: 1234567 becomes 1234550 or 1235000.
    if (kind == 1) value = value / 100 * 100 + 50;
    if (kind == 2) value = value / 10000 * 10000 + 5000;
  }
  // About a third of the values are negated.
  return ARandom.bounded(3) == 0 ? -value : value;
}

TEST(ProductAmounts, AgreeWithAnExactDecimalReference) {
  // The fixed seed makes the cases, and so the reference output, the same on every run.
  QRandomGenerator Random(20240615);
  QStringList Cases;
  const int Percents[] = {23, 8, 5, 0, 22, 7, 4, 3};
  // Each iteration adds eight lines, one per letter: R round, M multiply (two decimals every third
  // iteration, else four), D divide (by zero every fiftieth), G and N the two VAT conversions at a
  // rate from Percents, A whole units, T and Q texts; 4000 iterations give 32000 lines plus five
  // fixed ones.
  for (int i = 0; i < 4000; ++i) {
    const int64_t a = RandomRaw(Random);
    int64_t b = RandomRaw(Random);
    if (i % 2 == 0) b = b % 100000000; // moderate factors keep most products in range
    const int p = Percents[Random.bounded(8)];
    Cases << QStringLiteral("R %1").arg(a) << QStringLiteral("M %1 %2 %3").arg(a).arg(b).arg(i % 3 == 0 ? 2 : 4)
          << QStringLiteral("D %1 %2").arg(a).arg(i % 50 == 0 ? 0 : b) << QStringLiteral("G %1 %2").arg(a).arg(p)
          << QStringLiteral("N %1 %2").arg(a).arg(p) << QStringLiteral("A %1 %2").arg(a).arg(b)
          << QStringLiteral("T %1").arg(a) << QStringLiteral("Q %1").arg(a);
  }
  // Quotients just below a half: 1.4999999992 ten-thousandths counts up, 2.4999999987 does not.
  Cases << QStringLiteral("D 300000 2000000001") << QStringLiteral("D -300000 2000000001")
        << QStringLiteral("D 500000 2000000001");
  // Near the tolerance of whole units: 200000.0003 per unit, remainders q - 2 (counts) and q - 3.
  Cases << QStringLiteral("A %1 2000000003").arg(5LL * 2000000003 + 2000000001)
        << QStringLiteral("A %1 2000000003").arg(5LL * 2000000003 + 2000000000);

  QProcess Python;
  Python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VARENTA_STOCK_TEST_DIR "/product_amounts_reference.py")});
  ASSERT_TRUE(Python.waitForStarted());
  Python.write(Cases.join(u'\n').toUtf8() + '\n');
  // Closing the write channel lets the script see the end of its input and finish within the
  // 60-second wait.
  Python.closeWriteChannel();
  ASSERT_TRUE(Python.waitForFinished(60000));
  ASSERT_EQ(Python.exitCode(), 0) << Python.readAllStandardError().toStdString();
  // One output line per case, in order; empty parts are skipped, so the trailing newline adds no
  // entry and the counts must match exactly.
  const QStringList Expected = QString::fromUtf8(Python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(Expected.size(), Cases.size());

  int Errors = 0, Failures = 0;
  for (qsizetype i = 0; i < Cases.size(); ++i) {
    const QStringList f = Cases[i].split(u' ');
    // Arguments follow the operation letter on each line and are read as 64-bit integers.
    const auto arg = [&](int n) { return f[n].toLongLong(); };
    QString Actual;
    try {
      const QChar op = f[0][0];
      if (op == u'T') Actual = MoneyText(Raw(arg(1)));
      else if (op == u'Q') Actual = QuantityText(Raw(arg(1)));
      else {
        Currency r;
        if (op == u'R') r = RoundMoney(Raw(arg(1)));
        else if (op == u'M') r = MultiplyAmounts(Raw(arg(1)), Raw(arg(2)), static_cast<int>(arg(3)));
        else if (op == u'D') r = DivideAmounts(Raw(arg(1)), Raw(arg(2)));
        else if (op == u'G') r = NetToGrossPercent(Raw(arg(1)), static_cast<int>(arg(2)));
        else if (op == u'N') r = GrossToNetPercent(Raw(arg(1)), static_cast<int>(arg(2)));
        else if (op == u'A') r = WholeUnitsAmount(WholeUnitsOf(Raw(arg(1)), Raw(arg(2))));
        // Numeric results are compared as raw ten-thousandths and texts as texts; a refused case
        // becomes ERR, which the reference must print for the same line.
        Actual = QString::number(r.Raw());
      }
    } catch (const EProductError&) {
      Actual = QStringLiteral("ERR");
      ++Errors;
    }
    // Every mismatch is counted, but only the first 20 are reported.
    if (Actual != Expected[i] && ++Failures <= 20)
      ADD_FAILURE() << Cases[i].toStdString() << ": " << Actual.toStdString() << " != " << Expected[i].toStdString();
  }
  EXPECT_EQ(Failures, 0);
  // More than 100 refusals show that the near-bound cases really crossed the bound.
  EXPECT_GT(Errors, 100); // the bound was exercised
  // With q = 2000000003, a = 5q + (q - 3) gives 5 whole units, 50000 raw, while the line before,
  // 5q + (q - 2), counts as 6, 60000 raw.
  EXPECT_EQ(Expected.last(), QStringLiteral("50000")); // 5 whole units, the remainder q - 3 does not count
  EXPECT_EQ(Expected[Expected.size() - 2], QStringLiteral("60000"));
}

} // namespace
