// Task creation of TWmsTaskRepository: receipts, put-away of a document, pickings of customer orders,
// collects of an outgoing document and replenishment of fixed places. Every check runs before InsertTask,
// so a refusal writes nothing.
#include "wms_tasks/uWmsTaskRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProduct.h"
#include "stock/uProductRepository.h"
#include "stock/uStockOrder.h"
#include "stock/uStockOrderRepository.h"

#include <QSet>

namespace {

// Reads the literal as UTF-8 so the Polish characters of the messages survive.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// An invalid date becomes a null QDateTime, not the start of an invalid day.
QDateTime ExpiryTime(const QDate& AExpiry) { return AExpiry.isValid() ? AExpiry.startOfDay() : QDateTime(); }

// Drops the short line that the last AddPickLines appended after AFirst; its quantity.
Currency DropShortLine(TWmsTaskLines& ALines, qsizetype AFirst) {
  for (qsizetype i = ALines.size() - 1; i >= AFirst; --i)
    if (ALines[i].State == wlsShort) {
      const Currency quantity = ALines[i].Planned;
      DeleteWmsTaskLine(ALines, static_cast<int>(i));
      return quantity;
    }
  return Currency();
}

// The firm's warehouse document; one of another firm is not found.
TStockDocument FirmDocument(TProductRepository& AProducts, int32_t ACompanyId, int32_t ADocumentId) {
  TStockDocument document;
  // A document of another company raises the same error as a missing one, before any task is
  // built.
  if (!AProducts.FindDocument(ADocumentId, document) || document.CompanyId != ACompanyId)
    throw EWmsError(Text("Nie znaleziono dokumentu magazynowego."));
  return document;
}

} // namespace

