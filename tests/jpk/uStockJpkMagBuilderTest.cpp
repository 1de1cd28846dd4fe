/*
 * Tests how TStockJpkMagBuilder turns stock documents into the per-section documents of a JPK_MAG
 * file for one warehouse and one structure version, and the helpers around it: section totals,
 * KSeF number checks and text cleaning. Each test builds input with JpkDocument and JpkLine and
 * passes it through Build. It then compares either a compact outline of every output document or
 * single fields, along with the issue list the builder appends to. An optional invoice hook shows
 * which source and id the builder asks about and how its answers are used.
 */
#include "jpk/uStockJpkMagBuilder.h"

#include "uStockJpkMagTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class StockJpkMagBuilder : public TJpkMagTest {};

// Warehouse ids: a file built for A must never contain a line of B, and the reverse.
constexpr int32_t A = 1;
constexpr int32_t B = 2;

// What a test compares of one document of the file.
struct TOut {
  TStockJpkMagSection Section;
  QString Number;
  // Number of lines kept for the chosen warehouse, not the number in the source document: the
  // two-line transfer shows up with 1.
  int Lines;
  // Quantity and Value hold the document's Quantity() and Value(); outgoing lines still total
  // positive, so a sale of -3 at 10 gives 3 and 30.
  Currency Quantity;
  Currency Value;
};

// Flattens each output document to a TOut in output order, so a whole build can be checked against
// one table.
std::vector<TOut> Outline(const TStockJpkMagDocuments& ADocuments) {
  std::vector<TOut> Result;
  for (const TStockJpkMagDocument& D : ADocuments)
    Result.push_back({D.Section, D.Number, static_cast<int>(D.Lines.size()), D.Quantity(), D.Value()});
  return Result;
}

void ExpectOutline(const TStockJpkMagDocuments& ADocuments, const std::vector<TOut>& AExpected) {
  const std::vector<TOut> Got = Outline(ADocuments);
  ASSERT_EQ(Got.size(), AExpected.size());
  for (size_t i = 0; i < Got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(JpkMagSectionCode(Got[i].Section), JpkMagSectionCode(AExpected[i].Section));
    EXPECT_EQ(Got[i].Number, AExpected[i].Number);
    EXPECT_EQ(Got[i].Lines, AExpected[i].Lines);
    EXPECT_EQ(Got[i].Quantity, AExpected[i].Quantity);
    EXPECT_EQ(Got[i].Value, AExpected[i].Value);
  }
}

// Reorders the arguments of FromDocuments so the hook can default to empty; the no-hook builds
// below show that an empty hook means no invoice lookup.
TStockJpkMagDocuments Build(const TStockDocuments& ADocuments, int32_t AWarehouseId, TStockJpkMagVersion AVersion,
                            TStockJpkMagIssues& AIssues, const TStockJpkMagInvoiceFunc& AInvoices = {}) {
  return TStockJpkMagBuilder::FromDocuments(ADocuments, AWarehouseId, AVersion, AInvoices, AIssues);
}

// PZ and WZ documents carry this party as "name (NIP number)"; without it the builder warns about
// a missing supplier or customer.
TStockDocument WithParty(TStockDocument ADocument) {
  ADocument.Party = TStockParty::Make(3, QStringLiteral("Hurtownia"), QStringLiteral("5250000000"));
  return ADocument;
}

// One document of each kind, all lines in warehouse A.
TStockDocuments EveryKind() {
  // The incoming half lies in B and the outgoing half (slrTransferOut) in A, both 4 at 2, so each
  // warehouse sees one line worth 8.
  TStockDocument Transfer = JpkDocument(sdkTransfer, 7, {JpkLine(B, "4", "2"), JpkLine(A, "-4", "2", slrTransferOut)});
  Transfer.TargetWarehouseName = QStringLiteral("B");
  // Input order is sale, purchase, receipt, issue, assembly, disassembly, transfer; the expected
  // outlines show that the builder regroups the output by section. Assembly brings in 1 product at
  // 20 and gives out components of 2 at 5 and 1 at 10; disassembly mirrors it.
  return {
      WithParty(JpkDocument(sdkSale, 1, {JpkLine(A, "-3", "10")})),
      WithParty(JpkDocument(sdkPurchase, 2, {JpkLine(A, "5", "2"), JpkLine(A, "1", "0.5")})),
      JpkDocument(sdkReceipt, 3, {JpkLine(A, "2", "5")}),
      JpkDocument(sdkIssue, 4, {JpkLine(A, "-2", "5")}),
      JpkDocument(sdkAssembly, 5, {JpkLine(A, "1", "20"), JpkLine(A, "-2", "5", slrComponent), JpkLine(A, "-1", "10", slrComponent)}),
      JpkDocument(sdkDisassembly, 6, {JpkLine(A, "-1", "20"), JpkLine(A, "2", "5", slrComponent), JpkLine(A, "1", "10", slrComponent)}),
      Transfer,
  };
}

} // namespace

