// The count repository: construction, module "WmsSpis", what is stored as NULL, and count sheets
// (reading, the scope, creating with the snapshot and blocks, numbering, saving, deleting).
#include "uWmsCountTestDatabase.h"

#include "db/uDbMigrations.h"
#include "tests/support/uTestStatements.h"

#include <QFile>

#include <cstring>

#include <memory>
#include <vector>

namespace {

using WmsCountRepository = TWmsCountDatabaseTest;

QStringList Golden(const char* AName) { return GoldenLines(VARENTA_WMS_TASKS_TEST_DIR, AName); }

// Version 1 of the schema must match each provider's golden file line for line, so any change to
// the generated statements needs the golden file changed with it. For SQLite, version 2 yields no
// statements at all.
TEST(WmsCountSchema, StatementsOfBothDialects) {
  // Each pair is a provider name and its golden file. The statements come from a test database
  // built from the provider name alone.
  for (const auto& [provider, file] :
       {std::pair{"SQL Server", "wms_count_schema_sqlserver.txt"}, std::pair{"SQLite", "wms_count_schema_sqlite.txt"}})
    EXPECT_EQ(WmsCountSchemaStatements(*UnconnectedTestDatabase(provider), 1).join(u'\n').toStdString(),
              Golden(file).join(u'\n').toStdString());
  EXPECT_TRUE(WmsCountSchemaStatements(*UnconnectedTestDatabase("SQLite"), 2).isEmpty());
}

TEST_F(WmsCountRepository, ConstructionAndTheModule) {
  // A null WMS repository is refused in the constructor with EArgumentNilException.
  EXPECT_EQ(ErrorOf([] { TWmsCountRepository counts(nullptr); }),
            U("EArgumentNilException: Spis lokalizacji wymaga repozytorium WMS."));
  EXPECT_TRUE(FCounts->SchemaExists());
  EXPECT_FALSE(FCounts->IsSqlServer());
  EXPECT_EQ(&FCounts->Wms(), FWms.get());
  // Module WmsSpis has both versions recorded in wersja_bazy, each with its description.
  EXPECT_EQ(Rows(QStringLiteral("SELECT wersja, opis FROM wersja_bazy WHERE modul = 'WmsSpis'")),
            QStringList({U("1|Magazyn WMS: spis lokalizacji - arkusze, lokalizacje i pozycje spisu, operacje terminala"),
                         U("2|Magazyn WMS: spis lokalizacji - pełny arkusz i godziny spisu inwentaryzacji zamkniętych "
                           "spisów (sekcja INW JPK_MAG (2))")}));
  // SQLite changes schema_version on every schema change. An equal value after a second
  // CreateSchema shows that it altered nothing on an existing schema.
  const int64_t schemaVersion = Integer(QStringLiteral("PRAGMA schema_version"));
  FCounts->CreateSchema();
  EXPECT_EQ(Integer(QStringLiteral("PRAGMA schema_version")), schemaVersion);
  TDbMigrator migrator;
  RegisterWmsCountMigrationSteps(migrator);
  // Registering the steps twice still gives 2 steps, not 4, so a repeated registration adds
  // nothing.
  RegisterWmsCountMigrationSteps(migrator);
  EXPECT_EQ(migrator.Count(), 2);
}

TEST_F(WmsCountRepository, BlanksAndTheMainWarehouseAsStored) {
  Put(FA1, FBread, "2");
  const TWmsCountSheet sheet = Create(false, {FA1});
  // The header row stores the empty description and the missing stocktaking link as NULL. The
  // creator goes into both utworzyl and zmienil, wersja starts at 1, and the first sheet of 2026
  // gets numer_kolejny 1.
  EXPECT_EQ(Rows(QStringLiteral("SELECT id_magazyn, rok, numer_kolejny, data, opis, slepy, blokada, zamkniety, tryb, "
                                "pw_nadwyzki, id_inwentaryzacja, utworzyl, zmienil, wersja FROM wms_spis")),
            QStringList({QStringLiteral("0|2026|1|2026-03-04|null|1|0|0|1|0|null|Jan|Jan|1")}));
  // The snapshot line of a product without batches: NULL batch, expiry and count.
  int32_t added = 0;
  FCounts->InTransaction([&] {
    // The batch of three spaces and the null expiry are stored as NULL. Because the flag is false,
    // spisano is NULL too. The returned id is the new row's id, as the MAX(id) check shows.
    added = FCounts->InsertCountLine(sheet, FA1, FMilk, QStringLiteral("   "), QDate(), C("0"), C("0"), false);
  });
  EXPECT_EQ(Integer(QStringLiteral("SELECT MAX(id) FROM wms_spis_pozycja")), added);
  EXPECT_EQ(
      Rows(QStringLiteral("SELECT id_towar, partia, data_waznosci, stan, spisano FROM wms_spis_pozycja ORDER BY id")),
      QStringList(
          {QStringLiteral("%1|null|null|2|null").arg(FBread), QStringLiteral("%1|null|null|0|null").arg(FMilk)}));
  // With the flag true the count 12.5 is written to spisano. With it false (next call) spisano
  // returns to NULL, so both lines are uncounted again and the count is 2.
  FCounts->InTransaction([&] { FCounts->UpdateCountLine(added, C("0"), C("12.5"), true); });
  EXPECT_EQ(Amount(QStringLiteral("SELECT spisano FROM wms_spis_pozycja WHERE id = %1").arg(added)), C("12.5"));
  FCounts->InTransaction([&] { FCounts->UpdateCountLine(added, C("0"), C("12.5"), false); });
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis_pozycja WHERE spisano IS NULL")), 2);
  // The block reason is "spis " followed by the sheet number.
  EXPECT_EQ(FCounts->CountBlockReason(sheet), QStringLiteral("spis SPL 1/2026"));
}

TEST_F(WmsCountRepository, ASheetTakesTheScopeWithTheLocatedStockOfNow) {
  const QDate expiry(2027, 5, 31);
  // The batch " L1 " is stored trimmed, and it shows as L1 in the lines below.
  Put(FA1, FMilk, "5", QStringLiteral(" L1 "), expiry);
  Put(FA1, FMilk, "3", QStringLiteral("L2"));
  Put(FA1, FBread, "2");
  Put(FA2, FBread, "-1"); // a negative row is counted too
  Put(FB1, FBread, "4");
  // Plus 4 and minus 4 on B-01-01 sum to zero, so that location gets no line, though it still
  // counts among the 5 locations.
  Put(FB1, FBread, "-4"); // nothing left: no line
  // Stock in the FStore warehouse stays out of a sheet for the main warehouse.
  Put(FStoreA1, FBread, "9", QString(), QDate(), FStore);
  // FNow is the clock the repository reads, so CreatedAt equals it.
  FNow = QDateTime(QDate(2026, 3, 4), QTime(11, 0));
  TWmsCountSheet sheet = NewSheet();
  sheet.Date = QDate(2026, 3, 5);
  sheet.Description = QStringLiteral("  Regał A  ");
  sheet.Blind = false;
  sheet.BlockLocations = true;
  TWmsCountScope scope;
  // An empty scope takes every active location of the warehouse, described as "cały magazyn".
  FCounts->CreateSheet(sheet, scope, QStringLiteral("Jan"));

  EXPECT_EQ(CountSheetNumber(sheet), QStringLiteral("SPL 1/2026"));
  EXPECT_EQ(sheet.Scope, U("cały magazyn"));
  EXPECT_EQ(sheet.Description, U("Regał A"));
  EXPECT_EQ(sheet.WarehouseName, U("Magazyn główny"));
  EXPECT_FALSE(sheet.Blind);
  EXPECT_TRUE(sheet.BlockLocations);
  EXPECT_EQ(sheet.CreatedAt, FNow);
  EXPECT_EQ(sheet.Version, 1);
  // 5 locations and 4 lines: three in A-01-01 and one (the negative row) in A-01-02.
  EXPECT_EQ(sheet.LocationCount, 5);
  EXPECT_EQ(sheet.LineCount, 4);
  QStringList locations;
  for (const TWmsCountLocation& l : sheet.Locations)
    locations << QStringLiteral("%1 %2 %3 %4").arg(l.Position).arg(l.LocationCode, l.ZoneName).arg(l.PickOrder);
  // Position runs 1 to 5, while pick order keeps its own values (6 for Z-01). Z-01 has no zone
  // name.
  EXPECT_EQ(locations, QStringList({"1 A-01-01 A 1", "2 A-01-02 A 2", "3 A-02-01 A 3", "4 B-01-01 B 4", "5 Z-01  6"}));
  QStringList lines;
  for (const TWmsCountLine& l : sheet.Lines)
    lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                 .arg(l.LocationCode, l.ProductCode, l.Batch, l.Expiry.toString(Qt::ISODate), AmountText(l.WmsQuantity))
                 .arg(l.IsCounted);
  // In A-01-01, Chleb comes before Mleko. Within Mleko, batch L2 without expiry precedes L1 with
  // one. No line is counted yet.
  EXPECT_EQ(lines, QStringList({"A-01-01 Chleb   2 0", "A-01-01 Mleko L2  3 0", "A-01-01 Mleko L1 2027-05-31 5 0",
                                "A-01-02 Chleb   -1 0"}));

  // Blocked with the sheet's reason, except the location blocked already, which keeps its own.
  EXPECT_EQ(
      Rows(QStringLiteral("SELECT l.kod, l.zablokowana, l.powod_blokady, sl.zablokowana FROM wms_spis_lokalizacja "
                          "sl JOIN wms_lokalizacja l ON l.id = sl.id_wms_lokalizacja ORDER BY sl.kolejnosc")),
      QStringList({"A-01-01|1|spis SPL 1/2026|1", "A-01-02|1|spis SPL 1/2026|1", "A-02-01|1|spis SPL 1/2026|1",
                   "B-01-01|1|spis SPL 1/2026|1", "Z-01|1|remont|0"}));
}

TEST_F(WmsCountRepository, ScopesRefusalsAndNumbers) {
  struct TCase {
    TWmsCountScope Scope;
    QStringList Codes;
  };
  // Listed ids override the zone and rack filters. Zone A and rack Q are ignored, and the two
  // listed locations come back sorted by code.
  TWmsCountScope listed;
  listed.LocationIds = {FB1, FA2};
  listed.ZoneId = FZoneA;
  listed.Rack = QStringLiteral("Q");
  TWmsCountScope lower;
  // CodeFrom is trimmed and matched regardless of case. The range starts at A-01-02 inclusive.
  lower.CodeFrom = QStringLiteral(" a-01-02");
  TWmsCountScope rack;
  // Rack "a" matches the A locations regardless of case, and CodeTo A-01-02 is inclusive.
  rack.Rack = QStringLiteral("a");
  rack.CodeTo = QStringLiteral("A-01-02");
  // X-01 appears only here. It was absent from the whole-warehouse scope above, so IncludeInactive
  // brings it in. ZoneId 0 does not restrict by zone, since Z-01 without a zone is included.
  TWmsCountScope inactive;
  inactive.ZoneId = 0;
  inactive.CodeFrom = QStringLiteral("X");
  inactive.IncludeInactive = true;
  TWmsCountScope zone;
  zone.ZoneId = FZoneB;
  for (const TCase& c :
       {TCase{listed, {"A-01-02", "B-01-01"}}, TCase{lower, {"A-01-02", "A-02-01", "B-01-01", "Z-01"}},
        TCase{rack, {"A-01-01", "A-01-02"}}, TCase{inactive, {"X-01", "Z-01"}}, TCase{zone, {"B-01-01"}}}) {
    QStringList codes;
    // The scope is resolved for firm FAlfa in warehouse 0.
    for (const TWmsLocation& location : FCounts->ScopeLocations(FAlfa, 0, c.Scope)) codes << location.Code;
    EXPECT_EQ(codes, c.Codes);
  }

  // Refusals, none of which stores anything.
  struct TRefusal {
    QDate Date;
    int32_t WarehouseId;
    QString CodeFrom;
    QString Message;
  };
  for (const TRefusal& r :
       {TRefusal{QDate(), 0, QString(), U("EWmsError: Podaj dzień spisu.")},
        TRefusal{QDate(2100, 1, 1), 0, QString(), U("EWmsError: Dzień spisu jest nieprawidłowy.")},
        TRefusal{QDate(2026, 3, 4), FStore, QString(),
                 U("EWmsError: WMS nie jest włączony w tym magazynie - spis lokalizacji wymaga WMS.")},
        TRefusal{QDate(2026, 3, 4), 0, QStringLiteral("ZZ"),
                 U("EWmsError: Zakres spisu nie obejmuje żadnej lokalizacji - zmień strefę, regał albo adresy.")}}) {
    TWmsCountSheet sheet = NewSheet(r.WarehouseId);
    sheet.Date = r.Date;
    TWmsCountScope scope;
    scope.CodeFrom = r.CodeFrom;
    EXPECT_EQ(ErrorOf([&] { FCounts->CreateSheet(sheet, scope, QStringLiteral("Jan")); }), r.Message);
  }
  // Every refusal happens before any insert, so no header row remains.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis")), 0);

  // Numbers per firm and year; the scope text is cut to 200 characters.
  TWmsCountScope wide;
  // "A" plus 250 dashes makes the scope text "adresy A---..." longer than 200 characters, and it
  // is cut to exactly 200.
  wide.CodeFrom = QStringLiteral("A") + QString(250, u'-');
  QStringList numbers;
  // Numbers run per year in creation order, not by date. 2026-01-05 gets 1, 2026-12-31 gets 2,
  // 2027-01-01 gets 1 of 2027, and 2026-02-01, created last, gets 3 of 2026.
  for (const QDate& day : {QDate(2026, 1, 5), QDate(2026, 12, 31), QDate(2027, 1, 1), QDate(2026, 2, 1)}) {
    TWmsCountSheet sheet = NewSheet();
    sheet.Date = day;
    FCounts->CreateSheet(sheet, wide, QStringLiteral("Jan"));
    numbers << CountSheetNumber(sheet);
    EXPECT_EQ(sheet.Scope.size(), 200);
    EXPECT_TRUE(sheet.Scope.startsWith(QStringLiteral("adresy A---")));
  }
  EXPECT_EQ(numbers, QStringList({"SPL 1/2026", "SPL 2/2026", "SPL 1/2027", "SPL 3/2026"}));
}

TEST_F(WmsCountRepository, ReadingTheLists) {
  // Enabling WMS settings for FStore lets a sheet be created there.
  FWmsRows->AddSettings(FAlfa, FStore, true);
  const TWmsCountSheet first = Create(false, {FA1, FA2});
  TWmsCountSheet other = NewSheet(FStore);
  other.Date = QDate(2026, 3, 6);
  FCounts->CreateSheet(other, TWmsCountScope(), QStringLiteral("Ewa"));
  const TWmsCountSheet closed = Create(false, {FA3});
  Close(closed.Id);
  // Marking FA2 counted on the first sheet gives it 2 locations with 1 counted.
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_spis_lokalizacja SET spisana = 1 WHERE id_wms_spis = %1 AND "
                                      "id_wms_lokalizacja = %2")
                           .arg(first.Id)
                           .arg(FA2));
  // Each entry shows the number, warehouse name and locations/counted locations, plus " +" when
  // locations were loaded. No list entry has it, so list reads leave Locations empty.
  const auto numbers = [](const TWmsCountSheets& ASheets) {
    QStringList result;
    for (const TWmsCountSheet& sheet : ASheets)
      result << CountSheetNumber(sheet) + u' ' + sheet.WarehouseName + u' ' + QString::number(sheet.LocationCount) +
                    u'/' + QString::number(sheet.CountedLocationCount) + (sheet.Locations.isEmpty() ? "" : " +");
    return result;
  };
  // Warehouse -1 lists sheets of every warehouse, highest number first. M2 is FStore's sheet.
  EXPECT_EQ(numbers(FCounts->GetSheets(FAlfa, -1)),
            QStringList({"SPL 2/2026 M2 1/0", U("SPL 3/2026 Magazyn główny 1/0"), U("SPL 1/2026 Magazyn główny 2/1")}));
  // Warehouse 0 limits the list to the main warehouse.
  EXPECT_EQ(numbers(FCounts->GetSheets(FAlfa, 0)),
            QStringList({U("SPL 3/2026 Magazyn główny 1/0"), U("SPL 1/2026 Magazyn główny 2/1")}));
  // OpenSheets leaves out the closed SPL 3/2026.
  EXPECT_EQ(numbers(FCounts->OpenSheets(FAlfa, 0)), QStringList({U("SPL 1/2026 Magazyn główny 2/1")}));
  EXPECT_TRUE(FCounts->GetSheets(FBeta, -1).isEmpty());

  TWmsCountSheet found;
  // FindSheet loads the locations. The second is FA2, counted above.
  ASSERT_TRUE(FCounts->FindSheet(first.Id, found));
  EXPECT_EQ(found.Locations.size(), 2);
  EXPECT_TRUE(found.Locations[1].Counted);
  // A missing id returns false and resets the output sheet, so Id is 0 again.
  EXPECT_FALSE(FCounts->FindSheet(999, found));
  EXPECT_EQ(found.Id, 0);
  EXPECT_EQ(ErrorOf([&] { FCounts->RequireSheet(999); }),
            U("EWmsError: Nie znaleziono spisu lokalizacji - mógł zostać usunięty."));

  // A location deleted since shows the code stored on the sheet.
  FConnection->ExecSQL(QStringLiteral("DELETE FROM wms_lokalizacja WHERE id = %1").arg(FA3));
  // With the location row deleted, the code stored on the sheet is shown, and pick order falls
  // back to 0.
  ASSERT_TRUE(FCounts->FindSheet(closed.Id, found));
  EXPECT_EQ(found.Locations[0].LocationCode, QStringLiteral("A-02-01"));
  EXPECT_EQ(found.Locations[0].PickOrder, 0);
  EXPECT_EQ(CountSheetStatusText(found), U("zamknięty - różnice księgowane"));
}

