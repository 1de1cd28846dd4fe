/*
 * Checks the SQL pieces TSqlDialect builds for each database kind and the CREATE and ALTER text
 * TSqlTable builds from them, first as exact strings and then by running the SQLite forms on a
 * real database. DialectOf derives a dialect from an unopened connection's provider name and
 * options, while OfProvider maps a provider name alone. The table-driven test compares every piece
 * side by side for SQL Server, the Compact file and SQLite. The SQLite tests register the
 * connection's Polish functions and show each piece selecting the expected rows. TSqlTable works
 * as a builder: column and constraint calls chain, and CreateSql or AddColumnsSql render the
 * result.
 */
#include "db/uDatabase.h"
#include "db/uSqlDialect.h"
#include "db/uSqlTable.h"
#include "uSchemaTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The dialect of a connection that is never opened.
TSqlDialect DialectOf(const char* AProvider, const char* AOption = "") {
  // Never connected: only the provider name and options feed Of.
  TDbConnection Connection;
  Connection.SetProviderName(QString::fromUtf8(AProvider));
  // An empty option string leaves the specific options unset.
  if (*AOption) Connection.SetSpecificOptions({QString::fromUtf8(AOption)});
  return TSqlDialect::Of(Connection);
}

// One row per dialect: what each dialect method must return for the same inputs.
struct TDialectCase {
  const char* Provider;
  const char* Option;
  TSqlDialectKind Kind;
  const char* Name;
  bool TransactSql;
  bool ProgramDialect;
  const char* SelectFirst;
  const char* Upper;
  const char* Like;
  const char* Equal;
  const char* NonAscii;
  const char* Any;
  const char* AddPlain;
  const char* AddKeyword;
  bool Lock;
  const char* TableCount;
};

} // namespace

