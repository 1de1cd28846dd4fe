/*
 * Remembers, for each logged-in user, which ribbon commands opened the windows the user pinned,
 * and reopens those windows after login by clicking the same commands again. A ribbon click is
 * recorded as pending in one shared state. TAppMdi's OnOpened hook then ties the window opened
 * during that click to the item's path, or to an empty path when a modal dialog began meanwhile. A
 * queued click end clears a pending click that opened nothing. Pins are kept as lines in the user
 * settings under the root, and aliases map former item paths to current ones. Initialize chains
 * hooks ahead of the previous ribbon click and tab page handlers, and the pin button in the tab
 * header shows and toggles the active tab's pin; Finalize or the link's destruction gives the
 * handlers back.
 */
#include "ui/uAppMdiPins.h"

#include "ui/uAppDialog.h"
#include "ui/uAppIcons.h"
#include "ui/uAppMdi.h"
#include "ui/uAppModal.h"
#include "ui/uAppRibbon.h"
#include "ui/uAppUserSettings.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QTabWidget>
#include <QToolButton>

namespace {

const QString KPinsName = QStringLiteral("Przypiete okna");
const QString KPinTitle = QStringLiteral("Pinezka");
const QString KHintPinned = QStringLiteral(
    "Okno przypięte pinezką - otwiera się samo po zalogowaniu do programu. Kliknij, żeby je odpiąć.");
const QString KHintPin = QStringLiteral(
    "Przypnij okno pinezką - otworzy się samo po zalogowaniu do programu (dla zalogowanego użytkownika).");
// Bounds alias chains, so a cycle such as a->b->a stops after ten lookups instead of looping.
constexpr int KMaxAliasSteps = 10;
// Bounds the recursion through submenu items in ItemCanRun.
constexpr int KMaxItemDepth = 5;

// Shared by every function here; the QPointer members read as null once their objects are
// destroyed elsewhere.
struct TPinsState {
  QString Root;
  QPointer<TAppBarManager> BarManager;
  QPointer<TAppMdiPinsLink> Link;
  QPointer<TAppMdiHostLink> Host;
  QPointer<QToolButton> PinButton;
  int ShownPinned = -1;  // what the pin button shows: -1 nothing yet, else 0 or 1
  QString User;
  QStringList Pins;
  QHash<QString, QString> Opened;   // window key -> ribbon path; empty: opened after a question
  QHash<QString, QString> Aliases;  // former path -> current path
  // The clicked ribbon item whose window is not matched yet, the modal level at the click, and
  // whether a modal began since.
  QPointer<TAppBarItem> PendingItem;
  int PendingModalLevel = 0;
  bool PendingModal = false;
  // Sequence number of the latest queued click end; older queued ends compare unequal and do
  // nothing.
  int ClickEndNumber = 0;
  // Set by WindowOpened so ReopenPinned can tell which window each command click opened.
  QPointer<QWidget> ClickWindow;
  // The user and CloseAll count of the last reopen, so SetUser reopens once per login round.
  QString LastReopenUser;
  int LastReopenCount = 0;
  // While above zero, UpdatePinButton leaves the button as it is.
  int Suspended = 0;
};

TPinsState& State() {
  static TPinsState state;
  return state;
}

// Characters up to the space cut at both ends (the carriage returns of CR LF among them).
QString TrimControls(const QString& AText) {
  // Example: "  Bar|Item\r" gives "Bar|Item".
  qsizetype first = 0;
  qsizetype last = AText.size();
  while (first < last && AText.at(first).unicode() <= 32) ++first;
  while (last > first && AText.at(last - 1).unicode() <= 32) --last;
  return AText.mid(first, last - first);
}

// None without tabs or without an open tab, so the pin logic then sees no window.
QWidget* ActiveWindow() {
  const QTabWidget* tabs = TAppMdi::Tabs();
  return tabs ? tabs->currentWidget() : nullptr;
}

// The handlers the link installs, told apart from any other by their type.
struct TPinsClickHandler {
  TAppMdiPinsLink* Link;
  void operator()(TAppBarItem* AItem) const { Link->ItemClicked(AItem); }
};

struct TPinsPageHandler {
  TAppMdiPinsLink* Link;
  void operator()() const { Link->PageChanged(); }
};

// The suspension of the pin button for a scope.
class TSuspension {
public:
  // A count rather than a flag, so nested suspensions end only when the outermost scope ends.
  TSuspension() { ++State().Suspended; }
  ~TSuspension() { --State().Suspended; }
  TSuspension(const TSuspension&) = delete;
  TSuspension& operator=(const TSuspension&) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Link

TAppMdiPinsLink::TAppMdiPinsLink(QObject* AOwner) : QObject(AOwner) {
  setObjectName(QStringLiteral("AppMdiPinsLink"));
  // Modal begin marks a pending click as answered by a question; modal end queues a new click end.
  TAppModal::ModalBeginListeners().Add(this, &TAppMdiPinsLink::ModalBegin);
  TAppModal::ModalEndListeners().Add(this, &TAppMdiPinsLink::ModalEnd);
}

// Lets TAppMdiPins uninstall and clear its pointers when this is still the current link, e.g. when
// its owner is destroyed.
TAppMdiPinsLink::~TAppMdiPinsLink() {
  TAppModal::ModalBeginListeners().Remove(this, &TAppMdiPinsLink::ModalBegin);
  TAppModal::ModalEndListeners().Remove(this, &TAppMdiPinsLink::ModalEnd);
  TAppMdiPins::LinkDestroyed(this);
}

void TAppMdiPinsLink::ItemClicked(TAppBarItem* AItem) {
  // Marks the item pending before the chained handler runs, so a window opened meanwhile is
  // matched to it.
  TAppMdiPins::ClickItem(AItem);
  if (FPreviousClickItem) FPreviousClickItem(AItem);
}

void TAppMdiPinsLink::PageChanged() {
  // The chained handler runs first; the pin button then follows the new active tab.
  if (FPreviousPageChanged) FPreviousPageChanged();
  TAppMdiPins::UpdatePinButton();
}

void TAppMdiPinsLink::ModalBegin() {
  if (State().PendingItem) State().PendingModal = true;
}

void TAppMdiPinsLink::ModalEnd() {
  // A click end that ran inside the modal loop was ignored because the modal level was deeper, so
  // another is queued.
  if (State().PendingItem) TAppMdiPins::QueueClickEnd();
}

// Gives each handler back only when the installed one is still this link's (found by its type), so
// a handler installed later on top is kept.
void TAppMdiPinsLink::Uninstall() {
  TPinsState& state = State();
  if (TAppBarManager* manager = state.BarManager; manager && !manager->IsDestroying()) {
    const auto* handler = manager->ItemClickHandler().target<TPinsClickHandler>();
    if (handler && handler->Link == this) manager->SetItemClickHandler(std::move(FPreviousClickItem));
  }
  if (TAppMdiHostLink* host = state.Host) {
    const auto* handler = host->PageChangedHandler().target<TPinsPageHandler>();
    if (handler && handler->Link == this) host->SetPageChangedHandler(std::move(FPreviousPageChanged));
  }
  delete state.PinButton.data();
}

// ---------------------------------------------------------------------------------------------------------
// Installation

void TAppMdiPins::Initialize(TAppBarManager* ABarManager, const QString& ARoot) {
  // Finalize first, so a second Initialize removes the old link and hooks and starts from an empty
  // state.
  Finalize();
  TPinsState& state = State();
  state.Root = ARoot;
  state.BarManager = ABarManager;
  if (ABarManager) {
    // Owned by the manager's owner, or else the manager, so it dies with them and its destructor
    // uninstalls.
    auto* link = new TAppMdiPinsLink(ABarManager->Owner() ? ABarManager->Owner() : ABarManager);
    state.Link = link;
    link->FPreviousClickItem = ABarManager->SetItemClickHandler(TPinsClickHandler{link});
    // Replaces any earlier OnOpened handler rather than chaining to it.
    TAppMdi::OnOpened = [](const QString& AKey, QWidget* AForm) { WindowOpened(AKey, AForm); };
    InstallPinButton(link);
  }
  UpdatePinButton();
}

void TAppMdiPins::InstallPinButton(TAppMdiPinsLink* ALink) {
  TAppMdiHostLink* host = TAppMdi::HostLink();
  // Without a tab host there is no pin button and no page hook.
  if (!host) return;
  TPinsState& state = State();
  state.Host = host;
  auto* button = new QToolButton;
  button->setObjectName(QStringLiteral("btnMdiPin"));
  button->setAutoRaise(true);
  // Index 0 puts the pin button first in the header row.
  host->AddHeaderButton(button, 0);
  QObject::connect(button, &QToolButton::clicked, ALink, [] { PinClick(); });
  state.PinButton = button;
  // -1 makes the next ShowPinButton load the glyph whatever it shows.
  state.ShownPinned = -1;
  ALink->FPreviousPageChanged = host->SetPageChangedHandler(TPinsPageHandler{ALink});
}

void TAppMdiPins::Finalize() {
  TPinsState& state = State();
  if (TAppMdiPinsLink* link = state.Link) {
    link->Uninstall();
    state.Link = nullptr;
    delete link;
  }
  TAppMdi::OnOpened = nullptr;
  // The click-end number goes on, so a click end still queued never passes for a later one.
  const int clickEndNumber = state.ClickEndNumber;
  // Everything else returns to its defaults, the user and pins included.
  state = TPinsState();
  state.ClickEndNumber = clickEndNumber;
}

// Only clears the pointers, so root, user and pins stay; a link other than the current one changes
// nothing.
void TAppMdiPins::LinkDestroyed(TAppMdiPinsLink* ALink) {
  TPinsState& state = State();
  if (state.Link != ALink) return;
  ALink->Uninstall();
  state.Link = nullptr;
  state.BarManager = nullptr;
  state.PinButton = nullptr;
  state.Host = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Users, pins and aliases

QString TAppMdiPins::Root() { return State().Root; }

QString TAppMdiPins::SettingKey() { return State().Root + QLatin1Char('\\') + KPinsName; }

QString TAppMdiPins::User() { return State().User; }

QStringList TAppMdiPins::Pins() { return State().Pins; }

TAppBarManager* TAppMdiPins::BarManager() { return State().BarManager; }

TAppMdiPinsLink* TAppMdiPins::Link() { return State().Link; }

QToolButton* TAppMdiPins::PinButton() { return State().PinButton; }

std::optional<QString> TAppMdiPins::OpenedPath(const QString& AKey) {
  const auto found = State().Opened.constFind(AKey);
  if (found == State().Opened.cend()) return std::nullopt;
  return *found;
}

bool TAppMdiPins::ClickPending() { return !State().PendingItem.isNull(); }

// Returns true only when a reopen was queued. The settings user is switched first, so LoadPins
// reads that user's pins.
bool TAppMdiPins::SetUser(const QString& AUser) {
  TPinsState& state = State();
  if (state.Root.isEmpty()) return false;
  if (TAppUserSettings::CurrentUser() != AUser) TAppUserSettings::SetUser(AUser, nullptr);
  if (AUser != state.User) {
    state.User = AUser;
    LoadPins();
  }
  UpdatePinButton();
  if (AUser.isEmpty() || !state.BarManager) return false;
  // The same user again with no CloseAll since the last reopen: the windows are still open, so
  // nothing is reopened.
  if (AUser == state.LastReopenUser && TAppMdi::CloseAllCount() == state.LastReopenCount) return false;
  state.LastReopenUser = AUser;
  state.LastReopenCount = TAppMdi::CloseAllCount();
  if (state.Pins.isEmpty()) return false;
  // Queued so the reopen runs after the login event; it rechecks the user and that tabs exist when
  // it runs.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [AUser] {
        if (State().User == AUser && TAppMdi::IsTabbed()) ReopenPinned();
      },
      Qt::QueuedConnection);
  return true;
}

void TAppMdiPins::LoadPins() {
  TPinsState& state = State();
  state.Pins.clear();
  if (state.User.isEmpty()) return;
  bool renamed = false;
  // SavePins joins with CR LF; splitting on LF and trimming drops the CR and blank lines.
  const QStringList parts = TAppUserSettings::ReadString(SettingKey(), QString()).split(QLatin1Char('\n'));
  for (const QString& part : parts) {
    const QString path = TrimControls(part);
    if (path.isEmpty()) continue;
    const QString current = ResolveAlias(path);
    if (current != path) renamed = true;
    if (!state.Pins.contains(current)) state.Pins.append(current);
  }
  // Paths renamed by aliases are written back, so the next load finds current paths directly.
  if (renamed) SavePins();
}

void TAppMdiPins::SavePins() {
  const TPinsState& state = State();
  if (!state.User.isEmpty()) TAppUserSettings::WriteString(SettingKey(), state.Pins.join(QStringLiteral("\r\n")));
}

// Maps the former path to the item's current path and reloads the pins, so stored former paths are
// renamed and saved.
void TAppMdiPins::AddAlias(const QString& AFormerPath, TAppBarItem* AItem) {
  if (!AItem) return;
  const QString former = TrimControls(AFormerPath);
  const QString current = TrimControls(ItemPath(AItem));
  if (former.isEmpty() || current.isEmpty() || former == current) return;
  State().Aliases.insert(former, current);
  if (!State().User.isEmpty()) LoadPins();
}

QString TAppMdiPins::ResolveAlias(const QString& APath) {
  const QHash<QString, QString>& aliases = State().Aliases;
  QString path = APath;
  for (int step = 0; step < KMaxAliasSteps; ++step) {
    const auto found = aliases.constFind(path);
    // Stops at a path that still names an item, so an alias never hides a live item. Example:
    // a->b, b->c with no items a and b gives c.
    if (found == aliases.cend() || FindItemExact(path)) break;
    path = *found;
  }
  return path;
}

// ---------------------------------------------------------------------------------------------------------
// Ribbon items

QString TAppMdiPins::ItemPath(const TAppBarItem* AItem) {
  if (!AItem) return QString();
  if (!AItem->Name().isEmpty()) return AItem->Name();
  QString container;
  for (const TAppBarItemLink* link : AItem->Links()) {
    const QObject* owner = link->Collection() ? link->Collection()->Owner() : nullptr;
    if (!owner) continue;
    if (const auto* bar = qobject_cast<const TAppBar*>(owner))
      container = bar->Caption();
    else if (const auto* item = qobject_cast<const TAppBarItem*>(owner))
      container = item->Caption();
    else
      container = owner->objectName();
    break;
  }
  return container + QLatin1Char('|') + AItem->Caption();
}

TAppBarItem* TAppMdiPins::FindItemExact(const QString& APath) {
  const TAppBarManager* manager = State().BarManager;
  if (!manager || APath.isEmpty()) return nullptr;
  // A linear scan over every item; the first item with an equal path wins.
  for (TAppBarItem* item : manager->Items())
    if (ItemPath(item) == APath) return item;
  return nullptr;
}

TAppBarItem* TAppMdiPins::FindItem(const QString& APath) {
  if (TAppBarItem* item = FindItemExact(APath)) return item;
  const QString current = ResolveAlias(APath);
  return current != APath ? FindItemExact(current) : nullptr;
}

// True for a visible, enabled item with a visible link in a shown bar, in a submenu item that can
// run itself (depth-bounded), or under another owner; links without an owner do not count.
bool TAppMdiPins::ItemCanRun(const TAppBarItem* AItem, int ADepth) {
  if (!AItem) return false;
  if (AItem->Visible() != ivAlways && AItem->Visible() != ivNotInCustomizing) return false;
  if (!AItem->Enabled()) return false;
  for (const TAppBarItemLink* link : AItem->Links()) {
    if (!link->Visible()) continue;
    const QObject* owner = link->Collection() ? link->Collection()->Owner() : nullptr;
    if (const auto* bar = qobject_cast<const TAppBar*>(owner)) {
      if (BarVisible(bar)) return true;
    } else if (const auto* item = qobject_cast<const TAppBarItem*>(owner)) {
      if (ADepth < KMaxItemDepth && ItemCanRun(item, ADepth + 1)) return true;
    } else if (owner) {
      return true;
    }
  }
  return false;
}

bool TAppMdiPins::BarVisible(const TAppBar* ABar) {
  if (!ABar->Visible()) return false;
  // The installed manager first, else the bar's own, to find the ribbons under its owner.
  const TAppBarManager* manager = State().BarManager ? State().BarManager.data() : ABar->Manager();
  const QObject* owner = manager ? manager->Owner() : nullptr;
  if (!owner) return true;
  const QList<TAppRibbon*> ribbons = owner->findChildren<TAppRibbon*>();
  for (const TAppRibbon* ribbon : ribbons) {
    if (ribbon->QuickAccessToolBar() == ABar || ribbon->TabAreaToolBar() == ABar || ribbon->TabAreaSearchToolBar() == ABar)
      return true;
    for (int t = 0; t < ribbon->TabCount(); ++t) {
      const TAppRibbonTab* tab = ribbon->Tab(t);
      for (int g = 0; g < tab->GroupCount(); ++g)
        if (tab->Group(g)->ToolBar() == ABar) return tab->Visible();
    }
  }
  // A bar in no ribbon counts as shown only when there are no ribbons at all.
  return ribbons.isEmpty();
}

// ---------------------------------------------------------------------------------------------------------
// Clicks and windows

void TAppMdiPins::ClickItem(TAppBarItem* AItem) {
  TPinsState& state = State();
  state.PendingItem = AItem;
  state.PendingModal = false;
  state.PendingModalLevel = TAppModal::ModalLevel();
  // The queued end clears the click when no window was opened for it.
  QueueClickEnd();
}

void TAppMdiPins::QueueClickEnd() {
  // A new number per queued end supersedes every end queued earlier.
  const int number = ++State().ClickEndNumber;
  if (QCoreApplication* application = QCoreApplication::instance())
    QMetaObject::invokeMethod(application, [number] { ClickEnd(number); }, Qt::QueuedConnection);
}

void TAppMdiPins::ClickEnd(int ANumber) {
  TPinsState& state = State();
  // Skipped when superseded, when nothing is pending, or inside a modal deeper than at the click;
  // the modal's end queues another.
  if (!state.PendingItem || ANumber != state.ClickEndNumber || TAppModal::ModalLevel() > state.PendingModalLevel) return;
  state.PendingItem = nullptr;
  UpdatePinButton();
}

// Also called when Open brings a window to the front, so a pending click then records its path for
// that window.
void TAppMdiPins::WindowOpened(const QString& AKey, QWidget* AForm) {
  TPinsState& state = State();
  if (!state.PendingItem || !AForm) return;
  // An empty path marks a window opened after a modal question, which cannot be pinned.
  state.Opened.insert(AKey, state.PendingModal ? QString() : ItemPath(state.PendingItem));
  state.PendingItem = nullptr;
  state.ClickWindow = AForm;
  UpdatePinButton();
}

// Drops pins with no item, clicks each runnable pinned item in order, counts the clicks that
// opened a window and returns the count.
int TAppMdiPins::ReopenPinned() {
  TPinsState& state = State();
  if (!state.BarManager || state.User.isEmpty()) return 0;
  PrunePins();
  int count = 0;
  QPointer<QWidget> first;
  QString firstKey;
  {
    const TSuspension suspension;
    // With no tab open yet the button shows pinned at once, while the suspension keeps it from
    // flickering.
    if (!ActiveWindow() && !state.Pins.isEmpty()) ShowPinButton(true);
    // A copy, so the loop is unaffected by changes to the pins while commands run.
    const QStringList pins = state.Pins;
    for (const QString& path : pins) {
      TAppBarItem* item = FindItem(path);
      if (!ItemCanRun(item)) continue;
      state.ClickWindow = nullptr;
      item->Click();
      if (QWidget* opened = state.ClickWindow) {
        ++count;
        if (!first) {
          first = opened;
          firstKey = TAppMdi::KeyOf(opened);
        }
      }
    }
    state.ClickWindow = nullptr;
    // Only when the key still names the same window; it may have closed or been replaced.
    if (first && TAppMdi::Find(firstKey) == first) {
      // Bringing the first window to the front is no click: a click of the last command that opened
      // nothing must not take this window for its own.
      const QPointer<TAppBarItem> pending = std::exchange(state.PendingItem, nullptr);
      TAppMdi::Open(firstKey, {});
      state.PendingItem = pending;
    }
  }
  UpdatePinButton();
  return count;
}

void TAppMdiPins::PrunePins() {
  TPinsState& state = State();
  const qsizetype before = state.Pins.size();
  // Kept when the item is found directly or through an alias; saved only when a pin was dropped.
  state.Pins.removeIf([](const QString& APath) { return !FindItem(APath); });
  if (state.Pins.size() == before) return;
  SavePins();
  UpdatePinButton();
}

// ---------------------------------------------------------------------------------------------------------
// Pin state and the pin button

TAppMdiPinState TAppMdiPins::PinState(const QWidget* AForm) {
  // Checked in order: no key, no user, key not opened from the ribbon, opened after a question;
  // otherwise it can be pinned.
  const TPinsState& state = State();
  const QString key = AForm ? TAppMdi::KeyOf(AForm) : QString();
  if (key.isEmpty()) return mpsNoWindow;
  if (state.User.isEmpty()) return mpsNoUser;
  const auto found = state.Opened.constFind(key);
  if (found == state.Opened.cend()) return mpsNotFromRibbon;
  if (found->isEmpty()) return mpsOpenedAfterQuestion;
  return mpsCanPin;
}

QString TAppMdiPins::PinStateMessage(TAppMdiPinState AState) {
  switch (AState) {
  case mpsNoWindow:
    return QStringLiteral("Brak otwartego okna do przypięcia.");
  case mpsNoUser:
    return QStringLiteral("Okna przypina zalogowany użytkownik - zaloguj się do programu.");
  case mpsNotFromRibbon:
    return QStringLiteral("To okno otwarto spoza wstążki (np. z innego okna). Otwórz je przyciskiem na wstążce - "
                          "wtedy jest możliwość przypięcia go pinezką.");
  case mpsOpenedAfterQuestion:
    return QStringLiteral("To okno otwiera się po pytaniu (np. wyborze albo ostrzeżeniu), więc nie ma możliwości "
                          "otwierania go samoczynnie po zalogowaniu. Jeżeli przy kolejnym otwarciu z wstążki pytania "
                          "nie będzie, jest możliwość przypięcia go pinezką.");
  case mpsCanPin:
    break;
  }
  return QString();
}

bool TAppMdiPins::IsPinned(const QWidget* AForm) {
  const TPinsState& state = State();
  if (!AForm || state.User.isEmpty()) return false;
  // Pins never hold an empty path, so windows opened after a question never read as pinned.
  const QString path = state.Opened.value(TAppMdi::KeyOf(AForm));
  return !path.isEmpty() && state.Pins.contains(path);
}

bool TAppMdiPins::SetPinned(const QWidget* AForm, bool APinned) {
  // False when the window cannot be pinned or already is as asked; new pins go last, which sets
  // the reopen order.
  if (PinState(AForm) != mpsCanPin || APinned == IsPinned(AForm)) return false;
  TPinsState& state = State();
  const QString path = state.Opened.value(TAppMdi::KeyOf(AForm));
  if (APinned)
    state.Pins.append(path);
  else
    state.Pins.removeAll(path);
  SavePins();
  UpdatePinButton();
  return true;
}

void TAppMdiPins::PinClick() {
  const QWidget* form = ActiveWindow();
  const TAppMdiPinState pinState = PinState(form);
  // Explains why the active window cannot be pinned, otherwise toggles its pin.
  if (pinState != mpsCanPin)
    TAppDialog::Information(PinStateMessage(pinState), KPinTitle);
  else
    SetPinned(form, !IsPinned(form));
}

bool TAppMdiPins::ShowsPinned(const QWidget* AForm) {
  const TPinsState& state = State();
  // A window registered during a pending click but not yet matched shows whether the pending
  // item's path is pinned.
  if (state.PendingItem && AForm) {
    const QString key = TAppMdi::KeyOf(AForm);
    if (!key.isEmpty() && !state.Opened.contains(key))
      return !state.User.isEmpty() && state.Pins.contains(state.PendingModal ? QString() : ItemPath(state.PendingItem));
  }
  return IsPinned(AForm);
}

void TAppMdiPins::UpdatePinButton() {
  const TPinsState& state = State();
  if (state.PinButton && state.Suspended <= 0) ShowPinButton(ShowsPinned(ActiveWindow()));
}

void TAppMdiPins::ShowPinButton(bool APinned) {
  TPinsState& state = State();
  // The cached state avoids reloading the glyph when nothing changed.
  if (!state.PinButton || state.ShownPinned == int(APinned)) return;
  state.ShownPinned = int(APinned);
  TAppIcons::LoadGlyph(state.PinButton, APinned ? aiPinned : aiPin, 16);
  state.PinButton->setToolTip(APinned ? KHintPinned : KHintPin);
}
