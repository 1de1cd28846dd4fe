/*
 * Checks that the application set-up attaches its global parts only once, however often it runs,
 * and that each window is prepared only once, at its first showing. The sample form holds one grid
 * so the grid steps of that preparation have something to act on. Count looks only at objects
 * parented directly to the application.
 */
#include "ui/uAppExitGuard.h"
#include "ui/uAppFormState.h"
#include "ui/uAppGridControl.h"
#include "ui/uAppGridLayout.h"
#include "ui/uAppLabelCopy.h"
#include "ui/uAppMouseWheel.h"
#include "ui/uAppSetup.h"
#include "uUiFormTestSupport.h"

#include <QApplication>
#include <QVBoxLayout>

class TfrmSetupSample : public QWidget {
  Q_OBJECT
public:
  TfrmSetupSample() {
    auto* layout = new QVBoxLayout(this);
    Grid = new TAppGrid(this);
    Grid->View()->CreateColumn()->SetCaption(QStringLiteral("Kod"));
    layout->addWidget(Grid);
    resize(500, 400);
  }
  TAppGrid* Grid;
};

namespace {

class AppSetupTest : public TUiFormTest {
protected:
  void TearDown() override {
    // Finalize runs before the base tear-down so the next test starts with no set-up attached, and
    // its once-only counts begin from zero.
    TAppSetup::Finalize();
    TUiFormTest::TearDown();
  }
  template <class T>
  static qsizetype Count() {
    return qApp->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly).size();
  }
};

TEST_F(AppSetupTest, InitializeAttachesEverythingOnce) {
  // There are three calls, yet each event object must exist only once, so repeated calls add
  // nothing.
  for (int i = 0; i < 3; ++i) TAppSetup::Initialize();
  EXPECT_TRUE(TAppSetup::Initialized());
  EXPECT_TRUE(TAppScale::HookInstalled());
  EXPECT_TRUE(TAppTheme::Initialized());
  EXPECT_TRUE(TAppWindowState::Initialized());
  EXPECT_TRUE(TAppExitGuard::IsInitialized());
  EXPECT_TRUE(static_cast<bool>(TAppScale::OnFormPrepare));
  EXPECT_EQ(Count<TAppMouseWheelEvents>(), 1);
  EXPECT_EQ(Count<TAppExitGuardEvents>(), 1);
  EXPECT_EQ(Count<TAppLabelCopyEvents>(), 1);
}

TEST_F(AppSetupTest, WindowIsPreparedAtItsFirstShowingOnly) {
  TAppSetup::Initialize();
  TfrmSetupSample form;
  EXPECT_FALSE(TAppSetup::IsPrepared(&form));
  form.show();
  EXPECT_TRUE(TAppSetup::IsPrepared(&form));
  TAppGridView* view = form.Grid->View();
  EXPECT_TRUE(view->GroupByBoxVisible());  // grouping prepared
  ASSERT_NE(TAppGridLayoutSaver::Find(&form), nullptr);
  EXPECT_NE(TAppGridHeaderMenu::Find(view), nullptr);
  ASSERT_NE(TAppWindowStateMarker::Find(&form), nullptr);
  EXPECT_TRUE(TAppWindowStateMarker::Find(&form)->Restored);  // the placement step ran after the fitting
  // Turning the box off and showing again proves the second showing does not prepare the form
  // again, which would switch the box back on. The saver's count stays 1 for the same reason.
  view->SetGroupByBoxVisible(false);
  form.hide();
  form.show();
  EXPECT_FALSE(view->GroupByBoxVisible());
  EXPECT_EQ(TAppGridLayoutSaver::Find(&form)->Count(), 1);
  // A placement saved by the first window serves the next one.
  form.hide();
  // A new window of the same class gets the geometry that was saved when the first window was
  // hidden.
  TfrmSetupSample next;
  next.show();
  EXPECT_EQ(next.geometry(), form.geometry());
}

}  // namespace

#include "uAppSetupTest.moc"
