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
#include "tests/support/uTestDatabase.h"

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
    OpenTestDatabase(*Connection, Path, true, tdwAsProgram);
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

  // The synthetic firm's data, as the tests seed it.
  TTestFirmSeed Seed() { return TTestFirmSeed(*Connection, Firm); }
  void AddItems(int AItems) { Seed().AddItems(AItems); }
  void AddOpeningReceipt(int AUnits) { Seed().AddOpeningReceipt(AUnits); }
  void AddMoves(int ADocuments, int ALinesPerDocument, int AItems) { Seed().AddMoves(ADocuments, ALinesPerDocument, AItems); }
};

// The same with the order store over its repository.
struct TBenchOrderDatabase : TBenchStockDatabase {
  std::unique_ptr<TStockOrderRepository> Orders = std::make_unique<TStockOrderRepository>(Repository.get());
};

// The main of a stock benchmark: the migrations registered, the benchmarks run, then AVerdicts.
inline int RunStockBenchmarks(int argc, char** argv, void (*AVerdicts)()) {
  RegisterTestMigrationModules();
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
