// Product marking in a firm of 10,000 locations, 100,000 products with GTINs, 100,000 supplier codes and
// 30 code schemes: resolving a GTIN scan through the installed resolver (target 20 ms a scan), and
// saving a supplier code and assigning one (20 ms each).
#include "uBenchWmsDatabase.h"

#include "stock/uProduct.h"
#include "wms/uWmsCode.h"
#include "wms/uWmsCodeRepository.h"
#include "wms/uWmsCodeSchema.h"

namespace {

std::map<std::string, double> GFigures;

// "590" and the number, with its check digit: a GTIN-13 of the product.
QString ProductGtin(int ANumber) {
  const QString digits = QStringLiteral("590%1").arg(ANumber, 9, 10, QChar(u'0'));
  return digits + QString::number(GtinCheckDigit(digits));
}

struct TBenchCodeDatabase : TBenchWmsDatabase {
  std::unique_ptr<TWmsCodeRepository> Codes;
  int32_t FirstProduct = 0;

  TBenchCodeDatabase() {
    Codes = std::make_unique<TWmsCodeRepository>(Wms.get());
    Codes->CreateSchema();
    AddStructure(10000);
    AddItems(100000);
    FirstProduct = static_cast<int32_t>(Integer(QStringLiteral("SELECT MIN(id) FROM towar")));
    DbInTransaction(*Connection, [&] {
      TDbQuery query(*Connection, QStringLiteral("UPDATE towar SET gtin = :gtin WHERE id = :id"));
      for (int i = 0; i < 100000; ++i) {
        query.SetTextParam(QStringLiteral("gtin"), ProductGtin(i));
        query.SetParam(QStringLiteral("id"), FirstProduct + i);
        query.ExecSQL();
      }
    });
    // Supplier codes of ten suppliers and of the firm itself.
    Exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
         "INSERT INTO wms_kod_dostawcy (id_firma, id_towar, id_kontrahent, kontrahent_nazwa, kod, utworzyl) SELECT " +
         FirmText() + ", " + QString::number(FirstProduct) +
         " + i, CASE WHEN i % 11 = 0 THEN NULL ELSE i % 11 END, CASE WHEN i % 11 = 0 THEN NULL ELSE 'Dostawca ' || (i % 11) "
         "END, printf('DK%06d', i), 'Jan' FROM n");
    AddSchemes();
  }

  void AddSchemes() {
    auto add = [&](TWmsCodeSchemeKind AKind, const QString& AName, const QString& APrefix = QString(),
                   const QString& APattern = QString()) {
      TWmsCodeScheme scheme;
      InitWmsCodeScheme(scheme, Firm, AKind);
      scheme.Name = AName;
      scheme.Prefix = APrefix;
      if (!APattern.isEmpty()) scheme.Pattern = APattern;
      Codes->SaveScheme(scheme, QStringLiteral("Jan"));
    };
    add(wcsGs1, QStringLiteral("GS1"));
    for (int i = 0; i < 4; ++i) add(wcsLocation, QStringLiteral("Lokalizacje %1").arg(i), QStringLiteral("L%1:").arg(i));
    add(wcsLocation, QStringLiteral("Lokalizacje L"), QStringLiteral("L"));
    add(wcsOperator, QStringLiteral("Karta"), QStringLiteral("OP:"));
    for (int i = 0; i < 5; ++i) add(wcsGtin, QStringLiteral("GTIN %1").arg(i));
    for (int i = 0; i < 5; ++i) add(wcsWeight, QStringLiteral("Waga %1").arg(i));
    for (int i = 0; i < 7; ++i) add(wcsInternal, QStringLiteral("Wewnętrzny %1").arg(i), QStringLiteral("W%1:").arg(i));
    add(wcsInternal, QStringLiteral("Wewnętrzny"));
    for (int i = 0; i < 5; ++i) add(wcsPattern, QStringLiteral("Wzór %1").arg(i), QString(), QStringLiteral("{GTIN:13}"));
  }
};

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
      const TWmsScanResult scan = db.Wms->ResolveCode(db.Firm, 0, ProductGtin(i * 997 % 100000));
      if (scan.ProductId == db.FirstProduct + i * 997 % 100000) ++found;
    }
    GFigures["ResolveCode of a GTIN scan"] = ElapsedMs(timer) / scans;
    timer.restart();
    for (int i = 0; i < scans; ++i)
      db.Wms->ResolveCode(db.Firm, 0, QStringLiteral("DK%1").arg(i * 991 % 100000, 6, 10, QChar(u'0')),
                          TStockParty::Make(0, QStringLiteral("Dostawca %1").arg(i * 991 % 100000 % 11), QString()));
    GFigures["ResolveCode of a supplier code"] = ElapsedMs(timer) / scans;
    timer.restart();
    for (int i = 0; i < scans; ++i) db.Wms->DefaultResolveCode(db.Firm, 0, ProductGtin(i * 997 % 100000));
    GFigures["DefaultResolveCode of the same GTINs"] = ElapsedMs(timer) / scans;
    if (found != scans) AState.SkipWithError("a GTIN was not found");
  }
  db.Wms->SetCodeResolver(nullptr);
}
BENCHMARK(BM_ResolveGtin)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    for (int i = 0; i < rounds; ++i)
      db.Codes->AssignCode(db.Firm, QStringLiteral("dk%1").arg(i * 11 + 3, 6, 10, QChar(u'0')), db.FirstProduct + 500 + i,
                           QString(), TStockParty::Make(0, QStringLiteral("Dostawca 3"), QString()), QStringLiteral("Ewa"));
    GFigures["AssignCode re-pointing a code"] = ElapsedMs(timer) / rounds;
    // For comparison: the goods core's code test over 100,000 items, and the floor of any save, one write
    // transaction of one new row.
    timer.restart();
    for (int i = 0; i < rounds; ++i) {
      TProduct product;
      db.Repository->FindByCode(db.Firm, QStringLiteral("t%1").arg(i * 4999 + 1), product);
    }
    GFigures["FindByCode of the goods core"] = ElapsedMs(timer) / rounds;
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
  for (const auto& [what, figure] : GFigures) PrintVerdict(what.c_str(), figure, limits.at(what));
}

} // namespace

int main(int argc, char** argv) { return RunStockBenchmarks(argc, argv, Verdicts); }
