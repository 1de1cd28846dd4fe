#include "users/uUserSchema.h"

#include "db/uDbMigrations.h"
#include "platform/uDbConnection.h"


namespace {

const QString NotNull = QStringLiteral(" NOT NULL");

// One CREATE TABLE statement: columns in order, then the constraints.
class TTableSql {
public:
  TTableSql(const TDbConnection& AConnection, const QString& AName) : FConnection(AConnection), FName(AName) {}

  TTableSql& IdentityKey() { return Column(QStringLiteral("id"), SqlIdentityKey(FConnection, false)); }
  TTableSql& Column(const QString& AName, const QString& ATypeAndSuffix) {
    FColumns.append(AName + QLatin1Char(' ') + ATypeAndSuffix);
    return *this;
  }
  TTableSql& Integer(const QString& AName, const QString& ASuffix = QString()) {
    return Column(AName, SqlIntegerType(FConnection) + ASuffix);
  }
  TTableSql& Flag(const QString& AName, int ADefault) {
    return Column(AName, SqlSmallIntType(FConnection) + QStringLiteral(" DEFAULT %1 NOT NULL").arg(ADefault));
  }
  TTableSql& Text(const QString& AName, int ALength, const QString& ASuffix = QString()) {
    return Column(AName, SqlStringType(FConnection, ALength) + ASuffix);
  }
  TTableSql& LongText(const QString& AName) { return Column(AName, SqlTextType(FConnection)); }
  TTableSql& DateTime(const QString& AName, const QString& ASuffix = QString()) {
    return Column(AName, SqlDateTimeType(FConnection) + ASuffix);
  }
  TTableSql& Constraint(const QString& AName, const QString& ADefinition) {
    FConstraints.append(QStringLiteral("CONSTRAINT ") + AName + QLatin1Char(' ') + ADefinition);
    return *this;
  }
  // FOREIGN KEY (id_uzytkownik) REFERENCES uzytkownik (id) ON DELETE CASCADE
  TTableSql& UserKey(const QString& AName) {
    return Constraint(AName, QStringLiteral("FOREIGN KEY (id_uzytkownik) REFERENCES uzytkownik (id) ON DELETE CASCADE"));
  }
  QString Sql() const {
    return QStringLiteral("CREATE TABLE ") + FName + QStringLiteral(" (") + (FColumns + FConstraints).join(QStringLiteral(", ")) +
           QLatin1Char(')');
  }

private:
  const TDbConnection& FConnection;
  QString FName;
  QStringList FColumns;
  QStringList FConstraints;
};

QString IndexSql(const QString& AName, const QString& ATable, const QString& AColumns) {
  return QStringLiteral("CREATE INDEX ") + AName + QStringLiteral(" ON ") + ATable + QStringLiteral(" (") + AColumns + QLatin1Char(')');
}

// The five permission columns of the first form of a rights table.
void FirstRights(TTableSql& ATable) {
  for (const char* Name : {"podglad", "dodawanie", "edycja", "kasowanie", "wydruk"})
    ATable.Flag(QLatin1String(Name), 0);
}

QString UserTable(const TDbConnection& C) {
  return TTableSql(C, QStringLiteral("uzytkownik"))
      .Integer(QStringLiteral("id"), QStringLiteral(" NOT NULL PRIMARY KEY"))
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
      .Sql();
}

QString UserRightsTable(const TDbConnection& C) {
  TTableSql T(C, QStringLiteral("uzytkownik_uprawnienie"));
  T.IdentityKey().Integer(QStringLiteral("id_uzytkownik"), NotNull).Text(QStringLiteral("kod_funkcji"), 50, NotNull);
  FirstRights(T);
  return T.Constraint(QStringLiteral("uq_uzytkownik_uprawnienie"), QStringLiteral("UNIQUE (id_uzytkownik, kod_funkcji)"))
      .UserKey(QStringLiteral("fk_uzytkownik_uprawnienie_uzytkownik"))
      .Sql();
}

QStringList RoleTables(const TDbConnection& C) {
  const QString Role = TTableSql(C, QStringLiteral("rola"))
                           .Integer(QStringLiteral("id"), QStringLiteral(" NOT NULL PRIMARY KEY"))
                           .Text(QStringLiteral("nazwa"), 100, NotNull)
                           .Text(QStringLiteral("opis"), 500)
                           .Flag(QStringLiteral("aktywny"), 1)
                           .DateTime(QStringLiteral("data_utworzenia"))
                           .DateTime(QStringLiteral("data_modyfikacji"))
                           .Constraint(QStringLiteral("uq_rola_nazwa"), QStringLiteral("UNIQUE (nazwa)"))
                           .Sql();
  TTableSql Rights(C, QStringLiteral("rola_uprawnienie"));
  Rights.IdentityKey().Integer(QStringLiteral("id_rola"), NotNull).Text(QStringLiteral("kod_funkcji"), 50, NotNull);
  FirstRights(Rights);
  Rights.Constraint(QStringLiteral("uq_rola_uprawnienie"), QStringLiteral("UNIQUE (id_rola, kod_funkcji)"))
      .Constraint(QStringLiteral("fk_rola_uprawnienie_rola"),
                  QStringLiteral("FOREIGN KEY (id_rola) REFERENCES rola (id) ON DELETE CASCADE"));
  const QString UserRole = TTableSql(C, QStringLiteral("uzytkownik_rola"))
                               .IdentityKey()
                               .Integer(QStringLiteral("id_uzytkownik"), NotNull)
                               .Integer(QStringLiteral("id_rola"), NotNull)
                               .Constraint(QStringLiteral("uq_uzytkownik_rola"), QStringLiteral("UNIQUE (id_uzytkownik, id_rola)"))
                               .UserKey(QStringLiteral("fk_uzytkownik_rola_uzytkownik"))
                               .Constraint(QStringLiteral("fk_uzytkownik_rola_rola"),
                                           QStringLiteral("FOREIGN KEY (id_rola) REFERENCES rola (id)"))
                               .Sql();
  return {Role, Rights.Sql(), UserRole,
          IndexSql(QStringLiteral("ix_uzytkownik_rola_rola"), QStringLiteral("uzytkownik_rola"), QStringLiteral("id_rola"))};
}

QStringList RememberTable(const TDbConnection& C) {
  return {TTableSql(C, QStringLiteral("uzytkownik_zapamietanie"))
              .IdentityKey()
              .Integer(QStringLiteral("id_uzytkownik"), NotNull)
              .Text(QStringLiteral("selektor"), 32, NotNull)
              .Text(QStringLiteral("skrot_klucza"), 64, NotNull)
              .Text(QStringLiteral("stanowisko"), 100)
              .DateTime(QStringLiteral("utworzono"))
              .DateTime(QStringLiteral("wazny_do"), NotNull)
              .DateTime(QStringLiteral("ostatnie_uzycie"))
              .Constraint(QStringLiteral("uq_uzytkownik_zapamietanie"), QStringLiteral("UNIQUE (selektor)"))
              .UserKey(QStringLiteral("fk_uzytkownik_zapamietanie_uzytkownik"))
              .Sql(),
          IndexSql(QStringLiteral("ix_uzytkownik_zapamietanie_uzytk"), QStringLiteral("uzytkownik_zapamietanie"),
                   QStringLiteral("id_uzytkownik"))};
}

QStringList CompanyTables(const TDbConnection& C) {
  return {TTableSql(C, QStringLiteral("uzytkownik_firma"))
              .IdentityKey()
              .Integer(QStringLiteral("id_uzytkownik"), NotNull)
              .Integer(QStringLiteral("id_firma"), NotNull)
              .Constraint(QStringLiteral("uq_uzytkownik_firma"), QStringLiteral("UNIQUE (id_uzytkownik, id_firma)"))
              .UserKey(QStringLiteral("fk_uzytkownik_firma_uzytkownik"))
              .Sql(),
          TTableSql(C, QStringLiteral("uzytkownik_rola_firma"))
              .IdentityKey()
              .Integer(QStringLiteral("id_uzytkownik"), NotNull)
              .Integer(QStringLiteral("id_rola"), NotNull)
              .Integer(QStringLiteral("id_firma"), NotNull)
              .Constraint(QStringLiteral("uq_uzytkownik_rola_firma"), QStringLiteral("UNIQUE (id_uzytkownik, id_rola, id_firma)"))
              .UserKey(QStringLiteral("fk_uzytkownik_rola_firma_uzytk"))
              .Constraint(QStringLiteral("fk_uzytkownik_rola_firma_rola"), QStringLiteral("FOREIGN KEY (id_rola) REFERENCES rola (id)"))
              .Sql(),
          IndexSql(QStringLiteral("ix_uzytkownik_rola_firma_rola"), QStringLiteral("uzytkownik_rola_firma"),
                   QStringLiteral("id_rola"))};
}

QStringList TotpTables(const TDbConnection& C) {
  return {TTableSql(C, QStringLiteral("uzytkownik_totp"))
              .IdentityKey()
              .Integer(QStringLiteral("id_uzytkownik"), NotNull)
              .Text(QStringLiteral("sekret"), 64)
              .Text(QStringLiteral("sekret_nowy"), 64)
              .Flag(QStringLiteral("wlaczone"), 0)
              .Flag(QStringLiteral("wymagane"), 0)
              .Column(QStringLiteral("ostatni_krok"), SqlIntegerType(C) + QStringLiteral(" DEFAULT 0 NOT NULL"))
              .Flag(QStringLiteral("bledy"), 0)
              .DateTime(QStringLiteral("blokada_do"))
              .DateTime(QStringLiteral("data_wlaczenia"))
              .DateTime(QStringLiteral("data_modyfikacji"))
              .Constraint(QStringLiteral("uq_uzytkownik_totp"), QStringLiteral("UNIQUE (id_uzytkownik)"))
              .UserKey(QStringLiteral("fk_uzytkownik_totp_uzytkownik"))
              .Sql(),
          TTableSql(C, QStringLiteral("uzytkownik_totp_kod"))
              .IdentityKey()
              .Integer(QStringLiteral("id_uzytkownik"), NotNull)
              .Text(QStringLiteral("skrot_kodu"), 64, NotNull)
              .DateTime(QStringLiteral("uzyty"))
              .UserKey(QStringLiteral("fk_uzytkownik_totp_kod_uzytk"))
              .Sql(),
          IndexSql(QStringLiteral("ix_uzytkownik_totp_kod_uzytk"), QStringLiteral("uzytkownik_totp_kod"),
                   QStringLiteral("id_uzytkownik")),
          TTableSql(C, QStringLiteral("uzytkownik_totp_zaufane"))
              .IdentityKey()
              .Integer(QStringLiteral("id_uzytkownik"), NotNull)
              .Text(QStringLiteral("selektor"), 32, NotNull)
              .Text(QStringLiteral("skrot_klucza"), 64, NotNull)
              .Text(QStringLiteral("stanowisko"), 100)
              .DateTime(QStringLiteral("utworzono"))
              .DateTime(QStringLiteral("wazny_do"), NotNull)
              .Constraint(QStringLiteral("uq_uzytkownik_totp_zaufane"), QStringLiteral("UNIQUE (selektor)"))
              .UserKey(QStringLiteral("fk_uzytkownik_totp_zauf_uzytk"))
              .Sql(),
          IndexSql(QStringLiteral("ix_uzytkownik_totp_zauf_uzytk"), QStringLiteral("uzytkownik_totp_zaufane"),
                   QStringLiteral("id_uzytkownik"))};
}

QString SettingsTable(const TDbConnection& C) {
  return TTableSql(C, QStringLiteral("uzytkownik_ustawienie"))
      .IdentityKey()
      .Integer(QStringLiteral("id_uzytkownik"), NotNull)
      .Text(QStringLiteral("klucz"), 200, NotNull)
      .LongText(QStringLiteral("wartosc"))
      .DateTime(QStringLiteral("data_modyfikacji"))
      .Constraint(QStringLiteral("uq_uzytkownik_ustawienie"), QStringLiteral("UNIQUE (id_uzytkownik, klucz)"))
      .UserKey(QStringLiteral("fk_uzytkownik_ustawienie_uzytk"))
      .Sql();
}

const QStringList SendReceiveStatements = {
    QStringLiteral("ALTER TABLE uzytkownik_uprawnienie ADD wysylanie SMALLINT DEFAULT 0 NOT NULL"),
    QStringLiteral("ALTER TABLE uzytkownik_uprawnienie ADD pobieranie SMALLINT DEFAULT 0 NOT NULL"),
    QStringLiteral("ALTER TABLE rola_uprawnienie ADD wysylanie SMALLINT DEFAULT 0 NOT NULL"),
    QStringLiteral("ALTER TABLE rola_uprawnienie ADD pobieranie SMALLINT DEFAULT 0 NOT NULL"),
    QStringLiteral("UPDATE uzytkownik_uprawnienie SET wysylanie = 1, pobieranie = 1 WHERE dodawanie = 1 OR edycja = 1"),
    QStringLiteral("UPDATE rola_uprawnienie SET wysylanie = 1, pobieranie = 1 WHERE dodawanie = 1 OR edycja = 1"),
};

const QString WindowScaleStatement = QStringLiteral("ALTER TABLE uzytkownik ADD skala_okien SMALLINT DEFAULT 100 NOT NULL");

void RunAll(TDbConnection& AConnection, const QStringList& AStatements) {
  for (const QString& Statement : AStatements)
    AConnection.ExecSQL(Statement);
}

void RegisterProcSteps(const QString& AModule, int ACount, QString (*ADescription)(int),
                       QStringList (*AStatements)(const TDbConnection&, int)) {
  TDbMigrator& Migrator = TDbMigrator::Global();
  if (Migrator.HasModule(AModule))
    return;
  for (int Version = 1; Version <= ACount; ++Version)
    Migrator.AddProc(AModule, Version, ADescription(Version),
                     [AStatements, Version](TDbConnection& AConnection) { RunAll(AConnection, AStatements(AConnection, Version)); });
}

} // namespace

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

