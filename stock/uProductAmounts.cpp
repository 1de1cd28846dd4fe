/*
 * Implements the bounded money and quantity arithmetic on exact 128-bit intermediates of
 * Currency's raw ten-thousandths, followed by the Polish display texts and the text normalisers.
 * Each public routine computes an exact raw result and passes it through one of two gates. Bounded
 * raises EProductError beyond the bound. Saturated, used by the Stored variants, clamps to
 * Currency's range instead. The rounding helpers are shared by both families: QuotientHalfEven for
 * the 4-decimal step, RoundMoneyRaw for the 2-decimal step and QuotientRaw for division.
 */
#include "stock/uProductAmounts.h"

#include "common/uAmountText.h"
#include "stock/uProductError.h"

#include <limits>

namespace {

// The bound in raw units: 100,000,000,000 whole units times Currency::Scale.
constexpr int64_t RawLimit = MaxProductAmount * Currency::Scale;

[[noreturn]] void RaiseOutOfRange() {
  throw EProductError(QString::fromUtf8(
      "Wynik obliczenia kwoty lub ilości wykracza poza dopuszczalny zakres (od -100 000 000 000 do 100 000 000 000)."));
}

Currency Bounded(TInt128 ARaw) {
  if (ARaw > RawLimit || ARaw < -RawLimit) RaiseOutOfRange();
  return Currency::FromRaw(static_cast<int64_t>(ARaw));
}

// Currency's nearest value: a stored figure beyond its range is held at its end.
Currency Saturated(TInt128 ARaw) {
  if (ARaw > std::numeric_limits<int64_t>::max()) return Currency::FromRaw(std::numeric_limits<int64_t>::max());
  if (ARaw < std::numeric_limits<int64_t>::min()) return Currency::FromRaw(std::numeric_limits<int64_t>::min());
  return Currency::FromRaw(static_cast<int64_t>(ARaw));
}

TInt128 Abs128(TInt128 A) { return A < 0 ? -A : A; }

// ANumerator / ADivisor (ADivisor > 0) rounded half to even, in 128 bits.
TInt128 QuotientHalfEven(TInt128 ANumerator, TInt128 ADivisor) {
  const bool negative = ANumerator < 0;
  const TInt128 magnitude = Abs128(ANumerator);
  TInt128 q = magnitude / ADivisor;
  const TInt128 r = magnitude % ADivisor;
  // Rounds up when the remainder is above half the divisor, or exactly half with an odd quotient.
  // Example: 349995000 / 10000 leaves q 34999 and r 5000, an exact half with q odd, so the result
  // is 35000.
  if (2 * r > ADivisor || (2 * r == ADivisor && (q & 1) != 0)) ++q;
  return negative ? -q : q;
}

TInt128 RoundMoneyRaw(TInt128 ARaw) {
  // Raw ten-thousandths rounded to whole hundreds, that is to 2 decimals, half away from zero.
  // Example: 12345 becomes 12300, 12350 becomes 12400, and -12350 becomes -12400.
  const TInt128 magnitude = (Abs128(ARaw) + 50) / 100 * 100;
  return ARaw < 0 ? -magnitude : magnitude;
}

constexpr TInt128 ToleranceDenominator = 1000000000; // 10^9

// A * B to 4 decimals half to even, then with ADecimals = 2 to 2 decimals half away from zero.
TInt128 ProductRaw(Currency A, Currency B, int ADecimals) {
  // The product of two raw values carries 8 decimals, and dividing by Scale brings it back to 4.
  // Example: 1.5 x 2.3333 is 15000 x 23333 = 349995000, which gives 35000, that is 3.5.
  TInt128 raw = QuotientHalfEven(static_cast<TInt128>(A.Raw()) * B.Raw(), Currency::Scale);
  if (ADecimals == 2) raw = RoundMoneyRaw(raw);
  return raw;
}

// B is not 0.
TInt128 QuotientRaw(Currency A, Currency B) {
  // |x| = N / D ten-thousandths; the result is floor(|x| + 0.5 + 10^-9), so one more than the whole
  // quotient when the remainder r satisfies r / D >= 1/2 - 10^-9.
  const TInt128 numerator = static_cast<TInt128>(A.Raw()) * Currency::Scale;
  const TInt128 n = Abs128(numerator);
  const TInt128 d = Abs128(B.Raw());
  TInt128 q = n / d;
  const TInt128 r = n % d;
  // Example: 0.0001 / 2 gives n 10000, d 20000, q 0 and r 10000. Then 2r x 10^9 reaches d x (10^9
  // - 2), so q becomes 1 and the result is 0.0001. For 1 / 3 the remainder falls short and the
  // result stays 0.3333.
  if (r * 2 * ToleranceDenominator >= d * (ToleranceDenominator - 2)) ++q;
  // The sign is applied after rounding the magnitude, which makes ties round away from zero.
  const bool negative = (numerator < 0) != (B.Raw() < 0);
  return negative ? -q : q;
}

// Digits of the whole part grouped by three with blanks.
bool IsBlankOrControl(QChar AChar) {
  // Qt's white space or a character of category Cc; NormalizeSpaces treats both alike.
  return AChar.isSpace() || AChar.category() == QChar::Other_Control;
}

} // namespace

Currency CheckProductAmount(Currency AValue) { return Bounded(AValue.Raw()); }

Currency RoundMoney(Currency AValue) { return Bounded(RoundMoneyRaw(AValue.Raw())); }

Currency MultiplyAmounts(Currency A, Currency B, int ADecimals) { return Bounded(ProductRaw(A, B, ADecimals)); }

// A zero divisor gives 0 rather than raising.
Currency DivideAmounts(Currency A, Currency B) { return B.IsZero() ? Currency() : Bounded(QuotientRaw(A, B)); }

