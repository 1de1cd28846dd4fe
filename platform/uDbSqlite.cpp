// SQLite back end over the sqlite3 C API.
#include "platform/uDbDriver.h"
#include "common/uFormat.h"
#include "platform/uPlatformFileUse.h"
#include "platform/uPlatformMachineLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <string>
#include <sqlite3.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The result code of the failure ACode on ADb, extended where the connection knows it.
int ResultCode(sqlite3* ADb, int ACode) {
  const int extended = ADb ? sqlite3_extended_errcode(ADb) : ACode;
  return (extended & 0xFF) == (ACode & 0xFF) ? extended : ACode;
}

// The error of a failed call: the Polish message of its kind (naming the database ADatabase), else the
// driver's text.
[[noreturn]] void RaiseSqlite(sqlite3* ADb, int ACode, const QString& ADatabase) {
  const char* text = ADb ? sqlite3_errmsg(ADb) : sqlite3_errstr(ACode);
  throw DbDriverError(DbSqliteErrorKind(ResultCode(ADb, ACode)), ADatabase,
                      QString::fromUtf8(text ? text : sqlite3_errstr(ACode)));
}

// Creates the missing database file APath empty and readable and writable by its owner only, before
// SQLite opens it (SQLite itself would create it readable by everyone; its journals take the database
// file's mode). A failure is left to the open that follows to report.
void CreateOwnerOnlyFile(const QString& APath) {
#ifndef _WIN32
  const int file = ::open(QFile::encodeName(APath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (file >= 0)
    ::close(file);
#else
  (void)APath; // the folder's access list decides on Windows
#endif
}

bool IsDecimalType(const char* ADeclType) {
  if (!ADeclType)
    return false;
  const QByteArray type = QByteArray(ADeclType).toUpper();
  return type.contains("DECIMAL") || type.contains("NUMERIC") || type.contains("MONEY");
}

// UTF-16 to UTF-8 into a buffer that is reused from row to row; a lone surrogate becomes U+FFFD.
void ToUtf8(const QString& AText, std::string& ABuffer) {
  ABuffer.resize(static_cast<size_t>(AText.size()) * 3);
  char* out = ABuffer.data();
  const char16_t* p = reinterpret_cast<const char16_t*>(AText.utf16());
  const char16_t* end = p + AText.size();
  while (p < end) {
    char32_t c = *p++;
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
      else
        c = 0xFFFD;
    }
    if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (c >> 12));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else { // four bytes from two code units: still within three bytes per unit
      *out++ = static_cast<char>(0xF0 | (c >> 18));
      *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  ABuffer.resize(static_cast<size_t>(out - ABuffer.data()));
}

// The sortable date text, written without the formatting machinery (bulk inserts call it per row).
void ToDateText(const QDate& ADate, const QTime& ATime, std::string& ABuffer) {
  const QDate date = ADate;
  const QTime time = ATime;
  char text[24];
  const auto put = [&text](int AAt, int AValue, int ADigits) {
    for (int i = ADigits - 1; i >= 0; --i, AValue /= 10)
      text[AAt + i] = static_cast<char>('0' + AValue % 10);
  };
  const int year = date.year();
  if (year < 1 || year > 9999) {
    ABuffer = DbDateTimeText(date, time).toStdString();
    return;
  }
  put(0, year, 4);
  text[4] = '-';
  put(5, date.month(), 2);
  text[7] = '-';
  put(8, date.day(), 2);
  text[10] = ' ';
  put(11, time.hour(), 2);
  text[13] = ':';
  put(14, time.minute(), 2);
  text[16] = ':';
  put(17, time.second(), 2);
  text[19] = '.';
  put(20, time.msec(), 3);
  ABuffer.assign(text, 23);
}

QVariant ValueOf(sqlite3_value* AValue) {
  switch (sqlite3_value_type(AValue)) {
  case SQLITE_INTEGER:
    return QVariant(static_cast<qint64>(sqlite3_value_int64(AValue)));
  case SQLITE_FLOAT:
    return QVariant(sqlite3_value_double(AValue));
  case SQLITE_TEXT:
    return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(AValue)),
                                      sqlite3_value_bytes(AValue)));
  case SQLITE_BLOB:
    return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(AValue)), sqlite3_value_bytes(AValue)));
  default:
    return QVariant();
  }
}

