/*
 * Maps a user's rights onto menu components: QActions, QMenus, bar items, bars, ribbon tabs and
 * plain widgets. Bindings tie an item to a function code and permission, to the admin-only rule,
 * or to a condition. Registered containers stay shown only while some child is visible.
 * VisibilityMap first resolves the bindings, then resolves each container recursively from its
 * children. Apply either enables and disables the bound items, or hides and shows items and
 * containers between begin/end updates of the affected ribbons and bar managers. Around that it
 * saves and restores the ribbon tab the user picked, and destroyed signals drop dead pointers from
 * every list.
 */
#include "users/windows/uMenuPermissions.h"

#include "common/uFormat.h"
#include "ui/uAppRibbon.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace {

// One kind per component, as classified by KindOf; the switches below branch on it.
enum TMenuComponentKind { mckNone, mckAction, mckMenu, mckMenuAction, mckBarItem, mckBarSubItem, mckBar, mckRibbonTab, mckControl };

// mckMenuAction: a QAction that has a menu (other than the menu's own action, which stands for the menu).
TMenuComponentKind KindOf(const QObject* AComponent) {
  if (!AComponent)
    return mckNone;
  // Actions are tested first, so an action carrying a menu becomes mckMenuAction whether or not it
  // is that menu's own action.
  if (const auto* Action = qobject_cast<const QAction*>(AComponent))
    return Action->menu() ? mckMenuAction : mckAction;
  if (qobject_cast<const QMenu*>(AComponent))
    return mckMenu;
  // Sub-items are tested before TAppBarItem, because elsewhere they are also treated as bar items
  // (cast to TAppBarItem) and would otherwise get that kind.
  if (qobject_cast<const TAppBarSubItem*>(AComponent))
    return mckBarSubItem;
  if (qobject_cast<const TAppBarItem*>(AComponent))
    return mckBarItem;
  if (qobject_cast<const TAppBar*>(AComponent))
    return mckBar;
  if (qobject_cast<const TAppRibbonTab*>(AComponent))
    return mckRibbonTab;
  // Any other widget is a plain control; this test is last so the bar and ribbon types above keep
  // their own kinds.
  if (AComponent->isWidgetType())
    return mckControl;
  return mckNone;
}

// A menu's own action is stored and looked up as its menu.
QObject* Canonical(QObject* AComponent) {
  // Only the action returned by its menu's menuAction() is replaced. An action that merely points
  // at a menu owned elsewhere stays an action.
  if (auto* Action = qobject_cast<QAction*>(AComponent))
    if (QMenu* Menu = Action->menu(); Menu && Menu->menuAction() == Action)
      return Menu;
  return AComponent;
}

// Shares the non-const logic; the result is only compared or read, never modified.
const QObject* Canonical(const QObject* AComponent) { return Canonical(const_cast<QObject*>(AComponent)); }

// ivAlways and ivNotInCustomizing count as shown; every other visibility value counts as hidden.
bool IsBarItemVisible(const TAppBarItem* AItem) {
  return AItem->Visible() == ivAlways || AItem->Visible() == ivNotInCustomizing;
}

// A menu is hidden through its own action, and bar items switch between ivAlways and ivNever.
// mckNone components are left untouched.
void SetComponentVisible(QObject* AComponent, bool AVisible) {
  switch (KindOf(AComponent)) {
    case mckAction:
    case mckMenuAction: static_cast<QAction*>(AComponent)->setVisible(AVisible); break;
    case mckMenu: static_cast<QMenu*>(AComponent)->menuAction()->setVisible(AVisible); break;
    case mckBarItem:
    case mckBarSubItem: static_cast<TAppBarItem*>(AComponent)->SetVisible(AVisible ? ivAlways : ivNever); break;
    case mckBar: static_cast<TAppBar*>(AComponent)->SetVisible(AVisible); break;
    case mckRibbonTab: static_cast<TAppRibbonTab*>(AComponent)->SetVisible(AVisible); break;
    case mckControl: static_cast<QWidget*>(AComponent)->setVisible(AVisible); break;
    case mckNone: break;
  }
}

