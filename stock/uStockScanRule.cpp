/*
 * Turns one scan into the line to store. StockScanUnit fixes how many base units a scan counts and
 * which line unit it names. ScannedStockLine then reuses the last matching shown line, or starts a
 * new one, and adds that count to its quantity.
 */
#include "stock/uStockScanRule.h"

#include "stock/uProductAmounts.h"

TStockScanUnit StockScanUnit(const TProduct& AProduct, const QString& AUnitName) {
  TStockScanUnit result;
  result.Factor = ProductUnitFactor(AProduct, AUnitName);
  // A factor of 0 or below counts as 1, so a scan never adds zero or a negative amount.
  if (result.Factor <= Currency()) result.Factor = Currency::FromInt(1);
  // Factor 1 keeps LineUnit empty, so base-unit scans match lines that carry no unit.
  if (result.Factor != Currency::FromInt(1)) result.LineUnit = ProductUnitName(AProduct, AUnitName);
  return result;
}

TStockLine ScannedStockLine(const TStockDocument& ADocument, const TProduct& AProduct, const QString& AUnitName) {
  const TStockScanUnit unit = StockScanUnit(AProduct, AUnitName);
  TStockLine line =
      InitStockLine(AProduct.Id, Currency(), IsReceiptKind(ADocument.Kind) ? AProduct.PurchasePrice : Currency(), slrItem);
  line.LineUnit = unit.LineUnit;
  line.Factor = unit.Factor;
  const TStockLines shown = LinesWithoutTransferOut(ADocument.Lines);
  // Walks from the end, so the latest matching line wins; comparing LineUnit keeps package lines
  // apart from base-unit lines.
  for (auto it = shown.crbegin(); it != shown.crend(); ++it)
    if (it->ProductId == AProduct.Id && it->Role == slrItem &&
        it->LineUnit.compare(unit.LineUnit, Qt::CaseInsensitive) == 0) {
      line = *it;
      break;
    }
  // A stored quantity may carry the document's negative sign, so its absolute value is taken
  // before adding: -3 with factor 6 gives 9.
  line.Quantity = AddAmounts(line.Quantity < Currency() ? -line.Quantity : line.Quantity, unit.Factor);
  return line;
}
