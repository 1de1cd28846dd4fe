// Location operations of TWmsRepository: lists with located stock, look-ups by id and code, saving,
// the bulk insert, deletion and blocking.
#include "wms/uWmsRepository.h"

#include "common/uFormat.h"
#include "db/uSqlDialect.h"
#include "firms/uTextRules.h"
#include "platform/uDbConnection.h"
#include "stock/uStockQueries.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {

// The column order here is fixed: ReadLocation reads fields 0 to 22 by position, and GetLocations
// appends its two sums as 23 and 24. Adding, removing or reordering a column therefore means
// changing every position read in this file.
const QString& LocationSelectSql() {
  static const QString Sql = QStringLiteral(
      "SELECT l.id, l.id_firma, l.id_magazyn, l.id_wms_strefa, l.kod, l.regal, l.kolumna, l.poziom, l.miejsce, "
      "l.kod_kreskowy, l.kolejnosc, l.jeden_towar, l.zablokowana, l.powod_blokady, l.aktywna, l.opis, l.utworzyl, "
      "l.data_utworzenia, l.zmienil, l.data_modyfikacji, l.wersja, z.kod AS strefa_kod, z.nazwa AS strefa_nazwa");
  return Sql;
}

// A LEFT JOIN, so a location whose zone id matches no zone row is still returned, with empty zone
// columns.
const QString& LocationFromSql() {
  static const QString Sql = QStringLiteral(" FROM wms_lokalizacja l LEFT JOIN wms_strefa z ON z.id = l.id_wms_strefa");
  return Sql;
}

// Reads one row of LocationSelectSql by column position, not by name. The flag columns are stored
// as integers, and any non-zero value counts as true.
TWmsLocation ReadLocation(const TDbQuery& AQuery) {
  TWmsLocation location;
  location.Id = static_cast<int32_t>(AQuery.FieldInteger(0));
  location.CompanyId = static_cast<int32_t>(AQuery.FieldInteger(1));
  location.WarehouseId = static_cast<int32_t>(AQuery.FieldInteger(2));
  location.ZoneId = static_cast<int32_t>(AQuery.FieldInteger(3));
  location.Code = AQuery.FieldText(4);
  location.Rack = AQuery.FieldText(5);
  location.Column = AQuery.FieldText(6);
  location.Level = AQuery.FieldText(7);
  location.Place = AQuery.FieldText(8);
  location.Barcode = AQuery.FieldText(9);
  location.PickOrder = static_cast<int32_t>(AQuery.FieldInteger(10));
  location.SingleProduct = AQuery.FieldInteger(11) != 0;
  location.Blocked = AQuery.FieldInteger(12) != 0;
  location.BlockReason = AQuery.FieldText(13);
  location.Active = AQuery.FieldInteger(14) != 0;
  location.Description = AQuery.FieldText(15);
  location.CreatedBy = AQuery.FieldText(16);
  location.CreatedAt = AQuery.FieldDateTime(17);
  location.ModifiedBy = AQuery.FieldText(18);
  location.ModifiedAt = AQuery.FieldDateTime(19);
  location.Version = static_cast<int32_t>(AQuery.FieldInteger(20));
  location.ZoneCode = AQuery.FieldText(21);
  location.ZoneName = AQuery.FieldText(22);
  return location;
}

// Equality is decided by the collator alone. It ignores case only because CheckLocationUnique sets
// the collator that way before calling.
bool SameCode(const QCollator& ACollator, const QString& A, const QString& B) { return ACollator.compare(A, B) == 0; }

// The case-folded form that the bulk insert's index keys on.
QString CodeKey(const QString& AText) { return QLocale().toLower(TrimControl(AText)); }

