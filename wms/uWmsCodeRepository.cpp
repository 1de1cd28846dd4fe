// TWmsCodeRepository: the frame, the code schemes and the label schemes.
#include "wms/uWmsCodeRepository.h"

#include "common/uException.h"
#include "db/uDbMigrations.h"
#include "firms/uTextRules.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"
#include "stock/uStockQueries.h"
#include "stock/uWarehouse.h"
#include "wms/uWmsCodeSchema.h"

namespace {

// Messages below hold non-ASCII letters, so they are read as UTF-8.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Narrows the query's integer field to int32.
int32_t Int(const TDbQuery& AQuery, int AIndex) { return static_cast<int32_t>(AQuery.FieldInteger(AIndex)); }

// ReadScheme reads these columns by index and ReadParty reads columns 3 to 5, so the column order
// must change together with both.
const QString& SchemeSelectSql() {
  static const QString Sql = QStringLiteral(
      "SELECT id, id_firma, id_magazyn, id_kontrahent, kontrahent_nazwa, kontrahent_nip, nazwa, rodzaj, kolejnosc, "
      "aktywny, prefiks, wzor, ai_daty, miejsca_dziesietne, opis, utworzyl, data_utworzenia, zmienil, "
      "data_modyfikacji, wersja FROM wms_schemat_kodu");
  return Sql;
}

// ReadLabelScheme reads these columns by index, so the order must stay in step with it.
const QString& LabelSelectSql() {
  static const QString Sql = QStringLiteral(
      "SELECT id, id_firma, nazwa, symbologia, zawiera_kod, zawiera_partie, zawiera_date_waznosci, zawiera_ilosc, "
      "domyslny, utworzyl, data_utworzenia, zmienil, data_modyfikacji, wersja FROM wms_schemat_etykiety");
  return Sql;
}

QString SchemeConflictText() {
  return Text("Schemat kodów zmienił w międzyczasie inny użytkownik - otwórz go ponownie.");
}

} // namespace

// The WMS repository pointer is used by later calls, so that repository must stay alive as long as
// this one. The connection and the SQL Server flag are taken from it once.
TWmsCodeRepository::TWmsCodeRepository(TWmsRepository* AWms) : FWms(AWms), FConnection(nullptr), FIsSqlServer(false) {
  if (!AWms) throw EArgumentNilException(Text("Repozytorium kodów WMS wymaga repozytorium WMS."));
  FConnection = &AWms->Connection();
  FIsSqlServer = AWms->IsSqlServer();
}

// Only the code scheme table is checked.
bool TWmsCodeRepository::SchemaExists() const { return TableExists(*FConnection, QStringLiteral("wms_schemat_kodu")); }

// The base WMS schema is created first, then this module's migrations run; a migration failure is
// thrown with its text.
void TWmsCodeRepository::CreateSchema() {
  FWms->CreateSchema();
  QString error;
  if (!TDbMigrator::Global().MigrateModule(*FConnection, WmsCodeModuleName, error)) throw EWmsError(error);
}

std::unique_ptr<TDbQuery> TWmsCodeRepository::NewQuery(const QString& ASql) const {
  return std::make_unique<TDbQuery>(*FConnection, ASql);
}

// Timestamps come from the WMS repository's clock.
QDateTime TWmsCodeRepository::CurrentTime() const { return FWms->Clock()(); }

// Runs AProc in a transaction on this connection with the WMS write wait.
void TWmsCodeRepository::InTransaction(const std::function<void()>& AProc) const {
  WmsInTransaction(*FConnection, FWms->WriteWait(), AProc);
}

// Name and tax id are stored with control characters trimmed.
void TWmsCodeRepository::SetPartyParams(TDbQuery& AQuery, const TStockParty& AParty) {
  AQuery.SetIntegerParam(QStringLiteral("id_kontrahent"), AParty.Id);
  AQuery.SetTextParam(QStringLiteral("kontrahent_nazwa"), TrimControl(AParty.Name));
  AQuery.SetTextParam(QStringLiteral("kontrahent_nip"), TrimControl(AParty.TaxId));
}

