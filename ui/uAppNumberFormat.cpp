/*
 * Formats Currency, double and qint64 values with a pattern of sections. SplitSections cuts the
 * pattern at semicolons outside quotes, and ParseSection turns one section into a prefix, a
 * suffix, digit counts and a grouping flag. FormatWith rounds using the first section's decimals
 * to decide the sign, moves to the negative or zero section when the pattern has one, and rounds
 * again with that section's decimals. Compose passes the digits to AmountDigitsText with the
 * locale's separators. Each overload only supplies a callback that yields the rounded magnitude as
 * whole and fraction digit strings.
 */
#include "ui/uAppNumberFormat.h"

#include "common/uAmountText.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace {

// For "$#,##0.0#" this gives Prefix "$", Grouped true, IntMin 1, FracMin 1 and FracMax 2.
struct TSection {
  QString Prefix, Suffix;
  int IntMin = 0;   // digits always shown before the point
  int FracMin = 0;  // decimals always shown
  int FracMax = 0;  // decimals at most
  bool Grouped = false;
};

QStringList SplitSections(const QString& APattern) {
  // Starting with one empty section means an empty pattern still yields one section. Quote
  // characters stay in the text, for ParseSection to read.
  QStringList sections{QString()};
  QChar quote;
  for (const QChar c : APattern) {
    if (!quote.isNull()) {
      // Inside quotes, a semicolon does not end the section.
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
    } else if (c == QLatin1Char(';')) {
      sections.append(QString());
      // The semicolon goes into neither section.
      continue;
    }
    sections.last() += c;
  }
  return sections;
}

TSection ParseSection(const QString& AText) {
  TSection s;
  bool placeholders = false, afterPoint = false, quoted = false;
  QChar quote;
  QString literal;
  for (const QChar c : AText) {
    if (quoted) {
      if (c == quote)
        quoted = false;
      else
        literal += c;
      continue;
    }
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quoted = true;
      quote = c;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      // Literal text before the first placeholder becomes the prefix. Clearing at each placeholder
      // drops literal text that stands between placeholders.
      if (!placeholders) s.Prefix = literal;
      literal.clear();
      placeholders = true;
      if (afterPoint) {
        ++s.FracMax;
        // FracMin reaches the position of the last 0 after the point, so "0.#0" gives FracMax 2
        // and FracMin 2.
        if (c == QLatin1Char('0')) s.FracMin = s.FracMax;
      } else if (c == QLatin1Char('0')) {
        ++s.IntMin;
      }
    } else if (c == QLatin1Char('.') && !afterPoint) {
      if (!placeholders) s.Prefix = literal;
      literal.clear();
      placeholders = true;
      afterPoint = true;
    } else if (c == QLatin1Char(',') && !afterPoint) {
      s.Grouped = true;
    } else {
      literal += c;
    }
  }
  // Without any placeholder the whole section text becomes the prefix, and the digits are still
  // composed after it.
  if (placeholders)
    s.Suffix = literal;
  else
    s.Prefix = literal;
  return s;
}

// AIntDigits and AFracDigits: the magnitude rounded to the section's decimals, as plain digits.
QString Compose(const TSection& S, bool AMinus, const QString& AIntDigits, const QString& AFracDigits) {
  const QLocale locale;
  TAmountTextFormat format;
  format.MinDecimals = S.FracMin;
  format.MinWholeDigits = S.IntMin;
  if (S.Grouped) format.GroupSeparator = locale.groupSeparator();
  format.DecimalPoint = locale.decimalPoint();
  const QString text = AmountDigitsText({false, AIntDigits, AFracDigits}, format);
  // The minus is written before the prefix; it is set only when a negative value falls back to the
  // first section.
  return (AMinus ? QStringLiteral("-") : QString()) + S.Prefix + text + S.Suffix;
}

