#include "platform/uDbConnection.h"
#include "platform/uDbDriver.h"
#include "platform/uDbSqlParams.h"
#include "common/uFormat.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>

namespace {

const QString cSqlServer = QStringLiteral("SQL Server");
const QString cSQLite = QStringLiteral("SQLite");

bool SameText(const QString& A, const QString& B) {
  return A.compare(B, Qt::CaseInsensitive) == 0;
}

// An ODBC connection-string value, braced when it could be read as more than one value.
QString OdbcValue(const QString& AValue) {
  const bool plain = !AValue.contains(QLatin1Char(';')) && !AValue.contains(QLatin1Char('{')) &&
                     !AValue.contains(QLatin1Char('}')) && AValue.trimmed() == AValue;
  if (plain)
    return AValue;
  QString escaped = AValue;
  escaped.replace(QLatin1String("}"), QLatin1String("}}"));
  return QLatin1Char('{') + escaped + QLatin1Char('}');
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Options

QString DbOptionValue(const QStringList& AOptions, const QString& AName, bool* AFound) {
  for (const QString& line : AOptions) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    const QString name = equals < 0 ? line : line.left(equals);
    if (SameText(name.trimmed(), AName)) {
      if (AFound)
        *AFound = true;
      return equals < 0 ? QString() : line.mid(equals + 1);
    }
  }
  if (AFound)
    *AFound = false;
  return QString();
}

QString DbProviderOption(const QStringList& AOptions, const QString& APrefix, const QString& AName, bool* AFound) {
  bool found = false;
  QString value = DbOptionValue(AOptions, APrefix + QLatin1Char('.') + AName, &found);
  if (!found)
    value = DbOptionValue(AOptions, AName, &found);
  if (AFound)
    *AFound = found;
  return value;
}

bool DbOptionIsTrue(const QString& AValue) {
  return SameText(AValue.trimmed(), QStringLiteral("True"));
}

QString DbDateTimeText(const QDateTime& AValue) {
  if (!AValue.isValid())
    return QString();
  return DbDateTimeText(AValue.date(), AValue.time());
}

QString DbDateTimeText(const QDate& ADate, const QTime& ATime) {
  // by hand: QDateTime::toString asks the time zone on every call, which dominates bulk inserts
  const QDate& date = ADate;
  const QTime time = ATime.isValid() ? ATime : QTime(0, 0);
  char text[40];
  const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", date.year(), date.month(),
                                   date.day(), time.hour(), time.minute(), time.second(), time.msec());
  return QString::fromLatin1(text, length);
}

// ---------------------------------------------------------------------------------------------------------
// Connection

class TDbConnectionImpl {
public:
  explicit TDbConnectionImpl(TDbConnection& AOwner) : Owner(AOwner) {}

  TDbConnection& Owner;
  QString Provider, Server, Database, UserName, Password;
  int Port = 0;
  QStringList Options;
  TDbDriverKind Kind = dkAuto;
  QString OdbcOverride;
  std::unique_ptr<TDbDriverConnection> Driver;
  int64_t Generation = 0;
  int64_t Statements = 0;
  std::vector<std::pair<int, TDbConnectionListener>> Listeners;
  int NextListenerId = 1;
  std::vector<TDbQueryImpl*> Queries;

  TDbDriverConnection& Open() {
    if (!Driver)
      throw EDatabaseError(QStringLiteral("Brak połączenia z bazą danych."));
    return *Driver;
  }

  void Notify(TDbConnectionEvent AEvent) {
    const auto listeners = Listeners;
    for (const auto& [id, listener] : listeners) {
      const bool stillThere =
          std::any_of(Listeners.begin(), Listeners.end(), [id = id](const auto& AEntry) { return AEntry.first == id; });
      if (!stillThere)
        continue;
      try {
        listener(AEvent);
      } catch (...) {
        // a listener's failure must not break the connection's own work
      }
    }
  }

  void ReleaseQueries();
  void DetachQueries();
};

class TDbQueryImpl {
public:
  TDbQueryImpl(TDbConnection& AConnection) : Connection(&AConnection), Conn(AConnection.FImpl.get()) {
    Conn->Queries.push_back(this);
  }
  ~TDbQueryImpl() {
    if (Conn)
      Conn->Queries.erase(std::remove(Conn->Queries.begin(), Conn->Queries.end(), this), Conn->Queries.end());
  }

  TDbConnection* Connection;
  TDbConnectionImpl* Conn;
  QString SQL;
  TDbParsedSql Parsed;
  std::vector<TDbParamValue> Values;
  std::unique_ptr<TDbDriverStatement> Statement;
  int64_t StatementGeneration = -1;
  bool Active = false;
  bool AtEof = true;
  QStringList Columns;
  std::vector<QVariant> Row; // drivers without cells
  bool Cells = false;        // the driver holds the row: fields are read from its cells

  TDbConnectionImpl& Live() const {
    if (!Conn)
      throw EDatabaseError(QStringLiteral("Połączenie z bazą danych zostało zamknięte i usunięte."));
    return *Conn;
  }

  void Release() {
    Statement.reset();
    Active = false;
    AtEof = true;
    Row.clear();
  }

