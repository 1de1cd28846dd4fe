#pragma once
// What the product marking window tests add to the WMS world: a weight-code product "12345", a location
// of warehouse M2 alone, code schemes and supplier codes stored through the code repository.
#include "uWmsWindowTest.h"

#include "wms/uWmsCode.h"
#include "wms/uWmsCodeRepository.h"

class TWmsCodeWindowTest : public TWmsWindowTest {
protected:
  TWmsCodeScheme NewScheme(TWmsCodeSchemeKind AKind, const QString& AName = QString()) const {
    TWmsCodeScheme scheme;
    InitWmsCodeScheme(scheme, W->FirmId, AKind);
    if (!AName.isEmpty()) scheme.Name = AName;
    return scheme;
  }

  TWmsCodeScheme StoreScheme(TWmsCodeScheme AScheme) {
    W->Codes->SaveScheme(AScheme, QStringLiteral("Test"));
    return AScheme;
  }

  TWmsSupplierCode StoreCode(const QString& ACode, int32_t AProductId, const TStockParty& ASupplier = {},
                             const QString& AUnit = QString()) {
    TWmsSupplierCode code;
    InitWmsSupplierCode(code, W->FirmId);
    code.Code = ACode;
    code.ProductId = AProductId;
    code.Supplier = ASupplier;
    code.UnitName = AUnit;
    W->Codes->SaveSupplierCode(code, QStringLiteral("Test"));
    return code;
  }

  TWmsLabelScheme StoreLabel(const QString& AName, TWmsLabelBarcode ABarcode, bool ADefault = false) {
    TWmsLabelScheme scheme;
    InitWmsLabelScheme(scheme, W->FirmId);
    scheme.Name = AName;
    scheme.Barcode = ABarcode;
    scheme.IsDefault = ADefault;
    W->Codes->SaveLabelScheme(scheme, QStringLiteral("Test"));
    return scheme;
  }

  // The goods item the weight codes of the tests name (code "12345").
  int32_t WeightProduct() { return W->Rows->AddProduct(W->FirmId, QStringLiteral("12345")); }

  static TStockParty Party(int32_t AId, const char* AName, const char* ATaxId = "") {
    return TStockParty::Make(AId, QString::fromUtf8(AName), QString::fromUtf8(ATaxId));
  }
};
