#include "users/uUserSchema.h"

#include "uUserTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

namespace {

// Column names of every table after the last step, in physical order.
const QMap<QString, QStringList>& ExpectedColumns() {
  // Built once on the first call, so every test reads the same map. QMap keeps its keys sorted,
  // and the table-name test relies on that order when it compares against keys().
  static const QMap<QString, QStringList> Columns = {
      {"uzytkownik", {"id", "login", "imie_nazwisko", "email", "skrot_hasla", "administrator", "aktywny", "wymagana_zmiana_hasla",
                      "uwagi", "data_utworzenia", "data_modyfikacji", "data_ostatniego_logowania", "skala_okien"}},
      {"uzytkownik_uprawnienie", {"id", "id_uzytkownik", "kod_funkcji", "podglad", "dodawanie", "edycja", "kasowanie", "wydruk",
                                  "wysylanie", "pobieranie"}},
      {"rola", {"id", "nazwa", "opis", "aktywny", "data_utworzenia", "data_modyfikacji"}},
      {"rola_uprawnienie", {"id", "id_rola", "kod_funkcji", "podglad", "dodawanie", "edycja", "kasowanie", "wydruk", "wysylanie",
                            "pobieranie"}},
      {"uzytkownik_rola", {"id", "id_uzytkownik", "id_rola"}},
      {"uzytkownik_zapamietanie", {"id", "id_uzytkownik", "selektor", "skrot_klucza", "stanowisko", "utworzono", "wazny_do",
                                   "ostatnie_uzycie"}},
      {"uzytkownik_firma", {"id", "id_uzytkownik", "id_firma"}},
      {"uzytkownik_rola_firma", {"id", "id_uzytkownik", "id_rola", "id_firma"}},
      {"uzytkownik_totp", {"id", "id_uzytkownik", "sekret", "sekret_nowy", "wlaczone", "wymagane", "ostatni_krok", "bledy",
                           "blokada_do", "data_wlaczenia", "data_modyfikacji"}},
      {"uzytkownik_totp_kod", {"id", "id_uzytkownik", "skrot_kodu", "uzyty"}},
      {"uzytkownik_totp_zaufane", {"id", "id_uzytkownik", "selektor", "skrot_klucza", "stanowisko", "utworzono", "wazny_do"}},
      {"uzytkownik_ustawienie", {"id", "id_uzytkownik", "klucz", "wartosc", "data_modyfikacji"}},
  };
  return Columns;
}

// "dialect|step|statement" lines of the fixture for one dialect.
QStringList FixtureLines(const QString& ADialect) {
  // VARENTA_USERS_TEST_DIR is joined to the file name at compile time, so the fixture is read from
  // the test source folder whatever the working directory is.
  QFile Fixture(QStringLiteral(VARENTA_USERS_TEST_DIR "/user_schema.txt"));
  // This is EXPECT rather than ASSERT because a fatal assertion cannot return a value. A missing
  // file gives an empty list, and the size comparison in the caller then fails.
  EXPECT_TRUE(Fixture.open(QIODevice::ReadOnly));
  QStringList Lines;
  // SkipEmptyParts drops the blank line after the final newline. Matching on the dialect followed
  // by a pipe keeps "sqlite" from also taking the "sqlserver" lines.
  for (const QString& Line : QString::fromUtf8(Fixture.readAll()).split(u'\n', Qt::SkipEmptyParts))
    if (Line.startsWith(ADialect + u'|'))
      Lines.append(Line);
  return Lines;
}

// Builds lines in the fixture's shape, with the module name added after the dialect. All
// Uzytkownicy steps come first, then all UzytkownicySesje steps, so the fixture must list its
// lines in that order.
QStringList GeneratedLines(const QString& ADialect, const QString& AProvider) {
  TDbConnection Connection;
  // Only the provider name is set, and the connection is never opened. The provider name alone
  // selects the SQL dialect of the generated statements.
  Connection.SetProviderName(AProvider);
  QStringList Lines;
  // For example, step 3 on SQLite produces "sqlite|Uzytkownicy|3|" followed by each statement of
  // that step.
  for (int Version = 1; Version <= UserSchemaVersion; ++Version)
    for (const QString& Statement : UserSchemaStatements(Connection, Version))
      Lines << ADialect + QStringLiteral("|Uzytkownicy|%1|").arg(Version) + Statement;
  for (int Version = 1; Version <= UserSessionSchemaVersion; ++Version)
    for (const QString& Statement : UserSessionSchemaStatements(Connection, Version))
      Lines << ADialect + QStringLiteral("|UzytkownicySesje|%1|").arg(Version) + Statement;
  return Lines;
}

// Each test gets a fresh TUserTestDatabase through this member, so no schema carries over between
// tests.
class UserSchema : public ::testing::Test {
protected:
  // The NOT LIKE filter hides SQLite's own objects. Examples are sqlite_sequence, which
  // AUTOINCREMENT creates, and the sqlite_autoindex_ indexes behind UNIQUE constraints, so only
  // objects the migrations name explicitly are listed.
  QStringList Names(const QString& AType) {
    return Db.Column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = '%1' AND name NOT LIKE 'sqlite_%' ORDER BY name").arg(AType));
  }
  QStringList Columns(const QString& ATable) { return Db.Column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(ATable)); }
  QString TableSql(const QString& ATable) { return Db.Text(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(ATable)); }
  int64_t Rows(const QString& ATable) { return Db.Number(QStringLiteral("SELECT COUNT(*) FROM ") + ATable); }
  // Returns an empty string on success. On failure it returns the error text, so tests can look
  // for "UNIQUE" or "FOREIGN KEY" in the driver message.
  QString Exec(const QString& ASql) {
    try {
      Db.Connection.ExecSQL(ASql);
    } catch (const EDatabaseError& E) {
      // the driver's own text names the refused constraint
      return E.Message() + QLatin1Char(' ') + E.DriverMessage();
    }
    return QString();
  }

