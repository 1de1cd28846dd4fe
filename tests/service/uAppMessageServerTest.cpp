/*
 * Tests the message client, the updater and the message settings against a local test service. The
 * service records each request and answers through a replaceable handler. Messages posts product,
 * token and since values as JSON and returns the "messages" string from the reply envelope.
 * ReadPage verifies that string's signature with the public key and turns the payload into a page.
 * Download repeats requests page by page from the last revision, and StartDownload runs it on the
 * thread pool and reports on the main thread. The fixture points a shared client at the test
 * service, since the download functions take a shared pointer.
 */
#include "service/uAppMessageServer.h"
#include "service/uAppMessageUpdater.h"
#include "service/uServiceJson.h"

#include "platform/uDbConnection.h"
#include "uServiceTestSupport.h"
#include "tests/support/uTestServiceServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString Product = QStringLiteral("QEL_VARENTA");

// ErrorOf returns the thrown text, or "(no error)" when the call succeeds; the envelope and
// certificate tests rely on that value.
QString MessagesError(TAppMessageHttpServer& AServer, const QString& AToken = QStringLiteral("t")) {
  return ErrorOf([&] { AServer.Messages(Product, AToken, 0); });
}

// Builds an unsigned page payload: product, since, revision, the more flag and the message array.
QJsonObject Payload(qint64 ASince, qint64 ARevision, bool AMore, const QJsonArray& AMessages) {
  QJsonObject Data;
  Data.insert(QStringLiteral("product"), Product);
  Data.insert(QStringLiteral("since"), ASince);
  Data.insert(QStringLiteral("revision"), ARevision);
  Data.insert(QStringLiteral("more"), AMore);
  Data.insert(QStringLiteral("messages"), AMessages);
  return Data;
}

// The payload is signed correctly, so only the checks after signature verification can fail.
QString PageError(const QByteArray& APayload, qint64 ASince = 0) {
  return ErrorOf([&] {
    TAppMessageUpdater::ReadPage(TTestServiceSigner::Token(APayload), TTestServiceSigner::PublicKey(), Product, ASince);
  });
}

QByteArray Json(const QJsonObject& AObject) { return QJsonDocument(AObject).toJson(QJsonDocument::Compact); }

class TAppMessageServerTest : public ::testing::Test {
protected:
  TTestServiceInstallation FInstallation;
  TTestServiceServer FService;
  std::shared_ptr<TAppMessageHttpServer> FServer = std::make_shared<TAppMessageHttpServer>(FService.BaseUrl());
};

} // namespace

TEST(ServiceJsonTest, WritesAsciiInOrder) {
  TServiceJsonObject Object;
  Object.Add(QStringLiteral("b"), QString::fromUtf8("ą\"\\\n€")).Add(QStringLiteral("a"), int64_t{-5});
  EXPECT_EQ(Object.Json(), QByteArray(R"({"b":"\u0105\"\\\u000a\u20ac","a":-5})"));
}

TEST_F(TAppMessageServerTest, SendsTheRequestExactly) {
  FService.AddMessage(WireMessage(1, 3));
  const QString Token = FServer->Messages(Product, QString::fromUtf8("tąk"), 0);
  EXPECT_FALSE(Token.isEmpty());
  ASSERT_EQ(FService.RequestCount(), 1);
  const TTestServiceRequest Request = FService.Requests().first();
  EXPECT_EQ(Request.Path, QStringLiteral("/api/messages"));
  // The token's "ą" is escaped, so the body is pure ASCII.
  EXPECT_EQ(Request.Body, QByteArray(R"({"product":"QEL_VARENTA","token":"t\u0105k","since":0})"));
  EXPECT_EQ(Request.Header("Content-Type"), QByteArray("application/json; charset=utf-8"));
  // Header names compare lower-cased, and each must be one of these four.
  for (const QByteArray& Header : Request.Headers) {
    const QByteArray Name = Header.left(Header.indexOf(':')).toLower();
    EXPECT_TRUE(Name == "host" || Name == "accept" || Name == "content-type" || Name == "content-length")
        << Header.constData();
  }
}

