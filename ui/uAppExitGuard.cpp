/*
 * Implements the close question and the idle shutdown around one process-wide TExitState.
 * Initialize creates the TAppExitGuardEvents object, which records key presses, clicks, wheel
 * turns and real mouse moves as activity, and whose timer runs CheckIdle on the main window and
 * gives that window its guard. A guard filters its window's close events: it asks AskClose unless
 * the close is forced or the session is ending, then resends the event so the window's own handler
 * can still refuse. When CheckIdle's countdown runs out, it ends the modal windows and posts the
 * private close event that closes the main window without the question.
 */
#include "ui/uAppExitGuard.h"

#include "common/uFormat.h"
#include "platform/uPlatformSession.h"
#include "platform/uPlatformSettings.h"
#include "ui/uAppDialog.h"
#include "ui/uAppMainForm.h"
#include "ui/uAppModal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace {

const QString KKey = QStringLiteral("Zamykanie");
const QString KIdleValue = QStringLiteral("BezczynnoscMinuty");
const QString KTitle = QStringLiteral("Zamykanie programu");
constexpr int KMaxMinutes = 1440;

// A single state shared by all guards; a non-null Events marks that Initialize ran, because
// Finalize deletes it and the QPointer becomes null.
struct TExitState {
  qint64 LastActivity = 0;  // milliseconds since the epoch: cheap to take at every input
  bool Countdown = false;
  QPointer<TAppExitGuardEvents> Events;
  TAppExitGuard::TCloseOption CloseOption;
  TAppExitGuard::TClock Clock;
};

TExitState& State() {
  // Built on first use, which starts the idle time at that moment.
  static TExitState state = [] {
    TExitState s;
    s.LastActivity = QDateTime::currentMSecsSinceEpoch();
    return s;
  }();
  return state;
}

void SetEndingOfAll(bool AEnding) {
  for (QWidget* form : QApplication::topLevelWidgets())
    if (TAppExitGuard* guard = TAppExitGuard::GuardOf(form)) guard->SetEnding(AEnding);
}

void PostClose(QWidget* AForm) {
  // The close is posted rather than done at once, so it runs after the current call has returned
  // and reaches the guard's filter as a forced close.
  QCoreApplication::postEvent(AForm, new QEvent(static_cast<QEvent::Type>(TAppExitGuard::CloseEventType())));
}