// Builds a receipt task from a supplier order, from a purchase invoice, or with no lines when
// neither is given. Each refusal throws before InsertTask.
TWmsTask TWmsTaskRepository::CreateReceipt(int32_t ACompanyId, const TWmsReceiptRequest& ARequest,
                                           const QString& AUser) {
  EnsureWmsEnabled(ACompanyId, ARequest.WarehouseId);
  TWmsTask task;
  InitWmsTask(task, ACompanyId, ARequest.WarehouseId, wtkReceipt,
              ARequest.Date.isValid() ? ARequest.Date : CurrentTime());
  task.Priority = NormalizeWmsTaskPriority(ARequest.Priority);
  task.DueDate = ARequest.DueDate;
  task.Description = ARequest.Description;
  task.DeliveryNumber = ARequest.DeliveryNumber;
  TProductRepository& products = FWms->Products();

  if (ARequest.OrderId != 0) {
    TStockOrder order;
    // An order of another company is refused as not found.
    if (!FOrders->FindOrder(ARequest.OrderId, order) || order.CompanyId != ACompanyId)
      throw EWmsError(Text("Nie znaleziono zamówienia do dostawcy - mogło zostać usunięte."));
    if (order.Kind != sokSupplier) throw EWmsError(Text("Przyjęcie realizuje zamówienie do dostawcy (ZD)."));
    if (!IsOpenStockOrder(order))
      throw EWmsError(Format(Text("Zamówienie %s nie ma pozycji do przyjęcia."), StockOrderNumber(order)));
    task.Source = wtoSupplierOrder;
    task.SourceId = order.Id;
    task.SourceNumber = StockOrderNumber(order);
    task.Party = order.Party;
    for (const TStockOrderLine& orderLine : order.Lines) {
      const Currency remaining = StockOrderLineRemaining(orderLine);
      // Only goods with a positive remaining quantity become lines.
      if (orderLine.ProductKind != pkGoods || remaining.Sign() <= 0) continue;
      TWmsTaskLine line;
      line.ProductId = orderLine.ProductId;
      line.UnitName = orderLine.LineUnit;
      line.Factor = StockOrderLineFactor(orderLine);
      line.Planned = remaining;
      // The order price is divided by the line factor with half-even rounding. A price of 12 with
      // factor 6 gives 2 on the task line.
      line.Price = Currency::Divide(orderLine.Price, line.Factor, rndHalfEven);
      line.SourceLineId = orderLine.Id;
      task.Lines.append(line);
    }
  } else if (ARequest.Purchase.Id != 0) {
    // A receipt from an invoice is accepted only for WarehouseId 0.
    if (ARequest.WarehouseId != 0)
      throw EWmsError(Text("Przyjęcie z faktury zakupu - tylko do magazynu głównego (PZ z faktury jest w magazynie "
                           "głównym)."));
    task.Source = wtoPurchaseInvoice;
    task.SourceId = ARequest.Purchase.Id;
    task.SourceNumber = ARequest.Purchase.Number;
    task.Party = StockPurchaseSupplier(ARequest.Purchase);
    for (const TStockPurchaseLine& invoiceLine : ARequest.Purchase.Lines) {
      // Invoice lines without a product or with a quantity of 0 or less are skipped.
      if (invoiceLine.ProductId == 0 || invoiceLine.Quantity.Sign() <= 0) continue;
      // Only the firm's goods are received; a service or a set has no place in the locations.
      TProduct product;
      if (!products.FindProduct(invoiceLine.ProductId, product) || product.CompanyId != ACompanyId ||
          product.Kind != pkGoods)
        continue;
      // BaseItems converts the invoice quantity and net price. Only the first item it returns is
      // used, and an empty result skips the line.
      const TStockSourceItems items = products.BaseItems(
          {MakeStockSourceItem(product.Id, invoiceLine.Quantity, invoiceLine.NetPrice, invoiceLine.UnitName)});
      if (items.isEmpty()) continue;
      TWmsTaskLine line;
      line.ProductId = product.Id;
      line.Planned = items.first().Quantity;
      line.Price = items.first().Price;
      line.SourceLineId = invoiceLine.Position;
      const Currency factor = ProductUnitFactor(product, invoiceLine.UnitName);
      // The unit name and factor are kept only for a factor above 1. Otherwise the line keeps its
      // defaults.
      if (factor > Currency::FromInt(1)) {
        line.UnitName = ProductUnitName(product, invoiceLine.UnitName);
        line.Factor = factor;
      }
      task.Lines.append(line);
    }
  } else {
    // A free receipt gets no lines here.
    task.Source = wtoNone;
    task.Party = ARequest.Party;
  }
  InsertTask(task, AUser);
  return task;
}

// Builds a put-away for a document's goods not yet covered by moves. Batch-tracked products are
// split along the document lines' batches, and any remainder becomes one line without a batch.
// Each line gets a target from ProposeLocation.
TWmsTask TWmsTaskRepository::CreatePutAwayForDocument(int32_t ACompanyId, int32_t AWarehouseId, int32_t ADocumentId,
                                                      const QString& AUser) {
  EnsureWmsEnabled(ACompanyId, AWarehouseId);
  TProductRepository& products = FWms->Products();
  const TStockDocument document = FirmDocument(products, ACompanyId, ADocumentId);
  TWmsTask task =
      NewTask(ACompanyId, AWarehouseId, wtkPutAway, wtoDocument, document.Id, StockDocumentNumber(document));
  task.Party = document.Party;
  // One planning serves every line, so the occupied set is read once for the whole document.
  TPlanning planning = ReadPlanning(ACompanyId, AWarehouseId);
  for (const TWmsDocumentGap& gap : DocumentGaps(ACompanyId, AWarehouseId, document.Id)) {
    Currency uncovered = DocumentGapUncovered(gap);
    TProduct product;
    // A zero or negative uncovered quantity (already covered, or goods going out) and an unknown
    // product are skipped.
    if (uncovered.Sign() <= 0 || !products.FindProduct(gap.ProductId, product)) continue;
    // Adds one line with its proposed target and lowers uncovered by the line's quantity.
    auto addLine = [&](Currency AQuantity, const QString& ABatch, const QDate& AExpiry) {
      TWmsTaskLine line;
      line.ProductId = product.Id;
      line.Planned = AQuantity;
      line.Batch = ABatch;
      line.Expiry = ExpiryTime(AExpiry);
      line.ToLocationId = ProposeLocation(planning, product.Id, ABatch, AExpiry);
      task.Lines.append(line);
      uncovered -= AQuantity;
    };
    if (product.TrackBatches)
      for (const TStockLine& documentLine : document.Lines) {
        if (uncovered.Sign() <= 0) break;
        if (documentLine.ProductId != product.Id || documentLine.Quantity.Sign() <= 0 ||
            documentLine.WarehouseId != AWarehouseId)
          continue;
        // Example: uncovered 10 with document lines of 6 for batch A and 8 for batch B gives lines
        // of 6 A and 4 B, and the loop stops at 0.
        addLine(qMin(documentLine.Quantity, uncovered), documentLine.Batch, documentLine.Expiry);
      }
    // For a product without batch tracking this is the product's whole uncovered quantity.
    if (uncovered.Sign() > 0) addLine(uncovered, QString(), QDate());
  }
  if (task.Lines.isEmpty())
    throw EWmsError(Format(Text("Dokument %s nie ma towaru do rozlokowania."), StockDocumentNumber(document)));
  InsertTask(task, AUser);
  return task;
}

