/*
 * Manages the program's non-modal windows by key. A registry maps each key to its window, and each
 * window carries a TAppMdiLink child that registers it, closes it on modal-result buttons, frees
 * tied objects and unregisters it when destroyed. When the main window is a QMainWindow,
 * Initialize gives it a QTabWidget and a TAppMdiHostLink, and Open then docks new windows as tabs;
 * otherwise they go to ShowHandler or run on their own. Undock turns a tab into a window of its
 * own on another monitor, and Dock puts it back, switching header and footer each way. The manager
 * and both link classes share one function-local static state.
 */
#include "ui/uAppMdi.h"

#include "common/uException.h"
#include "ui/uAppCodeForm.h"
#include "ui/uAppFont.h"
#include "ui/uAppIcons.h"
#include "ui/uAppLabel.h"
#include "ui/uAppLayout.h"
#include "ui/uAppMainForm.h"
#include "ui/uAppModal.h"
#include "ui/uAppStatusBar.h"
#include "ui/uAppTheme.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <utility>

namespace {

// Modal result that PrepareTab treats like mrCancel when it hides buttons in a tab.
constexpr int KModalClose = 8;

// One registry row: the key a window was opened under, and that window; Attach keeps at most one
// row per key.
struct TEntry {
  QString Key;
  QWidget* Form;
};

// Main, Tabs and Host are QPointers, so they read null once their objects are destroyed.
// CloseAllCount counts only CloseAll calls that closed every window, and Monitors, when set,
// replaces the live screen query used by Undock.
struct TMdiState {
  std::vector<TEntry> Registry;
  QPointer<QWidget> Main;
  QPointer<QTabWidget> Tabs;
  QPointer<TAppMdiHostLink> Host;
  int CloseAllCount = 0;
  TAppMdi::TMonitorQuery Monitors;
};

TMdiState& State() {
  static TMdiState state;
  return state;
}

// A copy is needed because closing or deleting a window erases its own registry row, which would
// break iteration over the registry itself.
std::vector<QString> Keys() {
  std::vector<QString> keys;
  for (const TEntry& entry : State().Registry) keys.push_back(entry.Key);
  return keys;
}

// Docked means currently a page of the tab widget; this is false while the tabs are missing or
// destroyed.
bool IsDockedPage(const QWidget* AForm) {
  const QTabWidget* tabs = State().Tabs;
  return tabs && AForm && tabs->indexOf(const_cast<QWidget*>(AForm)) >= 0;
}

int ModalResultOf(const QAbstractButton* AButton) { return AButton->property(TAppMdi::ModalResultProperty).toInt(); }

// Buttons marked with this property keep their own click handling: they are neither hidden in a
// tab nor wired to close the window.
bool HasOwnClick(const QAbstractButton* AButton) { return AButton->property(TAppMdi::OwnClickProperty).toBool(); }

// Only buttons in the form's own window count, so controls of a separate window parented to the
// form are left out.
std::vector<QAbstractButton*> ButtonsOf(const QWidget* AForm) {
  std::vector<QAbstractButton*> buttons;
  for (QAbstractButton* button : AForm->findChildren<QAbstractButton*>())
    if (button->window() == AForm->window()) buttons.push_back(button);
  return buttons;
}

// The live screen list, used when no monitor query was set.
std::vector<TAppMdiMonitor> ScreenMonitors() {
  std::vector<TAppMdiMonitor> monitors;
  for (const QScreen* screen : QGuiApplication::screens())
    monitors.push_back({screen->geometry(), screen->availableGeometry(), screen == QGuiApplication::primaryScreen()});
  return monitors;
}

// The monitor showing the centre of the main window; the primary one without a main window.
int MainMonitor(const std::vector<TAppMdiMonitor>& AMonitors) {
  // The frame geometry includes the window frame; a centre that lies on no monitor falls through
  // to the primary search.
  if (const QWidget* main = State().Main) {
    const QPoint centre = main->frameGeometry().center();
    for (size_t i = 0; i < AMonitors.size(); ++i)
      if (AMonitors[i].Bounds.contains(centre)) return static_cast<int>(i);
  }
  for (size_t i = 0; i < AMonitors.size(); ++i)
    if (AMonitors[i].Primary) return static_cast<int>(i);
  // Also 0 for an empty list, which UndockBounds handles by itself.
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Manager

void TAppMdi::Initialize(QWidget* AMainForm) {
  // Tabs and host are reset first, so a main form that is not a QMainWindow leaves the manager
  // untabbed with no stale tabs.
  TMdiState& state = State();
  state.Main = AMainForm;
  state.Tabs = nullptr;
  state.Host = nullptr;
  auto* main = qobject_cast<QMainWindow*>(AMainForm);
  if (!main) return;
  auto* tabs = new QTabWidget;
  tabs->setObjectName(QStringLiteral("tabMdi"));
  tabs->setTabsClosable(true);
  tabs->setMovable(true);
  tabs->tabBar()->setUsesScrollButtons(true);
  // The host link comes before the tabs among the main window's children, so it dies first and the pages
  // freed with the tabs reach no link of a main window half destroyed.
  auto* host = new TAppMdiHostLink(main, tabs);
  tabs->setParent(main);
  // An existing central widget is kept; the tabs are then only parented to the main window.
  if (!main->centralWidget()) main->setCentralWidget(tabs);
  state.Tabs = tabs;
  state.Host = host;
  // Status changes reach the host link only while it lives, since the state's QPointer turns null
  // with it.
  AppCodeFormStatusHook = [](TAppCodeForm* AForm) {
    if (TAppMdiHostLink* link = State().Host) link->StatusChanged(AForm);
  };
}

void TAppMdi::Finalize() {
  // The hook is cleared first so code forms stop calling into the host link; the registry itself
  // is left as it is.
  AppCodeFormStatusHook = nullptr;
  TMdiState& state = State();
  state.Main = nullptr;
  state.Tabs = nullptr;
  state.Host = nullptr;
}

bool TAppMdi::IsTabbed() {
  const TMdiState& state = State();
  // All four must hold, so windows opened before start-up sets the main form through TAppMainForm
  // open untabbed.
  return state.Main && state.Tabs && qobject_cast<QMainWindow*>(state.Main) && TAppMainForm::Get() == state.Main;
}

QWidget* TAppMdi::MainForm() { return State().Main; }

QTabWidget* TAppMdi::Tabs() { return State().Tabs; }

TAppMdiHostLink* TAppMdi::HostLink() { return State().Host; }

QWidget* TAppMdi::Find(const QString& AKey) {
  for (const TEntry& entry : State().Registry)
    if (entry.Key == AKey) return entry.Form;
  return nullptr;
}

// An empty string means not registered, which IsUndocked relies on.
QString TAppMdi::KeyOf(const QWidget* AForm) {
  for (const TEntry& entry : State().Registry)
    if (entry.Form == AForm) return entry.Key;
  return QString();
}

QWidget* TAppMdi::Open(const QString& AKey, const TFactory& AFactory) {
  // An existing key only brings its window forward and reports OnOpened again; the factory is not
  // called.
  if (QWidget* form = Find(AKey)) {
    BringToFront(form);
    if (OnOpened) OnOpened(AKey, form);
    return form;
  }
  // A missing factory or a null result opens nothing and returns null.
  QWidget* form = AFactory ? AFactory() : nullptr;
  if (!form) return nullptr;
  if (IsTabbed()) {
    try {
      PrepareTab(form, AKey);
    } catch (...) {
      // A failed docking deletes the new form before rethrowing, so no orphan window is left
      // behind.
      delete form;
      throw;
    }
  } else if (!ShowHandler) {
    // Without tabs and without a show handler, a dialog runs modally and unique_ptr deletes it on
    // return, while any other form is released to delete itself on close and shown
    // application-modal. Neither is registered, and null is returned.
    std::unique_ptr<QWidget> owned(form);
    if (auto* dialog = qobject_cast<QDialog*>(form)) {
      TAppModal::Execute(*dialog);
    } else {
      owned.release();
      form->setAttribute(Qt::WA_DeleteOnClose);
      form->setWindowModality(Qt::ApplicationModal);
      form->show();
    }
    return nullptr;
  } else {
    // The form is registered under its key before the handler shows it.
    TAppMdiLink::Find(form)->Attach(AKey);
    ShowHandler(form);
  }
  if (OnOpened) OnOpened(AKey, form);
  return form;
}

void TAppMdi::PrepareTab(QWidget* AForm, const QString& AKey) {
  // A tab is closed by its own close button: the window's Cancel and Close buttons would repeat it.
  for (QAbstractButton* button : ButtonsOf(AForm)) {
    const int result = ModalResultOf(button);
    // Buttons with their own click handling, or whose result is neither mrCancel nor KModalClose,
    // stay visible.
    if (HasOwnClick(button) || (result != mrCancel && result != KModalClose)) continue;
    // A button inside a layout item is hidden through that item so the layout closes its gap.
    if (TAppLayoutItem* item = TAppLayoutItem::Of(button))
      item->SetLayoutVisible(false);
    else
      button->hide();
  }
  // Attach comes before the page is added, so the form is registered and its remaining result
  // buttons already close it.
  TAppMdiLink::Find(AForm)->Attach(AKey);
  // A layout element named liLogo is hidden when present; a code form without one instead loses
  // every header item that shows an SVG image or a label with a pixmap.
  if (auto* logo = AForm->findChild<TAppLayoutElement*>(QStringLiteral("liLogo"))) {
    logo->SetLayoutVisible(false);
  } else if (auto* form = qobject_cast<TAppCodeForm*>(AForm)) {
    for (TAppLayoutItem* item : form->Header()->Items())
      if (qobject_cast<TAppSvgImage*>(item->Control()) ||
          (qobject_cast<QLabel*>(item->Control()) && !static_cast<QLabel*>(item->Control())->pixmap().isNull()))
        item->SetLayoutVisible(false);
  }
  ShowHeader(AForm, false);
  PutIntoTab(AForm);
  // Fires once more after the page is added; Attach already fired it while the form was still off
  // the tabs.
  Changed();
}

// Header hidden and the footer compact in a tab; the other way round in a window of its own.
void TAppMdi::ShowHeader(QWidget* AForm, bool AShow) {
  auto* form = qobject_cast<TAppCodeForm*>(AForm);
  // Code forms give their header directly, other forms are searched for an element named
  // grpHeader; only code forms get their footer compacted.
  TAppLayoutElement* header = form ? form->Header() : AForm->findChild<TAppLayoutElement*>(QStringLiteral("grpHeader"));
  if (header && header->LayoutVisible() != AShow) header->SetLayoutVisible(AShow);
  if (form) form->CompactFooter(!AShow);
}

void TAppMdi::PutIntoTab(QWidget* AForm) {
  TAppMdiLink* link = TAppMdiLink::Find(AForm);
  // Only a form that is still a window has a window state to keep: its flags the first time, its
  // size on every docking, so Undock can restore both.
  if (AForm->isWindow()) {
    if (!link->FHasWindowState) link->FWindowFlags = AForm->windowFlags();
    link->FHasWindowState = true;
    link->FWindowSize = AForm->size();
  }
  // The least size fitted for a window of its own does not bind a tab, which is as wide as the main
  // window: the content wraps or scrolls there instead of reaching past it.
  AForm->setMinimumSize(0, 0);
  QTabWidget* tabs = State().Tabs;
  // Adding the page reparents the form into the tab widget; the event filter keeps the tab text in
  // step with the title.
  tabs->addTab(AForm, AForm->windowTitle());
  tabs->setCurrentWidget(AForm);
  AForm->show();
}

void TAppMdi::BringToFront(QWidget* AForm) {
  // A docked page is brought forward by selecting its tab; a window of its own is restored from
  // minimised, raised and activated.
  if (IsDockedPage(AForm)) {
    State().Tabs->setCurrentWidget(AForm);
    return;
  }
  if (AForm->isMinimized()) AForm->showNormal();
  AForm->show();
  AForm->raise();
  AForm->activateWindow();
}

void TAppMdi::Changed() {
  if (OnChanged) OnChanged();
}

void TAppMdi::CheckForm(const QWidget* AForm) {
  if (!AForm) throw EArgumentNilException(QStringLiteral("Obiekt można powiązać tylko z utworzonym oknem."));
}

void TAppMdi::TieObject(QWidget* AForm, const void* AObject, std::function<void()> AFree) {
  CheckForm(AForm);
  // The free function runs when the window's link is destroyed; tying the same object twice keeps
  // its first free function.
  TAppMdiLink::Find(AForm)->Add(AObject, std::move(AFree));
}

void TAppMdi::AddObject(QWidget* AForm, QObject* AObject) {
  CheckForm(AForm);
  if (!AObject) return;
  // Held through a QPointer, so an object already deleted elsewhere turns the free into a delete
  // of null.
  TieObject(AForm, AObject, [object = QPointer<QObject>(AObject)] { delete object.data(); });
}

int TAppMdi::WindowCount() {
  const std::vector<TEntry>& registry = State().Registry;
  if (!IsTabbed()) return static_cast<int>(registry.size());
  // Tabbed, only docked pages count: three registered windows with one undocked give 2.
  return static_cast<int>(std::count_if(registry.begin(), registry.end(),
                                        [](const TEntry& AEntry) { return IsDockedPage(AEntry.Form); }));
}

bool TAppMdi::CloseAll() {
  bool all = true;
  for (const QString& key : Keys()) {
    QPointer<QWidget> form = Find(key);
    if (!form) continue;
    // An accepted close is followed at once by delete, so the window is freed before CloseAll
    // returns; a refused close keeps the window and spoils the result.
    if (form->close()) {
      delete form.data();
    } else {
      all = false;
    }
  }
  // Counted only when no window refused.
  if (all) ++State().CloseAllCount;
  return all;
}

int TAppMdi::CloseAllCount() { return State().CloseAllCount; }

void TAppMdi::FreeAll() {
  // Deletes without asking, so no window can refuse; each deletion removes its own registry row
  // through its link.
  for (const QString& key : Keys()) delete Find(key);
}

bool TAppMdi::Undock(QWidget* AForm) {
  if (!IsTabbed() || !IsDockedPage(AForm)) return false;
  TAppMdiLink* link = TAppMdiLink::Find(AForm);
  QTabWidget* tabs = State().Tabs;
  tabs->removeTab(tabs->indexOf(AForm));
  Qt::WindowFlags flags = link->FWindowFlags;
  // Qt::Window is added when the saved flags lack it, so the form always leaves the tabs as a
  // window.
  if (!(flags & Qt::Window)) flags |= Qt::Window;
  // Still owned by the main window, so it is freed with it.
  AForm->setParent(State().Main, flags);
  // The size saved at the last docking is restored; an invalid one leaves the current size.
  if (link->FWindowSize.isValid()) AForm->resize(link->FWindowSize);
  link->Undocked();
  ShowHeader(AForm, true);
  link->ShowDockButton(true);
  // Shown with its final content first: the window is fitted at its showing, then placed.
  AForm->showNormal();
  const std::vector<TAppMdiMonitor> monitors = State().Monitors ? State().Monitors() : ScreenMonitors();
  AForm->setGeometry(UndockBounds(AForm->size(), monitors, MainMonitor(monitors)));
  AForm->raise();
  AForm->activateWindow();
  Changed();
  return true;
}

void TAppMdi::UndockActive() {
  if (QTabWidget* tabs = State().Tabs; tabs && tabs->currentWidget()) Undock(tabs->currentWidget());
}

bool TAppMdi::IsUndocked(const QWidget* AForm) {
  // Registered while the main form is tabbed, yet not a page.
  return IsTabbed() && AForm && !KeyOf(AForm).isEmpty() && !IsDockedPage(AForm);
}

void TAppMdi::Dock(QWidget* AForm) {
  // Windows that are docked or unregistered are left alone.
  if (!IsUndocked(AForm)) return;
  TAppMdiLink* link = TAppMdiLink::Find(AForm);
  link->ShowDockButton(false);
  ShowHeader(AForm, false);
  PutIntoTab(AForm);
  Changed();
}

// Example with one monitor whose work area is 1920x1040 at the origin: an 800x600 window goes to
// 560+UndockOffset, 220+UndockOffset. With a second monitor of other bounds it goes there, centred
// and unshifted; a window larger than the work area is cut down to it.
QRect TAppMdi::UndockBounds(const QSize& ASize, const std::vector<TAppMdiMonitor>& AMonitors, int AMainMonitor) {
  if (AMonitors.empty()) return QRect(QPoint(0, 0), ASize);
  // An out-of-range index is clamped, so 5 with two monitors gives 1.
  const int main = qBound(0, AMainMonitor, static_cast<int>(AMonitors.size()) - 1);
  int target = main;
  // The first monitor other than the main one whose bounds differ from it is taken; monitors with
  // the main one's bounds are skipped.
  for (size_t i = 0; i < AMonitors.size(); ++i)
    if (static_cast<int>(i) != main && AMonitors[i].Bounds != AMonitors[main].Bounds) {
      target = static_cast<int>(i);
      break;
    }
  const QRect area = AMonitors[target].WorkArea;
  const int width = qMin(ASize.width(), area.width()), height = qMin(ASize.height(), area.height());
  const int shift = target == main ? UndockOffset : 0;
  return QRect(area.left() + (area.width() - width) / 2 + shift, area.top() + (area.height() - height) / 2 + shift,
               width, height);
}

TAppMdi::TMonitorQuery TAppMdi::SetMonitorQuery(TMonitorQuery AQuery) {
  // Returns the previous query so a caller can restore it; an empty query falls back to the live
  // screens.
  return std::exchange(State().Monitors, std::move(AQuery));
}

QString TAppMdi::TabHint(const QWidget* AForm) {
  if (!AForm) return QString();
  QString title, subtitle;
  if (const auto* form = qobject_cast<const TAppCodeForm*>(AForm)) {
    title = form->TitleText()->text();
    subtitle = form->SubtitleText()->text();
  } else {
    if (const auto* label = AForm->findChild<QLabel*>(QStringLiteral("lblTitle"))) title = label->text();
    if (const auto* label = AForm->findChild<QLabel*>(QStringLiteral("lblSubtitle"))) subtitle = label->text();
  }
  // Title and subtitle are joined with a dash when both are set, else whichever is set: title
  // Orders with subtitle Open gives Orders - Open.
  if (subtitle.isEmpty()) return title;
  return title.isEmpty() ? subtitle : title + QStringLiteral(" - ") + subtitle;
}

TStatusBarPanel* TAppMdi::StatusPanel() {
  const TAppMdiHostLink* host = State().Host;
  return host ? host->StatusPanel() : nullptr;
}

TAppLabel* TAppMdi::StatusPanelLabel() {
  const TAppMdiHostLink* host = State().Host;
  // Null until the host link has made its panel, which happens on its first status update.
  return host && host->StatusPanel() ? host->StatusLabel() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Link of a managed window

TAppMdiLink::TAppMdiLink(QWidget* AForm) : QObject(AForm), FForm(AForm) {
  // The form is the parent, so the link dies with the form.
  setObjectName(QStringLiteral("AppMdiLink"));
  AForm->installEventFilter(this);
}

TAppMdiLink* TAppMdiLink::Existing(const QWidget* AForm) {
  // Only a direct child counts, so the link of a nested window is not taken for this form's.
  return AForm ? AForm->findChild<TAppMdiLink*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TAppMdiLink* TAppMdiLink::Find(QWidget* AForm) {
  if (TAppMdiLink* link = Existing(AForm)) return link;
  // Created on first use; each later Find for the same form returns this one.
  return new TAppMdiLink(AForm);
}

TAppMdiLink::~TAppMdiLink() {
  // The window is being destroyed: only its address is used here.
  if (FRegistered) {
    std::vector<TEntry>& registry = State().Registry;
    // Key and window must both match: when the key was later attached to another window, the row
    // belongs to that one and stays.
    const auto it = std::find_if(registry.begin(), registry.end(),
                                 [this](const TEntry& AEntry) { return AEntry.Key == FKey && AEntry.Form == FForm; });
    if (it != registry.end()) {
      registry.erase(it);
      try {
        TAppMdi::Changed();
      } catch (const std::exception& AError) {
        // Exceptions are logged rather than let out of the destructor.
        qWarning("Window manager: change handler failed while a window closed: %s", AError.what());
      }
    }
  }
  // Tied objects are freed last in, first out; each free function is moved out and its row popped
  // before it runs.
  while (!FObjects.empty()) {
    const std::function<void()> free = std::move(FObjects.back().Free);
    FObjects.pop_back();
    if (free) free();
  }
}

void TAppMdiLink::Add(const void* AObject, std::function<void()> AFree) {
  if (!AObject) return;
  if (std::any_of(FObjects.begin(), FObjects.end(), [AObject](const TTied& ATied) { return ATied.Object == AObject; }))
    return;
  FObjects.push_back({AObject, std::move(AFree)});
}

void TAppMdiLink::Attach(const QString& AKey) {
  FKey = AKey;
  // Closed means freed, unless the window refuses to close.
  FForm->setAttribute(Qt::WA_DeleteOnClose);
  // A window that is not modal does not close by a modal result: such buttons close it.
  for (QAbstractButton* button : ButtonsOf(FForm)) {
    // Buttons without a modal result, or with their own click, are skipped; every other closes the
    // form if it is still alive and visible.
    if (ModalResultOf(button) == mrNone || HasOwnClick(button)) continue;
    connect(button, &QAbstractButton::clicked, this, [form = QPointer<QWidget>(FForm)] {
      if (form && form->isVisible()) form->close();
    });
  }
  std::vector<TEntry>& registry = State().Registry;
  const auto it = std::find_if(registry.begin(), registry.end(), [&AKey](const TEntry& AEntry) { return AEntry.Key == AKey; });
  // A key already present gets this window in place of its previous one.
  if (it != registry.end())
    it->Form = FForm;
  else
    registry.push_back({AKey, FForm});
  // From now on the destructor removes the row again.
  FRegistered = true;
  TAppMdi::Changed();
}

void TAppMdiLink::Undocked() {
  // The action is added once; later undocks reuse it.
  if (FDockAction) return;
  auto* separator = new QAction(FForm);
  separator->setSeparator(true);
  FDockAction = new QAction(QStringLiteral("Przypnij do okna głównego"), FForm);
  FDockAction->setObjectName(QStringLiteral("actMdiDock"));
  connect(FDockAction, &QAction::triggered, this, [this] { SystemCommand(TAppMdi::DockCommand); });
  FForm->addAction(separator);
  FForm->addAction(FDockAction);
  // The window's own menu: a right click on the window where no control has a menu of its own.
  if (FForm->contextMenuPolicy() == Qt::DefaultContextMenu) FForm->setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool TAppMdiLink::SystemCommand(int ACommand) {
  // The low four bits are masked off before the comparison with DockCommand.
  if ((ACommand & 0xFFF0) != TAppMdi::DockCommand) return false;
  QueueDock();
  return true;
}

void TAppMdiLink::QueueDock() {
  // Deferred to the event loop, so Dock reparents the form only after the click or trigger that
  // asked has returned.
  QMetaObject::invokeMethod(
      this, [this] { TAppMdi::Dock(FForm); }, Qt::QueuedConnection);
}

bool TAppMdiLink::ShowDockButton(bool AVisible) {
  // Hiding a button that was never made returns false. The footer is a group named grpFooter, else
  // a code form's Footer; a form with neither gets no button.
  if (!FDockButton) {
    if (!AVisible) return false;
    auto* form = qobject_cast<TAppCodeForm*>(FForm);
    TAppLayoutGroup* footer = FForm->findChild<TAppLayoutGroup*>(QStringLiteral("grpFooter"));
    if (!footer && form) footer = form->Footer();
    if (!footer) return false;
    const QString caption = QStringLiteral("Przypnij do okna głównego");
    FDockButton = new QPushButton(caption);
    FDockButton->setObjectName(QStringLiteral("btnMdiDock"));
    FDockButton->setToolTip(QStringLiteral("Przypnij okno z powrotem jako zakładkę okna głównego"));
    FDockButton->setAutoDefault(false);
    TAppIcons::LoadGlyph(FDockButton, aiDock, 16);
    // Fixed to the caption's width plus font-scaled room, and a fixed height.
    FDockButton->setFixedSize(FForm->fontMetrics().horizontalAdvance(caption) + TAppFont::Px(FForm, 56),
                              TAppFont::Px(FForm, 32));
    connect(FDockButton, &QPushButton::clicked, this, &TAppMdiLink::QueueDock);
    TAppLayoutItem* item = footer->AddItem(FDockButton);
    item->SetAlignHorz(ahRight);
    item->SetAlignVert(avCenter);
  }
  // Through the layout item, so the footer closes the gap when it is hidden.
  TAppLayoutItem::Of(FDockButton)->SetLayoutVisible(AVisible);
  return true;
}

bool TAppMdiLink::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == FForm) {
    if (AEvent->type() == QEvent::WindowTitleChange && IsDockedPage(FForm)) {
      State().Tabs->setTabText(State().Tabs->indexOf(FForm), FForm->windowTitle());
    } else if (AEvent->type() == QEvent::KeyPress && IsDockedPage(FForm)) {
      // A tab closes by its close button, never by a stray Esc that a dialog takes for cancel.
      const auto* key = static_cast<QKeyEvent*>(AEvent);
      // Only a plain Esc on a docked dialog is swallowed; other keys, and Esc with modifiers, pass
      // on.
      if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && qobject_cast<QDialog*>(FForm)) return true;
    }
  }
  return QObject::eventFilter(AObject, AEvent);
}

// ---------------------------------------------------------------------------------------------------------
// Link of the main window

TAppMdiHostLink::TAppMdiHostLink(QWidget* AMainForm, QTabWidget* ATabs)
    : QObject(AMainForm), FMainForm(AMainForm), FTabs(ATabs) {
  setObjectName(QStringLiteral("AppMdiHostLink"));
  // The corner panel holds the undock button and those added by AddHeaderButton in one gapless
  // row.
  FHeaderButtons = new QWidget(ATabs);
  FHeaderButtons->setObjectName(QStringLiteral("pnlMdiHeaderButtons"));
  auto* row = new QHBoxLayout(FHeaderButtons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  FUndockButton = new QToolButton(FHeaderButtons);
  FUndockButton->setObjectName(QStringLiteral("btnMdiUndock"));
  FUndockButton->setAutoRaise(true);
  FUndockButton->setToolTip(QStringLiteral("Odepnij okno - pokaż je poza oknem głównym, np. na innym ekranie "
                                           "(powrót: menu okna, „Przypnij do okna głównego”)"));
  TAppIcons::LoadGlyph(FUndockButton, aiUndock, 16);
  row->addWidget(FUndockButton);
  ATabs->setCornerWidget(FHeaderButtons, Qt::TopRightCorner);
  connect(FUndockButton, &QToolButton::clicked, this, &TAppMdiHostLink::UndockClick);
  connect(ATabs, &QTabWidget::currentChanged, this, &TAppMdiHostLink::PageChanged);
  connect(ATabs, &QTabWidget::tabCloseRequested, this, &TAppMdiHostLink::CloseTab);
  // The filter on the tab bar adds tab tooltips and middle-click closing.
  ATabs->tabBar()->installEventFilter(this);
}

void TAppMdiHostLink::UndockClick() { TAppMdi::UndockActive(); }

void TAppMdiHostLink::AddHeaderButton(QToolButton* AButton, int AIndex) {
  if (!AButton) return;
  auto* row = static_cast<QHBoxLayout*>(FHeaderButtons->layout());
  AButton->setParent(FHeaderButtons);
  // An index below zero or past the end appends: with two buttons, index 5 places the new one
  // third.
  row->insertWidget(AIndex < 0 || AIndex > row->count() ? row->count() : AIndex, AButton);
  AButton->show();
}

TAppMdiHostLink::TPageChangedHandler TAppMdiHostLink::SetPageChangedHandler(TPageChangedHandler AHandler) {
  return std::exchange(FPageChanged, std::move(AHandler));
}

void TAppMdiHostLink::PageChanged() {
  ShowActiveStatus();
  // The handler runs after the status panel is updated.
  if (FPageChanged) FPageChanged();
}

void TAppMdiHostLink::StatusChanged(TAppCodeForm* AForm) {
  // Only the current tab updates the panel; other tabs show their status when selected.
  if (AForm && FTabs->currentWidget() == AForm) ShowActiveStatus();
}

void TAppMdiHostLink::ShowActiveStatus() {
  // The panel is made on the first update, in the main window's status bar; without a status bar
  // nothing is shown.
  if (!FStatusPanel) {
    auto* bar = FMainForm->findChild<TStatusBarControl*>();
    if (!bar) return;
    FStatusPanel = bar->AddPanel(psContainer);
    TAppStatusBar::InitPanel(FStatusPanel);
    FStatusLabel = new TAppLabel;
    FStatusLabel->setObjectName(QStringLiteral("lblMdiStatus"));
    FStatusLabel->SetElideMode(Qt::ElideRight);
    FStatusPanel->SetControl(FStatusLabel);
  }
  QString text;
  bool error = false;
  // No current tab, or one that is not a code form, shows empty text in the normal colour.
  if (auto* form = qobject_cast<TAppCodeForm*>(FTabs->currentWidget())) {
    text = form->StatusText();
    error = form->StatusIsError();
  }
  FStatusPanel->SetText(text);
  FStatusLabel->SetText(text);
  FStatusLabel->setToolTip(text);
  // The palette starts from the parent's, so an earlier error colour is dropped once the status is
  // no longer an error.
  QPalette palette = FStatusLabel->parentWidget() ? FStatusLabel->parentWidget()->palette() : QPalette();
  if (error) palette.setColor(QPalette::WindowText, TAppTheme::ErrorColor());
  FStatusLabel->setPalette(palette);
}

void TAppMdiHostLink::CloseTab(int AIndex) {
  QPointer<QWidget> form = FTabs->widget(AIndex);
  // The form may refuse; the second QPointer check skips the delete when closing already destroyed
  // it.
  if (form && form->close() && form) delete form.data();
}

bool TAppMdiHostLink::eventFilter(QObject* AObject, QEvent* AEvent) {
  QTabBar* bar = FTabs->tabBar();
  if (AObject != bar) return QObject::eventFilter(AObject, AEvent);
  if (AEvent->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(AEvent);
    // Over no tab, or a tab without a hint, the event falls through to default handling.
    const QString hint = TAppMdi::TabHint(FTabs->widget(bar->tabAt(help->pos())));
    if (!hint.isEmpty()) {
      QToolTip::showText(help->globalPos(), hint, bar);
      return true;
    }
  } else if (AEvent->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(AEvent);
    if (mouse->button() == Qt::MiddleButton) {
      // A middle-button release over a tab closes it as its close button would; elsewhere the
      // event passes on.
      if (const int index = bar->tabAt(mouse->position().toPoint()); index >= 0) {
        CloseTab(index);
        return true;
      }
    }
  }
  return QObject::eventFilter(AObject, AEvent);
}
