/*
 * Presents the records of a TAppGridData as a tree model that is filtered by the find text, sorted
 * by the group columns and then the sort columns, and split into nested group nodes. Build
 * computes FOrder, the shown records in display order, and FNodes, the root plus one node per
 * group, each covering a contiguous range of FOrder. It also fills FPosGroup, the innermost node
 * of each position, and FRecordPos, the position of each record or -1. An index's internal id is
 * the node that contains its row. A node's rows are its child groups or its records, then a footer
 * row when group footers are on. Source changes either rebuild at once, queue a rebuild, or
 * forward a single cell. Totals and folded find texts are cached and recomputed lazily.
 */
#include "ui/uAppGridTreeModel.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// Joins the per-level parts of a GroupKey.
const QChar KKeySeparator(0x1F);

template <class TKey>
void AssignRanks(std::vector<std::pair<TKey, int>>& AKeys, std::vector<int>& ARanks) {
  // Dense ranks: equal keys share a rank, and ranks count from 1. For example, keys 5, 3, 5 get
  // ranks 2, 1, 2. Records missing from AKeys keep the 0 they already hold.
  std::sort(AKeys.begin(), AKeys.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  int rank = 0;
  for (size_t i = 0; i < AKeys.size(); ++i) {
    if (i == 0 || AKeys[i - 1].first < AKeys[i].first) ++rank;
    ARanks[AKeys[i].second] = rank;
  }
}

// Ranks of a column's cells: equal values share one, Null is 0, the others count from 1 upwards in the
// order of the values (texts in the order of the locale, ignoring case).
std::vector<int> Ranks(const TAppGridColumn* AColumn, int ACount) {
  std::vector<int> ranks(ACount, 0);
  switch (AColumn->ValueKind()) {
  case gkText: {
    // Distinct texts are collected first, so the collator compares each distinct text rather than
    // each record.
    QHash<QString, int> distinct;
    std::vector<QString> texts;
    std::vector<int> ids(ACount, -1);
    for (int r = 0; r < ACount; ++r) {
      if (AColumn->IsEmpty(r)) continue;
      const QString& text = AColumn->Text(r);
      auto it = distinct.constFind(text);
      if (it == distinct.constEnd()) {
        it = distinct.insert(text, static_cast<int>(texts.size()));
        texts.push_back(text);
      }
      ids[r] = it.value();
    }
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<int> sorted(texts.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::sort(sorted.begin(), sorted.end(), [&](int A, int B) { return collator.compare(texts[A], texts[B]) < 0; });
    std::vector<int> rankOf(texts.size());
    int rank = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
      // Texts that differ only in case are distinct hash keys, but the collator finds them equal,
      // so they share a rank.
      if (i == 0 || collator.compare(texts[sorted[i - 1]], texts[sorted[i]]) != 0) ++rank;
      rankOf[sorted[i]] = rank;
    }
    for (int r = 0; r < ACount; ++r)
      if (ids[r] >= 0) ranks[r] = rankOf[ids[r]];
    break;
  }
  case gkFloat: {
    std::vector<std::pair<double, int>> keys;
    keys.reserve(ACount);
    for (int r = 0; r < ACount; ++r)
      if (!AColumn->IsEmpty(r)) keys.emplace_back(AColumn->Float(r), r);
    AssignRanks(keys, ranks);
    break;
  }
  default: {
    std::vector<std::pair<qint64, int>> keys;
    keys.reserve(ACount);
    // Dates are ranked by milliseconds since the epoch, all other kinds by Whole.
    const bool dates = AColumn->ValueKind() == gkDateTime;
    for (int r = 0; r < ACount; ++r)
      if (!AColumn->IsEmpty(r)) keys.emplace_back(dates ? AColumn->DateTime(r).toMSecsSinceEpoch() : AColumn->Whole(r), r);
    AssignRanks(keys, ranks);
    break;
  }
  }
  return ranks;
}

}  // namespace

