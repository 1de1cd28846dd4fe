#pragma once
// Purchase invoices handed over by a host that shares the database (IStockPurchaseSource), matching of
// their lines to catalogue goods, and the lines a PZ made from an invoice covers. Pure functions only;
// this program supplies no source.
#include "common/uCurrency.h"
#include "common/uException.h"
#include "stock/uProduct.h"
#include "stock/uStockDocument.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

// An index outside an array.
VARENTA_DECLARE_EXCEPTION(ERangeError, Exception);

struct TStockPurchaseLine {
  int32_t Position = 0;  // line number on the invoice
  QString Name;          // as written on the invoice
  QString Code;          // a catalogue code or a GTIN, as written on the invoice
  QString UnitName;      // unit of Quantity and NetPrice
  Currency Quantity;
  Currency NetPrice;
  int32_t ProductId = 0; // 0: none; the source may propose one
  QString ProductName;   // caption of the confirmed product; empty while unconfirmed
  bool Selected = false; // chosen for receipt
};
using TStockPurchaseLines = QList<TStockPurchaseLine>;

struct TStockPurchase {
  int32_t Id = 0;        // the invoice's id at the source: source id of its PZ
  QString Number;
  QDateTime Date;
  QString Supplier;
  int32_t SupplierId = 0;
  QString SupplierTaxId;
  TStockPurchaseLines Lines; // in invoice order
  // Filled by the receiving windows from the stock documents.
  int32_t DocumentId = 0;    // the PZ made from the invoice; 0: none
  QString DocumentNumber;
  QList<int32_t> DeliveryIds; // delivery PZ linked to the invoice
  QString DeliveryNumbers;    // their numbers joined by ", "
};
using TStockPurchases = QList<TStockPurchase>;

// What a host offers: the purchase invoices of the firm it serves. A failure is an exception, which
// the callers show before they go on without invoices.
class IStockPurchaseSource {
public:
  static constexpr const char* InterfaceId = "{2F6B9C41-8E07-4D35-A1C2-5E9D3B70F814}";
  virtual ~IStockPurchaseSource() = default;
  // Invoices dated from AFrom (invalid: no lower limit) to ATo.
  virtual TStockPurchases GetPurchases(const QDate& AFrom, const QDate& ATo) = 0;
};
using TStockPurchaseSourcePtr = std::shared_ptr<IStockPurchaseSource>;

// Optional beside the source (the receiving window asks the source object for it): keeps the products
// the user gave the lines of an invoice, to propose them when the invoice is offered again. A failure is
// an exception; the receipt stays.
class IStockPurchaseProductMemory {
public:
  static constexpr const char* InterfaceId = "{9A4D2C17-5E83-4B6F-B0D9-3F7E1A2C8D54}";
  virtual ~IStockPurchaseProductMemory() = default;
  // The invoice as just received (DocumentId, DocumentNumber and each line's ProductId, ProductName and
  // Selected set) and the user's display name.
  virtual void RememberProducts(const TStockPurchase& APurchase, const QString& AUserName) = 0;
};

// Lines.
int CountStockPurchaseLines(const TStockPurchaseLines& ALines);
// Raises ERangeError "Indeks %d poza zakresem tablicy (0..%d)." outside the lines.
void SetStockPurchaseLine(TStockPurchaseLines& ALines, int AIndex, const TStockPurchaseLine& ALine);
int CountMatchedStockPurchaseLines(const TStockPurchaseLines& ALines);
// Chosen lines with a product and a quantity other than 0.
int CountSelectedStockPurchaseLines(const TStockPurchaseLines& ALines);
// One item per chosen line with a product and a quantity other than 0, in line order.
TStockSourceItems StockPurchaseSelectedItems(const TStockPurchase& APurchase);
// The same for every line with a product and a quantity other than 0, chosen or not.
TStockSourceItems StockPurchaseMatchedItems(const TStockPurchase& APurchase);

// Invoices.
bool StockPurchaseHasDeliveries(const TStockPurchase& APurchase);
TStockParty StockPurchaseSupplier(const TStockPurchase& APurchase);
int CountStockPurchases(const TStockPurchases& APurchases);
void AddStockPurchase(TStockPurchases& APurchases, const TStockPurchase& APurchase);
int IndexOfStockPurchase(const TStockPurchases& APurchases, int32_t AId);

// Matching. Only active goods of AProducts are ever matched.
// Product id 0 clears the assignment; any other confirms and chooses the line.
void AssignStockPurchaseLineProduct(TStockPurchaseLine& ALine, const TProduct& AProduct);
// The product whose code (or GTIN) the line's code names without blanks, else whose name is the line's;
// -1 when none.
int FindStockPurchaseLineProduct(const TStockPurchaseLine& ALine, const TProducts& AProducts);
// Confirms the products the source proposed (or clears them) and matches the lines without one;
// confirmed lines stay as they are.
void MatchStockPurchaseProducts(TStockPurchase& APurchase, const TProducts& AProducts);

// The keys of a catalogue's matchable items for matching many lines: codes and names by the sort keys of
// one case-insensitive collator, GTINs exactly, ids; each key keeps the first item in catalogue order.
// Built once per catalogue read; the lookups give exactly what the scans above give.
class TStockPurchaseProductIndex {
public:
  explicit TStockPurchaseProductIndex(const TProducts& AProducts);
  // Takes in AProducts[AIndex], appended to the catalogue the index was built over.
  void Add(const TProducts& AProducts, int AIndex);
  // FindStockPurchaseLineProduct over the catalogue.
  int Find(const TStockPurchaseLine& ALine) const;
  // IndexOfProduct over the catalogue.
  int IndexOfId(int32_t AId) const;

private:
  // The collator's key; in the C locale its keys are the bare texts while it compares without regard to
  // case, so there the text is case-folded first.
  QCollatorSortKey Key(const QString& AText) const;
  static int Lookup(const std::map<QCollatorSortKey, int>& AKeys, const QCollatorSortKey& AKey);
  QCollator FCollator;
  bool FFoldCase;
  std::map<QCollatorSortKey, int> FCodes;
  std::map<QCollatorSortKey, int> FNames;
  QHash<QString, int> FGtins;
  QHash<int32_t, int> FIds;
};

// MatchStockPurchaseProducts through an index of AProducts.
void MatchStockPurchaseProducts(TStockPurchase& APurchase, const TProducts& AProducts,
                                const TStockPurchaseProductIndex& AIndex);
// The line's quantity in base units, by the factor of the first received line of its product in the
// invoice line's unit; unconverted without one. Raises ERangeError outside the lines.
Currency StockPurchaseLineBaseQuantity(const TStockPurchase& APurchase, int ALineIndex, const TStockLines& AReceivedLines);
// Chooses, per product, the invoice lines that the received lines cover: the exact subset with the most
// lines (at most 16 candidates), else a greedy pass in invoice order.
void SelectReceivedStockPurchaseLines(TStockPurchase& APurchase, const TStockLines& AReceivedLines);
