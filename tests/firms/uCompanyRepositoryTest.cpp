/*
 * Tests TCompanyRepository, which stores firms in table "firma" on SQLite (a fresh file database
 * per test) and on SQL Server (a scripted server that records statements and replays replies).
 * Save normalizes fields, checks NIP and e-mail uniqueness against the stored firms, then inserts
 * or updates and reads the stored row back into the caller's object. The tests also cover
 * constructor refusals, deletes blocked by foreign keys, Polish sort order, bringing a step-1
 * database up to date, and the exact schema text of both dialects against a fixture file. The
 * fixture creates its repository lazily with CreateSchema, so tests that need an empty or older
 * schema build their own repository on FConnection.
 */
#include "firms/uCompanyRepository.h"
#include "tests/support/uTestDatabase.h"

#include "db/uDbMigrations.h"
#include "db/uMigrationModules.h"
#include "platform/uDbConnection.h"
#include "tests/support/uTestFolders.h"
#include "tests/support/uTestScriptedSqlServer.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <memory>
#include <ostream>

// Used by googletest to print QString and QStringList values readably in failure output.
inline void PrintTo(const QString& AText, std::ostream* AStream) { *AStream << '"' << AText.toStdString() << '"'; }
inline void PrintTo(const QStringList& AList, std::ostream* AStream) {
  *AStream << '{' << AList.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace {

class CompanyRepository : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Runs once for the whole suite, before any test opens a database or creates a schema.
    RegisterTestMigrationModules();
  }

  void SetUp() override {
    // Each test gets a new "firmy.db" in its own temporary folder.
    OpenTestDatabase(FConnection, FFolder.File(QStringLiteral("firmy.db")), true);
  }

  // The first call creates the repository and its schema. Tests that must see the database before
  // CreateSchema never call this.
  TCompanyRepository& Repository() {
    if (!FRepository) {
      FRepository = std::make_unique<TCompanyRepository>(&FConnection);
      FRepository->CreateSchema();
    }
    return *FRepository;
  }

  // Save fills the Id, the normalized fields and the timestamps into the by-value copy, which is
  // returned.
  TCompany Saved(TCompany ACompany) {
    Repository().Save(ACompany);
    return ACompany;
  }

  // A business firm is identified by its NIP. Its full name is the short name plus a company-form
  // suffix.
  static TCompany Business(const QString& AShortName, const QString& ANip) {
    TCompany C;
    InitCompany(C, ckBusiness);
    C.ShortName = AShortName;
    C.Name = AShortName + QStringLiteral(" Sp. z o.o.");
    C.Nip = ANip;
    return C;
  }

  // A revenue-records firm is identified by its e-mail, and its full name equals its short name.
  static TCompany Revenue(const QString& AShortName, const QString& AEmail) {
    TCompany C;
    InitCompany(C, ckRevenueRecords);
    C.ShortName = AShortName;
    C.Name = AShortName;
    C.Email = AEmail;
    return C;
  }

  // Only ECompanyError is turned into text. Any other exception still fails the test, and
  // "(saved)" marks a save that went through.
  QString SaveError(TCompany ACompany) {
    try {
      Repository().Save(ACompany);
    } catch (const ECompanyError& E) {
      return E.Message();
    }
    return QStringLiteral("(saved)");
  }

  // Members are destroyed in reverse order, so the repository, which holds a pointer to
  // FConnection, goes first and the folder with the database file goes last.
  TTestFolder FFolder;
  TDbConnection FConnection;
  std::unique_ptr<TCompanyRepository> FRepository;
};

// The names between AFrom and the next ")" or " FROM " of a statement as sent: the select list, the
// insert's columns.
QStringList ColumnList(const QString& ASql, const QString& AFrom) {
  // For "SELECT id, nazwa FROM firma" with AFrom "SELECT ", the text starts after the prefix.
  // There is no ")", so it ends at " FROM ", giving {"id", "nazwa"}. For an insert's "(a, b)
  // OUTPUT ..." it ends at the ")".
  const qsizetype Start = ASql.indexOf(AFrom) + AFrom.size();
  qsizetype End = ASql.indexOf(QLatin1Char(')'), Start);
  const qsizetype From = ASql.indexOf(QStringLiteral(" FROM "), Start);
  // " FROM " wins when it comes before the first ")", so a parenthesis later in a WHERE clause
  // does not stretch the select list.
  if (End < 0 || (From >= 0 && From < End))
    End = From;
  return ASql.mid(Start, End - Start).split(QStringLiteral(", "));
}

