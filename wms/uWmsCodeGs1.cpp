/*
 * Reads and writes GS1 element strings, checks GTINs and their check digits, turns digit fields
 * into quantities and dates, and reads EAN-13 weight codes by a 13-character pattern. ParseGs1
 * strips a symbology identifier and then picks the bracketed or the GS-separated reader by the
 * first character. Both readers rely on Gs1AiLength and Gs1FixedDataLength to know how many
 * characters an AI and its data take. DigitsQuantity is shared by the net-weight and the
 * weight-code readers.
 */
#include "wms/uWmsCode.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "stock/uProduct.h"

#include <QLocale>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

bool IsDigit(QChar AChar) { return AChar >= u'0' && AChar <= u'9'; }

int DigitValue(QChar AChar) { return AChar.unicode() - u'0'; }

// The number of the first two characters, -1 when they are not two digits.
int LeadingPair(const QString& AText) {
  if (AText.size() < 2 || !IsDigit(AText[0]) || !IsDigit(AText[1])) return -1;
  // Example: "3102…" gives 31.
  return DigitValue(AText[0]) * 10 + DigitValue(AText[1]);
}

// The AI table's rows by their first two digits.
int AiDigitsOfPair(int APair) {
  if (APair < 0) return 0;
  // Example: pair 10 gives a 2-digit AI, so "10ABC" reads AI 10. Pairs 14, 18 and 19 match no row
  // and return 0, meaning unknown.
  if ((APair >= 0 && APair <= 4) || (APair >= 10 && APair <= 13) || (APair >= 15 && APair <= 17) || APair == 20 ||
      APair == 21 || APair == 22 || APair == 30 || APair == 37 || APair >= 90)
    return 2;
  if ((APair >= 23 && APair <= 25) || (APair >= 40 && APair <= 42)) return 3;
  if ((APair >= 31 && APair <= 36) || APair == 39 || (APair >= 70 && APair <= 72) || (APair >= 80 && APair <= 82))
    return 4;
  return 0;
}

// Identifiers a scanner may send before the data, tried in this order.
const char* const SymbologyIdentifiers[] = {"]C1", "]d2", "]Q3", "]e0", "]J1", "]Q1"};

QString FieldLengthMessage(const QString& AAi, int ALength) {
  return Format(Text("Kod GS1: pole (%s) ma mieć %d znaków."), AAi, ALength);
}

// Each value runs up to the next '(' or the end, so a value can never contain '('. GS characters
// inside a value are dropped, so a bracketed string that also carries separators reads the same.
bool ParseBracketed(const QString& AText, TWmsGs1Elements& AElements, QString& AMessage) {
  qsizetype position = 0;
  while (position < AText.size()) {
    if (AText[position] != u'(') {
      // Positions in messages are one-based.
      AMessage = Format(Text("Kod GS1: oczekiwano „(” na pozycji %d."), position + 1);
      return false;
    }
    const qsizetype close = AText.indexOf(u')', position);
    if (close < 0) {
      AMessage = Text("Kod GS1: brak „)” po identyfikatorze zastosowania.");
      return false;
    }
    const QString ai = AText.mid(position + 1, close - position - 1);
    // The brackets must hold exactly a known AI. "(0100)" fails because the table gives 2 digits
    // for pair 01, not 4.
    if (!IsAllDigits(ai) || Gs1AiLength(ai) != ai.size()) {
      AMessage = Format(Text("Kod GS1: nieznany identyfikator zastosowania (%s)."), ai);
      return false;
    }
    qsizetype next = AText.indexOf(u'(', close + 1);
    if (next < 0) next = AText.size();
    QString value = AText.mid(close + 1, next - close - 1);
    value.remove(Gs1Separator);
    const int fixed = Gs1FixedDataLength(ai);
    // The fixed length is checked only after the GS characters are removed.
    if (fixed > 0 && value.size() != fixed) {
      AMessage = FieldLengthMessage(ai, fixed);
      return false;
    }
    AElements.append(TWmsGs1Element::Make(ai, value));
    position = next;
  }
  return true;
}

