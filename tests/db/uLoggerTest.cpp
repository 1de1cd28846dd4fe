/*
 * Checks the logger end to end against a temporary log file and a SQLite database: each test
 * writes entries through LogInfo, LogWarning, LogError, LogWrite or the Fmt forms, then compares
 * the file's bytes or the table's rows. The fixture's TTestLog redirects the log, freezes the
 * clock at its Now field and records pauses instead of sleeping, so timestamps and retry counts
 * are exact. Tests move Now or set OnPause to steer timing. Rotation at the size limit, file
 * modes, another process holding the file lock, and the handover, release and failure of the
 * database connection are covered; the database fixture first creates the log table from
 * LogTableSql.
 */
#include "db/uAppDataFolder.h"
#include "db/uDbMigrations.h"
#include "db/uLogger.h"
#include "platform/uPlatformOs.h"
#include "uDbFilesTestSupport.h"
#include "uSchemaTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The three-byte mark the logger writes once at the head of each new file; tests that parse lines
// skip it with mid(3).
const QByteArray Bom("\xEF\xBB\xBF");

// Every entry ends in CR LF, and breaks inside a message are written unchanged, as the two-line
// warning below shows.
QByteArray Line(const char* AText) { return QByteArray(AText) + "\r\n"; }

class LoggerTest : public ::testing::Test {
protected:
  // Built before each test and destroyed after it, so every test starts on an empty file in its
  // own folder and leaves the default options restored.
  TTestLog Log;
};

TEST_F(LoggerTest, WritesOneLinePerEntryAfterASingleByteOrderMark) {
  EXPECT_TRUE(LogInfo(QStringLiteral("Start programu")));
  // Moving the frozen clock by 1001 ms turns 07:08:09.012 into 07:08:10.013, the stamp the three
  // later lines share.
  Log.Now = Log.Now.addMSecs(1001);
  EXPECT_TRUE(LogWarning(QStringLiteral("Dwie\r\nlinie")));
  EXPECT_TRUE(LogError(QStringLiteral("Zażółć")));
  EXPECT_TRUE(LogWrite(llDiagnostic, QStringLiteral("diagnostyka")));
  EXPECT_EQ(Log.Bytes(), Bom + Line("2024-03-05 07:08:09.012 [INFORMACJA] Start programu") +
                             Line("2024-03-05 07:08:10.013 [OSTRZEŻENIE] Dwie\r\nlinie") +
                             Line("2024-03-05 07:08:10.013 [BŁĄD] Zażółć") +
                             Line("2024-03-05 07:08:10.013 [DIAGNOSTYKA] diagnostyka"));
  // A free file is written on the first attempt, so no pause is recorded.
  EXPECT_TRUE(Log.Pauses.isEmpty());
}

TEST_F(LoggerTest, FormattedFormsAppendTheFormatErrorInsteadOfRaising) {
  // Captures the exact message the formatter raises for a missing argument, so the warning's
  // expected line can embed it: the Fmt form appends it after the unformatted pattern instead of
  // throwing.
  const QString FormatError = MessageOf<EConvertError>([] { Format(QStringLiteral("%d z %d"), 1); });
  EXPECT_TRUE(LogInfoFmt(QStringLiteral("Dokument %s nr %d"), "PZ", 7));
  EXPECT_TRUE(LogWarningFmt(QStringLiteral("%d z %d"), 1));
  EXPECT_TRUE(LogErrorFmt(QStringLiteral("Liczba %d"), "tekst"));
  const QStringList Lines = QString::fromUtf8(Log.Bytes().mid(3)).split(QStringLiteral("\r\n"));
  ASSERT_GE(Lines.size(), 3);
  EXPECT_EQ(Lines[0], QStringLiteral("2024-03-05 07:08:09.012 [INFORMACJA] Dokument PZ nr 7"));
  EXPECT_EQ(Lines[1], QStringLiteral("2024-03-05 07:08:09.012 [OSTRZEŻENIE] %d z %d [błąd formatu komunikatu: ") + FormatError + u']');
  // Only the prefix is checked for the type mismatch, because its formatter message is not
  // captured here.
  EXPECT_TRUE(Lines[2].startsWith(QStringLiteral("2024-03-05 07:08:09.012 [BŁĄD] Liczba %d [błąd formatu komunikatu: ")));
}

