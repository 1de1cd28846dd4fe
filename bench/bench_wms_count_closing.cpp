// Planning and closing a location count, and completing the stocktakings of closed sheets, on SQLite over
// the ledger of the ledger benchmarks (1,000,000 moves over 10,000 goods, 5,000 locations in two
// warehouses, 1,000,000 document lines):
// - Plan and CloseSheet (book mode) of 2,000 counted locations holding 500 goods: the closing, plan
//   included, at most 15 ms per counted location; the goods core's share (the stocktaking, its PW and
//   RW) measured apart on the same differences;
// - CompleteClosedCountInventories over 1,000 closed sheets on 10 days, with the number of book stock
//   readings (GetStockAt).
#include "uBenchWmsCountDatabase.h"
#include "uBenchFigures.h"

#include "platform/uDbConnection.h"
#include "stock/uStockInventoryRepository.h"
#include "wms_tasks/uWmsCountCompletion.h"

#include <map>
#include <memory>
#include <string>

namespace {

// Builds one SQLite database on first use and times two runs against it. The database holds the
// booked ledger, 2,000 extra locations each stocked with three of 500 goods, and one sheet over
// them marked counted. BM_PlanAndClose reads the book plan of that sheet and replays its
// differences through a goods-core stocktaking inside a transaction that is rolled back. Only
// after that does it close the sheet with CloseSheet, so plan, replay and close all see the same
// sheet. BM_CompleteClosedInventories inserts 1,000 closed sheets with incomplete stocktakings and
// times CompleteClosedCountInventories over them. Both runs write into GFigures, which Verdicts
// prints through PrintFigures.
constexpr int CountedLocations = 2000;
constexpr int CountedGoods = 500;

struct TBenchCountDatabase : TBenchWmsCountDatabase {
  QList<int32_t> Goods;     // the 500 goods of the counted locations
  QList<int32_t> Locations; // C00001...C02000 of the main warehouse
  int32_t SheetId = 0;

  // 2,000 locations of three goods each (of 500 without batches), put away beside the ledger.
  void AddCountedLocations() {
    // Takes the firm's first 500 goods by id with partie = 0. The modulo over Goods.size() further
    // down needs at least one of them to be found; if fewer than 500 are found, the three goods
    // per location are spread over the ones that were.
    TDbQuery goods(*Connection, QStringLiteral("SELECT id FROM towar WHERE id_firma = :f AND partie = 0 ORDER BY id "
                                               "LIMIT %1")
                                    .arg(CountedGoods));
    goods.SetParam(QStringLiteral("f"), Firm);
    for (goods.Open(); !goods.Eof(); goods.Next()) Goods.append(static_cast<int32_t>(goods.FieldInteger(0)));
    goods.Close();
    // A recursive CTE yields i from 1 to 2,000, and each i becomes a location of warehouse 0 in
    // the lowest wms_strefa id. printf pads i to five digits, so i = 42 gives C00042, with
    // kolejnosc 10042.
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QString::number(CountedLocations) +
         ") INSERT INTO wms_lokalizacja (id_firma, id_magazyn, id_wms_strefa, kod, kolejnosc, wersja) SELECT " +
         FirmText() + ", 0, (SELECT MIN(id) FROM wms_strefa), printf('C%05d', i), 10000 + i, 1 FROM n");
    // Read back ordered by kod, so the index i below follows the code order C00001, C00002 and so
    // on, as long as no other kod starts with C.
    TDbQuery ids(*Connection, QStringLiteral("SELECT id FROM wms_lokalizacja WHERE kod LIKE 'C%' ORDER BY kod"));
    for (ids.Open(); !ids.Eof(); ids.Next()) Locations.append(static_cast<int32_t>(ids.FieldInteger(0)));
    ids.Close();
    // Runs 6,000 inserts (2,000 locations times three goods, quantity 4 each) inside one
    // DbInTransaction call.
    DbInTransaction(*Connection, [&] {
      TDbQuery insert(*Connection, QStringLiteral(
          "INSERT INTO wms_ruch (id_firma, id_magazyn, data, rodzaj, id_wms_lokalizacja_do, id_towar, ilosc) VALUES "
          "(:f, 0, '2026-01-02 00:00:00.000', 1, :l, :t, 4)"));
      for (int i = 0; i < Locations.size(); ++i)
        for (int k = 0; k < 3; ++k) {
          insert.SetParam(QStringLiteral("f"), Firm);
          insert.SetParam(QStringLiteral("l"), Locations[i]);
          // Location i gets goods (i*3+k) mod 500. Location 0 gets goods 0 to 2, and location 166
          // gets 498, 499 and 0. Each of the 500 goods therefore lands in exactly 12 locations.
          insert.SetParam(QStringLiteral("t"), Goods[(i * 3 + k) % Goods.size()]);
          insert.ExecSQL();
        }
    });
  }