// A fixed-length field takes exactly its length and needs no separator after it. A variable-length
// field runs to the next GS or the end. Separators between fields are skipped, so doubled or
// trailing GS characters are harmless.
bool ParseSeparated(const QString& AText, TWmsGs1Elements& AElements, QString& AMessage) {
  qsizetype position = 0;
  while (position < AText.size()) {
    if (AText[position] == Gs1Separator) {
      ++position;
      continue;
    }
    // At most four characters are passed. For 3- and 4-digit AIs, Gs1AiLength checks that they are
    // all digits.
    const int aiLength = Gs1AiLength(AText.mid(position, 4));
    if (aiLength == 0) {
      AMessage = Format(Text("Kod GS1: nieznany identyfikator zastosowania na pozycji %d."), position + 1);
      return false;
    }
    const QString ai = AText.mid(position, aiLength);
    position += aiLength;
    QString value;
    if (const int fixed = Gs1FixedDataLength(ai); fixed > 0) {
      // Example: AI 01 with only 10 characters left fails with the 14-character message.
      if (AText.size() - position < fixed) {
        AMessage = FieldLengthMessage(ai, fixed);
        return false;
      }
      value = AText.mid(position, fixed);
      position += fixed;
    } else {
      // Example: "10ABC<GS>17…" gives AI 10 the value "ABC".
      qsizetype end = AText.indexOf(Gs1Separator, position);
      if (end < 0) end = AText.size();
      value = AText.mid(position, end - position);
      position = end;
    }
    AElements.append(TWmsGs1Element::Make(ai, value));
  }
  return true;
}

// The normalised weight pattern: no blanks, upper case by the user's locale.
QString NormalizeWeightPattern(const QString& APattern) {
  QString pattern = APattern;
  // Only spaces are removed, so tabs and other blanks make the length check fail.
  pattern.remove(u' ');
  return QLocale().toUpper(pattern);
}

} // namespace

TWmsGs1Element TWmsGs1Element::Make(const QString& AAi, const QString& AValue) { return {AAi, AValue}; }

bool IsAllDigits(const QString& AText) {
  if (AText.isEmpty()) return false;
  for (const QChar c : AText)
    if (!IsDigit(c)) return false;
  return true;
}

// Weights alternate 3 and 1 from the rightmost digit. Example: "12" gives 2×3 + 1×1 = 7, so the
// digit is (10 − 7) % 10 = 3. An empty text gives 0, not -1.
int GtinCheckDigit(const QString& ADigits) {
  int sum = 0;
  int weight = 3;
  for (qsizetype i = ADigits.size() - 1; i >= 0; --i) {
    if (!IsDigit(ADigits[i])) return -1;
    sum += DigitValue(ADigits[i]) * weight;
    weight = 4 - weight;
  }
  // The outer % 10 turns a sum that is a multiple of 10 into 0 rather than 10.
  return (10 - sum % 10) % 10;
}

bool IsGtinCode(const QString& ACode) {
  // The catalogue's test without its empty GTIN.
  const QString code = TrimControl(ACode);
  return !code.isEmpty() && IsValidGtin(code);
}

QStringList GtinVariants(const QString& ACode) {
  const QString code = TrimControl(ACode);
  QStringList variants{code};
  // Leading zeros add nothing to the weighted sum, so each shorter form keeps a valid check digit.
  // Example: "00012345678905" adds "0012345678905" and "012345678905", but no 8-digit form, which
  // would need six leading zeros.
  if (code.size() == 14 && IsAllDigits(code))
    for (const int length : {13, 12, 8})
      if (code.left(14 - length).count(u'0') == 14 - length) variants << code.right(length);
  return variants;
}

QString StripSymbologyIdentifier(const QString& ACode, bool& AMarked) {
  AMarked = false;
  const QString code = TrimControl(ACode);
  for (const char* identifier : SymbologyIdentifiers)
    if (code.startsWith(QLatin1String(identifier))) {
      AMarked = true;
      // All the identifiers are three characters long.
      return code.mid(3);
    }
  // The GS test reads the untrimmed ACode, because TrimControl removes GS (code 29) from both ends
  // of the trimmed code.
  AMarked = ACode.startsWith(Gs1Separator);
  return code;
}

bool LooksLikeGs1(const QString& ACode) {
  bool marked = false;
  const QString code = StripSymbologyIdentifier(ACode, marked);
  if (marked || code.contains(Gs1Separator)) return true;
  if (code.size() < 4 || !code.startsWith(u'(')) return false;
  const qsizetype close = code.indexOf(u')');
  // The text must be '(' then 2 to 4 digits then ')', so the close bracket sits at index 3 to 5.
  // Example: "(01)…" has it at 3.
  return close >= 3 && close <= 5 && IsAllDigits(code.mid(1, close - 1));
}

bool LooksLikeUnmarkedGs1(const QString& ACode) {
  const QString code = TrimControl(ACode);
  // AI 01 with its GTIN alone is 16 characters, so anything longer has room for a further field.
  if (code.size() <= 16 || !(code.startsWith(QLatin1String("01")) || code.startsWith(QLatin1String("02"))))
    return false;
  // The GTIN is checked before the full parse so that most plain codes are turned away early.
  if (!IsGtinCode(code.mid(2, 14))) return false;
  TWmsGs1Elements elements;
  QString message;
  // A code that is only AI 01 or 02 with its GTIN does not count.
  return ParseGs1(code, elements, message) && elements.size() > 1;
}

