// Completion of the stocktakings of closed count sheets (step 2 of module "WmsSpis"), over sheets written
// as an older version closed them: stocktakings with only their differing lines and no count times.
#include "uWmsCountTestDatabase.h"

#include "db/uDbMigrations.h"
#include "db/uLogger.h"
#include "tests/support/uTestFolders.h"
#include "wms_tasks/uWmsCountCompletion.h"

namespace {

// Fixture for the completion step: SetUp books the stock of 2026-03-01, the helpers write
// stocktakings and sheets the old way, and Complete runs the step in a transaction; results are
// read back as pipe-joined rows.
class WmsCountCompletion : public TWmsCountDatabaseTest {
protected:
  void SetUp() override {
    TWmsCountDatabaseTest::SetUp();
    FCheese = FRows->AddProduct(FAlfa, QStringLiteral("Ser"), 1, C("7"));
    // Sets Mleko's catalogue purchase price to 3. It is used only when FIFO pricing is not
    // available, as in WithoutCountTimeColumns, where Chleb, left unset, gets 0.
    FConnection->ExecSQL(QStringLiteral("UPDATE towar SET cena_zakupu = 3 WHERE id = %1").arg(FMilk));
    // Book stock on 2026-03-01: Chleb 6 at 1.50, Mleko 4 at 2.50, Ser -1.
    Receipt(FBread, "6", "1.5");
    Receipt(FMilk, "4", "2.5");
    // Its single -1 line takes Ser below zero on the day, so completion must leave Ser out of
    // every stocktaking it fills.
    const int32_t issue = FRows->AddDocument(FAlfa, 2, QDate(2026, 3, 1));
    FRows->AddLine(issue, FCheese, C("-1"), C("7"));
  }

