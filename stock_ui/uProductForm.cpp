/*
 * Edits one catalogue item (goods, service or set) in a tabbed modal window covering data, prices
 * and VAT, components, units and stock with movements. The constructor builds the tabs, shows
 * FProduct in the boxes, enables them by the access right and loads the component, unit and
 * movement lists. Net and gross prices stay linked through the VAT rate: the fixed-gross check
 * decides which box leads, and FUpdatingPrices stops each programmatic change from echoing back
 * through the change handlers. Save reads the boxes into a copy, validates it, stores it, makes it
 * the new FProduct and reloads the lists. EnsureSaved offers the same save before anything that
 * needs a stored id.
 */
#include "stock_ui/uProductForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductRepository.h"
#include "stock/uStockFifo.h"
#include "stock_ui/uProductComponentForm.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridGrouping.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

namespace {

// Goods is the fallback: pkGoods and any value not listed leave the switch and get the goods text.
QString KindInfoText(TProductKind AKind) {
  switch (AKind) {
  case pkService:
    return QStringLiteral("Usługa - bez stanu magazynowego i bez składników.");
  case pkSet:
    return QStringLiteral("Zestaw - sprzedawany jako całość: jedna pozycja faktury z nazwą, ceną i stawką VAT zestawu. "
                          "Przy wydaniu ze sprzedaży ze stanu schodzą jego składniki towarowe.");
  case pkGoods:
    break;
  }
  return QStringLiteral("Towar - ma stan magazynowy. Może mieć recepturę (zakładka „Receptura”): kompletacja zużywa "
                        "składniki i przyjmuje towar.");
}

// Uses the same goods fallback as KindInfoText.
QString NewItemTitle(TProductKind AKind) {
  switch (AKind) {
  case pkService:
    return QStringLiteral("Nowa usługa");
  case pkSet:
    return QStringLiteral("Nowy zestaw");
  case pkGoods:
    break;
  }
  return QStringLiteral("Nowy towar");
}

// The texts keep the order of VatRateCodes, so a combo index is also an index into the codes;
// SelectedVatRate and ShowProduct rely on this.
QStringList VatRateTexts() {
  QStringList texts;
  for (const QString& code : VatRateCodes()) texts << VatRateText(code);
  return texts;
}

}  // namespace

TfrmProduct::TfrmProduct(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                         const TProduct& AProduct, const TProductAccess& AAccess)
    : TAppCodeForm(AOwner, NewItemTitle(AProduct.Kind), CompanyLine(ACompany)), FRepository(ARepository),
      FCompany(ACompany), FProduct(AProduct), FAccess(AAccess),
      FCanEdit(AProduct.Id == 0 ? CanAddProducts(AAccess) : CanEditProducts(AAccess)) {
  SetRejectAsCancel();
  // The repository is borrowed and already used while building (warehouses, groups), so it is
  // checked first.
  if (!FRepository) throw EArgumentNilException(QStringLiteral("Okno pozycji kartoteki wymaga repozytorium."));
  setObjectName(QStringLiteral("frmProduct"));
  // Read before BuildStockTab, which hides the warehouse column when the firm keeps no warehouses.
  FUsesWarehouses = FRepository->UsesWarehouses(FCompany.Id);
  FTabs = AddGroup(Body(), QString(), ldTabbed);
  FTabs->setObjectName(QStringLiteral("grpTabs"));
  FTabs->SetAlignVert(avClient);
  BuildDataTab();
  BuildPricesTab();
  BuildComponentsTab();
  BuildUnitsTab();
  BuildStockTab();
  BuildFooter();
  FTabs->SetTabIndex(0);

  // Passes FProduct as the owner at call time, so after Save the component editor sees the stored
  // item. Its picker shows stock only with the stock view right.
  FComponentEditor = [this](TProductComponent& AComponent) {
    return TfrmProductComponent::Execute(FRepository, FCompany, FProduct, AComponent, FCanEdit, CanViewStock(FAccess));
  };
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, QStringLiteral("Składniki"), false, QStringLiteral("Usuń"));
  };
  FConfirmSave = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, QStringLiteral("Zapis pozycji"), true, QStringLiteral("Zapisz"));
  };

  SetStatus(QString(), false);
  // Boxes are filled before ApplyEditRight disables them. The view-only status comes after the
  // status is cleared, so it is not overwritten.
  ShowProduct();
  UpdateTitle();
  ApplyEditRight();
  if (!FCanEdit) SetStatus(QStringLiteral("Tylko podgląd - brak uprawnienia do zmian kartoteki."), false);
  LoadComponents(0);
  LoadUnits(0);
  LoadMovements();
  // Runs after the VAT selection and FComponents are set, both of which it reads.
  UpdatePriceInfo();
  resize(TAppFont::Px(this, 900), TAppFont::Px(this, 600));
  TAppScale::ScaleForm(this);
}

