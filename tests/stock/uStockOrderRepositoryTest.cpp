/*
 * Tests saving, reading, listing, cancelling and deleting orders with TStockOrderRepository on the
 * test database. The fixture's clock returns the FNow field, so a test can move time between saves
 * and check ModifiedAt. Orders are built unsaved with NewOrder and Line and stored through Saved,
 * and SaveOrder fills ids, number, version and line data into the copy Saved returns. Realisation
 * rows and catalogue units are written straight into their tables, so status, limits and unit
 * rules can be set up without issue or invoice documents. Refusals are compared as the full text
 * from ErrorOf, which gives "(none)" when the call did not throw.
 */
#include "uStockTestDatabase.h"

#include "stock/uStockOrderRepository.h"

namespace {

class OrderStore : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    // The lambda captures this and reads FNow on each call, so changing FNow changes the time of
    // the next save.
    FRepository->SetClock([this] { return FNow; });
    FOrders = std::make_unique<TStockOrderRepository>(FRepository.get());
    FItem = FRows->AddProduct(FAlfa, QStringLiteral("T1"));
    FOther = FRows->AddProduct(FAlfa, QStringLiteral("T2"));
  }

  TStockOrder NewOrder(TStockOrderKind AKind, const QDate& ADate, const QList<TStockOrderLine>& ALines,
                       int32_t AFirm = 0) {
    // The party has id 7, the name Kontrahent and no tax id. An AFirm of 0 means FAlfa.
    TStockOrder O = InitStockOrder(AFirm != 0 ? AFirm : FAlfa, AKind, ADate);
    O.Party = TStockParty::Make(7, QStringLiteral("Kontrahent"), QString());
    O.Lines = ALines;
    return O;
  }

  TStockOrderLine Line(int32_t AItem, const char* AQuantity, const QString& AUnit = QString()) {
    // Every test line costs 2.5. An empty unit keeps the product's base unit.
    return InitStockOrderLine(AItem, C(AQuantity), C("2.5"), AUnit, Currency());
  }

  TStockOrder Saved(TStockOrderKind AKind, const QDate& ADate, const QList<TStockOrderLine>& ALines,
                    const QString& AUser = QStringLiteral("Anna"), int32_t AFirm = 0) {
    TStockOrder O = NewOrder(AKind, ADate, ALines, AFirm);
    FOrders->SaveOrder(O, AUser);
    return O;
  }

  QString SaveError(TStockOrder AOrder) {
    // AOrder is taken by value, so a refused save leaves the caller's order as it was, and one
    // order can be reused case after case.
    return ErrorOf([&] { FOrders->SaveOrder(AOrder, QStringLiteral("Anna")); });
  }

  void AddUnit(int32_t AItem, const char* AName, const char* AFactor) {
    TDbQuery Insert(*FConnection, QStringLiteral("INSERT INTO towar_jednostka (id_towar, kolejnosc, jednostka, przelicznik) "
                                                 "VALUES (:id, 1, :nazwa, :przelicznik)"));
    Insert.SetParam(QStringLiteral("id"), AItem);
    Insert.SetTextParam(QStringLiteral("nazwa"), QString::fromUtf8(AName));
    Insert.SetCurrencyParam(QStringLiteral("przelicznik"), C(AFactor));
    Insert.ExecSQL();
  }

  // A realisation row of an issue document straight into the table.
  void Realize(int32_t ALineId, const char* AQuantity, int32_t ADocumentId = 900, const QDate& ADate = QDate(2025, 3, 1)) {
    // Source 1 is what FindOrder later reports as osrIssue. The document number WZ 1/2025 is
    // written whatever document id is passed.
    TDbQuery Insert(*FConnection, QStringLiteral(
        "INSERT INTO zamowienie_realizacja (id_zamowienie_pozycja, zrodlo, id_dokument, numer_dokumentu, data, ilosc) "
        "VALUES (:linia, 1, :dokument, 'WZ 1/2025', :data, :ilosc)"));
    Insert.SetParam(QStringLiteral("linia"), ALineId);
    Insert.SetParam(QStringLiteral("dokument"), ADocumentId);
    Insert.SetDateParam(QStringLiteral("data"), ADate);
    Insert.SetCurrencyParam(QStringLiteral("ilosc"), C(AQuantity));
    Insert.ExecSQL();
  }

  static QString Refusal(const char* AMessage) { return QStringLiteral("EProductError: ") + QString::fromUtf8(AMessage); }

  std::unique_ptr<TStockOrderRepository> FOrders;
  int32_t FItem = 0;
  int32_t FOther = 0;
  QDateTime FNow = QDateTime(QDate(2025, 3, 10), QTime(9, 30));
  const QDate Day = QDate(2025, 3, 10);
};

} // namespace

TEST_F(OrderStore, NeedsProductRepository) {
  // Constructing the order repository without a product repository throws at once, naming the
  // missing dependency.
  EXPECT_EQ(ErrorOf([] { TStockOrderRepository Orders(nullptr); }),
            QString::fromUtf8("EArgumentNilException: Repozytorium zamówień wymaga repozytorium kartoteki towarów."));
}

