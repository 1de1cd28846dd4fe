/*
 * Exercises the question service client against a loopback test service: the JSON bodies it posts,
 * the checks that refuse a call before anything is posted, how refusal codes become messages, how
 * signed question pages are verified and read, paged downloads, saving into the repository,
 * background runs and the settings helpers. The fixture owns a test installation, the loopback
 * service and an HTTP server object aimed at that service's base address. Each test scripts
 * replies by swapping the service handler and then inspects FService.Requests() or RequestCount().
 * Signed pages are built with TTestServiceSigner::Token over JSON from WireThread and PagePayload,
 * and are checked against TTestServiceSigner::PublicKey().
 */
#include "service/uAppQuestionUpdate.h"

#include "common/uAppDateText.h"
#include "platform/uDbConnection.h"
#include "tests/support/uTestDatabase.h"
#include "tests/support/uTestFolders.h"
#include "tests/support/uTestServiceServer.h"
#include "uServiceTestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Product key sent in every request and expected in every page; ReadPage accepts it in another
// letter case, as the page test shows by passing it lowercased.
const QString Product = QStringLiteral("QEL_VARENTA");
// Lowercase database id; the send and download calls refuse an upper-cased or braced form of it
// before posting, while a page may carry it upper-cased.
const QString DbId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Builds one thread the way the service sends it, with padded subject and author name so the tests
// can see trimming. Its entry gets id AId * 10, so thread 3 has entry 30, the number that appears
// in the entry error messages. The entry array also holds the number 5, which ReadPage skips
// because it is not an object, leaving one entry.
QJsonObject WireThread(int AId, qint64 ARevision) {
  QJsonObject Thread;
  Thread.insert(QStringLiteral("id"), AId);
  Thread.insert(QStringLiteral("revision"), ARevision);
  Thread.insert(QStringLiteral("subject"), QStringLiteral(" Korekta faktury "));
  Thread.insert(QStringLiteral("area"), QStringLiteral("Sprzedaż i faktury"));
  Thread.insert(QStringLiteral("status"), QStringLiteral("answered"));
  Thread.insert(QStringLiteral("author"), QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("name"), QStringLiteral(" Jan ")}});
  // The +02:00 offset is converted by ReadPage: 10:00 at +02:00 reads back as 08:00 UTC shown in
  // local time.
  Thread.insert(QStringLiteral("createdAt"), QStringLiteral("2026-04-01T10:00:00+02:00"));
  Thread.insert(QStringLiteral("lastEntryAt"), QStringLiteral("2026-04-02T08:00:00Z"));
  Thread.insert(QStringLiteral("lastFrom"), QStringLiteral("qel"));
  QJsonObject Entry;
  Entry.insert(QStringLiteral("id"), AId * 10);
  // Upper-case "CLIENT" still reads as aqfClient in the page test.
  Entry.insert(QStringLiteral("from"), QStringLiteral("CLIENT"));
  Entry.insert(QStringLiteral("author"), QStringLiteral(" Jan "));
  Entry.insert(QStringLiteral("createdAt"), QStringLiteral("2026-04-01T08:00:00Z"));
  // Entry content keeps its leading space and trailing newline after ReadPage, unlike the subject
  // and names.
  Entry.insert(QStringLiteral("content"), QStringLiteral(" Jak?\n"));
  Thread.insert(QStringLiteral("entries"), QJsonArray{Entry, 5});
  return Thread;
}

// Page header with since 0 and revision 4 around the given questions. Each AExtra key overwrites a
// default, and a Null value removes the key instead, which is how the tests build pages without
// "since" or without "questions".
QByteArray PagePayload(const QJsonArray& AQuestions, const QJsonObject& AExtra = {}) {
  QJsonObject Data{{QStringLiteral("product"), Product}, {QStringLiteral("databaseId"), DbId},
                   {QStringLiteral("since"), 0},        {QStringLiteral("revision"), 4},
                   {QStringLiteral("questions"), AQuestions}};
  for (auto It = AExtra.begin(); It != AExtra.end(); ++It) {
    if (It.value().isNull())
      Data.remove(It.key());
    else
      Data.insert(It.key(), It.value());
  }
  return QJsonDocument(Data).toJson(QJsonDocument::Compact);
}

// Signs the payload, reads it with since 0 and returns the EAppQuestionError message, or "(no
// error)" when the page is accepted. Page errors are expected to carry an empty code.
QString PageError(const QByteArray& APayload, const QString& ADbId = DbId) {
  try {
    TAppQuestionUpdater::ReadPage(TTestServiceSigner::Token(APayload), TTestServiceSigner::PublicKey(), Product, ADbId, 0);
  } catch (const EAppQuestionError& E) {
    EXPECT_TRUE(E.Code().isEmpty());
    return E.Message();
  }
  return QStringLiteral("(no error)");
}

