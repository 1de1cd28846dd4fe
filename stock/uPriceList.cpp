/*
 * Price-list rules and the prices they give. An item is either a product rule (non-zero ProductId,
 * with a net price or a discount) or a group rule (ProductId 0, a discount for a product group
 * matched by locale-aware, case-insensitive text). Validation checks the name, the description,
 * each rule and repeated rules. ApplyPriceList picks the product's rule, then its group's, then
 * falls back to the catalogue price, and computes the net and gross prices from the chosen rule
 * over the product's catalogue data.
 */
#include "stock/uPriceList.h"

#include "common/uFormat.h"
#include "stock/uProductAmounts.h"

#include <QCollator>
#include <QLocale>

namespace {

// Upper bound for a fixed rule price; 100 is the whole discount in percent.
const Currency MaxRulePrice = Currency::Parse(QStringLiteral("99999999.99"), rndHalfAwayFromZero);
const Currency FullDiscount = Currency::FromInt(100);

// Linear scan giving the first matching index or -1, so with repeated rules the earliest wins.
template <typename TList, typename TPredicate>
int IndexWhere(const TList& AList, TPredicate APredicate) {
  for (qsizetype i = 0; i < AList.size(); ++i)
    if (APredicate(AList[i])) return static_cast<int>(i);
  return -1;
}

// A zero ProductId marks a group rule, which is why the product lookup never matches id 0.
bool IsGroupRule(const TPriceListItem& AItem) { return AItem.ProductId == 0; }

bool SameText(const QString& A, const QString& B) { return ComparePriceListText(A, B) == 0; }

} // namespace

// Resets every field before setting the firm, so nothing of an earlier list survives; a new list
// starts active.
void TPriceList::InitNew(int32_t ACompanyId) {
  *this = TPriceList();
  CompanyId = ACompanyId;
  Active = true;
}

bool TPriceList::HasContractor(int32_t AContractorId) const { return ContractorIds.contains(AContractorId); }

int ComparePriceListText(const QString& A, const QString& B) {
  // A collator on the current locale is built for each call; ignoring case makes "Hurt" and "hurt"
  // equal.
  QCollator Collator{QLocale()};
  Collator.setCaseSensitivity(Qt::CaseInsensitive);
  return Collator.compare(A, B);
}

TPriceListItem NewPriceListProductItem(int32_t AProductId, bool AHasPrice, Currency AValue) {
  TPriceListItem Item;
  Item.ProductId = AProductId;
  Item.HasPrice = AHasPrice;
  (AHasPrice ? Item.NetPrice : Item.Discount) = AValue;
  return Item;
}

TPriceListItem NewPriceListGroupItem(const QString& AGroup, Currency ADiscount) {
  TPriceListItem Item;
  // The group is stored trimmed, as the lookups and the repeat check compare it.
  Item.Group = AGroup.trimmed();
  Item.Discount = ADiscount;
  return Item;
}

QString PriceListItemText(const TPriceListItem& AItem) {
  if (IsGroupRule(AItem)) return QStringLiteral("grupa: ") + AItem.Group;
  // Trimming drops the joining space when the code or the name is empty.
  return (AItem.Code + u' ' + AItem.Name).trimmed();
}

QString PriceListRuleText(const TPriceListItem& AItem) {
  if (AItem.HasPrice) return QStringLiteral("cena ") + MoneyText(AItem.NetPrice);
  return QStringLiteral("rabat ") + QuantityText(AItem.Discount) + u'%';
}

int CountPriceListItems(const TPriceListItems& AItems) { return static_cast<int>(AItems.size()); }

void AddPriceListItem(TPriceListItems& AItems, const TPriceListItem& AItem) { AItems.append(AItem); }

int IndexOfPriceListItem(const TPriceListItems& AItems, int32_t AId) {
  return IndexWhere(AItems, [&](const TPriceListItem& AItem) { return AItem.Id == AId; });
}

int IndexOfPriceListProduct(const TPriceListItems& AItems, int32_t AProductId) {
  if (AProductId == 0) return -1;
  return IndexWhere(AItems, [&](const TPriceListItem& AItem) { return AItem.ProductId == AProductId; });
}

int IndexOfPriceListGroup(const TPriceListItems& AItems, const QString& AGroup) {
  const QString Group = AGroup.trimmed();
  // A blank group matches nothing, so a product without a group gets no group rule.
  if (Group.isEmpty()) return -1;
  return IndexWhere(AItems, [&](const TPriceListItem& AItem) { return IsGroupRule(AItem) && SameText(AItem.Group, Group); });
}

int CountPriceLists(const TPriceLists& ALists) { return static_cast<int>(ALists.size()); }

void AddPriceList(TPriceLists& ALists, const TPriceList& AList) { ALists.append(AList); }

int IndexOfPriceList(const TPriceLists& ALists, int32_t AId) {
  return IndexWhere(ALists, [&](const TPriceList& AList) { return AList.Id == AId; });
}

QString ValidatePriceListItem(const TPriceListItem& AItem) {
  if (IsGroupRule(AItem) && AItem.Group.trimmed().isEmpty()) return QStringLiteral("wybierz towar albo grupę towarów.");
  if (IsGroupRule(AItem) && AItem.HasPrice)
    return QStringLiteral("dla grupy towarów podaje się rabat %, a cenę - dla towaru.");
  // A fixed price runs from 0 to 99999999.99 and a discount from 0 to 100 inclusive, so a 100%
  // discount gives a zero price.
  if (AItem.HasPrice && (AItem.NetPrice.Sign() < 0 || AItem.NetPrice > MaxRulePrice))
    return QStringLiteral("cena nie może być ujemna ani zbyt duża.");
  if (!AItem.HasPrice && (AItem.Discount.Sign() < 0 || AItem.Discount > FullDiscount))
    return QStringLiteral("rabat musi być od 0 do 100%.");
  return QString();
}

