/*
 * Keeps a local copy, per product, of the question threads in a SQL Server or SQLite database. A
 * single migration step creates the tables and seeds a random database id. The repository then
 * reads and writes threads, entries, per-user read marks and one state row per product. Every
 * query is filtered by FProduct, the trimmed upper-cased code fixed at construction, so several
 * products can share the tables. Apply handles data downloaded from the service: inside one
 * transaction it upserts each thread, replaces its entries, writes the state row and drops expired
 * threads. List, Find, UnreadAnswers and MarkRead restrict non-admin users to threads whose
 * autor_id is their own id.
 */
#include "service/uAppQuestionRepository.h"

#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "platform/uDbConnection.h"

#include <QLocale>

namespace {

// The message for a provider other than the two accepted ones; the provider name goes where %s
// stands.
QString UnsupportedText(const QString& AProvider) {
  return Format(QStringLiteral("Pytania do QEL są obsługiwane w bazach SQL Server i SQLite (wybrano: %s)."), AProvider);
}

// Shared by the schema step and DatabaseId. RunSchemaStep finds this exact text in the statement
// list to bind a fresh id, so the entry in SchemaStatements must stay identical to this constant.
const QString FirstIdStatement = QStringLiteral("INSERT INTO pytanie_baza (id_bazy) VALUES (:id_bazy)");

// The module's only migration step. It refuses unsupported providers before running anything, then
// executes the statements in list order, so pytanie_baza exists before its first id is inserted.
// Only the statement equal to FirstIdStatement gets the id_bazy parameter.
void RunSchemaStep(TDbConnection& AConnection) {
  if (!TAppQuestionRepository::IsSupportedProvider(AConnection.ProviderName()))
    throw EAppQuestionError(UnsupportedText(AConnection.ProviderName()));
  for (const QString& Statement : TAppQuestionRepository::SchemaStatements(AConnection)) {
    TDbQuery Query(AConnection, Statement);
    if (Statement == FirstIdStatement) Query.SetValueParam(QStringLiteral("id_bazy"), NewQuestionDatabaseId());
    Query.ExecSQL();
  }
}

// Opens the query and returns the first column of the first row as an integer, or 0 when there is
// no row. It closes the query again so it can be reopened with new parameters, as Apply does with
// its Exists query for each thread. COUNT queries always return a row; for lookups by product, a
// missing state row reads as 0.
int64_t FirstInteger(TDbQuery& AQuery) {
  AQuery.Open();
  const int64_t Result = AQuery.Eof() ? 0 : AQuery.FieldInteger(0);
  AQuery.Close();
  return Result;
}

// Binds a string parameter by wrapping it in a QVariant; used for every text value, including the
// product code.
void SetText(TDbQuery& AQuery, const QString& AName, const QString& AValue) {
  AQuery.SetValueParam(AName, QVariant(AValue));
}

// The thread columns in the order Select reads them by index, 0 to 11. The correlated subquery
// gives the highest read revision stored for the user bound to :uzytkownik, and 0 when there is
// none, so an unread thread compares against 0. The text ends inside the WHERE clause, so callers
// append further conditions starting with AND.
const QString ThreadColumns = QStringLiteral(
    "SELECT p.id_pytania, p.rewizja, p.temat, p.obszar, p.status, p.autor_id, p.autor_nazwa, p.utworzono, "
    "p.ostatni_wpis, p.ostatni_od, p.usuniecie, COALESCE((SELECT MAX(r.rewizja) FROM pytanie_przeczytane r WHERE "
    "r.produkt = p.produkt AND r.id_pytania = p.id_pytania AND r.id_uzytkownik = :uzytkownik), 0) AS przeczytana FROM "
    "pytanie p WHERE p.produkt = :produkt");

} // namespace

// Whole names compared without regard to case: "sqlite" is accepted, "SQLite3" is not.
bool TAppQuestionRepository::IsSupportedProvider(const QString& AProviderName) {
  return AProviderName.compare(QStringLiteral("SQL Server"), Qt::CaseInsensitive) == 0 ||
         AProviderName.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0;
}

