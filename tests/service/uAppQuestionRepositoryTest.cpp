/*
 * Tests the storage of question threads in a local database through TAppQuestionRepository. Each
 * fixture test opens its own SQLite test database in a fresh folder, builds a repository for a
 * padded lower-case product code and creates the schema before any other call. The helpers build
 * entries and threads with fixed times, so tests can check both the repository's answers and the
 * raw rows it leaves behind. The cases cover schema statements and table constraints, constructor
 * checks, stored limit and retention state, transactional Apply merges, expiry, listing and unread
 * counts, the privacy flag and database-id handling.
 */
#include "service/uAppQuestionRepository.h"

#include "platform/uDbConnection.h"
#include "tests/support/uTestDatabase.h"
#include "tests/support/uTestFolders.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Shared timestamp for every entry and default thread; tests shift it with addDays to order
// threads by last entry.
const QDateTime Day1(QDate(2026, 4, 1), QTime(9, 0));

TAppQuestionEntry EntryOf(int32_t AId, TAppQuestionSender AFrom, const QString& AContent) {
  TAppQuestionEntry Entry;
  Entry.Id = AId;
  Entry.From = AFrom;
  Entry.Author = AFrom == aqfQel ? QStringLiteral("QEL") : QStringLiteral("Jan");
  Entry.CreatedAt = Day1;
  Entry.Content = AContent;
  return Entry;
}

// Builds an answered thread whose last entry is from aqfQel, with CreatedAt equal to LastEntryAt
// and a subject carrying the id, so it passes Apply's subject check.
TAppQuestionThread ThreadOf(int32_t AId, int64_t ARevision, int32_t AAuthor, const QDateTime& ALast,
                            const TAppQuestionEntries& AEntries = {}) {
  TAppQuestionThread Thread;
  Thread.Id = AId;
  Thread.Revision = ARevision;
  Thread.Subject = QStringLiteral("Pytanie %1").arg(AId);
  Thread.Area = QStringLiteral("Ogólne");
  Thread.Status = aqsAnswered;
  Thread.AuthorId = AAuthor;
  Thread.AuthorName = QStringLiteral("Jan");
  Thread.CreatedAt = ALast;
  Thread.LastEntryAt = ALast;
  Thread.LastFrom = aqfQel;
  Thread.Entries = AEntries;
  return Thread;
}

// Only Id and Deleted are set; Apply treats it as a removal request, and Removed counts it only
// when that id was stored (99 below gives 0).
TAppQuestionThread DeletedOf(int32_t AId) {
  TAppQuestionThread Thread;
  Thread.Id = AId;
  Thread.Deleted = true;
  return Thread;
}

QList<int32_t> Ids(const TAppQuestionThreads& AThreads) {
  QList<int32_t> Result;
  for (const TAppQuestionThread& T : AThreads) Result.append(T.Id);
  return Result;
}

// Returns a null QVariant on an empty result, so callers get 0 from toLongLong and an empty string
// from toString.
QVariant Scalar(TDbConnection& AConnection, const QString& ASql) {
  TDbQuery Query(AConnection, ASql);
  Query.Open();
  return Query.Eof() ? QVariant() : Query.FieldValue(0);
}

// Only Exception-derived errors are caught; the sentinel text makes an expected-message check fail
// with a readable value when nothing was thrown.
QString ErrorOf(const std::function<void()>& ACall) {
  try {
    ACall();
  } catch (const Exception& E) {
    return E.Message();
  }
  return QStringLiteral("(no error)");
}

class TAppQuestionRepositoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    FDb = OpenTestDatabase(FFolder.File(QStringLiteral("pytania.db")), true);
    // The product code is passed padded and lower-case; StateOfAFreshDatabase expects it stored
    // trimmed and upper-cased.
    FRepo = std::make_unique<TAppQuestionRepository>(FDb.get(), QStringLiteral(" qel_varenta "));
    FRepo->CreateSchema();
  }
  int64_t Rows(const QString& ATable) { return Scalar(*FDb, QStringLiteral("SELECT COUNT(*) FROM ") + ATable).toLongLong(); }

  // Members are destroyed in reverse order, so the repository, which holds the raw connection
  // pointer, goes before FDb, and the folder outlives the database file.
  TTestFolder FFolder;
  std::unique_ptr<TDbConnection> FDb;
  std::unique_ptr<TAppQuestionRepository> FRepo;
};

} // namespace

