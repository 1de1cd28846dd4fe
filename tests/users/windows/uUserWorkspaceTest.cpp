/*
 * Tests the static user workspace that ties a ribbon, a bar manager and menu permissions to the
 * logged-in user. Initialize records the root, installs the MDI pins and creates a link object
 * owned by the ribbon's window. Each SetUser saves the outgoing user's active tab caption under
 * the root's tab key and restores the incoming user's caption. Finalize saves once more and clears
 * everything. The workspace state is static, so the fixture finalizes both before and after every
 * test, and destroying the ribbon or window must make the workspace forget them.
 */
#include "users/windows/uUserWorkspace.h"
#include "ui/uAppMdiPins.h"
#include "ui/uAppRibbon.h"
#include "ui/uAppUserSettings.h"
#include "users/windows/uMenuPermissions.h"
#include "uUsersWindowsTestSupport.h"

#include <QWidget>

#include <memory>

namespace {

const QString TabKey = QStringLiteral("Varenta\\Zakladka wstazki");

// A main window with a ribbon of three tabs over the user store with "jan" and "anna".
class UserWorkspace : public TUsersWindowsTest {
protected:
  void SetUp() override {
    TUsersWindowsTest::SetUp();
    // Static state may remain from an earlier test; clearing it first makes every test begin
    // uninitialized.
    TUserWorkspace::Finalize();
    Anna = AddUser(QStringLiteral("anna"), QStringLiteral("haslo"));
    Window = std::make_unique<QWidget>();
    // The manager, ribbon and permissions are all children of Window, so resetting Window destroys
    // them together, which the last test relies on.
    Manager = new TAppBarManager(Window.get());
    Ribbon = new TAppRibbon(Window.get());
    Ribbon->SetBarManager(Manager);
    Perms = new TMenuPermissions(Window.get());
    StartTab = Ribbon->AddTab(QStringLiteral("Start"));
    StockTab = Ribbon->AddTab(QStringLiteral("Obrót magazynowy"));
    ReportsTab = Ribbon->AddTab(QStringLiteral("Raporty"));
  }
  void TearDown() override {
    // Finalize runs while the window and ribbon still exist, so its final save of the tab can
    // still read the ribbon.
    TUserWorkspace::Finalize();
    Window.reset();
    TUsersWindowsTest::TearDown();
  }
  void Start() { TUserWorkspace::Initialize(Manager, Ribbon, Perms, QStringLiteral("Varenta")); }
  QString StoredTab(const TUser& AUser) {
    // Reads the saved caption straight from the settings table, bypassing the workspace; the tests
    // expect "(no row)" when nothing was written for the user.
    return Db.Text(QStringLiteral("SELECT wartosc FROM uzytkownik_ustawienie WHERE id_uzytkownik = %1 AND klucz = "
                                  "'Varenta\\Zakladka wstazki'")
                       .arg(AUser.Id));
  }
  void StoreTab(const TUser& AUser, const QString& ACaption) {
    // Seeds a caption through the same settings store and key that the workspace reads, as if it
    // had been saved in an earlier session.
    TUserSettingsStore(&Db.Connection, AUser.Id).Write(TabKey, ACaption);
  }

