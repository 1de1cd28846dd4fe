/*
 * Stores firm records in the table firma on SQL Server or SQLite and supplies the schema steps
 * that build that table. A single column mapping drives the SELECT list, the row reader and the
 * INSERT and UPDATE binding. Adding a column therefore needs a mapping entry, a new schema step,
 * and CompanySchemaVersion raised to that step's number. Save normalises and validates a record,
 * checks its kind and its uniqueness in memory, writes it and reads it back. CreateSchema runs the
 * module's steps through the global migrator, where RegisterCompanyMigrations adds them.
 */
#include "firms/uCompanyRepository.h"

#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "db/uDbRowMapping.h"
#include "db/uPolishText.h"
#include "db/uSqlTable.h"
#include "platform/uDbConnection.h"

#include <algorithm>

namespace {

const QString ModuleName = QStringLiteral("Firmy");

using TCompanyMapping = TDbRowMapping<TCompany>;

// Every column but id is written; the creation time only by the INSERT. Empty texts and invalid dates
// are written as NULL.
const TCompanyMapping& CompanyMapping() {
  using M = TCompanyMapping;
  using C = TCompany;
  // Built once on first use as a function-local static and shared by every query in this file.
  static const M Map(QStringLiteral("firma"), {
                                                  M::Key<&C::Id>("id"),
                                                  M::Enum<&CompanyKindFromValue, &CompanyKindValue, &C::Kind>("rodzaj"),
                                                  M::Field<&C::ShortName>("nazwa_skrocona"),
                                                  M::Field<&C::Name>("nazwa"),
                                                  M::Field<&C::Nip>("nip"),
                                                  M::Field<&C::Email>("email"),
                                                  M::Field<&C::FirstName>("imie"),
                                                  M::Field<&C::LastName>("nazwisko"),
                                                  M::Field<&C::BirthDate>("data_urodzenia"),
                                                  M::Field<&C::Phone>("telefon"),
                                                  M::Field<&C::AddressLine1>("adres_linia1"),
                                                  M::Field<&C::AddressLine2>("adres_linia2"),
                                                  M::Field<&C::CreatedAt>("data_utworzenia", dcuSelect | dcuInsert),
                                                  M::Field<&C::ModifiedAt>("data_modyfikacji"),
                                                  M::Field<&C::Regon>("regon"),
                                                  M::Field<&C::StartDate>("data_rozpoczecia"),
                                                  M::Field<&C::Bdo>("bdo"),
                                                  M::Field<&C::CorrAddressLine1>("koresp_adres_linia1"),
                                                  M::Field<&C::CorrAddressLine2>("koresp_adres_linia2"),
                                                  M::Field<&C::Voivodeship>("wojewodztwo"),
                                                  M::Field<&C::County>("powiat"),
                                                  M::Field<&C::Commune>("gmina"),
                                                  M::Field<&C::ZusShortName>("nazwa_skrocona_zus"),
                                              });
  return Map;
}

// Has no WHERE clause: ReadOne appends one, and GetCompanies uses the statement as it is.
QString SelectSql() { return QStringLiteral("SELECT ") + CompanyMapping().SelectList() + QStringLiteral(" FROM firma"); }

QString MissingFirmMessage(int AId) {
  return Format(QStringLiteral("Firma o identyfikatorze %d nie istnieje - mogła zostać usunięta."), AId);
}

QString UnsupportedProviderMessage(const QString& AProvider) {
  return Format(QStringLiteral("Firmy są obsługiwane w bazach SQL Server i SQLite (wybrano: %s)."), AProvider);
}

// ACondition is pasted after WHERE and names its parameters as :name, which ABind then sets. Only
// the first row is read. When nothing matches, ACompany is reset to an empty record with Id 0, so
// a false result never leaves stale data behind.
bool ReadOne(TDbConnection& AConnection, const QString& ACondition, const std::function<void(TDbQuery&)>& ABind,
             TCompany& ACompany) {
  TDbQuery Query(AConnection, SelectSql() + QStringLiteral(" WHERE ") + ACondition);
  ABind(Query);
  Query.Open();
  if (Query.Eof()) {
    ACompany = TCompany();
    return false;
  }
  ACompany = TDbRowReader<TCompany>(CompanyMapping(), Query).Read();
  return true;
}

// ---- Module "Firmy" ----

const int CompanySchemaVersion = 7;

// The firm steps add columns with the keyword COLUMN wherever the dialect has it.
QStringList AddTextColumns(const TSqlDialect& D, std::initializer_list<std::pair<const char*, int>> AColumns) {
  // One call can add several columns, as steps 5 and 6 do.
  TSqlTable Firm(D, QStringLiteral("firma"));
  for (const auto& [Column, Length] : AColumns)
    Firm.Text(QLatin1String(Column), Length);
  return Firm.AddColumnsSql(sacAddColumn);
}

QStringList CompanyTableV1(const TSqlDialect& D) {
  // The two CHECK constraints repeat ValidateCompany's kind range and identity rule inside the
  // database. The NIP index covers only non-null values, so any number of firms may have no NIP.
  // The email index covers only revenue-records rows, so a business firm may share an email with
  // another firm.
  return {TSqlTable(D, QStringLiteral("firma"))
              .Key()
              .Small(QStringLiteral("rodzaj"), QStringLiteral("DEFAULT 1 NOT NULL"))
              .Text(QStringLiteral("nazwa_skrocona"), 100, QStringLiteral("NOT NULL"))
              .Text(QStringLiteral("nazwa"), 512, QStringLiteral("NOT NULL"))
              .Text(QStringLiteral("nip"), 10)
              .Text(QStringLiteral("email"), 255)
              .Text(QStringLiteral("imie"), 100)
              .Text(QStringLiteral("nazwisko"), 100)
              .DateTime(QStringLiteral("data_urodzenia"))
              .Text(QStringLiteral("telefon"), 16)
              .Text(QStringLiteral("adres_linia1"), 512)
              .Text(QStringLiteral("adres_linia2"), 512)
              .DateTime(QStringLiteral("data_utworzenia"))
              .DateTime(QStringLiteral("data_modyfikacji"))
              .Constraint(QStringLiteral("ck_firma_rodzaj"), QStringLiteral("CHECK (rodzaj BETWEEN 1 AND 2)"))
              .Constraint(QStringLiteral("ck_firma_identyfikator"),
                          QStringLiteral("CHECK ((rodzaj = 1 AND nip IS NOT NULL) OR (rodzaj = 2 AND email IS NOT NULL))"))
              .CreateSql(),
          TSqlTable::UniqueIndexSql(QStringLiteral("uq_firma_nip"), QStringLiteral("firma"), QStringLiteral("nip"),
                                    QStringLiteral("nip IS NOT NULL")),
          TSqlTable::UniqueIndexSql(QStringLiteral("uq_firma_email"), QStringLiteral("firma"), QStringLiteral("email"),
                                    QStringLiteral("rodzaj = 2"))};
}

// The text registered with each step; its cases must run from 1 to CompanySchemaVersion, like
// those of CompanySchemaStatements.
QString CompanySchemaStepDescription(int AVersion) {
  switch (AVersion) {
  case 1: return QStringLiteral("Tabela firm");
  case 2: return QStringLiteral("REGON firmy");
  case 3: return QStringLiteral("Data rozpoczęcia działalności firmy");
  case 4: return QStringLiteral("Numer rejestrowy BDO firmy");
  case 5: return QStringLiteral("Adres do korespondencji firmy");
  case 6: return QStringLiteral("Województwo, powiat i gmina firmy");
  case 7: return QStringLiteral("Nazwa skrócona płatnika w ZUS");
  default: return QString();
  }
}

void RunCompanySchemaStep(TDbConnection& AConnection, int AVersion) {
  // Step 1 refuses a provider the firms are not written for before it creates anything.
  if (AVersion == 1 && !TCompanyRepository::IsSupportedProvider(AConnection.ProviderName()))
    throw ECompanyError(UnsupportedProviderMessage(AConnection.ProviderName()));
  // Statements run in list order, so in step 1 the table exists before its unique indexes are
  // created.
  for (const QString& Statement : CompanySchemaStatements(AConnection, AVersion))
    AConnection.ExecSQL(Statement);
}

} // namespace

