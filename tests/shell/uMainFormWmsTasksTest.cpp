// "Zadania" of the main window: the WMS task monitor opened once under its key with the session's task
// repository, and nothing without one.
#include "db/uDatabase.h"
#include "shell/uVarentaApp.h"
#include "shell/uVarentaMainForm.h"
#include "tests/support/uTestDatabase.h"
#include "tests/support/uTestWindowInput.h"
#include "tests/support/uTestWmsWorld.h"
#include "uStartupTestSupport.h"
#include "ui/uAppMdi.h"
#include "ui/uAppRibbon.h"
#include "wms_ui/uWmsTasksForm.h"

class TMainFormWmsTasksTest : public TStartupTest {};

TEST_F(TMainFormWmsTasksTest, ZadaniaOpensTheTaskMonitorOfTheSessionOnce) {
  // The world provides the company, the repositories and two warehouses. The task repository is
  // attached only later in the test.
  TTestWmsWorld world;
  auto form = std::make_unique<TfrmVarentaMain>();
  TUser admin;
  admin.Id = 3;
  admin.Login = QStringLiteral("Admin");
  admin.FullName = QStringLiteral("Administrator");
  admin.IsAdmin = true;
  Session.User = admin;
  Session.Database = new TdmDatabase;
  OpenTestDatabase(Session.Database->UniConnection(), Folder.File(QStringLiteral("varenta.db")), true);
  Session.Company = world.Firm;
  Session.Products = world.Products.get();
  Session.Wms = world.Wms.get();
  Session.Counts = world.Counts.get();
  form->Initialize(Session);
  // The first WMS button must be "Zadania".
  ASSERT_NE(form->WmsButtons().at(0), nullptr);
  EXPECT_EQ(form->WmsButtons().at(0)->Caption(), QStringLiteral("Zadania"));

  // Without the task repository the command does nothing, and says nothing.
  int dialogs = 0;
  TAppModal::SetResponder([&](QDialog&) {
    ++dialogs;
    return int(mrOk);
  });
  // While the session has no task repository, the click must open no window and show no dialog.
  form->WmsButtons().at(0)->Click(true);
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("WMS_TASKS")), nullptr);
  EXPECT_EQ(dialogs, 0);

  Session.Tasks = world.Tasks.get();
  // The form is re-initialized so it works from the session that now includes the task repository.
  form->Initialize(Session);
  form->WmsButtons().at(0)->Click(true);
  auto* tasks = qobject_cast<TfrmWmsTasks*>(TAppMdi::Find(QStringLiteral("WMS_TASKS")));
  ASSERT_NE(tasks, nullptr);
  // The subtitle gives the world's company name with its NIP grouped in dashes.
  EXPECT_EQ(tasks->SubtitleText()->text(), QString::fromUtf8("Hurtownia Alfa (NIP 123-456-32-18)"));
  EXPECT_EQ(tasks->Warehouses().size(), 2);
  // As an administrator, the user gets an editable monitor: the receipt button is enabled and the
  // status is not the read-only notice.
  EXPECT_TRUE(tasks->ReceiptButton()->isEnabled()) << "the administrator may add tasks";
  EXPECT_FALSE(tasks->StatusText().startsWith(QString::fromUtf8("Tylko podgląd")));
  // A second opening through the method returns the window already open under "WMS_TASKS" and
  // shows no dialog.
  form->ShowWmsTasks();
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("WMS_TASKS")), tasks);
  EXPECT_EQ(dialogs, 0);
  // Windows and the responder are cleared before the form. The session pointers into the world are
  // cleared before the world goes out of scope.
  TAppMdi::FreeAll();
  TAppModal::SetResponder({});
  form.reset();
  Session.Products = nullptr;
  Session.Wms = nullptr;
  Session.Counts = nullptr;
  Session.Tasks = nullptr;
}

// The main window with the task monitor docked, light and dark, at 1100 x 640 and 800 x 480
// (VARENTA_SHELL_PNG).
TEST_F(TMainFormWmsTasksTest, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_SHELL_PNG");
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_SHELL_PNG not set";
  TTestWmsWorld world;
  // One picking task is stored, so the monitor in the picture has a row.
  world.StoreTask(wtkPicking, {{world.Bread, "3", world.A1, world.Shipping}});
  auto form = std::make_unique<TfrmVarentaMain>();
  TUser admin;
  admin.Id = 3;
  admin.Login = QStringLiteral("Admin");
  admin.FullName = QStringLiteral("Administrator");
  admin.IsAdmin = true;
  Session.User = admin;
  Session.Database = new TdmDatabase;
  OpenTestDatabase(Session.Database->UniConnection(), Folder.File(QStringLiteral("varenta.db")), true);
  Session.Company = world.Firm;
  Session.Products = world.Products.get();
  Session.Wms = world.Wms.get();
  Session.Counts = world.Counts.get();
  Session.Tasks = world.Tasks.get();
  form->Initialize(Session);
  form->show();
  // The WMS tab is made active so the drawn ribbon shows the button that opened the monitor.
  form->Ribbon()->SetActiveTab(form->WmsTab());
  form->WmsButtons().at(0)->Click(true);
  for (const QSize size : {QSize(1100, 640), QSize(800, 480)}) {
    form->resize(size);
    DrawWindow(*form, folder, QStringLiteral("main-wms-tasks-%1").arg(size.width()));
  }
  TAppMdi::FreeAll();
  form.reset();
  Session.Products = nullptr;
  Session.Wms = nullptr;
  Session.Counts = nullptr;
  Session.Tasks = nullptr;
}
