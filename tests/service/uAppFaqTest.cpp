/*
 * Tests the FAQ side of the message service. It covers building the request body, reading the HTTP
 * envelope, checking a signed page's kind and entries, extracting words, and sorting categories in
 * Polish order. It also covers the SQLite repository that applies, lists, suggests and saves
 * downloads. Server tests use TTestServiceServer, which serves entries over HTTP and records each
 * request; pages are signed by TTestServiceSigner and checked with its public key.
 * TAppFaqStoreTest gives each store test a fresh database in its own folder. The last test runs a
 * download on the thread pool and checks where and whether its callback runs.
 */
#include "service/uAppFaq.h"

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
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString Product = QStringLiteral("QEL_VARENTA");
const QString NotSupported =
    QStringLiteral("Serwer QEL nie obsługuje jeszcze pytań i odpowiedzi - wymaga aktualizacji serwera.");

// Builds the JSON that a signed page carries. Passing QJsonValue::Undefined leaves "kind" out
// entirely, to test a page that lacks it.
QByteArray FaqPayload(const QJsonValue& AKind, const QJsonArray& AEntries = {}) {
  QJsonObject Data;
  Data.insert(QStringLiteral("product"), Product);
  Data.insert(QStringLiteral("since"), 0);
  if (!AKind.isUndefined()) Data.insert(QStringLiteral("kind"), AKind);
  Data.insert(QStringLiteral("revision"), 2);
  Data.insert(QStringLiteral("messages"), AEntries);
  return QJsonDocument(Data).toJson(QJsonDocument::Compact);
}

// Returns the message ReadPage throws for APayload once signed by the test signer. "(no error)"
// means the page was read.
QString PageError(const QByteArray& APayload) {
  return ErrorOf([&] {
    TAppFaqUpdater::ReadPage(TTestServiceSigner::Token(APayload), TTestServiceSigner::PublicKey(), Product, 0);
  });
}

// Revision equals the id, so every entry carries a distinct revision, and all entries share one
// default publication time.
TAppMessage Entry(int32_t AId, const QString& ACategory, const QString& AQuestion, const QString& AAnswer,
                  const QDateTime& APublished = QDateTime(QDate(2026, 2, 1), QTime(9, 0))) {
  TAppMessage Result;
  Result.Id = AId;
  Result.Revision = AId;
  Result.Category = ACategory;
  Result.Title = AQuestion;
  Result.Content = AAnswer;
  Result.PublishedAt = APublished;
  return Result;
}

QList<int32_t> Ids(const TAppMessages& AEntries) {
  QList<int32_t> Result;
  for (const TAppMessage& E : AEntries) Result.append(E.Id);
  return Result;
}

// Members are destroyed in reverse order, so FRepo, which holds FDb's raw pointer, goes before the
// connection it uses.
class TAppFaqStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    FDb = OpenTestDatabase(FFolder.File(QStringLiteral("faq.db")), true);
    FRepo = std::make_unique<TAppFaqRepository>(FDb.get(), QStringLiteral("qel_varenta"));
    FRepo->CreateSchema();
  }
  TTestFolder FFolder;
  std::unique_ptr<TDbConnection> FDb;
  std::unique_ptr<TAppFaqRepository> FRepo;
};

} // namespace

