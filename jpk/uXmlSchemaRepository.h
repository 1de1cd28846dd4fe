#pragma once
// Table schemat_xml of schema files received from outside the program, its migration module "Schematy"
// (two steps) and its reader. Nothing in the program writes the table.
#include "jpk/uXmlSchemaCatalog.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TDbConnection;
class TDbMigrator;
class TDbQuery;

inline const QString XmlSchemaModuleName = QStringLiteral("Schematy");
constexpr int XmlSchemaSchemaVersion = 2;

// Registers the module with TDbMigrator::Global(); a second call does nothing.
void RegisterXmlSchemaMigrations();
void RegisterXmlSchemaMigrationSteps(TDbMigrator& AMigrator);
QString XmlSchemaStepDescription(int AVersion);
// The statements of step AVersion on the connection's dialect, in order. Step 1 raises EXmlSchemaError
// for a provider other than SQL Server and SQLite.
QStringList XmlSchemaStatements(const TDbConnection& AConnection, int AVersion);
void CreateSchemaTable(TDbConnection& AConnection);
void AddPeriodChangedColumn(TDbConnection& AConnection);

class TXmlSchemaRepository {
public:
  explicit TXmlSchemaRepository(TDbConnection& AConnection) : FConnection(AConnection) {}
  TDbConnection& Connection() const { return FConnection; }

  // "SQL Server" or "SQLite", ignoring case.
  static bool IsSupportedProvider(const QString& AProvider);
  // Rows matching the condition (may be empty; it may hold ORDER BY). A parameter the statement lacks is
  // skipped; a QDate is bound as a date-time (a null one as NULL).
  TXmlSchemaFiles List(const QString& ACondition, const QStringList& AParamNames, const QVariantList& AParamValues,
                       bool AWithContent) const;
  static TXmlSchemaFile ReadRow(const TDbQuery& AQuery, bool AWithContent);
  // The newest row of that file name.
  bool FindByFileName(const QString& AFileName, TXmlSchemaFile& AFile) const;
  // The main schema, then every file it needs, read from the table.
  TXmlSchemaFiles SchemaSet(const TXmlSchemaFile& AMain) const;

private:
  TDbConnection& FConnection;
};
