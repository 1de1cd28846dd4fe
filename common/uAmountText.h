#pragma once
// The one writer of amounts as text: a value rounded to its decimals with a named rounding, the whole
// part grouped by three digits with a separator, the decimals after a decimal point. The money,
// quantity, print, display-format and message texts are settings of it.
#include "common/uCurrency.h"

#include <QString>

struct TAmountTextFormat {
  int Decimals = 2;        // decimals kept after rounding; beyond four they are zeros
  int MinDecimals = 2;     // trailing zeros are dropped down to this many decimals
  int MinWholeDigits = 1;  // whole digits always shown (0 writes 0,5 as ",5" and 0 as nothing)
  QString GroupSeparator;  // between groups of three whole digits; empty: no grouping
  QString DecimalPoint = QStringLiteral(",");
};

// Polish settings: a blank (U+0020) between thousands and a decimal comma.
TAmountTextFormat PolishAmountFormat(int ADecimals, int AMinDecimals);

// A rounded magnitude as plain ASCII digits; Negative only when the rounded value is below zero.
struct TAmountDigits {
  bool Negative = false;
  QString Whole;
  QString Fraction;
};

// AValue rounded to ADecimals (0 and more; beyond four the fraction is padded with zeros). Never
// overflows: the lowest and highest values round as any other. rndExact raises ERoundingError when the
// rounding would change the value.
TAmountDigits AmountDigits(Currency AValue, int ADecimals, TRounding ARounding);

// Writes digits: leading zeros of Whole and trailing zeros of Fraction are trimmed as AFormat says,
// the whole part grouped, and a minus in front when Negative. AFormat.Decimals is not used here.
QString AmountDigitsText(const TAmountDigits& ADigits, const TAmountTextFormat& AFormat);

// AmountDigitsText of AmountDigits(AValue, AFormat.Decimals, ARounding).
QString AmountText(Currency AValue, const TAmountTextFormat& AFormat, TRounding ARounding);
