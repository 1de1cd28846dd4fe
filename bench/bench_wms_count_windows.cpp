// The location count windows on SQLite, offscreen, over the ledger of the ledger benchmarks (1,000,000
// moves over 10,000 goods, 5,000 locations in two warehouses):
// - one scan in the count sheet window on a sheet of 5,000 locations and 20,000 lines: at most 300 ms for
//   RegisterScan, the reread and both list fills; the repository's parts (RegisterScan, FindSheet) and the
//   window's fills printed apart;
// - LoadPlan of the closing dialog over 2,000 counted locations: the repository's Plan and the window's
//   fills and summary printed apart; the window's part at most 0.3 s.
#include "uBenchWmsCountDatabase.h"
#include "uBenchFigures.h"

#include "platform/uDbConnection.h"
#include "wms_ui/uWmsCountCloseForm.h"
#include "wms_ui/uWmsCountSheetForm.h"

#include <QApplication>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds one database on first use. It holds the booked ledger, 5,000 S locations with four goods
// each under a non-blind sheet, and 2,000 C locations with three goods each under a sheet marked
// counted. BM_OneScan scans one code at the middle S location through the sheet window, then times
// the repository's RegisterScan and FindSheet alone, and derives the window's share from the
// medians. BM_LoadPlan times the close window's LoadPlan, the repository's Plan, and ShowPlan of
// that plan, and keeps the ShowPlan median against 300 ms. Prepare needs the ledger first, since
// it reads goods from towar.
constexpr int SheetLocations = 5000;
constexpr int LinesPerLocation = 4;
constexpr int CountedLocations = 2000;

struct TBenchCountWindowsDatabase : TBenchWmsCountDatabase {
  QList<int32_t> Goods;
  int32_t ScanSheetId = 0;
  int32_t PlanSheetId = 0;
  int32_t ScanLocation = 0;
  // Prepare writes this code into the gtin of Goods[0], so scanning it points at that good.
  QString ScanCode = QStringLiteral("5901234123457");

  // ACount locations APrefix00001... of the main warehouse, each holding APerLocation goods of 500.
  QList<int32_t> AddStockedLocations(const QString& APrefix, int ACount, int APerLocation) {
    // Codes are APrefix followed by i padded to five digits: S with 5,000 gives S00001 to S05000,
    // with kolejnosc 20001 to 25000.
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QString::number(ACount) +
         ") INSERT INTO wms_lokalizacja (id_firma, id_magazyn, id_wms_strefa, kod, kolejnosc, wersja) SELECT " +
         FirmText() + ", 0, (SELECT MIN(id) FROM wms_strefa), printf('" + APrefix + "%05d', i), 20000 + i, 1 FROM n");
    QList<int32_t> locations;
    // Ordered by kod, so index i matches code number i + 1, as long as no other kod starts with
    // the prefix.
    TDbQuery ids(*Connection, QStringLiteral("SELECT id FROM wms_lokalizacja WHERE kod LIKE '%1%' ORDER BY kod").arg(APrefix));
    for (ids.Open(); !ids.Eof(); ids.Next()) locations.append(static_cast<int32_t>(ids.FieldInteger(0)));
    ids.Close();
    DbInTransaction(*Connection, [&] {
      TDbQuery insert(*Connection, QStringLiteral(
          "INSERT INTO wms_ruch (id_firma, id_magazyn, data, rodzaj, id_wms_lokalizacja_do, id_towar, ilosc) VALUES "
          "(:f, 0, '2026-01-02 00:00:00.000', 1, :l, :t, 4)"));
      for (int i = 0; i < locations.size(); ++i)
        for (int k = 0; k < APerLocation; ++k) {
          insert.SetParam(QStringLiteral("f"), Firm);
          insert.SetParam(QStringLiteral("l"), locations[i]);
          // Location i gets goods (i*APerLocation + k) mod 500. With four per location, location 0
          // holds goods 0 to 3, and location 125 starts again at good 0.
          insert.SetParam(QStringLiteral("t"), Goods[(i * APerLocation + k) % Goods.size()]);
          insert.ExecSQL();
        }
    });
    return locations;
  }

  int32_t AddSheet(const QString& AFrom, const QString& ATo) {
    TWmsCountSheet sheet;
    InitWmsCountSheet(sheet, Firm, 0, QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
    // Every sheet made here has Blind turned off.
    sheet.Blind = false;
    TWmsCountScope scope;
    InitWmsCountScope(scope);
    scope.CodeFrom = AFrom;
    scope.CodeTo = ATo;
    Counts->CreateSheet(sheet, scope, QStringLiteral("Jan"));
    return sheet.Id;
  }

  void Prepare() {
    TDbQuery goods(*Connection, QStringLiteral("SELECT id FROM towar WHERE id_firma = :f AND partie = 0 ORDER BY id LIMIT 500"));
    goods.SetParam(QStringLiteral("f"), Firm);
    for (goods.Open(); !goods.Eof(); goods.Next()) Goods.append(static_cast<int32_t>(goods.FieldInteger(0)));
    goods.Close();
    Exec("UPDATE towar SET gtin = '" + ScanCode + "' WHERE id = " + QString::number(Goods[0]));

    const QList<int32_t> scanned = AddStockedLocations(QStringLiteral("S"), SheetLocations, LinesPerLocation);
    // The middle location, index 2,500, holds goods (2,500×4 + k) mod 500, that is goods 0 to 3,
    // so Goods[0], which carries ScanCode, lies where the scans happen.
    ScanLocation = scanned[SheetLocations / 2];
    // Each sheet is created after its locations are stocked, so CreateSheet sees their moves.
    ScanSheetId = AddSheet(QStringLiteral("S00001"), QStringLiteral("S05000"));

    AddStockedLocations(QStringLiteral("C"), CountedLocations, 3);
    PlanSheetId = AddSheet(QStringLiteral("C00001"), QStringLiteral("C02000"));
    // Only the plan sheet is marked counted; the scan sheet stays as CreateSheet left it.
    MarkSheetCounted(PlanSheetId);
  }
};

