/*
 * Implements the fixed-point Currency type: a 64-bit raw count of ten-thousandths, with text
 * parsing, conversion from double, formatting and checked arithmetic. Each operation that divides
 * goes through RoundedQuotient, which works on a 128-bit magnitude and applies the named rounding
 * before Narrow checks that the result still fits 64 bits. Parsing builds the whole and fractional
 * parts as 128-bit integers and lets RoundedQuotient scale the fraction to four decimals, so
 * rounding happens exactly once. FromDouble goes through the parser by way of the double's
 * shortest text. ToString and ToInt call Round with rndExact only to raise ERoundingError before
 * they round.
 */
#include "common/uCurrency.h"

#include "common/uAmountText.h"
#include "common/uException.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// Shared by Narrow, FromDouble and unary minus, so a range error shows the same message for
// amounts and quantities.
[[noreturn]] void RaiseOverflow() {
  throw EOverflowError(QString::fromUtf8("Przekroczono zakres liczby (kwoty lub ilości)."));
}

// Checks a 128-bit intermediate against the int64_t range before the cast. Without this check
// static_cast would wrap silently, so 2^63 would come out as INT64_MIN.
int64_t Narrow(TInt128 AValue) {
  if (AValue > std::numeric_limits<int64_t>::max() || AValue < std::numeric_limits<int64_t>::min()) RaiseOverflow();
  return static_cast<int64_t>(AValue);
}

// AValueText: the value as the user wrote it or as the program holds it.
[[noreturn]] void RaiseInexact(const QString& AValueText, int ADecimals) {
  // Callers pass either the user's trimmed input or ValueText of the held value, together with the
  // number of decimals allowed.
  throw ERoundingError(
      QString::fromUtf8("Wartość %1 ma za dużo cyfr po przecinku (dozwolone: %2).").arg(AValueText).arg(ADecimals));
}

// Builds the text of the held value for error messages: up to Currency::Decimals decimals, with
// MinDecimals 0.
QString ValueText(Currency AValue) {
  TAmountTextFormat format;
  format.Decimals = Currency::Decimals;
  format.MinDecimals = 0;
  return AmountText(AValue, format, rndExact);
}

// A plain loop keeps this constexpr. Every caller here passes an exponent from 0 to 4.
constexpr int64_t Pow10(int AExp) {
  int64_t r = 1;
  for (int i = 0; i < AExp; ++i) r *= 10;
  return r;
}

} // namespace

// Rounds the magnitude and restores the sign afterwards, so every mode is symmetric about zero.
// Example with divisor 4: for 10/4, q=2 and r=2, and 2r equals the divisor. Half-away gives 3,
// half-even keeps 2 because q is even, toward-zero gives 2, and exact raises. For -10/4 the
// results are -3, -2 and -2.
int64_t Currency::RoundedQuotient(TInt128 ANumerator, TInt128 ADivisor, TRounding ARounding) {
  if (ADivisor == 0) throw EOverflowError(QString::fromUtf8("Dzielenie przez zero."));
  // Normalises to a positive divisor, so the remainder test below only has to handle one sign.
  if (ADivisor < 0) { ADivisor = -ADivisor; ANumerator = -ANumerator; }
  const bool negative = ANumerator < 0;
  const TInt128 magnitude = negative ? -ANumerator : ANumerator;
  TInt128 q = magnitude / ADivisor;
  // The remainder of the magnitude lies between 0 and divisor-1, so comparing 2*r with the divisor
  // finds the half point without floating point.
  const TInt128 r = magnitude % ADivisor;
  if (r != 0) {
    switch (ARounding) {
    case rndTowardZero: break;
    case rndHalfAwayFromZero:
      if (2 * r >= ADivisor) ++q;
      break;
    case rndHalfEven:
      // Ties go to the even quotient: 2.5 has 2r == divisor and q=2, so it stays 2, while 3.5 has
      // q=3 and becomes 4.
      if (2 * r > ADivisor || (2 * r == ADivisor && (q & 1) != 0)) ++q;
      break;
    case rndExact:
      throw ERoundingError(QString::fromUtf8("Wynik ma za dużo cyfr po przecinku, by zapisać go dokładnie."));
    }
  }
  return Narrow(negative ? -q : q);
}

// The multiplication is done in 128 bits, so a whole number above about 9.22*10^14 raises instead
// of wrapping.
Currency Currency::FromInt(int64_t AValue) { return FromRaw(Narrow(static_cast<TInt128>(AValue) * Scale)); }

