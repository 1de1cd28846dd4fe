/*
 * Tests the FIFO stock engine TStockFifo::Run. It checks the layers left in stock, how each
 * outgoing line is allocated to source layers or shortages, and each line's average cost.
 * Hand-traced worked examples cover FIFO, FEFO with batches, requested lines, shortages and their
 * repayment, transfers, opening balances and the cut-off day. LiteralRun is a slow reference
 * engine, checked against Run on random histories from RandomHistory. Further tests check that the
 * input order does not matter and that stock equals the book quantity. The rest covers SpreadShare
 * rounding, batch captions, batch uses of a line, and batch validation. Results are rendered as
 * text lines, so a mismatch reads as a diff.
 */
#include "stock/uStockFifo.h"

#include "common/uAppDateText.h"
#include "stock/uProductAmounts.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace {

Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }
// A null pointer gives an invalid QDate, which stands for "no expiry" or "no cut-off day".
QDate D(const char* AText) { return AText ? QDate::fromString(QString::fromLatin1(AText), Qt::ISODate) : QDate(); }

// The base move: position 1 and price "0" unless given. Callers set the batch, the role or the
// sign.
TFifoMove Move(int32_t ALine, int32_t ADocument, TStockDocumentKind AKind, const char* ADay, int32_t AWarehouse,
               const char* AQuantity, const char* APrice = "0") {
  TFifoMove move;
  move.LineId = ALine;
  move.DocumentId = ADocument;
  move.Kind = AKind;
  move.Date = D(ADay);
  move.Position = 1;
  move.WarehouseId = AWarehouse;
  move.Quantity = C(AQuantity);
  move.Price = C(APrice);
  return move;
}

TFifoMove Receipt(int32_t ALine, int32_t ADocument, const char* ADay, int32_t AWarehouse, const char* AQuantity,
                  const char* APrice, const char* ABatch = "", const char* AExpiry = nullptr) {
  // A purchase is used as the receipt kind. An empty batch and a null expiry leave the layer
  // without a batch or expiry.
  TFifoMove move = Move(ALine, ADocument, sdkPurchase, ADay, AWarehouse, AQuantity, APrice);
  move.Batch = QString::fromUtf8(ABatch);
  move.Expiry = D(AExpiry);
  return move;
}

TFifoMove Issue(int32_t ALine, int32_t ADocument, const char* ADay, int32_t AWarehouse, const char* AQuantity,
                int32_t ARequested = 0) {
  TFifoMove move = Move(ALine, ADocument, sdkSale, ADay, AWarehouse, AQuantity);
  // Callers pass a positive quantity and the sign is flipped, because outgoing moves are negative.
  // A nonzero ARequested asks the engine to take that receipt line's layers first.
  move.Quantity = -move.Quantity;
  move.RequestedLineId = ARequested;
  return move;
}

// Both halves of one transfer line at APosition.
TFifoMoves Transfer(int32_t AOutLine, int32_t AInLine, int32_t ADocument, const char* ADay, int32_t AFrom, int32_t ATo,
                    const char* AQuantity, int32_t APosition = 1) {
  // The out half is negative in AFrom and marked slrTransferOut. The in half is positive in ATo
  // with the default role. Both share document and position, which is the key that pairs them.
  TFifoMove out = Move(AOutLine, ADocument, sdkTransfer, ADay, AFrom, AQuantity);
  out.Quantity = -out.Quantity;
  out.Role = slrTransferOut;
  out.Position = APosition;
  TFifoMove in = Move(AInLine, ADocument, sdkTransfer, ADay, ATo, AQuantity);
  in.Position = APosition;
  return {out, in};
}

TFifoMove Opening(int32_t ALine, int32_t AWarehouse, const char* AQuantity) {
  // The price 99 shows that an opening move's own price is ignored: the worked examples expect
  // opening layers at the opening price given to Run (1.5), with no source line, no document and
  // no date.
  TFifoMove move = Move(ALine, 1, sdkReceipt, "2024-01-01", AWarehouse, AQuantity, "99");
  move.Opening = true;
  return move;
}

// QuantityText uses a decimal comma; swapping it for a dot keeps the expected strings in one
// style, such as "p1.5".
QString Money(Currency AValue) { return QuantityText(AValue).replace(u',', u'.'); }
QString Day(const QDate& ADate) { return ADate.isValid() ? ADate.toString(Qt::ISODate) : QStringLiteral("-"); }

// "w1 src3 doc2 2025-01-05 q5 p7 #2 bA e2025-03-10": one layer.
QStringList SlicesText(const TFifoResult& AResult) {
  QStringList lines;
  for (const TFifoSlice& s : AResult.Slices)
    lines << QStringLiteral("w%1 src%2 doc%3 %4 q%5 p%6 #%7 b%8 e%9")
                 .arg(s.WarehouseId).arg(s.SourceLineId).arg(s.SourceDocumentId).arg(Day(s.SourceDate))
                 .arg(Money(s.Quantity), Money(s.Price)).arg(s.Sequence).arg(s.Batch, Day(s.Expiry));
  return lines;
}

// "L3 w1 src1 q10 p5 bA e- short": one allocation.
QStringList AllocationsText(const TFifoResult& AResult) {
  QStringList lines;
  for (const TFifoAllocation& a : AResult.Allocations)
    lines << QStringLiteral("L%1 w%2 src%3 q%4 p%5 b%6 e%7%8")
                 .arg(a.LineId).arg(a.WarehouseId).arg(a.SourceLineId).arg(Money(a.Quantity), Money(a.Price), a.Batch,
                                                                             Day(a.Expiry),
                                                                             a.Shortage ? QStringLiteral(" short") : QString());
  return lines;
}

