/*
 * Tests the window-scaling helper. Covered are its rounding arithmetic, the default percent picked
 * from monitor size, reading the stored setting, one-time initialization, rescaling forms up and
 * back, keeping shown forms on screen, the show hook and the list of offered percents. TSampleForm
 * supplies known fonts, widths, margins and spacing, so each scaled value can be checked exactly.
 * Tests store the setting through RawSettings and read it back through TAppScale.
 */
#include "platform/uPlatformSettings.h"
#include "uUiTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <climits>

namespace {

// A small window: a fixed-width button, a title with its own font, a layout with set margins.
class TSampleForm : public QWidget {
public:
  TSampleForm() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    Title = new QLabel(QStringLiteral("Nagłówek"), this);
    QFont f = Title->font();
    f.setPointSizeF(14);
    Title->setFont(f);
    Button = new QPushButton(QStringLiteral("Zapisz"), this);
    Button->setFixedWidth(110);
    Button->setIconSize(QSize(16, 16));
    layout->addWidget(Title);
    layout->addWidget(Button);
    resize(400, 200);
  }
  QLabel* Title;
  QPushButton* Button;
};

class AppScaleTest : public TUiTest {
protected:
  // Writes the stored scale setting directly under its key, bypassing TAppScale.
  static void Store(const QVariant& AValue) { StoreRaw(QStringLiteral("SkalaOkien"), AValue); }
};

TEST_F(AppScaleTest, MulDivRoundsHalvesAwayFromZeroWithoutOverflow) {
  struct TCase {
    int A, B, C, Result;
  };
  // A times B divided by C, halves rounded away from zero: 7*3/2 = 10.5 gives 11, 5/2 = 2.5 gives
  // 3, -5/3 gives -2; INT_MAX*2/2 stays INT_MAX, so the product must not overflow; a zero divisor
  // is expected to return -1.
  const TCase cases[] = {{7, 3, 2, 11},  {-7, 3, 2, -11}, {5, 1, 2, 3},          {-5, 1, 2, -3},
                         {4, 1, 3, 1},   {5, -1, 3, -2},  {INT_MAX, 2, 2, INT_MAX}, {1920, 96, 120, 1536},
                         {1, 1, 0, -1}};
  for (const TCase& c : cases) EXPECT_EQ(TAppScale::MulDiv(c.A, c.B, c.C), c.Result) << c.A << "*" << c.B << "/" << c.C;
}

TEST_F(AppScaleTest, MonitorDefaultFollowsTheLogicalSize) {
  struct TCase {
    int Width, Height, Ppi, Scale;
  };
  // 3840 at 144 ppi is expected to match 2560 at 96 ppi (150), and 1920 at 120 ppi to give 100, so
  // size is reduced to 96 ppi; a ppi of 0 behaves like 96. The widths put 125 from 1800 (1799
  // gives 100) up to at least 2400, and 150 at 2560.
  const TCase cases[] = {{1920, 1080, 96, 125}, {2560, 1440, 96, 150}, {1366, 768, 96, 100},
                         {3840, 2160, 144, 150}, {1920, 1080, 120, 100}, {2400, 1349, 96, 125},
                         {1800, 1050, 96, 125}, {1799, 1200, 96, 100}, {1920, 1080, 0, 125}};
  for (const TCase& c : cases)
    EXPECT_EQ(TAppScale::MonitorDefault(c.Width, c.Height, c.Ppi), c.Scale) << c.Width << "x" << c.Height << "@" << c.Ppi;
  // The test screen is 1920 x 1080 at 96 dpi.
  EXPECT_EQ(TAppScale::PrimaryMonitorDefault(), 125);
}

TEST_F(AppScaleTest, StoredScaleReadsMissingAsTheMonitorAndUnreadableAs100) {
  struct TCase {
    QVariant Stored;
    int Scale;
  };
  // A missing value gives the monitor default, 125 on the test screen; a value not in the offered
  // list, negative, text with a percent sign or a list all read as 100.
  const TCase cases[] = {{QVariant(), 125}, {150, 150}, {100, 100}, {130, 100},
                         {-125, 100},       {QStringLiteral("150%"), 100}, {QStringList{"1", "5"}, 100}};
  for (const TCase& c : cases) {
    // Each case starts from empty settings so an earlier case's value cannot leak in.
    RawSettings()->clear();
    if (c.Stored.isValid()) Store(c.Stored);
    EXPECT_EQ(TAppScale::StoredScale(), c.Scale) << c.Stored.toString().toStdString();
  }
}

