#pragma once
// SQL Server Compact 4.0 (".sdf" files). Its OLE DB provider exists only on Windows; on this platform the
// kind is known by name and reported unavailable, and every routine answers with its Polish reason.
// No routine raises.
#include <QString>
#include <QStringList>

// Locale identifier of new files (Polish).
constexpr int cSqlCompactPolishLcid = 1045;

// Whether the provider is installed on the computer.
bool IsSqlCompactRegistered();
// The private runtime folder beside the program, or "" when there is none.
QString FindSqlCompactRuntimeFolder();
// A private runtime folder is found, or the provider is installed.
bool IsSqlCompactAvailable();
// Makes the provider usable on the calling thread; false with the reason in AError.
bool EnsureSqlCompactRuntime(QString& AError);
// Creates a new, empty database file; false with the reason in AError.
bool CreateSqlCompactDatabase(const QString& AFileName, QString& AError, int ALocaleId = cSqlCompactPolishLcid);
// Whether a connection's options say "SQL Server Compact" ("SQL Server.Provider", else "Provider", is
// "prCompact", trimmed, case-insensitively).
bool IsSqlCompactOptions(const QStringList& AOptions);