// Reads the party id, name and tax id from three consecutive columns starting at AFirstColumn;
// schemes start at column 3.
TStockParty TWmsCodeRepository::ReadParty(const TDbQuery& AQuery, int AFirstColumn) {
  return TStockParty::Make(Int(AQuery, AFirstColumn), AQuery.FieldText(AFirstColumn + 1),
                           AQuery.FieldText(AFirstColumn + 2));
}

namespace {

TWmsCodeScheme ReadScheme(const TDbQuery& Q, TStockParty AParty) {
  TWmsCodeScheme scheme;
  scheme.Id = Int(Q, 0);
  scheme.CompanyId = Int(Q, 1);
  // A NULL warehouse is read as -1, and SetSchemeParams writes any negative id back as NULL.
  scheme.WarehouseId = Q.FieldIsNull(2) ? -1 : Int(Q, 2);
  scheme.Supplier = std::move(AParty);
  scheme.Name = Q.FieldText(6);
  // The stored number is turned back into a scheme kind.
  scheme.Kind = CodeSchemeKindOfCode(Int(Q, 7));
  scheme.Position = Int(Q, 8);
  scheme.Active = Q.FieldInteger(9) != 0;
  scheme.Prefix = Q.FieldText(10);
  scheme.Pattern = Q.FieldText(11);
  scheme.ExpiryAi = Q.FieldText(12);
  scheme.Decimals = Int(Q, 13);
  scheme.Description = Q.FieldText(14);
  scheme.CreatedBy = Q.FieldText(15);
  scheme.CreatedAt = Q.FieldDateTime(16);
  scheme.ModifiedBy = Q.FieldText(17);
  scheme.ModifiedAt = Q.FieldDateTime(18);
  scheme.Version = Int(Q, 19);
  return scheme;
}

// Flags are stored as integers; any non-zero value reads as true.
TWmsLabelScheme ReadLabelScheme(const TDbQuery& Q) {
  TWmsLabelScheme scheme;
  scheme.Id = Int(Q, 0);
  scheme.CompanyId = Int(Q, 1);
  scheme.Name = Q.FieldText(2);
  scheme.Barcode = LabelBarcodeOfCode(Int(Q, 3));
  scheme.IncludeCode = Q.FieldInteger(4) != 0;
  scheme.IncludeBatch = Q.FieldInteger(5) != 0;
  scheme.IncludeExpiry = Q.FieldInteger(6) != 0;
  scheme.IncludeQuantity = Q.FieldInteger(7) != 0;
  scheme.IsDefault = Q.FieldInteger(8) != 0;
  scheme.CreatedBy = Q.FieldText(9);
  scheme.CreatedAt = Q.FieldDateTime(10);
  scheme.ModifiedBy = Q.FieldText(11);
  scheme.ModifiedAt = Q.FieldDateTime(12);
  scheme.Version = Int(Q, 13);
  return scheme;
}

// The scheme's own columns, shared by the insert and the update.
void SetSchemeParams(TDbQuery& AQuery, const TWmsCodeScheme& AScheme) {
  // A negative warehouse id is stored as NULL.
  if (AScheme.WarehouseId < 0)
    AQuery.SetNullParam(QStringLiteral("id_magazyn"));
  else
    AQuery.SetParam(QStringLiteral("id_magazyn"), AScheme.WarehouseId);
  AQuery.SetTextParam(QStringLiteral("nazwa"), AScheme.Name);
  AQuery.SetParam(QStringLiteral("rodzaj"), CodeSchemeKindCode(AScheme.Kind));
  AQuery.SetParam(QStringLiteral("aktywny"), AScheme.Active ? 1 : 0);
  AQuery.SetTextParam(QStringLiteral("prefiks"), AScheme.Prefix);
  AQuery.SetTextParam(QStringLiteral("wzor"), AScheme.Pattern);
  AQuery.SetTextParam(QStringLiteral("ai_daty"), AScheme.ExpiryAi);
  AQuery.SetParam(QStringLiteral("miejsca_dziesietne"), AScheme.Decimals);
  AQuery.SetTextParam(QStringLiteral("opis"), AScheme.Description);
}

// Booleans are written as 1 or 0. The company and audit columns are set by the callers.
void SetLabelParams(TDbQuery& AQuery, const TWmsLabelScheme& AScheme) {
  AQuery.SetTextParam(QStringLiteral("nazwa"), AScheme.Name);
  AQuery.SetParam(QStringLiteral("symbologia"), LabelBarcodeCode(AScheme.Barcode));
  AQuery.SetParam(QStringLiteral("zawiera_kod"), AScheme.IncludeCode ? 1 : 0);
  AQuery.SetParam(QStringLiteral("zawiera_partie"), AScheme.IncludeBatch ? 1 : 0);
  AQuery.SetParam(QStringLiteral("zawiera_date_waznosci"), AScheme.IncludeExpiry ? 1 : 0);
  AQuery.SetParam(QStringLiteral("zawiera_ilosc"), AScheme.IncludeQuantity ? 1 : 0);
  AQuery.SetParam(QStringLiteral("domyslny"), AScheme.IsDefault ? 1 : 0);
}

} // namespace

