#pragma once
// The WMS reports of one warehouse of the firm in tabs: location occupancy, empty locations, goods
// without location, batch expiry and the move history of a period, with a summary of all five. The
// report of the current tab is printed or saved as CSV; the window changes no data.
#include "firms/uCompany.h"
#include "stock/uWarehouse.h"
#include "ui/uAppCodeForm.h"
#include "wms/uWms.h"
#include "wms/uWmsAccess.h"
#include "wms_ui/uWmsReports.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;

class TAppComboBox;
class TAppDateRangeFilter;
class TAppGridSearch;
class TWmsRepository;

// Asks where to save a CSV file for the proposed name; true with the chosen name.
using TWmsReportFileFunc = std::function<bool(const QString& AProposedName, QString& AFileName)>;
using TWmsReportPrintProc = std::function<void(const TPrintDocument& ADocument)>;

class TfrmWmsReports : public TAppCodeForm {
  Q_OBJECT
public:
  enum { tabOccupancy, tabEmpty, tabUnlocated, tabExpiry, tabMoves };
  // Columns of each grid by creation position; the hidden key first.
  enum { ocId, ocCode, ocZone, ocProducts, ocQuantity, ocState, ocPickOrder };
  enum { ecId, ecCode, ecZone, ecScanCode, ecState };
  enum { ucId, ucCode, ucName, ucBatch, ucExpiry, ucBook, ucLocated, ucToPutAway, ucToTakeOut, ucUnit };
  enum { xcId, xcLocation, xcCode, xcName, xcBatch, xcExpiry, xcDays, xcQuantity, xcUnit, xcState };
  enum { mcId, mcDate, mcKind, mcCode, mcName, mcBatch, mcQuantity, mcUnit, mcFrom, mcTo, mcDocument, mcUser, mcNote };
  static constexpr int mrClose = 8;
  // The entries of the expiry combo.
  static constexpr int ExpiryDayChoices[] = {0, 7, 14, 30, 60, 90};

  // Raises EArgumentNilException without a repository. An invalid AToday: the current date. Loads the
  // reports.
  TfrmWmsReports(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany, const TWmsAccess& AAccess,
                 const QDate& AToday);
  ~TfrmWmsReports() override;

  static void Execute(TWmsRepository* ARepository, const TCompany& ACompany, const TWmsAccess& AAccess);

  // Reads everything again and refills the tabs and the summary. The four reads come first: a failing
  // one passes on and leaves the window's data and grids as they were.
  void LoadReports();
  // The chosen warehouse's id; 0 when none is chosen.
  int32_t WarehouseId() const;
  // The chosen warehouse's caption; "Magazyn główny" when none is chosen.
  QString WarehouseName() const;
  // The days of the chosen expiry entry; 30 when none is chosen.
  int ExpiryDays() const;
  // The report of a tab as the last load gave it; below 0: the current tab.
  TWmsReportTable Table(int ATab) const;
  void SelectTab(int ATab);
  // Hands the current tab's document to the print procedure; false without one.
  bool PrintReport();
  // True when the file was written.
  bool SaveCsv();
  // The byte-order mark and the table's CSV in UTF-8, written beside the target and moved over it, so a
  // failed write leaves an existing file as it was; raises EInOutError when it cannot be written.
  static void WriteCsv(const QString& AFileName, const TWmsReportTable& ATable);

  const TWarehouses& Warehouses() const { return FWarehouses; }
  const TWmsLocations& Locations() const { return FLocations; }
  const TWmsReconcileItems& Unlocated() const { return FUnlocated; }
  const TWmsExpiryItems& Expiry() const { return FExpiry; }
  const TWmsMoves& Moves() const { return FMoves; }
  const TWmsAccess& Access() const { return FAccess; }
  QDate Today() const { return FToday; }
  int LoadCount() const { return FLoadCount; }
  TAppComboBox* WarehouseCombo() const { return FWarehouse; }
  TAppComboBox* ExpiryDaysCombo() const { return FExpiryDays; }
  TAppDateRangeFilter* DateFilter() const { return FDates; }
  TAppLayoutGroup* Tabs() const { return FTabs; }
  TAppGridView* OccupancyView() const { return FOccupancyView; }
  TAppGridView* EmptyView() const { return FEmptyView; }
  TAppGridView* UnlocatedView() const { return FUnlocatedView; }
  TAppGridView* ExpiryView() const { return FExpiryView; }
  TAppGridView* MovesView() const { return FMovesView; }
  TAppGridSearch* Search() const { return FSearch; }
  TAppLabel* SummaryLabel() const { return FSummary; }

  const TWmsReportPrintProc& PrintProc() const { return FPrintProc; }
  void SetPrintProc(TWmsReportPrintProc AProc) { FPrintProc = std::move(AProc); }
  const TWmsReportFileFunc& FileNameFunc() const { return FFileNameFunc; }
  void SetFileNameFunc(TWmsReportFileFunc AFunc) { FFileNameFunc = std::move(AFunc); }

  // The save dialog of the reports: "Zapisz raport WMS", CSV files, the proposed name + ".csv", asking
  // before an existing file is replaced.
  static bool AskFileName(const QString& AProposedName, QString& AFileName);

  QWidget* InitialControl() override;

private:
  void BuildCommands();
  void BuildFilters();
  void BuildGrids();
  void ReloadOnChange();

  TWmsRepository* FRepository;
  TCompany FCompany;
  TWmsAccess FAccess;
  QDate FToday;
  TWarehouses FWarehouses;
  TWmsLocations FLocations;
  TWmsReconcileItems FUnlocated;
  TWmsExpiryItems FExpiry;
  TWmsMoves FMoves;
  // What the shown data were loaded for: the prints and files say the same.
  QString FLoadedWarehouseName;
  int FLoadedExpiryDays = 30;
  std::unique_ptr<TAppGridColumns<TWmsLocation>> FOccupancyColumns;
  std::unique_ptr<TAppGridColumns<TWmsLocation>> FEmptyColumns;
  std::unique_ptr<TAppGridColumns<TWmsReconcileItem>> FUnlocatedColumns;
  std::unique_ptr<TAppGridColumns<TWmsExpiryItem>> FExpiryColumns;
  std::unique_ptr<TAppGridColumns<TWmsMove>> FMoveColumns;
  TAppComboBox* FWarehouse = nullptr;
  TAppComboBox* FExpiryDays = nullptr;
  TAppDateRangeFilter* FDates = nullptr;
  TAppLayoutGroup* FTabs = nullptr;
  TAppGridView* FOccupancyView = nullptr;
  TAppGridView* FEmptyView = nullptr;
  TAppGridView* FUnlocatedView = nullptr;
  TAppGridView* FExpiryView = nullptr;
  TAppGridView* FMovesView = nullptr;
  TAppGridSearch* FSearch = nullptr;
  TAppLabel* FSummary = nullptr;
  TWmsReportPrintProc FPrintProc;
  TWmsReportFileFunc FFileNameFunc;
  bool FLoading = false;
  int FLoadCount = 0;
};