// The cost is printed at Currency::Decimals, so 85 / 15 shows as 5.6667.
QStringList CostsText(const TFifoResult& AResult) {
  QStringList lines;
  for (const TFifoLineCost& c : AResult.Costs) lines << QStringLiteral("L%1 %2").arg(c.LineId).arg(c.Price.ToString(Currency::Decimals, rndHalfAwayFromZero));
  return lines;
}

// One entry per line, for readable failures.
std::string Text(const QStringList& ALines) { return ALines.join(u'\n').toStdString(); }

QStringList Lines(std::initializer_list<const char*> ATexts) {
  QStringList lines;
  for (const char* text : ATexts) lines << QString::fromUtf8(text);
  return lines;
}

// ShortagePrice prices quantity that no layer covers. UpTo is the cut-off day, or null for none.
// The three lists are the expected texts.
struct TFifoCase {
  const char* Name;
  TFifoMoves Moves;
  bool TrackBatches;
  const char* ShortagePrice;
  const char* UpTo;
  QStringList Slices;
  QStringList Allocations;
  QStringList Costs;
};

// Concatenates move groups, so Transfer pairs can sit between single moves.
TFifoMoves Join(std::initializer_list<TFifoMoves> AParts) {
  TFifoMoves moves;
  for (const TFifoMoves& part : AParts) moves += part;
  return moves;
}

