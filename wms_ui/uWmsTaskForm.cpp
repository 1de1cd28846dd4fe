/*
 * Runs one WMS task in a desktop window. The constructor builds the scan fields, a command row and
 * three tabbed grids, installs default confirm, print and unknown-code callbacks, and then calls
 * LoadTask to pull the task through the service. Each command reads the scan fields and makes one
 * call to TWmsTaskService. On success it sets FChanged, reloads the task and shows the service's
 * message; on failure it shows the error and leaves the loaded view untouched. FCanWork is
 * recomputed on every load and gates every command and every editable control.
 */
#include "wms_ui/uWmsTaskForm.h"

#include "common/uFormat.h"
#include "stock/uProduct.h"
#include "stock/uProductRepository.h"
#include "stock_ui/uProductPickForm.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uPrintReport.h"
#include "wms/uWmsRepository.h"
#include "wms/uWmsScan.h"
#include "wms_tasks/uWmsTaskRepository.h"
#include "wms_ui/uWmsTaskPrints.h"
#include "wms_ui/uWmsUi.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Used both as the window title and as the caption of every question dialog the form raises.
const char* const FormTitle = "Zadanie WMS";

// Decodes a narrow literal as UTF-8, so text with Polish letters passed as const char* reaches Qt
// intact.
QString Utf8(const char* AText) { return QString::fromUtf8(AText); }

} // namespace

// Grid row for the differences tab. Difference points into FDifferences, so rows are valid only
// until FDifferences is replaced; ShowTask rebuilds them after every load.
struct TfrmWmsTask::TDifferenceRow {
  int Number = 0;
  const TWmsReceiptDifference* Difference = nullptr;
};

// The widgets and column sets must exist before LoadTask at the end, which fills the grids and
// reads the focused line. The three callbacks are set in between and can be swapped later through
// the setters.
TfrmWmsTask::TfrmWmsTask(QWidget* AOwner, TWmsTaskService* AService, const TCompany& ACompany,
                         const TWmsAccess& AAccess, int32_t ATaskId, int32_t AUserId)
    : TAppCodeForm(AOwner, Utf8(FormTitle), WmsFirmLine(ACompany)),
      FService(WmsRequire(AService, Utf8("Okno zadania WMS wymaga usługi zadań."))), FCompany(ACompany),
      FAccess(AAccess), FUserId(AUserId), FTaskId(ATaskId) {
  setObjectName(QStringLiteral("frmWmsTask"));
  FInfo = AddLabel(Body(), QString(), true);
  FInfo->setObjectName(QStringLiteral("lblInfo"));
  BuildScanGroup();
  BuildTabs();
  // Finish and Print pass a handler with mrNone, unlike Close below, which has no handler and only
  // the mrClose result.
  FFinishButton = AddFooterButton(QStringLiteral("Zakończ zadanie"), aiOk, [this] { Finish(); }, mrNone);
  FFinishButton->setObjectName(QStringLiteral("btnFinish"));
  FPrintButton = AddFooterButton(QStringLiteral("Drukuj"), aiPrint, [this] { Print(); }, mrNone);
  FPrintButton->setObjectName(QStringLiteral("btnPrint"));
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));

  // Default confirmation used by Finish; replaceable through SetConfirm, and Finish treats an
  // empty function as a refusal.
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, Utf8(FormTitle), true, Utf8("Zakończ"));
  };
  FPrintProc = [](const TPrintDocument& ADocument) { TPrintReport::ShowDocument(ADocument); };
  // Default assigner for unknown receipt codes; AssignUnknownCode calls it only after the resolver
  // reports the scan as unknown.
  FUnknownCodeAssigner = [this](const QString& ACode, int32_t& AProductId, QString& AUnitName) {
    return PickProductForCode(ACode, AProductId, AUnitName);
  };
  // The base size is converted with TAppFont::Px before ScaleForm adjusts the whole form.
  resize(TAppFont::Px(this, 1100), TAppFont::Px(this, 620));
  TAppScale::ScaleForm(this);
  // Loading last sets FCanWork, which InitialControl and UpdateEnabled depend on.
  LoadTask();
}