// ---- Code schemes ----

TWmsCodeSchemes TWmsCodeRepository::GetSchemes(int32_t ACompanyId, bool AIncludeInactive) const {
  // Scheme order is kolejnosc with id breaking ties; inactive schemes are filtered out unless
  // asked for.
  QString sql = SchemeSelectSql() + QStringLiteral(" WHERE id_firma = :id_firma");
  if (!AIncludeInactive) sql += QStringLiteral(" AND aktywny = 1");
  auto query = NewQuery(sql + QStringLiteral(" ORDER BY kolejnosc, id"));
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  TWmsCodeSchemes schemes;
  for (query->Open(); !query->Eof(); query->Next()) schemes.append(ReadScheme(*query, ReadParty(*query, 3)));
  return schemes;
}

// Active schemes that SchemeAppliesTo accepts for the warehouse and supplier, in stored order.
TWmsCodeSchemes TWmsCodeRepository::SchemesFor(int32_t ACompanyId, int32_t AWarehouseId,
                                               const TStockParty& ASupplier) const {
  TWmsCodeSchemes schemes;
  for (const TWmsCodeScheme& scheme : GetSchemes(ACompanyId, false))
    if (SchemeAppliesTo(scheme, AWarehouseId, ASupplier)) schemes.append(scheme);
  return schemes;
}

// AScheme is reset first, so a missing id returns false with a default scheme.
bool TWmsCodeRepository::FindScheme(int32_t AId, TWmsCodeScheme& AScheme) const {
  AScheme = TWmsCodeScheme();
  auto query = NewQuery(SchemeSelectSql() + QStringLiteral(" WHERE id = :id"));
  query->SetParam(QStringLiteral("id"), AId);
  query->Open();
  if (query->Eof()) return false;
  AScheme = ReadScheme(*query, ReadParty(*query, 3));
  return true;
}

