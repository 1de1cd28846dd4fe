/*
 * Builds the grid control as a frame that stacks the group-by box, the view and the footer in one
 * column, all three driven by the same TAppGridView. The group-by box draws one chip per entry of
 * the view's GroupedColumns and turns a press and release on a chip into an order toggle, a
 * regrouping or an ungrouping through the view. The footer repaints whenever sums, header sections
 * or the horizontal scroll change, and draws each visible column's footer text at that section's
 * viewport position so it lines up with the cells. TAppGrid shows or hides the box and the footer
 * from the view's options in UpdateParts, and DropColumn groups by a header dropped onto the box.
 */
#include "ui/uAppGridControl.h"

#include "ui/uAppFont.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

// A null column gives an empty caption, so measuring and painting still have a text to work with.
QString ChipText(const TAppGridColumn* AColumn) { return AColumn ? AColumn->Caption() : QString(); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Group-by box

TAppGridGroupBox::TAppGridGroupBox(TAppGridView* AView, QWidget* AParent) : QWidget(AParent), FView(AView) {
  setObjectName(QStringLiteral("pnlGroupBy"));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  // The chips are read from the view at each paint, so a repaint on every grouping change keeps
  // them current.
  connect(FView, &TAppGridView::GroupingChanged, this, [this] { update(); });
}

QString TAppGridGroupBox::PromptText() {
  return QStringLiteral("Przeciągnij tutaj nagłówek kolumny, aby pogrupować według niej");
}

// Chips run left to right, and x adds up the widths of the chips before this one plus the gap
// after each. With Px giving 6, 8 and 14 and a first caption 40 px wide, chip 0 starts at x=6 and
// is 40+14+12=66 wide, so chip 1 starts at 6+66+8=80. A level outside the grouped columns gives an
// empty rectangle.
QRect TAppGridGroupBox::ChipRect(int ALevel) const {
  const std::vector<TAppGridColumn*> columns = FView->GroupedColumns();
  if (ALevel < 0 || ALevel >= static_cast<int>(columns.size())) return QRect();
  const int margin = TAppFont::Px(this, 6), gap = TAppFont::Px(this, 8), arrow = TAppFont::Px(this, 14);
  const int height = fontMetrics().height() + TAppFont::Px(this, 8);
  int x = margin;
  for (int i = 0; i < ALevel; ++i) x += fontMetrics().horizontalAdvance(ChipText(columns[i])) + arrow + 2 * margin + gap;
  const int width = fontMetrics().horizontalAdvance(ChipText(columns[ALevel])) + arrow + 2 * margin;
  return QRect(x, (this->height() - height) / 2, width, height);
}

// The point takes the level of the first chip whose centre lies to its right, so a drop on a
// chip's left half goes before it. With chip centres at 39 and 113, x=50 gives 1 and x=200 gives
// 2, which is the count and means the end.
int TAppGridGroupBox::LevelAt(const QPoint& APos) const {
  const int count = static_cast<int>(FView->GroupedColumns().size());
  for (int i = 0; i < count; ++i)
    if (APos.x() < ChipRect(i).center().x()) return i;
  return count;
}

QSize TAppGridGroupBox::sizeHint() const {
  return QSize(fontMetrics().horizontalAdvance(PromptText()) + TAppFont::Px(this, 16),
               fontMetrics().height() + TAppFont::Px(this, 16));
}

// A minimum width of 0 keeps the prompt from forcing the window wider, and the height still leaves
// room for one line.
QSize TAppGridGroupBox::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void TAppGridGroupBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const std::vector<TAppGridColumn*> columns = FView->GroupedColumns();
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(rect().bottomLeft(), rect().bottomRight());
  // With nothing grouped only the prompt is drawn, elided to the width left after 8 px of padding
  // on each side.
  if (columns.empty()) {
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(rect().adjusted(TAppFont::Px(this, 8), 0, -TAppFont::Px(this, 8), 0), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(PromptText(), Qt::ElideRight, width() - TAppFont::Px(this, 16)));
    return;
  }
  const int margin = TAppFont::Px(this, 6), arrow = TAppFont::Px(this, 14);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    const QRect chip = ChipRect(i);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(palette().color(QPalette::Button));
    painter.drawRoundedRect(chip.adjusted(0, 0, -1, -1), 3, 3);
    painter.setPen(palette().color(QPalette::ButtonText));
    // The text area stops short of the right margin plus the arrow strip, so a long caption never
    // runs under the order arrow.
    painter.drawText(chip.adjusted(margin, 0, -margin - arrow, 0), Qt::AlignLeft | Qt::AlignVCenter, ChipText(columns[i]));
    QStyleOption option;
    option.initFrom(this);
    option.rect = QRect(chip.right() - margin - arrow + 2, chip.top(), arrow - 2, chip.height());
    const bool ascending = FView->GroupOrder(columns[i]) == Qt::AscendingOrder;
    style()->drawPrimitive(ascending ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &option, &painter, this);
  }
}

