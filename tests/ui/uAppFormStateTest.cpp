/*
 * Tests window placement kept by TAppFormState and TAppWindowState. The fixture installs monitor
 * and modifier-key queries that read its own fields, so each test decides the monitor layout and
 * the held keys. A window's bounds, scale, centre and maximized flag are written under a key named
 * after its class when it is hidden or destroyed while shown. They are read back when the next
 * window of that class is shown. The tests also cover the splitter position, the eligibility rules
 * and the plain value routines.
 */
#include "platform/uPlatformSettings.h"
#include "ui/uAppDialog.h"
#include "ui/uAppFormState.h"
#include "uUiFormTestSupport.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QSplitter>
#include <QWidget>

// Plain top-level window whose built size of 600 by 400 is what remains whenever no stored
// placement is applied.
class TfrmPlacement : public QWidget {
  Q_OBJECT
public:
  TfrmPlacement() { resize(600, 400); }
};

// The margins are zero so the splitter fills the window. Right gets a minimum of 200 and stretch
// 1, so extra width goes to it and a restored split must leave it room.
class TfrmSplit : public QWidget {
  Q_OBJECT
public:
  TfrmSplit() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Horizontal, this);
    Left = new QWidget(Splitter);
    Right = new QWidget(Splitter);
    Right->setMinimumWidth(200);
    QSizePolicy client = Right->sizePolicy();
    client.setHorizontalStretch(1);
    Right->setSizePolicy(client);
    Splitter->addWidget(Left);
    Splitter->addWidget(Right);
    layout->addWidget(Splitter);
    resize(1000, 500);
  }
  QSplitter* Splitter;
  QWidget* Left;
  QWidget* Right;
};

