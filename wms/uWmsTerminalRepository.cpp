/*
 * Creates the tables of the terminal module and provides the frame of the terminal repository.
 * Step1 lists the CREATE statements, the registered procedure executes them, and a user usage
 * check reports users still tied to operators or sessions. The repository accepts only a SQL
 * Server or SQLite connection, reads time from a replaceable clock, runs its writes through
 * WmsInTransaction, and throws EWmsTerminalError with a text meant for the user.
 */
#include "wms/uWmsTerminalRepository.h"

#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "db/uSqlTable.h"
#include "platform/uDbConnection.h"
#include "stock/uStockQueries.h"
#include "users/uUserRepository.h"

namespace {

// Returns local wall time, not UTC. This is the default clock.
QDateTime LocalNow() { return QDateTime::currentDateTime(); }

const QString NotNull = QStringLiteral("NOT NULL");
const QString ZeroNotNull = QStringLiteral("DEFAULT 0 NOT NULL");
const QString OneNotNull = QStringLiteral("DEFAULT 1 NOT NULL");

// wms_operator's unique key gives each user at most one operator row, and its 128-character column
// holds the PIN's hash string. wms_sesja comes after wms_terminal because its foreign key names
// that table.
QStringList Step1(const TSqlDialect& D) {
  // wms_sesja's token column is 64 characters, the length of TerminalTokenHash's output, and is
  // unique, so no two sessions share a digest. wms_operacja's unique id_operacji makes a repeated
  // operation identifier fail on insert. wms_terminal keeps its own wersja column instead of the
  // audit block.
  return {
      TSqlTable(D, "wms_operator")
          .Key().Integer("id_uzytkownik", NotNull).Text("skrot_pin", 128).Text("kod_karty", 50)
          .Small("aktywny", OneNotNull).Integer("nieudane_proby", ZeroNotNull).DateTime("zablokowany_do")
          .Audit()
          .ForeignKey("fk_wms_operator_uzytkownik", "id_uzytkownik", "uzytkownik")
          .Constraint("uq_wms_operator_uzytkownik", "UNIQUE (id_uzytkownik)")
          .Constraint("ck_wms_operator_aktywny", "CHECK (aktywny IN (0, 1))")
          .CreateSql(),
      TSqlTable::IndexSql("ix_wms_operator_kod_karty", "wms_operator", "kod_karty"),
      TSqlTable(D, "wms_terminal")
          .Key().Text("identyfikator", 64, NotNull).Text("nazwa", 100).Small("zatwierdzony", ZeroNotNull)
          .Small("zablokowany", ZeroNotNull).DateTime("zarejestrowany").Text("zatwierdzil", 100)
          .DateTime("ostatnie_uzycie").Text("ostatni_adres", 64).Integer("wersja", ZeroNotNull)
          .Constraint("uq_wms_terminal_identyfikator", "UNIQUE (identyfikator)")
          .Constraint("ck_wms_terminal_zatwierdzony", "CHECK (zatwierdzony IN (0, 1))")
          .Constraint("ck_wms_terminal_zablokowany", "CHECK (zablokowany IN (0, 1))")
          .CreateSql(),
      TSqlTable(D, "wms_sesja")
          .Key().Text("skrot_tokenu", 64, NotNull).Integer("id_uzytkownik", NotNull)
          .Integer("id_wms_terminal", NotNull).Integer("id_firma").Integer("id_magazyn", ZeroNotNull)
          .DateTime("utworzona", NotNull).DateTime("ostatnia_aktywnosc", NotNull).DateTime("wygasa", NotNull)
          .Small("zakonczona", ZeroNotNull)
          .ForeignKey("fk_wms_sesja_uzytkownik", "id_uzytkownik", "uzytkownik")
          .ForeignKey("fk_wms_sesja_terminal", "id_wms_terminal", "wms_terminal")
          .ForeignKey("fk_wms_sesja_firma", "id_firma", "firma")
          .Constraint("uq_wms_sesja_token", "UNIQUE (skrot_tokenu)")
          .Constraint("ck_wms_sesja_zakonczona", "CHECK (zakonczona IN (0, 1))")
          .CreateSql(),
      TSqlTable::IndexSql("ix_wms_sesja_terminal", "wms_sesja", "id_wms_terminal"),
      TSqlTable(D, "wms_operacja")
          .Key().Text("id_operacji", 64, NotNull).Integer("id_wms_sesja").Integer("id_firma")
          .DateTime("data", NotNull).LongText("wynik")
          .Constraint("uq_wms_operacja", "UNIQUE (id_operacji)")
          .CreateSql(),
  };
}

void CreateWmsTerminalTablesV1(TDbConnection& AConnection) {
  for (const QString& statement : WmsTerminalSchemaStatements(AConnection, 1)) AConnection.ExecSQL(statement);
}

} // namespace

// ---- Schema ----

QString WmsTerminalSchemaStepDescription(int AVersion) {
  // Only version 1 exists; any other version gives an empty description and no statements.
  if (AVersion != 1) return QString();
  return QStringLiteral("Terminale WMS: operatorzy z PIN-em, terminale, sesje i operacje terminali");
}

