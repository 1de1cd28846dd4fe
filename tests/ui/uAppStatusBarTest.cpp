/*
 * Tests the status bar set-up. Initialize brings a bar to four panels with set fixed and flexible
 * widths. The layout shares the free width among the flexible panels in proportion to their
 * widths, while each keeps its minimum. Panel hints live in one child component, which is made at
 * the first non-empty hint. The fixture sets the theme at 100 % scale, so the widths in the
 * expectations are plain pixels.
 */
#include "ui/uAppStatusBar.h"
#include "uUiTestSupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>

namespace {

class AppStatusBarTest : public TUiTest {
protected:
  void SetUp() override {
    TUiTest::SetUp();
    TAppTheme::Initialize();  // the program font at 100 %: design pixels are pixels here
    TAppScale::SetScale(100, false);
  }

  // Collects the laid-out width of each panel in panel order. A hidden panel is included with
  // width 0.
  static std::vector<int> Widths(const TStatusBarControl& ABar) {
    std::vector<int> widths;
    for (int i = 0; i < ABar.PanelCount(); ++i) widths.push_back(ABar.PanelRect(ABar.Panel(i)).width());
    return widths;
  }

  // Sends a tooltip help event at the point and reports whether the bar accepted it, which is what
  // shows a tooltip.
  static bool ShowHintAt(TStatusBarControl& ABar, const QPoint& APos) {
    QHelpEvent help(QEvent::ToolTip, APos, ABar.mapToGlobal(APos));
    QApplication::sendEvent(&ABar, &help);
    return help.isAccepted();
  }
};

TEST_F(AppStatusBarTest, InitializeCompletesFourPanelsAndLaysThemOut) {
  TStatusBarControl bar;
  bar.AddPanel();
  bar.AddPanel();
  TAppStatusBar::Initialize(&bar);
  ASSERT_EQ(bar.PanelCount(), 4);
  struct TExpected {
    bool Fixed;
    int Width, MinWidth;
  };
  // Panels 0 and 2 are fixed. Panels 1 and 3 are flexible, and their widths 200 and 560 are the
  // shares by which the layout divides the free space.
  const TExpected expected[] = {{true, 280, 20}, {false, 200, 120}, {true, 140, 20}, {false, 560, 240}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(bar.Panel(i)->Fixed(), expected[i].Fixed) << i;
    EXPECT_EQ(bar.Panel(i)->Width(), expected[i].Width) << i;
    EXPECT_EQ(bar.Panel(i)->MinWidth(), expected[i].MinWidth) << i;
    EXPECT_EQ(bar.Panel(i)->Style(), psText);
  }

  TStatusBarControl six;
  // Six panels of width 77: Initialize sets only the first four and leaves the fifth and sixth as
  // they were added.
  for (int i = 0; i < 6; ++i) six.AddPanel()->SetWidth(77);
  TAppStatusBar::Initialize(&six);
  EXPECT_EQ(six.PanelCount(), 6);
  EXPECT_EQ(six.Panel(3)->Width(), 560);
  EXPECT_EQ(six.Panel(4)->Width(), 77);
  EXPECT_TRUE(six.Panel(5)->Fixed());
  // InitPanel on a panel past the fourth makes it flexible, with width 240 and minimum 120.
  TAppStatusBar::InitPanel(six.Panel(5));
  EXPECT_FALSE(six.Panel(5)->Fixed());
  EXPECT_EQ(six.Panel(5)->Width(), 240);
  EXPECT_EQ(six.Panel(5)->MinWidth(), 120);
}

TEST_F(AppStatusBarTest, FlexiblePanelsShareTheFreeSpaceButKeepTheirMinimum) {
  TStatusBarControl bar;
  TAppStatusBar::Initialize(&bar);
  bar.resize(1400, 24);
  // 1400 less the fixed 280 and 140 and three separators leaves 977, shared 200 : 560.
  EXPECT_EQ(Widths(bar), (std::vector<int>{280, 257, 140, 720}));
  bar.resize(800, 24);
  // 377 left: the first flexible panel would get 99 and takes its minimum 120; the other gets the rest.
  EXPECT_EQ(Widths(bar), (std::vector<int>{280, 120, 140, 257}));
  bar.resize(500, 24);
  // 500 leaves 77 free. The first flexible panel takes its minimum 120 and the second its minimum
  // 240, so the panels together are wider than the bar.
  EXPECT_EQ(Widths(bar), (std::vector<int>{280, 120, 140, 240}));
  bar.Panel(1)->SetVisible(false);
  bar.resize(1400, 24);
  // With panel 1 hidden only two separators remain, so 1400 - 280 - 140 - 2 = 978 go to the last
  // panel.
  EXPECT_EQ(Widths(bar), (std::vector<int>{280, 0, 140, 978}));
  EXPECT_EQ(bar.PanelAt(QPoint(10, 10)), bar.Panel(0));
  // Panel 0 covers x 0 to 279 and x 280 is the separator, so with panel 1 hidden, x 300 already
  // lies in panel 2.
  EXPECT_EQ(bar.PanelAt(QPoint(300, 10)), bar.Panel(2));
  EXPECT_EQ(bar.PanelAt(QPoint(1399, 10)), bar.Panel(3));
  EXPECT_EQ(bar.PanelAt(QPoint(280, 10)), nullptr);  // the separator

  // A container panel holds its control inside its place.
  TStatusBarPanel* extra = bar.AddPanel(psContainer);
  TAppStatusBar::InitPanel(extra);
  auto* notice = new QLabel(QStringLiteral("3 nowe wiadomości"));
  extra->SetControl(notice);
  // SetControl reparents the control to the bar and places it inside the panel's rectangle.
  EXPECT_EQ(notice->parentWidget(), &bar);
  EXPECT_TRUE(bar.PanelRect(extra).contains(notice->geometry()));
}

TEST_F(AppStatusBarTest, EachPanelShowsItsOwnHint) {
  TStatusBarControl bar;
  TAppStatusBar::Initialize(&bar);
  bar.resize(1400, 24);
  bar.show();
  TAppStatusBar::SetPanelHint(bar.Panel(0), QString());
  EXPECT_EQ(TAppStatusBarHints::Find(&bar), nullptr);  // an empty hint needs no hints component
  TAppStatusBar::SetPanelHint(bar.Panel(0), QStringLiteral("Zalogowany użytkownik"));
  TAppStatusBar::SetPanelHint(bar.Panel(2), QStringLiteral("Baza danych"));
  TAppStatusBarHints* hints = TAppStatusBarHints::Find(&bar);
  ASSERT_NE(hints, nullptr);
  EXPECT_EQ(hints->objectName(), QStringLiteral("AppStatusBarHints"));
  EXPECT_EQ(bar.findChildren<TAppStatusBarHints*>().size(), 1);

  EXPECT_EQ(hints->HintAt(QPoint(100, 10)), QStringLiteral("Zalogowany użytkownik"));
  // x 300 lies in panel 1, which has no hint.
  EXPECT_EQ(hints->HintAt(QPoint(300, 10)), QString());  // the neighbour has none
  EXPECT_EQ(hints->HintAt(bar.PanelRect(bar.Panel(2)).center()), QStringLiteral("Baza danych"));
  EXPECT_TRUE(ShowHintAt(bar, QPoint(100, 10)));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Zalogowany użytkownik"));
  // Without a hint of its own the panel shows the bar's hint.
  bar.setToolTip(QStringLiteral("Pasek stanu"));
  EXPECT_TRUE(ShowHintAt(bar, QPoint(300, 10)));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Pasek stanu"));

  // A hidden panel never shows its stored hint.
  bar.Panel(2)->SetVisible(false);
  EXPECT_EQ(hints->GetHint(bar.Panel(2)), QStringLiteral("Baza danych"));
  // Sampling every 20 pixels across the bar reaches each visible panel, and none of them returns
  // the hidden panel's stored hint.
  for (int x = 0; x < bar.width(); x += 20) EXPECT_NE(hints->HintAt(QPoint(x, 10)), QStringLiteral("Baza danych")) << x;

  // Moving the mouse remembers the panel under it; an empty hint removes the entry.
  QMouseEvent move(QEvent::MouseMove, QPointF(100, 10), QPointF(bar.mapToGlobal(QPoint(100, 10))), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &move);
  EXPECT_EQ(hints->LastPanel(), bar.Panel(0));
  TAppStatusBar::SetPanelHint(bar.Panel(0), QString());
  // Clearing the hint drops the stored entry, so GetHint returns an empty string.
  EXPECT_EQ(hints->GetHint(bar.Panel(0)), QString());
  TStatusBarPanel* gone = bar.Panel(3);
  TAppStatusBar::SetPanelHint(gone, QStringLiteral("Firma"));
  // The removed panel still has a hint entry; removing it must leave the bar with three panels.
  bar.RemovePanel(gone);
  EXPECT_EQ(bar.PanelCount(), 3);
}

}  // namespace
