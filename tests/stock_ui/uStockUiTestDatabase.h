#pragma once
// The goods test database of the stock tests, for the printouts and the turnover report.
#include "../stock/uStockTestDatabase.h"

#include <QProcess>

// Runs a tool with its standard input; its standard output.
inline QString RunTestTool(const QString& AProgram, const QStringList& AArgs, const QByteArray& AInput = {}) {
  QProcess Process;
  Process.start(AProgram, AArgs);
  Process.waitForStarted(30000);
  Process.write(AInput);
  Process.closeWriteChannel();
  Process.waitForFinished(30000);
  return QString::fromUtf8(Process.readAllStandardOutput());
}