  int ParamIndex(const QString& AName) const {
    for (qsizetype i = 0; i < Parsed.Names.size(); ++i) // the name as written is the usual case, and cheap
      if (Parsed.Names[i] == AName)
        return static_cast<int>(i);
    for (qsizetype i = 0; i < Parsed.Names.size(); ++i)
      if (SameText(Parsed.Names[i], AName))
        return static_cast<int>(i);
    return -1;
  }

  // The value of a parameter, or nullptr when the statement lacks it.
  TDbParamValue* Slot(const QString& AName) {
    const int index = ParamIndex(AName);
    return index >= 0 ? &Values[index] : nullptr;
  }

  void Run(bool AWantRows) {
    TDbConnectionImpl& conn = Live();
    TDbDriverConnection& driver = conn.Open();
    if (!Statement || StatementGeneration != conn.Generation) {
      Statement.reset();
      auto statement = driver.NewStatement();
      statement->Prepare(Parsed.Text, static_cast<int>(Parsed.Positions.size()));
      Statement = std::move(statement);
      StatementGeneration = conn.Generation;
    }
    for (size_t i = 0; i < Parsed.Positions.size(); ++i)
      Statement->Bind(static_cast<int>(i), Values[Parsed.Positions[i]]);
    ++conn.Statements;
    Statement->Execute(AWantRows);
  }

  void Close() {
    if (Active && Statement)
      Statement->CloseCursor();
    Active = false;
    AtEof = true;
    Row.clear();
  }

  int Column(const QString& AName) const {
    for (qsizetype i = 0; i < Columns.size(); ++i) // the name as written is the usual case, and cheap
      if (Columns[i] == AName)
        return static_cast<int>(i);
    for (qsizetype i = 0; i < Columns.size(); ++i)
      if (SameText(Columns[i], AName))
        return static_cast<int>(i);
    return -1;
  }

  void RequireField(int AIndex) const {
    if (!Active)
      throw EDatabaseError(QStringLiteral("Zapytanie nie jest otwarte."));
    if (AIndex < 0 || AIndex >= Columns.size())
      throw EDatabaseError(Format(QStringLiteral("Brak pola o numerze %d."), AIndex));
  }

  int RequireField(const QString& AName) const {
    if (!Active)
      throw EDatabaseError(QStringLiteral("Zapytanie nie jest otwarte."));
    const int index = Column(AName);
    if (index < 0)
      throw EDatabaseError(Format(QStringLiteral("Brak pola \"%s\"."), AName));
    return index;
  }

  // The cell of a field of the current row (a NULL one at Eof); false when the driver has no cells.
  bool Cell(int AIndex, TDbCell& ACell) const {
    RequireField(AIndex);
    if (!Cells)
      return false;
    ACell = AtEof ? TDbCell() : Statement->Cell(AIndex);
    return true;
  }

  // The value of a field of the current row; a null QVariant at Eof.
  QVariant Value(int AIndex) const;
  QVariant Value(const QString& AName) const { return Value(RequireField(AName)); }
};

namespace {

double RoundTo4(double AValue) {
  try {
    return DbCurrencyOfDouble(AValue).ToDouble();
  } catch (const Exception&) {
    return AValue; // beyond the range of four decimals: left as it is
  }
}

// A cell as a QVariant: a DECIMAL column's floating value rounded to four decimals.
QVariant VariantOf(const TDbCell& ACell) {
  switch (ACell.Kind) {
  case vkInteger:
    return QVariant(static_cast<qint64>(ACell.Integer));
  case vkFloat:
    return QVariant(ACell.Decimal ? RoundTo4(ACell.Float) : ACell.Float);
  case vkText:
    return QVariant(QString::fromUtf8(ACell.Bytes, ACell.Size));
  case vkBlob:
    return QVariant(QByteArray(ACell.Bytes, ACell.Size));
  default:
    return QVariant();
  }
}

} // namespace

QVariant TDbQueryImpl::Value(int AIndex) const {
  TDbCell cell;
  if (Cell(AIndex, cell))
    return VariantOf(cell);
  return AtEof ? QVariant() : Row[AIndex];
}

void TDbConnectionImpl::ReleaseQueries() {
  for (TDbQueryImpl* query : Queries)
    query->Release();
}

void TDbConnectionImpl::DetachQueries() {
  for (TDbQueryImpl* query : Queries) {
    query->Release();
    query->Conn = nullptr;
  }
  Queries.clear();
}

TDbConnection::TDbConnection() : FImpl(std::make_unique<TDbConnectionImpl>(*this)) {}

TDbConnection::~TDbConnection() {
  try {
    Disconnect();
  } catch (...) {
  }
  FImpl->Notify(ceDestroy);
  FImpl->DetachQueries();
}

