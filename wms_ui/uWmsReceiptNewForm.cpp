/*
 * Builds a dialog that creates one WMS receipt task from a supplier order, a purchase invoice, a
 * delivery without a document, or an internal receipt. The sources offered are fixed when the
 * dialog is built: the invoice source only when a purchase source is given and the warehouse id is
 * 0. Changing the source or the invoice date range runs LoadList. LoadList reads the open receipt
 * tasks, then the orders or invoices, and FillList turns them into rows numbered from 1. That
 * number is the grid key, and SelectedIndex maps it back into FOrders or FPurchases. CreateTask
 * fills a receipt request, applies the checks for the chosen source and hands the request to the
 * repository.
 */
#include "wms_ui/uWmsReceiptNewForm.h"

#include "common/uFormat.h"
#include "stock/uProductError.h"
#include "stock/uProductRepository.h"
#include "stock/uStockOrderRepository.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "wms/uWms.h"
#include "wms_tasks/uWmsTaskRepository.h"
#include "wms_ui/uWmsUi.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// One text serves both the notice at start and the refusal in CreateTask.
const char* const KRightText =
    "Zadania wymagają prawa „Magazyn WMS - stany w lokalizacjach, przesunięcia, zadania”.";

// Returns an empty text for a value outside the four kinds.
QString InfoText(TWmsReceiptSourceKind AKind) {
  switch (AKind) {
  case wrsSupplierOrder:
    return QString::fromUtf8("Przyjęcie towarów zamówienia do dostawcy: po zakończeniu - PZ z dostawy (bez faktury), "
                             "realizacja ZD i zadanie rozlokowania. Fakturę zakupu dołącza się później w oknie "
                             "„Przyjęcie z zakupu”.");
  case wrsPurchaseInvoice:
    return QString::fromUtf8("Przyjęcie towarów z faktury zakupu (pozycje przypisane do kartoteki): po zakończeniu - "
                             "PZ z faktury i zadanie rozlokowania. Pozycje bez towaru przypisz w oknie „Przyjęcie z "
                             "zakupu”.");
  case wrsDelivery:
    return QString::fromUtf8("Dostawa bez dokumentu: magazynier skanuje przyjmowany towar; po zakończeniu - PZ z "
                             "dostawy bez faktury (faktura dołączana później) i zadanie rozlokowania.");
  case wrsInternal:
    return QString::fromUtf8("Przychód bez dostawcy (np. zwrot z produkcji, znaleziony towar): po zakończeniu - PW i "
                             "zadanie rozlokowania.");
  }
  return {};
}

// Sums only lines tied to a catalogue product. For example, lines of 10 (product 7) and 4 (product
// 0) give 10.
Currency PurchaseMatchedQuantity(const TStockPurchase& APurchase) {
  Currency total;
  for (const TStockPurchaseLine& line : APurchase.Lines)
    if (line.ProductId != 0) total += line.Quantity;
  return total;
}

} // namespace

// These captions fill the combo in FKinds order.
QString WmsReceiptSourceText(TWmsReceiptSourceKind AKind) {
  switch (AKind) {
  case wrsSupplierOrder: return QStringLiteral("Zamówienie do dostawcy (ZD)");
  case wrsPurchaseInvoice: return QStringLiteral("Faktura zakupu");
  case wrsDelivery: return QStringLiteral("Dostawa bez dokumentu (PZ z dostawy)");
  case wrsInternal: return QString::fromUtf8("Bez dostawcy (przychód wewnętrzny PW)");
  }
  return {};
}

// One row of the list, from an order or an invoice.
struct TfrmWmsReceiptNew::TRow {
  // A 1-based row number used as the grid key; SelectedIndex turns it back into an index by
  // subtracting 1.
  int No = 0;
  QString Number;
  QDate Date;
  QDate DueDate;
  QString Supplier;
  QString TaxId;
  int Lines = 0;
  Currency Quantity;
  QString Notes;
};

