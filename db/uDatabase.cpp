/*
 * Implements TdmDatabase, which owns one connection, FConnection, and wraps provider selection,
 * connection setup, Polish text support for SQLite, transactions and parameterised queries.
 * Providers are named by text. "SQL Server Compact" is handed to the SQL Server driver with a
 * compact provider option, and it also needs its own runtime to count as available. Connect and
 * ConnectByString both reset the last error, close any open connection, check the provider and
 * configure FConnection. Both end in ConnectConfigured, which opens the connection and, for
 * SQLite, registers the Polish collations and functions. The query helpers bind names to values by
 * position after widening small integer types.
 */
#include "db/uDatabase.h"
#include "common/uFormat.h"
#include "db/uPolishText.h"
#include "db/uSqlCompact.h"

#include <QFileInfo>
#include <QLocale>

namespace {

// The program's own provider names; they are compared ignoring case.
const QString cSqlServer = QStringLiteral("SQL Server");
const QString cSQLite = QStringLiteral("SQLite");
const QString cSqlCompact = QStringLiteral("SQL Server Compact");

bool SameText(const QString& A, const QString& B) {
  return A.compare(B, Qt::CaseInsensitive) == 0;
}

// Tests membership against a fixed list of provider names, ignoring case.
bool InGroup(const QString& AProvider, std::initializer_list<const char*> AGroup) {
  for (const char* member : AGroup)
    if (SameText(AProvider, QString::fromLatin1(member)))
      return true;
  return false;
}

// Lines of an options text; a final line break makes no empty line.
QStringList OptionLines(const QString& AText) {
  // Turns CRLF and lone CR into LF first, so "a\r\nb\r\n" gives ["a", "b"] and an empty text gives
  // no lines.
  QString text = AText;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (text.isEmpty())
    return {};
  if (text.endsWith(QLatin1Char('\n')))
    text.chop(1);
  return text.split(QLatin1Char('\n'));
}

// Compares the text before the first '=' ignoring case and returns the first line that matches.
// Lines without '=' never match, and names are not trimmed, so " UseUnicode" does not match
// "UseUnicode".
int IndexOfName(const QStringList& ALines, const QString& AName) {
  for (qsizetype i = 0; i < ALines.size(); ++i) {
    const qsizetype equals = ALines[i].indexOf(QLatin1Char('='));
    if (equals >= 0 && SameText(ALines[i].left(equals), AName))
      return static_cast<int>(i);
  }
  return -1;
}

bool HasOption(const QStringList& ALines, const QString& AName) {
  return IndexOfName(ALines, AName) >= 0;
}

QString NotAvailableMessage(const QString& AProvider) {
  // Shared by Connect, ConnectByString and NewConnection.
  return Format(QStringLiteral("Provider \"%s\" nie jest dostępny. Sprawdź instalację UniDAC i uDatabase."), AProvider);
}

// SQLite's own text of a number, so a function sees what the engine would show.
QString NumberText(const QVariant& AValue) {
  // Values that are not doubles use QVariant's own text.
  if (AValue.typeId() != QMetaType::Double)
    return AValue.toString();
  // Uses fifteen significant digits. NaN and infinity texts (which contain n or i) and texts with
  // a point pass unchanged; otherwise ".0" goes before any exponent. So 3.0 prints "3" and becomes
  // "3.0", and 1e20 prints "1e+20" and becomes "1.0e+20".
  QString text = QString::number(AValue.toDouble(), 'g', 15);
  if (text.contains(QLatin1String("n")) || text.contains(QLatin1String("i")) || text.contains(QLatin1Char('.')))
    return text;
  const qsizetype exponent = text.indexOf(QLatin1Char('e'));
  text.insert(exponent < 0 ? text.size() : exponent, QLatin1String(".0"));
  return text;
}

QVariant TextFunction(const QVariant& AValue, QString (*AMap)(const QString&)) {
  // NULL stays NULL. Byte arrays are read as UTF-8, and every other value goes through NumberText
  // before AMap.
  if (AValue.isNull())
    return QVariant();
  const QString text = AValue.typeId() == QMetaType::QByteArray ? QString::fromUtf8(AValue.toByteArray()) : NumberText(AValue);
  return AMap(text);
}

} // namespace

TdmDatabase::TdmDatabase() = default;

