/*
 * Tests the ribbon and its bar manager only through their public calls. The fixture parents a bar
 * manager and a ribbon to one window and connects them, so resetting the window in TearDown
 * destroys both. Tests that delete either one themselves set its pointer to null first. The first
 * fixture checks click routing, link and group ordering, two-way cleanup on destruction,
 * active-tab selection and batched layout. The view fixture builds a five-tab sample and checks
 * the widgets, menus, shrinking and theming that the ribbon produces; layout is queued on the
 * event loop, so tests pump it with RunQueued before reading results.
 */
#include "ui/uAppRibbon.h"

#include "common/uException.h"
#include "uUiTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QToolButton>
#include <QPointer>
#include <memory>

namespace {

// Shared fixture: one window owning a bar manager and a ribbon that is attached to it, rebuilt for
// every test.
class TAppRibbonTest : public TUiTest {
protected:
  void SetUp() override {
    TUiTest::SetUp();
    Window = std::make_unique<QWidget>();
    // Manager and Ribbon are children of Window, so neither pointer is deleted separately unless a
    // test does it on purpose.
    Manager = new TAppBarManager(Window.get());
    Ribbon = new TAppRibbon(Window.get());
    Ribbon->SetBarManager(Manager);
  }
  void TearDown() override {
    // Destroying the window deletes every child still alive; a test that already deleted Manager
    // or Ribbon has set the pointer to null, so nothing is deleted twice.
    Window.reset();
    TUiTest::TearDown();
  }

  // Relayout and other ribbon reactions are posted rather than run at once, so a test processes
  // pending events before checking counts or widgets.
  static void RunQueued() { QCoreApplication::processEvents(); }

  std::unique_ptr<QWidget> Window;
  TAppBarManager* Manager = nullptr;
  TAppRibbon* Ribbon = nullptr;
};

// The order asserted is: the manager's handler first, then the item's Clicked signal, then the
// linked action's triggered signal.
TEST_F(TAppRibbonTest, ClickRunsTheManagersHandlerBeforeTheItemAndItsAction) {
  auto* button = Manager->AddButton(QStringLiteral("Towary"));
  QAction action;
  std::vector<QString> order;
  Manager->SetItemClickHandler([&](TAppBarItem* AItem) { order.push_back(QStringLiteral("handler:") + AItem->Caption()); });
  QObject::connect(button, &TAppBarItem::Clicked, [&] { order.push_back(QStringLiteral("item")); });
  QObject::connect(&action, &QAction::triggered, [&] { order.push_back(QStringLiteral("action")); });
  button->SetAction(&action);

  button->Click();
  EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("handler:Towary"), QStringLiteral("item"), QStringLiteral("action")}));

  // A hidden or disabled item ignores a click unless it is forced.
  order.clear();
  // Disabled and hidden are tried separately, re-enabling in between, so each state alone is shown
  // to block the click.
  button->SetEnabled(false);
  button->Click();
  button->SetEnabled(true);
  button->SetVisible(ivNever);
  button->Click();
  EXPECT_TRUE(order.empty());
  // A forced click bypasses both checks and runs all three steps, hence three entries.
  button->Click(true);
  EXPECT_EQ(order.size(), 3u);
}

TEST_F(TAppRibbonTest, ItemClickHandlersChainAndAHandlerMayDestroyTheItem) {
  std::vector<int> calls;
  Manager->SetItemClickHandler([&](TAppBarItem*) { calls.push_back(1); });
  // SetItemClickHandler returns the handler it replaces; installing an empty one here just fetches
  // the first handler so the next one can call it.
  auto previous = Manager->SetItemClickHandler({});
  Manager->SetItemClickHandler([&, previous](TAppBarItem* AItem) {
    calls.push_back(2);
    previous(AItem);
  });
  auto* button = Manager->AddButton();
  button->Click();
  // The newer handler runs first and then delegates, giving 2 before 1.
  EXPECT_EQ(calls, (std::vector<int>{2, 1}));

  bool itemClicked = false;
  QObject::connect(button, &TAppBarItem::Clicked, [&] { itemClicked = true; });
  // A handler that deletes the item must stop the click there: no Clicked signal is emitted and
  // the manager forgets the item.
  Manager->SetItemClickHandler([](TAppBarItem* AItem) { delete AItem; });
  QPointer<TAppBarItem> watch(button);
  button->Click();
  EXPECT_TRUE(watch.isNull());
  EXPECT_FALSE(itemClicked);
  EXPECT_TRUE(Manager->Items().empty());
}