// An invalid AToday falls back to the current date. FToday anchors the date filter and closes an
// open-ended invoice range.
TfrmWmsReceiptNew::TfrmWmsReceiptNew(QWidget* AOwner, TWmsTaskRepository* ATasks, const TCompany& ACompany,
                                     const TWmsAccess& AAccess, TStockPurchaseSourcePtr APurchaseSource,
                                     int32_t AWarehouseId, const QDate& AToday)
    : TAppCodeForm(AOwner, QStringLiteral("Nowe przyjęcie WMS"), WmsFirmLine(ACompany)),
      FTasks(WmsRequire(ATasks, QString::fromUtf8("Przyjęcie WMS wymaga repozytorium zadań."))), FCompany(ACompany),
      FAccess(AAccess), FPurchaseSource(std::move(APurchaseSource)), FWarehouseId(AWarehouseId),
      FToday(AToday.isValid() ? AToday : QDate::currentDate()) {
  setObjectName(QStringLiteral("frmWmsReceiptNew"));
  // The source and date handlers test FLoading, so nothing loads until the controls exist.
  // LoadList then runs once, at the end.
  FLoading = true;
  FKinds << wrsSupplierOrder;
  // Combo index equals the FKinds index. Without the invoice source, index 1 is the delivery, so
  // the index alone never identifies a kind.
  if (FPurchaseSource && FWarehouseId == 0) FKinds << wrsPurchaseInvoice;
  FKinds << wrsDelivery << wrsInternal;
  QStringList captions;
  for (TWmsReceiptSourceKind kind : FKinds) captions << WmsReceiptSourceText(kind);

  TAppLayoutGroup* top = AddPanel(Body(), ldHorizontal);
  top->setObjectName(QStringLiteral("grpSource"));
  top->SetWrapItems(true);
  FSource = AddCombo(top, QString::fromUtf8("Źródło:"), captions, 280);
  FSource->setObjectName(QStringLiteral("cbSource"));
  FSource->setCurrentIndex(0);
  FUrgent = AddCheck(top, QStringLiteral("Pilne"));
  FUrgent->setObjectName(QStringLiteral("chkUrgent"));
  FSearch = new TAppGridSearch(this, top, {}, 200);

  FDatesPanel = AddPanel(Body(), ldHorizontal);
  FDatesPanel->setObjectName(QStringLiteral("grpDates"));
  FDatesPanel->SetWrapItems(true);
  // The filter starts at the current month around FToday and is shown only for invoices.
  FDates = new TAppDateRangeFilter(this, FDatesPanel, QStringLiteral("Data faktury:"), drpThisMonth, {}, FToday);

  FListPanel = AddPanel(Body(), ldVertical);
  FListPanel->setObjectName(QStringLiteral("grpList"));
  FListPanel->SetAlignVert(avClient);
  AddGrid(FListPanel, FView, 220)->setObjectName(QStringLiteral("grdSources"));
  FView->setObjectName(QStringLiteral("tvSources"));
  FView->setToolTip(QString::fromUtf8("Dokument źródłowy przyjęcia - zaznacz wiersz"));
  using TCell = TAppGridCell;
  // colNo is the key column. Write fills each cell from a TRow, and Fill and LocateGridKey rely on
  // it.
  FColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FColumns)
      .Add(colNo, {.Caption = QStringLiteral("Nr"), .Kind = gckKey,
                   .Write = [](const TRow& R, TCell& C) { C.Integer(R.No); }})
      .Add(colNumber, {.Caption = QStringLiteral("Numer"), .Width = 120,
                       .Write = [](const TRow& R, TCell& C) { C.Text(R.Number); }})
      .Add(colDate, {.Caption = QStringLiteral("Data"), .Width = 85, .Kind = gckDate,
                     .Write = [](const TRow& R, TCell& C) { C.Date(R.Date); }})
      .Add(colDueDate, {.Caption = QStringLiteral("Termin"), .Width = 85, .Kind = gckDate,
                        .Write = [](const TRow& R, TCell& C) { C.Date(R.DueDate); }})
      .Add(colSupplier, {.Caption = QStringLiteral("Dostawca"), .Width = 220,
                         .Write = [](const TRow& R, TCell& C) { C.Text(R.Supplier); }})
      .Add(colTaxId, {.Caption = QStringLiteral("NIP"), .Width = 100,
                      .Write = [](const TRow& R, TCell& C) { C.Text(R.TaxId); }})
      .Add(colLines, {.Caption = QStringLiteral("Pozycje"), .Type = gvInteger, .Width = 60,
                      .Write = [](const TRow& R, TCell& C) { C.Integer(R.Lines); }})
      .Add(colQuantity, {.Caption = QString::fromUtf8("Do przyjęcia"), .Type = gvCurrency, .Width = 95,
                         .Format = QString::fromLatin1(WmsQuantityFormat),
                         .Write = [](const TRow& R, TCell& C) { C.Money(R.Quantity); }})
      .Add(colNotes, {.Caption = QStringLiteral("Uwagi"), .Width = 200,
                      .Write = [](const TRow& R, TCell& C) { C.Text(R.Notes); }});
  FColumns->Build(FView);
  FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FSearch->AddView(FView);

  FPartyGroup = AddGroup(Body(), QStringLiteral("Dostawca"), ldHorizontal);
  FPartyGroup->setObjectName(QStringLiteral("grpParty"));
  FPartyGroup->SetWrapItems(true);
  FPartyName = AddText(FPartyGroup, QStringLiteral("Nazwa:"), 256, 320);
  FPartyName->setObjectName(QStringLiteral("edPartyName"));
  FPartyTaxId = AddText(FPartyGroup, QStringLiteral("NIP:"), 20, 130);
  FPartyTaxId->setObjectName(QStringLiteral("edPartyTaxId"));

  TAppLayoutGroup* receipt = AddGroup(Body(), QString::fromUtf8("Przyjęcie"), ldHorizontal);
  receipt->setObjectName(QStringLiteral("grpReceipt"));
  receipt->SetWrapItems(true);
  FDeliveryNumber = AddText(receipt, QStringLiteral("Dokument dostawcy:"), 100, 160);
  FDeliveryNumber->setObjectName(QStringLiteral("edDeliveryNumber"));
  FDeliveryNumber->setToolTip(QString::fromUtf8("Numer dokumentu dostawcy przyjeżdżającego z towarem (np. jego WZ)"));
  FDueDate = AddDate(receipt, QStringLiteral("Termin:"));
  FDueDate->setObjectName(QStringLiteral("edDueDate"));
  FDescription = AddText(receipt, QStringLiteral("Opis:"), 500, 260);
  FDescription->setObjectName(QStringLiteral("edDescription"));

  FInfo = AddLabel(Body(), QString(), true);
  FInfo->setObjectName(QStringLiteral("lblInfo"));

  FCreateButton = AddFooterButton(QStringLiteral("Utwórz zadanie"), aiOk, [this] {
    if (!CreateTask()) SetModalResult(mrNone);
  }, mrOk);
  FCreateButton->setObjectName(QStringLiteral("btnCreate"));
  AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel)->setObjectName(QStringLiteral("btnCancel"));

  if (!CanAddWmsTasks(FAccess)) SetStatus(QString::fromUtf8(KRightText), false);
  // Each source change reloads everything, the open receipt tasks included.
  connect(FSource, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading) LoadList();
  });
  connect(FDates, &TAppDateRangeFilter::Changed, this, [this] {
    if (!FLoading) LoadList();
  });
  FLoading = false;
  resize(TAppFont::Px(this, 900), TAppFont::Px(this, 560));
  TAppScale::ScaleForm(this);
  LoadList();
}

