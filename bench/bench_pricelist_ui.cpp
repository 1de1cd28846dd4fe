// The price list editor opened on a stored list of 5,000 product items in a catalogue of 50,000 items, on
// SQLite, offscreen: from reading the list (FindPriceList: headers, items joined to their catalogue rows,
// contractors) to the editor's grid filled with every "Cena w cenniku", which comes from the items' own
// catalogue copies, with no query per item. Target: at most 300 ms. The read alone is printed beside it.
#include "stock/uPriceListRepository.h"
#include "stock_ui/uPriceListForm.h"
#include "uBenchStockDatabase.h"

#include <QApplication>

#include <algorithm>

namespace {

constexpr int cItems = 50000;
constexpr int cListItems = 5000;

struct TBenchPriceListDatabase : TBenchStockDatabase {
  std::unique_ptr<TPriceListRepository> Prices = std::make_unique<TPriceListRepository>(Repository.get());
  int32_t ListId = 0;
};

TBenchPriceListDatabase& Database() {
  static TBenchPriceListDatabase* Db = [] {
    auto* D = new TBenchPriceListDatabase;
    D->Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                           "INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_netto, cena_brutto, "
                           "od_brutto, cena_zakupu, grupa) "
                           "SELECT %1, 1, 'TOW-' || i, 'Towar ' || i, 'szt.', '23', 10 + i % 97, "
                           "ROUND((10 + i % 97) * 1.23, 2), i % 2, 7, 'Grupa ' || (i % 50) FROM n")
                .arg(D->FirmText(), QString::number(cItems)));
    D->Exec(QStringLiteral("INSERT INTO cennik (id_firma, nazwa, aktywny, utworzyl, data_utworzenia, zmienil, "
                           "data_modyfikacji, wersja) VALUES (%1, 'Hurt', 1, 'Anna', '2025-01-01 08:00:00.000', 'Anna', "
                           "'2025-01-01 08:00:00.000', 0)")
                .arg(D->FirmText()));
    D->ListId = static_cast<int32_t>(D->Integer(QStringLiteral("SELECT MAX(id) FROM cennik")));
    // Every tenth item of the catalogue: half with a price, half with a discount of 2 to 4 decimals.
    D->Exec(QStringLiteral("INSERT INTO cennik_pozycja (id_cennik, id_towar, cena_netto, rabat) "
                           "SELECT %1, t.id, CASE WHEN t.id % 20 = 0 THEN 9.99 END, "
                           "CASE WHEN t.id % 20 <> 0 THEN 12.3456 END FROM towar t WHERE t.id % 10 = 0 ORDER BY t.id "
                           "LIMIT %2")
                .arg(D->ListId)
                .arg(cListItems));
    D->Exec(QStringLiteral("INSERT INTO cennik_kontrahent (id_firma, id_kontrahent, id_cennik) VALUES (%1, 7, %2)")
                .arg(D->FirmText())
                .arg(D->ListId));
    return D;
  }();
  return *Db;
}

TCompany Firm() {
  TCompany Company;
  Database().Repository->Companies().FindById(Database().Firm, Company);
  return Company;
}

double GOpenMs = 1e9;
double GReadMs = 1e9;
qsizetype GRows = 0;

void BM_OpenPriceListEditor(benchmark::State& AState) {
  const TCompany Company = Firm();
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    TPriceList List;
    Database().Prices->FindPriceList(Database().ListId, List);
    TfrmPriceList Form(nullptr, Database().Prices.get(), Company, List, QStringLiteral("Anna"), {});
    GOpenMs = std::min(GOpenMs, ElapsedMs(Timer));
    GRows = GridRowCount(Form.ItemsView());
    benchmark::DoNotOptimize(Form.ItemsView()->ColumnAtPosition(TfrmPriceList::colListPrice)->DisplayText(0));
  }
}
BENCHMARK(BM_OpenPriceListEditor)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindPriceList(benchmark::State& AState) {
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    TPriceList List;
    Database().Prices->FindPriceList(Database().ListId, List);
    GReadMs = std::min(GReadMs, ElapsedMs(Timer));
    benchmark::DoNotOptimize(List.Items.size());
  }
}
BENCHMARK(BM_FindPriceList)->Unit(benchmark::kMillisecond)->Iterations(5);

void Verdicts() {
  std::printf("Price list of %d product items over a catalogue of %d items; %lld rows in the grid\n", cListItems, cItems,
              static_cast<long long>(GRows));
  std::printf("Reading the list (FindPriceList) alone, best of 5: %.1f ms\n", GReadMs);
  PrintVerdict("FindPriceList to the editor's filled grid with every list price (best of 5)", GOpenMs, 300);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  return RunStockBenchmarks(argc, argv, Verdicts);
}
