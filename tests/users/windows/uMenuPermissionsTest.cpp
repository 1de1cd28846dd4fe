/*
 * Tests TMenuPermissions, which binds menu items, actions, bar items and widgets to a function
 * code with a permission, to admin-only access or to a condition. It also registers containers
 * such as submenus, sub-items, bars and ribbon tabs. Apply(user) hides or disables the items the
 * user may not use, then hides registered containers left without a visible command. The fixture
 * builds a window with a bar manager, a ribbon with two tabs, three bars and four buttons, while
 * Clerk and Admin build users. Coverage spans argument checks, supported kinds, rebinding,
 * visibility passed up to containers, repeated Apply, conditions, disable mode, the preferred tab,
 * destroyed components and exceptions.
 */
#include "users/windows/uMenuPermissions.h"
#include "ui/uAppRibbon.h"
#include "uUiTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

// Builds a non-admin user whose rights are exactly the given map of function code to permissions.
// The default map is empty, which grants nothing.
TUser Clerk(TFunctionPermissions APermissions = {}) {
  TUser User;
  User.Id = 2;
  User.Login = QStringLiteral("jan");
  User.Permissions = APermissions;
  return User;
}

// Builds an admin user. Passing false gives an inactive admin, used to show that inactivity
// overrides admin rights.
TUser Admin(bool AActive = true) {
  TUser User;
  User.Id = 1;
  User.Login = QStringLiteral("Admin");
  User.IsAdmin = true;
  User.IsActive = AActive;
  return User;
}

// A window with a ribbon: tab "Start" (group "Ogólne": an unbound button), tab "Magazyn" (groups
// "Dokumenty" with two buttons and "Partie" with one) and a menu.
class MenuPermissions : public TUiTest {
protected:
  // Every component is parented to Window, so resetting it destroys them all. The manager is
  // created before the ribbon because the ribbon is given it through SetBarManager.
  void SetUp() override {
    TUiTest::SetUp();
    Window = std::make_unique<QWidget>();
    Manager = new TAppBarManager(Window.get());
    Ribbon = new TAppRibbon(Window.get());
    Ribbon->SetBarManager(Manager);
    Perms = new TMenuPermissions(Window.get());
    StartTab = Ribbon->AddTab(QStringLiteral("Start"));
    StockTab = Ribbon->AddTab(QStringLiteral("Magazyn"));
    GeneralBar = AddBar(StartTab, QStringLiteral("Ogólne"));
    Settings = AddButton(GeneralBar, QStringLiteral("Ustawienia"));
    DocumentsBar = AddBar(StockTab, QStringLiteral("Dokumenty"));
    Receipt = AddButton(DocumentsBar, QStringLiteral("Przyjęcie"));
    Issue = AddButton(DocumentsBar, QStringLiteral("Wydanie"));
    BatchesBar = AddBar(StockTab, QStringLiteral("Partie"));
    Batches = AddButton(BatchesBar, QStringLiteral("Partie"));
  }
  // The window, together with everything parented to it, is destroyed before the base fixture's
  // teardown runs.
  void TearDown() override {
    Window.reset();
    TUiTest::TearDown();
  }
  // Creates the bar in the manager and adds it as a group of the given tab.
  TAppBar* AddBar(TAppRibbonTab* ATab, const QString& ACaption) {
    TAppBar* Bar = Manager->AddBar(ACaption);
    ATab->AddGroup(Bar);
    return Bar;
  }
  // Creates the button in the manager and links it into the bar, so the bar's links come in the
  // order the buttons were added.
  TAppBarButton* AddButton(TAppBar* ABar, const QString& ACaption) {
    TAppBarButton* Button = Manager->AddButton(ACaption);
    ABar->ItemLinks()->Add(Button);
    return Button;
  }
  // The stock tab and its bars as containers, its buttons bound to "STOCK".
  void BindStock() {
    // Receipt and Issue are bound to the same code written in different case, which only works
    // because codes are stored upper-cased. StartTab is registered as well, so its visibility is
    // recomputed even though its only button is unbound.
    Perms->Bind(Receipt, QStringLiteral("stock"), upAdd);
    Perms->Bind(Issue, QStringLiteral("STOCK"), upAdd);
    Perms->Bind(Batches, QStringLiteral("BATCHES"), upView);
    for (QObject* Container : {static_cast<QObject*>(DocumentsBar), static_cast<QObject*>(BatchesBar),
                               static_cast<QObject*>(StockTab), static_cast<QObject*>(StartTab)})
      Perms->AddContainer(Container);
  }
  static bool Shown(const QObject* AItem) { return TMenuPermissions::IsItemVisible(AItem); }

