#pragma once
// The small editor of one component of a set or of a goods recipe: the component item, chosen with the
// product picker, and its quantity per one unit of the owner. The component is stored at once through
// the product repository.
#include "firms/uCompany.h"
#include "stock/uProduct.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

class QLineEdit;
class QPushButton;
class TProductRepository;

class TfrmProductComponent : public TAppCodeForm {
  Q_OBJECT
public:
  // The repository is lent; raises EArgumentNilException without it. AParent is the owner as last saved;
  // a new component has Id 0 and the owner's id.
  TfrmProductComponent(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                       const TProduct& AParent, const TProductComponent& AComponent, bool ACanEdit);
  ~TfrmProductComponent() override;

  // Runs the window modally with the product picker (stock shown when AShowStock, the owner left out);
  // true when the component was stored, AComponent then the component as stored.
  static bool Execute(TProductRepository* ARepository, const TCompany& ACompany, const TProduct& AParent,
                      TProductComponent& AComponent, bool ACanEdit, bool AShowStock);

  bool PickProduct();
  bool Save();

  const TProductComponent& Component() const { return FComponent; }
  const TProduct& Chosen() const { return FChosen; }
  bool WasSaved() const { return FWasSaved; }
  QLineEdit* ProductText() const { return FProductText; }
  QPushButton* PickButton() const { return FPickButton; }
  TAppNumberEdit* QuantityEdit() const { return FQuantity; }
  TAppLabel* UnitLabel() const { return FUnit; }
  TAppLabel* InfoLabel() const { return FInfo; }
  QPushButton* SaveButton() const { return FSaveButton; }
  QPushButton* CancelButton() const { return FCancelButton; }

  const TProductPickFunc& Picker() const { return FPicker; }
  void SetPicker(TProductPickFunc APicker) { FPicker = std::move(APicker); }


protected:
  QWidget* InitialControl() override;

private:
  void ShowChosen();
  void FocusFieldToFix();

  TProductRepository* FRepository;
  TCompany FCompany;
  TProduct FParent;
  TProductComponent FComponent;
  TProduct FChosen;
  bool FCanEdit;
  bool FWasSaved = false;
  TProductPickFunc FPicker;

  QLineEdit* FProductText = nullptr;
  QPushButton* FPickButton = nullptr;
  TAppNumberEdit* FQuantity = nullptr;
  TAppLabel* FUnit = nullptr;
  TAppLabel* FInfo = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FCancelButton = nullptr;
};
