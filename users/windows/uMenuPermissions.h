#pragma once
// Ties the commands of a window (actions, menu items, ribbon and toolbar items, plain controls) to the
// user's rights and applies them in one call. Toolbars, submenus, drop-downs and ribbon tabs registered
// as containers are shown only while one of their commands is shown; after hiding and showing, each
// ribbon goes back to the tab the user chose, or to the first visible one.
//
// Kinds: QAction (an action, or an item of a menu), QMenu (a menu item with a submenu; a QAction that has
// a menu counts as that menu), TAppBarItem (TAppBarSubItem is also a container), TAppBar, TAppRibbonTab
// and QWidget (a control). A menu's own action (QMenu::menuAction()) stands for its menu.
#include "users/uUser.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class TAppRibbon;
class TAppRibbonTab;

enum TMenuPermissionMode { mpHide, mpDisable };

using TMenuPermissionCondition = std::function<bool()>;

struct TMenuPermissionBinding {
  QObject* Item = nullptr;
  QString FunctionCode;                // trimmed, upper case; empty for administrator-only and condition-only
  TUserPermission Permission = upView;
  bool AdminOnly = false;
  TMenuPermissionCondition Condition;  // empty: none
};
using TMenuPermissionBindings = QList<TMenuPermissionBinding>;

// The tab memory of one ribbon.
struct TMenuPermissionRibbonTab {
  TAppRibbon* Ribbon = nullptr;
  TAppRibbonTab* Preferred = nullptr;  // the tab the user chose last
  TAppRibbonTab* LastSet = nullptr;    // the active tab right after this instance last chose one
};

// Owned by its window (QObject parent). Every component it stores is watched: a destroyed one drops out
// of the bindings, the containers and the tab memory. User-interface thread only.
class TMenuPermissions : public QObject {
  Q_OBJECT
public:
  explicit TMenuPermissions(QObject* AOwner = nullptr);

  static bool IsSupportedItem(const QObject* AItem);
  static bool IsSupportedContainer(const QObject* AContainer);
  // The component's own visibility flag as its kind defines it; false for an unsupported one.
  static bool IsItemVisible(const QObject* AItem);

  // Binding an item again replaces its binding in place; the last call decides the kind.
  // Raise EArgumentException for an empty code, a missing condition, or a missing or unsupported item.
  void Bind(QObject* AItem, const QString& AFunctionCode, TUserPermission APermission);
  void Bind(QObject* AItem, const QString& AFunctionCode, TUserPermission APermission,
            TMenuPermissionCondition ACondition);
  void BindAdminOnly(QObject* AItem);
  void BindCondition(QObject* AItem, TMenuPermissionCondition ACondition);
  void Unbind(QObject* AItem);
  bool IsBound(const QObject* AItem) const;
  // Registers a container once. Raises EArgumentException for a missing or unsupported one.
  void AddContainer(QObject* AContainer);
  // Removes every binding and container; the tab memory stays.
  void Clear();

  const TMenuPermissionBindings& Bindings() const { return FBindings; }
  const QList<QObject*>& Containers() const { return FContainers; }
  TMenuPermissionMode Mode() const { return FMode; }
  void SetMode(TMenuPermissionMode AMode) { FMode = AMode; }

  // The bound non-container items, then the containers, that would be visible for the user.
  QList<QObject*> VisibleItems(const TUser& AUser) const;
  // Hides or disables what the user may not use. An exception of a condition ends it; the updates of
  // the ribbons and bar managers begun so far are ended all the same.
  void Apply(const TUser& AUser);

  // The tab to remember as the user's choice (none without a ribbon).
  TAppRibbonTab* ChosenTab(const TAppRibbon* ARibbon) const;
  // Makes the tab the user's choice and activates it when it is visible. A tab of another ribbon is
  // ignored.
  void SetChosenTab(TAppRibbon* ARibbon, TAppRibbonTab* ATab);

private:
  using TVisibilityMap = QHash<const QObject*, bool>;
  void AddBinding(QObject* AItem, TMenuPermissionBinding ABinding);
  void CheckItem(QObject*& AItem) const;
  int IndexOfBinding(const QObject* AItem) const;
  bool IsContainer(const QObject* AComponent) const;
  static bool Allows(const TMenuPermissionBinding& ABinding, const TUser& AUser);
  TVisibilityMap VisibilityMap(const TUser& AUser) const;
  bool Evaluate(const QObject* AComponent, TVisibilityMap& AMap, const QHash<const QObject*, bool>& AAllowed) const;
  TMenuPermissionRibbonTab& RibbonEntry(TAppRibbon* ARibbon);
  const TMenuPermissionRibbonTab* FindRibbonEntry(const TAppRibbon* ARibbon) const;
  void RememberChoice(TAppRibbon* ARibbon);
  void RestoreTab(TAppRibbon* ARibbon);
  void ApplyHidden(const TUser& AUser);
  void Watch(QObject* AComponent);
  void ComponentDestroyed(QObject* AComponent);

  TMenuPermissionBindings FBindings;
  QList<QObject*> FContainers;
  TMenuPermissionMode FMode = mpHide;
  QList<TMenuPermissionRibbonTab> FRibbonTabs;
};
