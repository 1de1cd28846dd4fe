// The JPK_MAG window over one year of one warehouse: 24,000 documents of 8 lines (receipts as PZ, issues
// as WZ) in a seeded SQLite firm, offscreen. Timed once each: the reload until both grids are filled,
// the reads alone (the document source and the counts) measured the same way, so that the rest is the
// filling of the grids, and the check of the file against the installed schema set.
// The schema folder: VARENTA_SCHEMA_FOLDER, else ../shared/jpk-schemas beside the source tree.
// Targets: the reload <= 3 s, of it the filling <= 500 ms; the check is printed.
#include "jpk/uStockJpkMagSource.h"
#include "jpk/windows/uStockJpkMagForm.h"
#include "uBenchStockDatabase.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

constexpr int cDocuments = 24000;
constexpr int cLines = 8;

struct TFigures {
  double ReloadMs = 0;
  double ReadsMs = 0;
  double CheckMs = 0;
  int Documents = 0;
  bool Checked = false;
  QString Status;
} GFigures;

void BM_JpkMagWindowYear(benchmark::State& AState) {
  TBenchStockDatabase db;
  db.AddItems(500);
  db.AddMoves(cDocuments, cLines, 500);
  db.Exec(QStringLiteral("UPDATE magazyn_dokument SET rodzaj = 3, kontrahent_nazwa = 'Dostawca' WHERE rodzaj = 1"));
  db.Exec(QStringLiteral("UPDATE magazyn_dokument SET rodzaj = 4, kontrahent_nazwa = 'Odbiorca' WHERE rodzaj = 2"));
  db.Exec(QStringLiteral("UPDATE magazyn_pozycja SET cena = 7.5 WHERE cena = 0"));
  db.Company.Regon = QStringLiteral("123456785");
  db.Company.AddressLine1 = QStringLiteral("ul. Długa 1");
  db.Company.AddressLine2 = QStringLiteral("00-950 Warszawa");
  db.Company.Voivodeship = db.Company.County = db.Company.Commune = QStringLiteral("Warszawa");
  db.Repository->Companies().Save(db.Company);
  const QDate from(2024, 1, 1);
  const QDate to(2024, 12, 31);
  QTemporaryDir cache;
  TProductAccess access;
  access.UserName = QStringLiteral("Anna");

  for (auto _ : AState) {
    TfrmStockJpkMag form(nullptr, db.Repository.get(), db.Company, QDate(2025, 1, 15), QStringLiteral("1471"), access);
    form.SetClock([] { return QDateTime(QDate(2025, 1, 15), QTime(10, 0)); });
    form.SetSchemaRoot(cache.path());
    form.show();
    form.SetPeriod(from, to); // warms the cache of the database file

    QElapsedTimer timer;
    timer.start();
    form.LoadDocuments();
    GFigures.ReloadMs = ElapsedMs(timer);
    GFigures.Documents = static_cast<int>(form.Documents().size());

    timer.restart();
    TStockJpkMagIssues issues;
    const TStockJpkMagDocuments documents =
        LoadJpkMagDocuments(db.Repository.get(), db.Firm, 0, from, to, jmv1, {}, issues);
    const TStockJpkMagCounts counts = LoadJpkMagCounts(db.Repository.get(), db.Firm, 0, from, to, nullptr);
    GFigures.ReadsMs = ElapsedMs(timer);
    benchmark::DoNotOptimize(documents.size() + counts.size());

    timer.restart();
    GFigures.Checked = form.CheckFile();
    GFigures.CheckMs = ElapsedMs(timer);
    GFigures.Status = form.StatusText();
  }
}
BENCHMARK(BM_JpkMagWindowYear)->Unit(benchmark::kMillisecond)->Iterations(1);

void PrintVerdicts() {
  std::printf("documents in the window: %d\n", GFigures.Documents);
  PrintVerdict("reload until both grids are filled", GFigures.ReloadMs, 3000);
  PrintVerdict("of it filling the grids (reload - reads)", GFigures.ReloadMs - GFigures.ReadsMs, 500);
  std::printf("CheckFile (reload, checks, BuildXml, validation): %.2f ms, %s: %s\n", GFigures.CheckMs,
              GFigures.Checked ? "file ready" : "no file", GFigures.Status.toUtf8().constData());
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("VARENTA_SCHEMA_FOLDER"))
    qputenv("VARENTA_SCHEMA_FOLDER", QDir::cleanPath(QStringLiteral(VARENTA_SOURCE_DIR "/../shared/jpk-schemas")).toUtf8());
  QApplication app(argc, argv);
  return RunStockBenchmarks(argc, argv, PrintVerdicts);
}
