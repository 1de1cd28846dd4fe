/*
 * Runs the catalogue window for either goods and sets or services. The window has a command row, a
 * search box, a kind filter, an inactive toggle, a grid and a summary label. LoadProducts reads
 * the items from the repository and folds one search text per item. When stock may be shown, it
 * also reads the reserved and ordered quantities per item. ShowProducts then filters those cached
 * items by search text and list filter, and rewrites the grid only when the shown set changes or
 * after a load. The editor, confirmation and assembly steps are replaceable functions that default
 * to the product and assembly dialogs. Each command reloads the list and refocuses the affected
 * item.
 */
#include "stock_ui/uProductsForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductRepository.h"
#include "stock/uStockOrderRepository.h"
#include "stock_ui/uProductColumns.h"
#include "stock_ui/uProductForm.h"
#include "stock_ui/uStockAssemblyForm.h"
#include "stock_ui/uStockWindows.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridGrouping.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppScale.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>


namespace {

// The modal result of a "Zamknij" button, which a docked window hides.
constexpr int mrClose = 8;

const QString KGoodsTitle = QStringLiteral("Kartoteka towarów");
const QString KServicesTitle = QStringLiteral("Kartoteka usług");

// What the search text is looked for in, folded as the search text is: code, name, group, GTIN, PKWiU
// and the GTINs of the alternative units.
QString SearchTextOf(const TProduct& AProduct) {
  // Blanks separate the fields so a key cannot match across the join of two fields; without them,
  // code "AB" and name "CD" would match "BC".
  QString text = AProduct.Code + u' ' + AProduct.Name + u' ' + AProduct.Group + u' ' + AProduct.Gtin + u' ' + AProduct.Pkwiu;
  for (const TProductUnit& unit : AProduct.Units) text += u' ' + unit.Gtin;
  // Normalized and folded the same way ShowProducts treats the typed key, so a plain contains()
  // decides a match.
  return FoldText(NormalizeSpaces(text));
}

}  // namespace

// The builders must run before LoadProducts, because loading reads FInactive, FFilter, FSearch and
// FView. FShowOrders copies FShowStock, so order quantities are read only in goods mode for a user
// who may view stock.
TfrmProducts::TfrmProducts(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                           const TProductAccess& AAccess, TProductCatalogMode AMode, const QDate& AToday)
    : TAppCodeForm(AOwner, AMode == pcmGoods ? KGoodsTitle : KServicesTitle, CompanyLine(ACompany)),
      FRepository(ARepository), FCompany(ACompany), FAccess(AAccess), FMode(AMode),
      FToday(AToday.isValid() ? AToday : QDate::currentDate()),
      FShowStock(AMode == pcmGoods && CanViewStock(AAccess)), FShowOrders(FShowStock) {
  // Thrown before any widget is built, so no half-made window is left behind.
  if (!FRepository) throw EArgumentNilException(QStringLiteral("Okno kartoteki wymaga repozytorium kartoteki."));
  setObjectName(QStringLiteral("frmProducts"));
  BuildButtons();
  BuildFilters();
  BuildGrid();
  // Its modal result is the close code the first comment describes, not an accept.
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));

  // The default editor opens the product dialog on the item; SetEditor can replace it.
  FEditor = [this](TProduct& AProduct) { return TfrmProduct::Execute(FRepository, FCompany, AProduct, FAccess); };
  FConfirm = [this](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, FMode == pcmGoods ? KGoodsTitle : KServicesTitle, false,
                               QStringLiteral("Usuń"));
  };
  // Goes through SetAssembly rather than a plain assignment, so UpdateButtons runs and the
  // "Kompletuj..." button shows when stock is visible. The false flag asks for assembly, not
  // disassembly, and FToday becomes the default document date.
  SetAssembly([this](int32_t AProductId, TStockDocument& ADocument) {
    return TfrmStockAssembly::Execute(FRepository, FCompany, FAccess, false, FToday, ADocument, AProductId);
  });
  SetStatus(QString(), false);
  resize(TAppFont::Px(this, 1180), TAppFont::Px(this, 600));
  TAppScale::ScaleForm(this);
  // At this point FItems is empty, so FocusedId gives 0 and the first row gets the focus.
  LoadProducts(0);
}

