/*
 * Receives goods from purchase invoices into stock, one warehouse receipt per invoice. The
 * constructor builds the layout and stores the dialogs as callables, then loads the invoices.
 * LoadPurchases reloads the goods, rebuilds the product index and reads the invoices of the
 * period. PrepareInvoice then matches their lines to products and attaches any receipt or delivery
 * already linked to each invoice. The user assigns products and checks lines on a copy of the
 * focused invoice, which StorePurchase writes back and redraws. Receive syncs the checked lines
 * into the invoice's receipt. FFilling is set while grids are refilled or refocused so that the
 * focus-change handlers do not redraw in the middle of a fill.
 */
#include "stock_ui/uStockPurchaseForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"
#include "stock/uStockGeneratedLines.h"
#include "stock/uStockOrderRepository.h"
#include "stock_ui/uProductForm.h"
#include "stock_ui/uProductPickForm.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Caption shared by the delete, excess and unlink confirmations.
const QString KTitle = QStringLiteral("Przyjęcie z zakupu");

// An Exception gives its own Message; any other std::exception falls back to what(), read as
// UTF-8.
QString ErrorMessage(const std::exception& AError) {
  if (const auto* error = dynamic_cast<const Exception*>(&AError)) return error->Message();
  return QString::fromUtf8(AError.what());
}

QString ReadOnlyText() { return QStringLiteral("Tylko podgląd - brak uprawnienia do dokumentów magazynowych."); }

// Both Return and the keypad Enter count. Holding Shift, Ctrl or Alt makes the key not plain, so
// those combinations fall through to the default handling.
bool IsPlainEnter(int AKey, Qt::KeyboardModifiers AModifiers) {
  return (AKey == Qt::Key_Return || AKey == Qt::Key_Enter) &&
         !(AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

// "PZ 3/2025", and ", PZ 1/2025 (z dostawy)" after it for the deliveries the invoice is linked to.
QString DocumentColumnText(const TStockPurchase& APurchase) {
  // Without linked deliveries this is just the receipt number, which may be empty. With
  // DocumentNumber empty and DeliveryNumbers "PZ 1/2025", the leading comma is dropped and the
  // text is "PZ 1/2025 (z dostawy)".
  if (APurchase.DeliveryNumbers.isEmpty()) return APurchase.DocumentNumber;
  QString text = APurchase.DocumentNumber;
  if (!text.isEmpty()) text += QStringLiteral(", ");
  return text + APurchase.DeliveryNumbers + QStringLiteral(" (z dostawy)");
}

// True when focus is on the widget itself or on any widget inside it; false when AWidget is null
// or nothing has focus.
bool HasFocusWithin(const QWidget* AWidget) {
  const QWidget* focused = QApplication::focusWidget();
  return AWidget && focused && (focused == AWidget || AWidget->isAncestorOf(focused));
}

}  // namespace

// An invalid AToday falls back to the current date. FToday sets the default period, and FCanEdit
// decides every edit and receive action below.
TfrmStockPurchase::TfrmStockPurchase(QWidget* AOwner, TProductRepository* ARepository, const TCompany& ACompany,
                                     const TProductAccess& AAccess, TStockPurchaseSourcePtr ASource, const QDate& AToday)
    : TAppCodeForm(AOwner, QStringLiteral("Przyjęcie z faktury zakupu"),
                   Format(QStringLiteral("%s (NIP %s)"), ACompany.ShortName, CompanyNipText(ACompany))),
      FRepository(ARepository), FCompany(ACompany), FAccess(AAccess), FSource(std::move(ASource)),
      FToday(AToday.isValid() ? AToday : QDate::currentDate()), FCanEdit(CanAddStock(AAccess)) {
  // Throws before any control is built, so every later method may dereference FRepository and
  // FSource without checks.
  if (!FRepository || !FSource)
    throw EArgumentNilException(QStringLiteral("Okno przyjęcia z zakupu wymaga repozytorium kartoteki i faktur zakupu."));
  SetRejectAsCancel();
  setObjectName(QStringLiteral("frmStockPurchase"));
  // The body must exist before LoadPurchases at the end, which fills its grids and status line.
  BuildBody();
  // The dialogs are reached only through these callables. AssignProduct, CreateProduct and Receive
  // each check that theirs is set and treat a missing one as a refusal.
  FPicker = [this](const TProductFilter& AFilter, TProduct& AProduct) {
    return TfrmProductPick::Execute(FRepository, FCompany, AFilter, AProduct, true, {}, {},
                                    QStringLiteral("Towar dla pozycji faktury"));
  };
  FProductEditor = [this](TProduct& AProduct) { return TfrmProduct::Execute(FRepository, FCompany, AProduct, FAccess); };
  FConfirm = [](const QString& AQuestion) { return TAppDialog::Confirm(AQuestion, KTitle, false, QStringLiteral("Usuń")); };
  FDeliveryPicker = [this](const TStockPurchase& APurchase, const TStockDocuments& ACandidates, int32_t& ADocumentId) {
    return PickDelivery(APurchase, ACandidates, ADocumentId);
  };
  FExcessConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, KTitle, true, QStringLiteral("Przyjmij nadwyżkę"));
  };
  FUnlinkConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, KTitle, false, QStringLiteral("Odłącz"));
  };
  // The read-only note stays on the status line; LoadPurchases puts it back after a failed read
  // recovers.
  if (!FCanEdit) SetStatus(ReadOnlyText(), false);
  resize(TAppFont::Px(this, 1000), TAppFont::Px(this, 620));
  TAppScale::ScaleForm(this);
  LoadPurchases();
}

TfrmStockPurchase::~TfrmStockPurchase() = default;