// Builds the DDL in the connection's dialect; column types come from helper functions, so one list
// serves both providers. Order matters: pytanie_baza is created before FirstIdStatement inserts
// into it. The CHECK constraints list the database codes that QuestionStatusDbCode and
// QuestionSenderDbCode produce, so a new status or sender needs both the mapping and these lists
// changed. Entry ids are unique per product, not per thread, and pytanie_przeczytane allows one
// row per product, thread and user.
QStringList TAppQuestionRepository::SchemaStatements(const TDbConnection& C) {
  const QString DateTime = SqlDateTimeType(C);
  const auto String = [&C](int ALength) { return SqlStringType(C, ALength); };
  return {
      QStringLiteral("CREATE TABLE pytanie_baza (id_bazy ") + String(36) + QStringLiteral(" NOT NULL PRIMARY KEY)"),
      FirstIdStatement,
      QStringLiteral("CREATE TABLE pytanie (id ") + SqlIdentityKey(C, false) + QStringLiteral(", produkt ") + String(50) +
          QStringLiteral(" NOT NULL, id_pytania INTEGER NOT NULL, rewizja BIGINT NOT NULL, temat ") +
          String(QuestionSubjectLength) + QStringLiteral(" NOT NULL, obszar ") + String(QuestionAreaLength) +
          QStringLiteral(" NOT NULL, status ") + String(20) + QStringLiteral(" NOT NULL, autor_id INTEGER NULL, autor_nazwa ") +
          String(QuestionAuthorLength) + QStringLiteral(" NULL, utworzono ") + DateTime +
          QStringLiteral(" NOT NULL, ostatni_wpis ") + DateTime + QStringLiteral(" NOT NULL, ostatni_od ") + String(10) +
          QStringLiteral(" NOT NULL, usuniecie ") + DateTime + QStringLiteral(" NULL, pobrano ") + DateTime +
          QStringLiteral(" NOT NULL, CONSTRAINT uq_pytanie_produkt UNIQUE (produkt, id_pytania), "
                         "CONSTRAINT ck_pytanie_status CHECK (status IN ('nowe', 'w_toku', 'odpowiedziano', "
                         "'zamkniete')), CONSTRAINT ck_pytanie_ostatni_od CHECK (ostatni_od IN ('klient', 'qel')))"),
      QStringLiteral("CREATE INDEX ix_pytanie_utworzono ON pytanie (produkt, utworzono)"),
      QStringLiteral("CREATE TABLE pytanie_wpis (id ") + SqlIdentityKey(C, false) + QStringLiteral(", produkt ") +
          String(50) + QStringLiteral(" NOT NULL, id_pytania INTEGER NOT NULL, id_wpisu INTEGER NOT NULL, od ") +
          String(10) + QStringLiteral(" NOT NULL, autor ") + String(QuestionAuthorLength) + QStringLiteral(" NULL, tresc ") +
          SqlTextType(C) + QStringLiteral(" NOT NULL, utworzono ") + DateTime +
          QStringLiteral(" NOT NULL, CONSTRAINT uq_pytanie_wpis_produkt UNIQUE (produkt, id_wpisu), "
                         "CONSTRAINT ck_pytanie_wpis_od CHECK (od IN ('klient', 'qel')))"),
      QStringLiteral("CREATE INDEX ix_pytanie_wpis_pytanie ON pytanie_wpis (produkt, id_pytania)"),
      QStringLiteral("CREATE TABLE pytanie_przeczytane (id ") + SqlIdentityKey(C, false) + QStringLiteral(", produkt ") +
          String(50) +
          QStringLiteral(" NOT NULL, id_pytania INTEGER NOT NULL, id_uzytkownik INTEGER NOT NULL, rewizja BIGINT NOT "
                         "NULL, CONSTRAINT uq_pytanie_przeczytane UNIQUE (produkt, id_pytania, id_uzytkownik))"),
      QStringLiteral("CREATE TABLE pytanie_stan (produkt ") + String(50) +
          QStringLiteral(" NOT NULL PRIMARY KEY, rewizja BIGINT NOT NULL, sprawdzono ") + DateTime +
          QStringLiteral(" NULL, limit_max INTEGER NULL, limit_uzyte INTEGER NULL, limit_nastepne ") + DateTime +
          QStringLiteral(" NULL, usuwanie_dni INTEGER NULL)"),
      QStringLiteral("CREATE TABLE pytanie_informacja (id_uzytkownik INTEGER NOT NULL PRIMARY KEY, pokazano ") + DateTime +
          QStringLiteral(" NOT NULL)"),
  };
}

// Adds step 1 of the module to the global migrator once; the HasModule check means repeated calls,
// such as one from each CreateSchema, add nothing.
void TAppQuestionRepository::RegisterMigrations() {
  TDbMigrator& Migrator = TDbMigrator::Global();
  if (Migrator.HasModule(QLatin1String(ModuleName))) return;
  Migrator.AddProc(QLatin1String(ModuleName), 1, QStringLiteral("Pytania do QEL (wątki, wpisy, identyfikator bazy)"),
                   RunSchemaStep);
}

