/*
 * Exercises the stock order module with Google Test. It covers kind, source and status codes; the
 * order number text; status derived from realized quantities; line figures in the line unit and
 * the base unit; line array helpers; normalization; order and line validation; allocation of an
 * issued quantity across open lines; and the reservation warning. The anonymous-namespace helpers
 * build fixtures from short decimal literals. Each test builds its own data. The allocation cases
 * rebuild their lines every time, because allocation writes into the array it is given.
 */
#include "stock/uStockOrder.h"

#include <gtest/gtest.h>

namespace {

// Parses with half-away-from-zero rounding, so the expected values can be written as plain decimal
// text.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }
QString U(const char* AText) { return QString::fromUtf8(AText); }

// The Id doubles as the Position. The price is 2 and the factor is 1, and an empty unit name is
// passed, so the line is in the base unit. Code, Name and UnitName are set so that validation
// messages show "K1 Klej" and "szt.".
TStockOrderLine Line(int32_t AId, int32_t AProductId, const char* AQuantity, const char* ARealized = "0") {
  TStockOrderLine L = InitStockOrderLine(AProductId, C(AQuantity), C("2"), QString(), C("1"));
  L.Id = AId;
  L.Position = AId;
  L.Realized = C(ARealized);
  L.Code = QStringLiteral("K1");
  L.Name = QStringLiteral("Klej");
  L.UnitName = QStringLiteral("szt.");
  return L;
}

// Baseline that passes ValidateStockOrder: a named party and one line of product 7 with quantity
// 10. Each validation case breaks exactly one thing in it.
TStockOrder ValidOrder(TStockOrderKind AKind = sokCustomer) {
  TStockOrder O = InitStockOrder(1, AKind, QDate(2025, 3, 10));
  O.Party = TStockParty::Make(0, QStringLiteral("Firma"), QString());
  O.Lines.append(Line(1, 7, "10"));
  return O;
}

// The Id is forced to 7 to match the product id used by the fixture lines.
TProduct Item(TProductKind AKind) {
  TProduct P;
  InitProduct(P, 1, AKind);
  P.Id = 7;
  return P;
}

} // namespace

TEST(StockOrder, CodesTextsAndStoredValues) {
  EXPECT_EQ(StockOrderKindCode(sokSupplier), "ZD");
  EXPECT_EQ(StockOrderKindText(sokCustomer), U("Zamówienie od klienta"));
  EXPECT_EQ(StockOrderPartyLabel(sokSupplier), "Dostawca");
  EXPECT_EQ(StockOrderKindOf(2), sokSupplier);
  // Stored value 7 maps to sokCustomer, so kind values that are not recognised resolve to
  // customer.
  EXPECT_EQ(StockOrderKindOf(7), sokCustomer);
  EXPECT_EQ(StockOrderKindValue(sokSupplier), 2);
  EXPECT_EQ(StockOrderSourceOf(3), osrReceipt);
  EXPECT_EQ(StockOrderSourceOf(4), osrIssue);
  EXPECT_EQ(StockOrderSourceValue(osrInvoice), 2);
  EXPECT_EQ(StockOrderSourceText(osrReceipt), U("Przyjęcie z zakupu (PZ)"));
  // Stored value 3 is osrReceipt, yet the enum ordinal 3 has no text, so stored values and enum
  // ordinals differ.
  EXPECT_EQ(StockOrderSourceText(static_cast<TStockOrderSource>(3)), "");
  EXPECT_EQ(StockOrderStatusText(1), U("częściowo zrealizowane"));
  // Only statuses 0 to 3 have text; 4 and -1 give an empty string.
  EXPECT_EQ(StockOrderStatusText(4), "");
  EXPECT_EQ(StockOrderStatusText(-1), "");
}

TEST(StockOrder, NumberText) {
  TStockOrder O = InitStockOrder(1, sokCustomer, QDate(2025, 5, 1));
  // A freshly initialised order has no sequence and shows the kind code plus a marker for a new
  // order. Once the sequence is set, the number becomes code, sequence, slash, year of the order
  // date.
  EXPECT_EQ(StockOrderNumber(O), "ZK (nowe)");
  O.Kind = sokSupplier;
  O.Sequence = 3;
  EXPECT_EQ(StockOrderNumber(O), "ZD 3/2025");
}

