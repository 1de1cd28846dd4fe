/*
 * Builds a modal picker that reads the company's catalogue once in the constructor, through the
 * filter, the exclude list and the match function, into FAll, with a folded search text for each
 * item. Each change of the search text filters FAll in memory into FShownIndexes and writes grid
 * rows only when that set changed, then refocuses the same item by Id. Choose reads the focused
 * item again from the repository and closes with OK. Enter in the search box first tries the text
 * as a barcode. Execute and ExecuteUnit run the window and copy out the choice, and the unit combo
 * appears only when units are allowed and the focused item has units.
 */
#include "stock_ui/uProductPickForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"
#include "stock_ui/uProductColumns.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridGrouping.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>


namespace {

// Default caption, passed through RequireRepository to the base form and replaced by Execute only
// when a non-empty title is given.
const QString KPickTitle = QString::fromUtf8("Wybór z kartoteki");

// The repository is checked before the window is built.
const QString& RequireRepository(const TProductRepository* ARepository, const QString& ATitle) {
  // Runs inside the base-class initializer, so a null repository throws before TAppCodeForm or any
  // control exists. It returns the title so it can sit in that initializer list.
  if (!ARepository) throw EArgumentNilException(QStringLiteral("Okno wyboru wymaga repozytorium kartoteki."));
  return ATitle;
}

// The item's text the search looks in: code, name, group, GTIN, PKWiU and the GTINs of its units.
QString SearchTextOf(const TProduct& AProduct) {
  // FillList folds the search key with the same NormalizeSpaces and FoldText steps, so both sides
  // compare in one form. The tooltip describes this as ignoring Polish characters and letter case.
  QString text = AProduct.Code + u' ' + AProduct.Name + u' ' + AProduct.Group + u' ' + AProduct.Gtin + u' ' +
                 AProduct.Pkwiu;
  for (const TProductUnit& unit : AProduct.Units) text += u' ' + unit.Gtin;
  return FoldText(NormalizeSpaces(text));
}

// Unlike the product form's plain-Enter test, modifiers are not checked here.
bool IsEnterKey(int AKey) { return AKey == Qt::Key_Return || AKey == Qt::Key_Enter; }

}  // namespace

TfrmProductPick::TfrmProductPick(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                                 const TProductFilter& AFilter, bool AShowStock, const QList<int32_t>& AExclude,
                                 const TProductMatchFunc& AMatch)
    : TAppCodeForm(AOwner, RequireRepository(ARepository, KPickTitle), CompanyLine(ACompany)),
      FRepository(ARepository),
      FCompanyId(ACompany.Id),
      FCompanyLine(CompanyLine(ACompany)),
      FShowStock(AShowStock) {
  // Order matters: LoadItems fills the grid and the label, so it must run after BuildBody and
  // BuildFooter have created them.
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmProductPick"));
  BuildBody(AShowStock);
  BuildFooter();
  LoadItems(AFilter, AExclude, AMatch);
  SetStatus(QString(), false);
  resize(TAppFont::Px(this, 980), TAppFont::Px(this, 560));
  TAppScale::ScaleForm(this);
}

TfrmProductPick::~TfrmProductPick() = default;

