// Finding an item by a scanned code in a catalogue of 50,000 items with 1,000,000 document lines: by
// an item's own GTIN, by a unit's GTIN, by a code, and a code that finds nothing.
// Target: at most 5 ms per look-up.
#include "db/uDatabase.h"
#include "db/uMigrationModules.h"
#include "firms/uCompanyRepository.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"
#include "stock/uProductSchema.h"
#include "tests/support/uTestDatabase.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int cItems = 50000;
constexpr int cDocuments = 10000;
constexpr int cLines = 1000000;

// The 13-digit GTIN of item AIndex: "590" and nine digits with the GS1 check digit.
QString GtinOf(int AIndex, int APrefix) {
  QString digits = QStringLiteral("%1%2").arg(APrefix).arg(AIndex, 9, 10, QLatin1Char('0'));
  int sum = 0;
  // Weights the first 12 characters 1, 3, 1, 3, …, starting at index 0. The outer % 10 on the next
  // line turns a sum that is already a multiple of ten into check digit 0 rather than 10.
  for (int i = 0; i < 12; ++i) sum += (digits[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
  return digits + QString::number((10 - sum % 10) % 10);
}

// Everything the look-ups share: the folder that owns the database file, the connection, the
// repository built on it and the id of the one seeded firm.
struct TCatalogue {
  QTemporaryDir Folder;
  std::unique_ptr<TDbConnection> Connection;
  std::unique_ptr<TProductRepository> Repository;
  int32_t Firm = 0;
};

// Builds the catalogue on its first call and hands the same instance to every benchmark and every
// cache argument. RunLookUps calls it before its timed loop, so the seeding cost stays outside the
// measurements.
TCatalogue& Catalogue() {
  static TCatalogue* catalogue = [] {
    auto* c = new TCatalogue;
    c->Connection = std::make_unique<TDbConnection>();
    OpenTestDatabase(*c->Connection, c->Folder.filePath(QStringLiteral("katalog.db")), true, tdwAsProgram);
    c->Repository = std::make_unique<TProductRepository>(c->Connection.get());
    // The schema must exist before the firm is saved and the tables below are filled.
    c->Repository->CreateSchema();
    TCompany firm;
    InitCompany(firm, ckBusiness);
    firm.ShortName = firm.Name = QStringLiteral("Alfa");
    firm.Nip = QStringLiteral("1234563218");
    c->Repository->Companies().Save(firm);
    // Read after Save, which has given the firm its id; every seeded row and every look-up uses
    // this id.
    c->Firm = firm.Id;
    const QString f = QString::number(firm.Id);
    TDbConnection& db = *c->Connection;
    // One transaction around all the seeding, so the 50,000 single-row inserts are not committed
    // one by one.
    db.StartTransaction();
    db.ExecSQL(QStringLiteral("INSERT INTO magazyn (id_firma, kod, nazwa) VALUES (%1, 'A', 'A'), (%1, 'B', 'B')").arg(f));
    {
      // Prepared once; each pass only rebinds the parameters. The codes run from TOW-00001 to
      // TOW-50000 and the items fall into 40 groups.
      TDbQuery item(db, QStringLiteral("INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_zakupu, gtin, grupa) "
                                       "VALUES (:f, 1, :kod, :nazwa, 'szt.', '23', 1.25, :gtin, :grupa)"));
      for (int i = 1; i <= cItems; ++i) {
        item.SetParam(QStringLiteral("f"), firm.Id);
        item.SetTextParam(QStringLiteral("kod"), QStringLiteral("TOW-%1").arg(i, 5, 10, QLatin1Char('0')));
        item.SetTextParam(QStringLiteral("nazwa"), QStringLiteral("Towar numer %1").arg(i));
        item.SetTextParam(QStringLiteral("gtin"), GtinOf(i, 590));
        item.SetTextParam(QStringLiteral("grupa"), QStringLiteral("Grupa %1").arg(i % 40));
        item.ExecSQL();
      }
    }
    // Gives every item whose id is a multiple of ten a 'karton' unit of 12. Its GTIN is "400"
    // followed by the item GTIN without its first three characters: 5900000000107 becomes
    // 4000000000107. BM_BarcodeUnitGtin builds the same text.
    db.ExecSQL(QStringLiteral("INSERT INTO towar_jednostka (id_towar, kolejnosc, jednostka, przelicznik, gtin) "
                              "SELECT id, 1, 'karton', 12, '400' || substr(gtin, 4) FROM towar WHERE id % 10 = 0"));
    db.ExecSQL(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data) SELECT %2, 3, 2024, i, '2024-01-01' FROM n")
                   .arg(cDocuments).arg(f));
    // Spreads 1,000,000 lines evenly over the documents, 100 each. Line i goes to document (i − 1)
    // / 100 + 1 at position (i − 1) % 100 + 1, so i = 101 is document 2, position 1. Item (i·7919)
    // % 50000 + 1 gives 7920 for i = 1. Every third line is −1 with no warehouse; the rest are +2
    // in warehouse 1 or 2.
    db.ExecSQL(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola, id_magazyn) "
        "SELECT (i - 1) / %2 + 1, (i - 1) % %2 + 1, (i * 7919) % %3 + 1, CASE WHEN i % 3 = 0 THEN -1 ELSE 2 END, 1.5, 1, "
        "CASE i % 3 WHEN 0 THEN NULL WHEN 1 THEN 1 ELSE 2 END FROM n")
                   .arg(cLines).arg(cLines / cDocuments).arg(cItems));
    db.ExecSQL(QStringLiteral("INSERT INTO magazyn_partia (id_towar, id_magazyn, cena, ilosc, kolejnosc) "
                              "SELECT id, 0, 1.5, 10, 1 FROM towar"));
    db.Commit();
    // Run after the commit, so SQLite's query planner has statistics for the filled tables before
    // any look-up is timed.
    db.ExecSQL(QStringLiteral("ANALYZE"));
    return c;
  }();
  return *catalogue;
}

