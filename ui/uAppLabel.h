#pragma once
// The program's label: every text set through SetText passes the label's text filter first (a hook may
// clean it) and is announced by TextChanged afterwards; with an elide mode a text that does not fit ends
// in an ellipsis.
#include <QLabel>
#include <functional>

class TAppLabel : public QLabel {
  Q_OBJECT
public:
  explicit TAppLabel(const QString& AText = QString(), QWidget* AParent = nullptr);
  void SetText(const QString& AText);
  // Qt::ElideNone: the text as QLabel shows it.
  void SetElideMode(Qt::TextElideMode AMode);
  Qt::TextElideMode ElideMode() const { return FElide; }
  // A designed size (design pixels) instead of the text's; 0 x 0: the text's.
  void SetDesignSize(const QSize& ASize);
  QSize DesignSize() const { return FDesignSize; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  std::function<QString(const QString&)> TextFilter;

signals:
  void TextChanged();

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  Qt::TextElideMode FElide = Qt::ElideNone;
  QSize FDesignSize;
};
