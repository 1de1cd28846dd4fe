/*
 * Compiles a code pattern of braced fields and literal text into a list of parts, then matches
 * scanned codes against that list to pull out the product code, GTIN, supplier code, batch, expiry
 * and quantity. ParseCodePattern walks the pattern and collects text outside braces as literal
 * parts. CompileField turns each braced field into a typed part with an optional length, date
 * format or decimals. MatchCodePattern moves a cursor over the code: fixed fields are cut by
 * length, length-less fields run up to the next literal, and StoreField validates and stores each
 * piece. The date helpers serve both compiling and matching.
 */
#include "wms/uWmsCode.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"

#include <QLocale>

namespace {

// Messages below hold non-ASCII letters, so they are read as UTF-8.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Upper bound for any field length in a pattern, so a fixed quantity in StoreField has at most 50
// digits.
constexpr int FieldMaxLength = 50;
// Most digits allowed after the dot in {ILOSC:n.d}.
constexpr int QuantityMaxDecimals = 4;

struct TFieldName {
  const char* Name;
  TWmsPatternToken Token;
};
// Field names are compared after ParseCodePattern upper-cases the braced text, so {kod} works as
// {KOD}. The "*" field consumes its characters and stores nothing.
const TFieldName FieldNames[] = {{"KOD", wptProductCode},    {"GTIN", wptGtin},      {"KODDOST", wptSupplierCode},
                                 {"PARTIA", wptBatch},       {"WAZNOSC", wptExpiry}, {"ILOSC", wptQuantity},
                                 {"*", wptSkip}};

// Exact comparison in table order; on no match AToken is left as it was and the caller reports the
// unknown name.
bool FieldToken(const QString& AName, TWmsPatternToken& AToken) {
  for (const TFieldName& field : FieldNames)
    if (AName == QLatin1String(field.Name)) {
      AToken = field.Token;
      return true;
    }
  return false;
}

// A whole number of digits only, within the bounds.
bool SmallNumber(const QString& AText, int AMin, int AMax, int& AValue) {
  if (!IsAllDigits(AText)) return false;
  // Leading zeros are skipped but the last digit is kept, so "000" reads as 0. Limiting the rest
  // to 9 digits keeps toInt inside the int range: "0000000003" gives 3, while "1234567890" is
  // refused before conversion.
  qsizetype first = 0;
  while (first < AText.size() - 1 && AText[first] == u'0') ++first;
  if (AText.size() - first > 9) return false;
  AValue = AText.mid(first).toInt();
  return AValue >= AMin && AValue <= AMax;
}

bool IsProductToken(TWmsPatternToken AToken) {
  return AToken == wptProductCode || AToken == wptGtin || AToken == wptSupplierCode;
}

// Only such fields need the next literal or the end of the code to find where they stop. Expiry
// never counts here because CompileField always gives it length 6 or 8.
bool IsVariableField(const TWmsPatternPart& APart) { return APart.Token != wptLiteral && APart.Length == 0; }

// The field's part from the text between its braces; false with a message.
bool CompileField(const QString& AInner, TWmsPatternPart& APart, QString& AMessage) {
  // Splits at the first colon: "ILOSC:6.2" gives name ILOSC and argument "6.2". An empty argument
  // as in {KOD:} still counts as present and then fails the length check.
  const qsizetype colon = AInner.indexOf(u':');
  const QString name = colon < 0 ? AInner : AInner.left(colon);
  const bool hasArgument = colon >= 0;
  const QString argument = hasArgument ? AInner.mid(colon + 1) : QString();
  // Starts from a default part so nothing from an earlier use of APart survives a failed or
  // partial compile.
  APart = TWmsPatternPart();
  if (!FieldToken(name, APart.Token)) {
    AMessage = Format(Text("Wzór: nieznane pole {%s} (dozwolone: KOD, GTIN, KODDOST, PARTIA, WAZNOSC, ILOSC, *)."), name);
    return false;
  }
  // For expiry the argument is a date format, not a length. Without one it is RRMMDD, so Length
  // becomes 6.
  if (APart.Token == wptExpiry) {
    const QString format = hasArgument ? argument : QStringLiteral("RRMMDD");
    APart.Length = PatternDateLength(format);
    if (APart.Length == 0) {
      AMessage = Format(Text("Wzór: format daty %s - dozwolone RRMMDD, DDMMRRRR, RRRRMMDD, DDMMRR."), argument);
      return false;
    }
    APart.DateFormat = format;
    return true;
  }
  // Without an argument a field stays variable (Length 0). {*} is the one exception, because
  // skipped text has no other way to end.
  if (!hasArgument) {
    if (APart.Token == wptSkip) {
      AMessage = Text("Wzór: pole {*} wymaga długości, np. {*:3}.");
      return false;
    }
    return true;
  }
  QString length = argument;
  // "6.2" splits into length "6" and 2 decimals, and the decimals must be 0 to 4. Without a dot,
  // Decimals keeps its default.
  if (APart.Token == wptQuantity && argument.contains(u'.')) {
    const qsizetype dot = argument.indexOf(u'.');
    length = argument.left(dot);
    if (!SmallNumber(argument.mid(dot + 1), 0, QuantityMaxDecimals, APart.Decimals)) {
      AMessage = Format(Text("Wzór: {ILOSC:%s} - od 0 do 4 miejsc po przecinku."), argument);
      return false;
    }
  }
  // Every fixed length, including the digit count of {ILOSC}, must be 1 to 50.
  if (!SmallNumber(length, 1, FieldMaxLength, APart.Length)) {
    AMessage = Format(Text("Wzór: długość pola {%s} ma być liczbą od 1 do 50."), AInner);
    return false;
  }
  // At least one digit must stay before the decimal point: {ILOSC:2.2} is refused, {ILOSC:3.2}
  // passes.
  if (APart.Decimals >= APart.Length) {
    AMessage = Format(Text("Wzór: {ILOSC:%s} - mniej miejsc po przecinku niż cyfr."), argument);
    return false;
  }
  return true;
}

// Turns collected literal text into one part and clears it so it is not added twice. With nothing
// pending, two fields end up adjacent with no literal part between them.
void AppendLiteral(TWmsPatternParts& AParts, QString& APending) {
  if (APending.isEmpty()) return;
  TWmsPatternPart part;
  part.Token = wptLiteral;
  part.Text = APending;
  AParts.append(part);
  APending.clear();
}

// Equal but for the case of the ASCII letters.
bool SameAsciiText(QStringView ALeft, QStringView ARight) {
  // The caller passes a view of the code cut to the literal's length. Near the end of the code
  // that view is shorter, so the size test fails instead of comparing partial text.
  return ALeft.size() == ARight.size() && LowerAsciiLetters(ALeft.toString()) == LowerAsciiLetters(ARight.toString());
}

// A decimal number with a full stop or a comma as separator, no grouping.
bool DecimalQuantity(const QString& AText, Currency& AQuantity) {
  // The comma becomes a full stop so "1,5" and "1.5" parse alike, rounding half to even.
  QString text = AText;
  text.replace(u',', u'.');
  return Currency::TryParse(text, AQuantity, rndHalfEven);
}

// Stores the field's text by its kind; false with a message.
bool StoreField(const TWmsPatternPart& APart, const QString& AText, TWmsPatternValues& AValues, QString& AMessage) {
  // Text fields are stored with control characters trimmed. Literal and skip parts reach the
  // switch but store nothing.
  switch (APart.Token) {
  case wptProductCode: AValues.ProductCode = TrimControl(AText); break;
  case wptGtin: AValues.Gtin = TrimControl(AText); break;
  case wptSupplierCode: AValues.SupplierCode = TrimControl(AText); break;
  case wptBatch: AValues.Batch = TrimControl(AText); break;
  case wptExpiry:
    if (!ParsePatternDate(AText, APart.DateFormat, AValues.Expiry)) {
      AMessage = Format(Text("Kod: „%s” nie jest datą w formacie %s."), AText, APart.DateFormat);
      return false;
    }
    break;
  case wptQuantity:
    // A fixed quantity must be digits only, and the part's Decimals tells DigitsQuantity where the
    // implied decimal point goes.
    if (APart.Length > 0) {
      if (!IsAllDigits(AText)) {
        AMessage = Format(Text("Kod: ilość „%s” ma mieć same cyfry."), AText);
        return false;
      }
      // Up to 50 digits: a number beyond a quantity is no quantity.
      if (!DigitsQuantity(AText, APart.Decimals, AValues.Quantity)) {
        AMessage = Format(Text("Kod: „%s” nie jest ilością."), AText);
        return false;
      }
    } else if (!DecimalQuantity(AText, AValues.Quantity)) {
      AMessage = Format(Text("Kod: „%s” nie jest ilością."), AText);
      return false;
    }
    // Marks that a quantity was read, so a read zero can be told from no quantity at all.
    AValues.HasQuantity = true;
    break;
  case wptLiteral:
  case wptSkip: break;
  }
  return true;
}

} // namespace