TEST_F(LoggerTest, DefaultFileIsNamedAfterTheProgramInTheDataFolder) {
  // Default options place the log in the application data folder, named after the executable's
  // base name plus .log.
  SetLogOptions(TLogOptions());
  EXPECT_EQ(LogFilePath(), QDir(AppDataDirectory()).filePath(AppExeBaseName() + QStringLiteral(".log")));
}

// A line of exactly ABytes bytes, CR LF included.
QString TextForLineOf(int ABytes) {
  // The fixed part is a 24-character timestamp with its space, 13 characters of "[INFORMACJA] "
  // and 2 of CR LF, 39 bytes in all, so a 100-byte line gets 61 x's. It holds only for this level
  // and single-byte text.
  const int Fixed = static_cast<int>(QByteArray("2024-03-05 07:08:09.012 [INFORMACJA] \r\n").size());
  return QString(ABytes - Fixed, u'x');
}

TEST_F(LoggerTest, RotatesOnlyWhenTheLineWouldPassTheLimit) {
  ASSERT_TRUE(LogInfo(QStringLiteral("pierwszy")));
  TLogOptions Options = LogOptions();
  // The limit is the current size plus 100, so a 100-byte line lands exactly on it.
  Options.SizeLimit = QFileInfo(Log.Path()).size() + 100;
  SetLogOptions(Options);

  ASSERT_TRUE(LogInfo(TextForLineOf(100))); // exactly at the limit: same file
  EXPECT_EQ(QFileInfo(Log.Path()).size(), Options.SizeLimit);
  EXPECT_EQ(QDir(QFileInfo(Log.Path()).path()).entryList(QDir::Files).size(), 1);

  // Another 100 bytes of room; the next line is 150 bytes, 50 past the limit, so it must rotate
  // first.
  Options.SizeLimit += 100;
  SetLogOptions(Options);
  // Snapshot before the write: the rotated file must hold exactly these bytes and not the new
  // line.
  const QByteArray Full = Log.Bytes();
  ASSERT_TRUE(LogInfo(TextForLineOf(150))); // 50 bytes past it: the file moves aside
  // The rotated name is the log's base name with the frozen clock's date and time added.
  const QString Rotated = QFileInfo(Log.Path()).path() + QStringLiteral("/varenta_20240305-070809.log");
  EXPECT_EQ(TTestFolder::Read(Rotated), Full);
  const QByteArray Fresh = Log.Bytes();
  EXPECT_TRUE(Fresh.startsWith(Bom));
  // The fresh file holds the mark and only the new line: 3 + 150 bytes.
  EXPECT_EQ(Fresh.size(), 3 + 150);
}

TEST_F(LoggerTest, RotationTakesTheFirstFreeNumberedName) {
  const QString Folder = QFileInfo(Log.Path()).path();
  // Both the plain stamped name and its -1 form are taken, so rotation has to pick -2 and leave
  // both untouched.
  Log.Folder.Write(QStringLiteral("dziennik/varenta_20240305-070809.log"), "zajęty");
  Log.Folder.Write(QStringLiteral("dziennik/varenta_20240305-070809-1.log"), "zajęty");
  ASSERT_TRUE(LogInfo(QStringLiteral("pierwszy")));
  TLogOptions Options = LogOptions();
  // Ten bytes is below any line's length, so the next entry always rotates.
  Options.SizeLimit = 10;
  SetLogOptions(Options);
  ASSERT_TRUE(LogInfo(QStringLiteral("drugi")));
  EXPECT_EQ(TTestFolder::Read(Folder + QStringLiteral("/varenta_20240305-070809-2.log")),
            Bom + Line("2024-03-05 07:08:09.012 [INFORMACJA] pierwszy"));
  EXPECT_EQ(TTestFolder::Read(Folder + QStringLiteral("/varenta_20240305-070809.log")), QByteArray("zajęty"));
  EXPECT_EQ(Log.Bytes(), Bom + Line("2024-03-05 07:08:09.012 [INFORMACJA] drugi"));
}