QStringList UserSchemaStatements(const TDbConnection& AConnection, int AVersion) {
  switch (AVersion) {
  case 1: return {UserTable(AConnection), UserRightsTable(AConnection)};
  case 2: return {WindowScaleStatement};
  case 3: return RoleTables(AConnection);
  case 4: return RememberTable(AConnection);
  case 5: return CompanyTables(AConnection);
  case 6: return SendReceiveStatements;
  case 7: return TotpTables(AConnection);
  case 8: return {SettingsTable(AConnection)};
  default: return {};
  }
}

void RegisterUserMigrations() {
  TDbMigrator& Migrator = TDbMigrator::Global();
  if (Migrator.HasModule(UserModuleName))
    return;
  // Step 1 leaves tables that exist alone: a database shared with the accounting program holds them.
  Migrator.AddProc(UserModuleName, 1, UserSchemaStepDescription(1), [](TDbConnection& AConnection) {
    if (!TableExists(AConnection, QStringLiteral("uzytkownik")))
      AConnection.ExecSQL(UserTable(AConnection));
    if (!TableExists(AConnection, QStringLiteral("uzytkownik_uprawnienie")))
      AConnection.ExecSQL(UserRightsTable(AConnection));
  });
  Migrator.AddCommon(UserModuleName, 2, UserSchemaStepDescription(2), {WindowScaleStatement});
  for (int Version : {3, 4, 5})
    Migrator.AddProc(UserModuleName, Version, UserSchemaStepDescription(Version), [Version](TDbConnection& AConnection) {
      RunAll(AConnection, UserSchemaStatements(AConnection, Version));
    });
  Migrator.AddCommon(UserModuleName, 6, UserSchemaStepDescription(6), SendReceiveStatements);
  for (int Version : {7, 8})
    Migrator.AddProc(UserModuleName, Version, UserSchemaStepDescription(Version), [Version](TDbConnection& AConnection) {
      RunAll(AConnection, UserSchemaStatements(AConnection, Version));
    });
}