TfrmWmsReceiptNew::~TfrmWmsReceiptNew() = default;

bool TfrmWmsReceiptNew::Execute(TWmsTaskRepository* ATasks, const TCompany& ACompany, const TWmsAccess& AAccess,
                                TStockPurchaseSourcePtr APurchaseSource, int32_t AWarehouseId, TWmsTask& ATask,
                                const QDate& AToday) {
  ATask = TWmsTask();
  TAppSetup::Initialize();
  TfrmWmsReceiptNew form(nullptr, ATasks, ACompany, AAccess, std::move(APurchaseSource), AWarehouseId, AToday);
  // ATask is filled only when the dialog closed with mrOk and a task with a nonzero id was
  // created.
  if (TAppModal::Execute(form) != mrOk || form.Task().Id == 0) return false;
  ATask = form.Task();
  return true;
}

QWidget* TfrmWmsReceiptNew::InitialControl() { return FSource; }

TWmsReceiptSourceKind TfrmWmsReceiptNew::SourceKind() const {
  const int index = FSource->currentIndex();
  // With no combo item selected, the index is -1, and the supplier order is assumed.
  return index >= 0 && index < FKinds.size() ? FKinds[index] : wrsSupplierOrder;
}

void TfrmWmsReceiptNew::SelectSource(TWmsReceiptSourceKind AKind) {
  const int index = FKinds.indexOf(AKind);
  // A kind not offered, such as the invoice without a purchase source, leaves the combo unchanged.
  if (index >= 0) FSource->setCurrentIndex(index);
}

