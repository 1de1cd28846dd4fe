// Product marking in a firm of 10,000 locations, 100,000 products with GTINs, 100,000 supplier codes and
// 30 code schemes: resolving a GTIN scan through the installed resolver (target 20 ms a scan), and
// saving a supplier code and assigning one (20 ms each).
#include "uBenchWmsCodeDatabase.h"

#include "stock/uProduct.h"
#include "wms/uWmsCode.h"
#include "wms/uWmsCodeRepository.h"
#include "wms/uWmsCodeSchema.h"

namespace {

// Filled by both benchmarks and printed by Verdicts in key order; each key must also appear in
// Verdicts' limits.
std::map<std::string, double> GFigures;

// A fresh code database for this benchmark alone. The scheme count is checked once, before the
// timed rounds.
void BM_ResolveGtin(benchmark::State& AState) {
  TBenchCodeDatabase db;
  TWmsCodeResolver::Install(db.Wms.get());
  if (db.Codes->GetSchemes(db.Firm, true).size() != 30) AState.SkipWithError("not 30 schemes");
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    const int scans = 100;
    int found = 0;
    for (int i = 0; i < scans; ++i) {
      // Index i * 997 % 100000 spreads the 100 scans over the products, e.g. i = 101 gives index
      // 697, expected to resolve to FirstProduct + 697.
      const TWmsScanResult scan = db.Wms->ResolveCode(db.Firm, 0, ProductGtin(i * 997 % 100000));
      if (scan.ProductId == db.FirstProduct + i * 997 % 100000) ++found;
    }
    GFigures["ResolveCode of a GTIN scan"] = ElapsedMs(timer) / scans;
    timer.restart();
    // Supplier codes "DK" plus six zero-padded digits, with the supplier "Dostawca n" where n is
    // the index % 11; e.g. i = 3 gives "DK002973" and "Dostawca 3". These results are not checked.
    for (int i = 0; i < scans; ++i)
      db.Wms->ResolveCode(db.Firm, 0, QStringLiteral("DK%1").arg(i * 991 % 100000, 6, 10, QChar(u'0')),
                          TStockParty::Make(0, QStringLiteral("Dostawca %1").arg(i * 991 % 100000 % 11), QString()));
    GFigures["ResolveCode of a supplier code"] = ElapsedMs(timer) / scans;
    timer.restart();
    // The same 100 GTINs, through DefaultResolveCode, for comparison with the installed resolver.
    for (int i = 0; i < scans; ++i) db.Wms->DefaultResolveCode(db.Firm, 0, ProductGtin(i * 997 % 100000));
    GFigures["DefaultResolveCode of the same GTINs"] = ElapsedMs(timer) / scans;
    if (found != scans) AState.SkipWithError("a GTIN was not found");
  }
  // The resolver is cleared on db.Wms before db goes out of scope.
  db.Wms->SetCodeResolver(nullptr);
}
BENCHMARK(BM_ResolveGtin)->Unit(benchmark::kMillisecond)->Iterations(1);

// A second fresh database, so the rows added here do not touch BM_ResolveGtin's data.
void BM_SaveAndAssign(benchmark::State& AState) {
  TBenchCodeDatabase db;
  for (auto _ : AState) {
    const int rounds = 20;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
      TWmsSupplierCode code;
      InitWmsSupplierCode(code, db.Firm);
      code.ProductId = db.FirstProduct + i;
      code.Code = QStringLiteral("nowy-%1").arg(i);
      code.Supplier = TStockParty::Make(0, QStringLiteral("Dostawca 3"), QString());
      db.Codes->SaveSupplierCode(code, QStringLiteral("Jan"));
    }
    GFigures["SaveSupplierCode of a new code"] = ElapsedMs(timer) / rounds;
    timer.restart();
    // Codes "dk000003", "dk000014", … are assigned to products FirstProduct + 500 onwards. The row
    // check at the end allows only the 20 codes saved above as new rows.
    for (int i = 0; i < rounds; ++i)
      db.Codes->AssignCode(db.Firm, QStringLiteral("dk%1").arg(i * 11 + 3, 6, 10, QChar(u'0')), db.FirstProduct + 500 + i,
                           QString(), TStockParty::Make(0, QStringLiteral("Dostawca 3"), QString()), QStringLiteral("Ewa"));
    GFigures["AssignCode re-pointing a code"] = ElapsedMs(timer) / rounds;
    // For comparison: the goods core's code test over 100,000 items, and the floor of any save, one write
    // transaction of one new row.
    timer.restart();
    // Codes t1, t5000, t9999, …; the found product is not checked.
    for (int i = 0; i < rounds; ++i) {
      TProduct product;
      db.Repository->FindByCode(db.Firm, QStringLiteral("t%1").arg(i * 4999 + 1), product);
    }
    GFigures["FindByCode of the goods core"] = ElapsedMs(timer) / rounds;
    // A scratch table, so that the bare write floor is measured apart from the marking tables.
    db.Exec(QStringLiteral("CREATE TABLE zapis_proby (id INTEGER PRIMARY KEY, tekst VARCHAR(50))"));
    timer.restart();
    for (int i = 0; i < rounds; ++i)
      DbInTransaction(*db.Connection, [&] { db.Exec(QStringLiteral("INSERT INTO zapis_proby (tekst) VALUES ('x')")); });
    GFigures["one write transaction of one new row"] = ElapsedMs(timer) / rounds;
    if (db.Integer(QStringLiteral("SELECT COUNT(*) FROM wms_kod_dostawcy")) != 100000 + rounds)
      AState.SkipWithError("AssignCode added rows instead of re-pointing them");
  }
}
BENCHMARK(BM_SaveAndAssign)->Unit(benchmark::kMillisecond)->Iterations(1);

void Verdicts() {
  const std::map<std::string, double> limits = {{"ResolveCode of a GTIN scan", 20},
                                                {"ResolveCode of a supplier code", 20},
                                                {"DefaultResolveCode of the same GTINs", 20},
                                                {"SaveSupplierCode of a new code", 20},
                                                {"AssignCode re-pointing a code", 20},
                                                {"FindByCode of the goods core", 20},
                                                {"one write transaction of one new row", 20}};
  // limits.at throws for any key that is missing from limits, so a new figure needs a limit as
  // well.
  for (const auto& [what, figure] : GFigures) PrintVerdict(what.c_str(), figure, limits.at(what));
}

} // namespace

int main(int argc, char** argv) { return RunStockBenchmarks(argc, argv, Verdicts); }
