/*
 * Tests the clipboard retry loop and copying a label's caption on double click. TBusyClipboard
 * replaces the clipboard writer and the wait function with a simulated clock, so retries take no
 * real time. The expected waits show the schedule: each wait doubles from 10 ms up to 100 ms, and
 * the last wait is cut so the waits total at most 1000 ms. LabelCopyTest's writer records each
 * copy, or refuses while `Busy` is set. It checks the hint window and timer of the
 * application-wide TAppLabelCopyEvents object.
 */
#include "ui/uAppLabelCopy.h"
#include "uUiTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A clipboard held by another program until a moment of a simulated clock.
class TBusyClipboard {
public:
  // The hooks capture this and are global, so the object must outlive every clipboard call it
  // serves. A newer instance replaces the hooks of an older one.
  explicit TBusyClipboard(int ABusyMs) : FBusyMs(ABusyMs) {
    TAppClipboard::SetWriter([this](const QString& AText) {
      ++Attempts;
      // Each write fails while the simulated time is below FBusyMs; the wait hook only advances
      // Now.
      if (Now < FBusyMs) return false;
      Text = AText;
      return true;
    });
    TAppClipboard::SetWait([this](int AMs) {
      Waits.push_back(AMs);
      Now += AMs;
    });
  }
  int Now = 0;
  int Attempts = 0;
  std::vector<int> Waits;
  QString Text;

private:
  int FBusyMs;
};

class AppClipboardTest : public TUiTest {};

TEST_F(AppClipboardTest, RetriesWithGrowingWaitsWithinOneSecond) {
  struct TCase {
    int BusyMs;
    bool Copied;
    int Attempts;
    std::vector<int> Waits;
  };
  // A 2000 ms busy clipboard: waits 10+20+40+80 and eight waits of 100 reach 950 ms, and a last
  // wait of 50 reaches the 1000 ms limit. That gives 13 waits and 14 attempts, and none succeeds.
  const TCase cases[] = {
      {0, true, 1, {}},
      {300, true, 7, {10, 20, 40, 80, 100, 100}},
      {2000, false, 14, {10, 20, 40, 80, 100, 100, 100, 100, 100, 100, 100, 100, 50}},
  };
  for (const TCase& c : cases) {
    TBusyClipboard clipboard(c.BusyMs);
    EXPECT_EQ(TAppClipboard::TrySetText(QStringLiteral("FV/1/2024")), c.Copied) << c.BusyMs;
    EXPECT_EQ(clipboard.Attempts, c.Attempts) << c.BusyMs;
    EXPECT_EQ(clipboard.Waits, c.Waits) << c.BusyMs;
    EXPECT_EQ(clipboard.Text, c.Copied ? QStringLiteral("FV/1/2024") : QString()) << c.BusyMs;
  }
  // Busy 300 ms: attempts fall at 0, 10, 30, 70, 150, 250 and 350 ms, and the seventh succeeds at
  // 350.
  TBusyClipboard copiedAt(300);
  TAppClipboard::TrySetText(QStringLiteral("x"));
  EXPECT_EQ(copiedAt.Now, 350);
}

