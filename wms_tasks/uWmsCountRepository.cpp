/*
 * Builds the repository frame on top of the WMS repository. The constructor caches the WMS
 * repository's connection and whether it is SQL Server. The helpers below open queries on that
 * connection, bind named integer parameters, read single values, round quantities, give the
 * current time and run writes through the WMS repository's transaction routine and write wait. The
 * other parts of the class reach the database and the clock through these helpers and the WMS
 * repository.
 */
#include "wms_tasks/uWmsCountRepository.h"

#include "common/uException.h"
#include "db/uDbMigrations.h"
#include "platform/uDbConnection.h"
#include "wms_tasks/uWmsCountSchema.h"

TWmsCountRepository::TWmsCountRepository(TWmsRepository* AWms) : FWms(AWms), FConnection(nullptr), FIsSqlServer(false) {
  if (!AWms) throw EArgumentNilException(QString::fromUtf8("Spis lokalizacji wymaga repozytorium WMS."));
  FConnection = &AWms->Connection();
  FIsSqlServer = AWms->IsSqlServer();
}

bool TWmsCountRepository::SchemaExists() const { return TableExists(*FConnection, QStringLiteral("wms_spis")); }

void TWmsCountRepository::CreateSchema() {
  FWms->CreateSchema();
  QString error;
  if (!TDbMigrator::Global().MigrateModule(*FConnection, WmsCountModuleName, error)) throw EWmsError(error);
}

std::unique_ptr<TDbQuery> TWmsCountRepository::NewQuery(const QString& ASql) const {
  return std::make_unique<TDbQuery>(*FConnection, ASql);
}

void TWmsCountRepository::SetQuantityParam(TDbQuery& AQuery, const QString& AName, Currency AValue, bool AIsCounted) {
  // A statement without this parameter is left alone, so one routine serves statement texts that
  // may omit spisano.
  if (!AQuery.ParamExists(AName)) return;
  if (AIsCounted)
    AQuery.SetCurrencyParam(AName, AValue);
  else
    AQuery.SetNullParam(AName);
}

int64_t TWmsCountRepository::ExecuteWithInts(const QString& ASql, TWmsCountIntParams AParams) const {
  TDbQuery query(*FConnection, ASql);
  for (const auto& [name, value] : AParams) query.SetParam(QString::fromLatin1(name), value);
  return query.ExecSQL();
}

int64_t TWmsCountRepository::ScalarInt(const QString& ASql, TWmsCountIntParams AParams) const {
  TDbQuery query(*FConnection, ASql);
  for (const auto& [name, value] : AParams) query.SetParam(QString::fromLatin1(name), value);
  query.Open();
  // A query that returns no row gives 0, and ClearCount reads that 0 as a line that does not
  // exist.
  return query.Eof() ? 0 : query.FieldInteger(0);
}

int32_t TWmsCountRepository::ExecuteInsert(TDbQuery& AQuery) { return static_cast<int32_t>(AQuery.NewId()); }

// Rounds half to even at Currency::Decimals, so a value exactly halfway goes to the even last
// digit rather than always up.
Currency TWmsCountRepository::RoundQuantity(Currency AValue) { return AValue.Round(Currency::Decimals, rndHalfEven); }

QDateTime TWmsCountRepository::CurrentTime() const { return FWms->Clock()(); }

void TWmsCountRepository::InTransaction(const std::function<void()>& AProc) const {
  WmsInTransaction(*FConnection, FWms->WriteWait(), AProc);
}
