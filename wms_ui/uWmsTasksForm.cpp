/*
 * Runs the office-side WMS task monitor for one warehouse of the firm: a tab of tasks filtered by
 * warehouse, date, kind and state, and a tab of documents whose quantities are not yet covered by
 * location moves. The constructor builds commands, filters and grids with FLoading set, so no
 * handler reloads mid-build, then loads both lists once. Each command that writes goes through the
 * task repository, then calls LoadTasks with the id to refocus, which refetches tasks and gaps
 * together and refills both grids. Opening, creating, confirming and printing go through
 * replaceable function members set to dialogs by default.
 */
#include "wms_ui/uWmsTasksForm.h"

#include "common/uFormat.h"
#include "stock/uProductError.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uPrintReport.h"
#include "wms/uWmsRepository.h"
#include "wms_tasks/uWmsTaskRepository.h"
#include "wms_tasks/uWmsTaskService.h"
#include "wms_ui/uWmsPickingNewForm.h"
#include "wms_ui/uWmsReceiptNewForm.h"
#include "wms_ui/uWmsTaskForm.h"
#include "wms_ui/uWmsTaskPrints.h"
#include "wms_ui/uWmsUi.h"

#include <QPushButton>
#include <QTabWidget>

namespace {

const char* const KTitle = "Zadania WMS";

// Lists fetched for the grid may carry no loaded lines. In that case the stored LineCount is used;
// otherwise the size of Lines is used.
int TaskLineCount(const TWmsTask& ATask) {
  return ATask.Lines.isEmpty() ? ATask.LineCount : static_cast<int>(ATask.Lines.size());
}

} // namespace

// One row of the gap grid: its 1-based number and the gap.
struct TfrmWmsTasks::TGapRow {
  // The 1-based position in FGaps, used as the gap grid key; SelectedGap turns it back into an
  // index.
  int No = 0;
  // Points into FGaps, so it is only usable until the next LoadTasks reassigns FGaps; FillGaps
  // rebuilds the rows right after.
  const TWmsDocumentGap* Gap = nullptr;
};

// FTasks is checked by WmsRequire before FService is built on the same repository. An invalid
// AToday falls back to the current date, which the date filter and the receipt dialog then use.
TfrmWmsTasks::TfrmWmsTasks(QWidget* AOwner, TWmsTaskRepository* ATasks, const TCompany& ACompany,
                           const TWmsAccess& AAccess, int32_t AUserId, TStockPurchaseSourcePtr APurchaseSource,
                           const QDate& AToday)
    : TAppCodeForm(AOwner, QString::fromUtf8(KTitle), WmsFirmLine(ACompany)),
      FTasks(WmsRequire(ATasks, QString::fromUtf8("Monitor zadań WMS wymaga repozytorium zadań."))),
      FService(std::make_unique<TWmsTaskService>(ATasks)), FCompany(ACompany), FAccess(AAccess), FUserId(AUserId),
      FPurchaseSource(std::move(APurchaseSource)), FToday(AToday.isValid() ? AToday : QDate::currentDate()) {
  setObjectName(QStringLiteral("frmWmsTasks"));
  // Default collaborators; each can be swapped through its setter. They capture this and read the
  // form's members at call time.
  FViewer = [this](int32_t ATaskId) { return TfrmWmsTask::Execute(FService.get(), FCompany, FAccess, ATaskId, FUserId); };
  FReceiptCreator = [this](int32_t AWarehouseId, TWmsTask& ATask) {
    return TfrmWmsReceiptNew::Execute(FTasks, FCompany, FAccess, FPurchaseSource, AWarehouseId, ATask, FToday);
  };
  FPickingCreator = [this](int32_t AWarehouseId, TWmsTask& ATask) {
    return TfrmWmsPickingNew::Execute(FTasks, FCompany, FAccess, AWarehouseId, ATask);
  };
  FConfirm = [](const QString& AMessage) {
    return TAppDialog::Confirm(AMessage, QString::fromUtf8(KTitle), false, QStringLiteral("Anuluj zadanie"));
  };
  FPrintProc = [](const TPrintDocument& ADocument) { TPrintReport::ShowDocument(ADocument); };

  // Stays true through the build and the initial TabChanged, so WarehouseChanged and
  // FilterChanged, which check it, start no reload; the single load comes after it is cleared.
  FLoading = true;
  BuildCommands();
  BuildFilters();
  BuildGrids();
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));
  // Applies the tab-dependent button visibility once for the initial tab.
  TabChanged();
  if (!CanAddWmsTasks(FAccess))
    SetStatus(WmsReadOnlyText(
                  QString::fromUtf8("zadania wymagają prawa „Magazyn WMS - stany w lokalizacjach, przesunięcia, zadania”.")),
              false);
  FLoading = false;
  resize(TAppFont::Px(this, 1200), TAppFont::Px(this, 640));
  TAppScale::ScaleForm(this);
  // Initial load with 0, so focus falls to the first task row, if any.
  LoadTasks(0);
}

