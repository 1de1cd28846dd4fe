/*
 * Validates XML text against a set of schema files held in memory, taken from the schema table
 * through a TXmlSchemaRepository or from the built-in catalogue. Validate assembles the set.
 * ValidateSet writes it through WriteSchemaSet into a folder named after a digest of the file
 * names and their SHA-256 values, loads the first file from that folder as the main schema and
 * runs the platform validator. Before each file is written, PatchIdentifierTypes rewrites the NIP
 * and PESEL simple-type chains, using ReplaceSimpleType to cut out each named type together with
 * its nested types. Every outcome comes back as a TXmlSchemaValidationResult, and failures while
 * building the set become its Error text.
 */
#include "jpk/uXmlSchemaValidator.h"

#include "common/uFormat.h"
#include "jpk/uXmlSchemaRepository.h"
#include "platform/uPlatformCrypto.h"
#include "platform/uPlatformFiles.h"
#include "platform/uPlatformPaths.h"
#include "platform/uPlatformXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// A name that stays inside the set folder: no path, not "." or "..".
bool IsPlainFileName(const QString& AName) {
  // Rejects the empty name, ".", "..", both kinds of slash and NUL, so the name joined to the set
  // folder always names an entry directly inside that folder.
  return !AName.isEmpty() && AName != QLatin1String(".") && AName != QLatin1String("..") && !AName.contains(u'/') &&
         !AName.contains(u'\\') && !AName.contains(QChar(0));
}

// Joins "name:sha;" for each file in list order, so the same files in another order give another
// key and another folder. It uses each file's Sha256 field as given, not a hash of the patched
// text.
QString SetKey(const TXmlSchemaFiles& AFiles) {
  QString key;
  for (const TXmlSchemaFile& file : AFiles) key += file.FileName + u':' + file.Sha256 + u';';
  return key;
}

// The reason with the position of its node, or of its line when no node is known.
QString ErrorText(const TPlatformXmlError& AError) {
  // The trimmed path wins over the line. A line of 0 or less counts as unknown, and then the bare
  // reason is returned.
  if (!AError.Path.trimmed().isEmpty()) return AError.Reason + QStringLiteral(" (") + AError.Path.trimmed() + u')';
  if (AError.Line > 0) return Format(Text("%s (wiersz %d)"), AError.Reason, AError.Line);
  return AError.Reason;
}

} // namespace

QStringList TXmlSchemaValidationResult::ErrorList() const {
  // Prefers the full list. Otherwise it wraps the single Error, so a failure without a list still
  // yields one entry.
  if (!Errors.isEmpty()) return Errors;
  if (!Error.isEmpty()) return {Error};
  return {};
}

QString TXmlSchemaValidator::CacheRoot() { return PlatformSchemaCacheFolder(); }

QString TXmlSchemaValidator::SetFolder(const TXmlSchemaFiles& AFiles, const QString& ARoot) {
  const QString root = ARoot.isEmpty() ? CacheRoot() : ARoot;
  // The 16 hex digits keep 64 bits of the digest. Equal keys always map to the same folder, so a
  // set written once is reused by later validations.
  const QString digest = QString::fromLatin1(PlatformSha256(SetKey(AFiles).toUtf8()).toHex().left(16));
  return QDir(root).filePath(digest);
}