QString ValidatePriceList(const TPriceList& AList) {
  const QString Name = NormalizeSpaces(AList.Name);
  if (Name.isEmpty()) return QStringLiteral("Podaj nazwę cennika (np. Hurt, Detal).");
  if (Name.size() > MaxPriceListNameLength)
    return Format(QStringLiteral("Nazwa cennika może mieć najwyżej %d znaków."), MaxPriceListNameLength);
  if (AList.Description.trimmed().size() > MaxPriceListDescriptionLength)
    return Format(QStringLiteral("Opis cennika może mieć najwyżej %d znaków."), MaxPriceListDescriptionLength);
  // Each item is compared only with the ones before it, so the later item of a repeated pair is
  // the one named.
  for (qsizetype i = 0; i < AList.Items.size(); ++i) {
    const TPriceListItem& Item = AList.Items[i];
    if (const QString Message = ValidatePriceListItem(Item); !Message.isEmpty())
      return Format(QStringLiteral("Pozycja %s: %s"), PriceListItemText(Item), Message);
    for (qsizetype j = 0; j < i; ++j) {
      const TPriceListItem& Earlier = AList.Items[j];
      // Group rules repeat on equal trimmed names ignoring case, and product rules on equal
      // ProductId; a group rule and a product rule never count as repeats.
      const bool Twice = IsGroupRule(Item) ? IsGroupRule(Earlier) && SameText(Item.Group.trimmed(), Earlier.Group.trimmed())
                                           : Item.ProductId == Earlier.ProductId;
      if (Twice) return Format(QStringLiteral("Pozycja %s jest w cenniku dwa razy."), PriceListItemText(Item));
    }
  }
  return QString();
}

// Example: a 12.5% discount has raw 125000, so (1000000 - 125000) / 100 = 8750, a factor of
// 0.8750; a 0% discount gives 1.0000. The 128-bit difference keeps the subtraction from
// overflowing.
Currency PriceListDiscountFactor(Currency ADiscount) {
  // In ten-thousandths: (1000000 - discount) / 100, exactly what the floating quotient rounds to, since
  // its only ties are whole halves.
  return Currency::FromRaw(
      Currency::RoundedQuotient(static_cast<TInt128>(FullDiscount.Raw()) - ADiscount.Raw(), 100, rndHalfEven));
}

TProductPrice CatalogPriceOf(const TProduct& AProduct) {
  TProductPrice Price;
  Price.NetPrice = AProduct.NetPrice;
  Price.GrossPrice = AProduct.GrossPrice;
  return Price;
}

void SetPriceListItemProduct(TPriceListItem& AItem, const TProduct& AProduct) {
  AItem.Code = AProduct.Code;
  AItem.Name = AProduct.Name;
  AItem.UnitName = AProduct.UnitName;
  AItem.CatalogPrice = AProduct.NetPrice;
  AItem.CatalogGrossPrice = AProduct.GrossPrice;
  AItem.FromGross = AProduct.FromGross;
  AItem.VatRate = AProduct.VatRate;
}

TProductPrice PriceListItemPrice(const TPriceListItem& AItem) {
  TProductPrice Price;
  Price.FromPriceList = true;
  if (AItem.HasPrice) {
    Price.NetPrice = AItem.NetPrice;
    Price.GrossPrice = NetToGross(Price.NetPrice, AItem.VatRate);
    return Price;
  }
  // A discount scales the catalogue price the product is priced from (gross when FromGross) and
  // derives the other side at the VAT rate; for example, net 200.00 at 12.5% gives 200.00 × 0.8750
  // = 175.00.
  const Currency Factor = PriceListDiscountFactor(AItem.Discount);
  if (AItem.FromGross) {
    Price.GrossPrice = MultiplyAmounts(AItem.CatalogGrossPrice, Factor, 2);
    Price.NetPrice = GrossToNet(Price.GrossPrice, AItem.VatRate);
  } else {
    Price.NetPrice = MultiplyAmounts(AItem.CatalogPrice, Factor, 2);
    Price.GrossPrice = NetToGross(Price.NetPrice, AItem.VatRate);
  }
  return Price;
}

TProductPrice ApplyPriceList(const TProduct& AProduct, const TPriceList& AList) {
  // A list that was never saved (Id 0) or is inactive leaves the catalogue price.
  if (AList.Id == 0 || !AList.Active) return CatalogPriceOf(AProduct);
  int Index = IndexOfPriceListProduct(AList.Items, AProduct.Id);
  // A product rule wins over a group rule; the group rule is found by the product's Group text.
  if (Index < 0) Index = IndexOfPriceListGroup(AList.Items, AProduct.Group);
  if (Index < 0) return CatalogPriceOf(AProduct);
  // The rule over this item's catalogue record (a group rule has none of its own).
  TPriceListItem Rule = AList.Items[Index];
  // The copy takes the product's catalogue prices, VAT rate and FromGross, so one group rule can
  // price any product of its group while the list itself stays unchanged.
  SetPriceListItemProduct(Rule, AProduct);
  TProductPrice Price = PriceListItemPrice(Rule);
  // The description names the list and the rule, with the group in parentheses when a group rule
  // applied.
  Price.Description = Format(QStringLiteral("cennik %s: %s%s"), AList.Name, PriceListRuleText(Rule),
                             IsGroupRule(Rule) ? QStringLiteral(" (grupa ") + Rule.Group + u')' : QString());
  return Price;
}
