// Test helper: holds a user's session lock in a process of its own.
//   users_session_lock_holder <database file> <product> <user id> <computer>
// Prints "held" once the lock is taken (or "busy"), then keeps it until its input ends or it is killed.
#include "db/uLogger.h"
#include "db/uMigrationModules.h"
#include "platform/uDbConnection.h"
#include "tests/support/uTestDatabase.h"
#include "users/uUserSchema.h"
#include "users/uUserSessionLock.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <database> <product> <user id> <computer>\n", argv[0]);
    return 2;
  }
  try {
    TLogOptions Log; // beside the database, never waiting
    Log.FilePath = QString::fromLocal8Bit(argv[1]) + QStringLiteral(".log");
    Log.Pause = [](int) {};
    SetLogOptions(Log);
    RegisterTestMigrationModules();
    TDbConnection Connection;
    OpenTestDatabase(Connection, QString::fromLocal8Bit(argv[1]), false);
    TUserSessionLock Lock(&Connection, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[4]));
    TUserSessionInfo Info;
    const bool Taken = Lock.Acquire(QString::fromLatin1(argv[3]).toInt(), Info);
    std::printf("%s\n", Taken ? "held" : "busy");
    std::fflush(stdout);
    if (!Taken)
      return 1;
    while (std::getchar() != EOF) {
    }
    return 0;
  } catch (const std::exception& E) {
    std::printf("error: %s\n", E.what());
    return 3;
  }
}
