#pragma once
// The WMS model: exceptions, the zone and move enumerations with their stored codes and captions, the
// records of settings, zones, locations, fixed product places, moves, move filters, located stock,
// reconciliation and document gaps, and the small routines that go with them. Pure functions only.
//
// Quantities are Currency (four decimals); ids are 0 for no reference, except warehouse 0, the main
// warehouse; an invalid date or date-time is no date. Expiries are days (QDate).
#include "common/uCurrency.h"
#include "common/uException.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// Every refusal of the WMS code, with a Polish text meant for the user.
VARENTA_DECLARE_EXCEPTION(EWmsError, Exception);
// A row was changed or saved meanwhile by another user.
VARENTA_DECLARE_EXCEPTION(EWmsConflictError, EWmsError);

// Purpose of a zone; stored in wms_strefa.rodzaj as ordinal + 1.
enum TWmsZoneKind { wzkReceiving, wzkStorage, wzkPicking, wzkShipping, wzkQuarantine };
// Kind of a move of the location ledger; stored in wms_ruch.rodzaj as ordinal + 1.
enum TWmsMoveKind { wmkPutAway, wmkTakeOut, wmkTransfer, wmkPick, wmkReplenish, wmkCountGain, wmkCountLoss, wmkReceive };

// Limits of the texts, counted on the trimmed texts.
constexpr int WmsZoneCodeMaxLength = 20;
constexpr int WmsZoneNameMaxLength = 100;
constexpr int WmsDescriptionMaxLength = 500;
constexpr int WmsLocationCodeMaxLength = 30;
constexpr int WmsAddressPartMaxLength = 10;
constexpr int WmsBarcodeMaxLength = 50;
constexpr int WmsBlockReasonMaxLength = 200;
constexpr int WmsBatchMaxLength = 50;
constexpr int WmsMoveNoteMaxLength = 200;

// WMS settings of one warehouse (wms_magazyn).
struct TWmsSettings {
  int32_t Id = 0; // 0: not stored yet
  int32_t CompanyId = 0;
  int32_t WarehouseId = 0; // 0: the main warehouse
  bool Enabled = false;
  QDateTime EnabledAt;          // first switched on; invalid: never
  int32_t DocumentBoundary = 0; // highest document id when first switched on; higher ids are WMS work
  bool PackingCheck = false;
  bool BlindReceipt = false;
  bool RequireLocationScan = false;
  int32_t ReceivingLocationId = 0; // 0: none
  int32_t ShippingLocationId = 0;  // 0: none
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;
  QString WarehouseName; // display: "Magazyn główny" for warehouse 0
};
using TWmsSettingsList = QList<TWmsSettings>;

// A zone of a warehouse (wms_strefa).
struct TWmsZone {
  int32_t Id = 0; // 0: new
  int32_t CompanyId = 0;
  int32_t WarehouseId = 0;
  QString Code; // at most 20, unique per warehouse
  QString Name; // at most 100
  TWmsZoneKind Kind = wzkReceiving;
  QString Description; // at most 500
  bool Active = false;
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;
  int32_t LocationCount = 0; // display: locations of the zone in any state
};
using TWmsZones = QList<TWmsZone>;

// A location of a warehouse (wms_lokalizacja).
struct TWmsLocation {
  int32_t Id = 0; // 0: new
  int32_t CompanyId = 0;
  int32_t WarehouseId = 0;
  int32_t ZoneId = 0; // 0: none
  QString Code;       // the address, at most 30, unique per warehouse (A-01-02-03)
  QString Rack;       // the address parts, at most 10 each
  QString Column;
  QString Level;
  QString Place;
  QString Barcode; // at most 50; empty: the label carries Code
  int32_t PickOrder = 0;
  bool SingleProduct = false;
  bool Blocked = false;
  QString BlockReason; // at most 200
  bool Active = false;
  QString Description; // at most 500
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;
  QString ZoneCode; // display
  QString ZoneName;
  Currency Quantity;        // display: located quantity of all products
  int32_t ProductCount = 0; // display: products lying in the location
};
using TWmsLocations = QList<TWmsLocation>;

// The fixed location of a product in a warehouse (wms_towar).
struct TWmsProductPlace {
  int32_t Id = 0; // 0: new
  int32_t CompanyId = 0;
  int32_t ProductId = 0;
  int32_t WarehouseId = 0;
  int32_t LocationId = 0; // 0: none
  Currency MinQuantity;   // above 0 asks for replenishment below it
  Currency MaxQuantity;   // 0: no maximum
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;
  QString ProductCode; // display
  QString ProductName;
  QString UnitName;
  QString LocationCode;
  Currency LocationQuantity; // display: the product's quantity in the fixed location
};
using TWmsProductPlaces = QList<TWmsProductPlace>;

