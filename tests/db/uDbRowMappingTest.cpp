/*
 * Tests TDbRowMapping, a column table for a record type that produces SELECT lists and INSERT and
 * UPDATE texts, binds a record's fields to query parameters, and, through TDbRowReader, turns
 * result rows back into records. One static mapping of TTestRow onto table wiersz covers each kind
 * of column: a key, plain fields, fields reached through a nested member, an id field, an enum
 * with conversion functions, a parameter-only column, a computed expression and a custom read
 * routine. The fixture creates the table in a test SQLite database for every test. It inserts with
 * InsertSql, Bind and SetParam in that order, reads all rows back ordered by id, and inspects
 * stored values through SQLite's typeof.
 */
#include "db/uDbRowMapping.h"
#include "uSchemaTestSupport.h"

#include <gtest/gtest.h>

namespace {

enum TTestColour { tcRed, tcGreen, tcBlue };

// Any stored value other than 7 or 9 reads as red, so the 1 that red is written as comes back as
// red.
TTestColour ColourOf(int AValue) { return AValue == 7 ? tcGreen : AValue == 9 ? tcBlue : tcRed; }
int ColourValue(TTestColour AColour) { return AColour == tcGreen ? 7 : AColour == tcBlue ? 9 : 1; }

// A nested member whose two fields map to separate columns through member-pointer chains; the
// defaulted equality lets whole records be compared.
struct TTestParty {
  int32_t Id = 0;
  QString Name;

  bool operator==(const TTestParty&) const = default;
};

// One field per column kind of the mapping; the defaulted equality compares every field, so
// read-back tests also check Doubled and Upper.
struct TTestRow {
  int64_t Id = 0;
  int32_t Count = 0;
  TTestParty Party;
  QString Name;
  QDate Day;
  QDateTime Stamp;
  Currency Amount;
  bool Flag = false;
  TTestColour Colour = tcRed;
  Currency Doubled; // computed, never written
  QString Upper;    // read by its own routine

  bool operator==(const TTestRow&) const = default;
};

using M = TDbRowMapping<TTestRow>;

// A function-local static, so the mapping is built once and shared by the fixture and all tests.
// The order of entries fixes the column order of every generated text. The key is left out of
// INSERT and used in the UPDATE WHERE clause. The parameter-only column is written but never
// selected. The computed and custom entries are only selected, each as "expression AS name".
const M& Mapping() {
  static const M Map(QStringLiteral("wiersz"), {
      M::Key<&TTestRow::Id>("id"),
      M::Field<&TTestRow::Count>("ile"),
      M::Id<&TTestRow::Party, &TTestParty::Id>("id_strona"),
      M::Field<&TTestRow::Party, &TTestParty::Name>("strona_nazwa"),
      M::Field<&TTestRow::Name>("nazwa"),
      M::Field<&TTestRow::Day>("dzien"),
      M::Field<&TTestRow::Stamp>("czas"),
      M::Field<&TTestRow::Amount>("kwota"),
      M::Field<&TTestRow::Flag>("znacznik"),
      M::Enum<&ColourOf, &ColourValue, &TTestRow::Colour>("kolor"),
      M::Param("id_wlasciciel"),
      M::Computed<&TTestRow::Doubled>("podwojona", "(w.kwota * 2 + 0.0)"),
      M::Custom("nazwa_duza", dcuSelect, [](TTestRow& R, const TDbQuery& Q, int I) { R.Upper = Q.FieldText(I).toUpper(); },
                nullptr, "w.nazwa"),
  });
  return Map;
}

struct TRowMappingTest : ::testing::Test {
  // The table is rebuilt for every test; id_wlasciciel has no field in the record and is filled
  // only through the parameter.
  void SetUp() override {
    Db.Connection.ExecSQL(QStringLiteral(
        "CREATE TABLE wiersz (id INTEGER PRIMARY KEY AUTOINCREMENT, id_wlasciciel INTEGER, ile INTEGER, "
        "id_strona INTEGER, strona_nazwa VARCHAR(40), nazwa VARCHAR(40), dzien DATETIME, czas DATETIME, "
        "kwota DECIMAL(18,4) NOT NULL, znacznik INTEGER NOT NULL, kolor INTEGER NOT NULL)"));
  }