// ---- TCompanyRepository ----

TCompanyRepository::TCompanyRepository(TDbConnection* AConnection) : FConnection(AConnection), FDialect(cpdSQLite) {
  // Both checks run before anything is stored, so a constructed repository always holds a
  // connection of a supported provider.
  if (!AConnection)
    throw EArgumentNilException(QStringLiteral("Repozytorium firm wymaga połączenia z bazą danych."));
  if (!IsSupportedProvider(AConnection->ProviderName()))
    throw ECompanyError(UnsupportedProviderMessage(AConnection->ProviderName()));
  // FDialect starts as SQLite and becomes SQL Server only for a Transact-SQL connection.
  if (TSqlDialect::Of(*AConnection).IsTransactSql()) FDialect = cpdSqlServer;
}

bool TCompanyRepository::IsSupportedProvider(const QString& AProviderName) {
  return TSqlDialect::OfProvider(AProviderName).IsProgramDialect();
}

bool TCompanyRepository::SchemaExists() const { return TableExists(*FConnection, QStringLiteral("firma")); }

void TCompanyRepository::CreateSchema() {
  QString Error;
  // The migrator reports failure as text, which is raised here as ECompanyError.
  if (!TDbMigrator::Global().MigrateModule(*FConnection, ModuleName, Error))
    throw ECompanyError(Error);
}