  // Reads last_insert_rowid() on the same connection straight after the statement, so ASql must be
  // a single INSERT.
  int32_t InsertRow(const QString& ASql) {
    FConnection->ExecSQL(ASql);
    return static_cast<int32_t>(Integer(QStringLiteral("SELECT last_insert_rowid()")));
  }
  void Receipt(int32_t AProductId, const char* AQuantity, const char* APrice) {
    const int32_t document = FRows->AddDocument(FAlfa, 3, QDate(2026, 3, 1));
    FRows->AddLine(document, AProductId, C(AQuantity), C(APrice));
  }
  // A closed stocktaking with the given (product, stock, counted) lines; its id.
  int32_t Inventory(int ASequence, const QList<std::tuple<int32_t, const char*, const char*>>& ALines,
                    bool AClosed = true, const char* ATimes = "NULL, NULL") {
    // ATimes is spliced raw as the spis_od, spis_do pair, so it must be two SQL literals, quoted
    // or NULL. The header always starts at version 3, so a completed one shows 4.
    const int32_t id = InsertRow(
        QStringLiteral("INSERT INTO inwentaryzacja (id_firma, rok, numer_kolejny, data, zamknieta, spis_od, spis_do, "
                       "wersja) VALUES (%1, 2026, %2, '2026-03-04 00:00:00.000', %3, %4, 3)")
            .arg(FAlfa)
            .arg(ASequence)
            .arg(AClosed ? 1 : 0)
            .arg(QString::fromLatin1(ATimes)));
    // Positions run from 1 in list order, and every line gets price 1. A line the step adds
    // therefore stands out by its FIFO price.
    int position = 0;
    for (const auto& [product, stock, counted] : ALines)
      FConnection->ExecSQL(QStringLiteral("INSERT INTO inwentaryzacja_pozycja (id_inwentaryzacja, kolejnosc, id_towar, "
                                          "stan, spisano, cena) VALUES (%1, %2, %3, %4, %5, 1)")
                               .arg(id)
                               .arg(++position)
                               .arg(product)
                               .arg(QString::fromLatin1(stock), QString::fromLatin1(counted)));
    return id;
  }
  // A closed sheet of A-01-01 (counted) and A-01-02 (not counted) with lines of the given products.
  int32_t Sheet(int ASequence, int AMode, int32_t AInventoryId, const QList<int32_t>& ACounted,
                const QList<int32_t>& AOther = {}) {
    // Jan creates the sheet at 08:00 and Ewa changes it at 17:00. With no timed operation these
    // two times become the stocktaking's count window. An AInventoryId of 0 leaves the sheet
    // unlinked.
    const int32_t id = InsertRow(
        U("INSERT INTO wms_spis (id_firma, id_magazyn, rok, numer_kolejny, data, zakres, zamkniety, tryb, "
          "id_inwentaryzacja, utworzyl, data_utworzenia, zmienil, data_modyfikacji, wersja) VALUES (%1, 0, 2026, %2, "
          "'2026-03-04 00:00:00.000', 'cały magazyn', 1, %3, %4, 'Jan', '2026-03-04 08:00:00.000', 'Ewa', "
          "'2026-03-04 17:00:00.000', 2)")
            .arg(FAlfa)
            .arg(ASequence)
            .arg(AMode)
            .arg(AInventoryId == 0 ? QStringLiteral("NULL") : QString::number(AInventoryId)));
    // A1 is marked counted and A2 is not. Only the products of a counted location are expected on
    // the completed stocktaking.
    FConnection->ExecSQL(QStringLiteral("INSERT INTO wms_spis_lokalizacja (id_wms_spis, id_wms_lokalizacja, kolejnosc, "
                                        "spisana) VALUES (%1, %2, 1, 1), (%1, %3, 2, 0)")
                             .arg(id)
                             .arg(FA1)
                             .arg(FA2));
    // Lines of the counted location get stan 1 and spisano NULL. Completion is expected to ignore
    // both and take stock and count from the book stock.
    for (const int32_t product : ACounted)
      FConnection->ExecSQL(QStringLiteral("INSERT INTO wms_spis_pozycja (id_wms_spis, id_wms_lokalizacja, id_towar, "
                                          "stan, spisano) VALUES (%1, %2, %3, 1, NULL)")
                               .arg(id)
                               .arg(FA1)
                               .arg(product));
    for (const int32_t product : AOther)
      FConnection->ExecSQL(QStringLiteral("INSERT INTO wms_spis_pozycja (id_wms_spis, id_wms_lokalizacja, id_towar, "
                                          "stan, spisano) VALUES (%1, %2, %3, 1, 1)")
                               .arg(id)
                               .arg(FA2)
                               .arg(product));
    return id;
  }
  // ATime is spliced raw, so it must be a quoted literal or NULL. NULL times are expected to be
  // ignored when the window is derived.
  void Operation(int32_t ASheetId, const char* AId, const char* ATime) {
    FConnection->ExecSQL(QStringLiteral("INSERT INTO wms_spis_operacja (id_wms_spis, id_operacji, ilosc, data) VALUES "
                                        "(%1, '%2', 1, %3)")
                             .arg(ASheetId)
                             .arg(QString::fromLatin1(AId), QString::fromLatin1(ATime)));
  }
  // Returns the step's counter of book-stock readings, which lets tests check that readings are
  // shared between sheets.
  int Complete() {
    int reads = 0;
    DbInTransaction(*FConnection, [&] { CompleteClosedCountInventories(*FConnection, &reads); });
    return reads;
  }
  // Product, position, stock, counted, price of a stocktaking.
  QStringList LinesOf(int32_t AInventoryId) const {
    return Rows(QStringLiteral("SELECT t.kod, p.kolejnosc, p.stan, p.spisano, p.cena FROM inwentaryzacja_pozycja p "
                               "INNER JOIN towar t ON t.id = p.id_towar WHERE p.id_inwentaryzacja = %1 ORDER BY "
                               "p.kolejnosc")
                    .arg(AInventoryId));
  }
  QStringList HeaderOf(int32_t AInventoryId) const {
    return Rows(QStringLiteral("SELECT spis_od, spis_do, wersja FROM inwentaryzacja WHERE id = %1").arg(AInventoryId));
  }
  // Every row the step may write.
  QStringList Everything() const {
    return Rows(QStringLiteral("SELECT * FROM inwentaryzacja")) + Rows(QStringLiteral("SELECT * FROM inwentaryzacja_pozycja")) +
           Rows(QStringLiteral("SELECT * FROM wms_spis"));
  }

