/*
 * Tests the XSD validator against the official JPK_MAG schema files. It covers caching a schema
 * set in a content-addressed folder and rewriting only changed files, refusing DOCTYPEs without
 * opening anything outside the set, and reporting the first error or all errors with their
 * positions. It also checks that the validator agrees with xmllint and a Python validator. Free
 * tests cover the text patches applied to schemas, empty or unknown sets, and the cache location
 * with its permissions. Age stamps cached files with an old time and Renewed lists those whose
 * time changed, which shows which files were rewritten.
 */
#include "jpk/uXmlSchemaValidator.h"

#include "jpk/uStockJpkMag.h"
#include "jpk/uXmlSchemaRepository.h"
#include "platform/uPlatformXml.h"
#include "tests/support/uTestDatabase.h"
#include "uStockJpkMagGolden.h"
#include "uXmlSchemaTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <sys/stat.h>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }
const QString MainOne = QStringLiteral("Schemat_JPK_MAG(1)_v1-0.xsd");
// A fixed timestamp that a fresh write never gets. Age stamps files with it, and Renewed treats
// any other time as a rewrite.
const QDateTime Old(QDate(2001, 2, 3), QTime(4, 5, 6));

QString Golden() { return QString::fromUtf8(TTestFolder::Read(GoldenFile(jmv1))); }

// The golden file with <DataOd> and <DataDo> in the wrong order.
QString Swapped() {
  QString Xml = Golden();
  const QString From = QStringLiteral("<DataOd>2026-01-01</DataOd>");
  const QString To = QStringLiteral("<DataDo>2026-01-31</DataDo>");
  // The placeholder is needed because replacing From with To directly would leave two DataDo
  // elements. This relies on the golden file not containing "@@".
  Xml.replace(From, QStringLiteral("@@")).replace(To, From).replace(QStringLiteral("@@"), To);
  return Xml;
}

QStringList CachedFiles(const QString& AFolder) { return QDir(AFolder).entryList(QDir::Files, QDir::Name); }

void Age(const QString& AFolder) {
  for (const QString& Name : CachedFiles(AFolder)) {
    QFile File(QDir(AFolder).filePath(Name));
    // setFileTime works only on an open file, so each file is opened first; nothing is written to
    // it.
    ASSERT_TRUE(File.open(QIODevice::ReadWrite));
    ASSERT_TRUE(File.setFileTime(Old, QFileDevice::FileModificationTime));
  }
}

QStringList Renewed(const QString& AFolder) {
  QStringList Names;
  for (const QString& Name : CachedFiles(AFolder))
    if (QFileInfo(QDir(AFolder).filePath(Name)).lastModified() != Old) Names << Name;
  return Names;
}

class XmlSchemaValidation : public ::testing::Test {
protected:
  void SetUp() override { REQUIRE_OFFICIAL_SCHEMAS(); }

  // Passes no repository and uses the fixture's root. AAll asks for every error instead of only
  // the first.
  TXmlSchemaValidationResult Validate(const QString& AXml, bool AAll = true, const QString& AMain = MainOne) {
    return TXmlSchemaValidator::Validate(AXml, AMain, nullptr, Root(), AAll);
  }
  // A root with a blank, as the user's cache has one.
  QString Root() const { return FRoot.File(QStringLiteral("QEL Software/Schematy")); }
  // The folder that MainOne's set would be written to under Root(), computed without validating
  // anything.
  QString SetFolder() { return TXmlSchemaValidator::SetFolder(TXmlSchemaCatalog::SchemaSet(MainOne), Root()); }

  // As a member, the override is in place before SetUp and lasts the whole test, pointing
  // VARENTA_SCHEMA_FOLDER at the official files.
  TEnvOverride FFolder{"VARENTA_SCHEMA_FOLDER", OfficialSchemaFolder()};
  TTestFolder FRoot;
};

} // namespace

