// The composition and units tabs of the product editor: each command stores at once through the
// repository and the list is read back after it, so the grids show what is stored.
#include "stock_ui/uProductForm.h"

#include "common/uFormat.h"
#include "stock/uProductRepository.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridGrouping.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

QVariant AmountCell(Currency AValue) { return QVariant::fromValue(AValue); }

}  // namespace

bool TfrmProduct::IsPlainEnter(int AKey, Qt::KeyboardModifiers AModifiers) {
  return (AKey == Qt::Key_Return || AKey == Qt::Key_Enter) &&
         !(AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

// ---------------------------------------------------------------------------------------------------------
// Composition

void TfrmProduct::BuildComponentsTab() {
  FComponentsTab = AddGroup(FTabs, FProduct.Kind == pkSet ? QStringLiteral("Skład zestawu")
                                                          : QStringLiteral("Receptura (kompletacja)"),
                            ldVertical);
  FComponentsTab->setObjectName(QStringLiteral("tabComponents"));
  TAppLayoutGroup* buttons = AddPanel(FComponentsTab, ldHorizontal);
  buttons->SetWrapItems(true);
  FAddComponent = AddButton(buttons, QStringLiteral("Dodaj"), aiAdd, [this] { AddComponent(); }, 0);
  FAddComponent->setObjectName(QStringLiteral("btnAddComponent"));
  FEditComponent = AddButton(buttons, QStringLiteral("Edytuj"), aiEdit, [this] { EditComponent(); }, 0);
  FEditComponent->setObjectName(QStringLiteral("btnEditComponent"));
  FDeleteComponent = AddButton(buttons, QStringLiteral("Usuń"), aiDelete, [this] { DeleteComponent(); }, 0);
  FDeleteComponent->setObjectName(QStringLiteral("btnDeleteComponent"));
  FMoveUp = AddButton(buttons, QStringLiteral("W górę"), aiPrior, [this] { MoveComponent(-1); }, 0);
  FMoveUp->setObjectName(QStringLiteral("btnMoveUp"));
  FMoveDown = AddButton(buttons, QStringLiteral("W dół"), aiNext, [this] { MoveComponent(1); }, 0);
  FMoveDown->setObjectName(QStringLiteral("btnMoveDown"));

  FComponentsView = AddList(FComponentsTab, QStringLiteral("Components"), 220);
  AddGridColumn(FComponentsView, QStringLiteral("Lp."), gvInteger, 40);
  AddGridColumn(FComponentsView, QStringLiteral("Kod"), gvString, 100);
  AddGridColumn(FComponentsView, QStringLiteral("Nazwa"), gvString, 200);
  AddGridColumn(FComponentsView, QStringLiteral("Rodzaj"), gvString, 70);
  SetGridColumnFormat(AddGridColumn(FComponentsView, QStringLiteral("Ilość"), gvCurrency, 80), QStringLiteral(",0.####"));
  AddGridColumn(FComponentsView, QStringLiteral("J.m."), gvString, 50);
  AddGridColumn(FComponentsView, QStringLiteral("VAT"), gvString, 50);
  SetGridColumnFormat(AddGridColumn(FComponentsView, QStringLiteral("Cena netto"), gvCurrency, 90), QStringLiteral(",0.00"));
  SetGridColumnFormat(AddGridColumn(FComponentsView, QStringLiteral("Wartość"), gvCurrency, 90), QStringLiteral(",0.00"));
  SetGridColumnFormat(AddGridColumn(FComponentsView, QStringLiteral("Koszt"), gvCurrency, 90), QStringLiteral(",0.00##"));
  const bool showStock = CanViewStock(FAccess);
  TAppGridColumn* stock = AddGridColumn(FComponentsView, QStringLiteral("Stan"), gvCurrency, 80, !showStock);
  SetGridColumnFormat(stock, QStringLiteral(",0.####"));
  if (!showStock) stock->SetVisibleForCustomization(false);
  // Quantities and stocks of different components do not add up.
  TAppGridGrouping::ExcludeFromSummary(FComponentsView->ColumnAtPosition(colCompQuantity));
  TAppGridGrouping::ExcludeFromSummary(stock);
  FComponentsView->OnCellDblClick = [this](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                           Qt::KeyboardModifiers) {
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    EditComponent();
    return true;
  };
  FComponentsView->OnKeyDown = [this](TAppGridView*, int AKey, Qt::KeyboardModifiers AModifiers) {
    if (!IsPlainEnter(AKey, AModifiers)) return false;
    EditComponent();
    return true;
  };
  connect(FComponentsView->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { UpdateComponentButtons(); });

  FComponentsInfo = AddLabel(FComponentsTab, QString(), true);
  FComponentsInfo->setObjectName(QStringLiteral("lblComponentsInfo"));
  FComponentsTab->SetLayoutVisible(FProduct.Kind != pkService);
}

int TfrmProduct::SelectedComponentIndex() const {
  const int record = FComponentsView->FocusedRecordIndex();
  return record >= 0 && record < FComponents.size() ? record : -1;
}

void TfrmProduct::LoadComponents(int32_t ASelectId) {
  const int focused = SelectedComponentIndex();
  const int32_t select = ASelectId != 0 ? ASelectId : focused >= 0 ? FComponents[focused].Id : 0;
  FComponents = FProduct.Id != 0 ? FRepository->GetComponents(FProduct.Id) : TProductComponents();
  FProduct.Components = FComponents;
  FProduct.ComponentCount = static_cast<int32_t>(FComponents.size());

  FComponentsView->BeginUpdate();
  SetGridRowCount(FComponentsView, static_cast<int>(FComponents.size()));
  for (int row = 0; row < FComponents.size(); ++row) {
    const TProductComponent& component = FComponents[row];
    const bool goods = IsGoodsKind(component.Kind);
    FComponentsView->SetValue(row, colCompId, component.Id);
    FComponentsView->SetValue(row, colCompPosition, component.Position);
    FComponentsView->SetValue(row, colCompCode, component.Code);
    FComponentsView->SetValue(row, colCompName, component.Name);
    FComponentsView->SetValue(row, colCompKind, ProductKindText(component.Kind));
    FComponentsView->SetValue(row, colCompQuantity, AmountCell(component.Quantity));
    FComponentsView->SetValue(row, colCompUnit, component.UnitName);
    FComponentsView->SetValue(row, colCompVat, VatRateText(component.VatRate));
    FComponentsView->SetValue(row, colCompNetPrice, AmountCell(component.NetPrice));
    FComponentsView->SetValue(row, colCompValue, AmountCell(ComponentNetValue(component)));
    FComponentsView->SetValue(row, colCompCost, goods ? AmountCell(ComponentPurchaseValue(component)) : QVariant());
    FComponentsView->SetValue(row, colCompStock, goods ? AmountCell(component.Stock) : QVariant());
  }
  FComponentsView->EndUpdate();
  if (!FComponents.isEmpty() && !(select > 0 && LocateGridKey(FComponentsView, select, colCompId)))
    FComponentsView->FocusRecord(0);

  QString text;
  const int count = static_cast<int>(FComponents.size());
  if (FProduct.Id == 0)
    text = QStringLiteral("Składniki dodaje się do zapisanej pozycji - przy „Dodaj” program zaproponuje zapis.");
  else if (count == 0 && FProduct.Kind == pkSet)
    text = QStringLiteral("Zestaw nie ma składników - dodaj towary i usługi, które go tworzą.");
  else if (count == 0)
    text = QStringLiteral("Towar bez receptury - dodaj składniki, aby kompletować go z innych towarów.");
  else if (FProduct.Kind == pkSet)
    text = Format(QStringLiteral("Składników: %d. Wartość składników: %s netto. Dostępne pełne zestawy (stany składników "
                                 "towarowych): %s."),
                  count, MoneyText(ComponentsNetValue(FComponents)), QuantityText(AssemblableQuantity(FProduct)));
  else
    text = Format(QStringLiteral("Składników: %d. Koszt składników na 1 %s: %s - po kompletacji staje się ceną zakupu "
                                 "towaru."),
                  count, FProduct.UnitName, MoneyText(ComponentsPurchaseCost(FComponents)));
  FComponentsInfo->SetText(text);
  UpdateComponentButtons();
  UpdatePriceInfo();
}

void TfrmProduct::UpdateComponentButtons() {
  if (!FComponentsView) return;
  const int index = SelectedComponentIndex();
  const bool focused = index >= 0;
  SetControlEnabled(FAddComponent, FCanEdit);
  SetControlEnabled(FEditComponent, focused);
  SetControlEnabled(FDeleteComponent, FCanEdit && focused);
  SetControlEnabled(FMoveUp, FCanEdit && focused && index > 0);
  SetControlEnabled(FMoveDown, FCanEdit && focused && index < FComponents.size() - 1);
}

bool TfrmProduct::AddComponent() {
  if (!FCanEdit || FProduct.Kind == pkService || !EnsureSaved(QStringLiteral("składniki"))) return false;
  TProductComponent component;
  component.ProductId = FProduct.Id;
  component.Quantity = Currency::FromInt(1);
  if (!FComponentEditor || !FComponentEditor(component)) return false;
  LoadComponents(component.Id);
  SetStatus(Format(QStringLiteral("Dodano składnik %s."), component.Name), false);
  return true;
}

bool TfrmProduct::EditComponent() {
  const int index = SelectedComponentIndex();
  if (index < 0) return false;
  TProductComponent component = FComponents[index];
  if (!FComponentEditor || !FComponentEditor(component)) return false;
  LoadComponents(component.Id);
  SetStatus(Format(QStringLiteral("Zapisano składnik %s."), component.Name), false);
  return true;
}

bool TfrmProduct::DeleteComponent() {
  const int index = SelectedComponentIndex();
  if (!FCanEdit || index < 0) return false;
  const TProductComponent component = FComponents[index];
  if (!FConfirm || !FConfirm(Format(QStringLiteral("Usunąć składnik %s ze składu?"), component.Name))) return false;
  if (!RunProductCommand(*this, [&] { FRepository->DeleteComponent(component.Id); })) return false;
  LoadComponents(0);
  SetStatus(Format(QStringLiteral("Usunięto składnik %s."), component.Name), false);
  return true;
}

bool TfrmProduct::MoveComponent(int ADelta) {
  const int index = SelectedComponentIndex();
  if (!FCanEdit || index < 0) return false;
  const int32_t id = FComponents[index].Id;
  if (!RunProductCommand(*this, [&] { FRepository->MoveComponent(id, ADelta); })) return false;
  LoadComponents(id);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Units

void TfrmProduct::BuildUnitsTab() {
  FUnitsTab = AddGroup(FTabs, QStringLiteral("Jednostki"), ldVertical);
  FUnitsTab->setObjectName(QStringLiteral("tabUnits"));
  FUnitsView = AddList(FUnitsTab, QStringLiteral("Units"), 160);
  AddGridColumn(FUnitsView, QStringLiteral("Lp."), gvInteger, 40);
  AddGridColumn(FUnitsView, QStringLiteral("Jednostka"), gvString, 120);
  TAppGridColumn* factor = AddGridColumn(FUnitsView, QStringLiteral("Przelicznik"), gvCurrency, 100);
  SetGridColumnFormat(factor, QStringLiteral(",0.####"));
  TAppGridGrouping::ExcludeFromSummary(factor);
  AddGridColumn(FUnitsView, QStringLiteral("Opis"), gvString, 220);
  AddGridColumn(FUnitsView, QStringLiteral("GTIN"), gvString, 140);
  connect(FUnitsView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UnitFocused(); });

  TAppLayoutGroup* boxes = AddPanel(FUnitsTab, ldHorizontal);
  boxes->SetWrapItems(true);
  FUnitName = AddText(boxes, QStringLiteral("Jednostka:"), 20, 100);
  FUnitName->setObjectName(QStringLiteral("edUnitName"));
  FUnitFactor = AddNumber(boxes, QStringLiteral("Przelicznik (jedn. podst.):"), 4, 110);
  FUnitFactor->setObjectName(QStringLiteral("edUnitFactor"));
  FUnitGtin = AddText(boxes, QStringLiteral("GTIN:"), 20, 140);
  FUnitGtin->setObjectName(QStringLiteral("edUnitGtin"));

  TAppLayoutGroup* buttons = AddPanel(FUnitsTab, ldHorizontal);
  buttons->SetWrapItems(true);
  FAddUnit = AddButton(buttons, QStringLiteral("Dodaj jednostkę"), aiAdd, [this] { AddUnit(); }, 0);
  FAddUnit->setObjectName(QStringLiteral("btnAddUnit"));
  FUpdateUnit = AddButton(buttons, QStringLiteral("Zapisz zmiany"), aiSave, [this] { UpdateUnit(); }, 0);
  FUpdateUnit->setObjectName(QStringLiteral("btnUpdateUnit"));
  FDeleteUnit = AddButton(buttons, QStringLiteral("Usuń"), aiDelete, [this] { DeleteUnit(); }, 0);
  FDeleteUnit->setObjectName(QStringLiteral("btnDeleteUnit"));

  FUnitsInfo = AddLabel(FUnitsTab, QString(), true);
  FUnitsInfo->setObjectName(QStringLiteral("lblUnitsInfo"));
  FUnitsTab->SetLayoutVisible(FProduct.Kind != pkSet);
}

int TfrmProduct::SelectedUnitIndex() const {
  const int record = FUnitsView->FocusedRecordIndex();
  return record >= 0 && record < FUnits.size() ? record : -1;
}

bool TfrmProduct::SelectUnit(int32_t AId) {
  const bool found = AId > 0 && IndexOfProductUnit(FUnits, AId) >= 0 && LocateGridKey(FUnitsView, AId, colUnitId);
  UnitFocused();
  return found;
}

void TfrmProduct::LoadUnits(int32_t ASelectId) {
  const int focused = SelectedUnitIndex();
  const int32_t select = ASelectId != 0 ? ASelectId : focused >= 0 ? FUnits[focused].Id : 0;
  FUnits = FProduct.Id != 0 ? FRepository->GetUnits(FProduct.Id) : TProductUnits();
  FProduct.Units = FUnits;

  FUnitsView->BeginUpdate();
  SetGridRowCount(FUnitsView, static_cast<int>(FUnits.size()));
  for (int row = 0; row < FUnits.size(); ++row) {
    const TProductUnit& unit = FUnits[row];
    FUnitsView->SetValue(row, colUnitId, unit.Id);
    FUnitsView->SetValue(row, colUnitPosition, unit.Position);
    FUnitsView->SetValue(row, colUnitName, unit.Name);
    FUnitsView->SetValue(row, colUnitFactor, AmountCell(unit.Factor));
    FUnitsView->SetValue(row, colUnitDescription,
                         Format(QStringLiteral("1 %s = %s %s"), unit.Name, QuantityText(unit.Factor), FProduct.UnitName));
    FUnitsView->SetValue(row, colUnitGtin, unit.Gtin);
  }
  FUnitsView->EndUpdate();
  if (!FUnits.isEmpty() && !SelectUnit(select)) FUnitsView->FocusRecord(0);

  FUnitsInfo->SetText(
      FProduct.Id != 0
          ? Format(QStringLiteral("Stan, ceny w kartotece i wycena - w jednostce podstawowej (%s). Jednostkę alternatywną "
                                  "(np. karton, paleta) wybiera się w pozycjach dokumentów magazynowych, zamówień i faktur "
                                  "- ilość i cena przeliczają się przelicznikiem; GTIN jednostki rozpoznaje czytnik "
                                  "kodów."),
                   FProduct.UnitName)
          : QStringLiteral("Jednostki dodaje się do zapisanej pozycji - przy „Dodaj jednostkę” program zaproponuje zapis."));
  UnitFocused();
}

// The focused unit's values into the boxes; with no unit focused the boxes keep what is typed.
void TfrmProduct::UnitFocused() {
  if (const int index = SelectedUnitIndex(); index >= 0) {
    const TProductUnit& unit = FUnits[index];
    FUnitName->setText(unit.Name);
    FUnitFactor->SetValue(unit.Factor);
    FUnitGtin->setText(unit.Gtin);
  }
  UpdateUnitButtons();
}

void TfrmProduct::UpdateUnitButtons() {
  if (!FUnitsView) return;
  const bool focused = SelectedUnitIndex() >= 0;
  for (QWidget* control : std::initializer_list<QWidget*>{FUnitName, FUnitFactor, FUnitGtin, FAddUnit})
    SetControlEnabled(control, FCanEdit);
  SetControlEnabled(FUpdateUnit, FCanEdit && focused);
  SetControlEnabled(FDeleteUnit, FCanEdit && focused);
}

bool TfrmProduct::StoreUnit(int32_t AId) {
  FUnitFactor->Commit();
  TProductUnit unit;
  unit.Id = AId;
  unit.ProductId = FProduct.Id;
  unit.Name = FUnitName->text();
  unit.Factor = FUnitFactor->Value().Round(4, rndHalfAwayFromZero);
  unit.Gtin = FUnitGtin->text();
  // Checked against the item as edited now: its base unit and GTIN as typed, its units as stored.
  TProduct edited = FProduct;
  edited.UnitName = FUnit->text();
  edited.Gtin = FGtin->text();
  edited.Units = FUnits;
  if (const QString message = ValidateProductUnit(edited, unit); !message.isEmpty()) {
    SetStatus(message, true);
    QWidget* box = FUnitName;
    if (!NormalizeSpaces(unit.Name).isEmpty() && message.startsWith(QStringLiteral("Przelicznik")))
      box = FUnitFactor;
    else if (message.startsWith(QStringLiteral("GTIN")))
      box = FUnitGtin;
    FocusControl(box);
    return false;
  }
  if (!RunProductCommand(*this, [&] { FRepository->SaveUnit(unit); })) return false;
  LoadUnits(unit.Id);
  SetStatus(Format(QStringLiteral("Zapisano jednostkę %s (1 %s = %s %s)."), unit.Name, unit.Name,
                   QuantityText(unit.Factor), FProduct.UnitName),
            false);
  return true;
}

bool TfrmProduct::AddUnit() {
  if (!FCanEdit || FProduct.Kind == pkSet || !EnsureSaved(QStringLiteral("jednostki"))) return false;
  return StoreUnit(0);
}

bool TfrmProduct::UpdateUnit() {
  const int index = SelectedUnitIndex();
  if (!FCanEdit || index < 0) return false;
  return StoreUnit(FUnits[index].Id);
}

bool TfrmProduct::DeleteUnit() {
  const int index = SelectedUnitIndex();
  if (!FCanEdit || index < 0) return false;
  const TProductUnit unit = FUnits[index];
  if (!FConfirm ||
      !FConfirm(Format(QStringLiteral("Usunąć jednostkę %s (1 %s = %s %s)? Zapisane dokumenty zachowają swoją jednostkę."),
                       unit.Name, unit.Name, QuantityText(unit.Factor), FProduct.UnitName)))
    return false;
  if (!RunProductCommand(*this, [&] { FRepository->DeleteUnit(unit.Id); })) return false;
  LoadUnits(0);
  SetStatus(Format(QStringLiteral("Usunięto jednostkę %s."), unit.Name), false);
  return true;
}
