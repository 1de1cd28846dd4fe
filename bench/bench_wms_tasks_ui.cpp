// The task monitor's LoadTasks, which runs after every command: 20,000 tasks in the month and 10,000
// documents after the WMS boundary with uncovered lines, over a ledger of 1,000,000 moves (target 1.5 s);
// the two reads and the two grid fills printed apart.
#include "uBenchWmsDatabase.h"

#include "ui/uAppComboBox.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppSetup.h"
#include "wms_tasks/uWmsTaskRepository.h"
#include "wms_tasks/uWmsTaskSchema.h"
#include "wms_ui/uWmsTasksForm.h"

#include <QApplication>

namespace {

// Rounds per measurement; each figure is the mean over them.
constexpr int cRounds = 5;
std::map<std::string, double> GFigures;

// The set-up is timed with the same timer as the rounds and printed once, apart from the figures.
void BM_LoadTasks(benchmark::State& AState) {
  TBenchWmsDatabase db;
  QElapsedTimer timer;
  timer.start();
  RegisterWmsTaskMigrations();
  auto tasks = std::make_unique<TWmsTaskRepository>(db.Wms.get());
  tasks->CreateSchema();
  db.AddBookedLedger(10000, 100000, 10, 5000, 1000000);
  // The boundary leaves the main warehouse's last 10,000 documents after it.
  const int64_t boundary = db.Integer(QStringLiteral(
      "SELECT id FROM magazyn_dokument WHERE COALESCE(id_magazyn, 0) = 0 ORDER BY id DESC LIMIT 1 OFFSET 10000"));
  db.Exec(QStringLiteral("UPDATE wms_magazyn SET granica_dokumentu = %1 WHERE id_magazyn = 0").arg(boundary));
  // 20,000 tasks of March 2026 of every kind, a third of them done, two lines each.
  db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
          "INSERT INTO wms_zadanie (id_firma, id_magazyn, rodzaj, rok, numer_kolejny, stan, priorytet, data, wersja) "
          "SELECT " + db.FirmText() + ", 0, 1 + i % 5, 2026, i, CASE WHEN i % 3 = 0 THEN " +
          QString::number(WmsTaskStateToDb(wtsDone)) + " ELSE 1 + i % 4 END, 1 + i % 3, "
          "strftime('%Y-%m-%d %H:%M:%S.000', '2026-03-01', '+' || (i * 2 % 44640) || ' minutes'), 1 FROM n");
  // Two lines per task through the cross join with k in {1, 2}, items spread over 10,000 ids and
  // source locations over 2,500, both counted from the lowest id.
  db.Exec(QStringLiteral("INSERT INTO wms_zadanie_pozycja (id_wms_zadanie, kolejnosc, id_towar, ilosc_plan, "
                         "id_wms_lokalizacja_z) SELECT z.id, k.k, (SELECT MIN(id) FROM towar) + (z.id + k.k) % 10000, 2, "
                         "(SELECT MIN(id) FROM wms_lokalizacja) + z.id % 2500 FROM wms_zadanie z, "
                         "(SELECT 1 AS k UNION ALL SELECT 2) k"));
  std::printf("set-up: %.1f s, %lld moves, %lld tasks\n", ElapsedMs(timer) / 1000,
              static_cast<long long>(db.Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch"))),
              static_cast<long long>(db.Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie"))));

  TAppSetup::Initialize();
  TWmsAccess access;
  access.UserName = QStringLiteral("Admin");
  access.Tasks = StandardPermissions;
  TfrmWmsTasks form(nullptr, tasks.get(), db.Company, access, 1, nullptr, QDate(2026, 3, 20));
  // All states, so the grid lists the done tasks too and its row count can equal the 20,000 that
  // GetTasks returns.
  form.StateCombo()->setCurrentIndex(TfrmWmsTasks::stateAll);
  form.show();
  // Lets the shown window handle its pending events before any timing starts.
  QApplication::processEvents();
  for (auto _ : AState) {
    TWmsTaskFilter filter;
    // The filter starts from its defaults and is then narrowed to the main warehouse and March.
    InitWmsTaskFilter(filter);
    filter.WarehouseId = 0;
    filter.DateFrom = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    filter.DateTo = QDateTime(QDate(2026, 3, 31), QTime(0, 0));
    double reads = 0, gaps = 0, whole = 0;
    qsizetype taskCount = 0, gapCount = 0;
    // Each round times the two reads on their own, then LoadTasks as a whole; the counts keep the
    // last round's values.
    for (int round = 0; round < cRounds; ++round) {
      timer.restart();
      taskCount = tasks->GetTasks(db.Firm, filter).size();
      reads += ElapsedMs(timer);
      timer.restart();
      gapCount = db.Wms->GetDocumentGaps(db.Firm, 0).size();
      gaps += ElapsedMs(timer);
      timer.restart();
      form.LoadTasks(0);
      whole += ElapsedMs(timer);
    }
    GFigures["GetTasks"] = reads / cRounds;
    GFigures["GetDocumentGaps"] = gaps / cRounds;
    GFigures["LoadTasks"] = whole / cRounds;
    // The fills are derived, not timed: whole LoadTasks time minus the standalone reads. With sums
    // of 6,000, 1,500 and 2,000 ms over five rounds, the fills come to 500 ms.
    GFigures["fills"] = (whole - reads - gaps) / cRounds;
    std::printf("tasks listed: %lld, gap rows: %lld, window rows: %lld and %lld\n", static_cast<long long>(taskCount),
                static_cast<long long>(gapCount), static_cast<long long>(form.Items().size()),
                static_cast<long long>(form.Gaps().size()));
    // The grid must hold one row per listed task, and at least one gap row must exist.
    if (taskCount != 20000 || gapCount == 0 || form.Items().size() != taskCount) AState.SkipWithError("unexpected lists");
  }
}
BENCHMARK(BM_LoadTasks)->Unit(benchmark::kMillisecond)->Iterations(1);

void Verdicts() {
  std::printf("GetTasks, 20,000 tasks of the month: %.1f ms\n", GFigures["GetTasks"]);
  std::printf("GetDocumentGaps, 10,000 documents after the boundary: %.1f ms\n", GFigures["GetDocumentGaps"]);
  std::printf("both grid fills: %.1f ms\n", GFigures["fills"]);
  // Only LoadTasks as a whole has a target; the parts are printed to show where the time goes.
  PrintVerdict("LoadTasks (both reads and both fills)", GFigures["LoadTasks"], 1500);
}

} // namespace

int main(int argc, char** argv) {
  // Runs without a display unless the environment already names a platform; QApplication must
  // exist before the form is built.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  return RunStockBenchmarks(argc, argv, &Verdicts);
}
