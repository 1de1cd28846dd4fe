/*
 * Tests the message repository against a test database file created for each test, plus the
 * updater's SaveDownload, which passes downloads into the repository. Message and Withdrawn build
 * live and withdrawn records. At and Ids keep the expected dates and orders easy to trace. SetUp
 * creates the schema before every fixture test. Store then opens repositories with a padded
 * lower-case product code, so every test also checks that the code is trimmed and upper-cased.
 * Apply is the only write path for message content. Revision and LastCheck record how far the
 * product has been synchronised.
 */
#include "service/uAppMessageRepository.h"
#include "service/uAppMessageUpdater.h"

#include "platform/uDbConnection.h"
#include "tests/support/uTestDatabase.h"
#include "tests/support/uTestFolders.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Revision is derived as ten times the id, so id 2 gets revision 20. Content embeds the id, so a
// later update that changes only the title can be checked to leave the content intact.
TAppMessage Message(int32_t AId, const QDateTime& APublished, const QString& ATitle, bool AImportant = false) {
  TAppMessage Result;
  Result.Id = AId;
  Result.Revision = AId * 10;
  Result.Title = ATitle;
  Result.Category = QStringLiteral("Poradnik");
  Result.Important = AImportant;
  Result.PublishedAt = APublished;
  Result.Content = QStringLiteral("Treść wiadomości %1").arg(AId);
  return Result;
}

// A withdrawal carries only the id and the flag, with no title or date. The repository must accept
// it even though a live message with a blank title is rejected.
TAppMessage Withdrawn(int32_t AId) {
  TAppMessage Result;
  Result.Id = AId;
  Result.Withdrawn = true;
  return Result;
}

// Only the day and the hour vary, so list order and date filters can be traced by hand.
QDateTime At(int ADay, int AHour) { return QDateTime(QDate(2026, 4, ADay), QTime(AHour, 0)); }

// Keeps the returned order, so tests compare sorting as well as membership.
QList<int32_t> Ids(const TAppMessages& AMessages) {
  QList<int32_t> Result;
  for (const TAppMessage& M : AMessages) Result.append(M.Id);
  return Result;
}

class TAppMessageRepositoryTest : public ::testing::Test {
protected:
  // The schema is created with the plain code, while Store later passes " qel_varenta ". The two
  // reach the same product only because the repository trims and upper-cases the code.
  void SetUp() override {
    FDb = OpenTestDatabase(FFolder.File(QStringLiteral("wiadomosci.db")), true);
    TAppMessageRepository(FDb.get(), QStringLiteral("qel_varenta")).CreateSchema();
  }
  TAppMessageRepository Store(const QString& AProduct = QStringLiteral(" qel_varenta ")) {
    return TAppMessageRepository(FDb.get(), AProduct);
  }
  TTestFolder FFolder;
  std::unique_ptr<TDbConnection> FDb;
};

} // namespace

// Only the provider name drives SchemaStatements, so the connection is never opened.
// SkipEmptyParts means blank lines in the fixture file do not count as statements.
TEST(AppMessageRepositorySchema, SqlServerStatements) {
  QFile Fixture(QStringLiteral(VARENTA_TEST_DATA_DIR "/message_schema_sqlserver.txt"));
  ASSERT_TRUE(Fixture.open(QIODevice::ReadOnly));
  const QStringList Expected = QString::fromUtf8(Fixture.readAll()).split(u'\n', Qt::SkipEmptyParts);
  TDbConnection SqlServer;
  SqlServer.SetProviderName(QStringLiteral("SQL Server"));
  EXPECT_EQ(TAppMessageRepository::SchemaStatements(SqlServer), Expected);
}

