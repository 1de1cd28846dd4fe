// WMS settings per warehouse of TWmsRepository: reading with defaults, the warehouses a firm can switch
// on, and saving with the first-enabling stamp and the document boundary.
#include "wms/uWmsRepository.h"

#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"
#include "stock/uStockDocument.h"
#include "stock/uStockQueries.h"

namespace {

// The column order here is the index order ReadSettings uses. For warehouse 0, the name is taken
// from MainWarehouseName instead of the joined magazyn row.
const QString& SettingsSelectSql() {
  static const QString Sql = QStringLiteral(
      "SELECT s.id, s.id_firma, s.id_magazyn, s.wlaczony, s.data_wlaczenia, s.granica_dokumentu, s.kontrola_pakowania, "
      "s.przyjecie_slepe, s.wymagaj_skanu_lokalizacji, s.id_wms_lokalizacja_przyjec, s.id_wms_lokalizacja_wydan, "
      "s.utworzyl, s.data_utworzenia, s.zmienil, s.data_modyfikacji, s.wersja, m.nazwa AS magazyn_nazwa "
      "FROM wms_magazyn s LEFT JOIN magazyn m ON m.id = s.id_magazyn");
  return Sql;
}

// Flag columns read as true when they are non-zero.
TWmsSettings ReadSettings(const TDbQuery& AQuery) {
  TWmsSettings settings;
  settings.Id = static_cast<int32_t>(AQuery.FieldInteger(0));
  settings.CompanyId = static_cast<int32_t>(AQuery.FieldInteger(1));
  settings.WarehouseId = static_cast<int32_t>(AQuery.FieldInteger(2));
  settings.Enabled = AQuery.FieldInteger(3) != 0;
  settings.EnabledAt = AQuery.FieldDateTime(4);
  settings.DocumentBoundary = static_cast<int32_t>(AQuery.FieldInteger(5));
  settings.PackingCheck = AQuery.FieldInteger(6) != 0;
  settings.BlindReceipt = AQuery.FieldInteger(7) != 0;
  settings.RequireLocationScan = AQuery.FieldInteger(8) != 0;
  settings.ReceivingLocationId = static_cast<int32_t>(AQuery.FieldInteger(9));
  settings.ShippingLocationId = static_cast<int32_t>(AQuery.FieldInteger(10));
  settings.CreatedBy = AQuery.FieldText(11);
  settings.CreatedAt = AQuery.FieldDateTime(12);
  settings.ModifiedBy = AQuery.FieldText(13);
  settings.ModifiedAt = AQuery.FieldDateTime(14);
  settings.Version = static_cast<int32_t>(AQuery.FieldInteger(15));
  settings.WarehouseName = settings.WarehouseId == 0 ? MainWarehouseName : AQuery.FieldText(16);
  return settings;
}

// Binds the eight setting columns that insert and update share; callers bind the ids and audit
// columns themselves.
void BindSettings(TDbQuery& AQuery, const TWmsSettings& ASettings) {
  AQuery.SetParam(QStringLiteral("wlaczony"), ASettings.Enabled ? 1 : 0);
  AQuery.SetDateTimeParam(QStringLiteral("data_wlaczenia"), ASettings.EnabledAt);
  AQuery.SetParam(QStringLiteral("granica_dokumentu"), ASettings.DocumentBoundary);
  AQuery.SetParam(QStringLiteral("kontrola_pakowania"), ASettings.PackingCheck ? 1 : 0);
  AQuery.SetParam(QStringLiteral("przyjecie_slepe"), ASettings.BlindReceipt ? 1 : 0);
  AQuery.SetParam(QStringLiteral("wymagaj_skanu_lokalizacji"), ASettings.RequireLocationScan ? 1 : 0);
  AQuery.SetIntegerParam(QStringLiteral("id_wms_lokalizacja_przyjec"), ASettings.ReceivingLocationId);
  AQuery.SetIntegerParam(QStringLiteral("id_wms_lokalizacja_wydan"), ASettings.ShippingLocationId);
}

} // namespace

