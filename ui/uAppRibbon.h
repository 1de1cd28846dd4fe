#pragma once
// The program's ribbon: a bar manager that owns every command item, toolbars ("bars") holding links to
// items, ribbon tabs whose groups each show one toolbar, the application ("Plik") menu and the
// quick-access toolbar. Items, links, bars, tabs and groups are plain objects; TAppRibbon draws them and
// lays itself out again (once, deferred) whenever any of them changes.
//
// Ownership: the bar manager owns its items and bars (as QObject children); a bar and a sub item own
// their links; the ribbon owns its tabs, a tab its groups. A group only shows a bar, it does not own it.
// Destroying any of these objects removes it from whatever refers to it (links of a destroyed item go,
// a group of a destroyed bar goes).
#include "ui/uAppIcons.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class TAppBarManager;
class TAppBar;
class TAppBarItem;
class TAppBarItemLinks;
class TAppRibbon;
class TAppRibbonTab;
class QAction;

// Whether an item is shown.
enum TAppBarItemVisible { ivNever, ivInCustomizing, ivNotInCustomizing, ivAlways };

// The sizes a link may take on a ribbon group (flags). A link with several levels starts at the largest
// and shrinks while the groups do not fit.
enum TAppRibbonViewLevel : unsigned {
  rvlLargeIconWithText = 1,
  rvlSmallIconWithText = 2,
  rvlSmallIcon = 4,
};
using TAppRibbonViewLevels = unsigned;

// One appearance of an item in a bar, a drop-down or the application menu.
class TAppBarItemLink : public QObject {
  Q_OBJECT
public:
  ~TAppBarItemLink() override;
  TAppBarItem* Item() const { return FItem; }
  TAppBarItemLinks* Collection() const { return FCollection; }
  int Index() const;
  void SetIndex(int AIndex);
  TAppRibbonViewLevels ViewLevels() const { return FViewLevels; }
  void SetViewLevels(TAppRibbonViewLevels ALevels);
  // A separator before the link.
  bool BeginGroup() const { return FBeginGroup; }
  void SetBeginGroup(bool ABeginGroup);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AVisible);

private:
  friend class TAppBarItemLinks;
  TAppBarItemLink(TAppBarItemLinks* ACollection, TAppBarItem* AItem);
  TAppBarItemLinks* FCollection;
  QPointer<TAppBarItem> FItem;
  TAppRibbonViewLevels FViewLevels = rvlLargeIconWithText | rvlSmallIconWithText | rvlSmallIcon;
  bool FBeginGroup = false;
  bool FVisible = true;
};

// The ordered links of a bar, a sub item or the application menu. Owner() is that object.
class TAppBarItemLinks : public QObject {
  Q_OBJECT
public:
  explicit TAppBarItemLinks(QObject* AOwner);
  ~TAppBarItemLinks() override;
  QObject* Owner() const { return parent(); }
  int Count() const { return static_cast<int>(FLinks.size()); }
  TAppBarItemLink* At(int AIndex) const { return FLinks.at(static_cast<size_t>(AIndex)); }
  int IndexOf(const TAppBarItemLink* ALink) const;
  // Adds a link to the item at AIndex (appended when AIndex < 0 or past the end).
  TAppBarItemLink* Add(TAppBarItem* AItem, int AIndex = -1);
  void Remove(TAppBarItemLink* ALink);
  void Move(TAppBarItemLink* ALink, int AIndex);
  void Clear();

signals:
  void Changed();

private:
  friend class TAppBarItemLink;
  void NotifyChanged();
  std::vector<TAppBarItemLink*> FLinks;
  bool FClearing = false;
};

