#pragma once
// TStockOrderRepository: the store of customer (ZK) and supplier (ZD) orders over a product repository it
// does not own (its connection, clock and catalogue). It reads orders with their lines and realisations,
// finds an order by its number text, numbers and saves orders under an optimistic version with the rules
// that realised lines impose, cancels, restores and deletes them (uStockOrderRepository.cpp), and keeps
// the realisation rows of receipts and invoices, the reserved and ordered quantities and the supplier
// proposals (uStockOrderRealisation.cpp).
//
// The conventions of TProductRepository hold: parameters only, NULL for empty text, zero ids and invalid
// dates; every write of more than one statement in the connection's transaction routine; refusals as
// EProductError, version conflicts as EProductConflictError, database errors unchanged.
#include "common/uCurrency.h"
#include "stock/uStockDocument.h"
#include "stock/uStockOrder.h"
#include "stock/uStockQueries.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TDbConnection;
class TDbQuery;
class TProductRepository;

// What open orders still hold of one item, in base units.
struct TStockOrderQuantity {
  int32_t ProductId = 0;
  Currency Reserved; // still to be issued on open customer orders
  Currency Ordered;  // still to be received on open supplier orders
};
using TStockOrderQuantities = QList<TStockOrderQuantity>;

// The item's figure; 0 when the item has no entry.
Currency ReservedQuantityOf(const TStockOrderQuantities& AQuantities, int32_t AProductId);
Currency OrderedQuantityOf(const TStockOrderQuantities& AQuantities, int32_t AProductId);

class TStockOrderRepository {
public:
  // Raises EArgumentNilException without a product repository.
  explicit TStockOrderRepository(TProductRepository* AProducts);
  TStockOrderRepository(const TStockOrderRepository&) = delete;
  TStockOrderRepository& operator=(const TStockOrderRepository&) = delete;

  // The same counterparty: equal tax-id digits when both have some, else equal ids when both have one,
  // else equal trimmed names (locale, case ignored) with a non-empty left name.
  static bool SameParty(const TStockParty& ALeft, const TStockParty& ARight);

  // The product repository the orders are read over (their items, stock and price lists).
  TProductRepository* Products() const { return FProducts; }

  // ==== Order store (uStockOrderRepository.cpp) ====
  // The firm's orders of the kinds (empty: every kind), newest first, with lines and realised
  // quantities, without realisation rows.
  TStockOrders GetOrders(int32_t ACompanyId, TStockOrderKinds AKinds) const;
  // The firm's orders that pass the filter, read as GetOrders reads them; the database leaves out most
  // of the others, so an order list does not read every order of the firm.
  TStockOrders ListOrders(int32_t ACompanyId, const TStockOrderListFilter& AFilter) const;
  // The order with lines and realisation rows; false and a cleared record when there is none.
  bool FindOrder(int32_t AId, TStockOrder& AOrder) const;
  // The firm's order whose number text ANumber gives ("zk 7 / 2025" too); false for any other text,
  // also for a number too large for its integer.
  bool FindByNumber(int32_t ACompanyId, const QString& ANumber, TStockOrder& AOrder) const;
  // Inserts or updates the order with its lines; AOrder becomes the order as stored. On a refusal or a
  // failure AOrder stays as passed and nothing is written.
  void SaveOrder(TStockOrder& AOrder, const QString& AUser);
  // Cancels or restores; nothing is written when the flag is already so. Compares no version.
  void SetCancelled(int32_t AId, bool ACancelled, const QString& AUser);
  // Refused while anything realised the order or a warehouse document points to it.
  void DeleteOrder(int32_t AId);

