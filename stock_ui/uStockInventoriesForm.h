#pragma once
// The stocktakings of one firm: a new sheet for a day, a warehouse and a product group (also with the
// goods without stock, also as a blind count), the list of sheets with their counts and difference
// documents, opening a sheet in its window and deleting an open one. Every read and write goes through
// the stocktaking repository, which the window does not own.
//
// Creating needs the add right on the stock documents, deleting the delete right; without them the
// command is disabled and the sheets open read-only.
#include "firms/uCompany.h"
#include "stock/uProductAccess.h"
#include "stock/uStockInventory.h"
#include "stock/uWarehouse.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;

class QCheckBox;
class QLineEdit;
class QPushButton;
class TAppComboBox;
class TAppGridSearch;
class TStockInventoryRepository;
class TStockWindows;

// Edits a sheet; true when something was stored, the sheet coming back as stored.
using TStockInventoryEditorFunc = std::function<bool(TStockInventory& AInventory)>;

class TfrmStockInventories : public TAppCodeForm {
  Q_OBJECT
public:
  enum {
    colId, colNumber, colDate, colWarehouse, colGroup, colState, colLines, colCounted, colDifferences, colReceipt,
    colIssue
  };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException "Okno inwentaryzacji wymaga repozytorium inwentaryzacji." without a
  // repository. An invalid AToday: the current date. Loads the list.
  TfrmStockInventories(QWidget* AOwner, TStockInventoryRepository* AInventories, const TCompany& ACompany,
                       const TProductAccess& AAccess, const QDate& AToday);
  ~TfrmStockInventories() override;

  // Runs the window modally over the caller's repository.
  static void Execute(TStockInventoryRepository* AInventories, const TCompany& ACompany, const TProductAccess& AAccess);
  // The window table's factory ("STOCK_INVENTORY"): the window over a repository of its own, freed with it.
  static QWidget* Create(TStockWindows& AWindows);

  // Reloads and focuses the sheet (0: the one focused now), else the first row.
  void LoadInventories(int32_t ASelectId);
  // Index in Items() of the focused sheet; -1 for none.
  int SelectedIndex() const;
  bool SelectInventory(int32_t AId);
  void UpdateButtons();
  bool CreateInventory();
  bool OpenInventory();
  bool DeleteInventory();

  const TStockInventories& Items() const { return FItems; }
  const TWarehouses& Warehouses() const { return FWarehouses; }
  QString SummaryText() const;

  const TStockInventoryEditorFunc& Editor() const { return FEditor; }
  void SetEditor(TStockInventoryEditorFunc AEditor) { FEditor = std::move(AEditor); }
  const TProductConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TProductConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }

  TAppDateEdit* DateEdit() const { return FDate; }
  TAppComboBox* WarehouseCombo() const { return FWarehouse; }
  TAppComboBox* GroupCombo() const { return FGroup; }
  QCheckBox* IncludeZeroCheck() const { return FIncludeZero; }
  QCheckBox* BlindCheck() const { return FBlind; }
  QLineEdit* DescriptionEdit() const { return FDescription; }
  QPushButton* CreateButton() const { return FCreateButton; }
  QPushButton* OpenButton() const { return FOpenButton; }
  QPushButton* DeleteButton() const { return FDeleteButton; }
  TAppGridView* View() const { return FView; }
  TAppGridSearch* GridSearch() const { return FGridSearch; }

  QWidget* InitialControl() override;

private:
  void BuildNewGroup();
  void BuildGrid();

  TStockInventoryRepository* FInventories;
  TCompany FCompany;
  TProductAccess FAccess;
  bool FMayCreate;
  bool FMayDelete;
  QDate FToday;
  TStockInventories FItems;
  TWarehouses FWarehouses;
  bool FLoading = false;
  std::unique_ptr<TAppGridColumns<TStockInventory>> FColumns;

  TAppDateEdit* FDate = nullptr;
  TAppComboBox* FWarehouse = nullptr;
  TAppComboBox* FGroup = nullptr;
  QCheckBox* FIncludeZero = nullptr;
  QCheckBox* FBlind = nullptr;
  QLineEdit* FDescription = nullptr;
  QPushButton* FCreateButton = nullptr;
  TAppGrid* FGrid = nullptr;
  TAppGridView* FView = nullptr;
  TAppGridSearch* FGridSearch = nullptr;
  TAppLabel* FSummary = nullptr;
  QPushButton* FOpenButton = nullptr;
  QPushButton* FDeleteButton = nullptr;

  TStockInventoryEditorFunc FEditor;
  TProductConfirmFunc FConfirm;
};
