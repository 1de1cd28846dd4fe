/*
 * Checks the product module's schema migrations on SQLite files and its statement text for SQL
 * Server. The fixture opens a new SQLite file, migrates the firms module and saves one firm;
 * MigrateTo then brings the product module to the last step or, through a migrator holding fewer
 * steps, to an earlier one. Tests compare tables, indexes, constraints, descriptions and query
 * plans with a fresh full migration, check the data step nine derives from older stock lines, and
 * check that a changed stored CHECK stops the rewrite unchanged. Two plain tests cover the
 * per-step statements and the registration.
 */
#include "stock/uProductSchema.h"
#include "tests/support/uTestDatabase.h"

#include "db/uDbMigrations.h"
#include "db/uMigrationModules.h"
#include "firms/uCompanyRepository.h"
#include "platform/uDbConnection.h"
#include "tests/support/uTestFolders.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

#include <memory>

namespace {

// Column names of every table after the last step, in physical order.
const QMap<QString, QStringList>& ExpectedColumns() {
  // The audit columns are shared by several tables; the lists below splice them in where they
  // physically stand, e.g. before partie in towar.
  static const QStringList Audit = {"utworzyl", "data_utworzenia", "zmienil", "data_modyfikacji", "wersja"};
  static const QMap<QString, QStringList> Columns = {
      {"towar", QStringList{"id", "id_firma", "rodzaj", "kod", "nazwa", "jednostka", "stawka_vat", "cena_netto",
                            "cena_brutto", "od_brutto", "cena_zakupu", "pkwiu", "cn", "gtin", "gtu", "grupa", "opis",
                            "stan_minimalny", "aktywny"} + Audit + QStringList{"partie"}},
      {"towar_skladnik", {"id", "id_towar", "id_towar_skladnik", "kolejnosc", "ilosc"}},
      {"towar_jednostka", {"id", "id_towar", "kolejnosc", "jednostka", "przelicznik", "gtin"}},
      {"magazyn", QStringList{"id", "id_firma", "kod", "nazwa", "opis", "aktywny"} + Audit},
      {"magazyn_dokument",
       QStringList{"id", "id_firma", "rodzaj", "rok", "numer_kolejny", "data", "opis", "zrodlo", "id_zrodlo",
                   "numer_zrodla"} + Audit +
           QStringList{"id_magazyn", "id_magazyn_docelowy", "id_kontrahent", "kontrahent_nazwa",
                       "kontrahent_identyfikator", "id_faktura_wz", "numer_faktury_wz", "id_zamowienie",
                       "id_faktura_zakupu", "numer_faktury_zakupu"}},
      {"magazyn_pozycja", {"id", "id_magazyn_dokument", "kolejnosc", "id_towar", "ilosc", "cena", "rola",
                           "id_towar_zestaw", "id_magazyn", "jednostka", "przelicznik", "partia", "data_waznosci",
                           "id_partia"}},
      {"zamowienie", QStringList{"id", "id_firma", "rodzaj", "rok", "numer_kolejny", "data", "termin", "id_kontrahent",
                                 "kontrahent_nazwa", "kontrahent_identyfikator", "numer_kontrahenta", "uwagi",
                                 "anulowane"} + Audit},
      {"zamowienie_pozycja", {"id", "id_zamowienie", "kolejnosc", "id_towar", "ilosc", "cena", "jednostka", "przelicznik"}},
      {"zamowienie_realizacja", {"id", "id_zamowienie_pozycja", "zrodlo", "id_dokument", "numer_dokumentu", "data", "ilosc"}},
      {"cennik", QStringList{"id", "id_firma", "nazwa", "opis", "aktywny"} + Audit},
      {"cennik_pozycja", {"id", "id_cennik", "id_towar", "grupa", "cena_netto", "rabat"}},
      {"cennik_kontrahent", {"id", "id_firma", "id_kontrahent", "id_cennik"}},
      {"inwentaryzacja", QStringList{"id", "id_firma", "rok", "numer_kolejny", "data", "id_magazyn", "grupa", "opis",
                                     "zamknieta"} + Audit + QStringList{"slepa", "spis_od", "spis_do"}},
      {"inwentaryzacja_pozycja", {"id", "id_inwentaryzacja", "kolejnosc", "id_towar", "stan", "spisano", "cena"}},
      {"magazyn_partia", {"id", "id_towar", "id_magazyn", "id_pozycja_przychodu", "id_dokument", "data", "partia",
                          "data_waznosci", "cena", "ilosc", "kolejnosc"}},
      {"magazyn_rozchod_partii", {"id", "id_towar", "id_pozycja", "id_pozycja_przychodu", "id_magazyn", "partia",
                                  "data_waznosci", "ilosc", "cena", "brak"}},
      {"magazyn_fifo", {"id", "granica_pozycji"}},
      {"magazyn_fifo_otwarcie", {"id_towar", "cena"}},
  };
  return Columns;
}

class ProductSchema : public ::testing::Test {
protected:
  // Runs once for the suite, before any test asks the global migrator for "Firmy" or the product
  // module.
  static void SetUpTestSuite() {
    RegisterTestMigrationModules();
  }

