/*
 * Implements the price list editor. The constructor builds the header, two tabs and the footer,
 * then fills the grids from the working copy FList. Each command edits FList and then calls
 * LoadItems or LoadParties, which rebuild the grid rows and refresh the summary, rule editors and
 * buttons. Only Save writes through the repository and adopts the validated list. FLoading mutes
 * the selection handlers while a grid is refilled.
 */
#include "stock_ui/uPriceListForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uPriceListRepository.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"
#include "stock_ui/uProductForm.h"
#include "stock_ui/uProductPickForm.h"
#include "stock_ui/uStockPrints.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uPrintReport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <initializer_list>

namespace {

// Shared by both price columns: thousand separators, at least two decimals and up to four.
const QString KPriceFormat = QStringLiteral(",0.00##");

// Group items have ProductId 0. This choice decides the kind text, whether the price cells are
// filled and whether the rule combo is enabled.
bool IsProductItem(const TPriceListItem& AItem) { return AItem.ProductId != 0; }

}  // namespace

TfrmPriceList::TfrmPriceList(QWidget* AOwner, TPriceListRepository* APriceLists, const TCompany& ACompany,
                             const TPriceList& AList, const QString& AUserName, const QList<TStockParty>& AParties,
                             bool ACanEdit)
    : TAppCodeForm(AOwner, QString(), CompanyLine(ACompany)), FPriceLists(APriceLists), FCompany(ACompany),
      FList(AList), FUserName(AUserName), FParties(AParties), FCanEdit(ACanEdit) {
  // Checked before any widget is built, because BuildItemsTab already asks the repository's
  // products for groups.
  if (!FPriceLists) throw EArgumentNilException(QStringLiteral("Okno cennika wymaga repozytorium cenników."));
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmPriceList"));
  ShowTitle();
  BuildHeader();
  TAppLayoutGroup* tabs = AddGroup(Body(), QString(), ldTabbed);
  tabs->setObjectName(QStringLiteral("grpTabs"));
  tabs->SetAlignVert(avClient);
  BuildItemsTab(tabs);
  BuildPartiesTab(tabs);
  tabs->SetTabIndex(0);
  FSummary = AddLabel(Body(), QString(), true);
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  BuildFooter();

  // Default picker and print procedure; SetPicker and SetPrintProc can replace them after
  // construction.
  FPicker = [this](const TProductFilter& AFilter, TProduct& AProduct) {
    return TfrmProductPick::Execute(FPriceLists->Products(), FCompany, AFilter, AProduct, false, {}, {},
                                    QStringLiteral("Pozycja cennika"));
  };
  FPrintProc = [](const TPrintDocument& ADocument) { TPrintReport::ShowDocument(ADocument); };

  FName->setText(FList.Name);
  FDescription->setText(FList.Description);
  FActive->setChecked(FList.Active);
  // The delete, apply, value, rule and unassign controls are not in this list; UpdateButtons
  // enables them from FCanEdit and the focused rows.
  for (QWidget* control : std::initializer_list<QWidget*>{FName, FDescription, FActive, FAddProductButton, FGroup,
                                                          FAddGroupButton, FPartyCombo, FAssignButton})
    SetControlEnabled(control, FCanEdit);
  SetStatus(FCanEdit ? QString() : PriceListReadOnlyText, false);
  resize(TAppFont::Px(this, 900), TAppFont::Px(this, 560));
  TAppScale::ScaleForm(this);
  // Runs after every control exists, because LoadItems writes the summary and the rule editors and
  // calls UpdateButtons. Row 1 focuses the first item.
  LoadItems(1);
  LoadParties();
}

TfrmPriceList::~TfrmPriceList() = default;

bool TfrmPriceList::Execute(TPriceListRepository* APriceLists, const TCompany& ACompany, TPriceList& AList,
                            const QString& AUserName, const QList<TStockParty>& AParties, bool ACanEdit) {
  TAppSetup::Initialize();
  // Has no owner; it lives only for the modal run.
  TfrmPriceList form(nullptr, APriceLists, ACompany, AList, AUserName, AParties, ACanEdit);
  TAppModal::Execute(form);
  // FWasSaved stays true once any save has succeeded, so closing after a save still reports saved.
  if (!form.WasSaved()) return false;
  AList = form.List();
  return true;
}

