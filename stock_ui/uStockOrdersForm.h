#pragma once
// The customer (ZK) and supplier (ZD) orders of one firm: a period, kind and state filter over the list,
// the lines still to realise, new orders through the order editor, opening, the issue (WZ) of a customer
// order through the realisation window, the optional invoicing of a host, cancel and restore, deleting,
// printing and supplier orders proposed for goods below their minimum stock. Every read and write goes
// through the order repository. The window table builds it as a tabbed child through Create.
#include "firms/uCompany.h"
#include "stock/uProductAccess.h"
#include "stock/uStockOrder.h"
#include "stock/uStockOrderRepository.h"
#include "stock_ui/uStockOrderRealizeForm.h"
#include "stock_ui/uStockUiTypes.h"
#include "stock_ui/uStockWindows.h"
#include "ui/uAppCodeForm.h"

#include <QDate>
#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;
class QPushButton;
class TAppComboBox;
class TAppDateRangeFilter;
class TAppGridSearch;

// Edits an order; true when it was saved, the order coming back as saved.
using TStockOrderEditorFunc = std::function<bool(TStockOrder& AOrder)>;

class TfrmStockOrders : public TAppCodeForm {
  Q_OBJECT
public:
  enum {
    colId, colNumber, colKind, colDate, colDueDate, colParty, colReference, colLines, colValue, colState, colOpenLines
  };
  enum {
    olOrder, olKind, olParty, olDueDate, olCode, olName, olUnit, olOrdered, olRealized, olRemaining
  };
  // Items of "Rodzaj:" and "Stan:".
  enum { kindAll, kindCustomer, kindSupplier };
  enum { stateOpen, stateAll, stateNew, statePartial, stateRealized, stateCancelled };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException "Okno zamówień wymaga repozytorium zamówień." without a repository. An
  // invalid AToday means the system date. Loads the list.
  TfrmStockOrders(QWidget* AOwner, TStockOrderRepository* AOrders, const TCompany& ACompany,
                  const TProductAccess& AAccess, const QDate& AToday);
  ~TfrmStockOrders() override;

  // The window table's factory ("STOCK_ORDERS"): the window over an order repository of its own.
  static QWidget* Create(TStockWindows& AWindows);

  // Reloads and focuses the order (0: the focused one), else the first row.
  void LoadOrders(int32_t ASelectId);
  int SelectedIndex() const;
  bool SelectOrder(int32_t AId);
  void UpdateButtons();
  // Whether the order passes the period, kind and state filters.
  bool PassesFilter(const TStockOrder& AOrder) const;

  bool AddCustomerOrder();
  bool AddSupplierOrder();
  bool OpenOrder();
  bool IssueOrder();
  bool InvoiceOrder();
  bool ToggleCancelled();
  bool DeleteOrder();
  bool PrintOrder();
  int ProposeSupplierOrders();

  const TStockOrderEditorFunc& Editor() const { return FEditor; }
  void SetEditor(TStockOrderEditorFunc AEditor) { FEditor = std::move(AEditor); }
  const TStockOrderRealizeFunc& Realizer() const { return FRealizer; }
  void SetRealizer(TStockOrderRealizeFunc ARealizer) { FRealizer = std::move(ARealizer); }
  const TStockOrderInvoicingFunc& Invoicing() const { return FInvoicing; }
  // Shows "Faktura..." exactly while the hook is set.
  void SetInvoicing(TStockOrderInvoicingFunc AInvoicing);
  const TStockPartiesFunc& Parties() const { return FParties; }
  void SetParties(TStockPartiesFunc AParties) { FParties = std::move(AParties); }
  const TProductConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TProductConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }
  const TStockPrintProc& PrintProc() const { return FPrintProc; }
  void SetPrintProc(TStockPrintProc AProc) { FPrintProc = std::move(AProc); }

  QWidget* InitialControl() override;

  const TStockOrders& Items() const { return FItems; }
  TAppGridView* View() const { return FView; }
  TAppGridView* OpenLinesView() const { return FOpenLinesView; }
  TAppDateRangeFilter* DateFilter() const { return FDates; }
  TAppComboBox* KindCombo() const { return FKind; }
  TAppComboBox* StateCombo() const { return FState; }
  TAppGridSearch* GridSearch() const { return FGridSearch; }
  TAppLabel* SummaryLabel() const { return FSummary; }
  QPushButton* CustomerButton() const { return FCustomerButton; }
  QPushButton* SupplierButton() const { return FSupplierButton; }
  QPushButton* OpenButton() const { return FOpenButton; }
  QPushButton* IssueButton() const { return FIssueButton; }
  QPushButton* InvoiceButton() const { return FInvoiceButton; }
  QPushButton* CancelButton() const { return FCancelButton; }
  QPushButton* DeleteButton() const { return FDeleteButton; }
  QPushButton* PrintButton() const { return FPrintButton; }
  QPushButton* ProposeButton() const { return FProposeButton; }
  QPushButton* RefreshButton() const { return FRefreshButton; }

private:
  struct TOpenLine;

  void BuildCommands();
  void BuildFilters();
  void BuildGrids();
  // The period, kind and state chosen.
  TStockOrderListFilter ListFilter() const;
  bool AddOrder(TStockOrderKind AKind);
  // Widens the filters so that the saved orders are listed; the caller reloads.
  void BringIntoView(const TStockOrders& ASaved);
  bool FocusedOrder(TStockOrder& AOrder) const;
  // Runs a repository write; its refusal becomes the error status and the answer false.
  bool Stored(const std::function<void()>& AProc);

  TStockOrderRepository* FOrders;
  TCompany FCompany;
  TProductAccess FAccess;
  QDate FToday;
  TStockOrders FItems;
  std::unique_ptr<TAppGridColumns<TStockOrder>> FColumns;
  std::unique_ptr<TAppGridColumns<TOpenLine>> FOpenColumns;
  TAppDateRangeFilter* FDates = nullptr;
  TAppComboBox* FKind = nullptr;
  TAppComboBox* FState = nullptr;
  TAppGridView* FView = nullptr;
  TAppGridView* FOpenLinesView = nullptr;
  TAppGridSearch* FGridSearch = nullptr;
  TAppLabel* FSummary = nullptr;
  bool FLoading = false;

  QPushButton* FCustomerButton = nullptr;
  QPushButton* FSupplierButton = nullptr;
  QPushButton* FOpenButton = nullptr;
  QPushButton* FIssueButton = nullptr;
  QPushButton* FInvoiceButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  QPushButton* FDeleteButton = nullptr;
  QPushButton* FPrintButton = nullptr;
  QPushButton* FProposeButton = nullptr;
  QPushButton* FRefreshButton = nullptr;

  TStockOrderEditorFunc FEditor;
  TStockOrderRealizeFunc FRealizer;
  TStockOrderInvoicingFunc FInvoicing;
  TStockPartiesFunc FParties;
  TProductConfirmFunc FConfirm;
  TStockPrintProc FPrintProc;
};