TfrmProducts::~TfrmProducts() = default;

QWidget* TfrmProducts::CreateGoods(TStockWindows& AWindows) {
  return new TfrmProducts(nullptr, AWindows.Products(), AWindows.Company(), AWindows.Access(), pcmGoods);
}

QWidget* TfrmProducts::CreateServices(TStockWindows& AWindows) {
  return new TfrmProducts(nullptr, AWindows.Products(), AWindows.Company(), AWindows.Access(), pcmServices);
}

QSize TfrmProducts::sizeHint() const { return QSize(TAppFont::Px(this, 1180), TAppFont::Px(this, 600)); }

void TfrmProducts::BuildButtons() {
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpButtons"));
  // Every command is added to the same row, with an empty hint and the click handler moved into
  // the row.
  const auto add = [&](const QString& AName, const QString& ACaption, TAppIcon AIcon, std::function<void()> AOnClick) {
    return TAppCommandRow::AddCommand(this, row, AName, ACaption, AIcon, QString(), std::move(AOnClick));
  };
  FAddButton = add(QStringLiteral("btnAdd"),
                   FMode == pcmGoods ? QStringLiteral("Dodaj towar") : QStringLiteral("Dodaj usługę"), aiAdd,
                   [this] { AddProduct(); });
  FAddSetButton = add(QStringLiteral("btnAddSet"), QStringLiteral("Dodaj zestaw"), aiProduct, [this] { AddSet(); });
  FEditButton = add(QStringLiteral("btnEdit"), QStringLiteral("Edytuj"), aiEdit, [this] { EditProduct(); });
  FDeleteButton = add(QStringLiteral("btnDelete"), QStringLiteral("Usuń"), aiDelete, [this] { DeleteProduct(); });
  FAssembleButton =
      add(QStringLiteral("btnAssemble"), QStringLiteral("Kompletuj..."), aiAssembly, [this] { AssembleProduct(); });
  FRefreshButton = add(QStringLiteral("btnRefresh"), QStringLiteral("Odśwież"), aiRefresh, [this] { LoadProducts(0); });
  // Sets exist only in goods mode, so the set button never shows for services.
  SetControlVisible(FAddSetButton, FMode == pcmGoods);
  // Stays hidden here; UpdateButtons shows it once an assembly step exists and stock is visible.
  SetControlVisible(FAssembleButton, false);
}

void TfrmProducts::BuildFilters() {
  TAppLayoutGroup* row = AddPanel(Body(), ldHorizontal);
  row->setObjectName(QStringLiteral("grpFilters"));
  row->SetWrapItems(true);
  FSearch = AddText(row, QStringLiteral("Szukaj:"), 100, 260);
  FSearch->setObjectName(QStringLiteral("edSearch"));
  FSearch->setToolTip(
      QStringLiteral("Fragment kodu, nazwy, grupy, GTIN albo PKWiU (bez polskich znaków i wielkości liter)"));
  FSearch->setClearButtonEnabled(true);
  // The entries must stay in the order of TProductListFilter, because ListFilter casts the current
  // index straight to that enum.
  FFilter = AddCombo(row, QStringLiteral("Pokaż:"),
                     {QStringLiteral("Towary i zestawy"), QStringLiteral("Tylko towary"), QStringLiteral("Tylko zestawy"),
                      QStringLiteral("Towary z recepturą (kompletacja)"), QStringLiteral("Poniżej stanu minimalnego")},
                     250);
  FFilter->setObjectName(QStringLiteral("cbFilter"));
  FFilter->setCurrentIndex(plfAll);
  FInactive = AddCheck(row, QStringLiteral("Pokaż nieaktywne"));
  FInactive->setObjectName(QStringLiteral("chkInactive"));
  for (TAppLayoutItem* item : row->Items()) item->SetAlignVert(avCenter);
  // In services mode the combo is hidden and PassesListFilter ignores it.
  SetControlVisible(FFilter, FMode == pcmGoods);
  // The search works on the items read at the last load: a keystroke filters without reading again.
  connect(FSearch, &QLineEdit::textChanged, this, [this] { ShowProducts(FocusedId()); });
  // A filter change goes back to the repository even though the kind filter works on cached items.
  // This also refreshes stock and order quantities.
  connect(FFilter, &QComboBox::currentIndexChanged, this, [this] { LoadProducts(0); });
  // The inactive flag is part of the repository filter, so toggling it has to read the items
  // again.
  connect(FInactive, &QCheckBox::toggled, this, [this] { LoadProducts(0); });
}