QWidget* TfrmPriceList::InitialControl() {
  // In read-only mode focus goes to the first footer button, "Drukuj".
  if (!FCanEdit) return FFooterButtons.value(0);
  // A new list (Id 0) starts at the name; a stored list starts at the items grid.
  return FList.Id == 0 ? static_cast<QWidget*>(FName) : FItemsView;
}

void TfrmPriceList::ShowTitle() {
  // The caption uses FList.Name, which changes only on Save, not the text being typed.
  SetTitle(FList.Id == 0 ? QStringLiteral("Nowy cennik") : QStringLiteral("Cennik ") + FList.Name, QString());
}

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmPriceList::BuildHeader() {
  TAppLayoutGroup* row = AddPanel(Body(), ldHorizontal);
  row->setObjectName(QStringLiteral("grpHeader"));
  FName = AddText(row, QStringLiteral("Nazwa:"), MaxPriceListNameLength, 220);
  FName->setObjectName(QStringLiteral("edName"));
  FDescription = AddText(row, QStringLiteral("Opis:"), MaxPriceListDescriptionLength, 0);
  FDescription->setObjectName(QStringLiteral("edDescription"));
  FActive = AddCheck(row, QStringLiteral("Aktywny"));
  FActive->setObjectName(QStringLiteral("chkActive"));
  TAppLayoutItem::Of(FActive)->SetAlignVert(avCenter);
}

void TfrmPriceList::BuildItemsTab(TAppLayoutGroup* ATabs) {
  TAppLayoutGroup* tab = AddGroup(ATabs, QStringLiteral("Pozycje"), ldVertical);
  tab->setObjectName(QStringLiteral("tabItems"));
  TAppLayoutGroup* commands = AddPanel(tab, ldHorizontal);
  commands->setObjectName(QStringLiteral("grpItemCommands"));
  commands->SetWrapItems(true);
  commands->SetNarrowHint(true);
  FAddProductButton = AddButton(commands, QStringLiteral("Dodaj towar..."), aiAdd, [this] { AddProduct(); }, 0);
  FAddProductButton->setObjectName(QStringLiteral("btnAddProduct"));
  FGroup = AddCombo(commands, QStringLiteral("Grupa:"), FPriceLists->Products()->GetGroups(FCompany.Id), 180);
  FGroup->setObjectName(QStringLiteral("cbGroup"));
  // With no group preselected, "Dodaj grupę" on an empty choice shows the choose-a-group message.
  FGroup->setCurrentIndex(-1);
  FAddGroupButton = AddButton(commands, QStringLiteral("Dodaj grupę"), aiAdd, [this] { AddGroupItem(FGroup->currentText()); }, 0);
  FAddGroupButton->setObjectName(QStringLiteral("btnAddGroup"));
  FDeleteItemButton = AddButton(commands, QStringLiteral("Usuń pozycję"), aiDelete, [this] { DeleteItem(); }, 0);
  FDeleteItemButton->setObjectName(QStringLiteral("btnDeleteItem"));

  TAppGrid* grid = AddGrid(tab, FItemsView, 240);
  grid->setObjectName(QStringLiteral("grdItems"));
  FItemsView->setObjectName(QStringLiteral("tvItems"));
  using TRow = TPriceListItemRow;
  using TCell = TAppGridCell;
  FItemColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FItemColumns)
      .Add(colNumber, {.Caption = QStringLiteral("Nr"), .Kind = gckKey,
                       .Write = [](const TRow& R, TCell& C) { C.Integer(R.Number); }})
      .Add(colItem, {.Caption = QStringLiteral("Towar / grupa"), .Width = 280,
                     .Write = [](const TRow& R, TCell& C) { C.Text(PriceListItemText(*R.Item)); }})
      .Add(colKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 80,
                     .Write = [](const TRow& R, TCell& C) {
                       C.Text(IsProductItem(*R.Item) ? QStringLiteral("towar") : QStringLiteral("grupa"));
                     }})
      .Add(colUnit, {.Caption = QStringLiteral("J.m."), .Width = 50,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Item->UnitName); }})
      .Add(colRule, {.Caption = QStringLiteral("Reguła"), .Width = 140,
                     .Write = [](const TRow& R, TCell& C) { C.Text(PriceListRuleText(*R.Item)); }})
      .Add(colCatalogPrice, {.Caption = QStringLiteral("Cena z kartoteki"), .Type = gvCurrency, .Width = 110,
                             .Format = KPriceFormat,
                             .Write = [](const TRow& R, TCell& C) {
                               // Group items leave both price cells empty.
                               if (IsProductItem(*R.Item)) C.Money(R.Item->CatalogPrice);
                               else C.Empty();
                             }})
      .Add(colListPrice, {.Caption = QStringLiteral("Cena w cenniku"), .Type = gvCurrency, .Width = 110,
                          .Format = KPriceFormat,
                          .Write = [](const TRow& R, TCell& C) {
                            // The list price is computed by PriceListItemPrice from the item's
                            // rule, so discount items also show a net price.
                            if (IsProductItem(*R.Item)) C.Money(PriceListItemPrice(*R.Item).NetPrice);
                            else C.Empty();
                          }});
  FItemColumns->Build(FItemsView);
  // Skipped while FLoading so that a refill does not rewrite the editors row by row; LoadItems
  // refreshes them once at the end.
  connect(FItemsView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (FLoading) return;
    ShowSelectedItem();
    UpdateButtons();
  });

  TAppLayoutGroup* rule = AddPanel(tab, ldHorizontal);
  rule->setObjectName(QStringLiteral("grpRule"));
  rule->SetWrapItems(true);
  rule->SetNarrowHint(true);
  // The entry order matches ruleNetPrice and ruleDiscount, which are used as combo indexes.
  FRule = AddCombo(rule, QStringLiteral("Zaznaczona pozycja:"), {QStringLiteral("Cena netto"), QStringLiteral("Rabat %")},
                   130);
  FRule->setObjectName(QStringLiteral("cbRule"));
  // Uses Currency::Decimals places, so the typed value fits the Currency the rules store.
  FValue = AddNumber(rule, QStringLiteral("Wartość:"), Currency::Decimals, 120);
  FValue->setObjectName(QStringLiteral("edValue"));
  FApplyButton = AddButton(rule, QStringLiteral("Zastosuj"), aiOk, [this] { ApplyRule(); }, 0);
  FApplyButton->setObjectName(QStringLiteral("btnApply"));
}