QString TDbConnection::ProviderName() const { return FImpl->Provider; }
void TDbConnection::SetProviderName(const QString& AName) { FImpl->Provider = AName; }
QString TDbConnection::Server() const { return FImpl->Server; }
void TDbConnection::SetServer(const QString& AServer) { FImpl->Server = AServer; }
int TDbConnection::Port() const { return FImpl->Port; }
void TDbConnection::SetPort(int APort) { FImpl->Port = APort; }
QString TDbConnection::Database() const { return FImpl->Database; }
void TDbConnection::SetDatabase(const QString& ADatabase) { FImpl->Database = ADatabase; }
QString TDbConnection::UserName() const { return FImpl->UserName; }
void TDbConnection::SetUserName(const QString& AUserName) { FImpl->UserName = AUserName; }
QString TDbConnection::Password() const { return FImpl->Password; }
void TDbConnection::SetPassword(const QString& APassword) { FImpl->Password = APassword; }

QStringList TDbConnection::SpecificOptions() const { return FImpl->Options; }
void TDbConnection::SetSpecificOptions(const QStringList& AOptions) { FImpl->Options = AOptions; }

void TDbConnection::SetSpecificOptionsText(const QString& AText) {
  QStringList lines;
  for (QString line : AText.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    if (!line.trimmed().isEmpty())
      lines.append(line);
  }
  FImpl->Options = lines;
}

QString TDbConnection::SpecificOption(const QString& AName) const { return DbOptionValue(FImpl->Options, AName); }

bool TDbConnection::HasSpecificOption(const QString& AName) const {
  bool found = false;
  DbOptionValue(FImpl->Options, AName, &found);
  return found;
}

TDbDriverKind TDbConnection::DriverKind() const { return FImpl->Kind; }
void TDbConnection::SetDriverKind(TDbDriverKind AKind) { FImpl->Kind = AKind; }
QString TDbConnection::OdbcConnectionStringOverride() const { return FImpl->OdbcOverride; }
void TDbConnection::SetOdbcConnectionStringOverride(const QString& AConnectionString) { FImpl->OdbcOverride = AConnectionString; }

QString TDbConnection::OdbcConnectionString() const {
  const bool windows = SameText(
      DbProviderOption(FImpl->Options, cSqlServer, QStringLiteral("Authentication")).trimmed(), QStringLiteral("auWindows"));
  QStringList parts;
#ifdef _WIN32
  parts << QStringLiteral("DRIVER={ODBC Driver 17 for SQL Server}");
  QString server = FImpl->Server;
  if (FImpl->Port > 0)
    server = server.section(QLatin1Char('\\'), 0, 0) + QLatin1Char(',') + QString::number(FImpl->Port);
  parts << QStringLiteral("SERVER=") + OdbcValue(server);
  if (!FImpl->Database.isEmpty())
    parts << QStringLiteral("DATABASE=") + OdbcValue(FImpl->Database);
  if (windows) {
    parts << QStringLiteral("Trusted_Connection=Yes");
  } else {
    parts << QStringLiteral("UID=") + OdbcValue(FImpl->UserName);
    parts << QStringLiteral("PWD=") + OdbcValue(FImpl->Password);
  }
#else
  if (windows)
    throw EDatabaseError(QStringLiteral(
        "Uwierzytelnianie systemu Windows nie jest dostępne na tym komputerze: sterownik SQL Server (FreeTDS) "
        "łączy się tylko z nazwą użytkownika i hasłem SQL Server. Wyłącz uwierzytelnianie systemu Windows i podaj "
        "użytkownika oraz hasło."));
  parts << QStringLiteral("DRIVER={FreeTDS}");
  parts << QStringLiteral("SERVER=") + OdbcValue(FImpl->Server);
  if (FImpl->Port > 0)
    parts << QStringLiteral("PORT=") + QString::number(FImpl->Port);
  if (!FImpl->Database.isEmpty())
    parts << QStringLiteral("DATABASE=") + OdbcValue(FImpl->Database);
  parts << QStringLiteral("UID=") + OdbcValue(FImpl->UserName);
  parts << QStringLiteral("PWD=") + OdbcValue(FImpl->Password);
  parts << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
#endif
  return parts.join(QLatin1Char(';'));
}

QStringList TDbConnection::ProviderNames() {
  return {cSqlServer, cSQLite};
}

bool TDbConnection::IsSqlServerProvider() const { return SameText(FImpl->Provider, cSqlServer); }
bool TDbConnection::IsSQLiteProvider() const { return SameText(FImpl->Provider, cSQLite); }

void TDbConnection::Connect() {
  if (FImpl->Driver)
    return;
  TDbDriverKind kind = FImpl->Kind;
  if (kind == dkAuto) {
    if (IsSQLiteProvider())
      kind = dkSQLite;
    else if (IsSqlServerProvider() || !FImpl->OdbcOverride.isEmpty())
      kind = dkOdbc;
    else
      throw EDatabaseError(Format(QStringLiteral("Provider \"%s\" nie jest obsługiwany."), FImpl->Provider));
  }
  TDbConnectSettings settings;
  settings.Provider = FImpl->Provider;
  settings.Server = FImpl->Server;
  settings.Port = FImpl->Port;
  settings.Database = FImpl->Database;
  settings.UserName = FImpl->UserName;
  settings.Password = FImpl->Password;
  settings.Options = FImpl->Options;
  settings.SQLiteDialect = IsSQLiteProvider();
  if (kind == dkOdbc)
    settings.OdbcConnectionString = FImpl->OdbcOverride.isEmpty() ? OdbcConnectionString() : FImpl->OdbcOverride;
  auto driver = NewDbDriver(kind, settings);
  driver->Open(settings);
  FImpl->Driver = std::move(driver);
  ++FImpl->Generation;
  FImpl->Notify(ceConnect);
}