// Every statement piece of the dialects the program writes for, and the Compact file that takes the
// SQL Server path but has no COLUMN-less ADD rule of its own.
TEST(SqlDialect, StatementPiecesPerDialect) {
  // The Compact row matches SQL Server except that it is not a program dialect and honours the ADD
  // COLUMN form; SQLite differs nearly everywhere: LIMIT, PL_UPPER, NOCASE, a UNION ALL for
  // alternatives and no lock statement.
  const TDialectCase Cases[] = {
      {"SQL Server", "", sdkSqlServer, "SQL Server", true, true, "SELECT TOP 2 cena FROM t ORDER BY id", "UPPER(kod)",
       "UPPER(kod) LIKE :prefiks", "UPPER(kod) = UPPER(:kod)", "kod COLLATE Latin1_General_BIN LIKE N'%[^ -~]%'",
       "SELECT id FROM t WHERE a = 1 AND (b = 1 OR c = 1)", "ALTER TABLE t ADD x INTEGER", "ALTER TABLE t ADD x INTEGER", true,
       "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE UPPER(TABLE_NAME) = :nazwa"},
      {"SQL Server", "Provider=prCompact", sdkSqlCompact, "SQL Server Compact", true, false,
       "SELECT TOP 2 cena FROM t ORDER BY id", "UPPER(kod)", "UPPER(kod) LIKE :prefiks", "UPPER(kod) = UPPER(:kod)",
       "kod COLLATE Latin1_General_BIN LIKE N'%[^ -~]%'", "SELECT id FROM t WHERE a = 1 AND (b = 1 OR c = 1)",
       "ALTER TABLE t ADD x INTEGER", "ALTER TABLE t ADD COLUMN x INTEGER", true,
       "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE UPPER(TABLE_NAME) = :nazwa"},
      {"sqlite", "", sdkSQLite, "sqlite", false, true, "SELECT cena FROM t ORDER BY id LIMIT 2", "PL_UPPER(kod)",
       "kod LIKE :prefiks", "kod = :kod COLLATE NOCASE", "length(kod) <> length(CAST(kod AS BLOB))",
       "SELECT id FROM t WHERE a = 1 AND b = 1 UNION ALL SELECT id FROM t WHERE a = 1 AND c = 1", "ALTER TABLE t ADD x INTEGER",
       "ALTER TABLE t ADD COLUMN x INTEGER", false,
       "SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table', 'view') AND UPPER(name) = :nazwa"},
  };
  for (const TDialectCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Provider) + " " + Case.Option);
    const TSqlDialect D = DialectOf(Case.Provider, Case.Option);
    EXPECT_EQ(D.Kind(), Case.Kind);
    EXPECT_EQ(D.Name(), QString::fromUtf8(Case.Name));
    EXPECT_EQ(D.IsTransactSql(), Case.TransactSql);
    // IsSqlServer holds only for the full server kind, not for the Compact file.
    EXPECT_EQ(D.IsSqlServer(), Case.Kind == sdkSqlServer);
    EXPECT_EQ(D.IsProgramDialect(), Case.ProgramDialect);
    EXPECT_EQ(D.SelectFirst(2, QStringLiteral("cena FROM t ORDER BY id")), QString::fromUtf8(Case.SelectFirst));
    EXPECT_EQ(D.UpperText(QStringLiteral("kod")), QString::fromUtf8(Case.Upper));
    EXPECT_EQ(D.LikeIgnoringCase(QStringLiteral("kod"), QStringLiteral("prefiks")), QString::fromUtf8(Case.Like));
    EXPECT_EQ(D.EqualsIgnoringCase(QStringLiteral("kod"), QStringLiteral("kod")), QString::fromUtf8(Case.Equal));
    // SQL Server matches any character outside the space-to-tilde range under a binary collation;
    // SQLite compares character length with byte length, which differ only when the text holds
    // multibyte characters.
    EXPECT_EQ(D.HasNonAsciiText(QStringLiteral("kod")), QString::fromUtf8(Case.NonAscii));
    // SQL Server ORs the alternatives inside parentheses; SQLite repeats the select once per
    // alternative, joined by UNION ALL.
    EXPECT_EQ(D.SelectWhereAny(QStringLiteral("SELECT id FROM t WHERE a = 1"),
                               {QStringLiteral("b = 1"), QStringLiteral("c = 1")}),
              QString::fromUtf8(Case.Any));
    EXPECT_EQ(D.AddColumnSql(QStringLiteral("t"), QStringLiteral("x INTEGER")), QString::fromUtf8(Case.AddPlain));
    EXPECT_EQ(D.AddColumnSql(QStringLiteral("t"), QStringLiteral("x INTEGER"), sacAddColumn), QString::fromUtf8(Case.AddKeyword));
    EXPECT_EQ(!D.TransactionLockSql().isEmpty(), Case.Lock);
    EXPECT_EQ(D.TableCountSql(), QString::fromUtf8(Case.TableCount));
    // Every dialect here writes booleans as 1 and 0.
    EXPECT_EQ(D.BooleanLiteral(true) + D.BooleanLiteral(false), QStringLiteral("10"));
  }
  // The exact lock batch: sp_getapplock with :zasob and :limit parameters, its result code
  // returned by the final SELECT.
  EXPECT_EQ(DialectOf("SQL Server").TransactionLockSql(),
            QStringLiteral("DECLARE @wynik int; EXEC @wynik = sp_getapplock @Resource = :zasob, @LockMode = 'Exclusive', "
                           "@LockOwner = 'Transaction', @LockTimeout = :limit; SELECT @wynik"));
  // A dialect with no catalog query returns empty text.
  EXPECT_TRUE(DialectOf("Oracle").TableCountSql().isEmpty()) << "read from the table list instead";
}

// A profile names a Compact file by its own provider name; the connection it opens is "SQL Server".
TEST(SqlDialect, ProviderNames) {
  // Provider names match without regard to case, and an empty name maps to sdkOther.
  const std::pair<const char*, TSqlDialectKind> Cases[] = {
      {"SQL Server", sdkSqlServer}, {"sql server compact", sdkSqlCompact}, {"SQLITE", sdkSQLite}, {"MySQL", sdkMySQL},
      {"", sdkOther},
  };
  for (const auto& [Provider, Kind] : Cases)
    EXPECT_EQ(TSqlDialect::OfProvider(QString::fromUtf8(Provider)).Kind(), Kind) << Provider;
  EXPECT_FALSE(TSqlDialect::OfProvider(QStringLiteral("SQL Server Compact")).IsSqlServer());
  // A lowercase Compact provider name still yields the canonical dialect name.
  EXPECT_EQ(TSqlDialect::OfProvider(QStringLiteral("sql server compact")).Name(), QStringLiteral("SQL Server Compact"));
  // A default-constructed dialect is sdkOther.
  EXPECT_EQ(TSqlDialect().Kind(), sdkOther);
}

