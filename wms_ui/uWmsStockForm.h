#pragma once
// The window "Stany WMS" of one warehouse: stock in locations, book against located stock, document
// quantities not yet covered by moves, fixed product places and the move history of a period. Moves are
// proposed here and booked in the move dialog; fixed places are kept in the fixed place dialog. Every
// read and write goes through the WMS repository.
#include "firms/uCompany.h"
#include "stock/uWarehouse.h"
#include "ui/uAppCodeForm.h"
#include "wms/uWms.h"
#include "wms/uWmsAccess.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <memory>

template <class TRecord>
class TAppGridColumns;
class TAppComboBox;
class TAppDateRangeFilter;
class TAppGridSearch;
class TWmsRepository;

// Edits and books one move; true when booked, AMove then the booked move.
using TWmsMoveEditorFunc = std::function<bool(TWmsMove& AMove)>;
// Edits and saves one fixed place; true when saved, APlace then the saved place.
using TWmsPlaceEditorFunc = std::function<bool(TWmsProductPlace& APlace)>;
using TWmsConfirmFunc = std::function<bool(const QString& AMessage)>;

class TfrmWmsStock : public TAppCodeForm {
  Q_OBJECT
public:
  enum TTab { tabStock, tabReconcile, tabGaps, tabPlaces, tabMoves };
  enum { stNo, stLocation, stZone, stCode, stName, stBatch, stExpiry, stQuantity, stUnit };
  enum { rcNo, rcCode, rcName, rcBatch, rcExpiry, rcBook, rcLocated, rcPutAway, rcTakeOut, rcUnit };
  enum { gpNo, gpDocument, gpKind, gpDate, gpCode, gpName, gpDocumentQuantity, gpCovered, gpPutAway, gpTakeOut, gpUnit };
  enum { plId, plCode, plName, plLocation, plQuantity, plMin, plMax, plReplenish, plUnit };
  enum { mvId, mvDate, mvKind, mvFrom, mvTo, mvCode, mvName, mvBatch, mvQuantity, mvDocument, mvUser, mvNote };
  static constexpr int mrClose = 8;

  // Raises EArgumentNilException "Stany WMS wymagają repozytorium WMS." without a repository. An invalid
  // AToday means the current date. Loads the lists.
  TfrmWmsStock(QWidget* AOwner, TWmsRepository* ARepository, const TCompany& ACompany, const TWmsAccess& AAccess,
               int32_t AWarehouseId, const QDate& AToday);
  ~TfrmWmsStock() override;

  static void Execute(TWmsRepository* ARepository, const TCompany& ACompany, const TWmsAccess& AAccess,
                      int32_t AWarehouseId);

  // Selects the warehouse's entry of "Magazyn:" (nothing when none has the id); the lists follow.
  void SelectWarehouse(int32_t AWarehouseId);
  // The four lists, the move history and the summary.
  void LoadData();
  // The move history only.
  void LoadMoves();

  // Index into the list of the focused row of its grid; -1 for none.
  int SelectedStock() const;
  int SelectedReconcile() const;
  int SelectedGap() const;
  int SelectedPlace() const;

  bool TransferSelected();
  bool TakeOutSelectedStock();
  bool PutAwaySelected();
  bool TakeOutSelectedReconcile();
  bool CoverSelectedGap();
  bool CoverGapPutAway();
  bool CoverGapTakeOut();
  bool AddPlace();
  bool EditPlace();
  bool DeletePlace();

