// Finishing a task: a receipt becomes a PZ or PW with its receive moves and a put-away task, a picking
// one WZ per order with its take-outs, a collect settles the batches of its document. Everything runs in
// one transaction under the document lock.
#include "wms_tasks/uWmsTaskRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProduct.h"
#include "stock/uProductError.h"
#include "stock/uProductRepository.h"
#include "stock/uStockOrder.h"
#include "stock/uStockOrderRepository.h"

namespace {

// Reads the literal as UTF-8 so the Polish characters of the messages survive.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// One received product and batch, summed over the task's done executions.
struct TReceivedItem {
  int32_t ProductId = 0;
  QString Batch;
  QDate Expiry;
  Currency Quantity;
  Currency Price;
};

// One picked product, source location, take-out location and batch. Quantity is used up as orders
// take from it.
struct TPickedItem {
  int32_t ProductId = 0;
  QString Batch;
  QDate Expiry;
  int32_t LocationId = 0;        // where the goods were picked from
  int32_t TakeOutLocationId = 0; // where the pick left them
  Currency Quantity;             // what is still not given to an order
};

// What one order took from items[Index], kept so take-out moves can be booked once the order's WZ
// exists.
struct TTakeItem {
  qsizetype Index = 0;
  Currency Quantity;
};

// A batch counts as given when it has text or a valid expiry.
bool HasBatch(const QString& ABatch, const QDate& AExpiry) { return !ABatch.isEmpty() || AExpiry.isValid(); }

} // namespace

// Checks the task and WMS outside the transaction, then locks documents and reads the task again
// before doing any work. result is assigned only after every step in the lambda has run.
TWmsFinishResult TWmsTaskRepository::Finish(int32_t ATaskId, const QString& AUser) {
  const TWmsTask open = RequireOpenTask(ATaskId);
  EnsureWmsEnabled(open.CompanyId, open.WarehouseId);
  TWmsFinishResult result;
  InTransaction([&] {
    LockDocuments();
    TWmsFinishResult work;
    // Read again under the lock; a task another workstation finished meanwhile is refused, so that its
    // documents are never made twice.
    TWmsTask task = RequireOpenTask(ATaskId);
    switch (task.Kind) {
    case wtkReceipt: FinishReceipt(task, AUser, work); break;
    case wtkPicking: FinishPicking(task, AUser, work); break;
    case wtkCollect: FinishCollect(task, AUser, work); break;
    // Put-away and replenishment tasks have no finishing work beyond the warning and the state
    // change.
    default: break;
    }
    // Sums the remaining quantity of every line and reports it as a warning instead of refusing.
    if (task.Kind == wtkPutAway || task.Kind == wtkReplenish || task.Kind == wtkCollect) {
      Currency undone;
      for (const TWmsTaskLine& line : task.Lines) undone += WmsTaskLineRemaining(line);
      if (undone.Sign() > 0)
        work.Warnings << Format(Text("Niewykonane pozycje: %s (zostają w uzgodnieniu WMS)."), WmsQuantityText(undone));
    }
    // The finishers set task.DocumentId through their reference parameter.
    if (task.DocumentId != 0) {
      auto query = NewQuery(QStringLiteral("UPDATE wms_zadanie SET id_magazyn_dokument = :id_dokument WHERE id = :id"));
      query->SetParam(QStringLiteral("id_dokument"), task.DocumentId);
      query->SetParam(QStringLiteral("id"), task.Id);
      query->ExecSQL();
    }
    SetTaskState(task.Id, AUser, wtsDone, false);
    result = work;
  });
  return result;
}

