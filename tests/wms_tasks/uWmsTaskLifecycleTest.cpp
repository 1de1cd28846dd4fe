// The task lifecycle: assignment, priority, start, pause, resume and cancellation with their state
// table, stamps and versions, on a real SQLite file.
#include "uWmsTaskTestDatabase.h"

namespace {

// Each value selects one service call in Run, so the state table can pair any stored state with
// any operation.
enum TOperation { opAssignName, opAssignBlank, opSetPriority, opStart, opPause, opResume, opCancel };

class WmsTaskLifecycle : public TWmsTaskDatabaseTest {
protected:
  // Inserts a fresh receipt task in the given state with one line of FBread, quantity "5". The
  // tests read the returned Id, and an untouched task shows version 1 in Header.
  TWmsTask Stored(TWmsTaskState AState, const QString& AAssignee = QString(), int32_t AUserId = 0) {
    TWmsTask task = Task(wtkReceipt);
    task.State = AState;
    task.AssignedUser = AAssignee;
    task.AssignedUserId = AUserId;
    task.Lines = {Line(FBread, "5")};
    return Insert(task);
  }
  // Every call acts as "Jan". opAssignName assigns user 3 named Ewa, and opAssignBlank passes user
  // 0 with a whitespace-only name, which the table expects to be stored as null. opSetPriority
  // sets priority 1.
  void Run(TOperation AOperation, int32_t ATaskId) {
    switch (AOperation) {
    case opAssignName: FTasks->Assign(ATaskId, 3, QStringLiteral("Ewa"), QStringLiteral("Jan")); break;
    case opAssignBlank: FTasks->Assign(ATaskId, 0, QStringLiteral("  "), QStringLiteral("Jan")); break;
    case opSetPriority: FTasks->SetPriority(ATaskId, 1, QStringLiteral("Jan")); break;
    case opStart: FTasks->Start(ATaskId, 0, QStringLiteral("Jan")); break;
    case opPause: FTasks->Pause(ATaskId, QStringLiteral("Jan")); break;
    case opResume: FTasks->Resume(ATaskId, QStringLiteral("Jan")); break;
    case opCancel: FTasks->Cancel(ATaskId, QStringLiteral("Jan")); break;
    }
  }
  // "state|assignee|version" as stored.
  QString Header(int32_t ATaskId) const {
    // One row matches the id, so the join yields a single "state|assignee|version" string, with
    // null columns shown as "null".
    return Rows(QStringLiteral("SELECT stan, przydzielony, wersja FROM wms_zadanie WHERE id = %1").arg(ATaskId)).join(u';');
  }
};

TEST_F(WmsTaskLifecycle, TheStateTable) {
  const struct {
    TWmsTaskState From;
    const char* Assignee;
    TOperation Operation;
    const char* Expected; // stored state|assignee|version
  } cases[] = {
      {wtsNew, "", opAssignName, "2|Ewa|2"},
      {wtsAssigned, "Anna", opAssignBlank, "1|null|2"},
      {wtsInProgress, "Anna", opAssignName, "3|Ewa|2"},
      {wtsPaused, "Anna", opAssignBlank, "4|null|2"},
      {wtsNew, "", opAssignBlank, "1|null|2"},
      {wtsAssigned, "Anna", opAssignName, "2|Ewa|2"},
      {wtsNew, "", opStart, "3|Jan|3"},
      {wtsAssigned, "Anna", opStart, "3|Anna|2"},
      {wtsInProgress, "Anna", opStart, "3|Anna|2"},
      {wtsPaused, "Anna", opStart, "3|Anna|2"},
      {wtsNew, "", opPause, "4|null|2"},
      {wtsAssigned, "Anna", opPause, "4|Anna|2"},
      {wtsInProgress, "Anna", opPause, "4|Anna|2"},
      {wtsPaused, "Anna", opPause, "4|Anna|2"},
      {wtsPaused, "", opResume, "1|null|2"},
      {wtsPaused, "Anna", opResume, "2|Anna|2"},
      {wtsNew, "", opResume, "1|null|1"},
      {wtsAssigned, "Anna", opResume, "2|Anna|1"},
      {wtsInProgress, "Anna", opResume, "3|Anna|1"},
      {wtsNew, "", opCancel, "6|null|2"},
      {wtsAssigned, "Anna", opCancel, "6|Anna|2"},
      {wtsInProgress, "Anna", opCancel, "6|Anna|2"},
      {wtsPaused, "Anna", opCancel, "6|Anna|2"},
      {wtsNew, "", opSetPriority, "1|null|3"},
      {wtsAssigned, "Anna", opSetPriority, "2|Anna|3"},
      {wtsInProgress, "Anna", opSetPriority, "3|Anna|3"},
      {wtsPaused, "Anna", opSetPriority, "4|Anna|3"},
  };
  // Each case inserts its own task, so the cases don't affect each other. For example, {wtsNew,
  // "", opStart} expects "3|Jan|3": the free task is first assigned to its starter and then
  // started, so its version rises twice from 1. Starting an already assigned task rises only to 2.
  for (const auto& c : cases) {
    const TWmsTask task = Stored(c.From, QString::fromLatin1(c.Assignee));
    Run(c.Operation, task.Id);
    // The streamed From and Operation values identify which table row failed.
    EXPECT_EQ(Header(task.Id), QString::fromLatin1(c.Expected)) << c.From << " " << c.Operation;
  }
  // Done and cancelled are final: every operation is refused and nothing is written.
  for (const auto& [state, caption] : {std::pair{wtsDone, "zakończone"}, std::pair{wtsCancelled, "anulowane"}}) {
    const TWmsTask task = Stored(state, QStringLiteral("Anna"));
    for (const TOperation operation : {opAssignName, opAssignBlank, opSetPriority, opStart, opPause, opResume, opCancel})
      EXPECT_EQ(ErrorOf([&] { Run(operation, task.Id); }),
                U("EWmsError: Zadanie ") + WmsTaskNumber(task) + U(" jest ") + U(caption) + U(" - bez zmian."))
          << operation;
    // A version still at 1 after all seven refused operations shows nothing was written.
    EXPECT_TRUE(Header(task.Id).endsWith(QStringLiteral("|1")));
  }
  // An id with no stored task gives the not-found error, not a state error.
  EXPECT_EQ(ErrorOf([&] { Run(opStart, 9999); }), U("EWmsError: Nie znaleziono zadania - mogło zostać usunięte."));
}

TEST_F(WmsTaskLifecycle, AssignmentStoresTrimmedNamesAndNullForBlanks) {
  const TWmsTask assigned = Stored(wtsAssigned, QStringLiteral("Anna"), 4);
  // After trimming, the name is blank, so the user id and the name are both cleared and the state
  // falls back from assigned to 1. The modifier and modification stamp are still written.
  FTasks->Assign(assigned.Id, 0, QStringLiteral(" \t "), QStringLiteral("Jan"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT stan, id_uzytkownik, przydzielony, zmienil, data_modyfikacji FROM wms_zadanie "
                                "WHERE id = %1")
                     .arg(assigned.Id)),
            QStringList({QStringLiteral("1|null|null|Jan|2026-03-04 10:30:00.000")}));
  const TWmsTask fresh = Stored(wtsNew);
  // A user id with a null name leaves the task at state 1 with no name, but user id 5 is still
  // stored.
  FTasks->Assign(fresh.Id, 5, QString(), QStringLiteral("Jan"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT stan, id_uzytkownik, przydzielony FROM wms_zadanie WHERE id = %1").arg(fresh.Id)),
            QStringList({QStringLiteral("1|5|null")}));
  // Two spaces plus 150 'x' characters trim to 150, and the stored name is then cut to 100
  // characters.
  FTasks->Assign(fresh.Id, 5, QStringLiteral("  ") + QString(150, u'x'), QStringLiteral("Jan"));
  EXPECT_EQ(Integer(QStringLiteral("SELECT LENGTH(przydzielony) FROM wms_zadanie WHERE id = %1").arg(fresh.Id)), 100);
}

TEST_F(WmsTaskLifecycle, StartingChecksTheAssigneeAndKeepsTheFirstStart) {
  const TWmsTask theirs = Stored(wtsAssigned, QStringLiteral("Ewa Nowak"), 9);
  // The assigned user id 9 differs from the caller's 7, so the start is refused and the header
  // keeps version 1.
  EXPECT_EQ(ErrorOf([&] { FTasks->Start(theirs.Id, 7, QStringLiteral("Jan Kowalski")); }),
            U("EWmsError: Zadanie ") + WmsTaskNumber(theirs) + U(" jest przydzielone innemu użytkownikowi (Ewa Nowak)."));
  EXPECT_EQ(Header(theirs.Id), QStringLiteral("2|Ewa Nowak|1"));
  FTasks->Start(theirs.Id, 9, QStringLiteral("Ewa Nowak"));
  const TWmsTask anyone = Stored(wtsAssigned, QStringLiteral("Ewa Nowak"), 9);
  // A caller id of 0 may start a task assigned to someone else, and the assignee name is kept.
  FTasks->Start(anyone.Id, 0, QStringLiteral("Kierownik"));
  const TWmsTask byName = Stored(wtsAssigned, QStringLiteral("Ewa Nowak"));
  // The task has a name but user id 0, so any caller may start it and the stored name stays "Ewa
  // Nowak".
  FTasks->Start(byName.Id, 7, QStringLiteral("Jan Kowalski"));
  for (const int32_t id : {theirs.Id, anyone.Id, byName.Id}) EXPECT_TRUE(Header(id).startsWith(QStringLiteral("3|Ewa Nowak")));

  // A free task is assigned to its starter; the first start survives a pause.
  const TWmsTask free = Stored(wtsNew);
  // The first start's time is kept so the restart after the pause can be checked against it.
  const QDateTime first = FNow;
  FTasks->Start(free.Id, 7, QStringLiteral("Jan Kowalski"));
  FNow = FNow.addSecs(600);
  FTasks->Pause(free.Id, QStringLiteral("Jan Kowalski"));
  FNow = FNow.addSecs(600);
  FTasks->Start(free.Id, 7, QStringLiteral("Jan Kowalski"));
  const TWmsTask started = FTasks->RequireTask(free.Id);
  EXPECT_EQ(started.State, wtsInProgress);
  EXPECT_EQ(started.AssignedUserId, 7);
  EXPECT_EQ(started.AssignedUser, QStringLiteral("Jan Kowalski"));
  EXPECT_EQ(started.StartedAt, first);
  EXPECT_EQ(started.ModifiedAt, FNow);
  EXPECT_EQ(started.ModifiedBy, QStringLiteral("Jan Kowalski"));
  EXPECT_FALSE(started.FinishedAt.isValid());
  // The version rises from 1 to 3 on the first start (assign plus start), to 4 on the pause and to
  // 5 on the restart.
  EXPECT_EQ(started.Version, 5);

  // The assignment and the start are one transaction: a start that fails leaves no assignment.
  const TWmsTask failing = Stored(wtsNew);
  // The trigger aborts any update touching data_rozpoczecia. Only the start step fails, after the
  // assignment has already been written.
  FConnection->ExecSQL(QStringLiteral("CREATE TRIGGER stop_start BEFORE UPDATE OF data_rozpoczecia ON wms_zadanie "
                                      "BEGIN SELECT RAISE(ABORT, 'start refused'); END"));
  // ErrorOf yields "(none)" when nothing is thrown, so any error text passes here.
  EXPECT_NE(ErrorOf([&] { FTasks->Start(failing.Id, 7, QStringLiteral("Jan Kowalski")); }), QStringLiteral("(none)"));
  // The row still has no user, no name and version 1, so the assignment was rolled back together
  // with the failed start.
  EXPECT_EQ(Rows(QStringLiteral("SELECT stan, id_uzytkownik, przydzielony, wersja FROM wms_zadanie WHERE id = %1")
                     .arg(failing.Id)),
            QStringList({QStringLiteral("1|null|null|1")}));
}

TEST_F(WmsTaskLifecycle, ResumeFollowsTheExecutions) {
  // A paused task with no executions resumes to new. One with a shortage execution resumes to in
  // progress.
  const TWmsTask bare = Stored(wtsPaused);
  FTasks->Resume(bare.Id, QStringLiteral("Jan"));
  EXPECT_EQ(FTasks->RequireTask(bare.Id).State, wtsNew);
  const TWmsTask shortage = Stored(wtsPaused);
  Execute(shortage, 0, 0, "1", 0, wekShortage);
  FTasks->Resume(shortage.Id, QStringLiteral("Jan"));
  EXPECT_EQ(FTasks->RequireTask(shortage.Id).State, wtsInProgress);

  // On a task that is not paused resume only reads: as many statements as loading the task.
  const TWmsTask fresh = Stored(wtsNew);
  // Measures how many statements loading an open task takes, as the baseline for the resume.
  const int64_t start = FConnection->StatementCount();
  FTasks->RequireOpenTask(fresh.Id);
  const int64_t load = FConnection->StatementCount() - start;
  FTasks->Resume(fresh.Id, QStringLiteral("Jan"));
  // The resume must add exactly one load's worth of statements, leave no transaction open and not
  // change the version.
  EXPECT_EQ(FConnection->StatementCount() - start, 2 * load);
  EXPECT_FALSE(FConnection->InTransaction());
  EXPECT_EQ(Header(fresh.Id), QStringLiteral("1|null|1"));
}

TEST_F(WmsTaskLifecycle, CancelPriorityAndTheStateWrites) {
  const TWmsTask moved = Stored(wtsInProgress);
  // The execution carries a move into a location, and that move blocks cancellation.
  Execute(moved, 0, 0, "1", Move(FBread, 0, FWmsRows->AddLocation(FAlfa, 0, QStringLiteral("A")), "1"));
  EXPECT_EQ(ErrorOf([&] { FTasks->Cancel(moved.Id, QStringLiteral("Jan")); }),
            U("EWmsError: Zadanie ") + WmsTaskNumber(moved) +
                U(" ma wykonane ruchy w lokalizacjach - nie anuluje się go, zakończ je (realizacja częściowa)."));
  const TWmsTask unmoved = Stored(wtsInProgress);
  // These executions carry no location moves, so cancelling is allowed.
  Execute(unmoved, 0, 0, "1");
  Execute(unmoved, 0, 0, "1", 0, wekShortage);
  FNow = FNow.addSecs(60);
  FTasks->Cancel(unmoved.Id, QStringLiteral("Jan"));
  const TWmsTask cancelled = FTasks->RequireTask(unmoved.Id);
  EXPECT_EQ(cancelled.State, wtsCancelled);
  EXPECT_EQ(cancelled.FinishedAt, FNow);
  // The cancelled task's line reads back as open, and no start stamp is written.
  EXPECT_EQ(cancelled.Lines[0].State, wlsOpen);
  EXPECT_FALSE(cancelled.StartedAt.isValid());

  const TWmsTask urgent = Stored(wtsAssigned, QStringLiteral("Anna"));
  // Priority 7 is stored as 2 and the version goes from 1 to 3, so each SetPriority raises the
  // version by two.
  FTasks->SetPriority(urgent.Id, 7, QStringLiteral("Kierownik"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT priorytet, wersja, stan, zmienil FROM wms_zadanie WHERE id = %1").arg(urgent.Id)),
            QStringList({QStringLiteral("2|3|2|Kierownik")}));
  // An empty modifier name is stored as null, and the version reaches 5.
  FTasks->SetPriority(urgent.Id, 3, QString());
  EXPECT_EQ(Rows(QStringLiteral("SELECT priorytet, wersja, zmienil FROM wms_zadanie WHERE id = %1").arg(urgent.Id)),
            QStringList({QStringLiteral("3|5|null")}));

  // A line's state alone: the header keeps its version; done stamps the end.
  FTasks->SetLineState(urgent.Lines[0].Id, wlsDone);
  EXPECT_EQ(FTasks->RequireTask(urgent.Id).Lines[0].State, wlsDone);
  EXPECT_EQ(FTasks->RequireTask(urgent.Id).Version, 5);
  // SetTaskState is called inside InTransaction. With the last argument true, both the start and
  // finish stamps are set to FNow, because this task had no start stamp.
  FTasks->InTransaction([&] { FTasks->SetTaskState(urgent.Id, QStringLiteral("Jan"), wtsDone, true); });
  const TWmsTask done = FTasks->RequireTask(urgent.Id);
  EXPECT_EQ(done.State, wtsDone);
  EXPECT_EQ(done.StartedAt, FNow);
  EXPECT_EQ(done.FinishedAt, FNow);
}

} // namespace
