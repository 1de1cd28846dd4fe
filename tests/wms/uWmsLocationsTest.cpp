// Locations of the WMS repository: look-ups by code, saving with its unique codes, the bulk insert,
// deletion guards, blocking and the located quantities of the list.
#include "uWmsStructureTest.h"

namespace {

// Test fixture that gives each test in this file three helpers: building a location for the
// warehouse 0 of FAlfa, getting a save's outcome as text, and looking a code up.
class TWmsLocationsTest : public TWmsStructureTest {
protected:
  // Starts from InitWmsLocation for FAlfa and warehouse 0, so only the code and the barcode differ
  // between calls; leaving out the barcode gives an empty one.
  TWmsLocation NewLocation(const QString& ACode, const QString& ABarcode = QString()) const {
    TWmsLocation location;
    InitWmsLocation(location, FAlfa, 0);
    location.Code = ACode;
    location.Barcode = ABarcode;
    return location;
  }

  // Takes the location by value, so whatever SaveLocation writes back (trimmed code, id, version)
  // stays in this copy and the caller's object is left as it was. ErrorOf yields "(none)" when
  // nothing is thrown, else "ClassName: message".
  QString SaveError(TWmsLocation ALocation) {
    return ErrorOf([&] { FWms->SaveLocation(ALocation, QStringLiteral("Jan")); });
  }
  // Returns the stored code of the match, or "-" when FindLocationByCode reports no match, so each
  // case is a single string comparison.
  QString Found(const QString& ACode) const {
    TWmsLocation location;
    return FWms->FindLocationByCode(FAlfa, 0, ACode, location) ? location.Code : QStringLiteral("-");
  }
};

using WmsLocations = TWmsLocationsTest;

TEST_F(WmsLocations, LookUpsByCodePreferTheBarcodeAndFallBackIgnoringCase) {
  // "X1" is this row's code and also the barcode of the next row, B7, so the first expectation
  // shows which of the two rules wins.
  FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("X1"));
  FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("B7"), 0, QStringLiteral("X1"));
  // Per the expectation below, this row is inactive and blocked. It is still returned, so the
  // lookup does not filter on either flag.
  FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("a-01"), 0, QString(), false, true);
  FWmsRows->AddLocation(FAlfa, FStore, QStringLiteral("M-01"));
  EXPECT_EQ(Found(QStringLiteral("X1")), U("B7")) << "the barcode's location first";
  // The blanks around " B7 " are trimmed before the comparison.
  EXPECT_EQ(Found(QStringLiteral(" B7 ")), U("B7"));
  EXPECT_EQ(Found(QStringLiteral("A-01")), U("a-01")) << "inactive and blocked, found through the fallback";
  // "M-01" exists only in warehouse FStore, and the lookup is limited to warehouse 0.
  EXPECT_EQ(Found(QStringLiteral("M-01")), U("-")) << "another warehouse";
  EXPECT_EQ(Found(QStringLiteral("  ")), U("-"));
  TWmsLocation none;
  // Id 0 never names a row, so FindLocation returns false.
  EXPECT_FALSE(FWms->FindLocation(0, none));
}

