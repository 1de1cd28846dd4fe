/*
 * Scales top-level windows between a fixed set of percentages, reading the chosen percentage from
 * the platform settings or deriving one from the primary monitor. An application-wide event filter
 * catches each programmatic show of a window and runs the prepare hook, ScaleForm and the scaled
 * hook in that order. SetScale rescales every window already scaled, then stores the choice. Each
 * window carries a marker child holding the percentage its widgets are laid out at now, so a
 * rescale multiplies by the new percentage over that one rather than from the design size. The
 * shared state lives in one function-local static, where Busy blocks the hook while a showing is
 * being handled.
 */
#include "ui/uAppScale.h"

#include "platform/uPlatformSettings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QToolBar>
#include <QWidget>
#include <cstdlib>
#include <vector>

namespace {

// The settings key under which SetScale writes the percentage and StoredScale reads it.
const QString KScaleValue = QStringLiteral("SkalaOkien");
// The only accepted percentages; IndexOfScale, Normalize and FillScales all go by this list, and
// any other value becomes 100.
constexpr int KScales[] = {100, 125, 150};

// Sees every show and hide of the program's windows.
class TAppScaleHook : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;
};

// Process-wide scale state: Current is what scaling targets, Loaded stops Initialize from
// rereading the settings once they were loaded or SetScale chose a value, and Busy is set while
// FormShowing runs so shows triggered inside it are ignored.
struct TScaleState {
  int Current = 100;
  bool Loaded = false;
  bool Busy = false;
  QPointer<TAppScaleHook> Hook;
  TAppListeners Listeners;
};

TScaleState& State() {
  static TScaleState state;
  return state;
}

// Rounds to the nearest: 7 px going from 100 to 125 is 875 / 100 = 8.75, which becomes 9.
int Mul(int AValue, int M, int D) { return TAppScale::MulDiv(AValue, M, D); }

// Point sizes are scaled as reals without rounding; only a pixel-sized font goes through MulDiv. A
// font with neither size positive is returned unchanged.
QFont ScaledFont(QFont AFont, int M, int D) {
  if (AFont.pointSizeF() > 0)
    AFont.setPointSizeF(AFont.pointSizeF() * M / D);
  else if (AFont.pixelSize() > 0)
    AFont.setPixelSize(Mul(AFont.pixelSize(), M, D));
  return AFont;
}

// AUnset marks a dimension with no limit (0 for a minimum, QWIDGETSIZE_MAX for a maximum, -1 for
// an unset icon size) and is left as is, so an unbounded maximum is never multiplied.
QSize ScaledLimit(QSize ASize, int M, int D, int AUnset) {
  if (ASize.width() != AUnset) ASize.setWidth(Mul(ASize.width(), M, D));
  if (ASize.height() != AUnset) ASize.setHeight(Mul(ASize.height(), M, D));
  return ASize;
}

