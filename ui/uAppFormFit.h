#pragma once
// Fitting windows to their content. A window is fitted when it is first shown: its controls get
// workable minimum sizes, the window grows or shrinks so that all content shows without wasted space,
// stays in the work area of its screen, and remembers the smallest client size that still shows
// everything, below which the user cannot drag it. While it lives it is refitted when its content grows
// (texts filled in, items shown), once the events already queued are handled.
//
// The content is that of the window's main layout control (a TAppLayoutControl named "lcMain", else the
// first one among its children); a tab control counts as tall as its tallest page, so no tab is
// selected to measure it.
#include <QObject>
#include <QSize>
#include <QString>

class QWidget;
class TAppLayoutControl;

class TAppFormFitMarker : public QObject {
  Q_OBJECT
public:
  static TAppFormFitMarker* Find(const QWidget* AForm);
  static TAppFormFitMarker* Attach(QWidget* AForm);
  // MinClient plus the window's frame.
  QSize MinWindowSize() const;
  int MinClientWidth = 0;
  int MinClientHeight = 0;
  QSize GrownContent;
  QString Signature;

private:
  explicit TAppFormFitMarker(QWidget* AForm);
  QWidget* FForm;
};

class TAppFormFit {
public:
  // Installs the fit behind the window scale's show hook and the watch for grown content.
  static void Initialize();
  static void Finalize();

  static void Fit(QWidget* AForm);
  // A window's designed minimum and first size in design pixels; the minimum gives way on a screen
  // too small for it.
  static void SetDesignSize(QWidget* AForm, const QSize& AMinimum, const QSize& ASize);
  static bool IsFitCurrent(QWidget* AForm);
  // Fits the window again once the events already queued are handled, unless its fit is current then.
  static void QueueFit(QWidget* AForm);
  static bool GrowToContent(QWidget* AForm);
  static void GrowAll();
  static void LayoutAllTabs(QWidget* AForm);
  static QSize ContentMinimum(QWidget* AForm);
  static QString Signature(QWidget* AForm);
  static QSize ContentOverflow(QWidget* AForm);
  // The content's width (when asked) and its height at the width it is laid out at.
  static QSize MeasureContent(TAppLayoutControl* ALayout, bool AWithWidth);
  static int TallestTab(TAppLayoutControl* ALayout, int AHeight);
  static TAppLayoutControl* MainLayout(const QWidget* AForm);
  static QSize MinWindowSize(const QWidget* AForm);

  // Content normalisations; each sets Changed when it changed something.
  static void FitCheckBoxes(QWidget* AForm);
  static void FitButtons(QWidget* AForm);
  static void FitWrappedLabels(QWidget* AForm);
  static void FitGridHeights(QWidget* AForm);
  static void StretchMemos(QWidget* AForm);
  static void WrapRows(QWidget* AForm);
  // Window-level routines.
  static void MakeSizable(QWidget* AForm);
  static bool IsSizable(const QWidget* AForm);
  static void ApplyAppIcon(QWidget* AForm);
  static void KeepOnScreen(QWidget* AForm);
  static bool HasElasticContent(const QWidget* AForm);
  static bool IsMessageDialog(const QWidget* AForm);
  // A window docked into another (a tab of the main window) rather than one of its own.
  static bool IsDocked(const QWidget* AForm);

  // Set by the normalisations during the current fit.
  static bool Changed();
  static void SetChanged();
  static QRect WorkArea(const QWidget* AForm);
};