// The product code is trimmed and upper-cased with the system locale, so " qel " and "QEL" address
// the same rows. The checks run in order: missing connection, unsupported provider, then empty
// code. An empty code on an unsupported provider therefore reports the provider.
TAppQuestionRepository::TAppQuestionRepository(TDbConnection* AConnection, const QString& AProduct)
    : FConnection(AConnection), FProduct(QLocale::system().toUpper(AProduct.trimmed())) {
  if (!FConnection) throw EArgumentNilException(QStringLiteral("Pytania do QEL wymagają połączenia z bazą danych."));
  if (!IsSupportedProvider(FConnection->ProviderName()))
    throw EAppQuestionError(UnsupportedText(FConnection->ProviderName()));
  if (FProduct.isEmpty()) throw EArgumentException(QStringLiteral("Pytania do QEL wymagają kodu programu."));
}

// Registers the module if needed, then lets the migrator bring it up to date on this connection. A
// failed migration surfaces as EAppQuestionError carrying the migrator's message.
void TAppQuestionRepository::CreateSchema() {
  RegisterMigrations();
  QString Error;
  if (!TDbMigrator::Global().MigrateModule(*FConnection, QLatin1String(ModuleName), Error)) throw EAppQuestionError(Error);
}

// Reads the id once per repository object and caches it in FDatabaseId. MIN picks one row if
// several exist, and the value is trimmed and lower-cased before IsQuestionDatabaseId checks it.
// When no valid id is found, every row of pytanie_baza is deleted and a fresh GUID inserted, so
// the table ends with exactly that one id.
QString TAppQuestionRepository::DatabaseId() {
  if (!FDatabaseId.isEmpty()) return FDatabaseId;
  TDbQuery Query(*FConnection, QStringLiteral("SELECT MIN(id_bazy) FROM pytanie_baza"));
  Query.Open();
  QString Id = Query.Eof() || Query.FieldIsNull(0) ? QString() : QLocale::system().toLower(Query.FieldText(0).trimmed());
  Query.Close();
  if (!IsQuestionDatabaseId(Id)) {
    Id = NewQuestionDatabaseId();
    FConnection->ExecSQL(QStringLiteral("DELETE FROM pytanie_baza"));
    TDbQuery Insert(*FConnection, FirstIdStatement);
    SetText(Insert, QStringLiteral("id_bazy"), Id);
    Insert.ExecSQL();
  }
  FDatabaseId = Id;
  return FDatabaseId;
}

// The revision of the last applied download for this product; 0 when no state row exists yet.
int64_t TAppQuestionRepository::Revision() {
  TDbQuery Query(*FConnection, QStringLiteral("SELECT rewizja FROM pytanie_stan WHERE produkt = :produkt"));
  SetText(Query, QStringLiteral("produkt"), FProduct);
  return FirstInteger(Query);
}

// The time of the last recorded check, which WriteState writes when AChecked is true; invalid when
// the product has no state row.
QDateTime TAppQuestionRepository::LastCheck() {
  TDbQuery Query(*FConnection, QStringLiteral("SELECT sprawdzono FROM pytanie_stan WHERE produkt = :produkt"));
  SetText(Query, QStringLiteral("produkt"), FProduct);
  Query.Open();
  const QDateTime Result = Query.Eof() ? QDateTime() : Query.FieldDateTime(0);
  Query.Close();
  return Result;
}

// A null limit_max means no limit was ever saved. The result then keeps its defaults with Max 0,
// so Known() is false. When a limit is stored, Days is always set to 7 here, because the table
// keeps no period column.
TAppQuestionLimit TAppQuestionRepository::Limit() {
  TDbQuery Query(*FConnection, QStringLiteral("SELECT limit_max, limit_uzyte, limit_nastepne FROM pytanie_stan WHERE "
                                              "produkt = :produkt"));
  SetText(Query, QStringLiteral("produkt"), FProduct);
  TAppQuestionLimit Result;
  Query.Open();
  if (!Query.Eof() && !Query.FieldIsNull(0)) {
    Result.Max = static_cast<int32_t>(Query.FieldInteger(0));
    Result.Days = 7;
    Result.Used = static_cast<int32_t>(Query.FieldInteger(1));
    Result.NextAt = Query.FieldDateTime(2);
  }
  Query.Close();
  return Result;
}