// A valid question whose fields all need cleaning: tab and doubled spaces in the subject and
// author name, CR LF and a bell character in the content, a tab in the OS text. RequestBodies
// shows the cleaned result.
TAppQuestionRequest GoodRequest() {
  TAppQuestionRequest Request;
  Request.Subject = QStringLiteral(" Jak\twystawić  korektę? ");
  Request.Area = QStringLiteral("Sprzedaż i faktury");
  Request.Content = QString::fromUtf8("Treść\r\nźdźbło\a");
  Request.AuthorId = 7;
  Request.AuthorName = QStringLiteral(" Jan  Kowalski ");
  Request.Technical = {QStringLiteral("2026.1"), QStringLiteral("Debian\t12"), QStringLiteral("SQLite")};
  return Request;
}

// Close scripts one fixed reply and sends a close for question 5; Download fetches pages after
// ASince with the test signer's key. FServer is declared after FService because members are built
// in declaration order and it needs the service's base address.
class TAppQuestionUpdateTest : public ::testing::Test {
protected:
  TAppQuestionSendResult Close(const TTestServiceReply& AReply) {
    // The reply is captured by value so the handler still holds it after Close returns.
    FService.SetHandler([AReply](const TTestServiceRequest&) { return AReply; });
    return TAppQuestionUpdater::SendClose(FServer, Product, QStringLiteral("t"), DbId, 5);
  }
  TAppQuestionDownload Download(int64_t ASince = 0) {
    return TAppQuestionUpdater::Download(FServer, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), DbId,
                                         ASince);
  }

  TTestServiceInstallation FInstallation;
  TTestServiceServer FService;
  std::shared_ptr<TAppQuestionHttpServer> FServer = std::make_shared<TAppQuestionHttpServer>(FService.BaseUrl());
};

} // namespace

TEST_F(TAppQuestionUpdateTest, RequestBodies) {
  EXPECT_TRUE(TAppQuestionUpdater::SendQuestion(FServer, Product, QString::fromUtf8("tą"), DbId, GoodRequest()).Succeeded());
  // The 120-character author name is cut to 100 characters in the body, and the reply content "
  // Dzięki\r\n" is trimmed to its word.
  EXPECT_TRUE(TAppQuestionUpdater::SendReply(FServer, Product, QStringLiteral("t"), DbId, 12, QStringLiteral(" Dzięki\r\n"), 7,
                                             QString(120, QChar(u'j')))
                  .Succeeded());
  EXPECT_TRUE(TAppQuestionUpdater::SendClose(FServer, Product, QStringLiteral("t"), DbId, 12).Succeeded());
  EXPECT_TRUE(Download(3).Error.isEmpty());
  const QList<TTestServiceRequest> Requests = FService.Requests();
  ASSERT_EQ(Requests.size(), 4);
  // Every body starts with product, token and databaseId in that order; the request's own keys
  // follow.
  const QByteArray Head = R"({"product":"QEL_VARENTA","token":"t","databaseId":"0f8fad5b-d9cb-469f-a165-70867728950e",)";
  EXPECT_EQ(Requests[0].Path, QStringLiteral("/api/question"));
  // Subject: the tab and doubled spaces collapse to one space and the ends are trimmed. Content:
  // CR LF becomes a single \n and the bell character is dropped. Technical os: the tab becomes a
  // space.
  EXPECT_EQ(Requests[0].Body,
            QByteArray(R"({"product":"QEL_VARENTA","token":"t\u0105","databaseId":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
                       R"("subject":"Jak wystawi\u0107 korekt\u0119?","area":"Sprzeda\u017c i faktury",)"
                       R"("content":"Tre\u015b\u0107\u000a\u017ad\u017ab\u0142o","author":{"id":7,"name":"Jan Kowalski"},)"
                       R"("technical":{"appVersion":"2026.1","os":"Debian 12","database":"SQLite"}})"));
  EXPECT_EQ(Requests[1].Path, QStringLiteral("/api/questionreply"));
  EXPECT_EQ(Requests[1].Body, Head + R"("id":12,"content":"Dzi\u0119ki","author":{"id":7,"name":")" +
                                  QByteArray(100, 'j') + R"("}})");
  EXPECT_EQ(Requests[2].Path, QStringLiteral("/api/questionclose"));
  EXPECT_EQ(Requests[2].Body, Head + R"("id":12})");
  EXPECT_EQ(Requests[3].Path, QStringLiteral("/api/questions"));
  // Download(3) posts the revision it asks after as "since":3.
  EXPECT_EQ(Requests[3].Body, Head + R"("since":3})");
}

