/*
 * Builds the statements of the user module's database schema for the connection's dialect and
 * registers them as numbered steps of two modules with the global migrator: the user tables under
 * UserModuleName and the login sessions under UserSessionModuleName. The builder functions
 * describe each table through the chained TSqlTable calls, and UserSchemaStatements and
 * UserSessionSchemaStatements map a step number to those statements. The register functions wire
 * each step to the migrator either as a procedure, which builds its statements for the connection
 * when it runs, or as a fixed statement list. Each register function returns at once when its
 * module is already known, so calling it twice adds no steps.
 */
#include "users/uUserSchema.h"

#include "db/uDbMigrations.h"
#include "db/uSqlTable.h"
#include "platform/uDbConnection.h"

namespace {

// Passed as the extra clause of required columns.
const QString NotNull = QStringLiteral("NOT NULL");
// Added to the foreign keys that point at a user, and to the one from role rights to their role,
// so the dependent rows go with the deleted row.
const QString UserCascade = QStringLiteral("ON DELETE CASCADE");

// The five permission columns of the first form of a rights table.
TSqlTable& FirstRights(TSqlTable& ATable) {
  // Only these five: the send and receive columns come later from step 6, so a rights table
  // created fresh and one from an older database reach the same shape by the same path.
  for (const char* Name : {"podglad", "dodawanie", "edycja", "kasowanie", "wydruk"})
    ATable.Flag(QLatin1String(Name), 0);
  return ATable;
}

// FOREIGN KEY (id_uzytkownik) REFERENCES uzytkownik (id) ON DELETE CASCADE
TSqlTable& UserKey(TSqlTable& ATable, const QString& AName) {
  // Returns the table so the caller can go on chaining or call CreateSql.
  return ATable.ForeignKey(AName, QStringLiteral("id_uzytkownik"), QStringLiteral("uzytkownik"), UserCascade);
}

// The step-1 user table: skala_okien is missing here because step 2 adds it, and both fresh and
// older databases go through that step.
QString UserTable(const TSqlDialect& D) {
  return TSqlTable(D, QStringLiteral("uzytkownik"))
      .Integer(QStringLiteral("id"), QStringLiteral("NOT NULL PRIMARY KEY"))
      .Text(QStringLiteral("login"), 50, NotNull)
      .Text(QStringLiteral("imie_nazwisko"), 100)
      .Text(QStringLiteral("email"), 100)
      .Text(QStringLiteral("skrot_hasla"), 128, NotNull)
      .Flag(QStringLiteral("administrator"), 0)
      .Flag(QStringLiteral("aktywny"), 1)
      .Flag(QStringLiteral("wymagana_zmiana_hasla"), 0)
      .Text(QStringLiteral("uwagi"), 1000)
      .DateTime(QStringLiteral("data_utworzenia"))
      .DateTime(QStringLiteral("data_modyfikacji"))
      .DateTime(QStringLiteral("data_ostatniego_logowania"))
      .Constraint(QStringLiteral("uq_uzytkownik_login"), QStringLiteral("UNIQUE (login)"))
      .CreateSql();
}

// The unique pair of user and function code allows at most one rights row per function for each
// user.
QString UserRightsTable(const TSqlDialect& D) {
  TSqlTable T(D, QStringLiteral("uzytkownik_uprawnienie"));
  T.Key().Integer(QStringLiteral("id_uzytkownik"), NotNull).Text(QStringLiteral("kod_funkcji"), 50, NotNull);
  FirstRights(T).Constraint(QStringLiteral("uq_uzytkownik_uprawnienie"), QStringLiteral("UNIQUE (id_uzytkownik, kod_funkcji)"));
  return UserKey(T, QStringLiteral("fk_uzytkownik_uprawnienie_uzytkownik")).CreateSql();
}

// Returns four statements in order: rola comes first because rola_uprawnienie and uzytkownik_rola
// name it in foreign keys, and the index comes last because it names uzytkownik_rola.
QStringList RoleTables(const TSqlDialect& D) {
  const QString Role = TSqlTable(D, QStringLiteral("rola"))
                           .Integer(QStringLiteral("id"), QStringLiteral("NOT NULL PRIMARY KEY"))
                           .Text(QStringLiteral("nazwa"), 100, NotNull)
                           .Text(QStringLiteral("opis"), 500)
                           .Flag(QStringLiteral("aktywny"), 1)
                           .DateTime(QStringLiteral("data_utworzenia"))
                           .DateTime(QStringLiteral("data_modyfikacji"))
                           .Constraint(QStringLiteral("uq_rola_nazwa"), QStringLiteral("UNIQUE (nazwa)"))
                           .CreateSql();
  TSqlTable Rights(D, QStringLiteral("rola_uprawnienie"));
  Rights.Key().Integer(QStringLiteral("id_rola"), NotNull).Text(QStringLiteral("kod_funkcji"), 50, NotNull);
  FirstRights(Rights)
      .Constraint(QStringLiteral("uq_rola_uprawnienie"), QStringLiteral("UNIQUE (id_rola, kod_funkcji)"))
      .ForeignKey(QStringLiteral("fk_rola_uprawnienie_rola"), QStringLiteral("id_rola"), QStringLiteral("rola"), UserCascade);
  TSqlTable UserRole(D, QStringLiteral("uzytkownik_rola"));
  UserRole.Key()
      .Integer(QStringLiteral("id_uzytkownik"), NotNull)
      .Integer(QStringLiteral("id_rola"), NotNull)
      .Constraint(QStringLiteral("uq_uzytkownik_rola"), QStringLiteral("UNIQUE (id_uzytkownik, id_rola)"));
  // The user side cascades, but the key to rola carries no ON DELETE clause, so a role still
  // linked to a user cannot simply be deleted under it.
  UserKey(UserRole, QStringLiteral("fk_uzytkownik_rola_uzytkownik"))
      .ForeignKey(QStringLiteral("fk_uzytkownik_rola_rola"), QStringLiteral("id_rola"), QStringLiteral("rola"));
  return {Role, Rights.CreateSql(), UserRole.CreateSql(),
          TSqlTable::IndexSql(QStringLiteral("ix_uzytkownik_rola_rola"), QStringLiteral("uzytkownik_rola"),
                              QStringLiteral("id_rola"))};
}

// The selector is unique, so a lookup by selector finds at most one token. skrot_klucza holds the
// 64-character digest of the secret, not the secret itself. wazny_do is required because the
// token's expiry rests on it.
QStringList RememberTable(const TSqlDialect& D) {
  TSqlTable Remember(D, QStringLiteral("uzytkownik_zapamietanie"));
  Remember.Key()
      .Integer(QStringLiteral("id_uzytkownik"), NotNull)
      .Text(QStringLiteral("selektor"), 32, NotNull)
      .Text(QStringLiteral("skrot_klucza"), 64, NotNull)
      .Text(QStringLiteral("stanowisko"), 100)
      .DateTime(QStringLiteral("utworzono"))
      .DateTime(QStringLiteral("wazny_do"), NotNull)
      .DateTime(QStringLiteral("ostatnie_uzycie"))
      .Constraint(QStringLiteral("uq_uzytkownik_zapamietanie"), QStringLiteral("UNIQUE (selektor)"));
  return {UserKey(Remember, QStringLiteral("fk_uzytkownik_zapamietanie_uzytkownik")).CreateSql(),
          TSqlTable::IndexSql(QStringLiteral("ix_uzytkownik_zapamietanie_uzytk"), QStringLiteral("uzytkownik_zapamietanie"),
                              QStringLiteral("id_uzytkownik"))};
}

// The firm id is a plain integer with no foreign key in this module. The index on id_rola serves
// lookups of the users who hold a role within a firm.
QStringList CompanyTables(const TSqlDialect& D) {
  TSqlTable UserCompany(D, QStringLiteral("uzytkownik_firma"));
  UserCompany.Key()
      .Integer(QStringLiteral("id_uzytkownik"), NotNull)
      .Integer(QStringLiteral("id_firma"), NotNull)
      .Constraint(QStringLiteral("uq_uzytkownik_firma"), QStringLiteral("UNIQUE (id_uzytkownik, id_firma)"));
  UserKey(UserCompany, QStringLiteral("fk_uzytkownik_firma_uzytkownik"));
  TSqlTable RoleCompany(D, QStringLiteral("uzytkownik_rola_firma"));
  RoleCompany.Key()
      .Integer(QStringLiteral("id_uzytkownik"), NotNull)
      .Integer(QStringLiteral("id_rola"), NotNull)
      .Integer(QStringLiteral("id_firma"), NotNull)
      .Constraint(QStringLiteral("uq_uzytkownik_rola_firma"), QStringLiteral("UNIQUE (id_uzytkownik, id_rola, id_firma)"));
  UserKey(RoleCompany, QStringLiteral("fk_uzytkownik_rola_firma_uzytk"))
      .ForeignKey(QStringLiteral("fk_uzytkownik_rola_firma_rola"), QStringLiteral("id_rola"), QStringLiteral("rola"));
  return {UserCompany.CreateSql(), RoleCompany.CreateSql(),
          TSqlTable::IndexSql(QStringLiteral("ix_uzytkownik_rola_firma_rola"), QStringLiteral("uzytkownik_rola_firma"),
                              QStringLiteral("id_rola"))};
}

// Three tables and two indexes, each table keyed to a user with cascade. The unique constraint on
// uzytkownik_totp allows at most one settings row per user, and the trusted-computer table has the
// same selector and digest shape as the remember table.
QStringList TotpTables(const TSqlDialect& D) {
  TSqlTable Totp(D, QStringLiteral("uzytkownik_totp"));
  Totp.Key()
      .Integer(QStringLiteral("id_uzytkownik"), NotNull)
      .Text(QStringLiteral("sekret"), 64)
      .Text(QStringLiteral("sekret_nowy"), 64)
      .Flag(QStringLiteral("wlaczone"), 0)
      .Flag(QStringLiteral("wymagane"), 0)
      .Integer(QStringLiteral("ostatni_krok"), QStringLiteral("DEFAULT 0 NOT NULL"))
      .Flag(QStringLiteral("bledy"), 0)
      .DateTime(QStringLiteral("blokada_do"))
      .DateTime(QStringLiteral("data_wlaczenia"))
      .DateTime(QStringLiteral("data_modyfikacji"))
      .Constraint(QStringLiteral("uq_uzytkownik_totp"), QStringLiteral("UNIQUE (id_uzytkownik)"));
  UserKey(Totp, QStringLiteral("fk_uzytkownik_totp_uzytkownik"));
  TSqlTable Codes(D, QStringLiteral("uzytkownik_totp_kod"));
  Codes.Key()
      .Integer(QStringLiteral("id_uzytkownik"), NotNull)
      .Text(QStringLiteral("skrot_kodu"), 64, NotNull)
      .DateTime(QStringLiteral("uzyty"));
  UserKey(Codes, QStringLiteral("fk_uzytkownik_totp_kod_uzytk"));
  TSqlTable Trusted(D, QStringLiteral("uzytkownik_totp_zaufane"));
  Trusted.Key()
      .Integer(QStringLiteral("id_uzytkownik"), NotNull)
      .Text(QStringLiteral("selektor"), 32, NotNull)
      .Text(QStringLiteral("skrot_klucza"), 64, NotNull)
      .Text(QStringLiteral("stanowisko"), 100)
      .DateTime(QStringLiteral("utworzono"))
      .DateTime(QStringLiteral("wazny_do"), NotNull)
      .Constraint(QStringLiteral("uq_uzytkownik_totp_zaufane"), QStringLiteral("UNIQUE (selektor)"));
  UserKey(Trusted, QStringLiteral("fk_uzytkownik_totp_zauf_uzytk"));
  return {Totp.CreateSql(),
          Codes.CreateSql(),
          TSqlTable::IndexSql(QStringLiteral("ix_uzytkownik_totp_kod_uzytk"), QStringLiteral("uzytkownik_totp_kod"),
                              QStringLiteral("id_uzytkownik")),
          Trusted.CreateSql(),
          TSqlTable::IndexSql(QStringLiteral("ix_uzytkownik_totp_zauf_uzytk"), QStringLiteral("uzytkownik_totp_zaufane"),
                              QStringLiteral("id_uzytkownik"))};
}

// The unique pair allows one stored value per user and key, and LongText leaves the value's length
// unbounded by a declared size.
QString SettingsTable(const TSqlDialect& D) {
  TSqlTable Settings(D, QStringLiteral("uzytkownik_ustawienie"));
  Settings.Key()
      .Integer(QStringLiteral("id_uzytkownik"), NotNull)
      .Text(QStringLiteral("klucz"), 200, NotNull)
      .LongText(QStringLiteral("wartosc"))
      .DateTime(QStringLiteral("data_modyfikacji"))
      .Constraint(QStringLiteral("uq_uzytkownik_ustawienie"), QStringLiteral("UNIQUE (id_uzytkownik, klucz)"));
  return UserKey(Settings, QStringLiteral("fk_uzytkownik_ustawienie_uzytk")).CreateSql();
}

// Steps 2 and 6 are registered as fixed statements for every dialect (the same text on SQL Server and SQLite).
const QStringList SendReceiveStatements = {
    QStringLiteral("ALTER TABLE uzytkownik_uprawnienie ADD wysylanie SMALLINT DEFAULT 0 NOT NULL"),
    QStringLiteral("ALTER TABLE uzytkownik_uprawnienie ADD pobieranie SMALLINT DEFAULT 0 NOT NULL"),
    QStringLiteral("ALTER TABLE rola_uprawnienie ADD wysylanie SMALLINT DEFAULT 0 NOT NULL"),
    QStringLiteral("ALTER TABLE rola_uprawnienie ADD pobieranie SMALLINT DEFAULT 0 NOT NULL"),
    QStringLiteral("UPDATE uzytkownik_uprawnienie SET wysylanie = 1, pobieranie = 1 WHERE dodawanie = 1 OR edycja = 1"),
    QStringLiteral("UPDATE rola_uprawnienie SET wysylanie = 1, pobieranie = 1 WHERE dodawanie = 1 OR edycja = 1"),
};

// The default of 100 fills the column for every user already stored, and NOT NULL keeps it filled
// for rows written later.
const QString WindowScaleStatement = QStringLiteral("ALTER TABLE uzytkownik ADD skala_okien SMALLINT DEFAULT 100 NOT NULL");

// Runs the statements in list order, which the step lists rely on: each table comes before the
// indexes and foreign keys that name it.
void RunAll(TDbConnection& AConnection, const QStringList& AStatements) {
  for (const QString& Statement : AStatements)
    AConnection.ExecSQL(Statement);
}

// Adds steps 1 to ACount as procedures. Each step asks AStatements for its list only when it runs,
// so the dialect is taken from the connection that is being migrated.
void RegisterProcSteps(const QString& AModule, int ACount, QString (*ADescription)(int),
                       QStringList (*AStatements)(const TDbConnection&, int)) {
  TDbMigrator& Migrator = TDbMigrator::Global();
  if (Migrator.HasModule(AModule))
    return;
  // Version is captured by value, so each closure keeps its own step number rather than the loop's
  // last one.
  for (int Version = 1; Version <= ACount; ++Version)
    Migrator.AddProc(AModule, Version, ADescription(Version),
                     [AStatements, Version](TDbConnection& AConnection) { RunAll(AConnection, AStatements(AConnection, Version)); });
}

} // namespace

