/*
 * Dialog showing five WMS reports for one warehouse in tabs, with print, CSV save and refresh
 * commands. The constructor picks the warehouses, builds the command row, filters and grids while
 * FLoading holds back reloads, and then loads once. LoadReports reads every list from the
 * repository for the chosen warehouse, expiry window and move period, keeps them in fields, and
 * fills the grids and the summary line. Table rebuilds the current tab's report from those kept
 * lists, so printing and CSV output repeat what was last loaded. Printing and file-name prompting
 * go through the FPrintProc and FFileNameFunc hooks.
 */
#include "wms_ui/uWmsReportsForm.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "platform/uPlatformFiles.h"
#include "stock/uStockDocument.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppFileSave.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "ui/uPrintReport.h"
#include "wms/uWmsRepository.h"
#include "wms_ui/uWmsUi.h"

#include <QFile>

namespace {

// Preselected expiry window, also used when the expiry combo has no valid index; BuildFilters
// finds its position in ExpiryDayChoices.
constexpr int DefaultExpiryDays = 30;

using TCell = TAppGridCell;

// Wraps a text getter into a grid column; the getter is moved into the Write lambda, which sets
// the cell's text for each record.
template <class TRecord>
typename TAppGridColumns<TRecord>::TEntry TextColumn(const QString& ACaption, int AWidth,
                                                     std::function<QString(const TRecord&)> AText) {
  return {.Caption = ACaption, .Width = AWidth,
          .Write = [AText = std::move(AText)](const TRecord& R, TCell& C) { C.Text(AText(R)); }};
}

// Same as TextColumn, but the column is typed gvInteger and the cell takes an integer value.
template <class TRecord>
typename TAppGridColumns<TRecord>::TEntry IntegerColumn(const QString& ACaption, int AWidth,
                                                        std::function<qint64(const TRecord&)> AValue) {
  return {.Caption = ACaption, .Type = gvInteger, .Width = AWidth,
          .Write = [AValue = std::move(AValue)](const TRecord& R, TCell& C) { C.Integer(AValue(R)); }};
}

// APositiveOnly leaves the cell empty for a quantity not above 0.
template <class TRecord>
typename TAppGridColumns<TRecord>::TEntry QuantityColumn(const QString& ACaption, int AWidth,
                                                         std::function<Currency(const TRecord&)> AValue,
                                                         bool APositiveOnly = false) {
  // Every quantity column uses WmsQuantityFormat; with APositiveOnly a value of 0 or -1 gives an
  // empty cell, while 2.5 is written as a money value.
  return {.Caption = ACaption, .Type = gvCurrency, .Width = AWidth, .Format = QString::fromLatin1(WmsQuantityFormat),
          .Write = [AValue = std::move(AValue), APositiveOnly](const TRecord& R, TCell& C) {
            const Currency value = AValue(R);
            if (APositiveOnly && !(value > Currency())) C.Empty();
            else C.Money(value);
          }};
}

// The hidden key column "Id"; its column index is what LoadReports hands to WmsReloadKeepingKey
// for the occupancy, empty and moves grids.
template <class TRecord>
typename TAppGridColumns<TRecord>::TEntry KeyColumn(std::function<qint64(const TRecord&)> AKey) {
  return {.Caption = QStringLiteral("Id"), .Kind = gckKey,
          .Write = [AKey = std::move(AKey)](const TRecord& R, TCell& C) { C.Integer(AKey(R)); }};
}

// Same rule as the print report: location id 0 shows "(poza)" instead of the code.
QString MoveEnd(int32_t ALocationId, const QString& ACode) {
  return ALocationId == 0 ? QStringLiteral("(poza)") : ACode;
}

} // namespace

