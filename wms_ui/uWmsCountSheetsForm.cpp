/*
 * Shows the location counts of one company whose count day falls in the chosen date range, with
 * commands to create, open, delete and print them. The commands reach dialogs, confirmation and
 * printing only through the function fields set in the constructor. Every change ends in
 * LoadSheets, which rereads the repository, rebuilds FItems and the grid together, and refocuses a
 * sheet by its id. FItems is indexed by SelectedIndex, so it must always match the grid rows.
 * FLoading keeps button updates quiet while the grid is refilled.
 */
#include "wms_ui/uWmsCountSheetsForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uPrintReport.h"
#include "wms_tasks/uWmsCountRepository.h"
#include "wms_ui/uWmsCountNewForm.h"
#include "wms_ui/uWmsCountPrints.h"
#include "wms_ui/uWmsCountSheetForm.h"
#include "wms_ui/uWmsUi.h"

#include <QItemSelectionModel>
#include <QPushButton>

#include <algorithm>

// FCanEdit is fixed once from the access rights and gates only creating and deleting; opening and
// printing stay available without it.
TfrmWmsCountSheets::TfrmWmsCountSheets(QWidget* AOwner, TWmsCountRepository* ACounts, const TCompany& ACompany,
                                       const TWmsAccess& AAccess, const QDate& AToday)
    : TAppCodeForm(AOwner, QStringLiteral("Spisy lokalizacji WMS"), WmsFirmLine(ACompany)),
      FCounts(WmsRequire(ACounts, QStringLiteral("Lista spisów wymaga repozytorium spisu lokalizacji."))),
      FCompany(ACompany), FAccess(AAccess), FCanEdit(CanAddWmsTasks(AAccess)) {
  setObjectName(QStringLiteral("frmWmsCountSheets"));
  // NewSheet, OpenSheet, DeleteSheet and PrintSheet go through these four fields, and each one
  // returns early or does nothing when its field is empty.
  FNewFunc = [this](TWmsCountSheet& ASheet) {
    return TfrmWmsCountNew::Execute(FCounts, FCompany, FAccess.UserName, ASheet);
  };
  FOpenFunc = [this](const TWmsCountSheet& ASheet) {
    return TfrmWmsCountSheet::Execute(FCounts, FCompany, ASheet, FAccess);
  };
  FConfirm = [](const QString& AText) {
    return TAppDialog::Confirm(AText, QStringLiteral("Spisy lokalizacji"), false, QStringLiteral("Usuń"));
  };
  FPrintProc = [](const TPrintDocument& ADocument) { TPrintReport::ShowDocument(ADocument); };
  // An invalid AToday, as Execute passes, falls back to the system date; that day anchors the
  // filter's initial this-year range.
  BuildLayout(AToday.isValid() ? AToday : QDate::currentDate());
  resize(TAppFont::Px(this, 1000), TAppFont::Px(this, 540));
  TAppScale::ScaleForm(this);
  SetStatus(FCanEdit ? QString() : WmsReadOnlyText(QStringLiteral("brak prawa dodawania zadań WMS: spisy można "
                                                                  "otwierać i drukować, ale nie zakładać ani usuwać.")),
            false);
  // 0 means no preferred sheet, so the first load focuses the first row of the list, if there is
  // one.
  LoadSheets(0);
}

TfrmWmsCountSheets::~TfrmWmsCountSheets() = default;

void TfrmWmsCountSheets::Execute(TWmsCountRepository* ACounts, const TCompany& ACompany, const TWmsAccess& AAccess) {
  TAppSetup::Initialize();
  TfrmWmsCountSheets form(nullptr, ACounts, ACompany, AAccess, QDate());
  TAppModal::Execute(form);
}

QWidget* TfrmWmsCountSheets::InitialControl() { return FView; }

