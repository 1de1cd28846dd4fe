/*
 * Frame of TProductRepository: provider checks, schema migration, program-wide hooks, the
 * replaceable clock and the thin query routines every operation uses. The hooks sit in one
 * function-local static shared by all repository objects. Connection, dialect, company repository
 * and clock belong to each object. Each query routine forwards to a connection-level helper on the
 * connection given to the constructor.
 */
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "firms/uCompanyRepository.h"
#include "platform/uDbConnection.h"
#include "stock/uProductSchema.h"

namespace {

// The program-wide hooks; emptied with the program's static objects at its end.
struct TRepositoryHooks {
  TProductRepository::TUsageEntries UsageChecks;
  TDeliveryReceiptCheck DeliveryCheck;
};

TRepositoryHooks& Hooks() {
  // Created on first call, so a registration made from another static object's constructor still
  // finds the hooks in place.
  static TRepositoryHooks Instance;
  return Instance;
}

bool SameName(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

} // namespace

TProductRepository::TProductRepository(TDbConnection* AConnection) : FConnection(AConnection) {
  if (!AConnection)
    throw EArgumentNilException(QStringLiteral("Repozytorium towarów wymaga połączenia z bazą danych."));
  // The null check must come first because the provider is read from the connection; dialect and
  // company repository are built only after both checks pass.
  const QString Provider = AConnection->ProviderName();
  if (!IsSupportedProvider(Provider))
    throw EProductError(Format(QStringLiteral("Towary i magazyn są obsługiwane w bazach SQL Server i SQLite (wybrano: %s)."),
                               Provider));
  FDialect = TSqlDialect::Of(*AConnection);
  FCompanies = std::make_unique<TCompanyRepository>(AConnection);
}

TProductRepository::~TProductRepository() = default;

bool TProductRepository::IsSupportedProvider(const QString& AProvider) {
  return TSqlDialect::OfProvider(AProvider).IsProgramDialect();
}

bool TProductRepository::SchemaExists() const { return TableExists(*FConnection, QStringLiteral("magazyn_pozycja")); }

void TProductRepository::CreateSchema() {
  // The firms' tables are migrated first; a failing goods migration raises with the migrator's
  // error text.
  FCompanies->CreateSchema();
  QString Error;
  if (!TDbMigrator::Global().MigrateModule(*FConnection, ProductModuleName, Error)) throw EProductError(Error);
}

// ---- Hooks ----

void TProductRepository::RegisterUsageCheck(const QString& AName, TProductUsageCheck ACheck) {
  // Removing any entry of the same name first makes a repeated registration replace the old check
  // and move it to the end.
  UnregisterUsageCheck(AName);
  Hooks().UsageChecks.append(TUsageEntry{AName, std::move(ACheck)});
}

void TProductRepository::UnregisterUsageCheck(const QString& AName) {
  Hooks().UsageChecks.removeIf([&](const TUsageEntry& AEntry) { return SameName(AEntry.Name, AName); });
}

void TProductRepository::RegisterDeliveryCheck(TDeliveryReceiptCheck ACheck) { Hooks().DeliveryCheck = std::move(ACheck); }

TProductRepository::TUsageEntries TProductRepository::UsageChecks() { return Hooks().UsageChecks; }

TDeliveryReceiptCheck TProductRepository::DeliveryCheck() { return Hooks().DeliveryCheck; }

// ---- Clock ----

QDateTime TProductRepository::CurrentTime() const { return FClock ? FClock() : QDateTime::currentDateTime(); }

// An empty function tests false in CurrentTime, which then reads the local clock.
void TProductRepository::SetClock(TProductClock AClock) { FClock = std::move(AClock); }

// ---- Query routines ----

std::unique_ptr<TDbQuery> TProductRepository::NewQuery(const QString& ASql) const {
  return std::make_unique<TDbQuery>(*FConnection, ASql);
}

int64_t TProductRepository::QueryInteger(const QString& ASql, TSqlIntegerParams AParams) const {
  return SqlQueryInteger(*FConnection, ASql, AParams);
}

int64_t TProductRepository::ExecSql(const QString& ASql, TSqlIntegerParams AParams) const {
  return SqlExecute(*FConnection, ASql, AParams);
}

int32_t TProductRepository::NewId(TDbQuery& AQuery) { return static_cast<int32_t>(AQuery.NewId()); }

void TProductRepository::InTransaction(const std::function<void()>& AProc) const { DbInTransaction(*FConnection, AProc); }
