/*
 * Stores the service's messages in the program's database and answers the views' queries over
 * them. Each repository is bound to one connection and one product code, and every query filters
 * by that code. The schema comes from a one-step migration module on the global migrator, so
 * CreateSchema must run before the other methods on a fresh database. Apply writes a batch from
 * the server in one transaction and ends by recording the batch revision, which Revision reports
 * afterwards. Read marks live in a separate table keyed by message id and user.
 */
#include "service/uAppMessageRepository.h"

#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "platform/uDbConnection.h"
#include "service/uAppMessageText.h"

#include <QLocale>

namespace {

// Builds the error text for a provider other than SQL Server or SQLite, naming the provider as the
// connection reports it.
QString UnsupportedText(const QString& AProvider) {
  return Format(QStringLiteral("Wiadomości są obsługiwane w bazach SQL Server i SQLite (wybrano: %s)."), AProvider);
}

// This is the migration step. It refuses an unsupported provider before any statement runs, then
// executes the statements in list order, so the wiadomosc table exists before the index that names
// it.
void RunSchemaStep(TDbConnection& AConnection) {
  if (!TAppMessageRepository::IsSupportedProvider(AConnection.ProviderName()))
    throw EAppMessageError(UnsupportedText(AConnection.ProviderName()));
  for (const QString& Statement : TAppMessageRepository::SchemaStatements(AConnection)) AConnection.ExecSQL(Statement);
}

// Returns the first column of the first row, or 0 when the query yields no row. It serves both the
// COUNT(*) queries and the reading of the stored revision.
int64_t CountOf(TDbQuery& AQuery) {
  AQuery.Open();
  const int64_t Result = AQuery.Eof() ? 0 : AQuery.FieldInteger(0);
  AQuery.Close();
  return Result;
}

// Binds a text value to a named parameter.
void SetText(TDbQuery& AQuery, const char* AName, const QString& AValue) {
  AQuery.SetValueParam(QLatin1String(AName), QVariant(AValue));
}

} // namespace

// The comparison ignores case, so "sqlite" and "SQL SERVER" both pass. Any other name, including
// an empty one, fails.
bool TAppMessageRepository::IsSupportedProvider(const QString& AProviderName) {
  return AProviderName.compare(QStringLiteral("SQL Server"), Qt::CaseInsensitive) == 0 ||
         AProviderName.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0;
}

// Column types come from the dialect helpers, so one list serves both providers. The UNIQUE
// (produkt, id_wiadomosci) key matches Apply's lookup, which counts first and then updates or
// inserts. wazna may hold only 0 or 1.
QStringList TAppMessageRepository::SchemaStatements(const TDbConnection& C) {
  const QString DateTime = SqlDateTimeType(C);
  const QString Text = SqlTextType(C);
  // Read marks are unique per service message id and user and carry no product. wiadomosc_stan
  // holds one row per product, and its sprawdzono column may be NULL.
  return {
      QStringLiteral("CREATE TABLE wiadomosc (id ") + SqlIdentityKey(C, false) + QStringLiteral(", produkt ") +
          SqlStringType(C, 50) + QStringLiteral(" NOT NULL, id_wiadomosci INTEGER NOT NULL, rewizja BIGINT NOT NULL, "
                                                "tytul ") +
          SqlStringType(C, TitleLength) + QStringLiteral(" NOT NULL, kategoria ") + SqlStringType(C, CategoryLength) +
          QStringLiteral(" NOT NULL, wazna SMALLINT NOT NULL, opublikowano ") + DateTime +
          QStringLiteral(" NOT NULL, tresc ") + Text + QStringLiteral(" NOT NULL, szukaj ") + Text +
          QStringLiteral(" NOT NULL, pobrano ") + DateTime +
          QStringLiteral(" NOT NULL, CONSTRAINT ck_wiadomosc_wazna CHECK (wazna BETWEEN 0 AND 1), "
                         "CONSTRAINT uq_wiadomosc_produkt UNIQUE (produkt, id_wiadomosci))"),
      QStringLiteral("CREATE INDEX ix_wiadomosc_opublikowano ON wiadomosc (produkt, opublikowano)"),
      QStringLiteral("CREATE TABLE wiadomosc_przeczytana (id ") + SqlIdentityKey(C, false) +
          QStringLiteral(", id_wiadomosci INTEGER NOT NULL, id_uzytkownik INTEGER NOT NULL, przeczytano ") + DateTime +
          QStringLiteral(" NOT NULL, CONSTRAINT uq_wiadomosc_przeczytana UNIQUE (id_wiadomosci, id_uzytkownik))"),
      QStringLiteral("CREATE TABLE wiadomosc_stan (produkt ") + SqlStringType(C, 50) +
          QStringLiteral(" NOT NULL PRIMARY KEY, rewizja BIGINT NOT NULL, sprawdzono ") + DateTime +
          QStringLiteral(" NULL)"),
  };
}