void TWmsCodeRepository::SaveScheme(TWmsCodeScheme& AScheme, const QString& AUser) {
  // Works on a copy, so AScheme changes only after a successful save, and then to the row as
  // reread.
  TWmsCodeScheme scheme = AScheme;
  scheme.Name = TrimControl(scheme.Name);
  scheme.Prefix = TrimControl(scheme.Prefix);
  scheme.Pattern = TrimControl(scheme.Pattern);
  scheme.Description = TrimControl(scheme.Description);
  // The expiry AI is kept only for GS1 schemes.
  if (scheme.Kind != wcsGs1) scheme.ExpiryAi.clear();
  const QString message = ValidateWmsCodeScheme(scheme);
  if (!message.isEmpty()) throw EWmsError(message);
  // A chosen warehouse must exist and belong to the scheme's company.
  if (scheme.WarehouseId > 0) {
    TWarehouse warehouse;
    if (!FWms->Products().FindWarehouse(scheme.WarehouseId, warehouse) || warehouse.CompanyId != scheme.CompanyId)
      throw EWmsError(Text("Nie znaleziono magazynu schematu - mógł zostać usunięty."));
  }
  InTransaction([&] {
    const QDateTime now = CurrentTime();
    // The update succeeds only when the stored version equals the one read. Zero rows changed
    // means another save came first or the row is gone, and the version is raised in SQL.
    if (scheme.Id != 0) {
      auto query = NewQuery(QStringLiteral(
          "UPDATE wms_schemat_kodu SET id_magazyn = :id_magazyn, id_kontrahent = :id_kontrahent, "
          "kontrahent_nazwa = :kontrahent_nazwa, kontrahent_nip = :kontrahent_nip, nazwa = :nazwa, rodzaj = :rodzaj, "
          "aktywny = :aktywny, prefiks = :prefiks, wzor = :wzor, ai_daty = :ai_daty, "
          "miejsca_dziesietne = :miejsca_dziesietne, opis = :opis, zmienil = :zmienil, "
          "data_modyfikacji = :data_modyfikacji, wersja = wersja + 1 WHERE id = :id AND wersja = :wersja"));
      SetSchemeParams(*query, scheme);
      SetPartyParams(*query, scheme.Supplier);
      query->SetTextParam(QStringLiteral("zmienil"), AUser);
      query->SetDateTimeParam(QStringLiteral("data_modyfikacji"), now);
      query->SetParam(QStringLiteral("id"), scheme.Id);
      query->SetParam(QStringLiteral("wersja"), scheme.Version);
      if (query->ExecSQL() == 0) throw EWmsConflictError(SchemeConflictText());
      return;
    }
    // A new scheme goes last: stored positions 1 to 4 give 5, and no schemes give 1.
    scheme.Position = static_cast<int32_t>(
        SqlQueryInteger(*FConnection,
                        QStringLiteral("SELECT COALESCE(MAX(kolejnosc), 0) FROM wms_schemat_kodu WHERE id_firma = :id_firma"),
                        {{"id_firma", scheme.CompanyId}}) +
        1);
    // Created and modified columns get the same user and time, with version 1. The id returned by
    // NewId is used to reread the row after the transaction.
    auto query = NewQuery(DbInsertSql(
        *FConnection,
        QStringLiteral("INSERT INTO wms_schemat_kodu (id_firma, id_magazyn, id_kontrahent, kontrahent_nazwa, "
                       "kontrahent_nip, nazwa, rodzaj, kolejnosc, aktywny, prefiks, wzor, ai_daty, miejsca_dziesietne, "
                       "opis, utworzyl, data_utworzenia, zmienil, data_modyfikacji, wersja)"),
        QStringLiteral("VALUES (:id_firma, :id_magazyn, :id_kontrahent, :kontrahent_nazwa, :kontrahent_nip, :nazwa, "
                       ":rodzaj, :kolejnosc, :aktywny, :prefiks, :wzor, :ai_daty, :miejsca_dziesietne, :opis, "
                       ":utworzyl, :data_utworzenia, :utworzyl, :data_utworzenia, 1)")));
    query->SetParam(QStringLiteral("id_firma"), scheme.CompanyId);
    SetSchemeParams(*query, scheme);
    SetPartyParams(*query, scheme.Supplier);
    query->SetParam(QStringLiteral("kolejnosc"), scheme.Position);
    query->SetTextParam(QStringLiteral("utworzyl"), AUser);
    query->SetDateTimeParam(QStringLiteral("data_utworzenia"), now);
    scheme.Id = static_cast<int32_t>(query->NewId());
  });
  // Rereading gives the caller the stored version, position and times.
  TWmsCodeScheme stored;
  if (!FindScheme(scheme.Id, stored)) throw EWmsError(Text("Nie znaleziono zapisanego schematu kodów."));
  AScheme = stored;
}