QStringList WmsTerminalSchemaStatements(const TDbConnection& AConnection, int AVersion) {
  if (AVersion != 1) return {};
  return Step1(TSqlDialect::Of(AConnection));
}

void RegisterWmsTerminalMigrationSteps(TDbMigrator& AMigrator) {
  if (AMigrator.HasModule(WmsTerminalModuleName)) return;
  AMigrator.AddProc(WmsTerminalModuleName, 1, WmsTerminalSchemaStepDescription(1), CreateWmsTerminalTablesV1);
}

void RegisterWmsTerminalMigrations() { RegisterWmsTerminalMigrationSteps(TDbMigrator::Global()); }

QString WmsTerminalUserUsageCheck(TDbConnection& AConnection, int32_t AUserId) {
  // The check is keyed on wms_sesja, which step 1 creates together with wms_operator; without that
  // table the user counts as unused. A total above 0 returns the text; for example, a PIN row with
  // no sessions gives 1.
  if (!TableExists(AConnection, QStringLiteral("wms_sesja"))) return QString();
  const int64_t uses = SqlQueryInteger(
      AConnection,
      QStringLiteral("SELECT (SELECT COUNT(*) FROM wms_operator WHERE id_uzytkownik = :id_uzytkownik) + "
                     "(SELECT COUNT(*) FROM wms_sesja WHERE id_uzytkownik = :id_uzytkownik) AS liczba"),
      {{"id_uzytkownik", AUserId}});
  return uses > 0 ? QStringLiteral("jest operatorem terminali WMS (PIN, sesje)") : QString();
}

void RegisterWmsTerminalUserUsageCheck() {
  TUserRepository::RegisterUsageCheck(WmsTerminalUsageCheckName, WmsTerminalUserUsageCheck);
}

void UnregisterWmsTerminalUserUsageCheck() { TUserRepository::UnregisterUsageCheck(WmsTerminalUsageCheckName); }

// ---- Frame ----

TWmsTerminalRepository::TWmsTerminalRepository(TDbConnection* AConnection)
    : FConnection(AConnection), FClock(LocalNow) {
  // A null connection is refused before any use. The provider name is then compared without regard
  // to case, and FIsSqlServer records whether it is SQL Server.
  if (!AConnection)
    throw EArgumentNilException(QStringLiteral("Repozytorium terminali WMS wymaga połączenia z bazą danych."));
  const QString provider = DbDialectName(*AConnection);
  if (!IsSupportedProvider(provider))
    throw EWmsTerminalError(
        Format(QStringLiteral("Terminale WMS są obsługiwane w bazach SQL Server i SQLite (wybrano: %s)."), provider));
  FIsSqlServer = provider.compare(QStringLiteral("SQL Server"), Qt::CaseInsensitive) == 0;
}

bool TWmsTerminalRepository::IsSupportedProvider(const QString& AProvider) {
  return AProvider.compare(QStringLiteral("SQL Server"), Qt::CaseInsensitive) == 0 ||
         AProvider.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0;
}

// Passing an empty function restores LocalNow, so FClock is never empty.
void TWmsTerminalRepository::SetClock(TWmsClock AClock) { FClock = AClock ? std::move(AClock) : TWmsClock(LocalNow); }

// wms_sesja stands for the whole schema, since step 1 creates all four tables together.
bool TWmsTerminalRepository::SchemaExists() const { return TableExists(*FConnection, QStringLiteral("wms_sesja")); }

void TWmsTerminalRepository::CreateSchema() {
  TDbMigrator& migrator = TDbMigrator::Global();
  // wms_operator references uzytkownik and wms_sesja references firma, so those modules are
  // migrated first. A module not registered with the global migrator is skipped. The first failure
  // throws the migrator's error text, and the modules after it are not tried.
  for (const QString& module : {QStringLiteral("Uzytkownicy"), QStringLiteral("Firmy"), WmsTerminalModuleName}) {
    if (!migrator.HasModule(module)) continue;
    QString error;
    if (!migrator.MigrateModule(*FConnection, module, error)) throw EWmsTerminalError(error);
  }
}

void TWmsTerminalRepository::InTransaction(const std::function<void()>& AProc) const {
  WmsInTransaction(*FConnection, FWriteWait, AProc);
}

int64_t TWmsTerminalRepository::ScalarInt(const QString& ASql,
                                          std::initializer_list<std::pair<const char*, int64_t>> AParams) const {
  return SqlQueryInteger(*FConnection, ASql, AParams);
}

void TWmsTerminalRepository::EnsureUserExists(int32_t AUserId) const {
  // A count of 0 means the row no longer exists; any other count passes.
  if (ScalarInt(QStringLiteral("SELECT COUNT(*) FROM uzytkownik WHERE id = :id"), {{"id", AUserId}}) == 0)
    throw EWmsTerminalError(QStringLiteral("Nie znaleziono użytkownika - mógł zostać usunięty."));
}
