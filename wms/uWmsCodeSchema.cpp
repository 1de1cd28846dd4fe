/*
 * Builds and registers the version 1 schema of the code module, plus a product usage check. Step1
 * composes the CREATE TABLE and CREATE INDEX statements in the connection's SQL dialect.
 * WmsCodeSchemaStatements hands them out by version, and CreateCodeTablesV1 runs them in order.
 * RegisterWmsCodeMigrationSteps adds that procedure to a migrator only once per module name.
 * WmsCodeProductUsageCheck is registered by name with the product repository and reports products
 * that supplier codes refer to.
 */
#include "wms/uWmsCodeSchema.h"

#include "db/uDbMigrations.h"
#include "db/uSqlTable.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"
#include "stock/uStockQueries.h"

namespace {

// These are shared column suffixes; the DEFAULT forms let inserts that omit those columns still
// satisfy NOT NULL.
const QString NotNull = QStringLiteral("NOT NULL");
const QString ZeroNotNull = QStringLiteral("DEFAULT 0 NOT NULL");
const QString OneNotNull = QStringLiteral("DEFAULT 1 NOT NULL");

// Each index statement follows the CREATE of its table, so the list must be run in this order.
QStringList Step1(const TSqlDialect& D) {
  return {
      TSqlTable(D, "wms_schemat_kodu")
          .Key()
          .Integer("id_firma", NotNull)
          .Integer("id_magazyn")
          .Integer("id_kontrahent")
          .Text("kontrahent_nazwa", 200)
          .Text("kontrahent_nip", 20)
          .Text("nazwa", 100, NotNull)
          .Small("rodzaj", NotNull)
          .Integer("kolejnosc", ZeroNotNull)
          .Small("aktywny", OneNotNull)
          .Text("prefiks", 20)
          .Text("wzor", 200)
          .Text("ai_daty", 2)
          .Small("miejsca_dziesietne", ZeroNotNull)
          .Text("opis", 500)
          .Audit()
          .ForeignKey("fk_wms_schemat_kodu_firma", "id_firma", "firma")
          .Constraint("ck_wms_schemat_kodu_rodzaj", "CHECK (rodzaj BETWEEN 1 AND 20)")
          .Constraint("ck_wms_schemat_kodu_aktywny", "CHECK (aktywny IN (0, 1))")
          .CreateSql(),
      TSqlTable::IndexSql("ix_wms_schemat_kodu_firma", "wms_schemat_kodu", "id_firma, kolejnosc"),
      TSqlTable(D, "wms_kod_dostawcy")
          .Key()
          .Integer("id_firma", NotNull)
          .Integer("id_towar", NotNull)
          .Integer("id_kontrahent")
          .Text("kontrahent_nazwa", 200)
          .Text("kontrahent_nip", 20)
          .Text("kod", 50, NotNull)
          .Text("jednostka", 20)
          .Text("utworzyl", 100)
          .DateTime("data_utworzenia")
          .ForeignKey("fk_wms_kod_dostawcy_firma", "id_firma", "firma")
          .ForeignKey("fk_wms_kod_dostawcy_towar", "id_towar", "towar")
          .CreateSql(),
      TSqlTable::IndexSql("ix_wms_kod_dostawcy_kod", "wms_kod_dostawcy", "id_firma, kod"),
      TSqlTable(D, "wms_schemat_etykiety")
          .Key()
          .Integer("id_firma", NotNull)
          .Text("nazwa", 100, NotNull)
          .Small("symbologia", NotNull)
          .Small("zawiera_kod", OneNotNull)
          .Small("zawiera_partie", OneNotNull)
          .Small("zawiera_date_waznosci", OneNotNull)
          .Small("zawiera_ilosc", ZeroNotNull)
          .Small("domyslny", ZeroNotNull)
          .Audit()
          .ForeignKey("fk_wms_schemat_etykiety_firma", "id_firma", "firma")
          .Constraint("ck_wms_schemat_etykiety_symbologia", "CHECK (symbologia BETWEEN 1 AND 20)")
          .CreateSql(),
  };
}

} // namespace

QString WmsCodeSchemaStepDescription(int AVersion) {
  // Version 1 is the only step; any other version gives an empty description.
  if (AVersion != 1) return QString();
  return QString::fromUtf8("Magazyn WMS: oznaczanie towaru - schematy kodów, kody dostawców, schematy etykiet");
}

QStringList WmsCodeSchemaStatements(const TDbConnection& AConnection, int AVersion) {
  // For an unknown version the list is empty, so running it executes nothing.
  if (AVersion != 1) return {};
  return Step1(TSqlDialect::Of(AConnection));
}

void CreateCodeTablesV1(TDbConnection& AConnection) {
  // The statements run one by one on the given connection; this function starts no transaction of
  // its own.
  for (const QString& statement : WmsCodeSchemaStatements(AConnection, 1)) AConnection.ExecSQL(statement);
}

void RegisterWmsCodeMigrationSteps(TDbMigrator& AMigrator) {
  // The HasModule guard makes repeated registration a no-op, as RegisterWmsCodeMigrations relies
  // on.
  if (AMigrator.HasModule(WmsCodeModuleName)) return;
  AMigrator.AddProc(WmsCodeModuleName, 1, WmsCodeSchemaStepDescription(1), CreateCodeTablesV1);
}

void RegisterWmsCodeMigrations() { RegisterWmsCodeMigrationSteps(TDbMigrator::Global()); }

QString WmsCodeProductUsageCheck(TDbConnection& AConnection, int32_t AProductId) {
  // On a database without the module's tables, the check raises no objection instead of failing
  // the query.
  if (!TableExists(AConnection, QStringLiteral("wms_kod_dostawcy"))) return QString();
  // The count filters only by product, not by company.
  const int64_t codes = SqlQueryInteger(
      AConnection, QStringLiteral("SELECT COUNT(*) FROM wms_kod_dostawcy WHERE id_towar = :id_towar"),
      {{"id_towar", AProductId}});
  // A non-empty text is the reason the product counts as in use.
  return codes > 0 ? QString::fromUtf8("ma kody dostawców w oznaczaniu towaru WMS") : QString();
}

void RegisterWmsCodeProductUsageCheck() {
  // Registration is keyed by WmsCodeUsageCheckName, which is the key
  // UnregisterWmsCodeProductUsageCheck removes.
  TProductRepository::RegisterUsageCheck(WmsCodeUsageCheckName, WmsCodeProductUsageCheck);
}

void UnregisterWmsCodeProductUsageCheck() { TProductRepository::UnregisterUsageCheck(WmsCodeUsageCheckName); }
