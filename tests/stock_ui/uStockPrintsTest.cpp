/*
 * Checks the printouts TStockPrints builds by comparing their plain text line by line: warehouse
 * documents, stock on a day, batches, orders, turnover, stocktaking sheets with their differences,
 * and price lists. It also checks the price formatting and a PDF export read back with pdftotext.
 * The fixture stores a PW of T1 batch A1 (5 × 2.5) and 1250 T2 at 0.1234, then a kind-2 document
 * taking 250 T2 two days later, and rebuilds FIFO. Stock on 31 March is therefore 5 T1 and 1000
 * T2. Lines() splits a printout into rows and shortens each signature run of dots to "…".
 */
#include "stock_ui/uStockPrints.h"

#include "ui/uPrintReport.h"
#include "uStockUiTestDatabase.h"

namespace {

// Only this exact run of dots is turned into "…" by Lines.
const QString Dots = QStringLiteral("................................");

TCompany Firm() {
  TCompany Company;
  InitCompany(Company, ckBusiness);
  Company.ShortName = QStringLiteral("Alfa");
  Company.Name = QStringLiteral("Alfa Sp. z o.o.");
  Company.AddressLine1 = QString::fromUtf8("ul. Długa 1");
  Company.AddressLine2 = QStringLiteral("00-001 Warszawa");
  Company.Nip = QStringLiteral("1234563218");
  return Company;
}

// The document's text lines, dots shown as "…".
QStringList Lines(const TPrintDocument& ADocument) {
  QString Text = ADocument.Text();
  // Every printout's text must end with CRLF; dropping it before the split avoids an empty last
  // element.
  EXPECT_TRUE(Text.endsWith(QStringLiteral("\r\n")));
  Text.chop(2);
  return Text.replace(Dots, QString::fromUtf8("…")).split(QStringLiteral("\r\n"));
}

// toStdString gives UTF-8, so the result compares with UTF-8 literals passed through U8.
std::string Joined(const QStringList& AList) { return AList.join(u'\n').toStdString(); }
std::string U8(const char* AText) { return AText; }

// A line for product 0 whose quantity and price are parsed with half-away-from-zero rounding; its
// name is "Towar " followed by the code and its unit is "szt.".
TStockLine Line(int APosition, const char* ACode, const char* AQuantity, const char* APrice,
                TStockLineRole ARole = slrItem) {
  TStockLine L = InitStockLine(0, Currency::Parse(QString::fromLatin1(AQuantity), rndHalfAwayFromZero),
                               Currency::Parse(QString::fromLatin1(APrice), rndHalfAwayFromZero), ARole);
  L.Position = APosition;
  L.Code = QString::fromUtf8(ACode);
  L.Name = QStringLiteral("Towar ") + L.Code;
  L.UnitName = QStringLiteral("szt.");
  return L;
}

} // namespace

class StockPrints : public TStockDatabaseTest {
protected:
  void SetUp() override {
    TStockDatabaseTest::SetUp();
    // T1 is added with an extra true argument that T2 lacks; its receipt line below carries batch
    // A1 and an expiry date.
    FT1 = FRows->AddProduct(FAlfa, QStringLiteral("T1"), 1, C("2.5"), true);
    FT2 = FRows->AddProduct(FAlfa, QStringLiteral("T2"), 1, C("0.1234"));
    FPw = FRows->AddDocument(FAlfa, 1, D("2025-03-10"));
    TTestStockLine Batch;
    Batch.ProductId = FT1;
    Batch.Quantity = C("5");
    Batch.Price = C("2.5");
    Batch.Batch = QStringLiteral("A1");
    Batch.Expiry = D("2026-01-31");
    FRows->AddLine(FPw, Batch);
    FRows->AddLine(FPw, FT2, C("1250"), C("0.1234"));
    // A kind-2 document on the 12th takes 250 T2 out, leaving 1000 after the FIFO rebuild.
    FRows->AddLine(FRows->AddDocument(FAlfa, 2, D("2025-03-12")), FT2, C("-250"), C("0.1234"));
    FRepository->RebuildFifo({FT1, FT2});
  }

