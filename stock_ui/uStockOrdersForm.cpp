/*
 * A window that lists one company's stock orders from an order repository, filtered by period,
 * kind and state. A second tab lists the lines those open orders still have to realise. The
 * constructor builds the command row, the filters and both grids, and installs default editor,
 * realisation, confirmation and print hooks, which a host may replace. After that it loads the
 * list. LoadOrders replaces FItems and refills both grids, and every command ends by calling it
 * with the order's id so the focus stays on that order. FLoading stops signals from reloading the
 * list or updating the buttons while the code itself is changing filters or grids.
 */
#include "stock_ui/uStockOrdersForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"
#include "stock_ui/uStockOrderForm.h"
#include "stock_ui/uStockPrints.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppMdi.h"
#include "ui/uAppScale.h"
#include "ui/uPrintReport.h"

#include <QPushButton>

// One row of "Pozycje do realizacji": a line with a remaining quantity of a listed open order.
struct TfrmStockOrders::TOpenLine {
  // Points into an element of FItems. LoadOrders rebuilds these rows right after replacing FItems,
  // so a pointer is only meaningful until the next reload.
  const TStockOrder* Order;
  const TStockOrderLine* Line;
};

TfrmStockOrders::TfrmStockOrders(QWidget* AOwner, TStockOrderRepository* AOrders, const TCompany& ACompany,
                                 const TProductAccess& AAccess, const QDate& AToday)
    : TAppCodeForm(AOwner, QString::fromUtf8("Zamówienia"),
                   Format(QStringLiteral("%s (NIP %s)"), ACompany.ShortName, CompanyNipText(ACompany))),
      FOrders(AOrders), FCompany(ACompany), FAccess(AAccess), FToday(AToday.isValid() ? AToday : QDate::currentDate()) {
  // This check runs before any widget is built, so a missing repository leaves nothing
  // half-constructed apart from the base form.
  if (!FOrders) throw EArgumentNilException(QString::fromUtf8("Okno zamówień wymaga repozytorium zamówień."));
  setObjectName(QStringLiteral("frmStockOrders"));
  // While the window is being built, combo and date changes must not reach LoadOrders, because the
  // grids and columns do not exist yet.
  FLoading = true;
  BuildCommands();
  BuildFilters();
  BuildGrids();
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));
  // The default editor gets the party list from the optional hook, or an empty list. Its last
  // argument is true for a new order (Id 0) or when the access allows editing stock.
  FEditor = [this](TStockOrder& AOrder) {
    const QList<TStockParty> parties = FParties ? FParties() : QList<TStockParty>();
    return TfrmStockOrder::Execute(FOrders, FCompany, AOrder, FAccess.UserName, parties,
                                   AOrder.Id == 0 || CanEditStock(FAccess));
  };
  // The default realizer lets the user pick lines, quantities and a date for an issue or an
  // invoice. It fills AItems and ADate and answers false when the user cancels.
  FRealizer = [this](const TStockOrder& AOrder, TStockOrderRealizeMode AMode, TStockSourceItems& AItems, QDate& ADate) {
    return TfrmStockOrderRealize::Execute(AOrder, AMode, FOrders, AItems, ADate);
  };
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, QString::fromUtf8("Zamówienia"), false, QString::fromUtf8("Usuń"));
  };
  FPrintProc = [](const TPrintDocument& ADocument) { TPrintReport::ShowDocument(ADocument); };
  FLoading = false;
  // Without an invoicing hook the "Faktura..." button stays hidden until a host calls SetInvoicing
  // with a real function.
  SetInvoicing({});
  resize(TAppFont::Px(this, 1150), TAppFont::Px(this, 620));
  TAppScale::ScaleForm(this);
  // The grid is still empty here, so the focused key is 0 and the first loaded row gets the focus.
  LoadOrders(0);
}

TfrmStockOrders::~TfrmStockOrders() = default;

