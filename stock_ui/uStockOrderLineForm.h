#pragma once
// One line of a customer (ZK) or supplier (ZD) order in a small modal window: the catalogue item, the
// quantity in one of its units and the net price per that unit. The window changes only its copy of the
// line; the order editor keeps it and saves it with the order. While the user types, the information
// line shows the item's stock, what the firm's other open orders reserve and have on order, the value and
// the shortage warning of a customer order.
#include "firms/uCompany.h"
#include "stock/uProduct.h"
#include "stock/uStockOrder.h"
#include "stock/uStockOrderRepository.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

#include <cstdint>
#include <functional>

class QLineEdit;
class QPushButton;
class TAppComboBox;

// The net price per base unit the order proposes for an item.
using TStockOrderPriceFunc = std::function<Currency(const TProduct& AProduct)>;

class TfrmStockOrderLine : public TAppCodeForm {
  Q_OBJECT
public:
  // Raises EArgumentNilException "Okno pozycji zamówienia wymaga repozytorium zamówień." without a
  // repository. AOrderId: the order left out of the reserved and ordered figures (0: none).
  TfrmStockOrderLine(QWidget* AOwner, TStockOrderRepository* AOrders, const TCompany& ACompany, TStockOrderKind AKind,
                     int32_t AOrderId, const TStockOrderLine& ALine, bool ACanEdit);
  ~TfrmStockOrderLine() override;

  // Runs the window modally; on OK ALine becomes the edited line and the answer is true.
  static bool Execute(TStockOrderRepository* AOrders, const TCompany& ACompany, TStockOrderKind AKind,
                      int32_t AOrderId, TStockOrderLine& ALine, bool ACanEdit, TStockOrderPriceFunc APriceFunc);

  // Chooses the item with a unit (empty: the base unit); false when the item is not found.
  bool SetProduct(int32_t AProductId, const QString& AUnitName);
  // Chooses a unit of the chosen item; false without an item or for a unit it lacks.
  bool SetUnit(const QString& AUnitName);
  bool PickProduct();
  // Checks the entries and writes them into the line; false with the reason in the status line.
  bool Accept();
  void UpdateInfo();

  const TProductPickFunc& Picker() const { return FPicker; }
  void SetPicker(TProductPickFunc APicker) { FPicker = std::move(APicker); }
  const TStockOrderPriceFunc& PriceFunc() const { return FPriceFunc; }
  void SetPriceFunc(TStockOrderPriceFunc AFunc) { FPriceFunc = std::move(AFunc); }

  QWidget* InitialControl() override;

  const TStockOrderLine& Line() const { return FLine; }
  const TProduct& Chosen() const { return FChosen; }
  Currency Factor() const { return FFactor; }
  QLineEdit* ProductEdit() const { return FProductText; }
  QPushButton* PickButton() const { return FPickButton; }
  TAppNumberEdit* QuantityEdit() const { return FQuantity; }
  TAppComboBox* UnitCombo() const { return FUnit; }
  TAppNumberEdit* PriceEdit() const { return FPrice; }
  TAppLabel* InfoLabel() const { return FInfo; }
  QPushButton* OkButton() const { return FOkButton; }

private:
  void BuildBody();
  void LoadUnits(const QString& AWantedUnit);
  void UnitChanged();
  // The catalogue's proposal for the chosen item, per base unit.
  Currency ProposedBasePrice() const;
  // Reads the other orders' figures of the chosen item once per item.
  void ReadQuantities();

  TStockOrderRepository* FOrders;
  TCompany FCompany;
  TStockOrderKind FKind;
  int32_t FOrderId;
  TStockOrderLine FLine;
  TProduct FChosen;
  bool FCanEdit;
  Currency FFactor = Currency::FromInt(1);
  bool FLoadingUnits = false;
  int32_t FQuantitiesOf = 0;
  Currency FReserved;
  Currency FOrdered;
  TProductPickFunc FPicker;
  TStockOrderPriceFunc FPriceFunc;

  QLineEdit* FProductText = nullptr;
  QPushButton* FPickButton = nullptr;
  TAppNumberEdit* FQuantity = nullptr;
  TAppComboBox* FUnit = nullptr;
  TAppNumberEdit* FPrice = nullptr;
  TAppLabel* FInfo = nullptr;
  QPushButton* FOkButton = nullptr;
  QPushButton* FCancelButton = nullptr;
};
