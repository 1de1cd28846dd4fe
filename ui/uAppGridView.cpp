/*
 * A tree-view grid over a TAppGridTreeModel, with the data, the summary, the model and a
 * TAppGridHeader all made with the view as their parent. Header sections are logical column
 * positions; Column and ColumnIndex map visual indexes to columns through the header, and
 * TreeColumn picks the first visible section for the expand signs. Sorting and grouping go to the
 * model; grouped columns are hidden and the group keys of expanded rows are kept in FExpanded.
 * Around every model reset, SaveState and RestoreState bring back the current record or group, the
 * selected records, the expanded groups and the scroll position. Column widths are kept in design
 * pixels and scaled to the font.
 */
#include "ui/uAppGridView.h"

#include "ui/uAppFont.h"
#include "ui/uAppGridControl.h"
#include "ui/uAppScale.h"
#include "ui/uAppTheme.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Cells as the grid shows them: check boxes centred, matches of the find text marked, word-wrapped memo
// cells, group footer rows on their own background.
class TAppGridDelegate : public QStyledItemDelegate {
public:
  // FView gives the delegate the column at each section and the row kind of each index.
  explicit TAppGridDelegate(TAppGridView* AView) : QStyledItemDelegate(AView), FView(AView) {}

  // Picks one of four ways to paint: a group footer band, a centred check box, a cell with its
  // find matches marked, or the style's plain cell.
  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override {
    const TAppGridColumn* column = FView->ColumnAtPosition(AIndex.column());
    const TAppGridRowKind kind = FView->Model()->RowKind(AIndex);
    // A section with no column is left unpainted, even its background.
    if (!column) return;
    QStyleOptionViewItem option = AOption;
    initStyleOption(&option, AIndex);
    const int margin = TAppFont::Px(FView, 4);
    // A group footer cell is painted by hand with the text that initStyleOption took from the
    // model, so the style's selection and focus drawing do not apply to it.
    if (kind == rkGroupFooter) {
      APainter->fillRect(option.rect, FView->palette().color(QPalette::Button));
      APainter->setPen(FView->palette().color(QPalette::Mid));
      APainter->drawLine(option.rect.topLeft(), option.rect.topRight());
      APainter->setPen(FView->palette().color(QPalette::ButtonText));
      APainter->drawText(option.rect.adjusted(margin, 0, -margin, 0), int(option.displayAlignment), option.text);
      return;
    }
    QStyle* style = FView->style();
    if (column->IsBoolean()) {
      // The style's own check indicator and text are removed, so only the panel is drawn here and
      // the box below is centred in the whole cell.
      option.features &= ~QStyleOptionViewItem::HasCheckIndicator;
      option.text.clear();
      style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, APainter, FView);
      QStyleOptionViewItem check = option;
      // The box gets the style's indicator size and is then centred on the cell.
      check.rect = QRect(0, 0, style->pixelMetric(QStyle::PM_IndicatorWidth, &option, FView),
                         style->pixelMetric(QStyle::PM_IndicatorHeight, &option, FView));
      check.rect.moveCenter(option.rect.center());
      // The style outlines the box a shade darker than the window colour, which a dark theme swallows.
      if (TAppTheme::IsDark()) check.palette.setColor(QPalette::Window, check.palette.color(QPalette::Mid).lighter(240));
      // Focus is taken from the box's state; any check state other than Qt::Checked, partly
      // checked included, is drawn unchecked.
      check.state = (option.state & ~QStyle::State_HasFocus) |
                    (AIndex.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
      style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, APainter, FView);
      return;
    }
    const QString find = FView->FindText();
    // The search runs on the full text, so a match that falls only in the elided part passes here,
    // and the loop below then draws the shown text without a band.
    if (find.isEmpty() || column->FindExcluded() || !option.text.contains(find, Qt::CaseInsensitive)) {
      style->drawControl(QStyle::CE_ItemViewItem, &option, APainter, FView);
      return;
    }
    // The find text marked in the cell: the cell without its text, then the text in three kinds of runs.
    const QString text = option.text;
    option.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &option, APainter, FView);
    const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
    const QFontMetrics metrics(option.font);
    // Matches are searched in the elided text, so a band never lies beyond the visible width.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, area.width());
    int x = area.left();
    // For right alignment the runs start where the whole shown text ends at the area's right edge;
    // the +1 is there because QRect::right is left + width - 1.
    if (option.displayAlignment & Qt::AlignRight) x = area.right() - metrics.horizontalAdvance(shown) + 1;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor textColour = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    APainter->save();
    APainter->setClipRect(area);
    qsizetype from = 0;
    // Each pass draws the plain run up to the next match, then the match on a band. With find "ab"
    // and shown "xAbyab": "x", band "Ab", from 3; "y", band "ab", from 6, which ends the loop.
    while (from < shown.size()) {
      const qsizetype hit = shown.indexOf(find, from, Qt::CaseInsensitive);
      const qsizetype end = hit < 0 ? shown.size() : hit;
      const QString plain = shown.mid(from, end - from);
      APainter->setPen(textColour);
      APainter->drawText(QRect(x, area.top(), area.right() - x + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter, plain);
      x += metrics.horizontalAdvance(plain);
      if (hit < 0) break;
      // The match is cut from the shown text, so the band shows the cell's own letter case.
      const QString match = shown.mid(hit, find.size());
      const QRect band(x, area.top() + 1, metrics.horizontalAdvance(match), area.height() - 2);
      // The band has a fixed colour with black text, whatever the theme or the selection.
      APainter->fillRect(band, QColor(255, 200, 60));
      APainter->setPen(Qt::black);
      APainter->drawText(band, Qt::AlignLeft | Qt::AlignVCenter, match);
      x += band.width();
      from = hit + find.size();
    }
    APainter->restore();
  }

  // Every cell is RowHeight tall, except memo cells under CellAutoHeight, which grow to their
  // word-wrapped text measured at the section's width less both margins.
  QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override {
    QSize size = QStyledItemDelegate::sizeHint(AOption, AIndex);
    size.setHeight(FView->RowHeight());
    const TAppGridColumn* column = FView->ColumnAtPosition(AIndex.column());
    if (FView->CellAutoHeight() && column && column->Editor() == geMemo) {
      const int margin = TAppFont::Px(FView, 4);
      // qMax keeps the wrap width at least 1 when the section is narrower than its two margins.
      const int width = qMax(1, FView->header()->sectionSize(AIndex.column()) - 2 * margin);
      // The box is 1 << 20 high, so the height of the wrapped text is never cut off.
      const QRect text = QFontMetrics(AOption.font).boundingRect(QRect(0, 0, width, 1 << 20),
                                                                 Qt::TextWordWrap, AIndex.data().toString());
      size.setHeight(qMax(size.height(), text.height() + 2 * margin));
    }
    return size;
  }