// Zero means an unknown format, and both CompileField and ParsePatternDate rely on that. Formats
// are compared exactly in upper case.
int PatternDateLength(const QString& AFormat) {
  if (AFormat == u"RRMMDD" || AFormat == u"DDMMRR") return 6;
  if (AFormat == u"DDMMRRRR" || AFormat == u"RRRRMMDD") return 8;
  return 0;
}

bool ParsePatternDate(const QString& AText, const QString& AFormat, QDate& ADate) {
  ADate = QDate();
  const int length = PatternDateLength(AFormat);
  // Wrong length, non-digits or an unknown format fail before any slicing, leaving ADate null.
  if (length == 0 || AText.size() != length || !IsAllDigits(AText)) return false;
  const auto number = [&](int AFrom, int ACount) { return AText.mid(AFrom, ACount).toInt(); };
  int year = 0, month = 0, day = 0;
  if (AFormat == u"RRMMDD") {
    // Two-digit years are taken as 20xx, so 99 means 2099, not 1999.
    year = 2000 + number(0, 2);
    month = number(2, 2);
    day = number(4, 2);
  } else if (AFormat == u"DDMMRR") {
    day = number(0, 2);
    month = number(2, 2);
    year = 2000 + number(4, 2);
  } else if (AFormat == u"DDMMRRRR") {
    day = number(0, 2);
    month = number(2, 2);
    year = number(4, 4);
  } else {
    year = number(0, 4);
    month = number(4, 2);
    day = number(6, 2);
  }
  // Day 00 stands for the last day of the month: month 02 of a leap year gives day 29.
  if (month >= 1 && month <= 12 && day == 0 && QDate::isValid(year, month, 1))
    day = QDate(year, month, 1).daysInMonth();
  // Other impossible dates, such as month 13 or day 31 of a 30-day month, return false with ADate
  // still null.
  if (!QDate::isValid(year, month, day)) return false;
  ADate = QDate(year, month, day);
  return true;
}

