#pragma once
// The batches still in stock: every remaining FIFO layer of the firm's goods with its batch number,
// expiry, receiving document, remaining quantity, price and value, by warehouse and by expiry state on a
// chosen day, searchable and printable. The expiry filters work on the batches last read; only
// "Odśwież" and a change of warehouse read again.
#include "firms/uCompany.h"
#include "stock/uStockFifo.h"
#include "stock/uWarehouse.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>

template <class TRecord>
class TAppGridColumns;

class TAppComboBox;
class TAppGridSearch;
class TProductRepository;
class TStockWindows;

// One row of the grid: a batch of the window's list, its key (index + 1), and its days left and state on
// the filter day.
struct TStockBatchRow {
  const TStockBatch* Batch = nullptr;
  int Number = 0;
  int DaysLeft = 0;
  const QString* State = nullptr;
  QDateTime Expiry;   // midnight of the expiry day; invalid without one
  QDateTime Received; // midnight of the day the layer entered
};

// The items of "Pokaż:".
enum TStockBatchShow { sbsAll, sbsMarked, sbsExpired, sbsExpiring };

class TfrmStockBatches : public TAppCodeForm {
  Q_OBJECT
public:
  enum {
    colNumber, colCode, colName, colGroup, colWarehouse, colBatch, colExpiry, colDaysLeft, colState, colReceipt,
    colDate, colQuantity, colUnit, colPrice, colValue
  };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException without a repository. An invalid AToday: the current date. Loads the
  // batches of every warehouse.
  TfrmStockBatches(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany, const QDate& AToday);
  ~TfrmStockBatches() override;

  static void Execute(TProductRepository* ARepository, const TCompany& ACompany);
  // The window table's factory ("STOCK_BATCHES").
  static QWidget* Create(TStockWindows& AWindows);

  // The expiry state on the filter day: empty without expiry, "po terminie", "kończy się" or "ważna".
  QString StateText(const TStockBatch& ABatch) const;
  bool BatchVisible(const TStockBatch& ABatch) const;
  void LoadBatches();
  void ShowBatches();
  // "Dni:" and "Pokaż:" without their change events, then one showing.
  void SetFilter(TStockBatchShow AShow, int ADays);
  // The rows the grid shows after its search, in the grid's order, to the print procedure; false without one.
  bool PrintBatches();

  QDate FilterDay() const;
  int Days() const;
  // -1 every warehouse, 0 the main one, else a stored warehouse's id.
  int32_t WarehouseFilter() const;
  // The batches of the rows the grid shows, in the grid's order.
  TStockBatches VisibleBatches() const;
  // The range line of the printout.
  QString FilterText() const;

  const TStockBatches& AllBatches() const { return FAll; }
  const TStockBatches& Items() const { return FItems; }
  const TWarehouses& Warehouses() const { return FWarehouses; }
  QString SummaryText() const;
  TAppComboBox* ShowCombo() const { return FShow; }
  TAppNumberEdit* DaysEdit() const { return FDays; }
  TAppDateEdit* DateEdit() const { return FDate; }
  TAppComboBox* WarehouseCombo() const { return FWarehouse; }
  TAppGridView* View() const { return FView; }
  TAppGridSearch* GridSearch() const { return FGridSearch; }

  const TStockPrintProc& PrintProc() const { return FPrintProc; }
  void SetPrintProc(TStockPrintProc AProc) { FPrintProc = std::move(AProc); }

  QWidget* InitialControl() override;

private:
  void BuildFilters();
  void BuildGrid();
  QDateTime Midnight(const QDate& ADay);

  TProductRepository* FRepository;
  TCompany FCompany;
  QDate FToday;
  TStockBatches FAll;
  TStockBatches FItems;
  TWarehouses FWarehouses;
  bool FUsesWarehouses = false;
  std::unique_ptr<TAppGridColumns<TStockBatchRow>> FColumns;
  TAppComboBox* FShow = nullptr;
  TAppNumberEdit* FDays = nullptr;
  TAppDateEdit* FDate = nullptr;
  TAppComboBox* FWarehouse = nullptr;
  TAppGridView* FView = nullptr;
  TAppGridSearch* FGridSearch = nullptr;
  TAppLabel* FSummary = nullptr;
  TStockPrintProc FPrintProc;
  bool FLoading = false;
  // The midnight of each day met, made once: making one costs a time-zone look-up.
  QHash<QDate, QDateTime> FMidnights;
};
