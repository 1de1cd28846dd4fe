/*
 * Routes native OS messages to two process-wide handlers. Install keeps the handlers in a
 * function-local static state and, once an application object exists, installs a single
 * TSessionFilter. The filter turns end-session queries, cancelled ends and the registered close
 * message into calls to NotifyEnding and NotifyClose, which look the handlers up in that state on
 * every call. Uninstall removes the filter and clears both handlers; outside Windows the filter
 * lets every message pass.
 */
#include "platform/uPlatformSession.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

class TSessionFilter : public QAbstractNativeEventFilter {
public:
  // Returning false lets Qt go on handling the message; only the close message is consumed.
  bool nativeEventFilter(const QByteArray& AType, void* AMessage, qintptr* AResult) override {
#ifdef Q_OS_WIN
    if (AType != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(AMessage);
    if (msg->message == WM_QUERYENDSESSION) {
      TPlatformSession::NotifyEnding(true);
    } else if (msg->message == WM_ENDSESSION && msg->wParam == 0) {
      TPlatformSession::NotifyEnding(false);
    } else if (CloseMessage() != 0 && msg->message == CloseMessage()) {
      // The handler gets the top-level ancestor, so a message sent to a child window still names
      // its main window; a result of 0 is the reply to the sender.
      TPlatformSession::NotifyClose(reinterpret_cast<quintptr>(GetAncestor(msg->hwnd, GA_ROOT)));
      if (AResult) *AResult = 0;
      return true;
    }
#else
    Q_UNUSED(AType);
    Q_UNUSED(AMessage);
    Q_UNUSED(AResult);
#endif
    return false;
  }

#ifdef Q_OS_WIN
  static UINT CloseMessage() {
    // Registered once, on first use; every program that registers the same text gets the same id,
    // which is what lets other programs address this message.
    static const UINT message = RegisterWindowMessageW(L"QEL.AppExitGuard.Close");
    return message;
  }
#endif
};

struct TSessionState {
  std::unique_ptr<TSessionFilter> Filter;
  TPlatformSession::TEndingHandler OnEnding;
  TPlatformSession::TCloseHandler OnClose;
};

TSessionState& State() {
  static TSessionState state;
  return state;
}

}  // namespace

void TPlatformSession::Install(TEndingHandler AOnEnding, TCloseHandler AOnClose) {
  TSessionState& state = State();
  state.OnEnding = std::move(AOnEnding);
  state.OnClose = std::move(AOnClose);
  // Without an application object the handlers are still stored but no filter is made; a later
  // Install, after the object exists, makes it.
  if (!state.Filter && QCoreApplication::instance()) {
    state.Filter = std::make_unique<TSessionFilter>();
    QCoreApplication::instance()->installNativeEventFilter(state.Filter.get());
  }
}

void TPlatformSession::Uninstall() {
  TSessionState& state = State();
  if (state.Filter && QCoreApplication::instance())
    QCoreApplication::instance()->removeNativeEventFilter(state.Filter.get());
  // The filter is reset only after Qt has removed it, so Qt is never left pointing at a deleted
  // filter.
  state.Filter.reset();
  state.OnEnding = nullptr;
  state.OnClose = nullptr;
}

bool TPlatformSession::Installed() { return State().Filter != nullptr; }

void TPlatformSession::DisableGhosting() {
#ifdef Q_OS_WIN
  DisableProcessWindowsGhosting();
#endif
}

void TPlatformSession::NotifyEnding(bool AEnding) {
  // The handler is copied first, so a handler that calls Install or Uninstall does not destroy the
  // function that is running.
  if (const TEndingHandler handler = State().OnEnding) handler(AEnding);
}

void TPlatformSession::NotifyClose(quintptr AWindow) {
  if (const TCloseHandler handler = State().OnClose) handler(AWindow);
}