// There are three separate rejections: a null connection, a provider other than SQL Server or
// SQLite (the message names the chosen provider), and a blank product code. Provider names compare
// case-insensitively, so "sqlite" and "sql server" pass.
TEST(AppMessageRepositorySchema, ConstructorChecks) {
  EXPECT_THROW(TAppMessageRepository(nullptr, QStringLiteral("X")), EArgumentNilException);
  TDbConnection Other;
  Other.SetProviderName(QStringLiteral("SQL Server Compact"));
  try {
    TAppMessageRepository(&Other, QStringLiteral("X"));
    FAIL();
  } catch (const EAppMessageError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Wiadomości są obsługiwane w bazach SQL Server i SQLite (wybrano: SQL Server Compact)."));
  }
  TDbConnection SQLite;
  SQLite.SetProviderName(QStringLiteral("sqlite"));
  try {
    TAppMessageRepository(&SQLite, QStringLiteral("  "));
    FAIL();
  } catch (const EArgumentException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Wiadomości wymagają kodu programu."));
  }
  EXPECT_TRUE(TAppMessageRepository::IsSupportedProvider(QStringLiteral("sql server")));
  EXPECT_FALSE(TAppMessageRepository::IsSupportedProvider(QStringLiteral("PostgreSQL")));
}

// Applying an empty list still stores the new revision 12 and stamps the last check. Before is
// taken one second early to allow for clock granularity. MarkChecked updates only the check time,
// and a repeated CreateSchema must not throw.
TEST_F(TAppMessageRepositoryTest, StateOfANewProduct) {
  TAppMessageRepository Repo = Store();
  EXPECT_EQ(Repo.Product(), QStringLiteral("QEL_VARENTA"));
  EXPECT_EQ(Repo.Revision(), 0);
  EXPECT_FALSE(Repo.LastCheck().isValid());
  const QDateTime Before = QDateTime::currentDateTime().addSecs(-1);
  const TAppMessageApplyResult Empty = Repo.Apply({}, 12);
  EXPECT_FALSE(Empty.Changed());
  EXPECT_EQ(Repo.Revision(), 12);
  EXPECT_GE(Repo.LastCheck(), Before);
  Repo.MarkChecked();
  EXPECT_EQ(Repo.Revision(), 12);
  Repo.CreateSchema(); // a second run does nothing
}

TEST_F(TAppMessageRepositoryTest, AppliesAddsUpdatesAndWithdrawals) {
  TAppMessageRepository Repo = Store();
  TAppMessageRepository Other = Store(QStringLiteral("QEL_INNY"));
  // Withdrawn(9) was never stored, so it counts as neither added nor removed. That is why Updated
  // + Removed is 0.
  const TAppMessageApplyResult First = Repo.Apply({Message(1, At(1, 9), QStringLiteral("Pierwsza")),
                                                   Message(2, At(2, 9), QStringLiteral("Druga")), Withdrawn(9)},
                                                  3);
  EXPECT_EQ(First.Added, 2);
  EXPECT_EQ(First.Updated + First.Removed, 0);
  // The same id 2 under another product shows that ids are scoped per product.
  Other.Apply({Message(2, At(2, 9), QStringLiteral("Druga innego programu"))}, 1);
  Repo.SetRead(1, 7, true);
  Repo.SetRead(2, 7, true);

  // Re-sending id 1 counts as an update, and user 7's read mark survives it.
  const TAppMessageApplyResult Second = Repo.Apply({Message(1, At(1, 9), QStringLiteral("Pierwsza poprawiona"))}, 4);
  EXPECT_EQ(Second.Updated, 1);
  TAppMessage Found;
  ASSERT_TRUE(Repo.Find(1, 7, Found));
  EXPECT_EQ(Found.Title, QStringLiteral("Pierwsza poprawiona"));
  EXPECT_EQ(Found.Content, QStringLiteral("Treść wiadomości 1"));
  EXPECT_TRUE(Found.Read);
  // A missed Find resets the output record, so Id drops back to 0.
  EXPECT_FALSE(Repo.Find(5, 7, Found));
  EXPECT_EQ(Found.Id, 0);

  // Message 2 is still another product's: its read mark stays.
  const TAppMessageApplyResult Third = Repo.Apply({Withdrawn(2), Withdrawn(1)}, 5);
  // Both withdrawals count as removed and leave this product empty.
  EXPECT_EQ(Third.Removed, 2);
  EXPECT_EQ(Repo.Count(), 0);
  TAppMessage OthersMessage;
  ASSERT_TRUE(Other.Find(2, 7, OthersMessage));
  EXPECT_TRUE(OthersMessage.Read);
  EXPECT_EQ(Other.UnreadCount(7), 0);
  // The raw query counts marks by message id across all products. Zero shows that withdrawing
  // message 1 also deleted user 7's mark.
  TDbQuery Marks(*FDb, QStringLiteral("SELECT COUNT(*) FROM wiadomosc_przeczytana WHERE id_wiadomosci = 1"));
  Marks.Open();
  EXPECT_EQ(Marks.FieldInteger(0), 0);
}

