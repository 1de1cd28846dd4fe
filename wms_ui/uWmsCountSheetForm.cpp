/*
 * Shows and edits one location count. LoadSheet rereads the sheet from the repository and
 * recomputes FCanEdit from the closed flag and the access rights. It then refills the info line,
 * the location combo and both grids, and restores the previous location and line selection before
 * UpdateState enables the controls and writes the summary. Each edit (scan, set quantity, clear,
 * toggle a location, close) calls the repository through Run, which shows errors in the status
 * line; on success it sets FChanged and calls LoadSheet again, so the view always shows the stored
 * state. Closing and printing go through FCloseFunc and FPrintProc, which the constructor points
 * at the close dialog and the print preview.
 */
#include "wms_ui/uWmsCountSheetForm.h"

#include "common/uAppDateText.h"
#include "common/uException.h"
#include "common/uFormat.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uPrintReport.h"
#include "wms/uWms.h"
#include "wms_tasks/uWmsCountRepository.h"
#include "wms_ui/uWmsCountCloseForm.h"
#include "wms_ui/uWmsCountPrints.h"
#include "wms_ui/uWmsUi.h"

#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// The footer "Zamknij" button ends the dialog with this modal result. Execute ignores the modal
// result and reports only Changed().
constexpr int mrClose = 8;

const QString KClosedText = QStringLiteral("Spis zamknięty - tylko podgląd.");
const QString KNoRightText = QStringLiteral("brak uprawnienia do zmiany zadań WMS (WMS_TASKS).");

// Returns an empty tail when the close produced no inventory. The receipt and issue numbers are
// joined by a space and trimmed, so an empty issue number leaves just the receipt number, and two
// empty numbers give the no-differences text.
QString CloseTail(const TWmsCountResult& AResult) {
  if (AResult.InventoryNumber.isEmpty()) return {};
  const QString numbers = (AResult.ReceiptNumber + u' ' + AResult.IssueNumber).trimmed();
  return Format(QStringLiteral(", inwentaryzacja %s (%s)"), AResult.InventoryNumber,
                numbers.isEmpty() ? QStringLiteral("bez różnic księgowych") : QStringLiteral("dokumenty różnic: ") + numbers);
}

} // namespace

TfrmWmsCountSheet::TfrmWmsCountSheet(QWidget* AOwner, TWmsCountRepository* ACounts, const TCompany& ACompany,
                                     const TWmsCountSheet& ASheet, const TWmsAccess& AAccess)
    : TAppCodeForm(AOwner, QStringLiteral("Spis lokalizacji ") + CountSheetNumber(ASheet), WmsFirmLine(ACompany)),
      FCounts(WmsRequire(ACounts, QStringLiteral("Arkusz spisu wymaga repozytorium spisu lokalizacji."))),
      FCompany(ACompany), FAccess(AAccess), FSheet(ASheet) {
  setObjectName(QStringLiteral("frmWmsCountSheet"));
  // CloseSheet calls this with the current sheet. It opens the close dialog with the user name
  // from the access rights and returns true only when that dialog closed the count.
  FCloseFunc = [this](const TWmsCountSheet& ASheetToClose, TWmsCountResult& AResult) {
    return TfrmWmsCountClose::Execute(FCounts, FCompany, ASheetToClose, FAccess.UserName, AResult);
  };
  FPrintProc = [](const TPrintDocument& ADocument) { TPrintReport::ShowDocument(ADocument); };
  BuildLayout();
  resize(TAppFont::Px(this, 1060), TAppFont::Px(this, 620));
  TAppScale::ScaleForm(this);
  // LoadSheet throws EWmsError when the sheet cannot be found. Constructing the form, and
  // therefore Execute, then fails with that exception.
  LoadSheet();
}

TfrmWmsCountSheet::~TfrmWmsCountSheet() = default;