TEST_F(StockJpkMagBuilder, EveryKindInBothVersions) {
  // Warehouse A holds every line; B only the incoming half of the transfer.
  struct TCase {
    TStockJpkMagVersion Version;
    int32_t Warehouse;
    std::vector<TOut> Expected;
    QStringList Warnings;
  };
  // Structure (1), warehouse A: PZ 2 has 5 at 2 plus 1 at 0.5, so quantity 6 and value 10.50. KPL
  // 5 in RW keeps its two component lines, 3 pieces worth 10 + 10 = 20. The receipt and both
  // assembly receipts are dropped, with one warning per kind naming the count and the numbers.
  const TCase Cases[] = {
      {jmv1, A,
       {{jmsPZ, "PZ 2/2026", 2, C("6"), C("10.50")},
        {jmsWZ, "WZ 1/2026", 1, C("3"), C("30")},
        {jmsRW, "RW 4/2026", 1, C("2"), C("10")},
        {jmsRW, "KPL 5/2026", 2, C("3"), C("20")},
        {jmsRW, "DKP 6/2026", 1, C("1"), C("20")},
        {jmsMM, "MM 7/2026", 1, C("4"), C("8")}},
       {U("Pominięto przyjęcia wewnętrzne PW (1: PW 3/2026) - struktura JPK_MAG (1) nie ma sekcji PW (jest w "
          "JPK_MAG (2) od 01.01.2027)."),
        U("Pominięto przychody z kompletacji / dekompletacji (2: KPL 5/2026, DKP 6/2026) - struktura JPK_MAG (1) nie ma "
          "sekcji PW; rozchody składników są w sekcji RW.")}},
      {jmv2, A,
       {{jmsPZ, "PZ 2/2026", 2, C("6"), C("10.50")},
        {jmsPW, "PW 3/2026", 1, C("2"), C("10")},
        {jmsPW, "KPL 5/2026", 1, C("1"), C("20")},
        {jmsPW, "DKP 6/2026", 2, C("3"), C("20")},
        {jmsWZ, "WZ 1/2026", 1, C("3"), C("30")},
        {jmsRW, "RW 4/2026", 1, C("2"), C("10")},
        {jmsRW, "KPL 5/2026", 2, C("3"), C("20")},
        {jmsRW, "DKP 6/2026", 1, C("1"), C("20")},
        {jmsMMWY, "MM 7/2026", 1, C("4"), C("8")}},
       {}},
      {jmv1, B, {{jmsMM, "MM 7/2026", 1, C("4"), C("8")}}, {}},
      {jmv2, B, {{jmsMMWE, "MM 7/2026", 1, C("4"), C("8")}}, {}},
  };
  // Structure (2) puts receipts and assembly products in PW and splits the transfer into MMWY for
  // the sending warehouse and MMWE for the receiving one; structure (1) uses MM on both sides.
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << JpkMagVersionText(Case.Version).toStdString() << " warehouse " << Case.Warehouse);
    TStockJpkMagIssues Issues;
    ExpectOutline(Build(EveryKind(), Case.Warehouse, Case.Version, Issues), Case.Expected);
    EXPECT_EQ(JpkMagIssueTexts(Issues), Case.Warnings);
    // Skipped kinds are warnings only; no case may yield an error.
    EXPECT_FALSE(JpkMagHasErrors(Issues));
  }
}

