/*
 * Builds the migration steps of the WMS module and the goods usage check. Step1 turns a fluent
 * TSqlTable description of each table into CREATE statements for the connection's dialect, and
 * Step2 adds one index. WmsSchemaStatements picks the list by version, and the registered step
 * procedures execute it statement by statement. RegisterWmsMigrationSteps hands versions 1 and 2
 * to the migrator with their stored descriptions. WmsProductUsageCheck is what the goods
 * repository calls before removing an item, and it reports any WMS row that still names that item.
 */
#include "wms/uWmsSchema.h"

#include "db/uDbMigrations.h"
#include "db/uSqlTable.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"
#include "stock/uStockQueries.h"

namespace {

// These are column option texts shared by the table definitions. The DEFAULT forms let an insert
// leave out the warehouse number, flags and counters.
const QString NotNull = QStringLiteral("NOT NULL");
const QString ZeroNotNull = QStringLiteral("DEFAULT 0 NOT NULL");
const QString OneNotNull = QStringLiteral("DEFAULT 1 NOT NULL");

// The list executes in order, so each table comes after every table its foreign keys name:
// wms_strefa before wms_lokalizacja, and wms_lokalizacja before wms_magazyn, wms_towar and
// wms_ruch. Each index also follows its table.
QStringList Step1(const TSqlDialect& D) {
  // id_magazyn defaults to 0 and is part of the unique keys of zones and locations, so a code may
  // repeat across a firm's warehouses but not within one. wms_towar's key (id_towar, id_magazyn)
  // allows one row per item and warehouse. wms_ruch needs a quantity above 0 and at least one of
  // its two locations.
  return {
      TSqlTable(D, "wms_strefa")
          .Key().Integer("id_firma", NotNull).Integer("id_magazyn", ZeroNotNull).Text("kod", 20, NotNull)
          .Text("nazwa", 100).Small("rodzaj", NotNull).Text("opis", 500).Small("aktywna", OneNotNull)
          .Audit()
          .ForeignKey("fk_wms_strefa_firma", "id_firma", "firma")
          .Constraint("uq_wms_strefa_kod", "UNIQUE (id_firma, id_magazyn, kod)")
          .Constraint("ck_wms_strefa_rodzaj", "CHECK (rodzaj BETWEEN 1 AND 20)")
          .Constraint("ck_wms_strefa_aktywna", "CHECK (aktywna IN (0, 1))")
          .CreateSql(),
      TSqlTable(D, "wms_lokalizacja")
          .Key().Integer("id_firma", NotNull).Integer("id_magazyn", ZeroNotNull).Integer("id_wms_strefa")
          .Text("kod", 30, NotNull).Text("regal", 10).Text("kolumna", 10).Text("poziom", 10).Text("miejsce", 10)
          .Text("kod_kreskowy", 50).Integer("kolejnosc", ZeroNotNull).Small("jeden_towar", ZeroNotNull)
          .Small("zablokowana", ZeroNotNull).Text("powod_blokady", 200).Small("aktywna", OneNotNull)
          .Text("opis", 500)
          .Audit()
          .ForeignKey("fk_wms_lokalizacja_firma", "id_firma", "firma")
          .ForeignKey("fk_wms_lokalizacja_strefa", "id_wms_strefa", "wms_strefa")
          .Constraint("uq_wms_lokalizacja_kod", "UNIQUE (id_firma, id_magazyn, kod)")
          .Constraint("ck_wms_lokalizacja_kolejnosc", "CHECK (kolejnosc >= 0)")
          .CreateSql(),
      TSqlTable::IndexSql("ix_wms_lokalizacja_kod_kreskowy", "wms_lokalizacja", "kod_kreskowy"),
      TSqlTable(D, "wms_magazyn")
          .Key().Integer("id_firma", NotNull).Integer("id_magazyn", ZeroNotNull).Small("wlaczony", ZeroNotNull)
          .DateTime("data_wlaczenia").Integer("granica_dokumentu", ZeroNotNull)
          .Small("kontrola_pakowania", ZeroNotNull).Small("przyjecie_slepe", ZeroNotNull)
          .Small("wymagaj_skanu_lokalizacji", OneNotNull).Integer("id_wms_lokalizacja_przyjec")
          .Integer("id_wms_lokalizacja_wydan")
          .Audit()
          .ForeignKey("fk_wms_magazyn_firma", "id_firma", "firma")
          .ForeignKey("fk_wms_magazyn_lokalizacja_przyjec", "id_wms_lokalizacja_przyjec", "wms_lokalizacja")
          .ForeignKey("fk_wms_magazyn_lokalizacja_wydan", "id_wms_lokalizacja_wydan", "wms_lokalizacja")
          .Constraint("uq_wms_magazyn", "UNIQUE (id_firma, id_magazyn)")
          .Constraint("ck_wms_magazyn_wlaczony", "CHECK (wlaczony IN (0, 1))")
          .CreateSql(),
      TSqlTable(D, "wms_towar")
          .Key().Integer("id_firma", NotNull).Integer("id_towar", NotNull).Integer("id_magazyn", ZeroNotNull)
          .Integer("id_wms_lokalizacja").Decimal("stan_min", ZeroNotNull).Decimal("stan_max", ZeroNotNull)
          .Audit()
          .ForeignKey("fk_wms_towar_firma", "id_firma", "firma")
          .ForeignKey("fk_wms_towar_towar", "id_towar", "towar")
          .ForeignKey("fk_wms_towar_lokalizacja", "id_wms_lokalizacja", "wms_lokalizacja")
          .Constraint("uq_wms_towar", "UNIQUE (id_towar, id_magazyn)")
          .Constraint("ck_wms_towar_stany", "CHECK (stan_min >= 0 AND stan_max >= 0)")
          .CreateSql(),
      // The ledger: written once, never updated, so without audit block and version.
      TSqlTable(D, "wms_ruch")
          .Key().Integer("id_firma", NotNull).Integer("id_magazyn", ZeroNotNull).DateTime("data", NotNull)
          .Text("uzytkownik", 100).Small("rodzaj", NotNull).Integer("id_wms_lokalizacja_z")
          .Integer("id_wms_lokalizacja_do").Integer("id_towar", NotNull).Text("partia", 50).DateTime("data_waznosci")
          .Decimal("ilosc", NotNull).Integer("id_wms_zadanie").Integer("id_magazyn_dokument").Text("uwagi", 200)
          .ForeignKey("fk_wms_ruch_firma", "id_firma", "firma")
          .ForeignKey("fk_wms_ruch_lokalizacja_z", "id_wms_lokalizacja_z", "wms_lokalizacja")
          .ForeignKey("fk_wms_ruch_lokalizacja_do", "id_wms_lokalizacja_do", "wms_lokalizacja")
          .ForeignKey("fk_wms_ruch_towar", "id_towar", "towar")
          .Constraint("ck_wms_ruch_rodzaj", "CHECK (rodzaj BETWEEN 1 AND 20)")
          .Constraint("ck_wms_ruch_ilosc", "CHECK (ilosc > 0)")
          .Constraint("ck_wms_ruch_lokalizacja",
                      "CHECK (id_wms_lokalizacja_z IS NOT NULL OR id_wms_lokalizacja_do IS NOT NULL)")
          .CreateSql(),
      TSqlTable::IndexSql("ix_wms_ruch_towar", "wms_ruch", "id_towar, id_magazyn"),
      TSqlTable::IndexSql("ix_wms_ruch_lokalizacja_z", "wms_ruch", "id_wms_lokalizacja_z"),
      TSqlTable::IndexSql("ix_wms_ruch_lokalizacja_do", "wms_ruch", "id_wms_lokalizacja_do"),
      TSqlTable::IndexSql("ix_wms_ruch_dokument", "wms_ruch", "id_magazyn_dokument"),
      TSqlTable::IndexSql("ix_wms_ruch_zadanie", "wms_ruch", "id_wms_zadanie"),
  };
}

// The ledger of a period, newest first, read through the index alone.
QStringList Step2() { return {TSqlTable::IndexSql("ix_wms_ruch_data", "wms_ruch", "id_firma, data")}; }

} // namespace

