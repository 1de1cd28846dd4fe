#include "ui/uAppGridControl.h"
#include "ui/uAppMouseWheel.h"
#include "uUiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Puts a view into the state it has while a cell editor is open.
struct TStateAccess : QAbstractItemView {
  static void SetEditing(QAbstractItemView* AView, bool AEditing) {
    (AView->*(&TStateAccess::setState))(AEditing ? TStateAccess::EditingState : TStateAccess::NoState);
  }
};

// Counts the wheel events that reach an object.
class TWheelCounter : public QObject {
public:
  using QObject::QObject;
  int Count = 0;

protected:
  bool eventFilter(QObject*, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Wheel) ++Count;
    return false;
  }
};

class AppMouseWheelTest : public TUiTest {
protected:
  void SetUp() override {
    TUiTest::SetUp();
    Events = new TAppMouseWheelEvents(qApp);
    TAppWheelFocusDefer::SetManualTimer(true);
    auto* layout = new QVBoxLayout(&Form);
    Edit = new QLineEdit(&Form);
    layout->addWidget(Edit);
    for (TAppGrid** grid : {&First, &Second}) {
      *grid = new TAppGrid(&Form);
      (*grid)->View()->CreateColumn()->SetCaption(QStringLiteral("Kod"));
      (*grid)->View()->SetRecordCount(10);
      for (int i = 0; i < 10; ++i) (*grid)->View()->SetValue(i, 0, i + 1);
      layout->addWidget(*grid);
    }
    Form.setGeometry(100, 100, 400, 700);
    Form.show();
    Edit->setFocus();
    TAppGridFocusEvent::Ensure(View())->Handler = [this](TAppGridView*, int, int AFocused, bool) {
      Calls.push_back(AFocused);
    };
  }
  void TearDown() override {
    delete TAppWheelFocusDefer::Instance(false);
    delete Events;
    TAppWheelFocusDefer::SetManualTimer(false);
    TUiTest::TearDown();
  }
  TAppGridView* View() const { return First->View(); }
  QPoint Over(const TAppGrid* AGrid) const {
    return AGrid->View()->viewport()->mapToGlobal(AGrid->View()->viewport()->rect().center());
  }
  // A wheel message as the OS gives it to the focused control.
  bool Wheel(int ADelta, const TAppGrid* AOver, bool AHorizontal = false, QWidget* AReceiver = nullptr) {
    QWidget* receiver = AReceiver ? AReceiver : Edit;
    const QPointF global = Over(AOver);
    QWheelEvent event(receiver->mapFromGlobal(global), global, QPoint(),
                      AHorizontal ? QPoint(ADelta, 0) : QPoint(0, ADelta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    return QApplication::sendEvent(receiver, &event);
  }
  void Key(QWidget* AReceiver, int AKey) {
    QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
    QApplication::sendEvent(AReceiver, &press);
  }
  void Click(Qt::MouseButton AButton, int ARow) {
    const QPointF at = View()->visualRect(View()->model()->index(ARow, 0)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, View()->viewport()->mapToGlobal(at), AButton, AButton, Qt::NoModifier);
    QApplication::sendEvent(View()->viewport(), &press);
  }
  static TAppWheelFocusDefer* Defer() { return TAppWheelFocusDefer::Instance(false); }

  QWidget Form;
  QLineEdit* Edit = nullptr;
  TAppGrid* First = nullptr;
  TAppGrid* Second = nullptr;
  TAppMouseWheelEvents* Events = nullptr;
  std::vector<int> Calls;
};

TEST_F(AppMouseWheelTest, NotchStepsTheGridUnderTheCursorAndKeepsTheFocus) {
  ASSERT_EQ(QApplication::widgetAt(Over(First))->parentWidget(), View());
  EXPECT_TRUE(Wheel(-120, First));
  QCoreApplication::processEvents();
  EXPECT_EQ(View()->FocusedRecordIndex(), 0);  // from no row, one step down reaches the first
  EXPECT_TRUE(Wheel(-120, First));
  QCoreApplication::processEvents();
  EXPECT_EQ(View()->FocusedRecordIndex(), 1);
  EXPECT_FALSE(View()->hasFocus());
  EXPECT_EQ(Second->View()->FocusedRecordIndex(), -1);
  // The handler was held back and runs once, when the timer ends the pause.
  EXPECT_TRUE(Calls.empty());
  ASSERT_NE(Defer(), nullptr);
  EXPECT_TRUE(Defer()->Pending());
  EXPECT_EQ(Defer()->Timer()->interval(), 250);
  EXPECT_TRUE(Defer()->Scheduled());
  Defer()->Flush();
  EXPECT_EQ(Calls, std::vector<int>{1});

  // Up from the first row: nothing moves, the message is still taken.
  View()->FocusRecord(0);
  Calls.clear();
  EXPECT_TRUE(Wheel(120, First));
  QCoreApplication::processEvents();
  EXPECT_EQ(View()->FocusedRecordIndex(), 0);
  EXPECT_FALSE(Defer()->Pending());
}

TEST_F(AppMouseWheelTest, SmallDeltasAddUpPerGridAndQueuedNotchesMerge) {
  View()->FocusRecord(0);
  Calls.clear();
  for (int i = 0; i < 2; ++i) {
    Wheel(-40, First);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(View()->FocusedRecordIndex(), 0);
  EXPECT_EQ(TAppMouseWheelEvents::Remainder(), -80);
  Wheel(-40, First);
  QCoreApplication::processEvents();
  EXPECT_EQ(View()->FocusedRecordIndex(), 1);
  // Another grid in between starts the count again.
  Wheel(-40, First);
  QCoreApplication::processEvents();
  Wheel(-40, Second);
  QCoreApplication::processEvents();
  Wheel(-80, First);
  QCoreApplication::processEvents();
  EXPECT_EQ(View()->FocusedRecordIndex(), 1);
  EXPECT_EQ(TAppMouseWheelEvents::Remainder(), -80);

  // Three notches waiting in the queue: one step of three rows.
  int changes = 0;
  QObject::connect(View()->selectionModel(), &QItemSelectionModel::currentChanged, View(), [&changes] { ++changes; });
  Wheel(-120, First);
  Wheel(-120, First);
  Wheel(-80, First);
  QCoreApplication::processEvents();
  EXPECT_EQ(View()->FocusedRecordIndex(), 4);
  EXPECT_EQ(changes, 1);
}

TEST_F(AppMouseWheelTest, EditedGridAndHorizontalWheelAreNotStepped) {
  View()->FocusRecord(3);
  TStateAccess::SetEditing(View(), true);
  TWheelCounter counter;
  View()->viewport()->installEventFilter(&counter);
  EXPECT_TRUE(Wheel(-120, First));  // forwarded to the grid
  EXPECT_EQ(counter.Count, 1);
  Wheel(-120, First, false, View()->viewport());  // its own window: goes its usual way
  EXPECT_EQ(counter.Count, 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(View()->FocusedRecordIndex(), 3);
  TStateAccess::SetEditing(View(), false);
  EXPECT_TRUE(Wheel(-120, First, true));
  QCoreApplication::processEvents();
  EXPECT_EQ(View()->FocusedRecordIndex(), 3);
  EXPECT_EQ(counter.Count, 3);
  View()->viewport()->removeEventFilter(&counter);
  EXPECT_EQ(TAppMouseWheelEvents::ScrollTarget(First), View());
  EXPECT_EQ(TAppMouseWheelEvents::ScrollTarget(Edit), nullptr);
}

TEST_F(AppMouseWheelTest, KeyStepsRunTheHandlerOnceAfterThePauseOrAtOnceOnEnterOrRightClick) {
  View()->FocusRecord(0);
  Calls.clear();
  View()->setFocus();
  for (int i = 0; i < 3; ++i) Key(View(), Qt::Key_Down);
  EXPECT_EQ(View()->FocusedRecordIndex(), 3);
  EXPECT_TRUE(Calls.empty());
  EXPECT_TRUE(Defer()->Scheduled());
  Defer()->Flush();  // 250 ms after the last key
  EXPECT_EQ(Calls, std::vector<int>{3});
  EXPECT_FALSE(Defer()->Pending());

  Key(View(), Qt::Key_Down);
  EXPECT_TRUE(Calls.size() == 1 && Defer()->Pending());
  Key(View(), Qt::Key_Return);
  EXPECT_EQ(Calls, (std::vector<int>{3, 4}));

  Key(View(), Qt::Key_Down);
  Click(Qt::RightButton, 6);  // runs the held-back handler, then the click's own change
  EXPECT_EQ(Calls, (std::vector<int>{3, 4, 5, 6}));

  // A left click is a step of its own; a focus change from elsewhere runs the handler at once.
  Click(Qt::LeftButton, 7);
  EXPECT_EQ(Calls.size(), 4u);
  EXPECT_EQ(View()->FocusedRecordIndex(), 7);
  QCoreApplication::processEvents();
  View()->FocusRecord(8);
  EXPECT_EQ(Calls, (std::vector<int>{3, 4, 5, 6, 8}));
  EXPECT_FALSE(Defer()->Pending());

  // A view destroyed while pending ends the deferral without the handler.
  Key(View(), Qt::Key_Up);
  EXPECT_TRUE(Defer()->Pending());
  delete First;
  First = nullptr;
  EXPECT_FALSE(Defer()->Pending());
  EXPECT_EQ(Calls.size(), 5u);
}

}  // namespace
