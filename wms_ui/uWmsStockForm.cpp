/*
 * Shows one warehouse's WMS state in five tabbed grids: stock in locations, book against located
 * quantities, uncovered document quantities, fixed product places and the move history of a date
 * range. The constructor builds the top row (warehouse combo, summary, one tool panel per tab),
 * then the grids and their column sets, and then LoadData fetches every list from the repository
 * and refills the grids. Each action reads the focused row, prefills a move with NewMove and
 * passes it to EditMove, which checks the move right, runs the move editor and reloads everything.
 * Fixed places go through the place editor, and deletion goes through the confirm callback.
 * FLoading keeps the combo and date signals from reloading while the form is being built.
 */
#include "wms_ui/uWmsStockForm.h"

#include "common/uFormat.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppCommandRow.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridColumns.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppScale.h"
#include "ui/uAppSetup.h"
#include "wms/uWmsRepository.h"
#include "wms_ui/uWmsMoveForm.h"
#include "wms_ui/uWmsUi.h"

#include <QPushButton>
#include <QTabWidget>

#include <vector>

namespace {

const QString WindowTitle = QStringLiteral("Stany WMS");
// Name of the move right, quoted in both the read-only status and the refusal from EditMove.
const char* const MoveRightText = "„Magazyn WMS - stany w lokalizacjach, przesunięcia, zadania”";

// A row of a row-numbered grid: its number 1..n and its record.
template <class T>
struct TNumbered {
  // Position of the row, starting at 1; the grids use it as their hidden key, and SelectedRow maps
  // it back to a list index.
  int No;
  // Points into the QList passed to Numbered, so a row is valid only while that list is neither
  // replaced nor resized.
  const T* Item;
};

// Pairs each element with its 1-based position, so a list of three items yields the numbers 1, 2
// and 3. The rows hold pointers into AItems, so they are built and consumed inside a single Fill
// call.
template <class T>
std::vector<TNumbered<T>> Numbered(const QList<T>& AItems) {
  std::vector<TNumbered<T>> rows;
  rows.reserve(AItems.size());
  for (qsizetype i = 0; i < AItems.size(); ++i) rows.push_back({static_cast<int>(i) + 1, &AItems[i]});
  return rows;
}

// Builds a currency-typed column that shows a Currency read by AGet through C.Money, formatted
// with WmsQuantityFormat.
template <class T>
typename TAppGridColumns<T>::TEntry Quantity(const QString& ACaption, int AWidth,
                                             std::function<Currency(const T&)> AGet) {
  return {.Caption = ACaption, .Type = gvCurrency, .Width = AWidth, .Format = QString::fromLatin1(WmsQuantityFormat),
          .Write = [AGet](const T& R, TAppGridCell& C) { C.Money(AGet(R)); }};
}

// Builds a plain text column whose cell text comes from AGet.
template <class T>
typename TAppGridColumns<T>::TEntry Text(const QString& ACaption, int AWidth, std::function<QString(const T&)> AGet) {
  return {.Caption = ACaption, .Width = AWidth, .Write = [AGet](const T& R, TAppGridCell& C) { C.Text(AGet(R)); }};
}

} // namespace

// Column sets for the five grids. Stock, Reconcile and Gaps are keyed by row number through
// TNumbered, while Places and Moves are keyed by their record Id.
struct TfrmWmsStock::TColumns {
  using TStockRow = TNumbered<TWmsStockItem>;
  using TReconcileRow = TNumbered<TWmsReconcileItem>;
  using TGapRow = TNumbered<TWmsDocumentGap>;
  TAppGridColumns<TStockRow> Stock;
  TAppGridColumns<TReconcileRow> Reconcile;
  TAppGridColumns<TGapRow> Gaps;
  TAppGridColumns<TWmsProductPlace> Places;
  TAppGridColumns<TWmsMove> Moves;
};

