#pragma once
// The WMS task monitor of one warehouse of the firm: the tasks with their filters and every office-side
// command on them (new receipts, pickings, replenishments, opening for execution, assignment, priority,
// pause, cancelling, the task sheet), and the warehouse documents whose quantities moves in locations do
// not cover yet, from which put-away and collect tasks are made. Every read and write goes through the
// task repository and the WMS repository beneath it.
#include "firms/uCompany.h"
#include "stock/uStockPurchase.h"
#include "stock/uWarehouse.h"
#include "ui/uAppCodeForm.h"
#include "wms/uWms.h"
#include "wms/uWmsAccess.h"
#include "wms_tasks/uWmsTask.h"

#include <QDate>
#include <QList>
#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;
class QPushButton;
class TAppComboBox;
class TAppDateRangeFilter;
class TAppGridSearch;
struct TPrintDocument;
class TWmsTaskRepository;
class TWmsTaskService;

// Opens one task; true when the task was worked on.
using TWmsTaskViewerFunc = std::function<bool(int32_t ATaskId)>;
// Creates a task for the warehouse in a dialog; true with ATask holding it when one was created.
using TWmsTaskCreatorFunc = std::function<bool(int32_t AWarehouseId, TWmsTask& ATask)>;
using TWmsConfirmFunc = std::function<bool(const QString& AMessage)>;
using TWmsPrintProc = std::function<void(const TPrintDocument& ADocument)>;

class TfrmWmsTasks : public TAppCodeForm {
  Q_OBJECT
public:
  enum {
    colId, colNumber, colKind, colDate, colDueDate, colState, colPriority, colAssigned, colSource, colParty, colLines,
    colPlanned, colDone, colProgress, colDocument
  };
  enum { gcNo, gcDocument, gcKind, gcDate, gcCode, gcName, gcPutAway, gcCollect, gcUnit };
  // Items of "Stan:".
  enum { stateOpen, stateAll, stateDone, stateCancelled };
  // Items of "Rodzaj:": 0 every kind, then the kinds in their order.
  enum { kindAll };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException "Monitor zadań WMS wymaga repozytorium zadań." without a repository. An
  // invalid AToday means the current date. Loads the lists.
  TfrmWmsTasks(QWidget* AOwner, TWmsTaskRepository* ATasks, const TCompany& ACompany, const TWmsAccess& AAccess,
               int32_t AUserId, TStockPurchaseSourcePtr APurchaseSource, const QDate& AToday);
  ~TfrmWmsTasks() override;

  // The window on its own, shown modally with today's date.
  static void Execute(TWmsTaskRepository* ATasks, const TCompany& ACompany, const TWmsAccess& AAccess,
                      int32_t AUserId, TStockPurchaseSourcePtr APurchaseSource);

  // Switches to the warehouse as the user's choice does; nothing when it is not offered.
  void SelectWarehouse(int32_t AWarehouseId);
  // Reloads both lists and focuses the task (0: the focused one), else the newest.
  void LoadTasks(int32_t ASelectId);
  // Index in Items() of the focused task row; -1 when none.
  int SelectedIndex() const;
  // Index in Gaps() of the focused gap row; -1 when none.
  int SelectedGap() const;
  void UpdateButtons();

  bool NewReceipt();
  bool NewPicking();
  bool Replenish();
  bool OpenSelected();
  bool AssignSelected(bool AToMe);
  bool TogglePriority();
  bool TogglePause();
  bool CancelSelected();
  bool PrintSelected();
  bool TaskForSelectedGap();

