#pragma once
// The window manager: the one way every command opens a child window. A window is known by a string key
// (compared exactly, letter case included): opening a key whose window is open brings that window to the
// front; otherwise the caller's factory makes it and it is shown as a tab of the main window. Objects can
// be tied to a window's life; a tab can be undocked into a window of its own (on another monitor when
// there is one) and docked back. The status line of the active tab is mirrored in a panel of the main
// window's status bar. User-interface thread only.
//
// The main window is an MDI parent when it is a QMainWindow: Initialize gives it the tab widget, as its
// central widget when it has none (otherwise the main window puts Tabs() into its own layout). Tabs are
// shown only while the main window is also the program's main window (TAppMainForm); before that, and for
// any other main window, Open shows a window modally and frees it.
//
// Buttons of a managed window tell the manager their modal result (mrOk, mrCancel, ..., 8 for Close) by
// the property ModalResultProperty and whether they have a click handler of their own by OwnClickProperty.
// In a tab, Cancel and Close buttons without a handler of their own are hidden and other buttons with a
// modal result and no handler close the window.
#include "ui/uAppStatusBar.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QPushButton;
class QTabWidget;
class QToolButton;
class TAppCodeForm;
class TAppLabel;
class TAppMdiHostLink;

// A monitor as undocking sees it: its bounds and its work area (the bounds without task bars).
struct TAppMdiMonitor {
  QRect Bounds;
  QRect WorkArea;
  bool Primary = false;
};

class TAppMdi {
public:
  // Returns a new window, not yet shown, or none.
  using TFactory = std::function<QWidget*()>;
  // The monitors in the screen's order.
  using TMonitorQuery = std::function<std::vector<TAppMdiMonitor>()>;

  static constexpr const char* ModalResultProperty = "appModalResult";
  static constexpr const char* OwnClickProperty = "appOwnClick";
  // The window command that docks an undocked window back (its lowest four bits are not compared).
  static constexpr int DockCommand = 0x1F10;
  static constexpr int UndockOffset = 40;

  // Called once from the main window's creation, before any window is opened.
  static void Initialize(QWidget* AMainForm);
  // Forgets the main window, its tab widget and status panel (they die with it) and the status hook of
  // docked windows. The registry stays: it empties as windows are destroyed.
  static void Finalize();

  // The open window of the key brought to the front, or a new one from the factory (none when the
  // factory gives none). Without tabs and without a show handler the window is shown modally, freed when
  // it closes, and none is returned. An exception while a new window is prepared frees it and passes on.
  static QWidget* Open(const QString& AKey, const TFactory& AFactory);
  static QWidget* Find(const QString& AKey);
  // The key the window is registered under; empty for none.
  static QString KeyOf(const QWidget* AForm);

  // Ties an object to the window: it is freed when the window is destroyed, the last tied first. Raises
  // EArgumentNilException without a window; none and an object tied already are ignored.
  static void AddObject(QWidget* AForm, QObject* AObject);
  template <class T>
  static T* AddObject(QWidget* AForm, std::unique_ptr<T> AObject) {
    CheckForm(AForm);
    T* object = AObject.get();
    if (object) TieObject(AForm, object, [owned = AObject.release()] { delete owned; });
    return object;
  }

  // With tabs: the windows docked as tabs (undocked ones are not counted); otherwise every window.
  static int WindowCount();
  // Asks every window to close (all of them, also after a refusal) and frees those that agree; true when
  // all closed, which CloseAllCount counts.
  static bool CloseAll();
  static int CloseAllCount();
  // Frees every window without asking.
  static void FreeAll();

  static bool IsTabbed();
  static QWidget* MainForm();
  static QTabWidget* Tabs();
  // A docked window becomes a window of its own on a monitor without the main window (the same monitor,
  // shifted, when there is no other); false when it is not a tab.
  static bool Undock(QWidget* AForm);
  static void UndockActive();
  // An undocked window back into a tab; nothing for any other window.
  static void Dock(QWidget* AForm);
  static bool IsUndocked(const QWidget* AForm);

  // The hint of a window's tab: its title, and " - " and the subtitle when there is one (the subtitle
  // alone without a title).
  static QString TabHint(const QWidget* AForm);
  // Bounds of an undocked window of ASize: centred in the work area of the first monitor other than the
  // main window's, within it; on the main window's monitor shifted right and down by UndockOffset.
  static QRect UndockBounds(const QSize& ASize, const std::vector<TAppMdiMonitor>& AMonitors, int AMainMonitor);
  // The monitor query (by default the screens); returns the previous one.
  static TMonitorQuery SetMonitorQuery(TMonitorQuery AQuery);
  // The link of the main window; none without tabs.
  static TAppMdiHostLink* HostLink();
  // The status bar panel mirroring the active tab's status; none before it was first needed.
  static TStatusBarPanel* StatusPanel();
  static TAppLabel* StatusPanelLabel();

