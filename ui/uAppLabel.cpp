/*
 * Sets text through TextFilter and announces it with TextChanged only when the shown caption
 * changes. It draws elided text itself when an elide mode is set and word wrap is off; otherwise
 * QLabel paints.
 */
#include "ui/uAppLabel.h"

#include "ui/uAppFont.h"

#include <QPainter>
#include <QStyle>

TAppLabel::TAppLabel(const QString& AText, QWidget* AParent) : QLabel(AText, AParent) { setTextFormat(Qt::PlainText); }

void TAppLabel::SetText(const QString& AText) {
  const QString text = TextFilter ? TextFilter(AText) : AText;
  if (text == this->text()) return;
  setText(text);
  emit TextChanged();
}

void TAppLabel::SetElideMode(Qt::TextElideMode AMode) {
  FElide = AMode;
  updateGeometry();
  update();
}

void TAppLabel::SetDesignSize(const QSize& ASize) {
  FDesignSize = ASize;
  updateGeometry();
}

QSize TAppLabel::sizeHint() const {
  if (FDesignSize.isEmpty()) return QLabel::sizeHint();
  // The width is the design width alone. The height never falls below QLabel's own hint, so the
  // text is not cut vertically.
  return QSize(TAppFont::Px(this, FDesignSize.width()), qMax(TAppFont::Px(this, FDesignSize.height()), QLabel::sizeHint().height()));
}

QSize TAppLabel::minimumSizeHint() const {
  if (FElide == Qt::ElideNone) return QLabel::minimumSizeHint();
  // An eliding label may shrink to the width of a single ellipsis character.
  return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height());
}

void TAppLabel::paintEvent(QPaintEvent* AEvent) {
  if (FElide == Qt::ElideNone || wordWrap()) {
    QLabel::paintEvent(AEvent);
    return;
  }
  QPainter painter(this);
  const QRect area = contentsRect();
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), FElide, area.width()));
}