TEST_F(WmsCountRepository, SavingTheHeader) {
  TWmsCountSheet sheet = Create();
  // The copy keeps version 1 for the conflict check below.
  TWmsCountSheet stale = sheet;
  sheet.Date = QDate(2027, 1, 2);
  sheet.Description = QStringLiteral("  po zmianie ");
  // Blind is not saved, and after the save the sheet is read back with the stored value true.
  sheet.Blind = false; // not stored
  FNow = FNow.addSecs(60);
  // The save trims the description, raises the version from 1 to 2, and stamps ModifiedBy and
  // ModifiedAt. The number stays SPL 1/2026 even though the date moved to 2027.
  FCounts->SaveSheet(sheet, QStringLiteral("Ewa"));
  EXPECT_EQ(sheet.Date, QDate(2027, 1, 2));
  EXPECT_EQ(sheet.Description, QStringLiteral("po zmianie"));
  EXPECT_EQ(CountSheetNumber(sheet), QStringLiteral("SPL 1/2026"));
  EXPECT_TRUE(sheet.Blind);
  EXPECT_EQ(sheet.Version, 2);
  EXPECT_EQ(sheet.ModifiedBy, QStringLiteral("Ewa"));
  EXPECT_EQ(sheet.ModifiedAt, FNow);
  EXPECT_EQ(sheet.LocationCount, 5);

  stale.Description = QStringLiteral("stara kopia");
  // The stale copy still has version 1 while the stored row has 2, so the save is refused as a
  // conflict.
  EXPECT_EQ(ErrorOf([&] { FCounts->SaveSheet(stale, QStringLiteral("Jan")); }),
            U("EWmsConflictError: Spis SPL 1/2026 zmienił w międzyczasie inny użytkownik - otwórz go ponownie."));
  // 501 characters exceed the 500-character limit on the description.
  sheet.Description = QString(501, u'x');
  EXPECT_EQ(ErrorOf([&] { FCounts->SaveSheet(sheet, QStringLiteral("Jan")); }),
            U("EWmsError: Opis spisu może mieć najwyżej 500 znaków."));
  Close(sheet.Id);
  sheet.Description = QStringLiteral("zamknięty");
  EXPECT_EQ(ErrorOf([&] { FCounts->SaveSheet(sheet, QStringLiteral("Jan")); }),
            U("EWmsError: Spis SPL 1/2026 jest zamknięty - bez zmian."));
  // The refused saves left the stored description and date as the first save wrote them.
  EXPECT_EQ(Rows(QStringLiteral("SELECT opis, data FROM wms_spis")), QStringList({"po zmianie|2027-01-02"}));
  sheet.Id = 999;
  EXPECT_EQ(ErrorOf([&] { FCounts->SaveSheet(sheet, QStringLiteral("Jan")); }),
            U("EWmsError: Nie znaleziono spisu lokalizacji - mógł zostać usunięty."));
}