TWarehouses TWmsRepository::GetWarehouses(int32_t ACompanyId) const {
  // The main warehouse comes first, followed by the warehouses from the product repository.
  TWarehouses warehouses{MainWarehouse(ACompanyId)};
  warehouses.append(Products().GetWarehouses(ACompanyId, false));
  return warehouses;
}

// With no stored row, this returns InitWmsSettings defaults with Id 0, which tells SaveSettings to
// insert. The name comes from MainWarehouseName, or from the warehouse record, or is left empty
// when that record is not found.
TWmsSettings TWmsRepository::GetSettings(int32_t ACompanyId, int32_t AWarehouseId) const {
  auto query = NewQuery(SettingsSelectSql() +
                        QStringLiteral(" WHERE s.id_firma = :id_firma AND s.id_magazyn = :id_magazyn"));
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  query->Open();
  if (!query->Eof()) return ReadSettings(*query);
  TWmsSettings settings;
  InitWmsSettings(settings, ACompanyId, AWarehouseId);
  TWarehouse warehouse;
  settings.WarehouseName = AWarehouseId == 0                                   ? MainWarehouseName
                           : Products().FindWarehouse(AWarehouseId, warehouse) ? warehouse.Name
                                                                                : QString();
  return settings;
}

TWmsSettingsList TWmsRepository::GetAllSettings(int32_t ACompanyId) const {
  auto query = NewQuery(SettingsSelectSql() + QStringLiteral(" WHERE s.id_firma = :id_firma ORDER BY s.id_magazyn"));
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  TWmsSettingsList list;
  for (query->Open(); !query->Eof(); query->Next()) list.append(ReadSettings(*query));
  return list;
}

bool TWmsRepository::IsEnabled(int32_t ACompanyId, int32_t AWarehouseId) const {
  // Only the count of enabled rows is read; a warehouse with no row counts as disabled.
  return SqlQueryInteger(Connection(),
                         QStringLiteral("SELECT COUNT(*) FROM wms_magazyn WHERE id_firma = :id_firma AND "
                                        "id_magazyn = :id_magazyn AND wlaczony = 1"),
                         {{"id_firma", ACompanyId}, {"id_magazyn", AWarehouseId}}) > 0;
}

// The ids follow GetAllSettings' order, by warehouse id.
QList<int32_t> TWmsRepository::EnabledWarehouses(int32_t ACompanyId) const {
  QList<int32_t> ids;
  for (const TWmsSettings& settings : GetAllSettings(ACompanyId))
    if (settings.Enabled) ids.append(settings.WarehouseId);
  return ids;
}