// Maps each order held by an open picking task to that task's number.
QHash<int32_t, QString> TWmsTaskRepository::OpenPickingOrders(int32_t ACompanyId) const {
  // Newest task first, as the open task list runs; the first task met names the order.
  auto query = NewQuery(QStringLiteral(
      "SELECT o.id_zamowienie, z.rodzaj, z.rok, z.numer_kolejny FROM wms_zadanie_zamowienie o "
      "INNER JOIN wms_zadanie z ON z.id = o.id_wms_zadanie WHERE z.id_firma = :id_firma AND z.stan IN (1, 2, 3, 4) "
      "AND z.rodzaj = 3 ORDER BY z.data DESC, z.id DESC, o.id"));
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  QHash<int32_t, QString> orders;
  for (query->Open(); !query->Eof(); query->Next()) {
    const int32_t order = static_cast<int32_t>(query->FieldInteger(0));
    // Rows run newest task first, so the first row for an order decides its number.
    if (orders.contains(order)) continue;
    TWmsTask task;
    task.Kind = WmsTaskKindFromDb(static_cast<int>(query->FieldInteger(1)));
    task.Year = static_cast<int32_t>(query->FieldInteger(2));
    task.Sequence = static_cast<int32_t>(query->FieldInteger(3));
    // WmsTaskNumber receives a task with only Kind, Year and Sequence set.
    orders.insert(order, WmsTaskNumber(task));
  }
  return orders;
}