TEST_F(TAppRibbonTest, CheckedButtonTogglesOnClick) {
  auto* plain = Manager->AddButton();
  auto* checked = Manager->AddButton();
  checked->SetButtonStyle(TAppBarButton::bsChecked);
  bool downAtHandler = false;
  // The handler records Down at call time, which proves the toggle happens before the handler
  // runs.
  Manager->SetItemClickHandler([&](TAppBarItem*) { downAtHandler = checked->Down(); });
  plain->Click();
  EXPECT_FALSE(plain->Down());
  checked->Click();
  EXPECT_TRUE(checked->Down());
  EXPECT_TRUE(downAtHandler);
  checked->Click();
  EXPECT_FALSE(checked->Down());
}

TEST_F(TAppRibbonTest, LinksKeepTheirOrderAndBothSidesKnowThem) {
  auto* bar = Manager->AddBar(QStringLiteral("Dokumenty"));
  auto* sub = Manager->AddSubItem(QStringLiteral("Więcej"));
  auto* a = Manager->AddButton(QStringLiteral("A"));
  auto* b = Manager->AddButton(QStringLiteral("B"));
  auto* c = Manager->AddButton(QStringLiteral("C"));
  auto* la = bar->ItemLinks()->Add(a);
  auto* lc = bar->ItemLinks()->Add(c);
  // Inserting at index 1 puts b between a and c, giving a, b, c.
  auto* lb = bar->ItemLinks()->Add(b, 1);
  // Index 99 on an empty collection is clamped, so the link simply lands at position 0; an item
  // may be linked from several collections.
  auto* la2 = sub->ItemLinks()->Add(a, 99);
  EXPECT_EQ(la->Index(), 0);
  EXPECT_EQ(lb->Index(), 1);
  EXPECT_EQ(lc->Index(), 2);
  EXPECT_EQ(la2->Collection()->Owner(), sub);
  EXPECT_EQ(la->Collection()->Owner(), bar);
  // The item lists its links in the order they were created, across all owners.
  EXPECT_EQ(a->Links(), (std::vector<TAppBarItemLink*>{la, la2}));

  lc->SetIndex(0);
  EXPECT_EQ(bar->ItemLinks()->At(0), lc);
  EXPECT_EQ(bar->ItemLinks()->At(1), la);
  // SetIndex past the end clamps to the last position, 2 here.
  lc->SetIndex(50);
  EXPECT_EQ(bar->ItemLinks()->At(2), lc);

  bar->ItemLinks()->Remove(la);
  EXPECT_EQ(a->Links(), (std::vector<TAppBarItemLink*>{la2}));
  EXPECT_EQ(bar->ItemLinks()->Count(), 2);
  // A null item is rejected with EArgumentNilException rather than creating an empty link.
  EXPECT_THROW(bar->ItemLinks()->Add(nullptr), EArgumentNilException);
}

