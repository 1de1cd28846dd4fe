/*
 * Expands an address pattern of rack, column, level and place ranges into a list of warehouse
 * locations. Each range is parsed either as numbers, padded to the width of its "from" text, or as
 * letters of equal length read in base 26. ExpandLocationPattern takes the cross product in rack,
 * column, level, place order. It builds each code from the prefix and the non-empty parts joined
 * by the separator, gives pick orders in steps of 10 and validates every location. The per-range
 * and total limits are checked before any location is built.
 */
#include "wms/uWmsLocationPattern.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"

#include <QLocale>

#include <array>
#include <limits>
#include <utility>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

QString TooManyValues(const QString& ACaption) {
  return Format(Text("%s: za duży zakres (najwyżej %d wartości)."), ACaption, WmsAddressRangeMaxValues);
}

// The value of a digit text that fits a 32-bit integer; false for one beyond it.
bool AddressNumber(const QString& ADigits, int64_t& AValue) {
  qsizetype first = 0;
  while (first < ADigits.size() - 1 && ADigits[first] == u'0') ++first;
  const QString digits = ADigits.mid(first);
  if (digits.size() > 10) return false;
  AValue = digits.toLongLong();
  return AValue <= std::numeric_limits<int32_t>::max();
}

bool ParseNumbers(const QString& AFrom, const QString& ATo, const QString& ACaption, QStringList& AValues,
                  QString& AError) {
  int64_t first = 0, last = 0;
  // Both ends go through the same check, and the message quotes the end that is too large.
  for (const auto& [text, value] : {std::pair{&AFrom, &first}, std::pair{&ATo, &last}})
    if (!AddressNumber(*text, *value)) {
      AError = Format(Text("%s: liczba %s jest za duża."), ACaption, *text);
      return false;
    }
  if (last < first) {
    AError = Format(Text("%s: wartość „do” (%s) jest mniejsza niż „od” (%s)."), ACaption, ATo, AFrom);
    return false;
  }
  if (last - first + 1 > WmsAddressRangeMaxValues) {
    AError = TooManyValues(ACaption);
    return false;
  }
  // Example: "01" to "12" gives 01, 02, … 12, while "1" to "12" gives 1 … 12 without padding.
  const qsizetype width = AFrom.size();
  AValues.reserve(last - first + 1);
  for (int64_t value = first; value <= last; ++value)
    AValues << QString::number(value).rightJustified(width, u'0');
  return true;
}

bool ParseLetters(const QString& AFrom, const QString& ATo, const QString& ACaption, QStringList& AValues,
                  QString& AError) {
  // Letter ends must be the same length and at most three letters long, so that the base-26 values
  // compare in alphabetical order.
  if (AFrom.size() != ATo.size()) {
    AError = Format(Text("%s: litery „od” i „do” muszą mieć tę samą liczbę znaków (np. A - Z albo AA - AZ)."), ACaption);
    return false;
  }
  if (AFrom.size() > 3) {
    AError = Format(Text("%s: najwyżej 3 litery."), ACaption);
    return false;
  }
  // Example: "AB" is 1 and "BA" is 26.
  const int64_t first = AddressLettersToNumber(AFrom);
  const int64_t last = AddressLettersToNumber(ATo);
  if (last < first) {
    AError = Format(Text("%s: wartość „do” (%s) jest wcześniej niż „od” (%s)."), ACaption, ATo, AFrom);
    return false;
  }
  if (last - first + 1 > WmsAddressRangeMaxValues) {
    AError = TooManyValues(ACaption);
    return false;
  }
  const int count = static_cast<int>(AFrom.size());
  // Each value is converted back with the same letter count, so "AA" to "AC" gives AA, AB, AC.
  for (int64_t value = first; value <= last; ++value) AValues << AddressNumberToLetters(value, count);
  return true;
}

// The code so far and the next part: the part alone while the code is empty, else after the separator.
void AppendPart(QString& ACode, const QString& APart, const QString& ASeparator) {
  // Empty parts are skipped, so an unused part never produces a doubled separator.
  if (APart.isEmpty()) return;
  if (!ACode.isEmpty()) ACode += ASeparator;
  ACode += APart;
}

} // namespace

TWmsAddressRange TWmsAddressRange::Make(const QString& AFrom, const QString& ATo) { return {AFrom, ATo}; }

void InitWmsLocationPattern(TWmsLocationPattern& APattern) {
  APattern = TWmsLocationPattern();
  // New patterns default to "-" between parts and a first pick order of 10.
  APattern.Separator = QStringLiteral("-");
  APattern.FirstPickOrder = 10;
}

bool IsAddressDigits(const QString& AText) {
  if (AText.isEmpty()) return false;
  for (QChar c : AText)
    if (c < u'0' || c > u'9') return false;
  return true;
}

bool IsAddressLetters(const QString& AText) {
  if (AText.isEmpty()) return false;
  for (QChar c : AText)
    if (c < u'A' || c > u'Z') return false;
  return true;
}

int64_t AddressLettersToNumber(const QString& AText) {
  int64_t value = 0;
  // A is digit 0, so "A" and "AA" are both 0.
  for (QChar c : AText) value = value * 26 + (c.unicode() - u'A');
  return value;
}