void TfrmPriceList::BuildPartiesTab(TAppLayoutGroup* ATabs) {
  FPartiesTab = AddGroup(ATabs, QStringLiteral("Kontrahenci"), ldVertical);
  FPartiesTab->setObjectName(QStringLiteral("tabParties"));
  TAppLayoutGroup* commands = AddPanel(FPartiesTab, ldHorizontal);
  commands->setObjectName(QStringLiteral("grpPartyCommands"));
  commands->SetWrapItems(true);
  commands->SetNarrowHint(true);
  QStringList captions;
  // Combo index equals index in FParties, which AssignParty relies on.
  for (const TStockParty& party : FParties) captions << party.Caption();
  FPartyCombo = AddSearchCombo(commands, QStringLiteral("Kontrahent:"), captions, 380);
  FPartyCombo->setObjectName(QStringLiteral("cbParty"));
  FAssignButton = AddButton(commands, QStringLiteral("Przypisz"), aiAdd, [this] { AssignParty(FPartyCombo->currentIndex()); }, 0);
  FAssignButton->setObjectName(QStringLiteral("btnAssign"));
  FUnassignButton = AddButton(commands, QStringLiteral("Usuń przypisanie"), aiDelete, [this] { UnassignParty(); }, 0);
  FUnassignButton->setObjectName(QStringLiteral("btnUnassign"));

  TAppGrid* grid = AddGrid(FPartiesTab, FPartiesView, 240);
  grid->setObjectName(QStringLiteral("grdParties"));
  FPartiesView->setObjectName(QStringLiteral("tvParties"));
  using TRow = TPriceListPartyRow;
  using TCell = TAppGridCell;
  FPartyColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FPartyColumns)
      .Add(colPartyId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                        .Write = [](const TRow& R, TCell& C) { C.Integer(R.Id); }})
      .Add(colParty, {.Caption = QStringLiteral("Kontrahent"), .Width = 420,
                      .Write = [](const TRow& R, TCell& C) { C.Text(R.Text); }});
  FPartyColumns->Build(FPartiesView);
  connect(FPartiesView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateButtons();
  });
  // The tab is hidden when the host supplied no contractors.
  FPartiesTab->SetLayoutVisible(!FParties.isEmpty());
}

