#include "stock/uStockFifo.h"

#include "common/uAppDateText.h"
#include "common/uFormat.h"
#include "stock/uProductAmounts.h"

#include <algorithm>
#include <limits>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The sort keys of one move, read once.
struct TMoveKey {
  int32_t Day;       // INT32_MIN for a move without a date
  int8_t Class;      // 0 plain receipt, 1 transfer, 2 plain issue
  int8_t Incoming;   // 0 outgoing, 1 incoming
  int32_t DocumentId;
  int32_t Position;
  int32_t LineId;
  int32_t Index;     // into the caller's moves

  friend bool operator<(const TMoveKey& A, const TMoveKey& B) {
    if (A.Day != B.Day) return A.Day < B.Day;
    if (A.Class != B.Class) return A.Class < B.Class;
    if (A.DocumentId != B.DocumentId) return A.DocumentId < B.DocumentId;
    if (A.Incoming != B.Incoming) return A.Incoming < B.Incoming;
    if (A.Position != B.Position) return A.Position < B.Position;
    return A.LineId < B.LineId;
  }
};

int32_t DayOf(const QDate& ADate) {
  if (!ADate.isValid()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::clamp<int64_t>(ADate.toJulianDay(), std::numeric_limits<int32_t>::min() + 1LL,
                                                  std::numeric_limits<int32_t>::max()));
}

TMoveKey KeyOf(const TFifoMove& AMove, int32_t AIndex) {
  const bool incoming = AMove.Quantity.Sign() > 0;
  const int8_t moveClass = AMove.Kind == sdkTransfer ? 1 : (incoming ? 0 : 2);
  return {DayOf(AMove.Date), moveClass, static_cast<int8_t>(incoming ? 1 : 0), AMove.DocumentId, AMove.Position,
          AMove.LineId, AIndex};
}

// The batch and expiry of one receipt, shared by every layer and allocation that comes from it.
struct TOrigin {
  QString Batch; // trimmed
  QDate Expiry;
  int64_t ExpiryKey; // the FEFO key: the expiry's day, or the largest value for none
};

// A layer while the run lasts. Batch and expiry are those of FOrigins[Origin] (-1: none), the day is that
// of the move Arrival that brought the layer into its warehouse (-1: none).
struct TWorkSlice {
  int32_t SourceLineId = 0;
  int32_t SourceDocumentId = 0;
  int32_t WarehouseId = 0;
  int32_t Sequence = 0;
  int32_t Origin = -1;
  int32_t Arrival = -1;
  Currency Price;
  Currency Quantity;
};

// An allocation while the run lasts; Origin as for a layer.
struct TWorkAllocation {
  int32_t LineId = 0;
  int32_t SourceLineId = 0;
  int32_t WarehouseId = 0;
  int32_t Origin = -1;
  Currency Quantity;
  Currency Price;
  bool Shortage = false;
};

// Still owed in one warehouse; Allocation is the shortage a repayment reduces, -1 for none.
struct TFifoDebt {
  int32_t Allocation = -1;
  Currency Quantity;
};

// The take order of the layers of one warehouse: earlier expiry first when batches are tracked (no
// expiry last), then the lower sequence.
struct TLayerKey {
  int64_t Expiry;
  int32_t Sequence;
  int32_t Slice; // into the run's layer list

  friend bool operator<(const TLayerKey& A, const TLayerKey& B) {
    if (A.Expiry != B.Expiry) return A.Expiry < B.Expiry;
    return A.Sequence < B.Sequence;
  }
};

// Orders std::push_heap and std::pop_heap as a min-heap.
struct THeapAfter {
  bool operator()(const TLayerKey& A, const TLayerKey& B) const { return B < A; }
};

struct TWarehouseState {
  // A min-heap of the warehouse's layers; entries of emptied layers are dropped when they surface.
  std::vector<TLayerKey> Layers;
  // Open debts in order of creation; Head is the oldest still open.
  std::vector<TFifoDebt> Debts;
  size_t Head = 0;
};

