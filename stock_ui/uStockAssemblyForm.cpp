/*
 * Runs the assembly or disassembly dialog. The user picks an item with a recipe and enters a
 * quantity, date, description and warehouse, while the grid previews the stock lines the document
 * would hold. Recalculate rebuilds that preview on each quantity or warehouse change. Within one
 * pass it reads each product's stock through the FStocks cache, then writes an info line with the
 * recipe cost, the document value, what the stock allows and any shortages. Save applies the same
 * check as the preview, commits the date and has the repository write the document. Execute runs
 * the form modally and returns the document only when it was saved.
 */
#include "stock_ui/uStockAssemblyForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductRepository.h"
#include "stock/uStockGeneratedLines.h"
#include "stock_ui/uProductPickForm.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace {

QString CheckTextOf(const TProduct& AProduct, Currency AQuantity) {
  // An id of 0 means no item has been picked yet; the check message asks for one.
  if (AProduct.Id == 0) return QStringLiteral("Wybierz towar z recepturą.");
  return ValidateAssembly(AProduct, AQuantity);
}

// The picker's match function, which lists only items that have a recipe.
const TProductMatchFunc KHasRecipe = [](const TProduct& AProduct) { return HasRecipe(AProduct); };

}  // namespace

// Users without the right to add stock get a read-only preview: FCanEdit disables the inputs and
// blocks Save.
TfrmStockAssembly::TfrmStockAssembly(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                                     const TProductAccess& AAccess, bool ADisassembly, const QDate& AToday,
                                     int32_t AProductId)
    : TAppCodeForm(AOwner, ADisassembly ? QStringLiteral("Dekompletacja") : QStringLiteral("Kompletacja"),
                   Format(QStringLiteral("%s (NIP %s)"), ACompany.ShortName, CompanyNipText(ACompany))),
      FRepository(ARepository), FCompany(ACompany), FAccess(AAccess), FDisassembly(ADisassembly),
      FCanEdit(CanAddStock(AAccess)), FToday(AToday.isValid() ? AToday : QDate::currentDate()) {
  if (!FRepository) throw EArgumentNilException(QStringLiteral("Okno kompletacji wymaga repozytorium kartoteki."));
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmStockAssembly"));
  // The main warehouse is always choice 0 and the combo's default. The list order must match the
  // combo entries, because SelectedWarehouseId indexes it by combo position.
  FWarehouseChoices.append(MainWarehouse(FCompany.Id));
  FWarehouseChoices.append(FRepository->GetWarehouses(FCompany.Id, false));
  // Must follow the warehouse list, because the combo is built from it.
  BuildBody();
  FPicker = [this](const TProductFilter& AFilter, TProduct& AProduct) {
    return TfrmProductPick::Execute(FRepository, FCompany, AFilter, AProduct, true, {}, KHasRecipe,
                                    QStringLiteral("Wybór towaru z recepturą"));
  };
  SetStatus(FCanEdit ? QString() : QStringLiteral("Tylko podgląd - brak uprawnienia do dokumentów magazynowych."), false);
  resize(TAppFont::Px(this, 900), sizeHint().height());
  TAppScale::ScaleForm(this);
  // SetProduct runs Recalculate itself. Without a product, Recalculate still runs to show the
  // "choose an item" message.
  if (AProductId != 0)
    SetProduct(AProductId);
  else
    Recalculate();
}

TfrmStockAssembly::~TfrmStockAssembly() = default;

