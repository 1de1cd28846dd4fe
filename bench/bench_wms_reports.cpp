// The WMS reports window on SQLite, offscreen, over the ledger database of the WMS benchmarks (1,000,000
// moves, 5,000 locations in two warehouses, 10,000 goods) with 100,000 moves of the main warehouse in
// the period:
// - LoadReports: its four reads (against their own targets: GetLocations 2 s, GetReconciliation 5 s,
//   GetStock of the warehouse 5 s, GetMoves 0.5 s per month of moves) and its own part (expiry items,
//   the five grids, the summary) printed apart; own part <= 1 s;
// - ToCsv and the file of the 100,000-move table <= 1 s;
// - PrintReport of that table up to the print model's page limit <= 4 s.
#include "uBenchWmsDatabase.h"
#include "uBenchFigures.h"

#include "ui/uAppDateRange.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uPrintReport.h"
#include "wms_ui/uWmsReportsForm.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

const QDate cToday(2027, 1, 15);
const QDate cFrom(2026, 1, 1);
const QDate cTo(2026, 2, 4);

TBenchWmsDatabase& Database() {
  static TBenchWmsDatabase* db = [] {
    auto* d = new TBenchWmsDatabase;
    QElapsedTimer timer;
    timer.start();
    d->AddBookedLedger(10000, 100000, 10, 5000, 1000000);
    std::printf("set-up: %.1f s, %lld moves\n", ElapsedMs(timer) / 1000,
                static_cast<long long>(d->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch"))));
    return d;
  }();
  return *db;
}

TWmsAccess Access() {
  TWmsAccess access;
  access.UserName = QStringLiteral("Jan");
  access.Tasks = StandardPermissions;
  return access;
}

// The window on the main warehouse with the period of 100,000 moves.
TfrmWmsReports& Window() {
  static TfrmWmsReports* form = [] {
    auto* f = new TfrmWmsReports(nullptr, Database().Wms.get(), Database().Company, Access(), cToday);
    f->DateFilter()->SetRange(TAppDateRange::Make(cFrom, cTo));
    return f;
  }();
  return *form;
}

void BM_LoadReports(benchmark::State& AState) {
  TBenchWmsDatabase& db = Database();
  TfrmWmsReports& form = Window();
  for (auto _ : AState) {
    // The four reads alone, as the window makes them.
    TWmsMoveFilter filter = NewWmsMoveFilter();
    filter.WarehouseId = 0;
    filter.DateFrom = cFrom.startOfDay();
    filter.DateTo = cTo.startOfDay();
    QElapsedTimer timer;
    timer.start();
    TWmsLocations locations = db.Wms->GetLocations(db.Firm, 0, true);
    GFigures["read: GetLocations"] = {ElapsedMs(timer), 2000, QStringLiteral("%1 locations").arg(locations.size())};
    timer.restart();
    TWmsReconcileItems unlocated = db.Wms->GetReconciliation(db.Firm, 0, true);
    GFigures["read: GetReconciliation (differences)"] = {ElapsedMs(timer), 5000,
                                                        QStringLiteral("%1 items").arg(unlocated.size())};
    timer.restart();
    const TWmsStockItems stock = db.Wms->GetStock(db.Firm, 0, 0, 0);
    GFigures["read: GetStock of the warehouse"] = {ElapsedMs(timer), 5000, QStringLiteral("%1 rows").arg(stock.size())};
    timer.restart();
    TWmsMoves moves = db.Wms->GetMoves(db.Firm, filter);
    GFigures["read: GetMoves of the period"] = {ElapsedMs(timer), 500.0 * 35 / 31,
                                               QStringLiteral("%1 moves in 35 days").arg(moves.size())};

    // The window's own part: expiry items, the five grids and the summary over what was read.
    timer.restart();
    form.ShowReports(std::move(locations), std::move(unlocated), stock, std::move(moves));
    GFigures["LoadReports own part (expiry items, grids, summary)"] = {
        ElapsedMs(timer), 1000,
        QStringLiteral("%1 moves, %2 expiry items").arg(form.Moves().size()).arg(form.Expiry().size())};

    timer.restart();
    form.LoadReports();
    GFigures["LoadReports as a whole"] = {ElapsedMs(timer), 0, QString()};
  }
}
BENCHMARK(BM_LoadReports)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CsvOfTheMoves(benchmark::State& AState) {
  TfrmWmsReports& form = Window();
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("ruchy.csv"));
  for (auto _ : AState) {
    const TWmsReportTable table = form.Table(TfrmWmsReports::tabMoves);
    QElapsedTimer timer;
    timer.start();
    TfrmWmsReports::WriteCsv(path, table);
    GFigures["ToCsv and the file of the moves table"] = {
        ElapsedMs(timer), 1000, QStringLiteral("%1 rows, %2 bytes").arg(table.Rows.size()).arg(QFileInfo(path).size())};
  }
}
BENCHMARK(BM_CsvOfTheMoves)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PrintOfTheMoves(benchmark::State& AState) {
  TfrmWmsReports& form = Window();
  form.SelectTab(TfrmWmsReports::tabMoves);
  form.SetPrintProc([](const TPrintDocument& ADocument) {
    TPrintReport report;
    report.Prepare(ADocument);
  });
  for (auto _ : AState) {
    QString error;
    QElapsedTimer timer;
    timer.start();
    try {
      form.PrintReport();
    } catch (const Exception& AError) {
      error = AError.Message();
    }
    GFigures["PrintReport of the moves table to the page limit"] = {ElapsedMs(timer), 4000,
                                                                    error.isEmpty() ? QStringLiteral("no error") : error};
  }
}
BENCHMARK(BM_PrintOfTheMoves)->Unit(benchmark::kMillisecond)->Iterations(1);

void Verdicts() { PrintFigures(); }

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RunStockBenchmarks(argc, argv, Verdicts);
}
