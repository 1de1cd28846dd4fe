#pragma once
// A grid table view: the tree view that shows a grid's records, with the program's list behaviour.
// Columns are made through the view and addressed by creation position; the user may move them, sort by
// a click on a header and group by dragging a header into the group-by box of the grid control that
// holds the view. Model indexes carry the record index (grRecord) and the row's key (grId).
#include "ui/uAppGridModel.h"
#include "ui/uAppGridSums.h"
#include "ui/uAppGridTreeModel.h"

#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QSet>
#include <QTreeView>
#include <functional>
#include <vector>

class TAppGrid;

struct TAppGridCellHit {
  QModelIndex Index;
  TAppGridRowKind Kind = rkData;
  int Record = -1;                  // -1 unless a data row
  TAppGridColumn* Column = nullptr;
};

class TAppGridView;
// Handlers return true when they consumed the event.
using TAppGridCellHandler =
    std::function<bool(TAppGridView* AView, const TAppGridCellHit& AHit, Qt::MouseButton AButton,
                       Qt::KeyboardModifiers AModifiers)>;
using TAppGridKeyHandler = std::function<bool(TAppGridView* AView, int AKey, Qt::KeyboardModifiers AModifiers)>;

enum TAppGridGroupFooterMode { gfInvisible, gfVisibleWhenExpanded };

// The column headers: a header dragged out of the bar and dropped on the group-by box groups by it.
class TAppGridHeader : public QHeaderView {
  Q_OBJECT
public:
  explicit TAppGridHeader(TAppGridView* AView);
  // The width the section's caption needs, with the style's margins.
  int CaptionWidth(int ALogicalIndex) const { return sectionSizeFromContents(ALogicalIndex).width(); }

signals:
  // A header drag ended outside the bar at a point of the screen.
  void HeaderDropped(int ALogicalIndex, const QPoint& AGlobalPos);

protected:
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
  TAppGridView* FView;
  int FPressed = -1;
  QPoint FPressPos;
  bool FDragging = false;
};

class TAppGridView : public QTreeView {
  Q_OBJECT
public:
  explicit TAppGridView(QWidget* AParent = nullptr);
  ~TAppGridView() override;

  // The grid control holding the view; none for a view on its own.
  TAppGrid* Grid() const;
  TAppGridData* Data() const { return FData; }
  TAppGridTreeModel* Model() const { return FModel; }
  TAppGridSummary* Summary() const { return FSummary; }

  TAppGridColumn* CreateColumn();
  void RemoveColumn(TAppGridColumn* AColumn);
  void ClearColumns();
  int ColumnCount() const { return FData->ColumnCount(); }
  // The column at a creation position; none outside.
  TAppGridColumn* ColumnAtPosition(int APosition) const { return FData->Column(APosition); }
  // The column at an index of the current order (the order the user sees, hidden columns included).
  TAppGridColumn* Column(int AIndex) const;
  int ColumnIndex(const TAppGridColumn* AColumn) const;
  void MoveColumn(TAppGridColumn* AColumn, int AIndex);
  // Columns offered in the column customisation, in the current order.
  std::vector<TAppGridColumn*> CustomizableColumns() const;

  int RecordCount() const { return FData->RecordCount(); }
  void SetRecordCount(int ACount) { FData->SetRecordCount(ACount); }
  QVariant Value(int ARecord, int APosition) const { return FData->Value(ARecord, APosition); }
  void SetValue(int ARecord, int APosition, const QVariant& AValue) { FData->SetValue(ARecord, APosition, AValue); }
  void BeginUpdate();
  void EndUpdate();
  // Pending changes of sorted, grouped or searched cells taken in now.
  void Flush() { FModel->Flush(); }

  // Sorting by one column (a click on its header); Qt::AscendingOrder or Qt::DescendingOrder.
  void SortBy(TAppGridColumn* AColumn, Qt::SortOrder AOrder);
  void ClearSorting();
  // The column sorted by, or none.
  TAppGridColumn* SortColumn() const;
  Qt::SortOrder SortOrder() const;
  // Grouping: ALevel -1 adds the column as the innermost level. A grouped column leaves the header.
  void GroupBy(TAppGridColumn* AColumn, int ALevel = -1, Qt::SortOrder AOrder = Qt::AscendingOrder);
  void Ungroup(TAppGridColumn* AColumn);
  void ClearGrouping();
  std::vector<TAppGridColumn*> GroupedColumns() const;
  int GroupIndex(const TAppGridColumn* AColumn) const;
  void SetGroupOrder(TAppGridColumn* AColumn, Qt::SortOrder AOrder);
  Qt::SortOrder GroupOrder(const TAppGridColumn* AColumn) const;
  QString FindText() const { return FModel->FindText(); }
  void SetFindText(const QString& AText) { FModel->SetFindText(AText); }

