// Count sheets in TWmsCountRepository: reading, the scope's locations, creating a sheet with its snapshot
// and blocks, saving its header, deleting it and releasing its blocks.
#include "wms_tasks/uWmsCountRepository.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "platform/uDbConnection.h"

#include <QHash>
#include <QLocale>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Narrows the query's integer field to 32 bits.
int32_t Int(const TDbQuery& AQuery, int AIndex) { return static_cast<int32_t>(AQuery.FieldInteger(AIndex)); }

// Ends in "WHERE " so callers append a filter. ReadSheets appends the same filter to all three
// selects, and each of them joins wms_spis as s, so filters must use only s columns.
const QString& SheetSelectSql() {
  static const QString Sql = QStringLiteral(
      "SELECT s.id, s.id_firma, s.id_magazyn, s.rok, s.numer_kolejny, s.data, s.opis, s.zakres, s.slepy, s.blokada, "
      "s.zamkniety, s.tryb, s.pw_nadwyzki, s.id_inwentaryzacja, s.utworzyl, s.data_utworzenia, s.zmienil, "
      "s.data_modyfikacji, s.wersja, m.nazwa AS magazyn_nazwa, i.rok AS inwentaryzacja_rok, "
      "i.numer_kolejny AS inwentaryzacja_numer, "
      "(SELECT COUNT(*) FROM wms_spis_lokalizacja sl WHERE sl.id_wms_spis = s.id) AS liczba_lokalizacji, "
      "(SELECT COUNT(*) FROM wms_spis_lokalizacja sl WHERE sl.id_wms_spis = s.id AND sl.spisana = 1) AS spisane, "
      "(SELECT COUNT(*) FROM wms_spis_pozycja p WHERE p.id_wms_spis = s.id) AS liczba_pozycji "
      "FROM wms_spis s LEFT JOIN magazyn m ON m.id = s.id_magazyn "
      "LEFT JOIN inwentaryzacja i ON i.id = s.id_inwentaryzacja WHERE ");
  return Sql;
}

// The code falls back to the one stored when the sheet was created if the location row is gone;
// pick order is then 0.
const QString& LocationSelectSql() {
  static const QString Sql = QStringLiteral(
      "SELECT sl.id, sl.id_wms_spis, sl.id_wms_lokalizacja, sl.kolejnosc, sl.spisana, "
      "COALESCE(l.kod, sl.kod_lokalizacji) AS kod, z.nazwa AS strefa_nazwa, COALESCE(l.kolejnosc, 0) AS zbiorka "
      "FROM wms_spis_lokalizacja sl INNER JOIN wms_spis s ON s.id = sl.id_wms_spis "
      "LEFT JOIN wms_lokalizacja l ON l.id = sl.id_wms_lokalizacja LEFT JOIN wms_strefa z ON z.id = l.id_wms_strefa "
      "WHERE ");
  return Sql;
}

// The join to sl gives each line its stored location code when the location row no longer exists.
const QString& LineSelectSql() {
  static const QString Sql = QStringLiteral(
      "SELECT p.id, p.id_wms_spis, p.id_wms_lokalizacja, p.id_towar, p.partia, p.data_waznosci, (p.stan + 0.0) AS "
      "stan, "
      "p.spisano, t.kod, t.nazwa, t.jednostka, t.partie, COALESCE(l.kod, sl.kod_lokalizacji) AS kod_lokalizacji "
      "FROM wms_spis_pozycja p INNER JOIN wms_spis s ON s.id = p.id_wms_spis INNER JOIN towar t ON t.id = p.id_towar "
      "LEFT JOIN wms_lokalizacja l ON l.id = p.id_wms_lokalizacja "
      "LEFT JOIN wms_spis_lokalizacja sl ON sl.id_wms_spis = p.id_wms_spis AND sl.id_wms_lokalizacja = "
      "p.id_wms_lokalizacja "
      "WHERE ");
  return Sql;
}