protected:
  // Memo cells wrap under CellAutoHeight, so the default painting breaks lines as sizeHint
  // measured them.
  void initStyleOption(QStyleOptionViewItem* AOption, const QModelIndex& AIndex) const override {
    QStyledItemDelegate::initStyleOption(AOption, AIndex);
    const TAppGridColumn* column = FView->ColumnAtPosition(AIndex.column());
    if (FView->CellAutoHeight() && column && column->Editor() == geMemo)
      AOption->features |= QStyleOptionViewItem::WrapText;
  }

private:
  TAppGridView* FView;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Header

TAppGridHeader::TAppGridHeader(TAppGridView* AView) : QHeaderView(Qt::Horizontal, AView), FView(AView) {
  setSectionsClickable(true);
  // Movability is decided again on every press in mousePressEvent; this is only its starting
  // value.
  setSectionsMovable(true);
  setStretchLastSection(false);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The view connects customContextMenuRequested to its menu of customizable columns.
  setContextMenuPolicy(Qt::CustomContextMenu);
}

// Sections can be moved only when the view allows it and the pressed column does too; a press
// outside every section gives -1, no column, and only the view's setting counts.
void TAppGridHeader::mousePressEvent(QMouseEvent* AEvent) {
  FPressed = logicalIndexAt(AEvent->position().toPoint());
  FPressPos = AEvent->position().toPoint();
  FDragging = false;
  const TAppGridColumn* column = FView->ColumnAtPosition(FPressed);
  setSectionsMovable(FView->AllowColumnMoving() && (!column || column->AllowMoving()));
  QHeaderView::mousePressEvent(AEvent);
}