TfrmWmsStock::TfrmWmsStock(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany,
                           const TWmsAccess& AAccess, int32_t AWarehouseId, const QDate& AToday)
    : TAppCodeForm(AOwner, WindowTitle, WmsFirmLine(ACompany)),
      FRepository(WmsRequire(ARepository, QString::fromUtf8("Stany WMS wymagają repozytorium WMS."))),
      FCompany(ACompany), FAccess(AAccess), FCanMove(CanAddWmsTasks(AAccess)), FCanEditPlaces(CanEditWmsSetup(AAccess)),
      FToday(AToday.isValid() ? AToday : QDate::currentDate()), FWarehouseId(AWarehouseId),
      FColumns(std::make_unique<TColumns>()) {
  setObjectName(QStringLiteral("frmWmsStock"));
  // Stays true until the warehouse entry is chosen, so the date filter's Changed signal, connected
  // in BuildTop, cannot reload moves early.
  FLoading = true;
  // The default editors open the real dialogs; the header's setters can replace these callbacks,
  // and EditMove, AddPlace, EditPlace and DeletePlace treat an empty callback as a cancel.
  FMoveEditor = [this](TWmsMove& AMove) { return TfrmWmsMove::Execute(FRepository, FCompany, AMove, FAccess.UserName); };
  FPlaceEditor = [this](TWmsProductPlace& APlace) {
    return TfrmWmsProductPlace::Execute(FRepository, FCompany, APlace, FAccess.UserName, FCanEditPlaces);
  };
  FConfirm = [](const QString& AMessage) {
    return TAppDialog::Confirm(AMessage, WindowTitle, false, QString::fromUtf8("Usuń"));
  };
  // BuildTop must run first, because BuildTabs puts the grid search into FTop and its TabChanged
  // call toggles the tool panels that BuildTop creates.
  BuildTop();
  BuildTabs();
  AddFooterButton(QStringLiteral("Zamknij"), aiExit, nullptr, mrClose)->setObjectName(QStringLiteral("btnClose"));
  // Without the move right, the form stays usable for reading and says so in the status line.
  if (!FCanMove)
    SetStatus(WmsReadOnlyText(QString::fromUtf8("ruchy wymagają prawa ") + QString::fromUtf8(MoveRightText) + u'.'), false);

  // Falls back to the first entry when no warehouse has the requested id.
  int entry = 0;
  for (qsizetype i = 0; i < FWarehouses.size(); ++i)
    if (FWarehouses[i].Id == AWarehouseId) {
      entry = static_cast<int>(i);
      break;
    }
  // With no warehouses the combo gets no selection (-1) instead of index 0.
  FWarehouse->setCurrentIndex(FWarehouses.isEmpty() ? -1 : entry);
  // An unknown id is replaced by the first warehouse's id, so ids [4, 7] and AWarehouseId 9 give
  // entry 0 and FWarehouseId 4. With an empty list, AWarehouseId is kept as given.
  FWarehouseId = FWarehouses.isEmpty() ? AWarehouseId : FWarehouses[entry].Id;
  // Connected only after the initial index is set, so that choice does not trigger a second
  // LoadData.
  connect(FWarehouse, &QComboBox::currentIndexChanged, this, [this] { WarehouseChanged(); });
  // Cleared before LoadData so that later warehouse and date changes reload normally.
  FLoading = false;
  resize(TAppFont::Px(this, 1180), TAppFont::Px(this, 640));
  // Scaling runs after the size in scaled pixels is set.
  TAppScale::ScaleForm(this);
  LoadData();
}

TfrmWmsStock::~TfrmWmsStock() = default;

// Runs the form modally; the invalid QDate makes the constructor use the current date.
void TfrmWmsStock::Execute(TWmsRepository* ARepository, const TCompany& ACompany, const TWmsAccess& AAccess,
                           int32_t AWarehouseId) {
  TAppSetup::Initialize();
  TfrmWmsStock form(nullptr, ARepository, ACompany, AAccess, AWarehouseId, QDate());
  TAppModal::Execute(form);
}

// The stock grid, the first tab's grid, is focused first.
QWidget* TfrmWmsStock::InitialControl() { return FStockView; }

// ---------------------------------------------------------------------------------------------------------
// Layout

void TfrmWmsStock::BuildTop() {
  FTop = TAppCommandRow::Add(this, Body(), QStringLiteral("grpTop"));
  // The warehouse list is read once here; LoadData does not refresh it.
  FWarehouses = FRepository->GetWarehouses(FCompany.Id);
  QStringList entries;
  for (const TWarehouse& warehouse : FWarehouses) entries << WarehouseCaption(warehouse);
  FWarehouse = AddCombo(FTop, QStringLiteral("Magazyn:"), entries, 260);
  FWarehouse->setObjectName(QStringLiteral("cbWarehouse"));
  // The combo is shown only when there are at least two warehouses to choose from.
  SetControlVisible(FWarehouse, FWarehouses.size() >= 2);
  FSummary = AddSummaryLabel(FTop);
  FSummary->setObjectName(QStringLiteral("lblSummary"));
  // Indexed by TTab, so the order of these names must match the enum and the five slots of
  // FTabTools.
  static const char* const names[] = {"pnlStockTools", "pnlReconcileTools", "pnlGapsTools", "pnlPlacesTools",
                                      "pnlMovesTools"};
  // Each tab gets its own wrapping tool panel in the top row; TabChanged shows only the panel of
  // the current tab.
  for (int tab = 0; tab < static_cast<int>(FTabTools.size()); ++tab) {
    FTabTools[tab] = AddPanel(FTop, ldHorizontal);
    FTabTools[tab]->setObjectName(QString::fromLatin1(names[tab]));
    FTabTools[tab]->SetWrapItems(true);
  }
  // Adds a command button to the tool panel of tab ATab.
  const auto add = [this](int ATab, const char* AName, const QString& ACaption, TAppIcon AIcon,
                          std::function<void()> AOnClick) {
    TAppCommandRow::AddCommand(this, FTabTools[ATab], QString::fromLatin1(AName), ACaption, AIcon, {},
                               std::move(AOnClick));
  };
  add(tabStock, "btnTransfer", QString::fromUtf8("Przesuń..."), aiNext, [this] { TransferSelected(); });
  add(tabStock, "btnTakeOutStock", QStringLiteral("Zdejmij..."), aiMinus, [this] { TakeOutSelectedStock(); });
  add(tabStock, "btnRefresh", QString::fromUtf8("Odśwież"), aiRefresh, [this] { LoadData(); });
  add(tabReconcile, "btnPutAway", QStringLiteral("Rozlokuj..."), aiAdd, [this] { PutAwaySelected(); });
  add(tabReconcile, "btnTakeOutReconcile", QStringLiteral("Zdejmij..."), aiMinus, [this] { TakeOutSelectedReconcile(); });
  add(tabGaps, "btnGapPutAway", QStringLiteral("Rozlokuj..."), aiAdd, [this] { CoverGapPutAway(); });
  add(tabGaps, "btnGapTakeOut", QStringLiteral("Zdejmij..."), aiMinus, [this] { CoverGapTakeOut(); });
  add(tabPlaces, "btnAddPlace", QStringLiteral("Dodaj"), aiAdd, [this] { AddPlace(); });
  add(tabPlaces, "btnEditPlace", QStringLiteral("Edytuj"), aiEdit, [this] { EditPlace(); });
  add(tabPlaces, "btnDeletePlace", QString::fromUtf8("Usuń"), aiDelete, [this] { DeletePlace(); });
  // The date range lives in the moves tab's panel, starts as the current month around FToday, and
  // drives LoadMoves.
  FDates = new TAppDateRangeFilter(this, FTabTools[tabMoves], QStringLiteral("Zakres:"), drpThisMonth, {}, FToday);
  connect(FDates, &TAppDateRangeFilter::Changed, this, [this] { DatesChanged(); });
}