  // The INSERT text depends on the connection's provider, so it is built per connection. Bind
  // fills the record's fields, and the parameter-only column is then set separately; with the
  // default this is owner 5. NewId returns the new key.
  int64_t Insert(const TTestRow& ARow, int64_t AOwner = 5) {
    TDbQuery Query(Db.Connection, Mapping().InsertSql(Db.Connection));
    Mapping().Bind(Query, ARow);
    Query.SetParam(QStringLiteral("id_wlasciciel"), AOwner);
    return Query.NewId();
  }

  QList<TTestRow> ReadAll() {
    // The alias w is required because the computed and custom expressions already refer to w.kwota
    // and w.nazwa; ORDER BY id makes the first inserted row come first.
    TDbQuery Query(Db.Connection, QStringLiteral("SELECT ") + Mapping().SelectList(u"w") +
                                      QStringLiteral(" FROM wiersz w ORDER BY w.id"));
    QList<TTestRow> Rows;
    Query.Open();
    // The reader is built after Open, so it can find column positions in the open result once and
    // reuse them for every row.
    const TDbRowReader<TTestRow> Reader(Mapping(), Query);
    for (; !Query.Eof(); Query.Next()) Rows.append(Reader.Read());
    return Rows;
  }

  // The stored value of a column as SQLite's type name and text.
  QString Stored(int64_t AId, const char* AColumn) {
    // COALESCE turns NULL into an empty text, so a NULL column reads as "null:" and any other
    // value as "type:value".
    TDbQuery Query(Db.Connection, QStringLiteral("SELECT typeof(%1) || ':' || COALESCE(%1, '') FROM wiersz WHERE id = :id")
                                      .arg(QLatin1String(AColumn)));
    Query.SetParam(QStringLiteral("id"), AId);
    Query.Open();
    return Query.FieldText(0);
  }

  TSqliteTestDatabase Db;
};

// Id stays 0 so that the insert assigns it. The values cover non-ASCII text, milliseconds, a
// negative amount and a colour other than the default. Raw -123456789 is stored as -12345.6789, so
// Currency keeps four decimal places.
TTestRow FullRow() {
  TTestRow R;
  R.Count = 12;
  R.Party = {34, QStringLiteral("Hurtownia „Żuraw”")};
  R.Name = QStringLiteral("Łódź");
  R.Day = QDate(2026, 2, 28);
  R.Stamp = QDateTime(QDate(2026, 3, 1), QTime(13, 14, 15, 678));
  R.Amount = Currency::FromRaw(-123456789);
  R.Flag = true;
  R.Colour = tcBlue;
  return R;
}

} // namespace

