/*
 * Shows and edits one stock order in a modal window: the constructor checks the repository, fixes
 * FCanEdit, installs default confirm, print and line-editor hooks, builds the header, the two
 * tabbed grids and the footer, then fills them. Header edits stay in the controls and line edits
 * stay in FOrder.Lines until Save. EditedOrder merges the two into a normalised copy, and Save
 * validates that copy and stores it through the repository. Every change to the lines goes through
 * Refill, which renumbers the lines and rebuilds both grids, the info line, the summary and the
 * button states. The scan field's Enter is caught in eventFilter and handed to ScanCode.
 */
#include "stock_ui/uStockOrderForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uPriceListRepository.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"
#include "stock_ui/uStockOrderLineForm.h"
#include "stock_ui/uStockPrints.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uPrintReport.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Status text for Save when the window cannot change the order.
const QString KReadOnly = QString::fromUtf8("Tylko podgląd - zmiany zamówienia są zablokowane.");

// Return and keypad Enter both count, but only without Shift, Ctrl or Alt. Both the grid's key
// handler and the scan field's filter use this test.
bool IsPlainEnter(int AKey, Qt::KeyboardModifiers AModifiers) {
  return (AKey == Qt::Key_Return || AKey == Qt::Key_Enter) &&
         !(AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

// Runs inside the member initialiser of FOrder, so a missing repository raises before the body
// builds any control. The order is passed through unchanged.
const TStockOrder& RequireOrders(const TStockOrderRepository* AOrders, const TStockOrder& AOrder) {
  if (!AOrders) throw EArgumentNilException(QString::fromUtf8("Okno zamówienia wymaga repozytorium zamówień."));
  return AOrder;
}

// Linear search with the repository's own party comparison; gives the first match, or -1 when none
// matches.
int IndexOfParty(const QList<TStockParty>& AParties, const TStockParty& AParty) {
  for (int i = 0; i < AParties.size(); ++i)
    if (TStockOrderRepository::SameParty(AParties[i], AParty)) return i;
  return -1;
}

}  // namespace

TfrmStockOrder::TfrmStockOrder(QWidget* AOwner, TStockOrderRepository* AOrders, const TCompany& ACompany,
                               const TStockOrder& AOrder, const QString& AUserName,
                               const QList<TStockParty>& AParties, bool AAllowChanges)
    : TAppCodeForm(AOwner, QString(), QString()), FOrders(AOrders), FCompany(ACompany),
      FOrder(RequireOrders(AOrders, AOrder)), FUserName(AUserName), FPartyChoices(AParties) {
  setObjectName(QStringLiteral("frmStockOrder"));
  // A cancelled order is always read-only, whatever AAllowChanges says. BuildFooter and
  // FillControls read this flag, so it must be set before they run.
  FCanEdit = !FOrder.Cancelled && AAllowChanges;
  // Default delete confirmation through the application dialog; SetConfirm can replace it.
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, QStringLiteral("Pozycje zamówienia"), false, QString::fromUtf8("Usuń"));
  };
  FPrintProc = [](const TPrintDocument& APrint) { TPrintReport::ShowDocument(APrint); };
  // Default line editor. It receives the order as currently typed, so a party chosen but not yet
  // saved already drives the price. Only a customer order with a party id gets a price function.
  // FCanEdit is passed on, so a read-only window opens the line read-only.
  FLineEditor = [this](const TStockOrder& AEdited, TStockOrderLine& ALine) {
    TStockOrderPriceFunc price;
    if (AEdited.Kind == sokCustomer && AEdited.Party.Id != 0) {
      const int32_t partyId = AEdited.Party.Id;
      price = [this, partyId](const TProduct& AProduct) { return CustomerPrice(partyId, AProduct); };
    }
    return TfrmStockOrderLine::Execute(FOrders, FCompany, AEdited.Kind, AEdited.Id, ALine, FCanEdit, price);
  };
  // The order matters: the Build steps create the controls that FillControls, UpdateTitle and
  // Refill then write to.
  BuildHeader();
  BuildLines();
  BuildFooter();
  FillControls();
  UpdateTitle();
  if (FOrder.Cancelled)
    SetStatus(Format(QString::fromUtf8("Zamówienie %s jest anulowane - podgląd (przywrócenie - lista zamówień)."),
                     StockOrderNumber(FOrder)),
              false);
  resize(TAppFont::Px(this, 980), TAppFont::Px(this, 600));
  TAppScale::ScaleForm(this);
  // Focuses the first line; Refill ignores the row when the order has no lines.
  Refill(1);
}