TEST_F(StockJpkMagBuilder, AssemblyInFirstVersionNotesTheReceiptOnlyWhenItLiesInTheWarehouse) {
  // The product is made in B from components of A.
  const TStockDocuments Documents = {
      JpkDocument(sdkAssembly, 5, {JpkLine(B, "1", "20"), JpkLine(A, "-2", "5", slrComponent)})};
  TStockJpkMagIssues IssuesA;
  // A holds only the component line, so RW has 1 line, 2 at 5 = 10. No product line lies in A, so
  // nothing is skipped and no warning is raised.
  ExpectOutline(Build(Documents, A, jmv1, IssuesA), {{jmsRW, "KPL 5/2026", 1, C("2"), C("10")}});
  EXPECT_TRUE(IssuesA.isEmpty());
  TStockJpkMagIssues IssuesB;
  // In B the product line would be a receipt, which structure (1) cannot hold, so nothing is
  // produced and one warning names KPL 5/2026.
  EXPECT_TRUE(Build(Documents, B, jmv1, IssuesB).isEmpty());
  ASSERT_EQ(IssuesB.size(), 1);
  EXPECT_TRUE(IssuesB[0].Text.startsWith(U("Pominięto przychody z kompletacji / dekompletacji (1: KPL 5/2026)")));
  // A document with no line in the warehouse is passed over without a note.
  TStockJpkMagIssues IssuesC;
  EXPECT_TRUE(Build({JpkDocument(sdkReceipt, 3, {JpkLine(B, "2", "5")})}, A, jmv1, IssuesC).isEmpty());
  EXPECT_TRUE(IssuesC.isEmpty());
}

TEST_F(StockJpkMagBuilder, LinesOfTheChosenWarehouseWithUnitsAndSigns) {
  // 24 base units at 1.5 with factor 12 are reported in cartons: 24 / 12 = 2 cartons at 1.5 × 12 =
  // 18, value 36.
  TStockLine Carton = JpkLine(A, "24", "1.5");
  Carton.LineUnit = QStringLiteral("karton");
  Carton.Factor = C("12");
  const TStockDocuments Documents = {
      WithParty(JpkDocument(sdkPurchase, 1, {JpkLine(A, "2", "10"), JpkLine(B, "5", "1"), Carton})),
      WithParty(JpkDocument(sdkSale, 2, {JpkLine(A, "-3", "10")})),
  };
  TStockJpkMagIssues Issues;
  const TStockJpkMagDocuments Out = Build(Documents, A, jmv2, Issues);
  ASSERT_EQ(Out.size(), 2);
  const TStockJpkMagDocument& Pz = Out[0];
  EXPECT_EQ(Pz.DocumentId, 101);
  EXPECT_EQ(Pz.Kind, sdkPurchase);
  EXPECT_EQ(Pz.Date, QDate(2026, 3, 10));
  ASSERT_EQ(Pz.Lines.size(), 2);
  EXPECT_EQ(Pz.Value(), C("56")); // 20 + 36, not the 5 of warehouse B
  const TStockJpkMagLine& Line = Pz.Lines[1];
  EXPECT_EQ(Line.ProductCode, QStringLiteral("T1"));
  EXPECT_EQ(Line.ProductName, QStringLiteral("Towar 1"));
  EXPECT_EQ(Line.UnitName, QStringLiteral("karton"));
  EXPECT_EQ(Line.Quantity, C("2"));
  EXPECT_EQ(Line.Price, C("18"));
  EXPECT_EQ(Line.Value, C("36"));
  EXPECT_EQ(Pz.Lines[0].UnitName, QStringLiteral("szt."));
  const TStockJpkMagLine& Sale = Out[1].Lines[0];
  EXPECT_EQ(Sale.Quantity, C("3"));
  EXPECT_EQ(Sale.Price, C("10"));
  EXPECT_EQ(Sale.Value, C("30.00"));
  // Only PZ and WZ carry a party.
  EXPECT_EQ(Pz.Party, QStringLiteral("Hurtownia (NIP 5250000000)"));
  TStockJpkMagIssues IssuesB;
  // Built for B, the purchase keeps only its B line, 5 at 1.
  EXPECT_EQ(Build(Documents, B, jmv2, IssuesB)[0].Value(), C("5"));
}

