// The stocktaking windows on SQLite, offscreen, over a firm of 20,000 goods with 1,000,000 document lines
// of 2024 (and an opening receipt of every item).
// Targets: a scan into a sheet of 10,000 lines at most 50 ms until the grid shows the new count, under
// "Wszystkie pozycje" and under "Niespisane"; the stocktakings list of 100 sheets of 2,000 lines each
// (every load reads every line) at most 500 ms. Printed only: creating a sheet of the 20,000 goods, and
// closing a sheet of 10,000 lines with 1,000 differences (the window's close: save, book, read back).
#include "stock/uStockInventoryRepository.h"
#include "stock_ui/uStockInventoriesForm.h"
#include "stock_ui/uStockInventoryForm.h"
#include "uBenchStockDatabase.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

constexpr int cItems = 20000;
constexpr int cSheetLines = 10000;
constexpr int cDifferences = 1000;
constexpr int cListSheets = 100;
constexpr int cListLines = 2000;
const QDate cDay(2024, 12, 31);

struct TStocktakingDatabase : TBenchStockDatabase {
  std::unique_ptr<TStockInventoryRepository> Inventories =
      std::make_unique<TStockInventoryRepository>(Repository.get());
};

TStocktakingDatabase& Database() {
  static TStocktakingDatabase* Db = [] {
    auto* D = new TStocktakingDatabase;
    D->AddItems(cItems);
    D->AddOpeningReceipt(100);
    D->AddMoves(100000, 10, cItems);
    D->Exec(QStringLiteral("ANALYZE"));
    QList<int32_t> All;
    for (int i = 1; i <= cItems; ++i) All << i;
    D->Connection->StartTransaction();
    D->Repository->RebuildFifo(All);
    D->Connection->Commit();
    return D;
  }();
  return *Db;
}

TProductAccess FullAccess() {
  TProductAccess Access;
  Access.UserName = QStringLiteral("Anna");
  Access.Stock = {upView, upAdd, upEdit, upDelete, upPrint};
  return Access;
}

// A stored sheet of items 1..ALines of the main warehouse on cDay.
TStockInventory SheetOf(TStocktakingDatabase& D, int ALines) {
  TStockInventory Sheet;
  Sheet.InitNew(D.Firm, cDay);
  QList<int32_t> Ids;
  for (int i = 1; i <= ALines; ++i) Ids << i;
  D.Inventories->CreateInventoryOf(Sheet, Ids, QStringLiteral("Anna"));
  return Sheet;
}

