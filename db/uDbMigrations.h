#pragma once
// The migration engine: numbered steps per module, recorded in table wersja_bazy, applied in a fixed
// module order with one transaction per step; the dialect helpers every step writes its DDL with; and
// the per-connection table cache behind TableExists.
//
// A module registers its steps through one registration routine of its own (e.g.
// RegisterCompanyMigrations), which start-up and tests call through RegisterAllMigrationModules
// (db/uMigrationModules.h) so that modules are always applied in the program's order. Registration
// happens on the main thread before any run; the registry itself has no lock. Steps write their tables
// with TSqlTable (db/uSqlTable.h).
#include "common/uException.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class TDbConnection;

// Raised by registration and by a step that has no statements for the connection's dialect.
VARENTA_DECLARE_EXCEPTION(EDbMigration, Exception);

// One SQL statement per element, executed in order. Lists built from a caller's arguments drop the
// elements whose trimmed text is empty and keep the others exactly as given.
using TSqlStatements = QStringList;
// Performs a step on the connection. It must not commit or roll back: the engine owns the transaction.
using TDbMigrationProc = std::function<void(TDbConnection& AConnection)>;

// One registered step.
struct TDbMigration {
  QString Module; // trimmed, in the case given at registration
  int Version = 0;
  QString Description;
  TSqlStatements SqlServer;
  TSqlStatements SQLite;
  TSqlStatements SqlServerCompact;
  TSqlStatements Common; // for every dialect that has no list of its own
  TDbMigrationProc Proc; // when set, the lists are not used

  // "Module vN - Description"
  QString StepCaption() const;
  // Upper-cased module, "|", version: identifies a step.
  QString StepKey() const;
};

class TDbMigrator {
public:
  // The program-wide engine, created on the first call; module "Log" is its first module.
  static TDbMigrator& Global();

  // A separate engine with no steps (tests build their own).
  TDbMigrator();
  // Removes this engine's memo entries from every table cache.
  ~TDbMigrator();
  TDbMigrator(const TDbMigrator&) = delete;
  TDbMigrator& operator=(const TDbMigrator&) = delete;

  // Registration; each raises EDbMigration for a blank module name, a "|" in it, a version not above
  // zero, a step already registered (module compared case-insensitively) or a step with nothing to do.
  void AddProc(const QString& AModule, int AVersion, const QString& ADescription, TDbMigrationProc AProc);
  void AddCommon(const QString& AModule, int AVersion, const QString& ADescription, const QStringList& AStatements);
  void Add(const QString& AModule, int AVersion, const QString& ADescription, const QStringList& ASqlServer,
           const QStringList& ASQLite);
  void Add(const QString& AModule, int AVersion, const QString& ADescription, const QStringList& ASqlServer,
           const QStringList& ASQLite, const QStringList& ASqlServerCompact);

  int Count() const;
  bool HasModule(const QString& AModule) const; // trimmed, case-insensitive
  // Leaves a module out of whole-schema runs (MigrateModule still runs it).
  void DeferModule(const QString& AModule);
  bool IsDeferred(const QString& AModule) const;
  // Module names (upper case) in the order of their first registration, which is the run order.
  QStringList ModuleOrder() const;

  // Creates wersja_bazy when missing; the highest applied version of the module, 0 when none.
  int CurrentVersion(TDbConnection& AConnection, const QString& AModule);
  // Creates wersja_bazy when missing; fills AList with the captions of the steps not yet applied, in run
  // order, leaving out deferred modules.
  void GetPending(TDbConnection& AConnection, QStringList& AList);

  // Apply every missing step of every module that is not deferred, or of one module. Never raise: false
  // and a Polish text in AError on failure; the steps applied before a failure stay committed.
  // MigrateModule after a successful run on the same connection answers from memory.
  bool Migrate(TDbConnection& AConnection, QString& AError);
  bool MigrateModule(TDbConnection& AConnection, const QString& AModule, QString& AError);

private:
  void RegisterStep(const TDbMigration& AStep);
  bool RunMigrations(TDbConnection& AConnection, const QString& AModule, QString& AError);
  void ApplyStep(TDbConnection& AConnection, const TDbMigration& AStep);
  std::vector<const TDbMigration*> SortedMigrations() const;
  QString MemoKey(const QString& AModule) const;

  std::vector<TDbMigration> FMigrations;
  QStringList FModuleOrder;
  QStringList FDeferred;
};

// Whether the table (or view) exists. The name may carry brackets, quotes, backticks or a schema
// prefix; letter case does not matter. Positive answers are cached per connection until a step runs on
// it or it reconnects; negative answers always ask the database.
bool TableExists(TDbConnection& AConnection, const QString& ATableName);

// Dialects, as TSqlDialect (db/uSqlDialect.h) of the connection tells them. A SQL Server Compact
// connection is provider "SQL Server" whose option "SQL Server.Provider" (or failing that "Provider")
// is "prCompact".
bool IsSqlServerConnection(const TDbConnection& AConnection); // SQL Server, not Compact
bool IsSQLiteConnection(const TDbConnection& AConnection);
bool IsSqlCompactConnection(const TDbConnection& AConnection);
// "SQL Server Compact" for a Compact connection, else the provider name as reported.
QString DbDialectName(const TDbConnection& AConnection);

// Column types per dialect (TSqlDialect of the connection).
QString SqlStringType(const TDbConnection& AConnection, int ALength);
QString SqlTextType(const TDbConnection& AConnection);
QString SqlDateTimeType(const TDbConnection& AConnection);
QString SqlSmallIntType(const TDbConnection& AConnection);
QString SqlIntegerType(const TDbConnection& AConnection);
// Whole definition of an auto-numbered primary key column, written after the column name.
QString SqlIdentityKey(const TDbConnection& AConnection, bool A64Bit);

// The CREATE TABLE statement of wersja_bazy for the connection's dialect.
QString VersionTableSql(const TDbConnection& AConnection);

// Module "Log": one step creating table dziennik. A second call does nothing. Global() calls it for
// itself before anything else can register, so "Log" is always the first module.
void RegisterLogMigrations(TDbMigrator& AMigrator);
// The statements of step 1 of module "Log" (CREATE TABLE dziennik, CREATE INDEX ix_dziennik_czas).
QStringList LogTableSql(const TDbConnection& AConnection);
