/*
 * Tests the pinning layer that sits on the tabbed window manager. The fixture builds a main window
 * and a ribbon whose items open one keyed window each. It answers every modal dialog with Yes and
 * records its title and message, and it initializes the pins on the bar manager last. The tests
 * cover how items are named by path and how each user's pins are stored as CRLF-joined text. They
 * also cover when a window can be pinned, how stored text is cleaned and aliased, and which pinned
 * commands reopen once per login. Finally they check that a click stays pending through its modal
 * windows and that Finalize restores the handlers it replaced.
 */
#include "ui/uAppMdiPins.h"

#include "ui/uAppDialog.h"
#include "ui/uAppMdi.h"
#include "ui/uAppModal.h"
#include "ui/uAppRibbon.h"
#include "ui/uAppUserSettings.h"
#include "uUiTestSupport.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QTabWidget>
#include <QToolButton>
#include <map>

namespace {

// Settings key for the pinned paths; Stored() reads it for user "jan" and turns "nothing written"
// into "(none)", so a test can tell an empty write from no write.
const QString KPinsKey = QStringLiteral("Varenta\\Przypiete okna");
// Pin button tooltip while the active tab is pinned; PinHint() is compared against this and
// KHintPin to read the button's state.
const QString KHintPinned = QStringLiteral(
    "Okno przypięte pinezką - otwiera się samo po zalogowaniu do programu. Kliknij, żeby je odpiąć.");
const QString KHintPin = QStringLiteral(
    "Przypnij okno pinezką - otworzy się samo po zalogowaniu do programu (dla zalogowanego użytkownika).");

// Counts modal windows as a listener sees them.
class TModalCounter : public QObject {
public:
  // Records the level at each notification; the click test expects begins {1} and ends {0}, so the
  // level is already raised when begin listeners run and already lowered when end listeners run.
  void Begin() { Begins.push_back(TAppModal::ModalLevel()); }
  void End() { Ends.push_back(TAppModal::ModalLevel()); }
  std::vector<int> Begins;
  std::vector<int> Ends;
};

// A main window with tabs and a ribbon built in code the way the program builds its own: tab "Magazyn"
// with group "Obrót magazynowy" (Dokumenty, Partie, Inwentaryzacja behind a question) and a drop-down
// "Raporty" (Obroty), tab "Kartoteki" (Towary); every command opens a window of its key.
class TPinsTest : public TUiTest {
protected:
  // The main form is set and the manager initialized before the ribbon exists, and
  // TAppMdiPins::Initialize runs only after every item and its click connection are in place.
  void SetUp() override {
    TUiTest::SetUp();
    Main = new QMainWindow;
    Main->setGeometry(100, 100, 1200, 800);
    TAppMainForm::Set(Main);
    TAppMdi::Initialize(Main);
    Manager = new TAppBarManager(Main);
    Ribbon = new TAppRibbon(Main);
    Ribbon->SetBarManager(Manager);
    Main->setMenuWidget(Ribbon);

    Stock = Manager->AddBar(QStringLiteral("Obrót magazynowy"));
    Documents = Command(Stock, QStringLiteral("Dokumenty"), QStringLiteral("DOKUMENTY"));
    Batches = Command(Stock, QStringLiteral("Partie"), QStringLiteral("PARTIE"));
    Stocktaking = Command(Stock, QStringLiteral("Inwentaryzacja"), QStringLiteral("INWENTARYZACJA"));
    Reports = Manager->AddSubItem(QStringLiteral("Raporty"));
    Stock->ItemLinks()->Add(Reports);
    Turnover = Manager->AddButton(QStringLiteral("Obroty"));
    Reports->ItemLinks()->Add(Turnover);
    // Turnover is linked only inside the Reports drop-down, so its path starts with the sub-item
    // caption: "Raporty|Obroty", not the group name.
    Opens(Turnover, QStringLiteral("OBROTY"));
    Catalogue = Manager->AddBar(QStringLiteral("Kartoteki"));
    Goods = Command(Catalogue, QStringLiteral("Towary"), QStringLiteral("TOWARY"));
    StockTab = Ribbon->AddTab(QStringLiteral("Magazyn"));
    StockTab->AddGroup(Stock);
    CatalogueTab = Ribbon->AddTab(QStringLiteral("Kartoteki"));
    CatalogueTab->AddGroup(Catalogue);

    // The stocktaking asks first while Ask is set.
    QObject::disconnect(Stocktaking, &TAppBarItem::Clicked, nullptr, nullptr);
    // Replaces the plain open connection made by Command; Confirm goes through the responder
    // below, which answers Yes, so with Ask set the window still opens, but after a question.
    QObject::connect(Stocktaking, &TAppBarItem::Clicked, Main, [this] {
      if (Ask && !TAppDialog::Confirm(QStringLiteral("Rozpocząć inwentaryzację?"))) return;
      OpenWindow(QStringLiteral("INWENTARYZACJA"));
    });
    // No dialog is really shown. Dialogs of TfrmAppDialog add "title: message" to Shown and any
    // other dialog adds an empty string, so tests can count both questions and pin messages.
    TAppModal::SetResponder([this](QDialog& ADialog) {
      auto* dialog = qobject_cast<TfrmAppDialog*>(&ADialog);
      Shown.push_back(dialog ? dialog->Options().EffectiveTitle() + QStringLiteral(": ") + dialog->Options().Message : QString());
      return mrYes;
    });
    TAppMdiPins::Initialize(Manager, QStringLiteral("Varenta"));
    Main->show();
  }