  int32_t WarehouseId() const { return FWarehouseId; }
  bool CanMove() const { return FCanMove; }
  bool CanEditPlaces() const { return FCanEditPlaces; }
  const TWarehouses& Warehouses() const { return FWarehouses; }
  const TWmsStockItems& Stock() const { return FStock; }
  const TWmsReconcileItems& Reconcile() const { return FReconcile; }
  const TWmsDocumentGaps& Gaps() const { return FGaps; }
  const TWmsProductPlaces& Places() const { return FPlaces; }
  const TWmsMoves& Moves() const { return FMoves; }
  TAppComboBox* WarehouseCombo() const { return FWarehouse; }
  TAppLabel* SummaryLabel() const { return FSummary; }
  TAppLayoutGroup* Tabs() const { return FTabs; }
  TAppLayoutGroup* TabTools(int ATab) const { return FTabTools.at(ATab); }
  TAppGridSearch* Search() const { return FSearch; }
  TAppDateRangeFilter* Dates() const { return FDates; }
  TAppGridView* StockView() const { return FStockView; }
  TAppGridView* ReconcileView() const { return FReconcileView; }
  TAppGridView* GapsView() const { return FGapsView; }
  TAppGridView* PlacesView() const { return FPlacesView; }
  TAppGridView* MovesView() const { return FMovesView; }

  const TWmsMoveEditorFunc& MoveEditor() const { return FMoveEditor; }
  void SetMoveEditor(TWmsMoveEditorFunc AEditor) { FMoveEditor = std::move(AEditor); }
  const TWmsPlaceEditorFunc& PlaceEditor() const { return FPlaceEditor; }
  void SetPlaceEditor(TWmsPlaceEditorFunc AEditor) { FPlaceEditor = std::move(AEditor); }
  const TWmsConfirmFunc& Confirm() const { return FConfirm; }
  void SetConfirm(TWmsConfirmFunc AConfirm) { FConfirm = std::move(AConfirm); }

  QWidget* InitialControl() override;

private:
  void BuildTop();
  void BuildTabs();
  TAppGridView* AddTabGrid(const QString& ACaption, const char* AName, std::function<void()> ADoubleClick);
  TAppLayoutGroup* ToolPanel(int ATab) const { return FTabTools[ATab]; }
  void WarehouseChanged();
  void TabChanged();
  void DatesChanged();
  void FillStock();
  void FillReconcile();
  void FillGaps();
  void FillPlaces();
  void FillMoves();
  void ShowSummary();
  // Row number 1..ACount in the hidden key of the focused row, less 1; -1 outside.
  int SelectedRow(const TAppGridView* AView, int ACount) const;
  TWmsMove NewMove(TWmsMoveKind AKind, int32_t AProductId, Currency AQuantity, const QString& ABatch,
                   const QDate& AExpiry) const;
  bool EditMove(TWmsMove& AMove);
  // The first located row of the product, of the same batch when AByBatch; -1 for none.
  int FirstStockRow(const TWmsStockItems& AStock, bool AByBatch, const QString& ABatch, const QDate& AExpiry) const;
  void Status(const QString& AText, bool AIsError) { SetStatus(AText, AIsError); }

  TWmsRepository* FRepository;
  TCompany FCompany;
  TWmsAccess FAccess;
  bool FCanMove;
  bool FCanEditPlaces;
  QDate FToday;
  TWarehouses FWarehouses;
  int32_t FWarehouseId;
  TWmsStockItems FStock;
  TWmsReconcileItems FReconcile;
  TWmsDocumentGaps FGaps;
  TWmsProductPlaces FPlaces;
  TWmsMoves FMoves;
  TAppComboBox* FWarehouse = nullptr;
  TAppLabel* FSummary = nullptr;
  TAppLayoutGroup* FTop = nullptr;
  TAppLayoutGroup* FTabs = nullptr;
  std::array<TAppLayoutGroup*, 5> FTabTools{};
  TAppGridSearch* FSearch = nullptr;
  TAppDateRangeFilter* FDates = nullptr;
  TAppGridView* FStockView = nullptr;
  TAppGridView* FReconcileView = nullptr;
  TAppGridView* FGapsView = nullptr;
  TAppGridView* FPlacesView = nullptr;
  TAppGridView* FMovesView = nullptr;
  struct TColumns;
  std::unique_ptr<TColumns> FColumns;
  TWmsMoveEditorFunc FMoveEditor;
  TWmsPlaceEditorFunc FPlaceEditor;
  TWmsConfirmFunc FConfirm;
  bool FLoading = false;
};