// Bars and ribbon tabs have no enabled state here, so disable mode leaves them as they are.
void SetComponentEnabled(QObject* AComponent, bool AEnabled) {
  switch (KindOf(AComponent)) {
    case mckAction:
    case mckMenuAction: static_cast<QAction*>(AComponent)->setEnabled(AEnabled); break;
    case mckMenu: static_cast<QMenu*>(AComponent)->menuAction()->setEnabled(AEnabled); break;
    case mckBarItem:
    case mckBarSubItem: static_cast<TAppBarItem*>(AComponent)->SetEnabled(AEnabled); break;
    case mckControl: static_cast<QWidget*>(AComponent)->setEnabled(AEnabled); break;
    case mckBar:
    case mckRibbonTab:
    case mckNone: break;
  }
}

// Separators are skipped, so a menu holding only separators counts as empty and hidden. Submenus
// are returned as their QMenu, so they match registered containers.
QList<const QObject*> MenuChildren(const QMenu* AMenu) {
  QList<const QObject*> Result;
  for (const QAction* Action : AMenu->actions())
    if (!Action->isSeparator())
      Result.append(Canonical(Action));
  return Result;
}

// Only links that are visible and have an item count; a hidden link cannot keep its bar shown.
QList<const QObject*> LinkChildren(const TAppBarItemLinks* ALinks) {
  QList<const QObject*> Result;
  for (int I = 0; I < ALinks->Count(); ++I)
    if (const TAppBarItemLink* Link = ALinks->At(I); Link->Visible() && Link->Item())
      Result.append(Link->Item());
  return Result;
}

// The children whose visibility keeps a container shown.
QList<const QObject*> ContainerChildren(const QObject* AContainer) {
  // A ribbon tab's children are the toolbars of its groups; a group without a toolbar adds
  // nothing.
  switch (KindOf(AContainer)) {
    case mckMenu: return MenuChildren(static_cast<const QMenu*>(AContainer));
    case mckMenuAction: return MenuChildren(static_cast<const QAction*>(AContainer)->menu());
    case mckBarSubItem: return LinkChildren(static_cast<const TAppBarSubItem*>(AContainer)->ItemLinks());
    case mckBar: return LinkChildren(static_cast<const TAppBar*>(AContainer)->ItemLinks());
    case mckRibbonTab: {
      QList<const QObject*> Result;
      const auto* Tab = static_cast<const TAppRibbonTab*>(AContainer);
      for (int I = 0; I < Tab->GroupCount(); ++I)
        if (TAppBar* Bar = Tab->Group(I)->ToolBar())
          Result.append(Bar);
      return Result;
    }
    default: return {};
  }
}

// Returns the first visible tab in tab order, or null when every tab is hidden.
TAppRibbonTab* FirstVisibleTab(const TAppRibbon* ARibbon) {
  for (int I = 0; I < ARibbon->TabCount(); ++I)
    if (ARibbon->Tab(I)->Visible())
      return ARibbon->Tab(I);
  return nullptr;
}

// Skips null pointers and duplicates, so each ribbon or manager gets exactly one BeginUpdate.
template <typename T>
void AddOnce(QList<QPointer<T>>& AList, T* AItem) {
  if (AItem && !AList.contains(AItem))
    AList.append(AItem);
}

// Begins the updates of the ribbons, then of the bar managers; ends them (bar managers first) however
// the scope is left.
class TMenuUpdates {
public:
  // The lists come from AddOnce and hold no nulls at this point. Each pointer is stored as a
  // QPointer, so an object destroyed inside the scope is skipped at the end.
  TMenuUpdates(const QList<QPointer<TAppRibbon>>& ARibbons, const QList<QPointer<TAppBarManager>>& AManagers) {
    for (const auto& Ribbon : ARibbons) {
      Ribbon->BeginUpdate();
      FRibbons.append(Ribbon);
    }
    for (const auto& Manager : AManagers) {
      Manager->BeginUpdate();
      FManagers.append(Manager);
    }
  }
  TMenuUpdates(const TMenuUpdates&) = delete;
  TMenuUpdates& operator=(const TMenuUpdates&) = delete;
  // Ends updates in the reverse order of begin: managers first, then ribbons.
  ~TMenuUpdates() {
    for (const auto& Manager : FManagers)
      if (Manager)
        Manager->EndUpdate();
    for (const auto& Ribbon : FRibbons)
      if (Ribbon)
        Ribbon->EndUpdate();
  }

private:
  QList<QPointer<TAppRibbon>> FRibbons;
  QList<QPointer<TAppBarManager>> FManagers;
};

}  // namespace

