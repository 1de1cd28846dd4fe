/*
 * Tests the tabbed window manager. Each key opens one window as a tab in the QTabWidget that
 * becomes the main window's central widget, and the fixture counts the OnChanged and OnOpened
 * hooks. The tests cover how a code form looks in a tab and how tabs close through modal-result
 * buttons, close requests and middle clicks. They also cover freeing of tied objects, CloseAll, a
 * preparation that fails, and undocking onto a monitor and docking back. The last tests check the
 * status panel following the active tab and the fallback without tabs. TearDown clears the static
 * hooks and the monitor query before freeing windows, so nothing carries over into the next test.
 */
#include "ui/uAppMdi.h"

#include "common/uException.h"
#include "ui/uAppCodeForm.h"
#include "ui/uAppLabel.h"
#include "ui/uAppStatusBar.h"
#include "uUiFormTestSupport.h"

#include <QAction>
#include <QCloseEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <stdexcept>

namespace {

// A window with the usual footer: OK, Cancel, and a button of its own.
class TMdiTestWindow : public TAppCodeForm {
public:
  explicit TMdiTestWindow(const QString& ATitle, const QString& ASubtitle = QStringLiteral("Podtytuł okna"))
      : TAppCodeForm(nullptr, ATitle, ASubtitle) {
    Apply = AddButton(Body(), QStringLiteral("Zastosuj"), aiOk, nullptr, 0);
    // Apply has no handler of its own, only the modal-result property, so clicking it closes the
    // tab (see lower->Apply below).
    Apply->setProperty(TAppMdi::ModalResultProperty, mrOk);
    // Footer buttons carry their modal result and own-click mark by themselves.
    Cancel = AddFooterButton(QStringLiteral("Anuluj"), aiCancel, nullptr, mrCancel);
    // Save has an empty handler but still closes the tab through its mrOk result, as the Save
    // click in the first test shows.
    Save = AddFooterButton(QStringLiteral("Zapisz"), aiSave, [] {}, mrOk);
    resize(700, 500);
  }
  bool Refuse = false;
  QPushButton* Apply;
  QPushButton* Cancel;
  QPushButton* Save;

protected:
  // Ignoring the close event stands for a window that refuses to close, which is used for close
  // requests and for CloseAll.
  void closeEvent(QCloseEvent* AEvent) override {
    if (Refuse)
      AEvent->ignore();
    else
      TAppCodeForm::closeEvent(AEvent);
  }
};

// Records when it is freed.
class TTied {
public:
  TTied(std::vector<QString>& ALog, QString AName) : FLog(ALog), FName(std::move(AName)) {}
  // The destructor appends the name, so the order of freed tells the freeing order.
  ~TTied() { FLog.push_back(FName); }

private:
  std::vector<QString>& FLog;
  QString FName;
};

class TMdiTest : public TUiFormTest {
protected:
  void SetUp() override {
    TUiFormTest::SetUp();
    Main = new QMainWindow;
    Main->setGeometry(100, 100, 1200, 800);
    Bar = new TStatusBarControl(Main);
    TAppStatusBar::Initialize(Bar);
    TAppMainForm::Set(Main);
    TAppMdi::Initialize(Main);
    TAppMdi::OnChanged = [this] { ++Changes; };
    TAppMdi::OnOpened = [this](const QString& AKey, QWidget*) { Opened.push_back(AKey); };
    Main->show();
  }
  void TearDown() override {
    TAppMdi::OnChanged = nullptr;
    TAppMdi::OnOpened = nullptr;
    TAppMdi::ShowHandler = nullptr;
    TAppMdi::SetMonitorQuery({});
    TAppMdi::FreeAll();
    TAppMdi::Finalize();
    delete Main;
    TUiFormTest::TearDown();
  }

  // Made counts factory calls, so a key reused without building a window is visible. The cast
  // holds because this factory always builds a TMdiTestWindow.
  TMdiTestWindow* Open(const QString& AKey, const QString& ATitle = QString()) {
    return static_cast<TMdiTestWindow*>(TAppMdi::Open(AKey, [this, AKey, ATitle]() -> QWidget* {
      ++Made;
      return new TMdiTestWindow(ATitle.isEmpty() ? AKey : ATitle);
    }));
  }