// Look-ups of random items; ACode gives the scanned text of item i. The benchmark's argument is the
// connection's page cache in KiB.
void RunLookUps(benchmark::State& AState, const std::function<QString(int)>& ACode, bool AFound) {
  TCatalogue& c = Catalogue();
  const int64_t cache = AState.range(0);
  // A negative cache_size is a size in KiB rather than in pages, so argument 2000 becomes −2000.
  c.Connection->ExecSQL(QStringLiteral("PRAGMA cache_size = %1").arg(-cache));
  // The fixed seed makes every benchmark and every argument ask for the same sequence of items.
  std::mt19937 random(5);
  // Draws 1 to 5,000; multiplied by ten below, it asks only for items 10, 20, …, 50,000, which are
  // exactly the items that were given a unit.
  std::uniform_int_distribution<int> pick(1, cItems / 10);
  int64_t found = 0, asked = 0;
  for (auto _ : AState) {
    TProduct product;
    QString unit;
    found += c.Repository->FindByBarcode(c.Firm, ACode(pick(random) * 10), product, unit) ? 1 : 0;
    ++asked;
  }
  // Every look-up must succeed when AFound is set, and none may succeed otherwise; any other count
  // marks the run as failed.
  if (found != (AFound ? asked : 0)) AState.SkipWithError("unexpected look-up result");
  AState.counters["found"] = static_cast<double>(found);
}

void BM_BarcodeItemGtin(benchmark::State& AState) {
  RunLookUps(AState, [](int AIndex) { return GtinOf(AIndex, 590); }, true);
}
void BM_BarcodeUnitGtin(benchmark::State& AState) {
  RunLookUps(AState, [](int AIndex) { return QStringLiteral("400") + GtinOf(AIndex, 590).mid(3); }, true);
}
void BM_BarcodeCode(benchmark::State& AState) {
  // Lower-case "tow-" is asked against the stored upper-case codes. Because the run expects every
  // look-up to be found, a look-up that distinguished case would end in the error above.
  RunLookUps(AState, [](int AIndex) { return QStringLiteral("tow-%1").arg(AIndex, 5, 10, QLatin1Char('0')); }, true);
}
void BM_BarcodeUnknown(benchmark::State& AState) {
  // Prefix 123 matches neither the item GTINs (590) nor the unit GTINs (400), so every look-up
  // must find nothing.
  RunLookUps(AState, [](int AIndex) { return GtinOf(AIndex, 123); }, false);
}
// Argument: the page cache in KiB; 65,536 is the connection's own, 2,000 SQLite's default.
BENCHMARK(BM_BarcodeItemGtin)->Arg(2000)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarcodeUnitGtin)->Arg(2000)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarcodeCode)->Arg(2000)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarcodeUnknown)->Arg(2000)->Arg(65536)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  // Registered before the benchmarks run, which is when Catalogue first opens the test database.
  RegisterTestMigrationModules();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
