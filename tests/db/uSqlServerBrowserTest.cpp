/*
 * Tests SQL Server Browser discovery in three ways: parsing one response datagram into "server" or
 * "server\instance" names, collecting answers from several UDP targets, and the server list that
 * TdmDatabase::GetServerList offers for each provider. The parsing cases call
 * ParseSqlBrowserResponse directly. The network tests use TBrowserResponder on loopback, plus a
 * port where nothing listens, so no real server is needed. The expected lists show results sorted
 * case-insensitively, with duplicates dropped and the first spelling kept.
 */
#include "db/uSqlServerBrowser.h"
#include "db/uDatabase.h"
#include "platform/uUdpSocket.h"
#include "tests/support/uTestBrowserResponder.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// ADeclared is passed on to BrowserResponse, so a case can declare a length different from the
// text's own.
QByteArray Response(const QByteArray& AText, int ADeclared = -1) { return BrowserResponse(AText, ADeclared); }

struct TParseCase {
  const char* Name;
  QByteArray Datagram;
  const char* Expected; // the list after parsing, joined by "|"
};

TEST(SqlServerBrowserTest, ParsesResponseDatagrams) {
  // In "several records", B\X and b\x count as one entry, and "a" with instance mssqlserver is a
  // default instance with no suffix, giving a|B\X. With a declared length of 13, only
  // "ServerName;S;" is read, so the appended T record never counts.
  const TParseCase cases[] = {
      {"default instance",
       Response("ServerName;SRV1;InstanceName;MSSQLSERVER;IsClustered;No;Version;16.0.1000.6;tcp;1433;;"), "SRV1"},
      {"named instance, keys in any case, values trimmed",
       Response("servername; SRV2 ;INSTANCENAME; SQLEXPRESS ;tcp;50000;;"), "SRV2\\SQLEXPRESS"},
      {"several records, one repeated in other case",
       Response("ServerName;B;InstanceName;X;;ServerName;a;InstanceName;mssqlserver;;ServerName;b;InstanceName;x;;"),
       "a|B\\X"},
      {"empty server name adds nothing", Response("ServerName;;InstanceName;X;;"), ""},
      {"later pair overwrites, odd field ignored", Response("ServerName;A;ServerName;C;InstanceName"), "C"},
      {"Windows-1250 text", Response("ServerName;\xA3\xD3\x44\x8F;;"), "ŁÓDŹ"},
      {"bytes after the text ignored", Response("ServerName;S;;", 13) + "ServerName;T;;", "S"},
      {"declared length beyond the data", Response("ServerName;S;;", 40), ""},
      {"not a server response", QByteArray("\x04\x0E\x00ServerName;S;;", 17), ""},
      {"zero length", Response("", 0), ""},
      {"too short", QByteArray("\x05\x01"), ""},
  };
  for (const auto& c : cases) {
    QStringList list;
    const bool added = ParseSqlBrowserResponse(c.Datagram, list);
    EXPECT_EQ(list.join(QLatin1Char('|')), QString::fromUtf8(c.Expected)) << c.Name;
    // The list starts empty, so the return value must report exactly whether anything was added.
    EXPECT_EQ(added, !list.isEmpty()) << c.Name;
  }
}

// A SQL Server Browser stand-in on 127.0.0.1: answers the first request with the given datagrams.
uint16_t SilentPort() {
  // Binding port 0 on loopback lets the system pick a free port, and that number becomes a target
  // with no listener.
  TUdpSocket socket;
  socket.Open();
  socket.Bind(QStringLiteral("127.0.0.1"), 0);
  return socket.LocalPort(); // closed again: nobody answers there
}

