#pragma once
// The program-wide window behaviour attached once per process instead of in every window: scaling at
// the showing, the preparation of every window's grids, layouts and combo boxes, label copy, the wheel,
// remembered placement, the close question and idle close, and the appearance. Initialize is the one
// entry point; the start-up calls it before any window exists, and calling it again changes nothing.
class QWidget;

class TAppSetup {
public:
  static void Initialize();
  static void Finalize();
  static bool Initialized();

  // The per-window preparation, once per window instance at its first showing, before it is scaled:
  // grid grouping and sums, saved grid layouts, select-while-typing combo boxes. The window scale's
  // prepare hook calls it for top-level windows; a window docked without a showing of its own (a tab of
  // the main window) is prepared by whoever docks it.
  static void PrepareForm(QWidget* AForm);
  static bool IsPrepared(const QWidget* AForm);
};
