#pragma once
// The data of the WMS window tests: a temporary SQLite file opened as the program opens its local
// database with every migration module, the repositories and the task service over it, and one firm set
// up for WMS work:
//   main warehouse (0, WMS on): receiving location PRZ (zone PRZ, receiving), shipping location WYD
//   (zone WYD, shipping); storage zone SK with A-01-01 (label "LOC-A0101"), A-01-02, B-01-01 (one product
//   only); picking zone KM with K-01-01; quarantine zone KW with Q-01; X-01 inactive; Z-01 blocked for
//   "remont";
//   warehouse M2 (WMS on) with its own A-01-01; warehouse M3 (WMS off);
//   goods Mleko (batches, GTIN 5901234123457, unit "karton" of 12 with GTIN 15901234123454), Chleb
//   (no batches, GTIN 5900000000017), Woda (no batches, never stocked), a service Transport and a set
//   Paczka (Chleb and Woda);
//   book stock of the main warehouse by two PW: Mleko 40 (batch "P1", expiry 2026-06-30), Chleb 30, put
//   away: Mleko 40 and Chleb 20 into A-01-01, Chleb 10 into A-01-02;
//   a supplier order ZD of Mleko 24 and Chleb 10 from "Dostawca" and a customer order ZK of Mleko 5 and
//   Chleb 3 for "Klient";
//   every clock fixed at 2026-03-04 10:30; the code resolver installed.
#include "common/uCurrency.h"
#include "firms/uCompany.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"
#include "stock/uStockOrderRepository.h"
#include "tests/support/uTestFolders.h"
#include "tests/support/uTestStockFixture.h"
#include "tests/support/uTestWmsFixture.h"
#include "wms/uWmsAccess.h"
#include "wms/uWmsCodeRepository.h"
#include "wms/uWmsRepository.h"
#include "wms/uWmsTerminalRepository.h"
#include "wms_tasks/uWmsCountRepository.h"
#include "wms_tasks/uWmsTaskRepository.h"
#include "wms_tasks/uWmsTaskService.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>

class TTestWmsWorld {
public:
  TTestWmsWorld();
  ~TTestWmsWorld();
  TTestWmsWorld(const TTestWmsWorld&) = delete;
  TTestWmsWorld& operator=(const TTestWmsWorld&) = delete;

  // The moment every clock of the world returns.
  static QDateTime Now() { return QDateTime(QDate(2026, 3, 4), QTime(10, 30)); }
  static Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }
  static QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

  // The access records: every right on the three functions; view only on "WMS_TASKS" and "WMS_SETUP";
  // add (with view) on "WMS_TASKS" only.
  static TWmsAccess FullAccess();
  static TWmsAccess ViewOnlyAccess();
  static TWmsAccess AddTasksOnlyAccess();

  // A further connection to the world's file.
  std::unique_ptr<TDbConnection> Open() const;
  QString Path() const;

  // A location of the firm (version 1) in the warehouse and zone (0: none).
  int32_t AddLocation(const QString& ACode, int32_t AZoneId = 0, int32_t AWarehouseId = 0,
                      const QString& ABarcode = QString());
  // One ledger row of the firm from AFrom to ATo (0: outside the locations), batch and expiry given.
  int32_t Move(int32_t AProductId, int32_t AFrom, int32_t ATo, const char* AQuantity, const QString& ABatch = QString(),
               const QDate& AExpiry = QDate(), int32_t AWarehouseId = 0);
  // A receipt document (PW) of the main warehouse through the document store, one line per product
  // (price 2); its id.
  int32_t Receipt(std::initializer_list<std::pair<int32_t, const char*>> ALines, const QString& ABatch = QString(),
                  const QDate& AExpiry = QDate());
  // A saved order of the firm; its id.
  int32_t Order(TStockOrderKind AKind, std::initializer_list<std::pair<int32_t, const char*>> ALines);
  // A unit of the product (the next position) with its factor and GTIN (empty: none).
  void AddUnit(int32_t AProductId, const QString& AName, const char* AFactor, const QString& AGtin = QString());
  // A task of the firm stored through the repository, lines given (product, planned, from, to).
  struct TLine {
    int32_t ProductId;
    const char* Planned;
    int32_t From = 0;
    int32_t To = 0;
    QString Batch = QString();
  };
  TWmsTask StoreTask(TWmsTaskKind AKind, std::initializer_list<TLine> ALines, int32_t AWarehouseId = 0);
  int64_t Integer(const QString& ASql) const { return SqlQueryInteger(*Connection, ASql); }

  TTestFolder Folder;
  std::unique_ptr<TDbConnection> Connection;
  std::unique_ptr<TProductRepository> Products;
  std::unique_ptr<TWmsRepository> Wms;
  std::unique_ptr<TWmsTaskRepository> Tasks;
  std::unique_ptr<TWmsCountRepository> Counts;
  std::unique_ptr<TWmsCodeRepository> Codes;
  std::unique_ptr<TWmsTerminalRepository> Terminals;
  std::unique_ptr<TWmsTaskService> Service;
  std::unique_ptr<TTestStockFixture> Rows;
  std::unique_ptr<TTestWmsFixture> WmsRows;

  TCompany Firm;     // "Hurtownia Alfa", NIP 1234563218
  int32_t FirmId = 0;
  int32_t OtherFirmId = 0; // "Beta"
  // Warehouses: the main one is 0.
  int32_t Second = 0; // "M2", WMS on
  int32_t Third = 0;  // "M3", WMS off
  // Zones of the main warehouse.
  int32_t ZoneReceiving = 0, ZoneStorage = 0, ZonePicking = 0, ZoneShipping = 0, ZoneQuarantine = 0;
  // Locations of the main warehouse (and SecondA of M2).
  int32_t Receiving = 0, Shipping = 0, A1 = 0, A2 = 0, B1 = 0, K1 = 0, Q1 = 0, Inactive = 0, Blocked = 0;
  int32_t SecondA = 0;
  // Goods.
  int32_t Milk = 0, Bread = 0, Water = 0, Transport = 0, Parcel = 0;
  int32_t ReceiptId = 0;       // the PW of Mleko
  int32_t SupplierOrder = 0;   // ZD
  int32_t CustomerOrder = 0;   // ZK
  int32_t SupplierId = 0;      // the party id of "Dostawca" on the ZD
};