// Groups the done executions by product and batch, then creates or updates the receipt document.
// It syncs supplier orders, books a receive move into the receiving location for each group, and
// creates a put-away task from there with proposed targets.
void TWmsTaskRepository::FinishReceipt(TWmsTask& ATask, const QString& AUser, TWmsFinishResult& AResult) {
  QList<TReceivedItem> items;
  for (const TWmsTaskExecution& execution : ATask.Executions) {
    if (execution.Kind != wekDone) continue;
    // The expiry is normalised before the batch comparison, and the batch text is normalised when
    // stored.
    const QDate expiry = NormalizeExpiry(execution.Expiry);
    qsizetype found = -1;
    for (qsizetype i = 0; i < items.size(); ++i)
      if (items[i].ProductId == execution.ProductId &&
          SameBatch(items[i].Batch, items[i].Expiry, execution.Batch, expiry)) {
        found = i;
        break;
      }
    if (found < 0) {
      TReceivedItem item;
      item.ProductId = execution.ProductId;
      item.Batch = NormalizeBatch(execution.Batch);
      item.Expiry = expiry;
      const int line = IndexOfWmsTaskLine(ATask.Lines, execution.LineId);
      // The price comes from the line of the group's first execution, and is zero when that line
      // is missing.
      item.Price = line < 0 ? Currency() : ATask.Lines[line].Price;
      items << item;
      found = items.size() - 1;
    }
    items[found].Quantity += execution.Quantity;
  }
  if (items.isEmpty())
    throw EWmsError(Format(Text("W zadaniu %s nic nie przyjęto - zeskanuj towar albo anuluj zadanie."),
                           WmsTaskNumber(ATask)));
  AResult.Differences = ReceiptDifferences(ATask);
  const TWmsSettings settings = FWms->GetSettings(ATask.CompanyId, ATask.WarehouseId);
  const QDate date = CurrentTime().date();
  TProductRepository& products = FWms->Products();
  TStockDocument document;
  // Any non-blank party name counts as a supplier.
  const bool supplier = !ATask.Party.Name.trimmed().isEmpty();
  // For an invoice, quantities are summed per product without batches and passed to
  // SyncSourceDocument. Batches are then set on the synced document's lines.
  if (ATask.Source == wtoPurchaseInvoice) {
    TStockSourceItems sourceItems;
    QList<int32_t> seen;
    for (const TReceivedItem& item : items) {
      // seen runs parallel to sourceItems, so the same position addresses a product in both.
      const qsizetype at = seen.indexOf(item.ProductId);
      if (at < 0) {
        seen << item.ProductId;
        sourceItems << MakeStockSourceItem(item.ProductId, item.Quantity, item.Price, QString());
      } else {
        sourceItems[at].Quantity += item.Quantity;
      }
    }
    const TStockSyncResult sync = products.SyncSourceDocument(ATask.CompanyId, sdkPurchase, ssPurchaseInvoice,
                                                              ATask.SourceId, ATask.SourceNumber, date, sourceItems, AUser);
    // Read back to get the lines the sync created.
    products.FindDocument(sync.DocumentId, document);
    for (const TStockLine& line : document.Lines) {
      TStockLineBatchSplits splits;
      for (const TReceivedItem& item : items)
        if (item.ProductId == line.ProductId && HasBatch(item.Batch, item.Expiry))
          splits << TStockLineBatchSplit::Make(item.Quantity, item.Batch, item.Expiry);
      if (splits.isEmpty()) continue;
      if (BatchSplitsQuantity(splits) != line.Quantity)
        for (const TReceivedItem& item : items)
          if (item.ProductId == line.ProductId && !HasBatch(item.Batch, item.Expiry))
            splits << TStockLineBatchSplit::Make(item.Quantity, QString(), QDate());
      // A single split is set on the line directly, and several are passed to SplitLineBatches.
      if (splits.size() == 1)
        products.SetLineBatch(line.Id, splits[0].Batch, splits[0].Expiry, 0, AUser);
      else
        products.SplitLineBatches(line.Id, splits, AUser);
    }
  } else {
    // A named supplier gives a purchase document with a delivery source. Otherwise the document is
    // a plain receipt.
    document = InitStockDocument(ATask.CompanyId, supplier ? sdkPurchase : sdkReceipt, date);
    document.WarehouseId = ATask.WarehouseId;
    if (supplier) {
      document.Source = ssDelivery;
      document.Party = ATask.Party;
      document.SourceNumber = ATask.DeliveryNumber;
    }
    QString description = Format(Text("Przyjęcie WMS %s"), WmsTaskNumber(ATask));
    if (!ATask.SourceNumber.isEmpty()) description += QStringLiteral(" (") + ATask.SourceNumber + QStringLiteral(")");
    document.Description = description.left(500);
    products.SaveDocument(document, AUser);
    for (const TReceivedItem& item : items) {
      TProduct product;
      products.FindProduct(item.ProductId, product);
      TStockLine line = InitStockLine(item.ProductId, item.Quantity,
                                      item.Price.Sign() > 0 ? item.Price : product.PurchasePrice, slrItem);
      products.SaveLine(document.Id, line, AUser);
      if (HasBatch(item.Batch, item.Expiry)) products.SetLineBatch(line.Id, item.Batch, item.Expiry, 0, AUser);
    }
    products.FindDocument(document.Id, document);
  }
  // Order realizations are synced only for a purchase document with a supplier.
  if (document.Kind == sdkPurchase && supplier) {
    const QStringList orders = Orders().SyncReceiptRealizations(ATask.CompanyId, document.Id, ATask.Party);
    if (!orders.isEmpty())
      AResult.Warnings << Text("Realizuje: ") + orders.join(QStringLiteral(", ")) + QStringLiteral(".");
  }
  // Read again after the sync, so the number reported is the document's current one.
  products.FindDocument(document.Id, document);
  AResult.DocumentIds << document.Id;
  AResult.DocumentNumbers << StockDocumentNumber(document);

  TWmsTask putAway = NewTask(ATask.CompanyId, ATask.WarehouseId, wtkPutAway, wtoDocument, document.Id,
                             StockDocumentNumber(document));
  putAway.ParentTaskId = ATask.Id;
  putAway.Party = ATask.Party;
  putAway.Priority = ATask.Priority;
  // One planning serves every put-away line, so the occupied set is read once.
  TPlanning planning = ReadPlanning(ATask.CompanyId, ATask.WarehouseId);
  for (const TReceivedItem& item : items) {
    // Without a receiving location no receive move is booked, and the put-away lines start from
    // location 0.
    if (settings.ReceivingLocationId != 0) {
      TWmsMove move;
      move.CompanyId = ATask.CompanyId;
      move.WarehouseId = ATask.WarehouseId;
      move.Kind = wmkReceive;
      move.ToLocationId = settings.ReceivingLocationId;
      move.ProductId = item.ProductId;
      move.Quantity = item.Quantity;
      move.Batch = item.Batch;
      move.Expiry = item.Expiry;
      move.TaskId = ATask.Id;
      move.DocumentId = document.Id;
      FWms->AddMove(move, AUser);
    }
    TWmsTaskLine line;
    line.ProductId = item.ProductId;
    line.Planned = item.Quantity;
    line.FromLocationId = settings.ReceivingLocationId;
    line.Batch = item.Batch;
    line.Expiry = item.Expiry.isValid() ? item.Expiry.startOfDay() : QDateTime();
    line.ToLocationId = ProposeLocation(planning, item.ProductId, item.Batch, item.Expiry);
    putAway.Lines << line;
  }
  InsertTask(putAway, AUser);
  AResult.PutAwayTaskId = putAway.Id;
  AResult.PutAwayTaskNumber = WmsTaskNumber(putAway);
  // Finish stores this id on the task after the finisher returns.
  ATask.DocumentId = document.Id;
}