class TSQLiteStatement : public TDbDriverStatement {
public:
  TSQLiteStatement(sqlite3* ADb, const QString& ADatabase) : FDb(ADb), FDatabase(ADatabase) {}
  ~TSQLiteStatement() override { sqlite3_finalize(FStmt); }

  void Prepare(const QString& ASQL, int AParamCount) override {
    sqlite3_finalize(FStmt);
    FStmt = nullptr;
    const QByteArray text = ASQL.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(FDb, text.constData(), static_cast<int>(text.size()), &FStmt, &tail);
    if (rc != SQLITE_OK)
      RaiseSqlite(FDb, rc, FDatabase);
    // a second statement would be dropped without a word: refuse it
    const char* end = text.constData() + text.size();
    while (tail && tail < end && (*tail == ';' || std::isspace(static_cast<unsigned char>(*tail))))
      ++tail;
    if (tail && tail < end)
      throw EDatabaseError(QStringLiteral("Tekst SQL zawiera więcej niż jedną instrukcję."));
    if (!FStmt)
      throw EDatabaseError(QStringLiteral("Pusta instrukcja SQL."));
    if (sqlite3_bind_parameter_count(FStmt) != AParamCount)
      throw EDatabaseError(QStringLiteral("Instrukcja SQL zawiera parametry, których nie można nazwać."));
    const int columns = sqlite3_column_count(FStmt);
    FDecimal.assign(columns, false);
    FTypes.assign(columns, SQLITE_NULL);
    FBuffers.assign(AParamCount, std::string());
    for (int i = 0; i < columns; ++i)
      FDecimal[i] = IsDecimalType(sqlite3_column_decltype(FStmt, i));
  }

  void Bind(int AIndex, const TDbParamValue& AValue) override {
    const int index = AIndex + 1;
    int rc = SQLITE_OK;
    switch (AValue.Kind) {
    case vkNull:
      rc = sqlite3_bind_null(FStmt, index);
      break;
    case vkInteger:
      rc = sqlite3_bind_int64(FStmt, index, AValue.Integer);
      break;
    case vkFloat:
      rc = sqlite3_bind_double(FStmt, index, AValue.Float);
      break;
    case vkCurrency:
      // whole amounts stay exact integers; others as the nearest double (NUMERIC affinity stores REAL)
      if (AValue.Money.Raw() % Currency::Scale == 0)
        rc = sqlite3_bind_int64(FStmt, index, AValue.Money.Raw() / Currency::Scale);
      else
        rc = sqlite3_bind_double(FStmt, index, AValue.Money.ToDouble());
      break;
    case vkText: {
      // the buffer stays untouched until this parameter is bound again, after the next reset
      std::string& buffer = FBuffers[AIndex];
      ToUtf8(AValue.Text, buffer);
      rc = sqlite3_bind_text(FStmt, index, buffer.data(), static_cast<int>(buffer.size()), SQLITE_STATIC);
      break;
    }
    case vkBlob:
      rc = sqlite3_bind_blob(FStmt, index, AValue.Blob.constData(), static_cast<int>(AValue.Blob.size()),
                             SQLITE_TRANSIENT);
      break;
    case vkDateTime:
    case vkDate: {
      std::string& buffer = FBuffers[AIndex];
      if (AValue.Kind == vkDate)
        ToDateText(AValue.Date, QTime(0, 0), buffer);
      else
        ToDateText(AValue.DateTime.date(), AValue.DateTime.time(), buffer);
      rc = sqlite3_bind_text(FStmt, index, buffer.data(), static_cast<int>(buffer.size()), SQLITE_STATIC);
      break;
    }
    }
    if (rc != SQLITE_OK)
      RaiseSqlite(FDb, rc, FDatabase);
  }

