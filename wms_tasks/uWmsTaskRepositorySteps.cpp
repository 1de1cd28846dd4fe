// Task steps of TWmsTaskRepository: one receipt, put-away or pick confirmation booked in one
// transaction, once per operation id. Under the document lock the operation id is looked up again and
// the task read again, so the step runs on the task as it stands once the lock is held.
#include "wms_tasks/uWmsTaskRepository.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "stock/uProduct.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Converts a quantity given in the scanned unit into the base unit by multiplying by the unit
// factor and rounding with rndHalfEven; for example, 3 boxes with a factor of 12 give 36.
Currency BaseQuantity(Currency AQuantity, Currency AFactor) {
  return Currency::Multiply(AQuantity, AFactor, rndHalfEven);
}

QString NotFoundProduct(const QString& ACode) { return Format(Text("Nie znaleziono towaru o kodzie %s."), ACode); }

QString NotFoundLocation(const QString& ACode) {
  return Format(Text("Nie znaleziono lokalizacji %s w tym magazynie."), ACode);
}

// Either a code or an id counts as a product scan, and either one is enough for ResolveStepProduct
// to look up the product.
bool HasProductScan(const TWmsStepInput& AInput) {
  return !AInput.ProductCode.isEmpty() || AInput.ProductId != 0;
}

// A line id of 0, or an id that is not in the task, gives nullptr. The pointer points into
// ATask.Lines, so it is valid only while that task object lives unchanged.
const TWmsTaskLine* ChosenLine(const TWmsTask& ATask, int32_t ALineId) {
  const int index = ALineId != 0 ? IndexOfWmsTaskLine(ATask.Lines, ALineId) : -1;
  return index >= 0 ? &ATask.Lines[index] : nullptr;
}

} // namespace

// This is a cheap check before any lock. If an execution was already stored under this operation
// id, the result is rebuilt from that execution and marked Duplicate, so nothing is booked twice.
// Remaining and TaskComplete come from the task as it reads now, not as it was when first booked.
bool TWmsTaskRepository::RepeatedStep(const QString& AOperationId, TWmsStepResult& AResult) const {
  TWmsTaskExecution execution;
  if (!FindExecutionByOperation(AOperationId, execution)) return false;
  AResult = BuildStepResult(execution.TaskId, execution.LineId, execution.Quantity, Text("Operacja była już zapisana."));
  AResult.Duplicate = true;
  return true;
}

// The step is checked and completed from the scan outside the transaction on the loaded task.
// Inside the transaction the documents are locked, the operation id is checked again and the task
// is read again. Only then is the step for its kind booked. The result is built after commit, so
// Remaining includes this step.
TWmsStepResult TWmsTaskRepository::Confirm(const TWmsStepInput& AInput) {
  TWmsStepResult result;
  if (RepeatedStep(AInput.OperationId, result)) return result;
  const TWmsTask loaded = RequireOpenTask(AInput.TaskId);
  EnsureWmsEnabled(loaded.CompanyId, loaded.WarehouseId);
  // CompleteStepFromScan fills a copy because the caller's input is const.
  TWmsStepInput input = AInput;
  CompleteStepFromScan(loaded, input);
  TWmsStepResult step;
  bool repeated = false;
  TWmsTaskExecution stored;
  InTransaction([&] {
    LockDocuments();
    // Another client may have booked the same operation since the first look.
    if (FindExecutionByOperation(input.OperationId, stored)) {
      repeated = true;
      return;
    }
    // The task is read again under the lock because lines, remaining quantities and state may have
    // changed since the read outside the transaction.
    const TWmsTask task = RequireOpenTask(input.TaskId);
    switch (task.Kind) {
    case wtkReceipt: ReceiptStep(task, input, step); break;
    case wtkPutAway: PutAwayStep(task, input, step); break;
    case wtkPicking:
    case wtkReplenish:
    case wtkCollect: PickStep(task, input, step); break;
    }
    // Only the first step on a new, assigned or paused task moves it to in progress. Tasks in
    // other states keep their state.
    if (task.State == wtsNew || task.State == wtsAssigned || task.State == wtsPaused)
      SetTaskState(task.Id, input.UserName, wtsInProgress, true);
  });
  // A duplicate found under the lock is reported the same way as one found by RepeatedStep.
  if (repeated) {
    result = BuildStepResult(stored.TaskId, stored.LineId, stored.Quantity, Text("Operacja była już zapisana."));
    result.Duplicate = true;
    return result;
  }
  return BuildStepResult(loaded.Id, step.LineId, step.Quantity, step.Message);
}

