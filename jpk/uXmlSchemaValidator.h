#pragma once
// Validation of an XML text against a schema set (a main schema and every file it needs). The set is
// written into a content-addressed folder of the user's schema cache and the main schema is loaded from
// there, its imports resolved by name inside that folder; nothing is fetched. The identifier types of
// one type library are flattened on the way.
#include "jpk/uXmlSchemaCatalog.h"

#include <QString>
#include <QStringList>

class TXmlSchemaRepository;

struct TXmlSchemaValidationResult {
  QString Error;      // the first or only error; empty: valid
  QStringList Errors; // every error, when all were asked for and the schema check failed
  TXmlSchemaFile Schema; // the main schema, without content; its file name even when the set failed
  // The set could not be built because a file is not installed or not the official one: no check ran.
  bool Unavailable = false;

  bool IsValid() const { return Error.isEmpty() && !Unavailable; }
  QStringList ErrorList() const;
};

class TXmlSchemaValidator {
public:
  TXmlSchemaValidator() = delete;

  // The user's schema cache (PlatformSchemaCacheFolder).
  static QString CacheRoot();
  // The set folder of AFiles under ARoot: the first 16 hex digits of the SHA-256 of its key.
  static QString SetFolder(const TXmlSchemaFiles& AFiles, const QString& ARoot);
  // Writes the set into its folder under ARoot (the cache root when empty) and returns the folder; only
  // a missing or changed file is written. Raises EXmlSchemaError for an empty set or a folder or file
  // that cannot be written.
  static QString WriteSchemaSet(const TXmlSchemaFiles& AFiles, const QString& ARoot);
  // AText with the simple type AName (and the simple types nested in it) replaced by AReplacement.
  static QString ReplaceSimpleType(const QString& AText, const QString& AName, const QString& AReplacement);
  // The NIP and PESEL identifier chains flattened to the pattern of their last link.
  static QString PatchIdentifierTypes(const QString& AText);
  // With a table reader: whether the table holds the file; without one: the built-in catalogue.
  static bool HasSchema(const QString& AFileName, TXmlSchemaRepository* AReader);
  // Builds the set of AMainFileName (from the table when AReader is given) and validates against it.
  static TXmlSchemaValidationResult Validate(const QString& AXml, const QString& AMainFileName,
                                             TXmlSchemaRepository* AReader, const QString& ARoot, bool AAllErrors);
  static TXmlSchemaValidationResult ValidateSet(const QString& AXml, const TXmlSchemaFiles& AFiles,
                                                const QString& ARoot, bool AAllErrors);
};