// ADocument is cleared first, so a cancelled window leaves it empty. True is returned only when at
// least one Receive got past the store, and then ADocument takes the form's Document().
bool TfrmStockPurchase::Execute(TProductRepository* ARepository, const TCompany& ACompany, const TProductAccess& AAccess,
                                TStockPurchaseSourcePtr ASource, TStockDocument& ADocument, const QDate& AToday) {
  ADocument = TStockDocument();
  TAppSetup::Initialize();
  TfrmStockPurchase form(nullptr, ARepository, ACompany, AAccess, std::move(ASource), AToday);
  TAppModal::Execute(form);
  if (!form.WasSaved()) return false;
  ADocument = form.Document();
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmStockPurchase::BuildBody() {
  TAppLayoutGroup* period = AddPanel(Body(), ldHorizontal);
  period->setObjectName(QStringLiteral("grpPeriod"));
  FFrom = AddDate(period, QStringLiteral("Od:"));
  FFrom->setObjectName(QStringLiteral("edFrom"));
  // The default period runs from the first day of the previous month to today. With today
  // 2025-03-17 it spans 2025-02-01 to 2025-03-17; in January, addMonths moves the start into
  // December of the year before.
  FFrom->SetDate(QDate(FToday.year(), FToday.month(), 1).addMonths(-1));
  FTo = AddDate(period, QStringLiteral("Do:"));
  FTo->setObjectName(QStringLiteral("edTo"));
  FTo->SetDate(FToday);
  FShowButton = AddButton(period, QStringLiteral("Pokaż"), aiRefresh, [this] { LoadPurchases(); }, 0);
  FShowButton->setObjectName(QStringLiteral("btnShow"));

  FTabs = AddGroup(Body(), QString(), ldTabbed);
  FTabs->setObjectName(QStringLiteral("grpTabs"));
  FTabs->SetAlignVert(avClient);
  TAppLayoutGroup* purchasesTab = AddGroup(FTabs, QStringLiteral("Faktury zakupu"), ldVertical);
  purchasesTab->setObjectName(QStringLiteral("tabPurchases"));
  FLinesTab = AddGroup(FTabs, QStringLiteral("Pozycje faktury"), ldVertical);
  FLinesTab->setObjectName(QStringLiteral("tabLines"));
  TAppLayoutGroup* deliveriesTab = AddGroup(FTabs, QStringLiteral("PZ z dostawy bez faktury"), ldVertical);
  deliveriesTab->setObjectName(QStringLiteral("tabDeliveries"));
  BuildPurchasesGrid(purchasesTab);
  BuildLinesTab(FLinesTab);
  BuildDeliveriesGrid(deliveriesTab);
  // The window opens on the invoice list; the lines tab follows the focused invoice.
  FTabs->SetTabIndex(tabPurchases);

  FInfo = AddLabel(Body(), QString(), true);
  FInfo->setObjectName(QStringLiteral("lblInfo"));

  // mrNone keeps the window open after a receipt, so several invoices can be received in one
  // session.
  FReceiveButton = AddFooterButton(QStringLiteral("Przyjmij (PZ)"), aiWarehouse, [this] { Receive(); }, mrNone);
  FReceiveButton->setObjectName(QStringLiteral("btnReceive"));
  FReceiveButton->setDefault(true);
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));
}

void TfrmStockPurchase::BuildPurchasesGrid(TAppLayoutGroup* ATab) {
  FPurchasesGrid = AddGrid(ATab, FPurchasesView, 170);
  FPurchasesGrid->setObjectName(QStringLiteral("grdPurchases"));
  FPurchasesGrid->setToolTip(QStringLiteral("Faktury zakupu z pozycjami towarów - dwuklik albo Enter: pozycje faktury"));
  FPurchasesView->setObjectName(QStringLiteral("tvPurchases"));
  using TRow = TStockPurchase;
  using TCell = TAppGridCell;
  // The three count columns are computed from the lines each time a row is written, so
  // StorePurchase's FillRow brings them up to date.
  FPurchaseColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FPurchaseColumns)
      .Add(colPurchaseId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                           .Write = [](const TRow& R, TCell& C) { C.Integer(R.Id); }})
      .Add(colPurchaseNumber, {.Caption = QStringLiteral("Numer"), .Width = 160,
                               .Write = [](const TRow& R, TCell& C) { C.Text(R.Number); }})
      .Add(colPurchaseDate, {.Caption = QStringLiteral("Data"), .Width = 80, .Kind = gckDate,
                             .Write = [](const TRow& R, TCell& C) { C.Date(R.Date.date()); }})
      .Add(colPurchaseSupplier, {.Caption = QStringLiteral("Dostawca"), .Width = 260,
                                 .Write = [](const TRow& R, TCell& C) { C.Text(R.Supplier); }})
      .Add(colPurchaseLines, {.Caption = QStringLiteral("Pozycje towarów"), .Type = gvInteger, .Width = 90,
                              .Write = [](const TRow& R, TCell& C) { C.Integer(CountStockPurchaseLines(R.Lines)); }})
      .Add(colPurchaseMatched, {.Caption = QStringLiteral("Przypisane"), .Type = gvInteger, .Width = 80,
                                .Write = [](const TRow& R, TCell& C) { C.Integer(CountMatchedStockPurchaseLines(R.Lines)); }})
      .Add(colPurchaseToReceive, {.Caption = QStringLiteral("Do przyjęcia"), .Type = gvInteger, .Width = 80,
                                  .Write = [](const TRow& R, TCell& C) { C.Integer(CountSelectedStockPurchaseLines(R.Lines)); }})
      .Add(colPurchaseDocument, {.Caption = QStringLiteral("Dokument PZ"), .Width = 110,
                                 .Write = [](const TRow& R, TCell& C) { C.Text(DocumentColumnText(R)); }});
  FPurchaseColumns->Build(FPurchasesView);
  // Moving through invoices redraws the lines at the first row. While FFilling is set the redraw
  // is skipped, because ShowPurchases and SelectPurchase call ShowLines themselves after
  // refocusing.
  connect(FPurchasesView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FFilling) ShowLines(1);
  });
  const auto openLines = [this] {
    if (SelectedPurchaseIndex() >= 0) FTabs->SetTabIndex(tabLines);
  };
  // Only a left double-click on a data record opens the lines tab; returning false leaves every
  // other click to the grid.
  FPurchasesView->OnCellDblClick = [openLines](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                               Qt::KeyboardModifiers) {
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    openLines();
    return true;
  };
  // Plain Enter is consumed to open the lines; any other key returns false and keeps its default
  // grid behaviour.
  FPurchasesView->OnKeyDown = [openLines](TAppGridView*, int AKey, Qt::KeyboardModifiers AModifiers) {
    if (!IsPlainEnter(AKey, AModifiers)) return false;
    openLines();
    return true;
  };
}

