/*
 * Checks the product catalogue helpers with GoogleTest: kind and VAT tables, GTIN and GTU checks,
 * alternative units, set and recipe components, normalising, searching, validation and access
 * rights. Small builders make a baseline goods item that passes validation, and each test changes
 * one thing on a copy. The validation tests also pin the order in which rules fire, so the first
 * broken rule is the one reported. One GTIN test runs a Python process with the stdnum package and
 * compares verdicts.
 */
#include "stock/uProduct.h"
#include "stock/uProductAccess.h"
#include "stock/uProductValidation.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>

#include <functional>

namespace {

// Parses a decimal literal into Currency, rounding half away from zero, so expected amounts read
// like the values they stand for.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }
// Decodes UTF-8 literals so Polish letters in codes, names and messages compare exactly.
QString U(const char* AUtf8) { return QString::fromUtf8(AUtf8); }
// Builds a string of ACount copies of one character, used to land just past or exactly on a length
// limit, for example 51 against a 50-character limit.
QString Chars(int ACount, char AChar = 'x') { return QString(ACount, QLatin1Char(AChar)); }

// Baseline goods item for company 7 with only code and name filled in; RulesRunInOrder asserts it
// validates cleanly, so each fault below starts from a valid item.
TProduct Goods(const char* ACode = "K-1", const char* AName = "Kawa") {
  TProduct P;
  InitProduct(P, 7, pkGoods);
  P.Code = U(ACode);
  P.Name = U(AName);
  return P;
}

// Builds a component with only kind, quantity and stock set; prices and VAT rate keep their
// defaults unless a test sets them.
TProductComponent Component(TProductKind AKind, const char* AQuantity, const char* AStock) {
  TProductComponent Result;
  Result.Kind = AKind;
  Result.Quantity = C(AQuantity);
  Result.Stock = C(AStock);
  return Result;
}

TEST(ProductKinds, ValuesCaptionsAndComponents) {
  EXPECT_EQ(ProductKindValue(pkSet), 3);
  EXPECT_EQ(ProductKindValue(pkGoods), 1);
  // Any integer outside the known kind values falls back to goods rather than failing.
  for (int v : {0, 4, -1, 100}) EXPECT_EQ(ProductKindOf(v), pkGoods) << v;
  EXPECT_EQ(ProductKindOf(2), pkService);
  EXPECT_EQ(ProductKindOf(3), pkSet);
  EXPECT_EQ(QStringList({ProductKindText(pkGoods), ProductKindText(pkService), ProductKindText(pkSet)}),
            QStringList({U("Towar"), U("Usługa"), U("Zestaw")}));
  EXPECT_EQ(QStringList({DefaultUnitName(pkGoods), DefaultUnitName(pkService), DefaultUnitName(pkSet)}),
            QStringList({U("szt."), U("usł."), U("kpl.")}));
  EXPECT_EQ(QStringList({ProductCodePrefix(pkGoods), ProductCodePrefix(pkService), ProductCodePrefix(pkSet)}),
            QStringList({U("TOW"), U("USL"), U("ZES")}));
  // Goods recipes may hold only goods, sets may hold goods and services, and services hold no
  // components.
  EXPECT_EQ(AllowedComponentKinds(pkGoods), TProductKinds({pkGoods}));
  EXPECT_EQ(AllowedComponentKinds(pkSet), TProductKinds({pkGoods, pkService}));
  EXPECT_TRUE(AllowedComponentKinds(pkService).IsEmpty());
}

TEST(ProductVat, CodesTextsAndPercents) {
  // The list also carries 22, 7, 4 and 3, which are not among the rates offered in the validation
  // message.
  EXPECT_EQ(VatRateCodes(), QStringList({"23", "8", "5", "0 KR", "0 WDT", "0 EX", "zw", "oo", "np I", "np II", "22",
                                         "7", "4", "3"}));
  // Normalising trims, collapses inner blanks and restores the listed spelling; an unknown rate
  // such as 24 is only trimmed.
  EXPECT_EQ(NormalizeVatRate(U(" Np  ii ")), U("np II"));
  EXPECT_EQ(NormalizeVatRate(U("ZW")), U("zw"));
  EXPECT_EQ(NormalizeVatRate(U(" 24 ")), U("24"));
  // IsValidVatRate does not normalise, so wrong case or a leading blank fails.
  EXPECT_FALSE(IsValidVatRate(U("ZW")));
  EXPECT_FALSE(IsValidVatRate(U(" 23")));
  EXPECT_TRUE(IsValidVatRate(U("np II")));
  // Zero-rated and exempt codes give 0 percent.
  EXPECT_EQ(VatRatePercent(U("0 WDT")), 0);
  EXPECT_EQ(VatRatePercent(U("23")), 23);
  EXPECT_EQ(VatRatePercent(U("zw")), 0);
  // Only numeric rates get a percent sign; letter codes and zero rates with a suffix are shown as
  // they are.
  EXPECT_EQ(VatRateText(U("8")), U("8%"));
  EXPECT_EQ(VatRateText(U("oo")), U("oo"));
  EXPECT_EQ(VatRateText(U("0 KR")), U("0 KR"));
  EXPECT_EQ(GtuCodes().size(), 13);
  EXPECT_EQ(GtuCodes().first(), U("GTU_01"));
  EXPECT_EQ(GtuCodes().last(), U("GTU_13"));
  // An empty GTU is allowed; otherwise the match is case sensitive and needs the two-digit form.
  EXPECT_TRUE(IsValidGtu(QString()));
  EXPECT_TRUE(IsValidGtu(U("GTU_07")));
  EXPECT_FALSE(IsValidGtu(U("gtu_07")));
  EXPECT_FALSE(IsValidGtu(U("GTU_14")));
  EXPECT_FALSE(IsValidGtu(U("GTU_7")));
}

TEST(ProductGtin, FixedCases) {
  // An empty GTIN passes; the accepted numbers have 8, 12, 13 and 14 digits.
  EXPECT_TRUE(IsValidGtin(QString()));
  for (const char* Valid : {"96385074", "036000291452", "4006381333931", "10012345678902"})
    EXPECT_TRUE(IsValidGtin(U(Valid))) << Valid;
  // Rejected: a wrong check digit, 11 and 15 digits, a letter, a blank at either end, and a
  // full-width digit that is not ASCII.
  for (const char* Invalid : {"96385075", "40063813339", "400638133393A", " 4006381333931", "4006381333931 ",
                              "400638133393１", "123456789012345"})
    EXPECT_FALSE(IsValidGtin(U(Invalid))) << Invalid;
}

// Random digit strings of every length from 7 to 15 (with a correct check digit half of the time) and
// strings with a letter, judged by python-stdnum's EAN module.
TEST(ProductGtin, AgreesWithStdnum) {
  // A fixed seed makes every run use the same 3000 numbers.
  QRandomGenerator Random(77);
  QStringList Numbers;
  for (int i = 0; i < 3000; ++i) {
    // bounded(9) gives 0 to 8, so lengths run from 7 to 15.
    const int Length = 7 + static_cast<int>(Random.bounded(9));
    QString Number;
    for (int d = 0; d < Length; ++d) Number += QChar(u'0' + Random.bounded(10));
    if (i % 2 == 0) {
      int Sum = 0;
      // Weights alternate 3 and 1 from the digit left of the check digit. For 96385074:
      // 7·3+0·1+5·3+8·1+3·3+6·1+9·3 = 86, and (10 − 6) % 10 = 4, the last digit.
      for (int d = Length - 2, w = 3; d >= 0; --d, w = 4 - w) Sum += (Number[d].unicode() - u'0') * w;
      Number[Length - 1] = QChar(u'0' + (10 - Sum % 10) % 10);
    }
    // Every 37th number gets a letter at a random place, after the check digit is set, so it may
    // also overwrite that digit.
    if (i % 37 == 0) Number[static_cast<int>(Random.bounded(Length))] = u'A';
    Numbers << Number;
  }
  // Needs /usr/bin/python3 with stdnum installed; if the import fails the output is empty and the
  // size check below fails with Python's stderr attached.
  QProcess Python;
  Python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QStringLiteral("import sys\nfrom stdnum import ean\n"
                                                     "for n in sys.stdin.read().split():\n"
                                                     "    print(1 if ean.is_valid(n) else 0)\n")});
  ASSERT_TRUE(Python.waitForStarted());
  // Latin-1 is enough because the strings hold only ASCII digits and the letter A.
  Python.write(Numbers.join(u'\n').toLatin1());
  Python.closeWriteChannel();
  ASSERT_TRUE(Python.waitForFinished(60000));
  // One 1 or 0 per line, in input order, so verdict i belongs to number i.
  const QStringList Verdicts = QString::fromLatin1(Python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(Verdicts.size(), Numbers.size()) << Python.readAllStandardError().toStdString();
  int ValidCount = 0;
  for (qsizetype i = 0; i < Numbers.size(); ++i) {
    EXPECT_EQ(IsValidGtin(Numbers[i]), Verdicts[i] == u"1") << Numbers[i].toStdString();
    ValidCount += Verdicts[i] == u"1";
  }
  // Makes sure a fair share of the numbers are accepted, so agreement is not only on rejections.
  EXPECT_GT(ValidCount, 500);
}

