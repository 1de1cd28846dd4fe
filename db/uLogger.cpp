#include "db/uLogger.h"

#include "db/uAppDataFolder.h"
#include "platform/uDbConnection.h"
#include "platform/uPlatformFiles.h"
#include "platform/uPlatformOs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int LogAttempts = 6;
constexpr int LogPauseMs = 250;
const QByteArray Utf8Bom("\xEF\xBB\xBF");

QString SystemErrorText(int AError) { return QString::fromLocal8Bit(std::strerror(AError)); }

QString ExceptionText(const std::exception& AError) {
  if (const auto* Own = dynamic_cast<const Exception*>(&AError)) return Own->Message();
  return QString::fromUtf8(AError.what());
}

// The log file held for one append: opened for writing with writes by others refused until it is
// closed (an exclusive flock here, the share mode on Windows).
class TLockedLogFile {
public:
  ~TLockedLogFile() { Close(); }

  // False with the reason when the file cannot be opened or another process holds it.
  bool Open(const QString& APath, QString& AError) {
    // A new log file is the owner's only; an existing one keeps its mode.
    FFd = PlatformOpenOwnerOnly(APath, O_WRONLY);
    if (FFd < 0) {
      AError = SystemErrorText(errno);
      return false;
    }
#ifndef Q_OS_WIN
    if (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
      AError = errno == EWOULDBLOCK ? QStringLiteral("plik jest zajęty przez inny proces") : SystemErrorText(errno);
      Close();
      return false;
    }
#endif
    return true;
  }

  // Whether the open file is still the one at APath (another writer may have moved it aside between
  // our open and our lock).
  bool IsAt(const QString& APath) const {
#ifdef Q_OS_WIN
    Q_UNUSED(APath);
    return true; // an open file cannot be renamed there
#else
    struct stat Opened, Named;
    return ::fstat(FFd, &Opened) == 0 && ::stat(QFile::encodeName(APath).constData(), &Named) == 0 &&
           Opened.st_dev == Named.st_dev && Opened.st_ino == Named.st_ino;
#endif
  }

  int64_t Size() const {
#ifdef Q_OS_WIN
    return _filelengthi64(FFd);
#else
    struct stat Info;
    return ::fstat(FFd, &Info) == 0 ? static_cast<int64_t>(Info.st_size) : -1;
#endif
  }

  bool Append(const QByteArray& AData, QString& AError) {
#ifdef Q_OS_WIN
    if (_lseeki64(FFd, 0, SEEK_END) < 0) {
#else
    if (::lseek(FFd, 0, SEEK_END) < 0) {
#endif
      AError = SystemErrorText(errno);
      return false;
    }
    const char* Data = AData.constData();
    qsizetype Left = AData.size();
    while (Left > 0) {
#ifdef Q_OS_WIN
      const int Written = _write(FFd, Data, static_cast<unsigned>(Left));
#else
      const ssize_t Written = ::write(FFd, Data, static_cast<size_t>(Left));
      if (Written < 0 && errno == EINTR) continue;
#endif
      if (Written <= 0) {
        AError = SystemErrorText(errno);
        return false;
      }
      Data += Written;
      Left -= Written;
    }
    return true;
  }

  void Close() {
    if (FFd < 0) return;
#ifdef Q_OS_WIN
    _close(FFd);
#else
    ::close(FFd); // releases the lock
#endif
    FFd = -1;
  }

private:
  int FFd = -1;
};

// Moves the full file to "<path without extension>_yyyymmdd-hhnnss[-n].log", never over another file.
bool MoveAside(const QString& APath, const QDateTime& ANow, QString& AError) {
  const QFileInfo Info(APath);
  const QString Base = Info.path() + u'/' + Info.completeBaseName() + u'_' + ANow.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString Target = Base + QStringLiteral(".log");
  for (int Number = 1; QFileInfo::exists(Target); ++Number)
    Target = Base + u'-' + QString::number(Number) + QStringLiteral(".log");
  QFile File(APath);
  if (!File.rename(Target)) {
    AError = QStringLiteral("Nie można przenieść pliku dziennika do %1: %2").arg(Target, File.errorString());
    return false;
  }
  return true;
}

// One attempt: folder, rotation, open with writes by others refused, byte order mark on an empty file,
// the line at the end, close.
bool AppendOnce(const QString& APath, const QByteArray& ALine, int64_t ASizeLimit, const QDateTime& ANow, QString& AError) {
  const QString Folder = QFileInfo(APath).path();
  if (!QDir().mkpath(Folder)) {
    AError = QStringLiteral("Nie można utworzyć folderu dziennika %1").arg(Folder);
    return false;
  }
  // A file moved aside (by us or by another writer) is followed by one more open of the new file.
  for (int Open = 0; Open < 3; ++Open) {
    TLockedLogFile File;
    if (!File.Open(APath, AError)) return false;
    if (!File.IsAt(APath)) continue;
    const int64_t Size = File.Size();
    if (Size < 0) {
      AError = SystemErrorText(errno);
      return false;
    }
    if (Size > 0 && Size + ALine.size() > ASizeLimit) {
      File.Close();
      if (!MoveAside(APath, ANow, AError)) return false;
      continue;
    }
    return File.Append(Size == 0 ? Utf8Bom + ALine : ALine, AError);
  }
  AError = QStringLiteral("Plik dziennika jest stale przenoszony przez inny proces");
  return false;
}

struct TLogRow {
  QDateTime Time;
  QString Level;
  QString Text;
};

struct TLogState {
  TLogState()
      : ProgramName(AppExeBaseName()), ComputerName(PlatformComputerName()), UserName(PlatformOsUserName()) {}

