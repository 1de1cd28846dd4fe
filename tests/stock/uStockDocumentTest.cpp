/*
 * Tests the stock document model through table-driven GoogleTest cases. It covers how stored
 * integers map to kinds, sources and line roles, and what each kind reports: code, name, sign and
 * flags. It also covers document numbers, titles and party captions, normalisation of text fields,
 * and header and line validation. The validation cases check both the message and the field it
 * points to. The last test covers line arithmetic and the line-array helpers. The helpers at the
 * top build a dated document and a chosen product, so each case sets only what it varies;
 * SCOPED_TRACE names the failing case.
 */
#include "stock/uStockDocument.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Parses Latin-1 decimal text into Currency, rounding half away from zero. Cases write quantities
// and prices as text, such as "-0.0001" or "99999999.9901", so the boundary values stay readable.
Currency C(const char* AText) { return Currency::Parse(QString::fromLatin1(AText), rndHalfAwayFromZero); }
// Expected texts contain Polish diacritics, so they are decoded as UTF-8 to compare equal with the
// QString results.
QString U(const char* AText) { return QString::fromUtf8(AText); }
// Builds a string of exactly ACount characters for length-limit boundaries, such as 512 against
// 513.
QString Repeat(int ACount) { return QString(ACount, u'x'); }

// Every document gets first argument 1 and the date 2025-03-10. The "item of another firm" case
// depends on Item's default company id also being 1, and the number tests depend on the year taken
// from this date.
TStockDocument Document(TStockDocumentKind AKind, TStockSource ASource = ssNone) {
  TStockDocument D = InitStockDocument(1, AKind, QDate(2025, 3, 10));
  D.Source = ASource;
  return D;
}

// Id 7 makes the product count as chosen. A default TProduct() is what the "no item" case uses.
TProduct Item(TProductKind AKind = pkGoods, int32_t ACompanyId = 1) {
  TProduct P;
  InitProduct(P, ACompanyId, AKind);
  P.Id = 7;
  return P;
}

} // namespace

// Stored values outside the known range fall back to a default: kind 9 and 0 become receipt,
// source 12 becomes none, and role 0 becomes item.
TEST(StockDocument, StoredValuesAndTheirFallbacks) {
  EXPECT_EQ(StockDocumentKindOf(9), sdkReceipt);
  EXPECT_EQ(StockDocumentKindOf(0), sdkReceipt);
  EXPECT_EQ(StockDocumentKindOf(7), sdkTransfer);
  EXPECT_EQ(StockSourceOf(12), ssNone);
  EXPECT_EQ(StockSourceOf(7), ssDelivery);
  EXPECT_EQ(StockLineRoleOf(0), slrItem);
  EXPECT_EQ(StockLineRoleOf(3), slrTransferOut);
  // Stored value 7 is the transfer here, while static_cast<TStockDocumentKind>(7) in the next test
  // yields empty texts. The stored numbers are therefore not the enum ordinals, and the Of/Value
  // pairs must be used to convert.
  EXPECT_EQ(StockDocumentKindValue(sdkTransfer), 7);
  EXPECT_EQ(StockSourceValue(ssDelivery), 7);
  EXPECT_EQ(StockLineRoleValue(slrItem), 1);
}