  TStockDocument Read(int32_t AId) {
    TStockDocument Document;
    EXPECT_TRUE(FRepository->FindDocument(AId, Document));
    return Document;
  }

  int32_t FT1 = 0, FT2 = 0, FPw = 0;
};

TEST_F(StockPrints, WarehouseDocument) {
  // Values: 5 × 2,50 = 12,50 and 1 250 × 0,1234 = 154,25, so the receipt totals 166,75; a receipt
  // line's name shows its batch and expiry.
  const TPrintDocument Printout = TStockPrints::Document(Firm(), Read(FPw));
  EXPECT_FALSE(Printout.Landscape);
  EXPECT_EQ(Joined(Lines(Printout)),
            U8("Przyjęcie wewnętrzne PW 1/2025\n"
               "Alfa (NIP 123-456-32-18)\n"
               "Dokument magazynowy\n"
               "Firma: Alfa (NIP 123-456-32-18)\n"
               "Dokument: PW 1/2025 (Przyjęcie wewnętrzne)\n"
               "Data: 2025.03.10\n"
               "Lp. | Kod | Nazwa | J.m. | Przychód | Rozchód | Cena (zł) | Wartość (zł) | Zestaw / rola\n"
               "1 | T1 | T1 (partia A1 ważna do 2026.01.31) | szt. | 5 |  | 2,50 | 12,50 | \n"
               "2 | T2 | T2 | szt. | 1 250 |  | 0,1234 | 154,25 | \n"
               " |  | Wartość przychodu |  |  |  |  | 166,75 | \n"
               "Pozycji: 2.   Wystawił: …   Zatwierdził: …   Przyjął: …"));

  // An external issue from a fiscal receipt with an invoice, a set's component in packs of 10.
  TStockDocument Issue = InitStockDocument(FAlfa, sdkSale, D("2025-03-11"));
  Issue.Year = 2025;
  Issue.Sequence = 7;
  Issue.Source = ssFiscalReceipt;
  Issue.SourceNumber = QStringLiteral("P/15");
  Issue.Party = TStockParty::Make(3, QStringLiteral("Beta"), QStringLiteral("5260250274"));
  Issue.InvoiceId = 9;
  Issue.InvoiceNumber = QStringLiteral("FV 9/2025");
  Issue.Description = QString::fromUtf8("Sprzedaż detaliczna");
  // -20 base units in packs of 10 print as 2 op. issued at 10 × 2,50 = 25,00 per pack, so the line
  // is worth 50,00.
  TStockLine Pack = Line(1, "T1", "-20", "2.5");
  Pack.LineUnit = QStringLiteral("op.");
  Pack.Factor = C("10");
  Pack.Batch = QStringLiteral("A1"); // an issue line prints the bare name
  // 1 × 0,125 rounds half away from zero to 0,13; the component with a set shows the set's name,
  // and the one without shows just "składnik".
  TStockLine Part = Line(2, "T2", "-1", "0.125", slrComponent);
  Part.SetId = 5;
  Part.SetName = QStringLiteral("Zestaw Z");
  Issue.Lines = {Pack, Part, Line(3, "T3", "-1", "1", slrComponent)};
  // The issue total is 50,00 + 0,13 + 1,00 = 51,13; negative quantities print as positive numbers
  // in the Rozchód column.
  EXPECT_EQ(Joined(Lines(TStockPrints::Document(Firm(), Issue))),
            U8("Wydanie do paragonu WZ 7/2025\n"
               "Alfa (NIP 123-456-32-18)\n"
               "Dokument magazynowy\n"
               "Firma: Alfa (NIP 123-456-32-18)\n"
               "Dokument: WZ 7/2025 (Wydanie do paragonu)\n"
               "Data: 2025.03.11\n"
               "Odbiorca: Beta (NIP 5260250274)\n"
               "Faktura: FV 9/2025\n"
               "Paragon: P/15\n"
               "Opis: Sprzedaż detaliczna\n"
               "Lp. | Kod | Nazwa | J.m. | Przychód | Rozchód | Cena (zł) | Wartość (zł) | Zestaw / rola\n"
               "1 | T1 | Towar T1 | op. |  | 2 | 25,00 | 50,00 | \n"
               "2 | T2 | Towar T2 | szt. |  | 1 | 0,125 | 0,13 | składnik: Zestaw Z\n"
               "3 | T3 | Towar T3 | szt. |  | 1 | 1,00 | 1,00 | składnik\n"
               " |  | Wartość rozchodu |  |  |  |  | 51,13 | \n"
               "Pozycji: 3.   Wystawił: …   Zatwierdził: …   Wydał: …   Odebrał: …"));
}