// A row of AColumns with the values of AValues by name; the other columns NULL.
QVariantList RowOf(const QStringList& AColumns, const QVariantMap& AValues) {
  QVariantList Row;
  for (const QString& Column : AColumns)
    Row.append(AValues.value(Column));
  return Row;
}

} // namespace

// A null connection and a provider other than SQL Server or SQLite are both refused while
// constructing.
TEST_F(CompanyRepository, RefusesMissingConnectionAndOtherProviders) {
  try {
    TCompanyRepository Repository(nullptr);
    ADD_FAILURE();
  } catch (const EArgumentNilException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Repozytorium firm wymaga połączenia z bazą danych."));
  }
  TDbConnection Other;
  Other.SetProviderName(QStringLiteral("Oracle"));
  try {
    TCompanyRepository Repository(&Other);
    ADD_FAILURE();
  } catch (const ECompanyError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Firmy są obsługiwane w bazach SQL Server i SQLite (wybrano: Oracle)."));
  }
  // Provider names are matched without regard to case, but "SQL Server Compact" is refused, so a
  // name that merely starts with a supported one is not enough.
  EXPECT_TRUE(TCompanyRepository::IsSupportedProvider(QStringLiteral("sql server")));
  EXPECT_TRUE(TCompanyRepository::IsSupportedProvider(QStringLiteral("SQLITE")));
  EXPECT_FALSE(TCompanyRepository::IsSupportedProvider(QStringLiteral("SQL Server Compact")));
  Other.SetProviderName(QStringLiteral("SQL Server"));
  // A connection that is only given a provider name, never opened, is enough to choose the SQL
  // Server dialect.
  EXPECT_EQ(TCompanyRepository(&Other).Dialect(), cpdSqlServer);
}

TEST_F(CompanyRepository, InsertAndUpdateGiveBackTheStoredRow) {
  TCompany C = Business(QStringLiteral(" Alfa "), QStringLiteral("PL 123-456-32-18"));
  C.Email = QStringLiteral("Biuro@Alfa.PL ");
  C.BirthDate = QDate(1980, 2, 29);
  C.StartDate = QDate(2010, 1, 4);
  C.Regon = QStringLiteral("123-456-785");
  C.ZusShortName = QStringLiteral("ALFA");
  C.Commune = QStringLiteral("Gdańsk");
  // On insert, the short name is trimmed, the "PL" prefix and separators are stripped from the
  // NIP, the e-mail is trimmed and lowercased, and REGON keeps only its digits ("123-456-785"
  // becomes "123456785").
  Repository().Save(C);
  EXPECT_GT(C.Id, 0);
  EXPECT_EQ(C.ShortName, QStringLiteral("Alfa"));
  EXPECT_EQ(C.Nip, QStringLiteral("1234563218"));
  EXPECT_EQ(C.Email, QStringLiteral("biuro@alfa.pl"));
  EXPECT_EQ(C.Regon, QStringLiteral("123456785"));
  EXPECT_EQ(C.BirthDate, QDate(1980, 2, 29));
  EXPECT_EQ(C.StartDate, QDate(2010, 1, 4));
  EXPECT_EQ(C.Commune, QStringLiteral("Gdańsk"));
  EXPECT_TRUE(C.CreatedAt.isValid());
  EXPECT_EQ(C.CreatedAt, C.ModifiedAt);
  EXPECT_TRUE(C.FirstName.isEmpty());

  TCompany Found;
  // The lookup normalizes its argument the same way, so a NIP with spaces finds the row.
  ASSERT_TRUE(Repository().FindByNip(QStringLiteral("123 456 32 18"), Found));
  EXPECT_EQ(Found, C);
  // "PL -" normalizes to nothing, finds nothing, and resets Found to an empty TCompany.
  EXPECT_FALSE(Repository().FindByNip(QStringLiteral("PL -"), Found));
  EXPECT_EQ(Found, TCompany());
  EXPECT_FALSE(Repository().FindById(C.Id + 1, Found));

  TCompany Changed = C;
  // A CreatedAt set by the caller is ignored on update, and the stored creation time comes back.
  Changed.CreatedAt = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
  Changed.Name = QStringLiteral("Alfa Handel");
  Changed.Regon.clear();
  Repository().Save(Changed);
  EXPECT_EQ(Changed.Id, C.Id);
  EXPECT_EQ(Changed.Name, QStringLiteral("Alfa Handel"));
  EXPECT_TRUE(Changed.Regon.isEmpty());
  EXPECT_EQ(Changed.CreatedAt, C.CreatedAt);
  EXPECT_GE(Changed.ModifiedAt, C.ModifiedAt);

  Saved(Revenue(QStringLiteral("Jan"), QStringLiteral("jan@example.pl")));
  Saved(Business(QStringLiteral("Beta"), QStringLiteral("9999999999")));
  // Three firms, but GetNips lists only the two business NIPs, since the revenue firm has none.
  EXPECT_EQ(Repository().CompanyCount(), 3);
  EXPECT_EQ(Repository().GetNips(), (QStringList{QStringLiteral("1234563218"), QStringLiteral("9999999999")}));
}