// Adds version 1 of the module only when the global migrator doesn't know the module yet, so
// repeated calls, such as one per repository, register it once.
void TAppMessageRepository::RegisterMigrations() {
  TDbMigrator& Migrator = TDbMigrator::Global();
  if (Migrator.HasModule(QLatin1String(ModuleName))) return;
  Migrator.AddProc(QLatin1String(ModuleName), 1, QStringLiteral("Wiadomości z serwera QEL (poradniki, komunikaty)"),
                   RunSchemaStep);
}

TAppMessageRepository::TAppMessageRepository(TDbConnection* AConnection, const QString& AProduct)
    : FConnection(AConnection), FProduct(QLocale::system().toUpper(AProduct.trimmed())) {
  // The checks run in order: a null connection, then an unsupported provider, then a blank product
  // code. Each throws before the object can be used.
  if (!FConnection) throw EArgumentNilException(QStringLiteral("Wiadomości wymagają połączenia z bazą danych."));
  if (!IsSupportedProvider(FConnection->ProviderName()))
    throw EAppMessageError(UnsupportedText(FConnection->ProviderName()));
  if (FProduct.isEmpty()) throw EArgumentException(QStringLiteral("Wiadomości wymagają kodu programu."));
}

void TAppMessageRepository::CreateSchema() {
  // Registering first lets MigrateModule find the module even when nothing registered it earlier.
  // A false result carries the migrator's text into EAppMessageError.
  RegisterMigrations();
  QString Error;
  if (!TDbMigrator::Global().MigrateModule(*FConnection, QLatin1String(ModuleName), Error)) throw EAppMessageError(Error);
}

int64_t TAppMessageRepository::Revision() {
  // A product with no state row reads as revision 0, because CountOf returns 0 for an empty
  // result.
  TDbQuery Query(*FConnection, QStringLiteral("SELECT rewizja FROM wiadomosc_stan WHERE produkt = :produkt"));
  SetText(Query, "produkt", FProduct);
  return CountOf(Query);
}

QDateTime TAppMessageRepository::LastCheck() {
  TDbQuery Query(*FConnection, QStringLiteral("SELECT sprawdzono FROM wiadomosc_stan WHERE produkt = :produkt"));
  SetText(Query, "produkt", FProduct);
  Query.Open();
  // Gives an invalid QDateTime when the product has no state row.
  const QDateTime Result = Query.Eof() ? QDateTime() : Query.FieldDateTime(0);
  Query.Close();
  return Result;
}

// Writes the product's state row by counting first, then running UPDATE or INSERT. Both stamp
// sprawdzono with the current local time.
void TAppMessageRepository::WriteState(int64_t ARevision) {
  TDbQuery Count(*FConnection, QStringLiteral("SELECT COUNT(*) FROM wiadomosc_stan WHERE produkt = :produkt"));
  SetText(Count, "produkt", FProduct);
  const bool Exists = CountOf(Count) > 0;
  TDbQuery Write(*FConnection,
                 Exists ? QStringLiteral("UPDATE wiadomosc_stan SET rewizja = :rewizja, sprawdzono = :sprawdzono "
                                         "WHERE produkt = :produkt")
                        : QStringLiteral("INSERT INTO wiadomosc_stan (produkt, rewizja, sprawdzono) "
                                         "VALUES (:produkt, :rewizja, :sprawdzono)"));
  SetText(Write, "produkt", FProduct);
  Write.SetParam(QStringLiteral("rewizja"), ARevision);
  Write.SetDateTimeParam(QStringLiteral("sprawdzono"), QDateTime::currentDateTime());
  Write.ExecSQL();
}

