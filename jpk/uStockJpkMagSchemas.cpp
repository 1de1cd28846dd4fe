/*
 * Reads the tax offices from a JPK_MAG version's built-in tax-office code schema and puts their
 * names into Polish display case. It also converts between an office code and its choice text
 * "code - name". Besides that, it checks the form version for a day and validates a finished file;
 * the process-wide schema store is used only when it holds the version's main schema. When the
 * catalogue fails, the office list is empty, and when validation fails, the exception becomes an
 * error message.
 */
#include "jpk/uStockJpkMagSchemas.h"

#include "common/uFormat.h"
#include "jpk/uXmlSchemaCatalog.h"
#include "jpk/uXmlSchemaValidator.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString TaxOfficeFile(TStockJpkMagVersion AVersion) {
  // Version (2) reads one code schema, and every other version reads the other.
  return AVersion == jmv2 ? QStringLiteral("KodyUrzedowSkarbowych_v8-0E.xsd")
                          : QStringLiteral("KodyUrzedowSkarbowych_v4-0E.xsd");
}

const QLocale& Polish() {
  // Built once, on first use, and shared by every change of letter case here.
  static const QLocale Locale(QLocale::Polish, QLocale::Poland);
  return Locale;
}

QString FirstUpper(const QString& AText) {
  if (AText.isEmpty()) return AText;
  // Takes two code units when the text starts with a surrogate pair, so the first character is not
  // split.
  const qsizetype First = AText.front().isHighSurrogate() && AText.size() > 1 ? 2 : 1;
  return Polish().toUpper(AText.left(First)) + AText.mid(First);
}

} // namespace

QString TStockJpkMagTaxOffice::Text() const { return Name.isEmpty() ? Code : Code + QStringLiteral(" - ") + Name; }

// Returns a reference to the static pointer so a host can set it; it starts as null.
TXmlSchemaRepository*& JpkMagSchemaStore() {
  static TXmlSchemaRepository* Store = nullptr;
  return Store;
}

TStockJpkMagTaxOffices TStockJpkMagSchemas::TaxOffices(TStockJpkMagVersion AVersion) {
  TXmlSchemaFile File;
  try {
    if (!TXmlSchemaCatalog::FindBuiltIn(TaxOfficeFile(AVersion), File)) return {};
  } catch (const EXmlSchemaError&) {
    return {}; // not installed, or not the official file
  }
  // Each match gives a four-digit code and the documentation text after it; entries laid out any
  // other way are not found.
  static const QRegularExpression Office(QStringLiteral(
      "<xsd:enumeration\\s+value=\"(\\d{4})\"\\s*>\\s*<xsd:annotation>\\s*<xsd:documentation>([^<]*)</xsd:documentation>"));
  TStockJpkMagTaxOffices Offices;
  for (const QRegularExpressionMatch& Match : Office.globalMatch(File.Content))
    Offices.append({Match.captured(1), OfficeNameCase(Match.captured(2))});
  // A stable sort, so offices with the same code keep the schema's order.
  std::stable_sort(Offices.begin(), Offices.end(), [](const TStockJpkMagTaxOffice& A, const TStockJpkMagTaxOffice& B) {
    return A.Code < B.Code;
  });
  return Offices;
}

QString TStockJpkMagSchemas::OfficeNameCase(const QString& AName) {
  static const QStringList Small{QStringLiteral("w"), QStringLiteral("we"), QStringLiteral("nad"), QStringLiteral("pod"),
                                 QStringLiteral("i")};
  QStringList Words;
  // Small words stay lower case and every other word is capitalised per hyphen part, so
  // "BIAŁA-PODLASKA" becomes "Biała-Podlaska"; runs of spaces shrink to one, and the final
  // FirstUpper capitalises a leading small word.
  for (const QString& Word : AName.trimmed().split(u' ', Qt::SkipEmptyParts)) {
    const QString Lower = Polish().toLower(Word);
    if (Small.contains(Lower)) {
      Words << Lower;
      continue;
    }
    QStringList Parts = Lower.split(u'-');
    for (QString& Part : Parts) Part = FirstUpper(Part);
    Words << Parts.join(u'-');
  }
  return FirstUpper(Words.join(u' '));
}

qsizetype TStockJpkMagSchemas::IndexOfTaxOffice(const TStockJpkMagTaxOffices& AOffices, const QString& ACode) {
  const QString Code = ACode.trimmed();
  // A linear scan that compares whole codes, with no trimming of the office codes.
  for (qsizetype i = 0; i < AOffices.size(); ++i)
    if (AOffices[i].Code == Code) return i;
  return -1;
}

QStringList TStockJpkMagSchemas::TaxOfficeItems(const TStockJpkMagTaxOffices& AOffices) {
  QStringList Items;
  Items.reserve(AOffices.size());
  for (const TStockJpkMagTaxOffice& Office : AOffices) Items << Office.Text();
  return Items;
}

QString TStockJpkMagSchemas::TaxOfficeText(const QString& ACode) {
  const QString Code = ACode.trimmed();
  if (Code.isEmpty()) return QString();
  // Always looks in the version (2) list, and reads the schema again on every call.
  const TStockJpkMagTaxOffices Offices = TaxOffices(jmv2);
  const qsizetype Index = IndexOfTaxOffice(Offices, Code);
  return Index >= 0 ? Offices[Index].Text() : Code;
}

QString TStockJpkMagSchemas::TaxOfficeCode(const QString& AText) {
  const QString Text = AText.trimmed();
  // Undoes Text(): "1234 - Name" gives "1234", and text without " - " comes back whole.
  const qsizetype Dash = Text.indexOf(QStringLiteral(" - "));
  return Dash >= 0 ? Text.left(Dash).trimmed() : Text;
}

TFormVersionCheck TStockJpkMagSchemas::CheckVersion(const QDate& ADay) {
  return TFormVersions::Check(QStringLiteral("JPK_MAG"), ADay, JpkMagVersionCodes(), fpkDay);
}

QStringList TStockJpkMagSchemas::Validate(const QString& AXml, TStockJpkMagVersion AVersion, const QString& ARoot,
                                          bool* AUnavailable) {
  // Cleared first, so the caller also reads false on the exception paths.
  if (AUnavailable) *AUnavailable = false;
  try {
    const QString Main = JpkMagSchemaFileName(AVersion);
    TXmlSchemaRepository* Store = JpkMagSchemaStore();
    // The store goes to the validator only when it holds the version's main schema; otherwise the
    // validator gets null.
    TXmlSchemaRepository* Reader = Store && TXmlSchemaValidator::HasSchema(Main, Store) ? Store : nullptr;
    const TXmlSchemaValidationResult Result = TXmlSchemaValidator::Validate(AXml, Main, Reader, ARoot, true);
    if (AUnavailable) *AUnavailable = Result.Unavailable;
    return Result.ErrorList();
  } catch (const Exception& E) {
    return {Format(QString::fromUtf8("Nie można przygotować schematu %s: %s"), JpkMagVersionText(AVersion), E.Message())};
  } catch (const std::exception& E) {
    return {Format(QString::fromUtf8("Nie można przygotować schematu %s: %s"), JpkMagVersionText(AVersion),
                   QString::fromUtf8(E.what()))};
  } catch (...) {
    return {Format(QString::fromUtf8("Nie można przygotować schematu %s: %s"), JpkMagVersionText(AVersion),
                   QString::fromUtf8("nieznany błąd"))};
  }
}