TEST_F(TAppQuestionUpdateTest, RefusedBeforeAnythingIsPosted) {
  struct TCase {
    IAppQuestionServerPtr Server;
    QString DatabaseId;
    QString Subject;
    QString Expected;
  };
  // Upper-case and braced database ids, a null server and a whitespace-only subject are each
  // refused with their own message. ErrorCode stays empty because no service reply was involved.
  const QList<TCase> Cases = {
      {FServer, DbId.toUpper(), QStringLiteral("Temat"), QStringLiteral("Nieprawidłowy identyfikator bazy programu.")},
      {FServer, QLatin1Char('{') + DbId + QLatin1Char('}'), QStringLiteral("Temat"),
       QStringLiteral("Nieprawidłowy identyfikator bazy programu.")},
      {nullptr, DbId, QStringLiteral("Temat"), QStringLiteral("Brak połączenia z serwerem QEL.")},
      {FServer, DbId, QStringLiteral(" \t"), QStringLiteral("Wpisz temat pytania.")},
  };
  for (const TCase& Case : Cases) {
    TAppQuestionRequest Request = GoodRequest();
    Request.Subject = Case.Subject;
    const TAppQuestionSendResult Result =
        TAppQuestionUpdater::SendQuestion(Case.Server, Product, QStringLiteral("t"), Case.DatabaseId, Request);
    EXPECT_EQ(Result.Error, Case.Expected);
    EXPECT_TRUE(Result.ErrorCode.isEmpty());
  }
  // Reply content made only of whitespace is refused like an empty one.
  EXPECT_EQ(TAppQuestionUpdater::SendReply(FServer, Product, QStringLiteral("t"), DbId, 3, QStringLiteral(" \n"), 7,
                                           QStringLiteral("Jan"))
                .Error,
            QStringLiteral("Wpisz treść."));
  // A close refused for its upper-cased id still reports the question id it was asked about, 3.
  EXPECT_EQ(TAppQuestionUpdater::SendClose(FServer, Product, QStringLiteral("t"), DbId.toUpper(), 3).Id, 3);
  EXPECT_EQ(TAppQuestionUpdater::Download(FServer, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"),
                                         DbId.toUpper(), 0)
                .Error,
            QStringLiteral("Nieprawidłowy identyfikator bazy programu."));
  // None of the refusals above posted anything to the service.
  EXPECT_EQ(FService.RequestCount(), 0);

  // An unconfigured installation: the transport refuses, nothing goes out.
  TEnvOverride Key("VARENTA_SERVICE_PUBLIC_KEY", QByteArray());
  // TEnvOverride keeps the emptied key until it leaves scope at the end of the test, so this close
  // fails with the transport's own text.
  EXPECT_EQ(TAppQuestionUpdater::SendClose(FServer, Product, QStringLiteral("t"), DbId, 3).Error,
            TServiceHttp::NotConfiguredText());
  EXPECT_EQ(FService.RequestCount(), 0);
}

