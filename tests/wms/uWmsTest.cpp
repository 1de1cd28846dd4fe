// The WMS records and rules: codes and captions, look-ups, batches, quantity texts and the four
// validation routines at their limits.
#include "common/uAppDateText.h"
#include "wms/uWms.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>

namespace {

QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }
// Builds a string of an exact length, used to probe each validation limit from both sides.
QString Chars(int ACount, char AChar = 'x') { return QString(ACount, QLatin1Char(AChar)); }
// Parses decimal literals written with a dot, using half-away-from-zero rounding.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }

// A default locale for one scope, the previous one restored afterwards.
class TDefaultLocale {
public:
  // Saves the current default locale before replacing it, so the destructor can put it back.
  // Without this, a test that switches to Polish would change how later tests format numbers.
  explicit TDefaultLocale(const QLocale& ALocale) : FPrevious(QLocale()) { QLocale::setDefault(ALocale); }
  ~TDefaultLocale() { QLocale::setDefault(FPrevious); }

private:
  QLocale FPrevious;
};

// Goes through InitWmsLocation so that the defaults, active and not blocked, are in place before
// the code and barcode are set.
TWmsLocation Location(const char* ACode, const char* ABarcode = "") {
  TWmsLocation location;
  InitWmsLocation(location, 1, 0);
  location.Code = U(ACode);
  location.Barcode = U(ABarcode);
  return location;
}

TEST(WmsCodes, KindsTheirStoredCodesCaptionsAndDirections) {
  struct TZoneCase {
    TWmsZoneKind Kind;
    int Code;
    const char* Caption;
  };
  const TZoneCase zones[] = {{wzkReceiving, 1, "Przyjęcia (rampa)"},
                             {wzkStorage, 2, "Składowanie"},
                             {wzkPicking, 3, "Kompletacja"},
                             {wzkShipping, 4, "Wydania i pakowanie"},
                             {wzkQuarantine, 5, "Kwarantanna i zwroty"}};
  QStringList captions;
  // Zone kinds are stored as codes 1 to 5 in enum order. ZoneKindTexts must list the captions in
  // that same order, and unknown codes such as 0 or 6 read back as storage.
  for (const TZoneCase& c : zones) {
    EXPECT_EQ(WmsZoneKindToDb(c.Kind), c.Code);
    EXPECT_EQ(WmsZoneKindFromDb(c.Code), c.Kind);
    EXPECT_EQ(ZoneKindText(c.Kind), U(c.Caption));
    captions << U(c.Caption);
  }
  EXPECT_EQ(ZoneKindTexts(), captions);
  EXPECT_EQ(WmsZoneKindFromDb(0), wzkStorage);
  EXPECT_EQ(WmsZoneKindFromDb(6), wzkStorage);

  enum TDirection { dIn, dOut, dInternal };
  struct TMoveCase {
    TWmsMoveKind Kind;
    int Code;
    const char* Caption;
    TDirection Direction;
  };
  const TMoveCase moves[] = {{wmkPutAway, 1, "Rozlokowanie", dIn},        {wmkTakeOut, 2, "Zdjęcie (wydanie)", dOut},
                             {wmkTransfer, 3, "Przesunięcie", dInternal}, {wmkPick, 4, "Zbiórka", dInternal},
                             {wmkReplenish, 5, "Uzupełnienie", dInternal}, {wmkCountGain, 6, "Nadwyżka spisu", dIn},
                             {wmkCountLoss, 7, "Niedobór spisu", dOut},   {wmkReceive, 8, "Przyjęcie", dIn}};
  // Put-away, count gain and receive are inbound; take-out and count loss are outbound; transfer,
  // pick and replenish are neither. Unknown codes 0 and 9 read back as transfer.
  for (const TMoveCase& c : moves) {
    EXPECT_EQ(WmsMoveKindToDb(c.Kind), c.Code);
    EXPECT_EQ(WmsMoveKindFromDb(c.Code), c.Kind);
    EXPECT_EQ(MoveKindText(c.Kind), U(c.Caption));
    EXPECT_EQ(IsInboundMoveKind(c.Kind), c.Direction == dIn) << c.Caption;
    EXPECT_EQ(IsOutboundMoveKind(c.Kind), c.Direction == dOut) << c.Caption;
  }
  EXPECT_EQ(WmsMoveKindFromDb(0), wmkTransfer);
  EXPECT_EQ(WmsMoveKindFromDb(9), wmkTransfer);
}

