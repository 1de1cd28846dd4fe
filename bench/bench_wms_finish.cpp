// Finishing tasks on the ledger benchmarks' database (1,000,000 moves over 10,000 goods, 1,000,000
// document lines, 5,000 locations in two warehouses):
// - Finish of a receipt of 200 received items (a PZ line, a receive move and a put-away proposal each):
//   50 ms per item;
// - Finish of a picking of 20 orders x 50 lines (a WZ per order, a take-out per line): 50 ms per order line;
// each with the goods core's share (the same document lines written by the goods side alone) printed apart.
#include "uBenchWmsDatabase.h"

#include "stock/uStockOrder.h"
#include "stock/uStockOrderRepository.h"
#include "wms_tasks/uWmsTaskRepository.h"
#include "wms_tasks/uWmsTaskSchema.h"

#include <map>
#include <string>

namespace {

// Measures TWmsTaskRepository::Finish on a receipt task and on a picking task. Each is followed by
// the goods core writing lines of the same size on its own, for comparison. TBenchFinishDatabase's
// constructor builds everything once: registrations, the booked ledger, the task schema, warehouse
// 0's receipt location and the goods lists. Each benchmark inserts a task, records one execution
// per line through InsertExecution and then times only Finish. Unlike the other runs, this file
// keeps its figures in a local GFigures map of plain numbers, read back by Verdicts, which also
// frees the database.
std::map<std::string, double> GFigures;
constexpr int ReceiptItems = 200;
constexpr int OrderCount = 20;
constexpr int OrderLines = 50;

// Re-exports InsertExecution as public and inherits the base constructors, so the benchmark can
// record executions directly.
class TBenchTaskRepository : public TWmsTaskRepository {
public:
  using TWmsTaskRepository::InsertExecution;
  using TWmsTaskRepository::TWmsTaskRepository;
};

struct TBenchFinishDatabase : TBenchWmsDatabase {
  std::unique_ptr<TBenchTaskRepository> Tasks;
  QList<int32_t> Goods; // without batches
  // Pairs of product id and the stock item saying where that product lies.
  QList<QPair<int32_t, TWmsStockItem>> Lying;

