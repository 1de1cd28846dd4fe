// The step of module "Towary" that writes the opening FIFO rows (boundary, opening prices, opening
// layers per item and warehouse) on a database of 50,000 items and 1,000,000 document lines.
// Target: at most 10 s.
#include "db/uDbMigrations.h"
#include "db/uMigrationModules.h"
#include "firms/uCompanyRepository.h"
#include "platform/uDbConnection.h"
#include "stock/uProductSchema.h"
#include "tests/support/uTestDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int cItems = 50000;
constexpr int cDocuments = 10000;
constexpr int cLines = 1000000;
// Migration version whose step is timed; the template database stops one version below it, so each
// round runs only this step.
constexpr int cOpeningStep = 9;

// Returns an owning pointer so the caller decides when the file is closed; the benchmark loop
// closes it before deleting the copy.
std::unique_ptr<TDbConnection> Open(const QString& AFile) {
  auto connection = std::make_unique<TDbConnection>();
  OpenTestDatabase(*connection, AFile, true, tdwAsProgram);
  return connection;
}

// Registers the product steps on a fresh migrator with AVersion as the limit, then runs the
// product module. A failure is only printed to stderr, and the caller carries on with whatever
// state the database reached.
void MigrateTo(TDbConnection& AConnection, int AVersion) {
  TDbMigrator migrator;
  RegisterProductMigrationSteps(migrator, AVersion);
  QString error;
  if (!migrator.MigrateModule(AConnection, ProductModuleName, error)) std::fprintf(stderr, "%s\n", qPrintable(error));
}

// A database at the step before the opening rows: one firm, two warehouses, the items (every 20th a
// service, every 25th a set) and the lines of 10,000 documents spread over items and warehouses.
const QString& TemplateFile() {
  // Static, so the folder and the template file inside it last for the whole program; the lambda
  // below runs once, on the first call.
  static QTemporaryDir folder;
  static const QString file = [] {
    const QString path = folder.filePath(QStringLiteral("template.db"));
    auto db = Open(path);
    QString error;
    // The firm module is migrated first because the firm row below is saved through the firm
    // repository.
    if (!TDbMigrator::Global().MigrateModule(*db, QStringLiteral("Firmy"), error))
      std::fprintf(stderr, "%s\n", qPrintable(error));
    MigrateTo(*db, cOpeningStep - 1);
    TCompanyRepository firms(db.get());
    TCompany firm;
    InitCompany(firm, ckBusiness);
    firm.ShortName = QStringLiteral("Alfa");
    firm.Name = QStringLiteral("Alfa Sp. z o.o.");
    firm.Nip = QStringLiteral("1234563218");
    firms.Save(firm);
    // Firm id as text, substituted for every %1 (or %2) in the inserts that follow.
    const QString f = QString::number(firm.Id);
    // All bulk inserts share one transaction, so the template is written with a single commit.
    db->StartTransaction();
    db->ExecSQL(QStringLiteral("INSERT INTO magazyn (id_firma, kod, nazwa) VALUES (%1, 'A', 'A'), (%1, 'B', 'B')").arg(f));
    // Item kind: 2 when i is a multiple of 20, else 3 when a multiple of 25, else 1, so i = 100
    // becomes 2. Purchase price for i = 1234 is 234 / 10.0 + 0.25 = 23.65.
    db->ExecSQL(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_zakupu) "
        "SELECT %2, CASE WHEN i % 20 = 0 THEN 2 WHEN i % 25 = 0 THEN 3 ELSE 1 END, 'T' || i, 'Towar ' || i, 'szt.', "
        "'23', (i % 1000) / 10.0 + 0.25 FROM n").arg(cItems).arg(f));
    // Document kind cycles through 1 to 7 (i % 7 + 1); every document is numbered i and dated the
    // same day.
    db->ExecSQL(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data) "
        "SELECT %2, i % 7 + 1, 2024, i, '2024-01-01' FROM n").arg(cDocuments).arg(f));
    // There are cLines / cDocuments = 100 lines per document. Line i = 101 goes to document 2 at
    // position 1, with item (101 * 7919) % 50000 + 1. Every third line has a negative quantity and
    // a NULL warehouse: i = 3 gives -3.5, while i = 1 gives 2.25 in warehouse 1.
    db->ExecSQL(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola, id_magazyn) "
        "SELECT (i - 1) / %2 + 1, (i - 1) % %2 + 1, (i * 7919) % %3 + 1, "
        "CASE WHEN i % 3 = 0 THEN -(i % 7 + 0.5) ELSE i % 11 + 1.25 END, 1, 1, "
        "CASE i % 3 WHEN 0 THEN NULL WHEN 1 THEN 1 ELSE 2 END FROM n")
                    .arg(cLines).arg(cLines / cDocuments).arg(cItems));
    db->Commit();
    return path;
  }();
  return file;
}

// ATable is concatenated into the SQL, so callers pass only fixed table names.
int64_t Count(TDbConnection& AConnection, const QString& ATable) {
  TDbQuery query(AConnection, QStringLiteral("SELECT COUNT(*) FROM ") + ATable);
  query.Open();
  return query.FieldInteger(0);
}

// Every round copies the template, so the step always meets the same unmigrated data.
void BM_FifoOpeningStep(benchmark::State& AState) {
  const QString source = TemplateFile();
  QTemporaryDir folder;
  int round = 0;
  for (auto _ : AState) {
    // A new file name each round keeps rounds from overwriting each other inside the same folder.
    const QString path = folder.filePath(QStringLiteral("run%1.db").arg(++round));
    QFile::copy(source, path);
    auto db = Open(path);
    QElapsedTimer timer;
    // The timer covers only the migration; the copy, the open and the counts below fall outside
    // it.
    timer.start();
    MigrateTo(*db, cOpeningStep);
    // Needed because the benchmark uses UseManualTime; the framework reports only the times set
    // here.
    AState.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    // The counts are taken after timing and are overwritten each round, so they show the last
    // iteration.
    AState.counters["layers"] = static_cast<double>(Count(*db, QStringLiteral("magazyn_partia")));
    AState.counters["prices"] = static_cast<double>(Count(*db, QStringLiteral("magazyn_fifo_otwarcie")));
    AState.counters["lines"] = static_cast<double>(Count(*db, QStringLiteral("magazyn_pozycja")));
    // The connection is closed before the file is removed.
    db.reset();
    QFile::remove(path);
  }
}
BENCHMARK(BM_FifoOpeningStep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  // Registered before any benchmark runs, so the modules are in place when the template is first
  // built.
  RegisterTestMigrationModules();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
