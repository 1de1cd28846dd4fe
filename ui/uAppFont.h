#pragma once
// The program font and sizes derived from it. Sizes in the code are design pixels: pixels at 96 dpi with
// the program font at 100 % window scale. Px turns them into pixels of a window as it is now, by the ratio
// of the window font's line height to that of the program font at 96 dpi; so a size follows the font,
// the screen's dpi and the window scale (which scales the window's font) alike.
#include <QFont>

class QWidget;

class TAppFont {
public:
  // "Liberation Sans" (metric-compatible with Arial, which stands in where it is missing).
  static QFont Default();
  static constexpr double DefaultPointSize = 9.0;
  static int Px(const QWidget* AWidget, int ADesignPx);
};
