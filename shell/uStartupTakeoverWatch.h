#pragma once
// Watches, every 2 seconds from the login until the session is released or freed, whether another
// session took the logged-in user over or an administrator logged him out; then it ends this program
// with a message. At most one exists, held by TAppStartup.
#include <QObject>
#include <QString>

class QTimer;
class TUserSessionLock;

class TStartupTakeoverWatch : public QObject {
  Q_OBJECT
public:
  static constexpr int IntervalMs = 2000;

  // The lock is not owned. The timer is running when this returns.
  TStartupTakeoverWatch(TUserSessionLock* ALock, const QString& AUserName);
  ~TStartupTakeoverWatch() override;

  // One look at the lock: true when the session has just been ended by another one.
  bool Check();
  bool TakenOver() const { return FTakenOver; }
  QTimer* Timer() const { return FTimer; }
  const QString& UserName() const { return FUserName; }

  // The texts of the message and the log line.
  static QString Suffix(const QString& AComputerName, const QDateTime& AStartedAtUtc);

private:
  void EndProgram();

  TUserSessionLock* FLock;
  QString FUserName;
  QTimer* FTimer;
  bool FTakenOver = false;
};