void TfrmWmsCountSheets::BuildLayout(const QDate& AToday) {
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  FNewButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnNew"), QStringLiteral("Nowy spis..."), aiAdd,
                                          {}, [this] { NewSheet(); });
  FOpenButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnOpen"), QStringLiteral("Otwórz"), aiEdit, {},
                                           [this] { OpenSheet(); });
  FDeleteButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnDelete"), QStringLiteral("Usuń"), aiDelete,
                                             {}, [this] { DeleteSheet(); });
  FPrintButton = TAppCommandRow::AddCommand(this, row, QStringLiteral("btnPrint"), QStringLiteral("Drukuj arkusz"),
                                            aiPrint, {}, [this] { PrintSheet(); });
  FSearch = new TAppGridSearch(this, row, {}, 200);

  TAppLayoutGroup* filters = TAppDateRangeFilter::AddPanel(Body());
  filters->setObjectName(QStringLiteral("grpFilters"));
  filters->SetWrapItems(true);
  FDates = new TAppDateRangeFilter(this, filters, QStringLiteral("Dzień spisu:"), drpThisYear, {}, AToday);
  FSummary = AddSummaryLabel(filters);
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  // room for the whole line at hundreds of counts
  FSummary->SetDesignSize(QSize(240, 21));
  for (TAppLayoutItem* item : filters->Items()) item->SetAlignVert(avCenter);
  // Any change of the range reloads the list; the focused sheet stays focused only if its day is
  // still inside the new range.
  connect(FDates, &TAppDateRangeFilter::Changed, this, [this] { LoadSheets(0); });

  AddGrid(Body(), FView, 320)->setObjectName(QStringLiteral("grdSheets"));
  FView->setObjectName(QStringLiteral("tvSheets"));
  using TRow = TWmsCountSheet;
  using TCell = TAppGridCell;
  FColumns = std::make_unique<TAppGridColumns<TRow>>();
  (*FColumns)
      .Add(colId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                   .Write = [](const TRow& R, TCell& C) { C.Integer(R.Id); }})
      .Add(colNumber, {.Caption = QStringLiteral("Numer"), .Width = 90,
                       .Write = [](const TRow& R, TCell& C) { C.Text(CountSheetNumber(R)); }})
      .Add(colDate, {.Caption = QStringLiteral("Dzień"), .Width = 85, .Kind = gckDate,
                     .Write = [](const TRow& R, TCell& C) { C.Date(R.Date); }})
      .Add(colWarehouse, {.Caption = QStringLiteral("Magazyn"), .Width = 140,
                          .Write = [](const TRow& R, TCell& C) { C.Text(R.WarehouseName); }})
      .Add(colScope, {.Caption = QStringLiteral("Zakres"), .Width = 200,
                      .Write = [](const TRow& R, TCell& C) { C.Text(R.Scope); }})
      .Add(colState, {.Caption = QStringLiteral("Stan"), .Width = 190,
                      .Write = [](const TRow& R, TCell& C) { C.Text(CountSheetStatusText(R)); }})
      .Add(colLocations, {.Caption = QStringLiteral("Lokalizacji"), .Type = gvInteger, .Width = 75,
                          .Write = [](const TRow& R, TCell& C) { C.Integer(R.LocationCount); }})
      .Add(colCounted, {.Caption = QStringLiteral("Spisanych"), .Type = gvInteger, .Width = 75,
                        .Write = [](const TRow& R, TCell& C) { C.Integer(R.CountedLocationCount); }})
      .Add(colLines, {.Caption = QStringLiteral("Pozycji"), .Type = gvInteger, .Width = 70,
                      .Write = [](const TRow& R, TCell& C) { C.Integer(R.LineCount); }})
      .Add(colInventory, {.Caption = QStringLiteral("Dokumenty różnic"), .Width = 110,
                          .Write = [](const TRow& R, TCell& C) { C.Text(R.InventoryNumber); }})
      .Add(colDescription, {.Caption = QStringLiteral("Opis"), .Width = 180,
                            .Write = [](const TRow& R, TCell& C) { C.Text(R.Description); }});
  FColumns->Build(FView);
  FSearch->AddView(FView);
  // Filling the grid moves the current row many times; FLoading skips those updates, and
  // LoadSheets makes one call at the end instead.
  connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FLoading) UpdateButtons();
  });
  // Only a left double click on a data row with a record opens the sheet; any other click returns
  // false.
  FView->OnCellDblClick = [this](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                 Qt::KeyboardModifiers) {
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    OpenSheet();
    return true;
  };

  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));
}

// ---------------------------------------------------------------------------------------------------------
// The list

void TfrmWmsCountSheets::LoadSheets(int32_t ASelectId) {
  // An explicit id wins over the focused row. After a delete, LoadSheets(0) takes the deleted
  // sheet's id, which is no longer found, so focus falls to the first row.
  const int32_t select = ASelectId != 0 ? ASelectId : static_cast<int32_t>(FocusedGridKey(FView, colId));
  const TAppDateRange range = FDates->Range();
  TWmsCountSheets items;
  // Every sheet GetSheets returns for the company is read and then filtered here by its Date.
  for (const TWmsCountSheet& sheet : FCounts->GetSheets(FCompany.Id, -1))
    if (range.Contains(sheet.Date)) items.append(sheet);
  FItems = std::move(items);
  FLoading = true;
  FColumns->Fill(FView, FItems);
  // An empty list focuses nothing; otherwise the first row is focused when no sheet was asked for
  // or the wanted one is gone.
  if (!FItems.isEmpty() && (select == 0 || !LocateGridKey(FView, select, colId))) FView->FocusRecord(0);
  FLoading = false;
  // Example: 5 sheets in range, 2 of them closed, gives "Spisów: 5, otwartych: 3."
  const int open = static_cast<int>(
      std::count_if(FItems.cbegin(), FItems.cend(), [](const TWmsCountSheet& ASheet) { return !ASheet.Closed; }));
  const QString summary = Format(QStringLiteral("Spisów: %d, otwartych: %d."), static_cast<int>(FItems.size()), open);
  FSummary->SetText(summary);
  FSummary->setToolTip(summary);
  UpdateButtons();
}