QString TXmlSchemaValidator::WriteSchemaSet(const TXmlSchemaFiles& AFiles, const QString& ARoot) {
  // Every name is checked before the folder is created, so a set with one bad name writes nothing
  // at all.
  if (AFiles.isEmpty()) throw EXmlSchemaError(Text("Brak schematów do zapisania."));
  for (const TXmlSchemaFile& file : AFiles)
    if (!IsPlainFileName(file.FileName))
      throw EXmlSchemaError(Format(Text("Nieprawidłowa nazwa pliku schematu \"%s\"."), file.FileName));
  const QString folder = SetFolder(AFiles, ARoot);
  QString error;
  if (!PlatformCreatePrivateFolder(folder, error))
    throw EXmlSchemaError(
        Format(Text("Nie można utworzyć folderu schematów \"%s\": %s"), QDir::toNativeSeparators(folder), error));
  for (const TXmlSchemaFile& file : AFiles) {
    const QString path = QDir(folder).filePath(file.FileName);
    // The file on disk holds the patched text, so the comparison below is made against the patched
    // form, not the stored content.
    const QString text = PatchIdentifierTypes(file.Content);
    QFile existing(path);
    // A file whose content hash already matches is left alone. A file that cannot be opened is
    // simply written again.
    if (existing.exists() && existing.open(QIODevice::ReadOnly) &&
        ContentSha256(QString::fromUtf8(existing.readAll())) == ContentSha256(text))
      continue;
    // Releases the read handle before the same path is written.
    existing.close();
    // The BOM is stripped and the text is stored as UTF-8.
    if (!PlatformWriteFileDurable(path, StripBom(text).toUtf8(), error))
      throw EXmlSchemaError(
          Format(Text("Nie można zapisać pliku schematu \"%s\": %s"), QDir::toNativeSeparators(path), error));
  }
  return folder;
}

QString TXmlSchemaValidator::ReplaceSimpleType(const QString& AText, const QString& AName, const QString& AReplacement) {
  static const QString OpenTag = QStringLiteral("<xsd:simpleType");
  static const QString CloseTag = QStringLiteral("</xsd:simpleType>");
  // The closing quote after the name stops "TNrNIP1" from matching "TNrNIP10". Only the first
  // declaration found is replaced, and an absent name returns the text unchanged.
  const qsizetype start = AText.indexOf(QStringLiteral("<xsd:simpleType name=\"") + AName + u'"');
  if (start < 0) return AText;
  const qsizetype bodyStart = AText.indexOf(u'>', start);
  if (bodyStart < 0) return AText;
  qsizetype position = bodyStart + 1;
  int depth = 1;
  // Counts nested opening and closing tags until it reaches the one that closes the found type.
  // For example, an outer type holding one inner type goes through depth 1, 2, 1, 0 and stops
  // after the outer close. A missing close tag returns the text untouched.
  while (depth > 0) {
    const qsizetype open = AText.indexOf(OpenTag, position);
    const qsizetype close = AText.indexOf(CloseTag, position);
    if (close < 0) return AText;
    if (open < 0 || open > close) {
      --depth;
      position = close + CloseTag.size();
    } else {
      ++depth;
      position = open + OpenTag.size();
    }
  }
  // position now lies just past the matching close tag, so the whole declaration, nested types
  // included, is cut out.
  return AText.left(start) + AReplacement + AText.mid(position);
}

QString TXmlSchemaValidator::PatchIdentifierTypes(const QString& AText) {
  static const QString Replacement = QStringLiteral(
      "<xsd:simpleType name=\"%s\"><xsd:restriction base=\"xsd:token\"><xsd:pattern value=\"%s\"/></xsd:restriction>"
      "</xsd:simpleType>");
  QString result = AText;
  for (const QString& stem : {QStringLiteral("TNrNIP"), QStringLiteral("TNrPESEL")}) {
    // The link numbered 9 supplies the pattern. When it is missing, the chain of this stem stays
    // as it is.
    const qsizetype last = AText.indexOf(QStringLiteral("<xsd:simpleType name=\"") + stem + QStringLiteral("9\""));
    if (last < 0) continue;
    static const QString PatternTag = QStringLiteral("<xsd:pattern value=\"");
    // Searches the unpatched input and takes the first pattern value found after the start of the
    // link-9 declaration.
    const qsizetype pattern = AText.indexOf(PatternTag, last);
    if (pattern < 0) continue;
    const qsizetype valueStart = pattern + PatternTag.size();
    const qsizetype valueEnd = AText.indexOf(u'"', valueStart);
    if (valueEnd < 0) continue;
    const QString base = AText.mid(valueStart, valueEnd - valueStart);
    // Ten names: stem_Ex and stem1 to stem9. Each of them, link 9 included, becomes a token
    // restriction holding that single pattern.
    QStringList names{stem + QStringLiteral("_Ex")};
    for (int i = 1; i <= 9; ++i) names.append(stem + QString::number(i));
    for (const QString& name : names) result = ReplaceSimpleType(result, name, Format(Replacement, name, base));
  }
  return result;
}

