// The composition and units tabs of the product editor: each command stores at once through the
// repository and the list is read back after it, so the grids show what is stored.
#include "stock_ui/uProductForm.h"

#include "common/uFormat.h"
#include "stock/uProductRepository.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridGrouping.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Wraps a Currency amount in a QVariant. Every currency-typed cell in both grids below goes
// through here, so they all hand the grid the same kind of value.
QVariant AmountCell(Currency AValue) { return QVariant::fromValue(AValue); }

}  // namespace

// True for Return or keypad Enter when Shift, Control and Alt are all up. Other modifiers are not
// in the mask, so the keypad modifier that Qt sets on keypad Enter does not block it. Shift+Return
// gives false, and the key is left to the grid's own handling.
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
  // The up and down buttons pass -1 and 1 as the delta. UpdateComponentButtons disables them at
  // the first and last rows.
  FMoveUp = AddButton(buttons, QStringLiteral("W górę"), aiPrior, [this] { MoveComponent(-1); }, 0);
  FMoveUp->setObjectName(QStringLiteral("btnMoveUp"));
  FMoveDown = AddButton(buttons, QStringLiteral("W dół"), aiNext, [this] { MoveComponent(1); }, 0);
  FMoveDown->setObjectName(QStringLiteral("btnMoveDown"));

  FComponentsView = AddList(FComponentsTab, QStringLiteral("Components"), 220);
  using TComponent = TProductComponent;
  // Stock visibility is read once, when the tab is built. It only sets the Hidden flag of the
  // stock column below.
  const bool showStock = CanViewStock(FAccess);
  // The columns are created in this order, so their positions match the colComp* constants.
  // ColumnAtPosition and LocateGridKey (with colCompId) depend on that match.
  FComponentColumns = std::make_unique<TAppGridColumns<TComponent>>();
  (*FComponentColumns)
      .AddKey(colCompId, [](const TComponent& C) { return QVariant(C.Id); })
      .Add(colCompPosition, {.Caption = QStringLiteral("Lp."), .Type = gvInteger, .Width = 40,
                             .Value = [](const TComponent& C) { return QVariant(C.Position); }})
      .Add(colCompCode, {.Caption = QStringLiteral("Kod"), .Width = 100,
                         .Value = [](const TComponent& C) { return QVariant(C.Code); }})
      .Add(colCompName, {.Caption = QStringLiteral("Nazwa"), .Width = 200,
                         .Value = [](const TComponent& C) { return QVariant(C.Name); }})
      .Add(colCompKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 70,
                         .Value = [](const TComponent& C) { return QVariant(ProductKindText(C.Kind)); }})
      .Add(colCompQuantity, {.Caption = QString::fromUtf8("Ilość"), .Type = gvCurrency, .Width = 80,
                             .Value = [](const TComponent& C) { return AmountCell(C.Quantity); },
                             .Format = QStringLiteral(",0.####")})
      .Add(colCompUnit, {.Caption = QStringLiteral("J.m."), .Width = 50,
                         .Value = [](const TComponent& C) { return QVariant(C.UnitName); }})
      .Add(colCompVat, {.Caption = QStringLiteral("VAT"), .Width = 50,
                        .Value = [](const TComponent& C) { return QVariant(VatRateText(C.VatRate)); }})
      .Add(colCompNetPrice, {.Caption = QStringLiteral("Cena netto"), .Type = gvCurrency, .Width = 90,
                             .Value = [](const TComponent& C) { return AmountCell(C.NetPrice); },
                             .Format = QStringLiteral(",0.00")})
      .Add(colCompValue, {.Caption = QString::fromUtf8("Wartość"), .Type = gvCurrency, .Width = 90,
                          .Value = [](const TComponent& C) { return AmountCell(ComponentNetValue(C)); },
                          .Format = QStringLiteral(",0.00")})
      .Add(colCompCost, {.Caption = QStringLiteral("Koszt"), .Type = gvCurrency, .Width = 90,
                         .Value = [](const TComponent& C) {
                           // Cost and stock are given only for goods kinds. Other kinds get a null
                           // QVariant, so their cells stay blank instead of showing zero.
                           return IsGoodsKind(C.Kind) ? AmountCell(ComponentPurchaseValue(C)) : QVariant();
                         },
                         .Format = QStringLiteral(",0.00##")})
      .Add(colCompStock, {.Caption = QStringLiteral("Stan"), .Type = gvCurrency, .Width = 80,
                          .Value = [](const TComponent& C) {
                            return IsGoodsKind(C.Kind) ? AmountCell(C.Stock) : QVariant();
                          },
                          .Format = QStringLiteral(",0.####"), .Hidden = !showStock});
  // Build must run before the ColumnAtPosition calls below, because those look up columns that
  // Build creates.
  FComponentColumns->Build(FComponentsView);
  // Quantities and stocks of different components do not add up.
  TAppGridGrouping::ExcludeFromSummary(FComponentsView->ColumnAtPosition(colCompQuantity));
  // Stock is excluded from the summary for the same reason as quantity.
  TAppGridGrouping::ExcludeFromSummary(FComponentsView->ColumnAtPosition(colCompStock));
  // Only a left-button double-click on a data row with a valid record opens the editor. Returning
  // false leaves every other click to the grid.
  FComponentsView->OnCellDblClick = [this](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                           Qt::KeyboardModifiers) {
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    EditComponent();
    return true;
  };
  // Enter is consumed even when no row is focused, because EditComponent simply returns false in
  // that case. Any other key returns false and goes to the grid.
  FComponentsView->OnKeyDown = [this](TAppGridView*, int AKey, Qt::KeyboardModifiers AModifiers) {
    if (!IsPlainEnter(AKey, AModifiers)) return false;
    EditComponent();
    return true;
  };
  connect(FComponentsView->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { UpdateComponentButtons(); });

  FComponentsInfo = AddLabel(FComponentsTab, QString(), true);
  FComponentsInfo->setObjectName(QStringLiteral("lblComponentsInfo"));
  // Visibility comes from the kind at build time only.
  FComponentsTab->SetLayoutVisible(FProduct.Kind != pkService);
}