TEST_F(TAppMessageServerTest, UnconfiguredInstallationSendsNothing) {
  struct TCase {
    const char* Name;
    QByteArray Key;
    QString Address;
    QString Token;
  };
  const QByteArray Good = TestServiceKeySetting().toLatin1();
  const QString Loopback = FService.BaseUrl();
  // Each case must fail before anything is sent. The cases are no public key, an undecodable key,
  // a blank token, plain http to a non-local host, and a non-http scheme.
  const QList<TCase> Cases = {
      {"no key", QByteArray(), Loopback, QStringLiteral("t")},
      {"unreadable key", QByteArrayLiteral("AAAA"), Loopback, QStringLiteral("t")},
      {"no token", Good, Loopback, QStringLiteral("  ")},
      {"plain http elsewhere", Good, QStringLiteral("http://example.com/api/"), QStringLiteral("t")},
      {"another scheme", Good, QStringLiteral("ftp://127.0.0.1/api/"), QStringLiteral("t")},
  };
  for (const TCase& Case : Cases) {
    // The key variable is overridden only for this iteration.
    TEnvOverride Key("VARENTA_SERVICE_PUBLIC_KEY", Case.Key);
    TAppMessageHttpServer Server(Case.Address);
    EXPECT_EQ(MessagesError(Server, Case.Token), TServiceHttp::NotConfiguredText()) << Case.Name;
  }
  // A count of zero proves that no case reached the network.
  EXPECT_EQ(FService.RequestCount(), 0);
  EXPECT_TRUE(TServiceHttp::IsAllowedAddress(QStringLiteral("https://uslugi.varenta.invalid/api/")));
  EXPECT_TRUE(TServiceHttp::IsAllowedAddress(QStringLiteral("http://localhost:8080/api/")));
  EXPECT_TRUE(TServiceHttp::IsAllowedAddress(QStringLiteral("http://[::1]:8080/api/")));
  // http is allowed only for a local host; a name that merely starts with the loopback address
  // does not qualify.
  EXPECT_FALSE(TServiceHttp::IsAllowedAddress(QStringLiteral("http://127.0.0.1.example.com/api/")));
}

TEST_F(TAppMessageServerTest, ReadsTheEnvelope) {
  struct TCase {
    int Status;
    QByteArray Body;
    QString Expected;
  };
  // Whitespace only counts as empty, and non-JSON or a non-object is invalid. Only the upper-case
  // NOT_FOUND code maps to the update notice; the lower-case one shows the server's own text. "ok"
  // must be the boolean true, and "messages" a non-empty string. With "ok" true, status 500 still
  // succeeds.
  const QList<TCase> Cases = {
      {200, " \r\n \n", QStringLiteral("Pusta odpowiedź serwera QEL (kod HTTP 200).")},
      {502, "<html>", QStringLiteral("Nieprawidłowa odpowiedź serwera QEL (kod HTTP 502).")},
      {200, "[1]", QStringLiteral("Nieprawidłowa odpowiedź serwera QEL (kod HTTP 200).")},
      {404, R"({"ok":false,"code":"NOT_FOUND","error":"x"})",
       QStringLiteral("Serwer QEL nie obsługuje jeszcze wiadomości - wymaga aktualizacji serwera.")},
      {404, R"({"ok":false,"code":"not_found","error":"Nieznana akcja"})", QStringLiteral("Nieznana akcja")},
      {403, R"({"ok":false})", QStringLiteral("Serwer QEL odrzucił żądanie (kod HTTP 403).")},
      {200, R"({"messages":"abc"})", QStringLiteral("Serwer QEL odrzucił żądanie (kod HTTP 200).")},
      {200, R"({"ok":"true","messages":"abc"})", QStringLiteral("Serwer QEL odrzucił żądanie (kod HTTP 200).")},
      {200, R"({"ok":true,"messages":""})", QStringLiteral("Serwer QEL nie zwrócił wiadomości.")},
      {200, R"({"ok":true,"messages":5})", QStringLiteral("Serwer QEL nie zwrócił wiadomości.")},
      {500, R"({"ok":true,"messages":"abc"})", QStringLiteral("(no error)")},
  };
  for (const TCase& Case : Cases) {
    // The handler captures Case by reference, which holds because it is replaced before the next
    // iteration.
    FService.SetHandler([&](const TTestServiceRequest&) { return TTestServiceReply{Case.Status, Case.Body, 0}; });
    EXPECT_EQ(MessagesError(*FServer), Case.Expected) << Case.Body.constData();
  }
  // The messages string is returned as sent, without decoding.
  EXPECT_EQ(FServer->Messages(Product, QStringLiteral("t"), 0), QStringLiteral("abc"));
}