  std::unique_ptr<QWidget> Window;
  TAppBarManager* Manager = nullptr;
  TAppRibbon* Ribbon = nullptr;
  TMenuPermissions* Perms = nullptr;
  TAppRibbonTab* StartTab = nullptr;
  TAppRibbonTab* StockTab = nullptr;
  TAppBar* GeneralBar = nullptr;
  TAppBar* DocumentsBar = nullptr;
  TAppBar* BatchesBar = nullptr;
  TAppBarButton* Settings = nullptr;
  TAppBarButton* Receipt = nullptr;
  TAppBarButton* Issue = nullptr;
  TAppBarButton* Batches = nullptr;
};

// Each invalid call must throw EArgumentException with its exact message. The messages show the
// order of checks: a blank code is reported before a missing item, and a missing condition before
// a missing item. Bars cannot be bound, and plain widgets, buttons and menu-less actions are not
// containers. A refused call registers nothing.
TEST_F(MenuPermissions, RefusedArgumentsCarryTheirTexts) {
  QObject Counter;
  Counter.setObjectName(QStringLiteral("Licznik"));
  QWidget Panel;
  Panel.setObjectName(QStringLiteral("pnlDol"));
  QAction Plain(QStringLiteral("Zwykła"));
  struct TCase {
    std::function<void()> Call;
    QString Message;
  };
  const TCase Cases[] = {
      {[&] { Perms->Bind(nullptr, QStringLiteral("STOCK"), upView); },
       QStringLiteral("Nie podano pozycji menu do powiązania z uprawnieniem.")},
      {[&] { Perms->BindAdminOnly(nullptr); }, QStringLiteral("Nie podano pozycji menu do powiązania z uprawnieniem.")},
      {[&] { Perms->Bind(nullptr, QStringLiteral(" \t"), upView); },
       QStringLiteral("Nie podano kodu funkcji programu dla pozycji menu.")},
      {[&] { Perms->BindCondition(nullptr, {}); }, QStringLiteral("Nie podano warunku widoczności pozycji menu.")},
      {[&] { Perms->Bind(&Counter, QStringLiteral("STOCK"), upView); },
       QStringLiteral("Pozycja \"Licznik\" (QObject) nie może być powiązana z uprawnieniem - obsługiwane są akcje, "
                      "pozycje menu, elementy pasków DevExpress i kontrolki.")},
      {[&] { Perms->Bind(GeneralBar, QStringLiteral("STOCK"), upView); },
       QStringLiteral("Pozycja \"\" (TAppBar) nie może być powiązana z uprawnieniem - obsługiwane są akcje, "
                      "pozycje menu, elementy pasków DevExpress i kontrolki.")},
      {[&] { Perms->AddContainer(nullptr); }, QStringLiteral("Nie podano kontenera menu.")},
      {[&] { Perms->AddContainer(&Panel); },
       QStringLiteral("Komponent \"pnlDol\" (QWidget) nie jest obsługiwanym kontenerem menu - obsługiwane są "
                      "podmenu, TdxBarSubItem, TdxBar i TdxRibbonTab.")},
      {[&] { Perms->AddContainer(Settings); },
       QStringLiteral("Komponent \"\" (TAppBarButton) nie jest obsługiwanym kontenerem menu - obsługiwane są "
                      "podmenu, TdxBarSubItem, TdxBar i TdxRibbonTab.")},
      {[&] { Perms->AddContainer(&Plain); },
       QStringLiteral("Komponent \"\" (QAction) nie jest obsługiwanym kontenerem menu - obsługiwane są "
                      "podmenu, TdxBarSubItem, TdxBar i TdxRibbonTab.")},
  };
  for (const TCase& Case : Cases) {
    try {
      Case.Call();
      ADD_FAILURE() << "no error for " << Case.Message.toStdString();
    } catch (const EArgumentException& E) {
      EXPECT_EQ(E.Message(), Case.Message);
    }
  }
  // Nothing from the refused calls may have been registered.
  EXPECT_TRUE(Perms->Bindings().isEmpty());
  EXPECT_TRUE(Perms->Containers().isEmpty());
}