// The working lists of a run. One set per thread is kept from run to run, so that a run writes into
// memory that is already mapped instead of asking the system for fresh pages (an item with a long
// history touches megabytes); a set grown past ScratchKept moves is given back after its run.
// The result's lists are filled here too and handed out as shared copies: once the caller lets a result
// go, the next run refills the same memory; while the caller keeps it, the next run gets new lists.
struct TFifoScratch {
  static constexpr size_t ScratchKept = 1 << 18;

  std::vector<TMoveKey> Keys;
  std::vector<std::pair<int32_t, Currency>> Opening; // warehouse -> balance
  std::vector<TWorkSlice> Slices;  // every layer created, in creation order; emptied ones stay at 0
  std::vector<int32_t> SameSource; // per layer: the previous layer of the same receipt line, -1 none
  std::unordered_map<int32_t, int32_t> LastOfSource; // receipt line -> its newest layer
  std::vector<TOrigin> Origins;
  std::deque<TWarehouseState> Warehouses; // references stay valid as warehouses are added
  size_t WarehouseCount = 0;              // the entries of Warehouses in use
  std::unordered_map<int32_t, size_t> WarehouseIndex;
  std::vector<TWorkAllocation> Allocations;
  TFifoLineCosts Costs;
  std::unordered_set<int32_t> RepaidLines;
  TFifoSlices ResultSlices;
  TFifoAllocations ResultAllocations;
  // (document, position) of a transfer's outgoing half -> its allocations in Allocations
  std::unordered_map<uint64_t, std::pair<int32_t, int32_t>> Transfers;

  void Clear() {
    Keys.clear();
    Opening.clear();
    Slices.clear();
    SameSource.clear();
    LastOfSource.clear();
    Origins.clear();
    for (size_t i = 0; i < WarehouseCount; ++i) {
      Warehouses[i].Layers.clear();
      Warehouses[i].Debts.clear();
      Warehouses[i].Head = 0;
    }
    WarehouseCount = 0;
    WarehouseIndex.clear();
    Allocations.clear();
    Costs.clear();
    RepaidLines.clear();
    ResultSlices.clear();
    ResultAllocations.clear();
    Transfers.clear();
  }

  // Keeps the lists for the next run, unless they have grown past ScratchKept.
  void Release() {
    if (Keys.capacity() > ScratchKept || Allocations.capacity() > 2 * ScratchKept) *this = TFifoScratch();
  }
};

TFifoScratch& ThreadScratch() {
  thread_local TFifoScratch Scratch;
  return Scratch;
}

class TFifoRun {
public:
  TFifoRun(const TFifoMoves& AMoves, bool ATrackBatches, Currency AShortagePrice, TFifoScratch& AScratch)
      : FMoves(AMoves), FTrackBatches(ATrackBatches), FShortagePrice(AShortagePrice), FScratch(AScratch),
        FSlices(AScratch.Slices), FSameSource(AScratch.SameSource), FLastOfSource(AScratch.LastOfSource),
        FOrigins(AScratch.Origins), FWarehouses(AScratch.Warehouses), FWarehouseIndex(AScratch.WarehouseIndex),
        FAllocations(AScratch.Allocations), FCosts(AScratch.Costs), FRepaidLines(AScratch.RepaidLines),
        FTransfers(AScratch.Transfers) {
    FScratch.Clear();
  }
  ~TFifoRun() { FScratch.Release(); }
  TFifoRun(const TFifoRun&) = delete;
  TFifoRun& operator=(const TFifoRun&) = delete;

  TFifoResult Execute(Currency AOpeningPrice, const QDate& AUpTo);

private:
  TWarehouseState& Warehouse(int32_t AId) {
    if (FLastWarehouse && FLastWarehouseId == AId) return *FLastWarehouse;
    auto [found, inserted] = FWarehouseIndex.try_emplace(AId, FScratch.WarehouseCount);
    if (inserted && FScratch.WarehouseCount++ == FWarehouses.size()) FWarehouses.emplace_back();
    FLastWarehouseId = AId;
    FLastWarehouse = &FWarehouses[found->second];
    return *FLastWarehouse;
  }

  TLayerKey LayerKey(int32_t ASlice) const {
    const TWorkSlice& slice = FSlices[ASlice];
    int64_t expiry = 0;
    if (FTrackBatches) expiry = slice.Origin >= 0 ? FOrigins[slice.Origin].ExpiryKey : std::numeric_limits<int64_t>::max();
    return {expiry, slice.Sequence, ASlice};
  }