  static void Settle() {
    QCoreApplication::processEvents();
    // Forces pending deleteLater deletions, which processEvents alone does not run here, so
    // QPointer checks see the window gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QTabWidget* Tabs() const { return TAppMdi::Tabs(); }

  QMainWindow* Main = nullptr;
  TStatusBarControl* Bar = nullptr;
  int Changes = 0;
  int Made = 0;
  std::vector<QString> Opened;
};

}  // namespace

// Keys are case-sensitive, so "Uzytkownicy" and "uzytkownicy" are two windows. Reopening an
// existing key still reports OnOpened, and each new window counts two changes, 2 × 2 = 4.
TEST_F(TMdiTest, OpensEachKeyOnceAsATab) {
  ASSERT_TRUE(TAppMdi::IsTabbed());
  EXPECT_EQ(Main->centralWidget(), Tabs());
  TMdiTestWindow* users = Open(QStringLiteral("Uzytkownicy"), QStringLiteral("Użytkownicy"));
  TMdiTestWindow* lower = Open(QStringLiteral("uzytkownicy"));
  EXPECT_NE(users, lower);
  EXPECT_EQ(Open(QStringLiteral("Uzytkownicy")), users);
  EXPECT_EQ(Made, 2);
  EXPECT_EQ(Tabs()->count(), 2);
  EXPECT_EQ(Tabs()->currentWidget(), users);
  EXPECT_EQ(Tabs()->tabText(0), QStringLiteral("Użytkownicy"));
  EXPECT_EQ(Opened, (std::vector<QString>{QStringLiteral("Uzytkownicy"), QStringLiteral("uzytkownicy"),
                                          QStringLiteral("Uzytkownicy")}));
  EXPECT_EQ(Changes, 4);  // registered, then docked
  EXPECT_EQ(TAppMdi::WindowCount(), 2);
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("uzytkownicy")), lower);
  EXPECT_EQ(TAppMdi::KeyOf(users), QStringLiteral("Uzytkownicy"));
  // A factory that returns null opens nothing and fires no change.
  EXPECT_EQ(TAppMdi::Open(QStringLiteral("Brak"), [] { return nullptr; }), nullptr);
  EXPECT_EQ(Changes, 4);

  // In a tab: no header, a compact footer without the Cancel button, the tab's hint from the titles.
  EXPECT_FALSE(users->Header()->LayoutVisible());
  EXPECT_TRUE(users->IsCompactFooter());
  EXPECT_FALSE(TAppLayoutItem::Of(users->Cancel)->LayoutVisible());
  EXPECT_TRUE(TAppLayoutItem::Of(users->Save)->LayoutVisible());
  EXPECT_EQ(TAppMdi::TabHint(users), QStringLiteral("Użytkownicy - Podtytuł okna"));
  users->SetTitle(QStringLiteral("Użytkownicy programu"), QString());
  EXPECT_EQ(Tabs()->tabText(0), QStringLiteral("Użytkownicy programu"));
  // Esc does not close a tab as it would cancel a dialog.
  QTest::keyClick(users, Qt::Key_Escape);
  Settle();
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("Uzytkownicy")), users);

  // A button with a modal result and no handler of its own closes the tab; so does the footer's OK.
  QPointer<QWidget> gone = lower;
  Tabs()->setCurrentWidget(lower);
  lower->Apply->click();
  Settle();
  EXPECT_TRUE(gone.isNull());
  gone = users;
  users->Save->click();
  Settle();
  EXPECT_TRUE(gone.isNull());
  EXPECT_EQ(Tabs()->count(), 0);
  EXPECT_EQ(TAppMdi::WindowCount(), 0);
}

