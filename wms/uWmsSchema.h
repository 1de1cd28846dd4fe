#pragma once
// Migration module "Wms": the WMS settings of warehouses, zones, locations, fixed product locations and
// the move ledger, for SQL Server and SQLite; and the product usage check "WMS" that keeps the goods
// core from deleting an item the WMS still holds. The tables reference firma and towar, so modules
// "Firmy" and "Towary" are applied first.
#include <QString>
#include <QStringList>

#include <cstdint>

class TDbConnection;
class TDbMigrator;

inline const QString WmsModuleName = QStringLiteral("Wms");
constexpr int WmsSchemaVersion = 2;
inline const QString WmsUsageCheckName = QStringLiteral("WMS");

// Registers the module with TDbMigrator::Global(); a second call does nothing.
void RegisterWmsMigrations();
// Registers the steps with AMigrator, unless the module is registered there already.
void RegisterWmsMigrationSteps(TDbMigrator& AMigrator);

// Description of a step, as stored in wersja_bazy.
QString WmsSchemaStepDescription(int AVersion);
// The statements step AVersion executes on the connection's dialect, in order.
QStringList WmsSchemaStatements(const TDbConnection& AConnection, int AVersion);
// Step 1: the five tables with their indexes, inside the caller's transaction.
void CreateWmsTablesV1(TDbConnection& AConnection);

// Empty while table wms_towar does not exist or nothing of the WMS names the item; otherwise
// "ma lokalizacje albo ruchy w magazynie WMS".
QString WmsProductUsageCheck(TDbConnection& AConnection, int32_t AProductId);
// Registers WmsProductUsageCheck with the goods repository under WmsUsageCheckName, or removes it.
void RegisterWmsProductUsageCheck();
void UnregisterWmsProductUsageCheck();
