#pragma once
// Price lists of a firm: rules that give one item a fixed net price or give an item or a whole catalogue
// group a discount, the contractors assigned to a list, validation and the price of an item under a list.
// Pure functions only; the store is TPriceListRepository.
#include "common/uCurrency.h"
#include "stock/uProduct.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

// One rule of a list (table cennik_pozycja): a product rule (ProductId set) with a price or a discount,
// or a group rule (Group set) with a discount.
struct TPriceListItem {
  int32_t Id = 0;
  int32_t PriceListId = 0;
  int32_t ProductId = 0;   // 0 for a group rule
  QString Group;           // trimmed; empty for a product rule
  bool HasPrice = false;   // the rule gives NetPrice; otherwise Discount
  Currency NetPrice;
  Currency Discount;       // percent, 0..100
  // Read only, from the item of a product rule: what the rule's price is worked out from.
  QString Code;
  QString Name;
  QString UnitName;
  Currency CatalogPrice;      // net
  Currency CatalogGrossPrice;
  bool FromGross = false;     // the item is priced from its gross price
  QString VatRate;
};
using TPriceListItems = QList<TPriceListItem>;

// One list (table cennik) with its rules and contractors.
struct TPriceList {
  int32_t Id = 0;
  int32_t CompanyId = 0;
  QString Name;            // at most 100 after NormalizeSpaces, unique in the firm ignoring case
  QString Description;     // at most 500 after trimming
  bool Active = false;     // only an active list changes prices
  TPriceListItems Items;   // in the order of their ids
  QList<int32_t> ContractorIds;
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;

  // Clears the record for a new, active list of the firm.
  void InitNew(int32_t ACompanyId);
  bool HasContractor(int32_t AContractorId) const;
};
using TPriceLists = QList<TPriceList>;

// The answer to a price question.
struct TProductPrice {
  Currency NetPrice;
  Currency GrossPrice;
  bool FromPriceList = false; // a rule of a list was applied
  QString Description;        // which rule; empty for catalogue prices
};

inline constexpr int MaxPriceListNameLength = 100;
inline constexpr int MaxPriceListDescriptionLength = 500;

// Three-way comparison of names and groups by the user's locale, without regard to case.
int ComparePriceListText(const QString& A, const QString& B);

// Rules. AValue goes to NetPrice when AHasPrice, else to Discount.
TPriceListItem NewPriceListProductItem(int32_t AProductId, bool AHasPrice, Currency AValue);
TPriceListItem NewPriceListGroupItem(const QString& AGroup, Currency ADiscount);
// "CODE Name" of a product rule, "grupa: Group" of a group rule.
QString PriceListItemText(const TPriceListItem& AItem);
// "cena 12,50 zł" or "rabat 15%".
QString PriceListRuleText(const TPriceListItem& AItem);

// Arrays: linear scans in array order, -1 when nothing matches; Add appends a copy.
int CountPriceListItems(const TPriceListItems& AItems);
void AddPriceListItem(TPriceListItems& AItems, const TPriceListItem& AItem);
int IndexOfPriceListItem(const TPriceListItems& AItems, int32_t AId);
// Product id 0 never matches.
int IndexOfPriceListProduct(const TPriceListItems& AItems, int32_t AProductId);
// The trimmed group name against the group rules; an empty name never matches.
int IndexOfPriceListGroup(const TPriceListItems& AItems, const QString& AGroup);
int CountPriceLists(const TPriceLists& ALists);
void AddPriceList(TPriceLists& ALists, const TPriceList& AList);
int IndexOfPriceList(const TPriceLists& ALists, int32_t AId);

// Validation never raises: empty when valid, else the first failing rule's Polish message.
QString ValidatePriceListItem(const TPriceListItem& AItem);
QString ValidatePriceList(const TPriceList& AList);

// Factor (100 - ADiscount) / 100 at four decimals, a half ten-thousandth to the even neighbour.
Currency PriceListDiscountFactor(Currency ADiscount);
// The item's catalogue net and gross prices.
TProductPrice CatalogPriceOf(const TProduct& AProduct);
// Copies the item's texts and catalogue prices into the rule's read-only fields.
void SetPriceListItemProduct(TPriceListItem& AItem, const TProduct& AProduct);
// The net and gross prices the rule gives the item of its read-only catalogue fields, whatever the list's
// id or active flag: the rule's price, or the catalogue price less the discount (the gross one for an
// item priced from gross). FromPriceList is set, Description left empty.
TProductPrice PriceListItemPrice(const TPriceListItem& AItem);
// The item's prices under the list: catalogue prices for an unsaved or inactive list or without a rule;
// a product rule wins over a group rule.
TProductPrice ApplyPriceList(const TProduct& AProduct, const TPriceList& AList);