// Sign is +1 for receipts and -1 for issues. Assembly and disassembly have sign 0 and are the only
// kinds without manual lines. A transfer has sign +1 but is not a receipt kind. The out-of-range
// enum row expects empty texts, sign 0 and all flags false.
TEST(StockDocument, KindsCodesNamesAndSigns) {
  struct TCase {
    TStockDocumentKind Kind;
    const char* Code;
    const char* Name;
    int Sign;
    bool Manual, Receipt, Assembly;
  };
  const TCase Cases[] = {
      {sdkReceipt, "PW", "Przyjęcie wewnętrzne", 1, true, true, false},
      {sdkIssue, "RW", "Rozchód wewnętrzny", -1, true, false, false},
      {sdkPurchase, "PZ", "Przyjęcie z zakupu", 1, true, true, false},
      {sdkSale, "WZ", "Wydanie ze sprzedaży", -1, true, false, false},
      {sdkAssembly, "KPL", "Kompletacja", 0, false, false, true},
      {sdkDisassembly, "DKP", "Dekompletacja", 0, false, false, true},
      {sdkTransfer, "MM", "Przesunięcie międzymagazynowe", 1, true, false, false},
      {static_cast<TStockDocumentKind>(7), "", "", 0, false, false, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Code);
    EXPECT_EQ(StockDocumentKindCode(Case.Kind), U(Case.Code));
    EXPECT_EQ(StockDocumentKindText(Case.Kind), U(Case.Name));
    EXPECT_EQ(StockDocumentKindSign(Case.Kind), Case.Sign);
    EXPECT_EQ(IsManualLinesKind(Case.Kind), Case.Manual);
    EXPECT_EQ(IsReceiptKind(Case.Kind), Case.Receipt);
    EXPECT_EQ(IsAssemblyKind(Case.Kind), Case.Assembly);
  }
  const char* const Sources[] = {"", "Faktura sprzedaży", "Faktura zakupu", "Spis z natury", "Paragon",
                                 "Raport dobowy", "Inwentaryzacja", "Dostawa (bez faktury)", ""};
  // Indexed by enum ordinal. Ordinal 0 (no source) and ordinal 8, one past the last named source,
  // both give an empty text.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(StockSourceText(static_cast<TStockSource>(i)), U(Sources[i])) << i;
}

TEST(StockDocument, NumberTitleAndPartyCaption) {
  TStockDocument Assembly = Document(sdkAssembly);
  // An unsaved document (Sequence 0) gets the code followed by "(nowy)". After a sequence and year
  // are set, the number becomes "code sequence/year", for example "MM 3/2025".
  EXPECT_EQ(StockDocumentNumber(Assembly), QStringLiteral("KPL (nowy)"));
  TStockDocument Transfer = Document(sdkTransfer);
  Transfer.Sequence = 3;
  Transfer.Year = 2025;
  EXPECT_EQ(StockDocumentNumber(Transfer), QStringLiteral("MM 3/2025"));
  // The year comes from the document date passed to InitStockDocument.
  EXPECT_EQ(Document(sdkIssue, ssNone).Year, 2025);

  struct TCase {
    TStockDocumentKind Kind;
    TStockSource Source;
    const char* Title;
  };
  // For sales and purchases the title depends on the source; a stock-count receipt keeps the plain
  // kind name.
  const TCase Titles[] = {
      {sdkSale, ssFiscalReceipt, "Wydanie do paragonu"},  {sdkSale, ssFiscalReport, "Wydanie do raportu dobowego"},
      {sdkSale, ssNone, "Wydanie zewnętrzne"},            {sdkSale, ssSalesInvoice, "Wydanie ze sprzedaży"},
      {sdkPurchase, ssDelivery, "Przyjęcie z dostawy"},   {sdkPurchase, ssPurchaseInvoice, "Przyjęcie z zakupu"},
      {sdkReceipt, ssStockCount, "Przyjęcie wewnętrzne"},
  };
  for (const TCase& Case : Titles) EXPECT_EQ(StockDocumentTitle(Document(Case.Kind, Case.Source)), U(Case.Title));

  // Make trims name and tax id, including tabs and newlines. Caption appends "(NIP …)" only when a
  // tax id remains, as the "Jan" case with an empty tax id shows.
  const TStockParty Party = TStockParty::Make(4, QStringLiteral(" \tAlfa Sp. z o.o.\n"), QStringLiteral(" 5260250274 "));
  EXPECT_EQ(Party.Name, QStringLiteral("Alfa Sp. z o.o."));
  EXPECT_EQ(Party.Caption(), QStringLiteral("Alfa Sp. z o.o. (NIP 5260250274)"));
  EXPECT_EQ(TStockParty::Make(0, QStringLiteral("Jan"), QString()).Caption(), QStringLiteral("Jan"));
}

