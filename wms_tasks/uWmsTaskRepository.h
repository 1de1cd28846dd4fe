#pragma once
// TWmsTaskRepository: the store of WMS tasks (headers, lines, executions, order links) over the WMS
// repository, not owned; its connection, clock and goods repository are the WMS repository's. It owns
// an order repository over the same goods repository.
//
// The conventions of the WMS repository hold: named parameters, values only ever bound (0 ids, empty
// texts and invalid dates as NULL, quantities never NULL), every public write in InTransaction, refusals
// as EWmsError. A repository object belongs to the thread that uses it.
#include "wms/uWmsRepository.h"
#include "wms_tasks/uWmsTask.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TDbConnection;
class TDbQuery;
class TStockOrderRepository;
struct TProduct;

class TWmsTaskRepository {
public:
  // EArgumentNilException without the WMS repository.
  explicit TWmsTaskRepository(TWmsRepository* AWms);
  ~TWmsTaskRepository();
  TWmsTaskRepository(const TWmsTaskRepository&) = delete;
  TWmsTaskRepository& operator=(const TWmsTaskRepository&) = delete;

  TWmsRepository& Wms() const { return *FWms; }
  TStockOrderRepository& Orders() const { return *FOrders; }
  bool IsSqlServer() const { return FIsSqlServer; }

  // Table wms_zadanie exists.
  bool SchemaExists() const;
  // Module "Wms", then "WmsZadania" (EWmsError with the migration's text).
  void CreateSchema();

  // ---- Reads and insertion ----
  // The task with its lines, executions and order ids; false and a cleared task when there is none.
  bool FindTask(int32_t AId, TWmsTask& ATask) const;
  // Headers of the firm's tasks that pass the filter, newest first.
  TWmsTasks GetTasks(int32_t ACompanyId, const TWmsTaskFilter& AFilter) const;
  // Open headers of the warehouse, unassigned or assigned to the user, most urgent first.
  TWmsTasks OpenTasksFor(int32_t ACompanyId, int32_t AWarehouseId, int32_t AUserId) const;
  // Stores a new task with the next number of its firm, kind and year, its lines and order links, and
  // hands back the stored task.
  void InsertTask(TWmsTask& ATask, const QString& AUser);
  // FindTask, or EWmsError "Nie znaleziono zadania - mogło zostać usunięte.".
  TWmsTask RequireTask(int32_t AId) const;
  // RequireTask, refused for a done or cancelled task.
  TWmsTask RequireOpenTask(int32_t AId) const;

protected:
  TDbConnection& Connection() const { return *FConnection; }
  std::unique_ptr<TDbQuery> NewQuery(const QString& ASql) const;
  QDateTime CurrentTime() const;
  // The WMS repository's transaction routine and write wait.
  void InTransaction(const std::function<void()>& AProc) const;
  // The WMS repository's document lock.
  void LockDocuments() const;
  // EWmsError "WMS nie jest włączony w tym magazynie - włącz go w ustawieniach WMS.".
  void EnsureWmsEnabled(int32_t ACompanyId, int32_t AWarehouseId) const;

  // A new task of the clock's date and time with its source.
  TWmsTask NewTask(int32_t ACompanyId, int32_t AWarehouseId, TWmsTaskKind AKind, TWmsTaskSource ASource,
                   int32_t ASourceId, const QString& ASourceNumber) const;
  // Inside the caller's transaction; the new id.
  int32_t InsertTaskLine(int32_t ATaskId, int APosition, const TWmsTaskLine& ALine);
  // Stored with the clock's time, whatever ADate says; the new id.
  int32_t InsertExecution(const TWmsTaskExecution& AExecution);
  // By the trimmed id's first 64 characters; false without a query for a blank id.
  bool FindExecutionByOperation(const QString& AOperationId, TWmsTaskExecution& AExecution) const;
  // One line per allocation of ANeeded over the candidates, and a short line for what is missing.
  static void AddPickLines(TWmsTask& ATask, const TProduct& AProduct, Currency ANeeded, int32_t AToLocationId,
                           int32_t AOrderId, const TWmsPickCandidates& ACandidates);
  // By pick order, then source code without regard to case.
  static void SortByPickOrder(TWmsTaskLines& ALines);

private:
  void LoadTaskDetails(TWmsTask& ATask) const;
  int32_t NextTaskSequence(int32_t ACompanyId, TWmsTaskKind AKind, int32_t AYear) const;

  TWmsRepository* FWms;
  TDbConnection* FConnection;
  bool FIsSqlServer;
  std::unique_ptr<TStockOrderRepository> FOrders;
};
