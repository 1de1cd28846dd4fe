/*
 * Builds print documents for warehouse data: a stock document, stock on hand, an order, turnover,
 * an inventory sheet and its differences, a price list, and batches. Each builder makes a
 * TPrintDocument with a title and a company line. It then fills one section with key-value pairs
 * at the top, column headings, one row per record, optional total rows and a notes line with
 * dotted signature blanks. Turnover is the only one that can add a second section. The helpers in
 * the anonymous namespace declare columns, build mostly empty total rows and format line texts.
 * The only shared state is the SignaturePlace constant.
 */
#include "stock_ui/uStockPrints.h"

#include "common/uAmountText.h"
#include "common/uFormat.h"
#include "stock/uProductAmounts.h"

#include <initializer_list>

// The dotted blank printed wherever a signature is written by hand.
const QString TStockPrints::SignaturePlace = QStringLiteral("................................");

namespace {

// Caption is UTF-8 text, converted when the column is added. Width and Align are passed to
// AddColumn unchanged.
struct TColumnSpec {
  const char* Caption;
  double Width;
  TPrintAlign Align;
};

// Columns are appended in the given order. Builders call this more than once to add columns only
// in some cases, and every row must then have its cells in the same order.
void AddColumns(TPrintSection& ASection, std::initializer_list<TColumnSpec> AColumns) {
  for (const TColumnSpec& Column : AColumns)
    ASection.AddColumn(QString::fromUtf8(Column.Caption), Column.Width, Column.Align);
}

// A row of ASection's width, empty but for the given cells.
QStringList SparseRow(const TPrintSection& ASection, std::initializer_list<std::pair<int, QString>> ACells) {
  // The row length is the number of columns at the time of the call, so total rows must be built
  // after all columns are added. Indices are zero-based. In Document, index 2 is "Nazwa" and index
  // 7 is "Wartość (zł)".
  QStringList Cells;
  for (int i = 0; i < ASection.Columns.size(); ++i) Cells << QString();
  for (const auto& [Index, Text] : ACells) Cells[Index] = Text;
  return Cells;
}

// Shorthand for UTF-8 literals with Polish letters.
QString U(const char* AText) { return QString::fromUtf8(AText); }

// Empty for zero, else the quantity text.
QString QuantityOrEmpty(Currency AValue) { return AValue.IsZero() ? QString() : QuantityText(AValue); }

// Plain decimal text of an integer, used for positions and counts.
QString Number(int AValue) { return QString::number(AValue); }

// "partia A ważna do 2026.01.31" of a receipt line, inside brackets after the name.
QString LineNameText(const TStockLine& ALine) {
  // Lines with zero or negative quantity, and lines with neither a batch nor an expiry date, print
  // only the name. For example, batch "A" without an expiry gives "Name (partia A)", and trimmed()
  // removes the trailing space left after the batch.
  if (ALine.Quantity.Sign() <= 0 || (ALine.Batch.isEmpty() && !ALine.Expiry.isValid())) return ALine.Name;
  QString Inner;
  if (!ALine.Batch.isEmpty()) Inner += QStringLiteral("partia ") + ALine.Batch + u' ';
  if (ALine.Expiry.isValid()) Inner += U("ważna do ") + PrintDateText(ALine.Expiry);
  return ALine.Name + QStringLiteral(" (") + Inner.trimmed() + u')';
}

QString LineRoleText(const TStockLine& ALine) {
  // A line that belongs to a set names the set. A component with no set id prints just "składnik".
  // Any other line gets an empty cell.
  if (ALine.SetId != 0) return U("składnik: ") + ALine.SetName;
  if (ALine.Role == slrComponent) return U("składnik");
  return QString();
}

// The caption of a document's source number.
QString SourceNumberCaption(const TStockDocument& ADocument) {
  // The four listed sources use their own source text as the caption. Any other source is shown as
  // the sale invoice, or as the supplier's invoice for documents that are not sales.
  switch (ADocument.Source) {
  case ssStockCount:
  case ssFiscalReceipt:
  case ssFiscalReport:
  case ssInventory:
    return StockSourceText(ADocument.Source);
  default:
    return ADocument.Kind == sdkSale ? QStringLiteral("Faktura") : QStringLiteral("Faktura dostawcy");
  }
}

// A missing end of the period is left out. If both ends are missing, the text says all dates.
QString PeriodText(const TStockTurnoverFilter& AFilter) {
  const bool HasFrom = AFilter.DateFrom.isValid(), HasTo = AFilter.DateTo.isValid();
  if (HasFrom && HasTo)
    return Format(QStringLiteral("od %s do %s"), PrintDateText(AFilter.DateFrom), PrintDateText(AFilter.DateTo));
  if (HasFrom) return QStringLiteral("od ") + PrintDateText(AFilter.DateFrom);
  if (HasTo) return QStringLiteral("do ") + PrintDateText(AFilter.DateTo);
  return QStringLiteral("wszystkie daty");
}

} // namespace