TEST_F(StockJpkMagBuilder, TransferPlacesAndIssuePlaces) {
  TStockDocument Transfer = JpkDocument(sdkTransfer, 7, {JpkLine(B, "4", "2"), JpkLine(A, "-4", "2", slrTransferOut)});
  // Both places come from the document's own warehouse names, so FromPlace and ToPlace are the
  // same whichever side the file is built for.
  Transfer.WarehouseName = QStringLiteral("A - Sklep");
  Transfer.TargetWarehouseName = QStringLiteral("B - Hala");
  TStockDocument Issue = JpkDocument(sdkIssue, 4, {JpkLine(A, "-2", "5")});
  Issue.WarehouseName = QStringLiteral("A - Sklep");
  Issue.Description = QStringLiteral("Zużycie własne");
  Issue.Party = TStockParty::Make(0, QStringLiteral("Nikt"), QString());
  struct TCase {
    TStockJpkMagVersion Version;
    int32_t Warehouse;
    TStockJpkMagSection Section;
  };
  for (const TCase& Case : {TCase{jmv1, A, jmsMM}, TCase{jmv1, B, jmsMM}, TCase{jmv2, A, jmsMMWY}, TCase{jmv2, B, jmsMMWE}}) {
    TStockJpkMagIssues Issues;
    const TStockJpkMagDocuments Out = Build({Transfer}, Case.Warehouse, Case.Version, Issues);
    ASSERT_EQ(Out.size(), 1);
    EXPECT_EQ(Out[0].Section, Case.Section);
    EXPECT_EQ(Out[0].FromPlace, QStringLiteral("A - Sklep"));
    EXPECT_EQ(Out[0].ToPlace, QStringLiteral("B - Hala"));
    EXPECT_EQ(Out[0].Quantity(), C("4"));
  }
  for (TStockJpkMagVersion Version : {jmv1, jmv2}) {
    TStockJpkMagIssues Issues;
    // value(0) yields a default document when the build returns nothing, so an empty result fails
    // on the field checks instead of indexing out of range.
    const TStockJpkMagDocument Rw = Build({Issue}, A, Version, Issues).value(0);
    EXPECT_EQ(Rw.ToPlace, U("Zużycie własne"));
    // The issue's description becomes ToPlace in both versions; its warehouse name becomes
    // FromPlace only in structure (1), and the party set above is dropped.
    EXPECT_EQ(Rw.FromPlace, Version == jmv1 ? QStringLiteral("A - Sklep") : QString());
    EXPECT_TRUE(Rw.Party.isEmpty());
    EXPECT_TRUE(Issues.isEmpty());
  }
}