// The repository is created for this window alone and the form only holds a raw pointer to it. The
// unique_ptr goes to TAppMdi::AddObject together with the form. If registering or a hook setter
// throws, the form is deleted here before the exception is passed on; the form is deleted first
// and the unique_ptr is released afterwards as the stack unwinds.
QWidget* TfrmStockOrders::Create(TStockWindows& AWindows) {
  auto orders = std::make_unique<TStockOrderRepository>(AWindows.Products());
  auto* form = new TfrmStockOrders(nullptr, orders.get(), AWindows.Company(), AWindows.Access(), AWindows.Today());
  try {
    TAppMdi::AddObject(form, std::move(orders));
    // Hooks are set only when the window table supplies them. Otherwise the empty party list and
    // the hidden invoice button from the constructor stay in place.
    if (AWindows.Parties()) form->SetParties(AWindows.Parties());
    if (AWindows.OrderInvoicing()) form->SetInvoicing(AWindows.OrderInvoicing());
  } catch (...) {
    delete form;
    throw;
  }
  return form;
}

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmStockOrders::BuildCommands() {
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  // Each command becomes a button in the row, and its click runs the given member. The returned
  // buttons are kept so UpdateButtons can enable or disable them.
  auto add = [&](const char* AName, const QString& ACaption, TAppIcon AIcon, const QString& AHint,
                 std::function<void()> AOnClick) {
    return TAppCommandRow::AddCommand(this, row, QString::fromLatin1(AName), ACaption, AIcon, AHint,
                                      std::move(AOnClick));
  };
  FCustomerButton = add("btnCustomer", QStringLiteral("Nowe ZK"), aiAdd,
                        QString::fromUtf8("Nowe zamówienie od klienta (ZK) - rezerwuje towar"),
                        [this] { AddCustomerOrder(); });
  FSupplierButton = add("btnSupplier", QStringLiteral("Nowe ZD"), aiAdd,
                        QString::fromUtf8("Nowe zamówienie do dostawcy (ZD) - realizuje je przyjęcie z faktury zakupu "
                                          "dostawcy"),
                        [this] { AddSupplierOrder(); });
  FOpenButton = add("btnOpen", QString::fromUtf8("Otwórz"), aiEdit, {}, [this] { OpenOrder(); });
  FIssueButton = add("btnIssue", QStringLiteral("Wydanie (WZ)..."), aiWarehouse,
                     QString::fromUtf8("Wydanie zewnętrzne z zamówienia klienta - wybrane pozycje i ilości (realizacja "
                                       "częściowa)"),
                     [this] { IssueOrder(); });
  FInvoiceButton = add("btnInvoice", QStringLiteral("Faktura..."), aiBilling,
                       QString::fromUtf8("Faktura sprzedaży z zamówienia klienta - wybrane pozycje i ilości; przy "
                                         "wystawieniu program rozlicza realizację zamówienia"),
                       [this] { InvoiceOrder(); });
  FCancelButton = add("btnCancelOrder", QString::fromUtf8("Anuluj / przywróć"), aiNo, {}, [this] { ToggleCancelled(); });
  FDeleteButton = add("btnDelete", QString::fromUtf8("Usuń"), aiDelete, {}, [this] { DeleteOrder(); });
  FPrintButton = add("btnPrint", QStringLiteral("Drukuj"), aiPrint, {}, [this] { PrintOrder(); });
  FProposeButton = add("btnPropose", QString::fromUtf8("Zamów braki..."), aiWarning,
                       QString::fromUtf8("Zamów u dostawcy (braki): zamówienia do dostawców z towarów poniżej stanu "
                                         "minimalnego (stan - rezerwacje + zamówione); dostawca - z ostatniego "
                                         "przyjęcia towaru"),
                       [this] { ProposeSupplierOrders(); });
  // Calling LoadOrders(0) keeps the currently focused order focused after the list is re-read.
  FRefreshButton = add("btnRefresh", QString::fromUtf8("Odśwież"), aiRefresh, {}, [this] { LoadOrders(0); });
}