  // Id of Ser, added in SetUp.
  int32_t FCheese = 0;
};

TEST_F(WmsCountCompletion, StepDescriptionAndColumnReads) {
  EXPECT_EQ(WmsCountCompletionStepDescription(),
            U("Magazyn WMS: spis lokalizacji - pełny arkusz i godziny spisu inwentaryzacji zamkniętych spisów (sekcja "
              "INW JPK_MAG (2))"));
  EXPECT_EQ(WmsCountColumnsSql(true, QStringLiteral("inwentaryzacja")),
            QStringLiteral("SELECT COLUMN_NAME AS name FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = :tabela"));
  EXPECT_EQ(WmsCountColumnsSql(false, QStringLiteral("inwentaryzacja")), QStringLiteral("PRAGMA table_info(inwentaryzacja)"));
  for (const char* name : {"inwentaryzacja); DROP TABLE towar; --", "", "1abc", "a b"})
    EXPECT_EQ(ErrorOf([&] { WmsCountColumnsSql(false, QString::fromLatin1(name)); }),
              U("EWmsError: Nieprawidłowa nazwa tabeli: %1.").arg(QString::fromLatin1(name)));
  // The name is matched without regard to case: SPIS_OD finds spis_od.
  EXPECT_TRUE(WmsCountColumnExists(*FConnection, QStringLiteral("inwentaryzacja"), QStringLiteral("SPIS_OD")));
  EXPECT_FALSE(WmsCountColumnExists(*FConnection, QStringLiteral("inwentaryzacja"), QStringLiteral("spis_x")));
}

TEST_F(WmsCountCompletion, BookModeSheetGetsTheFullSheetAndTimes) {
  const int32_t inventory = Inventory(1, {{FBread, "6", "5"}});
  // Chleb listed; Mleko missing; Ser negative on the day; Usluga in the uncounted location only.
  const int32_t sheet = Sheet(1, 1, inventory, {FBread, FMilk, FCheese}, {FService});
  Operation(sheet, "op-2", "'2026-03-04 11:15:00.000'");
  Operation(sheet, "op-1", "'2026-03-04 09:40:00.000'");
  Operation(sheet, "op-3", "NULL");
  EXPECT_EQ(Complete(), 1);
  EXPECT_EQ(LinesOf(inventory), QStringList({"Chleb|1|6|5|1", "Mleko|2|4|4|2.5"}));
  EXPECT_EQ(HeaderOf(inventory), QStringList({"2026-03-04 09:40:00.000|2026-03-04 11:15:00.000|4"}));
  // Run again: nothing more.
  const QStringList after = Everything();
  // A second run finds the times set and the lines complete, so it writes nothing.
  Complete();
  EXPECT_EQ(Everything(), after);
}

// The unlinked book-mode sheet gets a new stocktaking numbered 2, the next after 2026's number 1.
// Its header is taken from the sheet: Ewa and 17:00 as creator and modifier, and the window
// 08:00–17:00.
TEST_F(WmsCountCompletion, BookModeSheetWithoutStocktakingGetsOne) {
  Inventory(1, {{FBread, "1", "1"}});
  // Another year's numbers do not count.
  FConnection->ExecSQL(QStringLiteral("INSERT INTO inwentaryzacja (id_firma, rok, numer_kolejny, data, zamknieta, wersja) "
                                      "VALUES (%1, 2025, 9, '2025-12-31 00:00:00.000', 1, 1)")
                           .arg(FAlfa));
  const int32_t sheet = Sheet(4, 1, 0, {FMilk, FBread});
  Complete();
  // The new id is read back through the sheet's link, so a missing link fails here before the
  // header is checked.
  const int32_t made =
      static_cast<int32_t>(Integer(QStringLiteral("SELECT id_inwentaryzacja FROM wms_spis WHERE id = %1").arg(sheet)));
  ASSERT_NE(made, 0);
  EXPECT_EQ(Rows(QStringLiteral("SELECT rok, numer_kolejny, data, COALESCE(id_magazyn, 0), opis, zamknieta, utworzyl, "
                                "data_utworzenia, zmienil, data_modyfikacji, spis_od, spis_do, wersja FROM "
                                "inwentaryzacja WHERE id = %1")
                     .arg(made)),
            QStringList({U("2026|2|2026-03-04|0|Spis lokalizacji WMS SPL 4/2026 (cały magazyn)|1|Ewa|2026-03-04 "
                           "17:00:00.000|Ewa|2026-03-04 17:00:00.000|2026-03-04 08:00:00.000|2026-03-04 "
                           "17:00:00.000|2")}));
  // In ascending id order.
  EXPECT_EQ(LinesOf(made), QStringList({"Mleko|1|4|4|2.5", "Chleb|2|6|6|1.5"}));
}

// Nothing here needs lines, so Complete must report zero readings. The timed stocktaking keeps
// version 3, and the placement-mode one gets only its 08:00–17:00 window with version 4.
TEST_F(WmsCountCompletion, TimesAndSkippedSheets) {
  // Times already set stay, and nothing else changes: the version stays.
  const int32_t timed = Inventory(1, {{FBread, "6", "5"}}, true, "'2026-03-04 07:00:00.000', '2026-03-04 07:30:00.000'");
  Sheet(1, 1, timed, {FBread});
  // A placement-mode sheet gets only its times, though Mleko is not on its stocktaking.
  const int32_t placement = Inventory(2, {{FBread, "6", "7"}});
  Sheet(2, 2, placement, {FBread, FMilk});
  // An open stocktaking, and one that is gone: skipped.
  const int32_t open = Inventory(3, {{FBread, "6", "5"}}, false);
  Sheet(3, 1, open, {FBread, FMilk});
  const int32_t gone = Inventory(4, {});
  Sheet(4, 1, gone, {FBread, FMilk});
  // Foreign keys are switched off only for this delete, so the sheet is left pointing at a
  // stocktaking that no longer exists.
  FConnection->ExecSQL(QStringLiteral("PRAGMA foreign_keys = OFF"));
  FConnection->ExecSQL(QStringLiteral("DELETE FROM inwentaryzacja WHERE id = %1").arg(gone));
  FConnection->ExecSQL(QStringLiteral("PRAGMA foreign_keys = ON"));
  // A placement-mode sheet without stocktaking: untouched.
  Sheet(5, 2, 0, {FBread, FMilk});

  // Sheet rows are compared whole afterwards: no link is added to the unlinked placement-mode
  // sheet.
  const QStringList sheets = Rows(QStringLiteral("SELECT * FROM wms_spis"));
  EXPECT_EQ(Complete(), 0);
  EXPECT_EQ(HeaderOf(timed), QStringList({"2026-03-04 07:00:00.000|2026-03-04 07:30:00.000|3"}));
  EXPECT_EQ(HeaderOf(placement), QStringList({"2026-03-04 08:00:00.000|2026-03-04 17:00:00.000|4"}));
  EXPECT_EQ(LinesOf(placement), QStringList({"Chleb|1|6|7|1"}));
  EXPECT_EQ(HeaderOf(open), QStringList({"null|null|3"}));
  EXPECT_EQ(LinesOf(open), QStringList({"Chleb|1|6|5|1"}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM wms_spis")), sheets);
}

// All three sheets share firm, day and warehouse 0, so a single reading serves the two that lack
// lines. first gains Mleko 4 at 2.50, second gains Chleb 6 at 1.50, and full stays as written.
TEST_F(WmsCountCompletion, OneBookStockReadingPerFirmDayAndWarehouse) {
  const int32_t first = Inventory(1, {{FBread, "6", "5"}});
  Sheet(1, 1, first, {FBread, FMilk});
  const int32_t second = Inventory(2, {{FMilk, "4", "3"}});
  Sheet(2, 1, second, {FBread, FMilk});
  // Every product on its stocktaking: no reading needed.
  const int32_t full = Inventory(3, {{FBread, "6", "5"}, {FMilk, "4", "4"}});
  Sheet(3, 1, full, {FBread, FMilk});
  EXPECT_EQ(Complete(), 1);
  EXPECT_EQ(LinesOf(first), QStringList({"Chleb|1|6|5|1", "Mleko|2|4|4|2.5"}));
  EXPECT_EQ(LinesOf(second), QStringList({"Mleko|1|4|3|1", "Chleb|2|6|6|1.5"}));
  EXPECT_EQ(LinesOf(full), QStringList({"Chleb|1|6|5|1", "Mleko|2|4|4|1"}));
}

// With both time columns dropped, the step must find them missing and fill only lines and version.
// FIFO is unavailable here, so catalogue prices are used and one warning is logged per product.
// Ser, being negative, is neither added nor logged, hence the count of 2.
TEST_F(WmsCountCompletion, WithoutCountTimeColumns) {
  FConnection->ExecSQL(QStringLiteral("ALTER TABLE inwentaryzacja DROP COLUMN spis_od"));
  FConnection->ExecSQL(QStringLiteral("ALTER TABLE inwentaryzacja DROP COLUMN spis_do"));
  TTestFolder folder;
  TLogOptions options;
  options.FilePath = folder.File(QStringLiteral("varenta.log"));
  // A no-op pause, so the logger never waits during the test.
  options.Pause = [](int) {};
  SetLogOptions(options);
  const int32_t inventory =
      InsertRow(QStringLiteral("INSERT INTO inwentaryzacja (id_firma, rok, numer_kolejny, data, zamknieta, wersja) VALUES "
                               "(%1, 2026, 1, '2026-03-04 00:00:00.000', 1, 3)")
                    .arg(FAlfa));
  const int32_t sheet = Sheet(1, 1, inventory, {FBread, FMilk, FCheese});
  Operation(sheet, "op-1", "'2026-03-04 09:40:00.000'");
  Complete();
  const QString log = QString::fromUtf8(TTestFolder::Read(options.FilePath));
  // The default log options are restored once the file has been read.
  SetLogOptions(TLogOptions());
  // Catalogue prices: Chleb 0, Mleko 3.
  EXPECT_EQ(LinesOf(inventory), QStringList({"Mleko|1|4|4|3", "Chleb|2|6|6|0"}));
  EXPECT_EQ(Integer(QStringLiteral("SELECT wersja FROM inwentaryzacja WHERE id = %1").arg(inventory)), 4);
  for (const int32_t product : {FBread, FMilk})
    EXPECT_TRUE(log.contains(U("Spis SPL 1/2026: towar %1 bez wyceny FIFO na dzień spisu - cena zakupu z kartoteki w "
                               "pozycji inwentaryzacji.")
                                 .arg(product)))
        << log.toStdString();
  EXPECT_EQ(log.count(U("bez wyceny FIFO")), 2);
}

// Deleting the module's version-2 row makes it look as if at version 1. MigrateModule, run on a
// fresh connection, then runs the step and writes the row again, leaving versions 1 and 2.
TEST_F(WmsCountCompletion, TheMigrationStep) {
  // A database without closed sheets is not changed.
  const QStringList before = Everything();
  Complete();
  EXPECT_EQ(Everything(), before);

  // The module brought from version 1 runs the step once.
  const int32_t inventory = Inventory(1, {{FBread, "6", "5"}});
  Sheet(1, 1, inventory, {FBread, FMilk});
  FConnection->ExecSQL(QStringLiteral("DELETE FROM wersja_bazy WHERE modul = 'WmsSpis' AND wersja = 2"));
  {
    // The connection is scoped to this block, so it is released before the checks read through
    // FConnection.
    auto connection = Open();
    QString error;
    EXPECT_TRUE(TDbMigrator::Global().MigrateModule(*connection, WmsCountModuleName, error)) << error.toStdString();
  }
  EXPECT_EQ(LinesOf(inventory), QStringList({"Chleb|1|6|5|1", "Mleko|2|4|4|2.5"}));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM wersja_bazy WHERE modul = 'WmsSpis'")), 2);
}

} // namespace
