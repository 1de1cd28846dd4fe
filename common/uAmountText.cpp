/*
 * Turns a Currency into text in two stages. AmountDigits rounds the value to plain digit strings,
 * AmountDigitsText trims, pads and groups those digits as a TAmountTextFormat says, and AmountText
 * chains the two. The local helpers do the grouping and the scaling between Currency's stored
 * decimals and the decimals asked for.
 */
#include "common/uAmountText.h"

namespace {

// A separator goes before each digit whose count of remaining digits is a multiple of three:
// "1234567" with " " becomes "1 234 567".
QString Grouped(const QString& ADigits, const QString& ASeparator) {
  if (ASeparator.isEmpty()) return ADigits;
  QString out;
  const qsizetype n = ADigits.size();
  out.reserve(n + (n / 3) * ASeparator.size());
  for (qsizetype i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ASeparator;
    out += ADigits[i];
  }
  return out;
}

// Only called with exponents from 0 to Currency::Decimals, because the callers clamp decimals
// first.
uint64_t Pow10(int AExp) {
  uint64_t r = 1;
  for (int i = 0; i < AExp; ++i) r *= 10;
  return r;
}

} // namespace

TAmountTextFormat PolishAmountFormat(int ADecimals, int AMinDecimals) {
  TAmountTextFormat f;
  f.Decimals = ADecimals;
  f.MinDecimals = AMinDecimals;
  f.GroupSeparator = QStringLiteral(" ");
  return f;
}

TAmountDigits AmountDigits(Currency AValue, int ADecimals, TRounding ARounding) {
  // Decimals above Currency::Decimals are rounded at the stored precision and then padded with
  // zeros.
  const int decimals = qBound(0, ADecimals, Currency::Decimals);
  if (ARounding == rndExact) AValue.Round(decimals, rndExact); // raises with the value in its message
  // Dividing by at least one keeps the rounded value within 64 bits.
  const int64_t rounded =
      Currency::RoundedQuotient(AValue.Raw(), static_cast<int64_t>(Pow10(Currency::Decimals - decimals)), ARounding);
  // Negating through unsigned keeps the magnitude of the most negative raw value, which has no
  // positive int64 counterpart.
  const uint64_t magnitude = rounded < 0 ? 0 - static_cast<uint64_t>(rounded) : static_cast<uint64_t>(rounded);
  const uint64_t unit = Pow10(decimals);
  TAmountDigits d;
  d.Negative = rounded < 0;
  // With 2 decimals, a magnitude of 12345 gives Whole "123" and Fraction "45". A magnitude of 5
  // gives "0" and "05", through the right-justifying.
  d.Whole = QString::number(magnitude / unit);
  if (decimals > 0) d.Fraction = QString::number(magnitude % unit).rightJustified(decimals, u'0');
  if (ADecimals > decimals) d.Fraction += QString(ADecimals - decimals, u'0');
  return d;
}

QString AmountDigitsText(const TAmountDigits& ADigits, const TAmountTextFormat& AFormat) {
  QString whole = ADigits.Whole;
  qsizetype lead = 0;
  while (lead + 1 < whole.size() && whole[lead] == u'0') ++lead;
  whole.remove(0, lead);
  if (whole == QLatin1String("0") && AFormat.MinWholeDigits <= 0) whole.clear();
  // For example, MinWholeDigits 3 turns "7" into "007".
  if (whole.size() < AFormat.MinWholeDigits) whole.prepend(QString(AFormat.MinWholeDigits - whole.size(), u'0'));
  QString fraction = ADigits.Fraction;
  while (fraction.size() > AFormat.MinDecimals && fraction.endsWith(u'0')) fraction.chop(1);
  // The sign follows the rounded value, so -0.001 written with 2 decimals shows no minus.
  QString text = ADigits.Negative ? QStringLiteral("-") : QString();
  text += Grouped(whole, AFormat.GroupSeparator);
  // An empty fraction also drops the decimal point.
  if (!fraction.isEmpty()) text += AFormat.DecimalPoint + fraction;
  return text;
}

QString AmountText(Currency AValue, const TAmountTextFormat& AFormat, TRounding ARounding) {
  return AmountDigitsText(AmountDigits(AValue, AFormat.Decimals, ARounding), AFormat);
}
