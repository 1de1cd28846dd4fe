/*
 * Tests the built-in XSD catalogue: its constant table of rows, the conversion of a row to
 * TXmlSchemaFile, day-based validity, digest and text helpers, and the loading of schema sets from
 * the schema folder. Main schemas are rows with a non-empty Structure, and the other rows are
 * libraries reached through schemaLocation references. Tests on TOfficialSchemasTest point
 * VARENTA_SCHEMA_FOLDER at the official folder through a TEnvOverride, and UseCopy swaps in a
 * writable copy so files can be removed or changed. TXmlSchemaCatalogOverride objects replace the
 * official hash table or the row table for a test.
 */
#include "jpk/uXmlSchemaCatalog.h"

#include "common/uFormat.h"
#include "tests/support/uTestFolders.h"
#include "uXmlSchemaTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Rows are counted from 1, matching the XSD_n resource names checked below: Row(10) is
// Entries()[9].
const TBuiltInEntry& Row(int ANumber) { return TXmlSchemaCatalog::Entries()[ANumber - 1]; }

QStringList NamesOf(const TXmlSchemaFiles& AFiles) {
  QStringList out;
  for (const TXmlSchemaFile& file : AFiles) out.append(file.FileName);
  return out;
}

// The schema folder set to the official files (or to a copy of them).
class TOfficialSchemasTest : public ::testing::Test {
protected:
  void SetUp() override { REQUIRE_OFFICIAL_SCHEMAS(); }
  // A copy of the official folder that a test may change; the schema folder then points at it.
  QString UseCopy() {
    for (const QFileInfo& info : QDir(OfficialSchemaFolder()).entryInfoList({QStringLiteral("*.xsd")}))
      QFile::copy(info.filePath(), FCopy.File(info.fileName()));
    FFolder.emplace("VARENTA_SCHEMA_FOLDER", FCopy.Path());
    return FCopy.Path();
  }

  // Built in place for every test, so each starts on the official folder; the optional lets
  // UseCopy replace it.
  std::optional<TEnvOverride> FFolder{std::in_place, "VARENTA_SCHEMA_FOLDER", OfficialSchemaFolder()};
  TTestFolder FCopy;
};

} // namespace