// Destruction is checked from every side: item, sub item, bar, ribbon, with each survivor's link
// lists updated.
TEST_F(TAppRibbonTest, DestroyingCleansUpBothWays) {
  auto* bar = Manager->AddBar(QStringLiteral("Dokumenty"));
  auto* other = Manager->AddBar(QStringLiteral("Inne"));
  auto* sub = Manager->AddSubItem(QStringLiteral("Więcej"));
  auto* a = Manager->AddButton(QStringLiteral("A"));
  auto* b = Manager->AddButton(QStringLiteral("B"));
  bar->ItemLinks()->Add(a);
  bar->ItemLinks()->Add(b);
  bar->ItemLinks()->Add(sub);
  sub->ItemLinks()->Add(a);
  auto* tab = Ribbon->AddTab(QStringLiteral("Start"));
  auto* group = tab->AddGroup(bar);
  tab->AddGroup(other);
  EXPECT_EQ(group->Caption(), QStringLiteral("Dokumenty"));

  // A destroyed item leaves every collection.
  delete a;
  // bar drops from 3 links to 2 (b and sub remain) and sub loses its only link, to a.
  EXPECT_EQ(bar->ItemLinks()->Count(), 2);
  EXPECT_EQ(sub->ItemLinks()->Count(), 0);
  // The manager's item list keeps creation order minus the deleted item: sub was added before b.
  EXPECT_EQ(Manager->Items(), (std::vector<TAppBarItem*>{sub, b}));

  // A destroyed sub item takes its links, and its links to it go too.
  sub->ItemLinks()->Add(b);
  // Before this, b is linked from bar and from sub; deleting sub removes sub's own links and bar's
  // link to sub.
  delete sub;
  EXPECT_EQ(b->Links().size(), 1u);
  // Only the link to b is left in bar.
  EXPECT_EQ(bar->ItemLinks()->Count(), 1);

  // A destroyed bar takes its group; its items lose the links.
  QPointer<TAppRibbonGroup> watch(group);
  // The group built on bar is destroyed with it, leaving the tab with the group for other.
  delete bar;
  EXPECT_TRUE(watch.isNull());
  EXPECT_EQ(tab->GroupCount(), 1);
  EXPECT_TRUE(b->Links().empty());
  EXPECT_EQ(Manager->Bars(), (std::vector<TAppBar*>{other}));

  // The ribbon goes before the bar manager: the bars stay, the manager keeps working.
  Ribbon->SetQuickAccessToolBar(other);
  // The quick-access toolbar is set first so that ribbon destruction has a bar reference to drop;
  // the manager must stay usable afterwards.
  delete Ribbon;
  Ribbon = nullptr;
  other->ItemLinks()->Add(b);
  EXPECT_EQ(b->Links().size(), 1u);
}

TEST_F(TAppRibbonTest, BarManagerGoingBeforeTheRibbonEmptiesItsGroups) {
  auto* bar = Manager->AddBar(QStringLiteral("Program"));
  bar->ItemLinks()->Add(Manager->AddButton());
  auto* tab = Ribbon->AddTab(QStringLiteral("Administracja"));
  tab->AddGroup(bar);
  Ribbon->SetQuickAccessToolBar(bar);
  // Deleting the manager first must remove every group built on its bars, clear the quick-access
  // toolbar and the ribbon's manager pointer.
  delete Manager;
  Manager = nullptr;
  EXPECT_EQ(tab->GroupCount(), 0);
  EXPECT_EQ(Ribbon->QuickAccessToolBar(), nullptr);
  EXPECT_EQ(Ribbon->BarManager(), nullptr);
  // Relayout with no manager and no groups must run without touching the freed bars.
  Ribbon->Relayout();
}

TEST_F(TAppRibbonTest, ActiveTabFollowsVisibility) {
  std::vector<TAppRibbonTab*> announced;
  // Every change of the active tab is recorded in order, including changes to null.
  QObject::connect(Ribbon, &TAppRibbon::ActiveTabChanged, [&](TAppRibbonTab* ATab) { announced.push_back(ATab); });
  auto* start = Ribbon->AddTab(QStringLiteral("Start"));
  auto* records = Ribbon->AddTab(QStringLiteral("Kartoteki"));
  auto* wms = Ribbon->AddTab(QStringLiteral("Magazyn WMS"));
  // The first tab added becomes active without an explicit call.
  EXPECT_EQ(Ribbon->ActiveTab(), start);
  EXPECT_TRUE(start->IsActive());

  wms->SetVisible(false);
  // SetActiveTab on a hidden tab is ignored rather than forcing it visible.
  Ribbon->SetActiveTab(wms);  // hidden: ignored
  EXPECT_EQ(Ribbon->ActiveTab(), start);
  Ribbon->SetActiveTab(records);
  EXPECT_EQ(Ribbon->ActiveTab(), records);

  // The active tab hidden: the first visible one.
  records->SetVisible(false);
  EXPECT_EQ(Ribbon->ActiveTab(), start);
  start->SetVisible(false);
  // With no visible tab left, the active tab becomes null.
  EXPECT_EQ(Ribbon->ActiveTab(), nullptr);
  wms->SetVisible(true);
  // Showing a tab while none is active makes it active.
  EXPECT_EQ(Ribbon->ActiveTab(), wms);

  // A removed active tab hands over to the first visible one.
  records->SetVisible(true);
  Ribbon->RemoveTab(wms);
  EXPECT_EQ(Ribbon->ActiveTab(), records);
  EXPECT_EQ(Ribbon->TabCount(), 2);
  // Trace of announcements: start (first add), records (set), start (records hidden), null (start
  // hidden), wms (shown), records (wms removed).
  EXPECT_EQ(announced, (std::vector<TAppRibbonTab*>{start, records, start, nullptr, wms, records}));

  // Inside an update a hidden active tab is replaced at the last EndUpdate only.
  Ribbon->BeginUpdate();
  records->SetVisible(false);
  records->SetVisible(true);
  Ribbon->EndUpdate();
  EXPECT_EQ(Ribbon->ActiveTab(), records);
}