// Binds the columns that both insert and update write. Company and warehouse are left out, so an
// update never changes them; InsertLocation binds those two itself. The flags are written as 0 or
// 1 to match how ReadLocation reads them.
void BindLocationTexts(TDbQuery& AQuery, const TWmsLocation& ALocation) {
  AQuery.SetIntegerParam(QStringLiteral("id_wms_strefa"), ALocation.ZoneId);
  AQuery.SetTextParam(QStringLiteral("kod"), ALocation.Code);
  AQuery.SetTextParam(QStringLiteral("regal"), ALocation.Rack);
  AQuery.SetTextParam(QStringLiteral("kolumna"), ALocation.Column);
  AQuery.SetTextParam(QStringLiteral("poziom"), ALocation.Level);
  AQuery.SetTextParam(QStringLiteral("miejsce"), ALocation.Place);
  AQuery.SetTextParam(QStringLiteral("kod_kreskowy"), ALocation.Barcode);
  AQuery.SetParam(QStringLiteral("kolejnosc"), ALocation.PickOrder);
  AQuery.SetParam(QStringLiteral("jeden_towar"), ALocation.SingleProduct ? 1 : 0);
  AQuery.SetParam(QStringLiteral("zablokowana"), ALocation.Blocked ? 1 : 0);
  AQuery.SetTextParam(QStringLiteral("powod_blokady"), ALocation.BlockReason);
  AQuery.SetParam(QStringLiteral("aktywna"), ALocation.Active ? 1 : 0);
  AQuery.SetTextParam(QStringLiteral("opis"), ALocation.Description);
}

// A new row takes its creator and creation time as the modified-by and modified-at values as well,
// and its version starts at 1. The first update's version check therefore expects 1.
QString LocationInsertSql(const TDbConnection& AConnection) {
  return DbInsertSql(
      AConnection,
      QStringLiteral("INSERT INTO wms_lokalizacja (id_firma, id_magazyn, id_wms_strefa, kod, regal, kolumna, poziom, "
                     "miejsce, kod_kreskowy, kolejnosc, jeden_towar, zablokowana, powod_blokady, aktywna, opis, "
                     "utworzyl, data_utworzenia, zmienil, data_modyfikacji, wersja)"),
      QStringLiteral("VALUES (:id_firma, :id_magazyn, :id_wms_strefa, :kod, :regal, :kolumna, :poziom, :miejsce, "
                     ":kod_kreskowy, :kolejnosc, :jeden_towar, :zablokowana, :powod_blokady, :aktywna, :opis, "
                     ":utworzyl, :data_utworzenia, :utworzyl, :data_utworzenia, 1)"));
}

// Inserts one location with its audit columns; the new id.
int32_t InsertLocation(TDbQuery& AQuery, const TWmsLocation& ALocation, const QString& AUser, const QDateTime& ANow) {
  // Company and warehouse come from the location itself, so callers must have set them before
  // inserting.
  AQuery.SetParam(QStringLiteral("id_firma"), ALocation.CompanyId);
  AQuery.SetParam(QStringLiteral("id_magazyn"), ALocation.WarehouseId);
  BindLocationTexts(AQuery, ALocation);
  AQuery.SetTextParam(QStringLiteral("utworzyl"), AUser);
  AQuery.SetDateTimeParam(QStringLiteral("data_utworzenia"), ANow);
  return static_cast<int32_t>(AQuery.NewId());
}

} // namespace

// Each movement adds its quantity to the destination location and subtracts it from the source.
// The sums are grouped per location and product and rounded to 4 places. Then each location gets
// its total and a count of products whose balance is non-zero. Example: 10 units of one product in
// and 10 out give 0, so that product is not counted. A location with no movements gets 0 and 0
// through COALESCE.
TWmsLocations TWmsRepository::GetLocations(int32_t ACompanyId, int32_t AWarehouseId, bool AIncludeInactive) const {
  // The ledger's sums per location and product, grouped once and joined to the locations.
  QString sql = LocationSelectSql() +
                QStringLiteral(", COALESCE(s.ilosc, 0) AS ilosc, COALESCE(s.liczba_towarow, 0) AS liczba_towarow") +
                LocationFromSql() +
                QStringLiteral(
                    " LEFT JOIN (SELECT p.id_lokalizacja, SUM(p.ilosc) AS ilosc, "
                    "SUM(CASE WHEN p.ilosc <> 0 THEN 1 ELSE 0 END) AS liczba_towarow FROM ("
                    "SELECT r.id_lokalizacja, r.id_towar, ROUND(SUM(r.ilosc), 4) AS ilosc FROM ("
                    "SELECT id_wms_lokalizacja_do AS id_lokalizacja, id_towar, ilosc FROM wms_ruch "
                    "WHERE id_firma = :id_firma AND id_magazyn = :id_magazyn AND id_wms_lokalizacja_do IS NOT NULL "
                    "UNION ALL SELECT id_wms_lokalizacja_z, id_towar, -ilosc FROM wms_ruch "
                    "WHERE id_firma = :id_firma AND id_magazyn = :id_magazyn AND id_wms_lokalizacja_z IS NOT NULL"
                    ") r GROUP BY r.id_lokalizacja, r.id_towar) p GROUP BY p.id_lokalizacja) s "
                    "ON s.id_lokalizacja = l.id"
                    " WHERE l.id_firma = :id_firma AND l.id_magazyn = :id_magazyn");
  // Without AIncludeInactive, locations with the active flag off are dropped, but they still keep
  // their stock in the ledger.
  if (!AIncludeInactive) sql += QStringLiteral(" AND l.aktywna = 1");
  // Sorted by pick order, then code, with the id as the last key so equal orders and codes come
  // back in a stable order.
  sql += QStringLiteral(" ORDER BY l.kolejnosc, l.kod, l.id");
  auto query = NewQuery(sql);
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  TWmsLocations locations;
  for (query->Open(); !query->Eof(); query->Next()) {
    TWmsLocation location = ReadLocation(*query);
    // Positions 23 and 24 are the two sum columns that follow LocationSelectSql's 23 columns.
    location.Quantity = query->FieldCurrency(23);
    location.ProductCount = static_cast<int32_t>(query->FieldInteger(24));
    locations.append(location);
  }
  return locations;
}