void TDbConnection::Disconnect() {
  if (!FImpl->Driver)
    return;
  FImpl->ReleaseQueries();
  try {
    if (FImpl->Driver->InTransaction())
      FImpl->Driver->Rollback();
  } catch (...) {
    // closing ends the transaction anyway
  }
  FImpl->Driver->Close();
  FImpl->Driver.reset();
  FImpl->Notify(ceDisconnect);
}

bool TDbConnection::Connected() const { return FImpl->Driver != nullptr; }

bool TDbConnection::InTransaction() const { return FImpl->Driver && FImpl->Driver->InTransaction(); }

void TDbConnection::StartTransaction() {
  TDbDriverConnection& driver = FImpl->Open();
  ++FImpl->Statements;
  driver.StartTransaction();
}

void TDbConnection::Commit() {
  if (!InTransaction())
    return;
  ++FImpl->Statements;
  FImpl->Driver->Commit();
}

void TDbConnection::Rollback() {
  if (!InTransaction())
    return;
  ++FImpl->Statements;
  FImpl->Driver->Rollback();
}

int64_t TDbConnection::ExecSQL(const QString& ASQL) {
  TDbQuery query(*this, ASQL);
  return query.ExecSQL();
}

QStringList TDbConnection::GetTableNames() {
  TDbDriverConnection& driver = FImpl->Open();
  ++FImpl->Statements;
  return driver.TableNames();
}

QString TDbConnection::SqlServerDatabaseListSql() {
  return QStringLiteral("SELECT name FROM sys.databases ORDER BY name");
}

QStringList TDbConnection::GetDatabaseNames() {
  FImpl->Open();
  QString sql;
  if (IsSqlServerProvider())
    sql = SqlServerDatabaseListSql();
  else if (IsSQLiteProvider())
    sql = QStringLiteral("PRAGMA database_list");
  else
    throw EDatabaseError(Format(QStringLiteral("Dla typu bazy \"%s\" nie można pobrać listy baz danych."), FImpl->Provider));
  QStringList names;
  TDbQuery query(*this, sql);
  for (query.Open(); !query.Eof(); query.Next())
    names.append(query.FieldText(QStringLiteral("name")));
  return names;
}

int TDbConnection::AddListener(TDbConnectionListener AListener) {
  const int id = FImpl->NextListenerId++;
  FImpl->Listeners.emplace_back(id, std::move(AListener));
  return id;
}

void TDbConnection::RemoveListener(int AId) {
  auto& listeners = FImpl->Listeners;
  listeners.erase(std::remove_if(listeners.begin(), listeners.end(), [AId](const auto& AEntry) { return AEntry.first == AId; }),
                  listeners.end());
}

void TDbConnection::RegisterCollation(const QString& AName, TDbCollation ACompare) {
  FImpl->Open().RegisterCollation(AName, std::move(ACompare));
}

void TDbConnection::RegisterFunction(const QString& AName, TDbScalarFunction AFunction) {
  FImpl->Open().RegisterFunction(AName, std::move(AFunction));
}

int64_t TDbConnection::StatementCount() const { return FImpl->Statements; }

// ---------------------------------------------------------------------------------------------------------
// Query

TDbQuery::TDbQuery(TDbConnection& AConnection, const QString& ASQL) : FImpl(std::make_unique<TDbQueryImpl>(AConnection)) {
  SetSQL(ASQL);
}

TDbQuery::~TDbQuery() = default;

TDbConnection& TDbQuery::Connection() const {
  FImpl->Live();
  return *FImpl->Connection;
}

QString TDbQuery::SQL() const { return FImpl->SQL; }

void TDbQuery::SetSQL(const QString& ASQL) {
  FImpl->Close();
  if (ASQL == FImpl->SQL && FImpl->Values.size() == size_t(FImpl->Parsed.Names.size()))
    return;
  TDbParsedSql parsed = ParseDbSql(ASQL);
  std::vector<TDbParamValue> values(parsed.Names.size());
  for (qsizetype i = 0; i < parsed.Names.size(); ++i) {
    const int old = FImpl->ParamIndex(parsed.Names[i]);
    if (old >= 0)
      values[i] = FImpl->Values[old];
  }
  FImpl->SQL = ASQL;
  FImpl->Parsed = std::move(parsed);
  FImpl->Values = std::move(values);
  FImpl->Statement.reset();
  FImpl->Columns.clear();
}

QStringList TDbQuery::ParamNames() const { return FImpl->Parsed.Names; }
bool TDbQuery::ParamExists(const QString& AName) const { return FImpl->ParamIndex(AName) >= 0; }

