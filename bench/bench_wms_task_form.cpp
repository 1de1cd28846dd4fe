// The task execution window on the ledger benchmarks' database (1,000,000 moves over 10,000 goods, 5,000
// locations in two warehouses), offscreen, over a picking task of 500 lines:
// - one step from Enter in "Kod towaru:" to the refilled grids: 200 ms per step;
// with the service call (Confirm) and the reload of the window (LoadTask) printed apart.
#include "uBenchWmsDatabase.h"

#include "tests/support/uTestWindowInput.h"
#include "ui/uAppSetup.h"
#include "wms_tasks/uWmsTaskRepository.h"
#include "wms_tasks/uWmsTaskSchema.h"
#include "wms_tasks/uWmsTaskService.h"
#include "wms_ui/uWmsTaskForm.h"

#include <QApplication>
#include <QLineEdit>

#include <map>
#include <string>

namespace {

std::map<std::string, double> GFigures;
constexpr int LineCount = 500;
constexpr int StepCount = 30;

struct TBenchFormDatabase : TBenchWmsDatabase {
  std::unique_ptr<TWmsTaskRepository> Tasks;
  std::unique_ptr<TWmsTaskService> Service;
  // Goods without batches lying in a main-warehouse location, with that location.
  QList<QPair<int32_t, TWmsStockItem>> Lying;
  int32_t Target = 0;

  TBenchFormDatabase() {
    RegisterWmsTaskMigrations();
    QElapsedTimer timer;
    timer.start();
    AddBookedLedger(10000, 100000, 10, 5000, 1000000);
    Tasks = std::make_unique<TWmsTaskRepository>(Wms.get());
    Tasks->CreateSchema();
    Service = std::make_unique<TWmsTaskService>(Tasks.get());
    Target = MainLocations.last();
    TDbQuery query(*Connection, QStringLiteral("SELECT id FROM towar WHERE id_firma = :f AND partie = 0 ORDER BY id"));
    query.SetParam(QStringLiteral("f"), Firm);
    QList<int32_t> goods;
    for (query.Open(); !query.Eof(); query.Next()) goods.append(static_cast<int32_t>(query.FieldInteger(0)));
    query.Close();
    for (const int32_t product : goods) {
      if (Lying.size() >= 2 * LineCount) break;
      for (const TWmsStockItem& item : Wms->GetStock(Firm, 0, 0, product))
        if (item.LocationId != Target && item.Quantity >= Currency::FromInt(2)) {
          Lying.append({product, item});
          break;
        }
    }
    std::printf("set-up: %.1f s, %lld moves, %lld goods lying in locations\n", ElapsedMs(timer) / 1000,
                static_cast<long long>(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch"))),
                static_cast<long long>(Lying.size()));
  }

  // A picking of 500 lines of one unit each out of where the goods lie (AFirst on), into the target.
  TWmsTask NewPicking(qsizetype AFirst) {
    TWmsTask task;
    InitWmsTask(task, Firm, 0, wtkPicking, QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
    for (qsizetype i = AFirst; i < AFirst + LineCount && i < Lying.size(); ++i) {
      TWmsTaskLine line;
      line.ProductId = Lying[i].first;
      line.Planned = Currency::FromInt(1);
      line.FromLocationId = Lying[i].second.LocationId;
      line.ToLocationId = Target;
      task.Lines.append(line);
    }
    Tasks->InsertTask(task, QStringLiteral("Admin"));
    Tasks->FindTask(task.Id, task);
    return task;
  }
};

std::unique_ptr<TBenchFormDatabase> GDatabase;

TBenchFormDatabase& Database() {
  if (!GDatabase) GDatabase = std::make_unique<TBenchFormDatabase>();
  return *GDatabase;
}

TWmsAccess Access() {
  TWmsAccess access;
  access.UserName = QStringLiteral("Admin");
  access.Tasks = TUserPermissions{upView, upAdd, upEdit, upDelete, upPrint};
  return access;
}

// Enter in the code field with the location and code of a line typed in: Confirm and LoadTask.
void BM_StepFromEnter(benchmark::State& AState) {
  TBenchFormDatabase& db = Database();
  const TWmsTask task = db.NewPicking(0);
  TfrmWmsTask form(nullptr, db.Service.get(), db.Company, Access(), task.Id, 1);
  form.show();
  QApplication::processEvents();
  for (auto _ : AState) {
    int booked = 0;
    double total = 0;
    for (int i = 0; i < StepCount; ++i) {
      const TWmsTaskLine& line = task.Lines[i * 7 % task.Lines.size()];
      form.LocationEdit()->setText(line.FromCode);
      form.CodeEdit()->setText(line.ProductCode);
      const int before = form.Task().Executions.size();
      QElapsedTimer timer;
      timer.start();
      KeyClick(form.CodeEdit(), Qt::Key_Return);
      total += ElapsedMs(timer);
      booked += form.Task().Executions.size() == before + 1 && form.ExecutionsView()->RecordCount() == before + 1;
    }
    GFigures["step"] = total / StepCount;
    std::printf("steps from Enter: %d of %d booked and shown (%s)\n", booked, StepCount,
                form.StatusText().toUtf8().constData());
    if (booked != StepCount) AState.SkipWithError("steps not booked");
  }
}
BENCHMARK(BM_StepFromEnter)->Unit(benchmark::kMillisecond)->Iterations(1);

// The two halves of a step apart, on a second task: the service's Confirm, then the window's reload.
void BM_StepParts(benchmark::State& AState) {
  TBenchFormDatabase& db = Database();
  const TWmsTask task = db.NewPicking(LineCount);
  TfrmWmsTask form(nullptr, db.Service.get(), db.Company, Access(), task.Id, 1);
  form.show();
  QApplication::processEvents();
  for (auto _ : AState) {
    double confirm = 0;
    double reload = 0;
    for (int i = 0; i < StepCount; ++i) {
      const TWmsTaskLine& line = task.Lines[i * 11 % task.Lines.size()];
      TWmsStepInput input;
      input.TaskId = task.Id;
      input.LocationCode = line.FromCode;
      input.ProductCode = line.ProductCode;
      input.UserName = QStringLiteral("Admin");
      QElapsedTimer timer;
      timer.start();
      const TWmsStepResult result = db.Service->Confirm(input);
      confirm += ElapsedMs(timer);
      if (!result.Success) AState.SkipWithError(result.Message.toUtf8().constData());
      timer.restart();
      form.LoadTask();
      reload += ElapsedMs(timer);
    }
    GFigures["confirm"] = confirm / StepCount;
    GFigures["reload"] = reload / StepCount;
  }
}
BENCHMARK(BM_StepParts)->Unit(benchmark::kMillisecond)->Iterations(1);

void Verdicts() {
  PrintVerdict("One step from Enter in the code field to the refilled grids (500-line picking)", GFigures["step"], 200);
  std::printf("of a step: TWmsTaskService::Confirm %.2f ms, LoadTask (open and refill) %.2f ms\n", GFigures["confirm"],
              GFigures["reload"]);
  GDatabase.reset();
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  TAppSetup::Initialize();
  return RunStockBenchmarks(argc, argv, Verdicts);
}
