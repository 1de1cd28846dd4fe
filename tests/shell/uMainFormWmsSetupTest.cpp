// The main window's openers of the warehouse structure and of the WMS settings, on the WMS world.
#include "db/uDatabase.h"
#include "shell/uVarentaMainForm.h"
#include "tests/support/uTestDatabase.h"
#include "tests/support/uTestWmsWorld.h"
#include "uStartupTestSupport.h"
#include "ui/uAppComboBox.h"
#include "ui/uAppMdi.h"
#include "ui/uAppRibbon.h"
#include "wms_ui/uWmsLocationsForm.h"
#include "wms_ui/uWmsSettingsForm.h"

#include <QPushButton>

#include <memory>

// Each test runs on the WMS test world's database, with an administrator, that world's company and
// its product, WMS and count repositories, and a main form already initialized.
class MainFormWmsSetup : public TStartupTest {
protected:
  void SetUp() override {
    TStartupTest::SetUp();
    // The world is created before the connection opens its path.
    World = std::make_unique<TTestWmsWorld>();
    Session.Database = new TdmDatabase;
    OpenTestDatabase(Session.Database->UniConnection(), World->Path(), false);
    Session.User.Id = 1;
    Session.User.Login = QStringLiteral("Admin");
    Session.User.FullName = QStringLiteral("Administrator");
    Session.User.IsAdmin = true;
    CurrentUserIsAdmin = true;
    Session.Company = World->Firm;
    Session.Products = World->Products.get();
    Session.Wms = World->Wms.get();
    Session.Counts = World->Counts.get();
    Form = std::make_unique<TfrmVarentaMain>();
    // A no-op replaces TerminateProgram, so nothing the form triggers can end the test run.
    Form->TerminateProgram = [] {};
    Form->Initialize(Session);
  }
  // Teardown goes in a fixed order. The form and its windows go first, then the session pointers
  // into the world, then the base teardown, and the world last because the repositories belong to
  // it.
  void TearDown() override {
    Form.reset();
    TAppMdi::FreeAll();
    Session.Products = nullptr;
    Session.Wms = nullptr;
    Session.Counts = nullptr;
    TStartupTest::TearDown();
    World.reset();
  }
  // Returns the first WMS button with the given caption, or null when there is none.
  TAppBarButton* Button(const QString& ACaption) const {
    for (TAppBarButton* button : Form->WmsButtons())
      if (button->Caption() == ACaption) return button;
    return nullptr;
  }
  std::unique_ptr<TTestWmsWorld> World;
  std::unique_ptr<TfrmVarentaMain> Form;
};

TEST_F(MainFormWmsSetup, TheStructureOpensAsATabOnTheMainWarehouseWithItsLabels) {
  TAppBarButton* button = Button(QStringLiteral("Struktura magazynu"));
  ASSERT_NE(button, nullptr);
  EXPECT_NE(button->Visible(), ivNever);
  button->Click();
  auto* form = qobject_cast<TfrmWmsLocations*>(TAppMdi::Find(QStringLiteral("WMS_LOCATIONS")));
  ASSERT_NE(form, nullptr);
  // The structure opens on warehouse 0 and lists the nine locations of the test world.
  EXPECT_EQ(form->WarehouseId(), 0);
  EXPECT_EQ(form->Locations().size(), 9);
  EXPECT_TRUE(form->LabelsButton()->isVisibleTo(form));
  EXPECT_TRUE(form->LabelsButton()->isEnabled());
  EXPECT_TRUE(static_cast<bool>(form->LabelsProc()));
  // The labels of the listed locations go to the print preview titled for them.
  QStringList titles;
  // Records the title of each modal dialog and cancels it, so the print preview closes at once.
  TAppModal::SetResponder([&titles](QDialog& ADialog) {
    titles << ADialog.windowTitle();
    return int(mrCancel);
  });
  EXPECT_TRUE(form->PrintLabels());
  // The responder is reset so later dialogs in this test are no longer recorded.
  TAppModal::SetResponder({});
  ASSERT_EQ(titles.size(), 1);
  EXPECT_TRUE(titles[0].contains(QStringLiteral("Etykiety lokalizacji"))) << titles[0].toStdString();
  // A second click brings the same window to the front.
  Form->ShowWmsLocations();
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("WMS_LOCATIONS")), form);
  // Counting the children of this type shows that the second opening created no second instance.
  EXPECT_EQ(Form->findChildren<TfrmWmsLocations*>().size(), 1);
}

TEST_F(MainFormWmsSetup, TheSettingsOpenForTheMainWarehouseEachTime) {
  QList<int32_t> warehouses;
  QList<bool> editable;
  // Each opening of the settings is recorded: its warehouse id and whether it can be edited. A
  // non-settings dialog fails the check and is cancelled.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    auto* form = qobject_cast<TfrmWmsSettings*>(&ADialog);
    EXPECT_NE(form, nullptr);
    if (!form) return int(mrCancel);
    warehouses << form->Settings().WarehouseId;
    editable << form->CanEdit();
    // A change left unsaved is not there at the next opening.
    form->WarehouseCombo()->setCurrentIndex(1);
    return int(TfrmWmsSettings::mrClose);
  });
  TAppBarButton* button = Button(QStringLiteral("Ustawienia WMS"));
  ASSERT_NE(button, nullptr);
  EXPECT_NE(button->Visible(), ivNever);
  button->Click();
  // The first opening comes from the button and the second from the method, and both must give the
  // same result.
  Form->ShowWmsSettings();
  EXPECT_EQ(warehouses, (QList<int32_t>{0, 0}));
  EXPECT_EQ(editable, (QList<bool>{true, true}));
  TAppModal::SetResponder({});
}

TEST_F(MainFormWmsSetup, WithoutTheWmsRepositoryNothingOpens) {
  // The form is re-initialized with a session that has no WMS repository.
  Session.Wms = nullptr;
  Form->Initialize(Session);
  int shown = 0;
  TAppModal::SetResponder([&](QDialog&) {
    ++shown;
    return int(mrCancel);
  });
  Form->ShowWmsLocations();
  Form->ShowWmsSettings();
  // Neither opener shows anything, not even a guard message.
  EXPECT_EQ(shown, 0);
  TAppModal::SetResponder({});
}