// Parts and message are cleared first, so on success AMessage is empty, and on failure it holds
// the first error found.
bool ParseCodePattern(const QString& APattern, TWmsPatternParts& AParts, QString& AMessage) {
  AParts.clear();
  AMessage.clear();
  const QString pattern = TrimControl(APattern);
  if (pattern.isEmpty()) {
    AMessage = Text("Podaj wzór kodu, np. {KOD:6}{PARTIA:8}{WAZNOSC:RRMMDD}.");
    return false;
  }
  // The default locale upper-cases each field's inner text, so names and date formats are matched
  // case-insensitively.
  const QLocale locale;
  QString pending;
  qsizetype position = 0;
  while (position < pattern.size()) {
    // Everything outside braces, including a stray "}", becomes literal text. A "{" inside braces
    // stays in the name and fails as an unknown field.
    if (pattern[position] != u'{') {
      pending += pattern[position++];
      continue;
    }
    const qsizetype close = pattern.indexOf(u'}', position + 1);
    if (close < 0) {
      AMessage = Text("Wzór: brak „}” po nazwie pola.");
      return false;
    }
    // Flushing the literal before appending the field keeps the parts in pattern order. It also
    // means AParts.last() below is a literal whenever text separated the fields.
    AppendLiteral(AParts, pending);
    TWmsPatternPart part;
    if (!CompileField(locale.toUpper(pattern.mid(position + 1, close - position - 1)), part, AMessage)) return false;
    // Two adjacent length-less fields would leave matching no way to tell where the first ends.
    if (IsVariableField(part) && !AParts.isEmpty() && IsVariableField(AParts.last())) {
      AMessage = Text("Wzór: dwa pola bez długości obok siebie - rozdziel je tekstem stałym albo podaj długość.");
      return false;
    }
    AParts.append(part);
    position = close + 1;
  }
  AppendLiteral(AParts, pending);
  // At least one product field is required; on failure the parts are cleared so the caller never
  // gets a partial list.
  for (const TWmsPatternPart& part : AParts)
    if (IsProductToken(part.Token)) return true;
  AParts.clear();
  AMessage = Text("Wzór musi zawierać towar: {KOD}, {GTIN} albo {KODDOST}.");
  return false;
}