// Actions that carry a menu, menus, submenu actions and sub-items count as both items and
// containers. Bars and tabs count only as containers, while plain actions, buttons and widgets
// count only as items. A plain QObject and null are neither.
TEST_F(MenuPermissions, KindsSupportedAsItemsAndContainers) {
  QMenu Menu;
  QMenu* Sub = Menu.addMenu(QStringLiteral("Raporty"));
  QMenu Carried;
  QAction Plain;
  QAction WithMenu;
  WithMenu.setMenu(&Carried);
  QObject Other;
  TAppBarSubItem* Drop = Manager->AddSubItem(QStringLiteral("Więcej"));
  struct TCase {
    const QObject* Component;
    bool Item;
    bool Container;
  };
  const TCase Cases[] = {
      {nullptr, false, false},  {&Plain, true, false},   {&WithMenu, true, true},   {&Menu, true, true},
      {Sub->menuAction(), true, true}, {Receipt, true, false}, {Drop, true, true}, {DocumentsBar, false, true},
      {StockTab, false, true},  {Window.get(), true, false}, {Ribbon, true, false}, {&Other, false, false},
  };
  for (const TCase& Case : Cases) {
    const char* Name = Case.Component ? Case.Component->metaObject()->className() : "nullptr";
    EXPECT_EQ(TMenuPermissions::IsSupportedItem(Case.Component), Case.Item) << Name;
    EXPECT_EQ(TMenuPermissions::IsSupportedContainer(Case.Component), Case.Container) << Name;
  }
  EXPECT_FALSE(TMenuPermissions::IsItemVisible(&Other));
  // ivNotInCustomizing counts as shown, while ivInCustomizing does not.
  Receipt->SetVisible(ivNotInCustomizing);
  EXPECT_TRUE(Shown(Receipt));
  Receipt->SetVisible(ivInCustomizing);
  EXPECT_FALSE(Shown(Receipt));
}

// Binding an item again replaces its binding in place. Receipt becomes admin-only with an empty
// code, and Issue takes the new code and permission with its condition dropped. Codes are trimmed
// and upper-cased. Unbinding an item that was never bound does nothing. Containers are kept once
// each, in first-registration order, and Clear empties both lists.
TEST_F(MenuPermissions, RebindingReplacesInPlaceAndContainersRegisterOnce) {
  QAction Open;
  Perms->Bind(Receipt, QStringLiteral(" stock "), upAdd);
  Perms->Bind(Issue, QStringLiteral("STOCK"), upEdit, [] { return true; });
  Perms->Bind(&Open, QStringLiteral("x"), upView);
  Perms->BindAdminOnly(Receipt);
  Perms->Bind(Issue, QStringLiteral("batches"), upPrint);
  ASSERT_EQ(Perms->Bindings().size(), 3);
  const TMenuPermissionBinding& First = Perms->Bindings()[0];
  EXPECT_EQ(First.Item, Receipt);
  EXPECT_TRUE(First.AdminOnly);
  EXPECT_TRUE(First.FunctionCode.isEmpty());
  const TMenuPermissionBinding& Second = Perms->Bindings()[1];
  EXPECT_EQ(Second.Item, Issue);
  EXPECT_EQ(Second.FunctionCode, QStringLiteral("BATCHES"));
  EXPECT_EQ(Second.Permission, upPrint);
  EXPECT_FALSE(Second.Condition);
  EXPECT_EQ(Perms->Bindings()[2].FunctionCode, QStringLiteral("X"));

  Perms->Unbind(Issue);
  Perms->Unbind(Settings);
  EXPECT_FALSE(Perms->IsBound(Issue));
  EXPECT_TRUE(Perms->IsBound(&Open));

  Perms->AddContainer(DocumentsBar);
  Perms->AddContainer(StockTab);
  Perms->AddContainer(DocumentsBar);
  EXPECT_EQ(Perms->Containers(), (QList<QObject*>{DocumentsBar, StockTab}));
  Perms->Clear();
  EXPECT_TRUE(Perms->Bindings().isEmpty());
  EXPECT_TRUE(Perms->Containers().isEmpty());
}