// Reads by column position, so it must follow SheetSelectSql's column order. Warehouse 0 gets a
// fixed name instead of the joined one. The inventory number is built from columns 21 and 20 only
// when a linked inventory row was found.
TWmsCountSheet ReadSheet(const TDbQuery& Q) {
  TWmsCountSheet sheet;
  sheet.Id = Int(Q, 0);
  sheet.CompanyId = Int(Q, 1);
  sheet.WarehouseId = Int(Q, 2);
  sheet.Year = Int(Q, 3);
  sheet.Sequence = Int(Q, 4);
  sheet.Date = Q.FieldDate(5);
  sheet.Description = Q.FieldText(6);
  sheet.Scope = Q.FieldText(7);
  sheet.Blind = Q.FieldInteger(8) != 0;
  sheet.BlockLocations = Q.FieldInteger(9) != 0;
  sheet.Closed = Q.FieldInteger(10) != 0;
  sheet.Mode = CountModeOfCode(Int(Q, 11));
  sheet.BookExcess = Q.FieldInteger(12) != 0;
  sheet.InventoryId = Int(Q, 13);
  sheet.CreatedBy = Q.FieldText(14);
  sheet.CreatedAt = Q.FieldDateTime(15);
  sheet.ModifiedBy = Q.FieldText(16);
  sheet.ModifiedAt = Q.FieldDateTime(17);
  sheet.Version = Int(Q, 18);
  sheet.WarehouseName = sheet.WarehouseId == 0 ? Text("Magazyn główny") : Q.FieldText(19);
  if (sheet.InventoryId != 0 && !Q.FieldIsNull(21))
    sheet.InventoryNumber = Format(QStringLiteral("INW %d/%d"), Int(Q, 21), Int(Q, 20));
  sheet.LocationCount = Int(Q, 22);
  sheet.CountedLocationCount = Int(Q, 23);
  sheet.LineCount = Int(Q, 24);
  return sheet;
}

// Column positions follow LocationSelectSql.
TWmsCountLocation ReadLocation(const TDbQuery& Q) {
  TWmsCountLocation location;
  location.Id = Int(Q, 0);
  location.SheetId = Int(Q, 1);
  location.LocationId = Int(Q, 2);
  location.Position = Int(Q, 3);
  location.Counted = Q.FieldInteger(4) != 0;
  location.LocationCode = Q.FieldText(5);
  location.ZoneName = Q.FieldText(6);
  location.PickOrder = Int(Q, 7);
  return location;
}

// Column positions follow LineSelectSql; both quantities are rounded half-even to
// Currency::Decimals.
TWmsCountLine ReadLine(const TDbQuery& Q) {
  TWmsCountLine line;
  line.Id = Int(Q, 0);
  line.SheetId = Int(Q, 1);
  line.LocationId = Int(Q, 2);
  line.ProductId = Int(Q, 3);
  line.Batch = Q.FieldText(4);
  line.Expiry = Q.FieldDate(5);
  line.WmsQuantity = Q.FieldCurrency(6).Round(Currency::Decimals, rndHalfEven);
  // A NULL counted value means the line is not counted yet; new lines are inserted with NULL.
  line.IsCounted = !Q.FieldIsNull(7);
  line.Counted = Q.FieldCurrency(7).Round(Currency::Decimals, rndHalfEven);
  line.ProductCode = Q.FieldText(8);
  line.ProductName = Q.FieldText(9);
  line.UnitName = Q.FieldText(10);
  line.TrackBatches = Q.FieldInteger(11) != 0;
  line.LocationCode = Q.FieldText(12);
  return line;
}

// Binds each name and value pair; the names are Latin-1 C strings.
void SetInts(TDbQuery& AQuery, TWmsCountIntParams AParams) {
  for (const auto& [name, value] : AParams) AQuery.SetParam(QString::fromLatin1(name), value);
}

// Case-insensitive comparison by upper-casing both texts in the default locale.
bool SameTextByLocale(const QString& A, const QString& B) {
  const QLocale locale;
  return locale.toUpper(A) == locale.toUpper(B);
}

} // namespace

// ---- Reading ----