void TfrmStockOrders::BuildFilters() {
  TAppLayoutGroup* row = TAppDateRangeFilter::AddPanel(Body());
  row->SetWrapItems(true);
  // The default period is the current year relative to FToday, not the system clock.
  FDates = new TAppDateRangeFilter(this, row, QString::fromUtf8("Data zamówienia:"), drpThisYear, {}, FToday);
  FKind = AddCombo(row, QStringLiteral("Rodzaj:"),
                   {QStringLiteral("Wszystkie"), QStringLiteral("Od klientów (ZK)"), QStringLiteral("Do dostawców (ZD)")},
                   170);
  FKind->setObjectName(QStringLiteral("cbKind"));
  // The kind and state defaults are set before the change handlers below are connected, so they
  // cause no reload.
  FKind->setCurrentIndex(kindAll);
  FState = AddCombo(row, QStringLiteral("Stan:"),
                    {QString::fromUtf8("Otwarte (nowe i częściowo)"), QStringLiteral("Wszystkie"), QStringLiteral("Nowe"),
                     QString::fromUtf8("Częściowo zrealizowane"), QStringLiteral("Zrealizowane"),
                     QStringLiteral("Anulowane")},
                    210);
  FState->setObjectName(QStringLiteral("cbState"));
  FState->setCurrentIndex(stateOpen);
  FGridSearch = new TAppGridSearch(this, row, {}, 200);
  FSummary = AddSummaryLabel(Body());
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  // Any change of period, kind or state made by the user reloads the list. Code that changes
  // several filters at once sets FLoading and reloads once at the end.
  connect(FDates, &TAppDateRangeFilter::Changed, this, [this] {
    if (!FLoading) LoadOrders(0);
  });
  for (TAppComboBox* combo : {FKind, FState})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
      if (!FLoading) LoadOrders(0);
    });
}

