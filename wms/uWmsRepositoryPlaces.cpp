// Fixed product places of TWmsRepository: one location per product and warehouse with its minimum and
// maximum quantity.
#include "wms/uWmsRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProduct.h"
#include "stock/uProductRepository.h"
#include "stock/uStockQueries.h"

namespace {

// Turns a UTF-8 source literal into a QString, so the messages below with Polish letters reach the
// user intact.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// The column order of this SELECT is the index order ReadProductPlace uses, so a new column must
// go at the end or every index there shifts. The inner join leaves out places whose product row is
// missing. The left join keeps places whose location matches no row.
const QString& PlaceSelectSql() {
  // Built once, on the first call, and shared by both readers.
  static const QString Sql = QStringLiteral(
      "SELECT p.id, p.id_firma, p.id_towar, p.id_magazyn, p.id_wms_lokalizacja, p.stan_min, p.stan_max, p.utworzyl, "
      "p.data_utworzenia, p.zmienil, p.data_modyfikacji, p.wersja, t.kod, t.nazwa, t.jednostka, l.kod AS lokalizacja "
      "FROM wms_towar p JOIN towar t ON t.id = p.id_towar LEFT JOIN wms_lokalizacja l ON l.id = p.id_wms_lokalizacja");
  return Sql;
}

// Maps one row by position. Columns 0 to 11 are wms_towar's own columns, 12 to 14 are the
// product's code, name and unit, and 15 is the location code. LocationQuantity is not read here;
// callers fill it in afterwards.
TWmsProductPlace ReadProductPlace(const TDbQuery& AQuery) {
  TWmsProductPlace place;
  place.Id = static_cast<int32_t>(AQuery.FieldInteger(0));
  place.CompanyId = static_cast<int32_t>(AQuery.FieldInteger(1));
  place.ProductId = static_cast<int32_t>(AQuery.FieldInteger(2));
  place.WarehouseId = static_cast<int32_t>(AQuery.FieldInteger(3));
  place.LocationId = static_cast<int32_t>(AQuery.FieldInteger(4));
  place.MinQuantity = AQuery.FieldCurrency(5);
  place.MaxQuantity = AQuery.FieldCurrency(6);
  place.CreatedBy = AQuery.FieldText(7);
  place.CreatedAt = AQuery.FieldDateTime(8);
  place.ModifiedBy = AQuery.FieldText(9);
  place.ModifiedAt = AQuery.FieldDateTime(10);
  place.Version = static_cast<int32_t>(AQuery.FieldInteger(11));
  place.ProductCode = AQuery.FieldText(12);
  place.ProductName = AQuery.FieldText(13);
  place.UnitName = AQuery.FieldText(14);
  place.LocationCode = AQuery.FieldText(15);
  return place;
}

} // namespace

// Lists a firm's places in one warehouse, ordered by product name and then id. AProductId 0 lists
// every product; any other value narrows the list to that product.
TWmsProductPlaces TWmsRepository::GetProductPlaces(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId) const {
  QString sql = PlaceSelectSql() + QStringLiteral(" WHERE p.id_firma = :id_firma AND p.id_magazyn = :id_magazyn");
  if (AProductId != 0) sql += QStringLiteral(" AND p.id_towar = :id_towar");
  sql += QStringLiteral(" ORDER BY t.nazwa, p.id");
  auto query = NewQuery(sql);
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  query->SetParam(QStringLiteral("id_towar"), AProductId);
  TWmsProductPlaces places;
  for (query->Open(); !query->Eof(); query->Next()) places.append(ReadProductPlace(*query));
  query->Close();
  // Stock at each place's location is looked up only after all rows are read, with one call per
  // place. Places with LocationId 0 keep the default quantity.
  for (TWmsProductPlace& place : places)
    if (place.LocationId != 0)
      place.LocationQuantity = LocationQuantity(place.LocationId, place.ProductId, false, QString(), QDate());
  return places;
}

// There is no firm filter here, and APlace is reset first, so a false return leaves it default.
// Only the first row is read. SaveProductPlace refuses a second place for the same product and
// warehouse, which keeps this to one row.
bool TWmsRepository::FindProductPlace(int32_t AProductId, int32_t AWarehouseId, TWmsProductPlace& APlace) const {
  APlace = TWmsProductPlace();
  auto query =
      NewQuery(PlaceSelectSql() + QStringLiteral(" WHERE p.id_towar = :id_towar AND p.id_magazyn = :id_magazyn"));
  query->SetParam(QStringLiteral("id_towar"), AProductId);
  query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  query->Open();
  if (query->Eof()) return false;
  APlace = ReadProductPlace(*query);
  query->Close();
  if (APlace.LocationId != 0)
    APlace.LocationQuantity = LocationQuantity(APlace.LocationId, APlace.ProductId, false, QString(), QDate());
  return true;
}