// Falls back to DefaultRetentionDays (90) both when the product has no state row and when
// usuwanie_dni is null.
int TAppQuestionRepository::RetentionDays() {
  TDbQuery Query(*FConnection, QStringLiteral("SELECT usuwanie_dni FROM pytanie_stan WHERE produkt = :produkt"));
  SetText(Query, QStringLiteral("produkt"), FProduct);
  Query.Open();
  const int Result =
      Query.Eof() || Query.FieldIsNull(0) ? DefaultRetentionDays : static_cast<int>(Query.FieldInteger(0));
  Query.Close();
  return Result;
}

// Ensures one pytanie_stan row per product. When none exists, it inserts one with only the product
// and revision, so the UPDATE that follows always has a row to change. The UPDATE sets rewizja
// every time and adds other columns only when asked: sprawdzono to now when AChecked, the three
// limit columns when the limit is Known, and usuwanie_dni when ARetentionDays is 0 or more.
// Columns left out keep their stored values.
void TAppQuestionRepository::WriteState(int64_t ARevision, bool AChecked, const TAppQuestionLimit& ALimit,
                                        int ARetentionDays) {
  TDbQuery Count(*FConnection, QStringLiteral("SELECT COUNT(*) FROM pytanie_stan WHERE produkt = :produkt"));
  SetText(Count, QStringLiteral("produkt"), FProduct);
  if (FirstInteger(Count) == 0) {
    TDbQuery Insert(*FConnection,
                    QStringLiteral("INSERT INTO pytanie_stan (produkt, rewizja) VALUES (:produkt, :rewizja)"));
    SetText(Insert, QStringLiteral("produkt"), FProduct);
    Insert.SetParam(QStringLiteral("rewizja"), ARevision);
    Insert.ExecSQL();
  }
  QString Sql = QStringLiteral("UPDATE pytanie_stan SET rewizja = :rewizja");
  if (AChecked) Sql += QStringLiteral(", sprawdzono = :sprawdzono");
  if (ALimit.Known())
    Sql += QStringLiteral(", limit_max = :limit_max, limit_uzyte = :limit_uzyte, limit_nastepne = :limit_nastepne");
  if (ARetentionDays >= 0) Sql += QStringLiteral(", usuwanie_dni = :usuwanie_dni");
  Sql += QStringLiteral(" WHERE produkt = :produkt");
  TDbQuery Update(*FConnection, Sql);
  Update.SetParam(QStringLiteral("rewizja"), ARevision);
  Update.SetDateTimeParam(QStringLiteral("sprawdzono"), QDateTime::currentDateTime());
  Update.SetParam(QStringLiteral("limit_max"), ALimit.Max);
  Update.SetParam(QStringLiteral("limit_uzyte"), ALimit.Used);
  Update.SetDateTimeParam(QStringLiteral("limit_nastepne"), ALimit.NextAt);
  Update.SetParam(QStringLiteral("usuwanie_dni"), ARetentionDays);
  SetText(Update, QStringLiteral("produkt"), FProduct);
  Update.ExecSQL();
}

// Records a check without new data. The current revision is written back unchanged, and an unknown
// limit with -1 leaves the limit and retention columns as they are. Only sprawdzono moves to now.
void TAppQuestionRepository::MarkChecked() { WriteState(Revision(), true, TAppQuestionLimit(), -1); }

// An unknown limit (Max 0 or less) is ignored, so a response without a limit never clears the
// stored one; the check time is not touched.
void TAppQuestionRepository::SaveLimit(const TAppQuestionLimit& ALimit) {
  if (ALimit.Known()) WriteState(Revision(), false, ALimit, -1);
}

// Deletes a thread's entries and read marks before the thread row itself, for this product only;
// an id with no rows deletes nothing.
void TAppQuestionRepository::RemoveThread(int32_t AId) {
  for (const char* Table : {"pytanie_wpis", "pytanie_przeczytane", "pytanie"}) {
    TDbQuery Delete(*FConnection, QStringLiteral("DELETE FROM ") + QLatin1String(Table) +
                                      QStringLiteral(" WHERE produkt = :produkt AND id_pytania = :id_pytania"));
    SetText(Delete, QStringLiteral("produkt"), FProduct);
    Delete.SetParam(QStringLiteral("id_pytania"), AId);
    Delete.ExecSQL();
  }
}

