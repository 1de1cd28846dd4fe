/*
 * Fetches frequently asked question entries for one product from a server, keeps them in a
 * database, and searches them. TAppFaqHttpServer builds the JSON request and hands the call to the
 * shared message transport. TAppFaqUpdater downloads through the shared message updater with
 * FAQ-specific texts, and SaveDownload passes the result to TAppFaqRepository. The repository
 * keeps entries in pytanie_odpowiedz, keyed by product and entry number, and each product's last
 * applied revision and check time in pytanie_odpowiedz_stan. On a fresh database CreateSchema has
 * to run first, because every query expects those tables.
 */
#include "service/uAppFaq.h"

#include "common/uFormat.h"
#include "db/uDbMigrations.h"
#include "platform/uDbConnection.h"
#include "service/uAppMessageText.h"
#include "service/uServiceJson.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace {

// Returned by NotFoundText and also used as Kind().NoKind, so both cases give the user the same
// message.
const QString NotSupported =
    QStringLiteral("Serwer QEL nie obsługuje jeszcze pytań i odpowiedzi - wymaga aktualizacji serwera.");

QString UnsupportedText(const QString& AProvider) {
  return Format(QStringLiteral("Pytania i odpowiedzi są obsługiwane w bazach SQL Server i SQLite (wybrano: %s)."),
                AProvider);
}

// Migration step 1 of the module. The provider is checked again here because the step runs on
// whatever connection the migrator is given. Statements run in list order, so each table exists
// before its index is created.
void RunSchemaStep(TDbConnection& AConnection) {
  if (!TAppFaqRepository::IsSupportedProvider(AConnection.ProviderName()))
    throw EAppMessageError(UnsupportedText(AConnection.ProviderName()));
  for (const QString& Statement : TAppFaqRepository::SchemaStatements(AConnection)) AConnection.ExecSQL(Statement);
}

// Opens the query, takes column 0 of the first row, and closes it again; no row gives 0, so
// Revision is 0 for a product with no state row.
int64_t FirstInteger(TDbQuery& AQuery) {
  AQuery.Open();
  const int64_t Result = AQuery.Eof() ? 0 : AQuery.FieldInteger(0);
  AQuery.Close();
  return Result;
}

void SetText(TDbQuery& AQuery, const QString& AName, const QString& AValue) {
  AQuery.SetValueParam(AName, QVariant(AValue));
}

// Relies on the column order of Columns: 0 number, 1 revision, 2 question stored as Title, 3
// category, 4 publication time. Find and Suggest append a sixth column at index 5.
TAppMessage EntryOfRow(const TDbQuery& AQuery) {
  TAppMessage Entry;
  Entry.Id = static_cast<int32_t>(AQuery.FieldInteger(0));
  Entry.Revision = AQuery.FieldInteger(1);
  Entry.Title = AQuery.FieldText(2);
  Entry.Category = AQuery.FieldText(3);
  Entry.PublishedAt = AQuery.FieldDateTime(4);
  return Entry;
}

// The alias f is required by every query that starts with these columns.
const QString Columns = QStringLiteral("SELECT f.id_wiadomosci, f.rewizja, f.pytanie, f.kategoria, f.opublikowano");

} // namespace

// Transport

QByteArray TAppFaqHttpServer::RequestBody(const QString& AProduct, const QString& AToken, int64_t ASince) {
  // The kind field set to faq is sent with the same messages action used by the other message
  // kind.
  TServiceJsonObject Body;
  Body.Add(QStringLiteral("product"), AProduct)
      .Add(QStringLiteral("token"), AToken)
      .Add(QStringLiteral("since"), ASince)
      .Add(QStringLiteral("kind"), QStringLiteral("faq"));
  return Body.Json();
}

QString TAppFaqHttpServer::ParseResponse(int AStatusCode, const QByteArray& ABody) {
  // A throwaway server with an empty base URL is built only to reach the inherited ParseAnswer.
  return TAppFaqHttpServer(QString()).ParseAnswer(AStatusCode, ABody, QStringLiteral("messages"));
}

