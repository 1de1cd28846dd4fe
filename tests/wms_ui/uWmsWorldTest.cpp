// The world the WMS window tests stand on: what its header promises is there.
#include "uWmsWindowTest.h"

#include "stock/uStockQueries.h"

#include <QFile>

// An empty fixture gives these tests their own name over TWmsWindowTest, which builds a fresh
// world for each test.
class WmsWorld : public TWmsWindowTest {};

// The counts below are the world's seeded data; a test that depends on them breaks when the
// world's contents change.
TEST_F(WmsWorld, HoldsTheFirmWarehousesStockAndOrders) {
  EXPECT_TRUE(W->Wms->IsEnabled(W->FirmId, 0));
  EXPECT_TRUE(W->Wms->IsEnabled(W->FirmId, W->Second));
  EXPECT_FALSE(W->Wms->IsEnabled(W->FirmId, W->Third));
  EXPECT_EQ(W->Wms->GetLocations(W->FirmId, 0, false).size(), 8); // X-01 inactive
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(DISTINCT rodzaj) FROM wms_strefa")), 5);
  EXPECT_EQ(W->Wms->LocatedQuantity(W->FirmId, 0, W->Milk), C("40"));
  EXPECT_EQ(W->Wms->LocatedQuantity(W->FirmId, 0, W->Bread), C("30"));
  EXPECT_TRUE(W->Wms->GetReconciliation(W->FirmId, 0, true).isEmpty());
  EXPECT_TRUE(W->Wms->GetDocumentGaps(W->FirmId, 0).isEmpty());
  EXPECT_EQ(W->Tasks->Orders().GetOrders(W->FirmId, {}).size(), 2);
  ASSERT_NE(W->Wms->CodeResolver(), nullptr);
  EXPECT_EQ(W->Integer(QStringLiteral("SELECT COUNT(*) FROM towar_skladnik")), 2);

  // The first picking task stored gets the first number of its series.
  const TWmsTask task = W->StoreTask(wtkPicking, {{W->Bread, "3", W->A1, W->Shipping}});
  EXPECT_EQ(WmsTaskNumber(task), QStringLiteral("KOM 1/2026"));
  EXPECT_EQ(task.Lines.size(), 1);
  // The access presets: view-only may see tasks but not add them, add-tasks-only may add tasks but
  // not setup, and full access may delete setup.
  EXPECT_TRUE(TTestWmsWorld::ViewOnlyAccess().Tasks.Contains(upView));
  EXPECT_FALSE(CanAddWmsTasks(TTestWmsWorld::ViewOnlyAccess()));
  EXPECT_TRUE(CanAddWmsTasks(TTestWmsWorld::AddTasksOnlyAccess()));
  EXPECT_FALSE(CanAddWmsSetup(TTestWmsWorld::AddTasksOnlyAccess()));
  EXPECT_TRUE(CanDeleteWmsSetup(TTestWmsWorld::FullAccess()));
}

// The world as a database file for a walk through the program (VARENTA_WMS_WORLD_DB: the file to write).
TEST_F(WmsWorld, WrittenToAFileForAWalkThroughTheProgram) {
  const QString file = qEnvironmentVariable("VARENTA_WMS_WORLD_DB");
  // The file is written only when the variable names one; otherwise the test is skipped.
  if (file.isEmpty()) GTEST_SKIP() << "VARENTA_WMS_WORLD_DB not set";
  // Any earlier file is removed first, since SQLite's VACUUM INTO does not write over an existing
  // non-empty file.
  QFile::remove(file);
  // VACUUM INTO writes a compacted copy of the open database to the named file.
  TDbQuery copy(*W->Connection, QStringLiteral("VACUUM INTO :file"));
  copy.SetTextParam(QStringLiteral("file"), file);
  copy.ExecSQL();
  EXPECT_TRUE(QFile::exists(file));
}
