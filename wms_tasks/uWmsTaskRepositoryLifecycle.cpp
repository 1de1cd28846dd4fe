// Task lifecycle of TWmsTaskRepository: assignment, priority, start, pause, resume and cancellation, and
// the state writes that these and the steps share. The open-state test is made on the task as loaded
// before the transaction; the writes match the row by id alone.
#include "wms_tasks/uWmsTaskRepository.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "platform/uDbConnection.h"

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

} // namespace

// Builds one UPDATE whose optional clauses depend on the call; the single :data_modyfikacji value
// also feeds the start and end stamps, so all three times are equal.
void TWmsTaskRepository::SetTaskState(int32_t ATaskId, const QString& AUser, TWmsTaskState AState, bool AStampStart) {
  QString sql = QStringLiteral(
      "UPDATE wms_zadanie SET stan = :stan, zmienil = :zmienil, data_modyfikacji = :data_modyfikacji, "
      "wersja = wersja + 1");
  // COALESCE keeps the first start time, so a second Start leaves the earlier data_rozpoczecia as
  // it is.
  if (AStampStart) sql += QStringLiteral(", data_rozpoczecia = COALESCE(data_rozpoczecia, :data_modyfikacji)");
  // Only the two final states stamp data_zakonczenia.
  if (AState == wtsDone || AState == wtsCancelled) sql += QStringLiteral(", data_zakonczenia = :data_modyfikacji");
  sql += QStringLiteral(" WHERE id = :id");
  auto update = NewQuery(sql);
  update->SetParam(QStringLiteral("stan"), WmsTaskStateToDb(AState));
  update->SetTextParam(QStringLiteral("zmienil"), AUser);
  update->SetDateTimeParam(QStringLiteral("data_modyfikacji"), CurrentTime());
  update->SetParam(QStringLiteral("id"), ATaskId);
  update->ExecSQL();
}

void TWmsTaskRepository::SetLineState(int32_t ALineId, TWmsTaskLineState AState) {
  auto update = NewQuery(QStringLiteral("UPDATE wms_zadanie_pozycja SET stan = :stan WHERE id = :id"));
  update->SetParam(QStringLiteral("stan"), WmsLineStateToDb(AState));
  update->SetParam(QStringLiteral("id"), ALineId);
  update->ExecSQL();
}

void TWmsTaskRepository::Assign(int32_t ATaskId, int32_t AUserId, const QString& AUserName, const QString& AUser) {
  const TWmsTask task = RequireOpenTask(ATaskId);
  // Control characters are trimmed and the name is cut to 100 characters; an empty result means
  // unassigning.
  const QString name = TrimControl(AUserName).left(100);
  TWmsTaskState state = task.State;
  // Only the new and assigned states swap here. A paused or in-progress task given a name keeps
  // its state, while an assigned task given an empty name falls back to new.
  if (!name.isEmpty() && state == wtsNew) state = wtsAssigned;
  if (name.isEmpty() && state == wtsAssigned) state = wtsNew;
  InTransaction([&] {
    auto update = NewQuery(QStringLiteral(
        "UPDATE wms_zadanie SET id_uzytkownik = :id_uzytkownik, przydzielony = :przydzielony, stan = :stan, "
        "zmienil = :zmienil, data_modyfikacji = :data_modyfikacji, wersja = wersja + 1 WHERE id = :id"));
    update->SetIntegerParam(QStringLiteral("id_uzytkownik"), AUserId);
    update->SetTextParam(QStringLiteral("przydzielony"), name);
    update->SetParam(QStringLiteral("stan"), WmsTaskStateToDb(state));
    update->SetTextParam(QStringLiteral("zmienil"), AUser);
    update->SetDateTimeParam(QStringLiteral("data_modyfikacji"), CurrentTime());
    update->SetParam(QStringLiteral("id"), task.Id);
    update->ExecSQL();
  });
}

void TWmsTaskRepository::SetPriority(int32_t ATaskId, int APriority, const QString& AUser) {
  const TWmsTask task = RequireOpenTask(ATaskId);
  InTransaction([&] {
    auto update = NewQuery(QStringLiteral("UPDATE wms_zadanie SET priorytet = :priorytet, wersja = wersja + 1 WHERE id = :id"));
    update->SetParam(QStringLiteral("priorytet"), NormalizeWmsTaskPriority(APriority));
    update->SetParam(QStringLiteral("id"), task.Id);
    update->ExecSQL();
    // The row is read back so that SetTaskState rewrites its current state only to stamp zmienil
    // and data_modyfikacji, so wersja rises by two in one call.
    const TWmsTask stored = RequireTask(task.Id);
    SetTaskState(stored.Id, AUser, stored.State, false);
  });
}

void TWmsTaskRepository::Start(int32_t ATaskId, int32_t AUserId, const QString& AUserName) {
  const TWmsTask task = RequireOpenTask(ATaskId);
  // The ownership check applies only when both ids are non-zero, so an unassigned id or a caller
  // with id 0 passes.
  if (task.AssignedUserId != 0 && AUserId != 0 && task.AssignedUserId != AUserId)
    throw EWmsError(Format(Text("Zadanie %s jest przydzielone innemu użytkownikowi (%s)."), WmsTaskNumber(task),
                           task.AssignedUser));
  InTransaction([&] {
    // Assign moves a new task to assigned, using the starter's name as both assignee and modifying
    // user, before SetTaskState overwrites the state with in progress.
    if (task.AssignedUserId == 0 && TrimControl(task.AssignedUser).isEmpty() && !TrimControl(AUserName).isEmpty())
      Assign(task.Id, AUserId, AUserName, AUserName);
    SetTaskState(task.Id, AUserName, wtsInProgress, true);
  });
}

void TWmsTaskRepository::Pause(int32_t ATaskId, const QString& AUser) {
  const TWmsTask task = RequireOpenTask(ATaskId);
  // Any open state, new included, can be paused; the current state is not checked.
  InTransaction([&] { SetTaskState(task.Id, AUser, wtsPaused, false); });
}

void TWmsTaskRepository::Resume(int32_t ATaskId, const QString& AUser) {
  const TWmsTask task = RequireOpenTask(ATaskId);
  // Resuming a task that is not paused writes nothing.
  if (task.State != wtsPaused) return;
  // Any recorded execution gives in progress, else an assignee name gives assigned, else new. For
  // example, a paused task with no executions and an assignee resumes as assigned.
  const TWmsTaskState state = !task.Executions.isEmpty()                  ? wtsInProgress
                              : !TrimControl(task.AssignedUser).isEmpty() ? wtsAssigned
                                                                           : wtsNew;
  InTransaction([&] { SetTaskState(task.Id, AUser, state, false); });
}

void TWmsTaskRepository::Cancel(int32_t ATaskId, const QString& AUser) {
  const TWmsTask task = RequireOpenTask(ATaskId);
  // Cancel is refused once any execution has booked a move (MoveId non-zero); such a task can only
  // be finished as a partial realisation.
  for (const TWmsTaskExecution& execution : task.Executions)
    if (execution.MoveId != 0)
      throw EWmsError(Format(Text("Zadanie %s ma wykonane ruchy w lokalizacjach - nie anuluje się go, zakończ je "
                                  "(realizacja częściowa)."),
                             WmsTaskNumber(task)));
  InTransaction([&] { SetTaskState(task.Id, AUser, wtsCancelled, false); });
}
