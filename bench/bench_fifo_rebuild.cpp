// The FIFO rebuild of one batch-tracked item with 10,000 moves in three warehouses on SQLite (load,
// compute, rewrite the layer and allocation rows, one transaction), against the plainest form of the
// same database work with the sqlite3 C API: read the same line rows, delete and insert as many layer and
// allocation rows. Printed with the ratio; target at most 3.
#include "db/uMigrationModules.h"
#include "firms/uCompanyRepository.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"
#include "stock/uProductSchema.h"
#include "tests/support/uTestDatabase.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

namespace {

// Moves generated for the single item; a transfer adds two lines under one document.
constexpr int cMoves = 10000;

// Fixture shared by every benchmark. Layers and Allocations hold the row counts after the first
// rebuild, and the raw side inserts exactly that many rows.
struct TDatabase {
  QTemporaryDir Folder;
  QString File;
  std::unique_ptr<TDbConnection> Connection;
  std::unique_ptr<TProductRepository> Repository;
  int32_t Product = 0;
  int64_t Layers = 0;
  int64_t Allocations = 0;
};

// One item's history as in the valuation benchmark: 60 % receipts of 1 to 20 units with batches and
// expiries, 35 % issues, 5 % transfers, one document per move, 50 moves a day.
TDatabase& Database() {
  // Allocated once on the first call and reached through a static pointer, so later calls reuse
  // the same file and connection.
  static TDatabase* database = [] {
    auto* d = new TDatabase;
    d->File = d->Folder.filePath(QStringLiteral("fifo.db"));
    d->Connection = std::make_unique<TDbConnection>();
    OpenTestDatabase(*d->Connection, d->File, true, tdwAsProgram);
    d->Repository = std::make_unique<TProductRepository>(d->Connection.get());
    // The schema is created directly by the repository rather than through the migration modules.
    d->Repository->CreateSchema();
    TCompany firm;
    InitCompany(firm, ckBusiness);
    firm.ShortName = firm.Name = QStringLiteral("Alfa");
    firm.Nip = QStringLiteral("1234563218");
    d->Repository->Companies().Save(firm);
    TDbConnection& db = *d->Connection;
    db.StartTransaction();
    db.ExecSQL(QStringLiteral("INSERT INTO magazyn (id_firma, kod, nazwa) VALUES (%1, 'A', 'A'), (%1, 'B', 'B')").arg(firm.Id));
    db.ExecSQL(QStringLiteral("INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_zakupu, partie) "
                              "VALUES (%1, 1, 'T', 'T', 'szt.', '23', 2, 1)").arg(firm.Id));
    // Only one item is inserted, so MAX(id) is its id.
    d->Product = static_cast<int32_t>(SqlQueryInteger(db, QStringLiteral("SELECT MAX(id) FROM towar")));
    // Indexed by the warehouse number w drawn below (0 to 2); slot 0 holds 0, and slots 1 and 2
    // hold the smallest and largest warehouse ids.
    const int32_t warehouses[] = {0, static_cast<int32_t>(SqlQueryInteger(db, QStringLiteral("SELECT MIN(id) FROM magazyn"))),
                                  static_cast<int32_t>(SqlQueryInteger(db, QStringLiteral("SELECT MAX(id) FROM magazyn")))};
    // The header insert text is built once and re-set before each NewId call inside the document
    // lambda.
    const QString insertHeader = DbInsertSql(db, QStringLiteral("INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data)"),
                                             QStringLiteral("VALUES (:f, :rodzaj, :rok, :numer, :data)"));
    TDbQuery header(db);
    TDbQuery line(db, QStringLiteral("INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola, "
                                     "id_magazyn, partia, data_waznosci) VALUES (:d, 1, :t, :ilosc, :cena, :rola, :m, :partia, :waznosc)"));
    // Fixed seed, so every run generates the same history.
    std::mt19937 random(20250101);
    auto pick = [&](int AFrom, int ATo) { return std::uniform_int_distribution<int>(AFrom, ATo)(random); };
    // Per-slot stock kept in step with the generated lines, so issue sizes follow what each slot
    // holds.
    int64_t stock[3] = {};
    QDate day(2020, 1, 1);
    // Running numbers per document kind; only kinds 3, 4 and 7 are used.
    int numbers[8] = {};
    auto document = [&](int AKind) {
      header.SetSQL(insertHeader); // NewId leaves the query on its id statement
      header.SetParam(QStringLiteral("f"), firm.Id);
      header.SetParam(QStringLiteral("rodzaj"), AKind);
      header.SetParam(QStringLiteral("rok"), 2020);
      header.SetParam(QStringLiteral("numer"), ++numbers[AKind]);
      header.SetDateParam(QStringLiteral("data"), day);
      return header.NewId();
    };
    auto addLine = [&](int64_t ADocument, int64_t AQuantity, int APrice, int ARole, int AWarehouse, const QString& ABatch,
                       const QDate& AExpiry) {
      line.SetParam(QStringLiteral("d"), ADocument);
      line.SetParam(QStringLiteral("t"), d->Product);
      line.SetCurrencyParam(QStringLiteral("ilosc"), Currency::FromInt(AQuantity));
      line.SetCurrencyParam(QStringLiteral("cena"), Currency::FromRaw(APrice));
      line.SetParam(QStringLiteral("rola"), ARole);
      line.SetIntegerParam(QStringLiteral("m"), warehouses[AWarehouse]);
      line.SetTextParam(QStringLiteral("partia"), ABatch);
      line.SetDateParam(QStringLiteral("waznosc"), AExpiry);
      line.ExecSQL();
    };
    // For example, i = 0 moves the day to 2020-01-02, and the next 49 moves share that day.
    for (int i = 0; i < cMoves; ++i) {
      if (i % 50 == 0) day = day.addDays(1);
      const int w = pick(0, 2), kind = pick(0, 99);
      // Below 60 of 100: a receipt of 1 to 20 units with its own batch P<i>, a raw price from
      // 10000 to 999999, and an expiry 30 to 400 days ahead.
      if (kind < 60) {
        const int units = pick(1, 20);
        addLine(document(3), units, pick(10000, 999999), 1, w, QStringLiteral("P%1").arg(i), day.addDays(pick(30, 400)));
        stock[w] += units;
        continue;
      }
      // Beyond 1200 units in a slot, a quarter of the excess is added to the draw: stock 1300 and
      // a draw of 10 give 10 + 25 = 35. The clamp keeps the result between 1 and the stock. With
      // stock at 0 or below the bound is 1, so one unit still goes out.
      const int64_t units = std::clamp<int64_t>(pick(1, 30) + std::max<int64_t>(stock[w] - 1200, 0) / 4, 1, std::max<int64_t>(stock[w], 1));
      // Draws 60 to 94 are issues under document kind 4, written as negative quantities without a
      // batch.
      if (kind < 95) {
        addLine(document(4), -units, 0, 1, w, QString(), QDate());
        stock[w] -= units;
        continue;
      }
      // Adding 1 or 2 modulo 3 never gives w back, so a transfer always goes to another slot.
      const int target = (w + pick(1, 2)) % 3;
      const int64_t mm = document(7);
      // Both halves of the transfer go under one kind 7 document: the incoming line with role 1 in
      // the target slot, the outgoing line with role 3 in the source slot.
      addLine(mm, units, 0, 1, target, QString(), QDate());
      addLine(mm, -units, 0, 3, w, QString(), QDate());
      stock[w] -= units;
      stock[target] += units;
    }
    // The generated history is committed before the first rebuild, so the rebuild runs in a
    // transaction of its own.
    db.Commit();
    db.StartTransaction();
    d->Repository->RebuildFifo({d->Product}); // the stored costs are current from here on
    db.Commit();
    // Counted after that rebuild; both the raw inserts and the printed ratio use these numbers.
    d->Layers = SqlQueryInteger(db, QStringLiteral("SELECT COUNT(*) FROM magazyn_partia"));
    d->Allocations = SqlQueryInteger(db, QStringLiteral("SELECT COUNT(*) FROM magazyn_rozchod_partii"));
    return d;
  }();
  return *database;
}

// Wraps the rebuild in a transaction, as the fixture did, so the timed work includes its commit.
void Rebuild() {
  TDatabase& d = Database();
  d.Connection->StartTransaction();
  d.Repository->RebuildFifo({d.Product});
  d.Connection->Commit();
}

// The same database work with the C API: the lines read column by column, the rows deleted and inserted.
class TRawWork {
public:
  // Opens a second connection to the same file and prepares every statement once, so Run only
  // binds, steps and resets.
  TRawWork() {
    sqlite3_open_v2(Database().File.toUtf8().constData(), &FDb, SQLITE_OPEN_READWRITE, nullptr);
    // Reads every line of the item, joined to its document for kind and date.
    Prepare(FRead, "SELECT p.id, p.id_towar, p.id_magazyn_dokument, p.kolejnosc, p.ilosc, p.cena, p.rola, p.id_magazyn, "
                   "p.partia, p.data_waznosci, p.id_partia, d.rodzaj, d.data FROM magazyn_pozycja p "
                   "JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument WHERE p.id_towar = ?");
    Prepare(FDeleteLayers, "DELETE FROM magazyn_partia WHERE id_towar = ?");
    Prepare(FDeleteAllocations, "DELETE FROM magazyn_rozchod_partii WHERE id_towar = ?");
    Prepare(FInsertLayer, "INSERT INTO magazyn_partia (id_towar, id_magazyn, id_pozycja_przychodu, id_dokument, data, partia, "
                          "data_waznosci, cena, ilosc, kolejnosc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Prepare(FInsertAllocation, "INSERT INTO magazyn_rozchod_partii (id_towar, id_pozycja, id_pozycja_przychodu, id_magazyn, "
                               "partia, data_waznosci, ilosc, cena, brak) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  }
  // The statements are finalized before the connection is closed.
  ~TRawWork() {
    for (sqlite3_stmt* statement : {FRead, FDeleteLayers, FDeleteAllocations, FInsertLayer, FInsertAllocation})
      sqlite3_finalize(statement);
    sqlite3_close(FDb);
  }

  // One transaction holds the deletes, the read and all the inserts, mirroring Rebuild.
  void Run() {
    const TDatabase& d = Database();
    sqlite3_exec(FDb, "BEGIN", nullptr, nullptr, nullptr);
    // Each delete is bound to the item, run once, and reset so it can run again next round.
    for (sqlite3_stmt* statement : {FDeleteLayers, FDeleteAllocations}) {
      sqlite3_bind_int(statement, 1, d.Product);
      sqlite3_step(statement);
      sqlite3_reset(statement);
    }
    sqlite3_bind_int(FRead, 1, d.Product);
    int64_t sum = 0;
    while (sqlite3_step(FRead) == SQLITE_ROW) {
      // Each column is read with a type-matching call. The values are summed and passed to
      // DoNotOptimize, so the reads cannot be dropped.
      for (int column : {0, 1, 2, 3, 6, 7, 10, 11}) sum += sqlite3_column_int64(FRead, column);
      for (int column : {4, 5}) sum += static_cast<int64_t>(sqlite3_column_double(FRead, column));
      // A text column adds its byte length plus one when it is not NULL.
      for (int column : {8, 9, 12}) sum += sqlite3_column_bytes(FRead, column) + (sqlite3_column_text(FRead, column) ? 1 : 0);
    }
    sqlite3_reset(FRead);
    benchmark::DoNotOptimize(sum);
    // Layer rows carry fixed values, with warehouse i % 3 and sequential ids.
    for (int64_t i = 0; i < d.Layers; ++i) {
      sqlite3_bind_int(FInsertLayer, 1, d.Product);
      sqlite3_bind_int(FInsertLayer, 2, static_cast<int>(i % 3));
      sqlite3_bind_int64(FInsertLayer, 3, i + 1);
      sqlite3_bind_int64(FInsertLayer, 4, i + 1);
      sqlite3_bind_text(FInsertLayer, 5, "2020-01-02", -1, SQLITE_STATIC);
      sqlite3_bind_text(FInsertLayer, 6, "P123", -1, SQLITE_STATIC);
      sqlite3_bind_text(FInsertLayer, 7, "2021-01-02", -1, SQLITE_STATIC);
      sqlite3_bind_double(FInsertLayer, 8, 12.3456);
      sqlite3_bind_double(FInsertLayer, 9, 7.0);
      sqlite3_bind_int64(FInsertLayer, 10, i + 1);
      sqlite3_step(FInsertLayer);
      sqlite3_reset(FInsertLayer);
    }
    // Allocation rows are inserted the same way, with d.Allocations rows in total.
    for (int64_t i = 0; i < d.Allocations; ++i) {
      sqlite3_bind_int(FInsertAllocation, 1, d.Product);
      sqlite3_bind_int64(FInsertAllocation, 2, i + 1);
      sqlite3_bind_int64(FInsertAllocation, 3, i + 1);
      sqlite3_bind_int(FInsertAllocation, 4, static_cast<int>(i % 3));
      sqlite3_bind_text(FInsertAllocation, 5, "P123", -1, SQLITE_STATIC);
      sqlite3_bind_text(FInsertAllocation, 6, "2021-01-02", -1, SQLITE_STATIC);
      sqlite3_bind_double(FInsertAllocation, 7, 3.0);
      sqlite3_bind_double(FInsertAllocation, 8, 12.3456);
      sqlite3_bind_int(FInsertAllocation, 9, 0);
      sqlite3_step(FInsertAllocation);
      sqlite3_reset(FInsertAllocation);
    }
    sqlite3_exec(FDb, "COMMIT", nullptr, nullptr, nullptr);
  }

private:
  // A failed prepare is only printed; the statement is left null.
  void Prepare(sqlite3_stmt*& AStatement, const char* ASql) {
    if (sqlite3_prepare_v2(FDb, ASql, -1, &AStatement, nullptr) != SQLITE_OK) std::fprintf(stderr, "%s\n", sqlite3_errmsg(FDb));
  }

  sqlite3* FDb = nullptr;
  sqlite3_stmt* FRead = nullptr;
  sqlite3_stmt* FDeleteLayers = nullptr;
  sqlite3_stmt* FDeleteAllocations = nullptr;
  sqlite3_stmt* FInsertLayer = nullptr;
  sqlite3_stmt* FInsertAllocation = nullptr;
};

// Called before the loop so that building the fixture happens outside the timed part.
void BM_RebuildFifo(benchmark::State& AState) {
  Database();
  for (auto _ : AState) Rebuild();
  AState.counters["layers"] = static_cast<double>(Database().Layers);
  AState.counters["allocations"] = static_cast<double>(Database().Allocations);
}
BENCHMARK(BM_RebuildFifo)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RawSqlite(benchmark::State& AState) {
  TRawWork raw;
  for (auto _ : AState) raw.Run();
  // Placing the rebuild after the loop keeps it out of the timing.
  Rebuild(); // the raw rows replaced by the real ones
}
BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(10);

// Both sides in turns, seven rounds each; the fastest round of each side counts (a busy machine
// disturbs the fastest round least).
void PrintRatio() {
  // Start values that any real time is below, so the first round sets both minimums.
  double rebuild = 1e300, raw = 1e300;
  // The raw connection is opened once, outside every timed round.
  TRawWork plain;
  for (int round = 0; round < 7; ++round) {
    QElapsedTimer timer;
    timer.start();
    plain.Run();
    // Converts nanoseconds to milliseconds: 12,500,000 ns gives 12.5 ms.
    raw = std::min(raw, timer.nsecsElapsed() / 1e6);
    timer.start();
    Rebuild();
    rebuild = std::min(rebuild, timer.nsecsElapsed() / 1e6);
  }
  // The ratio is the fastest rebuild divided by the fastest raw round.
  std::printf("RebuildFifo of %d moves (%lld layers, %lld allocations) / raw sqlite3: %.1f / %.1f ms = ratio %.2f (target <= 3)\n",
              cMoves, static_cast<long long>(Database().Layers), static_cast<long long>(Database().Allocations), rebuild, raw,
              rebuild / raw);
}

} // namespace

int main(int argc, char** argv) {
  RegisterTestMigrationModules();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n");
  // Runs after every registered benchmark, outside the framework's timing and output.
  PrintRatio();
  benchmark::Shutdown();
  return 0;
}
