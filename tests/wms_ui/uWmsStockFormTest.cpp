// The stock window on the WMS world: its tabs, summary and period, the move proposals handed to a recording
// move editor, the rights, the fixed place commands, the fit at narrow widths, and one receipt carried
// through the real move dialog from document to location and out again.
#include "uWmsWindowTest.h"

#include "stock/uStockDocument.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppEditors.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppGridTreeModel.h"
#include "wms_ui/uWmsMoveForm.h"
#include "wms_ui/uWmsStockForm.h"

#include <QPushButton>
#include <QTabWidget>

class WmsStockForm : public TWmsWindowTest {
protected:
  // Each test starts with full access. Tests may replace Access before calling Open.
  void SetUp() override {
    TWmsWindowTest::SetUp();
    Access = TTestWmsWorld::FullAccess();
  }

  // The date 2026-03-04 fixes the default period to March 2026. The move editor records every
  // proposal and books it only when BookInEditor is set. Returning false is how a cancelled dialog
  // looks to the form. The place editor records each request and delegates to PlaceEditor when one
  // is set, otherwise it cancels. The confirmation records each question and answers with
  // ConfirmAnswer.
  std::unique_ptr<TfrmWmsStock> Open(int32_t AWarehouseId = 0) {
    auto form = std::make_unique<TfrmWmsStock>(nullptr, W->Wms.get(), W->Firm, Access, AWarehouseId, QDate(2026, 3, 4));
    form->SetMoveEditor([this](TWmsMove& AMove) {
      Proposals << AMove;
      if (!BookInEditor) return false;
      W->Wms->AddMove(AMove, QStringLiteral("Jan"));
      return true;
    });
    form->SetPlaceEditor([this](TWmsProductPlace& APlace) {
      PlaceRequests << APlace;
      return PlaceEditor ? PlaceEditor(APlace) : false;
    });
    form->SetConfirm([this](const QString& AText) {
      Questions << AText;
      return ConfirmAnswer;
    });
    return form;
  }

  // An internal issue (RW) of the main warehouse, one line; its id.
  int32_t Issue(int32_t AProductId, const char* AQuantity) {
    // The document is saved first so that rw.Id exists for its line. The line has the given
    // quantity and a price of 0.
    TStockDocument rw = InitStockDocument(W->FirmId, sdkIssue, TTestWmsWorld::Now().date());
    W->Products->SaveDocument(rw, QStringLiteral("Jan"));
    TStockLine line = InitStockLine(AProductId, C(AQuantity), C("0"), slrItem);
    W->Products->SaveLine(rw.Id, line, QStringLiteral("Jan"));
    return rw.Id;
  }

  // The stock row of the product in the location.
  static int StockRow(const TfrmWmsStock& AForm, int32_t ALocationId, int32_t AProductId) {
    for (int i = 0; i < AForm.Stock().size(); ++i)
      if (AForm.Stock()[i].LocationId == ALocationId && AForm.Stock()[i].ProductId == AProductId) return i;
    return -1;
  }
  template <class T>
  static int RowOf(const QList<T>& AItems, int32_t AProductId) {
    for (int i = 0; i < AItems.size(); ++i)
      if (AItems[i].ProductId == AProductId) return i;
    return -1;
  }

  void ExpectProposal(TWmsMoveKind AKind, int32_t AProductId, const char* AQuantity, int32_t AFrom, int32_t ATo,
                      const QString& ABatch = QString(), int32_t ADocumentId = 0) {
    // Checks the most recent proposal field by field. ASSERT returns from this helper when none
    // was made. The warehouse is expected to be the main one, and by default with no batch and no
    // document.
    ASSERT_FALSE(Proposals.isEmpty());
    const TWmsMove& m = Proposals.last();
    EXPECT_EQ(m.CompanyId, W->FirmId);
    EXPECT_EQ(m.WarehouseId, 0);
    EXPECT_EQ(m.Kind, AKind);
    EXPECT_EQ(m.ProductId, AProductId);
    EXPECT_EQ(m.Quantity, C(AQuantity));
    EXPECT_EQ(m.FromLocationId, AFrom);
    EXPECT_EQ(m.ToLocationId, ATo);
    EXPECT_EQ(m.Batch, ABatch);
    EXPECT_EQ(m.DocumentId, ADocumentId);
  }