TfrmWmsTasks::~TfrmWmsTasks() = default;

// Passes an invalid date so the constructor takes the current date.
void TfrmWmsTasks::Execute(TWmsTaskRepository* ATasks, const TCompany& ACompany, const TWmsAccess& AAccess,
                           int32_t AUserId, TStockPurchaseSourcePtr APurchaseSource) {
  TAppSetup::Initialize();
  TfrmWmsTasks form(nullptr, ATasks, ACompany, AAccess, AUserId, std::move(APurchaseSource), QDate());
  TAppModal::Execute(form);
}

QWidget* TfrmWmsTasks::InitialControl() { return FView; }

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmWmsTasks::BuildCommands() {
  // Creates every command button in one row. Visibility per tab comes from TabChanged and enabled
  // state from UpdateButtons.
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  auto add = [&](const char* AName, const QString& ACaption, TAppIcon AIcon, const QString& AHint,
                 std::function<void()> AOnClick) {
    return TAppCommandRow::AddCommand(this, row, QString::fromLatin1(AName), ACaption, AIcon, AHint,
                                      std::move(AOnClick));
  };
  FReceiptButton = add("btnReceipt", QString::fromUtf8("Przyjęcie..."), aiAdd, {}, [this] { NewReceipt(); });
  FPickingButton = add("btnPicking", QStringLiteral("Kompletacja z ZK..."), aiAdd, {}, [this] { NewPicking(); });
  FReplenishButton =
      add("btnReplenish", QString::fromUtf8("Uzupełnij lokalizacje"), aiNext,
          QString::fromUtf8("Zadanie uzupełnienia lokalizacji stałych poniżej stanu minimalnego (do maksimum)"),
          [this] { Replenish(); });
  FOpenButton = add("btnOpen", QString::fromUtf8("Otwórz"), aiEdit, {}, [this] { OpenSelected(); });
  FAssignButton = add("btnAssign", QStringLiteral("Przydziel mnie"), aiOk, {}, [this] { AssignSelected(true); });
  FReleaseButton = add("btnRelease", QStringLiteral("Zwolnij"), aiNo, {}, [this] { AssignSelected(false); });
  FPriorityButton = add("btnPriority", QStringLiteral("Pilne / zwykłe"), aiWarning, {}, [this] { TogglePriority(); });
  FPauseButton = add("btnPause", QString::fromUtf8("Wstrzymaj / wznów"), aiNo, {}, [this] { TogglePause(); });
  FCancelButton = add("btnCancelTask", QStringLiteral("Anuluj zadanie"), aiDelete, {}, [this] { CancelSelected(); });
  FPrintButton = add("btnPrint", QStringLiteral("Drukuj"), aiPrint, {}, [this] { PrintSelected(); });
  // Put-away and collect both run TaskForSelectedGap, which picks the task kind from the sign of
  // the selected gap, not from the button pressed.
  FPutAwayButton = add("btnPutAway", QStringLiteral("Zadanie rozlokowania"), aiAdd, {}, [this] { TaskForSelectedGap(); });
  FCollectButton = add("btnCollect", QString::fromUtf8("Zadanie zbiórki"), aiMinus, {}, [this] { TaskForSelectedGap(); });
  FRefreshButton = add("btnRefresh", QString::fromUtf8("Odśwież"), aiRefresh, {}, [this] { LoadTasks(0); });
  // Tools shown only on the tasks tab; put-away and collect are the gap-tab pair, and refresh is
  // in neither, so it stays visible on both tabs.
  FTaskTools = {FReceiptButton, FPickingButton, FReplenishButton, FOpenButton, FAssignButton,
                FReleaseButton, FPriorityButton,  FPauseButton,     FCancelButton, FPrintButton};
}

