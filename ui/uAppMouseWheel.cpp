/*
 * Turns the mouse wheel over a grid view that is not editing into moving the focused record by
 * whole notches, and sends other wheel events to the item view under the cursor.
 * TAppMouseWheelEvents filters all application input and merges wheel events into one queued
 * StepRecords call. While the focus steps, TAppWheelFocusDefer puts an interceptor in place of the
 * view's focus handler and calls the real handler once, after DelayMs of quiet or on other input.
 */
#include "ui/uAppMouseWheel.h"

#include "ui/uAppGridControl.h"
#include "ui/uAppGridView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Shared by the filter, the deferral and the stepping; Remainder carries wheel movement below one
// notch over to the next event on the LastSite view.
struct TWheelState {
  QPointer<QWidget> LastSite;
  int Remainder = 0;
  bool Stepping = false;    // the program itself moves the focus
  bool Navigating = false;  // a key or click that will move the focus is being handled
  bool ClearQueued = false;
  // When set, Restart leaves the timer stopped, and only Flush, End or other input end a deferral.
  bool ManualTimer = false;
  QPointer<TAppWheelFocusDefer> Defer;
};

TWheelState& State() {
  static TWheelState state;
  return state;
}

// QAbstractItemView::state() is protected; reached through a member pointer.
struct TItemViewAccess : QAbstractItemView {
  static bool Editing(const QAbstractItemView* AView) {
    return (AView->*(&TItemViewAccess::state))() == TItemViewAccess::EditingState;
  }
};

bool IsEditing(const QAbstractItemView* AView) { return TItemViewAccess::Editing(AView); }

// A grid view that is not editing, as the scroll target of the widget.
TAppGridView* EligibleView(QWidget* AWidget) {
  auto* view = qobject_cast<TAppGridView*>(TAppMouseWheelEvents::ScrollTarget(AWidget));
  return view && !IsEditing(view) ? view : nullptr;
}

bool IsNavigationKey(int AKey) {
  switch (AKey) {
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
  case Qt::Key_End:
  case Qt::Key_Home:
  case Qt::Key_Left:
  case Qt::Key_Up:
  case Qt::Key_Right:
  case Qt::Key_Down:
    return true;
  default:
    return false;
  }
}

TAppWheelFocusDefer* Defer() { return TAppWheelFocusDefer::Instance(true); }

// Set for the input being dispatched now; cleared by the next input or once the queue runs again.
void SetNavigating() {
  TWheelState& state = State();
  state.Navigating = true;
  // One clearing call is queued per pass of the event loop, however many inputs set the flag.
  if (state.ClearQueued) return;
  state.ClearQueued = true;
  QTimer::singleShot(0, qApp, [] {
    State().ClearQueued = false;
    State().Navigating = false;
  });
}

void FlushPending() {
  if (TAppWheelFocusDefer* defer = TAppWheelFocusDefer::Instance(false); defer && defer->Pending()) defer->Flush();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Focus event of a view

TAppGridFocusEvent::TAppGridFocusEvent(TAppGridView* AView) : QObject(AView) {
  setObjectName(QStringLiteral("AppGridFocusEvent"));
  connect(AView->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this, AView](const QModelIndex& ACurrent, const QModelIndex& APrevious) {
            // Handler is copied before the call, so a handler that replaces it while running does
            // not destroy the function being run.
            if (THandler handler = Handler)
              handler(AView, AView->HitOf(APrevious).Record, AView->HitOf(ACurrent).Record, false);
          });
}