TfrmStockOrder::~TfrmStockOrder() = default;

bool TfrmStockOrder::Execute(TStockOrderRepository* AOrders, const TCompany& ACompany, TStockOrder& AOrder,
                             const QString& AUserName, const QList<TStockParty>& AParties, bool AAllowChanges) {
  // The setup is initialised before the window is created. The window has no owner and lives on
  // the stack.
  TAppSetup::Initialize();
  TfrmStockOrder form(nullptr, AOrders, ACompany, AOrder, AUserName, AParties, AAllowChanges);
  TAppModal::Execute(form);
  // FWasSaved is never reset. After one successful Save, closing the window still returns true and
  // copies the stored order back into AOrder.
  if (!form.WasSaved()) return false;
  AOrder = form.Order();
  return true;
}

QWidget* TfrmStockOrder::InitialControl() {
  // A stored order opens on its lines; a new one opens on the order date.
  return FOrder.Id != 0 ? static_cast<QWidget*>(FLinesView) : FDate->Edit();
}

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmStockOrder::BuildHeader() {
  TAppLayoutGroup* group = AddGroup(Body(), QString::fromUtf8("Zamówienie"), ldVertical);
  group->setObjectName(QStringLiteral("grpOrder"));
  TAppLayoutGroup* dates = AddPanel(group, ldHorizontal);
  dates->SetWrapItems(true);
  FDate = AddDate(dates, QString::fromUtf8("Data zamówienia:"));
  FDate->setObjectName(QStringLiteral("edtDate"));
  FDueDate = AddDate(dates, QStringLiteral("Termin realizacji:"));
  FDueDate->setObjectName(QStringLiteral("edtDueDate"));
  // The caption of the counterparty's own number depends on whether this is a supplier or a
  // customer order.
  FReference = AddText(dates, FOrder.Kind == sokSupplier ? QStringLiteral("Numer dostawcy:")
                                                         : QString::fromUtf8("Numer zamówienia klienta:"),
                       100, 180);
  FReference->setObjectName(QStringLiteral("edtReference"));

  TAppLayoutGroup* party = AddPanel(group, ldHorizontal);
  party->setObjectName(QStringLiteral("grpParty"));
  party->SetWrapItems(true);
  // The combo and the typed name share one caption. FillControls shows either the combo or the
  // typed name and tax id fields, never both.
  const QString caption = StockOrderPartyLabel(FOrder.Kind) + u':';
  // Created empty; FillControls loads the party captions into it.
  FPartyCombo = AddSearchCombo(party, caption, {}, 460);
  FPartyCombo->setObjectName(QStringLiteral("cbParty"));
  FPartyName = AddText(party, caption, 512, 380);
  FPartyName->setObjectName(QStringLiteral("edtPartyName"));
  FPartyTaxId = AddText(party, QStringLiteral("NIP:"), 50, 140);
  FPartyTaxId->setObjectName(QStringLiteral("edtPartyTaxId"));

  FNotes = AddText(group, QStringLiteral("Uwagi:"), 1000, 0);
  FNotes->setObjectName(QStringLiteral("edtNotes"));
  FInfo = AddLabel(group, QString(), true);
  FInfo->setObjectName(QStringLiteral("lblInfo"));
}

