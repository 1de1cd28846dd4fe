// Order realisation of TStockOrderRepository: the realisation rows of purchase receipts and sales
// invoices, the quantities open orders reserve and expect, open orders, the last supplier of an item and
// the supplier orders proposed from minimum stock.
//
// Realisation rows are derived data: each writer deletes the rows of its document and source and writes
// them again from the document as it now is, in one transaction.
#include "stock/uStockOrderRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Trimmed and cut to ALimit UTF-16 units, never inside a surrogate pair.
QString TrimmedTo(const QString& AText, qsizetype ALimit) {
  QString Result = AText.trimmed();
  if (Result.size() <= ALimit) return Result;
  Result.truncate(ALimit);
  // A high surrogate left at the end means the cut split a pair, so it goes too. With a limit of
  // 50 and a pair starting at unit 50, the result has 49 units.
  if (Result.back().isHighSurrogate()) Result.chop(1);
  return Result;
}

// One source item per distinct item of the lines, in line order, with the sum of its signed quantities.
TStockSourceItems ItemsOfLines(const TStockLines& ALines) {
  TStockSourceItems Items;
  // Maps an item to its entry in Items, so a repeated item adds to that entry and Items keeps the
  // order of each item's first line.
  QHash<int32_t, qsizetype> IndexOf;
  for (const TStockLine& Line : ALines) {
    const auto Found = IndexOf.constFind(Line.ProductId);
    if (Found != IndexOf.cend()) {
      // Quantities are summed with their signs: lines of 5 and -2 of one item give one entry of 3.
      Items[*Found].Quantity += Line.Quantity;
      continue;
    }
    IndexOf.insert(Line.ProductId, Items.size());
    // Only the item and the quantity matter to the realisation, so the price stays zero and no
    // unit name is given.
    Items.append(MakeStockSourceItem(Line.ProductId, Line.Quantity, Currency(), QString()));
  }
  return Items;
}

// A linear search for the first entry of the item; nullptr when there is none. The pointer points
// into AQuantities.
const TStockOrderQuantity* EntryOf(const TStockOrderQuantities& AQuantities, int32_t AProductId) {
  const auto Found = std::find_if(AQuantities.cbegin(), AQuantities.cend(),
                                  [&](const TStockOrderQuantity& AEntry) { return AEntry.ProductId == AProductId; });
  return Found == AQuantities.cend() ? nullptr : &*Found;
}

// These repeat StockOrderSourceValue (ordinal + 1) for the DELETE statements below: osrReceipt,
// ordinal 2, is stored as 3, and osrInvoice, ordinal 1, as 2.
constexpr int SourceReceipt = 3; // zamowienie_realizacja.zrodlo of osrReceipt
constexpr int SourceInvoice = 2; // of osrInvoice

} // namespace

// An item absent from the list reads as zero reserved.
Currency ReservedQuantityOf(const TStockOrderQuantities& AQuantities, int32_t AProductId) {
  const TStockOrderQuantity* Entry = EntryOf(AQuantities, AProductId);
  return Entry ? Entry->Reserved : Currency();
}

// An item absent from the list reads as zero ordered.
Currency OrderedQuantityOf(const TStockOrderQuantities& AQuantities, int32_t AProductId) {
  const TStockOrderQuantity* Entry = EntryOf(AQuantities, AProductId);
  return Entry ? Entry->Ordered : Currency();
}

// ---- Writing realisations ----

