/*
 * Stands in for a SQL Server reached over ODBC, inside the test process. While a
 * TScriptedSqlServer lives, its driver factory override answers every connection whose provider is
 * "SQL Server" with a scripted connection driver. All connections and their statements share one
 * state, which matches each executed statement against the test's rules and records it with its
 * parameters and transaction flag. The state also keeps a trace of statements and transaction
 * events. On-rules answer whenever they match, the most recently added first; Expect-rules must
 * each arrive once, in the order added. Order faults and unmet expectations become a test failure
 * when the server is destroyed.
 */
#include "tests/support/uTestScriptedSqlServer.h"

#include "platform/uDbParamValue.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

namespace {

const QString cSqlServer = QStringLiteral("SQL Server");

// A value of an answer as the ODBC back end hands it over: read as a bound value would be, then given
// back in the type the driver gives for its column.
QVariant AsOdbcValue(const QVariant& AValue) {
  if (!AValue.isValid()) return QVariant();
  const TDbParamValue Value = DbParamValueOf(AValue, QStringLiteral("(skrypt)"));
  // Integers come back as qint64, money as its decimal text with Currency::Decimals places, and a
  // date as a date-time at midnight, so a scripted answer reads like one from the real driver.
  switch (Value.Kind) {
  case vkInteger: return QVariant(static_cast<qint64>(Value.Integer));
  case vkCurrency: return QVariant(Value.Money.ToString(Currency::Decimals, rndHalfAwayFromZero));
  case vkFloat: return QVariant(Value.Float);
  case vkText: return QVariant(Value.Text);
  case vkBlob: return QVariant(Value.Blob);
  case vkDateTime: return QVariant(Value.DateTime);
  case vkDate: return QVariant(QDateTime(Value.Date, QTime(0, 0)));
  default: return QVariant();
  }
}

TScriptedResult AsOdbcResult(TScriptedResult AResult) {
  for (QVariantList& row : AResult.Rows) {
    // Each row must hold one value per column. For fixed results a mismatch throws as soon as the
    // script is written; for a Reply it throws when the reply is answered.
    if (row.size() != AResult.Columns.size())
      throw std::invalid_argument("scripted row with another number of values than columns");
    for (QVariant& value : row)
      value = AsOdbcValue(value);
  }
  return AResult;
}

// Wraps text in single quotes and doubles any quote inside, so it's becomes 'it''s'.
QString Quoted(const QString& AText) {
  QString text = AText;
  text.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The record

QString TScriptedStatement::ParamText(const TDbParamValue& AValue) {
  // Renders a bound value as SQL literal text for readable records. Text is quoted, a blob becomes
  // 0x followed by hex, a date or date-time goes in an ODBC {ts '...'} escape (a date at
  // midnight), and money gets Currency::Decimals places.
  switch (AValue.Kind) {
  case vkNull:
    return QStringLiteral("NULL");
  case vkInteger:
    return QString::number(AValue.Integer);
  case vkFloat:
    return QString::number(AValue.Float, 'g', 17);
  case vkText:
    return Quoted(AValue.Text);
  case vkBlob:
    return QStringLiteral("0x") + QString::fromLatin1(AValue.Blob.toHex());
  case vkDateTime:
    return QStringLiteral("{ts '") + DbDateTimeText(AValue.DateTime) + QStringLiteral("'}");
  case vkDate:
    return QStringLiteral("{ts '") + DbDateTimeText(AValue.Date, QTime(0, 0)) + QStringLiteral("'}");
  case vkCurrency:
    return AValue.Money.ToString(Currency::Decimals, rndHalfAwayFromZero);
  }
  return QString();
}

// Joins the literal texts with ", ", so an integer 5 followed by the text abc gives "5, 'abc'".
QString TScriptedStatement::ParamsText() const {
  QStringList texts;
  for (const TDbParamValue& value : Params)
    texts.append(ParamText(value));
  return texts.join(QStringLiteral(", "));
}

// Gives the parameters as QVariants for comparison in tests. Unlike answer values, a date stays a
// QDate and money stays the currency type rather than text.
QVariantList TScriptedStatement::Values() const {
  QVariantList values;
  for (const TDbParamValue& value : Params) {
    switch (value.Kind) {
    case vkNull:
      values.append(QVariant());
      break;
    case vkInteger:
      values.append(QVariant(static_cast<qint64>(value.Integer)));
      break;
    case vkFloat:
      values.append(QVariant(value.Float));
      break;
    case vkText:
      values.append(QVariant(value.Text));
      break;
    case vkBlob:
      values.append(QVariant(value.Blob));
      break;
    case vkDateTime:
      values.append(QVariant(value.DateTime));
      break;
    case vkDate:
      values.append(QVariant(value.Date));
      break;
    case vkCurrency:
      values.append(QVariant::fromValue(value.Money));
      break;
    }
  }
  return values;
}

// The result is converted at once to the values the ODBC back end would hand over.
TScriptedResult TScriptedResult::Table(const QStringList& AColumns, const QList<QVariantList>& ARows) {
  TScriptedResult result;
  result.Columns = AColumns;
  result.Rows = ARows;
  return AsOdbcResult(result);
}

TScriptedResult TScriptedResult::Value(const QVariant& AValue, const QString& AColumn) {
  return Table({AColumn}, {QVariantList{AValue}});
}

// One row with one "id" column, for statements that return a new key.
TScriptedResult TScriptedResult::NewId(int64_t AId) {
  return Table({QStringLiteral("id")}, {QVariantList{QVariant(static_cast<qint64>(AId))}});
}

// Carries no columns, only a count of affected rows.
TScriptedResult TScriptedResult::Count(int64_t AAffected) {
  TScriptedResult result;
  result.Affected = AAffected;
  return result;
}

TScriptedResult TScriptedResult::Failure(const QString& AMessage) {
  TScriptedResult result;
  result.Failed = true;
  result.Error = AMessage;
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// Rules

TScriptedRule::TScriptedRule(const QString& APart, const QRegularExpression& APattern, bool AOrdered)
    : FPart(APart), FPattern(APattern), FOrdered(AOrdered) {
  // Only a pattern rule's expression is checked; a rule with a text part needs no pattern. An
  // invalid pattern throws when the rule is added.
  if (FPart.isEmpty() && !FPattern.isValid())
    throw std::invalid_argument("scripted rule with an invalid pattern: " + FPattern.errorString().toStdString());
  // An expectation answers exactly once, and Times cannot change that.
  if (FOrdered)
    FTimes = 1;
}

// Keeps any affected-row count set earlier, so Rows and Affected can be chained in either order.
// Any Reply function set before is dropped.
TScriptedRule& TScriptedRule::Rows(const QStringList& AColumns, const QList<QVariantList>& ARows) {
  const int64_t affected = FResult.Affected;
  FResult = TScriptedResult::Table(AColumns, ARows);
  FResult.Affected = affected;
  FReply = nullptr;
  return *this;
}

TScriptedRule& TScriptedRule::Scalar(const QVariant& AValue, const QString& AColumn) {
  return Rows({AColumn}, {QVariantList{AValue}});
}

TScriptedRule& TScriptedRule::NewId(int64_t AId) {
  return Rows({QStringLiteral("id")}, {QVariantList{QVariant(static_cast<qint64>(AId))}});
}

// Clears a failure set by Error but leaves any rows in place.
TScriptedRule& TScriptedRule::Affected(int64_t ACount) {
  FResult.Failed = false;
  FResult.Affected = ACount;
  FReply = nullptr;
  return *this;
}

TScriptedRule& TScriptedRule::Error(const QString& AMessage) {
  FResult = TScriptedResult::Failure(AMessage);
  FReply = nullptr;
  return *this;
}

// The function takes precedence over any fixed result until a later Rows, Scalar, NewId, Affected
// or Error clears it. Its result is converted like a table on every call.
TScriptedRule& TScriptedRule::Reply(std::function<TScriptedResult(const TScriptedStatement&)> AReply) {
  FReply = std::move(AReply);
  return *this;
}

// Ordered rules ignore this call and keep their single use.
TScriptedRule& TScriptedRule::Times(int ACount) {
  if (!FOrdered)
    FTimes = ACount;
  return *this;
}

int TScriptedRule::Used() const { return FUsed; }

// Used in problem messages: a pattern appears between slashes, as in /^SELECT/, and a text part
// appears as it is.
QString TScriptedRule::Description() const {
  return FPart.isEmpty() ? QStringLiteral("/") + FPattern.pattern() + QLatin1Char('/') : FPart;
}

// A text part matches as a case-sensitive substring anywhere in the statement. A pattern matches
// wherever it finds a match, unless the pattern itself is anchored.
bool TScriptedRule::Matches(const QString& ASql) const {
  return FPart.isEmpty() ? FPattern.match(ASql).hasMatch() : ASql.contains(FPart);
}

TScriptedResult TScriptedRule::Answer(const TScriptedStatement& AStatement) const {
  return FReply ? AsOdbcResult(FReply(AStatement)) : FResult;
}

// ---------------------------------------------------------------------------------------------------------
// The server's state, shared by its drivers

class TScriptedSqlServerState {
public:
  // The mutex is recursive because Commit holds the lock while calling Event, which locks again.
  mutable std::recursive_mutex Lock;
  // Rules are held by pointer so that references returned by On and Expect stay valid as more
  // rules are added.
  std::vector<std::unique_ptr<TScriptedRule>> Rules; // in the order added
  // Holds every executed statement, whether scripted or not. Trace holds the same SQL interleaved
  // with BEGIN, COMMIT and ROLLBACK in the order they happened.
  std::vector<TScriptedStatement> Statements;
  QStringList Trace;
  QStringList OrderFaults;
  QStringList Tables;
  // A one-shot error: when non-empty, the next connect or commit fails with it, and the error is
  // then cleared.
  QString ConnectError;
  QString CommitError;
  // Holds one entry per successful connect; an entry's 1-based position is that connection's
  // number.
  std::vector<TDbConnectSettings> Settings;
  int Begun = 0;
  int Committed = 0;
  int RolledBack = 0;

  TScriptedRule& Add(const QString& APart, const QRegularExpression& APattern, bool AOrdered) {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    Rules.push_back(std::unique_ptr<TScriptedRule>(new TScriptedRule(APart, APattern, AOrdered)));
    return *Rules.back();
  }

  // The first expectation still waiting; nullptr when none is.
  TScriptedRule* WaitingExpectation() const {
    for (const auto& rule : Rules)
      if (rule->FOrdered && rule->FUsed == 0)
        return rule.get();
    return nullptr;
  }

  // The first waiting expectation wins if it matches. Otherwise, if a later waiting expectation
  // matches, an order fault is recorded without using it up, and the statement falls to the
  // On-rules. For example, after Expect("A") and Expect("B"), sending "B" first is a fault and B
  // keeps waiting. A later expectation can only be waiting while a first one waits, so waiting is
  // never null in the message.
  TScriptedRule* RuleFor(const QString& ASql) {
    TScriptedRule* waiting = WaitingExpectation();
    if (waiting && waiting->Matches(ASql))
      return waiting;
    for (const auto& rule : Rules) {
      if (rule->FOrdered && rule->FUsed == 0 && rule.get() != waiting && rule->Matches(ASql)) {
        OrderFaults.append(QStringLiteral("out of order: \"%1\" matches the expectation \"%2\" while \"%3\" still waits")
                               .arg(ASql, rule->Description(), waiting->Description()));
        break;
      }
    }
    // Searches newest first, so a later On overrides an earlier one for the same statement. A
    // negative FTimes means no limit.
    for (auto rule = Rules.rbegin(); rule != Rules.rend(); ++rule) {
      const TScriptedRule& candidate = **rule;
      if (!candidate.FOrdered && (candidate.FTimes < 0 || candidate.FUsed < candidate.FTimes) && candidate.Matches(ASql))
        return rule->get();
    }
    return nullptr;
  }

  // Records every statement, including one no rule answers. Such a statement gets an empty result
  // with no rows and no failure, and is marked unscripted.
  TScriptedResult Run(TScriptedStatement AStatement) {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    TScriptedRule* rule = RuleFor(AStatement.Sql);
    AStatement.Scripted = rule != nullptr;
    Statements.push_back(AStatement);
    Trace.append(AStatement.Sql);
    if (!rule)
      return TScriptedResult();
    // The count retires an expectation and counts toward an On-rule's Times.
    ++rule->FUsed;
    return rule->Answer(AStatement);
  }

  void Event(const QString& AEvent, int& ACounter) {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    Trace.append(AEvent);
    ++ACounter;
  }

  // Lists order faults first, then every expectation that was never used.
  QStringList Problems() const {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    QStringList problems = OrderFaults;
    for (const auto& rule : Rules)
      if (rule->FOrdered && rule->FUsed == 0)
        problems.append(QStringLiteral("expected and never sent: \"%1\"").arg(rule->Description()));
    return problems;
  }
};

namespace {

// What a connection's statements need to know of it.
struct TScriptedLink {
  // Holds the connection's 1-based number, which stays 0 until Open succeeds. The transaction flag
  // is shared by the connection and all its statements.
  int Connection = 0;
  bool InTransaction = false;
};

class TScriptedStatementDriver : public TDbDriverStatement {
public:
  TScriptedStatementDriver(std::shared_ptr<TScriptedSqlServerState> AState, std::shared_ptr<TScriptedLink> ALink)
      : FState(std::move(AState)), FLink(std::move(ALink)) {}

  // Resets the bound values to AParamCount empty ones and drops any earlier result.
  void Prepare(const QString& ASQL, int AParamCount) override {
    FSql = ASQL;
    FParams.assign(static_cast<size_t>(AParamCount), TDbParamValue());
    FResult = TScriptedResult();
    FOpen = false;
  }

  void Bind(int AIndex, const TDbParamValue& AValue) override {
    if (AIndex < 0 || size_t(AIndex) >= FParams.size())
      throw EDatabaseError(QStringLiteral("Nieprawidłowy numer parametru."));
    FParams[static_cast<size_t>(AIndex)] = AValue;
  }

  // Hands the statement to the shared state with the connection's number and current transaction
  // flag. A scripted failure is thrown here as EDatabaseError, which leaves the result empty.
  void Execute(bool AWantRows) override {
    FResult = TScriptedResult();
    FOpen = false;
    FRow = 0;
    TScriptedStatement statement;
    statement.Connection = FLink->Connection;
    statement.Sql = FSql;
    statement.Params = FParams;
    statement.WantRows = AWantRows;
    statement.InTransaction = FLink->InTransaction;
    TScriptedResult result = FState->Run(std::move(statement));
    if (result.Failed)
      throw EDatabaseError(result.Error);
    FResult = std::move(result);
    // Rows can be fetched only when they were asked for and the answer has columns, so a Count
    // answer yields none.
    FOpen = AWantRows && !FResult.Columns.isEmpty();
  }

  int ColumnCount() override { return static_cast<int>(FResult.Columns.size()); }
  QString ColumnName(int AIndex) override { return FResult.Columns.value(AIndex); }

  // Hands out rows one at a time. After the last row the cursor closes, and further calls return
  // false.
  bool Fetch(std::vector<QVariant>& ARow) override {
    if (!FOpen)
      return false;
    if (FRow >= FResult.Rows.size()) {
      FOpen = false;
      return false;
    }
    const QVariantList& row = FResult.Rows.at(FRow++);
    ARow.assign(row.begin(), row.end());
    return true;
  }

  int64_t RowsAffected() override { return FResult.Affected; }
  void CloseCursor() override { FOpen = false; }

private:
  std::shared_ptr<TScriptedSqlServerState> FState;
  std::shared_ptr<TScriptedLink> FLink;
  QString FSql;
  std::vector<TDbParamValue> FParams;
  TScriptedResult FResult;
  qsizetype FRow = 0;
  bool FOpen = false;
};

class TScriptedConnectionDriver : public TDbDriverConnection {
public:
  explicit TScriptedConnectionDriver(std::shared_ptr<TScriptedSqlServerState> AState)
      : FState(std::move(AState)), FLink(std::make_shared<TScriptedLink>()) {}
  ~TScriptedConnectionDriver() override { Close(); }

  // A pending connect error fails only this open and is then cleared, and nothing is recorded.
  // Successful opens across all drivers are numbered 1, 2, ... in the order they connect.
  void Open(const TDbConnectSettings& ASettings) override {
    std::lock_guard<std::recursive_mutex> guard(FState->Lock);
    if (!FState->ConnectError.isEmpty()) {
      const QString message = FState->ConnectError;
      FState->ConnectError.clear();
      throw EDatabaseError(message);
    }
    FState->Settings.push_back(ASettings);
    FLink->Connection = static_cast<int>(FState->Settings.size());
  }

  void Close() override { Rollback(); } // closing ends an open transaction, as SQLDisconnect does

  bool InTransaction() override { return FLink->InTransaction; }

  // Nested transactions are refused. BEGIN is traced and counted in Begun.
  void StartTransaction() override {
    if (FLink->InTransaction)
      throw EDatabaseError(QStringLiteral("Transakcja jest już otwarta."));
    FLink->InTransaction = true;
    FState->Event(QStringLiteral("BEGIN"), FState->Begun);
  }

  // Without an open transaction, commit does nothing and is not traced. A pending commit error
  // still ends the transaction and traces COMMIT, but throws instead of counting a commit, and
  // only once.
  void Commit() override {
    if (!FLink->InTransaction)
      return;
    FLink->InTransaction = false;
    std::lock_guard<std::recursive_mutex> guard(FState->Lock);
    if (!FState->CommitError.isEmpty()) {
      const QString message = FState->CommitError;
      FState->CommitError.clear();
      FState->Trace.append(QStringLiteral("COMMIT"));
      throw EDatabaseError(message);
    }
    FState->Event(QStringLiteral("COMMIT"), FState->Committed);
  }

  void Rollback() override {
    if (!FLink->InTransaction)
      return;
    FLink->InTransaction = false;
    FState->Event(QStringLiteral("ROLLBACK"), FState->RolledBack);
  }

  QStringList TableNames() override {
    std::lock_guard<std::recursive_mutex> guard(FState->Lock);
    return FState->Tables;
  }

  // Statements share the connection's link, so they see its number and its current transaction
  // state.
  std::unique_ptr<TDbDriverStatement> NewStatement() override {
    return std::make_unique<TScriptedStatementDriver>(FState, FLink);
  }

  // As the ODBC back end refuses them.
  void RegisterCollation(const QString&, TDbCollation) override {
    throw EDatabaseError(QStringLiteral("Połączenie ODBC nie obsługuje rejestracji porównań tekstu."));
  }
  void RegisterFunction(const QString&, TDbScalarFunction) override {
    throw EDatabaseError(QStringLiteral("Połączenie ODBC nie obsługuje rejestracji funkcji."));
  }

private:
  std::shared_ptr<TScriptedSqlServerState> FState;
  std::shared_ptr<TScriptedLink> FLink;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The server

TScriptedSqlServer::TScriptedSqlServer() : FState(std::make_shared<TScriptedSqlServerState>()) {
  // Declines other providers by returning nullptr. The drivers hold the state by shared pointer,
  // so each driver keeps the state alive for as long as it exists.
  FFactory = std::make_unique<TDbDriverFactoryOverride>(
      [State = FState](const TDbConnectSettings& ASettings) -> std::unique_ptr<TDbDriverConnection> {
        if (ASettings.Provider.compare(cSqlServer, Qt::CaseInsensitive) != 0)
          return nullptr;
        return std::make_unique<TScriptedConnectionDriver>(State);
      });
}

// Reports problems through a gtest failure, so a test fails on a missed or out-of-order
// expectation even without an explicit check.
TScriptedSqlServer::~TScriptedSqlServer() {
  const QStringList problems = Problems();
  if (!problems.isEmpty())
    ADD_FAILURE() << "scripted SQL Server:\n  " << problems.join(QStringLiteral("\n  ")).toStdString();
}

// On-rules answer every matching statement, repeatedly unless Times limits them; Expect-rules must
// arrive once each, in the order added. Either kind takes a substring or a regular expression.
TScriptedRule& TScriptedSqlServer::On(const QString& ASqlPart) { return FState->Add(ASqlPart, {}, false); }
TScriptedRule& TScriptedSqlServer::On(const QRegularExpression& ASql) { return FState->Add(QString(), ASql, false); }
TScriptedRule& TScriptedSqlServer::Expect(const QString& ASqlPart) { return FState->Add(ASqlPart, {}, true); }
TScriptedRule& TScriptedSqlServer::Expect(const QRegularExpression& ASql) { return FState->Add(QString(), ASql, true); }

void TScriptedSqlServer::SetTableNames(const QStringList& ANames) {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  FState->Tables = ANames;
}

void TScriptedSqlServer::FailNextConnect(const QString& AMessage) {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  FState->ConnectError = AMessage;
}

void TScriptedSqlServer::FailNextCommit(const QString& AMessage) {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  FState->CommitError = AMessage;
}

// Opens the server's own connection on first use and returns that same connection afterwards.
TDbConnection& TScriptedSqlServer::Connection() {
  if (!FConnection) {
    auto connection = std::make_unique<TDbConnection>();
    Open(*connection);
    FConnection = std::move(connection);
  }
  return *FConnection;
}

// The provider name sends the connect through the factory override. The other settings are fixed
// values that tests can read back through ConnectSettings.
void TScriptedSqlServer::Open(TDbConnection& AConnection) const {
  AConnection.SetProviderName(cSqlServer);
  AConnection.SetServer(QStringLiteral("SERWER"));
  AConnection.SetDatabase(QStringLiteral("Varenta"));
  AConnection.SetUserName(QStringLiteral("varenta"));
  AConnection.SetPassword(QStringLiteral("haslo-testowe"));
  AConnection.Connect();
}

int TScriptedSqlServer::ConnectionCount() const {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  return static_cast<int>(FState->Settings.size());
}

// Connections are numbered from 1 in the order they were opened; 0, or a number past the count,
// throws std::out_of_range.
TDbConnectSettings TScriptedSqlServer::ConnectSettings(int AConnection) const {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  if (AConnection < 1 || size_t(AConnection) > FState->Settings.size())
    throw std::out_of_range("no such scripted connection");
  return FState->Settings[static_cast<size_t>(AConnection - 1)];
}

std::vector<TScriptedStatement> TScriptedSqlServer::Statements() const {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  return FState->Statements;
}

// Selects recorded statements by substring, in the order they were executed.
std::vector<TScriptedStatement> TScriptedSqlServer::Matching(const QString& ASqlPart) const {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  std::vector<TScriptedStatement> found;
  for (const TScriptedStatement& statement : FState->Statements)
    if (statement.Sql.contains(ASqlPart))
      found.push_back(statement);
  return found;
}

QStringList TScriptedSqlServer::Trace() const {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  return FState->Trace;
}

// Returns the SQL of every statement no rule answered, in execution order.
QStringList TScriptedSqlServer::Unscripted() const {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  QStringList texts;
  for (const TScriptedStatement& statement : FState->Statements)
    if (!statement.Scripted)
      texts.append(statement.Sql);
  return texts;
}

int TScriptedSqlServer::Begun() const {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  return FState->Begun;
}

int TScriptedSqlServer::Committed() const {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  return FState->Committed;
}

int TScriptedSqlServer::RolledBack() const {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  return FState->RolledBack;
}

// Clears the record and the counters, but not the rules, connection settings, order faults or
// expectation progress, so Problems still sees what happened before.
void TScriptedSqlServer::ForgetRecord() {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  FState->Statements.clear();
  FState->Trace.clear();
  FState->Begun = FState->Committed = FState->RolledBack = 0;
}

QStringList TScriptedSqlServer::Problems() const { return FState->Problems(); }