// The out parameter is reset first, so on false the caller holds an empty location rather than
// stale data. An id of 0 returns false without querying the database.
bool TWmsRepository::FindLocation(int32_t AId, TWmsLocation& ALocation) const {
  ALocation = TWmsLocation();
  if (AId == 0) return false;
  auto query = NewQuery(LocationSelectSql() + LocationFromSql() + QStringLiteral(" WHERE l.id = :id"));
  query->SetParam(QStringLiteral("id"), AId);
  query->Open();
  if (query->Eof()) return false;
  ALocation = ReadLocation(*query);
  return true;
}

// An empty code list makes LocationsOfCodes skip all code filtering, so this returns every
// location of the warehouse, sorted by id.
TWmsLocations TWmsRepository::AllLocations(int32_t ACompanyId, int32_t AWarehouseId) const {
  return LocationsOfCodes(ACompanyId, AWarehouseId, {});
}

TWmsLocations TWmsRepository::LocationsOfCodes(int32_t ACompanyId, int32_t AWarehouseId,
                                               const QStringList& ACodes) const {
  // A plain-ASCII code can only equal a code or barcode that, trimmed, is the same but for ASCII letter
  // case, or one that holds other characters (control characters inside, non-ASCII letters the collator
  // may take for equal); those are compared in code. The codes are tested on the firm's code index, the
  // barcodes on the barcode index among the locations that have one.
  const TSqlDialect dialect = TSqlDialect::Of(Connection());
  // The filter is built only when there is at least one code and every code is plain ASCII.
  // Otherwise, including an empty list, the query returns the whole warehouse and the caller must
  // pick matches in code.
  const bool plain = !ACodes.isEmpty() && std::all_of(ACodes.cbegin(), ACodes.cend(), IsPlainAscii);
  QString sql = LocationSelectSql() + LocationFromSql();
  if (plain) {
    // For a column, this ORs one case-insensitive comparison of the trimmed value with each
    // parameter kod0, kod1 and so on. It also adds a catch-all for values holding characters
    // outside printable ASCII, which only the in-code comparison can judge.
    auto matching = [&](const QString& AColumn) {
      QStringList conditions;
      for (qsizetype i = 0; i < ACodes.size(); ++i)
        conditions.append(dialect.EqualsIgnoringCase(dialect.TrimmedText(AColumn), QStringLiteral("kod%1").arg(i)));
      conditions.append(dialect.HasTextOutsidePrintableAscii(AColumn));
      return u'(' + conditions.join(QStringLiteral(" OR ")) + u')';
    };
    // The barcode branch has no firm or warehouse filter of its own; the outer WHERE limits its
    // ids to this warehouse. The condition kod_kreskowy > '' keeps out empty and NULL barcodes.
    // Under IN, an id found by both branches still yields one row.
    sql += QStringLiteral(" WHERE +l.id_firma = :id_firma AND +l.id_magazyn = :id_magazyn AND l.id IN ("
                          "SELECT id FROM wms_lokalizacja WHERE id_firma = :id_firma AND id_magazyn = :id_magazyn AND ") +
           matching(QStringLiteral("kod")) +
           QStringLiteral(" UNION ALL SELECT id FROM wms_lokalizacja WHERE kod_kreskowy > '' AND ") +
           matching(QStringLiteral("kod_kreskowy")) + u')';
  } else {
    sql += QStringLiteral(" WHERE l.id_firma = :id_firma AND l.id_magazyn = :id_magazyn");
  }
  sql += QStringLiteral(" ORDER BY l.id");
  auto query = NewQuery(sql);
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  if (plain)
    for (qsizetype i = 0; i < ACodes.size(); ++i) query->SetTextParam(QStringLiteral("kod%1").arg(i), ACodes[i]);
  TWmsLocations locations;
  for (query->Open(); !query->Eof(); query->Next()) locations.append(ReadLocation(*query));
  return locations;
}