QString TStockPrints::CompanyText(const TCompany& ACompany) { return CompanyLine(ACompany); }

QString TStockPrints::PriceText(Currency AValue) {
  // Four decimals are the value itself: nothing is rounded.
  return AmountText(AValue, PolishAmountFormat(Currency::Decimals, 2), rndExact);
}

// The stock document has nine columns, with indices 0 to 8. The income and outcome totals go in
// columns 2 and 7.
TPrintDocument TStockPrints::Document(const TCompany& ACompany, const TStockDocument& ADocument) {
  const QString Title = StockDocumentTitle(ADocument);
  const QString DocumentNumber = StockDocumentNumber(ADocument);
  TPrintDocument Result = TPrintDocument::Make(Format(QStringLiteral("%s %s"), Title, DocumentNumber),
                                               CompanyText(ACompany), false);
  TPrintSection Section = TPrintSection::Make(QStringLiteral("Dokument magazynowy"));
  Section.AddPair(QStringLiteral("Firma"), CompanyText(ACompany));
  Section.AddPair(QStringLiteral("Dokument"), Format(QStringLiteral("%s (%s)"), DocumentNumber, Title));
  Section.AddPair(QStringLiteral("Data"), PrintDateText(ADocument.Date));
  // The recipient is printed only for external issues, and the invoice number only for those that
  // have been invoiced.
  const bool External = IsExternalIssue(ADocument);
  if (External) {
    Section.AddPair(QStringLiteral("Odbiorca"), ADocument.Party.Caption());
    if (IsInvoicedIssue(ADocument)) Section.AddPair(QStringLiteral("Faktura"), ADocument.InvoiceNumber);
  }
  if (!ADocument.SourceNumber.isEmpty()) Section.AddPair(SourceNumberCaption(ADocument), ADocument.SourceNumber);
  if (!ADocument.Description.isEmpty()) Section.AddPair(QStringLiteral("Opis"), ADocument.Description);

  AddColumns(Section, {{"Lp.", 4, paRight}, {"Kod", 11, paLeft}, {"Nazwa", 30, paLeft}, {"J.m.", 6, paLeft},
                       {"Przychód", 9, paRight}, {"Rozchód", 9, paRight}, {"Cena (zł)", 10, paRight},
                       {"Wartość (zł)", 11, paRight}, {"Zestaw / rola", 12, paLeft}});
  for (const TStockLine& Line : ADocument.Lines) {
    // Quantities are kept in the base unit and converted with the line's factor. Income and
    // outcome each print empty when zero, so a line usually fills only one of the two.
    const Currency Factor = StockLineFactor(Line);
    Section.AddRow({Number(Line.Position), Line.Code, LineNameText(Line), StockLineUnitName(Line),
                    QuantityOrEmpty(BaseToUnitQuantity(StockLineIncome(Line), Factor)),
                    QuantityOrEmpty(BaseToUnitQuantity(StockLineOutcome(Line), Factor)),
                    PriceText(StockLineUnitPrice(Line)), PrintMoneyText(StockLineValue(Line).Abs()),
                    LineRoleText(Line)});
  }
  // Each total row is added only when its value is not zero. A document with both income and
  // outcome gets two total rows.
  const Currency Income = StockDocumentIncomeValue(ADocument.Lines);
  const Currency Outcome = StockDocumentOutcomeValue(ADocument.Lines);
  if (!Income.IsZero())
    Section.AddTotal(SparseRow(Section, {{2, U("Wartość przychodu")}, {7, PrintMoneyText(Income)}}));
  if (!Outcome.IsZero())
    Section.AddTotal(SparseRow(Section, {{2, U("Wartość rozchodu")}, {7, PrintMoneyText(Outcome)}}));
  // Income only gives "Przyjął". Income and outcome together give "Przyjął / wydał". Outcome only,
  // or no value at all, gives "Wydał".
  const QString Receiver = !Income.IsZero() && Outcome.IsZero() ? U("Przyjął")
                           : !Income.IsZero()                  ? U("Przyjął / wydał")
                                                               : U("Wydał");
  Section.Notes = Format(U("Pozycji: %d.   Wystawił: %s   Zatwierdził: %s   %s: %s"), CountStockLines(ADocument.Lines),
                         SignaturePlace, SignaturePlace, Receiver, SignaturePlace);
  // External issues get an extra signature blank for the person receiving the goods.
  if (External) Section.Notes += U("   Odebrał: ") + SignaturePlace;
  Result.AddSection(Section);
  return Result;
}

