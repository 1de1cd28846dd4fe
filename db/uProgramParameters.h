#pragma once
// Program-wide settings shared by every workstation of a database: named text values in table
// parametr_programu. Integers are stored as decimal text, Booleans as "1" and "0". The object opens no
// transaction of its own: its statements run inside the caller's transaction when one is open.
#include "common/uException.h"

#include <QString>
#include <QStringList>

class TDbConnection;

VARENTA_DECLARE_EXCEPTION(EProgramParameterError, Exception);

class TProgramParameters {
public:
  static constexpr int MaxNameLength = 100;
  static constexpr int MaxValueLength = 4000;

  // The connection is not owned. Raises EProgramParameterError without one.
  explicit TProgramParameters(TDbConnection* AConnection);

  // Every operation taking a name raises EProgramParameterError for a blank name or one longer than
  // MaxNameLength (as passed, untrimmed) before the database is touched; the name is used as passed.
  bool Exists(const QString& AName) const;
  // The stored value ("" for an empty or NULL one), or ADefault when there is no row.
  QString GetString(const QString& AName, const QString& ADefault = QString()) const;
  // The trimmed value as a signed 32-bit number; ADefault when missing or not a number.
  int GetInteger(const QString& AName, int ADefault = 0) const;
  // The trimmed value "1" or "0"; ADefault for anything else or a missing row.
  bool GetBoolean(const QString& AName, bool ADefault = false) const;

  // Updates the row or inserts it, stamping data_modyfikacji. A value longer than MaxValueLength raises.
  void SetString(const QString& AName, const QString& AValue);
  void SetInteger(const QString& AName, int AValue);
  void SetBoolean(const QString& AName, bool AValue);
  // A missing row is no error.
  void Delete(const QString& AName);

  // Names beginning exactly (letter case included) with APrefix, in the database's order; "" gives all.
  QStringList Names(const QString& APrefix) const;

private:
  bool Read(const QString& AName, QString& AValue) const;

  TDbConnection* FConnection;
};

// Module "ParametryProgramu": one step creating table parametr_programu, registered with
// TDbMigrator::Global(). A second call does nothing.
void RegisterProgramParameterMigrations();
// The CREATE TABLE statement of parametr_programu for the connection's dialect.
QString ProgramParametersTableSql(const TDbConnection& AConnection);