TfrmWmsTask::~TfrmWmsTask() = default;

// The form lives on the stack with no owner. The result is FChanged, so it is true once any
// command succeeded, even if later ones failed.
bool TfrmWmsTask::Execute(TWmsTaskService* AService, const TCompany& ACompany, const TWmsAccess& AAccess,
                          int32_t ATaskId, int32_t AUserId) {
  TAppSetup::Initialize();
  TfrmWmsTask form(nullptr, AService, ACompany, AAccess, ATaskId, AUserId);
  TAppModal::Execute(form);
  return form.TaskChanged();
}

// With a read-only task no control gets the initial focus.
QWidget* TfrmWmsTask::InitialControl() { return FCanWork ? FCode : nullptr; }

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmWmsTask::BuildScanGroup() {
  // Items wrap, so the five fields fall onto further rows in a narrow window.
  TAppLayoutGroup* scan = AddGroup(Body(), QStringLiteral("Potwierdzanie (czytnik)"), ldHorizontal);
  scan->setObjectName(QStringLiteral("grpScan"));
  scan->SetWrapItems(true);
  FLocation = AddText(scan, QStringLiteral("Lokalizacja:"), 50, 120);
  FLocation->setObjectName(QStringLiteral("edLocation"));
  FCode = AddText(scan, QStringLiteral("Kod towaru:"), 50, 150);
  FCode->setObjectName(QStringLiteral("edCode"));
  FCode->setToolTip(Utf8("Kod z czytnika (GTIN, GTIN opakowania, kod towaru, GS1 z partią i datą ważności) - Enter "
                         "potwierdza krok"));
  // The display format is the same WmsQuantityFormat used by the quantity columns of the grids.
  FQuantity = AddNumber(scan, Utf8("Ilość:"), 4, 90);
  FQuantity->setObjectName(QStringLiteral("edQuantity"));
  FQuantity->SetDisplayFormat(QString::fromLatin1(WmsQuantityFormat));
  FBatch = AddText(scan, QStringLiteral("Partia:"), 50, 100);
  FBatch->setObjectName(QStringLiteral("edBatch"));
  FExpiry = AddDate(scan, Utf8("Ważna do:"));
  FExpiry->setObjectName(QStringLiteral("edExpiry"));

  // Only the location and code fields are watched; Enter in the quantity, batch or expiry field is
  // not routed to EnterPressed.
  FEnter = new TWmsEnterFilter(this, [this](QWidget* AField) { EnterPressed(AField); });
  FEnter->Watch(FLocation);
  FEnter->Watch(FCode);

  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  FConfirmButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnConfirm"), Utf8("Potwierdź"), aiOk, {},
                                              [this] { ConfirmStep(); });
  FShortageButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnShortage"), QStringLiteral("Brak w lokalizacji"),
                                               aiWarning, {}, [this] { ReportShortage(); });
  // Its visibility follows FView.PackingCheck in ShowTask, not the task kind.
  FPackButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnPack"), QStringLiteral("Pakowanie"), aiOkAll,
                                           Utf8("Kontrola pakowania: zeskanuj towar w strefie wydań"), [this] { Pack(); });
  FPauseButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnPause"), QStringLiteral("Wstrzymaj"), aiNo, {},
                                            [this] { Pause(); });
}

