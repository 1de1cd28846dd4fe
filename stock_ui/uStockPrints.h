#pragma once
// The printouts of the goods and stock core: a warehouse document, the stock at the end of a day, an
// order, the turnover of a period, the stocktaking sheet and differences, a price list and the remaining
// batches. Each routine turns records the window already holds into a printable document; none reads
// the database or shows anything.
#include "common/uCurrency.h"
#include "firms/uCompany.h"
#include "stock/uPriceList.h"
#include "stock/uProduct.h"
#include "stock/uStockDocument.h"
#include "stock/uStockFifo.h"
#include "stock/uStockInventory.h"
#include "stock/uStockOrder.h"
#include "stock_ui/uStockTurnover.h"
#include "ui/uPrintDocument.h"

#include <QDate>
#include <QString>

class TStockPrints {
public:
  TStockPrints() = delete;

  static TPrintDocument Document(const TCompany& ACompany, const TStockDocument& ADocument);
  // AProducts: the stock at the end of ADay; only goods are printed.
  static TPrintDocument StockState(const TCompany& ACompany, const QDate& ADay, const TProducts& AProducts);
  static TPrintDocument Order(const TCompany& ACompany, const TStockOrder& AOrder);
  // AWarehouseName empty: every warehouse.
  static TPrintDocument Turnover(const TCompany& ACompany, const TStockTurnoverReport& AReport,
                                 const QString& AWarehouseName);
  static TPrintDocument InventorySheet(const TCompany& ACompany, const TStockInventory& AInventory, bool APrintStock,
                                       bool AFillCounted);
  static TPrintDocument InventoryDifferences(const TCompany& ACompany, const TStockInventory& AInventory);
  static TPrintDocument PriceList(const TCompany& ACompany, const TPriceList& AList);
  // ARange empty: no range line.
  static TPrintDocument Batches(const TCompany& ACompany, const TStockBatches& ABatches, const QDate& ADay,
                                const QString& ARange);

  // "Short name (NIP 123-456-78-90)".
  static QString CompanyText(const TCompany& ACompany);
  // Two to four decimals, blanks between thousands, a decimal comma: "12,50", "0,1234".
  static QString PriceText(Currency AValue);
  // The pairs both stocktaking printouts open with.
  static void InventoryHeader(TPrintSection& ASection, const TCompany& ACompany, const TStockInventory& AInventory);
  // A place for a signature.
  static const QString SignaturePlace;
};
