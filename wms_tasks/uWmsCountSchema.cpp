/*
 * Builds the SQL for the stock-count tables in the connection's dialect and registers it as
 * migration module WmsCountModuleName. Step 1 creates the count tables and the line index. Step 2
 * calls TWmsCountRepository::CompleteClosedInventories. WmsCountSchemaStatements turns a version
 * into its statement list, and CreateCountTablesV1 runs that list on the connection.
 * RegisterWmsCountMigrationSteps hands both steps to a migrator, which then drives them.
 */
#include "wms_tasks/uWmsCountSchema.h"

#include "db/uDbMigrations.h"
#include "db/uSqlTable.h"
#include "platform/uDbConnection.h"
#include "wms_tasks/uWmsCountCompletion.h"
#include "wms_tasks/uWmsCountRepository.h"

namespace {

// Column suffixes shared by the table builders. ZeroNotNull also gives the column a default of 0,
// so an insert that leaves the column out still meets the NOT NULL rule.
const QString NotNull = QStringLiteral("NOT NULL");
const QString ZeroNotNull = QStringLiteral("DEFAULT 0 NOT NULL");

// The statements run in list order, so wms_spis comes before the three tables whose foreign keys
// name it, and the index follows the table it covers. The UNIQUE on id_operacji makes a repeated
// terminal operation fail to insert. The checks keep tryb at 1 or 2, zamkniety at 0 or 1, and
// spisano either null or not negative.
QStringList Step1(const TSqlDialect& D) {
  return {
      TSqlTable(D, "wms_spis")
          .Key()
          .Integer("id_firma", NotNull)
          .Integer("id_magazyn", ZeroNotNull)
          .Small("rok", NotNull)
          .Integer("numer_kolejny", NotNull)
          .DateTime("data", NotNull)
          .Text("opis", 500)
          .Text("zakres", 200)
          .Flag("slepy", 1)
          .Flag("blokada", 0)
          .Flag("zamkniety", 0)
          .Flag("tryb", 1)
          .Flag("pw_nadwyzki", 0)
          .Integer("id_inwentaryzacja")
          .Audit()
          .ForeignKey("fk_wms_spis_firma", "id_firma", "firma")
          .ForeignKey("fk_wms_spis_inwentaryzacja", "id_inwentaryzacja", "inwentaryzacja")
          .Constraint("uq_wms_spis_numer", "UNIQUE (id_firma, rok, numer_kolejny)")
          .Constraint("ck_wms_spis_tryb", "CHECK (tryb IN (1, 2))")
          .Constraint("ck_wms_spis_zamkniety", "CHECK (zamkniety IN (0, 1))")
          .CreateSql(),
      TSqlTable(D, "wms_spis_lokalizacja")
          .Key()
          .Integer("id_wms_spis", NotNull)
          .Integer("id_wms_lokalizacja", NotNull)
          .Text("kod_lokalizacji", 30)
          .Integer("kolejnosc", ZeroNotNull)
          .Flag("spisana", 0)
          .Flag("zablokowana", 0)
          .ForeignKey("fk_wms_spis_lokalizacja_spis", "id_wms_spis", "wms_spis")
          .Constraint("uq_wms_spis_lokalizacja", "UNIQUE (id_wms_spis, id_wms_lokalizacja)")
          .CreateSql(),
      TSqlTable(D, "wms_spis_pozycja")
          .Key()
          .Integer("id_wms_spis", NotNull)
          .Integer("id_wms_lokalizacja", NotNull)
          .Integer("id_towar", NotNull)
          .Text("partia", 50)
          .DateTime("data_waznosci")
          .Decimal("stan", ZeroNotNull)
          .Decimal("spisano")
          .ForeignKey("fk_wms_spis_pozycja_spis", "id_wms_spis", "wms_spis")
          .ForeignKey("fk_wms_spis_pozycja_towar", "id_towar", "towar")
          .Constraint("ck_wms_spis_pozycja_spisano", "CHECK (spisano IS NULL OR spisano >= 0)")
          .CreateSql(),
      TSqlTable::IndexSql("ix_wms_spis_pozycja_spis", "wms_spis_pozycja", "id_wms_spis, id_wms_lokalizacja"),
      TSqlTable(D, "wms_spis_operacja")
          .Key()
          .Integer("id_wms_spis", NotNull)
          .Text("id_operacji", 40, NotNull)
          .Integer("id_wms_spis_pozycja")
          .Decimal("ilosc", ZeroNotNull)
          .DateTime("data")
          .Text("uzytkownik", 100)
          .ForeignKey("fk_wms_spis_operacja_spis", "id_wms_spis", "wms_spis")
          .Constraint("uq_wms_spis_operacja", "UNIQUE (id_operacji)")
          .CreateSql(),
  };
}

} // namespace

QString WmsCountSchemaStepDescription(int AVersion) {
  // Only version 1 has a description; any other version gives an empty string.
  if (AVersion != 1) return QString();
  return QString::fromUtf8("Magazyn WMS: spis lokalizacji - arkusze, lokalizacje i pozycje spisu, operacje terminala");
}

QStringList WmsCountSchemaStatements(const TDbConnection& AConnection, int AVersion) {
  // Any version other than 1 gives an empty list, so running it executes nothing.
  if (AVersion != 1) return {};
  return Step1(TSqlDialect::Of(AConnection));
}

void CreateCountTablesV1(TDbConnection& AConnection) {
  // Runs the statements one at a time, in the order Step1 returns them.
  for (const QString& statement : WmsCountSchemaStatements(AConnection, 1)) AConnection.ExecSQL(statement);
}

void RegisterWmsCountMigrationSteps(TDbMigrator& AMigrator) {
  // This check makes a repeated registration do nothing, so the two steps are never added twice to
  // the same migrator.
  if (AMigrator.HasModule(WmsCountModuleName)) return;
  AMigrator.AddProc(WmsCountModuleName, 1, WmsCountSchemaStepDescription(1), CreateCountTablesV1);
  AMigrator.AddProc(WmsCountModuleName, 2, WmsCountCompletionStepDescription(),
                    TWmsCountRepository::CompleteClosedInventories);
}

void RegisterWmsCountMigrations() { RegisterWmsCountMigrationSteps(TDbMigrator::Global()); }