// Normalisation collapses runs of blanks, tabs and CR/LF into one space and trims the ends. The
// party survives only on external issues (sales not from a sales invoice) and on purchases. On
// every other kind its id is reset to 0 and its texts are emptied.
TEST(StockDocument, NormalisationKeepsThePartyOnlyOnExternalIssuesAndPurchases) {
  const TStockParty Party = TStockParty::Make(4, QStringLiteral("Alfa  \t Beta"), QStringLiteral("123"));
  struct TCase {
    TStockDocumentKind Kind;
    TStockSource Source;
    bool Keeps;
  };
  const TCase Cases[] = {
      {sdkReceipt, ssNone, false},      {sdkSale, ssNone, true},       {sdkSale, ssFiscalReport, true},
      {sdkSale, ssSalesInvoice, false}, {sdkPurchase, ssDelivery, true}, {sdkPurchase, ssPurchaseInvoice, true},
      {sdkTransfer, ssNone, false},
  };
  for (const TCase& Case : Cases) {
    TStockDocument D = Document(Case.Kind, Case.Source);
    D.Party = Party;
    D.Description = QStringLiteral("  Opis \r\n dokumentu ");
    D.SourceNumber = QStringLiteral(" FV\t1 ");
    const TStockDocument N = NormalizeStockDocument(D);
    EXPECT_EQ(N.Description, QStringLiteral("Opis dokumentu"));
    EXPECT_EQ(N.SourceNumber, QStringLiteral("FV 1"));
    // The title is streamed so a failing row can be told apart; the cases are not otherwise
    // traced.
    EXPECT_EQ(N.Party.Id, Case.Keeps ? 4 : 0) << StockDocumentTitle(D).toStdString();
    EXPECT_EQ(N.Party.Name, Case.Keeps ? QStringLiteral("Alfa Beta") : QString());
    EXPECT_EQ(N.Party.TaxId, Case.Keeps ? QStringLiteral("123") : QString());
  }
}

// An invoiced issue needs both an external sale and a nonzero InvoiceId. A sale from a sales
// invoice is locked and is no longer external. Stock-count receipts and inventory issues are
// locked too. The last row shows that a source is only honoured on the kind it belongs to: a
// receipt marked with a sales-invoice source matches none of the predicates.
TEST(StockDocument, VariantsLocksAndTheirTexts) {
  struct TCase {
    TStockDocumentKind Kind;
    TStockSource Source;
    int32_t InvoiceId;
    bool External, ReceiptSale, Invoiced, PurchaseInvoice, Delivery, Locked;
  };
  const TCase Cases[] = {
      {sdkSale, ssNone, 0, true, false, false, false, false, false},
      {sdkSale, ssNone, 9, true, false, true, false, false, false},
      {sdkSale, ssFiscalReceipt, 9, true, true, true, false, false, false},
      {sdkSale, ssSalesInvoice, 9, false, false, false, false, false, true},
      {sdkPurchase, ssPurchaseInvoice, 0, false, false, false, true, false, false},
      {sdkPurchase, ssDelivery, 0, false, false, false, false, true, false},
      {sdkReceipt, ssStockCount, 0, false, false, false, false, false, true},
      {sdkIssue, ssInventory, 0, false, false, false, false, false, true},
      {sdkReceipt, ssSalesInvoice, 0, false, false, false, false, false, false},
  };
  for (const TCase& Case : Cases) {
    TStockDocument D = Document(Case.Kind, Case.Source);
    D.InvoiceId = Case.InvoiceId;
    SCOPED_TRACE(StockDocumentTitle(D).toStdString() + " " + std::to_string(Case.Source));
    EXPECT_EQ(IsExternalIssue(D), Case.External);
    EXPECT_EQ(IsReceiptSaleIssue(D), Case.ReceiptSale);
    EXPECT_EQ(IsInvoicedIssue(D), Case.Invoiced);
    EXPECT_EQ(IsPurchaseInvoiceReceipt(D), Case.PurchaseInvoice);
    EXPECT_EQ(IsDeliveryReceipt(D), Case.Delivery);
    EXPECT_EQ(IsLockedBySource(D), Case.Locked);
  }

  // Each lock text embeds the document number (Sequence 4, year 2025 from the date) together with
  // the source document's number.
  TStockDocument D = Document(sdkReceipt, ssStockCount);
  D.Sequence = 4;
  D.SourceNumber = QStringLiteral("SN 2/2025");
  EXPECT_EQ(SourceLockText(D), U("Dokument PW 4/2025 powstał z rozliczenia spisu z natury (SN 2/2025) - zmienia się i "
                                 "jest usuwany razem z rozliczeniem spisu."));
  // Kind and source change in place while Sequence stays 4, so the number becomes RW 4/2025.
  D.Kind = sdkIssue;
  D.Source = ssInventory;
  D.SourceNumber = QStringLiteral("INW 1/2025");
  EXPECT_EQ(SourceLockText(D), U("Dokument RW 4/2025 powstał z zamknięcia inwentaryzacji INW 1/2025 - usuwa go "
                                 "ponowne otwarcie inwentaryzacji."));
  D.Kind = sdkSale;
  D.Source = ssSalesInvoice;
  EXPECT_EQ(SourceLockText(D), U("Wydanie ze sprzedaży zmienia się razem z fakturą sprzedaży."));
  // The invoiced-issue text uses InvoiceNumber, not SourceNumber, so the stale SourceNumber from
  // the previous step does not appear.
  D.Source = ssNone;
  D.InvoiceNumber = QStringLiteral("FV 12/2025");
  EXPECT_EQ(InvoicedIssueLockText(D), U("Do wydania WZ 4/2025 wystawiono fakturę FV 12/2025 - wydanie rozlicza faktura, "
                                        "zmiany przez jej korektę (zwrot towaru) albo po anulowaniu faktury."));
  D.Kind = sdkPurchase;
  D.Source = ssPurchaseInvoice;
  D.SourceNumber = QStringLiteral("FZ 7");
  EXPECT_EQ(PurchaseReceiptLockText(D),
            U("Dokument PZ 4/2025 powstał z faktury zakupu FZ 7 - pozycje, datę i numer faktury zmienia ponowne "
              "przyjęcie faktury (lista dokumentów: „Przyjęcie z zakupu (PZ)...”, zaznaczenie pozycji faktury)."));
}

