/*
 * Tests the XSD schema table created by the schema module's migration, and the repository that
 * reads it. A free test checks the SQL Server statements of both migration steps and which
 * providers are accepted. The fixture tests run on a fresh SQLite database migrated in SetUp and
 * filled through Insert. They check the column order, the table's constraints, reading a file by
 * name, filtered listing, and gathering a main schema together with the files it imports.
 */
#include "jpk/uXmlSchemaRepository.h"

#include "db/uDbMigrations.h"
#include "tests/support/uTestDatabase.h"
#include "tests/support/uTestFolders.h"
#include "uXmlSchemaTestSupport.h"

namespace {

class TXmlSchemaRepositoryTest : public ::testing::Test {
protected:
  // Each test gets its own database file in FFolder. If the migration assertion fails, the test
  // body never runs against an unmigrated table.
  void SetUp() override {
    FDb = OpenTestDatabase(FFolder.File(QStringLiteral("schematy.db")), true);
    RegisterXmlSchemaMigrationSteps(FMigrator);
    QString error;
    ASSERT_TRUE(FMigrator.MigrateModule(*FDb, XmlSchemaModuleName, error)) << error.toStdString();
  }

  // Inserts a row; dates as "YYYY-MM-DD" texts or NULL.
  void Insert(const QString& AName, const QString& AHash, const QString& AContent, const QVariant& AFrom = {},
              const QVariant& ATo = {}, int ASource = 2) {
    TDbQuery query(*FDb, QStringLiteral("INSERT INTO schemat_xml (nazwa_pliku, struktura, kod, tresc, skrot, "
                                        "obowiazuje_od, obowiazuje_do, zrodlo, data_dodania, okres_zmiana) VALUES "
                                        "(:n, :s, :k, :t, :h, :od, :do, :z, :dd, :oz)"));
    query.SetTextParam(QStringLiteral("n"), AName);
    // Only names starting with 'M' get a structure and a code, so the "M.xsd" rows look like a
    // JPK_MAG schema; other rows get an empty QString for both.
    query.SetTextParam(QStringLiteral("s"), AName.startsWith(u'M') ? QStringLiteral("JPK_MAG") : QString());
    query.SetTextParam(QStringLiteral("k"), AName.startsWith(u'M') ? QStringLiteral("JPK_MAG (9)") : QString());
    query.SetTextParam(QStringLiteral("t"), AContent);
    query.SetTextParam(QStringLiteral("h"), AHash);
    // A valid date is stored as a QDateTime at midnight. The default invalid QVariant binds NULL,
    // which the period check lets through.
    query.SetValueParam(QStringLiteral("od"), AFrom.isValid() ? QVariant(QDateTime(AFrom.toDate(), QTime(0, 0))) : QVariant());
    query.SetValueParam(QStringLiteral("do"), ATo.isValid() ? QVariant(QDateTime(ATo.toDate(), QTime(0, 0))) : QVariant());
    query.SetParam(QStringLiteral("z"), ASource);
    // The added time and the period-change day are the same for every row, so reads can compare
    // them exactly.
    query.SetDateTimeParam(QStringLiteral("dd"), QDateTime(QDate(2026, 11, 2), QTime(14, 5, 6)));
    query.SetDateTimeParam(QStringLiteral("oz"), QDateTime(QDate(2026, 10, 27), QTime(0, 0)));
    query.ExecSQL();
  }

  TTestFolder FFolder;
  std::unique_ptr<TDbConnection> FDb;
  TDbMigrator FMigrator;
};

} // namespace