void TfrmStockOrders::BuildGrids() {
  TAppLayoutGroup* tabs = AddGroup(Body(), QString(), ldTabbed);
  tabs->setObjectName(QStringLiteral("grpTabs"));
  tabs->SetAlignVert(avClient);
  TAppLayoutGroup* ordersTab = AddGroup(tabs, QString::fromUtf8("Zamówienia"), ldVertical);
  ordersTab->setObjectName(QStringLiteral("tabOrders"));
  TAppLayoutGroup* linesTab = AddGroup(tabs, QStringLiteral("Pozycje do realizacji"), ldVertical);
  linesTab->setObjectName(QStringLiteral("tabOpenLines"));

  AddGrid(ordersTab, FView, 300)->setObjectName(QStringLiteral("grdOrders"));
  FView->setObjectName(QStringLiteral("tvOrders"));
  using TCell = TAppGridCell;
  using TOrder = TStockOrder;
  // colId is the key column. FocusedGridKey and LocateGridKey read it to link a grid row to an
  // order id in FItems.
  FColumns = std::make_unique<TAppGridColumns<TOrder>>();
  (*FColumns)
      .Add(colId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                   .Write = [](const TOrder& O, TCell& C) { C.Integer(O.Id); }})
      .Add(colNumber, {.Caption = QStringLiteral("Numer"), .Width = 80,
                       .Write = [](const TOrder& O, TCell& C) { C.Text(StockOrderNumber(O)); }})
      .Add(colKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 135,
                     .Write = [](const TOrder& O, TCell& C) { C.Text(StockOrderKindText(O.Kind)); }})
      .Add(colDate, {.Caption = QStringLiteral("Data"), .Width = 70, .Kind = gckDate,
                     .Write = [](const TOrder& O, TCell& C) { C.Date(O.Date); }})
      .Add(colDueDate, {.Caption = QStringLiteral("Termin"), .Width = 70, .Kind = gckDate,
                        .Write = [](const TOrder& O, TCell& C) { C.Date(O.DueDate); }})
      .Add(colParty, {.Caption = QStringLiteral("Kontrahent"), .Width = 170,
                      .Write = [](const TOrder& O, TCell& C) { C.Text(O.Party.Caption()); }})
      .Add(colReference, {.Caption = QStringLiteral("Numer kontrahenta"), .Width = 90,
                          .Write = [](const TOrder& O, TCell& C) { C.Text(O.PartyReference); }})
      .Add(colLines, {.Caption = QStringLiteral("Pozycje"), .Type = gvInteger, .Width = 50,
                      .Write = [](const TOrder& O, TCell& C) { C.Integer(O.Lines.size()); }})
      .Add(colValue, {.Caption = QString::fromUtf8("Wartość netto"), .Type = gvCurrency, .Width = 80,
                      .Format = QStringLiteral(",0.00"),
                      .Write = [](const TOrder& O, TCell& C) { C.Money(StockOrderValue(O)); }})
      .Add(colState, {.Caption = QStringLiteral("Stan"), .Width = 130,
                      .Write = [](const TOrder& O, TCell& C) { C.Text(StockOrderStatusText(StockOrderStatus(O))); }})
      .Add(colOpenLines, {.Caption = QStringLiteral("Do realizacji"), .Type = gvInteger, .Width = 70,
                          .Write = [](const TOrder& O, TCell& C) {
                            // Orders that are not open show an empty cell instead of a count of 0.
                            if (IsOpenStockOrder(O)) C.Integer(CountOpenStockOrderLines(O.Lines));
                            else C.Empty();
                          }});
  FColumns->Build(FView);
  FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Moving the focus re-evaluates the buttons, except during a refill, where LoadOrders calls
  // UpdateButtons once at the end.
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateButtons();
  });
  OpenGridRowsWith(FView, [this] { OpenOrder(); });

  AddGrid(linesTab, FOpenLinesView, 300)->setObjectName(QStringLiteral("grdOpenLines"));
  FOpenLinesView->setObjectName(QStringLiteral("tvOpenLines"));
  FOpenLinesView->setToolTip(QString::fromUtf8("Pozostałe pozycje otwartych zamówień: ZK - do wydania (rezerwacja), ZD - "
                                               "zamówione, nieprzyjęte"));
  using TLine = TOpenLine;
  // Builds a quantity column for the open-lines grid. AGet chooses which quantity of the line is
  // shown.
  const auto quantity = [](const QString& ACaption, int AWidth, Currency (*AGet)(const TStockOrderLine&)) {
    return TAppGridColumns<TLine>::TEntry{.Caption = ACaption, .Type = gvCurrency, .Width = AWidth,
                                          .Format = QStringLiteral(",0.####"),
                                          .Write = [AGet](const TLine& L, TCell& C) { C.Money(AGet(*L.Line)); }};
  };
  FOpenColumns = std::make_unique<TAppGridColumns<TLine>>();
  (*FOpenColumns)
      .Add(olOrder, {.Caption = QString::fromUtf8("Zamówienie"), .Width = 100,
                     .Write = [](const TLine& L, TCell& C) { C.Text(StockOrderNumber(*L.Order)); }})
      .Add(olKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 135,
                    .Write = [](const TLine& L, TCell& C) { C.Text(StockOrderKindText(L.Order->Kind)); }})
      .Add(olParty, {.Caption = QStringLiteral("Kontrahent"), .Width = 150,
                     .Write = [](const TLine& L, TCell& C) { C.Text(L.Order->Party.Caption()); }})
      .Add(olDueDate, {.Caption = QStringLiteral("Termin"), .Width = 85, .Kind = gckDate,
                       .Write = [](const TLine& L, TCell& C) { C.Date(L.Order->DueDate); }})
      .Add(olCode, {.Caption = QStringLiteral("Kod"), .Width = 100,
                    .Write = [](const TLine& L, TCell& C) { C.Text(L.Line->Code); }})
      .Add(olName, {.Caption = QStringLiteral("Nazwa"), .Width = 150,
                    .Write = [](const TLine& L, TCell& C) { C.Text(L.Line->Name); }})
      .Add(olUnit, {.Caption = QStringLiteral("J.m."), .Width = 50,
                    .Write = [](const TLine& L, TCell& C) { C.Text(StockOrderLineUnitName(*L.Line)); }})
      .Add(olOrdered, quantity(QString::fromUtf8("Zamówiono"), 85, [](const TStockOrderLine& L) { return L.Quantity; }))
      .Add(olRealized, quantity(QStringLiteral("Zrealizowano"), 90, &StockOrderLineRealizedInUnit))
      .Add(olRemaining, quantity(QString::fromUtf8("Pozostało"), 80, &StockOrderLineRemainingInUnit));
  FOpenColumns->Build(FOpenLinesView);
  FOpenLinesView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A single search box covers both tabs.
  FGridSearch->AddView(FView);
  FGridSearch->AddView(FOpenLinesView);
}

