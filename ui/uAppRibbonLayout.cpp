/*
 * Builds and queries a ribbon's arrangement using only the ribbon's own tab, group and link calls:
 * tabs come from the ribbon, toolbars from its bar manager. SetGroups and SetItems reorder
 * existing groups and links so the listed ones come first, in list order. The static queries only
 * read, walking tabs, groups and the links each item keeps. The constructor requires a ribbon with
 * a bar manager because AddBar reaches the manager through the ribbon.
 */
#include "ui/uAppRibbonLayout.h"

#include "common/uException.h"
#include "common/uFormat.h"

#include <algorithm>

TAppRibbonLayout::TAppRibbonLayout(TAppRibbon* ARibbon) : FRibbon(ARibbon) {
  if (!ARibbon) throw EArgumentNilException(QStringLiteral("Nie podano wstążki."));
  if (!ARibbon->BarManager()) throw EArgumentException(QStringLiteral("Wstążka bez menedżera pasków."));
}

TAppRibbonTab* TAppRibbonLayout::AddTab(const QString& ACaption, int AIndex) {
  TAppRibbonTab* tab = FRibbon->AddTab(ACaption);
  // AddTab appends, so the new tab is last; clamping to TabCount() - 1 keeps SetIndex in range,
  // e.g. with three tabs an AIndex of 7 becomes 2 and the tab stays last.
  if (AIndex >= 0) tab->SetIndex(std::min(AIndex, FRibbon->TabCount() - 1));
  return tab;
}

TAppBar* TAppRibbonLayout::AddBar(const QString& ACaption) {
  TAppBar* bar = FRibbon->BarManager()->AddBar(ACaption);
  bar->SetVisible(true);
  return bar;
}

void TAppRibbonLayout::SetGroups(TAppRibbonTab* ATab, const std::vector<TAppBar*>& ABars) {
  if (!ATab) throw EArgumentNilException(QStringLiteral("Nie podano zakładki wstążki."));
  for (size_t i = 0; i < ABars.size(); ++i) {
    TAppBar* bar = ABars[i];
    if (!bar)
      throw EArgumentNilException(
          Format(QStringLiteral("Nie podano paska %d. grupy zakładki „%s”."), static_cast<int>(i) + 1, ATab->Caption()));
    TAppRibbonGroup* group = nullptr;
    // Only this tab's groups are searched: a group found here is merely reindexed and keeps its
    // identity, while a missing one is first taken off every tab by RemoveGroup and then added
    // here.
    for (int g = 0; g < ATab->GroupCount() && !group; ++g)
      if (ATab->Group(g)->ToolBar() == bar) group = ATab->Group(g);
    if (!group) {
      RemoveGroup(bar);
      // The listed groups already placed fill 0..i-1, so min(i, count) is always a valid insert
      // position, e.g. the first bar on an empty tab gets i = 0 and count = 0.
      group = ATab->AddGroup(bar, std::min(static_cast<int>(i), ATab->GroupCount()));
    }
    // Moving each listed group to i in turn pushes the tab's unlisted groups behind all listed
    // ones.
    group->SetIndex(static_cast<int>(i));
  }
}

void TAppRibbonLayout::RemoveGroup(TAppBar* ABar) {
  if (!ABar) return;
  for (int t = 0; t < FRibbon->TabCount(); ++t) {
    TAppRibbonTab* tab = FRibbon->Tab(t);
    // Walks backwards so removing a group does not shift the indices still to visit; a bar shown
    // by several groups loses every one of them.
    for (int g = tab->GroupCount() - 1; g >= 0; --g)
      if (tab->Group(g)->ToolBar() == ABar) tab->RemoveGroup(tab->Group(g));
  }
}

