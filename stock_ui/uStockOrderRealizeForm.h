#pragma once
// The modal choice of what an issue (WZ) or a sales invoice realises of a customer order: the lines with
// a remaining quantity, proposed quantities within what is available, ticks, and the issue date. It
// returns the chosen items and writes nothing; the orders window saves the WZ or calls the invoicing.
#include "stock/uStockDocument.h"
#include "stock/uStockOrder.h"
#include "stock/uStockOrderRepository.h"
#include "ui/uAppCodeForm.h"

#include <QDate>
#include <QList>

#include <memory>

template <class TRecord>
class TAppGridColumns;
class QPushButton;

enum TStockOrderRealizeMode { ormIssue, ormInvoice };

// Chooses the items an issue or an invoice takes of the order; true unless the user cancelled.
using TStockOrderRealizeFunc = std::function<bool(const TStockOrder& AOrder, TStockOrderRealizeMode AMode,
                                                  TStockSourceItems& AItems, QDate& ADate)>;

class TfrmStockOrderRealize : public TAppCodeForm {
  Q_OBJECT
public:
  enum {
    colNo, colSelect, colPosition, colCode, colName, colUnit, colOrdered, colRealized, colRemaining, colQuantity,
    colStock, colAvailable
  };

  struct TRow {
    TStockOrderLine Line;
    bool Selected = false;
    Currency Quantity;  // to realise, in the line's unit
    Currency Stock;     // book stock in the line's unit; goods only
    Currency Available; // stock less the other customer orders' reservations, in the line's unit
  };

  // Without AOrders no stock is read and the remaining quantities are proposed. An invalid AToday means
  // the system date.
  TfrmStockOrderRealize(QWidget* AOwner, const TStockOrder& AOrder, TStockOrderRealizeMode AMode,
                        TStockOrderRepository* AOrders, const QDate& AToday);
  ~TfrmStockOrderRealize() override;

  // Runs the window modally; on OK the chosen items and the issue date (invalid for an invoice).
  static bool Execute(const TStockOrder& AOrder, TStockOrderRealizeMode AMode, TStockOrderRepository* AOrders,
                      TStockSourceItems& AItems, QDate& ADate);

  int SelectedRow() const;
  bool SelectRow(int AIndex);
  bool SetSelected(int AIndex, bool AValue);
  bool SetQuantity(int AIndex, Currency AValue);
  void SelectAll(bool AValue);
  TStockSourceItems Items() const;
  QDate IssueDate() const;
  bool Accept();

  QWidget* InitialControl() override;

  const QList<TRow>& Rows() const { return FRows; }
  TAppGridView* View() const { return FView; }
  TAppNumberEdit* QuantityEdit() const { return FQuantity; }
  TAppDateEdit* DateEdit() const { return FDate; }
  TAppLabel* InfoLabel() const { return FInfo; }
  QPushButton* OkButton() const { return FOkButton; }

private:
  void BuildRows(TStockOrderRepository* AOrders);
  void BuildGrid();
  // Refills the grid focusing the 1-based row.
  void Refill(int ARow);
  void LoadQuantity();
  void QuantityEdited();

  TStockOrder FOrder;
  TStockOrderRealizeMode FMode;
  QList<TRow> FRows;
  TAppGridView* FView = nullptr;
  std::unique_ptr<TAppGridColumns<TRow>> FColumns;
  TAppNumberEdit* FQuantity = nullptr;
  TAppDateEdit* FDate = nullptr;
  TAppLabel* FInfo = nullptr;
  QPushButton* FOkButton = nullptr;
  bool FLoadingQuantity = false;
  bool FFilling = false;
};
