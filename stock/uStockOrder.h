#pragma once
// Customer orders (ZK) and supplier orders (ZD): their lines and realisations, codes and texts, the
// number text, normalisation, status, validation, line quantities in the line unit and in base units,
// the allocation of a realised quantity over order lines and the reservation warning. Pure functions
// only: no database.
#include "common/uCurrency.h"
#include "stock/uProduct.h"
#include "stock/uStockDocument.h"
#include "stock/uStockEnumSet.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

// Stored in zamowienie.rodzaj as ordinal + 1.
enum TStockOrderKind { sokCustomer, sokSupplier };
// A filter of the order list; empty means every kind.
using TStockOrderKinds = TEnumSet<TStockOrderKind>;

// What realised an order line; stored in zamowienie_realizacja.zrodlo as ordinal + 1.
enum TStockOrderSource { osrIssue, osrInvoice, osrReceipt };

// The field a validation message concerns; the windows focus it.
enum TStockOrderField {
  sofNone, sofDate, sofDueDate, sofParty, sofReference, sofNotes, sofLines, sofProduct, sofQuantity, sofPrice
};

// Computed, never stored: 0 new, 1 partly realised, 2 realised, 3 cancelled.
constexpr int StockOrderStatusNew = 0;
constexpr int StockOrderStatusPartial = 1;
constexpr int StockOrderStatusRealized = 2;
constexpr int StockOrderStatusCancelled = 3;

// One row of zamowienie_pozycja with its item's catalogue data.
struct TStockOrderLine {
  int32_t Id = 0;
  int32_t OrderId = 0;
  int32_t Position = 0; // 1-based
  int32_t ProductId = 0;
  Currency Quantity;    // ordered, in the line unit
  Currency Price;       // per line unit
  QString LineUnit;     // empty: the item's base unit
  Currency Factor = Currency::FromInt(1); // base units per LineUnit; meaningful only with a LineUnit
  Currency Realized;    // not stored: sum of the line's realisations, base units
  // Read only.
  QString Code;
  QString Name;
  QString UnitName;
  TProductKind ProductKind = pkGoods;
};
using TStockOrderLines = QList<TStockOrderLine>;

// One row of zamowienie_realizacja.
struct TStockOrderRealization {
  int32_t Id = 0;
  int32_t LineId = 0;
  TStockOrderSource Source = osrIssue;
  int32_t DocumentId = 0;  // the realising WZ or PZ, or the sales invoice
  QString DocumentNumber;  // as it read when the row was written
  QDate Date;
  Currency Quantity;       // base units, above 0
  // Read only.
  int32_t ProductId = 0;
  QString ProductText;
};
using TStockOrderRealizations = QList<TStockOrderRealization>;

// One row of zamowienie with its lines and realisations.
struct TStockOrder {
  int32_t Id = 0;
  int32_t CompanyId = 0;
  TStockOrderKind Kind = sokCustomer;
  int32_t Year = 0;     // set at the first save, kept when the date moves
  int32_t Sequence = 0; // within firm, kind and year; 0 while unsaved
  QDate Date;
  QDate DueDate;        // invalid: none
  TStockParty Party;
  QString PartyReference; // the counterparty's own order number
  QString Notes;
  bool Cancelled = false;
  TStockOrderLines Lines;               // in position order
  TStockOrderRealizations Realizations; // filled only when one order is read
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;
};
using TStockOrders = QList<TStockOrder>;

struct TStockOrderValidationResult {
  TStockOrderField Field = sofNone;
  QString Message; // empty: valid

  bool IsValid() const { return Message.isEmpty(); }
  static TStockOrderValidationResult Make(TStockOrderField AField, const QString& AMessage);
};

// The states an order list admits: open (new or partly realised), all, or one state.
enum TStockOrderStateFilter { osfOpen, osfAll, osfNew, osfPartial, osfRealized, osfCancelled };

// What an order list admits.
struct TStockOrderListFilter {
  QDate From; // first order date; invalid: no lower bound
  QDate To;   // last order date, inclusive; invalid: no upper bound
  TStockOrderKinds Kinds; // empty: every kind
  TStockOrderStateFilter State = osfAll;
};

// The part of an allocated quantity that one order line takes, base units.
struct TStockOrderAllocationItem {
  int32_t LineId = 0;
  Currency Quantity;
};
using TStockOrderAllocationItems = QList<TStockOrderAllocationItem>;

