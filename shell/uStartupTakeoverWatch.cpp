/*
 * Polls the user session lock on a timer and reacts only the first time it reports a takeover
 * request for this session. At that point it stops polling, releases the lock, logs who ended the
 * session, shows a message and shuts the program down. The constructor starts the timer, and each
 * tick calls Check. Check does nothing once FTakenOver is set, when there is no lock, or when the
 * lock holds no user. An error while asking the lock is swallowed so the next tick tries again. An
 * error while releasing is only logged, so the shutdown still happens.
 */
#include "shell/uStartupTakeoverWatch.h"

#include "common/uFormat.h"
#include "db/uLogger.h"
#include "ui/uAppDialog.h"
#include "ui/uAppExitGuard.h"
#include "ui/uAppMainForm.h"
#include "users/uUserSessionLock.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QTimer>
#include <QWidget>

TStartupTakeoverWatch::TStartupTakeoverWatch(TUserSessionLock* ALock, const QString& AUserName)
    : FLock(ALock), FUserName(AUserName), FTimer(new QTimer(this)) {
  FTimer->setInterval(IntervalMs);
  connect(FTimer, &QTimer::timeout, this, [this] { Check(); });
  FTimer->start();
}

TStartupTakeoverWatch::~TStartupTakeoverWatch() = default;

// Example: computer "PC7" and a valid UTC time give " na komputerze PC7 o " plus the local HH:mm.
// An empty name or an invalid time drops that part, and with both missing the result is empty.
QString TStartupTakeoverWatch::Suffix(const QString& AComputerName, const QDateTime& AStartedAtUtc) {
  QString suffix;
  if (!AComputerName.isEmpty()) suffix = QStringLiteral(" na komputerze ") + AComputerName;
  if (AStartedAtUtc.isValid()) suffix += QStringLiteral(" o ") + AStartedAtUtc.toLocalTime().toString(QStringLiteral("HH:mm"));
  return suffix;
}

bool TStartupTakeoverWatch::Check() {
  if (FTakenOver || !FLock || FLock->UserId() == 0) return false;
  TUserSessionInfo info;
  try {
    if (!FLock->TakeoverRequested(info)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // The flag is set and the timer stopped before the modal message, because timer ticks still
  // arrive inside the dialog's event loop and would otherwise run Check again.
  FTakenOver = true;
  FTimer->stop();
  try {
    FLock->Release();
  } catch (const std::exception& E) {
    LogErrorFmt(QStringLiteral("Nie udało się zwolnić blokady użytkownika %s: %s"), FUserName, QString::fromUtf8(E.what()));
  }
  // A non-empty requester means an administrator logged the user out; an empty one means the same
  // user logged in on another computer.
  const bool byAdmin = !info.RequestedBy.isEmpty();
  if (byAdmin) {
    LogWarningFmt(QStringLiteral("Start programu przerwany - administrator %s wylogował użytkownika %s (komputer %s)."),
                  info.RequestedBy, FUserName, info.ComputerName);
  } else {
    LogWarningFmt(QStringLiteral("Start programu przerwany - użytkownik %s zalogował się w programie na komputerze %s."),
                  FUserName, info.ComputerName);
  }
  const QString suffix = Suffix(info.ComputerName, info.StartedAt);
  TAppDialog::Information(
      byAdmin ? Format(QStringLiteral("Administrator %s wylogował użytkownika %s z programu%s. Program zostanie zamknięty."),
                       info.RequestedBy, FUserName, suffix)
              : Format(QStringLiteral("Użytkownik %s zalogował się w programie%s, więc ten program zostanie zamknięty."),
                       FUserName, suffix),
      QStringLiteral("Sesja zakończona"));
  EndProgram();
  return true;
}

void TStartupTakeoverWatch::EndProgram() {
  QCoreApplication::quit();
  // The open modal windows return, last shown first, so that the start-up dialogs end and start-up stops.
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (qsizetype i = windows.size() - 1; i >= 0; --i) {
    // qobject_cast gives null for top-level windows that are not dialogs, and those are skipped.
    auto* dialog = qobject_cast<QDialog*>(windows.at(i));
    if (dialog && dialog->isVisible()) dialog->reject();
  }
  // If the main form already exists, it is closed without its exit question.
  if (QWidget* main = TAppMainForm::Get()) TAppExitGuard::CloseWithoutQuestion(main);
}