bool TXmlSchemaValidator::HasSchema(const QString& AFileName, TXmlSchemaRepository* AReader) {
  TXmlSchemaFile file;
  return AReader ? AReader->FindByFileName(AFileName, file) : TXmlSchemaCatalog::FindBuiltIn(AFileName, file);
}

TXmlSchemaValidationResult TXmlSchemaValidator::Validate(const QString& AXml, const QString& AMainFileName,
                                                         TXmlSchemaRepository* AReader, const QString& ARoot,
                                                         bool AAllErrors) {
  TXmlSchemaValidationResult result;
  result.Schema.FileName = AMainFileName;
  TXmlSchemaFiles files;
  try {
    if (AReader) {
      TXmlSchemaFile main;
      // A main file absent from the table is reported as an ordinary error, and Unavailable stays
      // false.
      if (!AReader->FindByFileName(AMainFileName, main)) {
        result.Error = Format(Text("Brak schematu XSD %s w bazie schematów programu."), AMainFileName);
        return result;
      }
      files = AReader->SchemaSet(main);
    } else {
      files = TXmlSchemaCatalog::SchemaSet(AMainFileName);
    }
  } catch (const EXmlSchemaUnavailable& e) {
    result.Error = e.Message();
    result.Unavailable = true;
    return result;
  } catch (const EXmlSchemaError& e) {
    result.Error = e.Message();
    return result;
  }
  // Errors raised while ValidateSet writes the set are not caught here and leave this method.
  return ValidateSet(AXml, files, ARoot, AAllErrors);
}

TXmlSchemaValidationResult TXmlSchemaValidator::ValidateSet(const QString& AXml, const TXmlSchemaFiles& AFiles,
                                                            const QString& ARoot, bool AAllErrors) {
  TXmlSchemaValidationResult result;
  if (AFiles.isEmpty()) {
    result.Error = Text("Brak schematu XSD do sprawdzenia dokumentu.");
    return result;
  }
  // The first file is the main schema. Its content is cleared so the result carries no schema
  // text.
  result.Schema = AFiles.first();
  result.Schema.Content.clear();
  const QString description = result.Schema.Description();
  const QString folder = WriteSchemaSet(AFiles, ARoot);

  TPlatformXmlSchemaError schemaError = xseNone;
  QString reason;
  // Imports of the main schema are resolved by file name inside the set folder.
  const std::unique_ptr<TPlatformXmlSchema> schema =
      TPlatformXmlSchema::Load(folder, result.Schema.FileName, schemaError, reason);
  if (!schema) {
    // xseSchema means the schema itself is invalid. Any other code is reported as a failure to
    // load it.
    result.Error = Format(schemaError == xseSchema ? Text("Błąd schematu %s: %s") : Text("Nie można wczytać schematu %s: %s"),
                          description, reason);
    return result;
  }

  const TPlatformXmlValidation validation = TPlatformXmlValidation::Run(*schema, StripBom(AXml).toUtf8(), AAllErrors);
  if (!validation.WellFormed) {
    result.Error = Text("Dokument nie jest poprawnym XML: ") + validation.ParseError;
    return result;
  }
  if (!validation.Errors.isEmpty()) {
    // Error carries only the first reason, without its position. The positioned texts go to Errors
    // when all errors were asked for.
    result.Error = Format(Text("Dokument niezgodny ze schematem %s: %s"), description, validation.Errors.first().Reason);
    if (AAllErrors)
      for (const TPlatformXmlError& error : validation.Errors) result.Errors.append(ErrorText(error));
  }
  return result;
}