TEST_F(StockJpkMagBuilder, PartyAndInvoicePerSource) {
  struct TCase {
    TStockDocumentKind Kind;
    TStockSource Source;
    const char* Invoice;
    TStockSource Asked; // ssNone: the hook is not asked
    int32_t AskedId;
  };
  // Invoice purchases and sales use SourceNumber and ask about SourceId 11. A delivery uses
  // PurchaseInvoiceNumber and asks about PurchaseInvoiceId 13 as a purchase invoice. A sale with
  // no source or from a fiscal receipt uses InvoiceNumber and asks about InvoiceId 12. A
  // sourceless purchase keeps SourceNumber without asking, and one from an inventory gets no
  // number.
  const TCase Cases[] = {
      {sdkPurchase, ssPurchaseInvoice, "SRC", ssPurchaseInvoice, 11},
      {sdkPurchase, ssDelivery, "FZ-DOST", ssPurchaseInvoice, 13},
      {sdkPurchase, ssNone, "SRC", ssNone, 0},
      {sdkPurchase, ssInventory, "", ssNone, 0},
      {sdkSale, ssSalesInvoice, "SRC", ssSalesInvoice, 11},
      {sdkSale, ssNone, "FV-WZ", ssSalesInvoice, 12},
      {sdkSale, ssFiscalReceipt, "FV-WZ", ssSalesInvoice, 12},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << StockDocumentKindCode(Case.Kind).toStdString() << " source " << Case.Source);
    TStockDocument Document = WithParty(JpkDocument(Case.Kind, 1, {JpkLine(A, Case.Kind == sdkSale ? "-1" : "1", "1")}));
    Document.Source = Case.Source;
    // Every id and number is filled in each case, so the table alone decides which ones the
    // builder picks for each source.
    Document.SourceId = 11;
    Document.SourceNumber = QStringLiteral("SRC");
    Document.InvoiceId = 12;
    Document.InvoiceNumber = QStringLiteral("FV-WZ");
    Document.PurchaseInvoiceId = 13;
    Document.PurchaseInvoiceNumber = QStringLiteral("FZ-DOST");
    QList<std::pair<TStockSource, int32_t>> Asked;
    // Records its arguments and returns false, which must leave the document's invoice number in
    // place and the invoice date invalid.
    const TStockJpkMagInvoiceFunc Hook = [&](TStockSource ASource, int32_t AId, TStockJpkMagInvoice&) {
      Asked.append({ASource, AId});
      return false;
    };
    TStockJpkMagIssues Issues;
    const TStockJpkMagDocument Out = Build({Document}, A, jmv2, Issues, Hook).value(0);
    EXPECT_EQ(Out.InvoiceNumber, U(Case.Invoice));
    EXPECT_FALSE(Out.InvoiceDate.isValid());
    EXPECT_EQ(Out.Party, QStringLiteral("Hurtownia (NIP 5250000000)"));
    const QList<std::pair<TStockSource, int32_t>> Expected =
        Case.Asked == ssNone ? QList<std::pair<TStockSource, int32_t>>() : QList<std::pair<TStockSource, int32_t>>{{Case.Asked, Case.AskedId}};
    EXPECT_EQ(Asked, Expected);
    // Without the hook the document keeps what its source gave.
    TStockJpkMagIssues NoHookIssues;
    EXPECT_EQ(Build({Document}, A, jmv2, NoHookIssues).value(0).InvoiceNumber, U(Case.Invoice));
  }
  // A delivery without its purchase invoice asks nothing.
  TStockDocument Delivery = WithParty(JpkDocument(sdkPurchase, 1, {JpkLine(A, "1", "1")}));
  Delivery.Source = ssDelivery;
  Delivery.PurchaseInvoiceNumber = QStringLiteral("FZ 9");
  int Calls = 0;
  TStockJpkMagIssues Issues;
  // Returns true and counts its calls; Calls staying 0 shows the hook is not called for a delivery
  // whose PurchaseInvoiceId was never set.
  const auto Count = [&](TStockSource, int32_t, TStockJpkMagInvoice&) { return ++Calls > 0; };
  EXPECT_EQ(Build({Delivery}, A, jmv2, Issues, Count).value(0).InvoiceNumber, QStringLiteral("FZ 9"));
  EXPECT_EQ(Calls, 0);
}

TEST_F(StockJpkMagBuilder, WhatTheInvoiceHookReturns) {
  TStockDocument Sale = JpkDocument(sdkSale, 1, {JpkLine(A, "-1", "1")});
  Sale.Source = ssSalesInvoice;
  Sale.SourceId = 11;
  Sale.SourceNumber = QStringLiteral("FV 1");
  // Answer has a number, a date and a party name padded with spaces that the builder must trim.
  TStockJpkMagInvoice Answer{QStringLiteral("FV 1/K"), QDate(2026, 3, 9), QString(), QStringLiteral("  Klient Sp. z o.o. ")};
  const TStockJpkMagInvoiceFunc Hook = [&](TStockSource, int32_t, TStockJpkMagInvoice& AInvoice) {
    // The hook receives an empty invoice on every call made here, so it starts from nothing even
    // after an earlier answer.
    EXPECT_TRUE(AInvoice.Number.isEmpty() && !AInvoice.Date.isValid() && AInvoice.PartyName.isEmpty());
    AInvoice = Answer;
    return true;
  };
  TStockJpkMagIssues Issues;
  TStockJpkMagDocument Out = Build({Sale}, A, jmv2, Issues, Hook).value(0);
  EXPECT_EQ(Out.InvoiceNumber, QStringLiteral("FV 1/K"));
  EXPECT_EQ(Out.InvoiceDate, QDate(2026, 3, 9));
  // The sale has no party of its own, so the trimmed name from the hook fills it.
  EXPECT_EQ(Out.Party, QStringLiteral("Klient Sp. z o.o."));
  EXPECT_TRUE(Issues.isEmpty());

  // A blank number keeps the document's; a party of the document stays.
  Answer.Number = QStringLiteral("  ");
  Sale.Party = TStockParty::Make(0, QStringLiteral("Jan Nowak"), QString());
  Out = Build({Sale}, A, jmv2, Issues, Hook).value(0);
  EXPECT_EQ(Out.InvoiceNumber, QStringLiteral("FV 1"));
  EXPECT_EQ(Out.Party, QStringLiteral("Jan Nowak"));

  const TStockJpkMagInvoiceFunc Failing = [](TStockSource, int32_t, TStockJpkMagInvoice&) -> bool {
    throw EStockJpkMagError(QStringLiteral("Brak połączenia"));
  };
  // An exception thrown by the hook is not caught by the builder and reaches the caller.
  EXPECT_THROW(Build({Sale}, A, jmv2, Issues, Failing), EStockJpkMagError);
}