  // After every change of the set of windows and every dock and undock.
  static inline std::function<void()> OnChanged;
  // At the end of every successful Open, for a new window and for one brought to the front.
  static inline std::function<void(const QString& AKey, QWidget* AForm)> OnOpened;
  // Shows a window where there are no tabs instead of the modal showing; the window is registered.
  static inline std::function<void(QWidget* AForm)> ShowHandler;

private:
  friend class TAppMdiLink;
  friend class TAppMdiHostLink;
  static void CheckForm(const QWidget* AForm);
  static void TieObject(QWidget* AForm, const void* AObject, std::function<void()> AFree);
  static void Changed();
  static void PrepareTab(QWidget* AForm, const QString& AKey);
  static void PutIntoTab(QWidget* AForm);
  static void ShowHeader(QWidget* AForm, bool AShow);
  static void BringToFront(QWidget* AForm);
};

// Attached to every managed window (its child "AppMdiLink"): registers it, closes it for good, frees
// its tied objects, and undocks and docks it.
class TAppMdiLink : public QObject {
  Q_OBJECT
public:
  // The window's link, made when it has none.
  static TAppMdiLink* Find(QWidget* AForm);
  // The window's link; none when it has none.
  static TAppMdiLink* Existing(const QWidget* AForm);
  ~TAppMdiLink() override;

  QString Key() const { return FKey; }
  bool Registered() const { return FRegistered; }
  // Ignores none and objects tied already.
  void Add(const void* AObject, std::function<void()> AFree);
  // Registers the window under the key (an entry of the key is replaced); the window is freed whenever
  // it closes, unless it refuses to close.
  void Attach(const QString& AKey);
  // The window's menu gets the command that docks it back (once).
  void Undocked();
  // Docks the window after the event being handled (never inside its own click or command).
  void QueueDock();
  // Makes the footer's dock button (on first need) and shows or hides it; false without footer.
  bool ShowDockButton(bool AVisible);
  // A window command; the dock command queues the docking. True when it was taken.
  bool SystemCommand(int ACommand);
  QPushButton* DockButton() const { return FDockButton; }
  QAction* DockAction() const { return FDockAction; }

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  friend class TAppMdi;
  explicit TAppMdiLink(QWidget* AForm);

  struct TTied {
    const void* Object;
    std::function<void()> Free;
  };
  QWidget* FForm;
  QString FKey;
  std::vector<TTied> FObjects;
  bool FRegistered = false;
  // The window as it was before it was first docked: its window flags and size.
  Qt::WindowFlags FWindowFlags;
  QSize FWindowSize;
  bool FHasWindowState = false;
  QPushButton* FDockButton = nullptr;
  QAction* FDockAction = nullptr;
};

// Attached to the main window: the tab strip's header buttons (the undock button and any added before
// it), tab hints, middle clicks and the status panel of the active tab.
class TAppMdiHostLink : public QObject {
  Q_OBJECT
public:
  // Called after the active tab changed, once the status panel shows the new tab.
  using TPageChangedHandler = std::function<void()>;

  TAppMdiHostLink(QWidget* AMainForm, QTabWidget* ATabs);
  QToolButton* UndockButton() const { return FUndockButton; }
  // The row of header buttons (the tab strip's corner widget); the undock button is one of them.
  QWidget* HeaderButtons() const { return FHeaderButtons; }
  // Puts a button into the header row at AIndex (0: first; past the end: last); the row owns it.
  void AddHeaderButton(QToolButton* AButton, int AIndex);
  // Returns the handler it replaces, so a caller can chain to it and give it back later.
  TPageChangedHandler SetPageChangedHandler(TPageChangedHandler AHandler);
  const TPageChangedHandler& PageChangedHandler() const { return FPageChanged; }
  TStatusBarPanel* StatusPanel() const { return FStatusPanel; }
  TAppLabel* StatusLabel() const { return FStatusLabel; }
  void UndockClick();
  void ShowActiveStatus();
  void StatusChanged(TAppCodeForm* AForm);
  void PageChanged();

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  void CloseTab(int AIndex);

  QWidget* FMainForm;
  QTabWidget* FTabs;
  QWidget* FHeaderButtons = nullptr;
  QToolButton* FUndockButton = nullptr;
  TPageChangedHandler FPageChanged;
  QPointer<TStatusBarPanel> FStatusPanel;
  TAppLabel* FStatusLabel = nullptr;
};