TEST(ProductUnits, FactorsNamesAndConversions) {
  TProduct P = Goods();
  P.Units = {TProductUnit{.Id = 1, .Name = U("Karton"), .Factor = C("12")},
             TProductUnit{.Id = 2, .Name = U(" paleta "), .Factor = C("480")}};
  // The base unit name matches case-insensitively and a blank name means the base unit, both with
  // factor 1; an unknown name gives 0.
  EXPECT_EQ(ProductUnitFactor(P, U("SZT.")), C("1"));
  EXPECT_EQ(ProductUnitFactor(P, U("  ")), C("1"));
  // Stored and asked names are compared trimmed and case-insensitively, so " paleta " matches
  // "Paleta".
  EXPECT_EQ(ProductUnitFactor(P, U("KARTON ")), C("12"));
  EXPECT_EQ(ProductUnitFactor(P, U("Paleta")), C("480"));
  EXPECT_EQ(ProductUnitFactor(P, U("worek")), C("0"));
  EXPECT_EQ(ProductUnitName(P, U("karton")), U("Karton"));
  // An unknown name falls back to the base unit name.
  EXPECT_EQ(ProductUnitName(P, U("worek")), U("szt."));
  // Base unit first, then each stored name exactly as stored, blanks included.
  EXPECT_EQ(ProductUnitNames(P), QStringList({U("szt."), U("Karton"), U(" paleta ")}));
  EXPECT_EQ(IndexOfUnitName(P.Units, U("PALETA")), 1);
  // Whole names only: a longer word that starts with a unit name does not match.
  EXPECT_EQ(IndexOfUnitName(P.Units, U("kartony")), -1);
  EXPECT_EQ(IndexOfProductUnit(P.Units, 2), 1);
  EXPECT_EQ(IndexOfProductUnit(P.Units, 3), -1);
  EXPECT_EQ(CountProductUnits(P.Units), 2);
}