QStringList TStockOrderRepository::RealizeOrders(const TStockOrders& AOrders, const TStockSourceItems& AItems,
                                                 TStockOrderSource ASource, int32_t ADocumentId,
                                                 const QString& ADocumentNumber, const QDate& ADate) {
  // The lines of all orders go into one list, the orders in the given order and each order's lines
  // by position. Allocation fills earlier orders before later ones.
  TStockOrderLines Lines;
  QHash<int32_t, QString> NumberOfLine;
  for (const TStockOrder& Order : AOrders) {
    TStockOrderLines OrderLines = Order.Lines;
    // A stable sort, so lines with equal positions keep their array order.
    std::stable_sort(OrderLines.begin(), OrderLines.end(),
                     [](const TStockOrderLine& A, const TStockOrderLine& B) { return A.Position < B.Position; });
    const QString Number = StockOrderNumber(Order);
    // Lets each allocated part be traced back to the number of its order for the returned list.
    for (const TStockOrderLine& Line : OrderLines) NumberOfLine.insert(Line.Id, Number);
    Lines.append(OrderLines);
  }

  // Allocation works in base units, so the caller's quantities are converted first.
  const TStockSourceItems Items = FProducts->BaseItems(AItems);
  QList<int32_t> ProductIds;
  // Keeps the distinct items with a positive quantity, in the order they first appear. An item id
  // of 0 or a quantity of 0 or below realises nothing.
  for (const TStockSourceItem& Item : Items)
    if (Item.ProductId != 0 && Item.Quantity.Sign() > 0 && !ProductIds.contains(Item.ProductId))
      ProductIds.append(Item.ProductId);

  // Prepared once. Source, document, number and date are the same for every row; only the line and
  // the quantity are set per row.
  TDbQuery Insert(*FConnection, QStringLiteral(
      "INSERT INTO zamowienie_realizacja (id_zamowienie_pozycja, zrodlo, id_dokument, numer_dokumentu, data, ilosc) "
      "VALUES (:id_zamowienie_pozycja, :zrodlo, :id_dokument, :numer_dokumentu, :data, :ilosc)"));
  Insert.SetParam(QStringLiteral("zrodlo"), StockOrderSourceValue(ASource));
  Insert.SetParam(QStringLiteral("id_dokument"), ADocumentId);
  Insert.SetTextParam(QStringLiteral("numer_dokumentu"), ADocumentNumber);
  Insert.SetDateParam(QStringLiteral("data"), ADate);
  QStringList Realized;
  for (int32_t ProductId : ProductIds) {
    // Only positive entries are summed: entries of 3, 2 and -1 of one item give 5, not 4.
    Currency Quantity;
    for (const TStockSourceItem& Item : Items)
      if (Item.ProductId == ProductId && Item.Quantity.Sign() > 0) Quantity += Item.Quantity;
    // AllocateToStockOrderLines raises the lines' Realized and returns only the parts some line
    // needed. A quantity beyond every line's need writes no row.
    for (const TStockOrderAllocationItem& Part : AllocateToStockOrderLines(Lines, ProductId, Quantity)) {
      Insert.SetParam(QStringLiteral("id_zamowienie_pozycja"), Part.LineId);
      Insert.SetCurrencyParam(QStringLiteral("ilosc"), Part.Quantity);
      Insert.ExecSQL();
      const QString Number = NumberOfLine.value(Part.LineId);
      // Each order number appears once, in the order its first row was written.
      if (!Realized.contains(Number)) Realized.append(Number);
    }
  }
  return Realized;
}

QStringList TStockOrderRepository::SyncReceiptRealizations(int32_t ACompanyId, int32_t ADocumentId,
                                                           const TStockParty& ASupplier) {
  TStockDocument D;
  // A missing document, one of another firm or one that is not a purchase receipt writes nothing
  // and returns an empty list.
  if (!FProducts->FindDocument(ADocumentId, D) || D.CompanyId != ACompanyId || D.Kind != sdkPurchase) return {};
  QStringList Realized;
  DbInTransaction(*FConnection, [&] {
    // The supplier goes onto the receipt in the same transaction as the realisation rows, so the
    // party and the rows change together.
    TDbQuery Party(*FConnection, QStringLiteral(
        "UPDATE magazyn_dokument SET id_kontrahent = :id_kontrahent, kontrahent_nazwa = :kontrahent_nazwa, "
        "kontrahent_identyfikator = :kontrahent_identyfikator WHERE id = :id"));
    Party.SetIntegerParam(QStringLiteral("id_kontrahent"), ASupplier.Id);
    Party.SetTextParam(QStringLiteral("kontrahent_nazwa"), TrimmedTo(ASupplier.Name, 512));
    Party.SetTextParam(QStringLiteral("kontrahent_identyfikator"), TrimmedTo(ASupplier.TaxId, 50));
    Party.SetParam(QStringLiteral("id"), D.Id);
    Party.ExecSQL();
    // The receipt's old rows go before the new ones are written, so saving a receipt again never
    // counts it twice. Rows of other sources that share the document id stay.
    SqlExecute(*FConnection, QStringLiteral("DELETE FROM zamowienie_realizacja WHERE zrodlo = :zrodlo AND id_dokument = :id"),
               {{"zrodlo", SourceReceipt}, {"id", D.Id}});
    // Read after the delete, so the open orders and their needs no longer include this receipt's
    // old rows.
    const TStockOrders Orders = OpenSupplierOrders(ACompanyId, ASupplier);
    if (!Orders.isEmpty())
      Realized = RealizeOrders(Orders, ItemsOfLines(D.Lines), osrReceipt, D.Id, StockDocumentNumber(D), D.Date);
  });
  return Realized;
}

