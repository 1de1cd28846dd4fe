/*
 * Tests two helpers for lists and combo boxes. The check-list helper turns a grid view into a
 * check-box column plus a text column. The search helper adds incremental search to combo boxes
 * that filter as you type. The check-list fixture configures a grid with three roles and records
 * every change reported through the change callback. Its tests drive the view with real mouse and
 * key events. The combo fixture shows a form with one filtering combo of four names, and `Key`
 * sends keys to the popup's edit field.
 */
#include "ui/uAppCheckList.h"
#include "ui/uAppGridControl.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppSearchCombo.h"
#include "uUiFormTestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QTest>

namespace {

class AppCheckListTest : public TUiFormTest {
protected:
  void SetUp() override {
    TUiFormTest::SetUp();
    Grid = std::make_unique<TAppGrid>();
    View = Grid->View();
    // Configure has to come before SetItems and SetOnChange: SetOnChange on a view never
    // configured throws, as the first test checks.
    TAppCheckList::Configure(View, QStringLiteral("Rola"));
    TAppCheckList::SetItems(View, {QStringLiteral("Księgowa"), QStringLiteral("Magazynier"), QStringLiteral("Kierownik")});
    // Each report is stored as (row, checked) in arrival order, so a test can compare the whole
    // sequence at once.
    TAppCheckList::SetOnChange(View, [this](int ARow, bool AChecked) { Changes.emplace_back(ARow, AChecked); });
    Grid->resize(400, 300);
    Grid->show();
  }
  void TearDown() override {
    Grid.reset();
    TUiFormTest::TearDown();
  }

  // Centre of the cell of record ARow at column position APosition: position 0 is the check box
  // and 1 is the text.
  QPoint Cell(int ARow, int APosition) const {
    return View->visualRect(View->Model()->IndexOfRecord(ARow, APosition)).center();
  }
  bool PressKey(int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
    // A Space key carries the text " " like a typed space, and other keys carry none. The return
    // value tells whether the view consumed the event.
    QKeyEvent event(QEvent::KeyPress, AKey, AModifiers, AKey == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(View, &event);
    return event.isAccepted();
  }

  std::unique_ptr<TAppGrid> Grid;
  TAppGridView* View = nullptr;
  std::vector<std::pair<int, bool>> Changes;
};

TEST_F(AppCheckListTest, ConfiguredOnceWithTwoColumnsAndItsTexts) {
  // Configuring again adds nothing: one handler remains, and the text column keeps its first
  // caption "Rola" rather than "Inna".
  TAppCheckList::Configure(View, QStringLiteral("Inna"));
  EXPECT_EQ(View->findChildren<TAppCheckListHandler*>().size(), 1);
  ASSERT_EQ(View->ColumnCount(), 2);
  const TAppGridColumn* check = View->ColumnAtPosition(0);
  EXPECT_TRUE(check->IsBoolean());
  EXPECT_EQ(check->Width(), 28);
  EXPECT_FALSE(check->AllowSizing());
  EXPECT_FALSE(check->AutoWidthSizable());
  EXPECT_EQ(check->HeaderHint(), QString::fromUtf8("Zaznaczenie (kliknięcie, dwuklik wiersza albo Spacja)"));
  EXPECT_EQ(View->Model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), check->HeaderHint());
  EXPECT_EQ(View->ColumnAtPosition(1)->Caption(), "Rola");
  EXPECT_EQ(View->header()->sectionSize(0), 28);
  EXPECT_TRUE(View->ShowHeaders());
  EXPECT_EQ(View->NoDataText(), "<Brak pozycji>");
  EXPECT_EQ(GridValue(View, 2, 1).toString(), "Kierownik");
  for (int r = 0; r < 3; ++r) EXPECT_FALSE(TAppCheckList::IsChecked(View, r));
  // A view that was never configured: the inner catch checks the message and rethrows, so
  // EXPECT_THROW still sees the exception type.
  TAppGrid other;
  EXPECT_THROW(
      {
        try {
          TAppCheckList::SetOnChange(other.View(), {});
        } catch (const EInvalidOperation& e) {
          EXPECT_EQ(e.Message(), "Lista do zaznaczania bez TAppCheckList.Configure.");
          throw;
        }
      },
      EInvalidOperation);
}

TEST_F(AppCheckListTest, ClickOnTheBoxDoubleClickAndSpaceToggle) {
  QTest::mouseClick(View->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(1, 1));
  EXPECT_TRUE(Changes.empty());  // a click on the text selects only
  // A click on position 0, the box, toggles row 1 and reports it.
  QTest::mouseClick(View->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(1, 0));
  EXPECT_TRUE(TAppCheckList::IsChecked(View, 1));
  // A double click anywhere on the row, here on its text, toggles row 2 as well.
  QTest::mouseDClick(View->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(2, 1));
  EXPECT_TRUE(TAppCheckList::IsChecked(View, 2));
  // Space acts on the focused record, so row 0 has to be focused first; either call succeeding is
  // enough.
  ASSERT_TRUE(LocateGridKey(View, 0, 0) || View->FocusRecord(0));
  EXPECT_TRUE(PressKey(Qt::Key_Space));
  EXPECT_TRUE(TAppCheckList::IsChecked(View, 0));
  // The reports follow the order of the actions: click, double click, Space.
  EXPECT_EQ(Changes, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {0, true}}));
  // SetChecked stays quiet, Toggle reports.
  TAppCheckList::SetChecked(View, 0, false);
  EXPECT_EQ(Changes.size(), 3u);
  // SetChecked cleared row 0 without a report, so Toggle sets it again and reports (0, true).
  EXPECT_TRUE(TAppCheckList::Toggle(View, 0));
  EXPECT_EQ(Changes.back(), std::make_pair(0, true));
  // Rows outside 0..2 are refused with false, and nothing is reported.
  EXPECT_FALSE(TAppCheckList::Toggle(View, 3));
  EXPECT_FALSE(TAppCheckList::Toggle(View, -1));
  // A disabled list cannot be toggled.
  TAppCheckList::SetEnabled(View, false);
  // While disabled, Toggle refuses and row 1 keeps its checked state.
  EXPECT_FALSE(TAppCheckList::Toggle(View, 1));
  EXPECT_TRUE(TAppCheckList::IsChecked(View, 1));
}