  // A new SQLite file with module "Firmy" and one firm.
  std::unique_ptr<TDbConnection> NewDatabase(const QString& AName) {
    auto Connection = Open(AName);
    QString Error;
    // EXPECT rather than ASSERT: a failed firms migration is reported but the connection is still
    // returned and the test goes on.
    EXPECT_TRUE(TDbMigrator::Global().MigrateModule(*Connection, QStringLiteral("Firmy"), Error))
        << Error.toStdString();
    // FirmId is the id_firma the tests' raw INSERT statements use.
    FirmId = SaveFirm(*Connection, ckBusiness, QStringLiteral("Alfa"));
    return Connection;
  }

  // A firm of AKind named AName; its id.
  static int SaveFirm(TDbConnection& AConnection, TCompanyKind AKind, const QString& AName) {
    TCompany Firm;
    InitCompany(Firm, AKind);
    Firm.ShortName = AName;
    Firm.Name = AName;
    if (AKind == ckBusiness)
      Firm.Nip = QStringLiteral("1234563218");
    else
      Firm.Email = QStringLiteral("beta@example.pl");
    TCompanyRepository(&AConnection).Save(Firm);
    return Firm.Id;
  }

  std::unique_ptr<TDbConnection> Open(const QString& AName) {
    auto Connection = std::make_unique<TDbConnection>();
    // The file lives in FFolder, so a second Open with the same name reaches the same database, as
    // the fresh-database test does after closing its first connection.
    OpenTestDatabase(*Connection, FFolder.File(AName), true);
    return Connection;
  }

  static void MigrateTo(TDbConnection& AConnection, int AVersion) {
    QString Error;
    // The last step or beyond runs every registered step; a lower AVersion uses a migrator given
    // only the steps up to it, so MigrateModule stops there, as the upgrade test confirms through
    // MAX(wersja). ASSERT here leaves only this helper, not the calling test.
    if (AVersion >= ProductSchemaVersion) {
      ASSERT_TRUE(TDbMigrator::Global().MigrateModule(AConnection, ProductModuleName, Error)) << Error.toStdString();
    } else {
      TDbMigrator Partial;
      RegisterProductMigrationSteps(Partial, AVersion);
      ASSERT_TRUE(Partial.MigrateModule(AConnection, ProductModuleName, Error)) << Error.toStdString();
    }
  }

  static QString Scalar(TDbConnection& AConnection, const QString& ASql) {
    TDbQuery Query(AConnection, ASql);
    Query.Open();
    // No row yields an empty string, e.g. for a table sqlite_master does not hold.
    return Query.Eof() ? QString() : Query.FieldText(0);
  }

  static QString TableSql(TDbConnection& AConnection, const QString& ATable) {
    return Scalar(AConnection, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(ATable));
  }

  // name|type|notnull|default of every column.
  static QStringList TableInfo(TDbConnection& AConnection, const QString& ATable) {
    // Rows come in column order, so comparing these lists also compares column positions.
    TDbQuery Query(AConnection, QStringLiteral("PRAGMA table_info(%1)").arg(ATable));
    QStringList Result;
    for (Query.Open(); !Query.Eof(); Query.Next())
      Result << QStringLiteral("%1|%2|%3|%4").arg(Query.FieldText(QStringLiteral("name")), Query.FieldText(QStringLiteral("type")),
                                                  Query.FieldText(QStringLiteral("notnull")),
                                                  Query.FieldText(QStringLiteral("dflt_value")));
    return Result;
  }

  static QStringList Names(const QStringList& AInfo) {
    QStringList Result;
    // Keeps the text before the first '|', which is the column name.
    for (const QString& Column : AInfo) Result << Column.section(u'|', 0, 0);
    return Result;
  }

