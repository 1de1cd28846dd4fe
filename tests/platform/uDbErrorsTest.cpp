// Database errors a user can read, writers that wait for each other, and the mode of a new database file.
#include "platform/uDbConnection.h"
#include "tests/support/uTestEnvironment.h"
#include "tests/support/uTestFolders.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <latch>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace {

// The driver's texts written to the error log while it lives.
class TErrorLogCapture {
public:
  // The installed lambda captures this, so the capture must outlive every log call made while it
  // is installed.
  TErrorLogCapture() {
    SetDbErrorLog([this](const QString& AText) { Lines << AText; });
  }
  // The log is reset to an empty function so that a later driver error cannot append to the Lines
  // of a destroyed object.
  ~TErrorLogCapture() { SetDbErrorLog({}); }
  QStringList Lines;
};

// Each test gets its own FFolder, and every database path the tests build is made inside it
// through Path or FFolder.File.
class DbErrors : public ::testing::Test {
protected:
  QString Path(const char* AName = "baza.db") const { return FFolder.File(QString::fromLatin1(AName)); }
  // This is the form in which the expected messages name a database file: the native path wrapped
  // in double quotes.
  static QString Quoted(const QString& APath) { return QLatin1Char('"') + QDir::toNativeSeparators(APath) + QLatin1Char('"'); }

  // Only ACreate adds the ForceCreateDatabase option. Tests that must open an existing file, or
  // see a file refused, pass false so that no option text is set.
  static void Configure(TDbConnection& AConnection, const QString& APath, bool ACreate = true) {
    AConnection.SetProviderName(QStringLiteral("SQLite"));
    AConnection.SetDatabase(APath);
    if (ACreate)
      AConnection.SetSpecificOptionsText(QStringLiteral("SQLite.ForceCreateDatabase=True\r\n"));
  }

  // A database file with table t (a unique column) and a few rows.
  QString CreateDatabase(const char* AName = "baza.db") const {
    // Two rows, 'A' and 'B', give the later tests a duplicate for 'A' and a starting count of 2.
    TDbConnection connection;
    Configure(connection, Path(AName));
    connection.Connect();
    connection.ExecSQL(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, kod VARCHAR(20) UNIQUE, dane BLOB)"));
    connection.ExecSQL(QStringLiteral("INSERT INTO t (kod) VALUES ('A'), ('B')"));
    return Path(AName);
  }

  // "<kind>: <message>" of what AProc raises; "(none)" when it raises nothing.
  static QString ErrorOf(const std::function<void()>& AProc) {
    // Only EDatabaseError is caught, so any other exception escapes and fails the test instead of
    // being turned into a string.
    try {
      AProc();
    } catch (const EDatabaseError& e) {
      return QString::number(e.Kind()) + QStringLiteral(": ") + e.Message();
    }
    return QStringLiteral("(none)");
  }
  // Builds the same "<kind>: <message>" string as ErrorOf, with the kind written as its number, so
  // both sides can be compared as plain text.
  static QString Expected(TDbErrorKind AKind, const char* AMessage) {
    return QString::number(AKind) + QStringLiteral(": ") + QString::fromUtf8(AMessage);
  }

  static mode_t ModeOf(const QString& APath) {
    struct stat status {};
    // Masking with 0777 keeps only the permission bits and drops the file type. A failed stat
    // gives 0, which never equals an expected mode such as 0600.
    return ::stat(QFile::encodeName(APath).constData(), &status) == 0 ? (status.st_mode & 0777) : 0;
  }

  TTestFolder FFolder;
};

} // namespace

// Extended codes such as SQLITE_BUSY_SNAPSHOT or SQLITE_IOERR_FSYNC must give the kind of their
// primary code. Among the constraint codes, only UNIQUE and PRIMARYKEY count as a duplicate key;
// plain SQLITE_CONSTRAINT and the foreign key code fall to dekOther.
TEST(DbErrorKinds, SqliteResultCodes) {
  const struct {
    int Code;
    TDbErrorKind Kind;
  } cases[] = {
      {SQLITE_BUSY, dekBusy},
      {SQLITE_BUSY_SNAPSHOT, dekBusy},
      {SQLITE_LOCKED, dekLocked},
      {SQLITE_LOCKED_SHAREDCACHE, dekLocked},
      {SQLITE_NOTADB, dekNotADatabase},
      {SQLITE_CORRUPT, dekCorrupt},
      {SQLITE_CORRUPT_INDEX, dekCorrupt},
      {SQLITE_READONLY, dekReadOnly},
      {SQLITE_READONLY_DIRECTORY, dekReadOnly},
      {SQLITE_FULL, dekFull},
      {SQLITE_CANTOPEN, dekCantOpen},
      {SQLITE_IOERR, dekIoError},
      {SQLITE_IOERR_FSYNC, dekIoError},
      {SQLITE_CONSTRAINT_UNIQUE, dekDuplicateKey},
      {SQLITE_CONSTRAINT_PRIMARYKEY, dekDuplicateKey},
      {SQLITE_CONSTRAINT_FOREIGNKEY, dekOther},
      {SQLITE_CONSTRAINT, dekOther},
      {SQLITE_ERROR, dekOther},
      {SQLITE_MISUSE, dekOther},
  };
  // Streaming c.Code makes a failing case report which result code it was.
  for (const auto& c : cases)
    EXPECT_EQ(DbSqliteErrorKind(c.Code), c.Kind) << c.Code;
}