void TfrmWmsTasks::BuildFilters() {
  TAppLayoutGroup* row = TAppDateRangeFilter::AddPanel(Body());
  row->setObjectName(QStringLiteral("grpFilters"));
  row->SetWrapItems(true);
  TWmsRepository& wms = FTasks->Wms();
  // Only warehouses with WMS enabled are offered. If none is, the main warehouse is used, so
  // FWarehouses always has a first element below.
  for (const TWarehouse& warehouse : wms.GetWarehouses(FCompany.Id))
    if (wms.IsEnabled(FCompany.Id, warehouse.Id)) FWarehouses << warehouse;
  if (FWarehouses.isEmpty()) FWarehouses << MainWarehouse(FCompany.Id);
  QStringList captions;
  for (const TWarehouse& warehouse : FWarehouses) captions << WarehouseCaption(warehouse);
  FWarehouse = AddCombo(row, QStringLiteral("Magazyn:"), captions, 220);
  FWarehouse->setObjectName(QStringLiteral("cbWarehouse"));
  FWarehouse->setCurrentIndex(0);
  // Set directly, since the combo's change signal is only connected further down.
  FWarehouseId = FWarehouses.first().Id;
  // With one warehouse there is nothing to choose, so the combo is hidden.
  SetControlVisible(FWarehouse, FWarehouses.size() >= 2);

  FDates = new TAppDateRangeFilter(this, row, QStringLiteral("Data zadania:"), drpThisMonth, {}, FToday);
  // Item 0 means every kind; item k stands for kind k-1, as CurrentFilter maps it back.
  FKind = AddCombo(row, QStringLiteral("Rodzaj:"), QStringList{QStringLiteral("Wszystkie")} + WmsTaskKindTexts(), 140);
  FKind->setObjectName(QStringLiteral("cbKind"));
  FKind->setCurrentIndex(kindAll);
  FState = AddCombo(row, QStringLiteral("Stan:"),
                    {QStringLiteral("Otwarte"), QStringLiteral("Wszystkie"), QString::fromUtf8("Zakończone"),
                     QStringLiteral("Anulowane")},
                    120);
  FState->setObjectName(QStringLiteral("cbState"));
  FState->setCurrentIndex(stateOpen);
  FSearch = new TAppGridSearch(this, row, {}, 200);
  // On a line of its own: beside the filters it had room for a few words only.
  FSummary = AddSummaryLabel(Body());
  FSummary->setObjectName(QStringLiteral("lblSummary"));

  // Connected after the initial indexes are set, so those settings fire no handler.
  connect(FWarehouse, &QComboBox::currentIndexChanged, this, [this] { WarehouseChanged(); });
  connect(FDates, &TAppDateRangeFilter::Changed, this, [this] { FilterChanged(); });
  for (TAppComboBox* combo : {FKind, FState})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { FilterChanged(); });
}