TEST(AppQuestionRepositorySchema, SqlServerStatements) {
  QFile Fixture(QStringLiteral(VARENTA_TEST_DATA_DIR "/question_schema_sqlserver.txt"));
  ASSERT_TRUE(Fixture.open(QIODevice::ReadOnly));
  // One expected statement per line; SkipEmptyParts drops blank lines and the trailing newline.
  const QStringList Expected = QString::fromUtf8(Fixture.readAll()).split(u'\n', Qt::SkipEmptyParts);
  // SchemaStatements only reads the provider name, so the connection is never opened.
  TDbConnection SqlServer;
  SqlServer.SetProviderName(QStringLiteral("SQL Server"));
  EXPECT_EQ(TAppQuestionRepository::SchemaStatements(SqlServer), Expected);
}

TEST(AppQuestionRepositorySchema, ConstructorChecks) {
  EXPECT_EQ(ErrorOf([] { TAppQuestionRepository(nullptr, QStringLiteral("X")); }),
            QStringLiteral("Pytania do QEL wymagają połączenia z bazą danych."));
  EXPECT_THROW(TAppQuestionRepository(nullptr, QStringLiteral("X")), EArgumentNilException);
  TDbConnection Other;
  Other.SetProviderName(QStringLiteral("SQL Server Compact"));
  EXPECT_THROW(TAppQuestionRepository(&Other, QStringLiteral("X")), EAppQuestionError);
  EXPECT_EQ(ErrorOf([&] { TAppQuestionRepository(&Other, QStringLiteral("X")); }),
            QStringLiteral("Pytania do QEL są obsługiwane w bazach SQL Server i SQLite (wybrano: SQL Server Compact)."));
  TDbConnection SQLite;
  // The lower-case provider name gets past the provider check, because the error raised is the one
  // for the blank product code; whitespace-only codes count as missing.
  SQLite.SetProviderName(QStringLiteral("sqlite"));
  EXPECT_THROW(TAppQuestionRepository(&SQLite, QStringLiteral(" \t")), EArgumentException);
  EXPECT_EQ(ErrorOf([&] { TAppQuestionRepository(&SQLite, QStringLiteral(" ")); }),
            QStringLiteral("Pytania do QEL wymagają kodu programu."));
}

TEST_F(TAppQuestionRepositoryTest, SchemaChecksAndTheFirstId) {
  // CreateSchema seeds a single id row, whose value must pass IsQuestionDatabaseId and be what
  // DatabaseId returns.
  const QString First = Scalar(*FDb, QStringLiteral("SELECT id_bazy FROM pytanie_baza")).toString();
  EXPECT_TRUE(IsQuestionDatabaseId(First));
  EXPECT_EQ(FRepo->DatabaseId(), First);
  // Raw insert that bypasses the repository to probe table constraints: %1 is the id, %2 the
  // status, %3 the last sender. The wire codes "answered" and "client" are rejected, while the
  // stored codes "nowe" and "klient" are accepted.
  const QString Insert = QStringLiteral(
      "INSERT INTO pytanie (produkt, id_pytania, rewizja, temat, obszar, status, utworzono, ostatni_wpis, ostatni_od, "
      "pobrano) VALUES ('P', %1, 1, 't', 'o', '%2', '2026-01-01 00:00:00', '2026-01-01 00:00:00', '%3', "
      "'2026-01-01 00:00:00')");
  EXPECT_ANY_THROW(FDb->ExecSQL(Insert.arg(1).arg(QStringLiteral("answered"), QStringLiteral("qel"))));
  EXPECT_ANY_THROW(FDb->ExecSQL(Insert.arg(2).arg(QStringLiteral("nowe"), QStringLiteral("client"))));
  EXPECT_NO_THROW(FDb->ExecSQL(Insert.arg(3).arg(QStringLiteral("nowe"), QStringLiteral("klient"))));
  // Thread 3 exists at this point; the only value that differs from the accepted stored codes is
  // the upper-case sender 'QEL'.
  EXPECT_ANY_THROW(FDb->ExecSQL(QStringLiteral("INSERT INTO pytanie_wpis (produkt, id_pytania, id_wpisu, od, tresc, "
                                               "utworzono) VALUES ('P', 3, 1, 'QEL', 'x', '2026-01-01 00:00:00')")));
}