void TfrmStockOrder::BuildLines() {
  TAppLayoutGroup* tabs = AddGroup(Body(), QString(), ldTabbed);
  tabs->setObjectName(QStringLiteral("grpTabs"));
  tabs->SetAlignVert(avClient);
  TAppLayoutGroup* linesTab = AddGroup(tabs, QStringLiteral("Pozycje"), ldVertical);
  linesTab->setObjectName(QStringLiteral("tabLines"));
  TAppLayoutGroup* realizationsTab = AddGroup(tabs, QStringLiteral("Realizacje"), ldVertical);
  realizationsTab->setObjectName(QStringLiteral("tabRealizations"));

  TAppLayoutGroup* commands = AddPanel(linesTab, ldHorizontal);
  commands->setObjectName(QStringLiteral("grpLineCommands"));
  commands->SetWrapItems(true);
  // Each command button runs the same method that the grid's double click and Enter also use.
  FAddButton = AddButton(commands, QStringLiteral("Dodaj"), aiAdd, [this] { AddLine(); }, 0);
  FAddButton->setObjectName(QStringLiteral("btnAddLine"));
  FEditButton = AddButton(commands, QStringLiteral("Edytuj"), aiEdit, [this] { EditLine(); }, 0);
  FEditButton->setObjectName(QStringLiteral("btnEditLine"));
  FDeleteButton = AddButton(commands, QString::fromUtf8("Usuń"), aiDelete, [this] { DeleteLine(); }, 0);
  FDeleteButton->setObjectName(QStringLiteral("btnDeleteLine"));
  FScan = AddText(commands, QStringLiteral("Kod (czytnik):"), 50, 180);
  FScan->setObjectName(QStringLiteral("edtScan"));
  FScan->setToolTip(QString::fromUtf8("Zeskanuj kod kreskowy (GTIN towaru albo opakowania) albo wpisz kod towaru i "
                                      "Enter - ilość pozycji rośnie o 1 (w jednostce kodu)"));
  // Routes this field's key presses through eventFilter, where Enter starts a scan.
  FScan->installEventFilter(this);

  AddGrid(linesTab, FLinesView, 240)->setObjectName(QStringLiteral("grdLines"));
  FLinesView->setObjectName(QStringLiteral("tvLines"));
  using TLine = TStockOrderLine;
  using TCell = TAppGridCell;
  // Shared column spec for the quantity columns: currency cells shown with up to four decimals.
  const auto quantity = [](const QString& ACaption, int AWidth, std::function<void(const TLine&, TCell&)> AWrite) {
    return TAppGridColumns<TLine>::TEntry{.Caption = ACaption, .Type = gvCurrency, .Width = AWidth,
                                          .Format = QStringLiteral(",0.####"), .Write = std::move(AWrite)};
  };
  // colNo is the hidden key column. It holds Position, which Refill renumbers to index + 1, so
  // SelectedLineIndex turns the focused key back into a list index by subtracting 1.
  FLineColumns = std::make_unique<TAppGridColumns<TLine>>();
  (*FLineColumns)
      .Add(colNo, {.Caption = QStringLiteral("Nr"), .Kind = gckKey,
                   .Write = [](const TLine& L, TCell& C) { C.Integer(L.Position); }})
      .Add(colPosition, {.Caption = QStringLiteral("Lp."), .Type = gvInteger, .Width = 30,
                         .Write = [](const TLine& L, TCell& C) { C.Integer(L.Position); }})
      .Add(colCode, {.Caption = QStringLiteral("Kod"), .Width = 80,
                     .Write = [](const TLine& L, TCell& C) { C.Text(L.Code); }})
      .Add(colName, {.Caption = QStringLiteral("Nazwa"), .Width = 150,
                     .Write = [](const TLine& L, TCell& C) { C.Text(L.Name); }})
      .Add(colUnit, {.Caption = QStringLiteral("J.m."), .Width = 40,
                     .Write = [](const TLine& L, TCell& C) { C.Text(StockOrderLineUnitName(L)); }})
      .Add(colQuantity, quantity(QString::fromUtf8("Ilość"), 60, [](const TLine& L, TCell& C) { C.Money(L.Quantity); }))
      .Add(colPrice, {.Caption = QStringLiteral("Cena netto"), .Type = gvCurrency, .Width = 70,
                      .Format = QStringLiteral(",0.00##"),
                      .Write = [](const TLine& L, TCell& C) { C.Money(L.Price); }})
      .Add(colValue, {.Caption = QString::fromUtf8("Wartość netto"), .Type = gvCurrency, .Width = 80,
                      .Format = QStringLiteral(",0.00"),
                      .Write = [](const TLine& L, TCell& C) { C.Money(StockOrderLineValue(L)); }})
      .Add(colRealized, quantity(QStringLiteral("Zrealizowano"), 60,
                                 [](const TLine& L, TCell& C) {
                                   // Shows a realised quantity only when it is positive; an
                                   // unrealised line shows an empty cell, not zero.
                                   if (L.Realized.Sign() > 0) C.Money(StockOrderLineRealizedInUnit(L));
                                   else C.Empty();
                                 }))
      .Add(colRemaining, quantity(QString::fromUtf8("Pozostało"), 60,
                                  [](const TLine& L, TCell& C) { C.Money(StockOrderLineRemainingInUnit(L)); }));
  // Numbers as wide as their captions; whatever still does not fit scrolls sideways.
  FLineColumns->Build(FLinesView);
  // Wide columns scroll sideways instead of being squeezed.
  FLinesView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Ignored while Refill fills the grid; Refill updates the buttons once at its end.
  connect(FLinesView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FFilling) UpdateButtons();
  });
  FLinesView->OnCellDblClick = [this](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                      Qt::KeyboardModifiers) {
    // Only a left double click on a data row opens the editor; headers and empty space are not
    // handled.
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    EditLine();
    return true;
  };
  FLinesView->OnKeyDown = [this](TAppGridView*, int AKey, Qt::KeyboardModifiers AModifiers) {
    // Any other key is left to the grid.
    if (!IsPlainEnter(AKey, AModifiers)) return false;
    EditLine();
    return true;
  };

  // The realisations grid is display only; it has no handlers and is refilled from
  // FOrder.Realizations.
  AddGrid(realizationsTab, FRealizationsView, 240)->setObjectName(QStringLiteral("grdRealizations"));
  FRealizationsView->setObjectName(QStringLiteral("tvRealizations"));
  using TReal = TStockOrderRealization;
  FRealizationColumns = std::make_unique<TAppGridColumns<TReal>>();
  (*FRealizationColumns)
      .Add(rcId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                  .Write = [](const TReal& R, TCell& C) { C.Integer(R.Id); }})
      .Add(rcDate, {.Caption = QStringLiteral("Data"), .Width = 85, .Kind = gckDate,
                    .Write = [](const TReal& R, TCell& C) { C.Date(R.Date); }})
      .Add(rcSource, {.Caption = QStringLiteral("Rodzaj dokumentu"), .Width = 170,
                      .Write = [](const TReal& R, TCell& C) { C.Text(StockOrderSourceText(R.Source)); }})
      .Add(rcDocument, {.Caption = QStringLiteral("Dokument"), .Width = 150,
                        .Write = [](const TReal& R, TCell& C) { C.Text(R.DocumentNumber); }})
      .Add(rcProduct, {.Caption = QStringLiteral("Towar"), .Width = 280,
                       .Write = [](const TReal& R, TCell& C) { C.Text(R.ProductText); }})
      .Add(rcQuantity, {.Caption = QString::fromUtf8("Ilość"), .Type = gvCurrency, .Width = 90,
                        .Format = QStringLiteral(",0.####"),
                        .Write = [](const TReal& R, TCell& C) { C.Money(R.Quantity); }});
  FRealizationColumns->Build(FRealizationsView);

  FSummary = AddSummaryLabel(Body());
  FSummary->setObjectName(QStringLiteral("lblSummary"));
}