  void Execute(bool AWantRows) override {
    sqlite3_reset(FStmt);
    FPending = false;
    FDone = false;
    int rc = sqlite3_step(FStmt);
    if (AWantRows) {
      if (rc == SQLITE_ROW)
        FPending = true;
      else if (rc == SQLITE_DONE)
        FDone = true;
      else
        Fail(rc);
      return;
    }
    while (rc == SQLITE_ROW)
      rc = sqlite3_step(FStmt);
    if (rc != SQLITE_DONE)
      Fail(rc);
    FChanges = sqlite3_changes64(FDb);
    sqlite3_reset(FStmt);
    FDone = true;
  }

  int ColumnCount() override { return sqlite3_column_count(FStmt); }
  QString ColumnName(int AIndex) override { return QString::fromUtf8(sqlite3_column_name(FStmt, AIndex)); }

  // The row stays in the statement; only the column types are taken, before any read converts them.
  bool Fetch(std::vector<QVariant>&) override {
    if (FDone)
      return false;
    if (!FPending) {
      const int rc = sqlite3_step(FStmt);
      if (rc == SQLITE_DONE) {
        FDone = true;
        return false;
      }
      if (rc != SQLITE_ROW)
        Fail(rc);
    }
    FPending = false;
    std::fill(FTypes.begin(), FTypes.end(), UnknownType);
    return true;
  }

  bool HasCells() const override { return true; }

  TDbCell Cell(int AIndex) const override {
    TDbCell cell;
    cell.Decimal = FDecimal[AIndex];
    // The type is taken at a column's first read, before any read converts it.
    unsigned char& type = FTypes[AIndex];
    if (type == UnknownType)
      type = static_cast<unsigned char>(sqlite3_column_type(FStmt, AIndex));
    switch (type) {
    case SQLITE_INTEGER:
      cell.Kind = vkInteger;
      cell.Integer = sqlite3_column_int64(FStmt, AIndex);
      break;
    case SQLITE_FLOAT:
      cell.Kind = vkFloat;
      cell.Float = sqlite3_column_double(FStmt, AIndex);
      break;
    case SQLITE_TEXT:
      cell.Kind = vkText;
      cell.Bytes = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, AIndex));
      cell.Size = sqlite3_column_bytes(FStmt, AIndex);
      break;
    case SQLITE_BLOB:
      cell.Kind = vkBlob;
      cell.Bytes = static_cast<const char*>(sqlite3_column_blob(FStmt, AIndex));
      cell.Size = sqlite3_column_bytes(FStmt, AIndex);
      break;
    default:
      break;
    }
    return cell;
  }

  int64_t RowsAffected() override { return FChanges; }

  void CloseCursor() override {
    if (FStmt)
      sqlite3_reset(FStmt);
    FPending = false;
    FDone = true;
  }

private:
  [[noreturn]] void Fail(int ACode) {
    const QString message = QString::fromUtf8(sqlite3_errmsg(FDb));
    const int code = ResultCode(FDb, ACode);
    sqlite3_reset(FStmt);
    FDone = true;
    throw DbDriverError(DbSqliteErrorKind(code), FDatabase, message);
  }

  sqlite3* FDb;
  QString FDatabase; // as messages name it
  sqlite3_stmt* FStmt = nullptr;
  std::vector<bool> FDecimal;
  static constexpr unsigned char UnknownType = 0xFF;
  mutable std::vector<unsigned char> FTypes; // of the fetched row, as each column is first read
  std::vector<std::string> FBuffers; // text of bound parameters, bound without a copy
  bool FPending = false;
  bool FDone = true;
  int64_t FChanges = 0;
};

class TSQLiteConnection : public TDbDriverConnection {
public:
  ~TSQLiteConnection() override { Close(); }

