#include "ui/uAppRibbon.h"

#include "common/uException.h"
#include "uUiTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <memory>

namespace {

class TAppRibbonTest : public TUiTest {
protected:
  void SetUp() override {
    TUiTest::SetUp();
    Window = std::make_unique<QWidget>();
    Manager = new TAppBarManager(Window.get());
    Ribbon = new TAppRibbon(Window.get());
    Ribbon->SetBarManager(Manager);
  }
  void TearDown() override {
    Window.reset();
    TUiTest::TearDown();
  }

  static void RunQueued() { QCoreApplication::processEvents(); }

  std::unique_ptr<QWidget> Window;
  TAppBarManager* Manager = nullptr;
  TAppRibbon* Ribbon = nullptr;
};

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
  button->SetEnabled(false);
  button->Click();
  button->SetEnabled(true);
  button->SetVisible(ivNever);
  button->Click();
  EXPECT_TRUE(order.empty());
  button->Click(true);
  EXPECT_EQ(order.size(), 3u);
}

TEST_F(TAppRibbonTest, ItemClickHandlersChainAndAHandlerMayDestroyTheItem) {
  std::vector<int> calls;
  Manager->SetItemClickHandler([&](TAppBarItem*) { calls.push_back(1); });
  auto previous = Manager->SetItemClickHandler({});
  Manager->SetItemClickHandler([&, previous](TAppBarItem* AItem) {
    calls.push_back(2);
    previous(AItem);
  });
  auto* button = Manager->AddButton();
  button->Click();
  EXPECT_EQ(calls, (std::vector<int>{2, 1}));

  bool itemClicked = false;
  QObject::connect(button, &TAppBarItem::Clicked, [&] { itemClicked = true; });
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
  auto* lb = bar->ItemLinks()->Add(b, 1);
  auto* la2 = sub->ItemLinks()->Add(a, 99);
  EXPECT_EQ(la->Index(), 0);
  EXPECT_EQ(lb->Index(), 1);
  EXPECT_EQ(lc->Index(), 2);
  EXPECT_EQ(la2->Collection()->Owner(), sub);
  EXPECT_EQ(la->Collection()->Owner(), bar);
  EXPECT_EQ(a->Links(), (std::vector<TAppBarItemLink*>{la, la2}));

  lc->SetIndex(0);
  EXPECT_EQ(bar->ItemLinks()->At(0), lc);
  EXPECT_EQ(bar->ItemLinks()->At(1), la);
  lc->SetIndex(50);
  EXPECT_EQ(bar->ItemLinks()->At(2), lc);

  bar->ItemLinks()->Remove(la);
  EXPECT_EQ(a->Links(), (std::vector<TAppBarItemLink*>{la2}));
  EXPECT_EQ(bar->ItemLinks()->Count(), 2);
  EXPECT_THROW(bar->ItemLinks()->Add(nullptr), EArgumentNilException);
}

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
  EXPECT_EQ(bar->ItemLinks()->Count(), 2);
  EXPECT_EQ(sub->ItemLinks()->Count(), 0);
  EXPECT_EQ(Manager->Items(), (std::vector<TAppBarItem*>{sub, b}));

  // A destroyed sub item takes its links, and its links to it go too.
  sub->ItemLinks()->Add(b);
  delete sub;
  EXPECT_EQ(b->Links().size(), 1u);
  EXPECT_EQ(bar->ItemLinks()->Count(), 1);

  // A destroyed bar takes its group; its items lose the links.
  QPointer<TAppRibbonGroup> watch(group);
  delete bar;
  EXPECT_TRUE(watch.isNull());
  EXPECT_EQ(tab->GroupCount(), 1);
  EXPECT_TRUE(b->Links().empty());
  EXPECT_EQ(Manager->Bars(), (std::vector<TAppBar*>{other}));

  // The ribbon goes before the bar manager: the bars stay, the manager keeps working.
  Ribbon->SetQuickAccessToolBar(other);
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
  delete Manager;
  Manager = nullptr;
  EXPECT_EQ(tab->GroupCount(), 0);
  EXPECT_EQ(Ribbon->QuickAccessToolBar(), nullptr);
  EXPECT_EQ(Ribbon->BarManager(), nullptr);
  Ribbon->Relayout();
}

TEST_F(TAppRibbonTest, ActiveTabFollowsVisibility) {
  std::vector<TAppRibbonTab*> announced;
  QObject::connect(Ribbon, &TAppRibbon::ActiveTabChanged, [&](TAppRibbonTab* ATab) { announced.push_back(ATab); });
  auto* start = Ribbon->AddTab(QStringLiteral("Start"));
  auto* records = Ribbon->AddTab(QStringLiteral("Kartoteki"));
  auto* wms = Ribbon->AddTab(QStringLiteral("Magazyn WMS"));
  EXPECT_EQ(Ribbon->ActiveTab(), start);
  EXPECT_TRUE(start->IsActive());

  wms->SetVisible(false);
  Ribbon->SetActiveTab(wms);  // hidden: ignored
  EXPECT_EQ(Ribbon->ActiveTab(), start);
  Ribbon->SetActiveTab(records);
  EXPECT_EQ(Ribbon->ActiveTab(), records);

  // The active tab hidden: the first visible one.
  records->SetVisible(false);
  EXPECT_EQ(Ribbon->ActiveTab(), start);
  start->SetVisible(false);
  EXPECT_EQ(Ribbon->ActiveTab(), nullptr);
  wms->SetVisible(true);
  EXPECT_EQ(Ribbon->ActiveTab(), wms);

  // A removed active tab hands over to the first visible one.
  records->SetVisible(true);
  Ribbon->RemoveTab(wms);
  EXPECT_EQ(Ribbon->ActiveTab(), records);
  EXPECT_EQ(Ribbon->TabCount(), 2);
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
  b->SetIndex(0);
  EXPECT_EQ(Ribbon->Tab(0), b);
  EXPECT_EQ(a->Index(), 1);
  auto* bar1 = Manager->AddBar(QStringLiteral("1"));
  auto* bar2 = Manager->AddBar(QStringLiteral("2"));
  auto* g1 = a->AddGroup(bar1);
  auto* g0 = a->AddGroup(nullptr, 0);
  auto* g2 = a->AddGroup(bar2, 7);
  EXPECT_EQ(g0->Index(), 0);
  EXPECT_EQ(g1->Index(), 1);
  EXPECT_EQ(g2->Index(), 2);
  EXPECT_EQ(g0->Caption(), QString());
  g2->SetIndex(0);
  EXPECT_EQ(a->Group(0), g2);
  a->RemoveGroup(g1);
  EXPECT_EQ(a->GroupCount(), 2);
  b->RemoveGroup(g0);  // not its group: ignored
  EXPECT_EQ(a->GroupCount(), 2);
  EXPECT_EQ(g0->Tab(), a);
}

TEST_F(TAppRibbonTest, LayoutRunsOncePerBurstOfChanges) {
  auto* bar = Manager->AddBar(QStringLiteral("Dokumenty"));
  auto* tab = Ribbon->AddTab(QStringLiteral("Start"));
  tab->AddGroup(bar);
  RunQueued();
  const int start = Ribbon->LayoutCount();

  for (int i = 0; i < 5; ++i) bar->ItemLinks()->Add(Manager->AddButton(QString::number(i)));
  tab->SetCaption(QStringLiteral("Początek"));
  RunQueued();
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
  Manager->EndUpdate();
  Ribbon->EndUpdate();
  RunQueued();
  EXPECT_EQ(Ribbon->LayoutCount(), start + 3);
  EXPECT_FALSE(Manager->IsUpdating());
}

}  // namespace