TEST_F(TAppQuestionRepositoryTest, StateOfAFreshDatabase) {
  EXPECT_EQ(FRepo->Product(), QStringLiteral("QEL_VARENTA"));
  EXPECT_EQ(FRepo->Revision(), 0);
  EXPECT_FALSE(FRepo->LastCheck().isValid());
  // Max 0 means the limit is unknown; retention defaults to 90 days until an Apply supplies one.
  EXPECT_EQ(FRepo->Limit().Max, 0);
  EXPECT_EQ(FRepo->RetentionDays(), 90);
  // Saving a limit whose Max is 0 writes no pytanie_stan row at all.
  TAppQuestionLimit Unknown;
  Unknown.Max = 0;
  Unknown.Used = 3;
  FRepo->SaveLimit(Unknown);
  EXPECT_EQ(Rows(QStringLiteral("pytanie_stan")), 0);

  const TAppQuestionLimit Known{3, 30, 1, QDateTime(QDate(2026, 6, 1), QTime(8, 30))};
  FRepo->SaveLimit(Known);
  const TAppQuestionLimit Back = FRepo->Limit();
  EXPECT_EQ(Back.Max, 3);
  EXPECT_EQ(Back.Days, 7);
  EXPECT_EQ(Back.Used, 1);
  EXPECT_EQ(Back.NextAt, Known.NextAt);
  // SaveLimit does not set LastCheck; only MarkChecked does, and it leaves the limit and retention
  // untouched.
  EXPECT_FALSE(FRepo->LastCheck().isValid());
  FRepo->MarkChecked();
  EXPECT_TRUE(FRepo->LastCheck().isValid());
  EXPECT_EQ(FRepo->Limit().Max, 3);
  EXPECT_EQ(FRepo->RetentionDays(), 90);
}

TEST_F(TAppQuestionRepositoryTest, ApplyReplacesEntriesAndCounts) {
  TAppQuestionThread First = ThreadOf(1, 10, 7, Day1, {EntryOf(1, aqfClient, QStringLiteral("Pytam")),
                                                       EntryOf(2, aqfQel, QStringLiteral("Odpowiadam"))});
  // The subject is 2 spaces, 147 's', 2 spaces and 51 'x'. Cutting to 150 keeps the 2 spaces, the
  // 147 's' and 1 space, then the trailing space is trimmed, leaving 149 characters with the
  // leading spaces kept.
  First.Subject = QStringLiteral("  ") + QString(147, QChar(u's')) + QStringLiteral("  ") + QString(51, QChar(u'x'));
  // Apply takes the threads, the new revision, a limit and retention days. The empty limit has Max
  // 0 and is not saved, and 30 becomes the stored retention.
  EXPECT_EQ(FRepo->Apply({First}, 10, {}, 30).Added, 1);
  TAppQuestionThread Found;
  ASSERT_TRUE(FRepo->Find(1, 7, false, Found));
  EXPECT_EQ(Found.Subject, QStringLiteral("  ") + QString(147, QChar(u's')));
  EXPECT_EQ(Found.Entries.size(), 2);
  EXPECT_EQ(FRepo->RetentionDays(), 30);
  EXPECT_EQ(FRepo->Revision(), 10);

  // A second Apply replaces the whole entry list: entry 1 disappears, entry 2 gets new content and
  // entry 3 is added.
  First.Entries = {EntryOf(2, aqfQel, QStringLiteral("Poprawiona")), EntryOf(3, aqfClient, QStringLiteral("Dziękuję"))};
  First.Revision = 11;
  const TAppQuestionApplyResult Result =
      FRepo->Apply({First, ThreadOf(2, 11, 8, Day1.addDays(1)), DeletedOf(99)}, 11, {}, -1);
  EXPECT_EQ(Result.Updated, 1);
  EXPECT_EQ(Result.Added, 1);
  EXPECT_EQ(Result.Removed, 0);
  ASSERT_TRUE(FRepo->Find(1, 7, false, Found));
  ASSERT_EQ(Found.Entries.size(), 2);
  EXPECT_EQ(Found.Entries[0].Content, QStringLiteral("Poprawiona"));
  EXPECT_EQ(Found.Entries[1].From, aqfClient);
  EXPECT_EQ(FRepo->RetentionDays(), 30);

  FRepo->MarkRead(1, 7);
  // Removing a thread also removes its entries and its read markers, leaving only thread 2.
  EXPECT_EQ(FRepo->Apply({DeletedOf(1)}, 12, {}, -1).Removed, 1);
  EXPECT_EQ(Rows(QStringLiteral("pytanie_wpis")), 0);
  EXPECT_EQ(Rows(QStringLiteral("pytanie_przeczytane")), 0);
  EXPECT_EQ(FRepo->Count(), 1);
}