  // Recursive so that an entry written while an entry is being written (by code the sink calls) cannot
  // deadlock; such a nested entry reaches the file only.
  std::recursive_mutex Lock;
  const QString ProgramName;
  const QString ComputerName;
  const QString UserName;
  TLogOptions Options;
  bool ToDatabase = true;
  TDbConnection* Connection = nullptr;
  int ListenerId = -1;
  QThread* ConnectionThread = nullptr;
  QPointer<QObject> Queue; // lives in the connection's thread; queued rows run there
  uint64_t Sink = 0;       // changes with every new connection, so a queued row never reaches another one
  QString LastError;
};

TLogState& State() {
  static TLogState GState;
  return GState;
}

// Runs AAction on the log's state under its lock.
template <typename F>
auto Locked(F AAction) {
  TLogState& S = State();
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  return AAction(S);
}

thread_local int GDepth = 0;

struct TDepthGuard {
  TDepthGuard() { ++GDepth; }
  ~TDepthGuard() { --GDepth; }
};

void InsertRow(TLogState& AState, const TLogRow& ARow) {
  TDbConnection& Connection = *AState.Connection;
  if (!Connection.Connected()) return;
  TDbQuery Query(Connection,
                 QStringLiteral("INSERT INTO dziennik (czas, poziom, program, komputer, uzytkownik_windows, tresc) "
                                "VALUES (:czas, :poziom, :program, :komputer, :uzytkownik_windows, :tresc)"));
  Query.SetDateTimeParam(QStringLiteral("czas"), ARow.Time);
  Query.SetTextParam(QStringLiteral("poziom"), ARow.Level);
  Query.SetTextParam(QStringLiteral("program"), AState.ProgramName);
  Query.SetTextParam(QStringLiteral("komputer"), AState.ComputerName);
  Query.SetTextParam(QStringLiteral("uzytkownik_windows"), AState.UserName);
  Query.SetTextParam(QStringLiteral("tresc"), ARow.Text);
  Query.ExecSQL();
}

bool InsertRowGuarded(TLogState& AState, const TLogRow& ARow) {
  try {
    InsertRow(AState, ARow);
    return true;
  } catch (const std::exception& AError) {
    AState.LastError = QStringLiteral("Nie można zapisać wpisu dziennika w bazie danych: ") + ExceptionText(AError);
  } catch (...) {
    AState.LastError = QStringLiteral("Nie można zapisać wpisu dziennika w bazie danych.");
  }
  return false;
}

// Runs on the connection's thread for a row logged on another thread.
void InsertQueuedRow(const TLogRow& ARow, uint64_t ASink) {
  Locked([&](TLogState& S) {
    if (S.Sink != ASink || !S.Connection || !S.ToDatabase || GDepth > 0) return;
    TDepthGuard Depth;
    InsertRowGuarded(S, ARow);
  });
}

// Detaches the sink; the caller holds the lock.
void DropConnection(TLogState& AState, bool ARemoveListener) {
  if (AState.Connection && ARemoveListener && AState.ListenerId >= 0) AState.Connection->RemoveListener(AState.ListenerId);
  AState.Connection = nullptr;
  AState.ListenerId = -1;
  AState.ConnectionThread = nullptr;
  if (AState.Queue) AState.Queue->deleteLater();
  AState.Queue = nullptr;
  ++AState.Sink;
}

bool WriteToFile(TLogState& AState, const QDateTime& ANow, const QByteArray& ALine) {
  const QString Path = LogFilePath();
  QString Error;
  for (int Attempt = 1; Attempt <= LogAttempts; ++Attempt) {
    if (Attempt > 1) {
      if (AState.Options.Pause)
        AState.Options.Pause(LogPauseMs);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(LogPauseMs));
    }
    if (AppendOnce(Path, ALine, AState.Options.SizeLimit, ANow, Error)) return true;
  }
  AState.LastError = QStringLiteral("Nie można zapisać wpisu w pliku dziennika %1: %2").arg(Path, Error);
  return false;
}

} // namespace