// Lists only products of the goods kind. Printed counts the rows, so the "Lp." numbers have no
// gaps when other kinds are skipped.
TPrintDocument TStockPrints::StockState(const TCompany& ACompany, const QDate& ADay, const TProducts& AProducts) {
  TPrintDocument Result =
      TPrintDocument::Make(QStringLiteral("Stan magazynu"),
                           Format(QStringLiteral("%s - na koniec dnia %s"), CompanyText(ACompany), PrintDateText(ADay)),
                           false);
  TPrintSection Section = TPrintSection::Make(U("Stan towarów (wycena według partii FIFO)"));
  AddColumns(Section, {{"Lp.", 4, paRight}, {"Kod", 12, paLeft}, {"Nazwa", 36, paLeft}, {"J.m.", 6, paLeft},
                       {"Stan", 10, paRight}, {"Cena zakupu (zł)", 12, paRight}, {"Wartość (zł)", 12, paRight}});
  int Printed = 0;
  Currency Total;
  for (const TProduct& Product : AProducts) {
    if (Product.Kind != pkGoods) continue;
    const Currency Value = ProductStockValue(Product);
    Total += Value;
    Section.AddRow({Number(++Printed), Product.Code, Product.Name, Product.UnitName, QuantityText(Product.Stock),
                    PriceText(Product.PurchasePrice), PrintMoneyText(Value)});
  }
  // The total row is added even when no goods were printed. In that case the notes say the stock
  // is empty.
  Section.AddTotal(SparseRow(Section, {{2, QStringLiteral("Razem")}, {6, PrintMoneyText(Total)}}));
  if (Printed == 0) Section.Notes = U("Brak towarów na stanie.");
  Result.AddSection(Section);
  return Result;
}

