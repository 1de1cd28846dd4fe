#pragma once
// The one routine through which every modal window of the program runs. A test installs a responder:
// the window is then shown without a modal loop, the responder answers it (reads it, presses its keys or
// buttons) and its return value is the window's modal result. Without a responder a test run
// (VARENTA_TEST set) never enters a modal loop: the window is rejected at once with a warning.
// The modal level counts the windows running through Execute; listeners hear each one begin (the level
// already raised) and end (the level lowered again, also when the window raised an exception).
#include "ui/uAppListeners.h"

#include <QDialog>
#include <functional>

// Modal results as the program's windows return them.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class TAppModal {
public:
  using TResponder = std::function<int(QDialog& ADialog)>;
  static int Execute(QDialog& ADialog);
  // Installs a responder (empty: real modal loops); returns the previous one.
  static TResponder SetResponder(TResponder AResponder);
  // The number of modal windows open now.
  static int ModalLevel();
  static TAppListeners& ModalBeginListeners();
  static TAppListeners& ModalEndListeners();
};