// Lists a product's stock layers in a warehouse as pairs of source line id and quantity. Only
// layers with a positive quantity and a source line are listed, in kolejnosc and id order. The
// batch filter runs in code, with SameBatch on the normalised expiry.
QList<QPair<int32_t, Currency>> TWmsTaskRepository::BatchSources(int32_t AProductId, int32_t AWarehouseId,
                                                                 const QString& ABatch, const QDate& AExpiry) const {
  auto query = NewQuery(QStringLiteral(
      "SELECT id_pozycja_przychodu, ilosc, partia, data_waznosci FROM magazyn_partia "
      "WHERE id_towar = :id_towar AND id_magazyn = :id_magazyn AND ilosc > 0 AND id_pozycja_przychodu <> 0 "
      "ORDER BY kolejnosc, id"));
  query->SetParam(QStringLiteral("id_towar"), AProductId);
  query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  QList<QPair<int32_t, Currency>> sources;
  for (query->Open(); !query->Eof(); query->Next())
    if (SameBatch(query->FieldText(2), NormalizeExpiry(query->FieldDateTime(3)), ABatch, AExpiry))
      sources << qMakePair(static_cast<int32_t>(query->FieldInteger(0)), query->FieldCurrency(1));
  return sources;
}

// Checks packing and groups the done executions. For each still-open order it takes picked goods
// against the remaining lines, creates a WZ with batch layers, links it to the order, then books
// take-outs from where the goods lie. Any surplus is left as a warning.
void TWmsTaskRepository::FinishPicking(TWmsTask& ATask, const QString& AUser, TWmsFinishResult& AResult) {
  const TWmsSettings settings = FWms->GetSettings(ATask.CompanyId, ATask.WarehouseId);
  // A packing difference refuses the finish before any document is made.
  if (settings.PackingCheck) {
    const QStringList differences = PackingDifferences(ATask);
    if (!differences.isEmpty())
      throw EWmsError(Text("Kontrola pakowania - zebrane i spakowane towary różnią się: ") +
                      differences.join(QStringLiteral("; ")) + QStringLiteral("."));
  }
  QList<TPickedItem> items;
  for (const TWmsTaskExecution& execution : ATask.Executions) {
    if (execution.Kind != wekDone) continue;
    // A pick that booked a move left the goods in its line's target; one without stays where it was.
    int32_t takeOut = execution.LocationId;
    if (execution.MoveId != 0) {
      const int line = IndexOfWmsTaskLine(ATask.Lines, execution.LineId);
      if (line >= 0 && ATask.Lines[line].ToLocationId != 0) takeOut = ATask.Lines[line].ToLocationId;
    }
    const QDate expiry = NormalizeExpiry(execution.Expiry);
    qsizetype found = -1;
    for (qsizetype i = 0; i < items.size(); ++i)
      if (items[i].ProductId == execution.ProductId && items[i].LocationId == execution.LocationId &&
          items[i].TakeOutLocationId == takeOut && SameBatch(items[i].Batch, items[i].Expiry, execution.Batch, expiry)) {
        found = i;
        break;
      }
    if (found < 0) {
      TPickedItem item;
      item.ProductId = execution.ProductId;
      item.Batch = NormalizeBatch(execution.Batch);
      item.Expiry = expiry;
      item.LocationId = execution.LocationId;
      item.TakeOutLocationId = takeOut;
      items << item;
      found = items.size() - 1;
    }
    items[found].Quantity += execution.Quantity;
  }
  if (items.isEmpty())
    throw EWmsError(Format(Text("W zadaniu %s nic nie zebrano - anuluj zadanie albo zbierz towar."),
                           WmsTaskNumber(ATask)));
  const QDate date = CurrentTime().date();
  TProductRepository& products = FWms->Products();
  QHash<int32_t, bool> tracks;
  // Caches each product's batch tracking. A product that is not found is cached with the
  // TrackBatches default of a blank TProduct.
  auto tracksBatches = [&](int32_t AProductId) {
    auto it = tracks.constFind(AProductId);
    if (it != tracks.constEnd()) return it.value();
    TProduct product;
    products.FindProduct(AProductId, product);
    tracks.insert(AProductId, product.TrackBatches);
    return product.TrackBatches;
  };
  for (const int32_t orderId : ATask.OrderIds) {
    TStockOrder order;
    // Orders that are gone or no longer open get no WZ.
    if (!Orders().FindOrder(orderId, order) || !IsOpenStockOrder(order)) continue;
    TStockIssueItems issue;
    QList<TTakeItem> takes;
    for (const TStockOrderLine& orderLine : order.Lines) {
      if (orderLine.ProductKind != pkGoods) continue;
      Currency needed = StockOrderLineRemaining(orderLine);
      // Items are shared by all orders and used in list order, so earlier orders in OrderIds take
      // first.
      for (qsizetype i = 0; i < items.size() && needed.Sign() > 0; ++i) {
        TPickedItem& item = items[i];
        if (item.ProductId != orderLine.ProductId || item.Quantity.Sign() <= 0) continue;
        const Currency take = item.Quantity < needed ? item.Quantity : needed;
        if (tracksBatches(item.ProductId)) {
          Currency left = take;
          for (const auto& [batchLine, remaining] : BatchSources(item.ProductId, ATask.WarehouseId, item.Batch, item.Expiry)) {
            if (left.Sign() <= 0) break;
            // What earlier items of this finishing already took from the layer.
            Currency used;
            // Sums what this order's earlier items already took from the layer, so two items of
            // one batch never exceed it. A layer of 5 with 3 taken leaves 2 for an item that wants
            // 4.
            for (const TStockIssueItem& taken : issue)
              if (taken.BatchLineId == batchLine) used += taken.Quantity;
            const Currency free = remaining - used;
            if (free.Sign() <= 0) continue;
            const Currency part = free < left ? free : left;
            issue << TStockIssueItem::Make(item.ProductId, part, batchLine, orderLine.LineUnit);
            left -= part;
          }
          if (left.Sign() > 0) issue << TStockIssueItem::Make(item.ProductId, left, 0, orderLine.LineUnit);
        } else {
          issue << TStockIssueItem::Make(item.ProductId, take, 0, orderLine.LineUnit);
        }
        takes << TTakeItem{i, take};
        item.Quantity -= take;
        needed -= take;
      }
    }
    if (issue.isEmpty()) continue;
    // The take-outs are booked after the WZ exists, so each move carries its id.
    const TStockDocument wz = Orders().CreateIssueWithBatches(order.Id, ATask.WarehouseId, issue, date, AUser);
    auto link = NewQuery(QStringLiteral("UPDATE wms_zadanie_zamowienie SET id_magazyn_dokument = :id_dokument "
                                        "WHERE id_wms_zadanie = :id_zadanie AND id_zamowienie = :id_zamowienie"));
    link->SetParam(QStringLiteral("id_dokument"), wz.Id);
    link->SetParam(QStringLiteral("id_zadanie"), ATask.Id);
    link->SetParam(QStringLiteral("id_zamowienie"), order.Id);
    link->ExecSQL();
    AResult.DocumentIds << wz.Id;
    AResult.DocumentNumbers << StockDocumentNumber(wz);
    for (const TTakeItem& take : takes) {
      const TPickedItem& item = items[take.Index];
      TWmsMove move;
      move.CompanyId = ATask.CompanyId;
      move.WarehouseId = ATask.WarehouseId;
      move.Kind = wmkTakeOut;
      // Goods leave from where the pick left them, not from where they were picked.
      move.FromLocationId = item.TakeOutLocationId;
      move.ProductId = item.ProductId;
      move.Batch = item.Batch;
      move.Expiry = item.Expiry;
      move.Quantity = take.Quantity;
      move.TaskId = ATask.Id;
      move.DocumentId = wz.Id;
      FWms->AddMove(move, AUser);
    }
  }
  // Refused when no order received a WZ, so the task stays open.
  if (AResult.DocumentIds.isEmpty())
    throw EWmsError(Text("Zamówienia kompletacji są już zrealizowane - brak pozycji do wydania."));
  Currency surplus;
  for (const TPickedItem& item : items) surplus += item.Quantity;
  if (surplus.Sign() > 0)
    AResult.Warnings << Format(Text("Zebrano więcej niż pozostało w zamówieniach (%s) - nadwyżka została w lokalizacji "
                                    "wydań."),
                               WmsQuantityText(surplus));
  // The task is linked to the first WZ only. The rest are linked through wms_zadanie_zamowienie.
  ATask.DocumentId = AResult.DocumentIds.first();
}