TEST_F(TRowMappingTest, StatementTextsComeFromTheColumnTable) {
  // Without an alias, plain columns stay bare; the computed and custom expressions are copied
  // exactly as given.
  EXPECT_EQ(Mapping().SelectList(),
            QStringLiteral("id, ile, id_strona, strona_nazwa, nazwa, dzien, czas, kwota, znacznik, kolor, "
                           "(w.kwota * 2 + 0.0) AS podwojona, w.nazwa AS nazwa_duza"));
  EXPECT_EQ(Mapping().SelectList(u"w"),
            QStringLiteral("w.id, w.ile, w.id_strona, w.strona_nazwa, w.nazwa, w.dzien, w.czas, w.kwota, w.znacznik, "
                           "w.kolor, (w.kwota * 2 + 0.0) AS podwojona, w.nazwa AS nazwa_duza"));
  // An extra (column, value) pair is appended after the mapped columns, and its value text is used
  // as given rather than as ":utworzyl".
  EXPECT_EQ(Mapping().InsertSql({{QStringLiteral("utworzyl"), QStringLiteral(":uzytkownik")}}),
            QStringLiteral("INSERT INTO wiersz (ile, id_strona, strona_nazwa, nazwa, dzien, czas, kwota, znacznik, kolor, "
                           "id_wlasciciel, utworzyl) VALUES (:ile, :id_strona, :strona_nazwa, :nazwa, :dzien, :czas, "
                           ":kwota, :znacznik, :kolor, :id_wlasciciel, :uzytkownik)"));
  EXPECT_EQ(Mapping().UpdateSql(),
            QStringLiteral("UPDATE wiersz SET ile = :ile, id_strona = :id_strona, strona_nazwa = :strona_nazwa, "
                           "nazwa = :nazwa, dzien = :dzien, czas = :czas, kwota = :kwota, znacznik = :znacznik, "
                           "kolor = :kolor, id_wlasciciel = :id_wlasciciel WHERE id = :id"));
  // Extra SET items follow the mapped columns, and the given condition replaces the default "id =
  // :id".
  EXPECT_TRUE(Mapping().UpdateSql({QStringLiteral("wersja = wersja + 1")}, QStringLiteral("id = :id AND wersja = :wersja"))
                  .endsWith(QStringLiteral("id_wlasciciel = :id_wlasciciel, wersja = wersja + 1 WHERE id = :id AND wersja = :wersja")));

  // A connection with a different provider name gets an OUTPUT clause naming the key column,
  // placed between the column list and VALUES.
  TDbConnection SqlServer;
  SqlServer.SetProviderName(QStringLiteral("SQL Server"));
  EXPECT_TRUE(Mapping().InsertSql(SqlServer).contains(QStringLiteral("id_wlasciciel) OUTPUT INSERTED.id VALUES (")));

  // A table without a key column has no UPDATE of its own.
  const M NoKey(QStringLiteral("t"), {M::Field<&TTestRow::Name>("nazwa")});
  EXPECT_THROW(NoKey.UpdateSql(), EDatabaseError);
}

// What each kind stores for a full value and for an empty one, and that reading gives the record back.
TEST_F(TRowMappingTest, KindsStoreTheirNullRulesAndReadBack) {
  const TTestRow Full = FullRow();
  const TTestRow Empty; // zero id, empty text, invalid dates, zero amount, flag off
  const int64_t FullId = Insert(Full);
  const int64_t EmptyId = Insert(Empty);

  // The null rules as expected here: an id field of 0, empty text and invalid dates are stored as
  // NULL. Count, flag and amount are stored as 0. The enum is stored as red's value 1. The owner
  // is 5 in both rows because Insert's default is used. Dates are stored as text with
  // milliseconds, a nonzero amount as real, and a zero amount as integer.
  struct TCase {
    const char* Column;
    const char* Full;
    const char* Empty;
  } Cases[] = {
      {"ile", "integer:12", "integer:0"},
      {"id_strona", "integer:34", "null:"},
      {"nazwa", "text:Łódź", "null:"},
      {"dzien", "text:2026-02-28 00:00:00.000", "null:"},
      {"czas", "text:2026-03-01 13:14:15.678", "null:"},
      {"kwota", "real:-12345.6789", "integer:0"},
      {"znacznik", "integer:1", "integer:0"},
      {"kolor", "integer:9", "integer:1"},
      {"id_wlasciciel", "integer:5", "integer:5"},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(Stored(FullId, Case.Column), QString::fromUtf8(Case.Full)) << Case.Column;
    EXPECT_EQ(Stored(EmptyId, Case.Column), QString::fromUtf8(Case.Empty)) << Case.Column;
  }

  // Rows come back in insert order. The computed column doubles the raw amount: -123456789 times 2
  // gives -246913578. The custom routine upper-cases the name.
  const QList<TTestRow> Rows = ReadAll();
  ASSERT_EQ(Rows.size(), 2);
  TTestRow Expected = Full;
  Expected.Id = FullId;
  Expected.Doubled = Currency::FromRaw(-246913578);
  Expected.Upper = QStringLiteral("ŁÓDŹ");
  EXPECT_EQ(Rows[0], Expected);
  // NULLs read back as the record's defaults, so the empty row round-trips with only its new id
  // added, and Doubled and Upper stay empty.
  TTestRow ExpectedEmpty = Empty;
  ExpectedEmpty.Id = EmptyId;
  EXPECT_EQ(Rows[1], ExpectedEmpty);
}

