// ODBC back end: unixODBC with FreeTDS for SQL Server here, the system's driver manager on Windows.
#include "platform/uDbDriver.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <optional>

namespace {

// The casts between char16_t text and SQLWCHAR buffers in this file depend on both being two bytes
// wide; a build where they differ stops here.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters must be UTF-16");

// SQL_SUCCESS_WITH_INFO counts as success, so warnings never raise. SQL_NO_DATA counts as failure,
// so every caller that can meet it tests for it before calling Check.
bool Succeeded(SQLRETURN AResult) {
  return AResult == SQL_SUCCESS || AResult == SQL_SUCCESS_WITH_INFO;
}

// Collects the texts of the handle's diagnostic records, counting from 1 until SQLGetDiagRec stops
// succeeding after the last one, and joins them with line breaks. With no record at all, a fixed
// Polish message is used, so the error text is never empty.
QString Diagnostics(SQLSMALLINT AHandleType, SQLHANDLE AHandle) {
  QStringList messages;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1024] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRec(AHandleType, AHandle, record, state, &native, text, sizeof text, &length);
    if (!Succeeded(rc))
      break;
    messages.append(QString::fromUtf8(reinterpret_cast<const char*>(text)));
  }
  return messages.isEmpty() ? QStringLiteral("Błąd sterownika ODBC.") : messages.join(QLatin1Char('\n'));
}

// Only the SQLSTATE of the first record is wanted, so the message buffer is kept tiny. If the call
// fails, the zeroed buffer gives an empty string.
QString FirstState(SQLSMALLINT AHandleType, SQLHANDLE AHandle) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR text[8] = {};
  SQLSMALLINT length = 0;
  SQLGetDiagRec(AHandleType, AHandle, 1, state, &native, text, sizeof text, &length);
  return QString::fromLatin1(reinterpret_cast<const char*>(state));
}

// The error of a failed call: the Polish message of the first diagnostic's kind, else the driver's text.
EDatabaseError OdbcError(SQLSMALLINT AHandleType, SQLHANDLE AHandle) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR text[8] = {};
  SQLSMALLINT length = 0;
  SQLGetDiagRec(AHandleType, AHandle, 1, state, &native, text, sizeof text, &length);
  // Only the first record's SQLSTATE and native number choose the kind. The driver text passed
  // along holds every record, read afterwards by Diagnostics. Reading diagnostics does not clear
  // them, so both reads see the same records.
  const TDbErrorKind kind = DbOdbcErrorKind(QString::fromLatin1(reinterpret_cast<const char*>(state)), native);
  return DbDriverError(kind, QString(), Diagnostics(AHandleType, AHandle));
}

// Must run right after the failing call and on the same handle, because the next call on that
// handle replaces its diagnostics.
void Check(SQLRETURN AResult, SQLSMALLINT AHandleType, SQLHANDLE AHandle) {
  if (!Succeeded(AResult))
    throw OdbcError(AHandleType, AHandle);
}

// ODBC keeps the fraction in nanoseconds. For example, 12:30:05.250 gives 250 × 1000000 =
// 250000000, and ReadColumn divides it back to 250 ms.
SQL_TIMESTAMP_STRUCT TimestampOf(const QDate& ADate, const QTime& ATime) {
  SQL_TIMESTAMP_STRUCT ts{};
  ts.year = static_cast<SQLSMALLINT>(ADate.year());
  ts.month = static_cast<SQLUSMALLINT>(ADate.month());
  ts.day = static_cast<SQLUSMALLINT>(ADate.day());
  ts.hour = static_cast<SQLUSMALLINT>(ATime.hour());
  ts.minute = static_cast<SQLUSMALLINT>(ATime.minute());
  ts.second = static_cast<SQLUSMALLINT>(ATime.second());
  ts.fraction = static_cast<SQLUINTEGER>(ATime.msec()) * 1000000u;
  return ts;
}

// There is one buffer per parameter. SQLBindParameter keeps the addresses of these members until
// execution, so a buffer must not move between Bind and Execute. Each kind uses only one of the
// value members.
struct TParamBuffer {
  std::vector<char> Data;
  SQLLEN Indicator = 0;
  int64_t Integer = 0;
  double Float = 0;
  SQL_TIMESTAMP_STRUCT Timestamp{};
};