void TfrmProducts::BuildGrid() {
  FGrid = AddGrid(Body(), FView, 380);
  FGrid->setObjectName(QStringLiteral("grdProducts"));
  FView->setObjectName(QStringLiteral("tvProducts"));
  TAppLayoutItem::Of(FGrid)->SetAlignVert(avClient);
  const bool services = FMode == pcmServices;
  const bool noStock = !FShowStock;
  using TCell = TAppGridCell;
  using TWriter = TAppGridColumns<TProduct>::TWriter;
  // The stock columns stay empty for a user who may not see stock.
  const auto withStock = [this](TWriter AWrite) { return FShowStock ? AWrite : TWriter([](const TProduct&, TCell&) {}); };
  // Builds a writer from a member pointer. With AGoodsOnly set, sets and services leave the cell
  // empty.
  const auto amount = [](Currency TProduct::*AField, bool AGoodsOnly) {
    return [AField, AGoodsOnly](const TProduct& P, TCell& C) {
      if (!AGoodsOnly || P.Kind == pkGoods) C.Money(P.*AField);
    };
  };
  // Empty unless above zero.
  const auto positive = [](Currency AValue, TCell& C) {
    if (AValue.Sign() > 0) C.Money(AValue);
  };
  FColumns = std::make_unique<TAppGridColumns<TProduct>>();
  // AddProductColumns must end exactly where colPurchasePrice starts. Otherwise every position in
  // the enum below would point at the wrong column.
  static_assert(static_cast<int>(colPurchasePrice) == static_cast<int>(pcNext));
  AddProductColumns(*FColumns, 240, services);
  (*FColumns)
      .Add(colPurchasePrice, {.Caption = QStringLiteral("Cena zakupu"), .Type = gvCurrency, .Width = 90,
                              .Format = QStringLiteral(",0.00##"), .Hidden = services,
                              .Write = amount(&TProduct::PurchasePrice, true)})
      .Add(colStock, {.Caption = QStringLiteral("Stan"), .Type = gvCurrency, .Width = 80,
                      .Format = QStringLiteral(",0.####"), .Hidden = noStock,
                      .Write = withStock(amount(&TProduct::Stock, true))})
      .Add(colAvailable, {.Caption = QString::fromUtf8("Dostępne"), .Type = gvCurrency, .Width = 80,
                          .Format = QStringLiteral(",0.####"), .Hidden = noStock,
                          .Write = withStock([this](const TProduct& P, TCell& C) {
                            // Availability net of customer reservations, e.g. 10 available with 3
                            // reserved shows 7. An item with no orders takes the hash's default
                            // value.
                            C.Money(P.Available - FReserved.value(P.Id));
                          })})
      .Add(colReserved, {.Caption = QStringLiteral("Zarezerwowane"), .Type = gvCurrency, .Width = 95,
                         .Format = QStringLiteral(",0.####"), .Hidden = noStock,
                         .Write = withStock([this, positive](const TProduct& P, TCell& C) {
                           positive(FReserved.value(P.Id), C);
                         })})
      .Add(colOrdered, {.Caption = QString::fromUtf8("Zamówione"), .Type = gvCurrency, .Width = 95,
                        .Format = QStringLiteral(",0.####"), .Hidden = noStock,
                        .Write = withStock([this, positive](const TProduct& P, TCell& C) {
                          positive(FOrdered.value(P.Id), C);
                        })})
      .Add(colStockValue, {.Caption = QString::fromUtf8("Wartość stanu"), .Type = gvCurrency, .Width = 100,
                           .Format = QStringLiteral(",0.00"), .Hidden = noStock,
                           .Write = withStock([](const TProduct& P, TCell& C) {
                             // Stock value is computed for goods only; sets carry none of their
                             // own.
                             if (P.Kind == pkGoods) C.Money(ProductStockValue(P));
                           })})
      .Add(colMinStock, {.Caption = QStringLiteral("Stan min."), .Type = gvCurrency, .Width = 80,
                         .Format = QStringLiteral(",0.####"), .Hidden = noStock,
                         .Write = withStock([positive](const TProduct& P, TCell& C) { positive(P.MinStock, C); })})
      .Add(colComponents, {.Caption = QString::fromUtf8("Składniki"), .Type = gvInteger, .Width = 70, .Hidden = services,
                           .Write = [](const TProduct& P, TCell& C) {
                             // Only items with components show a count, so ordinary goods stay
                             // blank.
                             if (P.ComponentCount > 0) C.Integer(P.ComponentCount);
                           }})
      .Add(colGtin, {.Caption = QStringLiteral("GTIN"), .Width = 110, .Hidden = services,
                     .Write = [](const TProduct& P, TCell& C) { C.Text(P.Gtin); }})
      .Add(colPkwiu, {.Caption = QStringLiteral("PKWiU"), .Width = 90,
                      .Write = [](const TProduct& P, TCell& C) { C.Text(P.Pkwiu); }})
      .Add(colGtu, {.Caption = QStringLiteral("GTU"), .Width = 60,
                    .Write = [](const TProduct& P, TCell& C) { C.Text(P.Gtu); }})
      .Add(colActive, {.Caption = QStringLiteral("Aktywna"), .Width = 60,
                       .Write = [](const TProduct& P, TCell& C) {
                         // Written as a word rather than a checkbox.
                         C.Text(P.Active ? QStringLiteral("tak") : QStringLiteral("nie"));
                       }});
  // All columns must be added before Build, since Build creates them in the grid view.
  FColumns->Build(FView);
  // Sums that would add sets to goods, or minimum levels and component counts, mean nothing.
  for (const int position : {colAvailable, colMinStock, colComponents})
    TAppGridGrouping::ExcludeFromSummary(FView->ColumnAtPosition(position));
  // Opening a row, e.g. by double-click, runs the same path as the "Edytuj" button.
  OpenGridRowsWith(FView, [this] { EditProduct(); });
  // Button states follow the focused row, because edit, delete and assemble act on it.
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateButtons(); });

  FSummary = AddSummaryLabel(Body());
  FSummary->setObjectName(QStringLiteral("lblSummary"));
}