TEST_F(StockJpkMagBuilder, MissingPartyIsNamedInAWarning) {
  const TStockDocuments Documents = {JpkDocument(sdkPurchase, 1, {JpkLine(A, "1", "1")}),
                                     JpkDocument(sdkSale, 2, {JpkLine(A, "-1", "1")})};
  TStockJpkMagIssues Issues;
  // An issue already in the list stays first; the builder appends after it.
  AddJpkMagWarning(Issues, QStringLiteral("wcześniejsza"));
  const TStockJpkMagDocuments Out = Build(Documents, A, jmv1, Issues);
  // The party field stays empty while the warnings say the file will show „brak”.
  EXPECT_TRUE(Out[0].Party.isEmpty());
  EXPECT_EQ(JpkMagIssueTexts(Issues), QStringList({U("wcześniejsza"),
                                                   U("PZ 1/2026: brak dostawcy w dokumencie - w pliku „brak”."),
                                                   U("WZ 2/2026: brak odbiorcy w dokumencie - w pliku „brak”.")}));
}

TEST_F(StockJpkMagBuilder, KsefNumbers) {
  // Each rejected text differs from an accepted one in a single part: lowercase letters, changed
  // digits, one extra character, or nothing at all. Spaces around an accepted number are allowed.
  const std::pair<const char*, bool> Cases[] = {
      {"5250000000-20260115-ABCDEF-123456-7A", true},
      {"5250000000-20260115-ABCDEF123456-7A", true},
      {"  5250000000-20260115-ABCDEF-123456-7A ", true},
      {"M123456789-20301231-000000-FFFFFF-00", true},
      {"ABC1234567-21000101-0A0B0C-0D0E0F-99", true},
      {"5250000000-20260115-abcdef-123456-7A", false},
      {"5250000000-20260115-ABCDEF-123456-7a", false},
      {"0250000000-20260115-ABCDEF-123456-7A", false},
      {"5000000000-20260115-ABCDEF-123456-7A", false},
      {"5250000000-20261315-ABCDEF-123456-7A", false},
      {"5250000000-20190115-ABCDEF-123456-7A", false},
      {"5250000000-20260115-ABCDEF-123456-7A1", false},
      {"abc1234567-20260115-ABCDEF-123456-7A", false},
      {"", false},
  };
  for (const auto& [Text, Valid] : Cases) EXPECT_EQ(IsKsefNumber(U(Text)), Valid) << Text;

  TStockDocument Purchase = WithParty(JpkDocument(sdkPurchase, 1, {JpkLine(A, "1", "1")}));
  Purchase.Source = ssPurchaseInvoice;
  QString Returned;
  // Returned is captured by reference, so each case sets it before the build and the hook hands
  // back the current value.
  const TStockJpkMagInvoiceFunc Hook = [&](TStockSource, int32_t, TStockJpkMagInvoice& AInvoice) {
    AInvoice.KsefNumber = Returned;
    return true;
  };
  struct TCase {
    const char* Returned;
    TStockJpkMagVersion Version;
    const char* Ksef;
    QStringList Warnings;
  };
  // Structure (2) keeps a valid number trimmed and drops a malformed one with a warning quoting
  // it. It treats a blank answer as no number and gives no warning. Structure (1) carries no KSeF
  // number and warns about none, valid or not.
  const TCase Files[] = {
      {" 5250000000-20260115-ABCDEF-123456-7A", jmv2, "5250000000-20260115-ABCDEF-123456-7A", {}},
      {"5250000000-20260115-ABCDEF1234567A", jmv2, "", {U("PZ 1/2026: numer KSeF faktury „5250000000-20260115-ABCDEF1234567A” niezgodny ze wzorem - pominięty w pliku.")}},
      {"5250000000-20260115-abcdef-123456-7A", jmv2, "", {U("PZ 1/2026: numer KSeF faktury „5250000000-20260115-abcdef-123456-7A” niezgodny ze wzorem - pominięty w pliku.")}},
      {"5250000000-20260115-abcdef-123456-7A", jmv1, "", {}},
      {"5250000000-20260115-ABCDEF-123456-7A", jmv1, "", {}},
      {"   ", jmv2, "", {}},
  };
  for (const TCase& Case : Files) {
    SCOPED_TRACE(Case.Returned);
    Returned = U(Case.Returned);
    TStockJpkMagIssues Issues;
    EXPECT_EQ(Build({Purchase}, A, Case.Version, Issues, Hook).value(0).KsefNumber, U(Case.Ksef));
    EXPECT_EQ(JpkMagIssueTexts(Issues), Case.Warnings);
  }
}