TEST(AppFaqServerTest, RequestCarriesTheKindFourth) {
  EXPECT_EQ(TAppFaqHttpServer::RequestBody(Product, QString::fromUtf8("tą"), 7),
            QByteArray(R"({"product":"QEL_VARENTA","token":"t\u0105","since":7,"kind":"faq"})"));
  TTestServiceInstallation Installation;
  TTestServiceServer Service;
  QJsonObject Wire = WireMessage(1, 4, QStringLiteral("Jak wystawić korektę?"));
  // An entry without an "important" field is still accepted.
  Wire.remove(QStringLiteral("important"));
  Service.AddFaq(Wire);
  // An ordinary message served alongside the FAQ entry is not returned by the FAQ download, which
  // yields one entry.
  Service.AddMessage(WireMessage(2, 4));
  const auto Server = std::make_shared<TAppFaqHttpServer>(Service.BaseUrl());
  const TAppMessageDownload Result =
      TAppFaqUpdater::Download(Server, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), 0);
  EXPECT_TRUE(Result.Error.isEmpty()) << Result.Error.toStdString();
  ASSERT_EQ(Result.Messages.size(), 1);
  EXPECT_EQ(Result.Messages[0].Title, QStringLiteral("Jak wystawić korektę?"));
  // The download's revision is 4, the revision of the entry served.
  EXPECT_EQ(Result.Revision, 4);
  ASSERT_EQ(Service.RequestCount(), 1);
  EXPECT_EQ(Service.Requests()[0].Path, QStringLiteral("/api/messages"));
  EXPECT_EQ(Service.Requests()[0].Body, TAppFaqHttpServer::RequestBody(Product, QStringLiteral("t"), 0));
}

TEST(AppFaqServerTest, EnvelopeOfTheFaq) {
  // A 404 with NOT_FOUND means the server does not support FAQ. A 200 without "messages", a 500
  // with a body that is not JSON, and a 403 with ok false each give their own message. On success
  // the "messages" string is returned as it stands.
  EXPECT_EQ(ErrorOf([] { TAppFaqHttpServer::ParseResponse(404, R"({"ok":false,"code":"NOT_FOUND"})"); }), NotSupported);
  EXPECT_EQ(ErrorOf([] { TAppFaqHttpServer::ParseResponse(200, R"({"ok":true})"); }),
            QStringLiteral("Serwer QEL nie zwrócił pytań i odpowiedzi."));
  EXPECT_EQ(ErrorOf([] { TAppFaqHttpServer::ParseResponse(500, "x"); }),
            QStringLiteral("Nieprawidłowa odpowiedź serwera QEL (kod HTTP 500)."));
  EXPECT_EQ(ErrorOf([] { TAppFaqHttpServer::ParseResponse(403, R"({"ok":false})"); }),
            QStringLiteral("Serwer QEL odrzucił żądanie (kod HTTP 403)."));
  EXPECT_EQ(TAppFaqHttpServer::ParseResponse(200, R"({"ok":true,"messages":"abc"})"), QStringLiteral("abc"));
}

TEST(AppFaqServerTest, NoServerRequestsNothing) {
  // With no server, nothing is requested, the error is set, and Revision stays at the 3 passed in.
  const TAppMessageDownload Result =
      TAppFaqUpdater::Download(nullptr, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), 3);
  EXPECT_EQ(Result.Error, QStringLiteral("Brak serwera QEL do pobierania pytań i odpowiedzi."));
  EXPECT_EQ(Result.Revision, 3);
}

TEST(AppFaqServerTest, ReadPageChecksTheKind) {
  // A missing or empty kind counts as a server without FAQ support. "messages" is rejected as the
  // wrong kind. Upper-case "FAQ" is accepted, so the kind is compared without regard to case.
  EXPECT_EQ(PageError(FaqPayload(QJsonValue::Undefined)), NotSupported);
  EXPECT_EQ(PageError(FaqPayload(QStringLiteral(""))), NotSupported);
  EXPECT_EQ(PageError(FaqPayload(QStringLiteral("messages"))),
            QStringLiteral("Dane z serwera nie są pytaniami i odpowiedziami - pominięto je."));
  EXPECT_EQ(PageError(FaqPayload(QStringLiteral("FAQ"))), QStringLiteral("(no error)"));
  QJsonObject Blank = WireMessage(5, 1);
  Blank.insert(QStringLiteral("title"), QStringLiteral("  "));
  // A title of blanks only is rejected, and the message names entry 5.
  EXPECT_EQ(PageError(FaqPayload(QStringLiteral("faq"), {Blank})), QStringLiteral("Wpis 5 z serwera nie ma pytania."));
  QJsonObject BadDate = WireMessage(6, 1);
  BadDate.insert(QStringLiteral("publishedAt"), QStringLiteral("x"));
  EXPECT_EQ(PageError(FaqPayload(QStringLiteral("faq"), {BadDate})),
            QStringLiteral("Nieprawidłowa data w pytaniach i odpowiedziach z serwera: x."));
  // A JSON array instead of an object is rejected as invalid page data.
  EXPECT_EQ(PageError("[]"), QStringLiteral("Nieprawidłowe dane pytań i odpowiedzi z serwera."));
  QJsonObject Important = WireMessage(7, 1);
  Important.insert(QStringLiteral("important"), true);
  const TAppMessagePage Page = TAppFaqUpdater::ReadPage(
      TTestServiceSigner::Token(FaqPayload(QStringLiteral("faq"), {Important})), TTestServiceSigner::PublicKey(), Product, 0);
  ASSERT_EQ(Page.Messages.size(), 1);
  // The important flag is dropped from FAQ entries.
  EXPECT_FALSE(Page.Messages[0].Important);
}

