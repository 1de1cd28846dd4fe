#pragma once
// Shared by the tests of the log, the migrations and the program parameters: a SQLite file in a
// temporary folder, and the log sent to a temporary file with a fixed clock and no real pauses.
#include "db/uLogger.h"
#include "platform/uDbConnection.h"
#include "tests/support/uTestFolders.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable values in the failure messages of these tests.
inline void PrintTo(const QString& AText, std::ostream* AStream) { *AStream << '"' << AText.toStdString() << '"'; }
inline void PrintTo(const QStringList& AList, std::ostream* AStream) {
  *AStream << '{' << AList.join(QStringLiteral(", ")).toStdString() << '}';
}

// An open SQLite database in its own temporary folder.
struct TSqliteTestDatabase {
  TSqliteTestDatabase() { Open(Connection); }
  // Opens another connection on the same file.
  void Open(TDbConnection& AConnection) const {
    AConnection.SetProviderName(QStringLiteral("SQLite"));
    AConnection.SetDatabase(Folder.File(QStringLiteral("baza.db")));
    AConnection.SetSpecificOptions({QStringLiteral("ForceCreateDatabase=True")});
    AConnection.Connect();
  }
  // The first column of every row of a query, as text.
  QStringList Column(const QString& ASql) {
    QStringList Result;
    TDbQuery Query(Connection, ASql);
    for (Query.Open(); !Query.Eof(); Query.Next())
      Result.append(Query.FieldText(0));
    return Result;
  }
  int64_t Count(const QString& ATable) {
    TDbQuery Query(Connection, QStringLiteral("SELECT COUNT(*) FROM ") + ATable);
    Query.Open();
    return Query.FieldInteger(0);
  }

  TTestFolder Folder;
  TDbConnection Connection;
};

// Sends the log to a file of a temporary folder for the life of the object; the clock stands still
// at Now (tests move it) and pauses are counted instead of slept.
struct TTestLog {
  TTestLog() {
    TLogOptions Options;
    Options.FilePath = Folder.File(QStringLiteral("dziennik/varenta.log"));
    Options.Pause = [this](int AMilliseconds) {
      Pauses.append(AMilliseconds);
      if (OnPause) OnPause();
    };
    Options.Clock = [this] { return Now; };
    SetLogOptions(Options);
  }
  ~TTestLog() {
    SetLogConnection(nullptr);
    SetLogToDatabase(true);
    SetLogOptions(TLogOptions());
  }
  QString Path() const { return LogOptions().FilePath; }
  QByteArray Bytes() const { return TTestFolder::Read(Path()); }

  TTestFolder Folder;
  QDateTime Now = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 12));
  QList<int> Pauses;
  std::function<void()> OnPause;
};