void TfrmProductPick::BuildBody(bool AShowStock) {
  TAppLayoutGroup* top = AddPanel(Body(), ldHorizontal);
  top->setObjectName(QStringLiteral("pnlSearch"));
  edtSearch = AddText(top, QStringLiteral("Szukaj:"), 100, 320);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setToolTip(QString::fromUtf8("Fragment kodu, nazwy, grupy, GTIN albo PKWiU (bez polskich znaków i "
                                          "wielkości liter); kod z czytnika i Enter - wybór pozycji"));
  // The filter sees Down and Enter before the line edit does, so they can move focus to the grid
  // or trigger a choice.
  edtSearch->installEventFilter(this);
  connect(edtSearch, &QLineEdit::textChanged, this, [this] { FillList(); });
  cbUnit = AddCombo(top, QStringLiteral("Jednostka:"), {}, 120);
  cbUnit->setObjectName(QStringLiteral("cbUnit"));
  // Hidden until UpdateChoice finds a focused item with units and units allowed.
  SetControlVisible(cbUnit, false);

  grdItems = AddGrid(Body(), tvItems, 320);
  grdItems->setObjectName(QStringLiteral("grdItems"));
  tvItems->setObjectName(QStringLiteral("tvItems"));
  using TCell = TAppGridCell;
  FColumns = std::make_unique<TAppGridColumns<TProduct>>();
  // Ties colStock to the position that AddProductColumns leaves next, so the enum matches the real
  // column positions used by ColumnAtPosition and FocusedGridKey.
  static_assert(static_cast<int>(colStock) == static_cast<int>(pcNext));
  AddProductColumns(*FColumns, 260, false);
  (*FColumns)
      .Add(colStock, {.Caption = QString::fromUtf8("Stan / dostępne"), .Type = gvCurrency, .Width = 90,
                      .Format = QStringLiteral(",0.####"), .Hidden = !AShowStock,
                      .Write = [AShowStock](const TProduct& P, TCell& C) {
                        // Services and hidden stock leave the cell empty. The column exists either
                        // way, so positions never shift.
                        if (AShowStock && P.Kind != pkService) C.Money(P.Available);
                        else C.Empty();
                      }});
  FColumns->Build(tvItems);
  // Prices and stock of different items are not summed.
  for (const int position : {colNetPrice, colGrossPrice, colStock})
    TAppGridGrouping::ExcludeFromSummary(tvItems->ColumnAtPosition(position));
  connect(tvItems->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateChoice(); });
  // Enter in the grid chooses regardless of modifiers.
  tvItems->OnKeyDown = [this](TAppGridView*, int AKey, Qt::KeyboardModifiers) {
    if (!IsEnterKey(AKey)) return false;
    Choose();
    return true;
  };
  tvItems->OnCellDblClick = [this](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton, Qt::KeyboardModifiers) {
    // Any mouse button on a data record chooses. Hits on headers or empty space return false.
    if (AHit.Kind != rkData || AHit.Record < 0) return false;
    Choose();
    return true;
  };

  lblInfo = AddLabel(Body(), QString(), true);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
}

void TfrmProductPick::BuildFooter() {
  // mrNone keeps the button from closing the window by itself. Only Choose closes it with
  // done(mrOk), after its checks pass.
  btnChoose = AddFooterButton(QStringLiteral("Wybierz"), aiOk, [this] { Choose(); }, mrNone);
  btnChoose->setObjectName(QStringLiteral("btnChoose"));
  btnChoose->setDefault(true);
  btnCancel = AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
}

// ---------------------------------------------------------------------------------------------------------
// Running

bool TfrmProductPick::Execute(TProductRepository* ARepository, const TCompany& ACompany, const TProductFilter& AFilter,
                              TProduct& AProduct, bool AShowStock, const QList<int32_t>& AExclude,
                              const TProductMatchFunc& AMatch, const QString& ATitle) {
  // Cleared first, so every false return leaves an empty record.
  AProduct = TProduct();
  TAppSetup::Initialize();
  TfrmProductPick form(nullptr, ARepository, ACompany, AFilter, AShowStock, AExclude, AMatch);
  if (!ATitle.isEmpty()) form.SetTitle(ATitle, form.FCompanyLine);
  // OK with no selected Id is treated as no choice.
  if (TAppModal::Execute(form) != mrOk || form.Selected().Id == 0) return false;
  AProduct = form.Selected();
  return true;
}

bool TfrmProductPick::ExecuteUnit(TProductRepository* ARepository, const TCompany& ACompany,
                                  const TProductFilter& AFilter, TProduct& AProduct, QString& AUnitName,
                                  bool AShowStock, const QString& ATitle) {
  AProduct = TProduct();
  AUnitName.clear();
  TAppSetup::Initialize();
  TfrmProductPick form(nullptr, ARepository, ACompany, AFilter, AShowStock);
  if (!ATitle.isEmpty()) form.SetTitle(ATitle, form.FCompanyLine);
  // Set after construction, so the constructor's UpdateChoice ran with units off. This call
  // refills the combo for the focused item.
  form.SetAllowUnits(true);
  if (TAppModal::Execute(form) != mrOk || form.Selected().Id == 0) return false;
  AProduct = form.Selected();
  AUnitName = form.SelectedUnit();
  return true;
}

QWidget* TfrmProductPick::InitialControl() { return edtSearch; }