// A drag is counted once the left button has moved the platform's start-drag distance from the
// press.
void TAppGridHeader::mouseMoveEvent(QMouseEvent* AEvent) {
  if (FPressed >= 0 && (AEvent->buttons() & Qt::LeftButton) &&
      (AEvent->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance())
    FDragging = true;
  QHeaderView::mouseMoveEvent(AEvent);
}

// A drag released outside the header is a drop: the base class gets a made-up move and release at
// the press point instead, and HeaderDropped is sent with the pressed section and the real release
// point.
void TAppGridHeader::mouseReleaseEvent(QMouseEvent* AEvent) {
  const int section = FPressed;
  // The section is read before FPressed is reset below.
  const bool dropped = FDragging && section >= 0 && !rect().contains(AEvent->position().toPoint());
  FPressed = -1;
  FDragging = false;
  if (!dropped) {
    QHeaderView::mouseReleaseEvent(AEvent);
    return;
  }
  // The header itself ends its drag where it began, so the section stays in its place.
  const QPointF back(FPressPos);
  QMouseEvent move(QEvent::MouseMove, back, mapToGlobal(back), Qt::NoButton, Qt::LeftButton, AEvent->modifiers());
  QHeaderView::mouseMoveEvent(&move);
  QMouseEvent release(QEvent::MouseButtonRelease, back, mapToGlobal(back), AEvent->button(), AEvent->buttons(),
                      AEvent->modifiers());
  QHeaderView::mouseReleaseEvent(&release);
  emit HeaderDropped(section, AEvent->globalPosition().toPoint());
}

// ---------------------------------------------------------------------------------------------------------
// View

TAppGridView::TAppGridView(QWidget* AParent) : QTreeView(AParent) {
  FData = new TAppGridData(this);
  // The data gets its view link before the summary and the model are made over it.
  FData->SetView(this);
  FSummary = new TAppGridSummary(this);
  FModel = new TAppGridTreeModel(FData, FSummary, this);
  FHeader = new TAppGridHeader(this);
  // The custom header is set before the model, so the model's sections are laid out by it.
  setHeader(FHeader);
  setModel(FModel);
  setItemDelegate(new TAppGridDelegate(this));
  // Uniform heights suit the fixed RowHeight; SetCellAutoHeight turns them off for memo rows.
  setUniformRowHeights(true);
  setRootIsDecorated(false);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  setEditTriggers(NoEditTriggers);
  setTextElideMode(Qt::ElideRight);

  // A click on a section sorts by its column; see HeaderClicked.
  connect(FHeader, &QHeaderView::sectionClicked, this, &TAppGridView::HeaderClicked);
  connect(FHeader, &QHeaderView::sectionResized, this, &TAppGridView::SectionResized);
  // Moving a section can change which section is first visible, and so the tree column and the
  // shares of automatic widths.
  connect(FHeader, &QHeaderView::sectionMoved, this, [this] {
    UpdateTreeColumn();
    if (FColumnAutoWidth) ApplyColumnWidths();
  });
  // Without a TAppGrid parent a dropped header does nothing.
  connect(FHeader, &TAppGridHeader::HeaderDropped, this, [this](int ALogical, const QPoint& APos) {
    if (TAppGrid* grid = Grid()) grid->DropColumn(ColumnAtPosition(ALogical), APos);
  });
  // The menu lists the customizable columns in visual order, each item switching its column's
  // visibility; WA_DeleteOnClose frees the menu once it closes.
  connect(FHeader, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
    const std::vector<TAppGridColumn*> columns = CustomizableColumns();
    if (columns.empty()) return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (TAppGridColumn* column : columns) {
      QAction* action = menu->addAction(column->Caption());
      action->setCheckable(true);
      action->setChecked(column->Visible());
      connect(action, &QAction::toggled, column, [column](bool AOn) { column->SetVisible(AOn); });
    }
    menu->popup(FHeader->mapToGlobal(APos));
  });
  connect(FData, &TAppGridData::ColumnChanged, this, &TAppGridView::ColumnChanged);
  // The view's state is saved before each model reset and brought back right after it, as the
  // reset drops all indexes.
  connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this, &TAppGridView::SaveState);
  connect(FModel, &QAbstractItemModel::modelReset, this, &TAppGridView::RestoreState);
  // Columns added or removed in the model need their sections hidden, sized and given a resize
  // mode anew.
  connect(FModel, &QAbstractItemModel::columnsInserted, this, &TAppGridView::ApplyColumnStates);
  connect(FModel, &QAbstractItemModel::columnsRemoved, this, &TAppGridView::ApplyColumnStates);
  connect(FModel, &TAppGridTreeModel::SumsChanged, viewport(), qOverload<>(&QWidget::update));
  // While RestoreState expands groups, FRestoring keeps these handlers away from FExpanded.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& AIndex) {
    if (!FRestoring) FExpanded.insert(FModel->GroupKey(AIndex));
  });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& AIndex) {
    if (!FRestoring) FExpanded.remove(FModel->GroupKey(AIndex));
  });
}

// The data and the model are children of the view and outlive this body, so their signals are cut
// off before the view's slots could be reached during teardown.
TAppGridView::~TAppGridView() {
  disconnect(FModel, nullptr, this, nullptr);
  disconnect(FData, nullptr, this, nullptr);
}

// Null when the parent widget is not a TAppGrid.
TAppGrid* TAppGridView::Grid() const { return qobject_cast<TAppGrid*>(parentWidget()); }

// Turns screen pixels back into design pixels, the opposite of TAppFont::Px: when Px(100) is 150,
// 300 pixels give 200. qMax keeps the divisor at least 1.
int TAppGridView::DesignPx(int APixels) const { return TAppScale::MulDiv(APixels, 100, qMax(1, TAppFont::Px(this, 100))); }

TAppGridColumn* TAppGridView::CreateColumn() { return FData->AddColumn(); }

// The summary lists are pruned after the column is gone, so they are pruned against the columns
// that remain.
void TAppGridView::RemoveColumn(TAppGridColumn* AColumn) {
  FData->RemoveColumn(AColumn);
  FSummary->FooterItems().Prune();
  FSummary->GroupItems().Prune();
}

void TAppGridView::ClearColumns() {
  FData->ClearColumns();
  FSummary->FooterItems().Prune();
  FSummary->GroupItems().Prune();
}

