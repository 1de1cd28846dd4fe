#pragma once
// The official schema files for tests: the folder named by VARENTA_OFFICIAL_SCHEMAS, else
// "../shared/jpk-schemas" beside the source tree. Without it the test is skipped, or fails under CI.
#include "tests/support/uTestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

inline QString OfficialSchemaFolder() {
  if (qEnvironmentVariableIsSet("VARENTA_OFFICIAL_SCHEMAS")) return qEnvironmentVariable("VARENTA_OFFICIAL_SCHEMAS");
  return QDir::cleanPath(QStringLiteral(VARENTA_SOURCE_DIR "/../shared/jpk-schemas"));
}

#define REQUIRE_OFFICIAL_SCHEMAS()                                                                       \
  do {                                                                                                  \
    if (!QFileInfo(OfficialSchemaFolder()).isDir()) {                                                   \
      if (qEnvironmentVariableIsSet("CI")) FAIL() << "no official schema folder " << OfficialSchemaFolder().toStdString(); \
      GTEST_SKIP() << "no official schema folder " << OfficialSchemaFolder().toStdString();            \
    }                                                                                                   \
  } while (false)

template <typename E, typename F>
QString MessageOf(F AAction) {
  try {
    AAction();
  } catch (const E& e) {
    return e.Message();
  }
  return QStringLiteral("(no exception)");
}
