// The purchase invoice receipt window on SQLite, offscreen, over a source in memory.
// 1. 50 invoices of 20 lines against 50,000 active goods: the load at most 1 s; the catalogue read
//    (GetProducts) and the matching (the index built once, then every line) printed apart, with the
//    plain scan of the whole catalogue per line measured on one invoice beside it.
// 2. One invoice of 100 products with 16 lines each whose PZ exists (up to 2^16 subsets per product):
//    the load at most 1 s.
#include "stock/uStockPurchase.h"
#include "stock_ui/uStockPurchaseForm.h"
#include "uBenchStockDatabase.h"

#include <QApplication>

namespace {

// Times the purchase receipt window's invoice load against an in-memory invoice source, in three
// benchmarks that use manual time so that only the measured section counts. The first two
// benchmarks share one lazily seeded 50,000-goods catalogue. The third seeds its own small
// database and PZ once, behind a static flag. Each benchmark overwrites a global timing on every
// iteration, so the verdicts report the last iteration. Verdicts reads those globals only after
// RunStockBenchmarks has run the benchmarks.
constexpr int cItems = 50000;
constexpr int cInvoices = 50;
constexpr int cLinesPerInvoice = 20;
constexpr int cSubsetProducts = 100;
constexpr int cSubsetLines = 16;

// Returns the same Invoices list whatever dates are asked for, so the form sees exactly the
// invoices stored before the load.
class TMemorySource : public IStockPurchaseSource {
public:
  TStockPurchases GetPurchases(const QDate&, const QDate&) override { return Invoices; }
  TStockPurchases Invoices;
};

// Every line gets net price 3 and unit "szt.", so only position, code, name and quantity vary
// between lines.
TStockPurchaseLine Line(int APosition, const QString& ACode, const QString& AName, int AQuantity) {
  TStockPurchaseLine L;
  L.Position = APosition;
  L.Code = ACode;
  L.Name = AName;
  L.Quantity = Currency::FromInt(AQuantity);
  L.NetPrice = Currency::FromInt(3);
  L.UnitName = QStringLiteral("szt.");
  return L;
}

// The number embeds the id, so id 7 gives "FZ 7/2025"; every invoice shares the date, supplier and
// tax id.
TStockPurchase Invoice(int AId) {
  TStockPurchase P;
  P.Id = AId;
  P.Number = QStringLiteral("FZ %1/2025").arg(AId);
  P.Date = QDateTime(QDate(2025, 6, 10), QTime(9, 0));
  P.Supplier = QStringLiteral("Hurtownia");
  P.SupplierTaxId = QStringLiteral("5260250274");
  return P;
}

// The catalogue of 50,000 goods "TOW-i" named "Kawa ziarnista i".
TBenchStockDatabase& Catalogue() {
  // The lambda runs on the first call only, and the pointer is never freed, so both catalogue
  // benchmarks reuse one seeded database. The recursive CTE counts i from 1 to cItems. Only every
  // tenth item gets a GTIN: for i = 30, '0000000000' || 30 cut to its last 10 characters gives
  // '0000000030', and the GTIN is '590000000030'. Other items have a NULL gtin.
  static TBenchStockDatabase* Db = [] {
    auto* D = new TBenchStockDatabase;
    D->Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                           "INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_netto, cena_brutto, "
                           "cena_zakupu, gtin) "
                           "SELECT %1, 1, 'TOW-' || i, 'Kawa ziarnista ' || i, 'szt.', '23', 10, 12.3, 7, "
                           "CASE WHEN i % 10 = 0 THEN '59' || substr('0000000000' || i, -10, 10) END FROM n")
                .arg(D->FirmText(), QString::number(cItems)));
    return D;
  }();
  return *Db;
}

