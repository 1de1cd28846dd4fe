// The new picking task window over the WMS world: the check list of open customer orders, its summary,
// the checked ids and the task made from them.
#include "uWmsTaskWindowsTest.h"

#include "stock/uStockOrderRepository.h"
#include "ui/uAppCheckList.h"
#include "ui/uAppGridSearch.h"
#include "wms_ui/uWmsPickingNewForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

class WmsPickingNew : public TWmsTaskWindowsTest {
protected:
  std::unique_ptr<TfrmWmsPickingNew> Form(const TWmsAccess& AAccess = TTestWmsWorld::FullAccess()) {
    // Builds and shows the picking window over the world's task repository and firm, full access
    // by default.
    auto form = std::make_unique<TfrmWmsPickingNew>(nullptr, W->Tasks.get(), W->Firm, AAccess, 0);
    form->show();
    return form;
  }
  // The summary line; the first test also finds it as the label's tooltip.
  static QString Summary(const TfrmWmsPickingNew& AForm) { return AForm.SummaryLabel()->text(); }
};

TEST_F(WmsPickingNew, RefusesWithoutRepositoryRightOrCheckedOrder) {
  try {
    // A null task repository throws from the constructor, so ADD_FAILURE runs only if nothing was
    // thrown.
    TfrmWmsPickingNew(nullptr, nullptr, W->Firm, TTestWmsWorld::FullAccess(), 0);
    ADD_FAILURE();
  } catch (const EArgumentNilException& E) {
    EXPECT_EQ(E.Message(), U("Kompletacja WMS wymaga repozytorium zadań."));
  }
  const QString right = U("Zadania wymagają prawa „Magazyn WMS - stany w lokalizacjach, przesunięcia, zadania”.");
  {
    // Without the right the notice shows at once as plain text and turns into an error when
    // creating is refused, even with every order checked.
    auto form = Form(TTestWmsWorld::ViewOnlyAccess());
    EXPECT_EQ(form->StatusText(), right);
    EXPECT_FALSE(form->StatusIsError());
    form->CheckAll(true);
    EXPECT_FALSE(form->CreateTask());
    EXPECT_EQ(form->StatusText(), right);
    EXPECT_TRUE(form->StatusIsError());
  }
  // The world's only customer order is cancelled, so the list must be empty.
  W->Tasks->Orders().SetCancelled(W->CustomerOrder, true, QStringLiteral("test"));
  auto form = Form();
  EXPECT_EQ(form->TitleText()->text(), U("Nowa kompletacja WMS"));
  EXPECT_EQ(GridRowCount(form->View()), 0);
  EXPECT_EQ(Summary(*form), U("Zamówień: 0, zaznaczonych: 0."));
  EXPECT_EQ(form->SummaryLabel()->toolTip(), Summary(*form));
  EXPECT_FALSE(form->CreateTask());
  EXPECT_EQ(form->StatusText(), U("Zaznacz co najmniej jedno zamówienie od klienta (ZK)."));
  EXPECT_TRUE(form->StatusIsError());
  // No task row was written by the refusals.
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie")), 0);
}

