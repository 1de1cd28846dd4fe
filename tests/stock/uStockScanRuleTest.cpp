/*
 * Checks how a scanned item becomes a stock document line. StockScanUnit resolves the scanned unit
 * name against the item's units into a factor and a line unit. ScannedStockLine then either adds
 * that factor to the last fitting line of the document or proposes a new line. The item used
 * throughout is product 7, with base unit szt, a 12-piece carton, a unit without a factor, and a
 * purchase price of raw 25000.
 */
#include "stock/uStockScanRule.h"

#include <gtest/gtest.h>

namespace {

// Whole quantities in base units.
Currency Units(int64_t AValue) { return Currency::FromInt(AValue); }

TProduct Goods() {
  TProduct P;
  InitProduct(P, 1, pkGoods);
  P.Id = 7;
  P.UnitName = QStringLiteral("szt");
  P.PurchasePrice = Currency::FromRaw(25000);
  TProductUnit Box;
  Box.Name = QStringLiteral("karton");
  Box.Factor = Units(12);
  // This unit has no factor set. The cases expect it to count as one base unit with an empty line
  // unit.
  TProductUnit Broken;
  Broken.Name = QStringLiteral("luz");
  P.Units = {Box, Broken};
  return P;
}

// Stored lines carry raw price 31000 and a batch named after their id. A taken line can therefore
// be told from a new one by the price and batch it keeps.
TStockLine Line(int32_t AId, int32_t AProductId, int64_t AQuantity, const QString& AUnit = QString(),
                TStockLineRole ARole = slrItem) {
  TStockLine L = InitStockLine(AProductId, Units(AQuantity), Currency::FromRaw(31000), ARole);
  L.Id = AId;
  L.LineUnit = AUnit;
  // Any named unit gets factor 12, matching the carton.
  L.Factor = AUnit.isEmpty() ? Units(1) : Units(12);
  L.Batch = QStringLiteral("P%1").arg(AId);
  return L;
}

} // namespace

// The base unit named in any case, or an unknown unit, both leave the line unit empty. A known
// package returns the item's own spelling, "karton".
TEST(StockScanRule, FactorAndLineUnitOfTheScannedUnit) {
  struct TCase {
    const char* Name;
    QString Unit;
    int64_t Factor;
    QString LineUnit;
  } Cases[] = {
      {"the item's own code", QString(), 1, QString()},
      {"the base unit named", QStringLiteral("SZT"), 1, QString()},
      {"a package, spelt as the item spells it", QStringLiteral("Karton"), 12, QStringLiteral("karton")},
      {"a unit of no factor counts one base unit", QStringLiteral("luz"), 1, QString()},
      {"an unknown unit counts one base unit", QStringLiteral("paleta"), 1, QString()},
  };
  for (const TCase& Case : Cases) {
    const TStockScanUnit Unit = StockScanUnit(Goods(), Case.Unit);
    EXPECT_EQ(Unit.Factor, Units(Case.Factor)) << Case.Name;
    EXPECT_EQ(Unit.LineUnit, Case.LineUnit) << Case.Name;
  }
}

// A line is taken only for the same product, in the item role, with the same unit ignoring case.
// The last such line grows by the factor, for example a stored -2 on RW becomes 3. A new line gets
// the purchase price only on PW and PZ, and 0 on RW and WZ. The transfer's outgoing half is passed
// over.
TEST(StockScanRule, AddsTheFactorToTheLastLineOfTheItemInThatUnit) {
  const QString Box = QStringLiteral("karton");
  struct TCase {
    const char* Name;
    TStockDocumentKind Kind;
    TStockLines Lines;
    QString Unit;
    int32_t TakenId;  // 0: a new line
    int64_t Quantity;
    int64_t Price;    // raw, of a new line
  } Cases[] = {
      {"first scan on RW: new line at price 0", sdkIssue, {}, QString(), 0, 1, 0},
      {"first scan on PW: the purchase price", sdkReceipt, {}, QString(), 0, 1, 25000},
      {"first scan on PZ: the purchase price", sdkPurchase, {}, QString(), 0, 1, 25000},
      {"first scan on WZ: price 0", sdkSale, {}, QString(), 0, 1, 0},
      {"first package scan: one package", sdkReceipt, {}, Box, 0, 12, 25000},
      {"same item and unit adds one", sdkReceipt, {Line(5, 7, 2)}, QString(), 5, 3, 0},
      {"a stored issue quantity is negative", sdkIssue, {Line(5, 7, -2)}, QString(), 5, 3, 0},
      {"the last matching line", sdkIssue, {Line(4, 7, 1), Line(5, 7, 6)}, QString(), 5, 7, 0},
      {"a package scan passes the base-unit line", sdkIssue, {Line(5, 7, 2)}, Box, 0, 12, 0},
      {"a base-unit scan passes the package line", sdkIssue, {Line(5, 7, 24, Box)}, QString(), 0, 1, 0},
      {"a package scan adds to the package line", sdkIssue, {Line(5, 7, 24, Box)}, Box, 5, 36, 0},
      {"units compare ignoring case", sdkIssue, {Line(5, 7, 12, QStringLiteral("KARTON"))}, Box, 5, 24, 0},
      {"another item's line", sdkIssue, {Line(5, 8, 2)}, QString(), 0, 1, 0},
      {"a recipe component line", sdkIssue, {Line(5, 7, 2, QString(), slrComponent)}, QString(), 0, 1, 0},
      {"a transfer's outgoing half", sdkTransfer,
       {Line(5, 7, 2), Line(6, 7, -2, QString(), slrTransferOut)}, QString(), 5, 3, 0},
  };
  for (const TCase& Case : Cases) {
    TStockDocument Document = InitStockDocument(1, Case.Kind, QDate(2025, 3, 10));
    Document.Id = 3;
    Document.Lines = Case.Lines;
    const TStockLine Scanned = ScannedStockLine(Document, Goods(), Case.Unit);
    EXPECT_EQ(Scanned.Id, Case.TakenId) << Case.Name;
    EXPECT_EQ(Scanned.ProductId, 7) << Case.Name;
    EXPECT_EQ(Scanned.Role, slrItem) << Case.Name;
    EXPECT_EQ(Scanned.Quantity, Units(Case.Quantity)) << Case.Name;
    // Finds the stored line the case expects to be taken, if any, so its kept fields can be
    // compared.
    const TStockLine* Taken = nullptr;
    for (const TStockLine& L : Case.Lines)
      if (L.Id == Case.TakenId) Taken = &L;
    if (Taken) {
      // The line keeps its price, batch and unit.
      EXPECT_EQ(Scanned.Price, Taken->Price) << Case.Name;
      EXPECT_EQ(Scanned.Batch, Taken->Batch) << Case.Name;
      EXPECT_EQ(Scanned.LineUnit, Taken->LineUnit) << Case.Name;
    } else {
      EXPECT_EQ(Scanned.Price, Currency::FromRaw(Case.Price)) << Case.Name;
      EXPECT_TRUE(Scanned.Batch.isEmpty()) << Case.Name;
      EXPECT_EQ(Scanned.LineUnit, Case.Unit) << Case.Name;
      // A new line's factor follows the scanned unit: 12 for the carton, 1 for the base unit.
      EXPECT_EQ(Scanned.Factor, Case.Unit.isEmpty() ? Units(1) : Units(12)) << Case.Name;
    }
  }
}
