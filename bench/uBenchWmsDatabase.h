#pragma once
// The goods benchmark database with module "Wms" and the WMS repository; settings, zones, locations and
// ledger rows written by SQL, sizes as parameters.
#include "uBenchStockDatabase.h"
#include "tests/support/uTestWmsFixture.h"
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

  // The goods and ledger of the ledger benchmarks, all borne out by the book: AItems goods T1..Tn (every
  // third tracking batches), warehouse M1 (StoreId) beside the main one, ADocuments documents of
  // ALinesPerDocument lines (those of even ids in M1; receipt lines of batch goods with one of five
  // batches and expiries) with their FIFO layers, ALocations locations "L00001"... split over the two
  // warehouses (both switched on, boundary 0), and a ledger of AMoves rows, half in each warehouse.
  int32_t StoreId = 0;
  QList<int32_t> MainLocations;
  QList<int32_t> StoreLocations;
  void AddBookedLedger(int AItems, int ADocuments, int ALinesPerDocument, int ALocations, int AMoves) {
    AddItems(AItems);
    Exec("UPDATE towar SET partie = 1 WHERE id_firma = " + FirmText() + " AND id % 3 = 0");
    Seed().AddWarehouses(1);
    StoreId = static_cast<int32_t>(Integer(QStringLiteral("SELECT MAX(id) FROM magazyn")));
    const QString store = QString::number(StoreId);
    AddMoves(ADocuments, ALinesPerDocument, AItems);
    Exec("UPDATE magazyn_dokument SET id_magazyn = " + store + " WHERE id % 2 = 0");
    Exec("UPDATE magazyn_pozycja SET id_magazyn = " + store + " WHERE id_magazyn_dokument % 2 = 0");
    Exec(QStringLiteral("UPDATE magazyn_pozycja SET partia = 'P' || (id % 5), data_waznosci = "
                        "date('2027-01-01', '+' || (id % 5 * 30) || ' days') || ' 00:00:00.000' "
                        "WHERE ilosc > 0 AND id_towar IN (SELECT id FROM towar WHERE partie = 1)"));
    QList<int32_t> items;
    TDbQuery ids(*Connection, QStringLiteral("SELECT id FROM towar WHERE id_firma = :f ORDER BY id"));
    ids.SetParam(QStringLiteral("f"), Firm);
    for (ids.Open(); !ids.Eof(); ids.Next()) items.append(static_cast<int32_t>(ids.FieldInteger(0)));
    ids.Close();
    DbInTransaction(*Connection, [&] { Repository->RebuildFifo(items); });
    for (const int32_t warehouse : {0, StoreId}) {
      const QString w = QString::number(warehouse);
      Exec("INSERT INTO wms_magazyn (id_firma, id_magazyn, wlaczony, wersja) VALUES (" + FirmText() + ", " + w + ", 1, 1)");
      Exec("INSERT INTO wms_strefa (id_firma, id_magazyn, kod, rodzaj, wersja) VALUES (" + FirmText() + ", " + w +
           ", 'S', 2, 1)");
      Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QString::number(ALocations / 2) +
           ") INSERT INTO wms_lokalizacja (id_firma, id_magazyn, id_wms_strefa, kod, kolejnosc, wersja) SELECT " +
           FirmText() + ", " + w + ", (SELECT MAX(id) FROM wms_strefa), printf('L%05d', i), i, 1 FROM n");
      QList<int32_t>& locations = warehouse == 0 ? MainLocations : StoreLocations;
      TDbQuery query(*Connection, QStringLiteral("SELECT id FROM wms_lokalizacja WHERE id_magazyn = :m ORDER BY id"));
      query.SetParam(QStringLiteral("m"), warehouse);
      for (query.Open(); !query.Eof(); query.Next()) locations.append(static_cast<int32_t>(query.FieldInteger(0)));
      TTestWmsFixture(*Connection).AddLedger(Firm, warehouse, locations, AMoves / 2);
    }
  }

  // The firm's goods without batches, in id order.
  QList<int32_t> GoodsWithoutBatches() const {
    QList<int32_t> goods;
    TDbQuery query(*Connection, QStringLiteral("SELECT id FROM towar WHERE id_firma = :f AND partie = 0 ORDER BY id"));
    query.SetParam(QStringLiteral("f"), Firm);
    for (query.Open(); !query.Eof(); query.Next()) goods.append(static_cast<int32_t>(query.FieldInteger(0)));
    return goods;
  }
  // Up to AMax of those goods, each with the first place of the main warehouse (other than AExcept) where at
  // least 2 units of it lie.
  QList<QPair<int32_t, TWmsStockItem>> LyingGoods(qsizetype AMax, int32_t AExcept = -1) const {
    QList<QPair<int32_t, TWmsStockItem>> lying;
    for (const int32_t product : GoodsWithoutBatches()) {
      if (lying.size() >= AMax) break;
      for (const TWmsStockItem& item : Wms->GetStock(Firm, 0, 0, product))
        if (item.LocationId != AExcept && item.Quantity >= Currency::FromInt(2)) {
          lying.append({product, item});
          break;
        }
    }
    return lying;
  }
};