TEST_F(TAppQuestionUpdateTest, ErrorCodesOfTheService) {
  // Next is local time; the refusal carries it as a UTC ISO string and the message shows it
  // through TAppDateText::DateTimeText, so the round trip must give back the same local moment.
  const QDateTime Next(QDate(2026, 5, 20), QTime(9, 30));
  const QJsonObject Limit{{QStringLiteral("max"), 3}, {QStringLiteral("days"), 30}, {QStringLiteral("used"), 3},
                          {QStringLiteral("nextAt"), Next.toUTC().toString(Qt::ISODate)}};
  struct TCase {
    QString Code;
    QString Error;
    QJsonObject Limit;
    QString Expected;
  };
  // Codes are matched exactly: lowercase "question_closed" is unknown, so its server text is shown
  // as it is, or, with no text, a generic message naming HTTP status 409. NOT_FOUND ignores the
  // "x" text. QUESTION_INVALID appends the server text only when it is not blank, trimmed.
  // QUESTION_LIMIT without a limit object falls back to 5 questions in 7 days.
  const QList<TCase> Cases = {
      {QStringLiteral("NOT_FOUND"), QStringLiteral("x"), {},
       QStringLiteral("Serwer QEL nie obsługuje jeszcze pytań do QEL - wymaga aktualizacji serwera.")},
      {QStringLiteral("QUESTIONS_UNAVAILABLE"), QString(), {},
       QStringLiteral("Pytania do QEL są chwilowo niedostępne na serwerze - spróbuj później.")},
      {QStringLiteral("QUESTION_INVALID"), QStringLiteral("  "), {},
       QStringLiteral("Serwer QEL odrzucił dane pytania - sprawdź temat, obszar i treść.")},
      {QStringLiteral("QUESTION_INVALID"), QStringLiteral(" Za długi temat "), {},
       QStringLiteral("Serwer QEL odrzucił dane pytania: Za długi temat")},
      {QStringLiteral("QUESTION_LIMIT"), QString(), Limit,
       QStringLiteral("Wykorzystano limit 3 pytań w ciągu 30 dni. Kolejne pytanie można zadać od ") +
           TAppDateText::DateTimeText(Next) + QLatin1Char('.')},
      {QStringLiteral("QUESTION_LIMIT"), QString(), {}, QStringLiteral("Wykorzystano limit 5 pytań w ciągu 7 dni.")},
      {QStringLiteral("QUESTION_NOT_FOUND"), QString(), {},
       QStringLiteral("Tego pytania nie ma już na serwerze QEL (zostało usunięte).")},
      {QStringLiteral("QUESTION_CLOSED"), QString(), {}, QStringLiteral("Pytanie jest zamknięte - zadaj nowe pytanie.")},
      {QStringLiteral("QUESTION_WAIT"), QString(), {},
       QStringLiteral("Poczekaj na odpowiedź QEL - przed odpowiedzią można dopisać tylko jeden wpis.")},
      {QStringLiteral("question_closed"), QStringLiteral("Zamknięte."), {}, QStringLiteral("Zamknięte.")},
      {QStringLiteral("question_closed"), QString(), {}, QStringLiteral("Serwer QEL odrzucił żądanie (kod HTTP 409).")},
  };
  for (const TCase& Case : Cases) {
    const TAppQuestionSendResult Result = Close({409, TTestServiceServer::Refusal(Case.Code, Case.Error, Case.Limit), 0});
    EXPECT_EQ(Result.Error, Case.Expected) << Case.Code.toStdString();
    // ErrorCode keeps the code exactly as the service sent it, recognised or not.
    EXPECT_EQ(Result.ErrorCode, Case.Code);
  }
  // A blank body and a non-JSON body get different messages, both naming the status.
  EXPECT_EQ(Close({502, " \n", 0}).Error, QStringLiteral("Pusta odpowiedź serwera QEL (kod HTTP 502)."));
  EXPECT_EQ(Close({502, "<html>", 0}).Error, QStringLiteral("Nieprawidłowa odpowiedź serwera QEL (kod HTTP 502)."));
  // The revision of a successful close reaches the result.
  EXPECT_EQ(Close({200, R"({"ok":true,"revision":9})", 0}).Revision, 9);

  // The limit of a refusal reaches the send result; an answer without a number is a failure.
  FService.SetHandler([&](const TTestServiceRequest&) {
    // Same limit as above, this time with status 429 and on a question send.
    return TTestServiceReply{429, TTestServiceServer::Refusal(QStringLiteral("QUESTION_LIMIT"), QString(), Limit), 0};
  });
  const TAppQuestionSendResult Limited =
      TAppQuestionUpdater::SendQuestion(FServer, Product, QStringLiteral("t"), DbId, GoodRequest());
  EXPECT_EQ(Limited.ErrorCode, QStringLiteral("QUESTION_LIMIT"));
  EXPECT_EQ(Limited.Limit.Max, 3);
  EXPECT_EQ(Limited.Limit.Days, 30);
  // NextAt comes back equal to the local Next.
  EXPECT_EQ(Limited.Limit.NextAt, Next);
  FService.SetHandler([](const TTestServiceRequest&) { return TTestServiceReply{200, R"({"ok":true})", 0}; });
  // An accepted question without a returned number counts as a failure.
  EXPECT_EQ(TAppQuestionUpdater::SendQuestion(FServer, Product, QStringLiteral("t"), DbId, GoodRequest()).Error,
            QStringLiteral("Serwer QEL nie zwrócił numeru pytania."));
  // An empty handler leaves the service's default behaviour, which numbers questions from 1000 up.
  FService.SetHandler({});
  const TAppQuestionSendResult Sent =
      TAppQuestionUpdater::SendQuestion(FServer, Product, QStringLiteral("t"), DbId, GoodRequest());
  EXPECT_GE(Sent.Id, 1000);

  // ClosedPort gives an address nothing listens on; the message has a fixed prefix followed by the
  // transport's text, and no error code.
  auto Closed = std::make_shared<TAppQuestionHttpServer>(
      QStringLiteral("http://127.0.0.1:%1/api/").arg(TTestServiceServer::ClosedPort()));
  const TAppQuestionSendResult Offline = TAppQuestionUpdater::SendClose(Closed, Product, QStringLiteral("t"), DbId, 1);
  EXPECT_TRUE(Offline.Error.startsWith(QStringLiteral("Brak połączenia z serwerem QEL: "))) << Offline.Error.toStdString();
  EXPECT_TRUE(Offline.ErrorCode.isEmpty());
}