// AIndex is a visual index; null when it is out of range or its section has no column.
TAppGridColumn* TAppGridView::Column(int AIndex) const {
  if (AIndex < 0 || AIndex >= FHeader->count()) return nullptr;
  return ColumnAtPosition(FHeader->logicalIndex(AIndex));
}

// -1 for null, for a column of other data, or for a column whose section the header does not hold
// yet.
int TAppGridView::ColumnIndex(const TAppGridColumn* AColumn) const {
  if (!AColumn || AColumn->Data() != FData || AColumn->Position() >= FHeader->count()) return -1;
  return FHeader->visualIndex(AColumn->Position());
}

// Both indexes are visual; bad indexes or no move do nothing.
void TAppGridView::MoveColumn(TAppGridColumn* AColumn, int AIndex) {
  const int from = ColumnIndex(AColumn);
  if (from < 0 || AIndex < 0 || AIndex >= FHeader->count() || from == AIndex) return;
  FHeader->moveSection(from, AIndex);
}

// In visual order, hidden sections included.
std::vector<TAppGridColumn*> TAppGridView::CustomizableColumns() const {
  std::vector<TAppGridColumn*> columns;
  for (int i = 0; i < FHeader->count(); ++i)
    if (TAppGridColumn* column = Column(i); column && column->VisibleForCustomization()) columns.push_back(column);
  return columns;
}

void TAppGridView::BeginUpdate() { FData->BeginUpdate(); }

void TAppGridView::EndUpdate() { FData->EndUpdate(); }

// One sort column replaces any before it; the indicator is set on the column's logical section.
void TAppGridView::SortBy(TAppGridColumn* AColumn, Qt::SortOrder AOrder) {
  if (!AColumn || AColumn->Data() != FData) return;
  FModel->SetSortColumns({{AColumn, AOrder}});
  FHeader->setSortIndicatorShown(true);
  FHeader->setSortIndicator(AColumn->Position(), AOrder);
}

void TAppGridView::ClearSorting() {
  FModel->SetSortColumns({});
  FHeader->setSortIndicatorShown(false);
}

TAppGridColumn* TAppGridView::SortColumn() const {
  return FModel->SortColumns().empty() ? nullptr : FModel->SortColumns().front().Column.data();
}

Qt::SortOrder TAppGridView::SortOrder() const {
  return FModel->SortColumns().empty() ? Qt::AscendingOrder : FModel->SortColumns().front().Order;
}

// A grouped column is taken out first, then put in at ALevel; a level below 0 or past the end
// appends. With groups [A, B], GroupBy(A, 5) gives [B], then [B, A]. Expanded keys are cleared,
// since groups are named by their values down from the first level.
void TAppGridView::GroupBy(TAppGridColumn* AColumn, int ALevel, Qt::SortOrder AOrder) {
  if (!AColumn || AColumn->Data() != FData) return;
  std::vector<TAppGridSortColumn> groups = FModel->GroupColumns();
  groups.erase(std::remove_if(groups.begin(), groups.end(), [AColumn](const auto& G) { return G.Column == AColumn; }),
               groups.end());
  const int level = ALevel < 0 || ALevel > static_cast<int>(groups.size()) ? static_cast<int>(groups.size()) : ALevel;
  groups.insert(groups.begin() + level, TAppGridSortColumn{AColumn, AOrder});
  FExpanded.clear();
  FModel->SetGroupColumns(groups);
  ApplyColumnStates();
  emit GroupingChanged();
}

// A column that is not grouped changes nothing and emits no signal.
void TAppGridView::Ungroup(TAppGridColumn* AColumn) {
  std::vector<TAppGridSortColumn> groups = FModel->GroupColumns();
  const auto gone = std::remove_if(groups.begin(), groups.end(), [AColumn](const auto& G) { return G.Column == AColumn; });
  if (gone == groups.end()) return;
  groups.erase(gone, groups.end());
  FExpanded.clear();
  FModel->SetGroupColumns(groups);
  ApplyColumnStates();
  emit GroupingChanged();
}

void TAppGridView::ClearGrouping() {
  if (FModel->GroupColumns().empty()) return;
  FExpanded.clear();
  FModel->SetGroupColumns({});
  ApplyColumnStates();
  emit GroupingChanged();
}

std::vector<TAppGridColumn*> TAppGridView::GroupedColumns() const {
  std::vector<TAppGridColumn*> columns;
  for (const TAppGridSortColumn& g : FModel->GroupColumns())
    if (g.Column) columns.push_back(g.Column);
  return columns;
}

int TAppGridView::GroupIndex(const TAppGridColumn* AColumn) const {
  const auto& groups = FModel->GroupColumns();
  for (size_t i = 0; i < groups.size(); ++i)
    if (groups[i].Column == AColumn) return static_cast<int>(i);
  return -1;
}