void TfrmStockPurchase::BuildLinesTab(TAppLayoutGroup* ATab) {
  TAppLayoutGroup* row = TAppCommandRow::Add(this, ATab, QStringLiteral("grpLineCommands"));
  auto add = [&](const char* AName, const QString& ACaption, TAppIcon AIcon, const QString& AHint,
                 std::function<void()> AOnClick) {
    return TAppCommandRow::AddCommand(this, row, QString::fromLatin1(AName), ACaption, AIcon, AHint, std::move(AOnClick));
  };
  FAssignButton = add("btnAssign", QStringLiteral("Przypisz towar..."), aiSearch, {}, [this] { AssignProduct(); });
  FNewProductButton = add("btnNewProduct", QStringLiteral("Nowy towar z pozycji..."), aiProduct, {}, [this] { CreateProduct(); });
  FToggleButton = add("btnToggle", QStringLiteral("Zaznacz / odznacz"), aiOk, {}, [this] { ToggleLine(); });
  FSelectAllButton = add("btnSelectAll", QStringLiteral("Zaznacz wszystkie"), aiOkAll, {}, [this] { SelectAllLines(true); });
  FSelectNoneButton = add("btnSelectNone", QStringLiteral("Odznacz wszystkie"), aiNo, {}, [this] { SelectAllLines(false); });
  FLinkButton = add("btnLink", QStringLiteral("Połącz z PZ z dostawy..."), aiWarehouse,
                    QStringLiteral("Faktura do przyjęcia z dostawy bez faktury (magazyn WMS) - ceny pozycji PZ z faktury"),
                    [this] { LinkDelivery(); });
  FUnlinkButton = add("btnUnlink", QStringLiteral("Odłącz PZ z dostawy"), aiNo, {}, [this] { UnlinkDelivery(); });

  FLinesGrid = AddGrid(ATab, FLinesView, 200);
  FLinesGrid->setObjectName(QStringLiteral("grdLines"));
  FLinesGrid->setToolTip(QStringLiteral("Do PZ trafiają zaznaczone pozycje z towarem z kartoteki (kliknięcie pola "
                                        "„Przyjąć” albo Spacja). Dwuklik albo Enter - przypisanie towaru."));
  FLinesView->setObjectName(QStringLiteral("tvLines"));
  using TRow = TStockPurchaseRow;
  using TCell = TAppGridCell;
  FLineColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FLineColumns)
      .Add(colLineRow, {.Caption = QStringLiteral("Nr"), .Kind = gckKey,
                        .Write = [](const TRow& R, TCell& C) { C.Integer(R.Row); }})
      .Add(colLineSelected, {.Caption = QStringLiteral("Przyjąć"), .Type = gvBoolean, .Width = 60,
                             .Value = [](const TRow& R) { return QVariant(IsLineChecked(R.Line)); }})
      .Add(colLinePosition, {.Caption = QStringLiteral("Lp."), .Type = gvInteger, .Width = 40,
                             .Write = [](const TRow& R, TCell& C) { C.Integer(R.Line.Position); }})
      .Add(colLineName, {.Caption = QStringLiteral("Nazwa z faktury"), .Width = 230,
                         .Write = [](const TRow& R, TCell& C) { C.Text(R.Line.Name); }})
      .Add(colLineCode, {.Caption = QStringLiteral("Kod"), .Width = 100,
                         .Write = [](const TRow& R, TCell& C) { C.Text(R.Line.Code); }})
      .Add(colLineQuantity, {.Caption = QStringLiteral("Ilość"), .Type = gvCurrency, .Width = 70,
                             .Format = QStringLiteral(",0.####"),
                             .Write = [](const TRow& R, TCell& C) { C.Money(R.Line.Quantity); }})
      .Add(colLineUnit, {.Caption = QStringLiteral("J.m."), .Width = 50,
                         .Write = [](const TRow& R, TCell& C) { C.Text(R.Line.UnitName); }})
      .Add(colLinePrice, {.Caption = QStringLiteral("Cena netto"), .Type = gvCurrency, .Width = 90,
                          .Format = QStringLiteral(",0.00##"),
                          .Write = [](const TRow& R, TCell& C) { C.Money(R.Line.NetPrice); }})
      .Add(colLineValue, {.Caption = QStringLiteral("Wartość"), .Type = gvCurrency, .Width = 90,
                          .Format = QStringLiteral(",0.00"),
                          .Write = [](const TRow& R, TCell& C) {
                            C.Money(StoredMultiply(R.Line.Quantity, R.Line.NetPrice, 2));
                          }})
      .Add(colLineProduct, {.Caption = QStringLiteral("Towar z kartoteki"), .Width = 230,
                            .Write = [](const TRow& R, TCell& C) {
                              C.Text(R.Line.ProductId != 0 ? R.Line.ProductName
                                                           : QStringLiteral("(brak - przypisz towar)"));
                            }});
  FLineColumns->Build(FLinesView);
  FLinesView->ColumnAtPosition(colLineSelected)->SetHeaderHint(
      QStringLiteral("Pozycja do przyjęcia (kliknięcie pola albo Spacja)"));
  connect(FLinesView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FFilling) UpdateButtons();
  });
  const auto isCheckCell = [this](const TAppGridCellHit& AHit) {
    // A hit counts as the check cell only on a data record in the column placed at
    // colLineSelected.
    return AHit.Kind == rkData && AHit.Record >= 0 && AHit.Column == FLinesView->ColumnAtPosition(colLineSelected);
  };
  // Guards against a record beyond the focused invoice's lines. It inverts the state that is
  // shown, so on a flagged line without a product it tries to check it, which opens the product
  // picker.
  const auto toggleRecord = [this](int ARecord) {
    const int purchase = SelectedPurchaseIndex();
    if (purchase < 0 || ARecord >= FPurchases[purchase].Lines.size()) return;
    SetLineSelected(ARecord, !IsLineChecked(FPurchases[purchase].Lines[ARecord]));
  };
  FLinesView->OnCellClick = [isCheckCell, toggleRecord](TAppGridView*, const TAppGridCellHit& AHit,
                                                        Qt::MouseButton AButton, Qt::KeyboardModifiers) {
    // A single left click toggles only in the check column; elsewhere it returns false so the grid
    // moves focus as usual.
    if (AButton != Qt::LeftButton || !isCheckCell(AHit)) return false;
    toggleRecord(AHit.Record);
    return true;
  };
  FLinesView->OnCellDblClick = [this, isCheckCell, toggleRecord](TAppGridView*, const TAppGridCellHit& AHit,
                                                                 Qt::MouseButton AButton, Qt::KeyboardModifiers) {
    // A double-click on the check cell toggles the line; on any other data cell it assigns a
    // product.
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    if (isCheckCell(AHit))
      toggleRecord(AHit.Record);
    else
      AssignProduct();
    return true;
  };
  // Enter assigns a product and Space toggles the line, so both work from the keyboard without the
  // command row.
  FLinesView->OnKeyDown = [this](TAppGridView*, int AKey, Qt::KeyboardModifiers AModifiers) {
    if (IsPlainEnter(AKey, AModifiers)) {
      AssignProduct();
      return true;
    }
    // Space with a modifier is left to the grid.
    if (AKey == Qt::Key_Space && !(AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
      ToggleLine();
      return true;
    }
    return false;
  };
}

