#pragma once
// The sales price lists of a firm: the list with the number of product and group items and contractors
// of each, and the commands that create, open, delete and print a list. Each list is edited in the modal
// price list editor. Adding needs the add right on the stock functions, deleting the delete right and
// changing a stored list the edit right; anyone who may open the window may view and print.
#include "firms/uCompany.h"
#include "stock/uPriceList.h"
#include "stock/uProductAccess.h"
#include "stock_ui/uStockUiTypes.h"
#include "stock_ui/uStockWindows.h"
#include "ui/uAppCodeForm.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;

class QCheckBox;
class QPushButton;
class TAppGridSearch;
class TPriceListRepository;

// Edits a list in place; true when it was saved (the list coming back as stored).
using TPriceListEditorFunc = std::function<bool(TPriceList& AList)>;

class TfrmPriceLists : public TAppCodeForm {
  Q_OBJECT
public:
  enum { colId, colName, colDescription, colActive, colProducts, colGroups, colContractors };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException without a repository (lent, not owned). Loads the lists.
  TfrmPriceLists(QWidget* AOwner, TPriceListRepository* APriceLists, const TCompany& ACompany,
                 const TProductAccess& AAccess);
  ~TfrmPriceLists() override;

  // The window table's factory ("STOCK_PRICELISTS"): the window with a repository of its own, freed with it.
  static QWidget* Create(TStockWindows& AWindows);

  // Reads the lists again, focusing ASelectId (0: the list focused now; the first when it is gone).
  void LoadPriceLists(int32_t ASelectId);
  // Index in Items of the focused list; -1 when none.
  int SelectedIndex() const;
  bool SelectPriceList(int32_t AId);
  bool AddPriceList();
  // True when the editor saved the list.
  bool OpenPriceList();
  bool DeletePriceList();
  // The focused list as loaded to the print procedure; false without a focused list or a procedure.
  bool PrintPriceList();

  const TPriceLists& Items() const { return FItems; }
  TAppGridView* View() const { return FView; }
  QCheckBox* InactiveCheck() const { return FInactive; }
  TAppLabel* SummaryLabel() const { return FSummary; }
  TAppGridSearch* GridSearch() const { return FGridSearch; }
  QPushButton* AddListButton() const { return FAddButton; }
  QPushButton* OpenButton() const { return FOpenButton; }
  QPushButton* DeleteButton() const { return FDeleteButton; }
  QPushButton* PrintButton() const { return FPrintButton; }

  const TPriceListEditorFunc& Editor() const { return FEditor; }
  void SetEditor(TPriceListEditorFunc AEditor) { FEditor = std::move(AEditor); }
  const TStockPartiesFunc& Parties() const { return FParties; }
  void SetParties(TStockPartiesFunc AParties) { FParties = std::move(AParties); }
  const TProductConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TProductConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }
  const TStockPrintProc& PrintProc() const { return FPrintProc; }
  void SetPrintProc(TStockPrintProc AProc) { FPrintProc = std::move(AProc); }

  QWidget* InitialControl() override;

private:
  void BuildGrid();
  void UpdateButtons();

  TPriceListRepository* FPriceLists;
  TCompany FCompany;
  TProductAccess FAccess;
  TPriceLists FItems;
  std::unique_ptr<TAppGridColumns<TPriceList>> FColumns;
  QCheckBox* FInactive = nullptr;
  TAppGrid* FGrid = nullptr;
  TAppGridView* FView = nullptr;
  TAppGridSearch* FGridSearch = nullptr;
  TAppLabel* FSummary = nullptr;
  QPushButton* FAddButton = nullptr;
  QPushButton* FOpenButton = nullptr;
  QPushButton* FDeleteButton = nullptr;
  QPushButton* FPrintButton = nullptr;
  TPriceListEditorFunc FEditor;
  TStockPartiesFunc FParties;
  TProductConfirmFunc FConfirm;
  TStockPrintProc FPrintProc;
  bool FLoading = false;
};
