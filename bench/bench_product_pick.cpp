// The product picker over 50,000 catalogue items on SQLite, offscreen: the texts the search looks in are
// folded once, when the window is made; every keystroke filters them in memory and rewrites the grid.
// Target: the filtering of a keystroke at most 30 ms; printed also with the grid refilled, where writing
// the rows grows with the rows shown (all 50,000 when the search is emptied).
#include "stock_ui/uProductPickForm.h"
#include "uBenchStockDatabase.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <vector>

namespace {

constexpr int cItems = 50000;

// What a user types, one keystroke at a time, and deletes again.
const char* const cTyped[] = {"k", "ka", "kaw", "kawa", "kawa ", "kawa 1", "kawa 12", "kawa 1", "kawa", "", "z",
                              "zo", "zol", "zolw", "", "g", "gr", "grupa 4", "grupa 47", ""};

TBenchStockDatabase& Database() {
  static TBenchStockDatabase* Db = [] {
    auto* D = new TBenchStockDatabase;
    D->Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                           "INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_netto, cena_brutto, "
                           "cena_zakupu, grupa, pkwiu) "
                           "SELECT %1, CASE WHEN i % 20 = 0 THEN 2 ELSE 1 END, 'TOW-' || i, "
                           "CASE i % 3 WHEN 0 THEN 'Kawa ziarnista ' WHEN 1 THEN 'Żółw ogrodowy ' ELSE 'Herbata ' END || i, "
                           "'szt.', '23', 10, 12.3, 7, 'Grupa ' || (i % 50), '10.83.11.0' FROM n")
                .arg(D->FirmText(), QString::number(cItems)));
    D->AddOpeningReceipt(5);
    return D;
  }();
  return *Db;
}

TCompany Firm() {
  TCompany Company;
  Database().Repository->Companies().FindById(Database().Firm, Company);
  return Company;
}

double GMeanKeystroke = 0;
double GSlowestNarrowing = 0; // a keystroke that types a character
double GSlowestClearing = 0;  // the search emptied: all 50,000 rows written again
double GOpen = 0;
double GFilterOnly = 0;       // a keystroke that matches nothing: the filtering alone, no row written

void BM_OpenPicker(benchmark::State& AState) {
  const TCompany Company = Firm();
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    TfrmProductPick Form(nullptr, Database().Repository.get(), Company, {}, true);
    GOpen = ElapsedMs(Timer);
    benchmark::DoNotOptimize(Form.Items().size());
  }
}
BENCHMARK(BM_OpenPicker)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PickerKeystroke(benchmark::State& AState) {
  const TCompany Company = Firm();
  TfrmProductPick Form(nullptr, Database().Repository.get(), Company, {}, true);
  Form.show();
  QCoreApplication::processEvents();
  std::vector<double> Times;
  size_t Next = 0;
  for (auto _ : AState) {
    const QString Text = QString::fromUtf8(cTyped[Next++ % std::size(cTyped)]);
    QElapsedTimer Timer;
    Timer.start();
    Form.SearchEdit()->setText(Text);
    const double Ms = ElapsedMs(Timer);
    Times.push_back(Ms);
    double& Slowest = Text.isEmpty() ? GSlowestClearing : GSlowestNarrowing;
    Slowest = std::max(Slowest, Ms);
    benchmark::DoNotOptimize(Form.Items().size());
  }
  double Sum = 0;
  for (const double T : Times) Sum += T;
  GMeanKeystroke = Sum / static_cast<double>(Times.size());
}
BENCHMARK(BM_PickerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(static_cast<int64_t>(std::size(cTyped)) * 5);

// Texts that match no item, typed in turn: each keystroke folds the search text and looks through the
// 50,000 prepared texts, and writes no row.
void BM_PickerFilterOnly(benchmark::State& AState) {
  const TCompany Company = Firm();
  TfrmProductPick Form(nullptr, Database().Repository.get(), Company, {}, true);
  Form.SearchEdit()->setText(QStringLiteral("brak"));
  int Next = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    Form.SearchEdit()->setText(QStringLiteral("brak ") + QString::number(Next++ % 10));
    GFilterOnly = std::max(GFilterOnly, ElapsedMs(Timer));
    benchmark::DoNotOptimize(Form.Items().size());
  }
}
BENCHMARK(BM_PickerFilterOnly)->Unit(benchmark::kMillisecond)->Iterations(50);

void Verdicts() {
  std::printf("Picker over %d items: opening %.1f ms (catalogue read once, search texts folded once)\n", cItems, GOpen);
  PrintVerdict("Filtering of a keystroke over the prepared texts (slowest, no row written)", GFilterOnly, 30);
  PrintVerdict("Keystroke of the search, grid refilled (mean)", GMeanKeystroke, 30);
  PrintVerdict("Slowest keystroke typing a character", GSlowestNarrowing, 30);
  PrintVerdict("Slowest emptying of the search (all rows written again)", GSlowestClearing, 30);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  return RunStockBenchmarks(argc, argv, Verdicts);
}