// Margins are always scaled, spacing only when set, since a negative spacing means the style
// decides. Grid and form layouts have separate horizontal and vertical spacing, so they are
// handled apart from the single spacing of other layouts.
void ScaleLayout(QLayout* ALayout, int M, int D) {
  const QMargins m = ALayout->contentsMargins();
  ALayout->setContentsMargins(Mul(m.left(), M, D), Mul(m.top(), M, D), Mul(m.right(), M, D), Mul(m.bottom(), M, D));
  if (auto* grid = qobject_cast<QGridLayout*>(ALayout)) {
    if (grid->horizontalSpacing() >= 0) grid->setHorizontalSpacing(Mul(grid->horizontalSpacing(), M, D));
    if (grid->verticalSpacing() >= 0) grid->setVerticalSpacing(Mul(grid->verticalSpacing(), M, D));
  } else if (auto* form = qobject_cast<QFormLayout*>(ALayout)) {
    if (form->horizontalSpacing() >= 0) form->setHorizontalSpacing(Mul(form->horizontalSpacing(), M, D));
    if (form->verticalSpacing() >= 0) form->setVerticalSpacing(Mul(form->verticalSpacing(), M, D));
  } else if (ALayout->spacing() >= 0) {
    ALayout->setSpacing(Mul(ALayout->spacing(), M, D));
  }
  // Nested layouts recurse; widget items are not touched here because ScaleBy visits every widget
  // of the window directly.
  for (int i = 0; i < ALayout->count(); ++i) {
    QLayoutItem* item = ALayout->itemAt(i);
    if (QLayout* child = item->layout()) {
      ScaleLayout(child, M, D);
    } else if (QSpacerItem* spacer = item->spacerItem()) {
      // A spacer has no setter for its size alone, so its hint and policy are read and passed back
      // together through changeSize.
      const QSize hint = spacer->sizeHint();
      const QSizePolicy policy = spacer->sizePolicy();
      spacer->changeSize(Mul(hint.width(), M, D), Mul(hint.height(), M, D), policy.horizontalPolicy(),
                         policy.verticalPolicy());
    }
  }
  // Drops cached size hints so the next activation works from the new values.
  ALayout->invalidate();
}

void ScaleWidget(QWidget* AWidget, int M, int D, bool ARoot) {
  // Only widgets with a limit set are touched; at the defaults both limits mean no limit and would
  // scale to themselves.
  if (AWidget->minimumSize() != QSize(0, 0) || AWidget->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) {
    const QSize minimum = ScaledLimit(AWidget->minimumSize(), M, D, 0);
    const QSize maximum = ScaledLimit(AWidget->maximumSize(), M, D, QWIDGETSIZE_MAX);
    AWidget->setMinimumSize(0, 0);  // so that neither limit crosses the other on the way
    AWidget->setMaximumSize(maximum);
    AWidget->setMinimumSize(minimum);
  }
  if (QLayout* layout = AWidget->layout()) ScaleLayout(layout, M, D);
  if (auto* button = qobject_cast<QAbstractButton*>(AWidget)) {
    button->setIconSize(ScaledLimit(button->iconSize(), M, D, -1));
  } else if (auto* header = qobject_cast<QHeaderView*>(AWidget)) {
    header->setDefaultSectionSize(Mul(header->defaultSectionSize(), M, D));
    for (int i = 0; i < header->count(); ++i) {
      const auto mode = header->sectionResizeMode(i);
      // Stretch and ResizeToContents sections get their size from the header itself; only
      // interactive and fixed sections carry a pixel width to scale.
      if (mode == QHeaderView::Interactive || mode == QHeaderView::Fixed)
        header->resizeSection(i, Mul(header->sectionSize(i), M, D));
    }
  } else if (auto* view = qobject_cast<QAbstractItemView*>(AWidget)) {
    // An item view without a valid icon size is left alone so the style keeps choosing it.
    if (view->iconSize().isValid()) view->setIconSize(ScaledLimit(view->iconSize(), M, D, -1));
  } else if (auto* toolBar = qobject_cast<QToolBar*>(AWidget)) {
    toolBar->setIconSize(ScaledLimit(toolBar->iconSize(), M, D, -1));
  } else if (auto* tabBar = qobject_cast<QTabBar*>(AWidget)) {
    tabBar->setIconSize(ScaledLimit(tabBar->iconSize(), M, D, -1));
  }
  // A child placed by hand (its parent has no layout) moves and grows with the scale.
  QWidget* parent = AWidget->parentWidget();
  // The root is skipped here because ScaleBy resizes the window itself.
  if (!ARoot && parent && !parent->layout()) {
    const QRect g = AWidget->geometry();
    AWidget->setGeometry(Mul(g.x(), M, D), Mul(g.y(), M, D), Mul(g.width(), M, D), Mul(g.height(), M, D));
  }
}

