#pragma once
// The vocabulary of the WMS task engine: task kinds, states, sources, line states and execution kinds
// with their stored codes and captions, the priority, the records of tasks, lines, executions, filters,
// pick candidates and allocations, steps and finishing, and the pure routines over them; and the pick
// allocation TWmsAllocator. Pure functions only.
//
// Quantities are Currency (four decimals); ids are 0 for none (warehouse 0 is the main warehouse); an
// invalid date-time is no date.
#include "common/uCurrency.h"
#include "stock/uStockDocument.h"
#include "stock/uStockEnumSet.h"
#include "stock/uStockPurchase.h"
#include "wms/uWms.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// Stored in wms_zadanie.rodzaj as ordinal + 1; an unknown code reads as wtkPicking.
enum TWmsTaskKind { wtkReceipt, wtkPutAway, wtkPicking, wtkReplenish, wtkCollect };
// Stored in wms_zadanie.stan as ordinal + 1; an unknown code reads as wtsNew. The first four are open.
enum TWmsTaskState { wtsNew, wtsAssigned, wtsInProgress, wtsPaused, wtsDone, wtsCancelled };
// Stored in wms_zadanie.zrodlo as the ordinal; an unknown code reads as wtoNone.
enum TWmsTaskSource {
  wtoNone,
  wtoSupplierOrder,
  wtoPurchaseInvoice,
  wtoCustomerOrders,
  wtoDocument,
  wtoReceiptTask,
  wtoReplenishment
};
// Stored in wms_zadanie_pozycja.stan as ordinal + 1; an unknown code reads as wlsOpen.
enum TWmsTaskLineState { wlsOpen, wlsDone, wlsShort };
// Stored in wms_zadanie_wykonanie.rodzaj as ordinal + 1; an unknown code reads as wekDone. Only wekDone
// counts as work done.
enum TWmsExecutionKind { wekDone, wekPacked, wekShortage };

using TWmsTaskKinds = TEnumSet<TWmsTaskKind>;
using TWmsTaskStates = TEnumSet<TWmsTaskState>;

// Priorities: 1 urgent, 2 normal, 3 low.
constexpr int WmsTaskPriorityUrgent = 1;
constexpr int WmsTaskPriorityNormal = 2;
constexpr int WmsTaskPriorityLow = 3;
// The pick order of a line without a source location (a short line), so that it sorts last.
constexpr int32_t WmsNoPickOrder = 2147483647;

struct TWmsTaskLine {
  int32_t Id = 0;
  int32_t TaskId = 0;
  int32_t Position = 0; // 1-based, given on insertion
  int32_t ProductId = 0;
  QString UnitName; // empty: the base unit
  Currency Factor;
  Currency Planned; // never below 0
  Currency Price;
  int32_t FromLocationId = 0;
  int32_t ToLocationId = 0;
  QString Batch;
  QDateTime Expiry;
  TWmsTaskLineState State = wlsOpen;
  int32_t OrderId = 0;
  int32_t SourceLineId = 0;
  QString Note;
  // Read only.
  Currency Done; // the wekDone executions of the line
  QString ProductCode;
  QString ProductName;
  QString BaseUnit;
  bool TrackBatches = false;
  QString FromCode;
  QString ToCode;
  int32_t PickOrder = 0; // of the source location; an allocation's until stored
};
using TWmsTaskLines = QList<TWmsTaskLine>;

struct TWmsTaskExecution {
  int32_t Id = 0;
  int32_t TaskId = 0;
  int32_t LineId = 0;
  TWmsExecutionKind Kind = wekDone;
  int32_t ProductId = 0;
  Currency Quantity; // above 0
  QString Batch;
  QDateTime Expiry;
  int32_t LocationId = 0;
  QString OperationId; // at most 64; empty: none
  QString UserName;
  QDateTime Date; // the repository clock's when stored
  int32_t MoveId = 0;
  QString Note;
  // Read only.
  QString ProductCode;
  QString ProductName;
  QString LocationCode;
};
using TWmsTaskExecutions = QList<TWmsTaskExecution>;