TfrmProduct::~TfrmProduct() = default;

void TfrmProduct::BuildDataTab() {
  FDataTab = AddGroup(FTabs, QStringLiteral("Dane"), ldVertical);
  FDataTab->setObjectName(QStringLiteral("tabData"));
  // Fixed at build time, since the kind cannot be changed in this form.
  FKindInfo = AddLabel(FDataTab, KindInfoText(FProduct.Kind), true);
  FKindInfo->setObjectName(QStringLiteral("lblKindInfo"));

  TAppLayoutGroup* names = AddPanel(FDataTab, ldHorizontal);
  FCode = AddText(names, QStringLiteral("Kod (indeks):"), 50, 160);
  FCode->setObjectName(QStringLiteral("edCode"));
  FCode->setToolTip(QStringLiteral("Kod pozycji - unikalny w kartotece firmy (indeks na fakturze, wyszukiwanie)"));
  FName = AddText(names, QStringLiteral("Nazwa:"), 512, 0);
  FName->setObjectName(QStringLiteral("edName"));

  TAppLayoutGroup* unit = AddPanel(FDataTab, ldHorizontal);
  FUnit = AddText(unit, QStringLiteral("Jednostka miary:"), 20, 90);
  FUnit->setObjectName(QStringLiteral("edUnit"));
  FGroup = AddCombo(unit, QStringLiteral("Grupa:"), FRepository->GetGroups(FCompany.Id), 220);
  FGroup->setObjectName(QStringLiteral("cbGroup"));
  // Editable with NoInsert: a typed new group stays as the edit text, which EditedProduct reads
  // through currentText, without being added to the list. The length is capped at 100.
  FGroup->setEditable(true);
  FGroup->setInsertPolicy(QComboBox::NoInsert);
  FGroup->lineEdit()->setMaxLength(100);
  FActive = AddCheck(unit, QStringLiteral("Aktywna (na listach wyboru)"));
  FActive->setObjectName(QStringLiteral("chkActive"));
  TAppLayoutItem::Of(FActive)->SetAlignVert(avCenter);

  FDescription = AddMemo(FDataTab, QStringLiteral("Opis:"), 70);
  FDescription->setObjectName(QStringLiteral("memDescription"));
}

