// The question windows over a SQLite file: the questions window over 1,000 stored threads, from its
// creation to the filled list (target: 300 ms), and the page of a thread of 200 entries (target: 50 ms).
#include "service/uAppFaq.h"
#include "service/uAppQuestionRepository.h"
#include "service/uAppQuestionUpdate.h"
#include "service/windows/uAppQuestionsForm.h"
#include "tests/support/uTestDatabase.h"
#include "ui/uAppGridRoutines.h"
#include "uBenchVerdict.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Builds a thread whose every field follows from AId: it is answered when AId is divisible by 3,
// its author is 1 + AId % 4, and it is created AId % 400 days after the base day. Its entries
// alternate between client (even i) and aqfQel (odd i), ten minutes apart.
TAppQuestionThread Thread(int32_t AId, int AEntries) {
  TAppQuestionThread thread;
  thread.Id = AId;
  thread.Revision = AId;
  thread.Subject = QStringLiteral("Jak poprawić dokument magazynowy nr %1?").arg(AId);
  thread.Area = QStringLiteral("Magazyn i kartoteka towarów");
  thread.Status = AId % 3 == 0 ? aqsAnswered : aqsInProgress;
  thread.AuthorId = 1 + AId % 4;
  thread.AuthorName = QStringLiteral("Użytkownik %1").arg(thread.AuthorId);
  thread.CreatedAt = QDateTime(QDate(2025, 1, 1).addDays(AId % 400), QTime(9, 0));
  for (int i = 0; i < AEntries; ++i) {
    TAppQuestionEntry entry;
    // Ids stay distinct while AEntries is at most 1,000: thread 7 with 200 entries gets 7000 to
    // 7199.
    entry.Id = AId * 1000 + i;
    entry.From = i % 2 ? aqfQel : aqfClient;
    entry.Author = entry.From == aqfQel ? QString() : thread.AuthorName;
    entry.CreatedAt = thread.CreatedAt.addSecs(600 * i);
    // aqfQel entries carry markup (emphasis, a list and a link), and client entries carry <, & and
    // a CRLF break, so building the page has to handle both kinds of text.
    entry.Content = entry.From == aqfQel
                        ? QStringLiteral("Otwórz **dokument**, wybierz *Korekta* i zapisz.\n\n- krok 1\n- krok 2 [%1](https://qel.example.pl/p/%1)")
                              .arg(i)
                        : QStringLiteral("Wpis %1 klienta <z nawiasami> & znakami\r\ndruga linia").arg(i);
    thread.Entries << entry;
  }
  // constLast needs at least one entry, so AEntries must be positive; both callers pass 2 or 200.
  thread.LastEntryAt = thread.Entries.constLast().CreatedAt;
  thread.LastFrom = thread.Entries.constLast().From;
  // Every fifth thread gets a DeleteAt, set AId % 90 days after a fixed far-off day.
  if (AId % 5 == 0) thread.DeleteAt = QDateTime(QDate(2099, 1, 1), QTime(0, 0)).addDays(AId % 90);
  return thread;
}

void QuestionsWindow(benchmark::State& AState) {
  QTemporaryDir dir;
  auto db = OpenTestDatabase(dir.filePath(QStringLiteral("q.db")), true);
  TAppQuestionRepository store(db.get(), QStringLiteral("QEL_VARENTA"));
  store.CreateSchema();
  TAppQuestionThreads threads;
  for (int32_t id = 1; id <= 1000; ++id) threads << Thread(id, 2);
  // All 1,000 threads of two entries are stored once, before timing, so every iteration opens the
  // window over the same data.
  store.Apply(threads, 1000, TAppQuestionLimit(), -1);
  TAppFaqRepository faq(db.get(), QStringLiteral("QEL_VARENTA"));
  faq.CreateSchema();
  TAppQuestionSettings settings;
  settings.Messages.Product = QStringLiteral("QEL_VARENTA");
  // The lambda holds db by reference; db lives until the function returns, which is after every
  // form made in the loop is gone.
  settings.Messages.Connection = [&db] { return db.get(); };
  settings.Messages.UserId = 1;
  settings.IsAdmin = true;
  double total = 0;
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    TfrmAppQuestions form(nullptr, settings, TfrmAppQuestions::pgQuestions, 0);
    // The events queued by the construction are run before the clock is read, so the filling of
    // the list is counted.
    QCoreApplication::processEvents();
    // Nanoseconds are turned into milliseconds. The mean per iteration is stored after the loop,
    // and it leaves out the form's destruction.
    total += timer.nsecsElapsed() / 1e6;
    if (GridRowCount(form.View()) != 1000) AState.SkipWithError("the list is not full");
  }
  Results()["window"] = total / static_cast<double>(AState.iterations());
}
BENCHMARK(QuestionsWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

void ThreadPage(benchmark::State& AState) {
  const TAppQuestionThread thread = Thread(7, 200);
  double total = 0;
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    // Only the building of the page's HTML is timed; no window is made.
    const QString page = TfrmAppQuestions::ThreadHtml(thread, true);
    total += timer.nsecsElapsed() / 1e6;
    benchmark::DoNotOptimize(page.size());
  }
  Results()["page"] = total / static_cast<double>(AState.iterations());
}
BENCHMARK(ThreadPage)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  RegisterTestMigrationModules();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n");
  // The verdicts read the means that the two benchmarks stored.
  Verdict("Questions window, 1,000 threads, opening to the filled list", Results()["window"], 300);
  Verdict("Page of a thread of 200 entries", Results()["page"], 50);
  benchmark::Shutdown();
  return 0;
}