// Step 1 creates the table with its unique (name, hash) pair, the source range 1..2, the period
// check, and an index on the structure. Step 2 only adds the period-change column.
TEST(TXmlSchemaStatementsTest, SqlServerStatementsOfBothSteps) {
  TDbConnection sqlServer;
  sqlServer.SetProviderName(QStringLiteral("SQL Server"));
  EXPECT_EQ(XmlSchemaStatements(sqlServer, 1).join(u'\n').toStdString(),
            QStringList({QStringLiteral(
                             "CREATE TABLE schemat_xml (id INT IDENTITY(1,1) NOT NULL PRIMARY KEY, nazwa_pliku NVARCHAR(100) NOT NULL, "
                             "struktura NVARCHAR(50), kod NVARCHAR(100), przestrzen_nazw NVARCHAR(256), tresc NVARCHAR(MAX) "
                             "NOT NULL, skrot NVARCHAR(44) NOT NULL, obowiazuje_od DATETIME2, obowiazuje_do DATETIME2, "
                             "zrodlo SMALLINT NOT NULL, data_dodania DATETIME2 NOT NULL, "
                             "CONSTRAINT uq_schemat_xml_plik_skrot UNIQUE (nazwa_pliku, skrot), "
                             "CONSTRAINT ck_schemat_xml_zrodlo CHECK (zrodlo BETWEEN 1 AND 2), "
                             "CONSTRAINT ck_schemat_xml_okres CHECK (obowiazuje_od IS NULL OR obowiazuje_do IS NULL OR "
                             "obowiazuje_do >= obowiazuje_od))"),
                         QStringLiteral("CREATE INDEX ix_schemat_xml_struktura ON schemat_xml (struktura)")})
                .join(u'\n')
                .toStdString());
  EXPECT_EQ(XmlSchemaStatements(sqlServer, 2).join(u'\n').toStdString(),
            "ALTER TABLE schemat_xml ADD okres_zmiana DATETIME2");
  EXPECT_EQ(XmlSchemaStepDescription(1), QString::fromUtf8("Schematy XSD dokumentów elektronicznych (JPK, FA, bramka JPK)"));
  EXPECT_EQ(XmlSchemaStepDescription(2), QString::fromUtf8("Schematy XSD - dzień ustalenia okresu (rejestr wersji wzorów)"));

  // Compact is picked through the provider's specific option while the name stays "SQL Server",
  // and step 1 then throws instead of returning statements.
  TDbConnection compact;
  compact.SetProviderName(QStringLiteral("SQL Server"));
  compact.SetSpecificOptions({QStringLiteral("SQL Server.Provider=prCompact")});
  EXPECT_EQ(MessageOf<EXmlSchemaError>([&] { XmlSchemaStatements(compact, 1); }),
            QString::fromUtf8("Schematy XSD są obsługiwane w bazach SQL Server i SQLite (wybrano: SQL Server Compact)."));
  // The check accepts the lowercase "sqlite" and rejects any provider other than SQL Server and
  // SQLite.
  EXPECT_TRUE(TXmlSchemaRepository::IsSupportedProvider(QStringLiteral("sqlite")));
  EXPECT_FALSE(TXmlSchemaRepository::IsSupportedProvider(QStringLiteral("PostgreSQL")));
}

TEST_F(TXmlSchemaRepositoryTest, FreshSQLiteHasTheTwelveColumnsInOrder) {
  QStringList columns;
  // table_info lists columns in table order, so okres_zmiana, which step 2 adds with ALTER TABLE,
  // comes last.
  TDbQuery query(*FDb, QStringLiteral("PRAGMA table_info(schemat_xml)"));
  for (query.Open(); !query.Eof(); query.Next()) columns.append(query.FieldText(QStringLiteral("name")));
  EXPECT_EQ(columns, QStringList({"id", "nazwa_pliku", "struktura", "kod", "przestrzen_nazw", "tresc", "skrot",
                                  "obowiazuje_od", "obowiazuje_do", "zrodlo", "data_dodania", "okres_zmiana"}));
}

TEST_F(TXmlSchemaRepositoryTest, ConstraintsRefuseDuplicatesReversedPeriodsAndUnknownSources) {
  // The first three rows share a name but differ in hash. A period with only one end, or with both
  // ends in order, passes the check.
  Insert(QStringLiteral("A.xsd"), QStringLiteral("h1"), QStringLiteral("<a/>"), QDate(2026, 1, 1), QDate(2026, 12, 31));
  Insert(QStringLiteral("A.xsd"), QStringLiteral("h2"), QStringLiteral("<a/>"), QVariant(), QDate(2026, 12, 31));
  Insert(QStringLiteral("A.xsd"), QStringLiteral("h3"), QStringLiteral("<a/>"), QDate(2026, 1, 1));
  // This row repeats the first row's name and hash, so the unique pair refuses it even though the
  // content differs.
  EXPECT_ANY_THROW(Insert(QStringLiteral("A.xsd"), QStringLiteral("h1"), QStringLiteral("<b/>")));
  // An end one day before the start breaks the period check, and source 3 lies outside 1..2.
  EXPECT_ANY_THROW(Insert(QStringLiteral("B.xsd"), QStringLiteral("h4"), QStringLiteral("<b/>"), QDate(2026, 2, 1),
                          QDate(2026, 1, 31)));
  EXPECT_ANY_THROW(Insert(QStringLiteral("C.xsd"), QStringLiteral("h5"), QStringLiteral("<c/>"), {}, {}, 3));
}