  TUserTestDatabase Db;
};

} // namespace

TEST(UserSchemaText, EveryStatementOfBothDialects) {
  // Each pair gives the dialect prefix used in the fixture and the provider name that makes the
  // generator use that dialect.
  for (const auto& [Dialect, Provider] : {std::pair{"sqlserver", "SQL Server"}, std::pair{"sqlite", "SQLite"}}) {
    const QStringList Expected = FixtureLines(QLatin1String(Dialect));
    const QStringList Actual = GeneratedLines(QLatin1String(Dialect), QLatin1String(Provider));
    // Comparing sizes first stops the index loop from reading past Expected, and the message names
    // the dialect that differs.
    ASSERT_EQ(Actual.size(), Expected.size()) << Dialect;
    for (qsizetype I = 0; I < Actual.size(); ++I)
      EXPECT_EQ(Actual[I], Expected[I]);
  }
  // The module ends at step 8, so asking for step 9 must give no statements rather than repeat a
  // step.
  EXPECT_TRUE(UserSchemaStatements(TDbConnection(), 9).isEmpty());
  EXPECT_EQ(UserSchemaStepDescription(7), QString::fromUtf8("Logowanie dwuetapowe (kod z aplikacji)"));
  EXPECT_EQ(UserSessionSchemaStepDescription(3), QString::fromUtf8("Wylogowanie użytkownika przez administratora"));
}

