/*
 * Tests the appearance settings. It covers how the stored mode is read and which colours each
 * appearance gives. It also covers the one-time Initialize that applies the stored mode, the font
 * and the Fusion style, and SetMode with its optional saving. Last come following the system
 * appearance and the listener list that is told of each change. The counter records calls to each
 * of its two member functions separately, so listeners on the same object can be told apart.
 */
#include "platform/uPlatformSettings.h"
#include "ui/uAppLabelCopy.h"
#include "uUiTestSupport.h"

#include <QApplication>
#include <QStyle>
#include <QToolTip>

namespace {

class TCounter {
public:
  void Changed() { ++Calls; }
  void Other() { ++OtherCalls; }
  int Calls = 0;
  int OtherCalls = 0;
};

class AppThemeTest : public TUiTest {
protected:
  static void Store(const QVariant& AValue) { StoreRaw(QStringLiteral("TrybWygladu"), AValue); }
};

TEST_F(AppThemeTest, StoredModeReadsMissingWrongAndOutOfRangeValuesAsSystem) {
  struct TCase {
    QVariant Stored;
    TAppThemeMode Mode;
  };
  // Only the integers 0, 1 and 2 map to a mode. Out-of-range values, text, lists and a missing
  // value all read as system.
  const TCase cases[] = {{QVariant(), tmSystem},  {0, tmSystem}, {1, tmLight},
                         {2, tmDark},             {3, tmSystem}, {-1, tmSystem},
                         {QStringLiteral("Ciemny"), tmSystem}, {QStringList{"2", "1"}, tmSystem}};
  for (const TCase& c : cases) {
    // The store is cleared for each case so a value left from the previous case cannot be read.
    // The invalid QVariant case stores nothing at all.
    RawSettings()->clear();
    if (c.Stored.isValid()) Store(c.Stored);
    EXPECT_EQ(TAppTheme::StoredMode(), c.Mode) << c.Stored.toString().toStdString();
  }
}

TEST_F(AppThemeTest, ColoursFollowTheAppearance) {
  struct TCase {
    QColor (*Colour)();
    QColor Light, Dark;
  };
  const TCase cases[] = {
      {&TAppTheme::ErrorColor, QColor(209, 28, 28), QColor(255, 107, 107)},
      {&TAppTheme::SuccessColor, QColor(3, 156, 35), QColor(108, 203, 95)},
      {&TAppTheme::WarningColor, QColor(138, 83, 0), QColor(252, 225, 0)},
      {&TAppTheme::TextColor, QColor(32, 32, 32), QColor(230, 230, 230)},
      {&TAppTheme::HintTextColor, TAppTheme::LightPalette().color(QPalette::ToolTipText), QColor(242, 242, 242)},
      {&TAppTheme::HintBackgroundColor, TAppTheme::LightPalette().color(QPalette::ToolTipBase), QColor(56, 56, 56)},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Colour(), c.Light);  // before any set-up: light
  // With false, SetMode applies the mode without saving it. The tooltip palette is switched along
  // with the application palette.
  TAppTheme::SetMode(tmDark, false);
  for (const TCase& c : cases) EXPECT_EQ(c.Colour(), c.Dark);
  EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(56, 56, 56));
}

TEST_F(AppThemeTest, InitializeAppliesTheStoredModeOnceOnFusion) {
  Store(2);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
  // A widget made before Initialize still gets the new font, so Initialize reaches existing
  // widgets as well as later ones.
  QWidget early;  // made before the set-up, as a window whose constructor runs it
  TAppTheme::Initialize();
  EXPECT_EQ(early.font().family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(TAppTheme::Mode(), tmDark);
  EXPECT_TRUE(TAppTheme::IsDark());
  EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), TAppTheme::DarkPalette().color(QPalette::Window));
  EXPECT_EQ(QApplication::font().family(), QStringLiteral("Liberation Sans"));
  // Whatever font the application had before, Initialize sets this family at 9 points.
  EXPECT_EQ(QApplication::font().pointSizeF(), 9.0);
  // Later calls neither read the store again nor make a second label-copy object or hook.
  Store(1);
  TAppTheme::Initialize();
  TAppTheme::Initialize();
  EXPECT_EQ(TAppTheme::Mode(), tmDark);
  EXPECT_EQ(qApp->findChildren<TAppLabelCopyEvents*>().size(), 1);
  EXPECT_TRUE(TAppScale::HookInstalled());
  TAppTheme::SetMode(tmLight, false);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), TAppTheme::LightPalette().color(QPalette::Window));
}