void TfrmWmsTasks::BuildGrids() {
  // Two tabs: the task grid and the gap grid, each with its own column set.
  FTabs = AddGroup(Body(), QString(), ldTabbed);
  FTabs->setObjectName(QStringLiteral("grpTabs"));
  FTabs->SetAlignVert(avClient);
  TAppLayoutGroup* tasksTab = AddGroup(FTabs, QStringLiteral("Zadania"), ldVertical);
  tasksTab->setObjectName(QStringLiteral("tabTasks"));
  TAppLayoutGroup* gapsTab = AddGroup(FTabs, QStringLiteral("Dokumenty do rozlokowania i zebrania"), ldVertical);
  gapsTab->setObjectName(QStringLiteral("tabGaps"));

  AddGrid(tasksTab, FView, 300)->setObjectName(QStringLiteral("grdTasks"));
  FView->setObjectName(QStringLiteral("tvTasks"));
  FView->setToolTip(QString::fromUtf8("Zadania magazynu - dwuklik albo Enter otwiera zadanie"));
  using TCell = TAppGridCell;
  using TTask = TWmsTask;
  const QString quantity = QString::fromLatin1(WmsQuantityFormat);
  // colId is the key column read by FocusedGridKey and LocateGridKey to keep the focus across
  // reloads.
  FColumns = std::make_unique<TAppGridColumns<TTask>>();
  (*FColumns)
      .Add(colId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                   .Write = [](const TTask& T, TCell& C) { C.Integer(T.Id); }})
      .Add(colNumber, {.Caption = QStringLiteral("Numer"), .Width = 100,
                       .Write = [](const TTask& T, TCell& C) { C.Text(WmsTaskNumber(T)); }})
      .Add(colKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 110,
                     .Write = [](const TTask& T, TCell& C) { C.Text(WmsTaskKindText(T.Kind)); }})
      .Add(colDate, {.Caption = QStringLiteral("Data"), .Width = 120, .Kind = gckDateTime,
                     .Write = [](const TTask& T, TCell& C) { C.DateTime(T.Date); }})
      .Add(colDueDate, {.Caption = QStringLiteral("Termin"), .Width = 85, .Kind = gckDate,
                        .Write = [](const TTask& T, TCell& C) { C.Date(T.DueDate.date()); }})
      .Add(colState, {.Caption = QStringLiteral("Stan"), .Width = 100,
                      .Write = [](const TTask& T, TCell& C) { C.Text(WmsTaskStateText(T.State)); }})
      .Add(colPriority, {.Caption = QStringLiteral("Priorytet"), .Width = 70,
                         .Write = [](const TTask& T, TCell& C) { C.Text(WmsTaskPriorityText(T.Priority)); }})
      .Add(colAssigned, {.Caption = QStringLiteral("Przydzielone"), .Width = 130,
                         .Write = [](const TTask& T, TCell& C) { C.Text(T.AssignedUser); }})
      .Add(colSource, {.Caption = QString::fromUtf8("Źródło"), .Width = 140,
                       .Write = [](const TTask& T, TCell& C) { C.Text(T.SourceNumber); }})
      .Add(colParty, {.Caption = QStringLiteral("Kontrahent"), .Width = 180,
                      .Write = [](const TTask& T, TCell& C) { C.Text(T.Party.Name); }})
      .Add(colLines, {.Caption = QStringLiteral("Pozycje"), .Type = gvInteger, .Width = 60,
                      .Write = [](const TTask& T, TCell& C) { C.Integer(T.LineCount); }})
      .Add(colPlanned, {.Caption = QStringLiteral("Plan"), .Type = gvCurrency, .Width = 80, .Format = quantity,
                        .Write = [](const TTask& T, TCell& C) { C.Money(T.PlannedTotal); }})
      .Add(colDone, {.Caption = QStringLiteral("Wykonano"), .Type = gvCurrency, .Width = 85, .Format = quantity,
                     .Write = [](const TTask& T, TCell& C) { C.Money(T.DoneTotal); }})
      .Add(colProgress, {.Caption = QString::fromUtf8("Postęp %"), .Type = gvInteger, .Width = 70,
                         .Write = [](const TTask& T, TCell& C) { C.Integer(WmsTaskProgress(T)); }})
      .Add(colDocument, {.Caption = QStringLiteral("Dokument"), .Width = 110,
                         .Write = [](const TTask& T, TCell& C) { C.Text(T.DocumentNumber); }});
  FColumns->Build(FView);
  FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Ignored while FLoading, since FillTasks moves the focus itself and calls UpdateButtons once it
  // is done.
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateButtons();
  });
  OpenGridRowsWith(FView, [this] { OpenSelected(); });

  AddGrid(gapsTab, FGapsView, 300)->setObjectName(QStringLiteral("grdGaps"));
  FGapsView->setObjectName(QStringLiteral("tvGaps"));
  FGapsView->setToolTip(QString::fromUtf8("Dokumenty magazynowe spoza WMS (np. WZ z faktury, PZ z faktury) bez ruchów w "
                                          "lokalizacjach"));
  using TGap = TGapRow;
  // Gap rows are keyed by their position, gcNo, which SelectedGap maps back into FGaps.
  FGapColumns = std::make_unique<TAppGridColumns<TGap>>();
  (*FGapColumns)
      .Add(gcNo, {.Caption = QStringLiteral("Nr"), .Kind = gckKey,
                  .Write = [](const TGap& G, TCell& C) { C.Integer(G.No); }})
      .Add(gcDocument, {.Caption = QStringLiteral("Dokument"), .Width = 120,
                        .Write = [](const TGap& G, TCell& C) { C.Text(G.Gap->DocumentNumber); }})
      .Add(gcKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 150,
                    .Write = [](const TGap& G, TCell& C) { C.Text(G.Gap->DocumentKind); }})
      .Add(gcDate, {.Caption = QStringLiteral("Data"), .Width = 85, .Kind = gckDate,
                    .Write = [](const TGap& G, TCell& C) { C.Date(G.Gap->DocumentDate.date()); }})
      .Add(gcCode, {.Caption = QStringLiteral("Kod"), .Width = 100,
                    .Write = [](const TGap& G, TCell& C) { C.Text(G.Gap->ProductCode); }})
      .Add(gcName, {.Caption = QStringLiteral("Nazwa"), .Width = 220,
                    .Write = [](const TGap& G, TCell& C) { C.Text(G.Gap->ProductName); }})
      .Add(gcPutAway, {.Caption = QStringLiteral("Do rozlokowania"), .Type = gvCurrency, .Width = 115, .Format = quantity,
                       .Write = [](const TGap& G, TCell& C) {
                         // A positive uncovered quantity goes here. For example, +5 shows 5 here
                         // and leaves "Do zebrania" empty; zero shows in neither column.
                         const Currency uncovered = DocumentGapUncovered(*G.Gap);
                         if (uncovered.Sign() > 0) C.Money(uncovered);
                         else C.Empty();
                       }})
      .Add(gcCollect, {.Caption = QStringLiteral("Do zebrania"), .Type = gvCurrency, .Width = 95, .Format = quantity,
                       .Write = [](const TGap& G, TCell& C) {
                         const Currency uncovered = DocumentGapUncovered(*G.Gap);
                         // A negative uncovered quantity is shown as its absolute value. For
                         // example, -3 shows 3 under "Do zebrania".
                         if (uncovered.Sign() < 0) C.Money(-uncovered);
                         else C.Empty();
                       }})
      .Add(gcUnit, {.Caption = QStringLiteral("J.m."), .Width = 50,
                    .Write = [](const TGap& G, TCell& C) { C.Text(G.Gap->UnitName); }});
  FGapColumns->Build(FGapsView);
  FGapsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // One search box serves both grids.
  FSearch->AddView(FView);
  FSearch->AddView(FGapsView);
  connect(FTabs->Tabs(), &QTabWidget::currentChanged, this, [this] { TabChanged(); });
}