  // Statement, then whether the database must refuse it.
  static void ExpectAccepted(TDbConnection& AConnection, const QString& ASql, bool AAccepted) {
    // Only EDatabaseError counts as a refusal, and its message is printed when the outcome differs
    // from AAccepted; any other exception leaves this helper.
    bool Accepted = true;
    QString Message;
    try {
      AConnection.ExecSQL(ASql);
    } catch (const EDatabaseError& E) {
      Accepted = false;
      Message = E.Message();
    }
    EXPECT_EQ(Accepted, AAccepted) << ASql.toStdString() << " " << Message.toStdString();
  }

  TTestFolder FFolder;
  int FirmId = 0;
};

TEST_F(ProductSchema, FreshDatabaseHasTheWidenedChecksAndAcceptsWhatTheyAllow) {
  auto Db = NewDatabase(QStringLiteral("fresh.db"));
  MigrateTo(*Db, ProductSchemaVersion);

  // The rewritten kind and source ranges are 1..20 and 0..20, and no trace of the old 1..6 range
  // is left in the stored text.
  const QString Document = TableSql(*Db, QStringLiteral("magazyn_dokument"));
  EXPECT_TRUE(Document.contains(QStringLiteral("CONSTRAINT ck_magazyn_dokument_rodzaj CHECK (rodzaj BETWEEN 1 AND 20)")));
  EXPECT_TRUE(Document.contains(QStringLiteral("CONSTRAINT ck_magazyn_dokument_zrodlo CHECK (zrodlo BETWEEN 0 AND 20)")));
  EXPECT_FALSE(Document.contains(QStringLiteral("BETWEEN 1 AND 6")));
  const QString Line = TableSql(*Db, QStringLiteral("magazyn_pozycja"));
  EXPECT_TRUE(Line.contains(QStringLiteral("CONSTRAINT ck_magazyn_pozycja_rola CHECK (rola BETWEEN 1 AND 20)")));
  // The column added in the same transaction as the rewrite stands after the last column, not inside it.
  EXPECT_TRUE(Line.contains(QStringLiteral("id_towar_zestaw INTEGER, id_magazyn INTEGER CONSTRAINT fk_magazyn_pozycja_magazyn "
                                           "REFERENCES magazyn (id), jednostka VARCHAR(20)")))
      << Line.toStdString();
  // After the rewrite writable_schema is back off and the file passes the integrity check.
  EXPECT_EQ(Scalar(*Db, QStringLiteral("PRAGMA writable_schema")), QStringLiteral("0"));
  EXPECT_EQ(Scalar(*Db, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
  // One wersja_bazy row per step, matching the 15 steps the registration test counts.
  EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT COUNT(*) FROM wersja_bazy WHERE modul = 'Towary'")), QStringLiteral("15"));
  // A scanned GTIN is looked up through the index, not by reading the firm's whole catalogue.
  TDbQuery Plan(*Db, QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM towar WHERE id_firma = 1 AND gtin = '5901234123457'"));
  Plan.Open();
  // Only the first plan row is read; for this single-table query it names the index SQLite chose.
  EXPECT_TRUE(Plan.FieldText(QStringLiteral("detail")).contains(QStringLiteral("ix_towar_gtin")))
      << Plan.FieldText(QStringLiteral("detail")).toStdString();
  Plan.Close();
  // So is a code: both halves of the look-up through their own indexes.
  TDbQuery CodePlan(*Db, QStringLiteral("EXPLAIN QUERY PLAN SELECT id, kod FROM towar WHERE id_firma = 1 AND kod = 'ab' "
                                        "COLLATE NOCASE UNION ALL SELECT id, kod FROM towar WHERE id_firma = 1 AND "
                                        "length(kod) <> length(CAST(kod AS BLOB))"));
  // Each UNION ALL half has its own plan row, so all details are joined before searching. The
  // second half selects codes with a non-ASCII character: 'ą' is one character but two UTF-8
  // bytes, so its text length differs from its BLOB length.
  QString CodeDetails;
  for (CodePlan.Open(); !CodePlan.Eof(); CodePlan.Next()) CodeDetails += CodePlan.FieldText(QStringLiteral("detail")) + u'\n';
  CodePlan.Close();
  EXPECT_TRUE(CodeDetails.contains(QStringLiteral("ix_towar_kod_bez_wielkosci"))) << CodeDetails.toStdString();
  EXPECT_TRUE(CodeDetails.contains(QStringLiteral("ix_towar_kod_poza_ascii"))) << CodeDetails.toStdString();
  // A year's document list reads through the year's index.
  TDbQuery YearPlan(*Db, QStringLiteral("EXPLAIN QUERY PLAN SELECT d.id, d.opis FROM magazyn_dokument d "
                                        "WHERE d.id_firma = 1 AND d.rok = 2025"));
  YearPlan.Open();
  EXPECT_TRUE(YearPlan.FieldText(QStringLiteral("detail")).contains(QStringLiteral("ix_magazyn_dokument_rok")))
      << YearPlan.FieldText(QStringLiteral("detail")).toStdString();
  YearPlan.Close();
  // An item's book stock is summed from an index alone.
  TDbQuery StockPlan(*Db, QStringLiteral("EXPLAIN QUERY PLAN SELECT SUM(m.ilosc) FROM magazyn_pozycja m WHERE m.id_towar = 1"));
  StockPlan.Open();
  // COVERING means SQLite sums ilosc from ix_magazyn_pozycja_towar_ilosc without reading the table
  // rows.
  EXPECT_TRUE(StockPlan.FieldText(QStringLiteral("detail")).contains(QStringLiteral("COVERING INDEX ix_magazyn_pozycja_towar_ilosc")))
      << StockPlan.FieldText(QStringLiteral("detail")).toStdString();
  StockPlan.Close();
  // Each step's description is stored with its version number in wersja_bazy.
  EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT opis FROM wersja_bazy WHERE modul = 'Towary' AND wersja = 3")),
            ProductSchemaStepDescription(3));
  // With no stock lines yet, the FIFO boundary read here is 0 and no batch layers exist.
  EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT granica_pozycji FROM magazyn_fifo")), QStringLiteral("0"));
  EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT COUNT(*) FROM magazyn_partia")), QStringLiteral("0"));

  for (auto It = ExpectedColumns().begin(); It != ExpectedColumns().end(); ++It)
    EXPECT_EQ(Names(TableInfo(*Db, It.key())), It.value()) << It.key().toStdString();

  // The migrating connection and a second one both work with the rewritten definitions: an MM (kind 7)
  // between two warehouses with an outgoing line (role 3) is stored; values beyond the widened ranges
  // are still refused.
  const QString F = QString::number(FirmId);
  Db->ExecSQL(QStringLiteral("INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat) VALUES (%1, 1, 'K1', 'Kawa', 'szt.', '23')").arg(F));
  Db->ExecSQL(QStringLiteral("INSERT INTO magazyn (id_firma, kod, nazwa) VALUES (%1, 'A', 'Główny A'), (%1, 'B', 'Drugi')").arg(F));
  // %1 firm, %2 kind, %3 sequence number, %4 source; source warehouse 1 and target 2. Each insert
  // below takes a new sequence number, so only the tested value decides the outcome.
  const QString Header = QStringLiteral("INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, zrodlo, "
                                        "id_magazyn, id_magazyn_docelowy) VALUES (%1, %2, 2024, %3, '2024-06-15', %4, 1, 2)");
  ExpectAccepted(*Db, Header.arg(F, "7", "1", "0"), true);
  // Closing the migrating connection and reopening the file checks that a new connection reads the
  // rewritten definitions.
  Db.reset();
  auto Other = Open(QStringLiteral("fresh.db"));
  // 20 is the upper bound of both kind and source and is accepted; 21 in either is refused.
  ExpectAccepted(*Other, Header.arg(F, "20", "2", "20"), true);
  ExpectAccepted(*Other, Header.arg(F, "21", "3", "0"), false);
  ExpectAccepted(*Other, Header.arg(F, "7", "4", "21"), false);
  // A target warehouse 9, which does not exist, is refused.
  ExpectAccepted(*Other, Header.arg(F, "7", "5", "0").replace(QStringLiteral("1, 2)"), QStringLiteral("1, 9)")), false);
  // %1 position, %2 role, on document 1 in warehouse 1; the quantity -2 with role 3 forms an
  // outgoing line.
  const QString LineSql = QStringLiteral("INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, rola, "
                                         "id_magazyn) VALUES (1, %1, 1, -2, %2, 1)");
  ExpectAccepted(*Other, LineSql.arg("1", "3"), true);
  ExpectAccepted(*Other, LineSql.arg("2", "21"), false);
  // Role 0 lies below the lower bound 1.
  ExpectAccepted(*Other, LineSql.arg("3", "0"), false);
  EXPECT_EQ(Scalar(*Other, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

TEST_F(ProductSchema, UpgradeFromEveryStepGivesTheFreshColumns) {
  auto Fresh = NewDatabase(QStringLiteral("reference.db"));
  MigrateTo(*Fresh, ProductSchemaVersion);
  // Each start step gets its own file, is migrated only that far, checked to have stopped there,
  // then brought to the last step.
  for (int From = 1; From < ProductSchemaVersion; ++From) {
    SCOPED_TRACE(From);
    auto Db = NewDatabase(QStringLiteral("from%1.db").arg(From));
    MigrateTo(*Db, From);
    EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT MAX(wersja) FROM wersja_bazy WHERE modul = 'Towary'")), QString::number(From));
    MigrateTo(*Db, ProductSchemaVersion);
    // table_info gives name, type, NOT NULL flag and default of each column, so these must match
    // the fresh file column by column.
    for (auto It = ExpectedColumns().begin(); It != ExpectedColumns().end(); ++It)
      EXPECT_EQ(TableInfo(*Db, It.key()), TableInfo(*Fresh, It.key())) << It.key().toStdString();
    // The whole stored schema text of tables, indexes and triggers, sorted by name and without
    // SQLite's internal objects, must equal the fresh file's.
    EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT group_concat(name || ':' || sql, ';') FROM "
                                         "(SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite%' ORDER BY name)")),
              Scalar(*Fresh, QStringLiteral("SELECT group_concat(name || ':' || sql, ';') FROM "
                                            "(SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite%' ORDER BY name)")));
    EXPECT_EQ(Scalar(*Db, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
  }
}

TEST_F(ProductSchema, OpeningLayersAndPricesOfStepNine) {
  auto Db = NewDatabase(QStringLiteral("opening.db"));
  // Stops before step nine so the stock lines inserted below are the older data that step nine
  // converts.
  MigrateTo(*Db, 8);
  const QString F = QString::number(FirmId);
  Db->ExecSQL(QStringLiteral("INSERT INTO magazyn (id_firma, kod, nazwa) VALUES (%1, 'A', 'A'), (%1, 'B', 'B')").arg(F));
  // Items get ids 1..6 in insert order: G1, G2, G3, service U1, set Z1, then G4; each has a
  // purchase price.
  Db->ExecSQL(QStringLiteral("INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_zakupu) VALUES "
                             "(%1, 1, 'G1', 'Kawa', 'szt.', '23', 2.5), (%1, 1, 'G2', 'Herbata', 'szt.', '23', 4), "
                             "(%1, 1, 'G3', 'Cukier', 'kg', '23', 0.1234), (%1, 2, 'U1', 'Usługa', 'usł.', '23', 7), "
                             "(%1, 3, 'Z1', 'Zestaw', 'kpl.', '23', 9), (%1, 1, 'G4', 'Mleko', 'l', '23', 3)").arg(F));
  Db->ExecSQL(QStringLiteral("INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data) VALUES "
                             "(%1, 1, 2024, 1, '2024-01-02')").arg(F));
  // G1: 3 + 2 in the main warehouse, 3 in warehouse 2 (an outgoing MM half counts too); G2 sums to 0;
  // G3 to a floating residue of 0.1 + 0.2 - 0.3; G4 below zero.
  Db->ExecSQL(QStringLiteral("INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, rola, id_magazyn) VALUES "
                             "(1, 1, 1, 3, 1, NULL), (1, 2, 1, 2, 2, NULL), (1, 3, 1, 4, 1, 2), (1, 4, 1, -1, 3, 2), "
                             "(1, 5, 2, 5, 1, NULL), (1, 6, 2, -5, 1, NULL), (1, 7, 3, 0.1, 1, 1), (1, 8, 3, 0.2, 1, 1), "
                             "(1, 9, 3, -0.3, 1, 1), (1, 10, 6, -1, 1, NULL), (1, 11, 3, 1.25, 1, NULL)"));
  MigrateTo(*Db, ProductSchemaVersion);
  // One boundary row, set to 11, the id of the last stock line inserted.
  EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT COUNT(*) || ':' || MIN(granica_pozycji) FROM magazyn_fifo")), QStringLiteral("1:11"));
  // Opening prices come from cena_zakupu of goods only: items 1, 2, 3 and 6, while service 4 and
  // set 5 get none.
  EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT group_concat(id_towar || '=' || cena, ' ') FROM "
                                       "(SELECT * FROM magazyn_fifo_otwarcie ORDER BY id_towar)")),
            QStringLiteral("1=2.5 2=4 3=0.1234 6=3"));
  // A layer appears per item and warehouse with stock left, the NULL warehouse shown as 0: G1
  // 3+2=5 in 0 and 4-1=3 in 2, G3 1.25 in 0. G2's 0, G3's tiny residue in warehouse 1 and G4's -1
  // give none. Each layer takes the item's opening price; the source and batch fields stay 0 or
  // NULL.
  EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT group_concat(id_towar || '/' || id_magazyn || '/' || cena || '/' || ilosc || '/' || "
                                       "id_pozycja_przychodu || '/' || id_dokument || '/' || kolejnosc || '/' || "
                                       "COALESCE(partia, '-') || '/' || COALESCE(data, '-'), ' ') FROM "
                                       "(SELECT * FROM magazyn_partia ORDER BY id)")),
            QStringLiteral("1/0/2.5/5/0/0/0/-/- 1/2/2.5/3/0/0/0/-/- 3/0/0.1234/1.25/0/0/0/-/-"));
  // Step nine leaves batch tracking off for every item.
  EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT COUNT(*) FROM towar WHERE partie <> 0")), QStringLiteral("0"));
}