// First case traced: the issue of 15 takes 10@5 and then 5@7. Its cost is (50 + 35) / 15 = 5.6667,
// and the rest 5@7 stays as layer #2. The second case shows that a receipt on the same day is
// applied before an issue even though the issue's document id is lower.
TEST(StockFifo, WorkedExamples) {
  const TFifoCase Cases[] = {
      {"two receipts, one issue of 15",
       {Receipt(1, 1, "2025-01-02", 0, "10", "5"), Receipt(2, 2, "2025-01-03", 0, "10", "7"), Issue(3, 3, "2025-01-04", 0, "15")},
       false, "0", nullptr,
       Lines({"w0 src2 doc2 2025-01-03 q5 p7 #2 b e-"}),
       Lines({"L3 w0 src1 q10 p5 b e-", "L3 w0 src2 q5 p7 b e-"}),
       Lines({"L3 5.6667"})},
      {"issue before receipt on one day, issue's document first",
       {Issue(1, 1, "2025-01-02", 0, "4"), Receipt(2, 2, "2025-01-02", 0, "10", "5")},
       false, "3", nullptr,
       Lines({"w0 src2 doc2 2025-01-02 q6 p5 #1 b e-"}),
       Lines({"L1 w0 src2 q4 p5 b e-"}),
       Lines({"L1 5.0000"})},
      {"issue of 8 with no stock",
       {Issue(1, 1, "2025-01-02", 0, "8")},
       false, "3", nullptr,
       {},
       Lines({"L1 w0 src0 q8 p3 b e- short"}),
       Lines({"L1 3.0000"})},
      {"shortage partly repaid by a later receipt",
       {Issue(1, 1, "2025-01-02", 0, "8"), Receipt(2, 2, "2025-01-03", 0, "5", "4", "R1", "2026-05-01")},
       false, "3", nullptr,
       {},
       Lines({"L1 w0 src0 q3 p3 b e- short", "L1 w0 src2 q5 p4 bR1 e2026-05-01"}),
       Lines({"L1 3.6250"})},
      {"shortage fully repaid by two receipts",
       {Issue(1, 1, "2025-01-02", 0, "8"), Receipt(2, 2, "2025-01-03", 0, "5", "4"), Receipt(3, 3, "2025-01-04", 0, "10", "4")},
       false, "3", nullptr,
       Lines({"w0 src3 doc3 2025-01-04 q7 p4 #1 b e-"}),
       Lines({"L1 w0 src2 q5 p4 b e-", "L1 w0 src3 q3 p4 b e-"}),
       Lines({"L1 4.0000"})},
      {"a receipt into warehouse 2 does not repay warehouse 1",
       {Issue(1, 1, "2025-01-02", 1, "8"), Receipt(2, 2, "2025-01-03", 2, "5", "4")},
       false, "3", nullptr,
       Lines({"w2 src2 doc2 2025-01-03 q5 p4 #1 b e-"}),
       Lines({"L1 w1 src0 q8 p3 b e- short"}),
       Lines({"L1 3.0000"})},
      {"FEFO: earliest expiry first, no expiry last",
       {Receipt(1, 1, "2025-01-02", 0, "2", "1", "A", "2025-03-10"), Receipt(2, 2, "2025-01-03", 0, "2", "2", "B", "2025-02-01"),
        Receipt(3, 3, "2025-01-04", 0, "2", "3", "C"), Issue(4, 4, "2025-01-05", 0, "5")},
       true, "0", nullptr,
       Lines({"w0 src3 doc3 2025-01-04 q1 p3 #3 bC e-"}),
       Lines({"L4 w0 src2 q2 p2 bB e2025-02-01", "L4 w0 src1 q2 p1 bA e2025-03-10", "L4 w0 src3 q1 p3 bC e-"}),
       Lines({"L4 1.8000"})},
      {"the same layers without batch tracking: oldest first",
       {Receipt(1, 1, "2025-01-02", 0, "2", "1", "A", "2025-03-10"), Receipt(2, 2, "2025-01-03", 0, "2", "2", "B", "2025-02-01"),
        Receipt(3, 3, "2025-01-04", 0, "2", "3", "C"), Issue(4, 4, "2025-01-05", 0, "5")},
       false, "0", nullptr,
       Lines({"w0 src3 doc3 2025-01-04 q1 p3 #3 bC e-"}),
       Lines({"L4 w0 src1 q2 p1 bA e2025-03-10", "L4 w0 src2 q2 p2 bB e2025-02-01", "L4 w0 src3 q1 p3 bC e-"}),
       Lines({"L4 1.8000"})},
      {"FEFO: one expiry day, lower sequence first",
       {Receipt(1, 1, "2025-01-02", 0, "2", "1", "A", "2025-03-10"), Receipt(2, 2, "2025-01-03", 0, "2", "2", "B", "2025-03-10"),
        Issue(3, 3, "2025-01-05", 0, "3")},
       true, "0", nullptr,
       Lines({"w0 src2 doc2 2025-01-03 q1 p2 #2 bB e2025-03-10"}),
       Lines({"L3 w0 src1 q2 p1 bA e2025-03-10", "L3 w0 src2 q1 p2 bB e2025-03-10"}),
       Lines({"L3 1.3333"})},
      {"requested line 17 first even when newest and expiring last, then the usual order, then short",
       {Receipt(15, 1, "2025-01-02", 0, "2", "1", "A", "2025-02-01"), Receipt(16, 2, "2025-01-03", 0, "2", "2", "B", "2025-03-01"),
        Receipt(17, 3, "2025-01-04", 0, "3", "3", "C", "2025-09-01"), Issue(18, 4, "2025-01-05", 0, "9", 17)},
       true, "5", nullptr,
       {},
       Lines({"L18 w0 src17 q3 p3 bC e2025-09-01", "L18 w0 src15 q2 p1 bA e2025-02-01", "L18 w0 src16 q2 p2 bB e2025-03-01",
              "L18 w0 src0 q2 p5 b e- short"}),
       Lines({"L18 2.7778"})},
      {"layers of a requested line that came back by transfers: the usual order among them",
       Join({{Receipt(1, 1, "2025-01-02", 0, "4", "1"), Receipt(2, 2, "2025-01-02", 0, "9", "2")},
             Transfer(3, 4, 3, "2025-01-03", 0, 1, "2"), Transfer(5, 6, 4, "2025-01-04", 1, 0, "2"),
             {Issue(7, 5, "2025-01-05", 0, "3", 1)}}),
       false, "0", nullptr,
       Lines({"w0 src2 doc2 2025-01-02 q9 p2 #2 b e-", "w0 src1 doc4 2025-01-04 q1 p1 #4 b e-"}),
       Lines({"L3 w0 src1 q2 p1 b e-", "L5 w1 src1 q2 p1 b e-", "L7 w0 src1 q2 p1 b e-", "L7 w0 src1 q1 p1 b e-"}),
       Lines({"L3 1.0000", "L4 1.0000", "L5 1.0000", "L6 1.0000", "L7 1.0000"})},
      {"requested line without a layer in the warehouse changes nothing",
       {Receipt(1, 1, "2025-01-02", 0, "2", "1"), Receipt(2, 2, "2025-01-03", 1, "2", "2"), Issue(3, 3, "2025-01-05", 0, "1", 2)},
       false, "0", nullptr,
       Lines({"w0 src1 doc1 2025-01-02 q1 p1 #1 b e-", "w1 src2 doc2 2025-01-03 q2 p2 #2 b e-"}),
       Lines({"L3 w0 src1 q1 p1 b e-"}),
       Lines({"L3 1.0000"})},
      {"transfer of 6 moves the layers it took",
       Join({{Receipt(1, 1, "2025-01-02", 1, "4", "2", "A"), Receipt(2, 2, "2025-01-03", 1, "5", "3", "B")},
             Transfer(3, 4, 3, "2025-01-04", 1, 2, "6")}),
       false, "0", nullptr,
       Lines({"w1 src2 doc2 2025-01-03 q3 p3 #2 bB e-", "w2 src1 doc3 2025-01-04 q4 p2 #3 bA e-",
              "w2 src2 doc3 2025-01-04 q2 p3 #4 bB e-"}),
       Lines({"L3 w1 src1 q4 p2 bA e-", "L3 w1 src2 q2 p3 bB e-"}),
       Lines({"L3 2.3333", "L4 2.3333"})},
      {"transfer of 6 with 4 in stock; the later receipt fills the debt, the cost stays",
       Join({{Receipt(1, 1, "2025-01-02", 1, "4", "2")}, Transfer(2, 3, 2, "2025-01-03", 1, 2, "6"),
             {Receipt(4, 3, "2025-01-04", 1, "10", "9")}}),
       false, "5", nullptr,
       Lines({"w2 src1 doc2 2025-01-03 q4 p2 #2 b e-", "w2 src0 doc2 2025-01-03 q2 p5 #3 b e-",
              "w1 src4 doc3 2025-01-04 q8 p9 #4 b e-"}),
       Lines({"L2 w1 src1 q4 p2 b e-", "L2 w1 src0 q2 p5 b e- short"}),
       Lines({"L2 3.0000", "L3 3.0000"})},
      {"opening balances: a layer in warehouse 0, a debt in warehouse 1",
       {Opening(1, 0, "10"), Opening(2, 0, "2"), Opening(3, 1, "-3"), Receipt(10, 5, "2025-01-02", 1, "5", "4")},
       false, "0", nullptr,
       Lines({"w0 src0 doc0 - q12 p1.5 #1 b e-", "w1 src10 doc5 2025-01-02 q2 p4 #2 b e-"}),
       {},
       {}},
      {"cut-off day: the next day is ignored, opening moves too; that very day counts",
       {Opening(1, 0, "5"), Receipt(2, 2, "2025-01-10", 0, "3", "2"),
        [] { TFifoMove m = Opening(3, 0, "7"); m.Date = D("2025-01-11"); return m; }(),
        Receipt(4, 3, "2025-01-11", 0, "9", "9"), Issue(5, 4, "2025-01-11", 0, "1")},
       false, "0", "2025-01-10",
       Lines({"w0 src0 doc0 - q5 p1.5 #1 b e-", "w0 src2 doc2 2025-01-10 q3 p2 #2 b e-"}),
       {},
       {}},
      {"incoming transfer line without its outgoing half is a receipt at its own price; zero moves dropped",
       {[] { TFifoMove m = Move(1, 1, sdkTransfer, "2025-01-02", 2, "3", "4"); return m; }(),
        Issue(2, 2, "2025-01-03", 2, "0")},
       false, "0", nullptr,
       Lines({"w2 src1 doc1 2025-01-02 q3 p4 #1 b e-"}),
       {},
       {}},
      {"receipt batch trimmed of blanks and control characters",
       {Receipt(1, 1, "2025-01-02", 0, "3", "4", " \tL-7\x01 "), Issue(2, 2, "2025-01-03", 0, "1")},
       true, "0", nullptr,
       Lines({"w0 src1 doc1 2025-01-02 q2 p4 #1 bL-7 e-"}),
       Lines({"L2 w0 src1 q1 p4 bL-7 e-"}),
       Lines({"L2 4.0000"})},
      {"empty move list", {}, false, "0", nullptr, {}, {}, {}},
  };
  for (const TFifoCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Every case uses opening price 1.5; an invalid UpTo means no cut-off.
    const TFifoResult result = TStockFifo::Run(Case.Moves, Case.TrackBatches, C("1.5"), C(Case.ShortagePrice), D(Case.UpTo));
    EXPECT_EQ(Text(SlicesText(result)), Text(Case.Slices));
    EXPECT_EQ(Text(AllocationsText(result)), Text(Case.Allocations));
    EXPECT_EQ(Text(CostsText(result)), Text(Case.Costs));
  }
}