TEST_F(TAppRibbonTest, TabsAndGroupsKeepTheirOrder) {
  auto* a = Ribbon->AddTab(QStringLiteral("A"));
  auto* b = Ribbon->AddTab(QStringLiteral("B"));
  // Moving b to index 0 shifts a to 1.
  b->SetIndex(0);
  EXPECT_EQ(Ribbon->Tab(0), b);
  EXPECT_EQ(a->Index(), 1);
  auto* bar1 = Manager->AddBar(QStringLiteral("1"));
  auto* bar2 = Manager->AddBar(QStringLiteral("2"));
  auto* g1 = a->AddGroup(bar1);
  // A group may be built without a bar; index 0 puts it first.
  auto* g0 = a->AddGroup(nullptr, 0);
  // Index 7 is beyond the count and clamps to the end, so the order is g0, g1, g2.
  auto* g2 = a->AddGroup(bar2, 7);
  EXPECT_EQ(g0->Index(), 0);
  EXPECT_EQ(g1->Index(), 1);
  EXPECT_EQ(g2->Index(), 2);
  EXPECT_EQ(g0->Caption(), QString());
  g2->SetIndex(0);
  EXPECT_EQ(a->Group(0), g2);
  a->RemoveGroup(g1);
  EXPECT_EQ(a->GroupCount(), 2);
  // RemoveGroup only acts on the tab's own groups; g0 stays in a and keeps a as its tab.
  b->RemoveGroup(g0);  // not its group: ignored
  EXPECT_EQ(a->GroupCount(), 2);
  EXPECT_EQ(g0->Tab(), a);
}

TEST_F(TAppRibbonTest, LayoutRunsOncePerBurstOfChanges) {
  auto* bar = Manager->AddBar(QStringLiteral("Dokumenty"));
  auto* tab = Ribbon->AddTab(QStringLiteral("Start"));
  tab->AddGroup(bar);
  // Drain the layout queued by the setup so the baseline count is stable.
  RunQueued();
  // The test compares against this baseline rather than absolute counts.
  const int start = Ribbon->LayoutCount();

  for (int i = 0; i < 5; ++i) bar->ItemLinks()->Add(Manager->AddButton(QString::number(i)));
  tab->SetCaption(QStringLiteral("Początek"));
  RunQueued();
  // Ten link and item changes plus a caption change all collapse into a single queued layout.
  EXPECT_EQ(Ribbon->LayoutCount(), start + 1);

  // Nested updates of the bar manager and the ribbon: one layout at the last end, none before.
  Ribbon->BeginUpdate();
  Manager->BeginUpdate();
  Manager->BeginUpdate();
  bar->SetCaption(QStringLiteral("Nowa"));
  tab->SetVisible(false);
  tab->SetVisible(true);
  Manager->EndUpdate();
  RunQueued();
  Manager->EndUpdate();
  RunQueued();
  EXPECT_EQ(Ribbon->LayoutCount(), start + 1);
  Ribbon->EndUpdate();
  RunQueued();
  // One layout for the whole nested burst.
  EXPECT_EQ(Ribbon->LayoutCount(), start + 2);

  // A ribbon change while only the bar manager updates waits for the manager.
  Manager->BeginUpdate();
  tab->SetCaption(QStringLiteral("Start"));
  RunQueued();
  EXPECT_EQ(Ribbon->LayoutCount(), start + 2);
  Manager->EndUpdate();
  RunQueued();
  EXPECT_EQ(Ribbon->LayoutCount(), start + 3);

  // An update without changes lays nothing out; an unmatched EndUpdate is harmless.
  Manager->BeginUpdate();
  Manager->EndUpdate();
  // The second EndUpdate has no matching begin and neither does the ribbon's; neither schedules a
  // layout or leaves the counter negative, as IsUpdating shows.
  Manager->EndUpdate();
  Ribbon->EndUpdate();
  RunQueued();
  EXPECT_EQ(Ribbon->LayoutCount(), start + 3);
  EXPECT_FALSE(Manager->IsUpdating());
}

}  // namespace

