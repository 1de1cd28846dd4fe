// The WMS task monitor over the WMS world: its warehouse choice and filters, both lists, the buttons'
// state, every command, the layout at the main window's sizes, and a receipt and a picking carried out
// end to end through the real task execution window.
#include "uWmsTaskWindowsTest.h"

#include "stock/uStockOrderRepository.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppDateRangeFilter.h"
#include "ui/uAppFormFit.h"
#include "ui/uAppGridSearch.h"
#include "ui/uAppMainForm.h"
#include "ui/uAppMdi.h"
#include "ui/uAppStatusBar.h"
#include "ui/uAppEditors.h"
#include "ui/uPrintDocument.h"
#include "wms_ui/uWmsPickingNewForm.h"
#include "wms_ui/uWmsReceiptNewForm.h"
#include "wms_ui/uWmsTaskForm.h"
#include "wms_ui/uWmsTaskPrints.h"
#include "wms_ui/uWmsTasksForm.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Returns the combo's item texts in display order.
QStringList Items(const QComboBox* ACombo) {
  QStringList items;
  for (int i = 0; i < ACombo->count(); ++i) items << ACombo->itemText(i);
  return items;
}

} // namespace

// Builds task monitors over the shared WMS world and records every task id the monitor hands to
// its viewer.
class WmsTasks : public TWmsTaskWindowsTest {
protected:
  // Uses the world's task repository, the given or default firm and access, and user id 7 (which
  // later shows up as AssignedUserId). The date fixes the default range to its calendar month. The
  // form is shown so that visibility and focus checks work. The viewer records the id and reports
  // a change, which makes the form reload.
  std::unique_ptr<TfrmWmsTasks> Form(const TWmsAccess& AAccess = TTestWmsWorld::FullAccess(),
                                     const TCompany* ACompany = nullptr) {
    auto form = std::make_unique<TfrmWmsTasks>(nullptr, W->Tasks.get(), ACompany ? *ACompany : W->Firm, AAccess, 7,
                                               nullptr, QDate(2026, 3, 4));
    form->SetViewer([this](int32_t AId) {
      Viewed << AId;
      return true;
    });
    form->show();
    return form;
  }
  // The number of the focused task, empty for none.
  static QString Focused(const TfrmWmsTasks& AForm) {
    const int index = AForm.SelectedIndex();
    return index < 0 ? QString() : WmsTaskNumber(AForm.Items()[index]);
  }
  // Selects by the value in the id column rather than by row, because the row order depends on the
  // filters. A failed ASSERT here only leaves this helper.
  void Select(TfrmWmsTasks& AForm, int32_t ATaskId) {
    ASSERT_TRUE(LocateGridKey(AForm.View(), ATaskId, TfrmWmsTasks::colId));
  }
  // Reads the task back from the repository, so checks see the stored state rather than the form's
  // copy. A missing task gives a failure and a default task.
  TWmsTask Stored(int32_t AId) {
    TWmsTask task;
    EXPECT_TRUE(W->Tasks->FindTask(AId, task));
    return task;
  }
  // A WZ of the main warehouse taking Chleb out of the book stock only.
  int32_t Issue(const char* AQuantity) {
    const int32_t id = W->Rows->AddDocument(W->FirmId, 4, QDate(2026, 3, 3));
    W->Rows->AddLine(id, W->Bread, -C(AQuantity), C("3"));
    return id;
  }
  QList<int32_t> Viewed;
};

