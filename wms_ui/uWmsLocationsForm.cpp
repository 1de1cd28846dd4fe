/*
 * Builds the two-tab warehouse structure form, with one tab for locations and one for zones, and a
 * warehouse combo that chooses which warehouse both grids show. LoadData is the single refresh
 * path: it re-reads zones, locations and settings from the repository, refills both grids,
 * restores focus, rewrites the summary and re-enables the buttons. Each command opens its dialog
 * through a replaceable std::function member, sends repository writes through Run so failures land
 * in the status line, and then calls LoadData. FLoading is true while code itself changes the
 * combo or the grids, so the change handlers skip their work. The warehouse combo, summary and
 * search are moved into the tool row of whichever tab is active.
 */
#include "wms_ui/uWmsLocationsForm.h"

#include "common/uFormat.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppGridTreeModel.h"
#include "ui/uAppLabel.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "wms/uWmsRepository.h"
#include "wms_ui/uWmsLabels.h"
#include "wms_ui/uWmsLocationForm.h"
#include "wms_ui/uWmsUi.h"
#include "wms_ui/uWmsZoneForm.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QStringDecoder>
#include <QTabWidget>

#include <algorithm>

namespace {

// Empty when the location has no zone code, even if a zone name is set; otherwise code and name
// are joined, e.g. code "A" and name "Odbiór" give "A - Odbiór", while an empty name gives just
// "A".
QString ZoneText(const TWmsLocation& ALocation) {
  if (ALocation.ZoneCode.isEmpty()) return QString();
  if (ALocation.ZoneName.isEmpty()) return ALocation.ZoneCode;
  return ALocation.ZoneCode + QStringLiteral(" - ") + ALocation.ZoneName;
}

} // namespace

