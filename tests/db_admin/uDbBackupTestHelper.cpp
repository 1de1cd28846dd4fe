// A program the backup tests start and kill. Modes:
//   backup <database> <archive> <step>  runs the backup and pauses at the named step
//   hold <database>                     keeps the database open through the data access
//   wal <database>                      commits rows in WAL mode without a checkpoint and stays open
// It writes "PAUSED" on a line of its own when it waits; it waits until its input is closed.
#include "db_admin/uDbFileBackup.h"
#include "platform/uDbConnection.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <unistd.h>

namespace {

void Pause() {
  std::fputs("PAUSED\n", stdout);
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
}

TDbConnectionParams Profile(const QString& APath) {
  TDbConnectionParams p;
  p.Provider = QStringLiteral("SQLite");
  p.Database = APath;
  return p;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3)
    return 2;
  const QString mode = args.at(1);
  const QString database = args.at(2);
  if (mode == QLatin1String("backup") && args.size() == 5) {
    const QString step = args.at(4);
    TDbFileBackup::StepHook() = [&](const QString& AStep, const QString&) {
      if (AStep == step)
        Pause();
    };
    QString error;
    const bool ok = TDbFileBackup::Backup(Profile(database), args.at(3), error);
    std::fprintf(stdout, "%s\n", ok ? "OK" : error.toUtf8().constData());
    return ok ? 0 : 1;
  }
  TDbConnection connection;
  connection.SetProviderName(QStringLiteral("SQLite"));
  connection.SetDatabase(database);
  connection.Connect();
  if (mode == QLatin1String("wal")) {
    connection.ExecSQL(QStringLiteral("PRAGMA journal_mode=WAL"));
    connection.ExecSQL(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    connection.StartTransaction();
    connection.ExecSQL(QStringLiteral("INSERT INTO towar (nazwa, cena) VALUES ('Z dziennika 1', 1.5), ('Z dziennika 2', 2.5)"));
    connection.Commit();
  } else if (mode != QLatin1String("hold")) {
    return 2;
  }
  Pause();
  return 0;
}