// Numbers count per firm, kind and year in the order orders are saved, not by date. The second ZK,
// dated five days earlier, still gets 2, and FBeta's first ZK starts again at 1.
TEST_F(OrderStore, NumberingPerFirmKindAndYear) {
  // An unsaved order shows (nowe) in place of its sequence number.
  EXPECT_EQ(StockOrderNumber(NewOrder(sokCustomer, Day, {})), "ZK (nowe)");
  struct TCase {
    TStockOrderKind Kind;
    QDate Date;
    int32_t Firm;
    const char* Number;
  };
  const TCase Cases[] = {
      {sokCustomer, Day, FAlfa, "ZK 1/2025"},         {sokCustomer, Day.addDays(-5), FAlfa, "ZK 2/2025"},
      {sokSupplier, Day, FAlfa, "ZD 1/2025"},         {sokCustomer, Day, FBeta, "ZK 1/2025"},
      {sokSupplier, QDate(2025, 12, 31), FAlfa, "ZD 2/2025"}, {sokSupplier, Day, FAlfa, "ZD 3/2025"},
  };
  TStockOrder First;
  for (const TCase& Case : Cases) {
    // The FBeta cases need a product of that firm, because an order line must come from its own
    // firm's catalogue.
    const int32_t Item = Case.Firm == FAlfa ? FItem : FRows->AddProduct(FBeta, QStringLiteral("B1"));
    const TStockOrder O = Saved(Case.Kind, Case.Date, {Line(Item, "1")}, QStringLiteral("Anna"), Case.Firm);
    EXPECT_EQ(StockOrderNumber(O), QString::fromLatin1(Case.Number));
    EXPECT_EQ(O.Version, 0);
    EXPECT_EQ(O.CreatedBy, "Anna");
    EXPECT_EQ(O.ModifiedAt, FNow);
    // First keeps the first saved order, ZK 1/2025, for the year-change check below.
    if (!First.Id) First = O;
  }

  // A date moved into the next year keeps the number; the next order of that year starts again at 1.
  First.Date = QDate(2026, 1, 4);
  FNow = FNow.addDays(1);
  // Saving again a day later as Olek raises Version to 1 and sets ModifiedBy, while CreatedBy
  // stays Anna.
  FOrders->SaveOrder(First, QStringLiteral("Olek"));
  EXPECT_EQ(StockOrderNumber(First), "ZK 1/2025");
  EXPECT_EQ(First.Date, QDate(2026, 1, 4));
  EXPECT_EQ(First.Version, 1);
  EXPECT_EQ(First.CreatedBy, "Anna");
  EXPECT_EQ(First.ModifiedBy, "Olek");
  // The 2026 sequence starts at 1 even though ZK 1/2025 now has a 2026 date, and the 2025 sequence
  // goes on at 3.
  EXPECT_EQ(StockOrderNumber(Saved(sokCustomer, QDate(2026, 2, 1), {Line(FItem, "1")})), "ZK 1/2026");
  EXPECT_EQ(StockOrderNumber(Saved(sokCustomer, Day, {Line(FItem, "1")})), "ZK 3/2025");
}

// Saving trims the party name, tax id, reference and notes, and the tab with its spaces inside the
// name becomes one space. A party id of 0 is stored as null, and rodzaj 1 is the customer kind.
// Base-unit lines store null for both unit and factor. The saved order gets each line's code and
// unit name filled in.
TEST_F(OrderStore, SavedFieldsAndListOrder) {
  TStockOrder O = NewOrder(sokCustomer, Day, {Line(FItem, "3"), Line(FOther, "1.5")});
  O.DueDate = Day.addDays(7);
  O.Party = TStockParty::Make(0, QStringLiteral("  Jan \t Kowalski  "), QStringLiteral(" 525 000 "));
  O.PartyReference = QStringLiteral(" Z/1 ");
  O.Notes = QStringLiteral("  pilne  ");
  FOrders->SaveOrder(O, QStringLiteral("Anna"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT rodzaj, rok, numer_kolejny, data, termin, id_kontrahent, kontrahent_nazwa, "
                                "kontrahent_identyfikator, numer_kontrahenta, uwagi, anulowane, wersja FROM zamowienie")),
            QStringList{"1|2025|1|2025-03-10|2025-03-17|null|Jan Kowalski|525 000|Z/1|pilne|0|0"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT kolejnosc, id_towar, ilosc, cena, jednostka, przelicznik FROM zamowienie_pozycja "
                                "ORDER BY kolejnosc")),
            (QStringList{QStringLiteral("1|%1|3|2.5|null|null").arg(FItem),
                         QStringLiteral("2|%1|1.5|2.5|null|null").arg(FOther)}));
  ASSERT_EQ(O.Lines.size(), 2);
  EXPECT_EQ(O.Lines[1].Code, "T2");
  EXPECT_EQ(O.Lines[1].UnitName, "szt.");
  EXPECT_TRUE(O.DueDate == Day.addDays(7));

  // Newest first by date, then id; the kind filter; the realised sums but no realisation rows.
  const TStockOrder Older = Saved(sokCustomer, Day.addDays(-1), {Line(FItem, "1")});
  const TStockOrder Supplier = Saved(sokSupplier, Day, {Line(FItem, "1")});
  Realize(O.Lines[0].Id, "2");
  // GetOrders sorts newest date first and, on one date, higher id first, which puts the supplier
  // order saved last ahead of O. Each line's Realized sum is filled but Realizations stays empty,
  // and the status is still worked out from the sums.
  const TStockOrders All = FOrders->GetOrders(FAlfa, {});
  ASSERT_EQ(All.size(), 3);
  EXPECT_EQ(All[0].Id, Supplier.Id);
  EXPECT_EQ(All[1].Id, O.Id);
  EXPECT_EQ(All[2].Id, Older.Id);
  EXPECT_EQ(All[1].Lines[0].Realized, C("2"));
  EXPECT_TRUE(All[1].Realizations.isEmpty());
  EXPECT_EQ(StockOrderStatus(All[1]), StockOrderStatusPartial);
  const TStockOrders Customer = FOrders->GetOrders(FAlfa, {sokCustomer});
  ASSERT_EQ(Customer.size(), 2);
  EXPECT_EQ(Customer[0].Id, O.Id);
  // Another firm sees none of these orders.
  EXPECT_TRUE(FOrders->GetOrders(FBeta, {}).isEmpty());
}

