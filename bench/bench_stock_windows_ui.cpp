// The assembly, warehouses, turnover and batches windows on SQLite, offscreen.
// - Turnover: a report of 50,000 rows into the goods grid (20 columns); target at most 500 ms.
// - Batches: 100,000 remaining layers read into a filled grid, target at most 1 s; a change of
//   "Na dzień:" or "Dni:" at most 250 ms, with no statement run.
// - Warehouses: the list over 10,000 items, 5 warehouses and 1,000,000 lines against
//   GetWarehouseStockAt alone in the same run; target ratio at most 1.1.
// - Assembly: the preview of a 20-component recipe over the same 1,000,000 lines, per change of
//   "Ilość:"; target at most 50 ms.
#include "stock_ui/uStockAssemblyForm.h"
#include "stock_ui/uStockBatchesForm.h"
#include "stock_ui/uStockTurnoverForm.h"
#include "stock_ui/uWarehousesForm.h"
#include "tests/support/uTestDatabase.h"
#include "ui/uAppComboBox.h"
#include "uBenchStockDatabase.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

// Times four stock windows against SQLite databases or in-memory reports, and stores results in
// BenchResults under fixed keys. PrintVerdicts prints a verdict only for keys that exist, so a
// filtered run reports only what ran. TLinesDatabase is built once on first use and is shared by
// the warehouses and assembly benchmarks. TBatchesDatabase is built fresh by its benchmark, and
// the turnover benchmark uses an empty database with a report made in memory. Each benchmark
// reports manual time covering only the window step.
constexpr int cItems = 10000;
constexpr int cDocuments = 100000;
constexpr int cLinesPerDocument = 10;
constexpr int cWarehouses = 5;
constexpr int cComponents = 20;
constexpr int cTurnoverRows = 50000;
constexpr int cLayers = 100000;

// Grants all five stock permissions to "Anna"; other access fields keep their defaults.
TProductAccess FullAccess() {
  TProductAccess Access;
  Access.UserName = QStringLiteral("Anna");
  Access.Stock = {upView, upAdd, upEdit, upDelete, upPrint};
  return Access;
}

// 10,000 items, 5 warehouses and 1,000,000 lines spread over the main warehouse and the five; item
// 10,001 has a recipe of items 1..20.
struct TLinesDatabase : TBenchStockDatabase {
  // The id of the kit item, read back in the constructor right after the kit is inserted.
  int32_t Recipe = 0;

  TLinesDatabase() {
    TDbConnection& C = *Connection;
    // All seeding runs in one transaction, committed before ANALYZE.
    C.StartTransaction();
    Seed().AddItems(cItems);
    Seed().AddWarehouses(cWarehouses);
    Seed().AddOpeningReceipt(1000);
    Seed().AddMoves(cDocuments, cLinesPerDocument, cItems);
    // Moves each line whose id % 6 is 1..5 to the warehouse coded 'M1'..'M5'; for example, id 13
    // goes to 'M1'. Lines with id % 6 = 0 keep their warehouse.
    Exec(QStringLiteral("UPDATE magazyn_pozycja SET id_magazyn = (SELECT m.id FROM magazyn m WHERE m.kod = 'M' || "
                        "(magazyn_pozycja.id % 6)) WHERE id % 6 <> 0"));
    Exec(QStringLiteral("INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_zakupu) "
                        "VALUES (%1, 1, 'KPL', 'Zestaw z receptury', 'szt.', '23', 0)")
             .arg(FirmText()));
    // Takes the largest towar id, which is the row just inserted by this constructor.
    Recipe = static_cast<int32_t>(Integer(QStringLiteral("SELECT MAX(id) FROM towar")));
    // Gives the kit components 1..20, each at order i and quantity 1.5.
    Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                        "INSERT INTO towar_skladnik (id_towar, id_towar_skladnik, kolejnosc, ilosc) "
                        "SELECT %1, i, i, 1.5 FROM n")
             .arg(QString::number(Recipe), QString::number(cComponents)));
    C.Commit();
    // Run after the commit so the statistics cover all seeded rows before any timing.
    Exec(QStringLiteral("ANALYZE"));
  }
};

TLinesDatabase& LinesDatabase() {
  // Never deleted; built on the first call and shared by later benchmarks.
  static TLinesDatabase* Db = new TLinesDatabase;
  return *Db;
}

