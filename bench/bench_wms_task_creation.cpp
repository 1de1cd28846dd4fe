// Task planning on the ledger benchmarks' database (1,000,000 moves over 10,000 goods, 5,000 locations
// in two warehouses) with 500 open pickings in the main warehouse:
// - PickCandidates of one product: 20 ms;
// - ProposeLocation answered by the fixed place or the same batch: 20 ms; a call that reaches the empty
//   locations (one grouped pass over the ledger) printed apart: 1 s;
// - CreatePicking of 20 orders of 50 lines: 5 s, with the time per product and the open pickings' order
//   check printed apart;
// - CreatePutAwayForDocument and CreateCollect of 50 lines: printed.
#include "uBenchWmsDatabase.h"

#include "stock/uStockOrder.h"
#include "stock/uStockOrderRepository.h"
#include "tests/support/uTestStockFixture.h"
#include "wms_tasks/uWmsTaskRepository.h"
#include "wms_tasks/uWmsTaskSchema.h"

#include <map>
#include <string>

namespace {

// Verdicts reads figures with operator[], so a benchmark that did not run prints as 0 ms.
std::map<std::string, double> GFigures;

// The planning routines open to the benchmark.
class TBenchTaskRepository : public TWmsTaskRepository {
public:
  using TWmsTaskRepository::OpenPickingOrders;
  using TWmsTaskRepository::PickCandidates;
  using TWmsTaskRepository::ReadPlanning;
  using TWmsTaskRepository::TWmsTaskRepository;
};

// Built once through Database() and shared by every benchmark below, so rows one benchmark adds
// (fixed places, orders, pickings) are still there for those that run after it.
struct TBenchPlanningDatabase : TBenchWmsDatabase {
  // Created after AddBookedLedger because it is built on Wms.
  std::unique_ptr<TBenchTaskRepository> Tasks;
  QList<int32_t> Stocked; // goods with located stock in the main warehouse, by id

