// The one amount text routine and the fixed types of the message format built on it.
#include "common/uAmountText.h"
#include "common/uCurrency.h"
#include "common/uException.h"
#include "common/uFormat.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A no-break space, the group separator the message format writes in these cases.
const QString nb = QString(QChar(0x00A0));

// Parses decimal text into Currency, which holds four decimals, rounding half away from zero when
// the text has more.
Currency C(const char* AText) { return Currency::Parse(QString::fromUtf8(AText), rndHalfAwayFromZero); }

// Each case formats one Currency or double through FormatArgs. A negative value that rounds to
// zero prints without a sign: -0.4 with %.0n gives 0, while -0.5 gives -1.
TEST(AmountTextTest, FixedTypesOfTheMessageFormat) {
  struct TCase {
    const char* Format;
    TFormatArg Value;
    QString Text;
  };
  const TCase cases[] = {
      {"%.2n", C("-1234567.891"), "-1" + nb + "234" + nb + "567,89"},
      {"%.6n", C("1234.5"), "1" + nb + "234,500000"},
      {"%.0n", C("-0.4"), "0"},
      {"%.0n", C("-0.5"), "-1"},
      {"%m", C("-0.004"), QString::fromUtf8("0,00 zł")},
      {"%m", C("1000000"), "1" + nb + "000" + nb + QString::fromUtf8("000,00 zł")},
      {"%f", C("1234567.125"), "1234567,13"},
      {"%.3n", 1234.5, "1" + nb + "234,500"},
      {"%.0f", 1234567.0, "1234567"},
      {"%.1n", -0.04, "0,0"},
      {"%.2m", -999.999, "-1" + nb + QString::fromUtf8("000,00 zł")},
  };
  for (const TCase& c : cases) EXPECT_EQ(FormatArgs(QString::fromUtf8(c.Format), {c.Value}), c.Text) << c.Format;
}

// Builds a format field by field: decimals, minimum decimals, minimum whole digits, group
// separator and decimal point, in that order.
TAmountTextFormat AmountFormat(int ADecimals, int AMinDecimals, int AMinWholeDigits, const char* AGroup, const char* APoint) {
  TAmountTextFormat f;
  f.Decimals = ADecimals;
  f.MinDecimals = AMinDecimals;
  f.MinWholeDigits = AMinWholeDigits;
  f.GroupSeparator = QString::fromUtf8(AGroup);
  f.DecimalPoint = QString::fromUtf8(APoint);
  return f;
}

// Decimals is the rounding place and MinDecimals the number of trailing zeros kept, e.g. 1.5 with
// 6 and 0 gives 1,5. MinWholeDigits 0 drops the leading zero, so -0.5 gives -,5 and zero with no
// minimum decimals gives an empty text.
TEST(AmountTextTest, RoundsTrimsAndGroupsAsItsFormatSays) {
  struct TCase {
    Currency Value;
    TAmountTextFormat Format;
    TRounding Rounding;
    const char* Text;
  };
  const TCase cases[] = {
      {C("1234.5678"), AmountFormat(2, 2, 1, " ", ","), rndHalfAwayFromZero, "1 234,57"},
      {C("0.125"), AmountFormat(2, 2, 1, " ", ","), rndHalfAwayFromZero, "0,13"},
      {C("0.125"), AmountFormat(2, 2, 1, " ", ","), rndHalfEven, "0,12"},
      {C("-0.129"), AmountFormat(2, 2, 1, " ", ","), rndTowardZero, "-0,12"},
      {C("-0.004"), AmountFormat(2, 2, 1, " ", ","), rndHalfAwayFromZero, "0,00"},
      {C("-0.005"), AmountFormat(2, 2, 1, " ", ","), rndHalfEven, "0,00"},
      {C("1.5"), AmountFormat(6, 6, 1, " ", ","), rndHalfAwayFromZero, "1,500000"},
      {C("1.5"), AmountFormat(6, 0, 1, " ", ","), rndHalfAwayFromZero, "1,5"},
      {C("100"), AmountFormat(4, 0, 1, " ", ","), rndExact, "100"},
      {C("-0.5"), AmountFormat(4, 0, 0, " ", ","), rndExact, "-,5"},
      {C("0"), AmountFormat(2, 0, 0, " ", ","), rndHalfAwayFromZero, ""},
      {C("5"), AmountFormat(0, 0, 3, " ", ","), rndHalfAwayFromZero, "005"},
      {C("1234567"), AmountFormat(2, 0, 1, ".", ","), rndHalfAwayFromZero, "1.234.567"},
      {C("-1234567.1"), AmountFormat(2, 2, 1, "", "."), rndHalfAwayFromZero, "-1234567.10"},
      {C("999999.5"), AmountFormat(0, 0, 1, "\u00A0", ","), rndHalfAwayFromZero, "1\u00A0000\u00A0000"},
      {C("999999.5"), AmountFormat(0, 0, 1, "\u00A0", ","), rndHalfEven, "1\u00A0000\u00A0000"},
      {C("999998.5"), AmountFormat(0, 0, 1, "\u00A0", ","), rndHalfEven, "999\u00A0998"},
      {C("1.25"), AmountFormat(2, 2, 1, " ", ","), rndExact, "1,25"},
      // The ends of the range round without overflow.
      {Currency::FromRaw(INT64_MAX), AmountFormat(0, 0, 1, " ", ","), rndHalfAwayFromZero, "922 337 203 685 478"},
      {Currency::FromRaw(INT64_MIN), AmountFormat(0, 0, 1, " ", ","), rndHalfAwayFromZero, "-922 337 203 685 478"},
      {Currency::FromRaw(INT64_MIN), AmountFormat(3, 3, 1, " ", ","), rndTowardZero, "-922 337 203 685 477,580"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(AmountText(c.Value, c.Format, c.Rounding), QString::fromUtf8(c.Text)) << c.Value.Raw() << " " << c.Text;
  // rndExact throws instead of rounding when digits would be lost: 1.25 at one decimal and -0.0001
  // at three both throw ERoundingError.
  EXPECT_THROW(AmountText(C("1.25"), AmountFormat(1, 1, 1, " ", ","), rndExact), ERoundingError);
  EXPECT_THROW(AmountText(C("-0.0001"), AmountFormat(3, 0, 1, " ", ","), rndExact), ERoundingError);
}

} // namespace
