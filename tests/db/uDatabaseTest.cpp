/*
 * Checks TdmDatabase, which turns a connection profile into a database connection and runs queries
 * on it. Static helpers are tested without a server: the option text built for each provider, the
 * ODBC connection string for SQL Server, provider groups, and refusals made before any connection
 * is tried. A SQLite fixture connects to a fresh file and checks the Polish text functions and
 * collations available on the connection. It also covers connection failures with their messages
 * and error kinds, parameter binding, and transactions. The last test checks the SQL Server
 * Compact helpers, which report a missing runtime here.
 */
#include "db/uDatabase.h"
#include "db/uSqlCompact.h"
#include "tests/support/uTestEnvironment.h"
#include "tests/support/uTestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Builds a profile with only the fields the option tests read; everything else keeps its default.
TDbConnectionParams Profile(const char* AProvider, const char* AOptions = "", bool AWindows = false) {
  TDbConnectionParams params;
  params.Provider = QString::fromUtf8(AProvider);
  params.SpecificOptions = QString::fromUtf8(AOptions);
  params.WindowsAuthentication = AWindows;
  return params;
}

// Each line ends in CRLF. A SQLite default is appended only when the profile names no option of
// that name, with or without the provider prefix and in any letter case.
TEST(DatabaseTest, BuildsSpecificOptionsWithTheProfilesOwnLinesWinning) {
  // For SQL Server Compact, ForceCreateDatabase lines in both forms are dropped, and the Provider
  // line is appended unless the profile sets one. Windows authentication adds a line only for SQL
  // Server.
  const struct {
    TDbConnectionParams Params;
    const char* Expected;
  } cases[] = {
      {Profile("SQLite"), "SQLite.UseUnicode=True\r\nSQLite.LockingMode=lmNormal\r\n"},
      {Profile("SQLite", "SQLite.LockingMode=lmExclusive\r\nUseUnicode=False\r\n"),
       "SQLite.LockingMode=lmExclusive\r\nUseUnicode=False\r\n"},
      {Profile("SQLite", "lockingmode=lmExclusive"), "lockingmode=lmExclusive\r\nSQLite.UseUnicode=True\r\n"},
      {Profile("SQL Server"), ""},
      {Profile("SQL Server", "", true), "SQL Server.Authentication=auWindows\r\n"},
      {Profile("SQL Server", "Authentication=auServer\r\n", true), "Authentication=auServer\r\n"},
      {Profile("SQLite", "", true), "SQLite.UseUnicode=True\r\nSQLite.LockingMode=lmNormal\r\n"},
      {Profile("SQL Server Compact", "ForceCreateDatabase=True\r\nSQL Server.ForceCreateDatabase=True\r\nX=1"),
       "X=1\r\nSQL Server.Provider=prCompact\r\n"},
      {Profile("SQL Server Compact", "Provider=prDirect"), "Provider=prDirect\r\n"},
  };
  // The streamed provider and options identify a failing case.
  for (const auto& c : cases)
    EXPECT_EQ(TdmDatabase::BuildSpecificOptions(c.Params), QString::fromUtf8(c.Expected))
        << c.Params.Provider.toStdString() << " / " << c.Params.SpecificOptions.toStdString();
}