bool TfrmStockAssembly::Execute(TProductRepository* ARepository, const TCompany& ACompany, const TProductAccess& AAccess,
                                bool ADisassembly, const QDate& AToday, TStockDocument& ADocument, int32_t AProductId) {
  // Reset first, so a cancelled run leaves an empty document in the caller's variable.
  ADocument = TStockDocument();
  TAppSetup::Initialize();
  TfrmStockAssembly form(nullptr, ARepository, ACompany, AAccess, ADisassembly, AToday, AProductId);
  TAppModal::Execute(form);
  if (!form.WasSaved()) return false;
  // The form's document is copied out before the form is destroyed at the end of the scope.
  ADocument = form.Document();
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmStockAssembly::BuildBody() {
  TAppLayoutGroup* group =
      AddGroup(Body(), FDisassembly ? QStringLiteral("Towar rozkładany na składniki") : QStringLiteral("Towar kompletowany"),
               ldVertical);
  group->setObjectName(QStringLiteral("grpProduct"));
  TAppLayoutGroup* productRow = AddPanel(group, ldHorizontal);
  FProductText = AddText(productRow, QStringLiteral("Towar:"), 0, 420);
  FProductText->setObjectName(QStringLiteral("edProduct"));
  // The item changes only through the picker, never by typing.
  FProductText->setReadOnly(true);
  TAppLayoutItem::Of(FProductText)->SetAlignVert(avCenter);
  FPickButton = AddButton(productRow, QStringLiteral("Wybierz..."), aiSearch, [this] { PickProduct(); }, 0);
  FPickButton->setObjectName(QStringLiteral("btnPick"));

  TAppLayoutGroup* quantityRow = AddPanel(group, ldHorizontal);
  quantityRow->SetWrapItems(true);
  FQuantity = AddNumber(quantityRow, QStringLiteral("Ilość:"), 4, 120);
  FQuantity->setObjectName(QStringLiteral("edQuantity"));
  FQuantity->SetDisplayFormat(QStringLiteral(",0.####"));
  // Defaults to one unit, so a preview appears as soon as an item is chosen.
  FQuantity->SetValue(Currency::FromInt(1));
  FDate = AddDate(quantityRow, QStringLiteral("Data:"));
  FDate->setObjectName(QStringLiteral("edDate"));
  FDate->SetDate(FToday);
  FDescription = AddText(quantityRow, QStringLiteral("Opis:"), 500, 0);
  FDescription->setObjectName(QStringLiteral("edDescription"));

  QStringList warehouses;
  for (const TWarehouse& warehouse : FWarehouseChoices) warehouses << WarehouseCaption(warehouse);
  FWarehouse = AddCombo(group, QStringLiteral("Magazyn:"), warehouses, 300);
  FWarehouse->setObjectName(QStringLiteral("cbWarehouse"));
  FWarehouse->setCurrentIndex(0);
  // Hidden when the main warehouse is the only choice; SelectedWarehouseId still returns its id.
  SetControlVisible(FWarehouse, FWarehouseChoices.size() > 1);

  FGrid = AddGrid(Body(), FView, 220);
  FGrid->setObjectName(QStringLiteral("grdLines"));
  FView->setObjectName(QStringLiteral("tvLines"));
  using TRow = TStockAssemblyRow;
  using TCell = TAppGridCell;
  FColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FColumns)
      .Add(colPosition, {.Caption = QStringLiteral("Lp."), .Kind = gckKey,
                         .Write = [](const TRow& R, TCell& C) { C.Integer(R.Line.Position); }})
      .Add(colCode, {.Caption = QStringLiteral("Kod"), .Width = 100,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Line.Code); }})
      .Add(colName, {.Caption = QStringLiteral("Nazwa"), .Width = 200,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Line.Name); }})
      .Add(colRole, {.Caption = QStringLiteral("Rola"), .Width = 80,
                     .Write = [](const TRow& R, TCell& C) {
                       C.Text(R.Line.Role == slrComponent ? QStringLiteral("składnik") : QStringLiteral("towar"));
                     }})
      .Add(colIncome, {.Caption = QStringLiteral("Przychód"), .Type = gvCurrency, .Width = 80,
                       .Format = QStringLiteral(",0.####"),
                       .Write = [](const TRow& R, TCell& C) {
                         // The sign of a line's quantity decides its column: incoming lines are
                         // positive, outgoing lines negative.
                         if (R.Line.Quantity.Sign() > 0) C.Money(R.Line.Quantity);
                         else C.Empty();
                       }})
      .Add(colOutcome, {.Caption = QStringLiteral("Rozchód"), .Type = gvCurrency, .Width = 80,
                        .Format = QStringLiteral(",0.####"),
                        .Write = [](const TRow& R, TCell& C) {
                          // Outgoing quantities show without their sign, e.g. -2 appears as 2
                          // under "Rozchód".
                          if (R.Line.Quantity.Sign() < 0) C.Money(-R.Line.Quantity);
                          else C.Empty();
                        }})
      .Add(colUnit, {.Caption = QStringLiteral("J.m."), .Width = 50,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Line.UnitName); }})
      .Add(colStock, {.Caption = QStringLiteral("Stan"), .Type = gvCurrency, .Width = 80,
                      .Format = QStringLiteral(",0.####"),
                      .Write = [](const TRow& R, TCell& C) { C.Money(R.Stock); }})
      .Add(colShortage, {.Caption = QStringLiteral("Brak"), .Type = gvCurrency, .Width = 80,
                         .Format = QStringLiteral(",0.####"),
                         .Write = [](const TRow& R, TCell& C) {
                           // Blank when the warehouse stock covers the line.
                           if (R.Shortage.Sign() > 0) C.Money(R.Shortage);
                           else C.Empty();
                         }})
      .Add(colPrice, {.Caption = QStringLiteral("Cena"), .Type = gvCurrency, .Width = 90,
                      .Format = QStringLiteral(",0.00##"),
                      .Write = [](const TRow& R, TCell& C) { C.Money(R.Line.Price); }})
      .Add(colValue, {.Caption = QStringLiteral("Wartość"), .Type = gvCurrency, .Width = 90,
                      .Format = QStringLiteral(",0.00"),
                      .Write = [](const TRow& R, TCell& C) { C.Money(StockLineValue(R.Line)); }});
  FColumns->Build(FView);

  FInfo = AddLabel(Body(), QString(), true);
  FInfo->setObjectName(QStringLiteral("lblInfo"));
  AddLabel(Body(),
           FDisassembly
               ? QStringLiteral("Dekompletacja zdejmuje towar ze stanu i przyjmuje jego składniki (np. rozpakowanie "
                                "zestawu, zwrot do części) po koszcie towaru z partii, rozdzielonym według wartości "
                                "składników.")
               : QStringLiteral("Kompletacja zużywa składniki z receptury towaru i przyjmuje towar po koszcie składników "
                                "(cena zakupu do wyceny stanu). Recepturę ustala się w kartotece - zakładka „Receptura” "
                                "towaru."),
           true)
      ->setObjectName(QStringLiteral("lblRule"));

  FSaveButton = AddFooterButton(FDisassembly ? QStringLiteral("Dekompletuj") : QStringLiteral("Kompletuj"), aiAssembly,
                                [this] {
                                  // A failed save sets mrNone, so the dialog stays open with the
                                  // status showing the reason.
                                  if (!Save()) SetModalResult(mrNone);
                                },
                                mrOk);
  FSaveButton->setObjectName(QStringLiteral("btnSave"));
  FSaveButton->setDefault(true);
  FCancelButton = AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel);
  FCancelButton->setObjectName(QStringLiteral("btnCancel"));

  // A read-only user can look at the preview but can change nothing and cannot save.
  for (QWidget* control :
       std::initializer_list<QWidget*>{FPickButton, FQuantity, FDate, FDescription, FWarehouse, FSaveButton})
    SetControlEnabled(control, FCanEdit);

  // The preview follows every keystroke, not only a finished entry.
  connect(FQuantity, &QLineEdit::textEdited, this, [this] { Recalculate(); });
  // The date and description are not connected, because the preview does not depend on them.
  connect(FQuantity, &TAppNumberEdit::ValueChanged, this, [this] { Recalculate(); });
  // The stock shown comes from the chosen warehouse, so changing it redoes the preview.
  connect(FWarehouse, &QComboBox::currentIndexChanged, this, [this] { Recalculate(); });
}