TAppGridTreeModel::TAppGridTreeModel(TAppGridData* AData, TAppGridSummary* ASummary, QObject* AParent)
    : QAbstractItemModel(AParent), FData(AData), FSummary(ASummary) {
  // After a reset, sort and group entries whose column is gone are pruned before the rebuild.
  connect(FData, &QAbstractItemModel::modelReset, this, [this] {
    DropFindTexts();
    PruneColumns();
    Rebuild();
  });
  const auto rowsChanged = [this] {
    DropFindTexts();
    Rebuild();
  };
  connect(FData, &QAbstractItemModel::rowsInserted, this, rowsChanged);
  connect(FData, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
  // Column numbers here match the source, so column inserts and removals are forwarded as they
  // happen instead of resetting the model.
  connect(FData, &QAbstractItemModel::columnsAboutToBeInserted, this,
          [this](const QModelIndex&, int AFirst, int ALast) { beginInsertColumns(QModelIndex(), AFirst, ALast); });
  connect(FData, &QAbstractItemModel::columnsInserted, this, [this] {
    DropFindTexts();
    endInsertColumns();
  });
  connect(FData, &QAbstractItemModel::columnsAboutToBeRemoved, this,
          [this](const QModelIndex&, int AFirst, int ALast) { beginRemoveColumns(QModelIndex(), AFirst, ALast); });
  connect(FData, &QAbstractItemModel::columnsRemoved, this, &TAppGridTreeModel::ColumnsRemoved);
  connect(FData, &QAbstractItemModel::dataChanged, this, &TAppGridTreeModel::DataChanged);
  connect(FData, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
  connect(FData, &TAppGridData::ColumnChanged, this, [this](TAppGridColumn* AColumn) {
    DropFindTexts(AColumn->Position());
    // Only a change that can affect order, grouping or matching queues a rebuild; every change
    // invalidates the totals.
    if (Structural(AColumn->Position())) Schedule();
    FSumsValid = false;
    emit SumsChanged();
  });
  if (FSummary)
    connect(FSummary, &TAppGridSummary::Changed, this, [this] {
      FSumsValid = false;
      emit SumsChanged();
    });
  // Built once here, so the model has rows before any view asks for them.
  Build();
}

void TAppGridTreeModel::SetSortColumns(const std::vector<TAppGridSortColumn>& AColumns) {
  FSort = AColumns;
  Rebuild();
}

void TAppGridTreeModel::SetGroupColumns(const std::vector<TAppGridSortColumn>& AColumns) {
  FGroups = AColumns;
  Rebuild();
}

void TAppGridTreeModel::SetGroupFooters(bool AOn) {
  if (FGroupFooters == AOn) return;
  FGroupFooters = AOn;
  // Footers change row counts only when there are groups.
  if (!FGroups.empty())
    Rebuild();
}

void TAppGridTreeModel::SetFindText(const QString& AText) {
  if (FFindText == AText) return;
  FFindText = AText;
  Rebuild();
}

void TAppGridTreeModel::Flush() {
  if (FDirty) Rebuild();
}

// Many changes collapse into one queued rebuild. FDirty lets Flush run it earlier; a queued call
// that comes after a rebuild finds FDirty false and does nothing.
void TAppGridTreeModel::Schedule() {
  FDirty = true;
  if (FScheduled) return;
  FScheduled = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FScheduled = false;
        Flush();
      },
      Qt::QueuedConnection);
}

void TAppGridTreeModel::Rebuild() {
  // A reset is needed because internal ids name nodes, and Build renumbers every node.
  beginResetModel();
  Build();
  endResetModel();
  emit SumsChanged();
}

void TAppGridTreeModel::PruneColumns() {
  const auto gone = [](const TAppGridSortColumn& AColumn) { return AColumn.Column.isNull(); };
  FSort.erase(std::remove_if(FSort.begin(), FSort.end(), gone), FSort.end());
  FGroups.erase(std::remove_if(FGroups.begin(), FGroups.end(), gone), FGroups.end());
}

void TAppGridTreeModel::ColumnsRemoved() {
  // This closes the beginRemoveColumns opened on columnsAboutToBeRemoved.
  endRemoveColumns();
  DropFindTexts();
  // The removed column is deleted right after this notice; until then it is out of the data's list.
  const auto removed = [this](const TAppGridSortColumn& AColumn) {
    return !AColumn.Column || FData->Column(AColumn.Column->Position()) != AColumn.Column;
  };
  // A rebuild is needed when a removed column was sorted or grouped, or whenever there is a find
  // text, since matching spans every column.
  const bool structural = std::any_of(FSort.begin(), FSort.end(), removed) ||
                          std::any_of(FGroups.begin(), FGroups.end(), removed) || !FFindText.isEmpty();
  FSort.erase(std::remove_if(FSort.begin(), FSort.end(), removed), FSort.end());
  FGroups.erase(std::remove_if(FGroups.begin(), FGroups.end(), removed), FGroups.end());
  if (structural) Schedule();
  FSumsValid = false;
}