TfrmWmsReports::TfrmWmsReports(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany,
                               const TWmsAccess& AAccess, const QDate& AToday)
    : TAppCodeForm(AOwner, QStringLiteral("Raporty WMS"), WmsFirmLine(ACompany)),
      FRepository(WmsRequire(ARepository, QStringLiteral("Raporty WMS wymagają repozytorium WMS."))),
      FCompany(ACompany), FAccess(AAccess), FToday(AToday.isValid() ? AToday : QDate::currentDate()) {
  setObjectName(QStringLiteral("frmWmsReports"));
  // Only warehouses with WMS enabled for the company are offered; if none is enabled, every
  // warehouse of the company is offered.
  const TWarehouses warehouses = FRepository->GetWarehouses(FCompany.Id);
  for (const TWarehouse& warehouse : warehouses)
    if (FRepository->IsEnabled(FCompany.Id, warehouse.Id)) AddWarehouse(FWarehouses, warehouse);
  if (FWarehouses.isEmpty()) FWarehouses = warehouses;
  // While FLoading is set, combo and date changes made during setup do not call LoadReports; the
  // single load comes at the end.
  FLoading = true;
  BuildCommands();
  BuildFilters();
  BuildGrids();
  FSummary = AddLabel(Body(), QString(), true);
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));
  // Default hooks: print hands the document to TPrintReport::ShowDocument, and the file name comes
  // from the save dialog; either can be replaced.
  FPrintProc = [](const TPrintDocument& ADocument) { TPrintReport::ShowDocument(ADocument); };
  FFileNameFunc = &TfrmWmsReports::AskFileName;
  FLoading = false;
  SetStatus(QString(), false);
  resize(TAppFont::Px(this, 1120), TAppFont::Px(this, 600));
  TAppScale::ScaleForm(this);
  // The first load runs after the grids, filters and scaling are in place, because it reads the
  // combo and date filter state.
  LoadReports();
}

TfrmWmsReports::~TfrmWmsReports() = default;

void TfrmWmsReports::Execute(TWmsRepository* ARepository, const TCompany& ACompany, const TWmsAccess& AAccess) {
  TAppSetup::Initialize();
  // An invalid date makes the constructor use today.
  TfrmWmsReports form(nullptr, ARepository, ACompany, AAccess, QDate());
  TAppModal::Execute(form);
}

QWidget* TfrmWmsReports::InitialControl() { return FOccupancyView; }

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmWmsReports::BuildCommands() {
  TAppLayoutGroup* row = TAppCommandRow::Add(this, Body(), QStringLiteral("grpCommands"));
  TAppCommandRow::AddCommand(this, row, QStringLiteral("btnPrint"), QStringLiteral("Drukuj"), aiPrint, {},
                             [this] { PrintReport(); });
  TAppCommandRow::AddCommand(this, row, QStringLiteral("btnSaveCsv"), QStringLiteral("Zapisz CSV..."), aiSave, {},
                             [this] { SaveCsv(); });
  TAppCommandRow::AddCommand(this, row, QStringLiteral("btnRefresh"), QStringLiteral("Odśwież"), aiRefresh, {},
                             [this] { LoadReports(); });
  // The search box is made here, but the grids are only added to it at the end of BuildGrids, so
  // BuildCommands must run before BuildGrids.
  FSearch = new TAppGridSearch(this, row, {}, 200);
}