TdmDatabase::~TdmDatabase() {
  // Destruction closes the connection through DataModuleDestroy.
  DataModuleDestroy();
}

void TdmDatabase::DataModuleDestroy() {
  Disconnect();
}

// ---------------------------------------------------------------------------------------------------------
// Provider groups

void TdmDatabase::GetProviderNames(QStringList& AList) {
  AList = TDbConnection::ProviderNames();
}

void TdmDatabase::GetProgramProviderNames(QStringList& AList) {
  // The providers the program itself offers, in this order.
  AList = {cSqlCompact, cSqlServer, cSQLite};
}

void TdmDatabase::GetAllProviderNames(QStringList& AList) {
  // The driver list, plus SQL Server Compact when the driver list does not already include it.
  GetProviderNames(AList);
  if (!AList.contains(cSqlCompact, Qt::CaseInsensitive))
    AList.append(cSqlCompact);
}

bool TdmDatabase::IsProviderAvailable(const QString& AProvider) {
  // SQL Server Compact is available only when both the SQL Server driver and the compact runtime
  // are. Any other name must appear in the driver list, ignoring case.
  if (IsSqlCompactProvider(AProvider))
    return IsProviderAvailable(cSqlServer) && IsSqlCompactAvailable();
  return TDbConnection::ProviderNames().contains(AProvider, Qt::CaseInsensitive);
}

bool TdmDatabase::IsFileProvider(const QString& AProvider) {
  return InGroup(AProvider, {"SQLite", "Access", "DBF", "Excel", "SQL Server Compact"});
}

bool TdmDatabase::SupportsWindowsAuthentication(const QString& AProvider) {
  return InGroup(AProvider, {"SQL Server"});
}

bool TdmDatabase::SupportsUnicodeOption(const QString& AProvider) {
  return InGroup(AProvider, {"SQLite", "InterBase", "PostgreSQL", "MySQL", "Oracle", "ODBC", "Access", "DBF", "Excel",
                             "Advantage", "ASE", "DB2", "MongoDB"});
}

bool TdmDatabase::IsSqlCompactProvider(const QString& AProvider) {
  return SameText(AProvider, cSqlCompact);
}

QString TdmDatabase::UniProviderName(const QString& AProvider) {
  // Maps the program's provider name to the driver name given to the connection.
  return IsSqlCompactProvider(AProvider) ? cSqlServer : AProvider;
}

bool TdmDatabase::SupportsServerList(const QString& AProvider) {
  // Of the providers here only SQL Server has a server enumerator of its own (the SQL Server Browser).
  return IsProviderAvailable(AProvider) && !IsFileProvider(AProvider) &&
         !InGroup(AProvider, {"PostgreSQL", "MySQL", "ASE", "Redshift"}) && SameText(AProvider, cSqlServer);
}

bool TdmDatabase::SupportsDatabaseList(const QString& AProvider) {
  return InGroup(AProvider, {"SQL Server", "PostgreSQL", "MySQL", "Redshift", "ASE"}) && IsProviderAvailable(AProvider);
}

// The database to connect to when only listing databases: master, postgres, or an empty name for
// other providers.
QString TdmDatabase::CatalogDatabase(const QString& AProvider) {
  if (SameText(AProvider, cSqlServer))
    return QStringLiteral("master");
  if (InGroup(AProvider, {"PostgreSQL", "Redshift"}))
    return QStringLiteral("postgres");
  return QString();
}

// ---------------------------------------------------------------------------------------------------------
// Server and database lists

bool TdmDatabase::GetServerList(const QString& AProvider, QStringList& AList, QString& AError) {
  return GetServerList(AProvider, AList, AError, DefaultSqlBrowserTargets());
}