QWidget* TfrmStockOrders::InitialControl() { return FView; }

// ---------------------------------------------------------------------------------------------------------
// List

TStockOrderListFilter TfrmStockOrders::ListFilter() const {
  TStockOrderListFilter filter;
  filter.From = FDates->Range().DateFrom;
  filter.To = FDates->Range().DateTo;
  // For kindAll, Kinds keeps its default value.
  if (FKind->currentIndex() == kindCustomer) filter.Kinds = {sokCustomer};
  if (FKind->currentIndex() == kindSupplier) filter.Kinds = {sokSupplier};
  // The items of "Stan:" stand in the order of the state filter.
  filter.State = static_cast<TStockOrderStateFilter>(qBound(0, FState->currentIndex(), static_cast<int>(osfCancelled)));
  return filter;
}

bool TfrmStockOrders::PassesFilter(const TStockOrder& AOrder) const {
  // The order is checked against the current date range and combo choices. BringIntoView uses this
  // to test whether a saved order would be listed.
  return StockOrderPassesFilter(AOrder, ListFilter());
}

void TfrmStockOrders::LoadOrders(int32_t ASelectId) {
  // With 0, the id of the order focused before the refill is taken, so that it can be found again
  // after the list is replaced.
  if (ASelectId == 0) ASelectId = static_cast<int32_t>(FocusedGridKey(FView, colId));
  FItems = FOrders->ListOrders(FCompany.Id, ListFilter());

  // Filling the grid moves the current row and fires currentChanged. FLoading keeps those signals
  // from calling UpdateButtons on a half-filled grid.
  FLoading = true;
  FColumns->Fill(FView, FItems);
  Currency total;
  for (const TStockOrder& order : FItems) total += StockOrderValue(order);
  // If no id is wanted, or the wanted id is no longer listed, the first row gets the focus. For
  // example, after the focused order is deleted, its id is not found and row 0 is focused. An
  // empty list leaves no row focused.
  if (!FItems.isEmpty() && (ASelectId == 0 || !LocateGridKey(FView, ASelectId, colId))) FView->FocusRecord(0);
  QList<TOpenLine> open;
  // The loop must take each order and line by reference. TOpenLine stores their addresses inside
  // FItems, and copies would die at the end of the loop.
  for (const TStockOrder& order : FItems) {
    if (!IsOpenStockOrder(order)) continue;
    for (const TStockOrderLine& line : order.Lines)
      if (StockOrderLineRemaining(line).Sign() > 0) open.append({&order, &line});
  }
  FOpenColumns->Fill(FOpenLinesView, open);
  FLoading = false;

  // The total and the open-line count cover only the listed orders, so they follow the filters.
  const QString summary =
      FItems.isEmpty()
          ? QString::fromUtf8("Brak zamówień w wybranym okresie i stanie. Zamówienie od klienta rezerwuje towar (stan "
                              "dostępny = stan - rezerwacje); zamówienie do dostawcy realizuje przyjęcie z faktury "
                              "zakupu tego dostawcy.")
          : Format(QString::fromUtf8("Zamówień: %d, wartość netto: %s. Pozycji do realizacji: %d."),
                   static_cast<int>(FItems.size()), MoneyText(total), static_cast<int>(open.size()));
  FSummary->SetText(summary);
  FSummary->setToolTip(summary);
  UpdateButtons();
}

int TfrmStockOrders::SelectedIndex() const {
  // A key of 0 or less, such as when no row is focused, gives -1.
  const qint64 id = FocusedGridKey(FView, colId);
  return id > 0 ? IndexOfStockOrder(FItems, static_cast<int32_t>(id)) : -1;
}

