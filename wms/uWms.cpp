/*
 * Implements the WMS model's routines: record defaults, stored codes and captions of the two
 * kinds, list helpers, look-ups, reconciliation quantities, batch and expiry normalisation, and
 * validation. Each function works only on its arguments and shares no state. Texts are compared
 * and measured after TrimControl. Codes and batches are compared through a case-insensitive
 * collator built from the default locale. Each validator checks fields in a fixed order and
 * returns at the first problem, so the user sees one message at a time.
 */
#include "wms/uWms.h"

#include "common/uAmountText.h"
#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "firms/uTextRules.h"

#include <QCollator>
#include <QLocale>

namespace {

// Captions and messages carry Polish letters, so their literals are decoded here as UTF-8; the
// pure ASCII texts further down use QStringLiteral instead.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

template <typename TList, typename TPredicate>
int IndexWhere(const TList& AList, TPredicate APredicate) {
  for (qsizetype i = 0; i < AList.size(); ++i)
    if (APredicate(AList[i])) return static_cast<int>(i);
  return -1;
}

// The goods core's comparison of codes: the user's locale, without regard to case.
QCollator CaseInsensitiveCollator() {
  // A new collator is built on each call from the default locale of that moment.
  // IndexOfWmsLocationCode builds one per search and SameBatch one per comparison.
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

// The limits count trimmed text only, so a zone code " A " has length 1 and surrounding blanks
// never push a text over its limit.
int TrimmedLength(const QString& AText) { return static_cast<int>(TrimControl(AText).size()); }

// Indexed by the enumeration's ordinal, so the five entries must stay in TWmsZoneKind order, from
// wzkReceiving to wzkQuarantine.
const char* const ZoneKindCaptions[] = {"Przyjęcia (rampa)", "Składowanie", "Kompletacja", "Wydania i pakowanie",
                                        "Kwarantanna i zwroty"};
// Eight entries in TWmsMoveKind order; MoveKindText indexes them up to wmkReceive.
const char* const MoveKindCaptions[] = {"Rozlokowanie", "Zdjęcie (wydanie)", "Przesunięcie", "Zbiórka",
                                        "Uzupełnienie", "Nadwyżka spisu", "Niedobór spisu", "Przyjęcie"};

// Day 0 of the serial dates: a day on or before it is no date.
const QDate DayZero(1899, 12, 30);

} // namespace

// ---- Defaults ----

void InitWmsSettings(TWmsSettings& ASettings, int32_t ACompanyId, int32_t AWarehouseId) {
  // Resets the whole record first so nothing from an earlier use survives; RequireLocationScan is
  // the only flag switched on.
  ASettings = TWmsSettings();
  ASettings.CompanyId = ACompanyId;
  ASettings.WarehouseId = AWarehouseId;
  ASettings.RequireLocationScan = true;
}

void InitWmsZone(TWmsZone& AZone, int32_t ACompanyId, int32_t AWarehouseId) {
  AZone = TWmsZone();
  AZone.CompanyId = ACompanyId;
  AZone.WarehouseId = AWarehouseId;
  // New zones start as storage zones, although the record's own default is wzkReceiving.
  AZone.Kind = wzkStorage;
  AZone.Active = true;
}

void InitWmsLocation(TWmsLocation& ALocation, int32_t ACompanyId, int32_t AWarehouseId) {
  ALocation = TWmsLocation();
  ALocation.CompanyId = ACompanyId;
  ALocation.WarehouseId = AWarehouseId;
  ALocation.Active = true;
}

void InitWmsProductPlace(TWmsProductPlace& APlace, int32_t ACompanyId, int32_t AProductId, int32_t AWarehouseId) {
  APlace = TWmsProductPlace();
  APlace.CompanyId = ACompanyId;
  APlace.ProductId = AProductId;
  APlace.WarehouseId = AWarehouseId;
}

TWmsMove NewWmsMove(int32_t ACompanyId, int32_t AWarehouseId, TWmsMoveKind AKind, int32_t AFromLocationId,
                    int32_t AToLocationId, int32_t AProductId, Currency AQuantity, const QString& ABatch,
                    const QDate& AExpiry) {
  // Builds a fresh record, so Id stays 0 (not booked) and Date, Note, TaskId and DocumentId stay
  // empty for the caller to fill.
  TWmsMove move;
  move.CompanyId = ACompanyId;
  move.WarehouseId = AWarehouseId;
  move.Kind = AKind;
  move.FromLocationId = AFromLocationId;
  move.ToLocationId = AToLocationId;
  move.ProductId = AProductId;
  move.Quantity = AQuantity;
  move.Batch = ABatch;
  move.Expiry = AExpiry;
  return move;
}

void InitWmsMoveFilter(TWmsMoveFilter& AFilter) { AFilter = TWmsMoveFilter(); }

TWmsMoveFilter NewWmsMoveFilter() { return TWmsMoveFilter(); }

// ---- Codes and captions ----

int WmsZoneKindToDb(TWmsZoneKind AKind) { return static_cast<int>(AKind) + 1; }
int WmsMoveKindToDb(TWmsMoveKind AKind) { return static_cast<int>(AKind) + 1; }

TWmsZoneKind WmsZoneKindFromDb(int ACode) {
  // Unknown codes fall back instead of failing. Code 3 gives wzkPicking (ordinal 2), while 0 or 6
  // gives wzkStorage.
  if (ACode < 1 || ACode > wzkQuarantine + 1) return wzkStorage;
  return static_cast<TWmsZoneKind>(ACode - 1);
}

TWmsMoveKind WmsMoveKindFromDb(int ACode) {
  // Code 8 gives wmkReceive, while 0 or 9 falls back to wmkTransfer.
  if (ACode < 1 || ACode > wmkReceive + 1) return wmkTransfer;
  return static_cast<TWmsMoveKind>(ACode - 1);
}

QString ZoneKindText(TWmsZoneKind AKind) {
  const int index = static_cast<int>(AKind);
  // The range check covers integers cast into the enumeration beyond its members; such values get
  // an empty caption instead of reading past the array.
  return index >= 0 && index <= wzkQuarantine ? Text(ZoneKindCaptions[index]) : QString();
}

QString MoveKindText(TWmsMoveKind AKind) {
  const int index = static_cast<int>(AKind);
  return index >= 0 && index <= wmkReceive ? Text(MoveKindCaptions[index]) : QString();
}

QStringList ZoneKindTexts() {
  QStringList texts;
  for (const char* caption : ZoneKindCaptions) texts << Text(caption);
  return texts;
}

bool IsInboundMoveKind(TWmsMoveKind AKind) {
  // Inbound kinds are put-away, count gain and receive; outbound kinds are take-out and count
  // loss. Transfer, pick and replenish are neither, so ValidateWmsMove asks them for both
  // locations.
  return AKind == wmkPutAway || AKind == wmkCountGain || AKind == wmkReceive;
}

bool IsOutboundMoveKind(TWmsMoveKind AKind) { return AKind == wmkTakeOut || AKind == wmkCountLoss; }

QString WmsZoneCaption(const TWmsZone& AZone) {
  // The name is trimmed only for the emptiness test; the untrimmed code and name are what get
  // joined.
  if (TrimControl(AZone.Name).isEmpty()) return AZone.Code;
  return AZone.Code + QStringLiteral(" - ") + AZone.Name;
}

QString WmsLocationScanCode(const TWmsLocation& ALocation) {
  const QString barcode = TrimControl(ALocation.Barcode);
  // A barcode of only blanks counts as missing: with barcode "  " and code " A-01 " the result is
  // "A-01".
  return barcode.isEmpty() ? TrimControl(ALocation.Code) : barcode;
}

bool IsWmsLocationUsable(const TWmsLocation& ALocation) { return ALocation.Active && !ALocation.Blocked; }

QString WmsLocationStateText(const TWmsLocation& ALocation) {
  // Inactivity outranks the block, so an inactive location that is also blocked reads "nieaktywna"
  // and its reason is not shown.
  if (!ALocation.Active) return QStringLiteral("nieaktywna");
  if (!ALocation.Blocked) return QString();
  const QString reason = TrimControl(ALocation.BlockReason);
  return reason.isEmpty() ? QStringLiteral("zablokowana") : QStringLiteral("zablokowana: ") + reason;
}

// ---- Arrays ----

int CountWmsZones(const TWmsZones& AZones) { return static_cast<int>(AZones.size()); }
int CountWmsLocations(const TWmsLocations& ALocations) { return static_cast<int>(ALocations.size()); }
int CountWmsProductPlaces(const TWmsProductPlaces& APlaces) { return static_cast<int>(APlaces.size()); }
int CountWmsMoves(const TWmsMoves& AMoves) { return static_cast<int>(AMoves.size()); }
int CountWmsStockItems(const TWmsStockItems& AItems) { return static_cast<int>(AItems.size()); }
int CountReconcileItems(const TWmsReconcileItems& AItems) { return static_cast<int>(AItems.size()); }
int CountDocumentGaps(const TWmsDocumentGaps& AGaps) { return static_cast<int>(AGaps.size()); }

void AddWmsSettings(TWmsSettingsList& AList, const TWmsSettings& ASettings) { AList.append(ASettings); }
void AddWmsZone(TWmsZones& AZones, const TWmsZone& AZone) { AZones.append(AZone); }
void AddWmsLocation(TWmsLocations& ALocations, const TWmsLocation& ALocation) { ALocations.append(ALocation); }
void AddWmsProductPlace(TWmsProductPlaces& APlaces, const TWmsProductPlace& APlace) { APlaces.append(APlace); }
void AddWmsMove(TWmsMoves& AMoves, const TWmsMove& AMove) { AMoves.append(AMove); }
void AddWmsStockItem(TWmsStockItems& AItems, const TWmsStockItem& AItem) { AItems.append(AItem); }
void AddReconcileItem(TWmsReconcileItems& AItems, const TWmsReconcileItem& AItem) { AItems.append(AItem); }
void AddDocumentGap(TWmsDocumentGaps& AGaps, const TWmsDocumentGap& AGap) { AGaps.append(AGap); }

int IndexOfWmsZone(const TWmsZones& AZones, int32_t AId) {
  return IndexWhere(AZones, [&](const TWmsZone& AZone) { return AZone.Id == AId; });
}

int IndexOfWmsLocation(const TWmsLocations& ALocations, int32_t AId) {
  return IndexWhere(ALocations, [&](const TWmsLocation& ALocation) { return ALocation.Id == AId; });
}

// ---- Look-ups and derived quantities ----

int IndexOfWmsLocationCode(const TWmsLocations& ALocations, const QString& ACode) {
  // A blank text returns -1 at once, so an empty scan never matches a location whose code is also
  // empty.
  const QString code = TrimControl(ACode);
  if (code.isEmpty()) return -1;
  const QCollator collator = CaseInsensitiveCollator();
  return IndexWhere(ALocations, [&](const TWmsLocation& ALocation) {
    // A location is found either by its address or by what its label carries. With several
    // matches, the earliest in list order wins.
    return collator.compare(TrimControl(ALocation.Code), code) == 0 ||
           collator.compare(WmsLocationScanCode(ALocation), code) == 0;
  });
}

bool WmsPlaceNeedsReplenishment(const TWmsProductPlace& APlace) {
  // Needs a fixed location and a minimum above 0, and triggers only strictly below the minimum.
  // With minimum 10, a located quantity of 10 gives false and 9 gives true.
  return APlace.LocationId != 0 && APlace.MinQuantity.Sign() > 0 && APlace.LocationQuantity < APlace.MinQuantity;
}

Currency WmsMoveLocatedDelta(const TWmsMove& AMove) {
  // A move between two locations, or one with neither, leaves the total located quantity unchanged
  // and so gives 0.
  const bool from = AMove.FromLocationId != 0;
  const bool to = AMove.ToLocationId != 0;
  if (to && !from) return AMove.Quantity;
  if (from && !to) return -AMove.Quantity;
  return Currency();
}

Currency SumStockQuantity(const TWmsStockItems& AItems, int32_t AProductId) {
  Currency sum;
  // Sums every item of the product in the list, across locations, batches and whatever warehouses
  // the list holds.
  for (const TWmsStockItem& item : AItems)
    if (item.ProductId == AProductId) sum += item.Quantity;
  return sum;
}

// Positive when the books hold more than the locations do, negative when the locations hold more.
Currency ReconcileDifference(const TWmsReconcileItem& AItem) { return AItem.BookQuantity - AItem.LocatedQuantity; }

Currency ReconcileToPutAway(const TWmsReconcileItem& AItem) {
  const Currency difference = ReconcileDifference(AItem);
  // With book 10 and located 7 the result is 3, and ReconcileToTakeOut gives 0. With book 5 and
  // located 8 this gives 0 and take-out gives 3.
  return difference.Sign() > 0 ? difference : Currency();
}

Currency ReconcileToTakeOut(const TWmsReconcileItem& AItem) {
  const Currency excess = AItem.LocatedQuantity - AItem.BookQuantity;
  return excess.Sign() > 0 ? excess : Currency();
}

int IndexOfReconcileItem(const TWmsReconcileItems& AItems, int32_t AProductId, const QString& ABatch,
                         const QDate& AExpiry) {
  return IndexWhere(AItems, [&](const TWmsReconcileItem& AItem) {
    // An item of a product without batch tracking matches whatever batch and expiry are asked for.
    return AItem.ProductId == AProductId &&
           (!AItem.TrackBatches || SameBatch(AItem.Batch, AItem.Expiry, ABatch, AExpiry));
  });
}

Currency DocumentGapUncovered(const TWmsDocumentGap& AGap) { return AGap.DocumentQuantity - AGap.CoveredQuantity; }

// ---- Batches, expiries and quantities ----

QString NormalizeBatch(const QString& ABatch) { return TrimControl(ABatch); }

QDate NormalizeExpiry(const QDate& AExpiry) {
  // A null or invalid day and every day up to DayZero become no date. 1899-12-30 becomes null,
  // while 1899-12-31 is kept.
  if (!AExpiry.isValid() || AExpiry <= DayZero) return QDate();
  return AExpiry;
}

QDate NormalizeExpiry(const QDateTime& AExpiry) {
  // A time on day 0 is still above 0, and its day is day 0: no date either way.
  return AExpiry.isValid() ? NormalizeExpiry(AExpiry.date()) : QDate();
}

bool SameBatch(const QString& ABatch1, const QDate& AExpiry1, const QString& ABatch2, const QDate& AExpiry2) {
  // "l1 " and "L1" count as the same batch, and two missing or pre-DayZero expiries both normalise
  // to null and so are equal.
  return CaseInsensitiveCollator().compare(NormalizeBatch(ABatch1), NormalizeBatch(ABatch2)) == 0 &&
         NormalizeExpiry(AExpiry1) == NormalizeExpiry(AExpiry2);
}

QString BatchText(const QString& ABatch, const QDate& AExpiry) {
  const QString batch = NormalizeBatch(ABatch);
  const QDate expiry = NormalizeExpiry(AExpiry);
  // Without a valid expiry the trimmed batch is returned alone, and may be empty.
  if (!expiry.isValid()) return batch;
  const QString date = TAppDateText::DateText(expiry);
  if (batch.isEmpty()) return Text("ważna do ") + date;
  return batch + QStringLiteral(" (do ") + date + u')';
}

QString WmsQuantityText(Currency AQuantity) {
  TAmountTextFormat format;
  // At most the currency's decimals and at least none, so trailing zeros drop: 2.5000 shows as
  // "2,5" under a locale with a comma separator.
  format.Decimals = Currency::Decimals;
  format.MinDecimals = 0;
  format.DecimalPoint = QLocale().decimalPoint();
  return AmountText(AQuantity, format, rndHalfAwayFromZero);
}

// ---- Validation ----

QString ValidateWmsZone(const TWmsZone& AZone) {
  // Checks run in field order and the first failure returns, so later fields are not looked at
  // until earlier ones pass.
  if (TrimControl(AZone.Code).isEmpty()) return Text("Podaj skrót strefy (np. A).");
  if (TrimmedLength(AZone.Code) > WmsZoneCodeMaxLength)
    return Format(Text("Skrót strefy może mieć najwyżej %d znaków."), WmsZoneCodeMaxLength);
  if (TrimmedLength(AZone.Name) > WmsZoneNameMaxLength)
    return Format(Text("Nazwa strefy może mieć najwyżej %d znaków."), WmsZoneNameMaxLength);
  if (TrimmedLength(AZone.Description) > WmsDescriptionMaxLength)
    return Format(Text("Opis strefy może mieć najwyżej %d znaków."), WmsDescriptionMaxLength);
  return QString();
}

QString ValidateWmsLocation(const TWmsLocation& ALocation) {
  if (TrimControl(ALocation.Code).isEmpty()) return Text("Podaj adres lokalizacji (np. A-01-02-03).");
  if (TrimmedLength(ALocation.Code) > WmsLocationCodeMaxLength)
    return Format(Text("Adres lokalizacji może mieć najwyżej %d znaków."), WmsLocationCodeMaxLength);
  // The four address parts share one limit, so they share one message whichever part is too long.
  for (const QString* part : {&ALocation.Rack, &ALocation.Column, &ALocation.Level, &ALocation.Place})
    if (TrimmedLength(*part) > WmsAddressPartMaxLength)
      return Format(Text("Część adresu (regał, kolumna, poziom, miejsce) może mieć najwyżej %d znaków."),
                    WmsAddressPartMaxLength);
  if (TrimmedLength(ALocation.Barcode) > WmsBarcodeMaxLength)
    return Format(Text("Kod kreskowy lokalizacji może mieć najwyżej %d znaków."), WmsBarcodeMaxLength);
  if (TrimmedLength(ALocation.BlockReason) > WmsBlockReasonMaxLength)
    return Format(Text("Powód blokady może mieć najwyżej %d znaków."), WmsBlockReasonMaxLength);
  if (TrimmedLength(ALocation.Description) > WmsDescriptionMaxLength)
    return Format(Text("Opis lokalizacji może mieć najwyżej %d znaków."), WmsDescriptionMaxLength);
  // Only a negative pick order is refused; 0 is accepted.
  if (ALocation.PickOrder < 0) return Text("Kolejność zbiórki nie może być ujemna.");
  return QString();
}

QString ValidateWmsProductPlace(const TWmsProductPlace& APlace) {
  if (APlace.ProductId == 0) return Text("Wybierz towar.");
  // A maximum of 0 means no maximum, so the comparison runs only for a positive maximum. Minimum 5
  // with maximum 0 passes; minimum 5 with maximum 3 is refused.
  if (APlace.MinQuantity.Sign() < 0 || APlace.MaxQuantity.Sign() < 0)
    return Text("Stan minimalny i maksymalny nie mogą być ujemne.");
  if (APlace.MaxQuantity.Sign() > 0 && APlace.MaxQuantity < APlace.MinQuantity)
    return Text("Stan minimalny nie może być większy niż maksymalny.");
  // Matches WmsPlaceNeedsReplenishment, which ignores a minimum when there is no fixed location.
  if (APlace.MinQuantity.Sign() > 0 && APlace.LocationId == 0)
    return Text("Uzupełnianie (stan minimalny) wymaga lokalizacji stałej towaru.");
  return QString();
}

QString ValidateWmsMove(const TWmsMove& AMove) {
  if (AMove.ProductId == 0) return Text("Wybierz towar.");
  if (AMove.Quantity.Sign() <= 0) return Text("Ilość musi być większa od zera.");
  // NormalizeBatch trims in the same way as TrimmedLength, so the batch limit also counts trimmed
  // text.
  if (NormalizeBatch(AMove.Batch).size() > WmsBatchMaxLength)
    return Format(Text("Numer partii może mieć najwyżej %d znaków."), WmsBatchMaxLength);
  if (TrimmedLength(AMove.Note) > WmsMoveNoteMaxLength)
    return Format(Text("Uwagi ruchu mogą mieć najwyżej %d znaków."), WmsMoveNoteMaxLength);
  // Inbound kinds may have only a target, outbound kinds only a source. Every other kind needs two
  // different locations, and for those kinds the missing source is reported before the missing
  // target.
  const bool from = AMove.FromLocationId != 0;
  const bool to = AMove.ToLocationId != 0;
  if (IsInboundMoveKind(AMove.Kind)) {
    if (from) return Format(Text("Ruch „%s” jest spoza lokalizacji - bez lokalizacji źródłowej."), MoveKindText(AMove.Kind));
    if (!to) return Text("Wybierz lokalizację docelową.");
  } else if (IsOutboundMoveKind(AMove.Kind)) {
    if (!from) return Text("Wybierz lokalizację, z której zdejmowany jest towar.");
    if (to) return Format(Text("Ruch „%s” jest poza lokalizacje - bez lokalizacji docelowej."), MoveKindText(AMove.Kind));
  } else {
    if (!from) return Text("Wybierz lokalizację źródłową.");
    if (!to) return Text("Wybierz lokalizację docelową.");
    if (AMove.FromLocationId == AMove.ToLocationId) return Text("Lokalizacja docelowa musi być inna niż źródłowa.");
  }
  return QString();
}
