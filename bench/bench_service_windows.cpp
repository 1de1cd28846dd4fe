// The service windows over a SQLite file: the messages list refilled over 2,000 stored messages
// (target: 200 ms) and the FAQ view over 5,000 entries searched for two words, from the typing timer's
// tick to the filled grid (target: 150 ms).
#include "service/uAppFaq.h"
#include "service/uAppMessageRepository.h"
#include "service/windows/uAppFaqView.h"
#include "service/windows/uAppMessagesForm.h"
#include "tests/support/uTestDatabase.h"
#include "uBenchVerdict.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Titles and contents pick two of these eight words, and the FAQ search terms are pairs of them.
const QString Words[] = {QStringLiteral("magazyn"), QStringLiteral("dokument"), QStringLiteral("partia"),
                         QStringLiteral("wydruk"), QStringLiteral("faktura"), QStringLiteral("inwentaryzacja"),
                         QStringLiteral("kontrahent"), QStringLiteral("kopia")};

TAppMessages Texts(int ACount) {
  TAppMessages result;
  for (int i = 1; i <= ACount; ++i) {
    TAppMessage m;
    m.Id = i;
    m.Revision = i;
    // The two word indexes are i % 8 and (i / 8) % 8, and the number fills %3. For example, i = 10
    // gives "Jak partia dokument nr 10?".
    m.Title = QStringLiteral("Jak %1 %2 nr %3?").arg(Words[i % 8], Words[(i / 8) % 8]).arg(i);
    m.Category = QStringLiteral("Kategoria %1").arg(i % 12);
    // Every 50th message is important, which makes 40 of the 2,000.
    m.Important = i % 50 == 0;
    // Publication dates repeat over a 700-day span starting at 2024-01-01.
    m.PublishedAt = QDateTime(QDate(2024, 1, 1).addDays(i % 700), QTime(9, 0));
    m.Content = QStringLiteral("Treść %1: **%2** i %3.").arg(i).arg(Words[(i + 3) % 8], Words[(i + 5) % 8]);
    result.append(m);
  }
  return result;
}

void MessagesList(benchmark::State& AState) {
  QTemporaryDir dir;
  auto db = OpenTestDatabase(dir.filePath(QStringLiteral("b.db")), true);
  TAppMessageRepository store(db.get(), QStringLiteral("QEL_VARENTA"));
  store.CreateSchema();
  store.Apply(Texts(2000), 2000);
  TAppMessageSettings settings;
  // The lambda hands back the same connection each time it is called; db is declared before form,
  // so it outlives the form.
  settings.Connection = [&db] { return db.get(); };
  settings.UserId = 1;
  TfrmAppMessages form(nullptr, settings, 0);
  double total = 0;
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    // Processing events inside the timed span counts any work that LoadList posts to the event
    // loop.
    form.LoadList(0);
    QCoreApplication::processEvents();
    total += timer.nsecsElapsed() / 1e6;
  }
  // The mean milliseconds per iteration are kept for the verdict that main prints against 200 ms.
  Results()["messages"] = total / static_cast<double>(AState.iterations());
}
BENCHMARK(MessagesList)->Unit(benchmark::kMillisecond)->Iterations(10);

void FaqSearch(benchmark::State& AState) {
  QTemporaryDir dir;
  auto db = OpenTestDatabase(dir.filePath(QStringLiteral("f.db")), true);
  TAppFaqRepository store(db.get(), QStringLiteral("QEL_VARENTA"));
  store.CreateSchema();
  store.Apply(Texts(5000), 5000);
  QWidget host;
  TAppFaqView view(&host);
  view.Load(&store);
  host.show();
  // Showing the view and handling its first events before the loop keeps the initial layout out of
  // the timings.
  QCoreApplication::processEvents();
  double total = 0;
  int round = 0;
  for (auto _ : AState) {
    // The search text alternates between two pairs, so each tick searches for something different
    // from the last. The text is set before the timer starts, so only the work from the tick
    // onward is timed.
    view.SearchEdit()->setText(round++ % 2 ? QStringLiteral("magazyn dokument") : QStringLiteral("partia wydruk"));
    QElapsedTimer timer;
    timer.start();
    // Emits the typing timer's timeout signal directly instead of waiting for its interval to run
    // out.
    QMetaObject::invokeMethod(view.SearchTimer(), "timeout");
    QCoreApplication::processEvents();
    total += timer.nsecsElapsed() / 1e6;
    benchmark::DoNotOptimize(view.ShownCount());
  }
  Results()["faq"] = total / static_cast<double>(AState.iterations());
}
BENCHMARK(FaqSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
  // Falls back to the offscreen platform unless one is already set, so the windows run without a
  // display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  RegisterTestMigrationModules();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n");
  // Printed after every benchmark has run, comparing the stored means with the 200 ms and 150 ms
  // targets.
  Verdict("Messages list refilled, 2,000 messages", Results()["messages"], 200);
  Verdict("FAQ view, 5,000 entries, two-word search", Results()["faq"], 150);
  benchmark::Shutdown();
  return 0;
}
