/*
 * Keeps the main window in a static QPointer, so Get yields null before Set and after that window
 * is destroyed.
 */
#include "ui/uAppMainForm.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget>& MainForm() {
  static QPointer<QWidget> form;
  return form;
}
}  // namespace

QWidget* TAppMainForm::Get() { return MainForm().data(); }

void TAppMainForm::Set(QWidget* AForm) { MainForm() = AForm; }