TEST_F(WmsTasks, LoadsTheWarehousesFiltersAndSummary) {
  try {
    // A null repository must throw in the constructor; ADD_FAILURE runs only if no exception was
    // raised.
    TfrmWmsTasks(nullptr, nullptr, W->Firm, TTestWmsWorld::FullAccess(), 1, nullptr, QDate());
    ADD_FAILURE();
  } catch (const EArgumentNilException& E) {
    EXPECT_EQ(E.Message(), U("Monitor zadań WMS wymaga repozytorium zadań."));
  }
  // A firm without WMS: the main warehouse alone, hidden, and the notice.
  TCompany beta = W->Firm;
  beta.Id = W->OtherFirmId;
  {
    auto form = Form(TTestWmsWorld::FullAccess(), &beta);
    EXPECT_EQ(Items(form->WarehouseCombo()), QStringList{U("Magazyn główny")});
    EXPECT_EQ(form->WarehouseId(), 0);
    EXPECT_FALSE(Shown(form->WarehouseCombo()));
    EXPECT_EQ(form->SummaryLabel()->text(), U("WMS wyłączony w tym magazynie - włącz go w ustawieniach WMS."));
    // The summary's tooltip repeats its text.
    EXPECT_EQ(form->SummaryLabel()->toolTip(), form->SummaryLabel()->text());
  }

  // Four tasks, each set up for a filter case: an urgent picking, a cancelled put-away, the newest
  // replenishment and a picking in the second warehouse. The PZ and the WZ below give the two
  // document gaps.
  const TWmsTask urgent = W->StoreTask(wtkPicking, {{W->Bread, "3", W->A1, W->Shipping}});
  W->Tasks->SetPriority(urgent.Id, 1, QStringLiteral("test"));
  const TWmsTask done = W->StoreTask(wtkPutAway, {{W->Bread, "1", W->A1, W->A2}});
  W->Tasks->Cancel(done.Id, QStringLiteral("test"));
  const TWmsTask newest = W->StoreTask(wtkReplenish, {{W->Bread, "2", W->A1, W->K1}});
  const TWmsTask second = W->StoreTask(wtkPicking, {{W->Bread, "1", W->SecondA, 0}}, W->Second);
  InvoiceDocument(0, 0, 0); // a PZ whose goods no move covers
  Issue("4");

  auto form = Form();
  EXPECT_EQ(form->TitleText()->text(), U("Zadania WMS"));
  EXPECT_EQ(form->SubtitleText()->text(), U("Hurtownia Alfa (NIP 123-456-32-18)"));
  ASSERT_EQ(form->Warehouses().size(), 2); // M3 has WMS off
  EXPECT_EQ(form->Warehouses()[0].Id, 0);
  EXPECT_EQ(form->Warehouses()[1].Id, W->Second);
  EXPECT_TRUE(Shown(form->WarehouseCombo()));
  EXPECT_EQ(Items(form->StateCombo()), (QStringList{U("Otwarte"), U("Wszystkie"), U("Zakończone"), U("Anulowane")}));
  EXPECT_EQ(Items(form->KindCombo()), (QStringList{U("Wszystkie"), U("Przyjęcie"), U("Rozlokowanie"), U("Kompletacja"),
                                                   U("Uzupełnienie"), U("Do zebrania")}));
  EXPECT_EQ(form->DateFilter()->Range().DateFrom, QDate(2026, 3, 1));
  EXPECT_EQ(form->DateFilter()->Range().DateTo, QDate(2026, 3, 31));
  // Only two tasks show, because the default "Otwarte" filter hides the cancelled one and the main
  // warehouse hides the second warehouse's task.
  ASSERT_EQ(form->Items().size(), 2);
  EXPECT_EQ(Focused(*form), WmsTaskNumber(newest)) << "the newest first";
  ASSERT_EQ(form->Gaps().size(), 2);
  // Two tasks, both open, one urgent (priority 1), and two gap documents, which are the PZ and the
  // WZ.
  EXPECT_EQ(form->SummaryLabel()->text(),
            U("Zadań: 2, otwartych: 2, pilnych: 1; dokumentów do rozlokowania lub zebrania: 2."));
  TAppGridView* gaps = form->GapsView();
  // The PZ row has 6 to put away and no collect value. The WZ row has 4 to collect and no put-away
  // value. Each gap fills only its own column.
  EXPECT_EQ(AppGridCurrency(GridValue(gaps, 0, TfrmWmsTasks::gcPutAway)), C("6"));
  EXPECT_FALSE(GridValue(gaps, 0, TfrmWmsTasks::gcCollect).isValid());
  EXPECT_FALSE(GridValue(gaps, 1, TfrmWmsTasks::gcPutAway).isValid());
  EXPECT_EQ(AppGridCurrency(GridValue(gaps, 1, TfrmWmsTasks::gcCollect)), C("4"));
  EXPECT_EQ(GridValue(gaps, 1, TfrmWmsTasks::gcNo).toInt(), 2);
  EXPECT_EQ(GridValue(form->View(), 0, TfrmWmsTasks::colKind).toString(), U("Uzupełnienie"));

  // The filters narrow the tasks; the gaps follow the warehouse alone.
  struct TCase {
    int Kind;
    int State;
    QList<int32_t> Ids;
  };
  const TCase cases[] = {{0, TfrmWmsTasks::stateAll, {newest.Id, done.Id, urgent.Id}},
                         {0, TfrmWmsTasks::stateCancelled, {done.Id}},
                         {0, TfrmWmsTasks::stateDone, {}},
                         {1 + wtkPicking, TfrmWmsTasks::stateOpen, {urgent.Id}},
                         {1 + wtkReceipt, TfrmWmsTasks::stateAll, {}}};
  // The gaps depend only on the warehouse, so whatever the filter, both of them stay.
  for (const TCase& c : cases) {
    form->KindCombo()->setCurrentIndex(c.Kind);
    form->StateCombo()->setCurrentIndex(c.State);
    QList<int32_t> ids;
    for (const TWmsTask& task : form->Items()) ids << task.Id;
    EXPECT_EQ(ids, c.Ids) << c.Kind << " " << c.State;
    EXPECT_EQ(form->Gaps().size(), 2);
  }
  // A start date after the month empties the list and leaves no selection.
  form->DateFilter()->SetDateFrom(QDate(2026, 4, 1));
  EXPECT_TRUE(form->Items().isEmpty());
  EXPECT_EQ(form->SelectedIndex(), -1);
  EXPECT_EQ(form->Gaps().size(), 2);
  // Puts the filters back to the defaults before switching warehouses.
  form->DateFilter()->SetPreset(drpThisMonth);
  form->KindCombo()->setCurrentIndex(0);
  form->StateCombo()->setCurrentIndex(TfrmWmsTasks::stateOpen);

  // The second warehouse: its own tasks, no gaps.
  form->SelectWarehouse(W->Second);
  EXPECT_EQ(form->WarehouseId(), W->Second);
  ASSERT_EQ(form->Items().size(), 1);
  EXPECT_EQ(form->Items()[0].Id, second.Id);
  EXPECT_TRUE(form->Gaps().isEmpty());
  EXPECT_EQ(GridRowCount(gaps), 0);
  // A warehouse missing from the combo is ignored, so the choice stays on the second warehouse.
  form->SelectWarehouse(W->Third); // not offered
  EXPECT_EQ(form->WarehouseId(), W->Second);
}

