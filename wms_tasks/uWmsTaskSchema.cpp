/*
 * Step 1 of the task schema is built as SQL text through TSqlTable for the connection's dialect
 * and registered with a migrator as a single procedure. Step1 orders its statements so that each
 * table comes before its indexes, and task headers come before the lines and executions that
 * reference them. Only version 1 has a description and statements; any other version gets empty
 * results. The file also hands the goods repository a check that allows a receipt from a delivery
 * only where the warehouse has WMS switched on.
 */
#include "wms_tasks/uWmsTaskSchema.h"

#include "db/uDbMigrations.h"
#include "db/uSqlTable.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"
#include "stock/uStockQueries.h"

namespace {

// These shared column suffixes give NOT NULL columns without a default, or with a default of 0 or
// 1.
const QString NotNull = QStringLiteral("NOT NULL");
const QString ZeroNotNull = QStringLiteral("DEFAULT 0 NOT NULL");
const QString OneNotNull = QStringLiteral("DEFAULT 1 NOT NULL");

// Task numbers are unique per firm, kind, year and sequence number. Kind and state must lie
// between 1 and 20, and priority between 1 and 3, with 2 as the default. Planned quantities cannot
// be negative, and executed quantities must be above zero. The filtered unique index on
// id_operacji lets the database refuse a second execution with the same operation id, while
// executions without one are not limited.
QStringList Step1(const TSqlDialect& D) {
  return {
      TSqlTable(D, "wms_zadanie")
          .Key()
          .Integer("id_firma", NotNull)
          .Integer("id_magazyn", ZeroNotNull)
          .Small("rodzaj", NotNull)
          .Small("rok", NotNull)
          .Integer("numer_kolejny", NotNull)
          .Small("stan", OneNotNull)
          .Small("priorytet", QStringLiteral("DEFAULT 2 NOT NULL"))
          .Integer("id_uzytkownik")
          .Text("przydzielony", 100)
          .Small("zrodlo", ZeroNotNull)
          .Integer("id_zrodla")
          .Text("numer_zrodla", 256)
          .Integer("id_kontrahent")
          .Text("kontrahent_nazwa", 512)
          .Text("kontrahent_identyfikator", 50)
          .Text("numer_dostawy", 100)
          .DateTime("data", NotNull)
          .DateTime("termin")
          .Text("opis", 500)
          .Integer("id_magazyn_dokument")
          .Integer("id_wms_zadanie_nadrzedne")
          .DateTime("data_rozpoczecia")
          .DateTime("data_zakonczenia")
          .Audit()
          .ForeignKey("fk_wms_zadanie_firma", "id_firma", "firma")
          .Constraint("uq_wms_zadanie_numer", "UNIQUE (id_firma, rodzaj, rok, numer_kolejny)")
          .Constraint("ck_wms_zadanie_rodzaj", "CHECK (rodzaj BETWEEN 1 AND 20)")
          .Constraint("ck_wms_zadanie_stan", "CHECK (stan BETWEEN 1 AND 20)")
          .Constraint("ck_wms_zadanie_priorytet", "CHECK (priorytet BETWEEN 1 AND 3)")
          .CreateSql(),
      TSqlTable::IndexSql("ix_wms_zadanie_stan", "wms_zadanie", "id_firma, id_magazyn, stan"),
      TSqlTable(D, "wms_zadanie_pozycja")
          .Key()
          .Integer("id_wms_zadanie", NotNull)
          .Integer("kolejnosc", NotNull)
          .Integer("id_towar", NotNull)
          .Text("jednostka", 20)
          .Decimal("przelicznik")
          .Decimal("ilosc_plan", ZeroNotNull)
          .Decimal("cena", ZeroNotNull)
          .Integer("id_wms_lokalizacja_z")
          .Integer("id_wms_lokalizacja_do")
          .Text("partia", 50)
          .DateTime("data_waznosci")
          .Small("stan", OneNotNull)
          .Integer("id_zamowienie")
          .Integer("id_pozycji_zrodla")
          .Text("uwagi", 200)
          .ForeignKey("fk_wms_zadanie_pozycja_zadanie", "id_wms_zadanie", "wms_zadanie")
          .ForeignKey("fk_wms_zadanie_pozycja_towar", "id_towar", "towar")
          .Constraint("ck_wms_zadanie_pozycja_ilosc", "CHECK (ilosc_plan >= 0)")
          .Constraint("ck_wms_zadanie_pozycja_stan", "CHECK (stan BETWEEN 1 AND 20)")
          .CreateSql(),
      TSqlTable::IndexSql("ix_wms_zadanie_pozycja_zadanie", "wms_zadanie_pozycja", "id_wms_zadanie"),
      TSqlTable::IndexSql("ix_wms_zadanie_pozycja_towar", "wms_zadanie_pozycja", "id_towar"),
      TSqlTable(D, "wms_zadanie_wykonanie")
          .Key()
          .Integer("id_wms_zadanie", NotNull)
          .Integer("id_wms_zadanie_pozycja")
          .Small("rodzaj", OneNotNull)
          .Integer("id_towar", NotNull)
          .Decimal("ilosc", NotNull)
          .Text("partia", 50)
          .DateTime("data_waznosci")
          .Integer("id_wms_lokalizacja")
          .Text("id_operacji", 64)
          .Text("uzytkownik", 100)
          .DateTime("data", NotNull)
          .Integer("id_wms_ruch")
          .Text("uwagi", 200)
          .ForeignKey("fk_wms_zadanie_wykonanie_zadanie", "id_wms_zadanie", "wms_zadanie")
          .ForeignKey("fk_wms_zadanie_wykonanie_pozycja", "id_wms_zadanie_pozycja", "wms_zadanie_pozycja")
          .ForeignKey("fk_wms_zadanie_wykonanie_towar", "id_towar", "towar")
          .Constraint("ck_wms_zadanie_wykonanie_ilosc", "CHECK (ilosc > 0)")
          .Constraint("ck_wms_zadanie_wykonanie_rodzaj", "CHECK (rodzaj BETWEEN 1 AND 20)")
          .CreateSql(),
      TSqlTable::IndexSql("ix_wms_zadanie_wykonanie_zadanie", "wms_zadanie_wykonanie", "id_wms_zadanie"),
      TSqlTable::IndexSql("ix_wms_zadanie_wykonanie_pozycja", "wms_zadanie_wykonanie", "id_wms_zadanie_pozycja"),
      TSqlTable::UniqueIndexSql("ux_wms_zadanie_wykonanie_operacja", "wms_zadanie_wykonanie", "id_operacji",
                                "id_operacji IS NOT NULL"),
      TSqlTable(D, "wms_zadanie_zamowienie")
          .Key()
          .Integer("id_wms_zadanie", NotNull)
          .Integer("id_zamowienie", NotNull)
          .Integer("id_magazyn_dokument")
          .ForeignKey("fk_wms_zadanie_zamowienie_zadanie", "id_wms_zadanie", "wms_zadanie")
          .Constraint("uq_wms_zadanie_zamowienie", "UNIQUE (id_wms_zadanie, id_zamowienie)")
          .CreateSql(),
  };
}

} // namespace