// Each Init routine clears the whole record before applying its defaults: values set beforehand,
// such as Enabled, DocumentBoundary, the zone Code, Blocked and LocationId, are reset rather than
// kept. RequireLocationScan defaults to true.
TEST(WmsRecords, DefaultsClearTheRecordFirst) {
  TWmsSettings settings;
  settings.Enabled = true;
  settings.DocumentBoundary = 57;
  InitWmsSettings(settings, 3, 4);
  EXPECT_EQ(settings.CompanyId, 3);
  EXPECT_EQ(settings.WarehouseId, 4);
  EXPECT_TRUE(settings.RequireLocationScan);
  EXPECT_FALSE(settings.Enabled);
  EXPECT_EQ(settings.DocumentBoundary, 0);

  TWmsZone zone;
  zone.Code = U("A");
  InitWmsZone(zone, 3, 0);
  EXPECT_EQ(zone.Kind, wzkStorage);
  EXPECT_TRUE(zone.Active);
  EXPECT_TRUE(zone.Code.isEmpty());

  TWmsLocation location;
  location.Blocked = true;
  InitWmsLocation(location, 3, 0);
  EXPECT_TRUE(location.Active);
  EXPECT_FALSE(location.Blocked);

  TWmsProductPlace place;
  place.LocationId = 9;
  InitWmsProductPlace(place, 3, 7, 2);
  EXPECT_EQ(place.ProductId, 7);
  EXPECT_EQ(place.WarehouseId, 2);
  EXPECT_EQ(place.LocationId, 0);

  // NewWmsMove stores the batch exactly as passed, spaces included; trimming happens elsewhere.
  const TWmsMove move = NewWmsMove(3, 2, wmkPick, 10, 11, 7, C("2.5"), U(" L1 "), QDate(2026, 5, 1));
  EXPECT_EQ(move.Kind, wmkPick);
  EXPECT_EQ(move.FromLocationId, 10);
  EXPECT_EQ(move.ToLocationId, 11);
  EXPECT_EQ(move.Quantity, C("2.5"));
  EXPECT_EQ(move.Batch, U(" L1 ")) << "taken as given";
  EXPECT_EQ(move.Expiry, QDate(2026, 5, 1));

  TWmsMoveFilter filter;
  filter.WarehouseId = 0;
  filter.ProductId = 5;
  // After the reset the warehouse is -1 while the product is 0, and NewWmsMoveFilter starts from
  // the same -1.
  InitWmsMoveFilter(filter);
  EXPECT_EQ(filter.WarehouseId, -1);
  EXPECT_EQ(filter.ProductId, 0);
  EXPECT_EQ(NewWmsMoveFilter().WarehouseId, -1);
}

TEST(WmsRecords, CaptionsScanCodesAndStates) {
  TWmsZone zone;
  zone.Code = U("A");
  zone.Name = U("Rampa");
  // The caption joins the code and the name with " - "; a blank name drops both the separator and
  // the name.
  EXPECT_EQ(WmsZoneCaption(zone), U("A - Rampa"));
  zone.Name = U("   ");
  EXPECT_EQ(WmsZoneCaption(zone), U("A"));

  // The scan code is the trimmed barcode when one is present, otherwise the trimmed code.
  EXPECT_EQ(WmsLocationScanCode(Location(" A-01 ", "   ")), U("A-01")) << "a blank barcode is not a barcode";
  EXPECT_EQ(WmsLocationScanCode(Location("A-01", " 590123 ")), U("590123"));

  struct TCase {
    bool Active;
    bool Blocked;
    const char* Reason;
    const char* State;
    bool Usable;
  };
  const TCase cases[] = {{true, false, "", "", true},
                         {false, false, "", "nieaktywna", false},
                         {false, true, "zalana", "nieaktywna", false},
                         {true, true, "  zalana ", "zablokowana: zalana", false},
                         {true, true, "  ", "zablokowana", false}};
  // An inactive location reads "nieaktywna" even when it is blocked. A blocked one shows its
  // reason trimmed after a colon, or the bare word when the reason is blank. A location is usable
  // only when it is active and not blocked.
  for (const TCase& c : cases) {
    TWmsLocation location = Location("A-01");
    location.Active = c.Active;
    location.Blocked = c.Blocked;
    location.BlockReason = U(c.Reason);
    EXPECT_EQ(WmsLocationStateText(location), U(c.State));
    EXPECT_EQ(IsWmsLocationUsable(location), c.Usable);
  }
}

