/*
 * Edits one line of a stock document: the item, a quantity in one of its units and a price. The
 * price is typed for receipt kinds and shown read-only as the FIFO valuation otherwise. The
 * constructor builds the controls, installs a default item picker and reservation question, and
 * loads the line. Unit changes rescale the typed price through FFactor, the current unit's factor
 * to the base unit. Each edit refreshes an info text with stock before and after the save. Save
 * validates, may ask about reservations, converts the quantity and price to base units and stores
 * them. The two free helpers here are shared with the batch window.
 */
#include "stock_ui/uStockLineForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"
#include "stock/uStockOrder.h"
#include "stock/uStockOrderRepository.h"
#include "stock_ui/uProductPickForm.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

const QString KReadOnly = QString::fromUtf8("Tylko podgląd - zmiany dokumentu są zablokowane.");

const QString& RequireRepository(const TProductRepository* ARepository, const QString& ATitle) {
  if (!ARepository) throw EArgumentNilException(QString::fromUtf8("Okno pozycji wymaga repozytorium kartoteki."));
  return ATitle;
}

QString LineTitle(const TStockLine& ALine) {
  // A line with Id 0 has not been stored yet.
  return ALine.Id != 0 ? QStringLiteral("Pozycja ") + QString::number(ALine.Position) : QStringLiteral("Nowa pozycja");
}

QString DocumentSubtitle(const TStockDocument& ADocument) {
  return StockDocumentNumber(ADocument) + QStringLiteral(" - ") + StockDocumentKindText(ADocument.Kind);
}

// Only issue and sale count here; other kinds get the receipt caption for the quantity.
bool IsIssueKind(TStockDocumentKind AKind) { return AKind == sdkIssue || AKind == sdkSale; }

// The factor of a unit text: 1 when the item does not know it.
Currency UnitFactorOf(const TProduct& AProduct, const QString& AUnitText) {
  // A unit the item does not know, or a non-positive factor, falls back to the base unit.
  const Currency factor = ProductUnitFactor(AProduct, AUnitText);
  return factor.Sign() > 0 ? factor : Currency::FromInt(1);
}

}  // namespace

// Reservations are checked only for kinds with a negative stock sign, leaving MM out.
TfrmStockLine::TfrmStockLine(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                             const TStockDocument& ADocument, const TStockLine& ALine, bool ACanEdit,
                             const QString& AUserName)
    : TAppCodeForm(AOwner, RequireRepository(ARepository, LineTitle(ALine)), DocumentSubtitle(ADocument)),
      FRepository(ARepository),
      FCompany(ACompany),
      FDocument(ADocument),
      FLine(ALine),
      FCanEdit(ACanEdit),
      FUserName(AUserName),
      FCheckReservations(StockDocumentKindSign(ADocument.Kind) < 0 && ADocument.Kind != sdkTransfer) {
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmStockLine"));
  BuildBody();
  BuildFooter();
  // Offers goods only; the pick window is opened with the repository and company this window
  // holds.
  FPicker = [this](const TProductFilter& AFilter, TProduct& AProduct) {
    return TfrmProductPick::Execute(FRepository, FCompany, AFilter, AProduct, true, {}, {},
                                    QString::fromUtf8("Wybór towaru"));
  };
  // The question defaults to No, so the save must be confirmed deliberately.
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, QStringLiteral("Towar zarezerwowany"), false, QStringLiteral("Zapisz"));
  };
  SetStatus(QString(), false);
  // Must run after BuildBody and BuildFooter, since it fills and enables their controls.
  LoadControls();
  resize(TAppFont::Px(this, 640), sizeHint().height());
  TAppScale::ScaleForm(this);
}

TfrmStockLine::~TfrmStockLine() = default;