void BM_CreateSheetOfTheCatalogue(benchmark::State& AState) {
  TStocktakingDatabase& D = Database();
  for (auto _ : AState) {
    TStockInventory Sheet;
    Sheet.InitNew(D.Firm, cDay);
    QElapsedTimer Timer;
    Timer.start();
    D.Inventories->CreateInventory(Sheet, true, QStringLiteral("Anna"));
    AState.SetIterationTime(static_cast<double>(Timer.nsecsElapsed()) / 1e9);
    AState.counters["lines"] = static_cast<double>(Sheet.Lines.size());
    if (Sheet.Lines.size() != cItems) AState.SkipWithError("not every item on the sheet");
    D.Inventories->DeleteInventory(Sheet.Id);
  }
}
BENCHMARK(BM_CreateSheetOfTheCatalogue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// AShow: the filter each scan starts from; every scan counts a line not counted before.
void ScanInSheet(benchmark::State& AState, TStockInventoryShow AShow) {
  TStocktakingDatabase& D = Database();
  const TStockInventory Sheet = SheetOf(D, cSheetLines);
  TfrmStockInventory Form(nullptr, D.Inventories.get(), D.Company, Sheet, FullAccess());
  int Item = 0;
  for (auto _ : AState) {
    Form.SetFilter(AShow);
    const int Index = Item++ % cSheetLines;
    const QString Code = QStringLiteral("T%1").arg(Index + 1);
    QElapsedTimer Timer;
    Timer.start();
    const bool Counted = Form.ScanCode(Code);
    AState.SetIterationTime(static_cast<double>(Timer.nsecsElapsed()) / 1e9);
    const int Row = FocusedGridRow(Form.View());
    if (!Counted || Row < 0 ||
        AppGridCurrency(GridValue(Form.View(), Row, TfrmStockInventory::colCounted)) != Currency::FromInt(1))
      AState.SkipWithError("the grid does not show the scanned count");
  }
  AState.counters["lines"] = GridRowCount(Form.View());
  D.Inventories->DeleteInventory(Sheet.Id);
}

void BM_ScanUnderAllLines(benchmark::State& AState) { ScanInSheet(AState, sisAll); }
BENCHMARK(BM_ScanUnderAllLines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

void BM_ScanUnderUncounted(benchmark::State& AState) { ScanInSheet(AState, sisUncounted); }
BENCHMARK(BM_ScanUnderUncounted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

void BM_CloseSheetWithDifferences(benchmark::State& AState) {
  TStocktakingDatabase& D = Database();
  for (auto _ : AState) {
    // Every line counted at its stock (0 below 0); every tenth one unit off, up and down in turn (up where
    // there is no stock).
    TStockInventory Sheet = SheetOf(D, cSheetLines);
    for (int i = 0; i < Sheet.Lines.size(); ++i) {
      TStockInventoryLine& Line = Sheet.Lines[i];
      Line.IsCounted = true;
      const Currency Counted = Line.Stock.Sign() > 0 ? Line.Stock : Currency();
      Line.Counted = Counted;
      if (i % (cSheetLines / cDifferences) == 0)
        Line.Counted = AddAmounts(Counted, Currency::FromInt((i / 10) % 2 == 0 || Counted.Sign() <= 0 ? 1 : -1));
    }
    TfrmStockInventory Form(nullptr, D.Inventories.get(), D.Company, Sheet, FullAccess());
    Form.SetConfirm([](const QString&) { return true; });
    QElapsedTimer Timer;
    Timer.start();
    const bool Closed = Form.CloseInventory();
    AState.SetIterationTime(static_cast<double>(Timer.nsecsElapsed()) / 1e9);
    if (!Closed) AState.SkipWithError(Form.StatusText().toUtf8().constData());
    AState.counters["differences"] = CountStockInventoryDifferences(Form.Inventory().Lines);
    // The closed sheet stays: the items below 0 cannot be taken back to it (their surplus counts).
  }
}
BENCHMARK(BM_CloseSheetWithDifferences)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// 100 sheets of 2,000 lines written with set-based SQL into a database of their own.
TBenchStockDatabase& ListDatabase() {
  static TBenchStockDatabase* Db = [] {
    auto* D = new TBenchStockDatabase;
    D->AddItems(cListLines);
    const QString Numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    D->Connection->StartTransaction();
    D->Exec(Numbers.arg(cListSheets) +
            QStringLiteral("INSERT INTO inwentaryzacja (id_firma, rok, numer_kolejny, data, slepa, zamknieta, utworzyl, "
                           "data_utworzenia, wersja) SELECT %1, 2025, i, date('2025-01-01', '+' || i || ' days') || "
                           "' 00:00:00.000', i % 2, 0, 'Anna', '2025-01-01 00:00:00.000', 0 FROM n")
                .arg(D->FirmText()));
    D->Exec(Numbers.arg(cListSheets * cListLines) +
            QStringLiteral("INSERT INTO inwentaryzacja_pozycja (id_inwentaryzacja, kolejnosc, id_towar, stan, spisano, "
                           "cena) SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, (i - 1) % %1 + 1, 10, "
                           "CASE WHEN i % 3 = 0 THEN NULL ELSE i % 12 END, 2.5 FROM n")
                .arg(cListLines));
    D->Connection->Commit();
    D->Exec(QStringLiteral("ANALYZE"));
    return D;
  }();
  return *Db;
}

void BM_StocktakingsList(benchmark::State& AState) {
  TBenchStockDatabase& D = ListDatabase();
  TStockInventoryRepository Inventories(D.Repository.get());
  TfrmStockInventories Form(nullptr, &Inventories, D.Company, FullAccess(), QDate(2025, 12, 31));
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    Form.LoadInventories(0);
    AState.SetIterationTime(static_cast<double>(Timer.nsecsElapsed()) / 1e9);
    if (GridRowCount(Form.View()) != cListSheets) AState.SkipWithError("not every sheet listed");
  }
  // The repository's share: the same read without the window.
  QElapsedTimer Read;
  Read.start();
  benchmark::DoNotOptimize(Inventories.GetInventories(D.Firm).size());
  AState.counters["repository_ms"] = static_cast<double>(Read.nsecsElapsed()) / 1e6;
}
BENCHMARK(BM_StocktakingsList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  RegisterTestMigrationModules();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
