/*
 * Lets the user choose how much of each open order line a WZ issue or an invoice takes. BuildRows
 * makes one TRow for each line with a remaining quantity, skipping services for an issue. For an
 * issue with a repository, it caps the proposal at the available stock. FRows holds all the
 * choice: SetSelected, SelectAll and SetQuantity change a row, then call Refill. Refill rewrites
 * the grid with 1-based keys, refocuses, recounts the ticks, enables OK and reloads the quantity
 * edit. Items turns ticked rows with a positive quantity into source items, and Accept requires at
 * least one, plus a valid date for an issue.
 */
#include "stock_ui/uStockOrderRealizeForm.h"

#include "common/uFormat.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"

#include <QPushButton>

namespace {

// Space with Shift, Ctrl or Alt is left to the grid's default handling.
bool IsPlainKey(Qt::KeyboardModifiers AModifiers) {
  return !(AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace

TfrmStockOrderRealize::TfrmStockOrderRealize(QWidget* AOwner, const TStockOrder& AOrder, TStockOrderRealizeMode AMode,
                                             TStockOrderRepository* AOrders, const QDate& AToday)
    : TAppCodeForm(AOwner,
                   AMode == ormIssue ? QStringLiteral("Wydanie (WZ) z zamówienia") : QStringLiteral("Faktura z zamówienia"),
                   Format(QStringLiteral("%s - %s"), StockOrderNumber(AOrder), AOrder.Party.Caption())),
      FOrder(AOrder), FMode(AMode) {
  // Order matters below: the grid, quantity edit, info label and OK button must exist before
  // BuildRows and Refill use them.
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmStockOrderRealize"));
  const bool issue = FMode == ormIssue;
  AddLabel(Body(),
           issue ? QString::fromUtf8("Zaznacz pozycje do wydania i ilości - wydanie zewnętrzne (WZ) dla klienta "
                                     "zamówienia; towar schodzi ze stanu, rezerwacja zamówienia maleje.")
                 : QString::fromUtf8("Zaznacz pozycje do zafakturowania i ilości - faktura dostanie numer zamówienia "
                                     "w dokumentach powiązanych, a przy wystawieniu program rozliczy realizację "
                                     "zamówienia."),
           true);
  TAppLayoutGroup* buttons = AddPanel(Body(), ldHorizontal);
  buttons->setObjectName(QStringLiteral("grpSelect"));
  buttons->SetWrapItems(true);
  // Toggles only the focused row; without a focused row nothing happens.
  AddButton(buttons, QStringLiteral("Zaznacz / odznacz"), aiOk, [this] {
    const int index = SelectedRow();
    if (index >= 0) SetSelected(index, !FRows[index].Selected);
  }, 0)->setObjectName(QStringLiteral("btnToggle"));
  AddButton(buttons, QStringLiteral("Zaznacz wszystkie"), aiOkAll, [this] { SelectAll(true); }, 0)
      ->setObjectName(QStringLiteral("btnSelectAll"));
  AddButton(buttons, QStringLiteral("Odznacz wszystkie"), aiNo, [this] { SelectAll(false); }, 0)
      ->setObjectName(QStringLiteral("btnSelectNone"));
  BuildGrid();
  TAppLayoutGroup* row = AddPanel(Body(), ldHorizontal);
  row->setObjectName(QStringLiteral("grpQuantity"));
  FQuantity = AddNumber(row, issue ? QString::fromUtf8("Ilość do wydania (zaznaczona pozycja):")
                                   : QString::fromUtf8("Ilość do faktury (zaznaczona pozycja):"),
                        4, 120);
  FQuantity->setObjectName(QStringLiteral("edtQuantity"));
  // LoadQuantity's SetValue also emits ValueChanged; FLoadingQuantity stops that from writing back
  // into the row.
  connect(FQuantity, &TAppNumberEdit::ValueChanged, this, [this] { QuantityEdited(); });
  FDate = AddDate(row, QStringLiteral("Data wydania:"));
  FDate->setObjectName(QStringLiteral("edtDate"));
  // Execute passes an invalid date, so windows it opens always start on the system date.
  FDate->SetDate(AToday.isValid() ? AToday : QDate::currentDate());
  // The date is kept for both modes, but only an issue shows it and uses it.
  SetControlVisible(FDate, issue);
  FInfo = AddLabel(Body(), QString(), true);
  FInfo->setObjectName(QStringLiteral("lblInfo"));
  FOkButton = AddFooterButton(issue ? QStringLiteral("Wydaj (WZ)") : QStringLiteral("Faktura..."),
                              issue ? aiWarehouse : aiBilling, [this] {
                                if (!Accept()) SetModalResult(mrNone);
                              }, mrOk);
  FOkButton->setObjectName(QStringLiteral("btnOk"));
  FOkButton->setDefault(true);
  AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel)->setObjectName(QStringLiteral("btnCancel"));
  BuildRows(AOrders);
  resize(TAppFont::Px(this, 1000), TAppFont::Px(this, 560));
  TAppScale::ScaleForm(this);
  // Focuses the first row and sets up the info text, OK state and quantity edit.
  Refill(1);
}

TfrmStockOrderRealize::~TfrmStockOrderRealize() = default;

bool TfrmStockOrderRealize::Execute(const TStockOrder& AOrder, TStockOrderRealizeMode AMode,
                                    TStockOrderRepository* AOrders, TStockSourceItems& AItems, QDate& ADate) {
  // Outputs are cleared first, so a cancelled run returns an empty list and an invalid date.
  AItems.clear();
  ADate = QDate();
  TAppSetup::Initialize();
  TfrmStockOrderRealize form(nullptr, AOrder, AMode, AOrders, QDate());
  if (TAppModal::Execute(form) != mrOk) return false;
  AItems = form.Items();
  ADate = form.IssueDate();
  return true;
}

QWidget* TfrmStockOrderRealize::InitialControl() { return FView; }

// ---------------------------------------------------------------------------------------------------------
// Rows and grid

void TfrmStockOrderRealize::BuildRows(TStockOrderRepository* AOrders) {
  TStockOrderQuantities quantities;
  // Without a repository the quantities stay empty, and stock and availability stay zero for every
  // row.
  if (AOrders) quantities = AOrders->Quantities(FOrder.CompanyId, FOrder.Id);
  for (const TStockOrderLine& line : FOrder.Lines) {
    const bool goods = IsGoodsKind(line.ProductKind);
    // Fully realised lines never appear; services appear only for an invoice.
    if (StockOrderLineRemaining(line).Sign() <= 0 || (FMode == ormIssue && !goods)) continue;
    TRow row;
    row.Line = line;
    const Currency factor = StockOrderLineFactor(line);
    if (goods && AOrders) {
      const Currency stock = AOrders->Products()->StockOf(line.ProductId, 0, -1);
      row.Stock = BaseToUnitQuantity(stock, factor);
      // Availability subtracts reservations from the quantities read for this order's Id, then
      // converts to the line's unit like the stock.
      row.Available = BaseToUnitQuantity(stock - ReservedQuantityOf(quantities, line.ProductId), factor);
    }
    row.Quantity = StockOrderLineRemainingInUnit(line);
    // Only issues with a repository are capped. For example, remaining 10 with 4 available
    // proposes 4, and a negative availability proposes 0.
    if (FMode == ormIssue && AOrders && row.Available < row.Quantity)
      row.Quantity = row.Available.Sign() > 0 ? row.Available : Currency();
    // Rows proposed at zero start unticked.
    row.Selected = row.Quantity.Sign() > 0;
    FRows.append(row);
  }
}

void TfrmStockOrderRealize::BuildGrid() {
  TAppGrid* grid = AddGrid(Body(), FView, 260);
  grid->setObjectName(QStringLiteral("grdLines"));
  FView->setObjectName(QStringLiteral("tvLines"));
  FView->setToolTip(QString::fromUtf8("Pozycje zamówienia z ilością pozostałą do realizacji (kliknięcie pola „Wybrać” "
                                      "albo Spacja)"));
  using TCell = TAppGridCell;
  // Builds a currency column showing up to four decimals with digit grouping.
  const auto quantity = [](const QString& ACaption, int AWidth, std::function<void(const TRow&, TCell&)> AWrite) {
    return TAppGridColumns<TRow>::TEntry{.Caption = ACaption, .Type = gvCurrency, .Width = AWidth,
                                         .Format = QStringLiteral(",0.####"), .Write = std::move(AWrite)};
  };
  // Stock and availability are blank for services, which appear only in invoice mode.
  const auto goodsOnly = [](Currency TRow::*AField) {
    return [AField](const TRow& R, TCell& C) {
      if (IsGoodsKind(R.Line.ProductKind)) C.Money(R.*AField);
      else C.Empty();
    };
  };
  // colNo holds the 1-based row number that Refill writes. Clicks, keys and focus map back to
  // FRows through it rather than through the visual row.
  FColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FColumns)
      .Add(colNo, {.Caption = QStringLiteral("Nr"), .Kind = gckKey})
      .Add(colSelect, {.Caption = QString::fromUtf8("Wybrać"), .Type = gvBoolean, .Width = 50,
                       .Value = [](const TRow& R) { return QVariant(R.Selected); }})
      .Add(colPosition, {.Caption = QStringLiteral("Lp."), .Type = gvInteger, .Width = 30,
                         .Write = [](const TRow& R, TCell& C) { C.Integer(R.Line.Position); }})
      .Add(colCode, {.Caption = QStringLiteral("Kod"), .Width = 80,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Line.Code); }})
      .Add(colName, {.Caption = QStringLiteral("Nazwa"), .Width = 140,
                     .Write = [](const TRow& R, TCell& C) { C.Text(R.Line.Name); }})
      .Add(colUnit, {.Caption = QStringLiteral("J.m."), .Width = 40,
                     .Write = [](const TRow& R, TCell& C) { C.Text(StockOrderLineUnitName(R.Line)); }})
      .Add(colOrdered, quantity(QString::fromUtf8("Zamówiono"), 60, [](const TRow& R, TCell& C) { C.Money(R.Line.Quantity); }))
      .Add(colRealized, quantity(QStringLiteral("Zrealizowano"), 60,
                                 [](const TRow& R, TCell& C) { C.Money(StockOrderLineRealizedInUnit(R.Line)); }))
      .Add(colRemaining, quantity(QString::fromUtf8("Pozostało"), 60,
                                  [](const TRow& R, TCell& C) { C.Money(StockOrderLineRemainingInUnit(R.Line)); }))
      .Add(colQuantity, quantity(FMode == ormIssue ? QStringLiteral("Do wydania") : QStringLiteral("Do faktury"), 60,
                                 [](const TRow& R, TCell& C) {
                                   // Unticked rows keep their quantity in FRows but show an empty
                                   // cell.
                                   if (R.Selected) C.Money(R.Quantity);
                                   else C.Empty();
                                 }))
      .Add(colStock, quantity(QStringLiteral("Stan"), 50, goodsOnly(&TRow::Stock)))
      .Add(colAvailable, quantity(QStringLiteral("Dostępne"), 60, goodsOnly(&TRow::Available)));
  // Quantity columns are as wide as their captions; whatever still does not fit scrolls sideways.
  FColumns->Build(FView);
  FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    // Refill moves the focus while filling and calls LoadQuantity itself at the end, so the reload
    // is skipped meanwhile.
    if (!FFilling) LoadQuantity();
  });
  FView->OnCellClick = [this](TAppGridView* AView, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                              Qt::KeyboardModifiers) {
    // Returning false leaves every other click to the grid; only a left click on a data cell in
    // the select column toggles.
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0 ||
        AHit.Column != AView->ColumnAtPosition(colSelect))
      return false;
    // The key column, not the hit record, gives the row, converted from 1-based.
    const int index = GridValue(AView, AHit.Record, colNo).toInt() - 1;
    if (index >= 0 && index < FRows.size()) SetSelected(index, !FRows[index].Selected);
    return true;
  };
  FView->OnKeyDown = [this](TAppGridView*, int AKey, Qt::KeyboardModifiers AModifiers) {
    // A plain Space toggles the focused row and returns true to consume the key.
    if (AKey != Qt::Key_Space || !IsPlainKey(AModifiers)) return false;
    const int index = SelectedRow();
    if (index >= 0) SetSelected(index, !FRows[index].Selected);
    return true;
  };
}

