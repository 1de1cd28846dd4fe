#pragma once
// A scripted SQL Server for tests. No SQL Server runs on these machines; while a TScriptedSqlServer
// lives, every TDbConnection of provider "SQL Server" that connects (in the test or in the code under
// test) gets a driver of this server instead of ODBC. The connection is a real TDbConnection: its
// queries, named parameters, transactions and NewId take their SQL Server paths, and the server sees
// what the ODBC driver would be handed. Connections of other providers (SQLite) are left alone.
//
// The server records every statement as sent (the SQL text with "?" per parameter, the bound values,
// the connection, whether a transaction was open) and the transactions begun, committed and rolled
// back. It answers from a script of rules matched against the text as sent, by a substring (case
// sensitive) or a regular expression:
//   On(...)     any order, every time (or Times(n)); the rule added last is tried first;
//   Expect(...) in order, once each: the next statement matching the first waiting expectation takes
//               it. A statement that matches a later expectation while an earlier one waits is an order
//               fault, and an expectation never met is one too: both fail the test when the server is
//               destroyed (or read them earlier from Problems()).
// The first waiting expectation is tried before the On rules. An answer is rows (column names and
// values), a scalar, a new id (the one row of "OUTPUT INSERTED.id" that TDbQuery::NewId reads on SQL
// Server), rows affected, an error (EDatabaseError raised at execution with the given text, as the ODBC
// driver raises the server's messages), or a callback that builds the answer from the statement. A
// statement no rule answers gives no columns, no rows and 0 rows affected, and is recorded as
// unscripted.
//
// Values of answers are handed over as the ODBC back end hands them: integers and booleans as qint64,
// Currency as its decimal text (a DECIMAL(18,4) column), a QDate as its midnight, texts, floating
// values, bytes and date-times as such; an invalid QVariant is NULL.
//
//   TScriptedSqlServer Server;
//   Server.Expect("OUTPUT INSERTED.id").NewId(41);
//   Server.On("FROM firma WHERE id = ?").Rows({"id", "nazwa"}, {{41, "Alfa"}});
//   TCompanyRepository Companies(&Server.Connection());
//   ... Companies.Save(C) ...
//   const TScriptedStatement Insert = Server.Matching("INSERT INTO firma").at(0);
//   EXPECT_EQ(Insert.ParamsText(), "1, 'Alfa', ...");
//   EXPECT_EQ(Server.Trace(), QStringList({"SELECT ...", "INSERT ...", "SELECT ..."}));
//
// Code that opens SQL Server connections of its own (the set-up of a database, a lock's second
// connection, a backup) lands here as well: ConnectSettings tells what it asked for, FailNextConnect
// scripts a server that refuses. SetTableNames answers the table list the migration engine reads;
// ForgetRecord drops what a set-up phase sent before the part under test.
//
// One server per test; its connections may be used from any thread.
#include "platform/uDbConnection.h"
#include "platform/uDbDriver.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A statement as the server received it.
struct TScriptedStatement {
  int Connection = 0; // 1 for the first connection opened on the server, 2 for the next...
  QString Sql;        // as sent: "?" per parameter
  std::vector<TDbParamValue> Params;
  bool WantRows = false; // opened (Open, NewId) rather than executed
  bool InTransaction = false;
  bool Scripted = false; // a rule answered it

  // The bound values as SQL literals, joined by ", ": NULL, 42, 1.5, 'it''s', 12.3400 (a Currency),
  // {ts '2026-02-09 06:30:00.000'} (a date-time; a date is its midnight), 0x0aff (bytes).
  QString ParamsText() const;
  static QString ParamText(const TDbParamValue& AValue);
  // The bound values as QVariants, fit for an answer (a server that gives back what it was given):
  // NULL invalid, integers qint64, texts, floating values, bytes and date-times as such, a date as a
  // QDate, money as Currency.
  QVariantList Values() const;
};

// What the server answers to one statement.
struct TScriptedResult {
  QStringList Columns;
  QList<QVariantList> Rows;
  int64_t Affected = 0;
  bool Failed = false;
  QString Error; // the driver's message when Failed