void TfrmStockOrder::BuildFooter() {
  // Printing is offered in both modes; PrintOrder itself refuses an order that has not been saved.
  FPrintButton = AddFooterButton(QStringLiteral("Drukuj"), aiPrint, [this] { PrintOrder(); }, mrNone);
  FPrintButton->setObjectName(QStringLiteral("btnPrint"));
  if (FCanEdit) {
    AddSaveCancelButtons([this] { return Save(); }, FSaveButton, FCancelButton);
  } else {
    // A read-only window gets only a close button with result mrClose. FCancelButton then stays
    // null and nothing calls Save.
    FSaveButton = AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose);
    FSaveButton->setObjectName(QStringLiteral("btnClose"));
  }
}

void TfrmStockOrder::FillControls() {
  FDate->SetDate(FOrder.Date);
  FDueDate->SetDate(FOrder.DueDate);
  FReference->setText(FOrder.PartyReference);
  FNotes->setText(FOrder.Notes);
  const TStockParty& party = FOrder.Party;
  // The order's own party is appended when the choice list lacks it, so the combo can still show
  // it. With an empty list the party is typed, so nothing is appended.
  if (!party.Name.isEmpty() && !FPartyChoices.isEmpty() && IndexOfParty(FPartyChoices, party) < 0)
    FPartyChoices.append(party);
  QStringList captions;
  for (const TStockParty& choice : FPartyChoices) captions << choice.Caption();
  FPartyCombo->clear();
  FPartyCombo->addItems(captions);
  // An order without a party selects nothing (-1), and EditedOrder then reads an empty party.
  FPartyCombo->setCurrentIndex(party.Name.isEmpty() ? -1 : IndexOfParty(FPartyChoices, party));
  FPartyName->setText(party.Name);
  FPartyTaxId->setText(party.TaxId);
  SetControlVisible(FPartyCombo, !FPartyChoices.isEmpty());
  SetControlVisible(FPartyName, FPartyChoices.isEmpty());
  SetControlVisible(FPartyTaxId, FPartyChoices.isEmpty());
  // A read-only window disables all header fields and the scan field. The grids stay usable so
  // lines can still be opened for viewing.
  for (QWidget* control :
       std::initializer_list<QWidget*>{FDate, FDueDate, FReference, FPartyCombo, FPartyName, FPartyTaxId, FNotes, FScan})
    SetControlEnabled(control, FCanEdit);
}