// Only a real change of order is applied; the expanded keys stay, as they hold values and not
// positions.
void TAppGridView::SetGroupOrder(TAppGridColumn* AColumn, Qt::SortOrder AOrder) {
  std::vector<TAppGridSortColumn> groups = FModel->GroupColumns();
  for (TAppGridSortColumn& g : groups)
    if (g.Column == AColumn && g.Order != AOrder) {
      g.Order = AOrder;
      FModel->SetGroupColumns(groups);
      emit GroupingChanged();
      return;
    }
}

Qt::SortOrder TAppGridView::GroupOrder(const TAppGridColumn* AColumn) const {
  for (const TAppGridSortColumn& g : FModel->GroupColumns())
    if (g.Column == AColumn) return g.Order;
  return Qt::AscendingOrder;
}

void TAppGridView::SetColumnAutoWidth(bool AOn) {
  FColumnAutoWidth = AOn;
  // With automatic width the columns share the viewport width, so the horizontal scroll bar is
  // turned off.
  setHorizontalScrollBarPolicy(AOn ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  ApplyColumnWidths();
}

void TAppGridView::SetNoDataText(const QString& AText) {
  FNoDataText = AText;
  viewport()->update();
}

void TAppGridView::SetGroupByBoxVisible(bool AVisible) {
  FGroupByBox = AVisible;
  if (TAppGrid* grid = Grid()) grid->UpdateParts();
}

void TAppGridView::SetAllowColumnMoving(bool AAllow) {
  FAllowColumnMoving = AAllow;
  FHeader->setSectionsMovable(AAllow);
}

// Memo rows differ in height under auto height, so uniform heights are turned off and the rows are
// laid out again.
void TAppGridView::SetCellAutoHeight(bool AOn) {
  FCellAutoHeight = AOn;
  setUniformRowHeights(!AOn);
  setWordWrap(AOn);
  doItemsLayout();
}

void TAppGridView::SetMultiSelect(bool AOn) { setSelectionMode(AOn ? ExtendedSelection : SingleSelection); }

// Any mode but gfInvisible turns the model's group footer rows on; the mode itself is kept in the
// view.
void TAppGridView::SetGroupFooters(TAppGridGroupFooterMode AMode) {
  FGroupFooters = AMode;
  FModel->SetGroupFooters(AMode != gfInvisible);
}

void TAppGridView::SetFooterVisible(bool AVisible) {
  FFooterVisible = AVisible;
  if (TAppGrid* grid = Grid()) grid->UpdateParts();
}

// Pending cell changes are taken in first, so the current index is read against the model's
// present layout.
int TAppGridView::FocusedRecordIndex() const {
  FModel->Flush();
  return FModel->RecordOf(currentIndex());
}

TAppGridRowKind TAppGridView::FocusedRowKind() const {
  FModel->Flush();
  return FModel->RowKind(currentIndex());
}

// Every group above the record is expanded so its row can be shown; the row also becomes the
// anchor of Shift-click ranges.
bool TAppGridView::FocusRecord(int ARecord) {
  FModel->Flush();
  const QModelIndex index = FModel->IndexOfRecord(ARecord, TreeColumn());
  if (!index.isValid()) return false;
  for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) expand(p);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  FAnchor = index;
  scrollTo(index);
  return true;
}

// Group rows and group footer rows give no record and are skipped.
std::vector<int> TAppGridView::SelectedRecordIndexes() const {
  FModel->Flush();
  std::vector<int> records;
  for (const QItemSelectionRange& range : selectionModel()->selection())
    for (int row = range.top(); row <= range.bottom(); ++row)
      if (const int record = FModel->RecordOf(FModel->index(row, 0, range.parent())); record >= 0) records.push_back(record);
  return records;
}

TAppGridCellHit TAppGridView::HitOf(const QModelIndex& AIndex) const {
  TAppGridCellHit hit;
  if (!AIndex.isValid()) return hit;
  hit.Index = AIndex;
  hit.Kind = FModel->RowKind(AIndex);
  hit.Record = FModel->RecordOf(AIndex);
  hit.Column = ColumnAtPosition(AIndex.column());
  return hit;
}

TAppGridCellHit TAppGridView::HitTest(const QPoint& APos) const { return HitOf(indexAt(APos)); }

// The taller of a text line plus 6 and a check box plus 4, both in scaled pixels.
int TAppGridView::RowHeight() const {
  return qMax(fontMetrics().height() + TAppFont::Px(this, 6),
              style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this) + TAppFont::Px(this, 4));
}

// Header, rows and the frame on both sides: with a 24-pixel header, 22-pixel rows and a 1-pixel
// frame, 3 rows give 24 + 66 + 2 = 92.
int TAppGridView::HeightForRows(int ARows) const {
  const int header = isHeaderHidden() ? 0 : FHeader->sizeHint().height();
  return header + ARows * RowHeight() + 2 * frameWidth();
}