// Checks which tools each tab shows and how the buttons' enabled state follows the selected task's
// state and the user's rights.
TEST_F(WmsTasks, SwapsTheToolSetsWithTheTabAndFollowsTheRights) {
  const TWmsTask paused = W->StoreTask(wtkPicking, {{W->Bread, "3", W->A1, W->Shipping}});
  W->Tasks->Pause(paused.Id, QStringLiteral("test"));
  const TWmsTask cancelled = W->StoreTask(wtkPutAway, {{W->Bread, "1", W->A1, W->A2}});
  W->Tasks->Cancel(cancelled.Id, QStringLiteral("test"));
  auto form = Form();
  const QList<QPushButton*> gapTools{form->PutAwayButton(), form->CollectButton()};
  // Tab 1 shows only the two gap tools and tab 0 only the task tools; refresh shows on both.
  // Ending on tab 0 leaves the form on the task list.
  for (int tab : {1, 0}) {
    form->Tabs()->SetTabIndex(tab);
    for (QWidget* tool : form->TaskTools()) EXPECT_EQ(Shown(tool), tab == 0);
    for (QPushButton* tool : gapTools) EXPECT_EQ(Shown(tool), tab == 1);
    EXPECT_TRUE(Shown(form->RefreshButton()));
  }
  EXPECT_EQ(form->TaskTools().size(), 10);

  // add, open, edit/priority/pause, cancel, gap tools; print and refresh always.
  struct TCase {
    TWmsAccess Access;
    int32_t Task; // 0: an empty list
    QString Enabled;
  };
  form->StateCombo()->setCurrentIndex(TfrmWmsTasks::stateAll);
  const TCase cases[] = {{TTestWmsWorld::FullAccess(), paused.Id, QStringLiteral("11110")},
                         {TTestWmsWorld::FullAccess(), cancelled.Id, QStringLiteral("11000")},
                         {TTestWmsWorld::ViewOnlyAccess(), paused.Id, QStringLiteral("01000")},
                         {TTestWmsWorld::AddTasksOnlyAccess(), paused.Id, QStringLiteral("11000")},
                         {TTestWmsWorld::FullAccess(), 0, QStringLiteral("10000")}};
  for (const TCase& c : cases) {
    auto window = Form(c.Access);
    window->StateCombo()->setCurrentIndex(TfrmWmsTasks::stateAll);
    // With no task to select, a start date far in the future empties the list.
    if (c.Task != 0) Select(*window, c.Task);
    else window->DateFilter()->SetDateFrom(QDate(2027, 1, 1));
    QString enabled;
    for (QPushButton* button : {window->ReceiptButton(), window->OpenButton(), window->AssignButton(),
                                window->CancelButton(), window->PutAwayButton()})
      enabled += button->isEnabled() ? u'1' : u'0';
    EXPECT_EQ(enabled, c.Enabled) << c.Task;
    // The checks below show that the remaining buttons follow the representative button of their
    // group.
    EXPECT_EQ(window->PickingButton()->isEnabled(), window->ReceiptButton()->isEnabled());
    EXPECT_EQ(window->ReplenishButton()->isEnabled(), window->ReceiptButton()->isEnabled());
    for (QPushButton* button : {window->ReleaseButton(), window->PriorityButton(), window->PauseButton()})
      EXPECT_EQ(button->isEnabled(), window->AssignButton()->isEnabled());
    EXPECT_EQ(window->CollectButton()->isEnabled(), window->PutAwayButton()->isEnabled());
    EXPECT_TRUE(window->PrintButton()->isEnabled());
    EXPECT_TRUE(window->RefreshButton()->isEnabled());
  }

  // View only: the notice; opening and printing still work, creating does nothing.
  auto view = Form(TTestWmsWorld::ViewOnlyAccess());
  EXPECT_EQ(view->StatusText(),
            U("Tylko podgląd - zadania wymagają prawa „Magazyn WMS - stany w lokalizacjach, przesunięcia, zadania”."));
  EXPECT_FALSE(view->StatusIsError());
  int printed = 0;
  view->SetPrintProc([&](const TPrintDocument&) { ++printed; });
  ASSERT_TRUE(view->OpenSelected());
  EXPECT_EQ(Viewed, QList<int32_t>{paused.Id});
  EXPECT_TRUE(view->PrintSelected());
  EXPECT_EQ(printed, 1);
  // The creator throws if called. Without the add right, NewReceipt and Replenish both return
  // false before anything is stored, and the task count stays at 2.
  view->SetReceiptCreator([](int32_t, TWmsTask&) -> bool { throw std::logic_error("not to be called"); });
  EXPECT_FALSE(view->NewReceipt());
  EXPECT_FALSE(view->Replenish());
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie")), 2);
}

