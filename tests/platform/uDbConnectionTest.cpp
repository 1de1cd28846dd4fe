/*
 * Tests the database layer in three groups. The named-parameter parser and the SQL Server
 * connection strings are tested without any server. The query and connection mechanics run twice
 * through a parameterized fixture: once on the SQLite driver, once through the SQLite ODBC driver
 * on the same kind of file. Last come the SQLite-only options, collations and functions. The
 * fixture creates a fresh table t in a temporary file for each test. Parameters bind by name
 * regardless of case, and fields read by index or by name. Several tests pin down which empty
 * values are stored as NULL and what NULL reads back as.
 */
#include "platform/uDbConnection.h"
#include "platform/uDbSqlParams.h"
#include "tests/support/uTestFolders.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Path of the SQLite ODBC driver; the ODBC runs are skipped when this file is absent.
const char* const cSqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// ---------------------------------------------------------------------------------------------------------
// Named parameters

struct TParseCase {
  // SQL text as given to ParseDbSql.
  const char* Sql;
  // Expected text, with each parameter replaced by '?'.
  const char* Text;
  // Expected distinct names, comma-joined, in first-use order and with the spelling of their first
  // use.
  const char* Names;
};

// A ':' starts a name only when a name character follows and it is not part of '::'. Nothing
// inside quotes, brackets, backticks or comments is replaced, and an unterminated quote leaves the
// rest of the text untouched.
TEST(DbSqlParamsTest, FindsNamesOnlyOutsideLiteralsIdentifiersAndComments) {
  const TParseCase cases[] = {
      {"SELECT * FROM t WHERE a = :a AND b = :B", "SELECT * FROM t WHERE a = ? AND b = ?", "a,B"},
      {"UPDATE t SET a = :a WHERE id = :id OR p = :A", "UPDATE t SET a = ? WHERE id = ? OR p = ?", "a,id"},
      {"SELECT ':x', \"c:y\", [d:z], `e:w` FROM t", "SELECT ':x', \"c:y\", [d:z], `e:w` FROM t", ""},
      {"SELECT 'it''s :no' || :yes", "SELECT 'it''s :no' || ?", "yes"},
      {"SELECT 1 -- :no\n, :p /* :no */ , :q_2", "SELECT 1 -- :no\n, ? /* :no */ , ?", "p,q_2"},
      {"SELECT a::int, :ą FROM t", "SELECT a::int, ? FROM t", "ą"},
      {"SELECT ': unterminated", "SELECT ': unterminated", ""},
      {"SELECT a : b", "SELECT a : b", ""},
  };
  for (const auto& c : cases) {
    const TDbParsedSql parsed = ParseDbSql(QString::fromUtf8(c.Sql));
    EXPECT_EQ(parsed.Text, QString::fromUtf8(c.Text)) << c.Sql;
    EXPECT_EQ(parsed.Names.join(QLatin1Char(',')), QString::fromUtf8(c.Names)) << c.Sql;
  }
  // Positions maps each '?' to its index in Names. :A is the same parameter as :a, which gives 0,
  // 1, 0.
  EXPECT_EQ(ParseDbSql(QStringLiteral(":a :b :A")).Positions, (std::vector<int>{0, 1, 0}));
}

// ---------------------------------------------------------------------------------------------------------
// SQL Server texts (no server needed)

struct TOdbcCase {
  const char* Server;
  // 0 leaves PORT out of the string.
  int Port;
  const char* Database;
  const char* User;
  const char* Password;
  const char* Expected;
};

// Values containing ';' or '}', or starting with a space, are wrapped in braces with '}' doubled.
// An empty database leaves DATABASE out, and a non-zero port adds PORT after SERVER.
TEST(DbConnectionTest, BuildsTheSqlServerOdbcConnectionString) {
  const TOdbcCase cases[] = {
      {"srv", 0, "Magazyn", "sa", "tajne",
       "DRIVER={FreeTDS};SERVER=srv;DATABASE=Magazyn;UID=sa;PWD=tajne;TDS_Version=7.4;ClientCharset=UTF-8"},
      {"srv\\SQLEXPRESS", 0, "Magazyn", "sa", "x",
       "DRIVER={FreeTDS};SERVER=srv\\SQLEXPRESS;DATABASE=Magazyn;UID=sa;PWD=x;TDS_Version=7.4;ClientCharset=UTF-8"},
      {"10.0.0.5", 1500, "", "jan", "a;b}c",
       "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1500;UID=jan;PWD={a;b}}c};TDS_Version=7.4;ClientCharset=UTF-8"},
      {"srv", 0, "Baza; X", "u", " p",
       "DRIVER={FreeTDS};SERVER=srv;DATABASE={Baza; X};UID=u;PWD={ p};TDS_Version=7.4;ClientCharset=UTF-8"},
  };
  for (const auto& c : cases) {
    TDbConnection connection;
    connection.SetProviderName(QStringLiteral("SQL Server"));
    connection.SetServer(QString::fromUtf8(c.Server));
    connection.SetPort(c.Port);
    connection.SetDatabase(QString::fromUtf8(c.Database));
    connection.SetUserName(QString::fromUtf8(c.User));
    connection.SetPassword(QString::fromUtf8(c.Password));
    EXPECT_EQ(connection.OdbcConnectionString(), QString::fromUtf8(c.Expected)) << c.Server;
  }
}