QWidget* TfrmStockPurchase::InitialControl() { return FPurchasesView; }

// Enter handled at form level when focus is anywhere inside either grid repeats the grid handlers.
// Enter elsewhere and all other keys go on to TAppCodeForm.
void TfrmStockPurchase::keyPressEvent(QKeyEvent* AEvent) {
  if (IsPlainEnter(AEvent->key(), AEvent->modifiers())) {
    if (HasFocusWithin(FPurchasesGrid)) {
      if (SelectedPurchaseIndex() >= 0) FTabs->SetTabIndex(tabLines);
      return;
    }
    if (HasFocusWithin(FLinesGrid)) {
      AssignProduct();
      return;
    }
  }
  TAppCodeForm::keyPressEvent(AEvent);
}

// ---------------------------------------------------------------------------------------------------------
// Loading and showing

void TfrmStockPurchase::SetPeriod(const QDate& AFrom, const QDate& ATo) {
  FFrom->SetDate(AFrom);
  FTo->SetDate(ATo);
  LoadPurchases();
}

// Product matching runs first, even for an invoice with Id 0. The link fields are then reset so
// that only links found in the repository now are shown.
void TfrmStockPurchase::PrepareInvoice(TStockPurchase& APurchase) const {
  MatchStockPurchaseProducts(APurchase, FProducts, *FIndex);
  APurchase.DocumentId = 0;
  APurchase.DocumentNumber.clear();
  APurchase.DeliveryIds.clear();
  APurchase.DeliveryNumbers.clear();
  // Id 0 names no invoice: the store would take it for "any".
  if (APurchase.Id == 0) return;
  // An existing receipt for this invoice replaces the line choices with the lines it actually
  // holds, so the checks reflect what was received.
  TStockDocument receipt;
  if (FRepository->FindSourceDocument(FCompany.Id, ssPurchaseInvoice, APurchase.Id, receipt)) {
    APurchase.DocumentId = receipt.Id;
    APurchase.DocumentNumber = StockDocumentNumber(receipt);
    SelectReceivedStockPurchaseLines(APurchase, receipt.Lines);
  }
  // All delivery receipts joined to this invoice are gathered; their numbers are joined as "PZ
  // 1/2025, PZ 2/2025" for the columns and messages.
  QStringList numbers;
  for (const TStockDocument& delivery : FRepository->GetDeliveryReceipts(FCompany.Id, false, APurchase.Id)) {
    APurchase.DeliveryIds.append(delivery.Id);
    numbers << StockDocumentNumber(delivery);
  }
  APurchase.DeliveryNumbers = numbers.join(QStringLiteral(", "));
}