TEST_F(StockPrints, ReceiverLabelAndSourceCaptions) {
  const struct {
    TStockDocumentKind Kind;
    TStockSource Source;
    QList<const char*> Quantities;
    // The caption shown depends on the kind and the source, and so does the sign-off line in
    // Notes.
    const char* Pairs;  // the pairs after "Data"
    const char* Notes;
  } Cases[] = {
      {sdkTransfer, ssNone, {"-2", "2"}, "Faktura dostawcy: X/1", "Pozycji: 2.   Wystawił: …   Zatwierdził: …   Przyjął / wydał: …"},
      {sdkReceipt, ssInventory, {}, "Inwentaryzacja: X/1", "Pozycji: 0.   Wystawił: …   Zatwierdził: …   Wydał: …"},
      {sdkSale, ssSalesInvoice, {"-1"}, "Faktura: X/1", "Pozycji: 1.   Wystawił: …   Zatwierdził: …   Wydał: …"},
      {sdkPurchase, ssDelivery, {"1"}, "Faktura dostawcy: X/1", "Pozycji: 1.   Wystawił: …   Zatwierdził: …   Przyjął: …"},
  };
  for (const auto& Case : Cases) {
    TStockDocument Document = InitStockDocument(FAlfa, Case.Kind, D("2025-03-11"));
    Document.SourceNumber = QStringLiteral("X/1");
    Document.Source = Case.Source;
    int Position = 0;
    // Case.Quantities holds 2, 0, 1 and 1 quantities, so the four documents get that many lines.
    for (const char* Quantity : Case.Quantities) Document.Lines << Line(++Position, "T1", Quantity, "1");
    const TPrintDocument Printout = TStockPrints::Document(Firm(), Document);
    const TPrintSection& Section = Printout.Sections[0];
    EXPECT_EQ(Section.Pairs.last().Caption + QStringLiteral(": ") + Section.Pairs.last().Value,
              QString::fromUtf8(Case.Pairs));
    EXPECT_EQ(Lines(Printout).last(), QString::fromUtf8(Case.Notes));
    // In each case here the section has as many totals as lines: 2, 0, 1 and 1.
    EXPECT_EQ(Section.Totals.size(), Case.Quantities.size());
  }
}