TMenuPermissions::TMenuPermissions(QObject* AOwner) : QObject(AOwner) {}

// Only these kinds can carry a binding; bars and ribbon tabs are containers only.
bool TMenuPermissions::IsSupportedItem(const QObject* AItem) {
  switch (KindOf(AItem)) {
    case mckAction:
    case mckMenu:
    case mckMenuAction:
    case mckBarItem:
    case mckBarSubItem:
    case mckControl: return true;
    default: return false;
  }
}

// Plain actions and controls cannot be containers, since they have no children to evaluate.
bool TMenuPermissions::IsSupportedContainer(const QObject* AContainer) {
  switch (KindOf(AContainer)) {
    case mckMenu:
    case mckMenuAction:
    case mckBarSubItem:
    case mckBar:
    case mckRibbonTab: return true;
    default: return false;
  }
}

bool TMenuPermissions::IsItemVisible(const QObject* AItem) {
  switch (KindOf(AItem)) {
    case mckAction:
    case mckMenuAction: return static_cast<const QAction*>(AItem)->isVisible();
    case mckMenu: return static_cast<const QMenu*>(AItem)->menuAction()->isVisible();
    case mckBarItem:
    case mckBarSubItem: return IsBarItemVisible(static_cast<const TAppBarItem*>(AItem));
    case mckBar: return static_cast<const TAppBar*>(AItem)->Visible();
    case mckRibbonTab: return static_cast<const TAppRibbonTab*>(AItem)->Visible();
    // isHidden reads the widget's own flag, so a control in a window not yet on screen still
    // counts as visible.
    case mckControl: return !static_cast<const QWidget*>(AItem)->isHidden();
    case mckNone: return false;
  }
  return false;
}

// ---- Bindings and containers ----

void TMenuPermissions::Bind(QObject* AItem, const QString& AFunctionCode, TUserPermission APermission) {
  Bind(AItem, AFunctionCode, APermission, {});
}

void TMenuPermissions::Bind(QObject* AItem, const QString& AFunctionCode, TUserPermission APermission,
                            TMenuPermissionCondition ACondition) {
  // A code that is empty after normalising is rejected before the item is checked.
  const QString Code = NormalizeFunctionCode(AFunctionCode);
  if (Code.isEmpty())
    throw EArgumentException(QStringLiteral("Nie podano kodu funkcji programu dla pozycji menu."));
  // CheckItem may replace AItem with its menu; the binding is then stored under that canonical
  // object.
  CheckItem(AItem);
  AddBinding(AItem, {AItem, Code, APermission, false, std::move(ACondition)});
}

void TMenuPermissions::BindAdminOnly(QObject* AItem) {
  CheckItem(AItem);
  // upView is only a placeholder here: Allows checks IsAdmin and IsActive and never reads the
  // permission.
  AddBinding(AItem, {AItem, QString(), upView, true, {}});
}

void TMenuPermissions::BindCondition(QObject* AItem, TMenuPermissionCondition ACondition) {
  if (!ACondition)
    throw EArgumentException(QStringLiteral("Nie podano warunku widoczności pozycji menu."));
  CheckItem(AItem);
  // With no function code, the user only has to be active, and then the condition must hold.
  AddBinding(AItem, {AItem, QString(), upView, false, std::move(ACondition)});
}

// AItem is passed by reference so callers continue with the canonical object.
void TMenuPermissions::CheckItem(QObject*& AItem) const {
  if (!AItem)
    throw EArgumentException(QStringLiteral("Nie podano pozycji menu do powiązania z uprawnieniem."));
  if (!IsSupportedItem(AItem))
    throw EArgumentException(Format(QStringLiteral("Pozycja \"%s\" (%s) nie może być powiązana z uprawnieniem - "
                                                   "obsługiwane są akcje, pozycje menu, elementy pasków DevExpress "
                                                   "i kontrolki."),
                                    AItem->objectName(), AItem->metaObject()->className()));
  AItem = Canonical(AItem);
}

// One binding per item: binding again replaces the earlier rule. Only a new entry needs Watch.
void TMenuPermissions::AddBinding(QObject* AItem, TMenuPermissionBinding ABinding) {
  ABinding.Item = AItem;
  if (const int Index = IndexOfBinding(AItem); Index >= 0) {
    FBindings[Index] = std::move(ABinding);
    return;
  }
  FBindings.append(std::move(ABinding));
  Watch(AItem);
}