TEST_F(WmsTasks, CommandsOnTheSelectedTask) {
  const TWmsTask low = W->StoreTask(wtkPicking, {{W->Bread, "3", W->A1, W->Shipping}});
  W->Tasks->SetPriority(low.Id, 3, QStringLiteral("test"));
  auto form = Form();
  const QString number = WmsTaskNumber(low);
  // With no selection, assign and open both report the same error status. Cancel and print just
  // return false.
  form->View()->setCurrentIndex(QModelIndex());
  EXPECT_EQ(form->SelectedIndex(), -1);
  for (const auto& command : std::vector<std::function<bool()>>{[&] { return form->AssignSelected(true); },
                                                                [&] { return form->OpenSelected(); }}) {
    // Clears the status first, so the text checked next can only come from this command.
    form->SetStatus(QString(), false);
    EXPECT_FALSE(command());
    EXPECT_EQ(form->StatusText(), U("Zaznacz zadanie na liście."));
    EXPECT_TRUE(form->StatusIsError());
  }
  EXPECT_FALSE(form->CancelSelected());
  EXPECT_FALSE(form->PrintSelected());
  Select(*form, low.Id);

  // Assigning to oneself stores user id 7 and the access's user name. The grid row shows the name
  // immediately.
  ASSERT_TRUE(form->AssignSelected(true));
  EXPECT_EQ(form->StatusText(), U("Zadanie ") + number + U(" przydzielone tobie."));
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_EQ(Stored(low.Id).AssignedUserId, 7);
  EXPECT_EQ(Stored(low.Id).AssignedUser, TTestWmsWorld::FullAccess().UserName);
  EXPECT_EQ(GridValue(form->View(), 0, TfrmWmsTasks::colAssigned).toString(), TTestWmsWorld::FullAccess().UserName);
  ASSERT_TRUE(form->AssignSelected(false));
  EXPECT_EQ(form->StatusText(), U("Zadanie ") + number + U(" zwolnione."));
  EXPECT_EQ(Stored(low.Id).AssignedUserId, 0);

  // Toggling starts from priority 3 and goes 3 → 1 → 2 → 1, so the next toggle after an urgent
  // task gives 2, and after 2 gives 1.
  for (int expected : {1, 2, 1}) {
    ASSERT_TRUE(form->TogglePriority());
    EXPECT_EQ(Stored(low.Id).Priority, expected);
    EXPECT_EQ(form->StatusText(), U("Zmieniono priorytet zadania ") + number + U("."));
  }
  // Pausing a new task pauses it; toggling again returns it to wtsNew, not wtsInProgress.
  for (TWmsTaskState expected : {wtsPaused, wtsNew}) {
    ASSERT_TRUE(form->TogglePause());
    EXPECT_EQ(Stored(low.Id).State, expected);
    EXPECT_EQ(form->StatusText(), U("Zmieniono stan zadania ") + number + U("."));
  }

  // The question: No kept, then Yes; the cancelled task leaves "Otwarte" and the first row is focused.
  const TWmsTask other = W->StoreTask(wtkPutAway, {{W->Bread, "1", W->A1, W->A2}});
  // The first CancelSelected meets no queued answer and keeps the task. With Yes queued, the
  // second cancels it. Both times the same question was asked, with No as the default button and
  // the Yes caption captured by the fixture's responder.
  form->LoadTasks(low.Id);
  EXPECT_EQ(Focused(*form), number);
  EXPECT_FALSE(form->CancelSelected());
  Answers = {mrYes};
  ASSERT_TRUE(form->CancelSelected());
  EXPECT_EQ(Questions, (QStringList{U("Anulować zadanie ") + number + U("?"), U("Anulować zadanie ") + number + U("?")}));
  EXPECT_EQ(QuestionTitles.value(0), U("Zadania WMS"));
  EXPECT_EQ(DefaultButtons.value(0), dbNo);
  EXPECT_EQ(YesCaptions.value(0), U("Anuluj zadanie"));
  EXPECT_EQ(Stored(low.Id).State, wtsCancelled);
  EXPECT_EQ(form->StatusText(), U("Anulowano zadanie ") + number + U("."));
  // Under "Otwarte" the cancelled task drops out and focus moves to the first remaining row.
  EXPECT_EQ(Focused(*form), WmsTaskNumber(other));

  // Another user closed the task meanwhile: the refusal, the list as it was.
  W->Tasks->Cancel(other.Id, QStringLiteral("ktoś"));
  const TWmsTasks before = form->Items();
  EXPECT_FALSE(form->TogglePriority());
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_TRUE(form->StatusText().startsWith(U("Zadanie ") + WmsTaskNumber(other) + U(" jest "))) << form->StatusText().toStdString();
  EXPECT_EQ(form->Items().size(), before.size());
  EXPECT_EQ(form->Items()[0].State, wtsNew);

  // "Otwórz", a double click and Enter call the viewer and reload.
  const TWmsTask third = W->StoreTask(wtkPutAway, {{W->Bread, "1", W->A1, W->A2}});
  // Four inputs give three viewer calls, so one of the two Return presses does not open the task.
  form->LoadTasks(0);
  Select(*form, third.Id);
  form->OpenButton()->click();
  form->View()->setFocus();
  KeyClick(form->View(), Qt::Key_Return);
  KeyClick(form->View(), Qt::Key_Return, Qt::ShiftModifier);
  DoubleClickCurrent(form->View());
  EXPECT_EQ(Viewed, (QList<int32_t>{third.Id, third.Id, third.Id}));
  // The viewer changes the priority and reports no change. OpenSelected returns false, yet the
  // list is still reloaded, which the new priority 1 shows.
  form->SetViewer([&](int32_t AId) {
    W->Tasks->SetPriority(AId, 1, QStringLiteral("terminal"));
    return false;
  });
  EXPECT_FALSE(form->OpenSelected());
  EXPECT_EQ(form->Items()[form->SelectedIndex()].Priority, 1) << "reloaded after the viewer";
}