  // The origin of a receipt move; -1 when it has neither batch nor expiry.
  int32_t OriginOf(const TFifoMove& AMove) {
    QString batch = TrimBatchText(AMove.Batch);
    if (batch.isEmpty() && !AMove.Expiry.isValid()) return -1;
    const int64_t key = AMove.Expiry.isValid() ? AMove.Expiry.toJulianDay() : std::numeric_limits<int64_t>::max();
    FOrigins.push_back({std::move(batch), AMove.Expiry, key});
    return static_cast<int32_t>(FOrigins.size() - 1);
  }
  QString BatchOf(int32_t AOrigin) const { return AOrigin >= 0 ? FOrigins[AOrigin].Batch : QString(); }
  QDate ExpiryOf(int32_t AOrigin) const { return AOrigin >= 0 ? FOrigins[AOrigin].Expiry : QDate(); }

  void AddSlice(TWorkSlice ASlice);
  void SettleDebt(int32_t AAllocation, Currency AQuantity, const TWorkSlice& ASlice);
  void Take(int32_t ASlice, Currency& AWanted, int32_t ALineId, int32_t AWarehouseId);
  void TakeSlices(int32_t ALineId, int32_t AWarehouseId, Currency AQuantity, int32_t ARequestedLineId);
  Currency AverageCost(int32_t AFirst, int32_t ACount) const;
  void Outgoing(const TFifoMove& AMove);
  void IncomingTransfer(int32_t AMove, int32_t AFirst, int32_t ACount);
  void RevalueRepaidLines();
  TFifoResult Result();

  static uint64_t TransferKey(const TFifoMove& AMove) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(AMove.DocumentId)) << 32) |
           static_cast<uint32_t>(AMove.Position);
  }

  const TFifoMoves& FMoves;
  const bool FTrackBatches;
  const Currency FShortagePrice;
  bool FRequests = false; // some move asks for a receipt line's batch

  TFifoScratch& FScratch; // the lists below are its members
  std::vector<TWorkSlice>& FSlices;
  std::vector<int32_t>& FSameSource;
  std::unordered_map<int32_t, int32_t>& FLastOfSource;
  std::vector<TOrigin>& FOrigins;
  std::deque<TWarehouseState>& FWarehouses;
  std::unordered_map<int32_t, size_t>& FWarehouseIndex;
  int32_t FLastWarehouseId = 0;
  TWarehouseState* FLastWarehouse = nullptr;
  std::vector<TWorkAllocation>& FAllocations;
  TFifoLineCosts& FCosts;
  std::unordered_set<int32_t>& FRepaidLines;
  std::unordered_map<uint64_t, std::pair<int32_t, int32_t>>& FTransfers;
  int32_t FSequence = 0;
};

void TFifoRun::AddSlice(TWorkSlice ASlice) {
  TWarehouseState& warehouse = Warehouse(ASlice.WarehouseId);
  while (ASlice.Quantity.Sign() > 0 && warehouse.Head < warehouse.Debts.size()) {
    TFifoDebt& debt = warehouse.Debts[warehouse.Head];
    const Currency repaid = std::min(debt.Quantity, ASlice.Quantity);
    debt.Quantity -= repaid;
    ASlice.Quantity -= repaid;
    if (debt.Allocation >= 0) SettleDebt(debt.Allocation, repaid, ASlice);
    if (debt.Quantity.Sign() <= 0) ++warehouse.Head;
  }
  if (ASlice.Quantity.Sign() <= 0) return;
  ASlice.Sequence = ++FSequence;
  const int32_t index = static_cast<int32_t>(FSlices.size());
  FSlices.push_back(ASlice);
  warehouse.Layers.push_back(LayerKey(index));
  std::push_heap(warehouse.Layers.begin(), warehouse.Layers.end(), THeapAfter());
  if (FRequests) {
    auto [found, inserted] = FLastOfSource.try_emplace(ASlice.SourceLineId, index);
    FSameSource.push_back(inserted ? -1 : found->second);
    found->second = index;
  }
}

