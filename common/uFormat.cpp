/*
 * Implements FormatArgs, which reads Delphi-style placeholders in a single pass over a list of
 * typed TFormatArg values. The main loop copies literal characters. At each '%' it reads the
 * optional index, alignment, width and precision, using readNumber, with takeInt consuming an
 * argument for "*". It then takes one argument and renders it by its type letter. f, n and m go
 * through FixedText and the shared amount-text routines, using a decimal comma and optional
 * grouping, while e and g use ScientificText and GeneralText. All placeholders and "*" fields
 * share the cursor next, and an explicit index resets it, so later placeholders continue from
 * there.
 */
#include "common/uFormat.h"

#include "common/uAmountText.h"
#include "common/uException.h"

#include <QLocale>
#include <cmath>
#include <vector>

namespace {

// Polish separators: the decimal comma, and U+00A0 so that grouped digits do not break across
// lines.
const QChar kDecimalSeparator = u',';
const QChar kThousandSeparator = QChar(0x00A0);

[[noreturn]] void RaiseInvalid(const QString& AFormat) {
  throw EConvertError(QString::fromUtf8("Format \"%1\" jest nieprawidłowy lub niezgodny z argumentem.").arg(AFormat));
}

[[noreturn]] void RaiseMissing(const QString& AFormat) {
  throw EConvertError(QString::fromUtf8("Brak argumentu dla formatu \"%1\".").arg(AFormat));
}

// Fixed text of a value with APrec decimals; AGroup adds thousands separators.
QString FixedText(const TFormatArg& AArg, int APrec, bool AGroup) {
  // Currency values go straight to AmountText. Doubles are first printed by QString::number with
  // APrec decimals, then split into sign, whole digits and fraction digits for the same grouping
  // routine.
  TAmountTextFormat format;
  format.Decimals = APrec;
  format.MinDecimals = APrec;
  if (AGroup) format.GroupSeparator = kThousandSeparator;
  format.DecimalPoint = kDecimalSeparator;
  if (AArg.Kind() == TFormatArg::fakCurrency) return AmountText(AArg.CurrencyValue(), format, rndHalfAwayFromZero);
  TAmountDigits digits;
  QString text = QString::number(AArg.Float(), 'f', APrec);
  // The sign is stripped from the digit text and carried separately in digits.Negative.
  digits.Negative = text.startsWith(u'-');
  if (digits.Negative) text.remove(0, 1);
  const auto dot = text.indexOf(u'.');
  digits.Whole = dot < 0 ? text : text.left(dot);
  digits.Fraction = dot < 0 ? QString() : text.mid(dot + 1);
  // "-0,00" reads as "0,00"
  if (digits.Negative && digits.Whole.count(u'0') == digits.Whole.size() &&
      digits.Fraction.count(u'0') == digits.Fraction.size())
    digits.Negative = false;
  return AmountDigitsText(digits, format);
}

QString ScientificText(double AValue, int APrec) {
  // A precision outside 1..18 falls back to 15 significant digits. The mantissa gets APrec-1
  // decimals because one digit stands before the point.
  if (APrec <= 0 || APrec > 18) APrec = 15;
  QString t = QString::number(AValue, 'E', APrec - 1); // d.dddE+xx
  const auto e = t.indexOf(u'E');
  QString mant = t.left(e), exp = t.mid(e + 1);
  const QChar sign = exp[0];
  QString digits = exp.mid(1);
  while (digits.size() < 3) digits.prepend(u'0');
  mant.replace(u'.', kDecimalSeparator);
  return mant + u'E' + sign + digits;
}

QString GeneralText(double AValue, int APrec) {
  if (APrec <= 0 || APrec > 18) APrec = 15;
  // When 'g' switches to exponent form, the text is rebuilt in the padded scientific style, so %g
  // and %e show exponents the same way.
  QString t = QString::number(AValue, 'g', APrec);
  if (t.contains(u'e')) return ScientificText(AValue, APrec);
  t.replace(u'.', kDecimalSeparator);
  return t;
}

} // namespace

