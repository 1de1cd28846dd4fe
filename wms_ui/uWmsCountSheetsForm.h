#pragma once
// The list of the firm's WMS location counts over every warehouse, filtered by the count day: a new
// count is started (and opened at once), a count opened into the count sheet window, an open count
// deleted and the count sheet printed. Counting, closing and the differences happen in the sheet window.
#include "firms/uCompany.h"
#include "ui/uAppCodeForm.h"
#include "ui/uPrintDocument.h"
#include "wms/uWmsAccess.h"
#include "wms_tasks/uWmsCount.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;

class QPushButton;
class TAppDateRangeFilter;
class TAppGridSearch;
class TWmsCountRepository;

// Creates a count; true with the stored sheet.
using TWmsCountNewFunc = std::function<bool(TWmsCountSheet& ASheet)>;
// Opens a count; true when something was changed in it.
using TWmsCountOpenFunc = std::function<bool(const TWmsCountSheet& ASheet)>;
// Asks a question; true on Yes.
using TWmsCountConfirmFunc = std::function<bool(const QString& AText)>;
using TWmsCountListPrintProc = std::function<void(const TPrintDocument& ADocument)>;

class TfrmWmsCountSheets : public TAppCodeForm {
  Q_OBJECT
public:
  enum {
    colId, colNumber, colDate, colWarehouse, colScope, colState, colLocations, colCounted, colLines, colInventory,
    colDescription
  };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException without the count repository. An invalid AToday: the current date.
  TfrmWmsCountSheets(QWidget* AOwner, TWmsCountRepository* ACounts, const TCompany& ACompany,
                     const TWmsAccess& AAccess, const QDate& AToday);
  ~TfrmWmsCountSheets() override;

  static void Execute(TWmsCountRepository* ACounts, const TCompany& ACompany, const TWmsAccess& AAccess);

  // Reloads the list and focuses the row of ASelectId (0: the focused row).
  void LoadSheets(int32_t ASelectId);
  // Index in Items of the focused row; -1 for none.
  int SelectedIndex() const;
  void UpdateButtons();
  bool NewSheet();
  bool OpenSheet();
  bool DeleteSheet();
  bool PrintSheet();

  const TWmsCountSheets& Items() const { return FItems; }
  bool CanEdit() const { return FCanEdit; }
  TAppDateRangeFilter* DateFilter() const { return FDates; }
  TAppGridView* View() const { return FView; }
  QPushButton* NewButton() const { return FNewButton; }
  QPushButton* OpenButton() const { return FOpenButton; }
  QPushButton* DeleteButton() const { return FDeleteButton; }
  QPushButton* PrintButton() const { return FPrintButton; }
  TAppGridSearch* Search() const { return FSearch; }
  TAppLabel* SummaryLabel() const { return FSummary; }

  const TWmsCountNewFunc& NewFunc() const { return FNewFunc; }
  void SetNewFunc(TWmsCountNewFunc AFunc) { FNewFunc = std::move(AFunc); }
  const TWmsCountOpenFunc& OpenFunc() const { return FOpenFunc; }
  void SetOpenFunc(TWmsCountOpenFunc AFunc) { FOpenFunc = std::move(AFunc); }
  const TWmsCountConfirmFunc& ConfirmFunc() const { return FConfirm; }
  void SetConfirmFunc(TWmsCountConfirmFunc AFunc) { FConfirm = std::move(AFunc); }
  const TWmsCountListPrintProc& PrintProc() const { return FPrintProc; }
  void SetPrintProc(TWmsCountListPrintProc AProc) { FPrintProc = std::move(AProc); }

  QWidget* InitialControl() override;

private:
  void BuildLayout(const QDate& AToday);

  TWmsCountRepository* FCounts;
  TCompany FCompany;
  TWmsAccess FAccess;
  bool FCanEdit = false;
  TWmsCountSheets FItems;
  std::unique_ptr<TAppGridColumns<TWmsCountSheet>> FColumns;
  TAppDateRangeFilter* FDates = nullptr;
  TAppGridView* FView = nullptr;
  QPushButton* FNewButton = nullptr;
  QPushButton* FOpenButton = nullptr;
  QPushButton* FDeleteButton = nullptr;
  QPushButton* FPrintButton = nullptr;
  TAppGridSearch* FSearch = nullptr;
  TAppLabel* FSummary = nullptr;
  TWmsCountNewFunc FNewFunc;
  TWmsCountOpenFunc FOpenFunc;
  TWmsCountConfirmFunc FConfirm;
  TWmsCountListPrintProc FPrintProc;
  bool FLoading = false;
};