// The modal result is ignored. The caller learns only whether any edit or close succeeded while
// the dialog was open.
bool TfrmWmsCountSheet::Execute(TWmsCountRepository* ACounts, const TCompany& ACompany, const TWmsCountSheet& ASheet,
                                const TWmsAccess& AAccess) {
  TAppSetup::Initialize();
  TfrmWmsCountSheet form(nullptr, ACounts, ACompany, ASheet, AAccess);
  TAppModal::Execute(form);
  return form.Changed();
}

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmWmsCountSheet::BuildLayout() {
  FInfo = AddLabel(Body(), QString(), true);
  FInfo->setObjectName(QStringLiteral("lblInfo"));

  TAppLayoutGroup* scan = AddPanel(Body(), ldHorizontal);
  scan->setObjectName(QStringLiteral("grpScan"));
  scan->SetWrapItems(true);
  FLocation = AddCombo(scan, QStringLiteral("Lokalizacja:"), {}, 150);
  FLocation->setObjectName(QStringLiteral("cbLocation"));
  FScan = AddText(scan, QStringLiteral("Kod (czytnik):"), 50, 180);
  FScan->setObjectName(QStringLiteral("edScan"));
  FScan->setToolTip(QStringLiteral("Zeskanuj etykietę lokalizacji (wybór lokalizacji) albo kod towaru / opakowania i "
                                   "Enter - spisana ilość rośnie o „Ilość” w jednostce kodu"));
  // Enter in the scan field runs ScanField, the same handler as the "Dodaj" button.
  FEnterFilter = new TWmsEnterFilter(this, [this](QWidget*) { ScanField(); });
  FEnterFilter->Watch(FScan);
  FQuantity = AddNumber(scan, QStringLiteral("Ilość:"), 4, 80);
  FQuantity->setObjectName(QStringLiteral("edQuantity"));
  FQuantity->SetDisplayFormat(QString::fromLatin1(WmsQuantityFormat));
  // The quantity starts at 1. ScanCode treats exactly 1 as "not typed" and lets a code that
  // carries its own quantity count that quantity instead.
  FQuantity->SetValue(Currency::FromInt(1));
  FBatch = AddText(scan, QStringLiteral("Partia:"), 50, 100);
  FBatch->setObjectName(QStringLiteral("edBatch"));
  FExpiry = AddDate(scan, QStringLiteral("Ważna do:"));
  FExpiry->setObjectName(QStringLiteral("edExpiry"));
  QPushButton* addButton = AddButton(scan, QStringLiteral("Dodaj"), aiAdd, [this] { ScanField(); }, 0);
  addButton->setObjectName(QStringLiteral("btnAdd"));
  for (TAppLayoutItem* item : scan->Items()) item->SetAlignVert(avCenter);

  TAppLayoutGroup* commands = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  auto add = [&](const char* AName, const QString& ACaption, TAppIcon AIcon, std::function<void()> AOnClick) {
    return TAppCommandRow::AddCommand(this, commands, QString::fromLatin1(AName), ACaption, AIcon, {},
                                      std::move(AOnClick));
  };
  // Sets the selected line's count to the typed quantity. Whether a line is selected is checked in
  // SetLineQuantity.
  QPushButton* setButton = add("btnSetQuantity", QStringLiteral("Ustaw ilość"), aiEdit,
                               [this] { SetLineQuantity(SelectedLine(), WmsTypedQuantity(FQuantity)); });
  QPushButton* clearButton = add("btnClearLine", QStringLiteral("Wyczyść pozycję"), aiNo, [this] { ClearLine(SelectedLine()); });
  QPushButton* countedButton =
      add("btnLocationCounted", QStringLiteral("Lokalizacja spisana"), aiOk, [this] { ToggleLocationCounted(); });
  QPushButton* closeButton = add("btnCloseSheet", QStringLiteral("Zamknij spis..."), aiOkAll, [this] { CloseSheet(); });
  add("btnPrintSheet", QStringLiteral("Drukuj arkusz"), aiPrint, [this] { PrintSheet(); });
  add("btnPrintDifferences", QStringLiteral("Drukuj różnice"), aiPrint, [this] { PrintDifferences(); });
  // a sheet deleted meanwhile is told in the status line
  add("btnRefresh", QStringLiteral("Odśwież"), aiRefresh,
      [this] { WmsRunCommand([this](const QString& AText, bool AIsError) { SetStatus(AText, AIsError); }, [this] { LoadSheet(); }); });

  TAppLayoutGroup* tabs = AddGroup(Body(), QString(), ldTabbed);
  tabs->setObjectName(QStringLiteral("grpTabs"));
  tabs->SetAlignVert(avClient);
  TAppLayoutGroup* linesTab = AddGroup(tabs, QStringLiteral("Pozycje"), ldVertical);
  linesTab->setObjectName(QStringLiteral("tabLines"));
  TAppLayoutGroup* locationsTab = AddGroup(tabs, QStringLiteral("Lokalizacje"), ldVertical);
  locationsTab->setObjectName(QStringLiteral("tabLocations"));

  using TLine = TWmsCountLine;
  using TCell = TAppGridCell;
  const QString quantityFormat = QString::fromLatin1(WmsQuantityFormat);
  AddGrid(linesTab, FLinesView, 300)->setObjectName(QStringLiteral("grdLines"));
  FLinesView->setObjectName(QStringLiteral("tvLines"));
  // The line columns belong to this form rather than a shared static table, because the stock and
  // difference writers capture this to read FSheet at fill time.
  FLineColumns = std::make_unique<TAppGridColumns<TLine>>();
  (*FLineColumns)
      .Add(clId, {.Caption = QStringLiteral("Id"), .Kind = gckKey, .Write = [](const TLine& L, TCell& C) { C.Integer(L.Id); }})
      .Add(clLocation, {.Caption = QStringLiteral("Lokalizacja"), .Width = 100,
                        .Write = [](const TLine& L, TCell& C) { C.Text(L.LocationCode); }})
      .Add(clCode, {.Caption = QStringLiteral("Kod"), .Width = 100, .Write = [](const TLine& L, TCell& C) { C.Text(L.ProductCode); }})
      .Add(clName, {.Caption = QStringLiteral("Nazwa"), .Width = 220,
                    .Write = [](const TLine& L, TCell& C) { C.Text(L.ProductName); }})
      .Add(clBatch, {.Caption = QStringLiteral("Partia"), .Width = 100, .Write = [](const TLine& L, TCell& C) { C.Text(L.Batch); }})
      .Add(clExpiry, {.Caption = QStringLiteral("Ważna do"), .Width = 85, .Kind = gckDate,
                      .Write = [](const TLine& L, TCell& C) { C.Date(NormalizeExpiry(L.Expiry)); }})
      .Add(clWms, {.Caption = QStringLiteral("Stan WMS"), .Type = gvCurrency, .Width = 90, .Format = quantityFormat,
                   .Write = [this](const TLine& L, TCell& C) {
                     // The stock cell stays empty while the sheet does not show the book, which
                     // keeps the stock out of view during a blind count.
                     if (CountSheetShowsBook(FSheet)) C.Money(L.WmsQuantity);
                     else C.Empty();
                   }})
      .Add(clCounted, {.Caption = QStringLiteral("Spisano"), .Type = gvCurrency, .Width = 90, .Format = quantityFormat,
                       .Write = [](const TLine& L, TCell& C) {
                         // An uncounted line shows an empty cell rather than 0, so a line still to
                         // be counted differs from one counted as zero.
                         if (L.IsCounted) C.Money(L.Counted);
                         else C.Empty();
                       }})
      .Add(clDifference, {.Caption = QStringLiteral("Różnica"), .Type = gvCurrency, .Width = 90, .Format = quantityFormat,
                          .Write = [this](const TLine& L, TCell& C) {
                            // A difference is shown only when the book is visible and the line has
                            // been counted.
                            if (CountSheetShowsBook(FSheet) && L.IsCounted) C.Money(CountLineDifference(L));
                            else C.Empty();
                          }})
      .Add(clUnit, {.Caption = QStringLiteral("J.m."), .Width = 45, .Write = [](const TLine& L, TCell& C) { C.Text(L.UnitName); }});
  FLineColumns->Build(FLinesView);

  using TLocation = TWmsCountLocation;
  AddGrid(locationsTab, FLocationsView, 300)->setObjectName(QStringLiteral("grdLocations"));
  FLocationsView->setObjectName(QStringLiteral("tvLocations"));
  FLocationColumns = std::make_unique<TAppGridColumns<TLocation>>();
  (*FLocationColumns)
      .Add(coId, {.Caption = QStringLiteral("Id"), .Kind = gckKey,
                  .Write = [](const TLocation& L, TCell& C) { C.Integer(L.LocationId); }})
      .Add(coAddress, {.Caption = QStringLiteral("Adres"), .Width = 120,
                       .Write = [](const TLocation& L, TCell& C) { C.Text(L.LocationCode); }})
      .Add(coZone, {.Caption = QStringLiteral("Strefa"), .Width = 160,
                    .Write = [](const TLocation& L, TCell& C) { C.Text(L.ZoneName); }})
      .Add(coCounted, {.Caption = QStringLiteral("Spisana"), .Width = 70, .Write = [](const TLocation& L, TCell& C) {
                         C.Text(L.Counted ? QStringLiteral("tak") : QStringLiteral("nie"));
                       }})
      .Add(coLines, {.Caption = QStringLiteral("Pozycji"), .Type = gvInteger, .Width = 70})
      .Add(coCountedLines, {.Caption = QStringLiteral("Spisanych pozycji"), .Type = gvInteger, .Width = 100});
  FLocationColumns->Build(FLocationsView);

  FSummary = AddLabel(Body(), QString(), true);
  FSummary->setObjectName(QStringLiteral("lblSummary"));

  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));

  // UpdateState enables or disables exactly these controls. Printing, refreshing and the footer
  // button stay available on a closed sheet or without edit rights.
  FEditControls = {FLocation, FScan, FQuantity, FBatch, FExpiry, addButton, setButton, clearButton, countedButton,
                   closeButton};
}

