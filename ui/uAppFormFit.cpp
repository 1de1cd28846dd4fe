/*
 * Sizes top-level forms to their layout content and keeps them within the screen's work area. Fit
 * runs the control fitters; then, for a window in normal state, it grows the window by the content
 * overflow, centred and clamped. It records a minimum client size on a TAppFormFitMarker child and
 * shrinks the window to that minimum when nothing stretches. It stores a signature of sizes, scale
 * and layout so that IsFitCurrent can skip later fits. Initialize installs an application-wide
 * filter that queues GrowAll after layout requests and hooks scale changes to refits; Finalize
 * undoes both.
 */
#include "ui/uAppFormFit.h"

#include "ui/uAppFont.h"
#include "ui/uAppFormHeader.h"
#include "ui/uAppLayout.h"
#include "ui/uAppScale.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

namespace {

// Runs the growth check once after layout changes of visible windows, when the queued events are done.
class TFitIdle : public QObject {
public:
  using QObject::QObject;

protected:
  // Only the first LayoutRequest from a widget in a visible window schedules work; FPending
  // swallows the rest until the zero-delay timer runs, so a burst of layout changes costs one
  // GrowAll.
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::LayoutRequest && AObject->isWidgetType() && !FPending &&
        static_cast<QWidget*>(AObject)->window()->isVisible()) {
      FPending = true;
      QTimer::singleShot(0, this, [this] {
        FPending = false;
        // The idle check never fails the event loop.
        try {
          TAppFormFit::GrowAll();
        } catch (...) {
        }
      });
    }
    // The event is never filtered out, so layouts still run normally.
    return false;
  }

private:
  bool FPending = false;
};

// Process-wide fit state: Fit resets Changed at the start of each pass and SetChanged sets it;
// Refitting marks the nested second pass; Idle is a QPointer so that Finalize sees a deleted
// filter as null.
struct TFitState {
  bool Changed = false;
  bool Refitting = false;
  QPointer<TFitIdle> Idle;
};

TFitState& State() {
  static TFitState state;
  return state;
}

// Drawing off while the window is worked on, then one full repaint.
class TSuspendDrawing {
public:
  // Only a visible form with drawing on is suspended, so an inner nested instance does nothing and
  // the outer one does the repaint.
  explicit TSuspendDrawing(QWidget* AForm) : FForm(AForm), FActive(AForm->isVisible() && AForm->updatesEnabled()) {
    if (FActive) FForm->setUpdatesEnabled(false);
  }
  ~TSuspendDrawing() {
    if (!FActive) return;
    FForm->setUpdatesEnabled(true);
    FForm->update();
  }

private:
  QWidget* FForm;
  bool FActive;
};

QSize FrameExtra(const QWidget* AForm) { return AForm->frameGeometry().size() - AForm->size(); }

// Outer bounds clamped into the work area.
QRect Clamped(const QRect& AArea, int ALeft, int ATop, int AWidth, int AHeight) {
  // Pulls the rectangle back inside the area, the left or top edge winning when the rectangle is
  // larger than the area: with an area 1000 wide at 0, left 900 and width 300 give left 700, while
  // width 1200 gives left 0.
  const int left = qMax(AArea.left(), qMin(ALeft, AArea.left() + AArea.width() - AWidth));
  const int top = qMax(AArea.top(), qMin(ATop, AArea.top() + AArea.height() - AHeight));
  return QRect(left, top, AWidth, AHeight);
}

void SetBounds(QWidget* AForm, const QRect& AOuter) {
  if (AOuter == AForm->frameGeometry()) return;
  const QSize extra = FrameExtra(AForm);
  // The outer bounds become a client size by taking off the frame extra.
  AForm->resize(AOuter.width() - extra.width(), AOuter.height() - extra.height());
  // Fitting is no placement of the caller's: a dialog not placed by anyone still gets centred when shown.
  const bool placed = AForm->testAttribute(Qt::WA_Moved);
  AForm->move(AOuter.topLeft());
  // move sets WA_Moved, so the flag is cleared again here.
  if (!placed) AForm->setAttribute(Qt::WA_Moved, false);
}

// The middle of the bounds, their right and bottom edges taken as lying outside them.
QPoint Centre(const QRect& ABounds) {
  // Bounds at x 10 and width 101 give a centre x of 60.
  return QPoint(ABounds.left() + ABounds.width() / 2, ABounds.top() + ABounds.height() / 2);
}