void TfrmProduct::BuildPricesTab() {
  FPricesTab = AddGroup(FTabs, QStringLiteral("Ceny i VAT"), ldVertical);
  FPricesTab->setObjectName(QStringLiteral("tabPrices"));

  TAppLayoutGroup* sale = AddGroup(FPricesTab, QStringLiteral("Cena sprzedaży"), ldVertical);
  sale->setObjectName(QStringLiteral("grpSale"));
  TAppLayoutGroup* prices = AddPanel(sale, ldHorizontal);
  FVat = AddCombo(prices, QStringLiteral("Stawka VAT:"), VatRateTexts(), 90);
  FVat->setObjectName(QStringLiteral("cbVat"));
  FNet = AddNumber(prices, QStringLiteral("Netto:"), 2, 120);
  FNet->setObjectName(QStringLiteral("edNet"));
  FGross = AddNumber(prices, QStringLiteral("Brutto:"), 2, 120);
  FGross->setObjectName(QStringLiteral("edGross"));
  TAppLayoutGroup* fixed = AddPanel(sale, ldHorizontal);
  // This check decides which price leads: checked keeps gross and derives net, unchecked does the
  // reverse.
  FFromGross = AddCheck(fixed, QStringLiteral("Stała cena brutto (netto wyliczane ze stawki VAT)"));
  FFromGross->setObjectName(QStringLiteral("chkFromGross"));
  TAppLayoutItem::Of(FFromGross)->SetAlignVert(avCenter);
  FPriceFromComponents = AddButton(fixed, QStringLiteral("Cena ze składników"), aiBilling, [this] { PriceFromComponents(); }, 0);
  FPriceFromComponents->setObjectName(QStringLiteral("btnPriceFromComponents"));
  // Only sets can take their price from their components.
  SetControlVisible(FPriceFromComponents, FProduct.Kind == pkSet);
  FPriceInfo = AddLabel(sale, QString(), true);
  FPriceInfo->setObjectName(QStringLiteral("lblPriceInfo"));

  TAppLayoutGroup* purchase = AddGroup(FPricesTab, QStringLiteral("Zakup i wycena"), ldHorizontal);
  purchase->setObjectName(QStringLiteral("grpPurchase"));
  FPurchasePrice = AddNumber(purchase, QStringLiteral("Cena zakupu netto:"), 4, 130);
  FPurchasePrice->setObjectName(QStringLiteral("edPurchasePrice"));
  TAppLabel* purchaseInfo = AddLabel(
      purchase, QStringLiteral("Wycena stanu i remanentu; ustawiają ją też przyjęcia (PW, PZ) i kompletacja."), true);
  TAppLayoutItem::Of(purchaseInfo)->SetAlignVert(avCenter);

  TAppLayoutGroup* marks = AddGroup(FPricesTab, QStringLiteral("Oznaczenia na fakturze i w JPK"), ldHorizontal);
  marks->setObjectName(QStringLiteral("grpMarks"));
  marks->SetWrapItems(true);
  // "(brak)" sits at index 0, so the code at position i of GtuCodes sits at combo index i + 1;
  // ShowProduct and EditedProduct use this offset.
  FGtu = AddCombo(marks, QStringLiteral("GTU:"), QStringList{QStringLiteral("(brak)")} + GtuCodes(), 110);
  FGtu->setObjectName(QStringLiteral("cbGtu"));
  FPkwiu = AddText(marks, QStringLiteral("PKWiU:"), 50, 130);
  FPkwiu->setObjectName(QStringLiteral("edPkwiu"));
  FCn = AddText(marks, QStringLiteral("CN:"), 50, 110);
  FCn->setObjectName(QStringLiteral("edCn"));
  FGtin = AddText(marks, QStringLiteral("GTIN (EAN):"), 20, 150);
  FGtin->setObjectName(QStringLiteral("edGtin"));

  // Connected only after all price boxes exist, since each handler reads the VAT combo and writes
  // the other price.
  connect(FNet, &TAppNumberEdit::ValueChanged, this, [this] { NetChanged(); });
  connect(FGross, &TAppNumberEdit::ValueChanged, this, [this] { GrossChanged(); });
  connect(FVat, &QComboBox::currentIndexChanged, this, [this] { VatChanged(); });
}

