/*
 * Tests that TAppRibbonLayout arranges a ribbon: tabs placed by index, toolbars ordered into a
 * tab's groups, and bar items split into main and secondary links, with lookups from an item to
 * its toolbar and from a toolbar to its tab. The fixture builds a window that owns a bar manager
 * and a ribbon tied to it, because the layout is built on a ribbon and needs its manager.
 * TAppRibbonSettings adds the theme and window-scale button groups to a tab; its tests check that
 * the pressed buttons follow TAppTheme and TAppScale both ways. Errors are compared by their text
 * through ErrorOf.
 */
#include "ui/uAppRibbonLayout.h"
#include "ui/uAppRibbonSettings.h"

#include "common/uException.h"
#include "uUiTestSupport.h"

#include <QPointer>
#include <memory>

namespace {

class TAppRibbonLayoutTest : public TUiTest {
protected:
  // The ribbon must have its bar manager before the layout is built; ErrorTexts shows a ribbon
  // without one is rejected.
  void SetUp() override {
    TUiTest::SetUp();
    Window = std::make_unique<QWidget>();
    Manager = new TAppBarManager(Window.get());
    Ribbon = new TAppRibbon(Window.get());
    Ribbon->SetBarManager(Manager);
    Layout = std::make_unique<TAppRibbonLayout>(Ribbon);
  }
  void TearDown() override {
    // The layout goes first, before the window that owns the ribbon it was built on.
    Layout.reset();
    Window.reset();
    TUiTest::TearDown();
  }

  template <class F>
  static std::string ErrorOf(F AAction) {
    try {
      AAction();
    } catch (const Exception& e) {
      return e.what();
    }
    return "(no error)";
  }