void TfrmStockOrder::UpdateTitle() {
  // A new order has no number yet, so its title is "Nowe" and the kind in lower case. Save calls
  // this again so the title follows the stored order.
  const QString title = FOrder.Id != 0 ? StockOrderNumber(FOrder)
                                       : QStringLiteral("Nowe ") + StockOrderKindText(FOrder.Kind).toLower();
  SetTitle(title, Format(QStringLiteral("%s - %s (NIP %s)"), StockOrderKindText(FOrder.Kind), FCompany.ShortName,
                         CompanyNipText(FCompany)));
  setWindowTitle(title);
}

bool TfrmStockOrder::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == FScan && AEvent->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(AEvent);
    // The text is taken and cleared before the scan runs, so the next scan starts on an empty
    // field even when this code was unknown. Returning true keeps the Enter from reaching the
    // window.
    if (IsPlainEnter(key->key(), key->modifiers())) {
      const QString code = FScan->text();
      FScan->clear();
      ScanCode(code);
      return true;
    }
  }
  return TAppCodeForm::eventFilter(AObject, AEvent);
}

// ---------------------------------------------------------------------------------------------------------
// Header and grids

TStockOrder TfrmStockOrder::EditedOrder() const {
  // Starts from FOrder, so the lines, id, kind and realisations come from the window's state; only
  // the header fields are read from the controls.
  TStockOrder o = FOrder;
  o.Date = FDate->Date();
  o.DueDate = FDueDate->Date();
  o.PartyReference = FReference->text();
  o.Notes = FNotes->text();
  if (!FPartyChoices.isEmpty()) {
    const int index = FPartyCombo->currentIndex();
    // No selection or an index outside the list gives an empty party.
    o.Party = index >= 0 && index < FPartyChoices.size() ? FPartyChoices[index] : TStockParty();
  } else {
    // A typed party always has id 0. With id 0 the default line editor passes no customer price
    // function.
    o.Party = TStockParty::Make(0, FPartyName->text().trimmed(), FPartyTaxId->text().trimmed());
  }
  return NormalizeStockOrder(o);
}

void TfrmStockOrder::Refill(int ARow) {
  if (ARow == 0) ARow = static_cast<int>(FocusedGridKey(FLinesView, colNo));
  // Renumbering must come before Fill, because the key column shows Position and SelectedLineIndex
  // depends on it equalling index + 1.
  RenumberStockOrderLines(FOrder.Lines);
  FFilling = true;
  FLineColumns->Fill(FLinesView, FOrder.Lines);
  if (!FOrder.Lines.isEmpty())
    LocateGridKey(FLinesView, ARow < 1 || ARow > FOrder.Lines.size() ? 1 : ARow, colNo);
  FRealizationColumns->Fill(FRealizationsView, FOrder.Realizations);
  FFilling = false;
  QString info = Format(QStringLiteral("Stan: %s."), StockOrderStatusText(StockOrderStatus(FOrder)));
  // The explanatory text differs by order kind: supplier orders are realised by purchase receipts,
  // customer orders reserve stock.
  info += FOrder.Kind == sokSupplier
              ? QString::fromUtf8(" Realizacja - przyjęcie z faktury zakupu tego dostawcy (PZ) oznacza przyjęte "
                                  "pozycje.")
              : QString::fromUtf8(" Zamówienie rezerwuje towar do wydania (stan dostępny = stan - rezerwacje); "
                                  "realizacja - faktura albo wydanie (WZ) z listy zamówień.");
  FInfo->SetText(info);
  FSummary->SetText(Format(QString::fromUtf8("Pozycji: %d. Wartość netto: %s. Pozostało do realizacji pozycji: %d."),
                           static_cast<int>(FOrder.Lines.size()), MoneyText(StockOrderValue(FOrder)),
                           CountOpenStockOrderLines(FOrder.Lines)));
  UpdateButtons();
}