// Windows authentication must be refused before any connection attempt: no statement runs and the
// connection stays closed.
TEST(DbConnectionTest, WindowsAuthenticationIsRefusedWithoutAnAttempt) {
  TDbConnection connection;
  connection.SetProviderName(QStringLiteral("SQL Server"));
  connection.SetServer(QStringLiteral("127.0.0.1"));
  connection.SetSpecificOptionsText(QStringLiteral("SQL Server.Authentication=auWindows\r\n"));
  try {
    connection.Connect();
    FAIL() << "connected";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Uwierzytelnianie systemu Windows nie jest dostępne"))) << e.what();
  }
  EXPECT_FALSE(connection.Connected());
  EXPECT_EQ(connection.StatementCount(), 0);
}

// Values that sit on a rounding edge, then values of every magnitude: the same value or the same error.
TEST(DbConnectionTest, CurrencyOfDoubleEqualsCurrencyFromDouble) {
  // The fixed list covers rounding edges at the fifth decimal, signed zero, values out of any
  // range (1e300, infinity, NaN) and a value just under 2^52, where 0.5 is the smallest step a
  // double holds. The two conversions must agree, error texts included.
  std::vector<double> values = {0,       -0.0,       0.1,     1.00005, -1.00005,  2.675,   0.00005,   -0.00005,
                                0.00004999, 1e-20,  123456789.12345, 99999999999999.9, 1e14, -1e14,
                                9.2e14,  1e300,      -1e300,  std::nan(""), HUGE_VAL, 4503599627370495.5};
  // Seed 7 yields the same values on every run, so a failure can be reproduced.
  std::mt19937_64 random(7);
  for (int i = 0; i < 50000; ++i) {
    // digits runs from 0 to 18, so the scale runs from 10^-4 to 10^14. The first value is uniform
    // in [-1, 1] with six decimals, times that scale.
    const int digits = static_cast<int>(random() % 19);
    const double scale = std::pow(10.0, digits - 4);
    values.push_back((static_cast<double>(random() % 2000001) - 1000000.0) / 1e6 * scale);
    // Whole multiples of 0.00001 in [-10000, 10000]. The fifth decimal forces rounding to four
    // places.
    values.push_back(static_cast<double>(static_cast<int64_t>(random() % 2000000001) - 1000000000) / 100000.0);
  }
  for (const double value : values) {
    QString expected, actual;
    try {
      // The reference value comes from Currency itself. An exception becomes its message, so the
      // failing inputs are compared too.
      expected = Currency::FromDouble(value, rndHalfAwayFromZero).ToString(Currency::Decimals, rndHalfAwayFromZero);
    } catch (const Exception& e) {
      expected = e.Message();
    }
    try {
      actual = DbCurrencyOfDouble(value).ToString(Currency::Decimals, rndHalfAwayFromZero);
    } catch (const Exception& e) {
      actual = e.Message();
    }
    // 17 significant digits print the exact double that failed.
    ASSERT_EQ(actual, expected) << QString::number(value, 'g', 17).toStdString();
  }
}

// For SQL Server, OUTPUT INSERTED.id goes between the column list and VALUES. For sqlite, the two
// parts are joined by a space.
TEST(DbConnectionTest, NewIdInsertTextCarriesOutputOnlyOnSqlServer) {
  TDbConnection connection;
  connection.SetProviderName(QStringLiteral("SQL Server"));
  EXPECT_EQ(DbInsertSql(connection, QStringLiteral("INSERT INTO t (a)"), QStringLiteral("VALUES (:a)")),
            QStringLiteral("INSERT INTO t (a) OUTPUT INSERTED.id VALUES (:a)"));
  connection.SetProviderName(QStringLiteral("sqlite"));
  EXPECT_EQ(DbInsertSql(connection, QStringLiteral("INSERT INTO t (a)"), QStringLiteral("VALUES (:a)")),
            QStringLiteral("INSERT INTO t (a) VALUES (:a)"));
  EXPECT_EQ(TDbConnection::SqlServerDatabaseListSql(), QStringLiteral("SELECT name FROM sys.databases ORDER BY name"));
}