TEST(ProductComponents, ValuesAndAssembly) {
  TProductComponents List = {Component(pkGoods, "0.1", "0.7"), Component(pkGoods, "2", "15"),
                             Component(pkService, "1", "0")};
  List[0].NetPrice = C("3.335");
  List[0].PurchasePrice = C("2.5555");
  List[2].NetPrice = C("10");
  List[2].PurchasePrice = C("5");
  List[1].VatRate = U("8");
  EXPECT_EQ(ComponentNetValue(List[0]), C("0.33"));      // 0.3335 rounded half to even, then to 0.33
  EXPECT_EQ(ComponentPurchaseValue(List[0]), C("0.2556")); // 0.25555 half to even
  // Net values add up across every kind: 0.33 for the first line, 2 × 0 for the unpriced goods
  // line and 1 × 10 for the service give 10.33.
  EXPECT_EQ(ComponentsNetValue(List), C("10.33"));
  EXPECT_EQ(ComponentsPurchaseCost(List), C("0.2556"));  // the service adds nothing
  // The rates left at their default do not count as different, so List[1]'s 8 decides both
  // results.
  EXPECT_TRUE(ComponentsHaveOtherVat(List, U("23")));
  EXPECT_FALSE(ComponentsHaveOtherVat(List, U("8")));

  TProduct Recipe = Goods();
  Recipe.Components = List;
  // The result is the smallest whole number of assemblies over the goods components; the service
  // line, with stock 0, does not limit it.
  EXPECT_EQ(AssemblableQuantity(Recipe), C("7")); // 0.7 / 0.1 is 7, not 6; 15 / 2 gives 7 too
  // 12.9 / 2 = 6.45 gives 6 whole sets, below the first line's 7.
  Recipe.Components[1].Stock = C("12.9");
  EXPECT_EQ(AssemblableQuantity(Recipe), C("6"));
  // Negative stock gives 0 rather than a negative count.
  Recipe.Components[1].Stock = C("-3");
  EXPECT_EQ(AssemblableQuantity(Recipe), C("0"));
  // A zero quantity gives 0 instead of dividing by zero, and a stocked service does not change
  // that.
  Recipe.Components = {Component(pkGoods, "0", "10"), Component(pkService, "1", "10")};
  EXPECT_EQ(AssemblableQuantity(Recipe), C("0"));
  Recipe.Components.clear();
  EXPECT_EQ(AssemblableQuantity(Recipe), C("0"));

  TProductComponents Found = {TProductComponent{.Id = 4, .ComponentId = 40}, TProductComponent{.Id = 5, .ComponentId = 50}};
  // IndexOfProductComponent searches Id and IndexOfComponentProduct searches ComponentId, so 5 is
  // found only by the first.
  EXPECT_EQ(IndexOfProductComponent(Found, 5), 1);
  EXPECT_EQ(IndexOfComponentProduct(Found, 40), 0);
  EXPECT_EQ(IndexOfComponentProduct(Found, 5), -1);
  AddProductComponent(Found, TProductComponent{.Id = 6});
  EXPECT_EQ(CountProductComponents(Found), 3);
}

