#pragma once
// The WMS test database (tests/wms) with module "WmsSpis" and the count repository, its protected
// routines open to the tests, over a warehouse of locations with located stock:
//   main warehouse (WMS on): zone A with A-01-01 (rack A, pick 1), A-01-02 (rack A, pick 2), A-02-01
//   (rack A, pick 3); zone B with B-01-01 (rack B, pick 4, label "LBL-B1"); X-01 inactive (pick 5);
//   Z-01 blocked for "remont" (pick 6);
//   warehouse M2 of the firm (WMS off) with its own A-01-01;
//   goods Mleko (batches) and Chleb, a service Usluga, and Obcy of the other firm.
#include "tests/support/uTestWmsFixture.h"
#include "uWmsTestDatabase.h"
#include "wms_tasks/uWmsCountRepository.h"
#include "wms_tasks/uWmsCountSchema.h"

#include <ostream>

inline void PrintTo(const QString& AText, std::ostream* AStream) { *AStream << '"' << AText.toStdString() << '"'; }

class TTestWmsCountRepository : public TWmsCountRepository {
public:
  using TWmsCountRepository::CountBlockReason;
  using TWmsCountRepository::ExecuteInsert;
  using TWmsCountRepository::InsertCountLine;
  using TWmsCountRepository::InTransaction;
  using TWmsCountRepository::NewQuery;
  using TWmsCountRepository::RequireSheet;
  using TWmsCountRepository::TWmsCountRepository;
  using TWmsCountRepository::UpdateCountLine;
};

class TWmsCountDatabaseTest : public TWmsDatabaseTest {
protected:
  // The modules of start-up, "WmsSpis" among them.
  static void SetUpTestSuite() { RegisterWmsTestMigrationModules(); }

  void SetUp() override {
    TWmsDatabaseTest::SetUp();
    FWms->SetClock([this] { return FNow; });
    FCounts = std::make_unique<TTestWmsCountRepository>(FWms.get());
    FCounts->CreateSchema();
    FWmsRows = std::make_unique<TTestWmsFixture>(*FConnection);
    FWmsRows->AddSettings(FAlfa, 0, true);
    FZoneA = FWmsRows->AddZone(FAlfa, 0, QStringLiteral("A"));
    FZoneB = FWmsRows->AddZone(FAlfa, 0, QStringLiteral("B"));
    FA1 = AddLocation("A-01-01", FZoneA, "A", 1);
    FA2 = AddLocation("A-01-02", FZoneA, "A", 2);
    FA3 = AddLocation("A-02-01", FZoneA, "A", 3);
    FB1 = AddLocation("B-01-01", FZoneB, "B", 4, QStringLiteral("LBL-B1"));
    FX1 = AddLocation("X-01", 0, "X", 5, QString(), false);
    FZ1 = AddLocation("Z-01", 0, "Z", 6, QString(), true, true);
    FConnection->ExecSQL(QStringLiteral("UPDATE wms_lokalizacja SET powod_blokady = 'remont' WHERE id = %1").arg(FZ1));
    FStore = FRows->AddWarehouse(FAlfa, QStringLiteral("M2"));
    FStoreA1 = FWmsRows->AddLocation(FAlfa, FStore, QStringLiteral("A-01-01"));
    FMilk = FRows->AddProduct(FAlfa, QStringLiteral("Mleko"), 1, C("2"), true);
    FBread = FRows->AddProduct(FAlfa, QStringLiteral("Chleb"));
    FService = FRows->AddProduct(FAlfa, QStringLiteral("Usluga"), 2);
    FForeign = FRows->AddProduct(FBeta, QStringLiteral("Obcy"));
  }

  int32_t AddLocation(const char* ACode, int32_t AZoneId, const char* ARack, int APickOrder,
                      const QString& ABarcode = QString(), bool AActive = true, bool ABlocked = false) {
    const int32_t id =
        FWmsRows->AddLocation(FAlfa, 0, QString::fromLatin1(ACode), AZoneId, ABarcode, AActive, ABlocked);
    FConnection->ExecSQL(QStringLiteral("UPDATE wms_lokalizacja SET regal = '%1', kolejnosc = %2 WHERE id = %3")
                             .arg(QString::fromLatin1(ARack))
                             .arg(APickOrder)
                             .arg(id));
    return id;
  }

