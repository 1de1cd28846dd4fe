// On SQL Server the finishing takes the document lock first in its transaction, and a refused lock
// leaves nothing written.
#include "tests/support/uTestScriptedSqlServer.h"

#include "stock/uProductRepository.h"
#include "wms/uWmsRepository.h"
#include "wms_tasks/uWmsTaskRepository.h"

#include <gtest/gtest.h>

TEST(WmsTaskFinishSqlServer, TheDocumentLockComesFirstInTheTransaction) {
  const QString lock = QStringLiteral(
      "DECLARE @wynik INT; EXEC @wynik = sp_getapplock @Resource = N'QEL_WMS_DOKUMENTY', @LockMode = N'Exclusive', "
      "@LockOwner = N'Transaction', @LockTimeout = 30000; SELECT @wynik AS wynik");
  TScriptedSqlServer server;
  TProductRepository products(&server.Connection());
  TWmsRepository wms(&server.Connection(), &products);
  wms.SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(10, 30)); });
  TWmsTaskRepository tasks(&wms);
  // An open put-away task of firm 1 without lines in a warehouse with WMS on.
  QStringList columns;
  QVariantList row;
  for (int i = 0; i < 36; ++i) {
    columns << QStringLiteral("c%1").arg(i);
    row << QVariant();
  }
  row[0] = qint64(5);
  row[1] = qint64(1);
  row[3] = qint64(WmsTaskKindToDb(wtkPutAway));
  row[4] = qint64(2026);
  row[5] = qint64(1);
  row[6] = qint64(WmsTaskStateToDb(wtsInProgress));
  row[7] = qint64(2);
  server.On(QStringLiteral("FROM wms_zadanie z")).Rows(columns, {row});
  server.On(QStringLiteral("FROM wms_magazyn WHERE")).Scalar(qint64(1));
  server.On(QStringLiteral("UPDATE wms_zadanie SET")).Affected(1);

  server.Expect(QStringLiteral("sp_getapplock")).Scalar(qint64(0), QStringLiteral("wynik"));
  const TWmsFinishResult result = tasks.Finish(5, QStringLiteral("Ewa"));
  EXPECT_TRUE(result.Warnings.isEmpty());
  QStringList trace = server.Trace();
  const qsizetype begin = trace.indexOf(QStringLiteral("BEGIN"));
  ASSERT_GE(begin, 0);
  ASSERT_LT(begin + 1, trace.size());
  EXPECT_EQ(trace[begin + 1], lock);
  EXPECT_EQ(trace.last(), QStringLiteral("COMMIT"));
  EXPECT_EQ(server.Matching(QStringLiteral("UPDATE wms_zadanie SET stan")).size(), 1u);

  // A lock that times out: the finishing rolls back before any write.
  server.ForgetRecord();
  server.Expect(QStringLiteral("sp_getapplock")).Scalar(qint64(-1), QStringLiteral("wynik"));
  EXPECT_THROW(tasks.Finish(5, QStringLiteral("Ewa")), EWmsError);
  trace = server.Trace();
  EXPECT_EQ(trace.last(), QStringLiteral("ROLLBACK"));
  EXPECT_TRUE(server.Matching(QStringLiteral("UPDATE wms_zadanie SET stan")).empty());
}