struct TWmsTask {
  int32_t Id = 0;
  int32_t CompanyId = 0;
  int32_t WarehouseId = 0;
  TWmsTaskKind Kind = wtkReceipt;
  int32_t Year = 0;
  int32_t Sequence = 0; // per firm, kind and year; 0 before insertion
  TWmsTaskState State = wtsNew;
  int Priority = WmsTaskPriorityNormal;
  int32_t AssignedUserId = 0;
  QString AssignedUser;
  TWmsTaskSource Source = wtoNone;
  int32_t SourceId = 0;
  QString SourceNumber;
  TStockParty Party;
  QString DeliveryNumber;
  QDateTime Date;
  QDateTime DueDate;
  QString Description;
  int32_t DocumentId = 0;
  int32_t ParentTaskId = 0;
  QDateTime StartedAt;
  QDateTime FinishedAt;
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;
  TWmsTaskLines Lines;
  TWmsTaskExecutions Executions;
  QList<int32_t> OrderIds;
  // Read only.
  QString WarehouseName;
  QString DocumentNumber;
  int32_t LineCount = 0;
  Currency PlannedTotal;
  Currency DoneTotal;
};
using TWmsTasks = QList<TWmsTask>;

// A task list's filter; empty sets mean every kind or state, invalid dates no bound (whole days, both
// included).
struct TWmsTaskFilter {
  int32_t WarehouseId = -1; // -1: every warehouse
  TWmsTaskKinds Kinds;
  TWmsTaskStates States;
  QDateTime DateFrom;
  QDateTime DateTo;
};

// A location, batch and expiry that can give a product, with what is free there.
struct TWmsPickCandidate {
  int32_t LocationId = 0;
  QString LocationCode;
  bool HasZone = false;
  TWmsZoneKind ZoneKind = wzkReceiving; // with HasZone only
  int32_t PickOrder = 0;
  QString Batch;
  QDateTime Expiry;
  Currency Available;
};
using TWmsPickCandidates = QList<TWmsPickCandidate>;

// A quantity taken from one candidate.
struct TWmsAllocation {
  int32_t LocationId = 0;
  QString LocationCode;
  int32_t PickOrder = 0;
  QString Batch;
  QDateTime Expiry;
  Currency Quantity;
};
using TWmsAllocations = QList<TWmsAllocation>;

// One confirmed step.
struct TWmsStepInput {
  int32_t TaskId = 0;
  int32_t LineId = 0; // 0: no line given
  QString LocationCode;
  QString ProductCode;
  int32_t ProductId = 0;
  Currency Quantity;
  QString UnitName;
  QString Batch;
  QDateTime Expiry;
  QString OperationId; // empty from the desktop window
  int32_t UserId = 0;
  QString UserName;
};

struct TWmsStepResult {
  bool Success = false;
  QString Message;
  int32_t LineId = 0;
  Currency Quantity; // booked by the step
  Currency Remaining; // left on the line
  bool Duplicate = false;
  bool TaskComplete = false;
};

struct TWmsReceiptDifference {
  int32_t ProductId = 0;
  QString ProductCode;
  QString ProductName;
  QString UnitName;
  Currency Planned;
  Currency Received;
};
using TWmsReceiptDifferences = QList<TWmsReceiptDifference>;

struct TWmsFinishResult {
  QList<int32_t> DocumentIds;
  QStringList DocumentNumbers;
  int32_t PutAwayTaskId = 0;
  QString PutAwayTaskNumber;
  TWmsReceiptDifferences Differences;
  QStringList Warnings;
};

// The parameters of a new receipt task.
struct TWmsReceiptRequest {
  int32_t WarehouseId = 0;
  int32_t OrderId = 0; // a supplier order; 0: none
  TStockPurchase Purchase;
  TStockParty Party;
  QString DeliveryNumber;
  QDateTime Date;
  QDateTime DueDate;
  QString Description;
  int Priority = WmsTaskPriorityNormal;
};
TWmsReceiptRequest DefaultReceiptRequest();