// Closes gaps left by a delete, inactive schemes included: positions 1, 3, 4 become 1, 2, 3. Only
// rows whose position changes are updated, and their version is left as it is.
void TWmsCodeRepository::RenumberSchemes(int32_t ACompanyId) {
  const TWmsCodeSchemes schemes = GetSchemes(ACompanyId, true);
  for (qsizetype i = 0; i < schemes.size(); ++i) {
    if (schemes[i].Position == i + 1) continue;
    auto query = NewQuery(QStringLiteral("UPDATE wms_schemat_kodu SET kolejnosc = :kolejnosc WHERE id = :id"));
    query->SetParam(QStringLiteral("kolejnosc"), i + 1);
    query->SetParam(QStringLiteral("id"), schemes[i].Id);
    query->ExecSQL();
  }
}

// A missing id is ignored. Deletion and renumbering share one transaction.
void TWmsCodeRepository::DeleteScheme(int32_t AId) {
  TWmsCodeScheme scheme;
  if (!FindScheme(AId, scheme)) return;
  InTransaction([&] {
    SqlExecute(*FConnection, QStringLiteral("DELETE FROM wms_schemat_kodu WHERE id = :id"), {{"id", AId}});
    RenumberSchemes(scheme.CompanyId);
  });
}

void TWmsCodeRepository::MoveScheme(int32_t AId, int ADelta, const QString& AUser) {
  TWmsCodeScheme scheme;
  if (!FindScheme(AId, scheme)) throw EWmsError(Text("Nie znaleziono schematu kodów - mógł zostać usunięty."));
  TWmsCodeSchemes schemes = GetSchemes(scheme.CompanyId, true);
  const int index = IndexOfWmsCodeScheme(schemes, AId);
  // Computed in 64 bits so a large delta cannot overflow int. From index 2 a delta of -1 targets
  // index 1.
  const int64_t target = static_cast<int64_t>(index) + ADelta;
  // A zero delta, an unknown id or a target outside the list does nothing.
  if (index < 0 || ADelta == 0 || target < 0 || target >= schemes.size()) return;
  schemes.move(index, static_cast<qsizetype>(target));
  InTransaction([&] {
    const QDateTime now = CurrentTime();
    // Every scheme's position is rewritten from 1 in the new order and marked as changed by AUser;
    // versions are not raised.
    for (qsizetype i = 0; i < schemes.size(); ++i) {
      auto query = NewQuery(QStringLiteral("UPDATE wms_schemat_kodu SET kolejnosc = :kolejnosc, zmienil = :zmienil, "
                                           "data_modyfikacji = :data_modyfikacji WHERE id = :id"));
      query->SetParam(QStringLiteral("kolejnosc"), i + 1);
      query->SetTextParam(QStringLiteral("zmienil"), AUser);
      query->SetDateTimeParam(QStringLiteral("data_modyfikacji"), now);
      query->SetParam(QStringLiteral("id"), schemes[i].Id);
      query->ExecSQL();
    }
  });
}

// ---- Label schemes ----

TWmsLabelSchemes TWmsCodeRepository::GetLabelSchemes(int32_t ACompanyId) const {
  // Schemes marked default come first, then by name and id.
  auto query = NewQuery(LabelSelectSql() + QStringLiteral(" WHERE id_firma = :id_firma ORDER BY domyslny DESC, nazwa, id"));
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  TWmsLabelSchemes schemes;
  for (query->Open(); !query->Eof(); query->Next()) schemes.append(ReadLabelScheme(*query));
  return schemes;
}

bool TWmsCodeRepository::FindLabelScheme(int32_t AId, TWmsLabelScheme& AScheme) const {
  AScheme = TWmsLabelScheme();
  auto query = NewQuery(LabelSelectSql() + QStringLiteral(" WHERE id = :id"));
  query->SetParam(QStringLiteral("id"), AId);
  query->Open();
  if (query->Eof()) return false;
  AScheme = ReadLabelScheme(*query);
  return true;
}

// Thanks to that order, the first scheme is the default when one is marked, otherwise the first by
// name. With no schemes, an unsaved built-in scheme is returned.
TWmsLabelScheme TWmsCodeRepository::DefaultLabelScheme(int32_t ACompanyId) const {
  const TWmsLabelSchemes schemes = GetLabelSchemes(ACompanyId);
  if (!schemes.isEmpty()) return schemes.first();
  TWmsLabelScheme scheme;
  InitWmsLabelScheme(scheme, ACompanyId);
  scheme.Name = Text("GS1-128 (domyślny)");
  return scheme;
}