// 10,000 items each received in 10 batches with an expiry date: 100,000 remaining layers.
struct TBatchesDatabase : TBenchStockDatabase {
  TBatchesDatabase() {
    TDbConnection& C = *Connection;
    C.StartTransaction();
    Seed().AddItems(cItems);
    Exec(QStringLiteral("INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, wersja) "
                        "VALUES (%1, 1, 2025, 1, '2025-01-02 00:00:00.000', 0)")
             .arg(FirmText()));
    // i runs from 0 to 99,999, and item i % 10000 + 1 gives each item 10 layers. For i = 10005:
    // item 6, quantity 10005 % 7 + 1 = 3, price 14.5, batch 'P10005', and expiry 2025-05-01 plus
    // 45 days, so 2025-06-15.
    Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
                        "INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola, "
                        "partia, data_waznosci) "
                        "SELECT (SELECT MAX(id) FROM magazyn_dokument), i + 1, i % %2 + 1, i % 7 + 1, i % 97 + 0.5, 1, "
                        "'P' || i, date('2025-05-01', '+' || (i % 120) || ' days') || ' 00:00:00.000' FROM n")
             .arg(QString::number(cLayers), QString::number(cItems)));
    QList<int32_t> Items;
    for (int i = 1; i <= cItems; ++i) Items << i;
    // Rebuilds FIFO for every item id 1..10000 inside the same transaction as the lines.
    Repository->RebuildFifo(Items);
    C.Commit();
    Exec(QStringLiteral("ANALYZE"));
  }
};

void BM_TurnoverGrid(benchmark::State& AState) {
  // The report is assembled in memory, so only the grid fill in ShowReport is timed, not any
  // query.
  TBenchStockDatabase D;
  TStockTurnoverReport Report;
  Report.Filter = TStockTurnoverFilter::Make(QDate(2025, 1, 1), QDate(2025, 12, 31), -1, QString());
  for (int i = 1; i <= cTurnoverRows; ++i) {
    TStockTurnoverRow Row;
    Row.ProductId = i;
    Row.Code = QStringLiteral("T%1").arg(i);
    Row.Name = QStringLiteral("Towar %1").arg(i);
    Row.Group = QStringLiteral("Grupa %1").arg(i % 20);
    Row.UnitName = QStringLiteral("szt.");
    Row.OpeningQuantity = Currency::FromInt(i % 50);
    Row.OpeningValue = Currency::FromInt(i % 50 * 10);
    Row.IncomeQuantity = Currency::FromInt(i % 11);
    Row.IncomeValue = Currency::FromInt(i % 11 * 10);
    Row.OutcomeQuantity = Currency::FromInt(i % 5);
    Row.OutcomeValue = Currency::FromInt(i % 5 * 10);
    // Receipts are stored positive and issues negative, per kind.
    Row.KindQuantities[sdkReceipt] = Row.IncomeQuantity;
    Row.KindQuantities[sdkIssue] = -Row.OutcomeQuantity;
    Report.Rows.append(Row);
  }
  // One form takes the same report on every iteration.
  TfrmStockTurnover Form(nullptr, D.Repository.get(), D.Company, QDate(2025, 6, 15));
  double Total = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    Form.ShowReport(Report);
    const double Ms = ElapsedMs(Timer);
    AState.SetIterationTime(Ms / 1000);
    Total += Ms;
    if (GridRowCount(Form.View()) != cTurnoverRows) AState.SkipWithError("not every row shown");
  }
  AState.counters["columns"] = Form.View()->ColumnCount();
  // Average per iteration in milliseconds.
  BenchResults()["turnover grid"] = Total / static_cast<double>(AState.iterations());
}
BENCHMARK(BM_TurnoverGrid)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_BatchesWindow(benchmark::State& AState) {
  // Built per benchmark call, before any timing starts.
  TBatchesDatabase D;
  double Open = 0, Change = 0, Read = 0;
  int64_t Statements = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    // The open time covers constructing the window, which reads the layers and fills the grid.
    TfrmStockBatches Form(nullptr, D.Repository.get(), D.Company, QDate(2025, 6, 15));
    const double OpenMs = ElapsedMs(Timer);
    if (GridRowCount(Form.View()) != cLayers) AState.SkipWithError("not every layer shown");
    // Statements counted across the two edits only, summed over iterations; PrintVerdicts reports
    // any nonzero total as missed.
    const int64_t Before = D.Connection->StatementCount();
    QElapsedTimer Step;
    Step.start();
    Form.DateEdit()->SetDate(QDate(2025, 7, 1));
    const double DayMs = ElapsedMs(Step);
    Step.restart();
    Form.DaysEdit()->SetValue(Currency::FromInt(10));
    const double DaysMs = ElapsedMs(Step);
    Statements += D.Connection->StatementCount() - Before;
    Step.restart();
    // GetBatches alone, timed for comparison but kept out of the iteration time.
    benchmark::DoNotOptimize(D.Repository->GetBatches(D.Firm, 0, -1).size());
    const double ReadMs = ElapsedMs(Step);
    AState.counters["repository_ms"] = ReadMs;
    Read += ReadMs;
    AState.SetIterationTime(OpenMs / 1000);
    Open += OpenMs;
    // Keeps the slowest single edit across all iterations rather than an average.
    Change = std::max(Change, std::max(DayMs, DaysMs));
    AState.counters["day_ms"] = DayMs;
    AState.counters["days_ms"] = DaysMs;
  }
  BenchResults()["batches open"] = Open / static_cast<double>(AState.iterations());
  BenchResults()["batches change"] = Change;
  BenchResults()["batches repository"] = Read / static_cast<double>(AState.iterations());
  BenchResults()["batches statements"] = static_cast<double>(Statements);
}
BENCHMARK(BM_BatchesWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_WarehousesList(benchmark::State& AState) {
  TLinesDatabase& D = LinesDatabase();
  double Window = 0, Plain = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    // The repository call is timed in the same iteration as the window, so the printed ratio
    // compares like runs.
    benchmark::DoNotOptimize(D.Repository->GetWarehouseStockAt(D.Firm, QDate::currentDate()).size());
    const double PlainMs = ElapsedMs(Timer);
    Timer.restart();
    TfrmWarehouses Form(nullptr, D.Repository.get(), D.Company, FullAccess());
    const double WindowMs = ElapsedMs(Timer);
    // The five added warehouses plus one more row.
    if (GridRowCount(Form.View()) != cWarehouses + 1) AState.SkipWithError("not every warehouse listed");
    AState.SetIterationTime(WindowMs / 1000);
    AState.counters["repository_ms"] = PlainMs;
    Window += WindowMs;
    Plain += PlainMs;
  }
  BenchResults()["warehouses window"] = Window / static_cast<double>(AState.iterations());
  BenchResults()["warehouses repository"] = Plain / static_cast<double>(AState.iterations());
}
BENCHMARK(BM_WarehousesList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_AssemblyPreview(benchmark::State& AState) {
  TLinesDatabase& D = LinesDatabase();
  TfrmStockAssembly Form(nullptr, D.Repository.get(), D.Company, FullAccess(), false, QDate(2025, 6, 15), D.Recipe);
  // Selects the combo's third entry once, before any timed change.
  Form.WarehouseCombo()->setCurrentIndex(2);
  int Quantity = 1;
  double Total = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    // The value runs 3, 4, ..., 50, 1, 2, and so on, so every iteration sets a value different
    // from the one before.
    Form.QuantityEdit()->SetValue(Currency::FromInt(++Quantity % 50 + 1));
    const double Ms = ElapsedMs(Timer);
    AState.SetIterationTime(Ms / 1000);
    Total += Ms;
    // 20 component lines plus one more are expected after each change.
    if (Form.Lines().size() != cComponents + 1) AState.SkipWithError("the preview lacks lines");
  }
  BenchResults()["assembly"] = Total / static_cast<double>(AState.iterations());
}
BENCHMARK(BM_AssemblyPreview)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

