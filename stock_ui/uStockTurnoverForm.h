#pragma once
// The stock turnover of a firm's goods over a period, in a warehouse and a product group: the goods with
// their opening, receipts, issues, closing and per-kind quantities, the document kinds with their counts
// and values, and the totals. The report is printed and saved as CSV; the window changes no data.
#include "firms/uCompany.h"
#include "stock/uWarehouse.h"
#include "stock_ui/uStockTurnover.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;

class QPushButton;
class TAppComboBox;
class TAppDateRangeFilter;
class TProductRepository;

// Asks for the name of the CSV file; true when one was chosen.
using TStockTurnoverFileFunc = std::function<bool(QString& AFileName)>;

class TfrmStockTurnover : public TAppCodeForm {
  Q_OBJECT
public:
  // Goods columns by creation position; the kind columns follow in TStockTurnover::KindOrder.
  enum {
    colId, colCode, colName, colGroup, colUnit, colOpeningQuantity, colOpeningValue, colIncomeQuantity, colIncomeValue,
    colOutcomeQuantity, colOutcomeValue, colClosingQuantity, colClosingValue, colFirstKind
  };
  enum { kcKind, kcDocuments, kcIncome, kcOutcome };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException without a repository. An invalid AToday: the current date. Loads the
  // report of this month.
  TfrmStockTurnover(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany, const QDate& AToday);
  ~TfrmStockTurnover() override;

  static void Execute(TProductRepository* ARepository, const TCompany& ACompany);

  // The report of the current choices, into the grids and the summary.
  void LoadReport();
  // A report into the grids and the summary.
  void ShowReport(const TStockTurnoverReport& AReport);
  // The period without the filter's change event, then one load.
  void SetPeriod(const QDate& ADateFrom, const QDate& ADateTo);
  // False without a print procedure.
  bool PrintReport();
  // True when a file was written.
  bool SaveCsv();
  // The filter of the current choices.
  TStockTurnoverFilter Filter() const;
  // UTF-8 with a byte-order mark, replacing the file; raises EInOutError when it cannot be written.
  static void WriteCsv(const QString& AFileName, const TStockTurnoverReport& AReport);

  const TStockTurnoverReport& Report() const { return FReport; }
  const TWarehouses& Warehouses() const { return FWarehouses; }
  int LoadCount() const { return FLoadCount; }
  QString SummaryText() const;
  TAppDateRangeFilter* DateFilter() const { return FDates; }
  TAppComboBox* WarehouseCombo() const { return FWarehouse; }
  TAppComboBox* GroupCombo() const { return FGroup; }
  TAppGridView* View() const { return FView; }
  TAppGridView* KindsView() const { return FKindsView; }

  const TStockPrintProc& PrintProc() const { return FPrintProc; }
  void SetPrintProc(TStockPrintProc AProc) { FPrintProc = std::move(AProc); }
  const TStockTurnoverFileFunc& FileNameFunc() const { return FFileNameFunc; }
  void SetFileNameFunc(TStockTurnoverFileFunc AFunc) { FFileNameFunc = std::move(AFunc); }

  QWidget* InitialControl() override;

private:
  void BuildCommands();
  void BuildFilters();
  void BuildGrids();
  bool AskFileName(QString& AFileName);

  TProductRepository* FRepository;
  TCompany FCompany;
  QDate FToday;
  TStockTurnoverReport FReport;
  TWarehouses FWarehouses;
  std::unique_ptr<TAppGridColumns<TStockTurnoverRow>> FColumns;
  std::unique_ptr<TAppGridColumns<TStockTurnoverKind>> FKindColumns;
  TAppDateRangeFilter* FDates = nullptr;
  TAppComboBox* FWarehouse = nullptr;
  TAppComboBox* FGroup = nullptr;
  TAppGridView* FView = nullptr;
  TAppGridView* FKindsView = nullptr;
  TAppLabel* FSummary = nullptr;
  TStockPrintProc FPrintProc;
  TStockTurnoverFileFunc FFileNameFunc;
  bool FLoading = false;
  int FLoadCount = 0;
};
