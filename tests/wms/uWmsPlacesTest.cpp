// Fixed product places: the refusals in their order, one place per product and warehouse, versions and
// the quantity lying in the place.
#include "uWmsLedgerTest.h"

namespace {

// Test fixture over the ledger fixture with a helper that builds a fixed product place and one
// that returns a save's error text.
class TWmsPlacesTest : public TWmsLedgerTest {
protected:
  // Quantities are given as strings and parsed with C. The defaults of "0" mean no minimum and no
  // maximum, and warehouse 0 is the default warehouse.
  TWmsProductPlace Place(int32_t AProductId, int32_t ALocationId, const char* AMin = "0", const char* AMax = "0",
                         int32_t AWarehouseId = 0) const {
    TWmsProductPlace place;
    InitWmsProductPlace(place, FAlfa, AProductId, AWarehouseId);
    place.LocationId = ALocationId;
    place.MinQuantity = C(AMin);
    place.MaxQuantity = C(AMax);
    return place;
  }
  // By value, so the id and version written back by a successful save stay in this copy.
  QString SaveError(TWmsProductPlace APlace) {
    return ErrorOf([&] { FWms->SaveProductPlace(APlace, QStringLiteral("Jan")); });
  }
};

using WmsPlaces = TWmsPlacesTest;

TEST_F(WmsPlaces, SaveRefusesInOrderAndAcceptsAnyStateOfItsLocation) {
  // Created with kind 2 and named as a service, which the cases below refuse as a fixed place.
  const int32_t service = FRows->AddProduct(FAlfa, QStringLiteral("Transport"), 2);
  const int32_t set = FRows->AddProduct(FAlfa, QStringLiteral("Zestaw"), 3);
  const int32_t foreign = FRows->AddProduct(FBeta, QStringLiteral("Obcy"));
  const int32_t betaStore = FRows->AddWarehouse(FBeta, QStringLiteral("B"));
  const int32_t elsewhere = FWmsRows->AddLocation(FAlfa, FStore, QStringLiteral("B1"));
  const int32_t blocked = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("BLK"), 0, QString(), false, true);
  const int32_t salt = FRows->AddProduct(FAlfa, QStringLiteral("Sol"));
  struct TCase {
    const char* Name;
    TWmsProductPlace Place;
    QString Expected;
  };
  // The cases run in this order against one database. Accepted cases write rows that the last two
  // cases then collide with, so reordering them changes the results. Each expected refusal is the
  // first rule its place breaks. For example, "service without location" has neither a location
  // nor a minimum, yet it is refused for its kind.
  const TCase cases[] = {
      {"no product", Place(0, FA1), Refusal("Wybierz towar.")},
      {"negative", Place(FBread, FA1, "-1"), Refusal("Stan minimalny i maksymalny nie mogą być ujemne.")},
      {"min above max", Place(FBread, FA1, "5", "4"), Refusal("Stan minimalny nie może być większy niż maksymalny.")},
      {"min without location", Place(FBread, 0, "1"),
       Refusal("Uzupełnianie (stan minimalny) wymaga lokalizacji stałej towaru.")},
      {"another firm's warehouse", Place(FBread, FA1, "0", "0", betaStore),
       Refusal("Nie znaleziono magazynu - mógł zostać usunięty.")},
      {"another firm's product", Place(foreign, FA1), Refusal("Nie znaleziono towaru - mógł zostać usunięty.")},
      {"service without location", Place(service, 0),
       Refusal("Lokalizację stałą ma tylko towar (nie usługa ani zestaw).")},
      {"set", Place(set, FA1), Refusal("Lokalizację stałą ma tylko towar (nie usługa ani zestaw).")},
      {"location of another warehouse", Place(FBread, elsewhere),
       Refusal("Nie znaleziono lokalizacji w tym magazynie - mogła zostać usunięta.")},
      {"no maximum", Place(FBread, FA1, "5", "0"), QStringLiteral("(none)")},
      {"inactive and blocked location", Place(FMilk, blocked, "1", "3"), QStringLiteral("(none)")},
      {"no location, no minimum", Place(salt, 0), QStringLiteral("(none)")},
      {"the second place names the first", Place(FBread, FA2),
       Refusal("Towar Chleb ma już lokalizację stałą w tym magazynie (A1).")},
      {"the first has no location", Place(salt, FA2),
       Refusal("Towar Sol ma już lokalizację stałą w tym magazynie ().")},
  };
  // Each case is saved on its own, and "(none)" means the save threw nothing and stored a row.
  for (const TCase& c : cases) EXPECT_EQ(SaveError(c.Place), c.Expected) << c.Name;
  // Exactly three cases are accepted: no maximum, the inactive and blocked location, and salt
  // without a location.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_towar")), 3);
  // The same product in another warehouse is a place of its own.
  EXPECT_EQ(SaveError(Place(FBread, elsewhere, "0", "0", FStore)), QStringLiteral("(none)"));
}

