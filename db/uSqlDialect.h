#pragma once
// What the databases write differently: column types and the auto-numbered key, the first rows of a
// select, upper-cased and case-blind comparisons, adding a column, the transaction lock, the table test.
// Every dialect choice of the program goes through this object; the migration engine's Sql...Type and
// Is...Connection routines are thin calls to it. The program's statements are written for SQL Server
// and SQLite; the type texts also cover the other providers the engine knows by name.
#include <QString>
#include <QStringList>

class TDbConnection;

enum TSqlDialectKind { sdkSqlServer, sdkSqlCompact, sdkSQLite, sdkOracle, sdkMySQL, sdkPostgreSQL, sdkInterBase, sdkOther };

// How ALTER TABLE adds a column: "ADD name type", which SQL Server and SQLite both read, or with the
// keyword COLUMN on every dialect that has it (all but SQL Server).
enum TSqlAddColumnForm { sacAdd, sacAddColumn };

class TSqlDialect {
public:
  // A dialect of no known provider (an object to be assigned later).
  TSqlDialect() = default;
  // The dialect of a connection, open or not: its provider name and, for "SQL Server", the option
  // "SQL Server.Provider" (or failing that "Provider") that names a Compact file ("prCompact").
  static TSqlDialect Of(const TDbConnection& AConnection);
  // The dialect a provider name stands for (case-insensitively); "SQL Server Compact", a profile's name
  // for a Compact file, gives the Compact dialect.
  static TSqlDialect OfProvider(const QString& AProvider);

  TSqlDialectKind Kind() const { return FKind; }
  // "SQL Server Compact" for a Compact connection, else the provider name as given.
  QString Name() const;

  bool IsSqlServer() const { return FKind == sdkSqlServer; } // not Compact
  bool IsSqlCompact() const { return FKind == sdkSqlCompact; }
  // SQL Server or Compact: Transact-SQL, the SQL Server path of the repositories' statements.
  bool IsTransactSql() const { return FKind == sdkSqlServer || FKind == sdkSqlCompact; }
  bool IsSQLite() const { return FKind == sdkSQLite; }
  // SQL Server or SQLite, the two databases the program's schemas and statements are written for.
  bool IsProgramDialect() const { return FKind == sdkSqlServer || FKind == sdkSQLite; }

  // ---- Column types ----
  QString StringType(int ALength) const;
  QString TextType() const; // unbounded
  QString DateTimeType() const;
  QString SmallIntType() const;
  QString IntegerType() const;
  // The whole definition of an auto-numbered primary key column, written after the column name.
  QString IdentityKey(bool A64Bit) const;
  // A truth value in a statement; flags are SMALLINT columns of 0 and 1 on every dialect.
  QString BooleanLiteral(bool AValue) const;

  // ---- Statement pieces (Transact-SQL against SQLite) ----
  // "SELECT TOP n <rest>" or "SELECT <rest> LIMIT n"; ARest runs from the select list to the ORDER BY.
  QString SelectFirst(int ACount, const QString& ARest) const;
  // The expression upper-cased with every letter of the text: UPPER, or on SQLite (whose UPPER knows ASCII
  // only) the connection's PL_UPPER.
  QString UpperText(const QString& AExpression) const;
  // AExpression LIKE the parameter, ignoring letter case; the parameter holds an upper-cased pattern.
  QString LikeIgnoringCase(const QString& AExpression, const QString& AParameter) const;
  // AExpression equal to the parameter but for letter case (on SQLite, ASCII letters).
  QString EqualsIgnoringCase(const QString& AExpression, const QString& AParameter) const;
  // The text holds a character outside printable ASCII (texts stored without control characters).
  QString HasNonAsciiText(const QString& AExpression) const;
  // The text holds a control character or a character outside ASCII.
  QString HasTextOutsidePrintableAscii(const QString& AExpression) const;
  // The text without the blanks at its ends.
  QString TrimmedText(const QString& AExpression) const;
  // The rows of ASelect (ending in a WHERE clause) that meet any of the conditions: one OR, or on SQLite
  // one select per condition joined by UNION ALL, so that each reads an index of its own; there a row
  // that meets two conditions comes twice.
  QString SelectWhereAny(const QString& ASelect, const QStringList& AConditions) const;
  // ALTER TABLE ATable ADD ADefinition, in the form asked for.
  QString AddColumnSql(const QString& ATable, const QString& ADefinition, TSqlAddColumnForm AForm = sacAdd) const;
  // Takes the exclusive lock named :zasob until the transaction ends, waiting up to :limit milliseconds;
  // its one column is negative when the lock was not granted. Empty where the dialect has no named locks
  // (SQLite: the first write of a transaction takes the file's lock).
  QString TransactionLockSql() const;
  // A count of the tables and views whose upper-cased name is :nazwa; empty where the dialect has no
  // such query (the caller reads the connection's table list).
  QString TableCountSql() const;

private:
  TSqlDialect(TSqlDialectKind AKind, const QString& AProvider) : FKind(AKind), FProvider(AProvider) {}

  TSqlDialectKind FKind = sdkOther;
  QString FProvider;
};