// The destroyed connection stays in place; ComponentDestroyed then finds nothing to remove.
void TMenuPermissions::Unbind(QObject* AItem) {
  if (const int Index = IndexOfBinding(Canonical(AItem)); Index >= 0)
    FBindings.removeAt(Index);
}

bool TMenuPermissions::IsBound(const QObject* AItem) const { return AItem && IndexOfBinding(Canonical(AItem)) >= 0; }

int TMenuPermissions::IndexOfBinding(const QObject* AItem) const {
  for (qsizetype I = 0; I < FBindings.size(); ++I)
    if (FBindings[I].Item == AItem)
      return static_cast<int>(I);
  return -1;
}

// Canonicalising first makes a menu and its own action the same container, so registering both
// adds only one.
void TMenuPermissions::AddContainer(QObject* AContainer) {
  if (!AContainer)
    throw EArgumentException(QStringLiteral("Nie podano kontenera menu."));
  if (!IsSupportedContainer(AContainer))
    throw EArgumentException(Format(QStringLiteral("Komponent \"%s\" (%s) nie jest obsługiwanym kontenerem menu - "
                                                   "obsługiwane są podmenu, TdxBarSubItem, TdxBar i TdxRibbonTab."),
                                    AContainer->objectName(), AContainer->metaObject()->className()));
  AContainer = Canonical(AContainer);
  if (FContainers.contains(AContainer))
    return;
  FContainers.append(AContainer);
  Watch(AContainer);
}

bool TMenuPermissions::IsContainer(const QObject* AComponent) const {
  // The const_cast only fits the QList<QObject*> element type for the lookup.
  return FContainers.contains(const_cast<QObject*>(AComponent));
}

// Ribbon tab memory and destroyed connections survive Clear.
void TMenuPermissions::Clear() {
  FBindings.clear();
  FContainers.clear();
}

// ---- Rights and visibility ----

bool TMenuPermissions::Allows(const TMenuPermissionBinding& ABinding, const TUser& AUser) {
  // The condition runs only once the base rule has granted access. Example: a non-admin on an
  // admin-only item gets false without the condition being called.
  bool Result;
  if (ABinding.AdminOnly)
    Result = AUser.IsAdmin && AUser.IsActive;
  else if (!ABinding.FunctionCode.isEmpty())
    Result = AUser.HasPermission(ABinding.FunctionCode, ABinding.Permission);
  else
    Result = AUser.IsActive;
  if (Result && ABinding.Condition)
    Result = ABinding.Condition();
  return Result;
}

// Bound non-containers go straight into the map. A bound container's own right is kept only in
// Allowed, so Evaluate can combine it with its children.
TMenuPermissions::TVisibilityMap TMenuPermissions::VisibilityMap(const TUser& AUser) const {
  TVisibilityMap Map;
  QHash<const QObject*, bool> Allowed;
  for (const TMenuPermissionBinding& Binding : FBindings) {
    const bool IsAllowed = Allows(Binding, AUser);
    Allowed.insert(Binding.Item, IsAllowed);
    if (!IsContainer(Binding.Item))
      Map.insert(Binding.Item, IsAllowed);
  }
  for (const QObject* Container : FContainers)
    Evaluate(Container, Map, Allowed);
  return Map;
}

// Memoised in AMap for the registered containers; a container met again through itself counts as hidden.
bool TMenuPermissions::Evaluate(const QObject* AComponent, TVisibilityMap& AMap,
                                const QHash<const QObject*, bool>& AAllowed) const {
  // Results already in the map are reused; this covers bound items and containers evaluated
  // earlier.
  if (const auto Found = AMap.constFind(AComponent); Found != AMap.constEnd())
    return Found.value();
  if (!IsContainer(AComponent)) {
    // An unbound bar item follows the entry of its action when that action is bound.
    if (const auto* Item = qobject_cast<const TAppBarItem*>(AComponent); Item && Item->Action())
      if (const auto Found = AMap.constFind(Canonical(Item->Action())); Found != AMap.constEnd())
        return Found.value();
    // An unregistered child, a nested submenu included, counts by its current on-screen state.
    return IsItemVisible(AComponent);
  }
  // Storing false before recursing ends any cycle and gives the container a default if it has no
  // children.
  AMap.insert(AComponent, false);
  bool Visible = false;
  // The first visible child is enough, so the search stops there.
  for (const QObject* Child : ContainerChildren(AComponent))
    if (Evaluate(Child, AMap, AAllowed)) {
      Visible = true;
      break;
    }
  // A bound container needs both a visible child and its own right. Example: an admin-only submenu
  // with one allowed child is hidden for a non-admin.
  if (Visible)
    if (const auto Found = AAllowed.constFind(AComponent); Found != AAllowed.constEnd())
      Visible = Found.value();
  AMap.insert(AComponent, Visible);
  return Visible;
}

