// Task steps on the ledger benchmarks' database (1,000,000 moves over 10,000 goods, 5,000 locations in
// two warehouses), each on a task of 500 lines:
// - Confirm of a pick step that books a move: 50 ms per step;
// - Confirm of a put-away step (a transfer out of a location): 50 ms per step;
// with the task reads of a step (before the transaction, after the lock, for the result) and AddMove's
// ledger checks printed apart.
#include "uBenchWmsDatabase.h"

#include "wms_tasks/uWmsTaskRepository.h"
#include "wms_tasks/uWmsTaskSchema.h"

#include <map>
#include <string>

namespace {

std::map<std::string, double> GFigures;
constexpr int LineCount = 500;
constexpr int StepCount = 50;

struct TBenchStepDatabase : TBenchWmsDatabase {
  std::unique_ptr<TWmsTaskRepository> Tasks;
  // Goods without batches lying in a main-warehouse location, with that location.
  QList<QPair<int32_t, TWmsStockItem>> Lying;
  int32_t Target = 0;
  QString TargetCode;

  TBenchStepDatabase() {
    RegisterWmsTaskMigrations();
    QElapsedTimer timer;
    timer.start();
    AddBookedLedger(10000, 100000, 10, 5000, 1000000);
    Tasks = std::make_unique<TWmsTaskRepository>(Wms.get());
    Tasks->CreateSchema();
    Target = MainLocations.last();
    TWmsLocation target;
    Wms->FindLocation(Target, target);
    TargetCode = target.Code;
    Lying = LyingGoods(2 * LineCount, Target);
    std::printf("set-up: %.1f s, %lld moves, %lld goods lying in locations\n", ElapsedMs(timer) / 1000,
                static_cast<long long>(Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch"))),
                static_cast<long long>(Lying.size()));
  }

  // A task of 500 lines of one unit each out of where the goods lie (the second half of the goods for
  // put-away), into the target.
  TWmsTask NewTask(TWmsTaskKind AKind) {
    TWmsTask task;
    InitWmsTask(task, Firm, 0, AKind, QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
    const qsizetype first = AKind == wtkPutAway ? LineCount : 0;
    for (qsizetype i = first; i < first + LineCount && i < Lying.size(); ++i) {
      TWmsTaskLine line;
      line.ProductId = Lying[i].first;
      line.Planned = Currency::FromInt(1);
      line.FromLocationId = Lying[i].second.LocationId;
      line.ToLocationId = Target;
      task.Lines.append(line);
    }
    Tasks->InsertTask(task, QStringLiteral("Admin"));
    return task;
  }
};

std::unique_ptr<TBenchStepDatabase> GDatabase;

TBenchStepDatabase& Database() {
  if (!GDatabase) GDatabase = std::make_unique<TBenchStepDatabase>();
  return *GDatabase;
}

void RunSteps(benchmark::State& AState, TWmsTaskKind AKind, const char* AFigure) {
  TBenchStepDatabase& db = Database();
  const TWmsTask task = db.NewTask(AKind);
  for (auto _ : AState) {
    int booked = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < StepCount; ++i) {
      const TWmsTaskLine& line = task.Lines[i * 7 % task.Lines.size()];
      TWmsStepInput input;
      input.TaskId = task.Id;
      input.LineId = line.Id;
      input.LocationCode = AKind == wtkPutAway ? db.TargetCode : line.FromCode;
      input.Quantity = Currency::FromInt(1);
      input.OperationId = QStringLiteral("bench-%1-%2").arg(AKind).arg(i);
      input.UserName = QStringLiteral("Admin");
      booked += db.Tasks->Confirm(input).Quantity.Sign() > 0;
    }
    GFigures[AFigure] = ElapsedMs(timer) / StepCount;
    std::printf("%s: %d of %d steps booked\n", AFigure, booked, StepCount);
    if (booked != StepCount) AState.SkipWithError("steps not booked");
  }
}

void BM_PickStep(benchmark::State& AState) { RunSteps(AState, wtkPicking, "Confirm of a pick step with a move"); }
BENCHMARK(BM_PickStep)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PutAwayStep(benchmark::State& AState) { RunSteps(AState, wtkPutAway, "Confirm of a put-away step"); }
BENCHMARK(BM_PutAwayStep)->Unit(benchmark::kMillisecond)->Iterations(1);

// The parts of a step apart: one read of a 500-line task (a step makes three) and the ledger checks
// and booking of one pick move.
void BM_StepParts(benchmark::State& AState) {
  TBenchStepDatabase& db = Database();
  const TWmsTask task = db.NewTask(wtkPicking);
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < StepCount; ++i) db.Tasks->RequireOpenTask(task.Id);
    GFigures["one read of the task"] = ElapsedMs(timer) / StepCount;
    timer.restart();
    for (int i = 0; i < StepCount; ++i) {
      const TWmsTaskLine& line = task.Lines[(i * 11 + 3) % task.Lines.size()];
      TWmsMove move;
      move.CompanyId = db.Firm;
      move.Kind = wmkPick;
      move.FromLocationId = line.FromLocationId;
      move.ToLocationId = db.Target;
      move.ProductId = line.ProductId;
      move.Quantity = Currency::FromInt(1);
      db.Wms->AddMove(move, QStringLiteral("Admin"));
    }
    GFigures["AddMove of a pick"] = ElapsedMs(timer) / StepCount;
  }
}
BENCHMARK(BM_StepParts)->Unit(benchmark::kMillisecond)->Iterations(1);

void Verdicts() {
  PrintVerdict("Confirm of a pick step with a move", GFigures["Confirm of a pick step with a move"], 50);
  PrintVerdict("Confirm of a put-away step", GFigures["Confirm of a put-away step"], 50);
  const double read = GFigures["one read of the task"];
  std::printf("task reads of a step (before, after the lock, for the result): 3 x %.2f ms = %.2f ms\n", read, 3 * read);
  std::printf("AddMove of a pick (ledger checks and booking): %.2f ms\n", GFigures["AddMove of a pick"]);
  GDatabase.reset();
}

} // namespace

int main(int argc, char** argv) { return RunStockBenchmarks(argc, argv, Verdicts); }