bool TdmDatabase::GetServerList(const QString& AProvider, QStringList& AList, QString& AError,
                                const std::vector<TSqlBrowserTarget>& ATargets, int ATimeoutMs) {
  // Both outputs are cleared first, so a failure never leaves an old list behind.
  AError.clear();
  AList.clear();
  if (!IsProviderAvailable(AProvider)) {
    AError = Format(QStringLiteral("Provider \"%s\" nie jest dostępny."), AProvider);
    return false;
  }
  if (!SupportsServerList(AProvider)) {
    AError = Format(QStringLiteral("Typ bazy \"%s\" nie obsługuje wyszukiwania serwerów."), AProvider);
    return false;
  }
  try {
    QStringList found;
    BrowseSqlServerInstances(found, ATimeoutMs, ATargets);
    QStringList sorted;
    for (const QString& server : found)
      AddSortedTextUnique(sorted, server);
    AList = sorted;
    return true;
  } catch (const std::exception& e) {
    const QString message = QString::fromUtf8(e.what());
    // A message containing error 6118 gets its own hint; any other failure appends the underlying
    // message.
    if (message.contains(QLatin1String("6118")))
      AError = QStringLiteral("Nie można wyszukać serwerów: w sieci nie działa usługa przeglądania komputerów Windows "
                              "(błąd 6118). Wpisz nazwę lub adres serwera ręcznie.");
    else
      AError = QStringLiteral("Wyszukiwanie serwerów nie powiodło się: ") + message;
    return false;
  }
}