TEST(WmsRecords, ArraysAndLookUps) {
  TWmsLocations locations;
  TWmsLocation first = Location("A-01");
  first.Id = 5;
  TWmsLocation second = Location("B-07", "a-01 ");
  second.Id = 6;
  TWmsLocation third = Location("Ż-01");
  third.Id = 7;
  // The code lookup trims the searched text, compares without letter case (Polish letters
  // included) and also matches barcodes, returning the first hit. " a-01 " therefore finds the
  // first location by its code before the second one's barcode "a-01 ". A blank search finds
  // nothing.
  AddWmsLocation(locations, first);
  AddWmsLocation(locations, second);
  AddWmsLocation(locations, third);
  EXPECT_EQ(CountWmsLocations(locations), 3);
  EXPECT_EQ(IndexOfWmsLocation(locations, 6), 1);
  EXPECT_EQ(IndexOfWmsLocation(locations, 8), -1);
  EXPECT_EQ(IndexOfWmsLocationCode(locations, U(" a-01 ")), 0);
  EXPECT_EQ(IndexOfWmsLocationCode(locations, U("b-07")), 1);
  EXPECT_EQ(IndexOfWmsLocationCode(locations, U("ż-01")), 2) << "the user's locale, Polish letters too";
  EXPECT_EQ(IndexOfWmsLocationCode(locations, U("  ")), -1);
  EXPECT_EQ(IndexOfWmsLocationCode(locations, U("C-01")), -1);
  locations.removeFirst();
  EXPECT_EQ(IndexOfWmsLocationCode(locations, U("A-01")), 0) << "found by its barcode";

  TWmsZones zones;
  TWmsZone zone;
  zone.Id = 3;
  AddWmsZone(zones, zone);
  EXPECT_EQ(CountWmsZones(zones), 1);
  EXPECT_EQ(IndexOfWmsZone(zones, 3), 0);
  EXPECT_EQ(IndexOfWmsZone(zones, 4), -1);

  TWmsStockItems items;
  // Product 1 appears twice, so its sum is 2.5 + 0.5 = 3, while an unknown product sums to a zero
  // Currency.
  for (auto [product, quantity] : {std::pair{1, "2.5"}, std::pair{2, "4"}, std::pair{1, "0.5"}}) {
    TWmsStockItem item;
    item.ProductId = product;
    item.Quantity = C(quantity);
    AddWmsStockItem(items, item);
  }
  EXPECT_EQ(CountWmsStockItems(items), 3);
  EXPECT_EQ(SumStockQuantity(items, 1), C("3"));
  EXPECT_EQ(SumStockQuantity(items, 9), Currency());
}