TEST(ProductItems, InitNormalizeAndFigures) {
  TProduct P;
  P.Stock = C("5");
  // InitProduct overwrites what is already there, so the stock of 5 goes back to 0, and it takes
  // the kind's unit name.
  InitProduct(P, 3, pkService);
  EXPECT_EQ(P.CompanyId, 3);
  EXPECT_EQ(P.Kind, pkService);
  EXPECT_EQ(P.UnitName, U("usł."));
  EXPECT_EQ(P.VatRate, U("23"));
  EXPECT_TRUE(P.Active);
  EXPECT_EQ(P.Stock, C("0"));

  TProduct Raw = Goods("  K \t 1 ", " Kawa   ziarnista ");
  Raw.Kind = pkSet;
  Raw.UnitName = U(" kpl. ");
  Raw.VatRate = U(" ZW ");
  Raw.Cn = U(" 0901 21 00 ");
  Raw.Gtin = U(" 5901234 123457 ");
  Raw.Gtu = U(" gtu_01 ");
  Raw.Pkwiu = U(" 10.83.11.0 ");
  Raw.Group = U(" Kawy  ");
  Raw.Description = U("  wiersz 1\n  wiersz 2  ");
  Raw.MinStock = C("4");
  Raw.TrackBatches = true;
  Raw.NetPrice = C("12.345");
  Raw.GrossPrice = C("99");
  // Code and name collapse inner blanks and tabs, CN and GTIN lose every blank, GTU is upper-cased
  // and the description is trimmed only at its ends. Because Raw is a set, minimum stock is zeroed
  // and batch tracking is turned off.
  const TProduct N = NormalizeProduct(Raw);
  EXPECT_EQ(N.Code, U("K 1"));
  EXPECT_EQ(N.Name, U("Kawa ziarnista"));
  EXPECT_EQ(N.UnitName, U("kpl."));
  EXPECT_EQ(N.VatRate, U("zw"));
  EXPECT_EQ(N.Cn, U("09012100"));
  EXPECT_EQ(N.Gtin, U("5901234123457"));
  EXPECT_EQ(N.Gtu, U("GTU_01"));
  EXPECT_EQ(N.Pkwiu, U("10.83.11.0"));
  EXPECT_EQ(N.Group, U("Kawy"));
  EXPECT_EQ(N.Description, U("wiersz 1\n  wiersz 2"));
  EXPECT_EQ(N.MinStock, C("0"));
  EXPECT_FALSE(N.TrackBatches);
  // Net stays unrounded while gross is rebuilt from it at the exempt rate: 12.345 at 0 percent
  // rounds to 12.35, replacing the entered 99.
  EXPECT_EQ(N.NetPrice, C("12.345"));
  EXPECT_EQ(N.GrossPrice, C("12.35"));

  Raw.FromGross = true;
  Raw.VatRate = U("23");
  Raw.GrossPrice = C("1");
  // With FromGross, net is taken from gross instead: 1 / 1.23 ≈ 0.813 rounds to 0.81.
  EXPECT_EQ(NormalizeProduct(Raw).NetPrice, C("0.81"));
  Raw.VatRate = U("24");
  EXPECT_EQ(NormalizeProduct(Raw).NetPrice, C("12.345")); // an invalid rate leaves both prices
  EXPECT_EQ(NormalizeProduct(Raw).GrossPrice, C("1"));

  TProduct G = Goods();
  // Code and name joined by a blank, or the name alone when there is no code.
  EXPECT_EQ(ProductCaption(G), U("K-1 Kawa"));
  G.Code.clear();
  EXPECT_EQ(ProductCaption(G), U("Kawa"));
  EXPECT_FALSE(HasRecipe(G));
  // Only goods with components count as having a recipe; a set with components does not.
  G.ComponentCount = 1;
  EXPECT_TRUE(HasRecipe(G));
  G.Kind = pkSet;
  EXPECT_FALSE(HasRecipe(G));
  G.Kind = pkGoods;
  G.Stock = C("3");
  G.PurchasePrice = C("2.005");
  EXPECT_EQ(ProductStockValue(G), C("6.02")); // 6.015 to 2 decimals, half away from zero
  // A FIFO value, when present, replaces stock times purchase price.
  G.HasFifoValue = true;
  G.FifoValue = C("5.5");
  EXPECT_EQ(ProductStockValue(G), C("5.5"));
  // Below minimum means strictly below: stock 3 is below 3.0001 but not below 3, and services are
  // never below.
  G.MinStock = C("3.0001");
  EXPECT_TRUE(IsBelowMinStock(G));
  G.MinStock = C("3");
  EXPECT_FALSE(IsBelowMinStock(G));
  G.MinStock = C("4");
  G.Kind = pkService;
  EXPECT_FALSE(IsBelowMinStock(G));
}

