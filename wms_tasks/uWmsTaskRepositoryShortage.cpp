// Beside the steps: a shortage reported on a collecting line (closed short, what it misses allocated to
// other locations as new lines), packing confirmations of a picking, and the planned/received and
// picked/packed comparisons. Neither write books a ledger move nor takes the document lock.
#include "wms_tasks/uWmsTaskRepository.h"

#include "common/uFormat.h"
#include "stock/uProduct.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

} // namespace

TWmsStepResult TWmsTaskRepository::ReportShortage(int32_t ATaskId, int32_t ALineId, const QString& AOperationId,
                                                  const QString& AUser) {
  TWmsStepResult result;
  // An operation id already handled returns the result filled by RepeatedStep, so a retried report
  // writes nothing twice.
  if (RepeatedStep(AOperationId, result)) return result;
  const TWmsTask task = RequireOpenTask(ATaskId);
  // Only the three collecting kinds accept a shortage; receipts and other kinds are refused.
  if (task.Kind != wtkPicking && task.Kind != wtkCollect && task.Kind != wtkReplenish)
    throw EWmsError(Text("Brak zgłasza się w zbiórce (kompletacja, do zebrania, uzupełnienie)."));
  const int index = IndexOfWmsTaskLine(task.Lines, ALineId);
  if (index < 0) throw EWmsError(Text("Nie znaleziono pozycji zadania."));
  const TWmsTaskLine line = task.Lines[index];
  // The whole remaining quantity of the line counts as missing; a line with nothing remaining (≤
  // 0) is refused.
  const Currency missing = WmsTaskLineRemaining(line);
  if (missing.Sign() <= 0) throw EWmsError(Format(Text("Pozycja %d jest wykonana."), line.Position));
  int added = 0;
  Currency unsupplied;
  InTransaction([&] {
    // The original line is closed short, and one shortage execution records the full missing
    // quantity at its source location.
    SetLineState(line.Id, wlsShort);
    TWmsTaskExecution execution;
    execution.TaskId = task.Id;
    execution.LineId = line.Id;
    execution.Kind = wekShortage;
    execution.ProductId = line.ProductId;
    execution.Quantity = missing;
    execution.Batch = line.Batch;
    execution.Expiry = line.Expiry;
    execution.LocationId = line.FromLocationId;
    execution.OperationId = AOperationId;
    execution.UserName = AUser;
    InsertExecution(execution);
    TProduct product;
    FWms->Products().FindProduct(line.ProductId, product);
    QList<int32_t> excluded;
    // The reporting location is excluded so the replacements come from elsewhere; a line without a
    // source location excludes nothing.
    if (line.FromLocationId != 0) excluded << line.FromLocationId;
    const TWmsPickCandidates candidates = PickCandidates(task.CompanyId, task.WarehouseId, line.ProductId, excluded);
    // Allocate splits the missing quantity over the candidates and leaves in unsupplied whatever
    // none of them could cover.
    const TWmsAllocations allocations =
        TWmsAllocator::Allocate(candidates, missing, product.TrackBatches, unsupplied);
    for (const TWmsAllocation& allocation : allocations) {
      // Each new line copies product, target location and order from the short line and takes
      // source location, batch, expiry and quantity from its allocation.
      TWmsTaskLine newLine;
      newLine.ProductId = line.ProductId;
      newLine.Planned = allocation.Quantity;
      newLine.FromLocationId = allocation.LocationId;
      newLine.ToLocationId = line.ToLocationId;
      newLine.Batch = allocation.Batch;
      newLine.Expiry = allocation.Expiry;
      newLine.OrderId = line.OrderId;
      newLine.Note = Format(Text("Zamiast lokalizacji %s (brak)"), line.FromCode);
      newLine.State = wlsOpen;
      ++added;
      // Positions continue after the existing lines because added is raised before the insert, so
      // with 4 lines the replacements get positions 5, 6 and so on.
      InsertTaskLine(task.Id, static_cast<int>(task.Lines.size()) + added, newLine);
    }
    // A shortage counts as work started: a new, assigned or paused task becomes in progress and
    // gets a start time if it had none.
    if (task.State == wtsNew || task.State == wtsAssigned || task.State == wtsPaused)
      SetTaskState(task.Id, AUser, wtsInProgress, true);
  });
  QString message =
      added == 0
          ? Format(Text("Brak w lokalizacji %s - towaru nie ma w innych lokalizacjach (realizacja częściowa)."),
                   line.FromCode)
          : Format(Text("Brak w lokalizacji %s - nowe pozycje zbiórki z innych lokalizacji: %d."), line.FromCode, added);
  // The step result carries a zero quantity, as no goods were moved.
  result = BuildStepResult(task.Id, line.Id, Currency(), message);
  // Any uncovered rest is appended to the message in the line's base unit.
  if (unsupplied.Sign() > 0)
    result.Message =
        SingleFullStops(result.Message + Format(Text(" Brakuje %s %s."), WmsQuantityText(unsupplied), line.BaseUnit));
  return result;
}