void CloseRequested(quintptr AWindow) {
  for (QWidget* form : QApplication::topLevelWidgets())
    if (form->internalWinId() == AWindow && TAppExitGuard::GuardOf(form)) PostClose(form);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Guard

TAppExitGuard::TAppExitGuard(QWidget* AForm) : QObject(AForm), FForm(AForm) {
  setObjectName(QStringLiteral("AppExitGuard"));
  // The guard is a child of its window, so GuardOf finds it and it is freed with the window.
  AForm->installEventFilter(this);
}

void TAppExitGuard::Initialize() {
  TExitState& state = State();
  // A second call does nothing while the watch exists.
  if (state.Events) return;
  Activity();
  state.Events = new TAppExitGuardEvents(qApp);
  TPlatformSession::Install(SetEndingOfAll, CloseRequested);
}

void TAppExitGuard::Finalize() {
  TExitState& state = State();
  // Deleting through the QPointer nulls it, so IsInitialized turns false; a clock set by SetClock
  // is kept.
  delete state.Events.data();
  state.CloseOption = nullptr;
  state.Countdown = false;
  TPlatformSession::Uninstall();
}

bool TAppExitGuard::IsInitialized() { return !State().Events.isNull(); }

TAppExitGuard* TAppExitGuard::Install(QWidget* AForm) {
  if (!AForm) throw EArgumentNilException(QStringLiteral("Obsługa zamykania wymaga okna."));
  // A window has at most one guard; an existing one is returned.
  if (TAppExitGuard* guard = GuardOf(AForm)) return guard;
  auto* guard = new TAppExitGuard(AForm);
  Activity();
  return guard;
}

TAppExitGuard* TAppExitGuard::GuardOf(const QWidget* AForm) {
  return AForm ? AForm->findChild<TAppExitGuard*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TAppExitGuard::CloseWithoutQuestion(QWidget* AForm) {
  if (!AForm) return;
  if (TAppExitGuard* guard = GuardOf(AForm)) guard->SetForced(true);
  AForm->close();
}

int TAppExitGuard::IdleMinutes() {
  const std::optional<qint32> value = TPlatformSettings(KKey).ReadInteger(KIdleValue);
  // A missing value means off. A stored value is clamped, e.g. 5000 gives 1440 and -3 gives 0.
  return value ? qBound(0, static_cast<int>(*value), KMaxMinutes) : 0;
}

void TAppExitGuard::SetIdleMinutes(int AValue) {
  if (!TPlatformSettings(KKey).WriteInteger(KIdleValue, qBound(0, AValue, KMaxMinutes)))
    throw ERegistryException(Format(QStringLiteral("Nie można zapisać ustawień zamykania programu (HKCU\\%s)."),
                                    TPlatformSettings::BaseKey() + QLatin1Char('\\') + KKey));
  // The idle time restarts, so a new limit counts from now.
  Activity();
}

void TAppExitGuard::Activity() {
  TExitState& state = State();
  // Uses the replaceable clock, so activity and Now share one time base in tests.
  state.LastActivity = state.Clock ? state.Clock().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

QDateTime TAppExitGuard::LastActivity() { return QDateTime::fromMSecsSinceEpoch(State().LastActivity); }

bool TAppExitGuard::IsIdle(const QDateTime& ANow, int AMinutes) {
  const QDateTime last = LastActivity();
  // Needs a positive limit and a later now; e.g. with 10 minutes and last activity at t, the
  // window is idle from t + 600 s on.
  return AMinutes > 0 && ANow > last && last.secsTo(ANow) >= static_cast<qint64>(AMinutes) * 60;
}

bool TAppExitGuard::CheckIdle(QWidget* AForm) {
  TExitState& state = State();
  // The flag stops a second countdown while the modal one runs, because the watch's timer keeps
  // firing during the modal loop.
  if (state.Countdown || !AForm || !AForm->isVisible()) return false;
  const int minutes = IdleMinutes();
  if (!IsIdle(Now(), minutes)) return false;
  state.Countdown = true;
  bool ranOut = false;
  try {
    ranOut = TAppIdleCountdown::Run(minutes);
  } catch (...) {
    // The flag is reset before the exception goes on, so a later check is not blocked.
    state.Countdown = false;
    throw;
  }
  state.Countdown = false;
  if (!ranOut) {
    // Cancelling counts as activity, so the next countdown waits a whole idle period again.
    Activity();
    return false;
  }
  const QWidgetList forms = QApplication::topLevelWidgets();
  // Visible modal windows other than the given one are ended from the end of the list; dialogs get
  // done(mrCancel), so their modal loops return, and other windows are closed.
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
    QWidget* form = *it;
    if (form == AForm || !form->isVisible() || !form->isModal()) continue;
    if (auto* dialog = qobject_cast<QDialog*>(form))
      dialog->done(mrCancel);
    else
      form->close();
  }
  // Install makes sure a guard exists even if the watch has not placed one yet; forcing skips the
  // question.
  Install(AForm)->SetForced(true);
  PostClose(AForm);
  return true;
}

QString TAppExitGuard::QuestionText(const QString& ATitle) {
  QString text = Format(QStringLiteral("Zamknąć program %s?"), ATitle);
  while (text.contains(QStringLiteral("  "))) text.replace(QStringLiteral("  "), QStringLiteral(" "));
  text.replace(QStringLiteral(" ?"), QStringLiteral("?"));
  return text;
}

bool TAppExitGuard::AskClose(const QWidget* AForm) {
  // The title is the application display name, or the window's title when that is empty.
  QString title = QGuiApplication::applicationDisplayName().trimmed();
  if (title.isEmpty() && AForm) title = AForm->windowTitle().trimmed();
  const QString text = QuestionText(title);
  QString caption;
  TCloseAction action;
  // The three-button form is used only when an option is set, answers true and gives a non-empty
  // action.
  if (const TCloseOption option = State().CloseOption; option && option(caption, action) && action) {
    TAppDialogOptions options = TAppDialog::NewOptions(dkConfirmation, text, KTitle);
    options.Buttons = {dbYes, dbNo, dbCancel};
    options.DefaultButton = dbNo;
    options.Captions[dbYes] = caption;
    options.Captions[dbNo] = QStringLiteral("Zamknij");
    options.Captions[dbCancel] = QStringLiteral("Anuluj");
    const int result = TAppDialog::Execute(options);
    // Yes runs the extra action, whose answer decides; No closes; any other result keeps the
    // window.
    if (result == mrYes) return action();
    return result == mrNo;
  }
  return TAppDialog::Confirm(text, KTitle, true, QStringLiteral("Zamknij"));
}

void TAppExitGuard::SetCloseOption(TCloseOption AOption) { State().CloseOption = std::move(AOption); }

// Returns the earlier clock so a test can restore it.
TAppExitGuard::TClock TAppExitGuard::SetClock(TClock AClock) { return std::exchange(State().Clock, std::move(AClock)); }

QDateTime TAppExitGuard::Now() { return State().Clock ? State().Clock() : QDateTime::currentDateTime(); }

int TAppExitGuard::CloseEventType() {
  // Registered once per process, so every guard and PostClose use the same type.
  static const int type = QEvent::registerEventType();
  return type;
}

bool TAppExitGuard::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject != FForm) return false;
  if (AEvent->type() == CloseEventType()) {
    // The posted event becomes a real close that skips the question.
    FForced = true;
    FForm->close();
    return true;
  }
  if (AEvent->type() != QEvent::Close) return false;
  // A close that was already ignored stays refused and is not asked about.
  bool canClose = AEvent->isAccepted();
  if (canClose && !FForced && !FEnding && !QCoreApplication::closingDown()) canClose = AskClose(FForm);
  if (canClose) {
    // The window's own close handling runs now and may still refuse.
    FForm->removeEventFilter(this);
    AEvent->accept();
    QCoreApplication::sendEvent(FForm, AEvent);
    FForm->installEventFilter(this);
    canClose = AEvent->isAccepted();
  }
  if (!canClose) {
    // A refused close clears the forced flag, so the next close asks again; the event is consumed
    // either way.
    FForced = false;
    AEvent->ignore();
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Application watch

TAppExitGuardEvents::TAppExitGuardEvents(QObject* AParent) : QObject(AParent), FMousePos(QCursor::pos()) {
  setObjectName(QStringLiteral("AppExitGuardEvents"));
  FTimer = new QTimer(this);
  FTimer->setInterval(CheckMs);
  connect(FTimer, &QTimer::timeout, this, &TAppExitGuardEvents::Tick);
  FTimer->start();
  if (qApp) qApp->installEventFilter(this);
}

TAppExitGuardEvents* TAppExitGuardEvents::Instance() { return State().Events; }

void TAppExitGuardEvents::Tick() {
  InstallOnMainForm();
  TAppExitGuard::CheckIdle(TAppMainForm::Get());
}

void TAppExitGuardEvents::InstallOnMainForm() {
  QWidget* form = TAppMainForm::Get();
  if (form && form->isVisible() && QApplication::activeModalWidget() != form && !TAppExitGuard::GuardOf(form))
    TAppExitGuard::Install(form);
}

bool TAppExitGuardEvents::eventFilter(QObject* AObject, QEvent* AEvent) {
  switch (AEvent->type()) {
  case QEvent::MouseMove:
  case QEvent::NonClientAreaMouseMove: {
    const QPoint pos = static_cast<QMouseEvent*>(AEvent)->globalPosition().toPoint();
    // A move event at the position already recorded does not count as activity.
    if (pos != FMousePos) {
      FMousePos = pos;
      TAppExitGuard::Activity();
    }
    break;
  }
  case QEvent::MouseButtonPress:
  case QEvent::NonClientAreaMouseButtonPress:
  case QEvent::KeyPress:
  case QEvent::Wheel:
    TAppExitGuard::Activity();
    break;
  case QEvent::Show:
    // The main window gets its guard at the first quiet moment after it was shown.
    if (AObject == TAppMainForm::Get()) QTimer::singleShot(0, this, &TAppExitGuardEvents::InstallOnMainForm);
    break;
  default:
    break;
  }
  // The filter only observes; events always go on.
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Countdown

TAppIdleCountdown::TAppIdleCountdown(TfrmAppDialog* ADialog, int AMinutes, int ASeconds)
    : QObject(ADialog), FDialog(ADialog), FMinutes(AMinutes), FLeft(ASeconds) {
  setObjectName(QStringLiteral("AppIdleCountdown"));
  // The timer is a child of the dialog and goes with it; Run starts it.
  FTimer = new QTimer(ADialog);
  FTimer->setObjectName(QStringLiteral("tmrCountdown"));
  FTimer->setInterval(1000);
  connect(FTimer, &QTimer::timeout, this, &TAppIdleCountdown::Tick);
}

QString TAppIdleCountdown::Text(int AMinutes, int ASeconds) {
  return Format(QStringLiteral("Brak pracy w programie od %d min. Program zostanie zamknięty za %d s - niezapisane "
                               "zmiany w otwartych oknach przepadną."),
                AMinutes, ASeconds);
}

bool TAppIdleCountdown::Run(int AMinutes) {
  // The dialog lives on the stack, and the countdown and its timer, as its children, go with it
  // when Run returns.
  TfrmAppDialog dialog(nullptr);
  TAppDialogOptions options = TAppDialog::NewOptions(dkWarning, Text(AMinutes, Seconds), KTitle);
  options.Buttons = {dbCancel};
  options.DefaultButton = dbCancel;
  options.Captions[dbCancel] = QStringLiteral("Nie zamykaj");
  dialog.Prepare(options);
  auto* countdown = new TAppIdleCountdown(&dialog, AMinutes, Seconds);
  countdown->Timer()->start();
  // The only button is Cancel, so mrOk comes only from the countdown reaching zero.
  return TAppModal::Execute(dialog) == mrOk;
}

void TAppIdleCountdown::Tick() {
  --FLeft;
  if (FLeft > 0) {
    // The message label is found by its object name and shows the seconds left, e.g. 59 after the
    // first tick.
    if (auto* label = FDialog->findChild<QLabel*>(QStringLiteral("lblMessage"))) label->setText(Text(FMinutes, FLeft));
    return;
  }
  // At zero, after 60 one-second ticks, the timer stops and the dialog ends with mrOk.
  FTimer->stop();
  FDialog->done(mrOk);
}