TEST_F(AppClipboardTest, SetTextRaisesWhenTheClipboardStaysBusy) {
  // 5000 ms is beyond the 1000 ms budget, so SetText throws instead of returning false.
  TBusyClipboard clipboard(5000);
  try {
    TAppClipboard::SetText(QStringLiteral("kody"));
    FAIL() << "no exception";
  } catch (const EAppClipboardBusy& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Schowek jest zajęty przez inny program - spróbuj ponownie za chwilę."));
    EXPECT_EQ(e.ClassName(), QStringLiteral("EAppClipboardBusy"));
  }
  // With the writer cleared, SetText writes to the system clipboard, as the read-back shows.
  TAppClipboard::SetWriter({});
  TAppClipboard::SetText(QStringLiteral("zażółć"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("zażółć"));
}

class LabelCopyTest : public TUiTest {
protected:
  void SetUp() override {
    TUiTest::SetUp();
    // The writer records each copy, or refuses while Busy. The wait does nothing, so refused
    // retries cost no time.
    TAppClipboard::SetWriter([this](const QString& AText) {
      if (Busy) return false;
      Copied.push_back(AText);
      return true;
    });
    TAppClipboard::SetWait([](int) {});
    TAppTheme::Initialize();
    // The copy handler has to exist as a child of the application once the theme is initialized;
    // every test below reads its hint and timer.
    Events = qApp->findChild<TAppLabelCopyEvents*>();
    ASSERT_NE(Events, nullptr);
    auto* layout = new QVBoxLayout(&Window);
    for (QLabel** label : {&Plain, &Own, &Blank, &Rich, &Disabled}) {
      *label = new QLabel(&Window);
      layout->addWidget(*label);
    }
    Plain->setText(QStringLiteral("  Magazyn główny  "));
    Own->setText(QStringLiteral("Własny"));
    // A label with this property handles double clicks itself, so nothing is copied from it.
    Own->setProperty(TAppLabelCopyEvents::OwnDoubleClickProperty, true);
    Blank->setText(QStringLiteral("   "));
    Rich->setText(QStringLiteral("<b>Stan</b> &amp; rezerwacje"));
    Disabled->setText(QStringLiteral("Wyłączona"));
    Disabled->setEnabled(false);
    Window.show();
  }

  void DoubleClick(QLabel* ALabel, const QPoint& AGlobal) {
    // The local position is fixed at (2, 2); the hint is placed from the global point AGlobal.
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(AGlobal), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ALabel, &event);
  }

  bool HintShows(const QString& AText) const {
    return Events->HintWindow() && Events->HintWindow()->isVisible() && Events->HintWindow()->text() == AText;
  }

  QWidget Window;
  QLabel *Plain, *Own, *Blank, *Rich, *Disabled;
  TAppLabelCopyEvents* Events = nullptr;
  std::vector<QString> Copied;
  bool Busy = false;
};

TEST_F(LabelCopyTest, DoubleClickCopiesTheTrimmedCaptionAndSaysSo) {
  DoubleClick(Plain, QPoint(300, 200));
  DoubleClick(Rich, QPoint(300, 220));
  DoubleClick(Disabled, QPoint(300, 240));
  // Captions are trimmed, rich text is reduced to plain text with &amp; decoded, and a disabled
  // label still copies.
  EXPECT_EQ(Copied, (std::vector<QString>{QStringLiteral("Magazyn główny"), QStringLiteral("Stan & rezerwacje"),
                                          QStringLiteral("Wyłączona")}));
  EXPECT_TRUE(HintShows(QStringLiteral("Skopiowano do schowka")));
  // The hint appears offset (12, 16) from the last click: (300, 240) gives (312, 256).
  EXPECT_EQ(Events->HintWindow()->pos(), QPoint(312, 256));
}

TEST_F(LabelCopyTest, OwnHandlerOrBlankCaptionCopiesNothing) {
  DoubleClick(Own, QPoint(10, 10));
  DoubleClick(Blank, QPoint(10, 10));
  EXPECT_TRUE(Copied.empty());
  EXPECT_EQ(Events->HintWindow(), nullptr);
}

TEST_F(LabelCopyTest, BusyClipboardShowsTheBusyText) {
  Busy = true;
  DoubleClick(Plain, QPoint(50, 60));
  EXPECT_TRUE(Copied.empty());
  EXPECT_TRUE(HintShows(TAppClipboard::BusyMessage()));
}

TEST_F(LabelCopyTest, SecondCopyMovesTheHintAndRestartsItsTime) {
  DoubleClick(Plain, QPoint(100, 100));
  QTimer* timer = Events->Timer();
  EXPECT_TRUE(timer->isActive());
  // The hint hides after 1500 ms. A second copy moves it to (412, 516) and restarts the timer, so
  // more than 1400 ms remain.
  EXPECT_EQ(timer->interval(), 1500);
  DoubleClick(Plain, QPoint(400, 500));
  EXPECT_EQ(Events->HintWindow()->pos(), QPoint(412, 516));
  EXPECT_TRUE(timer->isActive());
  EXPECT_GT(timer->remainingTime(), 1400);
  // HideHint hides the window and stops the timer together.
  Events->HideHint();
  EXPECT_FALSE(Events->HintWindow()->isVisible());
  EXPECT_FALSE(timer->isActive());
}

}  // namespace
