#pragma once
// WMS settings, zones, locations and ledger moves written straight into the WMS tables of a test
// database, as TTestStockFixture writes the goods rows. Kinds are the stored values (zone kind 2 storage,
// move kind 1 put-away); warehouse 0 is the main warehouse.
#include "common/uCurrency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <initializer_list>
#include <utility>

class TDbConnection;

class TTestWmsFixture {
public:
  explicit TTestWmsFixture(TDbConnection& AConnection) : FConnection(AConnection) {}

  // An active zone named after its code, version 1.
  int32_t AddZone(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode, int AKind = 2, bool AActive = true);
  // A location of version 1; AZoneId 0 stores no zone, an empty barcode NULL.
  int32_t AddLocation(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode, int32_t AZoneId = 0,
                      const QString& ABarcode = QString(), bool AActive = true, bool ABlocked = false);
  // One ledger row of AQuantity (> 0) from AFrom to ATo (0: outside the locations).
  int32_t AddMove(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId, int32_t AFrom, int32_t ATo,
                  Currency AQuantity, int AKind = 1);
  // One ledger row of AQuantity (> 0) at ADate with a batch and expiry (empty or invalid: NULL), tied to a
  // document when ADocumentId is not 0; the kind follows the ends: put-away from outside the locations,
  // take-out to outside them, else a transfer.
  int32_t AddBatchMove(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId, int32_t AFrom, int32_t ATo,
                       Currency AQuantity, const QDateTime& ADate, const QString& ABatch = QString(),
                       const QDate& AExpiry = QDate(), int32_t ADocumentId = 0);
  // A wms_magazyn row of version 1.
  int32_t AddSettings(int32_t ACompanyId, int32_t AWarehouseId, bool AEnabled, int32_t AReceivingLocationId = 0,
                      int32_t AShippingLocationId = 0);
  // The fixed place of a product.
  int32_t AddProductPlace(int32_t ACompanyId, int32_t AProductId, int32_t AWarehouseId, int32_t ALocationId);
  // A ledger of at most AMoves rows in one transaction that the book stock bears out: every stock of the
  // warehouse above 0 (a product's document lines; for goods that track batches each batch and expiry of
  // its FIFO layers) is put away whole into the locations in turn, then moved on whole from location to
  // location until AMoves rows are written. No location, product or batch goes below 0 and the located
  // stock equals the book. The number of rows written (fewer only without stock or locations).
  int AddLedger(int32_t ACompanyId, int32_t AWarehouseId, const QList<int32_t>& ALocations, int AMoves);

private:
  int64_t Insert(const QString& AInsertClause, const QString& AValuesClause,
                 const std::initializer_list<std::pair<const char*, QVariant>>& AValues);

  TDbConnection& FConnection;
};
