#pragma once
// FIFO valuation of one item: replays every move of the item from scratch. Receipts become layers;
// issues take the layers of their own warehouse oldest first, or earliest expiry first (FEFO) for an
// item that tracks batches; a transfer moves the very layers it took into the target warehouse. What an
// issue finds missing is a shortage, valued at a fallback price and repaid by the next receipts into
// the same warehouse. A pure computation: no database, no state between calls, never raises for data:
// its values and costs are figures of stored rows (StoredMultiply and the like of uProductAmounts.h).
//
// Also the batch records the lists and prints show, and the batch-number and expiry check.
#include "common/uCurrency.h"
#include "stock/uStockDocument.h"

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

// One line of a warehouse document that moves the item (the small fields first: a firm's valuation
// holds a million of them).
struct TFifoMove {
  int32_t LineId = 0;
  int32_t DocumentId = 0;
  TStockDocumentKind Kind = sdkReceipt;
  int32_t Position = 0;        // both halves of a transfer line share it
  TStockLineRole Role = slrItem;
  int32_t WarehouseId = 0;     // 0: the main warehouse
  int32_t RequestedLineId = 0; // outgoing line: the receipt line whose batch the user chose
  bool Opening = false;        // stock that existed before FIFO valuation began
  QDate Date;                  // the document's day
  Currency Quantity;           // signed, base units: > 0 in, < 0 out
  Currency Price;
  QString Batch;               // as stored on a receipt line
  QDate Expiry;                // invalid: none
};
using TFifoMoves = QList<TFifoMove>;

// One layer of remaining stock in one warehouse.
struct TFifoSlice {
  int32_t SourceLineId = 0;     // receipt line, kept through transfers; 0: opening stock or transferred short
  int32_t SourceDocumentId = 0; // the document that brought it into this warehouse; 0: opening stock
  QDate SourceDate;             // that document's day; invalid for opening stock
  int32_t WarehouseId = 0;
  QString Batch;                // trimmed
  QDate Expiry;
  Currency Price;
  Currency Quantity;            // > 0 in a result
  int32_t Sequence = 0;         // 1, 2, 3 ... in order of creation within one run: the FIFO order
};
using TFifoSlices = QList<TFifoSlice>;

// A part of one outgoing line taken from one layer, or its unfilled part.
struct TFifoAllocation {
  int32_t LineId = 0;
  int32_t SourceLineId = 0; // 0: opening stock or a shortage
  int32_t WarehouseId = 0;
  bool Shortage = false;
  QString Batch;            // empty for a shortage
  QDate Expiry;
  Currency Quantity;        // positive
  Currency Price;           // the layer's, or the shortage price
};
using TFifoAllocations = QList<TFifoAllocation>;

// The computed unit cost of one outgoing line or incoming transfer line.
struct TFifoLineCost {
  int32_t LineId = 0;
  Currency Price;
};
using TFifoLineCosts = QList<TFifoLineCost>;

struct TFifoResult {
  TFifoSlices Slices;           // in list order
  TFifoAllocations Allocations; // fully repaid shortages left out
  TFifoLineCosts Costs;         // in order of the replay

  // Over every warehouse when AWarehouseId < 0.
  Currency Quantity(int32_t AWarehouseId) const;
  // Sum of quantity x price at 4 decimals, then to 2 decimals half away from zero.
  Currency Value(int32_t AWarehouseId) const;
  // The first cost entry of the line; false and 0 when there is none.
  bool CostOf(int32_t ALineId, Currency& APrice) const;
};

class TStockFifo {
public:
  TStockFifo() = delete;

  // AMoves in any order. AShortagePrice values every shortage (the item's purchase price); AUpTo is the
  // last day taken into account, an invalid date takes every move. The working memory stays with the
  // thread for its next run, and so does the memory of a result once the caller has let it go.
  static TFifoResult Run(const TFifoMoves& AMoves, bool ATrackBatches, Currency AOpeningPrice,
                         Currency AShortagePrice, const QDate& AUpTo);
};

// The replay order: day; plain receipts, then transfers, then plain issues; document; outgoing before
// incoming; position; line. Negative, zero or positive.
int CompareFifoMoves(const TFifoMove& A, const TFifoMove& B);

// One remaining layer as lists and prints show it.
struct TStockBatch {
  int32_t ProductId = 0;
  QString Code;
  QString Name;
  QString UnitName;
  QString Group;
  bool TrackBatches = false;
  int32_t WarehouseId = 0;
  QString WarehouseName;
  int32_t SourceLineId = 0; // 0: opening stock
  int32_t DocumentId = 0;
  QString DocumentNumber;   // of the receipt line's document; empty without one
  QDate Date;               // the day the layer entered the warehouse
  QString Batch;
  QDate Expiry;
  Currency Quantity;
  Currency Price;

  Currency Value() const;      // quantity x price to 2 decimals
  QString ProductText() const; // "code name", trimmed
  // Whole days from AToday to the expiry (negative when past); 2147483647 without expiry.
  int DaysLeft(const QDate& AToday) const;
  // The expiry is before AToday; a batch is good on its expiry day.
  bool IsExpired(const QDate& AToday) const;
  // "partia A, ważna do 01.02.2025 (PZ 3/2025 z 10.01.2025) - 5 szt." for pickers.
  QString Caption() const;
};
using TStockBatches = QList<TStockBatch>;

// One allocation of an outgoing line as lists show it.
struct TStockBatchUse {
  int32_t LineId = 0;
  int32_t SourceLineId = 0;
  QString Batch;
  QDate Expiry;
  Currency Quantity;
  Currency Price;
  bool Shortage = false;
};
using TStockBatchUses = QList<TStockBatchUse>;

int CountStockBatches(const TStockBatches& ABatches);
void AddStockBatch(TStockBatches& ABatches, const TStockBatch& ABatch);
Currency StockBatchesValue(const TStockBatches& ABatches);
// The entries of one outgoing line, in their order.
TStockBatchUses LineBatchUses(const TStockBatchUses& AUses, int32_t ALineId);
// "A (5), B (2,5)": the entries with a batch number; the others are left out.
QString BatchUsesText(const TStockBatchUses& AUses);
// The earliest expiry among the entries; invalid when none has one.
QDate EarliestExpiry(const TStockBatchUses& AUses);
// The message for a batch number and expiry (invalid: none), empty when both are valid.
QString ValidateBatch(const QString& ABatch, const QDate& AExpiry);
// Blanks and control characters removed at both ends.
QString TrimBatchText(const QString& AText);
// The share of a spread value: AValue x AWeight / ATotal to 4 decimals, half away from zero; 0 when
// ATotal is 0.
Currency SpreadShare(Currency AValue, Currency AWeight, Currency ATotal);
