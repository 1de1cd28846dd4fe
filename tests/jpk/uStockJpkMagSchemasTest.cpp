/*
 * Tests TStockJpkMagSchemas: the tax office lists read from the official schema files, the display
 * casing of office names, conversions between codes and choice texts, the version check around the
 * switch date, and how Validate reports problems. The JpkMagSchemas fixture runs
 * REQUIRE_OFFICIAL_SCHEMAS and points VARENTA_SCHEMA_FOLDER at the official folder while a test
 * runs. Tests declared with plain TEST work on strings only and need no schema files.
 */
#include "jpk/uStockJpkMagSchemas.h"

#include "uStockJpkMagGolden.h"
#include "uXmlSchemaTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

QString U8(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// FFolder is a member, so the override of the schema folder exists before SetUp runs and lasts for
// the whole test.
class JpkMagSchemas : public ::testing::Test {
protected:
  void SetUp() override { REQUIRE_OFFICIAL_SCHEMAS(); }
  TEnvOverride FFolder{"VARENTA_SCHEMA_FOLDER", OfficialSchemaFolder()};
};

} // namespace

// For each version there must be 400 offices with strictly ascending codes. The set size confirms
// that no code repeats.
TEST_F(JpkMagSchemas, TaxOfficesOfEitherVersion) {
  for (const TStockJpkMagVersion Version : {jmv1, jmv2}) {
    const TStockJpkMagTaxOffices Offices = TStockJpkMagSchemas::TaxOffices(Version);
    ASSERT_EQ(Offices.size(), 400);
    QSet<QString> Codes;
    for (qsizetype i = 0; i < Offices.size(); ++i) {
      Codes.insert(Offices[i].Code);
      if (i > 0) {
        EXPECT_LT(Offices[i - 1].Code, Offices[i].Code);
      }
    }
    EXPECT_EQ(Codes.size(), 400);
    EXPECT_EQ(Offices.first().Code, QStringLiteral("0202"));
    EXPECT_EQ(Offices.last().Code, QStringLiteral("3271"));
    // The first choice item is the same text as the first office's Text().
    EXPECT_EQ(TStockJpkMagSchemas::TaxOfficeItems(Offices).first(), Offices.first().Text());
  }
  // All schemas are copied except KodyUrzedowSkarbowych_v8-0E.xsd, the tax office file of version
  // 2. Version 1 reads its own v4 file, so it still lists 400 offices.
  TTestFolder Copy;
  for (const QFileInfo& Info : QDir(OfficialSchemaFolder()).entryInfoList({QStringLiteral("*.xsd")}))
    if (Info.fileName() != QLatin1String("KodyUrzedowSkarbowych_v8-0E.xsd")) QFile::copy(Info.filePath(), Copy.File(Info.fileName()));
  const TEnvOverride Missing("VARENTA_SCHEMA_FOLDER", Copy.Path());
  EXPECT_TRUE(TStockJpkMagSchemas::TaxOffices(jmv2).isEmpty());
  EXPECT_EQ(TStockJpkMagSchemas::TaxOffices(jmv1).size(), 400);
  // TaxOfficeText takes no version. With the version 2 list gone it falls back to the bare code,
  // even though the version 1 list still contains 1471.
  EXPECT_EQ(TStockJpkMagSchemas::TaxOfficeText(QStringLiteral("1471")), QStringLiteral("1471"));
}

