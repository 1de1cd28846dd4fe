/*
 * Checks Currency, a fixed-point amount kept as a 64-bit raw count of ten-thousandths, through
 * parsing, rounding, arithmetic, overflow and reading doubles. The helper C parses test text with
 * half-away-from-zero rounding, so each case starts from a known raw value. Results are compared
 * either as raw counts or as text printed at Currency::Decimals. Each rounding mode (half away
 * from zero, half even, toward zero, exact) is tried on ties, on values just past a tie and on
 * negative values. Each failure path is checked for its exception type: EConvertError for bad
 * text, EOverflowError for out-of-range results, and ERoundingError when exact rounding would drop
 * digits.
 */
#include "common/uCurrency.h"
#include "common/uException.h"

#include <gtest/gtest.h>

namespace {

// Parsing rounds half away from zero, so a text with more than four decimals is already rounded
// before the case runs. Only -0.00004 below is given to C with more than four decimals.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }

// One rounding case: the text to parse, the decimals to round to, the mode, and the expected text
// printed at four decimals.
struct TRoundCase {
  const char* Value;
  int Decimals;
  TRounding Rounding;
  const char* Expected;
};

TEST(CurrencyTest, RoundsByBothHalfRulesAtTwoAndFourDecimals) {
  // Half even differs from half away only on an exact tie. At two decimals 2.345 keeps the even 4
  // (2.34), and 2.355 moves to the even 6 (2.36). -2.3451 lies past the tie, so it goes to -2.35
  // under either rule.
  const TRoundCase cases[] = {
      {"2.345", 2, rndHalfAwayFromZero, "2.3500"},  {"2.345", 2, rndHalfEven, "2.3400"},
      {"2.355", 2, rndHalfEven, "2.3600"},          {"-2.345", 2, rndHalfAwayFromZero, "-2.3500"},
      {"-2.345", 2, rndHalfEven, "-2.3400"},        {"-2.3451", 2, rndHalfEven, "-2.3500"},
      {"0.005", 2, rndHalfAwayFromZero, "0.0100"},  {"0.005", 2, rndHalfEven, "0.0000"},
      {"0.015", 2, rndHalfEven, "0.0200"},          {"2.349", 2, rndTowardZero, "2.3400"},
      {"-2.349", 2, rndTowardZero, "-2.3400"},      {"1.5", 0, rndHalfEven, "2.0000"},
      {"2.5", 0, rndHalfEven, "2.0000"},            {"2.5", 0, rndHalfAwayFromZero, "3.0000"},
      {"-2.5", 0, rndHalfAwayFromZero, "-3.0000"},  {"1.2345", 4, rndHalfEven, "1.2345"},
  };
  // Printing at Currency::Decimals adds no rounding of its own, because the rounded value already
  // has at most four decimals; the streamed text names the failing case.
  for (const auto& c : cases)
    EXPECT_EQ(C(c.Value).Round(c.Decimals, c.Rounding).ToString(Currency::Decimals, rndHalfAwayFromZero), QString::fromLatin1(c.Expected)) << c.Value;
}

TEST(CurrencyTest, ParsesAtFourDecimalsWithNamedRounding) {
  // Raw values count ten-thousandths: 1.23455 is 12345.5 units, which rounds away from zero to
  // 12346.
  EXPECT_EQ(Currency::Parse("1.23455", rndHalfAwayFromZero).Raw(), 12346);
  // Half even keeps the tie at 12344.5 on the even 12344, while 12345.5 on the next line rounds up
  // to the even 12346.
  EXPECT_EQ(Currency::Parse("1.23445", rndHalfEven).Raw(), 12344);
  EXPECT_EQ(Currency::Parse("1.23455", rndHalfEven).Raw(), 12346);
  // A comma is accepted as the decimal separator, and the negative tie of -0.5 units rounds away
  // from zero to -1.
  EXPECT_EQ(Currency::Parse("-0,00005", rndHalfAwayFromZero).Raw(), -1);
  // Surrounding spaces are trimmed, and 12 becomes 12 * 10000 = 120000.
  EXPECT_EQ(Currency::Parse(" 12 ", rndHalfAwayFromZero).Raw(), 120000);
  Currency out;
  // TryParse returns false for each of these: empty text, a lone sign, two separators, letters,
  // exponent notation, and a value beyond the 64-bit raw range.
  for (const char* bad : {"", "-", "1.2.3", "abc", "1e5", "99999999999999999999"})
    EXPECT_FALSE(Currency::TryParse(QString::fromLatin1(bad), out, rndHalfAwayFromZero)) << bad;
  // Parse reports the same bad text by throwing EConvertError instead of returning false.
  EXPECT_THROW(Currency::Parse("x", rndHalfAwayFromZero), EConvertError);
}

TEST(CurrencyTest, MultipliesAndDividesThroughWideIntermediates) {
  // 123456789.1234 * 1000 does not fit a 64-bit product of raw values, but the result does.
  EXPECT_EQ(Currency::Multiply(C("123456789.1234"), C("1000"), rndHalfAwayFromZero).ToString(Currency::Decimals, rndHalfAwayFromZero), "123456789123.4000");
  // Raw 1 times raw 5000 is 5000, which is half of one unit after scaling back by 10000. Half away
  // gives 1; half even on the next line gives 0.
  EXPECT_EQ(Currency::Multiply(C("0.0001"), C("0.5"), rndHalfAwayFromZero).Raw(), 1);
  EXPECT_EQ(Currency::Multiply(C("0.0001"), C("0.5"), rndHalfEven).Raw(), 0);
  // Raw -12500 times 2 is -25000, that is -2.5 units, which rounds away from zero to -3.
  EXPECT_EQ(Currency::Multiply(C("-1.25"), C("0.0002"), rndHalfAwayFromZero).Raw(), -3);
  EXPECT_EQ(Currency::Divide(C("10"), C("3"), rndHalfAwayFromZero).ToString(Currency::Decimals, rndHalfAwayFromZero), "3.3333");
  // 20 / 3 is 6.66666..., so the fifth decimal rounds the fourth up to 6.6667; the negative case
  // mirrors it.
  EXPECT_EQ(Currency::Divide(C("20"), C("3"), rndHalfAwayFromZero).ToString(Currency::Decimals, rndHalfAwayFromZero), "6.6667");
  EXPECT_EQ(Currency::Divide(C("-20"), C("3"), rndHalfAwayFromZero).ToString(Currency::Decimals, rndHalfAwayFromZero), "-6.6667");
  // -0.125 is exact at four decimals, so the half-even mode changes nothing.
  EXPECT_EQ(Currency::Divide(C("1"), C("-8"), rndHalfEven).ToString(Currency::Decimals, rndHalfAwayFromZero), "-0.1250");
  // MulDiv scales by an integer ratio: 100 * 1 / 3 is 33.33333..., printed as 33.3333.
  EXPECT_EQ(Currency::MulDiv(C("100"), 1, 3, rndHalfAwayFromZero).ToString(Currency::Decimals, rndHalfAwayFromZero), "33.3333");
  // Division by zero is reported as EOverflowError rather than as an error type of its own.
  EXPECT_THROW(Currency::Divide(C("1"), C("0"), rndHalfAwayFromZero), EOverflowError);
}

TEST(CurrencyTest, OverflowRaisesInsteadOfWrapping) {
  // big holds the largest raw value, so adding even one unit leaves the range.
  const Currency big = Currency::FromRaw(INT64_MAX);
  EXPECT_THROW(big + Currency::FromRaw(1), EOverflowError);
  EXPECT_THROW(Currency::FromRaw(INT64_MIN) - Currency::FromRaw(1), EOverflowError);
  // INT64_MIN has no positive counterpart, so unary minus raises too.
  EXPECT_THROW(-Currency::FromRaw(INT64_MIN), EOverflowError);
  EXPECT_THROW(Currency::Multiply(big, C("2"), rndHalfAwayFromZero), EOverflowError);
  // Multiplying by a plain integer is checked for overflow just as Multiply with another Currency
  // is.
  EXPECT_THROW(big * 2, EOverflowError);
  // INT64_MAX / 1000 whole units would need that number times 10000 raw units, about ten times the
  // 64-bit limit.
  EXPECT_THROW(Currency::FromInt(INT64_MAX / 1000), EOverflowError);
  try {
    (void)(big + big);
  } catch (const EOverflowError& e) {
    // The overflow error carries a message that is not empty.
    EXPECT_FALSE(e.Message().isEmpty());
  }
}

TEST(CurrencyTest, FloatingReadsRoundToTenThousandths) {
  double sum = 0;
  // Ten additions of 0.1 give a double slightly below 1, which still reads as exactly 10000 raw
  // units.
  for (int i = 0; i < 10; ++i) sum += 0.1;
  EXPECT_EQ(Currency::FromDouble(sum, rndHalfAwayFromZero).Raw(), 10000);
  // 1.00005 reads as a tie at the fifth decimal and rounds away from zero to 10001; the negative
  // value mirrors it.
  EXPECT_EQ(Currency::FromDouble(1.00005, rndHalfAwayFromZero).Raw(), 10001);
  EXPECT_EQ(Currency::FromDouble(-1.00005, rndHalfAwayFromZero).Raw(), -10001);
  // 2.675 first becomes 26750 raw units, so the later tie at two decimals rounds up to 2.68.
  EXPECT_EQ(Currency::FromDouble(2.675, rndHalfAwayFromZero).Round(2, rndHalfAwayFromZero).ToString(2, rndHalfAwayFromZero), "2.68");
  // A value far below one unit reads as zero.
  EXPECT_EQ(Currency::FromDouble(1e-9, rndHalfAwayFromZero).Raw(), 0);
  // -0.00004 parses to raw 0, so the sign is already gone and the text is 0.00 without a minus.
  EXPECT_EQ(C("-0.00004").ToString(2, rndHalfAwayFromZero), "0.00");
}

// rndExact keeps a value that fits the decimals and raises, naming the value, when rounding would change it.
TEST(CurrencyTest, ExactRoundingRaisesWhenTheValueDoesNotFit) {
  struct TCase {
    const char* Value;
    int Fits;  // fewest decimals that hold the value exactly
  };
  // 100.0050 needs only three decimals, because its trailing zero adds nothing.
  const TCase cases[] = {
      {"0", 0},          {"12", 0},         {"-12", 0},       {"1.5", 1},      {"-1.5", 1},
      {"0.01", 2},       {"-0.01", 2},      {"1234.56", 2},   {"0.125", 3},    {"-999.999", 3},
      {"0.0001", 4},     {"-0.0001", 4},    {"-1.2345", 4},   {"100.0050", 3},
  };
  for (const TCase& c : cases) {
    const Currency value = C(c.Value);
    // Each value is tried at every precision from 0 to 4. At or above its fit, exact rounding
    // changes nothing; below it, both Round and ToString raise.
    for (int decimals = 0; decimals <= 4; ++decimals) {
      if (decimals >= c.Fits) {
        EXPECT_EQ(value.Round(decimals, rndExact), value) << c.Value << " at " << decimals;
        // When the value fits, printing with rndExact gives the same text as truncation, since no
        // digit is dropped.
        EXPECT_EQ(value.ToString(decimals, rndExact), value.ToString(decimals, rndTowardZero)) << c.Value << " at " << decimals;
      } else {
        EXPECT_THROW(value.Round(decimals, rndExact), ERoundingError) << c.Value << " at " << decimals;
        EXPECT_THROW(value.ToString(decimals, rndExact), ERoundingError) << c.Value << " at " << decimals;
      }
    }
    // Parsing with rndExact accepts each of these texts and gives the same value as C.
    EXPECT_EQ(Currency::Parse(QString::fromLatin1(c.Value), rndExact), value) << c.Value;
  }
  // The lowest and highest values fit four decimals and no fewer.
  for (const int64_t raw : {INT64_MIN, INT64_MAX}) {
    EXPECT_EQ(Currency::FromRaw(raw).Round(4, rndExact).Raw(), raw);
    EXPECT_THROW(Currency::FromRaw(raw).Round(3, rndExact), ERoundingError);
  }
  // ToInt keeps the same rule: a whole number converts, and a value with a half raises.
  EXPECT_EQ(C("-7").ToInt(rndExact), -7);
  EXPECT_THROW(C("-7.5").ToInt(rndExact), ERoundingError);
  try {
    C("-1.235").Round(2, rndExact);
    ADD_FAILURE() << "no error";
  } catch (const ERoundingError& e) {
    // The message shows the value with a decimal comma, together with the number of decimals
    // allowed.
    EXPECT_EQ(e.Message(), QString::fromUtf8("Wartość -1,235 ma za dużo cyfr po przecinku (dozwolone: 2)."));
    // ClassName reports the exception's own type name, which callers can compare against.
    EXPECT_EQ(e.ClassName(), QStringLiteral("ERoundingError"));
  }
}

TEST(CurrencyTest, ExactReadsRefuseDigitsBeyondTheFourth) {
  struct TCase {
    const char* Text;
    bool Fits;
  };
  // Zeros after the fourth decimal do not break the fit, including many trailing zeros; any
  // non-zero digit there does.
  const TCase cases[] = {
      {"1.2345", true},     {"-1.23450000", true},  {"0,0001", true},     {"-0.00010", true},
      {"1.23451", false},   {"-1.23451", false},    {"0.00001", false},   {"-0.00009", false},
      // a non-zero digit far past the fourth decimal still counts
      {"1.0000000000000000000000000000000000001", false},
      {"1.0000000000000000000000000000000000000", true},
  };
  for (const TCase& c : cases) {
    const QString text = QString::fromLatin1(c.Text);
    Currency out;
    // With rndExact, TryParse returns false for a misfit instead of throwing.
    EXPECT_EQ(Currency::TryParse(text, out, rndExact), c.Fits) << c.Text;
    // A fitting text parses the same under exact and toward-zero rounding, since nothing is cut
    // off.
    if (c.Fits)
      EXPECT_EQ(Currency::Parse(text, rndExact), Currency::Parse(text, rndTowardZero)) << c.Text;
    else
      EXPECT_THROW(Currency::Parse(text, rndExact), ERoundingError) << c.Text;
  }
  // Text that is no number stays a conversion error of its own kind.
  try {
    Currency::Parse(QStringLiteral("1.2x"), rndExact);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    // Malformed text keeps EConvertError even under rndExact, so callers can tell a bad number
    // from one with too many digits.
    EXPECT_EQ(e.ClassName(), QStringLiteral("EConvertError"));
  }
  EXPECT_EQ(Currency::FromDouble(-12.25, rndExact), C("-12.25"));
  // 0.1 is not exact in binary, yet it reads as fitting, at 1000 raw units.
  EXPECT_EQ(Currency::FromDouble(0.1, rndExact).Raw(), 1000);
  // 0.00005 needs a fifth decimal, so reading it exactly raises.
  EXPECT_THROW(Currency::FromDouble(0.00005, rndExact), ERoundingError);
  EXPECT_THROW(Currency::FromDouble(-1.23456, rndExact), ERoundingError);
  // Arithmetic at four decimals with rndExact raises only for a result that does not fit.
  EXPECT_EQ(Currency::Multiply(C("1.5"), C("0.25"), rndExact), C("0.375"));
  // 0.0001 * 0.5 is half a unit, which no four-decimal value can hold.
  EXPECT_THROW(Currency::Multiply(C("0.0001"), C("0.5"), rndExact), ERoundingError);
  EXPECT_EQ(Currency::Divide(C("-1"), C("8"), rndExact), C("-0.125"));
  // 1 / 3 never ends, so exact division raises.
  EXPECT_THROW(Currency::Divide(C("1"), C("3"), rndExact), ERoundingError);
}

// Past thirty decimals the text is not cut: a tie followed by a non-zero digit is above the half.
TEST(CurrencyTest, DigitsPastThirtyDecimalsStillDecideTheRounding) {
  // The final 1 stands at the 31st decimal: the five decimals of 0.00005 plus 25 zeros.
  const QString aboveTie = QStringLiteral("0.00005") + QString(25, u'0') + QStringLiteral("1");
  // Half even would round an exact tie down to 0, so a result of 1 shows that the far digit moved
  // the value above the half.
  EXPECT_EQ(Currency::Parse(aboveTie, rndHalfEven).Raw(), 1);
  EXPECT_EQ(Currency::Parse(QLatin1Char('-') + aboveTie, rndHalfEven).Raw(), -1);
  // Rounding toward zero drops the whole tail whatever it holds.
  EXPECT_EQ(Currency::Parse(aboveTie, rndTowardZero).Raw(), 0);
  // With only zeros after the 5 the value is an exact tie again, and half even keeps 0.
  EXPECT_EQ(Currency::Parse(QStringLiteral("0.00005") + QString(40, u'0'), rndHalfEven).Raw(), 0);
}

} // namespace
