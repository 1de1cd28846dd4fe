/*
 * Shows what closing a location count would book and then closes the count. The constructor builds
 * the option row, three tabbed grids and a summary label, then loads the plan at once. Each change
 * of the mode combo or the excess tick asks the repository's Plan for a fresh plan, and ShowPlan
 * fills every grid and the summary from the kept FPlan. The footer button calls CloseSheet, which
 * closes the sheet with the same mode and tick and keeps the result. If the close is refused, the
 * modal result is reset so the dialog stays open, and Execute hands back whatever result the form
 * holds.
 */
#include "wms_ui/uWmsCountCloseForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "wms/uWms.h"
#include "wms_tasks/uWmsCountRepository.h"
#include "wms_ui/uWmsUi.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// Placement mode gets the note that counted quantities go to locations without documents. Any
// other mode, which here is book mode, gets the note about PW for surpluses and RW for shortages.
// ShowPlan appends this note to the plan summary.
QString ModeNote(TWmsCountMode AMode) {
  return AMode == wcmPlacement
             ? QStringLiteral("Tylko rozmieszczenie: spisane ilości trafiają do lokalizacji bez dokumentów; różnice "
                              "wobec stanu księgowego - raport uzgodnienia.")
             : QStringLiteral("Różnice księgowe - inwentaryzacja magazynowa z PW nadwyżek i RW niedoborów.");
}

// Builds a currency column in the WMS quantity format whose writer puts the accessor's value into
// the cell as money. The accessor is moved into the lambda, so each column keeps its own copy.
TAppGridColumns<TWmsCountCorrection>::TEntry QuantityEntry(const QString& ACaption, int AWidth,
                                                           std::function<Currency(const TWmsCountCorrection&)> AValue) {
  return {.Caption = ACaption, .Type = gvCurrency, .Width = AWidth, .Format = QString::fromLatin1(WmsQuantityFormat),
          .Write = [AValue = std::move(AValue)](const TWmsCountCorrection& R, TAppGridCell& C) { C.Money(AValue(R)); }};
}

// Builds the same column shape but takes the whole writer rather than a value accessor, so a
// column can leave its cell empty, as the PW/RW column does for zero.
TAppGridColumns<TWmsCountBookItem>::TEntry BookQuantityEntry(const QString& ACaption, int AWidth,
                                                             std::function<void(const TWmsCountBookItem&, TAppGridCell&)> AWrite) {
  return {.Caption = ACaption, .Type = gvCurrency, .Width = AWidth, .Format = QString::fromLatin1(WmsQuantityFormat),
          .Write = std::move(AWrite)};
}

// The row number of a correction is its key, written after the row.
const TAppGridColumns<TWmsCountCorrection>& CorrectionColumns() {
  using TRow = TWmsCountCorrection;
  using TCell = TAppGridCell;
  // The table is a function-local static, built on the first call and shared by the grid build and
  // FillCorrections. The Add calls follow the ccId…ccUnit enumeration that the header names as the
  // creation positions.
  static const TAppGridColumns<TRow> columns = [] {
    TAppGridColumns<TRow> table;
    // The key column has no writer. FillCorrections stores the 1-based row number in it after each
    // row is filled.
    table.Add(TfrmWmsCountClose::ccId, {.Caption = QStringLiteral("Id"), .Kind = gckKey})
        .Add(TfrmWmsCountClose::ccLocation, {.Caption = QStringLiteral("Lokalizacja"), .Width = 100,
                                             .Write = [](const TRow& R, TCell& C) { C.Text(R.LocationCode); }})
        .Add(TfrmWmsCountClose::ccCode, {.Caption = QStringLiteral("Kod"), .Width = 100,
                                         .Write = [](const TRow& R, TCell& C) { C.Text(R.ProductCode); }})
        .Add(TfrmWmsCountClose::ccName, {.Caption = QStringLiteral("Nazwa"), .Width = 220,
                                         .Write = [](const TRow& R, TCell& C) { C.Text(R.ProductName); }})
        .Add(TfrmWmsCountClose::ccBatch, {.Caption = QStringLiteral("Partia"), .Width = 120,
                                          .Write = [](const TRow& R, TCell& C) {
                                            // The batch cell joins the batch with its normalized
                                            // expiry, so rows of the same batch with different
                                            // expiry dates stay distinguishable.
                                            C.Text(BatchText(R.Batch, NormalizeExpiry(R.Expiry)));
                                          }})
        .Add(TfrmWmsCountClose::ccWms, QuantityEntry(QStringLiteral("Stan WMS"), 90, [](const TRow& R) { return R.WmsQuantity; }))
        .Add(TfrmWmsCountClose::ccCounted, QuantityEntry(QStringLiteral("Spisano"), 90, [](const TRow& R) { return R.Counted; }))
        .Add(TfrmWmsCountClose::ccDifference,
             QuantityEntry(QStringLiteral("Różnica"), 90, [](const TRow& R) { return CorrectionDifference(R); }))
        .Add(TfrmWmsCountClose::ccUnit, {.Caption = QStringLiteral("J.m."), .Width = 45,
                                         .Write = [](const TRow& R, TCell& C) { C.Text(R.UnitName); }});
    return table;
  }();
  return columns;
}

