#pragma once
// Step 2 of module "WmsSpis": the stocktakings of count sheets closed before it ran get the full sheet
// (every product of the counted locations) and the start and end of the count. The step itself is
// TWmsCountRepository::CompleteClosedInventories; the routines here are its parts that tests and the
// benchmark reach.
#include <QString>

class TDbConnection;

QString WmsCountCompletionStepDescription();
// The catalogue read of the table's columns: INFORMATION_SCHEMA.COLUMNS on SQL Server, PRAGMA table_info
// on SQLite. EWmsError for a table name that is not a plain identifier.
QString WmsCountColumnsSql(bool AIsSqlServer, const QString& ATable);
// The table has the column (compared ignoring case).
bool WmsCountColumnExists(TDbConnection& AConnection, const QString& ATable, const QString& AColumn);
// The step; AStockReads, when given, receives the number of book stock readings made.
void CompleteClosedCountInventories(TDbConnection& AConnection, int* AStockReads = nullptr);
