/*
 * Creates the schemat_xml table through two numbered migration steps, registers those steps once
 * per migrator, and reads its rows back as TXmlSchemaFile records. Step 1 builds the table and its
 * index, and step 2 adds the okres_zmiana column. List composes a SELECT with an optional
 * condition and named parameters, and ReadRow maps each row. FindByFileName picks the newest row
 * of a file name, and SchemaSet feeds it to SchemaClosure so that referenced files resolve from
 * the database.
 */
#include "jpk/uXmlSchemaRepository.h"

#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "platform/uDbConnection.h"

namespace {

// The content column tresc is left out here and appended by List only on request, so plain
// listings skip the large text. Because okres_zmiana is listed, queries need step 2 applied.
const QString kSelectList = QStringLiteral("id, nazwa_pliku, struktura, kod, przestrzen_nazw, skrot, obowiazuje_od, "
                                           "obowiazuje_do, zrodlo, data_dodania, okres_zmiana");

// An unsupported provider raises EXmlSchemaError before any statement is built, so step 1 runs
// nothing on such a database.
QStringList CreateStatements(const TDbConnection& C) {
  const QString provider = DbDialectName(C);
  if (!TXmlSchemaRepository::IsSupportedProvider(provider))
    throw EXmlSchemaError(
        Format(QString::fromUtf8("Schematy XSD są obsługiwane w bazach SQL Server i SQLite (wybrano: %s)."), provider));
  const QString dateTime = SqlDateTimeType(C);
  // The unique pair (nazwa_pliku, skrot) lets one file name hold several contents. zrodlo is
  // limited to 1..2, the codes SchemaSourceOf accepts. skrot has 44 characters, the length of a
  // Base64 SHA-256. The period check passes when either bound is null.
  const QString table =
      QStringLiteral("CREATE TABLE schemat_xml (id ") + SqlIdentityKey(C, false) + QStringLiteral(", ") +
      QStringLiteral("nazwa_pliku ") + SqlStringType(C, 100) + QStringLiteral(" NOT NULL, ") +
      QStringLiteral("struktura ") + SqlStringType(C, 50) + QStringLiteral(", ") + QStringLiteral("kod ") +
      SqlStringType(C, 100) + QStringLiteral(", ") + QStringLiteral("przestrzen_nazw ") + SqlStringType(C, 256) +
      QStringLiteral(", ") + QStringLiteral("tresc ") + SqlTextType(C) + QStringLiteral(" NOT NULL, ") +
      QStringLiteral("skrot ") + SqlStringType(C, 44) + QStringLiteral(" NOT NULL, ") +
      QStringLiteral("obowiazuje_od ") + dateTime + QStringLiteral(", ") + QStringLiteral("obowiazuje_do ") + dateTime +
      QStringLiteral(", ") + QStringLiteral("zrodlo SMALLINT NOT NULL, ") + QStringLiteral("data_dodania ") + dateTime +
      QStringLiteral(" NOT NULL, ") + QStringLiteral("CONSTRAINT uq_schemat_xml_plik_skrot UNIQUE (nazwa_pliku, skrot), ") +
      QStringLiteral("CONSTRAINT ck_schemat_xml_zrodlo CHECK (zrodlo BETWEEN 1 AND 2), ") +
      QStringLiteral("CONSTRAINT ck_schemat_xml_okres CHECK (obowiazuje_od IS NULL OR obowiazuje_do IS NULL OR ") +
      QStringLiteral("obowiazuje_do >= obowiazuje_od))");
  return {table, QStringLiteral("CREATE INDEX ix_schemat_xml_struktura ON schemat_xml (struktura)")};
}

// Statements run in list order; an unknown version yields an empty list and executes nothing.
void Run(TDbConnection& AConnection, int AVersion) {
  for (const QString& statement : XmlSchemaStatements(AConnection, AVersion)) AConnection.ExecSQL(statement);
}

} // namespace

QString XmlSchemaStepDescription(int AVersion) {
  switch (AVersion) {
  case 1: return QStringLiteral("Schematy XSD dokumentów elektronicznych (JPK, FA, bramka JPK)");
  case 2: return QString::fromUtf8("Schematy XSD - dzień ustalenia okresu (rejestr wersji wzorów)");
  default: return QString();
  }
}

// Version 2 only appends okres_zmiana, typed with the dialect's date-time type; other versions
// give no statements.
QStringList XmlSchemaStatements(const TDbConnection& AConnection, int AVersion) {
  switch (AVersion) {
  case 1: return CreateStatements(AConnection);
  case 2: return {QStringLiteral("ALTER TABLE schemat_xml ADD okres_zmiana ") + SqlDateTimeType(AConnection)};
  default: return {};
  }
}

void CreateSchemaTable(TDbConnection& AConnection) { Run(AConnection, 1); }

void AddPeriodChangedColumn(TDbConnection& AConnection) { Run(AConnection, 2); }

