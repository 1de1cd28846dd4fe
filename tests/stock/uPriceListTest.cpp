/*
 * Tests the price-list rules of stock/uPriceList: the discount factor, how ApplyPriceList turns a
 * product's catalogue prices into list prices with a Polish description, which rule wins, when a
 * list is ignored, and how single items and whole lists are validated and searched. Products come
 * from Item and lists from List, so in these tests a product always has VAT rate 23 and a list is
 * named Hurt and has a nonzero Id.
 */
#include "stock/uPriceList.h"

#include <gtest/gtest.h>

namespace {

// Expected values go through the same half-away-from-zero parser, so every comparison is between
// Currency values, not texts.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }
std::string S(const QString& AText) { return AText.toStdString(); }

// Net and gross are set independently of each other, so a test can give prices that are not exact
// VAT conversions, such as net 10.005 against gross 12.31.
TProduct Item(int32_t AId, const char* ANet, const char* AGross, bool AFromGross = false, const char* AGroup = "") {
  TProduct P;
  P.Id = AId;
  P.Code = QStringLiteral("TOW-%1").arg(AId);
  P.Name = QStringLiteral("Towar");
  P.VatRate = QStringLiteral("23");
  P.NetPrice = C(ANet);
  P.GrossPrice = C(AGross);
  P.FromGross = AFromGross;
  P.Group = QString::fromUtf8(AGroup);
  return P;
}

// Id is set after InitNew because a list with Id 0 yields catalogue prices, as
// InactiveOrUnsavedListGivesCatalogPrices shows.
TPriceList List(const TPriceListItems& AItems) {
  TPriceList L;
  L.InitNew(1);
  L.Id = 7;
  L.Name = QStringLiteral("Hurt");
  L.Items = AItems;
  return L;
}

// The factor is 1 - discount/100 at four decimals with exact halves rounded to even: 12.345 gives
// 0.87655, whose even neighbour is 0.8766, while 12.355 gives 0.87645 and goes down to 0.8764;
// 12.3449 and 12.3451 lie just off the half, and 0.005 gives 0.99995, which becomes 1.
TEST(PriceList, DiscountFactorHalvesGoToTheEvenNeighbour) {
  const struct {
    const char* Discount;
    const char* Factor;
  } Cases[] = {{"12.345", "0.8766"}, {"12.355", "0.8764"}, {"12.3449", "0.8766"}, {"12.3451", "0.8765"},
               {"0", "1"},           {"100", "0"},         {"15", "0.85"},          {"0.005", "1"},
               {"0.015", "0.9998"},  {"99.995", "0"},      {"99.985", "0.0002"}};
  for (const auto& Case : Cases)
    EXPECT_EQ(PriceListDiscountFactor(C(Case.Discount)), C(Case.Factor)) << Case.Discount;
}

// From net: 100 x 0.85 = 85 and 85 x 1.23 = 104.55; from gross: 123 x 0.85 = 104.55, whose net is
// 85, so both routes agree on these figures.
TEST(PriceList, DiscountFromNetOrFromGross) {
  const TPriceList Rules = List({NewPriceListProductItem(1, false, C("15"))});
  const TProductPrice FromNet = ApplyPriceList(Item(1, "100", "123"), Rules);
  EXPECT_EQ(FromNet.NetPrice, C("85"));
  EXPECT_EQ(FromNet.GrossPrice, C("104.55"));
  EXPECT_TRUE(FromNet.FromPriceList);
  EXPECT_EQ(S(FromNet.Description), "cennik Hurt: rabat 15%");

  const TProductPrice FromGross = ApplyPriceList(Item(1, "100", "123", true), Rules);
  EXPECT_EQ(FromGross.GrossPrice, C("104.55"));
  EXPECT_EQ(FromGross.NetPrice, C("85"));

  // A discount of 0 only rounds the catalogue price; 100 gives nothing to pay.
  const TProductPrice Zero = ApplyPriceList(Item(1, "10.005", "12.31"), List({NewPriceListProductItem(1, false, C("0"))}));
  // The catalogue net 10.005 is rounded half away from zero to 10.01.
  EXPECT_EQ(Zero.NetPrice, C("10.01"));
  EXPECT_EQ(Zero.GrossPrice, C("12.31"));
  EXPECT_TRUE(Zero.FromPriceList);
  EXPECT_EQ(S(Zero.Description), "cennik Hurt: rabat 0%");
  const TProductPrice Full = ApplyPriceList(Item(1, "10", "12.30"), List({NewPriceListProductItem(1, false, C("100"))}));
  EXPECT_EQ(Full.NetPrice, Currency());
  EXPECT_EQ(Full.GrossPrice, Currency());
}

// The group rule is written with spaces and a capital and still matches napoje and NAPOJE, so
// group matching ignores case and surrounding spaces.
TEST(PriceList, ProductRuleWinsOverGroupRule) {
  const TPriceList Rules = List({NewPriceListGroupItem(QStringLiteral(" Napoje "), C("10")),
                                 NewPriceListProductItem(2, true, C("7.5"))});
  const TProductPrice Fixed = ApplyPriceList(Item(2, "9", "11.07", false, "napoje"), Rules);
  // A product item created with true carries a fixed net price: 7.5 x 1.23 = 9.225, which rounds
  // to 9.23, and the description shows the price with a decimal comma.
  EXPECT_EQ(Fixed.NetPrice, C("7.5"));
  EXPECT_EQ(Fixed.GrossPrice, C("9.23"));
  EXPECT_EQ(S(Fixed.Description), "cennik Hurt: cena 7,50 zł");

  const TProductPrice ByGroup = ApplyPriceList(Item(3, "9", "11.07", false, "NAPOJE"), Rules);
  // 9 x 0.9 = 8.1; the description gives the group name trimmed but in the rule's own capitals.
  EXPECT_EQ(ByGroup.NetPrice, C("8.1"));
  EXPECT_EQ(S(ByGroup.Description), "cennik Hurt: rabat 10% (grupa Napoje)");

  const TProductPrice NoGroup = ApplyPriceList(Item(4, "9", "11.07"), Rules);
  EXPECT_FALSE(NoGroup.FromPriceList);
  EXPECT_EQ(NoGroup.NetPrice, C("9"));
  EXPECT_TRUE(NoGroup.Description.isEmpty());
}

TEST(PriceList, InactiveOrUnsavedListGivesCatalogPrices) {
  TPriceList Rules = List({NewPriceListProductItem(1, true, C("1"))});
  // Either an inactive list or a list with Id 0 leaves the catalogue prices untouched and
  // FromPriceList false.
  Rules.Active = false;
  EXPECT_FALSE(ApplyPriceList(Item(1, "5", "6.15"), Rules).FromPriceList);
  Rules.Active = true;
  Rules.Id = 0;
  const TProductPrice Price = ApplyPriceList(Item(1, "5", "6.15"), Rules);
  EXPECT_FALSE(Price.FromPriceList);
  EXPECT_EQ(Price.GrossPrice, C("6.15"));
}

// Items created with true are priced and with false discounted; a price may reach 99999999.99 and
// a discount runs from 0 to 100 inclusive, one ten-thousandth past either end being refused. An
// empty message means the item is valid.
TEST(PriceList, ItemRules) {
  const struct {
    TPriceListItem Item;
    const char* Message;
  } Cases[] = {
      {NewPriceListGroupItem(QStringLiteral("  "), C("5")), "wybierz towar albo grupę towarów."},
      {[] { TPriceListItem I = NewPriceListGroupItem(QStringLiteral("A"), C("5")); I.HasPrice = true; return I; }(),
       "dla grupy towarów podaje się rabat %, a cenę - dla towaru."},
      {NewPriceListProductItem(1, true, C("99999999.99")), ""},
      {NewPriceListProductItem(1, true, C("99999999.9901")), "cena nie może być ujemna ani zbyt duża."},
      {NewPriceListProductItem(1, true, C("-0.01")), "cena nie może być ujemna ani zbyt duża."},
      {NewPriceListProductItem(1, false, C("100")), ""},
      {NewPriceListProductItem(1, false, C("100.0001")), "rabat musi być od 0 do 100%."},
      {NewPriceListProductItem(1, false, C("-0.0001")), "rabat musi być od 0 do 100%."},
      {NewPriceListGroupItem(QStringLiteral("A"), C("0")), ""},
  };
  for (const auto& Case : Cases) EXPECT_EQ(S(ValidatePriceListItem(Case.Item)), Case.Message);
}

TEST(PriceList, ListRules) {
  TPriceList L = List({});
  // 2 + 50 + 3 + 49 = 104 characters still pass the 100-character limit, so the name is trimmed
  // and its inner run of spaces counted as one: 50 + 1 + 49 = 100; one more b makes 101.
  L.Name = QStringLiteral("  ") + QString(50, u'a') + QStringLiteral("   ") + QString(49, u'b');
  EXPECT_EQ(S(ValidatePriceList(L)), "");
  L.Name += u'b';
  EXPECT_EQ(S(ValidatePriceList(L)), "Nazwa cennika może mieć najwyżej 100 znaków.");
  L.Name = QStringLiteral(" \t ");
  EXPECT_EQ(S(ValidatePriceList(L)), "Podaj nazwę cennika (np. Hurt, Detal).");
  L.Name = QStringLiteral("Detal");
  // The two trailing spaces are not counted, so 500 characters pass and 501 fail.
  L.Description = QString(500, u'x') + QStringLiteral("  ");
  EXPECT_EQ(S(ValidatePriceList(L)), "");
  L.Description += u'x';
  EXPECT_EQ(S(ValidatePriceList(L)), "Opis cennika może mieć najwyżej 500 znaków.");
  L.Description.clear();

  TPriceListItem Product = NewPriceListProductItem(5, false, C("3"));
  Product.Code = QStringLiteral("TOW-5");
  Product.Name = QStringLiteral("Sok");
  // An item error is reported with the prefix Pozycja and the item's text, such as grupa: Soki.
  L.Items = {Product, NewPriceListGroupItem(QStringLiteral("Soki"), C("150"))};
  EXPECT_EQ(S(ValidatePriceList(L)), "Pozycja grupa: Soki: rabat musi być od 0 do 100%.");
  // Soki and SOKI count as the same group; the message names the later of the two.
  L.Items = {Product, NewPriceListGroupItem(QStringLiteral("Soki"), C("1")), NewPriceListGroupItem(QStringLiteral("SOKI"), C("2"))};
  EXPECT_EQ(S(ValidatePriceList(L)), "Pozycja grupa: SOKI jest w cenniku dwa razy.");
  // A duplicated product is named by its code and name.
  L.Items = {Product, NewPriceListProductItem(6, true, C("1")), Product};
  EXPECT_EQ(S(ValidatePriceList(L)), "Pozycja TOW-5 Sok jest w cenniku dwa razy.");
}

TEST(PriceList, Searches) {
  TPriceListItems Items = {NewPriceListProductItem(3, true, C("1")), NewPriceListGroupItem(QStringLiteral("Łyżki"), C("1"))};
  Items[0].Id = 11;
  Items[1].Id = 12;
  EXPECT_EQ(IndexOfPriceListProduct(Items, 3), 0);
  EXPECT_EQ(IndexOfPriceListProduct(Items, 0), -1);
  // Group lookup ignores case and surrounding spaces, also for Polish letters such as Ł, and an
  // empty name finds nothing.
  EXPECT_EQ(IndexOfPriceListGroup(Items, QStringLiteral(" łyżki ")), 1);
  EXPECT_EQ(IndexOfPriceListGroup(Items, QString()), -1);
  // IndexOfPriceListItem searches by the item's own Id (11, 12), not by product id.
  EXPECT_EQ(IndexOfPriceListItem(Items, 12), 1);
  EXPECT_EQ(IndexOfPriceListItem(Items, 13), -1);
  EXPECT_EQ(S(PriceListItemText(Items[1])), "grupa: Łyżki");
}

} // namespace