void TfrmProducts::SetAssembly(TProductAssemblyFunc AAssembly) {
  FAssembly = std::move(AAssembly);
  // Updates the buttons so the assembly button appears or disappears with the new step.
  UpdateButtons();
}

// ---------------------------------------------------------------------------------------------------------
// List

QString TfrmProducts::KindCaption(TProductKind AKind) { return ProductKindText(AKind).toLower(); }

TProductListFilter TfrmProducts::ListFilter() const {
  const int index = FFilter->currentIndex();
  // An index outside the enum, e.g. -1 when the combo has no current item, counts as plfAll.
  return index >= plfAll && index <= plfBelowMinimum ? static_cast<TProductListFilter>(index) : plfAll;
}

bool TfrmProducts::PassesListFilter(const TProduct& AProduct) const {
  // Services mode ignores the combo and keeps only services.
  if (FMode == pcmServices) return AProduct.Kind == pkService;
  switch (ListFilter()) {
  case plfAll:
    return AProduct.Kind == pkGoods || AProduct.Kind == pkSet;
  case plfGoods:
    return AProduct.Kind == pkGoods;
  case plfSets:
    return AProduct.Kind == pkSet;
  case plfAssembled:
    // Any item with a recipe passes, whatever its kind.
    return HasRecipe(AProduct);
  case plfBelowMinimum:
    return IsBelowMinStock(AProduct);
  }
  // Reached only for a value outside the enum.
  return false;
}