  TUser Anna;
  std::unique_ptr<QWidget> Window;
  TAppBarManager* Manager = nullptr;
  TAppRibbon* Ribbon = nullptr;
  TMenuPermissions* Perms = nullptr;
  TAppRibbonTab* StartTab = nullptr;
  TAppRibbonTab* StockTab = nullptr;
  TAppRibbonTab* ReportsTab = nullptr;
};

// Without Initialize, SetUser changes neither the workspace user nor the settings or pins user.
TEST_F(UserWorkspace, NothingHappensBeforeInitialize) {
  TUserWorkspace::SetUser(&Db.Connection, Jan);
  EXPECT_TRUE(TUserWorkspace::User().isEmpty());
  EXPECT_TRUE(TAppUserSettings::CurrentUser().isEmpty());
  EXPECT_TRUE(TAppMdiPins::User().isEmpty());
}

TEST_F(UserWorkspace, InitializeInstallsPinsAndALinkOwnedByTheWindow) {
  Start();
  EXPECT_EQ(TUserWorkspace::Root(), QStringLiteral("Varenta"));
  EXPECT_EQ(TUserWorkspace::TabSettingKey(), TabKey);
  EXPECT_EQ(TAppMdiPins::BarManager(), Manager);
  EXPECT_EQ(TAppMdiPins::Root(), QStringLiteral("Varenta"));
  ASSERT_NE(TUserWorkspace::Link(), nullptr);
  EXPECT_EQ(TUserWorkspace::Link()->parent(), Window.get());

  // Without a ribbon the menu permissions' owner holds the link; without a bar manager no pins.
  QObject Owner;
  auto* Loose = new TMenuPermissions(&Owner);
  // A second Initialize without a ribbon hangs the link off the permissions object's owner, and a
  // null bar manager leaves the pins without one.
  TUserWorkspace::Initialize(nullptr, nullptr, Loose, QStringLiteral("Varenta"));
  EXPECT_EQ(TUserWorkspace::Link()->parent(), &Owner);
  EXPECT_EQ(TAppMdiPins::BarManager(), nullptr);
  TUserWorkspace::Finalize();
  EXPECT_EQ(Owner.children(), QObjectList{Loose});  // the link went, the permissions stay
}

TEST_F(UserWorkspace, SwitchingUsersSavesTheTabOfOneAndRestoresTheOther) {
  // Anna's stored caption is upper case yet selects the "Raporty" tab, so captions are matched
  // regardless of case.
  StoreTab(Anna, QStringLiteral("RAPORTY"));
  Start();
  TUserWorkspace::SetUser(&Db.Connection, Jan);
  EXPECT_EQ(TAppUserSettings::CurrentUser(), QStringLiteral("jan"));
  EXPECT_NE(TAppUserSettings::Store(), nullptr);
  EXPECT_EQ(TAppMdiPins::User(), QStringLiteral("jan"));
  // Jan has nothing stored, so the ribbon keeps its first tab.
  EXPECT_EQ(Ribbon->ActiveTab(), StartTab);
  Ribbon->SetActiveTab(StockTab);

  TUserWorkspace::SetUser(&Db.Connection, Anna);
  // Switching away from Jan stores his active tab's caption exactly as the tab shows it.
  EXPECT_EQ(StoredTab(Jan), QStringLiteral("Obrót magazynowy"));
  EXPECT_EQ(TUserWorkspace::User(), QStringLiteral("anna"));
  EXPECT_EQ(Ribbon->ActiveTab(), ReportsTab);
  EXPECT_EQ(Perms->ChosenTab(Ribbon), ReportsTab);

  // The same user again restores nothing.
  Ribbon->SetActiveTab(StartTab);
  // Setting the current user again neither saves nor restores, so the manual change to Start
  // survives.
  TUserWorkspace::SetUser(&Db.Connection, Anna);
  EXPECT_EQ(Ribbon->ActiveTab(), StartTab);

  TUserWorkspace::SetUser(&Db.Connection, Jan);
  EXPECT_EQ(StoredTab(Anna), QStringLiteral("Start"));
  EXPECT_EQ(Ribbon->ActiveTab(), StockTab);

  // A caption that matches no tab changes nothing.
  StoreTab(Anna, QStringLiteral("Kadry"));
  Ribbon->SetActiveTab(ReportsTab);
  // The stored caption matches no tab, so the ribbon keeps whatever tab is active.
  TUserWorkspace::SetUser(&Db.Connection, Anna);
  EXPECT_EQ(Ribbon->ActiveTab(), ReportsTab);
}

TEST_F(UserWorkspace, WithoutADatabaseTheTabLivesInTheUsersOwnSettings) {
  Start();
  TUserWorkspace::SetUser(nullptr, Jan);
  EXPECT_EQ(TAppUserSettings::Store(), nullptr);
  Ribbon->SetActiveTab(ReportsTab);
  TUser Nobody;
  Nobody.Login = QStringLiteral("jan");  // an empty record: no id
  // A record without an id counts as no user, so the workspace and settings users become empty.
  // Jan's tab is still saved, but into the per-login fallback settings instead of the database.
  TUserWorkspace::SetUser(nullptr, Nobody);
  EXPECT_TRUE(TUserWorkspace::User().isEmpty());
  EXPECT_TRUE(TAppUserSettings::CurrentUser().isEmpty());
  EXPECT_EQ(TAppUserSettings::ReadFallback(TabKey, QStringLiteral("jan")), QStringLiteral("Raporty"));
  EXPECT_EQ(StoredTab(Jan), QStringLiteral("(no row)"));

  Ribbon->SetActiveTab(StartTab);
  Db.Connection.Disconnect();
  // A disconnected connection behaves like a null one: there is no store, and Jan's tab comes back
  // from the fallback.
  TUserWorkspace::SetUser(&Db.Connection, Jan);
  EXPECT_EQ(TAppUserSettings::Store(), nullptr);
  EXPECT_EQ(Ribbon->ActiveTab(), ReportsTab);
}

TEST_F(UserWorkspace, FinalizeSavesTheLastUsersTabAndForgetsEverything) {
  Start();
  TUserWorkspace::SetUser(&Db.Connection, Jan);
  Ribbon->SetActiveTab(ReportsTab);
  // Finalize saves Jan's tab to the database, then clears the root, user, link, ribbon, settings
  // user and pins root.
  TUserWorkspace::Finalize();
  EXPECT_EQ(StoredTab(Jan), QStringLiteral("Raporty"));
  EXPECT_TRUE(TUserWorkspace::Root().isEmpty());
  EXPECT_TRUE(TUserWorkspace::User().isEmpty());
  EXPECT_EQ(TUserWorkspace::Link(), nullptr);
  EXPECT_EQ(TUserWorkspace::Ribbon(), nullptr);
  EXPECT_TRUE(TAppUserSettings::CurrentUser().isEmpty());
  EXPECT_TRUE(TAppMdiPins::Root().isEmpty());
  for (QObject* Child : Window->children())
    EXPECT_EQ(qobject_cast<TUserWorkspaceLink*>(Child), nullptr);
}

TEST_F(UserWorkspace, DestroyedRibbonOrWindowIsForgotten) {
  Start();
  TUserWorkspace::SetUser(&Db.Connection, Jan);
  Ribbon->SetActiveTab(ReportsTab);
  // Deleting the ribbon makes the workspace drop both the ribbon and the permissions, so the later
  // Finalize has no tab to save.
  delete Ribbon;
  Ribbon = nullptr;
  EXPECT_EQ(TUserWorkspace::Ribbon(), nullptr);
  EXPECT_EQ(TUserWorkspace::MenuPermissions(), nullptr);
  TUserWorkspace::Finalize();
  EXPECT_EQ(StoredTab(Jan), QStringLiteral("(no row)"));

  // The window going first takes the link with it.
  Ribbon = new TAppRibbon(Window.get());
  Start();
  // Destroying the window takes the link and the ribbon with it, and the workspace must then
  // report all three as gone.
  Window.reset();
  EXPECT_EQ(TUserWorkspace::Link(), nullptr);
  EXPECT_EQ(TUserWorkspace::Ribbon(), nullptr);
  EXPECT_EQ(TUserWorkspace::MenuPermissions(), nullptr);
}

}  // namespace