// The scan field gets focus only when editing is allowed; otherwise no control is focused.
QWidget* TfrmWmsCountSheet::InitialControl() { return FCanEdit ? FScan : nullptr; }

// ---------------------------------------------------------------------------------------------------------
// Showing the sheet

void TfrmWmsCountSheet::LoadSheet() {
  // The location id and line id are remembered before the reload, because rows can move and
  // selection is restored by id rather than by position.
  const int locationId = CurrentLocationId();
  const int lineIndex = SelectedLine();
  const int lineId = lineIndex >= 0 ? FSheet.Lines[lineIndex].Id : 0;

  TWmsCountSheet sheet;
  if (!FCounts->FindSheet(FSheet.Id, sheet))
    throw EWmsError(QStringLiteral("Nie znaleziono spisu lokalizacji - mógł zostać usunięty."));
  FSheet = sheet;
  // Editing needs an open sheet and the WMS task right. Every edit method checks FCanEdit again.
  FCanEdit = !FSheet.Closed && CanEditWmsTasks(FAccess);

  const QString tail =
      FSheet.InventoryNumber.isEmpty() ? QString() : QStringLiteral(" Inwentaryzacja ") + FSheet.InventoryNumber + u'.';
  FInfo->SetText(Format(QStringLiteral("%s - %s, %s, dzień %s; %s.%s"), CountSheetNumber(FSheet), FSheet.WarehouseName,
                        FSheet.Scope, TAppDateText::DateText(FSheet.Date), CountSheetStatusText(FSheet), tail));

  {
    // The blocker keeps the refill from firing index-change handlers. The index is left at -1
    // until the previous location is restored.
    const QSignalBlocker blocker(FLocation);
    FLocation->clear();
    QStringList codes;
    codes.reserve(FSheet.Locations.size());
    for (const TWmsCountLocation& location : FSheet.Locations) codes << location.LocationCode;
    FLocation->addItems(codes);
    FLocation->setCurrentIndex(-1);
  }
  FillLines();
  FillLocations();

  // The previous location is restored if it is still in the sheet; otherwise the first location is
  // selected. An empty sheet leaves the combo at -1.
  if (!SelectLocation(locationId) && !FSheet.Locations.isEmpty()) FLocation->setCurrentIndex(0);
  if (lineId != 0) SelectLine(lineId);
  UpdateState();
}