TWmsCountSheets TWmsCountRepository::ReadSheets(const QString& AFilter, TWmsCountIntParams AParams,
                                                bool ADetails) const {
  // indexOf maps a sheet id to its position so that location and line rows are attached to their
  // sheet; rows whose sheet is not in the result are skipped.
  TWmsCountSheets sheets;
  QHash<int32_t, int> indexOf;
  auto query =
      NewQuery(SheetSelectSql() + AFilter + QStringLiteral(" ORDER BY s.data DESC, s.rok DESC, s.numer_kolejny DESC"));
  SetInts(*query, AParams);
  for (query->Open(); !query->Eof(); query->Next()) {
    sheets.append(ReadSheet(*query));
    indexOf.insert(sheets.last().Id, static_cast<int>(sheets.size() - 1));
  }
  // Without details, or with no sheets, Locations and Lines stay empty and the other two queries
  // are not run.
  if (!ADetails || sheets.isEmpty()) return sheets;

  // The query object is reused, so the parameters are bound again after each SetSQL.
  query->SetSQL(LocationSelectSql() + AFilter + QStringLiteral(" ORDER BY sl.id_wms_spis, sl.kolejnosc, sl.id"));
  SetInts(*query, AParams);
  for (query->Open(); !query->Eof(); query->Next()) {
    const auto found = indexOf.constFind(Int(*query, 1));
    if (found != indexOf.constEnd()) sheets[found.value()].Locations.append(ReadLocation(*query));
  }
  query->SetSQL(LineSelectSql() + AFilter +
                QStringLiteral(" ORDER BY p.id_wms_spis, sl.kolejnosc, t.nazwa, p.data_waznosci, p.partia, p.id"));
  SetInts(*query, AParams);
  for (query->Open(); !query->Eof(); query->Next()) {
    const auto found = indexOf.constFind(Int(*query, 1));
    if (found != indexOf.constEnd()) sheets[found.value()].Lines.append(ReadLine(*query));
  }
  return sheets;
}

// Same filter rules as ReadSheets; lines of several sheets come back in one list, grouped by
// sheet.
TWmsCountLines TWmsCountRepository::ReadLines(const QString& AFilter, TWmsCountIntParams AParams) const {
  TWmsCountLines lines;
  auto query =
      NewQuery(LineSelectSql() + AFilter +
               QStringLiteral(" ORDER BY p.id_wms_spis, sl.kolejnosc, t.nazwa, p.data_waznosci, p.partia, p.id"));
  SetInts(*query, AParams);
  for (query->Open(); !query->Eof(); query->Next()) lines.append(ReadLine(*query));
  return lines;
}

TWmsCountSheets TWmsCountRepository::GetSheets(int32_t ACompanyId, int32_t AWarehouseId) const {
  // A negative warehouse id selects every warehouse of the company; 0 is a real warehouse that
  // ReadSheet names as the main one.
  if (AWarehouseId < 0) return ReadSheets(QStringLiteral("s.id_firma = :id_firma"), {{"id_firma", ACompanyId}}, false);
  return ReadSheets(QStringLiteral("s.id_firma = :id_firma AND s.id_magazyn = :id_magazyn"),
                    {{"id_firma", ACompanyId}, {"id_magazyn", AWarehouseId}}, false);
}

// Only sheets not closed, as headers without locations or lines.
TWmsCountSheets TWmsCountRepository::OpenSheets(int32_t ACompanyId, int32_t AWarehouseId) const {
  return ReadSheets(QStringLiteral("s.id_firma = :id_firma AND s.id_magazyn = :id_magazyn AND s.zamkniety = 0"),
                    {{"id_firma", ACompanyId}, {"id_magazyn", AWarehouseId}}, false);
}

// ASheet is reset first, so on false it holds an empty sheet; on true it holds locations and
// lines.
bool TWmsCountRepository::FindSheet(int32_t AId, TWmsCountSheet& ASheet) const {
  ASheet = TWmsCountSheet();
  const TWmsCountSheets sheets = ReadSheets(QStringLiteral("s.id = :id"), {{"id", AId}}, true);
  if (sheets.isEmpty()) return false;
  ASheet = sheets.first();
  return true;
}

TWmsCountSheet TWmsCountRepository::RequireSheet(int32_t AId) const {
  TWmsCountSheet sheet;
  if (!FindSheet(AId, sheet)) throw EWmsError(Text("Nie znaleziono spisu lokalizacji - mógł zostać usunięty."));
  return sheet;
}