int TfrmWmsCountSheets::SelectedIndex() const {
  const int32_t id = static_cast<int32_t>(FocusedGridKey(FView, colId));
  // A focused key of 0 is treated as no selection; otherwise the result is the sheet's position in
  // FItems.
  return id == 0 ? -1 : IndexOfCountSheet(FItems, id);
}

void TfrmWmsCountSheets::UpdateButtons() {
  const int index = SelectedIndex();
  FNewButton->setEnabled(FCanEdit);
  FOpenButton->setEnabled(index >= 0);
  // Only open sheets can be deleted, and only with edit rights.
  FDeleteButton->setEnabled(FCanEdit && index >= 0 && !FItems[index].Closed);
  // Printing stays enabled even without a selection; PrintSheet then simply returns false.
  FPrintButton->setEnabled(true);
}

bool TfrmWmsCountSheets::NewSheet() {
  if (!FCanEdit || !FNewFunc) return false;
  TWmsCountSheet sheet;
  // A dialog that reports success but leaves Id at 0 counts as nothing created.
  if (!FNewFunc(sheet) || sheet.Id == 0) return false;
  // A new sheet dated outside the filter would not be listed and could not be focused, so the
  // range is widened to all dates first.
  if (!FDates->Range().Contains(sheet.Date)) FDates->SetRange(TAppDateRange::All());
  LoadSheets(sheet.Id);
  SetStatus(Format(QStringLiteral("Utworzono spis %s (lokalizacji: %d)."), CountSheetNumber(sheet),
                   static_cast<int>(sheet.Locations.size())),
            false);
  // The new sheet opens straight away, and the list is read again afterwards because its counts
  // and state may have changed in that window.
  if (FOpenFunc) {
    FOpenFunc(sheet);
    LoadSheets(sheet.Id);
  }
  return true;
}

bool TfrmWmsCountSheets::OpenSheet() {
  const int index = SelectedIndex();
  if (index < 0) {
    SetStatus(QStringLiteral("Zaznacz spis na liście."), true);
    return false;
  }
  // The sheet is copied because LoadSheets replaces FItems; the list is reloaded even when there
  // is no open function.
  const TWmsCountSheet sheet = FItems[index];
  const bool opened = static_cast<bool>(FOpenFunc);
  if (opened) FOpenFunc(sheet);
  LoadSheets(sheet.Id);
  return opened;
}

bool TfrmWmsCountSheets::DeleteSheet() {
  const int index = SelectedIndex();
  if (!FCanEdit || index < 0) return false;
  // The sheet is copied before the reload below, which replaces FItems; its number is kept for the
  // status message.
  const TWmsCountSheet sheet = FItems[index];
  const QString number = CountSheetNumber(sheet);
  // Without a confirmation function nothing is ever deleted.
  if (!FConfirm || !FConfirm(Format(QStringLiteral("Usunąć spis %s (%s)?"), number, sheet.Scope))) return false;
  try {
    // On a repository exception its message goes to the status line and the list is left as it
    // was.
    FCounts->DeleteSheet(sheet.Id, FAccess.UserName);
  } catch (const Exception& AError) {
    SetStatus(AError.Message(), true);
    return false;
  }
  LoadSheets(0);
  SetStatus(QStringLiteral("Usunięto spis ") + number + u'.', false);
  return true;
}

bool TfrmWmsCountSheets::PrintSheet() {
  const int index = SelectedIndex();
  if (index < 0 || !FPrintProc) return false;
  TWmsCountSheet sheet;
  // The sheet is reread by id instead of printing the list row; if it is no longer found, nothing
  // is printed. The third argument is the negation of its Blind flag.
  if (!FCounts->FindSheet(FItems[index].Id, sheet)) return false;
  FPrintProc(TWmsCountPrints::Sheet(FCompany, sheet, !sheet.Blind));
  return true;
}
