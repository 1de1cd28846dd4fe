#pragma once
// The firms of a database (table firma) and the migration module "Firmy" that creates and evolves it.
// Works on SQL Server and SQLite connections only. The single INSERT, UPDATE or DELETE of an operation
// runs directly on the connection (inside the caller's transaction when one is open); the unique indexes
// and CHECK constraints of the table are the last guard.
#include "firms/uCompany.h"

#include <QStringList>

class TDbConnection;

enum TCompanySqlDialect { cpdSqlServer, cpdSQLite };

class TCompanyRepository {
public:
  // The connection is not owned. Raises EArgumentNilException without one and ECompanyError for a
  // provider other than "SQL Server" and "SQLite".
  explicit TCompanyRepository(TDbConnection* AConnection);
  TCompanyRepository(const TCompanyRepository&) = delete;
  TCompanyRepository& operator=(const TCompanyRepository&) = delete;

  static bool IsSupportedProvider(const QString& AProviderName);

  TDbConnection& Connection() const { return *FConnection; }
  TCompanySqlDialect Dialect() const { return FDialect; }

  bool SchemaExists() const;
  // Runs module "Firmy" on the connection; raises ECompanyError with the engine's text on failure.
  void CreateSchema();

  // Every firm, by short name in Polish alphabetical order ignoring case, then by id.
  TCompanies GetCompanies() const;
  // False and a cleared record when there is no such row.
  bool FindById(int AId, TCompany& ACompany) const;
  // Matches the digits of ANip against any kind; false and a cleared record when there are none.
  bool FindByNip(const QString& ANip, TCompany& ACompany) const;
  int CompanyCount() const;
  // NIPs of the business firms, ascending.
  QStringList GetNips() const;

  // Normalises, validates, checks identity and uniqueness, inserts or updates, and gives back the
  // stored row. Raises ECompanyError for every refusal.
  void Save(TCompany& ACompany);
  // Raises ECompanyError when the firm is missing or the database refuses (rows still refer to it).
  void Delete(int AId);

private:
  TDbConnection* FConnection;
  TCompanySqlDialect FDialect;
};

// Registers the seven steps of module "Firmy" with the migration engine; a second call does nothing.
// Start-up calls it in the engine's module order (after "Uzytkownicy", before "UzytkownicySesje").
void RegisterCompanyMigrations();
// The statements step AVersion of module "Firmy" executes on the connection's dialect, in order; empty
// for a step that does not exist. Step 1 first refuses a provider other than SQL Server and SQLite.
QStringList CompanySchemaStatements(const TDbConnection& AConnection, int AVersion);