// Throws like RequireSheet but reads the header only, which is enough for checks such as
// RequireOpenSheet.
TWmsCountSheet TWmsCountRepository::RequireSheetHeader(int32_t AId) const {
  const TWmsCountSheets sheets = ReadSheets(QStringLiteral("s.id = :id"), {{"id", AId}}, false);
  if (sheets.isEmpty()) throw EWmsError(Text("Nie znaleziono spisu lokalizacji - mógł zostać usunięty."));
  return sheets.first();
}

void TWmsCountRepository::RequireOpenSheet(const TWmsCountSheet& ASheet) {
  if (ASheet.Closed) throw EWmsError(Format(Text("Spis %s jest zamknięty - bez zmian."), CountSheetNumber(ASheet)));
}

// The no-op update matches only an open sheet, so one affected row shows the sheet exists and is
// open. Otherwise the sheet is read again only to tell a missing sheet from a closed one for the
// error.
void TWmsCountRepository::TouchOpenSheet(int32_t ASheetId) const {
  if (ExecuteWithInts(QStringLiteral("UPDATE wms_spis SET data_modyfikacji = data_modyfikacji WHERE id = :id AND "
                                     "zamkniety = 0"),
                      {{"id", ASheetId}}) > 0)
    return;
  const TWmsCountSheets sheets = ReadSheets(QStringLiteral("s.id = :id"), {{"id", ASheetId}}, false);
  if (sheets.isEmpty()) throw EWmsError(Text("Nie znaleziono spisu lokalizacji - mógł zostać usunięty."));
  throw EWmsError(Format(Text("Spis %s jest zamknięty - bez zmian."), CountSheetNumber(sheets.first())));
}

// True if the location belongs to the sheet, whether counted or not.
bool TWmsCountRepository::SheetHasLocation(int32_t ASheetId, int32_t ALocationId) const {
  return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM wms_spis_lokalizacja WHERE id_wms_spis = :id_wms_spis AND "
                                  "id_wms_lokalizacja = :id_wms_lokalizacja"),
                   {{"id_wms_spis", ASheetId}, {"id_wms_lokalizacja", ALocationId}}) > 0;
}

// ---- Scope ----

TWmsLocations TWmsCountRepository::ScopeLocations(int32_t ACompanyId, int32_t AWarehouseId,
                                                  const TWmsCountScope& AScope) const {
  // Filters the locations returned by FWms with the same ScopeIncludesLocation rule that
  // ScopeLocationRows uses on its own query.
  TWmsLocations chosen;
  for (const TWmsLocation& location : FWms->GetLocations(ACompanyId, AWarehouseId, AScope.IncludeInactive))
    if (ScopeIncludesLocation(AScope, location)) chosen.append(location);
  return chosen;
}

// Reads locations straight from the table ordered by pick order, code and id; that order becomes
// the sheet's location order in CreateSheet. Inactive locations are left out unless the scope
// includes them.
TWmsLocations TWmsCountRepository::ScopeLocationRows(int32_t ACompanyId, int32_t AWarehouseId,
                                                     const TWmsCountScope& AScope) const {
  QString sql = QStringLiteral(
      "SELECT l.id, l.id_wms_strefa, l.kod, l.regal, l.kod_kreskowy, l.kolejnosc, l.zablokowana, l.powod_blokady, "
      "l.aktywna FROM wms_lokalizacja l WHERE l.id_firma = :id_firma AND l.id_magazyn = :id_magazyn");
  if (!AScope.IncludeInactive) sql += QStringLiteral(" AND l.aktywna = 1");
  sql += QStringLiteral(" ORDER BY l.kolejnosc, l.kod, l.id");
  auto query = NewQuery(sql);
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  TWmsLocations chosen;
  for (query->Open(); !query->Eof(); query->Next()) {
    TWmsLocation location;
    location.Id = Int(*query, 0);
    location.CompanyId = ACompanyId;
    location.WarehouseId = AWarehouseId;
    location.ZoneId = Int(*query, 1);
    location.Code = query->FieldText(2);
    location.Rack = query->FieldText(3);
    location.Barcode = query->FieldText(4);
    location.PickOrder = Int(*query, 5);
    location.Blocked = query->FieldInteger(6) != 0;
    location.BlockReason = query->FieldText(7);
    location.Active = query->FieldInteger(8) != 0;
    if (ScopeIncludesLocation(AScope, location)) chosen.append(location);
  }
  return chosen;
}