TEST_F(AppScaleTest, InitializeLoadsOnceAndInstallsTheHookOnce) {
  Store(150);
  TAppScale::Initialize();
  EXPECT_EQ(TAppScale::Current(), 150);
  EXPECT_TRUE(TAppScale::HookInstalled());
  // The new stored value must be ignored, and no second hook object may be added to the
  // application.
  Store(100);
  const auto objects = qApp->children().size();
  TAppScale::Initialize();
  EXPECT_EQ(TAppScale::Current(), 150);
  EXPECT_EQ(qApp->children().size(), objects);
}

TEST_F(AppScaleTest, ScaleFormMultipliesFontsSizesAndMarginsAndGoesBack) {
  // The false argument leaves the setting unstored.
  TAppScale::SetScale(150, false);
  TSampleForm form;
  const double baseFont = form.font().pointSizeF();
  // At 150: title 14 becomes 21, button 110 becomes 165, icon 16 becomes 24, margins 10 become 15,
  // spacing 8 becomes 12, size 400 by 200 becomes 600 by 300.
  TAppScale::ScaleForm(&form);
  EXPECT_EQ(TAppScale::FormScale(form.Button), 150);
  EXPECT_DOUBLE_EQ(form.font().pointSizeF(), baseFont * 1.5);
  EXPECT_DOUBLE_EQ(form.Title->font().pointSizeF(), 21.0);
  EXPECT_EQ(form.Button->width(), 165);
  EXPECT_EQ(form.Button->iconSize(), QSize(24, 24));
  EXPECT_EQ(form.layout()->contentsMargins(), QMargins(15, 15, 15, 15));
  EXPECT_EQ(form.layout()->spacing(), 12);
  EXPECT_EQ(form.size(), QSize(600, 300));
  // A second call at the same scale changes nothing.
  TAppScale::ScaleForm(&form);
  EXPECT_EQ(form.Button->width(), 165);

  // Returning to 100 restores the original values, so the form's marker remembers the scale it was
  // scaled at.
  TAppScale::SetScale(100, false);
  EXPECT_EQ(TAppScale::FormScale(&form), 100);
  EXPECT_DOUBLE_EQ(form.font().pointSizeF(), baseFont);
  EXPECT_DOUBLE_EQ(form.Title->font().pointSizeF(), 14.0);
  EXPECT_EQ(form.Button->width(), 110);
  EXPECT_EQ(form.layout()->contentsMargins(), QMargins(10, 10, 10, 10));
}

TEST_F(AppScaleTest, SetScaleStoresTheReplacedValueAndRescalesMarkedFormsOnly) {
  TAppScale::SetScale(125, false);
  TSampleForm marked, unmarked, excluded;
  TAppScale::ScaleForm(&marked);
  TAppScale::ScaleForm(&excluded);
  // Marking a form excluded after scaling keeps it at 125 when the scale changes.
  new TAppScaleExcludeMarker(&excluded);
  std::vector<int> saved;
  TAppScale::OnScaleSaved = [&saved](int APercent) { saved.push_back(APercent); };
  // 175 is not an offered percent and is replaced by 100; the replacement is what is applied,
  // stored and reported.
  TAppScale::SetScale(175, true);
  EXPECT_EQ(TAppScale::Current(), 100);
  EXPECT_EQ(TPlatformSettings().ReadInteger(QStringLiteral("SkalaOkien")), 100);
  EXPECT_EQ(saved, std::vector<int>{100});
  EXPECT_EQ(TAppScale::FormScale(&marked), 100);
  EXPECT_EQ(marked.Button->width(), 110);
  // A form never passed to ScaleForm has no marker and is left alone.
  EXPECT_EQ(TAppScale::Marker(&unmarked), nullptr);
  EXPECT_EQ(unmarked.Button->width(), 110);
  EXPECT_EQ(TAppScale::FormScale(&excluded), 125);
}

