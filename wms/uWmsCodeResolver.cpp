// Recognition over the database: the lookup of TWmsCodeRepository, its Recognize, and the scan-code
// resolver that start-up installs into the WMS repository.
#include "wms/uWmsCodeRepository.h"

#include "firms/uTextRules.h"
#include "stock/uProduct.h"
#include "stock/uProductRepository.h"

// ---- The lookup ----

TWmsCodeDbLookup::TWmsCodeDbLookup(TWmsCodeRepository* ACodes, int32_t ACompanyId, int32_t AWarehouseId,
                                   const TStockParty& ASupplier)
    : FCodes(ACodes), FCompanyId(ACompanyId), FWarehouseId(AWarehouseId), FSupplier(ASupplier) {}

// Both outputs are cleared first, so a failed lookup leaves id 0 and an empty code. The code is
// looked up only within the lookup's company and warehouse.
bool TWmsCodeDbLookup::FindLocation(const QString& ACode, int32_t& ALocationId, QString& ALocationCode) {
  ALocationId = 0;
  ALocationCode.clear();
  TWmsLocation location;
  if (!FCodes->Wms().FindLocationByCode(FCompanyId, FWarehouseId, ACode, location)) return false;
  ALocationId = location.Id;
  ALocationCode = location.Code;
  return true;
}

// The match is by product code within the company, and an inactive product counts as not found.
// AUnitName is never filled here, so a match always means the base unit.
bool TWmsCodeDbLookup::FindProductByCode(const QString& ACode, int32_t& AProductId, QString& AUnitName) {
  AProductId = 0;
  AUnitName.clear();
  TProduct product;
  if (!FCodes->Wms().Products().FindByCode(FCompanyId, ACode, product) || !product.Active) return false;
  AProductId = product.Id;
  return true;
}

bool TWmsCodeDbLookup::FindProductByGtin(const QString& AGtin, int32_t& AProductId, QString& AUnitName) {
  AProductId = 0;
  AUnitName.clear();
  // Text that IsGtinCode rejects is refused before any database query.
  if (!IsGtinCode(AGtin)) return false;
  TProduct product;
  QString unit;
  if (!FCodes->Wms().Products().FindByBarcode(FCompanyId, AGtin, product, unit)) return false;
  // Found by the item's own GTIN or by an alternative unit's; not by the product code, nor by a unit row
  // that names the base unit.
  const bool alternativeUnit = !unit.isEmpty() && unit.compare(product.UnitName, Qt::CaseInsensitive) != 0;
  // Example: the unit row says "szt" and product.UnitName is "SZT". The case-insensitive compare
  // treats that as the base unit, so the hit counts only if the product's own GTIN equals the
  // scanned text after TrimControl.
  if (!alternativeUnit && TrimControl(product.Gtin) != TrimControl(AGtin)) return false;
  AProductId = product.Id;
  // A unit is returned only for an alternative unit, so an empty AUnitName always stands for the
  // base unit.
  if (alternativeUnit) AUnitName = unit;
  return true;
}

bool TWmsCodeDbLookup::FindProductByBarcode(const QString& ACode, int32_t& AProductId, QString& AUnitName) {
  AProductId = 0;
  AUnitName.clear();
  TProduct product;
  QString unit;
  // Unlike FindProductByGtin, there is no GTIN format check and no comparison with the product's
  // own GTIN; any barcode hit is accepted.
  if (!FCodes->Wms().Products().FindByBarcode(FCompanyId, ACode, product, unit)) return false;
  AProductId = product.Id;
  // A unit equal to the base unit, ignoring case, leaves AUnitName empty. An empty unit also
  // leaves it empty.
  if (unit.compare(product.UnitName, Qt::CaseInsensitive) != 0) AUnitName = unit;
  return true;
}

