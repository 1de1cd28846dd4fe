#pragma once
// The back-end side of the data access: what the SQLite and the ODBC drivers implement.
#include "platform/uDbConnection.h"

#include <QVariant>
#include <functional>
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
  QDateTime DateTime; // vkDateTime
  QDate Date;         // vkDate, written as its midnight
  Currency Money;
};

// A field of the fetched row as the driver holds it, read without a copy. Bytes point into the driver's
// row and stay valid until the next Fetch or Close.
struct TDbCell {
  TDbValueKind Kind = vkNull; // vkNull, vkInteger, vkFloat, vkText (UTF-8) or vkBlob
  bool Decimal = false;       // a DECIMAL/NUMERIC column: a floating value reads at four decimals
  int64_t Integer = 0;
  double Float = 0;
  const char* Bytes = nullptr;
  int Size = 0;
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
  int BusyTimeoutMs = DbDefaultBusyTimeoutMs;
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
  // Moves to the next row; false after the last. A driver with cells keeps the row itself and leaves
  // ARow alone; the others fill ARow.
  virtual bool Fetch(std::vector<QVariant>& ARow) = 0;
  virtual bool HasCells() const { return false; }
  // A field of the fetched row (HasCells drivers only).
  virtual TDbCell Cell(int AIndex) const {
    (void)AIndex;
    return {};
  }
  virtual int64_t RowsAffected() = 0;
  virtual void CloseCursor() = 0;
};

class TDbDriverConnection {
public:
  virtual ~TDbDriverConnection() = default;
  virtual void Open(const TDbConnectSettings& ASettings) = 0;
  virtual void Close() = 0;
  // How long to wait for another connection's lock; a back end without such a wait ignores it.
  virtual void SetBusyTimeout(int AMilliseconds) { (void)AMilliseconds; }
  virtual bool InTransaction() = 0;
  // Begins a write transaction (on SQLite with the write lock taken at once).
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

// Tests only: a factory that Connect asks first. It answers a driver for the settings, or nullptr to
// leave the connection to its usual back end.
using TDbDriverFactory = std::function<std::unique_ptr<TDbDriverConnection>(const TDbConnectSettings& ASettings)>;
// Installs AFactory for every connection of the process (an empty one removes it); the previous factory.
TDbDriverFactory SetDbDriverFactoryForTests(TDbDriverFactory AFactory);

// Installs a factory for its lifetime, then puts back the one it replaced.
class TDbDriverFactoryOverride {
public:
  explicit TDbDriverFactoryOverride(TDbDriverFactory AFactory) : FPrevious(SetDbDriverFactoryForTests(std::move(AFactory))) {}
  ~TDbDriverFactoryOverride() { SetDbDriverFactoryForTests(std::move(FPrevious)); }
  TDbDriverFactoryOverride(const TDbDriverFactoryOverride&) = delete;
  TDbDriverFactoryOverride& operator=(const TDbDriverFactoryOverride&) = delete;

private:
  TDbDriverFactory FPrevious;
};

// The driver Connect opens: the test factory's when one is installed and answers, else the SQLite
// back end for dkSQLite and ODBC for dkOdbc.
std::unique_ptr<TDbDriverConnection> NewDbDriver(TDbDriverKind AKind, const TDbConnectSettings& ASettings);

// An option given with or without its provider prefix ("SQLite.ForeignKeys" or "ForeignKeys").
QString DbProviderOption(const QStringList& AOptions, const QString& APrefix, const QString& AName, bool* AFound = nullptr);
bool DbOptionIsTrue(const QString& AValue);
// The sortable date text of a day and a wall-clock time, with no time-zone look-up.
QString DbDateTimeText(const QDate& ADate, const QTime& ATime);
