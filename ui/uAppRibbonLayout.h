#pragma once
// Builds a ribbon in code: tabs, toolbars shown as groups in a given order, and the links of a group,
// main items always large and secondary ones free to shrink. The static queries find where an item is.
#include "ui/uAppRibbon.h"

#include <QString>
#include <vector>

class TAppRibbonLayout {
public:
  // Raises EArgumentNilException without a ribbon, EArgumentException for a ribbon without a bar manager.
  explicit TAppRibbonLayout(TAppRibbon* ARibbon);

  TAppRibbon* Ribbon() const { return FRibbon; }

  // Appends a tab; with AIndex >= 0 it moves to min(AIndex, tab count - 1).
  TAppRibbonTab* AddTab(const QString& ACaption, int AIndex = -1);
  // A new visible toolbar of the bar manager, on no tab until SetGroups places it.
  TAppBar* AddBar(const QString& ACaption);
  // Shows the toolbars as the tab's groups in the given order; a toolbar shown elsewhere moves here.
  // Groups of the tab not in the list stay after the listed ones.
  void SetGroups(TAppRibbonTab* ATab, const std::vector<TAppBar*>& ABars);
  // Removes every group that shows the toolbar, from every tab of the ribbon.
  void RemoveGroup(TAppBar* ABar);
  // Puts the items first in the toolbar (main ones large, then secondary ones), taking each out of any
  // other group; links in the quick-access and tab-area toolbars stay.
  void SetItems(TAppBar* ABar, const std::vector<TAppBarItem*>& AMain, const std::vector<TAppBarItem*>& ASecondary);

  static constexpr TAppRibbonViewLevels MainLevels = rvlLargeIconWithText;
  static constexpr TAppRibbonViewLevels SecondaryLevels = rvlLargeIconWithText | rvlSmallIconWithText | rvlSmallIcon;

  // Queries; each answers none (or an empty list) for missing arguments.
  static TAppRibbonTab* TabOf(const TAppRibbon* ARibbon, const TAppBar* ABar);
  static TAppBar* BarOf(const TAppRibbon* ARibbon, const TAppBarItem* AItem);
  static std::vector<TAppBar*> GroupBars(const TAppRibbonTab* ATab);
  static std::vector<TAppBarItem*> ItemsOf(const TAppBar* ABar);
  static bool IsMain(const TAppBarItemLink* ALink);
  static bool IsSecondary(const TAppBarItemLink* ALink);
  static TAppBarItemLink* LinkOf(const TAppBar* ABar, const TAppBarItem* AItem);

private:
  TAppRibbon* FRibbon;
};
