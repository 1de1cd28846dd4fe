// The maker's service stores on SQLite: Apply of 1,000 messages in one transaction, List with two words
// over 5,000 messages, Suggest with 12 stems over 5,000 FAQ entries, Apply of 1,000 question threads of
// 5 entries each in one transaction, and List of 1,000 threads for an administrator.
#include "platform/uDbConnection.h"
#include "service/uAppFaq.h"
#include "service/uAppMessageRepository.h"
#include "service/uAppQuestionRepository.h"
#include "tests/support/uTestDatabase.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The generated texts draw on these 40 words, and the search words of the benchmarks below come
// from them.
const QStringList Vocabulary = {
    QStringLiteral("faktura"),     QStringLiteral("korekta"),    QStringLiteral("magazyn"),   QStringLiteral("dokument"),
    QStringLiteral("kontrahent"),  QStringLiteral("wydanie"),    QStringLiteral("przyjęcie"), QStringLiteral("inwentaryzacja"),
    QStringLiteral("zamówienie"),  QStringLiteral("cennik"),     QStringLiteral("towar"),     QStringLiteral("partia"),
    QStringLiteral("użytkownik"),  QStringLiteral("uprawnienia"), QStringLiteral("kopia"),    QStringLiteral("baza"),
    QStringLiteral("aktualizacja"), QStringLiteral("wydruk"),    QStringLiteral("deklaracja"), QStringLiteral("rabat"),
    QStringLiteral("płatność"),    QStringLiteral("przelew"),    QStringLiteral("kasa"),      QStringLiteral("raport"),
    QStringLiteral("lokalizacja"), QStringLiteral("regał"),      QStringLiteral("półka"),     QStringLiteral("etykieta"),
    QStringLiteral("kod"),         QStringLiteral("kreskowy"),   QStringLiteral("stan"),      QStringLiteral("rezerwacja"),
    QStringLiteral("waluta"),      QStringLiteral("kurs"),       QStringLiteral("termin"),    QStringLiteral("ważności"),
    QStringLiteral("program"),     QStringLiteral("serwer"),     QStringLiteral("licencja"),  QStringLiteral("moduł")};

// Words picked by a fixed linear congruential sequence, so every run stores the same texts. Dense: every
// word from the 40 above, so nearly every entry holds every stem (the worst case); otherwise one word in
// ten from them and the rest from 2,000 other words (a few hundred entries per stem).
bool DenseTexts = true;

// ASeed is passed by reference, so consecutive calls continue one sequence. From seed 7 the first
// Pick is 52332: in dense mode 52332 / 10 % 40 = 33 gives kurs; otherwise 52332 % 10 = 2 is not 0,
// so the word is wyraz332.
QString Words(uint32_t& ASeed, int ACount) {
  QStringList Result;
  for (int I = 0; I < ACount; ++I) {
    // Unsigned arithmetic wraps modulo 2^32: 7 * 1103515245 + 12345 = 7724619060 becomes
    // 3429651764, and shifting it right by 16 gives 52332.
    ASeed = ASeed * 1103515245u + 12345u;
    const uint32_t Pick = ASeed >> 16;
    // DenseTexts is global: Entries sets it but Threads does not, so thread texts follow whatever
    // value the latest Entries call left.
    if (DenseTexts || Pick % 10 == 0)
      Result << Vocabulary[static_cast<int>(Pick / 10 % static_cast<uint32_t>(Vocabulary.size()))];
    else
      Result << QStringLiteral("wyraz%1").arg(Pick % 2000);
  }
  return Result.join(QLatin1Char(' '));
}