void TfrmStockPurchase::LoadPurchases() {
  // The focused invoice is remembered by Id, not by row, because the list is rebuilt.
  // ShowPurchases refocuses it or falls back to the first row.
  const int focused = SelectedPurchaseIndex();
  const int32_t focusId = focused >= 0 ? FPurchases[focused].Id : 0;
  // Pending edits in the date boxes are committed before they are read. An invalid end date means
  // the current date, not FToday.
  FFrom->Commit();
  FTo->Commit();
  const QDate from = FFrom->Date();
  const QDate to = FTo->Date().isValid() ? FTo->Date() : QDate::currentDate();

  // FIndex is built from FProducts, so it must be rebuilt whenever the list is replaced.
  // CreateProduct keeps the two in step by appending to both.
  FProducts = FRepository->GetProducts(FCompany.Id, MakeProductFilter({pkGoods}, false));
  FIndex = std::make_unique<TStockPurchaseProductIndex>(FProducts);
  // Clearing before the try means a failed read leaves an empty list. PrepareInvoice then has
  // nothing to do, while deliveries are still loaded below.
  FPurchases.clear();
  try {
    FPurchases = FSource->GetPurchases(from, to);
    // A read that succeeds again takes the failure of the one before off the status line.
    if (FReadFailed) SetStatus(FCanEdit ? QString() : ReadOnlyText(), false);
    FReadFailed = false;
  } catch (const std::exception& AError) {
    FPurchases.clear();
    FReadFailed = true;
    SetStatus(QStringLiteral("Nie odczytano faktur zakupu: ") + ErrorMessage(AError), true);
  }
  for (TStockPurchase& purchase : FPurchases) PrepareInvoice(purchase);
  LoadDeliveries();

  // The link commands are shown only when there is an open delivery or an invoice already linked;
  // UpdateButtons decides whether they are enabled.
  bool linked = false;
  for (const TStockPurchase& purchase : FPurchases) linked = linked || StockPurchaseHasDeliveries(purchase);
  const bool offerLinks = !FDeliveries.isEmpty() || linked;
  SetControlVisible(FLinkButton, offerLinks);
  SetControlVisible(FUnlinkButton, offerLinks);
  ShowPurchases(focusId);
}

// The focus change made while filling must not redraw the lines, so FFilling covers both the fill
// and the refocus. ShowLines then runs once with the requested row.
void TfrmStockPurchase::ShowPurchases(int32_t AFocusId, int ALineRow) {
  FFilling = true;
  FPurchaseColumns->Fill(FPurchasesView, FPurchases);
  const int index = IndexOfStockPurchase(FPurchases, AFocusId);
  if (index >= 0)
    FPurchasesView->FocusRecord(index);
  else if (!FPurchases.isEmpty())
    FPurchasesView->FocusRecord(0);
  FFilling = false;
  ShowLines(ALineRow);
}

// ARow is one-based. Zero or any out-of-range value focuses the first line, which is why callers
// pass SelectedLineIndex() + 1 even when no line is focused.
void TfrmStockPurchase::ShowLines(int ARow) {
  const int index = SelectedPurchaseIndex();
  FRows.clear();
  if (index >= 0) {
    const TStockPurchaseLines& lines = FPurchases[index].Lines;
    // FRows mirrors the focused invoice's Lines one to one, with Row numbered from 1; line indexes
    // elsewhere are therefore row indexes too.
    for (int i = 0; i < lines.size(); ++i) FRows.append({i + 1, lines[i]});
  }
  FFilling = true;
  FLineColumns->Fill(FLinesView, FRows);
  if (!FRows.isEmpty()) FLinesView->FocusRecord(ARow >= 1 && ARow <= FRows.size() ? ARow - 1 : 0);
  FFilling = false;

  QString info;
  // The info line has three cases: no invoices in the period, none focused, or counts for the
  // focused one. Notes about an existing receipt and linked deliveries are added to the counts.
  if (FPurchases.isEmpty()) {
    info = QStringLiteral("Brak faktur zakupu z pozycjami towarów w wybranym okresie (pozycje o przeznaczeniu „towar” w "
                          "zatwierdzonych fakturach zakupu).");
  } else if (index < 0) {
    info = QStringLiteral("Zaznacz fakturę zakupu.");
  } else {
    const TStockPurchase& purchase = FPurchases[index];
    info = Format(QStringLiteral("Pozycji towarów: %d, przypisanych do kartoteki: %d, zaznaczonych do przyjęcia: %d. "
                                 "Przyjęte zostaną tylko zaznaczone pozycje z towarem z kartoteki; cena zakupu z faktury "
                                 "ustawi cenę zakupu w kartotece."),
                  CountStockPurchaseLines(purchase.Lines), CountMatchedStockPurchaseLines(purchase.Lines),
                  CountSelectedStockPurchaseLines(purchase.Lines));
    if (purchase.DocumentId != 0)
      info += Format(QStringLiteral(" Faktura przyjęta dokumentem %s (zaznaczone pozycje z dokumentu) - ponowne "
                                    "przyjęcie zastąpi jego pozycje."),
                     purchase.DocumentNumber);
    if (StockPurchaseHasDeliveries(purchase))
      info += Format(QStringLiteral(" Faktura dołączona do przyjęcia z dostawy %s (towar przyjęty w magazynie WMS) - "
                                    "zmiany po „Odłącz PZ z dostawy”."),
                     purchase.DeliveryNumbers);
  }
  FInfo->SetText(info);
  UpdateButtons();
}

QString TfrmStockPurchase::InfoText() const { return FInfo->text(); }

