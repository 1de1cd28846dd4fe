// The plan of a count sheet and its closing: corrections against the ledger, book differences by mode,
// the stocktaking with its PW and RW, the moves tied to the documents, the lines, blocks and header, and
// two workstations closing one sheet at once.
#include "uWmsCountTestDatabase.h"

#include "stock/uStockInventoryRepository.h"

#include <functional>
#include <latch>
#include <random>
#include <thread>

namespace {

// Fixture over the count test database. FA1, FA2 and FA3 are the locations the messages call
// A-01-01, A-01-02 and A-02-01, and FBread and FMilk are Chleb and Mleko. The helpers book ledger
// stock, mark and close sheets, and read results back as "|"-joined text rows.
class WmsCountClosing : public TWmsCountDatabaseTest {
protected:
  // Book stock of the main warehouse: a PZ (or an RW for a negative quantity) before the count day.
  void Book(int32_t AProductId, const char* AQuantity, const QString& ABatch = QString()) {
    // Kind 3 for a positive quantity, otherwise kind 2 with the signed quantity on the line. An
    // amount of "0" therefore books a zero RW line.
    const Currency quantity = C(AQuantity);
    const int32_t document = FRows->AddDocument(FAlfa, quantity.Sign() > 0 ? 3 : 2, QDate(2026, 3, 1));
    TTestStockLine line;
    line.ProductId = AProductId;
    line.Quantity = quantity;
    line.Price = C("2");
    line.Batch = ABatch;
    FRows->AddLine(document, line);
  }
  // Marks the location as counted in whole. Only marked locations yield differences, and stock in
  // a marked location that was never counted counts as 0.
  void Mark(int32_t ASheetId, int32_t ALocationId) {
    FCounts->SetLocationCounted(ASheetId, ALocationId, true, QStringLiteral("Jan"));
  }
  // Plan only reads: PlanCases checks that total_changes() is the same before and after it.
  TWmsCountPlan PlanOf(int32_t ASheetId, TWmsCountMode AMode, bool AExcess = false) const {
    return FCounts->Plan(ASheetId, AMode, AExcess);
  }
  // Closes as Ewa, the name the closed header records as its modifier.
  TWmsCountResult CloseOf(int32_t ASheetId, TWmsCountMode AMode, bool AExcess = false) {
    return FCounts->CloseSheet(ASheetId, AMode, AExcess, QStringLiteral("Ewa"));
  }

  // "code batch: located -> counted" per correction.
  static QStringList Corrections(const TWmsCountPlan& APlan) {
    // An empty batch leaves a blank before the colon, as in "A-01-01 Chleb : 5 -> 0".
    QStringList rows;
    for (const TWmsCountCorrection& c : APlan.Corrections)
      rows << QStringLiteral("%1 %2 %3: %4 -> %5")
                  .arg(c.LocationCode, c.ProductCode, c.Batch, WmsQuantityText(c.WmsQuantity), WmsQuantityText(c.Counted));
    return rows;
  }
  // "code D U B" per book item.
  static QStringList BookItems(const TWmsCountPlan& APlan) {
    // D is the located difference and U the unlocated stock, that is book stock less all located
    // stock of the product. B is the difference booked to the ledger.
    QStringList rows;
    for (const TWmsCountBookItem& b : APlan.Book)
      rows << QStringLiteral("%1 D=%2 U=%3 B=%4")
                  .arg(b.ProductCode, WmsQuantityText(b.LocatedDifference), WmsQuantityText(b.Unlocated),
                       WmsQuantityText(b.BookDifference));
    return rows;
  }
  // The count moves: kind, from, to, product, batch, quantity, document kind (or "-").
  QStringList Moves() const {
    // Only moves whose remark starts with "Spis" are kept, which are the ones closing writes with
    // the sheet number. A "-" stands for a missing location or document.
    return Rows(QStringLiteral(
        "SELECT r.rodzaj, COALESCE(lz.kod, '-'), COALESCE(ld.kod, '-'), t.kod, COALESCE(r.partia, ''), r.ilosc, "
        "COALESCE(d.rodzaj, '-'), r.uwagi FROM wms_ruch r INNER JOIN towar t ON t.id = r.id_towar LEFT JOIN "
        "wms_lokalizacja lz ON lz.id = r.id_wms_lokalizacja_z LEFT JOIN wms_lokalizacja ld ON ld.id = "
        "r.id_wms_lokalizacja_do LEFT JOIN magazyn_dokument d ON d.id = r.id_magazyn_dokument WHERE r.uwagi LIKE "
        "'Spis%' ORDER BY r.id"));
  }
  // Stocktaking lines: product, stock, counted.
  QStringList InventoryLines() const {
    return Rows(QStringLiteral("SELECT t.kod, p.stan, p.spisano FROM inwentaryzacja_pozycja p INNER JOIN towar t ON "
                               "t.id = p.id_towar ORDER BY p.kolejnosc"));
  }
  // Warehouse documents of stocktakings: kind, product, quantity, batch.
  QStringList DocumentLines() const {
    // Source 6 selects documents written by stocktakings, and ordering by kind lists PW (1) before
    // RW (2).
    return Rows(QStringLiteral("SELECT d.rodzaj, t.kod, p.ilosc, COALESCE(p.partia, '') FROM magazyn_pozycja p INNER "
                               "JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument INNER JOIN towar t ON t.id = "
                               "p.id_towar WHERE d.zrodlo = 6 ORDER BY d.rodzaj, p.id"));
  }
  // SQLite's total_changes() counts the rows changed on this connection since it was opened.
  int64_t Changes() const { return Integer(QStringLiteral("SELECT total_changes()")); }