QString LogLevelName(TLogLevel ALevel) {
  switch (ALevel) {
  case llDiagnostic: return QStringLiteral("DIAGNOSTYKA");
  case llInfo: return QStringLiteral("INFORMACJA");
  case llWarning: return QStringLiteral("OSTRZEŻENIE");
  case llError: return QStringLiteral("BŁĄD");
  }
  return QString::number(static_cast<int>(ALevel));
}

bool LogWrite(TLogLevel ALevel, const QString& AText) {
  try {
    TLogState& S = State();
    std::lock_guard<std::recursive_mutex> Guard(S.Lock);
    TDepthGuard Depth;
    const QDateTime Now = S.Options.Clock ? S.Options.Clock() : QDateTime::currentDateTime();
    const TLogRow Row{Now, LogLevelName(ALevel), AText};
    const QString Line = Now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral(" [") + Row.Level +
                         QStringLiteral("] ") + AText + QStringLiteral("\r\n");
    bool Result = WriteToFile(S, Now, Line.toUtf8());
    if (S.ToDatabase && S.Connection && GDepth == 1) {
      if (QThread::currentThread() == S.ConnectionThread) {
        Result = InsertRowGuarded(S, Row) && Result;
      } else if (S.Queue) {
        const uint64_t Sink = S.Sink;
        QMetaObject::invokeMethod(S.Queue.data(), [Row, Sink] { InsertQueuedRow(Row, Sink); }, Qt::QueuedConnection);
      }
    }
    return Result;
  } catch (...) {
    return false;
  }
}

bool LogInfo(const QString& AText) { return LogWrite(llInfo, AText); }
bool LogWarning(const QString& AText) { return LogWrite(llWarning, AText); }
bool LogError(const QString& AText) { return LogWrite(llError, AText); }

QString LogFormatText(const QString& AFormat, std::initializer_list<TFormatArg> AArgs) {
  try {
    return FormatArgs(AFormat, AArgs);
  } catch (const std::exception& AError) {
    return AFormat + QStringLiteral(" [błąd formatu komunikatu: ") + ExceptionText(AError) + u']';
  } catch (...) {
    return AFormat + QStringLiteral(" [błąd formatu komunikatu: ]");
  }
}

void SetLogConnection(TDbConnection* AConnection) {
  Locked([AConnection](TLogState& S) {
    if (S.Connection == AConnection) return;
    DropConnection(S, true);
    if (!AConnection) return;
    S.Connection = AConnection;
    S.ConnectionThread = QThread::currentThread();
    S.Queue = new QObject();
    S.ListenerId = AConnection->AddListener([AConnection](TDbConnectionEvent AEvent) {
      if (AEvent != ceDestroy) return;
      Locked([AConnection](TLogState& AState) {
        if (AState.Connection == AConnection) DropConnection(AState, false);
      });
    });
  });
}

TDbConnection* LogConnection() {
  return Locked([](TLogState& S) { return S.Connection; });
}

void ReleaseLogConnection(TDbConnection* AConnection) {
  Locked([AConnection](TLogState& S) {
    if (AConnection && S.Connection == AConnection) DropConnection(S, true);
  });
}

void SetLogToDatabase(bool AOn) {
  Locked([AOn](TLogState& S) { S.ToDatabase = AOn; });
}

bool LogToDatabase() {
  return Locked([](TLogState& S) { return S.ToDatabase; });
}

QString LogLastError() {
  return Locked([](TLogState& S) { return S.LastError; });
}

QString LogFilePath() {
  return Locked([](TLogState& S) {
    if (!S.Options.FilePath.isEmpty()) return S.Options.FilePath;
    return QDir(AppDataDirectory()).filePath(S.ProgramName + QStringLiteral(".log"));
  });
}

void SetLogOptions(const TLogOptions& AOptions) {
  Locked([&AOptions](TLogState& S) { S.Options = AOptions; });
}

TLogOptions LogOptions() {
  return Locked([](TLogState& S) { return S.Options; });
}