// Built once in the same way as CorrectionColumns. The key column here holds the product id, and
// the three quantity columns come from BookQuantityEntry.
const TAppGridColumns<TWmsCountBookItem>& BookColumns() {
  using TRow = TWmsCountBookItem;
  using TCell = TAppGridCell;
  static const TAppGridColumns<TRow> columns = [] {
    TAppGridColumns<TRow> table;
    table.Add(TfrmWmsCountClose::cbId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                                        .Write = [](const TRow& R, TCell& C) { C.Integer(R.ProductId); }})
        .Add(TfrmWmsCountClose::cbCode, {.Caption = QStringLiteral("Kod"), .Width = 100,
                                         .Write = [](const TRow& R, TCell& C) { C.Text(R.ProductCode); }})
        .Add(TfrmWmsCountClose::cbName, {.Caption = QStringLiteral("Nazwa"), .Width = 240,
                                         .Write = [](const TRow& R, TCell& C) { C.Text(R.ProductName); }})
        .Add(TfrmWmsCountClose::cbLocated, BookQuantityEntry(QStringLiteral("Różnica w lokalizacjach"), 120,
                                                             [](const TRow& R, TCell& C) { C.Money(R.LocatedDifference); }))
        .Add(TfrmWmsCountClose::cbUnlocated, BookQuantityEntry(QStringLiteral("Nierozlokowane"), 120,
                                                               [](const TRow& R, TCell& C) { C.Money(R.Unlocated); }))
        .Add(TfrmWmsCountClose::cbBook, BookQuantityEntry(QStringLiteral("PW (+) / RW (-)"), 120,
                                                          [](const TRow& R, TCell& C) {
                                                            // A zero book difference leaves the cell empty
                                                            // instead of showing 0, so only products that get a
                                                            // PW (positive) or an RW (negative) show a number.
                                                            if (R.BookDifference == Currency()) C.Empty();
                                                            else C.Money(R.BookDifference);
                                                          }))
        .Add(TfrmWmsCountClose::cbUnit, {.Caption = QStringLiteral("J.m."), .Width = 45,
                                         .Write = [](const TRow& R, TCell& C) { C.Text(R.UnitName); }});
    return table;
  }();
  return columns;
}

} // namespace

// WmsRequire runs in the initializer list, so a missing repository fails before any widget is
// built. BuildLayout must come before LoadPlan, because LoadPlan reads FMode and FBookExcess and
// fills the grids that BuildLayout creates.
TfrmWmsCountClose::TfrmWmsCountClose(QWidget* AOwner, TWmsCountRepository* ACounts, const TCompany& ACompany,
                                     const TWmsCountSheet& ASheet, const QString& AUserName)
    : TAppCodeForm(AOwner, QStringLiteral("Zamknięcie spisu ") + CountSheetNumber(ASheet),
                   Format(QStringLiteral("%s - %s, %s"), WmsFirmLine(ACompany), ASheet.WarehouseName, ASheet.Scope)),
      FCounts(WmsRequire(ACounts, QStringLiteral("Zamknięcie spisu wymaga repozytorium spisu lokalizacji."))),
      FSheet(ASheet), FUserName(AUserName) {
  setObjectName(QStringLiteral("frmWmsCountClose"));
  BuildLayout();
  resize(TAppFont::Px(this, 980), TAppFont::Px(this, 560));
  TAppScale::ScaleForm(this);
  LoadPlan();
}