// The list of a period, kind and state lets the database choose the orders; it gives exactly the orders
// that pass the filter, as GetOrders reads them, also for lines in units whose base quantities round.
TEST_F(OrderStore, ListOfAPeriodKindAndState) {
  // Factors of 0.001 and 0.0001 make base quantities fractional, so rounding decides whether an
  // order is open, partial or realised.
  AddUnit(FItem, "Karton", "12");
  AddUnit(FItem, "g", "0.001");
  AddUnit(FOther, "mg", "0.0001");
  const auto Realized = [&](TStockOrderKind AKind, const QDate& ADate, const QList<TStockOrderLine>& ALines,
                            const QList<const char*>& AQuantities) {
    const TStockOrder O = Saved(AKind, ADate, ALines);
    for (qsizetype i = 0; i < AQuantities.size(); ++i)
      if (AQuantities[i][0] != '\0') Realize(O.Lines[i].Id, AQuantities[i]);
    return O.Id;
  };
  const int32_t New = Realized(sokCustomer, Day, {Line(FItem, "3")}, {""});
  const int32_t Partial = Realized(sokCustomer, Day.addDays(-1), {Line(FItem, "3")}, {"2"});
  const int32_t Done = Realized(sokCustomer, Day.addDays(-2), {Line(FItem, "3")}, {"3"});
  // 3 realised of a line of 2 still counts as realised.
  const int32_t Over = Realized(sokCustomer, Day.addDays(-3), {Line(FItem, "2")}, {"3"});
  const int32_t Cancelled = Realized(sokCustomer, Day, {Line(FItem, "1")}, {""});
  FOrders->SetCancelled(Cancelled, true, QStringLiteral("Anna"));
  // 2 cartons are 24 base units and all 24 are realised. 1 g is 0.001 base units, of which only
  // 0.0009 is realised, so that order stays partial.
  const int32_t Cartons = Realized(sokSupplier, Day, {Line(FItem, "2", QStringLiteral("Karton"))}, {"24"});
  const int32_t Grams = Realized(sokSupplier, Day.addDays(-1), {Line(FItem, "1", QStringLiteral("g"))}, {"0.0009"});
  // 0.5 mg is 0.00005 base units, 0 to four decimals (half to even): nothing is left to realise.
  const int32_t Rounded = Realized(sokCustomer, Day, {Line(FOther, "0.5", QStringLiteral("mg"))}, {""});
  const int32_t Mixed = Realized(sokCustomer, Day, {Line(FItem, "1"), Line(FOther, "4")}, {"1", ""});
  const int32_t LastYear = Realized(sokCustomer, QDate(2024, 12, 31), {Line(FItem, "1")}, {""});
  // An order row with no lines at all, inserted directly and dated 2025-03-09, is listed as new
  // and therefore open.
  FConnection->ExecSQL(QStringLiteral("INSERT INTO zamowienie (id_firma, rodzaj, rok, numer_kolejny, data, kontrahent_nazwa, "
                                      "wersja, anulowane) VALUES (%1, 1, 2025, 99, '2025-03-09 00:00:00.000', 'Jan', 0, 0)").arg(FAlfa));
  const int32_t Empty = static_cast<int32_t>(Integer(QStringLiteral("SELECT MAX(id) FROM zamowienie")));
  Saved(sokCustomer, Day, {Line(FRows->AddProduct(FBeta, QStringLiteral("B1")), "1")}, QStringLiteral("Anna"), FBeta);

  const auto Ids = [](const TStockOrders& AOrders) {
    QList<int32_t> Result;
    for (const TStockOrder& O : AOrders) Result << O.Id;
    return Result;
  };
  const auto List = [&](TStockOrderStateFilter AState, const QDate& AFrom = {}, const QDate& ATo = {},
                        TStockOrderKinds AKinds = {}) {
    return Ids(FOrders->ListOrders(FAlfa, TStockOrderListFilter{AFrom, ATo, AKinds, AState}));
  };
  using L = QList<int32_t>;
  // Lists run newest date first and then higher id first. Empty, Grams and Partial share
  // 2025-03-09, and Empty was written last.
  EXPECT_EQ(List(osfOpen), (L{Mixed, New, Empty, Grams, Partial, LastYear}));
  // Realised includes Over as well as Done. The cancelled order appears only under osfCancelled.
  EXPECT_EQ(List(osfRealized), (L{Rounded, Cartons, Done, Over}));
  EXPECT_EQ(List(osfNew), (L{New, Empty, LastYear}));
  EXPECT_EQ(List(osfPartial), (L{Mixed, Grams, Partial}));
  EXPECT_EQ(List(osfCancelled), L{Cancelled});
  // Both ends of the period are included: Grams on 03-09 and Cartons on 03-10 lie between day−2
  // and Day, and an end date of 2024-12-31 still keeps LastYear.
  EXPECT_EQ(List(osfAll, Day.addDays(-2), Day, {sokSupplier}), (L{Cartons, Grams}));
  EXPECT_EQ(List(osfOpen, {}, QDate(2024, 12, 31)), L{LastYear});

  // Every combination gives what the filter admits of the whole list, with the same lines.
  const TStockOrders All = FOrders->GetOrders(FAlfa, {});
  const auto Text = [](const TStockOrder& O) {
    QStringList Lines;
    for (const TStockOrderLine& Line : O.Lines)
      Lines << QStringLiteral("%1 %2 %3 %4 %5").arg(Line.Code, AmountText(Line.Quantity), Line.LineUnit,
                                                      AmountText(Line.Factor), AmountText(Line.Realized));
    return QStringLiteral("%1 %2: ").arg(O.Id).arg(StockOrderStatus(O)) + Lines.join(QStringLiteral(", "));
  };
  const QList<std::pair<QDate, QDate>> Periods{{{}, {}}, {Day.addDays(-2), Day}, {QDate(2025, 1, 1), {}}, {{}, Day.addDays(-1)}};
  // 4 periods × 4 kind sets × 6 states give 96 filters. Each list is compared, as text of id,
  // status and line figures, with StockOrderPassesFilter applied to the GetOrders result.
  for (const auto& [From, To] : Periods)
    for (const TStockOrderKinds Kinds : {TStockOrderKinds{}, {sokCustomer}, {sokSupplier}, {sokCustomer, sokSupplier}})
      for (const TStockOrderStateFilter State : {osfOpen, osfAll, osfNew, osfPartial, osfRealized, osfCancelled}) {
        const TStockOrderListFilter Filter{From, To, Kinds, State};
        QStringList Expected, Listed;
        for (const TStockOrder& O : All)
          if (StockOrderPassesFilter(O, Filter)) Expected << Text(O);
        for (const TStockOrder& O : FOrders->ListOrders(FAlfa, Filter)) Listed << Text(O);
        EXPECT_EQ(Listed, Expected) << From.toString(Qt::ISODate).toStdString() << ".." << To.toString(Qt::ISODate).toStdString()
                                    << " kinds " << Kinds.Bits() << " state " << State;
      }
}