TEST_F(WmsPickingNew, ChecksFollowTheOrdersAndTheSummaryEveryClick) {
  // Two more customer orders; with the world's own, three rows are listed.
  const int32_t second = W->Order(sokCustomer, {{W->Bread, "4"}, {W->Transport, "1"}});
  const int32_t third = W->Order(sokCustomer, {{W->Milk, "2"}});
  auto form = Form();
  TAppGridView* view = form->View();
  ASSERT_EQ(form->Orders().size(), 3);
  EXPECT_EQ(Summary(*form), U("Zamówień: 3, zaznaczonych: 0."));
  EXPECT_EQ(GridValue(view, 0, TfrmWmsPickingNew::colCustomer).toString(), QStringLiteral("Klient"));
  EXPECT_EQ(GridValue(view, 0, TfrmWmsPickingNew::colLines).toInt(), 2);
  EXPECT_EQ(AppGridCurrency(GridValue(view, 0, TfrmWmsPickingNew::colQuantity)), C("8"));
  // The Transport line of the second order counts in neither lines nor quantity: one line,
  // quantity 4.
  EXPECT_EQ(GridValue(view, 1, TfrmWmsPickingNew::colLines).toInt(), 1);
  EXPECT_EQ(AppGridCurrency(GridValue(view, 1, TfrmWmsPickingNew::colQuantity)), C("4"));
  // The value is the whole order's, the service included.
  EXPECT_EQ(AppGridCurrency(GridValue(view, 1, TfrmWmsPickingNew::colValue)), StockOrderValue(form->Orders()[1]));
  EXPECT_EQ(GridValue(view, 1, TfrmWmsPickingNew::colNumber).toString(), StockOrderNumber(form->Orders()[1]));

  // Space, a double click and the buttons each update the summary.
  view->setFocus();
  // Space on the focused record toggles row 1's check.
  view->FocusRecord(1);
  KeyClick(view, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  EXPECT_EQ(Summary(*form), U("Zamówień: 3, zaznaczonych: 1."));
  view->FocusRecord(2);
  // The current cell moves to the number column; the double-click there checks row 2.
  view->setCurrentIndex(view->model()->index(view->currentIndex().row(), TfrmWmsPickingNew::colNumber));
  DoubleClickCurrent(view);
  EXPECT_EQ(Summary(*form), U("Zamówień: 3, zaznaczonych: 2."));
  // Checked ids come in list order.
  EXPECT_EQ(form->CheckedIds(), (QList<int32_t>{second, third}));
  form->UncheckButton()->click();
  EXPECT_EQ(Summary(*form), U("Zamówień: 3, zaznaczonych: 0."));
  EXPECT_TRUE(form->CheckedIds().isEmpty());
  form->SetChecked(0, true);
  EXPECT_EQ(Summary(*form), U("Zamówień: 3, zaznaczonych: 1."));

  // "Zaznacz wszystkie" checks what the search hides too, and every checked order goes, in list order.
  form->GridSearch()->SetText(QStringLiteral("Klient"));
  // Row 0 is unchecked first, so the three checks below come from "Zaznacz wszystkie" alone.
  form->SetChecked(0, false);
  form->CheckAllButton()->click();
  EXPECT_EQ(Summary(*form), U("Zamówień: 3, zaznaczonych: 3."));
  EXPECT_EQ(form->CheckedIds(), (QList<int32_t>{W->CustomerOrder, second, third}));
  // Urgent makes priority 1; without it the next test gets 2.
  form->UrgentCheck()->setChecked(true);
  ASSERT_TRUE(form->CreateTask()) << form->StatusText().toStdString();
  TWmsTask task;
  ASSERT_TRUE(W->Tasks->FindTask(form->Task().Id, task));
  EXPECT_EQ(task.Kind, wtkPicking);
  EXPECT_EQ(task.Priority, 1);
  EXPECT_EQ(form->Task().Priority, 1);
  EXPECT_EQ(task.OrderIds.size(), 3);
  // A task from several orders gets no party; one order gives its customer, as the next test
  // shows.
  EXPECT_TRUE(task.Party.Name.isEmpty());
}

TEST_F(WmsPickingNew, OneOrderGivesItsPartyAndAHeldOrderIsRefused) {
  {
    auto form = Form();
    form->SetChecked(0, true);
    ASSERT_TRUE(form->CreateTask()) << form->StatusText().toStdString();
    EXPECT_EQ(form->Task().Party.Name, QStringLiteral("Klient"));
    EXPECT_EQ(form->Task().Priority, 2);
  }
  auto form = Form();
  ASSERT_EQ(form->Orders().size(), 1); // still listed while an open picking holds it
  form->SetChecked(0, true);
  EXPECT_FALSE(form->CreateTask());
  EXPECT_TRUE(form->StatusIsError());
  // The refusal names the order's number, followed by the open picking's.
  EXPECT_TRUE(form->StatusText().startsWith(U("Zamówienie ") + StockOrderNumber(form->Orders()[0]) +
                                            U(" jest już w otwartej kompletacji ")))
      << form->StatusText().toStdString();
  // Still only the task made first.
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_zadanie")), 1);

  // Execute closes with the task only when one was made.
  int shown = 0;
  // The creation inside the dialog is refused, so it stays visible and its modal result makes
  // Execute return false.
  OnWindow = [&](QDialog& ADialog) {
    auto& dialog = dynamic_cast<TfrmWmsPickingNew&>(ADialog);
    ++shown;
    dialog.CheckAll(true);
    dialog.CreateButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    return dialog.ModalResult();
  };
  TWmsTask task;
  EXPECT_FALSE(TfrmWmsPickingNew::Execute(W->Tasks.get(), W->Firm, TTestWmsWorld::FullAccess(), 0, task));
  EXPECT_EQ(shown, 1);
  // The task is left with Id 0 when none was made.
  EXPECT_EQ(task.Id, 0);
}