// Adds one tab holding one grid and names the tab, the grid and its view from AName, such as
// tabStock, grdStock and tvStock. It returns the view that AddGrid fills in.
TAppGridView* TfrmWmsStock::AddTabGrid(const QString& ACaption, const char* AName, std::function<void()> ADoubleClick) {
  TAppLayoutGroup* tab = AddGroup(FTabs, ACaption, ldVertical);
  tab->setObjectName(QStringLiteral("tab") + QString::fromLatin1(AName));
  TAppGridView* view = nullptr;
  AddGrid(tab, view, 300)->setObjectName(QStringLiteral("grd") + QString::fromLatin1(AName));
  view->setObjectName(QStringLiteral("tv") + QString::fromLatin1(AName));
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A tab without a double-click action gets no handler at all.
  if (ADoubleClick)
    view->OnCellDblClick = [ADoubleClick](TAppGridView*, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                                          Qt::KeyboardModifiers) {
      // Returns false, meaning not handled, for other buttons, header or other non-data hits and
      // negative records; only a left double click on a data row runs the action.
      if (AButton != Qt::LeftButton || AHit.Kind != rkData || AHit.Record < 0) return false;
      ADoubleClick();
      return true;
    };
  return view;
}

void TfrmWmsStock::BuildTabs() {
  // Tabs are added in TTab order, because TabChanged compares the tab index with the index into
  // FTabTools.
  FTabs = AddGroup(Body(), QString(), ldTabbed);
  FTabs->setObjectName(QStringLiteral("grpTabs"));
  FTabs->SetAlignVert(avClient);
  FStockView = AddTabGrid(QStringLiteral("W lokalizacjach"), "Stock", [this] { TransferSelected(); });
  FReconcileView = AddTabGrid(QStringLiteral("Do rozlokowania i zebrania"), "Reconcile", [this] { PutAwaySelected(); });
  // The gaps and moves grids have no double-click action; gaps are covered only through the tool
  // buttons.
  FGapsView = AddTabGrid(QStringLiteral("Dokumenty"), "Gaps", {});
  FPlacesView = AddTabGrid(QString::fromUtf8("Lokalizacje stałe"), "Places", [this] { EditPlace(); });
  FMovesView = AddTabGrid(QStringLiteral("Ruchy"), "Moves", {});

  using TS = TColumns::TStockRow;
  using TR = TColumns::TReconcileRow;
  using TG = TColumns::TGapRow;
  using TP = TWmsProductPlace;
  using TM = TWmsMove;
  using TCell = TAppGridCell;
  // Each Add call uses the column id from the enum in the header. stNo is the key column and holds
  // the row number that SelectedRow reads.
  FColumns->Stock
      .Add(stNo, {.Caption = QStringLiteral("Nr"), .Kind = gckKey, .Write = [](const TS& R, TCell& C) { C.Integer(R.No); }})
      .Add(stLocation, Text<TS>(QStringLiteral("Lokalizacja"), 110, [](const TS& R) { return R.Item->LocationCode; }))
      .Add(stZone, Text<TS>(QStringLiteral("Strefa"), 120, [](const TS& R) { return R.Item->ZoneName; }))
      .Add(stCode, Text<TS>(QStringLiteral("Kod"), 100, [](const TS& R) { return R.Item->ProductCode; }))
      .Add(stName, Text<TS>(QStringLiteral("Nazwa"), 240, [](const TS& R) { return R.Item->ProductName; }))
      .Add(stBatch, Text<TS>(QStringLiteral("Partia"), 100, [](const TS& R) { return R.Item->Batch; }))
      .Add(stExpiry, {.Caption = QString::fromUtf8("Ważna do"), .Width = 85, .Kind = gckDate,
                      .Write = [](const TS& R, TCell& C) { C.Date(R.Item->Expiry); }})
      .Add(stQuantity, Quantity<TS>(QString::fromUtf8("Ilość"), 90, [](const TS& R) { return R.Item->Quantity; }))
      .Add(stUnit, Text<TS>(QStringLiteral("J.m."), 50, [](const TS& R) { return R.Item->UnitName; }));
  // The put-away and take-out columns are derived per row by ReconcileToPutAway and
  // ReconcileToTakeOut, the same helpers used by ShowSummary and the actions.
  FColumns->Reconcile
      .Add(rcNo, {.Caption = QStringLiteral("Nr"), .Kind = gckKey, .Write = [](const TR& R, TCell& C) { C.Integer(R.No); }})
      .Add(rcCode, Text<TR>(QStringLiteral("Kod"), 100, [](const TR& R) { return R.Item->ProductCode; }))
      .Add(rcName, Text<TR>(QStringLiteral("Nazwa"), 240, [](const TR& R) { return R.Item->ProductName; }))
      .Add(rcBatch, Text<TR>(QStringLiteral("Partia"), 100, [](const TR& R) { return R.Item->Batch; }))
      .Add(rcExpiry, {.Caption = QString::fromUtf8("Ważna do"), .Width = 85, .Kind = gckDate,
                      .Write = [](const TR& R, TCell& C) { C.Date(R.Item->Expiry); }})
      .Add(rcBook, Quantity<TR>(QStringLiteral("Stan"), 90, [](const TR& R) { return R.Item->BookQuantity; }))
      .Add(rcLocated, Quantity<TR>(QStringLiteral("W lokalizacjach"), 110, [](const TR& R) { return R.Item->LocatedQuantity; }))
      .Add(rcPutAway, Quantity<TR>(QStringLiteral("Do rozlokowania"), 115, [](const TR& R) { return ReconcileToPutAway(*R.Item); }))
      .Add(rcTakeOut, Quantity<TR>(QStringLiteral("Do zebrania"), 95, [](const TR& R) { return ReconcileToTakeOut(*R.Item); }))
      .Add(rcUnit, Text<TR>(QStringLiteral("J.m."), 50, [](const TR& R) { return R.Item->UnitName; }));
  // Gaps are keyed by row number, like stock, so gpNo is column 0 for SelectedRow.
  FColumns->Gaps
      .Add(gpNo, {.Caption = QStringLiteral("Nr"), .Kind = gckKey, .Write = [](const TG& R, TCell& C) { C.Integer(R.No); }})
      .Add(gpDocument, Text<TG>(QStringLiteral("Dokument"), 120, [](const TG& R) { return R.Item->DocumentNumber; }))
      .Add(gpKind, Text<TG>(QStringLiteral("Rodzaj"), 150, [](const TG& R) { return R.Item->DocumentKind; }))
      .Add(gpDate, {.Caption = QStringLiteral("Data"), .Width = 85, .Kind = gckDate,
                    .Write = [](const TG& R, TCell& C) { C.Date(R.Item->DocumentDate.date()); }})
      .Add(gpCode, Text<TG>(QStringLiteral("Kod"), 100, [](const TG& R) { return R.Item->ProductCode; }))
      .Add(gpName, Text<TG>(QStringLiteral("Nazwa"), 220, [](const TG& R) { return R.Item->ProductName; }))
      .Add(gpDocumentQuantity,
           Quantity<TG>(QString::fromUtf8("Ilość dokumentu"), 110, [](const TG& R) { return R.Item->DocumentQuantity; }))
      .Add(gpCovered, Quantity<TG>(QStringLiteral("Pokryte ruchami"), 110, [](const TG& R) { return R.Item->CoveredQuantity; }))
      .Add(gpPutAway, Quantity<TG>(QStringLiteral("Do rozlokowania"), 115,
                                   [](const TG& R) {
                                     // The sign of the uncovered quantity picks the column. For
                                     // example, +3 shows 3 under "Do rozlokowania" and a default
                                     // Currency under "Do zebrania".
                                     const Currency u = DocumentGapUncovered(*R.Item);
                                     return u.Sign() > 0 ? u : Currency();
                                   }))
      .Add(gpTakeOut, Quantity<TG>(QStringLiteral("Do zebrania"), 95,
                                   [](const TG& R) {
                                     // A negative uncovered quantity is shown as its magnitude, so
                                     // -5 shows 5 under "Do zebrania".
                                     const Currency u = DocumentGapUncovered(*R.Item);
                                     return u.Sign() < 0 ? -u : Currency();
                                   }))
      .Add(gpUnit, Text<TG>(QStringLiteral("J.m."), 50, [](const TG& R) { return R.Item->UnitName; }));
  // Places are keyed by record Id, which SelectedPlace and LocateGridKey look up.
  FColumns->Places
      .Add(plId, {.Caption = QStringLiteral("Id"), .Kind = gckKey, .Write = [](const TP& R, TCell& C) { C.Integer(R.Id); }})
      .Add(plCode, Text<TP>(QStringLiteral("Kod"), 100, [](const TP& R) { return R.ProductCode; }))
      .Add(plName, Text<TP>(QStringLiteral("Nazwa"), 240, [](const TP& R) { return R.ProductName; }))
      .Add(plLocation, Text<TP>(QString::fromUtf8("Lokalizacja stała"), 120, [](const TP& R) { return R.LocationCode; }))
      .Add(plQuantity, Quantity<TP>(QStringLiteral("Stan w lokalizacji"), 120, [](const TP& R) { return R.LocationQuantity; }))
      .Add(plMin, Quantity<TP>(QStringLiteral("Minimum"), 85, [](const TP& R) { return R.MinQuantity; }))
      .Add(plMax, Quantity<TP>(QStringLiteral("Maksimum"), 85, [](const TP& R) { return R.MaxQuantity; }))
      .Add(plReplenish, Text<TP>(QString::fromUtf8("Uzupełnić"), 80,
                                 [](const TP& R) { return WmsPlaceNeedsReplenishment(R) ? QStringLiteral("tak") : QString(); }))
      .Add(plUnit, Text<TP>(QStringLiteral("J.m."), 50, [](const TP& R) { return R.UnitName; }));
  // Moves are keyed by record Id, and the batch cell combines the batch and expiry through
  // BatchText.
  FColumns->Moves
      .Add(mvId, {.Caption = QStringLiteral("Id"), .Kind = gckKey, .Write = [](const TM& R, TCell& C) { C.Integer(R.Id); }})
      .Add(mvDate, {.Caption = QStringLiteral("Data i czas"), .Width = 130, .Kind = gckDateTime,
                    .Write = [](const TM& R, TCell& C) { C.DateTime(R.Date); }})
      .Add(mvKind, Text<TM>(QStringLiteral("Ruch"), 120, [](const TM& R) { return MoveKindText(R.Kind); }))
      .Add(mvFrom, Text<TM>(QStringLiteral("Z lokalizacji"), 100, [](const TM& R) { return R.FromCode; }))
      .Add(mvTo, Text<TM>(QStringLiteral("Do lokalizacji"), 100, [](const TM& R) { return R.ToCode; }))
      .Add(mvCode, Text<TM>(QStringLiteral("Kod"), 100, [](const TM& R) { return R.ProductCode; }))
      .Add(mvName, Text<TM>(QStringLiteral("Nazwa"), 200, [](const TM& R) { return R.ProductName; }))
      .Add(mvBatch, Text<TM>(QStringLiteral("Partia"), 90, [](const TM& R) { return BatchText(R.Batch, R.Expiry); }))
      .Add(mvQuantity, Quantity<TM>(QString::fromUtf8("Ilość"), 80, [](const TM& R) { return R.Quantity; }))
      .Add(mvDocument, Text<TM>(QStringLiteral("Dokument"), 110, [](const TM& R) { return R.DocumentNumber; }))
      .Add(mvUser, Text<TM>(QString::fromUtf8("Użytkownik"), 140, [](const TM& R) { return R.UserName; }))
      .Add(mvNote, Text<TM>(QStringLiteral("Uwagi"), 160, [](const TM& R) { return R.Note; }));
  // Build runs only after all of the grid's columns are added.
  FColumns->Stock.Build(FStockView);
  FColumns->Reconcile.Build(FReconcileView);
  FColumns->Gaps.Build(FGapsView);
  FColumns->Places.Build(FPlacesView);
  FColumns->Moves.Build(FMovesView);

  // One search box in the top row serves all five grids.
  FSearch = new TAppGridSearch(this, FTop, {FStockView, FReconcileView, FGapsView, FPlacesView, FMovesView}, 200);
  // Called once directly, because the signal fires only on later changes; until then every tool
  // panel would be visible.
  connect(FTabs->Tabs(), &QTabWidget::currentChanged, this, [this] { TabChanged(); });
  TabChanged();
}