Currency NetToGrossPercent(Currency ANet, int APercent) {
  // Example: a net of 10.05 at 23 percent is 100500 x 123 / 100 = 123615 raw (12.3615), which
  // RoundMoneyRaw makes 12.36.
  return Bounded(RoundMoneyRaw(QuotientHalfEven(static_cast<TInt128>(ANet.Raw()) * (APercent + 100), 100)));
}

Currency GrossToNetPercent(Currency AGross, int APercent) {
  const TInt128 divisor = static_cast<TInt128>(APercent) + 100;
  // The divisor is 0 or negative for APercent of -100 or less, so this refuses before dividing.
  if (divisor <= 0)
    throw EProductError(QString::fromUtf8("Stawka VAT %1% nie pozwala wyliczyć ceny netto z ceny brutto.").arg(APercent));
  // Example: a gross of 12.30 at 23 percent is 123000 x 100 / 123 = 100000 raw, that is 10.00.
  return Bounded(RoundMoneyRaw(QuotientHalfEven(static_cast<TInt128>(AGross.Raw()) * 100, divisor)));
}

int64_t WholeUnitsOf(Currency AStock, Currency AQuantity) {
  if (AStock.Sign() <= 0 || AQuantity.Sign() <= 0) return 0;
  // floor(S / Q + 10^-9): one more than the whole quotient when r / Q >= 1 - 10^-9.
  const TInt128 s = AStock.Raw(), q = AQuantity.Raw();
  TInt128 n = s / q;
  // Example: 0.7 / 0.1 gives s 7000 and q 1000, so n is 7 with remainder 0, and the result is 7.
  if ((s % q) * ToleranceDenominator >= q * (ToleranceDenominator - 1)) ++n;
  return static_cast<int64_t>(n);
}

Currency WholeUnitsAmount(int64_t AUnits) { return Bounded(static_cast<TInt128>(AUnits) * Currency::Scale); }

Currency AddAmounts(Currency A, Currency B) { return Bounded(static_cast<TInt128>(A.Raw()) + B.Raw()); }

bool IsProductAmount(Currency AValue) { return AValue.Raw() <= RawLimit && AValue.Raw() >= -RawLimit; }

// Each Stored routine runs the same raw arithmetic as its counterpart above and differs only in
// clamping through Saturated instead of raising.
Currency StoredRoundMoney(Currency AValue) { return Saturated(RoundMoneyRaw(AValue.Raw())); }

Currency StoredMultiply(Currency A, Currency B, int ADecimals) { return Saturated(ProductRaw(A, B, ADecimals)); }

Currency StoredDivide(Currency A, Currency B) { return B.IsZero() ? Currency() : Saturated(QuotientRaw(A, B)); }

Currency StoredAdd(Currency A, Currency B) { return Saturated(static_cast<TInt128>(A.Raw()) + B.Raw()); }

Currency StoredSubtract(Currency A, Currency B) { return Saturated(static_cast<TInt128>(A.Raw()) - B.Raw()); }

Currency StoredWholeUnits(int64_t AUnits) { return Saturated(static_cast<TInt128>(AUnits) * Currency::Scale); }

QString MoneyText(Currency AValue) {
  return AmountText(AValue, PolishAmountFormat(2, 2), rndHalfAwayFromZero) + QString::fromUtf8(" zł");
}

// Four decimals hold every quantity: nothing is rounded.
QString QuantityText(Currency AValue) { return AmountText(AValue, PolishAmountFormat(Currency::Decimals, 0), rndExact); }

QString SingleFullStops(const QString& AText) {
  QString Result;
  Result.reserve(AText.size());
  for (qsizetype i = 0; i < AText.size(); ++i) {
    // Only a run of exactly two full stops counts, and its first stop is dropped: "3 szt.."
    // becomes "3 szt.", while "..." and "...." keep every stop.
    const bool Doubled = AText[i] == u'.' && i + 1 < AText.size() && AText[i + 1] == u'.' &&
                         (i + 2 >= AText.size() || AText[i + 2] != u'.') && (i == 0 || AText[i - 1] != u'.');
    if (!Doubled) Result += AText[i];
  }
  return Result;
}

QString NormalizeSpaces(const QString& AText) {
  QString result;
  result.reserve(AText.size());
  bool pendingBlank = false;
  for (const QChar c : AText) {
    if (IsBlankOrControl(c)) {
      // A blank is only remembered once something has been written, so leading runs vanish, and a
      // trailing run is never emitted. Example: "  a \t b  " becomes "a b".
      pendingBlank = !result.isEmpty();
      continue;
    }
    if (pendingBlank) {
      result += u' ';
      pendingBlank = false;
    }
    result += c;
  }
  return result;
}

QString FoldText(const QString& AText) {
  static const QString Polish = QString::fromUtf8("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
  static const QString Base = QStringLiteral("acelnoszzACELNOSZZ");
  QString result = AText;
  for (QChar& c : result) {
    const qsizetype at = Polish.indexOf(c);
    // Base holds each replacement letter at the same index as its Polish letter. Any other
    // non-ASCII letter passes through unchanged, then ASCII a to z are upper-cased.
    if (at >= 0) c = Base[at];
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
  }
  return result;
}

bool SameTextAscii(const QString& A, const QString& B) {
  if (A.size() != B.size()) return false;
  for (qsizetype i = 0; i < A.size(); ++i) {
    char16_t a = A[i].unicode(), b = B[i].unicode();
    // Only ASCII a to z are folded, so "ą" and "Ą" still differ.
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - (u'a' - u'A'));
    if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - (u'a' - u'A'));
    if (a != b) return false;
  }
  return true;
}