TEST_F(TAppMessageServerTest, NetworkFailures) {
  // Both a refused connection and a 20000 ms reply that outlasts the 300 ms timeout map to the
  // same connection error prefix.
  TAppMessageHttpServer Closed(QStringLiteral("http://127.0.0.1:%1/api/").arg(TTestServiceServer::ClosedPort()));
  EXPECT_TRUE(MessagesError(Closed).startsWith(QStringLiteral("Brak połączenia z serwerem QEL: "))) << MessagesError(Closed).toStdString();
  FService.SetHandler([](const TTestServiceRequest&) { return TTestServiceReply{200, "{}", 20000}; });
  FServer->Options().TimeoutMs = 300;
  const QString Slow = MessagesError(*FServer);
  EXPECT_TRUE(Slow.startsWith(QStringLiteral("Brak połączenia z serwerem QEL: "))) << Slow.toStdString();
}

// With the test authority file, the HTTPS request succeeds and sends the same body as over http.
TEST_F(TAppMessageServerTest, ChecksTheServersCertificate) {
  FService.AddMessage(WireMessage(1, 3));
  TAppMessageHttpServer Server(FService.HttpsBaseUrl());
  Server.Options().CaFile = TTestServiceServer::CaFile();
  EXPECT_EQ(MessagesError(Server), QStringLiteral("(no error)"));
  ASSERT_EQ(FService.RequestCount(), 1);
  EXPECT_EQ(FService.Requests()[0].Body, QByteArray(R"({"product":"QEL_VARENTA","token":"t","since":0})"));

  struct TCase {
    const char* Name;
    TTestServiceCertificate Certificate;
    bool TestAuthority;
  };
  // Each refusal happens in the handshake, so the request count stays at 1. The third case
  // supplies no authority file, leaving only the system's authorities, which do not accept the
  // test certificate.
  const QList<TCase> Cases = {{"not signed by the trusted authority", tscSelfSigned, true},
                              {"issued for another host name", tscOtherHost, true},
                              {"the system's authorities only", tscTrusted, false}};
  for (const TCase& Case : Cases) {
    FService.SetCertificate(Case.Certificate);
    TAppMessageHttpServer Refusing(FService.HttpsBaseUrl());
    if (Case.TestAuthority) Refusing.Options().CaFile = TTestServiceServer::CaFile();
    const QString Error = MessagesError(Refusing);
    EXPECT_TRUE(Error.startsWith(QStringLiteral("Brak połączenia z serwerem QEL: "))) << Case.Name << ": " << Error.toStdString();
  }
  EXPECT_EQ(FService.RequestCount(), 1);
}