QString TfrmWmsReceiptNew::OpenReceiptNumber(TWmsTaskSource ASource, int32_t ASourceId) const {
  // Returns the number of the first open receipt task built from this source document, or an empty
  // text when there is none.
  for (const TWmsTask& task : FOpenReceipts)
    if (task.Source == ASource && task.SourceId == ASourceId) return WmsTaskNumber(task);
  return {};
}

void TfrmWmsReceiptNew::LoadList() {
  const TWmsReceiptSourceKind kind = SourceKind();
  // Both lists are cleared, so only the chosen source has rows. The other list stays empty and
  // SelectedIndex counts against the right one.
  FOrders.clear();
  FPurchases.clear();
  TWmsTaskFilter filter;
  // Only open receipt tasks are kept; FillList and CreateTask use them to mark or refuse documents
  // already being received.
  OpenWmsTaskFilter(filter);
  filter.Kinds = {wtkReceipt};
  FOpenReceipts = FTasks->GetTasks(FCompany.Id, filter);
  if (kind == wrsSupplierOrder) FOrders = FTasks->Orders().OpenOrders(FCompany.Id, sokSupplier);
  if (kind == wrsPurchaseInvoice) LoadPurchases();

  // Dates appear only for invoices, and the list only for orders and invoices. The supplier fields
  // appear only for a delivery without a document.
  SetControlVisible(FDatesPanel, kind == wrsPurchaseInvoice);
  SetControlVisible(FListPanel, kind == wrsSupplierOrder || kind == wrsPurchaseInvoice);
  SetControlVisible(FPartyGroup, kind == wrsDelivery);
  FInfo->SetText(InfoText(kind));
  FillList();
}

void TfrmWmsReceiptNew::LoadPurchases() {
  TProductRepository& products = FTasks->Wms().Products();
  // The catalogue holds goods only, so invoice lines are matched against goods alone.
  const TProducts catalogue = products.GetProducts(FCompany.Id, MakeProductFilter({pkGoods}, false));
  const TAppDateRange range = FDates->Range();
  TStockPurchases invoices;
  try {
    // An open end of the range is closed at FToday.
    invoices = FPurchaseSource->GetPurchases(range.DateFrom, range.DateTo.isValid() ? range.DateTo : FToday);
  } catch (const std::exception& E) {
    // Whatever the host raises is its reason; the list stays empty.
    SetStatus(QString::fromUtf8("Nie można wczytać faktur zakupu: ") + QString::fromUtf8(E.what()), true);
    // FPurchases was cleared in LoadList, so a failed read shows an empty list.
    return;
  }
  // The index is built once and reused for every invoice.
  const TStockPurchaseProductIndex index(catalogue);
  for (const TStockPurchase& invoice : invoices) {
    // Each invoice is copied, so matching and the fields set below change only the copy kept in
    // FPurchases.
    TStockPurchase purchase = invoice;
    MatchStockPurchaseProducts(purchase, catalogue, index);
    TStockDocument document;
    // A stock document already made from this invoice marks it as received; FillList and
    // CreateTask test DocumentId for that.
    if (products.FindSourceDocument(FCompany.Id, ssPurchaseInvoice, purchase.Id, document)) {
      purchase.DocumentId = document.Id;
      purchase.DocumentNumber = StockDocumentNumber(document);
    }
    // The delivery links are rebuilt from the delivery receipts tied to this invoice, replacing
    // whatever the host filled in.
    purchase.DeliveryIds.clear();
    QStringList numbers;
    for (const TStockDocument& delivery : products.GetDeliveryReceipts(FCompany.Id, false, purchase.Id)) {
      purchase.DeliveryIds << delivery.Id;
      numbers << StockDocumentNumber(delivery);
    }
    purchase.DeliveryNumbers = numbers.join(QStringLiteral(", "));
    AddStockPurchase(FPurchases, purchase);
  }
}