// ---------------------------------------------------------------------------------------------------------
// Lists

void TfrmWmsStock::WarehouseChanged() {
  // Ignores index changes while the form is being built.
  if (FLoading) return;
  const int entry = FWarehouse->currentIndex();
  // Also rejects the -1 that the combo reports when it has no selection.
  if (entry < 0 || entry >= FWarehouses.size()) return;
  FWarehouseId = FWarehouses[entry].Id;
  LoadData();
}

// Reloading happens through the combo's signal and WarehouseChanged. QComboBox does not emit
// currentIndexChanged for the index it already has, so selecting the current warehouse does not
// reload.
void TfrmWmsStock::SelectWarehouse(int32_t AWarehouseId) {
  for (qsizetype i = 0; i < FWarehouses.size(); ++i)
    if (FWarehouses[i].Id == AWarehouseId) {
      FWarehouse->setCurrentIndex(static_cast<int>(i));
      return;
    }
}

// Shows only the current tab's tool panel, then lays the top row out again for the new panel
// width.
void TfrmWmsStock::TabChanged() {
  const int current = FTabs->TabIndex();
  for (int tab = 0; tab < static_cast<int>(FTabTools.size()); ++tab) FTabTools[tab]->SetLayoutVisible(tab == current);
  FTop->Relayout();
}