// Every edit command needs FCanEdit. Receive also needs an unlinked invoice with either checked
// lines or an existing receipt, so an emptied selection can still remove the receipt.
void TfrmStockPurchase::UpdateButtons() {
  const int index = SelectedPurchaseIndex();
  const bool line = SelectedLineIndex() >= 0;
  const TStockPurchase* purchase = index >= 0 ? &FPurchases[index] : nullptr;
  const bool linked = purchase && StockPurchaseHasDeliveries(*purchase);
  SetControlEnabled(FAssignButton, FCanEdit && line);
  SetControlEnabled(FToggleButton, FCanEdit && line);
  SetControlEnabled(FNewProductButton, FCanEdit && line && CanAddProducts(FAccess));
  const bool anyLine = purchase && !purchase->Lines.isEmpty();
  SetControlEnabled(FSelectAllButton, FCanEdit && anyLine);
  SetControlEnabled(FSelectNoneButton, FCanEdit && anyLine);
  SetControlEnabled(FReceiveButton, FCanEdit && purchase && !linked &&
                                        (CountSelectedStockPurchaseLines(purchase->Lines) > 0 || purchase->DocumentId != 0));
  // Linking is offered only for an invoice with no receipt of its own and at least one open
  // delivery; unlinking only for an invoice already linked.
  SetControlEnabled(FLinkButton,
                    FCanEdit && purchase && !linked && purchase->DocumentId == 0 && !OpenDeliveries(*purchase).isEmpty());
  SetControlEnabled(FUnlinkButton, FCanEdit && linked);
}

// Gives -1 before the grid exists or when the focused record lies outside FPurchases, so callers
// can index FPurchases after a >= 0 check.
int TfrmStockPurchase::SelectedPurchaseIndex() const {
  const int index = FPurchasesView ? FPurchasesView->FocusedRecordIndex() : -1;
  return index >= 0 && index < FPurchases.size() ? index : -1;
}

// Returns false without touching focus when the Id is not in the list. Otherwise the lines are
// redrawn at the first row even when FocusRecord reports failure.
bool TfrmStockPurchase::SelectPurchase(int32_t AId) {
  const int index = IndexOfStockPurchase(FPurchases, AId);
  if (index < 0) return false;
  FFilling = true;
  const bool found = FPurchasesView->FocusRecord(index);
  FFilling = false;
  ShowLines(1);
  return found;
}

// The index is into the focused invoice's Lines and is -1 when no invoice is focused or the focus
// is out of range.
int TfrmStockPurchase::SelectedLineIndex() const {
  const int purchase = SelectedPurchaseIndex();
  if (purchase < 0) return -1;
  const int index = FLinesView->FocusedRecordIndex();
  return index >= 0 && index < FPurchases[purchase].Lines.size() ? index : -1;
}

// Moves only the line focus, under FFilling, and refreshes the buttons without redrawing the
// lines.
bool TfrmStockPurchase::SelectLine(int AIndex) {
  const int purchase = SelectedPurchaseIndex();
  if (purchase < 0 || AIndex < 0 || AIndex >= FPurchases[purchase].Lines.size()) return false;
  FFilling = true;
  const bool found = FLinesView->FocusRecord(AIndex);
  FFilling = false;
  UpdateButtons();
  return found;
}

// Only the changed invoice row is rewritten, keeping the grid's focus. The lines are then redrawn
// at ALineIndex, which is zero-based here and turned into ShowLines' one-based row; -1 lands on
// the first line.
void TfrmStockPurchase::StorePurchase(int APurchaseIndex, const TStockPurchase& APurchase, int ALineIndex) {
  FPurchases[APurchaseIndex] = APurchase;
  FFilling = true;
  FPurchaseColumns->FillRow(FPurchasesView, APurchaseIndex, APurchase);
  FFilling = false;
  ShowLines(ALineIndex + 1);
}

// A flag on a line with no product does not count, which matches what the grid shows and what the
// toggles invert.
bool TfrmStockPurchase::IsLineChecked(const TStockPurchaseLine& ALine) { return ALine.Selected && ALine.ProductId != 0; }

// Empty when the index is not built yet or the Id is not among the loaded goods.
QString TfrmStockPurchase::ProductCaptionOf(int32_t AProductId) const {
  const int index = FIndex ? FIndex->IndexOfId(AProductId) : -1;
  return index >= 0 ? ProductCaption(FProducts[index]) : QString();
}

// ---------------------------------------------------------------------------------------------------------
// Products and choices of lines

void TfrmStockPurchase::GiveLineProduct(int ALineIndex, const TProduct& AProduct) {
  const int index = SelectedPurchaseIndex();
  TStockPurchase purchase = FPurchases[index];
  AssignStockPurchaseLineProduct(purchase.Lines[ALineIndex], AProduct);
  StorePurchase(index, purchase, ALineIndex);
}

// The picker is limited to goods. A cancelled pick or a product with Id 0 leaves the line
// unchanged and returns false.
bool TfrmStockPurchase::AssignProduct() {
  const int line = SelectedLineIndex();
  if (!FCanEdit || !FPicker || line < 0) return false;
  TProduct product;
  if (!FPicker(MakeProductFilter({pkGoods}, false), product) || product.Id == 0) return false;
  GiveLineProduct(line, product);
  SetStatus(Format(QStringLiteral("Pozycja %d: %s - zaznaczona do przyjęcia."), line + 1, ProductCaption(product)), false);
  return true;
}