TCompanies TCompanyRepository::GetCompanies() const {
  TDbQuery Query(*FConnection, SelectSql());
  TCompanies Result = DbReadRows(CompanyMapping(), Query);
  // The same Polish order, ignoring case, as the POLISH_CI collation of SQLite connections.
  const TPolishCollator Order(true, false);
  std::stable_sort(Result.begin(), Result.end(), [&](const TCompany& A, const TCompany& B) {
    const int ByName = Order.Compare(A.ShortName, B.ShortName);
    // Equal names fall back to Id, which gives a fixed order for firms that share a short name.
    return ByName != 0 ? ByName < 0 : A.Id < B.Id;
  });
  return Result;
}

bool TCompanyRepository::FindById(int AId, TCompany& ACompany) const {
  return ReadOne(*FConnection, QStringLiteral("id = :id"),
                 [&](TDbQuery& Q) { Q.SetParam(QStringLiteral("id"), AId); }, ACompany);
}

bool TCompanyRepository::FindByNip(const QString& ANip, TCompany& ACompany) const {
  // Punctuation is stripped the same way NormalizeCompany strips it from stored values, so
  // '123-456-32-18' finds the row stored as 1234563218. Text with no digits returns false without
  // running a query.
  const QString Nip = DigitsOnly(ANip);
  if (Nip.isEmpty()) {
    ACompany = TCompany();
    return false;
  }
  return ReadOne(*FConnection, QStringLiteral("nip = :nip"),
                 [&](TDbQuery& Q) { Q.SetTextParam(QStringLiteral("nip"), Nip); }, ACompany);
}

int TCompanyRepository::CompanyCount() const {
  TDbQuery Query(*FConnection, QStringLiteral("SELECT COUNT(*) FROM firma"));
  Query.Open();
  // COUNT(*) counts firms of both kinds.
  return static_cast<int>(Query.FieldInteger(0));
}

QStringList TCompanyRepository::GetNips() const {
  QStringList Result;
  // Only business firms with a NIP are listed. Save writes only ten-digit NIPs, so for those rows
  // the text order is also the numeric order.
  TDbQuery Query(*FConnection, QStringLiteral("SELECT nip FROM firma WHERE rodzaj = 1 AND nip IS NOT NULL ORDER BY nip"));
  for (Query.Open(); !Query.Eof(); Query.Next())
    Result.append(Query.FieldText(0));
  return Result;
}

