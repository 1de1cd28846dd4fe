#pragma once
// The assembly window: one KPL (the components of a recipe are issued and the item received) or one DKP
// (the item is issued and its components received) of a chosen item, quantity, day, description and
// warehouse. Before saving it shows the lines the document will get with the book stock of each item in
// the chosen warehouse, what is missing, the cost of one unit and the document's value. The goods store
// builds and stores the document (TProductRepository::SaveAssembly) and checks the stock again.
#include "firms/uCompany.h"
#include "stock/uProduct.h"
#include "stock/uProductAccess.h"
#include "stock/uStockDocument.h"
#include "stock/uWarehouse.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>

template <class TRecord>
class TAppGridColumns;

class QLineEdit;
class QPushButton;
class TAppComboBox;
class TProductRepository;

// One row of the preview: a line of the document with the stock of its item in the chosen warehouse.
struct TStockAssemblyRow {
  TStockLine Line;
  Currency Stock;
  Currency Shortage; // what the line lacks; 0 when nothing
};

class TfrmStockAssembly : public TAppCodeForm {
  Q_OBJECT
public:
  // Columns of the preview by creation position.
  enum {
    colPosition, colCode, colName, colRole, colIncome, colOutcome, colUnit, colStock, colShortage, colPrice, colValue
  };

  // Raises EArgumentNilException without a repository. An invalid AToday: the current date. AProductId
  // not 0 is chosen at once.
  TfrmStockAssembly(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                    const TProductAccess& AAccess, bool ADisassembly, const QDate& AToday, int32_t AProductId);
  ~TfrmStockAssembly() override;

  // Runs the window modally; true when a document was stored, which then comes back in ADocument (else a
  // cleared record).
  static bool Execute(TProductRepository* ARepository, const TCompany& ACompany, const TProductAccess& AAccess,
                      bool ADisassembly, const QDate& AToday, TStockDocument& ADocument, int32_t AProductId);

  // Reads the item and recomputes the preview; false when it is not found (with the error shown) or has
  // no recipe.
  bool SetProduct(int32_t AProductId);
  // The picker over the firm's active goods with a recipe; true when an item was chosen.
  bool PickProduct();
  void Recalculate();
  // Validates and stores the document; false with the reason in the status line.
  bool Save();

  // The entry of the "Magazyn:" list chosen; 0 (the main warehouse) outside the list.
  int32_t SelectedWarehouseId() const;
  // "Ilość:" as typed so far, to 4 decimals.
  Currency Quantity() const;
  // The text the preview's check gives now; empty when the document may be saved.
  QString CheckText() const;

  bool IsDisassembly() const { return FDisassembly; }
  bool CanEdit() const { return FCanEdit; }
  bool WasSaved() const { return FWasSaved; }
  const TProduct& Product() const { return FProduct; }
  const TStockLines& Lines() const { return FLines; }
  const TStockShortages& Shortages() const { return FShortages; }
  const TStockDocument& Document() const { return FDocument; }
  const TWarehouses& WarehouseChoices() const { return FWarehouseChoices; }
  QString InfoText() const;

  const TProductPickFunc& Picker() const { return FPicker; }
  void SetPicker(TProductPickFunc APicker) { FPicker = std::move(APicker); }

  QLineEdit* ProductEdit() const { return FProductText; }
  QPushButton* PickButton() const { return FPickButton; }
  TAppNumberEdit* QuantityEdit() const { return FQuantity; }
  TAppDateEdit* DateEdit() const { return FDate; }
  QLineEdit* DescriptionEdit() const { return FDescription; }
  TAppComboBox* WarehouseCombo() const { return FWarehouse; }
  TAppGridView* View() const { return FView; }
  QPushButton* SaveButton() const { return FSaveButton; }

  QWidget* InitialControl() override;

private:
  void BuildBody();
  // The book stock of the item in the chosen warehouse, read once per preview.
  Currency StockIn(int32_t AProductId, int32_t AWarehouseId);
  void FocusFieldToFix();

  TProductRepository* FRepository;
  TCompany FCompany;
  TProductAccess FAccess;
  bool FDisassembly;
  bool FCanEdit;
  QDate FToday;
  TProduct FProduct;
  TStockLines FLines;
  TStockShortages FShortages;
  TStockDocument FDocument;
  bool FWasSaved = false;
  TWarehouses FWarehouseChoices;
  TProductPickFunc FPicker;
  QList<TStockAssemblyRow> FRows;
  // Stocks read by the preview being computed, by item id.
  QHash<int32_t, Currency> FStocks;
  std::unique_ptr<TAppGridColumns<TStockAssemblyRow>> FColumns;

  QLineEdit* FProductText = nullptr;
  QPushButton* FPickButton = nullptr;
  TAppNumberEdit* FQuantity = nullptr;
  TAppDateEdit* FDate = nullptr;
  QLineEdit* FDescription = nullptr;
  TAppComboBox* FWarehouse = nullptr;
  TAppGrid* FGrid = nullptr;
  TAppGridView* FView = nullptr;
  TAppLabel* FInfo = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FCancelButton = nullptr;
};