// Covers creation through each of the creator hooks and from the gap rows.
TEST_F(WmsTasks, CreatesTasksThroughItsDialogsAndFromTheDocumentGaps) {
  auto form = Form();
  form->StateCombo()->setCurrentIndex(TfrmWmsTasks::stateAll);
  // The creators' answers.
  TWmsTask made;
  // The receipt creator is asked for the main warehouse (0) and returns a real receipt of the
  // supplier order.
  form->SetReceiptCreator([&](int32_t AWarehouse, TWmsTask& ATask) {
    EXPECT_EQ(AWarehouse, 0);
    TWmsReceiptRequest request = DefaultReceiptRequest();
    request.OrderId = W->SupplierOrder;
    ATask = W->Tasks->CreateReceipt(W->FirmId, request, QStringLiteral("test"));
    made = ATask;
    return true;
  });
  ASSERT_TRUE(form->NewReceipt());
  EXPECT_EQ(form->StatusText(), U("Utworzono przyjęcie ") + WmsTaskNumber(made) + U("."));
  EXPECT_FALSE(form->StatusIsError());
  // After creation the state filter goes back from "Wszystkie" to "Otwarte", and the new task is
  // focused.
  EXPECT_EQ(form->StateCombo()->currentIndex(), TfrmWmsTasks::stateOpen);
  EXPECT_EQ(Focused(*form), WmsTaskNumber(made));
  // A creator that reports success but returns an empty task makes NewReceipt fail silently,
  // leaving the status untouched.
  form->SetReceiptCreator([](int32_t, TWmsTask& ATask) {
    ATask = TWmsTask();
    return true;
  });
  form->SetStatus(QString(), false);
  EXPECT_FALSE(form->NewReceipt());
  EXPECT_EQ(form->StatusText(), QString());

  // A picking with a line no location can serve: the shortage as an error.
  const int32_t short1 = W->Order(sokCustomer, {{W->Water, "2"}});
  form->SetPickingCreator([&](int32_t, TWmsTask& ATask) {
    ATask = W->Tasks->CreatePicking(W->FirmId, 0, {W->CustomerOrder, short1}, QStringLiteral("test"));
    made = ATask;
    return true;
  });
  ASSERT_TRUE(form->NewPicking());
  EXPECT_EQ(form->StatusText(), U("Utworzono kompletację ") + WmsTaskNumber(made) +
                                    QStringLiteral(" (pozycji: %1). Braki w lokalizacjach: 1 poz.").arg(made.Lines.size()));
  EXPECT_TRUE(form->StatusIsError());
  EXPECT_EQ(Focused(*form), WmsTaskNumber(made));

  // Replenishment: nothing, then a fixed place below its minimum.
  form->SetStatus(QString(), false);
  const int before = static_cast<int>(form->Items().size());
  EXPECT_FALSE(form->Replenish());
  EXPECT_EQ(form->StatusText(), U("Lokalizacje stałe mają stan co najmniej minimalny (albo brak towaru w innych "
                                  "lokalizacjach) - nie ma czego uzupełniać."));
  EXPECT_FALSE(form->StatusIsError());
  EXPECT_EQ(form->Items().size(), before);
  // A fixed place for Chleb at K1 with minimum 5 and maximum 8 gives Replenish something to fill.
  TWmsProductPlace place;
  InitWmsProductPlace(place, W->FirmId, W->Bread, 0);
  place.LocationId = W->K1;
  place.MinQuantity = C("5");
  place.MaxQuantity = C("8");
  W->Wms->SaveProductPlace(place, QStringLiteral("test"));
  ASSERT_TRUE(form->Replenish()) << form->StatusText().toStdString();
  const TWmsTask replenishment = form->Items()[form->SelectedIndex()];
  EXPECT_EQ(replenishment.Kind, wtkReplenish);
  EXPECT_EQ(form->StatusText(), U("Utworzono uzupełnienie ") + WmsTaskNumber(replenishment) +
                                    QStringLiteral(" (pozycji: %1).").arg(replenishment.LineCount));

  // A gap row decides the kind, whichever button was pressed.
  form->Tabs()->SetTabIndex(1);
  form->SetStatus(QString(), false);
  form->GapsView()->setCurrentIndex(QModelIndex());
  EXPECT_FALSE(form->TaskForSelectedGap());
  EXPECT_EQ(form->StatusText(), U("Zaznacz dokument na zakładce „Dokumenty do rozlokowania i zebrania”."));
  // A fresh PZ and WZ, reloaded into the gap list so that their rows can be found by document id.
  const int32_t pz = InvoiceDocument(0, 0, 0);
  const int32_t wz = Issue("4");
  form->LoadTasks(0);
  ASSERT_EQ(form->Gaps().size(), 2);
  struct TCase {
    QPushButton* Button;
    int32_t Document;
    TWmsTaskKind Kind;
  };
  for (const TCase& c : {TCase{form->CollectButton(), pz, wtkPutAway}, TCase{form->PutAwayButton(), wz, wtkCollect}}) {
    int row = -1;
    for (int i = 0; i < form->Gaps().size(); ++i)
      if (form->Gaps()[i].DocumentId == c.Document) row = i;
    ASSERT_GE(row, 0);
    form->GapsView()->FocusRecord(row);
    const QString document = form->Gaps()[row].DocumentNumber;
    c.Button->click();
    const TWmsTask task = form->Items()[form->SelectedIndex()];
    EXPECT_EQ(task.Kind, c.Kind);
    EXPECT_EQ(task.SourceId, c.Document);
    EXPECT_EQ(form->StatusText(), U("Utworzono zadanie ") + WmsTaskNumber(task) + U(" dla dokumentu ") + document + U("."));
  }
  // Without the add right no gap makes a task.
  auto view = Form(TTestWmsWorld::ViewOnlyAccess());
  view->GapsView()->FocusRecord(0);
  EXPECT_FALSE(view->TaskForSelectedGap());
  EXPECT_EQ(view->StatusText(), U("Zaznacz dokument na zakładce „Dokumenty do rozlokowania i zebrania”."));
}