TEST_F(XmlSchemaValidation, TheSetFolderIsContentAddressedAndWrittenOnlyWhereItChanged) {
  // The folder name is the same under two different roots, so it depends only on the set and not
  // on where it is placed.
  EXPECT_EQ(QFileInfo(SetFolder()).fileName(), QStringLiteral("30806004615f82af"));
  TTestFolder OtherRoot;
  EXPECT_EQ(TXmlSchemaValidator::SetFolder(TXmlSchemaCatalog::SchemaSet(MainOne), OtherRoot.Path()),
            QDir(OtherRoot.Path()).filePath(QStringLiteral("30806004615f82af")));

  ASSERT_TRUE(Validate(Golden()).IsValid()) << Validate(Golden()).Error.toStdString();
  const QString Folder = SetFolder();
  // Validation wrote the set's six files, and after aging them a second validation rewrites none.
  EXPECT_EQ(CachedFiles(Folder).size(), 6);
  Age(Folder);
  EXPECT_TRUE(Validate(Golden()).IsValid());
  EXPECT_EQ(Renewed(Folder), QStringList());

  // Removing one cached file makes the next validation write back exactly that file and no other.
  ASSERT_TRUE(QFile::remove(QDir(Folder).filePath(QStringLiteral("KodyKrajow_v4-1E.xsd"))));
  EXPECT_TRUE(Validate(Golden()).IsValid());
  EXPECT_EQ(Renewed(Folder), QStringList{QStringLiteral("KodyKrajow_v4-1E.xsd")});

  // A cached copy that differs only by a byte-order mark is left as it is.
  const QString Types = QDir(Folder).filePath(QStringLiteral("StrukturyDanych_v4-0E.xsd"));
  // The mark is prepended to the bytes the validator wrote, and the file is rewritten with it.
  const QByteArray WithBom = "\xEF\xBB\xBF" + TTestFolder::Read(Types);
  {
    QFile File(Types);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(WithBom);
  }
  Age(Folder);
  // With the mark, the copy still counts as current: nothing is rewritten, and the marked bytes
  // stay.
  EXPECT_TRUE(Validate(Golden()).IsValid());
  EXPECT_EQ(Renewed(Folder), QStringList());
  EXPECT_EQ(TTestFolder::Read(Types), WithBom);

  // A leading U+FEFF in the document changes nothing.
  const TXmlSchemaValidationResult WithMark = Validate(QChar(0xFEFF) + Golden());
  EXPECT_TRUE(WithMark.IsValid()) << WithMark.Error.toStdString();
  // The result names the schema by code and file but carries none of its content. A valid result
  // has an empty error list.
  EXPECT_EQ(WithMark.Schema.Description(), Text("JPK_MAG (1), Schemat_JPK_MAG(1)_v1-0.xsd"));
  EXPECT_TRUE(WithMark.Schema.Content.isEmpty());
  EXPECT_TRUE(WithMark.ErrorList().isEmpty());
}