// Each word is capitalised, also after a hyphen. Short joining words in mid-name (w, i, nad, pod,
// we) become lowercase, extra spaces collapse and the ends are trimmed. A "W" at the start stays
// capital.
TEST(JpkMagSchemaTexts, OfficeNamesTakeDisplayCase) {
  const struct {
    const char* Name;
    const char* Expected;
  } Cases[] = {
      {"URZĄD SKARBOWY W BOLESŁAWCU", "Urząd Skarbowy w Bolesławcu"},
      {"URZĄD SKARBOWY WROCŁAW-PSIE POLE", "Urząd Skarbowy Wrocław-Psie Pole"},
      {"ZACHODNIOPOMORSKI URZĄD SKARBOWY W SZCZECINIE", "Zachodniopomorski Urząd Skarbowy w Szczecinie"},
      {"  URZĄD   SKARBOWY  W  ŁODZI ", "Urząd Skarbowy w Łodzi"},
      {"PIERWSZY URZĄD SKARBOWY I OŚRODEK W NOWYM SĄCZU", "Pierwszy Urząd Skarbowy i Ośrodek w Nowym Sączu"},
      {"W ŚRODKU", "W Środku"},
      {"URZĄD NAD WISŁĄ POD GÓRĄ WE WSI", "Urząd nad Wisłą pod Górą we Wsi"},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(TStockJpkMagSchemas::OfficeNameCase(U8(Case.Name)), U8(Case.Expected)) << Case.Name;
}

// TaxOfficeCode trims and cuts at the " - " separator, so "1471-x" survives whole. An office with
// an empty name shows only its code. IndexOfTaxOffice trims but needs an exact, case-sensitive
// match, so "01471" and "02ab" give -1. A blank code gives empty text.
TEST(JpkMagSchemaTexts, CodesAndChoiceTexts) {
  const TStockJpkMagTaxOffices Offices{{QStringLiteral("1471"), U8("Urząd Skarbowy Warszawa-Śródmieście")},
                                       {QStringLiteral("02AB"), QString()}};
  EXPECT_EQ(TStockJpkMagSchemas::TaxOfficeCode(Offices[0].Text()), QStringLiteral("1471"));
  EXPECT_EQ(TStockJpkMagSchemas::TaxOfficeCode(QStringLiteral("  1471  ")), QStringLiteral("1471"));
  EXPECT_EQ(TStockJpkMagSchemas::TaxOfficeCode(QStringLiteral(" 1471-x ")), QStringLiteral("1471-x"));
  EXPECT_EQ(Offices[1].Text(), QStringLiteral("02AB"));
  EXPECT_EQ(TStockJpkMagSchemas::IndexOfTaxOffice(Offices, QStringLiteral(" 1471 ")), 0);
  EXPECT_EQ(TStockJpkMagSchemas::IndexOfTaxOffice(Offices, QStringLiteral("01471")), -1);
  EXPECT_EQ(TStockJpkMagSchemas::IndexOfTaxOffice(Offices, QStringLiteral("02ab")), -1);
  EXPECT_EQ(TStockJpkMagSchemas::TaxOfficeText(QStringLiteral("   ")), QString());
}

// A known code becomes "code - name", and TaxOfficeCode turns that text back into the code. An
// unknown code such as 9999 comes back unchanged.
TEST_F(JpkMagSchemas, ChoiceTextOfAKnownCode) {
  const QString Text = TStockJpkMagSchemas::TaxOfficeText(QStringLiteral(" 1471 "));
  EXPECT_EQ(Text, U8("1471 - Pierwszy Mazowiecki Urząd Skarbowy w Warszawie"));
  EXPECT_EQ(TStockJpkMagSchemas::TaxOfficeCode(Text), QStringLiteral("1471"));
  EXPECT_EQ(TStockJpkMagSchemas::TaxOfficeText(QStringLiteral("9999")), QStringLiteral("9999"));
}

// 31.12.2026 yields version 1 and 01.01.2027 yields version 2, and both are reported as current.
TEST_F(JpkMagSchemas, TheVersionIsCurrentOnBothSidesOfTheSwitch) {
  const TFormVersionCheck Last = TStockJpkMagSchemas::CheckVersion(QDate(2026, 12, 31));
  EXPECT_TRUE(Last.IsCurrent());
  EXPECT_EQ(Last.Code, QStringLiteral("JPK_MAG (1)"));
  const TFormVersionCheck First = TStockJpkMagSchemas::CheckVersion(QDate(2027, 1, 1));
  EXPECT_TRUE(First.IsCurrent());
  EXPECT_EQ(First.Code, QStringLiteral("JPK_MAG (2)"));
}

// Validate returns its problems as a list of messages. The out-parameter tells whether the check
// could not be run.
TEST_F(JpkMagSchemas, ValidateNeverRaises) {
  TTestFolder Root;
  bool Unavailable = true;
  EXPECT_TRUE(TStockJpkMagSchemas::Validate(QString::fromUtf8(TTestFolder::Read(GoldenFile(jmv1))), jmv1, Root.Path(),
                                            &Unavailable)
                  .isEmpty());
  // A valid file leaves no messages and sets Unavailable to false, even though it started as true.
  EXPECT_FALSE(Unavailable);
  const QStringList Broken = TStockJpkMagSchemas::Validate(QStringLiteral("<JPK>"), jmv1, Root.Path(), &Unavailable);
  ASSERT_EQ(Broken.size(), 1);
  EXPECT_TRUE(Broken[0].startsWith(U8("Dokument nie jest poprawnym XML: "))) << Broken[0].toStdString();

  const QString File = Root.Write(QStringLiteral("plik"), "x");
  // The cache folder lies beneath a regular file, so preparing the schema fails. The Unavailable
  // pointer is left out here.
  const QStringList Blocked = TStockJpkMagSchemas::Validate(QStringLiteral("<JPK/>"), jmv1, File + QStringLiteral("/cache"));
  ASSERT_EQ(Blocked.size(), 1);
  EXPECT_TRUE(Blocked[0].startsWith(U8("Nie można przygotować schematu JPK_MAG (1): "))) << Blocked[0].toStdString();

  const QStringList Second = TStockJpkMagSchemas::Validate(QString::fromUtf8(TTestFolder::Read(GoldenFile(jmv2))), jmv2,
                                                           Root.Path(), &Unavailable);
  // For the version 2 file, Unavailable turns true and the only message names KodyWalut_v1-0E.xsd.
  EXPECT_TRUE(Unavailable);
  ASSERT_EQ(Second.size(), 1);
  EXPECT_TRUE(Second[0].contains(QStringLiteral("KodyWalut_v1-0E.xsd"))) << Second[0].toStdString();
}
