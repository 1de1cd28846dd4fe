/*
 * Remembers each window's placement and splitter positions in the platform settings, under a key
 * built from the executable's name and the window's class. TAppWindowState::Initialize chains
 * RestoreForm onto TAppScale's form-scaled hook. RestoreForm attaches a marker child that saves on
 * the window's Hide event, and it saves once more when destroyed with the window still shown.
 * Sizes are stored both in design units (divided by the window's scale) and in raw pixels with
 * that scale, so a restore at the same scale uses the exact pixels while another scale converts.
 * Monitors and keyboard modifiers come from replaceable query functions, which fall back to Qt's
 * screens and keys.
 */
#include "ui/uAppFormState.h"

#include "platform/uPlatformOs.h"
#include "platform/uPlatformSettings.h"
#include "ui/uAppFormFit.h"
#include "ui/uAppScale.h"

#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QWidget>

namespace {

const QString KMarkerName = QStringLiteral("AppWindowStateMarker");
const QString KCentreX = QStringLiteral("SrodekX");
const QString KCentreY = QStringLiteral("SrodekY");
const QString KWidth = QStringLiteral("Szerokosc");
const QString KHeight = QStringLiteral("Wysokosc");
const QString KWidthPx = QStringLiteral("SzerokoscPx");
const QString KHeightPx = QStringLiteral("WysokoscPx");
const QString KScale = QStringLiteral("Skala");
const QString KMaximized = QStringLiteral("Zmaksymalizowane");
const QString KSplitter = QStringLiteral("Rozdzielacz%1");
// Design pixels that the other side of a splitter keeps beyond its minimum on restore.
constexpr int KSplitterReserve = 60;
// Stored sizes below this count as no placement.
constexpr int KMinStoredSize = 100;

// Process-wide state behind State(); when Monitors or Modifiers is empty, Qt's own answer is used.
struct TWindowStateState {
  bool Initialized = false;
  bool Enabled = true;
  TAppFormState::TMonitorQuery Monitors;
  TAppWindowState::TModifierQuery Modifiers;
};

TWindowStateState& State() {
  static TWindowStateState state;
  return state;
}

int MulDiv(int A, int B, int C) { return TAppScale::MulDiv(A, B, C); }

// Never below 1, so the divisions by scale below cannot divide by zero.
int FormScale(const QWidget* AForm) { return qMax(1, TAppScale::FormScale(AForm)); }

// Window frame around the client area (none before the window exists).
QMargins FrameMargins(const QWidget* AForm) {
  // Both rectangles use Qt's inclusive right() and bottom(), so the right and bottom margins come
  // out as the true frame widths.
  const QRect frame = AForm->frameGeometry(), client = AForm->geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

// The window's normal (restored) bounds, frame included.
QRect NormalBounds(const QWidget* AForm) {
  // A maximised, minimised or full-screen window gives its restored geometry through
  // normalGeometry, which excludes the frame, so the current frame margins are added; an invalid
  // normal geometry falls back to the current frame.
  if ((AForm->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) == 0)
    return AForm->frameGeometry();
  const QRect normal = AForm->normalGeometry();
  return normal.isValid() ? normal.marginsAdded(FrameMargins(AForm)) : AForm->frameGeometry();
}

std::vector<TAppMonitor> ScreenMonitors() {
  std::vector<TAppMonitor> monitors;
  for (const QScreen* screen : QGuiApplication::screens())
    monitors.push_back({screen->geometry(), screen->availableGeometry()});
  return monitors;
}

// One splitter handle: the splitter and the index of the widget after the handle.
struct TSplitterHandle {
  QSplitter* Splitter;
  int Index;
};

void CollectSplitters(const QWidget* AParent, std::vector<TSplitterHandle>& AList) {
  // Depth-first over child widgets, without entering child windows; each splitter adds handles 1
  // to count - 1. This order numbers the stored KSplitter values, so a change in widget order
  // changes which value each handle gets.
  for (QObject* child : AParent->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || widget->isWindow()) continue;
    if (auto* splitter = qobject_cast<QSplitter*>(widget))
      for (int i = 1; i < splitter->count(); ++i) AList.push_back({splitter, i});
    CollectSplitters(widget, AList);
  }
}

bool IsClient(const QWidget* AWidget, Qt::Orientation AOrientation) {
  // A positive stretch in the splitter's direction marks the side that takes spare space.
  const QSizePolicy policy = AWidget->sizePolicy();
  return (AOrientation == Qt::Horizontal ? policy.horizontalStretch() : policy.verticalStretch()) > 0;
}

// The widget the handle sizes and the one on its other side; false when the handle sizes nothing.
bool SizedPair(const TSplitterHandle& AHandle, const QWidget* AForm, int& ASized, int& AOther) {
  // The stored side is the one that does not stretch: the far widget when only the near one
  // stretches, otherwise the near one. Nothing is paired when the splitter, the handle or either
  // side is hidden.
  QSplitter* splitter = AHandle.Splitter;
  const QWidget* nearItem = splitter->widget(AHandle.Index - 1);
  const QWidget* farItem = splitter->widget(AHandle.Index);
  if (!nearItem || !farItem || !splitter->isVisibleTo(AForm) || !splitter->handle(AHandle.Index)->isVisibleTo(AForm) ||
      !nearItem->isVisibleTo(AForm) || !farItem->isVisibleTo(AForm))
    return false;
  const Qt::Orientation o = splitter->orientation();
  const bool sizeFar = IsClient(nearItem, o) && !IsClient(farItem, o);
  ASized = sizeFar ? AHandle.Index : AHandle.Index - 1;
  AOther = sizeFar ? AHandle.Index - 1 : AHandle.Index;
  return true;
}

int Extent(const QSize& ASize, Qt::Orientation AOrientation) {
  return AOrientation == Qt::Horizontal ? ASize.width() : ASize.height();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Marker

TAppWindowStateMarker::TAppWindowStateMarker(QWidget* AForm) : QObject(AForm), FForm(AForm) {
  setObjectName(KMarkerName);
  AForm->installEventFilter(this);
}

TAppWindowStateMarker::~TAppWindowStateMarker() {
  // Destroyed with a window that is still shown: its placement is saved now (its children may be gone).
  if (!Restored || Skipped || !TAppWindowState::Enabled() || !FForm->isVisible() || FForm->isMinimized() ||
      !FForm->isWindow())
    return;
  try {
    TAppFormState::SavePlacement(FForm, TAppFormState::PlacementKey(FForm), Scale);
  } catch (...) {
  }
}

TAppWindowStateMarker* TAppWindowStateMarker::Find(const QWidget* AForm) {
  return AForm ? AForm->findChild<TAppWindowStateMarker*>(KMarkerName, Qt::FindDirectChildrenOnly) : nullptr;
}

TAppWindowStateMarker* TAppWindowStateMarker::Ensure(QWidget* AForm) {
  if (!AForm) return nullptr;
  TAppWindowStateMarker* marker = Find(AForm);
  return marker ? marker : new TAppWindowStateMarker(AForm);
}

bool TAppWindowStateMarker::eventFilter(QObject* AObject, QEvent* AEvent) {
  // Only the window's own Hide is handled, and the event is never consumed.
  if (AEvent->type() == QEvent::Hide && AObject == FForm) TAppWindowState::SaveForm(FForm);
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Settings access

QString TAppFormState::KeyPath(const QString& ASubKey) {
  // Joins base key and subkey with exactly one backslash.
  QString root = TPlatformSettings::BaseKey();
  if (!root.endsWith(QLatin1Char('\\'))) root += QLatin1Char('\\');
  return root + ASubKey;
}

QString TAppFormState::ProgramName() { return QFileInfo(PlatformExeFileName()).completeBaseName(); }

QString TAppFormState::PlacementKey(const QWidget* AForm) {
  // One key per executable and window class, so all instances of a class share one placement.
  return QStringLiteral("Okna\\") + ProgramName() + QLatin1Char('\\') +
         QString::fromLatin1(AForm->metaObject()->className());
}

void TAppFormState::SavePlacement(const QWidget* AForm, const QString& ASubKey, int AScale) {
  // Example: a frame 1200 px wide at 150 % is stored as design width 800 and as 1200 px with scale
  // 150. When the first write fails, nothing else is written.
  const QRect bounds = NormalBounds(AForm);
  const int s = AScale > 0 ? AScale : FormScale(AForm);
  TPlatformSettings key(ASubKey);
  if (!key.WriteInteger(KCentreX, bounds.left() + bounds.width() / 2)) return;
  key.WriteInteger(KCentreY, bounds.top() + bounds.height() / 2);
  key.WriteInteger(KWidth, MulDiv(bounds.width(), 100, s));
  key.WriteInteger(KHeight, MulDiv(bounds.height(), 100, s));
  key.WriteInteger(KWidthPx, bounds.width());
  key.WriteInteger(KHeightPx, bounds.height());
  key.WriteInteger(KScale, s);
  key.WriteInteger(KMaximized, AForm->isMaximized() ? 1 : 0);
}

bool TAppFormState::LoadPlacement(const QWidget* AForm, const QString& ASubKey, QRect& ABounds, bool& AMaximized) {
  AMaximized = false;
  const TPlatformSettings key(ASubKey);
  const auto cx = key.ReadInteger(KCentreX), cy = key.ReadInteger(KCentreY);
  const auto width = key.ReadInteger(KWidth), height = key.ReadInteger(KHeight);
  // Fails when the centre or the design size is missing, when the centre lies on no monitor, or
  // when a design size is under 100.
  if (!cx || !cy || !width || !height) return false;
  const auto scale = key.ReadInteger(KScale), widthPx = key.ReadInteger(KWidthPx), heightPx = key.ReadInteger(KHeightPx);
  const bool maximized = key.ReadInteger(KMaximized).value_or(0) != 0;
  const QPoint centre(*cx, *cy);
  const std::optional<TAppMonitor> monitor = MonitorAt(centre);
  if (!monitor || *width < KMinStoredSize || *height < KMinStoredSize) return false;
  const int s = FormScale(AForm);
  const QRect area = monitor->WorkArea;
  int w, h;
  // The pixel size is used only when it was stored at the current scale; otherwise the design size
  // is scaled, e.g. 800 at 125 % gives 1000. Either way it is capped to the work area, and the
  // rect is placed around the saved centre.
  if (scale && widthPx && heightPx && *scale == s && *widthPx >= KMinStoredSize && *heightPx >= KMinStoredSize) {
    w = qMin(*widthPx, area.width());
    h = qMin(*heightPx, area.height());
  } else {
    w = qMin(MulDiv(*width, s, 100), area.width());
    h = qMin(MulDiv(*height, s, 100), area.height());
  }
  ABounds = PlaceInArea(centre, w, h, area);
  AMaximized = maximized;
  return true;
}

bool TAppFormState::WriteInteger(const QString& ASubKey, const QString& AName, int AValue) {
  return TPlatformSettings(ASubKey).WriteInteger(AName, AValue);
}

int TAppFormState::ReadInteger(const QString& ASubKey, const QString& AName, int ADefault) {
  return TPlatformSettings(ASubKey).ReadInteger(AName).value_or(ADefault);
}

bool TAppFormState::WriteString(const QString& ASubKey, const QString& AName, const QString& AValue) {
  return TPlatformSettings(ASubKey).WriteString(AName, AValue);
}

QString TAppFormState::ReadString(const QString& ASubKey, const QString& AName, const QString& ADefault) {
  return TPlatformSettings(ASubKey).ReadString(AName).value_or(ADefault);
}

namespace {
// The parent key and the last name of a subkey path.
std::pair<QString, QString> SplitKey(const QString& ASubKey) {
  QString key = ASubKey;
  while (key.endsWith(QLatin1Char('\\'))) key.chop(1);
  const int slash = key.lastIndexOf(QLatin1Char('\\'));
  return slash < 0 ? std::pair{QString(), key} : std::pair{key.left(slash), key.mid(slash + 1)};
}
}  // namespace

bool TAppFormState::KeyExists(const QString& ASubKey) {
  const auto [parent, name] = SplitKey(ASubKey);
  // An empty name never exists; names are compared ignoring case.
  if (name.isEmpty()) return false;
  return TPlatformSettings(parent).KeyNames().contains(name, Qt::CaseInsensitive);
}

void TAppFormState::DeleteKey(const QString& ASubKey) {
  const auto [parent, name] = SplitKey(ASubKey);
  if (!name.isEmpty()) TPlatformSettings(parent).DeleteValue(name);
}

TAppFormState::TMonitorQuery TAppFormState::SetMonitorQuery(TMonitorQuery AQuery) {
  // Returns the previous query, so a caller can put it back.
  return std::exchange(State().Monitors, std::move(AQuery));
}

std::vector<TAppMonitor> TAppFormState::Monitors() {
  return State().Monitors ? State().Monitors() : ScreenMonitors();
}

std::optional<TAppMonitor> TAppFormState::MonitorAt(const QPoint& APoint) {
  for (const TAppMonitor& monitor : Monitors())
    if (monitor.Bounds.contains(APoint)) return monitor;
  return std::nullopt;
}

std::optional<TAppMonitor> TAppFormState::MonitorNearest(const QRect& ARect) {
  std::optional<TAppMonitor> best;
  // Prefers the largest overlap, and a tie in a positive overlap keeps the earlier monitor. When
  // nothing overlaps, the monitor with the nearest centre wins, by squared distance in 64 bits.
  // The result is empty only when there are no monitors.
  long long bestArea = -1, bestDistance = 0;
  for (const TAppMonitor& monitor : Monitors()) {
    const QRect common = monitor.Bounds.intersected(ARect);
    const long long area = common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
    const QPoint d = monitor.Bounds.center() - ARect.center();
    const long long distance = static_cast<long long>(d.x()) * d.x() + static_cast<long long>(d.y()) * d.y();
    if (area > bestArea || (area == bestArea && area == 0 && distance < bestDistance)) {
      best = monitor;
      bestArea = area;
      bestDistance = distance;
    }
  }
  return best;
}

QRect TAppFormState::PlaceInArea(const QPoint& ACentre, int AWidth, int AHeight, const QRect& AArea) {
  const int right = AArea.left() + AArea.width(), bottom = AArea.top() + AArea.height();
  // Centres the rect on ACentre, then slides it inside the area; when the rect is larger than the
  // area, the left or top edge wins. Example: area 0 to 1000, width 400, centre 900 → left =
  // max(0, min(700, 600)) = 600.
  const int left = qMax(AArea.left(), qMin(ACentre.x() - AWidth / 2, right - AWidth));
  const int top = qMax(AArea.top(), qMin(ACentre.y() - AHeight / 2, bottom - AHeight));
  return QRect(left, top, AWidth, AHeight);
}

// ---------------------------------------------------------------------------------------------------------
// Automatic part

void TAppWindowState::Initialize() {
  TWindowStateState& state = State();
  // Calling it again changes nothing. The earlier OnFormScaled handler runs first, then the
  // restore.
  if (state.Initialized) return;
  state.Initialized = true;
  std::function<void(QWidget*)> previous = TAppScale::OnFormScaled;
  TAppScale::OnFormScaled = [previous](QWidget* AForm) {
    if (previous) previous(AForm);
    RestoreForm(AForm);
  };
}

void TAppWindowState::Finalize() { State().Initialized = false; }

bool TAppWindowState::Initialized() { return State().Initialized; }

bool TAppWindowState::Enabled() {
  // Also off when the application object is not a QGuiApplication, as in a console run.
  return State().Enabled && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void TAppWindowState::SetEnabled(bool AEnabled) { State().Enabled = AEnabled; }

bool TAppWindowState::IsEligible(const QWidget* AForm) {
  // A window owned by another (a dialog of the main window) is still a window of its own.
  if (!AForm || !AForm->isWindow() || TAppFormFit::IsMessageDialog(AForm) ||
      AForm->testAttribute(Qt::WA_DontShowOnScreen))
    return false;
  // Only plain windows and dialogs qualify. A window whose marker is Skipped is neither restored
  // nor saved.
  const Qt::WindowType type = AForm->windowType();
  if (type != Qt::Window && type != Qt::Dialog) return false;
  if (!TAppFormFit::IsSizable(AForm)) return false;
  const TAppWindowStateMarker* marker = TAppWindowStateMarker::Find(AForm);
  return !marker || !marker->Skipped;
}

void TAppWindowState::RestoreForm(QWidget* AForm) {
  if (!Enabled() || !IsEligible(AForm)) return;
  TAppWindowStateMarker* marker = TAppWindowStateMarker::Ensure(AForm);
  marker->Scale = FormScale(AForm);
  // Runs once per window: Restored blocks later calls, though Scale is refreshed each time.
  // Holding Ctrl+Shift skips both the saved placement and the splitters, yet the window still
  // counts as restored and is saved on hide.
  if (marker->Restored) return;
  marker->Restored = true;
  const TModifierQuery& query = State().Modifiers;
  const Qt::KeyboardModifiers keys = query ? query() : QGuiApplication::queryKeyboardModifiers();
  if ((keys & Qt::ControlModifier) && (keys & Qt::ShiftModifier)) return;
  const QString key = TAppFormState::PlacementKey(AForm);
  QRect bounds;
  bool maximized = false;
  if (!AForm->isMinimized() && TAppFormState::LoadPlacement(AForm, key, bounds, maximized)) {
    const QMargins frame = FrameMargins(AForm);
    const bool wasMaximized = AForm->isMaximized();
    // The window is un-maximised first, so resize and move act on its normal geometry; the saved
    // maximised state is applied afterwards.
    if (wasMaximized) AForm->setWindowState(AForm->windowState() & ~Qt::WindowMaximized);
    QSize minimum(0, 0);
    const bool hasLayout = TAppFormFit::MainLayout(AForm) != nullptr;
    if (hasLayout) minimum = TAppFormFit::MinWindowSize(AForm);
    const std::optional<TAppMonitor> monitor = TAppFormState::MonitorNearest(bounds);
    const QRect area = monitor ? monitor->WorkArea : bounds;
    // The width is at least the fitted minimum and at most the work area. The saved height is used
    // only for windows with no main layout or with elastic content; other windows keep their
    // current fitted height.
    const int width = qMin(qMax(minimum.width(), bounds.width()), area.width());
    const int height = !hasLayout || TAppFormFit::HasElasticContent(AForm)
                           ? qMin(qMax(minimum.height(), bounds.height()), area.height())
                           : AForm->frameGeometry().height();
    const QPoint centre(bounds.left() + bounds.width() / 2, bounds.top() + bounds.height() / 2);
    const QRect placed = TAppFormState::PlaceInArea(centre, width, height, area);
    // The frame is subtracted to get the client size, which is kept at least 1 × 1.
    AForm->resize(placed.size().shrunkBy(frame).expandedTo(QSize(1, 1)));
    AForm->move(placed.topLeft());
    if (maximized) AForm->setWindowState(AForm->windowState() | Qt::WindowMaximized);
  }
  RestoreSplitters(AForm, key);
}

void TAppWindowState::SaveForm(QWidget* AForm) {
  try {
    TAppWindowStateMarker* marker = TAppWindowStateMarker::Find(AForm);
    // Saves only windows that RestoreForm has taken up and that are not minimised; errors are
    // swallowed, so a hide never throws.
    if (!Enabled() || !marker || !marker->Restored || marker->Skipped || AForm->isMinimized() || !AForm->isWindow())
      return;
    const QString key = TAppFormState::PlacementKey(AForm);
    TAppFormState::SavePlacement(AForm, key);
    SaveSplitters(AForm, key);
    marker->Scale = FormScale(AForm);
  } catch (...) {
  }
}

void TAppWindowState::SaveSplitters(const QWidget* AForm, const QString& ASubKey) {
  std::vector<TSplitterHandle> handles;
  CollectSplitters(AForm, handles);
  const int s = FormScale(AForm);
  TPlatformSettings key(ASubKey);
  for (size_t n = 0; n < handles.size(); ++n) {
    int sized = 0, other = 0;
    if (!SizedPair(handles[n], AForm, sized, other)) continue;
    const int size = handles[n].Splitter->sizes().value(sized);
    // Stores the size of the non-stretching side in design units under the handle's position
    // number; a collapsed side stores 0, which restore ignores.
    key.WriteInteger(KSplitter.arg(n + 1), size <= 0 ? 0 : MulDiv(size, 100, s));
  }
}

void TAppWindowState::RestoreSplitters(QWidget* AForm, const QString& ASubKey) {
  std::vector<TSplitterHandle> handles;
  CollectSplitters(AForm, handles);
  if (handles.empty()) return;
  // The layout is activated first, so splitter sizes reflect the current window.
  if (QLayout* layout = AForm->layout()) layout->activate();
  const int s = FormScale(AForm);
  const TPlatformSettings key(ASubKey);
  for (size_t n = 0; n < handles.size(); ++n) {
    const int v = key.ReadInteger(KSplitter.arg(n + 1)).value_or(0);
    int sized = 0, other = 0;
    if (v <= 0 || !SizedPair(handles[n], AForm, sized, other)) continue;
    QSplitter* splitter = handles[n].Splitter;
    const Qt::Orientation o = splitter->orientation();
    const QWidget* otherItem = splitter->widget(other);
    const int m = qMax(Extent(otherItem->minimumSize(), o), Extent(otherItem->minimumSizeHint(), o));
    // The splitter's own extent: the other side keeps its minimum and the reserve whatever the window.
    int space = Extent(splitter->size(), o);
    for (int i = 1; i < splitter->count(); ++i) space -= splitter->handleWidth();
    // The size is capped so the other side keeps the larger of its minimum and minimum hint, plus
    // 60 design px. At 100 %, with an 800 px splitter, one 5 px handle and an other-side minimum
    // of 200, space is 795 and the cap is 535, so a saved 600 becomes 535.
    const int size = qMin(MulDiv(v, s, 100), space - qMax(0, m) - MulDiv(KSplitterReserve, s, 100));
    if (size <= 0) continue;
    QList<int> sizes = splitter->sizes();
    // rest is the space left to the pair after the other widgets' current sizes; the other side
    // takes whatever the sized side leaves.
    int rest = space;
    for (int i = 0; i < sizes.size(); ++i)
      if (i != sized && i != other) rest -= sizes[i];
    sizes[sized] = size;
    sizes[other] = qMax(0, rest - size);
    splitter->setSizes(sizes);
  }
}

TAppWindowState::TModifierQuery TAppWindowState::SetModifierQuery(TModifierQuery AQuery) {
  return std::exchange(State().Modifiers, std::move(AQuery));
}