void TfrmProducts::LoadProducts(int32_t ASelectId) {
  // 0 means the item focused before the reload should stay focused.
  const int32_t select = ASelectId != 0 ? ASelectId : FocusedId();
  const TProductKinds kinds = FMode == pcmGoods ? TProductKinds{pkGoods, pkSet} : TProductKinds{pkService};
  // Kinds follow the mode, and inactive items are included only when the box is checked.
  FAll = FRepository->GetProducts(FCompany.Id, MakeProductFilter(kinds, FInactive->isChecked()));
  // Forces WriteRows: the new items may sit at the same indexes as before, so equal shown indexes
  // would otherwise keep outdated rows.
  FRowsStale = true;
  FSearchTexts.clear();
  FSearchTexts.reserve(FAll.size());
  // FSearchTexts stays parallel to FAll, one entry per index, which ShowProducts relies on.
  for (const TProduct& product : FAll) FSearchTexts.append(SearchTextOf(product));
  FReserved.clear();
  FOrdered.clear();
  if (FShowOrders) {
    TStockOrderRepository orders(FRepository);
    // A second entry for the same product id replaces the first, because insert overwrites.
    for (const TStockOrderQuantity& quantity : orders.Quantities(FCompany.Id, 0)) {
      FReserved.insert(quantity.ProductId, quantity.Reserved);
      FOrdered.insert(quantity.ProductId, quantity.Ordered);
    }
  }
  ShowProducts(select);
}

void TfrmProducts::ShowProducts(int32_t ASelectId) {
  // FilterProducts over the texts folded at the load.
  const QString key = FoldText(NormalizeSpaces(FSearch->text()));
  QList<int> shown;
  shown.reserve(FAll.size());
  for (int index = 0; index < FAll.size(); ++index)
    if ((key.isEmpty() || FSearchTexts[index].contains(key)) && PassesListFilter(FAll[index])) shown.append(index);
  // A keystroke that leaves the same items (a trailing blank, one more letter of the only match) keeps the rows.
  if (FRowsStale || shown != FShownIndexes) {
    FShownIndexes = std::move(shown);
    FRowsStale = false;
    WriteRows();
  }
  // When the wanted item is not among the shown rows, the first row takes the focus. An empty list
  // is left with no focus.
  if (!FItems.isEmpty() && !SelectProduct(ASelectId)) FView->FocusRecord(0);

  QString summary;
  // The empty-catalogue message depends on FAll, not FItems. A search that matches nothing
  // therefore shows "Pozycji: 0 z N." instead.
  if (FAll.isEmpty())
    summary = FMode == pcmServices
                  ? QStringLiteral("Kartoteka usług jest pusta - dodaj usługi, które sprzedajesz (nazwa, jednostka, cena i "
                                   "stawka VAT trafią na fakturę).")
                  : QStringLiteral("Kartoteka towarów jest pusta - dodaj towary i zestawy (zestaw sprzedaje się jako "
                                   "całość, a ze stanu schodzą jego składniki).");
  else if (FShowStock)
    summary = Format(QStringLiteral("Pozycji: %d z %d. Wartość stanu (ceny zakupu): %s. Poniżej stanu minimalnego: %d."),
                     FItems.size(), FAll.size(), MoneyText(FShownValue), FShownBelowMinimum);
  else
    summary = Format(QStringLiteral("Pozycji: %d z %d."), FItems.size(), FAll.size());
  FSummary->SetText(summary);
  // The tooltip repeats the text, so a summary cut off by the label width can still be read.
  FSummary->setToolTip(summary);
  UpdateButtons();
}