// Validates the place, checks the references, rejects a duplicate, and then inserts or
// version-updates it. Finally it reloads APlace, so the caller gets the stored id, version, audit
// stamps, product texts and location stock.
void TWmsRepository::SaveProductPlace(TWmsProductPlace& APlace, const QString& AUser) {
  const QString invalid = ValidateWmsProductPlace(APlace);
  if (!invalid.isEmpty()) throw EWmsError(invalid);
  CheckWarehouse(APlace.CompanyId, APlace.WarehouseId);
  TProduct product;
  // A product of another firm is reported the same way as a missing one.
  if (!FProducts->FindProduct(APlace.ProductId, product) || product.CompanyId != APlace.CompanyId)
    throw EWmsError(Text("Nie znaleziono towaru - mógł zostać usunięty."));
  if (product.Kind != pkGoods) throw EWmsError(Text("Lokalizację stałą ma tylko towar (nie usługa ani zestaw)."));
  // LocationId 0 means no location, so the location check is skipped.
  if (APlace.LocationId != 0) RequireLocationInWarehouse(APlace.LocationId, APlace.CompanyId, APlace.WarehouseId);
  TWmsProductPlace existing;
  // Finding the place being edited (the same Id) is allowed. Example: editing place 7 finds place
  // 7 and passes, but a new place (Id 0) that finds place 7 throws, naming place 7's location
  // code.
  if (FindProductPlace(APlace.ProductId, APlace.WarehouseId, existing) && existing.Id != APlace.Id)
    throw EWmsError(
        Format(Text("Towar %s ma już lokalizację stałą w tym magazynie (%s)."), product.Code, existing.LocationCode));
  InTransaction([&] {
    const QDateTime now = CurrentTime();
    if (APlace.Id == 0) {
      // Creator and modifier get the same user and time, and the version starts at 1.
      auto insert = NewQuery(DbInsertSql(
          Connection(),
          QStringLiteral("INSERT INTO wms_towar (id_firma, id_towar, id_magazyn, id_wms_lokalizacja, stan_min, "
                         "stan_max, utworzyl, data_utworzenia, zmienil, data_modyfikacji, wersja)"),
          QStringLiteral(
              "VALUES (:id_firma, :id_towar, :id_magazyn, :id_lokalizacja, :stan_min, :stan_max, :uzytkownik, "
              ":teraz, :uzytkownik, :teraz, 1)")));
      insert->SetParam(QStringLiteral("id_firma"), APlace.CompanyId);
      insert->SetParam(QStringLiteral("id_towar"), APlace.ProductId);
      insert->SetParam(QStringLiteral("id_magazyn"), APlace.WarehouseId);
      insert->SetIntegerParam(QStringLiteral("id_lokalizacja"), APlace.LocationId);
      insert->SetCurrencyParam(QStringLiteral("stan_min"), APlace.MinQuantity);
      insert->SetCurrencyParam(QStringLiteral("stan_max"), APlace.MaxQuantity);
      insert->SetTextParam(QStringLiteral("uzytkownik"), AUser);
      insert->SetDateTimeParam(QStringLiteral("teraz"), now);
      // NewId yields the new row's id. The reload below searches by product and warehouse, not by
      // this id.
      APlace.Id = static_cast<int32_t>(insert->NewId());
      return;
    }
    // The row changes only while its version still equals the one read. Firm, product and
    // warehouse are never changed by an update.
    auto update = NewQuery(QStringLiteral(
        "UPDATE wms_towar SET id_wms_lokalizacja = :id_lokalizacja, stan_min = :stan_min, stan_max = :stan_max, "
        "zmienil = :uzytkownik, data_modyfikacji = :teraz, wersja = wersja + 1 WHERE id = :id AND wersja = :wersja"));
    update->SetIntegerParam(QStringLiteral("id_lokalizacja"), APlace.LocationId);
    update->SetCurrencyParam(QStringLiteral("stan_min"), APlace.MinQuantity);
    update->SetCurrencyParam(QStringLiteral("stan_max"), APlace.MaxQuantity);
    update->SetTextParam(QStringLiteral("uzytkownik"), AUser);
    update->SetDateTimeParam(QStringLiteral("teraz"), now);
    update->SetParam(QStringLiteral("id"), APlace.Id);
    update->SetParam(QStringLiteral("wersja"), APlace.Version);
    // Zero rows means the place was deleted, or its version moved on, since it was read. The
    // conflict error then leaves the lambda through InTransaction.
    if (update->ExecSQL() == 0)
      throw EWmsConflictError(
          Text("Lokalizację stałą towaru zmienił w międzyczasie inny użytkownik - otwórz ją ponownie."));
  });
  // Rereads the saved row, so APlace carries the new version, audit stamps and location stock.
  if (!FindProductPlace(APlace.ProductId, APlace.WarehouseId, APlace))
    throw EWmsError(Text("Nie znaleziono zapisanej lokalizacji stałej towaru."));
}

// The firm id is looked up first; a result of 0 ends the call before any transaction is opened.
void TWmsRepository::DeleteProductPlace(int32_t AId) {
  const int64_t company =
      SqlQueryInteger(Connection(), QStringLiteral("SELECT id_firma FROM wms_towar WHERE id = :id"), {{"id", AId}});
  if (company == 0) return;
  InTransaction([&] {
    auto query = NewQuery(QStringLiteral("DELETE FROM wms_towar WHERE id = :id"));
    query->SetParam(QStringLiteral("id"), AId);
    query->ExecSQL();
  });
}
