/*
 * Edits one order line in a modal form. The constructor checks the repository, builds the controls
 * and loads the line's product, quantity, price and unit factor into them. It then enables the
 * controls by the edit flag and by whether part of the line is already realised. Picking a product
 * reloads the unit combo and may propose a price, and changing the unit converts the typed price
 * through its per-base-unit value. Each edit re-runs UpdateInfo. Accept validates the entries and
 * only then writes them into FLine, which Execute copies back to the caller on OK.
 */
#include "stock_ui/uStockOrderLineForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"
#include "stock_ui/uProductPickForm.h"
#include "stock_ui/uStockLineForm.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Shown once in the status line at construction, not as an error, and again as an error when OK is
// pressed on a read-only window.
const QString KReadOnly = QString::fromUtf8("Tylko podgląd - zmiany zamówienia są zablokowane.");

// Runs inside the base-class initializer, so a missing repository throws before TAppCodeForm is
// built; the title passes through unchanged.
const QString& RequireOrders(const TStockOrderRepository* AOrders, const QString& ATitle) {
  if (!AOrders) throw EArgumentNilException(QString::fromUtf8("Okno pozycji zamówienia wymaga repozytorium zamówień."));
  return ATitle;
}

// A positive Position gives a numbered title; zero or a negative value is treated as a line not
// yet placed in the order.
QString LineTitle(const TStockOrderLine& ALine) {
  return ALine.Position > 0 ? QStringLiteral("Pozycja ") + QString::number(ALine.Position)
                            : QStringLiteral("Nowa pozycja");
}

// Falls back to 1 when the unit's factor is zero or negative, so later price and quantity
// conversions never divide by zero or flip the sign.
Currency UnitFactorOf(const TProduct& AProduct, const QString& AUnitName) {
  const Currency factor = ProductUnitFactor(AProduct, AUnitName);
  return factor.Sign() > 0 ? factor : Currency::FromInt(1);
}

}  // namespace