TEST_F(XmlSchemaValidation, ADoctypeIsRefusedAndNothingOutsideTheSetIsOpened) {
  ASSERT_TRUE(Validate(Golden()).IsValid());
  TTestFolder Outside;
  const QString Secret = Outside.Write(QStringLiteral("sekret.txt"), "TAJNE");
  // Body is the golden document without its first line, the XML declaration, so a DOCTYPE can be
  // placed between a new declaration and the root.
  const QString Body = Golden().section(QStringLiteral("\r\n"), 1);
  // The cases are a bare DOCTYPE, nested internal entities, an external entity naming a local
  // file, and an external DTD naming the same file.
  const QString Cases[] = {
      QStringLiteral("<!DOCTYPE JPK>\r\n"),
      QStringLiteral("<!DOCTYPE JPK [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;\">]>\r\n"),
      QStringLiteral("<!DOCTYPE JPK [<!ENTITY s SYSTEM \"file://%1\">]>\r\n").arg(Secret),
      QStringLiteral("<!DOCTYPE JPK SYSTEM \"file://%1\">\r\n").arg(Secret),
  };
  for (const QString& Doctype : Cases) {
    QString Xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + Doctype + Body;
    // The entity references are placed inside an element. If entities were expanded, the file's
    // text or the repeated x's would reach the document and its error message.
    Xml.replace(QStringLiteral("<CelZlozenia>1</CelZlozenia>"), QStringLiteral("<CelZlozenia>&y;&s;</CelZlozenia>"));
    // The difference between the two loader counts must equal the set's file count, so neither the
    // DTD nor the entity's file is read.
    const TPlatformXmlLoaderCounts Before = PlatformXmlLoaderCounts();
    const TXmlSchemaValidationResult Result = Validate(Xml);
    const TPlatformXmlLoaderCounts After = PlatformXmlLoaderCounts();
    EXPECT_TRUE(Result.Error.startsWith(Text("Dokument nie jest poprawnym XML: "))) << Result.Error.toStdString();
    EXPECT_FALSE(Result.Error.contains(QStringLiteral("TAJNE")) || Result.Error.contains(QStringLiteral("xxxxxxxxxx")));
    EXPECT_EQ(After.Opened - Before.Opened, 6) << Doctype.toStdString(); // the set's own files only
  }
  // Not well-formed at all.
  const TXmlSchemaValidationResult Broken = Validate(QStringLiteral("<JPK><a></JPK>"), false);
  EXPECT_TRUE(Broken.Error.startsWith(Text("Dokument nie jest poprawnym XML: "))) << Broken.Error.toStdString();
  // With no per-error list, ErrorList falls back to the single Error.
  EXPECT_EQ(Broken.ErrorList(), QStringList{Broken.Error});
}

TEST_F(XmlSchemaValidation, AllErrorsCarryTheirPositions) {
  QString Xml = Golden();
  // Two changes in document order: a NIP starting with 0, and a date written in dotted
  // day-month-year form.
  Xml.replace(QStringLiteral("<etd:NIP>1234563218</etd:NIP>"), QStringLiteral("<etd:NIP>0234563218</etd:NIP>"));
  Xml.replace(QStringLiteral("<DataPZ>2026-01-12</DataPZ>"), QStringLiteral("<DataPZ>12.01.2026</DataPZ>"));
  // Asking for the first error only leaves Errors empty. The message then starts with the schema's
  // description.
  const TXmlSchemaValidationResult First = Validate(Xml, false);
  EXPECT_FALSE(First.IsValid());
  EXPECT_TRUE(First.Errors.isEmpty());
  const QString Prefix = Text("Dokument niezgodny ze schematem JPK_MAG (1), Schemat_JPK_MAG(1)_v1-0.xsd: ");
  EXPECT_TRUE(First.Error.startsWith(Prefix)) << First.Error.toStdString();
  EXPECT_TRUE(First.Error.contains(QStringLiteral("NIP"))) << First.Error.toStdString();

  // Asking for all errors gives the same first message plus one entry per change, in document
  // order. Each entry ends with its position in parentheses, either an element path or a line
  // number.
  const TXmlSchemaValidationResult All = Validate(Xml, true);
  EXPECT_EQ(All.Error, First.Error);
  ASSERT_EQ(All.Errors.size(), 2) << All.Errors.join(u'\n').toStdString();
  EXPECT_TRUE(All.Errors[0].contains(QStringLiteral("NIP")));
  EXPECT_TRUE(All.Errors[1].contains(QStringLiteral("DataPZ")));
  for (const QString& Error : All.Errors)
    EXPECT_TRUE(QRegularExpression(QStringLiteral(" \\((/.+|wiersz \\d+)\\)$")).match(Error).hasMatch()) << Error.toStdString();
  EXPECT_EQ(All.ErrorList(), All.Errors);
}