  // Access handed to the form by Open.
  TWmsAccess Access;
  // Every move the form handed to the move editor, in order.
  QList<TWmsMove> Proposals;
  // Whether the recording move editor also books the move and reports it as saved.
  bool BookInEditor = false;
  QList<TWmsProductPlace> PlaceRequests;
  // Optional behaviour of the place editor. When it is empty, every place request counts as
  // cancelled.
  std::function<bool(TWmsProductPlace&)> PlaceEditor;
  // Reply of the recording confirmation. It is false by default, so deletions are refused until a
  // test sets it.
  bool ConfirmAnswer = false;
};

TEST_F(WmsStockForm, RefusesAMissingRepository) {
  try {
    // FAIL() runs only when construction with a null repository does not throw.
    TfrmWmsStock form(nullptr, nullptr, W->Firm, Access, 0, QDate());
    FAIL();
  } catch (const EArgumentNilException& e) {
    EXPECT_EQ(e.Message(), U("Stany WMS wymagają repozytorium WMS."));
  }
}

TEST_F(WmsStockForm, EachTabShowsItsOwnToolsAndTheWarehouseChoiceNeedsTwoWarehouses) {
  auto form = Open();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Stany WMS"));
  EXPECT_TRUE(form->WarehouseCombo()->isVisibleTo(form.get()));
  EXPECT_EQ(form->WarehouseCombo()->count(), form->Warehouses().size());
  EXPECT_EQ(form->WarehouseId(), 0);
  EXPECT_EQ(form->StockView()->RecordCount(), 3);
  // The first button of each of the five tabs. The fifth tab has none, which matches the zero
  // buttons counted in the narrow-width test.
  const char* const firstButtons[] = {"btnTransfer", "btnPutAway", "btnGapPutAway", "btnAddPlace", nullptr};
  for (int tab = 0; tab < 5; ++tab) {
    form->Tabs()->SetTabIndex(tab);
    // Only the current tab's tool row counts as laid out. Every other tab's row is hidden.
    for (int other = 0; other < 5; ++other) EXPECT_EQ(form->TabTools(other)->LayoutVisible(), other == tab) << tab;
    if (firstButtons[tab]) {
      EXPECT_TRUE(form->findChild<QPushButton*>(QString::fromLatin1(firstButtons[tab]))->isVisibleTo(form.get()));
    }
  }

  TCompany beta = W->Firm;
  beta.Id = W->OtherFirmId;
  // The other firm asks for warehouse 7 but has only the main warehouse. The form falls back to id
  // 0 and hides the choice.
  TfrmWmsStock single(nullptr, W->Wms.get(), beta, Access, 7, QDate());
  EXPECT_FALSE(single.WarehouseCombo()->isVisibleTo(&single));
  EXPECT_EQ(single.WarehouseId(), 0);
}

