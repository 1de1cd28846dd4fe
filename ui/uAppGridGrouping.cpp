/*
 * Decides which grid columns get automatic sums and keeps those sum items in step with the
 * columns. PrepareGrids walks a widget tree, and for each TAppGrid it stretches the grid
 * vertically in its layout, turns grouping on and rebuilds the summaries. RebuildSummaries first
 * drops the automatic items, marked with SummaryTag, that are no longer wanted, then adds a footer
 * sum and a group-footer sum for each summed column, and shows the footer and the group footers
 * only when such items exist. A column is summed by its value kind and by fragments of its
 * lower-cased caption, and marker child objects switch summaries off for a whole view or for one
 * column.
 */
#include "ui/uAppGridGrouping.h"

#include "ui/uAppGridControl.h"
#include "ui/uAppLayout.h"

#include <QRegularExpression>
#include <QWidget>

namespace {

// A lower-cased caption holding any of these substrings is never summed, whatever its value kind.
const char* const KExcludingFragments[] = {
    "cena",    "ceny",     "kurs",   "stawk",       "stopa",     "procent", "saldo",
    "narastająco", "licznik", "przelicznik", "limit", "próg",     "poziom",  "wymagany",
    "osiągnięty",  "marża",   "narzut",      "udział", "wskaźnik", "nexus",   "stan min"};

// An integer column is summed only when its caption holds one of these substrings or is exactly
// "dni".
const char* const KCountingFragments[] = {
    "szt",       "liczba",   "ilość",     "osób",       "pracowni",     "dokument",      "pozycji",
    "pozycje",   "towarów",  "kontrahen", "zadań",      "zadania",      "spisanych",     "z różnicą",
    "do przyjęcia", "do realizacji", "przypisane", "składniki", "wydane"};

template <size_t N>
bool ContainsAny(const QString& AText, const char* const (&AFragments)[N]) {
  for (const char* fragment : AFragments)
    if (AText.contains(QString::fromUtf8(fragment))) return true;
  return false;
}

template <class T>
T* Marker(const QObject* AOwner) {
  // Markers are found by type among direct children only, so a marker on a child widget does not
  // count for its parent.
  return AOwner ? AOwner->findChild<T*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void Ensure(TAppGridSummaryItems& AItems, TAppGridColumn* AColumn) {
  // IndexOfColumn finds the column's first item, so an automatic item is added only when the
  // column has no item at all.
  int index = AItems.IndexOfColumn(AColumn);
  if (index < 0) {
    TAppGridSummaryItem item;
    item.Column = AColumn;
    item.Kind = skSum;
    item.Position = spGroupFooter;
    item.Tag = TAppGridGrouping::SummaryTag;
    index = AItems.Add(item);
  }
  // The format is refreshed only on an automatic item, so an item set up elsewhere keeps its own
  // format.
  if (AItems.Item(index).Tag == TAppGridGrouping::SummaryTag)
    AItems.SetFormat(index, TAppGridGrouping::SummaryFormat(AColumn));
}

bool HasOwnItem(const TAppGridSummaryItems& AItems, const TAppGridColumn* AColumn) {
  // Any item for the column that lacks the automatic tag counts as its own.
  for (int i = AItems.IndexOfColumn(AColumn); i >= 0; i = AItems.IndexOfColumn(AColumn, i + 1))
    if (AItems.Item(i).Tag != TAppGridGrouping::SummaryTag) return true;
  return false;
}

void DropAutomatic(TAppGridSummaryItems& AItems, bool AWanted) {
  // The loop runs backwards, so a deletion does not shift the indexes still to be visited. An
  // automatic item survives only while sums are wanted, the column is still summed and the column
  // has no item of its own.
  for (int i = AItems.Count() - 1; i >= 0; --i) {
    const TAppGridSummaryItem& item = AItems.Item(i);
    if (item.Tag != TAppGridGrouping::SummaryTag) continue;
    const bool keep = AWanted && item.Column && TAppGridGrouping::IsSummed(item.Column) && !HasOwnItem(AItems, item.Column);
    if (!keep) AItems.Delete(i);
  }
}

}  // namespace

TAppGridOrderKeeper* TAppGridOrderKeeper::Find(const TAppGridView* AView) { return Marker<TAppGridOrderKeeper>(AView); }

TAppGridOrderKeeper* TAppGridOrderKeeper::Attach(TAppGridView* AView) {
  if (!AView) return nullptr;
  TAppGridOrderKeeper* keeper = Find(AView);
  // Returns the view's existing keeper, so repeated calls attach at most one.
  return keeper ? keeper : new TAppGridOrderKeeper(AView);
}

int TAppGridGrouping::PrepareGrids(QWidget* AControl) {
  if (!AControl) return 0;
  int count = 0;
  if (auto* grid = qobject_cast<TAppGrid*>(AControl)) {
    StretchVertically(grid);
    EnableGrouping(grid->View());
    RebuildSummaries(grid->View());
    ++count;
  }
  // The recursion covers the whole subtree, so grids nested inside a grid's own children are
  // prepared and counted too.
  for (QObject* child : AControl->children())
    if (child->isWidgetType()) count += PrepareGrids(static_cast<QWidget*>(child));
  return count;
}

void TAppGridGrouping::EnableGrouping(TAppGridView* AView) {
  if (!AView) return;
  AView->SetGroupByBoxVisible(true);
  AView->SetAllowGrouping(true);
  AView->SetAllowColumnMoving(true);
  // Grouping and moving are allowed only for columns offered in customization.
  for (TAppGridColumn* column : AView->Data()->Columns())
    if (column->VisibleForCustomization()) {
      column->SetAllowGrouping(true);
      column->SetAllowMoving(true);
    }
  TAppGridOrderKeeper::Attach(AView);
}

bool TAppGridGrouping::StretchVertically(QWidget* AControl) {
  bool changed = false;
  // Sets client vertical alignment on the grid's layout item and on each enclosing group up the
  // chain, so the grid can take free height; the result tells whether anything changed.
  for (TAppLayoutElement* element = TAppLayoutItem::Of(AControl); element; element = element->ParentGroup())
    if (element->AlignVert() != avClient) {
      element->SetAlignVert(avClient);
      changed = true;
    }
  return changed;
}

void TAppGridGrouping::RebuildSummaries(TAppGridView* AView) {
  if (!AView) return;
  // Sums are dropped entirely when the view carries the off marker, or when any text column is
  // captioned "Pozycja" in any letter case.
  bool wanted = !Marker<TAppGridSummaryOff>(AView);
  for (const TAppGridColumn* column : AView->Data()->Columns())
    if (column->ValueKind() == gkText && column->Caption().compare(QLatin1String("Pozycja"), Qt::CaseInsensitive) == 0)
      wanted = false;
  TAppGridSummary* summary = AView->Summary();
  // Deletions and additions are made inside one update of the summary.
  summary->BeginUpdate();
  DropAutomatic(summary->FooterItems(), wanted);
  DropAutomatic(summary->GroupItems(), wanted);
  if (wanted)
    for (int i = 0; i < AView->ColumnCount(); ++i) {
      TAppGridColumn* column = AView->Column(i);
      if (!IsSummed(column)) continue;
      Ensure(summary->FooterItems(), column);
      Ensure(summary->GroupItems(), column);
    }
  summary->EndUpdate();
  AView->SetFooterVisible(summary->FooterItems().Count() > 0);
  bool inFooter = false;
  for (int i = 0; i < summary->GroupItems().Count(); ++i)
    if (summary->GroupItems().Item(i).Position == spGroupFooter) inFooter = true;
  // Group footers are hidden when no group item sits in them; otherwise they are switched on only
  // if they were invisible, so a visible mode set earlier stays.
  if (!inFooter)
    AView->SetGroupFooters(gfInvisible);
  else if (AView->GroupFooters() == gfInvisible)
    AView->SetGroupFooters(gfVisibleWhenExpanded);
}

void TAppGridGrouping::DisableSummaries(TAppGridView* AView) {
  if (!AView) return;
  // The marker is a child of the view, so the setting lasts as long as the view.
  if (!Marker<TAppGridSummaryOff>(AView)) new TAppGridSummaryOff(AView);
  RebuildSummaries(AView);
}

void TAppGridGrouping::ExcludeFromSummary(TAppGridColumn* AColumn) {
  if (!AColumn) return;
  if (!Marker<TAppGridSummaryExcluded>(AColumn)) new TAppGridSummaryExcluded(AColumn);
  RebuildSummaries(AColumn->View());
}

bool TAppGridGrouping::IsSummed(const TAppGridColumn* AColumn) {
  if (!AColumn || !AColumn->VisibleForCustomization() || Marker<TAppGridSummaryExcluded>(AColumn)) return false;
  // A percent sign counts only when no digit comes before it: "rabat %" is excluded, but "vat 23%"
  // is not excluded by this rule.
  static const QRegularExpression percent(QStringLiteral("(?<!\\d)%"));
  const QString caption = AColumn->Caption().toLower();
  if (percent.match(caption).hasMatch() || ContainsAny(caption, KExcludingFragments)) return false;
  switch (AColumn->ValueKind()) {
  case gkMoney:
  case gkFloat:
    return true;
  case gkInteger:
    return caption == QLatin1String("dni") || ContainsAny(caption, KCountingFragments);
  default:
    return false;
  }
}

QString TAppGridGrouping::SummaryFormat(const TAppGridColumn* AColumn) {
  if (!AColumn) return QStringLiteral(",0");
  // A currency column with its own display format passes that format on, so its sums look like its
  // cells.
  if (AColumn->Editor() == geCurrency && !AColumn->DisplayFormat().isEmpty()) return AColumn->DisplayFormat();
  switch (AColumn->ValueType()) {
  case gvCurrency:
    return QStringLiteral(",0.00");
  case gvFloat:
  case gvSingle:
  case gvFmtBcd:
    return QStringLiteral(",0.####");
  default:
    return QStringLiteral(",0");
  }
}

TAppGridColumn* TAppGridGrouping::OriginalColumn(const TAppGridView* AView, int N) {
  // Columns are kept in creation order, so the n-th by identifier is the n-th kept.
  return AView ? AView->ColumnAtPosition(N) : nullptr;
}

int TAppGridGrouping::OriginalColumnIndex(const TAppGridView* AView, int N) {
  const TAppGridColumn* column = OriginalColumn(AView, N);
  // Falls back to N itself when there is no column at that position.
  return column ? AView->ColumnIndex(column) : N;
}

// A null view gives -1.
int TAppGridGrouping::FocusedRecordIndex(const TAppGridView* AView) { return AView ? AView->FocusedRecordIndex() : -1; }

std::vector<int> TAppGridGrouping::SelectedRecordIndexes(const TAppGridView* AView) {
  return AView ? AView->SelectedRecordIndexes() : std::vector<int>();
}