TEST(StockOrder, Status) {
  struct TCase {
    bool Cancelled;
    QList<const char*> Realized; // per line of 10
    int Status;
  };
  // A cancelled order is 3 even when fully realized. No lines gives 0, some realization gives 1,
  // and every line realized (over-realization included) gives 2. Realized lines of all zeros give
  // 0, and a fractional 0.5 gives 1.
  const TCase Cases[] = {
      {true, {"10", "10"}, 3}, {false, {}, 0}, {false, {"10", "0"}, 1},
      {false, {"10", "12"}, 2}, {false, {"0", "0"}, 0}, {false, {"0.5"}, 1},
  };
  for (const TCase& Case : Cases) {
    TStockOrder O = InitStockOrder(1, sokCustomer, QDate(2025, 5, 1));
    O.Cancelled = Case.Cancelled;
    int Id = 0;
    for (const char* Realized : Case.Realized) O.Lines.append(Line(++Id, 7, "10", Realized));
    EXPECT_EQ(StockOrderStatus(O), Case.Status);
    // Open means status 0 or 1.
    EXPECT_EQ(IsOpenStockOrder(O), Case.Status <= 1);
  }
}

TEST(StockOrder, LineFiguresInUnitsAndBase) {
  // Three cartons with factor 12 and price 12.5 per carton. The unit name is trimmed. Base
  // quantity 3*12=36. Realized 30 is in base units, so remaining is 6 base, which is 0.5 carton,
  // and realized is 30/12=2.5 cartons. Value 3*12.5=37.5, so the price is per line unit.
  TStockOrderLine Box = InitStockOrderLine(7, C("3"), C("12.5"), QStringLiteral("  kart. "), C("12"));
  Box.UnitName = QStringLiteral("szt.");
  Box.Realized = C("30");
  EXPECT_EQ(Box.LineUnit, "kart.");
  EXPECT_EQ(StockOrderLineUnitName(Box), "kart.");
  EXPECT_EQ(StockOrderLineBaseQuantity(Box), C("36"));
  EXPECT_EQ(StockOrderLineRemaining(Box), C("6"));
  EXPECT_EQ(StockOrderLineRemainingInUnit(Box), C("0.5"));
  EXPECT_EQ(StockOrderLineRealizedInUnit(Box), C("2.5"));
  EXPECT_EQ(StockOrderLineValue(Box), C("37.5"));

  // A unit name with factor 0 is a line in the base unit.
  TStockOrderLine Zero = Box;
  // With factor 0 the effective factor is 1 and the base unit name is used. Quantity 3 base
  // against realized 30 clamps remaining to 0.
  Zero.Factor = Currency();
  EXPECT_EQ(StockOrderLineFactor(Zero), C("1"));
  EXPECT_EQ(StockOrderLineUnitName(Zero), "szt.");
  EXPECT_EQ(StockOrderLineRemaining(Zero), Currency()); // realized 30 of 3: never negative
  EXPECT_TRUE(IsStockOrderLineRealized(Zero));

  // A unit name that is blank after trimming forces the factor to 1 even though 5 is passed.
  EXPECT_EQ(InitStockOrderLine(7, C("1"), C("1"), QStringLiteral(" "), C("5")).Factor, C("1"));

  // Product 7 has remaining 10-4=6 and 2-2=0; product 8 is untouched. So two lines are open, and
  // product 7 has 6 remaining in total.
  const TStockOrderLines Lines = {Line(1, 7, "10", "4"), Line(2, 8, "5"), Line(3, 7, "2", "2")};
  EXPECT_EQ(CountOpenStockOrderLines(Lines), 2);
  EXPECT_EQ(StockOrderProductRemaining(Lines, 7), C("6"));
}

TEST(StockOrder, LineArrays) {
  TStockOrderLines Lines;
  try {
    // Deleting from an empty array throws, and the message reports the range as 0..-1.
    DeleteStockOrderLine(Lines, -1);
    FAIL();
  } catch (const EArgumentOutOfRangeException& E) {
    EXPECT_STREQ(E.what(), "Indeks -1 poza zakresem tablicy (0..-1).");
  }
  AddStockOrderLine(Lines, Line(5, 7, "1"));
  AddStockOrderLine(Lines, Line(9, 7, "1"));
  // The lookup matches the line Id, not the index or position. An absent Id gives -1.
  EXPECT_EQ(IndexOfStockOrderLine(Lines, 9), 1);
  EXPECT_EQ(IndexOfStockOrderLine(Lines, 4), -1);
  DeleteStockOrderLine(Lines, 0);
  // The surviving line still carries Position 9 until it is renumbered from 1.
  RenumberStockOrderLines(Lines);
  ASSERT_EQ(CountStockOrderLines(Lines), 1);
  EXPECT_EQ(Lines[0].Position, 1);
}