// Supplier orders name the company as the ordering party. Customer orders name it as the seller
// and add a column for the realised quantity.
TPrintDocument TStockPrints::Order(const TCompany& ACompany, const TStockOrder& AOrder) {
  const bool Supplier = AOrder.Kind == sokSupplier;
  const QString KindText = StockOrderKindText(AOrder.Kind);
  const QString OrderNumber = StockOrderNumber(AOrder);
  TPrintDocument Result =
      TPrintDocument::Make(Format(QStringLiteral("%s %s"), KindText, OrderNumber), CompanyText(ACompany), false);
  TPrintSection Section = TPrintSection::Make(KindText);
  // When the address parts are empty, trimmed() removes only the spaces at the ends, not the
  // separators in between.
  Section.AddPair(Supplier ? U("Zamawiający") : U("Sprzedawca"),
                  Format(QStringLiteral("%s, %s %s, NIP %s"), ACompany.Name, ACompany.AddressLine1,
                         ACompany.AddressLine2, CompanyNipText(ACompany))
                      .trimmed());
  Section.AddPair(StockOrderPartyLabel(AOrder.Kind), AOrder.Party.Caption());
  Section.AddPair(U("Numer zamówienia"), OrderNumber);
  Section.AddPair(U("Data zamówienia"), PrintDateText(AOrder.Date));
  if (AOrder.DueDate.isValid()) Section.AddPair(U("Termin realizacji"), PrintDateText(AOrder.DueDate));
  if (!AOrder.PartyReference.isEmpty())
    Section.AddPair(Supplier ? U("Numer dostawcy") : U("Numer zamówienia klienta"), AOrder.PartyReference);
  if (AOrder.Cancelled) Section.AddPair(QStringLiteral("Stan"), QStringLiteral("ANULOWANE"));
  if (!AOrder.Notes.isEmpty()) Section.AddPair(QStringLiteral("Uwagi"), AOrder.Notes);

  AddColumns(Section, {{"Lp.", 4, paRight}, {"Kod", 11, paLeft}, {"Nazwa", 32, paLeft}, {"J.m.", 6, paLeft},
                       {"Ilość", 9, paRight}, {"Cena netto (zł)", 11, paRight}, {"Wartość netto (zł)", 12, paRight}});
  if (!Supplier) AddColumns(Section, {{"Zrealizowano", 10, paRight}});
  for (const TStockOrderLine& Line : AOrder.Lines) {
    QStringList Cells{Number(Line.Position), Line.Code, Line.Name, StockOrderLineUnitName(Line),
                      QuantityText(Line.Quantity), PriceText(Line.Price), PrintMoneyText(StockOrderLineValue(Line))};
    if (!Supplier)
      Cells << (Line.Realized.IsZero() ? QString() : QuantityText(StockOrderLineRealizedInUnit(Line)));
    Section.AddRow(Cells);
  }
  // The value stays in column 6 whether or not the realised column is present.
  Section.AddTotal(SparseRow(Section, {{2, QStringLiteral("Razem")}, {6, PrintMoneyText(StockOrderValue(AOrder))}}));
  Section.Notes = Format(QStringLiteral("Pozycji: %d.   %s: %s"), CountStockOrderLines(AOrder.Lines),
                         Supplier ? U("Zamawiający") : U("Przyjął zamówienie"), SignaturePlace);
  Result.AddSection(Section);
  return Result;
}