// Every save raises the version, even of an unchanged order. Saving a copy that still holds the
// older version is refused, and the message names the user who saved last.
TEST_F(OrderStore, VersionConflicts) {
  TStockOrder Mine = Saved(sokCustomer, Day, {Line(FItem, "1")});
  TStockOrder Theirs = Mine;
  FOrders->SaveOrder(Theirs, QStringLiteral("Olek")); // unchanged: still a new version
  EXPECT_EQ(Theirs.Version, 1);
  Mine.Notes = QStringLiteral("moje");
  EXPECT_EQ(SaveError(Mine), QString::fromUtf8("EProductConflictError: Zamówienie ZK 1/2025 zmienił w międzyczasie inny "
                                               "użytkownik (Olek) - zamknij okno i otwórz je ponownie."));

  // The row changes between the check and the update: nothing of the save stays, lines included.
  FConnection->ExecSQL(QStringLiteral("CREATE TRIGGER t_ignore BEFORE UPDATE ON zamowienie BEGIN SELECT RAISE(IGNORE); END"));
  TStockOrder Changed = Theirs;
  Changed.Lines.append(Line(FOther, "4"));
  // The RAISE(IGNORE) trigger makes the update change no row. The save is undone, the stored order
  // keeps its single line, and this message names no user.
  EXPECT_EQ(SaveError(Changed), QString::fromUtf8("EProductConflictError: Zamówienie ZK 1/2025 zmienił w międzyczasie "
                                                  "inny użytkownik - zamknij okno i otwórz je ponownie."));
  EXPECT_EQ(Changed.Lines.size(), 2);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM zamowienie_pozycja")), 1);
}

