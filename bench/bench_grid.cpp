// A grid of 50,000 rows and 12 columns: filling it cell by cell, then the automatic sums and grouping
// by one column (targets: 300 ms for the fill, 200 ms for sums and grouping).
#include "ui/uAppGridControl.h"
#include "ui/uAppGridGrouping.h"
#include "ui/uAppGridRoutines.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Row count used for both the generated rows and the grid size.
constexpr int Rows = 50000;

// Eight store names, drawn by next() % 8; the grouping check expects eight top-level rows.
const QString KStores[] = {QStringLiteral("Główny"), QStringLiteral("Zapas"), QStringLiteral("Sklep"),
                           QStringLiteral("Hurtownia"), QStringLiteral("Serwis"), QStringLiteral("Zwroty"),
                           QStringLiteral("Tranzyt"), QStringLiteral("Magazyn 8")};

// Columns: Id (hidden), Towar, Indeks, Magazyn, Jednostka, Ilość, Cena netto, Wartość netto, Wartość
// brutto, Liczba dokumentów, Ostatni ruch, Waga.
std::unique_ptr<TAppGrid> MakeGrid() {
  // Column 0 is added with width 0 and the extra true argument; the other eleven columns get
  // visible widths.
  auto grid = std::make_unique<TAppGrid>();
  TAppGridView* view = grid->View();
  SetupGridView(view);
  AddGridColumn(view, QStringLiteral("Id"), gvInteger, 0, true);
  AddGridColumn(view, QStringLiteral("Towar"), gvString, 200);
  AddGridColumn(view, QStringLiteral("Indeks"), gvString, 90);
  AddGridColumn(view, QStringLiteral("Magazyn"), gvString, 100);
  AddGridColumn(view, QStringLiteral("Jednostka"), gvString, 50);
  SetGridColumnFormat(AddGridColumn(view, QStringLiteral("Ilość"), gvCurrency, 80), QStringLiteral(",0.####"));
  SetGridColumnFormat(AddGridColumn(view, QStringLiteral("Cena netto"), gvCurrency, 80), QStringLiteral(",0.00##"));
  SetGridColumnFormat(AddGridColumn(view, QStringLiteral("Wartość netto"), gvCurrency, 90), QStringLiteral(",0.00"));
  SetGridColumnFormat(AddGridColumn(view, QStringLiteral("Wartość brutto"), gvCurrency, 90), QStringLiteral(",0.00"));
  AddGridColumn(view, QStringLiteral("Liczba dokumentów"), gvInteger, 60);
  AddGridDateColumn(view, QStringLiteral("Ostatni ruch"), 90);
  AddGridColumn(view, QStringLiteral("Waga"), gvFloat, 60);
  return grid;
}

// The records a window holds before it fills its list.
struct TStockRow {
  int Id;
  QString Item, Index, Store, Unit;
  Currency Quantity, Price, Net, Gross;
  int Documents;
  QDateTime LastMove;
  double Weight;
};

std::vector<TStockRow> MakeRows() {
  std::vector<TStockRow> rows(Rows);
  const QDateTime day(QDate(2026, 1, 1), QTime());
  // Fixed seed, so both benchmarks fill identical data.
  quint32 seed = 12345;
  // Linear congruential step that wraps modulo 2^32 through quint32 arithmetic.
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int r = 0; r < Rows; ++r) {
    // Quantity 0 to 99999 (stored ×100), price raw 100 to 500099. Net is quantity × price / 100,
    // and gross is net × 123 / 100 with integer division. Quantity 2 and price 150 give net 3 and
    // gross 3.
    const qint64 quantity = next() % 100000;
    const qint64 price = 100 + next() % 500000;
    // Index codes repeat every 9973 rows, and last moves cycle over 365 days.
    rows[r] = {r + 1, QStringLiteral("Towar %1").arg(r), QStringLiteral("T-%1").arg(r % 9973), KStores[next() % 8],
               QStringLiteral("szt"), Currency::FromRaw(quantity * 100), Currency::FromRaw(price),
               Currency::FromRaw(quantity * price / 100), Currency::FromRaw(quantity * price / 100 * 123 / 100),
               static_cast<int>(next() % 40), day.addDays(r % 365), (next() % 1000) / 10.0};
  }
  return rows;
}

