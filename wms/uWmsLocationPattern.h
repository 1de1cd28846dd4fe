#pragma once
// Location address patterns: a block of locations described by a prefix, a range for each of the four
// address parts (rack, column, level, place), a separator, a zone, an optional serpentine walk and the
// first pick order, expanded into new locations in walking order. Nothing here writes or raises for
// malformed input: refusals come back as texts.
#include "wms/uWms.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Most values of one range, and most locations of one pattern.
constexpr int WmsAddressRangeMaxValues = 10000;
constexpr int WmsLocationPatternMaxLocations = 10000;

// One address part: numbers such as 01 - 12 or letters such as A - D.
struct TWmsAddressRange {
  QString FromValue;
  QString ToValue; // empty: the same as the first

  static TWmsAddressRange Make(const QString& AFrom, const QString& ATo);
};

struct TWmsLocationPattern {
  QString Prefix; // trimmed when used
  TWmsAddressRange Racks;
  TWmsAddressRange Columns;
  TWmsAddressRange Levels;
  TWmsAddressRange Places;
  QString Separator; // between the prefix and the parts, exactly as given
  int32_t ZoneId = 0; // 0: none
  bool Serpentine = false; // every second rack walks its columns in reverse
  int32_t FirstPickOrder = 0; // 0 or less: 10
};

// Clears the record, then Separator "-" and FirstPickOrder 10.
void InitWmsLocationPattern(TWmsLocationPattern& APattern);

// The values of a range; ACaption names the part in messages ("Regał", "Kolumna", "Poziom", "Miejsce").
// Both ends empty: true with no values. False with a message in AError.
bool ParseAddressRange(const TWmsAddressRange& ARange, const QString& ACaption, QStringList& AValues, QString& AError);
// The pattern's locations in walking order; false with a message and no locations.
bool ExpandLocationPattern(const TWmsLocationPattern& APattern, int32_t ACompanyId, int32_t AWarehouseId,
                           TWmsLocations& ALocations, QString& AError);

// Not empty, only 0 to 9.
bool IsAddressDigits(const QString& AText);
// Not empty, only A to Z.
bool IsAddressLetters(const QString& AText);
// Letters as a base-26 number, A = 0, the leftmost letter most significant.
int64_t AddressLettersToNumber(const QString& AText);
// The number as exactly ACount letters, base 26, leading positions A.
QString AddressNumberToLetters(int64_t ANumber, int ACount);
