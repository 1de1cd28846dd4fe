#include "ui/uAppFont.h"

#include <QFontMetricsF>
#include <QWidget>

QFont TAppFont::Default() {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  font.setPointSizeF(DefaultPointSize);
  return font;
}

int TAppFont::Px(const QWidget* AWidget, int ADesignPx) {
  if (!AWidget) return ADesignPx;
  const QWidget* window = AWidget->window();
  // 9 pt at 96 dpi is 12 px; a pixel-sized font measures the same on every device.
  QFont base = Default();
  base.setPixelSize(12);
  const double baseHeight = QFontMetricsF(base).height();
  const double height = QFontMetricsF(window->font(), window).height();
  if (baseHeight <= 0) return ADesignPx;
  return qRound(ADesignPx * height / baseHeight);
}