// The table has 183 rows whose numbers are padded to two digits only (XSD_09, XSD_10, XSD_183).
// File names are unique ignoring case, library rows carry no dates, and the 39 main rows must
// match expectedMain in order, field by field.
TEST(TXmlSchemaCatalogTest, TheConstantHoldsTheRowsInOrder) {
  const auto entries = TXmlSchemaCatalog::Entries();
  ASSERT_EQ(entries.size(), 183u);
  EXPECT_STREQ(Row(1).ResourceName, "XSD_01");
  EXPECT_STREQ(Row(9).ResourceName, "XSD_09");
  EXPECT_STREQ(Row(10).ResourceName, "XSD_10");
  EXPECT_STREQ(Row(183).ResourceName, "XSD_183");
  EXPECT_STREQ(Row(178).FileName, "KodyWalut_v1-0E.xsd");
  const TBuiltInEntry expectedMain[] = {
      {"XSD_01", "JPK_V7M_3.xsd", "JPK_V7M", "JPK_V7M (3)", "2026-02-01", ""},
      {"XSD_02", "JPK_V7K_3.xsd", "JPK_V7K", "JPK_V7K (3)", "2026-02-01", ""},
      {"XSD_03", "JPK_V7M_2.xsd", "JPK_V7M", "JPK_V7M (2)", "2022-01-01", "2026-01-31"},
      {"XSD_04", "JPK_V7K_2.xsd", "JPK_V7K", "JPK_V7K (2)", "2022-01-01", "2026-01-31"},
      {"XSD_05", "FA_3.xsd", "FA", "FA (3)", "2026-02-01", ""},
      {"XSD_06", "InitUpload.xsd", "InitUpload", "InitUpload", "", ""},
      {"XSD_17", "kedu_5_7.xsd", "KEDU", "KEDU 5.7", "2026-04-25", ""},
      {"XSD_18", "kedu_5_6.xsd", "KEDU", "KEDU 5.6", "", "2026-04-24"},
      {"XSD_20", "kst_2016.csv", "KST", "KŚT 2016", "", ""},
      {"XSD_21", "kst_stawki.csv", "KST_STAWKI", "Wykaz stawek amortyzacyjnych (stan 1.04.2026)", "", ""},
      {"XSD_22", "JPK_PKPIR_3.xsd", "JPK_PKPIR", "JPK_PKPIR (3)", "2026-01-01", ""},
      {"XSD_23", "JPK_EWP_4.xsd", "JPK_EWP", "JPK_EWP (4)", "2026-01-01", ""},
      {"XSD_24", "PIT-36_32.xsd", "PIT-36", "PIT-36 (32)", "2025-01-01", ""},
      {"XSD_25", "PIT-36L_21.xsd", "PIT-36L", "PIT-36L (21)", "2025-01-01", ""},
      {"XSD_26", "PIT-28_27.xsd", "PIT-28", "PIT-28 (27)", "2025-01-01", ""},
      {"XSD_63", "VAT-UE_5.xsd", "VAT-UE", "VAT-UE (5)", "2021-01-01", ""},
      {"XSD_64", "VAT-UEK_5.xsd", "VAT-UEK", "VATUEK (5)", "2021-01-01", ""},
      {"XSD_69", "DSF-1_2.xsd", "DSF-1", "DSF-1 (2)", "2022-01-01", ""},
      {"XSD_70", "PIT-11_29.xsd", "PIT-11", "PIT-11 (29)", "2024-01-01", ""},
      {"XSD_71", "PIT-4R_13.xsd", "PIT-4R", "PIT-4R (13)", "2023-01-01", ""},
      {"XSD_72", "PIT-8AR_14.xsd", "PIT-8AR", "PIT-8AR (14)", "2024-01-01", ""},
      {"XSD_76", "PIT-36_32_2026.xsd", "PIT-36", "PIT-36 (32) 3-1E", "2026-01-01", ""},
      {"XSD_77", "PIT-36L_21_2026.xsd", "PIT-36L", "PIT-36L (21) 2-0E", "2026-01-01", ""},
      {"XSD_78", "PIT-28_28.xsd", "PIT-28", "PIT-28 (28)", "2026-01-01", ""},
      {"XSD_112", "CIT-8(35)_v1-0E.xsd", "CIT-8", "CIT-8 (35)", "2026-01-01", ""},
      {"XSD_128", "Schemat_JPK_KR_PD(1)_v1-1.xsd", "JPK_KR_PD", "JPK_KR_PD (1) 1-1", "2025-01-01", ""},
      {"XSD_129", "schemat_13817.xsd", "SFJINZ", "SFJINZ (2)", "", ""},
      {"XSD_130", "schemat_13810.xsd", "SFJINT", "SFJINT (2)", "", ""},
      {"XSD_131", "schemat_13818.xsd", "SFJMAZ", "SFJMAZ (2)", "", ""},
      {"XSD_132", "schemat_13846.xsd", "SFJMAT", "SFJMAT (2)", "", ""},
      {"XSD_133", "schemat_13821.xsd", "SFJMIZ", "SFJMIZ (2)", "", ""},
      {"XSD_134", "schemat_13819.xsd", "SFJMIT", "SFJMIT (2)", "", ""},
      {"XSD_135", "schemat_13822.xsd", "SFJOPZ", "SFJOPZ (2)", "", ""},
      {"XSD_136", "schemat_13820.xsd", "SFJOPT", "SFJOPT (2)", "", ""},
      {"XSD_151", "Schemat_JPK_ST_KR(1)_v1-0.xsd", "JPK_ST_KR", "JPK_ST_KR (1) 1-0", "2025-01-01", ""},
      {"XSD_152", "CIT-8(34)_v1-0E.xsd", "CIT-8", "CIT-8 (34)", "2025-01-01", "2025-12-31"},
      {"XSD_171", "Schemat_JPK_MAG(1)_v1-0.xsd", "JPK_MAG", "JPK_MAG (1)", "", "2026-12-31"},
      {"XSD_177", "Schemat_JPK_MAG(2)_v1-0.xsd", "JPK_MAG", "JPK_MAG (2)", "2027-01-01", ""},
      {"XSD_179", "Schemat_JPK_FA(4)_v1-0.xsd", "JPK_FA", "JPK_FA (4)", "", ""},
  };
  QList<const TBuiltInEntry*> main;
  QSet<QString> names;
  for (const TBuiltInEntry& entry : entries) {
    // Testing the first character means an empty Structure string marks a library row.
    if (*entry.Structure) main.append(&entry);
    // Lower-casing makes names that differ only in case count once, so a set size of 183 proves
    // there are no such duplicates.
    names.insert(Text(entry.FileName).toLower());
    if (!*entry.Structure) {
      EXPECT_STREQ(entry.ValidFrom, "") << entry.FileName;
      EXPECT_STREQ(entry.ValidTo, "") << entry.FileName;
    }
  }
  EXPECT_EQ(names.size(), 183);
  ASSERT_EQ(main.size(), 39);
  for (int i = 0; i < 39; ++i) {
    const TBuiltInEntry& got = *main[i];
    const TBuiltInEntry& want = expectedMain[i];
    // Comparing as lists prints all six fields of a wrong row at once.
    EXPECT_EQ(QStringList({Text(got.ResourceName), Text(got.FileName), Text(got.Structure), Text(got.Code),
                           Text(got.ValidFrom), Text(got.ValidTo)}),
              QStringList({Text(want.ResourceName), Text(want.FileName), Text(want.Structure), Text(want.Code),
                           Text(want.ValidFrom), Text(want.ValidTo)}));
  }
}