void TfrmWmsTasks::TabChanged() {
  // An index of -1, meaning no current tab, counts as the tasks tab.
  const bool tasks = FTabs->TabIndex() <= 0;
  for (QWidget* tool : FTaskTools) SetControlVisible(tool, tasks);
  SetControlVisible(FPutAwayButton, !tasks);
  SetControlVisible(FCollectButton, !tasks);
}

// ---------------------------------------------------------------------------------------------------------
// Lists

void TfrmWmsTasks::SelectWarehouse(int32_t AWarehouseId) {
  // Changing the index fires currentIndexChanged and so WarehouseChanged and a reload. An id not
  // in FWarehouses, or the already current one, changes nothing.
  for (int i = 0; i < FWarehouses.size(); ++i)
    if (FWarehouses[i].Id == AWarehouseId) {
      if (FWarehouse->currentIndex() != i) FWarehouse->setCurrentIndex(i);
      return;
    }
}

void TfrmWmsTasks::WarehouseChanged() {
  const int index = FWarehouse->currentIndex();
  // Guards against -1 from an emptied combo.
  if (index < 0 || index >= FWarehouses.size()) return;
  FWarehouseId = FWarehouses[index].Id;
  if (!FLoading) LoadTasks(0);
}

void TfrmWmsTasks::FilterChanged() {
  if (!FLoading) LoadTasks(0);
}

// Builds the repository filter from the controls. It always sets the warehouse, and sets the dates
// only when valid.
TWmsTaskFilter TfrmWmsTasks::CurrentFilter() const {
  TWmsTaskFilter filter;
  InitWmsTaskFilter(filter);
  filter.WarehouseId = FWarehouseId;
  const TAppDateRange range = FDates->Range();
  if (range.DateFrom.isValid()) filter.DateFrom = range.DateFrom.startOfDay();
  if (range.DateTo.isValid()) filter.DateTo = range.DateTo.startOfDay();
  const int kind = FKind->currentIndex();
  // Maps combo item k to kind k-1. For example, item 1 gives the first kind; item 0 adds no kind
  // filter.
  if (kind > 0 && kind <= static_cast<int>(wtkCollect) + 1) filter.Kinds = {static_cast<TWmsTaskKind>(kind - 1)};
  switch (FState->currentIndex()) {
  case stateOpen: filter.States = {wtsNew, wtsAssigned, wtsInProgress, wtsPaused}; break;
  case stateDone: filter.States = {wtsDone}; break;
  case stateCancelled: filter.States = {wtsCancelled}; break;
  // stateAll leaves States as InitWmsTaskFilter set them, with no state restriction added here.
  default: break;
  }
  return filter;
}