// Picks the section for the sign of the rounded value; AMinus tells whether a minus is to be written.
template <class TRound>
QString FormatWith(const QString& APattern, int ASign, TRound ADigits) {
  const QStringList sections = SplitSections(APattern);
  // The first section is parsed first because its FracMax sets the rounding that decides whether
  // the value counts as zero.
  TSection s = ParseSection(sections[0]);
  QString intDigits, fracDigits;
  ADigits(s.FracMax, intDigits, fracDigits);
  // Zero is judged after rounding: -0.004 with "0.00;(0.00);-" rounds to "0" and "00", so the zero
  // section is used and no minus is written.
  const bool zero = (intDigits.count(QLatin1Char('0')) == intDigits.size()) &&
                    (fracDigits.count(QLatin1Char('0')) == fracDigits.size());
  int sign = zero ? 0 : ASign;
  bool minus = sign < 0;
  // A negative value picks section 1, a zero value section 2 and a positive value section 0.
  const int index = sign < 0 ? 1 : (sign == 0 ? 2 : 0);
  // A missing or empty section leaves the first section in use. A chosen section is expected to
  // show its own sign, so the minus is dropped.
  if (index > 0 && index < sections.size() && !sections[index].isEmpty()) {
    s = ParseSection(sections[index]);
    // The digits are rounded again, because the chosen section may allow a different number of
    // decimals.
    ADigits(s.FracMax, intDigits, fracDigits);
    minus = false;
  }
  return Compose(s, minus, intDigits, fracDigits);
}

void SplitDigits(const QString& AFixed, QString& AInt, QString& AFrac) {
  // QString::number with 'f' always writes "." whatever the locale, so splitting on "." is
  // reliable here.
  const qsizetype point = AFixed.indexOf(QLatin1Char('.'));
  AInt = point < 0 ? AFixed : AFixed.left(point);
  AFrac = point < 0 ? QString() : AFixed.mid(point + 1);
}

}  // namespace

QString TAppNumberFormat::Format(const QString& APattern, Currency AValue) {
  return FormatWith(APattern, AValue.Sign(), [AValue](int ADecimals, QString& AInt, QString& AFrac) {
    // Money is rounded half away from zero to the section's decimals.
    const TAmountDigits digits = AmountDigits(AValue, ADecimals, rndHalfAwayFromZero);
    AInt = digits.Whole;
    AFrac = digits.Fraction;
  });
}

QString TAppNumberFormat::Format(const QString& APattern, double AValue) {
  // NaN and infinities skip the pattern.
  if (!std::isfinite(AValue)) return QString::number(AValue);
  const int sign = AValue > 0 ? 1 : (AValue < 0 ? -1 : 0);
  return FormatWith(APattern, sign, [AValue](int ADecimals, QString& AInt, QString& AFrac) {
    // Only the magnitude is formatted; the sign comes from choosing the section.
    SplitDigits(QString::number(std::fabs(AValue), 'f', ADecimals), AInt, AFrac);
  });
}

QString TAppNumberFormat::Format(const QString& APattern, qint64 AValue) {
  const int sign = AValue > 0 ? 1 : (AValue < 0 ? -1 : 0);
  return FormatWith(APattern, sign, [AValue](int ADecimals, QString& AInt, QString& AFrac) {
    // Negating in unsigned arithmetic also handles the most negative qint64, whose signed negation
    // would overflow.
    const quint64 magnitude = AValue < 0 ? 0 - static_cast<quint64>(AValue) : static_cast<quint64>(AValue);
    AInt = QString::number(magnitude);
    // An integer has no fraction, so the fraction is FracMax zeros, which Compose trims down to
    // FracMin.
    AFrac = QString(ADecimals, QLatin1Char('0'));
  });
}

// Up to four decimals, trailing zeros dropped: 12.5000 becomes "12" and "5" joined by the locale's
// decimal point.
QString TAppNumberFormat::Plain(Currency AValue) { return Format(QStringLiteral("0.####"), AValue); }

QString TAppNumberFormat::Plain(double AValue) {
  if (!std::isfinite(AValue)) return QString::number(AValue);
  // The value is shown with 15 significant digits; group separators that toString may insert are
  // then removed.
  QString text = QLocale().toString(AValue, 'g', 15);
  text.remove(QLocale().groupSeparator());
  return text;
}