// The title is trimmed before it is cut: 2 blanks plus 250 characters become 200. The category is
// cut to 50.
TEST_F(TAppMessageRepositoryTest, CutsLongTitlesAndCategories) {
  TAppMessageRepository Repo = Store();
  TAppMessage Long = Message(1, At(1, 9), QStringLiteral("  ") + QString(250, QChar(u'ż')));
  Long.Category = QString(60, QChar(u'k'));
  Repo.Apply({Long}, 1);
  TAppMessage Found;
  ASSERT_TRUE(Repo.Find(1, 1, Found));
  EXPECT_EQ(Found.Title, QString(200, QChar(u'ż')));
  EXPECT_EQ(Found.Category, QString(50, QChar(u'k')));
  // The search column holds folded text: 'ż' becomes 'z', then the title, a blank, the category
  // and a blank.
  TDbQuery Search(*FDb, QStringLiteral("SELECT szukaj FROM wiadomosc"));
  Search.Open();
  EXPECT_TRUE(Search.FieldText(0).startsWith(QString(200, QChar(u'z')) + QLatin1Char(' ') + QString(50, QChar(u'k')) +
                                             QLatin1Char(' ')));
}

// Apply is all or nothing. Message 1 is valid, but message 2's blank title throws, so neither
// message 1 nor the new revision 8 is kept and the revision stays 2.
TEST_F(TAppMessageRepositoryTest, AFailedApplyStoresNothing) {
  TAppMessageRepository Repo = Store();
  Repo.Apply({}, 2);
  EXPECT_THROW(Repo.Apply({Message(1, At(1, 9), QStringLiteral("Dobra")), Message(2, At(1, 9), QStringLiteral(" "))}, 8),
               EAppMessageError);
  EXPECT_EQ(Repo.Count(), 0);
  EXPECT_EQ(Repo.Revision(), 2);
}

TEST_F(TAppMessageRepositoryTest, ListsByWordsDatesAndReadMarks) {
  TAppMessageRepository Repo = Store();
  Repo.Apply({Message(1, At(3, 8), QStringLiteral("Korekta faktury zakupu"), true),
              Message(2, At(3, 23), QStringLiteral("Inwentaryzacja magazynu")),
              Message(3, At(4, 0), QStringLiteral("Faktura i magazyn"), true),
              Message(4, At(1, 12), QStringLiteral("Ważna zmiana w przepisach"), true)},
             1);
  // Every list in this test is read for user 5.
  auto ListOf = [&](const QString& AQuery, const QDate& AFrom = QDate(), const QDate& ATo = QDate(), bool AUnread = false) {
    TAppMessageFilter Filter;
    Filter.Query = AQuery;
    Filter.DateFrom = AFrom;
    Filter.DateTo = ATo;
    Filter.UnreadOnly = AUnread;
    return Ids(Repo.List(Filter, 5));
  };
  // The default order is newest first: 3 (day 4 at 0:00), 2 (day 3 at 23:00), 1 (day 3 at 8:00), 4
  // (day 1).
  EXPECT_EQ(ListOf(QString()), (QList<int32_t>{3, 2, 1, 4}));
  // Wildcard characters yield no search words, so no filter applies.
  EXPECT_EQ(ListOf(QStringLiteral("%_[]")), (QList<int32_t>{3, 2, 1, 4}));
  EXPECT_EQ(ListOf(QStringLiteral("WAŻNA")), (QList<int32_t>{4}));
  EXPECT_EQ(ListOf(QStringLiteral("wazna")), (QList<int32_t>{4}));
  // Every word must match. "faktur" matches 1 and 3, "magazyn" matches 2 and 3, so only 3 has
  // both.
  EXPECT_EQ(ListOf(QStringLiteral("faktur magazyn")), (QList<int32_t>{3}));
  // A one-day range covers the whole day: 8:00 and 23:00 are in, the next midnight is out.
  EXPECT_EQ(ListOf(QString(), QDate(2026, 4, 3), QDate(2026, 4, 3)), (QList<int32_t>{2, 1}));
  Repo.SetRead(3, 5, true);
  // Setting the same mark twice must not fail or duplicate it.
  Repo.SetRead(3, 5, true);
  // Marks are per user, so user 6 reading 2 leaves user 5 unaffected.
  Repo.SetRead(2, 6, true);
  EXPECT_EQ(ListOf(QString(), QDate(), QDate(), true), (QList<int32_t>{2, 1, 4}));
  // Only the unread important messages 1 and 4 qualify, listed oldest first.
  EXPECT_EQ(Ids(Repo.UnreadImportant(5)), (QList<int32_t>{4, 1}));
  // User 5 has 1, 2 and 4 unread; user 6 has 1, 3 and 4 unread.
  EXPECT_EQ(Repo.UnreadCount(5), 3);
  EXPECT_EQ(Repo.UnreadCount(6), 3);
  Repo.SetRead(3, 5, false);
  EXPECT_EQ(Repo.UnreadCount(5), 4);
  // List rows carry the read flag but leave Content empty.
  EXPECT_FALSE(Repo.List(TAppMessageFilter(), 5).first().Read);
  EXPECT_TRUE(Repo.List(TAppMessageFilter(), 5).first().Content.isEmpty());
}

