// The product marking window over the product marking data (10,000 locations, 100,000 products and
// supplier codes, 30 schemes), offscreen: LoadData (the three reads, the three lists filled and the check
// tab's supplier list) at most 1.5 s, and CheckCode of a GTIN and of a supplier code at most 50 ms each.
// The three reads alone are printed beside them.
#include "uBenchWmsCodeDatabase.h"

#include "ui/uAppGridView.h"
#include "wms_ui/uWmsCodeSettingsForm.h"

#include <QApplication>

namespace {

std::map<std::string, double> GFigures;

void BM_CodeSettings(benchmark::State& AState) {
  TBenchCodeDatabase db;
  TCompany company;
  company.Id = db.Firm;
  company.ShortName = QStringLiteral("Firma");
  TWmsAccess access;
  access.UserName = QStringLiteral("Jan");
  for (const TUserPermission permission : {upView, upAdd, upEdit, upDelete, upPrint}) access.Setup.Include(permission);
  for (auto _ : AState) {
    TfrmWmsCodeSettings form(nullptr, db.Codes.get(), company, access, {});
    QElapsedTimer timer;
    timer.start();
    form.LoadData();
    GFigures["LoadData"] = ElapsedMs(timer);
    if (form.SupplierCodesView()->RecordCount() != 100000) AState.SkipWithError("not 100,000 supplier codes shown");
    if (form.CheckSuppliers().size() != 10) AState.SkipWithError("not 10 suppliers offered");
    timer.restart();
    db.Codes->GetSchemes(db.Firm, true);
    db.Codes->GetSupplierCodes(db.Firm, 0);
    db.Codes->GetLabelSchemes(db.Firm);
    GFigures["the three reads alone"] = ElapsedMs(timer);

    const int checks = 50;
    int found = 0;
    timer.restart();
    for (int i = 0; i < checks; ++i)
      if (form.CheckCode(ProductGtin(i * 1997 % 100000)).Scan.ProductId == db.FirstProduct + i * 1997 % 100000) ++found;
    GFigures["CheckCode of a GTIN"] = ElapsedMs(timer) / checks;
    timer.restart();
    for (int i = 0; i < checks; ++i)
      if (form.CheckCode(QStringLiteral("DK%1").arg(i * 1991 % 9090 * 11, 6, 10, QChar(u'0'))).Scan.IsProductScan())
        ++found;
    GFigures["CheckCode of a firm supplier code"] = ElapsedMs(timer) / checks;
    if (found != 2 * checks) AState.SkipWithError("a code was not recognised");
  }
}
BENCHMARK(BM_CodeSettings)->Unit(benchmark::kMillisecond)->Iterations(1);

void Verdicts() {
  const std::map<std::string, double> limits = {{"LoadData", 1500},
                                                {"the three reads alone", 1500},
                                                {"CheckCode of a GTIN", 50},
                                                {"CheckCode of a firm supplier code", 50}};
  for (const auto& [what, figure] : GFigures) PrintVerdict(what.c_str(), figure, limits.at(what));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  return RunStockBenchmarks(argc, argv, Verdicts);
}