// A clerk with no rights loses every bound button, so both stock bars and the stock tab hide. The
// start tab stays because its unbound button is visible. After Apply, neither the manager nor the
// ribbon is left in an update. Granting view on BATCHES brings back one bar and the tab, and the
// admin sees everything.
TEST_F(MenuPermissions, TabOfHiddenCommandsHidesAndShowsForTheNextUser) {
  BindStock();
  Perms->Apply(Clerk());
  EXPECT_FALSE(Shown(Receipt));
  EXPECT_FALSE(Shown(Batches));
  EXPECT_FALSE(Shown(DocumentsBar));
  EXPECT_FALSE(Shown(StockTab));
  EXPECT_TRUE(Shown(StartTab));
  EXPECT_TRUE(Shown(Settings));
  EXPECT_FALSE(Manager->IsUpdating());
  EXPECT_FALSE(Ribbon->IsUpdating());

  Perms->Apply(Clerk({{QStringLiteral("BATCHES"), {upView}}}));
  EXPECT_TRUE(Shown(StockTab));
  EXPECT_TRUE(Shown(BatchesBar));
  EXPECT_TRUE(Shown(Batches));
  EXPECT_FALSE(Shown(DocumentsBar));
  EXPECT_FALSE(Shown(Issue));
  // In the expected list, the visible bound item comes before the visible containers, and the
  // containers follow in their registration order.
  EXPECT_EQ(Perms->VisibleItems(Clerk({{QStringLiteral("BATCHES"), {upView}}})),
            (QList<QObject*>{Batches, BatchesBar, StockTab, StartTab}));

  Perms->Apply(Admin());
  for (const QObject* Item : {static_cast<const QObject*>(Receipt), static_cast<const QObject*>(Issue),
                              static_cast<const QObject*>(DocumentsBar), static_cast<const QObject*>(StockTab)})
    EXPECT_TRUE(Shown(Item)) << Item->metaObject()->className();
}

// A second Apply for the same user must emit no Changed signal from any item, bar or tab. Apply
// only touches components whose state actually differs.
TEST_F(MenuPermissions, SecondApplyForTheSameUserChangesNothing) {
  BindStock();
  const TUser User = Clerk({{QStringLiteral("STOCK"), {upView, upAdd}}});
  Perms->Apply(User);
  ASSERT_TRUE(Shown(Receipt));
  ASSERT_FALSE(Shown(BatchesBar));
  int Changes = 0;
  for (TAppBarItem* Item : Manager->Items())
    QObject::connect(Item, &TAppBarItem::Changed, [&Changes] { ++Changes; });
  for (TAppBar* Bar : Manager->Bars())
    QObject::connect(Bar, &TAppBar::Changed, [&Changes] { ++Changes; });
  for (TAppRibbonTab* Tab : {StartTab, StockTab})
    QObject::connect(Tab, &TAppRibbonTab::Changed, [&Changes] { ++Changes; });
  Perms->Apply(User);
  EXPECT_EQ(Changes, 0);
}

