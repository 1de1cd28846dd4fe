/*
 * Loads W3C XML schemas and validates UTF-8 documents against them with libxml2. Every external
 * entity request goes through FolderLoader. Load sets the thread's folder through TFolderScope
 * while it parses, so imports and includes resolve only to files in that folder. Run sets the
 * folder empty, so the loader refuses each of a document's external requests. Structured error
 * handlers collect the errors, either into TSchemaErrors or, through TReadState, into the
 * TPlatformXmlValidation being built. Both entry points call InitLibrary first, and the loader's
 * counters are atomics shared by all threads.
 */
#include "platform/uPlatformXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>

#include <atomic>
#include <mutex>

struct TPlatformXmlSchemaImpl {
  xmlSchemaPtr Schema = nullptr;
  ~TPlatformXmlSchemaImpl() {
    if (Schema) xmlSchemaFree(Schema);
  }
};

namespace {

// Each request adds to GRequests and to exactly one of GOpened and GRefused.
std::atomic<int> GRequests{0};
std::atomic<int> GOpened{0};
std::atomic<int> GRefused{0};

// The folder of the schema the calling thread is loading; empty: refuse every request.
thread_local QString GFolder;

class TFolderScope {
public:
  // Saves the previous folder and restores it on destruction. Nested scopes on one thread
  // therefore unwind in order, and every return path of Load and Run resets the folder.
  explicit TFolderScope(const QString& AFolder) : FSaved(GFolder) { GFolder = AFolder; }
  ~TFolderScope() { GFolder = FSaved; }
  TFolderScope(const TFolderScope&) = delete;
  TFolderScope& operator=(const TFolderScope&) = delete;

private:
  QString FSaved;
};

// The file name a location asks for: the part after its last slash, without query or fragment,
// percent-decoded; empty when it is not a plain file name.
QString BaseNameOf(const char* AUrl) {
  QString location = QString::fromUtf8(AUrl);
  const qsizetype cut = location.indexOf(QRegularExpression(QStringLiteral("[?#]")));
  if (cut >= 0) location.truncate(cut);
  // Example: "sub/a%20b.xsd?x=1" is cut to "sub/a%20b.xsd", the last slash leaves "a%20b.xsd", and
  // decoding gives "a b.xsd".
  const qsizetype slash = std::max(location.lastIndexOf(u'/'), location.lastIndexOf(u'\\'));
  const QString name = QUrl::fromPercentEncoding(location.mid(slash + 1).toUtf8());
  // Checked after decoding. "..%2Fx.xsd" has no slash before decoding, but it decodes to
  // "../x.xsd" and is rejected. "." and ".." name folders, not files.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/') ||
      name.contains(u'\\') || name.contains(QChar(0)))
    return QString();
  return name;
}

// The folder is copied from the thread-local, so only the calling thread's scope counts. A request
// is opened only when the folder is set, the name is a plain file name and that file exists in the
// folder. A null return refuses the request.
xmlParserInputPtr FolderLoader(const char* AUrl, const char*, xmlParserCtxtPtr AContext) {
  ++GRequests;
  const QString folder = GFolder;
  const QString name = AUrl ? BaseNameOf(AUrl) : QString();
  const QString path = folder.isEmpty() || name.isEmpty() ? QString() : QDir(folder).filePath(name);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    ++GRefused;
    return nullptr;
  }
  ++GOpened;
  return xmlNewInputFromFile(AContext, QFile::encodeName(path).constData());
}

void InitLibrary() {
  static std::once_flag once;
  // Runs once per process, on whichever thread first calls Load or Run. The loader is process-wide
  // but reads the per-thread folder.
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(&FolderLoader);
  });
}

QString ErrorText(const xmlError* AError) {
  return AError && AError->message ? QString::fromUtf8(AError->message).trimmed() : QString();
}