int Gs1AiLength(const QString& AText) {
  const int digits = AiDigitsOfPair(LeadingPair(AText));
  // A 2-digit AI is accepted from the pair alone. A 3- or 4-digit AI needs that many digits
  // present. Example: "310" gives 0, because pair 31 needs four digits.
  if (digits > 2 && (AText.size() < digits || !IsAllDigits(AText.left(digits)))) return 0;
  return digits;
}

int Gs1FixedDataLength(const QString& AAi) {
  if (AAi == u"00") return 18;
  if (AAi == u"01" || AAi == u"02" || AAi == u"03") return 14;
  if (AAi == u"04") return 16;
  const int pair = LeadingPair(AAi);
  // Example: AIs 15 and 17 take 6 characters.
  if (AAi.size() == 2 && pair >= 11 && pair <= 19) return 6;
  if (AAi == u"20") return 2;
  if (AAi.size() == 4 && pair >= 31 && pair <= 36) return 6;
  if (AAi.size() == 3 && AAi.startsWith(QLatin1String("41"))) return 13;
  return 0;
}

bool ParseGs1(const QString& ACode, TWmsGs1Elements& AElements, QString& AMessage) {
  // Outputs are cleared first, so a failure never leaves the values of an earlier call.
  AElements.clear();
  AMessage.clear();
  bool marked = false;
  const QString code = StripSymbologyIdentifier(ACode, marked);
  if (code.isEmpty()) {
    AMessage = Text("Pusty kod GS1.");
    return false;
  }
  const bool read = code.startsWith(u'(') ? ParseBracketed(code, AElements, AMessage)
                                          : ParseSeparated(code, AElements, AMessage);
  if (!read) return false;
  if (AElements.isEmpty()) {
    AMessage = Text("Kod GS1 bez pól.");
    return false;
  }
  // Unlike a reader failure, which may leave the elements read so far, a bad check digit clears
  // them.
  for (const TWmsGs1Element& element : AElements)
    if ((element.Ai == u"01" || element.Ai == u"02") && !IsGtinCode(element.Value)) {
      AMessage = Format(Text("Kod GS1: GTIN (%s) %s ma błędną cyfrę kontrolną."), element.Ai, element.Value);
      AElements.clear();
      return false;
    }
  return true;
}

bool FindGs1Element(const TWmsGs1Elements& AElements, const QString& AAi, QString& AValue) {
  for (const TWmsGs1Element& element : AElements)
    if (element.Ai == AAi) {
      AValue = element.Value;
      return true;
    }
  // On absence the value is cleared, so a caller never sees a stale value.
  AValue.clear();
  return false;
}

bool DigitsQuantity(const QString& ADigits, int ADecimals, Currency& AQuantity) {
  AQuantity = Currency();
  if (!IsAllDigits(ADigits)) return false;
  qsizetype first = 0;
  while (first < ADigits.size() - 1 && ADigits[first] == u'0') ++first;
  // 14 digits times 10^4 stay below 2^63.
  if (ADigits.size() - first > 14) return false;
  int64_t raw = ADigits.mid(first).toLongLong() * Currency::Scale;
  // Example: "001250" with 2 decimals reads 1250, and two divisions by 10 give 12.5. The loop
  // stops early once the raw value reaches 0.
  for (int step = 0; step < ADecimals && raw != 0; ++step) raw = Currency::RoundedQuotient(raw, 10, rndHalfEven);
  AQuantity = Currency::FromRaw(raw);
  return true;
}

bool Gs1NetWeight(const TWmsGs1Elements& AElements, Currency& AQuantity) {
  AQuantity = Currency();
  // Only AIs 3100 to 3109 qualify, and the fourth digit is the decimal count. Example:
  // (3102)001250 is 12.5 kg. Only the first qualifying element is tried.
  for (const TWmsGs1Element& element : AElements)
    if (element.Ai.size() == 4 && element.Ai.startsWith(QLatin1String("310")) && IsDigit(element.Ai[3]) &&
        IsAllDigits(element.Value))
      return DigitsQuantity(element.Value, DigitValue(element.Ai[3]), AQuantity);
  return false;
}