  // Back to the fixture's locations without stock, sheets, stocktakings or documents.
  void Reset() {
    // Tables are emptied with dependent rows before the rows they refer to, for example lines
    // before documents and sheet lines before sheets.
    for (const char* table :
         {"wms_spis_operacja", "wms_spis_pozycja", "wms_spis_lokalizacja", "wms_spis", "wms_ruch",
          "inwentaryzacja_pozycja", "inwentaryzacja", "magazyn_rozchod_partii", "magazyn_fifo", "magazyn_partia",
          "magazyn_pozycja", "magazyn_dokument"})
      FConnection->ExecSQL(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
    // Unblocks every location except FZ1, which keeps the state the fixture gave it.
    FConnection->ExecSQL(QStringLiteral("UPDATE wms_lokalizacja SET zablokowana = 0, powod_blokady = NULL WHERE id <> %1")
                             .arg(FZ1));
  }
};

// Kinds as stored: 1 put-away, 6 count gain, 7 count loss; documents 1 PW, 2 RW.

TEST_F(WmsCountClosing, PlanCases) {
  // Each case starts from 5 Chleb in A-01-01 and 5 Mleko of batch L1 in A-02-01, with no book
  // stock and a sheet over A-01-01 and A-01-02.
  struct TCase {
    const char* Name;
    std::function<void(int32_t)> Setup; // on a sheet of A-01-01 and A-01-02
    TWmsCountMode Mode;
    bool Excess;
    QStringList Corrections;
    QStringList Book;
    QStringList Warnings;
  };
  // Expected whenever no location is marked, whatever was counted.
  const QString noCounted = U("Żadna lokalizacja nie jest oznaczona jako spisana - różnice liczy się tylko w "
                              "spisanych lokalizacjach.");
  // Placement mode without the excess option leaves the gain above the unlocated stock
  // unexplained. The quantity is 8 - 3 = 5 when U is 3, and 8 - 0 = 8 when U is -2.
  const auto warning = [](const char* AQuantity) {
    return U("Chleb Chleb: spisano o %1 szt. więcej niż stan nierozlokowany - różnica zostaje do wyjaśnienia "
             "(raport uzgodnienia: do zebrania).").arg(U(AQuantity));
  };
  // Trace: marking A-01-01 with nothing counted gives 5 -> 0, D = -5 and U = 0 - 5 = -5. Book mode
  // books B = D, while placement mode books no loss.
  const QList<TCase> cases = {
      {"nothing marked, book", [this](int32_t S) { Count(S, FA1, FBread, "3"); }, wcmBook, false,
       {}, {}, {noCounted}},
      {"nothing marked, placement", [this](int32_t S) { Count(S, FA1, FBread, "3"); },
       wcmPlacement, true, {}, {}, {noCounted}},
      {"located 5, nothing counted, book", [this](int32_t S) { Mark(S, FA1); }, wcmBook, false,
       {"A-01-01 Chleb : 5 -> 0"}, {"Chleb D=-5 U=-5 B=-5"}, {}},
      {"located 5, nothing counted, placement", [this](int32_t S) { Mark(S, FA1); }, wcmPlacement,
       false, {"A-01-01 Chleb : 5 -> 0"}, {"Chleb D=-5 U=-5 B=0"}, {}},
      {"a batch the ledger does not hold there",
       [this](int32_t S) {
         // Batch N9 has no ledger stock there. U = 0 - 5 comes from Mleko L1 in A-02-01, and book
         // mode books the full 4.
         Count(S, FA2, FMilk, "4", false, QStringLiteral("N9"));
         Mark(S, FA2);
       },
       wcmBook, false, {"A-01-02 Mleko N9: 0 -> 4"}, {"Mleko D=4 U=-5 B=4"}, {}},
      {"batches differing in case and blanks add up",
       [this](int32_t S) {
         // Inserted directly, so both batch texts reach the sheet as written. Trimmed and compared
         // without case they form one correction of 1 + 2 = 3.
         TWmsCountSheet sheet = FCounts->RequireSheet(S);
         FCounts->InsertCountLine(sheet, FA2, FMilk, QStringLiteral("ab"), QDate(), C("0"), C("1"), true);
         FCounts->InsertCountLine(sheet, FA2, FMilk, QStringLiteral(" AB "), QDate(), C("0"), C("2"), true);
         Mark(S, FA2);
       },
       wcmBook, false, {"A-01-02 Mleko AB: 0 -> 3"}, {"Mleko D=3 U=-5 B=3"}, {}},
      {"placement, D 8, U 3, no excess",
       [this](int32_t S) {
         // Book 8 against 5 located gives U = 3. The gain of 8 in A-01-02 books 8 - 3 = 5 with the
         // excess option and 0 without it.
         Book(FBread, "8");
         Count(S, FA2, FBread, "8");
         Mark(S, FA2);
       },
       wcmPlacement, false, {"A-01-02 Chleb : 0 -> 8"}, {"Chleb D=8 U=3 B=0"}, {warning("5")}},
      {"placement, D 8, U 3, excess",
       [this](int32_t S) {
         Book(FBread, "8");
         Count(S, FA2, FBread, "8");
         Mark(S, FA2);
       },
       wcmPlacement, true, {"A-01-02 Chleb : 0 -> 8"}, {"Chleb D=8 U=3 B=5"}, {}},
      {"placement, D 8, U -2, no excess",
       [this](int32_t S) {
         // Book 3 against 5 located gives U = -2. With the excess option all 8 are booked, since 8
         // less an unlocated stock taken as 0 is 8.
         Book(FBread, "3");
         Count(S, FA2, FBread, "8");
         Mark(S, FA2);
       },
       wcmPlacement, false, {"A-01-02 Chleb : 0 -> 8"}, {"Chleb D=8 U=-2 B=0"}, {warning("8")}},
      {"placement, D 8, U -2, excess",
       [this](int32_t S) {
         Book(FBread, "3");
         Count(S, FA2, FBread, "8");
         Mark(S, FA2);
       },
       wcmPlacement, true, {"A-01-02 Chleb : 0 -> 8"}, {"Chleb D=8 U=-2 B=8"}, {}},
      {"placement, D -1, U -4",
       [this](int32_t S) {
         // A loss of 1 in placement mode books nothing, even with the excess option.
         Book(FBread, "1");
         Count(S, FA1, FBread, "4");
         Mark(S, FA1);
       },
       wcmPlacement, true, {"A-01-01 Chleb : 5 -> 4"}, {"Chleb D=-1 U=-4 B=0"}, {}},
      {"gain and equal loss in two locations",
       [this](int32_t S) {
         // A loss of 2 and a gain of 2 cancel: D is 0, yet both corrections are kept.
         Count(S, FA1, FBread, "3");
         Count(S, FA2, FBread, "2");
         Mark(S, FA1);
         Mark(S, FA2);
       },
       wcmPlacement, false, {"A-01-01 Chleb : 5 -> 3", "A-01-02 Chleb : 0 -> 2"}, {"Chleb D=0 U=-5 B=0"}, {}},
      {"excess option in book mode",
       [this](int32_t S) {
         // The excess option has no effect in book mode: B equals D = 2, and BookExcess stays
         // false.
         Book(FBread, "5");
         Count(S, FA1, FBread, "7");
         Mark(S, FA1);
       },
       wcmBook, true, {"A-01-01 Chleb : 5 -> 7"}, {"Chleb D=2 U=0 B=2"}, {}},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    // Put places stock without a ledger document, so these cases start from book stock 0, as U =
    // -5 shows.
    Put(FA1, FBread, "5");
    Put(FA3, FMilk, "5", QStringLiteral("L1"));
    const TWmsCountSheet sheet = Create(false, {FA1, FA2});
    c.Setup(sheet.Id);
    // Plan must not write: the connection's change count is unchanged after it.
    const int64_t before = Changes();
    const TWmsCountPlan plan = PlanOf(sheet.Id, c.Mode, c.Excess);
    EXPECT_EQ(Changes(), before);
    EXPECT_EQ(plan.Mode, c.Mode);
    // BookExcess is set only in placement mode, whatever option is passed.
    EXPECT_EQ(plan.BookExcess, c.Excess && c.Mode == wcmPlacement);
    EXPECT_EQ(Corrections(plan), c.Corrections);
    EXPECT_EQ(BookItems(plan), c.Book);
    EXPECT_EQ(plan.Warnings, c.Warnings);
    ++n;
  }
  EXPECT_EQ(n, cases.size());
}

// Plan still answers for a closed sheet. The id after it finds no sheet.
TEST_F(WmsCountClosing, PlanOfAClosedSheetAndOfNone) {
  Put(FA1, FBread, "5");
  const TWmsCountSheet sheet = Create(false, {FA1});
  Count(sheet.Id, FA1, FBread, "4");
  Mark(sheet.Id, FA1);
  Close(sheet.Id);
  EXPECT_EQ(Corrections(PlanOf(sheet.Id, wcmBook)), QStringList({"A-01-01 Chleb : 5 -> 4"}));
  EXPECT_EQ(ErrorOf([&] { PlanOf(sheet.Id + 1, wcmBook); }),
            U("EWmsError: Nie znaleziono spisu lokalizacji - mógł zostać usunięty."));
}

// Book 10, located 10, counted 7. The stocktaking records stock 10 with 7 counted, an RW of -3
// balances the ledger, and one count-loss move of 3 out of A-01-01 is tied to that RW.
TEST_F(WmsCountClosing, BookModeShortage) {
  Book(FBread, "10");
  Put(FA1, FBread, "10");
  const TWmsCountSheet sheet = Create(false, {FA1});
  Count(sheet.Id, FA1, FBread, "7");
  Mark(sheet.Id, FA1);
  const TWmsCountResult result = CloseOf(sheet.Id, wcmBook);
  EXPECT_EQ(result.MoveCount, 1);
  EXPECT_EQ(result.InventoryNumber, QStringLiteral("INW 1/2026"));
  EXPECT_TRUE(result.ReceiptNumber.isEmpty());
  EXPECT_FALSE(result.IssueNumber.isEmpty());
  EXPECT_EQ(InventoryLines(), QStringList({"Chleb|10|7"}));
  EXPECT_EQ(DocumentLines(), QStringList({"2|Chleb|-3|"}));
  EXPECT_EQ(Moves(), QStringList({"7|A-01-01|-|Chleb||3|2|Spis SPL 1/2026"}));
  EXPECT_TRUE(result.Plan.Warnings.isEmpty());
  // The header as closed.
  EXPECT_EQ(Rows(QStringLiteral("SELECT s.zamkniety, s.tryb, s.pw_nadwyzki, s.id_inwentaryzacja = i.id, s.zmienil, "
                                "s.data_modyfikacji, s.wersja, i.opis, i.zamknieta FROM wms_spis s INNER JOIN "
                                "inwentaryzacja i ON i.id = s.id_inwentaryzacja")),
            QStringList({U("1|1|0|1|Ewa|2026-03-04 10:30:00.000|2|Spis lokalizacji WMS SPL 1/2026 (wskazane "
                           "lokalizacje (1))|1")}));
  // Closed once: further writes and a second closing are refused.
  EXPECT_EQ(ErrorOf([&] { CloseOf(sheet.Id, wcmBook); }), U("EWmsError: Spis SPL 1/2026 jest zamknięty - bez zmian."));
  // A second close and a further count both meet the same closed-sheet refusal, and A-01-01 keeps
  // the 7 counted.
  EXPECT_EQ(ErrorOf([&] { Count(sheet.Id, FA1, FBread, "1"); }),
            U("EWmsError: Spis SPL 1/2026 jest zamknięty - bez zmian."));
  EXPECT_EQ(WmsQuantityText(FWms->LocatedQuantity(FAlfa, 0, FBread)), QStringLiteral("7"));
}

// Book, located and counted are all equal, with the batch counted as "l1" matching L1 without
// case. The stocktaking is still written with equal lines, but no document and no move.
TEST_F(WmsCountClosing, BookModeAllEqual) {
  Book(FBread, "5");
  Book(FMilk, "3", QStringLiteral("L1"));
  Put(FA1, FBread, "5");
  Put(FA2, FMilk, "3", QStringLiteral("L1"));
  const TWmsCountSheet sheet = Create(false, {FA1, FA2});
  Count(sheet.Id, FA1, FBread, "5");
  Count(sheet.Id, FA2, FMilk, "3", false, QStringLiteral("l1"));
  Mark(sheet.Id, FA1);
  Mark(sheet.Id, FA2);
  const TWmsCountResult result = CloseOf(sheet.Id, wcmBook);
  EXPECT_EQ(result.InventoryNumber, QStringLiteral("INW 1/2026"));
  EXPECT_TRUE(result.ReceiptNumber.isEmpty());
  EXPECT_TRUE(result.IssueNumber.isEmpty());
  EXPECT_EQ(result.MoveCount, 0);
  EXPECT_EQ(InventoryLines(), QStringList({"Chleb|5|5", "Mleko|3|3"}));
  EXPECT_TRUE(DocumentLines().isEmpty());
  EXPECT_TRUE(Moves().isEmpty());
}

// Placement mode is stored as 2. Gains first come out of the unlocated stock as untied put-away
// moves, and only with the excess option is the part above it booked by a PW. Losses make no
// document.
TEST_F(WmsCountClosing, PlacementMode) {
  struct TCase {
    const char* Name;
    const char* Booked;  // book stock of Chleb
    const char* Located; // in A-01-01
    const char* Counted;
    bool Excess;
    QStringList Inventory, Documents, Moves;
    int Flag; // pw_nadwyzki
  };
  // In the second case the gain of 8 splits into 5 tied to the PW (document kind 1) and 3 untied,
  // taken from the unlocated stock. The stocktaking lists stock 3 and counted 8.
  const QList<TCase> cases = {
      {"gain 4, 10 unlocated", "10", "0", "4", false, {}, {}, {"1|-|A-01-01|Chleb||4|-|Spis SPL 1/2026"}, 0},
      {"gain 8, 3 unlocated, excess", "3", "0", "8", true, {"Chleb|3|8"}, {"1|Chleb|5|"},
       {"1|-|A-01-01|Chleb||5|1|Spis SPL 1/2026", "1|-|A-01-01|Chleb||3|-|Spis SPL 1/2026"}, 1},
      {"losses only", "6", "6", "1", true, {}, {}, {"7|A-01-01|-|Chleb||5|-|Spis SPL 1/2026"}, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    Book(FBread, c.Booked);
    // A located amount of 0 places nothing.
    if (C(c.Located).Sign() > 0) Put(FA1, FBread, c.Located);
    const TWmsCountSheet sheet = Create(false, {FA1});
    Count(sheet.Id, FA1, FBread, c.Counted);
    Mark(sheet.Id, FA1);
    const TWmsCountResult result = CloseOf(sheet.Id, wcmPlacement, c.Excess);
    EXPECT_EQ(InventoryLines(), c.Inventory);
    EXPECT_EQ(DocumentLines(), c.Documents);
    EXPECT_EQ(Moves(), c.Moves);
    EXPECT_EQ(result.MoveCount, c.Moves.size());
    EXPECT_EQ(result.InventoryNumber.isEmpty(), c.Inventory.isEmpty());
    EXPECT_TRUE(result.Plan.Warnings.isEmpty());
    // The excess flag is stored even when it had no effect, as in the losses case. The stocktaking
    // is tied to the sheet only when one was written.
    EXPECT_EQ(Rows(QStringLiteral("SELECT tryb, pw_nadwyzki, COALESCE(id_inwentaryzacja, 0) > 0 FROM wms_spis")),
              QStringList({QStringLiteral("2|%1|%2").arg(c.Flag).arg(c.Inventory.isEmpty() ? 0 : 1)}));
  }
}

// Located 5 and counted 0, but booked 2. The RW can bring the ledger only to 0, so 2 of the loss
// are tied to it and the other 3 become an untied move, with a warning.
TEST_F(WmsCountClosing, ShortageBeyondTheBookStock) {
  Book(FBread, "2");
  Put(FA1, FBread, "5");
  const TWmsCountSheet sheet = Create(false, {FA1});
  Mark(sheet.Id, FA1);
  const TWmsCountResult result = CloseOf(sheet.Id, wcmBook);
  EXPECT_EQ(result.Plan.Warnings,
            QStringList({U("Chleb: stan księgowy na dzień spisu (2) mniejszy niż niedobór - RW do zera.")}));
  EXPECT_EQ(InventoryLines(), QStringList({"Chleb|2|0"}));
  EXPECT_EQ(DocumentLines(), QStringList({"2|Chleb|-2|"}));
  EXPECT_EQ(Moves(), QStringList({"7|A-01-01|-|Chleb||2|2|Spis SPL 1/2026", "7|A-01-01|-|Chleb||3|-|Spis SPL 1/2026"}));
  EXPECT_EQ(result.MoveCount, 2);
}

// Book stock of -2 with no difference: Chleb is left out of the stocktaking with a warning, while
// Mleko still goes in.
TEST_F(WmsCountClosing, NegativeBookStockWithoutDifference) {
  Book(FBread, "-2");
  Book(FMilk, "4", QStringLiteral("L1"));
  Put(FA1, FBread, "3");
  Put(FA1, FMilk, "4", QStringLiteral("L1"));
  const TWmsCountSheet sheet = Create(false, {FA1});
  Count(sheet.Id, FA1, FBread, "3");
  Count(sheet.Id, FA1, FMilk, "4", false, QStringLiteral("L1"));
  Mark(sheet.Id, FA1);
  const TWmsCountResult result = CloseOf(sheet.Id, wcmBook);
  EXPECT_EQ(result.Plan.Warnings, QStringList({U("Chleb: stan księgowy na dzień spisu ujemny (-2) - towar bez różnicy "
                                                 "pominięty w inwentaryzacji.")}));
  EXPECT_EQ(InventoryLines(), QStringList({"Mleko|4|4"}));
  // With that product alone the stocktaking is removed again and the sheet gets none.
  Reset();
  Book(FBread, "-2");
  Put(FA1, FBread, "3");
  const TWmsCountSheet alone = Create(false, {FA1});
  Count(alone.Id, FA1, FBread, "3");
  Mark(alone.Id, FA1);
  const TWmsCountResult none = CloseOf(alone.Id, wcmBook);
  // With nothing left to list, no stocktaking remains, and the sheet's link stays null although
  // the sheet is closed.
  EXPECT_TRUE(none.InventoryNumber.isEmpty());
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM inwentaryzacja")), 0);
  EXPECT_EQ(Rows(QStringLiteral("SELECT zamkniety, id_inwentaryzacja FROM wms_spis")), QStringList({"1|null"}));
}

// Book 1 of L0 with nothing located gives U = 1. The counts of B1 and " b1 " in two locations are
// one batch after trimming and ignoring case, so they sum to 3 and the PW line takes B1 with the
// counted expiry.
TEST_F(WmsCountClosing, BatchesOfTheReceipt) {
  Book(FMilk, "1", QStringLiteral("L0"));
  const TWmsCountSheet sheet = Create(false, {FA1, FA2});
  Count(sheet.Id, FA1, FMilk, "2", false, QStringLiteral("B1"), QDate(2026, 9, 1));
  Count(sheet.Id, FA2, FMilk, "1", false, QStringLiteral(" b1 "), QDate(2026, 9, 1));
  Mark(sheet.Id, FA1);
  Mark(sheet.Id, FA2);
  TWmsCountResult result = CloseOf(sheet.Id, wcmBook);
  EXPECT_TRUE(result.Plan.Warnings.isEmpty());
  EXPECT_EQ(DocumentLines(), QStringList({"1|Mleko|3|B1"}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT p.data_waznosci FROM magazyn_pozycja p INNER JOIN magazyn_dokument d ON d.id = "
                                "p.id_magazyn_dokument WHERE d.zrodlo = 6")),
            QStringList({"2026-09-01"}));
  // Each move keeps its location's batch as counted, trimmed to "b1", and is tied to the PW.
  EXPECT_EQ(Moves(), QStringList({"6|-|A-01-01|Mleko|B1|2|1|Spis SPL 1/2026", "6|-|A-01-02|Mleko|b1|1|1|Spis SPL 1/2026"}));

  Reset();
  const TWmsCountSheet two = Create(false, {FA1});
  // Two different batches gained in one location: the PW line of 3 gets no batch, and a warning is
  // raised.
  Count(two.Id, FA1, FMilk, "2", false, QStringLiteral("B1"));
  Count(two.Id, FA1, FMilk, "1", false, QStringLiteral("B2"));
  Mark(two.Id, FA1);
  result = CloseOf(two.Id, wcmBook);
  EXPECT_EQ(result.Plan.Warnings,
            QStringList({U("Mleko Mleko: nadwyżka kilku partii - PW bez partii (uzupełnij partię w dokumencie).")}));
  EXPECT_EQ(DocumentLines(), QStringList({"1|Mleko|3|"}));
}

TEST_F(WmsCountClosing, LinesAndBlocks) {
  Put(FA1, FBread, "5");
  Put(FA1, FMilk, "2", QStringLiteral("L1"));
  Put(FA2, FBread, "4");
  const TWmsCountSheet sheet = Create(true, {FA1, FA2, FA3});
  // A-01-02: an operator changed the sheet's block reason.
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_lokalizacja SET powod_blokady = 'inny' WHERE id = %1").arg(FA2));
  Count(sheet.Id, FA1, FBread, "5");
  Count(sheet.Id, FA1, FBread, "0"); // a count of 5 stays 5
  Count(sheet.Id, FA3, FBread, "1");
  Mark(sheet.Id, FA1);
  Mark(sheet.Id, FA3);
  // Placement mode. A-01-02 is not marked, so its 4 Chleb get no correction and its count stays
  // null.
  const TWmsCountResult result = CloseOf(sheet.Id, wcmPlacement);
  EXPECT_EQ(Corrections(result.Plan), QStringList({"A-01-01 Mleko L1: 2 -> 0", "A-02-01 Chleb : 0 -> 1"}));
  // Mleko in the counted A-01-01 uncounted: counted 0; Chleb in A-01-02 (not marked) stays uncounted.
  EXPECT_EQ(Rows(QStringLiteral("SELECT l.kod, t.kod, p.stan, p.spisano FROM wms_spis_pozycja p INNER JOIN "
                                "wms_lokalizacja l ON l.id = p.id_wms_lokalizacja INNER JOIN towar t ON t.id = "
                                "p.id_towar ORDER BY l.kod, t.kod")),
            QStringList({"A-01-01|Chleb|5|5", "A-01-01|Mleko|2|0", "A-01-02|Chleb|4|null", "A-02-01|Chleb|0|1"}));
  // Closing clears the sheet's block on every location, but A-01-02, whose reason was changed to
  // 'inny', stays blocked with that reason.
  EXPECT_EQ(Rows(QStringLiteral("SELECT l.kod, l.zablokowana, COALESCE(l.powod_blokady, ''), sl.zablokowana FROM "
                                "wms_spis_lokalizacja sl INNER JOIN wms_lokalizacja l ON l.id = sl.id_wms_lokalizacja "
                                "ORDER BY l.kod")),
            QStringList({"A-01-01|0||0", "A-01-02|1|inny|0", "A-02-01|0||0"}));
}

// FNow sets the time the repositories record. Without scans, the stocktaking spans creation
// (10:30) to closing (12:30); the count and the mark at 11:30 move neither end.
TEST_F(WmsCountClosing, CountTimes) {
  Book(FBread, "1");
  const TWmsCountSheet sheet = Create(false, {FA1});
  const QDateTime created = FNow;
  // Without scans: the creation and the closing time.
  FNow = FNow.addSecs(3600);
  Count(sheet.Id, FA1, FBread, "2");
  Mark(sheet.Id, FA1);
  FNow = FNow.addSecs(3600);
  CloseOf(sheet.Id, wcmBook);
  EXPECT_EQ(Rows(QStringLiteral("SELECT spis_od, spis_do FROM inwentaryzacja")),
            QStringList({QStringLiteral("2026-03-04 10:30:00.000|2026-03-04 12:30:00.000")}));
  Q_UNUSED(created);

  // With scans: the first and the last.
  const TWmsCountSheet scanned = Create(false, {FA2});
  // Two scans at 13:05 and 14:45 set the span, and the close at 16:00 does not. numer_kolejny 2
  // picks this second stocktaking.
  for (const auto& [time, operation] : {std::pair{QTime(13, 5), "op-1"}, std::pair{QTime(14, 45), "op-2"}}) {
    FNow = QDateTime(QDate(2026, 3, 4), time);
    TWmsCountScan scan;
    scan.SheetId = scanned.Id;
    scan.LocationId = FA2;
    scan.ProductId = FBread;
    scan.OperationId = QString::fromLatin1(operation);
    FCounts->RegisterScan(scan, QStringLiteral("T1"));
  }
  Mark(scanned.Id, FA2);
  FNow = QDateTime(QDate(2026, 3, 4), QTime(16, 0));
  CloseOf(scanned.Id, wcmBook);
  EXPECT_EQ(Rows(QStringLiteral("SELECT spis_od, spis_do FROM inwentaryzacja WHERE numer_kolejny = 2")),
            QStringList({QStringLiteral("2026-03-04 13:05:00.000|2026-03-04 14:45:00.000")}));
}

// Refused in turn: no marked location, WMS switched off in the warehouse, and an unknown sheet.
TEST_F(WmsCountClosing, Refusals) {
  Put(FA1, FBread, "5");
  const TWmsCountSheet sheet = Create(false, {FA1, FA2});
  EXPECT_EQ(ErrorOf([&] { CloseOf(sheet.Id, wcmBook); }),
            U("EWmsError: Spis SPL 1/2026 nie ma spisanych lokalizacji - oznacz lokalizacje policzone w całości "
              "(„Lokalizacja spisana”) i zamknij spis ponownie."));
  Mark(sheet.Id, FA1);
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_magazyn SET wlaczony = 0"));
  EXPECT_EQ(ErrorOf([&] { CloseOf(sheet.Id, wcmBook); }),
            U("EWmsError: WMS nie jest włączony w magazynie spisu - włącz go w ustawieniach WMS."));
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_magazyn SET wlaczony = 1"));
  EXPECT_EQ(ErrorOf([&] { CloseOf(sheet.Id + 7, wcmBook); }),
            U("EWmsError: Nie znaleziono spisu lokalizacji - mógł zostać usunięty."));

  // A correction the ledger refuses (the location moved to another warehouse) rolls everything back.
  Book(FBread, "5");
  Count(sheet.Id, FA2, FBread, "2");
  Mark(sheet.Id, FA2);
  // Moving A-01-02 to FStore makes the ledger refuse the correction. Every write of the close is
  // then undone: the sheet is open at version 1, with no stocktaking, document or move.
  FConnection->ExecSQL(QStringLiteral("UPDATE wms_lokalizacja SET id_magazyn = %1 WHERE id = %2").arg(FStore).arg(FA2));
  EXPECT_NE(ErrorOf([&] { CloseOf(sheet.Id, wcmBook); }), QString());
  EXPECT_EQ(Rows(QStringLiteral("SELECT zamkniety, wersja, id_inwentaryzacja FROM wms_spis")), QStringList({"0|1|null"}));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM inwentaryzacja")), 0);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE zrodlo = 6")), 0);
  EXPECT_TRUE(Moves().isEmpty());
}