// The form has no owner and lives on the stack. AResult is copied on every exit. FResult is
// assigned only by a successful CloseSheet, so after a cancel it is the form's default result.
bool TfrmWmsCountClose::Execute(TWmsCountRepository* ACounts, const TCompany& ACompany, const TWmsCountSheet& ASheet,
                                const QString& AUserName, TWmsCountResult& AResult) {
  TAppSetup::Initialize();
  TfrmWmsCountClose form(nullptr, ACounts, ACompany, ASheet, AUserName);
  const bool closed = TAppModal::Execute(form) == mrOk;
  AResult = form.Result();
  return closed;
}

void TfrmWmsCountClose::BuildLayout() {
  // Item wrapping lets the combo and the tick move onto a second row when the window is narrow.
  TAppLayoutGroup* options = AddPanel(Body(), ldHorizontal);
  options->setObjectName(QStringLiteral("grpOptions"));
  options->SetWrapItems(true);
  // The item order is fixed: index 0 is book mode and index 1 is placement mode. Mode() depends on
  // exactly this order.
  FMode = AddCombo(options, QStringLiteral("Sposób zamknięcia:"), {CountModeText(wcmBook), CountModeText(wcmPlacement)}, 300);
  FMode->setObjectName(QStringLiteral("cbMode"));
  FMode->setCurrentIndex(0);
  // The tick starts cleared, so the first plan is computed without excess PW.
  FBookExcess = AddCheck(options, QStringLiteral("PW nadwyżki ponad stan nierozlokowany"));
  FBookExcess->setObjectName(QStringLiteral("chkBookExcess"));
  FBookExcess->setChecked(false);
  for (TAppLayoutItem* item : options->Items()) item->SetAlignVert(avCenter);
  // Both controls recompute the plan on every change, so the grids always show what CloseSheet
  // would book with the current choice. While FLoading is set, changes do not trigger a reload.
  connect(FMode, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading) LoadPlan();
  });
  connect(FBookExcess, &QCheckBox::toggled, this, [this] {
    if (!FLoading) LoadPlan();
  });

  // The three tabs hold the location corrections, the book documents and the remarks, in that
  // order.
  TAppLayoutGroup* tabs = AddGroup(Body(), QString(), ldTabbed);
  tabs->setObjectName(QStringLiteral("grpTabs"));
  tabs->SetAlignVert(avClient);
  TAppLayoutGroup* correctionsTab = AddGroup(tabs, QStringLiteral("Różnice w lokalizacjach"), ldVertical);
  correctionsTab->setObjectName(QStringLiteral("tabCorrections"));
  TAppLayoutGroup* bookTab = AddGroup(tabs, QStringLiteral("Dokumenty"), ldVertical);
  bookTab->setObjectName(QStringLiteral("tabBook"));
  TAppLayoutGroup* warningsTab = AddGroup(tabs, QStringLiteral("Uwagi"), ldVertical);
  warningsTab->setObjectName(QStringLiteral("tabWarnings"));

  AddGrid(correctionsTab, FCorrectionsView, 260)->setObjectName(QStringLiteral("grdCorrections"));
  FCorrectionsView->setObjectName(QStringLiteral("tvCorrections"));
  // The grid columns come from the shared static table, so the layout and FillCorrections use the
  // same column positions.
  CorrectionColumns().Build(FCorrectionsView);
  AddGrid(bookTab, FBookView, 260)->setObjectName(QStringLiteral("grdBook"));
  FBookView->setObjectName(QStringLiteral("tvBook"));
  BookColumns().Build(FBookView);
  AddGrid(warningsTab, FWarningsView, 260)->setObjectName(QStringLiteral("grdWarnings"));
  FWarningsView->setObjectName(QStringLiteral("tvWarnings"));
  // The remarks grid uses the generic remark columns, and an empty plan shows the no-remarks text
  // instead of a blank grid.
  AddRemarkColumns(FWarningsView, 80);
  FWarningsView->SetNoDataText(QStringLiteral("<Brak uwag>"));

  FSummary = AddLabel(Body(), QString(), true);
  FSummary->setObjectName(QStringLiteral("lblSummary"));

  // The button ends the dialog with mrOk. When CloseSheet fails, the handler resets the modal
  // result to mrNone, so the dialog stays open with the refusal in the status line.
  FCloseButton = AddFooterButton(QStringLiteral("Zamknij spis"), aiOk, [this] {
    if (!CloseSheet()) SetModalResult(mrNone);
  }, mrOk);
  FCloseButton->setObjectName(QStringLiteral("btnCloseSheet"));
  AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel)->setObjectName(QStringLiteral("btnCancel"));
}