bool TfrmStockOrders::SelectOrder(int32_t AId) {
  // Ids of 0 or below are not searched for. The buttons are updated whether or not the order is
  // found.
  const bool found = AId > 0 && LocateGridKey(FView, AId, colId);
  UpdateButtons();
  return found;
}

bool TfrmStockOrders::FocusedOrder(TStockOrder& AOrder) const {
  const int index = SelectedIndex();
  if (index < 0) return false;
  // This copy comes from the last load and may be out of date. Commands that act on the order's
  // current state read it again with FindOrder.
  AOrder = FItems[index];
  return true;
}

void TfrmStockOrders::UpdateButtons() {
  const bool canAdd = CanAddStock(FAccess);
  TStockOrder order;
  const bool focused = FocusedOrder(order);
  // The issue and invoice buttons need an open customer order. The repository check is repeated in
  // IssueOrder and InvoiceOrder.
  const bool openCustomer = focused && order.Kind == sokCustomer && IsOpenStockOrder(order);
  const int status = focused ? StockOrderStatus(order) : -1;
  SetControlEnabled(FCustomerButton, canAdd);
  SetControlEnabled(FSupplierButton, canAdd);
  SetControlEnabled(FOpenButton, focused);
  SetControlEnabled(FIssueButton, canAdd && openCustomer);
  SetControlEnabled(FInvoiceButton, FInvoicing && openCustomer);
  // A realised order can be neither cancelled nor restored. When no row is focused, status is -1,
  // but focused is false anyway.
  SetControlEnabled(FCancelButton, CanEditStock(FAccess) && focused && status != StockOrderStatusRealized);
  // An order with realisations cannot be deleted. The default order checked when nothing is
  // focused is never reached because focused is false.
  SetControlEnabled(FDeleteButton, CanDeleteStock(FAccess) && focused && !HasStockOrderRealizations(order));
  SetControlEnabled(FProposeButton, canAdd);
}

void TfrmStockOrders::SetInvoicing(TStockOrderInvoicingFunc AInvoicing) {
  FInvoicing = std::move(AInvoicing);
  // UpdateButtons runs right after, because the invoice button's enabled state also depends on the
  // hook.
  SetControlVisible(FInvoiceButton, static_cast<bool>(FInvoicing));
  UpdateButtons();
}