// Works on a copy, so ASettings stays unchanged when a check throws; the final reload replaces it.
void TWmsRepository::SaveSettings(TWmsSettings& ASettings, const QString& AUser) {
  TWmsSettings settings = ASettings;
  CheckWarehouse(settings.CompanyId, settings.WarehouseId);
  // Each location that is set must belong to this firm and warehouse; 0 means the location is not
  // set.
  for (const int32_t locationId : {settings.ReceivingLocationId, settings.ShippingLocationId}) {
    if (locationId == 0) continue;
    TWmsLocation location;
    if (!FindLocation(locationId, location) || location.CompanyId != settings.CompanyId ||
        location.WarehouseId != settings.WarehouseId)
      throw EWmsError(QStringLiteral("Lokalizacja przyjęć i wydań musi być lokalizacją tego magazynu."));
  }
  const TWmsSettings stored = GetSettings(settings.CompanyId, settings.WarehouseId);
  // A new record (Id 0) while a row already exists means someone else saved first; inserting would
  // create a second row.
  if (settings.Id == 0 && stored.Id != 0)
    throw EWmsConflictError(
        QStringLiteral("Ustawienia WMS magazynu zapisał w międzyczasie inny użytkownik - otwórz je ponownie."));
  // The first enabling stamps the time and sets the boundary to the highest document id, taken
  // across all firms. Example: with a maximum id of 1500, documents from 1501 on enter
  // GetDocumentGaps. Once EnabledAt is stored, every later save, including disabling and
  // re-enabling, keeps both stored values and ignores the caller's.
  if (settings.Enabled && !stored.EnabledAt.isValid()) {
    settings.EnabledAt = CurrentTime();
    settings.DocumentBoundary = static_cast<int32_t>(
        SqlQueryInteger(Connection(), QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM magazyn_dokument")));
  } else {
    settings.EnabledAt = stored.EnabledAt;
    settings.DocumentBoundary = stored.DocumentBoundary;
  }

  InTransaction([&] {
    const QDateTime now = CurrentTime();
    // An existing record is updated only while its version is unchanged; firm and warehouse are
    // not rewritten.
    if (settings.Id != 0) {
      auto update = NewQuery(QStringLiteral(
          "UPDATE wms_magazyn SET wlaczony = :wlaczony, data_wlaczenia = :data_wlaczenia, "
          "granica_dokumentu = :granica_dokumentu, kontrola_pakowania = :kontrola_pakowania, "
          "przyjecie_slepe = :przyjecie_slepe, wymagaj_skanu_lokalizacji = :wymagaj_skanu_lokalizacji, "
          "id_wms_lokalizacja_przyjec = :id_wms_lokalizacja_przyjec, id_wms_lokalizacja_wydan = :id_wms_lokalizacja_wydan, "
          "zmienil = :zmienil, data_modyfikacji = :data_modyfikacji, wersja = wersja + 1 "
          "WHERE id = :id AND wersja = :wersja"));
      BindSettings(*update, settings);
      update->SetTextParam(QStringLiteral("zmienil"), AUser);
      update->SetDateTimeParam(QStringLiteral("data_modyfikacji"), now);
      update->SetParam(QStringLiteral("id"), settings.Id);
      update->SetParam(QStringLiteral("wersja"), settings.Version);
      if (update->ExecSQL() == 0)
        throw EWmsConflictError(
            QStringLiteral("Ustawienia WMS magazynu zmienił w międzyczasie inny użytkownik - otwórz je ponownie."));
      return;
    }
    // On insert, creator and modifier get the same user and time, and the version starts at 1.
    auto insert = NewQuery(DbInsertSql(
        Connection(),
        QStringLiteral("INSERT INTO wms_magazyn (id_firma, id_magazyn, wlaczony, data_wlaczenia, granica_dokumentu, "
                       "kontrola_pakowania, przyjecie_slepe, wymagaj_skanu_lokalizacji, id_wms_lokalizacja_przyjec, "
                       "id_wms_lokalizacja_wydan, utworzyl, data_utworzenia, zmienil, data_modyfikacji, wersja)"),
        QStringLiteral("VALUES (:id_firma, :id_magazyn, :wlaczony, :data_wlaczenia, :granica_dokumentu, "
                       ":kontrola_pakowania, :przyjecie_slepe, :wymagaj_skanu_lokalizacji, :id_wms_lokalizacja_przyjec, "
                       ":id_wms_lokalizacja_wydan, :utworzyl, :data_utworzenia, :utworzyl, :data_utworzenia, 1)")));
    insert->SetParam(QStringLiteral("id_firma"), settings.CompanyId);
    insert->SetParam(QStringLiteral("id_magazyn"), settings.WarehouseId);
    BindSettings(*insert, settings);
    insert->SetTextParam(QStringLiteral("utworzyl"), AUser);
    insert->SetDateTimeParam(QStringLiteral("data_utworzenia"), now);
    insert->NewId();
  });
  // Reloads the saved settings, so the caller gets the stored id, version, stamps and warehouse
  // name.
  ASettings = GetSettings(settings.CompanyId, settings.WarehouseId);
}