void TfrmWmsStock::DatesChanged() {
  if (!FLoading) LoadMoves();
}

// Refetches the four lists of the current warehouse, then refills their grids. LoadMoves uses its
// own date filter. ShowSummary comes last, because it reads FReconcile and FGaps.
void TfrmWmsStock::LoadData() {
  FStock = FRepository->GetStock(FCompany.Id, FWarehouseId, 0, 0);
  FReconcile = FRepository->GetReconciliation(FCompany.Id, FWarehouseId, true);
  FGaps = FRepository->GetDocumentGaps(FCompany.Id, FWarehouseId);
  FPlaces = FRepository->GetProductPlaces(FCompany.Id, FWarehouseId, 0);
  FillStock();
  FillReconcile();
  FillGaps();
  FillPlaces();
  LoadMoves();
  ShowSummary();
}

void TfrmWmsStock::LoadMoves() {
  // Starts from the default filter; an invalid end of the range leaves that bound as
  // NewWmsMoveFilter set it.
  TWmsMoveFilter filter = NewWmsMoveFilter();
  filter.WarehouseId = FWarehouseId;
  const TAppDateRange range = FDates->Range();
  if (range.DateFrom.isValid()) filter.DateFrom = range.DateFrom.startOfDay();
  if (range.DateTo.isValid()) filter.DateTo = range.DateTo.startOfDay();
  FMoves = FRepository->GetMoves(FCompany.Id, filter);
  FillMoves();
}

