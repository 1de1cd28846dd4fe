/*
 * Models the ribbon and its toolbars as data, without drawing them. The bar manager owns items and
 * bars. Bars, sub-items and the application menu each hold a link collection whose links point at
 * items, and each item keeps its links too, so either side can be deleted first. Most setters act
 * only when the value changes, emit Changed and call the manager's Notify, which BeginUpdate holds
 * back until the last EndUpdate. Tabs own groups that show toolbars, and the ribbon funnels tab,
 * group and manager changes into Changed, which defers during updates and otherwise queues one
 * relayout. The FClearing and FDestroying flags silence notifications during teardown.
 */
#include "ui/uAppRibbon.h"

#include "common/uException.h"

#include <QAction>
#include <algorithm>

namespace {

// Only the first match is removed; a value not in the list leaves it unchanged.
template <class T>
void EraseOne(std::vector<T*>& AList, const T* AValue) {
  const auto it = std::find(AList.begin(), AList.end(), AValue);
  if (it != AList.end()) AList.erase(it);
}

// Returns -1 when the value is not in the list.
template <class T>
int IndexIn(const std::vector<T*>& AList, const T* AValue) {
  const auto it = std::find(AList.begin(), AList.end(), AValue);
  return it == AList.end() ? -1 : static_cast<int>(it - AList.begin());
}

// Moves AValue to AIndex (clamped to the list), keeping the order of the others.
template <class T>
bool MoveTo(std::vector<T*>& AList, T* AValue, int AIndex) {
  const int from = IndexIn(AList, AValue);
  if (from < 0) return false;
  // The index is clamped: in a list of 3, index 7 becomes 2 and -1 becomes 0. An empty list never
  // gets here, because it has no match.
  const int to = std::clamp(AIndex, 0, static_cast<int>(AList.size()) - 1);
  if (from == to) return false;
  AList.erase(AList.begin() + from);
  AList.insert(AList.begin() + to, AValue);
  return true;
}

// The bar manager a link collection belongs to, through its owner.
TAppBarManager* ManagerOf(const QObject* AOwner) {
  // Any other owner gives nullptr, and NotifyChanged then skips the manager's checks and
  // notification.
  if (auto* bar = qobject_cast<const TAppBar*>(AOwner)) return bar->Manager();
  if (auto* item = qobject_cast<const TAppBarItem*>(AOwner)) return item->Manager();
  if (auto* menu = qobject_cast<const TAppApplicationMenu*>(AOwner)) return menu->Manager();
  return nullptr;
}

}  // namespace

// --- TAppBarItemLink ---------------------------------------------------------------------------------

TAppBarItemLink::TAppBarItemLink(TAppBarItemLinks* ACollection, TAppBarItem* AItem)
    : QObject(ACollection), FCollection(ACollection), FItem(AItem) {}

// The link leaves its item's list and its collection's list. During Clear or the collection's
// destructor the collection has already emptied its list and skips the notification.
TAppBarItemLink::~TAppBarItemLink() {
  if (FItem) EraseOne(FItem->FLinks, this);
  if (FCollection && !FCollection->FClearing) {
    EraseOne(FCollection->FLinks, this);
    FCollection->NotifyChanged();
  }
}

int TAppBarItemLink::Index() const { return FCollection->IndexOf(this); }

void TAppBarItemLink::SetIndex(int AIndex) { FCollection->Move(this, AIndex); }

// Changing a link's display properties notifies its collection, not its item.
void TAppBarItemLink::SetViewLevels(TAppRibbonViewLevels ALevels) {
  if (FViewLevels == ALevels) return;
  FViewLevels = ALevels;
  FCollection->NotifyChanged();
}

void TAppBarItemLink::SetBeginGroup(bool ABeginGroup) {
  if (FBeginGroup == ABeginGroup) return;
  FBeginGroup = ABeginGroup;
  FCollection->NotifyChanged();
}

void TAppBarItemLink::SetVisible(bool AVisible) {
  if (FVisible == AVisible) return;
  FVisible = AVisible;
  FCollection->NotifyChanged();
}

// --- TAppBarItemLinks --------------------------------------------------------------------------------

TAppBarItemLinks::TAppBarItemLinks(QObject* AOwner) : QObject(AOwner) {}

