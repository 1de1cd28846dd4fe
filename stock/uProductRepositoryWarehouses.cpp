// Warehouse operations of TProductRepository.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uStockQueries.h"

namespace {

const QString SelectSql = QStringLiteral(
    "SELECT id, id_firma, kod, nazwa, opis, aktywny, utworzyl, data_utworzenia, zmienil, data_modyfikacji, wersja "
    "FROM magazyn");

TWarehouse ReadWarehouse(const TDbQuery& AQuery) {
  TWarehouse W;
  W.Id = static_cast<int32_t>(AQuery.FieldInteger(0));
  W.CompanyId = static_cast<int32_t>(AQuery.FieldInteger(1));
  W.Code = AQuery.FieldText(2);
  W.Name = AQuery.FieldText(3);
  W.Description = AQuery.FieldText(4);
  W.Active = AQuery.FieldInteger(5) != 0;
  ReadStockAuditColumns(W, AQuery, 6);
  return W;
}

void BindWarehouse(TDbQuery& AQuery, const TWarehouse& W, const QString& AUser, const QDateTime& AStamp) {
  AQuery.SetParam(QStringLiteral("id"), W.Id);
  AQuery.SetParam(QStringLiteral("id_firma"), W.CompanyId);
  AQuery.SetTextParam(QStringLiteral("kod"), W.Code);
  AQuery.SetTextParam(QStringLiteral("nazwa"), W.Name);
  AQuery.SetTextParam(QStringLiteral("opis"), W.Description);
  AQuery.SetParam(QStringLiteral("aktywny"), SqlBoolValue(W.Active));
  AQuery.SetTextParam(QStringLiteral("uzytkownik"), AUser);
  AQuery.SetDateTimeParam(QStringLiteral("czas"), AStamp);
  AQuery.SetParam(QStringLiteral("wersja"), W.Version);
}

} // namespace

bool TProductRepository::UsesWarehouses(int32_t ACompanyId) const {
  return QueryInteger(QStringLiteral("SELECT COUNT(*) FROM magazyn WHERE id_firma = :id_firma"), {{"id_firma", ACompanyId}}) > 0;
}

TWarehouses TProductRepository::GetWarehouses(int32_t ACompanyId, bool AIncludeInactive) const {
  auto Query = NewQuery(SelectSql + QStringLiteral(" WHERE id_firma = :id_firma") +
                        (AIncludeInactive ? QString() : QStringLiteral(" AND aktywny = 1")) +
                        QStringLiteral(" ORDER BY kod, id"));
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  TWarehouses Result;
  for (Query->Open(); !Query->Eof(); Query->Next()) Result.append(ReadWarehouse(*Query));
  return Result;
}

bool TProductRepository::FindWarehouse(int32_t AId, TWarehouse& AWarehouse) const {
  AWarehouse = TWarehouse();
  if (AId == 0) return false;
  auto Query = NewQuery(SelectSql + QStringLiteral(" WHERE id = :id"));
  Query->SetParam(QStringLiteral("id"), AId);
  Query->Open();
  if (Query->Eof()) return false;
  AWarehouse = ReadWarehouse(*Query);
  return true;
}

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
  Duplicate.reset();

  const QDateTime Stamp = CurrentTime();
  InTransaction([&] {
    if (W.Id != 0) {
      auto Update = NewQuery(QStringLiteral(
          "UPDATE magazyn SET kod = :kod, nazwa = :nazwa, opis = :opis, aktywny = :aktywny, zmienil = :uzytkownik, "
          "data_modyfikacji = :czas, wersja = wersja + 1 WHERE id = :id AND wersja = :wersja"));
      BindWarehouse(*Update, W, AUser, Stamp);
      RequireRowUpdated(srkWarehouse, W.Code, Update->ExecSQL());
    } else {
      auto Insert = NewQuery(DbInsertSql(
          Connection(),
          QStringLiteral("INSERT INTO magazyn (id_firma, kod, nazwa, opis, aktywny, utworzyl, data_utworzenia, zmienil, "
                         "data_modyfikacji, wersja)"),
          QStringLiteral("VALUES (:id_firma, :kod, :nazwa, :opis, :aktywny, :uzytkownik, :czas, :uzytkownik, :czas, 0)")));
      BindWarehouse(*Insert, W, AUser, Stamp);
      W.Id = NewId(*Insert);
    }
  });

  if (!FindWarehouse(W.Id, AWarehouse)) throw EProductError(QStringLiteral("Nie znaleziono zapisanego magazynu."));
}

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

void TProductRepository::RequireWarehouseUsable(int32_t ACompanyId, int32_t AWarehouseId, bool ARequireActive) const {
  if (AWarehouseId == 0) return;
  TWarehouse W;
  if (!FindWarehouse(AWarehouseId, W) || W.CompanyId != ACompanyId)
    throw EProductError(QStringLiteral("Nie znaleziono magazynu - mógł zostać usunięty."));
  if (ARequireActive && !W.Active)
    throw EProductError(Format(QStringLiteral("Magazyn %s jest nieaktywny - wybierz inny magazyn."), WarehouseCaption(W)));
}
