/*
 * Wires the program-wide window hooks once: it initializes the scale and theme, points the scale's
 * prepare hook at PrepareForm, creates the wheel handler and initializes window state and the exit
 * guard. PrepareForm marks a window with a dynamic property so that its grids, layouts and combo
 * boxes are set up a single time.
 */
#include "ui/uAppSetup.h"

#include "platform/uPlatformSession.h"
#include "ui/uAppExitGuard.h"
#include "ui/uAppFormState.h"
#include "ui/uAppGridGrouping.h"
#include "ui/uAppGridLayout.h"
#include "ui/uAppMouseWheel.h"
#include "ui/uAppScale.h"
#include "ui/uAppSearchCombo.h"
#include "ui/uAppTheme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

namespace {

const char* const KPreparedProperty = "appFormPrepared";

struct TSetupState {
  bool Initialized = false;
  bool Running = false;
  QPointer<TAppMouseWheelEvents> Wheel;
};

TSetupState& State() {
  static TSetupState state;
  return state;
}

}  // namespace

void TAppSetup::Initialize() {
  TSetupState& state = State();
  // The theme's own Initialize may call this one: the inner call returns at once.
  if (state.Running) return;
  state.Running = true;
  // The guard clears Running on every exit, including an exception from one of the steps.
  const auto done = qScopeGuard([&state] { state.Running = false; });
  TAppScale::Initialize();
  // Label copy and the appearance come with the theme; both act once.
  TAppTheme::Initialize();
  // From here on each showing of a top-level window runs PrepareForm before the window is scaled.
  TAppScale::OnFormPrepare = [](QWidget* AForm) { PrepareForm(AForm); };
  if (!state.Wheel && qApp) state.Wheel = new TAppMouseWheelEvents(qApp);
  TAppWindowState::Initialize();
  TAppExitGuard::Initialize();
  TPlatformSession::DisableGhosting();
  state.Initialized = true;
}

void TAppSetup::Finalize() {
  TSetupState& state = State();
  delete state.Wheel.data();
  TAppExitGuard::Finalize();
  TAppWindowState::Finalize();
  TAppScale::OnFormPrepare = nullptr;
  state.Initialized = false;
}

bool TAppSetup::Initialized() { return State().Initialized; }

void TAppSetup::PrepareForm(QWidget* AForm) {
  if (!AForm || IsPrepared(AForm)) return;
  // The property is set before the steps, so a nested call for the same window returns at once.
  AForm->setProperty(KPreparedProperty, true);
  TAppGridGrouping::PrepareGrids(AForm);
  TAppGridLayout::SetupForm(AForm);
  TAppSearchCombo::AttachAll(AForm);
}

bool TAppSetup::IsPrepared(const QWidget* AForm) { return AForm && AForm->property(KPreparedProperty).toBool(); }
