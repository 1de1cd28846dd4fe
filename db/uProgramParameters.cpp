/*
 * Reads and writes named text parameters in table parametr_programu through the caller's
 * connection, and registers the migration step that creates the table. Read is the single lookup
 * behind Exists and the typed getters, which differ only in how they parse the text. The setters
 * all reduce to SetString, which tries an UPDATE and inserts only when no row changed. Every
 * method taking a name, except Names, validates it before touching the database.
 */
#include "db/uProgramParameters.h"

#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "db/uSqlTable.h"
#include "platform/uDbConnection.h"

#include <QDateTime>

namespace {

const QString ParametersModule = QStringLiteral("ParametryProgramu");

void ValidateName(const QString& AName) {
  // trimmed() only decides blankness; the length check and every query use the name untrimmed, so
  // " a" and "a" are different parameters.
  if (AName.trimmed().isEmpty()) throw EProgramParameterError(QStringLiteral("Parametry programu: podaj nazwę parametru."));
  // The limit equals the 100-character nazwa column built by ProgramParametersTableSql.
  if (AName.length() > TProgramParameters::MaxNameLength)
    throw EProgramParameterError(
        Format(QStringLiteral("Parametry programu: nazwa parametru dłuższa niż %d znaków."), TProgramParameters::MaxNameLength));
}

void CreateParametersTableV1(TDbConnection& AConnection) { AConnection.ExecSQL(ProgramParametersTableSql(AConnection)); }

} // namespace

// The pointer is checked only here; every later query dereferences it.
TProgramParameters::TProgramParameters(TDbConnection* AConnection) : FConnection(AConnection) {
  if (!AConnection) throw EProgramParameterError(QStringLiteral("Parametry programu: brak połączenia z bazą danych."));
}

bool TProgramParameters::Read(const QString& AName, QString& AValue) const {
  ValidateName(AName);
  TDbQuery Query(*FConnection, QStringLiteral("SELECT wartosc FROM parametr_programu WHERE nazwa = :nazwa"));
  Query.SetTextParam(QStringLiteral("nazwa"), AName);
  Query.Open();
  // With no row AValue is left untouched and the callers fall back to their own default.
  if (Query.Eof()) return false;
  AValue = Query.FieldText(0);
  return true;
}

bool TProgramParameters::Exists(const QString& AName) const {
  QString Value;
  return Read(AName, Value);
}

QString TProgramParameters::GetString(const QString& AName, const QString& ADefault) const {
  QString Value;
  return Read(AName, Value) ? Value : ADefault;
}

int TProgramParameters::GetInteger(const QString& AName, int ADefault) const {
  QString Value;
  if (!Read(AName, Value)) return ADefault;
  bool Ok = false;
  // toInt fails on overflow or on text such as "12a", giving ADefault; " 42 " reads as 42.
  const int Number = Value.trimmed().toInt(&Ok, 10);
  return Ok ? Number : ADefault;
}

bool TProgramParameters::GetBoolean(const QString& AName, bool ADefault) const {
  QString Value;
  if (!Read(AName, Value)) return ADefault;
  Value = Value.trimmed();
  // Only exactly "1" or "0" counts; "true" or "2" gives ADefault.
  if (Value == u'1') return true;
  if (Value == u'0') return false;
  return ADefault;
}

void TProgramParameters::SetString(const QString& AName, const QString& AValue) {
  ValidateName(AName);
  if (AValue.length() > MaxValueLength)
    throw EProgramParameterError(Format(QStringLiteral("Parametr %s: wartość dłuższa niż %d znaków."), AName, MaxValueLength));
  TDbQuery Query(*FConnection, QStringLiteral("UPDATE parametr_programu SET wartosc = :wartosc, "
                                              "data_modyfikacji = :data_modyfikacji WHERE nazwa = :nazwa"));
  Query.SetTextParam(QStringLiteral("nazwa"), AName);
  Query.SetTextParam(QStringLiteral("wartosc"), AValue);
  Query.SetDateTimeParam(QStringLiteral("data_modyfikacji"), QDateTime::currentDateTime());
  // A positive count of updated rows means the row existed; with none, the same query object is
  // reused for the INSERT.
  if (Query.ExecSQL() > 0) return;
  Query.SetSQL(QStringLiteral("INSERT INTO parametr_programu (nazwa, wartosc, data_modyfikacji) "
                              "VALUES (:nazwa, :wartosc, :data_modyfikacji)"));
  Query.SetDateTimeParam(QStringLiteral("data_modyfikacji"), QDateTime::currentDateTime());
  Query.ExecSQL();
}

void TProgramParameters::SetInteger(const QString& AName, int AValue) { SetString(AName, QString::number(AValue)); }

void TProgramParameters::SetBoolean(const QString& AName, bool AValue) {
  SetString(AName, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}

void TProgramParameters::Delete(const QString& AName) {
  ValidateName(AName);
  TDbQuery Query(*FConnection, QStringLiteral("DELETE FROM parametr_programu WHERE nazwa = :nazwa"));
  Query.SetTextParam(QStringLiteral("nazwa"), AName);
  Query.ExecSQL();
}

QStringList TProgramParameters::Names(const QString& APrefix) const {
  QStringList Result;
  TDbQuery Query(*FConnection, QStringLiteral("SELECT nazwa FROM parametr_programu WHERE nazwa LIKE :prefiks ORDER BY nazwa"));
  // LIKE treats % and _ in APrefix as wildcards and may ignore letter case, so the startsWith
  // check below keeps only names that really begin with the prefix.
  Query.SetTextParam(QStringLiteral("prefiks"), APrefix + u'%');
  for (Query.Open(); !Query.Eof(); Query.Next()) {
    const QString Name = Query.FieldText(0);
    if (Name.startsWith(APrefix, Qt::CaseSensitive)) Result.append(Name);
  }
  return Result;
}

QString ProgramParametersTableSql(const TDbConnection& AConnection) {
  // nazwa is the primary key, so each name has at most one row; wartosc holds 4000 characters, as
  // MaxValueLength allows.
  return TSqlTable(TSqlDialect::Of(AConnection), QStringLiteral("parametr_programu"))
      .Text(QStringLiteral("nazwa"), 100, QStringLiteral("NOT NULL"))
      .Text(QStringLiteral("wartosc"), 4000)
      .DateTime(QStringLiteral("data_modyfikacji"))
      .Constraint(QStringLiteral("pk_parametr_programu"), QStringLiteral("PRIMARY KEY (nazwa)"))
      .CreateSql();
}

void RegisterProgramParameterMigrations() {
  TDbMigrator& Migrator = TDbMigrator::Global();
  // The module check keeps a repeated RegisterAllMigrationModules from adding the step twice.
  if (Migrator.HasModule(ParametersModule)) return;
  Migrator.AddProc(ParametersModule, 1, QStringLiteral("Tabela parametrów programu"), CreateParametersTableV1);
}