// Lines by code, by name and unknown, spread over the catalogue.
TStockPurchases CatalogueInvoices() {
  TStockPurchases Result;
  int Item = 1;
  for (int i = 1; i <= cInvoices; ++i) {
    TStockPurchase P = Invoice(i);
    for (int k = 1; k <= cLinesPerInvoice; ++k) {
      // Steps pseudo-randomly through 1..cItems: from 1 it gives 7919 % 50000 + 1 = 7920, then
      // 7920 * 7919 % 50000 + 1 = 18481. The largest product, about 3.96e8, still fits in an int.
      Item = (Item * 7919) % cItems + 1;
      // Of k = 1..20, multiples of 4 (5 lines) match by a differently cased name, and 7 and 14 use
      // an unknown "BRAK-" code. The remaining 13 use a lower-case code. The check at the end of
      // the load benchmark expects all but the 2 "BRAK-" lines to match.
      if (k % 4 == 0)
        P.Lines << Line(k, QString(), QStringLiteral("kawa ZIARNISTA %1").arg(Item), 2);
      else if (k % 7 == 0)
        P.Lines << Line(k, QStringLiteral("BRAK-%1").arg(Item), QStringLiteral("Nieznany %1").arg(Item), 1);
      else
        P.Lines << Line(k, QStringLiteral("tow-%1").arg(Item), QString(), 3);
    }
    Result << P;
  }
  return Result;
}

// The result of FindById is ignored; if the firm is not found, a default TCompany is passed on.
TCompany Firm(TBenchStockDatabase& ADb) {
  TCompany Company;
  ADb.Repository->Companies().FindById(ADb.Firm, Company);
  return Company;
}

TProductAccess Access() { return TProductAccess{QStringLiteral("Anna"), {upView, upAdd}, {upView, upAdd}}; }

// Overwritten on every iteration and printed by Verdicts after all runs.
double GLoad = 0, GProducts = 0, GMatching = 0, GScanOne = 0, GSubsets = 0;

