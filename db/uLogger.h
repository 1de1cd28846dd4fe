#pragma once
// The program log: every entry goes to the log file in the data folder (named after the program file,
// ".log") and, once start-up hands over the program's connection, as a row into table dziennik.
//
// File: UTF-8, a byte order mark at the start of a new file, one line per entry
// "yyyy-mm-dd hh:nn:ss.zzz [LEVEL] text" + CR LF. Before a line would take the file past the size limit
// the file is moved to "<name>_yyyymmdd-hhnnss.log" (then "-1", "-2"... when taken). Each entry opens,
// locks, appends and closes the file; while another process holds it, up to six attempts are made with
// pauses of 250 ms between them.
//
// Logging never raises: a failed entry is dropped, the call returns false and LogLastError keeps why.
// Any thread may log; whole entries are serialised. An entry from a thread other than the one that set
// the connection writes its line at once and queues its row to the connection's thread (through that
// thread's event loop), so the connection is only ever used on its own thread.
#include "common/uFormat.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>

class TDbConnection;

enum TLogLevel {
  llDiagnostic = 0, // "DIAGNOSTYKA": no routine writes it
  llInfo = 1,       // "INFORMACJA"
  llWarning = 2,    // "OSTRZEŻENIE"
  llError = 3,      // "BŁĄD"
};

QString LogLevelName(TLogLevel ALevel);

// The core: writes one entry to every active sink; true when each of them took it.
bool LogWrite(TLogLevel ALevel, const QString& AText);
bool LogInfo(const QString& AText);
bool LogWarning(const QString& AText);
bool LogError(const QString& AText);

// The formatted text of an entry; a format that does not fit its arguments gives the format itself
// followed by " [błąd formatu komunikatu: <error>]". Never raises.
QString LogFormatText(const QString& AFormat, std::initializer_list<TFormatArg> AArgs);

template <typename... TArgs>
bool LogInfoFmt(const QString& AFormat, const TArgs&... AArgs) {
  return LogInfo(LogFormatText(AFormat, {TFormatArg(AArgs)...}));
}
template <typename... TArgs>
bool LogWarningFmt(const QString& AFormat, const TArgs&... AArgs) {
  return LogWarning(LogFormatText(AFormat, {TFormatArg(AArgs)...}));
}
template <typename... TArgs>
bool LogErrorFmt(const QString& AFormat, const TArgs&... AArgs) {
  return LogError(LogFormatText(AFormat, {TFormatArg(AArgs)...}));
}

// The database sink. Set it on the connection's own thread, after the schema is up to date; rows are
// inserted inside whatever transaction the connection has open. nullptr: file only. The sink lets go
// of a connection by itself when that connection is destroyed.
void SetLogConnection(TDbConnection* AConnection);
TDbConnection* LogConnection();
// Sets the sink to none when it is AConnection (a connection module being detached or freed).
void ReleaseLogConnection(TDbConnection* AConnection);
// The switch of the database sink; on initially.
void SetLogToDatabase(bool AOn);
bool LogToDatabase();

// Why the last failed entry failed; empty when none has.
QString LogLastError();
// The file the next entry goes to.
QString LogFilePath();

// The log's fixed settings, replaceable by tests and benchmarks.
struct TLogOptions {
  QString FilePath;                         // empty: the data folder + program name + ".log"
  int64_t SizeLimit = 104857600;            // bytes one file may reach
  std::function<void(int AMilliseconds)> Pause; // between attempts; empty: sleeps
  std::function<QDateTime()> Clock;         // empty: the current local time
};
void SetLogOptions(const TLogOptions& AOptions);
TLogOptions LogOptions();