namespace {

// A ribbon like the main window's: five tabs, Polish groups, large and small links, a drop-down, the
// application menu and the quick-access toolbar.
class TAppRibbonViewTest : public TAppRibbonTest {
protected:
  // Creates a captioned button with icon and hint, links it into ABar and restricts the link to
  // ALevels; returns the button, not the link.
  TAppBarButton* Button(TAppBar* ABar, const QString& ACaption, TAppIcon AIcon, TAppRibbonViewLevels ALevels) {
    auto* button = Manager->AddButton(ACaption);
    button->SetIcon(AIcon);
    button->SetHint(ACaption + QStringLiteral(" - otwiera okno"));
    ABar->ItemLinks()->Add(button)->SetViewLevels(ALevels);
    return button;
  }
  // Creates a bar captioned ACaption and adds it as a group to ATab.
  TAppBar* Group(TAppRibbonTab* ATab, const QString& ACaption) {
    TAppBar* bar = Manager->AddBar(ACaption);
    ATab->AddGroup(bar);
    return bar;
  }

  // Built inside one manager update so the many additions produce no intermediate layouts.
  void BuildSample() {
    // large-only links must keep their large form; links given all three levels may shrink when
    // space runs out.
    const TAppRibbonViewLevels large = rvlLargeIconWithText;
    const TAppRibbonViewLevels any = rvlLargeIconWithText | rvlSmallIconWithText | rvlSmallIcon;
    Manager->BeginUpdate();
    Start = Ribbon->AddTab(QStringLiteral("Start"));
    TAppRibbonTab* records = Ribbon->AddTab(QStringLiteral("Kartoteki"));
    Ribbon->AddTab(QStringLiteral("Magazyn WMS"));
    Ribbon->AddTab(QStringLiteral("Administracja"));
    Ribbon->AddTab(QStringLiteral("Pomoc"));
    TAppBar* documents = Group(Start, QStringLiteral("Dokumenty magazynowe"));
    Receipt = Button(documents, QStringLiteral("Przyjęcie zewnętrzne"), aiDownload, large);
    Button(documents, QStringLiteral("Wydanie zewnętrzne"), aiVehicle, large);
    Button(documents, QStringLiteral("Przesunięcia"), aiWarehouse, any);
    Button(documents, QStringLiteral("Korekty"), aiEdit, any);
    TAppBar* trade = Group(Start, QStringLiteral("Obrót magazynowy"));
    Stock = Button(trade, QStringLiteral("Stany magazynowe"), aiProduct, large);
    Orders = Button(trade, QStringLiteral("Zamówienia"), aiBilling, any);
    Button(trade, QStringLiteral("Cenniki"), aiPriceTag, any);
    Button(trade, QStringLiteral("Kompletacja"), aiAssembly, any);
    Print = Manager->AddSubItem(QStringLiteral("Wydruki"));
    Print->SetIcon(aiPrint);
    Print->ItemLinks()->Add(Manager->AddButton(QStringLiteral("Zestawienie stanów")));
    // SetBeginGroup on the second entry yields a separator before it in the drop-down.
    Print->ItemLinks()->Add(Manager->AddButton(QStringLiteral("Obroty")))->SetBeginGroup(true);
    trade->ItemLinks()->Add(Print)->SetViewLevels(any);
    TAppBar* batches = Group(Start, QStringLiteral("Partie i inwentaryzacja"));
    Button(batches, QStringLiteral("Partie"), aiBatch, large);
    // Hidden and Disabled cover the two states that change how a link is shown.
    Hidden = Button(batches, QStringLiteral("Inwentaryzacja"), aiRecordCard, large);
    Hidden->SetVisible(ivNever);
    Disabled = Button(batches, QStringLiteral("Bilans otwarcia"), aiCalendar, any);
    Disabled->SetEnabled(false);
    TAppBar* look = Group(Start, QStringLiteral("Wygląd"));
    // Three checkable buttons; only the middle one is kept and pressed down.
    for (const char* caption : {"Jak Windows", "Jasny", "Ciemny"}) {
      auto* button = Button(look, QString::fromUtf8(caption), aiSettings, any);
      button->SetButtonStyle(TAppBarButton::bsChecked);
      if (qstrcmp(caption, "Jasny") == 0) Checked = button;
    }
    Checked->SetDown(true);
    TAppBar* products = Group(records, QStringLiteral("Towary i usługi"));
    Products = products;
    Button(products, QStringLiteral("Towary"), aiProduct, large);
    Button(products, QStringLiteral("Kontrahenci"), aiContractor, large);

    // The application menu's links include a disabled entry and two group separators, matched by
    // the menu texts expected later.
    TAppApplicationMenu* menu = Manager->AddApplicationMenu(QStringLiteral("amMain"));
    menu->ItemLinks()->Add(Manager->AddButton(QStringLiteral("Zmień hasło")));
    ChangeUser = Manager->AddButton(QStringLiteral("Zmień użytkownika"));
    ChangeUser->SetIcon(aiUser);
    menu->ItemLinks()->Add(ChangeUser);
    auto* settings = Manager->AddButton(QStringLiteral("Parametry programu"));
    settings->SetEnabled(false);
    menu->ItemLinks()->Add(settings)->SetBeginGroup(true);
    auto* exit = Manager->AddButton(QStringLiteral("Zakończ"));
    exit->SetIcon(aiExit);
    menu->ItemLinks()->Add(exit)->SetBeginGroup(true);
    Ribbon->SetApplicationMenu(menu);
    Quick = Manager->AddBar(QStringLiteral("Pasek szybkiego dostępu"));
    // ChangeUser is linked from both the menu and the quick-access bar, so its Links() holds two
    // entries, the quick-access link last.
    Quick->ItemLinks()->Add(ChangeUser);
    auto* company = Manager->AddButton(QStringLiteral("Zmień firmę"));
    company->SetIcon(aiFolder);
    Quick->ItemLinks()->Add(company);
    Ribbon->SetQuickAccessToolBar(Quick);
    Manager->EndUpdate();
  }

