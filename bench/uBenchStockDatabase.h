#pragma once
// A goods database of one firm in a temporary SQLite file for the stock benchmarks: the schema through
// the migrations, the firm saved through its repository, everything else written by the benchmark with
// raw SQL. Also the figures kept for the verdicts printed after the run, and the verdict lines.
#include "db/uDatabase.h"
#include "db/uMigrationModules.h"
#include "firms/uCompanyRepository.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"
#include "stock/uProductSchema.h"
#include "stock/uStockOrderRepository.h"
#include "stock/uStockQueries.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

struct TBenchStockDatabase {
  QTemporaryDir Folder;
  QString Path;
  std::unique_ptr<TDbConnection> Connection;
  std::unique_ptr<TProductRepository> Repository;
  TCompany Company;
  int32_t Firm = 0;

  TBenchStockDatabase() {
    Path = Folder.filePath(QStringLiteral("stock.db"));
    Connection = std::make_unique<TDbConnection>();
    Connection->SetProviderName(QStringLiteral("SQLite"));
    Connection->SetDatabase(Path);
    Connection->SetSpecificOptions({QStringLiteral("ForceCreateDatabase=True"), QStringLiteral("ForeignKeys=True")});
    Connection->Connect();
    TdmDatabase::RegisterSQLitePolishCollations(*Connection);
    TdmDatabase::RegisterSQLitePolishFunctions(*Connection);
    Repository = std::make_unique<TProductRepository>(Connection.get());
    Repository->CreateSchema();
    InitCompany(Company, ckBusiness);
    Company.ShortName = Company.Name = QStringLiteral("Alfa");
    Company.Nip = QStringLiteral("1234563218");
    Repository->Companies().Save(Company);
    Firm = Company.Id;
  }

  void Exec(const QString& AStatement) { Connection->ExecSQL(AStatement); }
  QString FirmText() const { return QString::number(Firm); }
  int64_t Integer(const QString& ASql) { return SqlQueryInteger(*Connection, ASql); }

  // AItems goods T1..Tn of the firm (ids 1..n in an empty table), unit "szt.", purchase price 10.
  void AddItems(int AItems) {
    Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                        "INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_zakupu) "
                        "SELECT %1, 1, 'T' || i, 'Towar ' || i, 'szt.', '23', 10 FROM n")
             .arg(FirmText(), QString::number(AItems)));
  }

  // One PW in the main warehouse dated 2023-12-31 with AUnits of every item of the firm at price 10.
  void AddOpeningReceipt(int AUnits) {
    Exec(QStringLiteral("INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, wersja) "
                        "VALUES (%1, 1, 2023, 1, '2023-12-31 00:00:00.000', 0)")
             .arg(FirmText()));
    Exec(QStringLiteral("INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola) "
                        "SELECT (SELECT MAX(id) FROM magazyn_dokument), ROW_NUMBER() OVER (ORDER BY id), id, %2, 10, 1 "
                        "FROM towar WHERE id_firma = %1")
             .arg(FirmText(), QString::number(AUnits)));
  }

  // ADocuments documents of 2024 in the main warehouse, three PW to two RW, with ALinesPerDocument
  // lines each over items 1..AItems: a PW line takes 1 to 11 units, an RW line gives 1 to 5.
  void AddMoves(int ADocuments, int ALinesPerDocument, int AItems) {
    Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                        "INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, wersja) "
                        "SELECT %1, CASE WHEN i % 5 < 3 THEN 1 ELSE 2 END, 2024, 1000 + i, "
                        "date('2024-01-01', '+' || ((i - 1) * 365 / %2) || ' days') || ' 00:00:00.000', 0 FROM n")
             .arg(FirmText(), QString::number(ADocuments)));
    const int64_t First = Integer(QStringLiteral("SELECT MAX(id) FROM magazyn_dokument")) - ADocuments + 1;
    Exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
                       "INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola) "
                       "SELECT d.id, i % %2 + 1, (i * 7919) % %3 + 1, "
                       "CASE WHEN d.rodzaj = 1 THEN i % 11 + 1 ELSE -(i % 5 + 1) END, "
                       "CASE WHEN d.rodzaj = 1 THEN i % 97 + 0.5 ELSE 0 END, 1 "
                       "FROM n JOIN magazyn_dokument d ON d.id = %4 + i / %2")
            .arg(QString::number(static_cast<int64_t>(ADocuments) * ALinesPerDocument), QString::number(ALinesPerDocument),
                 QString::number(AItems), QString::number(First)));
  }
};

// The same with the order store over its repository.
struct TBenchOrderDatabase : TBenchStockDatabase {
  std::unique_ptr<TStockOrderRepository> Orders = std::make_unique<TStockOrderRepository>(Repository.get());
};

// The main of a stock benchmark: the migrations registered, the benchmarks run, then AVerdicts.
inline int RunStockBenchmarks(int argc, char** argv, void (*AVerdicts)()) {
  TMigrationModuleRoutines Routines;
  Routines.Firmy = RegisterCompanyMigrations;
  Routines.Towary = RegisterProductMigrations;
  RegisterAllMigrationModules(Routines);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n");
  AVerdicts();
  benchmark::Shutdown();
  return 0;
}

inline double ElapsedMs(const QElapsedTimer& ATimer) { return static_cast<double>(ATimer.nsecsElapsed()) / 1e6; }

// "<what>: <figure> ms (target <= <limit> ms): met" (or "missed").
inline void PrintVerdict(const char* AWhat, double AFigure, double ALimit, const char* AUnit = "ms") {
  std::printf("%s: %.2f %s (target <= %.2f %s): %s\n", AWhat, AFigure, AUnit, ALimit, AUnit,
              AFigure <= ALimit ? "met" : "missed");
}

// Mean figures by name, kept by the benchmarks for the verdicts.
inline std::map<std::string, double>& BenchResults() {
  static std::map<std::string, double> Results;
  return Results;
}

// Each iteration's time per line (AProc gives the iteration's milliseconds) as its manual time; the mean
// per line kept as "<AKey> <ALines>".
template <typename TProc>
void MeasurePerLine(benchmark::State& AState, const std::string& AKey, int ALines, TProc AProc) {
  double Total = 0;
  for (auto _ : AState) {
    const double PerLine = AProc() / ALines;
    AState.SetIterationTime(PerLine / 1000);
    Total += PerLine;
  }
  BenchResults()[AKey + " " + std::to_string(ALines)] = Total / static_cast<double>(AState.iterations());
}

// The per-line times kept for two sizes, when both ran; the larger may take at most twice the smaller.
inline void PrintGrowthVerdict(const std::string& AKey, int ASmall, int ALarge) {
  const auto& R = BenchResults();
  const auto Small = R.find(AKey + " " + std::to_string(ASmall));
  const auto Large = R.find(AKey + " " + std::to_string(ALarge));
  if (Small == R.end() || Large == R.end()) return;
  const double Ratio = Large->second / Small->second;
  std::printf("%s: %.2f ms per line at %d lines, %.2f ms per line at %d lines, ratio %.2f (target <= 2): %s\n",
              AKey.c_str(), Small->second, ASmall, Large->second, ALarge, Ratio, Ratio <= 2.0 ? "met" : "missed");
}