// The lnXxx, exXxx and dfXxx constants are passed to Add and later used as positions by
// ColumnAtPosition, FocusedGridKey and LocateGridKey, so the order of the Add calls must follow
// the enums.
void TfrmWmsTask::BuildTabs() {
  FTabs = AddGroup(Body(), QString(), ldTabbed);
  FTabs->setObjectName(QStringLiteral("grpTabs"));
  FTabs->SetAlignVert(avClient);
  TAppLayoutGroup* linesTab = AddGroup(FTabs, QStringLiteral("Pozycje"), ldVertical);
  linesTab->setObjectName(QStringLiteral("tabLines"));
  TAppLayoutGroup* executionsTab = AddGroup(FTabs, QStringLiteral("Wykonanie"), ldVertical);
  executionsTab->setObjectName(QStringLiteral("tabExecutions"));
  TAppLayoutGroup* differencesTab = AddGroup(FTabs, Utf8("Różnice"), ldVertical);
  differencesTab->setObjectName(QStringLiteral("tabDifferences"));

  using TCell = TAppGridCell;
  const QString quantityFormat = QString::fromLatin1(WmsQuantityFormat);

  AddGrid(linesTab, FLinesView, 260)->setObjectName(QStringLiteral("grdLines"));
  FLinesView->setObjectName(QStringLiteral("tvLines"));
  FLinesView->setToolTip(Utf8("Pozycje w kolejności ścieżki zbiórki; zaznaczona pozycja - krok bez kodu towaru i "
                              "„Brak”"));
  using TLine = TWmsTaskLine;
  // Builds a currency column from a getter. The [&] capture only reaches quantityFormat while the
  // entry is built; the Write lambda keeps its own copy of AGet.
  const auto lineQuantity = [&](const QString& ACaption, int AWidth, Currency (*AGet)(const TLine&)) {
    return TAppGridColumns<TLine>::TEntry{.Caption = ACaption, .Type = gvCurrency, .Width = AWidth,
                                          .Format = quantityFormat,
                                          .Write = [AGet](const TLine& L, TCell& C) { C.Money(AGet(L)); }};
  };
  FLineColumns = std::make_unique<TAppGridColumns<TLine>>();
  (*FLineColumns)
      .Add(lnId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                  .Write = [](const TLine& L, TCell& C) { C.Integer(L.Id); }})
      .Add(lnPosition, {.Caption = QStringLiteral("Lp."), .Type = gvInteger, .Width = 40,
                        .Write = [](const TLine& L, TCell& C) { C.Integer(L.Position); }})
      .Add(lnFrom, {.Caption = QStringLiteral("Z lokalizacji"), .Width = 100,
                    .Write = [](const TLine& L, TCell& C) { C.Text(L.FromCode); }})
      .Add(lnTo, {.Caption = QStringLiteral("Do lokalizacji"), .Width = 100,
                  .Write = [](const TLine& L, TCell& C) { C.Text(L.ToCode); }})
      .Add(lnCode, {.Caption = QStringLiteral("Kod"), .Width = 100,
                    .Write = [](const TLine& L, TCell& C) { C.Text(L.ProductCode); }})
      .Add(lnName, {.Caption = QStringLiteral("Nazwa"), .Width = 220,
                    .Write = [](const TLine& L, TCell& C) { C.Text(L.ProductName); }})
      .Add(lnBatch, {.Caption = QStringLiteral("Partia"), .Width = 90,
                     .Write = [](const TLine& L, TCell& C) { C.Text(L.Batch); }})
      .Add(lnExpiry, {.Caption = Utf8("Ważna do"), .Width = 85, .Kind = gckDate,
                      .Write = [](const TLine& L, TCell& C) { C.Date(L.Expiry.date()); }})
      .Add(lnPlanned, lineQuantity(QStringLiteral("Plan"), 80, [](const TLine& L) { return L.Planned; }))
      .Add(lnDone, lineQuantity(QStringLiteral("Wykonano"), 85, [](const TLine& L) { return L.Done; }))
      .Add(lnRemaining, lineQuantity(Utf8("Pozostało"), 85, [](const TLine& L) { return WmsTaskLineRemaining(L); }))
      .Add(lnUnit, {.Caption = QStringLiteral("J.m."), .Width = 50,
                    .Write = [](const TLine& L, TCell& C) { C.Text(L.BaseUnit); }})
      .Add(lnState, {.Caption = QStringLiteral("Stan"), .Width = 100,
                     .Write = [](const TLine& L, TCell& C) { C.Text(WmsLineStateText(L.State)); }});
  FLineColumns->Build(FLinesView);
  FLinesView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Moving the focused line re-evaluates the Shortage button, which needs a selected line.
  connect(FLinesView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateEnabled(); });

  AddGrid(executionsTab, FExecutionsView, 260)->setObjectName(QStringLiteral("grdExecutions"));
  FExecutionsView->setObjectName(QStringLiteral("tvExecutions"));
  using TExecution = TWmsTaskExecution;
  FExecutionColumns = std::make_unique<TAppGridColumns<TExecution>>();
  (*FExecutionColumns)
      .Add(exId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                  .Write = [](const TExecution& E, TCell& C) { C.Integer(E.Id); }})
      .Add(exDate, {.Caption = QStringLiteral("Data i czas"), .Width = 130, .Kind = gckDateTime,
                    .Write = [](const TExecution& E, TCell& C) { C.DateTime(E.Date); }})
      .Add(exKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 90,
                    .Write = [](const TExecution& E, TCell& C) { C.Text(WmsExecutionKindText(E.Kind)); }})
      .Add(exCode, {.Caption = QStringLiteral("Kod"), .Width = 100,
                    .Write = [](const TExecution& E, TCell& C) { C.Text(E.ProductCode); }})
      .Add(exName, {.Caption = QStringLiteral("Nazwa"), .Width = 200,
                    .Write = [](const TExecution& E, TCell& C) { C.Text(E.ProductName); }})
      .Add(exBatch, {.Caption = QStringLiteral("Partia"), .Width = 90,
                     .Write = [](const TExecution& E, TCell& C) { C.Text(E.Batch); }})
      .Add(exExpiry, {.Caption = Utf8("Ważna do"), .Width = 85, .Kind = gckDate,
                      .Write = [](const TExecution& E, TCell& C) { C.Date(E.Expiry.date()); }})
      .Add(exQuantity, {.Caption = Utf8("Ilość"), .Type = gvCurrency, .Width = 80, .Format = quantityFormat,
                        .Write = [](const TExecution& E, TCell& C) { C.Money(E.Quantity); }})
      .Add(exLocation, {.Caption = QStringLiteral("Lokalizacja"), .Width = 100,
                        .Write = [](const TExecution& E, TCell& C) { C.Text(E.LocationCode); }})
      .Add(exUser, {.Caption = Utf8("Użytkownik"), .Width = 140,
                    .Write = [](const TExecution& E, TCell& C) { C.Text(E.UserName); }});
  FExecutionColumns->Build(FExecutionsView);
  FExecutionsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  AddGrid(differencesTab, FDifferencesView, 260)->setObjectName(QStringLiteral("grdDifferences"));
  FDifferencesView->setObjectName(QStringLiteral("tvDifferences"));
  FDifferencesView->setToolTip(Utf8("Przyjęcie - ilość z dokumentu źródłowego (ZD, faktura) a przyjęta"));
  using TRow = TDifferenceRow;
  // Same shape as lineQuantity, but the getter reads the difference the row points at.
  const auto rowQuantity = [&](const QString& ACaption, int AWidth, Currency (*AGet)(const TWmsReceiptDifference&)) {
    return TAppGridColumns<TRow>::TEntry{.Caption = ACaption, .Type = gvCurrency, .Width = AWidth,
                                         .Format = quantityFormat,
                                         .Write = [AGet](const TRow& R, TCell& C) { C.Money(AGet(*R.Difference)); }};
  };
  FDifferenceColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FDifferenceColumns)
      .Add(dfNumber, {.Caption = QStringLiteral("Nr"), .Kind = gckKey,
                      .Write = [](const TRow& R, TCell& C) { C.Integer(R.Number); }})
      .Add(dfCode, {.Caption = QStringLiteral("Kod"), .Width = 100,
                    .Write = [](const TRow& R, TCell& C) { C.Text(R.Difference->ProductCode); }})
      .Add(dfName, {.Caption = QStringLiteral("Nazwa"), .Width = 240,
                    .Write = [](const TRow& R, TCell& C) { C.Text(R.Difference->ProductName); }})
      .Add(dfPlanned, rowQuantity(QStringLiteral("Plan"), 85, [](const TWmsReceiptDifference& D) { return D.Planned; }))
      .Add(dfReceived, rowQuantity(Utf8("Przyjęto"), 85, [](const TWmsReceiptDifference& D) { return D.Received; }))
      .Add(dfDifference, rowQuantity(Utf8("Różnica"), 85,
                                     [](const TWmsReceiptDifference& D) { return D.Received - D.Planned; }))
      .Add(dfUnit, {.Caption = QStringLiteral("J.m."), .Width = 50,
                    .Write = [](const TRow& R, TCell& C) { C.Text(R.Difference->UnitName); }});
  FDifferenceColumns->Build(FDifferencesView);
  // short lists of one task: no grouping box above them
  for (TAppGridView* view : {FLinesView, FExecutionsView, FDifferencesView}) view->SetGroupByBoxVisible(false);
}