QString TAppFaqHttpServer::Faq(const QString& AProduct, const QString& AToken, int64_t ASince) {
  // The token is passed to Call and is also carried inside the request body.
  return Call(QStringLiteral("messages"), AToken, RequestBody(AProduct, AToken, ASince), QStringLiteral("messages"));
}

QString TAppFaqHttpServer::NotFoundText() const { return NotSupported; }

QString TAppFaqHttpServer::NoResultText() const { return QStringLiteral("Serwer QEL nie zwrócił pytań i odpowiedzi."); }

// Store

bool TAppFaqRepository::IsSupportedProvider(const QString& AProviderName) {
  // Supports the same providers as the message repository, so both modules run on the same
  // databases.
  return TAppMessageRepository::IsSupportedProvider(AProviderName);
}

// Column types come from the provider. UNIQUE (produkt, id_wiadomosci) lets Apply's existence
// check match at most one row. The state table holds one row per product, and its check time may
// be NULL.
QStringList TAppFaqRepository::SchemaStatements(const TDbConnection& C) {
  const QString DateTime = SqlDateTimeType(C);
  const QString Text = SqlTextType(C);
  return {
      QStringLiteral("CREATE TABLE pytanie_odpowiedz (id ") + SqlIdentityKey(C, false) + QStringLiteral(", produkt ") +
          SqlStringType(C, 50) +
          QStringLiteral(" NOT NULL, id_wiadomosci INTEGER NOT NULL, rewizja BIGINT NOT NULL, pytanie ") +
          SqlStringType(C, TAppMessageRepository::TitleLength) + QStringLiteral(" NOT NULL, kategoria ") +
          SqlStringType(C, TAppMessageRepository::CategoryLength) + QStringLiteral(" NOT NULL, opublikowano ") +
          DateTime + QStringLiteral(" NOT NULL, tresc ") + Text + QStringLiteral(" NOT NULL, szukaj ") + Text +
          QStringLiteral(" NOT NULL, pobrano ") + DateTime +
          QStringLiteral(" NOT NULL, CONSTRAINT uq_pytanie_odpowiedz_produkt UNIQUE (produkt, id_wiadomosci))"),
      QStringLiteral("CREATE INDEX ix_pytanie_odpowiedz_kategoria ON pytanie_odpowiedz (produkt, kategoria)"),
      QStringLiteral("CREATE TABLE pytanie_odpowiedz_stan (produkt ") + SqlStringType(C, 50) +
          QStringLiteral(" NOT NULL PRIMARY KEY, rewizja BIGINT NOT NULL, sprawdzono ") + DateTime +
          QStringLiteral(" NULL)"),
  };
}

void TAppFaqRepository::RegisterMigrations() {
  TDbMigrator& Migrator = TDbMigrator::Global();
  // Registration is idempotent: a module already known to the global migrator is not added again.
  if (Migrator.HasModule(QLatin1String(ModuleName))) return;
  Migrator.AddProc(QLatin1String(ModuleName), 1, QStringLiteral("Pytania i odpowiedzi z serwera QEL (FAQ)"),
                   RunSchemaStep);
}

TAppFaqRepository::TAppFaqRepository(TDbConnection* AConnection, const QString& AProduct)
    : FConnection(AConnection), FProduct(QLocale::system().toUpper(AProduct.trimmed())) {
  if (!FConnection) throw EArgumentNilException(QStringLiteral("Pytania i odpowiedzi wymagają połączenia z bazą danych."));
  if (!IsSupportedProvider(FConnection->ProviderName()))
    throw EAppMessageError(UnsupportedText(FConnection->ProviderName()));
  if (FProduct.isEmpty()) throw EArgumentException(QStringLiteral("Pytania i odpowiedzi wymagają kodu programu."));
}