// For row-numbered grids the key column is the row number, so a key kept across the reload refers
// to a position in the list, not to a record.
void TfrmWmsStock::FillStock() {
  WmsReloadKeepingKey(FStockView, stNo, [this] { FColumns->Stock.Fill(FStockView, Numbered(FStock)); });
}

void TfrmWmsStock::FillReconcile() {
  WmsReloadKeepingKey(FReconcileView, rcNo, [this] { FColumns->Reconcile.Fill(FReconcileView, Numbered(FReconcile)); });
}

void TfrmWmsStock::FillGaps() {
  WmsReloadKeepingKey(FGapsView, gpNo, [this] { FColumns->Gaps.Fill(FGapsView, Numbered(FGaps)); });
}

void TfrmWmsStock::FillPlaces() {
  // Places and moves are filled directly from their lists, with the record Id as key.
  WmsReloadKeepingKey(FPlacesView, plId, [this] { FColumns->Places.Fill(FPlacesView, FPlaces); });
}

void TfrmWmsStock::FillMoves() {
  WmsReloadKeepingKey(FMovesView, mvId, [this] { FColumns->Moves.Fill(FMovesView, FMoves); });
}

void TfrmWmsStock::ShowSummary() {
  // Sums the put-away and take-out quantities of all reconcile rows and counts the rows whose
  // difference is positive (above) or negative (below). Rows with a zero difference are counted in
  // neither.
  Currency putAway;
  Currency takeOut;
  int above = 0;
  int below = 0;
  for (const TWmsReconcileItem& item : FReconcile) {
    putAway += ReconcileToPutAway(item);
    takeOut += ReconcileToTakeOut(item);
    const int sign = ReconcileDifference(item).Sign();
    if (sign > 0) ++above;
    if (sign < 0) ++below;
  }
  // When WMS is disabled for the warehouse, the summary shows the notice instead of the counts.
  const QString text =
      FRepository->IsEnabled(FCompany.Id, FWarehouseId)
          ? Format(QString::fromUtf8("Do rozlokowania: %d poz. (%s), do zebrania: %d poz. (%s); dokumenty bez pokrycia "
                                     "ruchami: %d."),
                   above, WmsQuantityText(putAway), below, WmsQuantityText(takeOut), CountDocumentGaps(FGaps))
          : QString::fromUtf8("WMS wyłączony w tym magazynie - włącz go w ustawieniach WMS.");
  FSummary->setText(text);
  FSummary->setToolTip(text);
  // Wide enough for the whole sentence; a narrow window moves it onto a line of its own.
  FSummary->setMinimumWidth(qMin(FSummary->fontMetrics().horizontalAdvance(text) + 8, TAppFont::Px(this, 640)));
}

// Reads the key from column 0, which is the row-number column of all three numbered grids. For
// example, key 3 with ACount 5 gives index 2, while a key of 0 or one above ACount gives -1.
int TfrmWmsStock::SelectedRow(const TAppGridView* AView, int ACount) const {
  const qint64 no = FocusedGridKey(AView, 0);
  return no >= 1 && no <= ACount ? static_cast<int>(no - 1) : -1;
}

// The count bounds the key, so a key left over from a longer list cannot index past the end of the
// current one.
int TfrmWmsStock::SelectedStock() const { return SelectedRow(FStockView, CountWmsStockItems(FStock)); }
int TfrmWmsStock::SelectedReconcile() const { return SelectedRow(FReconcileView, CountReconcileItems(FReconcile)); }
int TfrmWmsStock::SelectedGap() const { return SelectedRow(FGapsView, CountDocumentGaps(FGaps)); }