// ---- Codes and captions ----
int WmsTaskKindToDb(TWmsTaskKind AKind);
TWmsTaskKind WmsTaskKindFromDb(int ACode);
// "PRZ", "ROZ", "KOM", "UZU", "ZEB"; empty outside the enumeration.
QString WmsTaskKindCode(TWmsTaskKind AKind);
QString WmsTaskKindText(TWmsTaskKind AKind);
QStringList WmsTaskKindTexts();
int WmsTaskStateToDb(TWmsTaskState AState);
TWmsTaskState WmsTaskStateFromDb(int ACode);
QString WmsTaskStateText(TWmsTaskState AState);
bool IsWmsTaskStateOpen(TWmsTaskState AState);
int WmsTaskSourceToDb(TWmsTaskSource ASource);
TWmsTaskSource WmsTaskSourceFromDb(int ACode);
QString WmsTaskSourceText(TWmsTaskSource ASource);
// 1 to 3 stays; anything else is 2.
int NormalizeWmsTaskPriority(int APriority);
QString WmsTaskPriorityText(int APriority);
int WmsLineStateToDb(TWmsTaskLineState AState);
TWmsTaskLineState WmsLineStateFromDb(int ACode);
QString WmsLineStateText(TWmsTaskLineState AState);
int WmsExecutionKindToDb(TWmsExecutionKind AKind);
TWmsExecutionKind WmsExecutionKindFromDb(int ACode);
QString WmsExecutionKindText(TWmsExecutionKind AKind);

// ---- Tasks ----
// Clears the task: firm, warehouse, kind, date and its year, state new, priority normal.
void InitWmsTask(TWmsTask& ATask, int32_t ACompanyId, int32_t AWarehouseId, TWmsTaskKind AKind, const QDateTime& ADate);
// "KOM 12/2026"; "KOM (nowe)" before insertion.
QString WmsTaskNumber(const TWmsTask& ATask);
bool IsWmsTaskOpen(const TWmsTask& ATask);
// Percent done, 0..100, from the loaded lines or else the header's totals.
int WmsTaskProgress(const TWmsTask& ATask);
// Planned minus done, not below 0; 0 for a short line.
Currency WmsTaskLineRemaining(const TWmsTaskLine& ALine);
int WmsTaskOpenLineCount(const TWmsTaskLines& ALines);
Currency WmsTaskPlannedTotal(const TWmsTaskLines& ALines);
Currency WmsTaskDoneTotal(const TWmsTaskLines& ALines);
// The executions of the kind, of the line and product (0: any).
Currency WmsExecutedQuantity(const TWmsTaskExecutions& AExecutions, TWmsExecutionKind AKind, int32_t ALineId,
                             int32_t AProductId);
int IndexOfWmsTaskLine(const TWmsTaskLines& ALines, int32_t AId);
int IndexOfWmsTask(const TWmsTasks& ATasks, int32_t AId);
// EArgumentOutOfRangeException for an index outside the lines.
void DeleteWmsTaskLine(TWmsTaskLines& ALines, int AIndex);
void InitWmsTaskFilter(TWmsTaskFilter& AFilter);
// Every warehouse and kind, the four open states.
void OpenWmsTaskFilter(TWmsTaskFilter& AFilter);
bool WmsTaskMatchesFilter(const TWmsTaskFilter& AFilter, const TWmsTask& ATask);
// "code name: plan 10, przyjęto 8 szt." per difference, joined by "; ".
QString ReceiptDifferencesText(const TWmsReceiptDifferences& ADifferences);
// Documents, the put-away task, differences and warnings in one text; empty for an empty result.
QString WmsFinishSummary(const TWmsFinishResult& AResult);

// ---- Pick allocation ----
bool IsPickZoneAllowed(const TWmsPickCandidate& ACandidate);
// 0 a picking zone, 1 storage, 2 no zone, 3 the zones that never supply.
int PickZoneRank(const TWmsPickCandidate& ACandidate);

class TWmsAllocator {
public:
  // Splits ANeeded over the usable candidates (free quantity above 0, a zone that may supply): for batch
  // goods the earliest expiry first, then the zone's rank, the smaller free quantity, the pick order and
  // the code. The allocations come in pick order; what no candidate gives is AMissing.
  static TWmsAllocations Allocate(const TWmsPickCandidates& ACandidates, Currency ANeeded, bool ATrackBatches,
                                  Currency& AMissing);
};