  std::unique_ptr<QWidget> Window;
  TAppBarManager* Manager = nullptr;
  TAppRibbon* Ribbon = nullptr;
  std::unique_ptr<TAppRibbonLayout> Layout;
};

TEST_F(TAppRibbonLayoutTest, ErrorTexts) {
  // No ribbon gives EArgumentNilException; a ribbon without a bar manager gives EArgumentException
  // with its own text.
  EXPECT_THROW(TAppRibbonLayout(nullptr), EArgumentNilException);
  EXPECT_EQ(ErrorOf([] { TAppRibbonLayout layout(nullptr); }), "Nie podano wstążki.");
  TAppRibbon bare;
  EXPECT_EQ(ErrorOf([&] { TAppRibbonLayout layout(&bare); }), "Wstążka bez menedżera pasków.");
  // Braces make this a temporary; with parentheses the statement would declare a reference named
  // bare.
  EXPECT_THROW(TAppRibbonLayout{&bare}, EArgumentException);

  EXPECT_EQ(ErrorOf([&] { Layout->SetGroups(nullptr, {}); }), "Nie podano zakładki wstążki.");
  EXPECT_EQ(ErrorOf([&] { Layout->SetItems(nullptr, {}, {}); }), "Nie podano paska grupy wstążki.");
  EXPECT_EQ(ErrorOf([] { TAppRibbonSettings::Attach(nullptr, nullptr); }),
            "Ustawienia wyglądu wymagają menedżera pasków i zakładki wstążki.");
  // Settings need both a manager and a tab, and either one null throws.
  TAppRibbonTab* tab = Layout->AddTab(QStringLiteral("Start"));
  EXPECT_THROW(TAppRibbonSettings::Attach(Manager, nullptr), EArgumentNilException);
  EXPECT_THROW(TAppRibbonSettings::Attach(nullptr, tab), EArgumentNilException);

  // A missing toolbar names its place; the ones before it are placed already.
  TAppBar* first = Layout->AddBar(QStringLiteral("Dokumenty magazynowe"));
  EXPECT_THROW(Layout->SetGroups(tab, {first, nullptr}), EArgumentNilException);
  // The group is counted from 1 and the tab named by its caption.
  EXPECT_EQ(ErrorOf([&] { Layout->SetGroups(tab, {first, nullptr}); }), "Nie podano paska 2. grupy zakładki „Start”.");
  EXPECT_EQ(TAppRibbonLayout::GroupBars(tab), (std::vector<TAppBar*>{first}));
}

TEST_F(TAppRibbonLayoutTest, AddTabPlacesByIndex) {
  for (const char* caption : {"Start", "Kartoteki", "Magazyn WMS"}) Layout->AddTab(QString::fromUtf8(caption));
  // An index past the end (99) or -1 appends, and 0 inserts at the front, moving Start to 1.
  TAppRibbonTab* last = Layout->AddTab(QStringLiteral("Administracja"), 99);
  EXPECT_EQ(last->Index(), 3);
  TAppRibbonTab* appended = Layout->AddTab(QStringLiteral("Pomoc"), -1);
  EXPECT_EQ(appended->Index(), 4);
  TAppRibbonTab* first = Layout->AddTab(QStringLiteral("Nowa"), 0);
  EXPECT_EQ(Ribbon->Tab(0), first);
  EXPECT_EQ(Ribbon->Tab(1)->Caption(), QStringLiteral("Start"));

  // A new toolbar belongs to the layout's manager, is visible, and sits on no tab yet.
  TAppBar* bar = Layout->AddBar(QStringLiteral("Program"));
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(bar->Manager(), Manager);
  EXPECT_EQ(TAppRibbonLayout::TabOf(Ribbon, bar), nullptr);
}

TEST_F(TAppRibbonLayoutTest, SetGroupsOrdersMovesAndKeepsTheRest) {
  TAppRibbonTab* start = Layout->AddTab(QStringLiteral("Start"));
  TAppRibbonTab* records = Layout->AddTab(QStringLiteral("Kartoteki"));
  TAppBar* a = Layout->AddBar(QStringLiteral("A"));
  TAppBar* b = Layout->AddBar(QStringLiteral("B"));
  TAppBar* c = Layout->AddBar(QStringLiteral("C"));
  TAppBar* other = Layout->AddBar(QStringLiteral("Inna"));
  // Start already holds a group for other and an empty group; records holds b.
  start->AddGroup(other);
  start->AddGroup();  // a group without a toolbar
  records->AddGroup(b);

  // The listed toolbars take the first groups in order and other follows; the empty group stays,
  // so 5 groups, and b leaves records.
  Layout->SetGroups(start, {a, b, c});
  EXPECT_EQ(TAppRibbonLayout::GroupBars(start), (std::vector<TAppBar*>{a, b, c, other}));
  EXPECT_EQ(start->GroupCount(), 5);
  EXPECT_EQ(records->GroupCount(), 0);  // b moved here
  EXPECT_EQ(TAppRibbonLayout::TabOf(Ribbon, b), start);

  // Again in another order: the same groups, reordered.
  QPointer<TAppRibbonGroup> groupOfC(start->Group(2));
  Layout->SetGroups(start, {c, a});
  EXPECT_EQ(TAppRibbonLayout::GroupBars(start), (std::vector<TAppBar*>{c, a, b, other}));
  EXPECT_EQ(start->Group(0), groupOfC.data());

  // A toolbar shown twice loses every group.
  records->AddGroup(a);
  Layout->RemoveGroup(a);
  EXPECT_EQ(TAppRibbonLayout::TabOf(Ribbon, a), nullptr);
  EXPECT_EQ(records->GroupCount(), 0);
  Layout->RemoveGroup(nullptr);
}

TEST_F(TAppRibbonLayoutTest, SetItemsMovesItemsAndKeepsTheQuickAccessLinks) {
  TAppRibbonTab* tab = Layout->AddTab(QStringLiteral("Start"));
  TAppBar* documents = Layout->AddBar(QStringLiteral("Dokumenty magazynowe"));
  TAppBar* trade = Layout->AddBar(QStringLiteral("Obrót magazynowy"));
  // Quick-access and search toolbars come from the manager, not the layout; batches is linked in
  // the drop-down, trade, quick and search, stray only in trade.
  TAppBar* quick = Manager->AddBar(QStringLiteral("Pasek szybkiego dostępu"));
  TAppBar* search = Manager->AddBar(QStringLiteral("Szukaj"));
  Ribbon->SetQuickAccessToolBar(quick);
  Ribbon->SetTabAreaSearchToolBar(search);
  Layout->SetGroups(tab, {documents, trade});
  auto* receipt = Manager->AddButton(QStringLiteral("Przyjęcie"));
  auto* issue = Manager->AddButton(QStringLiteral("Wydanie"));
  auto* batches = Manager->AddButton(QStringLiteral("Partie"));
  auto* stray = Manager->AddButton(QStringLiteral("Obcy"));
  auto* more = Manager->AddSubItem(QStringLiteral("Więcej"));
  more->ItemLinks()->Add(batches);
  trade->ItemLinks()->Add(stray);
  trade->ItemLinks()->Add(batches);
  quick->ItemLinks()->Add(batches);
  search->ItemLinks()->Add(batches);

  // Nulls are skipped; the main items come first, then the secondary ones, and unnamed links such
  // as stray stay after them.
  Layout->SetItems(trade, {receipt, nullptr, issue}, {batches});
  EXPECT_EQ(TAppRibbonLayout::ItemsOf(trade), (std::vector<TAppBarItem*>{receipt, issue, batches, stray}));
  EXPECT_TRUE(TAppRibbonLayout::IsMain(TAppRibbonLayout::LinkOf(trade, receipt)));
  EXPECT_TRUE(TAppRibbonLayout::IsSecondary(TAppRibbonLayout::LinkOf(trade, batches)));
  EXPECT_FALSE(TAppRibbonLayout::IsMain(TAppRibbonLayout::LinkOf(trade, stray)));
  // Even with its view levels set by hand, stray does not become secondary.
  TAppRibbonLayout::LinkOf(trade, stray)->SetViewLevels(rvlSmallIcon);
  EXPECT_FALSE(TAppRibbonLayout::IsSecondary(TAppRibbonLayout::LinkOf(trade, stray)));

  // Into another group: out of the first, still in the quick-access and search toolbars and the drop-down.
  Layout->SetItems(documents, {}, {batches});
  EXPECT_EQ(TAppRibbonLayout::ItemsOf(trade), (std::vector<TAppBarItem*>{receipt, issue, stray}));
  EXPECT_EQ(TAppRibbonLayout::ItemsOf(documents), (std::vector<TAppBarItem*>{batches}));
  EXPECT_NE(TAppRibbonLayout::LinkOf(quick, batches), nullptr);
  EXPECT_NE(TAppRibbonLayout::LinkOf(search, batches), nullptr);
  EXPECT_EQ(more->ItemLinks()->Count(), 1);
  EXPECT_EQ(batches->Links().size(), 4u);
  EXPECT_EQ(TAppRibbonLayout::BarOf(Ribbon, batches), documents);
}

TEST_F(TAppRibbonLayoutTest, QueriesAnswerNoneForMissingArguments) {
  TAppRibbonTab* tab = Layout->AddTab(QStringLiteral("Start"));
  TAppBar* bar = Layout->AddBar(QStringLiteral("Program"));
  TAppBar* unplaced = Layout->AddBar(QStringLiteral("Poza"));
  auto* button = Manager->AddButton(QStringLiteral("Parametry"));
  unplaced->ItemLinks()->Add(button);
  // BarOf finds a toolbar only when it is placed on a tab.
  EXPECT_EQ(TAppRibbonLayout::BarOf(Ribbon, button), nullptr);  // its toolbar is on no tab
  tab->AddGroup(bar);
  bar->ItemLinks()->Add(button);
  EXPECT_EQ(TAppRibbonLayout::BarOf(Ribbon, button), bar);

  // Every lookup answers null, empty or false when an argument is missing.
  EXPECT_EQ(TAppRibbonLayout::TabOf(nullptr, bar), nullptr);
  EXPECT_EQ(TAppRibbonLayout::TabOf(Ribbon, nullptr), nullptr);
  EXPECT_EQ(TAppRibbonLayout::BarOf(nullptr, button), nullptr);
  EXPECT_EQ(TAppRibbonLayout::BarOf(Ribbon, nullptr), nullptr);
  EXPECT_TRUE(TAppRibbonLayout::GroupBars(nullptr).empty());
  EXPECT_TRUE(TAppRibbonLayout::ItemsOf(nullptr).empty());
  EXPECT_FALSE(TAppRibbonLayout::IsMain(nullptr));
  EXPECT_FALSE(TAppRibbonLayout::IsSecondary(nullptr));
  EXPECT_EQ(TAppRibbonLayout::LinkOf(nullptr, button), nullptr);
  EXPECT_EQ(TAppRibbonLayout::LinkOf(bar, nullptr), nullptr);
  // A button never linked on the toolbar has no link there.
  EXPECT_EQ(TAppRibbonLayout::LinkOf(bar, Manager->AddButton()), nullptr);
}

class TAppRibbonSettingsTest : public TAppRibbonLayoutTest {
protected:
  void SetUp() override {
    TAppRibbonLayoutTest::SetUp();
    Help = Layout->AddTab(QStringLiteral("Pomoc"));
  }