QRect Centred(const QRect& AArea, const QRect& ABounds, int AWidth, int AHeight) {
  const QPoint centre = Centre(ABounds);
  return Clamped(AArea, centre.x() - AWidth / 2, centre.y() - AHeight / 2, AWidth, AHeight);
}

bool HasSeveralTabs(QWidget* AForm) {
  // True when any layout group on the form shows more than one tab; Fit then never takes the refit
  // shortcut.
  for (TAppLayoutControl* layout : AForm->findChildren<TAppLayoutControl*>())
    for (TAppLayoutGroup* group : layout->Root()->Groups())
      if (group->VisibleTabCount() > 1) return true;
  return false;
}

// The content as the layouts last ran; MeasureContent refreshes them first.
QSize Measured(const TAppLayoutControl* ALayout, bool AWithWidth) {
  // Without width, the width reads as 0; the height is always taken at the layout's current width.
  return QSize(AWithWidth ? ALayout->ContentWidth() : 0, ALayout->ContentHeight(ALayout->LayoutWidth()));
}

bool NormalState(const QWidget* AForm) {
  return (AForm->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0;
}

void SignatureOf(TAppLayoutElement* AElement, QStringList& AParts) {
  // Appends visibility; then, for an item, its caption, control visibility, geometry and label
  // text, and for a group its caption followed by each child in order. Any change there makes the
  // signature differ.
  AParts << QString::number(AElement->LayoutVisible());
  if (auto* item = qobject_cast<TAppLayoutItem*>(AElement)) {
    AParts << item->Caption();
    if (QWidget* control = item->Control()) {
      const QRect g = control->geometry();
      AParts << QString::number(!control->isHidden()) << QString::number(g.x()) << QString::number(g.y())
             << QString::number(g.width()) << QString::number(g.height());
      if (auto* label = qobject_cast<QLabel*>(control)) AParts << label->text();
    }
    return;
  }
  // Every element that is not an item is treated as a group.
  auto* group = static_cast<TAppLayoutGroup*>(AElement);
  AParts << group->Caption();
  for (int i = 0; i < group->Count(); ++i) SignatureOf(group->Element(i), AParts);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Marker

TAppFormFitMarker::TAppFormFitMarker(QWidget* AForm) : QObject(AForm), FForm(AForm) {
  setObjectName(QStringLiteral("AppFormFitMarker"));
}

TAppFormFitMarker* TAppFormFitMarker::Find(const QWidget* AForm) {
  // Only a direct child counts, so a nested form's marker is not found from its parent.
  return AForm ? AForm->findChild<TAppFormFitMarker*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TAppFormFitMarker* TAppFormFitMarker::Attach(QWidget* AForm) {
  TAppFormFitMarker* marker = Find(AForm);
  // Returns the existing marker, null for a null form, or a new marker owned by the form.
  return marker || !AForm ? marker : new TAppFormFitMarker(AForm);
}

QSize TAppFormFitMarker::MinWindowSize() const {
  // The stored client minimum plus the frame, as an outer size.
  return QSize(MinClientWidth, MinClientHeight) + FrameExtra(FForm);
}

// ---------------------------------------------------------------------------------------------------------
// Routines

void TAppFormFit::Initialize() {
  TFitState& state = State();
  // Installs the idle filter once; the QPointer lets Initialize install it again after Finalize.
  if (!state.Idle && qApp) {
    state.Idle = new TFitIdle(qApp);
    qApp->installEventFilter(state.Idle);
  }
  TAppScale::OnFormScaled = [](QWidget* AForm) {
    TAppFormHeader::Prepare(AForm);
    // A scaled form is fitted at once unless its signature still matches, and it is checked again
    // from the event queue.
    if (!IsFitCurrent(AForm)) Fit(AForm);
    QueueFit(AForm);
  };
}

void TAppFormFit::Finalize() {
  TFitState& state = State();
  // Deleting the filter object removes it from qApp; deleting a null pointer does nothing when the
  // filter is already gone.
  delete state.Idle.data();
  TAppScale::OnFormScaled = nullptr;
  state.Changed = false;
  state.Refitting = false;
}

bool TAppFormFit::Changed() { return State().Changed; }

void TAppFormFit::SetChanged() { State().Changed = true; }

QRect TAppFormFit::WorkArea(const QWidget* AForm) {
  const QScreen* screen = AForm ? AForm->screen() : nullptr;
  // Falls back to the primary screen for a null form or one without a screen, and to an empty
  // rectangle when there is no screen.
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

TAppLayoutControl* TAppFormFit::MainLayout(const QWidget* AForm) {
  if (!AForm) return nullptr;
  // Prefers the direct child named lcMain, otherwise the first direct layout control.
  auto* named = AForm->findChild<TAppLayoutControl*>(QStringLiteral("lcMain"), Qt::FindDirectChildrenOnly);
  return named ? named : AForm->findChild<TAppLayoutControl*>(QString(), Qt::FindDirectChildrenOnly);
}

QSize TAppFormFit::MinWindowSize(const QWidget* AForm) {
  const TAppFormFitMarker* marker = TAppFormFitMarker::Find(AForm);
  return marker ? marker->MinWindowSize() : QSize(0, 0);
}

QSize TAppFormFit::MeasureContent(TAppLayoutControl* ALayout, bool AWithWidth) {
  if (!ALayout) return QSize(0, 0);
  ALayout->Refresh();
  return Measured(ALayout, AWithWidth);
}

int TAppFormFit::TallestTab(TAppLayoutControl* ALayout, int AHeight) {
  // A tab control is as tall as its tallest page whichever page is selected, so measuring the content
  // counts every tab without selecting one (and without running a tab's change handlers).
  return ALayout ? qMax(AHeight, Measured(ALayout, false).height()) : AHeight;
}

void TAppFormFit::LayoutAllTabs(QWidget* AForm) {
  if (!AForm) return;
  TSuspendDrawing suspend(AForm);
  for (TAppLayoutControl* layout : AForm->findChildren<TAppLayoutControl*>())
    for (TAppLayoutGroup* group : layout->Root()->Groups()) {
      QTabWidget* tabs = group->Tabs();
      if (!tabs || tabs->count() < 2) continue;
      for (int i = 0; i < tabs->count(); ++i) {
        QWidget* page = tabs->widget(i);
        page->ensurePolished();
        if (page->layout()) page->layout()->activate();
      }
    }
}

QSize TAppFormFit::ContentOverflow(QWidget* AForm) {
  TAppLayoutControl* layout = MainLayout(AForm);
  if (!layout) return QSize(0, 0);
  if (AForm->layout()) AForm->layout()->activate();
  const QSize content = MeasureContent(layout, true);
  const QSize client = layout->ClientSize();
  // Only how far the content exceeds the client, each side clamped at 0: content 500×300 in a
  // client of 450×320 gives 50×0.
  return QSize(qMax(0, content.width() - client.width()), qMax(0, content.height() - client.height()));
}

QSize TAppFormFit::ContentMinimum(QWidget* AForm) {
  TAppLayoutControl* layout = MainLayout(AForm);
  if (!layout) return QSize(0, 0);
  TSuspendDrawing suspend(AForm);
  const QSize content = MeasureContent(layout, true);
  const QSize client = layout->ClientSize();
  int height = content.height();
  // When the client is wider than the content, the height is measured at the width the form can
  // really shrink to: the content width, or more if the form's minimum width leaves a wider
  // client.
  if (content.width() >= 1 && client.width() > content.width() && AForm->isWindow() && NormalState(AForm)) {
    const int width = qMax(content.width(), AForm->minimumWidth() - (AForm->width() - client.width()));
    height = layout->ContentHeight(width);
  }
  height = TallestTab(layout, height);
  // A layout with no content gives 0×0, which callers take as no minimum.
  if (content.width() <= 0 || height <= 0) return QSize(0, 0);
  // Converts client sizes to form sizes by keeping the form's margin around the layout: a form 600
  // wide with a client of 560 and content of 500 gives 540.
  return QSize(AForm->width() + content.width() - client.width(), AForm->height() + height - client.height());
}

QString TAppFormFit::Signature(QWidget* AForm) {
  QStringList parts{QString::number(AForm->frameGeometry().width()), QString::number(AForm->frameGeometry().height()),
                    QString::number(TAppScale::Current())};
  for (TAppLayoutControl* layout : AForm->findChildren<TAppLayoutControl*>())
    if (layout->window() == AForm) SignatureOf(layout->Root(), parts);
  // The parts are joined with the ASCII unit separator.
  return parts.join(QChar(0x1F));
}

bool TAppFormFit::IsFitCurrent(QWidget* AForm) {
  const TAppFormFitMarker* marker = TAppFormFitMarker::Find(AForm);
  // A form that was never fitted or signed, or one that is minimized, maximized or full screen, is
  // never current.
  if (!marker || marker->Signature.isEmpty() || !NormalState(AForm)) return false;
  // A window partly outside its work area, or one whose content overflows, needs a fit even when
  // its signature matches.
  if (AForm->isWindow() && !WorkArea(AForm).contains(AForm->frameGeometry())) return false;
  if (ContentOverflow(AForm) != QSize(0, 0)) return false;
  return Signature(AForm) == marker->Signature;
}

void TAppFormFit::QueueFit(QWidget* AForm) {
  QPointer<QWidget> form(AForm);
  // Queued on qApp, so the call runs after pending events; the QPointer drops it if the form was
  // deleted meanwhile.
  QMetaObject::invokeMethod(
      qApp,
      [form] {
        if (form && form->isVisible() && !IsFitCurrent(form)) Fit(form);
      },
      Qt::QueuedConnection);
}

void TAppFormFit::SetDesignSize(QWidget* AForm, const QSize& AMinimum, const QSize& ASize) {
  QSize minimum(TAppFont::Px(AForm, AMinimum.width()), TAppFont::Px(AForm, AMinimum.height()));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    minimum = minimum.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
  AForm->setMinimumSize(minimum);
  // The initial size is never below the minimum.
  AForm->resize(QSize(TAppFont::Px(AForm, ASize.width()), TAppFont::Px(AForm, ASize.height())).expandedTo(minimum));
}

void TAppFormFit::Fit(QWidget* AForm) {
  if (!AForm) return;
  TFitState& state = State();
  const int startWidth = AForm->frameGeometry().width();
  // Reset so that only changes reported through SetChanged during this pass count for the refit
  // shortcut.
  state.Changed = false;
  FitCheckBoxes(AForm);
  FitButtons(AForm);
  FitWrappedLabels(AForm);
  FitGridHeights(AForm);
  StretchMemos(AForm);
  if (IsDocked(AForm)) WrapRows(AForm);
  // A docked form gets its controls fitted but no window sizing.
  if (!AForm->isWindow()) return;
  // A maximized window is only kept on screen; the other non-normal states are left alone.
  if (AForm->windowState() & Qt::WindowMaximized) {
    KeepOnScreen(AForm);
    return;
  }
  if (!NormalState(AForm)) return;
  // The nested pass stops early when nothing was reported changed, no group shows several tabs and
  // the signature still matches.
  if (state.Refitting && !state.Changed && !HasSeveralTabs(AForm) && IsFitCurrent(AForm)) return;

  ApplyAppIcon(AForm);
  if (!IsMessageDialog(AForm)) MakeSizable(AForm);
  LayoutAllTabs(AForm);
  const QRect area = WorkArea(AForm);
  const QSize overflow = ContentOverflow(AForm);
  QRect bounds = AForm->frameGeometry();
  // The current outer size plus the overflow, capped by the work area below.
  const QSize wanted = bounds.size() + overflow;
  int width = qMin(area.width(), wanted.width());
  int height = qMin(area.height(), wanted.height());
  // When the content cannot fit the screen, the window is made sizable, its minimum is lowered to
  // what the work area holds, and a set maximum caps the size further.
  if (wanted.width() > area.width() || wanted.height() > area.height()) {
    MakeSizable(AForm);
    const QSize extra = FrameExtra(AForm);
    AForm->setMinimumSize(qMin(AForm->minimumWidth(), area.width() - extra.width()),
                          qMin(AForm->minimumHeight(), area.height() - extra.height()));
    if (AForm->maximumWidth() < QWIDGETSIZE_MAX && AForm->maximumWidth() + extra.width() < width)
      width = AForm->maximumWidth() + extra.width();
    if (AForm->maximumHeight() < QWIDGETSIZE_MAX && AForm->maximumHeight() + extra.height() < height)
      height = AForm->maximumHeight() + extra.height();
  }
  const QPoint centre = Centre(bounds);
  // An unchanged side keeps its edge; a changed side grows around the old centre: left 100 and
  // width 400 grown to 500 give left 50.
  const int left = width == bounds.width() ? bounds.left() : centre.x() - width / 2;
  const int top = height == bounds.height() ? bounds.top() : centre.y() - height / 2;
  SetBounds(AForm, Clamped(area, left, top, width, height));

  TAppFormFitMarker* marker = TAppFormFitMarker::Find(AForm);
  if (!marker) {
    // On the first fit, the marker records the client size just set as the minimum until
    // ContentMinimum yields one.
    marker = TAppFormFitMarker::Attach(AForm);
    marker->MinClientWidth = AForm->width();
    marker->MinClientHeight = AForm->height();
  }
  const QSize minimum = ContentMinimum(AForm);
  if (minimum.width() > 0 && minimum.height() > 0) {
    marker->MinClientWidth = minimum.width();
    marker->MinClientHeight = minimum.height();
    // A form below the content minimum grows by the shortfall, centred on its old bounds.
    if (AForm->width() < minimum.width() || AForm->height() < minimum.height()) {
      bounds = AForm->frameGeometry();
      width = qMin(area.width(), bounds.width() + qMax(0, minimum.width() - AForm->width()));
      height = qMin(area.height(), bounds.height() + qMax(0, minimum.height() - AForm->height()));
      SetBounds(AForm, Centred(area, bounds, width, height));
    }
  }
  // Without elastic content, height beyond the minimum is removed, half of it from the top: height
  // 500 with minimum 400 moves the top down by 50 and makes the window 100 shorter.
  if (minimum.height() > 0 && minimum.height() < AForm->height() && !HasElasticContent(AForm)) {
    bounds = AForm->frameGeometry();
    const int removed = AForm->height() - minimum.height();
    SetBounds(AForm, Clamped(area, bounds.left(), bounds.top() + removed / 2, bounds.width(), bounds.height() - removed));
  }
  // Overflow left after shrinking grows the height again, up to the work area, split evenly above
  // and below.
  if (const QSize rest = ContentOverflow(AForm); rest.height() > 0 && AForm->frameGeometry().height() < area.height()) {
    bounds = AForm->frameGeometry();
    const int grown = qMin(area.height(), bounds.height() + rest.height());
    SetBounds(AForm, Clamped(area, bounds.left(), bounds.top() - (grown - bounds.height()) / 2, bounds.width(), grown));
  }
  // The user cannot drag the window below the content, nor is that limit beyond the work area.
  const QSize extra = FrameExtra(AForm);
  if (marker->MinClientWidth > 0)
    AForm->setMinimumSize(qMin(marker->MinClientWidth, area.width() - extra.width()),
                          qMin(marker->MinClientHeight, area.height() - extra.height()));
  // The signature is taken after all sizing, so IsFitCurrent matches only this final state.
  marker->Signature = Signature(AForm);

  // A width change can alter the heights measured at that width; one nested Fit with Refitting set
  // redoes them, and the flag is cleared even on an exception.
  if (AForm->frameGeometry().width() != startWidth && !state.Refitting) {
    state.Refitting = true;
    try {
      Fit(AForm);
    } catch (...) {
      state.Refitting = false;
      throw;
    }
    state.Refitting = false;
  }
}

bool TAppFormFit::GrowToContent(QWidget* AForm) {
  // Skips docked forms, non-normal states, message dialogs and forms never fitted (no marker).
  if (!AForm || !AForm->isWindow() || !NormalState(AForm) || IsMessageDialog(AForm)) return false;
  TAppFormFitMarker* marker = TAppFormFitMarker::Find(AForm);
  TAppLayoutControl* layout = MainLayout(AForm);
  if (!marker || !layout) return false;
  // The idle check reads the sizes as the layouts last ran: refreshing them here would start them anew.
  const QSize content = Measured(layout, true);
  // GrownContent remembers the content after the last growth, so the same content does not trigger
  // Fit again even if it still overflows.
  if (content == marker->GrownContent) return false;
  const QSize client = layout->ClientSize();
  const QRect area = WorkArea(AForm);
  const QRect bounds = AForm->frameGeometry();
  // A side counts as fitting when the client holds it or the window already spans the work area on
  // that side.
  const bool fitsWidth = client.width() >= content.width() || bounds.width() >= area.width();
  const bool fitsHeight = client.height() >= content.height() || bounds.height() >= area.height();
  if (fitsWidth && fitsHeight) return false;
  Fit(AForm);
  marker->GrownContent = Measured(layout, true);
  return true;
}

void TAppFormFit::GrowAll() {
  const QWidgetList forms = QApplication::topLevelWidgets();
  // Walks the top-level widgets from last to first, visible ones only.
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if ((*it)->isVisible()) GrowToContent(*it);
}

bool TAppFormFit::IsMessageDialog(const QWidget* AForm) {
  // Matched by exact class name, so a subclass has a different name and does not count.
  return AForm && qstrcmp(AForm->metaObject()->className(), "TfrmAppDialog") == 0;
}

// Docked means embedded in another window rather than being one.
bool TAppFormFit::IsDocked(const QWidget* AForm) { return AForm && !AForm->isWindow(); }