TEST(AppFaqWordsTest, SuggestWords) {
  // Question words and short common words are dropped and the rest are reduced to stems.
  // Punctuation around words is removed, and a repeated word appears once ("kodu" twice gives one
  // stem).
  EXPECT_EQ(TAppFaqRepository::SuggestWords(QStringLiteral("Jak wystawić korektę faktury?")),
            (QStringList{QStringLiteral("wystaw"), QStringLiteral("korek"), QStringLiteral("faktu")}));
  EXPECT_TRUE(TAppFaqRepository::SuggestWords(QStringLiteral("Jak czy się to na? „nie”")).isEmpty());
  QStringList Long;
  for (int I = 0; I < 20; ++I) Long << QStringLiteral("slowo") + QChar(u'a' + I) + QStringLiteral("xyz");
  // 20 distinct long words give only 12 stems, which is the cap.
  EXPECT_EQ(TAppFaqRepository::SuggestWords(Long.join(QLatin1Char(' '))).size(), 12);
  EXPECT_EQ(TAppFaqRepository::SuggestWords(QStringLiteral("(kod) kodu, kodu")),
            (QStringList{QStringLiteral("kod"), QStringLiteral("kodu")}));
}

TEST(AppFaqWordsTest, SortByCategoryInPolishOrder) {
  TAppMessages Entries = {Entry(3, QStringLiteral("Łódź"), QStringLiteral("b"), QString()),
                          Entry(1, QStringLiteral("lublin"), QStringLiteral("a"), QString()),
                          Entry(2, QStringLiteral("Lublin"), QStringLiteral("A"), QString()),
                          Entry(4, QStringLiteral("Magazyn"), QStringLiteral("a"), QString())};
  TAppFaqRepository::SortByCategory(Entries);
  // Ł sorts after L and before M, which plain code-point order would not give, since Ł comes after
  // M there.
  EXPECT_EQ(Ids(Entries), (QList<int32_t>{1, 2, 3, 4}));
}

TEST_F(TAppFaqStoreTest, AppliesAndCutsQuestions) {
  const TAppMessageApplyResult Result =
      FRepo->Apply({Entry(1, QStringLiteral(" Faktury "), QString(250, QChar(u'q')), QStringLiteral("Odpowiedź"))}, 5);
  EXPECT_EQ(Result.Added, 1);
  TAppMessage Found;
  ASSERT_TRUE(FRepo->Find(1, Found));
  EXPECT_EQ(Found.Title, QString(200, QChar(u'q')));
  EXPECT_EQ(Found.Category, QStringLiteral("Faktury"));
  EXPECT_EQ(Found.Content, QStringLiteral("Odpowiedź"));
  EXPECT_EQ(FRepo->Revision(), 5);
  // A blank question makes the whole Apply throw, and the revision stays at 5, so nothing from the
  // failed batch is kept.
  EXPECT_THROW(FRepo->Apply({Entry(2, QString(), QStringLiteral("   "), QString())}, 6), EAppMessageError);
  EXPECT_EQ(FRepo->Revision(), 5);
  TAppMessage Gone;
  Gone.Id = 1;
  Gone.Withdrawn = true;
  // The same withdrawn entry given twice counts as one removal.
  EXPECT_EQ(FRepo->Apply({Gone, Gone}, 7).Removed, 1);
  EXPECT_EQ(FRepo->Count(), 0);
  EXPECT_FALSE(FRepo->Find(1, Found));
}