TEST(WmsRecords, DerivedQuantities) {
  TWmsProductPlace place;
  InitWmsProductPlace(place, 1, 7, 0);
  place.MinQuantity = C("5");
  place.LocationQuantity = C("4.9999");
  // Replenishment needs a fixed location and a location quantity strictly below the minimum:
  // 4.9999 is below 5, while exactly 5 is not. A zero minimum disables it, even for a negative
  // quantity.
  EXPECT_FALSE(WmsPlaceNeedsReplenishment(place)) << "no fixed location";
  place.LocationId = 3;
  EXPECT_TRUE(WmsPlaceNeedsReplenishment(place));
  place.LocationQuantity = C("5");
  EXPECT_FALSE(WmsPlaceNeedsReplenishment(place));
  place.MinQuantity = Currency();
  place.LocationQuantity = C("-1");
  EXPECT_FALSE(WmsPlaceNeedsReplenishment(place));

  struct TDeltaCase {
    int32_t From;
    int32_t To;
    const char* Delta;
  };
  // With a quantity of 3, a move from no location (0) into location 4 adds 3 to located stock. The
  // reverse subtracts 3, a move between two locations changes nothing, and 0 to 0 gives 0.
  for (const TDeltaCase& c : {TDeltaCase{0, 4, "3"}, TDeltaCase{4, 0, "-3"}, TDeltaCase{4, 5, "0"}, TDeltaCase{0, 0, "0"}}) {
    const TWmsMove move = NewWmsMove(1, 0, wmkTransfer, c.From, c.To, 7, C("3"), QString(), QDate());
    EXPECT_EQ(WmsMoveLocatedDelta(move), C(c.Delta)) << c.From << " " << c.To;
  }

  // The difference is the book quantity minus the located quantity. 10 - 7.5 = 2.5 remains to put
  // away; at 12 located, -2 means 2 to take out. The other side is zero in each case.
  TWmsReconcileItem item;
  item.BookQuantity = C("10");
  item.LocatedQuantity = C("7.5");
  EXPECT_EQ(ReconcileDifference(item), C("2.5"));
  EXPECT_EQ(ReconcileToPutAway(item), C("2.5"));
  EXPECT_EQ(ReconcileToTakeOut(item), Currency());
  item.LocatedQuantity = C("12");
  EXPECT_EQ(ReconcileDifference(item), C("-2"));
  EXPECT_EQ(ReconcileToPutAway(item), Currency());
  EXPECT_EQ(ReconcileToTakeOut(item), C("2"));

  TWmsDocumentGap gap;
  gap.DocumentQuantity = C("8");
  gap.CoveredQuantity = C("3");
  // The uncovered part is the document quantity minus the covered quantity: 8 - 3 = 5.
  EXPECT_EQ(DocumentGapUncovered(gap), C("5"));
  TWmsDocumentGaps gaps;
  AddDocumentGap(gaps, gap);
  EXPECT_EQ(CountDocumentGaps(gaps), 1);
}

TEST(WmsRecords, ReconcileItemsMatchByProductAndBatch) {
  TWmsReconcileItems items;
  TWmsReconcileItem plain;
  plain.ProductId = 1;
  TWmsReconcileItem batchA;
  batchA.ProductId = 2;
  batchA.TrackBatches = true;
  batchA.Batch = U("A1");
  batchA.Expiry = QDate(2026, 3, 1);
  TWmsReconcileItem batchB = batchA;
  batchB.Batch = U("B1");
  for (const TWmsReconcileItem& item : {plain, batchA, batchB}) AddReconcileItem(items, item);
  EXPECT_EQ(CountReconcileItems(items), 3);
  // Without TrackBatches only the product matters. With tracking the batch is trimmed and compared
  // without letter case, while the expiry must match to the day.
  EXPECT_EQ(IndexOfReconcileItem(items, 1, U("X"), QDate(2030, 1, 1)), 0) << "batches do not matter without tracking";
  EXPECT_EQ(IndexOfReconcileItem(items, 2, U(" b1 "), QDate(2026, 3, 1)), 2);
  EXPECT_EQ(IndexOfReconcileItem(items, 2, U("B1"), QDate(2026, 3, 2)), -1);
  EXPECT_EQ(IndexOfReconcileItem(items, 3, QString(), QDate()), -1);
}