TEST(StockOrder, NormalizationValueAndRealizations) {
  TStockOrder O = ValidOrder();
  // Normalization trims the ends and collapses inner runs of spaces, tabs and newlines to one
  // space. It keeps the party Id.
  O.Party.Name = QStringLiteral("  Firma \t\n X ");
  O.PartyReference = QStringLiteral(" Z/1 ");
  O.Notes = QStringLiteral("  uwagi  ");
  O.Party.Id = 4;
  const TStockOrder N = NormalizeStockOrder(O);
  EXPECT_EQ(N.Party.Name, "Firma X");
  EXPECT_EQ(N.PartyReference, "Z/1");
  EXPECT_EQ(N.Notes, "uwagi");
  EXPECT_EQ(N.Party.Id, 4);

  O.Lines.append(Line(2, 8, "1.5"));
  // 10*2 + 1.5*2 = 23.
  EXPECT_EQ(StockOrderValue(O), C("23"));
  EXPECT_FALSE(HasStockOrderRealizations(O));
  O.Lines[1].Realized = C("0.1");
  EXPECT_TRUE(HasStockOrderRealizations(O));
  O.Lines[1].Realized = Currency();
  // A realization record alone counts, even with every line's Realized back at zero.
  AddStockOrderRealization(O.Realizations, TStockOrderRealization{});
  EXPECT_TRUE(HasStockOrderRealizations(O));
}

