// Issues from customer orders and documents of sales invoices on SQLite, in a firm of 10,000 items with
// 1,000,000 lines (100,000 documents of 2024, 100 moves an item) on top of an opening receipt.
// Targets: CreateIssue of a 50-line and a 200-line order, SyncSourceDocument of a 100-line and a
// 500-line invoice (the WZ made, then the same invoice synced again): the time per line at the larger
// size at most twice that at the smaller.
#include "uBenchStockDatabase.h"

#include "stock/uStockOrder.h"

namespace {

constexpr int cItems = 10000;
constexpr int cDocuments = 100000;
constexpr int cLinesPerDocument = 10;
constexpr int cLargestDocument = 500;

TBenchOrderDatabase& Database() {
  static TBenchOrderDatabase* Db = [] {
    auto* D = new TBenchOrderDatabase;
    QElapsedTimer Timer;
    Timer.start();
    D->Connection->StartTransaction();
    D->AddItems(cItems);
    D->AddOpeningReceipt(100000);
    D->AddMoves(cDocuments, cLinesPerDocument, cItems);
    D->Connection->Commit();
    const double Generated = ElapsedMs(Timer);
    // The items the benchmarks issue get their FIFO layers, as a working firm has them.
    Timer.start();
    QList<int32_t> Used;
    for (int32_t Id = 1; Id <= cLargestDocument; ++Id) Used.append(Id);
    D->Connection->StartTransaction();
    D->Repository->RebuildFifo(Used);
    D->Connection->Commit();
    std::printf("Database: %lld lines; generated in %.0f ms, FIFO of %d items built in %.0f ms\n",
                static_cast<long long>(D->Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja"))), Generated,
                cLargestDocument, ElapsedMs(Timer));
    return D;
  }();
  return *Db;
}

// Item i of a document: items 1..ALines.
TStockSourceItems Items(int ALines, Currency AQuantity) {
  TStockSourceItems Result;
  for (int i = 1; i <= ALines; ++i) Result.append(TStockSourceItem{i, AQuantity, Currency::FromInt(15), QString()});
  return Result;
}

int32_t NewCustomerOrder(int ALines) {
  TStockOrder Order = InitStockOrder(Database().Firm, sokCustomer, QDate(2025, 3, 1));
  Order.Party = TStockParty::Make(0, QStringLiteral("Odbiorca Sp. z o.o."), QString());
  for (int i = 1; i <= ALines; ++i)
    AddStockOrderLine(Order.Lines, InitStockOrderLine(i, Currency::FromInt(2), Currency::FromInt(15), QString(), Currency()));
  Database().Orders->SaveOrder(Order, QStringLiteral("bench"));
  return Order.Id;
}

// A new order each iteration (saved outside the measured time), issued whole.
void BM_CreateIssue(benchmark::State& AState) {
  const int Lines = static_cast<int>(AState.range(0));
  MeasurePerLine(AState, "CreateIssue", Lines, [&] {
    const int32_t Order = NewCustomerOrder(Lines);
    QElapsedTimer Timer;
    Timer.start();
    const TStockDocument Issue =
        Database().Orders->CreateIssue(Order, Items(Lines, Currency::FromInt(2)), QDate(2025, 3, 2), QStringLiteral("bench"));
    const double Ms = ElapsedMs(Timer);
    AState.counters["wz_lines"] = static_cast<double>(Issue.Lines.size());
    return Ms;
  });
}
BENCHMARK(BM_CreateIssue)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int32_t& NextInvoice() {
  static int32_t Id = 0;
  return Id;
}

TStockSyncResult SyncInvoice(int32_t AInvoice, int ALines, Currency AQuantity) {
  return Database().Repository->SyncSourceDocument(Database().Firm, sdkSale, ssSalesInvoice, AInvoice,
                                                   QStringLiteral("FV %1/2025").arg(AInvoice), QDate(2025, 3, 3),
                                                   Items(ALines, AQuantity), QStringLiteral("bench"));
}

// The time of one sync; the counters tell what the WZ holds afterwards.
double TimedSync(benchmark::State& AState, int32_t AInvoice, int ALines, Currency AQuantity) {
  QElapsedTimer Timer;
  Timer.start();
  const TStockSyncResult Result = SyncInvoice(AInvoice, ALines, AQuantity);
  const double Ms = ElapsedMs(Timer);
  TStockDocument Issue;
  Database().Repository->FindDocument(Result.DocumentId, Issue);
  AState.counters["wz_lines"] = static_cast<double>(Issue.Lines.size());
  AState.counters["shortages"] = static_cast<double>(Result.Shortages.size());
  return Ms;
}

// A new invoice each iteration: its WZ made.
void BM_SyncSourceDocumentNew(benchmark::State& AState) {
  const int Lines = static_cast<int>(AState.range(0));
  MeasurePerLine(AState, "SyncSourceDocument new", Lines,
                 [&] { return TimedSync(AState, ++NextInvoice(), Lines, Currency::FromInt(1)); });
}
BENCHMARK(BM_SyncSourceDocumentNew)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// One invoice synced again with other quantities: its WZ's lines replaced.
void BM_SyncSourceDocumentAgain(benchmark::State& AState) {
  const int Lines = static_cast<int>(AState.range(0));
  const int32_t Invoice = ++NextInvoice();
  SyncInvoice(Invoice, Lines, Currency::FromInt(1));
  int Round = 0;
  MeasurePerLine(AState, "SyncSourceDocument again", Lines,
                 [&] { return TimedSync(AState, Invoice, Lines, Currency::FromInt(1 + ++Round % 2)); });
}
BENCHMARK(BM_SyncSourceDocumentAgain)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void PrintVerdicts() {
  PrintGrowthVerdict("CreateIssue", 50, 200);
  PrintGrowthVerdict("SyncSourceDocument new", 100, 500);
  PrintGrowthVerdict("SyncSourceDocument again", 100, 500);
}

} // namespace

int main(int argc, char** argv) { return RunStockBenchmarks(argc, argv, PrintVerdicts); }