// A visible unbound button keeps its bar and tab shown even when every bound button is hidden. It
// stops doing so when its link is hidden or the button itself is set to ivNever. At(2) is that
// button's link, the third one added to the bar.
TEST_F(MenuPermissions, UnboundVisibleButtonKeepsItsToolbar) {
  TAppBarButton* Help = AddButton(DocumentsBar, QStringLiteral("Pomoc"));
  BindStock();
  Perms->Apply(Clerk());
  EXPECT_TRUE(Shown(DocumentsBar));
  EXPECT_TRUE(Shown(StockTab));
  EXPECT_TRUE(Shown(Help));
  EXPECT_FALSE(Shown(Receipt));
  // An invisible link or an unbound hidden button keeps nothing.
  DocumentsBar->ItemLinks()->At(2)->SetVisible(false);
  Perms->Apply(Clerk());
  EXPECT_FALSE(Shown(DocumentsBar));
  DocumentsBar->ItemLinks()->At(2)->SetVisible(true);
  Help->SetVisible(ivNever);
  Perms->Apply(Clerk());
  EXPECT_FALSE(Shown(DocumentsBar));
}

// Binding an action changes the action's visibility, not the Visible setting of a button that uses
// it. The bar counts that button through its action, so it shows even after the button is set to
// ivNever. The Settings button is hidden so that only the print button decides the bar.
TEST_F(MenuPermissions, ItemOfABoundActionCountsWithTheAction) {
  QAction Print(QStringLiteral("Drukuj"));
  TAppBarButton* PrintButton = AddButton(GeneralBar, QStringLiteral("Drukuj"));
  PrintButton->SetAction(&Print);
  Perms->Bind(&Print, QStringLiteral("PRINTOUTS"), upPrint);
  Perms->AddContainer(GeneralBar);
  Settings->SetVisible(ivNever);

  Perms->Apply(Clerk());
  EXPECT_FALSE(Print.isVisible());
  EXPECT_FALSE(Shown(GeneralBar));
  EXPECT_EQ(PrintButton->Visible(), ivAlways);

  PrintButton->SetVisible(ivNever);
  Perms->Apply(Clerk({{QStringLiteral("PRINTOUTS"), {upPrint}}}));
  EXPECT_TRUE(Print.isVisible());
  EXPECT_TRUE(Shown(GeneralBar));
  EXPECT_EQ(PrintButton->Visible(), ivNever);
}

// A submenu whose commands are all hidden counts as empty even when separators remain. A visible
// nested submenu keeps its parent menu shown.
TEST_F(MenuPermissions, SubmenusNeedAVisibleCommandNotJustSeparators) {
  QMenu MainMenu;
  QMenu* Reports = MainMenu.addMenu(QStringLiteral("Raporty"));
  QAction* Stock = Reports->addAction(QStringLiteral("Stany"));
  Reports->addSeparator();
  QMenu* Lists = Reports->addMenu(QStringLiteral("Zestawienia"));
  QAction* Turnover = Lists->addAction(QStringLiteral("Obroty"));
  Lists->addSeparator();
  Perms->Bind(Stock, QStringLiteral("STOCK"), upView);
  Perms->Bind(Turnover, QStringLiteral("TURNOVER"), upView);
  Perms->AddContainer(Reports);
  Perms->AddContainer(Lists->menuAction());  // the menu's own action stands for its menu
  EXPECT_EQ(Perms->Containers(), (QList<QObject*>{Reports, Lists}));

  Perms->Apply(Clerk());
  EXPECT_FALSE(Reports->menuAction()->isVisible());
  EXPECT_FALSE(Lists->menuAction()->isVisible());

  Perms->Apply(Clerk({{QStringLiteral("TURNOVER"), {upView}}}));
  EXPECT_TRUE(Reports->menuAction()->isVisible());
  EXPECT_TRUE(Lists->menuAction()->isVisible());
  EXPECT_FALSE(Stock->isVisible());
}

// A container that is also bound needs both its own right (admin-only here) and a visible child.
// With its only child set to ivNever, it hides even for the admin, and VisibleItems is empty.
TEST_F(MenuPermissions, BoundContainerNeedsAChildAndItsOwnRight) {
  TAppBarSubItem* More = Manager->AddSubItem(QStringLiteral("Więcej"));
  GeneralBar->ItemLinks()->Add(More);
  TAppBarButton* Archive = Manager->AddButton(QStringLiteral("Archiwum"));
  More->ItemLinks()->Add(Archive);
  Perms->AddContainer(More);
  Perms->BindAdminOnly(More);

  Perms->Apply(Clerk());
  EXPECT_FALSE(Shown(More));
  Perms->Apply(Admin());
  EXPECT_TRUE(Shown(More));
  Archive->SetVisible(ivNever);
  Perms->Apply(Admin());
  EXPECT_FALSE(Shown(More));
  EXPECT_EQ(Perms->VisibleItems(Admin()), QList<QObject*>{});
}

