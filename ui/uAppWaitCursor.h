#pragma once
// The hourglass while a slow call runs on the user-interface thread; restored however the call ends.
#include <QGuiApplication>

class TAppWaitCursor {
public:
  TAppWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TAppWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  TAppWaitCursor(const TAppWaitCursor&) = delete;
  TAppWaitCursor& operator=(const TAppWaitCursor&) = delete;
};
