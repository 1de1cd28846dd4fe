/*
 * Builds the SQL texts of a column table: the select list, the INSERT (whole, or split in two for
 * DbInsertSql) and the UPDATE. Each text walks FColumns in declaration order and keeps only the
 * columns whose Uses bits match, so one declaration drives every statement. The INSERT's names and
 * values come from two separate walks over the same columns and extras, which keeps them paired
 * position by position. DbThrowMissingColumn is the shared error raised by row readers that cannot
 * find a mapped column.
 */
#include "db/uDbRowMapping.h"

#include "common/uFormat.h"

TDbColumnTexts::TDbColumnTexts(QString ATable, QList<TColumn> AColumns)
    : FTable(std::move(ATable)), FColumns(std::move(AColumns)) {}

// Example: id and nazwa selected plus a column x with Expression "(SELECT ...)", alias "w", give
// "w.id, w.nazwa, (SELECT ...) AS x". With no selected columns the result is empty.
QString TDbColumnTexts::SelectList(QStringView AAlias) const {
  QStringList Parts;
  for (const TColumn& Column : FColumns) {
    if (!(Column.Uses & dcuSelect)) continue;
    // The alias is never put before an expression, only before a plain column name.
    if (!Column.Expression.isEmpty()) Parts << Column.Expression + QStringLiteral(" AS ") + Column.Name;
    else if (AAlias.isEmpty()) Parts << Column.Name;
    else Parts << AAlias.toString() + u'.' + Column.Name;
  }
  return Parts.join(QStringLiteral(", "));
}

// Only the extras' names are used here; their value texts go to ValuesClause, which must walk the
// same columns in the same order.
QString TDbColumnTexts::InsertClause(const QList<std::pair<QString, QString>>& AExtra) const {
  QStringList Names;
  for (const TColumn& Column : FColumns)
    if (Column.Uses & dcuInsert) Names << Column.Name;
  for (const auto& [Name, Value] : AExtra) Names << Name;
  return QStringLiteral("INSERT INTO ") + FTable + QStringLiteral(" (") + Names.join(QStringLiteral(", ")) + u')';
}

QString TDbColumnTexts::ValuesClause(const QList<std::pair<QString, QString>>& AExtra) const {
  QStringList Values;
  for (const TColumn& Column : FColumns)
    if (Column.Uses & dcuInsert) Values << u':' + Column.Name;
  // Extra value texts go in verbatim, e.g. {"uzytkownik", ":uzytkownik"} adds a parameter and
  // {"x", "0"} a literal.
  for (const auto& [Name, Value] : AExtra) Values << Value;
  return QStringLiteral("VALUES (") + Values.join(QStringLiteral(", ")) + u')';
}

QString TDbColumnTexts::InsertSql(const QList<std::pair<QString, QString>>& AExtra) const {
  return InsertClause(AExtra) + u' ' + ValuesClause(AExtra);
}

QString TDbColumnTexts::InsertSql(const TDbConnection& AConnection, const QList<std::pair<QString, QString>>& AExtra) const {
  // The two halves are handed over separately rather than joined with a space as the overload
  // above does.
  return DbInsertSql(AConnection, InsertClause(AExtra), ValuesClause(AExtra));
}

// Example: a Key column id and an update column nazwa on table magazyn give "UPDATE magazyn SET
// nazwa = :nazwa WHERE id = :id"; several key columns are joined with AND.
QString TDbColumnTexts::UpdateSql(const QStringList& AExtraAssignments, const QString& AWhere) const {
  QStringList Assignments, Keys;
  for (const TColumn& Column : FColumns) {
    if (Column.Uses & dcuUpdate) Assignments << Column.Name + QStringLiteral(" = :") + Column.Name;
    if (Column.Uses & dcuKey) Keys << Column.Name + QStringLiteral(" = :") + Column.Name;
  }
  Assignments << AExtraAssignments;
  const QString Where = AWhere.isEmpty() ? Keys.join(QStringLiteral(" AND ")) : AWhere;
  // With neither a key column nor AWhere, an exception is raised instead of producing an UPDATE
  // with no row condition.
  if (Where.isEmpty())
    throw EDatabaseError(Format(QStringLiteral("Odwzorowanie tabeli %s nie ma klucza do zmiany wiersza."), FTable));
  return QStringLiteral("UPDATE ") + FTable + QStringLiteral(" SET ") + Assignments.join(QStringLiteral(", ")) +
         QStringLiteral(" WHERE ") + Where;
}

// Declared [[noreturn]] so that TDbRowReader's constructor can call it and then use the index as
// found.
void DbThrowMissingColumn(const QString& ATable, const QString& AColumn) {
  throw EDatabaseError(Format(QStringLiteral("Wynik zapytania do tabeli %s nie ma kolumny %s."), ATable, AColumn));
}
