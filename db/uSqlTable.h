#pragma once
// The schema statements of the migration steps: a table declared column by column in one dialect gives
// its CREATE TABLE statement, or the ALTER TABLE statements that add its columns to an existing table;
// and the index and constraint statements. Every module's steps build their tables with it.
//
// A column is written as its name, a blank, its type and, when given, a blank and its constraints
// ("kod NVARCHAR(50) NOT NULL"); CREATE TABLE lists the columns in the order declared, then the table
// constraints, separated by ", ".
#include "db/uSqlDialect.h"

#include <QString>
#include <QStringList>

class TSqlTable {
public:
  TSqlTable(const TSqlDialect& ADialect, const QString& AName);

  const TSqlDialect& Dialect() const { return FDialect; }
  const QString& Name() const { return FName; }

  // ---- Columns ----
  // "id" with the dialect's auto-numbered primary key (32- or 64-bit).
  TSqlTable& Key(bool A64Bit = false);
  TSqlTable& Column(const QString& AName, const QString& AType, const QString& AConstraints = QString());
  TSqlTable& Integer(const QString& AName, const QString& AConstraints = QString());
  TSqlTable& Small(const QString& AName, const QString& AConstraints = QString());
  // A SMALLINT flag of 0 and 1 with its default: "DEFAULT n NOT NULL".
  TSqlTable& Flag(const QString& AName, int ADefault);
  TSqlTable& Text(const QString& AName, int ALength, const QString& AConstraints = QString());
  TSqlTable& LongText(const QString& AName, const QString& AConstraints = QString());
  TSqlTable& DateTime(const QString& AName, const QString& AConstraints = QString());
  // DECIMAL(18,4): money and quantities (the four decimals of Currency).
  TSqlTable& Decimal(const QString& AName, const QString& AConstraints = QString());
  // An integer column whose own constraint references ATarget (id).
  TSqlTable& Reference(const QString& AName, const QString& AConstraint, const QString& ATarget);
  // The audit and version columns that end the program's main tables: utworzyl, data_utworzenia, zmienil,
  // data_modyfikacji, wersja.
  TSqlTable& Audit();

  // ---- Table constraints ----
  TSqlTable& Constraint(const QString& AName, const QString& ADefinition);
  // FOREIGN KEY (AColumn) REFERENCES ATarget (id), then AActions when given ("ON DELETE CASCADE").
  TSqlTable& ForeignKey(const QString& AName, const QString& AColumn, const QString& ATarget,
                        const QString& AActions = QString());

  // ---- Statements ----
  QString CreateSql() const;
  // One ALTER TABLE per declared column, in order; table constraints are not part of them.
  QStringList AddColumnsSql(TSqlAddColumnForm AForm = sacAdd) const;

  static QString IndexSql(const QString& AName, const QString& ATable, const QString& AColumns);
  // CREATE UNIQUE INDEX, with a WHERE clause when AWhere is given (a filtered index).
  static QString UniqueIndexSql(const QString& AName, const QString& ATable, const QString& AColumns,
                                const QString& AWhere = QString());
  static QString AddConstraintSql(const QString& ATable, const QString& AName, const QString& ADefinition);
  static QString DropConstraintSql(const QString& ATable, const QString& AName);

private:
  TSqlDialect FDialect;
  QString FName;
  QStringList FColumns;
  QStringList FConstraints;
};