// ---------------------------------------------------------------------------------------------------------
// Mechanics on both back ends

enum TBackEnd { beSQLite, beOdbc };

// Each test gets its own folder and t.db with table t. SetUp skips the ODBC run when the driver
// file is missing.
class DbMechanicsTest : public ::testing::TestWithParam<TBackEnd> {
protected:
  void SetUp() override {
    if (GetParam() == beOdbc && !QFileInfo::exists(QString::fromLatin1(cSqliteOdbcDriver)))
      GTEST_SKIP() << "SQLite ODBC driver not installed";
    Configure(FConnection, FFolder.File(QStringLiteral("t.db")));
    FConnection.Connect();
    FConnection.ExecSQL(QStringLiteral(
        "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER, s VARCHAR(50), d DATETIME, "
        "m DECIMAL(18,4), b BLOB)"));
  }

  // Both back ends open the same SQLite file, and ForceCreateDatabase lets Connect create it. For
  // ODBC, the connection string override points the driver at that file. This is also used for the
  // second connection in TablesDatabasesListenersAndCounter.
  void Configure(TDbConnection& AConnection, const QString& AFile) {
    AConnection.SetProviderName(QStringLiteral("SQLite"));
    AConnection.SetDatabase(AFile);
    AConnection.SetSpecificOptionsText(QStringLiteral("SQLite.ForceCreateDatabase=True\r\n"));
    if (GetParam() == beOdbc) {
      AConnection.SetDriverKind(dkOdbc);
      AConnection.SetOdbcConnectionStringOverride(QStringLiteral("DRIVER=%1;Database=%2").arg(QLatin1String(cSqliteOdbcDriver), AFile));
    }
  }

  // Counts the rows of t under a WHERE condition, through a fresh query on the fixture's
  // connection.
  int64_t Count(const QString& AWhere) {
    TDbQuery query(FConnection, QStringLiteral("SELECT COUNT(*) FROM t WHERE ") + AWhere);
    query.Open();
    return query.FieldInteger(0);
  }

  TTestFolder FFolder;
  TDbConnection FConnection;
};

struct TSetterCase {
  const char* Name;
  const char* Column;
  // Binds :v. One case uses 'V' to show that names ignore case.
  std::function<void(TDbQuery&)> Set;
  // Whether the stored value must be NULL.
  bool IsNull;
  const char* Text; // as read back with FieldText
};

