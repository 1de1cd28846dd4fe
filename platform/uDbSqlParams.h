#pragma once
// Named parameters of a statement: ":name" outside string literals, quoted identifiers and comments.
#include <QString>
#include <QStringList>
#include <vector>

struct TDbParsedSql {
  QString Text;                 // the statement with every parameter replaced by "?"
  QStringList Names;            // distinct names, in order of first occurrence
  std::vector<int> Positions;   // for each "?" in Text, the index into Names
};

TDbParsedSql ParseDbSql(const QString& ASQL);