void TFifoRun::SettleDebt(int32_t AAllocation, Currency AQuantity, const TWorkSlice& ASlice) {
  FAllocations[AAllocation].Quantity -= AQuantity;
  TWorkAllocation repayment;
  repayment.LineId = FAllocations[AAllocation].LineId;
  repayment.SourceLineId = ASlice.SourceLineId;
  repayment.WarehouseId = ASlice.WarehouseId;
  repayment.Origin = ASlice.Origin;
  repayment.Quantity = AQuantity;
  repayment.Price = ASlice.Price;
  FAllocations.push_back(repayment);
  FRepaidLines.insert(repayment.LineId);
}

void TFifoRun::Take(int32_t ASlice, Currency& AWanted, int32_t ALineId, int32_t AWarehouseId) {
  TWorkSlice& slice = FSlices[ASlice];
  const Currency taken = std::min(slice.Quantity, AWanted);
  slice.Quantity -= taken;
  AWanted -= taken;
  TWorkAllocation allocation;
  allocation.LineId = ALineId;
  allocation.SourceLineId = slice.SourceLineId;
  allocation.WarehouseId = AWarehouseId;
  allocation.Origin = slice.Origin;
  allocation.Quantity = taken;
  allocation.Price = slice.Price;
  FAllocations.push_back(allocation);
}

// Appends the allocations of one outgoing line to FAllocations.
void TFifoRun::TakeSlices(int32_t ALineId, int32_t AWarehouseId, Currency AQuantity, int32_t ARequestedLineId) {
  TWarehouseState& warehouse = Warehouse(AWarehouseId);
  Currency wanted = AQuantity;
  if (ARequestedLineId != 0 && FRequests) {
    // The layers of the requested receipt line in this warehouse come first, in the usual order.
    std::vector<TLayerKey> requested;
    auto found = FLastOfSource.find(ARequestedLineId);
    for (int32_t i = found == FLastOfSource.end() ? -1 : found->second; i >= 0; i = FSameSource[i])
      if (FSlices[i].WarehouseId == AWarehouseId && FSlices[i].Quantity.Sign() > 0) requested.push_back(LayerKey(i));
    std::sort(requested.begin(), requested.end());
    for (const TLayerKey& key : requested) {
      if (wanted.Sign() <= 0) break;
      Take(key.Slice, wanted, ALineId, AWarehouseId);
    }
  }
  auto& heap = warehouse.Layers;
  while (wanted.Sign() > 0 && !heap.empty()) {
    const int32_t index = heap.front().Slice;
    if (FSlices[index].Quantity.Sign() > 0) Take(index, wanted, ALineId, AWarehouseId);
    if (FSlices[index].Quantity.Sign() <= 0) {
      std::pop_heap(heap.begin(), heap.end(), THeapAfter());
      heap.pop_back();
    }
  }
  if (wanted.Sign() > 0) {
    TWorkAllocation shortage;
    shortage.LineId = ALineId;
    shortage.WarehouseId = AWarehouseId;
    shortage.Quantity = wanted;
    shortage.Price = FShortagePrice;
    shortage.Shortage = true;
    FAllocations.push_back(shortage);
  }
}

Currency TFifoRun::AverageCost(int32_t AFirst, int32_t ACount) const {
  Currency value, quantity;
  for (int32_t i = AFirst; i < AFirst + ACount; ++i) {
    value = StoredAdd(value, StoredMultiply(FAllocations[i].Quantity, FAllocations[i].Price, 4));
    quantity = StoredAdd(quantity, FAllocations[i].Quantity);
  }
  return StoredDivide(value, quantity);
}

void TFifoRun::Outgoing(const TFifoMove& AMove) {
  const int32_t first = static_cast<int32_t>(FAllocations.size());
  TakeSlices(AMove.LineId, AMove.WarehouseId, AMove.Quantity.Abs(), AMove.RequestedLineId);
  const int32_t count = static_cast<int32_t>(FAllocations.size()) - first;
  const bool transfer = AMove.Kind == sdkTransfer;
  const TWorkAllocation& last = FAllocations.back(); // only the last one can be a shortage
  if (last.Shortage)
    Warehouse(AMove.WarehouseId).Debts.push_back({transfer ? -1 : first + count - 1, last.Quantity});
  FCosts.push_back({AMove.LineId, AverageCost(first, count)});
  if (transfer) FTransfers[TransferKey(AMove)] = {first, count};
}

