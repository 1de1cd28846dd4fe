#pragma once
// The back-end side of the data access: what the SQLite and the ODBC drivers implement.
#include "platform/uDbConnection.h"

#include <QVariant>
#include <memory>

enum TDbValueKind { vkNull, vkInteger, vkFloat, vkText, vkBlob, vkDateTime, vkDate, vkCurrency };

// A bound value. A NULL keeps the kind of its setter (TypeHint) so ODBC can give it a SQL type.
struct TDbParamValue {
  TDbValueKind Kind = vkNull;
  TDbValueKind TypeHint = vkText;
  int64_t Integer = 0;
  double Float = 0;
  QString Text;
  QByteArray Blob;
  QDateTime DateTime; // vkDateTime, and vkDate at midnight
  Currency Money;
};

// What Connect hands to a driver.
struct TDbConnectSettings {
  QString Provider;
  QString Server;
  int Port = 0;
  QString Database;
  QString UserName;
  QString Password;
  QStringList Options;
  QString OdbcConnectionString;
  bool SQLiteDialect = false; // dates as sortable text, last_insert_rowid
};

class TDbDriverStatement {
public:
  virtual ~TDbDriverStatement() = default;
  // ASQL holds "?" placeholders, AParamCount of them.
  virtual void Prepare(const QString& ASQL, int AParamCount) = 0;
  virtual void Bind(int AIndex, const TDbParamValue& AValue) = 0;
  // Runs the prepared statement; AWantRows keeps its result open for Fetch.
  virtual void Execute(bool AWantRows) = 0;
  virtual int ColumnCount() = 0;
  virtual QString ColumnName(int AIndex) = 0;
  virtual bool Fetch(std::vector<QVariant>& ARow) = 0; // false after the last row
  virtual int64_t RowsAffected() = 0;
  virtual void CloseCursor() = 0;
};

class TDbDriverConnection {
public:
  virtual ~TDbDriverConnection() = default;
  virtual void Open(const TDbConnectSettings& ASettings) = 0;
  virtual void Close() = 0;
  virtual bool InTransaction() = 0;
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual QStringList TableNames() = 0;
  virtual std::unique_ptr<TDbDriverStatement> NewStatement() = 0;
  virtual void RegisterCollation(const QString& AName, TDbCollation ACompare) = 0;
  virtual void RegisterFunction(const QString& AName, TDbScalarFunction AFunction) = 0;
};

std::unique_ptr<TDbDriverConnection> NewSQLiteDriver();
std::unique_ptr<TDbDriverConnection> NewOdbcDriver();

// An option given with or without its provider prefix ("SQLite.ForeignKeys" or "ForeignKeys").
QString DbProviderOption(const QStringList& AOptions, const QString& APrefix, const QString& AName, bool* AFound = nullptr);
bool DbOptionIsTrue(const QString& AValue);
