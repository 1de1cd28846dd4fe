#pragma once
// What the count window tests add to the WMS world: a count sheet over A-01-01 (Mleko P1 40, Chleb 20),
// A-01-02 (Chleb 10) and B-01-01 (nothing), and the lookups of its lines.
#include "uWmsWindowTest.h"

#include "common/uFormat.h"
#include "wms_tasks/uWmsCount.h"
#include "wms_tasks/uWmsCountRepository.h"

class TWmsCountWindowTest : public TWmsWindowTest {
protected:
  TWmsCountSheet NewSheet(bool ABlind) {
    TWmsCountSheet sheet;
    InitWmsCountSheet(sheet, W->FirmId, 0, TTestWmsWorld::Now());
    sheet.Blind = ABlind;
    TWmsCountScope scope;
    InitWmsCountScope(scope);
    scope.LocationIds = {W->A1, W->A2, W->B1};
    W->Counts->CreateSheet(sheet, scope, QStringLiteral("Anna Nowak"));
    return sheet;
  }

  TWmsCountSheet Reread(const TWmsCountSheet& ASheet) const {
    TWmsCountSheet sheet;
    W->Counts->FindSheet(ASheet.Id, sheet);
    return sheet;
  }

  // The line of the location and product (the first one), or an empty line.
  static TWmsCountLine LineOf(const TWmsCountSheet& ASheet, int32_t ALocationId, int32_t AProductId,
                              const QString& ABatch = QString()) {
    for (const TWmsCountLine& line : ASheet.Lines)
      if (line.LocationId == ALocationId && line.ProductId == AProductId && line.Batch == ABatch) return line;
    return {};
  }

  void Count(const TWmsCountSheet& ASheet, int32_t ALocationId, int32_t AProductId, const char* AQuantity,
             const QString& ABatch = QString(), const QDate& AExpiry = QDate()) {
    W->Counts->SetCount(ASheet.Id, ALocationId, AProductId, ABatch, AExpiry, C(AQuantity), true, QStringLiteral("Anna Nowak"));
  }

  void Mark(const TWmsCountSheet& ASheet, int32_t ALocationId) {
    W->Counts->SetLocationCounted(ASheet.Id, ALocationId, true, QStringLiteral("Anna Nowak"));
  }

  static const QDate& MilkExpiry() {
    static const QDate expiry(2026, 6, 30);
    return expiry;
  }
};