TEST_F(WmsCountRepository, DeletingReleasesOnlyItsOwnBlocks) {
  Put(FA1, FBread, "2");
  // A-01-01, A-01-02 and A-02-01 get blocked with this sheet's reason. Z-01 was blocked already
  // for "remont".
  const TWmsCountSheet sheet = Create(true, {FA1, FA2, FA3, FZ1});
  const TWmsCountSheet kept = Create(false, {FB1});
  Count(sheet.Id, FA1, FBread, "1");
  // The registered scan adds a wms_spis_operacja row that the deletion must also remove.
  TWmsCountScan scan;
  scan.SheetId = sheet.Id;
  scan.LocationId = FA2;
  scan.ProductId = FBread;
  scan.OperationId = QStringLiteral("T1-1");
  FCounts->RegisterScan(scan, QStringLiteral("Jan"));
  // An operator changed the reason of A-01-02 and unblocked A-02-01 by hand.
  FWms->SetLocationBlocked(FA2, true, QStringLiteral("uszkodzony regał"), QStringLiteral("Ewa"));
  FWms->SetLocationBlocked(FA3, false, QString(), QStringLiteral("Ewa"));
  // The number of stock moves is taken now. It is equal after deletion, so deleting writes no
  // moves.
  const int64_t moves = Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch"));

  // Only locations still blocked with this sheet's own reason are released. A-01-01 is unblocked,
  // A-01-02 keeps the operator's reason, A-02-01 was freed by hand, and Z-01 stays blocked for
  // "remont".
  FCounts->DeleteSheet(sheet.Id, QStringLiteral("Jan"));
  EXPECT_EQ(
      Rows(QStringLiteral("SELECT kod, zablokowana, powod_blokady FROM wms_lokalizacja WHERE id IN (%1, %2, %3, %4) "
                          "ORDER BY kod")
               .arg(FA1)
               .arg(FA2)
               .arg(FA3)
               .arg(FZ1)),
      QStringList({"A-01-01|0|null", U("A-01-02|1|uszkodzony regał"), "A-02-01|0|null", "Z-01|1|remont"}));
  // The child tables are keyed by id_wms_spis and wms_spis by id. strcmp is nonzero for every
  // child table, which selects id_wms_spis.
  for (const char* table : {"wms_spis_operacja", "wms_spis_pozycja", "wms_spis_lokalizacja", "wms_spis"})
    EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3")
                          .arg(QString::fromLatin1(table),
                               QString::fromLatin1(strcmp(table, "wms_spis") ? "id_wms_spis" : "id"))
                          .arg(sheet.Id)),
              0)
        << table;
  // Only this sheet is deleted, and the other sheet's header remains.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis")), 1);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch")), moves);

  // Deleting an unknown id is not an error.
  EXPECT_NO_THROW(FCounts->DeleteSheet(999, QStringLiteral("Jan")));
  Close(kept.Id);
  EXPECT_EQ(ErrorOf([&] { FCounts->DeleteSheet(kept.Id, QStringLiteral("Jan")); }),
            U("EWmsError: Spis SPL 2/2026 jest zamknięty - bez zmian."));
  // The refused deletion of the closed sheet kept its single location row.
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis_lokalizacja")), 1);
}

} // namespace