void TAppGridGroupBox::mousePressEvent(QMouseEvent* AEvent) {
  // The press position is kept for every button, but a chip is only taken for the left button, so
  // any other button leaves FPressedChip at -1 and its release does nothing.
  FPressedChip = -1;
  FPressPos = AEvent->position().toPoint();
  if (AEvent->button() != Qt::LeftButton) return;
  for (int i = 0; i < static_cast<int>(FView->GroupedColumns().size()); ++i)
    if (ChipRect(i).contains(FPressPos)) FPressedChip = i;
}

void TAppGridGroupBox::mouseReleaseEvent(QMouseEvent* AEvent) {
  const std::vector<TAppGridColumn*> columns = FView->GroupedColumns();
  const int chip = FPressedChip;
  FPressedChip = -1;
  // There is nothing to do when no chip was pressed, or when the grouping shrank between the press
  // and the release.
  if (chip < 0 || chip >= static_cast<int>(columns.size())) return;
  const QPoint pos = AEvent->position().toPoint();
  // A release outside the box ends the grouping by that column.
  if (!rect().contains(pos)) {
    FView->Ungroup(columns[chip]);
  } else if ((pos - FPressPos).manhattanLength() < QApplication::startDragDistance()) {
    const bool ascending = FView->GroupOrder(columns[chip]) == Qt::AscendingOrder;
    FView->SetGroupOrder(columns[chip], ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
  } else {
    // Dragged along the box: the chip takes its new level.
    const int level = LevelAt(pos);
    // LevelAt still counts the dragged chip among the levels to the left of the point, so a move
    // to the right gives one level less. With three chips, chip 0 dropped between the centres of
    // chips 1 and 2 gets LevelAt 2 and takes level 1, keeping its order.
    FView->GroupBy(columns[chip], level > chip ? level - 1 : level, FView->GroupOrder(columns[chip]));
  }
}

// ---------------------------------------------------------------------------------------------------------
// Footer

TAppGridFooter::TAppGridFooter(TAppGridView* AView, QWidget* AParent) : QWidget(AParent), FView(AView) {
  setObjectName(QStringLiteral("pnlFooter"));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  const auto repaint = [this] { update(); };
  // Footer texts follow the sums, the section sizes and positions, and the horizontal scroll, so
  // each of these triggers a repaint.
  connect(FView->Model(), &TAppGridTreeModel::SumsChanged, this, repaint);
  connect(FView->header(), &QHeaderView::sectionResized, this, repaint);
  connect(FView->header(), &QHeaderView::sectionMoved, this, repaint);
  connect(FView->header(), &QHeaderView::geometriesChanged, this, repaint);
  connect(FView->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

QString TAppGridFooter::Text(const TAppGridColumn* AColumn) const { return FView->Model()->FooterText(AColumn); }

QSize TAppGridFooter::sizeHint() const { return QSize(0, fontMetrics().height() + TAppFont::Px(this, 8)); }

QSize TAppGridFooter::minimumSizeHint() const { return sizeHint(); }

void TAppGridFooter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(rect().topLeft(), rect().topRight());
  const QHeaderView* header = FView->header();
  // The view's viewport is mapped into footer coordinates through global positions, and painting
  // is clipped to its width, so cells scrolled beyond the viewport's edges are not drawn.
  const QRect viewport(mapFromGlobal(FView->viewport()->mapToGlobal(QPoint(0, 0))), FView->viewport()->size());
  painter.setClipRect(QRect(viewport.left(), 0, viewport.width(), height()));
  const int margin = TAppFont::Px(this, 4);
  // Sections are walked in visual order; sectionViewportPosition already includes the horizontal
  // scroll.
  for (int i = 0; i < header->count(); ++i) {
    const int section = header->logicalIndex(i);
    if (header->isSectionHidden(section)) continue;
    const TAppGridColumn* column = FView->ColumnAtPosition(section);
    const QString text = Text(column);
    // A column without footer text gets no framed cell.
    if (text.isEmpty()) continue;
    const QRect cell(viewport.left() + header->sectionViewportPosition(section), 0, header->sectionSize(section), height());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(cell.adjusted(1, 2, -2, -3));
    painter.setPen(palette().color(QPalette::ButtonText));
    // Right-aligned columns keep their footer text right-aligned, under the values.
    const Qt::Alignment align = Qt::AlignVCenter | (column->RightAligned() ? Qt::AlignRight : Qt::AlignLeft);
    painter.drawText(cell.adjusted(margin, 0, -margin, 0), int(align),
                     fontMetrics().elidedText(text, Qt::ElideRight, cell.width() - 2 * margin));
  }
}

// ---------------------------------------------------------------------------------------------------------
// Grid

TAppGrid::TAppGrid(QWidget* AParent) : QFrame(AParent) {
  setObjectName(QStringLiteral("grdGrid"));
  setFrameShape(QFrame::StyledPanel);
  // The view is created before the box and the footer because both connect to its signals in their
  // constructors.
  FView = new TAppGridView(this);
  FView->setObjectName(QStringLiteral("grdView"));
  FView->setFrameShape(QFrame::NoFrame);
  FGroupBox = new TAppGridGroupBox(FView, this);
  FFooter = new TAppGridFooter(FView, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FGroupBox);
  // Only the view stretches, while the box and the footer keep their size hints.
  layout->addWidget(FView, 1);
  layout->addWidget(FFooter);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Gives the two parts their starting visibility from the view's options.
  UpdateParts();
}

void TAppGrid::SetDesignHeight(int ADesignPx) {
  // A negative value clamps to 0, which falls back to the frame's own height hint.
  FDesignHeight = qMax(0, ADesignPx);
  updateGeometry();
}

int TAppGrid::NonClientHeight() const {
  // HeightForRows(0) is the view's height with no rows, and the box and the footer count only
  // while they are shown.
  int height = 2 * frameWidth() + FView->HeightForRows(0);
  if (!FGroupBox->isHidden()) height += FGroupBox->sizeHint().height();
  if (!FFooter->isHidden()) height += FFooter->sizeHint().height();
  return height;
}

void TAppGrid::UpdateParts() {
  FGroupBox->setVisible(FView->GroupByBoxVisible());
  FFooter->setVisible(FView->FooterVisible());
  FGroupBox->update();
  FFooter->update();
}

bool TAppGrid::DropColumn(TAppGridColumn* AColumn, const QPoint& AGlobalPos) {
  // The drop is refused for a null column, a hidden box, or grouping that is switched off for the
  // view or the column.
  if (!AColumn || FGroupBox->isHidden() || !FView->AllowGrouping() || !AColumn->AllowGrouping()) return false;
  const QPoint pos = FGroupBox->mapFromGlobal(AGlobalPos);
  if (!FGroupBox->rect().contains(pos)) return false;
  FView->GroupBy(AColumn, FGroupBox->LevelAt(pos));
  return true;
}

QSize TAppGrid::sizeHint() const {
  QSize size = QFrame::sizeHint();
  // The design height is scaled through Px, while the width stays the frame's own hint.
  if (FDesignHeight > 0) size.setHeight(TAppFont::Px(this, FDesignHeight));
  return size;
}