QWidget* TfrmStockAssembly::InitialControl() {
  // Focus starts on the quantity once an item is known, otherwise on the picker.
  return FProduct.Id != 0 ? static_cast<QWidget*>(FQuantity) : static_cast<QWidget*>(FPickButton);
}

void TfrmStockAssembly::FocusFieldToFix() {
  FocusControl(FProduct.Id != 0 ? static_cast<QWidget*>(FQuantity) : static_cast<QWidget*>(FPickButton));
}

// ---------------------------------------------------------------------------------------------------------
// Choices

int32_t TfrmStockAssembly::SelectedWarehouseId() const {
  const int index = FWarehouse ? FWarehouse->currentIndex() : -1;
  // An index outside the choices gives 0.
  return index >= 0 && index < FWarehouseChoices.size() ? FWarehouseChoices[index].Id : 0;
}

Currency TfrmStockAssembly::Quantity() const {
  QString text = FQuantity->text();
  // Removes the locale's group separator and space characters from the typed text, so input like
  // "1 000,5" parses as one number.
  text.remove(QLocale().groupSeparator());
  text.remove(u' ');
  text.remove(QChar(0xA0));
  text.remove(QChar(0x202F));
  // An empty field gives the default Currency, which the validation then judges.
  if (text.isEmpty()) return Currency();
  Currency value;
  // Text that does not parse falls back to the edit's own value.
  if (!Currency::TryParse(text, value, rndHalfAwayFromZero)) return FQuantity->Value();
  // Rounded half away from zero to the edit's four decimals, e.g. 1.23456 becomes 1.2346.
  return value.Round(4, rndHalfAwayFromZero);
}