TEST_F(CompanyRepository, Refusals) {
  const TCompany Alfa = Saved(Business(QStringLiteral("Alfa"), QStringLiteral("1234563218")));
  const TCompany Jan = Saved(Revenue(QStringLiteral("Jan"), QStringLiteral("jan@example.pl")));
  TCompany Renamed = Jan;
  Renamed.Kind = ckBusiness;
  Renamed.Nip = QStringLiteral("9999999999");
  TCompany Gone = Alfa;
  Gone.Id = 999;
  TCompany Invalid = Alfa;
  Invalid.ShortName.clear();

  struct TCase {
    const char* Name;
    TCompany Company;
    QString Message;
  };
  // NIP uniqueness holds across kinds, and the message quotes the NIP as typed. E-mail uniqueness
  // among revenue records ignores case and spaces. Kind cannot change. A missing id and a failed
  // field check are refused. A business may reuse a revenue firm's e-mail, so only Gamma is saved
  // and the count becomes 3.
  const std::vector<TCase> Cases = {
      {"same NIP, other kind", [&] { TCompany C = Revenue("Kowalski", "k@example.pl"); C.Nip = "123-456-32-18"; return C; }(),
       QStringLiteral("Firma z NIP 123-456-32-18 już istnieje (Alfa).")},
      {"e-mail in other case", Revenue("Jan 2", " JAN@Example.pl"),
       QStringLiteral("Ewidencja przychodów dla adresu jan@example.pl już istnieje (Jan).")},
      {"kind change", Renamed, QStringLiteral("Nie można zmienić rodzaju firmy Jan (Ewidencja przychodów (bez rozliczeń z US)).")},
      {"missing firm", Gone, QStringLiteral("Firma o identyfikatorze 999 nie istnieje - mogła zostać usunięta.")},
      {"validation", Invalid, QStringLiteral("Podaj skróconą nazwę firmy - pokazywana na liście firm.")},
      {"business may share a revenue e-mail",
       [&] { TCompany C = Business("Gamma", "9999999999"); C.Email = "jan@example.pl"; return C; }(), "(saved)"},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(SaveError(Case.Company), Case.Message) << Case.Name;
  EXPECT_EQ(Repository().CompanyCount(), 3);

  // The row vanishes between the read and the write: the update touches nothing.
  FConnection.ExecSQL(QStringLiteral("CREATE TRIGGER tr_skip BEFORE UPDATE ON firma BEGIN SELECT RAISE(IGNORE); END"));
  TCompany Stale = Alfa;
  Stale.Name = QStringLiteral("Nowa nazwa");
  EXPECT_EQ(SaveError(Stale), QStringLiteral("Firma o identyfikatorze %1 nie istnieje - mogła zostać usunięta.").arg(Alfa.Id));
}

TEST_F(CompanyRepository, DeleteRefusedWhileRowsReferToTheFirm) {
  const TCompany Alfa = Saved(Business(QStringLiteral("Alfa"), QStringLiteral("1234563218")));
  const TCompany Beta = Saved(Business(QStringLiteral("Beta"), QStringLiteral("9999999999")));
  // A table with a foreign key to firma, which should block deleting Alfa.
  FConnection.ExecSQL(QStringLiteral("CREATE TABLE ustawienie_podatkowe (id INTEGER PRIMARY KEY, id_firma INTEGER NOT NULL "
                                     "CONSTRAINT fk_ustawienie_firma REFERENCES firma (id))"));
  FConnection.ExecSQL(QStringLiteral("INSERT INTO ustawienie_podatkowe (id_firma) VALUES (%1)").arg(Alfa.Id));

  const QString Prefix = QStringLiteral("Nie można usunąć firmy, która ma dane w programie (np. ustawienia podatkowe). ");
  try {
    Repository().Delete(Alfa.Id);
    ADD_FAILURE();
  } catch (const ECompanyError& E) {
    // The refusal has a fixed explanation followed by the database's own error text.
    EXPECT_TRUE(E.Message().startsWith(Prefix)) << E.what();
    EXPECT_GT(E.Message().size(), Prefix.size()) << "the database's own message follows";
  }
  TCompany Found;
  EXPECT_TRUE(Repository().FindById(Alfa.Id, Found));

  Repository().Delete(Beta.Id);
  EXPECT_FALSE(Repository().FindById(Beta.Id, Found));
  try {
    Repository().Delete(Beta.Id);
    ADD_FAILURE();
  } catch (const ECompanyError& E) {
    // Deleting an id that no longer exists gives the short message, without the "might have been
    // deleted" ending that Save uses.
    EXPECT_EQ(E.Message(), QStringLiteral("Firma o identyfikatorze %1 nie istnieje.").arg(Beta.Id));
  }
}

TEST_F(CompanyRepository, ListInPolishOrderThenById) {
  const QStringList Names = {QStringLiteral("Mazury"), QStringLiteral("Łódź Serwis"), QStringLiteral("Lublin Handel"),
                             QStringLiteral("ŁÓDŹ SERWIS"), QStringLiteral("Zakład"), QStringLiteral("łódka")};
  QList<int> Ids;
  // Distinct NIPs, so no save is refused for a duplicate.
  const QStringList Nips = {"1234563218", "9999999999", "5260250274", "1111111111", "7251801126", "6762464497"};
  for (int I = 0; I < Names.size(); ++I)
    Ids.append(Saved(Business(Names.at(I), Nips.at(I))).Id);
  QStringList Listed;
  QList<int> ListedIds;
  for (const TCompany& C : Repository().GetCompanies()) {
    Listed.append(C.ShortName);
    ListedIds.append(C.Id);
  }
  // Polish order puts L before Ł, and "łódka" before "Łódź" by the letter after "łód". "Łódź
  // Serwis" and "ŁÓDŹ SERWIS" compare equal.
  EXPECT_EQ(Listed, (QStringList{QStringLiteral("Lublin Handel"), QStringLiteral("łódka"), QStringLiteral("Łódź Serwis"),
                                 QStringLiteral("ŁÓDŹ SERWIS"), QStringLiteral("Mazury"), QStringLiteral("Zakład")}));
  // The two equal names are ordered by id, and the one inserted first has the lower id.
  EXPECT_LT(ListedIds.at(2), ListedIds.at(3));
}

TEST_F(CompanyRepository, DatabaseWithStepOneOnlyIsBroughtUpToDate) {
  // A database that an older program left at step 1 of "Firmy", holding one firm.
  FConnection.ExecSQL(VersionTableSql(FConnection));
  // The step-1 table exactly as the step-1 statements leave it, without any of the later columns.
  FConnection.ExecSQL(QStringLiteral(
      "CREATE TABLE firma (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, rodzaj SMALLINT DEFAULT 1 NOT NULL, "
      "nazwa_skrocona VARCHAR(100) NOT NULL, nazwa VARCHAR(512) NOT NULL, nip VARCHAR(10), email VARCHAR(255), "
      "imie VARCHAR(100), nazwisko VARCHAR(100), data_urodzenia TIMESTAMP, telefon VARCHAR(16), "
      "adres_linia1 VARCHAR(512), adres_linia2 VARCHAR(512), data_utworzenia TIMESTAMP, data_modyfikacji TIMESTAMP, "
      "CONSTRAINT ck_firma_rodzaj CHECK (rodzaj BETWEEN 1 AND 2), CONSTRAINT ck_firma_identyfikator CHECK "
      "((rodzaj = 1 AND nip IS NOT NULL) OR (rodzaj = 2 AND email IS NOT NULL)))"));
  FConnection.ExecSQL(QStringLiteral("INSERT INTO wersja_bazy (modul, wersja, opis, data_wykonania) "
                                     "VALUES ('Firmy', 1, 'Tabela firm', '2020-01-01 00:00:00.000')"));
  FConnection.ExecSQL(QStringLiteral("INSERT INTO firma (rodzaj, nazwa_skrocona, nazwa, nip) "
                                     "VALUES (1, 'Stara', 'Stara firma', '1234563218')"));

  // A separate repository, so the fixture's CreateSchema does not run before the old layout is
  // built.
  TCompanyRepository Companies(&FConnection);
  // The table already exists, so SchemaExists is true before any upgrade.
  EXPECT_TRUE(Companies.SchemaExists());
  // Applies only steps 2 to 7, keeping the existing row, whose new columns are empty.
  Companies.CreateSchema();
  const TCompanies All = Companies.GetCompanies();
  ASSERT_EQ(All.size(), 1);
  EXPECT_EQ(All.at(0).ShortName, QStringLiteral("Stara"));
  EXPECT_TRUE(All.at(0).ZusShortName.isEmpty());

  TDbQuery Steps(FConnection, QStringLiteral("SELECT wersja, opis FROM wersja_bazy WHERE modul = 'Firmy' ORDER BY wersja"));
  QStringList Applied;
  for (Steps.Open(); !Steps.Eof(); Steps.Next())
    Applied.append(QStringLiteral("%1 %2").arg(Steps.FieldInteger(0)).arg(Steps.FieldText(1)));
  EXPECT_EQ(Applied, (QStringList{QStringLiteral("1 Tabela firm"), QStringLiteral("2 REGON firmy"),
                                  QStringLiteral("3 Data rozpoczęcia działalności firmy"),
                                  QStringLiteral("4 Numer rejestrowy BDO firmy"),
                                  QStringLiteral("5 Adres do korespondencji firmy"),
                                  QStringLiteral("6 Województwo, powiat i gmina firmy"),
                                  QStringLiteral("7 Nazwa skrócona płatnika w ZUS")}));

  TCompany Old = All.at(0);
  Old.ZusShortName = QStringLiteral("STARA");
  Old.CorrAddressLine1 = QStringLiteral("ul. Długa 1");
  // Saving works on the upgraded table, including columns added by the later steps.
  Companies.Save(Old);
  EXPECT_EQ(Old.ZusShortName, QStringLiteral("STARA"));
  EXPECT_EQ(Old.CorrAddressLine1, QStringLiteral("ul. Długa 1"));
}

TEST_F(CompanyRepository, FreshSchemaHasTheTableAndItsGuards) {
  TCompanyRepository Companies(&FConnection);
  EXPECT_FALSE(Companies.SchemaExists());
  Companies.CreateSchema();
  EXPECT_TRUE(Companies.SchemaExists());
  // The unique index is the last guard behind the repository's own check.
  FConnection.ExecSQL(QStringLiteral("INSERT INTO firma (rodzaj, nazwa_skrocona, nazwa, nip) VALUES (1, 'A', 'A', '1234563218')"));
  EXPECT_THROW(FConnection.ExecSQL(QStringLiteral(
                   "INSERT INTO firma (rodzaj, nazwa_skrocona, nazwa, nip) VALUES (1, 'B', 'B', '1234563218')")),
               EDatabaseError);
  // The check constraint rejects a revenue record (rodzaj 2) without an e-mail.
  EXPECT_THROW(FConnection.ExecSQL(QStringLiteral("INSERT INTO firma (rodzaj, nazwa_skrocona, nazwa) VALUES (2, 'C', 'C')")),
               EDatabaseError);
}

// On SQL Server: module "Firmy" as the server receives it, and a save's INSERT with OUTPUT INSERTED.id
// and its bound values, the stored row read back from SQL Server's column types.
TEST_F(CompanyRepository, SqlServerSchemaAndSavesAsSent) {
  TScriptedSqlServer Sql;
  TCompanyRepository Companies(&Sql.Connection());
  Companies.CreateSchema();
  const std::vector<TScriptedStatement> Schema = Sql.Statements();
  ASSERT_FALSE(Schema.empty());
  // The version table is created before any step of "Firmy".
  EXPECT_TRUE(Schema[0].Sql.startsWith(QStringLiteral("CREATE TABLE wersja_bazy (")));
  // SQL Server gets IDENTITY, NVARCHAR and DATETIME2 where SQLite gets AUTOINCREMENT, VARCHAR and
  // TIMESTAMP.
  EXPECT_EQ(Sql.Matching(QStringLiteral("CREATE TABLE firma")).at(0).Sql, QStringLiteral(
                "CREATE TABLE firma (id INT IDENTITY(1,1) NOT NULL PRIMARY KEY, rodzaj SMALLINT DEFAULT 1 NOT NULL, "
                "nazwa_skrocona NVARCHAR(100) NOT NULL, nazwa NVARCHAR(512) NOT NULL, nip NVARCHAR(10), email NVARCHAR(255), "
                "imie NVARCHAR(100), nazwisko NVARCHAR(100), data_urodzenia DATETIME2, telefon NVARCHAR(16), "
                "adres_linia1 NVARCHAR(512), adres_linia2 NVARCHAR(512), data_utworzenia DATETIME2, data_modyfikacji DATETIME2, "
                "CONSTRAINT ck_firma_rodzaj CHECK (rodzaj BETWEEN 1 AND 2), CONSTRAINT ck_firma_identyfikator CHECK "
                "((rodzaj = 1 AND nip IS NOT NULL) OR (rodzaj = 2 AND email IS NOT NULL)))"));
  QStringList Indexes;
  for (const TScriptedStatement& S : Sql.Matching(QStringLiteral("CREATE UNIQUE INDEX")))
    Indexes.append(S.Sql);
  // Both unique indexes are filtered, so many firms may lack a NIP, and e-mail is unique only
  // among revenue records.
  EXPECT_EQ(Indexes, (QStringList{QStringLiteral("CREATE UNIQUE INDEX uq_firma_nip ON firma (nip) WHERE nip IS NOT NULL"),
                                  QStringLiteral("CREATE UNIQUE INDEX uq_firma_email ON firma (email) WHERE rodzaj = 2")}));
  QStringList Added;
  for (const TScriptedStatement& S : Sql.Matching(QStringLiteral("ALTER TABLE firma")))
    Added.append(S.Sql);
  EXPECT_EQ(Added, (QStringList{QStringLiteral("ALTER TABLE firma ADD regon NVARCHAR(14)"),
                                QStringLiteral("ALTER TABLE firma ADD data_rozpoczecia DATETIME2"),
                                QStringLiteral("ALTER TABLE firma ADD bdo NVARCHAR(9)"),
                                QStringLiteral("ALTER TABLE firma ADD koresp_adres_linia1 NVARCHAR(512)"),
                                QStringLiteral("ALTER TABLE firma ADD koresp_adres_linia2 NVARCHAR(512)"),
                                QStringLiteral("ALTER TABLE firma ADD wojewodztwo NVARCHAR(36)"),
                                QStringLiteral("ALTER TABLE firma ADD powiat NVARCHAR(36)"),
                                QStringLiteral("ALTER TABLE firma ADD gmina NVARCHAR(36)"),
                                QStringLiteral("ALTER TABLE firma ADD nazwa_skrocona_zus NVARCHAR(31)")}));
  QStringList Steps;
  for (const TScriptedStatement& S : Sql.Matching(QStringLiteral("INSERT INTO wersja_bazy"))) {
    // Keeps the module, version and description, and cuts off the timestamp parameter, which
    // differs on each run.
    Steps.append(S.ParamsText().section(QStringLiteral(", {ts"), 0, 0));
    EXPECT_TRUE(S.InTransaction) << S.ParamsText().toStdString();
  }
  EXPECT_EQ(Steps, (QStringList{QStringLiteral("'Firmy', 1, 'Tabela firm'"), QStringLiteral("'Firmy', 2, 'REGON firmy'"),
                                QStringLiteral("'Firmy', 3, 'Data rozpoczęcia działalności firmy'"),
                                QStringLiteral("'Firmy', 4, 'Numer rejestrowy BDO firmy'"),
                                QStringLiteral("'Firmy', 5, 'Adres do korespondencji firmy'"),
                                QStringLiteral("'Firmy', 6, 'Województwo, powiat i gmina firmy'"),
                                QStringLiteral("'Firmy', 7, 'Nazwa skrócona płatnika w ZUS'")}));
  for (const TScriptedStatement& S : Schema) {
    if (S.Sql.startsWith(QStringLiteral("ALTER")) || S.Sql.startsWith(QStringLiteral("CREATE TABLE firma"))) {
      EXPECT_TRUE(S.InTransaction) << S.Sql.toStdString();
    }
  }
  // Seven steps, seven transactions, all committed: one transaction per step.
  EXPECT_EQ(Sql.Begun(), 7);
  EXPECT_EQ(Sql.Committed(), 7);

  // The server holds Beta and gives back what the insert stored, under the id it made.
  Sql.ForgetRecord();
  QVariantMap Beta;
  Beta[QStringLiteral("id")] = 5;
  Beta[QStringLiteral("rodzaj")] = 1;
  Beta[QStringLiteral("nazwa_skrocona")] = QStringLiteral("Beta");
  Beta[QStringLiteral("nazwa")] = QStringLiteral("Beta Sp. z o.o.");
  Beta[QStringLiteral("nip")] = QStringLiteral("9999999999");
  Beta[QStringLiteral("data_utworzenia")] = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 100));
  // Answers the unfiltered read of all firms with Beta, in whatever columns the SELECT asked for.
  // The "$" keeps it from also matching the read by id.
  Sql.On(QRegularExpression(QStringLiteral(" FROM firma$"))).Reply([&](const TScriptedStatement& S) {
    const QStringList Columns = ColumnList(S.Sql, QStringLiteral("SELECT "));
    return TScriptedResult::Table(Columns, {RowOf(Columns, Beta)});
  });
  // Answers the read-back of id 41 with a row rebuilt from the columns and bound values of the
  // first recorded INSERT, plus id 41. Any other id, or a read before an insert, gets an empty
  // result.
  Sql.On(QStringLiteral(" FROM firma WHERE id = ?")).Reply([&](const TScriptedStatement& S) {
    const std::vector<TScriptedStatement> Inserts = Sql.Matching(QStringLiteral("INSERT INTO firma"));
    const QStringList Columns = ColumnList(S.Sql, QStringLiteral("SELECT "));
    if (Inserts.empty() || S.ParamsText() != QStringLiteral("41"))
      return TScriptedResult::Table(Columns, {});
    const QStringList Written = ColumnList(Inserts.front().Sql, QStringLiteral("INSERT INTO firma ("));
    const QVariantList Values = Inserts.front().Values();
    QVariantMap Stored;
    for (qsizetype I = 0; I < Written.size(); ++I)
      Stored[Written.at(I)] = Values.value(I);
    Stored[QStringLiteral("id")] = 41;
    return TScriptedResult::Table(Columns, {RowOf(Columns, Stored)});
  });
  // The INSERT is answered with 41 as its row, matching the OUTPUT INSERTED.id clause.
  Sql.Expect(QStringLiteral("INSERT INTO firma")).NewId(41);

  TCompany C = Business(QStringLiteral("Alfa"), QStringLiteral("PL 123-456-32-18"));
  C.Email = QStringLiteral("Biuro@Alfa.PL ");
  C.BirthDate = QDate(1980, 2, 29);
  C.Regon = QStringLiteral("123-456-785");
  C.Commune = QStringLiteral("Gdańsk");
  Companies.Save(C);
  EXPECT_EQ(C.Id, 41);
  EXPECT_EQ(C.Nip, QStringLiteral("1234563218"));
  EXPECT_EQ(C.Email, QStringLiteral("biuro@alfa.pl"));
  EXPECT_EQ(C.BirthDate, QDate(1980, 2, 29));
  EXPECT_EQ(C.Commune, QStringLiteral("Gdańsk"));
  EXPECT_TRUE(C.CreatedAt.isValid());
  EXPECT_EQ(C.CreatedAt, C.ModifiedAt);

  const TScriptedStatement Insert = Sql.Matching(QStringLiteral("INSERT INTO firma")).at(0);
  // 22 columns take 22 placeholders.
  EXPECT_EQ(Insert.Sql, QStringLiteral("INSERT INTO firma (rodzaj, nazwa_skrocona, nazwa, nip, email, imie, nazwisko, data_urodzenia, "
                                       "telefon, adres_linia1, adres_linia2, data_utworzenia, data_modyfikacji, regon, "
                                       "data_rozpoczecia, bdo, koresp_adres_linia1, koresp_adres_linia2, wojewodztwo, powiat, gmina, "
                                       "nazwa_skrocona_zus) OUTPUT INSERTED.id VALUES (") +
                            QStringList(22, QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')'));
  // CreatedAt and ModifiedAt are bound as one and the same timestamp literal.
  const QString Now = QStringLiteral("{ts '") + DbDateTimeText(C.CreatedAt) + QStringLiteral("'}");
  EXPECT_EQ(Insert.ParamsText(), QStringLiteral("1, 'Alfa', 'Alfa Sp. z o.o.', '1234563218', 'biuro@alfa.pl', NULL, NULL, "
                                                "{ts '1980-02-29 00:00:00.000'}, NULL, NULL, NULL, ") +
                                     Now + QStringLiteral(", ") + Now +
                                     QStringLiteral(", '123456785', NULL, NULL, NULL, NULL, NULL, NULL, 'Gdańsk', NULL"));
  EXPECT_TRUE(Insert.WantRows) << "the new id comes back as the INSERT's row";
  // The insert runs outside a transaction.
  EXPECT_FALSE(Insert.InTransaction);
  // A save sends three statements: the read of every firm for the uniqueness checks, the INSERT,
  // and the read-back by id.
  ASSERT_EQ(Sql.Trace().size(), 3);
  EXPECT_TRUE(Sql.Trace().at(0).endsWith(QStringLiteral(" FROM firma"))) << "the uniqueness check reads every firm first";
  EXPECT_TRUE(Sql.Trace().at(2).endsWith(QStringLiteral(" FROM firma WHERE id = ?")));

  auto SaveError = [&](TCompany ACompany) {
    try {
      Companies.Save(ACompany);
    } catch (const ECompanyError& E) {
      return E.Message();
    }
    return QStringLiteral("(saved)");
  };
  // Beta's NIP, read from the server's row, refuses a second firm with it
  EXPECT_EQ(SaveError(Business(QStringLiteral("Gamma"), QStringLiteral("999-999-99-99"))),
            QStringLiteral("Firma z NIP 999-999-99-99 już istnieje (Beta)."));
  // The refusal comes before any second INSERT is sent.
  EXPECT_EQ(Sql.Matching(QStringLiteral("INSERT INTO firma")).size(), 1u);

  // the UPDATE touches no row (0 affected): the firm is gone
  TCompany Changed = C;
  Changed.Name = QStringLiteral("Alfa Handel");
  EXPECT_EQ(SaveError(Changed), QStringLiteral("Firma o identyfikatorze 41 nie istnieje - mogła zostać usunięta."));
  const std::vector<TScriptedStatement> Updates = Sql.Matching(QStringLiteral("UPDATE firma"));
  ASSERT_EQ(Updates.size(), 1u);
  EXPECT_TRUE(Updates[0].Sql.startsWith(QStringLiteral("UPDATE firma SET rodzaj = ?, nazwa_skrocona = ?, nazwa = ?, ")));
  EXPECT_TRUE(Updates[0].Sql.endsWith(QStringLiteral(", nazwa_skrocona_zus = ? WHERE id = ?")));
  EXPECT_FALSE(Updates[0].Sql.contains(QStringLiteral("data_utworzenia"))) << "the creation time is never rewritten";
  // 22 values: the 22 insert columns minus data_utworzenia leave 21 set columns, plus the id in
  // the WHERE.
  EXPECT_EQ(Updates[0].Params.size(), 22u);
  EXPECT_TRUE(Updates[0].ParamsText().startsWith(QStringLiteral("1, 'Alfa', 'Alfa Handel', '1234563218', ")));
  EXPECT_TRUE(Updates[0].ParamsText().endsWith(QStringLiteral(", 'Gdańsk', NULL, 41")));
}