// ---------------------------------------------------------------------------------------------------------
// Loading and showing

void TfrmWmsTask::LoadTask() {
  // The focused key is read before the reload and restored after the grids are refilled; 0 means
  // no line was focused.
  const qint64 key = FocusedGridKey(FLinesView, lnId);
  QString error;
  // On failure the view is reset to an empty task (Id 0), so the grids empty and every control is
  // disabled.
  if (!FService->Open(FTaskId, FView, error)) {
    FView = TWmsTerminalTask();
    SetStatus(error, true);
  }
  // Work needs a loaded task that is still open and the right to add WMS tasks; otherwise the
  // window is read-only.
  FCanWork = FView.Task.Id != 0 && IsWmsTaskOpen(FView.Task) && CanAddWmsTasks(FAccess);
  // Differences exist only for receipts; other kinds clear them, so the differences tab stays
  // empty.
  if (FView.Task.Id != 0 && FView.Task.Kind == wtkReceipt)
    FDifferences = TWmsTaskRepository::ReceiptDifferences(FView.Task);
  else
    FDifferences.clear();
  ShowTask();
  if (key != 0) LocateGridKey(FLinesView, key, lnId);
  // Runs after the focus is restored, since Shortage's state depends on the focused line.
  UpdateEnabled();
}

// Builds one line of sentences, each ending with a period; the parts with an empty source number,
// party name, delivery number, user or document are skipped.
QString TfrmWmsTask::InfoText() const {
  const TWmsTask& task = FView.Task;
  if (task.Id == 0) return QString();
  QString text = Format(Utf8("Stan: %s, priorytet: %s."), WmsTaskStateText(task.State).toLower(),
                        WmsTaskPriorityText(task.Priority));
  if (!task.SourceNumber.isEmpty())
    text += Format(QStringLiteral(" %s: %s."), WmsTaskSourceText(task.Source), task.SourceNumber);
  // The caption is shown, but its presence is decided by Party.Name; the label reads supplier for
  // receipts and contractor otherwise.
  const QString party = task.Party.Caption();
  if (!task.Party.Name.isEmpty())
    text += Format(QStringLiteral(" %s: %s."),
                   task.Kind == wtkReceipt ? QStringLiteral("Dostawca") : QStringLiteral("Kontrahent"), party);
  if (!task.DeliveryNumber.isEmpty()) text += Utf8(" Dokument dostawcy: ") + task.DeliveryNumber + QStringLiteral(".");
  if (!task.AssignedUser.isEmpty()) text += Utf8(" Wykonuje: ") + task.AssignedUser + QStringLiteral(".");
  if (!task.DocumentNumber.isEmpty()) text += Utf8(" Dokument: ") + task.DocumentNumber + QStringLiteral(".");
  // A blind receipt (ShowPlanned false) gets a note that the terminal shows no expected
  // quantities.
  if (task.Kind == wtkReceipt && !FView.ShowPlanned)
    text += Utf8(" Przyjęcie ślepe - na terminalu bez ilości oczekiwanych.");
  return text;
}

