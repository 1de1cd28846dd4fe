// The orders windows on SQLite, offscreen.
// Targets: the orders window over 50,000 orders with 500,000 lines, 5,000 of the orders open, at most
// 1 s until both grids are filled; "Zamów braki..." with 10,000 goods, 5,000 below their minimum, over
// 1,000,000 stock lines, at most 2 s until the first proposal opens (the proposal read alone beside it);
// the order line editor's information line with 5,000 goods and 1,000 open orders of 10,000 lines, at
// most 30 ms per keystroke in "Ilość:".
#include "stock_ui/uStockOrderLineForm.h"
#include "stock_ui/uStockOrdersForm.h"
#include "uBenchStockDatabase.h"

#include <QApplication>

#include <memory>

namespace {

TProductAccess FullAccess() {
  TProductAccess Access;
  Access.UserName = QStringLiteral("Anna");
  Access.Stock = {upView, upAdd, upEdit, upDelete, upPrint};
  return Access;
}

const QDate Today(2025, 12, 15);

// 50,000 orders of 10 lines over 5,000 goods; all but the first 5,000 cancelled.
TBenchOrderDatabase& ListDatabase() {
  static TBenchOrderDatabase Db = [] {
    TBenchOrderDatabase D;
    D.Connection->StartTransaction();
    D.AddItems(5000);
    D.Seed().AddOrders(50000, 10, 5000);
    D.Exec(QStringLiteral("UPDATE zamowienie SET anulowane = 1 WHERE numer_kolejny > 5000"));
    D.Connection->Commit();
    D.Exec(QStringLiteral("ANALYZE"));
    return D;
  }();
  return Db;
}

void BM_OpenOrdersWindow(benchmark::State& AState) {
  TBenchOrderDatabase& D = ListDatabase();
  double Total = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    TfrmStockOrders Form(nullptr, D.Orders.get(), D.Company, FullAccess(), Today);
    const int Orders = GridRowCount(Form.View());
    const int Lines = GridRowCount(Form.OpenLinesView());
    const double Ms = ElapsedMs(Timer);
    AState.SetIterationTime(Ms / 1000);
    Total += Ms;
    AState.counters["orders"] = Orders;
    AState.counters["open_lines"] = Lines;
    if (Orders != 5000 || Lines == 0) AState.SkipWithError("the open orders are not all listed");
    // The window's own read (this year's open orders) and, beside it, every order of the firm.
    QElapsedTimer Read;
    Read.start();
    benchmark::DoNotOptimize(
        D.Orders->ListOrders(D.Firm, TStockOrderListFilter{QDate(2025, 1, 1), QDate(2025, 12, 31), {}, osfOpen}).size());
    AState.counters["repository_ms"] = ElapsedMs(Read);
    Read.restart();
    benchmark::DoNotOptimize(D.Orders->GetOrders(D.Firm, {}).size());
    AState.counters["all_orders_ms"] = ElapsedMs(Read);
  }
  BenchResults()["window"] = Total / static_cast<double>(AState.iterations());
}
BENCHMARK(BM_OpenOrdersWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// 10,000 goods over 1,000,000 lines of stock moves; the odd ones with a minimum above their stock, half of
// those with a supplier's receipt.
TBenchOrderDatabase& ProposalDatabase() {
  static TBenchOrderDatabase Db = [] {
    TBenchOrderDatabase D;
    D.Connection->StartTransaction();
    D.AddItems(10000);
    D.AddOpeningReceipt(5);
    D.AddMoves(100000, 10, 10000);
    D.Exec(QStringLiteral("UPDATE towar SET stan_minimalny = 1000000 WHERE id % 2 = 1"));
    D.Exec(QStringLiteral("INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, kontrahent_nazwa, "
                          "wersja) VALUES (%1, 3, 2024, 1, '2024-06-01 00:00:00.000', 'Hurtownia', 0)")
               .arg(D.FirmText()));
    D.Exec(QStringLiteral("INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola) "
                          "SELECT (SELECT MAX(id) FROM magazyn_dokument), id, id, 1, 10, 1 FROM towar WHERE id % 4 = 1"));
    D.Connection->Commit();
    D.Exec(QStringLiteral("ANALYZE"));
    return D;
  }();
  return Db;
}

void BM_ProposeSupplierOrders(benchmark::State& AState) {
  TBenchOrderDatabase& D = ProposalDatabase();
  TfrmStockOrders Form(nullptr, D.Orders.get(), D.Company, FullAccess(), Today);
  double Total = 0;
  for (auto _ : AState) {
    double FirstMs = 0;
    int Lines = 0;
    QElapsedTimer Timer;
    Form.SetEditor([&](TStockOrder& AOrder) {
      if (FirstMs == 0) {
        FirstMs = ElapsedMs(Timer);
        Lines = static_cast<int>(AOrder.Lines.size());
      }
      return false;
    });
    Timer.start();
    Form.ProposeSupplierOrders();
    AState.SetIterationTime(FirstMs / 1000);
    Total += FirstMs;
    AState.counters["first_proposal_lines"] = Lines;
    if (FirstMs == 0) AState.SkipWithError("no proposal");
  }
  BenchResults()["propose window"] = Total / static_cast<double>(AState.iterations());
}
BENCHMARK(BM_ProposeSupplierOrders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ProposeSupplierOrdersAlone(benchmark::State& AState) {
  TBenchOrderDatabase& D = ProposalDatabase();
  double Total = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    const TStockOrders Proposals = D.Orders->ProposeSupplierOrders(D.Firm, Today);
    const double Ms = ElapsedMs(Timer);
    AState.SetIterationTime(Ms / 1000);
    Total += Ms;
    int Lines = 0;
    for (const TStockOrder& Order : Proposals) Lines += static_cast<int>(Order.Lines.size());
    AState.counters["proposals"] = static_cast<double>(Proposals.size());
    AState.counters["lines"] = Lines;
  }
  BenchResults()["propose alone"] = Total / static_cast<double>(AState.iterations());
}
BENCHMARK(BM_ProposeSupplierOrdersAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// 5,000 goods with stock, 1,000 open orders of 10 lines.
TBenchOrderDatabase& LineDatabase() {
  static TBenchOrderDatabase Db = [] {
    TBenchOrderDatabase D;
    D.Connection->StartTransaction();
    D.AddItems(5000);
    D.AddOpeningReceipt(50);
    D.Seed().AddOrders(1000, 10, 5000);
    D.Connection->Commit();
    D.Exec(QStringLiteral("ANALYZE"));
    return D;
  }();
  return Db;
}

void BM_LineInfoPerKeystroke(benchmark::State& AState) {
  TBenchOrderDatabase& D = LineDatabase();
  TfrmStockOrderLine Form(nullptr, D.Orders.get(), D.Company, sokCustomer, 0, TStockOrderLine(), true);
  // Choosing the item reads the other orders' figures once; each keystroke then only recomputes.
  QElapsedTimer Choose;
  Choose.start();
  if (!Form.SetProduct(1, QString())) AState.SkipWithError("no item");
  AState.counters["choose_item_ms"] = ElapsedMs(Choose);
  double Total = 0;
  int Key = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    Form.QuantityEdit()->setText(QString::number(++Key % 1000 + 1));
    const double Ms = ElapsedMs(Timer);
    AState.SetIterationTime(Ms / 1000);
    Total += Ms;
    if (!Form.InfoLabel()->text().startsWith(QStringLiteral("Stan:"))) AState.SkipWithError("no information line");
  }
  BenchResults()["keystroke"] = Total / static_cast<double>(AState.iterations());
}
BENCHMARK(BM_LineInfoPerKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void Verdicts() {
  const auto& R = BenchResults();
  if (R.count("window")) PrintVerdict("Orders window, 50,000 orders / 500,000 lines, both grids filled", R.at("window"), 1000);
  if (R.count("propose window"))
    PrintVerdict("Zamow braki, 10,000 goods / 1,000,000 lines, until the first proposal opens", R.at("propose window"),
                 2000);
  if (R.count("propose alone")) std::printf("ProposeSupplierOrders alone: %.2f ms\n", R.at("propose alone"));
  if (R.count("keystroke")) PrintVerdict("Order line information line per keystroke", R.at("keystroke"), 30);
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  return RunStockBenchmarks(argc, argv, &Verdicts);
}
