// The stock window "Stany WMS" and the move dialog on SQLite, offscreen.
// Targets: LoadData (five reads, five grid fills) at most 1 s with 100,000 moves, a tenth of them in the
// month shown, over 5,000 locations and 2,000 goods; the same printed on the ledger of 1,000,000 moves
// (10,000 goods, 5,000 locations in two warehouses, 1,000,000 document lines); the move dialog's
// information line after a change of a location combo, a typed text that only the resolver can answer
// included, at most 50 ms on that ledger.
#include "uBenchWmsDatabase.h"
#include "uBenchFigures.h"

#include "ui/uAppComboBox.h"
#include "wms/uWmsCodeRepository.h"
#include "wms_ui/uWmsMoveForm.h"
#include "wms_ui/uWmsStockForm.h"

#include <QApplication>

#include <map>
#include <string>

namespace {

const QDate Today(2026, 3, 15);

TWmsAccess FullAccess() {
  TWmsAccess access;
  access.UserName = QStringLiteral("Jan");
  access.Setup = access.Tasks = {upView, upAdd, upEdit, upDelete, upPrint};
  return access;
}

// 100,000 put-aways over 5,000 locations and 2,000 goods; every tenth in the month shown.
TBenchWmsDatabase& SmallLedger() {
  static TBenchWmsDatabase* db = [] {
    auto* d = new TBenchWmsDatabase;
    d->Connection->StartTransaction();
    d->AddStructure(5000);
    d->AddLedger(100000, 2000, 5000);
    d->Exec(QStringLiteral("UPDATE wms_ruch SET data = '2026-03-10 12:00:00.000' WHERE id % 10 = 0"));
    d->Connection->Commit();
    d->Exec(QStringLiteral("ANALYZE"));
    return d;
  }();
  return *db;
}

// The ledger of the ledger benchmarks, with the code schemes and the resolver installed.
TBenchWmsDatabase& LargeLedger() {
  static TBenchWmsDatabase* db = [] {
    auto* d = new TBenchWmsDatabase;
    QElapsedTimer timer;
    timer.start();
    d->AddBookedLedger(10000, 100000, 10, 5000, 1000000);
    d->Exec(QStringLiteral("UPDATE wms_ruch SET data = '2026-03-10 12:00:00.000' WHERE id % 10 = 0"));
    TWmsCodeRepository(d->Wms.get()).CreateSchema();
    TWmsCodeResolver::Install(d->Wms.get());
    d->Exec(QStringLiteral("ANALYZE"));
    std::printf("1,000,000-move ledger set up in %.1f s\n", ElapsedMs(timer) / 1000);
    return d;
  }();
  return *db;
}

// LoadData of an open window, and beside it each of its five reads alone; the fills are the rest.
void MeasureLoadData(benchmark::State& AState, TBenchWmsDatabase& ADb, const std::string& AName, double ALimit) {
  TfrmWmsStock form(nullptr, ADb.Wms.get(), ADb.Company, FullAccess(), 0, Today);
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    form.LoadData();
    const double total = ElapsedMs(timer);
    AState.SetIterationTime(total / 1000);
    GFigures[AName + ": LoadData"] = {total, ALimit,
                                      QStringLiteral("%1 stock rows, %2 reconciliation rows, %3 gaps, %4 places, %5 moves")
                                          .arg(form.Stock().size())
                                          .arg(form.Reconcile().size())
                                          .arg(form.Gaps().size())
                                          .arg(form.Places().size())
                                          .arg(form.Moves().size())};
    double reads = 0;
    const auto read = [&](const char* AWhat, const auto& AProc) {
      QElapsedTimer one;
      one.start();
      benchmark::DoNotOptimize(AProc());
      const double ms = ElapsedMs(one);
      reads += ms;
      GFigures[AName + ": read " + AWhat] = {ms, 0, QString()};
    };
    read("GetStock", [&] { return ADb.Wms->GetStock(ADb.Firm, 0, 0, 0).size(); });
    read("GetReconciliation", [&] { return ADb.Wms->GetReconciliation(ADb.Firm, 0, true).size(); });
    read("GetDocumentGaps", [&] { return ADb.Wms->GetDocumentGaps(ADb.Firm, 0).size(); });
    read("GetProductPlaces", [&] { return ADb.Wms->GetProductPlaces(ADb.Firm, 0, 0).size(); });
    read("GetMoves of the month", [&] {
      TWmsMoveFilter filter = NewWmsMoveFilter();
      filter.WarehouseId = 0;
      filter.DateFrom = QDate(2026, 3, 1).startOfDay();
      filter.DateTo = QDate(2026, 3, 31).startOfDay();
      return ADb.Wms->GetMoves(ADb.Firm, filter).size();
    });
    GFigures[AName + ": the five grid fills and the summary"] = {total - reads, 0, QString()};
  }
}

void BM_LoadData100k(benchmark::State& AState) { MeasureLoadData(AState, SmallLedger(), "100,000 moves", 1000); }
BENCHMARK(BM_LoadData100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_LoadData1M(benchmark::State& AState) { MeasureLoadData(AState, LargeLedger(), "1,000,000 moves", 0); }
BENCHMARK(BM_LoadData1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The information line after the text of "Z lokalizacji:" changes: a location code typed, and a text that
// no location carries, which goes through the installed resolver before it is given up.
void BM_UpdateInfo(benchmark::State& AState) {
  TBenchWmsDatabase& db = LargeLedger();
  const TWmsStockItems stock = db.Wms->GetStock(db.Firm, 0, db.MainLocations[0], 0);
  const int32_t product = stock.isEmpty() ? 1 : stock.first().ProductId;
  TWmsMove move = NewWmsMove(db.Firm, 0, wmkTransfer, 0, 0, product, Currency::FromInt(1), QString(), QDate());
  TfrmWmsMove form(nullptr, db.Wms.get(), db.Company, move, QStringLiteral("Jan"));
  const QStringList texts{QStringLiteral("l00001"), QStringLiteral("NIE-MA-TAKIEJ"), QStringLiteral("L02000"),
                          QStringLiteral("5900000000015")};
  constexpr int cChanges = 40;
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < cChanges; ++i) form.FromCombo()->setEditText(texts[i % texts.size()]);
    const double ms = ElapsedMs(timer) / cChanges;
    AState.SetIterationTime(ms / 1000);
    GFigures["1,000,000 moves: UpdateInfo per change of a location combo"] = {
        ms, 50, QStringLiteral("information line: %1").arg(form.InfoLabel()->text())};
  }
}
BENCHMARK(BM_UpdateInfo)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void Verdicts() { PrintFigures(); }

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RunStockBenchmarks(argc, argv, &Verdicts);
}