// Each case applies its Edit to a fresh document and then expects one message and one field; an
// empty message means the document is valid. The check order shows through the cases. The delivery
// party is checked before the date, the date range is 2000-01-01..2100-12-31 inclusive, and the
// description limit counts characters after trimming.
TEST(StockDocument, HeaderValidation) {
  using TEdit = std::function<void(TStockDocument&)>;
  struct TCase {
    const char* Name;
    TStockDocumentKind Kind;
    TStockSource Source;
    TEdit Edit;
    TStockField Field;
    const char* Message; // empty: valid
  };
  const char* NoPartyOfDelivery = "Podaj dostawcę przyjęcia z dostawy (PZ bez faktury).";
  const char* NoPartyOfIssue = "Podaj odbiorcę wydania zewnętrznego (kontrahenta).";
  const char* BadDate = "Data dokumentu jest nieprawidłowa.";
  // The party id is 0 on purpose: only the name's presence and the two length limits (512 and 50)
  // are tested.
  auto Party = [](int AName, int ATaxId) {
    return [=](TStockDocument& D) { D.Party = TStockParty::Make(0, Repeat(AName), Repeat(ATaxId)); };
  };
  // A customer is set as well, so the external-sale party rule passes and only the date decides
  // the result.
  auto Dated = [](int AYear, int AMonth, int ADay) {
    return [=](TStockDocument& D) {
      D.Date = QDate(AYear, AMonth, ADay);
      D.Party = TStockParty::Make(0, QStringLiteral("Odbiorca"), QString());
    };
  };
  // Nothing leaves the document as Document() built it. New PZ documents are rejected here
  // whatever their source, unless they come from a delivery; the same invoice PZ with Id 5 passes.
  const TEdit Nothing = [](TStockDocument&) {};
  const TCase Cases[] = {
      {"new PZ not from a delivery", sdkPurchase, ssNone, Nothing, sfNone,
       "Przyjęcie z zakupu (PZ) powstaje tylko z faktury zakupu programu (lista dokumentów: „Przyjęcie z zakupu "
       "(PZ)...”) - towar przyjmowany bez faktury wprowadź przyjęciem wewnętrznym (PW)."},
      {"new PZ from an invoice", sdkPurchase, ssPurchaseInvoice, Nothing, sfNone,
       "Przyjęcie z zakupu (PZ) powstaje tylko z faktury zakupu programu (lista dokumentów: „Przyjęcie z zakupu "
       "(PZ)...”) - towar przyjmowany bez faktury wprowadź przyjęciem wewnętrznym (PW)."},
      {"saved PZ from an invoice", sdkPurchase, ssPurchaseInvoice, [](TStockDocument& D) { D.Id = 5; }, sfNone, ""},
      {"delivery without supplier", sdkPurchase, ssDelivery, Nothing, sfParty, NoPartyOfDelivery},
      {"delivery supplier blank", sdkPurchase, ssDelivery, [](TStockDocument& D) { D.Party.Name = QStringLiteral(" \t "); },
       sfParty, NoPartyOfDelivery},
      {"delivery supplier before the date", sdkPurchase, ssDelivery, [](TStockDocument& D) { D.Date = QDate(); }, sfParty,
       NoPartyOfDelivery},
      {"delivery limits", sdkPurchase, ssDelivery, Party(512, 50), sfNone, ""},
      {"delivery name too long", sdkPurchase, ssDelivery, Party(513, 0), sfParty,
       "Nazwa dostawcy może mieć najwyżej 512 znaków."},
      {"delivery tax id too long", sdkPurchase, ssDelivery, Party(1, 51), sfParty,
       "Identyfikator dostawcy może mieć najwyżej 50 znaków."},
      {"no date", sdkReceipt, ssNone, [](TStockDocument& D) { D.Date = QDate(); }, sfDate, "Podaj datę dokumentu."},
      {"1999-12-31", sdkSale, ssNone, Dated(1999, 12, 31), sfDate, BadDate},
      {"2000-01-01", sdkSale, ssNone, Dated(2000, 1, 1), sfNone, ""},
      {"2100-12-31", sdkSale, ssNone, Dated(2100, 12, 31), sfNone, ""},
      {"2101-01-01", sdkSale, ssNone, Dated(2101, 1, 1), sfDate, BadDate},
      {"description 500 after trimming", sdkReceipt, ssNone,
       [](TStockDocument& D) { D.Description = QStringLiteral("  ") + Repeat(500) + QStringLiteral("\n"); }, sfNone, ""},
      {"description 501", sdkReceipt, ssNone, [](TStockDocument& D) { D.Description = Repeat(501); }, sfDescription,
       "Opis dokumentu może mieć najwyżej 500 znaków."},
      {"source number 256", sdkReceipt, ssNone, [](TStockDocument& D) { D.SourceNumber = Repeat(256); }, sfNone, ""},
      {"source number 257", sdkReceipt, ssNone, [](TStockDocument& D) { D.SourceNumber = Repeat(257); }, sfSourceNumber,
       "Numer faktury może mieć najwyżej 256 znaków."},
      {"external issue without customer", sdkSale, ssNone, Nothing, sfParty, NoPartyOfIssue},
      {"retail issue without customer", sdkSale, ssFiscalReceipt, Nothing, sfParty, NoPartyOfIssue},
      {"invoice issue needs no customer", sdkSale, ssSalesInvoice, Nothing, sfNone, ""},
      {"customer limits", sdkSale, ssNone, Party(512, 50), sfNone, ""},
      {"customer name too long", sdkSale, ssNone, Party(513, 0), sfParty, "Nazwa odbiorcy może mieć najwyżej 512 znaków."},
      {"customer tax id too long", sdkSale, ssNone, Party(1, 51), sfParty,
       "Identyfikator odbiorcy może mieć najwyżej 50 znaków."},
      {"MM within the main warehouse", sdkTransfer, ssNone, Nothing, sfTargetWarehouse,
       "Wybierz magazyn docelowy przesunięcia - inny niż magazyn źródłowy."},
      {"MM within one warehouse", sdkTransfer, ssNone,
       [](TStockDocument& D) { D.WarehouseId = D.TargetWarehouseId = 3; }, sfTargetWarehouse,
       "Wybierz magazyn docelowy przesunięcia - inny niż magazyn źródłowy."},
      {"MM to the main warehouse", sdkTransfer, ssNone, [](TStockDocument& D) { D.WarehouseId = 3; }, sfNone, ""},
      {"PW with a target", sdkReceipt, ssNone, [](TStockDocument& D) { D.TargetWarehouseId = 3; }, sfTargetWarehouse,
       "Magazyn docelowy podaje się tylko w przesunięciu (MM)."},
      {"plain PW", sdkReceipt, ssNone, Nothing, sfNone, ""},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TStockDocument D = Document(Case.Kind, Case.Source);
    Case.Edit(D);
    const TStockValidationResult Result = ValidateStockDocument(D);
    EXPECT_EQ(Result.Message, U(Case.Message));
    EXPECT_EQ(Result.Field, Case.Field);
    // IsValidStockResult must agree with an empty message for every case.
    EXPECT_EQ(IsValidStockResult(Result), *Case.Message == '\0');
  }
}

