// Document lines of TProductRepository: one line saved or deleted at a time, with the hidden outgoing
// half of an MM line, the shortage check against book stock, and in the same transaction the purchase
// prices, the FIFO layers and the issue realisations of a linked customer order.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uStockOrder.h"

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

QString LineNotFoundText() { return Text("Nie znaleziono pozycji dokumentu - mogła zostać usunięta."); }

// The line with that id in the list; nullptr when absent.
const TStockLine* FindLine(const TStockLines& ALines, int32_t AId) {
  // The pointer points into ALines, so it is valid only while that list lives unchanged; SaveLine
  // and DeleteLine point into their const local D, which outlives every use of the pointer.
  const int Index = IndexOfStockLine(ALines, AId);
  return Index >= 0 ? &ALines[Index] : nullptr;
}

// The hidden outgoing halves at that position, in list order.
TStockLines TransferOutHalves(const TStockLines& ALines, int32_t APosition) {
  // An MM line's outgoing halves share its Position, so this collects every row that belongs to
  // the visible line at that position; more than one can come back.
  TStockLines Result;
  for (const TStockLine& Line : ALines)
    if (Line.Role == slrTransferOut && Line.Position == APosition) Result.append(Line);
  return Result;
}

// A stored row is withdrawn by adding it with the opposite quantity, so the checks see the old +5
// leave as -5 before the new row arrives.
TStockLine Negated(TStockLine ALine) {
  ALine.Quantity = -ALine.Quantity;
  return ALine;
}

// The document's locks that keep its lines as they are.
void RequireLinesEditable(const TStockDocument& ADocument) {
  // The invoiced-issue lock is tested first, so its message is the one raised when both locks
  // apply.
  if (IsInvoicedIssue(ADocument)) throw EProductError(InvoicedIssueLockText(ADocument));
  if (IsPurchaseInvoiceReceipt(ADocument)) throw EProductError(PurchaseReceiptLockText(ADocument));
}

} // namespace

int32_t TProductRepository::LineDocumentId(int32_t ALineId) const {
  const int64_t Id =
      QueryInteger(QStringLiteral("SELECT id_magazyn_dokument FROM magazyn_pozycja WHERE id = :id"), {{"id", ALineId}});
  // An id of 0 is treated as no such line, so a deleted line ends with this error.
  if (Id == 0) throw EProductError(LineNotFoundText());
  return static_cast<int32_t>(Id);
}

// ---- Saving a line ----