void TfrmStockOrderRealize::Refill(int ARow) {
  FFilling = true;
  FView->BeginUpdate();
  SetGridRowCount(FView, static_cast<int>(FRows.size()));
  for (int i = 0; i < FRows.size(); ++i) {
    FColumns->FillRow(FView, i, FRows[i]);
    SetGridValue(FView, i, colNo, i + 1);
  }
  FView->EndUpdate();
  // Out-of-range targets clamp to row 1; for example, SelectAll with no focus passes 0.
  if (!FRows.isEmpty()) LocateGridKey(FView, ARow < 1 || ARow > FRows.size() ? 1 : ARow, colNo);
  FFilling = false;
  int ticked = 0;
  // Counts with the same filter Items uses, so OK is enabled exactly when Items would be
  // non-empty.
  for (const TRow& row : FRows) ticked += row.Selected && row.Quantity.Sign() > 0 ? 1 : 0;
  if (FRows.isEmpty())
    FInfo->SetText(FMode == ormIssue
                       ? QString::fromUtf8("Zamówienie nie ma towarów do wydania (wszystko wydane albo same usługi).")
                       : QString::fromUtf8("Zamówienie nie ma pozycji do zafakturowania."));
  else
    FInfo->SetText(Format(QString::fromUtf8("Pozycji do realizacji: %d, zaznaczonych: %d."),
                          static_cast<int>(FRows.size()), ticked));
  SetControlEnabled(FOkButton, ticked > 0);
  LoadQuantity();
}