void RegisterXmlSchemaMigrationSteps(TDbMigrator& AMigrator) {
  // Returning when the module is already known keeps repeated registration from adding steps 1 and
  // 2 twice.
  if (AMigrator.HasModule(XmlSchemaModuleName)) return;
  AMigrator.AddProc(XmlSchemaModuleName, 1, XmlSchemaStepDescription(1), CreateSchemaTable);
  AMigrator.AddProc(XmlSchemaModuleName, 2, XmlSchemaStepDescription(2), AddPeriodChangedColumn);
}

void RegisterXmlSchemaMigrations() { RegisterXmlSchemaMigrationSteps(TDbMigrator::Global()); }

bool TXmlSchemaRepository::IsSupportedProvider(const QString& AProvider) {
  return AProvider.compare(QStringLiteral("SQL Server"), Qt::CaseInsensitive) == 0 ||
         AProvider.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0;
}

TXmlSchemaFiles TXmlSchemaRepository::List(const QString& ACondition, const QStringList& AParamNames,
                                           const QVariantList& AParamValues, bool AWithContent) const {
  QString sql = QStringLiteral("SELECT ") + kSelectList + (AWithContent ? QStringLiteral(", tresc") : QString()) +
                QStringLiteral(" FROM schemat_xml");
  // ACondition is inserted into the SQL text as given, so values belong in the named parameters.
  if (!ACondition.isEmpty()) sql += QStringLiteral(" WHERE ") + ACondition;
  TDbQuery query(FConnection, sql);
  // Names pair with values by index up to the shorter list, and a name the query lacks is skipped.
  // A QDate binds as a date-time at the start of that day; an invalid date binds a null date-time.
  for (qsizetype i = 0; i < AParamNames.size() && i < AParamValues.size(); ++i) {
    if (!query.ParamExists(AParamNames[i])) continue;
    const QVariant& value = AParamValues[i];
    if (value.typeId() == QMetaType::QDate)
      query.SetDateTimeParam(AParamNames[i], value.toDate().isValid() ? value.toDate().startOfDay() : QDateTime());
    else
      query.SetValueParam(AParamNames[i], value);
  }
  TXmlSchemaFiles out;
  for (query.Open(); !query.Eof(); query.Next()) out.append(ReadRow(query, AWithContent));
  return out;
}

TXmlSchemaFile TXmlSchemaRepository::ReadRow(const TDbQuery& AQuery, bool AWithContent) {
  TXmlSchemaFile file;
  file.Id = static_cast<int>(AQuery.FieldInteger(QStringLiteral("id")));
  file.FileName = AQuery.FieldText(QStringLiteral("nazwa_pliku"));
  file.Structure = AQuery.FieldText(QStringLiteral("struktura"));
  file.Code = AQuery.FieldText(QStringLiteral("kod"));
  file.Namespace = AQuery.FieldText(QStringLiteral("przestrzen_nazw"));
  file.Sha256 = AQuery.FieldText(QStringLiteral("skrot"));
  file.ValidFrom = AQuery.FieldDate(QStringLiteral("obowiazuje_od"));
  file.ValidTo = AQuery.FieldDate(QStringLiteral("obowiazuje_do"));
  // A stored zrodlo outside 1..2 makes SchemaSourceOf raise EArgumentOutOfRangeException, failing
  // the whole List call.
  file.Source = SchemaSourceOf(static_cast<int>(AQuery.FieldInteger(QStringLiteral("zrodlo"))));
  file.AddedAt = AQuery.FieldDateTime(QStringLiteral("data_dodania"));
  file.PeriodChanged = AQuery.FieldDate(QStringLiteral("okres_zmiana"));
  if (AWithContent) file.Content = AQuery.FieldText(QStringLiteral("tresc"));
  return file;
}

bool TXmlSchemaRepository::FindByFileName(const QString& AFileName, TXmlSchemaFile& AFile) const {
  // Descending id makes the newest row win, e.g. rows with ids 3 and 7 yield id 7, with its
  // content loaded.
  const TXmlSchemaFiles rows = List(QStringLiteral("nazwa_pliku = :nazwa ORDER BY id DESC"), {QStringLiteral("nazwa")},
                                    {QVariant(AFileName)}, true);
  // With no match the output record is reset to defaults, so stale data from the caller does not
  // survive.
  AFile = rows.isEmpty() ? TXmlSchemaFile() : rows.first();
  return !rows.isEmpty();
}

TXmlSchemaFiles TXmlSchemaRepository::SchemaSet(const TXmlSchemaFile& AMain) const {
  // The message's two %s receive the missing file name and the main schema's description.
  return SchemaClosure(
      AMain, [this](const QString& AName, TXmlSchemaFile& AFile) { return FindByFileName(AName, AFile); },
      QString::fromUtf8("Brak schematu %s potrzebnego do %s."));
}