TEST_F(AppThemeTest, SetModeAppliesOrNotifiesOnlyWhatChanged) {
  TAppTheme::Initialize();
  TCounter counter;
  TAppTheme::AddListener(&counter, &TCounter::Changed);
  // System and light: choosing light changes nothing visible, yet listeners hear of the new mode.
  TAppTheme::SetMode(tmLight, false);
  EXPECT_FALSE(TAppTheme::IsDark());
  EXPECT_EQ(counter.Calls, 1);
  // The same mode again: nothing applied or notified, but the value is still written.
  TAppTheme::SetMode(tmLight, true);
  EXPECT_EQ(counter.Calls, 1);
  // Saving writes the integer the mode maps to: 1 for light, and 2 for dark below.
  EXPECT_EQ(TPlatformSettings().ReadInteger(QStringLiteral("TrybWygladu")), 1);
  TAppTheme::SetMode(tmDark, true);
  EXPECT_TRUE(TAppTheme::IsDark());
  EXPECT_EQ(counter.Calls, 2);
  EXPECT_EQ(TPlatformSettings().ReadInteger(QStringLiteral("TrybWygladu")), 2);
  TAppTheme::RemoveListener(&counter, &TCounter::Changed);
}

TEST_F(AppThemeTest, SystemChangeIsFollowedOnlyInSystemMode) {
  TAppTheme::Initialize();
  TCounter counter;
  TAppTheme::AddListener(&counter, &TCounter::Changed);
  SystemDark = true;
  // With the mode still system, a dark system appearance switches the palette and notifies once.
  TAppTheme::SystemAppearanceChanged();
  EXPECT_TRUE(TAppTheme::IsDark());
  EXPECT_EQ(QApplication::palette().color(QPalette::Base), TAppTheme::DarkPalette().color(QPalette::Base));
  EXPECT_EQ(counter.Calls, 1);
  TAppTheme::SystemAppearanceChanged();  // no change: nothing
  EXPECT_EQ(counter.Calls, 1);

  // Once light is chosen explicitly, system changes in either direction are ignored and notify no
  // one.
  TAppTheme::SetMode(tmLight, false);
  EXPECT_EQ(counter.Calls, 2);
  SystemDark = false;
  TAppTheme::SystemAppearanceChanged();
  SystemDark = true;
  TAppTheme::SystemAppearanceChanged();
  EXPECT_FALSE(TAppTheme::IsDark());
  EXPECT_EQ(counter.Calls, 2);
  TAppTheme::RemoveListener(&counter, &TCounter::Changed);
}

TEST_F(AppThemeTest, ListenersAreKeptOnceInOrderAndMayLeaveDuringANotice) {
  TCounter a, b;
  std::vector<int> order;
  struct TSelfRemover {
    std::vector<int>* Order;
    void Changed() {
      Order->push_back(3);
      TAppTheme::RemoveListener(this, &TSelfRemover::Changed);
    }
  } remover{&order};
  TAppTheme::AddListener(&a, &TCounter::Changed);
  TAppTheme::AddListener(&a, &TCounter::Changed);
  TAppTheme::AddListener(&a, &TCounter::Other);
  TAppTheme::AddListener(&remover, &TSelfRemover::Changed);
  TAppTheme::AddListener(&b, &TCounter::Changed);
  // Calls with a null object or a null method are ignored, and so is the second registration of
  // a.Changed. a.Other counts as its own entry, which gives four.
  TAppTheme::AddListener<TCounter>(nullptr, &TCounter::Changed);
  TAppTheme::AddListener<TCounter>(&b, nullptr);
  EXPECT_EQ(TAppTheme::ListenerCount(), 4);
  // The remover takes itself out during this notice, and the listener after it, b, still gets the
  // call.
  TAppTheme::SetMode(tmDark, false);
  EXPECT_EQ(a.Calls, 1);
  EXPECT_EQ(a.OtherCalls, 1);
  EXPECT_EQ(b.Calls, 1);
  EXPECT_EQ(order, std::vector<int>{3});
  EXPECT_EQ(TAppTheme::ListenerCount(), 3);
  // Removing one method of a leaves its other method registered.
  TAppTheme::RemoveListener(&a, &TCounter::Changed);
  TAppTheme::SetMode(tmLight, false);
  EXPECT_EQ(a.Calls, 1);
  EXPECT_EQ(a.OtherCalls, 2);
  EXPECT_EQ(b.Calls, 2);
}

TEST_F(AppThemeTest, ModeNamesInModeOrder) {
  QStringList names{QStringLiteral("stare")};
  // FillModes replaces the list's old content with one name per mode, in the order of the stored
  // values 0, 1 and 2.
  TAppTheme::FillModes(names);
  EXPECT_EQ(names, (QStringList{QStringLiteral("Jak Windows"), QStringLiteral("Jasny"), QStringLiteral("Ciemny")}));
}

}  // namespace
