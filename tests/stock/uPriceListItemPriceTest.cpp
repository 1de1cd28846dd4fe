// The price a rule gives the item of its own catalogue copies, and that it is the price a contractor of
// the list gets.
#include "uStockTestDatabase.h"

#include "stock/uPriceListRepository.h"

#include <iterator>

namespace {

// Parses the test literals into Currency, rounding half away from zero.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }

// One rule case. It gives the catalogue net and gross prices and whether the item is priced from
// gross. HasPrice chooses whether Value is a fixed net price or a discount percentage. ListNet and
// ListGross are the expected list prices.
struct TRuleCase {
  const char* Net;
  const char* Gross;
  bool FromGross;
  bool HasPrice;
  const char* Value;
  const char* ListNet;
  const char* ListGross;
};

// Net-priced items discount the net price, gross-priced ones the gross price; the factor is taken at four
// decimals first (12.3456 % off 1000.00 is 876.50, not 876.54).
const TRuleCase KRuleCases[] = {
    {"9.99", "12.29", false, false, "12.5", "8.74", "10.75"},
    {"19.99", "24.59", false, false, "10", "17.99", "22.13"},
    {"1000", "1230", false, false, "12.3456", "876.5", "1078.10"},
    {"1000", "1230", false, false, "12.345", "876.6", "1078.22"},
    {"1000", "1230", false, false, "12.5", "875", "1076.25"},
    {"1.62", "1.99", true, false, "12.5", "1.41", "1.74"},
    {"1.62", "1.99", true, false, "12.345", "1.41", "1.74"},
    {"813.01", "1000", true, false, "12.3456", "712.6", "876.5"},
    {"100", "123", false, false, "100", "0", "0"},
    {"100", "123", true, true, "80", "80", "98.4"},
};

// Builds an unsaved rule item for AProductId that carries the case's catalogue copies at 23% VAT,
// with no stored product behind it.
TPriceListItem RuleOf(const TRuleCase& ACase, int32_t AProductId) {
  TPriceListItem Item = NewPriceListProductItem(AProductId, ACase.HasPrice, C(ACase.Value));
  Item.CatalogPrice = C(ACase.Net);
  Item.CatalogGrossPrice = C(ACase.Gross);
  Item.FromGross = ACase.FromGross;
  Item.VatRate = QStringLiteral("23");
  return Item;
}

TEST(PriceListItemPrice, TheRuleOverTheItemsCatalogueCopiesWhateverTheList) {
  for (const TRuleCase& Case : KRuleCases) {
    const TPriceListItem Item = RuleOf(Case, 5);
    // For a discount on a gross-priced item, the gross is discounted first and the net follows
    // from it. For example, 1.99 at 12.5% off is 1.74125, which rounds to 1.74, and 1.74 / 1.23
    // gives 1.41, not the 1.42 that discounting 1.62 would give.
    const TProductPrice Price = PriceListItemPrice(Item);
    EXPECT_EQ(Price.NetPrice, C(Case.ListNet)) << Case.Net << " " << Case.Value;
    EXPECT_EQ(Price.GrossPrice, C(Case.ListGross)) << Case.Net << " " << Case.Value;
    EXPECT_TRUE(Price.FromPriceList);

    // ApplyPriceList gives the same for an active, stored list of the item, and catalogue prices otherwise.
    TProduct Product;
    Product.Id = 5;
    Product.NetPrice = Item.CatalogPrice;
    Product.GrossPrice = Item.CatalogGrossPrice;
    Product.FromGross = Item.FromGross;
    Product.VatRate = Item.VatRate;
    TPriceList List;
    // The list has no Id yet, so ApplyPriceList ignores it and returns the catalogue net. Only
    // once an Id is set does it apply the rule.
    List.InitNew(1);
    List.Name = QStringLiteral("Hurt");
    List.Items = {Item};
    EXPECT_EQ(ApplyPriceList(Product, List).NetPrice, C(Case.Net));
    List.Id = 3;
    EXPECT_EQ(ApplyPriceList(Product, List).NetPrice, C(Case.ListNet));
    EXPECT_EQ(ApplyPriceList(Product, List).GrossPrice, C(Case.ListGross));
    // An inactive list falls back to the catalogue price, even though it is stored and holds the
    // item.
    List.Active = false;
    EXPECT_EQ(ApplyPriceList(Product, List).NetPrice, C(Case.Net));
  }
}

TEST(PriceListItemPrice, ProductCopiesItsCatalogueDataIntoTheRule) {
  TProduct Product;
  Product.Code = QStringLiteral("SOK");
  Product.Name = QStringLiteral("Sok jabłkowy");
  Product.UnitName = QStringLiteral("l");
  Product.NetPrice = C("1.62");
  Product.GrossPrice = C("1.99");
  Product.FromGross = true;
  Product.VatRate = QStringLiteral("23");
  // The rule is a 12.5% discount (HasPrice false) on product 9.
  TPriceListItem Item = NewPriceListProductItem(9, false, C("12.5"));
  // Product has no Id set, yet the item keeps product 9. The call copies code, name, unit, both
  // prices, FromGross and VAT.
  SetPriceListItemProduct(Item, Product);
  EXPECT_EQ(PriceListItemText(Item).toStdString(), "SOK Sok jabłkowy");
  EXPECT_EQ(Item.UnitName.toStdString(), "l");
  EXPECT_EQ(Item.CatalogPrice, C("1.62"));
  EXPECT_EQ(Item.CatalogGrossPrice, C("1.99"));
  EXPECT_TRUE(Item.FromGross);
  EXPECT_EQ(Item.VatRate.toStdString(), "23");
  EXPECT_EQ(Item.ProductId, 9);
  // The same gross-priced case as the table's: 1.99 less 12.5% gives a gross of 1.74 and a net of
  // 1.41.
  EXPECT_EQ(PriceListItemPrice(Item).NetPrice, C("1.41"));
}

class PriceListItemPriceStored : public TStockDatabaseTest {};

TEST_F(PriceListItemPriceStored, StoredItemsCarryTheCatalogueDataAndPriceAsTheirContractorsDo) {
  TPriceListRepository Prices(FRepository.get());
  TPriceList List;
  List.InitNew(FAlfa);
  List.Name = QStringLiteral("Hurt");
  // Contractor 41 is the one whose prices are checked against each item below.
  List.ContractorIds = {41};
  QList<TProduct> Products;
  for (const TRuleCase& Case : KRuleCases) {
    TProduct P;
    InitProduct(P, FAlfa, pkGoods);
    P.Code = QStringLiteral("T%1").arg(Products.size() + 1);
    P.Name = QStringLiteral("Towar");
    P.VatRate = QStringLiteral("23");
    P.FromGross = Case.FromGross;
    P.NetPrice = C(Case.Net);
    P.GrossPrice = C(Case.Gross);
    FRepository->SaveProduct(P, QStringLiteral("Anna"));
    Products.append(P);
    // The items are built with no catalogue fields. Saving must fill them from the stored
    // products, as checked against Products below.
    List.Items.append(NewPriceListProductItem(P.Id, Case.HasPrice, C(Case.Value)));
  }
  // A group item rides along. After saving, it must carry no product catalogue data.
  List.Items.append(NewPriceListGroupItem(QStringLiteral("Owoce"), C("5")));
  Prices.SavePriceList(List, QStringLiteral("Anna"));

  ASSERT_EQ(List.Items.size(), static_cast<qsizetype>(std::size(KRuleCases)) + 1);
  for (qsizetype i = 0; i < Products.size(); ++i) {
    const TPriceListItem& Item = List.Items[i];
    EXPECT_EQ(Item.CatalogPrice, Products[i].NetPrice);
    EXPECT_EQ(Item.CatalogGrossPrice, Products[i].GrossPrice);
    EXPECT_EQ(Item.FromGross, Products[i].FromGross);
    EXPECT_EQ(Item.VatRate.toStdString(), "23");
    // Pricing through the repository for contractor 41 must agree with the stored item's own
    // price.
    const TProductPrice ForContractor = Prices.PriceFor(FAlfa, 41, Products[i]);
    EXPECT_EQ(PriceListItemPrice(Item).NetPrice, ForContractor.NetPrice) << i;
    EXPECT_EQ(PriceListItemPrice(Item).GrossPrice, ForContractor.GrossPrice) << i;
    EXPECT_EQ(ForContractor.NetPrice, C(KRuleCases[i].ListNet)) << i;
  }
  const TPriceListItem& Group = List.Items.last();
  EXPECT_FALSE(Group.FromGross);
  EXPECT_TRUE(Group.VatRate.isEmpty());
  EXPECT_TRUE(Group.CatalogGrossPrice.IsZero());
}

}  // namespace