TEST_F(WmsStockForm, TheSummaryCountsWhatIsLeftToPutAwayAndToTakeOut) {
  // Six loaves are received but never placed, which leaves one position of 6 to put away. Three
  // milk cartons are placed in A2 with batch P1, which the summary expects as one position of 3 to
  // take out. The receipt is also the single document not covered by moves.
  const int32_t receipt = W->Receipt({{W->Bread, "6"}});
  W->Move(W->Milk, 0, W->A2, "3", QStringLiteral("P1"), QDate(2026, 6, 30));
  TWmsProductPlace place;
  InitWmsProductPlace(place, W->FirmId, W->Bread, 0);
  place.LocationId = W->A2;
  // Bread's fixed place is A2 with a minimum of 15. A2 holds 10 loaves, so bread is marked for
  // replenishment. Milk's fixed place A1 holds more than its minimum of 5, so it is not.
  place.MinQuantity = C("15");
  W->Wms->SaveProductPlace(place, QStringLiteral("Jan"));
  InitWmsProductPlace(place, W->FirmId, W->Milk, 0);
  place.LocationId = W->A1;
  place.MinQuantity = C("5");
  W->Wms->SaveProductPlace(place, QStringLiteral("Jan"));

  auto form = Open();
  EXPECT_EQ(form->SummaryLabel()->text(),
            U("Do rozlokowania: 1 poz. (6), do zebrania: 1 poz. (3); dokumenty bez pokrycia ruchami: 1."));
  EXPECT_EQ(form->SummaryLabel()->toolTip(), form->SummaryLabel()->text());
  ASSERT_EQ(form->Gaps().size(), 1);
  EXPECT_EQ(form->Gaps()[0].DocumentId, receipt);
  const int bread = RowOf(form->Reconcile(), W->Bread);
  ASSERT_GE(bread, 0);
  EXPECT_EQ(form->ReconcileView()->ColumnAtPosition(TfrmWmsStock::rcPutAway)->DisplayText(bread), QStringLiteral("6"));
  // The number column counts rows from 1, so row index r shows r + 1.
  EXPECT_EQ(GridValue(form->ReconcileView(), bread, TfrmWmsStock::rcNo).toInt(), bread + 1);
  const int breadPlace = RowOf(form->Places(), W->Bread);
  const int milkPlace = RowOf(form->Places(), W->Milk);
  EXPECT_EQ(GridValue(form->PlacesView(), breadPlace, TfrmWmsStock::plReplenish).toString(), QStringLiteral("tak"));
  EXPECT_TRUE(GridValue(form->PlacesView(), milkPlace, TfrmWmsStock::plReplenish).toString().isEmpty());

  // A warehouse without WMS still lists its stock.
  const int32_t location = W->AddLocation(QStringLiteral("C-01"), 0, W->Third);
  W->Move(W->Bread, 0, location, "2", QString(), QDate(), W->Third);
  form->SelectWarehouse(W->Third);
  EXPECT_EQ(form->WarehouseId(), W->Third);
  EXPECT_EQ(form->SummaryLabel()->text(), U("WMS wyłączony w tym magazynie - włącz go w ustawieniach WMS."));
  ASSERT_EQ(form->Stock().size(), 1);
  EXPECT_EQ(form->StockView()->RecordCount(), 1);
  EXPECT_EQ(GridValue(form->StockView(), 0, TfrmWmsStock::stLocation).toString(), QStringLiteral("C-01"));
}

TEST_F(WmsStockForm, ThePeriodStartsAtThisMonthIncludesItsLastDayAndReloadsTheMovesOnly) {
  W->Move(W->Bread, W->A1, W->A2, "1");
  const int32_t lastDay = W->Move(W->Bread, W->A2, W->A1, "1");
  const int32_t nextMonth = W->Move(W->Bread, W->A1, W->K1, "1");
  // The dates are set directly in the table. 23:50 on the last day of March must fall inside a
  // period ending on March 31, and 00:10 on April 1 must not, so the period's last day is taken
  // whole.
  SqlExecute(*W->Connection, QStringLiteral("UPDATE wms_ruch SET data = '2026-03-31 23:50:00' WHERE id = :id"), {{"id", lastDay}});
  SqlExecute(*W->Connection, QStringLiteral("UPDATE wms_ruch SET data = '2026-04-01 00:10:00' WHERE id = :id"),
             {{"id", nextMonth}});
  auto form = Open();
  EXPECT_EQ(form->Dates()->Range().DateFrom, QDate(2026, 3, 1));
  EXPECT_EQ(form->Dates()->Range().DateTo, QDate(2026, 3, 31));
  QList<int32_t> ids;
  for (const TWmsMove& move : form->Moves()) ids << move.Id;
  EXPECT_TRUE(ids.contains(lastDay));
  EXPECT_FALSE(ids.contains(nextMonth));
  EXPECT_EQ(ids.size(), 5);

  const int stockRows = form->Stock().size();
  W->Move(W->Water, 0, W->B1, "1");
  // Moving the end date reloads the moves: the April move and the water move added after opening
  // bring 5 to 7. The stock list keeps its old size although the new water move would add a row,
  // which shows that only the moves are reloaded.
  form->Dates()->SetDateTo(QDate(2026, 4, 30));
  EXPECT_EQ(form->Moves().size(), 7);
  EXPECT_EQ(form->MovesView()->RecordCount(), 7);
  EXPECT_EQ(form->Stock().size(), stockRows);
}

