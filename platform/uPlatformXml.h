#pragma once
// W3C XML Schema validation over libxml2.
//
// Nothing is ever fetched: a schema's imports and includes are read by the base name of their
// location from the folder the schema was loaded from, through one process-wide entity loader that
// reads the calling thread's folder and refuses every other request (documents have no folder, so
// every external request of a document is refused). Documents are read as a stream, never as a tree,
// without DTD loading or entity substitution, and a DOCTYPE is refused.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

struct TPlatformXmlSchemaImpl;

// Where a schema failed: its files could not be read or are not well-formed (xseLoad), or the
// schema itself is wrong (xseSchema).
enum TPlatformXmlSchemaError { xseNone, xseLoad, xseSchema };

class TPlatformXmlSchema {
public:
  // Parses AFolder/AFileName; on failure returns null with the first reason in AReason.
  static std::unique_ptr<TPlatformXmlSchema> Load(const QString& AFolder, const QString& AFileName,
                                                  TPlatformXmlSchemaError& AError, QString& AReason);
  ~TPlatformXmlSchema();
  TPlatformXmlSchema(const TPlatformXmlSchema&) = delete;
  TPlatformXmlSchema& operator=(const TPlatformXmlSchema&) = delete;

private:
  friend struct TPlatformXmlValidation;
  TPlatformXmlSchema();
  std::unique_ptr<TPlatformXmlSchemaImpl> FImpl;
};

// One error of a document.
struct TPlatformXmlError {
  QString Reason; // libxml2's text, trimmed
  QString Path;   // the node's path when one is known
  int Line = 0;   // the line, 0 when unknown
};

struct TPlatformXmlValidation {
  bool WellFormed = true;        // false: ParseError holds why
  QString ParseError;
  QList<TPlatformXmlError> Errors; // schema errors in document order; only the first unless AAllErrors

  bool IsValid() const { return WellFormed && Errors.isEmpty(); }

  // Reads the UTF-8 text AUtf8 as a stream against ASchema.
  static TPlatformXmlValidation Run(const TPlatformXmlSchema& ASchema, const QByteArray& AUtf8, bool AAllErrors);
};

// What the entity loader was asked since the process started: every request, the files it opened
// (inside the folder of a schema being loaded) and the requests it refused.
struct TPlatformXmlLoaderCounts {
  int Requests = 0;
  int Opened = 0;
  int Refused = 0;
};
TPlatformXmlLoaderCounts PlatformXmlLoaderCounts();