  TBenchPlanningDatabase() {
    // Registered before the ledger and before CreateSchema runs.
    RegisterWmsTaskMigrations();
    QElapsedTimer timer;
    timer.start();
    AddBookedLedger(10000, 100000, 10, 5000, 1000000);
    Tasks = std::make_unique<TBenchTaskRepository>(Wms.get());
    Tasks->CreateSchema();
    // ORDER BY fixes the order of Stocked, so every product picked by index below is the same on
    // each run.
    TDbQuery query(*Connection, QStringLiteral("SELECT id_towar FROM wms_ruch WHERE id_magazyn = 0 AND "
                                               "id_wms_lokalizacja_do IS NOT NULL GROUP BY id_towar ORDER BY id_towar"));
    for (query.Open(); !query.Eof(); query.Next()) Stocked.append(static_cast<int32_t>(query.FieldInteger(0)));
    query.Close();
    // Must follow the filling of Stocked, since each picking line draws its product from it.
    AddOpenPickings(500);
    std::printf("set-up: %.1f s, %lld moves, %lld goods with located stock, %lld open picking lines\n",
                ElapsedMs(timer) / 1000, static_cast<long long>(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch"))),
                static_cast<long long>(Stocked.size()),
                static_cast<long long>(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie_pozycja"))));
  }

  // AOpen new pickings of four lines each over the stocked goods, each serving an order of its own, a
  // quarter with a picked execution not yet moved.
  void AddOpenPickings(int AOpen) {
    const QString firm = FirmText();
    // A recursive CTE counts 1 to AOpen and inserts one task per number, with numer_kolejny = i.
    // The line inserts below address these tasks as ids 1 to AOpen, which holds when wms_zadanie
    // starts empty.
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QString::number(AOpen) +
         ") INSERT INTO wms_zadanie (id_firma, id_magazyn, rodzaj, rok, numer_kolejny, stan, data, wersja) SELECT " +
         firm + ", 0, 3, 2026, i, 1, '2026-06-01 08:00:00.000', 1 FROM n");
    // Prepared once and rebound for each line.
    TDbQuery line(*Connection, QStringLiteral(
        "INSERT INTO wms_zadanie_pozycja (id_wms_zadanie, kolejnosc, id_towar, ilosc_plan, id_wms_lokalizacja_z, stan) "
        "VALUES (:zadanie, :kolejnosc, :towar, 1, :lokalizacja, 1)"));
    // All 4 × AOpen lines go in one transaction.
    DbInTransaction(*Connection, [&] {
      for (int task = 1; task <= AOpen; ++task)
        for (int k = 1; k <= 4; ++k) {
          line.SetParam(QStringLiteral("zadanie"), task);
          line.SetParam(QStringLiteral("kolejnosc"), k);
          line.SetParam(QStringLiteral("towar"), Stocked[(task * 4 + k) * 7 % Stocked.size()]);
          line.SetParam(QStringLiteral("lokalizacja"), MainLocations[(task * 4 + k) % MainLocations.size()]);
          line.ExecSQL();
        }
    });
    // Each task gets an order id of its own, 1,000,000 plus its id.
    Exec(QStringLiteral("INSERT INTO wms_zadanie_zamowienie (id_wms_zadanie, id_zamowienie) SELECT id, 1000000 + id "
                        "FROM wms_zadanie"));
    // id % 4 = 0 takes every fourth line, a quarter, as picked.
    Exec(QStringLiteral("INSERT INTO wms_zadanie_wykonanie (id_wms_zadanie, id_wms_zadanie_pozycja, rodzaj, id_towar, "
                        "ilosc, id_wms_lokalizacja, data) SELECT id_wms_zadanie, id, 1, id_towar, 1, "
                        "id_wms_lokalizacja_z, '2026-06-01 09:00:00.000' FROM wms_zadanie_pozycja WHERE id % 4 = 0"));
  }
};

// Allocated on first call and never freed.
TBenchPlanningDatabase& Database() {
  static TBenchPlanningDatabase* db = new TBenchPlanningDatabase;
  return *db;
}

void BM_PickCandidates(benchmark::State& AState) {
  TBenchPlanningDatabase& db = Database();
  for (auto _ : AState) {
    constexpr int count = 50;
    qsizetype candidates = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
      candidates += db.Tasks->PickCandidates(db.Firm, 0, db.Stocked[i * 37 % db.Stocked.size()], {}).size();
    GFigures["PickCandidates of one product"] = ElapsedMs(timer) / count;
    std::printf("candidates per product: %.1f\n", static_cast<double>(candidates) / count);
    if (candidates == 0) AState.SkipWithError("no candidates");
  }
}
BENCHMARK(BM_PickCandidates)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ProposeLocation(benchmark::State& AState) {
  TBenchPlanningDatabase& db = Database();
  constexpr int count = 50;
  // Fixed places for the first products, the same batch for the next ones.
  for (int i = 0; i < count; ++i)
    db.Exec(QStringLiteral("INSERT INTO wms_towar (id_firma, id_towar, id_magazyn, id_wms_lokalizacja, wersja) VALUES "
                           "(%1, %2, 0, %3, 1)")
                .arg(db.Firm)
                .arg(db.Stocked[i])
                .arg(db.MainLocations[i * 13 % db.MainLocations.size()]));
  QList<TWmsStockItem> batches;
  // Starts at Stocked[50], past the products with fixed places, and keeps the last stock row of
  // each until 50 rows are collected; each row supplies the batch and expiry passed below.
  for (int i = count; batches.size() < count; ++i) {
    const TWmsStockItems stock = db.Wms->GetStock(db.Firm, 0, 0, db.Stocked[i]);
    if (!stock.isEmpty()) batches.append(stock.last());
  }
  for (auto _ : AState) {
    int32_t found = 0;
    QElapsedTimer timer;
    timer.start();
    // A non-zero answer counts as a proposal found, out of 2 × count in all.
    for (int i = 0; i < count; ++i) found += db.Tasks->ProposeLocation(db.Firm, 0, db.Stocked[i], QString(), QDate()) != 0;
    GFigures["ProposeLocation by the fixed place"] = ElapsedMs(timer) / count;
    timer.restart();
    for (const TWmsStockItem& item : batches)
      found += db.Tasks->ProposeLocation(db.Firm, 0, item.ProductId, item.Batch, item.Expiry) != 0;
    GFigures["ProposeLocation by the same batch"] = ElapsedMs(timer) / count;
    timer.restart();
    // The last stocked product has no fixed place row; with this batch it is the header's call
    // that reaches the empty locations, timed as a single call.
    const int32_t empty = db.Tasks->ProposeLocation(db.Firm, 0, db.Stocked.last(), QStringLiteral("NOWA"), QDate());
    GFigures["ProposeLocation reaching the empty locations"] = ElapsedMs(timer);
    std::printf("proposals found: %d of %d; empty location: %d\n", found, 2 * count, empty);
  }
}
BENCHMARK(BM_ProposeLocation)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CreatePicking(benchmark::State& AState) {
  TBenchPlanningDatabase& db = Database();
  TStockOrderRepository& orders = db.Tasks->Orders();
  QList<int32_t> ids;
  QList<int32_t> products;
  // 20 orders of 50 lines. Products are Stocked[(o * 50 + l) * 3 % size], and quantities cycle 1,
  // 2, 3. products keeps each distinct product once, for the per-product time.
  for (int o = 0; o < 20; ++o) {
    TStockOrder order = InitStockOrder(db.Firm, sokCustomer, QDate(2026, 6, 1));
    order.Party = TStockParty::Make(0, QStringLiteral("Klient %1").arg(o), QString());
    for (int l = 0; l < 50; ++l) {
      const int32_t product = db.Stocked[(o * 50 + l) * 3 % db.Stocked.size()];
      if (!products.contains(product)) products.append(product);
      order.Lines.append(InitStockOrderLine(product, Currency::FromInt(1 + l % 3), Currency::FromInt(5), QString(),
                                            Currency()));
    }
    // SaveOrder fills order.Id, which is read next.
    orders.SaveOrder(order, QStringLiteral("Admin"));
    ids.append(order.Id);
  }
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    const auto taken = db.Tasks->OpenPickingOrders(db.Firm);
    GFigures["open pickings' order check"] = ElapsedMs(timer);
    // Not timed; candidates are then taken per product from this one planning read, the
    // per-product share of CreatePicking.
    const auto planning = db.Tasks->ReadPlanning(db.Firm, 0);
    timer.restart();
    for (const int32_t product : products) db.Tasks->PickCandidates(planning, product, {});
    GFigures["CreatePicking: candidates per product"] = ElapsedMs(timer) / static_cast<double>(products.size());
    timer.restart();
    const TWmsTask task = db.Tasks->CreatePicking(db.Firm, 0, ids, QStringLiteral("Admin"));
    GFigures["CreatePicking of 20 orders x 50 lines"] = ElapsedMs(timer);
    std::printf("picking: %lld products, %lld lines, %lld links checked\n", static_cast<long long>(products.size()),
                static_cast<long long>(task.Lines.size()), static_cast<long long>(taken.size()));
    // An Id of 0 means no task was stored.
    if (task.Id == 0) AState.SkipWithError("no picking stored");
  }
}
BENCHMARK(BM_CreatePicking)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DocumentTasks(benchmark::State& AState) {
  TBenchPlanningDatabase& db = Database();
  TTestStockFixture rows(*db.Connection);
  const int32_t receipt = rows.AddDocument(db.Firm, 1, QDate(2026, 6, 2));
  const int32_t issue = rows.AddDocument(db.Firm, 2, QDate(2026, 6, 2));
  for (int l = 0; l < 50; ++l) {
    TTestStockLine line;
    line.ProductId = db.Stocked[(l * 11 + 5) % db.Stocked.size()];
    line.Quantity = Currency::FromInt(3);
    line.Price = Currency::FromInt(2);
    // Products whose id divides by 3 get batch P0 to P4 and an expiry 0 to 120 days after
    // 2027-01-01; id 21 gives P1 and 2027-01-31.
    if (line.ProductId % 3 == 0) {
      line.Batch = QStringLiteral("P%1").arg(line.ProductId % 5);
      line.Expiry = QDate(2027, 1, 1).addDays(line.ProductId % 5 * 30);
    }
    rows.AddLine(receipt, line);
    // The issue line reuses the struct, so its batch and expiry are cleared and its quantity is
    // set to -1.
    line.ProductId = db.Stocked[(l * 17 + 3) % db.Stocked.size()];
    line.Quantity = Currency::FromInt(-1);
    line.Batch.clear();
    line.Expiry = QDate();
    rows.AddLine(issue, line);
  }
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    // Each creation is timed on its own; Verdicts prints both without a limit.
    const TWmsTask putAway = db.Tasks->CreatePutAwayForDocument(db.Firm, 0, receipt, QStringLiteral("Admin"));
    GFigures["CreatePutAwayForDocument of 50 lines"] = ElapsedMs(timer);
    timer.restart();
    const TWmsTask collect = db.Tasks->CreateCollect(db.Firm, 0, issue, QStringLiteral("Admin"));
    GFigures["CreateCollect of 50 lines"] = ElapsedMs(timer);
    std::printf("put-away lines: %lld, collect lines: %lld\n", static_cast<long long>(putAway.Lines.size()),
                static_cast<long long>(collect.Lines.size()));
  }
}
BENCHMARK(BM_DocumentTasks)->Unit(benchmark::kMillisecond)->Iterations(1);

void Verdicts() {
  // Five figures are judged; the candidate time, order check and document tasks are only printed.
  PrintVerdict("PickCandidates of one product", GFigures["PickCandidates of one product"], 20);
  PrintVerdict("ProposeLocation by the fixed place", GFigures["ProposeLocation by the fixed place"], 20);
  PrintVerdict("ProposeLocation by the same batch", GFigures["ProposeLocation by the same batch"], 20);
  PrintVerdict("ProposeLocation reaching the empty locations", GFigures["ProposeLocation reaching the empty locations"],
               1000);
  PrintVerdict("CreatePicking of 20 orders x 50 lines", GFigures["CreatePicking of 20 orders x 50 lines"], 5000);
  std::printf("CreatePicking: candidates per product: %.2f ms; open pickings' order check: %.2f ms\n",
              GFigures["CreatePicking: candidates per product"], GFigures["open pickings' order check"]);
  std::printf("CreatePutAwayForDocument of 50 lines: %.1f ms\n", GFigures["CreatePutAwayForDocument of 50 lines"]);
  std::printf("CreateCollect of 50 lines: %.1f ms\n", GFigures["CreateCollect of 50 lines"]);
}

} // namespace

// No window is built here, so there is no QApplication and no offscreen platform.
int main(int argc, char** argv) { return RunStockBenchmarks(argc, argv, Verdicts); }