TEST(StockOrder, OrderValidation) {
  using TChange = std::function<void(TStockOrder&)>;
  struct TCase {
    const char* Name;
    TChange Change;
    TStockOrderField Field;
    const char* Message;
  };
  // The date must fall within 2000 to 2099. The due date may equal the order date but not precede
  // it. Length limits are 512 for the party name, 50 for the tax id, 100 for the reference and
  // 1000 for the notes. The party message depends on the order kind.
  const TCase Cases[] = {
      {"valid", [](TStockOrder&) {}, sofNone, ""},
      {"no date", [](TStockOrder& O) { O.Date = QDate(); }, sofDate, "Podaj datę zamówienia."},
      {"2099", [](TStockOrder& O) { O.Date = QDate(2099, 12, 31); }, sofNone, ""},
      {"2100", [](TStockOrder& O) { O.Date = QDate(2100, 1, 1); }, sofDate, "Data zamówienia jest nieprawidłowa."},
      {"1999", [](TStockOrder& O) { O.Date = QDate(1999, 12, 31); }, sofDate, "Data zamówienia jest nieprawidłowa."},
      {"due same day", [](TStockOrder& O) { O.DueDate = O.Date; }, sofNone, ""},
      {"due day before", [](TStockOrder& O) { O.DueDate = O.Date.addDays(-1); }, sofDueDate,
       "Termin realizacji nie może być wcześniejszy niż data zamówienia."},
      {"no customer", [](TStockOrder& O) { O.Party.Name = QStringLiteral(" \t"); }, sofParty,
       "Podaj klienta zamówienia."},
      {"no supplier",
       [](TStockOrder& O) {
         O.Kind = sokSupplier;
         O.Party.Name.clear();
       },
       sofParty, "Podaj dostawcę zamówienia."},
      {"name 512", [](TStockOrder& O) { O.Party.Name = QString(512, u'n'); }, sofNone, ""},
      {"name 513", [](TStockOrder& O) { O.Party.Name = QString(513, u'n'); }, sofParty,
       "Nazwa kontrahenta może mieć najwyżej 512 znaków."},
      {"tax id 51", [](TStockOrder& O) { O.Party.TaxId = QString(51, u'1'); }, sofParty,
       "Identyfikator kontrahenta może mieć najwyżej 50 znaków."},
      {"reference 100", [](TStockOrder& O) { O.PartyReference = QString(100, u'r'); }, sofNone, ""},
      {"reference 101", [](TStockOrder& O) { O.PartyReference = QString(101, u'r'); }, sofReference,
       "Numer zamówienia kontrahenta może mieć najwyżej 100 znaków."},
      {"notes 1001", [](TStockOrder& O) { O.Notes = QString(1001, u'u'); }, sofNotes,
       "Uwagi mogą mieć najwyżej 1000 znaków."},
      {"no lines", [](TStockOrder& O) { O.Lines.clear(); }, sofLines, "Dodaj pozycje zamówienia."},
      {"zero quantity",
       [](TStockOrder& O) {
         // Positions 2 and 3 are both invalid, but only position 2 is reported, so checking stops
         // at the first failing line.
         O.Lines.append(Line(2, 7, "0"));
         O.Lines.append(Line(3, 7, "-1"));
       },
       sofLines, "Pozycja 2: ilość musi być większa od zera."},
      {"below realised",
       [](TStockOrder& O) {
         // The quantity may not fall below what is already realized. The message quotes realized 6
         // in the base unit with its name.
         O.Lines[0].Realized = C("6");
         O.Lines[0].Quantity = C("5");
       },
       sofLines, "Pozycja 1 (K1 Klej): ilość nie może być mniejsza niż zrealizowana (6 szt.)."},
      {"below realised in unit",
       [](TStockOrder& O) {
         // Realized 6 base divided by factor 4 is 1.5 cartons, printed with a decimal comma.
         // Quantity 1 carton is 4 base, which is less than 6.
         O.Lines[0].LineUnit = QStringLiteral("kart.");
         O.Lines[0].Factor = C("4");
         O.Lines[0].Quantity = C("1");
         O.Lines[0].Realized = C("6");
       },
       sofLines, "Pozycja 1 (K1 Klej): ilość nie może być mniejsza niż zrealizowana (1,5 kart.)."},
      {"price too big", [](TStockOrder& O) { O.Lines[0].Price = C("99999999.9901"); }, sofLines,
       "Pozycja 1: cena nie może być ujemna ani zbyt duża."},
      {"no upper bound on quantity", [](TStockOrder& O) { O.Lines[0].Quantity = C("500000000"); }, sofNone, ""},
  };
  for (const TCase& Case : Cases) {
    // Names the case in any failure output, since one loop runs every case.
    SCOPED_TRACE(Case.Name);
    TStockOrder O = ValidOrder();
    Case.Change(O);
    const TStockOrderValidationResult R = ValidateStockOrder(O);
    EXPECT_EQ(R.Field, Case.Field);
    EXPECT_EQ(R.Message, U(Case.Message));
    // IsValid holds exactly when no field is flagged.
    EXPECT_EQ(R.IsValid(), Case.Field == sofNone);
  }
}

TEST(StockOrder, LineValidation) {
  struct TCase {
    TStockOrderKind Kind;
    TProductKind ItemKind;
    int32_t ItemId;
    const char* Quantity;
    const char* Price;
    TStockOrderField Field;
    const char* Message;
  };
  const char* SetMessage =
      "Zestawu nie dodaje się do zamówienia - dodaj jego składniki albo sprzedaj zestaw na fakturze.";
  const char* SupplierMessage = "Do dostawcy zamawia się towary (bez usług i zestawów).";
  // Product Id 0 means nothing was chosen. Customer orders accept services but not sets; supplier
  // orders accept goods only. Quantity must be positive and below 100000000, which order
  // validation does not bound. Price must stay within 0 to 99999999.99.
  const TCase Cases[] = {
      {sokCustomer, pkGoods, 0, "1", "1", sofProduct, "Wybierz pozycję z kartoteki."},
      {sokCustomer, pkService, 7, "1", "1", sofNone, ""},
      {sokCustomer, pkSet, 7, "1", "1", sofProduct, SetMessage},
      {sokSupplier, pkService, 7, "1", "1", sofProduct, SupplierMessage},
      {sokSupplier, pkSet, 7, "1", "1", sofProduct, SupplierMessage},
      {sokSupplier, pkGoods, 7, "0", "1", sofQuantity, "Ilość musi być większa od zera."},
      {sokCustomer, pkGoods, 7, "99999999.9999", "1", sofNone, ""},
      {sokCustomer, pkGoods, 7, "100000000", "1", sofQuantity, "Ilość jest zbyt duża."},
      {sokCustomer, pkGoods, 7, "1", "99999999.99", sofNone, ""},
      {sokCustomer, pkGoods, 7, "1", "99999999.9901", sofPrice, "Cena nie może być ujemna ani zbyt duża."},
      {sokCustomer, pkGoods, 7, "1", "-0.01", sofPrice, "Cena nie może być ujemna ani zbyt duża."},
  };
  for (const TCase& Case : Cases) {
    TProduct P = Item(Case.ItemKind);
    P.Id = Case.ItemId;
    // Validates a candidate product, quantity and price before a line exists, against the order
    // kind.
    const TStockOrderValidationResult R = ValidateStockOrderLine(Case.Kind, P, C(Case.Quantity), C(Case.Price));
    EXPECT_EQ(R.Field, Case.Field) << Case.Message;
    EXPECT_EQ(R.Message, U(Case.Message));
  }
}