TEST_F(LoggerTest, ANewLogFileIsTheOwnersOnlyAndAnExistingOneKeepsItsMode) {
  ASSERT_TRUE(LogInfo(QStringLiteral("pierwszy")));
  // The logger creates the file with 0600; after a chmod to 0644 an append keeps 0644, so the mode
  // is set only on creation.
  EXPECT_EQ(FileMode(Log.Path()), 0600);
  ASSERT_EQ(::chmod(QFile::encodeName(Log.Path()).constData(), 0644), 0);
  ASSERT_TRUE(LogInfo(QStringLiteral("drugi")));
  EXPECT_EQ(FileMode(Log.Path()), 0644);

  // the file a rotation starts is new
  TLogOptions Options = LogOptions();
  // Forcing a rotation makes the logger create a new file, which again gets 0600.
  Options.SizeLimit = 10;
  SetLogOptions(Options);
  ASSERT_TRUE(LogInfo(QStringLiteral("trzeci")));
  EXPECT_EQ(Log.Bytes(), Bom + Line("2024-03-05 07:08:09.012 [INFORMACJA] trzeci"));
  EXPECT_EQ(FileMode(Log.Path()), 0600);
}

// Another process that holds the log file's lock until its standard input closes.
class TFileHolder {
public:
  explicit TFileHolder(const QString& APath) {
    // flock takes a lock on the path and runs the shell command while holding it; the shell prints
    // held and cat then blocks on standard input.
    FProcess.start(QStringLiteral("flock"), {APath, QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo held; cat")});
    // Waiting for the echoed line means the lock is held before the constructor returns; the
    // ten-second bound stops a hang if flock never starts.
    FStarted = FProcess.waitForStarted() && FProcess.waitForReadyRead(10000);
  }
  ~TFileHolder() { Release(); }
  bool Holding() const { return FStarted; }
  void Release() {
    if (FProcess.state() == QProcess::NotRunning) return;
    // Closing standard input ends cat, so the shell exits and flock lets go of the lock.
    FProcess.closeWriteChannel();
    FProcess.waitForFinished(10000);
  }

private:
  QProcess FProcess;
  bool FStarted = false;
};

TEST_F(LoggerTest, WaitsForAnotherProcessHoldingTheFileAndGivesUpAfterSixAttempts) {
  ASSERT_TRUE(LogInfo(QStringLiteral("pierwszy")));
  const QByteArray Before = Log.Bytes();
  {
    TFileHolder Holder(Log.Path());
    ASSERT_TRUE(Holder.Holding());
    EXPECT_FALSE(LogInfo(QStringLiteral("utracony")));
    // Six attempts mean five 250 ms pauses between them; then the entry is dropped, the file stays
    // as it was and LogLastError is set.
    EXPECT_EQ(Log.Pauses, QList<int>({250, 250, 250, 250, 250}));
    EXPECT_EQ(Log.Bytes(), Before);
    EXPECT_FALSE(LogLastError().isEmpty());

    Log.Pauses.clear();
    // Releasing the lock during the second pause lets the third attempt succeed, so exactly two
    // pauses are recorded.
    Log.OnPause = [&] {
      if (Log.Pauses.size() == 2) Holder.Release();
    };
    EXPECT_TRUE(LogInfo(QStringLiteral("po zwolnieniu")));
    EXPECT_EQ(Log.Pauses.size(), 2);
  }
  EXPECT_EQ(Log.Bytes(), Before + Line("2024-03-05 07:08:09.012 [INFORMACJA] po zwolnieniu"));

  // Nothing stays locked between entries.
  const int Fd = ::open(QFile::encodeName(Log.Path()).constData(), O_WRONLY);
  ASSERT_GE(Fd, 0);
  // A non-blocking exclusive lock succeeds here only if the logger let go of its lock after the
  // last entry.
  EXPECT_EQ(::flock(Fd, LOCK_EX | LOCK_NB), 0);
  ::close(Fd);
}

class LoggerDatabaseTest : public LoggerTest {
protected:
  void SetUp() override {
    // Creates the log table on the fixture's connection; the logger is not given the connection
    // until a test calls SetLogConnection.
    for (const QString& Statement : LogTableSql(Db.Connection))
      Db.Connection.ExecSQL(Statement);
  }

  TSqliteTestDatabase Db;
};

TEST_F(LoggerDatabaseTest, RowsStartWhenTheConnectionIsHandedOverAndMatchTheLine) {
  // Before a connection is handed over, entries go to the file only.
  LogInfo(QStringLiteral("tylko plik"));
  EXPECT_EQ(Db.Count(QStringLiteral("dziennik")), 0);

  SetLogConnection(&Db.Connection);
  // A new clock value shows the row's time matches the line's stamp to the millisecond.
  Log.Now = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58, 999));
  EXPECT_TRUE(LogWarningFmt(QStringLiteral("Magazyn %s"), "główny"));
  TDbQuery Query(Db.Connection, QStringLiteral("SELECT * FROM dziennik"));
  Query.Open();
  ASSERT_FALSE(Query.Eof());
  EXPECT_EQ(Query.FieldDateTime(QStringLiteral("czas")), Log.Now);
  EXPECT_EQ(Query.FieldText(QStringLiteral("poziom")), QStringLiteral("OSTRZEŻENIE"));
  EXPECT_EQ(Query.FieldText(QStringLiteral("program")), AppExeBaseName());
  EXPECT_EQ(Query.FieldText(QStringLiteral("komputer")), PlatformComputerName());
  EXPECT_EQ(Query.FieldText(QStringLiteral("uzytkownik_windows")), PlatformOsUserName());
  EXPECT_EQ(Query.FieldText(QStringLiteral("tresc")), QStringLiteral("Magazyn główny"));
  // Exactly one row was written for the entry.
  Query.Next();
  EXPECT_TRUE(Query.Eof());
  EXPECT_TRUE(Log.Bytes().endsWith(Line("2024-12-31 23:59:58.999 [OSTRZEŻENIE] Magazyn główny")));
}

