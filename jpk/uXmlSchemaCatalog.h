#pragma once
// XML schema files of the program: the schema record, the text functions over a schema, and the built-in
// catalogue. The official files are not part of the program: each one is read from the schema folder of
// the installation and used only when its bytes carry the SHA-256 of the official file (the hash table
// compiled into the program).
#include "common/uException.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>

enum TXmlSchemaSource { xssProgram = 1, xssServer = 2 };

struct TXmlSchemaFile {
  int Id = 0;
  QString FileName;
  QString Structure;
  QString Code;
  QString Namespace;
  QString Content;
  QString Sha256;
  QDate ValidFrom;     // null: no lower bound
  QDate ValidTo;       // null: no upper bound
  QDate PeriodChanged;
  TXmlSchemaSource Source = xssProgram;
  QDateTime AddedAt;   // null for a built-in file

  bool IsMain() const { return !Structure.isEmpty(); }
  // Both ends inclusive; only the day counts. A library schema never applies.
  bool AppliesTo(const QDate& ADate) const;
  bool AppliesTo(const QDateTime& ADate) const { return AppliesTo(ADate.date()); }
  QString Description() const;
};

using TXmlSchemaFiles = QList<TXmlSchemaFile>;

VARENTA_DECLARE_EXCEPTION(EXmlSchemaError, Exception);
// A catalogue file missing from the schema folder, or one whose bytes are not the official ones.
VARENTA_DECLARE_EXCEPTION(EXmlSchemaUnavailable, EXmlSchemaError);

// One catalogue row; dates "YYYY-MM-DD" or empty. UTF-8 texts.
struct TBuiltInEntry {
  const char* ResourceName;
  const char* FileName;
  const char* Structure;
  const char* Code;
  const char* ValidFrom;
  const char* ValidTo;
};

// 1 → xssProgram, 2 → xssServer; anything else raises EArgumentOutOfRangeException.
TXmlSchemaSource SchemaSourceOf(int ACode);
void AddSchemaFile(TXmlSchemaFiles& AList, const TXmlSchemaFile& AFile);
// First entry of that file name ignoring case, or -1.
qsizetype IndexOfSchemaFile(const TXmlSchemaFiles& AList, const QString& AFileName);
QString StripBom(const QString& AText);
// Base64 of the SHA-256 of the UTF-8 bytes of the text without its byte-order mark (44 characters).
QString ContentSha256(const QString& AText);
QString TargetNamespaceOf(const QString& AText);
// File names of every schemaLocation value (the part after the last slash), in order, once each.
QStringList SchemaLocationsOf(const QString& AText);

// The main schema, then every file it references, found with AFind, in breadth-first order of discovery.
// A file AFind cannot find raises EXmlSchemaError with AMissingText filled with its name and the main
// schema's description.
TXmlSchemaFiles SchemaClosure(const TXmlSchemaFile& AMain,
                              const std::function<bool(const QString&, TXmlSchemaFile&)>& AFind,
                              const QString& AMissingText);

class TXmlSchemaCatalog {
public:
  TXmlSchemaCatalog() = delete;

  static std::span<const TBuiltInEntry> Entries();
  // Official SHA-256 (lower-case hex) by lower-case file name.
  static const QHash<QString, QString>& OfficialHashes();
  // The schema folder of the installation (TInstallSettings::SchemaFolder).
  static QString Folder();

  // "" → null date; else "YYYY-MM-DD"; anything else raises EConvertError.
  static QDate ParseCatalogDate(const QString& AText);
  // The checked text of the catalogue file of a resource name, without its byte-order mark.
  static QString ResourceText(const QString& AResourceName);
  static TXmlSchemaFile EntryFile(const TBuiltInEntry& AEntry);
  static TXmlSchemaFile LoadEntry(const TBuiltInEntry& AEntry);
  // Every main row without content, in catalogue order.
  static TXmlSchemaFiles MainSchemas();
  static bool FindBuiltIn(const QString& AFileName, TXmlSchemaFile& AFile);
  // The main schema, then every file it needs in order of discovery.
  static TXmlSchemaFiles SchemaSet(const QString& AMainFileName);
};

// Tests: replaces the catalogue rows and/or the hash table while it lives. Not for concurrent use.
class TXmlSchemaCatalogOverride {
public:
  explicit TXmlSchemaCatalogOverride(std::span<const TBuiltInEntry> AEntries);
  explicit TXmlSchemaCatalogOverride(const QHash<QString, QString>& AHashes);
  TXmlSchemaCatalogOverride(std::span<const TBuiltInEntry> AEntries, const QHash<QString, QString>& AHashes);
  ~TXmlSchemaCatalogOverride();
  TXmlSchemaCatalogOverride(const TXmlSchemaCatalogOverride&) = delete;
  TXmlSchemaCatalogOverride& operator=(const TXmlSchemaCatalogOverride&) = delete;

private:
  bool FEntries = false;
  bool FHashes = false;
};