// First an exact match on barcode or code is tried, and a barcode match sorts ahead of a code
// match. Example: if one location has barcode X and another has code X, the barcode owner wins.
// Only when that finds nothing does the slower collator-based search through LocationsOfCodes run.
bool TWmsRepository::FindLocationByCode(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode,
                                        TWmsLocation& ALocation) const {
  ALocation = TWmsLocation();
  const QString code = TrimControl(ACode);
  // A code that is empty after trimming finds nothing, and no query is run.
  if (code.isEmpty()) return false;
  auto query = NewQuery(LocationSelectSql() + LocationFromSql() +
                        QStringLiteral(" WHERE l.id_firma = :id_firma AND l.id_magazyn = :id_magazyn AND "
                                       "(l.kod_kreskowy = :kod OR l.kod = :kod) "
                                       "ORDER BY CASE WHEN l.kod_kreskowy = :kod THEN 0 ELSE 1 END, l.id"));
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  query->SetTextParam(QStringLiteral("kod"), code);
  query->Open();
  if (!query->Eof()) {
    ALocation = ReadLocation(*query);
    return true;
  }
  query->Close();
  const TWmsLocations candidates = LocationsOfCodes(ACompanyId, AWarehouseId, {code});
  // A negative index means no candidate matched, even though the broader query may have returned
  // rows.
  const int index = IndexOfWmsLocationCode(candidates, code);
  if (index < 0) return false;
  ALocation = candidates[index];
  return true;
}

// ALocation.Code is compared as it stands, so the caller must pass it already trimmed, as
// SaveLocation does. Rows with the same id are skipped, so a saved location never clashes with
// itself. The first clash found is thrown, whether of code or of scan code.
void TWmsRepository::CheckLocationUnique(const TWmsLocation& ALocation, const TWmsLocations& AList) const {
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const QString scanCode = WmsLocationScanCode(ALocation);
  for (const TWmsLocation& other : AList) {
    if (other.Id == ALocation.Id) continue;
    if (SameCode(collator, TrimControl(other.Code), ALocation.Code))
      throw EWmsError(Format(QStringLiteral("Lokalizacja %s już jest w tym magazynie."), ALocation.Code));
    if (SameCode(collator, WmsLocationScanCode(other), scanCode))
      throw EWmsError(Format(QStringLiteral("Kod kreskowy %s ma już lokalizacja %s."), scanCode, other.Code));
  }
}