// Every coordinate, size and font of the window and its controls multiplied by M / D, then one layout.
void ScaleBy(QWidget* AForm, int M, int D) {
  std::vector<QWidget*> widgets;
  for (QWidget* w : AForm->findChildren<QWidget*>())
    if (w->window() == AForm) widgets.push_back(w);  // owned windows scale on their own
  // Explicitly set fonts are captured before the form's font changes, so each is scaled from its
  // old size; children without their own font simply inherit the scaled form font.
  std::vector<std::pair<QWidget*, QFont>> ownFonts;
  for (QWidget* w : widgets)
    if (w->testAttribute(Qt::WA_SetFont)) ownFonts.emplace_back(w, w->font());
  AForm->setFont(ScaledFont(AForm->font(), M, D));
  for (const auto& [w, font] : ownFonts) w->setFont(ScaledFont(font, M, D));
  ScaleWidget(AForm, M, D, true);
  for (QWidget* w : widgets) ScaleWidget(w, M, D, false);
  QLayout* layout = AForm->layout();
  // A fixed-size layout sets the window's size itself when activated; otherwise a window that was
  // given a size is resized by the factor, e.g. 800 px going from 100 to 125 becomes 1000.
  const bool layoutSized = layout && layout->sizeConstraint() == QLayout::SetFixedSize;
  if (!layoutSized && AForm->testAttribute(Qt::WA_Resized))
    AForm->resize(Mul(AForm->width(), M, D), Mul(AForm->height(), M, D));
  // Activating now applies the new sizes at once, before the window is shown or moved.
  if (layout) layout->activate();
}

void FormShowing(QWidget* AForm) {
  // Popups, tool windows and other window types are not scaled; Shown stops a second Show event in
  // the same showing from repeating the work.
  if (!TAppScale::IsTopLevelForm(AForm)) return;
  if (TAppScaleMarker* marker = TAppScale::Marker(AForm); marker && marker->Shown) return;
  TScaleState& state = State();
  // Busy makes the hook ignore shows caused by the hooks or by the scaling itself.
  state.Busy = true;
  // A failing step must not stop the showing.
  try {
    if (TAppScale::OnFormPrepare) TAppScale::OnFormPrepare(AForm);
  } catch (...) {
  }
  try {
    TAppScale::ScaleForm(AForm);
  } catch (...) {
  }
  try {
    if (TAppScale::OnFormScaled) TAppScale::OnFormScaled(AForm);
  } catch (...) {
  }
  state.Busy = false;
  // The marker is looked up again because ScaleForm creates it on a window's first showing.
  if (TAppScaleMarker* marker = TAppScale::Marker(AForm)) marker->Shown = true;
}

bool TAppScaleHook::eventFilter(QObject* AObject, QEvent* AEvent) {
  const QEvent::Type type = AEvent->type();
  // Spontaneous events come from the window system, such as restoring a minimized window, and are
  // not a new showing; only explicit show and hide calls count.
  if ((type != QEvent::Show && type != QEvent::Hide) || AEvent->spontaneous() || !AObject->isWidgetType() ||
      State().Busy)
    return false;
  auto* widget = static_cast<QWidget*>(AObject);
  if (!widget->isWindow()) return false;
  if (type == QEvent::Show) {
    FormShowing(widget);
  } else if (TAppScaleMarker* marker = TAppScale::Marker(widget)) {
    // Clearing Shown on hide lets the next showing run the hooks again; ScaleForm then returns at
    // once unless the scale changed meanwhile.
    marker->Shown = false;
  }
  // Always false: the event goes on to the window.
  return false;
}

}  // namespace

TAppScaleMarker::TAppScaleMarker(QObject* AOwner) : QObject(AOwner) {
  setObjectName(QStringLiteral("AppScaleMarker"));
}

TAppScaleExcludeMarker::TAppScaleExcludeMarker(QObject* AOwner) : QObject(AOwner) {
  setObjectName(QStringLiteral("AppScaleExcludeMarker"));
}