TEST(AppQuestionPageTest, TextsOfPagesThreadsAndEntries) {
  QJsonObject Thread = WireThread(3, 4);
  // The page carries the database id upper-cased and the call passes the product lowercased, and
  // both are accepted. The number 1 in the questions array is skipped like the number in the
  // entries.
  const TAppQuestionPage Page = TAppQuestionUpdater::ReadPage(
      TTestServiceSigner::Token(PagePayload({Thread, 1}, {{QStringLiteral("databaseId"), DbId.toUpper()}})),
      TTestServiceSigner::PublicKey(), Product.toLower(), DbId, 0);
  ASSERT_EQ(Page.Threads.size(), 1);
  const TAppQuestionThread& Read = Page.Threads[0];
  EXPECT_EQ(Read.Subject, QStringLiteral("Korekta faktury"));
  EXPECT_EQ(Read.AuthorId, 7);
  EXPECT_EQ(Read.AuthorName, QStringLiteral("Jan"));
  EXPECT_EQ(Read.CreatedAt, QDateTime(QDate(2026, 4, 1), QTime(8, 0), QTimeZone::utc()).toLocalTime());
  // A thread without deleteAt has an invalid DeleteAt.
  EXPECT_FALSE(Read.DeleteAt.isValid());
  ASSERT_EQ(Read.Entries.size(), 1);
  EXPECT_EQ(Read.Entries[0].From, aqfClient);
  EXPECT_EQ(Read.Entries[0].Content, QStringLiteral(" Jak?\n"));
  // A page without retentionDays reads as -1, and one without a limit has a limit that is not
  // Known().
  EXPECT_EQ(Page.RetentionDays, -1);
  EXPECT_FALSE(Page.Limit.Known());

  // A deleted stub needs only its id and the flag; none of the other thread fields are checked.
  QJsonObject Deleted{{QStringLiteral("id"), 8}, {QStringLiteral("deleted"), true}};
  EXPECT_EQ(PageError(PagePayload({Deleted})), QStringLiteral("(no error)"));

  // With copies Thread and replaces one field. WithEntry replaces a field of the first entry and
  // keeps only that entry.
  const auto With = [&](const char* AField, const QJsonValue& AValue) {
    QJsonObject Changed = Thread;
    Changed.insert(QLatin1String(AField), AValue);
    return Changed;
  };
  const auto WithEntry = [&](const char* AField, const QJsonValue& AValue) {
    QJsonObject Entry = Thread.value(QStringLiteral("entries")).toArray().first().toObject();
    Entry.insert(QLatin1String(AField), AValue);
    return With("entries", QJsonArray{Entry});
  };
  struct TCase {
    QByteArray Payload;
    QString Expected;
  };
  // Page level: a non-object payload, a different database id or a missing since (treated as a
  // page for another request), a negative revision, a missing questions list. Thread level:
  // messages name thread 3. Entry level: messages name entry 30. An empty date yields the date
  // message ending in the empty text.
  const QList<TCase> Cases = {
      {"[1]", QStringLiteral("Nieprawidłowe dane pytań z serwera.")},
      {PagePayload({}, {{QStringLiteral("databaseId"), QStringLiteral("inna")}}),
       QStringLiteral("Pytania z serwera dotyczą innego zapytania - pominięto je.")},
      {PagePayload({}, {{QStringLiteral("since"), QJsonValue::Null}}),
       QStringLiteral("Pytania z serwera dotyczą innego zapytania - pominięto je.")},
      {PagePayload({}, {{QStringLiteral("revision"), -1}}), QStringLiteral("Nieprawidłowa rewizja pytań z serwera.")},
      {PagePayload({}, {{QStringLiteral("questions"), QJsonValue::Null}}),
       QStringLiteral("Dane z serwera nie zawierają listy pytań.")},
      {PagePayload({With("id", 0)}), QStringLiteral("Nieprawidłowy numer pytania z serwera.")},
      {PagePayload({With("subject", QStringLiteral("  "))}), QStringLiteral("Pytanie 3 z serwera nie ma tematu.")},
      {PagePayload({With("status", QStringLiteral("odpowiedziano"))}),
       QStringLiteral("Nieznany stan pytania 3 z serwera: odpowiedziano.")},
      {PagePayload({With("createdAt", QStringLiteral(""))}),
       QStringLiteral("Nieprawidłowa data w danych pytań z serwera: .")},
      {PagePayload({With("lastEntryAt", QStringLiteral("wczoraj"))}),
       QStringLiteral("Nieprawidłowa data w danych pytań z serwera: wczoraj.")},
      {PagePayload({With("lastFrom", QStringLiteral("klient"))}),
       QStringLiteral("Nieznany autor ostatniego wpisu pytania 3 z serwera.")},
      {PagePayload({With("deleteAt", QStringLiteral("x"))}), QStringLiteral("Nieprawidłowa data w danych pytań z serwera: x.")},
      {PagePayload({WithEntry("id", -2)}), QStringLiteral("Nieprawidłowy numer wpisu pytania 3 z serwera.")},
      {PagePayload({WithEntry("from", QStringLiteral("ktoś"))}), QStringLiteral("Nieznany autor wpisu 30 pytania 3 z serwera.")},
      {PagePayload({WithEntry("createdAt", QStringLiteral(""))}),
       QStringLiteral("Nieprawidłowa data w danych pytań z serwera: .")},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(PageError(Case.Payload), Case.Expected) << Case.Payload.constData();
  try {
    // "abc.def" is not signed by the test key, so the signature check fails before any content is
    // read.
    TAppQuestionUpdater::ReadPage(QStringLiteral("abc.def"), TTestServiceSigner::PublicKey(), Product, DbId, 0);
    ADD_FAILURE();
  } catch (const EAppQuestionError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Pytania z serwera mają nieprawidłowy podpis - pominięto je."));
  }
  // A limit stating only max keeps the default of 7 days; a stated retentionDays is read as given.
  const TAppQuestionPage Stated = TAppQuestionUpdater::ReadPage(
      TTestServiceSigner::Token(PagePayload({}, {{QStringLiteral("retentionDays"), 30},
                                                 {QStringLiteral("limit"), QJsonObject{{QStringLiteral("max"), 2}}}})),
      TTestServiceSigner::PublicKey(), Product, DbId, 0);
  EXPECT_EQ(Stated.RetentionDays, 30);
  EXPECT_EQ(Stated.Limit.Max, 2);
  EXPECT_EQ(Stated.Limit.Days, 7);
}

TEST_F(TAppQuestionUpdateTest, PagedDownload) {
  // One thread per page, so the two threads come in two pages and the result keeps the last page's
  // revision, 3.
  FService.SetPageSize(1);
  FService.AddQuestion(WireThread(1, 2));
  FService.AddQuestion(WireThread(2, 3));
  // Gives every page 30 retention days and the stated limit.
  FService.SetQuestionPages(30, QJsonObject{{QStringLiteral("max"), 4}, {QStringLiteral("used"), 1}});
  const TAppQuestionDownload Result = Download();
  EXPECT_TRUE(Result.Error.isEmpty()) << Result.Error.toStdString();
  ASSERT_EQ(Result.Threads.size(), 2);
  EXPECT_EQ(Result.Revision, 3);
  EXPECT_EQ(Result.RetentionDays, 30);
  EXPECT_EQ(Result.Limit.Max, 4);

  // Pages with the days once and a limit of "max" 0 later keep what an earlier page stated.
  int Calls = 0;
  // Every page answers with revision since + 1 and claims more; the client asks for the next page
  // after the revision it just got.
  FService.SetHandler([&](const TTestServiceRequest& ARequest) {
    ++Calls;
    const qint64 Since = QJsonDocument::fromJson(ARequest.Body).object().value(QStringLiteral("since")).toInteger();
    QJsonObject Extra{{QStringLiteral("since"), Since}, {QStringLiteral("revision"), Since + 1},
                      {QStringLiteral("more"), true}};
    // Only the first page states retention and max 3; later pages state max 0 and no retention.
    if (Since == 0) {
      Extra.insert(QStringLiteral("retentionDays"), 30);
      Extra.insert(QStringLiteral("limit"), QJsonObject{{QStringLiteral("max"), 3}});
    } else {
      Extra.insert(QStringLiteral("limit"), QJsonObject{{QStringLiteral("max"), 0}});
    }
    QJsonObject Answer{{QStringLiteral("ok"), true},
                       {QStringLiteral("questions"), TTestServiceSigner::Token(PagePayload({WireThread(int(Since) + 1, Since + 1)}, Extra))}};
    return TTestServiceReply{200, QJsonDocument(Answer).toJson(QJsonDocument::Compact), 0};
  });
  const TAppQuestionDownload Capped = Download();
  // Although every page claims more, the download stops after 50 pages; the last page was asked
  // for since 49 and so reports revision 50.
  EXPECT_EQ(Calls, 50);
  EXPECT_EQ(Capped.Threads.size(), 50);
  EXPECT_EQ(Capped.Revision, 50);
  EXPECT_EQ(Capped.RetentionDays, 30);
  // The later max 0 does not overwrite the 3 from the first page, and their missing retention
  // leaves 30 in place.
  EXPECT_EQ(Capped.Limit.Max, 3);

  // A failure on a later page discards everything read before it.
  FService.SetHandler([&](const TTestServiceRequest& ARequest) {
    const qint64 Since = QJsonDocument::fromJson(ARequest.Body).object().value(QStringLiteral("since")).toInteger();
    // Every page after the first has an empty questions string, which fails the download on the
    // second request.
    if (Since > 0) return TTestServiceReply{200, R"({"ok":true,"questions":""})", 0};
    QJsonObject Answer{{QStringLiteral("ok"), true},
                       {QStringLiteral("questions"),
                        TTestServiceSigner::Token(PagePayload({WireThread(1, 1)}, {{QStringLiteral("revision"), 1},
                                                                                   {QStringLiteral("more"), true},
                                                                                   {QStringLiteral("retentionDays"), 9}}))}};
    return TTestServiceReply{200, QJsonDocument(Answer).toJson(QJsonDocument::Compact), 0};
  });
  const TAppQuestionDownload Failed = Download();
  EXPECT_EQ(Failed.Error, QStringLiteral("Serwer QEL nie zwrócił pytań."));
  // The first page's thread, revision 1 and retention 9 are all dropped: the result looks as if
  // nothing had been read.
  EXPECT_TRUE(Failed.Threads.isEmpty());
  EXPECT_EQ(Failed.Revision, 0);
  EXPECT_EQ(Failed.RetentionDays, -1);
}

TEST_F(TAppQuestionUpdateTest, SavesDownloadsIntoTheStore) {
  TTestFolder Folder;
  // A fresh test database in its own folder; CreateSchema must run before the repository is used.
  const std::unique_ptr<TDbConnection> Db = OpenTestDatabase(Folder.File(QStringLiteral("q.db")), true);
  TAppQuestionRepository Store(Db.get(), Product);
  Store.CreateSchema();
  FService.AddQuestion(WireThread(1, 7));
  FService.SetQuestionPages(30, {});
  // The download asks with the store's own database id and revision, so its result fits the store.
  const TAppQuestionDownload Got = TAppQuestionUpdater::Download(FServer, TTestServiceSigner::PublicKey(), Product,
                                                                 QStringLiteral("t"), Store.DatabaseId(), Store.Revision());
  const TAppQuestionUpdateResult Saved = TAppQuestionUpdater::SaveDownload(Store, Got);
  // The summary counts new, changed and deleted threads; one thread arrived, taking the store to
  // revision 7 with retention 30.
  EXPECT_EQ(Saved.Summary(), QStringLiteral("Pytania do QEL z serwera: nowych 1, zmienionych 0, usuniętych 0."));
  EXPECT_EQ(Store.Revision(), 7);
  EXPECT_EQ(Store.RetentionDays(), 30);

  // Started before another download stored a newer revision: only the check time is written.
  TAppQuestionDownload Late;
  // Since 5 is older than the stored revision 7, so SaveDownload keeps the threads out and writes
  // only the check time.
  Late.Since = 5;
  Late.Revision = 9;
  Late.Threads = {TAppQuestionUpdater::ReadThread(WireThread(2, 9))};
  // Clearing sprawdzono makes LastCheck's validity prove that this call wrote it.
  Db->ExecSQL(QStringLiteral("UPDATE pytanie_stan SET sprawdzono = NULL"));
  EXPECT_FALSE(TAppQuestionUpdater::SaveDownload(Store, Late).Applied.Changed());
  EXPECT_EQ(Store.Count(), 1);
  EXPECT_TRUE(Store.LastCheck().isValid());

  TAppQuestionDownload Failed;
  Failed.Error = QStringLiteral("Awaria");
  // A failed download's summary carries its error text in place of the counts.
  EXPECT_EQ(TAppQuestionUpdater::SaveDownload(Store, Failed).Summary(), QStringLiteral("Pytania do QEL z serwera: Awaria"));

  // Since now equals the stored 7, so the threads are applied; the empty subject fails the save
  // and the revision stays 7.
  Late.Since = 7;
  Late.Threads[0].Subject = QString();
  const TAppQuestionUpdateResult Broken = TAppQuestionUpdater::SaveDownload(Store, Late);
  EXPECT_EQ(Broken.Error, QStringLiteral("Nie zapisano pytań w bazie: Pytanie 2 z serwera nie ma tematu."));
  EXPECT_EQ(Store.Revision(), 7);
}

TEST_F(TAppQuestionUpdateTest, BackgroundWorkReportsOnTheMainThreadUnlessCancelled) {
  FService.AddQuestion(WireThread(1, 2));
  TAppQuestionDownload Got;
  TAppQuestionSendResult Sent;
  bool OnMain = false;
  {
    QEventLoop Loop;
    // The 10-second timer ends the loop if the callback never comes, so the test cannot hang.
    QTimer::singleShot(10000, &Loop, &QEventLoop::quit);
    TAppQuestionUpdater::StartDownload(FServer, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), DbId, 0,
                                       TAppQuestionUpdater::NewCancel(), [&](const TAppQuestionDownload& AResult) {
                                         Got = AResult;
                                         // Records whether the result was delivered on the
                                         // application's main thread.
                                         OnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
                                         Loop.quit();
                                       });
    Loop.exec();
  }
  EXPECT_TRUE(OnMain);
  EXPECT_EQ(Got.Threads.size(), 1);
  {
    QEventLoop Loop;
    QTimer::singleShot(10000, &Loop, &QEventLoop::quit);
    // An exception thrown by the send function becomes the result, keeping both its message and
    // its code.
    TAppQuestionUpdater::StartSend([]() -> TAppQuestionSendResult { throw EAppQuestionError(QStringLiteral("Błąd"), QStringLiteral("X")); },
                                   TAppQuestionUpdater::NewCancel(), [&](const TAppQuestionSendResult& AResult) {
                                     Sent = AResult;
                                     Loop.quit();
                                   });
    Loop.exec();
  }
  EXPECT_EQ(Sent.Error, QStringLiteral("Błąd"));
  EXPECT_EQ(Sent.ErrorCode, QStringLiteral("X"));
  // An empty send function yields a succeeded result.
  EXPECT_TRUE(TAppQuestionUpdater::RunSend({}).Succeeded());

  // One cancel shared by a send and a download.
  const IAppMessageCancelPtr Cancel = TAppQuestionUpdater::NewCancel();
  bool Ran = false;
  const auto Server = FServer;
  TAppQuestionUpdater::StartSend([Server] { return TAppQuestionUpdater::SendClose(Server, Product, QStringLiteral("t"), DbId, 1); },
                                 Cancel, [&](const TAppQuestionSendResult&) { Ran = true; });
  TAppQuestionUpdater::StartDownload(FServer, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), DbId, 0,
                                     Cancel, [&](const TAppQuestionDownload&) { Ran = true; });
  // Cancel right after starting, then let the pool finish and deliver all posted events; neither
  // callback may run.
  Cancel->Cancel();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Ran);
  EXPECT_EQ(FService.RequestCount(), 3); // the cancelled close still reached the service
}