namespace {

// Each setter writes the kind and its one field; what other fields still hold is never read.
void PutNull(TDbParamValue& AValue, TDbValueKind AHint) {
  AValue.Kind = vkNull;
  AValue.TypeHint = AHint;
}

void PutInteger(TDbParamValue& AValue, int64_t AInteger) {
  AValue.Kind = vkInteger;
  AValue.Integer = AInteger;
}

void PutText(TDbParamValue& AValue, const QString& AText) {
  AValue.Kind = vkText;
  AValue.Text = AText;
}

void PutDateTime(TDbParamValue& AValue, const QDateTime& ADateTime, TDbValueKind AKind) {
  if (!ADateTime.isValid()) {
    PutNull(AValue, AKind);
    return;
  }
  AValue.Kind = AKind;
  AValue.DateTime = ADateTime;
}

void PutCurrency(TDbParamValue& AValue, Currency AMoney) {
  AValue.Kind = vkCurrency;
  AValue.Money = AMoney;
}

void PutFloat(TDbParamValue& AValue, double AFloat) {
  AValue.Kind = vkFloat;
  AValue.Float = AFloat;
}

void PutBlob(TDbParamValue& AValue, const QByteArray& ABlob) {
  AValue.Kind = vkBlob;
  AValue.Blob = ABlob;
}

// A day is written as its midnight, with no time-zone look-up.
void PutDate(TDbParamValue& AValue, const QDate& ADate) {
  if (!ADate.isValid()) {
    PutNull(AValue, vkDate);
    return;
  }
  AValue.Kind = vkDate;
  AValue.Date = ADate;
}

} // namespace

void TDbQuery::SetParam(const QString& AName, int64_t AValue) {
  if (TDbParamValue* value = FImpl->Slot(AName))
    PutInteger(*value, AValue);
}

void TDbQuery::SetIntegerParam(const QString& AName, int64_t AValue) {
  if (TDbParamValue* value = FImpl->Slot(AName))
    AValue == 0 ? PutNull(*value, vkInteger) : PutInteger(*value, AValue);
}

void TDbQuery::SetTextParam(const QString& AName, const QString& AText) {
  if (TDbParamValue* value = FImpl->Slot(AName))
    AText.isEmpty() ? PutNull(*value, vkText) : PutText(*value, AText);
}

void TDbQuery::SetDateTimeParam(const QString& AName, const QDateTime& AValue) {
  if (TDbParamValue* value = FImpl->Slot(AName))
    PutDateTime(*value, AValue, vkDateTime);
}

void TDbQuery::SetDateParam(const QString& AName, const QDate& AValue) {
  if (TDbParamValue* value = FImpl->Slot(AName))
    PutDate(*value, AValue);
}

void TDbQuery::SetCurrencyParam(const QString& AName, Currency AValue) {
  if (TDbParamValue* value = FImpl->Slot(AName))
    PutCurrency(*value, AValue);
}

void TDbQuery::SetFloatParam(const QString& AName, double AValue) {
  if (TDbParamValue* value = FImpl->Slot(AName))
    PutFloat(*value, AValue);
}

void TDbQuery::SetBlobParam(const QString& AName, const QByteArray& AValue) {
  if (TDbParamValue* value = FImpl->Slot(AName))
    AValue.isEmpty() ? PutNull(*value, vkBlob) : PutBlob(*value, AValue);
}

void TDbQuery::SetNullParam(const QString& AName) {
  if (TDbParamValue* value = FImpl->Slot(AName))
    PutNull(*value, vkText);
}

void TDbQuery::SetValueParam(const QString& AName, const QVariant& AValue) {
  TDbParamValue* slot = FImpl->Slot(AName);
  if (!slot)
    return;
  TDbParamValue& value = *slot;
  if (AValue.isNull() && AValue.typeId() != QMetaType::QString && AValue.typeId() != QMetaType::QByteArray) {
    PutNull(value, vkText);
    return;
  }
  if (AValue.metaType() == QMetaType::fromType<Currency>()) {
    PutCurrency(value, AValue.value<Currency>());
    return;
  }
  switch (AValue.typeId()) {
  case QMetaType::Bool:
    PutInteger(value, AValue.toBool() ? 1 : 0);
    break;
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::LongLong:
    PutInteger(value, AValue.toLongLong());
    break;
  case QMetaType::ULong:
  case QMetaType::ULongLong: {
    const qulonglong number = AValue.toULongLong();
    if (number > qulonglong(INT64_MAX))
      throw EDatabaseError(Format(QStringLiteral("Wartość parametru %s przekracza zakres liczby całkowitej."), AName));
    PutInteger(value, static_cast<int64_t>(number));
    break;
  }
  case QMetaType::Float:
  case QMetaType::Double:
    PutFloat(value, AValue.toDouble());
    break;
  case QMetaType::QString:
    PutText(value, AValue.toString());
    break;
  case QMetaType::QByteArray:
    PutBlob(value, AValue.toByteArray());
    break;
  case QMetaType::QDateTime:
    PutDateTime(value, AValue.toDateTime(), vkDateTime);
    break;
  case QMetaType::QDate:
    PutDate(value, AValue.toDate());
    break;
  default:
    throw EDatabaseError(Format(QStringLiteral("Nieobsługiwany typ wartości parametru %s."), AName));
  }
}