class TOdbcStatement : public TDbDriverStatement {
public:
  // FSQLiteDialect decides how dates are bound and read. If the allocation fails, the constructor
  // raises.
  TOdbcStatement(SQLHDBC AConnection, bool ASQLiteDialect) : FSQLiteDialect(ASQLiteDialect) {
    Check(SQLAllocHandle(SQL_HANDLE_STMT, AConnection, &FStmt), SQL_HANDLE_DBC, AConnection);
  }
  ~TOdbcStatement() override {
    if (FStmt)
      SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
  }

  // The handle is reused. Any open cursor is closed and the old bindings are reset before FParams
  // is cleared, because the driver still holds pointers into those buffers. The buffers are sized
  // only after a successful prepare, and Bind then indexes them from 0 to AParamCount − 1.
  void Prepare(const QString& ASQL, int AParamCount) override {
    SQLFreeStmt(FStmt, SQL_CLOSE);
    SQLFreeStmt(FStmt, SQL_RESET_PARAMS);
    FColumns.clear();
#ifdef _WIN32
    // The wide call takes UTF-16 text, and its length in characters.
    const std::u16string text = ASQL.toStdU16String();
    Check(SQLPrepareW(FStmt, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())),
                      static_cast<SQLINTEGER>(text.size())),
          SQL_HANDLE_STMT, FStmt);
#else
    QByteArray text = ASQL.toUtf8(); // the drivers here take UTF-8 through the narrow calls
    Check(SQLPrepare(FStmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size())),
          SQL_HANDLE_STMT, FStmt);