void TfrmWmsCountSheet::FillLines() {
  FLineColumns->Fill(FLinesView, FSheet.Lines);
  const bool shows = CountSheetShowsBook(FSheet);
  // Besides hiding the stock and difference columns, this also removes them from the customization
  // list, so a user cannot reveal them while the book is hidden.
  for (int position : {clWms, clDifference}) {
    TAppGridColumn* column = FLinesView->ColumnAtPosition(position);
    column->SetVisible(shows);
    column->SetVisibleForCustomization(shows);
  }
}

void TfrmWmsCountSheet::FillLocations() {
  // For each location id, first holds the number of lines and second the number of counted lines.
  // A location with no lines gets 0 and 0 from value().
  QHash<int32_t, QPair<int, int>> counts;
  counts.reserve(FSheet.Locations.size());
  for (const TWmsCountLine& line : FSheet.Lines) {
    QPair<int, int>& count = counts[line.LocationId];
    ++count.first;
    if (line.IsCounted) ++count.second;
  }
  FLocationsView->BeginUpdate();
  FLocationColumns->Fill(FLocationsView, FSheet.Locations);
  TAppGridData* data = FLocationsView->Data();
  for (int row = 0; row < FSheet.Locations.size(); ++row) {
    const QPair<int, int> count = counts.value(FSheet.Locations[row].LocationId);
    data->SetInteger(row, coLines, count.first);
    data->SetInteger(row, coCountedLines, count.second);
  }
  FLocationsView->EndUpdate();
}

