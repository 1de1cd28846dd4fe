// Locations of a warehouse of 10,000: the bulk insert and the import of 10,000 new rows (target 3 s), a
// code look-up that finds nothing (5 ms), saving one location (20 ms); and the list of 5,000 locations
// over 1,000,000 ledger rows (2 s).
#include "uBenchWmsDatabase.h"

#include "platform/uDbConnection.h"

#include <vector>

namespace {

// Maps each figure's name to its milliseconds per call. Verdicts looks every key up with
// limits.at, which throws std::out_of_range for a name it lacks, so any new figure needs a limit
// there too.
std::map<std::string, double> GFigures;

// Codes run from N00000 up, zero-padded to five digits (i = 42 gives N00042), so they never clash
// with the import's I-prefixed codes below.
TWmsLocations NewLocations(int ACount) {
  TWmsLocations locations;
  for (int i = 0; i < ACount; ++i) {
    TWmsLocation location;
    InitWmsLocation(location, 0, 0);
    location.Code = QStringLiteral("N%1").arg(i, 5, 10, QChar(u'0'));
    locations.append(location);
  }
  return locations;
}

// The look-up of a code that is no location and the saving of one location, 20 times each.
void LookUpAndSave(TBenchWmsDatabase& ADb, const std::string& ASize) {
  TWmsLocation location;
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < 20; ++i) ADb.Wms->FindLocationByCode(ADb.Firm, 0, QStringLiteral("BRAK"), location);
  // Twenty calls averaged: a 60 ms loop records 3 ms against the 5 ms limit.
  GFigures["FindLocationByCode of no location (" + ASize + ")"] = ElapsedMs(timer) / 20;
  // Loads an existing row so the saves below update it, and so its Id is there for the raw UPDATE.
  ADb.Wms->FindLocationByCode(ADb.Firm, 0, QStringLiteral("L00001"), location);
  timer.restart();
  for (int i = 0; i < 20; ++i) {
    // A new description each round makes every save write a changed value.
    location.Description = QString::number(i);
    ADb.Wms->SaveLocation(location, QStringLiteral("Jan"));
  }
  GFigures["SaveLocation (" + ASize + ")"] = ElapsedMs(timer) / 20;
  // The floor of any save: one write transaction of one row.
  timer.restart();
  // The same row written through DbInTransaction with no repository logic, a baseline for
  // SaveLocation under the same 20 ms limit.
  for (int i = 0; i < 20; ++i)
    DbInTransaction(*ADb.Connection, [&] {
      ADb.Exec("UPDATE wms_lokalizacja SET opis = '" + QString::number(i) + "' WHERE id = " + QString::number(location.Id));
    });
  GFigures["one write transaction (" + ASize + ")"] = ElapsedMs(timer) / 20;
}

void BM_AddAndImport(benchmark::State& AState) {
  for (auto _ : AState) {
    // A fresh database per iteration, so the counts 10,000, 20,000 and 30,000 in the figure names
    // hold.
    TBenchWmsDatabase db;
    db.AddStructure(10000);
    // Measured once before the adds and once after; ASize keeps the two sets of keys apart.
    LookUpAndSave(db, "10,000");
    QStringList skipped;
    QElapsedTimer timer;
    timer.start();
    // Every code is new here, so both added and imported must come to exactly 10,000.
    const int added = db.Wms->AddLocations(db.Firm, 0, NewLocations(10000), QStringLiteral("Jan"), skipped);
    GFigures["AddLocations 10,000 into 10,000"] = ElapsedMs(timer);
    QString text;
    // Each line reads like "I00007;S" and ends with a newline.
    for (int i = 0; i < 10000; ++i) text += QStringLiteral("I%1;S\n").arg(i, 5, 10, QChar(u'0'));
    QStringList errors;
    timer.restart();
    const int imported = db.Wms->ImportLocations(db.Firm, 0, text, QStringLiteral("Jan"), skipped, errors);
    GFigures["ImportLocations 10,000 into 20,000"] = ElapsedMs(timer);
    // SkipWithError only marks the run, so the second LookUpAndSave still executes.
    if (added != 10000 || imported != 10000) AState.SkipWithError("not all rows were added");

    LookUpAndSave(db, "30,000");
  }
}
BENCHMARK(BM_AddAndImport)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GetLocations(benchmark::State& AState) {
  TBenchWmsDatabase db;
  db.AddStructure(5000);
  db.AddLedger(1000000, 200, 5000);
  for (auto _ : AState) {
    QElapsedTimer timer;
    timer.start();
    const TWmsLocations locations = db.Wms->GetLocations(db.Firm, 0, true);
    GFigures["GetLocations 5,000 over 1,000,000 moves"] = ElapsedMs(timer);
    timer.restart();
    // A grouped SUM per destination location and product over the same ledger, wrapped in COUNT so
    // only one number comes back; it is the baseline GetLocations is compared with.
    const int64_t plain = db.Integer(QStringLiteral(
        "SELECT COUNT(*) FROM (SELECT id_wms_lokalizacja_do, id_towar, SUM(ilosc) FROM wms_ruch "
        "GROUP BY id_wms_lokalizacja_do, id_towar)"));
    GFigures["plain grouped SUM over the same rows"] = ElapsedMs(timer);
    if (locations.size() != 5000 || plain == 0) AState.SkipWithError("unexpected result");
  }
}
BENCHMARK(BM_GetLocations)->Unit(benchmark::kMillisecond)->Iterations(1);

void Verdicts() {
  const std::map<std::string, double> limits = {{"AddLocations 10,000 into 10,000", 3000},
                                                {"ImportLocations 10,000 into 20,000", 3000},
                                                {"FindLocationByCode of no location (10,000)", 5},
                                                {"SaveLocation (10,000)", 20},
                                                {"one write transaction (10,000)", 20},
                                                {"one write transaction (30,000)", 20},
                                                {"FindLocationByCode of no location (30,000)", 5},
                                                {"SaveLocation (30,000)", 20},
                                                {"GetLocations 5,000 over 1,000,000 moves", 2000},
                                                {"plain grouped SUM over the same rows", 2000}};
  // std::map walks in key order, so verdicts print alphabetically, not in the order measured.
  for (const auto& [what, figure] : GFigures) PrintVerdict(what.c_str(), figure, limits.at(what));
  // Read after the loop, so the zero that operator[] inserts for a missing figure is never judged;
  // the check below avoids dividing by zero if this benchmark did not run.
  const double plain = GFigures["plain grouped SUM over the same rows"];
  if (plain > 0)
    PrintVerdict("GetLocations to plain grouped SUM, ratio", GFigures["GetLocations 5,000 over 1,000,000 moves"] / plain,
                 1.5, "");
}

} // namespace

int main(int argc, char** argv) { return RunStockBenchmarks(argc, argv, Verdicts); }