// A download with an error is not applied even when it carries messages. Nothing is stored and no
// check time is set. Summary prefixes the error.
TEST_F(TAppMessageRepositoryTest, SavesDownloads) {
  TAppMessageRepository Repo = Store();
  TAppMessageDownload Failed;
  Failed.Error = QStringLiteral("Brak połączenia z serwerem QEL: x");
  Failed.Messages = {Message(1, At(1, 1), QStringLiteral("A"))};
  TAppMessageUpdateResult Result = TAppMessageUpdater::SaveDownload(Repo, Failed);
  EXPECT_EQ(Result.Summary(), QStringLiteral("Wiadomości z serwera QEL: Brak połączenia z serwerem QEL: x"));
  EXPECT_EQ(Repo.Count(), 0);
  EXPECT_FALSE(Repo.LastCheck().isValid());

  TAppMessageDownload Good;
  Good.Since = 0;
  Good.Revision = 7;
  // Since 0 matches the stored revision 0. The withdrawal of unknown id 3 counts as 0 withdrawn.
  Good.Messages = {Message(1, At(1, 1), QStringLiteral("A")), Withdrawn(3)};
  Result = TAppMessageUpdater::SaveDownload(Repo, Good);
  EXPECT_EQ(Result.Summary(), QStringLiteral("Wiadomości z serwera QEL: nowych 1, zmienionych 0, wycofanych 0."));
  EXPECT_EQ(Repo.Revision(), 7);

  TAppMessageDownload Late;
  // Since 5 does not match the stored revision 7, so the download is skipped silently: no error,
  // no change.
  Late.Since = 5;
  Late.Revision = 9;
  Late.Messages = {Message(2, At(1, 1), QStringLiteral("B"))};
  Result = TAppMessageUpdater::SaveDownload(Repo, Late);
  EXPECT_FALSE(Result.Applied.Changed());
  EXPECT_TRUE(Result.Error.isEmpty());
  EXPECT_EQ(Repo.Revision(), 7);
  EXPECT_EQ(Repo.Count(), 1);

  TAppMessageDownload Broken;
  Broken.Since = 7;
  Broken.Revision = 8;
  // Since matches, but the blank title makes the repository throw. The error is wrapped and the
  // revision stays 7.
  Broken.Messages = {Message(2, At(1, 1), QString())};
  Result = TAppMessageUpdater::SaveDownload(Repo, Broken);
  EXPECT_EQ(Result.Error, QStringLiteral("Nie zapisano wiadomości w bazie: Wiadomość 2 z serwera nie ma tytułu."));
  EXPECT_EQ(Repo.Revision(), 7);
}
