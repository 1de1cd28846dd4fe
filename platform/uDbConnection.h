#pragma once
// Data access: a connection and a query class over two back ends, SQLite (its C API) and ODBC (SQL Server).
//
// Rules both back ends share:
// - Statements carry named parameters ":name" (letters, digits, underscore). Text inside string literals,
//   quoted identifiers ("", [], ``) and comments is never taken for a parameter; "::" is left alone.
//   A name may occur several times; all occurrences take the one value. Names compare case-insensitively.
// - Setting a parameter the statement lacks does nothing, so one setter sequence serves an INSERT and an
//   UPDATE. A parameter never set is bound as NULL. Values survive re-runs and a change of the SQL text
//   for the names that remain.
// - Reads: NULL reads as 0, "" or an invalid date. A DECIMAL/NUMERIC column that SQLite hands back as a
//   floating value is rounded to four decimals; a decimal that ODBC delivers as text stays exact.
// - Dates on SQLite are written in one sortable text form, "yyyy-MM-dd HH:mm:ss.zzz" (a date alone at
//   midnight), so comparisons such as "data < :next_day" work on the text.
// - Every error of the database raises EDatabaseError (uDbErrors.h): a busy, damaged, foreign, read-only
//   or full database and a duplicate key with a Polish message (the driver's text goes to the error log),
//   anything else with the driver's message.
// - SQLite: every connection waits up to its busy timeout for another connection's lock, and a
//   transaction begins with the write lock (BEGIN IMMEDIATE), so two writers queue at the start of their
//   transactions instead of failing at their first write. A database the connection cannot write is
//   refused at Connect; a database file that Connect creates is readable and writable by its owner only.
// - A connection and its queries belong to the thread that uses them.
#include "common/uCurrency.h"
#include "common/uException.h"
#include "platform/uDbErrors.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

// Floating values already read as Currency, by their bits; bounded.
class TDbCurrencyCache {
public:
  const Currency* Find(double AValue) const;
  void Remember(double AValue, Currency AMoney);

private:
  static constexpr qsizetype MaxKnown = 65536;
  QHash<quint64, Currency> FKnown;
};

// How long a SQLite connection waits for another connection's lock before it reports the database busy.
constexpr int DbDefaultBusyTimeoutMs = 10000;

class TDbQuery;
class TDbConnectionImpl;
class TDbQueryImpl;

// Which back end a connection uses. dkAuto: "SQLite" goes to the SQLite C API, any other provider to ODBC.
enum TDbDriverKind { dkAuto, dkSQLite, dkOdbc };

// What a connection tells its listeners.
enum TDbConnectionEvent {
  ceConnect,    // after the connection has opened
  ceDisconnect, // after the connection has closed
  ceDestroy,    // the connection object is being destroyed (it is already closed)
};

using TDbConnectionListener = std::function<void(TDbConnectionEvent AEvent)>;
// Collation: negative, zero or positive, like a three-way compare.
using TDbCollation = std::function<int(QStringView A, QStringView B)>;
// Scalar function of one argument. The argument arrives as a null QVariant (SQL NULL), qint64, double,
// QString or QByteArray; a null QVariant result gives SQL NULL.
using TDbScalarFunction = std::function<QVariant(const QVariant& AArgument)>;

class TDbConnection {
public:
  TDbConnection();
  ~TDbConnection(); // closes the connection (an open transaction is rolled back), then tells ceDestroy
  TDbConnection(const TDbConnection&) = delete;
  TDbConnection& operator=(const TDbConnection&) = delete;

  // Connection properties; they take effect at the next Connect.
  QString ProviderName() const;
  void SetProviderName(const QString& AName);
  QString Server() const;
  void SetServer(const QString& AServer); // "host" or "host\instance"
  int Port() const;
  void SetPort(int APort); // 0: the provider's default
  QString Database() const;
  void SetDatabase(const QString& ADatabase); // database name, or the SQLite file path (":memory:" too)
  QString UserName() const;
  void SetUserName(const QString& AUserName);
  QString Password() const;
  void SetPassword(const QString& APassword);

