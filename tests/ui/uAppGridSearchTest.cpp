/*
 * Tests for TAppGridSearch, a search edit placed in a layout group that filters one or more grid
 * views by case-insensitive text after a pause in typing. The fixture builds a dialog holding a
 * layout control and two identical four-row grid views. Each test creates a search on the root
 * group with a list of views, then drives it by keystrokes, SetText, Apply or the expiry of its
 * timer. Results are read from each view's FindText and from the size of its model's RecordOrder,
 * which holds the records that pass the filter.
 */
#include "ui/uAppGridSearch.h"

#include "common/uException.h"
#include "ui/uAppFont.h"
#include "ui/uAppGridRoutines.h"
#include "ui/uAppLayout.h"
#include "uUiTestSupport.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class TGridSearchTest : public TUiTest {
protected:
  void SetUp() override {
    TUiTest::SetUp();
    // The views are children of Form but are not placed in the layout; the search reaches them
    // only through the list it is given.
    auto* frame = new QVBoxLayout(&Form);
    Layout = new TAppLayoutControl(&Form);
    frame->addWidget(Layout);
    First = MakeView();
    Second = MakeView();
  }

  // Names, a yes/no column whose cells would read "kowal" and an amount.
  TAppGridView* MakeView() {
    auto* view = new TAppGridView(&Form);
    SetupGridView(view);
    AddGridColumn(view, QStringLiteral("Nazwa"), gvString, 120);
    TAppGridColumn* flag = AddGridColumn(view, QStringLiteral("Aktywny"), gvString, 60);
    flag->SetEditor(geCheckBox);
    AddGridColumn(view, QStringLiteral("Kwota"), gvInteger, 80);
    AddGridDateColumn(view, QStringLiteral("Data"), 80);
    AddGridColumn(view, QStringLiteral("Waga"), gvFloat, 60);
    // Two names contain "kow" in different letter case ("Kowalski", "KOWALCZYK"), so a search for
    // "kow" leaves exactly two records.
    const QStringList names{QStringLiteral("Jan Kowalski"), QStringLiteral("Anna Nowak"), QStringLiteral("Ewa KOWALCZYK"),
                            QStringLiteral("Piotr Zieliński")};
    SetGridRowCount(view, static_cast<int>(names.size()));
    for (int r = 0; r < names.size(); ++r) {
      SetGridValue(view, r, 0, names[r]);
      SetGridValue(view, r, 1, QStringLiteral("kowal"));
      // The amounts are 1000 to 1003, so "1002" matches record 2 and nothing else.
      SetGridValue(view, r, 2, 1000 + r);
      SetGridDate(view, r, 3, QDate(2026, 11, 27));
      SetGridValue(view, r, 4, 0.5);
    }
    return view;
  }

  static int Shown(const TAppGridView* AView) { return static_cast<int>(AView->Model()->RecordOrder().size()); }

  // The pause after the last key, without waiting for it.
  static void Elapse(QTimer* ATimer) {
    // A zero interval makes the pending filter fire on the next event pass. The loop stops once
    // the timer is no longer active and is capped at 100 passes, so a timer that keeps running
    // cannot hang the test.
    ATimer->setInterval(0);
    for (int i = 0; i < 100 && ATimer->isActive(); ++i) QCoreApplication::processEvents();
  }

  QDialog Form;
  TAppLayoutControl* Layout = nullptr;
  TAppGridView* First = nullptr;
  TAppGridView* Second = nullptr;
};

}  // namespace

TEST_F(TGridSearchTest, BuildsItsEditInTheGroup) {
  try {
    // A null layout group is refused with EArgumentNilException before any edit is built.
    TAppGridSearch search(&Form, nullptr, {}, 200);
    FAIL();
  } catch (const EArgumentNilException& AError) {
    EXPECT_STREQ(AError.what(), "Pole wyszukiwania wymaga grupy układu okna.");
  }
  EXPECT_EQ(TAppGridSearch::Find(nullptr), nullptr);
  EXPECT_EQ(TAppGridSearch::Find(&Form), nullptr);
  // The duplicate First and the null entry are dropped, which leaves two views.
  auto* search = new TAppGridSearch(&Form, Layout->Root(), {First, Second, First, nullptr}, 200);
  EXPECT_EQ(TAppGridSearch::Find(&Form), search);
  EXPECT_EQ(search->ViewCount(), 2);
  ASSERT_NE(search->Edit(), nullptr);
  EXPECT_EQ(TAppLayoutItem::Of(search->Edit())->Caption(), QStringLiteral("Szukaj:"));
  EXPECT_EQ(search->Edit()->toolTip(), QStringLiteral("Fragment tekstu z dowolnej widocznej kolumny listy (bez wielkości "
                                                      "liter); Enter - od razu, Esc - wyczyszczenie"));
  // The width of 200 is in design pixels and is converted for the group's font by TAppFont::Px.
  EXPECT_EQ(search->Edit()->width(), TAppFont::Px(Layout->Root(), 200));
  EXPECT_FALSE(search->Timer()->isActive());
}