// Each case changes a copy of a valid saved order in one way and must be refused with its own
// message. Nothing is written before a refusal, so after all cases the highest version is still
// the one the cancel produced.
TEST_F(OrderStore, RefusalsBeforeWriting) {
  const int32_t Service = FRows->AddProduct(FAlfa, QStringLiteral("U1"), 2);
  const int32_t Set = FRows->AddProduct(FAlfa, QStringLiteral("Z1"), 3);
  const int32_t Foreign = FRows->AddProduct(FBeta, QStringLiteral("B1"));
  const TStockOrder Stored = Saved(sokCustomer, Day, {Line(FItem, "1")});
  TStockOrder Cancelled = Saved(sokCustomer, Day, {Line(FItem, "1")});
  FOrders->SetCancelled(Cancelled.Id, true, QStringLiteral("Anna"));

  struct TCase {
    std::function<void(TStockOrder&)> Change;
    const char* Message;
  };
  // Covered in turn: another firm, a changed kind, a cancelled order, a missing id, a product of
  // FBeta, a unit the product lacks, a zero quantity, a set, a party name of only spaces and a
  // tab, and no lines at all.
  const TCase Cases[] = {
      {[&](TStockOrder& O) { O.CompanyId = FBeta; }, "Zamówienie należy do innej firmy."},
      {[&](TStockOrder& O) { O.Kind = sokSupplier; }, "Rodzaju zamówienia ZK 1/2025 nie zmienia się po zapisaniu."},
      {[&](TStockOrder& O) { O = Cancelled; }, "Zamówienie ZK 2/2025 jest anulowane - przywróć je, aby wprowadzić zmiany."},
      {[&](TStockOrder& O) { O.Id = 9999; }, "Nie znaleziono zamówienia - mogło zostać usunięte."},
      {[&](TStockOrder& O) { O.Lines.append(Line(Foreign, "1")); },
       "Pozycja 2: nie znaleziono towaru w kartotece firmy."},
      {[&](TStockOrder& O) { O.Lines.append(Line(FOther, "1", QStringLiteral("kg"))); },
       "Pozycja 2: towar T2 T2 nie ma jednostki „kg”."},
      // Positions come from the array: the third line is position 3 whatever it carried.
      {[&](TStockOrder& O) {
         O.Lines.append(Line(FOther, "1"));
         O.Lines.append(Line(FOther, "0"));
         O.Lines[2].Position = 17;
       },
       "Pozycja 3 (T2 T2): Ilość musi być większa od zera."},
      {[&](TStockOrder& O) { O.Lines.append(Line(Set, "1")); },
       "Pozycja 2 (Z1 Z1): Zestawu nie dodaje się do zamówienia - dodaj jego składniki albo sprzedaj zestaw na fakturze."},
      {[&](TStockOrder& O) { O.Party.Name = QStringLiteral(" \t "); }, "Podaj klienta zamówienia."},
      {[&](TStockOrder& O) { O.Lines.clear(); }, "Dodaj pozycje zamówienia."},
  };
  for (const TCase& Case : Cases) {
    TStockOrder O = Stored;
    Case.Change(O);
    const TStockOrder Before = O;
    EXPECT_EQ(SaveError(O), Refusal(Case.Message)) << Case.Message;
  }
  EXPECT_EQ(Integer(QStringLiteral("SELECT MAX(wersja) FROM zamowienie")), 1); // only the cancel wrote

  // A supplier orders goods only; a customer may order a service.
  EXPECT_EQ(SaveError(NewOrder(sokSupplier, Day, {Line(Service, "1")})),
            Refusal("Pozycja 1 (U1 U1): Do dostawcy zamawia się towary (bez usług i zestawów)."));
  EXPECT_EQ(SaveError(NewOrder(sokCustomer, Day, {Line(Service, "1")})), "(none)");
  EXPECT_EQ(SaveError(NewOrder(sokSupplier, Day, {Line(FItem, "1")})), "(none)");
}

