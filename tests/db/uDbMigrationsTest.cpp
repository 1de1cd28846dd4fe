/*
 * Checks TDbMigrator, which applies registered schema steps per module. Each step is recorded in
 * the wersja_bazy table, which is created first, and only steps missing from it are applied. Steps
 * run in module order, then version order, each in its own transaction, and a run stops at the
 * first failure. A per-connection memo skips modules already found up to date until a reconnect or
 * a new step. The file also checks the SQL type helpers for each provider, the refusals when steps
 * are registered, deferred modules, and the TableExists cache, whose hits cost no statements.
 */
#include "db/uDbMigrations.h"
#include "db/uMigrationModules.h"
#include "db/uProgramParameters.h"
#include "platform/uPlatformOs.h"
#include "uDbFilesTestSupport.h"
#include "uSchemaTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Every failed step's error starts with this text, followed by "module vN - description: " and the
// engine's message.
const QString Prefix = QStringLiteral("Aktualizacja struktury bazy danych przerwana na kroku ");

// Log captures what the migrator logs. Db is a SQLite test database with an open Connection.
// Migrator is a local registry kept apart from TDbMigrator::Global().
class MigrationsTest : public ::testing::Test {
protected:
  // Ordering by rowid lists tables in creation order. The NOT LIKE filter drops SQLite's own
  // tables, such as sqlite_sequence, which AUTOINCREMENT creates.
  QStringList Tables() {
    return Db.Column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid"));
  }
  // Gives "module version" per applied step, in the order the rows were inserted.
  QStringList VersionRows() {
    return Db.Column(QStringLiteral("SELECT modul || ' ' || wersja FROM wersja_bazy ORDER BY id"));
  }
  // The name is bound as a parameter, and because sqlite_master also holds indexes, this reads an
  // index's CREATE text too.
  QString TableSql(const QString& AName) {
    TDbQuery Query(Db.Connection, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = :name"));
    Query.SetTextParam(QStringLiteral("name"), AName);
    Query.Open();
    return Query.FieldText(0);
  }

  TTestLog Log;
  TSqliteTestDatabase Db;
  TDbMigrator Migrator;
  QString Error;
};

TEST_F(MigrationsTest, AnEmptyDatabaseGetsTheVersionTableFirstThenTheProgramsModules) {
  // The global registry is process-wide, so modules registered here stay visible to later tests in
  // the same run.
  RegisterAllMigrationModules(TMigrationModuleRoutines());
  TDbMigrator& Global = TDbMigrator::Global();
  // ModuleOrder holds upper-cased module keys, and the first two are the log module and then the
  // program parameters module.
  EXPECT_EQ(Global.ModuleOrder().mid(0, 2), (QStringList{QStringLiteral("LOG"), QStringLiteral("PARAMETRYPROGRAMU")}));
  ASSERT_TRUE(Global.Migrate(Db.Connection, Error)) << Error.toStdString();
  EXPECT_TRUE(Error.isEmpty());
  // wersja_bazy is created before any module's tables, then dziennik and parametr_programu in that
  // order.
  EXPECT_EQ(Tables().mid(0, 3), (QStringList{QStringLiteral("wersja_bazy"), QStringLiteral("dziennik"), QStringLiteral("parametr_programu")}));
  EXPECT_EQ(VersionRows().mid(0, 2), (QStringList{QStringLiteral("Log 1"), QStringLiteral("ParametryProgramu 1")}));
  EXPECT_EQ(Db.Column(QStringLiteral("SELECT opis FROM wersja_bazy ORDER BY id")).mid(0, 2),
            (QStringList{QStringLiteral("Tabela logu programu"), QStringLiteral("Tabela parametrów programu")}));
  // All rows record the same executing user, PlatformDomainUserName().
  EXPECT_EQ(Db.Column(QStringLiteral("SELECT DISTINCT wykonal FROM wersja_bazy")), QStringList{PlatformDomainUserName()});

  EXPECT_EQ(TableSql(QStringLiteral("wersja_bazy")),
            QStringLiteral("CREATE TABLE wersja_bazy (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, modul VARCHAR(50) NOT NULL, "
                           "wersja INTEGER NOT NULL, opis VARCHAR(200), data_wykonania TIMESTAMP NOT NULL, wykonal VARCHAR(100), "
                           "CONSTRAINT uq_wersja_bazy_modul_wersja UNIQUE (modul, wersja))"));
  EXPECT_EQ(TableSql(QStringLiteral("dziennik")),
            QStringLiteral("CREATE TABLE dziennik (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, czas TIMESTAMP NOT NULL, "
                           "poziom VARCHAR(20) NOT NULL, program VARCHAR(100), komputer VARCHAR(100), "
                           "uzytkownik_windows VARCHAR(100), tresc TEXT)"));
  EXPECT_EQ(TableSql(QStringLiteral("ix_dziennik_czas")), QStringLiteral("CREATE INDEX ix_dziennik_czas ON dziennik (czas)"));
  EXPECT_EQ(TableSql(QStringLiteral("parametr_programu")),
            QStringLiteral("CREATE TABLE parametr_programu (nazwa VARCHAR(100) NOT NULL, wartosc VARCHAR(4000), "
                           "data_modyfikacji TIMESTAMP, CONSTRAINT pk_parametr_programu PRIMARY KEY (nazwa))"));
  // Each applied step is logged at INFORMACJA level as "module vN - description", ending in CRLF.
  EXPECT_TRUE(Log.Bytes().contains("[INFORMACJA] Zaktualizowano strukturę bazy danych: Log v1 - Tabela logu programu\r\n"));

  // The list registers nothing new the second time.
  const int Count = Global.Count();
  // Registering the same modules a second time is a no-op, so the step count stays the same.
  RegisterAllMigrationModules(TMigrationModuleRoutines());
  EXPECT_EQ(Global.Count(), Count);
}

TEST(MigrationsSqlTest, SqlServerTextsOfTheEnginesTables) {
  TDbConnection Connection;
  // Only the provider name is set, so no open connection is needed to get these statement texts.
  Connection.SetProviderName(QStringLiteral("SQL Server"));
  EXPECT_EQ(VersionTableSql(Connection),
            QStringLiteral("CREATE TABLE wersja_bazy (id INT IDENTITY(1,1) NOT NULL PRIMARY KEY, modul NVARCHAR(50) NOT NULL, "
                           "wersja INTEGER NOT NULL, opis NVARCHAR(200), data_wykonania DATETIME2 NOT NULL, wykonal NVARCHAR(100), "
                           "CONSTRAINT uq_wersja_bazy_modul_wersja UNIQUE (modul, wersja))"));
  EXPECT_EQ(LogTableSql(Connection),
            (QStringList{QStringLiteral("CREATE TABLE dziennik (id BIGINT IDENTITY(1,1) NOT NULL PRIMARY KEY, czas DATETIME2 NOT NULL, "
                                        "poziom NVARCHAR(20) NOT NULL, program NVARCHAR(100), komputer NVARCHAR(100), "
                                        "uzytkownik_windows NVARCHAR(100), tresc NVARCHAR(MAX))"),
                         QStringLiteral("CREATE INDEX ix_dziennik_czas ON dziennik (czas)")}));
  EXPECT_EQ(ProgramParametersTableSql(Connection),
            QStringLiteral("CREATE TABLE parametr_programu (nazwa NVARCHAR(100) NOT NULL, wartosc NVARCHAR(4000), "
                           "data_modyfikacji DATETIME2, CONSTRAINT pk_parametr_programu PRIMARY KEY (nazwa))"));
}

// One provider setup and the expected output of each dialect helper for it, with strings of length
// 20 and 32- and 64-bit identity keys.
struct TDialectCase {
  const char* Provider;
  const char* Option;
  const char* Dialect;
  const char* String;
  const char* Text;
  const char* DateTime;
  const char* SmallInt;
  const char* Integer;
  const char* Key32;
  const char* Key64;
};

TEST(MigrationsSqlTest, DialectHelpersPerProvider) {
  // The lowercase "sql server" still counts as SQL Server. A "Provider" option of "prCompact", in
  // any case, trimmed, and with or without the "SQL Server." prefix, switches to SQL Server
  // Compact, which changes the text and date types.
  const TDialectCase Cases[] = {
      {"SQL Server", "", "SQL Server", "NVARCHAR(20)", "NVARCHAR(MAX)", "DATETIME2", "SMALLINT", "INTEGER",
       "INT IDENTITY(1,1) NOT NULL PRIMARY KEY", "BIGINT IDENTITY(1,1) NOT NULL PRIMARY KEY"},
      {"sql server", "SQL Server.Provider= prCompact ", "SQL Server Compact", "NVARCHAR(20)", "NTEXT", "DATETIME", "SMALLINT",
       "INTEGER", "INT IDENTITY(1,1) NOT NULL PRIMARY KEY", "BIGINT IDENTITY(1,1) NOT NULL PRIMARY KEY"},
      {"SQL Server", "Provider=PRCOMPACT", "SQL Server Compact", "NVARCHAR(20)", "NTEXT", "DATETIME", "SMALLINT", "INTEGER",
       "INT IDENTITY(1,1) NOT NULL PRIMARY KEY", "BIGINT IDENTITY(1,1) NOT NULL PRIMARY KEY"},
      {"SQLite", "", "SQLite", "VARCHAR(20)", "TEXT", "TIMESTAMP", "SMALLINT", "INTEGER",
       "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
      {"Oracle", "", "Oracle", "NVARCHAR2(20)", "NCLOB", "TIMESTAMP", "NUMBER(5)", "NUMBER(10)",
       "NUMBER(10) GENERATED BY DEFAULT AS IDENTITY NOT NULL PRIMARY KEY",
       "NUMBER(19) GENERATED BY DEFAULT AS IDENTITY NOT NULL PRIMARY KEY"},
      {"MySQL", "", "MySQL", "VARCHAR(20)", "TEXT", "DATETIME", "SMALLINT", "INTEGER", "INT NOT NULL AUTO_INCREMENT PRIMARY KEY",
       "BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY"},
      {"PostgreSQL", "", "PostgreSQL", "VARCHAR(20)", "TEXT", "TIMESTAMP", "SMALLINT", "INTEGER", "SERIAL NOT NULL PRIMARY KEY",
       "BIGSERIAL NOT NULL PRIMARY KEY"},
      {"InterBase", "", "InterBase", "VARCHAR(20)", "BLOB SUB_TYPE TEXT", "TIMESTAMP", "SMALLINT", "INTEGER",
       "INTEGER GENERATED BY DEFAULT AS IDENTITY NOT NULL PRIMARY KEY", "BIGINT GENERATED BY DEFAULT AS IDENTITY NOT NULL PRIMARY KEY"},
      {"DB2", "", "DB2", "VARCHAR(20)", "TEXT", "TIMESTAMP", "SMALLINT", "INTEGER",
       "INTEGER GENERATED BY DEFAULT AS IDENTITY NOT NULL PRIMARY KEY", "BIGINT GENERATED BY DEFAULT AS IDENTITY NOT NULL PRIMARY KEY"},
  };
  for (const TDialectCase& Case : Cases) {
    TDbConnection C;
    C.SetProviderName(QString::fromUtf8(Case.Provider));
    // An empty Option leaves SpecificOptions unset.
    if (*Case.Option) C.SetSpecificOptions({QString::fromUtf8(Case.Option)});
    const QString Dialect = QString::fromUtf8(Case.Dialect);
    SCOPED_TRACE(std::string(Case.Provider) + " " + Case.Option);
    // The note "SQL Server Compact" is the only dialect name not equal to the provider name. "SQL
    // Server" lacks the trailing space, so it expects the provider name as set.
    EXPECT_EQ(DbDialectName(C), Dialect.startsWith(QStringLiteral("SQL Server ")) ? Dialect : C.ProviderName());
    // At most one of the three predicates holds in each case, and for Oracle, MySQL, PostgreSQL,
    // InterBase and DB2 all three are false.
    EXPECT_EQ(IsSqlCompactConnection(C), Dialect == QStringLiteral("SQL Server Compact"));
    EXPECT_EQ(IsSqlServerConnection(C), Dialect == QStringLiteral("SQL Server"));
    EXPECT_EQ(IsSQLiteConnection(C), Dialect == QStringLiteral("SQLite"));
    EXPECT_EQ(SqlStringType(C, 20), QString::fromUtf8(Case.String));
    EXPECT_EQ(SqlTextType(C), QString::fromUtf8(Case.Text));
    EXPECT_EQ(SqlDateTimeType(C), QString::fromUtf8(Case.DateTime));
    EXPECT_EQ(SqlSmallIntType(C), QString::fromUtf8(Case.SmallInt));
    EXPECT_EQ(SqlIntegerType(C), QString::fromUtf8(Case.Integer));
    EXPECT_EQ(SqlIdentityKey(C, false), QString::fromUtf8(Case.Key32));
    EXPECT_EQ(SqlIdentityKey(C, true), QString::fromUtf8(Case.Key64));
  }
}

TEST(MigrationsRegistrationTest, RefusalsLeaveTheRegistryUnchanged) {
  TDbMigrator Migrator;
  // The module name is stored trimmed. The duplicate check below is made against " Towary ".
  Migrator.AddCommon(QStringLiteral(" Towary "), 3, QStringLiteral("Trzeci"), {QStringLiteral("SELECT 1")});
  struct TCase {
    const char* Module;
    int Version;
    QStringList Statements;
    const char* Message;
  };
  // Names are trimmed before they are checked and before they appear in messages. " towary"
  // clashes with "Towary" v3 without regard to case. A list of blank statements counts as empty.
  const TCase Cases[] = {
      {"  ", 1, {"SELECT 1"}, "Podaj nazwę modułu kroku migracji."},
      {"A|B", 1, {"SELECT 1"}, "Nazwa modułu \"A|B\" nie może zawierać znaku \"|\"."},
      {"Towary", 0, {"SELECT 1"}, "Moduł Towary: numer wersji kroku musi być większy od zera (podano 0)."},
      {"Towary", -2, {"SELECT 1"}, "Moduł Towary: numer wersji kroku musi być większy od zera (podano -2)."},
      {" towary", 3, {"SELECT 1"}, "Moduł towary: krok w wersji 3 jest już zarejestrowany."},
      {"Towary", 4, {" ", ""}, "Moduł Towary v4: krok nie zawiera instrukcji."},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(MessageOf<EDbMigration>([&] {
                Migrator.AddCommon(QString::fromUtf8(Case.Module), Case.Version, QStringLiteral("x"), Case.Statements);
              }),
              QString::fromUtf8(Case.Message));
  // An empty TDbMigrationProc is refused as well.
  EXPECT_THROW(Migrator.AddProc(QStringLiteral("Towary"), 5, QStringLiteral("x"), TDbMigrationProc()), EDbMigration);
  // None of the refusals added a step.
  EXPECT_EQ(Migrator.Count(), 1);
  // HasModule trims its argument and ignores case.
  EXPECT_TRUE(Migrator.HasModule(QStringLiteral("TOWARY ")));
  EXPECT_FALSE(Migrator.HasModule(QStringLiteral("Firmy")));
}

TEST_F(MigrationsTest, AFailingThirdStepKeepsTheFirstTwoAndTriesNoFourth) {
  const QString M = QStringLiteral("Proba");
  Migrator.Add(M, 1, QStringLiteral("Pierwszy"), {}, {QStringLiteral("CREATE TABLE a (x INTEGER)")});
  Migrator.Add(M, 2, QStringLiteral("Drugi"), {}, {QStringLiteral("CREATE TABLE b (x INTEGER)")});
  // The CREATE succeeds and the INSERT into the missing table fails, so the whole of step 3,
  // including table c, is rolled back.
  Migrator.Add(M, 3, QStringLiteral("Trzeci"), {},
               {QStringLiteral("CREATE TABLE c (x INTEGER)"), QStringLiteral("INSERT INTO brak (x) VALUES (1)")});
  Migrator.Add(M, 4, QStringLiteral("Czwarty"), {}, {QStringLiteral("CREATE TABLE d (x INTEGER)")});

  EXPECT_FALSE(Migrator.Migrate(Db.Connection, Error));
  EXPECT_TRUE(Error.startsWith(Prefix + QStringLiteral("Proba v3 - Trzeci: "))) << Error.toStdString();
  EXPECT_TRUE(Error.contains(QStringLiteral("brak")));
  // Steps 1 and 2 stay committed with their version rows, and step 4 was never tried.
  EXPECT_EQ(Tables(), (QStringList{QStringLiteral("wersja_bazy"), QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(VersionRows(), (QStringList{QStringLiteral("Proba 1"), QStringLiteral("Proba 2")}));
  EXPECT_FALSE(Db.Connection.InTransaction());
  // The same error text is logged at BŁĄD level.
  EXPECT_TRUE(Log.Bytes().contains(("[BŁĄD] " + Error + "\r\n").toUtf8()));
  // A failed run leaves no memo: the module is read again.
  const int64_t Statements = Db.Connection.StatementCount();
  EXPECT_FALSE(Migrator.MigrateModule(Db.Connection, M, Error));
  // Running the module again executes statements, which shows the failed run did not mark it up to
  // date.
  EXPECT_GT(Db.Connection.StatementCount(), Statements);
}

TEST_F(MigrationsTest, MissingStepsAreAppliedInModuleThenVersionOrder) {
  QStringList Ran;
  // Each step appends its label to Ran when executed, which records the real run order.
  auto Step = [&Ran](const char* AName) { return [&Ran, AName](TDbConnection&) { Ran.append(QString::fromUtf8(AName)); }; };
  Migrator.AddProc(QStringLiteral("Drugi"), 2, QStringLiteral("d2"), Step("Drugi 2"));
  Migrator.AddProc(QStringLiteral("Pierwszy"), 3, QStringLiteral("p3"), Step("Pierwszy 3"));
  Migrator.AddProc(QStringLiteral("Pierwszy"), 1, QStringLiteral("p1"), Step("Pierwszy 1"));
  Migrator.AddProc(QStringLiteral("Pierwszy"), 2, QStringLiteral("p2"), Step("Pierwszy 2"));
  // "drugi" joins the module "Drugi" without regard to case, but keeps its own spelling in the
  // pending text and in its version row.
  Migrator.AddProc(QStringLiteral("drugi"), 1, QStringLiteral("d1"), Step("Drugi 1"));
  ASSERT_EQ(Migrator.CurrentVersion(Db.Connection, QStringLiteral("Pierwszy")), 0);
  // Versions 1 and 3 of "Pierwszy" applied, and rows this program does not know.
  Db.Connection.ExecSQL(QStringLiteral("INSERT INTO wersja_bazy (modul, wersja, data_wykonania) VALUES "
                                       "('Pierwszy', 1, '2024-01-01'), ('Pierwszy', 3, '2024-01-01'), "
                                       "('Pierwszy', 9, '2024-01-01'), ('Obcy', 1, '2024-01-01')"));
  // Only version 2 of "Pierwszy" is pending, because the gap below the applied version 3 is still
  // filled. Versions this migrator does not know, such as Pierwszy 9 and the Obcy row, are
  // ignored.
  QStringList Pending;
  Migrator.GetPending(Db.Connection, Pending);
  EXPECT_EQ(Pending, (QStringList{QStringLiteral("drugi v1 - d1"), QStringLiteral("Drugi v2 - d2"), QStringLiteral("Pierwszy v2 - p2")}));

  ASSERT_TRUE(Migrator.Migrate(Db.Connection, Error)) << Error.toStdString();
  EXPECT_EQ(Ran, (QStringList{QStringLiteral("Drugi 1"), QStringLiteral("Drugi 2"), QStringLiteral("Pierwszy 2")}));
  // The first four rows are the ones inserted directly above.
  EXPECT_EQ(VersionRows().mid(4), (QStringList{QStringLiteral("drugi 1"), QStringLiteral("Drugi 2"), QStringLiteral("Pierwszy 2")}));
  // CurrentVersion is the highest recorded version, so the unknown 9 counts. The name is trimmed
  // before lookup.
  EXPECT_EQ(Migrator.CurrentVersion(Db.Connection, QStringLiteral(" Pierwszy ")), 9);
}

TEST_F(MigrationsTest, AnUpToDateDatabaseCostsTheTableListAndTheVersionReadThenNothing) {
  Migrator.AddCommon(QStringLiteral("Towary"), 1, QStringLiteral("Tabela"), {QStringLiteral("CREATE TABLE towar (id INTEGER)")});
  ASSERT_TRUE(Migrator.Migrate(Db.Connection, Error)) << Error.toStdString();

  TDbConnection Fresh;
  // Fresh is a second connection to the same database file, with an empty memo.
  Db.Open(Fresh);
  int64_t Statements = Fresh.StatementCount();
  ASSERT_TRUE(Migrator.Migrate(Fresh, Error));
  // An up-to-date database costs exactly two statements: one for the table list and one for the
  // version read.
  EXPECT_EQ(Fresh.StatementCount() - Statements, 2);

  Statements = Fresh.StatementCount();
  EXPECT_TRUE(Migrator.MigrateModule(Fresh, QStringLiteral(" towary "), Error));
  EXPECT_TRUE(Migrator.MigrateModule(Fresh, QStringLiteral("Towary"), Error));
  // The memo from Migrate makes both calls, with trimmed and case-folded names, execute no
  // statements.
  EXPECT_EQ(Fresh.StatementCount(), Statements);

  // A reconnect forgets the memo; so does one more registered step, which then runs.
  Fresh.Disconnect();
  Fresh.Connect();
  Statements = Fresh.StatementCount();
  EXPECT_TRUE(Migrator.MigrateModule(Fresh, QStringLiteral("Towary"), Error));
  EXPECT_GT(Fresh.StatementCount(), Statements);
  Migrator.AddCommon(QStringLiteral("Towary"), 2, QStringLiteral("Indeks"), {QStringLiteral("CREATE INDEX ix_towar ON towar (id)")});
  // The new step makes the memo stale, so version 2 is applied on this connection.
  EXPECT_TRUE(Migrator.MigrateModule(Fresh, QStringLiteral("Towary"), Error)) << Error.toStdString();
  EXPECT_EQ(VersionRows(), (QStringList{QStringLiteral("Towary 1"), QStringLiteral("Towary 2")}));
}

TEST_F(MigrationsTest, RunsThatCannotStartReturnTheirTextWithoutTouchingTheDatabase) {
  Migrator.AddCommon(QStringLiteral("Towary"), 1, QStringLiteral("Tabela"), {QStringLiteral("CREATE TABLE towar (id INTEGER)")});
  // The open transaction makes Migrate refuse before it executes anything.
  Db.Connection.StartTransaction();
  const int64_t Statements = Db.Connection.StatementCount();
  EXPECT_FALSE(Migrator.Migrate(Db.Connection, Error));
  EXPECT_EQ(Error, QStringLiteral("Aktualizacja struktury bazy danych nie może być wykonana w otwartej transakcji."));
  EXPECT_EQ(Db.Connection.StatementCount(), Statements);
  Db.Connection.Rollback();

  // A blank module name and a module with no steps are both refused with text, not with an
  // exception.
  EXPECT_FALSE(Migrator.MigrateModule(Db.Connection, QStringLiteral("  "), Error));
  EXPECT_EQ(Error, QStringLiteral("Aktualizacja struktury bazy danych: podaj nazwę modułu."));
  EXPECT_FALSE(Migrator.MigrateModule(Db.Connection, QStringLiteral(" Firmy "), Error));
  EXPECT_EQ(Error, QStringLiteral("Aktualizacja struktury bazy danych: moduł Firmy nie ma zarejestrowanych kroków."));
  TDbConnection Closed;
  Closed.SetProviderName(QStringLiteral("SQLite"));
  EXPECT_FALSE(Migrator.Migrate(Closed, Error));
  EXPECT_EQ(Error, QStringLiteral("Aktualizacja struktury bazy danych: brak połączenia z bazą."));
  // None of these refusals is logged.
  EXPECT_FALSE(Log.Bytes().contains("Aktualizacja"));
}

TEST_F(MigrationsTest, AStepWithoutStatementsForTheProviderFailsWithItsDialect) {
  // The provider name selects the dialect while the SQLite back end runs the statements, so the
  // step's statement lists can be tried against a dialect they do not cover.
  TDbConnection Other; // another provider's name over the SQLite back end
  Other.SetProviderName(QStringLiteral("PostgreSQL"));
  Other.SetDriverKind(dkSQLite);
  Other.SetDatabase(Db.Folder.File(QStringLiteral("inna.db")));
  // ForceCreateDatabase lets Connect create inna.db.
  Other.SetSpecificOptions({QStringLiteral("ForceCreateDatabase=True")});
  Other.Connect();
  Migrator.Add(QStringLiteral("Towary"), 1, QStringLiteral("Tabela"), {QStringLiteral("CREATE TABLE t (id INT)")},
               {QStringLiteral("CREATE TABLE t (id INTEGER)")});
  EXPECT_FALSE(Migrator.Migrate(Other, Error));
  // The error names the dialect for which neither statement list given to Add applies.
  EXPECT_EQ(Error, Prefix + QStringLiteral("Towary v1 - Tabela: Brak instrukcji dla typu bazy \"PostgreSQL\"."));
  EXPECT_FALSE(Other.InTransaction());
  // No transaction is left open and the table was not created.
  EXPECT_FALSE(TableExists(Other, QStringLiteral("t")));
}

TEST_F(MigrationsTest, DeferredModulesRunOnlyOnTheirOwn) {
  Migrator.AddCommon(QStringLiteral("Wms"), 1, QStringLiteral("Strefy"), {QStringLiteral("CREATE TABLE strefa (id INTEGER)")});
  // The name is trimmed and matched without regard to case. The blank name is ignored without an
  // error.
  Migrator.DeferModule(QStringLiteral(" wms "));
  Migrator.DeferModule(QStringLiteral(" "));
  EXPECT_TRUE(Migrator.IsDeferred(QStringLiteral("WMS")));
  QStringList Pending;
  Migrator.GetPending(Db.Connection, Pending);
  // A deferred module is left out of the pending list and out of Migrate.
  EXPECT_TRUE(Pending.isEmpty());
  ASSERT_TRUE(Migrator.Migrate(Db.Connection, Error));
  EXPECT_FALSE(TableExists(Db.Connection, QStringLiteral("strefa")));
  // MigrateModule still runs a deferred module when it is named directly.
  ASSERT_TRUE(Migrator.MigrateModule(Db.Connection, QStringLiteral("Wms"), Error));
  EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("Wms 1")});
}

TEST_F(MigrationsTest, TableExistsNormalisesNamesAndNeverStoresAMiss) {
  // This miss is not cached, which is why "firma" is found after the CREATE below.
  EXPECT_FALSE(TableExists(Db.Connection, QStringLiteral("firma")));
  Db.Connection.ExecSQL(QStringLiteral("CREATE TABLE firma (id INTEGER)"));
  Db.Connection.ExecSQL(QStringLiteral("CREATE VIEW widok AS SELECT id FROM firma"));
  // Brackets, quotes, backticks, a schema prefix, surrounding spaces and case are all stripped
  // before the lookup. A view counts as a table.
  for (const char* Name : {"firma", "FIRMA", "[dbo].[Firma]", "\"firma\"", "`firma`", " main.firma ", "widok"})
    EXPECT_TRUE(TableExists(Db.Connection, QString::fromUtf8(Name))) << Name;
  const int64_t Statements = Db.Connection.StatementCount();
  EXPECT_TRUE(TableExists(Db.Connection, QStringLiteral("Firma")));
  // After a hit the answer comes from the cache and costs no statement.
  EXPECT_EQ(Db.Connection.StatementCount(), Statements);
  EXPECT_FALSE(TableExists(Db.Connection, QStringLiteral("towar")));
}

TEST_F(MigrationsTest, AStepSeesTheTablesItCreatesAndLeavesAFreshCache) {
  bool SeenInside = false;
  EXPECT_FALSE(TableExists(Db.Connection, QStringLiteral("towar")));
  // The step creates its table and then checks for it, which proves TableExists sees changes made
  // inside the running step.
  Migrator.AddProc(QStringLiteral("Towary"), 1, QStringLiteral("Tabela"), [&](TDbConnection& AConnection) {
    AConnection.ExecSQL(QStringLiteral("CREATE TABLE towar (id INTEGER)"));
    SeenInside = TableExists(AConnection, QStringLiteral("towar"));
  });
  ASSERT_TRUE(Migrator.Migrate(Db.Connection, Error));
  EXPECT_TRUE(SeenInside);
  // "towar" was a miss before the run and was not cached, so it is found afterwards.
  EXPECT_TRUE(TableExists(Db.Connection, QStringLiteral("towar")));
}

} // namespace