void TAppGridTreeModel::Build() {
  ++FRebuildCount;
  FDirty = false;
  FSumsValid = false;
  PruneColumns();
  const int count = FData->RecordCount();
  FOrder.clear();
  FOrder.reserve(count);
  // Text columns are matched case-insensitively against their raw text. Other columns are matched
  // against cached case-folded display texts, so the find text is folded too.
  FFoldedFind = FFindText.toCaseFolded();
  FFindMatcher = QStringMatcher(FFindText, Qt::CaseInsensitive);
  FFoldedMatcher = QStringMatcher(FFoldedFind, Qt::CaseSensitive);
  for (int r = 0; r < count; ++r)
    if (FFindText.isEmpty() || MatchesFind(r)) FOrder.push_back(r);

  struct TKey {
    std::vector<int> Ranks;
    bool Descending;
  };
  std::vector<TKey> keys;
  // Group keys come before sort keys so that each group's records are contiguous; keys[level] for
  // the first FGroups.size() entries are the group ranks used below.
  for (const auto* list : {&FGroups, &FSort})
    for (const TAppGridSortColumn& c : *list) keys.push_back({Ranks(c.Column, count), c.Order == Qt::DescendingOrder});
  if (!keys.empty())
    std::sort(FOrder.begin(), FOrder.end(), [&keys](int A, int B) {
      for (const TKey& key : keys) {
        const int a = key.Ranks[A], b = key.Ranks[B];
        if (a != b) return key.Descending ? a > b : a < b;
      }
      // Ties fall back to record order, so the result is deterministic.
      return A < B;
    });

  const int shown = static_cast<int>(FOrder.size());
  FNodes.assign(1, TNode{});
  FNodes[0].Count = shown;
  FPosGroup.assign(shown, 0);
  int levelBegin = 0, levelEnd = 1;
  // Each level splits every node of the previous level into runs of equal rank, appending the runs
  // as children. For example, with ranks 1, 1, 2 along a node's range, it gets two children: First
  // 0, Count 2 and First 2, Count 1. Children are stored from FirstChild on in row order.
  for (int level = 0; level < static_cast<int>(FGroups.size()); ++level) {
    const std::vector<int>& ranks = keys[level].Ranks;
    for (int n = levelBegin; n < levelEnd; ++n) {
      FNodes[n].FirstChild = static_cast<int>(FNodes.size());
      const int first = FNodes[n].First, end = first + FNodes[n].Count;
      for (int start = first, p = first + 1; start < end; ++p) {
        // p runs ahead until the rank changes or the range ends, and a child is emitted at each
        // such break.
        if (p < end && ranks[FOrder[p]] == ranks[FOrder[start]]) continue;
        TNode child;
        child.Parent = n;
        child.Row = FNodes[n].ChildCount++;
        child.Level = level;
        child.First = start;
        child.Count = p - start;
        FNodes.push_back(child);
        start = p;
      }
    }
    levelBegin = levelEnd;
    levelEnd = static_cast<int>(FNodes.size());
  }
  // Positions map to innermost groups; without groups every position stays in node 0.
  if (!FGroups.empty())
    for (int n = levelBegin; n < levelEnd; ++n)
      std::fill(FPosGroup.begin() + FNodes[n].First, FPosGroup.begin() + FNodes[n].First + FNodes[n].Count, n);
  // Records hidden by the find text keep position -1.
  FRecordPos.assign(count, -1);
  for (int p = 0; p < shown; ++p) FRecordPos[FOrder[p]] = p;
}

bool TAppGridTreeModel::Structural(int APosition) const {
  // While a find text is active, any cell change can change the match, so every column is
  // structural.
  if (!FFindText.isEmpty()) return true;
  for (const auto* list : {&FGroups, &FSort})
    for (const TAppGridSortColumn& c : *list)
      if (c.Column && c.Column->Position() == APosition) return true;
  return false;
}

