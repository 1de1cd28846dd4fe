// What a step's scans mean: the input completed from a structured product code, the product with the
// factor of the step's unit, and the location of the task's warehouse. Reads only.
#include "wms_tasks/uWmsTaskRepository.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "stock/uProduct.h"
#include "stock/uProductRepository.h"

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// The product of the firm with its units; false for none or another firm's.
bool ReadFirmProduct(const TProductRepository& AProducts, int32_t ACompanyId, int32_t AProductId, TProduct& AProduct) {
  if (AProductId == 0) return false;
  return AProducts.FindProduct(AProductId, AProduct) && AProduct.CompanyId == ACompanyId;
}

} // namespace

TStockParty TWmsTaskRepository::StepSupplier(const TWmsTask& ATask) {
  // Only receipts resolve codes against the task's party; other kinds use an empty party.
  return ATask.Kind == wtkReceipt ? ATask.Party : TStockParty();
}

void TWmsTaskRepository::CompleteStepFromScan(const TWmsTask& ATask, TWmsStepInput& AInput) const {
  const QString code = TrimControl(AInput.ProductCode);
  if (code.isEmpty()) return;
  const TWmsScanResult scan = FWms->ResolveCode(ATask.CompanyId, ATask.WarehouseId, code, StepSupplier(ATask));
  if (!scan.IsProductScan()) return;
  // Batch and expiry are taken from the scan together and only when the input has neither, so a
  // typed batch is never paired with a scanned expiry.
  if (TrimControl(AInput.Batch).isEmpty() && !NormalizeExpiry(AInput.Expiry).isValid()) {
    AInput.Batch = scan.Batch;
    // A scanned date becomes the start of that day; without a scanned date the expiry is cleared.
    AInput.Expiry = scan.Expiry.isValid() ? scan.Expiry.startOfDay() : QDateTime();
  }
  // A scanned quantity fills only an input quantity of zero.
  if (AInput.Quantity.Sign() == 0 && scan.Quantity.Sign() > 0) AInput.Quantity = scan.Quantity;
}

bool TWmsTaskRepository::ResolveStepProduct(int32_t ACompanyId, int32_t AWarehouseId, const QString& AProductCode,
                                            int32_t AProductId, const QString& AUnitName, const TStockParty& ASupplier,
                                            TProduct& AProduct, Currency& AFactor) const {
  AFactor = Currency::FromInt(1);
  AProduct = TProduct();
  QString unit = TrimControl(AUnitName);
  const QString code = TrimControl(AProductCode);
  bool found = false;
  // A code takes precedence over the id, and when a given code resolves to nothing, AProductId is
  // not tried.
  if (!code.isEmpty()) {
    const TWmsScanResult scan = FWms->ResolveCode(ACompanyId, AWarehouseId, code, ASupplier);
    if (scan.IsProductScan()) {
      found = ReadFirmProduct(FWms->Products(), ACompanyId, scan.ProductId, AProduct);
      // A product scan's unit replaces the unit passed in, while a barcode's unit does so only
      // when non-empty.
      if (found) unit = scan.UnitName;
    } else {
      TProduct byBarcode;
      QString barcodeUnit;
      if (FWms->Products().FindByBarcode(ACompanyId, code, byBarcode, barcodeUnit)) {
        found = ReadFirmProduct(FWms->Products(), ACompanyId, byBarcode.Id, AProduct);
        if (found && !barcodeUnit.isEmpty()) unit = barcodeUnit;
      }
    }
  } else {
    found = ReadFirmProduct(FWms->Products(), ACompanyId, AProductId, AProduct);
  }
  if (!found) {
    AProduct = TProduct();
    return false;
  }
  // With no unit the factor stays 1; a unit the product lacks gives a factor ≤ 0 and throws
  // instead of returning false.
  if (!unit.isEmpty()) {
    AFactor = ProductUnitFactor(AProduct, unit);
    if (AFactor.Sign() <= 0)
      throw EWmsError(Format(Text("Towar %s nie ma jednostki „%s”."), ProductCaption(AProduct), unit));
  }
  return true;
}

bool TWmsTaskRepository::FindStepLocation(int32_t ACompanyId, int32_t AWarehouseId, const QString& ALocationCode,
                                          TWmsLocation& ALocation) const {
  // A direct code lookup comes first; a scanned location label is accepted only within the same
  // firm and warehouse.
  if (FWms->FindLocationByCode(ACompanyId, AWarehouseId, ALocationCode, ALocation)) return true;
  const TWmsScanResult scan = FWms->ResolveCode(ACompanyId, AWarehouseId, ALocationCode, TStockParty());
  if (scan.IsLocationScan() && FWms->FindLocation(scan.LocationId, ALocation) && ALocation.CompanyId == ACompanyId &&
      ALocation.WarehouseId == AWarehouseId)
    return true;
  // On failure the location is reset, so callers are not left with a partial result.
  ALocation = TWmsLocation();
  return false;
}