void TfrmStockOrderRealize::LoadQuantity() {
  const int index = SelectedRow();
  FLoadingQuantity = true;
  // Without a focused row the edit shows zero. It is enabled only for a focused row that is
  // ticked.
  FQuantity->SetValue(index >= 0 ? FRows[index].Quantity : Currency());
  FLoadingQuantity = false;
  SetControlEnabled(FQuantity, index >= 0 && FRows[index].Selected);
}

void TfrmStockOrderRealize::QuantityEdited() {
  if (FLoadingQuantity) return;
  const int index = SelectedRow();
  // Every accepted value triggers a full Refill through SetQuantity.
  if (index >= 0) SetQuantity(index, FQuantity->Value());
}

// ---------------------------------------------------------------------------------------------------------
// Choice

int TfrmStockOrderRealize::SelectedRow() const {
  const qint64 key = FocusedGridKey(FView, colNo);
  // Keys outside 1..row count, including an empty grid, give -1.
  return key >= 1 && key <= FRows.size() ? static_cast<int>(key - 1) : -1;
}

bool TfrmStockOrderRealize::SelectRow(int AIndex) {
  if (AIndex < 0 || AIndex >= FRows.size()) return false;
  LocateGridKey(FView, AIndex + 1, colNo);
  LoadQuantity();
  return true;
}