// A command of the bar manager. Click() runs the bar manager's item-click handler first and then the
// item's own Clicked signal; a user's click on any of its links does the same.
class TAppBarItem : public QObject {
  Q_OBJECT
public:
  ~TAppBarItem() override;
  TAppBarManager* Manager() const { return FManager; }
  // Component name (objectName); empty for items built in code without one.
  QString Name() const { return objectName(); }
  void SetName(const QString& AName) { setObjectName(AName); }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& ACaption);
  QString Hint() const { return FHint; }
  void SetHint(const QString& AHint);
  TAppBarItemVisible Visible() const { return FVisible; }
  void SetVisible(TAppBarItemVisible AVisible);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AEnabled);
  int Tag() const { return FTag; }
  void SetTag(int ATag) { FTag = ATag; }
  // Icons: the large one (32 px design) and the small one (16 px design). SetIcon sets both.
  void SetIcon(TAppIcon AIcon);
  void SetIcon(const QIcon& AIcon);
  QIcon Icon() const { return FIcon; }
  // An action the item runs when clicked (not owned); its visibility does not change the item's.
  QAction* Action() const { return FAction; }
  void SetAction(QAction* AAction);
  // Every link of this item, in any bar, sub item or menu, in the order they were made.
  std::vector<TAppBarItemLink*> Links() const;
  // A click as a user makes it (ignored while the item is hidden or disabled, unless AForce).
  void Click(bool AForce = false);

signals:
  void Clicked();
  void Changed();

protected:
  explicit TAppBarItem(TAppBarManager* AManager);

private:
  friend class TAppBarManager;
  friend class TAppBarItemLinks;
  friend class TAppBarItemLink;
  TAppBarManager* FManager;
  QString FCaption;
  QString FHint;
  TAppBarItemVisible FVisible = ivAlways;
  bool FEnabled = true;
  int FTag = 0;
  QIcon FIcon;
  QPointer<QAction> FAction;
  std::vector<TAppBarItemLink*> FLinks;  // in the order they were made
};

// A push button; with ButtonStyle bsChecked it stays pressed while Down().
class TAppBarButton : public TAppBarItem {
  Q_OBJECT
public:
  enum TButtonStyle { bsDefault, bsChecked };
  TButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TButtonStyle AStyle);
  bool Down() const { return FDown; }
  void SetDown(bool ADown);

private:
  friend class TAppBarManager;
  using TAppBarItem::TAppBarItem;
  TButtonStyle FButtonStyle = bsDefault;
  bool FDown = false;
};

// A drop-down whose own links are shown as a menu.
class TAppBarSubItem : public TAppBarItem {
  Q_OBJECT
public:
  TAppBarItemLinks* ItemLinks() const { return FItemLinks; }

private:
  friend class TAppBarManager;
  explicit TAppBarSubItem(TAppBarManager* AManager);
  TAppBarItemLinks* FItemLinks;
};

// A toolbar: on the ribbon it is the content of one group (its caption is the group's caption), or the
// quick-access toolbar.
class TAppBar : public QObject {
  Q_OBJECT
public:
  ~TAppBar() override;
  TAppBarManager* Manager() const { return FManager; }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& ACaption);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AVisible);
  TAppBarItemLinks* ItemLinks() const { return FItemLinks; }

signals:
  void Changed();

private:
  friend class TAppBarManager;
  explicit TAppBar(TAppBarManager* AManager);
  TAppBarManager* FManager;
  QString FCaption;
  bool FVisible = true;
  TAppBarItemLinks* FItemLinks;
};

// The application ("Plik") menu of a ribbon.
class TAppApplicationMenu : public QObject {
  Q_OBJECT
public:
  TAppBarManager* Manager() const { return FManager; }
  TAppBarItemLinks* ItemLinks() const { return FItemLinks; }

private:
  friend class TAppBarManager;
  explicit TAppApplicationMenu(TAppBarManager* AManager);
  TAppBarManager* FManager;
  TAppBarItemLinks* FItemLinks;
};

// Owner of every item, bar and application menu. Its owner is the window (QObject parent).
class TAppBarManager : public QObject {
  Q_OBJECT
public:
  using TItemClickHandler = std::function<void(TAppBarItem* AItem)>;
  explicit TAppBarManager(QObject* AOwner);
  ~TAppBarManager() override;
  QObject* Owner() const { return parent(); }