TEST_F(TMdiTest, ClosingFreesTheWindowAndItsTiedObjectsLastFirst) {
  TMdiTestWindow* window = Open(QStringLiteral("A"));
  std::vector<QString> freed;
  auto* first = new QObject;
  QObject::connect(first, &QObject::destroyed, [&freed] { freed.push_back(QStringLiteral("first")); });
  // Adding the same object twice and adding null are ignored, so first is freed once. The
  // unique_ptr overload returns the raw pointer of the object it now holds.
  TAppMdi::AddObject(window, first);
  TAppMdi::AddObject(window, first);
  TAppMdi::AddObject(window, nullptr);
  TTied* second = TAppMdi::AddObject(window, std::make_unique<TTied>(freed, QStringLiteral("second")));
  EXPECT_NE(second, nullptr);
  try {
    // A null window raises EArgumentNilException instead of tying the object to nothing.
    TAppMdi::AddObject(nullptr, first);
    FAIL();
  } catch (const EArgumentNilException& AError) {
    EXPECT_STREQ(AError.what(), "Obiekt można powiązać tylko z utworzonym oknem.");
  }
  // An object tied to a window the manager does not know is freed with it too.
  {
    QWidget plain;
    TAppMdi::AddObject(&plain, std::make_unique<TTied>(freed, QStringLiteral("plain")));
  }
  EXPECT_EQ(freed, std::vector<QString>{QStringLiteral("plain")});
  freed.clear();

  window->Refuse = true;
  // The refusing window ignores the close request and stays registered.
  emit Tabs()->tabCloseRequested(0);
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("A")), window);
  window->Refuse = false;
  Changes = 0;
  QPointer<QWidget> gone = window;
  emit Tabs()->tabCloseRequested(0);
  EXPECT_TRUE(gone.isNull());
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("A")), nullptr);
  // Tied objects are freed last-added first, and closing a tab fires exactly one change.
  EXPECT_EQ(freed, (std::vector<QString>{QStringLiteral("second"), QStringLiteral("first")}));
  EXPECT_EQ(Changes, 1);

  // A middle click on a tab closes it.
  Open(QStringLiteral("B"));
  QTabBar* bar = Tabs()->tabBar();
  QTest::mouseClick(bar, Qt::MiddleButton, Qt::NoModifier, bar->tabRect(0).center());
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("B")), nullptr);
  EXPECT_EQ(Tabs()->count(), 0);
}

TEST_F(TMdiTest, CloseAllAsksEveryWindow) {
  Open(QStringLiteral("A"));
  TMdiTestWindow* refusing = Open(QStringLiteral("B"));
  Open(QStringLiteral("C"));
  refusing->Refuse = true;
  // CloseAll closes A and C, stops at nothing but keeps B, and returns false. CloseAllCount grows
  // only on full success, including a call with no windows open.
  EXPECT_FALSE(TAppMdi::CloseAll());
  EXPECT_EQ(TAppMdi::CloseAllCount(), 0);
  EXPECT_EQ(TAppMdi::WindowCount(), 1);
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("B")), refusing);
  refusing->Refuse = false;
  EXPECT_TRUE(TAppMdi::CloseAll());
  EXPECT_EQ(TAppMdi::CloseAllCount(), 1);
  EXPECT_EQ(TAppMdi::WindowCount(), 0);
  EXPECT_TRUE(TAppMdi::CloseAll());
  EXPECT_EQ(TAppMdi::CloseAllCount(), 2);
}

TEST_F(TMdiTest, AFailedPreparationFreesTheWindowAndRegistersNothing) {
  QPointer<QWidget> made;
  // The first change, fired while registering, throws; the window is freed, no tab or key is left
  // and OnOpened never runs.
  TAppMdi::OnChanged = [this] {
    if (++Changes == 1) throw std::runtime_error("change handler");
  };
  EXPECT_THROW(TAppMdi::Open(QStringLiteral("A"),
                             [&made]() -> QWidget* {
                               made = new TMdiTestWindow(QStringLiteral("A"));
                               return made;
                             }),
               std::runtime_error);
  EXPECT_TRUE(made.isNull());
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("A")), nullptr);
  EXPECT_EQ(Tabs()->count(), 0);
  EXPECT_TRUE(Opened.empty());
}