// The migrator's label of each step; any number outside 1 to 8 gives an empty text.
QString UserSchemaStepDescription(int AVersion) {
  switch (AVersion) {
  case 1: return QStringLiteral("Tabele użytkowników i uprawnień");
  case 2: return QStringLiteral("Skala okien użytkownika");
  case 3: return QStringLiteral("Role użytkowników (nazwane zestawy uprawnień)");
  case 4: return QStringLiteral("Zapamiętane logowanie na komputerze");
  case 5: return QStringLiteral("Firmy użytkownika i role w firmie");
  case 6: return QStringLiteral("Uprawnienia: wysyłka i pobieranie");
  case 7: return QStringLiteral("Logowanie dwuetapowe (kod z aplikacji)");
  case 8: return QStringLiteral("Ustawienia użytkownika (przypięte okna, zakładka)");
  default: return QString();
  }
}

// The dialect is read from the connection at call time. An unknown step gives an empty list, so
// running it does nothing. Step 1 here creates both tables without first checking whether they
// exist.
QStringList UserSchemaStatements(const TDbConnection& AConnection, int AVersion) {
  const TSqlDialect D = TSqlDialect::Of(AConnection);
  switch (AVersion) {
  case 1: return {UserTable(D), UserRightsTable(D)};
  case 2: return {WindowScaleStatement};
  case 3: return RoleTables(D);
  case 4: return RememberTable(D);
  case 5: return CompanyTables(D);
  case 6: return SendReceiveStatements;
  case 7: return TotpTables(D);
  case 8: return {SettingsTable(D)};
  default: return {};
  }
}