// The row count is set once before the cell loop, and the writes sit between BeginUpdate and
// EndUpdate.
void Fill(TAppGridView* AView, const std::vector<TStockRow>& ARows) {
  AView->BeginUpdate();
  SetGridRowCount(AView, static_cast<int>(ARows.size()));
  for (int r = 0; r < static_cast<int>(ARows.size()); ++r) {
    const TStockRow& row = ARows[r];
    SetGridValue(AView, r, 0, row.Id);
    SetGridValue(AView, r, 1, row.Item);
    SetGridValue(AView, r, 2, row.Index);
    SetGridValue(AView, r, 3, row.Store);
    SetGridValue(AView, r, 4, row.Unit);
    SetGridValue(AView, r, 5, QVariant::fromValue(row.Quantity));
    SetGridValue(AView, r, 6, QVariant::fromValue(row.Price));
    SetGridValue(AView, r, 7, QVariant::fromValue(row.Net));
    SetGridValue(AView, r, 8, QVariant::fromValue(row.Gross));
    SetGridValue(AView, r, 9, row.Documents);
    SetGridValue(AView, r, 10, row.LastMove);
    SetGridValue(AView, r, 11, row.Weight);
  }
  AView->EndUpdate();
}

// Reads every sum once, as the footer and the first group footer do when they are painted.
void ReadSums(TAppGridView* AView) {
  // FooterText is called for every column, including those without a sum.
  TAppGridTreeModel* model = AView->Model();
  for (TAppGridColumn* column : AView->Data()->Columns()) benchmark::DoNotOptimize(model->FooterText(column));
  // The first top-level row, which after grouping is the first group.
  const QModelIndex group = model->index(0, 0);
  for (int i = 0; i < AView->Summary()->GroupItems().Count(); ++i) benchmark::DoNotOptimize(model->GroupSum(group, i));
}

}  // namespace

// The rows are made once, outside the loop. Grid creation and destruction are paused, so only Fill
// is timed.
static void BM_GridFill(benchmark::State& AState) {
  const std::vector<TStockRow> rows = MakeRows();
  for (auto _ : AState) {
    AState.PauseTiming();
    std::unique_ptr<TAppGrid> grid = MakeGrid();
    AState.ResumeTiming();
    Fill(grid->View(), rows);
    AState.PauseTiming();
    grid.reset();
    AState.ResumeTiming();
  }
  // Items are cells: 50,000 rows × 12 columns per iteration.
  AState.SetItemsProcessed(AState.iterations() * Rows * 12);
}
BENCHMARK(BM_GridFill)->Unit(benchmark::kMillisecond)->Iterations(5);

// Creating and filling the grid is paused. The timed part is rebuilding the summaries, grouping on
// the column at position 3, and reading the sums.
static void BM_GridSumsAndGrouping(benchmark::State& AState) {
  const std::vector<TStockRow> rows = MakeRows();
  for (auto _ : AState) {
    AState.PauseTiming();
    std::unique_ptr<TAppGrid> grid = MakeGrid();
    TAppGridView* view = grid->View();
    Fill(view, rows);
    AState.ResumeTiming();
    TAppGridGrouping::RebuildSummaries(view);
    view->GroupBy(view->ColumnAtPosition(3));
    ReadSums(view);
    AState.PauseTiming();
    // Checked outside timing: eight groups at the top level and five footer sums.
    if (view->Model()->rowCount() != 8 || view->Summary()->FooterItems().Count() != 5) AState.SkipWithError("wrong grouping");
    grid.reset();
    AState.ResumeTiming();
  }
}
BENCHMARK(BM_GridSumsAndGrouping)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  // Falls back to the offscreen platform when none is set, so the benchmark runs without a
  // display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