// Remaining is set only when the line id names a line of the task, and otherwise stays at its
// default. TaskComplete is never true for a receipt. For other kinds it is true once no open line
// is left.
TWmsStepResult TWmsTaskRepository::BuildStepResult(int32_t ATaskId, int32_t ALineId, Currency AQuantity,
                                                   const QString& AMessage) const {
  TWmsStepResult result;
  result.Success = true;
  result.Message = AMessage;
  result.LineId = ALineId;
  result.Quantity = AQuantity;
  const TWmsTask task = RequireTask(ATaskId);
  if (const TWmsTaskLine* line = ChosenLine(task, ALineId)) result.Remaining = WmsTaskLineRemaining(*line);
  result.TaskComplete = task.Kind != wtkReceipt && WmsTaskOpenLineCount(task.Lines) == 0;
  return result;
}

// Booking a receipt creates no move. The product comes from the input id, else from the chosen
// line, and is resolved with the task's supplier. It must be goods and must match the chosen line.
// Without a chosen line, the first line of the same product is used whatever its remaining
// quantity. Without such a line, a new line is appended. The execution is stored at the
// warehouse's receiving location.
void TWmsTaskRepository::ReceiptStep(const TWmsTask& ATask, const TWmsStepInput& AInput, TWmsStepResult& AResult) {
  const TWmsTaskLine* chosen = ChosenLine(ATask, AInput.LineId);
  const int32_t productId = AInput.ProductId != 0 ? AInput.ProductId : chosen ? chosen->ProductId : 0;
  TProduct product;
  Currency factor;
  if (!ResolveStepProduct(ATask.CompanyId, ATask.WarehouseId, AInput.ProductCode, productId, AInput.UnitName,
                          StepSupplier(ATask), product, factor))
    throw EWmsError(NotFoundProduct(AInput.ProductCode));
  if (product.Kind != pkGoods)
    throw EWmsError(Format(Text("%s nie jest towarem - przyjmuje się tylko towary."), ProductCaption(product)));
  if (chosen && chosen->ProductId != product.Id)
    throw EWmsError(Format(Text("Kod %s to %s, a pozycja dotyczy %s."), AInput.ProductCode, ProductCaption(product),
                           chosen->ProductName));
  const TWmsTaskLine* line = chosen;
  if (!line)
    for (const TWmsTaskLine& candidate : ATask.Lines)
      if (candidate.ProductId == product.Id) {
        line = &candidate;
        break;
      }
  Currency quantity = BaseQuantity(AInput.Quantity, factor);
  // A quantity of 0 means the rest of the line: with a plan of 10 and 4 received, it books 6. A
  // negative quantity stays negative and is refused just below. So is 0 when no line matched.
  if (AInput.Quantity.Sign() == 0 && line) quantity = WmsTaskLineRemaining(*line);
  if (quantity.Sign() <= 0) throw EWmsError(Text("Podaj ilość przyjmowanego towaru."));
  int32_t lineId = line ? line->Id : 0;
  if (!line) {
    TWmsTaskLine added;
    added.ProductId = product.Id;
    added.Price = product.PurchasePrice;
    added.State = wlsOpen;
    added.Note = Text("Towar spoza dokumentu");
    // The appended line takes the next position, for example 4 when the task has 3 lines. Its
    // planned quantity is not set here.
    lineId = InsertTaskLine(ATask.Id, static_cast<int>(ATask.Lines.size()) + 1, added);
  }
  const TWmsSettings settings = FWms->GetSettings(ATask.CompanyId, ATask.WarehouseId);
  TWmsTaskExecution execution;
  execution.TaskId = ATask.Id;
  execution.LineId = lineId;
  execution.Kind = wekDone;
  execution.ProductId = product.Id;
  execution.Quantity = quantity;
  // Batch and expiry are kept only for batch-tracked products; for other products any scanned
  // batch is dropped.
  if (product.TrackBatches) {
    execution.Batch = AInput.Batch;
    execution.Expiry = AInput.Expiry;
  }
  execution.LocationId = settings.ReceivingLocationId;
  execution.OperationId = AInput.OperationId;
  execution.UserName = AInput.UserName;
  InsertExecution(execution);
  AResult.LineId = lineId;
  AResult.Quantity = quantity;
  AResult.Message = SingleFullStops(
      Format(Text("Przyjęto %s %s: %s."), WmsQuantityText(quantity), product.UnitName, ProductCaption(product)));
}

