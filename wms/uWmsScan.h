#pragma once
// What a scanned code is: the result record of a scan with its rules, and the resolver interface that
// the WMS repository hands every scanned code to.
#include "common/uCurrency.h"
#include "stock/uStockDocument.h"

#include <QDate>
#include <QString>

#include <cstdint>

enum TWmsScanKind {
  wskUnknown, // nothing recognised; Reason says why
  wskProduct, // a product, with unit, factor and possibly quantity, batch and expiry
  wskLocation, // a location of the warehouse
  wskOperator // an operator's card, in OperatorCode
};

struct TWmsScanResult {
  TWmsScanKind Kind = wskUnknown;
  QString Code; // as scanned, trimmed
  QString SchemeName; // the code scheme that recognised it; empty for the default resolution
  int32_t ProductId = 0;
  QString UnitName; // of the scanned package; empty: the product's base unit
  Currency Factor = Currency::FromInt(1); // base units per scanned unit
  Currency Quantity; // carried by the code; 0: none
  QString Batch;
  QDate Expiry;
  int32_t LocationId = 0;
  QString LocationCode;
  QString OperatorCode;
  int32_t CandidateCount = 0; // readings that matched
  QString Reason; // why nothing was recognised

  bool IsProductScan() const { return Kind == wskProduct && ProductId != 0; }
  bool IsLocationScan() const { return Kind == wskLocation && LocationId != 0; }
  bool IsUnknownScan() const { return Kind == wskUnknown; }
  // Quantity (ADefault when it is 0) times Factor (1 when not above 0), at four decimals.
  Currency ScanBaseQuantity(Currency ADefault) const;
};

// Recognises scanned codes against the firm's code schemes and supplier codes. Held by the repository
// through a shared pointer; the owner clears it before the repository goes.
class IWmsCodeResolver {
public:
  virtual ~IWmsCodeResolver() = default;
  // An empty party means no supplier.
  virtual TWmsScanResult Resolve(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode,
                                 const TStockParty& ASupplier) = 0;
  // Remembers an unknown code as the product and unit for the supplier; EWmsError when refused.
  virtual void AssignCode(int32_t ACompanyId, const QString& ACode, int32_t AProductId, const QString& AUnitName,
                          const TStockParty& ASupplier, const QString& AUser) = 0;
};
