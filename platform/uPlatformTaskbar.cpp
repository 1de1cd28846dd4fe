/*
 * Sets or clears the overlay icon on one window's taskbar button through the shell's
 * ITaskbarList3. It also watches that window for the registered button-created message, so the
 * caller can set the overlay again. A single native event filter, created on first use, holds the
 * watched window, the registered message id and the callback. PlatformWatchTaskbarButton writes
 * that state and nativeEventFilter reads it. Off Windows each call returns a fixed answer and
 * nothing is watched.
 */
#include "platform/uPlatformTaskbar.h"

#include <QImage>

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>
#include <windows.h>
#include <shobjidl.h>

namespace {

// Hears the registered "TaskbarButtonCreated" message of the watched window.
class TTaskbarButtonWatch : public QAbstractNativeEventFilter {
public:
  // Returns false on every path, so Qt and the window still get each message. WM_NCDESTROY is the
  // last message a window receives, so clearing the window and callback there ends the watch. The
  // callback is queued on the application object, so it runs after the current message has been
  // handled.
  bool nativeEventFilter(const QByteArray& AType, void* AMessage, qintptr*) override {
    if (AType != "windows_generic_MSG" || !FWindow) return false;
    const MSG* message = static_cast<const MSG*>(AMessage);
    if (message->hwnd != FWindow) return false;
    if (message->message == WM_NCDESTROY) {
      FWindow = nullptr;
      FOnRecreated = nullptr;
    } else if (FMessage != 0 && message->message == FMessage && FOnRecreated) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), FOnRecreated, Qt::QueuedConnection);
    }
    return false;
  }

  HWND FWindow = nullptr;
  UINT FMessage = 0;
  std::function<void()> FOnRecreated;
};

TTaskbarButtonWatch& Watch() {
  // Built once, on first use, and not deleted here, since the application keeps a pointer to an
  // installed filter. If no application object exists yet, the filter is never installed and hears
  // nothing.
  static TTaskbarButtonWatch* watch = [] {
    auto* created = new TTaskbarButtonWatch;
    created->FMessage = RegisterWindowMessageW(L"TaskbarButtonCreated");
    if (QCoreApplication* app = QCoreApplication::instance()) app->installNativeEventFilter(created);
    return created;
  }();
  return *watch;
}

} // namespace

bool PlatformTaskbarOverlayAvailable() { return true; }

int PlatformTaskbarIconSize() {
  const int size = GetSystemMetrics(SM_CXSMICON);
  // GetSystemMetrics returns 0 when it fails, which gives 16.
  return size > 0 ? size : 16;
}

bool PlatformSetTaskbarOverlay(quintptr AWindow, const QImage& AIcon, const QString& ADescription) {
  HWND window = reinterpret_cast<HWND>(AWindow);
  if (!window) return false;
  ITaskbarList3* taskbar = nullptr;
  // A new taskbar list is created and released on every call. CoCreateInstance fails when COM is
  // not initialised on the calling thread, and the call then returns false.
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(&taskbar))) ||
      !taskbar)
    return false;
  bool done = false;
  if (SUCCEEDED(taskbar->HrInit())) {
    // A null image passes a null icon, which clears the overlay. The HICON is destroyed once
    // SetOverlayIcon returns, whatever its result.
    HICON icon = AIcon.isNull() ? nullptr : AIcon.toHICON();
    done = SUCCEEDED(taskbar->SetOverlayIcon(window, icon, reinterpret_cast<LPCWSTR>(ADescription.utf16())));
    if (icon) DestroyIcon(icon);
  }
  taskbar->Release();
  return done;
}

void PlatformWatchTaskbarButton(quintptr AWindow, std::function<void()> AOnRecreated) {
  TTaskbarButtonWatch& watch = Watch();
  watch.FWindow = reinterpret_cast<HWND>(AWindow);
  // A null window also drops the callback, so a later button-created message calls nothing.
  watch.FOnRecreated = watch.FWindow ? std::move(AOnRecreated) : nullptr;
}

#else

bool PlatformTaskbarOverlayAvailable() { return false; }

int PlatformTaskbarIconSize() { return 16; }

bool PlatformSetTaskbarOverlay(quintptr, const QImage&, const QString&) { return false; }

void PlatformWatchTaskbarButton(quintptr, std::function<void()>) {}

#endif