TEST_F(WmsStockForm, TheStockTabProposesTransfersAndTakeOutsOfTheFocusedRow) {
  W->Move(W->Milk, 0, W->A2, "3", QStringLiteral("P1"), QDate(2026, 6, 30));
  auto form = Open();
  struct TCase {
    int32_t Location, Product;
    bool TakeOut;
    TWmsMoveKind Kind;
    const char* Quantity;
  };
  // A transfer proposes the whole row quantity from the row's location and leaves the target at 0
  // for the editor to choose. A take-out proposes no more than the located quantity exceeds the
  // book, capped by the row. Milk carries batch P1 and its expiry into each proposal.
  for (const TCase& c : {
           TCase{W->A2, W->Bread, false, wmkTransfer, "10"},
           TCase{W->A1, W->Milk, true, wmkTakeOut, "3"},  // located 43, book 40
           TCase{W->A2, W->Milk, true, wmkTakeOut, "3"},  // within the row's 3
           TCase{W->A1, W->Bread, true, wmkTakeOut, "0"}, // book not below located
       }) {
    ASSERT_TRUE(form->StockView()->FocusRecord(StockRow(*form, c.Location, c.Product)));
    // The recording editor does not book, so every command returns false.
    EXPECT_FALSE(c.TakeOut ? form->TakeOutSelectedStock() : form->TransferSelected());
    ExpectProposal(c.Kind, c.Product, c.Quantity, c.Location, 0,
                   c.Product == W->Milk ? QStringLiteral("P1") : QString());
    if (c.Product == W->Milk) {
      EXPECT_EQ(Proposals.last().Expiry, QDate(2026, 6, 30));
    }
  }
  // A cancelled move reloads nothing and says nothing.
  EXPECT_TRUE(form->StatusText().isEmpty());
  // A double click transfers the row under it.
  ASSERT_TRUE(form->StockView()->FocusRecord(StockRow(*form, W->A1, W->Bread)));
  form->show();
  DoubleClickCurrent(form->StockView());
  // The double click proposes a transfer of all 20 loaves in A1.
  ExpectProposal(wmkTransfer, W->Bread, "20", W->A1, 0);

  // The second warehouse shows no focused row, so both commands are refused with a status and
  // nothing reaches the editor.
  form->SelectWarehouse(W->Second);
  const int asked = Proposals.size();
  EXPECT_FALSE(form->TransferSelected());
  EXPECT_EQ(form->StatusText(), U("Zaznacz towar w lokalizacji na liście."));
  EXPECT_FALSE(form->TakeOutSelectedStock());
  EXPECT_EQ(form->StatusText(), U("Zaznacz towar w lokalizacji na liście."));
  EXPECT_EQ(Proposals.size(), asked);
}

TEST_F(WmsStockForm, TheReconciliationTabPutsAwayToTheFixedPlaceAndTakesOutFromTheSameBatch) {
  W->Receipt({{W->Bread, "6"}});
  // The batch written as "p1 " is expected to be matched with the P1 already held in A1.
  W->Move(W->Milk, 0, W->A2, "3", QStringLiteral("p1 "), QDate(2026, 6, 30)); // P1 by another spelling
  TWmsProductPlace place;
  InitWmsProductPlace(place, W->FirmId, W->Bread, 0);
  place.LocationId = W->K1;
  W->Wms->SaveProductPlace(place, QStringLiteral("Jan"));
  auto form = Open();
  const int bread = RowOf(form->Reconcile(), W->Bread);
  const int milk = RowOf(form->Reconcile(), W->Milk);
  ASSERT_GE(bread, 0);
  ASSERT_GE(milk, 0);

  ASSERT_TRUE(form->ReconcileView()->FocusRecord(bread));
  // Bread's six loaves are proposed to go from no location into its fixed place K1. Take-out is
  // refused for bread because nothing of it is left to take out.
  EXPECT_FALSE(form->PutAwaySelected());
  ExpectProposal(wmkPutAway, W->Bread, "6", 0, W->K1);
  EXPECT_FALSE(form->TakeOutSelectedReconcile());
  EXPECT_EQ(form->StatusText(), U("Zaznacz towar do zebrania (w lokalizacjach więcej niż stan po wydaniu)."));

  ASSERT_TRUE(form->ReconcileView()->FocusRecord(milk));
  EXPECT_FALSE(form->TakeOutSelectedReconcile());
  // Milk is taken out of A1 with the batch shown on its reconciliation row. Put-away is then
  // refused without a new proposal.
  ExpectProposal(wmkTakeOut, W->Milk, "3", W->A1, 0, form->Reconcile()[milk].Batch);
  const int asked = Proposals.size();
  EXPECT_FALSE(form->PutAwaySelected());
  EXPECT_EQ(form->StatusText(), U("Zaznacz towar do rozlokowania (stan większy niż w lokalizacjach)."));
  EXPECT_EQ(Proposals.size(), asked);
}