void TfrmWmsReports::BuildFilters() {
  TAppLayoutGroup* row = TAppDateRangeFilter::AddPanel(Body());
  row->setObjectName(QStringLiteral("grpFilters"));
  row->SetWrapItems(true);
  QStringList warehouses;
  for (const TWarehouse& warehouse : FWarehouses) warehouses << WarehouseCaption(warehouse);
  // Combo entries follow FWarehouses in order, so a combo index is an index into FWarehouses in
  // WarehouseId and WarehouseName.
  FWarehouse = AddCombo(row, QStringLiteral("Magazyn:"), warehouses, 230);
  FWarehouse->setObjectName(QStringLiteral("cbWarehouse"));
  FWarehouse->setCurrentIndex(warehouses.isEmpty() ? -1 : 0);
  // With one warehouse or none there is nothing to choose, so the combo is hidden.
  SetControlVisible(FWarehouse, FWarehouses.size() > 1);
  QStringList days;
  // Choice 0 gets its own caption; every other choice reads as a day count.
  for (int choice : ExpiryDayChoices)
    days << (choice == 0 ? QStringLiteral("tylko po terminie") : Format(QStringLiteral("%d dni"), choice));
  FExpiryDays = AddCombo(row, QStringLiteral("Terminy partii - kończące się w ciągu:"), days, 130);
  FExpiryDays->setObjectName(QStringLiteral("cbExpiryDays"));
  // The default is preselected by its position within ExpiryDayChoices.
  FExpiryDays->setCurrentIndex(static_cast<int>(std::find(std::begin(ExpiryDayChoices), std::end(ExpiryDayChoices),
                                                          DefaultExpiryDays) -
                                                std::begin(ExpiryDayChoices)));
  // The move period starts as the current month relative to FToday.
  FDates = new TAppDateRangeFilter(this, row, QStringLiteral("Ruchy - okres:"), drpThisMonth, {}, FToday);
  for (TAppLayoutItem* item : row->Items()) item->SetAlignVert(avCenter);
  // Changing the period, warehouse or expiry window reloads every report through ReloadOnChange.
  connect(FDates, &TAppDateRangeFilter::Changed, this, [this] { ReloadOnChange(); });
  for (TAppComboBox* combo : {FWarehouse, FExpiryDays})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { ReloadOnChange(); });
}