TEST_F(ProductSchema, ConstraintsOfTheCatalogueOrdersPriceListsAndStocktaking) {
  auto Db = NewDatabase(QStringLiteral("rules.db"));
  MigrateTo(*Db, ProductSchemaVersion);
  // F2 is a second firm of another kind, used to show that item codes are unique only within a
  // firm.
  const QString F = QString::number(FirmId), F2 = QString::number(SaveFirm(*Db, ckRevenueRecords, QStringLiteral("Beta")));
  // %1 firm, %2 kind, %3 code.
  const QString Item = QStringLiteral("INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat) VALUES (%1, %2, '%3', 'N', 'szt.', '23')");
  struct TCase {
    QString Sql;
    bool Accepted;
  };
  // Cases run in order and later ones rely on rows the earlier accepted ones left, such as item 1,
  // set 2, price list 1 and stocktaking 1.
  const TCase Cases[] = {
      {Item.arg(F, "1", "A"), true},
      {Item.arg(F, "3", "S"), true},
      {Item.arg(F, "1", "A"), false},   // uq_towar_kod
      {Item.arg(F2, "1", "A"), true},   // the same code in another firm
      {Item.arg(F, "4", "B"), false},   // ck_towar_rodzaj
      {Item.arg("999", "1", "C"), false}, // fk_towar_firma
      {QStringLiteral("INSERT INTO towar_skladnik (id_towar, id_towar_skladnik, kolejnosc, ilosc) VALUES (2, 1, 1, 2)"), true},
      {QStringLiteral("INSERT INTO towar_skladnik (id_towar, id_towar_skladnik, kolejnosc, ilosc) VALUES (2, 2, 2, 1)"), false},
      {QStringLiteral("INSERT INTO towar_skladnik (id_towar, id_towar_skladnik, kolejnosc, ilosc) VALUES (2, 3, 2, 0)"), false},
      {QStringLiteral("INSERT INTO towar_jednostka (id_towar, kolejnosc, jednostka, przelicznik) VALUES (1, 1, 'karton', 0)"), false},
      {QStringLiteral("INSERT INTO cennik (id_firma, nazwa) VALUES (%1, 'Hurt')").arg(F), true},
      {QStringLiteral("INSERT INTO cennik_pozycja (id_cennik, id_towar, cena_netto) VALUES (1, 1, 10)"), true},
      {QStringLiteral("INSERT INTO cennik_pozycja (id_cennik, grupa, rabat) VALUES (1, 'Kawy', 5)"), true},
      {QStringLiteral("INSERT INTO cennik_pozycja (id_cennik, id_towar, grupa, rabat) VALUES (1, 1, 'Kawy', 5)"), false},
      {QStringLiteral("INSERT INTO cennik_pozycja (id_cennik, id_towar, cena_netto, rabat) VALUES (1, 1, 10, 5)"), false},
      {QStringLiteral("INSERT INTO cennik_pozycja (id_cennik, rabat) VALUES (1, 5)"), false},
      {QStringLiteral("INSERT INTO cennik_pozycja (id_cennik, id_towar) VALUES (1, 1)"), false},
      {QStringLiteral("INSERT INTO cennik_kontrahent (id_firma, id_kontrahent, id_cennik) VALUES (%1, 5, 1)").arg(F), true},
      {QStringLiteral("INSERT INTO cennik_kontrahent (id_firma, id_kontrahent, id_cennik) VALUES (%1, 5, 1)").arg(F), false},
      {QStringLiteral("INSERT INTO inwentaryzacja (id_firma, rok, numer_kolejny, data) VALUES (%1, 2024, 1, '2024-06-15')").arg(F), true},
      {QStringLiteral("INSERT INTO inwentaryzacja_pozycja (id_inwentaryzacja, kolejnosc, id_towar, spisano) VALUES (1, 1, 1, NULL)"), true},
      {QStringLiteral("INSERT INTO inwentaryzacja_pozycja (id_inwentaryzacja, kolejnosc, id_towar) VALUES (1, 2, 1)"), false},
      {QStringLiteral("INSERT INTO inwentaryzacja_pozycja (id_inwentaryzacja, kolejnosc, id_towar, spisano) VALUES (1, 2, 3, -0.0001)"), false},
      {QStringLiteral("INSERT INTO inwentaryzacja_pozycja (id_inwentaryzacja, kolejnosc, id_towar, spisano) VALUES (1, 2, 3, 0)"), true},
      {QStringLiteral("INSERT INTO zamowienie (id_firma, rodzaj, rok, numer_kolejny, data, kontrahent_nazwa) VALUES (%1, 1, 2024, 1, '2024-06-15', 'K')").arg(F), true},
      {QStringLiteral("INSERT INTO zamowienie (id_firma, rodzaj, rok, numer_kolejny, data) VALUES (%1, 1, 2024, 2, '2024-06-15')").arg(F), false},
      {QStringLiteral("INSERT INTO zamowienie_pozycja (id_zamowienie, kolejnosc, id_towar, ilosc) VALUES (1, 1, 1, 0)"), false},
  };
  // Among the expectations: a price-list row needs either an item with a net price or a group with
  // a discount, and mixes or halves are refused; a client gets one list row; a counted quantity
  // may be NULL or 0 but not negative; zero quantities and unit factors are refused.
  for (const TCase& Case : Cases) ExpectAccepted(*Db, Case.Sql, Case.Accepted);
}