  void TearDown() override {
    TAppMdiPins::Finalize();
    RunQueued();  // a reopening still queued finds nobody logged in
    TAppMdi::FreeAll();
    TAppMdi::Finalize();
    delete Main;
    TAppUserSettings::Clear();
    TUiTest::TearDown();
  }

  TAppBarButton* Command(TAppBar* ABar, const QString& ACaption, const QString& AKey) {
    TAppBarButton* button = Manager->AddButton(ACaption);
    ABar->ItemLinks()->Add(button);
    Opens(button, AKey);
    return button;
  }
  void Opens(TAppBarItem* AItem, const QString& AKey) {
    QObject::connect(AItem, &TAppBarItem::Clicked, Main, [this, AKey] { OpenWindow(AKey); });
  }
  // TAppMdi::Open reuses the window already open under the key and calls the factory only for a
  // new key; the window title is the key itself.
  QWidget* OpenWindow(const QString& AKey) {
    return TAppMdi::Open(AKey, [AKey] {
      auto* form = new QWidget;
      form->setWindowTitle(AKey);
      return form;
    });
  }
  // Runs the queued calls (click ends, the reopening) and whatever they queue.
  static void RunQueued() {
    // Several rounds so that calls queued by a queued call also run; five is a fixed bound, not a
    // count of expected steps.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  static QWidget* Active() { return TAppMdi::Tabs()->currentWidget(); }
  static QString ActiveKey() { return TAppMdi::KeyOf(Active()); }
  static QString Stored() { return TAppUserSettings::ReadFallback(KPinsKey, QStringLiteral("jan")).value_or(QStringLiteral("(none)")); }
  static QString PinHint() { return TAppMdiPins::PinButton()->toolTip(); }
  // Drains the queue so the click's end, which is queued, has run before the test looks at the
  // result.
  void Click(TAppBarItem* AItem) {
    AItem->Click();
    RunQueued();
  }
  // The next login of the same user after every window was closed.
  static bool LoginAgain(const QString& AUser) {
    // CloseAll fails if any window refuses to close. Logging out with an empty user makes the next
    // SetUser a new login. Its result tells whether a reopening was queued.
    EXPECT_TRUE(TAppMdi::CloseAll());
    TAppMdiPins::SetUser(QString());
    return TAppMdiPins::SetUser(AUser);
  }

  QMainWindow* Main = nullptr;
  TAppBarManager* Manager = nullptr;
  TAppRibbon* Ribbon = nullptr;
  TAppBar* Stock = nullptr;
  TAppBar* Catalogue = nullptr;
  TAppBarButton* Documents = nullptr;
  TAppBarButton* Batches = nullptr;
  TAppBarButton* Stocktaking = nullptr;
  TAppBarSubItem* Reports = nullptr;
  TAppBarButton* Turnover = nullptr;
  TAppBarButton* Goods = nullptr;
  TAppRibbonTab* StockTab = nullptr;
  TAppRibbonTab* CatalogueTab = nullptr;
  bool Ask = false;
  std::vector<QString> Shown;
};

// Paths follow the item's first place. A group gives "bar caption|item caption" and a drop-down
// gives its sub-item caption. The application menu gives its name, a named item gives its name
// alone, and an item in no bar gets an empty prefix. FindItem inverts each path.
TEST_F(TPinsTest, ItemPathNamesTheCommandByItsPlace) {
  TAppApplicationMenu* menu = Manager->AddApplicationMenu(QStringLiteral("mnuPlik"));
  TAppBarButton* options = Manager->AddButton(QStringLiteral("Opcje"));
  menu->ItemLinks()->Add(options);
  TAppBarButton* named = Manager->AddButton(QStringLiteral("Użytkownicy"));
  named->SetName(QStringLiteral("btnUsers"));
  Stock->ItemLinks()->Add(named);
  const std::map<const TAppBarItem*, QString> expected = {
      {Batches, QStringLiteral("Obrót magazynowy|Partie")},
      {Turnover, QStringLiteral("Raporty|Obroty")},
      {options, QStringLiteral("mnuPlik|Opcje")},
      {named, QStringLiteral("btnUsers")},
      {Manager->AddButton(QStringLiteral("Luźny")), QStringLiteral("|Luźny")},
  };
  for (const auto& [item, path] : expected) {
    EXPECT_EQ(TAppMdiPins::ItemPath(item), path);
    EXPECT_EQ(TAppMdiPins::FindItem(path), item);
  }
  EXPECT_EQ(TAppMdiPins::ItemPath(nullptr), QString());
}

TEST_F(TPinsTest, PinnedWindowsReopenOnceAfterTheNextLogin) {
  // The first login with nothing stored has nothing to reopen, so it returns false.
  EXPECT_FALSE(TAppMdiPins::SetUser(QStringLiteral("jan")));
  EXPECT_EQ(TAppUserSettings::CurrentUser(), QStringLiteral("jan"));
  EXPECT_EQ(PinHint(), KHintPin);
  Click(Batches);
  ASSERT_EQ(ActiveKey(), QStringLiteral("PARTIE"));
  EXPECT_FALSE(TAppMdiPins::ClickPending());
  // Only a window opened by a finished ribbon click gets a path; ClickPending is false here
  // because Click already drained the queued end.
  EXPECT_EQ(TAppMdiPins::OpenedPath(QStringLiteral("PARTIE")), QStringLiteral("Obrót magazynowy|Partie"));
  TAppMdiPins::PinButton()->click();
  // Pinning writes the setting at once, not at logout.
  EXPECT_EQ(Stored(), QStringLiteral("Obrót magazynowy|Partie"));
  EXPECT_EQ(PinHint(), KHintPinned);
  Click(Turnover);
  EXPECT_EQ(PinHint(), KHintPin);
  TAppMdiPins::PinButton()->click();
  Click(Goods);
  // Pins are stored in pin order and joined by CRLF; opening Goods without pinning leaves the list
  // unchanged.
  EXPECT_EQ(Stored(), QStringLiteral("Obrót magazynowy|Partie\r\nRaporty|Obroty"));
  // Back on a pinned tab the button says so.
  TAppMdi::Tabs()->setCurrentWidget(TAppMdi::Find(QStringLiteral("PARTIE")));
  EXPECT_EQ(PinHint(), KHintPinned);

  // The same login without closing the windows reopens nothing.
  TAppMdiPins::SetUser(QString());
  EXPECT_FALSE(TAppMdiPins::SetUser(QStringLiteral("jan")));

  // After every window is closed, the login returns true but opens nothing until the queue runs.
  // Then both pinned windows open, and the first stored path, PARTIE, ends up active.
  ASSERT_TRUE(LoginAgain(QStringLiteral("jan")));
  EXPECT_EQ(TAppMdi::WindowCount(), 0);
  RunQueued();
  EXPECT_EQ(TAppMdi::WindowCount(), 2);
  EXPECT_NE(TAppMdi::Find(QStringLiteral("OBROTY")), nullptr);
  EXPECT_EQ(ActiveKey(), QStringLiteral("PARTIE"));
  EXPECT_EQ(PinHint(), KHintPinned);
  // A repeated SetUser for the user already logged in returns false, so pinned windows reopen once
  // per login.
  EXPECT_FALSE(TAppMdiPins::SetUser(QStringLiteral("jan")));

  // Unpinning writes the shorter list; another user has pins of his own.
  TAppMdiPins::PinButton()->click();
  // The active tab is PARTIE, so the click unpins it and only the Obroty path stays stored.
  EXPECT_EQ(Stored(), QStringLiteral("Raporty|Obroty"));
  EXPECT_EQ(PinHint(), KHintPin);
  EXPECT_FALSE(TAppMdiPins::SetUser(QStringLiteral("ewa")));
  EXPECT_TRUE(TAppMdiPins::Pins().isEmpty());
}

// Each refused PinClick shows one message through the responder. Shown therefore fills in order:
// no window, a window not from the ribbon, the stocktaking question, the window opened after it,
// and no user.
TEST_F(TPinsTest, WindowsThatCannotBePinnedAreExplained) {
  const auto message = [](TAppMdiPinState AState) {
    return QStringLiteral("Pinezka: ") + TAppMdiPins::PinStateMessage(AState);
  };
  TAppMdiPins::SetUser(QStringLiteral("jan"));
  TAppMdiPins::PinClick();
  // Opened from another window, not from the ribbon.
  OpenWindow(QStringLiteral("KARTOTEKA"));
  TAppMdiPins::PinClick();
  // Opened after a question.
  Ask = true;
  // The responder answers the question with Yes, so the window opens, but it is marked as opened
  // after a question and gets no path.
  Click(Stocktaking);
  ASSERT_EQ(ActiveKey(), QStringLiteral("INWENTARYZACJA"));
  EXPECT_EQ(TAppMdiPins::OpenedPath(QStringLiteral("INWENTARYZACJA")), QString());
  TAppMdiPins::PinClick();
  // Nobody logged in.
  TAppMdiPins::SetUser(QString());
  TAppMdiPins::PinClick();
  ASSERT_EQ(Shown.size(), 5u);
  EXPECT_EQ(Shown[0], message(mpsNoWindow));
  EXPECT_EQ(Shown[1], message(mpsNotFromRibbon));
  EXPECT_EQ(Shown[2], TAppDialogOptions::DefaultTitle(dkConfirmation) + QStringLiteral(": Rozpocząć inwentaryzację?"));
  EXPECT_EQ(Shown[3], message(mpsOpenedAfterQuestion));
  EXPECT_EQ(Shown[4], message(mpsNoUser));
  EXPECT_EQ(Stored(), QStringLiteral("(none)"));

  // The same command without a question makes the window pinnable.
  TAppMdiPins::SetUser(QStringLiteral("jan"));
  Ask = false;
  Click(Stocktaking);
  // SetPinned returns true only when the state changes: the second call finds the window already
  // pinned, returns false and shows no message.
  EXPECT_EQ(TAppMdiPins::PinState(Active()), mpsCanPin);
  EXPECT_TRUE(TAppMdiPins::SetPinned(Active(), true));
  EXPECT_FALSE(TAppMdiPins::SetPinned(Active(), true));
  EXPECT_EQ(Stored(), QStringLiteral("Obrót magazynowy|Inwentaryzacja"));
  EXPECT_EQ(Shown.size(), 5u);
}

// Loading trims each line, skips blank ones, drops the repeated "Kartoteki|Towary" and also splits
// on a bare LF, which leaves three pins.
TEST_F(TPinsTest, StoredTextLoadsCleanAndFormerPathsMove) {
  TAppUserSettings::WriteFallback(KPinsKey, QStringLiteral("jan"),
                                  QStringLiteral("  Obrót magazynowy|Partie \r\n\r\n\tKartoteki|Towary\r\n"
                                                 "Kartoteki|Towary\nObrót magazynowy|Inwentaryzacja\r\n"));
  TAppMdiPins::SetUser(QStringLiteral("jan"));
  EXPECT_EQ(TAppMdiPins::Pins(), QStringList({QStringLiteral("Obrót magazynowy|Partie"), QStringLiteral("Kartoteki|Towary"),
                                              QStringLiteral("Obrót magazynowy|Inwentaryzacja")}));
  // Untouched text is not written back.
  EXPECT_TRUE(Stored().startsWith(QStringLiteral("  Obrót")));

  // The batches and the stocktaking moved to a group of their own.
  TAppBar* batches = Manager->AddBar(QStringLiteral("Partie i inwentaryzacja"));
  StockTab->AddGroup(batches);
  for (TAppBarItem* item : {static_cast<TAppBarItem*>(Batches), static_cast<TAppBarItem*>(Stocktaking)}) {
    Stock->ItemLinks()->Remove(item->Links().front());
    batches->ItemLinks()->Add(item);
  }
  // AddAlias trims the old path and rewrites the stored list in place. The old entry takes the
  // item's current path and keeps its position, so Partie stays first.
  TAppMdiPins::AddAlias(QStringLiteral(" Obrót magazynowy|Partie "), Batches);
  EXPECT_EQ(Stored(), QStringLiteral("Partie i inwentaryzacja|Partie\r\nKartoteki|Towary\r\nObrót magazynowy|Inwentaryzacja"));
  TAppMdiPins::AddAlias(QStringLiteral("Obrót magazynowy|Inwentaryzacja"), Stocktaking);
  EXPECT_EQ(Stored(), QStringLiteral("Partie i inwentaryzacja|Partie\r\nKartoteki|Towary\r\nPartie i inwentaryzacja|Inwentaryzacja"));
  // Ignored: no item, a path equal to the item's, an empty one.
  TAppMdiPins::AddAlias(QStringLiteral("Stare|Partie"), nullptr);
  TAppMdiPins::AddAlias(QStringLiteral("Partie i inwentaryzacja|Partie"), Batches);
  TAppMdiPins::AddAlias(QStringLiteral(" \r\n"), Batches);
  EXPECT_EQ(TAppMdiPins::ResolveAlias(QStringLiteral("Stare|Partie")), QStringLiteral("Stare|Partie"));
  EXPECT_EQ(TAppMdiPins::FindItem(QStringLiteral("Obrót magazynowy|Partie")), Batches);

  // A ring of aliases ends after ten steps.
  TAppBarButton* a = Manager->AddButton(QStringLiteral("A"));
  TAppBarButton* b = Manager->AddButton(QStringLiteral("B"));
  // "|B" now means a, whose own path is "|A", and "|A" means b. Once both buttons are deleted the
  // two aliases still point at each other, resolution stops instead of looping, and FindItem finds
  // nothing.
  TAppMdiPins::AddAlias(QStringLiteral("|B"), a);
  TAppMdiPins::AddAlias(QStringLiteral("|A"), b);
  delete a;
  delete b;
  EXPECT_EQ(TAppMdiPins::ResolveAlias(QStringLiteral("|A")), QStringLiteral("|A"));
  EXPECT_EQ(TAppMdiPins::FindItem(QStringLiteral("|A")), nullptr);
}

// At login the Towary tab is hidden, "Stare|Nic" names no item, Dokumenty is disabled and the
// Obroty drop-down is never visible, so only Partie opens. Only the unknown path is dropped from
// storage.
TEST_F(TPinsTest, ReopenSkipsCommandsThatCannotRunAndDropsGoneOnes) {
  TAppUserSettings::WriteFallback(KPinsKey, QStringLiteral("jan"),
                                  QStringLiteral("Kartoteki|Towary\r\nStare|Nic\r\nObrót magazynowy|Dokumenty\r\n"
                                                 "Raporty|Obroty\r\nObrót magazynowy|Partie"));
  Documents->SetEnabled(false);
  CatalogueTab->SetVisible(false);
  Reports->SetVisible(ivNever);
  ASSERT_TRUE(TAppMdiPins::SetUser(QStringLiteral("jan")));
  RunQueued();
  EXPECT_EQ(TAppMdi::WindowCount(), 1);
  EXPECT_EQ(ActiveKey(), QStringLiteral("PARTIE"));
  EXPECT_EQ(Stored(), QStringLiteral("Kartoteki|Towary\r\nObrót magazynowy|Dokumenty\r\nRaporty|Obroty\r\nObrót magazynowy|Partie"));

  // What the rights hide stays pinned and opens again once shown.
  Documents->SetEnabled(true);
  CatalogueTab->SetVisible(true);
  Reports->SetVisible(ivAlways);
  EXPECT_TRUE(TAppMdiPins::ItemCanRun(Turnover));
  // ReopenPinned returns 4 and the window count is 4, so the count includes Partie, which was
  // already open. The first stored path, TOWARY, ends up active.
  EXPECT_EQ(TAppMdiPins::ReopenPinned(), 4);
  EXPECT_EQ(TAppMdi::WindowCount(), 4);
  EXPECT_EQ(ActiveKey(), QStringLiteral("TOWARY"));
  // A link hidden in its bar, a hidden bar and the quick-access toolbar.
  Goods->Links().front()->SetVisible(false);
  EXPECT_FALSE(TAppMdiPins::ItemCanRun(Goods));
  TAppBar* quick = Manager->AddBar();
  quick->ItemLinks()->Add(Goods);
  Ribbon->SetQuickAccessToolBar(quick);
  EXPECT_TRUE(TAppMdiPins::ItemCanRun(Goods));
  quick->SetVisible(false);
  EXPECT_FALSE(TAppMdiPins::ItemCanRun(Goods));
  // A bar no ribbon shows.
  TAppBar* loose = Manager->AddBar(QStringLiteral("Luźny"));
  loose->ItemLinks()->Add(Goods);
  EXPECT_FALSE(TAppMdiPins::ItemCanRun(Goods));
}

// The click stays pending after Click returns and ends only when its queued end runs, once no
// modal window of the click is open.
TEST_F(TPinsTest, ClickEndsAfterItsModalWindowsAndTheLevelFollowsThem) {
  TModalCounter counter;
  TAppModal::ModalBeginListeners().Add(&counter, &TModalCounter::Begin);
  TAppModal::ModalEndListeners().Add(&counter, &TModalCounter::End);
  TAppMdiPins::SetUser(QStringLiteral("jan"));
  // A command that asks and then opens nothing: its click ends once the question has gone.
  Ask = true;
  // The responder runs inside the question, so the level is 1 there and back to 0 after Click
  // returns.
  TAppModal::SetResponder([](QDialog&) {
    EXPECT_EQ(TAppModal::ModalLevel(), 1);
    return mrNo;
  });
  Stocktaking->Click();
  EXPECT_TRUE(TAppMdiPins::ClickPending());
  EXPECT_EQ(TAppModal::ModalLevel(), 0);
  RunQueued();
  EXPECT_FALSE(TAppMdiPins::ClickPending());
  EXPECT_EQ(TAppMdi::WindowCount(), 0);
  EXPECT_EQ(counter.Begins, std::vector<int>{1});
  EXPECT_EQ(counter.Ends, std::vector<int>{0});

  // While a modal window of the click is open its queued end does nothing.
  TAppModal::SetResponder([](QDialog&) {
    RunQueued();
    EXPECT_TRUE(TAppMdiPins::ClickPending());
    return mrNo;
  });
  Stocktaking->Click();
  RunQueued();
  EXPECT_FALSE(TAppMdiPins::ClickPending());

  // A window opened later from elsewhere is no ribbon window.
  OpenWindow(QStringLiteral("KARTOTEKA"));
  EXPECT_EQ(TAppMdiPins::PinState(Active()), mpsNotFromRibbon);
  TAppModal::ModalBeginListeners().Remove(&counter, &TModalCounter::Begin);
  TAppModal::ModalEndListeners().Remove(&counter, &TModalCounter::End);
}

// Finalizing first lets the test install its own click and page handlers. The next Initialize
// wraps them, so they keep running while pins are tracked.
TEST_F(TPinsTest, FinalizeGivesBackWhatItReplaced) {
  TAppMdiPins::Finalize();
  std::vector<QString> clicks;
  int pages = 0;
  Manager->SetItemClickHandler([&clicks](TAppBarItem* AItem) { clicks.push_back(AItem->Caption()); });
  TAppMdi::HostLink()->SetPageChangedHandler([&pages] { ++pages; });
  TAppMdiPins::Initialize(Manager, QStringLiteral("Varenta"));
  // The pin button comes first in the tab strip's header, before the undock button.
  auto* row = static_cast<QHBoxLayout*>(TAppMdi::HostLink()->HeaderButtons()->layout());
  ASSERT_EQ(row->count(), 2);
  EXPECT_EQ(row->itemAt(0)->widget(), TAppMdiPins::PinButton());
  EXPECT_EQ(row->itemAt(1)->widget(), TAppMdi::HostLink()->UndockButton());
  EXPECT_EQ(TAppMdiPins::PinButton()->objectName(), QStringLiteral("btnMdiPin"));

  TAppMdiPins::SetUser(QStringLiteral("jan"));
  Click(Goods);
  EXPECT_EQ(clicks, std::vector<QString>{QStringLiteral("Towary")});
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(TAppMdiPins::OpenedPath(QStringLiteral("TOWARY")), QStringLiteral("Kartoteki|Towary"));

  // After Finalize the user, the opened paths, the pin button, the link and OnOpened are gone,
  // while the test's own handlers are still called directly.
  TAppMdiPins::Finalize();
  EXPECT_EQ(TAppMdiPins::User(), QString());
  EXPECT_EQ(TAppMdiPins::OpenedPath(QStringLiteral("TOWARY")), std::nullopt);
  EXPECT_EQ(row->count(), 1);
  EXPECT_EQ(Main->findChild<TAppMdiPinsLink*>(), nullptr);
  EXPECT_FALSE(TAppMdi::OnOpened);
  Click(Batches);
  EXPECT_EQ(clicks.size(), 2u);
  EXPECT_EQ(pages, 2);
  EXPECT_FALSE(TAppMdiPins::SetUser(QStringLiteral("jan")));

  // Without a bar manager nothing is tracked and nothing reopens.
  TAppMdiPins::Initialize(nullptr, QStringLiteral("Varenta"));
  EXPECT_EQ(TAppMdiPins::PinButton(), nullptr);
  EXPECT_FALSE(TAppMdiPins::SetUser(QStringLiteral("jan")));
}

TEST_F(TPinsTest, PinsFollowTheLoginThroughTheWindowsGoingAway) {
  TAppMdiPins::SetUser(QStringLiteral("jan"));
  Click(Goods);
  TAppMdiPins::PinClick();
  // The main window goes before Finalize: the link forgets it all without touching what is gone.
  TAppMdi::FreeAll();
  TAppMdi::Finalize();
  delete Main;
  Main = nullptr;
  EXPECT_EQ(TAppMdiPins::Link(), nullptr);
  EXPECT_EQ(TAppMdiPins::BarManager(), nullptr);
  EXPECT_EQ(TAppMdiPins::PinButton(), nullptr);
  EXPECT_EQ(TAppMdiPins::ReopenPinned(), 0);
  TAppMdiPins::Finalize();
  // The pin written before the teardown stays in the user's settings.
  EXPECT_EQ(Stored(), QStringLiteral("Kartoteki|Towary"));
}

}  // namespace
