/*
 * Tests the JPK_MAG XML writer by building text and inspecting it. Each test starts from
 * GoldenData or its stripped form Minimal, changes a few fields, and calls
 * TStockJpkMagBuilder::BuildXml or FileName. The text is then read with two regex helpers:
 * Elements lists the tag names and ValueOf gives one element's text. The fixture inherits
 * TJpkMagTest, so the date format settings are replaced in SetUp and restored in TearDown around
 * every test. The tests cover byte-exact golden files, section layout in each structure version,
 * escaping and number formats, optional elements, refused data, the file name and the root
 * namespaces.
 */
#include "jpk/uStockJpkMagBuilder.h"
#include "jpk/uStockJpkMagXml.h"
#include "jpk/uXmlSchemaCatalog.h"
#include "uStockJpkMagGolden.h"
#include "uStockJpkMagTestSupport.h"
#include "uXmlSchemaTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

// The names of the opening tags, in order.
QStringList Elements(const QString& AXml) {
  // A letter must follow "<", so "<?xml", closing tags and comments are skipped, while colons keep
  // prefixed names such as etd:Poczta. The space or ">" after the name means a self-closing "<X/>"
  // is not collected. Example: "<A x=\"1\"><etd:B>t</etd:B>" gives A, etd:B.
  static const QRegularExpression Tag(QStringLiteral("<([A-Za-z][\\w:]*)[ >]"));
  QStringList Names;
  for (const QRegularExpressionMatch& Match : Tag.globalMatch(AXml)) Names << Match.captured(1);
  return Names;
}

// The text of the first element of that name; "(none)" without one.
QString ValueOf(const QString& AXml, const QString& AName) {
  // The name is escaped so that it is matched literally. The content may hold no "<", so an
  // element with child elements never matches, and the first element holding plain text is the one
  // returned.
  const QRegularExpression Pattern(QStringLiteral("<%1>([^<]*)</%1>").arg(QRegularExpression::escape(AName)));
  const QRegularExpressionMatch Match = Pattern.match(AXml);
  // "(none)" rather than an empty string lets a test tell a missing element from an empty one.
  return Match.hasMatch() ? Match.captured(1) : QStringLiteral("(none)");
}

// Keeps the golden subject and header but drops all documents and inventories, so each test adds
// only what it checks.
TStockJpkMagData Minimal(TStockJpkMagVersion AVersion) {
  TStockJpkMagData Data = GoldenData(AVersion);
  Data.Documents.clear();
  Data.Inventories.clear();
  return Data;
}

// A named fixture, so these tests get the date settings swap of TJpkMagTest.
class JpkMagXml : public TJpkMagTest {};

} // namespace

TEST_F(JpkMagXml, TheGoldenFilesAreWrittenByteForByte) {
  // Both structure versions are checked in one loop, and every failure message names the golden
  // file.
  for (const TStockJpkMagVersion Version : {jmv1, jmv2}) {
    const QByteArray Bytes = TStockJpkMagBuilder::BuildXml(GoldenData(Version)).toUtf8();
    // With the variable set, the golden file is overwritten before the comparison below, so that
    // comparison then matches trivially; this mode regenerates the files rather than tests them.
    if (qEnvironmentVariableIsSet("VARENTA_WRITE_GOLDEN")) {
      QFile Out(GoldenFile(Version));
      ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
      Out.write(Bytes);
    }
    EXPECT_EQ(Bytes, TTestFolder::Read(GoldenFile(Version))) << GoldenFile(Version).toStdString();
    EXPECT_TRUE(Bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")); // no byte-order mark
    EXPECT_TRUE(Bytes.endsWith("\r\n</JPK>\r\n"));
    // After every "\r\n" is deleted no "\n" may remain, so the output uses CRLF line ends only.
    EXPECT_FALSE(QString::fromUtf8(Bytes).remove(QStringLiteral("\r\n")).contains(u'\n'));
    // Without a schema argument xmllint only checks that the file is well formed, and --nonet
    // stops it fetching anything. It reads the golden file on disk, which equals Bytes only when
    // the comparison above passed.
    QProcess Lint;
    Lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), GoldenFile(Version)});
    // If xmllint cannot run or takes more than 30 s, the assertion stops the test.
    ASSERT_TRUE(Lint.waitForFinished(30000));
    EXPECT_EQ(Lint.exitCode(), 0) << Lint.readAllStandardError().toStdString();
  }
}