  // ==== Realisation and reservations (uStockOrderRealisation.cpp) ====
  // Sets the PZ's party to ASupplier and rewrites its receipt realisations over the supplier's open
  // orders, oldest first; the numbers of the orders realised, in the order first touched. Nothing for a
  // missing document, another firm's or one that is not a PZ.
  QStringList SyncReceiptRealizations(int32_t ACompanyId, int32_t ADocumentId, const TStockParty& ASupplier);
  // Rewrites the invoice's realisations of the firm over the customer orders named (open, each once, in
  // the order named); texts that name no such order are skipped. For an invoicing host.
  QStringList SyncInvoiceRealizations(int32_t ACompanyId, int32_t AInvoiceId, const QString& AInvoiceNumber,
                                      const QDate& ADate, const QStringList& AOrderNumbers,
                                      const TStockSourceItems& AItems);
  void RemoveInvoiceRealizations(int32_t ACompanyId, int32_t AInvoiceId);
  // Per goods item: what the firm's open orders (without AExceptOrderId, 0: none) still need; in no
  // defined order.
  TStockOrderQuantities Quantities(int32_t ACompanyId, int32_t AExceptOrderId) const;
  // The Reserved figure of Quantities for one item; reads that item's lines only.
  Currency ReservedOf(int32_t ACompanyId, int32_t AProductId, int32_t AExceptOrderId) const;
  // New or partly realised orders of the kind, oldest first.
  TStockOrders OpenOrders(int32_t ACompanyId, TStockOrderKind AKind) const;
  TStockOrders OpenSupplierOrders(int32_t ACompanyId, const TStockParty& ASupplier) const;
  // The party of the firm's newest PZ that has a line of the item and a party name; empty when none.
  TStockParty LastSupplier(int32_t ACompanyId, int32_t AProductId) const;
  // Unsaved supplier orders, one per last supplier, for the active goods whose projected stock (stock -
  // reserved + ordered) is below their minimum.
  TStockOrders ProposeSupplierOrders(int32_t ACompanyId, const QDate& ADate) const;

  // ==== Issues from customer orders (uStockOrderIssue.cpp) ====
  // Both build a WZ of the customer order (its party, "Realizacja zamówienia ..." as description) and save
  // it with one line per item taken, at price 0 (valued by FIFO), in one transaction that joins an open
  // one; the document store writes the order's issue realisations. The quantities of one item together
  // may not exceed what the order still needs of it. Any refusal leaves no WZ. The saved WZ with lines.
  // Items with source units, issued from the main warehouse; the WZ line shows the unit of the first
  // item of its product.
  TStockDocument CreateIssue(int32_t AOrderId, const TStockSourceItems& AItems, const QDate& ADate,
                             const QString& AUser);
  // Items in base units, issued from AWarehouseId, each from the batch of its BatchLineId when not 0.
  TStockDocument CreateIssueWithBatches(int32_t AOrderId, int32_t AWarehouseId, const TStockIssueItems& AItems,
                                        const QDate& ADate, const QString& AUser);

protected:
  // Orders under a condition on "zamowienie z", newest first, with their lines (realised sums included).
  TStockOrders ReadOrders(const QString& AWhere, TSqlIntegerParams AParams) const;
  // FindOrder, or EProductError "Nie znaleziono zamówienia - mogło zostać usunięte.".
  TStockOrder LoadOrder(int32_t AId) const;
  int32_t NextOrderSequence(int32_t ACompanyId, TStockOrderKind AKind, int32_t AYear) const;
  // Spreads the items (in base units) over the orders' lines, earliest first, and writes a realisation
  // row per allocation; the number texts of the orders touched, in the order first touched.
  QStringList RealizeOrders(const TStockOrders& AOrders, const TStockSourceItems& AItems, TStockOrderSource ASource,
                            int32_t ADocumentId, const QString& ADocumentNumber, const QDate& ADate);

private:
  // ReadOrders with a condition whose parameters ABind sets (on both the header and the line query).
  TStockOrders ReadOrdersWhere(const QString& AWhere, const std::function<void(TDbQuery&)>& ABind) const;
  // Quantities of the firm's open lines, of one item when AProductId is not 0.
  TStockOrderQuantities QuantitiesOf(int32_t ACompanyId, int32_t AProductId, int32_t AExceptOrderId) const;
  // LastSupplier of each of the items that has one, in one read.
  QHash<int32_t, TStockParty> LastSuppliers(int32_t ACompanyId, const QSet<int32_t>& AProductIds) const;
  // The checks and preparation of SaveOrder before anything is written; AStored is the stored order of
  // an existing one.
  void PrepareOrder(TStockOrder& AOrder, const TStockOrder* AStored) const;
  void WriteOrder(TStockOrder& AOrder, const TStockOrder* AStored, const QString& AUser);

  TProductRepository* FProducts;
  TDbConnection* FConnection;
};