void TfrmWmsTasks::LoadTasks(int32_t ASelectId) {
  // 0 means keep the currently focused task across the reload.
  if (ASelectId == 0) ASelectId = static_cast<int32_t>(FocusedGridKey(FView, colId));
  FItems = FTasks->GetTasks(FCompany.Id, CurrentFilter());
  // Gaps are fetched in the same reload, so FGaps and the gap rows pointing into it are replaced
  // together.
  FGaps = FTasks->Wms().GetDocumentGaps(FCompany.Id, FWarehouseId);
  FillTasks(ASelectId);
  FillGaps();
}

void TfrmWmsTasks::FillTasks(int32_t ASelectId) {
  // Suppresses the grid's currentChanged handler while rows are refilled and refocused.
  FLoading = true;
  FColumns->Fill(FView, FItems);
  int open = 0, urgent = 0;
  for (const TWmsTask& task : FItems) {
    if (!IsWmsTaskOpen(task)) continue;
    ++open;
    if (task.Priority == WmsTaskPriorityUrgent) ++urgent;
  }
  // Falls back to the first row when no id was asked for or the id is not in the new list, for
  // example after a state filter hides it.
  if (!FItems.isEmpty() && (ASelectId == 0 || !LocateGridKey(FView, ASelectId, colId))) FView->FocusRecord(0);
  FLoading = false;
  // Counts only open tasks for "otwartych" and "pilnych". If WMS is off in the warehouse, a hint
  // replaces the counts.
  const QString summary =
      FTasks->Wms().IsEnabled(FCompany.Id, FWarehouseId)
          ? Format(QString::fromUtf8("Zadań: %d, otwartych: %d, pilnych: %d; dokumentów do rozlokowania lub zebrania: %d."),
                   static_cast<int>(FItems.size()), open, urgent, static_cast<int>(FGaps.size()))
          : QString::fromUtf8("WMS wyłączony w tym magazynie - włącz go w ustawieniach WMS.");
  FSummary->SetText(summary);
  FSummary->setToolTip(summary);
  UpdateButtons();
}

void TfrmWmsTasks::FillGaps() {
  QList<TGapRow> rows;
  rows.reserve(FGaps.size());
  // Each row stores i + 1 and a pointer to FGaps[i]; FGaps is not modified until the next reload.
  for (int i = 0; i < FGaps.size(); ++i) rows.append({i + 1, &FGaps[i]});
  FGapColumns->Fill(FGapsView, rows);
}

int TfrmWmsTasks::SelectedIndex() const {
  const qint64 id = FocusedGridKey(FView, colId);
  // A key of 0 or less counts as no selection.
  return id > 0 ? IndexOfWmsTask(FItems, static_cast<int32_t>(id)) : -1;
}

int TfrmWmsTasks::SelectedGap() const {
  const qint64 number = FocusedGridKey(FGapsView, gcNo);
  // Turns the 1-based key back into an index; anything outside 1..size gives -1.
  return number >= 1 && number <= FGaps.size() ? static_cast<int>(number - 1) : -1;
}

void TfrmWmsTasks::UpdateButtons() {
  const bool add = CanAddWmsTasks(FAccess);
  const bool edit = CanEditWmsTasks(FAccess);
  const bool remove = CanDeleteWmsTasks(FAccess);
  const int selected = SelectedIndex();
  // Assign, release, priority, pause and cancel need a focused task that is still open, plus the
  // matching right.
  const bool open = selected >= 0 && IsWmsTaskOpen(FItems[selected]);
  SetControlEnabled(FReceiptButton, add);
  SetControlEnabled(FPickingButton, add);
  SetControlEnabled(FReplenishButton, add);
  SetControlEnabled(FPutAwayButton, add && !FGaps.isEmpty());
  SetControlEnabled(FCollectButton, add && !FGaps.isEmpty());
  SetControlEnabled(FOpenButton, selected >= 0);
  for (QPushButton* button : {FAssignButton, FReleaseButton, FPriorityButton, FPauseButton})
    SetControlEnabled(button, edit && open);
  SetControlEnabled(FCancelButton, remove && open);
  // Print is always enabled; PrintSelected itself returns false when no task is focused.
  SetControlEnabled(FPrintButton, true);
  SetControlEnabled(FRefreshButton, true);
}