TEST(DatabaseTest, SqlServerProfileBecomesTheOdbcConnectionString) {
  const struct {
    const char* Server;
    int Port;
    // Port 0 means the connection string gets no PORT entry.
    const char* Expected;
  } cases[] = {
      {"serwer", 0, "DRIVER={FreeTDS};SERVER=serwer;DATABASE=Magazyn;UID=jan;PWD=hasło;TDS_Version=7.4;ClientCharset=UTF-8"},
      {"serwer\\SQLEXPRESS", 0,
       "DRIVER={FreeTDS};SERVER=serwer\\SQLEXPRESS;DATABASE=Magazyn;UID=jan;PWD=hasło;TDS_Version=7.4;ClientCharset=UTF-8"},
      {"192.168.1.10", 1533,
       "DRIVER={FreeTDS};SERVER=192.168.1.10;PORT=1533;DATABASE=Magazyn;UID=jan;PWD=hasło;TDS_Version=7.4;ClientCharset=UTF-8"},
  };
  for (const auto& c : cases) {
    TDbConnectionParams params = Profile("SQL Server");
    params.Server = QString::fromUtf8(c.Server);
    params.Port = c.Port;
    params.Database = QStringLiteral("Magazyn");
    params.UserName = QStringLiteral("jan");
    params.Password = QStringLiteral("hasło");
    TDbConnection connection;
    // ConfigureConnection only fills the connection object; nothing connects here, so no server is
    // needed.
    TdmDatabase::ConfigureConnection(connection, params);
    EXPECT_EQ(connection.OdbcConnectionString(), QString::fromUtf8(c.Expected));
  }

  // Windows authentication: user and password left out, and refused here before any attempt
  TDbConnectionParams params = Profile("SQL Server", "", true);
  params.Server = QStringLiteral("serwer");
  params.UserName = QStringLiteral("jan");
  params.Password = QStringLiteral("hasło");
  TDbConnection connection;
  TdmDatabase::ConfigureConnection(connection, params);
  // With Windows authentication, the user and password from the profile are left out of the
  // connection.
  EXPECT_TRUE(connection.UserName().isEmpty());
  EXPECT_TRUE(connection.Password().isEmpty());
  TdmDatabase database;
  // Connect refuses Windows authentication before trying the server and leaves the reason in
  // LastError.
  EXPECT_FALSE(database.Connect(params));
  EXPECT_TRUE(database.LastError().startsWith(QStringLiteral("Uwierzytelnianie systemu Windows nie jest dostępne")));
  QStringList list;
  QString error;
  // GetDatabaseList reports the same refusal, with its own lead-in in front.
  EXPECT_FALSE(TdmDatabase::GetDatabaseList(params, list, error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Nie można pobrać listy baz danych: Uwierzytelnianie systemu Windows")));
}

TEST(DatabaseTest, ProviderGroups) {
  QStringList list{QStringLiteral("x")};
  // GetProgramProviderNames replaces the list's contents, so the placeholder x is gone.
  TdmDatabase::GetProgramProviderNames(list);
  EXPECT_EQ(list, QStringList({QStringLiteral("SQL Server Compact"), QStringLiteral("SQL Server"), QStringLiteral("SQLite")}));
  TdmDatabase::GetAllProviderNames(list);
  EXPECT_TRUE(list.contains(QStringLiteral("SQL Server Compact")));
  // Provider names match in any letter case; SQL Server Compact is listed but not available here.
  EXPECT_TRUE(TdmDatabase::IsProviderAvailable(QStringLiteral("sqlite")));
  EXPECT_TRUE(TdmDatabase::IsProviderAvailable(QStringLiteral("SQL SERVER")));
  EXPECT_FALSE(TdmDatabase::IsProviderAvailable(QStringLiteral("SQL Server Compact")));
  EXPECT_FALSE(TdmDatabase::IsProviderAvailable(QStringLiteral("MySQL")));
  EXPECT_TRUE(TdmDatabase::IsFileProvider(QStringLiteral("sql server compact")));
  EXPECT_FALSE(TdmDatabase::IsFileProvider(QStringLiteral("SQL Server")));
  // UniProviderName maps SQL Server Compact onto the SQL Server provider.
  EXPECT_EQ(TdmDatabase::UniProviderName(QStringLiteral("SQL Server Compact")), QStringLiteral("SQL Server"));
  EXPECT_TRUE(TdmDatabase::SupportsServerList(QStringLiteral("SQL Server")));
  EXPECT_FALSE(TdmDatabase::SupportsServerList(QStringLiteral("SQLite")));
  EXPECT_TRUE(TdmDatabase::SupportsDatabaseList(QStringLiteral("SQL Server")));
  EXPECT_FALSE(TdmDatabase::SupportsDatabaseList(QStringLiteral("MySQL"))); // in the group, not available
  EXPECT_EQ(TdmDatabase::CatalogDatabase(QStringLiteral("SQL Server")), QStringLiteral("master"));
  // NormalizeParamValue widens small integer types to int and unsigned values to a 64-bit integer,
  // so 4000000000 survives.
  EXPECT_EQ(TdmDatabase::NormalizeParamValue(QVariant::fromValue<short>(5)).typeId(), QMetaType::Int);
  EXPECT_EQ(TdmDatabase::NormalizeParamValue(QVariant::fromValue<uint>(4000000000u)).toLongLong(), 4000000000LL);
}

TEST(DatabaseTest, DatabaseListRefusalsTryNoConnection) {
  QStringList list{QStringLiteral("x")};
  QString error;
  TDbConnectionParams params = Profile("SQL Server");
  // A server made only of spaces counts as empty.
  params.Server = QStringLiteral("   ");
  EXPECT_FALSE(TdmDatabase::GetDatabaseList(params, list, error));
  EXPECT_EQ(error, QStringLiteral("Podaj serwer, aby pobrać listę baz danych."));
  // The output list is cleared even when the call refuses.
  EXPECT_TRUE(list.isEmpty());
  // SQLite has no database list at all, whatever the server.
  params.Provider = QStringLiteral("SQLite");
  EXPECT_FALSE(TdmDatabase::GetDatabaseList(params, list, error));
  EXPECT_EQ(error, QStringLiteral("Dla typu bazy \"SQLite\" nie można pobrać listy baz danych."));
}

class DatabaseSQLiteTest : public ::testing::Test {
protected:
  void SetUp() override {
    // ForceCreateDatabase lets the first Connect create the file in the temporary folder; without
    // it a missing file is an error, as a later test shows.
    FParams = Profile("SQLite", "SQLite.ForceCreateDatabase=True\r\n");
    FParams.Database = FFolder.File(QStringLiteral("baza.db"));
    // ASSERT ends a test here if the fixture cannot connect, since every test below needs the
    // connection.
    ASSERT_TRUE(FDatabase.Connect(FParams)) << FDatabase.LastError().toStdString();
  }

  TTestFolder FFolder;
  TDbConnectionParams FParams;
  TdmDatabase FDatabase;
};

TEST_F(DatabaseSQLiteTest, PolishFunctions) {
  // PL_UPPER uses full case mapping, so ß and the fi ligature each expand to two letters.
  // PL_UNACCENT changes only Polish letters. Numbers come back as their text, and NULL stays NULL.
  const struct {
    const char* Expression;
    const char* Expected; // nullptr: NULL
  } cases[] = {
      {"PL_UPPER('zażółć gęślą jaźń')", "ZAŻÓŁĆ GĘŚLĄ JAŹŃ"},
      {"PL_LOWER('ZAŻÓŁĆ GĘŚLĄ JAŹŃ')", "zażółć gęślą jaźń"},
      {"PL_UPPER('ß')", "SS"},
      {"PL_UPPER('ﬁ straße')", "FI STRASSE"},
      {"PL_UNACCENT('Zażółć GĘŚLĄ jaźń')", "Zazolc GESLA jazn"},
      {"PL_UNACCENT('éü')", "éü"},
      {"PL_UPPER(12)", "12"},
      {"PL_UPPER(1.5)", "1.5"},
      {"PL_UPPER(2.0)", "2.0"},
      {"PL_UPPER(NULL)", nullptr},
      {"PL_LOWER(NULL)", nullptr},
      {"PL_UNACCENT(NULL)", nullptr},
  };
  // Each expression runs as a one-column SELECT without parameters.
  for (const auto& c : cases) {
    const QVariant value = FDatabase.GetValue(QStringLiteral("SELECT ") + QString::fromUtf8(c.Expression), {}, {});
    if (c.Expected)
      EXPECT_EQ(value.toString(), QString::fromUtf8(c.Expected)) << c.Expression;
    else
      EXPECT_TRUE(value.isNull()) << c.Expression;
  }
}

TEST_F(DatabaseSQLiteTest, PolishCollations) {
  // POLISH puts each accented letter right after its base letter, and lower case before upper
  // case. POLISH_CI ignores case only; POLISH_CI_AI also ignores accents, including non-Polish
  // ones. Characters outside the basic plane are compared too.
  const struct {
    const char* A;
    const char* B;
    const char* Collation;
    int Expected;
  } cases[] = {
      {"a", "ą", "POLISH", -1},        {"ą", "b", "POLISH", -1},       {"l", "ł", "POLISH", -1},
      {"ł", "m", "POLISH", -1},        {"z", "ź", "POLISH", -1},       {"ź", "ż", "POLISH", -1},
      {"a", "A", "POLISH", -1},        {"Łódź", "łódź", "POLISH", 1},  {"Łódź", "łÓDŹ", "POLISH_CI", 0},
      {"ą", "a", "POLISH_CI", 1},      {"ł", "L", "POLISH_CI_AI", 0},  {"Ł", "l", "POLISH_CI_AI", 0},
      {"Łódź", "lodz", "POLISH_CI_AI", 0}, {"é", "E", "POLISH_CI_AI", 0}, {"ab", "ac", "POLISH_CI_AI", -1},
      {"€😀ą", "€😀b", "POLISH", -1}, {"x😀", "X😀", "POLISH_CI", 0},
  };
  for (const auto& c : cases) {
    // The named parameters :a and :b each appear twice and are bound once by name.
    const QString sql = QStringLiteral("SELECT CASE WHEN :a < :b COLLATE %1 THEN -1 WHEN :a = :b COLLATE %1 THEN 0 ELSE 1 END")
                            .arg(QString::fromLatin1(c.Collation));
    const QVariant value = FDatabase.GetValue(sql, {QStringLiteral("a"), QStringLiteral("b")},
                                              {QString::fromUtf8(c.A), QString::fromUtf8(c.B)});
    EXPECT_EQ(value.toInt(), c.Expected) << c.A << " " << c.B << " " << c.Collation;
    // ComparePolish must agree with the SQL collation, with its case and accent flags taken from
    // the collation's name.
    const bool ci = QByteArray(c.Collation).contains("CI");
    EXPECT_EQ(TdmDatabase::ComparePolish(QString::fromUtf8(c.A), QString::fromUtf8(c.B), ci,
                                         QByteArray(c.Collation).contains("AI")),
              c.Expected)
        << c.A << " " << c.B;
  }
  FDatabase.ExecSQL(QStringLiteral("CREATE TABLE w (s TEXT)"), {}, {});
  // The inserts run in one transaction, committed before the ordered read.
  FDatabase.StartTransaction();
  for (const char* word : {"żaba", "zebra", "łąka", "lato", "ćma", "cel", "źrebię", "ąkla", "Ala"})
    FDatabase.ExecSQL(QStringLiteral("INSERT INTO w VALUES (:s)"), {QStringLiteral("s")}, {QString::fromUtf8(word)});
  FDatabase.Commit();
  auto query = FDatabase.OpenQuery(QStringLiteral("SELECT s FROM w ORDER BY s COLLATE POLISH"), {}, {});
  QStringList order;
  // The query is read row by row until Eof, collecting the first field as text.
  for (; !query->Eof(); query->Next())
    order << query->FieldText(0);
  // Each accented letter sorts right after its base letter, and A comes before ą.
  EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("Ala ąkla cel ćma lato łąka zebra źrebię żaba"));
}

// The profile's database that is not a database, or that this user may not write: the user reads why.
TEST_F(DatabaseSQLiteTest, ForeignAndReadOnlyDatabasesAreReportedInPolish) {
  // Fills the file with computed bytes, so it exists but is not a SQLite database.
  QByteArray noise(4096, '\0');
  for (int i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<char>((i * 7919 + 13) % 251);
  TDbConnectionParams foreign = Profile("SQLite");
  foreign.Name = QStringLiteral("Lokalna");
  foreign.Database = FFolder.Write(QStringLiteral("obca.db"), noise);
  EXPECT_FALSE(FDatabase.Connect(foreign));
  // The message quotes the path with native separators.
  EXPECT_EQ(FDatabase.LastError(), QStringLiteral("Plik \"%1\" nie jest bazą danych SQLite albo jest uszkodzony - wskaż "
                                                  "właściwy plik bazy danych.")
                                       .arg(QDir::toNativeSeparators(foreign.Database)));
  // LastErrorKind lets callers tell this case from others without parsing the text.
  EXPECT_EQ(FDatabase.LastErrorKind(), dekNotADatabase);

  // Connecting the fixture's profile again shows that a failed Connect leaves the module usable.
  ASSERT_TRUE(FDatabase.Connect(FParams));
  FDatabase.Disconnect();
  // Removing every write bit makes the file read-only before the module connects to it.
  ASSERT_TRUE(QFile::setPermissions(FParams.Database, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  TDbConnectionParams readOnly = Profile("SQLite");
  readOnly.Name = QStringLiteral("Lokalna");
  readOnly.Database = FParams.Database;
  {
    // Connect runs inside this block, while TWithoutWriteRights is in effect on the folder.
    TWithoutWriteRights nobody(FFolder.Path());
    EXPECT_FALSE(FDatabase.Connect(readOnly));
  }
  EXPECT_EQ(FDatabase.LastError(),
            QStringLiteral("Baza danych \"Lokalna\" jest tylko do odczytu - program nie może w niej zapisywać."));
  EXPECT_EQ(FDatabase.LastErrorKind(), dekReadOnly);
  // A read-only database is refused rather than opened for reading.
  EXPECT_FALSE(FDatabase.IsConnected());
  // The owner's write right comes back, so the next Connect succeeds.
  ASSERT_TRUE(QFile::setPermissions(FParams.Database, QFile::ReadOwner | QFile::WriteOwner));
  ASSERT_TRUE(FDatabase.Connect(FParams));
  // A successful Connect resets the error kind to dekOther.
  EXPECT_EQ(FDatabase.LastErrorKind(), dekOther);
}

TEST_F(DatabaseSQLiteTest, ConnectFailuresLeaveTheModuleDisconnected) {
  EXPECT_TRUE(FDatabase.IsConnected());
  EXPECT_TRUE(FDatabase.LastError().isEmpty());
  TDbConnectionParams missing = Profile("SQLite");
  missing.Database = FFolder.File(QStringLiteral("brak.db"));
  // Without ForceCreateDatabase a missing file is an error, not a new database.
  EXPECT_FALSE(FDatabase.Connect(missing));
  EXPECT_FALSE(FDatabase.IsConnected());
  EXPECT_EQ(FDatabase.LastError(), QStringLiteral("Nie znaleziono pliku bazy danych %1.").arg(missing.Database));

  const struct {
    const char* Provider;
    const char* Error;
  } refusals[] = {
      {"MySQL", "Provider \"MySQL\" nie jest dostępny. Sprawdź instalację UniDAC i uDatabase."},
      {"SQL Server Compact", "Provider \"SQL Server Compact\" nie jest dostępny. Sprawdź instalację UniDAC i uDatabase."},
  };
  for (const auto& r : refusals) {
    // Each refusal starts from a live connection, to show that a failed Connect drops it.
    ASSERT_TRUE(FDatabase.Connect(FParams));
    EXPECT_FALSE(FDatabase.Connect(Profile(r.Provider)));
    EXPECT_EQ(FDatabase.LastError(), QString::fromUtf8(r.Error));
    EXPECT_FALSE(FDatabase.IsConnected());
  }
  // NewConnection throws EDatabaseError instead of returning a flag.
  EXPECT_THROW(TdmDatabase::NewConnection(Profile("SQL Server Compact")), EDatabaseError);
  auto second = TdmDatabase::NewConnection(FParams);
  // The connection it returns is already open, as the query built on it reports.
  EXPECT_EQ(TDbQuery(*second, QStringLiteral("SELECT 1")).Connection().Connected(), true);
}

TEST_F(DatabaseSQLiteTest, QueryOperations) {
  FDatabase.ExecSQL(QStringLiteral("CREATE TABLE t (n INTEGER, s TEXT)"), {}, {});
  // A name with no placeholder in the statement is accepted, as long as names and values pair up.
  // The call returns the number of changed rows.
  EXPECT_EQ(FDatabase.ExecSQL(QStringLiteral("INSERT INTO t VALUES (:n, :s)"),
                              {QStringLiteral("n"), QStringLiteral("s"), QStringLiteral("extra")},
                              {QVariant::fromValue<qint8>(7), QStringLiteral("x"), 1}),
            1);
  EXPECT_EQ(FDatabase.GetValue(QStringLiteral("SELECT n FROM t WHERE s = :s"), {QStringLiteral("s")}, {QStringLiteral("x")})
                .toInt(),
            7);
  // No row gives a null QVariant, not an error.
  EXPECT_TRUE(FDatabase.GetValue(QStringLiteral("SELECT n FROM t WHERE n = 0"), {}, {}).isNull());
  try {
    // One name with no values throws before the statement runs; the row is still counted later.
    FDatabase.ExecSQL(QStringLiteral("DELETE FROM t"), {QStringLiteral("a")}, {});
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Liczba nazw parametrów różni się od liczby wartości."));
  }
  FDatabase.StartTransaction();
  FDatabase.ExecSQL(QStringLiteral("DELETE FROM t"), {}, {});
  FDatabase.Disconnect(); // rolls back
  ASSERT_TRUE(FDatabase.Connect(FParams));
  // The row deleted inside the rolled-back transaction is still there.
  EXPECT_EQ(FDatabase.GetValue(QStringLiteral("SELECT COUNT(*) FROM t"), {}, {}).toInt(), 1);
  FDatabase.Commit(); // outside a transaction: nothing
  EXPECT_FALSE(FDatabase.InTransaction());
}

TEST(SqlCompactTest, UnavailableHereWithItsMessages) {
  TTestFolder folder;
  QString error;
  // The runtime is missing here, so the availability and runtime checks both fail with the same
  // message.
  EXPECT_FALSE(IsSqlCompactAvailable());
  EXPECT_FALSE(EnsureSqlCompactRuntime(error));
  const QString missing = QStringLiteral(
      "Brak bibliotek SQL Server Compact 4.0 (katalog SQLCompact\\amd64 obok programu) i SQL Server Compact nie jest zainstalowany.");
  EXPECT_EQ(error, missing);
  // A blank path is refused before the runtime is checked.
  EXPECT_FALSE(CreateSqlCompactDatabase(QStringLiteral("  "), error));
  EXPECT_EQ(error, QStringLiteral("Podaj plik bazy danych SQL Server Compact."));
  const QString existing = folder.Write(QStringLiteral("a.sdf"), QByteArray("keep"));
  // An existing file is refused and left as it was.
  EXPECT_FALSE(CreateSqlCompactDatabase(existing, error));
  EXPECT_EQ(error, QStringLiteral("Plik bazy danych %1 już istnieje.").arg(existing));
  EXPECT_EQ(TTestFolder::Read(existing), QByteArray("keep"));
  const QString fresh = folder.File(QStringLiteral("sub/b.sdf"));
  // A new path gets the missing-runtime message, and no file is created.
  EXPECT_FALSE(CreateSqlCompactDatabase(fresh, error));
  EXPECT_EQ(error, missing);
  EXPECT_FALSE(QFileInfo::exists(fresh));

  // Provider values match after trimming and in any letter case, with or without the SQL Server
  // prefix; prDirect does not count as Compact.
  EXPECT_TRUE(IsSqlCompactOptions({QStringLiteral("SQL Server.Provider= prCompact ")}));
  EXPECT_TRUE(IsSqlCompactOptions({QStringLiteral("provider=PRCOMPACT")}));
  EXPECT_FALSE(IsSqlCompactOptions({QStringLiteral("SQL Server.Provider=prDirect")}));
}

} // namespace