void TfrmWmsReports::BuildGrids() {
  // The order of the tabs gives the index that Table switches on, so adding or reordering tabs
  // means updating Table.
  FTabs = AddGroup(Body(), QString(), ldTabbed);
  FTabs->setObjectName(QStringLiteral("grpTabs"));
  FTabs->SetAlignVert(avClient);
  // Each tab holds one grid, and the group, grid and view names follow one pattern built from
  // AName.
  const auto addTab = [this](const QString& ACaption, const char* AName, TAppGridView*& AView) {
    TAppLayoutGroup* tab = AddGroup(FTabs, ACaption, ldVertical);
    tab->setObjectName(QStringLiteral("tab") + QLatin1String(AName));
    AddGrid(tab, AView, 300)->setObjectName(QStringLiteral("grd") + QLatin1String(AName));
    AView->setObjectName(QStringLiteral("tv") + QLatin1String(AName));
  };
  addTab(QStringLiteral("Zajętość"), "Occupancy", FOccupancyView);
  addTab(QStringLiteral("Puste lokalizacje"), "Empty", FEmptyView);
  addTab(QStringLiteral("Bez lokalizacji"), "Unlocated", FUnlocatedView);
  addTab(QStringLiteral("Terminy partii"), "Expiry", FExpiryView);
  addTab(QStringLiteral("Historia ruchów"), "Moves", FMovesView);

  using TLocation = TWmsLocation;
  // Occupancy grid: one row per location, with the state text from TWmsReports so grid and print
  // agree.
  FOccupancyColumns = std::make_unique<TAppGridColumns<TLocation>>();
  (*FOccupancyColumns)
      .Add(ocId, KeyColumn<TLocation>([](const TLocation& L) { return L.Id; }))
      .Add(ocCode, TextColumn<TLocation>(QStringLiteral("Adres"), 120, [](const TLocation& L) { return L.Code; }))
      .Add(ocZone, TextColumn<TLocation>(QStringLiteral("Strefa"), 150, [](const TLocation& L) { return L.ZoneName; }))
      .Add(ocProducts,
           IntegerColumn<TLocation>(QStringLiteral("Towarów"), 70, [](const TLocation& L) { return L.ProductCount; }))
      .Add(ocQuantity,
           QuantityColumn<TLocation>(QStringLiteral("Ilość"), 90, [](const TLocation& L) { return L.Quantity; }))
      .Add(ocState, TextColumn<TLocation>(QStringLiteral("Stan lokalizacji"), 200, &TWmsReports::LocationStateText))
      .Add(ocPickOrder, IntegerColumn<TLocation>(QStringLiteral("Kolejność zbiórki"), 90,
                                                 [](const TLocation& L) { return L.PickOrder; }));
  FOccupancyColumns->Build(FOccupancyView);

  // Empty-locations grid; it is filled only with the output of EmptyLocations.
  FEmptyColumns = std::make_unique<TAppGridColumns<TLocation>>();
  (*FEmptyColumns)
      .Add(ecId, KeyColumn<TLocation>([](const TLocation& L) { return L.Id; }))
      .Add(ecCode, TextColumn<TLocation>(QStringLiteral("Adres"), 120, [](const TLocation& L) { return L.Code; }))
      .Add(ecZone, TextColumn<TLocation>(QStringLiteral("Strefa"), 160, [](const TLocation& L) { return L.ZoneName; }))
      .Add(ecScanCode, TextColumn<TLocation>(QStringLiteral("Kod kreskowy"), 140, &WmsLocationScanCode))
      .Add(ecState, TextColumn<TLocation>(QStringLiteral("Stan lokalizacji"), 200, &TWmsReports::LocationStateText));
  FEmptyColumns->Build(FEmptyView);

  using TItem = TWmsReconcileItem;
  // Reconciliation grid keyed by product id; the put-away and take-out columns show only positive
  // amounts, as the print table does.
  FUnlocatedColumns = std::make_unique<TAppGridColumns<TItem>>();
  (*FUnlocatedColumns)
      .Add(ucId, KeyColumn<TItem>([](const TItem& I) { return I.ProductId; }))
      .Add(ucCode, TextColumn<TItem>(QStringLiteral("Kod"), 100, [](const TItem& I) { return I.ProductCode; }))
      .Add(ucName, TextColumn<TItem>(QStringLiteral("Nazwa"), 220, [](const TItem& I) { return I.ProductName; }))
      .Add(ucBatch, TextColumn<TItem>(QStringLiteral("Partia"), 110, [](const TItem& I) { return I.Batch; }))
      .Add(ucExpiry, {.Caption = QStringLiteral("Ważna do"), .Width = 85, .Kind = gckDate,
                      .Write = [](const TItem& I, TCell& C) { C.Date(NormalizeExpiry(I.Expiry)); }})
      .Add(ucBook, QuantityColumn<TItem>(QStringLiteral("Stan"), 95, [](const TItem& I) { return I.BookQuantity; }))
      .Add(ucLocated, QuantityColumn<TItem>(QStringLiteral("W lokalizacjach"), 95,
                                            [](const TItem& I) { return I.LocatedQuantity; }))
      .Add(ucToPutAway, QuantityColumn<TItem>(QStringLiteral("Do rozlokowania"), 95, &ReconcileToPutAway, true))
      .Add(ucToTakeOut, QuantityColumn<TItem>(QStringLiteral("Do zebrania"), 95, &ReconcileToTakeOut, true))
      .Add(ucUnit, TextColumn<TItem>(QStringLiteral("J.m."), 45, [](const TItem& I) { return I.UnitName; }));
  FUnlocatedColumns->Build(FUnlocatedView);

  using TExpiry = TWmsExpiryItem;
  // Expiry grid keyed by the stock row's product id, in the order ExpiryItems produced.
  FExpiryColumns = std::make_unique<TAppGridColumns<TExpiry>>();
  (*FExpiryColumns)
      .Add(xcId, KeyColumn<TExpiry>([](const TExpiry& E) { return E.Stock.ProductId; }))
      .Add(xcLocation,
           TextColumn<TExpiry>(QStringLiteral("Lokalizacja"), 100, [](const TExpiry& E) { return E.Stock.LocationCode; }))
      .Add(xcCode, TextColumn<TExpiry>(QStringLiteral("Kod"), 100, [](const TExpiry& E) { return E.Stock.ProductCode; }))
      .Add(xcName, TextColumn<TExpiry>(QStringLiteral("Nazwa"), 200, [](const TExpiry& E) { return E.Stock.ProductName; }))
      .Add(xcBatch, TextColumn<TExpiry>(QStringLiteral("Partia"), 100, [](const TExpiry& E) { return E.Stock.Batch; }))
      .Add(xcExpiry, {.Caption = QStringLiteral("Ważna do"), .Width = 85, .Kind = gckDate,
                      .Write = [](const TExpiry& E, TCell& C) { C.Date(E.Stock.Expiry); }})
      .Add(xcDays, IntegerColumn<TExpiry>(QStringLiteral("Dni"), 55, [](const TExpiry& E) { return E.DaysLeft; }))
      .Add(xcQuantity,
           QuantityColumn<TExpiry>(QStringLiteral("Ilość"), 85, [](const TExpiry& E) { return E.Stock.Quantity; }))
      .Add(xcUnit, TextColumn<TExpiry>(QStringLiteral("J.m."), 45, [](const TExpiry& E) { return E.Stock.UnitName; }))
      .Add(xcState, TextColumn<TExpiry>(QStringLiteral("Stan"), 90, [](const TExpiry& E) { return E.StateText(); }));
  FExpiryColumns->Build(FExpiryView);

  using TMove = TWmsMove;
  // Move grid keyed by move id; it also shows the note, which the print table leaves out.
  FMoveColumns = std::make_unique<TAppGridColumns<TMove>>();
  (*FMoveColumns)
      .Add(mcId, KeyColumn<TMove>([](const TMove& M) { return M.Id; }))
      .Add(mcDate, {.Caption = QStringLiteral("Data"), .Width = 120, .Kind = gckDateTime,
                    .Write = [](const TMove& M, TCell& C) { C.DateTime(M.Date); }})
      .Add(mcKind, TextColumn<TMove>(QStringLiteral("Rodzaj"), 110, [](const TMove& M) { return MoveKindText(M.Kind); }))
      .Add(mcCode, TextColumn<TMove>(QStringLiteral("Kod"), 90, [](const TMove& M) { return M.ProductCode; }))
      .Add(mcName, TextColumn<TMove>(QStringLiteral("Nazwa"), 180, [](const TMove& M) { return M.ProductName; }))
      .Add(mcBatch,
           TextColumn<TMove>(QStringLiteral("Partia"), 100, [](const TMove& M) { return BatchText(M.Batch, M.Expiry); }))
      .Add(mcQuantity, QuantityColumn<TMove>(QStringLiteral("Ilość"), 80, [](const TMove& M) { return M.Quantity; }))
      .Add(mcUnit, TextColumn<TMove>(QStringLiteral("J.m."), 45, [](const TMove& M) { return M.UnitName; }))
      .Add(mcFrom, TextColumn<TMove>(QStringLiteral("Z lokalizacji"), 90,
                                     [](const TMove& M) { return MoveEnd(M.FromLocationId, M.FromCode); }))
      .Add(mcTo, TextColumn<TMove>(QStringLiteral("Do lokalizacji"), 90,
                                   [](const TMove& M) { return MoveEnd(M.ToLocationId, M.ToCode); }))
      .Add(mcDocument, TextColumn<TMove>(QStringLiteral("Dokument"), 100, [](const TMove& M) { return M.DocumentNumber; }))
      .Add(mcUser, TextColumn<TMove>(QStringLiteral("Użytkownik"), 140, [](const TMove& M) { return M.UserName; }))
      .Add(mcNote, TextColumn<TMove>(QStringLiteral("Uwagi"), 160, [](const TMove& M) { return M.Note; }));
  FMoveColumns->Build(FMovesView);

  // One search box filters all five grids.
  for (TAppGridView* view : {FOccupancyView, FEmptyView, FUnlocatedView, FExpiryView, FMovesView}) FSearch->AddView(view);
}

