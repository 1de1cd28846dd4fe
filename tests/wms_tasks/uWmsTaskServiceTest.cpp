// The task service of the terminal screens over a real task repository.
#include "uWmsTaskStepTestDatabase.h"

#include "firms/uCompany.h"
#include "platform/uDbConnection.h"
#include "wms_tasks/uWmsTaskService.h"

#include <gtest/gtest.h>

// Builds a service over the step fixture's task repository, so every service call runs against the
// real SQLite file.
class WmsTaskService : public TWmsTaskStepDatabaseTest {
protected:
  void SetUp() override {
    TWmsTaskStepDatabaseTest::SetUp();
    FService = std::make_unique<TWmsTaskService>(FTasks.get());
  }
  std::unique_ptr<TWmsTaskService> FService;
};

TEST_F(WmsTaskService, NeedsRepositoryAndOpensTasks) {
  EXPECT_EQ(ErrorOf([] { TWmsTaskService service(nullptr); }),
            U("EArgumentNilException: Usługa zadań WMS wymaga repozytorium zadań."));

  // Blind receipt and the packing check are turned on for every warehouse settings row. As a
  // result, receipts hide planned quantities, put-away and picking show them, and only picking
  // gets the packing check.
  SqlExecute(*FConnection, QStringLiteral("UPDATE wms_magazyn SET przyjecie_slepe = 1, kontrola_pakowania = 1"));
  struct TCase {
    TWmsTaskKind Kind;
    bool ShowPlanned;
    bool PackingCheck;
  };
  for (const TCase& c : {TCase{wtkReceipt, false, false}, TCase{wtkPutAway, true, false}, TCase{wtkPicking, true, true}}) {
    SCOPED_TRACE(WmsTaskKindText(c.Kind).toStdString());
    const TWmsTask task = Stored(c.Kind, {Line(FBread, "2", FA, FB), Line(FBread, "3", FA, FB)});
    TWmsTerminalTask view;
    QString error = QStringLiteral("x");
    // The error is preset to "x" so that a successful Open must clear it.
    ASSERT_TRUE(FService->Open(task.Id, view, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(view.Task.Id, task.Id);
    EXPECT_EQ(view.ShowPlanned, c.ShowPlanned);
    EXPECT_EQ(view.PackingCheck, c.PackingCheck);
    EXPECT_TRUE(view.RequireLocationScan);
    EXPECT_EQ(view.NextLineIndex, 0);
  }

  // NextLineIndex skips done and short lines.
  TWmsTask task = Stored(wtkPicking, {Line(FBread, "2", FA, FB), Line(FBread, "3", FA, FB)});
  Execute(task, 0, FA, "2");
  FTasks->FindTask(task.Id, task);
  EXPECT_EQ(TWmsTaskService::NextLineIndex(task), 1);
  task.Lines[1].State = wlsShort;
  EXPECT_EQ(TWmsTaskService::NextLineIndex(task), -1);

  // A deleted task.
  TWmsTerminalTask view;
  view.ShowPlanned = true;
  QString error;
  // A missing task returns false with the text; the view is reset to defaults even though
  // ShowPlanned was preset to true.
  EXPECT_FALSE(FService->Open(task.Id + 100, view, error));
  EXPECT_EQ(error, U("Nie znaleziono zadania - mogło zostać usunięte."));
  EXPECT_EQ(view.Task.Id, 0);
  EXPECT_FALSE(view.ShowPlanned);
  EXPECT_EQ(view.NextLineIndex, -1);
  // Four tasks are listed: the three from the loop plus the picking task above, all unassigned.
  EXPECT_EQ(FService->TasksFor(FAlfa, 0, 0).size(), 4);
}

TEST_F(WmsTaskService, RefusalsBecomeTexts) {
  Receipt({{FBread, "5"}});
  Move(FBread, 0, FA, "5");
  const TWmsTask task = Stored(wtkPutAway, {Line(FBread, "5", FA, FB)});
  TWmsTerminalTask view;
  QString error;
  // Receipt books 5 bread, and the move puts all 5 at A-01 before the put-away starts under user
  // 3.
  ASSERT_TRUE(FService->Start(task.Id, 3, QStringLiteral("Ewa"), view, error));
  EXPECT_EQ(view.Task.State, wtsInProgress);

  // The ledger refuses a step beyond what the location holds.
  Move(FBread, FA, 0, "4");
  // Moving 4 back out leaves 1 at A-01, so confirming 5 fails. The failure comes back as an
  // unsuccessful result with a message instead of an exception, and no line is reported.
  TWmsStepResult step = FService->Confirm(Step(task, QStringLiteral("A-01"), QString(), "5", task.Lines[0].Id));
  EXPECT_FALSE(step.Success);
  EXPECT_FALSE(step.Message.isEmpty());
  EXPECT_EQ(step.LineId, 0);
  EXPECT_EQ(FService->Shortage(task.Id, task.Lines[0].Id, QString(), QStringLiteral("Ewa")).Message,
            U("Brak zgłasza się w zbiórce (kompletacja, do zebrania, uzupełnienie)."));
  EXPECT_FALSE(FService->Pack(task.Id, QStringLiteral("Chleb"), C("1"), QString(), QStringLiteral("Ewa")).Success);
  EXPECT_TRUE(FService->Pause(task.Id, QStringLiteral("Ewa"), error));

  TWmsFinishResult result;
  ASSERT_TRUE(FService->Finish(task.Id, QStringLiteral("Ewa"), result, error));
  // Finishing with nothing executed still succeeds, and it lists the undone 5 as a warning.
  EXPECT_EQ(result.Warnings, QStringList{U("Niewykonane pozycje: 5 (zostają w uzgodnieniu WMS).")});

  // Start and Finish of a done task.
  view.Task.Id = 99;
  EXPECT_FALSE(FService->Start(task.Id, 3, QStringLiteral("Ewa"), view, error));
  EXPECT_EQ(error.left(8), U("Zadanie "));
  EXPECT_EQ(view.Task.Id, 0);
  result.Warnings << QStringLiteral("x");
  EXPECT_FALSE(FService->Finish(task.Id, QStringLiteral("Ewa"), result, error));
  EXPECT_TRUE(result.Warnings.isEmpty());
  EXPECT_FALSE(FService->Pause(task.Id, QStringLiteral("Ewa"), error));

  // A firm error from the clock becomes a text; a database error passes.
  const TWmsTask other = Stored(wtkPutAway, {Line(FBread, "1", FA, FB)});
  // The clock throws ECompanyError, and Start turns it into the error text; the clock is restored
  // before the database error case.
  FWms->SetClock([]() -> QDateTime { throw ECompanyError(QStringLiteral("Zegar firmy niedostępny.")); });
  EXPECT_FALSE(FService->Start(other.Id, 3, QStringLiteral("Ewa"), view, error));
  EXPECT_EQ(error, QStringLiteral("Zegar firmy niedostępny."));
  FWms->SetClock([this] { return FNow; });
  FConnection->ExecSQL(QStringLiteral("DROP TABLE wms_zadanie_wykonanie"));
  // Dropping the executions table makes Open throw; database errors are not turned into text.
  EXPECT_ANY_THROW(FService->Open(other.Id, view, error));
}