// Over generated sheets: no document carries more tied moves of a product than it books for it, and every
// counted location ends with what was counted.
TEST_F(WmsCountClosing, TiedMovesNeverExceedTheDocuments) {
  // The seed is fixed, so a failing round can be replayed. Even rounds close in book mode and odd
  // rounds in placement mode, all with the excess option.
  std::mt19937 random(20260304);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    Reset();
    const QList<int32_t> locationsNow = {FA1, FA2, FA3, FB1};
    std::uniform_int_distribution<int> amount(0, 6);
    // An amount of 0 books a zero RW line.
    Book(FBread, QByteArray::number(amount(random)).constData());
    for (const int32_t location : locationsNow)
      if (const int q = amount(random); q > 0) Put(location, FBread, QByteArray::number(q).constData());
    const TWmsCountSheet sheet = Create(false, locationsNow);
    for (const int32_t location : locationsNow) {
      Count(sheet.Id, location, FBread, QByteArray::number(amount(random)).constData());
      Mark(sheet.Id, location);
    }
    const TWmsCountMode mode = round % 2 == 0 ? wcmBook : wcmPlacement;
    CloseOf(sheet.Id, mode, true);
    // Per document and product, the tied moves must not exceed the absolute booked quantity. A
    // booked value of NULL means a tied move names a product the document lacks.
    EXPECT_EQ(Integer(QStringLiteral(
                  "SELECT COUNT(*) FROM (SELECT r.id_magazyn_dokument, SUM(r.ilosc) AS tied, (SELECT ABS(SUM(p.ilosc)) "
                  "FROM magazyn_pozycja p WHERE p.id_magazyn_dokument = r.id_magazyn_dokument AND p.id_towar = "
                  "r.id_towar) AS booked FROM wms_ruch r WHERE r.id_magazyn_dokument IS NOT NULL GROUP BY "
                  "r.id_magazyn_dokument, r.id_towar) x WHERE x.tied > x.booked OR x.booked IS NULL")),
              0);
    // After closing, every marked location must hold exactly its counted total, whatever the mode.
    for (const int32_t location : locationsNow) {
      const TWmsCountLines lines = FCounts->LocationLines(sheet.Id, location);
      Currency counted;
      for (const TWmsCountLine& line : lines) counted = counted + line.Counted;
      Currency located;
      for (const TWmsStockItem& item : FWms->GetStock(FAlfa, 0, location, FBread)) located = located + item.Quantity;
      EXPECT_EQ(located, counted);
    }
  }
}

