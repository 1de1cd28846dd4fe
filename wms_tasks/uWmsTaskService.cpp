/*
 * TWmsTaskRepository is wrapped for the terminal screens. Each call runs its repository work
 * through Handled, which turns EWmsError, EProductError and ECompanyError into a message while
 * other exceptions propagate. Step calls report a refusal as a failed TWmsStepResult, and the
 * other calls return false with the text. Opening a task adds flags from the warehouse settings to
 * the task, and starting a task opens it only after the repository start succeeds.
 */
#include "wms_tasks/uWmsTaskService.h"

#include "common/uException.h"
#include "firms/uCompany.h"
#include "stock/uProductError.h"
#include "wms_tasks/uWmsTaskRepository.h"

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Only Success and Message are set; the line, quantities and flags keep their defaults.
TWmsStepResult FailedStepResult(const QString& AMessage) {
  TWmsStepResult result;
  result.Success = false;
  result.Message = AMessage;
  return result;
}

// Runs AProc; a refusal of the WMS, the goods side or the firms gives its message, anything else passes.
template <typename TProc>
bool Handled(TProc AProc, QString& AError) {
  try {
    AProc();
    return true;
  } catch (const EWmsError& error) {
    AError = error.Message();
  } catch (const EProductError& error) {
    AError = error.Message();
  } catch (const ECompanyError& error) {
    AError = error.Message();
  }
  return false;
}

} // namespace

TWmsTaskService::TWmsTaskService(TWmsTaskRepository* ARepository) : FRepository(ARepository) {
  if (!ARepository) throw EArgumentNilException(Text("Usługa zadań WMS wymaga repozytorium zadań."));
}

TWmsTasks TWmsTaskService::TasksFor(int32_t ACompanyId, int32_t AWarehouseId, int32_t AUserId) const {
  return FRepository->OpenTasksFor(ACompanyId, AWarehouseId, AUserId);
}

// The view is reset first, so a missing task leaves it empty. Planned quantities are hidden only
// for receipts in a warehouse that receives blind, and the packing check applies only to picking
// tasks.
bool TWmsTaskService::LoadTerminalTask(int32_t ATaskId, TWmsTerminalTask& AView) const {
  AView = TWmsTerminalTask();
  if (!FRepository->FindTask(ATaskId, AView.Task)) return false;
  const TWmsSettings settings = FRepository->Wms().GetSettings(AView.Task.CompanyId, AView.Task.WarehouseId);
  AView.ShowPlanned = AView.Task.Kind != wtkReceipt || !settings.BlindReceipt;
  AView.RequireLocationScan = settings.RequireLocationScan;
  AView.PackingCheck = AView.Task.Kind == wtkPicking && settings.PackingCheck;
  AView.NextLineIndex = NextLineIndex(AView.Task);
  return true;
}

bool TWmsTaskService::Open(int32_t ATaskId, TWmsTerminalTask& AView, QString& AError) const {
  AError.clear();
  bool found = false;
  // A refusal while loading may leave the view half filled, so it is cleared again.
  if (!Handled([&] { found = LoadTerminalTask(ATaskId, AView); }, AError)) {
    AView = TWmsTerminalTask();
    return false;
  }
  if (!found) AError = Text("Nie znaleziono zadania - mogło zostać usunięte.");
  return found;
}

bool TWmsTaskService::Start(int32_t ATaskId, int32_t AUserId, const QString& AUserName, TWmsTerminalTask& AView,
                            QString& AError) {
  // View and error are cleared up front, so a refused start returns an empty view.
  AView = TWmsTerminalTask();
  AError.clear();
  if (!Handled([&] { FRepository->Start(ATaskId, AUserId, AUserName); }, AError)) return false;
  return Open(ATaskId, AView, AError);
}

// This returns the index of the first line with a remaining quantity above zero. For example,
// lines with 0, 0 and 3 remaining give 2, and a task with nothing left gives -1.
int TWmsTaskService::NextLineIndex(const TWmsTask& ATask) {
  for (qsizetype i = 0; i < ATask.Lines.size(); ++i)
    if (WmsTaskLineRemaining(ATask.Lines[i]).Sign() > 0) return static_cast<int>(i);
  return -1;
}

TWmsStepResult TWmsTaskService::Confirm(const TWmsStepInput& AInput) {
  TWmsStepResult result;
  QString error;
  if (!Handled([&] { result = FRepository->Confirm(AInput); }, error)) return FailedStepResult(error);
  return result;
}

TWmsStepResult TWmsTaskService::Shortage(int32_t ATaskId, int32_t ALineId, const QString& AOperationId,
                                         const QString& AUserName) {
  TWmsStepResult result;
  QString error;
  if (!Handled([&] { result = FRepository->ReportShortage(ATaskId, ALineId, AOperationId, AUserName); }, error))
    return FailedStepResult(error);
  return result;
}

TWmsStepResult TWmsTaskService::Pack(int32_t ATaskId, const QString& AProductCode, Currency AQuantity,
                                     const QString& AOperationId, const QString& AUserName) {
  TWmsStepResult result;
  QString error;
  // Product id 0 and an empty unit are passed, so the product and unit come from the scanned code
  // alone.
  if (!Handled([&] {
        result = FRepository->ConfirmPacking(ATaskId, AProductCode, 0, AQuantity, QString(), AOperationId, AUserName);
      },
               error))
    return FailedStepResult(error);
  return result;
}

bool TWmsTaskService::Pause(int32_t ATaskId, const QString& AUserName, QString& AError) {
  AError.clear();
  return Handled([&] { FRepository->Pause(ATaskId, AUserName); }, AError);
}

// AResult is filled only on success and stays at its default after a refusal.
bool TWmsTaskService::Finish(int32_t ATaskId, const QString& AUserName, TWmsFinishResult& AResult, QString& AError) {
  AResult = TWmsFinishResult();
  AError.clear();
  TWmsFinishResult result;
  if (!Handled([&] { result = FRepository->Finish(ATaskId, AUserName); }, AError)) return false;
  AResult = result;
  return true;
}