TEST_F(TAppFaqStoreTest, ListsAndSuggests) {
  const QDateTime Old(QDate(2026, 1, 1), QTime(9, 0));
  const QDateTime New(QDate(2026, 3, 1), QTime(9, 0));
  FRepo->Apply({Entry(1, QStringLiteral("Magazyn"), QStringLiteral("Inwentaryzacja"), QStringLiteral("Korekta stanu magazynu"), New),
                Entry(2, QStringLiteral("Faktury"), QStringLiteral("Korekta faktury"), QStringLiteral("Wystawiasz korektę"), Old),
                Entry(3, QStringLiteral("faktury"), QStringLiteral("Faktura zaliczkowa"), QStringLiteral("Zaliczka"), New),
                Entry(4, QStringLiteral("Faktury"), QStringLiteral("Duplikat"), QStringLiteral("Korekta i faktura"), New)},
               1);
  // With no filter, the listing groups by category, ignoring case, with Faktury before Magazyn.
  // Within the group, 4 and 3, published later, come before 2.
  EXPECT_EQ(Ids(FRepo->List(QString())), (QList<int32_t>{4, 3, 2, 1}));
  // Every word must occur, in any case, as part of the question or answer: 2 has both in its
  // question, 4 in its answer. 1 lacks a faktur word and 3 lacks a korekt word.
  EXPECT_EQ(Ids(FRepo->List(QStringLiteral("KOREKT faktur"))), (QList<int32_t>{4, 2}));

  // 2 and 4 hold both stems; 2 holds them in its question too.
  EXPECT_EQ(Ids(FRepo->Suggest(QStringLiteral("Korekta faktury"), 5)), (QList<int32_t>{2, 4, 3, 1}));
  EXPECT_EQ(Ids(FRepo->Suggest(QStringLiteral("Korekta faktury"), 1)), (QList<int32_t>{2}));
  const int64_t Before = FDb->StatementCount();
  EXPECT_TRUE(FRepo->Suggest(QStringLiteral("jak czy to"), 5).isEmpty());
  EXPECT_TRUE(FRepo->Suggest(QStringLiteral("Korekta"), 0).isEmpty());
  // Text made only of dropped words, or a limit of 0, returns empty without running any statement.
  EXPECT_EQ(FDb->StatementCount(), Before);
}

TEST_F(TAppFaqStoreTest, SavesDownloads) {
  // Applying no entries still moves the stored revision to 5.
  FRepo->Apply({}, 5);
  TAppMessageDownload Late;
  Late.Since = 3;
  Late.Revision = 9;
  Late.Messages = {Entry(1, QString(), QStringLiteral("Pytanie"), QString())};
  // The download's Since of 3 does not match the stored revision of 5, so nothing is applied, the
  // counts are 0, and the revision stays.
  const TAppMessageUpdateResult Checked = TAppFaqUpdater::SaveDownload(*FRepo, Late);
  EXPECT_EQ(TAppFaqUpdater::Summary(Checked),
            QStringLiteral("Pytania i odpowiedzi z serwera QEL: nowych 0, zmienionych 0, wycofanych 0."));
  EXPECT_EQ(FRepo->Count(), 0);
  EXPECT_EQ(FRepo->Revision(), 5);

  Late.Since = 5;
  // With Since equal to the stored revision, the download is applied.
  EXPECT_EQ(TAppFaqUpdater::SaveDownload(*FRepo, Late).Applied.Added, 1);

  FDb->ExecSQL(QStringLiteral("DROP TABLE pytanie_odpowiedz_stan"));
  const TAppMessageUpdateResult Broken = TAppFaqUpdater::SaveDownload(*FRepo, Late);
  // Dropping the state table makes the save fail. The database error is reported behind a fixed
  // prefix instead of being thrown.
  EXPECT_TRUE(Broken.Error.startsWith(QStringLiteral("Nie zapisano pytań i odpowiedzi w bazie: "))) << Broken.Error.toStdString();
  EXPECT_TRUE(TAppFaqUpdater::Summary(Broken).startsWith(QStringLiteral("Pytania i odpowiedzi z serwera QEL: Nie zapisano")));
}