// With no monitor query the expected geometry is centred on a 1920 × 1080 screen and shifted 40
// px; a 700 × 500 window would land at (650, 330).
TEST_F(TMdiTest, UndocksOntoTheOtherMonitorAndDocksBackOnce) {
  // One monitor: centred on it, 40 px right and down.
  TMdiTestWindow* window = Open(QStringLiteral("A"));
  Open(QStringLiteral("B"));
  Tabs()->setCurrentWidget(window);
  Changes = 0;
  TAppMdi::UndockActive();
  ASSERT_TRUE(TAppMdi::IsUndocked(window));
  EXPECT_TRUE(window->isWindow());
  // Its size is the one it is fitted to when it shows.
  Settle();
  QSize size = window->size();
  EXPECT_EQ(window->geometry(), QRect(QPoint((1920 - size.width()) / 2 + 40, (1080 - size.height()) / 2 + 40), size));
  EXPECT_EQ(TAppMdi::WindowCount(), 1);
  // Undocking takes the window out of the tabs: one change, and the count drops from 2 to 1.
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(window->Header()->LayoutVisible());
  EXPECT_FALSE(window->IsCompactFooter());
  ASSERT_NE(TAppMdiLink::Existing(window)->DockButton(), nullptr);
  EXPECT_TRUE(TAppLayoutItem::Of(TAppMdiLink::Existing(window)->DockButton())->LayoutVisible());
  // Undock returns false for a window already undocked.
  EXPECT_FALSE(TAppMdi::Undock(window));

  // Opening its key again shows the undocked window, also from minimized.
  window->showMinimized();
  EXPECT_EQ(Open(QStringLiteral("A")), window);
  EXPECT_FALSE(window->isMinimized());

  // The window's menu command (the low four bits aside) docks it after the current event; twice does nothing.
  TAppMdiLink* link = TAppMdiLink::Existing(window);
  // Any other command number is not handled. DockCommand + 3 is accepted, but docking waits for
  // the event queue, so the window is still undocked right after.
  EXPECT_FALSE(link->SystemCommand(0xF060));
  EXPECT_TRUE(link->SystemCommand(TAppMdi::DockCommand + 3));
  EXPECT_TRUE(TAppMdi::IsUndocked(window));
  // A second queued dock before Settle still docks only once: Changes ends at 2 and the window is
  // current again.
  link->QueueDock();
  Settle();
  EXPECT_FALSE(TAppMdi::IsUndocked(window));
  EXPECT_EQ(Tabs()->currentWidget(), window);
  EXPECT_EQ(TAppMdi::WindowCount(), 2);
  EXPECT_EQ(Changes, 2);
  EXPECT_FALSE(window->Header()->LayoutVisible());
  EXPECT_FALSE(TAppLayoutItem::Of(link->DockButton())->LayoutVisible());
  // Docking a window already docked fires no change.
  TAppMdi::Dock(window);
  EXPECT_EQ(Changes, 2);

  // Two monitors: centred on the one without the main window, the work area's size at most.
  std::vector<TAppMdiMonitor> monitors{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), true},
                                    {QRect(1920, 0, 1280, 400), QRect(1920, 0, 1280, 360), false}};
  TAppMdi::SetMonitorQuery([&monitors] { return monitors; });
  ASSERT_TRUE(TAppMdi::Undock(window));
  size = window->size();
  EXPECT_LE(size.height(), 360);
  EXPECT_EQ(window->geometry(), QRect(QPoint(1920 + (1280 - size.width()) / 2, (360 - size.height()) / 2), size));
  ASSERT_NE(link->DockAction(), nullptr);
  EXPECT_EQ(link->DockAction()->text(), QStringLiteral("Przypnij do okna głównego"));
  link->DockButton()->click();
  Settle();
  EXPECT_FALSE(TAppMdi::IsUndocked(window));
  // From the second monitor to the first.
  Main->setGeometry(2000, 0, 1000, 300);
  ASSERT_TRUE(TAppMdi::Undock(window));
  size = window->size();
  EXPECT_EQ(window->geometry(), QRect(QPoint((1920 - size.width()) / 2, (1040 - size.height()) / 2), size));
  // The undocked window is not counted as a tab; closed, it leaves no entry behind.
  EXPECT_EQ(TAppMdi::WindowCount(), 1);
  QPointer<QWidget> gone = window;
  window->close();
  Settle();
  EXPECT_TRUE(gone.isNull());
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("A")), nullptr);
}