void TfrmProduct::BuildStockTab() {
  FStockTab = AddGroup(FTabs, QStringLiteral("Stan i obroty"), ldVertical);
  FStockTab->setObjectName(QStringLiteral("tabStock"));
  TAppLayoutGroup* row = AddPanel(FStockTab, ldHorizontal);
  FMinStock = AddNumber(row, QStringLiteral("Stan minimalny:"), 4, 120);
  FMinStock->setObjectName(QStringLiteral("edMinStock"));
  FStockInfo = AddLabel(row, QString(), true);
  FStockInfo->setObjectName(QStringLiteral("lblStockInfo"));
  TAppLayoutItem::Of(FStockInfo)->SetAlignVert(avCenter);
  FTrackBatches = AddCheck(FStockTab, QStringLiteral("Ewidencja partii - numer partii i data ważności przyjęć, wydanie od "
                                                     "najkrótszej daty ważności"));
  FTrackBatches->setObjectName(QStringLiteral("chkTrackBatches"));
  FTrackBatches->setToolTip(QStringLiteral(
      "Przy przyjęciu podaje się numer partii i datę ważności („Partia...” w dokumencie); wydanie zdejmuje najpierw "
      "partie z najkrótszą datą ważności (można wskazać partię). Wycena zawsze według partii (FIFO)."));

  FMovementsView = AddList(FStockTab, QStringLiteral("Movements"), 220);
  using TMovement = TStockMovement;
  // A zero quantity becomes an empty QVariant, so the cell stays blank instead of showing 0.
  const auto quantity = [](Currency AValue) { return AValue.Sign() != 0 ? QVariant::fromValue(AValue) : QVariant(); };
  FMovementColumns = std::make_unique<TAppGridColumns<TMovement>>();
  (*FMovementColumns)
      .AddKey(colMoveId, [](const TMovement& M) { return QVariant(M.DocumentId); })
      .Add(colMoveDate, {.Caption = QStringLiteral("Data"), .Width = 80,
                         .Value = [](const TMovement& M) { return QVariant(M.Date); }, .Kind = gckDate})
      .Add(colMoveNumber, {.Caption = QStringLiteral("Dokument"), .Width = 100,
                           .Value = [](const TMovement& M) { return QVariant(M.Number); }})
      .Add(colMoveKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 150,
                         .Value = [](const TMovement& M) { return QVariant(StockDocumentKindText(M.Kind)); }})
      .Add(colMoveIncome, {.Caption = QString::fromUtf8("Przychód"), .Type = gvCurrency, .Width = 80,
                           .Value = [quantity](const TMovement& M) {
                             // Only incoming (positive) quantities appear under income.
                             return M.Quantity.Sign() > 0 ? quantity(M.Quantity) : QVariant();
                           },
                           .Format = QStringLiteral(",0.####")})
      .Add(colMoveOutcome, {.Caption = QString::fromUtf8("Rozchód"), .Type = gvCurrency, .Width = 80,
                            .Value = [quantity](const TMovement& M) {
                              // Outgoing quantities are shown positive: a movement of -3 shows 3
                              // here and nothing under income.
                              return M.Quantity.Sign() < 0 ? quantity(-M.Quantity) : QVariant();
                            },
                            .Format = QStringLiteral(",0.####")})
      .Add(colMoveBalance, {.Caption = QStringLiteral("Stan"), .Type = gvCurrency, .Width = 80,
                            .Value = [](const TMovement& M) { return QVariant::fromValue(M.Balance); },
                            .Format = QStringLiteral(",0.####")})
      .Add(colMovePrice, {.Caption = QStringLiteral("Cena"), .Type = gvCurrency, .Width = 90,
                          .Value = [](const TMovement& M) { return QVariant::fromValue(M.Price); },
                          .Format = QStringLiteral(",0.00##")})
      .Add(colMoveInvoice, {.Caption = QStringLiteral("Faktura"), .Width = 120,
                            .Value = [](const TMovement& M) { return QVariant(M.SourceNumber); }})
      .Add(colMoveDescription, {.Caption = QStringLiteral("Opis"), .Width = 160,
                                .Value = [](const TMovement& M) { return QVariant(M.Description); }})
      .Add(colMoveWarehouse, {.Caption = QStringLiteral("Magazyn"), .Width = 140,
                              .Value = [](const TMovement& M) { return QVariant(M.WarehouseName); },
                              .Hidden = !FUsesWarehouses});
  FMovementColumns->Build(FMovementsView);
  // Each row's balance is the stock after that movement, so totalling the column would not give a
  // stock figure.
  TAppGridGrouping::ExcludeFromSummary(FMovementsView->ColumnAtPosition(colMoveBalance));
  // The stock tab is shown only for goods, and only with the stock view right.
  FStockTab->SetLayoutVisible(IsShownStockTab());
}