  const TWmsTaskViewerFunc& Viewer() const { return FViewer; }
  void SetViewer(TWmsTaskViewerFunc AViewer) { FViewer = std::move(AViewer); }
  const TWmsTaskCreatorFunc& ReceiptCreator() const { return FReceiptCreator; }
  void SetReceiptCreator(TWmsTaskCreatorFunc ACreator) { FReceiptCreator = std::move(ACreator); }
  const TWmsTaskCreatorFunc& PickingCreator() const { return FPickingCreator; }
  void SetPickingCreator(TWmsTaskCreatorFunc ACreator) { FPickingCreator = std::move(ACreator); }
  const TWmsConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TWmsConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }
  const TWmsPrintProc& PrintProc() const { return FPrintProc; }
  void SetPrintProc(TWmsPrintProc AProc) { FPrintProc = std::move(AProc); }

  TWmsTaskService* Service() const { return FService.get(); }
  const TWarehouses& Warehouses() const { return FWarehouses; }
  int32_t WarehouseId() const { return FWarehouseId; }
  const TWmsTasks& Items() const { return FItems; }
  const TWmsDocumentGaps& Gaps() const { return FGaps; }
  TAppComboBox* WarehouseCombo() const { return FWarehouse; }
  TAppDateRangeFilter* DateFilter() const { return FDates; }
  TAppComboBox* KindCombo() const { return FKind; }
  TAppComboBox* StateCombo() const { return FState; }
  TAppGridSearch* GridSearch() const { return FSearch; }
  TAppLabel* SummaryLabel() const { return FSummary; }
  TAppLayoutGroup* Tabs() const { return FTabs; }
  TAppGridView* View() const { return FView; }
  TAppGridView* GapsView() const { return FGapsView; }
  QPushButton* ReceiptButton() const { return FReceiptButton; }
  QPushButton* PickingButton() const { return FPickingButton; }
  QPushButton* ReplenishButton() const { return FReplenishButton; }
  QPushButton* OpenButton() const { return FOpenButton; }
  QPushButton* AssignButton() const { return FAssignButton; }
  QPushButton* ReleaseButton() const { return FReleaseButton; }
  QPushButton* PriorityButton() const { return FPriorityButton; }
  QPushButton* PauseButton() const { return FPauseButton; }
  QPushButton* CancelButton() const { return FCancelButton; }
  QPushButton* PrintButton() const { return FPrintButton; }
  QPushButton* PutAwayButton() const { return FPutAwayButton; }
  QPushButton* CollectButton() const { return FCollectButton; }
  QPushButton* RefreshButton() const { return FRefreshButton; }
  const QList<QWidget*>& TaskTools() const { return FTaskTools; }

  QWidget* InitialControl() override;

private:
  struct TGapRow;

  void BuildCommands();
  void BuildFilters();
  void BuildGrids();
  void WarehouseChanged();
  void FilterChanged();
  void TabChanged();
  TWmsTaskFilter CurrentFilter() const;
  void FillTasks(int32_t ASelectId);
  void FillGaps();
  bool RunOnSelected(const std::function<void(const TWmsTask&)>& AOperation, const QString& AMessage);
  // The state filter back to "Otwarte" without a reload of its own.
  void ShowOpenTasks();
  void Status(const QString& AText, bool AIsError) { SetStatus(AText, AIsError); }

  TWmsTaskRepository* FTasks;
  std::unique_ptr<TWmsTaskService> FService;
  TCompany FCompany;
  TWmsAccess FAccess;
  int32_t FUserId;
  TStockPurchaseSourcePtr FPurchaseSource;
  QDate FToday;
  TWarehouses FWarehouses;
  int32_t FWarehouseId = 0;
  TWmsTasks FItems;
  TWmsDocumentGaps FGaps;
  std::unique_ptr<TAppGridColumns<TWmsTask>> FColumns;
  std::unique_ptr<TAppGridColumns<TGapRow>> FGapColumns;
  TAppComboBox* FWarehouse = nullptr;
  TAppDateRangeFilter* FDates = nullptr;
  TAppComboBox* FKind = nullptr;
  TAppComboBox* FState = nullptr;
  TAppGridSearch* FSearch = nullptr;
  TAppLabel* FSummary = nullptr;
  TAppLayoutGroup* FTabs = nullptr;
  TAppGridView* FView = nullptr;
  TAppGridView* FGapsView = nullptr;
  QPushButton* FReceiptButton = nullptr;
  QPushButton* FPickingButton = nullptr;
  QPushButton* FReplenishButton = nullptr;
  QPushButton* FOpenButton = nullptr;
  QPushButton* FAssignButton = nullptr;
  QPushButton* FReleaseButton = nullptr;
  QPushButton* FPriorityButton = nullptr;
  QPushButton* FPauseButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  QPushButton* FPrintButton = nullptr;
  QPushButton* FPutAwayButton = nullptr;
  QPushButton* FCollectButton = nullptr;
  QPushButton* FRefreshButton = nullptr;
  QList<QWidget*> FTaskTools;
  bool FLoading = false;

  TWmsTaskViewerFunc FViewer;
  TWmsTaskCreatorFunc FReceiptCreator;
  TWmsTaskCreatorFunc FPickingCreator;
  TWmsConfirmFunc FConfirm;
  TWmsPrintProc FPrintProc;
};