TEST(ProductLists, IndexesFiltersAndSearch) {
  TProducts List;
  // Ids are set after adding, so lookups by Id find what the test assigned.
  AddProduct(List, Goods("ŻÓŁW-1", "Łódź"));
  AddProduct(List, Goods("K-2", "Herbata"));
  AddProduct(List, Goods("K-3", "Kubek"));
  List[0].Id = 10;
  List[1].Id = 20;
  List[1].Units = {TProductUnit{.Name = U("Łódka"), .Gtin = U("5901234123457")}};
  List[2].Kind = pkService;
  List[2].Active = false;
  List[2].Group = U("Naczynia");
  List[2].Pkwiu = U("23.41");
  EXPECT_EQ(CountProducts(List), 3);
  EXPECT_EQ(IndexOfProduct(List, 20), 1);
  EXPECT_EQ(IndexOfProduct(List, 30), -1);
  // Code lookup trims and ignores case, Polish letters included, but does not fold diacritics, so
  // "zolw-1" is not found.
  EXPECT_EQ(IndexOfProductCode(List, U("  żółw-1 ")), 0);
  EXPECT_EQ(IndexOfProductCode(List, U("k-3")), 2);
  EXPECT_EQ(IndexOfProductCode(List, U("zolw-1")), -1);

  const auto Codes = [](const TProducts& AList) {
    QStringList Result;
    for (const TProduct& P : AList) Result << P.Code;
    return Result;
  };
  // The text search does fold diacritics, so "lodz" finds "Łódź".
  EXPECT_EQ(Codes(FilterProducts(List, U("lodz"))), QStringList({U("ŻÓŁW-1")}));
  // A blank filter keeps every item in list order, and the inactive K-3 is kept by text filtering
  // too.
  EXPECT_EQ(Codes(FilterProducts(List, U("  "))), QStringList({U("ŻÓŁW-1"), U("K-2"), U("K-3")}));
  EXPECT_EQ(Codes(FilterProducts(List, U("łódka"))), QStringList());              // unit names are not searched
  EXPECT_EQ(Codes(FilterProducts(List, U("23457"))), QStringList({U("K-2")}));   // unit GTINs are
  EXPECT_EQ(Codes(FilterProducts(List, U("k-"))), QStringList({U("K-2"), U("K-3")}));
  // The words are matched separately and may hit different fields, here the name and the group,
  // since the phrase as written is in no field.
  EXPECT_EQ(Codes(FilterProducts(List, U("kubek   naczynia"))), QStringList({U("K-3")}));
  EXPECT_EQ(Codes(FilterProducts(List, U("23.41"))), QStringList({U("K-3")}));

  // An empty kind set admits every kind; the second argument decides whether inactive items pass.
  EXPECT_TRUE(ProductMatchesFilter(MakeProductFilter({}, false), List[0]));
  EXPECT_FALSE(ProductMatchesFilter(MakeProductFilter({}, false), List[2]));
  EXPECT_TRUE(ProductMatchesFilter(MakeProductFilter({}, true), List[2]));
  EXPECT_FALSE(ProductMatchesFilter(MakeProductFilter({pkGoods, pkSet}, true), List[2]));
  EXPECT_TRUE(ProductMatchesFilter(MakeProductFilter({pkService}, true), List[2]));
}

// One rule breach: the change to apply, the field expected in the result and its exact message.
struct TProductFault {
  std::function<void(TProduct&)> Apply;
  TProductField Field;
  QString Message;
};

// The rules in their order; each fault alone breaks exactly its rule.
const std::vector<TProductFault>& ProductFaults() {
  // Built once on first call. Entries must follow the order in which ValidateProduct checks its
  // rules, since RulesRunInOrder relies on it; a net price of 99999999.99 fails because its gross
  // at 23 percent exceeds the limit.
  static const std::vector<TProductFault> Faults = {
      {[](TProduct& P) { P.Code = U(" \t "); }, pdfCode, U("Podaj kod (indeks) pozycji - jest unikalny w firmie.")},
      {[](TProduct& P) { P.Code = Chars(51); }, pdfCode, U("Kod może mieć najwyżej 50 znaków.")},
      {[](TProduct& P) { P.Name.clear(); }, pdfName, U("Podaj nazwę (towar).")},
      {[](TProduct& P) { P.Name = Chars(513); }, pdfName, U("Nazwa może mieć najwyżej 512 znaków (pole P_7 faktury).")},
      {[](TProduct& P) { P.UnitName = U("  "); }, pdfUnit, U("Podaj jednostkę miary (np. szt., kg, godz., kpl.).")},
      {[](TProduct& P) { P.UnitName = Chars(21); }, pdfUnit, U("Jednostka miary może mieć najwyżej 20 znaków.")},
      {[](TProduct& P) { P.VatRate = U("24"); }, pdfVatRate,
       U("Wybierz stawkę VAT z listy (23, 8, 5, 0 KR, 0 WDT, 0 EX, zw, oo, np I, np II).")},
      {[](TProduct& P) { P.NetPrice = C("-0.01"); }, pdfPrice, U("Cena sprzedaży nie może być ujemna.")},
      {[](TProduct& P) { P.NetPrice = C("99999999.99"); }, pdfPrice, U("Cena sprzedaży jest zbyt duża.")},
      {[](TProduct& P) { P.PurchasePrice = C("-1"); }, pdfPurchasePrice, U("Cena zakupu nie może być ujemna ani zbyt duża.")},
      {[](TProduct& P) { P.Pkwiu = Chars(51); }, pdfPkwiu, U("Symbol PKWiU może mieć najwyżej 50 znaków.")},
      {[](TProduct& P) { P.Cn = Chars(51); }, pdfCn, U("Kod CN może mieć najwyżej 50 znaków.")},
      {[](TProduct& P) { P.Gtin = Chars(21, '1'); }, pdfGtin, U("GTIN może mieć najwyżej 20 znaków.")},
      {[](TProduct& P) { P.Gtin = U("96385075"); }, pdfGtin,
       U("GTIN (kod EAN) musi mieć 8, 12, 13 albo 14 cyfr z poprawną cyfrą kontrolną.")},
      {[](TProduct& P) { P.Gtu = U("GTU_14"); }, pdfGtu, U("Wybierz oznaczenie GTU z listy (GTU_01 - GTU_13) albo zostaw puste.")},
      {[](TProduct& P) { P.Group = Chars(101); }, pdfGroup, U("Grupa może mieć najwyżej 100 znaków.")},
      {[](TProduct& P) { P.Description = Chars(1001); }, pdfDescription, U("Opis może mieć najwyżej 1000 znaków.")},
      {[](TProduct& P) { P.MinStock = C("-0.0001"); }, pdfMinStock, U("Stan minimalny nie może być ujemny ani zbyt duży.")},
  };
  return Faults;
}

