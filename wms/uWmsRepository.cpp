/*
 * Holds the frame of TWmsRepository, which the other units build on. The constructor checks its
 * two borrowed dependencies and the provider, and records whether the dialect is SQL Server. The
 * clock defaults to local time and can be replaced. Every write of the other units goes through
 * WmsInTransaction. That routine joins a transaction already open, or opens one itself and
 * lengthens the SQLite busy timeout only for its own duration.
 */
#include "wms/uWmsRepository.h"

#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"
#include "stock/uStockDocument.h"
#include "wms/uWmsSchema.h"

#include <optional>

namespace {

QDateTime LocalNow() { return QDateTime::currentDateTime(); }

// Restores the connection's busy timeout when the transaction routine ends.
class TBusyTimeoutScope {
public:
  TBusyTimeoutScope(TDbConnection& AConnection, int AMilliseconds)
      : FConnection(AConnection), FPrevious(AConnection.BusyTimeout()) {
    FConnection.SetBusyTimeout(AMilliseconds);
  }
  ~TBusyTimeoutScope() { FConnection.SetBusyTimeout(FPrevious); }
  TBusyTimeoutScope(const TBusyTimeoutScope&) = delete;
  TBusyTimeoutScope& operator=(const TBusyTimeoutScope&) = delete;

private:
  TDbConnection& FConnection;
  int FPrevious;
};

} // namespace

void WmsInTransaction(TDbConnection& AConnection, int AWriteWaitMs, const std::function<void()>& AProc) {
  // Joining an open transaction means no busy wait, no commit or rollback, and a busy error from
  // AProc passes unchanged because nothing here catches it.
  if (AConnection.InTransaction()) {
    AProc();
    return;
  }
  // Optional, so a SQL Server connection keeps its timeout untouched; declared before the try, it
  // is destroyed after the commit, rollback or rethrow, which restores the previous value on every
  // exit path.
  std::optional<TBusyTimeoutScope> wait;
  if (AConnection.IsSQLiteProvider()) wait.emplace(AConnection, AWriteWaitMs);
  try {
    // On SQLite the write lock is taken here, so two writers queue instead of failing at their first write.
    DbInTransaction(AConnection, AProc);
  } catch (const EDatabaseError& E) {
    // Only the busy kind becomes EWmsError; every other database error is raised again with its
    // own type.
    if (E.Kind() == dekBusy) throw EWmsError(DbErrorText(dekBusy));
    throw;
  }
}

TWmsRepository::TWmsRepository(TDbConnection* AConnection, TProductRepository* AProducts)
    : FConnection(AConnection), FProducts(AProducts), FClock(LocalNow) {
  if (!AConnection) throw EArgumentNilException(QStringLiteral("Repozytorium WMS wymaga połączenia z bazą danych."));
  if (!AProducts)
    throw EArgumentNilException(QStringLiteral("Repozytorium WMS wymaga repozytorium kartoteki towarów."));
  const QString provider = DbDialectName(*AConnection);
  if (!TProductRepository::IsSupportedProvider(provider))
    throw EWmsError(Format(QStringLiteral("Magazyn WMS jest obsługiwany w bazach SQL Server i SQLite (wybrano: %s)."),
                           provider));
  // FIsSqlServer decides whether LockDocuments takes the application lock; any other provider that
  // IsSupportedProvider accepts is handled as SQLite.
  FIsSqlServer = provider.compare(QStringLiteral("SQL Server"), Qt::CaseInsensitive) == 0;
}

TWmsRepository::~TWmsRepository() { FCodeResolver.reset(); }

// An empty function is replaced by LocalNow, so CurrentTime never calls an empty std::function.
void TWmsRepository::SetClock(TWmsClock AClock) { FClock = AClock ? std::move(AClock) : TWmsClock(LocalNow); }

bool TWmsRepository::SchemaExists() const { return TableExists(*FConnection, QStringLiteral("wms_ruch")); }

void TWmsRepository::CreateSchema() {
  try {
    FProducts->CreateSchema();
  } catch (const EProductError& E) {
    throw EWmsError(E.Message());
  }
  QString error;
  if (!TDbMigrator::Global().MigrateModule(*FConnection, WmsModuleName, error)) throw EWmsError(error);
}

std::unique_ptr<TDbQuery> TWmsRepository::NewQuery(const QString& ASql) const {
  return std::make_unique<TDbQuery>(*FConnection, ASql);
}

Currency TWmsRepository::ScalarCurrency(const QString& ASql,
                                        std::initializer_list<std::pair<const char*, int64_t>> AParams) const {
  TDbQuery query(*FConnection, ASql);
  for (const auto& [name, value] : AParams) query.SetParam(QString::fromLatin1(name), value);
  query.Open();
  // Without a row the result is a default-constructed Currency, zero.
  return query.Eof() ? Currency() : query.FieldCurrency(0);
}

QDateTime TWmsRepository::CurrentTime() const { return FClock(); }

void TWmsRepository::CheckWarehouse(int32_t ACompanyId, int32_t AWarehouseId) const {
  if (AWarehouseId == 0) return;
  TWarehouse warehouse;
  if (!FProducts->FindWarehouse(AWarehouseId, warehouse) || warehouse.CompanyId != ACompanyId)
    throw EWmsError(QStringLiteral("Nie znaleziono magazynu - mógł zostać usunięty."));
}

// Builds a temporary stock document only to reuse its numbering, so WMS lists show the same
// numbers as the stock documents.
QString TWmsRepository::DocumentNumberText(int AKindCode, int32_t AYear, int32_t ASequence) {
  TStockDocument document;
  document.Kind = StockDocumentKindOf(AKindCode);
  document.Year = AYear;
  document.Sequence = ASequence;
  return StockDocumentNumber(document);
}

void TWmsRepository::InTransaction(const std::function<void()>& AProc) const {
  WmsInTransaction(*FConnection, FWriteWait, AProc);
}