TAppBarItemLinks::~TAppBarItemLinks() {
  // The links go before the QObject base would delete them, while their items can still be told.
  FClearing = true;
  // Working on a copy and clearing first keeps the loop off a vector that is being changed, and
  // FClearing keeps the destructors from notifying.
  const auto links = FLinks;
  FLinks.clear();
  for (auto* link : links) delete link;
}

int TAppBarItemLinks::IndexOf(const TAppBarItemLink* ALink) const { return IndexIn(FLinks, ALink); }

// An index outside 0..Count-1 appends: with 3 links, AIndex 3 or -1 puts the new link at the end.
TAppBarItemLink* TAppBarItemLinks::Add(TAppBarItem* AItem, int AIndex) {
  if (!AItem) throw EArgumentNilException(QStringLiteral("Nie podano elementu paska."));
  auto* link = new TAppBarItemLink(this, AItem);
  if (AIndex < 0 || AIndex >= Count())
    FLinks.push_back(link);
  else
    FLinks.insert(FLinks.begin() + AIndex, link);
  // The item records the link as well, so deleting the item also deletes its links.
  AItem->FLinks.push_back(link);
  NotifyChanged();
  return link;
}

void TAppBarItemLinks::Remove(TAppBarItemLink* ALink) {
  // A link that belongs to another collection is ignored.
  if (!ALink || ALink->FCollection != this) return;
  delete ALink;
}

void TAppBarItemLinks::Move(TAppBarItemLink* ALink, int AIndex) {
  if (!ALink || ALink->FCollection != this) return;
  if (MoveTo(FLinks, ALink, AIndex)) NotifyChanged();
}

void TAppBarItemLinks::Clear() {
  // Clearing an empty collection sends no notification.
  if (FLinks.empty()) return;
  FClearing = true;
  const auto links = FLinks;
  FLinks.clear();
  for (auto* link : links) delete link;
  // A single notification follows the whole deletion instead of one per link.
  FClearing = false;
  NotifyChanged();
}

void TAppBarItemLinks::NotifyChanged() {
  if (FClearing) return;
  TAppBarManager* manager = ManagerOf(parent());
  // No notifications while the manager is being destroyed; otherwise the owning bar's Changed also
  // fires, then the manager's Notify, which an update may hold back.
  if (manager && manager->IsDestroying()) return;
  emit Changed();
  if (auto* bar = qobject_cast<TAppBar*>(parent())) emit bar->Changed();
  if (manager) manager->Notify();
}

// --- TAppBarItem -------------------------------------------------------------------------------------

TAppBarItem::TAppBarItem(TAppBarManager* AManager) : QObject(AManager), FManager(AManager) {}

// Each deleted link removes itself from its collection, which notifies; the manager then drops the
// item from its list.
TAppBarItem::~TAppBarItem() {
  const auto links = FLinks;
  for (auto* link : links) delete link;
  FLinks.clear();
  FManager->ItemDestroyed(this);
}

void TAppBarItem::SetCaption(const QString& ACaption) {
  if (FCaption == ACaption) return;
  FCaption = ACaption;
  emit Changed();
  FManager->Notify();
}

void TAppBarItem::SetHint(const QString& AHint) {
  if (FHint == AHint) return;
  FHint = AHint;
  emit Changed();
  FManager->Notify();
}

void TAppBarItem::SetVisible(TAppBarItemVisible AVisible) {
  if (FVisible == AVisible) return;
  FVisible = AVisible;
  emit Changed();
  FManager->Notify();
}

void TAppBarItem::SetEnabled(bool AEnabled) {
  if (FEnabled == AEnabled) return;
  FEnabled = AEnabled;
  emit Changed();
  FManager->Notify();
}

void TAppBarItem::SetIcon(TAppIcon AIcon) { SetIcon(TAppIcons::Icon(AIcon)); }

void TAppBarItem::SetIcon(const QIcon& AIcon) {
  FIcon = AIcon;
  emit Changed();
  FManager->Notify();
}

void TAppBarItem::SetAction(QAction* AAction) { FAction = AAction; }

std::vector<TAppBarItemLink*> TAppBarItem::Links() const { return FLinks; }