// Maps the focused grid record to an index in FComponents. It returns -1 when nothing is focused
// or when the record lies beyond the current list.
int TfrmProduct::SelectedComponentIndex() const {
  const int record = FComponentsView->FocusedRecordIndex();
  return record >= 0 && record < FComponents.size() ? record : -1;
}

// The row to focus is chosen before FComponents is replaced: first ASelectId, then the id of the
// focused component, then 0. Example: ASelectId 0 with focused index 2 holding Id 57 gives select
// = 57, and the reload then finds 57 wherever it now sits.
void TfrmProduct::LoadComponents(int32_t ASelectId) {
  const int focused = SelectedComponentIndex();
  const int32_t select = ASelectId != 0 ? ASelectId : focused >= 0 ? FComponents[focused].Id : 0;
  // An unsaved product (Id 0) gets an empty list without a repository call.
  FComponents = FProduct.Id != 0 ? FRepository->GetComponents(FProduct.Id) : TProductComponents();
  // FProduct is kept in step with the grid. AssemblableQuantity(FProduct), used in the text below,
  // reads these components.
  FProduct.Components = FComponents;
  FProduct.ComponentCount = static_cast<int32_t>(FComponents.size());

  FComponentColumns->Fill(FComponentsView, FComponents);
  // When the wanted id is 0 or no longer present, the first row is focused instead. An empty list
  // leaves nothing focused.
  if (!FComponents.isEmpty() && !(select > 0 && LocateGridKey(FComponentsView, select, colCompId)))
    FComponentsView->FocusRecord(0);

  // The text is chosen in this order: unsaved product; empty set; empty recipe; filled set (net
  // value and how many full sets the goods stocks allow); filled recipe (purchase cost per one
  // base unit).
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
  // The buttons depend on the list size and focus, and both may have changed with the reload.
  UpdateComponentButtons();
  UpdatePriceInfo();
}

void TfrmProduct::UpdateComponentButtons() {
  // Returns early when the components tab has not been built.
  if (!FComponentsView) return;
  const int index = SelectedComponentIndex();
  const bool focused = index >= 0;
  SetControlEnabled(FAddComponent, FCanEdit);
  SetControlEnabled(FEditComponent, focused);
  SetControlEnabled(FDeleteComponent, FCanEdit && focused);
  SetControlEnabled(FMoveUp, FCanEdit && focused && index > 0);
  // Example: with 3 rows and index 2, the test is 2 < 2, so Down is disabled on the last row. With
  // an empty list, focused is already false.
  SetControlEnabled(FMoveDown, FCanEdit && focused && index < FComponents.size() - 1);
}

bool TfrmProduct::AddComponent() {
  // Refused without the edit right and for services. It also stops unless EnsureSaved passes,
  // since ProductId below is taken from FProduct.Id.
  if (!FCanEdit || FProduct.Kind == pkService || !EnsureSaved(QStringLiteral("składniki"))) return false;
  TProductComponent component;
  component.ProductId = FProduct.Id;
  // A new component starts with a quantity of 1.
  component.Quantity = Currency::FromInt(1);
  // The editor works on this record, and its Id after a successful edit is what LoadComponents
  // focuses. If the Id stays 0, the row focused before is kept.
  if (!FComponentEditor || !FComponentEditor(component)) return false;
  LoadComponents(component.Id);
  SetStatus(Format(QStringLiteral("Dodano składnik %s."), component.Name), false);
  return true;
}