// Only EProductError and ECompanyError are turned into an error status and a false answer. Any
// other exception passes on to the caller.
bool TfrmStockOrders::Stored(const std::function<void()>& AProc) {
  try {
    AProc();
    return true;
  } catch (const EProductError& E) {
    SetStatus(E.Message(), true);
  } catch (const ECompanyError& E) {
    SetStatus(E.Message(), true);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// New orders

void TfrmStockOrders::BringIntoView(const TStockOrders& ASaved) {
  // An empty list changes nothing.
  if (ASaved.isEmpty()) return;
  // SetRange and setCurrentIndex would each reload the list through their signals. FLoading
  // suppresses that, so the caller reloads once.
  FLoading = true;
  QDate earliest = ASaved.first().Date, latest = earliest;
  bool outside = false;
  for (const TStockOrder& order : ASaved) {
    earliest = qMin(earliest, order.Date);
    latest = qMax(latest, order.Date);
    outside = outside || !FDates->Range().Contains(order.Date);
  }
  // The range is widened to whole calendar years. For example, an order from last year and one
  // from this year give a range from January 1 of last year to December 31 of this year.
  if (outside) FDates->SetRange(TAppDateRange::Make(QDate(earliest.year(), 1, 1), QDate(latest.year(), 12, 31)));
  bool hidden = false;
  // This runs after the range is widened, so only the kind and state filters can still hide an
  // order. If any saved order is still hidden, both combos go to "all".
  for (const TStockOrder& order : ASaved) hidden = hidden || !PassesFilter(order);
  if (hidden) {
    FState->setCurrentIndex(stateAll);
    FKind->setCurrentIndex(kindAll);
  }
  FLoading = false;
}

bool TfrmStockOrders::AddOrder(TStockOrderKind AKind) {
  if (!CanAddStock(FAccess) || !FEditor) return false;
  // The new order starts with the company, the kind and FToday. It gets its Id only when the
  // editor saves it.
  TStockOrder order = InitStockOrder(FCompany.Id, AKind, FToday);
  // If the editor returns false or the Id stays 0, the order counts as not saved, and the list and
  // filters stay as they are.
  if (!FEditor(order) || order.Id == 0) return false;
  BringIntoView({order});
  LoadOrders(order.Id);
  SetStatus(Format(QStringLiteral("Zapisano zamówienie %s."), StockOrderNumber(order)), false);
  return true;
}

bool TfrmStockOrders::AddCustomerOrder() { return AddOrder(sokCustomer); }
bool TfrmStockOrders::AddSupplierOrder() { return AddOrder(sokSupplier); }

int TfrmStockOrders::ProposeSupplierOrders() {
  if (!CanAddStock(FAccess) || !FEditor) return 0;
  // The repository decides which goods fall short and groups them into orders. Each proposal is
  // then shown in the editor one by one, so the user can save or drop each.
  const TStockOrders proposals = FOrders->ProposeSupplierOrders(FCompany.Id, FToday);
  if (proposals.isEmpty()) {
    SetStatus(QString::fromUtf8("Brak towarów poniżej stanu minimalnego (stan - rezerwacje + zamówione u dostawców)."),
              false);
    return 0;
  }
  TStockOrders saved;
  // The loop takes each proposal by value, so the editor changes a copy and the proposals list
  // keeps its original size for the status text.
  for (TStockOrder proposal : proposals)
    if (FEditor(proposal) && proposal.Id != 0) saved.append(proposal);
  BringIntoView(saved);
  // The last saved order gets the focus. If none was saved, the focus that was there before is
  // kept.
  LoadOrders(saved.isEmpty() ? 0 : saved.last().Id);
  SetStatus(Format(QString::fromUtf8("Zamówień do dostawców z braków: zapisano %d z %d."), static_cast<int>(saved.size()),
                   static_cast<int>(proposals.size())),
            false);
  return static_cast<int>(saved.size());
}

// ---------------------------------------------------------------------------------------------------------
// Commands on the focused order

bool TfrmStockOrders::OpenOrder() {
  TStockOrder listed;
  // The order is read again from the repository, because the listed copy may be out of date or may
  // have been deleted elsewhere.
  if (!FEditor || !FocusedOrder(listed)) return false;
  TStockOrder order;
  if (!FOrders->FindOrder(listed.Id, order)) {
    SetStatus(QString::fromUtf8("Zamówienie zostało usunięte."), true);
    LoadOrders(0);
    return false;
  }
  const bool saved = FEditor(order);
  // The list is reloaded even when the editor was cancelled. If the returned order has no Id, the
  // focus falls back to the listed id.
  LoadOrders(order.Id != 0 ? order.Id : listed.Id);
  if (saved) SetStatus(Format(QStringLiteral("Zapisano zamówienie %s."), StockOrderNumber(order)), false);
  return saved;
}

bool TfrmStockOrders::IssueOrder() {
  TStockOrder listed;
  // Issuing creates a stock document, so it needs add permission rather than edit permission.
  if (!FocusedOrder(listed) || !CanAddStock(FAccess) || !FRealizer) return false;
  TStockOrder order;
  // Kind and open state are checked again on fresh data, because the enabled button only reflects
  // the listed copy.
  if (!FOrders->FindOrder(listed.Id, order) || order.Kind != sokCustomer || !IsOpenStockOrder(order)) {
    SetStatus(QString::fromUtf8("Wydanie (WZ) realizuje otwarte zamówienie od klienta."), true);
    return false;
  }
  TStockSourceItems items;
  QDate date;
  // False means the user cancelled the realisation window, and nothing is written.
  if (!FRealizer(order, ormIssue, items, date)) return false;
  TStockDocument issue;
  // If CreateIssue refuses, the error goes to the status line and the list is not reloaded.
  if (!Stored([&] { issue = FOrders->CreateIssue(order.Id, items, date, FAccess.UserName); })) return false;
  LoadOrders(order.Id);
  SetStatus(Format(QString::fromUtf8("Zapisano wydanie %s do zamówienia %s (pozycji: %d)."), StockDocumentNumber(issue),
                   StockOrderNumber(order), static_cast<int>(issue.Lines.size())),
            false);
  return true;
}

bool TfrmStockOrders::InvoiceOrder() {
  TStockOrder listed;
  if (!FocusedOrder(listed) || !FInvoicing || !FRealizer) return false;
  TStockOrder order;
  if (!FOrders->FindOrder(listed.Id, order) || order.Kind != sokCustomer || !IsOpenStockOrder(order)) {
    SetStatus(QString::fromUtf8("Fakturę wystawia się do otwartego zamówienia od klienta."), true);
    return false;
  }
  TStockSourceItems items;
  QDate date;
  if (!FRealizer(order, ormInvoice, items, date)) return false;
  QString number;
  // The hook returns the invoice number, or leaves it empty when it saved only a draft.
  const bool saved = FInvoicing(order, items, number);
  // The reload comes before the saved check, so the list is refreshed even when the hook reports
  // that nothing was saved.
  LoadOrders(order.Id);
  if (!saved) return false;
  SetStatus(number.isEmpty()
                ? Format(QString::fromUtf8("Zapisano fakturę roboczą do zamówienia %s - realizację zamówienia program "
                                           "rozliczy przy wystawieniu faktury."),
                         StockOrderNumber(order))
                : Format(QString::fromUtf8("Wystawiono fakturę %s do zamówienia %s."), number, StockOrderNumber(order)),
            false);
  return true;
}

bool TfrmStockOrders::ToggleCancelled() {
  TStockOrder order;
  // The new flag is the opposite of the one in the listed copy.
  if (!FocusedOrder(order) || !CanEditStock(FAccess)) return false;
  if (!Stored([&] { FOrders->SetCancelled(order.Id, !order.Cancelled, FAccess.UserName); })) return false;
  // A cancelled order is no longer open. Switching from "open" to "all" keeps the toggled order
  // visible after the reload. FLoading stops this change from causing a reload of its own.
  if (FState->currentIndex() == stateOpen) {
    FLoading = true;
    FState->setCurrentIndex(stateAll);
    FLoading = false;
  }
  LoadOrders(order.Id);
  // order.Cancelled still holds the old value, so true here means the order was just restored.
  SetStatus(order.Cancelled
                ? Format(QString::fromUtf8("Przywrócono zamówienie %s."), StockOrderNumber(order))
                : Format(QString::fromUtf8("Anulowano zamówienie %s - bez rezerwacji i realizacji."), StockOrderNumber(order)),
            false);
  return true;
}

bool TfrmStockOrders::DeleteOrder() {
  TStockOrder order;
  if (!FocusedOrder(order) || !CanDeleteStock(FAccess)) return false;
  // Without a confirmation hook, nothing is deleted.
  if (!FConfirm || !FConfirm(Format(QString::fromUtf8("Usunąć zamówienie %s (%s, pozycji: %d)?"), StockOrderNumber(order),
                                    order.Party.Caption(), static_cast<int>(order.Lines.size()))))
    return false;
  if (!Stored([&] { FOrders->DeleteOrder(order.Id); })) return false;
  // The deleted order's id is still the focused key, so LoadOrders cannot find it and focuses the
  // first row.
  LoadOrders(0);
  SetStatus(Format(QString::fromUtf8("Usunięto zamówienie %s."), StockOrderNumber(order)), false);
  return true;
}

bool TfrmStockOrders::PrintOrder() {
  TStockOrder listed, order;
  // The order is printed from repository data, not from the listed copy.
  if (!FocusedOrder(listed) || !FOrders->FindOrder(listed.Id, order)) {
    SetStatus(QString::fromUtf8("Zaznacz zamówienie na liście."), true);
    return false;
  }
  // Without a print hook, the document is built nowhere and the answer is still true.
  if (FPrintProc) FPrintProc(TStockPrints::Order(FCompany, order));
  return true;
}