// The flag stops the resizeSection calls here from coming back through SectionResized or a nested
// call, and a header out of step with the columns during an add or remove is left alone. Columns
// that are not flexible get their designed width; flexible ones share what is left.
void TAppGridView::ApplyColumnWidths() {
  if (FApplyingWidths || FHeader->count() != ColumnCount()) return;
  FApplyingWidths = true;
  const auto designed = [this](const TAppGridColumn* AColumn) {
    const int width = AColumn->Width() > 0 ? AColumn->Width() : DefaultColumnWidth;
    return TAppFont::Px(this, qMax(width, AColumn->MinWidth()));
  };
  std::vector<TAppGridColumn*> flexible;
  int fixed = 0;
  long long total = 0;
  for (int i = 0; i < FHeader->count(); ++i) {
    TAppGridColumn* column = Column(i);
    if (!column || FHeader->isSectionHidden(column->Position())) continue;
    if (!FColumnAutoWidth || !column->AutoWidthSizable()) {
      FHeader->resizeSection(column->Position(), designed(column));
      fixed += designed(column);
    } else {
      flexible.push_back(column);
      total += designed(column);
    }
  }
  if (!flexible.empty() && total > 0) {
    // Shares of the free space in proportion to the designed widths, but never narrower than designed or
    // than the caption; what the narrow ones need more is taken from the others' room above that. When
    // all of them are at their least the grid scrolls sideways.
    const int space = qMax(0, viewport()->width() - fixed);
    const size_t count = flexible.size();
    std::vector<int> widths(count), least(count);
    long long deficit = 0, slack = 0;
    int sum = 0;
    for (size_t i = 0; i < count; ++i) {
      TAppGridColumn* column = flexible[i];
      least[i] = qMax(qMax(designed(column), FHeader->minimumSectionSize()), FHeader->CaptionWidth(column->Position()));
      // Share of the free space by designed width: with space 300 and designed 200 and 50 (total
      // 250), the shares are 240 and 60; a least of 80 for the second lifts it by a deficit of 20,
      // and the first keeps 40 of slack.
      widths[i] = static_cast<int>(designed(column) * space / total);
      if (widths[i] < least[i]) {
        deficit += least[i] - widths[i];
        widths[i] = least[i];
      } else {
        slack += widths[i] - least[i];
      }
    }
    for (size_t i = 0; i < count; ++i) {
      if (deficit > 0 && slack > 0 && widths[i] > least[i])
        widths[i] -= static_cast<int>(qMin<long long>(slack, deficit) * (widths[i] - least[i]) / slack);
      sum += widths[i];
    }
    // Rounding leftovers go to the last column, an overrun is taken back from the last ones with room.
    if (sum < space) widths[count - 1] += space - sum;
    // From the last column back, each gives up to its room above its least until the sum fits the
    // space.
    for (size_t i = count; i-- > 0 && sum > space;) {
      const int take = qMin(sum - space, widths[i] - least[i]);
      if (take > 0) {
        widths[i] -= take;
        sum -= take;
      }
    }
    for (size_t i = 0; i < count; ++i) FHeader->resizeSection(flexible[i]->Position(), widths[i]);
  }
  FApplyingWidths = false;
}

// A user resize is stored as the column's design width; resizes made by ApplyColumnWidths and by
// this method are ignored through the flag.
void TAppGridView::SectionResized(int ALogicalIndex, int AOldSize, int ANewSize) {
  if (FApplyingWidths) return;
  TAppGridColumn* column = ColumnAtPosition(ALogicalIndex);
  if (!column) return;
  FApplyingWidths = true;
  column->SetWidth(DesignPx(ANewSize));
  // With automatic width the next column gives or takes what this one gained or lost.
  if (FColumnAutoWidth)
    for (int i = FHeader->visualIndex(ALogicalIndex) + 1; i < FHeader->count(); ++i) {
      TAppGridColumn* next = Column(i);
      if (!next || FHeader->isSectionHidden(next->Position()) || !next->AutoWidthSizable()) continue;
      const int width = qMax(FHeader->minimumSectionSize(), FHeader->sectionSize(next->Position()) - (ANewSize - AOldSize));
      FHeader->resizeSection(next->Position(), width);
      next->SetWidth(DesignPx(width));
      break;
    }
  FApplyingWidths = false;
}

// A column is hidden when it is invisible or grouped; its section is fixed unless the column
// allows sizing. Each setting is changed only when it differs.
void TAppGridView::ApplyColumnStates() {
  if (FHeader->count() != ColumnCount()) return;
  for (TAppGridColumn* column : FData->Columns()) {
    const int section = column->Position();
    const bool hidden = !column->Visible() || GroupIndex(column) >= 0;
    if (FHeader->isSectionHidden(section) != hidden) FHeader->setSectionHidden(section, hidden);
    const QHeaderView::ResizeMode mode = column->AllowSizing() ? QHeaderView::Interactive : QHeaderView::Fixed;
    if (FHeader->sectionResizeMode(section) != mode) FHeader->setSectionResizeMode(section, mode);
  }
  setRootIsDecorated(!FModel->GroupColumns().empty());
  UpdateTreeColumn();
  ApplyColumnWidths();
  if (TAppGrid* grid = Grid()) grid->UpdateParts();
}