QString FormatArgs(const QString& AFormat, std::initializer_list<TFormatArg> AArgs) {
  // Copied into a vector so that an explicit index can jump to any argument.
  const std::vector<TFormatArg> args(AArgs);
  QString out;
  out.reserve(AFormat.size() + 16);
  size_t next = 0;
  const int n = static_cast<int>(AFormat.size());
  int i = 0;
  // Serves "*" widths and precisions: consumes the next argument, which must be of an integer
  // kind.
  auto takeInt = [&]() -> int64_t {
    if (next >= args.size()) RaiseMissing(AFormat);
    const TFormatArg& a = args[next++];
    if (a.Kind() == TFormatArg::fakInteger) return a.Int();
    if (a.Kind() == TFormatArg::fakUnsigned) return static_cast<int64_t>(a.UInt());
    RaiseInvalid(AFormat);
  };
  auto readNumber = [&](int& AValue) -> bool {
    // An asterisk reads its value from the arguments, which advances next before the placeholder's
    // own argument is taken.
    if (i < n && AFormat[i] == u'*') { AValue = static_cast<int>(takeInt()); ++i; return true; }
    bool any = false;
    AValue = 0;
    while (i < n && AFormat[i].isDigit() && AFormat[i].unicode() < 128) {
      AValue = AValue * 10 + (AFormat[i].unicode() - u'0');
      if (AValue > 100000) RaiseInvalid(AFormat);
      ++i;
      any = true;
    }
    return any;
  };

  while (i < n) {
    const QChar c = AFormat[i];
    if (c != u'%') { out += c; ++i; continue; }
    ++i;
    if (i >= n) RaiseInvalid(AFormat);
    // "%%" writes one percent sign and consumes no argument.
    if (AFormat[i] == u'%') { out += u'%'; ++i; continue; }

    // [index:]
    int number = 0;
    // A leading number counts as an index only when ':' follows it; otherwise i rewinds and the
    // same digits are read again as the width. Indices start at 0, so "%1:s" takes the second
    // argument, while "%10s" means width 10.
    const int save = i;
    if (i < n && AFormat[i] != u'*' && readNumber(number) && i < n && AFormat[i] == u':') {
      next = static_cast<size_t>(number);
      ++i;
    } else {
      i = save;
    }
    bool leftAlign = false;
    if (i < n && AFormat[i] == u'-') { leftAlign = true; ++i; }
    int width = 0;
    const bool hasWidth = readNumber(width);
    // A negative "*" width means left alignment, the same as the minus flag.
    if (width < 0) { leftAlign = true; width = -width; }
    int prec = -1;
    if (i < n && AFormat[i] == u'.') {
      ++i;
      // A "." with no digits after it means precision 0.
      if (!readNumber(prec)) prec = 0;
    }
    if (i >= n) RaiseInvalid(AFormat);
    // Type letters are accepted in either case.
    const QChar type = AFormat[i].toLower();
    ++i;
    // The argument count is checked here, after any "*" arguments have been taken.
    if (next >= args.size()) RaiseMissing(AFormat);
    const TFormatArg& a = args[next++];
    QString piece;
    const bool isInt = a.Kind() == TFormatArg::fakInteger || a.Kind() == TFormatArg::fakUnsigned;
    const bool isFloat = a.Kind() == TFormatArg::fakFloat || a.Kind() == TFormatArg::fakCurrency;
    switch (type.unicode()) {
    case u'd':
    case u'u': {
      if (!isInt) RaiseInvalid(AFormat);
      bool negative = false;
      QString digits;
      if (a.Kind() == TFormatArg::fakUnsigned) {
        digits = QString::number(a.UInt());
      } else if (type == u'u' && a.Int() < 0) {
        // %u on a negative signed value prints its 32-bit two's complement, so -1 gives
        // 4294967295.
        digits = QString::number(static_cast<uint32_t>(a.Int()));
      } else {
        negative = a.Int() < 0;
        digits = QString::number(a.Int());
        if (negative) digits.remove(0, 1);
      }
      // On integers, precision is a minimum digit count, padded after the sign is removed: -5 with
      // %.3d gives "-005".
      if (prec > 0 && digits.size() < prec) digits = digits.rightJustified(prec, u'0');
      piece = (negative ? QStringLiteral("-") : QString()) + digits;
      break;
    }
    case u'x': {
      if (!isInt) RaiseInvalid(AFormat);
      uint64_t v = a.Kind() == TFormatArg::fakUnsigned ? a.UInt() : static_cast<uint64_t>(a.Int());
      // Negative values within the 32-bit range print as 32-bit hex (-1 gives FFFFFFFF); smaller
      // values use all 64 bits.
      if (a.Kind() == TFormatArg::fakInteger && a.Int() < 0 && a.Int() >= INT32_MIN) v = static_cast<uint32_t>(a.Int());
      piece = QString::number(v, 16).toUpper();
      if (prec > 0 && piece.size() < prec) piece = piece.rightJustified(prec, u'0');
      break;
    }
    case u'p': {
      if (a.Kind() != TFormatArg::fakPointer) RaiseInvalid(AFormat);
      // Pointers are zero-padded to two hex digits per byte of the pointer size.
      piece = QString::number(a.UInt(), 16).toUpper().rightJustified(int(sizeof(void*) * 2), u'0');
      break;
    }
    case u's': {
      if (a.Kind() != TFormatArg::fakString) RaiseInvalid(AFormat);
      piece = a.String();
      // On %s, precision is a maximum length.
      if (prec >= 0 && piece.size() > prec) piece.truncate(prec);
      break;
    }
    case u'f':
      if (!isFloat) RaiseInvalid(AFormat);
      // For f, n and m, precision defaults to 2 and is capped at 18. n adds grouping, and m adds
      // grouping plus the currency suffix.
      piece = FixedText(a, prec < 0 ? 2 : qMin(prec, 18), false);
      break;
    case u'n':
      if (!isFloat) RaiseInvalid(AFormat);
      piece = FixedText(a, prec < 0 ? 2 : qMin(prec, 18), true);
      break;
    case u'm':
      if (!isFloat) RaiseInvalid(AFormat);
      piece = FixedText(a, prec < 0 ? 2 : qMin(prec, 18), true) + QString::fromUtf8(" zł");
      break;
    case u'e':
      if (!isFloat) RaiseInvalid(AFormat);
      piece = ScientificText(a.Kind() == TFormatArg::fakCurrency ? a.CurrencyValue().ToDouble() : a.Float(), prec);
      break;
    case u'g':
      if (!isFloat) RaiseInvalid(AFormat);
      piece = GeneralText(a.Kind() == TFormatArg::fakCurrency ? a.CurrencyValue().ToDouble() : a.Float(), prec);
      break;
    default:
      RaiseInvalid(AFormat);
    }
    // Width pads with blanks only when the piece is shorter; longer text is never cut.
    if (hasWidth && piece.size() < width)
      piece = leftAlign ? piece.leftJustified(width, u' ') : piece.rightJustified(width, u' ');
    out += piece;
  }
  return out;
}