void TAppBarItem::Click(bool AForce) {
  // An unforced click does nothing on a disabled item or one whose visibility is ivNever or
  // ivInCustomizing.
  if (!AForce && (!FEnabled || FVisible == ivNever || FVisible == ivInCustomizing)) return;
  // The handler or a Clicked receiver may delete the item, so the guard is checked after each
  // step.
  QPointer<TAppBarItem> self(this);
  // A checked-style button toggles before the handler runs, so the handler sees the new state.
  if (auto* button = qobject_cast<TAppBarButton*>(this); button && button->ButtonStyle() == TAppBarButton::bsChecked)
    button->SetDown(!button->Down());
  // A copy: the handler may replace itself while it runs.
  const TAppBarManager::TItemClickHandler handler = FManager->ItemClickHandler();
  if (handler) handler(this);
  if (!self) return;
  emit Clicked();
  if (!self) return;
  if (FAction) FAction->trigger();
}

// --- TAppBarButton / TAppBarSubItem ------------------------------------------------------------------

void TAppBarButton::SetButtonStyle(TButtonStyle AStyle) {
  if (FButtonStyle == AStyle) return;
  FButtonStyle = AStyle;
  emit Changed();
  Manager()->Notify();
}

void TAppBarButton::SetDown(bool ADown) {
  if (FDown == ADown) return;
  FDown = ADown;
  emit Changed();
  Manager()->Notify();
}

TAppBarSubItem::TAppBarSubItem(TAppBarManager* AManager)
    : TAppBarItem(AManager), FItemLinks(new TAppBarItemLinks(this)) {}

// --- TAppBar / TAppApplicationMenu -------------------------------------------------------------------

TAppBar::TAppBar(TAppBarManager* AManager)
    : QObject(AManager), FManager(AManager), FItemLinks(new TAppBarItemLinks(this)) {}

// The links are deleted here, while this object is still a TAppBar, so they leave their items'
// lists before the manager removes the bar.
TAppBar::~TAppBar() {
  delete FItemLinks;
  FItemLinks = nullptr;
  FManager->BarDestroyed(this);
}

void TAppBar::SetCaption(const QString& ACaption) {
  if (FCaption == ACaption) return;
  FCaption = ACaption;
  emit Changed();
  FManager->Notify();
}

void TAppBar::SetVisible(bool AVisible) {
  if (FVisible == AVisible) return;
  FVisible = AVisible;
  emit Changed();
  FManager->Notify();
}

TAppApplicationMenu::TAppApplicationMenu(TAppBarManager* AManager)
    : QObject(AManager), FManager(AManager), FItemLinks(new TAppBarItemLinks(this)) {}

// --- TAppBarManager ----------------------------------------------------------------------------------

TAppBarManager::TAppBarManager(QObject* AOwner) : QObject(AOwner) {}

TAppBarManager::~TAppBarManager() {
  // Setting FDestroying first makes Notify silent for all the deletions that follow.
  FDestroying = true;
  // Bars first (their links leave the items), then the items, newest first; the rest goes with QObject.
  while (!FBars.empty()) delete FBars.back();
  while (!FItems.empty()) delete FItems.back();
}

TAppBarButton* TAppBarManager::AddButton(const QString& ACaption) {
  auto* button = new TAppBarButton(this);
  button->FCaption = ACaption;
  // ItemCreated lists the item and notifies.
  ItemCreated(button);
  return button;
}

TAppBarSubItem* TAppBarManager::AddSubItem(const QString& ACaption) {
  auto* item = new TAppBarSubItem(this);
  item->FCaption = ACaption;
  ItemCreated(item);
  return item;
}

TAppBar* TAppBarManager::AddBar(const QString& ACaption) {
  auto* bar = new TAppBar(this);
  bar->FCaption = ACaption;
  FBars.push_back(bar);
  Notify();
  return bar;
}

// The menu is in neither FItems nor FBars; it goes with the manager as a QObject child.
TAppApplicationMenu* TAppBarManager::AddApplicationMenu(const QString& AName) {
  auto* menu = new TAppApplicationMenu(this);
  menu->setObjectName(AName);
  return menu;
}

// The previous handler is returned, so the caller can restore it or call it from the new one.
TAppBarManager::TItemClickHandler TAppBarManager::SetItemClickHandler(TItemClickHandler AHandler) {
  TItemClickHandler previous = std::move(FItemClickHandler);
  FItemClickHandler = std::move(AHandler);
  return previous;
}

void TAppBarManager::BeginUpdate() { ++FUpdateCount; }

void TAppBarManager::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored. Only the outermost one emits, and only
  // when something changed meanwhile.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount > 0 || !FPendingChange) return;
  FPendingChange = false;
  emit Changed();
}

void TAppBarManager::ItemCreated(TAppBarItem* AItem) {
  FItems.push_back(AItem);
  Notify();
}