TEST_F(WmsStockForm, TheDocumentsTabCoversByTheSignOfTheUncoveredQuantity) {
  const int32_t receipt = W->Receipt({{W->Bread, "6"}});
  const int32_t issue = Issue(W->Bread, "4");
  auto form = Open();
  Questions.clear();
  // Nothing is focused yet on the documents tab, so both commands fail.
  EXPECT_FALSE(form->CoverGapPutAway());
  EXPECT_FALSE(form->CoverGapTakeOut());
  ASSERT_EQ(form->Gaps().size(), 2);
  int in = -1, out = -1;
  // The receipt and the issue are told apart by document id, so the order of the gap list does not
  // matter.
  for (int i = 0; i < 2; ++i) (form->Gaps()[i].DocumentId == receipt ? in : out) = i;
  ASSERT_EQ(form->Gaps()[out].DocumentId, issue);

  ASSERT_TRUE(form->GapsView()->FocusRecord(in));
  // The receipt's uncovered quantity calls for a put-away, so take-out is refused with a hint.
  // Put-away proposes all 6 linked to the receipt, with no target because bread has no fixed place
  // here.
  EXPECT_FALSE(form->CoverGapTakeOut());
  EXPECT_EQ(form->StatusText(), U("Dokument ma towar do rozlokowania - użyj „Rozlokuj...”."));
  Proposals.clear();
  EXPECT_FALSE(form->CoverGapPutAway());
  ExpectProposal(wmkPutAway, W->Bread, "6", 0, 0, QString(), receipt);

  ASSERT_TRUE(form->GapsView()->FocusRecord(out));
  // The issue works the other way round: put-away is refused, and take-out proposes the 4 from A1
  // linked to the issue. Only the two accepted commands reached the editor.
  EXPECT_FALSE(form->CoverGapPutAway());
  EXPECT_EQ(form->StatusText(), U("Dokument ma towar do zebrania - użyj „Zdejmij...”."));
  EXPECT_FALSE(form->CoverGapTakeOut());
  ExpectProposal(wmkTakeOut, W->Bread, "4", W->A1, 0, QString(), issue);
  EXPECT_EQ(Proposals.size(), 2);

  // The second warehouse has no documents to focus, so cover is refused with a hint.
  form->SelectWarehouse(W->Second);
  EXPECT_FALSE(form->CoverGapPutAway());
  EXPECT_EQ(form->StatusText(), U("Zaznacz dokument na liście."));
}

TEST_F(WmsStockForm, TheSearchFiltersEveryGridAndCommandsTakeTheFocusedVisibleRow) {
  W->Receipt({{W->Bread, "6"}});
  auto form = Open();
  // One search text filters all grids at once. A-01-02 leaves one stock row and no document, while
  // "razowy" matches rows in every grid and fewer moves than loaded.
  form->Search()->SetText(QStringLiteral("A-01-02"));
  EXPECT_EQ(form->StockView()->Model()->rowCount(), 1);
  EXPECT_EQ(form->GapsView()->Model()->rowCount(), 0);
  form->Search()->SetText(QStringLiteral("razowy"));
  EXPECT_EQ(form->StockView()->Model()->rowCount(), 2);
  EXPECT_EQ(form->ReconcileView()->Model()->rowCount(), 1);
  EXPECT_EQ(form->GapsView()->Model()->rowCount(), 1);
  EXPECT_LT(form->MovesView()->Model()->rowCount(), form->Moves().size());
  form->Search()->SetText(QStringLiteral("A-01-02"));
  // After filtering, model row 0 is the A2 bread row. The transfer takes this focused visible row
  // and proposes its 10 loaves, not the first row of the unfiltered list.
  form->StockView()->setCurrentIndex(form->StockView()->Model()->index(0, 1));
  EXPECT_FALSE(form->TransferSelected());
  ExpectProposal(wmkTransfer, W->Bread, "10", W->A2, 0);
}

