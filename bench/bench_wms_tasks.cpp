// Pick allocation over 1,000, 10,000 and 100,000 candidates (target 10 ms at 10,000, growth close to n log n);
// in a firm with 100,000 done tasks and 50 open ones OpenTasksFor (50 ms) and GetTasks of one month (0.5 s);
// InsertTask of 500 lines (0.5 s).
#include "uBenchWmsDatabase.h"

#include "wms_tasks/uWmsTask.h"
#include "wms_tasks/uWmsTaskRepository.h"
#include "wms_tasks/uWmsTaskSchema.h"

namespace {

// Figures in milliseconds by name, written by the benchmarks and read back by Verdicts after the
// run; a name no benchmark wrote reads as 0.
std::map<std::string, double> GFigures;

// ACount candidates of batch goods over every zone kind, expiries over a year, a tenth of them empty.
TWmsPickCandidates Candidates(int ACount) {
  TWmsPickCandidates candidates;
  candidates.reserve(ACount);
  const QDateTime first(QDate(2027, 1, 1), QTime(0, 0));
  for (int i = 0; i < ACount; ++i) {
    TWmsPickCandidate candidate;
    candidate.LocationId = i + 1;
    candidate.LocationCode = QStringLiteral("A-%1").arg(i, 6, 10, QLatin1Char('0'));
    // Every seventh candidate, from the first one on, has no zone.
    candidate.HasZone = i % 7 != 0;
    candidate.ZoneKind = static_cast<TWmsZoneKind>(i % 5);
    // 7919 is prime, so it shares no factor with 1,000, 10,000 or 100,000, and the pick orders are
    // a shuffled permutation of 0 to ACount - 1: at 1,000 candidates, candidates 1 and 2 get 919
    // and 838.
    candidate.PickOrder = (i * 7919) % ACount;
    candidate.Batch = QStringLiteral("P%1").arg(i % 97);
    // Expiries step 31 days modulo 365, so candidate 12 falls 7 days into 2027.
    candidate.Expiry = first.addDays((i * 31) % 365);
    // Every tenth candidate holds nothing; the rest hold 1 to 13 units.
    candidate.Available = Currency::FromInt(i % 10 == 0 ? 0 : 1 + i % 13);
    candidates.append(candidate);
  }
  return candidates;
}

void BM_Allocate(benchmark::State& AState) {
  const int count = static_cast<int>(AState.range(0));
  const TWmsPickCandidates candidates = Candidates(count);
  // Half of what the usable candidates hold, so that the walk goes half way.
  const Currency needed = Currency::FromInt(count * 3);
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    // Three rounds at 100,000 against twenty below keep the largest run short; the stored figure
    // is the mean of one call either way.
    const int rounds = count >= 100000 ? 3 : 20;
    qsizetype allocations = 0;
    for (int i = 0; i < rounds; ++i) {
      Currency missing;
      allocations += TWmsAllocator::Allocate(candidates, needed, true, missing).size();
    }
    // The key spells the count without separators, as Verdicts reads it back, e.g. "Allocate over
    // 10000 candidates".
    GFigures["Allocate over " + std::to_string(count) + " candidates"] = ElapsedMs(timer) / rounds;
    // The allocation counts are summed only to show that the calls produced something.
    if (allocations == 0) AState.SkipWithError("nothing allocated");
  }
}
// One iteration per size: the figure used is the one taken by QElapsedTimer and stored for
// Verdicts.
BENCHMARK(BM_Allocate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

struct TBenchTaskDatabase : TBenchWmsDatabase {
  std::unique_ptr<TWmsTaskRepository> Tasks;

  // Registers the task migrations, builds the task schema, then calls AddStructure and AddItems
  // with 500 each; the line query in AddTasks spreads over exactly 500 items.
  TBenchTaskDatabase() {
    RegisterWmsTaskMigrations();
    Tasks = std::make_unique<TWmsTaskRepository>(Wms.get());
    Tasks->CreateSchema();
    AddStructure(500);
    AddItems(500);
  }

  // ADone done pickings over the year 2026 with two lines each, and AOpen new ones, all in the main warehouse.
  void AddTasks(int ADone, int AOpen) {
    const QString firm = FirmText();
    // Task i is stamped i * 5256 / 1000 minutes after the start of 2026, so task 100,000 lands at
    // 525,600 minutes, the end of the year, at about 274 tasks a day; numbering from AFirst keeps
    // done and new tasks apart.
    const auto insert = [&](int ACount, int AFirst, TWmsTaskState AState) {
      Exec("WITH RECURSIVE n(i) AS (SELECT " + QString::number(AFirst) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
           QString::number(AFirst + ACount - 1) +
           ") INSERT INTO wms_zadanie (id_firma, id_magazyn, rodzaj, rok, numer_kolejny, stan, data, wersja) SELECT " +
           firm + ", 0, " + QString::number(WmsTaskKindToDb(wtkPicking)) + ", 2026, i, " +
           QString::number(WmsTaskStateToDb(AState)) +
           ", strftime('%Y-%m-%d %H:%M:%S.000', '2026-01-01', '+' || (i * 5256 / 1000) || ' minutes'), 1 FROM n");
    };
    insert(ADone, 1, wtsDone);
    insert(AOpen, ADone + 1, wtsNew);
    Exec("INSERT INTO wms_zadanie_pozycja (id_wms_zadanie, kolejnosc, id_towar, ilosc_plan, id_wms_lokalizacja_z) "
         "SELECT z.id, k.k, (SELECT MIN(id) FROM towar) + (z.id + k.k) % 500, 2, 1 + z.id % 500 FROM wms_zadanie z, "
         "(SELECT 1 AS k UNION ALL SELECT 2) k");
  }
};

void BM_TaskLists(benchmark::State& AState) {
  TBenchTaskDatabase db;
  db.AddTasks(100000, 50);
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    // The check below expects exactly the 50 new tasks.
    const TWmsTasks open = db.Tasks->OpenTasksFor(db.Firm, 0, 0);
    GFigures["OpenTasksFor among 100,000 done tasks"] = ElapsedMs(timer);
    TWmsTaskFilter filter;
    filter.WarehouseId = 0;
    // At about 274 tasks a day, the June window holds roughly 8,000 done tasks.
    filter.DateFrom = QDateTime(QDate(2026, 6, 1), QTime(0, 0));
    filter.DateTo = QDateTime(QDate(2026, 6, 30), QTime(0, 0));
    timer.restart();
    const TWmsTasks month = db.Tasks->GetTasks(db.Firm, filter);
    GFigures["GetTasks of one month"] = ElapsedMs(timer);
    std::printf("open tasks: %lld, tasks of June: %lld\n", static_cast<long long>(open.size()),
                static_cast<long long>(month.size()));
    if (open.size() != 50 || month.isEmpty()) AState.SkipWithError("unexpected task counts");
  }
}
BENCHMARK(BM_TaskLists)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_InsertTask(benchmark::State& AState) {
  TBenchTaskDatabase db;
  db.AddTasks(1000, 0);
  // Lowest item id; the lines below take 500 ids from it, assuming consecutive ids as the line
  // query in AddTasks also does.
  const int32_t firstItem = static_cast<int32_t>(db.Integer(QStringLiteral("SELECT MIN(id) FROM towar")));
  for (auto _ : AState) {
    TWmsTask task;
    task.CompanyId = db.Firm;
    task.Kind = wtkPicking;
    task.Date = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
    task.Description = QStringLiteral("Kompletacja testowa");
    for (int i = 0; i < 500; ++i) {
      TWmsTaskLine line;
      line.ProductId = firstItem + i;
      line.Planned = Currency::FromInt(1 + i % 7);
      line.FromLocationId = 1 + i;
      task.Lines.append(line);
    }
    // Only InsertTask is timed; building the 500 lines happens before the timer starts.
    QElapsedTimer timer;
    timer.start();
    db.Tasks->InsertTask(task, QStringLiteral("Admin"));
    GFigures["InsertTask of 500 lines"] = ElapsedMs(timer);
    // The stored task's Id is read back from task; 0 means it was not stored.
    if (task.Id == 0) AState.SkipWithError("the task was not stored");
  }
}
BENCHMARK(BM_InsertTask)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every figure is read with operator[], so a size left out of the run prints as 0 and the growth
// ratios print 0 instead of dividing by it.
void Verdicts() {
  const double small = GFigures["Allocate over 1000 candidates"];
  const double middle = GFigures["Allocate over 10000 candidates"];
  const double large = GFigures["Allocate over 100000 candidates"];
  std::printf("Allocate over 1,000 candidates: %.2f ms\n", small);
  // Only the 10,000 size has a target; the other two sizes feed the growth ratios.
  PrintVerdict("Allocate over 10,000 candidates", middle, 10);
  std::printf("Allocate over 100,000 candidates: %.2f ms\n", large);
  // n log n predicts 13.3 x from 1,000 to 10,000 and 12.5 x from 10,000 to 100,000.
  std::printf("growth 1,000 -> 10,000: %.1f x, 10,000 -> 100,000: %.1f x (n log n: 13.3 x, 12.5 x)\n",
              small > 0 ? middle / small : 0.0, middle > 0 ? large / middle : 0.0);
  PrintVerdict("OpenTasksFor among 100,000 done tasks", GFigures["OpenTasksFor among 100,000 done tasks"], 50);
  PrintVerdict("GetTasks of one month", GFigures["GetTasks of one month"], 500);
  PrintVerdict("InsertTask of 500 lines", GFigures["InsertTask of 500 lines"], 500);
}

} // namespace

// RunStockBenchmarks runs the registered benchmarks and calls Verdicts afterwards.
int main(int argc, char** argv) { return RunStockBenchmarks(argc, argv, Verdicts); }