// The table shows each kind of binding. Admin-only needs an active admin. A code-bound item needs
// the right first, and only then is its condition asked, once. A condition-only item depends on
// nothing but its condition. An inactive user, admin or not, sees nothing and no condition is
// asked.
TEST_F(MenuPermissions, WhoIsAllowedByEachKindOfBinding) {
  QAction Users, Wms, Notes, Stock;
  int WmsAsked = 0;
  bool WmsOn = true;
  Perms->BindAdminOnly(&Users);
  Perms->Bind(&Wms, QStringLiteral("WMS_TASKS"), upView, [&] {
    ++WmsAsked;
    return WmsOn;
  });
  Perms->BindCondition(&Notes, [&] { return WmsOn; });
  Perms->Bind(&Stock, QStringLiteral("STOCK"), upEdit);
  TUser Inactive = Clerk({{QStringLiteral("WMS_TASKS"), {upView}}, {QStringLiteral("STOCK"), {upEdit}}});
  Inactive.IsActive = false;
  struct TCase {
    const char* Name;
    TUser User;
    bool On;
    QList<QObject*> Visible;
    int Asked;
  };
  const TCase Cases[] = {
      {"admin", Admin(), true, {&Users, &Wms, &Notes, &Stock}, 1},
      {"inactive admin", Admin(false), true, {}, 0},
      {"clerk without rights", Clerk(), true, {&Notes}, 0},
      {"clerk with the rights", Clerk({{QStringLiteral("WMS_TASKS"), {upView}}, {QStringLiteral("STOCK"), {upEdit}}}), true,
       {&Wms, &Notes, &Stock}, 1},
      {"condition off", Clerk({{QStringLiteral("WMS_TASKS"), {upView}}}), false, {}, 1},
      {"inactive clerk", Inactive, true, {}, 0},
  };
  for (const TCase& Case : Cases) {
    WmsAsked = 0;
    WmsOn = Case.On;
    EXPECT_EQ(Perms->VisibleItems(Case.User), Case.Visible) << Case.Name;
    EXPECT_EQ(WmsAsked, Case.Asked) << Case.Name;
  }
}

// In disable mode, bound items without their right are disabled but stay visible, and the
// containers stay shown. An item whose right is present stays enabled. Switching back to hide mode
// hides the panel, which needs delete rights that the clerk lacks.
TEST_F(MenuPermissions, DisableModeTouchesOnlyTheBoundItems) {
  QWidget Panel(Window.get());
  QAction Open;
  BindStock();
  Perms->Bind(&Panel, QStringLiteral("STOCK"), upDelete);
  Perms->Bind(&Open, QStringLiteral("STOCK"), upView);
  Perms->SetMode(mpDisable);
  Perms->Apply(Clerk({{QStringLiteral("STOCK"), {upView}}}));
  EXPECT_FALSE(Receipt->Enabled());
  EXPECT_FALSE(Batches->Enabled());
  EXPECT_FALSE(Panel.isEnabled());
  EXPECT_TRUE(Open.isEnabled());
  EXPECT_TRUE(Shown(Receipt));
  EXPECT_TRUE(Shown(&Panel));
  EXPECT_TRUE(Shown(StockTab));
  Perms->SetMode(mpHide);
  Perms->Apply(Clerk({{QStringLiteral("STOCK"), {upView}}}));
  EXPECT_FALSE(Shown(&Panel));
  EXPECT_TRUE(Shown(&Open));
}

