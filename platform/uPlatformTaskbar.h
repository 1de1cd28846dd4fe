#pragma once
// The overlay badge over a window's taskbar button. Windows: the shell's taskbar list (ITaskbarList3),
// and a watch on the window that hears when Explorer recreates the button. Elsewhere there is no
// overlay: the calls do nothing.
#include <QString>
#include <QtGlobal>
#include <functional>

class QImage;

// Whether this platform shows taskbar overlays at all.
bool PlatformTaskbarOverlayAvailable();
// The system's small-icon width (16 where the OS gives none).
int PlatformTaskbarIconSize();
// Sets the overlay of the window's taskbar button to the picture (a null picture removes it), with the
// description as its accessible text. False, quietly, when the taskbar cannot be reached.
bool PlatformSetTaskbarOverlay(quintptr AWindow, const QImage& AIcon, const QString& ADescription);
// Calls AOnRecreated on the user-interface thread, after the current message, each time the window's
// taskbar button is recreated. One window is watched: a call for another window replaces it; the watch
// ends by itself when the window is destroyed.
void PlatformWatchTaskbarButton(quintptr AWindow, std::function<void()> AOnRecreated);
