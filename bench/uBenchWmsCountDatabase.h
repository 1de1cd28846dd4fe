#pragma once
// The WMS benchmark database with module "WmsSpis" and the count repository.
#include "uBenchWmsDatabase.h"
#include "wms_tasks/uWmsCountRepository.h"
#include "wms_tasks/uWmsCountSchema.h"

#include <memory>

struct TBenchWmsCountDatabase : TBenchWmsDatabase {
  std::unique_ptr<TWmsCountRepository> Counts;

  TBenchWmsCountDatabase() {
    RegisterWmsCountMigrations();
    Counts = std::make_unique<TWmsCountRepository>(Wms.get());
    Counts->CreateSchema();
  }

  // Every line of the sheet counted as its stock, every fourth one unit short and every seventh one
  // over, and every location of it marked counted.
  void MarkSheetCounted(int32_t ASheetId) {
    const QString id = QString::number(ASheetId);
    Exec("UPDATE wms_spis_pozycja SET spisano = stan - CASE WHEN id % 4 = 0 THEN 1 WHEN id % 7 = 0 THEN -1 ELSE 0 END "
         "WHERE id_wms_spis = " + id);
    Exec("UPDATE wms_spis_lokalizacja SET spisana = 1 WHERE id_wms_spis = " + id);
  }
};
