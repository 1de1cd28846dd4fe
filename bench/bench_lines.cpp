// Document lines saved one at a time on SQLite, in a firm of 2,000 items with 100,000 lines of 2024 and
// one more item with 10,000 moves of its own.
// Targets: SaveLine of the item with 10,000 moves at most 30 ms per line (PW and RW); a PW and an RW
// saved line by line at 50 and at 200 lines, the time per line at 200 at most twice that at 50.
// Printed with where the time of that SaveLine goes: the read of the item's moves and its FIFO rebuild.
#include "uBenchStockDatabase.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr int cItems = 2000;
constexpr int cDocuments = 10000;
constexpr int cLinesPerDocument = 10;
constexpr int cHeavyMoves = 10000;
constexpr double cSaveLineLimitMs = 30;

struct TLinesDatabase : TBenchStockDatabase {
  int32_t HeavyItem = cItems + 1;
};

TLinesDatabase& Database() {
  static TLinesDatabase* Db = [] {
    auto* D = new TLinesDatabase;
    QElapsedTimer Timer;
    Timer.start();
    D->Connection->StartTransaction();
    D->AddItems(cItems + 1);
    D->AddOpeningReceipt(1000);
    D->AddMoves(cDocuments, cLinesPerDocument, cItems);
    // The heavy item: one document per move, three PW of 10 units to two RW of 5, 30 moves a day.
    D->Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                           "INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, wersja) "
                           "SELECT %1, CASE WHEN i % 5 < 3 THEN 1 ELSE 2 END, 2024, 100000 + i, "
                           "date('2024-01-01', '+' || (i / 30) || ' days') || ' 00:00:00.000', 0 FROM n")
                .arg(D->FirmText(), QString::number(cHeavyMoves)));
    D->Exec(QStringLiteral("INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola) "
                           "SELECT id, 1, %2, CASE WHEN rodzaj = 1 THEN 10 ELSE -5 END, "
                           "CASE WHEN rodzaj = 1 THEN 8 + numer_kolejny % 7 ELSE 0 END, 1 "
                           "FROM magazyn_dokument WHERE id_firma = %1 AND numer_kolejny > 100000")
                .arg(D->FirmText(), QString::number(D->HeavyItem)));
    D->Connection->Commit();
    const double Generated = ElapsedMs(Timer);
    Timer.start();
    QList<int32_t> All;
    for (int32_t Id = 1; Id <= D->HeavyItem; ++Id) All.append(Id);
    D->Connection->StartTransaction();
    D->Repository->RebuildFifo(All);
    D->Connection->Commit();
    std::printf("Database: %lld lines, %lld of the heavy item; generated in %.0f ms, FIFO built in %.0f ms\n",
                static_cast<long long>(D->Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja"))),
                static_cast<long long>(D->Integer(
                    QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja WHERE id_towar = %1").arg(D->HeavyItem))),
                Generated, ElapsedMs(Timer));
    return D;
  }();
  return *Db;
}

const char* KindCode(TStockDocumentKind AKind) { return AKind == sdkReceipt ? "PW" : "RW"; }

int32_t NewDocument(TStockDocumentKind AKind) {
  TStockDocument Document = InitStockDocument(Database().Firm, AKind, QDate(2025, 1, 15));
  Database().Repository->SaveDocument(Document, QStringLiteral("bench"));
  return Document.Id;
}

void SaveOneLine(int32_t ADocumentId, TStockDocumentKind AKind, int32_t AProductId) {
  TStockLine Line = InitStockLine(AProductId, Currency::FromInt(1),
                                  AKind == sdkReceipt ? Currency::Parse(QStringLiteral("12.5"), rndHalfAwayFromZero) : Currency(), slrItem);
  Database().Repository->SaveLine(ADocumentId, Line, QStringLiteral("bench"));
}

// Lines of the heavy item added one by one to one document; each iteration is one SaveLine.
void BM_SaveLineOfItemWith10000Moves(benchmark::State& AState) {
  const auto Kind = static_cast<TStockDocumentKind>(AState.range(0));
  const int32_t Document = NewDocument(Kind);
  double Best = 1e300, Total = 0, Cpu = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    const std::clock_t CpuStart = std::clock();
    SaveOneLine(Document, Kind, Database().HeavyItem);
    Cpu += static_cast<double>(std::clock() - CpuStart) * 1000 / CLOCKS_PER_SEC;
    const double Ms = ElapsedMs(Timer);
    AState.SetIterationTime(Ms / 1000);
    Best = std::min(Best, Ms);
    Total += Ms;
  }
  AState.SetLabel(KindCode(Kind));
  AState.counters["best_ms"] = Best;
  BenchResults()[std::string("SaveLine ") + KindCode(Kind)] = Total / static_cast<double>(AState.iterations());
  BenchResults()[std::string("SaveLine CPU ") + KindCode(Kind)] = Cpu / static_cast<double>(AState.iterations());
}
BENCHMARK(BM_SaveLineOfItemWith10000Moves)
    ->Arg(sdkReceipt)
    ->Arg(sdkIssue)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