TEST_F(TXmlSchemaRepositoryTest, ReadsTheNewestRowOfAFileName) {
  Insert(QStringLiteral("M.xsd"), QStringLiteral("old"), QStringLiteral("<stary/>"));
  // The second insert gets id 2, and that is the row returned. Its ValidTo is an empty QDate
  // because its end was NULL.
  Insert(QStringLiteral("M.xsd"), QStringLiteral("new"), QStringLiteral("<nowy/>"), QDate(2027, 1, 1));
  TXmlSchemaFile file;
  ASSERT_TRUE(TXmlSchemaRepository(*FDb).FindByFileName(QStringLiteral("M.xsd"), file));
  EXPECT_EQ(file.Id, 2);
  EXPECT_EQ(file.Sha256, QStringLiteral("new"));
  EXPECT_EQ(file.Content, QStringLiteral("<nowy/>"));
  EXPECT_EQ(file.Structure, QStringLiteral("JPK_MAG"));
  EXPECT_EQ(file.ValidFrom, QDate(2027, 1, 1));
  EXPECT_EQ(file.ValidTo, QDate());
  // PeriodChanged comes back as a date from the midnight value Insert stored, and source 2 reads
  // as xssServer.
  EXPECT_EQ(file.PeriodChanged, QDate(2026, 10, 27));
  EXPECT_EQ(file.AddedAt, QDateTime(QDate(2026, 11, 2), QTime(14, 5, 6)));
  EXPECT_EQ(file.Source, xssServer);
  // A failed lookup clears the output instead of leaving the previous row in it.
  EXPECT_FALSE(TXmlSchemaRepository(*FDb).FindByFileName(QStringLiteral("X.xsd"), file));
  EXPECT_TRUE(file.FileName.isEmpty());

  // Only the id 2 row has a start on or after the bound :od, so it is the single match. The false
  // flag leaves Content empty.
  const TXmlSchemaFiles listed = TXmlSchemaRepository(*FDb).List(
      QStringLiteral("obowiazuje_od >= :od OR :pominiety = 1"), {QStringLiteral("od"), QStringLiteral("brak")},
      {QVariant(QDate(2026, 6, 1)), QVariant(5)}, false);
  // ":pominiety" stays unbound (NULL), the name the statement lacks is skipped.
  ASSERT_EQ(listed.size(), 1);
  EXPECT_TRUE(listed[0].Content.isEmpty());
}

TEST_F(TXmlSchemaRepositoryTest, AStoredSourceOutsideTheRangeIsAnError) {
  FDb->ExecSQL(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
  Insert(QStringLiteral("Z.xsd"), QStringLiteral("h"), QStringLiteral("<z/>"), {}, {}, 3);
  TXmlSchemaFile file;
  EXPECT_EQ(MessageOf<EArgumentOutOfRangeException>(
                [&] { TXmlSchemaRepository(*FDb).FindByFileName(QStringLiteral("Z.xsd"), file); }),
            QString::fromUtf8("Nieznane źródło schematu XSD: 3."));
}

TEST_F(TXmlSchemaRepositoryTest, SchemaSetReadsTheReferencedFilesFromTheTable) {
  Insert(QStringLiteral("Lib.xsd"), QStringLiteral("l"), QStringLiteral("<x:schema><x:import schemaLocation=\"Kody.xsd\"/></x:schema>"));
  Insert(QStringLiteral("Kody.xsd"), QStringLiteral("k"), QStringLiteral("<x:schema/>"));
  TXmlSchemaFile main;
  main.FileName = QStringLiteral("Main.xsd");
  main.Code = QStringLiteral("JPK_MAG (9)");
  // Lib.xsd is referenced by a full address but is still found by its last path segment. Kody.xsd
  // is referenced twice, here and from Lib.xsd, yet appears once, so the set is the main file,
  // then Lib, then Kody.
  main.Content = QStringLiteral("<x:import schemaLocation=\"http://a/Lib.xsd\"/><x:import schemaLocation=\"Kody.xsd\"/>");
  const TXmlSchemaFiles set = TXmlSchemaRepository(*FDb).SchemaSet(main);
  ASSERT_EQ(set.size(), 3);
  EXPECT_EQ(set[1].FileName, QStringLiteral("Lib.xsd"));
  EXPECT_EQ(set[2].FileName, QStringLiteral("Kody.xsd"));
  // An include of a file absent from the table makes SchemaSet throw. The message names the
  // missing file, the main schema's code and its file name.
  main.Content += QStringLiteral("<x:include schemaLocation=\"Brak.xsd\"/>");
  EXPECT_EQ(MessageOf<EXmlSchemaError>([&] { TXmlSchemaRepository(*FDb).SchemaSet(main); }),
            QStringLiteral("Brak schematu Brak.xsd potrzebnego do JPK_MAG (9), Main.xsd."));
}