bool TfrmProductPick::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == edtSearch && AEvent->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    // Down is consumed even when the list is empty, so the line edit never handles it.
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
      if (!FShownIndexes.isEmpty()) tvItems->setFocus();
      return true;
    }
    if (IsEnterKey(key->key())) {
      SearchEntered();
      return true;
    }
  }
  return TAppCodeForm::eventFilter(AObject, AEvent);
}

// ---------------------------------------------------------------------------------------------------------
// List

void TfrmProductPick::LoadItems(const TProductFilter& AFilter, const QList<int32_t>& AExclude,
                                const TProductMatchFunc& AMatch) {
  // Excluded ids and items failing AMatch are skipped. FIndexOfId, FAll and FSearchTexts grow
  // together, so one index names the same item in all three. For a repeated Id, the later index
  // overwrites the earlier one in FIndexOfId.
  for (const TProduct& product : FRepository->GetProducts(FCompanyId, AFilter)) {
    if (AExclude.contains(product.Id) || (AMatch && !AMatch(product))) continue;
    FIndexOfId.insert(product.Id, static_cast<int>(FAll.size()));
    FAll.append(product);
    FSearchTexts.append(SearchTextOf(product));
  }
  FillList();
}

void TfrmProductPick::SetSearchText(const QString& AText) {
  // setText with unchanged text emits no textChanged, so the list is refilled directly.
  if (edtSearch->text() == AText)
    FillList();
  else
    edtSearch->setText(AText);  // refills through textChanged
}

void TfrmProductPick::FillList() {
  // Read before any rows are rewritten, so focus can return to the same item afterwards.
  const qint64 remembered = FocusedGridKey(tvItems, colId);
  const QString key = FoldText(NormalizeSpaces(edtSearch->text()));
  QList<int> shown;
  shown.reserve(FAll.size());
  for (int i = 0; i < FAll.size(); ++i)
    if (key.isEmpty() || FSearchTexts[i].contains(key)) shown.append(i);
  // A keystroke that leaves the same items (a trailing blank) keeps the rows.
  if (shown != FShownIndexes || GridRowCount(tvItems) != shown.size()) {
    FShownIndexes = std::move(shown);
    FShownStale = true;
    WriteRows();
  }
  // When the remembered item is filtered out or nothing was focused, focus goes to the first shown
  // row.
  if (!(remembered > 0 && SelectProduct(static_cast<int32_t>(remembered))) && !FShownIndexes.isEmpty())
    tvItems->FocusRecord(0);

  // With items loaded this reads, for example, "Pozycji: 3 z 120" for 3 rows shown out of 120
  // offered.
  lblInfo->SetText(FAll.isEmpty()
                       ? QString::fromUtf8("Kartoteka nie ma pasujących aktywnych pozycji - dodaj je w kartotece "
                                           "towarów i usług.")
                       : Format(QString::fromUtf8("Pozycji: %d z %d. Enter albo dwuklik - wybór."),
                                static_cast<int>(FShownIndexes.size()), static_cast<int>(FAll.size())));
  UpdateChoice();
}

void TfrmProductPick::WriteRows() {
  // The one loop of a keystroke that grows with the list: cells straight into the view's data.
  FColumns->FillIndexed(tvItems, FAll, FShownIndexes);
}

const TProducts& TfrmProductPick::Items() const {
  // Built lazily and kept in mutable members. The returned reference stays as it is until the next
  // refill marks it stale and a later call rebuilds it.
  if (FShownStale) {
    FShown.clear();
    FShown.reserve(FShownIndexes.size());
    for (const int index : FShownIndexes) FShown.append(FAll[index]);
    FShownStale = false;
  }
  return FShown;
}

QString TfrmProductPick::InfoText() const { return lblInfo->text(); }

int TfrmProductPick::RowOf(int32_t AId) const {
  // Two steps: the hash gives the item's index in FAll, then a linear search in FShownIndexes
  // gives its row. An unknown Id or a filtered-out item gives -1.
  const int index = FIndexOfId.value(AId, -1);
  return index < 0 ? -1 : static_cast<int>(FShownIndexes.indexOf(index));
}

int TfrmProductPick::SelectedIndex() const {
  const int row = FocusedGridRow(tvItems);
  // The row is valid only inside FShownIndexes, which maps it to the item in FAll.
  return row >= 0 && row < FShownIndexes.size() ? row : -1;
}

