// Scanned codes in TWmsRepository: the installed resolver, or the default resolution of locations and
// product barcodes.
#include "wms/uWmsRepository.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "stock/uProduct.h"
#include "stock/uProductRepository.h"

// Gives the quantity in the base unit. A zero Quantity takes ADefault, a Factor of zero or below
// counts as 1, and the product rounds half to even. Examples: Quantity 0, ADefault 1 and Factor 12
// give 12; Quantity 2 and Factor 0 give 2.
Currency TWmsScanResult::ScanBaseQuantity(Currency ADefault) const {
  const Currency quantity = Quantity.IsZero() ? ADefault : Quantity;
  const Currency factor = Factor.Sign() > 0 ? Factor : Currency::FromInt(1);
  return Currency::Multiply(quantity, factor, rndHalfEven);
}

TWmsScanResult TWmsRepository::ResolveCode(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode) const {
  // Without a supplier, an empty TStockParty is passed.
  return ResolveCode(ACompanyId, AWarehouseId, ACode, TStockParty());
}

TWmsScanResult TWmsRepository::ResolveCode(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode,
                                           const TStockParty& ASupplier) const {
  // An installed resolver replaces the default resolution entirely, and only it receives the
  // supplier.
  if (FCodeResolver) return FCodeResolver->Resolve(ACompanyId, AWarehouseId, ACode, ASupplier);
  return DefaultResolveCode(ACompanyId, AWarehouseId, ACode);
}

// Locations are tried before barcodes, so a code that matches both resolves as a location. The
// code is trimmed of control characters first.
TWmsScanResult TWmsRepository::DefaultResolveCode(int32_t ACompanyId, int32_t AWarehouseId,
                                                  const QString& ACode) const {
  TWmsScanResult result;
  result.Code = TrimControl(ACode);
  if (result.Code.isEmpty()) {
    result.Reason = QStringLiteral("Pusty kod.");
    return result;
  }
  TWmsLocation location;
  if (FindLocationByCode(ACompanyId, AWarehouseId, result.Code, location)) {
    result.Kind = wskLocation;
    result.LocationId = location.Id;
    result.LocationCode = location.Code;
    result.CandidateCount = 1;
    return result;
  }
  TProduct product;
  QString unit;
  if (FProducts->FindByBarcode(ACompanyId, result.Code, product, unit)) {
    result.Kind = wskProduct;
    result.ProductId = product.Id;
    // UnitName and Factor are set only when the scanned unit differs from the base unit, compared
    // without regard to case; otherwise both keep their defaults.
    if (unit.compare(product.UnitName, Qt::CaseInsensitive) != 0) {
      result.UnitName = unit;
      result.Factor = ProductUnitFactor(product, unit);
    }
    result.CandidateCount = 1;
    return result;
  }
  // For an unknown code, Kind keeps its default and only Reason explains the failure.
  result.Reason = Format(
      QString::fromUtf8("Nieznany kod %s - to nie jest lokalizacja magazynu ani GTIN lub kod towaru."), result.Code);
  return result;
}