// ---- Creating, saving, deleting ----

QString TWmsCountRepository::CountBlockReason(const TWmsCountSheet& ASheet) {
  // This text is written as the block reason, and UnblockSheetLocations compares against it so
  // that it releases only blocks set by this sheet.
  return QStringLiteral("spis ") + CountSheetNumber(ASheet);
}

// Works on a copy and overwrites ASheet with the reread sheet only at the end, so a throw leaves
// ASheet as passed in. The checks before the transaction (validation, WMS enabled, non-empty
// scope) write nothing.
void TWmsCountRepository::CreateSheet(TWmsCountSheet& ASheet, const TWmsCountScope& AScope, const QString& AUser) {
  TWmsCountSheet sheet = ASheet;
  sheet.Description = TrimControl(sheet.Description);
  sheet.Locations.clear();
  sheet.Lines.clear();
  sheet.Closed = false;
  const QString invalid = ValidateCountSheet(sheet);
  if (!invalid.isEmpty()) throw EWmsError(invalid);
  if (!FWms->IsEnabled(sheet.CompanyId, sheet.WarehouseId))
    throw EWmsError(Text("WMS nie jest włączony w tym magazynie - spis lokalizacji wymaga WMS."));
  const TWmsLocations locations = ScopeLocationRows(sheet.CompanyId, sheet.WarehouseId, AScope);
  if (locations.isEmpty())
    throw EWmsError(Text("Zakres spisu nie obejmuje żadnej lokalizacji - zmień strefę, regał albo adresy."));
  // The scope description is cut to WmsCountScopeMaxLength before it is stored.
  sheet.Scope =
      CountScopeText(AScope, FWms->GetZones(sheet.CompanyId, sheet.WarehouseId, true)).left(WmsCountScopeMaxLength);

  // The located stock of the whole warehouse, grouped by location in its own order.
  const TWmsStockItems stock = FWms->GetStock(sheet.CompanyId, sheet.WarehouseId, 0, 0);
  // Maps a location id to indices into stock, keeping the stock's order within each location.
  QHash<int32_t, QList<int>> stockOf;
  for (int i = 0; i < stock.size(); ++i) stockOf[stock[i].LocationId].append(i);
  const QDateTime now = CurrentTime();

  InTransaction([&] {
    sheet.Year = sheet.Date.year();
    // Numbering runs per company and per year of the sheet date: if the highest number so far is
    // 7, the new sheet gets 8.
    sheet.Sequence = static_cast<int32_t>(
        ScalarInt(QStringLiteral("SELECT MAX(numer_kolejny) FROM wms_spis WHERE id_firma = :id_firma AND rok = :rok"),
                  {{"id_firma", sheet.CompanyId}, {"rok", sheet.Year}}) +
        1);
    // The sheet starts open, with a fixed mode code, excess booking off and version 1.
    auto insert = NewQuery(DbInsertSql(
        Connection(),
        QStringLiteral("INSERT INTO wms_spis (id_firma, id_magazyn, rok, numer_kolejny, data, opis, zakres, slepy, "
                       "blokada, zamkniety, tryb, pw_nadwyzki, utworzyl, data_utworzenia, zmienil, data_modyfikacji, "
                       "wersja)"),
        QStringLiteral("VALUES (:id_firma, :id_magazyn, :rok, :numer_kolejny, :data, :opis, :zakres, :slepy, :blokada, "
                       "0, 1, 0, :utworzyl, :data_utworzenia, :zmienil, :data_modyfikacji, 1)")));
    insert->SetParam(QStringLiteral("id_firma"), sheet.CompanyId);
    insert->SetParam(QStringLiteral("id_magazyn"), sheet.WarehouseId);
    insert->SetParam(QStringLiteral("rok"), sheet.Year);
    insert->SetParam(QStringLiteral("numer_kolejny"), sheet.Sequence);
    insert->SetDateParam(QStringLiteral("data"), sheet.Date);
    insert->SetTextParam(QStringLiteral("opis"), sheet.Description);
    insert->SetTextParam(QStringLiteral("zakres"), sheet.Scope);
    insert->SetParam(QStringLiteral("slepy"), sheet.Blind ? 1 : 0);
    insert->SetParam(QStringLiteral("blokada"), sheet.BlockLocations ? 1 : 0);
    insert->SetTextParam(QStringLiteral("utworzyl"), AUser);
    insert->SetDateTimeParam(QStringLiteral("data_utworzenia"), now);
    insert->SetTextParam(QStringLiteral("zmienil"), AUser);
    insert->SetDateTimeParam(QStringLiteral("data_modyfikacji"), now);
    sheet.Id = ExecuteInsert(*insert);

    const QString reason = CountBlockReason(sheet);
    auto insertLocation = NewQuery(QStringLiteral(
        "INSERT INTO wms_spis_lokalizacja (id_wms_spis, id_wms_lokalizacja, kod_lokalizacji, kolejnosc, spisana, "
        "zablokowana) VALUES (:id_wms_spis, :id_wms_lokalizacja, :kod_lokalizacji, :kolejnosc, 0, :zablokowana)"));
    auto insertLine = NewQuery(
        QStringLiteral("INSERT INTO wms_spis_pozycja (id_wms_spis, id_wms_lokalizacja, id_towar, partia, "
                       "data_waznosci, stan, spisano) "
                       "VALUES (:id_wms_spis, :id_wms_lokalizacja, :id_towar, :partia, :data_waznosci, :stan, NULL)"));
    // Positions are numbered from 1 in scope order.
    int position = 0;
    for (const TWmsLocation& location : locations) {
      // Only locations that are not already blocked get blocked, so a block set elsewhere keeps
      // its reason, and zablokowana records which blocks this sheet owns.
      const bool block = sheet.BlockLocations && !location.Blocked;
      insertLocation->SetParam(QStringLiteral("id_wms_spis"), sheet.Id);
      insertLocation->SetParam(QStringLiteral("id_wms_lokalizacja"), location.Id);
      insertLocation->SetTextParam(QStringLiteral("kod_lokalizacji"), location.Code);
      insertLocation->SetParam(QStringLiteral("kolejnosc"), ++position);
      insertLocation->SetParam(QStringLiteral("zablokowana"), block ? 1 : 0);
      insertLocation->ExecSQL();
      // Each stock row of the location becomes an uncounted line carrying the ledger quantity. A
      // location with no stock gets no lines.
      const auto rows = stockOf.constFind(location.Id);
      if (rows != stockOf.constEnd())
        for (const int i : rows.value()) {
          const TWmsStockItem& item = stock[i];
          insertLine->SetParam(QStringLiteral("id_wms_spis"), sheet.Id);
          insertLine->SetParam(QStringLiteral("id_wms_lokalizacja"), location.Id);
          insertLine->SetParam(QStringLiteral("id_towar"), item.ProductId);
          insertLine->SetTextParam(QStringLiteral("partia"), NormalizeBatch(item.Batch));
          insertLine->SetDateParam(QStringLiteral("data_waznosci"), NormalizeExpiry(item.Expiry));
          insertLine->SetCurrencyParam(QStringLiteral("stan"), item.Quantity);
          insertLine->ExecSQL();
        }
      // The block is set inside the same transaction as the rows that record it.
      if (block) FWms->SetLocationBlocked(location.Id, true, reason, AUser);
    }
  });
  ASheet = RequireSheet(sheet.Id);
}

