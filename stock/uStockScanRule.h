#pragma once
// What one scanned code adds to a document's lines: one base unit for a code of the item, one package
// (its factor in base units) for a code of an alternative unit, added to the last line of that item in
// that unit or to a new line. The document windows and the scanner windows store the line it gives.
#include "stock/uProduct.h"
#include "stock/uStockDocument.h"

struct TStockScanUnit {
  // Base units per scan: the unit's factor, 1 when it is not above 0.
  Currency Factor;
  // The line unit: empty for factor 1, else the unit's name as the item spells it.
  QString LineUnit;
};

// AUnitName: the unit whose code was scanned (empty or the base unit for the item's own code).
TStockScanUnit StockScanUnit(const TProduct& AProduct, const QString& AUnitName);

// The line to store after one scan of AProduct in AUnitName on ADocument. Among the shown lines (not the
// outgoing halves of a transfer) the last one of the same item, role slrItem and line unit (ignoring
// case) is taken with its price, batch and other fields; else a new line priced at the purchase price
// on PW and PZ, at 0 on other kinds. Its quantity becomes its absolute value plus the factor; the
// repository gives it the document's sign.
TStockLine ScannedStockLine(const TStockDocument& ADocument, const TProduct& AProduct, const QString& AUnitName);
