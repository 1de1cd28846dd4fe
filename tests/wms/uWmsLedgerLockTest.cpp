// Serialised booking and the reads of the ledger: two workstations after the last units of a product,
// the document lock on SQL Server, and the indexes the sums go through.
#include "uWmsLedgerTest.h"

#include "tests/support/uTestScriptedSqlServer.h"

#include <latch>
#include <thread>

namespace {

using WmsLedgerLock = TWmsLedgerTest;

// Tests of serialised WMS booking and of the ledger reads. First, two threads with their own
// connections race for the last units of a product while a third connection holds a transaction,
// and exactly one of them may book. Next, scripted SQL Server tests check the statement trace:
// BEGIN, then the sp_getapplock lock, then ROLLBACK on refusal, along with the exact INSERT and
// its parameters. After that, SQLite EXPLAIN QUERY PLAN checks confirm that the stock sums use the
// ledger indexes. Finally, 100000 moves of 0.0001 must sum to exactly 10.
TEST_F(WmsLedgerLock, TwoWorkstationsAfterTheLastUnitsOneBooksTheOtherIsRefused) {
  Receive(FBread, "10");
  PutAway(FA1, FBread, "6");
  auto holder = Open();
  holder->StartTransaction();
  std::latch ready(2);
  QString results[2];
  auto workstation = [&](int AIndex) {
    auto connection = Open();
    TProductRepository products(connection.get());
    TWmsRepository wms(connection.get(), &products);
    TWmsMove move = Move(wmkPutAway, 0, AIndex == 0 ? FA1 : FA2, FBread, "4");
    ready.count_down();
    results[AIndex] = ErrorOf([&] { wms.AddMove(move, QStringLiteral("Stanowisko")); });
  };
  // Each thread builds a 4-unit put-away, for FA1 or FA2, and counts down before booking. Stock is
  // 10 with 6 located, so only 4 remain to place.
  std::thread first(workstation, 0);
  std::thread second(workstation, 1);
  ready.wait();
  // The holder's transaction is committed only once both threads have built their moves.
  holder->Commit();
  first.join();
  second.join();
  QStringList outcome{results[0], results[1]};
  // Sorting removes the dependence on which thread wins.
  outcome.sort();
  EXPECT_EQ(outcome, QStringList({QStringLiteral("(none)"),
                                  Refusal("Do rozlokowania jest 0 szt. (Chleb Chleb: stan 10, w lokalizacjach 10) - za "
                                          "mało na 4 szt.")}))
      << outcome.join(u'\n').toStdString();
  // Located stock is 6 + 4 = 10, not 14, so the loser's refusal reports 0 left to place.
  EXPECT_EQ(FWms->LocatedQuantity(FAlfa, 0, FBread), C("10"));
}

TEST(WmsLedgerSqlServer, TheDocumentLockIsTakenFirstInTheTransactionAndARefusalRollsBack) {
  const QString lock = QStringLiteral(
      "DECLARE @wynik INT; EXEC @wynik = sp_getapplock @Resource = N'QEL_WMS_DOKUMENTY', @LockMode = N'Exclusive', "
      "@LockOwner = N'Transaction', @LockTimeout = 30000; SELECT @wynik AS wynik");
  TScriptedSqlServer server;
  TProductRepository products(&server.Connection());
  TWmsRepository wms(&server.Connection(), &products);
  // Called outside a transaction, LockDocuments sends nothing.
  wms.LockDocuments();
  EXPECT_TRUE(server.Trace().isEmpty());

  server.Expect(QStringLiteral("sp_getapplock")).Scalar(0, QStringLiteral("wynik"));
  TWmsMoves moves{NewWmsMove(1, 0, wmkPutAway, 0, 5, 7, Currency::FromInt(1), QString(), QDate())};
  EXPECT_THROW(wms.AddMoves(moves, QStringLiteral("Jan")), EWmsError); // nothing is scripted as switched on
  const QStringList trace = server.Trace();
  // The trace must open with BEGIN and then the lock, before any other statement, and end with
  // ROLLBACK after the error.
  ASSERT_GE(trace.size(), 3);
  EXPECT_EQ(trace[0], QStringLiteral("BEGIN"));
  EXPECT_EQ(trace[1], lock);
  EXPECT_EQ(trace.last(), QStringLiteral("ROLLBACK"));

  server.ForgetRecord();
  // Negative sp_getapplock results are treated as refusals: the booking rolls back with a busy
  // message and runs nothing after the lock.
  for (const int refusal : {-1, -3}) {
    server.Expect(QStringLiteral("sp_getapplock")).Scalar(refusal, QStringLiteral("wynik"));
    try {
      wms.AddMoves(moves, QStringLiteral("Jan"));
      ADD_FAILURE() << "booked without the lock";
    } catch (const EWmsError& E) {
      EXPECT_EQ(E.Message(),
                QString::fromUtf8("Inny użytkownik zapisuje teraz dane WMS - spróbuj ponownie za chwilę."));
    }
    EXPECT_EQ(server.Trace(), QStringList({QStringLiteral("BEGIN"), lock, QStringLiteral("ROLLBACK")}));
    server.ForgetRecord();
  }
  // The move's Id stays 0 because no insert happened.
  EXPECT_EQ(moves[0].Id, 0);
}

TEST(WmsLedgerSqlServer, AMoveIsInsertedWithItsNullsAndItsNewId) {
  TScriptedSqlServer server;
  TProductRepository products(&server.Connection());
  TTestWmsRepository wms(&server.Connection(), &products);
  wms.SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(10, 30)); });
  server.Expect(QStringLiteral("INSERT INTO wms_ruch")).NewId(41);
  TWmsMove move = NewWmsMove(3, 0, wmkPick, 5, 6, 7, Currency::Parse(QStringLiteral("2.5"), rndExact),
                             QStringLiteral("L1"), QDate(2026, 12, 31));
  move.TaskId = 9;
  move.Note = QStringLiteral("   ");
  // The empty user and the whitespace-only note go out as NULL, the scripted OUTPUT id of 41 lands
  // in move.Id, and the quantity is written with four decimals.
  wms.InsertMove(move, QString());
  EXPECT_EQ(move.Id, 41);
  const TScriptedStatement insert = server.Matching(QStringLiteral("INSERT INTO wms_ruch")).at(0);
  EXPECT_EQ(insert.Sql, QStringLiteral("INSERT INTO wms_ruch (id_firma, id_magazyn, data, uzytkownik, rodzaj, "
                                       "id_wms_lokalizacja_z, id_wms_lokalizacja_do, id_towar, partia, data_waznosci, "
                                       "ilosc, id_wms_zadanie, id_magazyn_dokument, uwagi) OUTPUT INSERTED.id "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  EXPECT_EQ(insert.ParamsText(), QStringLiteral("3, 0, {ts '2026-03-04 10:30:00.000'}, NULL, 4, 5, 6, 7, 'L1', "
                                                "{ts '2026-12-31 00:00:00.000'}, 2.5000, 9, NULL, NULL"));
}

// The plan of a statement, its detail lines joined.
class TWmsLedgerPlanTest : public TWmsLedgerTest {
protected:
  // Binds 1 to every parameter and joins column 3 of each plan row, which holds SQLite's detail
  // text.
  QString Plan(const QString& ASql) const {
    TDbQuery query(*FConnection, QStringLiteral("EXPLAIN QUERY PLAN ") + ASql);
    for (const QString& name : query.ParamNames()) query.SetParam(name, 1);
    QStringList details;
    for (query.Open(); !query.Eof(); query.Next()) details << query.FieldText(3);
    return details.join(u'\n');
  }
};

using WmsLedgerPlan = TWmsLedgerPlanTest;

TEST_F(WmsLedgerPlan, TheSumsReadTheLedgerThroughItsIndexes) {
  // The stock-by-location query must read both the inbound and the outbound location index.
  const QString stockOfLocation = Plan(TTestWmsRepository::StockSql(true, false));
  EXPECT_TRUE(stockOfLocation.contains(QStringLiteral("wms_ruch USING INDEX ix_wms_ruch_lokalizacja_do")))
      << stockOfLocation.toStdString();
  EXPECT_TRUE(stockOfLocation.contains(QStringLiteral("wms_ruch USING INDEX ix_wms_ruch_lokalizacja_z")))
      << stockOfLocation.toStdString();
  const QString stockOfProduct = Plan(TTestWmsRepository::StockSql(false, true));
  // Both ledger legs of the stock-by-product query must use the product index, hence a count of 2.
  EXPECT_EQ(stockOfProduct.count(QStringLiteral("wms_ruch USING INDEX ix_wms_ruch_towar")), 2)
      << stockOfProduct.toStdString();
  const QString inLocation = Plan(TTestWmsRepository::LocationQuantitySql());
  // The from-or-to location condition must use a MULTI-INDEX OR over both location indexes, not a
  // table scan.
  EXPECT_TRUE(inLocation.contains(QStringLiteral("MULTI-INDEX OR"))) << inLocation.toStdString();
  EXPECT_TRUE(inLocation.contains(QStringLiteral("INDEX ix_wms_ruch_lokalizacja_z"))) << inLocation.toStdString();
  EXPECT_TRUE(inLocation.contains(QStringLiteral("INDEX ix_wms_ruch_lokalizacja_do"))) << inLocation.toStdString();
  const QString located = Plan(TTestWmsRepository::LocatedQuantitySql());
  EXPECT_TRUE(located.contains(QStringLiteral("USING INDEX ix_wms_ruch_towar"))) << located.toStdString();
  const QString covered = Plan(TTestWmsRepository::DocumentCoveredSql());
  EXPECT_TRUE(covered.contains(QStringLiteral("USING INDEX ix_wms_ruch_dokument"))) << covered.toStdString();
}

TEST_F(WmsLedgerPlan, AHundredThousandTenThousandthsAreExactlyTen) {
  Receive(FBread, "10");
  // A recursive CTE inserts 100000 rows of 0.0001 into FA1 in a single statement. Exact decimal
  // sums give 10, and any rounding drift would break the equalities below.
  FConnection->ExecSQL(
      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                     "INSERT INTO wms_ruch (id_firma, id_magazyn, data, rodzaj, id_wms_lokalizacja_do, "
                     "id_towar, ilosc) SELECT %1, 0, '2026-03-01 08:00:00.000', 1, %2, %3, 0.0001 FROM n")
          .arg(FAlfa)
          .arg(FA1)
          .arg(FBread));
  const TWmsStockItems stock = FWms->GetStock(FAlfa, 0, FA1, 0);
  ASSERT_EQ(stock.size(), 1);
  EXPECT_EQ(stock[0].Quantity, C("10"));
  EXPECT_EQ(FWms->LocatedQuantity(FAlfa, 0, FBread), C("10"));
  EXPECT_EQ(FWms->LocationQuantity(FA1, FBread, false, QString(), QDate()), C("10"));
  const TWmsReconcileItems items = FWms->GetReconciliation(FAlfa, 0, false);
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0].LocatedQuantity, C("10"));
  EXPECT_TRUE(FWms->GetReconciliation(FAlfa, 0, true).isEmpty());
  // With 10 received and 10 located, even 0.0001 more is refused.
  EXPECT_EQ(BookError(Move(wmkPutAway, 0, FA2, FBread, "0.0001")),
            Refusal("Do rozlokowania jest 0 szt. (Chleb Chleb: stan 10, w lokalizacjach 10) - za mało na 0.0001 szt."));
}

} // namespace