void TfrmWmsTask::ShowTask() {
  const TWmsTask& task = FView.Task;
  // With no task loaded the previous title is kept.
  if (task.Id != 0)
    SetTitle(Format(QStringLiteral("%s %s"), WmsTaskKindText(task.Kind), WmsTaskNumber(task)),
             Format(QStringLiteral("%s - %s"), WmsFirmLine(FCompany), task.WarehouseName));
  FInfo->setText(InfoText());

  FLineColumns->Fill(FLinesView, task.Lines);
  FExecutionColumns->Fill(FExecutionsView, task.Executions);
  QList<TDifferenceRow> rows;
  rows.reserve(FDifferences.size());
  // Numbers are 1-based: the third difference shows Nr 3 and points at FDifferences[2].
  for (qsizetype i = 0; i < FDifferences.size(); ++i)
    rows.append({.Number = static_cast<int>(i + 1), .Difference = &FDifferences[i]});
  FDifferenceColumns->Fill(FDifferencesView, rows);

  const bool hasTask = task.Id != 0;
  // Shortage applies only to picking, replenishment and collecting tasks.
  const bool collecting = hasTask && (task.Kind == wtkPicking || task.Kind == wtkReplenish || task.Kind == wtkCollect);
  // The Plan column hides whenever the service sets ShowPlanned false, not only for receipts.
  FLinesView->ColumnAtPosition(lnPlanned)->SetVisible(FView.ShowPlanned);
  SetControlVisible(FShortageButton, collecting);
  SetControlVisible(FPackButton, hasTask && FView.PackingCheck);
  // Batch is shown for receipt, picking and collect tasks and expiry only for receipts;
  // ConfirmStep still reads both, and ClearStepFields keeps hidden ones empty.
  SetControlVisible(FBatch, hasTask && (task.Kind == wtkReceipt || task.Kind == wtkPicking || task.Kind == wtkCollect));
  SetControlVisible(FExpiry, hasTask && task.Kind == wtkReceipt);

  // The read-only reason is shown only when no status is already set, so an error from Open in
  // LoadTask is not overwritten.
  if (!FCanWork && StatusText().isEmpty() && hasTask) {
    if (IsWmsTaskOpen(task))
      SetStatus(WmsReadOnlyText(Utf8("praca z zadaniami wymaga prawa „Magazyn WMS - stany w lokalizacjach, "
                                     "przesunięcia, zadania”.")),
                false);
    else
      SetStatus(Format(Utf8("Zadanie %s - bez zmian."), WmsTaskStateText(task.State).toLower()), false);
  }
}