// Bound containers are listed once, through the container loop.
QList<QObject*> TMenuPermissions::VisibleItems(const TUser& AUser) const {
  const TVisibilityMap Map = VisibilityMap(AUser);
  QList<QObject*> Result;
  for (const TMenuPermissionBinding& Binding : FBindings)
    if (!IsContainer(Binding.Item) && Map.value(Binding.Item))
      Result.append(Binding.Item);
  for (QObject* Container : FContainers)
    if (Map.value(Container))
      Result.append(Container);
  return Result;
}

void TMenuPermissions::Apply(const TUser& AUser) {
  // The loop runs over a copy, so handlers reached from setEnabled or conditions may change the
  // bindings without breaking it. Containers are not touched in this mode.
  if (FMode == mpDisable) {
    for (const TMenuPermissionBinding& Binding : TMenuPermissionBindings(FBindings))
      SetComponentEnabled(Binding.Item, Allows(Binding, AUser));
    return;
  }
  ApplyHidden(AUser);
}

void TMenuPermissions::ApplyHidden(const TUser& AUser) {
  // Works on copies for the same reason as Apply; the lists may change while components are shown
  // or hidden.
  const TMenuPermissionBindings Bindings = FBindings;
  const QList<QObject*> Containers = FContainers;
  QList<QPointer<TAppRibbon>> Ribbons;
  QList<QPointer<TAppBarManager>> Managers;
  // Bar items and bars contribute their manager; a ribbon tab contributes its ribbon and that
  // ribbon's bar manager. Actions, menus and controls contribute nothing.
  auto Collect = [&Ribbons, &Managers](QObject* AComponent) {
    if (const auto* Item = qobject_cast<const TAppBarItem*>(AComponent))
      AddOnce(Managers, Item->Manager());
    else if (const auto* Bar = qobject_cast<const TAppBar*>(AComponent))
      AddOnce(Managers, Bar->Manager());
    else if (const auto* Tab = qobject_cast<const TAppRibbonTab*>(AComponent); Tab && Tab->Ribbon()) {
      AddOnce(Ribbons, Tab->Ribbon());
      AddOnce(Managers, Tab->Ribbon()->BarManager());
    }
  };
  for (const TMenuPermissionBinding& Binding : Bindings)
    Collect(Binding.Item);
  for (QObject* Container : Containers)
    Collect(Container);
  // The user's tab choice is saved before hiding, because hiding the active tab moves the active
  // tab.
  for (const auto& Ribbon : Ribbons)
    RememberChoice(Ribbon);
  {
    const TVisibilityMap Map = VisibilityMap(AUser);
    const TMenuUpdates Updates(Ribbons, Managers);
    auto Show = [&Map](QObject* AComponent) {
      const bool Visible = Map.value(AComponent);
      // Components are only set when their state differs, which avoids needless redraws and change
      // events.
      if (IsItemVisible(AComponent) != Visible)
        SetComponentVisible(AComponent, Visible);
    };
    // Bound containers are skipped here and set once in the container loop.
    for (const TMenuPermissionBinding& Binding : Bindings)
      if (!Containers.contains(Binding.Item))
        Show(Binding.Item);
    for (QObject* Container : Containers)
      Show(Container);
  }
  // The block above has already ended all updates, so RestoreTab sees the final tab visibility. A
  // ribbon destroyed in the meantime is skipped.
  for (const auto& Ribbon : Ribbons)
    if (Ribbon)
      RestoreTab(Ribbon);
}

// ---- Tab memory ----

TMenuPermissionRibbonTab& TMenuPermissions::RibbonEntry(TAppRibbon* ARibbon) {
  // Creates an entry on first use and watches the ribbon. The reference returned is invalidated by
  // a later append.
  for (TMenuPermissionRibbonTab& Entry : FRibbonTabs)
    if (Entry.Ribbon == ARibbon)
      return Entry;
  Watch(ARibbon);
  FRibbonTabs.append({ARibbon, nullptr, nullptr});
  return FRibbonTabs.last();
}