void TAppFaqRepository::CreateSchema() {
  // Registration runs before migrating, so CreateSchema works even if RegisterMigrations was never
  // called; a migration error is thrown as its text.
  RegisterMigrations();
  QString Error;
  if (!TDbMigrator::Global().MigrateModule(*FConnection, QLatin1String(ModuleName), Error)) throw EAppMessageError(Error);
}

int64_t TAppFaqRepository::Revision() {
  TDbQuery Query(*FConnection, QStringLiteral("SELECT rewizja FROM pytanie_odpowiedz_stan WHERE produkt = :produkt"));
  SetText(Query, QStringLiteral("produkt"), FProduct);
  return FirstInteger(Query);
}

QDateTime TAppFaqRepository::LastCheck() {
  TDbQuery Query(*FConnection, QStringLiteral("SELECT sprawdzono FROM pytanie_odpowiedz_stan WHERE produkt = :produkt"));
  SetText(Query, QStringLiteral("produkt"), FProduct);
  Query.Open();
  // A missing state row and a NULL check time both give an invalid QDateTime.
  const QDateTime Result = Query.Eof() ? QDateTime() : Query.FieldDateTime(0);
  Query.Close();
  return Result;
}

void TAppFaqRepository::WriteState(int64_t ARevision) {
  // A count first, then UPDATE or INSERT. This runs no transaction of its own; when called from
  // Apply it runs inside Apply's transaction.
  TDbQuery Count(*FConnection, QStringLiteral("SELECT COUNT(*) FROM pytanie_odpowiedz_stan WHERE produkt = :produkt"));
  SetText(Count, QStringLiteral("produkt"), FProduct);
  const bool Exists = FirstInteger(Count) > 0;
  TDbQuery Write(*FConnection,
                 Exists ? QStringLiteral("UPDATE pytanie_odpowiedz_stan SET rewizja = :rewizja, sprawdzono = "
                                         ":sprawdzono WHERE produkt = :produkt")
                        : QStringLiteral("INSERT INTO pytanie_odpowiedz_stan (produkt, rewizja, sprawdzono) "
                                         "VALUES (:produkt, :rewizja, :sprawdzono)"));
  SetText(Write, QStringLiteral("produkt"), FProduct);
  Write.SetParam(QStringLiteral("rewizja"), ARevision);
  // The check time is always the current local time, not a time from the server.
  Write.SetDateTimeParam(QStringLiteral("sprawdzono"), QDateTime::currentDateTime());
  Write.ExecSQL();
}

// Rewrites the stored revision unchanged, so only the check time moves; with no state row it
// inserts revision 0.
void TAppFaqRepository::MarkChecked() { WriteState(Revision()); }