TEST_F(AppCheckListTest, SpaceWithoutADataRowPassesOn) {
  int passed = 0;
  // The handler keeps the view's earlier key handler for what it leaves.
  TAppGrid grid;
  TAppGridView* view = grid.View();
  // The earlier handler counts Space presses. Because ++passed is never zero after the increment,
  // it returns true only for Space.
  view->OnKeyDown = [&passed](TAppGridView*, int AKey, Qt::KeyboardModifiers) { return AKey == Qt::Key_Space && ++passed; };
  TAppCheckList::Configure(view, QStringLiteral("Zamówienie"));
  TAppCheckList::SetItems(view, {QStringLiteral("ZK 1/2026")});
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  // No data row is focused yet, so the check-list handler passes Space on: passed becomes 1.
  QApplication::sendEvent(view, &space);
  EXPECT_EQ(passed, 1);
  // Grouping by the text column makes index (0, 0) a group row rather than a data row. Space is
  // passed on again and row 0 stays unchecked.
  view->GroupBy(view->ColumnAtPosition(1));
  view->setCurrentIndex(view->Model()->index(0, 0));
  QApplication::sendEvent(view, &space);
  EXPECT_EQ(passed, 2);
  EXPECT_FALSE(TAppCheckList::IsChecked(view, 0));
  view->FocusRecord(0);
  // With a data row focused, Shift+Space still leaves row 0 unchecked.
  QKeyEvent shiftSpace(QEvent::KeyPress, Qt::Key_Space, Qt::ShiftModifier, QStringLiteral(" "));
  QApplication::sendEvent(view, &shiftSpace);
  EXPECT_FALSE(TAppCheckList::IsChecked(view, 0));
  // In Fatal mode, any inconsistent model signal while the items of a grouped view are replaced
  // aborts the test.
  QAbstractItemModelTester tester(view->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  TAppCheckList::SetItems(view, {QStringLiteral("A"), QStringLiteral("B")});
}

class AppSearchComboTest : public TUiTest {
protected:
  void SetUp() override {
    TUiTest::SetUp();
    Form = std::make_unique<QWidget>();
    Combo = new TAppComboBox(Form.get());
    Combo->addItems({QStringLiteral("Kowalski Jan"), QStringLiteral("Nowak Anna"), QStringLiteral("Nowak Piotr"),
                     QStringLiteral("Wiśniewska Ewa")});
    Combo->SetIncrementalFiltering(true);
    Form->show();
  }
  void TearDown() override {
    Form.reset();
    TUiTest::TearDown();
  }
  void Key(int AKey) {
    QKeyEvent event(QEvent::KeyPress, AKey, Qt::NoModifier);
    QApplication::sendEvent(Combo->Popup()->Edit(), &event);
  }

  std::unique_ptr<QWidget> Form;
  TAppComboBox* Combo = nullptr;
};

TEST_F(AppSearchComboTest, FirstMatchHighlightedAndAChosenOneKept) {
  // A second Attach on the same combo returns the existing helper instead of creating another one.
  TAppSearchCombo* search = TAppSearchCombo::Attach(Combo);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(TAppSearchCombo::Attach(Combo), search);
  EXPECT_EQ(search->HighlightedIndex(), -1);
  Combo->showPopup();
  EXPECT_EQ(search->SearchEdit(), Combo->Popup()->Edit());
  // The match is case-insensitive and the index refers to the combo's own items: "piot" matches
  // only "Nowak Piotr" (2), and "nowak" matches "Nowak Anna" (1) first.
  Combo->Popup()->Edit()->setText(QStringLiteral("piot"));
  EXPECT_EQ(search->HighlightedIndex(), 2);
  Combo->Popup()->Edit()->setText(QStringLiteral("nowak"));
  EXPECT_EQ(search->HighlightedIndex(), 1);
  // Down moves to the next match (2). Return then selects it and closes the popup.
  Key(Qt::Key_Down);
  EXPECT_EQ(search->HighlightedIndex(), 2);
  Key(Qt::Key_Return);
  EXPECT_EQ(Combo->currentIndex(), 2);
  EXPECT_FALSE(Combo->Popup()->isVisible());
  // Typing on the closed box opens the list with the text; Enter takes the first match.
  QTest::keyClicks(Combo, QStringLiteral("w"));
  ASSERT_TRUE(Combo->Popup()->isVisible());
  Combo->Popup()->Edit()->insert(QStringLiteral("iś"));
  // "w" matches all four names, since each contains a w. "wiś" leaves only "Wiśniewska Ewa", so
  // Enter picks index 3.
  EXPECT_EQ(Combo->Popup()->Filter()->rowCount(), 1);
  Key(Qt::Key_Enter);
  EXPECT_EQ(Combo->currentIndex(), 3);
  // With nothing matching nothing is highlighted and Enter changes nothing.
  Combo->showPopup();
  Combo->Popup()->Edit()->setText(QStringLiteral("xyz"));
  // SelectFirst returns false when the filter leaves no row, and the current item stays at 3.
  EXPECT_FALSE(search->SelectFirst(false));
  Key(Qt::Key_Return);
  EXPECT_EQ(Combo->currentIndex(), 3);
}

TEST_F(AppSearchComboTest, OnlyCombosWithIncrementalFiltering) {
  auto* plain = new TAppComboBox(Form.get());
  plain->addItems({QStringLiteral("A")});
  // Only combos with incremental filtering take the helper; a plain combo or a null pointer gets
  // nullptr.
  EXPECT_EQ(TAppSearchCombo::Attach(plain), nullptr);
  EXPECT_EQ(TAppSearchCombo::Attach(nullptr), nullptr);
  // AttachAll walks the form's combos and skips the plain one.
  TAppSearchCombo::AttachAll(Form.get());
  EXPECT_EQ(TAppSearchCombo::Find(plain), nullptr);
  EXPECT_NE(TAppSearchCombo::Find(Combo), nullptr);
  // The earlier popup handler still runs, first.
  int popups = 0;
  auto* other = new TAppComboBox(Form.get());
  other->addItems({QStringLiteral("Alfa"), QStringLiteral("Beta")});
  other->SetIncrementalFiltering(true);
  // The popup handler set before Attach still runs, once per showPopup.
  other->OnPopup = [&popups] { ++popups; };
  TAppSearchCombo* search = TAppSearchCombo::Attach(other);
  other->showPopup();
  EXPECT_EQ(popups, 1);
  // "et" matches only "Beta", index 1.
  other->Popup()->Edit()->setText(QStringLiteral("et"));
  EXPECT_EQ(search->HighlightedIndex(), 1);
  // With the popup hidden there is nothing to select, so SelectFirst returns false.
  other->hidePopup();
  EXPECT_FALSE(search->SelectFirst(false));
}

}  // namespace
