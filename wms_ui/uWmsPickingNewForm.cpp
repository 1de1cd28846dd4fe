/*
 * Builds a dialog that lists the company's open customer orders with check marks and gathers the
 * checked ones into one WMS picking task. Grid row i always shows FOrders[i], and the check list
 * uses the same index, so CheckedIds, SetChecked and CheckAll can all work by row number. Every
 * change to a check mark refreshes the summary line. CreateTask checks the access right and that
 * at least one order is checked, then asks the task repository to create the picking. When "Pilne"
 * is ticked, it then raises the priority with a second call.
 */
#include "wms_ui/uWmsPickingNewForm.h"

#include "common/uFormat.h"
#include "stock/uStockOrderRepository.h"
#include "ui/uAppCheckList.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "wms_tasks/uWmsTaskRepository.h"
#include "wms_ui/uWmsUi.h"

#include <QCheckBox>
#include <QPushButton>

// The repository is checked in the initializer list, so a missing one raises before any control is
// built. The warehouse id is kept as given and is only passed on to CreatePicking.
TfrmWmsPickingNew::TfrmWmsPickingNew(QWidget* AOwner, TWmsTaskRepository* ATasks, const TCompany& ACompany,
                                     const TWmsAccess& AAccess, int32_t AWarehouseId)
    : TAppCodeForm(AOwner, QStringLiteral("Nowa kompletacja WMS"), WmsFirmLine(ACompany)),
      FTasks(WmsRequire(ATasks, QString::fromUtf8("Kompletacja WMS wymaga repozytorium zadań."))), FCompany(ACompany),
      FAccess(AAccess), FWarehouseId(AWarehouseId) {
  setObjectName(QStringLiteral("frmWmsPickingNew"));
  TAppLayoutGroup* top = AddPanel(Body(), ldHorizontal);
  top->setObjectName(QStringLiteral("grpCommands"));
  top->SetWrapItems(true);
  // Both buttons go through CheckAll, which walks every loaded row by index, so rows the search
  // has hidden are checked or unchecked as well.
  FCheckAllButton = AddButton(top, QStringLiteral("Zaznacz wszystkie"), aiOkAll, [this] { CheckAll(true); }, 0);
  FCheckAllButton->setObjectName(QStringLiteral("btnCheckAll"));
  FUncheckButton = AddButton(top, QStringLiteral("Odznacz"), aiNo, [this] { CheckAll(false); }, 0);
  FUncheckButton->setObjectName(QStringLiteral("btnUncheck"));
  FUrgent = AddCheck(top, QStringLiteral("Pilne"));
  FUrgent->setObjectName(QStringLiteral("chkUrgent"));
  FSearch = new TAppGridSearch(this, top, {}, 200);
  // On a line of its own: in the row it had room for a few words only.
  FSummary = AddSummaryLabel(Body());
  FSummary->setObjectName(QStringLiteral("lblSummary"));

  AddGrid(Body(), FView, 260)->setObjectName(QStringLiteral("grdOrders"));
  FView->setObjectName(QStringLiteral("tvOrders"));
  FView->setToolTip(QString::fromUtf8("Otwarte zamówienia od klientów (ZK) - zaznacz zamówienia do jednej kompletacji"));
  // Configure takes columns 0 and 1, so the columns below must be added in the enum's order:
  // colDate is 2, up to colValue, which is 7.
  TAppCheckList::Configure(FView, QStringLiteral("Numer"));
  AddGridDateColumn(FView, QStringLiteral("Data"), 85);
  AddGridDateColumn(FView, QStringLiteral("Termin"), 85);
  AddGridColumn(FView, QStringLiteral("Klient"), gvString, 240, false);
  AddGridColumn(FView, QStringLiteral("Pozycje"), gvInteger, 60, false);
  SetGridColumnFormat(AddGridColumn(FView, QString::fromUtf8("Do wydania"), gvCurrency, 95, false),
                      QString::fromLatin1(WmsQuantityFormat));
  SetGridColumnFormat(AddGridColumn(FView, QString::fromUtf8("Wartość"), gvCurrency, 100, false),
                      QStringLiteral(",0.00"));
  FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Covers clicks on the check marks themselves; SetChecked and CheckAll refresh the summary on
  // their own.
  TAppCheckList::SetOnChange(FView, [this](int, bool) { UpdateSummary(); });
  FSearch->AddView(FView);

  AddLabel(Body(),
           QString::fromUtf8("Towar zbierany z lokalizacji według ścieżki zbiórki (partie z najkrótszą datą ważności); "
                             "braki w lokalizacjach - pozycje „brak”. Po zakończeniu - WZ do zamówień (z partiami)."),
           true)
      ->setObjectName(QStringLiteral("lblInfo"));

  // A refused or failed CreateTask resets the modal result to mrNone, so the dialog stays open
  // with the reason shown in the status line. Only success closes it with mrOk.
  FCreateButton = AddFooterButton(QString::fromUtf8("Utwórz kompletację"), aiOk, [this] {
    if (!CreateTask()) SetModalResult(mrNone);
  }, mrOk);
  FCreateButton->setObjectName(QStringLiteral("btnCreate"));
  AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel)->setObjectName(QStringLiteral("btnCancel"));

  // Shown only as a notice when the dialog opens; CreateTask checks the same right again and
  // refuses.
  if (!CanAddWmsTasks(FAccess))
    SetStatus(QString::fromUtf8("Zadania wymagają prawa „Magazyn WMS - stany w lokalizacjach, przesunięcia, zadania”."),
              false);
  resize(TAppFont::Px(this, 900), TAppFont::Px(this, 520));
  TAppScale::ScaleForm(this);
  LoadOrders();
}