bool TdmDatabase::GetDatabaseList(const TDbConnectionParams& AParams, QStringList& AList, QString& AError) {
  AError.clear();
  AList.clear();
  if (!SupportsDatabaseList(AParams.Provider)) {
    AError = Format(QStringLiteral("Dla typu bazy \"%s\" nie można pobrać listy baz danych."), AParams.Provider);
    return false;
  }
  if (AParams.Server.trimmed().isEmpty()) {
    AError = QStringLiteral("Podaj serwer, aby pobrać listę baz danych.");
    return false;
  }
  try {
    TDbConnection connection; // freed on every path
    TDbConnectionParams params = AParams;
    // Replaces the database in the parameters with the provider's catalog database before
    // connecting.
    params.Database = CatalogDatabase(AParams.Provider);
    ConfigureConnection(connection, params);
    connection.SetProviderName(AParams.Provider);
    connection.Connect();
    QStringList sorted;
    for (const QString& name : connection.GetDatabaseNames())
      AddSortedTextUnique(sorted, name);
    AList = sorted;
    return true;
  } catch (const std::exception& e) {
    AError = QStringLiteral("Nie można pobrać listy baz danych: ") + QString::fromUtf8(e.what());
    return false;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Options and configuration

QString TdmDatabase::BuildSpecificOptions(const TDbConnectionParams& AParams) {
  // Adds a default only where the user's options do not already set it, under either the
  // provider-prefixed name or the bare name. For example, SQLite with empty options gives
  // "SQLite.UseUnicode=True\r\nSQLite.LockingMode=lmNormal\r\n".
  QStringList lines = OptionLines(AParams.SpecificOptions);
  const QString& provider = AParams.Provider;
  const QString unicode = provider + QStringLiteral(".UseUnicode");
  if (SupportsUnicodeOption(provider) && !HasOption(lines, unicode) && !HasOption(lines, QStringLiteral("UseUnicode")))
    lines.append(unicode + QStringLiteral("=True"));
  if (SameText(provider, cSQLite) && !HasOption(lines, QStringLiteral("SQLite.LockingMode")) &&
      !HasOption(lines, QStringLiteral("LockingMode")))
    lines.append(QStringLiteral("SQLite.LockingMode=lmNormal"));
  if (AParams.WindowsAuthentication && SupportsWindowsAuthentication(provider) &&
      !HasOption(lines, QStringLiteral("SQL Server.Authentication")) && !HasOption(lines, QStringLiteral("Authentication")))
    lines.append(QStringLiteral("SQL Server.Authentication=auWindows"));
  if (IsSqlCompactProvider(provider)) {
    if (!HasOption(lines, QStringLiteral("SQL Server.Provider")) && !HasOption(lines, QStringLiteral("Provider")))
      lines.append(QStringLiteral("SQL Server.Provider=prCompact"));
    // For SQL Server Compact the first ForceCreateDatabase line of each spelling is removed,
    // because Connect creates the missing file itself before the driver sees the options.
    for (const QString& name : {QStringLiteral("SQL Server.ForceCreateDatabase"), QStringLiteral("ForceCreateDatabase")}) {
      const int index = IndexOfName(lines, name);
      if (index >= 0)
        lines.removeAt(index);
    }
  }
  QString text;
  for (const QString& line : lines)
    text += line + QStringLiteral("\r\n");
  return text;
}

void TdmDatabase::ConfigureConnection(TDbConnection& AConnection, const TDbConnectionParams& AParams) {
  AConnection.SetProviderName(UniProviderName(AParams.Provider));
  AConnection.SetServer(AParams.Server);
  AConnection.SetPort(AParams.Port);
  AConnection.SetDatabase(AParams.Database);
  // With Windows authentication, the user name and password are set empty whatever the parameters
  // hold.
  AConnection.SetUserName(AParams.WindowsAuthentication ? QString() : AParams.UserName);
  AConnection.SetPassword(AParams.WindowsAuthentication ? QString() : AParams.Password);
  AConnection.SetSpecificOptionsText(BuildSpecificOptions(AParams));
}

// ---------------------------------------------------------------------------------------------------------
// Polish text rules

QString TdmDatabase::RemovePolishAccents(const QString& AText) {
  return ::RemovePolishAccents(AText);
}

int TdmDatabase::ComparePolish(const QString& AText1, const QString& AText2, bool AIgnoreCase, bool AIgnoreAccents) {
  // one collator per thread and flag set, made on first use
  thread_local std::unique_ptr<TPolishCollator> collators[2][2];
  // The two flags select one of four collators, and each thread has its own set.
  auto& collator = collators[AIgnoreCase][AIgnoreAccents];
  if (!collator)
    collator = std::make_unique<TPolishCollator>(AIgnoreCase, AIgnoreAccents);
  return collator->Compare(AText1, AText2);
}

// Registers three collations. Each lambda captures a shared_ptr by value, so its collator lives as
// long as that lambda is kept.
void TdmDatabase::RegisterSQLitePolishCollations(TDbConnection& AConnection) {
  const struct {
    const char* Name;
    bool IgnoreCase;
    bool IgnoreAccents;
  } collations[] = {{"POLISH", false, false}, {"POLISH_CI", true, false}, {"POLISH_CI_AI", true, true}};
  for (const auto& c : collations) {
    auto collator = std::make_shared<TPolishCollator>(c.IgnoreCase, c.IgnoreAccents);
    AConnection.RegisterCollation(QString::fromLatin1(c.Name),
                                  [collator](QStringView A, QStringView B) { return collator->Compare(A, B); });
  }
}

void TdmDatabase::RegisterSQLitePolishFunctions(TDbConnection& AConnection) {
  // PL_UPPER, PL_LOWER and PL_UNACCENT take one argument and apply QString case mapping or Polish
  // accent removal to the text produced by TextFunction.
  AConnection.RegisterFunction(QStringLiteral("PL_UPPER"), [](const QVariant& AValue) {
    return TextFunction(AValue, [](const QString& AText) { return AText.toUpper(); });
  });
  AConnection.RegisterFunction(QStringLiteral("PL_LOWER"), [](const QVariant& AValue) {
    return TextFunction(AValue, [](const QString& AText) { return AText.toLower(); });
  });
  AConnection.RegisterFunction(QStringLiteral("PL_UNACCENT"), [](const QVariant& AValue) {
    return TextFunction(AValue, [](const QString& AText) { return ::RemovePolishAccents(AText); });
  });
}

// ---------------------------------------------------------------------------------------------------------
// Connections

std::unique_ptr<TDbConnection> TdmDatabase::NewConnection(const TDbConnectionParams& AParams) {
  // Background connections reject SQL Server Compact before any other check.
  if (IsSqlCompactProvider(AParams.Provider))
    throw EDatabaseError(QStringLiteral("Osobne połączenie w tle nie obsługuje bazy SQL Server Compact."));
  if (!IsProviderAvailable(AParams.Provider))
    throw EDatabaseError(NotAvailableMessage(AParams.Provider));
  auto connection = std::make_unique<TDbConnection>();
  ConfigureConnection(*connection, AParams);
  connection->Connect();
  // A connection returned here gets the same Polish collations and functions as the main one, so
  // SQL that uses them runs on either.
  if (connection->IsSQLiteProvider()) {
    RegisterSQLitePolishCollations(*connection);
    RegisterSQLitePolishFunctions(*connection);
  }
  return connection;
}

// Widens the small integer types to int, and unsigned int to qlonglong so every 32-bit unsigned
// value fits. Other types pass unchanged.
QVariant TdmDatabase::NormalizeParamValue(const QVariant& AValue) {
  switch (AValue.typeId()) {
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar:
  case QMetaType::Short:
  case QMetaType::UShort:
    return QVariant(AValue.toInt());
  case QMetaType::UInt:
    return QVariant(AValue.toLongLong());
  default:
    return AValue;
  }
}

// The order is: reset the error state, close the current connection, check the provider, then for
// SQL Server Compact ensure the runtime and the database file, and only after that configure and
// open. Each early return leaves FConnection closed with FLastError set.
bool TdmDatabase::Connect(const TDbConnectionParams& AParams) {
  FLastError.clear();
  FLastErrorKind = dekOther;
  Disconnect();
  if (!IsProviderAvailable(AParams.Provider)) {
    FLastError = NotAvailableMessage(AParams.Provider);
    return false;
  }
  if (IsSqlCompactProvider(AParams.Provider)) {
    const QString path = AParams.Database.trimmed();
    if (path.isEmpty()) {
      FLastError = QStringLiteral("Podaj plik bazy danych SQL Server Compact (.sdf).");
      return false;
    }
    QString error;
    if (!EnsureSqlCompactRuntime(error)) {
      FLastError = error;
      return false;
    }
    if (!QFileInfo::exists(path)) {
      const QStringList lines = OptionLines(AParams.SpecificOptions);
      // The prefixed option name wins over the bare one. The value after the first '=' must read
      // True, with case and surrounding blanks ignored.
      const int index = IndexOfName(lines, QStringLiteral("SQL Server.ForceCreateDatabase")) >= 0
                            ? IndexOfName(lines, QStringLiteral("SQL Server.ForceCreateDatabase"))
                            : IndexOfName(lines, QStringLiteral("ForceCreateDatabase"));
      const bool create = index >= 0 && SameText(lines[index].mid(lines[index].indexOf(QLatin1Char('=')) + 1).trimmed(),
                                                 QStringLiteral("True"));
      if (!create) {
        FLastError = Format(QStringLiteral("Nie znaleziono pliku bazy danych %s."), path);
        return false;
      }
      // A missing .sdf file is created with the Polish locale id before connecting.
      if (!CreateSqlCompactDatabase(path, error, cSqlCompactPolishLcid)) {
        FLastError = error;
        return false;
      }
    }
  }
  ConfigureConnection(FConnection, AParams);
  return ConnectConfigured(AParams.Name);
}

// Turns exceptions into FLastError and FLastErrorKind, and disconnects before returning false on
// any failure. A read-only error with a profile name gets a text naming the profile in quotes.
bool TdmDatabase::ConnectConfigured(const QString& AProfileName) {
  try {
    FConnection.Connect();
    if (FConnection.IsSQLiteProvider()) {
      RegisterSQLitePolishCollations(FConnection);
      RegisterSQLitePolishFunctions(FConnection);
    }
  } catch (const EDatabaseError& e) {
    FLastErrorKind = e.Kind();
    FLastError = e.Kind() == dekReadOnly && !AProfileName.isEmpty()
                     ? DbErrorText(dekReadOnly, QLatin1Char('"') + AProfileName + QLatin1Char('"'))
                     : e.Message();
    Disconnect(); // a half-prepared connection is not handed out
    return false;
  } catch (const std::exception& e) {
    FLastError = QString::fromUtf8(e.what());
    Disconnect();
    return false;
  }
  // Returns the actual connection state rather than a fixed true.
  return FConnection.Connected();
}

// Parses "name=value;" pairs. Names are trimmed and compared ignoring case, one pair of
// surrounding double quotes is removed from a value, and pairs without '=' are skipped. Unknown
// names go to the driver as specific options. For example, "Provider
// Name=SQLite;Database=\"a.db\";Foo=1" gives provider SQLite, database a.db, and the options Foo=1
// and SQLite.UseUnicode=True.
bool TdmDatabase::ConnectByString(const QString& AConnectString) {
  FLastError.clear();
  FLastErrorKind = dekOther;
  Disconnect();
  TDbConnectionParams params;
  QStringList options;
  bool loginPrompt = false;
  for (const QString& pair : AConnectString.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const qsizetype equals = pair.indexOf(QLatin1Char('='));
    if (equals < 0)
      continue;
    const QString name = pair.left(equals).trimmed();
    QString value = pair.mid(equals + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
      value = value.mid(1, value.size() - 2);
    if (SameText(name, QStringLiteral("Provider Name")))
      params.Provider = value;
    else if (SameText(name, QStringLiteral("Server")))
      params.Server = value;
    else if (SameText(name, QStringLiteral("Port")))
      params.Port = value.toInt();
    else if (SameText(name, QStringLiteral("Database")))
      params.Database = value;
    else if (SameText(name, QStringLiteral("User ID")))
      params.UserName = value;
    else if (SameText(name, QStringLiteral("Password")))
      params.Password = value;
    else if (SameText(name, QStringLiteral("Login Prompt")))
      loginPrompt = SameText(value, QStringLiteral("True")); // never shown: there is no login dialog
    else
      options.append(name + QLatin1Char('=') + value);
  }
  (void)loginPrompt;
  // The UseUnicode default is skipped whenever "UseUnicode" occurs anywhere in the connect string,
  // ignoring case.
  if (SupportsUnicodeOption(params.Provider) && !AConnectString.contains(QLatin1String("UseUnicode"), Qt::CaseInsensitive))
    options.append(params.Provider + QStringLiteral(".UseUnicode=True"));
  if (!IsProviderAvailable(params.Provider)) {
    FLastError = NotAvailableMessage(params.Provider);
    return false;
  }
  // Unlike Connect, this path sets credentials exactly as given and adds no option defaults other
  // than UseUnicode. It also skips the runtime and file checks for SQL Server Compact.
  FConnection.SetProviderName(UniProviderName(params.Provider));
  FConnection.SetServer(params.Server);
  FConnection.SetPort(params.Port);
  FConnection.SetDatabase(params.Database);
  FConnection.SetUserName(params.UserName);
  FConnection.SetPassword(params.Password);
  FConnection.SetSpecificOptions(options);
  return ConnectConfigured();
}

void TdmDatabase::Disconnect() {
  if (FConnection.Connected())
    FConnection.Disconnect(); // an open transaction is rolled back
}

bool TdmDatabase::IsConnected() const {
  return FConnection.Connected();
}

void TdmDatabase::StartTransaction() {
  // Passed straight through, while Commit and Rollback below do nothing outside a transaction.
  FConnection.StartTransaction();
}

void TdmDatabase::Commit() {
  if (FConnection.InTransaction())
    FConnection.Commit();
}

void TdmDatabase::Rollback() {
  if (FConnection.InTransaction())
    FConnection.Rollback();
}

bool TdmDatabase::InTransaction() const {
  return FConnection.InTransaction();
}

// ---------------------------------------------------------------------------------------------------------
// Query operations

std::unique_ptr<TDbQuery> TdmDatabase::NewQuery(const QString& ASQL) {
  return std::make_unique<TDbQuery>(FConnection, ASQL);
}

void TdmDatabase::BindParams(TDbQuery& AQuery, const QStringList& ANames, const QVariantList& AValues) {
  // Names and values pair by position, and unequal counts raise before any parameter is set.
  if (ANames.size() != AValues.size())
    throw EDatabaseError(QStringLiteral("Liczba nazw parametrów różni się od liczby wartości."));
  for (qsizetype i = 0; i < ANames.size(); ++i)
    AQuery.SetValueParam(ANames[i], NormalizeParamValue(AValues[i])); // names the query lacks are skipped
}

std::unique_ptr<TDbQuery> TdmDatabase::OpenQuery(const QString& ASQL, const QStringList& ANames, const QVariantList& AValues) {
  auto query = NewQuery(ASQL);
  BindParams(*query, ANames, AValues);
  // The query is opened before it is returned, and the caller owns it.
  query->Open();
  return query;
}

int64_t TdmDatabase::ExecSQL(const QString& ASQL, const QStringList& ANames, const QVariantList& AValues) {
  // A local query that is freed when the call returns; the result is the count ExecSQL reports.
  TDbQuery query(FConnection, ASQL);
  BindParams(query, ANames, AValues);
  return query.ExecSQL();
}

QVariant TdmDatabase::GetValue(const QString& ASQL, const QStringList& ANames, const QVariantList& AValues) {
  TDbQuery query(FConnection, ASQL);
  BindParams(query, ANames, AValues);
  query.Open();
  // The first column of the first row, or a null QVariant when there are no rows.
  return query.Eof() ? QVariant() : query.FieldValue(0);
}