TEST(StockFifo, ResultFigures) {
  // Total stock is 1.5 + 2 - 1 = 2.5; warehouse 0 keeps 0.5 at 0.3333.
  const TFifoResult result = TStockFifo::Run(
      {Receipt(1, 1, "2025-01-02", 0, "1.5", "0.3333"), Receipt(2, 2, "2025-01-02", 1, "2", "1.005"), Issue(3, 3, "2025-01-03", 0, "1")},
      false, Currency(), Currency(), QDate());
  EXPECT_EQ(result.Quantity(-1), C("2.5"));
  EXPECT_EQ(result.Quantity(0), C("0.5"));
  EXPECT_EQ(result.Value(0), C("0.17"));  // 0.16665 at 4 decimals is 0.1666 (half to even), then 0.17
  // 2 × 1.005 = 2.01.
  EXPECT_EQ(result.Value(1), C("2.01"));
  EXPECT_EQ(result.Value(-1), C("2.18")); // 0.1666 + 2.01
  Currency price = C("9");
  EXPECT_TRUE(result.CostOf(3, price));
  EXPECT_EQ(price, C("0.3333"));
  EXPECT_FALSE(result.CostOf(1, price));
  EXPECT_EQ(price, Currency());
}

TEST(StockFifo, MoveOrder) {
  TFifoMove receipt = Receipt(9, 5, "2025-01-02", 0, "1", "1");
  TFifoMove transferOut = Transfer(7, 8, 4, "2025-01-02", 0, 1, "1", 2)[0];
  TFifoMove transferIn = Transfer(5, 6, 4, "2025-01-02", 0, 1, "1", 1)[1];
  TFifoMove issue = Issue(1, 1, "2025-01-02", 0, "1");
  TFifoMove earlier = Issue(2, 9, "2025-01-01", 0, "1");
  // day, then class, then document, then outgoing first, then position
  EXPECT_LT(CompareFifoMoves(earlier, receipt), 0);
  // The receipt is document 5 and the transfer document 4, yet the receipt comes first: class
  // ranks above document. Receipts precede transfers, which precede issues.
  EXPECT_LT(CompareFifoMoves(receipt, transferOut), 0);
  EXPECT_LT(CompareFifoMoves(transferOut, transferIn), 0); // position 2 out before position 1 in
  EXPECT_LT(CompareFifoMoves(transferIn, issue), 0);
  EXPECT_GT(CompareFifoMoves(issue, receipt), 0);
  EXPECT_EQ(CompareFifoMoves(issue, issue), 0);
}

