// The warehouse structure windows on SQLite, offscreen:
// - the generator's preview of a pattern of 10,000 locations (expand, validate, preview text) per
//   keystroke, target at most 50 ms;
// - LoadData of the structure window with 5,000 locations over 1,000,000 ledger rows, its reads (the
//   location list's own target 2 s) and its fills printed apart, target at most 2.5 s;
// - ImportText of a 10,000-line file into a warehouse of 10,000 locations without moves, reload
//   included, target at most 4 s.
#include "uBenchWmsDatabase.h"

#include "wms_ui/uWmsLocationForm.h"
#include "wms_ui/uWmsLocationsForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

std::map<std::string, double> GFigures;

TCompany Firm(int32_t AId) {
  TCompany company;
  company.Id = AId;
  company.ShortName = QStringLiteral("Firma");
  return company;
}

TWmsAccess Full() {
  TWmsAccess access;
  access.UserName = QStringLiteral("Jan");
  access.Setup = {upView, upAdd, upEdit, upDelete, upPrint};
  return access;
}

void BM_GeneratorPreview(benchmark::State& AState) {
  TBenchWmsDatabase db;
  db.AddStructure(10);
  TfrmWmsLocationGenerator form(nullptr, db.Wms.get(), Firm(db.Firm), 0, {}, QStringLiteral("Jan"));
  form.RackFromEdit()->setText(QStringLiteral("001"));
  form.RackToEdit()->setText(QStringLiteral("100"));
  form.ColumnFromEdit()->setText(QStringLiteral("01"));
  form.ColumnToEdit()->setText(QStringLiteral("99"));
  const int keys = 20;
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    // Each keystroke changes the last range's end: 99 -> 100 -> 99 ..., 9,900 and 10,000 locations.
    for (int i = 0; i < keys; ++i) form.ColumnToEdit()->setText(i % 2 == 0 ? QStringLiteral("100") : QStringLiteral("99"));
    GFigures["generator preview per keystroke (10,000 locations)"] = ElapsedMs(timer) / keys;
    if (!form.CreateButton()->isEnabled()) AState.SkipWithError("the pattern was refused");
  }
}
BENCHMARK(BM_GeneratorPreview)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadData(benchmark::State& AState) {
  TBenchWmsDatabase db;
  db.AddStructure(5000);
  db.AddLedger(1000000, 200, 5000);
  TfrmWmsLocations form(nullptr, db.Wms.get(), Firm(db.Firm), Full(), 0);
  for (auto _ : AState) {
    // Three rounds of each, reads and whole loads alternating, so that both see the same warm cache.
    const int rounds = 3;
    double reads = 0, total = 0;
    TWmsZones zones;
    TWmsLocations locations;
    TWmsSettings settings;
    for (int i = 0; i < rounds; ++i) {
      QElapsedTimer timer;
      timer.start();
      zones = db.Wms->GetZones(db.Firm, 0, true);
      locations = db.Wms->GetLocations(db.Firm, 0, true);
      settings = db.Wms->GetSettings(db.Firm, 0);
      reads += ElapsedMs(timer);
      timer.restart();
      form.LoadData(0);
      total += ElapsedMs(timer);
    }
    GFigures["LoadData 5,000 locations over 1,000,000 moves"] = total / rounds;
    GFigures["  its reads (GetZones, GetLocations, GetSettings)"] = reads / rounds;
    GFigures["  its fills (grids, summary, buttons)"] = (total - reads) / rounds;
    if (form.Locations().size() != 5000 || locations.size() != 5000 || !settings.Enabled || zones.isEmpty())
      AState.SkipWithError("unexpected result");
  }
}
BENCHMARK(BM_LoadData)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportText(benchmark::State& AState) {
  for (auto _ : AState) {
    TBenchWmsDatabase db;
    db.AddStructure(10000);
    TfrmWmsLocations form(nullptr, db.Wms.get(), Firm(db.Firm), Full(), 0);
    QString text = QStringLiteral("adres;strefa;kod;kolejnosc\r\n");
    for (int i = 0; i < 10000; ++i) text += QStringLiteral("I%1;S;;%2\r\n").arg(i, 5, 10, QChar(u'0')).arg(i);
    QElapsedTimer timer;
    timer.start();
    const bool imported = form.ImportText(text);
    GFigures["ImportText 10,000 lines into 10,000, reload included"] = ElapsedMs(timer);
    if (!imported || form.Locations().size() != 20000) AState.SkipWithError("not all rows were imported");
  }
}
BENCHMARK(BM_ImportText)->Unit(benchmark::kMillisecond)->Iterations(1);

void Verdicts() {
  const std::map<std::string, double> limits = {{"generator preview per keystroke (10,000 locations)", 50},
                                                {"LoadData 5,000 locations over 1,000,000 moves", 2500},
                                                {"  its reads (GetZones, GetLocations, GetSettings)", 2000},
                                                {"  its fills (grids, summary, buttons)", 2500},
                                                {"ImportText 10,000 lines into 10,000, reload included", 4000}};
  for (const auto& [what, figure] : GFigures) PrintVerdict(what.c_str(), figure, limits.at(what));
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  return RunStockBenchmarks(argc, argv, Verdicts);
}