TEST_F(WmsLocations, TheDatabaseChoosesTheSameLocationAsTheComparisonOverAllLocations) {
  // Rows written as other programs may have left them: blanks and control characters around and inside,
  // letters outside ASCII, full-width letters; two rows answering to one code in reverse code order.
  const QStringList codes{U("F-07 "),  U("f-07"),  U(" c-05 "), U("\tD-06"), U("N\x01-4"),
                          U("Ł-01"),   U("ＱＲ-2"), U("K2"),     U("M-3"),    U("W5")};
  // Holds the rows as FindLocation reads them back, in insertion order. An index into this list
  // therefore follows the database's row order.
  TWmsLocations all;
  for (const QString& code : codes) {
    TWmsLocation location;
    // Only K2 and W5 get barcodes, and both carry blanks or a tab. "F-07 " and "f-07" go in as two
    // rows that answer to the one code F-07.
    ASSERT_TRUE(FWms->FindLocation(FWmsRows->AddLocation(FAlfa, 0, code, 0,
                                                         code == U("K2")   ? U("m-3 ")
                                                         : code == U("W5") ? U("\tż-9")
                                                                           : QString()),
                                   location));
    all.append(location);
  }

  // Neither stored code equals "F-07" exactly, so the fallback decides, and it picks the row
  // inserted first.
  EXPECT_EQ(Found(QStringLiteral("F-07")), U("F-07 ")) << "the first row of the two";
  EXPECT_EQ(Found(QStringLiteral("C-05")), U(" c-05 "));
  EXPECT_EQ(Found(QStringLiteral("d-06")), U("\tD-06"));
  // The case is ignored for letters outside ASCII as well, so "ł" matches the stored "Ł".
  EXPECT_EQ(Found(U("ł-01")), U("Ł-01"));
  // "Ż-9" matches only W5's barcode "\tż-9", once the tab is trimmed and the case ignored, so the
  // result is W5 and not a code.
  EXPECT_EQ(Found(U("Ż-9")), U("W5"));
  // K2's barcode "m-3 " would also answer to "M-3" in the fallback, but the exact code of row M-3
  // is found first.
  EXPECT_EQ(Found(QStringLiteral("M-3")), U("M-3")) << "the code itself before the fallback";
  for (const QString& probe : {U("f-07"), U("n-4"), U("qr-2"), U("ｑｒ-2"), U("Ł-01 "), U("m-3"), U("k2"), U("x")}) {
    const int index = IndexOfWmsLocationCode(all, probe);
    // Flags probes that some row holds exactly, as code or barcode after trimming. Those follow
    // the exact-match rule, so only the other probes are checked against the helper's answer.
    const bool exact = std::any_of(all.cbegin(), all.cend(), [&](const TWmsLocation& L) {
      return L.Code == probe.trimmed() || L.Barcode == probe.trimmed();
    });
    if (!exact) {
      // When IndexOfWmsLocationCode returns -1 the database must find nothing ("-"). Otherwise it
      // must return the code of that same row.
      EXPECT_EQ(Found(probe), index < 0 ? U("-") : all[index].Code) << probe.toStdString();
    }
  }

  // The uniqueness test: the first other location in row order gives the message.
  EXPECT_EQ(SaveError(NewLocation(QStringLiteral("m-3"))), U("EWmsError: Kod kreskowy m-3 ma już lokalizacja K2."));
  // The new code "C-05" collides with the stored " c-05 " once blanks and case are ignored.
  EXPECT_EQ(SaveError(NewLocation(QStringLiteral("C-05"))), U("EWmsError: Lokalizacja C-05 już jest w tym magazynie."));
  EXPECT_EQ(SaveError(NewLocation(U("ł-01"))), U("EWmsError: Lokalizacja ł-01 już jest w tym magazynie."));
  // The barcode is checked against the barcodes of other rows as well. "Ż-9" already belongs to
  // W5.
  EXPECT_EQ(SaveError(NewLocation(QStringLiteral("P1"), U("Ż-9"))), U("EWmsError: Kod kreskowy Ż-9 ma już lokalizacja W5."));
  // all[7] is K2, the eighth code in the list, whose barcode is "m-3 ". Renaming it to "k2"
  // matches only its own row, which is excluded, so the clash reported is its barcode against the
  // code of M-3.
  TWmsLocation renamed = all[7];
  renamed.Code = QStringLiteral("k2");
  EXPECT_EQ(SaveError(renamed), U("EWmsError: Kod kreskowy m-3 ma już lokalizacja M-3."))
      << "its own row is left out, the scan code is the barcode";
  // A new code is refused exactly when the comparison helper finds a row for it. The expectation
  // is built from the same index, so the two sides cannot drift apart.
  for (const QString& code : {U("n-4"), U("qr-2")}) {
    const int index = IndexOfWmsLocationCode(all, code);
    EXPECT_EQ(SaveError(NewLocation(code)),
              index < 0 ? U("(none)") : U("EWmsError: Lokalizacja ") + code + U(" już jest w tym magazynie."))
        << code.toStdString();
  }
}