bool MatchCodePattern(const TWmsPatternParts& AParts, const QString& ACode, TWmsPatternValues& AValues,
                      QString& AMessage) {
  // Values are reset so fields absent from the pattern stay empty or invalid.
  AValues = TWmsPatternValues();
  AMessage.clear();
  const QString code = TrimControl(ACode);
  qsizetype cursor = 0;
  for (qsizetype i = 0; i < AParts.size(); ++i) {
    const TWmsPatternPart& part = AParts[i];
    if (part.Token == wptLiteral) {
      // Literals match ignoring ASCII letter case; the reported position is 1-based.
      if (!SameAsciiText(QStringView(code).mid(cursor, part.Text.size()), part.Text)) {
        AMessage = Format(Text("Kod nie pasuje do wzoru: na pozycji %d oczekiwano „%s”."), cursor + 1, part.Text);
        return false;
      }
      cursor += part.Text.size();
      continue;
    }
    QString field;
    // A fixed field needs its full length still left in the code.
    if (part.Length > 0) {
      if (code.size() - cursor < part.Length) {
        AMessage = Text("Kod krótszy niż wzór.");
        return false;
      }
      field = code.mid(cursor, part.Length);
    } else if (i + 1 < AParts.size() && AParts[i + 1].Token == wptLiteral) {
      const QString& next = AParts[i + 1].Text;
      const qsizetype found = code.indexOf(next, cursor, Qt::CaseSensitive);
      if (found < 0) {
        AMessage = Format(Text("Kod nie pasuje do wzoru: brak „%s”."), next);
        return false;
      }
      field = code.mid(cursor, found - cursor);
    } else {
      field = code.mid(cursor);
    }
    cursor += field.size();
    if (!StoreField(part, field, AValues, AMessage)) return false;
  }
  // Characters left after the last part mean the code does not fit the pattern.
  if (cursor < code.size()) {
    AMessage = Text("Kod dłuższy niż wzór.");
    return false;
  }
  // A product field can match empty text, so a product value is checked for as well as a product
  // field.
  if (AValues.ProductCode.isEmpty() && AValues.Gtin.isEmpty() && AValues.SupplierCode.isEmpty()) {
    AMessage = Text("Kod bez towaru w polu wzoru.");
    return false;
  }
  return true;
}
