// On an 800 x 600 screen: content larger than the work area.
#include "ui/uAppCodeForm.h"
#include "ui/uAppFormFit.h"
#include "uUiFormTestSupport.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

class AppFormFitSmallTest : public TUiFormTest {
protected:
  // Five fields side by side make the content wider than the 800-pixel work area.
  void SetUp() override {
    TUiFormTest::SetUp();
    Form = std::make_unique<TAppCodeForm>(nullptr, QStringLiteral("Test"), QString());
    TAppLayoutGroup* row = Form->AddPanel(Form->Body(), ldHorizontal);
    for (int i = 0; i < 5; ++i) Form->AddText(row, QStringLiteral("Pole:"), 0, 200);
    TAppGridView* view = nullptr;
    Form->AddGrid(Form->Body(), view, 900);
  }
  void TearDown() override {
    Form.reset();
    TUiFormTest::TearDown();
  }
  std::unique_ptr<TAppCodeForm> Form;
};

TEST_F(AppFormFitSmallTest, ContentBeyondTheWorkAreaGetsTheWorkArea) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The size checks below compare with exactly 800 by 600, so the test stops here on any other
  // screen.
  ASSERT_EQ(area.size(), QSize(800, 600));
  Form->resize(300, 200);
  // At 700,500 a 300 by 200 window already overhangs the bottom-right corner, so the containment
  // check shows that showing pulled it back inside.
  Form->move(700, 500);
  Form->show();
  EXPECT_EQ(Form->frameGeometry().size(), area.size());
  EXPECT_TRUE(area.contains(Form->frameGeometry()));
  EXPECT_TRUE(TAppFormFit::IsSizable(Form.get()));
  // The limit for dragging never exceeds the work area.
  EXPECT_LE(Form->minimumWidth(), area.width());
  EXPECT_LE(Form->minimumHeight(), area.height());
  // The marker still records the real content width, above 800, while the widget minimum was
  // capped at the work area.
  EXPECT_GT(TAppFormFitMarker::Find(Form.get())->MinClientWidth, area.width());
}

TEST_F(AppFormFitSmallTest, FitToContentStopsAtTheWorkArea) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  Form->resize(300, 200);
  Form->move(650, 450);
  EXPECT_TRUE(Form->FitToContent());
  EXPECT_EQ(Form->frameGeometry().size(), area.size());
  EXPECT_TRUE(area.contains(Form->frameGeometry()));
  // A second call returns false because the window already has the whole work area and has nothing
  // left to grow.
  EXPECT_FALSE(Form->FitToContent());
}

}  // namespace