// Shows one row per product with opening, income, outcome and closing quantities and values. A
// second section totals the document kinds when the report has any.
TPrintDocument TStockPrints::Turnover(const TCompany& ACompany, const TStockTurnoverReport& AReport,
                                      const QString& AWarehouseName) {
  const QString Period = PeriodText(AReport.Filter);
  TPrintDocument Result = TPrintDocument::Make(
      U("Obroty towarów"), Format(QStringLiteral("%s - %s"), CompanyText(ACompany), Period), true);
  TPrintSection Section = TPrintSection::Make(U("Obroty towarów (ilości i wartości z dokumentów magazynowych)"));
  Section.AddPair(QStringLiteral("Okres"), Period);
  // An empty warehouse name means all warehouses, and the label says that transfers are excluded
  // in that case.
  Section.AddPair(QStringLiteral("Magazyn"),
                  AWarehouseName.isEmpty() ? U("wszystkie (bez przesunięć MM)") : AWarehouseName);
  if (!AReport.Filter.Group.isEmpty()) Section.AddPair(U("Grupa towarów"), AReport.Filter.Group);
  AddColumns(Section, {{"Lp.", 4, paRight}, {"Kod", 10, paLeft}, {"Nazwa", 24, paLeft}, {"J.m.", 5, paLeft},
                       {"Stan pocz.", 8, paRight}, {"Wartość pocz.", 10, paRight}, {"Przychód", 8, paRight},
                       {"Wartość przych.", 10, paRight}, {"Rozchód", 8, paRight}, {"Wartość rozch.", 10, paRight},
                       {"Stan końc.", 8, paRight}, {"Wartość końc.", 10, paRight}});
  int Printed = 0;
  for (const TStockTurnoverRow& Row : AReport.Rows)
    Section.AddRow({Number(++Printed), Row.Code, Row.Name, Row.UnitName, QuantityText(Row.OpeningQuantity),
                    PrintMoneyText(Row.OpeningValue), QuantityText(Row.IncomeQuantity), PrintMoneyText(Row.IncomeValue),
                    QuantityText(Row.OutcomeQuantity), PrintMoneyText(Row.OutcomeValue),
                    QuantityText(Row.ClosingQuantity()), PrintMoneyText(Row.ClosingValue())});
  // Indices 5, 7, 9 and 11 are the four value columns. The quantity columns of the total row stay
  // empty.
  Section.AddTotal(SparseRow(Section, {{2, QStringLiteral("Razem")},
                                       {5, PrintMoneyText(AReport.OpeningValue())},
                                       {7, PrintMoneyText(AReport.IncomeValue())},
                                       {9, PrintMoneyText(AReport.OutcomeValue())},
                                       {11, PrintMoneyText(AReport.ClosingValue())}}));
  Section.Notes = Printed == 0 ? U("Brak towarów ze stanem albo ruchem w okresie.")
                               : Format(U("Towarów: %d."), Printed);
  Result.AddSection(Section);

  // The totals row of this section lists all four cells itself, so SparseRow is not needed.
  if (!AReport.Kinds.isEmpty()) {
    TPrintSection Kinds = TPrintSection::Make(U("Rodzaje dokumentów w okresie"));
    AddColumns(Kinds, {{"Rodzaj", 40, paLeft}, {"Dokumentów", 12, paRight}, {"Przychód (zł)", 16, paRight},
                       {"Rozchód (zł)", 16, paRight}});
    for (const TStockTurnoverKind& Kind : AReport.Kinds)
      Kinds.AddRow({Format(QStringLiteral("%s - %s"), StockDocumentKindCode(Kind.Kind), StockDocumentKindText(Kind.Kind)),
                    Number(Kind.DocumentCount), PrintMoneyText(Kind.IncomeValue), PrintMoneyText(Kind.OutcomeValue)});
    Kinds.AddTotal({QStringLiteral("Razem"), QString(), PrintMoneyText(AReport.IncomeValue()),
                    PrintMoneyText(AReport.OutcomeValue())});
    Result.AddSection(Kinds);
  }
  return Result;
}

// The header shared by the inventory sheet and the differences report, so both print the same
// identification of the count.
void TStockPrints::InventoryHeader(TPrintSection& ASection, const TCompany& ACompany, const TStockInventory& AInventory) {
  ASection.AddPair(QStringLiteral("Firma"), CompanyText(ACompany));
  ASection.AddPair(QStringLiteral("Inwentaryzacja"),
                   Format(QStringLiteral("%s (%s)"), AInventory.Number(), AInventory.StateText()));
  ASection.AddPair(QStringLiteral("Stan na koniec dnia"), PrintDateText(AInventory.Date));
  ASection.AddPair(QStringLiteral("Magazyn"), AInventory.WarehouseName);
  if (!AInventory.Group.isEmpty()) ASection.AddPair(U("Grupa towarów"), AInventory.Group);
  if (!AInventory.Description.isEmpty()) ASection.AddPair(QStringLiteral("Opis"), AInventory.Description);
}