bool TfrmStockOrderRealize::SetSelected(int AIndex, bool AValue) {
  if (AIndex < 0 || AIndex >= FRows.size()) return false;
  TRow& row = FRows[AIndex];
  row.Selected = AValue;
  // Ticking a row proposed at zero restores its full remaining quantity, even beyond the available
  // stock.
  if (AValue && row.Quantity.IsZero()) row.Quantity = StockOrderLineRemainingInUnit(row.Line);
  Refill(AIndex + 1);
  return true;
}

void TfrmStockOrderRealize::SelectAll(bool AValue) {
  const int focused = SelectedRow();
  for (TRow& row : FRows) {
    row.Selected = AValue;
    if (AValue && row.Quantity.IsZero()) row.Quantity = StockOrderLineRemainingInUnit(row.Line);
  }
  // A focus of -1 becomes 0, which Refill clamps to row 1.
  Refill(focused + 1);
}

bool TfrmStockOrderRealize::SetQuantity(int AIndex, Currency AValue) {
  if (AIndex < 0 || AIndex >= FRows.size()) return false;
  TRow& row = FRows[AIndex];
  const Currency remaining = StockOrderLineRemainingInUnit(row.Line);
  // Allowed range is 0 to the remaining quantity. On refusal the edit reloads the row's stored
  // value if that row is focused.
  if (AValue.Sign() < 0 || AValue > remaining) {
    SetStatus(Format(QString::fromUtf8("Ilość od 0 do %s %s (pozostało w zamówieniu)."), QuantityText(remaining),
                     StockOrderLineUnitName(row.Line)),
              true);
    if (AIndex == SelectedRow()) LoadQuantity();
    return false;
  }
  row.Quantity = AValue;
  // Zero unticks the row and any positive value ticks it.
  row.Selected = AValue.Sign() > 0;
  Refill(AIndex + 1);
  return true;
}

TStockSourceItems TfrmStockOrderRealize::Items() const {
  TStockSourceItems items;
  for (const TRow& row : FRows) {
    if (!row.Selected || row.Quantity.Sign() <= 0) continue;
    TStockSourceItem item;
    item.ProductId = row.Line.ProductId;
    item.Quantity = row.Quantity;
    // The price and unit come from the order line, so the quantity stays in the line's unit.
    item.Price = row.Line.Price;
    item.UnitName = StockOrderLineUnitName(row.Line);
    items.append(item);
  }
  return items;
}

QDate TfrmStockOrderRealize::IssueDate() const { return FMode == ormIssue ? FDate->Date() : QDate(); }

bool TfrmStockOrderRealize::Accept() {
  // The check uses the same ticked and positive filter as the OK button.
  if (Items().isEmpty()) {
    SetStatus(QString::fromUtf8("Zaznacz pozycje do realizacji (ilość większa od zera)."), true);
    return false;
  }
  // An invoice needs no date, so only an issue goes on to the date check.
  if (FMode == ormInvoice) return true;
  if (!IssueDate().isValid()) {
    SetStatus(QString::fromUtf8("Podaj datę wydania."), true);
    FocusControl(FDate->Edit());
    return false;
  }
  return true;
}