// Putting away needs a line: the chosen one, or else the first line of the scanned product with
// something left that also matches the batch when one was scanned. The target is the scanned
// location, or else the line's planned target. A move is booked and linked to the execution. The
// line is marked done once its remaining quantity is reached.
void TWmsTaskRepository::PutAwayStep(const TWmsTask& ATask, const TWmsStepInput& AInput, TWmsStepResult& AResult) {
  const TWmsTaskLine* line = ChosenLine(ATask, AInput.LineId);
  TProduct product;
  // With no product scan the factor stays 1, so the input quantity is taken in the base unit.
  Currency factor = Currency::FromInt(1);
  bool resolved = false;
  if (HasProductScan(AInput)) {
    if (!ResolveStepProduct(ATask.CompanyId, ATask.WarehouseId, AInput.ProductCode, AInput.ProductId, AInput.UnitName,
                            TStockParty(), product, factor))
      throw EWmsError(NotFoundProduct(AInput.ProductCode));
    resolved = true;
    if (!line) {
      const bool byBatch = !AInput.Batch.isEmpty();
      for (const TWmsTaskLine& candidate : ATask.Lines)
        if (candidate.ProductId == product.Id && WmsTaskLineRemaining(candidate).Sign() > 0 &&
            (!byBatch || SameBatch(candidate.Batch, NormalizeExpiry(candidate.Expiry), AInput.Batch,
                                   NormalizeExpiry(AInput.Expiry)))) {
          line = &candidate;
          break;
        }
    }
  }
  if (!line) throw EWmsError(Text("Wybierz pozycję do rozlokowania (zeskanuj towar)."));
  if (resolved && product.Id != line->ProductId)
    throw EWmsError(Format(Text("Zeskanowany towar to %s, a pozycja dotyczy %s."), ProductCaption(product),
                           line->ProductName));
  int32_t target = line->ToLocationId;
  if (!TrimControl(AInput.LocationCode).isEmpty()) {
    TWmsLocation location;
    if (!FindStepLocation(ATask.CompanyId, ATask.WarehouseId, AInput.LocationCode, location))
      throw EWmsError(NotFoundLocation(AInput.LocationCode));
    target = location.Id;
  }
  if (target == 0) throw EWmsError(Text("Zeskanuj lokalizację docelową."));
  const Currency remaining = WmsTaskLineRemaining(*line);
  // A quantity of 0 or below takes the whole remainder. For example, with 8 remaining, an input of
  // 0 puts away 8, while 2 boxes with a factor of 6 give 12, which is refused.
  const Currency quantity = AInput.Quantity.Sign() <= 0 ? remaining : BaseQuantity(AInput.Quantity, factor);
  if (quantity.Sign() <= 0 || quantity > remaining)
    throw EWmsError(SingleFullStops(Format(Text("Do rozlokowania w pozycji pozostało %s %s."),
                                           WmsQuantityText(remaining), line->BaseUnit)));
  TWmsMove move;
  move.CompanyId = ATask.CompanyId;
  move.WarehouseId = ATask.WarehouseId;
  // A line with a source location moves stock between locations. A line without one puts away
  // goods that are in no location yet.
  move.Kind = line->FromLocationId != 0 ? wmkTransfer : wmkPutAway;
  move.FromLocationId = line->FromLocationId;
  move.ToLocationId = target;
  move.ProductId = line->ProductId;
  move.Batch = line->Batch;
  move.Expiry = NormalizeExpiry(line->Expiry);
  move.Quantity = quantity;
  move.TaskId = ATask.Id;
  // The source document is linked only to a put-away from no location on a task created from a
  // document.
  move.DocumentId = line->FromLocationId == 0 && ATask.Source == wtoDocument ? ATask.SourceId : 0;
  FWms->AddMove(move, AInput.UserName);
  TWmsTaskExecution execution;
  execution.TaskId = ATask.Id;
  execution.LineId = line->Id;
  execution.Kind = wekDone;
  execution.ProductId = line->ProductId;
  execution.Quantity = quantity;
  execution.Batch = line->Batch;
  execution.Expiry = line->Expiry;
  execution.LocationId = target;
  execution.OperationId = AInput.OperationId;
  execution.UserName = AInput.UserName;
  // This links the execution to the move booked above by the move's id.
  execution.MoveId = move.Id;
  InsertExecution(execution);
  // Quantities above the remainder were refused earlier, so this marks the line done exactly when
  // the step takes all of it.
  if (quantity >= remaining) SetLineState(line->Id, wlsDone);
  TWmsLocation targetLocation;
  // The target location is read only to show its code in the message. If it is not found, the code
  // is empty.
  FWms->FindLocation(target, targetLocation);
  AResult.LineId = line->Id;
  AResult.Quantity = quantity;
  AResult.Message = SingleFullStops(Format(Text("Rozlokowano %s %s: %s do %s."), WmsQuantityText(quantity),
                                           line->BaseUnit, line->ProductName, targetLocation.Code));
}