// Builds a grid that fills its tab's height and names the grid "grd" + AName and the view "tv" +
// AName.
TAppGridView* TfrmProduct::AddList(TAppLayoutGroup* ATab, const QString& AName, int AHeight) {
  TAppGridView* view = nullptr;
  TAppGrid* grid = AddGrid(ATab, view, AHeight);
  grid->setObjectName(QStringLiteral("grd") + AName);
  view->setObjectName(QStringLiteral("tv") + AName);
  TAppLayoutItem::Of(grid)->SetAlignVert(avClient);
  return view;
}

void TfrmProduct::BuildFooter() {
  AddSaveCancelButtons([this] { return Save(); }, FSaveButton, FCancelButton);
}

// ---------------------------------------------------------------------------------------------------------
// Running

bool TfrmProduct::Execute(TProductRepository* ARepository, const TCompany& ACompany, TProduct& AProduct,
                          const TProductAccess& AAccess) {
  TAppSetup::Initialize();
  TfrmProduct form(nullptr, ARepository, ACompany, AProduct, AAccess);
  TAppModal::Execute(form);
  // On cancel, the caller's AProduct stays as it was.
  if (!form.WasSaved()) return false;
  AProduct = form.Product();
  return true;
}

// A new item starts at its code, a stored one at its name.
QWidget* TfrmProduct::InitialControl() { return FProduct.Id == 0 ? FCode : FName; }

bool TfrmProduct::IsShownStockTab() const { return FProduct.Kind == pkGoods && CanViewStock(FAccess); }

void TfrmProduct::UpdateTitle() {
  // Stored items are titled by kind and code; new ones by the new-item title of their kind.
  SetTitle(FProduct.Id == 0 ? NewItemTitle(FProduct.Kind) : ProductKindText(FProduct.Kind) + u' ' + FProduct.Code,
           CompanyLine(FCompany));
}

// ---------------------------------------------------------------------------------------------------------
// Boxes

void TfrmProduct::ShowProduct() {
  FCode->setText(FProduct.Code);
  FName->setText(FProduct.Name);
  FUnit->setText(FProduct.UnitName);
  // Clearing the index first lets the stored group show as edit text even when it is not among the
  // listed groups.
  FGroup->setCurrentIndex(-1);
  FGroup->setEditText(FProduct.Group);
  FActive->setChecked(FProduct.Active);
  FDescription->setPlainText(FProduct.Description);
  {
    // Guarded so VatChanged does not recompute prices from the boxes' old values. A rate that is
    // not in VatRateCodes after NormalizeVatRate gives index -1, so nothing is selected and
    // SelectedVatRate returns empty.
    const QScopedValueRollback<bool> updating(FUpdatingPrices, true);
    FVat->setCurrentIndex(VatRateCodes().indexOf(NormalizeVatRate(FProduct.VatRate)));
  }
  ShowPrices(FProduct.NetPrice, FProduct.GrossPrice, FProduct.FromGross);
  FPurchasePrice->SetValue(FProduct.PurchasePrice);
  // The stored code is trimmed and upper-cased before the lookup. A code found at position k
  // selects k + 1; a code not found gives -1 + 1 = 0, the "(brak)" entry.
  FGtu->setCurrentIndex(qMax(0, GtuCodes().indexOf(FProduct.Gtu.trimmed().toUpper()) + 1));
  FPkwiu->setText(FProduct.Pkwiu);
  FCn->setText(FProduct.Cn);
  FGtin->setText(FProduct.Gtin);
  FMinStock->SetValue(FProduct.MinStock);
  FTrackBatches->setChecked(FProduct.TrackBatches);
}

void TfrmProduct::ShowPrices(Currency ANet, Currency AGross, bool AFromGross) {
  // The guard is held across all three sets, so neither handler derives one price from the other
  // here.
  const QScopedValueRollback<bool> updating(FUpdatingPrices, true);
  FNet->SetValue(ANet);
  FGross->SetValue(AGross);
  FFromGross->setChecked(AFromGross);
}