void TfrmWmsReceiptNew::FillList() {
  QList<TRow> rows;
  if (SourceKind() == wrsPurchaseInvoice) {
    for (const TStockPurchase& purchase : FPurchases) {
      TRow row;
      row.No = static_cast<int>(rows.size()) + 1;
      row.Number = purchase.Number;
      row.Date = purchase.Date.date();
      row.Supplier = purchase.Supplier;
      row.TaxId = purchase.SupplierTaxId;
      row.Lines = CountStockPurchaseLines(purchase.Lines);
      row.Quantity = PurchaseMatchedQuantity(purchase);
      const int matched = CountMatchedStockPurchaseLines(purchase.Lines);
      const QString open = OpenReceiptNumber(wtoPurchaseInvoice, purchase.Id);
      // The first condition that holds wins, in the same order as the refusals in CreateTask. A
      // partly matched invoice only gets a note, for example 5 lines with 3 matched gives "bez
      // towaru: 2 poz.", and CreateTask still accepts it.
      if (purchase.DocumentId != 0)
        row.Notes = QString::fromUtf8("przyjęta: ") + purchase.DocumentNumber;
      else if (!open.isEmpty())
        row.Notes = QString::fromUtf8("w przyjęciu ") + open;
      else if (StockPurchaseHasDeliveries(purchase))
        row.Notes = QString::fromUtf8("dołączona do PZ z dostawy: ") + purchase.DeliveryNumbers;
      else if (matched == 0)
        row.Notes = QString::fromUtf8("pozycje bez towarów z kartoteki");
      else if (matched < row.Lines)
        row.Notes = Format(QStringLiteral("bez towaru: %d poz."), row.Lines - matched);
      rows << row;
    }
  } else {
    for (const TStockOrder& order : FOrders) {
      TRow row;
      row.No = static_cast<int>(rows.size()) + 1;
      row.Number = StockOrderNumber(order);
      row.Date = order.Date;
      row.DueDate = order.DueDate;
      row.Supplier = order.Party.Name;
      row.TaxId = order.Party.TaxId;
      // As in picking, only goods lines with a positive remaining quantity add to "Pozycje" and
      // "Do przyjęcia".
      for (const TStockOrderLine& line : order.Lines) {
        if (line.ProductKind != pkGoods) continue;
        const Currency remaining = StockOrderLineRemaining(line);
        if (remaining.Sign() <= 0) continue;
        ++row.Lines;
        row.Quantity += remaining;
      }
      const QString open = OpenReceiptNumber(wtoSupplierOrder, order.Id);
      // The supplier's reference is shown unless an open receipt already uses the order.
      row.Notes = open.isEmpty() ? order.PartyReference : QString::fromUtf8("w przyjęciu ") + open;
      rows << row;
    }
  }
  FColumns->Fill(FView, rows);
  // Focuses the first row, whose key is 1, so an unchanged selection creates from it.
  if (!rows.isEmpty()) LocateGridKey(FView, 1, colNo);
}

