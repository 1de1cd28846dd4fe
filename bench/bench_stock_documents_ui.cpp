// The warehouse documents window and the document editor on SQLite, offscreen: 10,000 items, 100,000
// documents of one year with 10 lines each (1,000,000 lines), plus an RW of 1,000 lines.
// Targets: opening the list of that year at most 1 s to a filled grid; a scanned code added to the RW
// of 1,000 lines at most 100 ms until the grid shows the line again (save, FIFO of the item, reload of
// every line with its prices and batches).
#include "stock_ui/uStockDocumentForm.h"
#include "stock_ui/uStockDocumentsForm.h"
#include "tests/support/uTestDatabase.h"
#include "uBenchStockDatabase.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

constexpr int cItems = 10000;
constexpr int cDocuments = 100000;
constexpr int cLinesPerDocument = 10;
constexpr int cScanLines = 1000;

struct TBenchDatabase : TBenchStockDatabase {
  int32_t ScanDocument = 0;
};

void Exec(TDbConnection& AConnection, const QString& ASql) { AConnection.ExecSQL(ASql); }

// Rows straight into the tables in one transaction: 3 receipts (PW) to 2 issues (RW) over 2025, a
// receipt of every item scanned later, and the RW of cScanLines lines the scans add to.
TBenchDatabase& Database() {
  static TBenchDatabase Db = [] {
    RegisterTestMigrationModules();
    TBenchDatabase D;
    const QString F = D.FirmText();
    TDbConnection& C = *D.Connection;
    const QString Numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    C.StartTransaction();
    Exec(C, Numbers.arg(cItems) +
                QStringLiteral("INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_zakupu) "
                               "SELECT %1, 1, 'T' || i, 'Towar ' || i, 'szt.', '23', (i % 1000) / 10.0 + 0.25 FROM n")
                    .arg(F));
    Exec(C, Numbers.arg(cDocuments) +
                QStringLiteral("INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, opis, utworzyl, "
                               "wersja) SELECT %1, CASE WHEN i % 5 < 3 THEN 1 ELSE 2 END, 2025, i, "
                               "date('2025-01-01', '+' || (i % 365) || ' days') || ' 00:00:00.000', 'Dokument ' || i, "
                               "'Anna', 0 FROM n")
                    .arg(F));
    Exec(C, Numbers.arg(cDocuments * cLinesPerDocument) +
                QStringLiteral("INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola) "
                               "SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, (i * 7919) % %2 + 1, "
                               "CASE WHEN ((i - 1) / %1 + 1) % 5 < 3 THEN i % 11 + 1.25 ELSE -(i % 5 + 1) END, "
                               "(i % 97) + 0.5, 1 FROM n")
                    .arg(cLinesPerDocument)
                    .arg(cItems));
    // Enough stock of the scanned items, then the RW they are scanned into.
    Exec(C, QStringLiteral("INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, wersja) "
                           "VALUES (%1, 1, 2024, 1, '2024-12-31 00:00:00.000', 0)")
                .arg(F));
    Exec(C, Numbers.arg(cScanLines) +
                QStringLiteral("INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola, "
                               "partia) SELECT (SELECT MAX(id) FROM magazyn_dokument), i, i, 1000000, 1.5, 1, 'P' || i "
                               "FROM n"));
    Exec(C, QStringLiteral("INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, wersja) "
                           "VALUES (%1, 2, 2026, 1, '2026-01-02 00:00:00.000', 0)")
                .arg(F));
    Exec(C, Numbers.arg(cScanLines) +
                QStringLiteral("INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola) "
                               "SELECT (SELECT MAX(id) FROM magazyn_dokument), i, i, -2, 0, 1 FROM n"));
    C.Commit();
    Exec(C, QStringLiteral("ANALYZE"));
    D.ScanDocument = static_cast<int32_t>(SqlQueryInteger(C, QStringLiteral("SELECT MAX(id) FROM magazyn_dokument")));
    QList<int32_t> Scanned;
    for (int i = 1; i <= cScanLines; ++i) Scanned << i;
    D.Connection->StartTransaction();
    D.Repository->RebuildFifo(Scanned);
    D.Connection->Commit();
    return D;
  }();
  return Db;
}

TProductAccess FullAccess() {
  TProductAccess Access;
  Access.UserName = QStringLiteral("Anna");
  Access.Stock = {upView, upAdd, upEdit, upDelete, upPrint};
  return Access;
}

void BM_OpenDocumentsList(benchmark::State& AState) {
  TBenchDatabase& D = Database();
  // The first opening also fills the page cache and the program's memory.
  double FirstMs = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    TfrmStockDocuments Form(nullptr, D.Repository.get(), D.Company, FullAccess(), QDate(2025, 6, 15), false);
    const int Rows = GridRowCount(Form.View());
    AState.SetIterationTime(static_cast<double>(Timer.nsecsElapsed()) / 1e9);
    if (FirstMs == 0) FirstMs = static_cast<double>(Timer.nsecsElapsed()) / 1e6;
    AState.counters["first_ms"] = FirstMs;
    AState.counters["rows"] = Rows;
    // The repository's share: the same read without the window.
    QElapsedTimer Read;
    Read.start();
    benchmark::DoNotOptimize(D.Repository->GetDocuments(D.Firm, 2025, {}).size());
    AState.counters["repository_ms"] = static_cast<double>(Read.nsecsElapsed()) / 1e6;
    if (Rows != cDocuments) AState.SkipWithError("not every document listed");
  }
}
BENCHMARK(BM_OpenDocumentsList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ScanIntoLargeDocument(benchmark::State& AState) {
  TBenchDatabase& D = Database();
  TStockDocument Document;
  D.Repository->FindDocument(D.ScanDocument, Document);
  TfrmStockDocument Form(nullptr, D.Repository.get(), D.Company, Document, FullAccess(), {});
  int Item = 0;
  for (auto _ : AState) {
    const QString Code = QStringLiteral("T%1").arg(Item++ % cScanLines + 1);
    QElapsedTimer Timer;
    Timer.start();
    const bool Added = Form.ScanCode(Code);
    AState.SetIterationTime(static_cast<double>(Timer.nsecsElapsed()) / 1e9);
    if (!Added || GridRowCount(Form.View()) != cScanLines) AState.SkipWithError(Form.StatusText().toUtf8().constData());
    // The focused row is the scanned line: priced from its batch, the batch named.
    const int Row = FocusedGridRow(Form.View());
    if (Row < 0 || AppGridCurrency(GridValue(Form.View(), Row, TfrmStockDocument::colPrice)) != Currency::Parse(QStringLiteral("1.5"), rndHalfAwayFromZero) ||
        !GridValue(Form.View(), Row, TfrmStockDocument::colBatch).toString().startsWith(u'P'))
      AState.SkipWithError("the scanned line lacks its price or batch");
  }
  AState.counters["lines"] = GridRowCount(Form.View());
}
BENCHMARK(BM_ScanIntoLargeDocument)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