TAppGridFocusEvent* TAppGridFocusEvent::Find(const TAppGridView* AView) {
  return AView ? AView->findChild<TAppGridFocusEvent*>(QStringLiteral("AppGridFocusEvent"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

TAppGridFocusEvent* TAppGridFocusEvent::Ensure(TAppGridView* AView) {
  if (!AView) return nullptr;
  TAppGridFocusEvent* event = Find(AView);
  return event ? event : new TAppGridFocusEvent(AView);
}

// ---------------------------------------------------------------------------------------------------------
// Deferral

// The view's handler while a deferral is pending; known again by its type.
struct TAppWheelFocusDefer::TInterceptor {
  TAppWheelFocusDefer* Defer;
  void operator()(TAppGridView* AView, int APrevious, int AFocused, bool ANew) const {
    Defer->Intercept(AView, APrevious, AFocused, ANew);
  }
};

TAppWheelFocusDefer::TAppWheelFocusDefer(QObject* AOwner) : QObject(AOwner) {
  // Fires Flush once input has been quiet for DelayMs.
  FTimer = new QTimer(this);
  FTimer->setInterval(DelayMs);
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, &TAppWheelFocusDefer::Flush);
}

TAppWheelFocusDefer::~TAppWheelFocusDefer() { End(); }

TAppWheelFocusDefer* TAppWheelFocusDefer::Instance(bool ACreate) {
  TWheelState& state = State();
  if (!state.Defer && ACreate) state.Defer = new TAppWheelFocusDefer(qApp);
  return state.Defer;
}

void TAppWheelFocusDefer::Start(TAppGridView* AView) {
  if (!AView) return;
  // A deferral pending on another view is flushed first, so that view's handler hears its last
  // change.
  if (FView && FView != AView) Flush();
  if (!FView) {
    TAppGridFocusEvent* event = TAppGridFocusEvent::Find(AView);
    // Without a focus event or a handler there is nothing to defer, and no timer starts.
    if (!event || !event->Handler) return;
    FHandler = event->Handler;
    FChanged = false;
    FView = AView;
    event->Handler = TInterceptor{this};
    // If the view dies while deferred, the state is reset without calling the saved handler.
    FDestroyed = connect(AView, &QObject::destroyed, this, [this] {
      FTimer->stop();
      FScheduled = false;
      FView = nullptr;
      FHandler = nullptr;
      FChanged = false;
    });
  }
  // Each call, even for the same view, pushes the end of the delay further out.
  Restart();
}

void TAppWheelFocusDefer::Restart() {
  FTimer->stop();
  FScheduled = true;
  if (!State().ManualTimer) FTimer->start();
}

void TAppWheelFocusDefer::SetManualTimer(bool AManual) { State().ManualTimer = AManual; }

void TAppWheelFocusDefer::Intercept(TAppGridView* AView, int APrevious, int AFocused, bool ANewItemRow) {
  const TWheelState& state = State();
  // Focus changes from wheel stepping or from a navigation key or click are only recorded and
  // restart the delay.
  if (state.Stepping || state.Navigating) {
    FChanged = true;
    Restart();
    return;
  }
  // The focus moved for another reason: the handler runs now.
  const TAppGridFocusEvent::THandler handler = FHandler;
  End();
  if (handler) handler(AView, APrevious, AFocused, ANewItemRow);
}

void TAppWheelFocusDefer::End() {
  FTimer->stop();
  FScheduled = false;
  if (FView) {
    // A handler installed meanwhile by someone else stays; the kept one is then forgotten.
    if (TAppGridFocusEvent* event = TAppGridFocusEvent::Find(FView); event && event->Handler.target<TInterceptor>())
      event->Handler = FHandler;
    disconnect(FDestroyed);
  }
  FView = nullptr;
  FHandler = nullptr;
  FChanged = false;
}

void TAppWheelFocusDefer::Flush() {
  // Copied because End clears the fields; a view deleted meanwhile leaves the QPointer null.
  QPointer<TAppGridView> view = FView;
  const bool changed = FChanged;
  const TAppGridFocusEvent::THandler handler = FHandler;
  End();
  // The handler is called only when the focus moved during the deferral, once, with -1 as the
  // previous record.
  if (changed && handler && view) handler(view, -1, view->FocusedRecordIndex(), false);
}

// ---------------------------------------------------------------------------------------------------------
// Application watch

TAppMouseWheelEvents::TAppMouseWheelEvents(QObject* AParent) : QObject(AParent) {
  setObjectName(QStringLiteral("AppMouseWheelEvents"));
  if (qApp) qApp->installEventFilter(this);
}

TAppMouseWheelEvents::~TAppMouseWheelEvents() = default;

QWidget* TAppMouseWheelEvents::ScrollTarget(QWidget* AWidget) {
  // Walks up through the parents, stopping at the window, to the nearest grid view, a grid's view
  // or another item view; a header view is passed over, so its parents are tried.
  for (QWidget* w = AWidget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    if (qobject_cast<TAppGridView*>(w)) return w;
    if (auto* grid = qobject_cast<TAppGrid*>(w)) return grid->View();
    if (qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QHeaderView*>(w)) return w;
  }
  return nullptr;
}

bool TAppMouseWheelEvents::CanStep(const QWidget* ATarget) {
  const auto* view = qobject_cast<const TAppGridView*>(ATarget);
  return view && !IsEditing(view);
}

int TAppMouseWheelEvents::Remainder() { return State().Remainder; }

bool TAppMouseWheelEvents::StepRecords(TAppGridView* AView, int ADelta) {
  if (!CanStep(AView)) return false;
  TWheelState& state = State();
  // Remainder belongs to one view; turning the wheel over another view starts it at zero.
  if (state.LastSite != AView) {
    state.LastSite = AView;
    state.Remainder = 0;
  }
  const int total = state.Remainder + ADelta;
  // Division truncates toward zero: one and a half notches give one step and keep half a notch,
  // minus one and a half give minus one step and keep minus half a notch.
  const int notches = total / Notch;
  state.Remainder = total - notches * Notch;
  QAbstractItemModel* model = AView->model();
  if (notches == 0 || !model || model->rowCount() == 0) return true;
  const QModelIndex current = AView->currentIndex();
  QModelIndex target = current;
  int steps = qAbs(notches);
  if (!target.isValid()) {
    // From before the first row: one step down reaches it, a step up stays there.
    target = model->index(0, 0);
    steps = notches < 0 ? steps - 1 : 0;
  }
  for (; steps > 0; --steps) {
    // A positive delta, the wheel turned forward, moves up; the loop stops at the first or last
    // row.
    const QModelIndex next = notches > 0 ? AView->indexAbove(target) : AView->indexBelow(target);
    if (!next.isValid()) break;
    target = next;
  }
  if (target.isValid() && (!current.isValid() || target.row() != current.row() || target.parent() != current.parent())) {
    // Started before the focus moves, so the interceptor holds back this change, which Stepping
    // marks as wheel stepping.
    Defer()->Start(AView);
    state.Stepping = true;
    const int record = AView->HitOf(target).Record;
    // A row without a record, or a failed FocusRecord, falls back to making the index current and
    // selecting its row.
    if (record < 0 || !AView->FocusRecord(record))
      AView->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    state.Stepping = false;
  }
  AView->scrollTo(AView->currentIndex());
  AView->viewport()->repaint();
  return true;
}

void TAppMouseWheelEvents::RunQueuedStep() {
  // The queue is emptied before stepping, so a wheel event arriving during the step queues a new
  // call.
  FStepQueued = false;
  QPointer<TAppGridView> view = FQueuedView;
  const int delta = FQueuedDelta;
  FQueuedView = nullptr;
  FQueuedDelta = 0;
  if (view) StepRecords(view, delta);
}

bool TAppMouseWheelEvents::Wheel(QWidget* AReceiver, QEvent* AEvent) {
  auto* event = static_cast<QWheelEvent*>(AEvent);
  const QPoint global = event->globalPosition().toPoint();
  // The widget under the cursor decides, not the receiver; a disabled widget passes the event to
  // its nearest enabled parent.
  QWidget* under = QApplication::widgetAt(global);
  while (under && !under->isEnabled()) under = under->isWindow() ? nullptr : under->parentWidget();
  QWidget* target = ScrollTarget(under);
  if (!target || !target->isEnabled()) return false;
  const QPoint delta = event->angleDelta();
  const bool vertical = delta.y() != 0 && delta.x() == 0;
  if (vertical && CanStep(target)) {
    auto* view = static_cast<TAppGridView*>(target);
    // Wheel events already queued arrive before the posted step and are merged into it.
    if (FQueuedView && FQueuedView != view) RunQueuedStep();
    FQueuedView = view;
    FQueuedDelta = qBound(-32768, FQueuedDelta + delta.y(), 32767);
    // One queued call per burst; later events only add to FQueuedDelta until it runs.
    if (!FStepQueued) {
      FStepQueued = true;
      QMetaObject::invokeMethod(this, &TAppMouseWheelEvents::RunQueuedStep, Qt::QueuedConnection);
    }
    return true;
  }
  auto* area = qobject_cast<QAbstractScrollArea*>(target);
  QWidget* destination = area ? area->viewport() : target;
  // Events already going to the target or inside it are left to Qt; otherwise a copy positioned
  // for the viewport is sent there and the original is swallowed.
  if (AReceiver == target || AReceiver == destination || target->isAncestorOf(AReceiver)) return false;
  QWheelEvent copy(destination->mapFromGlobal(event->globalPosition()), event->globalPosition(), event->pixelDelta(),
                   delta, event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source());
  QCoreApplication::sendEvent(destination, &copy);
  return true;
}

void TAppMouseWheelEvents::Navigate(QWidget* AReceiver, QEvent* AEvent) {
  const QEvent::Type type = AEvent->type();
  TAppWheelFocusDefer* defer = TAppWheelFocusDefer::Instance(false);
  const bool pending = defer && defer->Pending();
  // Mouse moves only flush a pending deferral, when the pointer is over another view or over none.
  if (type == QEvent::MouseMove || type == QEvent::NonClientAreaMouseMove) {
    if (pending && qobject_cast<TAppGridView*>(ScrollTarget(AReceiver)) != defer->View()) defer->Flush();
    return;
  }
  TAppGridView* view = EligibleView(AReceiver);
  bool deferrable = false;
  // A navigation key or a left press on a grid view that is not editing keeps deferring; other
  // keys and presses flush.
  switch (type) {
  case QEvent::KeyPress:
    deferrable = view && IsNavigationKey(static_cast<QKeyEvent*>(AEvent)->key());
    break;
  case QEvent::MouseButtonPress:
    deferrable = view && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton;
    break;
  case QEvent::MouseButtonRelease:
    // A left release over the deferred view counts as navigation, so a focus change made on
    // release is held too.
    if (static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton)
    if (pending && view && defer->View() == view) SetNavigating();
    return;
  default:
    break;
  }
  if (deferrable) {
    Defer()->Start(view);
    SetNavigating();
  } else {
    FlushPending();
  }
}

bool TAppMouseWheelEvents::eventFilter(QObject* AObject, QEvent* AEvent) {
  switch (AEvent->type()) {
  case QEvent::Wheel:
    // Each input clears Navigating first, so the flag only covers the input that set it.
    State().Navigating = false;
    return AObject->isWidgetType() && Wheel(static_cast<QWidget*>(AObject), AEvent);
  case QEvent::MouseMove:
  case QEvent::NonClientAreaMouseMove:
    State().Navigating = false;
    // Navigate only acts on mouse moves while a deferral is pending.
    if (AObject->isWidgetType() && TAppWheelFocusDefer::Instance(false) && TAppWheelFocusDefer::Instance(false)->Pending())
      Navigate(static_cast<QWidget*>(AObject), AEvent);
    return false;
  case QEvent::KeyPress:
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::NonClientAreaMouseButtonPress:
    State().Navigating = false;
    if (AObject->isWidgetType()) Navigate(static_cast<QWidget*>(AObject), AEvent);
    return false;
  default:
    return false;
  }
}