TEST_F(WmsStockForm, WithoutTheAddRightOfTasksEveryMoveCommandIsRefused) {
  W->Receipt({{W->Bread, "6"}});
  Access = TTestWmsWorld::ViewOnlyAccess();
  auto form = Open();
  const QString right = U("„Magazyn WMS - stany w lokalizacjach, przesunięcia, zadania”.");
  // The view-only hint shows on opening as information, not as an error.
  EXPECT_EQ(form->StatusText(), U("Tylko podgląd - ruchy wymagają prawa ") + right);
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_FALSE(form->CanMove());
  form->show();
  form->ReconcileView()->FocusRecord(0);
  form->GapsView()->FocusRecord(0);
  const std::function<void()> commands[] = {
      [&] { form->TransferSelected(); },   [&] { form->TakeOutSelectedStock(); }, [&] { form->PutAwaySelected(); },
      [&] { form->CoverGapPutAway(); },    [&] { DoubleClickCurrent(form->StockView()); },
      [&] { DoubleClickCurrent(form->ReconcileView()); }};
  for (const auto& command : commands) {
    // The status is cleared before each command, so each one must set the error itself. None of
    // them may reach the move editor.
    form->SetStatus(QString(), false);
    command();
    EXPECT_EQ(form->StatusText(), U("Ruchy WMS wymagają prawa ") + right);
    EXPECT_TRUE(form->StatusIsError());
  }
  EXPECT_TRUE(Proposals.isEmpty());
}

TEST_F(WmsStockForm, ABookedMoveReloadsTheListsAndSaysWhatWasBooked) {
  auto form = Open();
  BookInEditor = true;
  ASSERT_TRUE(form->StockView()->FocusRecord(StockRow(*form, W->A1, W->Bread)));
  // The replacement editor books a transfer of 5 loaves to K1 and reports success. The form then
  // reloads: a K1 row appears, A1 drops from 20 to 15, and the booked move heads the move list.
  form->SetMoveEditor([this](TWmsMove& AMove) {
    AMove.ToLocationId = W->K1;
    AMove.Quantity = C("5");
    W->Wms->AddMove(AMove, QStringLiteral("Jan"));
    return true;
  });
  EXPECT_TRUE(form->TransferSelected());
  EXPECT_EQ(form->StatusText(), U("Zapisano ruch: Przesunięcie, ilość 5."));
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_GE(StockRow(*form, W->K1, W->Bread), 0);
  EXPECT_EQ(form->Stock()[StockRow(*form, W->A1, W->Bread)].Quantity, C("15"));
  EXPECT_EQ(form->Moves().first().Kind, wmkTransfer);
}

TEST_F(WmsStockForm, FixedPlacesAreAddedEditedAndDeletedWithTheEditRight) {
  auto form = Open();
  PlaceEditor = [this](TWmsProductPlace& APlace) {
    APlace.ProductId = W->Bread;
    APlace.LocationId = W->A2;
    W->Wms->SaveProductPlace(APlace, QStringLiteral("Jan"));
    return true;
  };
  // The editor receives a new place (Id 0) for the firm's main warehouse. After saving, the list
  // holds it and the selection follows it.
  EXPECT_TRUE(form->AddPlace());
  ASSERT_EQ(PlaceRequests.size(), 1);
  EXPECT_EQ(PlaceRequests[0].Id, 0);
  EXPECT_EQ(PlaceRequests[0].WarehouseId, 0);
  EXPECT_EQ(PlaceRequests[0].CompanyId, W->FirmId);
  ASSERT_EQ(form->Places().size(), 1);
  EXPECT_EQ(form->StatusText(), U("Zapisano lokalizację stałą towaru Chleb."));
  EXPECT_EQ(form->SelectedPlace(), 0);

  PlaceEditor = [this](TWmsProductPlace& APlace) {
    APlace.ProductId = W->Water;
    APlace.LocationId = W->K1;
    W->Wms->SaveProductPlace(APlace, QStringLiteral("Jan"));
    return true;
  };
  // A second add selects the new water row, not the previously selected row.
  EXPECT_TRUE(form->AddPlace());
  const int water = RowOf(form->Places(), W->Water);
  EXPECT_EQ(form->SelectedPlace(), water);
  form->PlacesView()->FocusRecord(RowOf(form->Places(), W->Bread));
  // With no editor behaviour the edit is cancelled. The request still carried the focused bread
  // place, and the selection stays on bread.
  PlaceEditor = nullptr;
  EXPECT_FALSE(form->EditPlace());
  EXPECT_EQ(PlaceRequests.last().ProductId, W->Bread);
  EXPECT_EQ(form->SelectedPlace(), RowOf(form->Places(), W->Bread));

  Questions.clear();
  // ConfirmAnswer is still false, so the question is asked and nothing is deleted. A second
  // attempt with a yes answer removes the row.
  EXPECT_FALSE(form->DeletePlace());
  EXPECT_EQ(Questions, QStringList{U("Usunąć lokalizację stałą towaru Chleb?")});
  EXPECT_EQ(form->Places().size(), 2);
  ConfirmAnswer = true;
  EXPECT_TRUE(form->DeletePlace());
  EXPECT_EQ(form->StatusText(), U("Usunięto lokalizację stałą towaru Chleb."));
  EXPECT_EQ(form->Places().size(), 1);

  // The second warehouse has no fixed places, so edit is refused with a hint.
  form->SelectWarehouse(W->Second);
  EXPECT_FALSE(form->EditPlace());
  EXPECT_EQ(form->StatusText(), U("Zaznacz towar na liście lokalizacji stałych."));
}