// Checks every chosen order, sums each product's remaining quantity across them in order of first
// appearance, then asks AddPickLines for each product with its pick candidates. All refusals
// happen before InsertTask.
TWmsTask TWmsTaskRepository::CreatePicking(int32_t ACompanyId, int32_t AWarehouseId, const QList<int32_t>& AOrderIds,
                                           const QString& AUser) {
  EnsureWmsEnabled(ACompanyId, AWarehouseId);
  if (AOrderIds.isEmpty()) throw EWmsError(Text("Wybierz zamówienia od klientów (ZK) do kompletacji."));
  TPlanning planning = ReadPlanning(ACompanyId, AWarehouseId);
  TWmsTask task = NewTask(ACompanyId, AWarehouseId, wtkPicking, wtoCustomerOrders, 0, QString());
  // Read once before the loop. An order already in an open picking refuses the whole task.
  const QHash<int32_t, QString> taken = OpenPickingOrders(ACompanyId);
  QList<int32_t> productOrder;
  QHash<int32_t, Currency> need;
  QStringList numbers;
  TStockOrder single;
  for (const int32_t orderId : AOrderIds) {
    // An order chosen twice is served once.
    if (task.OrderIds.contains(orderId)) continue;
    TStockOrder order;
    if (!FOrders->FindOrder(orderId, order) || order.CompanyId != ACompanyId)
      throw EWmsError(Text("Nie znaleziono zamówienia - mogło zostać usunięte."));
    const QString number = StockOrderNumber(order);
    if (order.Kind != sokCustomer)
      throw EWmsError(Format(Text("%s nie jest zamówieniem od klienta (ZK)."), number));
    if (!IsOpenStockOrder(order)) throw EWmsError(Format(Text("Zamówienie %s nie ma pozycji do wydania."), number));
    if (const auto other = taken.constFind(order.Id); other != taken.cend())
      throw EWmsError(Format(Text("Zamówienie %s jest już w otwartej kompletacji %s."), number, *other));
    task.OrderIds.append(order.Id);
    numbers << number;
    for (const TStockOrderLine& line : order.Lines) {
      const Currency remaining = StockOrderLineRemaining(line);
      if (line.ProductKind != pkGoods || remaining.Sign() <= 0) continue;
      // Products keep the order in which they first appear. Orders needing 3 and 4 of one product
      // give a single need of 7.
      if (!need.contains(line.ProductId)) productOrder.append(line.ProductId);
      need[line.ProductId] += remaining;
    }
    // Keeps the last order read. It is used only when exactly one order was taken.
    single = order;
  }
  // The joined order numbers are cut to 256 characters.
  task.SourceNumber = numbers.join(QStringLiteral(", ")).left(256);
  if (task.OrderIds.size() == 1) {
    task.SourceId = single.Id;
    task.Party = single.Party;
  }
  if (productOrder.isEmpty()) throw EWmsError(Text("Zamówienia nie mają towarów do wydania."));
  TProductRepository& products = FWms->Products();
  for (const int32_t productId : productOrder) {
    TProduct product;
    // A product that cannot be found is skipped without an error.
    if (!products.FindProduct(productId, product)) continue;
    AddPickLines(task, product, need.value(productId), planning.Settings.ShippingLocationId, 0,
                 PickCandidates(planning, productId, {}));
  }
  // Lines are sorted by pick order only after every product's lines exist.
  SortByPickOrder(task.Lines);
  InsertTask(task, AUser);
  return task;
}

// Builds a collect for goods a document takes out that moves do not yet cover, with need equal to
// minus the uncovered quantity. For batch-tracked products the document's own batch uses are
// followed first, then any remaining need is picked from all candidates.
TWmsTask TWmsTaskRepository::CreateCollect(int32_t ACompanyId, int32_t AWarehouseId, int32_t ADocumentId,
                                           const QString& AUser) {
  EnsureWmsEnabled(ACompanyId, AWarehouseId);
  TProductRepository& products = FWms->Products();
  const TStockDocument document = FirmDocument(products, ACompanyId, ADocumentId);
  TWmsTask task =
      NewTask(ACompanyId, AWarehouseId, wtkCollect, wtoDocument, document.Id, StockDocumentNumber(document));
  task.Party = document.Party;
  // The document's batch uses are read once, and lineProducts ties each use to its line's product.
  const TStockBatchUses uses = products.GetLineBatches(document.Id);
  // The product of each of the document's lines, for the batch uses.
  QHash<int32_t, int32_t> lineProducts;
  for (const TStockLine& line : document.Lines) lineProducts.insert(line.Id, line.ProductId);
  const TPlanning planning = ReadPlanning(ACompanyId, AWarehouseId);
  for (const TWmsDocumentGap& gap : DocumentGaps(ACompanyId, AWarehouseId, document.Id)) {
    const Currency uncovered = DocumentGapUncovered(gap);
    TProduct product;
    // Only products the document takes out, with a negative gap, are collected.
    if (uncovered.Sign() >= 0 || !products.FindProduct(gap.ProductId, product)) continue;
    Currency need = -uncovered;
    // A local copy, reduced below as lines take stock, so later passes cannot plan the same goods
    // twice.
    TWmsPickCandidates candidates = PickCandidates(planning, product.Id, {});
    if (product.TrackBatches)
      for (const TStockBatchUse& use : uses) {
        if (need.Sign() <= 0) break;
        if (lineProducts.value(use.LineId) != product.Id) continue;
        TWmsPickCandidates ofBatch;
        for (const TWmsPickCandidate& candidate : candidates)
          if (SameBatch(candidate.Batch, candidate.Expiry.date(), use.Batch, use.Expiry)) ofBatch.append(candidate);
        if (ofBatch.isEmpty()) continue;
        const qsizetype first = task.Lines.size();
        // The pass asks for the smaller of the use and the remaining need. The short line is
        // removed and not counted. Example: use 5 and need 8, with 3 found and a short line of 2,
        // adds 3 and leaves need 5.
        Currency quantity = qMin(use.Quantity, need);
        AddPickLines(task, product, quantity, 0, 0, ofBatch);
        quantity -= DropShortLine(task.Lines, first);
        need -= quantity;
        // Lowers every candidate at the same location and batch by what the new lines plan.
        for (qsizetype i = first; i < task.Lines.size(); ++i)
          for (TWmsPickCandidate& candidate : candidates)
            if (candidate.LocationId == task.Lines[i].FromLocationId &&
                SameBatch(candidate.Batch, candidate.Expiry.date(), task.Lines[i].Batch, task.Lines[i].Expiry.date()))
              candidate.Available -= task.Lines[i].Planned;
      }
    // The unbatched remainder draws on every candidate. Any short line it adds is kept.
    if (need.Sign() > 0) AddPickLines(task, product, need, 0, 0, candidates);
  }
  // Refused before InsertTask, so nothing is written.
  if (task.Lines.isEmpty())
    throw EWmsError(Format(Text("Dokument %s nie ma towaru do zebrania z lokalizacji."), StockDocumentNumber(document)));
  SortByPickOrder(task.Lines);
  InsertTask(task, AUser);
  return task;
}