// Assembly and disassembly lines are refused before any other check: the DKP row has no product,
// zero quantity and a negative price, yet gets only that message with sfNone. After that the
// product is checked, then the quantity range (above 0, up to 99999999.9999), then the price range
// (0 up to 99999999.99).
TEST(StockDocument, LineValidation) {
  struct TCase {
    const char* Name;
    TStockDocumentKind Kind;
    TProduct Product;
    const char* Quantity;
    const char* Price;
    TStockField Field;
    const char* Message;
  };
  const TProduct Goods = Item();
  const TCase Cases[] = {
      {"line on a KPL", sdkAssembly, Goods, "1", "1", sfNone,
       "Pozycje dokumentu „Kompletacja” tworzy program - nie wpisuje się ich ręcznie."},
      {"line on a DKP", sdkDisassembly, TProduct(), "0", "-1", sfNone,
       "Pozycje dokumentu „Dekompletacja” tworzy program - nie wpisuje się ich ręcznie."},
      {"no item", sdkReceipt, TProduct(), "1", "1", sfProduct, "Wybierz towar z kartoteki."},
      {"item of another firm", sdkReceipt, Item(pkGoods, 2), "1", "1", sfProduct,
       "Towar musi pochodzić z kartoteki firmy dokumentu."},
      {"service", sdkReceipt, Item(pkService), "1", "1", sfProduct,
       "Usługa nie ma stanu magazynowego - na dokument magazynowy wybierz towar."},
      {"set", sdkSale, Item(pkSet), "1", "1", sfProduct,
       "Zestaw nie ma stanu magazynowego - na dokument magazynowy wybierz towar."},
      {"zero quantity", sdkIssue, Goods, "0", "1", sfQuantity, "Ilość musi być większa od zera."},
      {"negative quantity", sdkIssue, Goods, "-0.0001", "1", sfQuantity, "Ilość musi być większa od zera."},
      {"largest quantity", sdkTransfer, Goods, "99999999.9999", "1", sfNone, ""},
      {"quantity too large", sdkTransfer, Goods, "100000000", "1", sfQuantity, "Ilość jest zbyt duża."},
      {"zero price", sdkReceipt, Goods, "1", "0", sfNone, ""},
      {"largest price", sdkReceipt, Goods, "1", "99999999.99", sfNone, ""},
      {"price too large", sdkReceipt, Goods, "1", "99999999.9901", sfPrice, "Cena nie może być ujemna ani zbyt duża."},
      {"negative price", sdkReceipt, Goods, "1", "-0.0001", sfPrice, "Cena nie może być ujemna ani zbyt duża."},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Document() puts every document in company 1, which decides the "item of another firm" row.
    const TStockValidationResult Result = ValidateStockLine(Document(Case.Kind), Case.Product, C(Case.Quantity), C(Case.Price));
    EXPECT_EQ(Result.Message, U(Case.Message));
    EXPECT_EQ(Result.Field, Case.Field);
  }
}