// ---------------------------------------------------------------------------------------------------------
// Reports

int32_t TfrmWmsReports::WarehouseId() const {
  const int index = FWarehouse->currentIndex();
  // Gives 0 when nothing valid is selected, for example with an empty warehouse list.
  return index >= 0 && index < FWarehouses.size() ? FWarehouses[index].Id : 0;
}

QString TfrmWmsReports::WarehouseName() const {
  const int index = FWarehouse->currentIndex();
  // Without a valid selection the name falls back to MainWarehouseName.
  return index >= 0 && index < FWarehouses.size() ? WarehouseCaption(FWarehouses[index]) : MainWarehouseName;
}

int TfrmWmsReports::ExpiryDays() const {
  const int index = FExpiryDays->currentIndex();
  // Maps the combo index back to its day count, with DefaultExpiryDays for an index out of range.
  return index >= 0 && index < static_cast<int>(std::size(ExpiryDayChoices)) ? ExpiryDayChoices[index]
                                                                              : DefaultExpiryDays;
}

void TfrmWmsReports::ReloadOnChange() {
  if (!FLoading) LoadReports();
}

void TfrmWmsReports::LoadReports() {
  // FLoadCount counts calls to LoadReports.
  ++FLoadCount;
  const int32_t warehouse = WarehouseId();
  const int days = ExpiryDays();
  TWmsMoveFilter filter = NewWmsMoveFilter();
  filter.WarehouseId = warehouse;
  const TAppDateRange range = FDates->Range();
  // Each date is turned into a datetime at the start of its day; an invalid date gives a null
  // QDateTime.
  filter.DateFrom = range.DateFrom.isValid() ? range.DateFrom.startOfDay() : QDateTime();
  filter.DateTo = range.DateTo.isValid() ? range.DateTo.startOfDay() : QDateTime();
  // Every read before anything shown is replaced.
  TWmsLocations locations = FRepository->GetLocations(FCompany.Id, warehouse, true);
  TWmsReconcileItems unlocated = FRepository->GetReconciliation(FCompany.Id, warehouse, true);
  const TWmsStockItems stock = FRepository->GetStock(FCompany.Id, warehouse, 0, 0);
  TWmsMoves moves = FRepository->GetMoves(FCompany.Id, filter);

  FLocations = std::move(locations);
  FUnlocated = std::move(unlocated);
  // The expiry list is derived here from the stock read, using the day count captured before the
  // reads.
  FExpiry = TWmsReports::ExpiryItems(stock, FToday, days);
  FMoves = std::move(moves);
  // The warehouse name and day count are stored with the data, so the print header and expiry
  // title describe what was loaded.
  FLoadedWarehouseName = WarehouseName();
  FLoadedExpiryDays = days;

  // The empty list is worked out once and used for both its grid and the summary count.
  const TWmsLocations empty = TWmsReports::EmptyLocations(FLocations);
  WmsReloadKeepingKey(FOccupancyView, ocId, [&] { FOccupancyColumns->Fill(FOccupancyView, FLocations); });
  WmsReloadKeepingKey(FEmptyView, ecId, [&] { FEmptyColumns->Fill(FEmptyView, empty); });
  FUnlocatedColumns->Fill(FUnlocatedView, FUnlocated);
  FExpiryColumns->Fill(FExpiryView, FExpiry);
  WmsReloadKeepingKey(FMovesView, mcId, [&] { FMoveColumns->Fill(FMovesView, FMoves); });

  // Counts items the same way UnlocatedTable does, so the summary agrees with the printed notes.
  int toPutAway = 0;
  int toTakeOut = 0;
  for (const TWmsReconcileItem& item : FUnlocated) {
    if (ReconcileToPutAway(item) > Currency()) ++toPutAway;
    if (ReconcileToTakeOut(item) > Currency()) ++toTakeOut;
  }
  const int all = CountWmsLocations(FLocations);
  const int emptyCount = CountWmsLocations(empty);
  const int expired = TWmsReports::CountExpired(FExpiry);
  // Occupied is the total minus the empty locations, and ending-soon is the expiry list minus the
  // expired items: with 5 items and 2 expired it shows 3.
  FSummary->SetText(Format(QStringLiteral("Lokalizacji: %d (zajętych %d, pustych %d). Towary bez lokalizacji: do "
                                          "rozlokowania %d, do zebrania %d. Partie po terminie: %d, kończące się: %d. "
                                          "Ruchy w okresie: %d."),
                           all, all - emptyCount, emptyCount, toPutAway, toTakeOut, expired,
                           static_cast<int>(FExpiry.size()) - expired, CountWmsMoves(FMoves)));
}