// Applies one download from the service inside a single transaction. For each thread it checks
// whether the row exists. A Deleted thread is removed; any other is updated or inserted and all
// its entries replaced. Afterwards it stores ARevision, the limit and the retention with the check
// time, then removes threads past their removal time. An id below 1 or an empty subject throws and
// stops the batch. Example: a stored thread marked Deleted, a new thread and a changed stored one
// give Removed 1, Added 1, Updated 1, plus any expired removals.
TAppQuestionApplyResult TAppQuestionRepository::Apply(const TAppQuestionThreads& AThreads, int64_t ARevision,
                                                      const TAppQuestionLimit& ALimit, int ARetentionDays) {
  TAppQuestionApplyResult Result;
  DbInTransaction(*FConnection, [&] {
    // Prepared once and reused: its parameters are rebound for each thread, and FirstInteger
    // closes it after each count.
    TDbQuery Exists(*FConnection,
                    QStringLiteral("SELECT COUNT(*) FROM pytanie WHERE produkt = :produkt AND id_pytania = :id_pytania"));
    for (const TAppQuestionThread& Thread : AThreads) {
      if (Thread.Id < 1) throw EAppQuestionError(QStringLiteral("Nieprawidłowy numer pytania z serwera."));
      SetText(Exists, QStringLiteral("produkt"), FProduct);
      Exists.SetParam(QStringLiteral("id_pytania"), Thread.Id);
      const bool Stored = FirstInteger(Exists) > 0;
      // A deleted thread that was never stored is skipped without counting; it is not an error.
      if (Thread.Deleted) {
        if (Stored) {
          RemoveThread(Thread.Id);
          ++Result.Removed;
        }
        continue;
      }
      // The subject is checked after trimming, so a subject of blanks only is rejected as missing.
      if (Thread.Subject.trimmed().isEmpty())
        throw EAppQuestionError(Format(QStringLiteral("Pytanie %d z serwera nie ma tematu."), Thread.Id));
      // The UPDATE and the INSERT use the same named parameters, so the one block of bindings
      // below serves both.
      TDbQuery Write(
          *FConnection,
          Stored ? QStringLiteral("UPDATE pytanie SET rewizja = :rewizja, temat = :temat, obszar = :obszar, status = "
                                  ":status, autor_id = :autor_id, autor_nazwa = :autor_nazwa, utworzono = :utworzono, "
                                  "ostatni_wpis = :ostatni_wpis, ostatni_od = :ostatni_od, usuniecie = :usuniecie, "
                                  "pobrano = :pobrano WHERE produkt = :produkt AND id_pytania = :id_pytania")
                 : QStringLiteral("INSERT INTO pytanie (produkt, id_pytania, rewizja, temat, obszar, status, autor_id, "
                                  "autor_nazwa, utworzono, ostatni_wpis, ostatni_od, usuniecie, pobrano) VALUES "
                                  "(:produkt, :id_pytania, :rewizja, :temat, :obszar, :status, :autor_id, :autor_nazwa, "
                                  ":utworzono, :ostatni_wpis, :ostatni_od, :usuniecie, :pobrano)"));
      SetText(Write, QStringLiteral("produkt"), FProduct);
      Write.SetParam(QStringLiteral("id_pytania"), Thread.Id);
      Write.SetParam(QStringLiteral("rewizja"), Thread.Revision);
      // Texts are cut to the schema's column lengths so a longer value from the service still
      // fits. The content is not cut, because tresc uses the dialect's text type.
      SetText(Write, QStringLiteral("temat"), CutQuestionText(Thread.Subject, QuestionSubjectLength));
      SetText(Write, QStringLiteral("obszar"), CutQuestionText(Thread.Area, QuestionAreaLength));
      SetText(Write, QStringLiteral("status"), QuestionStatusDbCode(Thread.Status));
      Write.SetIntegerParam(QStringLiteral("autor_id"), Thread.AuthorId);
      SetText(Write, QStringLiteral("autor_nazwa"), CutQuestionText(Thread.AuthorName, QuestionAuthorLength));
      Write.SetDateTimeParam(QStringLiteral("utworzono"), Thread.CreatedAt);
      Write.SetDateTimeParam(QStringLiteral("ostatni_wpis"), Thread.LastEntryAt);
      SetText(Write, QStringLiteral("ostatni_od"), QuestionSenderDbCode(Thread.LastFrom));
      Write.SetDateTimeParam(QStringLiteral("usuniecie"), Thread.DeleteAt);
      // pobrano records when this local copy was written, not when the thread changed on the
      // service.
      Write.SetDateTimeParam(QStringLiteral("pobrano"), QDateTime::currentDateTime());
      Write.ExecSQL();
      // Entries are replaced rather than merged: all stored entries of the thread are deleted and
      // the received list inserted. An entry missing from the download disappears locally, and a
      // thread sent with an empty Entries list ends with no entries.
      TDbQuery Clear(*FConnection,
                     QStringLiteral("DELETE FROM pytanie_wpis WHERE produkt = :produkt AND id_pytania = :id_pytania"));
      SetText(Clear, QStringLiteral("produkt"), FProduct);
      Clear.SetParam(QStringLiteral("id_pytania"), Thread.Id);
      Clear.ExecSQL();
      TDbQuery Entry(*FConnection, QStringLiteral("INSERT INTO pytanie_wpis (produkt, id_pytania, id_wpisu, od, autor, "
                                                  "tresc, utworzono) VALUES (:produkt, :id_pytania, :id_wpisu, :od, "
                                                  ":autor, :tresc, :utworzono)"));
      for (const TAppQuestionEntry& Item : Thread.Entries) {
        SetText(Entry, QStringLiteral("produkt"), FProduct);
        Entry.SetParam(QStringLiteral("id_pytania"), Thread.Id);
        Entry.SetParam(QStringLiteral("id_wpisu"), Item.Id);
        SetText(Entry, QStringLiteral("od"), QuestionSenderDbCode(Item.From));
        SetText(Entry, QStringLiteral("autor"), CutQuestionText(Item.Author, QuestionAuthorLength));
        SetText(Entry, QStringLiteral("tresc"), Item.Content);
        Entry.SetDateTimeParam(QStringLiteral("utworzono"), Item.CreatedAt);
        Entry.ExecSQL();
      }
      // Increments whichever counter the earlier existence check selected.
      ++(Stored ? Result.Updated : Result.Added);
    }
    // Reached only after every thread was applied; an exception in the loop skips it, so the
    // stored revision does not advance when a thread fails.
    WriteState(ARevision, true, ALimit, ARetentionDays);
    // Expired threads removed here are added to Removed; the cut-off is the current time.
    Result.Removed += RemoveExpired(QDateTime::currentDateTime());
  });
  return Result;
}