bool TAppGridTreeModel::MatchesFind(int ARecord) const {
  for (const TAppGridColumn* column : FData->Columns()) {
    // Hidden, excluded, boolean and empty cells never match.
    if (!column->Visible() || column->FindExcluded() || column->IsBoolean() || column->IsEmpty(ARecord)) continue;
    if (column->ValueKind() == gkText ? FFindMatcher.indexIn(column->Text(ARecord)) >= 0
                                      : FFoldedMatcher.indexIn(FindTexts(column)[ARecord]) >= 0)
      return true;
  }
  return false;
}

const std::vector<QString>& TAppGridTreeModel::FindTexts(const TAppGridColumn* AColumn) const {
  // Filled lazily per column. A vector whose size equals the record count is taken as current, so
  // DropFindTexts clears a vector to force it to be rebuilt.
  if (FFindTexts.size() < static_cast<size_t>(FData->ColumnCount())) FFindTexts.resize(FData->ColumnCount());
  std::vector<QString>& texts = FFindTexts[AColumn->Position()];
  const int count = FData->RecordCount();
  if (static_cast<int>(texts.size()) == count) return texts;
  texts.assign(count, QString());
  // Equal cells show the same text: each distinct value is shown once.
  QHash<qint64, QString> shown;
  const bool floating = AColumn->ValueKind() == gkFloat, dates = AColumn->ValueKind() == gkDateTime;
  for (int r = 0; r < count; ++r) {
    if (AColumn->IsEmpty(r)) continue;
    qint64 key = 0;
    if (floating) {
      const double value = AColumn->Float(r);
      // The bits of the double serve as the key, so equal values share one display text.
      std::memcpy(&key, &value, sizeof key);
    } else if (dates) {
      key = AColumn->DateTime(r).toMSecsSinceEpoch();
    } else {
      key = AColumn->Whole(r);
    }
    auto it = shown.constFind(key);
    // Folded, so the case-sensitive folded matcher behaves case-insensitively.
    if (it == shown.constEnd()) it = shown.insert(key, AColumn->DisplayText(r).toCaseFolded());
    texts[r] = it.value();
  }
  return texts;
}

void TAppGridTreeModel::DropFindTexts(int APosition) {
  // A negative position drops the texts of every column.
  if (APosition < 0)
    FFindTexts.clear();
  else if (APosition < static_cast<int>(FFindTexts.size()))
    FFindTexts[APosition].clear();
}

void TAppGridTreeModel::DataChanged(const QModelIndex& ATopLeft, const QModelIndex& ABottomRight) {
  // A range change drops every cached text and rebuilds. A single cell drops only its column's
  // texts, then either queues a rebuild or forwards the cell.
  DropFindTexts(ATopLeft == ABottomRight ? ATopLeft.column() : -1);
  if (ATopLeft != ABottomRight) {
    Rebuild();
    return;
  }
  FSumsValid = false;
  if (Structural(ATopLeft.column())) {
    Schedule();
  } else if (const QModelIndex cell = IndexOfRecord(ATopLeft.row(), ATopLeft.column()); cell.isValid()) {
    emit dataChanged(cell, cell);
  }
  emit SumsChanged();
}

bool TAppGridTreeModel::HoldsGroups(int ANode) const {
  // A node holds groups when it lies above the innermost group level; innermost groups hold
  // records.
  return FNodes[ANode].Level < static_cast<int>(FGroups.size()) - 1;
}

int TAppGridTreeModel::Rows(int ANode) const {
  const TNode& node = FNodes[ANode];
  // Every node except the root gains a footer row when footers are on. For example, a group of 3
  // records has 4 rows, and row 3 is its footer.
  return (HoldsGroups(ANode) ? node.ChildCount : node.Count) + (ANode > 0 && FGroupFooters ? 1 : 0);
}

