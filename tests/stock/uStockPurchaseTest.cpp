/*
 * Checks how purchase-invoice lines are matched to catalogue items and which lines a stock receipt
 * covers. Small builders make products, invoice lines (each at net price 2.5) and received stock
 * lines. The lookup tests compare the linear FindStockPurchaseLineProduct with the prebuilt
 * TStockPurchaseProductIndex. Later tests run MatchStockPurchaseProducts or
 * SelectReceivedStockPurchaseLines and read the result back as a string of selection flags. The
 * remaining tests cover unit conversion by the received line's unit, range-checked line arrays,
 * the invoice-list helpers and a source used through IStockPurchaseSource.
 */
#include "stock/uStockPurchase.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

namespace {

// Every quantity and price in the cases is written as decimal text and parsed with
// half-away-from-zero rounding.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }

TProduct Product(int32_t AId, const char* ACode, const char* AName, const char* AGtin = "", TProductKind AKind = pkGoods,
                 bool AActive = true) {
  TProduct P;
  P.Id = AId;
  P.Kind = AKind;
  P.Code = QString::fromUtf8(ACode);
  P.Name = QString::fromUtf8(AName);
  P.Gtin = QString::fromLatin1(AGtin);
  P.Active = AActive;
  return P;
}

// ProductId 0 means no product is assigned. The quantity defaults to one unit of "szt.".
TStockPurchaseLine Line(const char* ACode, const char* AName, int32_t AProductId = 0, const char* AQuantity = "1",
                        const char* AUnit = "szt.") {
  TStockPurchaseLine L;
  L.Code = QString::fromUtf8(ACode);
  L.Name = QString::fromUtf8(AName);
  L.ProductId = AProductId;
  L.Quantity = C(AQuantity);
  L.NetPrice = C("2.5");
  L.UnitName = QString::fromUtf8(AUnit);
  return L;
}

// An empty unit with factor 1 stands for the base unit. A named unit with a factor lets a box
// count be converted: two "karton" at factor 12 give 24 in the base-quantity test.
TStockLine Received(int32_t AProductId, const char* AQuantity, const char* AUnit = "", const char* AFactor = "1") {
  TStockLine L;
  L.ProductId = AProductId;
  L.Quantity = C(AQuantity);
  L.LineUnit = QString::fromUtf8(AUnit);
  L.Factor = C(AFactor);
  return L;
}

// "1" or "0" per line of the invoice.
std::string Chosen(const TStockPurchase& APurchase) {
  std::string Text;
  for (const TStockPurchaseLine& L : APurchase.Lines) Text += L.Selected ? '1' : '0';
  return Text;
}

// Each case is checked both through the scan and through the index, and expects a position in
// Products or -1. The service, the set and the inactive item are never returned, even when code
// and name both fit, and an empty code with an empty name finds nothing.
TEST(StockPurchase, FindsProductByCodeGtinOrName) {
  const TProducts Products = {
      Product(1, "AB 12", "Spacja w kodzie"),
      Product(2, "ab12", "Sok jabłkowy"),
      Product(3, "X1", "Woda", "5901234123457"),
      Product(4, "USL", "Usługa", "", pkService),
      Product(5, "ZES", "Zestaw", "", pkSet),
      Product(6, "OLD", "Stary", "", pkGoods, false),
      Product(7, "Y", "Woda gazowana"),
  };
  const struct {
    TStockPurchaseLine Line;
    int Index;
  } Cases[] = {
      {Line(" AB 12 ", ""), 1},               // blanks dropped; the code with a blank is never matched
      {Line("Ab12", ""), 1},                  // letter case ignored
      {Line("5901234123457", "Woda gazowana"), 2}, // the GTIN wins over another item's name
      {Line("nieznany", "  WODA   gazowana "), 6}, // code matches nothing: the name
      {Line("", "sok JABŁKOWY"), 1},
      {Line("USL", "Usługa"), -1},
      {Line("ZES", ""), -1},
      {Line("OLD", "Stary"), -1},
      {Line("", ""), -1},
  };
  // The index is built once over the same catalogue and must return the same position as the scan
  // for every case.
  const TStockPurchaseProductIndex Index(Products);
  for (const auto& Case : Cases) {
    EXPECT_EQ(FindStockPurchaseLineProduct(Case.Line, Products), Case.Index) << Case.Line.Code.toStdString();
    EXPECT_EQ(Index.Find(Case.Line), Case.Index) << Case.Line.Code.toStdString();
  }
}

// The index gives what the scan gives: first items in catalogue order, a code before another item's
// GTIN only when it comes first, Polish letters told apart from their base letters but not by case.
TEST(StockPurchase, IndexFindsWhatTheScanFinds) {
  // The catalogue holds deliberate traps: an inactive item sharing a GTIN, two goods named Kawa
  // differing only in case, a code equal to another item's GTIN, Polish and unaccented spellings,
  // id 2 used twice, and an item with neither code nor name.
  TProducts Products = {
      Product(1, "OLD", "Kawa", "5901234123457", pkGoods, false),
      Product(2, "K1", "Kawa"),
      Product(3, "K2", "kawa"),
      Product(4, "5901234123457", "Łyżka"),
      Product(5, "L", "Lyzka", "5901234123457"),
      Product(6, "ŻÓŁW", "Żółw"),
      Product(7, "zolw", "Zolw"),
      Product(2, "DUP", "Duplikat id"),
      Product(8, "", ""),
  };
  // Swapping positions 3 and 4 changes which comes first: the item whose code is 5901234123457 or
  // the item carrying it as GTIN. This way both precedence orders are compared.
  TProducts Reordered = Products;
  std::swap(Reordered[3], Reordered[4]); // the GTIN holder first
  const char* const Lines[][2] = {{"", "kawa"},   {"", "KAWA"},     {"5901234123457", ""}, {"", "łyżka"}, {"", "lyzka"},
                                  {"żółw", ""},  {"ZÓŁW", "Zolw"}, {"ZOLW", ""},          {"k 1", ""},   {"", "Duplikat  id"},
                                  {"", "Żółw "}, {"", ""},         {"?", "?"}};
  // The collator compares by the user's locale: the C locale and Polish (ICU) alike.
  const QLocale Before;
  // Name comparison follows the default locale, so every line is checked under both the C locale
  // and Polish. The earlier default is restored afterwards so later tests see it unchanged.
  for (const QLocale& Locale : {QLocale::c(), QLocale(QLocale::Polish, QLocale::Poland)}) {
    QLocale::setDefault(Locale);
    for (const TProducts& Catalogue : {Products, Reordered}) {
      const TStockPurchaseProductIndex Index(Catalogue);
      for (const auto& L : Lines) {
        const TStockPurchaseLine Each = Line(L[0], L[1]);
        EXPECT_EQ(Index.Find(Each), FindStockPurchaseLineProduct(Each, Catalogue))
            << L[0] << "/" << L[1] << " " << Locale.name().toStdString();
      }
      // IndexOfId must agree with IndexOfProduct even though id 2 occurs at two positions.
      EXPECT_EQ(Index.IndexOfId(2), IndexOfProduct(Catalogue, 2));
      EXPECT_EQ(Index.IndexOfId(99), -1);
    }
  }
  QLocale::setDefault(Before);
  const TStockPurchaseProductIndex Index(Products);
  EXPECT_EQ(Index.Find(Line("", "kawa")), 1) << "two goods of one name: the first in catalogue order";
  EXPECT_EQ(Index.Find(Line("5901234123457", "")), 3) << "a code of an earlier item before a later GTIN";
  // In the reordered catalogue, position 3 holds the GTIN carrier, so the result is again 3 but is
  // now a different item.
  EXPECT_EQ(FindStockPurchaseLineProduct(Line("5901234123457", ""), Reordered), 3);

  // An item appended after the build is found as the scan finds it.
  TStockPurchaseProductIndex Grown(Products);
  // The item is appended first, then Add is given the grown catalogue and the new position 9. Both
  // the name lookup and the id lookup then see it.
  Products.append(Product(9, "NOWY", "Nowy towar"));
  Grown.Add(Products, static_cast<int>(Products.size()) - 1);
  EXPECT_EQ(Grown.Find(Line("nowy", "")), 9);
  EXPECT_EQ(Grown.IndexOfId(9), 9);
}

TEST(StockPurchase, MatchConfirmsProposalsAndMatchesTheRest) {
  const TProducts Products = {Product(1, "A", "Alfa"), Product(2, "B", "Beta"), Product(3, "C", "Gamma", "", pkGoods, false)};
  TStockPurchase Invoice;
  Invoice.Lines = {Line("B", "", 1), Line("B", "", 3), Line("A", ""), Line("?", "?"), Line("A", "", 2)};
  Invoice.Lines[4].ProductName = QStringLiteral("potwierdzony");
  Invoice.Lines[4].Selected = false;
  TStockPurchase ThroughIndex = Invoice;
  MatchStockPurchaseProducts(Invoice, Products);
  MatchStockPurchaseProducts(ThroughIndex, Products, TStockPurchaseProductIndex(Products));
  const TStockPurchaseLines& Indexed = ThroughIndex.Lines;

  QStringList Result;
  for (const TStockPurchaseLine& L : Invoice.Lines) Result << QStringLiteral("%1:%2").arg(L.ProductId).arg(L.ProductName);
  EXPECT_EQ(Result.join(u',').toStdString(), "1:A Alfa,2:B Beta,1:A Alfa,0:,2:potwierdzony");
  EXPECT_EQ(Chosen(Invoice), "11100");
  EXPECT_EQ(Indexed.size(), Invoice.Lines.size());
  for (int i = 0; i < Invoice.Lines.size(); ++i) {
    EXPECT_EQ(Indexed[i].ProductId, Invoice.Lines[i].ProductId) << i;
    EXPECT_EQ(Indexed[i].ProductName, Invoice.Lines[i].ProductName) << i;
    EXPECT_EQ(Indexed[i].Selected, Invoice.Lines[i].Selected) << i;
  }
  EXPECT_EQ(CountMatchedStockPurchaseLines(Invoice.Lines), 4);
  EXPECT_EQ(CountSelectedStockPurchaseLines(Invoice.Lines), 3);

  Invoice.Lines[2].Quantity = Currency();
  Invoice.Lines[0].UnitName = QStringLiteral(" karton ");
  const TStockSourceItems Selected = StockPurchaseSelectedItems(Invoice);
  ASSERT_EQ(Selected.size(), 2);
  EXPECT_EQ(Selected[0].ProductId, 1);
  EXPECT_EQ(Selected[0].UnitName.toStdString(), "karton");
  EXPECT_EQ(Selected[0].Price, C("2.5"));
  EXPECT_EQ(StockPurchaseMatchedItems(Invoice).size(), 3);

  // Assigning an empty product clears the id and the name and deselects the line.
  AssignStockPurchaseLineProduct(Invoice.Lines[0], TProduct());
  EXPECT_EQ(Invoice.Lines[0].ProductId, 0);
  EXPECT_TRUE(Invoice.Lines[0].ProductName.isEmpty());
  EXPECT_FALSE(Invoice.Lines[0].Selected);
}

TEST(StockPurchase, SelectsTheLinesTheReceiptCovers) {
  const struct {
    QList<const char*> Quantities; // of product 1
    const char* Received;          // of product 1
    const char* Chosen;
  } Cases[] = {
      {{"5", "3", "2"}, "5", "011"}, // the larger exact subset wins
      {{"4", "4"}, "4", "10"},       // among equal sizes the smallest mask
      {{"5", "5"}, "7", "10"},       // no exact subset: greedy
      {{"3", "-2", "4"}, "1", "110"},
      {{"2", "-2", "6"}, "0", "110"}, // target 0: only lines adding up to exactly 0
      {{"2", "6"}, "0", "00"},
      {{"1", "0", "1"}, "2", "101"},  // a zero line is no candidate
  };
  for (const auto& Case : Cases) {
    TStockPurchase Invoice;
    for (const char* Quantity : Case.Quantities) Invoice.Lines << Line("A", "", 1, Quantity);
    Invoice.Lines[0].Selected = true;
    SelectReceivedStockPurchaseLines(Invoice, {Received(1, Case.Received), Received(2, "1")});
    EXPECT_EQ(Chosen(Invoice), Case.Chosen) << Case.Received;
  }

  // Seventeen lines: no exact search, the greedy pass alone (the sixteen lines of 1 would be exact).
  TStockPurchase Many;
  // 17 lines exceed the exact search, so only the greedy pass runs. 10 plus six lines of 1 reach
  // 16, giving seven chosen lines. Then 17 plus nine ones reach 26.
  Many.Lines << Line("A", "", 1, "10");
  for (int i = 0; i < 16; ++i) Many.Lines << Line("A", "", 1, "1");
  SelectReceivedStockPurchaseLines(Many, {Received(1, "16")});
  EXPECT_EQ(Chosen(Many), "11111110000000000");
  Many.Lines[0].Quantity = C("17");
  SelectReceivedStockPurchaseLines(Many, {Received(1, "26")});
  EXPECT_EQ(Chosen(Many), "11111111110000000");
  Many.Lines.removeLast(); // sixteen: the exact search takes the most lines
  SelectReceivedStockPurchaseLines(Many, {Received(1, "15")});
  EXPECT_EQ(Chosen(Many), "0111111111111111");

  // Products handled apart; lines without a product stay unchosen.
  TStockPurchase Mixed;
  Mixed.Lines = {Line("A", "", 1, "2"), Line("B", "", 2, "3"), Line("?", "", 0, "3"), Line("A", "", 1, "1")};
  Mixed.Lines[2].Selected = true;
  SelectReceivedStockPurchaseLines(Mixed, {Received(2, "3"), Received(1, "1")});
  EXPECT_EQ(Chosen(Mixed), "0101");
}

TEST(StockPurchase, BaseQuantityByTheReceivedLineUnit) {
  TStockPurchase Invoice;
  // The first line's unit is written with blanks and capitals, yet it converts by the received
  // "karton" line. The expected 24 shows the comparison ignores both.
  Invoice.Lines = {Line("A", "", 1, "2", " KARTON "), Line("A", "", 1, "5", "szt."), Line("A", "", 1, "1", "paleta")};
  const TStockLines Pz = {Received(2, "12", "karton", "6"), Received(1, "24", "karton", "12"), Received(1, "5")};
  EXPECT_EQ(StockPurchaseLineBaseQuantity(Invoice, 0, Pz), C("24"));
  EXPECT_EQ(StockPurchaseLineBaseQuantity(Invoice, 1, Pz), C("5"));
  EXPECT_EQ(StockPurchaseLineBaseQuantity(Invoice, 2, Pz), C("1"));
  SelectReceivedStockPurchaseLines(Invoice, Pz);
  EXPECT_EQ(Chosen(Invoice), "110");
  // Without a received line in boxes the box quantity is compared unconverted.
  SelectReceivedStockPurchaseLines(Invoice, {Received(1, "8")});
  // Without a box line, 2 + 5 + 1 = 8 takes all three lines, while 7 is exactly 2 + 5.
  EXPECT_EQ(Chosen(Invoice), "111");
  SelectReceivedStockPurchaseLines(Invoice, {Received(1, "7")});
  EXPECT_EQ(Chosen(Invoice), "110");
}

TEST(StockPurchase, ArraysAndRecords) {
  TStockPurchaseLines Lines = {Line("A", ""), Line("B", "")};
  SetStockPurchaseLine(Lines, 1, Line("C", ""));
  EXPECT_EQ(Lines[1].Code.toStdString(), "C");
  // Indexes on both sides of the range raise ERangeError, whose message names the bad index and
  // the valid range 0..1.
  for (int Index : {-1, 2}) {
    try {
      SetStockPurchaseLine(Lines, Index, Line("D", ""));
      ADD_FAILURE() << Index;
    } catch (const ERangeError& E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Indeks %1 poza zakresem tablicy (0..1).").arg(Index));
      EXPECT_EQ(E.ClassName().toStdString(), "ERangeError");
    }
  }

  TStockPurchases Invoices;
  TStockPurchase Invoice;
  Invoice.Id = 40;
  Invoice.Supplier = QStringLiteral("  Hurtownia  ");
  Invoice.SupplierId = 9;
  Invoice.SupplierTaxId = QStringLiteral("1234563218");
  // The supplier name comes back trimmed, and an invoice given no deliveries reports none.
  AddStockPurchase(Invoices, Invoice);
  EXPECT_EQ(CountStockPurchases(Invoices), 1);
  EXPECT_EQ(IndexOfStockPurchase(Invoices, 40), 0);
  EXPECT_EQ(IndexOfStockPurchase(Invoices, 41), -1);
  EXPECT_FALSE(StockPurchaseHasDeliveries(Invoice));
  const TStockParty Supplier = StockPurchaseSupplier(Invoice);
  EXPECT_EQ(Supplier.Id, 9);
  EXPECT_EQ(Supplier.Name.toStdString(), "Hurtownia");
}

// A host's source as the receiving windows use it: a failure is an exception with the host's message.
class TFakePurchaseSource : public IStockPurchaseSource {
public:
  // Only a valid start date later than the end throws. An invalid start date never throws and
  // yields one invoice with one line of product 1.
  TStockPurchases GetPurchases(const QDate& AFrom, const QDate& ATo) override {
    if (AFrom.isValid() && AFrom > ATo) throw Exception(QStringLiteral("Błąd programu księgowego."));
    TStockPurchase Invoice;
    Invoice.Id = 1;
    Invoice.Lines = {Line("A", "", 1, "2")};
    return {Invoice};
  }
};

// The source is reached through the shared-pointer type. Its failure arrives at the caller as an
// Exception.
TEST(StockPurchase, SourceThroughTheInterface) {
  const TStockPurchaseSourcePtr Source = std::make_shared<TFakePurchaseSource>();
  TStockPurchases Invoices = Source->GetPurchases(QDate(), QDate(2025, 5, 1));
  ASSERT_EQ(Invoices.size(), 1);
  SelectReceivedStockPurchaseLines(Invoices[0], {Received(1, "2")});
  EXPECT_EQ(Chosen(Invoices[0]), "1");
  EXPECT_THROW(Source->GetPurchases(QDate(2025, 5, 2), QDate(2025, 5, 1)), Exception);
}

} // namespace