void TWmsCodeRepository::SaveLabelScheme(TWmsLabelScheme& AScheme, const QString& AUser) {
  // Works on a copy, so AScheme changes only after a successful save.
  TWmsLabelScheme scheme = AScheme;
  scheme.Name = TrimControl(scheme.Name);
  const QString message = ValidateWmsLabelScheme(scheme);
  if (!message.isEmpty()) throw EWmsError(message);
  InTransaction([&] {
    const QDateTime now = CurrentTime();
    // Clears the flag on every other scheme of the company in the same transaction, so the saved
    // one is its only default. For a new scheme the id is 0, which excludes no stored row.
    if (scheme.IsDefault)
      SqlExecute(*FConnection,
                 QStringLiteral("UPDATE wms_schemat_etykiety SET domyslny = 0 WHERE id_firma = :id_firma AND id <> :id"),
                 {{"id_firma", scheme.CompanyId}, {"id", scheme.Id}});
    if (scheme.Id != 0) {
      auto query = NewQuery(QStringLiteral(
          "UPDATE wms_schemat_etykiety SET nazwa = :nazwa, symbologia = :symbologia, zawiera_kod = :zawiera_kod, "
          "zawiera_partie = :zawiera_partie, zawiera_date_waznosci = :zawiera_date_waznosci, "
          "zawiera_ilosc = :zawiera_ilosc, domyslny = :domyslny, zmienil = :zmienil, "
          "data_modyfikacji = :data_modyfikacji, wersja = wersja + 1 WHERE id = :id AND wersja = :wersja"));
      SetLabelParams(*query, scheme);
      query->SetTextParam(QStringLiteral("zmienil"), AUser);
      query->SetDateTimeParam(QStringLiteral("data_modyfikacji"), now);
      query->SetParam(QStringLiteral("id"), scheme.Id);
      query->SetParam(QStringLiteral("wersja"), scheme.Version);
      // Zero rows changed means the version moved on or the row is gone.
      if (query->ExecSQL() == 0)
        throw EWmsConflictError(Text("Schemat etykiety zmienił w międzyczasie inny użytkownik - otwórz go ponownie."));
      return;
    }
    auto query = NewQuery(DbInsertSql(
        *FConnection,
        QStringLiteral("INSERT INTO wms_schemat_etykiety (id_firma, nazwa, symbologia, zawiera_kod, zawiera_partie, "
                       "zawiera_date_waznosci, zawiera_ilosc, domyslny, utworzyl, data_utworzenia, zmienil, "
                       "data_modyfikacji, wersja)"),
        QStringLiteral("VALUES (:id_firma, :nazwa, :symbologia, :zawiera_kod, :zawiera_partie, :zawiera_date_waznosci, "
                       ":zawiera_ilosc, :domyslny, :utworzyl, :data_utworzenia, :utworzyl, :data_utworzenia, 1)")));
    query->SetParam(QStringLiteral("id_firma"), scheme.CompanyId);
    SetLabelParams(*query, scheme);
    query->SetTextParam(QStringLiteral("utworzyl"), AUser);
    query->SetDateTimeParam(QStringLiteral("data_utworzenia"), now);
    scheme.Id = static_cast<int32_t>(query->NewId());
  });
  TWmsLabelScheme stored;
  if (!FindLabelScheme(scheme.Id, stored)) throw EWmsError(Text("Nie znaleziono zapisanego schematu etykiety."));
  AScheme = stored;
}

void TWmsCodeRepository::DeleteLabelScheme(int32_t AId) {
  // A zero company is taken as no such scheme, and nothing is deleted.
  const int64_t company = SqlQueryInteger(
      *FConnection, QStringLiteral("SELECT id_firma FROM wms_schemat_etykiety WHERE id = :id"), {{"id", AId}});
  if (company == 0) return;
  InTransaction([&] {
    SqlExecute(*FConnection, QStringLiteral("DELETE FROM wms_schemat_etykiety WHERE id = :id"), {{"id", AId}});
  });
}
