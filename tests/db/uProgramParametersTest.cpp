/*
 * Tests the program parameter store on a SQLite table created from ProgramParametersTableSql.
 * Values are kept as text, one row per name, and read back as string, integer or Boolean with the
 * caller's default for missing or unparsable values. StoreRaw inserts text or NULL directly so
 * reads can be checked on values the typed setters never write. Name and value length checks raise
 * EProgramParameterError before any statement runs, and writes join whatever transaction the
 * caller has open.
 */
#include "db/uProgramParameters.h"
#include "uDbFilesTestSupport.h"
#include "uSchemaTestSupport.h"

#include <gtest/gtest.h>

namespace {

class ProgramParametersTest : public ::testing::Test {
protected:
  void SetUp() override { Db.Connection.ExecSQL(ProgramParametersTableSql(Db.Connection)); }

  // Bypasses the setters to put any text, or SQL NULL for an empty QVariant, into a row.
  void StoreRaw(const QString& AName, const QVariant& AValue) {
    TDbQuery Query(Db.Connection, QStringLiteral("INSERT INTO parametr_programu (nazwa, wartosc) VALUES (:nazwa, :wartosc)"));
    Query.SetTextParam(QStringLiteral("nazwa"), AName);
    Query.SetValueParam(QStringLiteral("wartosc"), AValue);
    Query.ExecSQL();
  }