std::unique_ptr<TBenchCountWindowsDatabase> GDatabase;

TBenchCountWindowsDatabase& Database() {
  if (GDatabase) return *GDatabase;
  GDatabase = [] {
    auto d = std::make_unique<TBenchCountWindowsDatabase>();
    QElapsedTimer timer;
    timer.start();
    d->AddBookedLedger(10000, 100000, 10, 5000, 1000000);
    d->Prepare();
    std::printf("set-up: %.1f s, %lld moves, %lld locations, %lld sheet lines\n", ElapsedMs(timer) / 1000,
                static_cast<long long>(d->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_ruch"))),
                static_cast<long long>(d->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_lokalizacja"))),
                static_cast<long long>(d->Integer(QStringLiteral("SELECT COUNT(*) FROM wms_spis_pozycja"))));
    return d;
  }();
  return *GDatabase;
}

// Sorts a copy and takes the element at size/2: index 3 of 7 values or index 2 of 5. For an even
// count it takes the upper of the two middle values. Callers pass at least one value.
double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

TWmsAccess Access() {
  TWmsAccess access;
  access.UserName = QStringLiteral("Jan");
  access.Tasks = {upView, upAdd, upEdit, upDelete, upPrint};
  return access;
}

void BM_OneScan(benchmark::State& AState) {
  TBenchCountWindowsDatabase& db = Database();
  TCompany company;
  company.Id = db.Firm;
  company.ShortName = QStringLiteral("Firma");
  TWmsCountSheet sheet;
  db.Counts->FindSheet(db.ScanSheetId, sheet);
  // The window is built once from the sheet read here. Each iteration scans the same code at the
  // same location through it and then registers one more scan directly, so every iteration adds
  // two scans.
  TfrmWmsCountSheet form(nullptr, db.Counts.get(), company, sheet, Access());
  form.SelectLocation(db.ScanLocation);
  std::vector<double> scans, registers, rereads;
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    // The window's call covers its RegisterScan, the reread and both list fills; a refusal is
    // printed but still timed.
    const bool ok = form.ScanCode(db.ScanCode);
    scans.push_back(ElapsedMs(timer));
    if (!ok) std::printf("scan refused: %s\n", form.StatusText().toUtf8().constData());
    // the repository's parts alone
    TWmsCountScan scan;
    scan.SheetId = db.ScanSheetId;
    scan.LocationId = db.ScanLocation;
    scan.ProductCode = db.ScanCode;
    scan.Quantity = Currency::FromInt(1);
    timer.restart();
    db.Counts->RegisterScan(scan, QStringLiteral("Jan"));
    registers.push_back(ElapsedMs(timer));
    TWmsCountSheet reread;
    timer.restart();
    db.Counts->FindSheet(db.ScanSheetId, reread);
    rereads.push_back(ElapsedMs(timer));
  }
  const double scanMs = Median(scans);
  const double registerMs = Median(registers);
  const double rereadMs = Median(rereads);
  GFigures["One scan on 5,000 locations and 20,000 lines (RegisterScan, reread, both fills)"] = {
      scanMs, 300,
      QStringLiteral("median of %1; RegisterScan %2 ms, FindSheet %3 ms, the window's fills and state %4 ms; %5 lines")
          .arg(scans.size())
          .arg(registerMs, 0, 'f', 1)
          .arg(rereadMs, 0, 'f', 1)
          .arg(scanMs - registerMs - rereadMs, 0, 'f', 1)
          .arg(form.Sheet().Lines.size())};
}
// Seven iterations, so each median is the fourth of the sorted values.
BENCHMARK(BM_OneScan)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_LoadPlan(benchmark::State& AState) {
  TBenchCountWindowsDatabase& db = Database();
  TCompany company;
  company.Id = db.Firm;
  TWmsCountSheet sheet;
  db.Counts->FindSheet(db.PlanSheetId, sheet);
  TfrmWmsCountClose form(nullptr, db.Counts.get(), company, sheet, QStringLiteral("Jan"));
  std::vector<double> loads, plans, shows;
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    form.LoadPlan();
    loads.push_back(ElapsedMs(timer));
    timer.restart();
    // Plan is called on its own, and its result is fed to ShowPlan, so the time kept against the
    // limit holds no repository work.
    const TWmsCountPlan plan = db.Counts->Plan(db.PlanSheetId, wcmBook, false);
    plans.push_back(ElapsedMs(timer));
    timer.restart();
    form.ShowPlan(plan);
    shows.push_back(ElapsedMs(timer));
  }
  const double showMs = Median(shows);
  GFigures["LoadPlan of 2,000 counted locations: the window's fills and summary"] = {
      showMs, 300,
      QStringLiteral("median of %1; LoadPlan %2 ms, the repository's Plan alone %3 ms; %4 corrections, %5 products")
          .arg(loads.size())
          .arg(Median(loads), 0, 'f', 1)
          .arg(Median(plans), 0, 'f', 1)
          .arg(form.Plan().Corrections.size())
          .arg(form.Plan().Book.size())};
}
// Five iterations, so each median is the third of the sorted values.
BENCHMARK(BM_LoadPlan)->Unit(benchmark::kMillisecond)->Iterations(5);

void Verdicts() { PrintFigures(); }

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("VARENTA_TEST", "1");
  QApplication app(argc, argv);
  const int result = RunStockBenchmarks(argc, argv, Verdicts);
  GDatabase.reset();
  return result;
}