TEST_F(XmlSchemaValidation, StructureTwoIsUnavailableWithoutItsCurrencyCodes) {
  // The set of structure (2) lacks its currency codes file. The result is therefore marked
  // unavailable rather than merely invalid, and it still names the schema it wanted.
  const TXmlSchemaValidationResult Result =
      Validate(QString::fromUtf8(TTestFolder::Read(GoldenFile(jmv2))), true, JpkMagSchemaFileName(jmv2));
  EXPECT_TRUE(Result.Unavailable);
  EXPECT_FALSE(Result.IsValid());
  EXPECT_TRUE(Result.Error.contains(QStringLiteral("KodyWalut_v1-0E.xsd"))) << Result.Error.toStdString();
  EXPECT_EQ(Result.Schema.FileName, JpkMagSchemaFileName(jmv2));
  // Structure (1)'s set is complete, so it is not unavailable.
  EXPECT_FALSE(Validate(Golden()).Unavailable);
}

TEST_F(XmlSchemaValidation, ThreeValidatorsAgree) {
  ASSERT_TRUE(Validate(Golden()).IsValid());
  const QString Folder = SetFolder();
  // xmllint reads the imports through a catalog of their addresses, python3-xmlschema through its
  // opener; neither may reach the network.
  QString Catalog = QStringLiteral("<?xml version=\"1.0\"?>\n<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n");
  // For every schemaLocation in the cached files, the catalog maps the address, as a system id and
  // as a URI, to the cached file named by its last path segment.
  for (const QString& Name : CachedFiles(Folder)) {
    static const QRegularExpression Location(QStringLiteral("schemaLocation=\"([^\"]+)\""));
    for (const auto& Match : Location.globalMatch(QString::fromUtf8(TTestFolder::Read(QDir(Folder).filePath(Name))))) {
      const QString Address = Match.captured(1);
      const QString Local =
          QString::fromLatin1(QUrl::fromLocalFile(QDir(Folder).filePath(Address.section(u'/', -1))).toEncoded());
      Catalog += QStringLiteral("  <system systemId=\"%1\" uri=\"%2\"/>\n  <uri name=\"%1\" uri=\"%2\"/>\n").arg(Address, Local);
    }
  }
  Catalog += QStringLiteral("</catalog>\n");
  TTestFolder Work;
  const QString CatalogFile = Work.Write(QStringLiteral("catalog.xml"), Catalog.toUtf8());
  // Offline is true only where unshare can create a network namespace. Without one, the Python
  // validator runs with the network as it is.
  const bool Offline = QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("true")}) == 0;

  // The golden file must be valid and the swapped one invalid for all three validators.
  for (const bool Valid : {true, false}) {
    const QString Xml = Valid ? Golden() : Swapped();
    const QString Document = Work.Write(QStringLiteral("jpk.xml"), Xml.toUtf8());
    EXPECT_EQ(Validate(Xml).IsValid(), Valid);

    QProcess Lint;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    // xmllint finds the catalog through XML_CATALOG_FILES. With --nonet, an address missing from
    // the catalog fails instead of being fetched.
    Environment.insert(QStringLiteral("XML_CATALOG_FILES"), CatalogFile);
    Lint.setProcessEnvironment(Environment);
    Lint.start(QStringLiteral("xmllint"), {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"),
                                           QDir(Folder).filePath(MainOne), Document});
    ASSERT_TRUE(Lint.waitForFinished(60000));
    EXPECT_EQ(Lint.exitCode() == 0, Valid) << Lint.readAllStandardError().toStdString();

    QStringList Python{QStringLiteral("/usr/bin/python3"), QStringLiteral(VARENTA_SOURCE_DIR "/tests/jpk/tools/xmlschema_validate.py"),
                       Folder, MainOne, Document};
    // The two prepends give "unshare -n /usr/bin/python3 ...", and takeFirst then splits the
    // program from its arguments.
    if (Offline) Python.prepend(QStringLiteral("-n")), Python.prepend(QStringLiteral("unshare"));
    QProcess Schema;
    Schema.start(Python.takeFirst(), Python);
    ASSERT_TRUE(Schema.waitForFinished(120000));
    // The script must exit with 0 for the valid document and 1 for the invalid one, so any other
    // code fails both cases.
    EXPECT_EQ(Schema.exitCode(), Valid ? 0 : 1) << Schema.readAllStandardOutput().toStdString()
                                                << Schema.readAllStandardError().toStdString();
  }
}