void TfrmStockLine::BuildBody() {
  TAppLayoutGroup* group = AddGroup(Body(), QStringLiteral("Pozycja dokumentu"), ldVertical);
  group->setObjectName(QStringLiteral("grpLine"));
  TAppLayoutGroup* productRow = AddPanel(group, ldHorizontal);
  edtProduct = AddText(productRow, QStringLiteral("Towar:"), 0, 380);
  edtProduct->setObjectName(QStringLiteral("edtProduct"));
  edtProduct->setReadOnly(true);
  btnPick = AddButton(productRow, QStringLiteral("Wybierz..."), aiSearch, [this] { PickProduct(); }, 0);
  btnPick->setObjectName(QStringLiteral("btnPick"));

  TAppLayoutGroup* amountRow = AddPanel(group, ldHorizontal);
  edtQuantity = AddNumber(amountRow,
                          IsIssueKind(FDocument.Kind) ? QStringLiteral("Ilość wydana:") : QStringLiteral("Ilość przyjęta:"),
                          4, 120);
  edtQuantity->setObjectName(QStringLiteral("edtQuantity"));
  // Each keystroke in quantity or price recomputes the info text, and with it a stock query to the
  // repository.
  connect(edtQuantity, &QLineEdit::textChanged, this, [this] { UpdateInfo(); });
  cbUnit = AddCombo(amountRow, QStringLiteral("Jednostka:"), {}, 110);
  cbUnit->setObjectName(QStringLiteral("cbUnit"));
  // UnitChanged ignores the signals fired while LoadUnits refills the combo.
  connect(cbUnit, &QComboBox::currentIndexChanged, this, [this] { UnitChanged(); });
  const bool receipt = IsReceiptKind(FDocument.Kind);
  edtPrice = AddNumber(amountRow, receipt ? QStringLiteral("Cena zakupu netto:") : QStringLiteral("Wycena (FIFO):"), 4, 130);
  edtPrice->setObjectName(QStringLiteral("edtPrice"));
  // The issue price is only shown; Save still reads it for validation and storing.
  if (!receipt) {
    edtPrice->setReadOnly(true);
    edtPrice->setToolTip(QString::fromUtf8("Cenę rozchodu wylicza program z partii (FIFO, towar z ewidencją partii - "
                                           "od najkrótszej daty ważności) przy zapisie pozycji."));
  }
  connect(edtPrice, &QLineEdit::textChanged, this, [this] { UpdateInfo(); });

  // Room for the longest warnings.
  lblInfo = AddLineInfoLabel(*this, 610, 64);
}

void TfrmStockLine::BuildFooter() { AddSaveCancelButtons([this] { return Save(); }, btnSave, btnCancel); }