TEST_F(WmsStockForm, TheDefaultConfirmationAsksWithTheWindowsTitleAndNoAsDefault) {
  TWmsProductPlace place;
  InitWmsProductPlace(place, W->FirmId, W->Bread, 0);
  W->Wms->SaveProductPlace(place, QStringLiteral("Jan"));
  // Without SetConfirm the form asks through the dialog that the fixture records. The title is the
  // window's and No is the default button. Answering Yes deletes the place.
  TfrmWmsStock form(nullptr, W->Wms.get(), W->Firm, Access, 0, QDate());
  Answers = {mrYes};
  EXPECT_TRUE(form.DeletePlace());
  EXPECT_EQ(Questions, QStringList{U("Usunąć lokalizację stałą towaru Chleb?")});
  EXPECT_EQ(QuestionTitles, QStringList{QStringLiteral("Stany WMS")});
  ASSERT_EQ(DefaultButtons.size(), 1);
  EXPECT_EQ(DefaultButtons[0], dbNo);
}

TEST_F(WmsStockForm, WithoutTheSetupEditRightPlacesOnlyOpenReadOnly) {
  TWmsProductPlace place;
  InitWmsProductPlace(place, W->FirmId, W->Bread, 0);
  W->Wms->SaveProductPlace(place, QStringLiteral("Jan"));
  // These rights allow tasks but not fixed-place edits. Add and delete are refused without opening
  // a window or asking.
  Access = TTestWmsWorld::AddTasksOnlyAccess();
  TfrmWmsStock form(nullptr, W->Wms.get(), W->Firm, Access, 0, QDate());
  bool readOnly = false;
  int windows = 0;
  // The dialog is answered with cancel. The place form is checked to have opened without the edit
  // right.
  OnWindow = [&](QDialog& ADialog) {
    ++windows;
    if (auto* placeForm = qobject_cast<TfrmWmsProductPlace*>(&ADialog)) readOnly = !placeForm->CanEdit();
    return int(mrCancel);
  };
  EXPECT_FALSE(form.AddPlace());
  EXPECT_FALSE(form.DeletePlace());
  EXPECT_EQ(windows, 0);
  EXPECT_TRUE(Questions.isEmpty());
  form.show();
  // A double click on the focused place still opens it, read-only. The list is unchanged after the
  // cancel.
  DoubleClickCurrent(form.PlacesView());
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(form.Places().size(), 1);
}

TEST_F(WmsStockForm, EveryToolButtonStaysInsideTheWindowWhenNarrow) {
  auto form = Open();
  form->show();
  // At both sizes, every tool button of the current tab must be visible and lie inside the window,
  // as must the search edit. The counts per tab are 3, 2, 2, 3 and 0.
  for (const QSize size : {QSize(1100, 640), QSize(800, 480)}) {
    form->resize(size);
    for (int tab = 0; tab < 5; ++tab) {
      form->Tabs()->SetTabIndex(tab);
      QCoreApplication::processEvents();
      int shown = 0;
      for (QPushButton* button : form->TabTools(tab)->findChildren<QPushButton*>()) {
        ++shown;
        EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
        const QRect r(button->mapTo(form.get(), QPoint()), button->size());
        EXPECT_TRUE(form->rect().contains(r)) << button->objectName().toStdString() << " at " << size.width();
      }
      static const int buttons[] = {3, 2, 2, 3, 0};
      EXPECT_EQ(shown, buttons[tab]);
      const QRect search(form->Search()->Edit()->mapTo(form.get(), QPoint()), form->Search()->Edit()->size());
      EXPECT_TRUE(form->rect().contains(search)) << size.width();
    }
    Draw(*form, QStringLiteral("wms-stock-%1").arg(size.width()));
  }
  // At its designed height the footer shows too.
  form->resize(1100, 640);
  QCoreApplication::processEvents();
  QPushButton* close = form->findChild<QPushButton*>(QStringLiteral("btnClose"));
  EXPECT_TRUE(form->rect().contains(QRect(close->mapTo(form.get(), QPoint()), close->size())));
}