TEST(StockOrder, Allocation) {
  struct TCase {
    const char* Quantity;
    QList<TStockOrderAllocationItem> Items;
    const char* Remaining1;
    const char* Remaining2;
  };
  const TCase Cases[] = {
      {"10", {{1, C("4")}, {3, C("6")}}, "0", "2"},
      {"20", {{1, C("4")}, {3, C("8")}}, "0", "0"},
      {"3", {{1, C("3")}}, "1", "8"},
      {"0", {}, "4", "8"},
      {"-5", {}, "4", "8"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Quantity);
    // Lines 1 and 3 are of item 7 (remaining 4 and 8); line 2 is another item; line 4 is already realised.
    TStockOrderLines Lines = {Line(1, 7, "10", "6"), Line(2, 8, "5"), Line(3, 7, "8"), Line(4, 7, "1", "1")};
    // The returned items list what went where, and each line's Realized is raised in place, which
    // the remaining checks below read.
    const TStockOrderAllocationItems Items = AllocateToStockOrderLines(Lines, 7, C(Case.Quantity));
    ASSERT_EQ(Items.size(), Case.Items.size());
    for (qsizetype i = 0; i < Items.size(); ++i) {
      EXPECT_EQ(Items[i].LineId, Case.Items[i].LineId);
      EXPECT_EQ(Items[i].Quantity, Case.Items[i].Quantity);
    }
    EXPECT_EQ(StockOrderLineRemaining(Lines[0]), C(Case.Remaining1));
    EXPECT_EQ(StockOrderLineRemaining(Lines[2]), C(Case.Remaining2));
    EXPECT_EQ(Lines[1].Realized, Currency());
    // A line of another product and a line already fully realized are skipped.
    EXPECT_EQ(Lines[3].Realized, C("1"));
  }
  // A second allocation over the same array never gives a line more than it needs.
  TStockOrderLines Lines = {Line(1, 7, "4"), Line(2, 7, "8")};
  AllocateToStockOrderLines(Lines, 7, C("10"));
  const TStockOrderAllocationItems Second = AllocateToStockOrderLines(Lines, 7, C("10"));
  ASSERT_EQ(Second.size(), 1);
  EXPECT_EQ(Second[0].LineId, 2);
  EXPECT_EQ(Second[0].Quantity, C("2"));
}

TEST(StockOrder, ReservationWarning) {
  TProduct P = Item(pkGoods);
  P.Code = QStringLiteral("K1");
  P.Name = QStringLiteral("Klej");
  struct TCase {
    const char* Stock;
    const char* Reserved;
    const char* Issue;
    const char* Text;
  };
  // A warning appears only when the issue exceeds stock minus reserved. With 10-8=2, issuing 2 is
  // silent and issuing 3 warns. When reserved exceeds stock, available shows 0. Issuing 5 from
  // stock 1 with nothing reserved gives no text, since only reserved goods matter here.
  const TCase Cases[] = {
      {"1", "0", "5", ""},
      {"10", "8", "2", ""},
      {"10", "8", "0", ""},
      {"10", "8", "3",
       "K1 Klej: na stanie 10, zarezerwowane dla zamówień innych klientów 8, dostępne 2 - wydanie 3 sięga po towar "
       "zarezerwowany."},
      {"5", "8", "1.5",
       "K1 Klej: na stanie 5, zarezerwowane dla zamówień innych klientów 8, dostępne 0 - wydanie 1,5 sięga po towar "
       "zarezerwowany."},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(ReservationWarningText(P, C(Case.Stock), C(Case.Reserved), C(Case.Issue)), U(Case.Text));
}