// An item carrying fault i and every later one reports fault i: the rules run in order.
TEST(ProductValidation, RulesRunInOrder) {
  const auto& Faults = ProductFaults();
  // The baseline must pass, so any failure below comes from the applied fault.
  EXPECT_TRUE(IsValidProductResult(ValidateProduct(Goods())));
  EXPECT_EQ(ValidateProduct(Goods()).Field, pdfNone);
  for (size_t i = 0; i < Faults.size(); ++i) {
    TProduct Single = Goods();
    Faults[i].Apply(Single);
    const TProductValidationResult Alone = ValidateProduct(Single);
    EXPECT_EQ(Alone.Field, Faults[i].Field) << i;
    EXPECT_EQ(Alone.Message, Faults[i].Message) << i;

    TProduct Many = Goods();
    // Faults are applied from the last down to i, so when two entries touch one field, fault i's
    // value is set last: for i = 0 the 51-character code is replaced by blanks.
    for (size_t j = Faults.size(); j-- > i;) Faults[j].Apply(Many);
    const TProductValidationResult First = ValidateProduct(Many);
    EXPECT_EQ(First.Field, Faults[i].Field) << i;
    EXPECT_EQ(First.Message, Faults[i].Message) << i;
    EXPECT_FALSE(IsValidProductResult(First));
  }
}

TEST(ProductValidation, EdgesOfTheRules) {
  struct TCase {
    const char* Name;
    std::function<void(TProduct&)> Apply;
    TProductField Field;
  };
  // Inputs are normalised before checking, so "ZW", a GTIN with an inner blank and a lower-case
  // GTU pass, and 25 + 3 blanks + 24 characters collapse to 50. The price limit applies to the
  // derived gross at 23 percent: 81300812.99 × 1.23 ≈ 99999999.98 passes, while 81300813.01 × 1.23
  // ≈ 100000000.00 fails.
  const TCase Cases[] = {
      {"rate ZW normalised", [](TProduct& P) { P.VatRate = U("ZW"); }, pdfNone},
      {"gtin with inner blank", [](TProduct& P) { P.Gtin = U("5901234 123457"); }, pdfNone},
      {"lower-case gtu", [](TProduct& P) { P.Gtu = U("gtu_13"); }, pdfNone},
      {"name of 512", [](TProduct& P) { P.Name = Chars(512); }, pdfNone},
      {"code of 50 after collapsing", [](TProduct& P) { P.Code = Chars(25) + U("   ") + Chars(24); }, pdfNone},
      {"highest price", [](TProduct& P) { P.NetPrice = C("81300812.99"); }, pdfNone},
      {"gross over the limit", [](TProduct& P) { P.NetPrice = C("81300813.01"); }, pdfPrice},
      {"entered gross at the limit", [](TProduct& P) { P.FromGross = true; P.GrossPrice = C("99999999.99"); }, pdfNone},
      {"price beyond every bound", [](TProduct& P) { P.NetPrice = C("900000000000"); }, pdfPrice},
      {"negative price beyond the bound", [](TProduct& P) { P.NetPrice = C("-900000000000"); }, pdfPrice},
      {"purchase price too large", [](TProduct& P) { P.PurchasePrice = C("100000000"); }, pdfPurchasePrice},
      {"highest minimum stock", [](TProduct& P) { P.MinStock = C("99999999.9999"); }, pdfNone},
      {"minimum stock too large", [](TProduct& P) { P.MinStock = C("100000000"); }, pdfMinStock},
      {"service minimum stock is dropped", [](TProduct& P) { P.Kind = pkService; P.MinStock = C("-5"); }, pdfNone},
      {"empty code and name report the code", [](TProduct& P) { P.Code.clear(); P.Name.clear(); }, pdfCode},
  };
  for (const TCase& Case : Cases) {
    TProduct P = Goods();
    Case.Apply(P);
    // The copy shows that validation leaves its argument untouched: the code is not collapsed and
    // gross is not rebuilt in place.
    const TProduct Before = P;
    // Validation runs a second time only to put the message into the failure output.
    EXPECT_EQ(ValidateProduct(P).Field, Case.Field) << Case.Name << ": " << ValidateProduct(P).Message.toStdString();
    EXPECT_EQ(P.Code, Before.Code);
    EXPECT_EQ(P.GrossPrice, Before.GrossPrice);
  }
  TProduct Service;
  InitProduct(Service, 1, pkService);
  Service.Code = U("U1");
  // The missing-name message names the item's kind.
  EXPECT_EQ(ValidateProduct(Service).Message, U("Podaj nazwę (usługa)."));
  Service.Kind = pkSet;
  EXPECT_EQ(ValidateProduct(Service).Message, U("Podaj nazwę (zestaw)."));
  EXPECT_EQ(MakeProductResult(pdfCn, U("x")).Field, pdfCn);
}

