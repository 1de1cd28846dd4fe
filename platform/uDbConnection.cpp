// TDbConnection: its properties, opening and closing, transactions and listeners; the option helpers.
#include "platform/uDbConnectionImpl.h"

#include <cstdio>

namespace {

// Provider names are compared with DbSameText throughout, so the case of a stored provider name
// does not matter.
const QString cSqlServer = QStringLiteral("SQL Server");
const QString cSQLite = QStringLiteral("SQLite");

bool SameText(const QString& A, const QString& B) { return DbSameText(A, B); }

// An ODBC connection-string value, braced when it could be read as more than one value.
QString OdbcValue(const QString& AValue) {
  // A value counts as plain when it has no ';', '{' or '}' and no leading or trailing spaces. Such
  // a value is written as it is.
  const bool plain = !AValue.contains(QLatin1Char(';')) && !AValue.contains(QLatin1Char('{')) &&
                     !AValue.contains(QLatin1Char('}')) && AValue.trimmed() == AValue;
  if (plain)
    return AValue;
  // Inside braces only '}' needs doubling. Example: "a;b}" becomes "{a;b}}}".
  QString escaped = AValue;
  escaped.replace(QLatin1String("}"), QLatin1String("}}"));
  return QLatin1Char('{') + escaped + QLatin1Char('}');
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Options

QString DbOptionValue(const QStringList& AOptions, const QString& AName, bool* AFound) {
  // Each line is "name=value". The first line whose trimmed name matches, ignoring case, wins. The
  // value is returned untrimmed, so "Authentication = auWindows" gives " auWindows". A line with
  // no '=' matches by its whole text and gives an empty value with AFound set to true.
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

// The provider-prefixed name is looked up first, so "SQL Server.Authentication" takes precedence
// over a plain "Authentication" line.
QString DbProviderOption(const QStringList& AOptions, const QString& APrefix, const QString& AName, bool* AFound) {
  bool found = false;
  QString value = DbOptionValue(AOptions, APrefix + QLatin1Char('.') + AName, &found);
  if (!found)
    value = DbOptionValue(AOptions, AName, &found);
  if (AFound)
    *AFound = found;
  return value;
}

// Only "true", in any case and with surrounding spaces, counts as true; "1" or "yes" do not.
bool DbOptionIsTrue(const QString& AValue) {
  return SameText(AValue.trimmed(), QStringLiteral("True"));
}

QString DbDateTimeText(const QDateTime& AValue) {
  // An invalid date-time gives an empty string, not a formatted text.
  if (!AValue.isValid())
    return QString();
  return DbDateTimeText(AValue.date(), AValue.time());
}

QString DbDateTimeText(const QDate& ADate, const QTime& ATime) {
  // by hand: QDateTime::toString asks the time zone on every call, which dominates bulk inserts
  const QDate& date = ADate;
  // An invalid time is written as midnight. The milliseconds always take three digits: 9:05:03 and
  // 7 ms give "09:05:03.007".
  const QTime time = ATime.isValid() ? ATime : QTime(0, 0);
  char text[40];
  const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", date.year(), date.month(),
                                   date.day(), time.hour(), time.minute(), time.second(), time.msec());
  // snprintf returns the number of characters written, so the text is copied without a search for
  // the terminator.
  return QString::fromLatin1(text, length);
}

// ---------------------------------------------------------------------------------------------------------
// Connection

void TDbConnectionImpl::ReleaseQueries() {
  // The queries are released but stay registered, so they can be used again after the next
  // Connect.
  for (TDbQueryImpl* query : Queries)
    query->Release();
}

// Unlike ReleaseQueries, this also clears each query's Conn and empties the list, so no query
// keeps a pointer to a connection that is being destroyed.
void TDbConnectionImpl::DetachQueries() {
  for (TDbQueryImpl* query : Queries) {
    query->Release();
    query->Conn = nullptr;
  }
  Queries.clear();
}

TDbConnection::TDbConnection() : FImpl(std::make_unique<TDbConnectionImpl>(*this)) {}

TDbConnection::~TDbConnection() {
  // A destructor must not throw, so any error from Disconnect is swallowed. Listeners still get
  // ceDestroy, and the queries are detached afterwards.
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
  // The text is split on LF and a trailing CR is dropped, so text with CR LF line ends works too.
  // Blank lines are dropped; the other lines are kept untrimmed for DbOptionValue to parse.
  for (QString line : AText.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    if (!line.trimmed().isEmpty())
      lines.append(line);
  }
  FImpl->Options = lines;
}

QString TDbConnection::SpecificOption(const QString& AName) const { return DbOptionValue(FImpl->Options, AName); }

// Tells a present option with an empty value apart from an absent one; SpecificOption returns an
// empty string for both.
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
  // Windows authentication is chosen when the prefixed or plain Authentication option is
  // "auWindows", ignoring case and surrounding spaces.
  const bool windows = SameText(
      DbProviderOption(FImpl->Options, cSqlServer, QStringLiteral("Authentication")).trimmed(), QStringLiteral("auWindows"));
  QStringList parts;
#ifdef _WIN32
  parts << QStringLiteral("DRIVER={ODBC Driver 17 for SQL Server}");
  QString server = FImpl->Server;
  // With a port set, any instance name after a backslash is dropped and ",port" is appended.
  // Example: "srv\INST" with port 1433 gives "srv,1433".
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
  // The FreeTDS path has no Windows authentication, so the choice is rejected before any
  // connection string is built.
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
  // The parts are joined with ';' and no ';' is added at the end.
  return parts.join(QLatin1Char(';'));
}

QStringList TDbConnection::ProviderNames() {
  return {cSqlServer, cSQLite};
}

bool TDbConnection::IsSqlServerProvider() const { return SameText(FImpl->Provider, cSqlServer); }
bool TDbConnection::IsSQLiteProvider() const { return SameText(FImpl->Provider, cSQLite); }

int TDbConnection::BusyTimeout() const { return FImpl->BusyTimeout; }

void TDbConnection::SetBusyTimeout(int AMilliseconds) {
  // A negative value is stored as 0. An open driver gets the new value at once; otherwise Connect
  // passes it on in the settings.
  FImpl->BusyTimeout = std::max(0, AMilliseconds);
  if (FImpl->Driver)
    FImpl->Driver->SetBusyTimeout(FImpl->BusyTimeout);
}

void TDbConnection::Connect() {
  // Calling Connect again is a no-op. Changed properties only take effect after Disconnect and a
  // new Connect.
  if (FImpl->Driver)
    return;
  TDbDriverKind kind = FImpl->Kind;
  // In dkAuto the kind comes from the provider: SQLite gives the SQLite driver, and SQL Server or
  // a non-empty override string gives ODBC. Anything else is an error before any driver is
  // created.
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
  settings.BusyTimeoutMs = FImpl->BusyTimeout;
  if (kind == dkOdbc)
    settings.OdbcConnectionString = FImpl->OdbcOverride.isEmpty() ? OdbcConnectionString() : FImpl->OdbcOverride;
  auto driver = NewDbDriver(kind, settings);
  driver->Open(settings);
  // The driver is stored only after Open succeeds, so a failed open leaves Connected false.
  // Generation then counts the successful connects.
  FImpl->Driver = std::move(driver);
  ++FImpl->Generation;
  FImpl->Notify(ceConnect);
}

void TDbConnection::Disconnect() {
  if (!FImpl->Driver)
    return;
  // The queries are released before the rollback and the close, while the driver still exists.
  FImpl->ReleaseQueries();
  try {
    if (FImpl->Driver->InTransaction())
      FImpl->Driver->Rollback();
  } catch (...) {
    // closing ends the transaction anyway
  }
  // The driver is closed and dropped before listeners get ceDisconnect, so by then Connected
  // already reports false.
  FImpl->Driver->Close();
  FImpl->Driver.reset();
  FImpl->Notify(ceDisconnect);
}

bool TDbConnection::Connected() const { return FImpl->Driver != nullptr; }

bool TDbConnection::InTransaction() const { return FImpl->Driver && FImpl->Driver->InTransaction(); }

void TDbConnection::StartTransaction() {
  TDbDriverConnection& driver = FImpl->Open();
  // Statements counts every statement sent through the connection, including the start, commit and
  // rollback of a transaction.
  ++FImpl->Statements;
  driver.StartTransaction();
}

void TDbConnection::Commit() {
  // Outside a transaction, Commit and Rollback do nothing and are not counted.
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
  // Both queries return a "name" column, which the loop below reads. For SQLite the names are
  // those of the attached schemas.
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
  // Ids increase from NextListenerId and are never reused, so RemoveListener with an unknown or
  // already removed id does nothing.
  const int id = FImpl->NextListenerId++;
  FImpl->Listeners.emplace_back(id, std::move(AListener));
  return id;
}

void TDbConnection::RemoveListener(int AId) {
  auto& listeners = FImpl->Listeners;
  // Every entry with the id is erased in one pass.
  listeners.erase(std::remove_if(listeners.begin(), listeners.end(), [AId](const auto& AEntry) { return AEntry.first == AId; }),
                  listeners.end());
}

void TDbConnection::RegisterCollation(const QString& AName, TDbCollation ACompare) {
  // The collation is registered on the driver returned by Open.
  FImpl->Open().RegisterCollation(AName, std::move(ACompare));
}

void TDbConnection::RegisterFunction(const QString& AName, TDbScalarFunction AFunction) {
  FImpl->Open().RegisterFunction(AName, std::move(AFunction));
}

int64_t TDbConnection::StatementCount() const { return FImpl->Statements; }

// ---------------------------------------------------------------------------------------------------------
// Routines over a connection

QString DbInsertSql(const TDbConnection& AConnection, const QString& AInsertClause, const QString& AValuesClause) {
  QString sql = AInsertClause;
  // On SQL Server, the OUTPUT clause between the INSERT and VALUES parts makes the statement
  // return the new id as a result. Example: "INSERT INTO t (a)" and "VALUES (1)" give "INSERT INTO
  // t (a) OUTPUT INSERTED.id VALUES (1)".
  if (AConnection.IsSqlServerProvider())
    sql += QStringLiteral(" OUTPUT INSERTED.id");
  return sql + QLatin1Char(' ') + AValuesClause;
}

void DbInTransaction(TDbConnection& AConnection, const std::function<void()>& AProc) {
  // Inside an existing transaction, AProc runs without a commit; the outer transaction's owner
  // commits or rolls back.
  if (AConnection.InTransaction()) {
    AProc();
    return;
  }
  AConnection.StartTransaction();
  try {
    AProc();
    AConnection.Commit();
  } catch (...) {
    // Any exception from AProc or from Commit leads to a rollback, and then the first exception is
    // rethrown.
    try {
      AConnection.Rollback();
    } catch (...) {
      // the original error is the one to report
    }
    throw;
  }
}