void PrintVerdicts() {
  auto& R = BenchResults();
  if (R.count("turnover grid"))
    PrintVerdict("Turnover window: 50,000 report rows into the goods grid (20 columns)", R["turnover grid"], 500);
  if (R.count("batches open")) {
    PrintVerdict("Batches window: 100,000 layers read into a filled grid", R["batches open"], 1000);
    std::printf("Batches window: of which GetBatches alone %.2f ms\n", R["batches repository"]);
    PrintVerdict("Batches window: a change of \"Na dzień:\" or \"Dni:\" (slowest)", R["batches change"], 250);
    std::printf("Batches window: statements run by those changes: %.0f (target 0): %s\n", R["batches statements"],
                R["batches statements"] == 0 ? "met" : "missed");
  }
  if (R.count("warehouses window")) {
    // The window's average divided by the repository's average; at most 1.1 counts as met.
    const double Ratio = R["warehouses window"] / R["warehouses repository"];
    std::printf("Warehouses window over 1,000,000 lines: %.2f ms, GetWarehouseStockAt alone %.2f ms, ratio %.3f "
                "(target <= 1.1): %s\n",
                R["warehouses window"], R["warehouses repository"], Ratio, Ratio <= 1.1 ? "met" : "missed");
  }
  if (R.count("assembly"))
    PrintVerdict("Assembly preview of a 20-component recipe over 1,000,000 lines, per change of \"Ilość:\"",
                 R["assembly"], 50);
}

} // namespace

int main(int argc, char** argv) {
  // An explicitly set platform is kept; the variable must be set before QApplication is
  // constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  return RunStockBenchmarks(argc, argv, &PrintVerdicts);
}