TEST_F(WmsPlaces, StoredPlacesWithTheirQuantityVersionsAndDeletion) {
  // Milk is received in two batches, 5 of L1 and 4 of L2, and 5 plus 3 of them are put away at A1.
  // The place's LocationQuantity is therefore 8, summed over batches.
  Receive(FMilk, "5", QStringLiteral("L1"), FEnd);
  Receive(FMilk, "4", QStringLiteral("L2"));
  PutAway(FA1, FMilk, "5", QStringLiteral("L1"), FEnd);
  PutAway(FA1, FMilk, "3", QStringLiteral("L2"));
  TWmsProductPlace milk = Place(FMilk, FA1, "2", "10");
  // The save fills in the id, the product's codes and unit, the location code, creator, modifier,
  // version 1 and the current time from the fixture's clock FNow.
  FWms->SaveProductPlace(milk, QStringLiteral("Jan"));
  EXPECT_GT(milk.Id, 0);
  EXPECT_EQ(QStringList({milk.ProductCode, milk.ProductName, milk.UnitName, milk.LocationCode, milk.CreatedBy,
                         milk.ModifiedBy, AmountText(milk.LocationQuantity), QString::number(milk.Version)}),
            QStringList({QStringLiteral("Mleko"), QStringLiteral("Mleko"), QStringLiteral("szt."), QStringLiteral("A1"),
                         QStringLiteral("Jan"), QStringLiteral("Jan"), QStringLiteral("8"), QStringLiteral("1")}));
  EXPECT_EQ(milk.CreatedAt, FNow);
  // With no location, the saved place shows a zero quantity and an empty location code.
  TWmsProductPlace bread = Place(FBread, 0);
  FWms->SaveProductPlace(bread, QStringLiteral("Ewa"));
  EXPECT_EQ(bread.LocationQuantity, Currency());
  EXPECT_EQ(bread.LocationCode, QString());

  const TWmsProductPlace stale = milk;
  // Moving the clock on by one day lets ModifiedAt be told apart from CreatedAt after the update.
  FNow = FNow.addDays(1);
  milk.LocationId = FA2;
  milk.MinQuantity = Currency();
  // The update raises the version to 2, refreshes the location code and the modifier, and keeps
  // the creator.
  FWms->SaveProductPlace(milk, QStringLiteral("Ewa"));
  EXPECT_EQ(milk.Version, 2);
  EXPECT_EQ(milk.LocationCode, QStringLiteral("A2"));
  EXPECT_EQ(milk.ModifiedBy, QStringLiteral("Ewa"));
  EXPECT_EQ(milk.ModifiedAt, FNow);
  EXPECT_EQ(milk.CreatedBy, QStringLiteral("Jan"));
  // The stale copy still has version 1, so the save is refused as a conflict.
  EXPECT_EQ(SaveError(stale),
            QString::fromUtf8("EWmsConflictError: Lokalizację stałą towaru zmienił w międzyczasie inny użytkownik - "
                              "otwórz ją ponownie."));

  QStringList names;
  // Product 0 means all products. Chleb comes first though it was saved after Mleko.
  for (const TWmsProductPlace& place : FWms->GetProductPlaces(FAlfa, 0, 0)) names << place.ProductName;
  EXPECT_EQ(names, QStringList({QStringLiteral("Chleb"), QStringLiteral("Mleko")}));
  EXPECT_EQ(FWms->GetProductPlaces(FAlfa, 0, FMilk).size(), 1);
  // The filters on warehouse and firm each return nothing here.
  EXPECT_TRUE(FWms->GetProductPlaces(FAlfa, FStore, 0).isEmpty());
  EXPECT_TRUE(FWms->GetProductPlaces(FBeta, 0, 0).isEmpty());
  TWmsProductPlace found;
  EXPECT_FALSE(FWms->FindProductPlace(FMilk, FStore, found));
  // A failed lookup leaves the output with id 0.
  EXPECT_EQ(found.Id, 0);

  // Deleting an id with no row must not throw, or the test would stop here.
  FWms->DeleteProductPlace(999);
  FWms->DeleteProductPlace(bread.Id);
  EXPECT_FALSE(FWms->FindProductPlace(FBread, 0, found));
  EXPECT_TRUE(FWms->FindProductPlace(FMilk, 0, found));
}

} // namespace