#endif
    FParams.clear();
    FParams.resize(AParamCount);
  }

  // AIndex is zero-based, while ODBC numbers parameters from 1. The defaults describe a
  // one-character wide text; this is the shape a NULL takes when it has no other pointer.
  void Bind(int AIndex, const TDbParamValue& AValue) override {
    TParamBuffer& buffer = FParams[AIndex];
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN size = 1;
    SQLSMALLINT digits = 0;
    SQLPOINTER pointer = nullptr;
    SQLLEN capacity = 0;
    // A NULL takes the kind of its type hint, so the server gets a typed NULL; the value members
    // stay unset.
    const TDbValueKind kind = AValue.Kind == vkNull ? AValue.TypeHint : AValue.Kind;
    const bool isNull = AValue.Kind == vkNull;
    // Copies the UTF-16 units together with the terminating zero; the indicator is the byte length
    // without that zero. Example: "abc" gives an 8-byte buffer, indicator 6, column size 3 and
    // SQL_WVARCHAR. A text over 4000 characters goes as the long type, and an empty text still
    // declares size 1.
    auto setText = [&](const QString& AText) {
      const qsizetype bytes = AText.size() * 2;
      buffer.Data.resize(bytes + 2);
      std::memcpy(buffer.Data.data(), AText.utf16(), bytes + 2);
      buffer.Indicator = bytes;
      pointer = buffer.Data.data();
      capacity = bytes + 2;
      size = std::max<SQLULEN>(1, AText.size());
      sqlType = AText.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    };
    switch (kind) {
    case vkNull:
    case vkText:
      if (!isNull)
        setText(AValue.Text);
      break;
    case vkInteger:
      cType = SQL_C_SBIGINT;
      // a 32-bit value goes as INTEGER so that it meets INT columns without a widening conversion
      sqlType = (AValue.Integer >= INT32_MIN && AValue.Integer <= INT32_MAX) ? SQL_INTEGER : SQL_BIGINT;
      // The size is the count of decimal digits of the type's range. Example: 42 binds as INTEGER
      // with size 10, and 3000000000 binds as BIGINT with size 19.
      size = sqlType == SQL_INTEGER ? 10 : 19;
      buffer.Integer = AValue.Integer;
      pointer = &buffer.Integer;
      buffer.Indicator = sizeof buffer.Integer;
      break;
    case vkFloat:
      cType = SQL_C_DOUBLE;
      sqlType = SQL_DOUBLE;
      size = 15;
      buffer.Float = AValue.Float;
      pointer = &buffer.Float;
      buffer.Indicator = sizeof buffer.Float;
      break;
    case vkCurrency: {
      cType = SQL_C_CHAR;
      sqlType = SQL_DECIMAL;
      size = 19;
      digits = 4;
      // Money is sent as text with exactly four decimals, declared as DECIMAL(19,4). The buffer
      // keeps the terminating zero, and the indicator leaves it out.
      const QByteArray text = AValue.Money.ToString(4, rndHalfAwayFromZero).toLatin1();
      buffer.Data.assign(text.constData(), text.constData() + text.size() + 1);
      pointer = buffer.Data.data();
      capacity = text.size() + 1;
      buffer.Indicator = text.size();
      break;
    }
    case vkBlob:
      cType = SQL_C_BINARY;
      sqlType = AValue.Blob.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
      size = std::max<SQLULEN>(1, AValue.Blob.size());
      buffer.Data.assign(AValue.Blob.constData(), AValue.Blob.constData() + AValue.Blob.size());
      // The extra zero byte keeps data() non-null for an empty blob, and it lies outside the
      // declared capacity and length. Example: an empty blob binds with a one-byte buffer, length
      // 0 and column size 1.
      buffer.Data.push_back(0);
      pointer = buffer.Data.data();
      capacity = AValue.Blob.size();
      buffer.Indicator = AValue.Blob.size();
      break;
    case vkDateTime:
    case vkDate:
      // In the SQLite dialect, dates go as text in the form DbDateTimeText writes. Other servers
      // get a timestamp of 23 characters with 3 fraction digits, that is, milliseconds. A date
      // alone is sent as midnight of its day.
      if (FSQLiteDialect) {
        if (!isNull)
          setText(kind == vkDate ? DbDateTimeText(AValue.Date, QTime(0, 0)) : DbDateTimeText(AValue.DateTime));
      } else {
        cType = SQL_C_TYPE_TIMESTAMP;
        sqlType = SQL_TYPE_TIMESTAMP;
        size = 23;
        digits = 3;
        if (!isNull)
          buffer.Timestamp = kind == vkDate ? TimestampOf(AValue.Date, QTime(0, 0))
                                            : TimestampOf(AValue.DateTime.date(), AValue.DateTime.time());
        pointer = &buffer.Timestamp;
        buffer.Indicator = sizeof buffer.Timestamp;
      }
      break;
    }
    // A NULL is carried by the indicator alone, but the call still needs a non-null buffer. Kinds
    // that set no pointer for NULL (text, and dates in the SQLite dialect) get a zeroed two-byte
    // buffer.
    if (isNull) {
      buffer.Indicator = SQL_NULL_DATA;
      if (!pointer) {
        buffer.Data.assign(2, 0);
        pointer = buffer.Data.data();
      }
    }
    Check(SQLBindParameter(FStmt, static_cast<SQLUSMALLINT>(AIndex + 1), SQL_PARAM_INPUT, cType, sqlType, size, digits,
                           pointer, capacity, &buffer.Indicator),
          SQL_HANDLE_STMT, FStmt);
  }

  // SQLExecute returns SQL_NO_DATA when an UPDATE or DELETE matched no row. That is not an error,
  // and the row count then stays 0, as it does when SQLRowCount reports -1 for an unknown count.
  void Execute(bool AWantRows) override {
    SQLFreeStmt(FStmt, SQL_CLOSE);
    FRowCount = 0;
    const SQLRETURN rc = SQLExecute(FStmt);
    if (rc != SQL_NO_DATA)
      Check(rc, SQL_HANDLE_STMT, FStmt);
    SQLLEN count = 0;
    if (rc != SQL_NO_DATA && Succeeded(SQLRowCount(FStmt, &count)) && count > 0)
      FRowCount = count;
    // The columns are described anew after each execution. A statement with no result set has no
    // columns, so FOpen stays false. Without AWantRows, any result set is discarded at once.
    DescribeColumns();
    FOpen = AWantRows && !FColumns.empty();
    if (!AWantRows)
      SQLFreeStmt(FStmt, SQL_CLOSE);
  }

  int ColumnCount() override { return static_cast<int>(FColumns.size()); }
  QString ColumnName(int AIndex) override { return FColumns[AIndex].Name; }

  // Fills ARow with one QVariant per column, read in column order. At the end of the rows the
  // cursor is closed, so further calls return false without calling the driver.
  bool Fetch(std::vector<QVariant>& ARow) override {
    if (!FOpen)
      return false;
    const SQLRETURN rc = SQLFetch(FStmt);
    if (rc == SQL_NO_DATA) {
      CloseCursor();
      return false;
    }
    Check(rc, SQL_HANDLE_STMT, FStmt);
    ARow.resize(FColumns.size());
    for (size_t i = 0; i < FColumns.size(); ++i)
      ARow[i] = ReadColumn(static_cast<SQLUSMALLINT>(i + 1), FColumns[i]);
    return true;
  }

  int64_t RowsAffected() override { return FRowCount; }

  void CloseCursor() override {
    SQLFreeStmt(FStmt, SQL_CLOSE);
    FOpen = false;
  }

