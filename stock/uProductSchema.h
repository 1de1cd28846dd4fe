#pragma once
// Migration module "Towary": the tables of the goods and stock core, twelve steps for SQL Server and
// SQLite. The tables reference firma, so module "Firmy" is applied first.
#include <QString>
#include <QStringList>

class TDbConnection;
class TDbMigrator;

inline const QString ProductModuleName = QStringLiteral("Towary");
constexpr int ProductSchemaVersion = 15;

// Registers the module with TDbMigrator::Global(); a second call does nothing.
void RegisterProductMigrations();
// Registers steps 1 to AUpToVersion with AMigrator, unless the module is registered there already.
void RegisterProductMigrationSteps(TDbMigrator& AMigrator, int AUpToVersion = ProductSchemaVersion);

// Description of a step, as stored in wersja_bazy.
QString ProductSchemaStepDescription(int AVersion);
// The statements step AVersion executes on the connection's dialect, in order. On SQLite, steps 2 and 3
// first rewrite the stored CHECK texts of one table (not part of this list).
QStringList ProductSchemaStatements(const TDbConnection& AConnection, int AVersion);
// Performs step AVersion on the connection, inside the caller's transaction.
void RunProductSchemaStep(TDbConnection& AConnection, int AVersion);