TAppLabel* AddLineInfoLabel(TAppCodeForm& AForm, int ADesignWidth, int ADesignHeight) {
  TAppLabel* label = AForm.AddLabel(AForm.Body(), QString(), true);
  label->setObjectName(QStringLiteral("lblInfo"));
  label->SetDesignSize(QSize(ADesignWidth, ADesignHeight));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// Only product and company errors become a status message with false; any other exception
// propagates to the caller.
bool StoreFromLineWindow(TAppCodeForm& AForm, const std::function<void()>& AStore) {
  try {
    AStore();
  } catch (const EProductError& E) {
    AForm.SetStatus(E.Message(), true);
    return false;
  } catch (const ECompanyError& E) {
    AForm.SetStatus(E.Message(), true);
    return false;
  }
  return true;
}

void TfrmStockLine::LoadControls() {
  // The lookup result is ignored; an unknown item leaves FChosen with Id 0, so the info text asks
  // for a pick.
  if (FLine.ProductId != 0) FRepository->FindProduct(FLine.ProductId, FChosen);
  // The factor comes from the stored line rather than the combo, so the displayed price matches
  // how it was saved.
  FFactor = StockLineFactor(FLine);
  const Currency quantity = StockLineUnitQuantity(FLine);
  // A new line starts at 1; a stored quantity is shown as its magnitude, so -5 appears as 5.
  edtQuantity->SetValue(FLine.Quantity.IsZero() ? Currency::FromInt(1) : (quantity.Sign() < 0 ? -quantity : quantity));
  edtPrice->SetValue(StockLineUnitPrice(FLine));
  edtProduct->setText(FChosen.Id != 0 ? ProductCaption(FChosen) : QString());
  LoadUnits(StockLineUnitName(FLine));
  // Read-only also disables Save's button; Save refuses on its own as well.
  for (QWidget* control : std::initializer_list<QWidget*>{edtProduct, btnPick, edtQuantity, cbUnit, edtPrice, btnSave})
    SetControlEnabled(control, FCanEdit);
  if (!FCanEdit) SetStatus(KReadOnly, false);
  UpdateInfo();
}

// ---------------------------------------------------------------------------------------------------------
// Running

bool TfrmStockLine::Execute(TProductRepository* ARepository, const TCompany& ACompany, const TStockDocument& ADocument,
                            TStockLine& ALine, bool ACanEdit, const QString& AUserName) {
  // The caller's line is overwritten only after a successful save.
  TAppSetup::Initialize();
  TfrmStockLine form(nullptr, ARepository, ACompany, ADocument, ALine, ACanEdit, AUserName);
  TAppModal::Execute(form);
  if (!form.WasSaved()) return false;
  ALine = form.Line();
  return true;
}

QWidget* TfrmStockLine::InitialControl() { return FChosen.Id != 0 ? static_cast<QWidget*>(edtQuantity) : btnPick; }

// ---------------------------------------------------------------------------------------------------------
// Product and unit

void TfrmStockLine::LoadUnits(const QString& AWantedUnit) {
  // Clearing and filling the combo fire currentIndexChanged; the flag keeps UnitChanged from
  // rescaling the price midway.
  FLoadingUnits = true;
  cbUnit->clear();
  if (FChosen.Id != 0) {
    const QStringList names = ProductUnitNames(FChosen);
    cbUnit->addItems(names);
    // The wanted unit is matched in the item's own spelling; an unknown or empty name selects the
    // first entry.
    int index = AWantedUnit.isEmpty() ? 0 : static_cast<int>(names.indexOf(ProductUnitName(FChosen, AWantedUnit)));
    cbUnit->setCurrentIndex(index < 0 ? 0 : index);
  }
  // The combo is filled whenever an item is chosen, but only shown when the item has extra units.
  SetControlVisible(cbUnit, !FChosen.Units.isEmpty());
  FLoadingUnits = false;
}

bool TfrmStockLine::SetProduct(int32_t AProductId, const QString& AUnitName) {
  TProduct item;
  if (!FRepository->FindProduct(AProductId, item)) return false;
  FChosen = item;
  edtProduct->setText(ProductCaption(FChosen));
  LoadUnits(AUnitName);
  // LoadUnits suppressed UnitChanged, so the factor is set here directly.
  FFactor = UnitFactorOf(FChosen, cbUnit->currentText());
  // The item's purchase price is offered only when no price is typed yet, converted to the chosen
  // unit.
  if (TypedValue(edtPrice).IsZero()) edtPrice->SetValue(BaseToUnitPrice(FChosen.PurchasePrice, FFactor));
  UpdateInfo();
  return true;
}

bool TfrmStockLine::SetUnit(const QString& AUnitName) {
  // Refused without an item or for a unit with no positive factor.
  if (FChosen.Id == 0 || ProductUnitFactor(FChosen, AUnitName).Sign() <= 0) return false;
  const int index = cbUnit->findText(ProductUnitName(FChosen, AUnitName));
  if (index < 0) return false;
  // Reselecting the current item emits no signal, so UnitChanged is called directly.
  if (index == cbUnit->currentIndex())
    UnitChanged();
  else
    cbUnit->setCurrentIndex(index);
  return true;
}

void TfrmStockLine::UnitChanged() {
  if (FLoadingUnits || FChosen.Id == 0) return;
  const Currency factor = UnitFactorOf(FChosen, cbUnit->currentText());
  const Currency price = TypedValue(edtPrice);
  // The price is turned back into the base-unit price with the old factor, then into the new unit
  // with the new factor; a zero price stays zero.
  if (factor != FFactor && !price.IsZero())
    edtPrice->SetValue(BaseToUnitPrice(UnitToBasePrice(price, FFactor), factor));
  FFactor = factor;
  UpdateInfo();
}

bool TfrmStockLine::PickProduct() {
  if (!FCanEdit || !FPicker) return false;
  TProduct item;
  // A pick returning Id 0 counts as cancelled.
  if (!FPicker(MakeProductFilter(TProductKinds{pkGoods}, false), item) || item.Id == 0) return false;
  if (!SetProduct(item.Id, QString())) return false;
  FocusControl(edtQuantity);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Figures

Currency TfrmStockLine::TypedValue(const TAppNumberEdit* AEdit) {
  QString text = AEdit->text();
  text.remove(QLocale().groupSeparator());
  text.remove(QLatin1Char(' '));
  text.remove(QChar(0x00A0));
  Currency value;
  if (text.isEmpty()) return Currency();
  if (!Currency::TryParse(text, value, rndHalfAwayFromZero)) return AEdit->Value();
  return value.Round(4, rndHalfAwayFromZero);
}

Currency TfrmStockLine::BaseQuantity() const { return UnitToBaseQuantity(TypedValue(edtQuantity), FFactor); }

// The quantity this stored line already holds for the same item, so stock figures do not count it
// twice; a new line or a changed item gives 0.
Currency TfrmStockLine::OldQuantity() const {
  return FLine.Id != 0 && FLine.ProductId == FChosen.Id ? FLine.Quantity : Currency();
}

QString TfrmStockLine::InfoText() const { return lblInfo->text(); }

QString TfrmStockLine::ReservationWarning() {
  if (!FCheckReservations || FChosen.Id == 0 || !IsGoodsKind(FChosen.Kind)) return QString();
  // Reservations by other orders are read once per item and cached, since this runs on each
  // keystroke.
  if (FChosen.Id != FReservedProductId) {
    TStockOrderRepository orders(FRepository);
    FReservedForOthers = orders.ReservedOf(FDocument.CompanyId, FChosen.Id, FDocument.OrderId);
    FReservedProductId = FChosen.Id;
  }
  const Currency stock = FRepository->StockOf(FChosen.Id, 0, -1) - OldQuantity();
  return ReservationWarningText(FChosen, stock, FReservedForOthers, BaseQuantity());
}

void TfrmStockLine::UpdateInfo() {
  if (FChosen.Id == 0) {
    lblInfo->SetText(QStringLiteral("Wybierz towar z kartoteki."));
    return;
  }
  const bool transfer = FDocument.Kind == sdkTransfer;
  const Currency stock = FRepository->StockOf(FChosen.Id, 0, FDocument.WarehouseId);
  const Currency old = OldQuantity();
  const Currency quantity = BaseQuantity();
  // For an MM the source warehouse is followed; otherwise the kind's sign applies. With stock 10,
  // no old quantity and 3 typed, sign +1 gives 13 and sign -1 gives 7.
  const Currency after = transfer ? stock + old - quantity
                                  : stock - old + quantity * StockDocumentKindSign(FDocument.Kind);
  const QString& unit = FChosen.UnitName;
  QString text = Format(QString::fromUtf8("%s: %s %s, po zapisie: %s %s. Wartość pozycji: %s. Cena zakupu w kartotece: %s."),
                        transfer ? QString::fromUtf8("Stan w magazynie źródłowym") : QStringLiteral("Stan"),
                        QuantityText(stock), unit, QuantityText(after), unit,
                        MoneyText(MultiplyAmounts(TypedValue(edtQuantity), TypedValue(edtPrice), 2)),
                        MoneyText(FChosen.PurchasePrice));
  // The conversion note appears only for a unit other than the base one.
  if (FFactor != Currency::FromInt(1))
    text += Format(QStringLiteral(" 1 %s = %s %s."), cbUnit->currentText(), QuantityText(FFactor), unit);
  // A negative stock after the save wins; the reservation warning is then neither computed nor
  // shown.
  if (after.Sign() < 0) {
    text += QString::fromUtf8(" Za mało towaru na stanie - stan nie może spaść poniżej zera.");
  } else if (const QString warning = ReservationWarning(); !warning.isEmpty()) {
    text += QStringLiteral(" Uwaga - ") + warning;
  }
  lblInfo->SetText(SingleFullStops(text));
}

// ---------------------------------------------------------------------------------------------------------
// Saving

bool TfrmStockLine::Save() {
  if (!FCanEdit) {
    SetStatus(KReadOnly, true);
    return false;
  }
  const Currency quantity = TypedValue(edtQuantity);
  const Currency price = TypedValue(edtPrice);
  // A product error focuses the pick button, a price error the price, and every other error the
  // quantity.
  if (const TStockValidationResult check = ValidateStockLine(FDocument, FChosen, quantity, price);
      !IsValidStockResult(check)) {
    SetStatus(check.Message, true);
    FocusControl(check.Field == sfProduct ? static_cast<QWidget*>(btnPick)
                 : check.Field == sfPrice ? static_cast<QWidget*>(edtPrice)
                                          : static_cast<QWidget*>(edtQuantity));
    return false;
  }
  if (const QString warning = ReservationWarning(); !warning.isEmpty()) {
    // Without a question callback, the warning counts as a refusal.
    if (!FConfirm || !FConfirm(warning + QString::fromUtf8(" Zapisać pozycję mimo to?"))) {
      SetStatus(QString::fromUtf8("Pozycja nie została zapisana - towar jest zarezerwowany dla innych zamówień."), true);
      FocusControl(edtQuantity);
      return false;
    }
  }
  // Works on a copy, so FLine stays as stored when the save fails.
  TStockLine line = FLine;
  line.ProductId = FChosen.Id;
  line.Quantity = BaseQuantity();
  // Quantity and price are stored per base unit, with the unit and factor kept alongside.
  line.Price = UnitToBasePrice(price, FFactor);
  // The base unit is stored as an empty unit text.
  line.LineUnit = FFactor == Currency::FromInt(1) ? QString() : ProductUnitName(FChosen, cbUnit->currentText());
  line.Factor = FFactor;
  if (!StoreFromLineWindow(*this, [&] { FRepository->SaveLine(FDocument.Id, line, FUserName); })) return false;
  // Execute copies this line back to the caller.
  FLine = line;
  FWasSaved = true;
  return true;
}