// With blind receipt on in the settings, the printed receipt matches the blind sheet of the stored
// task and differs from the non-blind one. The picking prints non-blind.
TEST_F(WmsTasks, PrintsABlindReceiptWithoutItsPlannedQuantities) {
  TWmsSettings settings = W->Wms->GetSettings(W->FirmId, 0);
  settings.BlindReceipt = true;
  W->Wms->SaveSettings(settings, QStringLiteral("test"));
  TWmsReceiptRequest request = DefaultReceiptRequest();
  request.OrderId = W->SupplierOrder;
  const TWmsTask receipt = W->Tasks->CreateReceipt(W->FirmId, request, QStringLiteral("test"));
  const TWmsTask picking = W->StoreTask(wtkPicking, {{W->Bread, "3", W->A1, W->Shipping}});
  auto form = Form();
  QList<TPrintDocument> printed;
  form->SetPrintProc([&](const TPrintDocument& ADocument) { printed << ADocument; });
  for (const TWmsTask& task : {receipt, picking}) {
    Select(*form, task.Id);
    ASSERT_TRUE(form->PrintSelected());
    EXPECT_EQ(printed.last().Text(), TWmsTaskPrints::TaskSheet(W->Firm, Stored(task.Id), task.Kind == wtkReceipt).Text());
  }
  EXPECT_NE(printed[0].Text(), TWmsTaskPrints::TaskSheet(W->Firm, Stored(receipt.Id), false).Text());
}