QStringList TStockOrderRepository::SyncInvoiceRealizations(int32_t ACompanyId, int32_t AInvoiceId,
                                                           const QString& AInvoiceNumber, const QDate& ADate,
                                                           const QStringList& AOrderNumbers,
                                                           const TStockSourceItems& AItems) {
  // An invoice id of 0 has no rows to replace, so nothing is touched.
  if (AInvoiceId == 0) return {};
  QStringList Realized;
  DbInTransaction(*FConnection, [&] {
    RemoveInvoiceRealizations(ACompanyId, AInvoiceId);
    TStockOrders Orders;
    for (const QString& Number : AOrderNumbers) {
      TStockOrder Order;
      // Unknown numbers, supplier orders and cancelled orders are skipped. A number given twice
      // adds its order only once.
      if (!FindByNumber(ACompanyId, Number, Order) || Order.Kind != sokCustomer || Order.Cancelled ||
          IndexOfStockOrder(Orders, Order.Id) >= 0)
        continue;
      Orders.append(Order);
    }
    if (!Orders.isEmpty()) Realized = RealizeOrders(Orders, AItems, osrInvoice, AInvoiceId, AInvoiceNumber, ADate);
  });
  return Realized;
}

void TStockOrderRepository::RemoveInvoiceRealizations(int32_t ACompanyId, int32_t AInvoiceId) {
  if (AInvoiceId == 0) return;
  // Only rows on lines of ACompanyId's orders are deleted, even when other rows carry the same
  // invoice id.
  SqlExecute(*FConnection,
             QStringLiteral("DELETE FROM zamowienie_realizacja WHERE zrodlo = :zrodlo AND id_dokument = :id AND "
                            "id_zamowienie_pozycja IN (SELECT p.id FROM zamowienie_pozycja p JOIN zamowienie z ON "
                            "z.id = p.id_zamowienie WHERE z.id_firma = :id_firma)"),
             {{"zrodlo", SourceInvoice}, {"id", AInvoiceId}, {"id_firma", ACompanyId}});
}

// ---- Reserved and ordered quantities ----

TStockOrderQuantities TStockOrderRepository::QuantitiesOf(int32_t ACompanyId, int32_t AProductId,
                                                          int32_t AExceptOrderId) const {
  // One row per goods line of the firm's uncancelled orders, except AExceptOrderId. Each row holds
  // the kind, the item, the quantity in the line unit, the factor and the sum of the line's
  // realisations.
  TDbQuery Query(*FConnection, QStringLiteral(
      "SELECT z.rodzaj, p.id_towar, p.ilosc, p.przelicznik, "
      "(SELECT COALESCE(SUM(r.ilosc), 0) + 0.0 FROM zamowienie_realizacja r WHERE r.id_zamowienie_pozycja = p.id) "
      "FROM zamowienie_pozycja p JOIN zamowienie z ON z.id = p.id_zamowienie JOIN towar t ON t.id = p.id_towar "
      "WHERE z.id_firma = :id_firma AND z.anulowane = 0 AND z.id <> :wyjatek AND t.rodzaj = :towar") +
      (AProductId != 0 ? QStringLiteral(" AND p.id_towar = :id_towar") : QString()));
  Query.SetParam(QStringLiteral("id_firma"), ACompanyId);
  Query.SetParam(QStringLiteral("wyjatek"), AExceptOrderId);
  Query.SetParam(QStringLiteral("towar"), ProductKindValue(pkGoods));
  // Always bound; the SQL uses it only when AProductId is not 0.
  Query.SetParam(QStringLiteral("id_towar"), AProductId);
  TStockOrderQuantities Result;
  QHash<int32_t, qsizetype> IndexOf;
  for (Query.Open(); !Query.Eof(); Query.Next()) {
    const Currency Stored = Query.FieldCurrency(3);
    // A factor of 0 or below counts as 1, as for the line figures. For example, 3 units with a
    // factor of 12 and 10 realised leave 36 - 10 = 26.
    const Currency Factor = Stored.Sign() > 0 ? Stored : Currency::FromInt(1);
    const Currency Remaining = UnitToBaseQuantity(Query.FieldCurrency(2), Factor) - Query.FieldCurrency(4);
    // A line realised beyond its quantity adds nothing, rather than lowering the total of the
    // item's other lines.
    if (Remaining.Sign() <= 0) continue;
    const int32_t ProductId = static_cast<int32_t>(Query.FieldInteger(1));
    auto Found = IndexOf.constFind(ProductId);
    if (Found == IndexOf.cend()) {
      Found = IndexOf.insert(ProductId, Result.size());
      Result.append(TStockOrderQuantity{ProductId, Currency(), Currency()});
    }
    TStockOrderQuantity& Entry = Result[*Found];
    // Supplier lines add to Ordered, customer lines to Reserved. StockOrderKindOf reads any stored
    // kind other than 2 as a customer order.
    if (StockOrderKindOf(static_cast<int>(Query.FieldInteger(0))) == sokSupplier)
      Entry.Ordered += Remaining;
    else
      Entry.Reserved += Remaining;
  }
  return Result;
}