void TDbQuery::Open() {
  FImpl->Close();
  FImpl->Run(true);
  TDbDriverStatement& statement = *FImpl->Statement;
  FImpl->Columns.clear();
  const int count = statement.ColumnCount();
  for (int i = 0; i < count; ++i)
    FImpl->Columns.append(statement.ColumnName(i));
  FImpl->Active = true;
  FImpl->Cells = statement.HasCells();
  try {
    FImpl->AtEof = !statement.Fetch(FImpl->Row);
  } catch (...) {
    FImpl->Close();
    throw;
  }
}

bool TDbQuery::Active() const { return FImpl->Active; }
bool TDbQuery::Eof() const { return FImpl->AtEof; }

void TDbQuery::Next() {
  if (!FImpl->Active || FImpl->AtEof)
    return;
  try {
    FImpl->AtEof = !FImpl->Statement->Fetch(FImpl->Row);
  } catch (...) {
    FImpl->Close();
    throw;
  }
}

void TDbQuery::Close() { FImpl->Close(); }

int64_t TDbQuery::ExecSQL() {
  FImpl->Close();
  FImpl->Run(false);
  return FImpl->Statement->RowsAffected();
}

int64_t TDbQuery::NewId() {
  TDbConnectionImpl& conn = FImpl->Live();
  if (SameText(conn.Provider, cSqlServer)) {
    Open();
  } else {
    ExecSQL();
    SetSQL(QStringLiteral("SELECT last_insert_rowid()"));
    Open();
  }
  if (Eof() || FieldIsNull(0)) {
    Close();
    throw EDatabaseError(QStringLiteral("Baza danych nie zwróciła identyfikatora nowego wiersza."));
  }
  const int64_t id = FieldInteger(0);
  Close();
  return id;
}

int TDbQuery::FieldCount() const { return static_cast<int>(FImpl->Columns.size()); }

QString TDbQuery::FieldName(int AIndex) const {
  if (AIndex < 0 || AIndex >= FImpl->Columns.size())
    throw EDatabaseError(Format(QStringLiteral("Brak pola o numerze %d."), AIndex));
  return FImpl->Columns[AIndex];
}

int TDbQuery::FieldIndex(const QString& AName) const { return FImpl->Column(AName); }
bool TDbQuery::FieldExists(const QString& AName) const { return FImpl->Column(AName) >= 0; }
QVariant TDbQuery::FieldValue(int AIndex) const { return FImpl->Value(AIndex); }
QVariant TDbQuery::FieldValue(const QString& AName) const { return FImpl->Value(AName); }
bool TDbQuery::FieldIsNull(const QString& AName) const { return FieldIsNull(FImpl->RequireField(AName)); }

namespace {

bool IsTextValue(const QVariant& AValue) {
  return AValue.typeId() == QMetaType::QString;
}

Currency CurrencyOf(const QVariant& AValue) {
  if (AValue.isNull())
    return Currency();
  switch (AValue.typeId()) {
  case QMetaType::LongLong:
    return Currency::FromInt(AValue.toLongLong());
  case QMetaType::Double:
    return DbCurrencyOfDouble(AValue.toDouble());
  case QMetaType::QString: {
    Currency value;
    const QString text = AValue.toString().trimmed();
    if (text.isEmpty())
      return Currency();
    if (text.contains(QLatin1Char(',')) || !Currency::TryParse(text, value)) {
      // scientific notation from a floating sum, else not a number at all
      bool ok = false;
      const double number = QLocale::c().toDouble(text, &ok);
      if (!ok)
        throw EConvertError(Format(QStringLiteral("\"%s\" nie jest poprawną liczbą."), text));
      return Currency::FromDouble(number);
    }
    return value;
  }
  default:
    throw EConvertError(QStringLiteral("Wartość pola nie jest liczbą."));
  }
}

int64_t IntegerOf(const QVariant& AValue) {
  if (AValue.isNull())
    return 0;
  switch (AValue.typeId()) {
  case QMetaType::LongLong:
    return AValue.toLongLong();
  case QMetaType::Double:
    return static_cast<int64_t>(std::llround(AValue.toDouble()));
  case QMetaType::QString: {
    bool ok = false;
    const qint64 value = AValue.toString().trimmed().toLongLong(&ok);
    if (ok)
      return value;
    return CurrencyOf(AValue).ToInt(rndHalfAwayFromZero);
  }
  default:
    throw EConvertError(QStringLiteral("Wartość pola nie jest liczbą całkowitą."));
  }
}

QDateTime DateTimeOf(const QVariant& AValue) {
  if (AValue.isNull())
    return QDateTime();
  switch (AValue.typeId()) {
  case QMetaType::QDateTime:
    return AValue.toDateTime();
  case QMetaType::QDate:
    return AValue.toDate().startOfDay();
  case QMetaType::QString: {
    QString text = AValue.toString().trimmed();
    if (text.size() > 10 && text[10] == QLatin1Char(' '))
      text[10] = QLatin1Char('T');
    QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (value.isValid() && value.timeSpec() != Qt::LocalTime)
      value = QDateTime(value.date(), value.time()); // the text's wall-clock time, as written
    if (!value.isValid()) {
      const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
      if (date.isValid() && text.size() == 10)
        value = date.startOfDay();
    }
    return value;
  }
  default:
    return QDateTime();
  }
}

} // namespace