TEST(ProductValidation, ComponentRulesInOrder) {
  TProduct Set = Goods("Z", "Zestaw");
  Set.Kind = pkSet;
  Set.Id = 1;
  TProduct Recipe = Goods("R", "Receptura");
  Recipe.Id = 2;
  TProduct Service = Goods("U", "Usługa");
  Service.Kind = pkService;
  Service.Id = 3;
  TProduct Part = Goods("C", "Część");
  Part.Id = 4;
  TProduct Foreign = Part;
  Foreign.CompanyId = 8;
  TProduct OtherSet = Set;
  OtherSet.Id = 5;
  struct TCase {
    // References into the local products above, which outlive the cases.
    const TProduct& Parent;
    const TProduct& Component;
    const char* Quantity;
    const char* Message;
  };
  // Early rules are given a zero quantity to show that they are reported before the quantity
  // check: a service parent, the item itself by Id, a set inside a set, a non-goods recipe part,
  // another company.
  const TCase Cases[] = {
      {Service, Service, "0", "Usługa nie ma składników - składniki mają zestawy i towary kompletowane."},
      {Set, Set, "0", "Pozycja nie może być własnym składnikiem."},
      {Set, OtherSet, "0", "Zestaw nie może zawierać innego zestawu - dodaj jego składniki."},
      {Recipe, Service, "1", "Recepturę kompletacji towaru tworzą tylko towary (bez usług i zestawów)."},
      {Set, Foreign, "0", "Składnik musi pochodzić z kartoteki tej samej firmy."},
      {Set, Part, "0", "Ilość składnika musi być większa od zera."},
      {Recipe, Part, "-1", "Ilość składnika musi być większa od zera."},
      {Set, Part, "100000000", "Ilość składnika jest zbyt duża."},
      {Set, Part, "99999999.9999", ""},
      {Set, Service, "1", ""},
      {Recipe, Part, "0.0001", ""},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(ValidateComponent(Case.Parent, Case.Component, C(Case.Quantity)), U(Case.Message)) << Case.Message;
  // Id 0 on both sides marks unsaved items, which the self-reference check must not treat as
  // equal.
  TProduct NewItem = Part;
  NewItem.Id = 0;
  TProduct NewParent = Recipe;
  NewParent.Id = 0;
  EXPECT_EQ(ValidateComponent(NewParent, NewItem, C("1")), QString()); // two unsaved items are not the same
}

TEST(ProductValidation, UnitRulesInOrder) {
  TProduct P = Goods();
  P.Gtin = U("5901234123457");
  P.Units = {TProductUnit{.Id = 1, .Name = U(" karton "), .Factor = C("12"), .Gtin = U("96385074")},
             TProductUnit{.Id = 2, .Name = U("paleta"), .Factor = C("480")}};
  struct TCase {
    int Id;
    const char* Name;
    const char* Factor;
    const char* Gtin;
    const char* Message;
  };
  // Unit 1 may keep its own name and GTIN, but renamed to "Paleta" it clashes with unit 2. Cases
  // with factor 0 or 100000000 and a GTIN of "x" show that the factor is checked before the GTIN,
  // and the GTIN is compared with the item's after trimming.
  const TCase Cases[] = {
      {0, "   ", "1", "", "Wpisz nazwę jednostki (np. karton, paleta)."},
      {0, "abcdefghijklmnopqrstu", "1", "", "Nazwa jednostki może mieć najwyżej 20 znaków."},
      {0, " SZT. ", "1", "", "Jednostka „SZT.” jest jednostką podstawową pozycji."},
      {0, "Karton", "0", "x", "Pozycja ma już jednostkę „Karton”."},
      {1, "Karton", "12", "", ""},
      {1, "Paleta", "12", "", "Pozycja ma już jednostkę „Paleta”."},
      {0, "worek", "0", "x", "Przelicznik musi być większy od zera (ile jednostek podstawowych w jednej jednostce)."},
      {0, "worek", "100000000", "x", "Przelicznik jest zbyt duży."},
      {0, "worek", "99999999.9999", "96385075", "GTIN jednostki jest niepoprawny (8, 12, 13 albo 14 cyfr z cyfrą kontrolną)."},
      {0, "worek", "5", " 5901234123457 ", "GTIN jednostki musi być inny niż GTIN pozycji (jednostki podstawowej)."},
      {0, "worek", "5", "96385074 ", "GTIN 96385074 ma już jednostka „ karton ”."},
      {1, "karton", "5", "96385074", ""},
      {0, "worek  duży", "5", "", ""},
  };
  for (const TCase& Case : Cases) {
    const TProductUnit Unit{.Id = Case.Id, .Name = U(Case.Name), .Factor = C(Case.Factor), .Gtin = U(Case.Gtin)};
    EXPECT_EQ(ValidateProductUnit(P, Unit), U(Case.Message)) << Case.Message;
  }
  // A set rejects any unit, even an empty one, so the kind is checked before the name.
  P.Kind = pkSet;
  EXPECT_EQ(ValidateProductUnit(P, TProductUnit{}), U("Zestaw sprzedaje się w swojej jednostce - bez jednostek alternatywnych."));
}

TEST(ProductAccess, FunctionsAndRights) {
  // The function registry is global, so it is cleared before and after to keep other tests
  // unaffected.
  ClearAppFunctions();
  RegisterProductFunctions(ProductFunctionsGroup);
  const TAppFunctions Functions = AppFunctions();
  ASSERT_EQ(Functions.size(), 2);
  EXPECT_EQ(Functions[0].Code, U("PRODUCTS"));
  EXPECT_EQ(Functions[0].Caption, U("Towary i usługi (kartoteka, zestawy)"));
  EXPECT_EQ(Functions[0].Group, U("Towary i magazyn"));
  EXPECT_EQ(Functions[0].Available, StandardPermissions);
  EXPECT_EQ(Functions[1].Code, U("STOCK"));
  EXPECT_EQ(Functions[1].Caption, U("Magazyn (stany, dokumenty magazynowe, kompletacja)"));
  EXPECT_EQ(Functions[1].Available, StandardPermissions);
  // Registering again replaces the entries in place: the count stays 2 and the group changes.
  RegisterProductFunctions(U("Inna"));
  EXPECT_EQ(AppFunctions().size(), 2); // entered again in place
  EXPECT_EQ(AppFunctions()[1].Group, U("Inna"));

  TUser Clerk;
  Clerk.Login = U("jan");
  Clerk.FullName = U("Jan  Kowalski");
  Clerk.Permissions = {TFunctionPermission{U("PRODUCTS"), TUserPermissions{upAdd}}};
  Clerk.RolePermissions = {TFunctionPermission{U("STOCK"), TUserPermissions{upView, upDelete}}};
  // Direct and role permissions both count, and the Add right on PRODUCTS ends up together with
  // View.
  const TProductAccess Access = MakeProductAccess(Clerk);
  EXPECT_EQ(Access.UserName, Clerk.DisplayName());
  EXPECT_EQ(Access.Products, (TUserPermissions{upView, upAdd}));
  EXPECT_EQ(Access.Stock, (TUserPermissions{upView, upDelete}));
  EXPECT_TRUE(CanAddProducts(Access));
  EXPECT_FALSE(CanEditProducts(Access));
  EXPECT_FALSE(CanDeleteProducts(Access));
  EXPECT_TRUE(CanViewStock(Access));
  EXPECT_FALSE(CanAddStock(Access));
  EXPECT_FALSE(CanEditStock(Access));
  EXPECT_TRUE(CanDeleteStock(Access));

  TUser Admin;
  Admin.Login = U("admin");
  Admin.IsAdmin = true;
  const TProductAccess Full = MakeProductAccess(Admin);
  EXPECT_EQ(Full.Products, StandardPermissions);
  EXPECT_TRUE(CanEditStock(Full) && CanAddStock(Full) && CanEditProducts(Full) && CanDeleteProducts(Full));
  Admin.IsActive = false;
  // An inactive user gets no rights even when marked as admin.
  EXPECT_TRUE(MakeProductAccess(Admin).Stock.IsEmpty());
  ClearAppFunctions();
}

} // namespace