TEST_F(StockJpkMagBuilder, SectionTotalsAreExactSums) {
  // Pz1 and Pz2 keep the default section, which the totals below count as PZ.
  TStockJpkMagDocument Pz1;
  Pz1.Lines = {TStockJpkMagLine{"T", "T", "szt.", C("1"), C("1"), C("0.0001")},
               TStockJpkMagLine{"T", "T", "szt.", C("1"), C("1"), C("99999999.9999")}};
  TStockJpkMagDocument Pz2;
  Pz2.Lines = {TStockJpkMagLine{"T", "T", "szt.", C("1"), C("1"), C("0.0003")}};
  TStockJpkMagDocument Wz;
  Wz.Section = jmsWZ;
  Wz.Lines = {TStockJpkMagLine{"T", "T", "szt.", C("1"), C("1"), C("7")}};
  const TStockJpkMagDocuments Documents = {Pz1, Wz, Pz2};
  // 0.0001 + 99999999.9999 + 0.0003 = 100000000.0003 with no rounding; the WZ document between the
  // two PZ ones is not counted.
  const TStockJpkMagSectionTotals Pz = JpkMagSectionTotals(Documents, jmsPZ);
  EXPECT_EQ(Pz.Count, 2);
  EXPECT_EQ(Pz.Value, C("100000000.0003"));
  EXPECT_EQ(JpkMagSectionTotals(Documents, jmsWZ).Count, 1);
  const TStockJpkMagSectionTotals Rw = JpkMagSectionTotals(Documents, jmsRW);
  EXPECT_EQ(Rw.Count, 0);
  EXPECT_EQ(Rw.Value, Currency());
}

TEST_F(StockJpkMagBuilder, CleanText) {
  struct TCase {
    const char* Text;
    const char* Default;
    int Max;
    const char* Expected;
  };
  // Tabs and runs of spaces collapse to one space and the ends are trimmed. Empty input, or input
  // of only whitespace and control characters, becomes the default. Text over Max is cut and then
  // trimmed again, so "AB CDEF" at 3 gives "AB".
  const TCase Cases[] = {
      {"  A\tB   C  ", "", 256, "A B C"},
      {"", "brak", 256, "brak"},
      {" \r\n\x01 ", "brak", 256, "brak"},
      {"ABCDEF ", "", 3, "ABC"},
      {"AB CDEF", "", 3, "AB"},
      {"Kowalski\r\nSp.\x1f" "j.", "", 256, "Kowalski Sp. j."},
      {"ZAŻÓŁĆ  gęślą", "", 256, "ZAŻÓŁĆ gęślą"},
      {"AB📦C", "", 3, "AB"},  // a cut through a character of two code units drops its half
      {"AB📦C", "", 4, "AB📦"},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(JpkMagCleanText(U(Case.Text), U(Case.Default), Case.Max), U(Case.Expected)) << Case.Text;
}
