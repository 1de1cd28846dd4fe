#pragma once
// Migration module "WmsKody": the code schemes, supplier codes and label schemes of product marking, for
// SQL Server and SQLite; and the product usage check "WMS-kody" that keeps the goods core from deleting
// an item that supplier codes name. The tables reference firma and towar, so modules "Firmy", "Towary"
// and "Wms" come first.
#include <QString>
#include <QStringList>

#include <cstdint>

class TDbConnection;
class TDbMigrator;

inline const QString WmsCodeModuleName = QStringLiteral("WmsKody");
inline const QString WmsCodeUsageCheckName = QStringLiteral("WMS-kody");

// Registers the module with TDbMigrator::Global(); a second call does nothing.
void RegisterWmsCodeMigrations();
// Registers the steps with AMigrator, unless the module is registered there already.
void RegisterWmsCodeMigrationSteps(TDbMigrator& AMigrator);
// Description of a step, as stored in wersja_bazy.
QString WmsCodeSchemaStepDescription(int AVersion);
// The statements of step AVersion on the connection's dialect, in order.
QStringList WmsCodeSchemaStatements(const TDbConnection& AConnection, int AVersion);
// Step 1: the three tables with their indexes, inside the caller's transaction.
void CreateCodeTablesV1(TDbConnection& AConnection);

// Empty while table wms_kod_dostawcy does not exist or holds no code of the item; otherwise
// "ma kody dostawców w oznaczaniu towaru WMS".
QString WmsCodeProductUsageCheck(TDbConnection& AConnection, int32_t AProductId);
// Registers WmsCodeProductUsageCheck with the goods repository under WmsCodeUsageCheckName, or removes it.
void RegisterWmsCodeProductUsageCheck();
void UnregisterWmsCodeProductUsageCheck();