// Refreshes only the check time. It rewrites the stored revision unchanged, or inserts revision 0
// when the product has no row yet.
void TAppMessageRepository::MarkChecked() { WriteState(Revision()); }

// Each message is classified by whether its (product, id) row exists. A message that isn't
// withdrawn is updated or inserted; a withdrawn one is deleted when stored and otherwise ignored.
// For example, a new message, a changed stored one and a withdrawn stored one give Added 1,
// Updated 1, Removed 1.
TAppMessageApplyResult TAppMessageRepository::Apply(const TAppMessages& AMessages, int64_t ARevision) {
  TAppMessageApplyResult Result;
  DbInTransaction(*FConnection, [&] {
    // One count query is reused for every message, and its parameters are rebound on each pass.
    TDbQuery Exists(*FConnection,
                    QStringLiteral("SELECT COUNT(*) FROM wiadomosc WHERE produkt = :produkt AND id_wiadomosci = :id"));
    for (const TAppMessage& Message : AMessages) {
      SetText(Exists, "produkt", FProduct);
      Exists.SetParam(QStringLiteral("id"), Message.Id);
      const bool Stored = CountOf(Exists) > 0;
      if (!Message.Withdrawn) {
        TAppMessage Cut = Message;
        // Title and category are trimmed and cut to the column widths (200 and 50 characters). The
        // emptiness check runs on the cut title, so a title of only spaces also fails.
        Cut.Title = Message.Title.trimmed().left(TitleLength);
        Cut.Category = Message.Category.trimmed().left(CategoryLength);
        // This throw leaves the loop before WriteState, so the stored revision isn't advanced for
        // this batch.
        if (Cut.Title.isEmpty())
          throw EAppMessageError(Format(QStringLiteral("Wiadomość %d z serwera nie ma tytułu."), Message.Id));
        TDbQuery Write(
            *FConnection,
            Stored ? QStringLiteral("UPDATE wiadomosc SET rewizja = :rewizja, tytul = :tytul, kategoria = :kategoria, "
                                    "wazna = :wazna, opublikowano = :opublikowano, tresc = :tresc, szukaj = :szukaj, "
                                    "pobrano = :pobrano WHERE produkt = :produkt AND id_wiadomosci = :id")
                   : QStringLiteral("INSERT INTO wiadomosc (produkt, id_wiadomosci, rewizja, tytul, kategoria, wazna, "
                                    "opublikowano, tresc, szukaj, pobrano) VALUES (:produkt, :id, :rewizja, :tytul, "
                                    ":kategoria, :wazna, :opublikowano, :tresc, :szukaj, :pobrano)"));
        SetText(Write, "produkt", FProduct);
        Write.SetParam(QStringLiteral("id"), Cut.Id);
        Write.SetParam(QStringLiteral("rewizja"), Cut.Revision);
        SetText(Write, "tytul", Cut.Title);
        SetText(Write, "kategoria", Cut.Category);
        // Stored as 1 or 0 to satisfy the CHECK on wazna.
        Write.SetParam(QStringLiteral("wazna"), Cut.Important ? 1 : 0);
        Write.SetDateTimeParam(QStringLiteral("opublikowano"), Cut.PublishedAt);
        SetText(Write, "tresc", Cut.Content);
        // szukaj keeps the folded, lower-case, accent-free text of title, category and content,
        // which Select's LIKE words search.
        SetText(Write, "szukaj", TAppMessageText::SearchText(Cut));
        Write.SetDateTimeParam(QStringLiteral("pobrano"), QDateTime::currentDateTime());
        Write.ExecSQL();
        ++(Stored ? Result.Updated : Result.Added);
      } else if (Stored) {
        TDbQuery Delete(*FConnection,
                        QStringLiteral("DELETE FROM wiadomosc WHERE produkt = :produkt AND id_wiadomosci = :id"));
        SetText(Delete, "produkt", FProduct);
        Delete.SetParam(QStringLiteral("id"), Message.Id);
        Delete.ExecSQL();
        // Read marks are keyed only by message id, so they are dropped only when no row of any
        // product still has that id.
        TDbQuery Marks(*FConnection, QStringLiteral("DELETE FROM wiadomosc_przeczytana WHERE id_wiadomosci = :id AND "
                                                    "NOT EXISTS (SELECT 1 FROM wiadomosc WHERE id_wiadomosci = :id2)"));
        Marks.SetParam(QStringLiteral("id"), Message.Id);
        Marks.SetParam(QStringLiteral("id2"), Message.Id);
        Marks.ExecSQL();
        ++Result.Removed;
      }
    }
    // Runs after all messages, inside the same transaction. An empty batch still records ARevision
    // and a fresh check time.
    WriteState(ARevision);
  });
  return Result;
}

