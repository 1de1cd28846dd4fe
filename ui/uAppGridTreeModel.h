#pragma once
// What a grid view shows of its data: the records that pass the find filter, sorted, and grouped by any
// number of columns into group rows (one level per grouped column) whose last child is a group footer
// row when group footers are on. Group sums and footer sums of the view's summary items are worked out
// once per change of the rows or the items, when they are first asked for.
//
// The structure follows record and column changes at once; a change of cells that are sorted, grouped
// or searched is taken in once, after the events already queued, or at the next Flush.
#include "ui/uAppGridModel.h"
#include "ui/uAppGridSums.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QString>
#include <QStringMatcher>
#include <vector>

struct TAppGridSortColumn {
  QPointer<TAppGridColumn> Column;
  Qt::SortOrder Order = Qt::AscendingOrder;
};

class TAppGridTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  TAppGridTreeModel(TAppGridData* AData, TAppGridSummary* ASummary, QObject* AParent = nullptr);

  TAppGridData* Data() const { return FData; }
  TAppGridSummary* Summary() const { return FSummary; }

  const std::vector<TAppGridSortColumn>& SortColumns() const { return FSort; }
  void SetSortColumns(const std::vector<TAppGridSortColumn>& AColumns);
  // In level order.
  const std::vector<TAppGridSortColumn>& GroupColumns() const { return FGroups; }
  void SetGroupColumns(const std::vector<TAppGridSortColumn>& AColumns);
  bool GroupFooters() const { return FGroupFooters; }
  void SetGroupFooters(bool AOn);
  // Rows stay when the text occurs, ignoring case, in the shown text of a visible column that is
  // neither excluded from finding nor a check box; an empty text shows all rows.
  QString FindText() const { return FFindText; }
  void SetFindText(const QString& AText);

  // Takes in pending changes of the cells now.
  void Flush();
  bool Pending() const { return FDirty; }
  // How many times the rows were laid out anew.
  int RebuildCount() const { return FRebuildCount; }

  // The records shown, in the order shown (group rows aside).
  const std::vector<int>& RecordOrder() const { return FOrder; }
  // The row of a record in the column; invalid when it is not shown.
  QModelIndex IndexOfRecord(int ARecord, int AColumn = 0) const;
  int RecordOf(const QModelIndex& AIndex) const;
  TAppGridRowKind RowKind(const QModelIndex& AIndex) const;
  int GroupLevel(const QModelIndex& AIndex) const;
  // Every group row, parents before their children.
  QModelIndexList GroupIndexes() const;
  // Names a group across new layouts: the grouped columns' values down to it.
  QString GroupKey(const QModelIndex& AIndex) const;
  // "Caption: value" of a group row, with its group-row sums in brackets.
  QString GroupRowText(const QModelIndex& AIndex) const;
  // Records in a group row's group.
  int GroupRecordCount(const QModelIndex& AIndex) const;
  // Value of a group item for the group of a group row or group footer row.
  QVariant GroupSum(const QModelIndex& AIndex, int AItem) const;
  // Value of a footer item over all rows shown.
  QVariant FooterSum(int AItem) const;
  // The text under the column in the footer (its first footer item), and in a group footer row.
  QString FooterText(const TAppGridColumn* AColumn) const;
  QString GroupFooterText(const QModelIndex& AIndex, const TAppGridColumn* AColumn) const;

  QModelIndex index(int ARow, int AColumn, const QModelIndex& AParent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& AChild) const override;
  QModelIndex sibling(int ARow, int AColumn, const QModelIndex& AIndex) const override;
  int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& AIndex) const override;

signals:
  // The totals are to be read again.
  void SumsChanged();

private:
  struct TNode {
    int Parent = -1;     // the node holding this group; -1 for the root
    int Row = 0;         // its row there
    int Level = -1;      // grouping level; -1 for the root
    int First = 0;       // its records: FOrder[First, First + Count)
    int Count = 0;
    int FirstChild = 0;  // its groups: nodes FirstChild, FirstChild + 1, ...
    int ChildCount = 0;
  };

  void Rebuild();
  void Schedule();
  void Build();
  bool HoldsGroups(int ANode) const;
  int Rows(int ANode) const;
  // The group node of a group row; -1 for another row.
  int GroupNodeOf(const QModelIndex& AIndex) const;
  // The group of a group row or a group footer row; -1 for a data row.
  int NodeOfGroupRow(const QModelIndex& AIndex) const;
  bool Structural(int APosition) const;
  bool MatchesFind(int ARecord) const;
  // The case-folded shown texts of a column that holds no plain text, made at its first search after a
  // change of its cells or settings (shown numbers and dates are costly to make for every search).
  const std::vector<QString>& FindTexts(const TAppGridColumn* AColumn) const;
  void DropFindTexts(int APosition = -1);
  void EnsureSums() const;
  void DataChanged(const QModelIndex& ATopLeft, const QModelIndex& ABottomRight);
  void ColumnsRemoved();
  void PruneColumns();

  TAppGridData* FData;
  QPointer<TAppGridSummary> FSummary;
  std::vector<TAppGridSortColumn> FSort;
  std::vector<TAppGridSortColumn> FGroups;
  bool FGroupFooters = false;
  QString FFindText;
  QString FFoldedFind;
  QStringMatcher FFindMatcher;    // the find text, without regard to case
  QStringMatcher FFoldedMatcher;  // the case-folded find text in case-folded texts
  mutable std::vector<std::vector<QString>> FFindTexts;  // by creation position; empty: not made

  std::vector<TNode> FNodes;
  std::vector<int> FOrder;      // shown records in display order
  std::vector<int> FPosGroup;   // innermost group node of each place in FOrder
  std::vector<int> FRecordPos;  // place of each record in FOrder; -1 when not shown
  bool FDirty = false;
  bool FScheduled = false;
  int FRebuildCount = 0;

  mutable bool FSumsValid = false;
  mutable std::vector<TAppGridSumValue> FGroupSums;   // node x group item
  mutable std::vector<TAppGridSumValue> FFooterSums;  // footer item
};
