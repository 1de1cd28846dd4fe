/*
 * Edits one component of a set or goods recipe: the picker chooses the item, the number box sets
 * its quantity per unit of the owner, and an info line shows the item's prices, the component's
 * value and cost, its stock and VAT warnings. Save validates the component against the owner,
 * stores it through the repository and keeps the stored copy. Execute hands that copy back only
 * after a successful save. Without the edit right, the inputs and Save stay disabled.
 */
#include "stock_ui/uProductComponentForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductRepository.h"
#include "stock/uProductValidation.h"
#include "stock_ui/uProductForm.h"
#include "stock_ui/uProductPickForm.h"
#include "ui/uAppFont.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"

#include <QLineEdit>
#include <QPushButton>

TfrmProductComponent::TfrmProductComponent(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                                           const TProduct& AParent, const TProductComponent& AComponent, bool ACanEdit)
    : TAppCodeForm(AOwner,
                   AComponent.Id == 0 ? QStringLiteral("Nowy składnik") : QStringLiteral("Składnik ") + AComponent.Code,
                   ProductCaption(AParent)),
      FRepository(ARepository), FCompany(ACompany), FParent(AParent), FComponent(AComponent), FCanEdit(ACanEdit) {
  SetRejectAsCancel();
  if (!FRepository) throw EArgumentNilException(QStringLiteral("Okno składnika wymaga repozytorium kartoteki."));
  setObjectName(QStringLiteral("frmProductComponent"));
  // The group caption and the rule text below depend on whether the owner is a set or a goods
  // recipe.
  const bool set = FParent.Kind == pkSet;
  TAppLayoutGroup* group =
      AddGroup(Body(), set ? QStringLiteral("Składnik zestawu") : QStringLiteral("Składnik receptury (kompletacja)"),
               ldVertical);
  group->setObjectName(QStringLiteral("grpComponent"));
  TAppLayoutGroup* item = AddPanel(group, ldHorizontal);
  FProductText = AddText(item, QStringLiteral("Pozycja:"), 0, 380);
  FProductText->setObjectName(QStringLiteral("edProduct"));
  FProductText->setReadOnly(true);
  TAppLayoutItem::Of(FProductText)->SetAlignVert(avCenter);
  FPickButton = AddButton(item, QStringLiteral("Wybierz..."), aiSearch, [this] { PickProduct(); }, 0);
  FPickButton->setObjectName(QStringLiteral("btnPick"));
  TAppLayoutGroup* quantity = AddPanel(group, ldHorizontal);
  // The quantity box holds 4 decimals, matching the rounding in Save.
  FQuantity = AddNumber(quantity, Format(QStringLiteral("Ilość na 1 %s:"), FParent.UnitName), 4, 120);
  FQuantity->setObjectName(QStringLiteral("edQuantity"));
  FUnit = AddLabel(quantity, QString(), false);
  FUnit->setObjectName(QStringLiteral("lblUnit"));
  TAppLayoutItem::Of(FUnit)->SetAlignHorz(ahLeft);
  TAppLayoutItem::Of(FUnit)->SetAlignVert(avCenter);
  FInfo = AddLabel(Body(), QString(), true);
  FInfo->setObjectName(QStringLiteral("lblInfo"));
  AddLabel(Body(),
           set ? QStringLiteral("Zestaw sprzedaje się jako całość (jedna pozycja faktury z ceną i stawką VAT zestawu); przy "
                                "wydaniu ze sprzedaży ze stanu schodzą jego składniki towarowe.")
               : QStringLiteral("Kompletacja zużywa składniki receptury (ilość × liczba kompletowanych sztuk) i przyjmuje "
                                "towar po koszcie składników."),
           true)
      ->setObjectName(QStringLiteral("lblRule"));

  AddSaveCancelButtons([this] { return Save(); }, FSaveButton, FCancelButton);

  // The default picker shows stock and leaves out the owner itself ({FParent.Id}); Execute
  // replaces it with one that follows AShowStock.
  FPicker = [this](const TProductFilter& AFilter, TProduct& AProduct) {
    return TfrmProductPick::Execute(FRepository, FCompany, AFilter, AProduct, true, {FParent.Id}, {},
                                    QStringLiteral("Wybór składnika"));
  };

  // If the stored item is not found, FChosen keeps Id 0 and the form asks for a choice.
  if (FComponent.ComponentId != 0) FRepository->FindProduct(FComponent.ComponentId, FChosen);
  // A zero or negative stored quantity starts the box at 1.
  FQuantity->SetValue(FComponent.Quantity.Sign() > 0 ? FComponent.Quantity : Currency::FromInt(1));
  // Each quantity change recomputes the value and cost in the info line.
  connect(FQuantity, &TAppNumberEdit::ValueChanged, this, [this] { ShowChosen(); });
  ShowChosen();
  for (QWidget* control : std::initializer_list<QWidget*>{FProductText, FPickButton, FQuantity, FSaveButton})
    SetControlEnabled(control, FCanEdit);
  // A service owner gets an error status, since it takes no components.
  if (FParent.Kind == pkService)
    SetStatus(QStringLiteral("Usługa nie ma składników."), true);
  else if (!FCanEdit)
    SetStatus(QStringLiteral("Tylko podgląd - brak uprawnienia do zmian kartoteki, składnika nie można zmienić."), false);
  else
    SetStatus(QString(), false);
  resize(TAppFont::Px(this, 640), TAppFont::Px(this, 300));
  TAppScale::ScaleForm(this);
}

