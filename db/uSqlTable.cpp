/*
 * Builds schema statements as text. Each column call appends one finished definition to FColumns
 * and each constraint call appends one to FConstraints, with the types taken from the dialect
 * given at construction. CreateSql joins both lists into one CREATE TABLE, while AddColumnsSql
 * gives one dialect ALTER TABLE per column. The static builders need no table and write the same
 * text on every dialect.
 */
#include "db/uSqlTable.h"

TSqlTable::TSqlTable(const TSqlDialect& ADialect, const QString& AName) : FDialect(ADialect), FName(AName) {}

// The key column is always named "id", the column that every Reference and ForeignKey points at.
TSqlTable& TSqlTable::Key(bool A64Bit) { return Column(QStringLiteral("id"), FDialect.IdentityKey(A64Bit)); }

TSqlTable& TSqlTable::Column(const QString& AName, const QString& AType, const QString& AConstraints) {
  // Integer("ilosc", "NOT NULL") gives "ilosc", a blank, the dialect's integer type, then " NOT
  // NULL". With no constraints nothing follows the type, not even a blank.
  QString Definition = AName + u' ' + AType;
  if (!AConstraints.isEmpty()) Definition += u' ' + AConstraints;
  FColumns.append(Definition);
  return *this;
}

TSqlTable& TSqlTable::Integer(const QString& AName, const QString& AConstraints) {
  return Column(AName, FDialect.IntegerType(), AConstraints);
}

TSqlTable& TSqlTable::Small(const QString& AName, const QString& AConstraints) {
  return Column(AName, FDialect.SmallIntType(), AConstraints);
}

// Flag("aktywny", 1) gives "aktywny", the dialect's small integer type and "DEFAULT 1 NOT NULL".
TSqlTable& TSqlTable::Flag(const QString& AName, int ADefault) {
  return Small(AName, QStringLiteral("DEFAULT ") + QString::number(ADefault) + QStringLiteral(" NOT NULL"));
}

TSqlTable& TSqlTable::Text(const QString& AName, int ALength, const QString& AConstraints) {
  return Column(AName, FDialect.StringType(ALength), AConstraints);
}

TSqlTable& TSqlTable::LongText(const QString& AName, const QString& AConstraints) {
  return Column(AName, FDialect.TextType(), AConstraints);
}

TSqlTable& TSqlTable::DateTime(const QString& AName, const QString& AConstraints) {
  return Column(AName, FDialect.DateTimeType(), AConstraints);
}

TSqlTable& TSqlTable::Decimal(const QString& AName, const QString& AConstraints) {
  // The same fixed type on every dialect, not asked of the dialect.
  return Column(AName, QStringLiteral("DECIMAL(18,4)"), AConstraints);
}

// The constraint belongs to the column definition, so unlike ForeignKey it also goes into the
// AddColumnsSql statements. Reference("klient_id", "fk_klient", "klienci") ends in "CONSTRAINT
// fk_klient REFERENCES klienci (id)".
TSqlTable& TSqlTable::Reference(const QString& AName, const QString& AConstraint, const QString& ATarget) {
  return Integer(AName, QStringLiteral("CONSTRAINT ") + AConstraint + QStringLiteral(" REFERENCES ") + ATarget +
                            QStringLiteral(" (id)"));
}

// Two 100-character name columns, two date-time columns and a version counter that starts at 0.
TSqlTable& TSqlTable::Audit() {
  return Text(QStringLiteral("utworzyl"), 100)
      .DateTime(QStringLiteral("data_utworzenia"))
      .Text(QStringLiteral("zmienil"), 100)
      .DateTime(QStringLiteral("data_modyfikacji"))
      .Integer(QStringLiteral("wersja"), QStringLiteral("DEFAULT 0 NOT NULL"));
}

TSqlTable& TSqlTable::Constraint(const QString& AName, const QString& ADefinition) {
  FConstraints.append(QStringLiteral("CONSTRAINT ") + AName + u' ' + ADefinition);
  return *this;
}

TSqlTable& TSqlTable::ForeignKey(const QString& AName, const QString& AColumn, const QString& ATarget,
                                 const QString& AActions) {
  QString Definition = QStringLiteral("FOREIGN KEY (") + AColumn + QStringLiteral(") REFERENCES ") + ATarget +
                       QStringLiteral(" (id)");
  if (!AActions.isEmpty()) Definition += u' ' + AActions;
  return Constraint(AName, Definition);
}

QString TSqlTable::CreateSql() const {
  // The columns come first and the constraints after them. A table with neither gives empty
  // parentheses.
  return QStringLiteral("CREATE TABLE ") + FName + QStringLiteral(" (") + (FColumns + FConstraints).join(QStringLiteral(", ")) +
         u')';
}

QStringList TSqlTable::AddColumnsSql(TSqlAddColumnForm AForm) const {
  QStringList Result;
  // Each column's whole definition, constraints included, becomes one statement in the order
  // declared.
  for (const QString& Definition : FColumns)
    Result.append(FDialect.AddColumnSql(FName, Definition, AForm));
  return Result;
}

QString TSqlTable::IndexSql(const QString& AName, const QString& ATable, const QString& AColumns) {
  return QStringLiteral("CREATE INDEX ") + AName + QStringLiteral(" ON ") + ATable + QStringLiteral(" (") + AColumns + u')';
}

QString TSqlTable::UniqueIndexSql(const QString& AName, const QString& ATable, const QString& AColumns,
                                  const QString& AWhere) {
  QString Sql = QStringLiteral("CREATE UNIQUE INDEX ") + AName + QStringLiteral(" ON ") + ATable + QStringLiteral(" (") +
                AColumns + u')';
  // The WHERE clause is added only when AWhere is not empty.
  if (!AWhere.isEmpty()) Sql += QStringLiteral(" WHERE ") + AWhere;
  return Sql;
}

QString TSqlTable::AddConstraintSql(const QString& ATable, const QString& AName, const QString& ADefinition) {
  return QStringLiteral("ALTER TABLE ") + ATable + QStringLiteral(" ADD CONSTRAINT ") + AName + u' ' + ADefinition;
}

QString TSqlTable::DropConstraintSql(const QString& ATable, const QString& AName) {
  return QStringLiteral("ALTER TABLE ") + ATable + QStringLiteral(" DROP CONSTRAINT ") + AName;
}
