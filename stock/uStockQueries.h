#pragma once
// Conventions every goods and stock repository shares: look-ups and statements with integer parameters,
// the 1/0 form of flags, and the optimistic-version conflict texts per kind of record.
//
// Parameters are set by name with the setters of TDbQuery, which skip a name the statement lacks and
// carry the NULL rules: empty text, integer 0 (SetIntegerParam) and an invalid date-time as NULL;
// Currency and SetParam values never NULL. Reading reverses them.
#include "common/uCurrency.h"
#include "db/uDbRowMapping.h"
#include "platform/uDbConnection.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <utility>

class TDbConnection;

// Pairs of parameter name and value, each set with TDbQuery::SetParam (0 stays 0).
using TSqlIntegerParams = std::initializer_list<std::pair<const char*, int64_t>>;

// The first column of the first row as an integer; 0 without a row or for NULL.
int64_t SqlQueryInteger(TDbConnection& AConnection, const QString& ASql, TSqlIntegerParams AParams = {});
// Runs a statement; the number of rows it changed.
int64_t SqlExecute(TDbConnection& AConnection, const QString& ASql, TSqlIntegerParams AParams = {});
// The audit columns utworzyl, data_utworzenia, zmienil, data_modyfikacji and wersja in a row mapping:
// read only, since a write takes them from the parameters ":uzytkownik" and ":czas"
// (StockAuditInsertValues, StockAuditUpdateAssignments); wersja is also the UPDATE's row condition beside
// the key, so an UPDATE of a changed row changes nothing.
template <class TRecord>
QList<typename TDbRowMapping<TRecord>::TDbColumn> StockAuditColumns() {
  using M = TDbRowMapping<TRecord>;
  return {M::template Field<&TRecord::CreatedBy>("utworzyl", dcuSelect),
          M::template Field<&TRecord::CreatedAt>("data_utworzenia", dcuSelect),
          M::template Field<&TRecord::ModifiedBy>("zmienil", dcuSelect),
          M::template Field<&TRecord::ModifiedAt>("data_modyfikacji", dcuSelect),
          M::template Field<&TRecord::Version>("wersja", dcuSelect | dcuKey)};
}
// The counterparty columns id_kontrahent (0 as NULL), kontrahent_nazwa and kontrahent_identyfikator of a
// record's Party; the texts are read as TStockParty::Make trims them.
template <class TRecord>
QList<typename TDbRowMapping<TRecord>::TDbColumn> StockPartyColumns() {
  using M = TDbRowMapping<TRecord>;
  using P = decltype(TRecord::Party);
  return {M::template Id<&TRecord::Party, &P::Id>("id_kontrahent"),
          M::Custom(
              "kontrahent_nazwa", dcuReadWrite,
              [](TRecord& R, const TDbQuery& Q, int I) { R.Party.Name = P::Make(0, Q.FieldText(I), QString()).Name; },
              [](const TRecord& R, TDbQuery& Q, const QString& N) { Q.SetTextParam(N, R.Party.Name); }),
          M::Custom(
              "kontrahent_identyfikator", dcuReadWrite,
              [](TRecord& R, const TDbQuery& Q, int I) { R.Party.TaxId = P::Make(0, QString(), Q.FieldText(I)).TaxId; },
              [](const TRecord& R, TDbQuery& Q, const QString& N) { Q.SetTextParam(N, R.Party.TaxId); })};
}
// A flag column written 1/0 that reads as set only from a stored 1.
template <class TRecord, auto AMember>
typename TDbRowMapping<TRecord>::TDbColumn StockFlagColumn(const char* AName, unsigned AUses = dcuReadWrite) {
  auto Column = TDbRowMapping<TRecord>::template Field<AMember>(AName, AUses);
  Column.Read = [](TRecord& R, const TDbQuery& Q, int I) { R.*AMember = Q.FieldInteger(I) == 1; };
  return Column;
}
// The audit columns' values of a new row: the user and the time as creator and last editor, version 0.
QList<std::pair<QString, QString>> StockAuditInsertValues();
// The audit assignments of an UPDATE: the user and the time as last editor, the version raised.
QStringList StockAuditUpdateAssignments();
// A decimal column that sums stored rows (which an older program or a direct edit may have put beyond any
// bound): its value, held at Currency's nearest end when it lies beyond Currency's range.
Currency StoredSumField(const TDbQuery& AQuery, int AIndex);
// A flag as written with SetParam.
constexpr int SqlBoolValue(bool AValue) { return AValue ? 1 : 0; }

// The kinds of record that carry an optimistic version.
enum TStockRecordKind { srkItem, srkWarehouse, srkDocument, srkOrder, srkInventory, srkPriceList };

// The pre-check text (the stored version differs; AModifiedBy made the last change). A warehouse has no
// pre-check: it gets the text of the failed update.
QString StaleVersionText(TStockRecordKind AKind, const QString& ACaption, const QString& AModifiedBy);
// The text of an UPDATE ... WHERE id = :id AND wersja = :wersja that changed no row.
QString LostUpdateText(TStockRecordKind AKind, const QString& ACaption);
// Raises EProductConflictError with StaleVersionText when AStoredVersion differs from ARecordVersion.
void CheckStoredVersion(TStockRecordKind AKind, const QString& ACaption, int32_t AStoredVersion, int32_t ARecordVersion,
                        const QString& AStoredModifiedBy);
// Raises EProductConflictError with LostUpdateText when ARowsChanged is 0.
void RequireRowUpdated(TStockRecordKind AKind, const QString& ACaption, int64_t ARowsChanged);