TEST_F(UserSchema, EmptyDatabaseGetsEveryTableConstraintAndIndex) {
  Db.Migrate(UserModuleName);
  // With the keys sorted alphabetically, "wersja_bazy" comes after every "rola…" and "uzytkownik…"
  // name, so appending it gives the full sorted list.
  EXPECT_EQ(Names(QStringLiteral("table")), QStringList(ExpectedColumns().keys()) << QStringLiteral("wersja_bazy"))
      << "the twelve tables and the version table";
  for (auto It = ExpectedColumns().begin(); It != ExpectedColumns().end(); ++It)
    EXPECT_EQ(Columns(It.key()), It.value()) << It.key().toStdString();
  // Eight steps of the Uzytkownicy module are recorded, and each recorded step carries its
  // description.
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT MAX(wersja) FROM wersja_bazy WHERE modul = 'Uzytkownicy'")), 8);
  EXPECT_EQ(Db.Text(QStringLiteral("SELECT opis FROM wersja_bazy WHERE modul = 'Uzytkownicy' AND wersja = 2")),
            QString::fromUtf8("Skala okien użytkownika"));

  // Only the five explicitly created indexes show here. The unique constraints get automatic
  // indexes that the sqlite_ filter removes.
  EXPECT_EQ(Names(QStringLiteral("index")),
            QStringList({"ix_uzytkownik_rola_firma_rola", "ix_uzytkownik_rola_rola", "ix_uzytkownik_totp_kod_uzytk",
                         "ix_uzytkownik_totp_zauf_uzytk", "ix_uzytkownik_zapamietanie_uzytk"}));
  // constraint names live in the stored table text on SQLite
  const QStringList Constraints = {
      "uzytkownik|CONSTRAINT uq_uzytkownik_login UNIQUE (login)",
      "uzytkownik_uprawnienie|CONSTRAINT uq_uzytkownik_uprawnienie UNIQUE (id_uzytkownik, kod_funkcji)",
      "uzytkownik_uprawnienie|CONSTRAINT fk_uzytkownik_uprawnienie_uzytkownik FOREIGN KEY (id_uzytkownik) REFERENCES uzytkownik (id) ON DELETE CASCADE",
      "rola|CONSTRAINT uq_rola_nazwa UNIQUE (nazwa)",
      "rola_uprawnienie|CONSTRAINT fk_rola_uprawnienie_rola FOREIGN KEY (id_rola) REFERENCES rola (id) ON DELETE CASCADE",
      "uzytkownik_rola|CONSTRAINT fk_uzytkownik_rola_rola FOREIGN KEY (id_rola) REFERENCES rola (id))",
      "uzytkownik_zapamietanie|CONSTRAINT uq_uzytkownik_zapamietanie UNIQUE (selektor)",
      "uzytkownik_firma|CONSTRAINT uq_uzytkownik_firma UNIQUE (id_uzytkownik, id_firma)",
      "uzytkownik_rola_firma|CONSTRAINT fk_uzytkownik_rola_firma_uzytk FOREIGN KEY (id_uzytkownik) REFERENCES uzytkownik (id) ON DELETE CASCADE",
      "uzytkownik_totp|CONSTRAINT uq_uzytkownik_totp UNIQUE (id_uzytkownik)",
      "uzytkownik_totp_kod|CONSTRAINT fk_uzytkownik_totp_kod_uzytk FOREIGN KEY",
      "uzytkownik_totp_zaufane|CONSTRAINT fk_uzytkownik_totp_zauf_uzytk FOREIGN KEY",
      "uzytkownik_ustawienie|CONSTRAINT uq_uzytkownik_ustawienie UNIQUE (id_uzytkownik, klucz)",
  };
  // section(u'|', 0, 0) takes the table name and section(u'|', 1) takes the rest. This is a
  // substring check, so the short "FOREIGN KEY" entries match only a prefix. The extra ")" in the
  // uzytkownik_rola entry requires that no ON DELETE clause follows that key.
  for (const QString& Entry : Constraints) {
    const QString Table = Entry.section(u'|', 0, 0);
    EXPECT_TRUE(TableSql(Table).contains(Entry.section(u'|', 1))) << Entry.toStdString();
  }
  // step 2 gave the column its default
  EXPECT_EQ(Db.Text(QStringLiteral("SELECT dflt_value FROM pragma_table_info('uzytkownik') WHERE name = 'skala_okien'")), "100");
}