// The seed restarts at 7 on each call, so equal arguments give equal entries. Each entry draws 86
// words in turn: 6 for the title, then 5, 60, 3 and 12 for the content.
TAppMessages Entries(int ACount, int AFirstId, bool ADense = true) {
  DenseTexts = ADense;
  TAppMessages Result;
  uint32_t Seed = 7;
  for (int I = 0; I < ACount; ++I) {
    TAppMessage Entry;
    Entry.Id = AFirstId + I;
    Entry.Revision = Entry.Id;
    Entry.Title = Words(Seed, 6);
    Entry.Category = QStringLiteral("Poradnik");
    // Every tenth entry is important, and entries are published an hour apart.
    Entry.Important = I % 10 == 0;
    Entry.PublishedAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0)).addSecs(3600LL * I);
    Entry.Content = QStringLiteral("## ") + Words(Seed, 5) + QStringLiteral("\n\n") + Words(Seed, 60) +
                    QStringLiteral(" **") + Words(Seed, 3) + QStringLiteral("**.\n\n- ") + Words(Seed, 12);
    Result.append(Entry);
  }
  return Result;
}

// Folder is declared before Connection, so the connection is destroyed first and the database is
// closed before the folder is removed. The migration modules are registered before the database is
// opened.
struct TBenchServiceDatabase {
  QTemporaryDir Folder;
  std::unique_ptr<TDbConnection> Connection;
  TBenchServiceDatabase() {
    RegisterTestMigrationModules();
    Connection = OpenTestDatabase(Folder.filePath(QStringLiteral("service.db")), true, tdwAsProgram);
  }
};

} // namespace

// Each iteration makes a new empty database with timing paused, so only Apply is measured and all
// 1,000 messages are new; closing the connection is outside the timing too.
static void BM_MessageApply1000(benchmark::State& AState) {
  const TAppMessages Messages = Entries(1000, 1);
  for (auto _ : AState) {
    AState.PauseTiming();
    TBenchServiceDatabase Db;
    TAppMessageRepository Repository(Db.Connection.get(), QStringLiteral("QEL_VARENTA"));
    Repository.CreateSchema();
    AState.ResumeTiming();
    const TAppMessageApplyResult Result = Repository.Apply(Messages, 1000);
    if (Result.Added != 1000) AState.SkipWithError("not every message was added");
    AState.PauseTiming();
    Db.Connection.reset();
    AState.ResumeTiming();
  }
}
BENCHMARK(BM_MessageApply1000)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_MessageListTwoWords5000(benchmark::State& AState) {
  TBenchServiceDatabase Db;
  TAppMessageRepository Repository(Db.Connection.get(), QStringLiteral("QEL_VARENTA"));
  Repository.CreateSchema();
  // Arg 1 stores dense texts and Arg 0 stores sparse ones, so the same query runs against both
  // spreads of words.
  Repository.Apply(Entries(5000, 1, AState.range(0) != 0), 5000);
  Repository.SetRead(3, 1, true);
  TAppMessageFilter Filter;
  // Both words are in Vocabulary but are written with different capitals.
  Filter.Query = QStringLiteral("Faktura ZAMÓWIENIE");
  int64_t Found = 0;
  for (auto _ : AState) {
    const TAppMessages Result = Repository.List(Filter, 1);
    Found = Result.size();
    benchmark::DoNotOptimize(Result);
  }
  // found is the size of the last result.
  AState.counters["found"] = static_cast<double>(Found);
}
BENCHMARK(BM_MessageListTwoWords5000)->ArgName("dense")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

static void BM_FaqSuggest12Stems5000(benchmark::State& AState) {
  TBenchServiceDatabase Db;
  TAppFaqRepository Repository(Db.Connection.get(), QStringLiteral("QEL_VARENTA"));
  Repository.CreateSchema();
  Repository.Apply(Entries(5000, 1, AState.range(0) != 0), 5000);
  const QString Text = QStringLiteral("Faktura korekta magazyn dokument kontrahent wydanie przyjęcie zamówienie cennik "
                                      "partia użytkownik uprawnienia");
  // The text holds 12 words of Vocabulary; the run is skipped if SuggestWords does not make 12 of
  // them.
  if (TAppFaqRepository::SuggestWords(Text).size() != 12) AState.SkipWithError("not 12 stems");
  int64_t Found = 0;
  for (auto _ : AState) {
    const TAppMessages Result = Repository.Suggest(Text, 10);
    Found = Result.size();
    benchmark::DoNotOptimize(Result);
  }
  AState.counters["found"] = static_cast<double>(Found);
}
BENCHMARK(BM_FaqSuggest12Stems5000)->ArgName("dense")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