// SetIntegerParam with 0, and SetTextParam, SetDateParam, SetDateTimeParam or SetBlobParam with an
// empty or invalid value, store NULL. SetParam 0, SetCurrencyParam 0 and a non-null empty QString
// through SetValueParam store real values. A parameter never set stays NULL.
TEST_P(DbMechanicsTest, SettersFollowTheirNullRules) {
  const TSetterCase cases[] = {
      {"SetParam 0", "n", [](TDbQuery& q) { q.SetParam(QStringLiteral("v"), 0); }, false, "0"},
      {"SetIntegerParam 0", "n", [](TDbQuery& q) { q.SetIntegerParam(QStringLiteral("v"), 0); }, true, ""},
      {"SetIntegerParam 7", "n", [](TDbQuery& q) { q.SetIntegerParam(QStringLiteral("v"), 7); }, false, "7"},
      {"SetTextParam empty", "s", [](TDbQuery& q) { q.SetTextParam(QStringLiteral("v"), QString()); }, true, ""},
      {"SetTextParam", "s", [](TDbQuery& q) { q.SetTextParam(QStringLiteral("V"), QStringLiteral("zażółć €😀")); }, false, "zażółć €😀"},
      {"SetDateTimeParam zero", "d", [](TDbQuery& q) { q.SetDateTimeParam(QStringLiteral("v"), QDateTime()); }, true, ""},
      {"SetDateParam zero", "d", [](TDbQuery& q) { q.SetDateParam(QStringLiteral("v"), QDate()); }, true, ""},
      {"SetDateParam", "d", [](TDbQuery& q) { q.SetDateParam(QStringLiteral("v"), QDate(2024, 2, 29)); }, false,
       "2024-02-29 00:00:00.000"},
      {"SetCurrencyParam 0", "m", [](TDbQuery& q) { q.SetCurrencyParam(QStringLiteral("v"), Currency()); }, false, "0"},
      {"SetBlobParam empty", "b", [](TDbQuery& q) { q.SetBlobParam(QStringLiteral("v"), QByteArray()); }, true, ""},
      {"SetNullParam", "n", [](TDbQuery& q) { q.SetNullParam(QStringLiteral("v")); }, true, ""},
      {"SetValueParam empty text", "s", [](TDbQuery& q) { q.SetValueParam(QStringLiteral("v"), QString(QLatin1String(""))); },
       false, ""},
      {"SetValueParam null", "s", [](TDbQuery& q) { q.SetValueParam(QStringLiteral("v"), QVariant()); }, true, ""},
      {"SetValueParam bool", "n", [](TDbQuery& q) { q.SetValueParam(QStringLiteral("v"), true); }, false, "1"},
      {"never set", "s", [](TDbQuery&) {}, true, ""},
  };
  for (const auto& c : cases) {
    // The table is emptied for each case, so the SELECT sees only the row just inserted.
    FConnection.ExecSQL(QStringLiteral("DELETE FROM t"));
    const QString column = QString::fromLatin1(c.Column);
    TDbQuery insert(FConnection, QStringLiteral("INSERT INTO t (%1) VALUES (:v)").arg(column));
    c.Set(insert);
    insert.SetParam(QStringLiteral("missing"), 5); // a name the statement lacks is skipped
    // ExecSQL returns the number of affected rows, one per insert here.
    EXPECT_EQ(insert.ExecSQL(), 1) << c.Name;
    // was_null is computed by SQL itself, so it checks the stored value independently of
    // FieldIsNull.
    TDbQuery read(FConnection, QStringLiteral("SELECT %1 AS v, %1 IS NULL AS was_null FROM t").arg(column));
    read.Open();
    ASSERT_FALSE(read.Eof()) << c.Name;
    EXPECT_EQ(read.FieldIsNull(QStringLiteral("v")), c.IsNull) << c.Name;
    EXPECT_EQ(read.FieldInteger(QStringLiteral("was_null")), c.IsNull ? 1 : 0) << c.Name;
    // Field names ignore case as well: 'V' reads the column aliased v.
    EXPECT_EQ(read.FieldText(QStringLiteral("V")), QString::fromUtf8(c.Text)) << c.Name;
  }
}

// NULL reads as the empty value of each typed getter. An unknown field name throws, and Next past
// the only row reaches Eof.
TEST_P(DbMechanicsTest, NullReadsAsZeroEmptyTextAndInvalidDate) {
  FConnection.ExecSQL(QStringLiteral("INSERT INTO t (n) VALUES (NULL)"));
  TDbQuery query(FConnection, QStringLiteral("SELECT n, s, d, m, b FROM t"));
  query.Open();
  EXPECT_EQ(query.FieldInteger(QStringLiteral("n")), 0);
  EXPECT_EQ(query.FieldText(QStringLiteral("s")), QString());
  EXPECT_FALSE(query.FieldDateTime(QStringLiteral("d")).isValid());
  EXPECT_EQ(query.FieldCurrency(QStringLiteral("m")), Currency());
  EXPECT_TRUE(query.FieldBlob(QStringLiteral("b")).isEmpty());
  EXPECT_THROW(query.FieldInteger(QStringLiteral("nope")), EDatabaseError);
  query.Next();
  EXPECT_TRUE(query.Eof());
}

// A name used twice binds both places, and a set value survives ExecSQL and SetSQL. Open runs the
// replaced text.
TEST_P(DbMechanicsTest, ParametersRepeatSurviveRerunsAndReplacedText) {
  TDbQuery query(FConnection, QStringLiteral("INSERT INTO t (n, s) VALUES (:n, :s || :s)"));
  EXPECT_EQ(query.ParamNames(), QStringList({QStringLiteral("n"), QStringLiteral("s")}));
  EXPECT_TRUE(query.ParamExists(QStringLiteral("N")));
  EXPECT_FALSE(query.ParamExists(QStringLiteral("x")));
  query.SetTextParam(QStringLiteral("s"), QStringLiteral("ab"));
  for (int i = 1; i <= 3; ++i) {
    query.SetParam(QStringLiteral("n"), i);
    query.ExecSQL();
  }
  EXPECT_EQ(Count(QStringLiteral("s = 'abab'")), 3);
  query.SetSQL(QStringLiteral("UPDATE t SET s = 'x' WHERE n >= :n")); // :n keeps 3
  // Only the row with n = 3 matches n >= 3.
  EXPECT_EQ(query.ExecSQL(), 1);
  query.SetParam(QStringLiteral("n"), 1);
  // With :n set to 1, all three rows match. :s, left from before, is not in this text.
  EXPECT_EQ(query.ExecSQL(), 3);
  query.SetSQL(QStringLiteral("SELECT n FROM t WHERE n > :n ORDER BY n"));
  query.Open();
  QList<int64_t> seen;
  for (; !query.Eof(); query.Next())
    seen.append(query.FieldInteger(0));
  // n > 1 leaves 2 and 3, in ORDER BY order.
  EXPECT_EQ(seen, (QList<int64_t>{2, 3}));
  query.Close();
  EXPECT_FALSE(query.Active());
}