void TfrmPriceList::BuildFooter() {
  QPushButton* print = AddFooterButton(QStringLiteral("Drukuj"), aiPrint, [this] { PrintPriceList(); }, mrNone);
  print->setObjectName(QStringLiteral("btnPrint"));
  if (FCanEdit) {
    QPushButton* cancel = nullptr;
    // The save button runs Save; AddSaveCancelButtons fills in FSaveButton and the cancel button.
    AddSaveCancelButtons([this] { return Save(); }, FSaveButton, cancel);
    // Same order as the footer; InitialControl takes index 0.
    FFooterButtons = {print, FSaveButton, cancel};
  } else {
    QPushButton* close = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose);
    close->setObjectName(QStringLiteral("btnClose"));
    FFooterButtons = {print, close};
  }
}

// ---------------------------------------------------------------------------------------------------------
// Grids

void TfrmPriceList::LoadItems(int ARow) {
  const int count = static_cast<int>(FList.Items.size());
  // ARow 0 keeps the focused item: a focused index of 2 gives row 3; with nothing focused the
  // index is -1, which gives row 0.
  const int row = ARow != 0 ? ARow : SelectedItemIndex() + 1;
  FItemRows.clear();
  FItemRows.reserve(count);
  // The rows point into FList.Items, so they are rebuilt on every load after the list changes.
  for (int i = 0; i < count; ++i) FItemRows.append(TPriceListItemRow{&FList.Items[i], i + 1});
  FLoading = true;
  FItemColumns->Fill(FItemsView, FItemRows);
  // A row out of range falls back to the first: row 0, or row 5 of 3 items, focuses row 1. An
  // empty list focuses nothing.
  if (count > 0) FItemsView->FocusRecord(row >= 1 && row <= count ? row - 1 : 0);
  FLoading = false;

  int products = 0;
  // Products are counted by ProductId; the rest of the items are groups.
  for (const TPriceListItem& item : FList.Items) products += IsProductItem(item) ? 1 : 0;
  const QString summary =
      count == 0 ? QStringLiteral("Cennik jest pusty - dodaj towary z ceną albo grupy towarów z rabatem. Kontrahent z "
                                  "cennikiem dostaje cenę z cennika na fakturze i w zamówieniu (bez pozycji - cena z "
                                  "kartoteki).")
                 : Format(QStringLiteral("Pozycji: %d (towarów: %d, grup: %d). Kontrahentów: %d. Cena towaru ma "
                                         "pierwszeństwo przed rabatem grupy."),
                          count, products, count - products, static_cast<int>(FList.ContractorIds.size()));
  FSummary->SetText(summary);
  ShowSelectedItem();
  UpdateButtons();
}

void TfrmPriceList::LoadParties() {
  QList<TPriceListPartyRow> rows;
  for (const int32_t id : FList.ContractorIds) rows.append(TPriceListPartyRow{id, ContractorText(id)});
  FLoading = true;
  FPartyColumns->Fill(FPartiesView, rows);
  // A row that is still focused keeps the focus; otherwise the first row is focused.
  if (!rows.isEmpty() && FocusedGridRow(FPartiesView) < 0) FPartiesView->FocusRecord(0);
  FLoading = false;
  UpdateButtons();
}

int TfrmPriceList::SelectedItemIndex() const {
  if (FocusedGridRow(FItemsView) < 0) return -1;
  const qint64 number = FocusedGridKey(FItemsView, colNumber);
  // A key outside 1..count gives -1 rather than an index into the items.
  return number >= 1 && number <= FList.Items.size() ? static_cast<int>(number - 1) : -1;
}

bool TfrmPriceList::SelectItem(int AIndex) {
  // LocateGridKey runs only for an index in range; the editors and buttons are refreshed even when
  // nothing is found.
  const bool found = AIndex >= 0 && AIndex < FList.Items.size() && LocateGridKey(FItemsView, AIndex + 1, colNumber);
  ShowSelectedItem();
  UpdateButtons();
  return found;
}

void TfrmPriceList::ShowSelectedItem() {
  const int index = SelectedItemIndex();
  if (index < 0) return;
  const TPriceListItem& item = FList.Items[index];
  // Blocks the combo's signals while its index is set here.
  const QSignalBlocker blocker(FRule);
  // An item with a fixed price shows its net price; any other item shows its discount.
  FRule->setCurrentIndex(item.HasPrice ? ruleNetPrice : ruleDiscount);
  FValue->SetValue(item.HasPrice ? item.NetPrice : item.Discount);
}