TfrmProductComponent::~TfrmProductComponent() = default;

bool TfrmProductComponent::Execute(TProductRepository* ARepository, const TCompany& ACompany, const TProduct& AParent,
                                   TProductComponent& AComponent, bool ACanEdit, bool AShowStock) {
  TAppSetup::Initialize();
  TfrmProductComponent form(nullptr, ARepository, ACompany, AParent, AComponent, ACanEdit);
  form.SetPicker([ARepository, ACompany, AParent, AShowStock](const TProductFilter& AFilter, TProduct& AProduct) {
    return TfrmProductPick::Execute(ARepository, ACompany, AFilter, AProduct, AShowStock, {AParent.Id}, {},
                                    QStringLiteral("Wybór składnika"));
  });
  TAppModal::Execute(form);
  // AComponent is left untouched unless the component was stored.
  if (!form.WasSaved()) return false;
  AComponent = form.Component();
  return true;
}

QWidget* TfrmProductComponent::InitialControl() {
  // With an item already chosen, focus starts on the quantity; otherwise it starts on the pick
  // button.
  return FChosen.Id != 0 ? static_cast<QWidget*>(FQuantity) : FPickButton;
}

void TfrmProductComponent::FocusFieldToFix() { FocusControl(FChosen.Id != 0 ? static_cast<QWidget*>(FQuantity) : FPickButton); }

void TfrmProductComponent::ShowChosen() {
  const bool chosen = FChosen.Id != 0;
  FProductText->setText(chosen ? ProductCaption(FChosen) : QString());
  FUnit->SetText(chosen ? FChosen.UnitName : QString());
  if (!chosen) {
    FInfo->SetText(QStringLiteral("Wybierz składnik z kartoteki."));
    return;
  }
  // Value and cost are quantity times the item's net and purchase prices. For example, 2.5 × 4.00
  // gives 10.00 and 2.5 × 3.10 gives 7.75.
  const Currency quantity = FQuantity->Value();
  QString text = Format(QStringLiteral("%s, VAT %s, cena netto %s, cena zakupu %s. W składzie: wartość sprzedaży %s, koszt %s."),
                        ProductKindText(FChosen.Kind), VatRateText(FChosen.VatRate), MoneyText(FChosen.NetPrice),
                        MoneyText(FChosen.PurchasePrice), MoneyText(MultiplyAmounts(quantity, FChosen.NetPrice, 2)),
                        MoneyText(MultiplyAmounts(quantity, FChosen.PurchasePrice, 2)));
  // Stock is appended only for goods kinds.
  if (IsGoodsKind(FChosen.Kind)) {
    text += Format(QStringLiteral(" Stan: %s %s."), QuantityText(FChosen.Stock), FChosen.UnitName);
    // A unit written with its abbreviation point ends the sentence with it.
    if (text.endsWith(QStringLiteral(".."))) text.chop(1);
  }
  // Only a set warns about a differing rate, since a set is invoiced at its own single rate.
  if (FParent.Kind == pkSet && FChosen.VatRate != FParent.VatRate)
    text += Format(QStringLiteral(" Uwaga: stawka VAT składnika (%s) jest inna niż zestawu (%s)."),
                   VatRateText(FChosen.VatRate), VatRateText(FParent.VatRate));
  FInfo->SetText(text);
}

bool TfrmProductComponent::PickProduct() {
  const TProductKinds allowed = AllowedComponentKinds(FParent.Kind);
  // An empty kind set would offer every kind: a service owner gets nothing to choose.
  if (!FCanEdit || !FPicker || allowed.IsEmpty()) return false;
  TProduct product;
  if (!FPicker(MakeProductFilter(allowed, false), product)) return false;
  // The chosen item replaces the previous one, and focus moves on to its quantity.
  FChosen = product;
  ShowChosen();
  FocusControl(FQuantity);
  return true;
}

bool TfrmProductComponent::Save() {
  if (!FCanEdit) {
    SetStatus(QStringLiteral("Tylko podgląd - zmiany składników są zablokowane."), true);
    return false;
  }
  // Pushes a typed but unconfirmed value into the box before it is read.
  FQuantity->Commit();
  // Starts from the stored component to keep its Id; the owner and item ids come from the form.
  TProductComponent component = FComponent;
  component.ProductId = FParent.Id;
  component.ComponentId = FChosen.Id;
  // Rounded to 4 places, half away from zero: 1.23456 becomes 1.2346.
  component.Quantity = FQuantity->Value().Round(4, rndHalfAwayFromZero);
  // Without a chosen item the message is fixed; otherwise ValidateComponent decides, and an empty
  // message means valid.
  const QString message = FChosen.Id == 0 ? QStringLiteral("Wybierz składnik z kartoteki.")
                                          : ValidateComponent(FParent, FChosen, component.Quantity);
  if (!message.isEmpty()) {
    SetStatus(message, true);
    FocusFieldToFix();
    return false;
  }
  // If storing fails, the window stays open with focus on the field to fix.
  if (!RunProductCommand(*this, [&] { FRepository->SaveComponent(component); })) {
    FocusFieldToFix();
    return false;
  }
  // FComponent and FWasSaved change only after a successful store, so Execute copies out only
  // stored data.
  FComponent = component;
  FWasSaved = true;
  return true;
}