// With APrintStock off the sheet has six columns, and with it on, seven. The "Spisano" column is
// filled only when AFillCounted is set and the line has been counted. The last column is always
// blank for handwritten remarks.
TPrintDocument TStockPrints::InventorySheet(const TCompany& ACompany, const TStockInventory& AInventory,
                                            bool APrintStock, bool AFillCounted) {
  TPrintDocument Result =
      TPrintDocument::Make(QStringLiteral("Arkusz spisu ") + AInventory.Number(), CompanyText(ACompany), false);
  TPrintSection Section = TPrintSection::Make(QStringLiteral("Arkusz spisu z natury - inwentaryzacja magazynowa"));
  InventoryHeader(Section, ACompany, AInventory);
  AddColumns(Section, {{"Lp.", 4, paRight}, {"Kod", 12, paLeft}, {"Nazwa", 34, paLeft}, {"J.m.", 6, paLeft}});
  if (APrintStock) AddColumns(Section, {{"Stan", 10, paRight}});
  AddColumns(Section, {{"Spisano", 12, paRight}, {"Uwagi", 16, paLeft}});
  for (const TStockInventoryLine& Line : AInventory.Lines) {
    QStringList Cells{Number(Line.Position), Line.Code, Line.Name, Line.UnitName};
    if (APrintStock) Cells << QuantityText(Line.Stock);
    Cells << (AFillCounted && Line.IsCounted ? QuantityText(Line.Counted) : QString()) << QString();
    Section.AddRow(Cells);
  }
  Section.Notes = Format(QStringLiteral("Pozycji: %d.   Komisja: %s   %s   Osoba odpowiedzialna: %s"),
                         CountStockInventoryLines(AInventory.Lines), SignaturePlace, SignaturePlace, SignaturePlace);
  Result.AddSection(Section);
  return Result;
}

// Only lines with a non-zero difference are printed, and the numbering counts only those. The
// surplus and shortage totals in column 8 are computed over all lines.
TPrintDocument TStockPrints::InventoryDifferences(const TCompany& ACompany, const TStockInventory& AInventory) {
  TPrintDocument Result =
      TPrintDocument::Make(U("Różnice inwentaryzacji ") + AInventory.Number(), CompanyText(ACompany), false);
  TPrintSection Section = TPrintSection::Make(U("Różnice inwentaryzacyjne (wycena według ceny zakupu)"));
  InventoryHeader(Section, ACompany, AInventory);
  if (!AInventory.ReceiptNumber.isEmpty()) Section.AddPair(U("Nadwyżki"), AInventory.ReceiptNumber);
  if (!AInventory.IssueNumber.isEmpty()) Section.AddPair(U("Niedobory"), AInventory.IssueNumber);
  AddColumns(Section, {{"Lp.", 4, paRight}, {"Kod", 11, paLeft}, {"Nazwa", 28, paLeft}, {"J.m.", 6, paLeft},
                       {"Stan", 9, paRight}, {"Spisano", 9, paRight}, {"Różnica", 9, paRight},
                       {"Cena (zł)", 10, paRight}, {"Wartość (zł)", 11, paRight}});
  int Printed = 0;
  for (const TStockInventoryLine& Line : AInventory.Lines) {
    const Currency Difference = Line.Difference();
    // A fully matching line is skipped. If every line matches, the notes say the stock agrees with
    // the count.
    if (Difference.IsZero()) continue;
    Section.AddRow({Number(++Printed), Line.Code, Line.Name, Line.UnitName, QuantityText(Line.Stock),
                    QuantityText(Line.Counted), QuantityText(Difference), PriceText(Line.Price),
                    PrintMoneyText(Line.DifferenceValue())});
  }
  Section.AddTotal(SparseRow(
      Section, {{2, U("Nadwyżki")}, {8, PrintMoneyText(StockInventorySurplusValue(AInventory.Lines))}}));
  Section.AddTotal(SparseRow(
      Section, {{2, U("Niedobory")}, {8, PrintMoneyText(StockInventoryShortageValue(AInventory.Lines))}}));
  Section.Notes = Printed == 0 ? U("Stan zgodny ze spisem - bez różnic.")
                               : Format(U("Pozycji z różnicą: %d.   Komisja: %s   Zatwierdził: %s"), Printed,
                                        SignaturePlace, SignaturePlace);
  Result.AddSection(Section);
  return Result;
}