QString AddressNumberToLetters(int64_t ANumber, int ACount) {
  QString letters(ACount, u'A');
  // Letters are filled from the right and the rest stay A, so 1 with a count of 2 gives "AB".
  for (int i = ACount - 1; i >= 0 && ANumber > 0; --i) {
    letters[i] = QChar(static_cast<char16_t>(u'A' + ANumber % 26));
    ANumber /= 26;
  }
  return letters;
}

bool ParseAddressRange(const TWmsAddressRange& ARange, const QString& ACaption, QStringList& AValues, QString& AError) {
  AValues.clear();
  AError.clear();
  const QLocale locale;
  // Upper-casing through the locale lets lowercase letters in.
  QString from = locale.toUpper(TrimControl(ARange.FromValue));
  QString to = locale.toUpper(TrimControl(ARange.ToValue));
  // Both ends empty means the part is unused: the result is success with no values. With one end
  // empty, that part gets a single value.
  if (from.isEmpty() && to.isEmpty()) return true;
  if (from.isEmpty()) from = to;
  if (to.isEmpty()) to = from;
  bool parsed = false;
  if (IsAddressDigits(from) && IsAddressDigits(to))
    parsed = ParseNumbers(from, to, ACaption, AValues, AError);
  else if (IsAddressLetters(from) && IsAddressLetters(to))
    parsed = ParseLetters(from, to, ACaption, AValues, AError);
  else
    AError = Format(Text("%s: podaj liczby (np. 01 - 12) albo litery (np. A - D) - te same dla „od” i „do”."), ACaption);
  // Values are cleared on failure, so a caller never sees a partial list.
  if (!parsed) AValues.clear();
  return parsed;
}

bool ExpandLocationPattern(const TWmsLocationPattern& APattern, int32_t ACompanyId, int32_t AWarehouseId,
                           TWmsLocations& ALocations, QString& AError) {
  ALocations.clear();
  AError.clear();
  const std::array<std::pair<const TWmsAddressRange*, const char*>, 4> ranges = {
      {{&APattern.Racks, "Regał"}, {&APattern.Columns, "Kolumna"}, {&APattern.Levels, "Poziom"},
       {&APattern.Places, "Miejsce"}}};
  std::array<QStringList, 4> parts;
  for (size_t i = 0; i < ranges.size(); ++i)
    if (!ParseAddressRange(*ranges[i].first, Text(ranges[i].second), parts[i], AError)) return false;
  if (parts[0].isEmpty() && parts[1].isEmpty() && parts[2].isEmpty() && parts[3].isEmpty()) {
    AError = Text("Podaj zakres co najmniej jednej części adresu (regał, kolumna, poziom albo miejsce).");
    return false;
  }
  int64_t count = 1;
  for (QStringList& values : parts) {
    // An unused part gets one empty value, so the loops still run and the count is a plain
    // product. Example: racks 01-02 and columns A-C give 2*3*1*1 = 6.
    if (values.isEmpty()) values << QString();
    count *= values.size();
  }
  if (count > WmsLocationPatternMaxLocations) {
    AError = Format(Text("Wzór daje %d lokalizacji - najwyżej %d naraz (podziel zakres)."), count,
                    WmsLocationPatternMaxLocations);
    return false;
  }

  const QString prefix = TrimControl(APattern.Prefix);
  const QString& separator = APattern.Separator;
  // Counted wide: past the 32-bit range a pick order wraps to a negative one, which the location rules refuse.
  int64_t pickOrder = APattern.FirstPickOrder > 0 ? APattern.FirstPickOrder : 10;
  const QStringList& racks = parts[0];
  const QStringList& columns = parts[1];
  const QStringList& levels = parts[2];
  const QStringList& places = parts[3];
  TWmsLocations locations;
  locations.reserve(count);
  for (qsizetype r = 0; r < racks.size(); ++r) {
    // With Serpentine on, every second rack (index 1, 3, …) walks its columns backwards. With
    // columns A-C, rack 0 runs A, B, C and rack 1 runs C, B, A, and the pick orders keep rising.
    const bool reversed = APattern.Serpentine && r % 2 == 1;
    for (qsizetype c = 0; c < columns.size(); ++c) {
      const QString& column = columns[reversed ? columns.size() - 1 - c : c];
      for (const QString& level : levels)
        for (const QString& place : places) {
          TWmsLocation location;
          InitWmsLocation(location, ACompanyId, AWarehouseId);
          location.ZoneId = APattern.ZoneId;
          location.Rack = racks[r];
          location.Column = column;
          location.Level = level;
          location.Place = place;
          // Example: prefix "M", separator "-", rack 01, column A and empty level and place give
          // "M-01-A". Without a prefix, the code starts at the first non-empty part.
          location.Code = prefix;
          for (const QString* part : {&location.Rack, &location.Column, &location.Level, &location.Place})
            AppendPart(location.Code, *part, separator);
          location.PickOrder = static_cast<int32_t>(pickOrder);
          pickOrder += 10;
          // A single invalid location aborts the whole expansion, and ALocations stays empty.
          if (const QString problem = ValidateWmsLocation(location); !problem.isEmpty()) {
            AError = Format(Text("Lokalizacja %s: %s"), location.Code, problem);
            return false;
          }
          locations.append(location);
        }
    }
  }
  // ALocations is filled only when every location has passed validation.
  ALocations = std::move(locations);
  return true;
}