TEST_F(UserSchema, StepOneKeepsTablesThatExist) {
  // the accounting program's own user tables, already holding a user and a right
  Db.Connection.ExecSQL(QStringLiteral("CREATE TABLE uzytkownik (id INTEGER NOT NULL PRIMARY KEY, login VARCHAR(50) NOT NULL, "
                                       "imie_nazwisko VARCHAR(100), email VARCHAR(100), skrot_hasla VARCHAR(128) NOT NULL, "
                                       "administrator SMALLINT DEFAULT 0 NOT NULL, aktywny SMALLINT DEFAULT 1 NOT NULL, "
                                       "wymagana_zmiana_hasla SMALLINT DEFAULT 0 NOT NULL, uwagi VARCHAR(1000), data_utworzenia TIMESTAMP, "
                                       "data_modyfikacji TIMESTAMP, data_ostatniego_logowania TIMESTAMP, kontavio_pole INTEGER)"));
  // This rights table lacks the wysylanie and pobieranie columns that later steps expect.
  Db.Connection.ExecSQL(QStringLiteral("CREATE TABLE uzytkownik_uprawnienie (id INTEGER PRIMARY KEY AUTOINCREMENT, id_uzytkownik INTEGER NOT NULL, "
                                       "kod_funkcji VARCHAR(50) NOT NULL, podglad SMALLINT DEFAULT 0 NOT NULL, dodawanie SMALLINT DEFAULT 0 NOT NULL, "
                                       "edycja SMALLINT DEFAULT 0 NOT NULL, kasowanie SMALLINT DEFAULT 0 NOT NULL, wydruk SMALLINT DEFAULT 0 NOT NULL)"));
  // User 7 has no skala_okien column yet, so the migration must add the column and fill it for
  // this existing row.
  Db.Connection.ExecSQL(QStringLiteral("INSERT INTO uzytkownik (id, login, skrot_hasla) VALUES (7, 'ksiegowa', 'x')"));
  Db.Connection.ExecSQL(QStringLiteral("INSERT INTO uzytkownik_uprawnienie (id_uzytkownik, kod_funkcji, dodawanie) VALUES (7, 'A', 1)"));
  Db.Connection.ExecSQL(QStringLiteral("INSERT INTO uzytkownik_uprawnienie (id_uzytkownik, kod_funkcji, podglad) VALUES (7, 'B', 1)"));
  Db.Connection.ExecSQL(QStringLiteral("INSERT INTO uzytkownik_uprawnienie (id_uzytkownik, kod_funkcji, edycja) VALUES (7, 'C', 1)"));

  // Migrating must keep the existing tables and rows. Only columns added by the steps are filled:
  // right A had dodawanie=1 and becomes "A11", B had only podglad and stays "B00", and C had
  // edycja and becomes "C11" (kod_funkcji, wysylanie and pobieranie joined by ||).
  Db.Migrate(UserModuleName);
  // The foreign column survives, which shows the table was altered rather than recreated.
  EXPECT_TRUE(Columns(QStringLiteral("uzytkownik")).contains(QStringLiteral("kontavio_pole")));
  // Step one is recorded exactly once, even though its tables were already present.
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT COUNT(*) FROM wersja_bazy WHERE modul = 'Uzytkownicy' AND wersja = 1")), 1);
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT skala_okien FROM uzytkownik WHERE id = 7")), 100);
  // rights that allowed adding or editing also allow sending and receiving afterwards
  EXPECT_EQ(Db.Column(QStringLiteral("SELECT kod_funkcji || wysylanie || pobieranie FROM uzytkownik_uprawnienie ORDER BY kod_funkcji")),
            QStringList({"A11", "B00", "C11"}));
}

