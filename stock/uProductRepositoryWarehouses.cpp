// Warehouse operations of TProductRepository.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uStockQueries.h"

namespace {

using TWarehouseMapping = TDbRowMapping<TWarehouse>;

// The firm is set once, by the INSERT.
const TWarehouseMapping& WarehouseMapping() {
  using M = TWarehouseMapping;
  using W = TWarehouse;
  // The mapping is built once on first use. StockAuditColumns adds the audit columns to the
  // table's own fields.
  static const M Map(QStringLiteral("magazyn"), QList<M::TDbColumn>{
                                                    M::Key<&W::Id>("id"),
                                                    M::Field<&W::CompanyId>("id_firma", dcuSelect | dcuInsert),
                                                    M::Field<&W::Code>("kod"),
                                                    M::Field<&W::Name>("nazwa"),
                                                    M::Field<&W::Description>("opis"),
                                                    M::Field<&W::Active>("aktywny"),
                                                } + StockAuditColumns<W>());
  return Map;
}

// The SELECT text is built once from the mapping's column list and reused by every read.
const QString& SelectSql() {
  static const QString Sql = QStringLiteral("SELECT ") + WarehouseMapping().SelectList() + QStringLiteral(" FROM magazyn");
  return Sql;
}

// Besides the row's fields, the query binds uzytkownik and czas, the values the audit assignments
// and audit insert values refer to.
void BindWarehouse(TDbQuery& AQuery, const TWarehouse& W, const QString& AUser, const QDateTime& AStamp) {
  WarehouseMapping().Bind(AQuery, W);
  AQuery.SetTextParam(QStringLiteral("uzytkownik"), AUser);
  AQuery.SetDateTimeParam(QStringLiteral("czas"), AStamp);
}

} // namespace

// Inactive warehouses count too: a firm uses warehouses as soon as it has one.
bool TProductRepository::UsesWarehouses(int32_t ACompanyId) const {
  return QueryInteger(QStringLiteral("SELECT COUNT(*) FROM magazyn WHERE id_firma = :id_firma"), {{"id_firma", ACompanyId}}) > 0;
}

// Rows come sorted by code, and by id where codes tie.
TWarehouses TProductRepository::GetWarehouses(int32_t ACompanyId, bool AIncludeInactive) const {
  auto Query = NewQuery(SelectSql() + QStringLiteral(" WHERE id_firma = :id_firma") +
                        (AIncludeInactive ? QString() : QStringLiteral(" AND aktywny = 1")) +
                        QStringLiteral(" ORDER BY kod, id"));
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  return DbReadRows(WarehouseMapping(), *Query);
}

// AWarehouse is reset first, so a false result always leaves an empty warehouse. Id 0 means no
// warehouse, and no query is run.
bool TProductRepository::FindWarehouse(int32_t AId, TWarehouse& AWarehouse) const {
  AWarehouse = TWarehouse();
  if (AId == 0) return false;
  auto Query = NewQuery(SelectSql() + QStringLiteral(" WHERE id = :id"));
  Query->SetParam(QStringLiteral("id"), AId);
  const TWarehouses Found = DbReadRows(WarehouseMapping(), *Query);
  if (Found.isEmpty()) return false;
  AWarehouse = Found.front();
  return true;
}

// The code check ignores case, because both sides are upper-cased. The condition "id <> :id"
// leaves the saved row out, and for a new warehouse (Id 0) every row of the firm is compared. An
// update that changes no row is reported by RequireRowUpdated.
void TProductRepository::SaveWarehouse(TWarehouse& AWarehouse, const QString& AUser) {
  TWarehouse W = NormalizeWarehouse(AWarehouse);
  if (const QString Message = ValidateWarehouse(W); !Message.isEmpty()) throw EProductError(Message);

  auto Duplicate = NewQuery(QStringLiteral("SELECT COUNT(*) FROM magazyn WHERE id_firma = :id_firma AND id <> :id AND ") +
                            Dialect().UpperText(QStringLiteral("kod")) + QStringLiteral(" = :kod"));
  Duplicate->SetParam(QStringLiteral("id_firma"), W.CompanyId);
  Duplicate->SetParam(QStringLiteral("id"), W.Id);
  Duplicate->SetTextParam(QStringLiteral("kod"), W.Code.toUpper());
  Duplicate->Open();
  if (Duplicate->FieldInteger(0) > 0)
    throw EProductError(Format(QStringLiteral("Skrót magazynu „%s” jest już używany w tej firmie."), W.Code));
  // The count query is released before the write transaction starts.
  Duplicate.reset();

  const QDateTime Stamp = CurrentTime();
  InTransaction([&] {
    if (W.Id != 0) {
      auto Update = NewQuery(WarehouseMapping().UpdateSql(StockAuditUpdateAssignments()));
      BindWarehouse(*Update, W, AUser, Stamp);
      RequireRowUpdated(srkWarehouse, W.Code, Update->ExecSQL());
    } else {
      auto Insert = NewQuery(WarehouseMapping().InsertSql(Connection(), StockAuditInsertValues()));
      BindWarehouse(*Insert, W, AUser, Stamp);
      W.Id = NewId(*Insert);
    }
  });

  // AWarehouse is replaced by the stored row, so the caller sees the new id and audit fields.
  // After a throw it keeps its input.
  if (!FindWarehouse(W.Id, AWarehouse)) throw EProductError(QStringLiteral("Nie znaleziono zapisanego magazynu."));
}

// A missing warehouse is ignored. Any stock line, document (as source or target warehouse) or
// inventory that refers to it blocks the delete.
void TProductRepository::DeleteWarehouse(int32_t AId) {
  TWarehouse W;
  if (!FindWarehouse(AId, W)) return;
  const int64_t Uses =
      QueryInteger(QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja WHERE id_magazyn = :id"), {{"id", AId}}) +
      QueryInteger(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE id_magazyn = :id OR id_magazyn_docelowy = :id"),
                   {{"id", AId}}) +
      QueryInteger(QStringLiteral("SELECT COUNT(*) FROM inwentaryzacja WHERE id_magazyn = :id"), {{"id", AId}});
  if (Uses > 0)
    throw EProductError(Format(QStringLiteral("Magazyn %s ma dokumenty magazynowe albo inwentaryzacje - zamiast usuwać, "
                                              "oznacz go jako nieaktywny."),
                               WarehouseCaption(W)));
  InTransaction([&] { ExecSql(QStringLiteral("DELETE FROM magazyn WHERE id = :id"), {{"id", AId}}); });
}

QString TProductRepository::WarehouseNameOf(int32_t AId) const {
  TWarehouse W;
  return FindWarehouse(AId, W) ? W.Name : QString();
}

// Id 0 means no warehouse and passes. A warehouse of another firm is refused as if it had been
// deleted.
void TProductRepository::RequireWarehouseUsable(int32_t ACompanyId, int32_t AWarehouseId, bool ARequireActive) const {
  if (AWarehouseId == 0) return;
  TWarehouse W;
  if (!FindWarehouse(AWarehouseId, W) || W.CompanyId != ACompanyId)
    throw EProductError(QStringLiteral("Nie znaleziono magazynu - mógł zostać usunięty."));
  if (ARequireActive && !W.Active)
    throw EProductError(Format(QStringLiteral("Magazyn %s jest nieaktywny - wybierz inny magazyn."), WarehouseCaption(W)));
}