void TCompanyRepository::Save(TCompany& ACompany) {
  // ACompany itself is not touched until the final read-back, so a raised error leaves the
  // caller's record as it was.
  TCompany N = NormalizeCompany(ACompany);
  const TCompanyValidationResult Validation = ValidateCompany(N);
  if (Validation.HasError())
    throw ECompanyError(Validation.Message);

  TCompany Stored;
  const bool Existing = N.Id != 0;
  // An Id that no longer exists is an error, not a new insert. The kind of a stored firm cannot
  // change, because the identity rules and the unique indexes depend on it.
  if (Existing) {
    if (!FindById(N.Id, Stored))
      throw ECompanyError(MissingFirmMessage(N.Id));
    if (Stored.Kind != N.Kind)
      throw ECompanyError(Format(QStringLiteral("Nie można zmienić rodzaju firmy %s (%s)."), Stored.ShortName,
                                 CompanyKindCaption(Stored.Kind)));
  }

  // The scan mirrors the two unique indexes, so the user gets a message naming the other firm
  // instead of a database error. A NIP clashes across both kinds; an email clashes only between
  // revenue-records firms. Skipping the record's own Id lets an update keep its values, and the
  // stored email is normalised again before comparing.
  for (const TCompany& F : GetCompanies()) {
    if (F.Id == N.Id)
      continue;
    if (!N.Nip.isEmpty() && F.Nip == N.Nip)
      throw ECompanyError(Format(QStringLiteral("Firma z NIP %s już istnieje (%s)."), CompanyNipText(N), F.ShortName));
    if (N.Kind == ckRevenueRecords && F.Kind == ckRevenueRecords && NormalizeCompany(F).Email == N.Email)
      throw ECompanyError(Format(QStringLiteral("Ewidencja przychodów dla adresu %s już istnieje (%s)."), N.Email,
                                 F.ShortName));
  }

  const QDateTime Now = QDateTime::currentDateTime();
  // An update carries the creation time read from the stored row, so the record keeps its original
  // value.
  N.CreatedAt = Existing ? Stored.CreatedAt : Now;
  N.ModifiedAt = Now;

  TDbQuery Query(*FConnection);
  if (!Existing) {
    Query.SetSQL(CompanyMapping().InsertSql(*FConnection));
    CompanyMapping().Bind(Query, N);
    // The generated key goes into N so that the read-back below finds the new row.
    N.Id = static_cast<int>(Query.NewId());
  } else {
    Query.SetSQL(CompanyMapping().UpdateSql());
    CompanyMapping().Bind(Query, N);
    // Zero changed rows means the firm was removed after the existence check above.
    if (Query.ExecSQL() == 0)
      throw ECompanyError(MissingFirmMessage(N.Id));
  }

  // Reading back returns the values as the database holds them; if the row cannot be read, the
  // written copy is returned instead.
  if (!FindById(N.Id, ACompany))
    ACompany = N;
}

void TCompanyRepository::Delete(int AId) {
  TCompany Stored;
  // Checking first gives a clear message for a missing Id instead of a delete that silently
  // affects no rows.
  if (!FindById(AId, Stored))
    throw ECompanyError(Format(QStringLiteral("Firma o identyfikatorze %d nie istnieje."), AId));
  TDbQuery Query(*FConnection, QStringLiteral("DELETE FROM firma WHERE id = :id"));
  Query.SetParam(QStringLiteral("id"), AId);
  try {
    Query.ExecSQL();
  } catch (const EDatabaseError& E) {
    throw ECompanyError(QStringLiteral("Nie można usunąć firmy, która ma dane w programie (np. ustawienia podatkowe). ") +
                        E.Message());
  }
}

// ---- Registration ----

QStringList CompanySchemaStatements(const TDbConnection& AConnection, int AVersion) {
  // The dialect taken from the connection shapes every statement, so each step is written once for
  // both providers.
  const TSqlDialect D = TSqlDialect::Of(AConnection);
  switch (AVersion) {
  case 1: return CompanyTableV1(D);
  case 2: return AddTextColumns(D, {{"regon", 14}});
  case 3: return TSqlTable(D, QStringLiteral("firma")).DateTime(QStringLiteral("data_rozpoczecia")).AddColumnsSql(sacAddColumn);
  case 4: return AddTextColumns(D, {{"bdo", 9}});
  case 5: return AddTextColumns(D, {{"koresp_adres_linia1", 512}, {"koresp_adres_linia2", 512}});
  case 6: return AddTextColumns(D, {{"wojewodztwo", 36}, {"powiat", 36}, {"gmina", 36}});
  case 7: return AddTextColumns(D, {{"nazwa_skrocona_zus", 31}});
  // An unknown version yields no statements.
  default: return {};
  }
}

void RegisterCompanyMigrations() {
  TDbMigrator& Migrator = TDbMigrator::Global();
  // A second call returns at once, so registering more than once adds no duplicate steps.
  if (Migrator.HasModule(ModuleName))
    return;
  // Each step captures its own Version by value; a capture by reference would leave every lambda
  // reading the loop variable after the loop has ended.
  for (int Version = 1; Version <= CompanySchemaVersion; ++Version)
    Migrator.AddProc(ModuleName, Version, CompanySchemaStepDescription(Version),
                     [Version](TDbConnection& C) { RunCompanySchemaStep(C, Version); });
}