TfrmWmsLocations::TfrmWmsLocations(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany,
                                   const TWmsAccess& AAccess, int32_t AWarehouseId)
    : TAppCodeForm(AOwner, QStringLiteral("Struktura magazynu"), WmsFirmLine(ACompany)),
      FRepository(WmsRequire(ARepository, QStringLiteral("Struktura magazynu wymaga repozytorium WMS."))),
      FCompany(ACompany), FAccess(AAccess) {
  setObjectName(QStringLiteral("frmWmsLocations"));
  // Read once; the combo is never rebuilt, so warehouses added later appear only in a new form.
  FWarehouses = FRepository->GetWarehouses(FCompany.Id);

  // One wrapping row per tab: the warehouse, the summary and the search move into the row of the active
  // tab, so that they wrap together with its tools at any width.
  TAppLayoutGroup* locationTools = TAppCommandRow::Add(this, Body(), QStringLiteral("grpLocationTools"));
  TAppLayoutGroup* zoneTools = TAppCommandRow::Add(this, Body(), QStringLiteral("grpZoneTools"));
  QStringList captions;
  // Captions follow FWarehouses one to one, so combo index i always means FWarehouses[i]; the
  // change handler and SelectWarehouse rely on this.
  for (const TWarehouse& warehouse : FWarehouses) captions << WarehouseCaption(warehouse);
  FWarehouse = AddCombo(locationTools, QStringLiteral("Magazyn:"), captions, 260);
  FWarehouse->setObjectName(QStringLiteral("cbWarehouse"));
  // The combo is hidden when CountWarehouses reports no more than one warehouse, but it still
  // exists and holds the current index.
  SetControlVisible(FWarehouse, CountWarehouses(FWarehouses) > 1);
  FSummary = AddSummaryLabel(locationTools);
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  // Wide enough for the whole sentence; the hint still holds it where the row is narrower.
  FSummary->SetDesignSize(QSize(420, 21));

  // Shortcut that always creates the command with this form as owner and an empty string in the
  // argument after the icon.
  auto add = [this](TAppLayoutGroup* ARow, const char* AName, const QString& ACaption, TAppIcon AIcon,
                    std::function<void()> AOnClick) {
    return TAppCommandRow::AddCommand(this, ARow, QString::fromLatin1(AName), ACaption, AIcon, QString(),
                                      std::move(AOnClick));
  };
  FAddButton = add(locationTools, "btnAdd", QStringLiteral("Dodaj"), aiAdd, [this] { AddLocation(); });
  FEditButton = add(locationTools, "btnEdit", QStringLiteral("Edytuj"), aiEdit, [this] { EditLocation(); });
  FDeleteButton = add(locationTools, "btnDelete", QStringLiteral("Usuń"), aiDelete, [this] { DeleteLocation(); });
  FGeneratorButton =
      add(locationTools, "btnGenerator", QStringLiteral("Generator..."), aiAdd, [this] { GenerateLocations(); });
  FImportButton = add(locationTools, "btnImport", QStringLiteral("Import CSV..."), aiFolder, [this] { ImportLocations(); });
  // The toolbar toggle never supplies a block reason.
  FBlockButton = add(locationTools, "btnBlock", QStringLiteral("Zablokuj / odblokuj"), aiNo,
                     [this] { ToggleBlocked(QString()); });
  FLabelsButton = add(locationTools, "btnLabels", QStringLiteral("Etykiety..."), aiPrint, [this] { PrintLabels(); });
  // Stays hidden until SetLabelsProc installs a procedure.
  SetControlVisible(FLabelsButton, false);
  // Passing 0 asks LoadData to keep whichever location is focused.
  FRefreshButton = add(locationTools, "btnRefresh", QStringLiteral("Odśwież"), aiRefresh, [this] { LoadData(0); });
  FAddZoneButton = add(zoneTools, "btnAddZone", QStringLiteral("Dodaj"), aiAdd, [this] { AddZone(); });
  FEditZoneButton = add(zoneTools, "btnEditZone", QStringLiteral("Edytuj"), aiEdit, [this] { EditZone(); });
  FDeleteZoneButton = add(zoneTools, "btnDeleteZone", QStringLiteral("Usuń"), aiDelete, [this] { DeleteZone(); });
  // Indexed by tab index in UpdateTabTools, so the order must match BuildGrids, which adds the
  // locations tab first and the zones tab second.
  FTabTools = {locationTools, zoneTools};
  // Created in the location row; UpdateTabTools moves its edit wherever the active tab needs it.
  FSearch = new TAppGridSearch(this, locationTools, {}, 200);
  // UpdateTabTools uses these positions: 0 and 1 go to the front of the row, 2 goes to the end.
  FSharedItems = {TAppLayoutItem::Of(FWarehouse), TAppLayoutItem::Of(FSummary), TAppLayoutItem::Of(FSearch->Edit())};

  FTabs = AddGroup(Body(), QString(), ldTabbed);
  FTabs->setObjectName(QStringLiteral("grpTabs"));
  FTabs->SetAlignVert(avClient);
  BuildGrids(FTabs);
  FSearch->AddView(FLocationsView);
  FSearch->AddView(FZonesView);
  connect(FTabs->Tabs(), &QTabWidget::currentChanged, this, [this] { UpdateTabTools(); });
  // Called once by hand because currentChanged fires only when the tab changes, not for the first
  // tab.
  UpdateTabTools();

  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));

  // A record with Id 0 is new and is judged by the add right; an existing one by the edit right.
  // The result becomes the dialog's edit flag.
  FZoneEditor = [this](TWmsZone& AZone) {
    return TfrmWmsZone::Execute(FRepository, FCompany, AZone, FAccess.UserName,
                                AZone.Id != 0 ? CanEditWmsSetup(FAccess) : CanAddWmsSetup(FAccess));
  };
  FLocationEditor = [this](TWmsLocation& ALocation) {
    return TfrmWmsLocation::Execute(FRepository, FCompany, FZones, ALocation, FAccess.UserName,
                                    ALocation.Id != 0 ? CanEditWmsSetup(FAccess) : CanAddWmsSetup(FAccess));
  };
  // Reads FWarehouseId and FZones at call time, so the generator always targets the warehouse the
  // combo currently shows.
  FGenerator = [this] {
    return TfrmWmsLocationGenerator::Execute(FRepository, FCompany, FWarehouseId, FZones, FAccess.UserName);
  };
  FFileNameFunc = &TfrmWmsLocations::ChooseImportFile;
  FConfirm = [](const QString& AQuestion) {
    return TAppDialog::Confirm(AQuestion, QStringLiteral("Struktura magazynu"), false, QStringLiteral("Usuń"));
  };

  // Falls back to the first warehouse when the id is not found, e.g. ids [5, 7] with AWarehouseId
  // 9 give index 0 and FWarehouseId 5; an empty list leaves FWarehouseId 0 and the combo at -1.
  int index = 0;
  for (int i = 0; i < FWarehouses.size(); ++i)
    if (FWarehouses[i].Id == AWarehouseId) {
      index = i;
      break;
    }
  FWarehouseId = FWarehouses.isEmpty() ? 0 : FWarehouses[index].Id;
  FLoading = true;
  // Runs before the handler below is connected, so this first selection causes no load of its own.
  FWarehouse->setCurrentIndex(FWarehouses.isEmpty() ? -1 : index);
  FLoading = false;
  connect(FWarehouse, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
    // Ignores changes made by code and the index -1 of a cleared combo, which has no warehouse to
    // read.
    if (FLoading || AIndex < 0 || AIndex >= FWarehouses.size()) return;
    FWarehouseId = FWarehouses[AIndex].Id;
    LoadData(0);
  });
  // The first load; the editors set above must already exist, since the buttons it enables can
  // open them.
  LoadData(0);
  // Only a status message; UpdateButtons disables the commands themselves.
  if (!CanEditWmsSetup(FAccess))
    SetStatus(WmsReadOnlyText(QStringLiteral("zmiany struktury wymagają prawa „Magazyn WMS - struktura magazynu, "
                                             "ustawienia”.")),
              false);
  // Sizes are given in font-relative pixels and then scaled to the form's scale.
  resize(TAppFont::Px(this, 1100), TAppFont::Px(this, 620));
  TAppScale::ScaleForm(this);
}

