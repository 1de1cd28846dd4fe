/*
 * Puts text on the clipboard and retries while another program holds it. The writer and the wait
 * are kept in function-local statics, so a replacement made through SetWriter or SetWait affects
 * every later call until the returned previous value is set back. TrySetText reports the outcome,
 * and SetText turns a failure into EAppClipboardBusy.
 */
#include "ui/uAppClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

namespace {

TAppClipboard::TWriter& Writer() {
  static TAppClipboard::TWriter writer;
  return writer;
}

TAppClipboard::TWait& Wait() {
  static TAppClipboard::TWait wait;
  return wait;
}

bool Write(const QString& AText) {
  if (Writer()) return Writer()(AText);
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setText(AText);
  return true;
}

void Sleep(int AMs) {
  if (Wait())
    Wait()(AMs);
  else
    QThread::msleep(static_cast<unsigned long>(AMs));
}

}  // namespace

bool TAppClipboard::TrySetText(const QString& AText) {
  int elapsed = 0;
  int next = FirstWaitMs;
  for (;;) {
    if (Write(AText)) return true;
    if (elapsed >= BudgetMs) return false;
    // The waits run 10, 20, 40, 80 and then 100 ms until 950 ms have passed; the last one is cut
    // to 50 ms, so there are 14 writes before giving up at 1000 ms. qMax keeps each wait at least
    // 1 ms.
    const int wait = qMax(1, qMin(next, BudgetMs - elapsed));
    Sleep(wait);
    elapsed += wait;
    next = qMin(2 * next, MaxWaitMs);
  }
}

void TAppClipboard::SetText(const QString& AText) {
  if (!TrySetText(AText)) throw EAppClipboardBusy(BusyMessage());
}

QString TAppClipboard::BusyMessage() {
  return QStringLiteral("Schowek jest zajęty przez inny program - spróbuj ponownie za chwilę.");
}

TAppClipboard::TWriter TAppClipboard::SetWriter(TWriter AWriter) { return std::exchange(Writer(), std::move(AWriter)); }

TAppClipboard::TWait TAppClipboard::SetWait(TWait AWait) { return std::exchange(Wait(), std::move(AWait)); }
