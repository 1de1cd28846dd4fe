#pragma once
// Shared by the tests of the user store and the session lock: a SQLite file with the user modules,
// the program log in a temporary file, and readable values in failure messages.
#include "db/uDbMigrations.h"
#include "db/uLogger.h"
#include "db/uMigrationModules.h"
#include "platform/uDbConnection.h"
#include "tests/support/uTestDatabase.h"
#include "tests/support/uTestFolders.h"
#include "users/uPasswordHash.h"
#include "users/uUserSchema.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& AText, std::ostream* AStream) { *AStream << '"' << AText.toStdString() << '"'; }
inline void PrintTo(const QStringList& AList, std::ostream* AStream) {
  *AStream << '{' << AList.join(QStringLiteral(" | ")).toStdString() << '}';
}
inline void PrintTo(const QDateTime& AValue, std::ostream* AStream) {
  *AStream << AValue.toString(Qt::ISODateWithMs).toStdString();
}

// Registers the user modules with the program-wide engine (once; later calls add nothing).
inline void RegisterUserTestModules() {
  RegisterTestMigrationModules();
}

// A SQLite file of its own folder with foreign keys on; the modules are applied on request.
struct TUserTestDatabase {
  explicit TUserTestDatabase(const QString& AName = QStringLiteral("uzytkownicy.db")) : Path(Folder.File(AName)) {
    RegisterUserTestModules();
    Open(Connection);
  }
  void Open(TDbConnection& AConnection) const {
    OpenTestDatabase(AConnection, Path, true);
  }
  void Migrate(const QString& AModule) {
    QString Error;
    ASSERT_TRUE(TDbMigrator::Global().MigrateModule(Connection, AModule, Error)) << Error.toStdString();
  }
  QString Text(const QString& ASql) {
    TDbQuery Query(Connection, ASql);
    Query.Open();
    return Query.Eof() ? QStringLiteral("(no row)") : Query.FieldText(0);
  }
  int64_t Number(const QString& ASql) { return Text(ASql).toLongLong(); }
  QStringList Column(const QString& ASql) {
    QStringList Result;
    TDbQuery Query(Connection, ASql);
    for (Query.Open(); !Query.Eof(); Query.Next())
      Result.append(Query.FieldText(0));
    return Result;
  }

  TTestFolder Folder;
  QString Path;
  TDbConnection Connection;
};

// The log goes to a file of a temporary folder while the object lives.
struct TUserTestLog {
  TUserTestLog() {
    TLogOptions Options;
    Options.FilePath = Folder.File(QStringLiteral("varenta.log"));
    Options.Pause = [](int) {};
    SetLogOptions(Options);
  }
  ~TUserTestLog() { SetLogOptions(TLogOptions()); }
  QString Text() const { return QString::fromUtf8(TTestFolder::Read(LogOptions().FilePath)); }

  TTestFolder Folder;
};

// PBKDF2 at the lowest count the program allows, for the life of the object.
struct TFastPasswordHashes {
  TFastPasswordHashes() { SetPasswordHashIterations(PasswordHashMinIterations); }
  ~TFastPasswordHashes() { SetPasswordHashIterations(PasswordHashDefaultIterations); }
};