void TfrmPriceList::UpdateButtons() {
  const int index = SelectedItemIndex();
  const bool focused = FCanEdit && index >= 0;
  SetControlEnabled(FDeleteItemButton, focused);
  SetControlEnabled(FApplyButton, focused);
  SetControlEnabled(FValue, focused);
  // Only product items may switch to a net price. When index is -1, focused is false, so && stops
  // before FList.Items is read.
  SetControlEnabled(FRule, focused && IsProductItem(FList.Items[index]));
  // A contractors row with key 0 cannot be unassigned.
  SetControlEnabled(FUnassignButton, FCanEdit && FocusedGridRow(FPartiesView) >= 0 &&
                                         FocusedGridKey(FPartiesView, colPartyId) != 0);
}

QString TfrmPriceList::ContractorText(int32_t AId) const {
  for (const TStockParty& party : FParties)
    if (party.Id == AId) return party.Caption();
  return Format(QStringLiteral("kontrahent (id %d)"), AId);
}

// ---------------------------------------------------------------------------------------------------------
// Commands

bool TfrmPriceList::AddProduct() {
  if (!FCanEdit || !FPicker) return false;
  TProductFilter filter;
  // Only active products are offered.
  filter.IncludeInactive = false;
  TProduct product;
  if (!FPicker(filter, product)) return false;
  // A product may appear once: a second pick focuses the existing item and changes nothing.
  if (const int existing = IndexOfPriceListProduct(FList.Items, product.Id); existing >= 0) {
    SelectItem(existing);
    SetStatus(Format(QStringLiteral("%s jest już w cenniku - zmień regułę pozycji."), ProductCaption(product)), true);
    return false;
  }
  // The new item starts at the product's catalog net price.
  TPriceListItem item = NewPriceListProductItem(product.Id, true, product.NetPrice);
  SetPriceListItemProduct(item, product);
  AddPriceListItem(FList.Items, item);
  // Focuses the appended item, which is the last row.
  LoadItems(static_cast<int>(FList.Items.size()));
  SetStatus(Format(QStringLiteral("Dodano %s z ceną z kartoteki - wpisz cenę albo rabat i zapisz cennik."),
                   ProductCaption(product)),
            false);
  return true;
}

bool TfrmPriceList::AddGroupItem(const QString& AGroup) {
  if (!FCanEdit) return false;
  const QString group = AGroup.trimmed();
  if (group.isEmpty()) {
    SetStatus(QStringLiteral("Wybierz grupę towarów z listy."), true);
    FocusControl(FGroup);
    return false;
  }
  if (const int existing = IndexOfPriceListGroup(FList.Items, group); existing >= 0) {
    SelectItem(existing);
    // The message shows the group as the list spells it.
    SetStatus(Format(QStringLiteral("Grupa %s jest już w cenniku - zmień jej rabat."), FList.Items[existing].Group), true);
    return false;
  }
  // A group item starts with a discount of 0.
  AddPriceListItem(FList.Items, NewPriceListGroupItem(group, Currency()));
  LoadItems(static_cast<int>(FList.Items.size()));
  SetStatus(Format(QStringLiteral("Dodano grupę %s - wpisz rabat (%%) i zapisz cennik."), group), false);
  return true;
}

bool TfrmPriceList::ApplyRule() {
  const int index = SelectedItemIndex();
  if (!FCanEdit || index < 0) return false;
  // Edits a copy, so a rejected value leaves the stored item as it was.
  TPriceListItem item = FList.Items[index];
  const Currency value = FValue->Value();
  // A product with "Cena netto" 12.50 gets HasPrice true, NetPrice 12.50 and Discount 0. A group,
  // or "Rabat %", gets HasPrice false with NetPrice cleared.
  if (IsProductItem(item) && FRule->currentIndex() == ruleNetPrice) {
    item.HasPrice = true;
    item.NetPrice = value;
    item.Discount = Currency();
  } else {
    item.HasPrice = false;
    item.Discount = value;
    item.NetPrice = Currency();
  }
  if (const QString problem = ValidatePriceListItem(item); !problem.isEmpty()) {
    SetStatus(Format(QStringLiteral("Pozycja %s: %s"), PriceListItemText(item), problem), true);
    FocusControl(FValue);
    return false;
  }
  FList.Items[index] = item;
  // Keeps the focus on the edited row.
  LoadItems(index + 1);
  SetStatus(Format(QStringLiteral("%s: %s - zapisz cennik."), PriceListItemText(item), PriceListRuleText(item)), false);
  return true;
}