// Called again after Save, since storing can change FCanEdit; the component and unit buttons
// follow the same right.
void TfrmProduct::ApplyEditRight() {
  for (QWidget* control :
       std::initializer_list<QWidget*>{FCode, FName, FUnit, FGroup, FActive, FDescription, FVat, FNet, FGross, FFromGross,
                                       FPurchasePrice, FGtu, FPkwiu, FCn, FGtin, FMinStock, FTrackBatches,
                                       FPriceFromComponents, FSaveButton})
    SetControlEnabled(control, FCanEdit);
  UpdateComponentButtons();
  UpdateUnitButtons();
}

QString TfrmProduct::SelectedVatRate() const {
  const QStringList codes = VatRateCodes();
  const int index = FVat->currentIndex();
  // No selection, or an index beyond the codes, gives an empty rate; callers then keep the stored
  // rate or skip the recalculation.
  return index >= 0 && index < codes.size() ? codes[index] : QString();
}

// Pushes typed but unconfirmed text into each number box, so Value() returns what the user sees.
void TfrmProduct::CommitNumbers() {
  for (TAppNumberEdit* edit : {FNet, FGross, FPurchasePrice, FMinStock, FUnitFactor}) edit->Commit();
}

TProduct TfrmProduct::EditedProduct() const {
  // Starts from FProduct, so fields without a box (Id, Kind and others) carry over unchanged.
  TProduct product = FProduct;
  product.Code = FCode->text();
  product.Name = FName->text();
  product.UnitName = FUnit->text();
  product.Group = FGroup->currentText();
  product.Active = FActive->isChecked();
  product.Description = FDescription->toPlainText();
  // With no rate selected, the stored rate is kept.
  if (const QString rate = SelectedVatRate(); !rate.isEmpty()) product.VatRate = rate;
  // Prices are rounded to 4 places, half away from zero: 12.34565 becomes 12.3457.
  product.NetPrice = FNet->Value().Round(4, rndHalfAwayFromZero);
  product.GrossPrice = FGross->Value().Round(4, rndHalfAwayFromZero);
  product.PurchasePrice = FPurchasePrice->Value().Round(4, rndHalfAwayFromZero);
  product.FromGross = FFromGross->isChecked();
  // Index 0 is "(brak)", which stores no GTU code.
  product.Gtu = FGtu->currentIndex() > 0 ? FGtu->currentText() : QString();
  product.Pkwiu = FPkwiu->text();
  product.Cn = FCn->text();
  product.Gtin = FGtin->text();
  product.MinStock = FMinStock->Value();
  product.TrackBatches = FTrackBatches->isChecked();
  product.Components = FComponents;
  // The count is taken from the same list that is stored, so the two agree.
  product.ComponentCount = static_cast<int32_t>(FComponents.size());
  product.Units = FUnits;
  return NormalizeProduct(product);
}

// ---------------------------------------------------------------------------------------------------------
// Prices

void TfrmProduct::NetChanged() {
  // Acts only when net leads; the guard also drops echoes of programmatic sets.
  if (FUpdatingPrices || FFromGross->isChecked()) return;
  const QString rate = SelectedVatRate();
  // Without a rate, the gross box is left as it is.
  if (rate.isEmpty()) return;
  const QScopedValueRollback<bool> updating(FUpdatingPrices, true);
  FGross->SetValue(NetToGross(FNet->Value(), rate));
}

void TfrmProduct::GrossChanged() {
  // Mirrors NetChanged: acts only when gross leads, and derives net from it.
  if (FUpdatingPrices || !FFromGross->isChecked()) return;
  const QString rate = SelectedVatRate();
  if (rate.isEmpty()) return;
  const QScopedValueRollback<bool> updating(FUpdatingPrices, true);
  FNet->SetValue(GrossToNet(FGross->Value(), rate));
}

void TfrmProduct::VatChanged() {
  // A new rate recomputes the following price from whichever price leads.
  if (FUpdatingPrices) return;
  if (FFromGross->isChecked())
    GrossChanged();
  else
    NetChanged();
  UpdatePriceInfo();
}