TStockOrderQuantities TStockOrderRepository::Quantities(int32_t ACompanyId, int32_t AExceptOrderId) const {
  return QuantitiesOf(ACompanyId, 0, AExceptOrderId);
}

Currency TStockOrderRepository::ReservedOf(int32_t ACompanyId, int32_t AProductId, int32_t AExceptOrderId) const {
  // An id of 0 would drop the item condition and read every item, so it gives zero instead.
  if (AProductId == 0) return Currency();
  return ReservedQuantityOf(QuantitiesOf(ACompanyId, AProductId, AExceptOrderId), AProductId);
}

// ---- Open orders and suppliers ----

TStockOrders TStockOrderRepository::OpenOrders(int32_t ACompanyId, TStockOrderKind AKind) const {
  TStockOrders Result;
  // Cancelled orders are dropped in the SQL. The rest are filtered by status below.
  const TStockOrders Orders =
      ReadOrders(QStringLiteral("z.id_firma = :id_firma AND z.rodzaj = :rodzaj AND z.anulowane = 0"),
                 {{"id_firma", ACompanyId}, {"rodzaj", StockOrderKindValue(AKind)}});
  // Walks the read orders backwards, so the result is the reverse of ReadOrders' order. The Kind
  // test repeats the SQL condition on the value as read.
  for (auto It = Orders.crbegin(); It != Orders.crend(); ++It)
    if (It->Kind == AKind && IsOpenStockOrder(*It)) Result.append(*It);
  return Result;
}

TStockOrders TStockOrderRepository::OpenSupplierOrders(int32_t ACompanyId, const TStockParty& ASupplier) const {
  TStockOrders Result;
  // Keeps the open supplier orders whose party SameParty matches with ASupplier.
  for (const TStockOrder& Order : OpenOrders(ACompanyId, sokSupplier))
    if (SameParty(Order.Party, ASupplier)) Result.append(Order);
  return Result;
}

TStockParty TStockOrderRepository::LastSupplier(int32_t ACompanyId, int32_t AProductId) const {
  // The firm's purchase receipts that have a line of the item, newest date first and the higher id
  // first on equal dates.
  TDbQuery Query(*FConnection, QStringLiteral(
      "SELECT d.id_kontrahent, d.kontrahent_nazwa, d.kontrahent_identyfikator FROM magazyn_dokument d "
      "WHERE d.id_firma = :id_firma AND d.rodzaj = :rodzaj AND d.kontrahent_nazwa IS NOT NULL AND EXISTS "
      "(SELECT 1 FROM magazyn_pozycja p WHERE p.id_magazyn_dokument = d.id AND p.id_towar = :id_towar) "
      "ORDER BY d.data DESC, d.id DESC"));
  Query.SetParam(QStringLiteral("id_firma"), ACompanyId);
  Query.SetParam(QStringLiteral("rodzaj"), StockDocumentKindValue(sdkPurchase));
  Query.SetParam(QStringLiteral("id_towar"), AProductId);
  for (Query.Open(); !Query.Eof(); Query.Next()) {
    const TStockParty Party =
        TStockParty::Make(static_cast<int32_t>(Query.FieldInteger(0)), Query.FieldText(1), Query.FieldText(2));
    // A party whose name is empty after TStockParty::Make is passed over for an older receipt.
    // When none is left, the result is an empty party.
    if (!Party.Name.isEmpty()) return Party;
  }
  return TStockParty();
}

QHash<int32_t, TStockParty> TStockOrderRepository::LastSuppliers(int32_t ACompanyId,
                                                                 const QSet<int32_t>& AProductIds) const {
  QHash<int32_t, TStockParty> Result;
  if (AProductIds.isEmpty()) return Result;
  // The firm's receipt lines newest first: an item's first line with a party name names its supplier, so
  // the read stops once every item has one.
  TDbQuery Query(*FConnection, QStringLiteral(
      "SELECT p.id_towar, d.id_kontrahent, d.kontrahent_nazwa, d.kontrahent_identyfikator FROM magazyn_dokument d "
      "JOIN magazyn_pozycja p ON p.id_magazyn_dokument = d.id WHERE d.id_firma = :id_firma AND d.rodzaj = :rodzaj "
      "AND d.kontrahent_nazwa IS NOT NULL ORDER BY d.data DESC, d.id DESC"));
  Query.SetParam(QStringLiteral("id_firma"), ACompanyId);
  Query.SetParam(QStringLiteral("rodzaj"), StockDocumentKindValue(sdkPurchase));
  // Stops early once every requested item has a supplier. An item never received stays absent, and
  // Suppliers.value then gives an empty party.
  for (Query.Open(); !Query.Eof() && Result.size() < AProductIds.size(); Query.Next()) {
    const int32_t ProductId = static_cast<int32_t>(Query.FieldInteger(0));
    if (!AProductIds.contains(ProductId) || Result.contains(ProductId)) continue;
    const TStockParty Party =
        TStockParty::Make(static_cast<int32_t>(Query.FieldInteger(1)), Query.FieldText(2), Query.FieldText(3));
    if (!Party.Name.isEmpty()) Result.insert(ProductId, Party);
  }
  return Result;
}