// The engine exactly as the rules read: the candidate layers ordered afresh by insertion for every
// issue, the debts walked from the start for every layer. Slow, but obviously right.
TFifoResult LiteralRun(TFifoMoves AMoves, bool ATrack, Currency AOpeningPrice, Currency AShortagePrice) {
  // Allocation is the index of the shortage allocation to shrink when the debt is repaid. It is -1
  // for opening and transfer debts, which have no allocation whose cost could change.
  struct TDebt {
    int32_t Warehouse;
    int32_t Allocation;
    Currency Quantity;
  };
  TFifoResult result;
  std::vector<TFifoSlice> layers;
  std::vector<TDebt> debts;
  TFifoAllocations allocations;
  TFifoLineCosts costs;
  std::map<std::pair<int32_t, int32_t>, TFifoAllocations> transfers;
  std::vector<int32_t> repaid;
  int32_t sequence = 0;
  // Sums each piece's value at 4 decimals, then divides by the total quantity; this is the
  // per-line cost.
  auto average = [](const TFifoAllocations& AList) {
    Currency value, quantity;
    for (const TFifoAllocation& a : AList) {
      value += MultiplyAmounts(a.Quantity, a.Price, 4);
      quantity += a.Quantity;
    }
    return DivideAmounts(value, quantity);
  };
  // A new layer first repays the debts of its own warehouse, oldest first. Each repayment shrinks
  // the linked shortage allocation and adds an allocation from this layer. Only the remainder
  // becomes a layer and takes the next sequence, which is why a fully consumed receipt leaves no
  // gap in the numbering.
  auto addSlice = [&](TFifoSlice ASlice) {
    for (size_t i = 0; i < debts.size() && ASlice.Quantity.Sign() > 0;) {
      if (debts[i].Warehouse != ASlice.WarehouseId) { ++i; continue; }
      const Currency q = std::min(debts[i].Quantity, ASlice.Quantity);
      debts[i].Quantity -= q;
      ASlice.Quantity -= q;
      if (debts[i].Allocation >= 0) {
        allocations[debts[i].Allocation].Quantity -= q;
        TFifoAllocation a;
        a.LineId = allocations[debts[i].Allocation].LineId;
        a.SourceLineId = ASlice.SourceLineId;
        a.WarehouseId = ASlice.WarehouseId;
        a.Batch = ASlice.Batch;
        a.Expiry = ASlice.Expiry;
        a.Quantity = q;
        a.Price = ASlice.Price;
        allocations.push_back(a);
        repaid.push_back(a.LineId);
      }
      if (debts[i].Quantity.Sign() <= 0) debts.erase(debts.begin() + static_cast<std::ptrdiff_t>(i));
      else ++i;
    }
    if (ASlice.Quantity.Sign() > 0) {
      ASlice.Sequence = ++sequence;
      layers.push_back(ASlice);
    }
  };
  // Opening moves are summed per warehouse whatever their dates, and zero moves are dropped. There
  // is no cut-off here, which is why the comparisons pass QDate() to Run.
  std::map<int32_t, Currency> opening;
  TFifoMoves replay;
  for (const TFifoMove& m : AMoves) {
    if (m.Opening) opening[m.WarehouseId] += m.Quantity;
    else if (!m.Quantity.IsZero()) replay.push_back(m);
  }
  // A positive balance becomes one layer at the opening price; a negative one becomes a debt with
  // no allocation, so its repayment produces no allocation. Example: 10 + 2 in warehouse 0 gives
  // one layer of 12, while -3 in warehouse 1 is repaid by the next receipt there.
  for (const auto& [warehouse, balance] : opening) {
    if (balance.Sign() > 0) {
      TFifoSlice s;
      s.WarehouseId = warehouse;
      s.Price = AOpeningPrice;
      s.Quantity = balance;
      addSlice(s);
    } else if (balance.Sign() < 0) {
      debts.push_back({warehouse, -1, balance.Abs()});
    }
  }
  std::sort(replay.begin(), replay.end(), [](const TFifoMove& A, const TFifoMove& B) { return CompareFifoMoves(A, B) < 0; });
  for (const TFifoMove& m : replay) {
    if (m.Quantity.Sign() < 0) {
      // Layers of the requested line go first. With batch tracking, earlier expiry goes next and
      // layers without expiry go last. Sequence breaks any remaining tie.
      auto before = [&](const TFifoSlice& A, const TFifoSlice& B) {
        if (m.RequestedLineId != 0 && (A.SourceLineId == m.RequestedLineId) != (B.SourceLineId == m.RequestedLineId))
          return A.SourceLineId == m.RequestedLineId;
        if (ATrack && A.Expiry != B.Expiry) {
          if (!A.Expiry.isValid()) return false;
          if (!B.Expiry.isValid()) return true;
          return A.Expiry < B.Expiry;
        }
        return A.Sequence < B.Sequence;
      };
      // Insertion before the first candidate that the layer precedes keeps equal layers in layer
      // order, so every issue sees a freshly ordered list.
      std::vector<size_t> candidates;
      for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].WarehouseId != m.WarehouseId) continue;
        auto at = candidates.begin();
        while (at != candidates.end() && !before(layers[i], layers[*at])) ++at;
        candidates.insert(at, i);
      }
      Currency wanted = m.Quantity.Abs();
      TFifoAllocations taken;
      for (size_t i : candidates) {
        if (wanted.Sign() <= 0) break;
        const Currency q = std::min(layers[i].Quantity, wanted);
        layers[i].Quantity -= q;
        wanted -= q;
        TFifoAllocation a;
        a.LineId = m.LineId;
        a.SourceLineId = layers[i].SourceLineId;
        a.WarehouseId = m.WarehouseId;
        a.Batch = layers[i].Batch;
        a.Expiry = layers[i].Expiry;
        a.Quantity = q;
        a.Price = layers[i].Price;
        taken.push_back(a);
      }
      std::erase_if(layers, [](const TFifoSlice& S) { return S.Quantity.Sign() <= 0; });
      // The uncovered rest becomes a shortage priced at AShortagePrice with no source line.
      if (wanted.Sign() > 0) {
        TFifoAllocation a;
        a.LineId = m.LineId;
        a.WarehouseId = m.WarehouseId;
        a.Quantity = wanted;
        a.Price = AShortagePrice;
        a.Shortage = true;
        taken.push_back(a);
      }
      for (const TFifoAllocation& a : taken) {
        allocations.push_back(a);
        if (a.Shortage)
          debts.push_back({m.WarehouseId, m.Kind == sdkTransfer ? -1 : static_cast<int32_t>(allocations.size() - 1), a.Quantity});
      }
      costs.push_back({m.LineId, average(taken)});
      // What the out half took is kept under (document, position), so the in half can recreate
      // exactly those pieces.
      if (m.Kind == sdkTransfer) transfers[{m.DocumentId, m.Position}] = taken;
    } else if (m.Kind == sdkTransfer && m.Role == slrItem && transfers.count({m.DocumentId, m.Position})) {
      const TFifoAllocations& taken = transfers[{m.DocumentId, m.Position}];
      for (const TFifoAllocation& a : taken) {
        TFifoSlice s;
        s.SourceLineId = a.SourceLineId;
        s.SourceDocumentId = m.DocumentId;
        s.SourceDate = m.Date;
        s.WarehouseId = m.WarehouseId;
        s.Batch = a.Batch;
        s.Expiry = a.Expiry;
        s.Price = a.Price;
        s.Quantity = a.Quantity;
        addSlice(s);
      }
      costs.push_back({m.LineId, average(taken)});
    } else {
      TFifoSlice s;
      s.SourceLineId = m.LineId;
      s.SourceDocumentId = m.DocumentId;
      s.SourceDate = m.Date;
      s.WarehouseId = m.WarehouseId;
      s.Batch = m.Batch.trimmed();
      s.Expiry = m.Expiry;
      s.Price = m.Price;
      s.Quantity = m.Quantity;
      addSlice(s);
    }
  }
  // Only lines whose shortage was repaid are re-costed, using the allocations still above zero.
  // Example: 3 short at 3 plus 5 repaid at 4 gives 29 / 8 = 3.625.
  for (TFifoLineCost& cost : costs) {
    if (std::find(repaid.begin(), repaid.end(), cost.LineId) == repaid.end()) continue;
    TFifoAllocations kept;
    for (const TFifoAllocation& a : allocations)
      if (a.LineId == cost.LineId && a.Quantity.Sign() > 0) kept.push_back(a);
    cost.Price = average(kept);
  }
  result.Slices = TFifoSlices(layers.begin(), layers.end());
  // Shortage allocations fully repaid have shrunk to zero and are left out.
  for (const TFifoAllocation& a : allocations)
    if (a.Quantity.Sign() > 0) result.Allocations.push_back(a);
  result.Costs = costs;
  return result;
}