// The number of lines with a difference is added only while the book is visible and the sheet is
// still open.
void TfrmWmsCountSheet::UpdateState() {
  for (QWidget* control : FEditControls) SetControlEnabled(control, FCanEdit);
  const QString differences = CountSheetShowsBook(FSheet) && !FSheet.Closed
                                  ? Format(QStringLiteral(" Pozycji z różnicą: %d."), DifferenceLineCount(FSheet.Lines))
                                  : QString();
  const QString summary = Format(QStringLiteral("Lokalizacji: %d, spisanych: %d. Pozycji: %d, spisanych: %d.%s"),
                                 static_cast<int>(FSheet.Locations.size()), CountedLocationCount(FSheet.Locations),
                                 static_cast<int>(FSheet.Lines.size()), CountedLineCount(FSheet.Lines), differences);
  FSummary->SetText(summary);
  // The status line is set only for a closed or read-only sheet. Otherwise the last action's
  // message stays.
  if (FSheet.Closed) SetStatus(KClosedText, false);
  else if (!FCanEdit) SetStatus(WmsReadOnlyText(KNoRightText), false);
}

QString TfrmWmsCountSheet::InfoText() const { return FInfo->text(); }

QString TfrmWmsCountSheet::SummaryText() const { return FSummary->text(); }

// The combo was filled in the order of FSheet.Locations, so its index maps directly to a location.
// Any index outside that range gives 0.
int TfrmWmsCountSheet::CurrentLocationId() const {
  const int index = FLocation->currentIndex();
  return index >= 0 && index < FSheet.Locations.size() ? FSheet.Locations[index].LocationId : 0;
}

// Id 0 means no location. An id that is not in this sheet returns false and leaves the selection
// unchanged.
bool TfrmWmsCountSheet::SelectLocation(int ALocationId) {
  if (ALocationId == 0) return false;
  const int index = IndexOfCountLocation(FSheet.Locations, ALocationId);
  if (index < 0 || index >= FLocation->count()) return false;
  FLocation->setCurrentIndex(index);
  return true;
}