// Errors of a schema being parsed: the first of its files' reading, and the first of the schema itself.
struct TSchemaErrors {
  QString Load;
  QString Schema;
};

void SchemaError(void* AContext, xmlErrorPtr AError) {
  // Warnings are dropped. Schema-parser errors (XML_FROM_SCHEMASP) go to Schema, and errors of any
  // other domain, such as reading or well-formedness of a schema file, go to Load. Only the first
  // of each is kept.
  if (!AError || AError->level < XML_ERR_ERROR) return;
  auto* errors = static_cast<TSchemaErrors*>(AContext);
  const bool schema = AError->domain == XML_FROM_SCHEMASP;
  QString& slot = schema ? errors->Schema : errors->Load;
  if (slot.isEmpty()) slot = ErrorText(AError);
}

// While a document is read.
struct TReadState {
  TPlatformXmlValidation* Result = nullptr;
  bool AllErrors = false;
  QString ParseError; // the first error that is not the schema's
};

// libxml2 reports some internal states on its generic channel; nothing of it is for the user.
void Silent(void*, const char*, ...) {}

// A schema validity error is kept only while the document is still well-formed. After the first
// one, further errors are kept only when AllErrors is set. Any other error marks the document not
// well-formed and takes the first such text. It also clears the schema errors collected so far, so
// only the parse error is reported.
void ReaderError(void* AContext, xmlErrorPtr AError) {
  if (!AError || AError->level < XML_ERR_ERROR) return;
  auto* state = static_cast<TReadState*>(AContext);
  TPlatformXmlValidation& result = *state->Result;
  if (AError->domain == XML_FROM_SCHEMASV) {
    if (!result.WellFormed || (!state->AllErrors && !result.Errors.isEmpty())) return;
    TPlatformXmlError error;
    error.Reason = ErrorText(AError);
    error.Line = AError->line;
    if (AError->node) {
      if (xmlChar* path = xmlGetNodePath(static_cast<xmlNodePtr>(AError->node))) {
        error.Path = QString::fromUtf8(reinterpret_cast<const char*>(path));
        xmlFree(path);
      }
    }
    result.Errors.append(error);
    return;
  }
  if (state->ParseError.isEmpty()) state->ParseError = ErrorText(AError);
  if (result.WellFormed) {
    result.WellFormed = false;
    result.ParseError = ErrorText(AError);
    result.Errors.clear();
  }
}

} // namespace

TPlatformXmlSchema::TPlatformXmlSchema() : FImpl(std::make_unique<TPlatformXmlSchemaImpl>()) {}
TPlatformXmlSchema::~TPlatformXmlSchema() = default;

// The folder scope and the global structured handler cover the whole parse. Errors raised outside
// the parser context, and those of the files the schema imports, therefore reach the same
// TSchemaErrors.
std::unique_ptr<TPlatformXmlSchema> TPlatformXmlSchema::Load(const QString& AFolder, const QString& AFileName,
                                                             TPlatformXmlSchemaError& AError, QString& AReason) {
  InitLibrary();
  AError = xseNone;
  AReason.clear();
  const TFolderScope scope(AFolder);
  TSchemaErrors errors;
  // The schema files' own parse errors go to the thread's handler, not to the standard error.
  xmlSetStructuredErrorFunc(&errors, &SchemaError);
  const QByteArray path = QFile::encodeName(QDir(AFolder).filePath(AFileName));
  xmlSchemaPtr parsed = nullptr;
  if (xmlSchemaParserCtxtPtr context = xmlSchemaNewParserCtxt(path.constData())) {
    xmlSchemaSetParserStructuredErrors(context, &SchemaError, &errors);
    parsed = xmlSchemaParse(context);
    xmlSchemaFreeParserCtxt(context);
  }
  // Must be reset before returning, because the global handler holds a pointer to the local
  // errors.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (!parsed) {
    // A load error wins. xseSchema is chosen only when no file-reading error occurred and a schema
    // error did. With neither, the result is xseLoad with a generic text naming the file.
    AError = errors.Load.isEmpty() && !errors.Schema.isEmpty() ? xseSchema : xseLoad;
    AReason = AError == xseSchema ? errors.Schema : errors.Load;
    if (AReason.isEmpty()) AReason = QString::fromUtf8("nie udało się wczytać pliku %1").arg(AFileName);
    return nullptr;
  }
  std::unique_ptr<TPlatformXmlSchema> schema(new TPlatformXmlSchema());
  schema->FImpl->Schema = parsed;
  return schema;
}