  // The sheet of those locations, every one counted in full: a loss of 1 on every fourth line, a gain of
  // 1 on every seventh.
  void AddCountedSheet() {
    // The scope's code range C00001 to C02000 is what ties this sheet to AddCountedLocations,
    // which must run first. Only sheet.Id is kept, after CreateSheet has filled it, and later
    // steps reach the sheet by SheetId alone.
    TWmsCountSheet sheet;
    InitWmsCountSheet(sheet, Firm, 0, QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
    TWmsCountScope scope;
    scope.CodeFrom = QStringLiteral("C00001");
    scope.CodeTo = QStringLiteral("C02000");
    Counts->CreateSheet(sheet, scope, QStringLiteral("Jan"));
    SheetId = sheet.Id;
    MarkSheetCounted(SheetId);
  }
};

// Freed at the end of main, which removes its temporary folder.
std::unique_ptr<TBenchCountDatabase> GDatabase;

// Creates the database on the first call and stores it in GDatabase. Later calls return the same
// object, so the printed set-up time appears once per run.
TBenchCountDatabase& Database() {
  if (GDatabase) return *GDatabase;
  GDatabase = [] {
    auto d = std::make_unique<TBenchCountDatabase>();
    QElapsedTimer timer;
    timer.start();
    d->AddBookedLedger(10000, 100000, 10, 5000, 1000000);
    d->AddCountedLocations();
    d->AddCountedSheet();
    std::printf("set-up: %.1f s, %lld moves, %lld locations, %lld sheet lines\n", ElapsedMs(timer) / 1000,
                static_cast<long long>(d->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch"))),
                static_cast<long long>(d->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_lokalizacja"))),
                static_cast<long long>(d->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis_pozycja"))));
    return d;
  }();
  return *GDatabase;
}

void BM_PlanAndClose(benchmark::State& AState) {
  TBenchCountDatabase& db = Database();
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    // Plan gets the same mode and flag that CloseSheet receives below, so the replay works on the
    // differences the close will book.
    const TWmsCountPlan plan = db.Counts->Plan(db.SheetId, wcmBook, false);
    const double planMs = ElapsedMs(timer);

    // The goods core's share on the same differences, rolled back.
    QList<int32_t> products;
    // The stocktaking covers exactly the products listed in plan.Book, in that order.
    for (const TWmsCountBookItem& item : plan.Book) products.append(item.ProductId);
    timer.restart();
    // Everything written between StartTransaction and Rollback is undone, so CloseSheet later runs
    // on an unchanged database. The inner block destroys the repository and inventory objects
    // before the rollback.
    db.Connection->StartTransaction();
    {
      TStockInventoryRepository inventories(db.Repository.get());
      TStockInventory inventory;
      inventory.InitNew(db.Firm, QDate(2026, 6, 1));
      inventories.CreateInventoryOf(inventory, products, QStringLiteral("Jan"));
      for (TStockInventoryLine& line : inventory.Lines) {
        // The counted quantity is book stock plus the plan's difference: Stock 4 with
        // BookDifference -1 gives 3, and Stock 4 with +1 gives 5. A result below zero is replaced
        // by Currency().
        const Currency counted = line.Stock + plan.Book[IndexOfBookItem(plan.Book, line.ProductId)].BookDifference;
        line.Counted = counted.Sign() < 0 ? Currency() : counted;
        line.IsCounted = true;
      }
      // The inventory is saved first because CloseInventory works from the Id the save gives it.
      inventories.SaveInventory(inventory, QStringLiteral("Jan"));
      inventories.CloseInventory(inventory.Id, QStringLiteral("Jan"));
    }
    db.Connection->Rollback();
    // goodsMs covers the stocktaking's creation, save, close and the rollback.
    const double goodsMs = ElapsedMs(timer);

    timer.restart();
    // Timed as a whole, plan included. The per-location figure divides this by 2,000; for example,
    // 24,000 ms in all gives 12 ms against the limit of 15.
    const TWmsCountResult result = db.Counts->CloseSheet(db.SheetId, wcmBook, false, QStringLiteral("Ewa"));
    const double closeMs = ElapsedMs(timer);
    // Each figure holds a value, a limit and a note. The plan's entry has 0 as its limit, and the
    // closing's entry has 15.
    GFigures["Plan of 2,000 counted locations"] = {
        planMs, 0,
        QStringLiteral("%1 corrections, %2 products").arg(plan.Corrections.size()).arg(plan.Book.size())};
    GFigures["CloseSheet per counted location, plan included"] = {
        closeMs / CountedLocations, 15,
        QStringLiteral("%1 ms in all; %2 moves, %3, PW %4, RW %5; goods core's share (stocktaking, PW, RW) %6 ms")
            .arg(closeMs, 0, 'f', 0)
            .arg(result.MoveCount)
            .arg(result.InventoryNumber, result.ReceiptNumber, result.IssueNumber)
            .arg(goodsMs, 0, 'f', 0)};
  }
}
// A single iteration, so Plan, the replay and CloseSheet run once on the sheet built at set-up.
BENCHMARK(BM_PlanAndClose)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CompleteClosedInventories(benchmark::State& AState) {
  TBenchCountDatabase& db = Database();
  constexpr int sheets = 1000;
  // Sheet i falls on day i mod 10, so each of the 10 days gets 100 sheets.
  constexpr int days = 10;
  // Closed sheets as an older version left them: one counted location of five goods, the stocktaking with
  // two of them (every tenth sheet with all five), no count times.
  DbInTransaction(*db.Connection, [&] {
    // Each stocktaking takes numer_kolejny 1000 + i and its sheet's day, with zamknieta = 1.
    TDbQuery inventory(*db.Connection, QStringLiteral(
        "INSERT INTO inwentaryzacja (id_firma, rok, numer_kolejny, data, zamknieta, wersja) VALUES (:f, 2026, :n, :d, "
        "1, 1)"));
    TDbQuery inventoryLine(*db.Connection, QStringLiteral(
        "INSERT INTO inwentaryzacja_pozycja (id_inwentaryzacja, kolejnosc, id_towar, stan, spisano, cena) VALUES (:i, "
        ":k, :t, 1, 0, 1)"));
    // The sheet points to its stocktaking through id_inwentaryzacja and repeats its number. The
    // shared :d fills data, data_utworzenia and data_modyfikacji with the same day.
    TDbQuery sheet(*db.Connection, QStringLiteral(
        "INSERT INTO wms_spis (id_firma, id_magazyn, rok, numer_kolejny, data, zamkniety, tryb, id_inwentaryzacja, "
        "data_utworzenia, zmienil, data_modyfikacji, wersja) VALUES (:f, 0, 2026, :n, :d, 1, 1, :i, :d, 'Ewa', :d, 2)"));
    TDbQuery location(*db.Connection, QStringLiteral(
        "INSERT INTO wms_spis_lokalizacja (id_wms_spis, id_wms_lokalizacja, kolejnosc, spisana) VALUES (:s, :l, 1, 1)"));
    TDbQuery line(*db.Connection, QStringLiteral(
        "INSERT INTO wms_spis_pozycja (id_wms_spis, id_wms_lokalizacja, id_towar, stan, spisano) VALUES (:s, :l, :t, 1, "
        "0)"));
    for (int i = 0; i < sheets; ++i) {
      const QDateTime day(QDate(2026, 5, 1).addDays(i % days), QTime(0, 0));
      inventory.SetParam(QStringLiteral("f"), db.Firm);
      inventory.SetParam(QStringLiteral("n"), 1000 + i);
      inventory.SetDateTimeParam(QStringLiteral("d"), day);
      inventory.ExecSQL();
      // last_insert_rowid() is read straight after each ExecSQL, before the next insert on the
      // connection replaces it.
      const int32_t inventoryId = static_cast<int32_t>(db.Integer(QStringLiteral("SELECT last_insert_rowid()")));
      sheet.SetParam(QStringLiteral("f"), db.Firm);
      sheet.SetParam(QStringLiteral("n"), 1000 + i);
      sheet.SetDateTimeParam(QStringLiteral("d"), day);
      sheet.SetParam(QStringLiteral("i"), inventoryId);
      sheet.ExecSQL();
      const int32_t sheetId = static_cast<int32_t>(db.Integer(QStringLiteral("SELECT last_insert_rowid()")));
      // Sheet i uses counted location i mod 2,000, so the 1,000 sheets fall on 1,000 different
      // locations.
      const int32_t locationId = db.Locations[i % db.Locations.size()];
      location.SetParam(QStringLiteral("s"), sheetId);
      location.SetParam(QStringLiteral("l"), locationId);
      location.ExecSQL();
      for (int k = 0; k < 5; ++k) {
        // Sheet i takes goods (i*5+k) mod 500: sheet 0 takes goods 0 to 4, sheet 99 takes 495 to
        // 499, and sheet 100 starts again at 0.
        const int32_t product = db.Goods[(i * 5 + k) % db.Goods.size()];
        line.SetParam(QStringLiteral("s"), sheetId);
        line.SetParam(QStringLiteral("l"), locationId);
        line.SetParam(QStringLiteral("t"), product);
        line.ExecSQL();
        // Only k = 0 and 1 reach the stocktaking, unless i is a multiple of ten, in which case all
        // five do. That leaves 900 sheets three lines short, 2,700 stocktaking lines missing
        // against their sheets.
        if (k < 2 || i % 10 == 0) {
          inventoryLine.SetParam(QStringLiteral("i"), inventoryId);
          inventoryLine.SetParam(QStringLiteral("k"), k + 1);
          inventoryLine.SetParam(QStringLiteral("t"), product);
          inventoryLine.ExecSQL();
        }
      }
    }
  });
  // Counted after the inserts above (900×2 + 100×5 = 2,300 lines of them), so the figure shows
  // only the lines the completion adds.
  const int64_t linesBefore = db.Integer(QStringLiteral("SELECT COUNT(*) FROM inwentaryzacja_pozycja"));
  for (auto _ : AState) {
    int reads = 0;
    QElapsedTimer timer;
    timer.start();
    // The completion gets &reads and leaves in it the count printed as book stock readings. The
    // whole call runs inside one DbInTransaction.
    DbInTransaction(*db.Connection, [&] { CompleteClosedCountInventories(*db.Connection, &reads); });
    const double ms = ElapsedMs(timer);
    // The last count covers stocktakings whose spis_od is not null, and the note prints it as the
    // number with times.
    GFigures["CompleteClosedCountInventories over 1,000 closed sheets"] = {
        ms, 0,
        QStringLiteral("%1 closed sheets, %2 book stock readings (GetStockAt), %3 stocktaking lines added, %4 with times")
            .arg(db.Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis WHERE zamkniety = 1")))
            .arg(reads)
            .arg(db.Integer(QStringLiteral("SELECT COUNT(*) FROM inwentaryzacja_pozycja")) - linesBefore)
            .arg(db.Integer(QStringLiteral("SELECT COUNT(*) FROM inwentaryzacja WHERE spis_od IS NOT NULL")))};
  }
}
// The data is inserted outside the loop, and with one iteration the completion runs once over it.
BENCHMARK(BM_CompleteClosedInventories)->Unit(benchmark::kMillisecond)->Iterations(1);

// Handed to RunStockBenchmarks as its callback; it prints what GFigures holds.
void Verdicts() { PrintFigures(); }

} // namespace

int main(int argc, char** argv) {
  // The result is kept so GDatabase can be reset after the benchmarks return and before main ends.
  const int result = RunStockBenchmarks(argc, argv, Verdicts);
  GDatabase.reset();
  return result;
}