// Creates no document. For each product collected from exactly one batch and having exactly one
// outgoing line in this warehouse, it points that line at the matching stock layer. Other products
// keep their batches and get a warning.
void TWmsTaskRepository::FinishCollect(TWmsTask& ATask, const QString& AUser, TWmsFinishResult& AResult) {
  TProductRepository& products = FWms->Products();
  TStockDocument document;
  // A deleted document gives only a warning, and the task still finishes.
  if (ATask.SourceId == 0 || !products.FindDocument(ATask.SourceId, document)) {
    AResult.Warnings << Text("Dokument zadania został usunięty - zebrany towar zostaje poza lokalizacjami.");
    return;
  }
  const QString number = StockDocumentNumber(document);
  AResult.DocumentIds << document.Id;
  AResult.DocumentNumbers << number;
  QList<int32_t> productIds;
  for (const TWmsTaskExecution& execution : ATask.Executions)
    if (execution.Kind == wekDone && HasBatch(execution.Batch, NormalizeExpiry(execution.Expiry)) &&
        !productIds.contains(execution.ProductId))
      productIds << execution.ProductId;
  bool usesRead = false;
  TStockBatchUses uses;
  for (const int32_t productId : productIds) {
    QStringList texts;
    QString batch;
    QDate expiry;
    for (const TWmsTaskExecution& execution : ATask.Executions) {
      if (execution.Kind != wekDone || execution.ProductId != productId) continue;
      const QString text = BatchText(execution.Batch, NormalizeExpiry(execution.Expiry));
      if (!texts.contains(text)) texts << text;
      // Only used when all executions share one batch, so the last one read stands for all.
      batch = NormalizeBatch(execution.Batch);
      expiry = NormalizeExpiry(execution.Expiry);
    }
    QList<const TStockLine*> lines;
    for (const TStockLine& line : document.Lines)
      if (line.ProductId == productId && line.Quantity.Sign() < 0 && line.WarehouseId == ATask.WarehouseId)
        lines << &line;
    if (texts.size() != 1 || lines.size() != 1) {
      AResult.Warnings << Format(Text("Towar (id %d) zebrano z kilku partii - partie dokumentu %s zostają według FEFO."),
                                 productId, number);
      continue;
    }
    const TStockLine& line = *lines.first();
    int32_t batchLine = 0;
    // The first layer in BatchSources order is preferred. Otherwise the document's own batch uses
    // are searched, read at most once, and the last matching use wins.
    const auto sources = BatchSources(productId, ATask.WarehouseId, batch, expiry);
    if (!sources.isEmpty()) {
      batchLine = sources.first().first;
    } else {
      if (!usesRead) {
        uses = products.GetLineBatches(document.Id);
        usesRead = true;
      }
      for (const TStockBatchUse& use : uses)
        if (use.LineId == line.Id && SameBatch(use.Batch, use.Expiry, batch, expiry)) batchLine = use.SourceLineId;
    }
    // Nothing changes when no layer was found or the line already uses that layer.
    if (batchLine == 0 || batchLine == line.BatchLineId) continue;
    try {
      products.SetLineBatch(line.Id, QString(), QDate(), batchLine, AUser);
    } catch (const EProductError& error) {
      AResult.Warnings << Text("Nie wskazano partii w dokumencie: ") + error.Message();
    }
  }
}