// Searches linearly for the focused Id; a key of 0 counts as no selection.
int TfrmWmsStock::SelectedPlace() const {
  const qint64 id = FocusedGridKey(FPlacesView, plId);
  for (qsizetype i = 0; id != 0 && i < FPlaces.size(); ++i)
    if (FPlaces[i].Id == id) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------------------------------------
// Moves

TWmsMove TfrmWmsStock::NewMove(TWmsMoveKind AKind, int32_t AProductId, Currency AQuantity, const QString& ABatch,
                               const QDate& AExpiry) const {
  // The move belongs to the form's company and current warehouse; callers then set the source or
  // target location and the document.
  return NewWmsMove(FCompany.Id, FWarehouseId, AKind, 0, 0, AProductId, AQuantity, ABatch, AExpiry);
}

// Checks the right before the editor opens, so a read-only user gets an error status instead of
// the dialog.
bool TfrmWmsStock::EditMove(TWmsMove& AMove) {
  if (!FCanMove) {
    Status(QString::fromUtf8("Ruchy WMS wymagają prawa ") + QString::fromUtf8(MoveRightText) + u'.', true);
    return false;
  }
  // A missing editor or a cancel leaves the lists as they are and returns false.
  if (!FMoveEditor || !FMoveEditor(AMove)) return false;
  // Reloads everything, because a booked move changes stock, reconciliation, gaps, place
  // quantities and history. The status then reports the kind and quantity from AMove as the editor
  // left it.
  LoadData();
  Status(Format(QStringLiteral("Zapisano ruch: %s, ilość %s."), MoveKindText(AMove.Kind), WmsQuantityText(AMove.Quantity)),
         false);
  return true;
}

// Returns the first row of AStock, or the first with the same batch and expiry when AByBatch is
// set. Without AByBatch, any non-empty list gives 0.
int TfrmWmsStock::FirstStockRow(const TWmsStockItems& AStock, bool AByBatch, const QString& ABatch,
                                const QDate& AExpiry) const {
  for (qsizetype i = 0; i < AStock.size(); ++i)
    if (!AByBatch || SameBatch(AStock[i].Batch, AStock[i].Expiry, ABatch, AExpiry)) return static_cast<int>(i);
  return -1;
}

bool TfrmWmsStock::TransferSelected() {
  const int i = SelectedStock();
  if (i < 0) {
    Status(QString::fromUtf8("Zaznacz towar w lokalizacji na liście."), true);
    return false;
  }
  const TWmsStockItem& row = FStock[i];
  // Proposes moving the whole located quantity of the row out of its location.
  TWmsMove move = NewMove(wmkTransfer, row.ProductId, row.Quantity, row.Batch, row.Expiry);
  move.FromLocationId = row.LocationId;
  return EditMove(move);
}

bool TfrmWmsStock::TakeOutSelectedStock() {
  const int i = SelectedStock();
  if (i < 0) {
    Status(QString::fromUtf8("Zaznacz towar w lokalizacji na liście."), true);
    return false;
  }
  const TWmsStockItem row = FStock[i];
  // Proposes the located surplus over book, clamped to the row. For example, located 12 and book 8
  // give 4, which a row of 3 cuts to 3. Located 5 and book 8 give -3, which becomes the default
  // Currency.
  Currency quantity = FRepository->LocatedQuantity(FCompany.Id, FWarehouseId, row.ProductId) -
                      FRepository->BookQuantity(FWarehouseId, row.ProductId);
  if (quantity > row.Quantity) quantity = row.Quantity;
  if (quantity.Sign() < 0) quantity = Currency();
  TWmsMove move = NewMove(wmkTakeOut, row.ProductId, quantity, row.Batch, row.Expiry);
  move.FromLocationId = row.LocationId;
  return EditMove(move);
}

bool TfrmWmsStock::PutAwaySelected() {
  const int i = SelectedReconcile();
  // A row with nothing to put away is refused with the same message as no selection.
  if (i < 0 || ReconcileToPutAway(FReconcile[i]).Sign() <= 0) {
    Status(QString::fromUtf8("Zaznacz towar do rozlokowania (stan większy niż w lokalizacjach)."), true);
    return false;
  }
  const TWmsReconcileItem row = FReconcile[i];
  TWmsMove move = NewMove(wmkPutAway, row.ProductId, ReconcileToPutAway(row), row.Batch, row.Expiry);
  TWmsProductPlace place;
  // The target location is the product's fixed place when one exists; otherwise it is left for the
  // editor.
  if (FRepository->FindProductPlace(row.ProductId, FWarehouseId, place)) move.ToLocationId = place.LocationId;
  return EditMove(move);
}

bool TfrmWmsStock::TakeOutSelectedReconcile() {
  const int i = SelectedReconcile();
  if (i < 0 || ReconcileToTakeOut(FReconcile[i]).Sign() <= 0) {
    Status(QString::fromUtf8("Zaznacz towar do zebrania (w lokalizacjach więcej niż stan po wydaniu)."), true);
    return false;
  }
  const TWmsReconcileItem row = FReconcile[i];
  TWmsMove move = NewMove(wmkTakeOut, row.ProductId, ReconcileToTakeOut(row), row.Batch, row.Expiry);
  // Stock is queried again for this product, and the source is the first location holding it,
  // matched by batch only when the product tracks batches.
  const TWmsStockItems stock = FRepository->GetStock(FCompany.Id, FWarehouseId, 0, row.ProductId);
  const int first = FirstStockRow(stock, row.TrackBatches, row.Batch, row.Expiry);
  if (first >= 0) move.FromLocationId = stock[first].LocationId;
  return EditMove(move);
}

bool TfrmWmsStock::CoverSelectedGap() {
  const int i = SelectedGap();
  if (i < 0) {
    Status(QString::fromUtf8("Zaznacz dokument na liście."), true);
    return false;
  }
  const TWmsDocumentGap row = FGaps[i];
  const Currency u = DocumentGapUncovered(row);
  // A positive uncovered quantity proposes a put-away; zero or a negative one proposes a take-out
  // of the magnitude. For example, -5 gives a take-out of 5.
  TWmsMove move = NewMove(u.Sign() <= 0 ? wmkTakeOut : wmkPutAway, row.ProductId, u.Abs(), QString(), QDate());
  // Links the move to the gap's document so that booking it counts toward covering that document.
  move.DocumentId = row.DocumentId;
  if (move.Kind == wmkTakeOut) {
    const TWmsStockItems stock = FRepository->GetStock(FCompany.Id, FWarehouseId, 0, row.ProductId);
    if (!stock.isEmpty()) {
      // The take-out source, batch and expiry come from the first located row of the product, with
      // no batch matching.
      move.FromLocationId = stock.first().LocationId;
      move.Batch = stock.first().Batch;
      move.Expiry = stock.first().Expiry;
    }
  } else {
    TWmsProductPlace place;
    if (FRepository->FindProductPlace(row.ProductId, FWarehouseId, place)) move.ToLocationId = place.LocationId;
  }
  return EditMove(move);
}

bool TfrmWmsStock::CoverGapPutAway() {
  const int i = SelectedGap();
  // Refuses only a gap that needs a take-out. No selection and a zero balance fall through to
  // CoverSelectedGap, which reports the missing selection.
  if (i >= 0 && DocumentGapUncovered(FGaps[i]).Sign() < 0) {
    Status(QString::fromUtf8("Dokument ma towar do zebrania - użyj „Zdejmij...”."), true);
    return false;
  }
  return CoverSelectedGap();
}

bool TfrmWmsStock::CoverGapTakeOut() {
  const int i = SelectedGap();
  // The mirror of CoverGapPutAway, refusing only a gap that needs a put-away.
  if (i >= 0 && DocumentGapUncovered(FGaps[i]).Sign() > 0) {
    Status(QString::fromUtf8("Dokument ma towar do rozlokowania - użyj „Rozlokuj...”."), true);
    return false;
  }
  return CoverSelectedGap();
}

// ---------------------------------------------------------------------------------------------------------
// Fixed places

bool TfrmWmsStock::AddPlace() {
  // Without the right, it returns false without a status message.
  if (!FCanEditPlaces) return false;
  TWmsProductPlace place;
  InitWmsProductPlace(place, FCompany.Id, 0, FWarehouseId);
  // Counts as saved only when the editor returned true and the place received an Id. The lists are
  // reloaded either way.
  const bool saved = FPlaceEditor && FPlaceEditor(place) && place.Id != 0;
  LoadData();
  if (!saved) return false;
  // Focuses the new place after the reload.
  LocateGridKey(FPlacesView, place.Id, plId);
  Status(QString::fromUtf8("Zapisano lokalizację stałą towaru ") + place.ProductCode + u'.', false);
  return true;
}

bool TfrmWmsStock::EditPlace() {
  const int i = SelectedPlace();
  if (i < 0) {
    Status(QString::fromUtf8("Zaznacz towar na liście lokalizacji stałych."), true);
    return false;
  }
  // The editor works on a copy; the Id is read first so the same row can be refocused after
  // LoadData, whatever the editor does to the copy.
  TWmsProductPlace place = FPlaces[i];
  const int32_t id = place.Id;
  // This method does not check FCanEditPlaces; the default editor receives it as a flag. Reload
  // and refocus run whether or not the place was saved.
  const bool saved = FPlaceEditor && FPlaceEditor(place);
  LoadData();
  LocateGridKey(FPlacesView, id, plId);
  return saved;
}

bool TfrmWmsStock::DeletePlace() {
  // Without the right, deletion behaves like having no selection: it returns false silently.
  const int i = FCanEditPlaces ? SelectedPlace() : -1;
  if (i < 0) return false;
  // Copied because LoadData replaces FPlaces, and the product code is still needed for the final
  // status.
  const TWmsProductPlace place = FPlaces[i];
  if (!FConfirm || !FConfirm(Format(QString::fromUtf8("Usunąć lokalizację stałą towaru %s?"), place.ProductCode)))
    return false;
  // Errors from the delete are reported through Status, and a failure returns before reloading.
  if (!WmsRunCommand([this](const QString& AText, bool AIsError) { Status(AText, AIsError); },
                     [&] { FRepository->DeleteProductPlace(place.Id); }))
    return false;
  LoadData();
  Status(QString::fromUtf8("Usunięto lokalizację stałą towaru ") + place.ProductCode + u'.', false);
  return true;
}
