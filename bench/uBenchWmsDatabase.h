#pragma once
// The goods benchmark database with module "Wms" and the WMS repository; settings, zones, locations and
// ledger rows written by SQL, sizes as parameters.
#include "uBenchStockDatabase.h"
#include "wms/uWmsRepository.h"
#include "wms/uWmsSchema.h"

struct TBenchWmsDatabase : TBenchStockDatabase {
  std::unique_ptr<TWmsRepository> Wms;

  TBenchWmsDatabase() {
    RegisterWmsMigrations();
    Wms = std::make_unique<TWmsRepository>(Connection.get(), Repository.get());
    Wms->CreateSchema();
  }

  // ALocations locations "L00001"... of the main warehouse, in one zone, with the settings row.
  void AddStructure(int ALocations) {
    Exec("INSERT INTO wms_magazyn (id_firma, id_magazyn, wlaczony, wersja) VALUES (" + FirmText() + ", 0, 1, 1)");
    Exec("INSERT INTO wms_strefa (id_firma, id_magazyn, kod, rodzaj, wersja) VALUES (" + FirmText() + ", 0, 'S', 2, 1)");
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QString::number(ALocations) +
         ") INSERT INTO wms_lokalizacja (id_firma, id_magazyn, id_wms_strefa, kod, kolejnosc, wersja) SELECT " +
         FirmText() + ", 0, 1, printf('L%05d', i), i, 1 FROM n");
  }
  // AMoves put-away rows spread over the locations and AProducts items (added here).
  void AddLedger(int AMoves, int AProducts, int ALocations) {
    AddItems(AProducts);
    Exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + QString::number(AMoves - 1) +
         ") INSERT INTO wms_ruch (id_firma, id_magazyn, data, rodzaj, id_wms_lokalizacja_do, id_towar, ilosc) SELECT " +
         FirmText() + ", 0, '2026-01-01', 1, 1 + i % " + QString::number(ALocations) +
         ", (SELECT MIN(id) FROM towar) + i % " + QString::number(AProducts) + ", 1 FROM n");
  }
};