TEST(XmlSchemaValidator, ReplacesASimpleTypeWithTheTypesNestedInIt) {
  // T holds a union of two nested simpleTypes and must be replaced as a whole, nested closing tags
  // included, while T2 stays as it is.
  const QString Text = QStringLiteral(
      "<a/><xsd:simpleType name=\"T\"><xsd:union><xsd:simpleType><xsd:restriction/></xsd:simpleType>"
      "<xsd:simpleType><xsd:restriction/></xsd:simpleType></xsd:union></xsd:simpleType><b/>"
      "<xsd:simpleType name=\"T2\"></xsd:simpleType>");
  EXPECT_EQ(TXmlSchemaValidator::ReplaceSimpleType(Text, QStringLiteral("T"), QStringLiteral("<R/>")),
            QStringLiteral("<a/><R/><b/><xsd:simpleType name=\"T2\"></xsd:simpleType>"));
  // An unknown name, or a type whose closing tags are not all present, leaves the text unchanged.
  EXPECT_EQ(TXmlSchemaValidator::ReplaceSimpleType(Text, QStringLiteral("X"), QStringLiteral("<R/>")), Text);
  const QString Unclosed = QStringLiteral("<xsd:simpleType name=\"T\"><xsd:simpleType>");
  EXPECT_EQ(TXmlSchemaValidator::ReplaceSimpleType(Unclosed, QStringLiteral("T"), QStringLiteral("<R/>")), Unclosed);
}

TEST(XmlSchemaValidator, FlattensTheIdentifierChains) {
  auto Type = [](const QString& AName, const QString& AInner) {
    return QStringLiteral("<xsd:simpleType name=\"%1\"><xsd:restriction base=\"x\">%2</xsd:restriction></xsd:simpleType>")
        .arg(AName, AInner);
  };
  // The chain runs TNrNIP_Ex, then TNrNIP2 to TNrNIP9, each with its own pattern. After patching,
  // every one has base xsd:token and the pattern of TNrNIP9, the last, with &amp; kept escaped.
  QString Chain = Type(QStringLiteral("TNrNIP_Ex"), QStringLiteral("<xsd:pattern value=\"E\"/>"));
  for (int i = 2; i <= 9; ++i)
    Chain += Type(QStringLiteral("TNrNIP%1").arg(i), QStringLiteral("<xsd:pattern value=\"P%1&amp;\"/>").arg(i));
  Chain += QStringLiteral("<xsd:simpleType name=\"TNrPESEL\"/>");
  const QString Patched = TXmlSchemaValidator::PatchIdentifierTypes(Chain);
  QString Expected;
  for (const QString& Name : {QStringLiteral("TNrNIP_Ex"), QStringLiteral("TNrNIP2"), QStringLiteral("TNrNIP3"),
                              QStringLiteral("TNrNIP4"), QStringLiteral("TNrNIP5"), QStringLiteral("TNrNIP6"),
                              QStringLiteral("TNrNIP7"), QStringLiteral("TNrNIP8"), QStringLiteral("TNrNIP9")})
    Expected += QStringLiteral("<xsd:simpleType name=\"%1\"><xsd:restriction base=\"xsd:token\"><xsd:pattern "
                               "value=\"P9&amp;\"/></xsd:restriction></xsd:simpleType>")
                    .arg(Name);
  EXPECT_EQ(Patched, Expected + QStringLiteral("<xsd:simpleType name=\"TNrPESEL\"/>"));
  // A single TNrNIP type that is not part of a chain is left as it is.
  const QString Plain = QStringLiteral("<xsd:simpleType name=\"TNrNIP\">\r\n</xsd:simpleType>");
  EXPECT_EQ(TXmlSchemaValidator::PatchIdentifierTypes(Plain), Plain);
}