TEST_F(WmsLocations, SavingRefusesClashesAndForeignZonesAndKeepsTheVersion) {
  const int32_t foreignZone = FWmsRows->AddZone(FAlfa, FStore, QStringLiteral("S"));
  // Row B7 carries the barcode K-1, so the next two saves collide with it once through a code and
  // once through a barcode.
  const int32_t other = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("B7"), 0, QStringLiteral("K-1"));
  // The message shows the trimmed code "k-1", so trimming happens before the uniqueness check.
  EXPECT_EQ(SaveError(NewLocation(QStringLiteral(" k-1 "))), U("EWmsError: Kod kreskowy k-1 ma już lokalizacja B7."));
  EXPECT_EQ(SaveError(NewLocation(QStringLiteral("b7"))), U("EWmsError: Lokalizacja b7 już jest w tym magazynie."));
  TWmsLocation zoned = NewLocation(QStringLiteral("C1"));
  // The zone was created in warehouse FStore, while the location is in warehouse 0.
  zoned.ZoneId = foreignZone;
  EXPECT_EQ(SaveError(zoned), U("EWmsError: Strefa lokalizacji musi być strefą tego magazynu."));
  TWmsLocation gone = NewLocation(QStringLiteral("C1"));
  // A non-zero id with no row is treated as an update of a deleted location.
  gone.Id = 999;
  EXPECT_EQ(SaveError(gone), U("EWmsError: Nie znaleziono lokalizacji - mogła zostać usunięta."));
  TWmsLocation moved;
  ASSERT_TRUE(FWms->FindLocation(other, moved));
  // Reloading an existing row and changing only WarehouseId is enough to be refused.
  moved.WarehouseId = FStore;
  EXPECT_EQ(SaveError(moved), U("EWmsError: Lokalizacji nie przenosi się do innego magazynu."));

  TWmsLocation location = NewLocation(QStringLiteral(" C1 "));
  location.Blocked = true;
  location.BlockReason = QStringLiteral(" uszkodzony regał ");
  // A successful save writes back into the object it is given: the trimmed code and block reason,
  // the new id, and version 1.
  FWms->SaveLocation(location, QStringLiteral("Jan"));
  EXPECT_EQ(location.Code, U("C1"));
  EXPECT_EQ(location.Version, 1);
  EXPECT_EQ(location.BlockReason, U("uszkodzony regał"));
  // Keeps a copy at version 1 so a later save can run into the version check.
  TWmsLocation stale = location;
  // Unblocking drops the passed reason and stores NULL. It also records "Ewa" as the modifier and
  // raises the version to 2, which the query below confirms.
  FWms->SetLocationBlocked(location.Id, false, QStringLiteral("ignorowany"), QStringLiteral("Ewa"));
  EXPECT_EQ(Rows("SELECT zablokowana, powod_blokady, zmienil, wersja FROM wms_lokalizacja WHERE id = " +
                 QString::number(location.Id)),
            QStringList({U("0|null|Ewa|2")}));
  stale.Description = QStringLiteral("opis");
  // The stale copy still carries version 1 while the row is at 2, so the save is refused as a
  // conflict rather than overwriting.
  EXPECT_EQ(SaveError(stale),
            U("EWmsConflictError: Lokalizację zmienił w międzyczasie inny użytkownik - otwórz ją ponownie."));
  // SetLocationBlocked reports an unknown id with the same not-found error as SaveLocation.
  EXPECT_EQ(ErrorOf([&] { FWms->SetLocationBlocked(999, true, QString(), QString()); }),
            U("EWmsError: Nie znaleziono lokalizacji - mogła zostać usunięta."));
}

TEST_F(WmsLocations, TheBulkInsertSkipsKnownCodesAndRefusesBeforeWriting) {
  // Existing row A-01 with barcode KOD-1, which the later calls collide with.
  FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("A-01"), 0, QStringLiteral("KOD-1"));
  TWmsLocation blocked = NewLocation(QStringLiteral("A-02"));
  blocked.Blocked = true;
  blocked.BlockReason = QStringLiteral("x");
  blocked.Active = false;
  QStringList skipped;
  // Only the first of the three is inserted. " a-02 " repeats A-02 from the same call once trimmed
  // and case-folded, and "a-01" repeats a stored row.
  EXPECT_EQ(FWms->AddLocations(FAlfa, 0, {blocked, NewLocation(QStringLiteral(" a-02 ")), NewLocation(QStringLiteral("a-01"))},
                               QStringLiteral("Jan"), skipped),
            1);
  // Skipped codes come back trimmed, in input order.
  EXPECT_EQ(skipped, QStringList({U("a-02"), U("a-01")}));
  // The inserted row is unblocked, has no reason and is active, even though the input said
  // otherwise. The bulk insert does not take these flags.
  EXPECT_EQ(Rows(QStringLiteral("SELECT kod, zablokowana, powod_blokady, aktywna, utworzyl, wersja FROM wms_lokalizacja "
                                "WHERE kod = 'A-02'")),
            QStringList({U("A-02|0|null|1|Jan|1")}));
  // skipped holds only "A-01" afterwards, so each call clears the list before filling it.
  EXPECT_EQ(FWms->AddLocations(FAlfa, 0, {NewLocation(QStringLiteral("A-01"))}, QStringLiteral("Jan"), skipped), 0);
  EXPECT_EQ(skipped, QStringList({U("A-01")}));

  const int64_t before = Integer(QStringLiteral("SELECT COUNT(*) FROM wms_lokalizacja"));
  EXPECT_EQ(ErrorOf([&] {
              // The barcode "kod-1" matches the stored KOD-1 regardless of case, and the whole
              // call is refused even though B-01 before it is valid.
              FWms->AddLocations(FAlfa, 0, {NewLocation(QStringLiteral("B-01")), NewLocation(QStringLiteral("B-02"), QStringLiteral("kod-1"))},
                                 QStringLiteral("Jan"), skipped);
            }),
            U("EWmsError: Kod kreskowy kod-1 (lokalizacja B-02) ma już inna lokalizacja."));
  TWmsLocation invalid = NewLocation(QStringLiteral("B-03"));
  // A negative pick order breaks a validation rule. The message is prefixed with the offending
  // location's code.
  invalid.PickOrder = -1;
  const QString rule = ErrorOf([&] { FWms->AddLocations(FAlfa, 0, {NewLocation(QStringLiteral("B-01")), invalid}, QStringLiteral("Jan"), skipped); });
  EXPECT_TRUE(rule.startsWith(U("EWmsError: Lokalizacja B-03: "))) << rule.toStdString();
  // B-01 came first in both refused calls and still left no row, so all checks run before the
  // first insert.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_lokalizacja")), before) << "nothing written";
}

