#pragma once
// The mouse wheel acts on the grid or tree under the cursor, and in a grid it moves the focused row one
// row per notch instead of scrolling. Windows that load details for the focused record (a document's
// lines, a product's stock) get that call held back while the user steps through rows with the wheel or
// the arrow keys, and run it once, 250 ms after the last step, for the record finally reached.
#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;
class QWidget;
class TAppGridView;

// The focused-record-changed handler of a grid view ("AppGridFocusEvent", owned by the view): called
// when the view's current row changes, with the records before and after (-1: none or a group row).
class TAppGridFocusEvent : public QObject {
  Q_OBJECT
public:
  using THandler =
      std::function<void(TAppGridView* AView, int APreviousRecord, int AFocusedRecord, bool ANewItemRow)>;
  static TAppGridFocusEvent* Find(const TAppGridView* AView);
  static TAppGridFocusEvent* Ensure(TAppGridView* AView);
  THandler Handler;

private:
  explicit TAppGridFocusEvent(TAppGridView* AView);
};

// Holds back one view's focused-record handler; one object, made on first need.
class TAppWheelFocusDefer : public QObject {
  Q_OBJECT
public:
  static constexpr int DelayMs = 250;
  static TAppWheelFocusDefer* Instance(bool ACreate = true);
  explicit TAppWheelFocusDefer(QObject* AOwner = nullptr);
  ~TAppWheelFocusDefer() override;

  void Start(TAppGridView* AView);
  // Ends a deferral; the held-back handler runs once when a change was held back. What the timer does.
  void Flush();
  bool Pending() const { return !FView.isNull(); }
  TAppGridView* View() const { return FView; }
  QTimer* Timer() const { return FTimer; }
  // The pause is being timed (Flush follows unless another step restarts it).
  bool Scheduled() const { return FScheduled; }
  // Tests time the pause themselves: the timer is then never started and they call Flush.
  static void SetManualTimer(bool AManual);

private:
  struct TInterceptor;
  void End();
  void Restart();
  void Intercept(TAppGridView* AView, int APrevious, int AFocused, bool ANewItemRow);

  QPointer<TAppGridView> FView;
  TAppGridFocusEvent::THandler FHandler;
  bool FChanged = false;
  bool FScheduled = false;
  QTimer* FTimer;
  QMetaObject::Connection FDestroyed;
};

// The one watch of the wheel and of the navigation input, over the whole program.
class TAppMouseWheelEvents : public QObject {
  Q_OBJECT
public:
  static constexpr int Notch = 120;
  explicit TAppMouseWheelEvents(QObject* AParent = nullptr);
  ~TAppMouseWheelEvents() override;

  // The grid or tree a wheel over the widget acts on: a grid view or any item view; none otherwise.
  static QWidget* ScrollTarget(QWidget* AWidget);
  // Whether the view steps rows for a wheel (a grid view not editing a cell).
  static bool CanStep(const QWidget* ATarget);
  // Moves the focused row by the notches in the delta (positive: up); false when the view does not step.
  static bool StepRecords(TAppGridView* AView, int ADelta);
  // Wheel units left over per grid: the last grid stepped and its remainder.
  static int Remainder();

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  bool Wheel(QWidget* AReceiver, QEvent* AEvent);
  void Navigate(QWidget* AReceiver, QEvent* AEvent);
  void RunQueuedStep();

  QPointer<TAppGridView> FQueuedView;
  int FQueuedDelta = 0;
  bool FStepQueued = false;
};