bool TfrmStockPurchase::CreateProduct() {
  const int line = SelectedLineIndex();
  if (!FCanEdit || !CanAddProducts(FAccess) || !FProductEditor || line < 0) return false;
  // This reference into FPurchases is read only before GiveLineProduct, which replaces the stored
  // invoice.
  const TStockPurchaseLine& source = FPurchases[SelectedPurchaseIndex()].Lines[line];
  TProduct product;
  InitProduct(product, FCompany.Id, pkGoods);
  const QString code = NormalizeSpaces(source.Code);
  // The invoice code becomes the product code only when it is non-empty, at most 50 characters and
  // not already used by a loaded product; otherwise the repository supplies the next code. A code
  // that is a valid GTIN is stored as Gtin either way.
  const bool ownCode = !code.isEmpty() && code.size() <= 50 && IndexOfProductCode(FProducts, code) < 0;
  product.Code = ownCode ? code : FRepository->NextCode(FCompany.Id, pkGoods);
  if (!code.isEmpty() && IsValidGtin(code)) product.Gtin = code;
  // Name and unit are cut to 512 and 20 characters. The unit is kept only when something remains
  // after normalising spaces, so a blank one leaves InitProduct's default.
  product.Name = NormalizeSpaces(source.Name).left(512);
  if (!source.UnitName.isEmpty()) {
    const QString unit = NormalizeSpaces(source.UnitName).left(20);
    if (!unit.isEmpty()) product.UnitName = unit;
  }
  product.PurchasePrice = source.NetPrice;
  // Only a product the editor saved, with a non-zero Id, is added to FProducts and the index and
  // given to the line.
  if (!FProductEditor(product) || product.Id == 0) return false;
  FProducts.append(product);
  FIndex->Add(FProducts, static_cast<int>(FProducts.size()) - 1);
  GiveLineProduct(line, product);
  SetStatus(Format(QStringLiteral("Dodano do kartoteki: %s."), ProductCaption(product)), false);
  return true;
}

// Checking a line without a product opens the picker instead, and the result of that choice is
// returned. Checking a zero-quantity line is refused. Unchecking is always allowed.
bool TfrmStockPurchase::SetLineSelected(int AIndex, bool AValue) {
  const int index = SelectedPurchaseIndex();
  if (!FCanEdit || index < 0 || AIndex < 0 || AIndex >= FPurchases[index].Lines.size()) return false;
  // A copy, because AssignProduct may replace the stored invoice before the checks below read it.
  const TStockPurchaseLine line = FPurchases[index].Lines[AIndex];
  if (AValue && line.ProductId == 0) {
    SelectLine(AIndex);
    const bool assigned = AssignProduct();
    if (!assigned)
      SetStatus(Format(QStringLiteral("Pozycja %d nie ma towaru z kartoteki - przypisz towar („Przypisz towar...” albo "
                                      "„Nowy towar z pozycji...”), aby ją przyjąć."),
                       AIndex + 1),
                true);
    return assigned;
  }
  if (AValue && line.Quantity.IsZero()) {
    SetStatus(Format(QStringLiteral("Pozycja %d ma zerową ilość - nie ma czego przyjąć."), AIndex + 1), true);
    return false;
  }
  TStockPurchase purchase = FPurchases[index];
  purchase.Lines[AIndex].Selected = AValue;
  StorePurchase(index, purchase, AIndex);
  SetStatus(Format(QStringLiteral("Pozycja %d: %s."), AIndex + 1,
                   AValue ? QStringLiteral("do przyjęcia") : QStringLiteral("poza przyjęciem")),
            false);
  return true;
}

// Inverts the displayed state, so a line flagged without a product goes to SetLineSelected(true)
// and thus to the picker.
bool TfrmStockPurchase::ToggleLine() {
  const int line = SelectedLineIndex();
  if (line < 0) return false;
  return SetLineSelected(line, !IsLineChecked(FPurchases[SelectedPurchaseIndex()].Lines[line]));
}

// Checking all skips lines without a product or with zero quantity, and counts only the
// product-less ones for the message. With 5 lines, one without a product and one of zero quantity,
// 3 are checked and the message reports 3 and 1. The return value is the number checked
// afterwards.
int TfrmStockPurchase::SelectAllLines(bool AValue) {
  const int index = SelectedPurchaseIndex();
  if (!FCanEdit || index < 0) return 0;
  TStockPurchase purchase = FPurchases[index];
  int withoutProduct = 0;
  for (TStockPurchaseLine& line : purchase.Lines) {
    line.Selected = AValue && line.ProductId != 0 && !line.Quantity.IsZero();
    if (AValue && line.ProductId == 0) ++withoutProduct;
  }
  // Passing the current line keeps the focus where it was after the redraw.
  StorePurchase(index, purchase, SelectedLineIndex());
  const int count = CountSelectedStockPurchaseLines(purchase.Lines);
  // When an existing receipt is fully unchecked, the status warns that receiving now will delete
  // that document.
  if (!AValue)
    SetStatus(purchase.DocumentId != 0
                  ? Format(QStringLiteral("Odznaczono wszystkie pozycje - przyjęcie usunie dokument %s."),
                           purchase.DocumentNumber)
                  : QStringLiteral("Odznaczono wszystkie pozycje."),
              false);
  else if (withoutProduct == 0)
    SetStatus(Format(QStringLiteral("Zaznaczono pozycje do przyjęcia: %d."), count), false);
  else
    SetStatus(Format(QStringLiteral("Zaznaczono pozycje z towarem: %d. Bez towaru z kartoteki: %d - przypisz towar, aby "
                                    "je przyjąć."),
                     count, withoutProduct),
              false);
  return count;
}

// ---------------------------------------------------------------------------------------------------------
// Receiving

TStockSyncResult TfrmStockPurchase::SyncInvoiceReceipt(const TStockPurchase& APurchase, const TStockSourceItems& AItems) {
  return FRepository->SyncSourceDocument(FCompany.Id, sdkPurchase, ssPurchaseInvoice, APurchase.Id, APurchase.Number,
                                         APurchase.Date.date(), AItems, FAccess.UserName);
}