// A random history of one item in three warehouses: receipts with batches and expiries, issues (some
// asking for a receipt line's batch, some beyond stock unless AWithinStock), transfers, opening lines.
TFifoMoves RandomHistory(uint32_t ASeed, int ACount, bool AWithinStock) {
  // A fixed seed makes every history reproducible, so a failing seed can be replayed.
  std::mt19937 random(ASeed);
  auto pick = [&](int AFrom, int ATo) { return std::uniform_int_distribution<int>(AFrom, ATo)(random); };
  TFifoMoves moves;
  std::map<int32_t, int64_t> stock; // raw quantity per warehouse, replayed in date order below
  int32_t line = 0, document = 0;
  QDate day(2025, 1, 1);
  std::vector<int32_t> receipts;
  // Opening lines appear only when shortages are allowed. Warehouse 1 opens with a debt of 2, and
  // the others with 3.
  for (int w = 0; w < 3 && !AWithinStock; ++w) moves.push_back(Opening(++line, w, w == 1 ? "-2" : "3"));
  for (int i = 0; i < ACount; ++i) {
    // One move in four starts a new day, so many moves share a day and the tie rules of
    // CompareFifoMoves are exercised.
    if (pick(0, 3) == 0) day = day.addDays(1);
    const int32_t warehouse = pick(0, 2);
    const int kind = pick(0, 99);
    // Quantities are multiples of 500 raw units, from 500 to 100000.
    const Currency quantity = Currency::FromRaw(pick(1, 200) * 500);
    TFifoMove move;
    move.DocumentId = ++document;
    move.Date = day;
    move.Position = 1;
    move.WarehouseId = warehouse;
    // Draws of 0..99 split into 55% receipts, 35% issues and 10% transfers.
    if (kind < 55) {
      move.LineId = ++line;
      move.Kind = pick(0, 1) ? sdkPurchase : sdkReceipt;
      move.Quantity = quantity;
      move.Price = Currency::FromRaw(pick(1, 99999));
      move.Batch = QStringLiteral("P%1").arg(pick(1, 5));
      if (pick(0, 2) != 0) move.Expiry = QDate(2025, 6, 1).addDays(pick(0, 40));
      stock[warehouse] += quantity.Raw();
      receipts.push_back(move.LineId);
      moves.push_back(move);
    } else if (kind < 90) {
      int64_t wanted = quantity.Raw();
      // Only when staying within stock is the issue clamped to the tracked stock; a warehouse with
      // nothing left skips the move.
      if (AWithinStock) wanted = std::min(wanted, stock[warehouse]);
      if (wanted <= 0) continue;
      move.LineId = ++line;
      move.Kind = pick(0, 1) ? sdkSale : sdkIssue;
      move.Quantity = Currency::FromRaw(-wanted);
      // One issue in five asks for a random earlier receipt line, which may lie in another
      // warehouse.
      if (!receipts.empty() && pick(0, 4) == 0) move.RequestedLineId = receipts[pick(0, static_cast<int>(receipts.size()) - 1)];
      stock[warehouse] -= wanted;
      moves.push_back(move);
    } else {
      // Adding 1 or 2 modulo 3 always picks a different warehouse.
      const int32_t target = (warehouse + pick(1, 2)) % 3;
      int64_t wanted = quantity.Raw();
      if (AWithinStock) wanted = std::min(wanted, stock[warehouse]);
      if (wanted <= 0) continue;
      // two positions, so the outgoing halves of one document precede its incoming halves
      for (int32_t position = 1; position <= 2; ++position) {
        // An odd quantity puts the extra unit on position 1; a zero half is skipped.
        const int64_t part = position == 1 ? wanted / 2 + wanted % 2 : wanted / 2;
        if (part == 0) continue;
        TFifoMove out = move, in = move;
        out.LineId = ++line;
        out.Kind = in.Kind = sdkTransfer;
        out.Role = slrTransferOut;
        out.Position = in.Position = position;
        out.Quantity = Currency::FromRaw(-part);
        in.LineId = ++line;
        in.WarehouseId = target;
        in.Quantity = Currency::FromRaw(part);
        moves.push_back(out);
        moves.push_back(in);
      }
      stock[warehouse] -= wanted;
      stock[target] += wanted;
    }
  }
  return moves;
}