// Every listed control follows FCanWork. Print is not listed and stays usable on a read-only task.
void TfrmWmsTask::UpdateEnabled() {
  for (QWidget* control : std::initializer_list<QWidget*>{FLocation, FCode, FQuantity, FBatch, FExpiry, FConfirmButton,
                                                          FPackButton, FPauseButton, FFinishButton})
    SetControlEnabled(control, FCanWork);
  // Shortage additionally needs a focused line.
  SetControlEnabled(FShortageButton, FCanWork && SelectedLine() >= 0);
}

int TfrmWmsTask::SelectedLine() const {
  // No focused row gives -1 at once; otherwise the index comes from looking up the key in
  // FView.Task.Lines.
  const qint64 key = FocusedGridKey(FLinesView, lnId);
  if (key == 0) return -1;
  return IndexOfWmsTaskLine(FView.Task.Lines, static_cast<int32_t>(key));
}

void TfrmWmsTask::FocusLine(int32_t ALineId) {
  // A zero id leaves the focus where LoadTask restored it.
  if (ALineId != 0) LocateGridKey(FLinesView, ALineId, lnId);
  UpdateEnabled();
}

// The location field is kept, so consecutive scans at one location need it only once.
void TfrmWmsTask::ClearStepFields() {
  FCode->clear();
  FQuantity->SetValue(Currency());
  FBatch->clear();
  FExpiry->SetDate(QDate());
}

// ---------------------------------------------------------------------------------------------------------
// Commands