void TfrmProduct::UpdatePriceInfo() {
  const QString rate = SelectedVatRate();
  QString text;
  // For a set, the info shows the net sales value of its components and warns when their VAT rates
  // differ from the set's.
  if (FProduct.Kind == pkSet) {
    text = Format(QStringLiteral("Wartość składników (ceny sprzedaży netto): %s."), MoneyText(ComponentsNetValue(FComponents)));
    if (!rate.isEmpty() && ComponentsHaveOtherVat(FComponents, rate))
      text += QStringLiteral(" Składniki mają inne stawki VAT niż zestaw - zestaw sprzedawany jako całość ma jedną stawkę; "
                             "sprawdź, czy to świadczenie złożone (inaczej sprzedaj składniki osobno).");
  }
  // A rate with 0 percent whose code does not start with '0' gets a note that gross equals net.
  if (!rate.isEmpty() && VatRatePercent(rate) == 0 && !rate.startsWith(u'0'))
    text += QStringLiteral(" Stawka bez podatku - cena brutto równa netto.");
  // Trimming removes the leading space when only the zero-rate sentence was added.
  text = text.trimmed();
  FPriceInfo->SetText(text);
  // The label is hidden when there is nothing to say.
  SetControlVisible(FPriceInfo, !text.isEmpty());
}

QString TfrmProduct::PriceInfoText() const { return FPriceInfo->text(); }

void TfrmProduct::PriceFromComponents() {
  // Only sets with the edit right can take their price from components.
  if (FProduct.Kind != pkSet || !FCanEdit) return;
  const Currency value = ComponentsNetValue(FComponents);
  {
    const QScopedValueRollback<bool> updating(FUpdatingPrices, true);
    // Unchecking fixed gross makes net lead, matching the net set here. Without a rate, gross is
    // left unchanged.
    FFromGross->setChecked(false);
    FNet->SetValue(value);
    if (const QString rate = SelectedVatRate(); !rate.isEmpty()) FGross->SetValue(NetToGross(value, rate));
  }
  // The price is only in the boxes; it is kept only if the user saves.
  SetStatus(Format(QStringLiteral("Cena netto zestawu = suma wartości składników: %s. Zapisz, aby zachować cenę."),
                   MoneyText(value)),
            false);
}

// ---------------------------------------------------------------------------------------------------------
// Saving

QWidget* TfrmProduct::FieldControl(TProductField AField) const {
  // Maps a validation field to its box; a price error is reported at the net box, and pdfNone maps
  // to no control.
  switch (AField) {
  case pdfCode: return FCode;
  case pdfName: return FName;
  case pdfUnit: return FUnit;
  case pdfGroup: return FGroup;
  case pdfDescription: return FDescription;
  case pdfVatRate: return FVat;
  case pdfPrice: return FNet;
  case pdfPurchasePrice: return FPurchasePrice;
  case pdfPkwiu: return FPkwiu;
  case pdfCn: return FCn;
  case pdfGtin: return FGtin;
  case pdfGtu: return FGtu;
  case pdfMinStock: return FMinStock;
  case pdfNone: break;
  }
  return nullptr;
}

void TfrmProduct::FocusField(TProductField AField) {
  QWidget* control = FieldControl(AField);
  if (!control) return;
  // Any control not inside the prices or stock tab is taken to be on the data tab.
  TAppLayoutGroup* tab = FDataTab;
  if (FPricesTab->isAncestorOf(control)) tab = FPricesTab;
  if (FStockTab->isAncestorOf(control)) tab = FStockTab;
  // A hidden stock tab is not switched to, but focus on the control is still attempted.
  if (tab->LayoutVisible()) {
    for (int index = 0; index < FTabs->Count(); ++index)
      if (FTabs->Element(index) == tab) FTabs->SetTabIndex(index);
  }
  FocusControl(control);
}