// The steps run in this order: trim, validate, check the warehouse and zone, confirm the stored
// row, test uniqueness, write in a transaction, and reread. Work happens on a copy, so ALocation
// is replaced only when everything succeeds. A reason is kept only while the location is blocked.
void TWmsRepository::SaveLocation(TWmsLocation& ALocation, const QString& AUser) {
  TWmsLocation location = ALocation;
  location.Code = TrimControl(location.Code);
  location.Rack = TrimControl(location.Rack);
  location.Column = TrimControl(location.Column);
  location.Level = TrimControl(location.Level);
  location.Place = TrimControl(location.Place);
  location.Barcode = TrimControl(location.Barcode);
  location.Description = TrimControl(location.Description);
  location.BlockReason = location.Blocked ? TrimControl(location.BlockReason) : QString();
  const QString invalid = ValidateWmsLocation(location);
  if (!invalid.isEmpty()) throw EWmsError(invalid);
  CheckWarehouse(location.CompanyId, location.WarehouseId);
  if (location.ZoneId != 0) {
    TWmsZone zone;
    if (!FindZone(location.ZoneId, zone) || zone.CompanyId != location.CompanyId ||
        zone.WarehouseId != location.WarehouseId)
      throw EWmsError(QStringLiteral("Strefa lokalizacji musi być strefą tego magazynu."));
  }
  if (location.Id != 0) {
    TWmsLocation stored;
    // For an existing location, the stored row must still exist and stay in the same warehouse.
    // Moving a location between warehouses is refused.
    if (!FindLocation(location.Id, stored))
      throw EWmsError(QStringLiteral("Nie znaleziono lokalizacji - mogła zostać usunięta."));
    if (stored.WarehouseId != location.WarehouseId)
      throw EWmsError(QStringLiteral("Lokalizacji nie przenosi się do innego magazynu."));
  }
  // Only locations that could collide on either value are loaded for the uniqueness check.
  // Duplicates are removed so the same code is not bound twice.
  QStringList codes{location.Code, WmsLocationScanCode(location)};
  codes.removeDuplicates();
  CheckLocationUnique(location, LocationsOfCodes(location.CompanyId, location.WarehouseId, codes));

  // The id is copied out because the insert branch learns the new id inside the transaction
  // lambda.
  int32_t id = location.Id;
  InTransaction([&] {
    const QDateTime now = CurrentTime();
    if (location.Id == 0) {
      auto insert = NewQuery(LocationInsertSql(Connection()));
      id = InsertLocation(*insert, location, AUser, now);
      return;
    }
    // Optimistic locking: the row is changed only while its version still equals the one read
    // earlier, and each update raises the version by one.
    auto update = NewQuery(QStringLiteral(
        "UPDATE wms_lokalizacja SET id_wms_strefa = :id_wms_strefa, kod = :kod, regal = :regal, kolumna = :kolumna, "
        "poziom = :poziom, miejsce = :miejsce, kod_kreskowy = :kod_kreskowy, kolejnosc = :kolejnosc, "
        "jeden_towar = :jeden_towar, zablokowana = :zablokowana, powod_blokady = :powod_blokady, aktywna = :aktywna, "
        "opis = :opis, zmienil = :zmienil, data_modyfikacji = :data_modyfikacji, wersja = wersja + 1 "
        "WHERE id = :id AND wersja = :wersja"));
    BindLocationTexts(*update, location);
    update->SetTextParam(QStringLiteral("zmienil"), AUser);
    update->SetDateTimeParam(QStringLiteral("data_modyfikacji"), now);
    update->SetParam(QStringLiteral("id"), location.Id);
    update->SetParam(QStringLiteral("wersja"), location.Version);
    // Zero rows changed means the version moved on or the row was deleted after it was read.
    // Either case is reported as a conflict.
    if (update->ExecSQL() == 0)
      throw EWmsConflictError(QStringLiteral("Lokalizację zmienił w międzyczasie inny użytkownik - otwórz ją ponownie."));
  });
  // Rereading returns the generated id, the new version, the audit fields and the zone code and
  // name to the caller.
  TWmsLocation stored;
  if (!FindLocation(id, stored)) throw EWmsError(QStringLiteral("Nie znaleziono zapisanej lokalizacji."));
  ALocation = stored;
}