// While widths are being applied the states are not applied again, since ApplyColumnStates ends by
// applying widths; only a repaint follows.
void TAppGridView::ColumnChanged(TAppGridColumn*) {
  if (!FApplyingWidths) ApplyColumnStates();
  viewport()->update();
}

// Only the current column sorted ascending turns descending; any other click sorts ascending.
void TAppGridView::HeaderClicked(int ALogicalIndex) {
  TAppGridColumn* column = ColumnAtPosition(ALogicalIndex);
  if (!column) return;
  const bool ascending = SortColumn() == column && SortOrder() == Qt::AscendingOrder;
  SortBy(column, ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// The logical index of the first visible section in visual order, 0 when all are hidden; the
// expand signs and the indentation are drawn there.
int TAppGridView::TreeColumn() const {
  for (int i = 0; i < FHeader->count(); ++i) {
    const int logical = FHeader->logicalIndex(i);
    if (!FHeader->isSectionHidden(logical)) return logical;
  }
  return 0;
}

void TAppGridView::UpdateTreeColumn() {
  const int column = TreeColumn();
  if (treePosition() != column) setTreePosition(column);
}

// The same row in the tree column; an invalid index stays invalid.
QModelIndex TAppGridView::RowIndex(const QModelIndex& AIndex) const {
  return AIndex.isValid() ? AIndex.sibling(AIndex.row(), TreeColumn()) : QModelIndex();
}

// Rows are saved as record numbers and a group by its key, as both keep their meaning in a new
// layout while the model indexes do not.
void TAppGridView::SaveState() {
  const QModelIndex current = currentIndex();
  FSavedRecord = FModel->RecordOf(current);
  FSavedGroup = FModel->RowKind(current) == rkGroup ? FModel->GroupKey(current) : QString();
  FSavedSelection.clear();
  for (const QModelIndex& row : selectionModel()->selectedRows())
    if (const int record = FModel->RecordOf(row); record >= 0) FSavedSelection.push_back(record);
  FSavedScroll = verticalScrollBar()->value();
}

// Column states are applied first, so TreeColumn is right for the indexes made below.
void TAppGridView::RestoreState() {
  FRestoring = true;
  ApplyColumnStates();
  QModelIndex current;
  // The group walk runs only when there are expanded keys or a saved group to find.
  if (!FExpanded.isEmpty() || !FSavedGroup.isEmpty())
    for (const QModelIndex& group : FModel->GroupIndexes()) {
      const QString key = FModel->GroupKey(group);
      if (FExpanded.contains(key)) expand(group);
      if (key == FSavedGroup) current = RowIndex(group);
    }
  // A saved record takes the place of any group match, and leaves no current index when it is not
  // shown any more.
  if (FSavedRecord >= 0) current = FModel->IndexOfRecord(FSavedRecord, TreeColumn());
  if (current.isValid()) selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
  QItemSelection selection;
  for (int record : FSavedSelection)
    if (const QModelIndex row = FModel->IndexOfRecord(record, 0); row.isValid()) selection.select(row, row);
  if (!selection.isEmpty()) selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  FAnchor = current;
  // The scroll position is set after the groups are expanded, which changes the height it is
  // measured against.
  verticalScrollBar()->setValue(FSavedScroll);
  FSavedSelection.clear();
  FRestoring = false;
}

// The two ends are put in screen order, and the visible rows between them are walked with
// indexBelow, so rows inside collapsed groups are left out; only selectable rows are taken.
void TAppGridView::SelectRange(const QModelIndex& AFrom, const QModelIndex& ATo) {
  QModelIndex top = RowIndex(AFrom), bottom = RowIndex(ATo);
  if (visualRect(bottom).top() < visualRect(top).top()) std::swap(top, bottom);
  QItemSelection selection;
  for (QModelIndex row = top; row.isValid(); row = indexBelow(row)) {
    if (FModel->flags(row) & Qt::ItemIsSelectable) selection.select(row, row);
    if (row == bottom) break;
  }
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TAppGridView::initViewItemOption(QStyleOptionViewItem* AOption) const {
  QTreeView::initViewItemOption(AOption);
  // The selection keeps its colours when the list loses the focus.
  AOption->state |= QStyle::State_Active;
}

// Every row but a group row is drawn by the tree view; a group row is drawn as one band starting
// at the tree column, indented by its level.
void TAppGridView::drawRow(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const {
  if (FModel->RowKind(AIndex) != rkGroup) {
    QTreeView::drawRow(APainter, AOption, AIndex);
    return;
  }
  // A group row is one band: the expand sign at its level, then "Caption: value" across the columns.
  const QRect row(0, AOption.rect.top(), viewport()->width(), AOption.rect.height());
  const int level = FModel->GroupLevel(AIndex);
  const int left = FHeader->sectionViewportPosition(TreeColumn()) + indentation() * level;
  // The selection is asked by row and parent, so the band shows selected whichever column holds
  // the index.
  const bool selected = selectionModel()->isRowSelected(AIndex.row(), AIndex.parent());
  const QPalette& colours = palette();
  APainter->save();
  APainter->fillRect(row, colours.color(QPalette::Window));
  const QRect band(left, row.top(), row.right() - left + 1, row.height());
  APainter->fillRect(band, selected ? colours.color(QPalette::Highlight) : colours.color(QPalette::Button));
  APainter->setPen(colours.color(QPalette::Mid));
  APainter->drawLine(band.bottomLeft(), band.bottomRight());
  QStyleOption sign;
  sign.initFrom(this);
  // The expand sign fills one indentation at the start of the band, drawn as the style's branch
  // indicator.
  sign.rect = QRect(left, row.top(), indentation(), row.height());
  sign.state = QStyle::State_Children | QStyle::State_Item | QStyle::State_Enabled |
               (isExpanded(AIndex) ? QStyle::State_Open : QStyle::State_None);
  if (selected) sign.palette.setColor(QPalette::ButtonText, colours.color(QPalette::HighlightedText));
  style()->drawPrimitive(QStyle::PE_IndicatorBranch, &sign, APainter, this);
  QFont bold = font();
  bold.setBold(true);
  APainter->setFont(bold);
  APainter->setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
  const QRect text = band.adjusted(indentation() + TAppFont::Px(this, 2), 0, -TAppFont::Px(this, 4), 0);
  APainter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(bold).elidedText(FModel->GroupRowText(AIndex), Qt::ElideRight, text.width()));
  APainter->restore();
}

// The placeholder text is drawn over the empty viewport when there are no top-level rows and a
// text is set.
void TAppGridView::paintEvent(QPaintEvent* AEvent) {
  QTreeView::paintEvent(AEvent);
  if (FModel->rowCount() > 0 || FNoDataText.isEmpty()) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::PlaceholderText));
  const int margin = TAppFont::Px(this, 8);
  painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin), Qt::AlignHCenter | Qt::AlignTop,
                   FNoDataText);
}