// Only the date and the description change. The update also requires the version the caller read,
// so if someone else saved in between, no row matches and a conflict error is thrown.
void TWmsCountRepository::SaveSheet(TWmsCountSheet& ASheet, const QString& AUser) {
  // The stored header is read to refuse a closed sheet and to number the conflict message.
  const TWmsCountSheet stored = RequireSheetHeader(ASheet.Id);
  RequireOpenSheet(stored);
  TWmsCountSheet sheet = ASheet;
  sheet.Description = TrimControl(sheet.Description);
  // Lines are cleared only so that validation works on the header.
  sheet.Lines.clear();
  const QString invalid = ValidateCountSheet(sheet);
  if (!invalid.isEmpty()) throw EWmsError(invalid);
  InTransaction([&] {
    auto update = NewQuery(QStringLiteral(
        "UPDATE wms_spis SET data = :data, opis = :opis, zmienil = :zmienil, data_modyfikacji = :data_modyfikacji, "
        "wersja = wersja + 1 WHERE id = :id AND wersja = :wersja"));
    update->SetDateParam(QStringLiteral("data"), sheet.Date);
    update->SetTextParam(QStringLiteral("opis"), sheet.Description);
    update->SetTextParam(QStringLiteral("zmienil"), AUser);
    update->SetDateTimeParam(QStringLiteral("data_modyfikacji"), CurrentTime());
    update->SetParam(QStringLiteral("id"), sheet.Id);
    update->SetParam(QStringLiteral("wersja"), sheet.Version);
    if (update->ExecSQL() == 0)
      throw EWmsConflictError(Format(Text("Spis %s zmienił w międzyczasie inny użytkownik - otwórz go ponownie."),
                                     CountSheetNumber(stored)));
  });
  ASheet = RequireSheet(sheet.Id);
}