// The error carries the driver's message, which names the table. The failed Open leaves the query
// inactive.
TEST_P(DbMechanicsTest, DatabaseErrorsCarryTheDriverMessage) {
  TDbQuery query(FConnection, QStringLiteral("SELECT * FROM no_such_table"));
  try {
    query.Open();
    FAIL() << "opened";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("no_such_table"))) << e.what();
  }
  EXPECT_FALSE(query.Active());
}

// StartTransaction on an open transaction throws. DbInTransaction commits or rolls back a
// transaction it opened itself, but only runs inside one that was already open.
TEST_P(DbMechanicsTest, TransactionsCommitRollBackAndTheRoutineJoinsAnOpenOne) {
  FConnection.StartTransaction();
  EXPECT_TRUE(FConnection.InTransaction());
  EXPECT_THROW(FConnection.StartTransaction(), EDatabaseError);
  FConnection.ExecSQL(QStringLiteral("INSERT INTO t (n) VALUES (1)"));
  FConnection.Rollback();
  EXPECT_FALSE(FConnection.InTransaction());
  EXPECT_EQ(Count(QStringLiteral("1 = 1")), 0);

  // own transaction: an exception rolls back and comes through
  EXPECT_THROW(DbInTransaction(FConnection,
                               [&] {
                                 FConnection.ExecSQL(QStringLiteral("INSERT INTO t (n) VALUES (2)"));
                                 throw EArgumentException(QStringLiteral("x"));
                               }),
               EArgumentException);
  EXPECT_FALSE(FConnection.InTransaction());
  EXPECT_EQ(Count(QStringLiteral("1 = 1")), 0);
  DbInTransaction(FConnection, [&] { FConnection.ExecSQL(QStringLiteral("INSERT INTO t (n) VALUES (3)")); });
  EXPECT_FALSE(FConnection.InTransaction());
  EXPECT_EQ(Count(QStringLiteral("n = 3")), 1);

  // joined transaction: neither commit nor rollback, the opener decides
  FConnection.StartTransaction();
  DbInTransaction(FConnection, [&] { FConnection.ExecSQL(QStringLiteral("INSERT INTO t (n) VALUES (4)")); });
  EXPECT_THROW(DbInTransaction(FConnection, [&] { throw EArgumentException(QStringLiteral("x")); }), EArgumentException);
  EXPECT_TRUE(FConnection.InTransaction());
  FConnection.Rollback();
  EXPECT_EQ(Count(QStringLiteral("n = 4")), 0);

  // closing with an open transaction rolls it back
  FConnection.StartTransaction();
  FConnection.ExecSQL(QStringLiteral("INSERT INTO t (n) VALUES (5)"));
  // Disconnecting with the transaction open drops the insert of 5, as the count after reconnecting
  // shows.
  FConnection.Disconnect();
  FConnection.Connect();
  EXPECT_EQ(Count(QStringLiteral("n = 5")), 0);
}

// NewId runs the insert and then replaces the query's text with the last-rowid select. The insert
// text must therefore be set again before the next NewId.
TEST_P(DbMechanicsTest, NewIdExecutesThenReadsTheLastRowId) {
  FConnection.ExecSQL(QStringLiteral("INSERT INTO t (n) VALUES (0)"));
  const QString sql = DbInsertSql(FConnection, QStringLiteral("INSERT INTO t (n, s)"), QStringLiteral("VALUES (:n, :s)"));
  TDbQuery query(FConnection, sql);
  query.SetParam(QStringLiteral("n"), 10);
  // The plain insert above took id 1, so this first NewId row gets 2.
  EXPECT_EQ(query.NewId(), 2);
  EXPECT_EQ(query.SQL(), QStringLiteral("SELECT last_insert_rowid()"));
  query.SetSQL(sql);
  query.SetParam(QStringLiteral("n"), 11);
  EXPECT_EQ(query.NewId(), 3);
  EXPECT_EQ(Count(QStringLiteral("id = 3 AND n = 11")), 1);
}