TEST_F(StockPrints, StockOnADayAndBatches) {
  TProducts Stock = FRepository->GetStockAt(FAlfa, D("2025-03-31"));
  TProduct Service;
  InitProduct(Service, FAlfa, pkService);
  Service.Code = QStringLiteral("U1");
  // The service is added to the stock list but prints no row.
  Stock << Service;
  // 5 × 2,50 = 12,50 and 1 000 × 0,1234 = 123,40, totalling 135,90 at FIFO purchase prices.
  EXPECT_EQ(Joined(Lines(TStockPrints::StockState(Firm(), D("2025-03-31"), Stock))),
            U8("Stan magazynu\n"
               "Alfa (NIP 123-456-32-18) - na koniec dnia 2025.03.31\n"
               "Stan towarów (wycena według partii FIFO)\n"
               "Lp. | Kod | Nazwa | J.m. | Stan | Cena zakupu (zł) | Wartość (zł)\n"
               "1 | T1 | T1 | szt. | 5 | 2,50 | 12,50\n"
               "2 | T2 | T2 | szt. | 1 000 | 0,1234 | 123,40\n"
               " |  | Razem |  |  |  | 135,90"));
  // With only the service the table is empty and its total is 0,00, followed by the "no stock"
  // note; mid(3) skips the three heading lines.
  EXPECT_EQ(Joined(Lines(TStockPrints::StockState(Firm(), D("2025-03-31"), {Service})).mid(3)),
            U8("Lp. | Kod | Nazwa | J.m. | Stan | Cena zakupu (zł) | Wartość (zł)\n"
               " |  | Razem |  |  |  | 0,00\n"
               "Brak towarów na stanie."));

  const TStockBatches Batches = FRepository->GetBatches(FAlfa);
  // On 2026-01-31 batch A1 is still within date. The scope text only adds the "Zakres" line, and
  // both batches in the list still print.
  const TPrintDocument OnExpiry = TStockPrints::Batches(Firm(), Batches, D("2026-01-31"), QStringLiteral("T1"));
  EXPECT_TRUE(OnExpiry.Landscape);
  EXPECT_EQ(Joined(Lines(OnExpiry)),
            U8("Partie towarów\n"
               "Alfa (NIP 123-456-32-18) - na dzień 2026.01.31\n"
               "Partie towarów w magazynie (pozostała ilość, wycena FIFO)\n"
               "Firma: Alfa (NIP 123-456-32-18)\n"
               "Na dzień: 2026.01.31\n"
               "Zakres: T1\n"
               "Lp. | Kod | Nazwa | Magazyn | Partia | Ważna do | Przyjęcie | Ilość | J.m. | Cena (zł) | Wartość (zł)\n"
               "1 | T1 | T1 | Magazyn główny | A1 | 2026.01.31 | PW 1/2025 | 5 | szt. | 2,50 | 12,50\n"
               "2 | T2 | T2 | Magazyn główny |  |  | PW 1/2025 | 1 000 | szt. | 0,1234 | 123,40\n"
               " |  | Razem |  |  |  |  |  |  |  | 135,90\n"
               "Partii: 2, w tym po terminie ważności: 0."));
  TStockBatches Opening{Batches[0]};
  Opening[0].SourceLineId = 0;
  const QStringList After = Lines(TStockPrints::Batches(Firm(), Opening, D("2026-02-01"), {}));
  // With an empty scope there is no "Zakres" line, so row 6 is the first batch. On 2026-02-01 its
  // expiry of 2026-01-31 has passed.
  EXPECT_EQ(After[6].toStdString(),
            U8("1 | T1 | T1 | Magazyn główny | A1 | 2026.01.31 (po terminie) | stan sprzed FIFO | 5 | szt. | 2,50 | 12,50"));
  EXPECT_EQ(After.last(), QString::fromUtf8("Partii: 1, w tym po terminie ważności: 1."));
  // An empty batch list prints the "no batches" note as its last line.
  EXPECT_EQ(Lines(TStockPrints::Batches(Firm(), {}, D("2026-02-01"), {})).last(),
            QStringLiteral("Brak partii dla wybranego zakresu."));
}