// A sheet that is already gone is ignored; a closed sheet throws.
void TWmsCountRepository::DeleteSheet(int32_t ASheetId, const QString& AUser) {
  const TWmsCountSheets sheets = ReadSheets(QStringLiteral("s.id = :id"), {{"id", ASheetId}}, false);
  if (sheets.isEmpty()) return;
  const TWmsCountSheet& sheet = sheets.first();
  RequireOpenSheet(sheet);
  InTransaction([&] {
    // Rechecks inside the transaction that the sheet still exists and is open.
    TouchOpenSheet(sheet.Id);
    // Blocks must be released before wms_spis_lokalizacja is deleted, because that table records
    // which locations this sheet blocked.
    UnblockSheetLocations(sheet, AUser);
    const TWmsCountIntParams id{{"id", sheet.Id}};
    // Dependent rows go first, the header last.
    ExecuteWithInts(QStringLiteral("DELETE FROM wms_spis_operacja WHERE id_wms_spis = :id"), id);
    ExecuteWithInts(QStringLiteral("DELETE FROM wms_spis_pozycja WHERE id_wms_spis = :id"), id);
    ExecuteWithInts(QStringLiteral("DELETE FROM wms_spis_lokalizacja WHERE id_wms_spis = :id"), id);
    ExecuteWithInts(QStringLiteral("DELETE FROM wms_spis WHERE id = :id"), id);
  });
}

// Collects the locations this sheet blocked before its transaction starts.
void TWmsCountRepository::UnblockSheetLocations(const TWmsCountSheet& ASheet, const QString& AUser) {
  QList<int32_t> blocked;
  {
    auto query = NewQuery(QStringLiteral("SELECT id_wms_lokalizacja FROM wms_spis_lokalizacja WHERE id_wms_spis = "
                                         ":id_wms_spis AND zablokowana = 1"));
    query->SetParam(QStringLiteral("id_wms_spis"), ASheet.Id);
    for (query->Open(); !query->Eof(); query->Next()) blocked.append(Int(*query, 0));
  }
  const QString reason = CountBlockReason(ASheet);
  InTransaction([&] {
    for (const int32_t id : blocked) {
      TWmsLocation location;
      // A block is released only if the location is still blocked with this sheet's reason,
      // compared after trimming and ignoring case. A block that someone set again with another
      // reason stays.
      if (FWms->FindLocation(id, location) && location.Blocked &&
          SameTextByLocale(TrimControl(location.BlockReason), reason))
        FWms->SetLocationBlocked(id, false, QString(), AUser);
    }
    // The flags are cleared on every row of the sheet, including those whose block was left in
    // place.
    ExecuteWithInts(QStringLiteral("UPDATE wms_spis_lokalizacja SET zablokowana = 0 WHERE id_wms_spis = :id"),
                    {{"id", ASheet.Id}});
  });
}