namespace {

// Seed 11 gives the same threads on every call. Threads start an hour apart, and their five
// entries follow a minute apart, with odd entries from the client. Ids I * 10 + E stay distinct
// because E is at most 5: thread 3 gets 31 to 35.
TAppQuestionThreads Threads(int ACount) {
  TAppQuestionThreads Result;
  uint32_t Seed = 11;
  const QDateTime Start(QDate(2026, 1, 1), QTime(9, 0));
  for (int I = 1; I <= ACount; ++I) {
    TAppQuestionThread Thread;
    Thread.Id = I;
    Thread.Revision = I;
    Thread.Subject = Words(Seed, 6);
    Thread.Area = QStringLiteral("Magazyn i kartoteka towarów");
    Thread.Status = I % 3 == 0 ? aqsAnswered : aqsInProgress;
    Thread.AuthorId = 1 + I % 5;
    Thread.AuthorName = QStringLiteral("Użytkownik %1").arg(Thread.AuthorId);
    Thread.CreatedAt = Start.addSecs(3600LL * I);
    Thread.LastEntryAt = Thread.CreatedAt.addSecs(1800);
    Thread.LastFrom = I % 2 ? aqfQel : aqfClient;
    for (int E = 1; E <= 5; ++E) {
      TAppQuestionEntry Entry;
      Entry.Id = I * 10 + E;
      Entry.From = E % 2 ? aqfClient : aqfQel;
      Entry.Author = Entry.From == aqfQel ? QStringLiteral("QEL Software") : Thread.AuthorName;
      Entry.CreatedAt = Thread.CreatedAt.addSecs(60 * E);
      Entry.Content = Words(Seed, 40);
      Thread.Entries.append(Entry);
    }
    Result.append(Thread);
  }
  return Result;
}

} // namespace

// As in BM_MessageApply1000, setup and closing are outside the timing, and each iteration starts
// from an empty database.
static void BM_QuestionApply1000x5(benchmark::State& AState) {
  const TAppQuestionThreads Data = Threads(1000);
  for (auto _ : AState) {
    AState.PauseTiming();
    TBenchServiceDatabase Db;
    TAppQuestionRepository Repository(Db.Connection.get(), QStringLiteral("QEL_VARENTA"));
    Repository.CreateSchema();
    AState.ResumeTiming();
    if (Repository.Apply(Data, 1000, TAppQuestionLimit(), 90).Added != 1000) AState.SkipWithError("not every thread was added");
    AState.PauseTiming();
    Db.Connection.reset();
    AState.ResumeTiming();
  }
}
BENCHMARK(BM_QuestionApply1000x5)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_QuestionListAdmin1000(benchmark::State& AState) {
  TBenchServiceDatabase Db;
  TAppQuestionRepository Repository(Db.Connection.get(), QStringLiteral("QEL_VARENTA"));
  Repository.CreateSchema();
  Repository.Apply(Threads(1000), 1000, TAppQuestionLimit(), 90);
  // Marks ids 1, 4, 7, ..., 1000, which is 334 threads.
  for (int Id = 1; Id <= 1000; Id += 3) Repository.MarkRead(Id, 1);
  int64_t Listed = 0;
  for (auto _ : AState) {
    // listed counts the threads in the last result.
    const TAppQuestionThreads Result = Repository.List(TAppQuestionFilter(), 1, true);
    Listed = Result.size();
    benchmark::DoNotOptimize(Result);
  }
  AState.counters["listed"] = static_cast<double>(Listed);
}
BENCHMARK(BM_QuestionListAdmin1000)->Unit(benchmark::kMillisecond);

// The library's own main runs the benchmarks; no QApplication is made.
BENCHMARK_MAIN();