TEST_F(StockPrints, Orders) {
  TStockOrder Order = InitStockOrder(FAlfa, sokCustomer, D("2025-03-01"));
  Order.Year = 2025;
  Order.Sequence = 4;
  Order.DueDate = D("2025-03-20");
  Order.Party = TStockParty::Make(3, QStringLiteral("Beta"), {});
  Order.PartyReference = QStringLiteral("ZAM/77");
  Order.Notes = QString::fromUtf8("Dostawa rano");
  Order.Cancelled = true;
  // 3 packs of 10 at 25 per pack are worth 75,00; the 15 base units realised print as 1,5 packs.
  TStockOrderLine Boxes = InitStockOrderLine(FT1, C("3"), C("25"), QStringLiteral("op."), C("10"));
  Boxes.Position = 1;
  Boxes.Code = QStringLiteral("T1");
  Boxes.Name = QStringLiteral("Towar T1");
  Boxes.UnitName = QStringLiteral("szt.");
  Boxes.Realized = C("15");
  // 1,5 × 0,3333 = 0,49995, printed as 0,50, and the total is 75,50.
  TStockOrderLine Loose = InitStockOrderLine(FT2, C("1.5"), C("0.3333"), {}, {});
  Loose.Position = 2;
  Loose.Code = QStringLiteral("T2");
  Loose.Name = QStringLiteral("Towar T2");
  Loose.UnitName = QStringLiteral("kg");
  Order.Lines = {Boxes, Loose};
  // A customer order shows the due date, the state ANULOWANE for a cancelled order, and the notes;
  // the company is the seller.
  EXPECT_EQ(Joined(Lines(TStockPrints::Order(Firm(), Order))),
            U8("Zamówienie od klienta ZK 4/2025\n"
               "Alfa (NIP 123-456-32-18)\n"
               "Zamówienie od klienta\n"
               "Sprzedawca: Alfa Sp. z o.o., ul. Długa 1 00-001 Warszawa, NIP 123-456-32-18\n"
               "Klient: Beta\n"
               "Numer zamówienia: ZK 4/2025\n"
               "Data zamówienia: 2025.03.01\n"
               "Termin realizacji: 2025.03.20\n"
               "Numer zamówienia klienta: ZAM/77\n"
               "Stan: ANULOWANE\n"
               "Uwagi: Dostawa rano\n"
               "Lp. | Kod | Nazwa | J.m. | Ilość | Cena netto (zł) | Wartość netto (zł) | Zrealizowano\n"
               "1 | T1 | Towar T1 | op. | 3 | 25,00 | 75,00 | 1,5\n"
               "2 | T2 | Towar T2 | kg | 1,5 | 0,3333 | 0,50 | \n"
               " |  | Razem |  |  |  | 75,50 | \n"
               "Pozycji: 2.   Przyjął zamówienie: …"));

  Order.Kind = sokSupplier;
  Order.DueDate = {};
  Order.Cancelled = false;
  Order.Notes.clear();
  const TPrintDocument Supplier = TStockPrints::Order(Firm(), Order);
  // A supplier order has no "Zrealizowano" column, so it has seven.
  EXPECT_EQ(Supplier.Sections[0].Columns.size(), 7);
  // With no due date, no cancellation and no notes those lines drop out; the party reference is
  // captioned "Numer dostawcy".
  EXPECT_EQ(Joined(Lines(Supplier)),
            U8("Zamówienie do dostawcy ZD 4/2025\n"
               "Alfa (NIP 123-456-32-18)\n"
               "Zamówienie do dostawcy\n"
               "Zamawiający: Alfa Sp. z o.o., ul. Długa 1 00-001 Warszawa, NIP 123-456-32-18\n"
               "Dostawca: Beta\n"
               "Numer zamówienia: ZD 4/2025\n"
               "Data zamówienia: 2025.03.01\n"
               "Numer dostawcy: ZAM/77\n"
               "Lp. | Kod | Nazwa | J.m. | Ilość | Cena netto (zł) | Wartość netto (zł)\n"
               "1 | T1 | Towar T1 | op. | 3 | 25,00 | 75,00\n"
               "2 | T2 | Towar T2 | kg | 1,5 | 0,3333 | 0,50\n"
               " |  | Razem |  |  |  | 75,50\n"
               "Pozycji: 2.   Zamawiający: …"));
}

