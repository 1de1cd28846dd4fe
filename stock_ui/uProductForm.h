#pragma once
// The editor of one catalogue item (goods, a service or a set): its data, sale prices with VAT, purchase
// price and invoice markings, the composition of a set or the recipe of goods, the alternative units,
// and the stock and movements of goods. The item is saved through the product repository; components
// and units are stored at once by their own commands (uProductFormLists.cpp), independently of "Zapisz".
#include "firms/uCompany.h"
#include "stock/uProduct.h"
#include "stock/uProductAccess.h"
#include "stock/uProductValidation.h"
#include "stock/uStockDocument.h"
#include "stock_ui/uStockUiTypes.h"
#include "ui/uAppCodeForm.h"

#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TAppComboBox;
class TProductRepository;
template <class TRecord>
class TAppGridColumns;

// Runs a repository command of a catalogue window: an EProductError or ECompanyError becomes the
// window's status in the error colour and the answer false; any other error passes on.
template <typename TProc>
bool RunProductCommand(TAppCodeForm& AForm, TProc AProc) {
  try {
    AProc();
  } catch (const EProductError& AError) {
    AForm.SetStatus(AError.Message(), true);
    return false;
  } catch (const ECompanyError& AError) {
    AForm.SetStatus(AError.Message(), true);
    return false;
  }
  return true;
}

// Edits a component in place; true when it was stored (the component coming back as stored).
using TProductComponentEditorFunc = std::function<bool(TProductComponent& AComponent)>;

class TfrmProduct : public TAppCodeForm {
  Q_OBJECT
public:
  // Columns of the movements, components and units lists by creation position.
  enum {
    colMoveId, colMoveDate, colMoveNumber, colMoveKind, colMoveIncome, colMoveOutcome, colMoveBalance, colMovePrice,
    colMoveInvoice, colMoveDescription, colMoveWarehouse
  };
  enum {
    colCompId, colCompPosition, colCompCode, colCompName, colCompKind, colCompQuantity, colCompUnit, colCompVat,
    colCompNetPrice, colCompValue, colCompCost, colCompStock
  };
  enum { colUnitId, colUnitPosition, colUnitName, colUnitFactor, colUnitDescription, colUnitGtin };

  // The repository is lent; raises EArgumentNilException without it. A new item has Id 0.
  TfrmProduct(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany, const TProduct& AProduct,
              const TProductAccess& AAccess);
  ~TfrmProduct() override;

  // Runs the editor modally; true when the item was saved at least once while it was open (also when it
  // was then left with "Anuluj"), AProduct then the item as last saved.
  static bool Execute(TProductRepository* ARepository, const TCompany& ACompany, TProduct& AProduct,
                      const TProductAccess& AAccess);

  // The item with the boxes' values, normalised.
  TProduct EditedProduct() const;
  // Validates and saves; failures go to the status line with the focus on the field to fix.
  bool Save();
  // True for a saved item; an unsaved one is saved after the question, AWhat naming what needs it
  // ("składniki", "jednostki").
  bool EnsureSaved(const QString& AWhat);
  // The set's net price from its components' values.
  void PriceFromComponents();
  void LoadMovements();
  // Brings the field's tab to the front when it is shown and focuses its box.
  void FocusField(TProductField AField);
  QWidget* FieldControl(TProductField AField) const;

  // Composition (sets and goods recipes).
  void LoadComponents(int32_t ASelectId);
  int SelectedComponentIndex() const;
  bool AddComponent();
  bool EditComponent();
  bool DeleteComponent();
  bool MoveComponent(int ADelta);
  // Alternative units (goods and services).
  void LoadUnits(int32_t ASelectId);
  int SelectedUnitIndex() const;
  bool SelectUnit(int32_t AId);
  bool AddUnit();
  bool UpdateUnit();
  bool DeleteUnit();

  const TProduct& Product() const { return FProduct; }
  bool WasSaved() const { return FWasSaved; }
  bool CanEdit() const { return FCanEdit; }
  const TProductUnits& Units() const { return FUnits; }
  const TProductComponents& Components() const { return FComponents; }
  const TStockMovements& Movements() const { return FMovements; }
  QString PriceInfoText() const;
  QString StockInfoText() const;

