// The scripted SQL Server of the tests: what it records of real TDbConnection/TDbQuery work, what it
// answers, and how it reports a script that the code did not follow.
#include "tests/support/uTestScriptedSqlServer.h"

#include "platform/uDbConnection.h"
#include "platform/uDbDriver.h"
#include "tests/support/uTestFolders.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <ostream>

// gtest prints mismatched values through a matching PrintTo overload. These print a QString in
// quotes and a QStringList as {a | b}, so failed comparisons below show readable text.
inline void PrintTo(const QString& AText, std::ostream* AStream) { *AStream << '"' << AText.toStdString() << '"'; }
inline void PrintTo(const QStringList& AList, std::ostream* AStream) {
  *AStream << '{' << AList.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace {

// Runs AAction and returns the message of any EDatabaseError it throws, or "(none)" when it
// returns normally. Any other exception type passes through and fails the test.
QString Raised(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const EDatabaseError& E) {
    return E.Message();
  }
  return QStringLiteral("(none)");
}

TEST(ScriptedSqlServer, SqlServerConnectionsLandHereAndOthersAreLeftAlone) {
  int Asked = 0;
  // Outer stands for the driver factory that was in place before the server. It counts each call
  // and always throws, so any connect that reaches it shows up both in Asked and as the "outer
  // factory" message.
  TDbDriverFactoryOverride Outer([&](const TDbConnectSettings&) -> std::unique_ptr<TDbDriverConnection> {
    ++Asked;
    throw EDatabaseError(QStringLiteral("outer factory"));
  });
  TTestFolder Folder;
  {
    // The server installs its own factory on construction and restores the previous one on
    // destruction, as the check after this block shows.
    TScriptedSqlServer Server;
    TDbConnection& Connection = Server.Connection();
    EXPECT_TRUE(Connection.Connected());
    EXPECT_TRUE(Connection.IsSqlServerProvider());
    EXPECT_EQ(Server.ConnectionCount(), 1);
    // Connection settings are numbered from 1, in the order the connections were made.
    const TDbConnectSettings Settings = Server.ConnectSettings(1);
    EXPECT_EQ(Settings.Provider, QStringLiteral("SQL Server"));
    EXPECT_EQ(Settings.Database, QStringLiteral("Varenta"));
    EXPECT_FALSE(Settings.SQLiteDialect);
    EXPECT_TRUE(Settings.OdbcConnectionString.contains(QStringLiteral("DATABASE=Varenta"))) << "built as for ODBC";
    // Function registration exists only on the SQLite back end. The ODBC-style connection refuses
    // it with an EDatabaseError.
    EXPECT_EQ(Raised([&] { Connection.RegisterFunction(QStringLiteral("F"), [](const QVariant& A) { return A; }); }),
              QStringLiteral("Połączenie ODBC nie obsługuje rejestracji funkcji."));

    // a SQLite connection meanwhile is a real file: the factory leaves it to the SQLite back end
    TDbConnection Local;
    Local.SetProviderName(QStringLiteral("SQLite"));
    Local.SetDatabase(Folder.File(QStringLiteral("lokalna.db")));
    // ForceCreateDatabase lets Connect create the database file, which does not exist yet.
    Local.SetSpecificOptions({QStringLiteral("ForceCreateDatabase=True")});
    Local.Connect();
    Local.ExecSQL(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    EXPECT_EQ(Local.GetTableNames(), QStringList({QStringLiteral("t")}));
    // The SQLite connection is not counted as a server connection and never asks the outer
    // factory.
    EXPECT_EQ(Server.ConnectionCount(), 1);
    EXPECT_EQ(Asked, 0);
  }
  // gone: the factory it replaced is back
  TDbConnection After;
  After.SetProviderName(QStringLiteral("SQL Server"));
  // With the server destroyed, a SQL Server connect reaches the outer factory again. It throws
  // that factory's message, and Asked becomes 1.
  EXPECT_EQ(Raised([&] { After.Connect(); }), QStringLiteral("outer factory"));
  EXPECT_EQ(Asked, 1);
}

TEST(ScriptedSqlServer, RecordsEachStatementAsSentWithItsBoundValues) {
  TScriptedSqlServer Server;
  TDbConnection& Connection = Server.Connection();
  TDbConnection Second;
  // Open attaches a second connection to the same server. Its statements are recorded with
  // connection number 2.
  Server.Open(Second);

  // :a appears twice, and 'x:y' is a quoted literal. The recorded SQL below shows each named
  // parameter turned into ? in order of appearance, with the repeated :a sent again as a ninth
  // value. The colon inside the literal is left alone.
  TDbQuery Q(Connection, QStringLiteral("UPDATE t SET a = :a, b = :b, c = :c, d = :d, e = :e, f = :f, g = :g, h = :h "
                                        "WHERE a <> :a AND x = 'x:y' AND k = :k"));
  Q.SetParam(QStringLiteral("a"), 7);
  Q.SetTextParam(QStringLiteral("b"), QStringLiteral("it's"));
  Q.SetTextParam(QStringLiteral("c"), QString());
  // 5 ms is recorded as .005 in the ODBC timestamp literal. A plain date is sent as a timestamp at
  // midnight.
  Q.SetDateTimeParam(QStringLiteral("d"), QDateTime(QDate(2026, 2, 9), QTime(6, 30, 0, 5)));
  Q.SetDateParam(QStringLiteral("e"), QDate(2026, 3, 1));
  // Raw -123400 is recorded as -12.3400: the raw value holds four decimal places, so -123400 /
  // 10000 = -12.34.
  Q.SetCurrencyParam(QStringLiteral("f"), Currency::FromRaw(-123400));
  Q.SetBlobParam(QStringLiteral("g"), QByteArray("\x0a\xff", 2));
  Q.SetFloatParam(QStringLiteral("h"), 0.5);
  // An integer set to 0 reaches the server as NULL (the tenth value) while keeping the integer
  // type hint checked below.
  Q.SetIntegerParam(QStringLiteral("k"), 0);
  // DbInTransaction wraps the statement in BEGIN and COMMIT, which the trace below records around
  // it. An unscripted statement still succeeds and reports 0 rows affected.
  DbInTransaction(Connection, [&] { EXPECT_EQ(Q.ExecSQL(), 0) << "unscripted: nothing affected"; });
  TDbQuery Other(Second, QStringLiteral("SELECT a FROM t WHERE b = :b"));
  // A boolean true is recorded as 1.
  Other.SetValueParam(QStringLiteral("b"), QVariant(true));
  Other.Open();
  EXPECT_TRUE(Other.Eof()) << "unscripted: no rows";
  EXPECT_EQ(Other.FieldCount(), 0);
  // An exception thrown inside DbInTransaction causes a ROLLBACK and comes out unchanged. The
  // BEGIN/ROLLBACK pair with no statement between them appears in the trace.
  EXPECT_EQ(Raised([&] { DbInTransaction(Second, [] { throw EDatabaseError(QStringLiteral("w środku")); }); }),
            QStringLiteral("w środku"));

  // Statements() holds only the SQL that was sent. BEGIN, COMMIT and ROLLBACK show up only in
  // Trace().
  const std::vector<TScriptedStatement> Sent = Server.Statements();
  ASSERT_EQ(Sent.size(), 2u);
  EXPECT_EQ(Sent[0].Sql, QStringLiteral("UPDATE t SET a = ?, b = ?, c = ?, d = ?, e = ?, f = ?, g = ?, h = ? "
                                        "WHERE a <> ? AND x = 'x:y' AND k = ?"));
  EXPECT_EQ(Sent[0].ParamsText(), QStringLiteral("7, 'it''s', NULL, {ts '2026-02-09 06:30:00.005'}, {ts '2026-03-01 00:00:00.000'}, "
                                                 "-12.3400, 0x0aff, 0.5, 7, NULL"));
  // An empty QString from SetTextParam is sent as NULL but keeps the text type hint.
  EXPECT_EQ(Sent[0].Params[2].TypeHint, vkText);
  EXPECT_EQ(Sent[0].Params[9].TypeHint, vkInteger) << "a NULL keeps its setter's kind for ODBC";
  EXPECT_EQ(Sent[0].Connection, 1);
  EXPECT_TRUE(Sent[0].InTransaction);
  // ExecSQL asks for no rows, while Open does. Scripted is false because no rule answered the
  // statement.
  EXPECT_FALSE(Sent[0].WantRows);
  EXPECT_FALSE(Sent[0].Scripted);
  EXPECT_EQ(Sent[1].Connection, 2);
  EXPECT_EQ(Sent[1].ParamsText(), QStringLiteral("1"));
  EXPECT_FALSE(Sent[1].InTransaction);
  EXPECT_TRUE(Sent[1].WantRows);
  EXPECT_EQ(Server.Trace(), QStringList({QStringLiteral("BEGIN"), Sent[0].Sql, QStringLiteral("COMMIT"), Sent[1].Sql,
                                         QStringLiteral("BEGIN"), QStringLiteral("ROLLBACK")}));
  EXPECT_EQ(Server.Unscripted(), QStringList({Sent[0].Sql, Sent[1].Sql}));
  EXPECT_EQ(Server.Begun(), 2);
  EXPECT_EQ(Server.Committed(), 1);
  EXPECT_EQ(Server.RolledBack(), 1);
  // Matching selects recorded statements by the given text. Of the two recorded here, only the
  // SELECT qualifies.
  EXPECT_EQ(Server.Matching(QStringLiteral("SELECT a")).size(), 1u);

  // a re-run sends the statement again with its values of now
  Q.SetParam(QStringLiteral("a"), 8);
  Q.ExecSQL();
  // ForgetRecord drops both the statements and the trace of the first re-run, so the next ExecSQL
  // is the only thing recorded.
  Server.ForgetRecord();
  EXPECT_TRUE(Server.Trace().isEmpty());
  Q.ExecSQL();
  ASSERT_EQ(Server.Statements().size(), 1u);
  // The re-run binds the value the parameter holds now, 8, not the 7 from the first run.
  EXPECT_TRUE(Server.Statements()[0].ParamsText().startsWith(QStringLiteral("8, ")));
  EXPECT_FALSE(Server.Statements()[0].InTransaction);

  // an open transaction ends with the connection
  Second.StartTransaction();
  // Disconnecting with a transaction open records a ROLLBACK. mid(1) skips the UPDATE still in the
  // trace from the re-run above.
  Second.Disconnect();
  EXPECT_EQ(Server.Trace().mid(1), QStringList({QStringLiteral("BEGIN"), QStringLiteral("ROLLBACK")}));
}

TEST(ScriptedSqlServer, AnswersAsTheOdbcBackEndHandsValuesOver) {
  TScriptedSqlServer Server;
  TDbConnection& Connection = Server.Connection();
  // The rows are given as Qt values and read back the way the ODBC back end hands them over. For
  // example, a Currency comes back as exact decimal text and a QDate as a midnight QDateTime.
  Server.On(QStringLiteral("FROM towar")).Rows(
      {"id", "nazwa", "cena", "aktywny", "data", "dzien", "opis", "wspolczynnik"},
      {{7, QStringLiteral("Śruba"), QVariant::fromValue(Currency::FromRaw(123456789)), true,
        QDateTime(QDate(2026, 2, 9), QTime(6, 30)), QDate(2026, 3, 1), QVariant(), 2.5},
       {qint64(1) << 40, QStringLiteral(""), QVariant::fromValue(Currency::FromRaw(-5)), false, QVariant(), QVariant(), QVariant(),
        0.0}});
  Server.On(QStringLiteral("SELECT COUNT(*)")).Scalar(3);
  Server.On(QStringLiteral("OUTPUT INSERTED.id")).NewId(41);
  Server.On(QStringLiteral("DELETE FROM towar")).Affected(2);
  // An Error rule makes the matching statement throw an EDatabaseError carrying this text.
  Server.On(QStringLiteral("UPDATE towar")).Error(QStringLiteral("[FreeTDS][SQL Server]Violation of UNIQUE KEY constraint 'uq_towar_kod'."));
  // Reply builds the answer from the statement as sent. The regex must match the whole SQL with
  // the parameter already turned into ?, and id 12 gives ParamsText "12", so the answer reads
  // "Kontrahent 12".
  Server.On(QRegularExpression(QStringLiteral("^SELECT nazwa FROM kontrahent WHERE id = \\?$"))).Reply([](const TScriptedStatement& S) {
    return TScriptedResult::Table({QStringLiteral("nazwa")}, {{QStringLiteral("Kontrahent ") + S.ParamsText()}});
  });
  Server.On(QStringLiteral("sys.databases")).Rows({"name"}, {{"master"}, {"Varenta"}});

  TDbQuery Q(Connection, QStringLiteral("SELECT * FROM towar"));
  Q.Open();
  ASSERT_FALSE(Q.Eof());
  EXPECT_EQ(Q.FieldName(7), QStringLiteral("wspolczynnik"));
  EXPECT_EQ(Q.FieldInteger(QStringLiteral("id")), 7);
  EXPECT_EQ(Q.FieldText(QStringLiteral("nazwa")), QStringLiteral("Śruba"));
  // Raw 123456789 with four decimals reads as the text "12345.6789". FieldCurrency parses that
  // text back to the same raw value.
  EXPECT_EQ(Q.FieldValue(QStringLiteral("cena")), QVariant(QStringLiteral("12345.6789"))) << "a decimal stays exact text";
  EXPECT_EQ(Q.FieldCurrency(QStringLiteral("cena")), Currency::FromRaw(123456789));
  EXPECT_TRUE(Q.FieldBool(QStringLiteral("aktywny")));
  EXPECT_EQ(Q.FieldDateTime(QStringLiteral("data")), QDateTime(QDate(2026, 2, 9), QTime(6, 30)));
  EXPECT_EQ(Q.FieldValue(QStringLiteral("dzien")), QVariant(QDateTime(QDate(2026, 3, 1), QTime(0, 0))));
  EXPECT_TRUE(Q.FieldIsNull(QStringLiteral("opis")));
  EXPECT_EQ(Q.FieldFloat(QStringLiteral("wspolczynnik")), 2.5);
  Q.Next();
  ASSERT_FALSE(Q.Eof());
  EXPECT_EQ(Q.FieldInteger(0), qint64(1) << 40);
  EXPECT_EQ(Q.FieldCurrency(2), Currency::FromRaw(-5));
  EXPECT_FALSE(Q.FieldBool(3));
  // A NULL in a date column reads as an invalid QDate.
  EXPECT_FALSE(Q.FieldDate(4).isValid());
  Q.Next();
  EXPECT_TRUE(Q.Eof());

  TDbQuery Count(Connection, QStringLiteral("SELECT COUNT(*) FROM towar"));
  Count.Open();
  // An expression column such as COUNT(*) comes back without a name, so it is read by index.
  EXPECT_EQ(Count.FieldName(0), QString()) << "an expression's column has no name on SQL Server";
  EXPECT_EQ(Count.FieldInteger(0), 3);

  // On SQL Server, DbInsertSql puts OUTPUT INSERTED.id between the column list and VALUES, which
  // is the text the NewId rule matches.
  TDbQuery Insert(Connection, DbInsertSql(Connection, QStringLiteral("INSERT INTO towar (nazwa)"), QStringLiteral("VALUES (:nazwa)")));
  Insert.SetTextParam(QStringLiteral("nazwa"), QStringLiteral("Nit"));
  EXPECT_EQ(Insert.NewId(), 41);
  const TScriptedStatement Sent = Server.Matching(QStringLiteral("INSERT")).at(0);
  EXPECT_EQ(Sent.Sql, QStringLiteral("INSERT INTO towar (nazwa) OUTPUT INSERTED.id VALUES (?)"));
  EXPECT_TRUE(Sent.WantRows) << "NewId opens the INSERT on SQL Server";
  EXPECT_EQ(Sent.ParamsText(), QStringLiteral("'Nit'"));
  // No SQLite-style last_insert_rowid query follows the INSERT.
  EXPECT_TRUE(Server.Matching(QStringLiteral("last_insert_rowid")).empty());

  EXPECT_EQ(Connection.ExecSQL(QStringLiteral("DELETE FROM towar")), 2);
  EXPECT_EQ(Raised([&] { Connection.ExecSQL(QStringLiteral("UPDATE towar SET kod = 'A'")); }),
            QStringLiteral("[FreeTDS][SQL Server]Violation of UNIQUE KEY constraint 'uq_towar_kod'."));
  // The failing UPDATE is recorded even though it threw.
  EXPECT_EQ(Server.Matching(QStringLiteral("UPDATE towar")).size(), 1u) << "a failed statement is recorded too";

  TDbQuery Name(Connection, QStringLiteral("SELECT nazwa FROM kontrahent WHERE id = :id"));
  Name.SetParam(QStringLiteral("id"), 12);
  Name.Open();
  EXPECT_EQ(Name.FieldText(0), QStringLiteral("Kontrahent 12"));
  // The database list is read through a query, answered by the sys.databases rule above.
  EXPECT_EQ(Connection.GetDatabaseNames(), QStringList({QStringLiteral("master"), QStringLiteral("Varenta")}));
  Server.SetTableNames({QStringLiteral("firma"), QStringLiteral("towar")});
  EXPECT_EQ(Connection.GetTableNames(), QStringList({QStringLiteral("firma"), QStringLiteral("towar")}));
  // An empty Unscripted list shows that every statement in this test met a rule.
  EXPECT_TRUE(Server.Unscripted().isEmpty());
}

TEST(ScriptedSqlServer, RulesMatchNewestFirstInOrderOnceAndForAGivenNumberOfTimes) {
  TScriptedSqlServer Server;
  TDbConnection& Connection = Server.Connection();
  auto Number = [&](const QString& ASql) {
    TDbQuery Q(Connection, ASql);
    Q.Open();
    return Q.Eof() ? -1 : Q.FieldInteger(0);
  };
  Server.On(QStringLiteral("FROM a")).Scalar(1);
  // Times(2) lets this rule answer twice; after that it no longer matches.
  TScriptedRule& Twice = Server.On(QStringLiteral("FROM a WHERE")).Scalar(2).Times(2);
  // Expectations are tried before On rules. Each answers once and must arrive in the order
  // declared. With none left, the newest matching On rule answers.
  Server.Expect(QStringLiteral("FROM a WHERE x")).Scalar(10);
  Server.Expect(QRegularExpression(QStringLiteral("FROM a WHERE [xy]"))).Scalar(20);

  // The first query fits no expectation, so Twice answers (1 of 2). Then the x expectations answer
  // 10 and 20, Twice answers again (2 of 2), and only "FROM a" is left, giving 1.
  EXPECT_EQ(Number(QStringLiteral("SELECT n FROM a WHERE z = 1")), 2) << "no expectation matches: the newest rule answers";
  EXPECT_EQ(Number(QStringLiteral("SELECT n FROM a WHERE x = 1")), 10);
  EXPECT_EQ(Number(QStringLiteral("SELECT n FROM a WHERE x = 1")), 20);
  EXPECT_EQ(Number(QStringLiteral("SELECT n FROM a WHERE x = 1")), 2);
  EXPECT_EQ(Number(QStringLiteral("SELECT n FROM a WHERE x = 1")), 1) << "the newer rule is spent";
  // No rule matches: Open yields no rows, and the SQL lands in Unscripted.
  EXPECT_EQ(Number(QStringLiteral("SELECT n FROM b")), -1);
  EXPECT_EQ(Twice.Used(), 2);
  EXPECT_EQ(Server.Unscripted(), QStringList({QStringLiteral("SELECT n FROM b")}));
  EXPECT_TRUE(Server.Problems().isEmpty());
}

TEST(ScriptedSqlServer, StatementsOutOfOrderAndExpectationsNeverMetFailTheTest) {
  // EXPECT_NONFATAL_FAILURE requires the block to raise a non-fatal gtest failure containing the
  // given text. The failure comes when the server is destroyed at the block's end.
  EXPECT_NONFATAL_FAILURE(
      {
        TScriptedSqlServer Server;
        Server.Expect(QStringLiteral("DELETE FROM a")).Affected(1);
        Server.Expect(QStringLiteral("INSERT INTO a")).Affected(1);
        EXPECT_EQ(Server.Connection().ExecSQL(QStringLiteral("INSERT INTO a VALUES (1)")), 0) << "not answered out of order";
        EXPECT_EQ(Server.Problems(),
                  QStringList({QStringLiteral("out of order: \"INSERT INTO a VALUES (1)\" matches the expectation \"INSERT INTO a\" "
                                              "while \"DELETE FROM a\" still waits"),
                               QStringLiteral("expected and never sent: \"DELETE FROM a\""),
                               QStringLiteral("expected and never sent: \"INSERT INTO a\"")}));
      },
      "expected and never sent: \"INSERT INTO a\"");
  // A server destroyed with an unmet expectation fails as one report headed "scripted SQL
  // Server:", with each problem on an indented line. A regex expectation is shown as /pattern/.
  EXPECT_NONFATAL_FAILURE({ TScriptedSqlServer Server; Server.Expect(QRegularExpression(QStringLiteral("^SELECT"))); },
                          "scripted SQL Server:\n  expected and never sent: \"/^SELECT/\"");
}

TEST(ScriptedSqlServer, ConnectAndCommitFailAsScripted) {
  TScriptedSqlServer Server;
  // Only the next connect fails. A failed connect is not counted among the connections.
  Server.FailNextConnect(QStringLiteral("[FreeTDS][SQL Server]Login failed for user 'varenta'."));
  TDbConnection Connection;
  EXPECT_EQ(Raised([&] { Server.Open(Connection); }), QStringLiteral("[FreeTDS][SQL Server]Login failed for user 'varenta'."));
  EXPECT_FALSE(Connection.Connected());
  EXPECT_EQ(Server.ConnectionCount(), 0);
  // A second attempt succeeds, since only one failure was scripted.
  Connection.Connect();
  EXPECT_TRUE(Connection.Connected()) << "only the next connect fails";

  // A scripted commit failure still records COMMIT in the trace, but Committed stays 0. The error
  // comes out of DbInTransaction, and the transaction is closed afterwards.
  Server.FailNextCommit(QStringLiteral("[FreeTDS][SQL Server]Transaction was deadlocked."));
  EXPECT_EQ(Raised([&] { DbInTransaction(Connection, [&] { Connection.ExecSQL(QStringLiteral("DELETE FROM a")); }); }),
            QStringLiteral("[FreeTDS][SQL Server]Transaction was deadlocked."));
  EXPECT_FALSE(Connection.InTransaction());
  EXPECT_EQ(Server.Trace(), QStringList({QStringLiteral("BEGIN"), QStringLiteral("DELETE FROM a"), QStringLiteral("COMMIT")}));
  EXPECT_EQ(Server.Committed(), 0);
  // Starting a transaction while one is open throws instead of nesting.
  EXPECT_EQ(Raised([&] { Connection.StartTransaction(); Connection.StartTransaction(); }),
            QStringLiteral("Transakcja jest już otwarta."));
}

} // namespace