TEST_F(WmsTasks, EveryCommandLiesInsideTheWindowAtTheMainWindowsSizes) {
  W->StoreTask(wtkPicking, {{W->Bread, "3", W->A1, W->Shipping}});
  InvoiceDocument(0, 0, 0);
  TAppFormFit::Initialize();
  auto* main = new QMainWindow;
  auto* ribbon = new QWidget; // in place of the program's ribbon
  ribbon->setFixedHeight(140);
  main->setMenuWidget(ribbon);
  auto* bar = new TStatusBarControl(main);
  TAppStatusBar::Initialize(bar);
  TAppMainForm::Set(main);
  TAppMdi::Initialize(main);
  main->show();
  auto* form = static_cast<TfrmWmsTasks*>(TAppMdi::Open(QStringLiteral("WMS_TASKS"), [this] {
    return new TfrmWmsTasks(nullptr, W->Tasks.get(), W->Firm, TTestWmsWorld::FullAccess(), 7, nullptr,
                            QDate(2026, 3, 4));
  }));
  ASSERT_NE(form, nullptr);
  // Gives a widget's rectangle in its top-level window's coordinates, so rectangles of different
  // parents can be intersected.
  const auto inWindow = [](const QWidget* AWidget) {
    return QRect(AWidget->mapTo(AWidget->window(), QPoint(0, 0)), AWidget->size());
  };
  for (const QSize size : {QSize(1100, 640), QSize(800, 480)}) {
    main->resize(size);
    for (int tab : {0, 1}) {
      // As the user switches: a click on the tab.
      QTabBar* tabs = form->Tabs()->Tabs()->tabBar();
      QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
      // Several event passes let the tab switch and the relayout settle before anything is
      // measured.
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
      ASSERT_EQ(form->Tabs()->TabIndex(), tab);
      const auto* layout = form->findChild<TAppLayoutControl*>(QStringLiteral("lcMain"));
      ASSERT_NE(layout, nullptr);
      // The area a user can see is where the layout viewport, the central widget and the main
      // window all overlap.
      const QRect shown = inWindow(layout->viewport()) & inWindow(main->centralWidget()) & main->rect();
      const QWidget* row = form->findChild<QWidget*>(QStringLiteral("grpCommands"));
      ASSERT_NE(row, nullptr);
      int buttons = 0;
      for (QPushButton* button : row->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(main)) continue;
        ++buttons;
        EXPECT_TRUE(shown.contains(inWindow(button))) << button->text().toStdString() << " at " << size.width();
      }
      // Tab 0 shows the ten task tools plus refresh, which makes 11. Tab 1 shows the two gap tools
      // plus refresh, which makes 3.
      EXPECT_EQ(buttons, tab == 0 ? 11 : 3);
      if (!PngFolder().isEmpty())
        DrawWindow(*main, PngFolder(), QStringLiteral("wms-tasks-%1-tab%2").arg(size.width()).arg(tab));
    }
  }
  // Tear-down runs in reverse of set-up: the MDI children and the MDI go first, then the main
  // window, and only then are the main-form pointer and form fitting cleared.
  TAppMdi::FreeAll();
  TAppMdi::Finalize();
  delete main;
  TAppMainForm::Set(nullptr);
  TAppFormFit::Finalize();
}