TEST(AppMessageUpdaterTest, ReadPageChecks) {
  QJsonObject Withdrawn;
  Withdrawn.insert(QStringLiteral("id"), 4);
  Withdrawn.insert(QStringLiteral("withdrawn"), true);
  QJsonObject NoTitle = WireMessage(6, 1, QStringLiteral("x"));
  NoTitle.insert(QStringLiteral("title"), QStringLiteral("   "));
  QJsonObject BadDate = WireMessage(7, 1);
  BadDate.insert(QStringLiteral("publishedAt"), QStringLiteral("wczoraj"));
  QJsonObject WithdrawnZero = Withdrawn;
  WithdrawnZero.insert(QStringLiteral("id"), 0);
  QJsonObject OtherProduct = Payload(0, 1, false, {});
  OtherProduct.insert(QStringLiteral("product"), QStringLiteral("QEL_INNY"));
  QJsonObject NoSince = Payload(0, 1, false, {});
  NoSince.remove(QStringLiteral("since"));
  QJsonObject NoList = Payload(0, 1, false, {});
  NoList.insert(QStringLiteral("messages"), QStringLiteral("[]"));
  struct TCase {
    QByteArray Payload;
    qint64 Since;
    QString Expected;
  };
  // The cases cover the content checks: JSON that is not an object, a product or since that does
  // not belong to the query, revision 4 below since 5, a messages field that is not an array,
  // withdrawal id 0, a blank title, and an unreadable date.
  const QList<TCase> Cases = {
      {"[1,2]", 0, QStringLiteral("Nieprawidłowe dane wiadomości z serwera.")},
      {"nie json", 0, QStringLiteral("Nieprawidłowe dane wiadomości z serwera.")},
      {Json(OtherProduct), 0, QStringLiteral("Wiadomości z serwera dotyczą innego zapytania - pominięto je.")},
      {Json(NoSince), 0, QStringLiteral("Wiadomości z serwera dotyczą innego zapytania - pominięto je.")},
      {Json(Payload(5, 4, false, {})), 5, QStringLiteral("Nieprawidłowa rewizja wiadomości z serwera.")},
      {Json(NoList), 0, QStringLiteral("Dane z serwera nie zawierają listy wiadomości.")},
      {Json(Payload(0, 1, false, {WithdrawnZero})), 0, QStringLiteral("Nieprawidłowy numer wiadomości z serwera.")},
      {Json(Payload(0, 1, false, {NoTitle})), 0, QStringLiteral("Wiadomość 6 z serwera nie ma tytułu.")},
      {Json(Payload(0, 1, false, {BadDate})), 0, QStringLiteral("Nieprawidłowa data w wiadomości z serwera: wczoraj.")},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(PageError(Case.Payload, Case.Since), Case.Expected) << Case.Payload.constData();

  // One character appended to a valid token breaks the signature, so the whole page is refused.
  const QString Forged = TTestServiceSigner::Token(Json(Payload(0, 1, false, {}))) + QStringLiteral("A");
  EXPECT_EQ(ErrorOf([&] { TAppMessageUpdater::ReadPage(Forged, TTestServiceSigner::PublicKey(), Product, 0); }),
            QStringLiteral("Wiadomości z serwera mają nieprawidłowy podpis - pominięto je."));

  // The product compares case-insensitively. The array entries 5 and "x" are not objects and are
  // skipped, so four entries yield two messages. The withdrawal keeps an empty title.
  QJsonObject LowerProduct = Payload(0, 9, true, {WireMessage(1, 2), 5, QStringLiteral("x"), Withdrawn});
  LowerProduct.insert(QStringLiteral("product"), QStringLiteral("qel_varenta"));
  const TAppMessagePage Page = TAppMessageUpdater::ReadPage(TTestServiceSigner::Token(Json(LowerProduct)),
                                                            TTestServiceSigner::PublicKey(), Product, 0);
  EXPECT_EQ(Page.Revision, 9);
  EXPECT_TRUE(Page.More);
  ASSERT_EQ(Page.Messages.size(), 2);
  EXPECT_EQ(Page.Messages[0].Title, QStringLiteral("Wiadomość 1"));
  EXPECT_EQ(Page.Messages[0].Content, QStringLiteral("Treść **1**"));
  EXPECT_FALSE(Page.Messages[0].Read);
  EXPECT_TRUE(Page.Messages[1].Withdrawn);
  EXPECT_EQ(Page.Messages[1].Id, 4);
  EXPECT_TRUE(Page.Messages[1].Title.isEmpty());
}

TEST(AppMessageUpdaterTest, ReadDateConvertsToLocalTime) {
  // An explicit offset is converted to local time: +02:00 at 10:00 is 8:00 UTC.
  const QDateTime Offset = TAppMessageUpdater::ReadDate(QStringLiteral("2026-05-04T10:00:00+02:00"));
  EXPECT_EQ(Offset.timeSpec(), Qt::LocalTime);
  EXPECT_EQ(Offset.toUTC(), QDateTime(QDate(2026, 5, 4), QTime(8, 0), QTimeZone::utc()));
  // Without an offset the text is trimmed and read as UTC, the same as with "Z".
  EXPECT_EQ(TAppMessageUpdater::ReadDate(QStringLiteral(" 2026-05-04T08:00:00 ")).toUTC(),
            QDateTime(QDate(2026, 5, 4), QTime(8, 0), QTimeZone::utc()));
  EXPECT_EQ(TAppMessageUpdater::ReadDate(QStringLiteral("2026-05-04T08:00:00Z")).toUTC(),
            QDateTime(QDate(2026, 5, 4), QTime(8, 0), QTimeZone::utc()));
  // Blank or impossible dates such as month 13 fail, quoting the original text untrimmed.
  EXPECT_EQ(ErrorOf([] { TAppMessageUpdater::ReadDate(QStringLiteral("  ")); }),
            QStringLiteral("Nieprawidłowa data w wiadomości z serwera:   ."));
  EXPECT_EQ(ErrorOf([] { TAppMessageUpdater::ReadDate(QStringLiteral("2026-13-01T00:00:00")); }),
            QStringLiteral("Nieprawidłowa data w wiadomości z serwera: 2026-13-01T00:00:00."));
}

TEST_F(TAppMessageServerTest, DownloadsAllPages) {
  // Revisions run 11 to 15, and since 11 excludes message 1. Pages of two give [2,3] with revision
  // 13, then [4,5] with revision 15 and no more pages. That is two requests, the second sent with
  // since 13, while Since keeps the starting 11.
  for (int Id = 1; Id <= 5; ++Id) FService.AddMessage(WireMessage(Id, 10 + Id));
  FService.SetPageSize(2);
  const TAppMessageDownload Result =
      TAppMessageUpdater::Download(FServer, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), 11);
  EXPECT_TRUE(Result.Error.isEmpty()) << Result.Error.toStdString();
  EXPECT_EQ(Result.Since, 11);
  EXPECT_EQ(Result.Revision, 15);
  ASSERT_EQ(Result.Messages.size(), 4);
  EXPECT_EQ(Result.Messages.last().Id, 5);
  EXPECT_EQ(FService.RequestCount(), 2);
  EXPECT_EQ(QJsonDocument::fromJson(FService.Requests()[1].Body).object().value(QStringLiteral("since")).toInteger(), 13);
}