void BM_LoadAgainstLargeCatalogue(benchmark::State& AState) {
  TBenchStockDatabase& Db = Catalogue();
  auto Source = std::make_shared<TMemorySource>();
  Source->Invoices = CatalogueInvoices();
  // The form is built once outside the loop; each iteration reloads the same invoices into it.
  TfrmStockPurchase Form(nullptr, Db.Repository.get(), Firm(Db), Access(), Source, QDate(2025, 6, 15));
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    Form.LoadPurchases();
    GLoad = ElapsedMs(Timer);
    // SetIterationTime takes seconds, hence the division of milliseconds by 1000.
    AState.SetIterationTime(GLoad / 1000);
  }
  int Matched = 0;
  for (const TStockPurchase& P : Form.Purchases()) Matched += CountMatchedStockPurchaseLines(P.Lines);
  AState.counters["matched"] = Matched;
  // 50 invoices times 18 matchable lines gives 900 expected matches after the last load.
  if (Matched != cInvoices * (cLinesPerInvoice - 2)) AState.SkipWithError("unexpected matches");
}
BENCHMARK(BM_LoadAgainstLargeCatalogue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_CatalogueAndMatching(benchmark::State& AState) {
  TBenchStockDatabase& Db = Catalogue();
  const TStockPurchases Invoices = CatalogueInvoices();
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    const TProducts Products = Db.Repository->GetProducts(Db.Firm, MakeProductFilter({pkGoods}, false));
    GProducts = ElapsedMs(Timer);
    Timer.restart();
    // The index is built once per iteration and reused for all 50 invoices. Matching runs on a
    // copy, so Invoices stays unmatched for the next iteration.
    const TStockPurchaseProductIndex Index(Products);
    TStockPurchases Matched = Invoices;
    for (TStockPurchase& P : Matched) MatchStockPurchaseProducts(P, Products, Index);
    GMatching = ElapsedMs(Timer);
    Timer.restart();
    TStockPurchase One = Invoices[0];
    // The overload without an index scans the catalogue for each line; it runs on one invoice only
    // and is left out of the iteration time set below.
    MatchStockPurchaseProducts(One, Products);
    GScanOne = ElapsedMs(Timer);
    AState.SetIterationTime((GProducts + GMatching) / 1000);
    benchmark::DoNotOptimize(Matched.size());
  }
}
BENCHMARK(BM_CatalogueAndMatching)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// 100 goods, each on 16 lines of 1..16 units; the PZ holds 100 units of each, which only a subset of
// many lines makes: the exact search runs all 65,535 subsets of every product.
void BM_LoadInvoiceWithManySubsets(benchmark::State& AState) {
  // Statics with the Seeded flag limit seeding to the first call; later calls reuse the database,
  // the PZ and the source.
  static TBenchStockDatabase Db;
  static auto Source = std::make_shared<TMemorySource>();
  static bool Seeded = false;
  if (!Seeded) {
    Db.Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                           "INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_netto, cena_brutto, "
                           "cena_zakupu) SELECT %1, 1, 'T' || i, 'Towar ' || i, 'szt.', '23', 10, 12.3, 7 FROM n")
                .arg(Db.FirmText(), QString::number(cSubsetProducts)));
    TStockPurchase P = Invoice(1);
    TStockSourceItems Items;
    int Position = 0;
    for (int Product = 1; Product <= cSubsetProducts; ++Product) {
      // Quantities 1..16 sum to 136, so a total of 100 needs a subset, and there are 2^16 - 1 =
      // 65,535 non-empty subsets per product. Positions run 1..1600 over the whole invoice.
      for (int k = 1; k <= cSubsetLines; ++k) P.Lines << Line(++Position, QStringLiteral("T%1").arg(Product), QString(), k);
      const int32_t Id = static_cast<int32_t>(
          Db.Integer(QStringLiteral("SELECT id FROM towar WHERE kod = 'T%1'").arg(Product)));
      Items << MakeStockSourceItem(Id, Currency::FromInt(100), Currency::FromInt(3), QString());
    }
    // Records the PZ against the invoice's id, number and date, so the load finds an existing PZ
    // to match against.
    Db.Repository->SyncSourceDocument(Db.Firm, sdkPurchase, ssPurchaseInvoice, P.Id, P.Number, P.Date.date(), Items,
                                      QStringLiteral("Anna"));
    Source->Invoices = {P};
    Seeded = true;
  }
  TfrmStockPurchase Form(nullptr, Db.Repository.get(), Firm(Db), Access(), Source, QDate(2025, 6, 15));
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    Form.LoadPurchases();
    GSubsets = ElapsedMs(Timer);
    AState.SetIterationTime(GSubsets / 1000);
  }
  // value(0) yields an empty purchase if nothing was loaded, which leaves Chosen at zero and
  // triggers the error.
  const TStockPurchaseLines& Lines = Form.Purchases().value(0).Lines;
  Currency Chosen;
  for (const TStockPurchaseLine& L : Lines)
    if (L.Selected) Chosen += L.Quantity;
  // Each of 100 products must have lines totalling exactly 100 selected, so 10,000 in all.
  if (Chosen != Currency::FromInt(100 * cSubsetProducts)) AState.SkipWithError("the PZ's lines were not found");
}
BENCHMARK(BM_LoadInvoiceWithManySubsets)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void Verdicts() {
  PrintVerdict("Loading 50 invoices of 20 lines against 50,000 goods", GLoad, 1000);
  std::printf("  of which reading the catalogue (GetProducts): %.2f ms, matching through the index (built once): "
              "%.2f ms; the plain scan of the catalogue per line: %.2f ms for one invoice of 20 lines\n",
              GProducts, GMatching, GScanOne);
  PrintVerdict("Loading an invoice of 100 products x 16 lines with its PZ", GSubsets, 1000);
}

} // namespace

int main(int argc, char** argv) {
  // An explicitly set platform is kept; the variable must be set before QApplication is
  // constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  return RunStockBenchmarks(argc, argv, Verdicts);
}