void TAppGridView::resizeEvent(QResizeEvent* AEvent) {
  QTreeView::resizeEvent(AEvent);
  // A new viewport width gives new shares to the flexible columns.
  if (FColumnAutoWidth) ApplyColumnWidths();
}

void TAppGridView::changeEvent(QEvent* AEvent) {
  QTreeView::changeEvent(AEvent);
  // Widths are design pixels: a new font (a new window scale) gives new pixel widths.
  if (AEvent->type() == QEvent::FontChange) ApplyColumnWidths();
}

// With multiple selection, Shift-click on a selectable row selects from the anchor to it and moves
// the current index without selecting; the tree view's own handling is skipped.
void TAppGridView::mousePressEvent(QMouseEvent* AEvent) {
  const QModelIndex index = indexAt(AEvent->position().toPoint());
  FPressedIndex = index;
  if (AEvent->button() == Qt::LeftButton && MultiSelect() && (AEvent->modifiers() & Qt::ShiftModifier) &&
      FAnchor.isValid() && index.isValid() && (FModel->flags(index) & Qt::ItemIsSelectable)) {
    SelectRange(FAnchor, index);
    selectionModel()->setCurrentIndex(RowIndex(index), QItemSelectionModel::NoUpdate);
    return;
  }
  QTreeView::mousePressEvent(AEvent);
  // A click without Shift makes the current row the new anchor.
  if (!(AEvent->modifiers() & Qt::ShiftModifier)) FAnchor = RowIndex(currentIndex());
}

// A click is reported only when the button is released over the index it was pressed on.
void TAppGridView::mouseReleaseEvent(QMouseEvent* AEvent) {
  QTreeView::mouseReleaseEvent(AEvent);
  const QModelIndex index = indexAt(AEvent->position().toPoint());
  if (OnCellClick && index.isValid() && index == FPressedIndex)
    OnCellClick(this, HitOf(index), AEvent->button(), AEvent->modifiers());
  FPressedIndex = QModelIndex();
}

void TAppGridView::mouseDoubleClickEvent(QMouseEvent* AEvent) {
  const QModelIndex index = indexAt(AEvent->position().toPoint());
  // The handler takes the double click by returning true; otherwise the tree view gets it.
  if (OnCellDblClick && index.isValid() && OnCellDblClick(this, HitOf(index), AEvent->button(), AEvent->modifiers())) {
    AEvent->accept();
    return;
  }
  QTreeView::mouseDoubleClickEvent(AEvent);
}

void TAppGridView::keyPressEvent(QKeyEvent* AEvent) {
  // The handler takes the key by returning true; otherwise the tree view handles it.
  if (OnKeyDown && OnKeyDown(this, AEvent->key(), AEvent->modifiers())) {
    AEvent->accept();
    return;
  }
  QTreeView::keyPressEvent(AEvent);
}

void TAppGridView::keyboardSearch(const QString& ASearch) {
  // The tree view's search by typed letters runs only when FIncSearch is set.
  if (FIncSearch) QTreeView::keyboardSearch(ASearch);
}
