#pragma once
// Shared by the mail tests: program parameters over a SQLite file, a fixed file secret with fast
// encryption, and readable values in failure messages.
#include "db/uFileEncryption.h"
#include "tests/support/uTestDatabase.h"
#include "db/uProgramParameters.h"
#include "mail/uMailSettings.h"
#include "platform/uDbConnection.h"
#include "tests/support/uTestEnvironment.h"
#include "tests/support/uTestFolders.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& AText, std::ostream* AStream) { *AStream << '"' << AText.toStdString() << '"'; }

struct TMailParametersDatabase {
  TMailParametersDatabase() {
    OpenTestDatabase(Connection, Folder.File(QStringLiteral("baza.db")), true);
    Connection.ExecSQL(ProgramParametersTableSql(Connection));
    TFileEncryption::SetWriteIterations(TFileEncryption::MinIterations);
  }
  ~TMailParametersDatabase() { TFileEncryption::SetWriteIterations(TFileEncryption::DefaultIterations); }

  TEnvOverride Secret{"VARENTA_FILE_SECRET", QByteArray(64, 'a')};
  TTestFolder Folder;
  TDbConnection Connection;
  TProgramParameters Parameters{&Connection};
};

// A filled-in account that validates.
inline TMailSettings ValidMailSettings() {
  TMailSettings S;
  S.Host = QStringLiteral("127.0.0.1");
  S.Port = 587;
  S.UseSsl = true;
  S.FromAddress = QStringLiteral("biuro@firma.pl");
  return S;
}
