#pragma once
// What the backup tests share: a SQL Server profile for the scripted server and running a program.
#include "db/uDbConnectionConfig.h"

#include <QProcess>
#include <QString>
#include <QStringList>

inline TDbConnectionParams DbAdminServerProfile() {
  TDbConnectionParams p;
  p.Provider = QStringLiteral("SQL Server");
  p.Server = QStringLiteral("SERWER");
  p.Database = QStringLiteral("Firma");
  p.UserName = QStringLiteral("sa");
  p.Password = QStringLiteral("x");
  return p;
}

// Runs a program to its end; its standard output (and AExitCode).
inline QString RunProgram(const QString& AProgram, const QStringList& AArgs, int* AExitCode = nullptr, const QByteArray& AInput = {}) {
  QProcess process;
  process.start(AProgram, AArgs);
  process.write(AInput);
  process.closeWriteChannel();
  process.waitForFinished(60000);
  if (AExitCode)
    *AExitCode = process.exitCode();
  return QString::fromUtf8(process.readAllStandardOutput());
}