// Returns the text the migrator records for a step; an unknown version gives an empty string.
QString WmsSchemaStepDescription(int AVersion) {
  switch (AVersion) {
  case 1:
    return QStringLiteral("Magazyn WMS: ustawienia WMS magazynów, strefy, lokalizacje, lokalizacje stałe towarów, ruchy WMS");
  case 2: return QStringLiteral("Magazyn WMS: indeks ruchów WMS według daty (ruchy okresu)");
  default: return QString();
  }
}

// Step 1 needs the dialect for column types and key syntax. Step 2 only emits an index statement
// and does not use the connection. Any other version yields an empty list, so nothing is executed.
QStringList WmsSchemaStatements(const TDbConnection& AConnection, int AVersion) {
  switch (AVersion) {
  case 1: return Step1(TSqlDialect::Of(AConnection));
  case 2: return Step2();
  default: return {};
  }
}

// Executes step 1's statements in list order on the connection the migrator passes.
void CreateWmsTablesV1(TDbConnection& AConnection) {
  for (const QString& statement : WmsSchemaStatements(AConnection, 1)) AConnection.ExecSQL(statement);
}

// The HasModule guard makes a second registration do nothing, so the steps are never added twice.
// Step 2 is an inline procedure that does for version 2 what CreateWmsTablesV1 does for version 1.
void RegisterWmsMigrationSteps(TDbMigrator& AMigrator) {
  if (AMigrator.HasModule(WmsModuleName)) return;
  AMigrator.AddProc(WmsModuleName, 1, WmsSchemaStepDescription(1), CreateWmsTablesV1);
  AMigrator.AddProc(WmsModuleName, 2, WmsSchemaStepDescription(2), [](TDbConnection& AConnection) {
    for (const QString& statement : WmsSchemaStatements(AConnection, 2)) AConnection.ExecSQL(statement);
  });
}

void RegisterWmsMigrations() { RegisterWmsMigrationSteps(TDbMigrator::Global()); }

// Before step 1 has run, the table does not exist and the item is reported as unused, so databases
// without the WMS answer with an empty text.
QString WmsProductUsageCheck(TDbConnection& AConnection, int32_t AProductId) {
  if (!TableExists(AConnection, QStringLiteral("wms_towar"))) return QString();
  // One query adds the rows of wms_towar and of wms_ruch that name the item, and one binding
  // serves the parameter in both subqueries. For example, one fixed location and three moves give
  // 4, and any total above 0 returns the refusal text.
  const int64_t uses = SqlQueryInteger(
      AConnection,
      QStringLiteral("SELECT (SELECT COUNT(*) FROM wms_towar WHERE id_towar = :id_towar) + "
                     "(SELECT COUNT(*) FROM wms_ruch WHERE id_towar = :id_towar) AS liczba"),
      {{"id_towar", AProductId}});
  return uses > 0 ? QStringLiteral("ma lokalizacje albo ruchy w magazynie WMS") : QString();
}

// The check is registered under WmsUsageCheckName, which is the same name
// UnregisterWmsProductUsageCheck removes.
void RegisterWmsProductUsageCheck() { TProductRepository::RegisterUsageCheck(WmsUsageCheckName, WmsProductUsageCheck); }

void UnregisterWmsProductUsageCheck() { TProductRepository::UnregisterUsageCheck(WmsUsageCheckName); }