// Registers steps 1 to 8 in order. Steps 2 and 6 are fixed lists, and every other step is a
// procedure that builds its statements when it runs.
void RegisterUserMigrations() {
  TDbMigrator& Migrator = TDbMigrator::Global();
  if (Migrator.HasModule(UserModuleName))
    return;
  // Step 1 leaves tables that exist alone: a database shared with the accounting program holds them.
  Migrator.AddProc(UserModuleName, 1, UserSchemaStepDescription(1), [](TDbConnection& AConnection) {
    const TSqlDialect D = TSqlDialect::Of(AConnection);
    // Each table is checked on its own, so a database holding only uzytkownik still gets the
    // rights table.
    if (!TableExists(AConnection, QStringLiteral("uzytkownik")))
      AConnection.ExecSQL(UserTable(D));
    if (!TableExists(AConnection, QStringLiteral("uzytkownik_uprawnienie")))
      AConnection.ExecSQL(UserRightsTable(D));
  });
  // Existing users get skala_okien = 100 from the column default.
  Migrator.AddCommon(UserModuleName, 2, UserSchemaStepDescription(2), {WindowScaleStatement});
  // Role, remember and firm tables, built for the dialect when the step runs.
  for (int Version : {3, 4, 5})
    Migrator.AddProc(UserModuleName, Version, UserSchemaStepDescription(Version), [Version](TDbConnection& AConnection) {
      RunAll(AConnection, UserSchemaStatements(AConnection, Version));
    });
  // The ALTERs run before the UPDATEs, which need the new columns. Any row allowing adding or
  // editing gets both new rights: dodawanie 0 with edycja 1 gives wysylanie 1 and pobieranie 1,
  // while a row with only podglad keeps 0 in both.
  Migrator.AddCommon(UserModuleName, 6, UserSchemaStepDescription(6), SendReceiveStatements);
  // The second-factor tables and the per-user settings, built for the dialect the same way.
  for (int Version : {7, 8})
    Migrator.AddProc(UserModuleName, Version, UserSchemaStepDescription(Version), [Version](TDbConnection& AConnection) {
      RunAll(AConnection, UserSchemaStatements(AConnection, Version));
    });
}