QStringList ResultText(const TFifoResult& AResult) {
  return SlicesText(AResult) + AllocationsText(AResult) + CostsText(AResult);
}

// 40 seeds of 300 moves each, in both tracking modes. ASSERT stops at the first seed whose
// rendered result differs from the reference.
TEST(StockFifo, AgreesWithTheLiteralRulesOnRandomHistories) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const TFifoMoves moves = RandomHistory(seed, 300, false);
    for (const bool track : {false, true})
      ASSERT_EQ(Text(ResultText(TStockFifo::Run(moves, track, C("2.5"), C("7.25"), QDate()))),
                Text(ResultText(LiteralRun(moves, track, C("2.5"), C("7.25")))));
  }
}

// After shuffling, the result must be identical, so Run's order has to come only from the move
// fields, never from their input position.
TEST(StockFifo, ShuffledInputGivesTheSameResult) {
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    TFifoMoves moves = RandomHistory(seed, 1000, false);
    const QStringList expected = ResultText(TStockFifo::Run(moves, true, C("2.5"), C("7.25"), QDate()));
    std::shuffle(moves.begin(), moves.end(), std::mt19937(seed * 7919));
    EXPECT_EQ(Text(ResultText(TStockFifo::Run(moves, true, C("2.5"), C("7.25"), QDate()))), Text(expected)) << seed;
  }
}

// With every issue within stock, there must be no shortage. Layers per warehouse must equal the
// signed sum of moves there, and each outgoing line must be allocated exactly its quantity. Batch
// tracking alternates with the seed's parity.
TEST(StockFifo, WithoutShortageLayersEqualBookStockPerWarehouse) {
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    const TFifoMoves moves = RandomHistory(seed, 1000, true);
    std::map<int32_t, Currency> book;
    std::map<int32_t, Currency> issued; // per outgoing line
    for (const TFifoMove& move : moves) {
      book[move.WarehouseId] += move.Quantity;
      if (move.Quantity.Sign() < 0) issued[move.LineId] = move.Quantity.Abs();
    }
    const TFifoResult result = TStockFifo::Run(moves, seed % 2 == 0, Currency(), C("1"), QDate());
    for (const auto& [warehouse, quantity] : book) EXPECT_EQ(result.Quantity(warehouse), quantity) << warehouse;
    for (const TFifoAllocation& allocation : result.Allocations) {
      EXPECT_FALSE(allocation.Shortage);
      issued[allocation.LineId] -= allocation.Quantity;
    }
    for (const auto& [lineId, rest] : issued) EXPECT_TRUE(rest.IsZero()) << lineId;
  }
}

TEST(StockFifo, ShortageIsRepaidOnlyInItsOwnWarehouse) {
  // Warehouse 1 is short by 5; receipts into 0 and 2 come first, then one into 1 repays it.
  const TFifoResult result = TStockFifo::Run(
      Join({{Issue(1, 1, "2025-01-02", 1, "5"), Receipt(2, 2, "2025-01-03", 0, "4", "3"), Receipt(3, 3, "2025-01-03", 2, "4", "3")},
            Transfer(4, 5, 4, "2025-01-04", 0, 2, "1"),
            {Receipt(6, 5, "2025-01-05", 1, "6", "8")}}),
      false, Currency(), C("1"), QDate());
  // The transfer takes 1 from warehouse 0's receipt. The issue's shortage waits until receipt 6 in
  // warehouse 1, and its repayment replaces the shortage allocation. Stock ends as 4 - 1 = 3, 6 -
  // 5 = 1 and 4 + 1 = 5.
  EXPECT_EQ(Text(AllocationsText(result)), Text(Lines({"L4 w0 src2 q1 p3 b e-", "L1 w1 src6 q5 p8 b e-"})));
  EXPECT_EQ(result.Quantity(0), C("3"));
  EXPECT_EQ(result.Quantity(1), C("1"));
  EXPECT_EQ(result.Quantity(2), C("5"));
  Currency cost;
  EXPECT_TRUE(result.CostOf(1, cost));
  EXPECT_EQ(cost, C("8"));
}

TEST(StockFifo, SpreadShareRoundsHalfAwayFromZero) {
  struct TShareCase {
    const char* Value;
    const char* Weight;
    const char* Total;
    const char* Expected;
  };
  // Examples: 50 × 1 / 3 = 16.6667. A tie such as 0.0001 / 2 goes away from zero to 0.0001, or to
  // -0.0001 when negative, and 0.0005 / 2 becomes 0.0003. A negative total gives a negative share,
  // and a zero total gives 0.
  const TShareCase Cases[] = {
      {"100", "20", "80", "25"},        {"50", "1", "3", "16.6667"},    {"50", "2", "3", "33.3333"},
      {"0.0001", "1", "2", "0.0001"},   {"-0.0001", "1", "2", "-0.0001"}, {"0.0003", "1", "2", "0.0002"},
      {"0.0005", "1", "2", "0.0003"},   {"1", "1", "-2", "-0.5"},       {"7", "3", "0", "0"},
  };
  for (const TShareCase& Case : Cases)
    EXPECT_EQ(SpreadShare(C(Case.Value), C(Case.Weight), C(Case.Total)), C(Case.Expected))
        << Case.Value << " x " << Case.Weight << " / " << Case.Total;
  // Away from ties it is the floating formula value x weight / total rounded to the nearest ten-thousandth.
  std::mt19937 random(2108);
  auto raw = [&](int64_t ATo) { return std::uniform_int_distribution<int64_t>(1, ATo)(random); };
  int compared = 0;
  for (int i = 0; i < 20000; ++i) {
    const int64_t value = raw(10000000000), weight = raw(100000), total = weight + raw(1000000);
    const double exact = static_cast<double>(value) * static_cast<double>(weight) / static_cast<double>(total);
    // Results within 0.001 of a tie are skipped, since the double may misround them; at least
    // 19000 of 20000 draws must still be compared.
    if (std::abs(exact - std::floor(exact) - 0.5) < 1e-3) continue;
    ++compared;
    ASSERT_EQ(SpreadShare(Currency::FromRaw(value), Currency::FromRaw(weight), Currency::FromRaw(total)).Raw(), std::llround(exact))
        << value << " " << weight << " " << total;
  }
  EXPECT_GT(compared, 19000);
}