private:
  struct TColumn {
    QString Name;
    SQLSMALLINT Type = 0;
    SQLSMALLINT Digits = 0;
  };

  // A failed column count leaves FColumns empty, and Execute then treats the statement as
  // returning no rows.
  void DescribeColumns() {
    FColumns.clear();
    SQLSMALLINT count = 0;
    if (!Succeeded(SQLNumResultCols(FStmt, &count)))
      return;
    for (SQLSMALLINT i = 1; i <= count; ++i) {
      SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      TColumn column;
#ifdef _WIN32
      SQLWCHAR name[256] = {};
      Check(SQLDescribeColW(FStmt, static_cast<SQLUSMALLINT>(i), name, 256, &nameLength, &type, &size, &digits, &nullable),
            SQL_HANDLE_STMT, FStmt);
      // nameLength reports the full length even when the name was cut to fit the buffer, hence the
      // clamp to 255 characters (511 bytes on the narrow path).
      column.Name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name), std::min<int>(nameLength, 255));
#else
      SQLCHAR name[512] = {};
      Check(SQLDescribeCol(FStmt, static_cast<SQLUSMALLINT>(i), name, sizeof name, &nameLength, &type, &size, &digits,
                           &nullable),
            SQL_HANDLE_STMT, FStmt);
      column.Name = QString::fromUtf8(reinterpret_cast<const char*>(name), std::min<int>(nameLength, sizeof name - 1));