TfrmWmsLocations::~TfrmWmsLocations() = default;

void TfrmWmsLocations::BuildGrids(TAppLayoutGroup* ATabs) {
  TAppLayoutGroup* locationsTab = AddGroup(ATabs, QStringLiteral("Lokalizacje"), ldVertical);
  locationsTab->setObjectName(QStringLiteral("tabLocations"));
  TAppLayoutGroup* zonesTab = AddGroup(ATabs, QStringLiteral("Strefy"), ldVertical);
  zonesTab->setObjectName(QStringLiteral("tabZones"));

  // AddGrid creates the view and stores it in FLocationsView, which the following lines use.
  AddGrid(locationsTab, FLocationsView, 320)->setObjectName(QStringLiteral("grdLocations"));
  FLocationsView->setObjectName(QStringLiteral("tvLocations"));
  FLocationsView->SetMultiSelect(true);
  FLocationsView->SetColumnAutoWidth(false);
  using TCell = TAppGridCell;
  using TLoc = TWmsLocation;
  // The column ids are the header's enum values; colLocId, the key column, is what FocusedGridKey,
  // LocateGridKey and GridValue read to map rows back to records.
  FLocationColumns = std::make_unique<TAppGridColumns<TLoc>>();
  (*FLocationColumns)
      .Add(colLocId, {.Caption = QStringLiteral("Id"), .Kind = gckKey, .Write = [](const TLoc& L, TCell& C) { C.Integer(L.Id); }})
      .Add(colLocCode, {.Caption = QStringLiteral("Adres"), .Width = 120, .Write = [](const TLoc& L, TCell& C) { C.Text(L.Code); }})
      .Add(colLocZone, {.Caption = QStringLiteral("Strefa"), .Width = 140, .Write = [](const TLoc& L, TCell& C) { C.Text(ZoneText(L)); }})
      .Add(colLocRack, {.Caption = QStringLiteral("Regał"), .Width = 60, .Write = [](const TLoc& L, TCell& C) { C.Text(L.Rack); }})
      .Add(colLocColumn, {.Caption = QStringLiteral("Kolumna"), .Width = 65, .Write = [](const TLoc& L, TCell& C) { C.Text(L.Column); }})
      .Add(colLocLevel, {.Caption = QStringLiteral("Poziom"), .Width = 60, .Write = [](const TLoc& L, TCell& C) { C.Text(L.Level); }})
      .Add(colLocPlace, {.Caption = QStringLiteral("Miejsce"), .Width = 60, .Write = [](const TLoc& L, TCell& C) { C.Text(L.Place); }})
      .Add(colLocBarcode, {.Caption = QStringLiteral("Kod kreskowy"), .Width = 120,
                           .Write = [](const TLoc& L, TCell& C) { C.Text(L.Barcode); }})
      .Add(colLocPickOrder, {.Caption = QStringLiteral("Kolejność"), .Type = gvInteger, .Width = 75,
                             .Write = [](const TLoc& L, TCell& C) { C.Integer(L.PickOrder); }})
      .Add(colLocQuantity, {.Caption = QStringLiteral("Ilość"), .Type = gvCurrency, .Width = 90,
                            .Format = QString::fromLatin1(WmsQuantityFormat),
                            .Write = [](const TLoc& L, TCell& C) { C.Money(L.Quantity); }})
      .Add(colLocProducts, {.Caption = QStringLiteral("Towarów"), .Type = gvInteger, .Width = 70,
                            .Write = [](const TLoc& L, TCell& C) { C.Integer(L.ProductCount); }})
      .Add(colLocState, {.Caption = QStringLiteral("Stan"), .Width = 150,
                         .Write = [](const TLoc& L, TCell& C) { C.Text(WmsLocationStateText(L)); }})
      .Add(colLocSingle, {.Caption = QStringLiteral("Jeden towar"), .Width = 80,
                          .Write = [](const TLoc& L, TCell& C) { C.Text(L.SingleProduct ? QStringLiteral("tak") : QString()); }});
  // Creates the columns only; the rows come from Fill in LoadData.
  FLocationColumns->Build(FLocationsView);

  AddGrid(zonesTab, FZonesView, 320)->setObjectName(QStringLiteral("grdZones"));
  FZonesView->setObjectName(QStringLiteral("tvZones"));
  FZonesView->SetColumnAutoWidth(false);
  using TZone = TWmsZone;
  FZoneColumns = std::make_unique<TAppGridColumns<TZone>>();
  (*FZoneColumns)
      .Add(colZoneId, {.Caption = QStringLiteral("Id"), .Kind = gckKey, .Write = [](const TZone& Z, TCell& C) { C.Integer(Z.Id); }})
      .Add(colZoneCode, {.Caption = QStringLiteral("Skrót"), .Width = 90, .Write = [](const TZone& Z, TCell& C) { C.Text(Z.Code); }})
      .Add(colZoneName, {.Caption = QStringLiteral("Nazwa"), .Width = 240, .Write = [](const TZone& Z, TCell& C) { C.Text(Z.Name); }})
      .Add(colZoneKind, {.Caption = QStringLiteral("Rodzaj"), .Width = 170,
                         .Write = [](const TZone& Z, TCell& C) { C.Text(ZoneKindText(Z.Kind)); }})
      .Add(colZoneLocations, {.Caption = QStringLiteral("Lokalizacji"), .Type = gvInteger, .Width = 85,
                              .Write = [](const TZone& Z, TCell& C) { C.Integer(Z.LocationCount); }})
      .Add(colZoneActive, {.Caption = QStringLiteral("Aktywna"), .Width = 70,
                           .Write = [](const TZone& Z, TCell& C) { C.Text(Z.Active ? QStringLiteral("tak") : QStringLiteral("nie")); }})
      .Add(colZoneDescription, {.Caption = QStringLiteral("Opis"), .Width = 260,
                                .Write = [](const TZone& Z, TCell& C) { C.Text(Z.Description); }});
  FZoneColumns->Build(FZonesView);

  // During LoadData's refill FLoading suppresses this handler, and LoadData calls UpdateButtons
  // once at the end instead.
  for (TAppGridView* view : {FLocationsView, FZonesView})
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
      if (!FLoading) UpdateButtons();
    });
  FLocationsView->OnCellDblClick = [this](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                          Qt::KeyboardModifiers) {
    // Only a left double-click on a data row with a record opens the editor; returning false
    // leaves any other click to the grid.
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    EditLocation();
    return true;
  };
  FZonesView->OnCellDblClick = [this](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                      Qt::KeyboardModifiers) {
    if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
    EditZone();
    return true;
  };
  FLocationsView->OnKeyDown = [this](TAppGridView*, int AKey, Qt::KeyboardModifiers AModifiers) {
    // Only a plain Delete deletes; Delete with Shift, Ctrl or Alt, and every other key, returns
    // false and stays with the grid.
    if (AKey != Qt::Key_Delete || (AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) return false;
    DeleteLocation();
    return true;
  };
  // Enter in the location grid edits the location instead of reaching the footer's default button.
  auto* enter = new TWmsEnterFilter(this, [this](QWidget*) { EditLocation(); });
  enter->Watch(FLocationsView);
}