// There is no edit-right check here: the editor gets a copy, so FComponents is untouched until the
// reload, and a cancelled editor changes nothing.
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
  // The component is copied because its name is used in the status after LoadComponents has
  // replaced FComponents.
  const TProductComponent component = FComponents[index];
  if (!FConfirm || !FConfirm(Format(QStringLiteral("Usunąć składnik %s ze składu?"), component.Name))) return false;
  // When the command fails, the list is not reloaded and the method returns false.
  if (!RunProductCommand(*this, [&] { FRepository->DeleteComponent(component.Id); })) return false;
  // The deleted id is gone, so the fallback to the focused id finds nothing and the first row gets
  // the focus.
  LoadComponents(0);
  SetStatus(Format(QStringLiteral("Usunięto składnik %s."), component.Name), false);
  return true;
}

bool TfrmProduct::MoveComponent(int ADelta) {
  const int index = SelectedComponentIndex();
  if (!FCanEdit || index < 0) return false;
  // The id is taken before the call, so the reload focuses the same component at its new position.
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
  using TUnit = TProductUnit;
  FUnitColumns = std::make_unique<TAppGridColumns<TUnit>>();
  (*FUnitColumns)
      .AddKey(colUnitId, [](const TUnit& U) { return QVariant(U.Id); })
      .Add(colUnitPosition, {.Caption = QStringLiteral("Lp."), .Type = gvInteger, .Width = 40,
                             .Value = [](const TUnit& U) { return QVariant(U.Position); }})
      .Add(colUnitName, {.Caption = QStringLiteral("Jednostka"), .Width = 120,
                         .Value = [](const TUnit& U) { return QVariant(U.Name); }})
      .Add(colUnitFactor, {.Caption = QStringLiteral("Przelicznik"), .Type = gvCurrency, .Width = 100,
                           .Value = [](const TUnit& U) { return AmountCell(U.Factor); },
                           .Format = QStringLiteral(",0.####")})
      .Add(colUnitDescription, {.Caption = QStringLiteral("Opis"), .Width = 220,
                                .Value = [this](const TUnit& U) {
                                  // This reads FProduct.UnitName when the cell is filled, not the
                                  // base-unit box as typed. Example: name "karton", factor 12,
                                  // base "szt" gives about "1 karton = 12 szt".
                                  return QVariant(Format(QStringLiteral("1 %s = %s %s"), U.Name, QuantityText(U.Factor),
                                                         FProduct.UnitName));
                                }})
      .Add(colUnitGtin, {.Caption = QStringLiteral("GTIN"), .Width = 140,
                         .Value = [](const TUnit& U) { return QVariant(U.Gtin); }});
  FUnitColumns->Build(FUnitsView);
  // Factors of different units do not add up, so the factor column is kept out of the summary.
  TAppGridGrouping::ExcludeFromSummary(FUnitsView->ColumnAtPosition(colUnitFactor));
  // Moving the focus copies the unit into the edit boxes below, through UnitFocused.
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
  // Sets get no units tab.
  FUnitsTab->SetLayoutVisible(FProduct.Kind != pkSet);
}

// Same mapping as SelectedComponentIndex, against FUnits.
int TfrmProduct::SelectedUnitIndex() const {
  const int record = FUnitsView->FocusedRecordIndex();
  return record >= 0 && record < FUnits.size() ? record : -1;
}

// The id must be positive and present in FUnits before the grid is searched. UnitFocused runs even
// when the id is not found, so the boxes and buttons still follow the current focus.
bool TfrmProduct::SelectUnit(int32_t AId) {
  const bool found = AId > 0 && IndexOfProductUnit(FUnits, AId) >= 0 && LocateGridKey(FUnitsView, AId, colUnitId);
  UnitFocused();
  return found;
}