int TAppGridTreeModel::GroupNodeOf(const QModelIndex& AIndex) const {
  if (!AIndex.isValid() || AIndex.model() != this) return -1;
  const int container = static_cast<int>(AIndex.internalId());
  // Only a row inside a container's child groups is a group row; data and footer rows give -1.
  if (container >= static_cast<int>(FNodes.size()) || !HoldsGroups(container) ||
      AIndex.row() >= FNodes[container].ChildCount)
    return -1;
  return FNodes[container].FirstChild + AIndex.row();
}

int TAppGridTreeModel::NodeOfGroupRow(const QModelIndex& AIndex) const {
  switch (RowKind(AIndex)) {
  case rkGroup:
    return GroupNodeOf(AIndex);
  case rkGroupFooter:
    return static_cast<int>(AIndex.internalId());
  case rkData:
    break;
  }
  return -1;
}

QModelIndex TAppGridTreeModel::IndexOfRecord(int ARecord, int AColumn) const {
  if (ARecord < 0 || ARecord >= static_cast<int>(FRecordPos.size()) || AColumn < 0 || AColumn >= columnCount())
    return QModelIndex();
  const int pos = FRecordPos[ARecord];
  if (pos < 0) return QModelIndex();
  const int group = FPosGroup[pos];
  // The row is the offset within the innermost group's range of FOrder.
  return createIndex(pos - FNodes[group].First, AColumn, quintptr(group));
}

int TAppGridTreeModel::RecordOf(const QModelIndex& AIndex) const {
  if (RowKind(AIndex) != rkData || !AIndex.isValid()) return -1;
  return FOrder[FNodes[AIndex.internalId()].First + AIndex.row()];
}

TAppGridRowKind TAppGridTreeModel::RowKind(const QModelIndex& AIndex) const {
  if (!AIndex.isValid() || AIndex.model() != this) return rkData;
  const int container = static_cast<int>(AIndex.internalId());
  const TNode& node = FNodes[container];
  // The row after a node's children or records is its footer.
  if (HoldsGroups(container)) return AIndex.row() < node.ChildCount ? rkGroup : rkGroupFooter;
  return AIndex.row() < node.Count ? rkData : rkGroupFooter;
}

int TAppGridTreeModel::GroupLevel(const QModelIndex& AIndex) const {
  const int node = NodeOfGroupRow(AIndex);
  return node > 0 ? FNodes[node].Level : -1;
}

QModelIndexList TAppGridTreeModel::GroupIndexes() const {
  QModelIndexList list;
  list.reserve(static_cast<int>(FNodes.size()) - 1);
  // Each group index points at column 0 and carries its parent node as its id.
  for (size_t n = 1; n < FNodes.size(); ++n) list.append(createIndex(FNodes[n].Row, 0, quintptr(FNodes[n].Parent)));
  return list;
}

QString TAppGridTreeModel::GroupKey(const QModelIndex& AIndex) const {
  QStringList parts;
  // Walks from the group up to the root and prepends "Id=value", so the outermost group's part
  // comes first. The value is taken from the group's first record.
  for (int n = GroupNodeOf(AIndex); n > 0; n = FNodes[n].Parent) {
    const TAppGridColumn* column = FGroups[FNodes[n].Level].Column;
    const QVariant value = column->Value(FOrder[FNodes[n].First]);
    parts.prepend(QString::number(column->Id()) + QLatin1Char('=') + (value.isValid() ? value.toString() : QString()));
  }
  return parts.join(KKeySeparator);
}

QString TAppGridTreeModel::GroupRowText(const QModelIndex& AIndex) const {
  const int n = GroupNodeOf(AIndex);
  if (n <= 0) return QString();
  const TAppGridColumn* column = FGroups[FNodes[n].Level].Column;
  if (!column) return QString();
  const int record = FOrder[FNodes[n].First];
  QString value = column->DisplayText(record);
  // Yes/no columns are written as fixed words instead of the column's display text.
  if (column->IsBoolean() && !column->IsEmpty(record))
    value = column->Value(record).toBool() ? QStringLiteral("Tak") : QStringLiteral("Nie");
  QString text = column->Caption() + QStringLiteral(": ") + value;
  if (!FSummary) return text;
  QStringList sums;
  const TAppGridSummaryItems& items = FSummary->GroupItems();
  // Only items placed in the group row and linked to a live column contribute.
  for (int i = 0; i < items.Count(); ++i)
    if (items.Item(i).Position == spGroupRow && items.Item(i).Column)
      sums.append(AppGridSummaryText(items.Item(i), GroupSum(AIndex, i)));
  if (!sums.isEmpty()) text += QStringLiteral(" (") + sums.join(QStringLiteral(", ")) + QLatin1Char(')');
  return text;
}