// The same SQLSTATE gives different kinds depending on the native number: 23000 is a duplicate
// with 2627 or 2601 but dekOther with 547, and HY000 counts as full only with 1105.
TEST(DbErrorKinds, OdbcDiagnosticsOfSqlServer) {
  const struct {
    const char* State;
    int Native;
    TDbErrorKind Kind;
  } cases[] = {
      {"23000", 2627, dekDuplicateKey}, // Violation of UNIQUE KEY constraint
      {"23000", 2601, dekDuplicateKey}, // Cannot insert duplicate key row with unique index
      {"23000", 547, dekOther},         // a foreign key: the driver's text
      {"40001", 1205, dekBusy},         // deadlock victim
      {"40001", 0, dekBusy},
      {"HYT00", 1222, dekBusy},         // lock request time-out
      {"42000", 3906, dekReadOnly},
      {"42000", 9002, dekFull},
      {"HY000", 1105, dekFull},
      {"HY000", 0, dekOther},
      {"08S01", 0, dekOther},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DbOdbcErrorKind(QString::fromLatin1(c.State), c.Native), c.Kind) << c.State << " " << c.Native;
}

// A name is put only into the messages that use it: read-only names the database, while busy
// ignores it. dekOther has no text, so DbDriverError keeps the driver's text as Message and leaves
// DriverMessage empty.
TEST(DbErrorKinds, MessagesNameTheDatabaseOrLeaveTheNameOut) {
  EXPECT_EQ(DbErrorText(dekReadOnly, QStringLiteral("\"Lokalna\"")),
            QStringLiteral("Baza danych \"Lokalna\" jest tylko do odczytu - program nie może w niej zapisywać."));
  EXPECT_EQ(DbErrorText(dekReadOnly), QStringLiteral("Baza danych jest tylko do odczytu - program nie może w niej zapisywać."));
  EXPECT_EQ(DbErrorText(dekBusy, QStringLiteral("\"x\"")),
            QStringLiteral("Baza danych jest zajęta zapisem z innego stanowiska - spróbuj ponownie za chwilę."));
  EXPECT_TRUE(DbErrorText(dekOther, QStringLiteral("\"x\"")).isEmpty());
  const EDatabaseError plain = DbDriverError(dekOther, QStringLiteral("\"x\""), QStringLiteral("no such table: y"));
  EXPECT_EQ(plain.Message(), QStringLiteral("no such table: y"));
  EXPECT_TRUE(plain.DriverMessage().isEmpty());
  EXPECT_EQ(plain.ClassName(), QStringLiteral("EDatabaseError"));
}

TEST_F(DbErrors, AFileOfRandomBytesIsNoDatabase) {
  QByteArray bytes(8192, '\0');
  // A fixed seed makes the random file the same on every run.
  QRandomGenerator generator(34);
  for (char& byte : bytes)
    byte = static_cast<char>(generator.bounded(256));
  const QString file = FFolder.Write(QStringLiteral("losowe.db"), bytes);
  TErrorLogCapture log;
  TDbConnection connection;
  Configure(connection, file, false);
  const QString message = QStringLiteral("Plik %1 nie jest bazą danych SQLite albo jest uszkodzony - wskaż właściwy plik "
                                         "bazy danych.")
                              .arg(Quoted(file));
  // The user's message names the quoted path and does not include the driver's text.
  EXPECT_EQ(ErrorOf([&] { connection.Connect(); }), QString::number(dekNotADatabase) + QStringLiteral(": ") + message);
  EXPECT_FALSE(connection.Connected());
  try {
    // A second Connect fails the same way; here the driver's own text must be kept apart in
    // DriverMessage.
    connection.Connect();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.DriverMessage(), QStringLiteral("file is not a database"));
  }
  // There is one log line for each failed Connect, and each line appends the driver's message to
  // the user's message.
  ASSERT_EQ(log.Lines.size(), 2);
  EXPECT_EQ(log.Lines[0], message + QStringLiteral(" Komunikat sterownika bazy danych: file is not a database"));
  // Opening without ForceCreateDatabase must not rewrite the unreadable file.
  EXPECT_EQ(TTestFolder::Read(file), bytes) << "the file is left as it was";
}