// Every statement of module "Firmy" on both dialects, one "dialect|step|statement" per line of the fixture.
TEST(CompanySchemaText, EveryStatementOfBothDialects) {
  // The fixture holds one "dialect|step|statement" per line, compared in order.
  QFile Fixture(QStringLiteral(VARENTA_FIRMS_TEST_DIR "/company_schema.txt"));
  ASSERT_TRUE(Fixture.open(QIODevice::ReadOnly));
  const QStringList Expected = QString::fromUtf8(Fixture.readAll()).split(u'\n', Qt::SkipEmptyParts);
  QStringList Actual;
  for (const auto& [Dialect, Provider] : {std::pair{"sqlserver", "SQL Server"}, std::pair{"sqlite", "SQLite"}}) {
    TDbConnection Connection;
    Connection.SetProviderName(QLatin1String(Provider));
    // Versions run up to 8, so any statements produced for a version past the seven steps would
    // also have to be in the fixture.
    for (int Version = 1; Version <= 8; ++Version)
      for (const QString& Statement : CompanySchemaStatements(Connection, Version))
        Actual << QStringLiteral("%1|%2|").arg(QLatin1String(Dialect)).arg(Version) + Statement;
  }
  // Checking the count first stops the test before comparing lines that would be out of step.
  ASSERT_EQ(Actual.size(), Expected.size());
  for (qsizetype I = 0; I < Actual.size(); ++I)
    EXPECT_EQ(Actual[I].toStdString(), Expected[I].toStdString());
}
