// Stocktaking on SQLite over a firm of 10,000 goods in five warehouses (the main one and four more): a
// sheet made from the catalogue for the main warehouse's 10,000 items; 200 lines added one by one with
// NewLine and the sheet saved; the plan of a stock count of all five warehouses (every item counted in
// each, the uncounted stock included).
#include "db/uDatabase.h"
#include "db/uMigrationModules.h"
#include "firms/uCompanyRepository.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"
#include "stock/uProductSchema.h"
#include "stock/uStockInventoryRepository.h"
#include "tests/support/uTestDatabase.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times three stocktaking operations with Google Benchmark's own timing against one lazily seeded
// SQLite database in a temporary folder. Database() builds the database on first use and it stays
// for the whole run. Benchmarks that create a sheet delete it with timing paused, so each
// iteration starts from the same seeded data. BENCHMARK_MAIN drives the run, with no verdict step
// and no QApplication.
constexpr int cItems = 10000;
constexpr int cWarehouses = 5; // the main warehouse included
constexpr int cNewLines = 200;
const QDate cDay(2025, 6, 30);

// Bundles the connection, the two repositories built over it and the ids produced by seeding.
struct TDatabase {
  QTemporaryDir Folder;
  std::unique_ptr<TDbConnection> Connection;
  std::unique_ptr<TProductRepository> Products;
  std::unique_ptr<TStockInventoryRepository> Sheets;
  int32_t Firm = 0;
  QList<int32_t> Warehouses; // 0 first
  QList<int32_t> Items;
};

// Every item has stock in the main warehouse; every fifth item in each other warehouse too. One PW per
// warehouse holds its opening stock.
TDatabase& Database() {
  // The lambda runs once; the database is never freed, so all three benchmarks share it.
  static TDatabase* database = [] {
    // Registered before the database is opened.
    RegisterTestMigrationModules();

    auto* d = new TDatabase;
    d->Connection = std::make_unique<TDbConnection>();
    OpenTestDatabase(*d->Connection, d->Folder.filePath(QStringLiteral("inwentaryzacja.db")), true, tdwAsProgram);
    d->Products = std::make_unique<TProductRepository>(d->Connection.get());
    d->Products->CreateSchema();
    d->Sheets = std::make_unique<TStockInventoryRepository>(d->Products.get());
    TCompany firm;
    InitCompany(firm, ckBusiness);
    firm.ShortName = firm.Name = QStringLiteral("Alfa");
    firm.Nip = QStringLiteral("1234563218");
    d->Products->Companies().Save(firm);
    d->Firm = firm.Id;

    TDbConnection& db = *d->Connection;
    db.StartTransaction();
    d->Warehouses.append(0);
    // Adds four warehouses M1..M4 and reads each id back as the largest magazyn id.
    for (int w = 1; w < cWarehouses; ++w) {
      db.ExecSQL(QStringLiteral("INSERT INTO magazyn (id_firma, kod, nazwa) VALUES (%1, 'M%2', 'Magazyn %2')").arg(firm.Id).arg(w));
      d->Warehouses.append(static_cast<int32_t>(SqlQueryInteger(db, QStringLiteral("SELECT MAX(id) FROM magazyn"))));
    }
    const QString insertItem =
        DbInsertSql(db, QStringLiteral("INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_zakupu, "
                                       "grupa, aktywny)"),
                    QStringLiteral("VALUES (:f, 1, :kod, :nazwa, 'szt.', '23', :cena, :grupa, 1)"));
    TDbQuery item(db);
    for (int i = 0; i < cItems; ++i) {
      item.SetSQL(insertItem); // NewId leaves the query on its id statement
      item.SetParam(QStringLiteral("f"), firm.Id);
      // Codes are zero-padded to five digits, so i = 0 gives "TOW-00001".
      item.SetTextParam(QStringLiteral("kod"), QStringLiteral("TOW-%1").arg(i + 1, 5, 10, QLatin1Char('0')));
      item.SetTextParam(QStringLiteral("nazwa"), QStringLiteral("Towar %1").arg(i + 1));
      item.SetCurrencyParam(QStringLiteral("cena"), Currency::FromInt(1 + i % 50));
      item.SetTextParam(QStringLiteral("grupa"), QStringLiteral("Grupa %1").arg(i % 20));
      // Runs the insert and returns the new row's id.
      d->Items.append(static_cast<int32_t>(item.NewId()));
    }
    // One prepared line query serves every document; only its parameters change.
    TDbQuery line(db, QStringLiteral("INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola, "
                                     "id_magazyn) VALUES (:d, :k, :t, :ilosc, :cena, 1, :m)"));
    for (int w = 0; w < cWarehouses; ++w) {
      TDbQuery header(db, DbInsertSql(db, QStringLiteral("INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, "
                                                         "id_magazyn)"),
                                      QStringLiteral("VALUES (:f, 1, 2025, :numer, :data, :m)")));
      header.SetParam(QStringLiteral("f"), firm.Id);
      header.SetParam(QStringLiteral("numer"), w + 1);
      header.SetDateParam(QStringLiteral("data"), QDate(2025, 1, 2));
      header.SetIntegerParam(QStringLiteral("m"), d->Warehouses[w]);
      const int64_t document = header.NewId();
      int position = 0;
      for (int i = 0; i < cItems; ++i) {
        // Extra warehouse w takes the items with i % 5 == w - 1, so 2,000 items each. Items with i
        // % 5 == 4 appear only in the main warehouse. That makes 10,000 + 4 * 2,000 = 18,000
        // lines.
        if (w > 0 && i % 5 != w - 1) continue;
        line.SetParam(QStringLiteral("d"), document);
        line.SetParam(QStringLiteral("k"), ++position);
        line.SetParam(QStringLiteral("t"), d->Items[i]);
        // The quantity pattern 1 + i % 30 is the stock the count plan is later compared against.
        line.SetCurrencyParam(QStringLiteral("ilosc"), Currency::FromInt(1 + i % 30));
        line.SetCurrencyParam(QStringLiteral("cena"), Currency::FromInt(1 + i % 50));
        line.SetIntegerParam(QStringLiteral("m"), d->Warehouses[w]);
        line.ExecSQL();
      }
    }
    db.Commit();
    return d;
  }();
  return *database;
}