// EntryFile turns an empty date into a null QDate, marks the program as the source, and leaves Id
// 0 and AddedAt unset. Content, namespace and digest stay empty until a file is loaded, and
// Description joins Code and FileName with ", ".
TEST(TXmlSchemaCatalogTest, EntryFileAndMainSchemasCarryNoContent) {
  const TXmlSchemaFile file = TXmlSchemaCatalog::EntryFile(Row(171));
  EXPECT_EQ(file.FileName, QStringLiteral("Schemat_JPK_MAG(1)_v1-0.xsd"));
  EXPECT_EQ(file.Structure, QStringLiteral("JPK_MAG"));
  EXPECT_EQ(file.ValidFrom, QDate());
  EXPECT_EQ(file.ValidTo, QDate(2026, 12, 31));
  EXPECT_EQ(file.PeriodChanged, QDate(2026, 10, 27));
  EXPECT_EQ(file.Source, xssProgram);
  EXPECT_EQ(file.Id, 0);
  EXPECT_FALSE(file.AddedAt.isValid());
  EXPECT_EQ(TXmlSchemaCatalog::EntryFile(Row(177)).Description(),
            QStringLiteral("JPK_MAG (2), Schemat_JPK_MAG(2)_v1-0.xsd"));
  const TXmlSchemaFiles main = TXmlSchemaCatalog::MainSchemas();
  ASSERT_EQ(main.size(), 39);
  for (const TXmlSchemaFile& entry : main) {
    EXPECT_TRUE(entry.IsMain());
    EXPECT_TRUE(entry.Content.isEmpty() && entry.Namespace.isEmpty() && entry.Sha256.isEmpty()) << entry.FileName.toStdString();
  }
  // The ninth main row checks that the non-ASCII code text is decoded from UTF-8.
  EXPECT_EQ(main[8].Code, QString::fromUtf8("KŚT 2016"));
}

// Validity is by calendar day at both ends: the last millisecond of ValidTo still applies, and
// midnight after it does not. A main file without dates always applies, and a library row never
// does.
TEST(TXmlSchemaCatalogTest, AppliesToIsInclusiveByTheDayAndNeverForALibrary) {
  TXmlSchemaFile file;
  file.Structure = QStringLiteral("JPK_MAG");
  file.ValidFrom = QDate(2026, 2, 1);
  file.ValidTo = QDate(2026, 12, 31);
  const struct {
    QDateTime At;
    bool Applies;
  } cases[] = {
      {QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59)), false},
      {QDateTime(QDate(2026, 2, 1), QTime(0, 0)), true},
      {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)), true},
      {QDateTime(QDate(2027, 1, 1), QTime(0, 0)), false},
  };
  for (const auto& c : cases) EXPECT_EQ(file.AppliesTo(c.At), c.Applies) << c.At.toString().toStdString();
  TXmlSchemaFile open;
  open.Structure = QStringLiteral("FA");
  EXPECT_TRUE(open.AppliesTo(QDate(1990, 1, 1)));
  TXmlSchemaFile library = TXmlSchemaCatalog::EntryFile(Row(172));
  EXPECT_FALSE(library.AppliesTo(QDate(2026, 6, 1)));
}

