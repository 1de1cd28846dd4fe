// The plan of a count sheet in TWmsCountRepository: corrections of the counted locations against the
// ledger now, and the part of each product's difference that is booked by mode. Reads only.
#include "wms_tasks/uWmsCountRepository.h"

#include "common/uFormat.h"

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

} // namespace

// Loads the sheet with its locations and lines through RequireSheet, which throws if the sheet no
// longer exists, and builds the plan from that snapshot plus the ledger as it is now.
TWmsCountPlan TWmsCountRepository::Plan(int32_t ASheetId, TWmsCountMode AMode, bool ABookExcess) const {
  return PlanOfSheet(RequireSheet(ASheetId), AMode, ABookExcess);
}

TWmsCountPlan TWmsCountRepository::PlanOfSheet(const TWmsCountSheet& ASheet, TWmsCountMode AMode,
                                               bool ABookExcess) const {
  TWmsCountPlan plan;
  plan.Mode = AMode;
  // Booking the excess applies only in placement mode, so in book mode the plan stores BookExcess
  // false even when it was requested.
  plan.BookExcess = ABookExcess && AMode == wcmPlacement;
  // With no counted location the plan has only this warning: no corrections and no book items.
  if (CountedLocationCount(ASheet.Locations) == 0) {
    plan.Warnings.append(Text("Żadna lokalizacja nie jest oznaczona jako spisana - różnice liczy się tylko w "
                              "spisanych lokalizacjach."));
    return plan;
  }

  // Corrections per counted location, in sheet order.
  for (const TWmsCountLocation& location : ASheet.Locations) {
    // Locations not marked counted add nothing, so their ledger stock is left as it is.
    if (!location.Counted) continue;
    TWmsCountCorrections candidates;
    // Candidates start from the current located stock of this location (product filter 0), with
    // batch and expiry normalized so they can be matched against count lines.
    for (const TWmsStockItem& item : FWms->GetStock(ASheet.CompanyId, ASheet.WarehouseId, location.LocationId, 0)) {
      TWmsCountCorrection candidate;
      candidate.LocationId = location.LocationId;
      candidate.LocationCode = location.LocationCode;
      candidate.ProductId = item.ProductId;
      candidate.ProductCode = item.ProductCode;
      candidate.ProductName = item.ProductName;
      candidate.UnitName = item.UnitName;
      candidate.Batch = NormalizeBatch(item.Batch);
      candidate.Expiry = NormalizeExpiry(item.Expiry);
      candidate.WmsQuantity = item.Quantity;
      candidates.append(candidate);
    }
    // Each count line joins the candidate with the same product and SameBatch. An unmatched line
    // adds a candidate with no ledger quantity. Lines of the same product and batch add up, e.g.
    // counted 3 and 2 give Counted 5.
    for (const TWmsCountLine& line : CountLinesOfLocation(ASheet.Lines, location.LocationId)) {
      int index = -1;
      for (int i = 0; i < candidates.size(); ++i)
        if (candidates[i].ProductId == line.ProductId &&
            SameBatch(candidates[i].Batch, candidates[i].Expiry, line.Batch, line.Expiry)) {
          index = i;
          break;
        }
      if (index < 0) {
        TWmsCountCorrection candidate;
        candidate.LocationId = location.LocationId;
        candidate.LocationCode = location.LocationCode;
        candidate.ProductId = line.ProductId;
        candidate.ProductCode = line.ProductCode;
        candidate.ProductName = line.ProductName;
        candidate.UnitName = line.UnitName;
        candidate.Batch = NormalizeBatch(line.Batch);
        candidate.Expiry = NormalizeExpiry(line.Expiry);
        candidates.append(candidate);
        index = static_cast<int>(candidates.size()) - 1;
      }
      // A line not yet counted still creates its candidate but adds no quantity to it.
      if (line.IsCounted) candidates[index].Counted = candidates[index].Counted + line.Counted;
    }
    // Only candidates whose rounded difference is non-zero become corrections; ledger 10 counted
    // 10 drops out.
    for (const TWmsCountCorrection& candidate : candidates)
      if (!RoundQuantity(CorrectionDifference(candidate)).IsZero()) plan.Corrections.append(candidate);
  }

  // Book items in the order of the corrections, with the unplaced stock of now.
  for (const TWmsCountCorrection& correction : plan.Corrections) {
    // One book item per product, created at its first correction, so Book follows the order of the
    // corrections.
    int index = IndexOfBookItem(plan.Book, correction.ProductId);
    if (index < 0) {
      TWmsCountBookItem item;
      item.ProductId = correction.ProductId;
      item.ProductCode = correction.ProductCode;
      item.ProductName = correction.ProductName;
      item.UnitName = correction.UnitName;
      // Unplaced stock is the book quantity minus the located quantity of the warehouse, read now
      // rather than from the sheet snapshot.
      item.Unlocated = FWms->BookQuantity(ASheet.WarehouseId, correction.ProductId) -
                       FWms->LocatedQuantity(ASheet.CompanyId, ASheet.WarehouseId, correction.ProductId);
      plan.Book.append(item);
      index = static_cast<int>(plan.Book.size()) - 1;
    }
    // Sums the product's differences over all its corrected locations.
    plan.Book[index].LocatedDifference = plan.Book[index].LocatedDifference + CorrectionDifference(correction);
  }

  for (TWmsCountBookItem& item : plan.Book) {
    const Currency difference = item.LocatedDifference;
    // Excess is the located difference beyond positive unplaced stock; negative unplaced stock
    // counts as zero. Difference 5 with unplaced 3 gives 2; with unplaced -1 it gives 5.
    const Currency excess = difference - (item.Unlocated.Sign() > 0 ? item.Unlocated : Currency());
    // Book mode books the whole difference. Placement mode with BookExcess books only the positive
    // excess of a positive difference (5 against 3 unplaced books 2). Every other case books
    // nothing.
    if (AMode == wcmBook)
      item.BookDifference = difference;
    else if (plan.BookExcess && difference.Sign() > 0)
      item.BookDifference = excess.Sign() > 0 ? excess : Currency();
    else
      item.BookDifference = Currency();
    // Only placement mode with BookExcess off can leave a positive excess unbooked, and that case
    // adds a warning naming the product and the quantity.
    if (AMode == wcmPlacement && item.BookDifference.IsZero() && excess.Sign() > 0)
      plan.Warnings.append(Format(Text("%s %s: spisano o %s %s więcej niż stan nierozlokowany - różnica zostaje do "
                                       "wyjaśnienia (raport uzgodnienia: do zebrania)."),
                                  item.ProductCode, item.ProductName, WmsQuantityText(excess), item.UnitName));
  }
  return plan;
}
