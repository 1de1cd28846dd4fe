// Zones of the WMS repository: unique codes per warehouse, versions, deletion guarded by locations.
#include "uWmsStructureTest.h"

namespace {

// Fixture over the WMS structure database, with two helpers: one builds an unsaved zone, the other
// captures the error text of a save for the refusal tests.
class TWmsZonesTest : public TWmsStructureTest {
protected:
  // Builds a zone of FAlfa in the given warehouse with kind picking. Warehouse 0 is stored as 0,
  // as the row check of the first test shows.
  TWmsZone NewZone(const QString& ACode, int32_t AWarehouseId) const {
    TWmsZone zone;
    InitWmsZone(zone, FAlfa, AWarehouseId);
    zone.Code = ACode;
    zone.Kind = wzkPicking;
    return zone;
  }

  // Takes the zone by value, so whatever SaveZone writes back into it stays in the copy. ErrorOf
  // yields the exception text, or "(none)" when the save succeeds.
  QString SaveError(TWmsZone AZone) { return ErrorOf([&] { FWms->SaveZone(AZone, QStringLiteral("Jan")); }); }
};

using WmsZones = TWmsZonesTest;

// The code " b " is trimmed to "b". A blank name and a tab-only description are stored as null,
// and kind picking is stored as 3. Jan is both creator and modifier, the two timestamps are equal
// (the 1 column) and the version starts at 1.
TEST_F(WmsZones, ANewZoneIsStoredTrimmedWithItsAuditAndVersionOne) {
  TWmsZone zone = NewZone(QStringLiteral(" b "), 0);
  zone.Name = QStringLiteral("  ");
  zone.Description = QStringLiteral("\t");
  FWms->SaveZone(zone, QStringLiteral("Jan"));
  EXPECT_NE(zone.Id, 0);
  EXPECT_EQ(zone.Code, U("b"));
  EXPECT_EQ(zone.Name, QString());
  EXPECT_EQ(zone.Kind, wzkPicking);
  EXPECT_EQ(zone.Version, 1);
  EXPECT_EQ(zone.ModifiedBy, U("Jan"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_magazyn, kod, nazwa, opis, rodzaj, utworzyl, zmienil, data_utworzenia = "
                                "data_modyfikacji, wersja FROM wms_strefa")),
            QStringList({U("0|b|null|null|3|Jan|Jan|1|1")}));
}

// The row added with false is inactive. Its code "B" still blocks " b ", since codes are compared
// after trimming and without case, but only inside one warehouse.
TEST_F(WmsZones, ACodeIsUniqueInItsWarehouseWhateverTheCaseOrState) {
  FWmsRows->AddZone(FAlfa, 0, QStringLiteral("B"), 2, false);
  const QString duplicate = U("EWmsError: Strefa o skrócie b już jest w tym magazynie.");
  EXPECT_EQ(SaveError(NewZone(QStringLiteral(" b "), 0)), duplicate) << "an inactive zone counts too";
  EXPECT_EQ(SaveError(NewZone(QStringLiteral("b"), FStore)), U("(none)")) << "another warehouse";

  // Saving a zone again under its own code passes. Renaming it to "b" then collides with the
  // inactive B.
  TWmsZone own = NewZone(QStringLiteral("C"), 0);
  FWms->SaveZone(own, QStringLiteral("Jan"));
  own.Name = QStringLiteral("Kompletacja");
  EXPECT_EQ(SaveError(own), U("(none)")) << "its own code is no duplicate";
  own.Code = QStringLiteral("b");
  EXPECT_EQ(SaveError(own), duplicate);
}

// A warehouse added under FBeta is refused with the same not-found text as an id that does not
// exist.
TEST_F(WmsZones, RefusalsOfTheSave) {
  const int32_t foreign = FRows->AddWarehouse(FBeta, QStringLiteral("B1"));
  TWmsZone invalid = NewZone(QStringLiteral("  "), 0);
  EXPECT_NE(SaveError(invalid), U("(none)"));
  EXPECT_EQ(SaveError(NewZone(QStringLiteral("A"), foreign)), U("EWmsError: Nie znaleziono magazynu - mógł zostać usunięty."));
  EXPECT_EQ(SaveError(NewZone(QStringLiteral("A"), 999)), U("EWmsError: Nie znaleziono magazynu - mógł zostać usunięty."));

  // An Id that matches no row is refused rather than inserted, and moving a saved zone to FStore
  // is refused. Only the first save of moved reached the table, hence the count of 1.
  TWmsZone gone = NewZone(QStringLiteral("A"), 0);
  gone.Id = 999;
  EXPECT_EQ(SaveError(gone), U("EWmsError: Nie znaleziono strefy - mogła zostać usunięta."));
  TWmsZone moved = NewZone(QStringLiteral("A"), 0);
  FWms->SaveZone(moved, QStringLiteral("Jan"));
  moved.WarehouseId = FStore;
  EXPECT_EQ(SaveError(moved), U("EWmsError: Strefy nie przenosi się do innego magazynu."));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_strefa")), 1);
}