TEST_F(TGridSearchTest, FiltersOnceAfterThePauseInTyping) {
  auto* search = new TAppGridSearch(&Form, Layout->Root(), {First, Second}, 200);
  const int rebuilds = First->Model()->RebuildCount();
  QTest::keyClicks(search->Edit(), QStringLiteral("kow"));
  EXPECT_TRUE(search->Timer()->isActive());
  // Each key restarts the 300 ms pause, so more than 250 ms still remain right after the last key.
  // No view is filtered yet.
  EXPECT_EQ(search->Timer()->interval(), 300);
  EXPECT_GT(search->Timer()->remainingTime(), 250);
  EXPECT_EQ(First->FindText(), QString());
  EXPECT_EQ(Shown(First), 4);

  Elapse(search->Timer());
  EXPECT_EQ(First->Model()->RebuildCount(), rebuilds + 1);
  for (const TAppGridView* view : {First, Second}) {
    EXPECT_EQ(view->FindText(), QStringLiteral("kow"));
    EXPECT_EQ(Shown(view), 2);  // the yes/no column's "kowal" matches nothing
    // The checkbox column is marked as excluded from finding, which is why its "kowal" cells match
    // nothing.
    EXPECT_TRUE(view->ColumnAtPosition(1)->FindExcluded());
  }

  // Blanks around the text are not searched for; blanks alone show everything.
  search->SetText(QStringLiteral("  nowak "));
  // SetText trims the text and filters at once, with no wait for the timer.
  EXPECT_EQ(search->Text(), QStringLiteral("nowak"));
  EXPECT_EQ(Shown(Second), 1);
  search->SetText(QStringLiteral("   "));
  EXPECT_EQ(First->FindText(), QString());
  EXPECT_EQ(Shown(First), 4);
  // Setting the text directly stops any pending pause.
  EXPECT_FALSE(search->Timer()->isActive());

  // A number is found by its shown text, also after the cell changed.
  search->SetText(QStringLiteral("1002"));
  EXPECT_EQ(First->Model()->RecordOrder(), std::vector<int>{2});
  search->SetText(QString());
  // After the cells change, "5555" finds row 0 and "1002" finds nothing, so the search reads the
  // cells' current text and not text cached from an earlier search.
  SetGridValue(First, 0, 2, 5555);
  SetGridValue(First, 2, 2, 0);
  search->SetText(QStringLiteral("5555"));
  EXPECT_EQ(First->Model()->RecordOrder(), std::vector<int>{0});
  search->SetText(QStringLiteral("1002"));
  EXPECT_EQ(Shown(First), 0);
}

TEST_F(TGridSearchTest, EnterAppliesEscClearsAndAnEmptyEscReachesTheWindow) {
  auto* search = new TAppGridSearch(&Form, Layout->Root(), {First}, 200);
  // The form is shown so that the edit can take focus and receive the key events.
  Form.show();
  search->Edit()->setFocus();
  int rejected = 0;
  QObject::connect(&Form, &QDialog::rejected, [&rejected] { ++rejected; });

  QTest::keyClicks(search->Edit(), QStringLiteral("zieli"));
  QTest::keyClick(search->Edit(), Qt::Key_Return);
  EXPECT_FALSE(search->Timer()->isActive());
  EXPECT_EQ(Shown(First), 1);

  // The first Esc clears the text and shows every record again, but the dialog stays open.
  QTest::keyClick(search->Edit(), Qt::Key_Escape);
  EXPECT_EQ(search->Edit()->text(), QString());
  EXPECT_FALSE(search->Timer()->isActive());
  EXPECT_EQ(Shown(First), 4);
  EXPECT_EQ(rejected, 0);

  // With the edit already empty, Esc reaches the dialog, which rejects.
  QTest::keyClick(search->Edit(), Qt::Key_Escape);
  EXPECT_EQ(rejected, 1);
}

TEST_F(TGridSearchTest, LateViewsAndDestroyedPartsFollow) {
  auto* search = new TAppGridSearch(&Form, Layout->Root(), {First}, 200);
  // Upper-case "KOWAL" still matches the two surnames, because matching ignores letter case.
  search->SetText(QStringLiteral("KOWAL"));
  // A view added later takes the current text straight away.
  search->AddView(Second);
  EXPECT_EQ(Second->FindText(), QStringLiteral("KOWAL"));
  EXPECT_EQ(Shown(Second), 2);

  // Deleting a view removes it from the search's list.
  delete Second;
  EXPECT_EQ(search->ViewCount(), 1);
  delete search->Edit();
  EXPECT_EQ(search->Edit(), nullptr);
  EXPECT_EQ(search->Text(), QString());
  // With the edit destroyed, Text is empty, so Apply clears First's filter and SetText no longer
  // filters anything.
  search->Apply();
  EXPECT_EQ(Shown(First), 4);
  search->SetText(QStringLiteral("anna"));
  EXPECT_EQ(Shown(First), 4);
}