TAppMessageApplyResult TAppFaqRepository::Apply(const TAppMessages& AEntries, int64_t ARevision) {
  TAppMessageApplyResult Result;
  // The entries and the new state are written inside one DbInTransaction call. Example: new entry
  // 5, stored entry 7, stored withdrawn entry 9 and unknown withdrawn entry 11 give Added 1,
  // Updated 1, Removed 1; entry 11 is counted nowhere.
  DbInTransaction(*FConnection, [&] {
    // One existence query is prepared once and reused for each entry, with its parameters set
    // again each time.
    TDbQuery Exists(*FConnection, QStringLiteral("SELECT COUNT(*) FROM pytanie_odpowiedz WHERE produkt = :produkt "
                                                 "AND id_wiadomosci = :id"));
    for (const TAppMessage& Entry : AEntries) {
      SetText(Exists, QStringLiteral("produkt"), FProduct);
      Exists.SetParam(QStringLiteral("id"), Entry.Id);
      const bool Stored = FirstInteger(Exists) > 0;
      if (!Entry.Withdrawn) {
        // Title and category are trimmed and cut to the column lengths on a copy. An empty
        // question after trimming throws, leaving the lambda before WriteState runs.
        TAppMessage Cut = Entry;
        Cut.Title = Entry.Title.trimmed().left(TAppMessageRepository::TitleLength);
        Cut.Category = Entry.Category.trimmed().left(TAppMessageRepository::CategoryLength);
        if (Cut.Title.isEmpty())
          throw EAppMessageError(Format(QStringLiteral("Wpis %d z serwera nie ma pytania."), Entry.Id));
        TDbQuery Write(
            *FConnection,
            Stored ? QStringLiteral("UPDATE pytanie_odpowiedz SET rewizja = :rewizja, pytanie = :pytanie, kategoria = "
                                    ":kategoria, opublikowano = :opublikowano, tresc = :tresc, szukaj = :szukaj, "
                                    "pobrano = :pobrano WHERE produkt = :produkt AND id_wiadomosci = :id")
                   : QStringLiteral("INSERT INTO pytanie_odpowiedz (produkt, id_wiadomosci, rewizja, pytanie, "
                                    "kategoria, opublikowano, tresc, szukaj, pobrano) VALUES (:produkt, :id, "
                                    ":rewizja, :pytanie, :kategoria, :opublikowano, :tresc, :szukaj, :pobrano)"));
        SetText(Write, QStringLiteral("produkt"), FProduct);
        Write.SetParam(QStringLiteral("id"), Cut.Id);
        Write.SetParam(QStringLiteral("rewizja"), Cut.Revision);
        SetText(Write, QStringLiteral("pytanie"), Cut.Title);
        SetText(Write, QStringLiteral("kategoria"), Cut.Category);
        Write.SetDateTimeParam(QStringLiteral("opublikowano"), Cut.PublishedAt);
        SetText(Write, QStringLiteral("tresc"), Cut.Content);
        // The search text is built from the cut entry, so it matches the stored title and
        // category.
        SetText(Write, QStringLiteral("szukaj"), TAppMessageText::SearchText(Cut));
        Write.SetDateTimeParam(QStringLiteral("pobrano"), QDateTime::currentDateTime());
        Write.ExecSQL();
        ++(Stored ? Result.Updated : Result.Added);
      } else if (Stored) {
        TDbQuery Delete(*FConnection,
                        QStringLiteral("DELETE FROM pytanie_odpowiedz WHERE produkt = :produkt AND id_wiadomosci = :id"));
        SetText(Delete, QStringLiteral("produkt"), FProduct);
        Delete.SetParam(QStringLiteral("id"), Entry.Id);
        Delete.ExecSQL();
        ++Result.Removed;
      }
    }
    // The revision is written only after every entry in the page has been handled.
    WriteState(ARevision);
  });
  return Result;
}

TAppMessages TAppFaqRepository::List(const QString& AQuery) {
  // Each search word becomes an ANDed LIKE '%word%' condition, so "drukarka faktura" needs both
  // words in szukaj. An empty query lists every entry of the product. Content is not loaded here.
  const QStringList Words = TAppMessageText::SearchWords(AQuery);
  QStringList Conditions;
  // The names made with Format here (s0, s1, …) must match those bound below with arg.
  for (int I = 0; I < Words.size(); ++I) Conditions << Format(QStringLiteral("f.szukaj LIKE :s%d"), I);
  QString Sql = Columns + QStringLiteral(" FROM ") + QStringLiteral("pytanie_odpowiedz") +
                QStringLiteral(" f WHERE f.produkt = :produkt");
  if (!Conditions.isEmpty()) Sql += QStringLiteral(" AND ") + Conditions.join(QStringLiteral(" AND "));
  TDbQuery Query(*FConnection, Sql);
  SetText(Query, QStringLiteral("produkt"), FProduct);
  for (int I = 0; I < Words.size(); ++I)
    SetText(Query, QStringLiteral("s%1").arg(I), QLatin1Char('%') + Words[I] + QLatin1Char('%'));
  TAppMessages Result;
  for (Query.Open(); !Query.Eof(); Query.Next()) Result.append(EntryOfRow(Query));
  SortByCategory(Result);
  return Result;
}

