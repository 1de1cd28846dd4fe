/*
 * Shared fixture for database tests of the WMS task repository. TTestWmsTaskRepository lifts
 * protected members of TWmsTaskRepository into public scope and inherits its constructors, so
 * tests can call the internal steps directly. TWmsTaskDatabaseTest registers the migration modules
 * once per suite, with RegisterWmsTaskMigrations as the WmsZadania routine. Each test runs the
 * base SetUp first, because FWms and FConnection come from it, then pins the clock to FNow, builds
 * the task schema and adds two products of FAlfa.
 */
#pragma once
// The WMS test database (tests/wms) with module "WmsZadania" and the task repository, its protected
// routines open to the tests.
#include "tests/support/uTestWmsFixture.h"
#include "uWmsTestDatabase.h"
#include "wms_tasks/uWmsTaskRepository.h"
#include "wms_tasks/uWmsTaskSchema.h"

#include <ostream>

// Google Test looks up PrintTo overloads to print values in failure messages; this one shows a
// QString as quoted text.
inline void PrintTo(const QString& AText, std::ostream* AStream) { *AStream << '"' << AText.toStdString() << '"'; }

class TTestWmsTaskRepository : public TWmsTaskRepository {
public:
  using TWmsTaskRepository::AddPickLines;
  using TWmsTaskRepository::DocumentGaps;
  using TWmsTaskRepository::OpenPickingOrders;
  using TWmsTaskRepository::OpenPickReservations;
  using TWmsTaskRepository::PickCandidates;
  using TWmsTaskRepository::ProposeLocation;
  using TWmsTaskRepository::ReadPlanning;
  using TWmsTaskRepository::SetLineState;
  using TWmsTaskRepository::SetTaskState;
  using TWmsTaskRepository::EnsureWmsEnabled;
  using TWmsTaskRepository::FindExecutionByOperation;
  using TWmsTaskRepository::InsertExecution;
  using TWmsTaskRepository::InTransaction;
  using TWmsTaskRepository::LockDocuments;
  using TWmsTaskRepository::NewTask;
  using TWmsTaskRepository::SortByPickOrder;
  using TWmsTaskRepository::TWmsTaskRepository;
};

class TWmsTaskDatabaseTest : public TWmsDatabaseTest {
protected:
  static void SetUpTestSuite() {
    RegisterWmsTestMigrationModules();
    TMigrationModuleRoutines routines;
    routines.WmsZadania = RegisterWmsTaskMigrations;
    RegisterAllMigrationModules(routines);
  }

  void SetUp() override {
    TWmsDatabaseTest::SetUp();
    // The lambda reads FNow at each call, so a test that reassigns FNow moves the repository clock
    // with it.
    FWms->SetClock([this] { return FNow; });
    FTasks = std::make_unique<TTestWmsTaskRepository>(FWms.get());
    FTasks->CreateSchema();
    FWmsRows = std::make_unique<TTestWmsFixture>(*FConnection);
    FMilk = FRows->AddProduct(FAlfa, QStringLiteral("Mleko"), 1, C("2"), true);
    FBread = FRows->AddProduct(FAlfa, QStringLiteral("Chleb"));
  }

  static QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }
  // A zero ACompanyId falls back to FAlfa, while AWarehouseId is passed through unchanged, so 0
  // stays 0; FNow is handed to InitWmsTask as the time.
  TWmsTask Task(TWmsTaskKind AKind, int32_t ACompanyId = 0, int32_t AWarehouseId = 0) const {
    TWmsTask task;
    InitWmsTask(task, ACompanyId ? ACompanyId : FAlfa, AWarehouseId, AKind, FNow);
    return task;
  }
  TWmsTaskLine Line(int32_t AProductId, const char* APlanned) const {
    TWmsTaskLine line;
    line.ProductId = AProductId;
    line.Planned = C(APlanned);
    return line;
  }
  // The task is taken by value and returned after InsertTask has worked on it, so anything the
  // insert writes into it reaches the caller.
  TWmsTask Insert(TWmsTask ATask) {
    FTasks->InsertTask(ATask, QStringLiteral("Jan"));
    return ATask;
  }
  // One ledger row of the firm Alfa with batch and expiry, tied to a document when ADocumentId is not 0.
  int32_t Move(int32_t AProductId, int32_t AFrom, int32_t ATo, const char* AQuantity, const QString& ABatch = QString(),
               const QDate& AExpiry = QDate(), int32_t ADocumentId = 0, int32_t AWarehouseId = 0) {
    // A fresh fixture on the same connection writes the row at FNow; the result is whatever
    // AddBatchMove returns.
    return TTestWmsFixture(*FConnection)
        .AddBatchMove(FAlfa, AWarehouseId, AProductId, AFrom, ATo, C(AQuantity), FNow, ABatch, AExpiry, ADocumentId);
  }
  // A wekDone execution of the task's line at the location.
  void Execute(const TWmsTask& ATask, int ALine, int32_t ALocationId, const char* AQuantity, int32_t AMoveId = 0,
               TWmsExecutionKind AKind = wekDone) {
    // ALine indexes ATask.Lines and must be valid; product, batch and expiry are copied from that
    // line, so only quantity, location, move and kind come from the caller.
    TWmsTaskExecution execution;
    execution.TaskId = ATask.Id;
    execution.LineId = ATask.Lines[ALine].Id;
    execution.Kind = AKind;
    execution.ProductId = ATask.Lines[ALine].ProductId;
    execution.Quantity = C(AQuantity);
    execution.Batch = ATask.Lines[ALine].Batch;
    execution.Expiry = ATask.Lines[ALine].Expiry;
    execution.LocationId = ALocationId;
    execution.MoveId = AMoveId;
    FTasks->InsertExecution(execution);
  }
  // The codes and free quantities of the candidates: "A:6".
  static QStringList CandidateTexts(const TWmsPickCandidates& ACandidates) {
    QStringList texts;
    for (const TWmsPickCandidate& candidate : ACandidates)
      texts << candidate.LocationCode + u':' + AmountText(candidate.Available);
    return texts;
  }

  std::unique_ptr<TTestWmsTaskRepository> FTasks;
  std::unique_ptr<TTestWmsFixture> FWmsRows;
  QDateTime FNow{QDate(2026, 3, 4), QTime(10, 30)};
  int32_t FMilk = 0;
  int32_t FBread = 0;
};