TEST_F(TAppFaqStoreTest, BackgroundDownloadReportsOnTheMainThreadUnlessCancelled) {
  TTestServiceInstallation Installation;
  TTestServiceServer Service;
  Service.AddFaq(WireMessage(1, 2, QStringLiteral("Jak wystawić korektę?")));
  Service.AddFaq(WireMessage(2, 3, QStringLiteral("Jak zrobić kopię bazy?")));
  // A page size of 1 makes the two entries arrive in two requests, which the result merges.
  Service.SetPageSize(1);
  const auto Server = std::make_shared<TAppFaqHttpServer>(Service.BaseUrl());
  // The wait runs an event loop that quits after 10 seconds, so a callback that never arrives ends
  // the wait instead of hanging the test.
  const auto Wait = [](const std::function<void(QEventLoop&)>& AStart) {
    QEventLoop Loop;
    QTimer::singleShot(10000, &Loop, &QEventLoop::quit);
    AStart(Loop);
    Loop.exec();
  };

  TAppMessageDownload Got;
  bool OnMain = false;
  Wait([&](QEventLoop& ALoop) {
    TAppFaqUpdater::StartDownload(Server, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), FRepo->Revision(),
                                  TAppMessageUpdater::NewCancel(), [&](const TAppMessageDownload& AResult) {
                                    Got = AResult;
                                    // The callback must run on the application's main thread, not
                                    // on the worker that downloaded.
                                    OnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
                                    ALoop.quit();
                                  });
  });
  EXPECT_TRUE(OnMain);
  EXPECT_TRUE(Got.Error.isEmpty()) << Got.Error.toStdString();
  EXPECT_EQ(Ids(Got.Messages), (QList<int32_t>{1, 2}));
  EXPECT_EQ(Got.Revision, 3);
  EXPECT_EQ(Service.RequestCount(), 2);
  EXPECT_EQ(TAppFaqUpdater::SaveDownload(*FRepo, Got).Applied.Added, 2);
  EXPECT_EQ(FRepo->Revision(), 3);

  // Without a server the failure arrives as the result's error, and the store keeps its revision.
  Wait([&](QEventLoop& ALoop) {
    TAppFaqUpdater::StartDownload(nullptr, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), 3,
                                  TAppMessageUpdater::NewCancel(), [&](const TAppMessageDownload& AResult) {
                                    Got = AResult;
                                    ALoop.quit();
                                  });
  });
  EXPECT_EQ(Got.Error, QStringLiteral("Brak serwera QEL do pobierania pytań i odpowiedzi."));
  // Saving a result that carries an error reports an error and leaves the revision and entries as
  // they were.
  EXPECT_FALSE(TAppFaqUpdater::SaveDownload(*FRepo, Got).Error.isEmpty());
  EXPECT_EQ(FRepo->Revision(), 3);
  EXPECT_EQ(FRepo->Count(), 2);

  const IAppMessageCancelPtr Cancelled = TAppMessageUpdater::NewCancel();
  bool Ran = false;
  TAppFaqUpdater::StartDownload(Server, TTestServiceSigner::PublicKey(), Product, QStringLiteral("t"), 0, Cancelled,
                                [&](const TAppMessageDownload&) { Ran = true; });
  Cancelled->Cancel();
  // Waiting for the pool and then delivering posted events would run any callback queued by the
  // worker. Ran staying false shows that a cancelled download never reports.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Ran);
}