  // The ribbon alone in a shown window of the given width, laid out.
  void ShowAt(int AWidth) {
    // The geometry is set before showing and again after events are processed, each time to the
    // sizeHint height at that moment, then layout is forced so widgets exist for the checks.
    Window->resize(AWidth, 200);
    Ribbon->setGeometry(0, 0, AWidth, Ribbon->sizeHint().height());
    Window->show();
    RunQueued();
    Ribbon->setGeometry(0, 0, AWidth, Ribbon->sizeHint().height());
    Ribbon->Relayout();
  }

  QStringList MenuTexts(QMenu* AMenu) {
    // Emitting aboutToShow lets menus that are filled on opening populate their actions first.
    emit AMenu->aboutToShow();
    QStringList texts;
    for (QAction* action : AMenu->actions())
      texts << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isEnabled() ? "" : " (x)"));
    return texts;
  }

  TAppRibbonTab* Start = nullptr;
  TAppBarButton *Receipt = nullptr, *Stock = nullptr, *Orders = nullptr, *Hidden = nullptr, *Disabled = nullptr,
                *Checked = nullptr, *ChangeUser = nullptr;
  TAppBarSubItem* Print = nullptr;
  TAppBar* Quick = nullptr;
  TAppBar* Products = nullptr;
};

TEST_F(TAppRibbonViewTest, ShowsTheActiveTabsLinksAndClicksThroughTheHandler) {
  BuildSample();
  ShowAt(1400);
  // Links of the active tab get widgets; LinkWidget returns null for links that are not shown.
  QWidget* receipt = Ribbon->LinkWidget(Receipt->Links().front());
  ASSERT_NE(receipt, nullptr);
  EXPECT_TRUE(receipt->isVisible());
  EXPECT_EQ(Ribbon->ShownLevel(Receipt->Links().front()), rvlLargeIconWithText);
  // A link to an item set to ivNever has no widget at all.
  EXPECT_EQ(Ribbon->LinkWidget(Hidden->Links().front()), nullptr);
  EXPECT_FALSE(Ribbon->LinkWidget(Disabled->Links().front())->isEnabled());
  EXPECT_TRUE(static_cast<QToolButton*>(Ribbon->LinkWidget(Checked->Links().front()))->isChecked());
  // The tooltip is the item's hint.
  EXPECT_EQ(Ribbon->LinkWidget(Receipt->Links().front())->toolTip(), QStringLiteral("Przyjęcie zewnętrzne - otwiera okno"));

  std::vector<TAppBarItem*> clicked;
  Manager->SetItemClickHandler([&](TAppBarItem* AItem) { clicked.push_back(AItem); });
  // Clicking the widget goes through the manager's handler with the linked item.
  static_cast<QToolButton*>(receipt)->click();
  EXPECT_EQ(clicked, (std::vector<TAppBarItem*>{Receipt}));

  // Other tabs' links are not shown; the quick-access links are, as icons only.
  EXPECT_NE(Ribbon->LinkWidget(ChangeUser->Links().back()), nullptr);
  // back() is the quick-access link, shown at the small-icon level only.
  EXPECT_EQ(Ribbon->ShownLevel(ChangeUser->Links().back()), rvlSmallIcon);
  // Products belongs to the second tab, which is not active.
  EXPECT_EQ(Ribbon->LinkWidget(Products->ItemLinks()->At(0)), nullptr);
  Ribbon->SetActiveTab(Ribbon->Tab(1));
  RunQueued();
  // Switching tabs removes the widgets of the previous tab's links.
  EXPECT_EQ(Ribbon->LinkWidget(Receipt->Links().front()), nullptr);

  // The drop-down and the application menu are built from their links at each opening.
  Ribbon->SetActiveTab(Start);
  RunQueued();
  auto* print = static_cast<QToolButton*>(Ribbon->LinkWidget(Print->Links().front()));
  ASSERT_NE(print->menu(), nullptr);
  // The separator comes from SetBeginGroup on the second drop-down link.
  EXPECT_EQ(MenuTexts(print->menu()), (QStringList{"Zestawienie stanów", "-", "Obroty"}));
  auto* app = Ribbon->findChild<QToolButton*>(QStringLiteral("RibbonApplicationButton"));
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->text(), QStringLiteral("Plik"));
  EXPECT_EQ(MenuTexts(app->menu()),
            (QStringList{"Zmień hasło", "Zmień użytkownika", "-", "Parametry programu (x)", "-", "Zakończ"}));
  clicked.clear();
  // Action 1 is the second menu entry, which is linked to ChangeUser.
  app->menu()->actions().at(1)->trigger();
  EXPECT_EQ(clicked, (std::vector<TAppBarItem*>{ChangeUser}));
}