namespace {

// The primary monitor's work area is 40 pixels shorter than its screen. The second monitor lies to
// its right, with a work area equal to its screen.
const TAppMonitor KPrimary{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};
const TAppMonitor KSecond{QRect(1920, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};

class AppFormStateTest : public TUiFormTest {
protected:
  void SetUp() override {
    TUiFormTest::SetUp();
    TAppWindowState::Initialize();
    Monitors = {KPrimary};
    // The lambdas capture this and read Monitors and Keys at call time, so a test can change
    // either between two windows.
    TAppFormState::SetMonitorQuery([this] { return Monitors; });
    TAppWindowState::SetModifierQuery([this] { return Keys; });
  }
  void TearDown() override {
    // Both queries are cleared before Finalize, so no lambda outlives the fixture whose fields it
    // reads.
    TAppFormState::SetMonitorQuery({});
    TAppWindowState::SetModifierQuery({});
    TAppWindowState::Finalize();
    TUiFormTest::TearDown();
  }
  // The settings key under which TfrmPlacement stores its placement. Stored answers -1 when a
  // value is missing.
  static QString Key() { return QStringLiteral("Okna\\") + TAppFormState::ProgramName() + QStringLiteral("\\TfrmPlacement"); }
  static int Stored(const QString& AName) { return TAppFormState::ReadInteger(Key(), AName, -1); }

  std::vector<TAppMonitor> Monitors;
  Qt::KeyboardModifiers Keys = Qt::NoModifier;
};

TEST_F(AppFormStateTest, PlacementSurvivesTheSameAndAnotherScale) {
  TAppScale::SetScale(125, false);
  QRect saved;  // window bounds, frame included
  {
    TfrmPlacement form;
    form.show();
    // setGeometry sets the client rectangle, while saved takes the frame rectangle, which is what
    // the stored values describe.
    form.setGeometry(300, 200, 1000, 625);
    saved = form.frameGeometry();
    form.hide();
  }
  EXPECT_EQ(Key(), QStringLiteral("Okna\\test_ui\\TfrmPlacement"));
  // Logical sizes are pixel sizes scaled back to 100 %. For example, a frame 1010 wide at 125 %
  // stores MulDiv(1010, 100, 125) = 808. The Px values keep the raw pixels.
  EXPECT_EQ(Stored(QStringLiteral("Szerokosc")), TAppScale::MulDiv(saved.width(), 100, 125));
  EXPECT_EQ(Stored(QStringLiteral("Wysokosc")), TAppScale::MulDiv(saved.height(), 100, 125));
  EXPECT_EQ(Stored(QStringLiteral("SzerokoscPx")), saved.width());
  EXPECT_EQ(Stored(QStringLiteral("WysokoscPx")), saved.height());
  EXPECT_EQ(Stored(QStringLiteral("Skala")), 125);
  // The centre uses integer halving: left 300 with width 1010 gives 805.
  EXPECT_EQ(Stored(QStringLiteral("SrodekX")), saved.left() + saved.width() / 2);
  EXPECT_EQ(Stored(QStringLiteral("SrodekY")), saved.top() + saved.height() / 2);
  EXPECT_EQ(Stored(QStringLiteral("Zmaksymalizowane")), 0);
  {
    TfrmPlacement again;
    again.show();
    // At the same scale, both the frame and the client rectangle come back exactly.
    EXPECT_EQ(again.frameGeometry(), saved);
    EXPECT_EQ(again.geometry(), QRect(300, 200, 1000, 625));
  }  // destroyed while shown: saved again, at its own scale
  EXPECT_EQ(Stored(QStringLiteral("Szerokosc")), TAppScale::MulDiv(saved.width(), 100, 125));
  EXPECT_EQ(Stored(QStringLiteral("Skala")), 125);
  // At 100 % the logical size is used as it stands, centred on the stored centre: left is SrodekX
  // minus w/2.
  TAppScale::SetScale(100, false);
  TfrmPlacement smaller;
  smaller.show();
  const int w = Stored(QStringLiteral("Szerokosc")), h = Stored(QStringLiteral("Wysokosc"));
  EXPECT_EQ(smaller.frameGeometry(),
            QRect(Stored(QStringLiteral("SrodekX")) - w / 2, Stored(QStringLiteral("SrodekY")) - h / 2, w, h));
}

TEST_F(AppFormStateTest, PlacementIsCheckedAgainstTheMonitors) {
  Monitors = {KPrimary, KSecond};
  QRect saved;
  {
    TfrmPlacement form;
    form.show();
    // A left edge at 2500 puts the window on the second monitor.
    form.setGeometry(2500, 100, 700, 500);
    saved = form.frameGeometry();
    form.hide();
  }
  {
    TfrmPlacement two;
    two.show();
    EXPECT_EQ(two.frameGeometry(), saved);
  }
  // The second monitor is gone: the window keeps the placement it was built with.
  Monitors = {KPrimary};
  TfrmPlacement one;
  // The built size is taken before showing. Once the second monitor is gone the stored rectangle
  // lies off screen, so it is ignored, and the window keeps this size with its right edge under
  // 1920.
  const QSize built = one.size();
  one.show();
  EXPECT_LT(one.geometry().right(), 1920);
  EXPECT_EQ(one.size(), built);

  // Too wide for the work area: cut to it and moved inside.
  for (const auto& [name, value] : std::vector<std::pair<QString, int>>{
           {QStringLiteral("SzerokoscPx"), 3000}, {QStringLiteral("WysokoscPx"), 500}, {QStringLiteral("Szerokosc"), 3000},
           {QStringLiteral("Wysokosc"), 500}, {QStringLiteral("Skala"), 100}, {QStringLiteral("SrodekX"), 1800},
           {QStringLiteral("SrodekY"), 1000}})
    TAppFormState::WriteInteger(Key(), name, value);
  TfrmPlacement wide;
  wide.show();
  // The stored 3000 by 500 is cut to the 1920 work-area width. A centre y of 1000 would put the
  // bottom at 1250, past 1040, so the window is moved up to top 540 and left 0.
  EXPECT_EQ(wide.frameGeometry(), QRect(0, 540, 1920, 500));

  // Sizes under 100 are not used.
  TAppFormState::WriteInteger(Key(), QStringLiteral("Wysokosc"), 99);
  QRect bounds;
  bool maximized = true;
  // maximized starts true, so the false read afterwards shows that LoadPlacement clears it even
  // when it refuses the placement.
  EXPECT_FALSE(TAppFormState::LoadPlacement(&wide, Key(), bounds, maximized));
  EXPECT_FALSE(maximized);
}

TEST_F(AppFormStateTest, MaximizedWindowReopensMaximizedOverItsNormalBounds) {
  QRect normal;
  {
    TfrmPlacement form;
    form.show();
    form.setGeometry(100, 100, 640, 480);
    normal = form.frameGeometry();
    form.showMaximized();
    form.hide();
  }
  // The flag records maximized, while the stored pixel width is still the normal width from before
  // maximizing.
  EXPECT_EQ(Stored(QStringLiteral("Zmaksymalizowane")), 1);
  EXPECT_EQ(Stored(QStringLiteral("SzerokoscPx")), normal.width());
  TfrmPlacement again;
  again.show();
  EXPECT_TRUE(again.isMaximized());
  // The window reopens maximized, with the stored normal bounds kept underneath as its normal
  // geometry.
  EXPECT_EQ(again.normalGeometry(), QRect(100, 100, 640, 480));
}

TEST_F(AppFormStateTest, CtrlShiftSkipsTheStoredPlacementButSavesTheCurrent) {
  TAppFormState::WriteInteger(Key(), QStringLiteral("SrodekX"), 500);
  TAppFormState::WriteInteger(Key(), QStringLiteral("SrodekY"), 500);
  TAppFormState::WriteInteger(Key(), QStringLiteral("Szerokosc"), 400);
  TAppFormState::WriteInteger(Key(), QStringLiteral("Wysokosc"), 300);
  // With Ctrl and Shift held, the stored 400 by 300 is skipped and the built size stays. The
  // marker is still set to Restored, so hiding saves the current bounds over the stored ones.
  Keys = Qt::ControlModifier | Qt::ShiftModifier;
  TfrmPlacement form;
  form.show();
  EXPECT_EQ(form.size(), QSize(600, 400));
  ASSERT_NE(TAppWindowStateMarker::Find(&form), nullptr);
  EXPECT_TRUE(TAppWindowStateMarker::Find(&form)->Restored);
  form.hide();
  EXPECT_EQ(Stored(QStringLiteral("Szerokosc")), form.frameGeometry().width());

  // Only Ctrl: the placement is used.
  Keys = Qt::ControlModifier;
  TfrmPlacement other;
  other.show();
  EXPECT_EQ(other.size(), QSize(600, 400));
  // The placement applied here is the one form saved on hiding, so other gets form's size and
  // centre.
  EXPECT_EQ(other.geometry().center(), form.geometry().center());
}

TEST_F(AppFormStateTest, MessageDialogFixedAndDockedWindowsTakeNoPart) {
  TfrmAppDialog dialog;
  // A message dialog, a window set to one fixed size, a window with a parent and a window marked
  // Skipped are all refused. A top-level window and a dialog owned by one are accepted.
  EXPECT_FALSE(TAppWindowState::IsEligible(&dialog));
  TfrmPlacement fixed;
  fixed.setFixedSize(300, 200);
  EXPECT_FALSE(TAppWindowState::IsEligible(&fixed));
  TfrmPlacement host;
  auto* docked = new TfrmPlacement;
  docked->setParent(&host);
  EXPECT_FALSE(TAppWindowState::IsEligible(docked));
  TfrmPlacement skipped;
  TAppWindowStateMarker::Ensure(&skipped)->Skipped = true;
  EXPECT_FALSE(TAppWindowState::IsEligible(&skipped));
  skipped.show();
  skipped.hide();
  // Showing and hiding the skipped window wrote nothing, so its key does not exist.
  EXPECT_FALSE(TAppFormState::KeyExists(Key()));
  EXPECT_TRUE(TAppWindowState::IsEligible(&host));
  QDialog owned(&host);
  EXPECT_TRUE(TAppWindowState::IsEligible(&owned));
}

TEST_F(AppFormStateTest, SplitterComesBackAndLeavesTheOtherSideItsMinimum) {
  const QString key = QStringLiteral("Okna\\") + TAppFormState::ProgramName() + QStringLiteral("\\TfrmSplit");
  {
    TfrmSplit form;
    form.show();
    form.Splitter->setSizes({300, 600});
    form.hide();
  }
  // Only the first pane's width is stored, under Rozdzielacz1.
  EXPECT_EQ(TAppFormState::ReadInteger(key, QStringLiteral("Rozdzielacz1"), -1), 300);
  {
    TfrmSplit again;
    again.show();
    EXPECT_EQ(again.Splitter->sizes().value(0), 300);
  }
  // A stored 5000 is too wide: the first pane gets the space left over after Right's 200 minimum
  // and 60 more, so the right pane keeps at least 260.
  TAppFormState::WriteInteger(key, QStringLiteral("Rozdzielacz1"), 5000);
  TfrmSplit wide;
  wide.show();
  const int space = wide.Splitter->width() - wide.Splitter->handleWidth();
  EXPECT_EQ(wide.Splitter->sizes().value(0), space - 200 - 60);
  EXPECT_GE(wide.Right->width(), 260);
}

TEST_F(AppFormStateTest, ValueRoutinesAnswerTheDefaultWhenMissing) {
  // KeyPath places a relative key under a fixed Software root.
  EXPECT_EQ(TAppFormState::KeyPath(QStringLiteral("Okna\\X")), QStringLiteral("Software\\QEL Software\\Okna\\X"));
  EXPECT_EQ(TAppFormState::ReadInteger(QStringLiteral("Brak"), QStringLiteral("A"), 7), 7);
  EXPECT_EQ(TAppFormState::ReadString(QStringLiteral("Brak"), QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("x"));
  ASSERT_TRUE(TAppFormState::WriteString(QStringLiteral("Klucz\\Pod"), QStringLiteral("A"), QStringLiteral("ą")));
  TAppFormState::WriteInteger(QStringLiteral("Klucz\\Pod"), QStringLiteral("B"), 5);
  EXPECT_EQ(TAppFormState::ReadString(QStringLiteral("Klucz\\Pod"), QStringLiteral("A"), {}), QStringLiteral("ą"));
  // A value written as a string reads as the integer default.
  EXPECT_EQ(TAppFormState::ReadInteger(QStringLiteral("Klucz\\Pod"), QStringLiteral("A"), -1), -1);
  EXPECT_TRUE(TAppFormState::KeyExists(QStringLiteral("Klucz\\Pod")));
  TAppFormState::DeleteKey(QStringLiteral("Klucz\\Pod"));
  EXPECT_FALSE(TAppFormState::KeyExists(QStringLiteral("Klucz\\Pod")));
  // After DeleteKey, values that were under the key read as the default.
  EXPECT_EQ(TAppFormState::ReadInteger(QStringLiteral("Klucz\\Pod"), QStringLiteral("B"), 0), 0);
}

}  // namespace

#include "uAppFormStateTest.moc"