// The SQLite pieces run on a real database with the connection's Polish functions.
TEST(SqlDialect, SQLitePiecesRunOnSQLite) {
  TSqliteTestDatabase Db;
  // Registering these functions makes PL_UPPER, which UpperText emits on SQLite, available to the
  // connection.
  TdmDatabase::RegisterSQLitePolishFunctions(Db.Connection);
  const TSqlDialect D = TSqlDialect::Of(Db.Connection);
  Db.Connection.ExecSQL(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, kod VARCHAR(20))"));
  for (const char* Code : {"ab-1", "AB-2", "żółw", "xy"})
    Db.Connection.ExecSQL(QStringLiteral("INSERT INTO t (kod) VALUES ('%1')").arg(QString::fromUtf8(Code)));

  // Descending order with a limit of one picks the last row inserted, xy.
  EXPECT_EQ(Db.Column(D.SelectFirst(1, QStringLiteral("kod FROM t ORDER BY id DESC"))), QStringList{QStringLiteral("xy")});
  // Row 3 holds the Polish word, and PL_UPPER raises its non-ASCII letters too.
  EXPECT_EQ(Db.Column(QStringLiteral("SELECT ") + D.UpperText(QStringLiteral("kod")) + QStringLiteral(" FROM t WHERE id = 3")),
            QStringList{QString::fromUtf8("ŻÓŁW")});
  auto Rows = [&](const QString& ASql, const char* AName, const QString& AValue) {
    QStringList Result;
    TDbQuery Query(Db.Connection, ASql);
    Query.SetTextParam(QString::fromLatin1(AName), AValue);
    for (Query.Open(); !Query.Eof(); Query.Next())
      Result.append(Query.FieldText(0));
    return Result;
  };
  // On SQLite the piece is a plain LIKE, which already ignores case for ASCII letters, so AB-%
  // matches ab-1 and AB-2.
  EXPECT_EQ(Rows(QStringLiteral("SELECT kod FROM t WHERE ") + D.LikeIgnoringCase(QStringLiteral("kod"), QStringLiteral("p")) +
                     QStringLiteral(" ORDER BY id"),
                 "p", QStringLiteral("AB-%")),
            (QStringList{QStringLiteral("ab-1"), QStringLiteral("AB-2")}));
  // ab-1 equals AB-1 under NOCASE and the Polish word has non-ASCII text; AB-2 and xy match
  // neither branch.
  EXPECT_EQ(Rows(D.SelectWhereAny(QStringLiteral("SELECT kod FROM t WHERE id > 0"),
                                  {D.EqualsIgnoringCase(QStringLiteral("kod"), QStringLiteral("kod")),
                                   D.HasNonAsciiText(QStringLiteral("kod"))}),
                 "kod", QStringLiteral("AB-1")),
            (QStringList{QStringLiteral("ab-1"), QString::fromUtf8("żółw")}));
  const QString Texts = QStringLiteral(
      "SELECT x FROM (SELECT ' A-1 ' AS x UNION ALL SELECT 'a' || char(9) || 'b' UNION ALL SELECT 'żółw' "
      "UNION ALL SELECT 'a-1') WHERE ");
  // The printable-ASCII check also catches the tab, which the length comparison of HasNonAsciiText
  // would miss since a tab is one byte; ' A-1 ' and a-1 pass.
  EXPECT_EQ(Db.Column(Texts + D.HasTextOutsidePrintableAscii(QStringLiteral("x"))),
            (QStringList{QStringLiteral("a\tb"), QString::fromUtf8("żółw")}));
  // Trimming before the NOCASE equality lets ' A-1 ' match a-1 as well.
  EXPECT_EQ(Rows(Texts + D.EqualsIgnoringCase(D.TrimmedText(QStringLiteral("x")), QStringLiteral("kod")), "kod",
                 QStringLiteral("a-1")),
            (QStringList{QStringLiteral(" A-1 "), QStringLiteral("a-1")}));

  for (TSqlAddColumnForm Form : {sacAdd, sacAddColumn})
    Db.Connection.ExecSQL(D.AddColumnSql(QStringLiteral("t"), QStringLiteral("k%1 INTEGER DEFAULT 0 NOT NULL").arg(Form), Form));
  EXPECT_EQ(Db.Column(QStringLiteral("SELECT name FROM pragma_table_info('t')")),
            (QStringList{QStringLiteral("id"), QStringLiteral("kod"), QStringLiteral("k0"), QStringLiteral("k1")}));
  // The query compares UPPER(name), so the lowercase table t is found by the name T.
  EXPECT_EQ(Rows(D.TableCountSql(), "nazwa", QStringLiteral("T")), QStringList{QStringLiteral("1")});
}