#endif
      column.Type = type;
      column.Digits = digits;
      FColumns.push_back(column);
    }
  }

  // Reads a piece-wise column (text or binary) into bytes; false for NULL.
  bool ReadLong(SQLUSMALLINT AColumn, SQLSMALLINT ACType, QByteArray& AData) {
    // Text chunks end with a zero terminator (two bytes wide, one byte narrow) and binary chunks
    // have none. A full chunk therefore holds 4096 bytes minus the terminator.
    const int terminator = ACType == SQL_C_WCHAR ? 2 : (ACType == SQL_C_CHAR ? 1 : 0);
    char chunk[4096];
    AData.clear();
    for (;;) {
      SQLLEN indicator = 0;
      const SQLRETURN rc = SQLGetData(FStmt, AColumn, ACType, chunk, sizeof chunk, &indicator);
      // SQL_NO_DATA after earlier pieces means the column is used up, and what was gathered is the
      // value.
      if (rc == SQL_NO_DATA)
        return true;
      Check(rc, SQL_HANDLE_STMT, FStmt);
      if (indicator == SQL_NULL_DATA)
        return false;
      // A chunk was cut if the driver reports more bytes than fit, or cannot tell how many remain
      // (SQL_NO_TOTAL). State 01004 confirms this; the usable part is appended and the call
      // repeated. Example: 10000 bytes of UTF-16 arrive as 4094, 4094 and 1812 bytes.
      const bool truncated =
          rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > SQLLEN(sizeof chunk) - terminator);
      if (truncated && FirstState(SQL_HANDLE_STMT, FStmt) == QLatin1String("01004")) {
        qsizetype piece = SQLLEN(sizeof chunk) - terminator;
        // The piece is kept even, so no UTF-16 unit is split between chunks.
        if (terminator == 2)
          piece &= ~qsizetype(1);
        AData.append(chunk, piece);
        continue;
      }
      AData.append(chunk, indicator);
      return true;
    }
  }

  // The C type follows the column's SQL type. Integer types come back as 64-bit integers, floating
  // types as doubles and binary types as bytes; everything else comes back as wide text. A NULL
  // gives an empty QVariant in each case.
  QVariant ReadColumn(SQLUSMALLINT AColumn, const TColumn& AInfo) {
    SQLLEN indicator = 0;
    switch (AInfo.Type) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: {
      SQLBIGINT value = 0;
      Check(SQLGetData(FStmt, AColumn, SQL_C_SBIGINT, &value, sizeof value, &indicator), SQL_HANDLE_STMT, FStmt);
      return indicator == SQL_NULL_DATA ? QVariant() : QVariant(static_cast<qint64>(value));
    }
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: {
      double value = 0;
      Check(SQLGetData(FStmt, AColumn, SQL_C_DOUBLE, &value, sizeof value, &indicator), SQL_HANDLE_STMT, FStmt);
      return indicator == SQL_NULL_DATA ? QVariant() : QVariant(value);
    }
    case SQL_DECIMAL:
    case SQL_NUMERIC: {
      // The value is read as text. With scale 0 and a text that parses, it becomes a 64-bit
      // integer: "42" gives 42. Otherwise the trimmed text is returned.
      char text[64] = {};
      Check(SQLGetData(FStmt, AColumn, SQL_C_CHAR, text, sizeof text, &indicator), SQL_HANDLE_STMT, FStmt);
      if (indicator == SQL_NULL_DATA)
        return QVariant();
      const QString value = QString::fromLatin1(text).trimmed();
      bool ok = false;
      const qint64 whole = AInfo.Digits == 0 ? value.toLongLong(&ok) : 0;
      return ok ? QVariant(whole) : QVariant(value); // decimals stay exact text
    }
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
      if (!FSQLiteDialect) {
        SQL_TIMESTAMP_STRUCT ts{};
        Check(SQLGetData(FStmt, AColumn, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator), SQL_HANDLE_STMT, FStmt);
        if (indicator == SQL_NULL_DATA)
          return QVariant();
        const QDate date(ts.year, ts.month, ts.day);
        const QTime time(ts.hour, ts.minute, ts.second, static_cast<int>(ts.fraction / 1000000u));
        return QVariant(QDateTime(date, time));
      }
      break; // SQLite keeps dates as text: read them as such
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: {
      QByteArray data;
      return ReadLong(AColumn, SQL_C_BINARY, data) ? QVariant(data) : QVariant();
    }
    default:
      break;
    }
    // This path covers every type not handled above, SQLite dates included. Half the byte count is
    // the number of UTF-16 units.
    QByteArray data;
    if (!ReadLong(AColumn, SQL_C_WCHAR, data))
      return QVariant();
    return QVariant(QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData()), data.size() / 2));
  }

  SQLHSTMT FStmt = nullptr;
  bool FSQLiteDialect;
  bool FOpen = false;
  int64_t FRowCount = 0;
  std::vector<TParamBuffer> FParams;
  std::vector<TColumn> FColumns;
};

// Each object owns one environment and one connection handle. Open must precede the other calls.
// Close, which the destructor also runs, may be called any number of times.
class TOdbcConnection : public TDbDriverConnection {
public:
  ~TOdbcConnection() override { Close(); }