int TfrmWmsReceiptNew::SelectedIndex() const {
  const qint64 number = FocusedGridKey(FView, colNo);
  const qsizetype count = SourceKind() == wrsPurchaseInvoice ? FPurchases.size() : FOrders.size();
  // A focused key outside 1..count, or no focus, gives -1, which CreateTask refuses for orders and
  // invoices.
  return number >= 1 && number <= count ? static_cast<int>(number - 1) : -1;
}

bool TfrmWmsReceiptNew::CreateTask() {
  if (!CanAddWmsTasks(FAccess)) {
    SetStatus(QString::fromUtf8(KRightText), true);
    return false;
  }
  TWmsReceiptRequest request = DefaultReceiptRequest();
  request.WarehouseId = FWarehouseId;
  request.DeliveryNumber = FDeliveryNumber->text().trimmed();
  request.Description = FDescription->text().trimmed();
  // The due date is sent as the start of that day, or as a null date when none is set.
  request.DueDate = FDueDate->Date().isValid() ? FDueDate->Date().startOfDay() : QDateTime();
  request.Priority = FUrgent->isChecked() ? WmsTaskPriorityUrgent : WmsTaskPriorityNormal;
  const int index = SelectedIndex();
  switch (SourceKind()) {
  case wrsSupplierOrder:
    if (index < 0) {
      SetStatus(QString::fromUtf8("Zaznacz zamówienie do dostawcy (ZD) na liście."), true);
      return false;
    }
    request.OrderId = FOrders[index].Id;
    break;
  case wrsPurchaseInvoice: {
    if (index < 0) {
      SetStatus(QString::fromUtf8("Zaznacz fakturę zakupu na liście."), true);
      return false;
    }
    const TStockPurchase& purchase = FPurchases[index];
    const QString open = OpenReceiptNumber(wtoPurchaseInvoice, purchase.Id);
    QString refusal;
    // A received invoice, one in an open receipt, one tied to a delivery receipt, or one with no
    // matched line is refused with its number in the message.
    if (purchase.DocumentId != 0)
      refusal = Format(QString::fromUtf8("Faktura %s jest już przyjęta (%s)."), purchase.Number, purchase.DocumentNumber);
    else if (!open.isEmpty())
      refusal = Format(QString::fromUtf8("Faktura %s jest w otwartym przyjęciu %s."), purchase.Number, open);
    else if (StockPurchaseHasDeliveries(purchase))
      refusal = Format(QString::fromUtf8("Faktura %s jest dołączona do PZ z dostawy %s."), purchase.Number,
                       purchase.DeliveryNumbers);
    else if (CountMatchedStockPurchaseLines(purchase.Lines) == 0)
      refusal = Format(QString::fromUtf8("Pozycje faktury %s nie mają towarów z kartoteki - przypisz je w oknie "
                                         "„Przyjęcie z zakupu”."),
                       purchase.Number);
    if (!refusal.isEmpty()) {
      SetStatus(refusal, true);
      return false;
    }
    request.Purchase = purchase;
    break;
  }
  case wrsDelivery:
    // The party is reset before the name and tax id are set from the fields; only the name is
    // required, and focus moves to it when it is missing.
    request.Party = TStockParty();
    request.Party.Name = FPartyName->text().trimmed();
    request.Party.TaxId = FPartyTaxId->text().trimmed();
    if (request.Party.Name.isEmpty()) {
      SetStatus(QString::fromUtf8("Podaj dostawcę przyjęcia z dostawy (PZ bez faktury)."), true);
      FocusControl(FPartyName);
      return false;
    }
    break;
  // An internal receipt needs nothing beyond the common fields above.
  case wrsInternal:
    break;
  }
  TWmsTask task;
  const bool created = WmsRunCommand([this](const QString& AText, bool AIsError) { SetStatus(AText, AIsError); },
                                     [&] { task = FTasks->CreateReceipt(FCompany.Id, request, FAccess.UserName); });
  if (!created) return false;
  // FTask is set only after success, so it keeps Id 0 after a failure and Execute returns false.
  FTask = task;
  return true;
}