void TfrmProducts::WriteRows() {
  FItems.clear();
  FItems.reserve(FShownIndexes.size());
  // FItems follows FAll's order, so grid row n is FItems[n] and SelectedIndex can index it
  // directly.
  for (const int index : FShownIndexes) FItems.append(FAll[index]);
  FShownValue = Currency();
  FShownBelowMinimum = 0;
  for (const TProduct& product : FItems) {
    // Only goods add to the value, and only when the user may see stock.
    if (FShowStock && product.Kind == pkGoods) FShownValue = AddAmounts(FShownValue, ProductStockValue(product));
    // Counted in every mode, but the summary shows it only when stock is visible.
    if (IsBelowMinStock(product)) ++FShownBelowMinimum;
  }
  // Rows start empty: a cell without a value is left unwritten.
  SetGridRowCount(FView, 0);
  // Each item goes through every column's writer.
  FColumns->Fill(FView, FItems);
}

QString TfrmProducts::SummaryText() const { return FSummary->text(); }

void TfrmProducts::SetSearchText(const QString& AText) {
  {
    // Blocks textChanged so no ShowProducts runs on the old items. The single LoadProducts below
    // reads and filters once.
    const QSignalBlocker blocker(FSearch);
    FSearch->setText(AText);
  }
  LoadProducts(0);
}

void TfrmProducts::SetFilter(TProductListFilter AFilter, bool AIncludeInactive) {
  {
    // Both controls are blocked, so the two changes cause one reload instead of two.
    const QSignalBlocker filterBlocker(FFilter);
    const QSignalBlocker inactiveBlocker(FInactive);
    FFilter->setCurrentIndex(AFilter);
    FInactive->setChecked(AIncludeInactive);
  }
  LoadProducts(0);
}

int TfrmProducts::SelectedIndex() const {
  const int record = FView->FocusedRecordIndex();
  // Guards against a focused record outside FItems, e.g. a grid that still shows rows from before
  // a refill.
  return record >= 0 && record < FItems.size() ? record : -1;
}

int32_t TfrmProducts::FocusedId() const {
  const int index = SelectedIndex();
  // 0 stands for no focused item; real ids are positive, as SelectProduct requires.
  return index >= 0 ? FItems[index].Id : 0;
}

bool TfrmProducts::SelectProduct(int32_t AId) {
  // LocateGridKey runs only for a positive id that is among the shown items. It searches the id
  // column.
  const bool found = AId > 0 && IndexOfProduct(FItems, AId) >= 0 && LocateGridKey(FView, AId, colId);
  // Runs even when nothing was found, so the buttons match whatever row is focused now.
  UpdateButtons();
  return found;
}

void TfrmProducts::UpdateButtons() {
  const int index = SelectedIndex();
  const bool focused = index >= 0;
  SetControlEnabled(FAddButton, CanAddProducts(FAccess));
  SetControlEnabled(FAddSetButton, CanAddProducts(FAccess));
  SetControlEnabled(FEditButton, focused);
  SetControlEnabled(FDeleteButton, focused && CanDeleteProducts(FAccess));
  SetControlVisible(FAssembleButton, FShowStock && static_cast<bool>(FAssembly));
  // The focused test comes first, so FItems is never indexed with -1 when nothing is focused.
  SetControlEnabled(FAssembleButton, focused && CanAddStock(FAccess) && HasRecipe(FItems[index]));
}

// ---------------------------------------------------------------------------------------------------------
// Commands

bool TfrmProducts::AddProduct() { return AddItem(FMode == pcmGoods ? pkGoods : pkService); }

