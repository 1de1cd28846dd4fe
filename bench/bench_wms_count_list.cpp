// The new location count dialog and the list of counts on SQLite, offscreen, over a warehouse of 10,000
// locations with a ledger of 1,000,000 moves:
// - the preview after a keystroke in "Adresy od:" at most 50 ms; the read of the warehouse's active
//   locations made once per warehouse choice printed apart;
// - LoadSheets of a firm with 1,000 counts at most 0.5 s.
#include "uBenchWmsCountDatabase.h"
#include "uBenchFigures.h"

#include "wms_ui/uWmsCountNewForm.h"
#include "wms_ui/uWmsCountSheetsForm.h"

#include <QApplication>
#include <QLineEdit>

#include <map>
#include <memory>
#include <string>

namespace {

// Times the new-count dialog's preview and the count list's load on a database built once, holding
// 10,000 locations and a ledger of 1,000,000 moves. BM_PreviewKeystroke first times ScopeLocations
// with a freshly initialised scope, then sets 40 successive texts in the dialog's code-from field
// and averages them. BM_LoadSheets creates 1,000 single-location sheets, then averages ten
// LoadSheets calls on one sheets window. Both record into GFigures, which Verdicts prints.
constexpr int cLocations = 10000;
constexpr int cSheets = 1000;
constexpr int cKeystrokes = 40;

using TBenchCountListDatabase = TBenchWmsCountDatabase;

TBenchCountListDatabase& Database() {
  // A function-local static set once. The object is never deleted here, so the database lives
  // until the process ends.
  static TBenchCountListDatabase* db = [] {
    auto* d = new TBenchCountListDatabase;
    QElapsedTimer timer;
    timer.start();
    d->AddStructure(cLocations);
    d->AddLedger(1000000, 2000, cLocations);
    std::printf("set-up: %.1f s, %lld locations, %lld moves\n", ElapsedMs(timer) / 1000,
                static_cast<long long>(d->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_lokalizacja"))),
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

void BM_PreviewKeystroke(benchmark::State& AState) {
  TBenchCountListDatabase& db = Database();
  for (auto _ : AState) {
    TWmsCountScope all;
    InitWmsCountScope(all);
    QElapsedTimer timer;
    timer.start();
    const size_t read = db.Counts->ScopeLocations(db.Firm, 0, all).size();
    GFigures["read of the active locations, once per warehouse choice"] = {
        ElapsedMs(timer), 2000, QStringLiteral("%1 locations").arg(read)};
    TfrmWmsCountNew form(nullptr, db.Counts.get(), db.Company, QStringLiteral("Jan"), QDate(2026, 6, 1));
    const QString typed = QStringLiteral("L05000");
    timer.restart();
    // Each setText puts in a prefix of L05000 of length 1 + i mod 6: L, L0, L05, L050, L050 0,
    // L05000, then back to L. The 40 keystrokes thus cycle through the six prefixes, and the total
    // is divided by 40.
    for (int i = 0; i < cKeystrokes; ++i) form.CodeFromEdit()->setText(typed.left(1 + i % typed.size()));
    // The note is the preview label after the last keystroke. For i = 39 that is length 1 + 39 mod
    // 6 = 4, the prefix L050.
    GFigures["preview after a keystroke in \"Adresy od:\""] = {ElapsedMs(timer) / cKeystrokes, 50,
                                                              form.PreviewLabel()->text()};
  }
}
BENCHMARK(BM_PreviewKeystroke)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadSheets(benchmark::State& AState) {
  TBenchCountListDatabase& db = Database();
  QElapsedTimer setup;
  setup.start();
  for (int i = 0; i < cSheets; ++i) {
    TWmsCountSheet sheet;
    InitWmsCountSheet(sheet, db.Firm, 0, QDateTime(QDate(2026, 1, 1).addDays(i % 300), QTime(8, 0)));
    TWmsCountScope scope;
    InitWmsCountScope(scope);
    // Sheet i covers the single location id 1 + i mod 10,000 and falls on one of 300 days. This
    // relies on location ids starting at 1.
    scope.LocationIds = {1 + i % cLocations};
    db.Counts->CreateSheet(sheet, scope, QStringLiteral("Jan"));
  }
  std::printf("%d counts made in %.1f s\n", cSheets, ElapsedMs(setup) / 1000);
  TfrmWmsCountSheets form(nullptr, db.Counts.get(), db.Company, Access(), QDate(2026, 12, 31));
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    // Ten loads of warehouse 0, averaged; the row count comes from the last load.
    for (int i = 0; i < 10; ++i) form.LoadSheets(0);
    GFigures["LoadSheets of 1,000 counts"] = {ElapsedMs(timer) / 10, 500,
                                              QStringLiteral("%1 rows").arg(form.Items().size())};
  }
}
BENCHMARK(BM_LoadSheets)->Unit(benchmark::kMillisecond)->Iterations(1);

void Verdicts() { PrintFigures(); }

} // namespace

int main(int argc, char** argv) {
  // Uses the offscreen platform unless the environment already names one. QApplication must exist
  // before any form is built.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RunStockBenchmarks(argc, argv, Verdicts);
}