// The focused grid row is used as an index into FSheet.Lines, in the order Fill wrote them. The
// result is -1 when no valid row is focused.
int TfrmWmsCountSheet::SelectedLine() const {
  const int record = FocusedGridRow(FLinesView);
  return record >= 0 && record < FSheet.Lines.size() ? record : -1;
}

// Finds the line by its key in the Id column. Id 0 never matches.
bool TfrmWmsCountSheet::SelectLine(int ALineId) { return ALineId != 0 && LocateGridKey(FLinesView, ALineId, clId); }

// ---------------------------------------------------------------------------------------------------------
// Counting

bool TfrmWmsCountSheet::Run(const std::function<void()>& ACall) {
  // Only Exception and its subclasses are caught and shown in the status line; any other exception
  // propagates to the caller.
  try {
    ACall();
    return true;
  } catch (const Exception& e) {
    SetStatus(e.Message(), true);
    return false;
  }
}

void TfrmWmsCountSheet::ScanField() {
  // The field is cleared only when the scan was accepted, so a rejected code stays in place to be
  // corrected.
  if (ScanCode(FScan->text())) FScan->clear();
}

bool TfrmWmsCountSheet::ScanCode(const QString& ACode) {
  const QString code = ACode.trimmed();
  // A read-only sheet or a blank code returns false without any message.
  if (!FCanEdit || code.isEmpty()) return false;
  TWmsScanResult resolved;
  TWmsLocation location;
  bool ownLocation = false;
  // A location label selects that location only when the location belongs to this sheet. Any other
  // code, including a label of another location, goes on to be registered as a product scan.
  if (!Run([&] {
        resolved = FCounts->Wms().ResolveCode(FSheet.CompanyId, FSheet.WarehouseId, code);
        ownLocation = resolved.IsLocationScan() && FCounts->Wms().FindLocation(resolved.LocationId, location) &&
                      IndexOfCountLocation(FSheet.Locations, location.Id) >= 0;
      }))
    return false;
  if (ownLocation) {
    SelectLocation(location.Id);
    SetStatus(QStringLiteral("Lokalizacja ") + location.Code + QStringLiteral(" - skanuj towary."), false);
    return true;
  }
  // A product can be counted only into a chosen location, so the user must select or scan one
  // first.
  if (CurrentLocationId() == 0) {
    SetStatus(QStringLiteral("Najpierw wybierz albo zeskanuj lokalizację."), true);
    return false;
  }
  const Currency typed = WmsTypedQuantity(FQuantity);
  // Commit turns any text still being typed in the expiry editor into its date before the value is
  // read.
  FExpiry->Commit();
  TWmsCountScan scan;
  scan.SheetId = FSheet.Id;
  scan.LocationId = CurrentLocationId();
  scan.ProductCode = code;
  // a code that carries its own quantity counts it while "Ilość:" is left at one
  const bool ownQuantity = resolved.IsProductScan() && resolved.Quantity > Currency() && typed == Currency::FromInt(1);
  // For example, a code carrying its own quantity with "Ilość" at 1 is sent with zero; with
  // "Ilość" at 3, the typed 3 is sent for the same code.
  scan.Quantity = ownQuantity ? Currency() : typed;
  scan.Batch = FBatch->text();
  scan.Expiry = FExpiry->Date();
  scan.Replace = false;
  TWmsCountScanResult result;
  if (!Run([&] { result = FCounts->RegisterScan(scan, FAccess.UserName); })) return false;
  // FChanged is set before the reload, so Execute reports the change even if the reload fails
  // afterwards.
  FChanged = true;
  LoadSheet();
  // The line the repository registered the scan into is selected, so the user sees the line that
  // just changed.
  SelectLine(result.LineId);
  SetStatus(Format(QStringLiteral("%s %s: spisano %s %s (dodano %s)."), result.ProductCode, result.ProductName,
                   WmsQuantityText(result.Counted), result.UnitName, WmsQuantityText(result.Added)),
            false);
  return true;
}

