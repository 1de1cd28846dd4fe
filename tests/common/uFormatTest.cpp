/*
 * Checks Format, a printf-like formatter that fills a pattern's percent specifiers from typed
 * arguments and returns a QString. Integer, string and pointer specifiers are checked for padding,
 * precision, width taken from an argument, and indexed arguments. Floating specifiers are checked
 * for the decimal comma, a no-break space as thousands separator, and Currency arguments. Each
 * mismatch between pattern and arguments must raise EConvertError.
 */
#include "common/uCurrency.h"
#include "common/uException.h"
#include "common/uFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatTest, FillsPlaceholdersAsTheMessagesUseThem) {
  EXPECT_EQ(Format("Połączenie \"%s\" nie istnieje.", QString::fromUtf8("Baza ą")), QString::fromUtf8("Połączenie \"Baza ą\" nie istnieje."));
  EXPECT_EQ(Format("%s %d/%d", "PZ", 12, 2026), "PZ 12/2026");
  EXPECT_EQ(Format("Błąd (%s), kod 0x%.8x.", "step", 0x1A2B), QString::fromUtf8("Błąd (step), kod 0x00001A2B."));
  // -1 prints as its 32-bit pattern in eight upper-case hex digits.
  EXPECT_EQ(Format("%.8x", -1), "FFFFFFFF");
  EXPECT_EQ(Format("%.2d:%.2d", 5, 7), "05:07");
  // Precision pads the digits, not the sign, so -7 at three digits is -007.
  EXPECT_EQ(Format("%.3d", -7), "-007");
  EXPECT_EQ(Format("[%5d][%-5d][%5s][%-4s]", 42, 42, "ab", "ab"), "[   42][42   ][   ab][ab  ]");
  // The asterisk takes the width, 4, from the argument before the value 7.
  EXPECT_EQ(Format("[%*d]", 4, 7), "[   7]");
  EXPECT_EQ(Format("%.2s", "abcd"), "ab");
  EXPECT_EQ(Format("100%%"), "100%");
  // %1:s picks the second argument, so the output reverses the order of the arguments.
  EXPECT_EQ(Format("%1:s-%0:s", "a", "b"), "b-a");
  EXPECT_EQ(Format("%u", 4000000000u), "4000000000");
  EXPECT_EQ(Format("%d", int64_t(-9000000000)), "-9000000000");
  // Pointers print as sixteen upper-case hex digits.
  EXPECT_EQ(Format("%p", reinterpret_cast<const void*>(uintptr_t(0xABC))), "0000000000000ABC");
}

TEST(FormatTest, FloatingTypesUsePolishSeparators) {
  const QString nbsp = QString(QChar(0x00A0));
  EXPECT_EQ(Format("%.2f", 1234.5), "1234,50");
  // -0.004 parses to raw 0, so the output has no minus sign.
  EXPECT_EQ(Format("%f", Currency::Parse("-0.004", rndHalfAwayFromZero)), "0,00");
  EXPECT_EQ(Format("%.2n", 1234567.891), "1" + nbsp + "234" + nbsp + "567,89");
  // The tie 1234.505 rounds away from zero at two decimals, to 1234.51.
  EXPECT_EQ(Format("%m", Currency::Parse("1234.505", rndHalfAwayFromZero)), "1" + nbsp + QString::fromUtf8("234,51 zł"));
  EXPECT_EQ(Format("%.4f", Currency::Parse("12.3456", rndHalfAwayFromZero)), "12,3456");
  EXPECT_EQ(Format("%g", 0.5), "0,5");
  // The exponent is printed with three digits and an upper-case E.
  EXPECT_EQ(Format("%.3e", 1234.5), "1,23E+003");
}

TEST(FormatTest, MisfitOrMissingArgumentRaisesCatchableError) {
  EXPECT_THROW(Format("%d", "tekst"), EConvertError);
  EXPECT_THROW(Format("%s", 5), EConvertError);
  EXPECT_THROW(Format("%f", 5), EConvertError);
  EXPECT_THROW(Format("%x", 1.5), EConvertError);
  EXPECT_THROW(Format("%s %s", "a"), EConvertError);
  EXPECT_THROW(Format("%d"), EConvertError);
  // A lone percent at the end of the pattern is an error, not literal text.
  EXPECT_THROW(Format("50%"), EConvertError);
  EXPECT_THROW(Format("%q", 1), EConvertError);
  try {
    Format("%d", "x");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassName(), "EConvertError");
    // The message quotes the specifier that failed.
    EXPECT_TRUE(e.Message().contains("%d"));
  }
}

} // namespace