// Only codes 1 and 2 are known. ParseCatalogDate maps an empty text to a null date and accepts
// only a real yyyy-MM-dd date, so 30 February, slashes or a two-digit year throw EConvertError.
TEST(TXmlSchemaCatalogTest, SourceCodesAndCatalogDates) {
  EXPECT_EQ(SchemaSourceOf(1), xssProgram);
  EXPECT_EQ(SchemaSourceOf(2), xssServer);
  EXPECT_EQ(MessageOf<EArgumentOutOfRangeException>([] { SchemaSourceOf(3); }),
            QString::fromUtf8("Nieznane źródło schematu XSD: 3."));
  EXPECT_EQ(TXmlSchemaCatalog::ParseCatalogDate(QString()), QDate());
  EXPECT_EQ(TXmlSchemaCatalog::ParseCatalogDate(QStringLiteral("2027-01-01")), QDate(2027, 1, 1));
  for (const char* bad : {"2026-02-30", "2026/01/01", "26-01-01"})
    EXPECT_THROW(TXmlSchemaCatalog::ParseCatalogDate(Text(bad)), EConvertError) << bad;
}

// The digest is the base64 of a SHA-256 over the UTF-8 bytes: 32 bytes make 44 characters. A
// leading U+FEFF is dropped first, so files with and without the mark hash alike. The check
// against openssl needs sh, openssl and base64 on the path.
TEST(TXmlSchemaCatalogTest, ContentDigestIgnoresTheMarkAndMatchesOpenssl) {
  const QString text = QString::fromUtf8("<xsd:schema>zażółć</xsd:schema>\r\n");
  const QString digest = ContentSha256(text);
  EXPECT_EQ(digest.size(), 44);
  EXPECT_EQ(ContentSha256(QChar(0xFEFF) + text), digest);
  EXPECT_EQ(StripBom(QChar(0xFEFF) + text), text);
  EXPECT_EQ(StripBom(text), text);
  QProcess openssl;
  openssl.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("openssl dgst -sha256 -binary | base64")});
  ASSERT_TRUE(openssl.waitForStarted());
  openssl.write(text.toUtf8());
  openssl.closeWriteChannel();
  ASSERT_TRUE(openssl.waitForFinished());
  EXPECT_EQ(QString::fromLatin1(openssl.readAllStandardOutput()).trimmed(), digest);
}