// Unit names match the catalogue regardless of case and outer spaces, and are stored as the
// catalogue spells them. SZT. matches the base unit szt., and PARA, whose factor is 1, is also
// stored as no unit, so both lines store null. Karton stores factor 12, making 2 cartons 24 base
// units.
TEST_F(OrderStore, LineUnits) {
  AddUnit(FItem, "Karton", "12");
  AddUnit(FOther, "para", "1");
  TStockOrder O = Saved(sokCustomer, Day,
                        {Line(FItem, "2", QStringLiteral("SZT.")), Line(FItem, "2", QStringLiteral(" karton ")),
                         Line(FOther, "3", QStringLiteral("PARA"))});
  const auto Stored = [&] {
    return Rows(QStringLiteral("SELECT jednostka, przelicznik FROM zamowienie_pozycja ORDER BY kolejnosc"));
  };
  EXPECT_EQ(Stored(), (QStringList{"null|null", "Karton|12", "null|null"}));
  EXPECT_EQ(O.Lines[1].LineUnit, "Karton");
  EXPECT_EQ(StockOrderLineBaseQuantity(O.Lines[1]), C("24"));
  EXPECT_EQ(StockOrderLineUnitName(O.Lines[2]), "szt.");

  // The saved factor stays while unit and item stay, whatever the catalogue says now.
  FConnection->ExecSQL(QStringLiteral("UPDATE towar_jednostka SET przelicznik = 10 WHERE jednostka = 'Karton'"));
  // Only the case of the unit changes and the item stays the same, so the line keeps its factor 12
  // although the catalogue now says 10. The new Karton line below takes 10.
  O.Lines[1].LineUnit = QStringLiteral("KARTON");
  O.Lines[1].Quantity = C("3");
  FOrders->SaveOrder(O, QStringLiteral("Anna"));
  EXPECT_EQ(Stored(), (QStringList{"null|null", "Karton|12", "null|null"}));
  O.Lines.append(Line(FItem, "1", QStringLiteral("karton")));
  FOrders->SaveOrder(O, QStringLiteral("Anna"));
  EXPECT_EQ(Stored(), (QStringList{"null|null", "Karton|12", "null|null", "Karton|10"}));

  // Even when the catalogue no longer has the unit.
  FConnection->ExecSQL(QStringLiteral("DELETE FROM towar_jednostka WHERE jednostka = 'Karton'"));
  // With the unit gone from the catalogue, the unchanged lines still save with their stored
  // factors. Moving the line to T2 is refused, because T2 has no Karton unit.
  FOrders->SaveOrder(O, QStringLiteral("Anna"));
  EXPECT_EQ(Stored(), (QStringList{"null|null", "Karton|12", "null|null", "Karton|10"}));
  O.Lines[1].ProductId = FOther;
  EXPECT_EQ(SaveError(O), Refusal("Pozycja 2: towar T2 T2 nie ma jednostki „Karton”."));

  // A stored unit without a usable factor reads as the base unit.
  FConnection->ExecSQL(QStringLiteral("UPDATE zamowienie_pozycja SET przelicznik = 0 WHERE kolejnosc = 2"));
  ASSERT_TRUE(FOrders->FindOrder(O.Id, O));
  EXPECT_TRUE(O.Lines[1].LineUnit.isEmpty());
  EXPECT_EQ(O.Lines[1].Factor, C("1"));
}

// With 6 of 10 realised on the first line, that line may not be removed, moved to another product
// or cut below 6. FindOrder runs first so that O carries the stored line ids and realised
// quantity.
TEST_F(OrderStore, RealizedLinesRules) {
  TStockOrder O = Saved(sokCustomer, Day, {Line(FItem, "10"), Line(FOther, "4"), Line(FOther, "1")});
  Realize(O.Lines[0].Id, "6");
  FOrders->FindOrder(O.Id, O);

  TStockOrder Removed = O;
  Removed.Lines.removeFirst();
  EXPECT_EQ(SaveError(Removed), Refusal("Pozycja T1 T1 ma realizację (6 szt.) - nie można jej usunąć; zmniejsz ilość do "
                                        "zrealizowanej."));
  TStockOrder Swapped = O;
  Swapped.Lines[0].ProductId = FOther;
  EXPECT_EQ(SaveError(Swapped), Refusal("Pozycja T1 T1 ma realizację - nie można zmienić jej towaru."));
  // The realised quantity comes from the store, not from the caller.
  TStockOrder Reduced = O;
  Reduced.Lines[0].Quantity = C("5");
  Reduced.Lines[0].Realized = Currency();
  EXPECT_EQ(SaveError(Reduced),
            Refusal("Pozycja 1 (T1 T1): ilość nie może być mniejsza niż zrealizowana (6 szt.)."));

  // Exactly the realised quantity passes; unrealised lines may go, new ones come, positions close up.
  Reduced.Lines[0].Quantity = C("6");
  Reduced.Lines.removeAt(1);
  Reduced.Lines.append(Line(FItem, "7"));
  FOrders->SaveOrder(Reduced, QStringLiteral("Anna"));
  // Kept lines keep their ids. The former third line moves up to position 2 and the new line takes
  // position 3.
  EXPECT_EQ(Rows(QStringLiteral("SELECT id, kolejnosc, ilosc FROM zamowienie_pozycja ORDER BY kolejnosc")),
            (QStringList{QStringLiteral("%1|1|6").arg(O.Lines[0].Id), QStringLiteral("%1|2|1").arg(O.Lines[2].Id),
                         QStringLiteral("%1|3|7").arg(Reduced.Lines[2].Id)}));
  // The first line has all its 6 realised but the other lines are open, so the order is partial.
  EXPECT_EQ(StockOrderStatus(Reduced), StockOrderStatusPartial);

  // A line carrying another order's line id becomes a line of this order; the other order is untouched.
  const TStockOrder Another = Saved(sokCustomer, Day, {Line(FOther, "9")});
  TStockOrder Copied = Reduced;
  Copied.Lines.append(Another.Lines[0]);
  FOrders->SaveOrder(Copied, QStringLiteral("Anna"));
  ASSERT_EQ(Copied.Lines.size(), 4);
  // Saving gives the copied line a new id in this order. The other order still has its single line
  // at position 1.
  EXPECT_NE(Copied.Lines[3].Id, Another.Lines[0].Id);
  TStockOrder Reread;
  ASSERT_TRUE(FOrders->FindOrder(Another.Id, Reread));
  EXPECT_EQ(Reread.Lines.size(), 1);
  EXPECT_EQ(Reread.Lines[0].Position, 1);
}