const TMenuPermissionRibbonTab* TMenuPermissions::FindRibbonEntry(const TAppRibbon* ARibbon) const {
  for (const TMenuPermissionRibbonTab& Entry : FRibbonTabs)
    if (Entry.Ribbon == ARibbon)
      return &Entry;
  return nullptr;
}

void TMenuPermissions::RememberChoice(TAppRibbon* ARibbon) {
  TMenuPermissionRibbonTab& Entry = RibbonEntry(ARibbon);
  TAppRibbonTab* Active = ARibbon->ActiveTab();
  // The active tab counts as the user's own choice only if it is visible and differs from the tab
  // this class set last. Otherwise the earlier preference is kept, even if it is hidden now.
  if (Active && Active->Visible() && Active != Entry.LastSet) {
    Entry.Preferred = Active;
    Watch(Active);
  }
}

void TMenuPermissions::RestoreTab(TAppRibbon* ARibbon) {
  // The preferred tab wins while it is visible; otherwise the first visible tab is used.
  TAppRibbonTab* Target = RibbonEntry(ARibbon).Preferred;
  if (!Target || !Target->Visible())
    Target = FirstVisibleTab(ARibbon);
  if (Target && Target != ARibbon->ActiveTab())
    ARibbon->SetActiveTab(Target);
  // Looked up again: a handler of the tab change may have added entries.
  TAppRibbonTab* Active = ARibbon->ActiveTab();
  // LastSet records the actual active tab even when nothing changed, so RememberChoice can tell a
  // later switch by the user apart from it.
  RibbonEntry(ARibbon).LastSet = Active;
  Watch(Active);
}

TAppRibbonTab* TMenuPermissions::ChosenTab(const TAppRibbon* ARibbon) const {
  if (!ARibbon)
    return nullptr;
  const TMenuPermissionRibbonTab* Entry = FindRibbonEntry(ARibbon);
  TAppRibbonTab* Active = ARibbon->ActiveTab();
  // Uses the same test as RememberChoice, but stores nothing. It falls back to the saved
  // preference, then to the active tab.
  if (Active && Active->Visible() && Active != (Entry ? Entry->LastSet : nullptr))
    return Active;
  if (Entry && Entry->Preferred)
    return Entry->Preferred;
  return Active;
}

void TMenuPermissions::SetChosenTab(TAppRibbon* ARibbon, TAppRibbonTab* ATab) {
  // A tab belonging to another ribbon, or a null argument, is ignored.
  if (!ARibbon || !ATab || ATab->Ribbon() != ARibbon)
    return;
  // The preference is stored even for a hidden tab, so RestoreTab selects it once it becomes
  // visible.
  RibbonEntry(ARibbon).Preferred = ATab;
  Watch(ATab);
  if (ATab->Visible() && ATab != ARibbon->ActiveTab())
    ARibbon->SetActiveTab(ATab);
  TAppRibbonTab* Active = ARibbon->ActiveTab();
  RibbonEntry(ARibbon).LastSet = Active;
  Watch(Active);
}

// ---- Watching ----

void TMenuPermissions::Watch(QObject* AComponent) {
  // UniqueConnection keeps repeated Watch calls from connecting twice; null is ignored.
  if (AComponent)
    connect(AComponent, &QObject::destroyed, this, &TMenuPermissions::ComponentDestroyed, Qt::UniqueConnection);
}

// Only the address is compared: the object is half destroyed when this runs.
void TMenuPermissions::ComponentDestroyed(QObject* AComponent) {
  if (const int Index = IndexOfBinding(AComponent); Index >= 0)
    FBindings.removeAt(Index);
  FContainers.removeAll(AComponent);
  // Walks backwards so that removeAt does not skip the entry after a removed one.
  for (qsizetype I = FRibbonTabs.size() - 1; I >= 0; --I) {
    TMenuPermissionRibbonTab& Entry = FRibbonTabs[I];
    if (Entry.Ribbon == AComponent) {
      FRibbonTabs.removeAt(I);
      continue;
    }
    if (Entry.Preferred == AComponent)
      Entry.Preferred = nullptr;
    if (Entry.LastSet == AComponent)
      Entry.LastSet = nullptr;
  }
}