// The form lives on the stack with no owner and is destroyed when the modal loop returns;
// TAppSetup::Initialize runs before it is built.
void TfrmWmsLocations::Execute(TWmsRepository* ARepository, const TCompany& ACompany, const TWmsAccess& AAccess,
                               int32_t AWarehouseId) {
  TAppSetup::Initialize();
  TfrmWmsLocations form(nullptr, ARepository, ACompany, AAccess, AWarehouseId);
  TAppModal::Execute(form);
}

QWidget* TfrmWmsLocations::InitialControl() { return FLocationsView; }

QString TfrmWmsLocations::ChooseImportFile() {
  QFileDialog dialog(nullptr, QStringLiteral("Import lokalizacji z pliku CSV"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({QStringLiteral("Pliki CSV (*.csv *.txt)"), QStringLiteral("Wszystkie pliki (*)")});
  // Returns an empty string on cancel, which is how ImportLocations knows to stop.
  if (TAppModal::Execute(dialog) != QDialog::Accepted) return QString();
  return dialog.selectedFiles().value(0);
}

void TfrmWmsLocations::SetLabelsProc(TWmsLocationsProc AProc) {
  FLabelsProc = std::move(AProc);
  // Visibility follows whether the procedure is set, so passing an empty function hides the button
  // again.
  SetControlVisible(FLabelsButton, static_cast<bool>(FLabelsProc));
  UpdateButtons();
}

// Example: switching to tab 1 moves the combo and summary to the front of the zone row and the
// search edit to its end, then hides the location row; an index of -1 hides every row.
void TfrmWmsLocations::UpdateTabTools() {
  const int active = FTabs->TabIndex();
  if (active >= 0 && active < static_cast<int>(FTabTools.size())) {
    TAppLayoutGroup* row = FTabTools[active];
    // Warehouse and summary before the tools, the search after them.
    if (FSharedItems[0] && FSharedItems[0]->ParentGroup() != row) {
      row->TakeIn(FSharedItems[0], 0);
      row->TakeIn(FSharedItems[1], 1);
      row->TakeIn(FSharedItems[2], -1);
    }
  }
  for (int i = 0; i < static_cast<int>(FTabTools.size()); ++i) FTabTools[i]->SetLayoutVisible(i == active);
}

// Gives WmsRunCommand the status line as its reporter and returns the result it reports.
bool TfrmWmsLocations::Run(const std::function<void()>& ACommand) {
  return WmsRunCommand([this](const QString& AText, bool AIsError) { ShowStatus(AText, AIsError); }, ACommand);
}

// Both focused keys are read before the grids are refilled, since Fill replaces the rows; when no
// location is focused the key is 0 and no location is re-focused.
void TfrmWmsLocations::LoadData(int32_t ASelectId) {
  if (ASelectId == 0) ASelectId = static_cast<int32_t>(FocusedGridKey(FLocationsView, colLocId));
  const int32_t zoneId = static_cast<int32_t>(FocusedGridKey(FZonesView, colZoneId));
  FZones = FRepository->GetZones(FCompany.Id, FWarehouseId, true);
  FLocations = FRepository->GetLocations(FCompany.Id, FWarehouseId, true);
  FLoading = true;
  FZoneColumns->Fill(FZonesView, FZones);
  FLocationColumns->Fill(FLocationsView, FLocations);
  if (ASelectId != 0) LocateGridKey(FLocationsView, ASelectId, colLocId);
  if (zoneId != 0) LocateGridKey(FZonesView, zoneId, colZoneId);
  FLoading = false;
  // Settings are read only for the summary's on/off wording. Example: 12 locations, 3 zones and 2
  // blocked give "Lokalizacji: 12, stref: 3, zablokowanych: 2. WMS włączony."
  const TWmsSettings settings = FRepository->GetSettings(FCompany.Id, FWarehouseId);
  const auto blocked = std::count_if(FLocations.cbegin(), FLocations.cend(), [](const TWmsLocation& L) { return L.Blocked; });
  const QString text = Format(QStringLiteral("Lokalizacji: %d, stref: %d, zablokowanych: %d. WMS %s."),
                              static_cast<int>(FLocations.size()), static_cast<int>(FZones.size()),
                              static_cast<int>(blocked),
                              settings.Enabled ? QStringLiteral("włączony") : QStringLiteral("wyłączony (struktura w przygotowaniu)"));
  FSummary->SetText(text);
  FSummary->setToolTip(text);
  UpdateButtons();
}

// Does nothing for an unknown id. Choosing a different index triggers the combo handler, which
// sets FWarehouseId and reloads; choosing the current index emits no signal, so nothing reloads.
void TfrmWmsLocations::SelectWarehouse(int32_t AWarehouseId) {
  for (int i = 0; i < FWarehouses.size(); ++i)
    if (FWarehouses[i].Id == AWarehouseId) {
      FWarehouse->setCurrentIndex(i);
      return;
    }
}

// Maps the focused row's key back to an index in FLocations; gives -1 when no row is focused or
// the id is no longer in the list.
int TfrmWmsLocations::SelectedLocation() const {
  if (FocusedGridRow(FLocationsView) < 0) return -1;
  return IndexOfWmsLocation(FLocations, static_cast<int32_t>(FocusedGridKey(FLocationsView, colLocId)));
}

int TfrmWmsLocations::SelectedZone() const {
  if (FocusedGridRow(FZonesView) < 0) return -1;
  return IndexOfWmsZone(FZones, static_cast<int32_t>(FocusedGridKey(FZonesView, colZoneId)));
}

// Flush comes first so the model reflects the current search. RecordOrder lists the records still
// shown, and sorting their numbers restores fill order, which is the order of FLocations; ids
// missing from FLocations are skipped.
TWmsLocations TfrmWmsLocations::VisibleLocations() const {
  FLocationsView->Flush();
  std::vector<int> records = FLocationsView->Model()->RecordOrder();
  std::sort(records.begin(), records.end());
  TWmsLocations result;
  for (int record : records) {
    const int index = IndexOfWmsLocation(FLocations, static_cast<int32_t>(GridValue(FLocationsView, record, colLocId).toLongLong()));
    if (index >= 0) result << FLocations[index];
  }
  return result;
}

// Add commands depend only on the add right. Edit needs just a selection, because the editor
// itself receives the right as its edit flag. Delete and block need both the right and a
// selection. Labels need the print right and a non-empty list.
void TfrmWmsLocations::UpdateButtons() {
  const bool location = SelectedLocation() >= 0;
  const bool zone = SelectedZone() >= 0;
  for (QPushButton* button : {FAddButton, FGeneratorButton, FImportButton, FAddZoneButton})
    SetControlEnabled(button, CanAddWmsSetup(FAccess));
  SetControlEnabled(FEditButton, location);
  SetControlEnabled(FDeleteButton, CanDeleteWmsSetup(FAccess) && location);
  SetControlEnabled(FBlockButton, CanEditWmsSetup(FAccess) && location);
  SetControlEnabled(FLabelsButton, CanPrintWms(FAccess) && !FLocations.isEmpty());
  SetControlEnabled(FEditZoneButton, zone);
  SetControlEnabled(FDeleteZoneButton, CanDeleteWmsSetup(FAccess) && zone);
}

// A new location takes the zone focused on the zones tab, if any. It counts as saved only when the
// editor reports success and the record received an id; the reload then focuses it.
bool TfrmWmsLocations::AddLocation() {
  if (!CanAddWmsSetup(FAccess) || !FLocationEditor) return false;
  TWmsLocation location;
  InitWmsLocation(location, FCompany.Id, FWarehouseId);
  const int zone = SelectedZone();
  if (zone >= 0) location.ZoneId = FZones[zone].Id;
  const bool saved = FLocationEditor(location) && location.Id != 0;
  LoadData(saved ? location.Id : 0);
  if (saved) ShowStatus(QStringLiteral("Zapisano lokalizację ") + location.Code + u'.', false);
  return saved;
}

// The editor gets a copy, so FLocations changes only through the reload, which runs even on cancel
// to restore focus by id.
bool TfrmWmsLocations::EditLocation() {
  const int index = SelectedLocation();
  if (index < 0) {
    ShowStatus(QStringLiteral("Zaznacz lokalizację na liście."), true);
    return false;
  }
  if (!FLocationEditor) return false;
  TWmsLocation location = FLocations[index];
  const int32_t id = location.Id;
  const bool saved = FLocationEditor(location);
  LoadData(id);
  return saved;
}

bool TfrmWmsLocations::DeleteLocation() {
  const int index = SelectedLocation();
  if (!CanDeleteWmsSetup(FAccess) || index < 0) return false;
  // Copied because LoadData replaces FLocations before the status message uses the code.
  const TWmsLocation location = FLocations[index];
  if (!FConfirm || !FConfirm(Format(QStringLiteral("Usunąć lokalizację %s?"), location.Code))) return false;
  // When the repository call fails, Run has already reported it and nothing is reloaded.
  if (!Run([&] { FRepository->DeleteLocation(location.Id); })) return false;
  LoadData(0);
  ShowStatus(QStringLiteral("Usunięto lokalizację ") + location.Code + u'.', false);
  return true;
}

bool TfrmWmsLocations::GenerateLocations() {
  if (!CanAddWmsSetup(FAccess) || !FGenerator) return false;
  // The status count is the change in list size across the reload, e.g. 40 before and 88 after
  // gives 48.
  const int before = static_cast<int>(FLocations.size());
  const bool generated = FGenerator();
  LoadData(0);
  if (generated)
    ShowStatus(Format(QStringLiteral("Utworzono lokalizacji: %d."), static_cast<int>(FLocations.size()) - before), false);
  return generated;
}

bool TfrmWmsLocations::ImportLocations() {
  if (!CanAddWmsSetup(FAccess) || !FFileNameFunc) return false;
  const QString fileName = FFileNameFunc();
  if (fileName.isEmpty()) return false;
  // Returns false, so every failure path can simply return its result.
  auto refuse = [&](const QString& AReason) {
    ShowStatus(Format(QStringLiteral("Nie można odczytać pliku %s: %s"), QFileInfo(fileName).fileName(), AReason), true);
    return false;
  };
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return refuse(file.errorString());
  // A file that starts with the UTF-8 byte order mark loses those three bytes, so the first code
  // does not begin with it.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  // Text in another code page would be stored with replacement characters in the codes.
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) return refuse(QStringLiteral("plik nie jest zapisany w kodowaniu UTF-8"));
  return ImportText(text);
}

// The repository parses the text and fills skipped and errors. Example: 10 added, 2 skipped and 1
// error give "Zaimportowano lokalizacji: 10, pominięto istniejące: 2, błędy: 1 (pierwszy - …)."
// shown as an error. The method returns true only when something was added.
bool TfrmWmsLocations::ImportText(const QString& AText) {
  if (!CanAddWmsSetup(FAccess)) return false;
  QStringList skipped;
  QStringList errors;
  int added = 0;
  if (!Run([&] { added = FRepository->ImportLocations(FCompany.Id, FWarehouseId, AText, FAccess.UserName, skipped, errors); }))
    return false;
  // Reloads after any successful run, even when nothing was added.
  LoadData(0);
  QString text = Format(QStringLiteral("Zaimportowano lokalizacji: %d"), added);
  if (!skipped.isEmpty()) text += Format(QStringLiteral(", pominięto istniejące: %d"), static_cast<int>(skipped.size()));
  if (!errors.isEmpty())
    text += Format(QStringLiteral(", błędy: %d (pierwszy - %s)"), static_cast<int>(errors.size()), errors.first());
  text += u'.';
  ShowStatus(text, !errors.isEmpty());
  return added > 0;
}

bool TfrmWmsLocations::ToggleBlocked(const QString& AReason) {
  const int index = SelectedLocation();
  if (!CanEditWmsSetup(FAccess) || index < 0) return false;
  const TWmsLocation location = FLocations[index];
  // The new state is the opposite of the copy's flag, so the message reads the old flag: a
  // location that was blocked is reported as "odblokowana".
  if (!Run([&] { FRepository->SetLocationBlocked(location.Id, !location.Blocked, AReason, FAccess.UserName); }))
    return false;
  LoadData(location.Id);
  ShowStatus(Format(QStringLiteral("Lokalizacja %s %s."), location.Code,
                    location.Blocked ? QStringLiteral("odblokowana") : QStringLiteral("zablokowana")),
             false);
  return true;
}

bool TfrmWmsLocations::PrintLabels() {
  if (!FLabelsProc || !CanPrintWms(FAccess)) return false;
  // Only rows the search leaves get labels, in load order.
  const TWmsLocations locations = VisibleLocations();
  if (locations.isEmpty()) {
    ShowStatus(QStringLiteral("Brak lokalizacji na liście do wydruku etykiet."), true);
    return false;
  }
  try {
    return Run([&] { FLabelsProc(locations); });
  } catch (const EWmsLabelError& E) {
    ShowStatus(E.Message(), true);
    return false;
  }
}

bool TfrmWmsLocations::AddZone() {
  if (!CanAddWmsSetup(FAccess) || !FZoneEditor) return false;
  TWmsZone zone;
  InitWmsZone(zone, FCompany.Id, FWarehouseId);
  const bool saved = FZoneEditor(zone) && zone.Id != 0;
  // LoadData restores only the zone focused before, so the new zone is focused and the buttons
  // recomputed right after.
  LoadData(0);
  if (saved) {
    LocateGridKey(FZonesView, zone.Id, colZoneId);
    UpdateButtons();
    ShowStatus(QStringLiteral("Zapisano strefę ") + WmsZoneCaption(zone) + u'.', false);
  }
  return saved;
}

bool TfrmWmsLocations::EditZone() {
  const int index = SelectedZone();
  if (index < 0) {
    ShowStatus(QStringLiteral("Zaznacz strefę na liście."), true);
    return false;
  }
  if (!FZoneEditor) return false;
  TWmsZone zone = FZones[index];
  const int32_t id = zone.Id;
  const bool saved = FZoneEditor(zone);
  // Reloads even when the dialog was cancelled, then focuses the zone by its id.
  LoadData(0);
  LocateGridKey(FZonesView, id, colZoneId);
  UpdateButtons();
  return saved;
}

bool TfrmWmsLocations::DeleteZone() {
  const int index = SelectedZone();
  if (!CanDeleteWmsSetup(FAccess) || index < 0) return false;
  const TWmsZone zone = FZones[index];
  // Computed before the deletion and reload, which remove the zone from FZones.
  const QString caption = WmsZoneCaption(zone);
  if (!FConfirm || !FConfirm(Format(QStringLiteral("Usunąć strefę %s?"), caption))) return false;
  if (!Run([&] { FRepository->DeleteZone(zone.Id); })) return false;
  LoadData(0);
  ShowStatus(QStringLiteral("Usunięto strefę ") + caption + u'.', false);
  return true;
}