TEST_F(LoggerDatabaseTest, ARolledBackTransactionTakesTheRowButNotTheLine) {
  SetLogConnection(&Db.Connection);
  // The row is inserted inside the caller's transaction, so the rollback removes it while the file
  // line stays.
  Db.Connection.StartTransaction();
  LogError(QStringLiteral("w transakcji"));
  EXPECT_EQ(Db.Count(QStringLiteral("dziennik")), 1);
  Db.Connection.Rollback();
  EXPECT_EQ(Db.Count(QStringLiteral("dziennik")), 0);
  EXPECT_TRUE(Log.Bytes().endsWith(Line("2024-03-05 07:08:09.012 [BŁĄD] w transakcji")));
}

TEST_F(LoggerDatabaseTest, AnotherThreadQueuesItsRowToTheConnectionsThread) {
  SetLogConnection(&Db.Connection);
  // Counted before the worker runs; the worker thread must not run SQL on the connection itself.
  const int64_t Statements = Db.Connection.StatementCount();
  std::thread Worker([] { LogInfo(QStringLiteral("z wątku")); });
  Worker.join();
  // Unchanged after join: the row is queued, not executed.
  EXPECT_EQ(Db.Connection.StatementCount(), Statements);
  EXPECT_TRUE(Log.Bytes().endsWith(Line("2024-03-05 07:08:09.012 [INFORMACJA] z wątku")));
  // Delivering posted events on this thread, the connection's own, runs the queued insert.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Db.Column(QStringLiteral("SELECT tresc FROM dziennik")), QStringList{QStringLiteral("z wątku")});
}

TEST_F(LoggerDatabaseTest, TheSinkLetsGoOfAConnectionThatIsDestroyedOrReleased) {
  {
    TDbConnection Other;
    Db.Open(Other);
    SetLogConnection(&Other);
    SetLogToDatabase(true);
    EXPECT_EQ(LogConnection(), &Other);
  }
  // Destroying the connection clears the logger's pointer to it; later entries go to the file and
  // still succeed.
  EXPECT_EQ(LogConnection(), nullptr);
  EXPECT_TRUE(LogInfo(QStringLiteral("bez bazy")));

  SetLogConnection(&Db.Connection);
  // Releasing nullptr, or any connection other than the current one, leaves the current one in
  // place; releasing the current one clears it.
  ReleaseLogConnection(nullptr);
  EXPECT_EQ(LogConnection(), &Db.Connection);
  ReleaseLogConnection(&Db.Connection);
  EXPECT_EQ(LogConnection(), nullptr);
}

TEST_F(LoggerDatabaseTest, ADatabaseFailureIsSwallowedAndTheLineKept) {
  // With the table gone the insert fails: LogInfo returns false and sets LogLastError, yet the
  // file line is still written.
  Db.Connection.ExecSQL(QStringLiteral("DROP TABLE dziennik"));
  SetLogConnection(&Db.Connection);
  EXPECT_FALSE(LogInfo(QStringLiteral("bez tabeli")));
  EXPECT_TRUE(LogLastError().startsWith(QStringLiteral("Nie można zapisać wpisu dziennika w bazie danych: ")));
  EXPECT_TRUE(Log.Bytes().endsWith(Line("2024-03-05 07:08:09.012 [INFORMACJA] bez tabeli")));
}

} // namespace