int TAppGridTreeModel::GroupRecordCount(const QModelIndex& AIndex) const {
  const int n = NodeOfGroupRow(AIndex);
  return n > 0 ? FNodes[n].Count : 0;
}

void TAppGridTreeModel::EnsureSums() const {
  if (FSumsValid) return;
  // Totals are laid out as FGroupSums[node * items + item]. Records are added into their innermost
  // group, then nodes are walked from last to first, each being added into its parent. Children
  // are appended after their parents, so a child is always complete before its parent takes it in.
  // The root is skipped.
  FSumsValid = true;
  const int shown = static_cast<int>(FOrder.size());
  const int groupItems = FSummary ? FSummary->GroupItems().Count() : 0;
  FGroupSums.assign(FGroups.empty() ? 0 : FNodes.size() * groupItems, TAppGridSumValue());
  if (!FGroups.empty())
    for (int i = 0; i < groupItems; ++i) {
      const TAppGridColumn* column = FSummary->GroupItems().Item(i).Column;
      if (!column) continue;
      for (int p = 0; p < shown; ++p) FGroupSums[FPosGroup[p] * groupItems + i].Add(column, FOrder[p]);
      for (int n = static_cast<int>(FNodes.size()) - 1; n > 0; --n)
        if (FNodes[n].Parent > 0) FGroupSums[FNodes[n].Parent * groupItems + i].Add(FGroupSums[n * groupItems + i]);
    }
  const int footerItems = FSummary ? FSummary->FooterItems().Count() : 0;
  FFooterSums.assign(footerItems, TAppGridSumValue());
  for (int i = 0; i < footerItems; ++i) {
    const TAppGridColumn* column = FSummary->FooterItems().Item(i).Column;
    if (!column) continue;
    // Footer totals run over the shown records only, so they follow the find text.
    for (int p = 0; p < shown; ++p) FFooterSums[i].Add(column, FOrder[p]);
  }
}

QVariant TAppGridTreeModel::GroupSum(const QModelIndex& AIndex, int AItem) const {
  const int n = NodeOfGroupRow(AIndex);
  if (n <= 0 || !FSummary || AItem < 0 || AItem >= FSummary->GroupItems().Count()) return QVariant();
  EnsureSums();
  const int items = FSummary->GroupItems().Count();
  // The item's own kind decides whether the sum or the count is returned.
  return FGroupSums[n * items + AItem].Result(FSummary->GroupItems().Item(AItem).Kind);
}

QVariant TAppGridTreeModel::FooterSum(int AItem) const {
  if (!FSummary || AItem < 0 || AItem >= FSummary->FooterItems().Count()) return QVariant();
  EnsureSums();
  return FFooterSums[AItem].Result(FSummary->FooterItems().Item(AItem).Kind);
}

QString TAppGridTreeModel::FooterText(const TAppGridColumn* AColumn) const {
  if (!FSummary || !AColumn) return QString();
  const int item = FSummary->FooterItems().IndexOfColumn(AColumn);
  return item < 0 ? QString() : AppGridSummaryText(FSummary->FooterItems().Item(item), FooterSum(item));
}

QString TAppGridTreeModel::GroupFooterText(const QModelIndex& AIndex, const TAppGridColumn* AColumn) const {
  if (!FSummary || !AColumn) return QString();
  const TAppGridSummaryItems& items = FSummary->GroupItems();
  // Steps through every item of the column until it finds one placed in the footer.
  for (int i = items.IndexOfColumn(AColumn); i >= 0; i = items.IndexOfColumn(AColumn, i + 1))
    if (items.Item(i).Position == spGroupFooter) return AppGridSummaryText(items.Item(i), GroupSum(AIndex, i));
  return QString();
}