void TAppBarManager::ItemDestroyed(TAppBarItem* AItem) {
  EraseOne(FItems, AItem);
  Notify();
}

void TAppBarManager::BarDestroyed(TAppBar* ABar) {
  EraseOne(FBars, ABar);
  Notify();
}

void TAppBarManager::Notify() {
  if (FDestroying) return;
  if (FUpdateCount > 0) {
    FPendingChange = true;
    return;
  }
  emit Changed();
}

// --- TAppRibbonGroup ---------------------------------------------------------------------------------

TAppRibbonGroup::TAppRibbonGroup(TAppRibbonTab* ATab) : QObject(ATab), FTab(ATab) {}

TAppRibbonGroup::~TAppRibbonGroup() {
  // The destroyed connection is dropped first, so a toolbar destroyed later cannot delete this
  // group a second time.
  QObject::disconnect(FToolBarGone);
  if (FTab) {
    EraseOne(FTab->FGroups, this);
    // FTab is null when the tab is deleting its groups, and the tab reports once instead.
    if (!FTab->FRibbon->FDestroying) {
      emit FTab->Changed();
      FTab->FRibbon->Changed();
    }
  }
}

void TAppRibbonGroup::SetToolBar(TAppBar* ABar) {
  if (FToolBar == ABar) return;
  QObject::disconnect(FToolBarGone);
  FToolBar = ABar;
  // A group of a destroyed toolbar goes with it.
  if (ABar)
    FToolBarGone = connect(ABar, &QObject::destroyed, this, [this] { delete this; });
  emit FTab->Changed();
  FTab->FRibbon->Changed();
}

QString TAppRibbonGroup::Caption() const { return FToolBar ? FToolBar->Caption() : QString(); }

int TAppRibbonGroup::Index() const { return IndexIn(FTab->FGroups, this); }

void TAppRibbonGroup::SetIndex(int AIndex) {
  if (!MoveTo(FTab->FGroups, this, AIndex)) return;
  emit FTab->Changed();
  FTab->FRibbon->Changed();
}

// --- TAppRibbonTab -----------------------------------------------------------------------------------

TAppRibbonTab::TAppRibbonTab(TAppRibbon* ARibbon) : QObject(ARibbon), FRibbon(ARibbon) {}

// Clearing group->FTab makes each group skip the erase and the notifications; TabDestroyed reports
// once at the end.
TAppRibbonTab::~TAppRibbonTab() {
  while (!FGroups.empty()) {
    TAppRibbonGroup* group = FGroups.back();
    FGroups.pop_back();
    group->FTab = nullptr;
    delete group;
  }
  FRibbon->TabDestroyed(this);
}

void TAppRibbonTab::SetCaption(const QString& ACaption) {
  if (FCaption == ACaption) return;
  FCaption = ACaption;
  emit Changed();
  FRibbon->Changed();
}

void TAppRibbonTab::SetVisible(bool AVisible) {
  if (FVisible == AVisible) return;
  FVisible = AVisible;
  emit Changed();
  // Hiding the active tab moves activity to the first visible tab; during an update, EndUpdate
  // does this instead.
  if (!FRibbon->IsUpdating()) FRibbon->EnsureActiveTab();
  FRibbon->Changed();
}

int TAppRibbonTab::Index() const { return IndexIn(FRibbon->FTabs, this); }

void TAppRibbonTab::SetIndex(int AIndex) {
  if (MoveTo(FRibbon->FTabs, this, AIndex)) FRibbon->Changed();
}

TAppRibbonGroup* TAppRibbonTab::AddGroup(TAppBar* ABar, int AIndex) {
  auto* group = new TAppRibbonGroup(this);
  // An index outside 0..GroupCount-1 appends the group.
  if (AIndex < 0 || AIndex >= GroupCount())
    FGroups.push_back(group);
  else
    FGroups.insert(FGroups.begin() + AIndex, group);
  // SetToolBar already emits both changes, so they are emitted here only for a group without a
  // bar.
  if (ABar)
    group->SetToolBar(ABar);
  else {
    emit Changed();
    FRibbon->Changed();
  }
  return group;
}

void TAppRibbonTab::RemoveGroup(TAppRibbonGroup* AGroup) {
  if (AGroup && AGroup->FTab == this) delete AGroup;
}

bool TAppRibbonTab::IsActive() const { return FRibbon->ActiveTab() == this; }

