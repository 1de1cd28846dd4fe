#pragma once
// The connection module: turns a connection profile into an open connection, knows the database kinds and
// what each supports, builds the provider options, lists servers and databases for the connection
// settings, and gives SQLite connections the Polish collations and text functions.
//
// Connect, GetServerList and GetDatabaseList never raise for database or network errors: they return
// false and a Polish message. NewConnection and the query operations raise.
#include "db/uDbConnectionConfig.h"
#include "db/uSqlServerBrowser.h"
#include "platform/uDbConnection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TdmDatabase {
public:
  TdmDatabase();
  ~TdmDatabase(); // DataModuleDestroy
  TdmDatabase(const TdmDatabase&) = delete;
  TdmDatabase& operator=(const TdmDatabase&) = delete;

  // The program's connection; repositories, migrations, parameters and the log work on it directly.
  TDbConnection& UniConnection() { return FConnection; }
  // The message of the last failed Connect; empty after a successful one. A database that cannot be
  // written is refused with "Baza danych %s jest tylko do odczytu - ..." naming the profile.
  const QString& LastError() const { return FLastError; }
  // What the last failed Connect met (dekOther for the module's own refusals); dekOther after a success.
  TDbErrorKind LastErrorKind() const { return FLastErrorKind; }

  // Provider lists (each clears AList first).
  static void GetProviderNames(QStringList& AList);        // the data access's providers
  static void GetProgramProviderNames(QStringList& AList); // "SQL Server Compact", "SQL Server", "SQLite"
  static void GetAllProviderNames(QStringList& AList);     // the data access's plus "SQL Server Compact"

  static bool IsProviderAvailable(const QString& AProvider);
  static bool IsFileProvider(const QString& AProvider);
  static bool SupportsWindowsAuthentication(const QString& AProvider);
  static bool SupportsUnicodeOption(const QString& AProvider);
  static bool IsSqlCompactProvider(const QString& AProvider);
  static QString UniProviderName(const QString& AProvider); // "SQL Server" for "SQL Server Compact"
  static bool SupportsServerList(const QString& AProvider);
  static bool SupportsDatabaseList(const QString& AProvider);

  // Servers of a provider; for "SQL Server" the SQL Server Browser answers within 2000 ms (the targets
  // can be replaced, for tests). The list comes sorted, without duplicates (case-insensitively).
  static bool GetServerList(const QString& AProvider, QStringList& AList, QString& AError);
  static bool GetServerList(const QString& AProvider, QStringList& AList, QString& AError,
                            const std::vector<TSqlBrowserTarget>& ATargets, int ATimeoutMs = 2000);
  // Databases of a server, through a temporary connection to the provider's catalogue database.
  static bool GetDatabaseList(const TDbConnectionParams& AParams, QStringList& AList, QString& AError);
  // The catalogue database used to list databases: "master" for SQL Server, "postgres" for PostgreSQL
  // and Redshift, empty otherwise.
  static QString CatalogDatabase(const QString& AProvider);

  // The provider options for a connection from the profile's own lines and the defaults; each line ended
  // by CR LF. Options the profile holds always win.
  static QString BuildSpecificOptions(const TDbConnectionParams& AParams);
  // Sets a connection from a profile: provider (UniProviderName), server, port, database, user and
  // password (both empty for Windows authentication), options of BuildSpecificOptions.
  static void ConfigureConnection(TDbConnection& AConnection, const TDbConnectionParams& AParams);

  // Polish text rules.
  static QString RemovePolishAccents(const QString& AText);
  // -1, 0 or 1 under the Polish locale.
  static int ComparePolish(const QString& AText1, const QString& AText2, bool AIgnoreCase, bool AIgnoreAccents);
  // POLISH, POLISH_CI, POLISH_CI_AI (one set of collators per call, so per connection).
  static void RegisterSQLitePolishCollations(TDbConnection& AConnection);
  // PL_UPPER, PL_LOWER, PL_UNACCENT (NULL gives NULL; a number is first turned into its text).
  static void RegisterSQLitePolishFunctions(TDbConnection& AConnection);

  // A separate, connected connection owned by the caller; raises EDatabaseError.
  static std::unique_ptr<TDbConnection> NewConnection(const TDbConnectionParams& AParams);
  // 8- and 16-bit integers to 32-bit, unsigned 32-bit to 64-bit; anything else unchanged.
  static QVariant NormalizeParamValue(const QVariant& AValue);

  // Opens the connection from a profile; false with LastError set (the module is then disconnected).
  bool Connect(const TDbConnectionParams& AParams);
  // Connects from "name=value;..." ("Provider Name", "Server", "Port", "Database", "User ID", "Password",
  // "Login Prompt"; any other pair is a provider option); false with LastError set.
  bool ConnectByString(const QString& AConnectString);
  void Disconnect(); // rolls back an open transaction; nothing when not connected
  bool IsConnected() const;
  void DataModuleDestroy();

  void StartTransaction();
  void Commit();   // only inside a transaction
  void Rollback(); // only inside a transaction
  bool InTransaction() const;

  // Query operations on the module's connection; names and values must be of one length.
  std::unique_ptr<TDbQuery> NewQuery(const QString& ASQL);
  std::unique_ptr<TDbQuery> OpenQuery(const QString& ASQL, const QStringList& ANames, const QVariantList& AValues);
  int64_t ExecSQL(const QString& ASQL, const QStringList& ANames, const QVariantList& AValues);
  // The first field of the first row; a null QVariant when there is no row.
  QVariant GetValue(const QString& ASQL, const QStringList& ANames, const QVariantList& AValues);

private:
  void BindParams(TDbQuery& AQuery, const QStringList& ANames, const QVariantList& AValues);
  // Connects the configured connection and gives SQLite the Polish additions; false with LastError set.
  // AProfileName, when given, names the database in the read-only refusal.
  bool ConnectConfigured(const QString& AProfileName = QString());

  TDbConnection FConnection;
  QString FLastError;
  TDbErrorKind FLastErrorKind = dekOther;
};