// Fills fixed product places that WmsPlaceNeedsReplenishment reports.
TWmsTask TWmsTaskRepository::CreateReplenishment(int32_t ACompanyId, int32_t AWarehouseId, const QString& AUser) {
  EnsureWmsEnabled(ACompanyId, AWarehouseId);
  TWmsTask task =
      NewTask(ACompanyId, AWarehouseId, wtkReplenish, wtoReplenishment, 0, Text("Lokalizacje stałe"));
  TProductRepository& products = FWms->Products();
  const TPlanning planning = ReadPlanning(ACompanyId, AWarehouseId);
  for (const TWmsProductPlace& place : FWms->GetProductPlaces(ACompanyId, AWarehouseId, 0)) {
    if (!WmsPlaceNeedsReplenishment(place)) continue;
    // Fills up to the larger of max and min. Min 10, max 50 and 8 on the place gives 42, and max 0
    // with min 10 gives 2.
    const Currency missing = qMax(place.MaxQuantity, place.MinQuantity) - place.LocationQuantity;
    TProduct product;
    if (missing.Sign() <= 0 || !products.FindProduct(place.ProductId, product)) continue;
    // The place's own location is excluded as a source.
    const TWmsPickCandidates all = PickCandidates(planning, product.Id, {place.LocationId});
    // Stock outside the picking zones first; a picking zone only when nothing else may give the goods.
    TWmsPickCandidates preferred;
    for (const TWmsPickCandidate& candidate : all)
      if (IsPickZoneAllowed(candidate) && !(candidate.HasZone && candidate.ZoneKind == wzkPicking))
        preferred.append(candidate);
    const qsizetype first = task.Lines.size();
    // Falls back to every candidate, picking zones included, only when no preferred one exists.
    AddPickLines(task, product, missing, place.LocationId, 0, preferred.isEmpty() ? all : preferred);
    // The shortfall is dropped, so the task plans only what stock can give.
    DropShortLine(task.Lines, first);
  }
  // With nothing to move, the task is returned without InsertTask and without an error.
  if (task.Lines.isEmpty()) return task;
  SortByPickOrder(task.Lines);
  InsertTask(task, AUser);
  return task;
}