// Codes and texts.
QString StockOrderKindCode(TStockOrderKind AKind);   // "ZK", "ZD"
QString StockOrderKindText(TStockOrderKind AKind);
QString StockOrderPartyLabel(TStockOrderKind AKind); // "Klient", "Dostawca"
QString StockOrderStatusText(int AStatus);           // empty outside 0..3
QString StockOrderSourceText(TStockOrderSource ASource); // empty outside the enumeration
// Stored values: ordinal + 1. Reading: 2 is a supplier order, anything else a customer order; a source
// outside 1..3 reads as an issue.
int StockOrderKindValue(TStockOrderKind AKind);
TStockOrderKind StockOrderKindOf(int AValue);
int StockOrderSourceValue(TStockOrderSource ASource);
TStockOrderSource StockOrderSourceOf(int AValue);

// Construction.
TStockOrder InitStockOrder(int32_t ACompanyId, TStockOrderKind AKind, const QDate& ADate);
// LineUnit trimmed; Factor as given with a unit, else 1.
TStockOrderLine InitStockOrderLine(int32_t AProductId, Currency AQuantity, Currency APrice, const QString& ALineUnit,
                                   Currency AFactor);

// Line figures. A line unit counts only with a factor above 0; otherwise the line is in the base unit.
Currency StockOrderLineFactor(const TStockOrderLine& ALine);
QString StockOrderLineUnitName(const TStockOrderLine& ALine);
Currency StockOrderLineBaseQuantity(const TStockOrderLine& ALine);
Currency StockOrderLineRemaining(const TStockOrderLine& ALine); // base units, never below 0
Currency StockOrderLineRemainingInUnit(const TStockOrderLine& ALine);
Currency StockOrderLineRealizedInUnit(const TStockOrderLine& ALine);
bool IsStockOrderLineRealized(const TStockOrderLine& ALine);
Currency StockOrderLineValue(const TStockOrderLine& ALine); // 2 decimals, a figure of a stored row (StoredMultiply)
QString StockOrderLineProductText(const TStockOrderLine& ALine); // "code name", trimmed

// Line arrays.
int CountStockOrderLines(const TStockOrderLines& ALines);
void AddStockOrderLine(TStockOrderLines& ALines, const TStockOrderLine& ALine);
// Raises EArgumentOutOfRangeException "Indeks %d poza zakresem tablicy (0..%d)." outside the array.
void DeleteStockOrderLine(TStockOrderLines& ALines, int AIndex);
int IndexOfStockOrderLine(const TStockOrderLines& ALines, int32_t AId);
void RenumberStockOrderLines(TStockOrderLines& ALines);
int CountOpenStockOrderLines(const TStockOrderLines& ALines);
Currency StockOrderProductRemaining(const TStockOrderLines& ALines, int32_t AProductId);

// Orders.
// "ZD 12/2025"; "ZK (nowe)" while unsaved.
QString StockOrderNumber(const TStockOrder& AOrder);
TStockOrder NormalizeStockOrder(const TStockOrder& AOrder);
int StockOrderStatus(const TStockOrder& AOrder);
bool IsOpenStockOrder(const TStockOrder& AOrder); // new or partly realised
Currency StockOrderValue(const TStockOrder& AOrder);
bool HasStockOrderRealizations(const TStockOrder& AOrder);
// The order's date lies in the period (a bounded period admits no order without a date), its kind is
// admitted and its state too.
bool StockOrderPassesFilter(const TStockOrder& AOrder, const TStockOrderListFilter& AFilter);
int CountStockOrders(const TStockOrders& AOrders);
void AddStockOrder(TStockOrders& AOrders, const TStockOrder& AOrder);
int IndexOfStockOrder(const TStockOrders& AOrders, int32_t AId);
int CountStockOrderRealizations(const TStockOrderRealizations& ARealizations);
void AddStockOrderRealization(TStockOrderRealizations& ARealizations, const TStockOrderRealization& ARealization);

// Rules. Validation never raises; the first failing check gives the field and the message.
TStockOrderValidationResult ValidateStockOrder(const TStockOrder& AOrder);
// AProduct as read from the catalogue (Id 0: none chosen); quantity and price per line unit.
TStockOrderValidationResult ValidateStockOrderLine(TStockOrderKind AKind, const TProduct& AProduct, Currency AQuantity,
                                                   Currency APrice);
// Spreads AQuantity (base units) over the lines of AProductId in array order, each taking what it still
// needs; the lines' Realized grows. What no line needs is not allocated.
TStockOrderAllocationItems AllocateToStockOrderLines(TStockOrderLines& ALines, int32_t AProductId, Currency AQuantity);
// Empty unless the issue reaches into stock reserved for other customers' open orders (all in base units).
QString ReservationWarningText(const TProduct& AProduct, Currency AStock, Currency AReserved, Currency AIssueQuantity);