TEST_F(TAppRibbonViewTest, SecondaryLinksShrinkAndGroupsCollapseWhenShort) {
  BuildSample();
  ShowAt(1400);
  const TAppBarItemLink* orders = Orders->Links().front();
  EXPECT_EQ(Ribbon->ShownLevel(orders), rvlLargeIconWithText);
  // At 760 pixels the links allowed to shrink drop below the large level.
  ShowAt(760);
  EXPECT_NE(Ribbon->ShownLevel(orders), rvlLargeIconWithText);
  // Stock was linked with the large level alone, so it stays large.
  EXPECT_EQ(Ribbon->ShownLevel(Stock->Links().front()), rvlLargeIconWithText);  // a main link never shrinks
  ShowAt(300);
  // At 300 pixels whole groups collapse into buttons with this object name.
  EXPECT_FALSE(Ribbon->findChildren<QToolButton*>(QStringLiteral("RibbonCollapsedGroup")).isEmpty());
  ShowAt(1400);
  // Widening again restores the large level.
  EXPECT_EQ(Ribbon->ShownLevel(orders), rvlLargeIconWithText);
}

TEST_F(TAppRibbonViewTest, RibbonMenuMinimizesAndMovesTheQuickAccessToolBar) {
  BuildSample();
  ShowAt(1400);
  const int full = Ribbon->sizeHint().height();
  auto* customize = Ribbon->findChild<QToolButton*>(QStringLiteral("RibbonQuickAccessCustomize"));
  ASSERT_NE(customize, nullptr);
  EXPECT_EQ(customize->toolTip(), QStringLiteral("Dostosuj pasek szybkiego dostępu"));
  // Action 0 moves the quick-access bar below, action 1 is a separator, action 2 minimizes.
  EXPECT_EQ(MenuTexts(customize->menu()),
            (QStringList{"&Pokaż pasek szybkiego dostępu pod wstążką", "-", "&Minimalizuj wstążkę"}));
  customize->menu()->actions().at(2)->trigger();
  RunQueued();
  EXPECT_TRUE(Ribbon->Minimized());
  EXPECT_LT(Ribbon->sizeHint().height(), full);
  // While minimized, the groups of the active tab show no link widgets.
  EXPECT_EQ(Ribbon->LinkWidget(Receipt->Links().front()), nullptr);
  // The button is looked up again after the change instead of reusing the earlier pointer.
  customize = Ribbon->findChild<QToolButton*>(QStringLiteral("RibbonQuickAccessCustomize"));
  // The last entry's text changes while the ribbon is minimized.
  EXPECT_EQ(MenuTexts(customize->menu()).last(), QStringLiteral("Rozwiń wstążkę"));
  customize->menu()->actions().at(0)->trigger();
  EXPECT_TRUE(Ribbon->QuickAccessBelow());
  Ribbon->SetMinimized(false);
  RunQueued();
  // With the quick-access bar below, the restored ribbon is expected to be two pixels taller than
  // the original.
  EXPECT_EQ(Ribbon->sizeHint().height(), full + 2);
}