// Ten rows of 0.1 sum to exactly 1 at four places. A large value and a negative value read back
// unchanged.
TEST_P(DbMechanicsTest, DecimalsReadBackAtFourPlaces) {
  TDbQuery insert(FConnection, QStringLiteral("INSERT INTO t (n, m) VALUES (1, :m)"));
  insert.SetCurrencyParam(QStringLiteral("m"), Currency::Parse(QStringLiteral("0.1"), rndHalfAwayFromZero));
  for (int i = 0; i < 10; ++i)
    insert.ExecSQL();
  insert.SetSQL(QStringLiteral("INSERT INTO t (n, m) VALUES (2, :m)"));
  const Currency big = Currency::Parse(QStringLiteral("123456789.1234"), rndHalfAwayFromZero);
  insert.SetCurrencyParam(QStringLiteral("m"), big);
  insert.ExecSQL();
  insert.SetCurrencyParam(QStringLiteral("m"), Currency::Parse(QStringLiteral("-5"), rndHalfAwayFromZero));
  insert.ExecSQL();

  TDbQuery query(FConnection, QStringLiteral("SELECT SUM(m) AS total FROM t WHERE n = 1"));
  query.Open();
  // The SUM compares equal to 1 with no floating-point drift.
  EXPECT_EQ(query.FieldCurrency(QStringLiteral("total")), Currency::FromInt(1));
  EXPECT_EQ(query.FieldCurrency(QStringLiteral("total")).ToString(Currency::Decimals, rndHalfAwayFromZero), QStringLiteral("1.0000"));
  query.SetSQL(QStringLiteral("SELECT m FROM t WHERE n = 2 ORDER BY m"));
  query.Open();
  // ORDER BY m puts -5 first, then big.
  EXPECT_EQ(query.FieldCurrency(0), Currency::Parse(QStringLiteral("-5"), rndHalfAwayFromZero));
  query.Next();
  EXPECT_EQ(query.FieldCurrency(0), big);
  // FieldFloat reads the same stored value as a double.
  EXPECT_DOUBLE_EQ(query.FieldFloat(0), 123456789.1234);
}

// Dates are stored as 'yyyy-MM-dd HH:mm:ss.zzz' text, so text order equals time order.
// 23:59:59.999 on the 9th still sorts below midnight of the 10th.
TEST_P(DbMechanicsTest, DatesAreStoredInOneSortableForm) {
  TDbQuery insert(FConnection, QStringLiteral("INSERT INTO t (n, d) VALUES (:n, :d)"));
  const QDateTime late(QDate(2024, 3, 9), QTime(23, 59, 59, 999));
  const struct {
    int N;
    QDateTime Value;
  } rows[] = {{1, QDateTime(QDate(2024, 3, 9), QTime(0, 0))}, {2, late}, {3, QDateTime(QDate(2024, 3, 10), QTime(0, 0))},
              {4, QDateTime(QDate(2024, 3, 10), QTime(8, 5, 1, 20))}};
  for (const auto& row : rows) {
    insert.SetParam(QStringLiteral("n"), row.N);
    insert.SetDateTimeParam(QStringLiteral("d"), row.Value);
    insert.ExecSQL();
  }
  // The half-open range [9th, 10th) counts rows 1 and 2; row 3, at midnight of the 10th, falls
  // outside.
  TDbQuery query(FConnection, QStringLiteral("SELECT COUNT(*) FROM t WHERE d >= :day AND d < :next_day"));
  query.SetDateParam(QStringLiteral("day"), QDate(2024, 3, 9));
  query.SetDateParam(QStringLiteral("next_day"), QDate(2024, 3, 10));
  query.Open();
  EXPECT_EQ(query.FieldInteger(0), 2);
  query.SetSQL(QStringLiteral("SELECT d FROM t WHERE n = 2"));
  query.Open();
  EXPECT_EQ(query.FieldDateTime(0), late);
  EXPECT_EQ(query.FieldText(0), QStringLiteral("2024-03-09 23:59:59.999"));
  EXPECT_EQ(query.FieldDate(0), QDate(2024, 3, 9));
}