TEST(XmlSchemaValidator, EmptySetsAndMissingRowsAreReported) {
  TTestFolder Root;
  // An empty set is reported as a result error, while writing an empty set throws.
  EXPECT_EQ(TXmlSchemaValidator::ValidateSet(QStringLiteral("<a/>"), {}, Root.Path(), true).Error,
            Text("Brak schematu XSD do sprawdzenia dokumentu."));
  EXPECT_EQ(MessageOf<EXmlSchemaError>([&] { TXmlSchemaValidator::WriteSchemaSet({}, Root.Path()); }),
            Text("Brak schematów do zapisania."));
  TXmlSchemaFile Escaping;
  // A file name leading out of the root is refused, and the root stays empty, so nothing is
  // written before the name is checked.
  Escaping.FileName = QStringLiteral("../poza.xsd");
  EXPECT_EQ(MessageOf<EXmlSchemaError>([&] { TXmlSchemaValidator::WriteSchemaSet({Escaping}, Root.Path()); }),
            Text("Nieprawidłowa nazwa pliku schematu \"../poza.xsd\"."));
  EXPECT_TRUE(QDir(Root.Path()).isEmpty());

  RegisterTestMigrationModules();
  const std::unique_ptr<TDbConnection> Connection = OpenTestDatabase(Root.File(QStringLiteral("s.db")), true);
  // The table exists but has no rows. The main file is reported as missing from the program's
  // database, the result is not marked unavailable, and HasSchema agrees.
  CreateSchemaTable(*Connection);
  AddPeriodChangedColumn(*Connection);
  TXmlSchemaRepository Reader(*Connection);
  const TXmlSchemaValidationResult Result =
      TXmlSchemaValidator::Validate(QStringLiteral("<a/>"), MainOne, &Reader, Root.Path(), true);
  EXPECT_EQ(Result.Error, Text("Brak schematu XSD Schemat_JPK_MAG(1)_v1-0.xsd w bazie schematów programu."));
  EXPECT_FALSE(Result.Unavailable);
  EXPECT_FALSE(TXmlSchemaValidator::HasSchema(MainOne, &Reader));
}

TEST(XmlSchemaValidator, TheCacheIsTheUsersOwnFolder) {
  TTestFolder Home;
  {
    // An absolute XDG_CACHE_HOME holds the cache root, and a set written with an empty root goes
    // under it.
    const TEnvOverride Cache("XDG_CACHE_HOME", Home.File(QStringLiteral("cache")));
    EXPECT_EQ(TXmlSchemaValidator::CacheRoot(), Home.File(QStringLiteral("cache/QEL Software/Schematy")));
    TXmlSchemaFile File;
    File.FileName = QStringLiteral("a.xsd");
    File.Content = QStringLiteral("<a/>");
    File.Sha256 = ContentSha256(File.Content);
    const QString Folder = TXmlSchemaValidator::WriteSchemaSet({File}, QString());
    EXPECT_TRUE(Folder.startsWith(TXmlSchemaValidator::CacheRoot()));
    // The cache home, the cache root and the set folder all have mode 0700.
    for (const QString& Path : {Home.File(QStringLiteral("cache")), TXmlSchemaValidator::CacheRoot(), Folder}) {
      struct stat Info {};
      ASSERT_EQ(::stat(QFile::encodeName(Path).constData(), &Info), 0) << Path.toStdString();
      EXPECT_EQ(Info.st_mode & 0777, 0700u) << Path.toStdString();
    }
  }
  // A relative XDG_CACHE_HOME is ignored in favour of HOME/.cache.
  const TEnvOverride Relative("XDG_CACHE_HOME", QByteArray("relative/cache"));
  const TEnvOverride HomeFolder("HOME", Home.Path());
  EXPECT_EQ(TXmlSchemaValidator::CacheRoot(), Home.File(QStringLiteral(".cache/QEL Software/Schematy")));
  const TEnvOverride RealHome("HOME", QByteArray("/root"));
  EXPECT_EQ(TXmlSchemaValidator::CacheRoot(), QStringLiteral("/root/.cache/QEL Software/Schematy"));
  // With TMPDIR unset, the root still does not fall under the temporary folder.
  const TEnvOverride Temporary("TMPDIR", std::nullopt);
  EXPECT_FALSE(TXmlSchemaValidator::CacheRoot().startsWith(QDir::tempPath()));
}
