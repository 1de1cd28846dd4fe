// The program update command in the main window: absent where no installer can be started (here),
// present beside "O programie" where one can (the installer hook), and opening the update window whose
// check goes to the installation's service with the program's version.
#include "db/uDatabase.h"
#include "service/uAppUpdate.h"
#include "service/windows/uAppUpdateForm.h"
#include "shell/uVarentaApp.h"
#include "shell/uVarentaMainForm.h"
#include "tests/support/uTestDatabase.h"
#include "tests/support/uTestServiceServer.h"
#include "uServiceTestSupport.h"
#include "uMainFormServiceTestSupport.h"
#include "uStartupTestSupport.h"
#include "ui/uAppRibbon.h"
#include "ui/uAppTaskbarBadge.h"

#include <QDir>
#include <QJsonDocument>
#include <QThreadPool>

#include <memory>

namespace {

class MainFormUpdate : public TMainFormServiceTest {
protected:
  // Gives the session an active user with id 1 and login "Admin" before any test opens the main
  // form.
  void SetUp() override {
    TMainFormServiceTest::SetUp();
    Session.User.Id = 1;
    Session.User.Login = QStringLiteral("Admin");
    Session.User.IsActive = true;
  }
  // The launcher hook is cleared after the base teardown. A test that installs one must not leave
  // CanStartInstaller true for the next test, because the first test asserts that it is false.
  void TearDown() override {
    TMainFormServiceTest::TearDown();
    TAppUpdater::InstallerLaunchHook = nullptr;
  }

  // The second test expects this value as the "token" field of the release request, so the
  // override must stay in force while the check runs.
  TEnvOverride Token{"VARENTA_SERVICE_TOKEN", QByteArrayLiteral("token-testowy")};
};

} // namespace

TEST_F(MainFormUpdate, NoCommandWhereNoInstallerCanStart) {
  // This guard makes sure no hook left by another test, and no real installer, can start one.
  // Without it, the checks for the missing command would prove nothing.
  ASSERT_FALSE(TAppUpdater::CanStartInstaller());
  Open();
  EXPECT_EQ(Form->UpdateButton(), nullptr);
  EXPECT_FALSE(HelpCaptions().contains(QStringLiteral("Aktualizacja programu...")));
  // Without the update command, "O programie" is still the first caption of the help group.
  EXPECT_EQ(HelpCaptions().first(), QStringLiteral("O programie"));
}

TEST_F(MainFormUpdate, WhereOneCanTheCommandOpensTheWindowAndChecks) {
  // A hook that reports success is all this test installs, and it is enough for the form to show
  // the command beside "O programie".
  TAppUpdater::InstallerLaunchHook = [](const QString&, const QString&) { return true; };
  Open();
  ASSERT_NE(Form->UpdateButton(), nullptr);
  EXPECT_EQ(HelpCaptions().mid(0, 2), (QStringList{QStringLiteral("O programie"), QStringLiteral("Aktualizacja programu...")}));
  // The count is taken before the click, so only the requests the click causes are examined later;
  // Open may already have sent its own.
  const int before = Service.RequestCount();
  QStringList shown;
  // Records the object name of each modal dialog and, for the update window, its summary text at
  // the moment it is shown. It then answers cancel so the modal call returns.
  TAppModal::SetResponder([&](QDialog& ADialog) {
    shown << ADialog.objectName();
    if (auto* form = qobject_cast<TfrmAppUpdate*>(&ADialog)) shown << form->SummaryLabel()->text();
    return int(mrCancel);
  });
  Form->UpdateButton()->Click();
  // Wait runs before the service's requests are read, so the check started by the click has been
  // recorded by then.
  Wait();
  // The summary still reads the checking text when the window appears, which shows the check is
  // started while the window is open.
  EXPECT_EQ(shown, (QStringList{QStringLiteral("frmAppUpdate"), TfrmAppUpdate::CheckingText()}));
  const QList<TTestServiceRequest> requests = Service.Requests().mid(before);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].Path, QStringLiteral("/api/release"));
  const QJsonObject body = QJsonDocument::fromJson(requests[0].Body).object();
  EXPECT_EQ(body.value(QStringLiteral("version")).toString(), TVarentaApp::ProgramVersion());
  EXPECT_EQ(body.value(QStringLiteral("token")).toString(), QStringLiteral("token-testowy"));
  EXPECT_EQ(body.value(QStringLiteral("platform")).toString(), QStringLiteral("Win64"));
}

// Writes the ribbon's help tab with the command to PNG files when VARENTA_UI_PNG names a folder.
TEST_F(MainFormUpdate, DrawnForALook) {
  const QString folder = qEnvironmentVariable("VARENTA_UI_PNG");
  if (folder.isEmpty()) GTEST_SKIP() << "VARENTA_UI_PNG not set";
  QDir().mkpath(folder);
  TAppUpdater::InstallerLaunchHook = [](const QString&, const QString&) { return true; };
  Open();
  Form->show();
  Form->Ribbon()->SetActiveTab(Form->HelpTab());
  // Setting the same minimum and maximum pins the window to exactly this size for the grab.
  for (const QSize size : {QSize(1100, 700), QSize(800, 480)}) {
    Form->setMinimumSize(size);
    Form->setMaximumSize(size);
    // Pending events are processed so the resize and layout take effect before the window is
    // grabbed.
    QApplication::processEvents();
    ASSERT_TRUE(Form->grab().save(folder + QStringLiteral("/main-update-%1.png").arg(size.width())));
  }
}