TEST_F(StockPrints, Turnover) {
  // From 11 to 31 March in every warehouse (-1): opening stock is the PW, 5 T1 (12,50) and 1 250
  // T2 (154,25). The only movement is the 250 T2 out at 0,1234 = 30,85, leaving 1 000 worth
  // 123,40.
  const TStockTurnoverReport Report =
      TStockTurnover::Load(*FRepository, FAlfa, TStockTurnoverFilter::Make(D("2025-03-11"), D("2025-03-31"), -1, {}));
  const TPrintDocument Printout = TStockPrints::Turnover(Firm(), Report, {});
  EXPECT_TRUE(Printout.Landscape);
  EXPECT_EQ(Joined(Lines(Printout)),
            U8("Obroty towarów\n"
               "Alfa (NIP 123-456-32-18) - od 2025.03.11 do 2025.03.31\n"
               "Obroty towarów (ilości i wartości z dokumentów magazynowych)\n"
               "Okres: od 2025.03.11 do 2025.03.31\n"
               "Magazyn: wszystkie (bez przesunięć MM)\n"
               "Lp. | Kod | Nazwa | J.m. | Stan pocz. | Wartość pocz. | Przychód | Wartość przych. | Rozchód | "
               "Wartość rozch. | Stan końc. | Wartość końc.\n"
               "1 | T1 | T1 | szt. | 5 | 12,50 | 0 | 0,00 | 0 | 0,00 | 5 | 12,50\n"
               "2 | T2 | T2 | szt. | 1 250 | 154,25 | 0 | 0,00 | 250 | 30,85 | 1 000 | 123,40\n"
               " |  | Razem |  |  | 166,75 |  | 0,00 |  | 30,85 |  | 135,90\n"
               "Towarów: 2.\n"
               "Rodzaje dokumentów w okresie\n"
               "Rodzaj | Dokumentów | Przychód (zł) | Rozchód (zł)\n"
               "RW - Rozchód wewnętrzny | 1 | 0,00 | 30,85\n"
               "Razem |  | 0,00 | 30,85"));
  // The second section summarises the period by document kind, here one RW.
  ASSERT_EQ(Printout.Sections.size(), 2);

  // No start date, warehouse 0 and group Owoce; the company's documents are all dated in March, so
  // nothing lies before 31 January.
  const TStockTurnoverReport Empty = TStockTurnover::Load(
      *FRepository, FAlfa, TStockTurnoverFilter::Make({}, D("2025-01-31"), 0, QStringLiteral("Owoce")));
  const TPrintDocument Nothing = TStockPrints::Turnover(Firm(), Empty, QString::fromUtf8("Magazyn główny"));
  // With no movements the by-kind section is left out.
  ASSERT_EQ(Nothing.Sections.size(), 1);
  // The warehouse name passed in and the group filter appear as caption lines, and the period is
  // printed as "do 2025.01.31".
  EXPECT_EQ(Joined(Lines(Nothing).mid(1)),
            U8("Alfa (NIP 123-456-32-18) - do 2025.01.31\n"
               "Obroty towarów (ilości i wartości z dokumentów magazynowych)\n"
               "Okres: do 2025.01.31\n"
               "Magazyn: Magazyn główny\n"
               "Grupa towarów: Owoce\n"
               "Lp. | Kod | Nazwa | J.m. | Stan pocz. | Wartość pocz. | Przychód | Wartość przych. | Rozchód | "
               "Wartość rozch. | Stan końc. | Wartość końc.\n"
               " |  | Razem |  |  | 0,00 |  | 0,00 |  | 0,00 |  | 0,00\n"
               "Brak towarów ze stanem albo ruchem w okresie."));
}

