#pragma once
// Migration module "WmsSpis": count sheets, their locations and lines, and the journal of terminal scan
// operations, for SQL Server and SQLite. The tables reference firma, towar and inwentaryzacja, so modules
// "Firmy", "Towary" and "Wms" come first.
#include <QString>
#include <QStringList>

class TDbConnection;
class TDbMigrator;

inline const QString WmsCountModuleName = QStringLiteral("WmsSpis");

// Registers the module with TDbMigrator::Global(); a second call does nothing.
void RegisterWmsCountMigrations();
// Registers the steps with AMigrator, unless the module is registered there already.
void RegisterWmsCountMigrationSteps(TDbMigrator& AMigrator);
QString WmsCountSchemaStepDescription(int AVersion);
// The statements of step AVersion on the connection's dialect, in order.
QStringList WmsCountSchemaStatements(const TDbConnection& AConnection, int AVersion);
// Step 1: the four tables and the line index, inside the caller's transaction.
void CreateCountTablesV1(TDbConnection& AConnection);