namespace {

QString TextOf(const QVariant& AValue) {
  if (AValue.isNull())
    return QString();
  switch (AValue.typeId()) {
  case QMetaType::Double:
    return QString::number(AValue.toDouble(), 'g', 15);
  case QMetaType::QDateTime:
    return DbDateTimeText(AValue.toDateTime());
  case QMetaType::QByteArray:
    return QString::fromUtf8(AValue.toByteArray());
  default:
    return AValue.toString();
  }
}

double FloatOf(const QVariant& AValue) {
  if (AValue.isNull())
    return 0;
  if (IsTextValue(AValue)) {
    bool ok = false;
    const double number = QLocale::c().toDouble(AValue.toString().trimmed(), &ok);
    if (!ok)
      throw EConvertError(Format(QStringLiteral("\"%s\" nie jest poprawną liczbą."), AValue.toString()));
    return number;
  }
  return AValue.toDouble();
}

QByteArray BlobOf(const QVariant& AValue) {
  if (AValue.isNull())
    return QByteArray();
  return IsTextValue(AValue) ? AValue.toString().toUtf8() : AValue.toByteArray();
}

} // namespace

namespace {

// Digits of a fixed-width number at ABytes; false on anything but digits.
bool Digits(const char* ABytes, int ACount, int& AValue) {
  int value = 0;
  for (int i = 0; i < ACount; ++i) {
    const char c = ABytes[i];
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + (c - '0');
  }
  AValue = value;
  return true;
}

// The stored date forms "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" and "yyyy-MM-dd HH:mm:ss.zzz" read by hand;
// false for any other text (and for a day or time that does not exist), which takes the general parse.
bool ParseStoredDate(const char* ABytes, int ASize, QDate& ADate, QTime& ATime) {
  if (ASize != 10 && ASize != 19 && ASize != 23)
    return false;
  int year = 0, month = 0, day = 0;
  if (!Digits(ABytes, 4, year) || ABytes[4] != '-' || !Digits(ABytes + 5, 2, month) || ABytes[7] != '-' ||
      !Digits(ABytes + 8, 2, day) || !QDate::isValid(year, month, day))
    return false;
  int hour = 0, minute = 0, second = 0, msec = 0;
  if (ASize > 10) {
    if (ABytes[10] != ' ' || !Digits(ABytes + 11, 2, hour) || ABytes[13] != ':' || !Digits(ABytes + 14, 2, minute) ||
        ABytes[16] != ':' || !Digits(ABytes + 17, 2, second))
      return false;
    if (ASize == 23 && (ABytes[19] != '.' || !Digits(ABytes + 20, 3, msec)))
      return false;
    if (!QTime::isValid(hour, minute, second, msec))
      return false;
  }
  ADate = QDate(year, month, day);
  ATime = QTime(hour, minute, second, msec);
  return true;
}

} // namespace

Currency DbCurrencyOfDouble(double AValue) {
  // Currency::FromDouble parses the shortest text of the value; the same digits come from to_chars.
  if (!(AValue > -1e14 && AValue < 1e14))
    return Currency::FromDouble(AValue);
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, AValue, std::chars_format::fixed);
  if (error != std::errc())
    return Currency::FromDouble(AValue);
  const char* p = text;
  const bool negative = *p == '-';
  if (negative)
    ++p;
  int64_t whole = 0;
  for (; p < end && *p != '.'; ++p)
    whole = whole * 10 + (*p - '0');
  int64_t fraction = 0;
  int digits = 0;
  if (p < end)
    ++p;
  for (; digits < 4; ++digits)
    fraction = fraction * 10 + (p < end ? *p++ - '0' : 0);
  int64_t raw = whole * Currency::Scale + fraction;
  if (p < end && *p >= '5') // half away from zero at the fifth decimal
    ++raw;
  return Currency::FromRaw(negative ? -raw : raw);
}

int64_t TDbQuery::FieldInteger(int AIndex) const {
  TDbCell cell;
  if (FImpl->Cell(AIndex, cell)) {
    switch (cell.Kind) {
    case vkNull:
      return 0;
    case vkInteger:
      return cell.Integer;
    case vkFloat:
      return static_cast<int64_t>(std::llround(cell.Decimal ? RoundTo4(cell.Float) : cell.Float));
    default:
      break;
    }
  }
  return IntegerOf(FieldValue(AIndex));
}

QString TDbQuery::FieldText(int AIndex) const {
  TDbCell cell;
  if (FImpl->Cell(AIndex, cell)) {
    if (cell.Kind == vkNull)
      return QString();
    if (cell.Kind == vkText)
      return QString::fromUtf8(cell.Bytes, cell.Size);
  }
  return TextOf(FieldValue(AIndex));
}

bool TDbQuery::FieldIsNull(int AIndex) const {
  TDbCell cell;
  if (FImpl->Cell(AIndex, cell))
    return cell.Kind == vkNull;
  return FImpl->Value(AIndex).isNull();
}