// --- TAppRibbon: tabs, toolbars and updates (the drawn part is in uAppRibbonWidget.cpp) ---------------

void TAppRibbon::SetBarManager(TAppBarManager* AManager) {
  if (FBarManager == AManager) return;
  QObject::disconnect(FManagerChanged);
  FBarManager = AManager;
  // Changes from the new manager flow into the ribbon's Changed; the connection to the old manager
  // was dropped above.
  if (AManager) FManagerChanged = connect(AManager, &TAppBarManager::Changed, this, [this] { Changed(); });
  Changed();
}

TAppRibbonTab* TAppRibbon::AddTab(const QString& ACaption) {
  auto* tab = new TAppRibbonTab(this);
  tab->FCaption = ACaption;
  FTabs.push_back(tab);
  if (!IsUpdating()) EnsureActiveTab();
  Changed();
  return tab;
}

void TAppRibbon::RemoveTab(TAppRibbonTab* ATab) {
  if (ATab && ATab->FRibbon == this) delete ATab;
}

void TAppRibbon::SetActiveTab(TAppRibbonTab* ATab) {
  // A null tab, one from another ribbon, a hidden tab or the current tab is ignored.
  if (!ATab || ATab->FRibbon != this || !ATab->Visible() || FActiveTab == ATab) return;
  FActiveTab = ATab;
  Changed();
  emit ActiveTabChanged(ATab);
}

void TAppRibbon::EnsureActiveTab() {
  // The active tab is kept while visible; otherwise the first visible tab takes over, or none when
  // all are hidden.
  if (FDestroying || (FActiveTab && FActiveTab->Visible())) return;
  TAppRibbonTab* next = nullptr;
  for (auto* tab : FTabs)
    if (tab->Visible()) {
      next = tab;
      break;
    }
  // When nothing changes, for example no tab is visible and none was active, no signal is sent.
  if (FActiveTab == next) return;
  FActiveTab = next;
  Changed();
  emit ActiveTabChanged(next);
}

void TAppRibbon::TabDestroyed(TAppRibbonTab* ATab) {
  EraseOne(FTabs, ATab);
  if (FDestroying) return;
  // A destroyed active tab is forgotten before another is chosen.
  if (FActiveTab == ATab) FActiveTab = nullptr;
  if (!IsUpdating()) EnsureActiveTab();
  Changed();
}

void TAppRibbon::SetQuickAccessToolBar(TAppBar* ABar) {
  if (FQuickAccessToolBar == ABar) return;
  FQuickAccessToolBar = ABar;
  Changed();
}

void TAppRibbon::SetTabAreaToolBar(TAppBar* ABar) {
  if (FTabAreaToolBar == ABar) return;
  FTabAreaToolBar = ABar;
  Changed();
}

void TAppRibbon::SetTabAreaSearchToolBar(TAppBar* ABar) {
  if (FTabAreaSearchToolBar == ABar) return;
  FTabAreaSearchToolBar = ABar;
  Changed();
}

void TAppRibbon::SetApplicationMenu(TAppApplicationMenu* AMenu) {
  if (FApplicationMenu == AMenu) return;
  FApplicationMenu = AMenu;
  Changed();
}

void TAppRibbon::SetApplicationButtonText(const QString& AText) {
  if (FApplicationButtonText == AText) return;
  FApplicationButtonText = AText;
  Changed();
}

void TAppRibbon::BeginUpdate() { ++FUpdateCount; }

void TAppRibbon::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount > 0) return;
  // The active tab is checked at the end of every outermost update, even when no change is
  // pending.
  EnsureActiveTab();
  if (!FPendingChange) return;
  FPendingChange = false;
  Changed();
}

void TAppRibbon::Changed() {
  if (FDestroying) return;
  if (IsUpdating()) {
    FPendingChange = true;
    return;
  }
  if (FBarManager && FBarManager->IsUpdating()) {
    // The bar manager's last EndUpdate announces it, and the ribbon lays out then.
    FBarManager->FPendingChange = true;
    return;
  }
  QueueRelayout();
}

void TAppRibbon::QueueRelayout() {
  // Several Changed calls before the queued call runs lead to a single queued relayout. If
  // FRelayoutQueued has been cleared by the time the call runs, it does nothing.
  if (FRelayoutQueued) return;
  FRelayoutQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (FRelayoutQueued) Relayout();
      },
      Qt::QueuedConnection);
}