// Removes every thread of the product whose usuniecie is strictly before ANow; a thread due
// exactly at ANow stays until a later call. The ids are collected and the query closed before any
// delete runs, and the deletes share one transaction. Returns the number of threads removed, or 0
// without opening a transaction when none are due.
int TAppQuestionRepository::RemoveExpired(const QDateTime& ANow) {
  TDbQuery Query(*FConnection, QStringLiteral("SELECT id_pytania FROM pytanie WHERE produkt = :produkt AND usuniecie IS "
                                              "NOT NULL AND usuniecie < :teraz"));
  SetText(Query, QStringLiteral("produkt"), FProduct);
  Query.SetDateTimeParam(QStringLiteral("teraz"), ANow);
  QList<int32_t> Ids;
  for (Query.Open(); !Query.Eof(); Query.Next()) Ids.append(static_cast<int32_t>(Query.FieldInteger(0)));
  Query.Close();
  if (Ids.isEmpty()) return 0;
  DbInTransaction(*FConnection, [&] {
    for (const int32_t Id : Ids) RemoveThread(Id);
  });
  return static_cast<int>(Ids.size());
}

// Shared reader of List and Find. ACondition is appended after AND and comes last, so it may carry
// its own ORDER BY. Non-admins see only threads whose autor_id equals AUserId, and the same id
// selects the read marks. Status and sender codes that fail to parse leave the defaults aqsNew and
// aqfClient. Entries are not loaded here, and Deleted stays false.
TAppQuestionThreads TAppQuestionRepository::Select(const QString& ACondition, const TAppQuestionFilter& AFilter,
                                                   int AUserId, bool AIsAdmin, int32_t AId) {
  QString Sql = ThreadColumns;
  if (!AIsAdmin) Sql += QStringLiteral(" AND p.autor_id = :autor");
  Sql += QStringLiteral(" AND ") + ACondition;
  TDbQuery Query(*FConnection, Sql);
  Query.SetParam(QStringLiteral("uzytkownik"), AUserId);
  Query.SetParam(QStringLiteral("autor"), AUserId);
  SetText(Query, QStringLiteral("produkt"), FProduct);
  Query.SetParam(QStringLiteral("id_pytania"), AId);
  // The date range is half-open. :od is midnight at the start of DateFrom, and :do is midnight at
  // the start of the day after DateTo. With the < comparison in List, a thread created late on
  // DateTo is still included. A null date binds an invalid QDateTime, and List then adds no
  // condition that refers to it.
  Query.SetDateTimeParam(QStringLiteral("od"), AFilter.DateFrom.isValid() ? QDateTime(AFilter.DateFrom, QTime(0, 0))
                                                                          : QDateTime());
  Query.SetDateTimeParam(QStringLiteral("do"), AFilter.DateTo.isValid()
                                                   ? QDateTime(AFilter.DateTo.addDays(1), QTime(0, 0))
                                                   : QDateTime());
  TAppQuestionThreads Result;
  for (Query.Open(); !Query.Eof(); Query.Next()) {
    TAppQuestionThread Thread;
    Thread.Id = static_cast<int32_t>(Query.FieldInteger(0));
    Thread.Revision = Query.FieldInteger(1);
    Thread.Subject = Query.FieldText(2);
    Thread.Area = Query.FieldText(3);
    TryParseQuestionStatusDb(Query.FieldText(4), Thread.Status);
    Thread.AuthorId = static_cast<int32_t>(Query.FieldInteger(5));
    Thread.AuthorName = Query.FieldText(6);
    Thread.CreatedAt = Query.FieldDateTime(7);
    Thread.LastEntryAt = Query.FieldDateTime(8);
    TryParseQuestionSenderDb(Query.FieldText(9), Thread.LastFrom);
    Thread.DeleteAt = Query.FieldDateTime(10);
    Thread.ReadRevision = Query.FieldInteger(11);
    Result.append(Thread);
  }
  return Result;
}

