#pragma once
// The document line editor: one line of a saved warehouse document with hand-entered lines (PW, RW, PZ,
// WZ, MM) is added, changed or only viewed. The quantity and the price are typed in one of the item's
// units; the line is stored in base units by the goods store, which signs the quantity, pairs an MM line
// with its outgoing half, refuses shortages and rebuilds the FIFO valuation. While the user types, the
// information line shows the stock now and after saving, the value, the unit conversion and the
// shortage and reservation warnings.
#include "firms/uCompany.h"
#include "stock/uProduct.h"
#include "stock/uStockDocument.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

#include <QString>

#include <cstdint>
#include <functional>

class QLineEdit;
class QPushButton;
class TAppComboBox;
class TProductRepository;

// What the line windows share: the information line wrapped within ADesignWidth.
TAppLabel* AddLineInfoLabel(TAppCodeForm& AForm, int ADesignWidth, int ADesignHeight);
// Runs a write of the goods store; its refusal (EProductError, ECompanyError) becomes the window's error
// status and the answer false. Other exceptions pass.
bool StoreFromLineWindow(TAppCodeForm& AForm, const std::function<void()>& AStore);

class TfrmStockLine : public TAppCodeForm {
  Q_OBJECT
public:
  // A missing repository raises EArgumentNilException. The repository is lent.
  TfrmStockLine(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                const TStockDocument& ADocument, const TStockLine& ALine, bool ACanEdit, const QString& AUserName);
  ~TfrmStockLine() override;

  // Runs the window modally; true when the line was stored, ALine then the stored line with its id.
  static bool Execute(TProductRepository* ARepository, const TCompany& ACompany, const TStockDocument& ADocument,
                      TStockLine& ALine, bool ACanEdit, const QString& AUserName);

  // Chooses the item with the unit selected (empty: the base unit); false when the item is not found.
  bool SetProduct(int32_t AProductId, const QString& AUnitName);
  // Selects a unit of the chosen item; false without an item or for a unit it lacks.
  bool SetUnit(const QString& AUnitName);
  // Chooses an active goods item through the picker.
  bool PickProduct();
  // Validates and stores the line; false with the reason in the status line.
  bool Save();

  // The typed quantity in base units.
  Currency BaseQuantity() const;
  // Base units per selected unit.
  Currency Factor() const { return FFactor; }
  // The warning for an issue that reaches stock reserved by other customers' orders; empty when none.
  QString ReservationWarning();
  void UpdateInfo();
  QString InfoText() const;
  // The typed value of a number editor to 4 decimals; its last value while the text is no number.
  static Currency TypedValue(const TAppNumberEdit* AEdit);

  const TStockLine& Line() const { return FLine; }
  const TProduct& Chosen() const { return FChosen; }
  bool WasSaved() const { return FWasSaved; }

  TProductPickFunc Picker() const { return FPicker; }
  void SetPicker(TProductPickFunc APicker) { FPicker = std::move(APicker); }
  TProductConfirmFunc Confirm() const { return FConfirm; }
  void SetConfirm(TProductConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }

  QLineEdit* ProductEdit() const { return edtProduct; }
  QPushButton* PickButton() const { return btnPick; }
  TAppNumberEdit* QuantityEdit() const { return edtQuantity; }
  TAppComboBox* UnitCombo() const { return cbUnit; }
  TAppNumberEdit* PriceEdit() const { return edtPrice; }
  TAppLabel* InfoLabel() const { return lblInfo; }
  QPushButton* SaveButton() const { return btnSave; }
  QPushButton* CancelButton() const { return btnCancel; }

  // The control focused when the window is shown.
  QWidget* InitialControl() override;

protected:

private:
  void BuildBody();
  void BuildFooter();
  void LoadControls();
  void LoadUnits(const QString& AWantedUnit);
  void UnitChanged();
  // The stored line's signed quantity when it is of the chosen item, else 0.
  Currency OldQuantity() const;

  TProductRepository* FRepository;
  TCompany FCompany;
  TStockDocument FDocument;
  TStockLine FLine;
  TProduct FChosen;
  bool FCanEdit;
  QString FUserName;
  bool FWasSaved = false;
  Currency FFactor = Currency::FromInt(1);
  bool FLoadingUnits = false;
  TProductPickFunc FPicker;
  TProductConfirmFunc FConfirm;
  bool FCheckReservations;
  int32_t FReservedProductId = 0;
  Currency FReservedForOthers;

  QLineEdit* edtProduct = nullptr;
  QPushButton* btnPick = nullptr;
  TAppNumberEdit* edtQuantity = nullptr;
  TAppComboBox* cbUnit = nullptr;
  TAppNumberEdit* edtPrice = nullptr;
  TAppLabel* lblInfo = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;
};