TfrmStockOrderLine::TfrmStockOrderLine(QWidget* AOwner, TStockOrderRepository* AOrders, const TCompany& ACompany,
                                       TStockOrderKind AKind, int32_t AOrderId, const TStockOrderLine& ALine,
                                       bool ACanEdit)
    : TAppCodeForm(AOwner, RequireOrders(AOrders, LineTitle(ALine)), StockOrderKindText(AKind)), FOrders(AOrders),
      FCompany(ACompany), FKind(AKind), FOrderId(AOrderId), FLine(ALine), FCanEdit(ACanEdit) {
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmStockOrderLine"));
  BuildBody();
  // When Accept fails, the modal result is reset to mrNone so the window stays open with the
  // reason in the status line.
  FOkButton = AddFooterButton(QStringLiteral("OK"), aiOk, [this] {
    if (!Accept()) SetModalResult(mrNone);
  }, mrOk);
  FOkButton->setObjectName(QStringLiteral("btnOk"));
  FOkButton->setDefault(true);
  FCancelButton = AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel);
  FCancelButton->setObjectName(QStringLiteral("btnCancel"));
  // The default picker opens the product list over the repository's products; SetPicker can
  // replace it.
  FPicker = [this](const TProductFilter& AFilter, TProduct& AProduct) {
    return TfrmProductPick::Execute(FOrders->Products(), FCompany, AFilter, AProduct, true, {}, {},
                                    FKind == sokSupplier ? QStringLiteral("Towar do zamówienia u dostawcy")
                                                         : QString::fromUtf8("Pozycja zamówienia klienta"));
  };

  // A line without a product (ProductId 0) is not looked up and leaves FChosen empty.
  if (FLine.ProductId != 0) FOrders->Products()->FindProduct(FLine.ProductId, FChosen);
  FProductText->setText(FChosen.Id != 0 ? ProductCaption(FChosen) : QString());
  // A zero quantity is shown as 1, so a new line starts with one unit.
  FQuantity->SetValue(FLine.Quantity.IsZero() ? Currency::FromInt(1) : FLine.Quantity);
  FPrice->SetValue(FLine.Price);
  // The factor comes from the stored line, not the catalogue, and LoadUnits does not recompute it
  // because UnitChanged is blocked while the combo is filled.
  FFactor = StockOrderLineFactor(FLine);
  LoadUnits(FLine.LineUnit);
  // Once any quantity is realised, the product and unit are locked. Quantity and price stay
  // editable, and Accept enforces the realised minimum.
  const bool realized = FLine.Realized.Sign() > 0;
  for (QWidget* control : std::initializer_list<QWidget*>{FQuantity, FPrice, FOkButton})
    SetControlEnabled(control, FCanEdit);
  SetControlEnabled(FPickButton, FCanEdit && !realized);
  SetControlEnabled(FUnit, FCanEdit && !realized);
  if (!FCanEdit) SetStatus(KReadOnly, false);
  UpdateInfo();
  resize(TAppFont::Px(this, 680), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmStockOrderLine::~TfrmStockOrderLine() = default;

void TfrmStockOrderLine::BuildBody() {
  TAppLayoutGroup* group = AddGroup(Body(), QString::fromUtf8("Pozycja zamówienia"), ldVertical);
  group->setObjectName(QStringLiteral("grpLine"));
  TAppLayoutGroup* productRow = AddPanel(group, ldHorizontal);
  FProductText = AddText(productRow, FKind == sokSupplier ? QStringLiteral("Towar:") : QString::fromUtf8("Towar / usługa:"),
                         0, 380);
  FProductText->setObjectName(QStringLiteral("edtProduct"));
  FProductText->setReadOnly(true);
  FPickButton = AddButton(productRow, QStringLiteral("Wybierz..."), aiSearch, [this] { PickProduct(); }, 0);
  FPickButton->setObjectName(QStringLiteral("btnPick"));

  TAppLayoutGroup* amountRow = AddPanel(group, ldHorizontal);
  FQuantity = AddNumber(amountRow, QString::fromUtf8("Ilość:"), 4, 120);
  FQuantity->setObjectName(QStringLiteral("edtQuantity"));
  connect(FQuantity, &QLineEdit::textChanged, this, [this] { UpdateInfo(); });
  FUnit = AddCombo(amountRow, QStringLiteral("Jednostka:"), {}, 110);
  FUnit->setObjectName(QStringLiteral("cbUnit"));
  // clear and setCurrentIndex in LoadUnits also emit this signal; UnitChanged ignores them through
  // FLoadingUnits.
  connect(FUnit, &QComboBox::currentIndexChanged, this, [this] { UnitChanged(); });
  FPrice = AddNumber(amountRow, FKind == sokSupplier ? QStringLiteral("Cena zakupu netto:") : QStringLiteral("Cena netto:"),
                     4, 130);
  FPrice->setObjectName(QStringLiteral("edtPrice"));
  connect(FPrice, &QLineEdit::textChanged, this, [this] { UpdateInfo(); });
  FInfo = AddLineInfoLabel(*this, 650, 64);
  // Room for the longest text (stock, a carton factor, the realised quantity and the shortage).
  FInfo->setMinimumHeight(TAppFont::Px(FInfo, 64));
}

bool TfrmStockOrderLine::Execute(TStockOrderRepository* AOrders, const TCompany& ACompany, TStockOrderKind AKind,
                                 int32_t AOrderId, TStockOrderLine& ALine, bool ACanEdit,
                                 TStockOrderPriceFunc APriceFunc) {
  TAppSetup::Initialize();
  // ALine is copied into the form, so the caller's line changes only on OK.
  TfrmStockOrderLine form(nullptr, AOrders, ACompany, AKind, AOrderId, ALine, ACanEdit);
  // A price function replaces the catalogue's proposal in ProposedBasePrice.
  if (APriceFunc) form.SetPriceFunc(std::move(APriceFunc));
  if (TAppModal::Execute(form) != mrOk) return false;
  ALine = form.Line();
  return true;
}

QWidget* TfrmStockOrderLine::InitialControl() {
  // Focus goes to the quantity when a product is known, otherwise to the pick button.
  return FChosen.Id != 0 ? static_cast<QWidget*>(FQuantity) : FPickButton;
}

// ---------------------------------------------------------------------------------------------------------
// Item and unit

void TfrmStockOrderLine::LoadUnits(const QString& AWantedUnit) {
  // Guards UnitChanged so refilling the combo does not reconvert the price or overwrite FFactor.
  FLoadingUnits = true;
  FUnit->clear();
  if (FChosen.Id != 0) {
    const QStringList names = ProductUnitNames(FChosen);
    FUnit->addItems(names);
    // An empty wanted unit selects the first name; a name missing from the list gives -1, which
    // falls back to 0.
    const int index = AWantedUnit.isEmpty() ? 0 : static_cast<int>(names.indexOf(ProductUnitName(FChosen, AWantedUnit)));
    FUnit->setCurrentIndex(index < 0 ? 0 : index);
  }
  // The combo is hidden both without a product and for a product with no extra units.
  SetControlVisible(FUnit, !FChosen.Units.isEmpty());
  FLoadingUnits = false;
}

Currency TfrmStockOrderLine::ProposedBasePrice() const {
  // The supplied function wins; otherwise supplier orders propose the purchase price and customer
  // orders the net price.
  if (FPriceFunc) return FPriceFunc(FChosen);
  return FKind == sokSupplier ? FChosen.PurchasePrice : FChosen.NetPrice;
}

bool TfrmStockOrderLine::SetProduct(int32_t AProductId, const QString& AUnitName) {
  TProduct item;
  if (!FOrders->Products()->FindProduct(AProductId, item)) return false;
  FChosen = item;
  FProductText->setText(ProductCaption(FChosen));
  LoadUnits(AUnitName);
  FFactor = UnitFactorOf(FChosen, FUnit->currentText());
  // A price is proposed only when the field is zero, so a typed price survives; PickProduct zeroes
  // the field when the product changes.
  if (TfrmStockLine::TypedValue(FPrice).IsZero()) FPrice->SetValue(BaseToUnitPrice(ProposedBasePrice(), FFactor));
  UpdateInfo();
  return true;
}

bool TfrmStockOrderLine::SetUnit(const QString& AUnitName) {
  // Units with a non-positive factor are rejected here rather than silently treated as factor 1.
  if (FChosen.Id == 0 || ProductUnitFactor(FChosen, AUnitName).Sign() <= 0) return false;
  const int index = FUnit->findText(ProductUnitName(FChosen, AUnitName));
  if (index < 0) return false;
  // Reselecting the current index emits no signal, so UnitChanged is called directly to resync the
  // factor and the info line.
  if (index == FUnit->currentIndex())
    UnitChanged();
  else
    FUnit->setCurrentIndex(index);
  return true;
}

void TfrmStockOrderLine::UnitChanged() {
  if (FLoadingUnits || FChosen.Id == 0) return;
  const Currency factor = UnitFactorOf(FChosen, FUnit->currentText());
  const Currency price = TfrmStockLine::TypedValue(FPrice);
  // The price is taken back to its base value with the old factor, then to the new unit, so its
  // worth per base unit stays. FFactor is updated only afterwards because the conversion needs the
  // old value.
  if (factor != FFactor && !price.IsZero()) FPrice->SetValue(BaseToUnitPrice(UnitToBasePrice(price, FFactor), factor));
  FFactor = factor;
  UpdateInfo();
}

bool TfrmStockOrderLine::PickProduct() {
  // Picking is refused on a read-only or partly realised line, or without a picker.
  if (!FCanEdit || FLine.Realized.Sign() > 0 || !FPicker) return false;
  // Supplier orders list goods only; customer orders list goods and services.
  const TProductKinds kinds = FKind == sokSupplier ? TProductKinds{pkGoods} : TProductKinds{pkGoods, pkService};
  TProduct item;
  if (!FPicker(MakeProductFilter(kinds, false), item) || item.Id == 0) return false;
  // Re-picking the same product keeps the typed price; a different one clears it so SetProduct
  // proposes a new one.
  if (item.Id != FChosen.Id) FPrice->SetValue(Currency());
  if (!SetProduct(item.Id, QString())) return false;
  FocusControl(FQuantity);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Information line

void TfrmStockOrderLine::ReadQuantities() {
  // Cached per product id. UpdateInfo returns before this for product 0, so the initial
  // FQuantitiesOf of 0 never matches a real product. The figures are not reread while the same
  // product stays chosen.
  if (FQuantitiesOf == FChosen.Id) return;
  const TStockOrderQuantities quantities = FOrders->Quantities(FCompany.Id, FOrderId);
  FReserved = ReservedQuantityOf(quantities, FChosen.Id);
  FOrdered = OrderedQuantityOf(quantities, FChosen.Id);
  FQuantitiesOf = FChosen.Id;
}

void TfrmStockOrderLine::UpdateInfo() {
  if (FChosen.Id == 0) {
    FInfo->SetText(QString::fromUtf8("Wybierz pozycję z kartoteki."));
    return;
  }
  const Currency quantity = TfrmStockLine::TypedValue(FQuantity);
  const QString value = MoneyText(MultiplyAmounts(quantity, TfrmStockLine::TypedValue(FPrice), 2));
  // Services show only the value and never read the order quantities.
  if (!IsGoodsKind(FChosen.Kind)) {
    FInfo->SetText(Format(QString::fromUtf8("Usługa - bez rezerwacji i wydania; rozlicza ją faktura. Wartość pozycji: %s."),
                          value));
    return;
  }
  ReadQuantities();
  // Stock and reservations are in the base unit, so the figures use the product's base unit name.
  const Currency available = FChosen.Stock - FReserved;
  const QString& unit = FChosen.UnitName;
  QString text = Format(QString::fromUtf8("Stan: %s %s, zarezerwowane w innych zamówieniach: %s, dostępne: %s, "
                                          "zamówione u dostawców: %s. Wartość pozycji: %s."),
                        QuantityText(FChosen.Stock), unit, QuantityText(FReserved), QuantityText(available),
                        QuantityText(FOrdered), value);
  // The conversion note is added only for units other than the base factor 1.
  if (FFactor != Currency::FromInt(1))
    text += Format(QStringLiteral(" 1 %s = %s %s."), FUnit->currentText(), QuantityText(FFactor), unit);
  if (FLine.Realized.Sign() > 0)
    text += Format(QString::fromUtf8(" Zrealizowano: %s %s - ilość nie mniejsza."), QuantityText(FLine.Realized), unit);
  // Only customer orders warn. The quantity is converted to base units and the already realised
  // part is subtracted, since it has left stock. For example, if the conversion gives 12 and 4 are
  // realised, 8 are needed, which exceeds an available 5.
  if (FKind == sokCustomer && available < UnitToBaseQuantity(quantity, FFactor) - FLine.Realized)
    text += QString::fromUtf8(" Dostępnego towaru jest mniej niż zamówiono - zamówienie zarezerwuje brakujący "
                              "towar (uzupełnij stan albo zamów u dostawcy).");
  FInfo->SetText(SingleFullStops(text));
}

// ---------------------------------------------------------------------------------------------------------
// Accepting

bool TfrmStockOrderLine::Accept() {
  // A read-only window never reaches validation, so FLine stays unchanged.
  if (!FCanEdit) {
    SetStatus(KReadOnly, true);
    return false;
  }
  const Currency quantity = TfrmStockLine::TypedValue(FQuantity);
  const Currency price = TfrmStockLine::TypedValue(FPrice);
  // The validation names the field at fault: product focuses the pick button, price the price
  // edit, and anything else the quantity.
  if (const TStockOrderValidationResult check = ValidateStockOrderLine(FKind, FChosen, quantity, price);
      !check.IsValid()) {
    SetStatus(check.Message, true);
    FocusControl(check.Field == sofProduct ? static_cast<QWidget*>(FPickButton)
                 : check.Field == sofPrice ? static_cast<QWidget*>(FPrice)
                                           : static_cast<QWidget*>(FQuantity));
    return false;
  }
  // The comparison is in base units; the message converts the realised amount back into the chosen
  // unit.
  if (UnitToBaseQuantity(quantity, FFactor) < FLine.Realized) {
    SetStatus(Format(QString::fromUtf8("Ilość nie może być mniejsza niż zrealizowana (%s %s)."),
                     QuantityText(BaseToUnitQuantity(FLine.Realized, FFactor)), FUnit->currentText()),
              true);
    FocusControl(FQuantity);
    return false;
  }
  // FLine is written only after every check passes, so a failed Accept leaves it intact.
  FLine.ProductId = FChosen.Id;
  // Stored to four decimals, half away from zero, matching the four-decimal edits.
  FLine.Quantity = quantity.Round(4, rndHalfAwayFromZero);
  FLine.Price = price.Round(4, rndHalfAwayFromZero);
  FLine.Factor = FFactor;
  // Factor 1 stores an empty unit, which LoadUnits reads back as the first unit name.
  FLine.LineUnit = FFactor == Currency::FromInt(1) ? QString() : ProductUnitName(FChosen, FUnit->currentText());
  // The catalogue's code, name, unit and kind are copied so the order can show the line without
  // looking up the product.
  FLine.Code = FChosen.Code;
  FLine.Name = FChosen.Name;
  FLine.UnitName = FChosen.UnitName;
  FLine.ProductKind = FChosen.Kind;
  return true;
}