  // A ledger row into the location (AQuantity > 0) or out of it (AQuantity < 0), with a batch.
  void Put(int32_t ALocationId, int32_t AProductId, const char* AQuantity, const QString& ABatch = QString(),
           const QDate& AExpiry = QDate(), int32_t AWarehouseId = 0) {
    const Currency quantity = C(AQuantity);
    TDbQuery insert(
        *FConnection,
        QStringLiteral(
            "INSERT INTO wms_ruch (id_firma, id_magazyn, data, rodzaj, id_wms_lokalizacja_z, id_wms_lokalizacja_do, "
            "id_towar, partia, data_waznosci, ilosc) VALUES (:id_firma, :id_magazyn, :data, :rodzaj, :z, :do, "
            ":id_towar, "
            ":partia, :data_waznosci, :ilosc)"));
    insert.SetParam(QStringLiteral("id_firma"), FAlfa);
    insert.SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
    insert.SetDateTimeParam(QStringLiteral("data"), QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
    insert.SetParam(QStringLiteral("rodzaj"), quantity.Sign() > 0 ? 1 : 2);
    insert.SetIntegerParam(QStringLiteral("z"), quantity.Sign() > 0 ? 0 : ALocationId);
    insert.SetIntegerParam(QStringLiteral("do"), quantity.Sign() > 0 ? ALocationId : 0);
    insert.SetParam(QStringLiteral("id_towar"), AProductId);
    insert.SetTextParam(QStringLiteral("partia"), ABatch);
    insert.SetDateParam(QStringLiteral("data_waznosci"), AExpiry);
    insert.SetCurrencyParam(QStringLiteral("ilosc"), quantity.Abs());
    insert.ExecSQL();
  }

  TWmsCountSheet NewSheet(int32_t AWarehouseId = 0) const {
    TWmsCountSheet sheet;
    InitWmsCountSheet(sheet, FAlfa, AWarehouseId, FNow);
    return sheet;
  }
  // A sheet of the whole main warehouse (or of the listed locations), stored.
  TWmsCountSheet Create(bool ABlock = false, const QList<int32_t>& AIds = {}) {
    TWmsCountSheet sheet = NewSheet();
    sheet.BlockLocations = ABlock;
    TWmsCountScope scope;
    scope.LocationIds = AIds;
    FCounts->CreateSheet(sheet, scope, QStringLiteral("Jan"));
    return sheet;
  }
  void Close(int32_t ASheetId) const {
    FConnection->ExecSQL(
        QStringLiteral("UPDATE wms_spis SET zamkniety = 1, wersja = wersja + 1 WHERE id = %1").arg(ASheetId));
  }
  TWmsCountScanResult Count(int32_t ASheetId, int32_t ALocationId, int32_t AProductId, const char* AQuantity,
                            bool AReplace = false, const QString& ABatch = QString(), const QDate& AExpiry = QDate()) {
    return FCounts->SetCount(ASheetId, ALocationId, AProductId, ABatch, AExpiry, C(AQuantity), AReplace,
                             QStringLiteral("Jan"));
  }

  static QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

  std::unique_ptr<TTestWmsCountRepository> FCounts;
  std::unique_ptr<TTestWmsFixture> FWmsRows;
  QDateTime FNow{QDate(2026, 3, 4), QTime(10, 30)};
  int32_t FZoneA = 0, FZoneB = 0;
  int32_t FA1 = 0, FA2 = 0, FA3 = 0, FB1 = 0, FX1 = 0, FZ1 = 0;
  int32_t FStore = 0, FStoreA1 = 0;
  int32_t FMilk = 0, FBread = 0, FService = 0, FForeign = 0;
};