  // Controls, for automation.
  TAppLayoutGroup* Tabs() const { return FTabs; }
  TAppLayoutGroup* DataTab() const { return FDataTab; }
  TAppLayoutGroup* PricesTab() const { return FPricesTab; }
  TAppLayoutGroup* ComponentsTab() const { return FComponentsTab; }
  TAppLayoutGroup* UnitsTab() const { return FUnitsTab; }
  TAppLayoutGroup* StockTab() const { return FStockTab; }
  TAppLabel* KindInfoLabel() const { return FKindInfo; }
  QLineEdit* CodeEdit() const { return FCode; }
  QLineEdit* NameEdit() const { return FName; }
  QLineEdit* UnitEdit() const { return FUnit; }
  TAppComboBox* GroupCombo() const { return FGroup; }
  QCheckBox* ActiveCheck() const { return FActive; }
  TAppMemo* DescriptionMemo() const { return FDescription; }
  TAppComboBox* VatCombo() const { return FVat; }
  TAppNumberEdit* NetEdit() const { return FNet; }
  TAppNumberEdit* GrossEdit() const { return FGross; }
  QCheckBox* FromGrossCheck() const { return FFromGross; }
  QPushButton* PriceFromComponentsButton() const { return FPriceFromComponents; }
  TAppLabel* PriceInfoLabel() const { return FPriceInfo; }
  TAppNumberEdit* PurchasePriceEdit() const { return FPurchasePrice; }
  TAppComboBox* GtuCombo() const { return FGtu; }
  QLineEdit* PkwiuEdit() const { return FPkwiu; }
  QLineEdit* CnEdit() const { return FCn; }
  QLineEdit* GtinEdit() const { return FGtin; }
  TAppNumberEdit* MinStockEdit() const { return FMinStock; }
  TAppLabel* StockInfoLabel() const { return FStockInfo; }
  QCheckBox* TrackBatchesCheck() const { return FTrackBatches; }
  TAppGridView* MovementsView() const { return FMovementsView; }
  TAppGridView* ComponentsView() const { return FComponentsView; }
  TAppLabel* ComponentsInfoLabel() const { return FComponentsInfo; }
  QPushButton* AddComponentButton() const { return FAddComponent; }
  QPushButton* EditComponentButton() const { return FEditComponent; }
  QPushButton* DeleteComponentButton() const { return FDeleteComponent; }
  QPushButton* MoveUpButton() const { return FMoveUp; }
  QPushButton* MoveDownButton() const { return FMoveDown; }
  TAppGridView* UnitsView() const { return FUnitsView; }
  QLineEdit* UnitNameEdit() const { return FUnitName; }
  TAppNumberEdit* UnitFactorEdit() const { return FUnitFactor; }
  QLineEdit* UnitGtinEdit() const { return FUnitGtin; }
  QPushButton* AddUnitButton() const { return FAddUnit; }
  QPushButton* UpdateUnitButton() const { return FUpdateUnit; }
  QPushButton* DeleteUnitButton() const { return FDeleteUnit; }
  TAppLabel* UnitsInfoLabel() const { return FUnitsInfo; }
  QPushButton* SaveButton() const { return FSaveButton; }
  QPushButton* CancelButton() const { return FCancelButton; }

  // Collaborator slots.
  const TProductComponentEditorFunc& ComponentEditor() const { return FComponentEditor; }
  void SetComponentEditor(TProductComponentEditorFunc AEditor) { FComponentEditor = std::move(AEditor); }
  const TProductConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TProductConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }
  const TProductConfirmFunc& ConfirmSave() const { return FConfirmSave; }
  void SetConfirmSave(TProductConfirmFunc AConfirm) { FConfirmSave = std::move(AConfirm); }


protected:
  QWidget* InitialControl() override;