void TProductRepository::SaveLine(int32_t ADocumentId, TStockLine& ALine, const QString& AUser) {
  const TStockDocument D = LoadDocument(ADocumentId);
  // The source lock is checked before the line locks and before any product lookup.
  if (IsLockedBySource(D)) throw EProductError(SourceLockText(D));
  RequireLinesEditable(D);

  TProduct Item;
  // With ProductId 0 the product stays default-constructed (Id 0): the unit block below is skipped
  // and the copied code, name, unit and purchase price are those of that empty product.
  if (ALine.ProductId != 0 && !FindProduct(ALine.ProductId, Item))
    throw EProductError(Text("Nie znaleziono towaru - mógł zostać usunięty z kartoteki."));
  if (const TStockValidationResult Check = ValidateStockLine(D, Item, ALine.Quantity, ALine.Price);
      !IsValidStockResult(Check))
    throw EProductError(Check.Message);

  // The unit of entry with the catalogue's factor; the base unit is stored as no unit.
  QString LineUnit;
  Currency Factor = Currency::FromInt(1);
  if (const QString Unit = ALine.LineUnit.trimmed(); !Unit.isEmpty() && Item.Id != 0) {
    const Currency Found = ProductUnitFactor(Item, Unit);
    // A zero factor means the product has no such unit. A factor of 1 means the base unit, so
    // LineUnit stays empty and Factor stays 1; for example a unit with factor 12 stores its
    // catalogue name and 12.
    if (Found.IsZero())
      throw EProductError(Format(Text("Towar %s nie ma jednostki „%s”."), ProductCaption(Item), Unit));
    if (Found != Currency::FromInt(1)) {
      LineUnit = ProductUnitName(Item, Unit);
      Factor = Found;
    }
  }

  const bool Transfer = D.Kind == sdkTransfer;
  const TStockLine* Stored = nullptr;
  if (ALine.Id != 0) {
    Stored = FindLine(D.Lines, ALine.Id);
    if (!Stored) throw EProductError(LineNotFoundText());
    // Only the visible incoming row of a transfer may be edited directly; its hidden outgoing half
    // is rewritten from it.
    if (Stored->Role == slrTransferOut)
      throw EProductError(Text("Pozycję przesunięcia zmienia się w wierszu przychodu do magazynu docelowego."));
  }

  TStockLines Changes;
  int32_t PairId = 0;
  // Changes holds the withdrawal of the stored row and its outgoing halves, then the new rows.
  // PairId keeps the last half's id, so the pair row is updated rather than inserted again.
  if (Stored) {
    Changes.append(Negated(*Stored));
    if (Transfer)
      for (const TStockLine& Half : TransferOutHalves(D.Lines, Stored->Position)) {
        Changes.append(Negated(Half));
        PairId = Half.Id;
      }
  }

  TStockLine Line = ALine;
  const int Sign = StockDocumentKindSign(D.Kind);
  // The quantity is entered unsigned and the kind's sign applies it: an issue of 3 with sign -1 is
  // stored as -3.
  Line.Quantity = ALine.Quantity * Sign;
  // An outgoing or transfer line with no price takes the catalogue's purchase price.
  if (Line.Price.IsZero() && (Sign < 0 || Transfer)) Line.Price = Item.PurchasePrice;
  Line.DocumentId = ADocumentId;
  Line.Code = Item.Code;
  Line.Name = Item.Name;
  Line.UnitName = Item.UnitName;
  Line.LineUnit = LineUnit;
  Line.Factor = Factor;
  Line.Role = slrItem;
  Line.SetId = 0;
  // For MM the visible line is the receipt into the target warehouse; the pair below issues the
  // same quantity from the source warehouse.
  Line.WarehouseId = Transfer ? D.TargetWarehouseId : D.WarehouseId;
  Changes.append(Line);

  TStockLine Pair;
  if (Transfer) {
    Pair = Line;
    Pair.Id = PairId;
    Pair.Quantity = -Line.Quantity;
    Pair.Role = slrTransferOut;
    Pair.WarehouseId = D.WarehouseId;
    Changes.append(Pair);
  }

  // The figures the write stores or changes: the line's value, the document's totals, the items' stock.
  TStockLines Written{Line};
  if (Transfer) Written.append(Pair);
  TStockLines After;
  // After is the document's lines without the stored row and its outgoing halves, plus the rows
  // written, so the totals are compared before and after the change.
  for (const TStockLine& Kept : D.Lines)
    if (!Stored || (Kept.Id != Stored->Id && !(Transfer && Kept.Role == slrTransferOut && Kept.Position == Stored->Position)))
      After.append(Kept);
  After += Written;
  RequireLineFigures(Written);
  RequireDocumentFigures(D.Lines, After);
  RequireStockFigures(Changes);
  RequireNoShortages(Shortages(Changes, 0));

  const int32_t OldItem = Stored ? Stored->ProductId : 0;
  // A new line goes after the visible lines: with 4 visible lines it gets position 5. Outgoing
  // halves are left out of the count because they share their lines' positions.
  const int32_t Position = Stored ? Stored->Position : CountStockLines(LinesWithoutTransferOut(D.Lines)) + 1;

  // A changed row keeps its role, set, position and batch columns.
  auto Write = [&](TStockLine& ARow) {
    // Rows with an id are updated and others inserted; the same parameters are set for both
    // statements.
    std::unique_ptr<TDbQuery> Query;
    if (ARow.Id != 0)
      Query = NewQuery(QStringLiteral("UPDATE magazyn_pozycja SET id_towar = :id_towar, ilosc = :ilosc, cena = :cena, "
                                      "id_magazyn = :id_magazyn, jednostka = :jednostka, przelicznik = :przelicznik "
                                      "WHERE id = :id"));
    else
      Query = NewQuery(DbInsertSql(
          Connection(),
          QStringLiteral("INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola, "
                         "id_magazyn, jednostka, przelicznik)"),
          QStringLiteral("VALUES (:id_magazyn_dokument, :kolejnosc, :id_towar, :ilosc, :cena, :rola, :id_magazyn, "
                         ":jednostka, :przelicznik)")));
    Query->SetParam(QStringLiteral("id"), ARow.Id);
    Query->SetParam(QStringLiteral("id_magazyn_dokument"), ADocumentId);
    Query->SetParam(QStringLiteral("kolejnosc"), Position);
    Query->SetParam(QStringLiteral("id_towar"), ARow.ProductId);
    Query->SetCurrencyParam(QStringLiteral("ilosc"), ARow.Quantity);
    Query->SetCurrencyParam(QStringLiteral("cena"), ARow.Price);
    Query->SetParam(QStringLiteral("rola"), StockLineRoleValue(ARow.Role));
    Query->SetIntegerParam(QStringLiteral("id_magazyn"), ARow.WarehouseId);
    SetLineUnitParams(*Query, ARow);
    // Inserted rows get their new id here, so Line.Id is known for the reload after the
    // transaction.
    if (ARow.Id != 0)
      Query->ExecSQL();
    else
      ARow.Id = NewId(*Query);
  };

  InStockWriteTransaction(D.CompanyId, [&] {
    // Another workstation may have taken the stock since the check above.
    RequireNoShortages(Shortages(Changes, 0));
    Write(Line);
    if (Transfer) Write(Pair);
    TouchDocument(ADocumentId, AUser);
    // Purchase prices change only for receipt kinds; when the product was swapped, the old
    // product's price is recomputed too.
    if (IsReceiptKind(D.Kind)) {
      UpdatePurchasePrice(Line.ProductId);
      if (OldItem != 0 && OldItem != Line.ProductId) UpdatePurchasePrice(OldItem);
    }
    // FIFO is rebuilt for both the new and the previous product, since stock may have moved
    // between them.
    RebuildFifo({Line.ProductId, OldItem});
    if (D.OrderId != 0) SyncOrderRealizations(ADocumentId);
  });

  // The document is read back so the caller's line gets the values as stored.
  const TStockDocument Saved = LoadDocument(ADocumentId);
  const TStockLine* Result = FindLine(Saved.Lines, Line.Id);
  if (!Result) throw EProductError(LineNotFoundText());
  ALine = *Result;
}