bool TfrmProductPick::SelectProduct(int32_t AId) {
  const int row = RowOf(AId);
  if (row < 0 || !tvItems->FocusRecord(row)) return false;
  UpdateChoice();
  return true;
}

void TfrmProductPick::SetAllowUnits(bool AAllow) {
  FAllowUnits = AAllow;
  UpdateChoice();
}

void TfrmProductPick::UpdateChoice() {
  const int index = SelectedIndex();
  SetControlEnabled(btnChoose, index >= 0);
  // Needs units allowed, a focused row and an item with at least one unit.
  const bool units = FAllowUnits && index >= 0 && !FAll[FShownIndexes[index]].Units.isEmpty();
  if (units) {
    const TProduct& item = FAll[FShownIndexes[index]];
    const QStringList names = ProductUnitNames(item);
    // Signals are blocked while the combo is refilled, so clearing and adding items fires no
    // change handlers.
    cbUnit->blockSignals(true);
    cbUnit->clear();
    cbUnit->addItems(names);
    int selected = 0;
    // When the item was just scanned, its scanned unit is preselected. If that unit is not among
    // the names, indexOf gives -1 and max turns it into 0, the first entry.
    if (item.Id == FScannedId) selected = std::max(0, static_cast<int>(names.indexOf(FScannedUnit)));
    cbUnit->setCurrentIndex(selected);
    cbUnit->blockSignals(false);
  }
  SetControlVisible(cbUnit, units);
}

// ---------------------------------------------------------------------------------------------------------
// Choosing

bool TfrmProductPick::Choose() {
  const int index = SelectedIndex();
  if (index < 0) {
    SetStatus(QString::fromUtf8("Zaznacz pozycję na liście."), true);
    return false;
  }
  TProduct item;
  // Reads the item again, so Selected holds the stored state at the moment of choice. If the item
  // is gone, FSelected is cleared and the window stays open.
  if (!FRepository->FindProduct(FAll[FShownIndexes[index]].Id, item)) {
    FSelected = TProduct();
    SetStatus(QString::fromUtf8("Pozycja została usunięta z kartoteki."), true);
    return false;
  }
  FSelected = item;
  const QString unitText = cbUnit->currentText();
  // The combo text is mapped through ProductUnitName only when units are allowed and the item has
  // units. Otherwise the base unit is returned.
  FSelectedUnit = FAllowUnits && !item.Units.isEmpty() && !unitText.isEmpty() ? ProductUnitName(item, unitText)
                                                                                : item.UnitName;
  done(mrOk);
  return true;
}

bool TfrmProductPick::ScanCode(const QString& ACode) {
  TProduct found;
  QString unitName;
  // A code that is unknown, or that names an item this window does not offer, returns false
  // without a status message.
  if (!FRepository->FindByBarcode(FCompanyId, ACode, found, unitName) || !FIndexOfId.contains(found.Id))
    return false;
  return ChooseScanned(found.Id, unitName);
}

bool TfrmProductPick::ChooseScanned(int32_t AId, const QString& AUnitName) {
  // Stored before selecting, so the UpdateChoice that SelectProduct triggers preselects the
  // scanned unit.
  FScannedId = AId;
  FScannedUnit = AUnitName;
  // Clearing the search refills the list through textChanged, which makes a filtered-out item
  // visible again.
  if (RowOf(AId) < 0) edtSearch->clear();
  if (!SelectProduct(AId)) return false;
  return Choose();
}

void TfrmProductPick::SearchEntered() {
  // The trimmed text is tried as a barcode first. A failed ChooseScanned, or a code that is not
  // found, falls through to choosing the focused row.
  const QString code = edtSearch->text().trimmed();
  TProduct found;
  QString unitName;
  if (FRepository->FindByBarcode(FCompanyId, code, found, unitName)) {
    if (FIndexOfId.contains(found.Id)) {
      if (ChooseScanned(found.Id, unitName)) return;
    } else {
      // A code of an item this window does not offer chooses nothing: the focused row is another item.
      SetStatus(Format(QString::fromUtf8("Pozycji o kodzie %s nie można wybrać w tym oknie."), code), true);
      return;
    }
  }
  Choose();
}