TEST_F(OrderStore, FindByNumber) {
  const TStockOrder Zk = Saved(sokCustomer, Day, {Line(FItem, "1")});
  // Eleven supplier orders are saved before Zd, so its sequence number has two digits.
  for (int i = 0; i < 11; ++i) Saved(sokSupplier, Day, {Line(FItem, "1")});
  const TStockOrder Zd = Saved(sokSupplier, Day, {Line(FItem, "1")});
  ASSERT_EQ(StockOrderNumber(Zd), "ZD 12/2025");
  Realize(Zd.Lines[0].Id, "1");

  struct TCase {
    const char* Text;
    int32_t Firm;
    int32_t Id;
  };
  // Case of the prefix, outer spaces, a missing space and spaces around the slash are tolerated. A
  // two-digit year, an unknown prefix, a dash for the slash, another firm, an unused number,
  // trailing text and sequence numbers beyond the 32-bit range are not found.
  const TCase Cases[] = {
      {"  zd 12/2025 ", FAlfa, Zd.Id},   {"ZD12/2025", FAlfa, Zd.Id},      {"zk 1 / 2025", FAlfa, Zk.Id},
      {"ZK 12/25", FAlfa, 0},            {"ZW 12/2025", FAlfa, 0},         {"ZK 12-2025", FAlfa, 0},
      {"ZD 12/2025", FBeta, 0},          {"ZK 2/2025", FAlfa, 0},          {"ZK 1/2025 x", FAlfa, 0},
      {"ZK 99999999999/2025", FAlfa, 0}, {"ZK 2147483648/2025", FAlfa, 0}, {"", FAlfa, 0},
  };
  for (const TCase& Case : Cases) {
    TStockOrder Found;
    // Set to −1 so the check shows that a failed lookup resets Id to 0 instead of leaving the
    // caller's value.
    Found.Id = -1;
    const bool Ok = FOrders->FindByNumber(Case.Firm, QString::fromLatin1(Case.Text), Found);
    EXPECT_EQ(Ok, Case.Id != 0) << Case.Text;
    EXPECT_EQ(Found.Id, Case.Id) << Case.Text;
  }
  TStockOrder Found;
  ASSERT_TRUE(FOrders->FindByNumber(FAlfa, QStringLiteral("ZD 12/2025"), Found));
  // FindByNumber loads the realisation rows, each with the product text, document number and
  // source.
  ASSERT_EQ(Found.Realizations.size(), 1);
  EXPECT_EQ(Found.Realizations[0].ProductText, "T1 T1");
  EXPECT_EQ(Found.Realizations[0].DocumentNumber, "WZ 1/2025");
  EXPECT_EQ(Found.Realizations[0].Source, osrIssue);
}

// Realisations come sorted by date, not by line, and on one date 901 comes before 903. Each line's
// Realized sums its rows: 2 + 3 = 5.
TEST_F(OrderStore, RealizationsOfOneOrder) {
  TStockOrder O = Saved(sokCustomer, Day, {Line(FItem, "10"), Line(FOther, "4")});
  Realize(O.Lines[1].Id, "1", 901, QDate(2025, 3, 5));
  Realize(O.Lines[0].Id, "2", 902, QDate(2025, 3, 1));
  Realize(O.Lines[0].Id, "3", 903, QDate(2025, 3, 5));
  ASSERT_TRUE(FOrders->FindOrder(O.Id, O));
  ASSERT_EQ(O.Realizations.size(), 3);
  EXPECT_EQ(O.Realizations[0].DocumentId, 902);
  EXPECT_EQ(O.Realizations[1].DocumentId, 901);
  EXPECT_EQ(O.Realizations[1].ProductId, FOther);
  EXPECT_EQ(O.Realizations[1].Date, QDate(2025, 3, 5));
  EXPECT_EQ(O.Realizations[2].Quantity, C("3"));
  EXPECT_EQ(O.Lines[0].Realized, C("5"));

  TStockOrder Missing;
  Missing.Id = 5;
  // A missing id returns false and still resets the order passed in, so Id goes from 5 to 0.
  EXPECT_FALSE(FOrders->FindOrder(9999, Missing));
  EXPECT_EQ(Missing.Id, 0);
}