  // Provider options, one "name=value" per line. Understood on SQLite (with or without the "SQLite."
  // prefix): ForeignKeys=True (PRAGMA foreign_keys=ON), ForceCreateDatabase=True (a missing file is
  // created; without it a missing file is an error), LockingMode=lmNormal|lmExclusive; Direct and
  // UseUnicode are accepted. On SQL Server: "SQL Server.Authentication=auWindows" asks for Windows
  // authentication. Other lines are kept and ignored.
  QStringList SpecificOptions() const;
  void SetSpecificOptions(const QStringList& AOptions);
  void SetSpecificOptionsText(const QString& AText); // lines ended by CR LF or LF
  // Value of the first line whose name (before "=") equals AName case-insensitively; empty when absent.
  QString SpecificOption(const QString& AName) const;
  bool HasSpecificOption(const QString& AName) const;

  // Back end choice (dkAuto by default) and an explicit ODBC connection string that, when not empty,
  // replaces the one built from the properties.
  TDbDriverKind DriverKind() const;
  void SetDriverKind(TDbDriverKind AKind);
  QString OdbcConnectionStringOverride() const;
  void SetOdbcConnectionStringOverride(const QString& AConnectionString);
  // The ODBC connection string for provider "SQL Server" built from the properties: driver, server
  // ("host\instance" kept whole), PORT when Port > 0, database, user and password; a value holding ";",
  // "{" or "}" or blanks at its ends is braced. Raises EDatabaseError when Windows authentication is asked
  // and this platform's driver cannot do it.
  QString OdbcConnectionString() const;

  // Names of the providers this data access offers: "SQL Server", "SQLite".
  static QStringList ProviderNames();
  bool IsSqlServerProvider() const; // provider "SQL Server", case-insensitively
  bool IsSQLiteProvider() const;    // provider "SQLite", case-insensitively

  // How long a SQLite connection waits for a lock, in milliseconds (DbDefaultBusyTimeoutMs unless set);
  // takes effect at once on an open connection. Other back ends ignore it.
  int BusyTimeout() const;
  void SetBusyTimeout(int AMilliseconds);

  void Connect();    // raises EDatabaseError; already connected: nothing
  void Disconnect(); // rolls back an open transaction; not connected: nothing
  bool Connected() const;

  bool InTransaction() const;
  void StartTransaction(); // raises when a transaction is already open; on SQLite takes the write lock
  void Commit();           // outside a transaction: nothing
  void Rollback();         // outside a transaction: nothing

  // Runs one statement without parameters; the number of rows affected (0 for DDL).
  int64_t ExecSQL(const QString& ASQL);

  // Tables and views of the database (SQLite's own tables left out), in the database's order.
  QStringList GetTableNames();
  // Databases of the server ("SQL Server": the query of SqlServerDatabaseListSql; SQLite: the attached
  // schemas, "main" first).
  QStringList GetDatabaseNames();
  static QString SqlServerDatabaseListSql();

  // Listeners; the id removes one. A listener may remove itself (or another) while it is being told.
  int AddListener(TDbConnectionListener AListener);
  void RemoveListener(int AId);

  // SQLite back end only, on an open connection (raises otherwise). Registrations last until disconnect.
  void RegisterCollation(const QString& AName, TDbCollation ACompare);
  void RegisterFunction(const QString& AName, TDbScalarFunction AFunction);

  // Statements run on this connection (queries, transaction commands, catalogue reads) since creation.
  int64_t StatementCount() const;

private:
  friend class TDbQuery;
  friend class TDbQueryImpl;
  std::unique_ptr<TDbConnectionImpl> FImpl;
};

class TDbQuery {
public:
  explicit TDbQuery(TDbConnection& AConnection, const QString& ASQL = QString());
  ~TDbQuery();
  TDbQuery(const TDbQuery&) = delete;
  TDbQuery& operator=(const TDbQuery&) = delete;

  TDbConnection& Connection() const;

  QString SQL() const;
  void SetSQL(const QString& ASQL); // closes an open result first
  QStringList ParamNames() const;   // distinct names in order of first occurrence
  bool ParamExists(const QString& AName) const;

