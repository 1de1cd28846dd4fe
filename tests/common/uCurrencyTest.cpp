#include "common/uCurrency.h"
#include "common/uException.h"

#include <gtest/gtest.h>

namespace {

Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText)); }

struct TRoundCase {
  const char* Value;
  int Decimals;
  TRounding Rounding;
  const char* Expected;
};

TEST(CurrencyTest, RoundsByBothHalfRulesAtTwoAndFourDecimals) {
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
  for (const auto& c : cases)
    EXPECT_EQ(C(c.Value).Round(c.Decimals, c.Rounding).ToString(), QString::fromLatin1(c.Expected)) << c.Value;
}

TEST(CurrencyTest, ParsesAtFourDecimalsWithNamedRounding) {
  EXPECT_EQ(Currency::Parse("1.23455", rndHalfAwayFromZero).Raw(), 12346);
  EXPECT_EQ(Currency::Parse("1.23445", rndHalfEven).Raw(), 12344);
  EXPECT_EQ(Currency::Parse("1.23455", rndHalfEven).Raw(), 12346);
  EXPECT_EQ(Currency::Parse("-0,00005", rndHalfAwayFromZero).Raw(), -1);
  EXPECT_EQ(Currency::Parse(" 12 ").Raw(), 120000);
  Currency out;
  for (const char* bad : {"", "-", "1.2.3", "abc", "1e5", "99999999999999999999"})
    EXPECT_FALSE(Currency::TryParse(QString::fromLatin1(bad), out)) << bad;
  EXPECT_THROW(Currency::Parse("x"), EConvertError);
}

TEST(CurrencyTest, MultipliesAndDividesThroughWideIntermediates) {
  // 123456789.1234 * 1000 does not fit a 64-bit product of raw values, but the result does.
  EXPECT_EQ(Currency::Multiply(C("123456789.1234"), C("1000"), rndHalfAwayFromZero).ToString(), "123456789123.4000");
  EXPECT_EQ(Currency::Multiply(C("0.0001"), C("0.5"), rndHalfAwayFromZero).Raw(), 1);
  EXPECT_EQ(Currency::Multiply(C("0.0001"), C("0.5"), rndHalfEven).Raw(), 0);
  EXPECT_EQ(Currency::Multiply(C("-1.25"), C("0.0002"), rndHalfAwayFromZero).Raw(), -3);
  EXPECT_EQ(Currency::Divide(C("10"), C("3"), rndHalfAwayFromZero).ToString(), "3.3333");
  EXPECT_EQ(Currency::Divide(C("20"), C("3"), rndHalfAwayFromZero).ToString(), "6.6667");
  EXPECT_EQ(Currency::Divide(C("-20"), C("3"), rndHalfAwayFromZero).ToString(), "-6.6667");
  EXPECT_EQ(Currency::Divide(C("1"), C("-8"), rndHalfEven).ToString(), "-0.1250");
  EXPECT_EQ(Currency::MulDiv(C("100"), 1, 3, rndHalfAwayFromZero).ToString(), "33.3333");
  EXPECT_THROW(Currency::Divide(C("1"), C("0"), rndHalfAwayFromZero), EOverflowError);
}

TEST(CurrencyTest, OverflowRaisesInsteadOfWrapping) {
  const Currency big = Currency::FromRaw(INT64_MAX);
  EXPECT_THROW(big + Currency::FromRaw(1), EOverflowError);
  EXPECT_THROW(Currency::FromRaw(INT64_MIN) - Currency::FromRaw(1), EOverflowError);
  EXPECT_THROW(-Currency::FromRaw(INT64_MIN), EOverflowError);
  EXPECT_THROW(Currency::Multiply(big, C("2"), rndHalfAwayFromZero), EOverflowError);
  EXPECT_THROW(big * 2, EOverflowError);
  EXPECT_THROW(Currency::FromInt(INT64_MAX / 1000), EOverflowError);
  try {
    (void)(big + big);
  } catch (const EOverflowError& e) {
    EXPECT_FALSE(e.Message().isEmpty());
  }
}

TEST(CurrencyTest, FloatingReadsRoundToTenThousandths) {
  double sum = 0;
  for (int i = 0; i < 10; ++i) sum += 0.1;
  EXPECT_EQ(Currency::FromDouble(sum).Raw(), 10000);
  EXPECT_EQ(Currency::FromDouble(1.00005).Raw(), 10001);
  EXPECT_EQ(Currency::FromDouble(-1.00005).Raw(), -10001);
  EXPECT_EQ(Currency::FromDouble(2.675).Round(2, rndHalfAwayFromZero).ToString(2), "2.68");
  EXPECT_EQ(Currency::FromDouble(1e-9).Raw(), 0);
  EXPECT_EQ(C("-0.00004").ToString(2), "0.00");
}

} // namespace