// A new document filled line by line with distinct items; the iteration time is the time per line.
void BM_DocumentLineByLine(benchmark::State& AState) {
  const int Lines = static_cast<int>(AState.range(0));
  const auto Kind = static_cast<TStockDocumentKind>(AState.range(1));
  AState.SetLabel(KindCode(Kind));
  MeasurePerLine(AState, std::string(KindCode(Kind)) + " saved line by line", Lines, [&] {
    const int32_t Document = NewDocument(Kind);
    QElapsedTimer Timer;
    Timer.start();
    for (int i = 0; i < Lines; ++i) SaveOneLine(Document, Kind, (i * 13) % cItems + 1);
    return ElapsedMs(Timer);
  });
}
BENCHMARK(BM_DocumentLineByLine)
    ->Args({50, sdkReceipt})
    ->Args({200, sdkReceipt})
    ->Args({50, sdkIssue})
    ->Args({200, sdkIssue})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The parts of SaveLine on the heavy item: its moves read, and its FIFO rebuilt in a transaction of its own;
// and the floor of any write: a transaction that rewrites one row, committed.
void BM_SaveLinePartsOfItemWith10000Moves(benchmark::State& AState) {
  TLinesDatabase& D = Database();
  TTestProductRepository Probe(D.Connection.get());
  double Read = 0, Rebuild = 0, Commit = 0;
  for (auto _ : AState) {
    QElapsedTimer Timer;
    Timer.start();
    benchmark::DoNotOptimize(Probe.LoadProductMoves(D.HeavyItem).size());
    Read += ElapsedMs(Timer);
    Timer.start();
    D.Connection->StartTransaction();
    D.Repository->RebuildFifo({D.HeavyItem});
    D.Connection->Commit();
    Rebuild += ElapsedMs(Timer);
    Timer.start();
    D.Connection->StartTransaction();
    D.Exec(QStringLiteral("UPDATE magazyn_fifo SET granica_pozycji = granica_pozycji"));
    D.Connection->Commit();
    Commit += ElapsedMs(Timer);
  }
  const auto Iterations = static_cast<double>(AState.iterations());
  BenchResults()["read moves"] = Read / Iterations;
  BenchResults()["rebuild"] = Rebuild / Iterations;
  BenchResults()["commit"] = Commit / Iterations;
  AState.counters["read_moves_ms"] = Read / Iterations;
  AState.counters["rebuild_ms"] = Rebuild / Iterations;
  AState.counters["one_row_commit_ms"] = Commit / Iterations;
}
BENCHMARK(BM_SaveLinePartsOfItemWith10000Moves)->Unit(benchmark::kMillisecond)->Iterations(10);

void PrintVerdicts() {
  for (const char* Kind : {"PW", "RW"}) {
    if (const auto It = BenchResults().find(std::string("SaveLine ") + Kind); It != BenchResults().end())
      PrintVerdict(qPrintable(QStringLiteral("SaveLine on a %1, item with %2 earlier moves, mean per line")
                                  .arg(QLatin1String(Kind))
                                  .arg(cHeavyMoves)),
                   It->second, cSaveLineLimitMs);
    if (const auto It = BenchResults().find(std::string("SaveLine CPU ") + Kind); It != BenchResults().end())
      std::printf("  of which CPU time of the process %.2f ms per line\n", It->second);
    PrintGrowthVerdict(std::string(Kind) + " saved line by line", 50, 200);
  }
  const auto& R = BenchResults();
  if (R.count("read moves") == 0) return;
  TLinesDatabase& D = Database();
  const QString Item = QString::number(D.HeavyItem);
  std::printf("Of that: the item's moves read %.2f ms; its FIFO rebuilt over its %lld layer and %lld allocation rows "
              "(compared with the stored rows, only changes written), and committed, %.2f ms (the read included); a "
              "transaction that rewrites one row, committed, %.2f ms\n",
              R.at("read moves"),
              static_cast<long long>(D.Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_partia WHERE id_towar = ") + Item)),
              static_cast<long long>(
                  D.Integer(QStringLiteral("SELECT COUNT(*) FROM magazyn_rozchod_partii WHERE id_towar = ") + Item)),
              R.at("rebuild"), R.at("commit"));
}

} // namespace

int main(int argc, char** argv) { return RunStockBenchmarks(argc, argv, PrintVerdicts); }