// A scanned location must exist in the warehouse, and the product scan is optional. Without a
// chosen line, one is searched for. The source is the scanned location, else the line's own. A
// picking line without a target books no move but must be covered by stock. Other cases book a
// replenish, take-out or pick move.
void TWmsTaskRepository::PickStep(const TWmsTask& ATask, const TWmsStepInput& AInput, TWmsStepResult& AResult) {
  TWmsLocation scanned;
  const bool hasLocation = !TrimControl(AInput.LocationCode).isEmpty();
  if (hasLocation && !FindStepLocation(ATask.CompanyId, ATask.WarehouseId, AInput.LocationCode, scanned))
    throw EWmsError(NotFoundLocation(AInput.LocationCode));
  TProduct product;
  Currency factor = Currency::FromInt(1);
  bool resolved = false;
  if (HasProductScan(AInput)) {
    if (!ResolveStepProduct(ATask.CompanyId, ATask.WarehouseId, AInput.ProductCode, AInput.ProductId, AInput.UnitName,
                            TStockParty(), product, factor))
      throw EWmsError(NotFoundProduct(AInput.ProductCode));
    resolved = true;
  }
  const TWmsTaskLine* line = ChosenLine(ATask, AInput.LineId);
  if (!line) {
    // Matching by batch applies as soon as the scan carries a batch or a valid expiry date.
    const bool byBatch = !AInput.Batch.isEmpty() || NormalizeExpiry(AInput.Expiry).isValid();
    // The search skips lines with nothing left, lines of another product when a product was
    // scanned, and, when asked and a location was scanned, lines whose source is another location.
    auto search = [&](bool AAtLocation, bool ABatch) -> const TWmsTaskLine* {
      for (const TWmsTaskLine& candidate : ATask.Lines) {
        if (WmsTaskLineRemaining(candidate).Sign() <= 0) continue;
        if (resolved && candidate.ProductId != product.Id) continue;
        if (AAtLocation && hasLocation && candidate.FromLocationId != scanned.Id) continue;
        if (ABatch && !SameBatch(candidate.Batch, NormalizeExpiry(candidate.Expiry), AInput.Batch,
                                 NormalizeExpiry(AInput.Expiry)))
          continue;
        return &candidate;
      }
      return nullptr;
    };
    // The passes run in order: at the scanned location with the batch, then at the location with
    // any batch, then anywhere for the scanned product. The last pass runs only with a product
    // scan, so a bare location scan never takes a line from another location.
    if (byBatch) line = search(true, true);
    if (!line) line = search(true, false);
    if (!line && resolved) line = search(false, false);
    if (!line) throw EWmsError(Text("Brak pozycji do wykonania dla tego towaru i lokalizacji."));
  }
  const Currency remaining = WmsTaskLineRemaining(*line);
  // A chosen line may already be fully done. The automatic search never returns such a line.
  if (remaining.Sign() <= 0) throw EWmsError(Format(Text("Pozycja %d jest wykonana."), line->Position));
  if (resolved && product.Id != line->ProductId)
    throw EWmsError(Format(Text("Zeskanowany towar to %s, a pozycja dotyczy %s."), ProductCaption(product),
                           line->ProductName));
  const int32_t source = hasLocation ? scanned.Id : line->FromLocationId;
  if (source == 0) throw EWmsError(Text("Zeskanuj lokalizację, z której pobierasz towar."));
  const TWmsSettings settings = FWms->GetSettings(ATask.CompanyId, ATask.WarehouseId);
  // The warehouse's location-scan requirement is enforced only when the step carries a non-blank
  // operation id.
  if (settings.RequireLocationScan && !hasLocation && !TrimControl(AInput.OperationId).isEmpty())
    throw EWmsError(Text("Potwierdź lokalizację skanem jej etykiety."));
  QString batch = line->Batch;
  QDate expiry = NormalizeExpiry(line->Expiry);
  // For batch-tracked lines a scanned batch or expiry replaces the planned one, so the picker may
  // take another batch than planned.
  if (line->TrackBatches && (!AInput.Batch.isEmpty() || NormalizeExpiry(AInput.Expiry).isValid())) {
    batch = AInput.Batch;
    expiry = NormalizeExpiry(AInput.Expiry);
  }
  const Currency quantity = AInput.Quantity.Sign() <= 0 ? remaining : BaseQuantity(AInput.Quantity, factor);
  if (quantity > remaining)
    throw EWmsError(Format(Text("W pozycji pozostało %s %s - zeskanowano więcej."), WmsQuantityText(remaining),
                           line->BaseUnit));
  int32_t moveId = 0;
  // Without a move, the stock at the source is reduced by earlier picks without a move. For
  // example, 10 in stock, 7 already picked and a request for 4 gives 3 available, so the step is
  // refused.
  if (ATask.Kind == wtkPicking && line->ToLocationId == 0) {
    // No move: the goods must still lie in the source location, net of what open pickings picked there
    // without a move.
    Currency available;
    for (const TWmsStockItem& item : FWms->GetStock(ATask.CompanyId, ATask.WarehouseId, source, line->ProductId))
      if (!line->TrackBatches || SameBatch(item.Batch, item.Expiry, batch, expiry)) available += item.Quantity;
    available -= UnmovedPicks(ATask.CompanyId, ATask.WarehouseId, source, line->ProductId, line->TrackBatches, batch,
                              expiry);
    if (available < quantity)
      throw EWmsError(Format(Text("W lokalizacji jest %s %s towaru %s - za mało na %s."), WmsQuantityText(available),
                             line->BaseUnit, line->ProductName, WmsQuantityText(quantity)));
  } else {
    TWmsMove move;
    move.CompanyId = ATask.CompanyId;
    move.WarehouseId = ATask.WarehouseId;
    move.FromLocationId = source;
    move.ProductId = line->ProductId;
    move.Batch = batch;
    move.Expiry = expiry;
    move.Quantity = quantity;
    move.TaskId = ATask.Id;
    // Replenishment moves to the line's target. Collecting takes the goods out against the task's
    // source document with no target. A picking line with a target moves the goods there.
    switch (ATask.Kind) {
    case wtkReplenish:
      move.Kind = wmkReplenish;
      move.ToLocationId = line->ToLocationId;
      break;
    case wtkCollect:
      move.Kind = wmkTakeOut;
      move.DocumentId = ATask.SourceId;
      break;
    default:
      move.Kind = wmkPick;
      move.ToLocationId = line->ToLocationId;
      break;
    }
    FWms->AddMove(move, AInput.UserName);
    moveId = move.Id;
  }
  TWmsTaskExecution execution;
  execution.TaskId = ATask.Id;
  execution.LineId = line->Id;
  execution.Kind = wekDone;
  execution.ProductId = line->ProductId;
  execution.Quantity = quantity;
  execution.Batch = batch;
  // The expiry date is stored as the start of its day, or as a null date-time when there is none.
  execution.Expiry = expiry.isValid() ? expiry.startOfDay() : QDateTime();
  // The source location is stored here, and UnmovedPicks later filters on it.
  execution.LocationId = source;
  execution.OperationId = AInput.OperationId;
  execution.UserName = AInput.UserName;
  execution.MoveId = moveId;
  InsertExecution(execution);
  if (quantity >= remaining) SetLineState(line->Id, wlsDone);
  AResult.LineId = line->Id;
  AResult.Quantity = quantity;
  AResult.Message =
      SingleFullStops(Format(Text("Pobrano %s %s: %s."), WmsQuantityText(quantity), line->BaseUnit, line->ProductName));
}

