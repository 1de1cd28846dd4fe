#pragma once
// A named lock for the whole computer, in place of a named global mutex: an exclusive flock on a file
// (mode 0666) in a machine-wide folder. The lock lives as long as its handle: until Give or the end of
// the process, so a crashed program never leaves it behind. A lock held by any process (of any OS
// user) is busy; a file nobody holds a lock on is free, whoever made it; a file this OS user may not
// open counts as busy.
#include <QString>

class TMachineLock {
public:
  TMachineLock() = delete;

  static constexpr int NoHandle = -1;

  // The machine-wide folder of the lock files: /run/lock, else /var/lock, else the temporary folder.
  static QString Folder();
  // The file of a lock name; characters outside letters, digits, "-", "." and "_" are written as %XX.
  static QString FilePath(const QString& AName);

  // Takes the lock without waiting: its handle, or NoHandle when it is busy. Other failures of the
  // operating system raise EInOutError.
  static int TryTake(const QString& AName);
  // The same as a shared take: many may hold it together; busy while somebody holds it exclusively.
  static int TryTakeShared(const QString& AName);
  // Gives a taken lock up; NoHandle does nothing.
  static void Give(int AHandle);
  // Whether somebody (this process included) holds the lock now; a missing file is not held.
  static bool IsHeld(const QString& AName);
};