// Each failure made for real on a SQLite file, with the message the user gets.
TEST_F(DbErrors, SqliteFailuresGivePolishMessages) {
  const QString file = CreateDatabase();
  const QString name = Quoted(file);

  TDbConnection connection;
  Configure(connection, file, false);
  connection.Connect();
  // 'A' already exists, so the UNIQUE column refuses the insert.
  EXPECT_EQ(ErrorOf([&] { connection.ExecSQL(QStringLiteral("INSERT INTO t (kod) VALUES ('A')")); }),
            Expected(dekDuplicateKey, "Zapis odrzucony: w bazie danych jest już wpis o takim samym numerze lub kodzie (mógł "
                                      "go w międzyczasie zapisać inny użytkownik) - odśwież dane i spróbuj ponownie."));

  // a statement of the same connection still reads the table
  TDbQuery reading(connection, QStringLiteral("SELECT kod FROM t"));
  // While this statement of the same connection is open on t, DROP TABLE fails as locked. Closing
  // the statement afterwards lets the later steps write.
  reading.Open();
  EXPECT_EQ(ErrorOf([&] { connection.ExecSQL(QStringLiteral("DROP TABLE t")); }),
            Expected(dekLocked, "Tabela bazy danych jest zablokowana przez inną operację - spróbuj ponownie za chwilę."));
  reading.Close();

  // the database may not grow past its limit
  connection.ExecSQL(QStringLiteral("PRAGMA max_page_count = 4"));
  // With the page limit set just above, a 100000-byte blob cannot fit, so the insert fails as
  // dekFull and the message names the database.
  EXPECT_EQ(ErrorOf([&] { connection.ExecSQL(QStringLiteral("INSERT INTO t (kod, dane) VALUES ('C', zeroblob(100000))")); }),
            QString::number(dekFull) + QStringLiteral(": Brak miejsca na dysku dla bazy danych ") + name +
                QStringLiteral(" - zwolnij miejsce i spróbuj ponownie."));
  // The connection is closed before the file is changed directly behind its back.
  connection.Disconnect();

  // a damaged page of the table
  {
    // The QFile closes at the end of this block, before Connect opens the damaged file again.
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    damaged.seek(4096); // the table's page and its index's
    damaged.write(QByteArray(8192, '\xFF'));
  }
  connection.Connect();
  // The temporary query fails on the overwritten bytes, so the message sends the user to a backup.
  EXPECT_EQ(ErrorOf([&] { TDbQuery(connection, QStringLiteral("SELECT COUNT(*) FROM t")).Open(); }),
            QString::number(dekCorrupt) + QStringLiteral(": Plik bazy danych ") + name +
                QStringLiteral(" jest uszkodzony - odtwórz bazę danych z kopii zapasowej."));
  connection.Disconnect();

  // a folder that does not exist
  const QString nowhere = FFolder.File(QStringLiteral("brak/baza.db"));
  TDbConnection missing;
  Configure(missing, nowhere);
  // The folder brak is never created, so even with ForceCreateDatabase the file cannot be made,
  // and Connect reports dekCantOpen.
  EXPECT_EQ(ErrorOf([&] { missing.Connect(); }),
            QString::number(dekCantOpen) + QStringLiteral(": Nie można otworzyć pliku bazy danych ") + Quoted(nowhere) +
                QStringLiteral(" - sprawdź, czy plik i jego folder istnieją i czy masz do nich dostęp."));
}