// One move of the location ledger (wms_ruch).
struct TWmsMove {
  int32_t Id = 0; // 0: not booked
  int32_t CompanyId = 0;
  int32_t WarehouseId = 0;
  QDateTime Date; // time of booking
  QString UserName;
  TWmsMoveKind Kind = wmkPutAway;
  int32_t FromLocationId = 0; // 0: from outside the locations
  int32_t ToLocationId = 0;   // 0: out of the locations
  int32_t ProductId = 0;
  QString Batch; // at most 50
  QDate Expiry;
  Currency Quantity; // above 0, in the product's base unit
  int32_t TaskId = 0;
  int32_t DocumentId = 0;
  QString Note; // at most 200
  QString FromCode; // display
  QString ToCode;
  QString ProductCode;
  QString ProductName;
  QString UnitName;
  QString DocumentNumber;
};
using TWmsMoves = QList<TWmsMove>;

// Filter of the move history; 0 (an invalid date) means no filter.
struct TWmsMoveFilter {
  int32_t WarehouseId = -1; // -1: all warehouses; 0: the main warehouse
  int32_t ProductId = 0;
  int32_t LocationId = 0; // as source or target
  int32_t DocumentId = 0;
  int32_t TaskId = 0;
  QDateTime DateFrom; // first and last day, both included
  QDateTime DateTo;
};

// Located quantity of one product, batch and expiry in one location.
struct TWmsStockItem {
  int32_t WarehouseId = 0;
  int32_t LocationId = 0;
  QString LocationCode;
  QString ZoneName;
  int32_t PickOrder = 0;
  int32_t ProductId = 0;
  QString ProductCode;
  QString ProductName;
  QString UnitName;
  QString Batch;
  QDate Expiry;
  Currency Quantity;
};
using TWmsStockItems = QList<TWmsStockItem>;

// Book stock against located stock of one product (one batch and expiry for batch goods).
struct TWmsReconcileItem {
  int32_t WarehouseId = 0;
  int32_t ProductId = 0;
  QString ProductCode;
  QString ProductName;
  QString UnitName;
  bool TrackBatches = false;
  QString Batch;
  QDate Expiry;
  Currency BookQuantity;
  Currency LocatedQuantity;
};
using TWmsReconcileItems = QList<TWmsReconcileItem>;

// A document's quantity of a product not yet covered by moves.
struct TWmsDocumentGap {
  int32_t DocumentId = 0;
  QString DocumentNumber;
  QDateTime DocumentDate;
  QString DocumentKind; // caption by kind and source
  int32_t WarehouseId = 0;
  int32_t ProductId = 0;
  QString ProductCode;
  QString ProductName;
  QString UnitName;
  Currency DocumentQuantity;
  Currency CoveredQuantity;
};
using TWmsDocumentGaps = QList<TWmsDocumentGap>;

// ---- Defaults: each clears the whole record first ----
void InitWmsSettings(TWmsSettings& ASettings, int32_t ACompanyId, int32_t AWarehouseId);
void InitWmsZone(TWmsZone& AZone, int32_t ACompanyId, int32_t AWarehouseId);
void InitWmsLocation(TWmsLocation& ALocation, int32_t ACompanyId, int32_t AWarehouseId);
void InitWmsProductPlace(TWmsProductPlace& APlace, int32_t ACompanyId, int32_t AProductId, int32_t AWarehouseId);
// The batch is taken as given.
TWmsMove NewWmsMove(int32_t ACompanyId, int32_t AWarehouseId, TWmsMoveKind AKind, int32_t AFromLocationId,
                    int32_t AToLocationId, int32_t AProductId, Currency AQuantity, const QString& ABatch,
                    const QDate& AExpiry);
void InitWmsMoveFilter(TWmsMoveFilter& AFilter);
TWmsMoveFilter NewWmsMoveFilter();

