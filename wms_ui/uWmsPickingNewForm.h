#pragma once
// A new WMS picking task: open customer orders (ZK) checked in a list and gathered into one task that
// the task repository allocates to the warehouse's locations.
#include "firms/uCompany.h"
#include "stock/uStockOrder.h"
#include "ui/uAppCodeForm.h"
#include "wms/uWmsAccess.h"
#include "wms_tasks/uWmsTask.h"

#include <QList>

class QCheckBox;
class TAppGridSearch;
class TWmsTaskRepository;

class TfrmWmsPickingNew : public TAppCodeForm {
  Q_OBJECT
public:
  // Column 0 holds the check marks, 1 the order numbers.
  enum { colChecked, colNumber, colDate, colDueDate, colCustomer, colLines, colQuantity, colValue };

  // Raises EArgumentNilException "Kompletacja WMS wymaga repozytorium zadań." without a repository.
  // Loads the orders.
  TfrmWmsPickingNew(QWidget* AOwner, TWmsTaskRepository* ATasks, const TCompany& ACompany, const TWmsAccess& AAccess,
                    int32_t AWarehouseId);
  ~TfrmWmsPickingNew() override;

  // Shows the dialog; true with ATask as created when it closed with a new task.
  static bool Execute(TWmsTaskRepository* ATasks, const TCompany& ACompany, const TWmsAccess& AAccess,
                      int32_t AWarehouseId, TWmsTask& ATask);

  void LoadOrders();
  void SetChecked(int AIndex, bool AValue);
  void CheckAll(bool AValue);
  // The ids of the checked orders in list order, hidden rows included.
  QList<int32_t> CheckedIds() const;
  bool CreateTask();

  const TStockOrders& Orders() const { return FOrders; }
  const TWmsTask& Task() const { return FTask; }
  QCheckBox* UrgentCheck() const { return FUrgent; }
  TAppGridSearch* GridSearch() const { return FSearch; }
  TAppGridView* View() const { return FView; }
  TAppLabel* SummaryLabel() const { return FSummary; }
  QPushButton* CheckAllButton() const { return FCheckAllButton; }
  QPushButton* UncheckButton() const { return FUncheckButton; }
  QPushButton* CreateButton() const { return FCreateButton; }

  QWidget* InitialControl() override;

private:
  void UpdateSummary();

  TWmsTaskRepository* FTasks;
  TCompany FCompany;
  TWmsAccess FAccess;
  int32_t FWarehouseId;
  TStockOrders FOrders;
  TWmsTask FTask;
  QCheckBox* FUrgent = nullptr;
  TAppGridSearch* FSearch = nullptr;
  TAppGridView* FView = nullptr;
  TAppLabel* FSummary = nullptr;
  QPushButton* FCheckAllButton = nullptr;
  QPushButton* FUncheckButton = nullptr;
  QPushButton* FCreateButton = nullptr;
};