// Any version other than 1 gets an empty description.
QString WmsTaskSchemaStepDescription(int AVersion) {
  if (AVersion != 1) return QString();
  return QString::fromUtf8(
      "Magazyn WMS: zadania (przyjęcia, rozlokowanie, kompletacja, uzupełnianie, do zebrania), pozycje, wykonania");
}

// The dialect is taken from the connection, so the same step yields SQL for each supported
// database.
QStringList WmsTaskSchemaStatements(const TDbConnection& AConnection, int AVersion) {
  if (AVersion != 1) return {};
  return Step1(TSqlDialect::Of(AConnection));
}

// The statements run one after another in Step1's order, inside whatever transaction the caller
// holds.
void CreateTaskTablesV1(TDbConnection& AConnection) {
  for (const QString& statement : WmsTaskSchemaStatements(AConnection, 1)) AConnection.ExecSQL(statement);
}

// The HasModule guard makes repeated registration harmless, so the module is added once per
// migrator.
void RegisterWmsTaskMigrationSteps(TDbMigrator& AMigrator) {
  if (AMigrator.HasModule(WmsTaskModuleName)) return;
  AMigrator.AddProc(WmsTaskModuleName, 1, WmsTaskSchemaStepDescription(1), CreateTaskTablesV1);
}

void RegisterWmsTaskMigrations() { RegisterWmsTaskMigrationSteps(TDbMigrator::Global()); }

// The table is checked first, so a database without wms_magazyn answers false instead of failing
// the query. Only a row with wlaczony = 1 for this firm and warehouse allows the receipt.
bool DeliveryReceiptAllowed(TDbConnection& AConnection, int32_t ACompanyId, int32_t AWarehouseId) {
  if (!TableExists(AConnection, QStringLiteral("wms_magazyn"))) return false;
  return SqlQueryInteger(AConnection,
                         QStringLiteral("SELECT COUNT(*) FROM wms_magazyn WHERE id_firma = :id_firma AND "
                                        "id_magazyn = :id_magazyn AND wlaczony = 1"),
                         {{"id_firma", ACompanyId}, {"id_magazyn", AWarehouseId}}) > 0;
}

void RegisterWmsDeliveryCheck() { TProductRepository::RegisterDeliveryCheck(DeliveryReceiptAllowed); }

// Registering a default-constructed check clears the one set by RegisterWmsDeliveryCheck.
void UnregisterWmsDeliveryCheck() { TProductRepository::RegisterDeliveryCheck(TDeliveryReceiptCheck()); }