QString TfrmStockAssembly::CheckText() const { return CheckTextOf(FProduct, Quantity()); }

bool TfrmStockAssembly::SetProduct(int32_t AProductId) {
  TProduct product;
  // An unknown id leaves the current product and preview as they were.
  if (!FRepository->FindProduct(AProductId, product)) {
    SetStatus(QStringLiteral("Nie znaleziono towaru w kartotece."), true);
    return false;
  }
  // The product is kept even without a recipe, so the info line can show why it cannot be
  // assembled.
  FProduct = product;
  Recalculate();
  return HasRecipe(FProduct);
}

bool TfrmStockAssembly::PickProduct() {
  if (!FCanEdit || !FPicker) return false;
  TProduct product;
  // Offers only active goods; the picker also demands a recipe.
  if (!FPicker(MakeProductFilter({pkGoods}, false), product) || product.Id == 0) return false;
  SetProduct(product.Id);
  FocusControl(FQuantity);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Preview

Currency TfrmStockAssembly::StockIn(int32_t AProductId, int32_t AWarehouseId) {
  // The cache is keyed by product alone. This works because Recalculate clears it each pass and
  // uses one warehouse throughout that pass.
  const auto found = FStocks.constFind(AProductId);
  if (found != FStocks.cend()) return *found;
  const Currency stock = FRepository->StockOf(AProductId, 0, AWarehouseId);
  FStocks.insert(AProductId, stock);
  return stock;
}

void TfrmStockAssembly::Recalculate() {
  // Cleared so every pass reads current stock, e.g. after a failed save.
  FStocks.clear();
  const int32_t warehouseId = SelectedWarehouseId();
  const bool chosen = FProduct.Id != 0;
  const bool recipe = chosen && HasRecipe(FProduct);
  FProductText->setText(chosen ? ProductCaption(FProduct) : QString());
  const Currency quantity = Quantity();
  const QString check = CheckTextOf(FProduct, quantity);

  FLines.clear();
  FShortages.clear();
  FRows.clear();
  // Lines are built only for a valid request; otherwise the grid below is filled empty.
  if (recipe && quantity.Sign() > 0 && check.isEmpty()) {
    FLines = AssemblyLines(FProduct, quantity, FDisassembly);
    // Every line takes the chosen warehouse, so shortages and stock refer to that warehouse.
    for (TStockLine& line : FLines) line.WarehouseId = warehouseId;
    // Shortages are checked through the same cache as the grid, so both use the same stock
    // figures.
    FShortages = FindLineShortages(FLines, [this](int32_t AProductId, int32_t AWarehouseId) {
      return StockIn(AProductId, AWarehouseId);
    });
    for (const TStockLine& line : FLines) {
      TStockAssemblyRow row;
      row.Line = line;
      row.Stock = StockIn(line.ProductId, warehouseId);
      if (line.Quantity.Sign() < 0) {
        // Only outgoing lines can run short. For example, stock 3 with a line of -5 leaves -2, so
        // the shortage is 2.
        const Currency after = StoredAdd(row.Stock, line.Quantity);
        if (after.Sign() < 0) row.Shortage = -after;
      }
      FRows.append(row);
    }
  }
  // Runs even with no rows, so an earlier preview is cleared.
  FColumns->Fill(FView, FRows);

  QString info;
  if (!chosen) {
    info = QStringLiteral("Wybierz towar z recepturą (składnikami) i podaj ilość.");
  } else if (!recipe) {
    // Without a recipe, the validation message explains why.
    info = check;
  } else {
    // Cost of one unit from the recipe, and the value of the incoming lines.
    info = Format(QStringLiteral("Koszt 1 %s: %s, wartość dokumentu: %s."), FProduct.UnitName,
                  MoneyText(ProductRecipeCost(FProduct)), MoneyText(StockDocumentIncomeValue(FLines)));
    if (FDisassembly) {
      // Disassembly takes the item itself off stock, so its own stock in the warehouse is shown.
      info += Format(QStringLiteral(" Stan towaru: %s %s."), QuantityText(StockIn(FProduct.Id, warehouseId)),
                     FProduct.UnitName);
    } else {
      // The components' stock in the chosen warehouse, as the "Stan" column shows it, not over every
      // warehouse as the item record carries it.
      TProduct inWarehouse = FProduct;
      // A copy, so FProduct keeps the stock it was read with. Only goods components get the
      // warehouse stock; other components keep theirs.
      for (TProductComponent& component : inWarehouse.Components)
        if (IsGoodsKind(component.Kind)) component.Stock = StockIn(component.ComponentId, warehouseId);
      info += Format(QStringLiteral(" Składników na stanie wystarczy na %s %s."),
                     QuantityText(AssemblableQuantity(inWarehouse)), FProduct.UnitName);
    }
    // Lists the components that would go below zero.
    if (!FShortages.isEmpty()) info += QStringLiteral(" Brakuje: ") + ShortagesText(FShortages) + u'.';
  }
  // Joined sentences can end in a doubled full stop; SingleFullStops cleans that up.
  FInfo->SetText(SingleFullStops(info));
}

QString TfrmStockAssembly::InfoText() const { return FInfo->text(); }

// ---------------------------------------------------------------------------------------------------------
// Saving

bool TfrmStockAssembly::Save() {
  if (!FCanEdit) {
    // Checked again here because Save can also be called directly, not only through the disabled
    // button.
    SetStatus(QStringLiteral("Tylko podgląd - zapis dokumentów magazynowych jest zablokowany."), true);
    return false;
  }
  const Currency quantity = Quantity();
  const QString check = CheckTextOf(FProduct, quantity);
  // The same check as the preview, so a document never differs from what the preview allowed.
  if (!check.isEmpty()) {
    SetStatus(check, true);
    FocusFieldToFix();
    return false;
  }
  // Commit applies the typed date. When it fails, the focus moves to the date edit.
  if (!FDate->Commit()) {
    SetStatus(FDate->Error(), true);
    FocusControl(FDate->Edit());
    return false;
  }
  // An empty or invalid committed date means today.
  const QDate day = FDate->Date().isValid() ? FDate->Date() : QDate::currentDate();
  try {
    // The repository builds and stores the document itself from the product, quantity and
    // warehouse; the preview lines are not passed in.
    FDocument = FRepository->SaveAssembly(FCompany.Id, FProduct.Id, quantity, day, FDescription->text(), FDisassembly,
                                          FAccess.UserName, SelectedWarehouseId());
  } catch (const EProductError& AError) {
    // The stock may have changed since the preview was computed.
    Recalculate();
    SetStatus(AError.Message(), true);
    return false;
  } catch (const ECompanyError& AError) {
    // Company errors leave the preview alone, since stock was not involved.
    SetStatus(AError.Message(), true);
    return false;
  }
  // WasSaved lets Execute return the document only after this succeeded.
  FWasSaved = true;
  return true;
}