TEST_F(TAppMessageServerTest, DownloadStopsAtTheCapOrAStandingRevision) {
  // Every page claims more and advances the revision by one. The loop stops at 50 requests, ending
  // at revision 50 without an error.
  FService.SetHandler([](const TTestServiceRequest& ARequest) {
    const qint64 Since = QJsonDocument::fromJson(ARequest.Body).object().value(QStringLiteral("since")).toInteger();
    return TTestServiceReply{200, TTestServiceServer::OkAnswer(TTestServiceServer::Sign(Payload(Since, Since + 1, true, {}))), 0};
  });
  const TAppMessageDownload Capped =
      TAppMessageUpdater::Download(FServer, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), 0);
  EXPECT_TRUE(Capped.Error.isEmpty());
  EXPECT_EQ(FService.RequestCount(), 50);
  EXPECT_EQ(Capped.Revision, 50);

  // A page whose revision equals since ends the download after one request even though it claims
  // more, which makes 51 requests in total.
  FService.SetHandler([](const TTestServiceRequest&) {
    return TTestServiceReply{200, TTestServiceServer::OkAnswer(TTestServiceServer::Sign(Payload(7, 7, true, {}))), 0};
  });
  const TAppMessageDownload Standing =
      TAppMessageUpdater::Download(FServer, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), 7);
  EXPECT_EQ(FService.RequestCount(), 51);
  EXPECT_EQ(Standing.Revision, 7);
}