bool TWmsCodeDbLookup::FindSupplierCode(const QString& ACode, int32_t& AProductId, QString& AUnitName) {
  AProductId = 0;
  AUnitName.clear();
  TWmsSupplierCode code;
  // Supplier codes are scoped to the company and to the supplier given at construction. The unit
  // name is passed on as stored, possibly empty.
  if (!FCodes->FindSupplierCode(FCompanyId, ACode, FSupplier, code)) return false;
  AProductId = code.ProductId;
  AUnitName = code.UnitName;
  return true;
}

// A missing product gives a default Currency, even for an empty unit. An empty unit gives 1. Any
// other unit goes through ProductUnitFactor.
Currency TWmsCodeDbLookup::UnitFactor(int32_t AProductId, const QString& AUnitName) {
  TProduct product;
  if (!FCodes->Wms().Products().FindProduct(AProductId, product)) return Currency();
  if (AUnitName.isEmpty()) return Currency::FromInt(1);
  return ProductUnitFactor(product, AUnitName);
}

// ---- Recognition ----

std::unique_ptr<IWmsCodeLookup> TWmsCodeRepository::CreateLookup(int32_t ACompanyId, int32_t AWarehouseId,
                                                                 const TStockParty& ASupplier) {
  // The lookup keeps a raw pointer to this repository, so it must not outlive it.
  return std::make_unique<TWmsCodeDbLookup>(this, ACompanyId, AWarehouseId, ASupplier);
}

TWmsCodeRecognition TWmsCodeRepository::Recognize(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode,
                                                  const TStockParty& ASupplier) {
  // The schemes and the lookup are built per call. The recognizer gets a raw pointer that stays
  // valid only while `lookup` lives, which is until this return.
  const TWmsCodeSchemes schemes = SchemesFor(ACompanyId, AWarehouseId, ASupplier);
  const std::unique_ptr<IWmsCodeLookup> lookup = CreateLookup(ACompanyId, AWarehouseId, ASupplier);
  return TWmsCodeRecognizer::Recognize(ACode, schemes, lookup.get());
}

TWmsCodeRecognition TWmsCodeRepository::Recognize(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode,
                                                  int32_t ASupplierId) {
  // The party is built from the id alone, with an empty name and tax id.
  return Recognize(ACompanyId, AWarehouseId, ACode, TStockParty::Make(ASupplierId, QString(), QString()));
}

// ---- The resolver ----

TWmsCodeResolver::TWmsCodeResolver(TWmsRepository* AWms)
    : FWms(AWms), FCodes(std::make_unique<TWmsCodeRepository>(AWms)) {}

TWmsScanResult TWmsCodeResolver::Resolve(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode,
                                         const TStockParty& ASupplier) {
  // A database that gains the tables switches over at the next scan; once seen, they are taken to stay.
  if (!FSchemaReady) FSchemaReady = FCodes->SchemaExists();
  // Until SchemaExists reports the tables, every scan queries it again and falls back to the
  // repository's default resolution.
  if (!FSchemaReady) return FWms->DefaultResolveCode(ACompanyId, AWarehouseId, ACode);
  // Only the Scan part of the recognition is returned to the WMS repository.
  return FCodes->Recognize(ACompanyId, AWarehouseId, ACode, ASupplier).Scan;
}

void TWmsCodeResolver::AssignCode(int32_t ACompanyId, const QString& ACode, int32_t AProductId,
                                  const QString& AUnitName, const TStockParty& ASupplier, const QString& AUser) {
  // FCodes is owned by this resolver and built over the same WMS repository, so assignments and
  // recognition share it.
  FCodes->AssignCode(ACompanyId, ACode, AProductId, AUnitName, ASupplier, AUser);
}

std::shared_ptr<IWmsCodeResolver> TWmsCodeResolver::Install(TWmsRepository* AWms) {
  // The repository and the caller hold the same shared resolver, which stays alive while either
  // keeps it.
  std::shared_ptr<IWmsCodeResolver> resolver = std::make_shared<TWmsCodeResolver>(AWms);
  AWms->SetCodeResolver(resolver);
  return resolver;
}