// The typed reads give what the general conversions of the field's value give.
TEST_P(DbMechanicsTest, TypedReadsMatchTheGeneralConversions) {
  // Rows 1 to 5 hold date texts in forms that parse, including one with a leading space. Row 6
  // holds an impossible date and row 7 a word, and both read as invalid. The m values sit on
  // rounding edges, and row 6's is NULL.
  FConnection.ExecSQL(QStringLiteral("INSERT INTO t (n, s, m) VALUES (1, '2024-03-09', 2.49995), (2, '2024-03-09 10:11:12', "
                                     "-0.00005), (3, '2024-03-09 10:11:12.345', 1.00005), (4, '2024-03-09T10:11:12', 0.1), "
                                     "(5, ' 2024-03-09', 123456789012.34565), (6, '2024-02-30 00:00:00.000', NULL), "
                                     "(7, 'wczoraj', 7)"));
  // Row 8 stores d through SetDateParam for the checks after the loop.
  TDbQuery insert(FConnection, QStringLiteral("INSERT INTO t (n, s, d) VALUES (8, 'x', :d)"));
  insert.SetDateParam(QStringLiteral("d"), QDate(2024, 3, 9));
  insert.ExecSQL();
  const struct {
    QDate Date;
    QDateTime DateTime;
  } expected[] = {
      {QDate(2024, 3, 9), QDate(2024, 3, 9).startOfDay()},
      {QDate(2024, 3, 9), QDateTime(QDate(2024, 3, 9), QTime(10, 11, 12))},
      {QDate(2024, 3, 9), QDateTime(QDate(2024, 3, 9), QTime(10, 11, 12, 345))},
      {QDate(2024, 3, 9), QDateTime(QDate(2024, 3, 9), QTime(10, 11, 12))},
      {QDate(2024, 3, 9), QDate(2024, 3, 9).startOfDay()},
      {QDate(), QDateTime()},
      {QDate(), QDateTime()},
  };
  TDbQuery query(FConnection, QStringLiteral("SELECT n, s, m, m + 0.0 AS f, d FROM t ORDER BY n"));
  int row = 0;
  // The loop covers rows 1 to 7 only; row 8 is checked separately below.
  for (query.Open(); !query.Eof() && row < 7; query.Next(), ++row) {
    SCOPED_TRACE(row + 1);
    EXPECT_EQ(query.FieldDate(1), expected[row].Date);
    EXPECT_EQ(query.FieldDateTime(QStringLiteral("S")), expected[row].DateTime);
    // Field 2 is m as stored, and field 3 is m + 0.0, computed as a double. When either comes back
    // as a double, FieldCurrency and FieldInteger must match Currency::FromDouble and llround of
    // that same value.
    for (int field : {2, 3}) {
      const QVariant value = query.FieldValue(field);
      EXPECT_EQ(query.FieldIsNull(field), value.isNull());
      // Values that are not doubles, such as NULL or the integer 7, skip the typed comparisons.
      if (value.typeId() != QMetaType::Double)
        continue;
      EXPECT_EQ(query.FieldCurrency(field), Currency::FromDouble(value.toDouble(), rndHalfAwayFromZero));
      EXPECT_EQ(query.FieldInteger(field), std::llround(value.toDouble()));
    }
  }
  query.SetSQL(QStringLiteral("SELECT m, m + 0.0, d FROM t WHERE n IN (1, 8) ORDER BY n"));
  query.Open();
  EXPECT_EQ(query.FieldInteger(0), 3); // 2.49995 reads back as 2.5
  // m + 0.0 is the double 2.49995, which rounds to 2.
  EXPECT_EQ(query.FieldInteger(1), 2);
  query.Next();
  // The date stored by SetDateParam carries a zero time part.
  EXPECT_EQ(query.FieldText(2), QStringLiteral("2024-03-09 00:00:00.000"));
  EXPECT_EQ(query.FieldDate(2), QDate(2024, 3, 9));
}

// GetTableNames includes views, and each Open counts as one statement. Listeners are called in the
// order they were added, and one may remove itself during a call. A query outlives a reconnect and
// the deletion of its connection.
TEST_P(DbMechanicsTest, TablesDatabasesListenersAndCounter) {
  FConnection.ExecSQL(QStringLiteral("CREATE VIEW v AS SELECT n FROM t"));
  QStringList tables = FConnection.GetTableNames();
  tables.sort();
  EXPECT_EQ(tables, QStringList({QStringLiteral("t"), QStringLiteral("v")}));
  // SQLite's database list starts with main.
  EXPECT_EQ(FConnection.GetDatabaseNames().value(0), QStringLiteral("main"));

  const int64_t before = FConnection.StatementCount();
  TDbQuery query(FConnection, QStringLiteral("SELECT 1"));
  query.Open();
  query.Open();
  EXPECT_EQ(FConnection.StatementCount(), before + 2);

  QStringList events;
  auto connection = std::make_unique<TDbConnection>();
  Configure(*connection, FFolder.File(QStringLiteral("t.db")));
  int self = 0;
  // self is assigned when AddListener returns, before any event fires, so the lambda removes its
  // own id.
  self = connection->AddListener([&](TDbConnectionEvent AEvent) {
    events << QStringLiteral("a%1").arg(AEvent);
    if (AEvent == ceDisconnect)
      connection->RemoveListener(self); // removing itself while being told
  });
  connection->AddListener([&](TDbConnectionEvent AEvent) { events << QStringLiteral("b%1").arg(AEvent); });
  connection->Connect();
  TDbQuery orphan(*connection, QStringLiteral("SELECT COUNT(*) FROM t"));
  orphan.Open();
  connection->Disconnect();
  connection->Connect();
  orphan.Open(); // prepared again on the new connection
  EXPECT_EQ(orphan.FieldInteger(0), 0);
  connection.reset();
  // Event 0 at connect and 1 at disconnect reach both listeners until a removes itself. After that
  // only b hears: the second connect, then 1 and 2 when the connected object is deleted.
  EXPECT_EQ(events.join(QLatin1Char(' ')), QStringLiteral("a0 b0 a1 b1 b0 b1 b2"));
  EXPECT_THROW(orphan.Open(), EDatabaseError); // the connection is gone: an error, not a crash
}