// Setting the state an order already has writes nothing and keeps the version. Each real change
// raises the version and records the user and the clock's time. A partly realised order may be
// cancelled, but once 10 of 10 and 2 of 2 are realised, cancelling is refused.
TEST_F(OrderStore, CancelAndRestore) {
  const TStockOrder O = Saved(sokCustomer, Day, {Line(FItem, "10"), Line(FOther, "2")});
  const auto Version = [&] { return Integer(QStringLiteral("SELECT wersja FROM zamowienie WHERE id = %1").arg(O.Id)); };

  FOrders->SetCancelled(O.Id, false, QStringLiteral("Olek")); // already so: nothing written
  EXPECT_EQ(Version(), 0);
  Realize(O.Lines[0].Id, "4");
  FNow = FNow.addSecs(60);
  FOrders->SetCancelled(O.Id, true, QStringLiteral("Olek")); // partly realised may be cancelled
  TStockOrder Read;
  FOrders->FindOrder(O.Id, Read);
  EXPECT_TRUE(Read.Cancelled);
  EXPECT_EQ(StockOrderStatus(Read), StockOrderStatusCancelled);
  EXPECT_EQ(Read.Version, 1);
  EXPECT_EQ(Read.ModifiedBy, "Olek");
  EXPECT_EQ(Read.ModifiedAt, FNow);
  FOrders->SetCancelled(O.Id, true, QStringLiteral("Anna"));
  EXPECT_EQ(Version(), 1);
  FOrders->SetCancelled(O.Id, false, QStringLiteral("Anna"));
  EXPECT_EQ(Version(), 2);

  Realize(O.Lines[0].Id, "6");
  Realize(O.Lines[1].Id, "2");
  EXPECT_EQ(ErrorOf([&] { FOrders->SetCancelled(O.Id, true, QStringLiteral("Anna")); }),
            Refusal("Zamówienie ZK 1/2025 jest zrealizowane - nie anuluje się go."));
  EXPECT_EQ(ErrorOf([&] { FOrders->SetCancelled(9999, true, QStringLiteral("Anna")); }),
            Refusal("Nie znaleziono zamówienia - mogło zostać usunięte."));
}

// Deletion is refused when the order has realisation rows, or when an issue document names it
// through id_zamowienie, even a document with no lines. An order with neither is deleted along
// with its lines.
TEST_F(OrderStore, DeleteRules) {
  const TStockOrder Realized = Saved(sokCustomer, Day, {Line(FItem, "10")});
  Realize(Realized.Lines[0].Id, "1");
  const TStockOrder Issued = Saved(sokCustomer, Day, {Line(FItem, "10")});
  const int32_t Wz = FRows->AddDocument(FAlfa, 4, Day); // its lines are all gone
  SqlExecute(*FConnection, QStringLiteral("UPDATE magazyn_dokument SET id_zamowienie = :z WHERE id = :id"),
             {{"z", Issued.Id}, {"id", Wz}});
  const TStockOrder Plain = Saved(sokCustomer, Day, {Line(FItem, "1"), Line(FOther, "1")});

  const auto DeleteError = [&](int32_t AId) { return ErrorOf([&] { FOrders->DeleteOrder(AId); }); };
  EXPECT_EQ(DeleteError(Realized.Id), Refusal("Zamówienie ZK 1/2025 ma realizacje - zamiast usuwać, anuluj je."));
  EXPECT_EQ(DeleteError(Issued.Id), Refusal("Do zamówienia ZK 2/2025 są wydania (WZ) - zamiast usuwać, anuluj je."));
  EXPECT_EQ(DeleteError(9999), Refusal("Nie znaleziono zamówienia - mogło zostać usunięte."));
  EXPECT_EQ(DeleteError(Plain.Id), "(none)");
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM zamowienie")), 2);
  EXPECT_EQ(Integer(QStringLiteral("SELECT COUNT(*) FROM zamowienie_pozycja WHERE id_zamowienie = %1").arg(Plain.Id)), 0);
}

// Equal tax id digits make two parties the same whatever their names or ids, and unequal digits
// separate them even with the same id and name. When either side has no digits, two nonzero ids
// decide. Where an id is 0, names compared without case and outer spaces decide, and two empty
// parties do not count as the same.
TEST(OrderParty, SameParty) {
  const auto P = [](int32_t AId, const char* AName, const char* ATaxId) {
    return TStockParty::Make(AId, QString::fromUtf8(AName), QString::fromUtf8(ATaxId));
  };
  struct TCase {
    TStockParty Left;
    TStockParty Right;
    bool Same;
  };
  const TCase Cases[] = {
      {P(1, "Alfa", "PL 525-000-00-00"), P(2, "Inna nazwa", "525 000 00 00"), true},
      {P(1, "Alfa", "5250000000"), P(1, "Alfa", "5250000001"), false},
      {P(1, "Alfa", ""), P(1, "Beta", ""), true},
      {P(1, "Alfa", ""), P(2, "Alfa", ""), false},
      {P(1, "Alfa", "PL"), P(2, "Alfa", "5250000000"), false}, // no digits on one side: the ids decide
      {P(0, " Łódź Sp. ", ""), P(5, "łódź sp.", ""), true},
      {P(0, "Alfa", ""), P(5, "Beta", ""), false},
      {P(0, "", ""), P(0, "", ""), false},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(TStockOrderRepository::SameParty(Case.Left, Case.Right), Case.Same)
        << Case.Left.Name.toStdString() << " / " << Case.Right.Name.toStdString();
}