void TAppScale::Initialize() {
  TScaleState& state = State();
  // The hook is parented to the application and held by a QPointer, so it reads null once Finalize
  // or the application deletes it, and a later Initialize installs a new one.
  if (!state.Hook && qApp) {
    state.Hook = new TAppScaleHook(qApp);
    qApp->installEventFilter(state.Hook);
  }
  // The hook is checked on every call, but the stored scale is read only once until Finalize
  // clears Loaded.
  if (state.Loaded) return;
  state.Loaded = true;
  state.Current = StoredScale();
}

void TAppScale::Finalize() {
  TScaleState& state = State();
  // Deleting through the QPointer does nothing when the hook is already gone, since data() is then
  // null.
  delete state.Hook.data();
  OnFormPrepare = nullptr;
  OnFormScaled = nullptr;
  OnScaleSaved = nullptr;
  state.Listeners.Clear();
  state.Current = 100;
  state.Loaded = false;
  state.Busy = false;
}

bool TAppScale::HookInstalled() { return !State().Hook.isNull(); }

int TAppScale::Current() { return State().Current; }

void TAppScale::SetScale(int APercent, bool AStore) {
  TScaleState& state = State();
  state.Loaded = true;
  // Loaded is set so a later Initialize does not replace this choice with the stored one.
  state.Current = Normalize(APercent);
  const QWidgetList forms = QApplication::topLevelWidgets();
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
    QWidget* form = *it;
    // Windows never scaled, having no marker, are left for their first showing; a window with an
    // exclude marker as a direct child is skipped.
    if (!IsTopLevelForm(form) || !Marker(form) ||
        form->findChild<TAppScaleExcludeMarker*>(QStringLiteral("AppScaleExcludeMarker"), Qt::FindDirectChildrenOnly))
      continue;
    ScaleForm(form);
    if (OnFormScaled && form->isVisible()) OnFormScaled(form);
  }
  // Listeners are notified even when the percentage did not change or was not stored.
  if (AStore) {
    TPlatformSettings().WriteInteger(KScaleValue, state.Current);
    if (OnScaleSaved) OnScaleSaved(state.Current);
  }
  state.Listeners.Notify();
}

void TAppScale::ScaleForm(QWidget* AForm) {
  if (!AForm) return;
  TAppScaleMarker* marker = Marker(AForm);
  // A new marker holds 100, meaning the window is still at its design size.
  if (!marker) marker = new TAppScaleMarker(AForm);
  const int current = Current();
  // Nothing to do when already at the current percentage; Scaling stops a nested call for the same
  // window while its widgets are being changed.
  if (marker->Percent == current || marker->Scaling) return;
  // Only a visible window in normal state is re-centred; minimized, maximized and full-screen
  // windows keep their place. The centre is taken before scaling changes the frame.
  const bool keepCentre = AForm->isVisible() && (AForm->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized |
                                                                          Qt::WindowFullScreen)) == 0;
  const QPoint centre = AForm->frameGeometry().center();
  marker->Scaling = true;
  // On failure Scaling is reset before the exception goes on, and Percent keeps its old value.
  try {
    ScaleBy(AForm, current, marker->Percent);
  } catch (...) {
    marker->Scaling = false;
    throw;
  }
  marker->Scaling = false;
  marker->Percent = current;
  if (!keepCentre) return;
  const QScreen* screen = AForm->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = AForm->frameGeometry().size();
  // Centres the new frame on the old centre, then keeps it inside the available area: area 0 to
  // 1920, centre 960 and width 1200 give min(360, 720) = 360. A frame wider than the area lands on
  // the area's left edge.
  const int left = qMax(area.left(), qMin(centre.x() - size.width() / 2, area.left() + area.width() - size.width()));
  const int top = qMax(area.top(), qMin(centre.y() - size.height() / 2, area.top() + area.height() - size.height()));
  AForm->move(left, top);
}

QString TAppScale::ScaleText(int APercent) { return QString::number(APercent) + QLatin1Char('%'); }