// Builds one query for both the list and the single-message lookup. AContent adds the content
// column and leaves out the word, date and unread filters. Rows come newest first, and ties go to
// the higher id first.
TAppMessages TAppMessageRepository::Select(const QString& ACondition, bool AContent, const TAppMessageFilter& AFilter,
                                           int AUserId, int32_t AId) {
  QString Sql = QStringLiteral("SELECT w.id_wiadomosci, w.rewizja, w.tytul, w.kategoria, w.wazna, w.opublikowano");
  if (AContent) Sql += QStringLiteral(", w.tresc");
  // Counts the user's marks on the row, and more than zero means read.
  Sql += QStringLiteral(", (SELECT COUNT(*) FROM ") + QStringLiteral("wiadomosc_przeczytana") +
         QStringLiteral(" p WHERE p.id_wiadomosci = w.id_wiadomosci AND ") +
         QStringLiteral("p.id_uzytkownik = :uzytkownik) AS przeczytana FROM ") + QStringLiteral("wiadomosc") +
         QStringLiteral(" w WHERE w.produkt = :produkt");
  Sql += QStringLiteral(" AND ") + ACondition;
  // Words are folded, and %, _, [ and ] become spaces, so a word can't act as a LIKE wildcard. For
  // example, "Błąd  zapisu" yields "blad" and "zapisu", bound as '%blad%' and '%zapisu%', and
  // every word must occur.
  const QStringList Words = AContent ? QStringList() : TAppMessageText::SearchWords(AFilter.Query);
  if (!AContent) {
    for (int I = 0; I < Words.size(); ++I) Sql += Format(QStringLiteral(" AND w.szukaj LIKE :s%d"), I);
    if (AFilter.DateFrom.isValid()) Sql += QStringLiteral(" AND w.opublikowano >= :od");
    if (AFilter.DateTo.isValid()) Sql += QStringLiteral(" AND w.opublikowano < :do");
    if (AFilter.UnreadOnly)
      Sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + QStringLiteral("wiadomosc_przeczytana") +
             QStringLiteral(" r WHERE r.id_wiadomosci = w.id_wiadomosci ") +
             QStringLiteral("AND r.id_uzytkownik = :czytelnik)");
  }
  Sql += QStringLiteral(" ORDER BY w.opublikowano DESC, w.id_wiadomosci DESC");
  TDbQuery Query(*FConnection, Sql);
  Query.SetParam(QStringLiteral("uzytkownik"), AUserId);
  SetText(Query, "produkt", FProduct);
  Query.SetParam(QStringLiteral("id"), AId);
  for (int I = 0; I < Words.size(); ++I)
    SetText(Query, QStringLiteral("s%1").arg(I).toLatin1().constData(), QLatin1Char('%') + Words[I] + QLatin1Char('%'));
  // DateFrom binds as 00:00 of its day with >=. DateTo for day D binds as D+1 at 00:00 with <, so
  // the whole of day D is included.
  if (AFilter.DateFrom.isValid())
    Query.SetDateTimeParam(QStringLiteral("od"), QDateTime(AFilter.DateFrom, QTime(0, 0)));
  if (AFilter.DateTo.isValid())
    Query.SetDateTimeParam(QStringLiteral("do"), QDateTime(AFilter.DateTo.addDays(1), QTime(0, 0)));
  Query.SetParam(QStringLiteral("czytelnik"), AUserId);
  TAppMessages Result;
  for (Query.Open(); !Query.Eof(); Query.Next()) {
    TAppMessage Message;
    Message.Id = static_cast<int32_t>(Query.FieldInteger(0));
    Message.Revision = Query.FieldInteger(1);
    Message.Title = Query.FieldText(2);
    Message.Category = Query.FieldText(3);
    Message.Important = Query.FieldInteger(4) == 1;
    Message.PublishedAt = Query.FieldDateTime(5);
    if (AContent) Message.Content = Query.FieldText(6);
    // Read by name because its position is 6 without content and 7 with it.
    Message.Read = Query.FieldInteger(QStringLiteral("przeczytana")) > 0;
    Result.append(Message);
  }
  return Result;
}

