// Amount texts of the money, quantity, print and display-format writers.
#include "common/uCurrency.h"
#include "stock/uProductAmounts.h"
#include "ui/uAppNumberFormat.h"
#include "ui/uPrintDocument.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

const QString nb = QString(QChar(0x00A0));

Currency C(const char* AText) { return Currency::Parse(QString::fromUtf8(AText), rndHalfAwayFromZero); }

// The display formats follow the default locale; the program runs under the Polish one.
class TPolishLocale {
public:
  // FSaved is constructed before the body runs, so it holds the previous default locale, which the
  // destructor puts back when the test ends.
  TPolishLocale() { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
  ~TPolishLocale() { QLocale::setDefault(FSaved); }

private:
  QLocale FSaved;
};

// MoneyText rounds to two places half away from zero and adds the currency, PrintMoneyText writes
// the same digits without it, and QuantityText keeps all four decimals and drops trailing zeros. A
// negative amount that rounds to zero, such as -0.0049, shows no sign in money.
TEST(AmountWrappersTest, MoneyPrintAndQuantityTexts) {
  struct TCase {
    Currency Value;
    const char* Money; // MoneyText without " zł", and PrintMoneyText
    const char* Quantity;
  };
  const TCase cases[] = {
      {C("0"), "0,00", "0"},
      {C("0.005"), "0,01", "0,005"},
      {C("-0.005"), "-0,01", "-0,005"},
      {C("-0.0049"), "0,00", "-0,0049"},
      {C("0.0001"), "0,00", "0,0001"},
      {C("999.995"), "1 000,00", "999,995"},
      {C("-999999.994"), "-999 999,99", "-999 999,994"},
      {C("123456"), "123 456,00", "123 456"},
      {C("-100"), "-100,00", "-100"},
      {C("1234567.891"), "1 234 567,89", "1 234 567,891"},
      {C("12.3456"), "12,35", "12,3456"},
      {C("100000.1"), "100 000,10", "100 000,1"},
      {Currency::FromRaw(INT64_MAX), "922 337 203 685 477,58", "922 337 203 685 477,5807"},
      {Currency::FromRaw(INT64_MIN), "-922 337 203 685 477,58", "-922 337 203 685 477,5808"},
  };
  for (const TCase& c : cases) {
    const QString money = QString::fromUtf8(c.Money);
    EXPECT_EQ(MoneyText(c.Value), money + QString::fromUtf8(" zł")) << c.Value.Raw();
    EXPECT_EQ(PrintMoneyText(c.Value), money) << c.Value.Raw();
    EXPECT_EQ(QuantityText(c.Value), QString::fromUtf8(c.Quantity)) << c.Value.Raw();
  }
}

// In these patterns ';' splits the positive, negative and zero sections, quotes hold literal text,
// ',' turns on grouping and '#' drops zero digits, so '#.##' writes 0.5 as ,5 and 0 as nothing.
// The zero section is chosen after rounding: 0.004 with two decimals prints zero.
TEST(AmountWrappersTest, DisplayFormatsOfCurrencyValues) {
  const TPolishLocale polish;
  struct TCase {
    const char* Pattern;
    Currency Value;
    QString Text;
  };
  const TCase cases[] = {
      {",0.00", C("1234567.891"), "1" + nb + "234" + nb + "567,89"},
      {"#,##0.00", C("-1234.5"), "-1" + nb + "234,50"},
      {",0.00", C("-0.005"), "-0,01"},
      {"0.####", C("0"), "0"},
      {"0.####", C("-12.5"), "-12,5"},
      {"#.##", C("0.5"), ",5"},
      {"#.##", C("0"), ""},
      {"00.00", C("5"), "05,00"},
      {",000", C("5"), "005"},
      {",000", C("1234.5"), "1" + nb + "235"},
      {"0.000000", C("1.5"), "1,500000"},
      {"0.00;(0.00);'zero'", C("-3.456"), "(3,46)"},
      {"0.00;(0.00);'zero'", C("0.004"), "zero"},
      {",0.##;-,0.##", C("-0.001"), "0"},
      {"0.00 'zł'", C("-5"), QString::fromUtf8("-5,00 zł")},
      {"'Razem: ',0.00", C("1000"), "Razem: 1" + nb + "000,00"},
      {",0.", C("999999.5"), "1" + nb + "000" + nb + "000"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TAppNumberFormat::Format(QString::fromUtf8(c.Pattern), c.Value), c.Text) << c.Pattern << " " << c.Value.Raw();
  // Plain writes every significant decimal with no grouping.
  EXPECT_EQ(TAppNumberFormat::Plain(C("-1234.5")), "-1234,5");
}

// Doubles and integers use the same patterns; 1e20 lies beyond the Currency range and is still
// written in full, as are both int64 ends.
TEST(AmountWrappersTest, DisplayFormatsOfFloatingAndIntegerValues) {
  const TPolishLocale polish;
  struct TCase {
    const char* Pattern;
    double Value;
    QString Text;
  };
  const TCase doubles[] = {
      {",0.####", 2.5, "2,5"},
      {",0.0", 1234567.26, "1" + nb + "234" + nb + "567,3"},
      {",0.###", -0.0004, "0"},
      {"#.###", 0.0004, ""},
      {",0", 1e15, "1" + nb + "000" + nb + "000" + nb + "000" + nb + "000" + nb + "000"},
      {"0.00", 1e20, "100000000000000000000,00"},
      {"0.00;(0.00)", -7.25, "(7,25)"},
  };
  for (const TCase& c : doubles)
    EXPECT_EQ(TAppNumberFormat::Format(QString::fromUtf8(c.Pattern), c.Value), c.Text) << c.Pattern << " " << c.Value;
  struct TIntCase {
    const char* Pattern;
    qint64 Value;
    QString Text;
  };
  const TIntCase integers[] = {
      {",0", INT64_MIN, "-9" + nb + "223" + nb + "372" + nb + "036" + nb + "854" + nb + "775" + nb + "808"},
      {",0", INT64_MAX, "9" + nb + "223" + nb + "372" + nb + "036" + nb + "854" + nb + "775" + nb + "807"},
      {"0.00", 42, "42,00"},
      {"#", 0, ""},
      {",0;(,0)", -1500, "(1" + nb + "500)"},
  };
  for (const TIntCase& c : integers)
    EXPECT_EQ(TAppNumberFormat::Format(QString::fromUtf8(c.Pattern), c.Value), c.Text) << c.Pattern << " " << c.Value;
}

// Display formats of the lowest and highest amounts are written, not refused as an overflow.
TEST(AmountWrappersTest, DisplayFormatsOfTheEndsOfTheRange) {
  const TPolishLocale polish;
  // Rounding the highest raw value to whole units carries up to 922337203685478, one past the
  // integer part of the range.
  EXPECT_EQ(TAppNumberFormat::Format(QStringLiteral("0"), Currency::FromRaw(INT64_MAX)), "922337203685478");
  EXPECT_EQ(TAppNumberFormat::Format(QStringLiteral(",0.00"), Currency::FromRaw(INT64_MIN)),
            "-922" + nb + "337" + nb + "203" + nb + "685" + nb + "477,58");
  EXPECT_EQ(TAppNumberFormat::Plain(Currency::FromRaw(INT64_MIN)), "-922337203685477,5808");
}

} // namespace