private:
  // uProductForm.cpp
  void BuildDataTab();
  void BuildPricesTab();
  void BuildStockTab();
  void BuildFooter();
  void ShowProduct();
  void ShowPrices(Currency ANet, Currency AGross, bool AFromGross);
  void ApplyEditRight();
  void UpdateTitle();
  void UpdatePriceInfo();
  // The VAT code at the selected position; empty when nothing is selected.
  QString SelectedVatRate() const;
  void NetChanged();
  void GrossChanged();
  void VatChanged();
  // Takes in what is typed in the number boxes.
  void CommitNumbers();
  bool IsShownStockTab() const;
  // A list of the tab taking its spare height, named "grd" and "tv" + AName, with the hidden "Id" column.
  TAppGridView* AddList(TAppLayoutGroup* ATab, const QString& AName, int AHeight);
  // uProductFormLists.cpp
  void BuildComponentsTab();
  void BuildUnitsTab();
  void UpdateComponentButtons();
  void UpdateUnitButtons();
  void UnitFocused();
  bool StoreUnit(int32_t AId);
  static bool IsPlainEnter(int AKey, Qt::KeyboardModifiers AModifiers);

  TProductRepository* FRepository;
  TCompany FCompany;
  TProduct FProduct;
  TProductAccess FAccess;
  bool FCanEdit;
  bool FWasSaved = false;
  bool FUpdatingPrices = false;
  bool FUsesWarehouses = false;
  TProductComponents FComponents;
  TStockMovements FMovements;
  TProductUnits FUnits;
  TProductComponentEditorFunc FComponentEditor;
  TProductConfirmFunc FConfirm;
  TProductConfirmFunc FConfirmSave;

  TAppLayoutGroup* FTabs = nullptr;
  TAppLayoutGroup* FDataTab = nullptr;
  TAppLayoutGroup* FPricesTab = nullptr;
  TAppLayoutGroup* FComponentsTab = nullptr;
  TAppLayoutGroup* FUnitsTab = nullptr;
  TAppLayoutGroup* FStockTab = nullptr;
  TAppLabel* FKindInfo = nullptr;
  QLineEdit* FCode = nullptr;
  QLineEdit* FName = nullptr;
  QLineEdit* FUnit = nullptr;
  TAppComboBox* FGroup = nullptr;
  QCheckBox* FActive = nullptr;
  TAppMemo* FDescription = nullptr;
  TAppComboBox* FVat = nullptr;
  TAppNumberEdit* FNet = nullptr;
  TAppNumberEdit* FGross = nullptr;
  QCheckBox* FFromGross = nullptr;
  QPushButton* FPriceFromComponents = nullptr;
  TAppLabel* FPriceInfo = nullptr;
  TAppNumberEdit* FPurchasePrice = nullptr;
  TAppComboBox* FGtu = nullptr;
  QLineEdit* FPkwiu = nullptr;
  QLineEdit* FCn = nullptr;
  QLineEdit* FGtin = nullptr;
  TAppNumberEdit* FMinStock = nullptr;
  TAppLabel* FStockInfo = nullptr;
  QCheckBox* FTrackBatches = nullptr;
  TAppGridView* FMovementsView = nullptr;
  std::unique_ptr<TAppGridColumns<TStockMovement>> FMovementColumns;
  TAppGridView* FComponentsView = nullptr;
  std::unique_ptr<TAppGridColumns<TProductComponent>> FComponentColumns;
  TAppLabel* FComponentsInfo = nullptr;
  QPushButton* FAddComponent = nullptr;
  QPushButton* FEditComponent = nullptr;
  QPushButton* FDeleteComponent = nullptr;
  QPushButton* FMoveUp = nullptr;
  QPushButton* FMoveDown = nullptr;
  TAppGridView* FUnitsView = nullptr;
  std::unique_ptr<TAppGridColumns<TProductUnit>> FUnitColumns;
  QLineEdit* FUnitName = nullptr;
  TAppNumberEdit* FUnitFactor = nullptr;
  QLineEdit* FUnitGtin = nullptr;
  QPushButton* FAddUnit = nullptr;
  QPushButton* FUpdateUnit = nullptr;
  QPushButton* FDeleteUnit = nullptr;
  TAppLabel* FUnitsInfo = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FCancelButton = nullptr;
};