// Index 1 means placement. Every other index, including -1 for an empty combo, falls back to book
// mode.
TWmsCountMode TfrmWmsCountClose::Mode() const { return FMode->currentIndex() == 1 ? wcmPlacement : wcmBook; }

// The excess tick only applies in placement mode, so the tick is enabled only there.
void TfrmWmsCountClose::LoadPlan() {
  // the tick stays while the box is off: book mode ignores it
  SetControlEnabled(FBookExcess, Mode() == wcmPlacement);
  // The plan is prepared with the chosen mode before the call. If the repository throws, ShowPlan
  // still clears the old lists and shows the note that belongs to the current mode.
  TWmsCountPlan plan;
  plan.Mode = Mode();
  try {
    // The repository computes the plan from the stored sheet id, the mode and the tick. The same
    // three values are passed later to CloseSheet.
    plan = FCounts->Plan(FSheet.Id, Mode(), FBookExcess->isChecked());
  } catch (const Exception& e) {
    // The error goes to the status line and is not rethrown, so the dialog stays usable with an
    // empty plan.
    SetStatus(e.Message(), true);
  }
  ShowPlan(plan);
}

// ShowPlan keeps its own copy of the plan, because FillCorrections and FillBook read FPlan rather
// than the argument.
void TfrmWmsCountClose::ShowPlan(const TWmsCountPlan& APlan) {
  FPlan = APlan;
  FillCorrections();
  FillBook();
  QStringList kinds;
  // One "Uwaga" kind is added per warning, so the kinds list and the warnings list have equal
  // length for FillRemarkRows.
  for (qsizetype i = 0; i < FPlan.Warnings.size(); ++i) kinds << QStringLiteral("Uwaga");
  FillRemarkRows(FWarningsView, kinds, FPlan.Warnings);
  // The summary text is also set as the tooltip, so a long summary can still be read in full when
  // the label truncates it.
  const QString summary = CountPlanSummaryText(FPlan) + u' ' + ModeNote(FPlan.Mode);
  FSummary->SetText(summary);
  FSummary->setToolTip(summary);
}

// BeginUpdate and EndUpdate wrap the refill so the grid redraws once. The row count is set first
// because FillRow writes into rows that already exist.
void TfrmWmsCountClose::FillCorrections() {
  const TAppGridColumns<TWmsCountCorrection>& columns = CorrectionColumns();
  FCorrectionsView->BeginUpdate();
  SetGridRowCount(FCorrectionsView, static_cast<int>(FPlan.Corrections.size()));
  for (int row = 0; row < FPlan.Corrections.size(); ++row) {
    columns.FillRow(FCorrectionsView, row, FPlan.Corrections[row]);
    // The key is the 1-based position in the plan; for example, the third correction gets Id 3. It
    // does not come from a stored record id.
    SetGridValue(FCorrectionsView, row, ccId, row + 1);
  }
  FCorrectionsView->EndUpdate();
}

// The book grid needs no extra key pass, because its key column writes the product id itself.
void TfrmWmsCountClose::FillBook() { BookColumns().Fill(FBookView, FPlan.Book); }

QString TfrmWmsCountClose::SummaryText() const { return FSummary->text(); }

// The repository closes the count using the same mode and tick as the plan shown. FResult changes
// only on success. On an exception, the message goes to the status line and the result is false,
// which keeps the dialog open.
bool TfrmWmsCountClose::CloseSheet() {
  try {
    FResult = FCounts->CloseSheet(FSheet.Id, Mode(), FBookExcess->isChecked(), FUserName);
  } catch (const Exception& e) {
    SetStatus(e.Message(), true);
    return false;
  }
  return true;
}