bool TAppFaqRepository::Find(int32_t AId, TAppMessage& AEntry) {
  TDbQuery Query(*FConnection, Columns + QStringLiteral(", f.tresc FROM pytanie_odpowiedz f WHERE f.produkt = "
                                                        ":produkt AND f.id_wiadomosci = :id"));
  SetText(Query, QStringLiteral("produkt"), FProduct);
  Query.SetParam(QStringLiteral("id"), AId);
  Query.Open();
  // The output is reset even when nothing is found, so a false result never leaves stale data.
  AEntry = TAppMessage();
  if (Query.Eof()) return false;
  AEntry = EntryOfRow(Query);
  // Content is the extra sixth column added to Columns in this query.
  AEntry.Content = Query.FieldText(5);
  return true;
}

int TAppFaqRepository::Count() {
  TDbQuery Query(*FConnection, QStringLiteral("SELECT COUNT(*) FROM pytanie_odpowiedz WHERE produkt = :produkt"));
  SetText(Query, QStringLiteral("produkt"), FProduct);
  return static_cast<int>(FirstInteger(Query));
}

QStringList TAppFaqRepository::SuggestWords(const QString& AText) {
  // Punctuation, including typographic quotes and guillemets, is stripped from both ends of each
  // word.
  static const QString Trimmed = QString::fromUtf8(".,;:!?()\"'-/\u201E\u201D\u00AB\u00BB");
  static const QStringList StopWords = {
      QStringLiteral("jak"),   QStringLiteral("czy"),    QStringLiteral("sie"),    QStringLiteral("nie"),
      QStringLiteral("dla"),   QStringLiteral("oraz"),   QStringLiteral("albo"),   QStringLiteral("lub"),
      QStringLiteral("ale"),   QStringLiteral("jest"),   QStringLiteral("tak"),    QStringLiteral("gdy"),
      QStringLiteral("jaki"),  QStringLiteral("jaka"),   QStringLiteral("jakie"),  QStringLiteral("jakiej"),
      QStringLiteral("jakim"), QStringLiteral("ktory"),  QStringLiteral("ktora"),  QStringLiteral("ktore"),
      QStringLiteral("kiedy"), QStringLiteral("gdzie"),  QStringLiteral("jesli"),  QStringLiteral("jezeli"),
      QStringLiteral("czym"),  QStringLiteral("jako"),   QStringLiteral("aby"),    QStringLiteral("zeby"),
      QStringLiteral("przy"),  QStringLiteral("bez"),    QStringLiteral("pod"),    QStringLiteral("nad"),
      QStringLiteral("mam"),   QStringLiteral("moge")};
  QStringList Stems;
  for (QString Word : TAppMessageText::SearchWords(AText)) {
    qsizetype From = 0;
    qsizetype To = Word.size();
    while (From < To && Trimmed.contains(Word.at(From))) ++From;
    while (To > From && Trimmed.contains(Word.at(To - 1))) --To;
    Word = Word.mid(From, To - From);
    // Words shorter than 3 characters after trimming, and stop words, are dropped.
    if (Word.size() < 3 || StopWords.contains(Word)) continue;
    // Crude stemming: 7 or more characters lose 2 and 5 to 6 lose 1. For example "(faktury?"
    // becomes "faktury", then "faktu"; "konto" becomes "kont"; "vat" stays.
    if (Word.size() >= 7)
      Word.chop(2);
    else if (Word.size() >= 5)
      Word.chop(1);
    // Duplicates after stemming are skipped, and collection stops once MaxStems stems are
    // gathered.
    if (Stems.contains(Word)) continue;
    Stems.append(Word);
    if (Stems.size() >= MaxStems) break;
  }
  return Stems;
}

void TAppFaqRepository::SortByCategory(TAppMessages& AEntries) {
  // Polish collation ignoring case orders category, then question; the number breaks remaining
  // ties, and stable_sort keeps equal rows in input order.
  QCollator Collator{QLocale(QLocale::Polish, QLocale::Poland)};
  Collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(AEntries.begin(), AEntries.end(), [&](const TAppMessage& A, const TAppMessage& B) {
    if (const int C = Collator.compare(A.Category, B.Category)) return C < 0;
    if (const int T = Collator.compare(A.Title, B.Title)) return T < 0;
    return A.Id < B.Id;
  });
}

