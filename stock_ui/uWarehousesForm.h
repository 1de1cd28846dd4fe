#pragma once
// The warehouses of a firm: the list with the value of the stock each holds today (the main warehouse,
// which has no row, always first), and the editor of one stored warehouse. Both are modal; every read
// and write goes through the product repository.
#include "firms/uCompany.h"
#include "stock/uProductAccess.h"
#include "stock/uWarehouse.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;

class QCheckBox;
class QLineEdit;
class QPushButton;
class TProductRepository;

// Edits a warehouse in place; true when it was saved (the warehouse coming back as stored).
using TWarehouseEditorFunc = std::function<bool(TWarehouse& AWarehouse)>;

// One row of the list: a warehouse with the value of its stock; Id 0 is the main warehouse.
struct TWarehouseListRow {
  TWarehouse Warehouse;
  Currency StockValue;
};

inline const QString WarehousesReadOnlyText =
    QStringLiteral("Tylko podgląd - zmiany magazynów wymagają uprawnienia do zmiany dokumentów magazynowych.");

class TfrmWarehouses : public TAppCodeForm {
  Q_OBJECT
public:
  enum { colId, colCode, colName, colDescription, colActive, colStockValue };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException without a repository. Loads the list.
  TfrmWarehouses(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                 const TProductAccess& AAccess);
  ~TfrmWarehouses() override;

  static void Execute(TProductRepository* ARepository, const TCompany& ACompany, const TProductAccess& AAccess);

  // Reads the warehouses and their stock values again, focusing ASelectId (0: the row focused now).
  void LoadWarehouses(int32_t ASelectId);
  // Index in Items of the focused stored warehouse; -1 for none and for the main warehouse.
  int SelectedIndex() const;
  bool SelectWarehouse(int32_t AId);
  bool AddWarehouse();
  bool EditWarehouse();
  bool DeleteWarehouse();

  bool CanEdit() const { return FCanEdit; }
  const TWarehouses& Items() const { return FItems; }
  // The rows shown, the main warehouse first.
  const QList<TWarehouseListRow>& Rows() const { return FRows; }
  TAppGridView* View() const { return FView; }
  QPushButton* AddWarehouseButton() const { return FAddButton; }
  QPushButton* EditButton() const { return FEditButton; }
  QPushButton* DeleteButton() const { return FDeleteButton; }

  const TWarehouseEditorFunc& Editor() const { return FEditor; }
  void SetEditor(TWarehouseEditorFunc AEditor) { FEditor = std::move(AEditor); }
  const TProductConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TProductConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }

  QWidget* InitialControl() override;

private:
  void UpdateButtons();

  TProductRepository* FRepository;
  TCompany FCompany;
  TProductAccess FAccess;
  bool FCanEdit;
  TWarehouses FItems;
  QList<TWarehouseListRow> FRows;
  std::unique_ptr<TAppGridColumns<TWarehouseListRow>> FColumns;
  TAppGrid* FGrid = nullptr;
  TAppGridView* FView = nullptr;
  QPushButton* FAddButton = nullptr;
  QPushButton* FEditButton = nullptr;
  QPushButton* FDeleteButton = nullptr;
  TWarehouseEditorFunc FEditor;
  TProductConfirmFunc FConfirm;
  bool FLoading = false;
};

class TfrmWarehouse : public TAppCodeForm {
  Q_OBJECT
public:
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException without a repository. Without ACanEdit the fields are read only and the
  // footer holds "Zamknij" alone.
  TfrmWarehouse(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                const TWarehouse& AWarehouse, const QString& AUserName, bool ACanEdit);
  ~TfrmWarehouse() override;

  // Runs the window modally; true when it was saved, AWarehouse then the stored record.
  static bool Execute(TProductRepository* ARepository, const TCompany& ACompany, TWarehouse& AWarehouse,
                      const QString& AUserName, bool ACanEdit);

  // Validates and stores; false with the reason in the status line (without a message when read only).
  bool Save();

  bool WasSaved() const { return FWasSaved; }
  const TWarehouse& Warehouse() const { return FWarehouse; }
  QLineEdit* CodeEdit() const { return FCode; }
  QLineEdit* NameEdit() const { return FName; }
  QLineEdit* DescriptionEdit() const { return FDescription; }
  QCheckBox* ActiveCheck() const { return FActive; }
  // The footer buttons shown, in order.
  QList<QPushButton*> FooterButtons() const { return FFooterButtons; }

  QWidget* InitialControl() override;

private:
  TProductRepository* FRepository;
  TWarehouse FWarehouse;
  QString FUserName;
  bool FCanEdit;
  bool FWasSaved = false;
  QLineEdit* FCode = nullptr;
  QLineEdit* FName = nullptr;
  QLineEdit* FDescription = nullptr;
  QCheckBox* FActive = nullptr;
  QList<QPushButton*> FFooterButtons;
};
