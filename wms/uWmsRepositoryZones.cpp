// Zone operations of TWmsRepository: lists, look-up, saving with its unique code and version, deletion.
#include "wms/uWmsRepository.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "platform/uDbConnection.h"
#include "stock/uStockQueries.h"

#include <QCollator>
#include <QLocale>

namespace {

// The column order here is the index order ReadZone uses. The last column counts all of the zone's
// locations, whatever their state.
const QString& ZoneSelectSql() {
  static const QString Sql = QStringLiteral(
      "SELECT z.id, z.id_firma, z.id_magazyn, z.kod, z.nazwa, z.rodzaj, z.opis, z.aktywna, z.utworzyl, "
      "z.data_utworzenia, z.zmienil, z.data_modyfikacji, z.wersja, "
      "(SELECT COUNT(*) FROM wms_lokalizacja l WHERE l.id_wms_strefa = z.id) AS liczba_lokalizacji FROM wms_strefa z");
  return Sql;
}

TWmsZone ReadZone(const TDbQuery& AQuery) {
  TWmsZone zone;
  zone.Id = static_cast<int32_t>(AQuery.FieldInteger(0));
  zone.CompanyId = static_cast<int32_t>(AQuery.FieldInteger(1));
  zone.WarehouseId = static_cast<int32_t>(AQuery.FieldInteger(2));
  zone.Code = AQuery.FieldText(3);
  zone.Name = AQuery.FieldText(4);
  // The stored kind number is mapped through WmsZoneKindFromDb, and saving maps it back with
  // WmsZoneKindToDb.
  zone.Kind = WmsZoneKindFromDb(static_cast<int>(AQuery.FieldInteger(5)));
  zone.Description = AQuery.FieldText(6);
  zone.Active = AQuery.FieldInteger(7) != 0;
  zone.CreatedBy = AQuery.FieldText(8);
  zone.CreatedAt = AQuery.FieldDateTime(9);
  zone.ModifiedBy = AQuery.FieldText(10);
  zone.ModifiedAt = AQuery.FieldDateTime(11);
  zone.Version = static_cast<int32_t>(AQuery.FieldInteger(12));
  zone.LocationCount = static_cast<int32_t>(AQuery.FieldInteger(13));
  return zone;
}

// Codes compare without regard to case by the user's locale.
bool SameCodeIgnoringCase(const QString& A, const QString& B) {
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator.compare(A, B) == 0;
}

} // namespace

// Returns zones ordered by code and then id. Inactive zones are left out unless AIncludeInactive
// is set.
TWmsZones TWmsRepository::GetZones(int32_t ACompanyId, int32_t AWarehouseId, bool AIncludeInactive) const {
  QString sql = ZoneSelectSql() + QStringLiteral(" WHERE z.id_firma = :id_firma AND z.id_magazyn = :id_magazyn");
  if (!AIncludeInactive) sql += QStringLiteral(" AND z.aktywna = 1");
  sql += QStringLiteral(" ORDER BY z.kod, z.id");
  auto query = NewQuery(sql);
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  TWmsZones zones;
  for (query->Open(); !query->Eof(); query->Next()) zones.append(ReadZone(*query));
  return zones;
}

bool TWmsRepository::FindZone(int32_t AId, TWmsZone& AZone) const {
  // AZone is reset first, so a false return leaves it default.
  AZone = TWmsZone();
  auto query = NewQuery(ZoneSelectSql() + QStringLiteral(" WHERE z.id = :id"));
  query->SetParam(QStringLiteral("id"), AId);
  query->Open();
  if (query->Eof()) return false;
  AZone = ReadZone(*query);
  return true;
}