TEST_F(TAppMessageServerTest, AFailedPageDiscardsTheDownload) {
  for (int Id = 1; Id <= 6; ++Id) FService.AddMessage(WireMessage(Id, Id));
  FService.SetPageSize(2);
  // The third request fails after two good pages. The whole download is discarded, leaving no
  // messages and revision 0, and the server's error text is passed on.
  FService.SetHandler([this](const TTestServiceRequest& ARequest) {
    if (FService.RequestCount() == 3) return TTestServiceReply{500, R"({"ok":false,"error":"Awaria"})", 0};
    return FService.StoreReply(ARequest.Body);
  });
  const TAppMessageDownload Result =
      TAppMessageUpdater::Download(FServer, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), 0);
  EXPECT_EQ(Result.Error, QStringLiteral("Awaria"));
  EXPECT_TRUE(Result.Messages.isEmpty());
  EXPECT_EQ(Result.Revision, 0);
  const TAppMessageDownload NoServer =
      TAppMessageUpdater::Download(nullptr, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), 0);
  EXPECT_FALSE(NoServer.Error.isEmpty());
}

TEST_F(TAppMessageServerTest, BackgroundDownloadReportsOnTheMainThreadUnlessCancelled) {
  FService.AddMessage(WireMessage(1, 1));
  QEventLoop Loop;
  // The guard ends the loop after 10 s if the callback never arrives, so a hang becomes a failure.
  QTimer Guard;
  Guard.setSingleShot(true);
  QObject::connect(&Guard, &QTimer::timeout, &Loop, &QEventLoop::quit);
  TAppMessageDownload Got;
  bool OnMain = false;
  const IAppMessageCancelPtr Cancel = TAppMessageUpdater::NewCancel();
  TAppMessageUpdater::StartDownload(FServer, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), 0, Cancel,
                                    [&](const TAppMessageDownload& AResult) {
                                      Got = AResult;
                                      OnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
                                      Loop.quit();
                                    });
  Guard.start(10000);
  Loop.exec();
  EXPECT_TRUE(OnMain);
  EXPECT_EQ(Got.Messages.size(), 1);

  const IAppMessageCancelPtr Cancelled = TAppMessageUpdater::NewCancel();
  bool Ran = false;
  TAppMessageUpdater::StartDownload(FServer, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), 0, Cancelled,
                                    [&](const TAppMessageDownload&) { Ran = true; });
  // Cancelling right after the start must suppress the callback. Waiting for the pool and then
  // flushing posted events ensures that a queued callback would have run by now.
  Cancelled->Cancel();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Ran);
  EXPECT_TRUE(Cancelled->Cancelled());
}

TEST(AppMessageSettingsTest, TokenServerAndDatabase) {
  TAppMessageSettings Settings;
  EXPECT_TRUE(Settings.Token().isEmpty());
  // Token trims blanks and control characters at both ends.
  Settings.AccessToken = [] { return QStringLiteral("\t abc \x01\n"); };
  EXPECT_EQ(Settings.Token(), QStringLiteral("abc"));
  // With the address variable empty, the default https base address is used.
  TEnvOverride Address("VARENTA_SERVICE_ADDRESS", QByteArray());
  const auto Http = std::dynamic_pointer_cast<TAppMessageHttpServer>(Settings.MessageServer());
  ASSERT_TRUE(Http);
  EXPECT_EQ(Http->BaseUrl(), QStringLiteral("https://uslugi.varenta.invalid/api/"));
  EXPECT_EQ(Settings.Database(), nullptr);
  TDbConnection Closed;
  Closed.SetProviderName(QStringLiteral("SQLite"));
  Settings.Connection = [&] { return &Closed; };
  // A connection that was never opened still gives no database.
  EXPECT_EQ(Settings.Database(), nullptr);
}
