#pragma once
// Keeps the main window from being closed by accident and closes the program by itself after a time
// without input. Closing the guarded window asks "Zamknąć program %s?" unless the program itself ordered
// the close or the OS is ending the session. With an idle time set (per OS user, minutes, 0 = off, at
// most 1440) and no key or mouse input for that long, a countdown window warns for 60 seconds and then
// ends every modal window and closes the main window without the question.
#include "common/uException.h"

#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class QTimer;
class QWidget;
class TfrmAppDialog;

VARENTA_DECLARE_EXCEPTION(ERegistryException, Exception);

class TAppExitGuard : public QObject {
  Q_OBJECT
public:
  // Once per process: the activity watch, the idle check and the OS session notices.
  static void Initialize();
  static void Finalize();
  static bool IsInitialized();

  // The guard of the window, made when missing; EArgumentNilException without a window.
  static TAppExitGuard* Install(QWidget* AForm);
  static TAppExitGuard* GuardOf(const QWidget* AForm);
  static void CloseWithoutQuestion(QWidget* AForm);

  static int IdleMinutes();
  static void SetIdleMinutes(int AValue);
  static void Activity();
  static QDateTime LastActivity();
  static bool IsIdle(const QDateTime& ANow, int AMinutes);
  // True when it started closing the program.
  static bool CheckIdle(QWidget* AForm);

  // The question for a program title (spaces before the question mark dropped).
  static QString QuestionText(const QString& ATitle);
  // Asks whether to close the window's program; true closes.
  static bool AskClose(const QWidget* AForm);

  // An extra way to close offered in the question (the main window sets it): the button caption and
  // the action, which answers whether to close. Answers false when there is nothing to offer now.
  using TCloseAction = std::function<bool()>;
  using TCloseOption = std::function<bool(QString& ACaption, TCloseAction& AAction)>;
  static void SetCloseOption(TCloseOption AOption);

  // The current time (replaceable for tests).
  using TClock = std::function<QDateTime()>;
  static TClock SetClock(TClock AClock);
  static QDateTime Now();

  // The event posted to a window to close it without the question.
  static int CloseEventType();

  bool Forced() const { return FForced; }
  void SetForced(bool AForced) { FForced = AForced; }
  bool Ending() const { return FEnding; }
  void SetEnding(bool AEnding) { FEnding = AEnding; }

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  explicit TAppExitGuard(QWidget* AForm);
  QWidget* FForm;
  bool FForced = false;
  bool FEnding = false;
};

// The one watch of the program: input counts as activity, the main window gets its guard once it is
// shown, and every 15 seconds the idle check runs.
class TAppExitGuardEvents : public QObject {
  Q_OBJECT
public:
  static constexpr int CheckMs = 15000;
  explicit TAppExitGuardEvents(QObject* AParent = nullptr);
  static TAppExitGuardEvents* Instance();
  QTimer* Timer() const { return FTimer; }
  // What the timer does.
  void Tick();

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  void InstallOnMainForm();
  QTimer* FTimer;
  QPoint FMousePos;
};

// Counts the countdown window's seconds down.
class TAppIdleCountdown : public QObject {
  Q_OBJECT
public:
  static constexpr int Seconds = 60;
  TAppIdleCountdown(TfrmAppDialog* ADialog, int AMinutes, int ASeconds);
  static QString Text(int AMinutes, int ASeconds);
  // Shows the countdown modally; true when it ran out.
  static bool Run(int AMinutes);
  // One second passed.
  void Tick();
  int Left() const { return FLeft; }
  QTimer* Timer() const { return FTimer; }

private:
  TfrmAppDialog* FDialog;
  int FMinutes;
  int FLeft;
  QTimer* FTimer;
};