  TTestLog Log;
  TSqliteTestDatabase Db;
  // Declared after Db so it is built on an already open connection; member order matters here.
  TProgramParameters Parameters{&Db.Connection};
};

TEST_F(ProgramParametersTest, TypedReadsOfStoredTexts) {
  struct TCase {
    const char* Stored; // nullptr: SQL NULL
    const char* String;
    int Integer;
    bool Boolean;
  };
  // Defaults are -7 and true, so any fallback is visible: integer reads trim spaces and take the
  // full 32-bit range but fall back on other text, overflow or empty; only 0 gives false here;
  // NULL reads as an empty string. The minimum is written -2147483647 - 1 because 2147483648 does
  // not fit in an int literal.
  const TCase Cases[] = {
      {" 1 ", " 1 ", 1, true},      {"0", "0", 0, false},       {"true", "true", -7, true},
      {" 42 ", " 42 ", 42, true},   {"12a", "12a", -7, true},   {"-2147483648", "-2147483648", -2147483647 - 1, true},
      {"2147483648", "2147483648", -7, true}, {"", "", -7, true}, {nullptr, "", -7, true},
  };
  int Number = 0;
  for (const TCase& Case : Cases) {
    // Names p1, p2 and so on keep each case on its own row.
    const QString Name = QStringLiteral("p") + QString::number(++Number);
    StoreRaw(Name, Case.Stored ? QVariant(QString::fromUtf8(Case.Stored)) : QVariant());
    SCOPED_TRACE(Case.Stored ? Case.Stored : "NULL");
    EXPECT_TRUE(Parameters.Exists(Name));
    EXPECT_EQ(Parameters.GetString(Name, QStringLiteral("domyślny")), QString::fromUtf8(Case.String));
    EXPECT_EQ(Parameters.GetInteger(Name, -7), Case.Integer);
    EXPECT_EQ(Parameters.GetBoolean(Name, true), Case.Boolean);
  }
  // With default false the text true reads false, so that text only ever yields the default.
  EXPECT_FALSE(Parameters.GetBoolean(QStringLiteral("p3"), false)); // "true" is not a Boolean here
  // A missing name yields the caller's default for each typed read.
  EXPECT_FALSE(Parameters.Exists(QStringLiteral("brak")));
  EXPECT_EQ(Parameters.GetString(QStringLiteral("brak"), QStringLiteral("domyślny")), QStringLiteral("domyślny"));
  EXPECT_EQ(Parameters.GetInteger(QStringLiteral("brak"), 5), 5);
  EXPECT_TRUE(Parameters.GetBoolean(QStringLiteral("brak"), true));
}

TEST_F(ProgramParametersTest, WritesStoreTextOneRowAndTheTimeOfTheLastWrite) {
  // Booleans are stored as 1 and 0 and integers as decimal text, as the ordered listing below
  // shows.
  Parameters.SetBoolean(QStringLiteral("tak"), true);
  Parameters.SetBoolean(QStringLiteral("nie"), false);
  Parameters.SetInteger(QStringLiteral("liczba"), -15);
  Parameters.SetString(QStringLiteral("tekst"), QStringLiteral("pierwszy"));
  EXPECT_EQ(Db.Column(QStringLiteral("SELECT nazwa || '=' || wartosc FROM parametr_programu ORDER BY nazwa")),
            (QStringList{QStringLiteral("liczba=-15"), QStringLiteral("nie=0"), QStringLiteral("tak=1"), QStringLiteral("tekst=pierwszy")}));

  // Backdating every row lets the test see that the later update sets data_modyfikacji again.
  Db.Connection.ExecSQL(QStringLiteral("UPDATE parametr_programu SET data_modyfikacji = '2000-01-01 00:00:00.000'"));
  const QDateTime Before = QDateTime::currentDateTime().addSecs(-1);
  Parameters.SetString(QStringLiteral("tekst"), QStringLiteral("drugi"));
  // Setting an existing name updates its row rather than adding one.
  EXPECT_EQ(Db.Count(QStringLiteral("parametr_programu WHERE nazwa = 'tekst'")), 1);
  EXPECT_EQ(Parameters.GetString(QStringLiteral("tekst")), QStringLiteral("drugi"));
  TDbQuery Query(Db.Connection, QStringLiteral("SELECT data_modyfikacji FROM parametr_programu WHERE nazwa = 'tekst'"));
  Query.Open();
  EXPECT_GT(Query.FieldDateTime(0), Before);

  Parameters.Delete(QStringLiteral("tekst"));
  // A second delete of a missing name does not raise.
  Parameters.Delete(QStringLiteral("tekst"));
  EXPECT_FALSE(Parameters.Exists(QStringLiteral("tekst")));

  // No transaction of its own: the caller's rollback takes the write.
  Db.Connection.StartTransaction();
  Parameters.SetString(QStringLiteral("chwilowy"), QStringLiteral("x"));
  Db.Connection.Rollback();
  EXPECT_FALSE(Parameters.Exists(QStringLiteral("chwilowy")));
}

TEST_F(ProgramParametersTest, LengthLimitsAreCheckedBeforeTheDatabase) {
  // A 100-character name and a 4000-character value are the largest accepted.
  const QString Name100(100, u'n');
  Parameters.SetString(Name100, QString(4000, u'w'));
  EXPECT_EQ(Parameters.GetString(Name100).length(), 4000);

  // Counted before the failing calls and compared after, so each check must fail before any
  // statement reaches the database.
  const int64_t Statements = Db.Connection.StatementCount();
  const QString NameTooLong = QStringLiteral("Parametry programu: nazwa parametru dłuższa niż 100 znaków.");
  const QString Blank = QStringLiteral("Parametry programu: podaj nazwę parametru.");
  const QString Name101(101, u'n');
  EXPECT_EQ(MessageOf<EProgramParameterError>([&] { Parameters.GetString(Name101); }), NameTooLong);
  // A leading space counts toward the 100-character limit, while a name of only whitespace, tabs
  // included, is reported as blank.
  EXPECT_EQ(MessageOf<EProgramParameterError>([&] { Parameters.SetBoolean(QStringLiteral(" ") + Name100, true); }), NameTooLong);
  EXPECT_EQ(MessageOf<EProgramParameterError>([&] { Parameters.Exists(QStringLiteral("   ")); }), Blank);
  EXPECT_EQ(MessageOf<EProgramParameterError>([&] { Parameters.Delete(QString()); }), Blank);
  EXPECT_EQ(MessageOf<EProgramParameterError>([&] { Parameters.GetInteger(QStringLiteral("\t"), 0); }), Blank);
  // The value-length message names the parameter.
  EXPECT_EQ(MessageOf<EProgramParameterError>([&] { Parameters.SetString(QStringLiteral("poczta.haslo"), QString(4001, u'w')); }),
            QStringLiteral("Parametr poczta.haslo: wartość dłuższa niż 4000 znaków."));
  EXPECT_EQ(Db.Connection.StatementCount(), Statements);
  // Construction without a connection raises at once.
  EXPECT_EQ(MessageOf<EProgramParameterError>([] { TProgramParameters Missing(nullptr); }), QStringLiteral("Parametry programu: brak połączenia z bazą danych."));
}

TEST_F(ProgramParametersTest, NamesKeepOnlyTheExactPrefix) {
  for (const char* Name : {"mail.b", "mail.a", "MAIL.c", "mailx", "mail_z", "mailyz", "inny"})
    Parameters.SetString(QString::fromUtf8(Name), QStringLiteral("1"));
  // Prefix matching is literal and case-sensitive: MAIL.c and mailx are out, _ is no wildcard so
  // mailyz is not matched by mail_, and names come back sorted even though mail.b was written
  // first.
  EXPECT_EQ(Parameters.Names(QStringLiteral("mail.")), (QStringList{QStringLiteral("mail.a"), QStringLiteral("mail.b")}));
  EXPECT_EQ(Parameters.Names(QStringLiteral("mail_")), QStringList{QStringLiteral("mail_z")});
  EXPECT_EQ(Parameters.Names(QString()).size(), 7);
  // An empty prefix returns all seven names; MAIL.c sorts first, ahead of every lowercase name.
  EXPECT_EQ(Parameters.Names(QString()).first(), QStringLiteral("MAIL.c"));
}

} // namespace
