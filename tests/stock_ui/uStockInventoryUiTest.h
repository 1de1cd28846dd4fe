#pragma once
// The fixture of the stocktaking window tests: the catalogue fixture with drinks and bread of Alfa (a
// pack GTIN of 12 for the water), a service and a set with codes of their own, the stocktaking store
// over the test database and access records by right.
#include "common/uAppDateText.h"
#include "stock/uStockInventoryRepository.h"
#include "uCatalogueUiTest.h"
#include "uStockDocumentTestSupport.h"

#include <memory>

inline const QString WaterGtin = QStringLiteral("5901234123457");
inline const QString WaterPackGtin = QStringLiteral("4006381333931");

class TStockInventoryUiTest : public TCatalogueUiTest {
protected:
  void SetUp() override {
    TCatalogueUiTest::SetUp();
    // Dates as the Polish short format writes them, whatever the machine's locale.
    SavedDates = TAppDateText::FormatSettings();
    TAppDateText::SetFormatSettings(TDateFormatSettings());
    Inventories = std::make_unique<TStockInventoryRepository>(FRepository.get());
    const auto Group = [](const char* AGroup) {
      return [AGroup](TProduct& AItem) { AItem.Group = QString::fromUtf8(AGroup); };
    };
    Water = SaveItem(pkGoods, QStringLiteral("W-1"), QStringLiteral("Woda"), "3", QStringLiteral("23"), "2",
                     [&](TProduct& AItem) {
                       AItem.Group = QStringLiteral("Napoje");
                       AItem.Gtin = WaterGtin;
                     });
    TProductUnit Pack;
    Pack.ProductId = Water.Id;
    Pack.Name = QStringLiteral("zgrzewka");
    Pack.Factor = C("12");
    Pack.Gtin = WaterPackGtin;
    FRepository->SaveUnit(Pack);
    Juice = SaveItem(pkGoods, QStringLiteral("S-1"), QStringLiteral("Sok"), "5", QStringLiteral("23"), "3",
                     Group("Napoje"));
    Bread = SaveItem(pkGoods, QStringLiteral("C-1"), QStringLiteral("Chleb"), "4", QStringLiteral("23"), "1",
                     Group("Pieczywo"));
    Service = SaveItem(pkService, QStringLiteral("U-1"), QStringLiteral("Transport"), "50");
    Set = SaveItem(pkSet, QStringLiteral("Z-1"), QStringLiteral("Zestaw"), "9");
    AddComponent(Set.Id, Juice.Id, "1");
    Receive(Water.Id, "30", "2");
    Receive(Juice.Id, "10", "3");
  }

  void TearDown() override {
    TAppDateText::SetFormatSettings(SavedDates);
    TCatalogueUiTest::TearDown();
  }

  // A stored sheet of Alfa's main warehouse made from the catalogue.
  TStockInventory Sheet(const QString& AGroup = {}, bool ABlind = false, bool AIncludeZero = false,
                        int32_t AWarehouseId = 0, const QDate& ADay = QDate(2026, 1, 15)) {
    TStockInventory Result;
    Result.InitNew(FAlfa, ADay);
    Result.Group = AGroup;
    Result.Blind = ABlind;
    Result.WarehouseId = AWarehouseId;
    Inventories->CreateInventory(Result, AIncludeZero, QStringLiteral("Anna"));
    return Result;
  }

  static TProductAccess ViewOnly() { return Access(AllRights(), {upView}); }
  static TProductAccess AddOnly() { return Access(AllRights(), {upView, upAdd, upEdit}); }

  // The stored documents of the stocktakings, "PW 1/2026" and the like.
  QStringList DifferenceDocuments() const {
    return Rows(QStringLiteral("SELECT CASE rodzaj WHEN 1 THEN 'PW' ELSE 'RW' END || ' ' || numer_kolejny || '/' || rok "
                               "FROM magazyn_dokument WHERE zrodlo = 6 ORDER BY rodzaj"));
  }

  TDateFormatSettings SavedDates;
  std::unique_ptr<TStockInventoryRepository> Inventories;
  TProduct Water, Juice, Bread, Service, Set;
};