TEST_F(UserSchema, CascadesUniqueKeysAndRefusedRoleDeletes) {
  Db.Migrate(UserModuleName);
  // User 1 holds role 1 through uzytkownik_rola and role 2 only through uzytkownik_rola_firma, so
  // each role is referenced by a different table.
  const QStringList Inserts = {
      "INSERT INTO uzytkownik (id, login, skrot_hasla) VALUES (1, 'jan', 'x')",
      "INSERT INTO rola (id, nazwa) VALUES (1, 'Magazyn')",
      "INSERT INTO rola (id, nazwa) VALUES (2, 'Biuro')",
      "INSERT INTO uzytkownik_uprawnienie (id_uzytkownik, kod_funkcji) VALUES (1, 'TOWARY')",
      "INSERT INTO rola_uprawnienie (id_rola, kod_funkcji) VALUES (1, 'TOWARY')",
      "INSERT INTO uzytkownik_rola (id_uzytkownik, id_rola) VALUES (1, 1)",
      "INSERT INTO uzytkownik_zapamietanie (id_uzytkownik, selektor, skrot_klucza, wazny_do) VALUES (1, 's', 'k', '2030-01-01')",
      "INSERT INTO uzytkownik_firma (id_uzytkownik, id_firma) VALUES (1, 5)",
      "INSERT INTO uzytkownik_rola_firma (id_uzytkownik, id_rola, id_firma) VALUES (1, 2, 5)",
      "INSERT INTO uzytkownik_totp (id_uzytkownik) VALUES (1)",
      "INSERT INTO uzytkownik_totp_kod (id_uzytkownik, skrot_kodu) VALUES (1, 'k')",
      "INSERT INTO uzytkownik_totp_zaufane (id_uzytkownik, selektor, skrot_klucza, wazny_do) VALUES (1, 's', 'k', '2030-01-01')",
      "INSERT INTO uzytkownik_ustawienie (id_uzytkownik, klucz) VALUES (1, 'k')",
  };
  // Every seed row must go in cleanly. A failure prints the offending statement, and the test
  // stops before the constraint checks.
  for (const QString& Sql : Inserts)
    ASSERT_EQ(Exec(Sql), QString()) << Sql.toStdString();

  // A second (1, 'TOWARY') pair breaks uq_uzytkownik_uprawnienie.
  EXPECT_TRUE(Exec("INSERT INTO uzytkownik_uprawnienie (id_uzytkownik, kod_funkcji) VALUES (1, 'TOWARY')").contains("UNIQUE"));
  // Role deletes are refused rather than cascaded while any user still references the role,
  // whether through uzytkownik_rola or through the per-firm table.
  EXPECT_TRUE(Exec("DELETE FROM rola WHERE id = 1").contains("FOREIGN KEY")) << "held in every firm";
  EXPECT_TRUE(Exec("DELETE FROM rola WHERE id = 2").contains("FOREIGN KEY")) << "held in one firm";
  // User 99 does not exist, so this only fails if foreign keys are enforced on this connection.
  EXPECT_TRUE(Exec("INSERT INTO uzytkownik_firma (id_uzytkownik, id_firma) VALUES (99, 5)").contains("FOREIGN KEY"));

  // Deleting the user must cascade through every table keyed by id_uzytkownik.
  ASSERT_EQ(Exec("DELETE FROM uzytkownik WHERE id = 1"), QString());
  for (auto It = ExpectedColumns().begin(); It != ExpectedColumns().end(); ++It) {
    // Tables whose names start with "rola" are skipped because they do not reference the user.
    // They keep their two roles and one right.
    if (!It.key().startsWith(QLatin1String("rola"))) {
      EXPECT_EQ(Rows(It.key()), 0) << It.key().toStdString();
    }
  }
  // The user's role links were removed by the cascade, so role 1 is now free to delete, and its
  // right in rola_uprawnienie cascades with it.
  ASSERT_EQ(Exec("DELETE FROM rola WHERE id = 1"), QString());
  EXPECT_EQ(Rows(QStringLiteral("rola_uprawnienie")), 0) << "a role's rights go with it";
}

TEST_F(UserSchema, SessionTable) {
  Db.Migrate(UserSessionModuleName);
  // The table has no id column. Its key is the pair (produkt, id_uzytkownik), checked on the next
  // line.
  EXPECT_EQ(Columns(QStringLiteral("uzytkownik_sesja")),
            QStringList({"produkt", "id_uzytkownik", "komputer", "data_startu", "przejecie_komputer", "przejecie_data",
                         "przejecie_administrator"}));
  EXPECT_TRUE(TableSql(QStringLiteral("uzytkownik_sesja")).contains("CONSTRAINT pk_uzytkownik_sesja PRIMARY KEY (produkt, id_uzytkownik)"));
  // The session module has three steps of its own, recorded under a separate module name.
  EXPECT_EQ(Db.Number(QStringLiteral("SELECT MAX(wersja) FROM wersja_bazy WHERE modul = 'UzytkownicySesje'")), 3);
  // Migrating only the session module must not create the user tables.
  EXPECT_FALSE(TableExists(Db.Connection, QStringLiteral("uzytkownik"))) << "the sessions need no user table";
}

TEST(UserSchemaRegistration, ModulesInTheProgramOrderOnce) {
  // After the test modules are registered, calling both registration functions again must leave
  // the count unchanged, so repeated registration adds nothing.
  RegisterUserTestModules();
  const int Count = TDbMigrator::Global().Count();
  RegisterUserMigrations();
  RegisterUserSessionMigrations();
  EXPECT_EQ(TDbMigrator::Global().Count(), Count);
  const QStringList Order = TDbMigrator::Global().ModuleOrder();
  // The user module must come before the session module in the migrator's order.
  EXPECT_LT(Order.indexOf(QStringLiteral("UZYTKOWNICY")), Order.indexOf(QStringLiteral("UZYTKOWNICYSESJE")));
}