void TfrmProduct::LoadUnits(int32_t ASelectId) {
  const int focused = SelectedUnitIndex();
  // The same choice of id to focus as in LoadComponents, made before FUnits is replaced.
  const int32_t select = ASelectId != 0 ? ASelectId : focused >= 0 ? FUnits[focused].Id : 0;
  FUnits = FProduct.Id != 0 ? FRepository->GetUnits(FProduct.Id) : TProductUnits();
  FProduct.Units = FUnits;

  FUnitColumns->Fill(FUnitsView, FUnits);
  // When the wanted unit is not found, row 0 is focused. An empty list leaves nothing focused.
  if (!FUnits.isEmpty() && !SelectUnit(select)) FUnitsView->FocusRecord(0);

  FUnitsInfo->SetText(
      FProduct.Id != 0
          ? Format(QStringLiteral("Stan, ceny w kartotece i wycena - w jednostce podstawowej (%s). Jednostkę alternatywną "
                                  "(np. karton, paleta) wybiera się w pozycjach dokumentów magazynowych, zamówień i faktur "
                                  "- ilość i cena przeliczają się przelicznikiem; GTIN jednostki rozpoznaje czytnik "
                                  "kodów."),
                   FProduct.UnitName)
          : QStringLiteral("Jednostki dodaje się do zapisanej pozycji - przy „Dodaj jednostkę” program zaproponuje zapis."));
  // Called again so the buttons are refreshed even when the list is empty and SelectUnit never
  // ran.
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
  // The boxes and Add need only the edit right, so a new unit can be typed with nothing focused.
  // Save and Delete also need a focused unit.
  for (QWidget* control : std::initializer_list<QWidget*>{FUnitName, FUnitFactor, FUnitGtin, FAddUnit})
    SetControlEnabled(control, FCanEdit);
  SetControlEnabled(FUpdateUnit, FCanEdit && focused);
  SetControlEnabled(FDeleteUnit, FCanEdit && focused);
}

// AId 0 stores a new unit (from AddUnit); any other value updates that unit.
bool TfrmProduct::StoreUnit(int32_t AId) {
  // Commit is called first so a number still being typed in the factor box is part of Value().
  FUnitFactor->Commit();
  TProductUnit unit;
  unit.Id = AId;
  unit.ProductId = FProduct.Id;
  unit.Name = FUnitName->text();
  // Kept to four decimal places, rounding half away from zero. Example: 2.00005 becomes 2.0001.
  unit.Factor = FUnitFactor->Value().Round(4, rndHalfAwayFromZero);
  unit.Gtin = FUnitGtin->text();
  // Checked against the item as edited now: its base unit and GTIN as typed, its units as stored.
  TProduct edited = FProduct;
  edited.UnitName = FUnit->text();
  edited.Gtin = FGtin->text();
  edited.Units = FUnits;
  // A failed check keeps the status message and moves the focus by the message's start. A factor
  // message goes to the factor box only when the name is not blank after space normalization; a
  // GTIN message goes to the GTIN box; everything else goes to the name box.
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
  // The lambda captures unit by reference, so an Id that SaveUnit gives a new unit is visible
  // below. When the save fails, nothing is reloaded.
  if (!RunProductCommand(*this, [&] { FRepository->SaveUnit(unit); })) return false;
  // If the Id is still 0, LoadUnits keeps the row focused before.
  LoadUnits(unit.Id);
  SetStatus(Format(QStringLiteral("Zapisano jednostkę %s (1 %s = %s %s)."), unit.Name, unit.Name,
                   QuantityText(unit.Factor), FProduct.UnitName),
            false);
  return true;
}

bool TfrmProduct::AddUnit() {
  // Sets have no units. EnsureSaved must pass because StoreUnit takes ProductId from FProduct.Id.
  if (!FCanEdit || FProduct.Kind == pkSet || !EnsureSaved(QStringLiteral("jednostki"))) return false;
  return StoreUnit(0);
}

bool TfrmProduct::UpdateUnit() {
  const int index = SelectedUnitIndex();
  if (!FCanEdit || index < 0) return false;
  // Stores the boxes' contents under the focused unit's id.
  return StoreUnit(FUnits[index].Id);
}

bool TfrmProduct::DeleteUnit() {
  const int index = SelectedUnitIndex();
  if (!FCanEdit || index < 0) return false;
  // The unit is copied because its name is used in the status after the reload.
  const TProductUnit unit = FUnits[index];
  if (!FConfirm ||
      !FConfirm(Format(QStringLiteral("Usunąć jednostkę %s (1 %s = %s %s)? Zapisane dokumenty zachowają swoją jednostkę."),
                       unit.Name, unit.Name, QuantityText(unit.Factor), FProduct.UnitName)))
    return false;
  if (!RunProductCommand(*this, [&] { FRepository->DeleteUnit(unit.Id); })) return false;
  // The deleted id is not found, so row 0 is focused and its values fill the boxes.
  LoadUnits(0);
  SetStatus(Format(QStringLiteral("Usunięto jednostkę %s."), unit.Name), false);
  return true;
}
