#pragma once
// Migration module "WmsZadania": task headers, lines, executions and the customer orders a task serves,
// for SQL Server and SQLite; and the delivery-receipt check that lets the goods core take a delivery
// without an invoice (PZ from a delivery) only in a warehouse with WMS switched on. The tables reference
// firma and towar, so modules "Firmy", "Towary" and "Wms" come first.
#include <QString>
#include <QStringList>

#include <cstdint>

class TDbConnection;
class TDbMigrator;

inline const QString WmsTaskModuleName = QStringLiteral("WmsZadania");

// Registers the module with TDbMigrator::Global(); a second call does nothing.
void RegisterWmsTaskMigrations();
// Registers the steps with AMigrator, unless the module is registered there already.
void RegisterWmsTaskMigrationSteps(TDbMigrator& AMigrator);
QString WmsTaskSchemaStepDescription(int AVersion);
// The statements of step AVersion on the connection's dialect, in order.
QStringList WmsTaskSchemaStatements(const TDbConnection& AConnection, int AVersion);
// Step 1: the four tables with their indexes, inside the caller's transaction.
void CreateTaskTablesV1(TDbConnection& AConnection);

// True when the firm's warehouse has WMS switched on; false without a row or without table wms_magazyn.
bool DeliveryReceiptAllowed(TDbConnection& AConnection, int32_t ACompanyId, int32_t AWarehouseId);
// Hands DeliveryReceiptAllowed to the goods repository, or clears it again.
void RegisterWmsDeliveryCheck();
void UnregisterWmsDeliveryCheck();