// ---- Codes and captions ----
int WmsZoneKindToDb(TWmsZoneKind AKind);
int WmsMoveKindToDb(TWmsMoveKind AKind);
// A code outside 1..5 reads as wzkStorage.
TWmsZoneKind WmsZoneKindFromDb(int ACode);
// A code outside 1..8 reads as wmkTransfer.
TWmsMoveKind WmsMoveKindFromDb(int ACode);
QString ZoneKindText(TWmsZoneKind AKind);
QString MoveKindText(TWmsMoveKind AKind);
// The five captions in enumeration order.
QStringList ZoneKindTexts();
// Inbound kinds bring stock into a location from outside, outbound kinds take it out; the others move
// it between two locations.
bool IsInboundMoveKind(TWmsMoveKind AKind);
bool IsOutboundMoveKind(TWmsMoveKind AKind);
// "Code - Name", or the code alone when the trimmed name is empty.
QString WmsZoneCaption(const TWmsZone& AZone);
// What the location's label carries: the trimmed barcode, else the trimmed code.
QString WmsLocationScanCode(const TWmsLocation& ALocation);
bool IsWmsLocationUsable(const TWmsLocation& ALocation);
// "nieaktywna", "zablokowana: <reason>", "zablokowana" or empty.
QString WmsLocationStateText(const TWmsLocation& ALocation);

// ---- Arrays ----
int CountWmsZones(const TWmsZones& AZones);
int CountWmsLocations(const TWmsLocations& ALocations);
int CountWmsProductPlaces(const TWmsProductPlaces& APlaces);
int CountWmsMoves(const TWmsMoves& AMoves);
int CountWmsStockItems(const TWmsStockItems& AItems);
int CountReconcileItems(const TWmsReconcileItems& AItems);
int CountDocumentGaps(const TWmsDocumentGaps& AGaps);
void AddWmsSettings(TWmsSettingsList& AList, const TWmsSettings& ASettings);
void AddWmsZone(TWmsZones& AZones, const TWmsZone& AZone);
void AddWmsLocation(TWmsLocations& ALocations, const TWmsLocation& ALocation);
void AddWmsProductPlace(TWmsProductPlaces& APlaces, const TWmsProductPlace& APlace);
void AddWmsMove(TWmsMoves& AMoves, const TWmsMove& AMove);
void AddWmsStockItem(TWmsStockItems& AItems, const TWmsStockItem& AItem);
void AddReconcileItem(TWmsReconcileItems& AItems, const TWmsReconcileItem& AItem);
void AddDocumentGap(TWmsDocumentGaps& AGaps, const TWmsDocumentGap& AGap);
// By Id; -1 when absent.
int IndexOfWmsZone(const TWmsZones& AZones, int32_t AId);
int IndexOfWmsLocation(const TWmsLocations& ALocations, int32_t AId);

// ---- Look-ups and derived quantities ----
// The first location whose trimmed code or scan code equals the trimmed text, ignoring case by the
// user's locale; -1 for an empty text or when none does.
int IndexOfWmsLocationCode(const TWmsLocations& ALocations, const QString& ACode);
bool WmsPlaceNeedsReplenishment(const TWmsProductPlace& APlace);
// +Quantity with only a target, -Quantity with only a source, otherwise 0.
Currency WmsMoveLocatedDelta(const TWmsMove& AMove);
Currency SumStockQuantity(const TWmsStockItems& AItems, int32_t AProductId);
Currency ReconcileDifference(const TWmsReconcileItem& AItem);
// Booked but not yet in a location: the difference when above 0.
Currency ReconcileToPutAway(const TWmsReconcileItem& AItem);
// In the locations but no longer booked: located minus book when above 0.
Currency ReconcileToTakeOut(const TWmsReconcileItem& AItem);
// The first item of the product that does not track batches or holds the same batch (SameBatch).
int IndexOfReconcileItem(const TWmsReconcileItems& AItems, int32_t AProductId, const QString& ABatch,
                         const QDate& AExpiry);
Currency DocumentGapUncovered(const TWmsDocumentGap& AGap);

// ---- Batches, expiries and quantities ----
QString NormalizeBatch(const QString& ABatch);
// No date for an invalid day or one not after day 0 (30 December 1899); the day otherwise.
QDate NormalizeExpiry(const QDate& AExpiry);
QDate NormalizeExpiry(const QDateTime& AExpiry);
// Normalised batches equal ignoring case by the user's locale, and expiries on the same day.
bool SameBatch(const QString& ABatch1, const QDate& AExpiry1, const QString& ABatch2, const QDate& AExpiry2);
// "L1 (do 31.12.2026)", "ważna do 31.12.2026", or the batch alone without an expiry.
QString BatchText(const QString& ABatch, const QDate& AExpiry);
// "0.####" with the decimal separator of the default locale: no trailing zeros, no grouping.
QString WmsQuantityText(Currency AQuantity);

// ---- Validation: the first problem's message, empty when valid ----
QString ValidateWmsZone(const TWmsZone& AZone);
QString ValidateWmsLocation(const TWmsLocation& ALocation);
QString ValidateWmsProductPlace(const TWmsProductPlace& APlace);
QString ValidateWmsMove(const TWmsMove& AMove);