// ---------------------------------------------------------------------------------------------------------
// Commands

void TfrmWmsTasks::ShowOpenTasks() {
  // FLoading keeps FilterChanged from reloading; every caller runs LoadTasks itself right after.
  FLoading = true;
  FState->setCurrentIndex(stateOpen);
  FLoading = false;
}

// Runs a repository call on the focused task inside WmsRunCommand, which gets the status callback.
// On failure it returns false without a reload. On success it reloads with the task focused and
// formats AMessage with the task number in place of %s.
bool TfrmWmsTasks::RunOnSelected(const std::function<void(const TWmsTask&)>& AOperation, const QString& AMessage) {
  const int index = SelectedIndex();
  if (index < 0) {
    SetStatus(QString::fromUtf8("Zaznacz zadanie na liście."), true);
    return false;
  }
  // Copied by value, because LoadTasks reassigns FItems before the number is used in the message.
  const TWmsTask task = FItems[index];
  if (!WmsRunCommand([this](const QString& AText, bool AIsError) { Status(AText, AIsError); },
                     [&] { AOperation(task); }))
    return false;
  LoadTasks(task.Id);
  SetStatus(Format(AMessage, WmsTaskNumber(task)), false);
  return true;
}

bool TfrmWmsTasks::NewReceipt() {
  if (!CanAddWmsTasks(FAccess) || !FReceiptCreator) return false;
  TWmsTask task;
  // A dialog that returns true but leaves Id at 0 counts as nothing created.
  if (!FReceiptCreator(FWarehouseId, task) || task.Id == 0) return false;
  // Moves the state filter to "Otwarte" before the reload reads the filter.
  ShowOpenTasks();
  LoadTasks(task.Id);
  SetStatus(Format(QString::fromUtf8("Utworzono przyjęcie %s."), WmsTaskNumber(task)), false);
  return true;
}

bool TfrmWmsTasks::NewPicking() {
  if (!CanAddWmsTasks(FAccess) || !FPickingCreator) return false;
  TWmsTask task;
  if (!FPickingCreator(FWarehouseId, task) || task.Id == 0) return false;
  ShowOpenTasks();
  LoadTasks(task.Id);
  // Counts short lines with no source location, the same lines the task sheet leaves out. Any such
  // line turns the status into an error.
  int missing = 0;
  for (const TWmsTaskLine& line : task.Lines)
    if (line.State == wlsShort && line.FromLocationId == 0) ++missing;
  QString text = Format(QString::fromUtf8("Utworzono kompletację %s (pozycji: %d)."), WmsTaskNumber(task),
                        TaskLineCount(task));
  if (missing > 0) text += Format(QStringLiteral(" Braki w lokalizacjach: %d poz."), missing);
  SetStatus(text, missing > 0);
  return true;
}

bool TfrmWmsTasks::Replenish() {
  if (!CanAddWmsTasks(FAccess)) return false;
  TWmsTask task;
  if (!WmsRunCommand([this](const QString& AText, bool AIsError) { Status(AText, AIsError); },
                     [&] { task = FTasks->CreateReplenishment(FCompany.Id, FWarehouseId, FAccess.UserName); }))
    return false;
  // Id 0 from CreateReplenishment means no task was made because nothing needs replenishing.
  if (task.Id == 0) {
    SetStatus(QString::fromUtf8("Lokalizacje stałe mają stan co najmniej minimalny (albo brak towaru w innych "
                                "lokalizacjach) - nie ma czego uzupełniać."),
              false);
    return false;
  }
  LoadTasks(task.Id);
  SetStatus(Format(QString::fromUtf8("Utworzono uzupełnienie %s (pozycji: %d)."), WmsTaskNumber(task),
                   TaskLineCount(task)),
            false);
  return true;
}

bool TfrmWmsTasks::OpenSelected() {
  const int index = SelectedIndex();
  if (index < 0) {
    SetStatus(QString::fromUtf8("Zaznacz zadanie na liście."), true);
    return false;
  }
  const int32_t id = FItems[index].Id;
  // Without a viewer the result is false, but the list is still reloaded and refocused on the id.
  const bool worked = FViewer ? FViewer(id) : false;
  LoadTasks(id);
  return worked;
}

