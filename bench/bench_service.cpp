// The maker's service texts: ToHtml of 1 MB and 2 MB of mixed markup (the 2 MB run should stay within 2.5
// times the 1 MB one: no quadratic step), and VerifyToken of a token over a 64 KiB payload.
#include "service/uAppMessageText.h"
#include "service/uServiceSignature.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

// One screenful of every block kind and inline rule, repeated up to the size.
QString MixedMarkup(qsizetype ASize) {
  const QString block = QString::fromUtf8(
      "## Nowości w wersji %1\n"
      "Program **Varenta** ma nowe *okno* stanów; zobacz https://qel.pl/nowosci/%1. Kod `ZAM-%1` i [opis](https://qel.pl/opis)  \n"
      "druga linia akapitu z \\*gwiazdkami\\* i znakami < & >.\n\n"
      "- pierwszy punkt listy\n  - zagnieżdżony punkt z **pogrubieniem**\n- drugi punkt\n1. numerowany\n2) następny\n\n"
      "| Towar | Ilość | Kwota |\n|---|:---:|---:|\n| Śruba M8 | 1 200 | 2 500,00 zł |\n| Nakrętka \\| M8 | 30 | 12% |\n\n"
      "> Cytat z *odpowiedzi*\n> > zagnieżdżony cytat\n\n"
      "```\nfor (;;) { x = a * b; }\n```\n---\n\n");
  QString text;
  for (int i = 0; text.size() < ASize; ++i) text += block.arg(i);
  text.truncate(ASize);
  return text;
}

const QString& Markup(int AMegabytes) {
  static const QString one = MixedMarkup(1024 * 1024);
  static const QString two = MixedMarkup(2 * 1024 * 1024);
  return AMegabytes == 1 ? one : two;
}

} // namespace

static void BM_ToHtml(benchmark::State& AState) {
  const QString& text = Markup(static_cast<int>(AState.range(0)));
  for (auto _ : AState) benchmark::DoNotOptimize(TAppMessageText::ToHtml(text));
  AState.SetBytesProcessed(AState.iterations() * text.size());
}
BENCHMARK(BM_ToHtml)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both sizes in one iteration, so the printed ratio comes from the same moment of the machine's load.
static void BM_ToHtmlRatio2MbTo1Mb(benchmark::State& AState) {
  double one = 0, two = 0;
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(TAppMessageText::ToHtml(Markup(1)));
    one += static_cast<double>(timer.nsecsElapsed());
    timer.restart();
    benchmark::DoNotOptimize(TAppMessageText::ToHtml(Markup(2)));
    two += static_cast<double>(timer.nsecsElapsed());
  }
  AState.counters["ratio"] = two / one;
}
BENCHMARK(BM_ToHtmlRatio2MbTo1Mb)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_VerifyToken64KiB(benchmark::State& AState) {
  QByteArray privateKey, publicKey;
  TServiceSignature::GenerateKeyPair(privateKey, publicKey);
  QByteArray payload(64 * 1024, '\0');
  for (qsizetype i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>('a' + i % 26);
  const QString token = TServiceSignature::CreateToken(payload, privateKey, QStringLiteral("bench"));
  QByteArray verified;
  for (auto _ : AState) {
    if (!TServiceSignature::VerifyToken(token, publicKey, verified)) AState.SkipWithError("token refused");
    benchmark::DoNotOptimize(verified);
  }
}
BENCHMARK(BM_VerifyToken64KiB)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