// Optimistic locking across two connections: both read version 1, and the first save raises it to
// 2. The second save, still carrying 1, fails with a conflict, keeps its edited Name in memory and
// leaves Jan's row as it was.
TEST_F(WmsZones, TheSecondOfTwoUsersEditingOneZoneChangesNothing) {
  TWmsZone zone = NewZone(QStringLiteral("A"), 0);
  FWms->SaveZone(zone, QStringLiteral("Jan"));
  auto other = Open();
  TProductRepository products(other.get());
  TWmsRepository wms(other.get(), &products);
  TWmsZone first;
  TWmsZone second;
  ASSERT_TRUE(FWms->FindZone(zone.Id, first));
  ASSERT_TRUE(wms.FindZone(zone.Id, second));
  first.Name = QStringLiteral("Pierwszy");
  FWms->SaveZone(first, QStringLiteral("Jan"));
  EXPECT_EQ(first.Version, 2);
  second.Name = QStringLiteral("Drugi");
  EXPECT_EQ(ErrorOf([&] { wms.SaveZone(second, QStringLiteral("Ewa")); }),
            U("EWmsConflictError: Strefę zmienił w międzyczasie inny użytkownik - otwórz ją ponownie."));
  EXPECT_EQ(second.Name, U("Drugi"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT nazwa, zmienil, wersja FROM wms_strefa")), QStringList({U("Pierwszy|Jan|2")}));
}

// Zones come ordered by code. Inactive A appears only when asked for, and C of FStore never
// appears. B's count of 2 includes the inactive location L2.
TEST_F(WmsZones, ListsByCodeWithTheirLocationCounts) {
  const int32_t b = FWmsRows->AddZone(FAlfa, 0, QStringLiteral("B"));
  FWmsRows->AddZone(FAlfa, 0, QStringLiteral("A"), 2, false);
  FWmsRows->AddZone(FAlfa, FStore, QStringLiteral("C"));
  FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("L1"), b);
  FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("L2"), b, QString(), false);
  auto codes = [&](bool AInactive) {
    QStringList result;
    for (const TWmsZone& zone : FWms->GetZones(FAlfa, 0, AInactive))
      result << zone.Code + QString::number(zone.LocationCount);
    return result;
  };
  EXPECT_EQ(codes(false), QStringList({U("B2")}));
  EXPECT_EQ(codes(true), QStringList({U("A0"), U("B2")}));
  TWmsZone zone;
  // An unknown id returns false and leaves the out-parameter at its defaults.
  EXPECT_FALSE(FWms->FindZone(999, zone));
  EXPECT_EQ(zone.Code, QString());
}

// A zone holding only an inactive location still cannot be deleted, and the message names its code
// and the count of 1. An unknown id is ignored without error, and the empty zone E is removed.
TEST_F(WmsZones, AZoneWithLocationsStaysAndAnUnknownIdDoesNothing) {
  const int32_t zone = FWmsRows->AddZone(FAlfa, 0, QStringLiteral("A"));
  const int32_t empty = FWmsRows->AddZone(FAlfa, 0, QStringLiteral("E"));
  FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("L1"), zone, QString(), false);
  EXPECT_EQ(ErrorOf([&] { FWms->DeleteZone(zone); }),
            U("EWmsError: Strefa A ma lokalizacje (1) - przenieś je do innej strefy albo oznacz strefę jako nieaktywną."));
  EXPECT_EQ(ErrorOf([&] { FWms->DeleteZone(999); }), U("(none)"));
  FWms->DeleteZone(empty);
  EXPECT_EQ(Rows(QStringLiteral("SELECT kod FROM wms_strefa")), QStringList({U("A")}));
}

} // namespace