bool Currency::TryParse(const QString& AText, Currency& AResult, TRounding ARounding) {
  const QString s = AText.trimmed();
  int i = 0;
  bool negative = false;
  // Only one leading sign is accepted. A second sign, or one placed after digits, falls to the
  // invalid-character branch.
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) { negative = s[i] == u'-'; ++i; }
  TInt128 whole = 0, fraction = 0, fractionScale = 1;
  int digits = 0, fractionDigits = 0;
  bool separator = false, droppedNonZero = false;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    // Only ASCII 0-9 count. isDigit alone would also accept digits from other scripts, whose code
    // minus '0' is not their value.
    if (c.isDigit() && c.unicode() < 128) {
      const int d = c.unicode() - u'0';
      if (separator) {
        // At most 30 fractional digits are kept, so fractionScale stays at or below 10^30. Later
        // digits only matter for whether any of them is non-zero.
        if (fractionDigits < 30) { fraction = fraction * 10 + d; fractionScale *= 10; ++fractionDigits; }
        else if (d != 0) droppedNonZero = true;
      } else {
        whole = whole * 10 + d;
        // The whole part is capped at the int64_t maximum while it is read, which keeps whole *
        // Scale below within 128 bits.
        if (whole > static_cast<TInt128>(std::numeric_limits<int64_t>::max())) return false;
      }
      ++digits;
    } else if ((c == u'.' || c == u',') && !separator) {
      separator = true;
    } else {
      return false;
    }
  }
  // Rejects a bare sign or a lone separator such as "-" or ","; "5." and ".5" both pass.
  if (digits == 0) return false;
  // A non-zero digit past the kept ones still counts: it lifts a tie above the half and is inexact.
  if (droppedNonZero) { fraction = fraction * 10 + 1; fractionScale *= 10; }
  try {
    TInt128 scaled = whole * Scale;
    // Scales the fraction to ten-thousandths with a single rounding. For "1.23456" the fraction is
    // 23456 over 100000, and 234560000/100000 = 2345.6, so half-away gives 2346 and raw 12346,
    // while rndExact raises and ends as false below. For "0.99995" the quotient rounds up to
    // 10000, which carries into the whole part.
    const int64_t frac = RoundedQuotient(fraction * Scale, fractionScale, ARounding);
    scaled += frac;
    // The magnitude is rounded, so a negative number rounds as the mirror of its positive.
    AResult = FromRaw(Narrow(negative ? -scaled : scaled));
  } catch (const EOverflowError&) {
    return false;
  } catch (const ERoundingError&) {
    return false;
  }
  return true;
}

Currency Currency::Parse(const QString& AText, TRounding ARounding) {
  Currency c;
  if (TryParse(AText, c, ARounding)) return c;
  // Under rndExact, a false may come from a well-formed number with too many decimals. A retry
  // with truncation detects that case, so it raises ERoundingError rather than EConvertError.
  if (ARounding == rndExact && TryParse(AText, c, rndTowardZero)) RaiseInexact(AText.trimmed(), Decimals);
  throw EConvertError(QString::fromUtf8("\"%1\" nie jest prawidłową liczbą.").arg(AText));
}

Currency Currency::FromDouble(double AValue, TRounding ARounding) {
  // NaN and infinities have no decimal value and are reported as overflow.
  if (!std::isfinite(AValue)) RaiseOverflow();
  const double scaled = AValue * Scale;
  // The bound is 2^63 raw units. It is tested on the scaled double, before any conversion to
  // int64_t could go out of range.
  if (scaled >= 9.2233720368547758e18 || scaled <= -9.2233720368547758e18) RaiseOverflow();
  // The double holds the decimal only approximately: take its shortest decimal text and parse that,
  // so 0.1 * 10^4 gives exactly 1000 and 1.00005 rounds as written.
  Currency viaShortest;
  const QString shortest = QString::number(AValue, 'f', QLocale::FloatingPointShortest);
  // The 'f' text is a plain decimal that TryParse accepts. With rndExact the parse fails when a
  // non-zero digit lies past the fourth decimal, and the next line then raises, showing the text
  // with a decimal comma.
  if (TryParse(shortest, viaShortest, ARounding)) return viaShortest;
  if (ARounding == rndExact) RaiseInexact(QString(shortest).replace(u'.', u','), Decimals);
  // Fallback that rounds the scaled double directly. std::nearbyint gives ties-to-even under the
  // default floating-point rounding mode.
  double r = 0;
  switch (ARounding) {
  case rndTowardZero: r = std::trunc(scaled); break;
  case rndHalfAwayFromZero: r = std::round(scaled); break;
  case rndHalfEven: r = std::nearbyint(scaled); break;
  case rndExact: break;
  }
  return FromRaw(static_cast<int64_t>(r));
}