TStockInventory NewSheet() {
  TStockInventory sheet;
  sheet.InitNew(Database().Firm, cDay);
  return sheet;
}

void BM_CreateInventoryFromCatalogue(benchmark::State& AState) {
  TDatabase& d = Database();
  for (auto _ : AState) {
    TStockInventory sheet = NewSheet();
    // Only this fill from the catalogue is timed; the line count must equal every item.
    d.Sheets->CreateInventory(sheet, false, QStringLiteral("bench"));
    if (sheet.Lines.size() != cItems) AState.SkipWithError("the sheet lacks items");
    // Deleting untimed keeps the database in its seeded state for the next iteration.
    AState.PauseTiming();
    d.Sheets->DeleteInventory(sheet.Id);
    AState.ResumeTiming();
  }
  AState.counters["lines"] = cItems;
}

void BM_NewLinesAndSave(benchmark::State& AState) {
  TDatabase& d = Database();
  TProducts items;
  // Loads every 50th item (indices 0, 50, ..., 9950) once, outside timing.
  for (int i = 0; i < cNewLines; ++i) {
    TProduct item;
    d.Products->FindProduct(d.Items[i * (cItems / cNewLines)], item);
    items.append(item);
  }
  for (auto _ : AState) {
    AState.PauseTiming();
    TStockInventory sheet = NewSheet();
    // The empty sheet is created untimed, so only adding lines and saving are measured.
    d.Sheets->CreateInventoryOf(sheet, {}, QStringLiteral("bench"));
    AState.ResumeTiming();
    for (const TProduct& item : items) AddStockInventoryLine(sheet.Lines, d.Sheets->NewLine(sheet, item));
    d.Sheets->SaveInventory(sheet, QStringLiteral("bench"));
    if (sheet.Lines.size() != cNewLines) AState.SkipWithError("lines were not saved");
    AState.PauseTiming();
    d.Sheets->DeleteInventory(sheet.Id);
    AState.ResumeTiming();
  }
  AState.counters["lines"] = cNewLines;
}

void BM_StockCountPlanFiveWarehouses(benchmark::State& AState) {
  TDatabase& d = Database();
  // Every item counted one above its stock pattern in every warehouse.
  TStockCountItems counted;
  // Even-indexed items only, in all five warehouses: 5,000 each, 25,000 entries. For example, i =
  // 4 is counted as 6 where the main warehouse holds 5.
  for (int32_t warehouse : d.Warehouses)
    for (int i = 0; i < cItems; i += 2) counted.append(MakeStockCountItem(d.Items[i], Currency::FromInt(2 + i % 30), Currency(), warehouse));
  qsizetype differences = 0;
  for (auto _ : AState) {
    // The plan is recomputed from the same counted list on every iteration.
    const TStockCountPlan plan = d.Products->StockCountPlan(d.Firm, 1, cDay, counted, ssStockCount, false);
    differences = plan.Differences.size();
    benchmark::DoNotOptimize(differences);
  }
  AState.counters["counted"] = static_cast<double>(counted.size());
  // The differences from the last iteration are reported.
  AState.counters["differences"] = static_cast<double>(differences);
}

} // namespace

BENCHMARK(BM_CreateInventoryFromCatalogue)->Unit(benchmark::kMillisecond)->Iterations(3);
// A single iteration, since each iteration creates, fills, saves and deletes a whole sheet.
BENCHMARK(BM_NewLinesAndSave)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StockCountPlanFiveWarehouses)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