// One table with every kind of column and constraint, as each dialect writes it.
TEST(SqlTable, GoldenTextPerDialect) {
  auto Table = [](const TSqlDialect& D) {
    // One builder chain covering every column kind: key, typed columns, a reference, the audit
    // columns and table-level constraints.
    return TSqlTable(D, QStringLiteral("proba"))
        .Key()
        .Integer(QStringLiteral("id_firma"), QStringLiteral("NOT NULL"))
        .Small(QStringLiteral("rodzaj"))
        .Flag(QStringLiteral("aktywny"), 1)
        .Text(QStringLiteral("kod"), 20, QStringLiteral("NOT NULL"))
        .LongText(QStringLiteral("opis"))
        .DateTime(QStringLiteral("data"))
        .Decimal(QStringLiteral("ilosc"), QStringLiteral("DEFAULT 0 NOT NULL"))
        .Column(QStringLiteral("rabat"), QStringLiteral("DECIMAL(9,4)"))
        .Reference(QStringLiteral("id_magazyn"), QStringLiteral("fk_proba_magazyn"), QStringLiteral("magazyn"))
        .Audit()
        .ForeignKey(QStringLiteral("fk_proba_firma"), QStringLiteral("id_firma"), QStringLiteral("firma"),
                    QStringLiteral("ON DELETE CASCADE"))
        .Constraint(QStringLiteral("uq_proba_kod"), QStringLiteral("UNIQUE (id_firma, kod)"));
  };
  const TSqlDialect SqlServer = TSqlDialect::OfProvider(QStringLiteral("SQL Server"));
  const TSqlDialect SQLite = TSqlDialect::OfProvider(QStringLiteral("SQLite"));
  // SQL Server writes IDENTITY, NVARCHAR with MAX for long text and DATETIME2; Audit() adds
  // utworzyl, data_utworzenia, zmienil, data_modyfikacji and wersja in that order.
  EXPECT_EQ(Table(SqlServer).CreateSql(),
            QStringLiteral("CREATE TABLE proba (id INT IDENTITY(1,1) NOT NULL PRIMARY KEY, id_firma INTEGER NOT NULL, "
                           "rodzaj SMALLINT, aktywny SMALLINT DEFAULT 1 NOT NULL, kod NVARCHAR(20) NOT NULL, opis NVARCHAR(MAX), "
                           "data DATETIME2, "
                           "ilosc DECIMAL(18,4) DEFAULT 0 NOT NULL, rabat DECIMAL(9,4), "
                           "id_magazyn INTEGER CONSTRAINT fk_proba_magazyn REFERENCES magazyn (id), utworzyl NVARCHAR(100), "
                           "data_utworzenia DATETIME2, zmienil NVARCHAR(100), data_modyfikacji DATETIME2, "
                           "wersja INTEGER DEFAULT 0 NOT NULL, "
                           "CONSTRAINT fk_proba_firma FOREIGN KEY (id_firma) REFERENCES firma (id) ON DELETE CASCADE, "
                           "CONSTRAINT uq_proba_kod UNIQUE (id_firma, kod))"));
  // SQLite writes AUTOINCREMENT, VARCHAR, TEXT and TIMESTAMP for the same chain.
  const QString SQLiteText =
      QStringLiteral("CREATE TABLE proba (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, id_firma INTEGER NOT NULL, "
                     "rodzaj SMALLINT, aktywny SMALLINT DEFAULT 1 NOT NULL, kod VARCHAR(20) NOT NULL, opis TEXT, data TIMESTAMP, "
                     "ilosc DECIMAL(18,4) DEFAULT 0 NOT NULL, rabat DECIMAL(9,4), "
                     "id_magazyn INTEGER CONSTRAINT fk_proba_magazyn REFERENCES magazyn (id), utworzyl VARCHAR(100), "
                     "data_utworzenia TIMESTAMP, zmienil VARCHAR(100), data_modyfikacji TIMESTAMP, "
                     "wersja INTEGER DEFAULT 0 NOT NULL, "
                     "CONSTRAINT fk_proba_firma FOREIGN KEY (id_firma) REFERENCES firma (id) ON DELETE CASCADE, "
                     "CONSTRAINT uq_proba_kod UNIQUE (id_firma, kod))");
  EXPECT_EQ(Table(SQLite).CreateSql(), SQLiteText);
  // The default dialect with Key(true) gives a BIGINT key in the GENERATED BY DEFAULT AS IDENTITY
  // form.
  EXPECT_EQ(TSqlTable(TSqlDialect(), QStringLiteral("pusta")).Key(true).CreateSql(),
            QStringLiteral("CREATE TABLE pusta (id BIGINT GENERATED BY DEFAULT AS IDENTITY NOT NULL PRIMARY KEY)"));

  // Columns added to an existing table: one statement each, in order.
  const auto Added = [](const TSqlDialect& D, TSqlAddColumnForm AForm) {
    // Only the added columns are rendered, one ALTER statement each, in call order.
    return TSqlTable(D, QStringLiteral("firma"))
        .Text(QStringLiteral("regon"), 14)
        .DateTime(QStringLiteral("od"))
        .AddColumnsSql(AForm);
  };
  // SQL Server ignores the keyword form and writes ADD alone.
  EXPECT_EQ(Added(SqlServer, sacAddColumn),
            (QStringList{QStringLiteral("ALTER TABLE firma ADD regon NVARCHAR(14)"),
                         QStringLiteral("ALTER TABLE firma ADD od DATETIME2")}));
  EXPECT_EQ(Added(SQLite, sacAdd),
            (QStringList{QStringLiteral("ALTER TABLE firma ADD regon VARCHAR(14)"),
                         QStringLiteral("ALTER TABLE firma ADD od TIMESTAMP")}));
  EXPECT_EQ(Added(SQLite, sacAddColumn), (QStringList{QStringLiteral("ALTER TABLE firma ADD COLUMN regon VARCHAR(14)"),
                                                      QStringLiteral("ALTER TABLE firma ADD COLUMN od TIMESTAMP")}));

  // The index and constraint helpers are static and need no dialect.
  EXPECT_EQ(TSqlTable::IndexSql(QStringLiteral("ix_proba"), QStringLiteral("proba"), QStringLiteral("id_firma, kod")),
            QStringLiteral("CREATE INDEX ix_proba ON proba (id_firma, kod)"));
  EXPECT_EQ(TSqlTable::UniqueIndexSql(QStringLiteral("uq_proba"), QStringLiteral("proba"), QStringLiteral("kod"),
                                      QStringLiteral("kod IS NOT NULL")),
            QStringLiteral("CREATE UNIQUE INDEX uq_proba ON proba (kod) WHERE kod IS NOT NULL"));
  // Without a filter the WHERE clause is left out.
  EXPECT_EQ(TSqlTable::UniqueIndexSql(QStringLiteral("uq_proba"), QStringLiteral("proba"), QStringLiteral("kod")),
            QStringLiteral("CREATE UNIQUE INDEX uq_proba ON proba (kod)"));
  EXPECT_EQ(TSqlTable::DropConstraintSql(QStringLiteral("proba"), QStringLiteral("ck_proba")),
            QStringLiteral("ALTER TABLE proba DROP CONSTRAINT ck_proba"));
  EXPECT_EQ(TSqlTable::AddConstraintSql(QStringLiteral("proba"), QStringLiteral("ck_proba"),
                                        QStringLiteral("CHECK (rodzaj > 0)")),
            QStringLiteral("ALTER TABLE proba ADD CONSTRAINT ck_proba CHECK (rodzaj > 0)"));

  // SQLite takes the statements as written and keeps the table's text.
  TSqliteTestDatabase Db;
  // Creates the tables the foreign keys refer to before the generated table.
  Db.Connection.ExecSQL(QStringLiteral("CREATE TABLE firma (id INTEGER PRIMARY KEY)"));
  Db.Connection.ExecSQL(QStringLiteral("CREATE TABLE magazyn (id INTEGER PRIMARY KEY)"));
  Db.Connection.ExecSQL(Table(SQLite).CreateSql());
  // SQLite keeps the CREATE statement verbatim in sqlite_master, so the stored text equals the
  // generated text.
  EXPECT_EQ(Db.Column(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'proba'")), QStringList{SQLiteText});
  for (const QString& Statement : Added(SQLite, sacAddColumn))
    Db.Connection.ExecSQL(Statement);
  // The added columns follow id in the order they were built.
  EXPECT_EQ(Db.Column(QStringLiteral("SELECT name FROM pragma_table_info('firma')")),
            (QStringList{QStringLiteral("id"), QStringLiteral("regon"), QStringLiteral("od")}));
}