TEST(SqlServerBrowserTest, CollectsLoopbackAnswersSortedWithoutDuplicates) {
  // A malformed datagram sits between two valid ones; it is skipped, and the third datagram is
  // still read.
  TBrowserResponder first({Response("ServerName;ZETA;InstanceName;MSSQLSERVER;;"), QByteArray("\x05garbage"),
                           Response("ServerName;alfa;InstanceName;Magazyn;;")});
  // This repeats alfa\Magazyn in another case and adds beta with an empty instance name, which
  // yields plain "beta".
  TBrowserResponder second({Response("ServerName;ALFA;InstanceName;MAGAZYN;;ServerName;beta;InstanceName;;;")});
  QStringList list{QStringLiteral("kept")};
  // an unusable first target (as a broadcast that cannot be sent) does not stop the others
  BrowseSqlServerInstances(list, 250, {{QStringLiteral("not-an-address"), 1434}, first.Target(), second.Target()});
  EXPECT_EQ(first.Request(), QByteArray(1, '\x02'));
  // "kept" stays in front and three entries are appended, because the duplicate counts once: 1 + 3
  // = 4.
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list[0], QStringLiteral("kept"));
  // The names are compared uppercased because which spelling of alfa\Magazyn survives depends on
  // which datagram arrives first.
  EXPECT_EQ(list.mid(1).join(QLatin1Char('|')).toUpper(), QStringLiteral("ALFA\\MAGAZYN|BETA|ZETA"));
}

TEST(SqlServerBrowserTest, SilenceGivesNothingAndNoError) {
  QStringList list;
  QString error;
  // Silence is not an error: the call returns true with an empty list and an empty error.
  EXPECT_TRUE(TdmDatabase::GetServerList(QStringLiteral("SQL Server"), list, error,
                                         {{QStringLiteral("127.0.0.1"), SilentPort()}}, 100));
  EXPECT_TRUE(list.isEmpty());
  EXPECT_TRUE(error.isEmpty());
}

TEST(SqlServerBrowserTest, RequestThatCannotBeSentRaises) {
  QStringList list;
  try {
    // When the unusable target is the only one, the call throws, unlike the loopback test where
    // other targets followed it.
    BrowseSqlServerInstances(list, 100, {{QStringLiteral("not-an-address"), 1434}});
    FAIL() << "no error";
  } catch (const ESqlServerBrowser& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Nie można wysłać zapytania do SQL Server Browser (błąd ")));
  }
  QString error;
  // GetServerList turns the same failure into false and puts the browser's message after its own
  // prefix.
  EXPECT_FALSE(TdmDatabase::GetServerList(QStringLiteral("SQL Server"), list, error,
                                          {{QStringLiteral("not-an-address"), 1434}}, 100));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Wyszukiwanie serwerów nie powiodło się: Nie można wysłać"))) << error.toStdString();
}

TEST(SqlServerBrowserTest, ServerListOfTheConnectionModule) {
  TBrowserResponder responder({Response("ServerName;S2;;ServerName;s1;InstanceName;A;;ServerName;S1;InstanceName;a;;")});
  QStringList list{QStringLiteral("old")};
  QString error = QStringLiteral("old");
  // The provider name matches in any case, and the old contents of list and error are replaced,
  // not added to.
  EXPECT_TRUE(TdmDatabase::GetServerList(QStringLiteral("sql server"), list, error, {responder.Target()}, 250));
  EXPECT_EQ(list, QStringList({QStringLiteral("s1\\A"), QStringLiteral("S2")}));
  EXPECT_TRUE(error.isEmpty());

  const struct {
    const char* Provider;
    const char* Error;
  } refusals[] = {
      {"SQLite", "Typ bazy \"SQLite\" nie obsługuje wyszukiwania serwerów."},
      {"MySQL", "Provider \"MySQL\" nie jest dostępny."},
      {"SQL Server Compact", "Provider \"SQL Server Compact\" nie jest dostępny."},
  };
  // The list still holds two names from the call above, so each refusal must also empty it.
  for (const auto& r : refusals) {
    EXPECT_FALSE(TdmDatabase::GetServerList(QString::fromUtf8(r.Provider), list, error, {responder.Target()}, 50));
    EXPECT_EQ(error, QString::fromUtf8(r.Error));
    EXPECT_TRUE(list.isEmpty());
  }
}

} // namespace