  TAppBarButton* AddButton(const QString& ACaption = QString());
  TAppBarSubItem* AddSubItem(const QString& ACaption = QString());
  TAppBar* AddBar(const QString& ACaption = QString());
  TAppApplicationMenu* AddApplicationMenu(const QString& AName = QString());
  // Items and bars in creation order (destroyed ones are gone).
  const std::vector<TAppBarItem*>& Items() const { return FItems; }
  const std::vector<TAppBar*>& Bars() const { return FBars; }

  // Called for every click of every item before the item's own Clicked signal. Returns the handler it
  // replaces, so a caller can chain to it and give it back later.
  TItemClickHandler SetItemClickHandler(TItemClickHandler AHandler);
  const TItemClickHandler& ItemClickHandler() const { return FItemClickHandler; }

  // Changes between BeginUpdate and EndUpdate are laid out once, at the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return FUpdateCount > 0; }

  // True while the destructor runs (objects it owns are going).
  bool IsDestroying() const { return FDestroying; }

signals:
  // Something shown by a ribbon changed (items, links, bars); ribbons relayout on it.
  void Changed();

private:
  friend class TAppBarItem;
  friend class TAppBar;
  friend class TAppBarItemLinks;
  friend class TAppBarButton;
  friend class TAppRibbon;
  void ItemCreated(TAppBarItem* AItem);
  void ItemDestroyed(TAppBarItem* AItem);
  void BarDestroyed(TAppBar* ABar);
  void Notify();
  std::vector<TAppBarItem*> FItems;
  std::vector<TAppBar*> FBars;
  TItemClickHandler FItemClickHandler;
  int FUpdateCount = 0;
  bool FPendingChange = false;
  bool FDestroying = false;
};

// A group of a ribbon tab: shows one bar (or none).
class TAppRibbonGroup : public QObject {
  Q_OBJECT
public:
  ~TAppRibbonGroup() override;
  TAppRibbonTab* Tab() const { return FTab; }
  TAppBar* ToolBar() const { return FToolBar; }
  void SetToolBar(TAppBar* ABar);
  QString Caption() const;
  int Index() const;
  void SetIndex(int AIndex);

private:
  friend class TAppRibbonTab;
  explicit TAppRibbonGroup(TAppRibbonTab* ATab);
  TAppRibbonTab* FTab;
  QPointer<TAppBar> FToolBar;
  QMetaObject::Connection FToolBarGone;
};

class TAppRibbonTab : public QObject {
  Q_OBJECT
public:
  ~TAppRibbonTab() override;
  TAppRibbon* Ribbon() const { return FRibbon; }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& ACaption);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AVisible);
  int Index() const;
  void SetIndex(int AIndex);
  int GroupCount() const { return static_cast<int>(FGroups.size()); }
  TAppRibbonGroup* Group(int AIndex) const { return FGroups.at(static_cast<size_t>(AIndex)); }
  // A new group at AIndex (appended when AIndex < 0 or past the end), showing ABar when given.
  TAppRibbonGroup* AddGroup(TAppBar* ABar = nullptr, int AIndex = -1);
  void RemoveGroup(TAppRibbonGroup* AGroup);
  bool IsActive() const;

signals:
  void Changed();

private:
  friend class TAppRibbon;
  friend class TAppRibbonGroup;
  explicit TAppRibbonTab(TAppRibbon* ARibbon);
  TAppRibbon* FRibbon;
  QString FCaption;
  bool FVisible = true;
  std::vector<TAppRibbonGroup*> FGroups;
};

// The ribbon control: the application button, the quick-access toolbar, the tab strip and the groups of
// the active tab; large links are 32 px icons with the caption below, small ones 16 px icons with or
// without their caption, three to a column.
class TAppRibbon : public QWidget {
  Q_OBJECT
public:
  explicit TAppRibbon(QWidget* AParent = nullptr);
  ~TAppRibbon() override;