TEST_F(ProductSchema, RewriteFailsWhenTheStoredCheckIsNotTheExpectedOne) {
  auto Db = NewDatabase(QStringLiteral("tampered.db"));
  MigrateTo(*Db, 1);
  // Another program changed the stored CHECK of magazyn_dokument.
  const int64_t SchemaVersion = Scalar(*Db, QStringLiteral("PRAGMA schema_version")).toLongLong();
  Db->ExecSQL(QStringLiteral("PRAGMA writable_schema = ON"));
  Db->ExecSQL(QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, 'rodzaj BETWEEN 1 AND 6', 'rodzaj BETWEEN 1 AND 7') "
                             "WHERE name = 'magazyn_dokument'"));
  Db->ExecSQL(QStringLiteral("PRAGMA schema_version = %1").arg(SchemaVersion + 1));
  Db->ExecSQL(QStringLiteral("PRAGMA writable_schema = OFF"));
  const QString Before = TableSql(*Db, QStringLiteral("magazyn_dokument"));

  QString Error;
  // Step 2 needs the exact old CHECK text before rewriting it and refuses when it is not found.
  EXPECT_FALSE(TDbMigrator::Global().MigrateModule(*Db, ProductModuleName, Error));
  EXPECT_TRUE(Error.startsWith(QString::fromUtf8("Aktualizacja struktury bazy danych przerwana na kroku Towary v2 - ")))
      << Error.toStdString();
  EXPECT_TRUE(Error.contains(QString::fromUtf8("Definicja tabeli magazyn_dokument nie zawiera ograniczenia "
                                               "\"CHECK (rodzaj BETWEEN 1 AND 6)\"")))
      << Error.toStdString();
  // The refusal leaves the edited definition, recorded version 1 and writable_schema as they were,
  // and the file intact.
  EXPECT_EQ(TableSql(*Db, QStringLiteral("magazyn_dokument")), Before);
  EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT MAX(wersja) FROM wersja_bazy WHERE modul = 'Towary'")), QStringLiteral("1"));
  EXPECT_EQ(Scalar(*Db, QStringLiteral("PRAGMA writable_schema")), QStringLiteral("0"));
  EXPECT_EQ(Scalar(*Db, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

// Every statement of every step on SQL Server, one "step|statement" per line of the fixture.
TEST(ProductSchemaSqlServer, StatementsOfEveryStep) {
  QFile Fixture(QStringLiteral(VARENTA_STOCK_TEST_DIR "/product_schema_sqlserver.txt"));
  ASSERT_TRUE(Fixture.open(QIODevice::ReadOnly));
  // Empty lines, such as a trailing newline, are skipped.
  const QStringList Expected = QString::fromUtf8(Fixture.readAll()).split(u'\n', Qt::SkipEmptyParts);
  // No database is opened; only the provider name is set before each step's statements are asked
  // for.
  TDbConnection SqlServer;
  SqlServer.SetProviderName(QStringLiteral("SQL Server"));
  QStringList Actual;
  for (int Version = 1; Version <= ProductSchemaVersion; ++Version)
    for (const QString& Statement : ProductSchemaStatements(SqlServer, Version))
      Actual << QString::number(Version) + u'|' + Statement;
  // Sizes are compared with ASSERT first, so the index loop never reads past Expected.
  ASSERT_EQ(Actual.size(), Expected.size());
  for (qsizetype i = 0; i < Actual.size(); ++i) EXPECT_EQ(Actual[i], Expected[i]);

  // SQLite runs the same statements with its own types, except the CHECK changes of steps 2 and 3.
  TDbConnection SQLite;
  SQLite.SetProviderName(QStringLiteral("SQLite"));
  // SQLite gets no statements for step 2 and two fewer for step 3, while the last statement of
  // step 9 is the same text on both providers.
  EXPECT_TRUE(ProductSchemaStatements(SQLite, 2).isEmpty());
  EXPECT_EQ(ProductSchemaStatements(SQLite, 3).size(), ProductSchemaStatements(SqlServer, 3).size() - 2);
  EXPECT_EQ(ProductSchemaStatements(SQLite, 9).last(), ProductSchemaStatements(SqlServer, 9).last());
  // Step 11 on SQLite is exactly two column additions of type TIMESTAMP.
  EXPECT_EQ(ProductSchemaStatements(SQLite, 11),
            QStringList({"ALTER TABLE inwentaryzacja ADD spis_od TIMESTAMP", "ALTER TABLE inwentaryzacja ADD spis_do TIMESTAMP"}));
}

TEST(ProductSchemaRegistration, StepsDescriptionsAndSecondCall) {
  TDbMigrator Migrator;
  RegisterProductMigrationSteps(Migrator);
  EXPECT_EQ(Migrator.Count(), 15);
  // A name with spaces and lower case is found, so module lookup trims and ignores case.
  EXPECT_TRUE(Migrator.HasModule(QStringLiteral(" towary ")));
  // A second registration keeps the count at 15: steps are not added twice.
  RegisterProductMigrationSteps(Migrator);
  EXPECT_EQ(Migrator.Count(), 15);
  EXPECT_EQ(ProductSchemaStepDescription(1),
            QString::fromUtf8("Towary: kartoteka towarów, usług i zestawów, skład zestawów i receptury, dokumenty magazynowe"));
  EXPECT_EQ(ProductSchemaStepDescription(11),
            QString::fromUtf8("Towary: inwentaryzacja - początek i koniec spisu (termin w sekcji INW struktury JPK_MAG (2))"));
  EXPECT_EQ(ProductSchemaStepDescription(12),
            QString::fromUtf8("Towary: indeks kodów GTIN kartoteki (wyszukiwanie po kodzie kreskowym)"));
  EXPECT_EQ(ProductSchemaStepDescription(13),
            QString::fromUtf8("Towary: indeksy kodów kartoteki bez względu na wielkość liter (wyszukiwanie po kodzie)"));
  EXPECT_EQ(ProductSchemaStepDescription(14),
            QString::fromUtf8("Towary: indeks dokumentów magazynowych według roku (lista dokumentów roku)"));
  EXPECT_EQ(ProductSchemaStepDescription(15),
            QString::fromUtf8("Towary: indeks ilości pozycji dokumentów według towaru (stany towarów)"));
  // A step past the last has an empty description.
  EXPECT_EQ(ProductSchemaStepDescription(16), QString());
}

} // namespace