TEST_F(TAppQuestionRepositoryTest, ABadThreadRollsBackTheDownload) {
  // Commits thread 1 at revision 1. Each failing Apply below puts a valid thread 2 first, so the
  // later checks show that none of its rows, the revision, the limit or the retention survive the
  // error.
  FRepo->Apply({ThreadOf(1, 1, 7, Day1)}, 1, {}, -1);
  TAppQuestionThread NoSubject = ThreadOf(3, 2, 7, Day1);
  // A whitespace-only subject counts as missing.
  NoSubject.Subject = QStringLiteral(" \t");
  EXPECT_EQ(ErrorOf([&] { FRepo->Apply({ThreadOf(2, 2, 7, Day1), NoSubject}, 2, {5, 7, 1, QDateTime()}, 10); }),
            QStringLiteral("Pytanie 3 z serwera nie ma tematu."));
  EXPECT_EQ(ErrorOf([&] { FRepo->Apply({ThreadOf(2, 2, 7, Day1), ThreadOf(0, 2, 7, Day1)}, 2, {}, 10); }),
            QStringLiteral("Nieprawidłowy numer pytania z serwera."));
  TAppQuestionThread NoDate = ThreadOf(4, 2, 7, Day1);
  NoDate.CreatedAt = QDateTime();
  EXPECT_ANY_THROW(FRepo->Apply({ThreadOf(2, 2, 7, Day1), NoDate}, 2, {}, 10));
  EXPECT_EQ(FRepo->Count(), 1);
  EXPECT_EQ(FRepo->Revision(), 1);
  EXPECT_EQ(FRepo->Limit().Max, 0);
  EXPECT_EQ(FRepo->RetentionDays(), 90);
}

TEST_F(TAppQuestionRepositoryTest, ExpiredThreadsGoWithinTheApply) {
  TAppQuestionThread Old = ThreadOf(1, 1, 7, Day1, {EntryOf(1, aqfClient, QStringLiteral("x"))});
  // Old expires yesterday, so it is added and then removed inside the same Apply, together with
  // its entry; Later is due in 5 days.
  Old.DeleteAt = QDateTime::currentDateTime().addDays(-1);
  TAppQuestionThread Later = ThreadOf(2, 1, 7, Day1);
  Later.DeleteAt = QDateTime::currentDateTime().addDays(5);
  const TAppQuestionApplyResult Result = FRepo->Apply({Old, Later}, 3, {}, -1);
  EXPECT_EQ(Result.Added, 2);
  EXPECT_EQ(Result.Removed, 1);
  EXPECT_EQ(Ids(FRepo->List({}, 0, true)), (QList<int32_t>{2}));
  EXPECT_EQ(Rows(QStringLiteral("pytanie_wpis")), 0);
  // Nothing is due now; six days ahead, Later's DeleteAt has passed.
  EXPECT_EQ(FRepo->RemoveExpired(QDateTime::currentDateTime()), 0);
  EXPECT_EQ(FRepo->RemoveExpired(QDateTime::currentDateTime().addDays(6)), 1);
}