TEST(AppQuestionSettingsTest, Operations) {
  TAppQuestionSettings Settings;
  Settings.Messages.Product = QStringLiteral(" qel_varenta\t");
  Settings.Messages.UserId = 12;
  Settings.Messages.AccessToken = [] { return QStringLiteral(" abc\n"); };
  // The product key is trimmed and upper-cased.
  EXPECT_EQ(Settings.ProductKey(), QStringLiteral("QEL_VARENTA"));
  // The token from the AccessToken function is trimmed.
  EXPECT_EQ(Settings.Token(), QStringLiteral("abc"));
  // Without a UserName the author name is built from UserId 12.
  EXPECT_EQ(Settings.AuthorName(), QStringLiteral("Użytkownik 12"));
  Settings.UserName = QStringLiteral("  Anna\tNowak ");
  // A set UserName has its inner whitespace collapsed and ends trimmed.
  EXPECT_EQ(Settings.AuthorName(), QStringLiteral("Anna Nowak"));
  EXPECT_EQ(Settings.AreaList().size(), 13);
  // With no Connection function there is no database.
  EXPECT_EQ(Settings.Database(), nullptr);
  TEnvOverride Address("VARENTA_SERVICE_ADDRESS", QByteArray());
  // With the address variable emptied, QuestionServer and FaqServerOrDefault both use the built-in
  // base address.
  const auto Http = std::dynamic_pointer_cast<TAppQuestionHttpServer>(Settings.QuestionServer());
  ASSERT_TRUE(Http);
  EXPECT_EQ(Http->BaseUrl(), QStringLiteral("https://uslugi.varenta.invalid/api/"));
  const auto Faq = std::dynamic_pointer_cast<TAppFaqHttpServer>(Settings.FaqServerOrDefault());
  ASSERT_TRUE(Faq);
  EXPECT_EQ(Faq->BaseUrl(), QStringLiteral("https://uslugi.varenta.invalid/api/"));

  TTestFolder Folder;
  const std::unique_ptr<TDbConnection> Db = OpenTestDatabase(Folder.File(QStringLiteral("s.db")), true);
  Settings.Messages.Connection = [&] { return Db.get(); };
  EXPECT_EQ(Settings.Database(), Db.get());
  // Technical names the database kind of the connection and the OS text.
  const TAppQuestionTechnical Technical = Settings.Technical();
  EXPECT_EQ(Technical.Database, QStringLiteral("SQLite"));
  EXPECT_FALSE(Technical.Os.isEmpty());
  // AppVersion is trimmed before it goes into Technical.
  Settings.AppVersion = QStringLiteral(" 2026.11 ");
  EXPECT_EQ(Settings.Technical().AppVersion, QStringLiteral("2026.11"));
}
