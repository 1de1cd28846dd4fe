#pragma once
// The grid control: the group-by box above its view, the view, and the footer with the sums under it.
#include "ui/uAppGridView.h"

#include <QFrame>
#include <QWidget>

class TAppGrid;

// The box the user drags column headers into: one chip per grouping level, in level order. A click on a
// chip turns its order round; a chip dragged out of the box ends that grouping.
class TAppGridGroupBox : public QWidget {
  Q_OBJECT
public:
  TAppGridGroupBox(TAppGridView* AView, QWidget* AParent);
  // The prompt shown while nothing is grouped.
  static QString PromptText();
  QRect ChipRect(int ALevel) const;
  // The level a column dropped at the point takes.
  int LevelAt(const QPoint& APos) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
  TAppGridView* FView;
  int FPressedChip = -1;
  QPoint FPressPos;
};

// The footer line: under each column the text of its first footer item.
class TAppGridFooter : public QWidget {
  Q_OBJECT
public:
  TAppGridFooter(TAppGridView* AView, QWidget* AParent);
  // The text under the column.
  QString Text(const TAppGridColumn* AColumn) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  TAppGridView* FView;
};

class TAppGrid : public QFrame {
  Q_OBJECT
public:
  explicit TAppGrid(QWidget* AParent = nullptr);
  TAppGridView* View() const { return FView; }
  TAppGridGroupBox* GroupBox() const { return FGroupBox; }
  TAppGridFooter* Footer() const { return FFooter; }
  // The designed height in design pixels (0: the view's own); the grid's height hint follows the scale.
  int DesignHeight() const { return FDesignHeight; }
  void SetDesignHeight(int ADesignPx);
  // The height of all but the rows: frame, group-by box, header, footer.
  int NonClientHeight() const;
  // The group-by box and the footer shown as the view's options say.
  void UpdateParts();
  // A header dropped at a point of the screen groups by its column when the point lies on the group-by
  // box and the view and the column allow grouping.
  bool DropColumn(TAppGridColumn* AColumn, const QPoint& AGlobalPos);
  QSize sizeHint() const override;

private:
  TAppGridGroupBox* FGroupBox;
  TAppGridView* FView;
  TAppGridFooter* FFooter;
  int FDesignHeight = 0;
};