TEST(WmsBatches, NormalisedComparedAndWritten) {
  // Trimming removes tabs as well as spaces. 1899-12-30 counts as day zero and becomes an invalid
  // date, just like a null date, while the day after it is kept. A date-time is reduced to its
  // date.
  EXPECT_EQ(NormalizeBatch(U("  L1 \t")), U("L1"));
  EXPECT_FALSE(NormalizeExpiry(QDate()).isValid());
  EXPECT_FALSE(NormalizeExpiry(QDate(1899, 12, 30)).isValid()) << "day 0";
  EXPECT_EQ(NormalizeExpiry(QDate(1899, 12, 31)), QDate(1899, 12, 31));
  EXPECT_EQ(NormalizeExpiry(QDateTime(QDate(2026, 4, 1), QTime(17, 30))), QDate(2026, 4, 1));
  EXPECT_FALSE(NormalizeExpiry(QDateTime()).isValid());

  // Batches match after trimming and case folding, Polish letters included, but a missing expiry
  // never equals a set one.
  EXPECT_TRUE(SameBatch(U("L1"), QDate(), U("l1 "), QDate()));
  EXPECT_TRUE(SameBatch(U("Łódź"), QDate(2026, 1, 5), U("łÓDŹ"), QDate(2026, 1, 5)));
  EXPECT_FALSE(SameBatch(U("L1"), QDate(2026, 1, 5), U("L1"), QDate()));
  EXPECT_FALSE(SameBatch(U("L1"), QDate(2026, 1, 5), U("L2"), QDate(2026, 1, 5)));

  const QDate expiry(2026, 12, 31);
  const QString day = TAppDateText::DateText(expiry);
  ASSERT_FALSE(day.isEmpty());
  // Both parts blank give an empty text, and a batch alone gives its trimmed form. A batch with an
  // expiry adds the date in brackets, and a blank batch with an expiry gives only the validity
  // phrase. The date always comes from TAppDateText::DateText, which is asserted non-empty so the
  // comparisons are meaningful.
  EXPECT_EQ(BatchText(QString(), QDate()), QString());
  EXPECT_EQ(BatchText(U(" L1 "), QDate()), U("L1"));
  EXPECT_EQ(BatchText(U(" L1 "), expiry), U("L1 (do ") + day + u')');
  EXPECT_EQ(BatchText(U("  "), expiry), U("ważna do ") + day);
}

TEST(WmsQuantities, WrittenWithTheUsersSeparatorWithoutGrouping) {
  {
    TDefaultLocale polish(QLocale(QLocale::Polish, QLocale::Poland));
    struct TCase {
      const char* Value;
      const char* Text;
    };
    // The decimal separator follows the default locale, and thousands are never grouped. Trailing
    // zeros are dropped while 0.0001 keeps all four places, and whole numbers carry no separator.
    for (const TCase& c : {TCase{"12.5", "12,5"}, TCase{"3", "3"}, TCase{"1234567.5", "1234567,5"},
                           TCase{"0.0001", "0,0001"}, TCase{"-2.25", "-2,25"}, TCase{"0", "0"}})
      EXPECT_EQ(WmsQuantityText(C(c.Value)), U(c.Text)) << c.Value;
  }
  // The Polish scope has already restored the earlier default; English now gives a dot and still
  // no grouping.
  TDefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(WmsQuantityText(C("1234.5")), U("1234.5"));
}

TEST(WmsValidation, ZonesAtTheirLimits) {
  struct TCase {
    QString Code;
    QString Name;
    QString Description;
    const char* Message;
  };
  const TCase cases[] = {
      {U("   "), U(""), U(""), "Podaj skrót strefy (np. A)."},
      {Chars(20), Chars(100), Chars(500), ""},
      {U("  ") + Chars(20) + U(" "), U(""), U(""), ""},
      {Chars(21), U(""), U(""), "Skrót strefy może mieć najwyżej 20 znaków."},
      {U("A"), Chars(101), Chars(501), "Nazwa strefy może mieć najwyżej 100 znaków."},
      {U("A"), U(""), Chars(501), "Opis strefy może mieć najwyżej 500 znaków."},
  };
  // Codes are trimmed before their length is measured, so 20 characters padded with blanks pass.
  // Only the first failing rule is reported, checked as blank code, code length, name, then
  // description; the case with a 101-character name and a 501-character description therefore gets
  // the name message.
  for (const TCase& c : cases) {
    TWmsZone zone;
    InitWmsZone(zone, 1, 0);
    zone.Code = c.Code;
    zone.Name = c.Name;
    zone.Description = c.Description;
    EXPECT_EQ(ValidateWmsZone(zone), U(c.Message)) << c.Code.size();
  }
}

