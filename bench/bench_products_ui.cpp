// The catalogue window on SQLite, offscreen: 20,000 items (18,000 goods, 1,000 sets of two goods each,
// 1,000 services), 100,000 documents of 10 lines each (1,000,000 lines) and 200 customer orders.
// Target: a keystroke in the search box of the goods window until the list is filtered (grid rewritten
// and painted) at most 100 ms. Printed as well: opening the window (every item with its stock, FIFO
// value and reservations) to a filled grid.
#include "stock_ui/uProductsForm.h"
#include "uBenchStockDatabase.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

constexpr int cGoods = 18000;
constexpr int cSets = 1000;
constexpr int cServices = 1000;
constexpr int cDocuments = 100000;
constexpr int cLinesPerDocument = 10;
constexpr int cOrders = 200;

struct TBenchDatabase : TBenchOrderDatabase {
  TCompany Company;
};

// Goods 1..cGoods with varied names, then the sets (each of two goods), then the services; the
// documents' lines on the goods; customer orders of five lines.
TBenchDatabase& Database() {
  static TBenchDatabase Db = [] {
    TBenchDatabase D;
    D.Repository->Companies().FindById(D.Firm, D.Company);
    const QString Numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    D.Connection->StartTransaction();
    D.Exec(Numbers.arg(cGoods + cSets + cServices) +
           QStringLiteral("INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_netto, "
                          "cena_brutto, cena_zakupu, grupa, stan_minimalny) "
                          "SELECT %1, CASE WHEN i <= %2 THEN 1 WHEN i <= %3 THEN 3 ELSE 2 END, "
                          "CASE WHEN i <= %2 THEN 'TOW-' WHEN i <= %3 THEN 'ZES-' ELSE 'USL-' END || substr('0000' || i, -5), "
                          "CASE i % 5 WHEN 0 THEN 'Krzesło dębowe ' WHEN 1 THEN 'Stół rozkładany ' WHEN 2 THEN "
                          "'Półka ścienna ' WHEN 3 THEN 'Szafa przesuwna ' ELSE 'Łóżko podwójne ' END || i, "
                          "'szt.', '23', (i % 500) + 9.99, round(((i % 500) + 9.99) * 1.23, 2), (i % 1000) / 10.0 + 0.25, "
                          "'Grupa ' || (i % 50), CASE WHEN i % 7 = 0 THEN 40 ELSE 0 END FROM n")
               .arg(D.FirmText())
               .arg(cGoods)
               .arg(cGoods + cSets));
    D.Exec(Numbers.arg(cSets * 2) +
           QStringLiteral("INSERT INTO towar_skladnik (id_towar, id_towar_skladnik, kolejnosc, ilosc) "
                          "SELECT %1 + (i + 1) / 2, (i * 37) % %1 + 1, 2 - i % 2, 1 + i % 3 FROM n")
               .arg(cGoods));
    D.AddMoves(cDocuments, cLinesPerDocument, cGoods);
    D.Connection->Commit();
    D.Exec(QStringLiteral("ANALYZE"));
    for (int i = 1; i <= cOrders; ++i) {
      TStockOrder Order = InitStockOrder(D.Firm, sokCustomer, QDate(2025, 6, 1));
      Order.Party = TStockParty::Make(i, QStringLiteral("Klient %1").arg(i), QString());
      for (int Line = 0; Line < 5; ++Line)
        Order.Lines.append(InitStockOrderLine((i * 13 + Line * 101) % cGoods + 1, Currency::FromInt(1 + Line), Currency(),
                                              QString(), Currency()));
      D.Orders->SaveOrder(Order, QStringLiteral("Anna"));
    }
    return D;
  }();
  return Db;
}

TProductAccess FullAccess() {
  TProductAccess Access;
  Access.UserName = QStringLiteral("Anna");
  Access.Products = {upView, upAdd, upEdit, upDelete};
  Access.Stock = {upView, upAdd, upEdit, upDelete};
  return Access;
}

void BM_OpenCatalogue(benchmark::State& AState) {
  TBenchDatabase& D = Database();
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    TfrmProducts Form(nullptr, D.Repository.get(), D.Company, FullAccess(), pcmGoods);
    const int Rows = GridRowCount(Form.View());
    AState.SetIterationTime(ElapsedMs(Timer) / 1000);
    AState.counters["rows"] = Rows;
    if (Rows != cGoods + cSets) AState.SkipWithError("not every item listed");
  }
}
BENCHMARK(BM_OpenCatalogue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// One key typed into the search box of the shown window, as the keyboard sends it, until the events it
// caused (the rewritten grid painted) are done. The texts are typed key by key and cleared between.
void BM_SearchKeystroke(benchmark::State& AState) {
  TBenchDatabase& D = Database();
  TfrmProducts Form(nullptr, D.Repository.get(), D.Company, FullAccess(), pcmGoods);
  Form.show();
  QCoreApplication::processEvents();
  QLineEdit* Search = Form.SearchEdit();
  Search->setFocus();
  const QStringList Texts{QStringLiteral("krzeslo 1"), QStringLiteral("tow-012"), QStringLiteral("grupa 7"),
                          QStringLiteral("łóżko"), QStringLiteral("zes-")};
  int Text = 0;
  int Position = 0;
  double Worst = 0;
  double Total = 0;
  qsizetype Rows = 0;
  for (auto _ : AState) {
    const QChar Char = Texts[Text][Position];
    QKeyEvent Press(QEvent::KeyPress, Char.toUpper().unicode(), Qt::NoModifier, QString(Char));
    QKeyEvent Release(QEvent::KeyRelease, Char.toUpper().unicode(), Qt::NoModifier, QString(Char));
    QElapsedTimer Timer;
    Timer.start();
    QCoreApplication::sendEvent(Search, &Press);
    QCoreApplication::sendEvent(Search, &Release);
    QCoreApplication::processEvents();
    const double Ms = ElapsedMs(Timer);
    AState.SetIterationTime(Ms / 1000);
    Worst = std::max(Worst, Ms);
    Total += Ms;
    Rows = Form.Items().size();
    if (++Position == Texts[Text].size()) {
      AState.PauseTiming();
      Search->clear();
      QCoreApplication::processEvents();
      Text = (Text + 1) % static_cast<int>(Texts.size());
      Position = 0;
      AState.ResumeTiming();
    }
  }
  AState.counters["worst_ms"] = Worst;
  AState.counters["last_rows"] = static_cast<double>(Rows);
  BenchResults()["keystroke worst"] = Worst;
  BenchResults()["keystroke mean"] = Total / static_cast<double>(AState.iterations());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(41);

void Verdicts() {
  PrintVerdict("Keystroke in the catalogue search box, worst of the run", BenchResults()["keystroke worst"], 100);
  PrintVerdict("Keystroke in the catalogue search box, mean", BenchResults()["keystroke mean"], 100);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  return RunStockBenchmarks(argc, argv, Verdicts);
}