  static TScriptedResult Table(const QStringList& AColumns, const QList<QVariantList>& ARows);
  static TScriptedResult Value(const QVariant& AValue, const QString& AColumn = QString());
  static TScriptedResult NewId(int64_t AId);
  static TScriptedResult Count(int64_t AAffected);
  static TScriptedResult Failure(const QString& AMessage);
};

class TScriptedSqlServerState;

// A rule of the script; set its answer with one of the calls below (the last call wins, except that
// Affected adds to rows).
class TScriptedRule {
public:
  TScriptedRule& Rows(const QStringList& AColumns, const QList<QVariantList>& ARows);
  TScriptedRule& Scalar(const QVariant& AValue, const QString& AColumn = QString());
  TScriptedRule& NewId(int64_t AId);
  TScriptedRule& Affected(int64_t ACount);
  TScriptedRule& Error(const QString& AMessage);
  // Builds the answer when the statement runs; may raise EDatabaseError itself.
  TScriptedRule& Reply(std::function<TScriptedResult(const TScriptedStatement& AStatement)> AReply);
  // On rules only: answers this many times, then no longer matches.
  TScriptedRule& Times(int ACount);
  int Used() const;                  // statements answered so far
  QString Description() const;       // the substring or the pattern
  bool Matches(const QString& ASql) const;

private:
  friend class TScriptedSqlServerState;
  TScriptedRule(const QString& APart, const QRegularExpression& APattern, bool AOrdered);
  TScriptedResult Answer(const TScriptedStatement& AStatement) const;

  QString FPart;
  QRegularExpression FPattern; // used when FPart is empty
  bool FOrdered;
  int FTimes = -1; // -1: without end
  int FUsed = 0;
  TScriptedResult FResult;
  std::function<TScriptedResult(const TScriptedStatement&)> FReply;
};

class TScriptedSqlServer {
public:
  TScriptedSqlServer();  // installs the driver factory until destroyed
  ~TScriptedSqlServer(); // fails the test for each of Problems()
  TScriptedSqlServer(const TScriptedSqlServer&) = delete;
  TScriptedSqlServer& operator=(const TScriptedSqlServer&) = delete;

  // The script. References stay valid for the server's life.
  TScriptedRule& On(const QString& ASqlPart);
  TScriptedRule& On(const QRegularExpression& ASql);
  TScriptedRule& Expect(const QString& ASqlPart);
  TScriptedRule& Expect(const QRegularExpression& ASql);
  // What GetTableNames answers (none by default).
  void SetTableNames(const QStringList& ANames);
  // The next Connect raises EDatabaseError with AMessage (a server that cannot be reached, a refused login).
  void FailNextConnect(const QString& AMessage);
  // The next Commit raises EDatabaseError with AMessage; the transaction is over, as after a failed
  // SQLEndTran.
  void FailNextCommit(const QString& AMessage);

  // A connection of the server's own, connected on first use (see Open).
  TDbConnection& Connection();
  // Sets AConnection to provider "SQL Server", server "SERWER", database "Varenta", user "varenta" with
  // a password, and connects it here.
  void Open(TDbConnection& AConnection) const;
  int ConnectionCount() const; // connections opened so far
  // What Connect handed to the driver of connection AConnection (1-based).
  TDbConnectSettings ConnectSettings(int AConnection) const;

  // The record.
  std::vector<TScriptedStatement> Statements() const;
  std::vector<TScriptedStatement> Matching(const QString& ASqlPart) const;
  // Statements and transaction events in order: the SQL as sent, "BEGIN", "COMMIT", "ROLLBACK".
  QStringList Trace() const;
  QStringList Unscripted() const; // the SQL of the statements no rule answered
  int Begun() const;
  int Committed() const; // commits that succeeded (a failed one is in the trace all the same)
  int RolledBack() const;
  // Forgets the record (after a set-up phase); the script, the connections and the problems stay.
  void ForgetRecord();
  // Order faults so far and the expectations still waiting.
  QStringList Problems() const;

private:
  std::shared_ptr<TScriptedSqlServerState> FState;
  std::unique_ptr<TDbDriverFactoryOverride> FFactory;
  std::unique_ptr<TDbConnection> FConnection;
};