TEST_F(WmsLocations, DeletingIsRefusedByEachReferenceEvenBalancedMoves) {
  const int32_t product = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  const int32_t moved = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("R1"));
  const int32_t fixed = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("R2"));
  const int32_t receiving = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("R3"));
  const int32_t free = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("R4"));
  FWmsRows->AddMove(FAlfa, 0, product, 0, moved, C("2"));
  // This move takes the same 2 back out, so the location holds nothing, yet deletion is still
  // refused because moves refer to it.
  FWmsRows->AddMove(FAlfa, 0, product, moved, 0, C("2"), 2);
  FWmsRows->AddProductPlace(FAlfa, product, 0, fixed);
  // Makes R3 one of the locations named in the warehouse's WMS settings.
  FWmsRows->AddSettings(FAlfa, 0, true, 0, receiving);
  auto remove = [&](int32_t AId) { return ErrorOf([&] { FWms->DeleteLocation(AId); }); };
  EXPECT_EQ(remove(moved), U("EWmsError: Lokalizacja R1 ma ruchy WMS - nie usuwa się jej, oznacz ją jako nieaktywną."));
  EXPECT_EQ(remove(fixed), U("EWmsError: Lokalizacja R2 jest lokalizacją stałą towaru - najpierw zmień lokalizację stałą."));
  EXPECT_EQ(remove(receiving), U("EWmsError: Lokalizacja R3 jest lokalizacją przyjęć albo wydań w ustawieniach WMS magazynu."));
  // Deleting an id that has no row raises nothing.
  EXPECT_EQ(remove(999), U("(none)"));
  EXPECT_EQ(remove(free), U("(none)"));
  // Four locations were added and only R4 could be deleted, leaving three.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_lokalizacja")), 3);
}

TEST_F(WmsLocations, TheListSumsTheLedgerPerLocationLeavingBalancedProductsOut) {
  const int32_t t1 = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
  const int32_t t2 = FRows->AddProduct(FAlfa, QStringLiteral("T2"));
  const int32_t zone = FWmsRows->AddZone(FAlfa, 0, QStringLiteral("S"));
  // Code "B" lies in zone S, while code "A" below has no zone, so the list order and the empty
  // zone column can both be checked.
  const int32_t a = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("B"), zone);
  const int32_t b = FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("A"));
  // Per the expectations, this row is inactive. It is listed only when inactive locations are
  // asked for.
  FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("C"), 0, QString(), false);
  FWmsRows->AddMove(FAlfa, 0, t1, 0, a, C("5.5"));
  FWmsRows->AddMove(FAlfa, 0, t2, 0, a, C("1"));
  // T2's single unit moves from B to A, so T2 nets to zero at B and counts only at A. B is left
  // with T1's 5.5 and a product count of 1.
  FWmsRows->AddMove(FAlfa, 0, t2, a, b, C("1"), 3);
  // This quantity goes into warehouse FStore and must not show in warehouse 0's list.
  FWmsRows->AddMove(FAlfa, FStore, t1, 0, a, C("100"));
  auto list = [&](bool AInactive) {
    QStringList result;
    for (const TWmsLocation& location : FWms->GetLocations(FAlfa, 0, AInactive))
      result << location.Code + "|" + location.ZoneCode + "|" + AmountText(location.Quantity) + "|" +
                    QString::number(location.ProductCount);
    return result;
  };
  // Rows come back ordered by code, A before B, even though B was inserted first.
  EXPECT_EQ(list(false), QStringList({U("A||1|1"), U("B|S|5.5|1")}));
  // C has no moves, so its quantity and product count are both 0.
  EXPECT_EQ(list(true), QStringList({U("A||1|1"), U("B|S|5.5|1"), U("C||0|0")}));
}

} // namespace