// "1 = 1" gives the optional date conditions something to follow with AND. Threads with the latest
// entry come first, and among equal times the higher id comes first.
TAppQuestionThreads TAppQuestionRepository::List(const TAppQuestionFilter& AFilter, int AUserId, bool AIsAdmin) {
  QString Condition = QStringLiteral("1 = 1");
  if (AFilter.DateFrom.isValid()) Condition += QStringLiteral(" AND p.utworzono >= :od");
  if (AFilter.DateTo.isValid()) Condition += QStringLiteral(" AND p.utworzono < :do");
  Condition += QStringLiteral(" ORDER BY p.ostatni_wpis DESC, p.id_pytania DESC");
  return Select(Condition, AFilter, AUserId, AIsAdmin, 0);
}

// AThread is reset before the check, so a caller never sees stale data after false. When found,
// the thread's entries are loaded in id_wpisu order. The same admin rule as List applies, so a
// non-admin asking for another user's thread gets false.
bool TAppQuestionRepository::Find(int32_t AId, int AUserId, bool AIsAdmin, TAppQuestionThread& AThread) {
  const TAppQuestionThreads Found =
      Select(QStringLiteral("p.id_pytania = :id_pytania"), TAppQuestionFilter(), AUserId, AIsAdmin, AId);
  AThread = TAppQuestionThread();
  if (Found.isEmpty()) return false;
  AThread = Found.first();
  TDbQuery Query(*FConnection, QStringLiteral("SELECT id_wpisu, od, autor, tresc, utworzono FROM pytanie_wpis WHERE "
                                              "produkt = :produkt AND id_pytania = :id_pytania ORDER BY id_wpisu"));
  SetText(Query, QStringLiteral("produkt"), FProduct);
  Query.SetParam(QStringLiteral("id_pytania"), AId);
  for (Query.Open(); !Query.Eof(); Query.Next()) {
    TAppQuestionEntry Entry;
    Entry.Id = static_cast<int32_t>(Query.FieldInteger(0));
    TryParseQuestionSenderDb(Query.FieldText(1), Entry.From);
    Entry.Author = Query.FieldText(2);
    Entry.Content = Query.FieldText(3);
    Entry.CreatedAt = Query.FieldDateTime(4);
    AThread.Entries.append(Entry);
  }
  return true;
}

// Counts threads whose last entry came from the maker and whose revision is above the user's
// highest read revision, which is 0 when never read. Example: a thread at revision 5 with a read
// mark of 3 counts; once MarkRead stores 5, it no longer does. Non-admins count only their own
// threads; admins count all threads of the product against their own read marks.
int TAppQuestionRepository::UnreadAnswers(int AUserId, bool AIsAdmin) {
  QString Sql = QStringLiteral("SELECT COUNT(*) FROM pytanie p WHERE p.produkt = :produkt");
  if (!AIsAdmin) Sql += QStringLiteral(" AND p.autor_id = :autor");
  Sql += QStringLiteral(" AND p.ostatni_od = :od AND p.rewizja > COALESCE((SELECT MAX(r.rewizja) FROM ") +
         QStringLiteral("pytanie_przeczytane") + QStringLiteral(" r WHERE ") +
         QStringLiteral("r.produkt = p.produkt AND r.id_pytania = p.id_pytania AND r.id_uzytkownik = :uzytkownik), 0)");
  TDbQuery Query(*FConnection, Sql);
  SetText(Query, QStringLiteral("produkt"), FProduct);
  Query.SetParam(QStringLiteral("autor"), AUserId);
  SetText(Query, QStringLiteral("od"), QuestionSenderDbCode(aqfQel));
  Query.SetParam(QStringLiteral("uzytkownik"), AUserId);
  return static_cast<int>(FirstInteger(Query));
}