  // Setters; each does nothing when the statement lacks the parameter.
  void SetParam(const QString& AName, int64_t AValue);          // integer, 0 stays 0
  void SetIntegerParam(const QString& AName, int64_t AValue);   // 0 as NULL
  void SetTextParam(const QString& AName, const QString& AText); // empty as NULL
  void SetDateTimeParam(const QString& AName, const QDateTime& AValue); // invalid/null as NULL
  void SetDateParam(const QString& AName, const QDate& AValue);         // invalid/null as NULL
  void SetCurrencyParam(const QString& AName, Currency AValue);         // never NULL
  void SetFloatParam(const QString& AName, double AValue);              // never NULL
  void SetBlobParam(const QString& AName, const QByteArray& AValue);    // empty as NULL
  void SetNullParam(const QString& AName);
  // Raw value: null QVariant as NULL; bool as 1/0; integers, double, QString ("" stays ""), QByteArray,
  // QDateTime, QDate as such; Currency (QVariant::fromValue) as a decimal. Other types raise.
  void SetValueParam(const QString& AName, const QVariant& AValue);

  // Streaming result: Open runs the statement and stands on the first row (Eof when there is none).
  void Open();
  bool Active() const;
  bool Eof() const;
  void Next();
  void Close();
  // Runs a statement that returns no rows; the number of rows affected.
  int64_t ExecSQL();

  // The new row's id of an INSERT built with DbInsertSql: on SQL Server the statement is opened and the
  // id is its first column; on SQLite it is executed, then this query takes the text
  // "SELECT last_insert_rowid()" and opens it on the same connection.
  int64_t NewId();

  // Fields of the current row. An unknown name raises EDatabaseError.
  int FieldCount() const;
  QString FieldName(int AIndex) const;
  int FieldIndex(const QString& AName) const; // -1 when absent (case-insensitive)
  bool FieldExists(const QString& AName) const;
  QVariant FieldValue(int AIndex) const; // null QVariant for NULL
  QVariant FieldValue(const QString& AName) const;
  bool FieldIsNull(int AIndex) const;
  bool FieldIsNull(const QString& AName) const;
  int64_t FieldInteger(int AIndex) const; // NULL: 0; a decimal rounds half away from zero
  int64_t FieldInteger(const QString& AName) const;
  QString FieldText(int AIndex) const; // NULL: ""
  QString FieldText(const QString& AName) const;
  double FieldFloat(int AIndex) const; // NULL: 0
  double FieldFloat(const QString& AName) const;
  bool FieldBool(int AIndex) const; // non-zero integer
  bool FieldBool(const QString& AName) const;
  // NULL: 0; a floating value rounds to four decimals; text is read with a full stop (invariant).
  Currency FieldCurrency(int AIndex) const;
  Currency FieldCurrency(const QString& AName) const;
  // The same, with the conversions of floating values remembered in ACache (long reads of a column
  // that repeats few values: quantities, prices).
  Currency FieldCurrency(int AIndex, TDbCurrencyCache& ACache) const;
  QDateTime FieldDateTime(int AIndex) const; // NULL or unreadable: invalid
  QDateTime FieldDateTime(const QString& AName) const;
  QDate FieldDate(int AIndex) const;
  QDate FieldDate(const QString& AName) const;
  QByteArray FieldBlob(int AIndex) const;
  QByteArray FieldBlob(const QString& AName) const;

private:
  std::unique_ptr<TDbQueryImpl> FImpl;
};

// INSERT text for a table with an identity key: AInsertClause ("INSERT INTO t (a, b)"), on SQL Server
// " OUTPUT INSERTED.id", then " " and AValuesClause ("VALUES (:a, :b)").
QString DbInsertSql(const TDbConnection& AConnection, const QString& AInsertClause, const QString& AValuesClause);

// Runs AProc inside the open transaction of the connection, or else in a transaction of its own:
// begin, run, commit; on an exception roll back and rethrow.
void DbInTransaction(TDbConnection& AConnection, const std::function<void()>& AProc);

// The sortable text form of dates on SQLite.
QString DbDateTimeText(const QDateTime& AValue);

// Currency::FromDouble(AValue, rndHalfAwayFromZero) without its detour through text: the same value, the same errors.
Currency DbCurrencyOfDouble(double AValue);

// Value of the first "name=value" line whose name equals AName case-insensitively; AFound tells whether
// there was one.
QString DbOptionValue(const QStringList& AOptions, const QString& AName, bool* AFound = nullptr);