TEST_F(WmsStockForm, AReceiptGoesIntoALocationAndAnIssueComesOutOfItThroughTheMoveDialog) {
  // The real move dialog is used here. It is answered through OnWindow, and drive sets each step's
  // input before the dialog's own Save decides between OK and cancel.
  TfrmWmsStock form(nullptr, W->Wms.get(), W->Firm, Access, 0, QDate(2026, 3, 4));
  TWmsProductPlace place;
  InitWmsProductPlace(place, W->FirmId, W->Water, 0);
  place.LocationId = W->B1;
  W->Wms->SaveProductPlace(place, QStringLiteral("Jan"));
  const int32_t receipt = W->Receipt({{W->Water, "8"}});
  QString target;
  std::function<void(TfrmWmsMove&)> drive;
  OnWindow = [&](QDialog& ADialog) {
    auto* move = qobject_cast<TfrmWmsMove*>(&ADialog);
    if (!move) return int(mrCancel);
    drive(*move);
    return move->Save() ? int(mrOk) : int(mrCancel);
  };
  // The form was built before the receipt existed, so LoadData is needed for the receipt to show
  // up as the one uncovered document.
  form.LoadData();
  ASSERT_EQ(form.Gaps().size(), 1);
  EXPECT_EQ(form.Gaps()[0].DocumentId, receipt);

  // "Rozlokuj..." on the document books the put-away into the fixed place.
  drive = [&](TfrmWmsMove& AMove) { target = AMove.ToCombo()->currentText(); };
  ASSERT_TRUE(form.GapsView()->FocusRecord(0));
  ASSERT_TRUE(form.CoverGapPutAway()) << form.StatusText().toStdString();
  EXPECT_EQ(target, QStringLiteral("B-01-01"));
  EXPECT_EQ(form.StatusText(), U("Zapisano ruch: Rozlokowanie, ilość 8."));
  EXPECT_TRUE(form.Reconcile().isEmpty());
  EXPECT_TRUE(form.Gaps().isEmpty());
  ASSERT_GE(StockRow(form, W->B1, W->Water), 0);

  // Half of it to K-01-01, scanned.
  drive = [](TfrmWmsMove& AMove) {
    AMove.ScanCode(QStringLiteral("K-01-01"));
    AMove.QuantityEdit()->setText(QStringLiteral("3"));
  };
  ASSERT_TRUE(form.StockView()->FocusRecord(StockRow(form, W->B1, W->Water)));
  ASSERT_TRUE(form.TransferSelected()) << form.StatusText().toStdString();
  EXPECT_EQ(form.Stock()[StockRow(form, W->K1, W->Water)].Quantity, C("3"));
  EXPECT_EQ(form.Stock()[StockRow(form, W->B1, W->Water)].Quantity, C("5"));

  // An RW then waits on "Dokumenty" to be taken out.
  const int32_t issue = Issue(W->Water, "3");
  form.LoadData();
  ASSERT_EQ(form.Gaps().size(), 1);
  EXPECT_EQ(form.Gaps()[0].DocumentId, issue);
  drive = [](TfrmWmsMove& AMove) { AMove.ScanCode(QStringLiteral("K-01-01")); };
  ASSERT_TRUE(form.GapsView()->FocusRecord(0));
  ASSERT_TRUE(form.CoverGapTakeOut()) << form.StatusText().toStdString();
  EXPECT_EQ(form.StatusText(), U("Zapisano ruch: Zdjęcie (wydanie), ilość 3."));
  EXPECT_TRUE(form.Gaps().isEmpty());
  EXPECT_TRUE(form.Reconcile().isEmpty());
  EXPECT_LT(StockRow(form, W->K1, W->Water), 0);
  EXPECT_EQ(form.Moves().first().DocumentId, issue);
}