TEST_F(TRowMappingTest, UpdateWritesEveryMappedFieldOfTheKeyedRowOnly) {
  const int64_t First = Insert(FullRow());
  const int64_t Second = Insert(FullRow());
  // Party, dates and flag keep their defaults, so the update must write NULL or 0 over the full
  // values of the first row; every mapped field is written, not only the changed ones.
  TTestRow Changed;
  Changed.Id = First;
  Changed.Count = -3;
  Changed.Name = QStringLiteral("inna");
  Changed.Amount = Currency::FromRaw(1);
  Changed.Colour = tcGreen;
  TDbQuery Update(Db.Connection, Mapping().UpdateSql());
  Mapping().Bind(Update, Changed);
  Update.SetParam(QStringLiteral("id_wlasciciel"), 6);
  // Exactly one row is affected, because the WHERE clause matches only the key of the first row.
  EXPECT_EQ(Update.ExecSQL(), 1);

  const QList<TTestRow> Rows = ReadAll();
  ASSERT_EQ(Rows.size(), 2);
  TTestRow Expected = Changed;
  // Raw amount 1 doubled gives 2.
  Expected.Doubled = Currency::FromRaw(2);
  Expected.Upper = QStringLiteral("INNA");
  EXPECT_EQ(Rows[0], Expected);
  EXPECT_EQ(Rows[1].Id, Second);
  EXPECT_EQ(Rows[1].Name, QStringLiteral("Łódź"));
  // The owner has no field in the record, so the stored column is checked directly.
  EXPECT_EQ(Stored(First, "id_wlasciciel"), QStringLiteral("integer:6"));
}

// The reader finds its columns by name, wherever the select list puts them, once per query.
TEST_F(TRowMappingTest, ReaderFindsColumnsByNameAndRefusesAMissingOne) {
  const int64_t Id = Insert(FullRow());
  // The columns come in reverse order, plus one that is not mapped, and have no alias prefix. The
  // computed column is written without "+ 0.0" and still yields the same Doubled.
  TDbQuery Query(Db.Connection, QStringLiteral(
      "SELECT 'x' AS obce, kolor, znacznik, kwota, czas, dzien, nazwa, strona_nazwa, id_strona, ile, id, "
      "kwota * 2 AS podwojona, nazwa AS nazwa_duza FROM wiersz"));
  Query.Open();
  TTestRow Expected = FullRow();
  Expected.Id = Id;
  Expected.Doubled = Currency::FromRaw(-246913578);
  Expected.Upper = QStringLiteral("ŁÓDŹ");
  EXPECT_EQ(TDbRowReader<TTestRow>(Mapping(), Query).Read(), Expected);

  TDbQuery Short(Db.Connection, QStringLiteral("SELECT id, ile FROM wiersz"));
  Short.Open();
  // The reader's constructor throws, not Read. Its message names id_strona, the first mapped
  // column that this SELECT lacks.
  try {
    TDbRowReader<TTestRow> Reader(Mapping(), Short);
    FAIL() << "a missing column was not reported";
  } catch (const EDatabaseError& E) {
    EXPECT_NE(QString::fromUtf8(E.what()).indexOf(QStringLiteral("id_strona")), -1) << E.what();
  }
}