// Returns -1 with an error on the status line when the window is read-only or no invoice is
// focused.
int TfrmStockPurchase::PurchaseToWrite() {
  if (!FCanEdit) {
    SetStatus(QStringLiteral("Tylko podgląd - przyjęcia są zablokowane."), true);
    return -1;
  }
  const int index = SelectedPurchaseIndex();
  if (index < 0) SetStatus(QStringLiteral("Zaznacz fakturę zakupu."), true);
  return index;
}

// Only EProductError and ECompanyError become a refusal message; any other exception leaves
// Receive uncaught.
bool TfrmStockPurchase::StoreRefused(const std::function<void()>& AWrite, QString& AMessage) {
  try {
    AWrite();
  } catch (const EProductError& AError) {
    AMessage = AError.Message();
    return true;
  } catch (const ECompanyError& AError) {
    AMessage = AError.Message();
    return true;
  }
  return false;
}

bool TfrmStockPurchase::Receive() {
  const int index = PurchaseToWrite();
  if (index < 0) return false;
  TStockPurchase purchase = FPurchases[index];
  // An invoice linked to a delivery receipt is refused here as well as by the disabled button,
  // since its goods were taken in through the warehouse system.
  if (StockPurchaseHasDeliveries(purchase)) {
    SetStatus(Format(QStringLiteral("Faktura %s jest dołączona do przyjęcia z dostawy %s - towar przyjęto w magazynie "
                                    "WMS. Aby przyjąć ją zwykłym PZ, najpierw „Odłącz PZ z dostawy”."),
                     purchase.Number, purchase.DeliveryNumbers),
              true);
    return false;
  }
  const TStockSourceItems items = StockPurchaseSelectedItems(purchase);
  // With nothing checked, a new invoice has nothing to receive. An existing receipt is synced
  // empty only after the user confirms its deletion; a missing FConfirm counts as no.
  if (items.isEmpty()) {
    if (purchase.DocumentId == 0) {
      SetStatus(QStringLiteral("Zaznacz pozycje do przyjęcia (z towarem z kartoteki) - bez nich nie ma czego przyjąć."),
                true);
      return false;
    }
    if (!FConfirm || !FConfirm(Format(QStringLiteral("Żadna pozycja faktury %s nie jest zaznaczona do przyjęcia. Usunąć "
                                                     "dokument %s? Stany towarów zmienią się."),
                                      purchase.Number, purchase.DocumentNumber))) {
      SetStatus(Format(QStringLiteral("Dokument %s bez zmian."), purchase.DocumentNumber), false);
      return false;
    }
  }
  TStockSyncResult result;
  QString refusal;
  if (StoreRefused([&] { result = SyncInvoiceReceipt(purchase, items); }, refusal)) {
    SetStatus(refusal, true);
    return false;
  }
  // The sync succeeded, so the window reports a save and the stored invoice takes the new document
  // before the follow-up steps. Their failures are only added to the status text and undo nothing.
  FWasSaved = true;
  purchase.DocumentId = result.DocumentId;
  purchase.DocumentNumber = result.Number;
  FPurchases[index] = purchase;

  QString errors;
  // Products are remembered only when at least one line is matched and the source implements
  // IStockPurchaseProductMemory.
  if (CountMatchedStockPurchaseLines(purchase.Lines) > 0)
    if (auto* memory = dynamic_cast<IStockPurchaseProductMemory*>(FSource.get())) {
      try {
        memory->RememberProducts(purchase, FAccess.UserName);
      } catch (const std::exception& AError) {
        errors += QStringLiteral(" Nie zapamiętano towarów w pozycjach faktury: ") + ErrorMessage(AError);
      }
    }
  QString realised;
  // Supplier-order realisations are synced, and FDocument refreshed, only while a receipt still
  // exists after the sync.
  if (result.DocumentId != 0) {
    try {
      TStockOrderRepository orders(FRepository);
      const QStringList numbers =
          orders.SyncReceiptRealizations(FCompany.Id, result.DocumentId, StockPurchaseSupplier(purchase));
      if (!numbers.isEmpty()) realised = QStringLiteral(" Realizuje: ") + numbers.join(QStringLiteral(", ")) + u'.';
    } catch (const std::exception& AError) {
      errors += QStringLiteral(" Nie zapisano realizacji zamówień do dostawcy: ") + ErrorMessage(AError);
    }
    FRepository->FindDocument(result.DocumentId, FDocument);
  }
  // Redraws the whole list so the counts, document column and buttons follow the new receipt,
  // keeping the same invoice and line focused.
  ShowPurchases(purchase.Id, SelectedLineIndex() + 1);

  // The status covers a deleted receipt, a clean save with how many lines went in, or a save that
  // left some stock below zero. The last is shown as an error even though the document was saved.
  if (result.DocumentId == 0)
    SetStatus(Format(QStringLiteral("Faktura %s bez zaznaczonych pozycji - dokument PZ usunięty."), purchase.Number) + errors,
              !errors.isEmpty());
  else if (result.Shortages.isEmpty())
    SetStatus(Format(QStringLiteral("Zapisano %s (przyjęte pozycje faktury: %d z %d)."), result.Number,
                     CountSelectedStockPurchaseLines(purchase.Lines), CountStockPurchaseLines(purchase.Lines)) +
                  realised + errors,
              !errors.isEmpty());
  else
    SetStatus(SingleFullStops(Format(QStringLiteral("Zapisano %s. Uwaga - stan poniżej zera: %s."), result.Number,
                                     ShortagesText(result.Shortages)) +
                              realised + errors),
              true);
  return true;
}