// A receipt of the ZD carried out through the real task execution window, its put-away, then a picking
// of the ZK to its WZ; after each stage the ledger matches the book stock.
TEST_F(WmsTasks, ReceiptPutAwayAndPickingEndToEnd) {
  // Each open runs the real execution window over the form's service. Confirmations are always
  // accepted. The current work step runs inside the window, and TaskChanged tells the monitor
  // whether to reload.
  auto form = Form();
  form->StateCombo()->setCurrentIndex(TfrmWmsTasks::stateAll);
  std::function<void(TfrmWmsTask&)> work;
  form->SetViewer([&](int32_t AId) {
    TfrmWmsTask window(nullptr, form->Service(), W->Firm, TTestWmsWorld::FullAccess(), AId, 7);
    window.SetConfirm([](const QString&) { return true; });
    window.show();
    work(window);
    return window.TaskChanged();
  });
  // One scan step: it fills every field, including empty batch and expiry, so nothing is carried
  // over from the previous step, and then it must confirm.
  const auto step = [](TfrmWmsTask& AWindow, const QString& ALocation, const QString& ACode, Currency AQuantity,
                       const QString& ABatch = QString(), const QDate& AExpiry = QDate()) {
    AWindow.LocationEdit()->setText(ALocation);
    AWindow.CodeEdit()->setText(ACode);
    AWindow.QuantityEdit()->SetValue(AQuantity);
    AWindow.BatchEdit()->setText(ABatch);
    AWindow.ExpiryEdit()->SetDate(AExpiry);
    EXPECT_TRUE(AWindow.ConfirmStep()) << AWindow.StatusText().toStdString();
  };

  // "Przyjęcie..." on the ZD through the real dialog.
  OnWindow = [&](QDialog& ADialog) {
    auto& dialog = dynamic_cast<TfrmWmsReceiptNew&>(ADialog);
    EXPECT_EQ(dialog.Orders().size(), 1);
    Draw(dialog, QStringLiteral("wms-road-receipt-new"));
    dialog.CreateButton()->click();
    return dialog.ModalResult();
  };
  ASSERT_TRUE(form->NewReceipt()) << form->StatusText().toStdString();
  const TWmsTask receipt = form->Items()[form->SelectedIndex()];
  EXPECT_EQ(receipt.Kind, wtkReceipt);
  // Two scans without a location: the first with a batch and expiry, the second plain. Finishing
  // closes the receipt.
  work = [&](TfrmWmsTask& AWindow) {
    step(AWindow, QString(), QStringLiteral("15901234123454"), C("2"), QStringLiteral("P7"), QDate(2026, 8, 31));
    step(AWindow, QString(), QStringLiteral("5900000000017"), C("10"));
    Draw(AWindow, QStringLiteral("wms-road-receipt"));
    ASSERT_TRUE(AWindow.Finish()) << AWindow.StatusText().toStdString();
  };
  ASSERT_TRUE(form->OpenSelected());
  // A finished receipt has a stock document, realizes the supplier order, and spawns exactly one
  // put-away whose parent is the receipt.
  TWmsTask done = Stored(receipt.Id);
  EXPECT_EQ(done.State, wtsDone);
  ASSERT_NE(done.DocumentId, 0);
  TStockOrder order;
  ASSERT_TRUE(W->Tasks->Orders().FindOrder(W->SupplierOrder, order));
  EXPECT_EQ(StockOrderStatus(order), StockOrderStatusRealized);
  TWmsTaskFilter filter;
  InitWmsTaskFilter(filter);
  filter.Kinds = {wtkPutAway};
  const TWmsTasks putAways = W->Tasks->GetTasks(W->FirmId, filter);
  ASSERT_EQ(putAways.size(), 1);
  EXPECT_EQ(putAways[0].ParentTaskId, receipt.Id);

  // The put-away, each line into its proposed target.
  ASSERT_TRUE(LocateGridKey(form->View(), putAways[0].Id, TfrmWmsTasks::colId));
  // Each line goes to its proposed target. The Milk line repeats the batch and expiry entered at
  // receipt.
  work = [&](TfrmWmsTask& AWindow) {
    for (const TWmsTaskLine& line : TWmsTaskLines(AWindow.Task().Lines)) {
      ASSERT_NE(line.ToLocationId, 0);
      step(AWindow, line.ToCode, line.ProductCode, line.Planned,
           line.ProductId == W->Milk ? QStringLiteral("P7") : QString(),
           line.ProductId == W->Milk ? QDate(2026, 8, 31) : QDate());
    }
    ASSERT_TRUE(AWindow.Finish()) << AWindow.StatusText().toStdString();
  };
  Draw(*form, QStringLiteral("wms-road-tasks-after-receipt"));
  ASSERT_TRUE(form->OpenSelected());
  EXPECT_EQ(Stored(putAways[0].Id).State, wtsDone);
  // After the put-away, the location ledger matches the book stock and no document gaps remain.
  EXPECT_TRUE(W->Wms->GetReconciliation(W->FirmId, 0, true).isEmpty());
  EXPECT_TRUE(W->Wms->GetDocumentGaps(W->FirmId, 0).isEmpty());

  // "Kompletacja z ZK..." through the real dialog, picked and finished into the WZ.
  OnWindow = [&](QDialog& ADialog) {
    auto& dialog = dynamic_cast<TfrmWmsPickingNew&>(ADialog);
    dialog.CheckAll(true);
    dialog.CreateButton()->click();
    return dialog.ModalResult();
  };
  ASSERT_TRUE(form->NewPicking()) << form->StatusText().toStdString();
  EXPECT_FALSE(form->StatusIsError()) << form->StatusText().toStdString();
  const TWmsTask picking = form->Items()[form->SelectedIndex()];
  EXPECT_EQ(picking.Kind, wtkPicking);
  // Each line is picked from its source location, using the batch and expiry the task holds for
  // it.
  work = [&](TfrmWmsTask& AWindow) {
    for (const TWmsTaskLine& line : TWmsTaskLines(AWindow.Task().Lines))
      step(AWindow, line.FromCode, line.ProductCode, line.Planned, line.Batch,
           line.Expiry.date());
    ASSERT_TRUE(AWindow.Finish()) << AWindow.StatusText().toStdString();
  };
  ASSERT_TRUE(form->OpenSelected());
  done = Stored(picking.Id);
  EXPECT_EQ(done.State, wtsDone);
  ASSERT_NE(done.DocumentId, 0);
  TStockDocument issue;
  ASSERT_TRUE(W->Products->FindDocument(done.DocumentId, issue));
  // The finished picking produces a sale document, and one take-out move is recorded per picked
  // line.
  EXPECT_EQ(issue.Kind, sdkSale);
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch WHERE rodzaj = %1").arg(WmsMoveKindToDb(wmkTakeOut))),
            done.Lines.size());
  EXPECT_TRUE(W->Wms->GetReconciliation(W->FirmId, 0, true).isEmpty());
  EXPECT_TRUE(W->Wms->GetDocumentGaps(W->FirmId, 0).isEmpty());
  EXPECT_EQ(IndexOfWmsTask(form->Items(), picking.Id), -1) << "reloaded after the window: done, so not under Otwarte";
}