bool ParseGs1Date(const QString& AText, QDate& ADate) {
  ADate = QDate();
  if (AText.size() != 6 || !IsAllDigits(AText)) return false;
  const int year = 2000 + AText.left(2).toInt();
  const int month = AText.mid(2, 2).toInt();
  int day = AText.mid(4, 2).toInt();
  if (month < 1 || month > 12) return false;
  // Example: "240200" becomes 29 February 2024, because that month has 29 days.
  if (day == 0) day = QDate(year, month, 1).daysInMonth();
  // Example: "230231" is rejected, because 31 February does not exist.
  if (!QDate::isValid(year, month, day)) return false;
  ADate = QDate(year, month, day);
  return true;
}

QString Gs1HumanText(const TWmsGs1Elements& AElements) {
  QString text;
  for (const TWmsGs1Element& element : AElements) text += u'(' + element.Ai + u')' + element.Value;
  return text;
}

// Fixed-length fields need no separator, so grouping them first leaves GS only between the
// variable ones, and none after the last. The output order can therefore differ from the input
// order.
QString Gs1DataString(const TWmsGs1Elements& AElements) {
  QString fixed;
  QStringList variable;
  for (const TWmsGs1Element& element : AElements) {
    if (Gs1FixedDataLength(element.Ai) > 0)
      fixed += element.Ai + element.Value;
    else
      variable << element.Ai + element.Value;
  }
  return fixed + variable.join(Gs1Separator);
}

QString Gs1DateText(const QDate& ADate) { return ADate.isValid() ? ADate.toString(QStringLiteral("yyMMdd")) : QString(); }

// ---- Weight codes ----

QString ValidateWeightPattern(const QString& APattern) {
  const QString pattern = NormalizeWeightPattern(APattern);
  // The checks run in this order, so a short pattern reports its length before any bad character.
  if (pattern.size() != 13) return Text("Wzór kodu wagowego ma mieć 13 znaków (EAN-13), np. PP KKKKK WWWWW C.");
  if (!pattern.contains(u'K')) return Text("Wzór kodu wagowego musi zawierać kod towaru (K).");
  for (const QChar c : pattern)
    if (!IsDigit(c) && !QStringView(u"PKWXC").contains(c))
      return Format(Text("Wzór kodu wagowego: znak „%s” nie jest dozwolony (P, K, W, X, C, cyfry)."), QString(c));
  // Only the first position is checked. A pattern "P…" leaves the second prefix digit free.
  if (pattern[0] != u'2' && pattern[0] != u'P')
    return Text("Kod wagowy zaczyna się prefiksem 20-29 (P albo 2 na początku wzoru).");
  return QString();
}

bool ParseWeightCode(const QString& ACode, const QString& APattern, int ADecimals, QString& AProductCode,
                     Currency& AQuantity, bool& AHasQuantity, QString& AMessage) {
  AProductCode.clear();
  AMessage.clear();
  AQuantity = Currency();
  AHasQuantity = false;
  // The pattern is validated on every call, so an invalid stored pattern fails each code.
  AMessage = ValidateWeightPattern(APattern);
  if (!AMessage.isEmpty()) return false;
  const QString code = TrimControl(ACode);
  const QString pattern = NormalizeWeightPattern(APattern);
  // The code must begin with 2 whatever the pattern says; positions marked P are otherwise not
  // checked.
  if (code.size() != 13 || !IsAllDigits(code) || code[0] != u'2') {
    AMessage = Text("To nie jest kod wagowy (EAN-13 z prefiksem 20-29).");
    return false;
  }
  // IsGtinCode checks the thirteenth digit wherever C stands in the pattern, and only when the
  // pattern has a C. Example: pattern "PPKKKKKWWWWWX" has no C, so code "2012345012345" skips this
  // check and yields product "12345" and weight "01234", which is 1.234 with 3 decimals.
  if (pattern.contains(u'C') && !IsGtinCode(code)) {
    AMessage = Text("Kod wagowy ma błędną cyfrę kontrolną.");
    return false;
  }
  QString productCode;
  QString weight;
  for (int i = 0; i < 13; ++i) {
    const QChar p = pattern[i];
    if (IsDigit(p) && p != code[i]) {
      AMessage = Format(Text("Kod wagowy: na pozycji %d oczekiwano cyfry %s."), i + 1, QString(p));
      return false;
    }
    if (p == u'K') productCode += code[i];
    if (p == u'W') weight += code[i];
  }
  // Without any W in the pattern, AHasQuantity stays false and the quantity stays 0.
  if (!weight.isEmpty()) {
    // At most 13 digits: always a quantity.
    DigitsQuantity(weight, ADecimals, AQuantity);
    AHasQuantity = true;
  }
  AProductCode = productCode;
  return true;
}