void TAppRibbonLayout::SetItems(TAppBar* ABar, const std::vector<TAppBarItem*>& AMain,
                                const std::vector<TAppBarItem*>& ASecondary) {
  if (!ABar) throw EArgumentNilException(QStringLiteral("Nie podano paska grupy wstążki."));
  // Links in these toolbars survive the moves below; an unset toolbar leaves a null entry, which
  // matches no bar.
  const TAppBar* kept[] = {FRibbon->QuickAccessToolBar(), FRibbon->TabAreaToolBar(), FRibbon->TabAreaSearchToolBar()};
  int position = 0;
  // For each item, every link owned by any other toolbar, including an earlier link in ABar
  // itself, is removed; links in sub items and the application menu have no bar owner and stay. A
  // fresh link then goes in at position, so items land at 0, 1, 2… with main before secondary,
  // ahead of the toolbar's other links.
  auto place = [&](TAppBarItem* AItem, TAppRibbonViewLevels ALevels) {
    if (!AItem) return;
    for (TAppBarItemLink* link : AItem->Links()) {
      const auto* bar = qobject_cast<const TAppBar*>(link->Collection()->Owner());
      if (!bar || std::find(std::begin(kept), std::end(kept), bar) != std::end(kept)) continue;
      link->Collection()->Remove(link);
    }
    ABar->ItemLinks()->Add(AItem, position)->SetViewLevels(ALevels);
    ++position;
  };
  for (TAppBarItem* item : AMain) place(item, MainLevels);
  for (TAppBarItem* item : ASecondary) place(item, SecondaryLevels);
}

TAppRibbonTab* TAppRibbonLayout::TabOf(const TAppRibbon* ARibbon, const TAppBar* ABar) {
  if (!ARibbon || !ABar) return nullptr;
  for (int t = 0; t < ARibbon->TabCount(); ++t) {
    TAppRibbonTab* tab = ARibbon->Tab(t);
    for (int g = 0; g < tab->GroupCount(); ++g)
      if (tab->Group(g)->ToolBar() == ABar) return tab;
  }
  return nullptr;
}

// Only toolbars shown as a group on a tab of this ribbon count, so quick-access and menu links are
// passed over; the first such link in creation order wins.
TAppBar* TAppRibbonLayout::BarOf(const TAppRibbon* ARibbon, const TAppBarItem* AItem) {
  if (!ARibbon || !AItem) return nullptr;
  for (TAppBarItemLink* link : AItem->Links()) {
    auto* bar = qobject_cast<TAppBar*>(link->Collection()->Owner());
    if (bar && TabOf(ARibbon, bar)) return bar;
  }
  return nullptr;
}

std::vector<TAppBar*> TAppRibbonLayout::GroupBars(const TAppRibbonTab* ATab) {
  std::vector<TAppBar*> bars;
  if (!ATab) return bars;
  for (int g = 0; g < ATab->GroupCount(); ++g)
    if (TAppBar* bar = ATab->Group(g)->ToolBar()) bars.push_back(bar);
  return bars;
}

std::vector<TAppBarItem*> TAppRibbonLayout::ItemsOf(const TAppBar* ABar) {
  std::vector<TAppBarItem*> items;
  if (!ABar) return items;
  for (int i = 0; i < ABar->ItemLinks()->Count(); ++i)
    if (TAppBarItem* item = ABar->ItemLinks()->At(i)->Item()) items.push_back(item);
  return items;
}

// Compares exactly: a link with any other combination of levels is neither main nor secondary.
bool TAppRibbonLayout::IsMain(const TAppBarItemLink* ALink) { return ALink && ALink->ViewLevels() == MainLevels; }

bool TAppRibbonLayout::IsSecondary(const TAppBarItemLink* ALink) {
  return ALink && ALink->ViewLevels() == SecondaryLevels;
}

TAppBarItemLink* TAppRibbonLayout::LinkOf(const TAppBar* ABar, const TAppBarItem* AItem) {
  if (!ABar || !AItem) return nullptr;
  for (int i = 0; i < ABar->ItemLinks()->Count(); ++i)
    if (ABar->ItemLinks()->At(i)->Item() == AItem) return ABar->ItemLinks()->At(i);
  return nullptr;
}
