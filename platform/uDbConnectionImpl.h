#pragma once
// Inside the data access: the state behind TDbConnection and TDbQuery, shared by the units that implement
// them (connection, query and fields, parameters). Not for use outside platform/.
#include "platform/uDbConnection.h"
#include "platform/uDbDriver.h"
#include "platform/uDbSqlParams.h"
#include "common/uFormat.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

inline bool DbSameText(const QString& A, const QString& B) {
  return A.compare(B, Qt::CaseInsensitive) == 0;
}

class TDbConnectionImpl {
public:
  explicit TDbConnectionImpl(TDbConnection& AOwner) : Owner(AOwner) {}

  TDbConnection& Owner;
  QString Provider, Server, Database, UserName, Password;
  int Port = 0;
  QStringList Options;
  TDbDriverKind Kind = dkAuto;
  QString OdbcOverride;
  int BusyTimeout = DbDefaultBusyTimeoutMs;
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
      if (DbSameText(Parsed.Names[i], AName))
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
      if (DbSameText(Columns[i], AName))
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