// Both the tag and the attribute name match ignoring case, with spaces allowed around "=". Other
// elements, or names that merely begin with "schema", give an empty result.
TEST(TXmlSchemaCatalogTest, TargetNamespaceOfTheSchemaElement) {
  const struct {
    const char* Text;
    const char* Namespace;
  } cases[] = {
      {"<xsd:schema xmlns:xsd=\"x\" targetNamespace=\"http://a/b/\">", "http://a/b/"},
      {"<SCHEMA TARGETNAMESPACE = \"urn:x\">", "urn:x"},
      {"<schema targetNamespace=\"\">", ""},
      {"<xsd:element targetNamespace=\"urn:no\"/>", ""},
      {"<xsd:schemaX targetNamespace=\"urn:no\">", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TargetNamespaceOf(Text(c.Text)), Text(c.Namespace)) << c.Text;
}

// Each name is the part after the last "/" or "\". Names repeated in another case are kept once in
// their first spelling, and an empty name after a trailing slash is skipped. A prefix such as xsi:
// is accepted, but "SchemaLocation" with a capital S is not.
TEST(TXmlSchemaCatalogTest, SchemaLocationsGiveNamesAfterTheLastSlashOnce) {
  const QString text = QStringLiteral(
      "<xsd:import schemaLocation=\"http://crd.gov.pl/a/StrukturyDanych_v4-0E.xsd\"/>"
      "<xsd:include schemaLocation=\"..\\lib\\Kody.xsd\"/>"
      "<xsd:import schemaLocation = \"strukturydanych_v4-0E.xsd\"/>"
      "<xsd:import schemaLocation=\"http://crd.gov.pl/folder/\"/>"
      "<x xsi:schemaLocation=\"Local.xsd\"/>"
      "<xsd:import SchemaLocation=\"Other.xsd\"/>");
  EXPECT_EQ(SchemaLocationsOf(text),
            QStringList({QStringLiteral("StrukturyDanych_v4-0E.xsd"), QStringLiteral("Kody.xsd"),
                         QStringLiteral("Local.xsd")}));
}

TEST(TXmlSchemaCatalogTest, AddAndFindInAListIgnoreCase) {
  TXmlSchemaFiles list;
  TXmlSchemaFile file;
  file.FileName = QStringLiteral("A.xsd");
  AddSchemaFile(list, file);
  file.FileName = QStringLiteral("B.xsd");
  AddSchemaFile(list, file);
  // Lookup ignores case and gives -1 when no file has that name.
  EXPECT_EQ(IndexOfSchemaFile(list, QStringLiteral("b.XSD")), 1);
  EXPECT_EQ(IndexOfSchemaFile(list, QStringLiteral("C.xsd")), -1);
}

// LoadEntry reads the installed file, strips the mark, and fills the namespace and digest; the
// expected digest is that of the official file.
TEST_F(TOfficialSchemasTest, LoadEntryReadsAndChecksTheInstalledFile) {
  const TXmlSchemaFile file = TXmlSchemaCatalog::LoadEntry(Row(171));
  EXPECT_FALSE(file.Content.startsWith(QChar(0xFEFF)));
  EXPECT_TRUE(file.Content.startsWith(QStringLiteral("<?xml")));
  EXPECT_EQ(file.Namespace, QStringLiteral("http://jpk.mf.gov.pl/wzor/2016/03/09/03093/"));
  EXPECT_EQ(file.Sha256, QStringLiteral("HqdP+A/p4ueKpPLqwvBQTLb72sSiQlowLW37O8q+tDQ="));
  EXPECT_EQ(file.PeriodChanged, QDate(2026, 10, 27));
}

// The main file comes first, then the libraries in the order their schemaLocation references are
// found, and every digest matches its stored content.
TEST_F(TOfficialSchemasTest, SchemaSetsInOrderOfDiscovery) {
  EXPECT_EQ(NamesOf(TXmlSchemaCatalog::SchemaSet(QStringLiteral("Schemat_JPK_MAG(1)_v1-0.xsd"))),
            QStringList({QStringLiteral("Schemat_JPK_MAG(1)_v1-0.xsd"), QStringLiteral("StrukturyDanych_v4-0E.xsd"),
                         QStringLiteral("KodyCechKrajow_v3-0E.xsd"), QStringLiteral("ElementarneTypyDanych_v4-0E.xsd"),
                         QStringLiteral("KodyUrzedowSkarbowych_v4-0E.xsd"), QStringLiteral("KodyKrajow_v4-1E.xsd")}));
  const TXmlSchemaFiles fa = TXmlSchemaCatalog::SchemaSet(QStringLiteral("FA_3.xsd"));
  EXPECT_EQ(NamesOf(fa), QStringList({QStringLiteral("FA_3.xsd"), QStringLiteral("StrukturyDanych_v10-0E.xsd"),
                                      QStringLiteral("ElementarneTypyDanych_v10-0E.xsd"),
                                      QStringLiteral("KodyKrajow_v10-0E.xsd")}));
  for (const TXmlSchemaFile& file : fa) EXPECT_EQ(file.Sha256, ContentSha256(file.Content));
}

// Names are found ignoring case but returned in catalogue spelling. The second JPK_MAG set needs
// KodyWalut_v1-0E.xsd, which the official folder lacks.
TEST_F(TOfficialSchemasTest, SecondJpkMagVersionLacksItsCurrencyCodes) {
  QString message = MessageOf<EXmlSchemaUnavailable>(
      [] { TXmlSchemaCatalog::SchemaSet(QStringLiteral("schemat_jpk_mag(2)_v1-0.xsd")); });
  EXPECT_EQ(message, Format(QString::fromUtf8("Schemat %s nie jest zainstalowany w folderze schematów programu (%s)."),
                            QStringLiteral("KodyWalut_v1-0E.xsd"), OfficialSchemaFolder()));
  TXmlSchemaFile main;
  ASSERT_TRUE(TXmlSchemaCatalog::FindBuiltIn(QStringLiteral("schemat_jpk_mag(2)_v1-0.xsd"), main));
  EXPECT_EQ(main.FileName, QStringLiteral("Schemat_JPK_MAG(2)_v1-0.xsd"));
  EXPECT_EQ(main.Code, QStringLiteral("JPK_MAG (2)"));
}

TEST_F(TOfficialSchemasTest, MissingOrChangedFilesAreNeverUsed) {
  const QString folder = UseCopy();
  const QString missing = Format(QString::fromUtf8("Schemat %s nie jest zainstalowany w folderze schematów programu (%s)."),
                                 QStringLiteral("KodyKrajow_v4-1E.xsd"), folder);
  const QString changed = Format(QString::fromUtf8("Plik schematu %s w folderze schematów programu (%s) nie jest "
                                                   "zgodny z wzorem urzędowym - pominięto go."),
                                 QStringLiteral("KodyCechKrajow_v3-0E.xsd"), folder);
  const QString main = QStringLiteral("Schemat_JPK_MAG(1)_v1-0.xsd");
  ASSERT_EQ(TXmlSchemaCatalog::SchemaSet(main).size(), 6);

  ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("KodyKrajow_v4-1E.xsd"))));
  // The removed file stays gone for the rest of the test, yet the changed-file message is expected
  // next because KodyCechKrajow_v3-0E.xsd is the third file of the set and KodyKrajow_v4-1E.xsd
  // the sixth.
  EXPECT_EQ(MessageOf<EXmlSchemaUnavailable>([&] { TXmlSchemaCatalog::SchemaSet(main); }), missing);

  const QString path = QDir(folder).filePath(QStringLiteral("KodyCechKrajow_v3-0E.xsd"));
  QByteArray bytes = TTestFolder::Read(path);
  // Flipping the lowest bit of the middle byte keeps the size, so only the content digest can
  // reveal the change.
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
  FCopy.Write(QStringLiteral("KodyCechKrajow_v3-0E.xsd"), bytes);
  EXPECT_EQ(MessageOf<EXmlSchemaUnavailable>([&] { TXmlSchemaCatalog::SchemaSet(main); }), changed);

  // A file without an official hash is refused like a changed one.
  TXmlSchemaCatalogOverride noHashes{QHash<QString, QString>()};
  // Row(171) is the untouched main file, so only the empty hash table can cause the refusal.
  EXPECT_THROW(TXmlSchemaCatalog::LoadEntry(Row(171)), EXmlSchemaUnavailable);
}