  void Open(const TDbConnectSettings& ASettings) override {
    const QString path = ASettings.Database;
    if (path.trimmed().isEmpty())
      throw EDatabaseError(QStringLiteral("Nie podano pliku bazy danych SQLite."));
    const bool memory = path == QLatin1String(":memory:");
    const bool create = DbOptionIsTrue(DbProviderOption(ASettings.Options, QStringLiteral("SQLite"),
                                                        QStringLiteral("ForceCreateDatabase")));
    const bool exists = memory || QFileInfo::exists(path);
    if (!exists && !create)
      throw EDatabaseError(Format(QStringLiteral("Nie znaleziono pliku bazy danych %s."), path));
    const QString database = QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
    if (!exists)
      CreateOwnerOnlyFile(path);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create || memory)
      flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
      const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
      const int code = ResultCode(db, rc);
      sqlite3_close_v2(db);
      throw DbDriverError(DbSqliteErrorKind(code), database, message);
    }
    FDb = db;
    FDatabase = database;
    if (!memory)
      FUseLock = PlatformHoldDatabaseFile(path); // tells a restore that the file is open
    sqlite3_busy_timeout(db, ASettings.BusyTimeoutMs);
    try {
      Run("PRAGMA encoding"); // fails early on a file that is not a database
      // SQLite opens a file it may not write for reading only, and would say so only at the first write.
      if (sqlite3_db_readonly(db, "main") == 1)
        throw DbDriverError(dekReadOnly, database, QString::fromUtf8(sqlite3_errstr(SQLITE_READONLY)));
      if (DbOptionIsTrue(DbProviderOption(ASettings.Options, QStringLiteral("SQLite"), QStringLiteral("ForeignKeys"))))
        Run("PRAGMA foreign_keys=ON");
      const QString locking = DbProviderOption(ASettings.Options, QStringLiteral("SQLite"), QStringLiteral("LockingMode")).trimmed();
      if (locking.compare(QLatin1String("lmExclusive"), Qt::CaseInsensitive) == 0)
        Run("PRAGMA locking_mode=EXCLUSIVE");
      else
        Run("PRAGMA locking_mode=NORMAL");
      // 64 MiB of page cache in place of the default 2 MB: the stock figures read a firm's whole document
      // lines, and a look-up reads an item's lines; pages are taken only as they are used.
      Run("PRAGMA cache_size=-65536");
    } catch (...) {
      Close();
      throw;
    }
  }

  void Close() override {
    if (FDb) {
      sqlite3_close_v2(FDb);
      FDb = nullptr;
    }
    TMachineLock::Give(FUseLock);
    FUseLock = TMachineLock::NoHandle;
  }

  void SetBusyTimeout(int AMilliseconds) override {
    if (FDb)
      sqlite3_busy_timeout(FDb, AMilliseconds);
  }

  bool InTransaction() override { return FDb && !sqlite3_get_autocommit(FDb); }
  // The write lock is taken here, waiting the busy timeout for another writer, and not at the first write,
  // where a transaction that has read already could only fail.
  void StartTransaction() override {
    if (InTransaction())
      throw EDatabaseError(QStringLiteral("Transakcja jest już otwarta."));
    Run("BEGIN IMMEDIATE");
  }
  void Commit() override { Run("COMMIT"); }
  void Rollback() override { Run("ROLLBACK"); }

  QStringList TableNames() override {
    QStringList names;
    sqlite3_stmt* stmt = nullptr;
    const char* sql =
        "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name";
    int rc = sqlite3_prepare_v2(FDb, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
      RaiseSqlite(FDb, rc, FDatabase);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
      names.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
      RaiseSqlite(FDb, rc, FDatabase);
    return names;
  }

  std::unique_ptr<TDbDriverStatement> NewStatement() override { return std::make_unique<TSQLiteStatement>(FDb, FDatabase); }

  void RegisterCollation(const QString& AName, TDbCollation ACompare) override {
    auto* context = new TDbCollation(std::move(ACompare));
    const int rc = sqlite3_create_collation_v2(FDb, AName.toUtf8().constData(), SQLITE_UTF8, context, &CompareCallback,
                                               &DeleteCollation);
    if (rc != SQLITE_OK) {
      delete context;
      RaiseSqlite(FDb, rc, FDatabase);
    }
  }

  void RegisterFunction(const QString& AName, TDbScalarFunction AFunction) override {
    auto* context = new TDbScalarFunction(std::move(AFunction));
    const int rc = sqlite3_create_function_v2(FDb, AName.toUtf8().constData(), 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                              context, &FunctionCallback, nullptr, nullptr, &DeleteFunction);
    if (rc != SQLITE_OK)
      RaiseSqlite(FDb, rc, FDatabase); // sqlite3 has already called the destructor
  }

private:
  void Run(const char* ASQL) {
    char* error = nullptr;
    const int rc = sqlite3_exec(FDb, ASQL, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
      const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(FDb));
      sqlite3_free(error);
      throw DbDriverError(DbSqliteErrorKind(ResultCode(FDb, rc)), FDatabase, message);
    }
  }

  // The texts arrive as UTF-8 and are widened into buffers of this thread that grow as needed: cheaper than
  // letting SQLite convert (and allocate) for every comparison of a sort.
  static int CompareCallback(void* AContext, int ALength1, const void* AText1, int ALength2, const void* AText2) {
    try {
      thread_local std::u16string first, second;
      const QStringView a = FromUtf8(static_cast<const char*>(AText1), ALength1, first);
      const QStringView b = FromUtf8(static_cast<const char*>(AText2), ALength2, second);
      return (*static_cast<TDbCollation*>(AContext))(a, b);
    } catch (...) {
      return 0; // nothing may leave through the C library
    }
  }

  static QStringView FromUtf8(const char* AText, int ALength, std::u16string& ABuffer) {
    if (ABuffer.size() < static_cast<size_t>(ALength)) // grows only: no refill per comparison
      ABuffer.resize(static_cast<size_t>(ALength));
    const auto* p = reinterpret_cast<const unsigned char*>(AText);
    const auto* end = p + ALength;
    size_t n = 0;
    while (p < end) {
      const unsigned char c = *p;
      if (c < 0x80) { // ASCII runs need no decoding
        ABuffer[n++] = c;
        ++p;
        continue;
      }
      char32_t code = 0xFFFD;
      int extra = 0;
      if ((c & 0xE0) == 0xC0) {
        code = c & 0x1F;
        extra = 1;
      } else if ((c & 0xF0) == 0xE0) {
        code = c & 0x0F;
        extra = 2;
      } else if ((c & 0xF8) == 0xF0) {
        code = c & 0x07;
        extra = 3;
      }
      ++p;
      if (extra == 0 || end - p < extra) {
        ABuffer[n++] = 0xFFFD;
        continue;
      }
      for (int i = 0; i < extra; ++i, ++p)
        code = (code << 6) | (*p & 0x3F);
      if (code >= 0x10000) {
        code -= 0x10000;
        ABuffer[n++] = static_cast<char16_t>(0xD800 + (code >> 10));
        ABuffer[n++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
      } else {
        ABuffer[n++] = static_cast<char16_t>(code);
      }
    }
    return QStringView(ABuffer.data(), static_cast<qsizetype>(n));
  }
  static void DeleteCollation(void* AContext) { delete static_cast<TDbCollation*>(AContext); }

  static void FunctionCallback(sqlite3_context* AContext, int, sqlite3_value** AArguments) {
    try {
      const auto& function = *static_cast<TDbScalarFunction*>(sqlite3_user_data(AContext));
      const QVariant result = function(ValueOf(AArguments[0]));
      if (result.isNull()) {
        sqlite3_result_null(AContext);
        return;
      }
      switch (result.typeId()) {
      case QMetaType::Int:
      case QMetaType::LongLong:
      case QMetaType::UInt:
      case QMetaType::Bool:
        sqlite3_result_int64(AContext, result.toLongLong());
        break;
      case QMetaType::Double:
        sqlite3_result_double(AContext, result.toDouble());
        break;
      case QMetaType::QByteArray: {
        const QByteArray data = result.toByteArray();
        sqlite3_result_blob(AContext, data.constData(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
        break;
      }
      default: {
        const QByteArray text = result.toString().toUtf8();
        sqlite3_result_text(AContext, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
      }
    } catch (const std::exception& e) {
      sqlite3_result_error(AContext, e.what(), -1);
    } catch (...) {
      sqlite3_result_error(AContext, "error", -1);
    }
  }
  static void DeleteFunction(void* AContext) { delete static_cast<TDbScalarFunction*>(AContext); }

  sqlite3* FDb = nullptr;
  QString FDatabase; // the file as messages name it
  int FUseLock = TMachineLock::NoHandle;
};

} // namespace

std::unique_ptr<TDbDriverConnection> NewSQLiteDriver() {
  return std::make_unique<TSQLiteConnection>();
}