  TAppBarManager* BarManager() const { return FBarManager; }
  void SetBarManager(TAppBarManager* AManager);

  int TabCount() const { return static_cast<int>(FTabs.size()); }
  TAppRibbonTab* Tab(int AIndex) const { return FTabs.at(static_cast<size_t>(AIndex)); }
  TAppRibbonTab* AddTab(const QString& ACaption = QString());
  void RemoveTab(TAppRibbonTab* ATab);
  // The active tab; setting a hidden tab is ignored. When the active tab is hidden the first visible
  // one becomes active.
  TAppRibbonTab* ActiveTab() const { return FActiveTab; }
  void SetActiveTab(TAppRibbonTab* ATab);

  // Toolbars the ribbon shows outside the tabs (none until set).
  TAppBar* QuickAccessToolBar() const { return FQuickAccessToolBar; }
  void SetQuickAccessToolBar(TAppBar* ABar);
  TAppBar* TabAreaToolBar() const { return FTabAreaToolBar; }
  void SetTabAreaToolBar(TAppBar* ABar);
  TAppBar* TabAreaSearchToolBar() const { return FTabAreaSearchToolBar; }
  void SetTabAreaSearchToolBar(TAppBar* ABar);

  // The menu of the application button and the button's caption ("Plik").
  TAppApplicationMenu* ApplicationMenu() const { return FApplicationMenu; }
  void SetApplicationMenu(TAppApplicationMenu* AMenu);
  QString ApplicationButtonText() const { return FApplicationButtonText; }
  void SetApplicationButtonText(const QString& AText);

  // A minimized ribbon shows its tabs only; a click on a tab shows the groups again.
  bool Minimized() const { return FMinimized; }
  void SetMinimized(bool AMinimized);
  // The quick-access toolbar above the tabs (the default) or below the groups.
  bool QuickAccessBelow() const { return FQuickAccessBelow; }
  void SetQuickAccessBelow(bool ABelow);

  // Nested updates: the ribbon is laid out once at the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return FUpdateCount > 0; }
  // Lays the ribbon out now (normally deferred to the event loop).
  void Relayout();
  // How many times the ribbon has been laid out (a burst of changes counts once).
  int LayoutCount() const { return FLayoutCount; }

  // What the drawn ribbon shows, for tests and the window's own checks: the widget of a link on the
  // active tab or a toolbar (none when not shown), and the size it is shown at.
  QWidget* LinkWidget(const TAppBarItemLink* ALink) const;
  TAppRibbonViewLevel ShownLevel(const TAppBarItemLink* ALink) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

signals:
  void ActiveTabChanged(TAppRibbonTab* ATab);

protected:
  void resizeEvent(QResizeEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;

private:
  friend class TAppRibbonTab;
  friend class TAppRibbonGroup;
  friend class TAppRibbonView;
  void Changed();
  void TabDestroyed(TAppRibbonTab* ATab);
  void EnsureActiveTab();
  void QueueRelayout();
  QPointer<TAppBarManager> FBarManager;
  QMetaObject::Connection FManagerChanged;
  std::vector<TAppRibbonTab*> FTabs;
  QPointer<TAppRibbonTab> FActiveTab;
  QPointer<TAppBar> FQuickAccessToolBar;
  QPointer<TAppBar> FTabAreaToolBar;
  QPointer<TAppBar> FTabAreaSearchToolBar;
  QPointer<TAppApplicationMenu> FApplicationMenu;
  QString FApplicationButtonText = QStringLiteral("Plik");
  int FUpdateCount = 0;
  bool FRelayoutQueued = false;
  bool FPendingChange = false;
  bool FDestroying = false;
  bool FMinimized = false;
  bool FQuickAccessBelow = false;
  int FLayoutCount = 0;
  class TAppRibbonView* FView = nullptr;  // the drawn part (uAppRibbonWidget.cpp)
};