void TAppScale::FillScales(QStringList& AList) {
  AList.clear();
  for (int scale : KScales) AList.append(ScaleText(scale));
}

int TAppScale::IndexOfScale(int APercent) {
  // Walks the three entries of KScales; any other value gives -1.
  for (int i = 0; i < 3; ++i)
    if (KScales[i] == APercent) return i;
  return -1;
}

bool TAppScale::IsValidScale(int APercent) { return IndexOfScale(APercent) >= 0; }

int TAppScale::Normalize(int APercent) { return IsValidScale(APercent) ? APercent : 100; }

int TAppScale::FormScale(const QObject* AObject) {
  const QWidget* form = nullptr;
  // Takes the window of the nearest widget among the object and its ancestors; a chain without
  // widgets leaves the form null, which gives 100.
  for (const QObject* o = AObject; o && !form; o = o->parent())
    if (o->isWidgetType()) form = static_cast<const QWidget*>(o)->window();
  const TAppScaleMarker* marker = Marker(form);
  return marker ? marker->Percent : 100;
}

TAppScaleMarker* TAppScale::Marker(const QWidget* AForm) {
  if (!AForm) return nullptr;
  return AForm->findChild<TAppScaleMarker*>(QStringLiteral("AppScaleMarker"), Qt::FindDirectChildrenOnly);
}

bool TAppScale::IsTopLevelForm(const QWidget* AWidget) {
  if (!AWidget || !AWidget->isWindow()) return false;
  // Only ordinary windows and dialogs qualify; popups, tool windows, tooltips and the like are
  // other window types.
  const Qt::WindowType type = AWidget->windowType();
  return type == Qt::Window || type == Qt::Dialog;
}

int TAppScale::MonitorDefault(int AWidth, int AHeight, int APixelsPerInch) {
  // Sizes are first brought to 96 ppi: 3840 × 2160 at 144 ppi becomes 2560 × 1440 and so 150, 1920
  // × 1080 at 96 gives 125, and 1366 × 768 gives 100. A ppi of zero or below counts as 96.
  const int ppi = APixelsPerInch > 0 ? APixelsPerInch : 96;
  const int width = MulDiv(AWidth, 96, ppi);
  const int height = MulDiv(AHeight, 96, ppi);
  if (width >= 2400 && height >= 1350) return 150;
  if (width < 1800 || height < 1050) return 100;
  return 125;
}

int TAppScale::PrimaryMonitorDefault() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 100;
  // Qt measures in device-independent pixels; the monitor's own pixels and dpi are those times the ratio.
  const qreal ratio = screen->devicePixelRatio();
  const QSize size = screen->geometry().size() * ratio;
  return MonitorDefault(size.width(), size.height(), qRound(screen->logicalDotsPerInch() * ratio));
}

int TAppScale::StoredScale() {
  const TPlatformSettings settings;
  // Only a missing key falls back to the monitor; a value present but unreadable gives 100, and
  // one not in the list is normalized to 100.
  if (!settings.ValueExists(KScaleValue)) return PrimaryMonitorDefault();
  const std::optional<qint32> value = settings.ReadInteger(KScaleValue);
  return value ? Normalize(*value) : 100;
}

int TAppScale::MulDiv(int A, int B, int C) {
  if (C == 0) return -1;
  // The product is formed in 64 bits, so two large ints cannot overflow before the division.
  const long long product = static_cast<long long>(A) * B;
  long long quotient = product / C;
  const long long remainder = product % C;
  // Rounds half away from zero: 7 × 125 = 875 = 8 × 100 + 75, and 2 × 75 ≥ 100 lifts it to 9; with
  // −7 the signs differ and it becomes −9.
  if (2 * std::llabs(remainder) >= std::llabs(static_cast<long long>(C))) quotient += ((product < 0) != (C < 0)) ? -1 : 1;
  return static_cast<int>(quotient);
}

TAppListeners& TAppScale::Listeners() { return State().Listeners; }