// Clamps ADecimals to 0..4, rounds the raw value to that many decimals, then splits it into whole
// and fraction. Example: raw -12345 with 2 decimals and half-away uses unit 100. -123.45 rounds to
// -123, mag is 123 and divisor is 100, so whole is 1 and frac is 23, giving "-1.23".
QString Currency::ToString(int ADecimals, TRounding ARounding) const {
  if (ADecimals < 0) ADecimals = 0;
  if (ADecimals > Decimals) ADecimals = Decimals;
  // Called only for its exception. Once it passes, the remainder is zero and RoundedQuotient below
  // cannot raise a less specific error.
  if (ARounding == rndExact) Round(ADecimals, rndExact);
  const int64_t unit = Pow10(Decimals - ADecimals);
  const int64_t rounded = RoundedQuotient(FRaw, unit, ARounding); // value * 10^ADecimals
  const bool negative = rounded < 0;
  // The negation goes through 128 bits, so INT64_MIN still has a magnitude that can be
  // represented.
  const TUInt128 mag = negative ? static_cast<TUInt128>(-static_cast<TInt128>(rounded))
                                         : static_cast<TUInt128>(rounded);
  const uint64_t divisor = static_cast<uint64_t>(Pow10(ADecimals));
  const uint64_t whole = static_cast<uint64_t>(mag / divisor);
  const uint64_t frac = static_cast<uint64_t>(mag % divisor);
  QString s = negative ? QStringLiteral("-") : QString();
  s += QString::number(whole);
  // Zero-padding keeps leading zeros of the fraction: frac 5 with 2 decimals prints "05".
  if (ADecimals > 0) s += u'.' + QString::number(frac).rightJustified(ADecimals, u'0');
  return s;
}

// Rounds to a multiple of 10^(4-ADecimals) raw units. For example, raw 12355 rounded to 2 decimals
// with half-even is 123.55, which becomes 124 and then raw 12400.
Currency Currency::Round(int ADecimals, TRounding ARounding) const {
  // Four or more decimals leave the value untouched, and a negative count is treated as zero.
  if (ADecimals >= Decimals) return *this;
  if (ADecimals < 0) ADecimals = 0;
  const int64_t unit = Pow10(Decimals - ADecimals);
  if (ARounding == rndExact) {
    if (FRaw % unit != 0) RaiseInexact(ValueText(*this), ADecimals);
    return *this;
  }
  // Multiplying back by unit can pass int64_t near the edge of the range, and Narrow reports that.
  return FromRaw(Narrow(static_cast<TInt128>(RoundedQuotient(FRaw, unit, ARounding)) * unit));
}

int64_t Currency::ToInt(TRounding ARounding) const {
  // With rndExact, Round(0) raises when any fractional digit is set. Otherwise RoundedQuotient by
  // Scale gives the whole part.
  if (ARounding == rndExact) Round(0, rndExact);
  return RoundedQuotient(FRaw, Scale, ARounding);
}

Currency Currency::Multiply(Currency A, Currency B, TRounding ARounding) {
  // The product of two raw values carries eight decimals, and dividing by Scale brings it back to
  // four with one rounding. For 1.5 * 2.25 that is 15000*22500 = 337500000, and /10000 = 33750
  // raw, which is 3.375.
  return FromRaw(RoundedQuotient(static_cast<TInt128>(A.FRaw) * B.FRaw, Scale, ARounding));
}

Currency Currency::Divide(Currency A, Currency B, TRounding ARounding) {
  // The dividend is scaled up first so the quotient keeps four decimals. A zero B raises
  // EOverflowError from RoundedQuotient.
  return FromRaw(RoundedQuotient(static_cast<TInt128>(A.FRaw) * Scale, B.FRaw, ARounding));
}

Currency Currency::MulDiv(Currency A, int64_t ANumerator, int64_t ADenominator, TRounding ARounding) {
  // The whole share is rounded once: 100 * 1 / 3 is raw 1000000/3 = 333333.33, which becomes
  // 33.3333 in every mode except exact, where it raises.
  return FromRaw(RoundedQuotient(static_cast<TInt128>(A.FRaw) * ANumerator, ADenominator, ARounding));
}

Currency Currency::operator-() const {
  // -INT64_MIN cannot be represented, so that one value raises.
  if (FRaw == std::numeric_limits<int64_t>::min()) RaiseOverflow();
  return FromRaw(-FRaw);
}

// Sums, differences and integer multiples are computed in 128 bits, so a result beyond int64_t
// raises instead of wrapping.
Currency Currency::operator+(Currency B) const { return FromRaw(Narrow(static_cast<TInt128>(FRaw) + B.FRaw)); }
Currency Currency::operator-(Currency B) const { return FromRaw(Narrow(static_cast<TInt128>(FRaw) - B.FRaw)); }
Currency Currency::operator*(int64_t N) const { return FromRaw(Narrow(static_cast<TInt128>(FRaw) * N)); }