// Works on a trimmed copy, so validation and the uniqueness check see the values that will be
// stored. AZone changes only through the final reload.
void TWmsRepository::SaveZone(TWmsZone& AZone, const QString& AUser) {
  TWmsZone zone = AZone;
  zone.Code = TrimControl(zone.Code);
  zone.Name = TrimControl(zone.Name);
  zone.Description = TrimControl(zone.Description);
  const QString invalid = ValidateWmsZone(zone);
  if (!invalid.isEmpty()) throw EWmsError(invalid);
  CheckWarehouse(zone.CompanyId, zone.WarehouseId);
  // Codes must be unique among all zones of the warehouse, inactive ones included, and the zone
  // being edited is excluded by its Id. Example: saving "a1" when "A1" exists throws.
  for (const TWmsZone& other : GetZones(zone.CompanyId, zone.WarehouseId, true))
    if (other.Id != zone.Id && SameCodeIgnoringCase(TrimControl(other.Code), zone.Code))
      throw EWmsError(Format(QStringLiteral("Strefa o skrócie %s już jest w tym magazynie."), zone.Code));
  // An existing zone must still exist and stay in its warehouse, since the update below never
  // changes the firm or the warehouse.
  if (zone.Id != 0) {
    TWmsZone stored;
    if (!FindZone(zone.Id, stored)) throw EWmsError(QStringLiteral("Nie znaleziono strefy - mogła zostać usunięta."));
    if (stored.WarehouseId != zone.WarehouseId)
      throw EWmsError(QStringLiteral("Strefy nie przenosi się do innego magazynu."));
  }

  // Holds the id for the reload: the existing one, or the new one from NewId.
  int32_t id = zone.Id;
  InTransaction([&] {
    const QDateTime now = CurrentTime();
    if (zone.Id != 0) {
      auto query = NewQuery(QStringLiteral(
          "UPDATE wms_strefa SET kod = :kod, nazwa = :nazwa, rodzaj = :rodzaj, opis = :opis, aktywna = :aktywna, "
          "zmienil = :zmienil, data_modyfikacji = :data_modyfikacji, wersja = wersja + 1 "
          "WHERE id = :id AND wersja = :wersja"));
      query->SetTextParam(QStringLiteral("kod"), zone.Code);
      query->SetTextParam(QStringLiteral("nazwa"), zone.Name);
      query->SetParam(QStringLiteral("rodzaj"), WmsZoneKindToDb(zone.Kind));
      query->SetTextParam(QStringLiteral("opis"), zone.Description);
      query->SetParam(QStringLiteral("aktywna"), zone.Active ? 1 : 0);
      query->SetTextParam(QStringLiteral("zmienil"), AUser);
      query->SetDateTimeParam(QStringLiteral("data_modyfikacji"), now);
      query->SetParam(QStringLiteral("id"), zone.Id);
      query->SetParam(QStringLiteral("wersja"), zone.Version);
      // Zero rows means the zone was deleted, or its version moved on, since it was read.
      if (query->ExecSQL() == 0)
        throw EWmsConflictError(QStringLiteral("Strefę zmienił w międzyczasie inny użytkownik - otwórz ją ponownie."));
      return;
    }
    auto query = NewQuery(DbInsertSql(
        Connection(),
        QStringLiteral("INSERT INTO wms_strefa (id_firma, id_magazyn, kod, nazwa, rodzaj, opis, aktywna, utworzyl, "
                       "data_utworzenia, zmienil, data_modyfikacji, wersja)"),
        QStringLiteral("VALUES (:id_firma, :id_magazyn, :kod, :nazwa, :rodzaj, :opis, :aktywna, "
                       ":utworzyl, :data_utworzenia, :utworzyl, :data_utworzenia, 1)")));
    query->SetParam(QStringLiteral("id_firma"), zone.CompanyId);
    query->SetParam(QStringLiteral("id_magazyn"), zone.WarehouseId);
    query->SetTextParam(QStringLiteral("kod"), zone.Code);
    query->SetTextParam(QStringLiteral("nazwa"), zone.Name);
    query->SetParam(QStringLiteral("rodzaj"), WmsZoneKindToDb(zone.Kind));
    query->SetTextParam(QStringLiteral("opis"), zone.Description);
    query->SetParam(QStringLiteral("aktywna"), zone.Active ? 1 : 0);
    query->SetTextParam(QStringLiteral("utworzyl"), AUser);
    query->SetDateTimeParam(QStringLiteral("data_utworzenia"), now);
    id = static_cast<int32_t>(query->NewId());
  });
  // The reload hands back the stored version and stamps along with the location count.
  TWmsZone stored;
  if (!FindZone(id, stored)) throw EWmsError(QStringLiteral("Nie znaleziono zapisanej strefy."));
  AZone = stored;
}

// An unknown id returns quietly. A zone with any location, active or not, is refused with the
// location count in the message.
void TWmsRepository::DeleteZone(int32_t AId) {
  TWmsZone zone;
  if (!FindZone(AId, zone)) return;
  if (zone.LocationCount > 0)
    throw EWmsError(Format(QStringLiteral("Strefa %s ma lokalizacje (%d) - przenieś je do innej strefy albo oznacz "
                                          "strefę jako nieaktywną."),
                           zone.Code, zone.LocationCount));
  InTransaction([&] { SqlExecute(Connection(), QStringLiteral("DELETE FROM wms_strefa WHERE id = :id"), {{"id", AId}}); });
}