QModelIndex TAppGridTreeModel::index(int ARow, int AColumn, const QModelIndex& AParent) const {
  if (ARow < 0 || AColumn < 0 || AColumn >= columnCount()) return QModelIndex();
  int container = 0;
  if (AParent.isValid()) {
    // Only column 0 of a group row has children.
    if (AParent.column() != 0) return QModelIndex();
    container = GroupNodeOf(AParent);
    if (container < 0) return QModelIndex();
  }
  if (ARow >= Rows(container)) return QModelIndex();
  return createIndex(ARow, AColumn, quintptr(container));
}

QModelIndex TAppGridTreeModel::parent(const QModelIndex& AChild) const {
  if (!AChild.isValid()) return QModelIndex();
  const int container = static_cast<int>(AChild.internalId());
  // Rows of the root have no parent; any other row's parent is its container's own row.
  if (container <= 0 || container >= static_cast<int>(FNodes.size())) return QModelIndex();
  return createIndex(FNodes[container].Row, 0, quintptr(FNodes[container].Parent));
}

QModelIndex TAppGridTreeModel::sibling(int ARow, int AColumn, const QModelIndex& AIndex) const {
  if (!AIndex.isValid() || ARow < 0 || AColumn < 0 || AColumn >= columnCount()) return QModelIndex();
  const int container = static_cast<int>(AIndex.internalId());
  // A sibling stays in the same container, so there is no need to go through the parent.
  if (ARow >= Rows(container)) return QModelIndex();
  return createIndex(ARow, AColumn, quintptr(container));
}

int TAppGridTreeModel::rowCount(const QModelIndex& AParent) const {
  if (!AParent.isValid()) return Rows(0);
  if (AParent.column() != 0) return 0;
  const int node = GroupNodeOf(AParent);
  return node < 0 ? 0 : Rows(node);
}

int TAppGridTreeModel::columnCount(const QModelIndex&) const { return FData->ColumnCount(); }

bool TAppGridTreeModel::hasChildren(const QModelIndex& AParent) const { return rowCount(AParent) > 0; }

QVariant TAppGridTreeModel::data(const QModelIndex& AIndex, int ARole) const {
  if (!checkIndex(AIndex, CheckIndexOption::IndexIsValid)) return QVariant();
  const TAppGridColumn* column = FData->Column(AIndex.column());
  const TAppGridRowKind kind = RowKind(AIndex);
  switch (ARole) {
  case grRowKind:
    return static_cast<int>(kind);
  case grGroupLevel:
    // Data rows report a level one deeper than the innermost group, that is, the number of group
    // levels.
    return kind == rkData ? static_cast<int>(FGroups.size()) : GroupLevel(AIndex);
  case Qt::TextAlignmentRole:
    return QVariant::fromValue(Qt::AlignVCenter | (column->RightAligned() ? Qt::AlignRight : Qt::AlignLeft));
  default:
    break;
  }
  if (kind == rkGroup)
    return ARole == Qt::DisplayRole ? QVariant(GroupRowText(AIndex)) : (ARole == grRecord ? QVariant(-1) : QVariant());
  if (kind == rkGroupFooter)
    return ARole == Qt::DisplayRole ? QVariant(GroupFooterText(AIndex, column))
                                    : (ARole == grRecord ? QVariant(-1) : QVariant());
  const int record = RecordOf(AIndex);
  // Gives no value for a record the source no longer has.
  if (record >= FData->RecordCount()) return QVariant();
  switch (ARole) {
  case Qt::DisplayRole:
    return column->DisplayText(record);
  case Qt::EditRole:
  case grValue:
    return column->Value(record);
  case Qt::CheckStateRole:
    if (!column->IsBoolean()) return QVariant();
    return column->Value(record).toBool() ? Qt::Checked : Qt::Unchecked;
  case grRecord:
    return record;
  case grId:
    return FData->RecordId(record);
  default:
    return QVariant();
  }
}

QVariant TAppGridTreeModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  return FData->headerData(ASection, AOrientation, ARole);
}

Qt::ItemFlags TAppGridTreeModel::flags(const QModelIndex& AIndex) const {
  if (!AIndex.isValid()) return Qt::NoItemFlags;
  switch (RowKind(AIndex)) {
  case rkData:
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  case rkGroup:
    // Group rows can be selected and may have children; footer rows cannot be selected.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  case rkGroupFooter:
    return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  }
  return Qt::NoItemFlags;
}
