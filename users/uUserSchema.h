#pragma once
// The tables of users, rights, roles, firm links, remember tokens, two-step verification and per-user
// settings (migration module "Uzytkownicy", eight steps), and the table of live sessions (module
// "UzytkownicySesje", three steps). Statements are built with the dialect helpers of the migration
// engine for SQL Server and SQLite.
#include <QString>
#include <QStringList>

class TDbConnection;

inline const QString UserModuleName = QStringLiteral("Uzytkownicy");
inline const QString UserSessionModuleName = QStringLiteral("UzytkownicySesje");
const int UserSchemaVersion = 8;
const int UserSessionSchemaVersion = 3;

// Register the steps of each module with TDbMigrator::Global(); a second call does nothing. Start-up
// hands them to RegisterAllMigrationModules as the routines "Uzytkownicy" and "UzytkownicySesje".
void RegisterUserMigrations();
void RegisterUserSessionMigrations();

// The description stored in wersja_bazy for a step; empty for a step that does not exist.
QString UserSchemaStepDescription(int AVersion);
QString UserSessionSchemaStepDescription(int AVersion);

// Every statement of a step for the connection's dialect, in run order (step 1 of "Uzytkownicy" runs
// each of its two tables only when that table is missing). Empty for a step that does not exist.
QStringList UserSchemaStatements(const TDbConnection& AConnection, int AVersion);
QStringList UserSessionSchemaStatements(const TDbConnection& AConnection, int AVersion);