TEST(StockDocument, LineFiguresAndArrays) {
  // 24 base units go out at 2.5, and the line is entered in cartons of 12. Value is -24 × 2.5 =
  // -60. A negative line is an outcome of 24 and an income of 0. In cartons the quantity is -24 /
  // 12 = -2 and the price is 2.5 × 12 = 30.
  TStockLine Boxes = InitStockLine(5, C("-24"), C("2.5"), slrItem);
  Boxes.Id = 11;
  Boxes.UnitName = QStringLiteral("szt.");
  Boxes.LineUnit = QStringLiteral("karton");
  Boxes.Factor = C("12");
  EXPECT_EQ(StockLineValue(Boxes), C("-60"));
  EXPECT_EQ(StockLineOutcome(Boxes), C("24"));
  EXPECT_EQ(StockLineIncome(Boxes), Currency());
  EXPECT_EQ(StockLineUnitName(Boxes), QStringLiteral("karton"));
  EXPECT_EQ(StockLineUnitQuantity(Boxes), C("-2"));
  EXPECT_EQ(StockLineUnitPrice(Boxes), C("30"));
  TStockLine Broken = Boxes;
  // A zero factor falls back to 1, and the unit name then falls back to the base unit "szt.".
  Broken.Factor = Currency();
  EXPECT_EQ(StockLineFactor(Broken), C("1"));
  EXPECT_EQ(StockLineUnitName(Broken), QStringLiteral("szt."));

  // 24 × 2.333 = 55.992, which is 55.99 as a value. Out is the same line negated and marked as the
  // outgoing transfer half, in warehouse 0.
  TStockLine In = InitStockLine(5, C("24"), C("2.333"), slrItem);
  In.Id = 12;
  In.WarehouseId = 2;
  TStockLine Out = In;
  Out.Id = 13;
  Out.Quantity = C("-24");
  Out.Role = slrTransferOut;
  Out.WarehouseId = 0;
  TStockLine Other = InitStockLine(8, C("1"), C("1"), slrComponent);
  Other.Id = 14;
  TStockLines Lines{Boxes, In, Out, Other};
  // Income and outcome split by the sign of each line, whatever its role, so the transfer-out line
  // counts as an outcome.
  EXPECT_EQ(StockDocumentIncomeValue(Lines), C("56.99"));  // 55.99 + 1.00
  EXPECT_EQ(StockDocumentOutcomeValue(Lines), C("115.99")); // 60.00 + 55.99
  // All lines of product 5 are summed: -24 + 24 - 24 = -24. Limited to warehouse 0, In (warehouse
  // 2) is left out: -24 - 24 = -48.
  EXPECT_EQ(ProductQuantityInLines(Lines, 5), C("-24"));
  EXPECT_EQ(ProductWarehouseQuantityInLines(Lines, 5, 0), C("-48"));
  // Product ids are distinct and in order of first appearance.
  EXPECT_EQ(LineProductIds(Lines), (QList<int32_t>{5, 8}));
  // Dropping the transfer-out line (id 13) leaves three lines. IndexOfStockLine returns -1 when
  // the id is absent and 2 in the full array.
  const TStockLines Visible = LinesWithoutTransferOut(Lines);
  ASSERT_EQ(CountStockLines(Visible), 3);
  EXPECT_EQ(IndexOfStockLine(Visible, 13), -1);
  EXPECT_EQ(IndexOfStockLine(Lines, 13), 2);

  // Positions are renumbered 1-based from the array index, so the fourth line gets 4.
  RenumberStockLines(Lines);
  EXPECT_EQ(Lines[3].Position, 4);
  DeleteStockLine(Lines, 3);
  EXPECT_EQ(CountStockLines(Lines), 3);
  // After the delete, valid indexes are 0..2. Both -1 and 3 must throw
  // EArgumentOutOfRangeException with a message naming the index and the range.
  for (int Index : {-1, 3}) {
    try {
      DeleteStockLine(Lines, Index);
      // Reached only when DeleteStockLine did not throw.
      ADD_FAILURE() << Index;
    } catch (const EArgumentOutOfRangeException& E) {
      EXPECT_EQ(QString::fromUtf8(E.what()), QStringLiteral("Indeks %1 poza zakresem tablicy (0..2).").arg(Index));
    }
  }
}