// ---- Module "UzytkownicySesje" ----

QString UserSessionSchemaStepDescription(int AVersion) {
  // Labels of the session module's steps; any other number gives an empty text.
  switch (AVersion) {
  case 1: return QStringLiteral("Sesje zalogowanych użytkowników");
  case 2: return QStringLiteral("Przejęcie sesji użytkownika");
  case 3: return QStringLiteral("Wylogowanie użytkownika przez administratora");
  default: return QString();
  }
}

// A fresh builder is made on every call. Step 1 creates the table with the key (produkt,
// id_uzytkownik), which allows one session row per user and product. Steps 2 and 3 declare only
// their new columns on that builder and return AddColumnsSql for them.
QStringList UserSessionSchemaStatements(const TDbConnection& AConnection, int AVersion) {
  const TSqlDialect D = TSqlDialect::Of(AConnection);
  TSqlTable Sessions(D, QStringLiteral("uzytkownik_sesja"));
  switch (AVersion) {
  case 1:
    return {Sessions.Text(QStringLiteral("produkt"), 50, NotNull)
                .Integer(QStringLiteral("id_uzytkownik"), NotNull)
                .Text(QStringLiteral("komputer"), 128)
                .DateTime(QStringLiteral("data_startu"))
                .Constraint(QStringLiteral("pk_uzytkownik_sesja"), QStringLiteral("PRIMARY KEY (produkt, id_uzytkownik)"))
                .CreateSql()};
  case 2:
    return Sessions.Text(QStringLiteral("przejecie_komputer"), 128).DateTime(QStringLiteral("przejecie_data")).AddColumnsSql();
  case 3: return Sessions.Text(QStringLiteral("przejecie_administrator"), 100).AddColumnsSql();
  default: return {};
  }
}

// Registers steps 1 to UserSessionSchemaVersion, each built from UserSessionSchemaStatements for
// the connection when it runs.
void RegisterUserSessionMigrations() {
  RegisterProcSteps(UserSessionModuleName, UserSessionSchemaVersion, UserSessionSchemaStepDescription,
                    UserSessionSchemaStatements);
}