TEST(StockBatch, FiguresAndTexts) {
  // Default format settings make dates render as dd.MM.yyyy in the captions.
  TAppDateText::SetFormatSettings(TDateFormatSettings());
  TStockBatch batch;
  batch.Code = QStringLiteral("TOW-0001");
  batch.Name = QStringLiteral("Mleko ");
  batch.UnitName = QStringLiteral("szt.");
  batch.Quantity = C("2.5");
  batch.Price = C("1.23");
  // 2.5 × 1.23 = 3.075, rounded to 3.08. ProductText drops the trailing blank of the name.
  EXPECT_EQ(batch.Value(), C("3.08"));
  EXPECT_EQ(batch.ProductText(), QStringLiteral("TOW-0001 Mleko"));
  // Without an expiry, DaysLeft returns the largest int and the batch never expires. With no
  // source line, the caption names pre-FIFO stock.
  EXPECT_EQ(batch.DaysLeft(D("2025-01-01")), 2147483647);
  EXPECT_FALSE(batch.IsExpired(D("2025-01-01")));
  EXPECT_EQ(batch.Caption(), QString::fromUtf8("(stan sprzed wyceny FIFO) - 2,5 szt."));

  batch.Expiry = D("2025-03-10");
  // From 03-01 to 03-10 is 9 days, and two days past gives -2. A batch expires only after its
  // expiry day, not on it.
  EXPECT_EQ(batch.DaysLeft(D("2025-03-01")), 9);
  EXPECT_EQ(batch.DaysLeft(D("2025-03-12")), -2);
  EXPECT_FALSE(batch.IsExpired(D("2025-03-10")));
  EXPECT_TRUE(batch.IsExpired(D("2025-03-11")));
  batch.SourceLineId = 7;
  batch.DocumentNumber = QStringLiteral("PZ 3/2025");
  EXPECT_EQ(batch.Caption(), QString::fromUtf8("ważna do 10.03.2025 (PZ 3/2025) - 2,5 szt."));
  batch.Batch = QStringLiteral("L1");
  batch.Date = D("2025-01-10");
  // The caption grows with the batch and the document date when they are set.
  EXPECT_EQ(batch.Caption(), QString::fromUtf8("partia L1, ważna do 10.03.2025 (PZ 3/2025 z 10.01.2025) - 2,5 szt."));

  TStockBatches batches;
  AddStockBatch(batches, batch);
  // Adding the same batch twice keeps both, so the value is 2 × 3.08 = 6.16.
  AddStockBatch(batches, batch);
  EXPECT_EQ(CountStockBatches(batches), 2);
  EXPECT_EQ(StockBatchesValue(batches), C("6.16"));
}

TEST(StockBatch, UsesOfALine) {
  auto use = [](int32_t ALine, const char* ABatch, const char* AQuantity, const char* AExpiry) {
    TStockBatchUse u;
    u.LineId = ALine;
    u.Batch = QString::fromUtf8(ABatch);
    u.Quantity = C(AQuantity);
    u.Expiry = D(AExpiry);
    return u;
  };
  const TStockBatchUses uses = {use(1, "A", "5", "2025-04-01"), use(2, "X", "1", "2025-01-01"), use(1, "", "2", nullptr),
                                use(1, "B", "2.5", "2025-03-01")};
  // Uses are filtered by line id, keeping 3 of the 4. The text skips the use with an empty batch
  // and prints quantities with a decimal comma. EarliestExpiry ignores invalid dates and returns
  // an invalid date when nothing remains.
  const TStockBatchUses ofLine = LineBatchUses(uses, 1);
  ASSERT_EQ(ofLine.size(), 3);
  EXPECT_EQ(BatchUsesText(ofLine), QStringLiteral("A (5), B (2,5)"));
  EXPECT_EQ(EarliestExpiry(ofLine), D("2025-03-01"));
  EXPECT_FALSE(EarliestExpiry(LineBatchUses(uses, 3)).isValid());
}

TEST(StockBatch, Validation) {
  const QString tooLong = QString::fromUtf8("Numer partii może mieć najwyżej 50 znaków.");
  const QString badExpiry = QString::fromUtf8("Data ważności jest nieprawidłowa.");
  // Blanks are trimmed before the 50-character limit is checked. An invalid date means no expiry
  // and passes.
  EXPECT_EQ(ValidateBatch(QStringLiteral(" ") + QString(50, u'A') + QStringLiteral(" "), QDate()), QString());
  EXPECT_EQ(ValidateBatch(QString(51, u'A'), QDate()), tooLong);
  // Length is checked before the expiry, so a too-long batch with a bad date reports the length.
  EXPECT_EQ(ValidateBatch(QString(51, u'A'), D("1999-12-31")), tooLong);
  EXPECT_EQ(ValidateBatch(QStringLiteral("A"), D("2099-12-31")), QString());
  EXPECT_EQ(ValidateBatch(QStringLiteral("A"), D("2000-01-01")), QString());
  // Expiry must fall within 2000-01-01..2099-12-31, one year narrower at the top than the document
  // date range.
  EXPECT_EQ(ValidateBatch(QStringLiteral("A"), D("2100-01-01")), badExpiry);
  EXPECT_EQ(ValidateBatch(QStringLiteral("A"), D("1999-12-31")), badExpiry);
}

} // namespace
