#pragma once
// TWmsTaskService: the task repository for the screens that execute a task step by step. Refusals of the
// WMS, the goods side and the firms come back as texts and failed results; any other exception passes.
#include "wms_tasks/uWmsTask.h"

#include <QList>
#include <QString>

#include <cstdint>

class TWmsTaskRepository;

// A task with what its warehouse's settings say about showing it.
struct TWmsTerminalTask {
  TWmsTask Task;
  bool ShowPlanned = false;         // false only for a receipt where the warehouse receives blind
  bool RequireLocationScan = false;
  bool PackingCheck = false;        // a picking where the warehouse checks packing
  int NextLineIndex = -1;           // the first line with something left; -1 when none
};

class TWmsTaskService {
public:
  // EArgumentNilException without a repository; the repository is not owned.
  explicit TWmsTaskService(TWmsTaskRepository* ARepository);

  // The task repository the service works over.
  TWmsTaskRepository& Repository() const { return *FRepository; }

  TWmsTasks TasksFor(int32_t ACompanyId, int32_t AWarehouseId, int32_t AUserId) const;
  // False with the not-found text and an empty view for a missing task.
  bool Open(int32_t ATaskId, TWmsTerminalTask& AView, QString& AError) const;
  // Starts the task for the user, then opens it.
  bool Start(int32_t ATaskId, int32_t AUserId, const QString& AUserName, TWmsTerminalTask& AView, QString& AError);
  static int NextLineIndex(const TWmsTask& ATask);
  TWmsStepResult Confirm(const TWmsStepInput& AInput);
  TWmsStepResult Shortage(int32_t ATaskId, int32_t ALineId, const QString& AOperationId, const QString& AUserName);
  // The product from the scanned code alone, the quantity in the code's unit (1 when not above 0).
  TWmsStepResult Pack(int32_t ATaskId, const QString& AProductCode, Currency AQuantity, const QString& AOperationId,
                      const QString& AUserName);
  bool Pause(int32_t ATaskId, const QString& AUserName, QString& AError);
  bool Finish(int32_t ATaskId, const QString& AUserName, TWmsFinishResult& AResult, QString& AError);

private:
  bool LoadTerminalTask(int32_t ATaskId, TWmsTerminalTask& AView) const;

  TWmsTaskRepository* FRepository;
};