bool TfrmWmsTask::ConfirmStep() {
  // Does nothing and returns false on a read-only task.
  if (!FCanWork) return false;
  // The date editor is committed first, so an invalid typed date stops the step before the service
  // is called.
  if (!FExpiry->Commit()) {
    SetStatus(FExpiry->Error(), true);
    return false;
  }
  TWmsStepInput input;
  input.TaskId = FTaskId;
  input.LocationCode = FLocation->text().trimmed();
  input.ProductCode = FCode->text().trimmed();
  input.Batch = FBatch->text().trimmed();
  input.Quantity = WmsTypedQuantity(FQuantity);
  // An empty or invalid date leaves Expiry unset; a valid one becomes the start of that day.
  if (FExpiry->Date().isValid()) input.Expiry = FExpiry->Date().startOfDay();
  input.UserId = FUserId;
  input.UserName = FAccess.UserName;
  // With a scanned code the service resolves the line itself, and an unknown receipt code is bound
  // to a product first so that it can. Without a code, the focused line supplies both LineId and
  // ProductId.
  if (!input.ProductCode.isEmpty()) {
    if (AssignUnknownCode(input.ProductCode))
      SetStatus(Format(Utf8("Kod %s przypisano do towaru."), input.ProductCode), false);
  } else {
    const int index = SelectedLine();
    if (index < 0) {
      SetStatus(Utf8("Zeskanuj kod towaru albo zaznacz pozycję zadania."), true);
      return false;
    }
    input.LineId = FView.Task.Lines[index].Id;
    input.ProductId = FView.Task.Lines[index].ProductId;
  }
  // The service applies all step rules; the form only reports the outcome.
  const TWmsStepResult result = FService->Confirm(input);
  if (!result.Success) {
    SetStatus(result.Message, true);
    return false;
  }
  FChanged = true;
  ClearStepFields();
  // The reload restores the old focus, then FocusLine moves it to the line the service reports as
  // confirmed.
  LoadTask();
  FocusLine(result.LineId);
  QString message = result.Message;
  // When the service reports all lines done, a hint to finish the task is appended.
  if (result.TaskComplete) message += Utf8(" Wszystkie pozycje wykonane - zakończ zadanie.");
  SetStatus(message, false);
  // Focus returns to the code field, ready for the next scan.
  FocusControl(FCode);
  return true;
}

bool TfrmWmsTask::AssignUnknownCode(const QString& ACode) {
  // Only receipts, and only when an assigner is set; the code must also have a resolver and
  // resolve as an unknown scan for this company, warehouse and party.
  if (FView.Task.Kind != wtkReceipt || !FUnknownCodeAssigner) return false;
  TWmsRepository& wms = FService->Repository().Wms();
  const std::shared_ptr<IWmsCodeResolver> resolver = wms.CodeResolver();
  if (!resolver) return false;
  const TWmsTask& task = FView.Task;
  if (!wms.ResolveCode(task.CompanyId, task.WarehouseId, ACode, task.Party).IsUnknownScan()) return false;
  int32_t productId = 0;
  QString unitName;
  // A refused dialog or a zero product id leaves the code unbound.
  if (!FUnknownCodeAssigner(ACode, productId, unitName) || productId == 0) return false;
  // Returns what WmsRunCommand returns for the AssignCode call; its messages go to the status
  // line.
  return WmsRunCommand([this](const QString& AText, bool AIsError) { SetStatus(AText, AIsError); },
                       [&] { resolver->AssignCode(task.CompanyId, ACode, productId, unitName, task.Party, FAccess.UserName); });
}

bool TfrmWmsTask::PickProductForCode(const QString& ACode, int32_t& AProductId, QString& AUnitName) {
  // The outputs are reset first, so any cancel leaves a zero product and an empty unit.
  AProductId = 0;
  AUnitName.clear();
  if (!TAppDialog::Confirm(
          Format(Utf8("Nieznany kod %s. Przypisać go do towaru z kartoteki (kod dostawcy przyjęcia)?"), ACode),
          Utf8(FormTitle), true, QStringLiteral("Wybierz towar")))
    return false;
  TProduct product;
  QString unit;
  // The picker lists only goods of this company and returns the chosen product and unit.
  if (!TfrmProductPick::ExecuteUnit(&FService->Repository().Wms().Products(), FCompany,
                                    MakeProductFilter(TProductKinds{pkGoods}, false), product, unit, false,
                                    QStringLiteral("Towar dla kodu ") + ACode) ||
      product.Id == 0)
    return false;
  AProductId = product.Id;
  // The unit is kept only when it differs from the product's own unit. Product unit "szt" with
  // "SZT" picked gives empty (base unit); "opak" gives "opak".
  AUnitName = unit.compare(product.UnitName, Qt::CaseInsensitive) == 0 ? QString() : unit;
  return true;
}