  void Open(const TDbConnectSettings& ASettings) override {
    FSQLiteDialect = ASettings.SQLiteDialect;
    // The ODBC version must be set on the environment before a connection handle can be allocated
    // from it. If any step fails, Close frees whatever was allocated and the error is raised
    // again.
    Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &FEnv), SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    try {
      Check(SQLSetEnvAttr(FEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0), SQL_HANDLE_ENV, FEnv);
      Check(SQLAllocHandle(SQL_HANDLE_DBC, FEnv, &FDbc), SQL_HANDLE_ENV, FEnv);
      const std::u16string text = ASettings.OdbcConnectionString.toStdU16String();
#ifdef _WIN32
      // With SQL_DRIVER_NOPROMPT, an incomplete connection string fails instead of opening a
      // dialog.
      const SQLRETURN rc = SQLDriverConnectW(FDbc, nullptr, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())),
                                             SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
#else
      QByteArray utf8 = ASettings.OdbcConnectionString.toUtf8();
      const SQLRETURN rc = SQLDriverConnect(FDbc, nullptr, reinterpret_cast<SQLCHAR*>(utf8.data()), SQL_NTS, nullptr, 0,
                                            nullptr, SQL_DRIVER_NOPROMPT);
#endif
      Check(rc, SQL_HANDLE_DBC, FDbc);
      FConnected = true;
    } catch (...) {
      Close();
      throw;
    }
  }

  // Order matters: an open transaction is rolled back before disconnecting, and the connection
  // handle is freed before the environment it came from. Handles are set to null, so a second call
  // does nothing.
  void Close() override {
    if (FDbc) {
      if (FConnected) {
        if (FInTransaction)
          SQLEndTran(SQL_HANDLE_DBC, FDbc, SQL_ROLLBACK);
        SQLDisconnect(FDbc);
      }
      SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
      FDbc = nullptr;
    }
    if (FEnv) {
      SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
      FEnv = nullptr;
    }
    FConnected = false;
    FInTransaction = false;
  }

  bool InTransaction() override { return FInTransaction; }

  // Turning autocommit off makes the following statements run in one transaction until Commit or
  // Rollback. Starting a second transaction while one is open raises instead of nesting.
  void StartTransaction() override {
    if (FInTransaction)
      throw EDatabaseError(QStringLiteral("Transakcja jest już otwarta."));
    Check(SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, FDbc);
    FInTransaction = true;
  }
  void Commit() override { EndTransaction(SQL_COMMIT); }
  void Rollback() override { EndTransaction(SQL_ROLLBACK); }

  // Lists tables and views through SQLTables, on a statement handle of its own that is freed on
  // both the normal and the failing path. Column 2 holds the schema and column 3 the name. SQL
  // Server's sys and INFORMATION_SCHEMA entries, and SQLite's sqlite_ tables, are skipped.
  QStringList TableNames() override {
    SQLHSTMT stmt = nullptr;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &stmt), SQL_HANDLE_DBC, FDbc);
    QStringList names;
    try {
      SQLCHAR types[] = "TABLE,VIEW";
      Check(SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, types, SQL_NTS), SQL_HANDLE_STMT, stmt);
      for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
          break;
        Check(rc, SQL_HANDLE_STMT, stmt);
        const QString schema = TextColumn(stmt, 2);
        const QString name = TextColumn(stmt, 3);
        if (schema.compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0 ||
            schema.compare(QLatin1String("INFORMATION_SCHEMA"), Qt::CaseInsensitive) == 0)
          continue;
        if (FSQLiteDialect && name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
          continue;
        names.append(name);
      }
    } catch (...) {
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      throw;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return names;
  }

  std::unique_ptr<TDbDriverStatement> NewStatement() override {
    return std::make_unique<TOdbcStatement>(FDbc, FSQLiteDialect);
  }

  // Both registrations always raise on this connection, whatever the arguments.
  void RegisterCollation(const QString&, TDbCollation) override {
    throw EDatabaseError(QStringLiteral("Połączenie ODBC nie obsługuje rejestracji porównań tekstu."));
  }
  void RegisterFunction(const QString&, TDbScalarFunction) override {
    throw EDatabaseError(QStringLiteral("Połączenie ODBC nie obsługuje rejestracji funkcji."));
  }

private:
  // Does nothing outside a transaction. The error is built before SQLSetConnectAttr, because that
  // call replaces the connection's diagnostics. Autocommit is restored and the flag cleared even
  // when ending fails, so the connection never stays in manual-commit mode.
  void EndTransaction(SQLSMALLINT ACompletion) {
    if (!FInTransaction)
      return;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, FDbc, ACompletion);
    std::optional<EDatabaseError> error;
    if (!Succeeded(rc))
      error = OdbcError(SQL_HANDLE_DBC, FDbc);
    FInTransaction = false;
    SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (error)
      throw *error;
  }

  // Reads up to 511 UTF-16 units, and the zeroed buffer ends the text. A failed read or a NULL
  // gives an empty string.
  static QString TextColumn(SQLHSTMT AStmt, SQLUSMALLINT AColumn) {
    SQLWCHAR text[512] = {};
    SQLLEN indicator = 0;
    if (!Succeeded(SQLGetData(AStmt, AColumn, SQL_C_WCHAR, text, sizeof text, &indicator)) || indicator == SQL_NULL_DATA)
      return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text));
  }

  SQLHENV FEnv = nullptr;
  SQLHDBC FDbc = nullptr;
  bool FConnected = false;
  bool FInTransaction = false;
  bool FSQLiteDialect = false;
};

} // namespace

// The connection returned here is not yet open; Open must be called first.
std::unique_ptr<TDbDriverConnection> NewOdbcDriver() {
  return std::make_unique<TOdbcConnection>();
}