// This sums the quantities of executions without a move at this location and for this product. It
// counts only picking tasks of this firm and warehouse in the states listed in the query, and only
// executions of the kind listed there. For batch-tracked goods only matching batch and expiry
// count, and that filter is applied here rather than in SQL.
Currency TWmsTaskRepository::UnmovedPicks(int32_t ACompanyId, int32_t AWarehouseId, int32_t ALocationId,
                                          int32_t AProductId, bool ABatches, const QString& ABatch,
                                          const QDate& AExpiry) const {
  auto query = NewQuery(QStringLiteral(
      "SELECT w.ilosc, w.partia, w.data_waznosci FROM wms_zadanie_wykonanie w "
      "JOIN wms_zadanie z ON z.id = w.id_wms_zadanie "
      "WHERE z.id_firma = :id_firma AND z.id_magazyn = :id_magazyn AND z.rodzaj = :rodzaj AND z.stan IN (1, 2, 3, 4) "
      "AND w.rodzaj = 1 AND w.id_wms_ruch IS NULL AND w.id_wms_lokalizacja = :id_lokalizacja AND w.id_towar = :id_towar"));
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  query->SetParam(QStringLiteral("rodzaj"), WmsTaskKindToDb(wtkPicking));
  query->SetParam(QStringLiteral("id_lokalizacja"), ALocationId);
  query->SetParam(QStringLiteral("id_towar"), AProductId);
  Currency total;
  for (query->Open(); !query->Eof(); query->Next())
    if (!ABatches || SameBatch(query->FieldText(1), NormalizeExpiry(query->FieldDateTime(2)), ABatch, AExpiry))
      total += query->FieldCurrency(0);
  return total;
}