  // The pressed buttons, themes then scales, as their captions.
  static QStringList Pressed(const TAppRibbonSettings* ASettings) {
    QStringList pressed;
    for (TAppThemeMode mode : {tmSystem, tmLight, tmDark})
      if (ASettings->ThemeButton(mode) && ASettings->ThemeButton(mode)->Down())
        pressed << ASettings->ThemeButton(mode)->Caption();
    for (int i = 0; i < ASettings->ScaleButtonCount(); ++i)
      if (ASettings->ScaleButton(i) && ASettings->ScaleButton(i)->Down()) pressed << ASettings->ScaleButton(i)->Caption();
    return pressed;
  }

  TAppRibbonTab* Help = nullptr;
};

TEST_F(TAppRibbonSettingsTest, AttachBuildsBothGroupsInStepWithTheCurrentChoice) {
  // Mode and scale are set before Attach, and the new buttons start pressed to match.
  TAppTheme::SetMode(tmLight, true);  // chosen before the window (the login window does so)
  TAppScale::SetScale(125, false);
  TAppRibbonSettings* settings = TAppRibbonSettings::Attach(Manager, Help);
  // The component is owned by the manager, and its two toolbars fill Help's first two groups.
  EXPECT_EQ(settings->parent(), Manager);
  EXPECT_EQ(TAppRibbonLayout::GroupBars(Help), (std::vector<TAppBar*>{settings->ThemeBar(), settings->ScaleBar()}));
  EXPECT_EQ(Help->Group(0)->Caption(), QStringLiteral("Wygląd"));
  EXPECT_EQ(Help->Group(1)->Caption(), QStringLiteral("Wielkość okien"));
  QStringList captions, hints;
  std::vector<int> tags;
  for (TAppBar* bar : {settings->ThemeBar(), settings->ScaleBar()})
    for (TAppBarItem* item : TAppRibbonLayout::ItemsOf(bar)) {
      captions << item->Caption();
      hints << item->Hint();
      tags.push_back(item->Tag());
      EXPECT_EQ(static_cast<TAppBarButton*>(item)->ButtonStyle(), TAppBarButton::bsChecked);
    }
  EXPECT_EQ(captions, (QStringList{"Jak Windows", "Jasny", "Ciemny", "100%", "125%", "150%"}));
  // Theme tags follow the theme mode order and scale tags are the percentages.
  EXPECT_EQ(tags, (std::vector<int>{0, 1, 2, 100, 125, 150}));
  EXPECT_EQ(hints.at(0), QStringLiteral("Wygląd programu: jak w Windows, jasny lub ciemny - od razu we wszystkich oknach"));
  EXPECT_EQ(hints.at(5),
            QStringLiteral("Wielkość wszystkich okien programu: 100%, 125% lub 150% - od razu we wszystkich oknach"));
  EXPECT_EQ(settings->ScaleButtonCount(), 3);
  // Past the last scale button there is none.
  EXPECT_EQ(settings->ScaleButton(3), nullptr);
  EXPECT_EQ(Pressed(settings), (QStringList{"Jasny", "125%"}));

  // Choices made elsewhere show at once; the listeners go with the component.
  const int themeListeners = TAppTheme::ListenerCount();
  TAppTheme::SetMode(tmDark, false);
  TAppScale::SetScale(100, false);
  EXPECT_EQ(Pressed(settings), (QStringList{"Ciemny", "100%"}));
  delete settings;
  EXPECT_EQ(TAppTheme::ListenerCount(), themeListeners - 1);
  TAppScale::SetScale(150, false);  // no listener of a destroyed component left behind
}

TEST_F(TAppRibbonSettingsTest, ClicksApplyStoreAndReport) {
  TAppTheme::SetMode(tmLight, false);
  TAppRibbonSettings* settings = TAppRibbonSettings::Attach(Manager, Help);
  QStringList changes;
  settings->OnChanged = [&](const QString& ADescription) { changes << ADescription; };
  QWidget form;
  // A form laid out at 100 % so a later scale click can be seen to rescale it.
  TAppScale::ScaleForm(&form);  // a window of the program, laid out at 100 %

  // The pressed "Jasny" clicked again: nothing changes and it stays pressed.
  settings->ThemeButton(tmLight)->Click();
  EXPECT_TRUE(changes.isEmpty());
  EXPECT_EQ(Pressed(settings), (QStringList{"Jasny", "100%"}));

  // Each real change is applied, stored and reported through OnChanged with its description.
  settings->ThemeButton(tmDark)->Click();
  EXPECT_EQ(TAppTheme::Mode(), tmDark);
  EXPECT_EQ(TAppTheme::StoredMode(), tmDark);

  settings->ScaleButton(2)->Click();
  EXPECT_EQ(TAppScale::Current(), 150);
  EXPECT_EQ(TAppScale::StoredScale(), 150);
  EXPECT_EQ(TAppScale::FormScale(&form), 150);
  EXPECT_EQ(changes, (QStringList{"Wygląd: Ciemny", "Wielkość okien: 150%"}));
  EXPECT_EQ(Pressed(settings), (QStringList{"Ciemny", "150%"}));

  // An invalid scale changes nothing but puts the buttons right again.
  settings->ScaleButton(0)->SetDown(true);
  EXPECT_FALSE(settings->SelectScale(130));
  EXPECT_TRUE(settings->SelectScale(150));
  settings->SelectTheme(7);
  EXPECT_EQ(TAppScale::Current(), 150);
  EXPECT_EQ(TAppTheme::Mode(), tmDark);
  EXPECT_EQ(Pressed(settings), (QStringList{"Ciemny", "150%"}));
  EXPECT_EQ(changes.size(), 2);

  // A button destroyed elsewhere drops out.
  delete settings->ThemeButton(tmSystem);
  EXPECT_EQ(settings->ThemeButton(tmSystem), nullptr);
  settings->SelectTheme(tmSystem);
  EXPECT_EQ(Pressed(settings), (QStringList{"150%"}));
}

TEST_F(TAppRibbonSettingsTest, PackTextsTable) {
  // 101 texts at indexes 0 to 100; index 101 gives an empty string.
  EXPECT_EQ(TAppRibbonSettings::PackTextCount(), 101);
  EXPECT_EQ(TAppRibbonSettings::PackText(0), QStringLiteral("Dostosuj pasek szybkiego dostępu"));
  EXPECT_EQ(TAppRibbonSettings::PackText(100), QStringLiteral("&Pokaż kartę"));
  EXPECT_EQ(TAppRibbonSettings::PackText(101), QString());
  const std::pair<TAppRibbonText, const char*> shown[] = {
      {rtCustomizeQuickAccess, "Dostosuj pasek szybkiego dostępu"},
      {rtShowQuickAccessBelow, "&Pokaż pasek szybkiego dostępu pod wstążką"},
      {rtShowQuickAccessAbove, "&Pokaż pasek szybkiego dostępu nad wstążką"},
      {rtMinimizeRibbon, "&Minimalizuj wstążkę"},
      {rtMoreButtons, "Więcej przycisków"},
      {rtQuickAccessToolBar, "Pasek szybkiego dostępu"},
      {rtExpandRibbon, "Rozwiń wstążkę"}};
  // Each ribbon text key maps to its caption.
  for (const auto& [text, polish] : shown) EXPECT_EQ(TAppRibbonSettings::Text(text), QString::fromUtf8(polish));
}

}  // namespace