// Returns -1 when no row is focused or the key lies outside the list.
int TfrmStockOrder::SelectedLineIndex() const {
  const qint64 key = FocusedGridKey(FLinesView, colNo);
  return key >= 1 && key <= FOrder.Lines.size() ? static_cast<int>(key - 1) : -1;
}

void TfrmStockOrder::UpdateButtons() {
  const int index = SelectedLineIndex();
  SetControlEnabled(FAddButton, FCanEdit);
  // Editing stays enabled when read-only, because the line editor is then only a viewer.
  SetControlEnabled(FEditButton, index >= 0);
  // A line with any realised quantity cannot be deleted; DeleteLine checks this again.
  SetControlEnabled(FDeleteButton, FCanEdit && index >= 0 && FOrder.Lines[index].Realized.Sign() <= 0);
}

// ---------------------------------------------------------------------------------------------------------
// Lines

Currency TfrmStockOrder::CustomerPrice(int32_t APartyId, const TProduct& AProduct) const {
  // The price list works on the products repository. Only the net price is used, and it is per
  // base unit.
  TPriceListRepository prices(FOrders->Products());
  return prices.PriceFor(FCompany.Id, APartyId, AProduct).NetPrice;
}

bool TfrmStockOrder::AddLine() {
  if (!FCanEdit || !FLineEditor) return false;
  // A blank line: no item, quantity 1, price 0, the base unit and factor 1.
  TStockOrderLine line = InitStockOrderLine(0, Currency::FromInt(1), Currency(), QString(), Currency::FromInt(1));
  if (!FLineEditor(EditedOrder(), line)) return false;
  FOrder.Lines.append(line);
  // The new line is last, so its 1-based row equals the new count.
  Refill(static_cast<int>(FOrder.Lines.size()));
  SetStatus(Format(QString::fromUtf8("Dodano pozycję %s - zapisz zamówienie."), StockOrderLineProductText(line)), false);
  return true;
}

bool TfrmStockOrder::EditLine() {
  const int index = SelectedLineIndex();
  if (index < 0 || !FLineEditor) return false;
  // The editor works on a copy, so a cancelled edit leaves FOrder untouched.
  TStockOrderLine line = FOrder.Lines[index];
  // Even an accepted edit is dropped when the window is read-only.
  if (!FLineEditor(EditedOrder(), line) || !FCanEdit) return false;
  FOrder.Lines[index] = line;
  Refill(index + 1);
  SetStatus(Format(QString::fromUtf8("Zmieniono pozycję %s - zapisz zamówienie."), StockOrderLineProductText(line)),
            false);
  return true;
}

bool TfrmStockOrder::DeleteLine() {
  const int index = SelectedLineIndex();
  if (!FCanEdit || index < 0) return false;
  const TStockOrderLine line = FOrder.Lines[index];
  const QString text = StockOrderLineProductText(line);
  // Realised lines cannot be removed; the reason goes to the status line as an error.
  if (line.Realized.Sign() > 0) {
    SetStatus(Format(QString::fromUtf8("Pozycja %s ma realizację - nie można jej usunąć."), text), true);
    return false;
  }
  // Without a confirm hook, nothing is deleted.
  if (!FConfirm || !FConfirm(Format(QString::fromUtf8("Usunąć pozycję %s z zamówienia?"), text))) return false;
  FOrder.Lines.removeAt(index);
  // The 0-based index of the removed line is used as a 1-based row, so focus moves to the line
  // above; see Refill for index 0.
  Refill(index);
  SetStatus(Format(QString::fromUtf8("Usunięto pozycję %s - zapisz zamówienie."), text), false);
  return true;
}