TEST_F(TOfficialSchemasTest, UnknownNamesGiveTheCatalogueTexts) {
  EXPECT_EQ(MessageOf<EXmlSchemaError>([] { TXmlSchemaCatalog::SchemaSet(QStringLiteral("JPK_MAG_9.xsd")); }),
            QStringLiteral("Brak wbudowanego schematu JPK_MAG_9.xsd."));
  TXmlSchemaFile none;
  none.FileName = QStringLiteral("x");
  // On a failed lookup the output file is reset, not left as it was.
  EXPECT_FALSE(TXmlSchemaCatalog::FindBuiltIn(QStringLiteral("JPK_MAG_9.xsd"), none));
  EXPECT_TRUE(none.FileName.isEmpty());
  EXPECT_EQ(MessageOf<EXmlSchemaError>([] { TXmlSchemaCatalog::ResourceText(QStringLiteral("XSD_999")); }),
            QStringLiteral("Brak wbudowanego schematu XSD_999 w programie."));

  // The main file without one of its libraries in the catalogue.
  static const TBuiltInEntry partial[] = {
      {"XSD_01", "Schemat_JPK_MAG(1)_v1-0.xsd", "JPK_MAG", "JPK_MAG (1)", "", "2026-12-31"},
      {"XSD_02", "StrukturyDanych_v4-0E.xsd", "", "StrukturyDanych_v4-0E", "", ""},
  };
  // Only these two rows exist here, so a library the main set refers to is missing from the
  // catalogue, and the message names it with the main file's Description.
  TXmlSchemaCatalogOverride catalogue{std::span<const TBuiltInEntry>(partial)};
  EXPECT_EQ(MessageOf<EXmlSchemaError>(
                [] { TXmlSchemaCatalog::SchemaSet(QStringLiteral("Schemat_JPK_MAG(1)_v1-0.xsd")); }),
            QStringLiteral("Brak wbudowanego schematu KodyCechKrajow_v3-0E.xsd potrzebnego do JPK_MAG (1), "
                           "Schemat_JPK_MAG(1)_v1-0.xsd."));
}

TEST_F(TOfficialSchemasTest, ByteOrderMarkedFilesAreStripped) {
  for (const char* name : {"Schemat_JPK_MAG(1)_v1-0.xsd", "Schemat_JPK_FA(4)_v1-0.xsd"}) {
    TXmlSchemaFile file;
    ASSERT_TRUE(TXmlSchemaCatalog::FindBuiltIn(Text(name), file));
    // Whatever the file on disk starts with, the loaded content begins with "<".
    EXPECT_TRUE(file.Content.startsWith(u'<')) << name;
  }
}