// Structure 1 gathers every document of a section into one block: a single WZ, one WZWartosc per
// document, one WZWiersz per line of all documents, and a single WZCtrl.
TEST_F(JpkMagXml, SectionsOfStructureOneGatherHeadersThenLinesThenControl) {
  TStockJpkMagData Data = Minimal(jmv1);
  Data.Documents = {GoldenDocument(jmsWZ, 1, "WZ 1/2026", QDate(2026, 1, 5), {JpkMagLineOf("1", "10"), JpkMagLineOf("2", "10")}),
                    GoldenDocument(jmsWZ, 2, "WZ 2/2026", QDate(2026, 1, 6), {JpkMagLineOf("3", "10")})};
  const QString Xml = TStockJpkMagBuilder::BuildXml(Data);
  const QStringList Names = Elements(Xml);
  // Sections with no documents are left out, and structure 1 has neither Metoda nor INW.
  for (const char* Absent : {"PZ", "RW", "MM", "Metoda", "INW"}) EXPECT_FALSE(Names.contains(QLatin1String(Absent))) << Absent;
  QStringList Blocks;
  for (const QString& Name : Names)
    if (Name.startsWith(QLatin1String("WZ"))) Blocks << Name;
  EXPECT_EQ(Blocks.join(u' '), QStringLiteral("WZ WZWartosc WZWartosc WZWiersz WZWiersz WZWiersz WZCtrl"));
  EXPECT_EQ(ValueOf(Xml, QStringLiteral("LiczbaWZ")), QStringLiteral("2"));
  EXPECT_EQ(ValueOf(Xml, QStringLiteral("SumaWZ")), QStringLiteral("60.00"));
  // ValueOf takes the first match, so this checks the first document's number.
  EXPECT_EQ(ValueOf(Xml, QStringLiteral("Numer2WZ")), QStringLiteral("WZ 1/2026"));
  EXPECT_EQ(ValueOf(Xml, QStringLiteral("etd:Poczta")), QStringLiteral("Warszawa")); // the city for an empty post office
}

// Structure 2 repeats the whole PZ block per document. Each block holds its own PZWartosc and one
// PZWiersz per line, each with NrWierszaPZ. There is no PZCtrl and no etd:Poczta.
TEST_F(JpkMagXml, SectionsOfStructureTwoHoldOneDocumentEach) {
  TStockJpkMagData Data = Minimal(jmv2);
  Data.Documents = {GoldenDocument(jmsPZ, 1, "PZ 1/2027", QDate(2027, 1, 5), {JpkMagLineOf("1", "10"), JpkMagLineOf("2", "10")}),
                    GoldenDocument(jmsPZ, 2, "PZ 2/2027", QDate(2027, 1, 6), {JpkMagLineOf("3", "10")})};
  const QString Xml = TStockJpkMagBuilder::BuildXml(Data);
  QStringList Blocks;
  for (const QString& Name : Elements(Xml))
    if (Name.startsWith(QLatin1String("PZ")) || Name.startsWith(QLatin1String("NrWiersza"))) Blocks << Name;
  EXPECT_EQ(Blocks.join(u' '), QStringLiteral("PZ PZWartosc PZWiersz NrWierszaPZ PZWiersz NrWierszaPZ PZ PZWartosc PZWiersz "
                                              "NrWierszaPZ"));
  EXPECT_TRUE(Xml.contains(QStringLiteral("      <NazwaTowaruPZ>"))); // level 4 inside the header block
  EXPECT_FALSE(Xml.contains(QStringLiteral("PZCtrl")));
  EXPECT_FALSE(Xml.contains(QStringLiteral("etd:Poczta")));
  // Metoda appears only in structure 2, here with the golden value.
  EXPECT_EQ(ValueOf(Xml, QStringLiteral("Metoda")), QStringLiteral("1"));
  EXPECT_TRUE(Xml.contains(QStringLiteral("<Adres>\r\n      <AdresPol>\r\n        <etd:KodKraju>PL</etd:KodKraju>")));
}