// Existing codes are not an error: a location whose code is already taken is skipped and listed in
// ASkipped. A taken barcode, an invalid location or a foreign zone throws. Because every insert
// happens after the whole list is checked, any throw leaves the database unchanged.
int TWmsRepository::AddLocations(int32_t ACompanyId, int32_t AWarehouseId, const TWmsLocations& ALocations,
                                 const QString& AUser, QStringList& ASkipped) {
  ASkipped.clear();
  CheckWarehouse(ACompanyId, AWarehouseId);
  // The codes and scan codes of the existing and of the accepted locations, case-folded: a code or barcode
  // found here is what the location code look-up would find among them.
  QSet<QString> taken;
  // Both the code and the scan code go into the set, so a new code clashing with an old barcode is
  // caught too.
  auto take = [&](const TWmsLocation& ALocation) {
    taken.insert(CodeKey(ALocation.Code));
    taken.insert(CodeKey(WmsLocationScanCode(ALocation)));
  };
  for (const TWmsLocation& existing : AllLocations(ACompanyId, AWarehouseId)) take(existing);
  QSet<int32_t> zones;
  for (const TWmsZone& zone : GetZones(ACompanyId, AWarehouseId, true)) zones.insert(zone.Id);

  TWmsLocations accepted;
  // Each location is taken by value, so the caller's list is not modified.
  for (TWmsLocation location : ALocations) {
    location.CompanyId = ACompanyId;
    location.WarehouseId = AWarehouseId;
    location.Code = TrimControl(location.Code);
    location.Barcode = TrimControl(location.Barcode);
    const QString invalid = ValidateWmsLocation(location);
    if (!invalid.isEmpty()) throw EWmsError(Format(QStringLiteral("Lokalizacja %s: %s"), location.Code, invalid));
    if (location.ZoneId != 0 && !zones.contains(location.ZoneId))
      throw EWmsError(QStringLiteral("Strefa lokalizacji musi być strefą tego magazynu."));
    // Only the case-folded key is compared here, unlike the collator used by SaveLocation.
    if (!location.Code.isEmpty() && taken.contains(CodeKey(location.Code))) {
      ASkipped.append(location.Code);
      continue;
    }
    if (!location.Barcode.isEmpty() && taken.contains(CodeKey(location.Barcode)))
      throw EWmsError(Format(QStringLiteral("Kod kreskowy %s (lokalizacja %s) ma już inna lokalizacja."),
                             location.Barcode, location.Code));
    location.Rack = TrimControl(location.Rack);
    location.Column = TrimControl(location.Column);
    location.Level = TrimControl(location.Level);
    location.Place = TrimControl(location.Place);
    location.Description = TrimControl(location.Description);
    // Bulk-added locations always start unblocked and active, whatever flags the input carried.
    location.Blocked = false;
    location.BlockReason.clear();
    location.Active = true;
    // Accepted rows join the set, so a later row in the same batch that repeats a code is skipped.
    // Example: with A-01 followed by a-01, the second is skipped.
    take(location);
    accepted.append(location);
  }
  if (accepted.isEmpty()) return 0;
  InTransaction([&] {
    // NewId leaves the query on its id statement: the insert text is set again for every row.
    const QString sql = LocationInsertSql(Connection());
    auto insert = NewQuery(sql);
    for (const TWmsLocation& location : accepted) {
      insert->SetSQL(sql);
      // The time is read for each row, so rows in one batch may get slightly different creation
      // times.
      InsertLocation(*insert, location, AUser, CurrentTime());
    }
  });
  // The count covers inserted rows only; skipped codes are reported through ASkipped.
  return static_cast<int>(accepted.size());
}

// An unknown id returns quietly. Deletion is refused while the location is used by movements, by a
// product's fixed location, or by the warehouse's receiving or shipping setting. These checks run
// before the transaction.
void TWmsRepository::DeleteLocation(int32_t AId) {
  TWmsLocation location;
  if (!FindLocation(AId, location)) return;
  TDbConnection& connection = Connection();
  if (SqlQueryInteger(connection,
                      QStringLiteral("SELECT COUNT(*) FROM wms_ruch WHERE id_wms_lokalizacja_z = :id OR "
                                     "id_wms_lokalizacja_do = :id"),
                      {{"id", AId}}) > 0)
    throw EWmsError(Format(QStringLiteral("Lokalizacja %s ma ruchy WMS - nie usuwa się jej, oznacz ją jako nieaktywną."),
                           location.Code));
  if (SqlQueryInteger(connection, QStringLiteral("SELECT COUNT(*) FROM wms_towar WHERE id_wms_lokalizacja = :id"),
                      {{"id", AId}}) > 0)
    throw EWmsError(Format(
        QStringLiteral("Lokalizacja %s jest lokalizacją stałą towaru - najpierw zmień lokalizację stałą."), location.Code));
  if (SqlQueryInteger(connection,
                      QStringLiteral("SELECT COUNT(*) FROM wms_magazyn WHERE id_wms_lokalizacja_przyjec = :id OR "
                                     "id_wms_lokalizacja_wydan = :id"),
                      {{"id", AId}}) > 0)
    throw EWmsError(Format(
        QStringLiteral("Lokalizacja %s jest lokalizacją przyjęć albo wydań w ustawieniach WMS magazynu."), location.Code));
  InTransaction(
      [&] { SqlExecute(connection, QStringLiteral("DELETE FROM wms_lokalizacja WHERE id = :id"), {{"id", AId}}); });
}

// Goes through SaveLocation, so validation and the version check apply as for any edit. When
// unblocking, the reason is cleared there because Blocked is false.
void TWmsRepository::SetLocationBlocked(int32_t AId, bool ABlocked, const QString& AReason, const QString& AUser) {
  TWmsLocation location;
  if (!FindLocation(AId, location)) throw EWmsError(QStringLiteral("Nie znaleziono lokalizacji - mogła zostać usunięta."));
  location.Blocked = ABlocked;
  location.BlockReason = AReason;
  SaveLocation(location, AUser);
}
