#pragma once
// The row of command buttons of a list window. It wraps onto further lines when the window is narrower
// than its buttons, and it asks the window for no more width than its widest button, so that no fit of
// the window (shown on its own, undocked and docked again) makes the window wider than the main window:
// every command stays in view at the main window's 1100 pixels and at its 800 x 480 minimum.
#include "ui/uAppIcons.h"

#include <QString>
#include <functional>

class QPushButton;
class TAppCodeForm;
class TAppLayoutGroup;

class TAppCommandRow {
public:
  // A new command row at the end of AParent, named AName.
  static TAppLayoutGroup* Add(TAppCodeForm* AForm, TAppLayoutGroup* AParent, const QString& AName);
  // A command button at the end of the row: its caption's width, named AName, with the hint when not empty.
  static QPushButton* AddCommand(TAppCodeForm* AForm, TAppLayoutGroup* ARow, const QString& AName,
                                 const QString& ACaption, TAppIcon AIcon, const QString& AHint,
                                 std::function<void()> AOnClick);
};