bool TfrmStockOrder::ScanCode(const QString& ACode) {
  const QString code = ACode.trimmed();
  if (!FCanEdit || code.isEmpty()) return false;
  TProduct product;
  QString unitName;
  // The lookup gives both the item and the unit that the code belongs to.
  const bool found = FOrders->Products()->FindByBarcode(FCompany.Id, code, product, unitName);
  // Goods are always accepted; services only on customer orders. Anything else is reported as an
  // unknown code.
  const bool allowed = product.Kind == pkGoods || (FOrder.Kind == sokCustomer && product.Kind == pkService);
  if (!found || !allowed) {
    SetStatus(Format(QString::fromUtf8("Nieznany kod: %s - nie ma towaru o tym GTIN ani kodzie."), code), true);
    return false;
  }
  Currency factor = ProductUnitFactor(product, unitName);
  // A code whose unit has no positive factor is treated as the base unit.
  if (factor.Sign() <= 0) factor = Currency::FromInt(1);
  // The base unit is stored as an empty unit name. A base-unit scan therefore adds to lines
  // entered without a unit.
  const QString lineUnit = factor == Currency::FromInt(1) ? QString() : ProductUnitName(product, unitName);
  int index = -1;
  // The loop does not stop, so when two lines share the item and the unit, the later one is
  // increased.
  for (int i = 0; i < FOrder.Lines.size(); ++i)
    if (FOrder.Lines[i].ProductId == product.Id &&
        FOrder.Lines[i].LineUnit.compare(lineUnit, Qt::CaseInsensitive) == 0)
      index = i;
  if (index >= 0) {
    // Adds 1 in the line's own unit, for example one more carton, not one base unit.
    FOrder.Lines[index].Quantity += Currency::FromInt(1);
  } else {
    const TStockOrder edited = EditedOrder();
    // Supplier orders take the item's purchase price; customer orders take the party's price list.
    // Either base-unit price is converted by BaseToUnitPrice with the code's factor.
    const Currency basePrice =
        FOrder.Kind == sokSupplier ? product.PurchasePrice : CustomerPrice(edited.Party.Id, product);
    TStockOrderLine line =
        InitStockOrderLine(product.Id, Currency::FromInt(1), BaseToUnitPrice(basePrice, factor), lineUnit, factor);
    line.Code = product.Code;
    line.Name = product.Name;
    line.UnitName = product.UnitName;
    line.ProductKind = product.Kind;
    FOrder.Lines.append(line);
    index = static_cast<int>(FOrder.Lines.size()) - 1;
  }
  // Focuses the line that was increased or added.
  Refill(index + 1);
  const TStockOrderLine& line = FOrder.Lines[index];
  SetStatus(SingleFullStops(Format(QStringLiteral("%s: %s %s - zapisz zamówienie."), ProductCaption(product),
                                   QuantityText(line.Quantity), StockOrderLineUnitName(line))),
            false);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Saving and printing

bool TfrmStockOrder::Save() {
  if (!FCanEdit) {
    SetStatus(KReadOnly, true);
    return false;
  }
  TStockOrder edited = EditedOrder();
  // On a validation failure, focus goes to the field it names; an unnamed field falls back to the
  // order date.
  if (const TStockOrderValidationResult check = ValidateStockOrder(edited); !check.IsValid()) {
    SetStatus(check.Message, true);
    QWidget* field = FDate->Edit();
    switch (check.Field) {
      case sofDueDate: field = FDueDate->Edit(); break;
      // The party error focuses whichever party control is visible.
      case sofParty: field = FPartyChoices.isEmpty() ? static_cast<QWidget*>(FPartyName) : FPartyCombo; break;
      case sofReference: field = FReference; break;
      case sofNotes: field = FNotes; break;
      case sofLines: field = FLinesView; break;
      default: break;
    }
    FocusControl(field);
    return false;
  }
  // Only the store's product and company errors become an error status; other exceptions pass to
  // the caller.
  try {
    FOrders->SaveOrder(edited, FUserName);
  } catch (const EProductError& E) {
    SetStatus(E.Message(), true);
    return false;
  } catch (const ECompanyError& E) {
    SetStatus(E.Message(), true);
    return false;
  }
  // The window's order is replaced only after the store succeeded, so a refused save leaves lines
  // and header to be corrected.
  FOrder = edited;
  FWasSaved = true;
  UpdateTitle();
  // Refill(0) keeps the focused line after saving.
  Refill(0);
  SetStatus(Format(QStringLiteral("Zapisano zamówienie %s."), StockOrderNumber(FOrder)), false);
  return true;
}

bool TfrmStockOrder::PrintOrder() {
  TStockOrder stored;
  // Prints the copy read back from the repository, not the window's unsaved edits. A new or
  // unknown order is refused with a request to save first.
  if (FOrder.Id == 0 || !FOrders->FindOrder(FOrder.Id, stored)) {
    SetStatus(QStringLiteral("Zapisz zamówienie przed wydrukiem."), true);
    return false;
  }
  // Without a print hook nothing is shown, but the call still answers true.
  if (FPrintProc) FPrintProc(TStockPrints::Order(FCompany, stored));
  return true;
}