TWmsReportTable TfrmWmsReports::Table(int ATab) const {
  // A negative ATab means the currently selected tab.
  const int tab = ATab < 0 ? FTabs->TabIndex() : ATab;
  switch (tab) {
    case tabEmpty: return TWmsReports::EmptyLocationsTable(FLocations);
    case tabUnlocated: return TWmsReports::UnlocatedTable(FUnlocated);
    // Uses the stored day count, so the title matches the items even when the combo shows another
    // value.
    case tabExpiry: return TWmsReports::ExpiryTable(FExpiry, FLoadedExpiryDays);
    case tabMoves: return TWmsReports::MovesTable(FMoves);
    // The occupancy tab and any unknown index both give the occupancy report.
    default: return TWmsReports::OccupancyTable(FLocations);
  }
}

void TfrmWmsReports::SelectTab(int ATab) { FTabs->SetTabIndex(ATab); }

bool TfrmWmsReports::PrintReport() {
  // Returns false without printing when no print hook is set.
  if (!FPrintProc) return false;
  FPrintProc(Table(-1).ToPrintDocument(FCompany, FLoadedWarehouseName, FToday));
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// CSV

bool TfrmWmsReports::AskFileName(const QString& AProposedName, QString& AFileName) {
  // Proposes the report title plus ".csv"; an empty result counts as cancelled.
  AFileName = TAppFileSave::Execute(TAppFileSave::Request(QStringLiteral("Zapisz raport WMS"),
                                                          AProposedName + QStringLiteral(".csv"), QStringLiteral("csv"),
                                                          QStringLiteral("Plik CSV (*.csv)|*.csv"), true));
  return !AFileName.isEmpty();
}

void TfrmWmsReports::WriteCsv(const QString& AFileName, const TWmsReportTable& ATable) {
  // The file starts with the UTF-8 byte order mark, followed by the CSV text encoded as UTF-8.
  const QByteArray data = QByteArrayLiteral("\xEF\xBB\xBF") + ATable.ToCsv().toUtf8();
  const QString temporary = AFileName + QStringLiteral(".tmp");
  QString error;
  // The data goes durably to a temporary file next to the target and only then replaces the
  // target; if either step fails, the temporary file is removed and EInOutError reports the name
  // and the platform error text.
  if (!PlatformWriteFileDurable(temporary, data, error) || !PlatformReplaceFile(temporary, AFileName, error)) {
    QFile::remove(temporary);
    throw EInOutError(Format(QStringLiteral("Nie można zapisać pliku \"%s\" (%s)."), AFileName, error));
  }
}

bool TfrmWmsReports::SaveCsv() {
  // The table is built before asking, so its title becomes the proposed file name.
  const TWmsReportTable table = Table(-1);
  QString fileName;
  // A missing hook, a cancelled prompt or an empty name returns false and leaves the status
  // unchanged.
  if (!FFileNameFunc || !FFileNameFunc(table.Title, fileName) || fileName.isEmpty()) return false;
  try {
    WriteCsv(fileName, table);
  } catch (const Exception& AError) {
    // A write error is shown in the status line instead of being passed on, and the call returns
    // false.
    SetStatus(QStringLiteral("Nie zapisano pliku: ") + AError.Message(), true);
    return false;
  }
  SetStatus(QStringLiteral("Zapisano plik ") + fileName + u'.', false);
  return true;
}