TStockOrders TStockOrderRepository::ProposeSupplierOrders(int32_t ACompanyId, const QDate& ADate) const {
  QHash<int32_t, TStockOrderQuantity> Open;
  // AExceptOrderId 0 excludes no order, so every open line of every uncancelled order counts.
  for (const TStockOrderQuantity& Entry : Quantities(ACompanyId, 0)) Open.insert(Entry.ProductId, Entry);
  // The goods below their minimum, in catalogue order, with what each needs.
  QList<std::pair<TProduct, Currency>> Needs;
  QSet<int32_t> Needed;
  for (TProduct& Item : FProducts->GetProducts(ACompanyId, MakeProductFilter(TProductKinds{pkGoods}, false))) {
    // Skips inactive items, services and items with no minimum above 0.
    if (!Item.Active || Item.Kind != pkGoods || Item.MinStock.Sign() <= 0) continue;
    const TStockOrderQuantity Figures = Open.value(Item.Id);
    // The expected stock counts reservations as gone and supplier orders as arrived. For minimum
    // 20, stock 15, reserved 8 and ordered 5: 20 - (15 - 8 + 5) = 8.
    const Currency Need = Item.MinStock - (Item.Stock - Figures.Reserved + Figures.Ordered);
    if (Need.Sign() <= 0) continue;
    Needed.insert(Item.Id);
    Needs.append({std::move(Item), Need});
  }
  const QHash<int32_t, TStockParty> Suppliers = LastSuppliers(ACompanyId, Needed);

  TStockOrders Proposals;
  // The proposal of each distinct party text: the first whose party is the same. Proposals made later
  // never come first for it: its own proposal, or an earlier one, matches it before them.
  QHash<QString, qsizetype> ProposalOf;
  for (const auto& [Item, Need] : Needs) {
    const TStockParty Supplier = Suppliers.value(Item.Id);
    // The key joins id, name and tax id with line breaks, so items with the same last supplier
    // find their proposal without another search.
    const QString Key = QString::number(Supplier.Id) + QChar(u'\n') + Supplier.Name + QChar(u'\n') + Supplier.TaxId;
    auto Found = ProposalOf.constFind(Key);
    if (Found == ProposalOf.cend()) {
      const auto Match = std::find_if(Proposals.cbegin(), Proposals.cend(), [&](const TStockOrder& AProposal) {
        // An item with no known supplier joins a proposal with no party name. Otherwise SameParty
        // decides, and it can match a proposal made under a different key text.
        return Supplier.Name.isEmpty() ? AProposal.Party.Name.isEmpty() : SameParty(AProposal.Party, Supplier);
      });
      // Taken before any append, so when nothing matches it equals the position the new proposal
      // gets.
      const qsizetype Index = Match - Proposals.cbegin();
      if (Match == Proposals.cend()) {
        TStockOrder Order = InitStockOrder(ACompanyId, sokSupplier, ADate);
        Order.Party = Supplier;
        Order.Notes = Text("Uzupełnienie stanu minimalnego.");
        Proposals.append(Order);
      }
      Found = ProposalOf.insert(Key, Index);
    }
    // The need is in base units, so the line has no line unit and a factor of 1, at the item's
    // purchase price.
    TStockOrderLine Line = InitStockOrderLine(Item.Id, Need, Item.PurchasePrice, QString(), Currency::FromInt(1));
    Line.Code = Item.Code;
    Line.Name = Item.Name;
    Line.UnitName = Item.UnitName;
    Line.ProductKind = Item.Kind;
    Proposals[*Found].Lines.append(Line);
  }
  // Positions run 1, 2, … in the order the lines were added, which is catalogue order.
  for (TStockOrder& Proposal : Proposals) RenumberStockOrderLines(Proposal.Lines);
  return Proposals;
}