TEST_F(StockPrints, StocktakingSheetAndDifferences) {
  TStockInventory Sheet;
  Sheet.InitNew(FAlfa, D("2025-03-31"));
  Sheet.Year = 2025;
  Sheet.Sequence = 2;
  Sheet.Group = QStringLiteral("Owoce");
  Sheet.WarehouseName = QString::fromUtf8("Magazyn główny");
  Sheet.Closed = true;
  Sheet.ReceiptNumber = QStringLiteral("PW 5/2025");
  auto Add = [&](const char* ACode, const char* AStock, const char* ACounted, bool AIsCounted, const char* APrice) {
    TStockInventoryLine L;
    L.Position = static_cast<int32_t>(Sheet.Lines.size()) + 1;
    L.Code = QString::fromUtf8(ACode);
    L.Name = QStringLiteral("Towar ") + L.Code;
    L.UnitName = QStringLiteral("szt.");
    L.Stock = C(AStock);
    L.Counted = C(ACounted);
    L.IsCounted = AIsCounted;
    L.Price = C(APrice);
    Sheet.Lines << L;
  };
  // T1 counted 7 against 5, T2 not counted, T3 counted 0 against 3.
  Add("T1", "5", "7", true, "2.5");
  Add("T2", "1000", "0", false, "0.1234");
  Add("T3", "3", "0", true, "1.005");
  // An uncounted line leaves "Spisano" blank, while a counted 0 prints as 0.
  EXPECT_EQ(Joined(Lines(TStockPrints::InventorySheet(Firm(), Sheet, true, true))),
            U8("Arkusz spisu INW 2/2025\n"
               "Alfa (NIP 123-456-32-18)\n"
               "Arkusz spisu z natury - inwentaryzacja magazynowa\n"
               "Firma: Alfa (NIP 123-456-32-18)\n"
               "Inwentaryzacja: INW 2/2025 (zamknięta)\n"
               "Stan na koniec dnia: 2025.03.31\n"
               "Magazyn: Magazyn główny\n"
               "Grupa towarów: Owoce\n"
               "Lp. | Kod | Nazwa | J.m. | Stan | Spisano | Uwagi\n"
               "1 | T1 | Towar T1 | szt. | 5 | 7 | \n"
               "2 | T2 | Towar T2 | szt. | 1 000 |  | \n"
               "3 | T3 | Towar T3 | szt. | 3 | 0 | \n"
               "Pozycji: 3.   Komisja: …   …   Osoba odpowiedzialna: …"));
  // With both flags false the stock column and the counted values are left out, giving a blank
  // sheet to fill in.
  const TPrintDocument Blank = TStockPrints::InventorySheet(Firm(), Sheet, false, false);
  // Row 8 is the table header after the same eight heading lines.
  EXPECT_EQ(Lines(Blank)[8], QStringLiteral("Lp. | Kod | Nazwa | J.m. | Spisano | Uwagi"));
  EXPECT_EQ(Lines(Blank)[9], QStringLiteral("1 | T1 | Towar T1 | szt. |  | "));

  // Differences: T1 +2 × 2,50 = 5,00 surplus, and T3 -3 × 1,005 = -3,015, printed as -3,02. T2 is
  // left out because it was not counted, and shortages print as a positive 3,02.
  EXPECT_EQ(Joined(Lines(TStockPrints::InventoryDifferences(Firm(), Sheet))),
            U8("Różnice inwentaryzacji INW 2/2025\n"
               "Alfa (NIP 123-456-32-18)\n"
               "Różnice inwentaryzacyjne (wycena według ceny zakupu)\n"
               "Firma: Alfa (NIP 123-456-32-18)\n"
               "Inwentaryzacja: INW 2/2025 (zamknięta)\n"
               "Stan na koniec dnia: 2025.03.31\n"
               "Magazyn: Magazyn główny\n"
               "Grupa towarów: Owoce\n"
               "Nadwyżki: PW 5/2025\n"
               "Lp. | Kod | Nazwa | J.m. | Stan | Spisano | Różnica | Cena (zł) | Wartość (zł)\n"
               "1 | T1 | Towar T1 | szt. | 5 | 7 | 2 | 2,50 | 5,00\n"
               "2 | T3 | Towar T3 | szt. | 3 | 0 | -3 | 1,005 | -3,02\n"
               " |  | Nadwyżki |  |  |  |  |  | 5,00\n"
               " |  | Niedobory |  |  |  |  |  | 3,02\n"
               "Pozycji z różnicą: 2.   Komisja: …   Zatwierdził: …"));

  // Only T1, now matching its stock, and the uncounted T2 remain, so both sums are 0,00 and the
  // "no differences" note follows.
  Sheet.Lines.resize(2);
  Sheet.Lines[0].Counted = Sheet.Lines[0].Stock;
  const QStringList Even = Lines(TStockPrints::InventoryDifferences(Firm(), Sheet));
  EXPECT_EQ(Joined(Even.mid(Even.size() - 3)), U8(" |  | Nadwyżki |  |  |  |  |  | 0,00\n"
                                                  " |  | Niedobory |  |  |  |  |  | 0,00\n"
                                                  "Stan zgodny ze spisem - bez różnic."));
}

