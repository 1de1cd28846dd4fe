#pragma once
// The program's main window once the start-up has made it; none before (start-up and login). Windows
// shown without it are top-level windows of their own with their own taskbar button.
class QWidget;

class TAppMainForm {
public:
  static QWidget* Get();
  static void Set(QWidget* AForm);
};