TEST_F(TAppQuestionRepositoryTest, ListsFindsAndCountsUnreadAnswers) {
  TAppQuestionThread Own = ThreadOf(1, 5, 7, Day1);
  TAppQuestionThread OwnSameTime = ThreadOf(2, 5, 7, Day1);
  TAppQuestionThread Others = ThreadOf(3, 5, 8, Day1.addDays(2));
  // CreatedAt is late on the same day as LastEntryAt, so a one-day filter whose DateTo stopped at
  // the start of that day would miss thread 3.
  Others.CreatedAt = Day1.addDays(2).addSecs(14 * 3600); // late on 3 April
  TAppQuestionThread ClientLast = ThreadOf(4, 9, 7, Day1.addDays(-1));
  ClientLast.LastFrom = aqfClient;
  ClientLast.Status = aqsNew;
  // AuthorId 0 is stored as NULL, which the autor_id count below confirms, and keeps thread 4 out
  // of user 7's own list.
  ClientLast.AuthorId = 0;
  FRepo->Apply({Own, OwnSameTime, Others, ClientLast}, 9, {}, -1);

  // Threads are ordered by LastEntryAt, newest first, and ties go to the higher id: thread 3 is 2
  // days after Day1, threads 1 and 2 are at Day1, and thread 4 is a day before.
  EXPECT_EQ(Ids(FRepo->List({}, 7, false)), (QList<int32_t>{2, 1}));
  EXPECT_EQ(Ids(FRepo->List({}, 7, true)), (QList<int32_t>{3, 2, 1, 4}));
  TAppQuestionFilter Filter;
  Filter.DateTo = QDate(2026, 4, 3);
  Filter.DateFrom = QDate(2026, 4, 3);
  EXPECT_EQ(Ids(FRepo->List(Filter, 0, true)), (QList<int32_t>{3}));
  EXPECT_EQ(Scalar(*FDb, QStringLiteral("SELECT COUNT(*) FROM pytanie WHERE autor_id IS NULL")).toLongLong(), 1);

  TAppQuestionThread Found;
  // Another user's thread is hidden unless the last flag allows all threads, and a failed Find
  // resets Found (Id 0).
  EXPECT_FALSE(FRepo->Find(3, 7, false, Found));
  EXPECT_EQ(Found.Id, 0);
  ASSERT_TRUE(FRepo->Find(3, 7, true, Found));
  EXPECT_EQ(Found.AuthorId, 8);
  EXPECT_EQ(Found.Status, aqsAnswered);
  EXPECT_FALSE(Found.DeleteAt.isValid());

  // Threads 1 and 2 have aqfQel answers that user 7 has not read; thread 4 ends with a client
  // entry, and thread 3 counts only when all threads are included.
  EXPECT_EQ(FRepo->UnreadAnswers(7, false), 2);
  EXPECT_EQ(FRepo->UnreadAnswers(7, true), 3);
  FRepo->MarkRead(1, 7);
  // Repeated MarkRead keeps one row, and an unknown thread id writes none.
  FRepo->MarkRead(1, 7);
  FRepo->MarkRead(42, 7);
  EXPECT_EQ(Rows(QStringLiteral("pytanie_przeczytane")), 1);
  EXPECT_EQ(FRepo->UnreadAnswers(7, false), 1);
  // The last listed thread is 1, whose read revision now equals its revision 5.
  EXPECT_EQ(FRepo->List({}, 7, false).last().ReadRevision, 5);
  // Thread 4, new and waiting on a client entry, is what makes HasWaiting true until it is
  // deleted.
  EXPECT_TRUE(FRepo->HasWaiting());
  FRepo->Apply({DeletedOf(4)}, 10, {}, -1);
  EXPECT_FALSE(FRepo->HasWaiting());
}

TEST_F(TAppQuestionRepositoryTest, PrivacyShownOncePerUser) {
  EXPECT_FALSE(FRepo->PrivacyShown(7));
  FRepo->SetPrivacyShown(7);
  // Setting the flag twice still leaves one row, and the flag is kept per user.
  FRepo->SetPrivacyShown(7);
  EXPECT_TRUE(FRepo->PrivacyShown(7));
  EXPECT_FALSE(FRepo->PrivacyShown(8));
  EXPECT_EQ(Rows(QStringLiteral("pytanie_informacja")), 1);
}

TEST_F(TAppQuestionRepositoryTest, StoredDatabaseIdsKeepWorkingWhateverTheirCase) {
  const QString Id = NewQuestionDatabaseId();
  // A padded upper-case stored id is still accepted: DatabaseId returns it trimmed and
  // lower-cased, and the stored row is left as it was.
  FDb->ExecSQL(QStringLiteral("UPDATE pytanie_baza SET id_bazy = '  %1 '").arg(Id.toUpper()));
  EXPECT_EQ(TAppQuestionRepository(FDb.get(), QStringLiteral("X")).DatabaseId(), Id);
  EXPECT_EQ(Scalar(*FDb, QStringLiteral("SELECT id_bazy FROM pytanie_baza")).toString().trimmed(), Id.toUpper());

  // A braced id fails IsQuestionDatabaseId, so the constructor generates a new id and overwrites
  // the single row.
  FDb->ExecSQL(QStringLiteral("UPDATE pytanie_baza SET id_bazy = '{%1}'").arg(Id));
  TAppQuestionRepository Braced(FDb.get(), QStringLiteral("X"));
  const QString Replaced = Braced.DatabaseId();
  EXPECT_TRUE(IsQuestionDatabaseId(Replaced));
  EXPECT_NE(Replaced, Id);
  EXPECT_EQ(Scalar(*FDb, QStringLiteral("SELECT id_bazy FROM pytanie_baza")).toString(), Replaced);
  EXPECT_EQ(Rows(QStringLiteral("pytanie_baza")), 1);
  FDb->ExecSQL(QStringLiteral("DELETE FROM pytanie_baza"));
  EXPECT_EQ(Braced.DatabaseId(), Replaced); // cached for the repository's life
}