TfrmWmsPickingNew::~TfrmWmsPickingNew() = default;

bool TfrmWmsPickingNew::Execute(TWmsTaskRepository* ATasks, const TCompany& ACompany, const TWmsAccess& AAccess,
                                int32_t AWarehouseId, TWmsTask& ATask) {
  // ATask is cleared first, so a cancelled or failed run leaves it empty.
  ATask = TWmsTask();
  TAppSetup::Initialize();
  TfrmWmsPickingNew form(nullptr, ATasks, ACompany, AAccess, AWarehouseId);
  // Closing with mrOk counts only when a task was really created, that is, when it has a nonzero
  // id.
  if (TAppModal::Execute(form) != mrOk || form.Task().Id == 0) return false;
  ATask = form.Task();
  return true;
}

QWidget* TfrmWmsPickingNew::InitialControl() { return FView; }

void TfrmWmsPickingNew::LoadOrders() {
  // The list is replaced as a whole, and SetItems rebuilds the check rows to match it one for one.
  FOrders = FTasks->Orders().OpenOrders(FCompany.Id, sokCustomer);
  QStringList numbers;
  for (const TStockOrder& order : FOrders) numbers << StockOrderNumber(order);
  TAppCheckList::SetItems(FView, numbers);
  FView->BeginUpdate();
  for (int row = 0; row < FOrders.size(); ++row) {
    const TStockOrder& order = FOrders[row];
    int lines = 0;
    Currency remaining;
    // Only goods lines with something still to issue count. For example, goods lines with 5, 0 and
    // -1 remaining plus a service line give "Pozycje" 1 and "Do wydania" 5.
    for (const TStockOrderLine& line : order.Lines) {
      if (line.ProductKind != pkGoods) continue;
      const Currency left = StockOrderLineRemaining(line);
      if (left.Sign() <= 0) continue;
      ++lines;
      remaining += left;
    }
    // An invalid date leaves the cell empty rather than showing a date.
    SetGridValue(FView, row, colDate, order.Date.isValid() ? QVariant(order.Date.startOfDay()) : QVariant());
    SetGridValue(FView, row, colDueDate, order.DueDate.isValid() ? QVariant(order.DueDate.startOfDay()) : QVariant());
    SetGridValue(FView, row, colCustomer, order.Party.Name);
    SetGridValue(FView, row, colLines, lines);
    FView->Data()->SetMoney(row, colQuantity, remaining);
    FView->Data()->SetMoney(row, colValue, StockOrderValue(order));
  }
  FView->EndUpdate();
  UpdateSummary();
}

void TfrmWmsPickingNew::UpdateSummary() {
  // The first count is the number of loaded orders, the second the number checked, hidden rows
  // included, for example "Zamówień: 12, zaznaczonych: 3.". The tooltip repeats the text for when
  // the label is cut short.
  const QString text = Format(QStringLiteral("Zamówień: %d, zaznaczonych: %d."), static_cast<int>(FOrders.size()),
                              static_cast<int>(CheckedIds().size()));
  FSummary->SetText(text);
  FSummary->setToolTip(text);
}

void TfrmWmsPickingNew::SetChecked(int AIndex, bool AValue) {
  TAppCheckList::SetChecked(FView, AIndex, AValue);
  UpdateSummary();
}

void TfrmWmsPickingNew::CheckAll(bool AValue) {
  for (int row = 0; row < FOrders.size(); ++row) TAppCheckList::SetChecked(FView, row, AValue);
  UpdateSummary();
}

QList<int32_t> TfrmWmsPickingNew::CheckedIds() const {
  QList<int32_t> ids;
  // The ids follow row order, which is FOrders order.
  for (int row = 0; row < FOrders.size(); ++row)
    if (TAppCheckList::IsChecked(FView, row)) ids << FOrders[row].Id;
  return ids;
}

bool TfrmWmsPickingNew::CreateTask() {
  if (!CanAddWmsTasks(FAccess)) {
    SetStatus(QString::fromUtf8("Zadania wymagają prawa „Magazyn WMS - stany w lokalizacjach, przesunięcia, zadania”."),
              true);
    return false;
  }
  const QList<int32_t> ids = CheckedIds();
  if (ids.isEmpty()) {
    SetStatus(QString::fromUtf8("Zaznacz co najmniej jedno zamówienie od klienta (ZK)."), true);
    return false;
  }
  // Adapts SetStatus to the callback that WmsRunCommand takes; a false result from it ends
  // CreateTask with false.
  const auto status = [this](const QString& AText, bool AIsError) { SetStatus(AText, AIsError); };
  if (!WmsRunCommand(status, [&] { FTask = FTasks->CreatePicking(FCompany.Id, FWarehouseId, ids, FAccess.UserName); }))
    return false;
  // The priority is set by a separate call only after the task exists. If that call fails, FTask
  // still holds the created task, but false keeps the dialog open. FTask.Priority is updated only
  // once SetPriority has returned.
  if (FUrgent->isChecked() && !WmsRunCommand(status, [&] {
        FTasks->SetPriority(FTask.Id, WmsTaskPriorityUrgent, FAccess.UserName);
        FTask.Priority = WmsTaskPriorityUrgent;
      }))
    return false;
  return true;
}