void TFifoRun::IncomingTransfer(int32_t AMove, int32_t AFirst, int32_t ACount) {
  const TFifoMove& move = FMoves[AMove];
  for (int32_t i = AFirst; i < AFirst + ACount; ++i) {
    const TWorkAllocation taken = FAllocations[i]; // a copy: AddSlice may append to the list
    TWorkSlice slice;
    slice.SourceLineId = taken.SourceLineId;
    slice.SourceDocumentId = move.DocumentId;
    slice.WarehouseId = move.WarehouseId;
    slice.Origin = taken.Origin;
    slice.Arrival = AMove;
    slice.Price = taken.Price;
    slice.Quantity = taken.Quantity;
    AddSlice(slice);
  }
  FCosts.push_back({move.LineId, AverageCost(AFirst, ACount)});
}

void TFifoRun::RevalueRepaidLines() {
  if (FRepaidLines.empty()) return;
  struct TSum {
    Currency Value;
    Currency Quantity;
  };
  std::unordered_map<int32_t, TSum> sums;
  for (const TWorkAllocation& allocation : FAllocations) {
    if (allocation.Quantity.Sign() <= 0 || !FRepaidLines.count(allocation.LineId)) continue;
    TSum& sum = sums[allocation.LineId];
    sum.Value = StoredAdd(sum.Value, StoredMultiply(allocation.Quantity, allocation.Price, 4));
    sum.Quantity = StoredAdd(sum.Quantity, allocation.Quantity);
  }
  for (TFifoLineCost& cost : FCosts) {
    if (!FRepaidLines.count(cost.LineId)) continue;
    const TSum& sum = sums[cost.LineId];
    cost.Price = StoredDivide(sum.Value, sum.Quantity);
  }
}

TFifoResult TFifoRun::Result() {
  TFifoSlices& slices = FScratch.ResultSlices;
  qsizetype open = 0;
  for (const TWorkSlice& work : FSlices) open += work.Quantity.Sign() > 0 ? 1 : 0;
  slices.reserve(open);
  for (const TWorkSlice& work : FSlices) {
    if (work.Quantity.Sign() <= 0) continue;
    TFifoSlice slice;
    slice.SourceLineId = work.SourceLineId;
    slice.SourceDocumentId = work.SourceDocumentId;
    if (work.Arrival >= 0) slice.SourceDate = FMoves[work.Arrival].Date;
    slice.WarehouseId = work.WarehouseId;
    slice.Batch = BatchOf(work.Origin);
    slice.Expiry = ExpiryOf(work.Origin);
    slice.Price = work.Price;
    slice.Quantity = work.Quantity;
    slice.Sequence = work.Sequence;
    slices.push_back(std::move(slice));
  }
  qsizetype kept = 0;
  for (const TWorkAllocation& work : FAllocations) kept += work.Quantity.Sign() > 0 ? 1 : 0;
  TFifoAllocations& allocations = FScratch.ResultAllocations;
  allocations.reserve(kept);
  for (const TWorkAllocation& work : FAllocations) {
    if (work.Quantity.Sign() <= 0) continue;
    TFifoAllocation allocation;
    allocation.LineId = work.LineId;
    allocation.SourceLineId = work.SourceLineId;
    allocation.WarehouseId = work.WarehouseId;
    allocation.Batch = BatchOf(work.Origin);
    allocation.Expiry = ExpiryOf(work.Origin);
    allocation.Quantity = work.Quantity;
    allocation.Price = work.Price;
    allocation.Shortage = work.Shortage;
    allocations.push_back(std::move(allocation));
  }
  TFifoResult result;
  result.Slices = slices;
  result.Allocations = allocations;
  result.Costs = FCosts;
  return result;
}