namespace {

Currency CurrencyOfFloatCell(const TDbCell& ACell) {
  const Currency value = DbCurrencyOfDouble(ACell.Float);
  // A DECIMAL column's value is read back at four decimals first; up to 15 digits that changes nothing.
  constexpr int64_t Exact = 1000000000000000;
  if (!ACell.Decimal || (value.Raw() < Exact && value.Raw() > -Exact))
    return value;
  return DbCurrencyOfDouble(value.ToDouble());
}

quint64 BitsOf(double AValue) {
  quint64 bits;
  std::memcpy(&bits, &AValue, sizeof bits);
  return bits;
}

} // namespace

const Currency* TDbCurrencyCache::Find(double AValue) const {
  const auto found = FKnown.constFind(BitsOf(AValue));
  return found == FKnown.cend() ? nullptr : &*found;
}

void TDbCurrencyCache::Remember(double AValue, Currency AMoney) {
  if (FKnown.size() < MaxKnown)
    FKnown.insert(BitsOf(AValue), AMoney);
}

Currency TDbQuery::FieldCurrency(int AIndex) const {
  TDbCell cell;
  if (FImpl->Cell(AIndex, cell)) {
    switch (cell.Kind) {
    case vkNull:
      return Currency();
    case vkInteger:
      return Currency::FromInt(cell.Integer);
    case vkFloat:
      return CurrencyOfFloatCell(cell);
    default:
      break;
    }
  }
  return CurrencyOf(FieldValue(AIndex));
}

Currency TDbQuery::FieldCurrency(int AIndex, TDbCurrencyCache& ACache) const {
  TDbCell cell;
  if (!FImpl->Cell(AIndex, cell) || cell.Kind != vkFloat)
    return FieldCurrency(AIndex);
  if (const Currency* known = ACache.Find(cell.Float))
    return *known;
  const Currency value = CurrencyOfFloatCell(cell);
  // Up to 15 digits a DECIMAL and a plain column read a value alike: only those are remembered.
  constexpr int64_t Exact = 1000000000000000;
  if (value.Raw() < Exact && value.Raw() > -Exact)
    ACache.Remember(cell.Float, value);
  return value;
}

QDateTime TDbQuery::FieldDateTime(int AIndex) const {
  TDbCell cell;
  if (FImpl->Cell(AIndex, cell)) {
    if (cell.Kind == vkNull)
      return QDateTime();
    QDate date;
    QTime time;
    if (cell.Kind == vkText && cell.Size != 10 && ParseStoredDate(cell.Bytes, cell.Size, date, time))
      return QDateTime(date, time);
  }
  return DateTimeOf(FieldValue(AIndex));
}

QDate TDbQuery::FieldDate(int AIndex) const {
  TDbCell cell;
  if (FImpl->Cell(AIndex, cell)) {
    if (cell.Kind == vkNull)
      return QDate();
    QDate date;
    QTime time;
    if (cell.Kind == vkText && ParseStoredDate(cell.Bytes, cell.Size, date, time))
      return date;
  }
  return FieldDateTime(AIndex).date();
}

int64_t TDbQuery::FieldInteger(const QString& AName) const { return FieldInteger(FImpl->RequireField(AName)); }
QString TDbQuery::FieldText(const QString& AName) const { return FieldText(FImpl->RequireField(AName)); }
double TDbQuery::FieldFloat(int AIndex) const { return FloatOf(FieldValue(AIndex)); }
double TDbQuery::FieldFloat(const QString& AName) const { return FloatOf(FieldValue(AName)); }
bool TDbQuery::FieldBool(int AIndex) const { return FieldInteger(AIndex) != 0; }
bool TDbQuery::FieldBool(const QString& AName) const { return FieldInteger(AName) != 0; }
Currency TDbQuery::FieldCurrency(const QString& AName) const { return FieldCurrency(FImpl->RequireField(AName)); }
QDateTime TDbQuery::FieldDateTime(const QString& AName) const { return FieldDateTime(FImpl->RequireField(AName)); }
QDate TDbQuery::FieldDate(const QString& AName) const { return FieldDate(FImpl->RequireField(AName)); }
QByteArray TDbQuery::FieldBlob(int AIndex) const { return BlobOf(FieldValue(AIndex)); }
QByteArray TDbQuery::FieldBlob(const QString& AName) const { return BlobOf(FieldValue(AName)); }

// ---------------------------------------------------------------------------------------------------------

QString DbInsertSql(const TDbConnection& AConnection, const QString& AInsertClause, const QString& AValuesClause) {
  QString sql = AInsertClause;
  if (AConnection.IsSqlServerProvider())
    sql += QStringLiteral(" OUTPUT INSERTED.id");
  return sql + QLatin1Char(' ') + AValuesClause;
}

void DbInTransaction(TDbConnection& AConnection, const std::function<void()>& AProc) {
  if (AConnection.InTransaction()) {
    AProc();
    return;
  }
  AConnection.StartTransaction();
  try {
    AProc();
    AConnection.Commit();
  } catch (...) {
    try {
      AConnection.Rollback();
    } catch (...) {
      // the original error is the one to report
    }
    throw;
  }
}