// Two threads each get their own connection and repositories, and the latch releases both into
// CloseSheet together. Exactly one closes; the other finds the sheet closed, leaving a single
// stocktaking, RW and move.
TEST_F(WmsCountClosing, TwoWorkstationsCloseOneSheet) {
  Book(FBread, "10");
  Put(FA1, FBread, "10");
  const TWmsCountSheet sheet = Create(false, {FA1});
  Count(sheet.Id, FA1, FBread, "7");
  Mark(sheet.Id, FA1);
  std::latch start(2);
  QStringList outcomes(2);
  const auto close = [&](int AIndex) {
    auto connection = Open();
    TProductRepository products(connection.get());
    TWmsRepository wms(connection.get(), &products);
    TWmsCountRepository counts(&wms);
    start.arrive_and_wait();
    outcomes[AIndex] = ErrorOf([&] { counts.CloseSheet(sheet.Id, wcmBook, false, QStringLiteral("W%1").arg(AIndex)); });
  };
  std::thread first(close, 0);
  std::thread second(close, 1);
  first.join();
  second.join();
  // Sorted, so it does not matter which thread won.
  outcomes.sort();
  EXPECT_EQ(outcomes, QStringList({QStringLiteral("(none)"), U("EWmsError: Spis SPL 1/2026 jest zamknięty - bez zmian.")}));
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM inwentaryzacja")), 1);
  EXPECT_EQ(DocumentLines(), QStringList({"2|Chleb|-3|"}));
  EXPECT_EQ(Moves(), QStringList({"7|A-01-01|-|Chleb||3|2|Spis SPL 1/2026"}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT zamkniety, wersja FROM wms_spis")), QStringList({"1|2"}));
}

// Closing recomputes from the current counts. The preview showed 10 -> 7, another connection adds
// 1, and the close books 10 -> 8 with a loss of 2 tied to the RW.
TEST_F(WmsCountClosing, ACountAfterThePreviewIsClosed) {
  Book(FBread, "10");
  Put(FA1, FBread, "10");
  const TWmsCountSheet sheet = Create(false, {FA1});
  Count(sheet.Id, FA1, FBread, "7");
  Mark(sheet.Id, FA1);
  const TWmsCountPlan preview = PlanOf(sheet.Id, wcmBook);
  EXPECT_EQ(Corrections(preview), QStringList({"A-01-01 Chleb : 10 -> 7"}));
  {
    // Another workstation counts 1 more.
    auto connection = Open();
    TProductRepository products(connection.get());
    TWmsRepository wms(connection.get(), &products);
    TWmsCountRepository counts(&wms);
    counts.SetCount(sheet.Id, FA1, FBread, QString(), QDate(), C("1"), false, QStringLiteral("Ola"));
  }
  const TWmsCountResult result = CloseOf(sheet.Id, wcmBook);
  EXPECT_EQ(Corrections(result.Plan), QStringList({"A-01-01 Chleb : 10 -> 8"}));
  EXPECT_EQ(InventoryLines(), QStringList({"Chleb|10|8"}));
  EXPECT_EQ(Moves(), QStringList({"7|A-01-01|-|Chleb||2|2|Spis SPL 1/2026"}));
}

} // namespace