// The ribbon remembers the tab the user picked. While that tab is hidden the ribbon falls back to
// the start tab, and when it shows again Apply reactivates it. A tab change made by the user
// becomes the new choice, and Clear does not forget it. A tab from another ribbon and a null
// ribbon are ignored.
TEST_F(MenuPermissions, PreferredTabComesBackWhenVisibleAgain) {
  BindStock();
  Ribbon->SetActiveTab(StockTab);
  Perms->Apply(Clerk());
  EXPECT_EQ(Ribbon->ActiveTab(), StartTab);
  EXPECT_EQ(Perms->ChosenTab(Ribbon), StockTab);
  Perms->Apply(Clerk());
  EXPECT_EQ(Perms->ChosenTab(Ribbon), StockTab);
  Perms->Apply(Admin());
  EXPECT_EQ(Ribbon->ActiveTab(), StockTab);

  // The user moves to another tab: that becomes the choice.
  Ribbon->SetActiveTab(StartTab);
  EXPECT_EQ(Perms->ChosenTab(Ribbon), StartTab);
  Perms->Apply(Admin());
  EXPECT_EQ(Ribbon->ActiveTab(), StartTab);

  // Setting the choice to a visible tab activates it at once.
  Perms->SetChosenTab(Ribbon, StockTab);
  EXPECT_EQ(Ribbon->ActiveTab(), StockTab);
  Perms->Apply(Clerk());
  EXPECT_EQ(Ribbon->ActiveTab(), StartTab);
  Perms->Clear();
  EXPECT_EQ(Perms->ChosenTab(Ribbon), StockTab);

  // A hidden tab is remembered but not activated; a tab of another ribbon is ignored.
  TAppRibbon Other;
  TAppRibbonTab* Foreign = Other.AddTab(QStringLiteral("Obcy"));
  Perms->SetChosenTab(Ribbon, Foreign);
  Perms->SetChosenTab(nullptr, StockTab);
  EXPECT_EQ(Perms->ChosenTab(Ribbon), StockTab);
  EXPECT_EQ(Perms->ChosenTab(nullptr), nullptr);
}

// Deleting a bound item drops its binding, and deleting a bar drops it from the containers,
// leaving 3. Removing the stock tab from the ribbon leaves 2 and moves the choice to the start
// tab. After the ribbon itself is deleted, Apply still runs.
TEST_F(MenuPermissions, DestroyedComponentsDropOut) {
  BindStock();
  Ribbon->SetActiveTab(StockTab);
  Perms->Apply(Admin());
  delete Receipt;
  delete BatchesBar;
  EXPECT_EQ(Perms->Bindings().size(), 2);
  EXPECT_FALSE(Perms->Containers().contains(BatchesBar));
  // With Receipt and the batches bar gone, the clerk has no visible command left under the stock
  // tab.
  Perms->Apply(Clerk());
  EXPECT_FALSE(Shown(StockTab));

  Perms->Apply(Admin());
  EXPECT_EQ(Ribbon->ActiveTab(), StockTab);
  Ribbon->RemoveTab(StockTab);
  EXPECT_EQ(Perms->Containers().size(), 2);
  EXPECT_EQ(Perms->ChosenTab(Ribbon), StartTab);
  Perms->Apply(Admin());
  EXPECT_EQ(Ribbon->ActiveTab(), StartTab);

  delete Ribbon;
  Ribbon = nullptr;
  Perms->Apply(Admin());
  EXPECT_EQ(Perms->Containers().size(), 1);  // the general bar's tab went with the ribbon
}

// A throwing condition is asked only when the user has the right. The exception then leaves Apply,
// but the manager and the ribbon must both have ended their updates.
TEST_F(MenuPermissions, FailingConditionEndsApplyWithUpdatesClosed) {
  BindStock();
  Perms->Bind(Settings, QStringLiteral("STOCK"), upView,
              []() -> bool { throw EArgumentException(QStringLiteral("Błąd warunku")); });
  Perms->Apply(Clerk());  // not asked without the right
  EXPECT_THROW(Perms->Apply(Clerk({{QStringLiteral("STOCK"), {upView}}})), EArgumentException);
  EXPECT_FALSE(Ribbon->IsUpdating());
  EXPECT_FALSE(Manager->IsUpdating());
}

}  // namespace