TWmsStepResult TWmsTaskRepository::ConfirmPacking(int32_t ATaskId, const QString& AProductCode, int32_t AProductId,
                                                  Currency AQuantity, const QString& AUnitName,
                                                  const QString& AOperationId, const QString& AUser) {
  TWmsStepResult result;
  if (RepeatedStep(AOperationId, result)) return result;
  const TWmsTask task = RequireOpenTask(ATaskId);
  if (task.Kind != wtkPicking) throw EWmsError(Text("Kontrola pakowania dotyczy kompletacji."));
  TProduct product;
  Currency factor;
  if (!ResolveStepProduct(task.CompanyId, task.WarehouseId, AProductCode, AProductId, AUnitName, TStockParty(), product,
                          factor))
    throw EWmsError(Format(Text("Nie znaleziono towaru o kodzie %s."), AProductCode));
  // A missing or non-positive quantity counts as one unit, converted to base units with half-even
  // rounding, e.g. 2 units with a factor of 12 become 24.
  const Currency quantity =
      Currency::Multiply(AQuantity.Sign() <= 0 ? Currency::FromInt(1) : AQuantity, factor, rndHalfEven);
  // Picked and packed are summed over the task's executions of that product, not per line.
  const Currency picked = WmsExecutedQuantity(task.Executions, wekDone, 0, product.Id);
  const Currency packed = WmsExecutedQuantity(task.Executions, wekPacked, 0, product.Id);
  if (picked.Sign() == 0)
    throw EWmsError(Format(Text("Towaru %s nie zebrano w tym zadaniu."), ProductCaption(product)));
  // Packing may not exceed picking: with 10 picked and 8 packed, a further 3 is refused while 2 is
  // accepted.
  if (packed + quantity > picked)
    throw EWmsError(Format(Text("Zebrano %s %s towaru %s, spakowano już %s - za dużo."), WmsQuantityText(picked),
                           product.UnitName, ProductCaption(product), WmsQuantityText(packed)));
  const TWmsSettings settings = FWms->GetSettings(task.CompanyId, task.WarehouseId);
  InTransaction([&] {
    TWmsTaskExecution execution;
    execution.TaskId = task.Id;
    execution.Kind = wekPacked;
    execution.ProductId = product.Id;
    execution.Quantity = quantity;
    // The packed execution is recorded at the shipping location from the warehouse settings and
    // carries no line id.
    execution.LocationId = settings.ShippingLocationId;
    execution.OperationId = AOperationId;
    execution.UserName = AUser;
    InsertExecution(execution);
  });
  return BuildStepResult(task.Id, 0, quantity,
                         Format(Text("Spakowano %s %s: %s (razem %s z %s)."), WmsQuantityText(quantity),
                                product.UnitName, ProductCaption(product), WmsQuantityText(packed + quantity),
                                WmsQuantityText(picked)));
}

TWmsReceiptDifferences TWmsTaskRepository::ReceiptDifferences(const TWmsTask& ATask) {
  TWmsReceiptDifferences differences;
  for (const TWmsTaskLine& line : ATask.Lines) {
    // A linear search groups lines by product in first-seen order; index equals the list size when
    // the product is new, and the appended entry then sits at that index.
    qsizetype index = 0;
    while (index < differences.size() && differences[index].ProductId != line.ProductId) ++index;
    if (index == differences.size()) {
      TWmsReceiptDifference difference;
      difference.ProductId = line.ProductId;
      difference.ProductCode = line.ProductCode;
      difference.ProductName = line.ProductName;
      difference.UnitName = line.BaseUnit;
      differences.append(difference);
    }
    differences[index].Planned += line.Planned;
    differences[index].Received += line.Done;
  }
  // Products whose received total equals the planned one are dropped, e.g. planned 5+5 and
  // received 10 across two lines leave no entry.
  differences.removeIf([](const TWmsReceiptDifference& A) { return A.Planned == A.Received; });
  return differences;
}

QStringList TWmsTaskRepository::PackingDifferences(const TWmsTask& ATask) {
  QStringList texts;
  QList<int32_t> seen;
  for (const TWmsTaskExecution& execution : ATask.Executions) {
    // Each picked product is checked once, at its first done execution, so a product that was
    // packed but never picked yields no text.
    if (execution.Kind != wekDone || seen.contains(execution.ProductId)) continue;
    seen << execution.ProductId;
    const Currency picked = WmsExecutedQuantity(ATask.Executions, wekDone, 0, execution.ProductId);
    const Currency packed = WmsExecutedQuantity(ATask.Executions, wekPacked, 0, execution.ProductId);
    if (picked != packed)
      texts << Format(Text("%s %s: zebrano %s, spakowano %s"), execution.ProductCode, execution.ProductName,
                      WmsQuantityText(picked), WmsQuantityText(packed));
  }
  return texts;
}