bool TfrmWmsTasks::AssignSelected(bool AToMe) {
  // Releasing passes user 0 and an empty name; the last argument is always the acting user's name.
  const int32_t userId = AToMe ? FUserId : 0;
  const QString userName = AToMe ? FAccess.UserName : QString();
  // The lambda captures userId and userName by reference; RunOnSelected calls it before returning,
  // while both still exist.
  return RunOnSelected([&](const TWmsTask& ATask) { FTasks->Assign(ATask.Id, userId, userName, FAccess.UserName); },
                       AToMe ? QStringLiteral("Zadanie %s przydzielone tobie.") : QStringLiteral("Zadanie %s zwolnione."));
}

bool TfrmWmsTasks::TogglePriority() {
  return RunOnSelected(
      [this](const TWmsTask& ATask) {
        // Urgent becomes normal; any other priority becomes urgent.
        FTasks->SetPriority(ATask.Id, ATask.Priority == WmsTaskPriorityUrgent ? WmsTaskPriorityNormal
                                                                              : WmsTaskPriorityUrgent,
                            FAccess.UserName);
      },
      QStringLiteral("Zmieniono priorytet zadania %s."));
}

bool TfrmWmsTasks::TogglePause() {
  return RunOnSelected(
      [this](const TWmsTask& ATask) {
        // A paused task is resumed; any other open state is paused.
        if (ATask.State == wtsPaused) FTasks->Resume(ATask.Id, FAccess.UserName);
        else FTasks->Pause(ATask.Id, FAccess.UserName);
      },
      QStringLiteral("Zmieniono stan zadania %s."));
}

bool TfrmWmsTasks::CancelSelected() {
  const int index = SelectedIndex();
  // Checks open state before asking for confirmation; RunOnSelected then checks the selection
  // again.
  if (index < 0 || !IsWmsTaskOpen(FItems[index])) return false;
  if (!FConfirm || !FConfirm(Format(QString::fromUtf8("Anulować zadanie %s?"), WmsTaskNumber(FItems[index]))))
    return false;
  return RunOnSelected([this](const TWmsTask& ATask) { FTasks->Cancel(ATask.Id, FAccess.UserName); },
                       QStringLiteral("Anulowano zadanie %s."));
}

bool TfrmWmsTasks::PrintSelected() {
  const int index = SelectedIndex();
  if (index < 0) return false;
  TWmsTask task;
  // Fetches the task again by id with FindTask, since list items may carry no lines (see
  // TaskLineCount).
  if (!FTasks->FindTask(FItems[index].Id, task)) return false;
  const TWmsSettings settings = FTasks->Wms().GetSettings(task.CompanyId, task.WarehouseId);
  if (!FPrintProc) return false;
  // The sheet is blind only for receipts, and only when the warehouse settings ask for it.
  FPrintProc(TWmsTaskPrints::TaskSheet(FCompany, task, task.Kind == wtkReceipt && settings.BlindReceipt));
  return true;
}

bool TfrmWmsTasks::TaskForSelectedGap() {
  const int index = SelectedGap();
  // The same message is shown when the user lacks the add right.
  if (!CanAddWmsTasks(FAccess) || index < 0) {
    SetStatus(QString::fromUtf8("Zaznacz dokument na zakładce „Dokumenty do rozlokowania i zebrania”."), true);
    return false;
  }
  // Copied, because LoadTasks replaces FGaps before the document number goes into the message.
  const TWmsDocumentGap gap = FGaps[index];
  TWmsTask task;
  if (!WmsRunCommand([this](const QString& AText, bool AIsError) { Status(AText, AIsError); }, [&] {
        // A positive uncovered quantity makes a put-away task; zero or negative makes a collect
        // task.
        task = DocumentGapUncovered(gap).Sign() > 0
                   ? FTasks->CreatePutAwayForDocument(FCompany.Id, FWarehouseId, gap.DocumentId, FAccess.UserName)
                   : FTasks->CreateCollect(FCompany.Id, FWarehouseId, gap.DocumentId, FAccess.UserName);
      }))
    return false;
  ShowOpenTasks();
  LoadTasks(task.Id);
  SetStatus(Format(QString::fromUtf8("Utworzono zadanie %s dla dokumentu %s."), WmsTaskNumber(task), gap.DocumentNumber),
            false);
  return true;
}