INSTANTIATE_TEST_SUITE_P(BackEnds, DbMechanicsTest, ::testing::Values(beSQLite, beOdbc),
                         [](const ::testing::TestParamInfo<TBackEnd>& AInfo) {
                           return std::string(AInfo.param == beSQLite ? "SQLite" : "Odbc");
                         });

// ---------------------------------------------------------------------------------------------------------
// SQLite only

TEST(DbSQLiteTest, OptionsCollationsAndFunctions) {
  // Without ForceCreateDatabase, a missing file fails with its path in the message and is not
  // created.
  TTestFolder folder;
  TDbConnection connection;
  connection.SetProviderName(QStringLiteral("SQLite"));
  connection.SetDatabase(folder.File(QStringLiteral("missing.db")));
  try {
    connection.Connect();
    FAIL() << "a missing file was opened";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Nie znaleziono pliku bazy danych %1.").arg(folder.File(QStringLiteral("missing.db"))));
  }
  EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("missing.db"))));

  // ForeignKeys enforces REFERENCES, so the orphan insert throws. A text with two statements is
  // refused as well.
  connection.SetSpecificOptions({QStringLiteral("SQLite.ForceCreateDatabase=True"), QStringLiteral("ForeignKeys=True"),
                                 QStringLiteral("Direct=True")});
  connection.Connect();
  connection.ExecSQL(QStringLiteral("CREATE TABLE p (id INTEGER PRIMARY KEY)"));
  connection.ExecSQL(QStringLiteral("CREATE TABLE c (p INTEGER REFERENCES p(id))"));
  EXPECT_THROW(connection.ExecSQL(QStringLiteral("INSERT INTO c VALUES (1)")), EDatabaseError);
  EXPECT_THROW(connection.ExecSQL(QStringLiteral("SELECT 1; SELECT 2")), EDatabaseError);

  // Compares by QStringView length in UTF-16 units, so 'ąą' counts 2, though it takes 4 bytes in
  // UTF-8, and sorts before 'ccc'.
  connection.RegisterCollation(QStringLiteral("BY_LENGTH"), [](QStringView A, QStringView B) {
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
  });
  // Arguments arrive as QVariant: SQLite integers as qlonglong and text as QString. Returning a
  // null QVariant gives SQL NULL.
  connection.RegisterFunction(QStringLiteral("DESCRIBE"), [](const QVariant& AValue) -> QVariant {
    if (AValue.isNull())
      return QVariant();
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(AValue.metaType().name()), AValue.toString());
  });
  connection.ExecSQL(QStringLiteral("CREATE TABLE w (s TEXT)"));
  connection.ExecSQL(QStringLiteral("INSERT INTO w VALUES ('ccc'), ('a'), ('ąą')"));
  TDbQuery query(connection, QStringLiteral("SELECT s FROM w ORDER BY s COLLATE BY_LENGTH"));
  QStringList order;
  for (query.Open(); !query.Eof(); query.Next())
    order << query.FieldText(0);
  EXPECT_EQ(order, QStringList({QStringLiteral("a"), QStringLiteral("ąą"), QStringLiteral("ccc")}));
  query.SetSQL(QStringLiteral("SELECT DESCRIBE(NULL) IS NULL, DESCRIBE(5), DESCRIBE('ż')"));
  query.Open();
  EXPECT_EQ(query.FieldInteger(0), 1);
  EXPECT_EQ(query.FieldText(1), QStringLiteral("qlonglong:5"));
  EXPECT_EQ(query.FieldText(2), QStringLiteral("QString:ż"));

  TDbConnection odbc;
  // Registering a collation needs an open connection.
  EXPECT_THROW(odbc.RegisterCollation(QStringLiteral("X"), {}), EDatabaseError); // not connected
}

} // namespace
