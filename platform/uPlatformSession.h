#pragma once
// Notices of the OS about the user's session and close requests from other programs. Where the OS sends
// them (Windows: the end-session queries and the registered message "QEL.AppExitGuard.Close"), a native
// event filter passes them on to the installed handlers; elsewhere nothing arrives. Notify* are what the
// filter calls, and what tests call in its place.
#include <QtGlobal>
#include <functional>

class TPlatformSession {
public:
  // AEnding: true when the OS asks whether the session may end, false when the end was called off.
  using TEndingHandler = std::function<void(bool AEnding)>;
  // AWindow: the native id of the top-level window the close request was sent to.
  using TCloseHandler = std::function<void(quintptr AWindow)>;

  // Installs the native filter once (needs the application object); later calls only replace handlers.
  static void Install(TEndingHandler AOnEnding, TCloseHandler AOnClose);
  static void Uninstall();
  static bool Installed();

  // Keeps the OS from replacing a busy window by a ghost copy (Windows); nothing elsewhere.
  static void DisableGhosting();

  static void NotifyEnding(bool AEnding);
  static void NotifyClose(quintptr AWindow);
};