TEST(WmsValidation, LocationsInTheirOrder) {
  struct TCase {
    const char* What;
    std::function<void(TWmsLocation&)> Change;
    const char* Message;
  };
  const QString part = U("Część adresu (regał, kolumna, poziom, miejsce) może mieć najwyżej 10 znaków.");
  const TCase cases[] = {
      {"valid", [](TWmsLocation&) {}, ""},
      {"blank code", [](TWmsLocation& L) { L.Code = U("  "); }, "Podaj adres lokalizacji (np. A-01-02-03)."},
      {"30 with blanks", [](TWmsLocation& L) { L.Code = U(" ") + Chars(30) + U("  "); }, ""},
      {"31", [](TWmsLocation& L) { L.Code = Chars(31); }, "Adres lokalizacji może mieć najwyżej 30 znaków."},
      {"rack 10", [](TWmsLocation& L) { L.Rack = Chars(10); }, ""},
      {"rack 11", [](TWmsLocation& L) { L.Rack = Chars(11); }, nullptr},
      {"column 11", [](TWmsLocation& L) { L.Column = Chars(11); }, nullptr},
      {"level 11", [](TWmsLocation& L) { L.Level = Chars(11); }, nullptr},
      {"place 11", [](TWmsLocation& L) { L.Place = Chars(11); }, nullptr},
      {"place and barcode", [](TWmsLocation& L) { L.Place = Chars(11); L.Barcode = Chars(51); }, nullptr},
      {"barcode 51",
       [](TWmsLocation& L) {
         L.Barcode = Chars(51);
         L.BlockReason = Chars(201);
       },
       "Kod kreskowy lokalizacji może mieć najwyżej 50 znaków."},
      {"reason 201",
       [](TWmsLocation& L) {
         L.BlockReason = Chars(201);
         L.Description = Chars(501);
       },
       "Powód blokady może mieć najwyżej 200 znaków."},
      {"description 501",
       [](TWmsLocation& L) {
         L.Description = Chars(501);
         L.PickOrder = -1;
       },
       "Opis lokalizacji może mieć najwyżej 500 znaków."},
      {"pick order -1", [](TWmsLocation& L) { L.PickOrder = -1; }, "Kolejność zbiórki nie może być ujemna."},
      {"pick order 0", [](TWmsLocation& L) { L.PickOrder = 0; }, ""},
  };
  // Each case also breaks a later rule, so the expected message proves that the earlier check runs
  // first: code, code length after trimming, the four address parts, barcode 50, block reason 200,
  // description 500, then a negative pick order. A null Message selects the one text shared by all
  // address parts, each limited to 10 characters.
  for (const TCase& c : cases) {
    TWmsLocation location = Location("A-01-02-03");
    c.Change(location);
    EXPECT_EQ(ValidateWmsLocation(location), c.Message ? U(c.Message) : part) << c.What;
  }
}

TEST(WmsValidation, ProductPlaces) {
  struct TCase {
    int32_t Product;
    const char* Min;
    const char* Max;
    int32_t Location;
    const char* Message;
  };
  const TCase cases[] = {
      {0, "-1", "0", 0, "Wybierz towar."},
      {7, "-1", "0", 3, "Stan minimalny i maksymalny nie mogą być ujemne."},
      {7, "0", "-0.0001", 3, "Stan minimalny i maksymalny nie mogą być ujemne."},
      {7, "5", "3", 0, "Stan minimalny nie może być większy niż maksymalny."},
      {7, "5", "0", 0, "Uzupełnianie (stan minimalny) wymaga lokalizacji stałej towaru."},
      {7, "5", "0", 3, ""},
      {7, "5", "5", 3, ""},
      {7, "0", "0", 0, ""},
  };
  // The product is checked first, then negative minimum or maximum (even -0.0001), then minimum
  // above maximum. A maximum of zero is not compared with the minimum, and a positive minimum
  // requires a fixed location.
  for (const TCase& c : cases) {
    TWmsProductPlace place;
    InitWmsProductPlace(place, 1, c.Product, 0);
    place.MinQuantity = C(c.Min);
    place.MaxQuantity = C(c.Max);
    place.LocationId = c.Location;
    EXPECT_EQ(ValidateWmsProductPlace(place), U(c.Message)) << c.Min << " " << c.Max;
  }
  TWmsProductPlaces places;
  AddWmsProductPlace(places, TWmsProductPlace());
  EXPECT_EQ(CountWmsProductPlaces(places), 1);
}

