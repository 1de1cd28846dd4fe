#pragma once
// A new WMS receipt task: the goods of an open supplier order (ZD), of a purchase invoice of a host that
// shares the database, of a delivery without a document, or an internal receipt without a supplier. The
// dialog gathers the request; the task repository checks it and builds the task.
#include "firms/uCompany.h"
#include "stock/uStockOrder.h"
#include "stock/uStockPurchase.h"
#include "ui/uAppCodeForm.h"
#include "wms/uWmsAccess.h"
#include "wms_tasks/uWmsTask.h"

#include <QDate>
#include <QList>
#include <memory>

template <class TRecord>
class TAppGridColumns;
class QCheckBox;
class QLineEdit;
class TAppComboBox;
class TAppDateRangeFilter;
class TAppGridSearch;
class TWmsTaskRepository;

enum TWmsReceiptSourceKind { wrsSupplierOrder, wrsPurchaseInvoice, wrsDelivery, wrsInternal };

// The caption of a kind in the source list.
QString WmsReceiptSourceText(TWmsReceiptSourceKind AKind);

class TfrmWmsReceiptNew : public TAppCodeForm {
  Q_OBJECT
public:
  enum { colNo, colNumber, colDate, colDueDate, colSupplier, colTaxId, colLines, colQuantity, colNotes };

  // Raises EArgumentNilException "Przyjęcie WMS wymaga repozytorium zadań." without a repository. An
  // invalid AToday means the current date. Loads the list.
  TfrmWmsReceiptNew(QWidget* AOwner, TWmsTaskRepository* ATasks, const TCompany& ACompany, const TWmsAccess& AAccess,
                    TStockPurchaseSourcePtr APurchaseSource, int32_t AWarehouseId, const QDate& AToday);
  ~TfrmWmsReceiptNew() override;

  // Shows the dialog; true with ATask as created when it closed with a new task.
  static bool Execute(TWmsTaskRepository* ATasks, const TCompany& ACompany, const TWmsAccess& AAccess,
                      TStockPurchaseSourcePtr APurchaseSource, int32_t AWarehouseId, TWmsTask& ATask,
                      const QDate& AToday);

  // The kind of the chosen entry; wrsSupplierOrder when none is chosen.
  TWmsReceiptSourceKind SourceKind() const;
  // Nothing when the kind is not offered.
  void SelectSource(TWmsReceiptSourceKind AKind);
  void LoadList();
  // Index of the focused row in Orders() or Purchases(); -1 when none.
  int SelectedIndex() const;
  bool CreateTask();

  const QList<TWmsReceiptSourceKind>& Kinds() const { return FKinds; }
  const TStockOrders& Orders() const { return FOrders; }
  const TStockPurchases& Purchases() const { return FPurchases; }
  const TWmsTask& Task() const { return FTask; }
  TAppComboBox* SourceCombo() const { return FSource; }
  QCheckBox* UrgentCheck() const { return FUrgent; }
  TAppLayoutGroup* DatesPanel() const { return FDatesPanel; }
  TAppDateRangeFilter* DateFilter() const { return FDates; }
  TAppGridSearch* GridSearch() const { return FSearch; }
  TAppLayoutGroup* ListPanel() const { return FListPanel; }
  TAppGridView* View() const { return FView; }
  TAppLayoutGroup* PartyGroup() const { return FPartyGroup; }
  QLineEdit* PartyNameEdit() const { return FPartyName; }
  QLineEdit* PartyTaxIdEdit() const { return FPartyTaxId; }
  QLineEdit* DeliveryNumberEdit() const { return FDeliveryNumber; }
  TAppDateEdit* DueDateEdit() const { return FDueDate; }
  QLineEdit* DescriptionEdit() const { return FDescription; }
  TAppLabel* InfoLabel() const { return FInfo; }
  QPushButton* CreateButton() const { return FCreateButton; }

  QWidget* InitialControl() override;

private:
  struct TRow;

  // The number of the first open receipt task of the source; empty when none.
  QString OpenReceiptNumber(TWmsTaskSource ASource, int32_t ASourceId) const;
  void LoadPurchases();
  void FillList();

  TWmsTaskRepository* FTasks;
  TCompany FCompany;
  TWmsAccess FAccess;
  TStockPurchaseSourcePtr FPurchaseSource;
  int32_t FWarehouseId;
  QDate FToday;
  QList<TWmsReceiptSourceKind> FKinds;
  TStockOrders FOrders;
  TStockPurchases FPurchases;
  TWmsTasks FOpenReceipts;
  TWmsTask FTask;
  std::unique_ptr<TAppGridColumns<TRow>> FColumns;
  TAppComboBox* FSource = nullptr;
  QCheckBox* FUrgent = nullptr;
  TAppLayoutGroup* FDatesPanel = nullptr;
  TAppDateRangeFilter* FDates = nullptr;
  TAppGridSearch* FSearch = nullptr;
  TAppLayoutGroup* FListPanel = nullptr;
  TAppGridView* FView = nullptr;
  TAppLayoutGroup* FPartyGroup = nullptr;
  QLineEdit* FPartyName = nullptr;
  QLineEdit* FPartyTaxId = nullptr;
  QLineEdit* FDeliveryNumber = nullptr;
  TAppDateEdit* FDueDate = nullptr;
  QLineEdit* FDescription = nullptr;
  TAppLabel* FInfo = nullptr;
  QPushButton* FCreateButton = nullptr;
  bool FLoading = false;
};