TFifoResult TFifoRun::Execute(Currency AOpeningPrice, const QDate& AUpTo) {
  // Filter: moves after the cut-off day go; opening moves make balances; zero moves go.
  const bool cut = AUpTo.isValid();
  const int32_t upTo = DayOf(AUpTo);
  auto& opening = FScratch.Opening;
  auto& keys = FScratch.Keys;
  keys.reserve(static_cast<size_t>(FMoves.size()));
  size_t outgoing = 0;
  for (qsizetype i = 0; i < FMoves.size(); ++i) {
    const TFifoMove& move = FMoves[i];
    if (cut && DayOf(move.Date) > upTo) continue;
    if (move.Opening) {
      auto found = std::find_if(opening.begin(), opening.end(), [&](const auto& AEntry) { return AEntry.first == move.WarehouseId; });
      if (found == opening.end()) opening.emplace_back(move.WarehouseId, move.Quantity);
      else found->second += move.Quantity;
      continue;
    }
    if (move.Quantity.IsZero()) continue;
    keys.push_back(KeyOf(move, static_cast<int32_t>(i)));
    if (move.Quantity.Sign() < 0) {
      ++outgoing;
      if (move.RequestedLineId != 0) FRequests = true;
    }
  }
  FSlices.reserve(keys.size() - outgoing + opening.size());
  FOrigins.reserve(keys.size() - outgoing);
  FAllocations.reserve(outgoing * 2);
  FCosts.reserve(keys.size());

  // Opening layers and debts, in ascending warehouse id.
  std::sort(opening.begin(), opening.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  for (const auto& [warehouseId, balance] : opening) {
    if (balance.Sign() > 0) {
      TWorkSlice slice;
      slice.WarehouseId = warehouseId;
      slice.Price = AOpeningPrice;
      slice.Quantity = balance;
      AddSlice(slice);
    } else if (balance.Sign() < 0) {
      Warehouse(warehouseId).Debts.push_back({-1, balance.Abs()});
    }
  }

  std::sort(keys.begin(), keys.end());
  for (const TMoveKey& key : keys) {
    const TFifoMove& move = FMoves[key.Index];
    if (move.Quantity.Sign() < 0) {
      Outgoing(move);
      continue;
    }
    if (move.Kind == sdkTransfer && move.Role == slrItem) {
      auto remembered = FTransfers.find(TransferKey(move));
      if (remembered != FTransfers.end()) {
        IncomingTransfer(key.Index, remembered->second.first, remembered->second.second);
        continue;
      }
    }
    TWorkSlice slice;
    slice.SourceLineId = move.LineId;
    slice.SourceDocumentId = move.DocumentId;
    slice.WarehouseId = move.WarehouseId;
    slice.Origin = OriginOf(move);
    slice.Arrival = key.Index;
    slice.Price = move.Price;
    slice.Quantity = move.Quantity;
    AddSlice(slice);
  }
  RevalueRepaidLines();
  return Result();
}

bool IsBlankOrControl(QChar AChar) {
  const char16_t code = AChar.unicode();
  if (code > 0x20 && code < 0x7F) return false;
  return code <= 0x20 || AChar.isSpace() || AChar.category() == QChar::Other_Control;
}

} // namespace

Currency TFifoResult::Quantity(int32_t AWarehouseId) const {
  Currency total;
  for (const TFifoSlice& slice : Slices)
    if (AWarehouseId < 0 || slice.WarehouseId == AWarehouseId) total = StoredAdd(total, slice.Quantity);
  return total;
}

Currency TFifoResult::Value(int32_t AWarehouseId) const {
  Currency total;
  for (const TFifoSlice& slice : Slices)
    if (AWarehouseId < 0 || slice.WarehouseId == AWarehouseId)
      total = StoredAdd(total, StoredMultiply(slice.Quantity, slice.Price, 4));
  return StoredRoundMoney(total);
}

bool TFifoResult::CostOf(int32_t ALineId, Currency& APrice) const {
  for (const TFifoLineCost& cost : Costs)
    if (cost.LineId == ALineId) {
      APrice = cost.Price;
      return true;
    }
  APrice = Currency();
  return false;
}

TFifoResult TStockFifo::Run(const TFifoMoves& AMoves, bool ATrackBatches, Currency AOpeningPrice,
                            Currency AShortagePrice, const QDate& AUpTo) {
  TFifoRun run(AMoves, ATrackBatches, AShortagePrice, ThreadScratch());
  return run.Execute(AOpeningPrice, AUpTo);
}