// A transaction begins with the write lock: a second writer finds the database busy at its start, and
// waits for it within its busy timeout.
TEST_F(DbErrors, WritersQueueAtTheStartOfTheirTransactions) {
  const QString file = CreateDatabase();
  TDbConnection first, second;
  Configure(first, file, false);
  Configure(second, file, false);
  EXPECT_EQ(second.BusyTimeout(), DbDefaultBusyTimeoutMs);
  EXPECT_EQ(DbDefaultBusyTimeoutMs, 10000);
  // A timeout of 0 makes the second connection fail at once instead of waiting 10000 ms; the check
  // after Connect shows the setting is not reset by it.
  second.SetBusyTimeout(0);
  first.Connect();
  second.Connect();
  EXPECT_EQ(second.BusyTimeout(), 0) << "kept over Connect";

  first.StartTransaction(); // nothing written yet
  const QString busy = Expected(dekBusy, "Baza danych jest zajęta zapisem z innego stanowiska - spróbuj ponownie za chwilę.");
  // The first connection holds the write lock from its StartTransaction alone, so the second fails
  // to start and is left outside a transaction.
  EXPECT_EQ(ErrorOf([&] { second.StartTransaction(); }), busy);
  EXPECT_FALSE(second.InTransaction());
  // An insert outside a transaction needs the same lock and fails in the same way.
  EXPECT_EQ(ErrorOf([&] { second.ExecSQL(QStringLiteral("INSERT INTO t (kod) VALUES ('X')")); }), busy);
  TDbQuery read(second, QStringLiteral("SELECT COUNT(*) FROM t"));
  read.Open(); // readers are not kept out
  // Reading still works and sees only the 2 rows from CreateDatabase.
  EXPECT_EQ(read.FieldInteger(0), 2);
  read.Close();

  // with its timeout the second writer waits for the first one's commit
  second.SetBusyTimeout(DbDefaultBusyTimeoutMs);
  // The latch holds the main thread until the writer thread is running. Whether that thread
  // reaches its transaction before or after the commit below, its 10000 ms timeout lets it through
  // without an error.
  std::latch started(1);
  QString waited;
  std::thread writer([&] {
    started.count_down();
    waited = ErrorOf([&] {
      DbInTransaction(second, [&] { second.ExecSQL(QStringLiteral("INSERT INTO t (kod) VALUES ('Y')")); });
    });
  });
  started.wait();
  first.ExecSQL(QStringLiteral("INSERT INTO t (kod) VALUES ('X')"));
  first.Commit();
  // After join, the thread's write to waited is visible to this thread.
  writer.join();
  EXPECT_EQ(waited, QStringLiteral("(none)"));
  TDbQuery count(first, QStringLiteral("SELECT COUNT(*) FROM t WHERE kod IN ('X', 'Y')"));
  count.Open();
  // Both the first writer's 'X' and the waiting writer's 'Y' were committed, giving a count of 2.
  EXPECT_EQ(count.FieldInteger(0), 2);
}

// A database another user may not write is refused at once, naming it; one he may not read cannot open.
TEST_F(DbErrors, AReadOnlyDatabaseIsReportedOnConnect) {
  const QString file = CreateDatabase();
  const QString unreadable = CreateDatabase("prywatna.db");
  // The owner's write bits are removed, so only the readonly path remains for a user without write
  // rights.
  ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther)); // 0444
  TDbConnection connection;
  Configure(connection, file, false);
  TDbConnection other;
  Configure(other, unreadable, false);
  QString readOnly, cannotOpen;
  {
    TWithoutWriteRights nobody(FFolder.Path()); // root writes any file: the connections run as "nobody"
    readOnly = ErrorOf([&] { connection.Connect(); });
    cannotOpen = ErrorOf([&] { other.Connect(); });
  }
  EXPECT_EQ(readOnly, QString::number(dekReadOnly) + QStringLiteral(": Baza danych ") + Quoted(file) +
                          QStringLiteral(" jest tylko do odczytu - program nie może w niej zapisywać."));
  EXPECT_FALSE(connection.Connected());
  // The 'nobody' switch happens only under root. For any other user, prywatna.db still belongs to
  // them and opens, so only the read-only case is checked.
  if (geteuid() != 0)
    return; // the file is our own: readable
  // As 'nobody', the 0600 file made by CreateDatabase cannot be read, so Connect reports
  // dekCantOpen.
  EXPECT_EQ(cannotOpen, QString::number(dekCantOpen) + QStringLiteral(": Nie można otworzyć pliku bazy danych ") +
                            Quoted(unreadable) +
                            QStringLiteral(" - sprawdź, czy plik i jego folder istnieją i czy masz do nich dostęp."));
}

TEST_F(DbErrors, ANewDatabaseFileIsTheOwnersOnlyAndAnExistingOneKeepsItsMode) {
  const QString created = CreateDatabase();
  // A database made by CreateDatabase is readable and writable by its owner only.
  EXPECT_EQ(ModeOf(created), 0600u);

  const QString shared = CreateDatabase("wspolna.db");
  // An administrator's wider mode on an existing file must survive a connect with
  // ForceCreateDatabase and a committed write.
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0664), 0);
  TDbConnection connection;
  Configure(connection, shared); // ForceCreateDatabase on a file that exists
  connection.Connect();
  DbInTransaction(connection, [&] { connection.ExecSQL(QStringLiteral("INSERT INTO t (kod) VALUES ('C')")); });
  connection.Disconnect();
  EXPECT_EQ(ModeOf(shared), 0664u) << "the administrator's mode stays";
}