bool TfrmWmsTask::ReportShortage() {
  // A read-only task is treated like no selection and gets the same message.
  const int index = FCanWork ? SelectedLine() : -1;
  if (index < 0) {
    SetStatus(Utf8("Zaznacz pozycję, w której brakuje towaru."), true);
    return false;
  }
  // Sends the focused line's Id; the step fields are neither read nor cleared.
  const TWmsStepResult result = FService->Shortage(FTaskId, FView.Task.Lines[index].Id, QString(), FAccess.UserName);
  if (!result.Success) {
    SetStatus(result.Message, true);
    return false;
  }
  FChanged = true;
  // No FocusLine here: LoadTask restores the line that was focused before.
  LoadTask();
  SetStatus(result.Message, false);
  return true;
}

bool TfrmWmsTask::Pack() {
  if (!FCanWork) return false;
  const QString code = FCode->text().trimmed();
  // Packing needs a scanned code; the quantity is passed as typed.
  if (code.isEmpty()) {
    SetStatus(Utf8("Zeskanuj kod pakowanego towaru."), true);
    return false;
  }
  const TWmsStepResult result = FService->Pack(FTaskId, code, WmsTypedQuantity(FQuantity), QString(), FAccess.UserName);
  if (!result.Success) {
    SetStatus(result.Message, true);
    return false;
  }
  FChanged = true;
  ClearStepFields();
  LoadTask();
  SetStatus(result.Message, false);
  return true;
}

bool TfrmWmsTask::Pause() {
  if (!FCanWork) return false;
  // The number is taken before the call, so the message still names the task even if the reload
  // after it fails and empties FView.
  const QString number = WmsTaskNumber(FView.Task);
  QString error;
  if (!FService->Pause(FTaskId, FAccess.UserName, error)) {
    SetStatus(error, true);
    return false;
  }
  FChanged = true;
  LoadTask();
  SetStatus(Format(Utf8("Zadanie %s wstrzymane."), number), false);
  return true;
}

bool TfrmWmsTask::Finish() {
  if (!FCanWork) return false;
  const TWmsTask& task = FView.Task;
  const QString number = WmsTaskNumber(task);
  // The question adds a note on the documents a receipt or picking task will produce, and then the
  // count of open lines; two open lines add " Niewykonane pozycje: 2.".
  QString question = Format(Utf8("Zakończyć zadanie %s?"), number);
  if (task.Kind == wtkReceipt)
    question += Utf8(" Powstanie dokument przyjęcia (PZ albo PW) i zadanie rozlokowania.");
  else if (task.Kind == wtkPicking)
    question += Utf8(" Powstanie wydanie (WZ) z zamówień, a towar zejdzie z lokalizacji.");
  const int open = WmsTaskOpenLineCount(task.Lines);
  if (open > 0) question += Format(QStringLiteral(" Niewykonane pozycje: %d."), open);
  // An unset FConfirm counts as a refusal.
  if (!FConfirm || !FConfirm(question)) return false;
  TWmsFinishResult result;
  QString error;
  if (!FService->Finish(FTaskId, FAccess.UserName, result, error)) {
    SetStatus(error, true);
    return false;
  }
  FChanged = true;
  LoadTask();
  // trimmed drops the trailing space left when WmsFinishSummary returns empty text.
  SetStatus(Format(Utf8("Zadanie %s zakończone. %s"), number, WmsFinishSummary(result)).trimmed(), false);
  return true;
}

bool TfrmWmsTask::Print() {
  // Works on a read-only task too. It returns true without printing when no print procedure is
  // set, and passes the blind-receipt flag as the negation of ShowPlanned.
  if (FView.Task.Id == 0) return false;
  if (FPrintProc) FPrintProc(TWmsTaskPrints::TaskSheet(FCompany, FView.Task, !FView.ShowPlanned));
  return true;
}

void TfrmWmsTask::EnterPressed(QWidget* AField) {
  // Enter in the location field moves on to the code field; Enter in the code field confirms the
  // step.
  if (!FCanWork) return;
  if (AField == FLocation) FocusControl(FCode);
  else if (AField == FCode) ConfirmStep();
}