TEST_F(JpkMagXml, ValuesAreEscapedAndFormatted) {
  // &, <, > and the double quote are replaced while the apostrophe stays. An existing entity is
  // escaped again, so callers must pass raw text.
  EXPECT_EQ(JpkMagXmlEscape(QStringLiteral("Kowalski & Syn <sp.j.>")), QStringLiteral("Kowalski &amp; Syn &lt;sp.j.&gt;"));
  EXPECT_EQ(JpkMagXmlEscape(QStringLiteral("\"O'Neil\" &amp;")), QStringLiteral("&quot;O'Neil&quot; &amp;amp;"));
  const struct {
    const char* Value;
    const char* Quantity;
    const char* Amount;
  } Cases[] = {{"2.5", "2.5", "2.50"}, {"3", "3", "3.00"}, {"12.3456", "12.3456", "12.35"}, {"-0.005", "-0.005", "-0.01"},
               {"-4.1", "-4.1", "-4.10"}, {"0", "0", "0.00"}, {"1234567.891", "1234567.891", "1234567.89"}};
  // A quantity keeps its own decimals without trailing zeros, and an amount rounds to two places
  // half away from zero. For example, 12.3456 gives 12.35 and -0.005 gives -0.01, not -0.00.
  for (const auto& Case : Cases) {
    EXPECT_EQ(JpkMagXmlQuantity(C(Case.Value)), QLatin1String(Case.Quantity)) << Case.Value;
    EXPECT_EQ(JpkMagXmlAmount(C(Case.Value)), QLatin1String(Case.Amount)) << Case.Value;
  }
  // Dates and date-times are ISO, zero-padded and without a zone, unlike the dd.mm.yyyy texts the
  // fixture fixes.
  EXPECT_EQ(JpkMagXmlDate(QDate(2026, 3, 9)), QStringLiteral("2026-03-09"));
  EXPECT_EQ(JpkMagXmlDateTime(QDateTime(QDate(2026, 3, 9), QTime(7, 5, 4))), QStringLiteral("2026-03-09T07:05:04"));

  TStockJpkMagData Data = Minimal(jmv1);
  TStockJpkMagDocument Pz = GoldenDocument(jmsPZ, 1, "PZ 1/2026", QDate(2026, 1, 5),
                                           {GoldenLine("T1", "A", "szt.", "2.5", "12.3456", "30.86")});
  Pz.Party = QStringLiteral("Kowalski & Syn <sp.j.>");
  Data.Documents = {Pz};
  const QString Xml = TStockJpkMagBuilder::BuildXml(Data);
  EXPECT_EQ(ValueOf(Xml, QStringLiteral("Dostawca")), QStringLiteral("Kowalski &amp; Syn &lt;sp.j.&gt;"));
  EXPECT_EQ(ValueOf(Xml, QStringLiteral("IloscPrzyjetaPZ")), QStringLiteral("2.5"));
  EXPECT_EQ(ValueOf(Xml, QStringLiteral("CenaJednPZ")), QStringLiteral("12.35"));
  // The value is not recomputed from the rounded price: 2.5 × 12.35 would give 30.88.
  EXPECT_EQ(ValueOf(Xml, QStringLiteral("WartoscPZ")), QStringLiteral("30.86"));
}

// Empty or blank inputs and a REGON that fails its check drop optional elements, while required
// texts such as Dostawca and JednostkaMiaryPZ fall back to "brak".
TEST_F(JpkMagXml, OptionalElementsAreLeftOut) {
  TStockJpkMagData Data = Minimal(jmv1);
  Data.Subject.Regon = QStringLiteral("123456789"); // wrong check digit
  Data.Subject.FlatNumber = QStringLiteral("  ");
  Data.Documents = {GoldenDocument(jmsPZ, 1, "PZ 1/2026", QDate(2026, 1, 5), {GoldenLine("", "A", "", "1", "1", "1")})};
  const QString Xml = TStockJpkMagBuilder::BuildXml(Data);
  for (const char* Absent : {"NumerFaPZ", "DataFaPZ", "etd:REGON", "etd:NrLokalu", "KodTowaruPZ", "NrKSeFPZ"})
    EXPECT_FALSE(Elements(Xml).contains(QLatin1String(Absent))) << Absent;
  EXPECT_EQ(ValueOf(Xml, QStringLiteral("Dostawca")), QStringLiteral("brak"));
  EXPECT_EQ(ValueOf(Xml, QStringLiteral("JednostkaMiaryPZ")), QStringLiteral("brak"));

  // Surrounding spaces are trimmed before the check, so this valid number is written.
  Data.Subject.Regon = QStringLiteral(" 123456785 ");
  Data.Subject.PostOffice = QStringLiteral("Warszawa 1");
  const QString Valid = TStockJpkMagBuilder::BuildXml(Data);
  EXPECT_EQ(ValueOf(Valid, QStringLiteral("etd:REGON")), QStringLiteral("123456785"));
  EXPECT_EQ(ValueOf(Valid, QStringLiteral("etd:Poczta")), QStringLiteral("Warszawa 1"));

  Data = Minimal(jmv2);
  // The country code is trimmed and upper-cased. A non-PL country writes AdresZagr, which has no
  // voivodeship, and an empty post code is accepted there.
  Data.Subject.CountryCode = QStringLiteral(" de ");
  Data.Subject.PostCode.clear();
  const QString Foreign = TStockJpkMagBuilder::BuildXml(Data);
  EXPECT_TRUE(Foreign.contains(QStringLiteral("<AdresZagr>\r\n        <etd:KodKraju>DE</etd:KodKraju>\r\n        "
                                              "<etd:Miejscowosc>Warszawa</etd:Miejscowosc>")));
  EXPECT_FALSE(Foreign.contains(QStringLiteral("etd:Wojewodztwo")));
}