TEST_F(StockPrints, PriceList) {
  TPriceList List;
  List.InitNew(FAlfa);
  List.Name = QStringLiteral("Hurt");
  List.Description = QString::fromUtf8("Dla odbiorców hurtowych");
  List.Active = false;
  List.ContractorIds = {4, 5};
  // 10% off the catalogue price 19,99 gives 17,991, printed as 17,99.
  TPriceListItem Discount = NewPriceListProductItem(FT1, false, C("10"));
  Discount.Code = QStringLiteral("T1");
  Discount.Name = QStringLiteral("Towar T1");
  Discount.UnitName = QStringLiteral("szt.");
  Discount.CatalogPrice = C("19.99");
  // A fixed price of 1 234,50 replaces the catalogue price of 1 300,00.
  TPriceListItem Fixed = NewPriceListProductItem(FT2, true, C("1234.5"));
  Fixed.Code = QStringLiteral("T2");
  Fixed.Name = QStringLiteral("Towar T2");
  Fixed.UnitName = QStringLiteral("kg");
  Fixed.CatalogPrice = C("1300");
  // A group rule prints only its discount, with both price columns empty.
  List.Items = {Discount, Fixed, NewPriceListGroupItem(QStringLiteral("Owoce"), C("12.5"))};
  // The inactive list is marked "(nieaktywny)", and the number of contractors is the count of
  // ContractorIds, 2.
  EXPECT_EQ(Joined(Lines(TStockPrints::PriceList(Firm(), List))),
            U8("Cennik Hurt\n"
               "Alfa (NIP 123-456-32-18)\n"
               "Cennik sprzedaży (ceny netto)\n"
               "Firma: Alfa (NIP 123-456-32-18)\n"
               "Cennik: Hurt (nieaktywny)\n"
               "Opis: Dla odbiorców hurtowych\n"
               "Kontrahentów z cennikiem: 2\n"
               "Lp. | Towar / grupa | J.m. | Reguła | Cena z kartoteki | Cena w cenniku\n"
               "1 | T1 Towar T1 | szt. | rabat 10% | 19,99 | 17,99\n"
               "2 | T2 Towar T2 | kg | cena 1 234,50 zł | 1 300,00 | 1 234,50\n"
               "3 | grupa: Owoce |  | rabat 12,5% |  | \n"
               "Pozycji: 3. Cena towaru ma pierwszeństwo przed rabatem grupy; towary spoza cennika - cena z kartoteki."));
  List.Items.clear();
  // An empty list prints only the note that catalogue prices apply.
  EXPECT_EQ(Lines(TStockPrints::PriceList(Firm(), List)).last(),
            QString::fromUtf8("Cennik jest pusty - obowiązują ceny z kartoteki."));
}

TEST(StockPrintTexts, PriceText) {
  const struct {
    const char* Value;
    const char* Text;
  } Cases[] = {{"12.5", "12,50"}, {"0.1234", "0,1234"}, {"0", "0,00"}, {"1234567.891", "1 234 567,891"},
               {"-0.05", "-0,05"}, {"-1000", "-1 000,00"},
               {"-922337203685477.5808", "-922 337 203 685 477,5808"}, {"922337203685477.5807", "922 337 203 685 477,5807"}};
  for (const auto& Case : Cases)
    EXPECT_EQ(TStockPrints::PriceText(Currency::Parse(QString::fromLatin1(Case.Value), rndHalfAwayFromZero)), QString::fromUtf8(Case.Text));
}

TEST_F(StockPrints, WarehouseDocumentAsPdf) {
  TPrintReport Report;
  // The print time is fixed so the PDF does not depend on when the test runs.
  Report.Prepare(TStockPrints::Document(Firm(), Read(FPw)), QDateTime(QDate(2025, 3, 10), QTime(12, 0)));
  const QString File = FFolder.File(QStringLiteral("pw.pdf"));
  Report.ExportToPdf(File);
  const QString Text =
      RunTestTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), File, QStringLiteral("-")}).simplified();
  // The PDF must hold the title, the document line, the batch name, the formatted amounts and the
  // page footer "Strona 1 z 1".
  for (const char* Expected : {"Przyjęcie wewnętrzne PW 1/2025", "PW 1/2025 (Przyjęcie wewnętrzne)", "T1 (partia A1 ważna do 2026.01.31)",
                               "1 250", "0,1234", "154,25", "Wartość przychodu", "166,75", "Pozycji: 2.",
                               "Strona 1 z 1"})
    EXPECT_TRUE(Text.contains(QString::fromUtf8(Expected))) << Expected << "\n" << Text.toStdString();
}