  TBenchFinishDatabase() {
    RegisterWmsTaskMigrations();
    RegisterWmsDeliveryCheck();
    QElapsedTimer timer;
    timer.start();
    AddBookedLedger(10000, 100000, 10, 5000, 1000000);
    Tasks = std::make_unique<TBenchTaskRepository>(Wms.get());
    Tasks->CreateSchema();
    // The first main location becomes id_wms_lokalizacja_przyjec of warehouse 0.
    Exec("UPDATE wms_magazyn SET id_wms_lokalizacja_przyjec = " + QString::number(MainLocations.first()) +
         " WHERE id_magazyn = 0");
    Goods = GoodsWithoutBatches();
    // Asks for 2 × 20 × 50 = 2,000 lying goods. The first 1,000 feed the timed picking, indices
    // 1,000 to 1,249 the goods-core orders, and the receipt takes from the end.
    Lying = LyingGoods(2 * OrderCount * OrderLines);
    std::printf("set-up: %.1f s, %lld moves, %lld document lines, %lld goods lying in locations\n",
                ElapsedMs(timer) / 1000, static_cast<long long>(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch"))),
                static_cast<long long>(Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja"))),
                static_cast<long long>(Lying.size()));
  }

  // Records the line's full planned quantity as executed at ALocationId.
  void Execute(const TWmsTask& ATask, const TWmsTaskLine& ALine, int32_t ALocationId) {
    TWmsTaskExecution execution;
    execution.TaskId = ATask.Id;
    execution.LineId = ALine.Id;
    execution.ProductId = ALine.ProductId;
    execution.Quantity = ALine.Planned;
    execution.LocationId = ALocationId;
    execution.UserName = QStringLiteral("Admin");
    Tasks->InsertExecution(execution);
  }

  // Customer orders of one unit per line over the lying goods from AFirst on, in the main warehouse.
  QList<TStockOrder> Orders(qsizetype AFirst, int ACount) {
    QList<TStockOrder> orders;
    for (int o = 0; o < ACount; ++o) {
      TStockOrder order = InitStockOrder(Firm, sokCustomer, QDate(2026, 6, 1));
      order.Party = TStockParty::Make(0, QStringLiteral("Klient %1").arg(o), QString());
      for (int l = 0; l < OrderLines; ++l)
        order.Lines << InitStockOrderLine(Lying[AFirst + o * OrderLines + l].first, Currency::FromInt(1),
                                          Currency::FromInt(3), QString(), Currency());
      Tasks->Orders().SaveOrder(order, QStringLiteral("Admin"));
      orders << order;
    }
    return orders;
  }
};

std::unique_ptr<TBenchFinishDatabase> GDatabase;

TBenchFinishDatabase& Database() {
  if (!GDatabase) GDatabase = std::make_unique<TBenchFinishDatabase>();
  return *GDatabase;
}

void BM_FinishReceipt(benchmark::State& AState) {
  TBenchFinishDatabase& db = Database();
  for (auto _ : AState) {
    TWmsTask task;
    InitWmsTask(task, db.Firm, 0, wtkReceipt, QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
    task.Party = TStockParty::Make(0, QStringLiteral("Hurtownia"), QString());
    task.DeliveryNumber = QStringLiteral("DST/1");
    for (int i = 0; i < ReceiptItems; ++i) {
      TWmsTaskLine line;
      // Receipt items come from the end of Lying, five units at price 2 each.
      line.ProductId = db.Lying[db.Lying.size() - 1 - i].first;
      line.Planned = Currency::FromInt(5);
      line.Price = Currency::FromInt(2);
      task.Lines << line;
    }
    db.Tasks->InsertTask(task, QStringLiteral("Admin"));
    // Executions are recorded at location 0 before the timer starts, so only Finish is measured.
    for (const TWmsTaskLine& line : task.Lines) db.Execute(task, line, 0);
    QElapsedTimer timer;
    timer.start();
    const TWmsFinishResult result = db.Tasks->Finish(task.Id, QStringLiteral("Admin"));
    GFigures["Finish of a receipt, per item"] = ElapsedMs(timer) / ReceiptItems;
    TWmsTask putAway;
    db.Tasks->FindTask(result.PutAwayTaskId, putAway);
    std::printf("receipt: %s, put-away task %s of %lld lines\n", qPrintable(result.DocumentNumbers.join(u',')),
                qPrintable(result.PutAwayTaskNumber), static_cast<long long>(putAway.Lines.size()));
    // Finish should leave one put-away line per received item.
    if (putAway.Lines.size() != ReceiptItems) AState.SkipWithError("items lost");

    // The goods core alone: the same PW lines written by the goods side.
    timer.restart();
    // The goods-core timing includes creating the document plus 200 SaveLine calls, divided by
    // 200.
    TStockDocument document = InitStockDocument(db.Firm, sdkReceipt, QDate(2026, 6, 1));
    db.Repository->SaveDocument(document, QStringLiteral("Admin"));
    for (const TWmsTaskLine& line : task.Lines) {
      TStockLine stockLine = InitStockLine(line.ProductId, line.Planned, line.Price, slrItem);
      db.Repository->SaveLine(document.Id, stockLine, QStringLiteral("Admin"));
    }
    GFigures["goods core of a receipt, per item"] = ElapsedMs(timer) / ReceiptItems;
  }
}
BENCHMARK(BM_FinishReceipt)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FinishPicking(benchmark::State& AState) {
  TBenchFinishDatabase& db = Database();
  for (auto _ : AState) {
    // New orders are made in each iteration, and their products match the task lines built below.
    const QList<TStockOrder> orders = db.Orders(0, OrderCount);
    TWmsTask task;
    InitWmsTask(task, db.Firm, 0, wtkPicking, QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
    for (int o = 0; o < OrderCount; ++o) {
      task.OrderIds << orders[o].Id;
      for (int l = 0; l < OrderLines; ++l) {
        // Line l of order o uses Lying[o×50 + l], the same product as that order's line, taken
        // from its lying location.
        const auto& lying = db.Lying[o * OrderLines + l];
        TWmsTaskLine line;
        line.ProductId = lying.first;
        line.Planned = Currency::FromInt(1);
        line.FromLocationId = lying.second.LocationId;
        line.OrderId = orders[o].Id;
        task.Lines << line;
      }
    }
    db.Tasks->InsertTask(task, QStringLiteral("Admin"));
    for (const TWmsTaskLine& line : task.Lines) db.Execute(task, line, line.FromLocationId);
    QElapsedTimer timer;
    timer.start();
    const TWmsFinishResult result = db.Tasks->Finish(task.Id, QStringLiteral("Admin"));
    GFigures["Finish of a picking, per order line"] = ElapsedMs(timer) / (OrderCount * OrderLines);
    std::printf("picking: %lld WZ, %lld take-outs\n", static_cast<long long>(result.DocumentIds.size()),
                static_cast<long long>(db.Integer(
                    QStringLiteral("SELECT COUNT(*) FROM wms_ruch WHERE id_wms_zadanie = %1").arg(task.Id))));
    // Finish should issue exactly one document per order.
    if (result.DocumentIds.size() != OrderCount) AState.SkipWithError("orders not issued");

    // The goods core alone: WZ of the same size from other orders.
    const QList<TStockOrder> others = db.Orders(OrderCount * OrderLines, 5);
    timer.restart();
    for (const TStockOrder& order : others) {
      TStockIssueItems items;
      for (const TStockOrderLine& line : order.Lines)
        items << TStockIssueItem::Make(line.ProductId, Currency::FromInt(1), 0, QString());
      DbInTransaction(*db.Connection,
                      [&] { db.Tasks->Orders().CreateIssueWithBatches(order.Id, 0, items, QDate(2026, 6, 1), "Admin"); });
    }
    GFigures["goods core of a picking, per order line"] = ElapsedMs(timer) / (5 * OrderLines);
  }
}
BENCHMARK(BM_FinishPicking)->Unit(benchmark::kMillisecond)->Iterations(1);

void Verdicts() {
  PrintVerdict("Finish of a receipt, per item", GFigures["Finish of a receipt, per item"], 50);
  std::printf("  of which the goods core (PW line): %.2f ms\n", GFigures["goods core of a receipt, per item"]);
  PrintVerdict("Finish of a picking, per order line", GFigures["Finish of a picking, per order line"], 50);
  std::printf("  of which the goods core (WZ line): %.2f ms\n", GFigures["goods core of a picking, per order line"]);
  // Freed here because main returns RunStockBenchmarks' result directly.
  GDatabase.reset();
}

} // namespace

int main(int argc, char** argv) { return RunStockBenchmarks(argc, argv, Verdicts); }
