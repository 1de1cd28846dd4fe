// The tests' database is the program's: the same profile options and the same migration modules.
#include "tests/support/uTestDatabase.h"

#include "db/uDbMigrations.h"
#include "shell/uVarentaApp.h"
#include "stock/uStockQueries.h"
#include "tests/support/uTestFolders.h"

#include <gtest/gtest.h>

namespace {

// The options for a forced-creation test database must equal the program's local profile options
// line by line, so their CRLF-separated order has to match as well.
TEST(TestDatabase, OpensAsTheProgramOpensItsLocalDatabase) {
  EXPECT_EQ(TestDatabaseOptions(true).split(QStringLiteral("\r\n")),
            TVarentaApp::LocalDatabaseProfile(QStringLiteral("x.db")).SpecificOptions.split(QStringLiteral("\r\n")));
  // Without forced creation, the options carry no ForceCreateDatabase line at all.
  EXPECT_FALSE(TestDatabaseOptions(false).contains(QStringLiteral("ForceCreateDatabase")));

  RegisterTestMigrationModules();
  const QStringList Modules = TDbMigrator::Global().ModuleOrder();
  // Registering the program's migrations after the test's leaves the global module order
  // unchanged.
  TVarentaApp::RegisterMigrations();
  EXPECT_EQ(TDbMigrator::Global().ModuleOrder(), Modules);

  TTestFolder Folder;
  auto Connection = OpenTestDatabase(Folder.File(QStringLiteral("baza.db")), true);
  // The opened connection has foreign keys switched on and the PL_UPPER function registered, so
  // that it uppercases Polish letters.
  EXPECT_EQ(SqlQueryInteger(*Connection, QStringLiteral("PRAGMA foreign_keys")), 1);
  EXPECT_EQ(SqlQueryInteger(*Connection, QStringLiteral("SELECT PL_UPPER('żółć') = 'ŻÓŁĆ'")), 1);
}

} // namespace