TEST(WmsValidation, MovesByTheirDirection) {
  struct TCase {
    TWmsMoveKind Kind;
    int32_t From;
    int32_t To;
    const char* Message;
  };
  const TCase cases[] = {
      {wmkPutAway, 3, 4, "Ruch „Rozlokowanie” jest spoza lokalizacji - bez lokalizacji źródłowej."},
      {wmkCountGain, 3, 4, "Ruch „Nadwyżka spisu” jest spoza lokalizacji - bez lokalizacji źródłowej."},
      {wmkReceive, 3, 0, "Ruch „Przyjęcie” jest spoza lokalizacji - bez lokalizacji źródłowej."},
      {wmkReceive, 0, 0, "Wybierz lokalizację docelową."},
      {wmkPutAway, 0, 4, ""},
      {wmkTakeOut, 0, 0, "Wybierz lokalizację, z której zdejmowany jest towar."},
      {wmkTakeOut, 3, 4, "Ruch „Zdjęcie (wydanie)” jest poza lokalizacje - bez lokalizacji docelowej."},
      {wmkCountLoss, 3, 4, "Ruch „Niedobór spisu” jest poza lokalizacje - bez lokalizacji docelowej."},
      {wmkCountLoss, 3, 0, ""},
      {wmkTransfer, 0, 0, "Wybierz lokalizację źródłową."},
      {wmkPick, 3, 0, "Wybierz lokalizację docelową."},
      {wmkReplenish, 3, 3, "Lokalizacja docelowa musi być inna niż źródłowa."},
      {wmkTransfer, 3, 4, ""},
  };
  // Inbound kinds reject any source before they look at the target, so receive from 3 to 0 gets
  // the source message. Outbound kinds need a source and reject a target. Internal kinds need a
  // source, a target, and two different locations.
  for (const TCase& c : cases) {
    const TWmsMove move = NewWmsMove(1, 0, c.Kind, c.From, c.To, 7, C("1"), QString(), QDate());
    EXPECT_EQ(ValidateWmsMove(move), U(c.Message)) << MoveKindText(c.Kind).toStdString() << " " << c.From << " " << c.To;
  }

  // The record checks come before the direction.
  TWmsMove move = NewWmsMove(1, 0, wmkTransfer, 0, 0, 0, Currency(), Chars(51), QDate());
  // Each change clears one failure, showing the order: product, a positive quantity, batch length,
  // note length, then the direction. The 50-character batch padded with blanks passes, so the
  // batch is trimmed before its length is checked.
  move.Note = Chars(201);
  EXPECT_EQ(ValidateWmsMove(move), U("Wybierz towar."));
  move.ProductId = 7;
  EXPECT_EQ(ValidateWmsMove(move), U("Ilość musi być większa od zera."));
  move.Quantity = C("0.0001");
  EXPECT_EQ(ValidateWmsMove(move), U("Numer partii może mieć najwyżej 50 znaków."));
  move.Batch = U("  ") + Chars(50) + U(" ");
  EXPECT_EQ(ValidateWmsMove(move), U("Uwagi ruchu mogą mieć najwyżej 200 znaków."));
  move.Note = Chars(200);
  EXPECT_EQ(ValidateWmsMove(move), U("Wybierz lokalizację źródłową."));
  TWmsMoves moves;
  AddWmsMove(moves, move);
  EXPECT_EQ(CountWmsMoves(moves), 1);
  TWmsSettingsList settings;
  // A default-constructed record can be appended, and the list grows by one.
  AddWmsSettings(settings, TWmsSettings());
  EXPECT_EQ(settings.size(), 1);
}

} // namespace
