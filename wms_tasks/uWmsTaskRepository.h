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

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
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

  // ---- Put-away proposals (uWmsTaskRepositoryCandidates.cpp) ----
  // The fixed place, else a location holding the same batch, else an empty storage location, else any
  // empty location, each usable for put-away; 0 when there is none.
  int32_t ProposeLocation(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId, const QString& ABatch,
                          const QDate& AExpiry) const;

  // ---- Task creation (uWmsTaskRepositoryCreation.cpp) ----
  // Each checks its source first (EWmsError, nothing written), then stores the task with InsertTask and
  // hands it back as stored.
  // From a supplier order (OrderId), a purchase invoice (Purchase.Id, main warehouse only) or nothing.
  TWmsTask CreateReceipt(int32_t ACompanyId, const TWmsReceiptRequest& ARequest, const QString& AUser);
  // The goods of an incoming document that moves do not cover yet, with proposed targets.
  TWmsTask CreatePutAwayForDocument(int32_t ACompanyId, int32_t AWarehouseId, int32_t ADocumentId, const QString& AUser);
  // The open goods of customer orders, summed per product and allocated to locations.
  TWmsTask CreatePicking(int32_t ACompanyId, int32_t AWarehouseId, const QList<int32_t>& AOrderIds, const QString& AUser);
  // The goods of an outgoing document still lying in locations, its batches first.
  TWmsTask CreateCollect(int32_t ACompanyId, int32_t AWarehouseId, int32_t ADocumentId, const QString& AUser);
  // Fixed places below their minimum refilled from other locations; Id 0 and nothing stored when none.
  TWmsTask CreateReplenishment(int32_t ACompanyId, int32_t AWarehouseId, const QString& AUser);

  // ---- Task lifecycle (uWmsTaskRepositoryLifecycle.cpp) ----
  // Each refuses a missing, done or cancelled task and writes in one transaction; rows match by id alone.
  // Sets or clears the assignee (a blank name stores NULL); New and Assigned follow the name.
  void Assign(int32_t ATaskId, int32_t AUserId, const QString& AUserName, const QString& AUser);
  // Priority 1..3, anything else 2.
  void SetPriority(int32_t ATaskId, int APriority, const QString& AUser);
  // In progress; a free task is assigned to the starter first. Refused for a task of another user id.
  void Start(int32_t ATaskId, int32_t AUserId, const QString& AUserName);
  void Pause(int32_t ATaskId, const QString& AUser);
  // A paused task only: in progress with executions, else assigned with an assignee name, else new.
  void Resume(int32_t ATaskId, const QString& AUser);
  // Refused while an execution of the task has booked a move.
  void Cancel(int32_t ATaskId, const QString& AUser);

  // ---- Steps (uWmsTaskRepositorySteps.cpp) ----
  // One confirmed receipt, put-away or pick step in one transaction, once per operation id; EWmsError
  // for every refusal, which leaves nothing behind.
  TWmsStepResult Confirm(const TWmsStepInput& AInput);

  // ---- Shortage, packing and differences (uWmsTaskRepositoryShortage.cpp) ----
  // Closes a collecting line as short and allocates what it misses to other locations as new lines.
  TWmsStepResult ReportShortage(int32_t ATaskId, int32_t ALineId, const QString& AOperationId, const QString& AUser);
  // One packing confirmation of a picked product; the task's state stays.
  TWmsStepResult ConfirmPacking(int32_t ATaskId, const QString& AProductCode, int32_t AProductId, Currency AQuantity,
                                const QString& AUnitName, const QString& AOperationId, const QString& AUser);
  // Planned against received per product, in order of first appearance; equal ones left out.
  static TWmsReceiptDifferences ReceiptDifferences(const TWmsTask& ATask);
  // "code name: zebrano 5, spakowano 4" per picked product whose packed quantity differs.
  static QStringList PackingDifferences(const TWmsTask& ATask);

  // ---- Finishing (uWmsTaskRepositoryFinish.cpp) ----
  // Turns the task's work into warehouse documents, moves and a put-away task and marks it done, all in
  // one transaction under the document lock; any refusal leaves nothing and the task open.
  TWmsFinishResult Finish(int32_t ATaskId, const QString& AUser);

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

  // What one planning operation reads of a warehouse once: settings, zones (inactive included) and every
  // location in any state in location order, without ledger figures; the occupied locations on demand.
  struct TPlanning {
    int32_t CompanyId = 0;
    int32_t WarehouseId = 0;
    TWmsSettings Settings;
    TWmsZones Zones;
    TWmsLocations Locations;
    QHash<int32_t, qsizetype> ZoneIndex;
    QHash<int32_t, qsizetype> LocationIndex;
    bool OccupiedRead = false;
    QSet<int32_t> Occupied; // locations where some product's quantity is not 0
  };
  TPlanning ReadPlanning(int32_t ACompanyId, int32_t AWarehouseId) const;
  // What open pick-type tasks still take of the product: the open lines' planned minus done at their
  // source, and the picked executions of open pickings whose goods no move has taken out yet.
  TWmsPickCandidates OpenPickReservations(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId) const;
  // Located stock of the product in locations that may give goods, net of the reservations, in
  // located-stock order.
  TWmsPickCandidates PickCandidates(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId,
                                    const QList<int32_t>& AExcludedLocations) const;
  TWmsPickCandidates PickCandidates(const TPlanning& APlanning, int32_t AProductId,
                                    const QList<int32_t>& AExcludedLocations) const;
  int32_t ProposeLocation(TPlanning& APlanning, int32_t AProductId, const QString& ABatch, const QDate& AExpiry) const;
  // The warehouse's document gaps of one document, as GetDocumentGaps gives them, by product id.
  TWmsDocumentGaps DocumentGaps(int32_t ACompanyId, int32_t AWarehouseId, int32_t ADocumentId) const;
  // The open picking tasks' order links of the firm: order id to the number of the newest such task.
  QHash<int32_t, QString> OpenPickingOrders(int32_t ACompanyId) const;

  // ---- State writes ----
  // State, modifier and time, version + 1; the first start kept; the end stamped for done or cancelled.
  void SetTaskState(int32_t ATaskId, const QString& AUser, TWmsTaskState AState, bool AStampStart);
  // The line's state alone: no audit columns, no version.
  void SetLineState(int32_t ALineId, TWmsTaskLineState AState);

  // ---- Step scans (uWmsTaskRepositoryStepScan.cpp) ----
  // The task's party for a receipt, an empty party otherwise.
  static TStockParty StepSupplier(const TWmsTask& ATask);
  // Empty batch with no expiry, and a zero quantity, filled from a scanned product code.
  void CompleteStepFromScan(const TWmsTask& ATask, TWmsStepInput& AInput) const;
  // The product of a code (or else of an id) of the firm with the factor of the step's unit; EWmsError
  // for a unit the product lacks.
  bool ResolveStepProduct(int32_t ACompanyId, int32_t AWarehouseId, const QString& AProductCode, int32_t AProductId,
                          const QString& AUnitName, const TStockParty& ASupplier, TProduct& AProduct,
                          Currency& AFactor) const;
  // A location of the warehouse by code, barcode or a resolved location scan.
  bool FindStepLocation(int32_t ACompanyId, int32_t AWarehouseId, const QString& ALocationCode,
                        TWmsLocation& ALocation) const;

  // ---- Steps (uWmsTaskRepositorySteps.cpp) ----
  void ReceiptStep(const TWmsTask& ATask, const TWmsStepInput& AInput, TWmsStepResult& AResult);
  void PutAwayStep(const TWmsTask& ATask, const TWmsStepInput& AInput, TWmsStepResult& AResult);
  void PickStep(const TWmsTask& ATask, const TWmsStepInput& AInput, TWmsStepResult& AResult);
  // The task read again: Remaining of the line, TaskComplete of a non-receipt without open lines.
  TWmsStepResult BuildStepResult(int32_t ATaskId, int32_t ALineId, Currency AQuantity, const QString& AMessage) const;
  // The wekDone executions without a move of the warehouse's open pickings at the location, for batch
  // goods of the same batch only.
  Currency UnmovedPicks(int32_t ACompanyId, int32_t AWarehouseId, int32_t ALocationId, int32_t AProductId,
                        bool ABatches, const QString& ABatch, const QDate& AExpiry) const;
  // The stored result of an operation id already booked.
  bool RepeatedStep(const QString& AOperationId, TWmsStepResult& AResult) const;

  // ---- Finishing (uWmsTaskRepositoryFinish.cpp) ----
  void FinishReceipt(TWmsTask& ATask, const QString& AUser, TWmsFinishResult& AResult);
  void FinishPicking(TWmsTask& ATask, const QString& AUser, TWmsFinishResult& AResult);
  void FinishCollect(TWmsTask& ATask, const QString& AUser, TWmsFinishResult& AResult);
  // Receipt lines of the product's remaining batch layers in the warehouse of that batch, in layer order,
  // with what each still holds.
  QList<QPair<int32_t, Currency>> BatchSources(int32_t AProductId, int32_t AWarehouseId, const QString& ABatch,
                                               const QDate& AExpiry) const;

private:
  void LoadTaskDetails(TWmsTask& ATask) const;
  int32_t NextTaskSequence(int32_t ACompanyId, TWmsTaskKind AKind, int32_t AYear) const;

  TWmsRepository* FWms;
  TDbConnection* FConnection;
  bool FIsSqlServer;
  std::unique_ptr<TStockOrderRepository> FOrders;
};