// ---- Deleting a line ----

void TProductRepository::DeleteLine(int32_t AId, const QString& AUser) {
  // LineDocumentId raises the not-found error before anything is loaded when the line is gone.
  const TStockDocument D = LoadDocument(LineDocumentId(AId));
  if (IsLockedBySource(D)) throw EProductError(SourceLockText(D));
  // Only kinds whose lines are entered by hand lose lines one at a time.
  if (!IsManualLinesKind(D.Kind))
    throw EProductError(Format(Text("Pozycji dokumentu „%s” nie usuwa się pojedynczo - usuń cały dokument."),
                               StockDocumentKindText(D.Kind)));
  RequireLinesEditable(D);
  const TStockLine* Line = FindLine(D.Lines, AId);
  if (!Line) throw EProductError(LineNotFoundText());
  if (Line->Role == slrTransferOut)
    throw EProductError(Text("Pozycję przesunięcia usuwa się w wierszu przychodu do magazynu docelowego."));

  // For MM the removal takes the hidden outgoing halves with it, so their stock is checked and
  // their rows deleted together.
  TStockLines Removal{Negated(*Line)};
  if (D.Kind == sdkTransfer)
    for (const TStockLine& Half : TransferOutHalves(D.Lines, Line->Position)) Removal.append(Negated(Half));
  RequireNoShortages(Shortages(Removal, 0));

  const int32_t Item = Line->ProductId;
  InStockWriteTransaction(D.CompanyId, [&] {
    RequireNoShortages(Shortages(Removal, 0));
    for (const TStockLine& Row : Removal)
      ExecSql(QStringLiteral("DELETE FROM magazyn_pozycja WHERE id = :id"), {{"id", Row.Id}});
    // Positions are renumbered after the deletion, which keeps the count-plus-one rule of SaveLine
    // in step.
    RenumberDocumentLines(D.Id);
    TouchDocument(D.Id, AUser);
    if (IsReceiptKind(D.Kind)) UpdatePurchasePrice(Item);
    RebuildFifo({Item});
    if (D.OrderId != 0) SyncOrderRealizations(D.Id);
  });
}