TPlatformXmlValidation TPlatformXmlValidation::Run(const TPlatformXmlSchema& ASchema, const QByteArray& AUtf8,
                                                   bool AAllErrors) {
  InitLibrary();
  TPlatformXmlValidation result;
  // An empty folder makes FolderLoader refuse every external entity or schema location the
  // document names. XML_PARSE_NONET also keeps the parser off the network.
  const TFolderScope scope{QString()};
  if (AUtf8.isEmpty()) {
    result.WellFormed = false;
    result.ParseError = QString::fromUtf8("dokument jest pusty");
    return result;
  }
  xmlTextReaderPtr reader = xmlReaderForMemory(AUtf8.constData(), static_cast<int>(AUtf8.size()), nullptr, "UTF-8",
                                               XML_PARSE_NONET | XML_PARSE_NOWARNING);
  if (!reader) {
    result.WellFormed = false;
    result.ParseError = QString::fromUtf8("nie można odczytać dokumentu");
    return result;
  }
  TReadState state{&result, AAllErrors, QString()};
  // The generic channel stays silent during the read and is reset to libxml2's default on each
  // return path below.
  xmlSetGenericErrorFunc(nullptr, &Silent);
  xmlTextReaderSetStructuredErrorHandler(reader, &ReaderError, &state);
  if (xmlTextReaderSetSchema(reader, ASchema.FImpl->Schema) != 0) {
    xmlFreeTextReader(reader);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    // WellFormed stays true, so the schema failure shows only as an error entry and IsValid is
    // false.
    result.Errors.append({QString::fromUtf8("nie można użyć schematu"), QString(), 0});
    return result;
  }
  int status = 0;
  // xmlTextReaderRead returns 1 per node, 0 at the end and -1 on failure. A DOCTYPE node ends the
  // read at once as a parse failure.
  while ((status = xmlTextReaderRead(reader)) == 1) {
    if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_DOCUMENT_TYPE) {
      result.WellFormed = false;
      result.ParseError = QString::fromUtf8("deklaracja DOCTYPE nie jest dozwolona");
      result.Errors.clear();
      break;
    }
    // A later well-formedness error outweighs a schema error, so the text is read to its end.
    if (!result.WellFormed) break;
  }
  // Only a read completed to its end (status 0) of a well-formed document with no reported error
  // asks the reader for its verdict. The generic text covers invalidity that reached no handler.
  if (status == 0 && result.WellFormed && result.Errors.isEmpty() && xmlTextReaderIsValid(reader) != 1)
    result.Errors.append({QString::fromUtf8("dokument nie przeszedł sprawdzenia"), QString(), 0});
  // The reader stops with -1 only where the text itself is broken.
  if (status < 0 && result.WellFormed) {
    result.WellFormed = false;
    result.ParseError = state.ParseError.isEmpty() ? QString::fromUtf8("błąd odczytu dokumentu") : state.ParseError;
    result.Errors.clear();
  }
  xmlFreeTextReader(reader);
  xmlSetGenericErrorFunc(nullptr, nullptr);
  return result;
}

// Each counter is loaded separately, so while schemas load on other threads the three values may
// not form one snapshot.
TPlatformXmlLoaderCounts PlatformXmlLoaderCounts() { return {GRequests.load(), GOpened.load(), GRefused.load()}; }