bool TfrmPriceList::DeleteItem() {
  const int index = SelectedItemIndex();
  if (!FCanEdit || index < 0) return false;
  const QString text = PriceListItemText(FList.Items[index]);
  FList.Items.removeAt(index);
  // Deleting index 2 (row 3) focuses row 2, the item before it. Deleting index 0 focuses row 1,
  // the next item.
  LoadItems(qMax(1, index));
  SetStatus(Format(QStringLiteral("Usunięto pozycję %s - zapisz cennik."), text), false);
  return true;
}

bool TfrmPriceList::AssignParty(int AIndex) {
  if (!FCanEdit || AIndex < 0 || AIndex >= FParties.size()) return false;
  const int32_t id = FParties[AIndex].Id;
  // Id 0 marks a contractor that is not saved yet, so it cannot be assigned.
  if (id == 0) {
    SetStatus(QStringLiteral("Zapisz kontrahenta przed przypisaniem cennika."), true);
    return false;
  }
  if (FList.HasContractor(id)) {
    SetStatus(Format(QStringLiteral("%s ma już ten cennik."), ContractorText(id)), true);
    return false;
  }
  QString suffix;
  TPriceList present;
  // Looks up the contractor's current list only to add a note to the status; FList changes the
  // same way either way.
  if (FPriceLists->PriceListOf(FCompany.Id, id, present) && present.Id != FList.Id)
    suffix = Format(QStringLiteral(" Ma teraz cennik %s - po zapisie przejdzie do tego cennika."), present.Name);
  FList.ContractorIds.append(id);
  LoadParties();
  LocateGridKey(FPartiesView, id, colPartyId);
  // Reloads the items so the summary shows the new contractor count.
  LoadItems(0);
  SetStatus(Format(QStringLiteral("Przypisano %s - zapisz cennik."), ContractorText(id)) + suffix, false);
  return true;
}

bool TfrmPriceList::UnassignParty() {
  if (!FCanEdit || FocusedGridRow(FPartiesView) < 0) return false;
  const int32_t id = static_cast<int32_t>(FocusedGridKey(FPartiesView, colPartyId));
  if (id == 0 || !FList.HasContractor(id)) return false;
  // removeAll drops every copy of the id.
  FList.ContractorIds.removeAll(id);
  LoadParties();
  LoadItems(0);
  SetStatus(Format(QStringLiteral("Usunięto przypisanie: %s - zapisz cennik."), ContractorText(id)), false);
  return true;
}

TPriceList TfrmPriceList::CollectList() const {
  // Works on a copy, so validating and printing leave FList untouched until the save succeeds.
  TPriceList list = FList;
  list.Name = FName->text();
  list.Description = FDescription->text();
  list.Active = FActive->isChecked();
  return list;
}

bool TfrmPriceList::Save() {
  if (!FCanEdit) {
    SetStatus(PriceListReadOnlyText, true);
    return false;
  }
  TPriceList list = CollectList();
  if (const QString problem = ValidatePriceList(list); !problem.isEmpty()) {
    SetStatus(problem, true);
    // Focuses the name field only when the name is blank; other problems leave the focus where it
    // is.
    if (NormalizeSpaces(list.Name).isEmpty()) FocusControl(FName);
    return false;
  }
  // When this returns false, FList and FWasSaved stay as they were.
  if (!RunProductCommand(*this, [&] { FPriceLists->SavePriceList(list, FUserName); })) return false;
  FList = list;
  FWasSaved = true;
  // The edit fields are rewritten from the adopted list.
  FName->setText(FList.Name);
  FDescription->setText(FList.Description);
  ShowTitle();
  LoadItems(0);
  LoadParties();
  SetStatus(Format(QStringLiteral("Zapisano cennik %s."), FList.Name), false);
  return true;
}

bool TfrmPriceList::PrintPriceList() {
  if (!FPrintProc) return false;
  // Prints the list as typed, saved or not.
  FPrintProc(TStockPrints::PriceList(FCompany, CollectList()));
  return true;
}