// ---- Issue realisations of the linked order ----

void TProductRepository::SyncOrderRealizations(int32_t ADocumentId) {
  // All issue realisations of this document are deleted first and then rebuilt from its current
  // lines. Calls therefore do not pile up rows, and a document with no order ends with none.
  const TStockDocument D = LoadDocument(ADocumentId);
  const int Source = StockOrderSourceValue(osrIssue);
  ExecSql(QStringLiteral("DELETE FROM zamowienie_realizacja WHERE zrodlo = :zrodlo AND id_dokument = :id"),
          {{"zrodlo", Source}, {"id", ADocumentId}});
  if (D.OrderId == 0) return;

  // The realised sums are read after the delete, so they hold only other documents' realisations.
  auto Read = NewQuery(QStringLiteral(
      "SELECT p.id, p.id_towar, p.ilosc, p.jednostka, p.przelicznik, "
      "(SELECT COALESCE(SUM(r.ilosc), 0) + 0.0 FROM zamowienie_realizacja r WHERE r.id_zamowienie_pozycja = p.id) "
      "FROM zamowienie_pozycja p WHERE p.id_zamowienie = :id ORDER BY p.kolejnosc, p.id"));
  Read->SetParam(QStringLiteral("id"), D.OrderId);
  TStockOrderLines OrderLines;
  for (Read->Open(); !Read->Eof(); Read->Next()) {
    TStockOrderLine Line = InitStockOrderLine(static_cast<int32_t>(Read->FieldInteger(1)), Read->FieldCurrency(2),
                                              Currency(), Read->FieldText(3), Read->FieldCurrency(4));
    Line.Id = static_cast<int32_t>(Read->FieldInteger(0));
    Line.OrderId = D.OrderId;
    Line.Realized = Read->FieldCurrency(5);
    OrderLines.append(Line);
  }
  // The read query is released before the insert query is prepared.
  Read.reset();

  auto Insert = NewQuery(QStringLiteral(
      "INSERT INTO zamowienie_realizacja (id_zamowienie_pozycja, zrodlo, id_dokument, numer_dokumentu, data, ilosc) "
      "VALUES (:id_zamowienie_pozycja, :zrodlo, :id_dokument, :numer_dokumentu, :data, :ilosc)"));
  const QString Number = StockDocumentNumber(D);
  for (const int32_t Item : LineProductIds(D.Lines)) {
    // Issued lines are stored negative, so negating gives the issued amount: -(-7) is 7. A product
    // with a net receipt or zero gives nothing.
    const Currency Issued = -ProductQuantityInLines(D.Lines, Item);
    if (Issued.Sign() <= 0) continue;
    // The issued quantity is spread over the order's lines of that product; parts of zero are not
    // stored.
    for (const TStockOrderAllocationItem& Part : AllocateToStockOrderLines(OrderLines, Item, Issued)) {
      if (Part.Quantity.Sign() <= 0) continue;
      Insert->SetParam(QStringLiteral("id_zamowienie_pozycja"), Part.LineId);
      Insert->SetParam(QStringLiteral("zrodlo"), Source);
      Insert->SetParam(QStringLiteral("id_dokument"), ADocumentId);
      Insert->SetTextParam(QStringLiteral("numer_dokumentu"), Number);
      Insert->SetDateParam(QStringLiteral("data"), D.Date);
      Insert->SetCurrencyParam(QStringLiteral("ilosc"), Part.Quantity);
      Insert->ExecSQL();
    }
  }
}
