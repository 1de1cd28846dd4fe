// FIFO valuation of one batch-tracked item (FEFO) in three warehouses: 60 % receipts of 1 to 20 units
// with batches and expiries, 35 % issues, 5 % transfers; issues keep the stock near the level that
// leaves about 1,000 layers open. Target: growth close to n log n, at most 50 ms for 100,000 moves.
// A run of 100,000 moves touches some 20 MB that the allocator hands back to the system between
// iterations; where first-touch page faults are slow (virtual machines), run it also with
// GLIBC_TUNABLES=glibc.malloc.trim_threshold=1000000000:glibc.malloc.mmap_threshold=1000000000 to see the
// computation alone.
#include "stock/uStockFifo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

constexpr int cWarehouses = 3;
constexpr int64_t cTargetStock = 3500; // units per warehouse: about 330 layers of 10.5 units each

// In line order, as the database hands an item's lines over; AShuffled: in no order at all.
TFifoMoves History(int ACount, bool AShuffled) {
  std::mt19937 random(20250101);
  auto pick = [&](int AFrom, int ATo) { return std::uniform_int_distribution<int>(AFrom, ATo)(random); };
  TFifoMoves moves;
  moves.reserve(ACount + ACount / 10);
  int64_t stock[cWarehouses] = {};
  int32_t line = 0, document = 0;
  QDate day(2020, 1, 1);
  for (int i = 0; i < ACount; ++i) {
    if (i % 50 == 0) day = day.addDays(1);
    const int warehouse = pick(0, cWarehouses - 1);
    const int kind = pick(0, 99);
    TFifoMove move;
    move.DocumentId = ++document;
    move.Date = day;
    move.Position = 1;
    move.WarehouseId = warehouse;
    if (kind < 60) {
      const int units = pick(1, 20);
      move.LineId = ++line;
      move.Kind = sdkPurchase;
      move.Quantity = Currency::FromInt(units);
      move.Price = Currency::FromRaw(pick(10000, 999999));
      move.Batch = QStringLiteral("P%1").arg(line);
      move.Expiry = day.addDays(pick(30, 400));
      stock[warehouse] += units;
      moves.push_back(move);
      continue;
    }
    const int64_t over = std::max<int64_t>(stock[warehouse] - cTargetStock, 0);
    const int64_t units = std::clamp<int64_t>(pick(1, 30) + over / 4, 1, std::max<int64_t>(stock[warehouse], 1));
    if (kind < 95) {
      move.LineId = ++line;
      move.Kind = sdkSale;
      move.Quantity = Currency::FromInt(-units);
      stock[warehouse] -= units;
      moves.push_back(move);
      continue;
    }
    const int target = (warehouse + pick(1, cWarehouses - 1)) % cWarehouses;
    TFifoMove out = move, in = move;
    out.LineId = ++line;
    out.Kind = in.Kind = sdkTransfer;
    out.Role = slrTransferOut;
    out.Quantity = Currency::FromInt(-units);
    in.LineId = ++line;
    in.WarehouseId = target;
    in.Quantity = Currency::FromInt(units);
    moves.push_back(out);
    moves.push_back(in);
    stock[warehouse] -= units;
    stock[target] += units;
  }
  if (AShuffled) std::shuffle(moves.begin(), moves.end(), random);
  return moves;
}

void RunFifo(benchmark::State& AState, bool AShuffled) {
  const TFifoMoves moves = History(static_cast<int>(AState.range(0)), AShuffled);
  size_t layers = 0, allocations = 0;
  for (auto _ : AState) {
    TFifoResult result = TStockFifo::Run(moves, true, Currency::FromInt(1), Currency::FromInt(2), QDate());
    layers = result.Slices.size();
    allocations = result.Allocations.size();
    benchmark::DoNotOptimize(result);
  }
  AState.counters["moves"] = static_cast<double>(moves.size());
  AState.counters["layers"] = static_cast<double>(layers);
  AState.counters["allocations"] = static_cast<double>(allocations);
  AState.SetComplexityN(AState.range(0));
}
void BM_FifoRun(benchmark::State& AState) { RunFifo(AState, false); }
void BM_FifoRunShuffled(benchmark::State& AState) { RunFifo(AState, true); }
BENCHMARK(BM_FifoRun)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(BM_FifoRunShuffled)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

} // namespace

BENCHMARK_MAIN();