// Returns false in services mode without opening the editor.
bool TfrmProducts::AddSet() { return FMode == pcmGoods && AddItem(pkSet); }

bool TfrmProducts::AddItem(TProductKind AKind) {
  if (!CanAddProducts(FAccess)) return false;
  TProduct product;
  InitProduct(product, FCompany.Id, AKind);
  // The next free code for the kind is proposed before the editor opens; the user may change it.
  product.Code = FRepository->NextCode(FCompany.Id, AKind);
  // An item coming back with id 0 was not stored, so it counts as not added.
  if (!FEditor || !FEditor(product) || product.Id == 0) return false;
  // When the current kind filter would hide the new item, e.g. a set under "Tylko towary", the
  // combo switches to plfAll. The switch is silent, so only the reload below runs.
  if (FMode == pcmGoods && !PassesListFilter(product)) {
    const QSignalBlocker blocker(FFilter);
    FFilter->setCurrentIndex(plfAll);
  }
  {
    const QSignalBlocker blocker(FSearch);
    // The search is cleared so the new item is not hidden by an old key.
    FSearch->clear();
  }
  // Focuses the new item after the reload.
  LoadProducts(product.Id);
  SetStatus(Format(QStringLiteral("Dodano: %s (%s)."), ProductCaption(product), KindCaption(product.Kind)), false);
  return true;
}

bool TfrmProducts::EditProduct() {
  const int index = SelectedIndex();
  if (index < 0) return false;
  const int32_t id = FItems[index].Id;
  TProduct product;
  // The editor gets a fresh copy from the repository, not the grid row, which may be outdated.
  // When the item is gone, the list is reloaded so its row disappears.
  if (!FRepository->FindProduct(id, product)) {
    SetStatus(QStringLiteral("Pozycja została usunięta z kartoteki."), true);
    LoadProducts(0);
    return false;
  }
  // The editor may have stored units or components before it was cancelled: the list is read again.
  const bool saved = FEditor && FEditor(product);
  // Runs even when the editor was cancelled, and keeps the same item focused.
  LoadProducts(id);
  if (saved) SetStatus(Format(QStringLiteral("Zapisano: %s."), ProductCaption(product)), false);
  return saved;
}

bool TfrmProducts::DeleteProduct() {
  const int index = SelectedIndex();
  if (!CanDeleteProducts(FAccess) || index < 0) return false;
  // A copy, because LoadProducts below replaces FItems. The caption is taken before the item is
  // deleted.
  const TProduct product = FItems[index];
  const QString caption = ProductCaption(product);
  if (!FConfirm ||
      !FConfirm(Format(QStringLiteral("Usunąć z kartoteki: %s (%s)? Pozycję używaną w dokumentach lub składach oznacza "
                                      "się jako nieaktywną zamiast usuwać."),
                       caption, KindCaption(product.Kind))))
    return false;
  // When RunProductCommand reports failure, the list is not reloaded and no status is set.
  if (!RunProductCommand(*this, [&] { FRepository->DeleteProduct(product.Id); })) return false;
  LoadProducts(0);
  SetStatus(Format(QStringLiteral("Usunięto: %s."), caption), false);
  return true;
}

bool TfrmProducts::AssembleProduct() {
  const int index = SelectedIndex();
  // The same conditions UpdateButtons uses to enable the button, so a direct call cannot bypass
  // them.
  if (!CanAddStock(FAccess) || index < 0 || !HasRecipe(FItems[index]) || !FAssembly) return false;
  const int32_t id = FItems[index].Id;
  TStockDocument document;
  // A document coming back with id 0 was not saved.
  if (!FAssembly(id, document) || document.Id == 0) return false;
  // Reloads with the same item focused, since its stock and its components' stock have changed.
  LoadProducts(id);
  SetStatus(Format(QStringLiteral("Zapisano kompletację %s."), StockDocumentNumber(document)), false);
  return true;
}