int CompareFifoMoves(const TFifoMove& A, const TFifoMove& B) {
  const TMoveKey a = KeyOf(A, 0), b = KeyOf(B, 0);
  if (a < b) return -1;
  return b < a ? 1 : 0;
}

Currency TStockBatch::Value() const { return StoredMultiply(Quantity, Price, 2); }

QString TStockBatch::ProductText() const { return (Code + u' ' + Name).trimmed(); }

int TStockBatch::DaysLeft(const QDate& AToday) const {
  if (!Expiry.isValid()) return std::numeric_limits<int32_t>::max();
  return static_cast<int>(AToday.daysTo(Expiry));
}

bool TStockBatch::IsExpired(const QDate& AToday) const { return Expiry.isValid() && Expiry < AToday; }

QString TStockBatch::Caption() const {
  QStringList details;
  if (!Batch.isEmpty()) details << QString::fromUtf8("partia ") + Batch;
  if (Expiry.isValid()) details << QString::fromUtf8("ważna do ") + TAppDateText::DateText(Expiry);
  QString text = details.join(QStringLiteral(", "));
  if (!text.isEmpty()) text += u' ';
  QString source;
  if (SourceLineId != 0) {
    source = DocumentNumber + u' ';
    if (Date.isValid()) source += QStringLiteral("z ") + TAppDateText::DateText(Date);
    source = source.trimmed();
  } else {
    source = QString::fromUtf8("stan sprzed wyceny FIFO");
  }
  return text + u'(' + source + QStringLiteral(") - ") + QuantityText(Quantity) + u' ' + UnitName;
}

int CountStockBatches(const TStockBatches& ABatches) { return static_cast<int>(ABatches.size()); }

void AddStockBatch(TStockBatches& ABatches, const TStockBatch& ABatch) { ABatches.push_back(ABatch); }

Currency StockBatchesValue(const TStockBatches& ABatches) {
  Currency total;
  for (const TStockBatch& batch : ABatches) total = StoredAdd(total, batch.Value());
  return total;
}

TStockBatchUses LineBatchUses(const TStockBatchUses& AUses, int32_t ALineId) {
  TStockBatchUses result;
  for (const TStockBatchUse& use : AUses)
    if (use.LineId == ALineId) result.push_back(use);
  return result;
}

QString BatchUsesText(const TStockBatchUses& AUses) {
  QStringList parts;
  for (const TStockBatchUse& use : AUses)
    if (!use.Batch.isEmpty()) parts << Format(QStringLiteral("%s (%s)"), use.Batch, QuantityText(use.Quantity));
  return parts.join(QStringLiteral(", "));
}

QDate EarliestExpiry(const TStockBatchUses& AUses) {
  QDate earliest;
  for (const TStockBatchUse& use : AUses)
    if (use.Expiry.isValid() && (!earliest.isValid() || use.Expiry < earliest)) earliest = use.Expiry;
  return earliest;
}

QString ValidateBatch(const QString& ABatch, const QDate& AExpiry) {
  constexpr int MaxBatchLength = 50;
  if (TrimBatchText(ABatch).size() > MaxBatchLength)
    return Format(QString::fromUtf8("Numer partii może mieć najwyżej %d znaków."), MaxBatchLength);
  if (AExpiry.isValid() && (AExpiry.year() < 2000 || AExpiry.year() >= 2100))
    return QString::fromUtf8("Data ważności jest nieprawidłowa.");
  return QString();
}

QString TrimBatchText(const QString& AText) {
  qsizetype first = 0, last = AText.size();
  while (first < last && IsBlankOrControl(AText[first])) ++first;
  while (last > first && IsBlankOrControl(AText[last - 1])) --last;
  return AText.mid(first, last - first);
}

Currency SpreadShare(Currency AValue, Currency AWeight, Currency ATotal) {
  if (ATotal.IsZero()) return Currency();
  TInt128 numerator = static_cast<TInt128>(AValue.Raw()) * AWeight.Raw();
  TInt128 divisor = ATotal.Raw();
  if (divisor < 0) {
    numerator = -numerator;
    divisor = -divisor;
  }
  // A share of a stored value: no bound of its own (|AWeight| <= |ATotal| wherever it is used).
  return Currency::FromRaw(Currency::RoundedQuotient(numerator, divisor, rndHalfAwayFromZero));
}