TEST_F(TMdiTest, TheActiveTabsStatusShowsInTheStatusBar) {
  // The status panel is created only when a window first sets a status, which brings the bar to
  // five panels.
  EXPECT_EQ(TAppMdi::StatusPanel(), nullptr);
  TMdiTestWindow* first = Open(QStringLiteral("A"));
  first->SetStatus(QStringLiteral("Nie podano nazwy."), true);
  TMdiTestWindow* second = Open(QStringLiteral("B"));
  second->SetStatus(QStringLiteral("Zapisano."), false);
  ASSERT_NE(TAppMdi::StatusPanel(), nullptr);
  EXPECT_EQ(Bar->PanelCount(), 5);
  EXPECT_FALSE(TAppMdi::StatusPanel()->Fixed());
  TAppLabel* label = TAppMdi::StatusPanelLabel();
  EXPECT_EQ(label->text(), QStringLiteral("Zapisano."));
  EXPECT_NE(label->palette().color(QPalette::WindowText), TAppTheme::ErrorColor());
  // The label shows the active tab's status and uses the error colour for an error. Updates from
  // inactive tabs are ignored, and the label clears when no window is left.
  Tabs()->setCurrentWidget(first);
  EXPECT_EQ(label->text(), QStringLiteral("Nie podano nazwy."));
  EXPECT_EQ(label->palette().color(QPalette::WindowText), TAppTheme::ErrorColor());
  second->SetStatus(QStringLiteral("Inne okno."), false);
  EXPECT_EQ(label->text(), QStringLiteral("Nie podano nazwy."));
  TAppMdi::CloseAll();
  EXPECT_EQ(label->text(), QString());
}

TEST_F(TMdiTest, WithoutTabsWindowsShowModallyOrThroughTheShowHandler) {
  // While the main window is not yet the program's main window.
  TAppMainForm::Set(nullptr);
  EXPECT_FALSE(TAppMdi::IsTabbed());
  QPointer<QWidget> shown;
  TAppModal::SetResponder([&shown](QDialog& ADialog) {
    shown = &ADialog;
    return mrOk;
  });
  EXPECT_EQ(Open(QStringLiteral("A")), nullptr);
  EXPECT_EQ(Made, 1);
  EXPECT_TRUE(shown.isNull());
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("A")), nullptr);
  EXPECT_TRUE(Opened.empty());

  std::vector<QWidget*> handled;
  // With a ShowHandler the window is handed to it and registered under its key, but it cannot be
  // undocked.
  TAppMdi::ShowHandler = [&handled](QWidget* AForm) { handled.push_back(AForm); };
  TMdiTestWindow* window = Open(QStringLiteral("A"));
  EXPECT_EQ(handled, std::vector<QWidget*>{window});
  EXPECT_EQ(TAppMdi::Find(QStringLiteral("A")), window);
  EXPECT_EQ(TAppMdi::WindowCount(), 1);
  EXPECT_FALSE(TAppMdi::Undock(window));
  EXPECT_FALSE(TAppMdi::IsUndocked(window));
  EXPECT_EQ(Opened, std::vector<QString>{QStringLiteral("A")});

  // A main window that is no MDI parent never gets tabs.
  TAppMdi::Finalize();
  // A plain QWidget as main form never gets a tab widget, so Tabs() returns null.
  QWidget plain;
  TAppMainForm::Set(&plain);
  TAppMdi::Initialize(&plain);
  EXPECT_FALSE(TAppMdi::IsTabbed());
  EXPECT_EQ(TAppMdi::Tabs(), nullptr);
  TAppMdi::FreeAll();
  TAppMdi::Finalize();
}
