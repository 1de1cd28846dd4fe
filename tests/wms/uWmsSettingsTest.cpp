// WMS settings per warehouse: defaults, the first-enabling stamp and document boundary, versions, the
// receiving and shipping locations, and the warehouses a firm can switch on.
#include "uWmsStructureTest.h"

namespace {

// Adds SaveError, which saves as user "Jan" and returns the error text, or "(none)" on success.
class TWmsSettingsTest : public TWmsStructureTest {
protected:
  // The settings are taken by value. SaveSettings writes stamps and Version back into its
  // argument, so the caller's object stays as it was before the attempt.
  QString SaveError(TWmsSettings ASettings) {
    return ErrorOf([&] { FWms->SaveSettings(ASettings, QStringLiteral("Jan")); });
  }
};

using WmsSettings = TWmsSettingsTest;

// With no stored row, the defaults are Id 0, disabled and location scan required. The name comes
// from the warehouse: 0 is the main warehouse, and an unknown id gives an empty name.
// GetAllSettings lists only stored rows.
TEST_F(WmsSettings, AWarehouseWithoutARowReadsTheDefaults) {
  const TWmsSettings main = FWms->GetSettings(FAlfa, 0);
  EXPECT_EQ(main.Id, 0);
  EXPECT_FALSE(main.Enabled);
  EXPECT_TRUE(main.RequireLocationScan);
  EXPECT_EQ(main.WarehouseName, U("Magazyn główny"));
  EXPECT_EQ(FWms->GetSettings(FAlfa, FStore).WarehouseName, U("M1"));
  EXPECT_EQ(FWms->GetSettings(FAlfa, 999).WarehouseName, QString());
  EXPECT_TRUE(FWms->GetAllSettings(FAlfa).isEmpty());
}

// While disabled, a save ignores the passed EnabledAt and boundary, storing null and 0 at version
// 1. The first enabling stamps the clock time and the boundary. Later off and on saves keep both,
// even after a new document.
TEST_F(WmsSettings, TheFirstEnablingStampsTimeAndBoundaryOnceWhateverTheCallerPasses) {
  TWmsSettings settings = FWms->GetSettings(FAlfa, FStore);
  settings.EnabledAt = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
  settings.DocumentBoundary = 999;
  FWms->SaveSettings(settings, QStringLiteral("Jan"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT wlaczony, data_wlaczenia, granica_dokumentu, utworzyl, wersja FROM wms_magazyn")),
            QStringList({U("0|null|0|Jan|1")}));

  // Odd i goes to Alfa, so 28 documents are Alfa's and 29 Beta's.
  for (int i = 0; i < 57; ++i) FRows->AddDocument(i % 2 ? FAlfa : FBeta, 1, QDate(2026, 2, 1));
  FNow = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
  settings.Enabled = true;
  settings.DocumentBoundary = 5;
  FWms->SaveSettings(settings, QStringLiteral("Ewa"));
  // The boundary is 57, the count of documents of both firms, not Alfa's 28. It is written back
  // into the passed settings together with the time, Version and name.
  EXPECT_EQ(settings.DocumentBoundary, 57);
  EXPECT_EQ(settings.EnabledAt, FNow);
  EXPECT_EQ(settings.Version, 2);
  EXPECT_EQ(settings.WarehouseName, U("M1"));

  FRows->AddDocument(FAlfa, 1, QDate(2026, 3, 1));
  FNow = QDateTime(QDate(2026, 3, 6), QTime(9, 0));
  // Each save raises Version by one: from 2 to 3 and then 4, as checked after the loop.
  for (const bool enabled : {false, true}) {
    settings.Enabled = enabled;
    settings.EnabledAt = FNow;
    FWms->SaveSettings(settings, QStringLiteral("Ewa"));
    EXPECT_EQ(settings.DocumentBoundary, 57);
    EXPECT_EQ(settings.EnabledAt, QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
  }
  EXPECT_EQ(settings.Version, 4);
}

// With no documents the boundary is 0. IsEnabled and EnabledWarehouses read only the enabled
// firm's row.
TEST_F(WmsSettings, AFirstEnablingOnAnEmptyDatabaseStoresBoundaryZero) {
  TWmsSettings settings = FWms->GetSettings(FAlfa, 0);
  settings.Enabled = true;
  FWms->SaveSettings(settings, QStringLiteral("Jan"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_magazyn, wlaczony, granica_dokumentu FROM wms_magazyn")), QStringList({U("0|1|0")}));
  EXPECT_TRUE(FWms->IsEnabled(FAlfa, 0));
  EXPECT_FALSE(FWms->IsEnabled(FBeta, 0));
  EXPECT_EQ(FWms->EnabledWarehouses(FAlfa), QList<int32_t>({0}));
}

// Both copies start at version 0 with no row. The first inserts, and the second insert from the
// same version is refused with the "zapisał" text.
TEST_F(WmsSettings, LostUpdatesAndConcurrentFirstSavesAreRefused) {
  TWmsSettings first = FWms->GetSettings(FAlfa, FStore);
  TWmsSettings second = first;
  FWms->SaveSettings(first, QStringLiteral("Jan"));
  EXPECT_EQ(SaveError(second),
            U("EWmsConflictError: Ustawienia WMS magazynu zapisał w międzyczasie inny użytkownik - otwórz je ponownie."));
  // stale is copied after the first save and so holds version 1. Saving first again moves the row
  // to 2, and stale is then refused with the "zmienił" text.
  TWmsSettings stale = first;
  FWms->SaveSettings(first, QStringLiteral("Jan"));
  stale.PackingCheck = true;
  EXPECT_EQ(SaveError(stale),
            U("EWmsConflictError: Ustawienia WMS magazynu zmienił w międzyczasie inny użytkownik - otwórz je ponownie."));
  EXPECT_EQ(Rows(QStringLiteral("SELECT kontrola_pakowania, wersja FROM wms_magazyn")), QStringList({U("0|2")}));
}

// A receiving or shipping location must belong to this firm and warehouse. Another warehouse's
// location, a main-warehouse location and an unknown id 999 are each refused. The stored rows show
// NULL for an unset location.
TEST_F(WmsSettings, ReceivingAndShippingLocationsBelongToTheWarehouse) {
  const int32_t other = FRows->AddWarehouse(FAlfa, QStringLiteral("M2"));
  const int32_t foreign = FWmsRows->AddLocation(FAlfa, other, QStringLiteral("O-1"));
  const int32_t main = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("G-1"));
  const int32_t own = FWmsRows->AddLocation(FAlfa, FStore, QStringLiteral("W-1"), 0, QString(), false, true);
  const QString refused = U("EWmsError: Lokalizacja przyjęć i wydań musi być lokalizacją tego magazynu.");
  TWmsSettings settings = FWms->GetSettings(FAlfa, FStore);
  settings.ReceivingLocationId = foreign;
  EXPECT_EQ(SaveError(settings), refused);
  settings.ReceivingLocationId = main;
  EXPECT_EQ(SaveError(settings), refused);
  settings.ReceivingLocationId = own;
  settings.ShippingLocationId = 999;
  EXPECT_EQ(SaveError(settings), refused);
  settings.ShippingLocationId = own;
  EXPECT_EQ(SaveError(settings), U("(none)")) << "inactive and blocked, one location for both";
  TWmsSettings mainSettings = FWms->GetSettings(FAlfa, 0);
  mainSettings.ShippingLocationId = main;
  EXPECT_EQ(SaveError(mainSettings), U("(none)"));
  TWmsSettings beta = FWms->GetSettings(FBeta, FStore);
  // FStore belongs to Alfa, so saving it under Beta fails as a missing warehouse.
  EXPECT_EQ(SaveError(beta), U("EWmsError: Nie znaleziono magazynu - mógł zostać usunięty."));
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_magazyn, id_wms_lokalizacja_przyjec, id_wms_lokalizacja_wydan FROM wms_magazyn "
                                "ORDER BY id_magazyn")),
            QStringList({"0|null|" + QString::number(main), QString::number(FStore) + "|" + QString::number(own) + "|" +
                                                                 QString::number(own)}));
  EXPECT_EQ(FWms->GetAllSettings(FAlfa).size(), 2);
}

// GetWarehouses lists the main warehouse with id 0 and its fixed name first for every firm, then
// the firm's active warehouses. The inactive M0 is left out. EnabledWarehouses lists only rows
// saved as enabled.
TEST_F(WmsSettings, TheWarehousesOfAFirmStartWithTheMainOne) {
  const int32_t off = FRows->AddWarehouse(FAlfa, QStringLiteral("M0"));
  FConnection->ExecSQL("UPDATE magazyn SET aktywny = 0 WHERE id = " + QString::number(off));
  auto names = [&](int32_t ACompanyId) {
    QStringList result;
    for (const TWarehouse& warehouse : FWms->GetWarehouses(ACompanyId))
      result << QString::number(warehouse.Id) + "|" + warehouse.Name + "|" + QString::number(warehouse.CompanyId);
    return result;
  };
  EXPECT_EQ(names(FAlfa), QStringList({"0|" + U("Magazyn główny") + "|" + QString::number(FAlfa),
                                       QString::number(FStore) + "|M1|" + QString::number(FAlfa)}));
  EXPECT_EQ(names(FBeta), QStringList({"0|" + U("Magazyn główny") + "|" + QString::number(FBeta)}));
  FWmsRows->AddSettings(FAlfa, FStore, true);
  FWmsRows->AddSettings(FAlfa, 0, false);
  EXPECT_EQ(FWms->EnabledWarehouses(FAlfa), QList<int32_t>({FStore}));
}

} // namespace