TEST_F(AppScaleTest, VisibleFormKeepsItsCentreInsideTheWorkArea) {
  TAppScale::Initialize();
  TAppScale::SetScale(100, false);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TSampleForm middle, edge, hidden;
  for (TSampleForm* f : {&middle, &edge}) f->show();
  // Middle is centred; edge sits near the bottom-right corner, so growing from 400 by 200 to 600
  // by 300 would push it out of the work area.
  middle.move(area.center() - QPoint(200, 100));
  edge.move(area.right() - 420, area.bottom() - 210);
  hidden.move(30, 40);
  const QPoint centre = middle.frameGeometry().center();
  TAppScale::ScaleForm(&hidden);
  TAppScale::SetScale(150, false);
  EXPECT_EQ(middle.size(), QSize(600, 300));
  // Growing about its centre moves the centre by at most 2 pixels of rounding.
  EXPECT_LE((middle.frameGeometry().center() - centre).manhattanLength(), 2);
  EXPECT_TRUE(area.contains(edge.frameGeometry())) << edge.frameGeometry().x() << "," << edge.frameGeometry().y();
  // The edge form is shifted back so its right edge meets the work area's.
  EXPECT_EQ(edge.frameGeometry().right(), area.right());
  EXPECT_EQ(TAppScale::FormScale(&hidden), 150);
  // A hidden form is rescaled but not moved.
  EXPECT_EQ(hidden.pos(), QPoint(30, 40));
}

TEST_F(AppScaleTest, ShowHookPreparesEveryShowingButScalesOnce) {
  TAppScale::Initialize();  // 125 on the test screen
  std::vector<QString> steps;
  TAppScale::OnFormPrepare = [&steps](QWidget* AForm) { steps.push_back(QStringLiteral("prepare ") + AForm->objectName()); };
  TAppScale::OnFormScaled = [&steps](QWidget* AForm) {
    steps.push_back(QStringLiteral("scaled %1 %2").arg(AForm->objectName()).arg(TAppScale::FormScale(AForm)));
  };
  TSampleForm form;
  form.setObjectName(QStringLiteral("frmSample"));
  form.show();
  // At 125, 110 * 1.25 = 137.5 rounds to 138.
  EXPECT_EQ(form.Button->width(), 138);
  form.hide();
  form.show();
  // Showing again does not scale twice, although both callbacks run on every showing, as the
  // recorded steps show.
  EXPECT_EQ(form.Button->width(), 138);
  EXPECT_EQ(steps, (std::vector<QString>{QStringLiteral("prepare frmSample"), QStringLiteral("scaled frmSample 125"),
                                         QStringLiteral("prepare frmSample"), QStringLiteral("scaled frmSample 125")}));
  // Children and popups are not forms.
  auto* child = new QWidget(&form);
  child->show();
  EXPECT_EQ(TAppScale::Marker(child), nullptr);
  // A child widget is not treated as a form and gets no marker.
  EXPECT_FALSE(TAppScale::IsTopLevelForm(child));
  QWidget tip(nullptr, Qt::ToolTip);
  EXPECT_FALSE(TAppScale::IsTopLevelForm(&tip));

  // A failing preparation does not stop the showing.
  TAppScale::OnFormPrepare = [](QWidget*) { throw std::runtime_error("grid"); };
  TSampleForm other;
  other.show();
  EXPECT_TRUE(other.isVisible());
  EXPECT_EQ(TAppScale::FormScale(&other), 125);
}

TEST_F(AppScaleTest, ScaleTextsAndIndexes) {
  QStringList list{QStringLiteral("x")};
  // FillScales replaces the list's previous contents with the offered percents.
  TAppScale::FillScales(list);
  EXPECT_EQ(list, (QStringList{QStringLiteral("100%"), QStringLiteral("125%"), QStringLiteral("150%")}));
  EXPECT_EQ(TAppScale::ScaleText(125), QStringLiteral("125%"));
  const int percents[] = {100, 125, 150, 175, 0};
  // -1 marks a percent not offered; IsValidScale agrees with IndexOfScale for each case.
  const int indexes[] = {0, 1, 2, -1, -1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(TAppScale::IndexOfScale(percents[i]), indexes[i]);
    EXPECT_EQ(TAppScale::IsValidScale(percents[i]), indexes[i] >= 0);
  }
}

}  // namespace