// Renders the sample ribbon light and dark; with VARENTA_RIBBON_PNG_DIR set the pictures are kept there.
TEST_F(TAppRibbonViewTest, RendersLightAndDark) {
  // The theme is initialized first so SetMode can switch palettes.
  TAppTheme::Initialize();
  BuildSample();
  const QString folder = qEnvironmentVariable("VARENTA_RIBBON_PNG_DIR");
  for (const bool dark : {false, true}) {
    TAppTheme::SetMode(dark ? tmDark : tmLight, false);
    ShowAt(1100);
    const QImage image = Ribbon->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The grab covers exactly the height the ribbon asks for.
    EXPECT_EQ(image.height(), Ribbon->sizeHint().height());
    // The groups panel takes the palette of the appearance.
    const QColor panel = image.pixelColor(image.width() - 5, image.height() - 10);
    // Lightness below 128 is expected for the dark mode only.
    EXPECT_EQ(panel.lightness() < 128, dark);
    if (!folder.isEmpty()) {
      image.save(folder + (dark ? QStringLiteral("/ribbon-dark.png") : QStringLiteral("/ribbon-light.png")));
      // When saving is requested, a narrow rendering is also kept.
      ShowAt(620);
      Ribbon->grab().save(folder + (dark ? QStringLiteral("/ribbon-dark-narrow.png") : QStringLiteral("/ribbon-light-narrow.png")));
    }
  }
}

}  // namespace
