/*
 * Helpers for tests that check generated statements without a database: connections that are never
 * opened, and golden files read back as lines.
 */
#include "tests/support/uTestStatements.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TDbConnection* UnconnectedTestDatabase(const char* AProvider, const char* AOptions) {
  // The static vector owns every connection made, so each returned pointer stays valid until the
  // program ends and no call reuses an earlier one.
  static std::vector<std::unique_ptr<TDbConnection>> connections;
  connections.push_back(std::make_unique<TDbConnection>());
  connections.back()->SetProviderName(QString::fromUtf8(AProvider));
  connections.back()->SetSpecificOptionsText(QString::fromUtf8(AOptions));
  return connections.back().get();
}

QStringList GoldenLines(const char* AFolder, const char* AName) {
  QFile file(QString::fromUtf8(AFolder) + u'/' + QString::fromLatin1(AName));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << AName;
  return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