// Each refusal is an EStockJpkMagError. The three cases are a PW document in structure 1,
// inventories kept when version-2 data is relabelled as structure 1, and an inventory missing its
// count end.
TEST_F(JpkMagXml, DataTheVersionCannotHoldIsRefused) {
  TStockJpkMagData Data = Minimal(jmv1);
  Data.Documents = {GoldenDocument(jmsPW, 1, "PW 1/2026", QDate(2026, 1, 5), {JpkMagLineOf("1", "1")})};
  EXPECT_EQ(MessageOf<EStockJpkMagError>([&] { TStockJpkMagBuilder::BuildXml(Data); }),
            QStringLiteral("Sekcji PW nie ma w strukturze JPK_MAG (1)."));
  Data = GoldenData(jmv2);
  Data.Version = jmv1;
  Data.Documents.clear();
  EXPECT_EQ(MessageOf<EStockJpkMagError>([&] { TStockJpkMagBuilder::BuildXml(Data); }),
            QStringLiteral("Sekcji INW nie ma w strukturze JPK_MAG (1)."));
  Data = GoldenData(jmv2);
  Data.Inventories[1].CountEnd = QDateTime();
  EXPECT_EQ(MessageOf<EStockJpkMagError>([&] { TStockJpkMagBuilder::BuildXml(Data); }),
            U("INW 2/2027: sekcja INW wymaga początku i końca spisu."));
}

// The NIP keeps only digits, and the warehouse code is trimmed with spaces and slashes turned into
// underscores: " MAG 1/A " gives MAG_1_A. An empty code becomes GLOWNY.
TEST_F(JpkMagXml, FileNameTakesTheNipDigitsTheCodeAndThePeriod) {
  TStockJpkMagData Data = Minimal(jmv1);
  Data.Subject.Nip = QStringLiteral("525-000-00-00");
  Data.WarehouseCode = QStringLiteral(" MAG 1/A ");
  Data.DateFrom = QDate(2026, 1, 1);
  Data.DateTo = QDate(2026, 1, 31);
  EXPECT_EQ(TStockJpkMagBuilder::FileName(Data), QStringLiteral("JPK_MAG_5250000000_MAG_1_A_2026-01-01_2026-01-31.xml"));
  Data.WarehouseCode.clear();
  EXPECT_EQ(TStockJpkMagBuilder::FileName(Data), QStringLiteral("JPK_MAG_5250000000_GLOWNY_2026-01-01_2026-01-31.xml"));
}

TEST_F(JpkMagXml, RootNamespacesAreThoseOfTheInstalledSchemas) {
  REQUIRE_OFFICIAL_SCHEMAS();
  const struct {
    TStockJpkMagVersion Version;
    const char* Types;
  } Cases[] = {{jmv1, "StrukturyDanych_v4-0E.xsd"}, {jmv2, "StrukturyDanych_v10-0E.xsd"}};
  for (const auto& Case : Cases) {
    // Section 1 of the CRLF-separated text is the line after the XML declaration, which is the
    // root tag.
    const QString Root = TStockJpkMagBuilder::BuildXml(Minimal(Case.Version)).section(QStringLiteral("\r\n"), 1, 1);
    auto NamespaceOf = [](const QString& AFile) {
      // Each namespace is read from the installed schema file itself, so the test needs the
      // official schema folder.
      return TargetNamespaceOf(QString::fromUtf8(TTestFolder::Read(QDir(OfficialSchemaFolder()).filePath(AFile))));
    };
    EXPECT_EQ(Root, QStringLiteral("<JPK xmlns=\"%1\" xmlns:etd=\"%2\">")
                        .arg(NamespaceOf(JpkMagSchemaFileName(Case.Version)), NamespaceOf(QLatin1String(Case.Types))));
  }
}