// Sets the selected line's count to the given value, using the line's location, product, batch and
// expiry, unlike ClearLine, which passes only the line id. When the result carries no line id, the
// old line's id is used to restore the selection.
bool TfrmWmsCountSheet::SetLineQuantity(int AIndex, Currency AValue) {
  if (!FCanEdit) return false;
  if (AIndex < 0 || AIndex >= FSheet.Lines.size()) {
    SetStatus(QStringLiteral("Zaznacz pozycję na liście."), true);
    return false;
  }
  const TWmsCountLine line = FSheet.Lines[AIndex];
  TWmsCountScanResult result;
  if (!Run([&] {
        result = FCounts->SetCount(FSheet.Id, line.LocationId, line.ProductId, line.Batch, line.Expiry, AValue, true,
                                   FAccess.UserName);
      }))
    return false;
  FChanged = true;
  LoadSheet();
  SelectLine(result.LineId != 0 ? result.LineId : line.Id);
  SetStatus(Format(QStringLiteral("%s: spisano %s %s."), CountLineProductText(line), WmsQuantityText(AValue), line.UnitName),
            false);
  return true;
}

// Unlike SetLineQuantity, an invalid index returns false without a status message.
bool TfrmWmsCountSheet::ClearLine(int AIndex) {
  if (!FCanEdit || AIndex < 0 || AIndex >= FSheet.Lines.size()) return false;
  const TWmsCountLine line = FSheet.Lines[AIndex];
  if (!Run([&] { FCounts->ClearCount(line.Id, FAccess.UserName); })) return false;
  FChanged = true;
  LoadSheet();
  SetStatus(Format(QStringLiteral("%s: spis pozycji wyczyszczony."), CountLineProductText(line)), false);
  return true;
}

// Flips the counted flag of the chosen location. Marking it counted means its uncounted lines
// count as 0 at close.
bool TfrmWmsCountSheet::ToggleLocationCounted() {
  const int locationId = CurrentLocationId();
  if (!FCanEdit || locationId == 0) return false;
  // CurrentLocationId returns a nonzero id only for a location in FSheet.Locations, so this index
  // is valid here.
  const TWmsCountLocation location = FSheet.Locations[IndexOfCountLocation(FSheet.Locations, locationId)];
  const bool counted = !location.Counted;
  if (!Run([&] { FCounts->SetLocationCounted(FSheet.Id, locationId, counted, FAccess.UserName); })) return false;
  FChanged = true;
  LoadSheet();
  SetStatus(Format(counted ? QStringLiteral("Lokalizacja %s spisana - niespisane pozycje liczą się przy zamknięciu jako 0.")
                           : QStringLiteral("Lokalizacja %s znów do spisania."),
                   location.LocationCode),
            false);
  return true;
}

// The close dialog decides the outcome. After a successful close, the reload marks the sheet
// closed and UpdateState disables every edit control.
bool TfrmWmsCountSheet::CloseSheet() {
  if (!FCanEdit || !FCloseFunc) return false;
  TWmsCountResult result;
  if (!FCloseFunc(FSheet, result)) return false;
  FChanged = true;
  LoadSheet();
  SetStatus(Format(QStringLiteral("Spis %s zamknięty: ruchów korekt %d%s."), CountSheetNumber(FSheet), result.MoveCount,
                   CloseTail(result)),
            false);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Prints

bool TfrmWmsCountSheet::PrintSheet() {
  if (!FPrintProc) return false;
  // Stock is requested only for a non-blind sheet. TWmsCountPrints::Sheet additionally requires
  // that the sheet shows the book.
  FPrintProc(TWmsCountPrints::Sheet(FCompany, FSheet, !FSheet.Blind));
  return true;
}

bool TfrmWmsCountSheet::PrintDifferences() {
  // The differences print is refused while the book is hidden, because its rows would show the
  // stock quantities.
  if (!CountSheetShowsBook(FSheet)) {
    SetStatus(QStringLiteral("Spis ślepy - różnice widoczne po zamknięciu spisu."), true);
    return false;
  }
  if (!FPrintProc) return false;
  FPrintProc(TWmsCountPrints::Differences(FCompany, FSheet));
  return true;
}
