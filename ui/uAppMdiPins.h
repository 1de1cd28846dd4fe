#pragma once
// Pinned windows: a logged-in user pins a tab of the main window with the pushpin button of the tab
// strip, and the next time he logs in the pinned windows open by themselves. Only a window opened by a
// ribbon command without any question in between can be pinned, because reopening clicks that command
// again. Pins are kept per user as ribbon paths (ItemPath) in the per-user setting
// <root>\Przypiete okna, joined with CR LF; aliases map former paths of moved commands to their items.
//
// Static routines over process-wide state, installed by the user workspace: Initialize when the main
// window is made, SetUser at every login and change of user (empty at log-out), Finalize when the main
// window goes. The click end and the reopening are queued calls to the main thread, so they run after a
// click has been handled; the modal level tells whether a click has really ended.
// User-interface thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QToolButton;
class QWidget;
class TAppBar;
class TAppBarItem;
class TAppBarManager;

// Whether the window of a tab can be pinned, tested in this order.
enum TAppMdiPinState {
  mpsCanPin,            // it can
  mpsNoWindow,          // no window, or one the window manager does not know
  mpsNoUser,            // nobody is logged in
  mpsNotFromRibbon,     // not opened by a ribbon command
  mpsOpenedAfterQuestion // its command asked something before it opened
};

// Installed by Initialize, owned by the bar manager's owner (by the bar manager when it has none): it
// chains the bar manager's item-click handler and the window manager's page-changed handler and hears
// the beginning and end of every modal window.
class TAppMdiPinsLink : public QObject {
  Q_OBJECT
public:
  explicit TAppMdiPinsLink(QObject* AOwner);
  ~TAppMdiPinsLink() override;
  // The bar manager's item-click handler: records the click, then calls the handler it replaced.
  void ItemClicked(TAppBarItem* AItem);
  // The window manager's page-changed handler: the one it replaced, then the pin button.
  void PageChanged();
  void ModalBegin();
  void ModalEnd();

private:
  friend class TAppMdiPins;
  // Gives back the handlers still its own and frees the pin button.
  void Uninstall();
  std::function<void(TAppBarItem*)> FPreviousClickItem;
  std::function<void()> FPreviousPageChanged;
};

class TAppMdiPins {
public:
  // Finalize, then install on the bar manager (none: nothing is tracked) with the settings root
  // ("Varenta").
  static void Initialize(TAppBarManager* ABarManager, const QString& ARoot);
  // Gives back the handlers it replaced, frees the pin button and the link, and empties every state.
  static void Finalize();
  // Switches to the pins of this login (empty: nobody) and queues the reopening of his pinned windows:
  // true when it was queued. Once per user until the next successful close of all windows.
  static bool SetUser(const QString& AUser);
  // Maps a former ribbon path to the current path of the item (none: ignored); the user's pins are then
  // loaded again and stored under their current paths.
  static void AddAlias(const QString& AFormerPath, TAppBarItem* AItem);
  // The item's name; without one, its container ("Toolbar caption", the caption of the drop-down holding
  // it, else the owner's name) + "|" + its caption.
  static QString ItemPath(const TAppBarItem* AItem);
  // Queues the end of the pending click.
  static void QueueClickEnd();

  static QString Root();
  static QString SettingKey();
  static QString User();
  static QStringList Pins();
  static TAppBarManager* BarManager();
  static TAppMdiPinsLink* Link();
  static QToolButton* PinButton();
  // The path the command that opened the window recorded (empty after a question); none when the window
  // was not opened by a ribbon command.
  static std::optional<QString> OpenedPath(const QString& AKey);
  static bool ClickPending();

  static TAppMdiPinState PinState(const QWidget* AForm);
  static QString PinStateMessage(TAppMdiPinState AState);
  static bool IsPinned(const QWidget* AForm);
  // Pins or unpins a window that can be pinned; true when it changed.
  static bool SetPinned(const QWidget* AForm, bool APinned);
  // The pin button's click on the window of the active tab.
  static void PinClick();
  // Whether the pin button shows the window as pinned (a window being opened by a click shows the
  // state its command will have).
  static bool ShowsPinned(const QWidget* AForm);

  // The item of a path (through the aliases when needed); none when there is none.
  static TAppBarItem* FindItem(const QString& APath);
  static QString ResolveAlias(const QString& APath);
  // The item is shown and enabled on a visible bar, tab or drop-down, so its click can run.
  static bool ItemCanRun(const TAppBarItem* AItem, int ADepth = 0);
  // Clicks the command of every pin that can run; the number of windows opened, the first in front.
  static int ReopenPinned();

private:
  friend class TAppMdiPinsLink;
  static void ClickItem(TAppBarItem* AItem);
  static void ClickEnd(int ANumber);
  static void WindowOpened(const QString& AKey, QWidget* AForm);
  static void LoadPins();
  static void SavePins();
  static void PrunePins();
  static void UpdatePinButton();
  static void ShowPinButton(bool APinned);
  static TAppBarItem* FindItemExact(const QString& APath);
  static bool BarVisible(const TAppBar* ABar);
  static void InstallPinButton(TAppMdiPinsLink* ALink);
  static void LinkDestroyed(TAppMdiPinsLink* ALink);
};