bool TfrmProduct::Save() {
  if (!FCanEdit) {
    SetStatus(QStringLiteral("Tylko podgląd - zmiany kartoteki są zablokowane."), true);
    return false;
  }
  CommitNumbers();
  TProduct item = EditedProduct();
  // Validation runs on the normalized copy, and its field tells FocusField which box to show.
  const TProductValidationResult result = ValidateProduct(item);
  if (!IsValidProductResult(result)) {
    SetStatus(result.Message, true);
    FocusField(result.Field);
    return false;
  }
  // The item is stored under the user's name; if this fails, the form keeps the edited values.
  if (!RunProductCommand(*this, [&] { FRepository->SaveProduct(item, FAccess.UserName); })) return false;
  // FProduct becomes the saved copy; EnsureSaved later checks its Id to tell whether it was
  // stored.
  FProduct = item;
  FWasSaved = true;
  // After the first save, further changes need the edit right rather than the add right.
  FCanEdit = CanEditProducts(FAccess);
  UpdateTitle();
  // Shows the prices as they were stored, after rounding and normalization.
  ShowPrices(FProduct.NetPrice, FProduct.GrossPrice, FProduct.FromGross);
  ApplyEditRight();
  SetStatus(Format(QStringLiteral("Zapisano: %s."), ProductCaption(FProduct)), false);
  LoadComponents(0);
  LoadUnits(0);
  LoadMovements();
  return true;
}

bool TfrmProduct::EnsureSaved(const QString& AWhat) {
  // A stored item needs no prompt.
  if (FProduct.Id != 0) return true;
  if (!FCanEdit) return false;
  // On yes, the item is saved and counts only if it ended with a nonzero id. On no, or with no
  // confirm function, a hint naming AWhat is shown instead.
  if (FConfirmSave && FConfirmSave(Format(QStringLiteral("Pozycja nie jest jeszcze zapisana, a %s można dodać tylko do "
                                                         "zapisanej pozycji. Zapisać ją teraz?"),
                                          AWhat)))
    return Save() && FProduct.Id != 0;
  SetStatus(Format(QStringLiteral("Najpierw zapisz pozycję - %s można dodać tylko do zapisanej pozycji."), AWhat), false);
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Stock and movements

void TfrmProduct::LoadMovements() {
  FMovements.clear();
  // Movements are read only for a stored item whose stock tab is shown; otherwise the grid is
  // emptied.
  if (FProduct.Id != 0 && IsShownStockTab()) FMovements = FRepository->GetMovements(FProduct.Id);
  FMovementColumns->Fill(FMovementsView, FMovements);
  // Focuses the last row of the list.
  if (!FMovements.isEmpty()) FMovementsView->FocusRecord(static_cast<int>(FMovements.size()) - 1);

  // Stock and value stay zero for an unsaved item.
  Currency stock;
  Currency value;
  if (FProduct.Id != 0) {
    // Stock and batch value are read for any stored item, even when the stock tab is hidden.
    stock = FRepository->StockOf(FProduct.Id, 0, -1);
    value = StockBatchesValue(FRepository->GetBatches(FCompany.Id, FProduct.Id, -1));
  }
  QString text = Format(QStringLiteral("Stan: %s %s, wartość (partie FIFO): %s."), QuantityText(stock), FProduct.UnitName,
                        MoneyText(value));
  if (FProduct.Id != 0 && FUsesWarehouses) {
    // Lists each warehouse that appears among the movements once, in first-seen order. Movements
    // in A, B, A give "A: …, B: …"; a warehouse without movements is not listed.
    QList<int32_t> seen;
    QStringList parts;
    for (const TStockMovement& movement : FMovements) {
      if (seen.contains(movement.WarehouseId)) continue;
      seen << movement.WarehouseId;
      parts << Format(QStringLiteral("%s: %s"), movement.WarehouseName,
                      QuantityText(FRepository->StockOf(FProduct.Id, 0, movement.WarehouseId)));
    }
    if (!parts.isEmpty()) text += QStringLiteral(" W magazynach - ") + parts.join(QStringLiteral(", ")) + u'.';
  }
  FStockInfo->SetText(text);
}

QString TfrmProduct::StockInfoText() const { return FStockInfo->text(); }