  bool ColumnAutoWidth() const { return FColumnAutoWidth; }
  void SetColumnAutoWidth(bool AOn);
  bool IncSearch() const { return FIncSearch; }
  void SetIncSearch(bool AOn) { FIncSearch = AOn; }
  QString NoDataText() const { return FNoDataText; }
  void SetNoDataText(const QString& AText);
  bool GroupByBoxVisible() const { return FGroupByBox; }
  void SetGroupByBoxVisible(bool AVisible);
  bool AllowGrouping() const { return FAllowGrouping; }
  void SetAllowGrouping(bool AAllow) { FAllowGrouping = AAllow; }
  bool AllowColumnMoving() const { return FAllowColumnMoving; }
  void SetAllowColumnMoving(bool AAllow);
  bool CellAutoHeight() const { return FCellAutoHeight; }
  void SetCellAutoHeight(bool AOn);
  bool MultiSelect() const { return selectionMode() == ExtendedSelection; }
  void SetMultiSelect(bool AOn);
  bool ShowHeaders() const { return !isHeaderHidden(); }
  void SetShowHeaders(bool AShow) { setHeaderHidden(!AShow); }
  TAppGridGroupFooterMode GroupFooters() const { return FGroupFooters; }
  void SetGroupFooters(TAppGridGroupFooterMode AMode);
  bool FooterVisible() const { return FFooterVisible; }
  void SetFooterVisible(bool AVisible);

  // The focused data row's record; -1 when no row or a group row is focused.
  int FocusedRecordIndex() const;
  TAppGridRowKind FocusedRowKind() const;
  // Focuses the record's row alone (it becomes the anchor of a shift-click); false when it is not shown.
  bool FocusRecord(int ARecord);
  // Records of the selected data rows, in the order shown.
  std::vector<int> SelectedRecordIndexes() const;
  // The row under a point of the viewport.
  TAppGridCellHit HitTest(const QPoint& APos) const;
  TAppGridCellHit HitOf(const QModelIndex& AIndex) const;

  // The height of one row, and of the view showing ARows rows with its header and frame.
  int RowHeight() const;
  int HeightForRows(int ARows) const;
  // Design pixels of a column without width.
  static constexpr int DefaultColumnWidth = 100;
  // Section widths from the columns' widths, shared out over the view's width with automatic width.
  void ApplyColumnWidths();

  TAppGridCellHandler OnCellClick;
  TAppGridCellHandler OnCellDblClick;
  TAppGridKeyHandler OnKeyDown;

signals:
  void GroupingChanged();

protected:
  void initViewItemOption(QStyleOptionViewItem* AOption) const override;
  void drawRow(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void keyboardSearch(const QString& ASearch) override;

private:
  friend class TAppGridHeader;
  void ApplyColumnStates();
  void ColumnChanged(TAppGridColumn* AColumn);
  void HeaderClicked(int ALogicalIndex);
  void SectionResized(int ALogicalIndex, int AOldSize, int ANewSize);
  void SaveState();
  void RestoreState();
  int TreeColumn() const;
  void UpdateTreeColumn();
  QModelIndex RowIndex(const QModelIndex& AIndex) const;
  void SelectRange(const QModelIndex& AFrom, const QModelIndex& ATo);
  int DesignPx(int APixels) const;

  TAppGridData* FData;
  TAppGridSummary* FSummary;
  TAppGridTreeModel* FModel;
  TAppGridHeader* FHeader;
  bool FColumnAutoWidth = false;
  bool FIncSearch = false;
  QString FNoDataText;
  bool FGroupByBox = false;
  bool FAllowGrouping = false;
  bool FAllowColumnMoving = true;
  bool FCellAutoHeight = false;
  TAppGridGroupFooterMode FGroupFooters = gfInvisible;
  bool FFooterVisible = false;
  bool FApplyingWidths = false;
  bool FRestoring = false;

  QSet<QString> FExpanded;
  QPersistentModelIndex FAnchor;
  QPersistentModelIndex FPressedIndex;
  // What a new layout of the rows keeps.
  QByteArray FSavedHeader;
  int FSavedRecord = -1;
  QString FSavedGroup;
  std::vector<int> FSavedSelection;
  int FSavedScroll = 0;
};