TAppMessages TAppMessageRepository::List(const TAppMessageFilter& AFilter, int AUserId) {
  // "1 = 1" keeps the " AND " join valid when no extra condition is wanted, and id 0 is passed
  // because the condition names no :id.
  return Select(QStringLiteral("1 = 1"), false, AFilter, AUserId, 0);
}

bool TAppMessageRepository::Find(int32_t AId, int AUserId, TAppMessage& AMessage) {
  const TAppMessages Found = Select(QStringLiteral("w.id_wiadomosci = :id"), true, TAppMessageFilter(), AUserId, AId);
  // On a miss, the out parameter is reset to a default message and false is returned.
  AMessage = Found.isEmpty() ? TAppMessage() : Found.first();
  return !Found.isEmpty();
}

TAppMessages TAppMessageRepository::UnreadImportant(int AUserId) {
  TAppMessageFilter Filter;
  Filter.UnreadOnly = true;
  const TAppMessages All = List(Filter, AUserId);
  TAppMessages Result;
  // List returns newest first, so walking it backwards gives the unread important messages oldest
  // first.
  for (qsizetype I = All.size() - 1; I >= 0; --I)
    if (All[I].Important) Result.append(All[I]);
  return Result;
}

int TAppMessageRepository::UnreadCount(int AUserId) {
  // Counts the product's messages that have no mark by the user, ignoring the important flag and
  // any filter.
  TDbQuery Query(*FConnection,
                 QStringLiteral("SELECT COUNT(*) FROM wiadomosc w WHERE w.produkt = :produkt AND NOT EXISTS (SELECT 1 "
                                "FROM wiadomosc_przeczytana r WHERE r.id_wiadomosci = w.id_wiadomosci AND "
                                "r.id_uzytkownik = :uzytkownik)"));
  SetText(Query, "produkt", FProduct);
  Query.SetParam(QStringLiteral("uzytkownik"), AUserId);
  return static_cast<int>(CountOf(Query));
}

int TAppMessageRepository::Count() {
  TDbQuery Query(*FConnection, QStringLiteral("SELECT COUNT(*) FROM wiadomosc WHERE produkt = :produkt"));
  SetText(Query, "produkt", FProduct);
  return static_cast<int>(CountOf(Query));
}

void TAppMessageRepository::SetRead(int32_t AId, int AUserId, bool ARead) {
  // The user's mark is always deleted first. Marking twice therefore leaves one row with a fresh
  // time, and ARead false only removes the mark. The id isn't checked against wiadomosc or the
  // product.
  TDbQuery Delete(*FConnection, QStringLiteral("DELETE FROM wiadomosc_przeczytana WHERE id_wiadomosci = :id AND "
                                               "id_uzytkownik = :uzytkownik"));
  Delete.SetParam(QStringLiteral("id"), AId);
  Delete.SetParam(QStringLiteral("uzytkownik"), AUserId);
  Delete.ExecSQL();
  if (!ARead) return;
  TDbQuery Insert(*FConnection, QStringLiteral("INSERT INTO wiadomosc_przeczytana (id_wiadomosci, id_uzytkownik, "
                                               "przeczytano) VALUES (:id, :uzytkownik, :przeczytano)"));
  Insert.SetParam(QStringLiteral("id"), AId);
  Insert.SetParam(QStringLiteral("uzytkownik"), AUserId);
  Insert.SetDateTimeParam(QStringLiteral("przeczytano"), QDateTime::currentDateTime());
  Insert.ExecSQL();
}