// Stores the thread's current revision as this user's read mark; an unknown id returns without
// writing. Deleting before inserting keeps the single row that the unique key of
// pytanie_przeczytane allows, so marking the same thread twice does not fail.
void TAppQuestionRepository::MarkRead(int32_t AId, int AUserId) {
  TDbQuery Query(*FConnection,
                 QStringLiteral("SELECT rewizja FROM pytanie WHERE produkt = :produkt AND id_pytania = :id_pytania"));
  SetText(Query, QStringLiteral("produkt"), FProduct);
  Query.SetParam(QStringLiteral("id_pytania"), AId);
  Query.Open();
  if (Query.Eof()) return;
  const int64_t Revision = Query.FieldInteger(0);
  Query.Close();
  TDbQuery Delete(*FConnection, QStringLiteral("DELETE FROM pytanie_przeczytane WHERE produkt = :produkt AND id_pytania "
                                               "= :id_pytania AND id_uzytkownik = :uzytkownik"));
  TDbQuery Insert(*FConnection, QStringLiteral("INSERT INTO pytanie_przeczytane (produkt, id_pytania, id_uzytkownik, "
                                               "rewizja) VALUES (:produkt, :id_pytania, :uzytkownik, :rewizja)"));
  // Both statements receive the same four parameters in one loop, and the delete runs first.
  for (TDbQuery* Statement : {&Delete, &Insert}) {
    SetText(*Statement, QStringLiteral("produkt"), FProduct);
    Statement->SetParam(QStringLiteral("id_pytania"), AId);
    Statement->SetParam(QStringLiteral("uzytkownik"), AUserId);
    Statement->SetParam(QStringLiteral("rewizja"), Revision);
    Statement->ExecSQL();
  }
}

// True when any thread of the product, by any author, has the new or in-progress status, that is,
// still awaits an answer.
bool TAppQuestionRepository::HasWaiting() {
  TDbQuery Query(*FConnection,
                 QStringLiteral("SELECT COUNT(*) FROM pytanie WHERE produkt = :produkt AND status IN (:nowe, :w_toku)"));
  SetText(Query, QStringLiteral("produkt"), FProduct);
  SetText(Query, QStringLiteral("nowe"), QuestionStatusDbCode(aqsNew));
  SetText(Query, QStringLiteral("w_toku"), QuestionStatusDbCode(aqsInProgress));
  return FirstInteger(Query) > 0;
}

// Counts all stored threads of the product regardless of author or read state.
int TAppQuestionRepository::Count() {
  TDbQuery Query(*FConnection, QStringLiteral("SELECT COUNT(*) FROM pytanie WHERE produkt = :produkt"));
  SetText(Query, QStringLiteral("produkt"), FProduct);
  return static_cast<int>(FirstInteger(Query));
}

// Keyed by user id alone, because pytanie_informacja has no product column. A user shown the text
// for one product counts as shown for every product in this database.
bool TAppQuestionRepository::PrivacyShown(int AUserId) {
  TDbQuery Query(*FConnection, QStringLiteral("SELECT COUNT(*) FROM pytanie_informacja WHERE id_uzytkownik = :uzytkownik"));
  Query.SetParam(QStringLiteral("uzytkownik"), AUserId);
  return FirstInteger(Query) > 0;
}

// Inserts only when no row exists yet, so the first time shown is kept and a repeat call never
// violates the primary key on id_uzytkownik.
void TAppQuestionRepository::SetPrivacyShown(int AUserId) {
  if (PrivacyShown(AUserId)) return;
  TDbQuery Insert(*FConnection, QStringLiteral("INSERT INTO pytanie_informacja (id_uzytkownik, pokazano) VALUES "
                                               "(:uzytkownik, :pokazano)"));
  Insert.SetParam(QStringLiteral("uzytkownik"), AUserId);
  Insert.SetDateTimeParam(QStringLiteral("pokazano"), QDateTime::currentDateTime());
  Insert.ExecSQL();
}