// ---- Module "UzytkownicySesje" ----

QString UserSessionSchemaStepDescription(int AVersion) {
  switch (AVersion) {
  case 1: return QStringLiteral("Sesje zalogowanych użytkowników");
  case 2: return QStringLiteral("Przejęcie sesji użytkownika");
  case 3: return QStringLiteral("Wylogowanie użytkownika przez administratora");
  default: return QString();
  }
}

QStringList UserSessionSchemaStatements(const TDbConnection& AConnection, int AVersion) {
  const QString Add = QStringLiteral("ALTER TABLE uzytkownik_sesja ADD ");
  switch (AVersion) {
  case 1:
    return {TTableSql(AConnection, QStringLiteral("uzytkownik_sesja"))
                .Text(QStringLiteral("produkt"), 50, NotNull)
                .Integer(QStringLiteral("id_uzytkownik"), NotNull)
                .Text(QStringLiteral("komputer"), 128)
                .DateTime(QStringLiteral("data_startu"))
                .Constraint(QStringLiteral("pk_uzytkownik_sesja"), QStringLiteral("PRIMARY KEY (produkt, id_uzytkownik)"))
                .Sql()};
  case 2:
    return {Add + QStringLiteral("przejecie_komputer ") + SqlStringType(AConnection, 128),
            Add + QStringLiteral("przejecie_data ") + SqlDateTimeType(AConnection)};
  case 3: return {Add + QStringLiteral("przejecie_administrator ") + SqlStringType(AConnection, 100)};
  default: return {};
  }
}

void RegisterUserSessionMigrations() {
  RegisterProcSteps(UserSessionModuleName, UserSessionSchemaVersion, UserSessionSchemaStepDescription,
                    UserSessionSchemaStatements);
}