TAppMessages TAppFaqRepository::Suggest(const QString& AText, int AMaximum) {
  const QStringList Stems = SuggestWords(AText);
  // Returns nothing when AMaximum is not positive or when no stem survives SuggestWords.
  if (AMaximum <= 0 || Stems.isEmpty()) return {};
  QStringList Conditions;
  for (int I = 0; I < Stems.size(); ++I) Conditions << Format(QStringLiteral("f.szukaj LIKE :s%d"), I);
  // Stems are ORed, so a row matching any one stem is a candidate; ranking happens afterwards in
  // code. szukaj is read back as column 5 for scoring.
  TDbQuery Query(*FConnection, Columns + QStringLiteral(", f.szukaj FROM pytanie_odpowiedz f WHERE f.produkt = "
                                                        ":produkt AND (") +
                                   Conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
  SetText(Query, QStringLiteral("produkt"), FProduct);
  for (int I = 0; I < Stems.size(); ++I)
    SetText(Query, QStringLiteral("s%1").arg(I), QLatin1Char('%') + Stems[I] + QLatin1Char('%'));
  struct TScored {
    TAppMessage Entry;
    int Hits;
    int TitleHits;
  };
  QList<TScored> Rows;
  for (Query.Open(); !Query.Eof(); Query.Next()) {
    TScored Row{EntryOfRow(Query), 0, 0};
    const QString Search = Query.FieldText(5);
    // The title goes through TAppMessageText::Fold before stems are looked up in it.
    const QString Title = TAppMessageText::Fold(Row.Entry.Title);
    for (const QString& Stem : Stems) {
      Row.Hits += Search.contains(Stem) ? 1 : 0;
      Row.TitleHits += Title.contains(Stem) ? 1 : 0;
    }
    Rows.append(Row);
  }
  // Rows are ordered by stems found in szukaj, then stems in the title, then newer publication,
  // then number. Example: stems drukar and faktu; a row with both ranks above a row with one, even
  // if that one is in its title.
  std::stable_sort(Rows.begin(), Rows.end(), [](const TScored& A, const TScored& B) {
    if (A.Hits != B.Hits) return A.Hits > B.Hits;
    if (A.TitleHits != B.TitleHits) return A.TitleHits > B.TitleHits;
    if (A.Entry.PublishedAt != B.Entry.PublishedAt) return A.Entry.PublishedAt > B.Entry.PublishedAt;
    return A.Entry.Id < B.Entry.Id;
  });
  TAppMessages Result;
  // Only the first AMaximum ranked rows are returned.
  for (int I = 0; I < Rows.size() && I < AMaximum; ++I) Result.append(Rows[I].Entry);
  return Result;
}

// Download

TAppMessageKind TAppFaqUpdater::Kind() {
  // Texts and the expected kind "faq" that the shared updater uses when checking FAQ pages;
  // ReadsImportant is off for this kind.
  TAppMessageKind Kind;
  Kind.BadSignature = QStringLiteral("Pytania i odpowiedzi z serwera mają nieprawidłowy podpis - pominięto je.");
  Kind.BadPayload = QStringLiteral("Nieprawidłowe dane pytań i odpowiedzi z serwera.");
  Kind.OtherRequest = QStringLiteral("Pytania i odpowiedzi z serwera dotyczą innego zapytania - pominięto je.");
  Kind.BadRevision = QStringLiteral("Nieprawidłowa rewizja pytań i odpowiedzi z serwera.");
  Kind.NoList = QStringLiteral("Dane z serwera nie zawierają listy pytań i odpowiedzi.");
  Kind.BadId = QStringLiteral("Nieprawidłowy numer pytania i odpowiedzi z serwera.");
  Kind.NoTitle = QStringLiteral("Wpis %d z serwera nie ma pytania.");
  Kind.BadDate = QStringLiteral("Nieprawidłowa data w pytaniach i odpowiedziach z serwera: %s.");
  Kind.Kind = QStringLiteral("faq");
  Kind.NoKind = NotSupported;
  Kind.WrongKind = QStringLiteral("Dane z serwera nie są pytaniami i odpowiedziami - pominięto je.");
  Kind.ReadsImportant = false;
  return Kind;
}

TAppMessagePage TAppFaqUpdater::ReadPage(const QString& AToken, const QByteArray& APublicKey, const QString& AProduct,
                                         int64_t ASince) {
  // Delegates to the shared reader with the FAQ texts from Kind.
  return TAppMessageUpdater::ReadPage(AToken, APublicKey, AProduct, ASince, Kind());
}

QDateTime TAppFaqUpdater::ReadDate(const QString& AText) { return TAppMessageUpdater::ReadDate(AText, Kind().BadDate); }

TAppMessageDownload TAppFaqUpdater::Download(const IAppFaqServerPtr& AServer, const QByteArray& APublicKey,
                                             const QString& AProduct, const QString& AToken, int64_t ASince) {
  // With no server, a result carrying only an error is returned, Since and Revision both set to
  // ASince; SaveDownload then writes nothing.
  if (!AServer) {
    TAppMessageDownload Result;
    Result.Since = ASince;
    Result.Revision = ASince;
    Result.Error = QStringLiteral("Brak serwera QEL do pobierania pytań i odpowiedzi.");
    return Result;
  }
  // The shared updater calls this fetcher with each since value it requests; server, product and
  // token are captured by value.
  return TAppMessageUpdater::Download(
      [AServer, AProduct, AToken](int64_t ASince) { return AServer->Faq(AProduct, AToken, ASince); }, APublicKey,
      AProduct, ASince, Kind());
}

void TAppFaqUpdater::StartDownload(const IAppFaqServerPtr& AServer, const QByteArray& APublicKey,
                                   const QString& AProduct, const QString& AToken, int64_t ASince,
                                   const IAppMessageCancelPtr& ACancel, const TAppMessageDownloadDoneProc& ADone) {
  // Everything is captured by value, so the download can run after the caller's arguments are
  // gone.
  TAppMessageUpdater::StartDownload(
      [AServer, APublicKey, AProduct, AToken, ASince] { return Download(AServer, APublicKey, AProduct, AToken, ASince); },
      ACancel, ADone);
}

TAppMessageUpdateResult TAppFaqUpdater::SaveDownload(TAppFaqRepository& ARepository, const TAppMessageDownload& ADownload) {
  TAppMessageUpdateResult Result;
  Result.Error = ADownload.Error;
  // A download that failed leaves the database untouched and passes its error on.
  if (!Result.Error.isEmpty()) return Result;
  try {
    // If the page started below the stored revision, for example since 35 against stored 40, only
    // the check time is updated; since 40 or more applies the entries.
    if (ADownload.Since < ARepository.Revision())
      ARepository.MarkChecked();
    else
      Result.Applied = ARepository.Apply(ADownload.Messages, ADownload.Revision);
  } catch (const Exception& E) {
    // Database failures are turned into an error text rather than propagated.
    Result.Error = QStringLiteral("Nie zapisano pytań i odpowiedzi w bazie: ") + E.Message();
  } catch (const std::exception& E) {
    Result.Error = QStringLiteral("Nie zapisano pytań i odpowiedzi w bazie: ") + QString::fromUtf8(E.what());
  }
  return Result;
}

QString TAppFaqUpdater::Summary(const TAppMessageUpdateResult& AResult) {
  if (!AResult.Error.isEmpty()) return QStringLiteral("Pytania i odpowiedzi z serwera QEL: ") + AResult.Error;
  // Counts come from Apply; after a MarkChecked or a failure they stay at their defaults.
  return Format(QStringLiteral("Pytania i odpowiedzi z serwera QEL: nowych %d, zmienionych %d, wycofanych %d."),
                AResult.Applied.Added, AResult.Applied.Updated, AResult.Applied.Removed);
}