// Items with no product id have no catalogue or list price, so both price cells stay empty.
TPrintDocument TStockPrints::PriceList(const TCompany& ACompany, const TPriceList& AList) {
  TPrintDocument Result = TPrintDocument::Make(QStringLiteral("Cennik ") + AList.Name, CompanyText(ACompany), false);
  TPrintSection Section = TPrintSection::Make(U("Cennik sprzedaży (ceny netto)"));
  Section.AddPair(QStringLiteral("Firma"), CompanyText(ACompany));
  Section.AddPair(QStringLiteral("Cennik"), AList.Name + (AList.Active ? QString() : QStringLiteral(" (nieaktywny)")));
  if (!AList.Description.isEmpty()) Section.AddPair(QStringLiteral("Opis"), AList.Description);
  // Shows how many contractors use this list. They are not listed by name.
  Section.AddPair(U("Kontrahentów z cennikiem"), Number(static_cast<int>(AList.ContractorIds.size())));
  AddColumns(Section, {{"Lp.", 4, paRight}, {"Towar / grupa", 40, paLeft}, {"J.m.", 6, paLeft},
                       {"Reguła", 18, paLeft}, {"Cena z kartoteki", 13, paRight}, {"Cena w cenniku", 13, paRight}});
  int Printed = 0;
  for (const TPriceListItem& Item : AList.Items) {
    QStringList Cells{Number(++Printed), PriceListItemText(Item), Item.UnitName, PriceListRuleText(Item)};
    if (Item.ProductId != 0)
      Cells << PriceText(Item.CatalogPrice)
            << PriceText(PriceListItemPrice(Item).NetPrice);
    else
      Cells << QString() << QString();
    Section.AddRow(Cells);
  }
  Section.Notes = Printed == 0
                      ? U("Cennik jest pusty - obowiązują ceny z kartoteki.")
                      : Format(U("Pozycji: %d. Cena towaru ma pierwszeństwo przed rabatem grupy; towary spoza cennika - "
                                 "cena z kartoteki."),
                               Printed);
  Result.AddSection(Section);
  return Result;
}

// Lists remaining batches as of ADay and counts those whose expiry has passed by that day. The
// total value goes in column 10.
TPrintDocument TStockPrints::Batches(const TCompany& ACompany, const TStockBatches& ABatches, const QDate& ADay,
                                     const QString& ARange) {
  TPrintDocument Result = TPrintDocument::Make(
      U("Partie towarów"), Format(QStringLiteral("%s - na dzień %s"), CompanyText(ACompany), PrintDateText(ADay)), true);
  TPrintSection Section = TPrintSection::Make(U("Partie towarów w magazynie (pozostała ilość, wycena FIFO)"));
  Section.AddPair(QStringLiteral("Firma"), CompanyText(ACompany));
  Section.AddPair(U("Na dzień"), PrintDateText(ADay));
  if (!ARange.isEmpty()) Section.AddPair(QStringLiteral("Zakres"), ARange);
  AddColumns(Section, {{"Lp.", 4, paRight}, {"Kod", 12, paLeft}, {"Nazwa", 30, paLeft}, {"Magazyn", 14, paLeft},
                       {"Partia", 14, paLeft}, {"Ważna do", 11, paLeft}, {"Przyjęcie", 14, paLeft},
                       {"Ilość", 10, paRight}, {"J.m.", 6, paLeft}, {"Cena (zł)", 11, paRight},
                       {"Wartość (zł)", 12, paRight}});
  int Printed = 0, Expired = 0;
  Currency Total;
  for (const TStockBatch& Batch : ABatches) {
    const bool IsExpired = Batch.IsExpired(ADay);
    if (IsExpired) ++Expired;
    const Currency Value = Batch.Value();
    Total += Value;
    Section.AddRow({Number(++Printed), Batch.Code, Batch.Name, Batch.WarehouseName, Batch.Batch,
                    PrintDateText(Batch.Expiry) + (IsExpired ? QStringLiteral(" (po terminie)") : QString()),
                    Batch.SourceLineId == 0 ? QStringLiteral("stan sprzed FIFO") : Batch.DocumentNumber,
                    QuantityText(Batch.Quantity), Batch.UnitName, PriceText(Batch.Price), PrintMoneyText(Value)});
  }
  Section.AddTotal(SparseRow(Section, {{2, QStringLiteral("Razem")}, {10, PrintMoneyText(Total)}}));
  Section.Notes = Printed == 0 ? U("Brak partii dla wybranego zakresu.")
                               : Format(U("Partii: %d, w tym po terminie ważności: %d."), Printed, Expired);
  Result.AddSection(Section);
  return Result;
}
