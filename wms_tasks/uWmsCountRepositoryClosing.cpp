// Closing a count sheet in TWmsCountRepository: the stocktaking with its PW and RW, batches of the PW, the
// ledger corrections tied to the documents, the lines as booked, the blocks released and the header
// closed, all in one transaction. The transaction begins with the document lock and the touch of the
// open sheet, so a second closing waits and then finds the sheet closed, and no count lands between the
// plan and the booking.
#include "wms_tasks/uWmsCountRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProduct.h"
#include "stock/uProductRepository.h"
#include "stock/uStockInventoryRepository.h"

#include <QHash>

#include <algorithm>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// One batch and expiry pair gathered from the gains of a product. SameBatch compares the pairs so
// that each one is kept once.
struct TBatchPair {
  QString Batch;
  QDate Expiry;
};

} // namespace

// Walks every journalled operation of the sheet and keeps the earliest and latest valid time. With
// no journalled scan both stay invalid, and CountSheetTimes receives them that way.
void TWmsCountRepository::ScanTimes(int32_t ASheetId, QDateTime& AFirst, QDateTime& ALast) const {
  AFirst = QDateTime();
  ALast = QDateTime();
  auto query = NewQuery(QStringLiteral("SELECT data FROM wms_spis_operacja WHERE id_wms_spis = :id_wms_spis AND data "
                                       "IS NOT NULL"));
  query->SetParam(QStringLiteral("id_wms_spis"), ASheetId);
  for (query->Open(); !query->Eof(); query->Next()) {
    const QDateTime time = query->FieldDateTime(0);
    if (!time.isValid()) continue;
    if (!AFirst.isValid() || time < AFirst) AFirst = time;
    if (!ALast.isValid() || time > ALast) ALast = time;
  }
}

// Collects product ids in first-seen order, without duplicates and without ids of 0 or below.
// Lines on locations not marked counted are skipped, so their products enter only through a
// correction or a book item.
QList<int32_t> TWmsCountRepository::InventoryProductIds(const TWmsCountSheet& ASheet, const TWmsCountPlan& APlan) {
  QList<int32_t> ids;
  const auto add = [&ids](int32_t AId) {
    if (AId > 0 && !ids.contains(AId)) ids.append(AId);
  };
  for (const TWmsCountLine& line : ASheet.Lines) {
    const int location = IndexOfCountLocation(ASheet.Locations, line.LocationId);
    if (location >= 0 && ASheet.Locations[location].Counted) add(line.ProductId);
  }
  for (const TWmsCountCorrection& correction : APlan.Corrections) add(correction.ProductId);
  for (const TWmsCountBookItem& item : APlan.Book) add(item.ProductId);
  return ids;
}

TWmsCountResult TWmsCountRepository::CloseSheet(int32_t ASheetId, TWmsCountMode AMode, bool ABookExcess,
                                                const QString& AUser) {
  TWmsCountResult result;
  InTransaction([&] {
    // The document lock first (the lock order of task finishing), then the open sheet's row.
    FWms->LockDocuments();
    TouchOpenSheet(ASheetId);
    const TWmsCountSheet sheet = RequireSheet(ASheetId);
    if (!FWms->IsEnabled(sheet.CompanyId, sheet.WarehouseId))
      throw EWmsError(Text("WMS nie jest włączony w magazynie spisu - włącz go w ustawieniach WMS."));
    // Closing is refused before any write when no location is marked counted.
    if (CountedLocationCount(sheet.Locations) == 0)
      throw EWmsError(Format(Text("Spis %s nie ma spisanych lokalizacji - oznacz lokalizacje policzone w całości "
                                  "(„Lokalizacja spisana”) i zamknij spis ponownie."),
                             CountSheetNumber(sheet)));
    const TWmsCountPlan plan = PlanOfSheet(sheet, AMode, ABookExcess);
    result = TWmsCountResult();
    result.Plan = plan;
    const QDateTime now = CurrentTime();
    QDateTime firstScan;
    QDateTime lastScan;
    ScanTimes(sheet.Id, firstScan, lastScan);
    const TWmsCountTimes times = CountSheetTimes(sheet, firstScan, lastScan, now);

    // A. The stocktaking.
    QList<int32_t> productIds;
    // In book mode every product of the counted locations, corrections and book items enters the
    // stocktaking. In the other modes only products with a nonzero book difference enter, so a
    // sheet without such differences creates no stocktaking.
    if (AMode == wcmBook) {
      productIds = InventoryProductIds(sheet, plan);
    } else {
      for (const TWmsCountBookItem& item : plan.Book)
        if (!item.BookDifference.IsZero() && !productIds.contains(item.ProductId)) productIds.append(item.ProductId);
    }
    int32_t inventoryId = 0;
    int32_t receiptId = 0;
    int32_t issueId = 0;
    TStockLines receiptLines;
    QHash<int32_t, Currency> receiptLeft;
    QHash<int32_t, Currency> issueLeft;
    if (!productIds.isEmpty()) {
      TStockInventoryRepository inventories(&FWms->Products());
      TStockInventory inventory;
      inventory.InitNew(sheet.CompanyId, sheet.Date);
      inventory.WarehouseId = sheet.WarehouseId;
      inventory.CountStart = times.Start;
      inventory.CountEnd = times.End;
      inventory.Description =
          Format(Text("Spis lokalizacji WMS %s (%s)"), CountSheetNumber(sheet), sheet.Scope).left(500);
      inventories.CreateInventoryOf(inventory, productIds, AUser);
      TStockInventoryLines kept;
      // The counted quantity is the book stock plus the product's book difference: stock 10 with
      // difference -3 counts 7. A negative result with no difference drops the line with a
      // warning. With a difference it is clamped to zero, so stock 2 with difference -5 issues
      // only 2.
      for (TStockInventoryLine line : inventory.Lines) {
        const int item = IndexOfBookItem(plan.Book, line.ProductId);
        const Currency difference = item < 0 ? Currency() : plan.Book[item].BookDifference;
        Currency counted = line.Stock + difference;
        if (counted.Sign() < 0) {
          if (difference.IsZero()) {
            result.Plan.Warnings.append(Format(Text("%s: stan księgowy na dzień spisu ujemny (%s) - towar bez różnicy "
                                                    "pominięty w inwentaryzacji."),
                                               line.Code, WmsQuantityText(line.Stock)));
            continue;
          }
          result.Plan.Warnings.append(Format(Text("%s: stan księgowy na dzień spisu (%s) mniejszy niż niedobór - RW do "
                                                  "zera."),
                                             plan.Book[item].ProductCode, WmsQuantityText(line.Stock)));
          counted = Currency();
        }
        line.Counted = counted;
        line.IsCounted = true;
        kept.append(line);
      }
      // When every line was dropped, the new stocktaking is deleted again. inventoryId, receiptId
      // and issueId then stay 0, and no ledger move below is tied to a document.
      if (!kept.isEmpty()) {
        inventory.Lines = kept;
        inventories.SaveInventory(inventory, AUser);
        const TStockCountResult booked = inventories.CloseInventory(inventory.Id, AUser);
        inventoryId = inventory.Id;
        result.InventoryNumber = inventory.Number();
        result.ReceiptNumber = booked.ReceiptNumber;
        result.IssueNumber = booked.IssueNumber;
        // Only the first receipt and the first issue of the stocktaking are kept; their ids are
        // what the ledger moves are tied to.
        for (const TStockDocument& document :
             FWms->Products().GetSourceDocuments(sheet.CompanyId, ssInventory, inventoryId)) {
          if (document.Kind == sdkReceipt && receiptId == 0) {
            receiptId = document.Id;
            receiptLines = document.Lines;
          } else if (document.Kind == sdkIssue && issueId == 0) {
            issueId = document.Id;
          }
        }
        // Per product, these totals hold how much of the documents' quantity is still free to tie
        // to ledger moves. Counted 7 against stock 10 leaves 3 on the issue.
        for (const TStockInventoryLine& line : kept) {
          if (line.Counted > line.Stock)
            receiptLeft[line.ProductId] = receiptLeft.value(line.ProductId) + (line.Counted - line.Stock);
          else if (line.Counted < line.Stock)
            issueLeft[line.ProductId] = issueLeft.value(line.ProductId) + (line.Stock - line.Counted);
        }
      } else {
        inventories.DeleteInventory(inventory.Id);
      }
    }

    // B. Batches of the receipt's lines from the gains of the product.
    for (const TStockLine& receiptLine : receiptLines) {
      QList<TBatchPair> pairs;
      for (const TWmsCountCorrection& correction : plan.Corrections) {
        // Only gains of the receipt line's product feed its batch, and each distinct batch and
        // expiry pair is kept once.
        if (correction.ProductId != receiptLine.ProductId || CorrectionDifference(correction).Sign() <= 0) continue;
        const bool known = std::any_of(pairs.cbegin(), pairs.cend(), [&](const TBatchPair& APair) {
          return SameBatch(APair.Batch, APair.Expiry, correction.Batch, correction.Expiry);
        });
        if (!known) pairs.append({correction.Batch, correction.Expiry});
      }
      TProduct product;
      if (!FWms->Products().FindProduct(receiptLine.ProductId, product) || !product.TrackBatches) continue;
      // One pair carrying a batch or an expiry is written onto the receipt line. Several pairs
      // leave the line without a batch and add a warning. A single empty pair, no pair, or a
      // product without batch tracking writes nothing.
      if (pairs.size() == 1 && (!pairs.first().Batch.isEmpty() || pairs.first().Expiry.isValid())) {
        FWms->Products().SetLineBatch(receiptLine.Id, pairs.first().Batch, pairs.first().Expiry, 0, AUser);
      } else if (pairs.size() > 1) {
        result.Plan.Warnings.append(Format(Text("%s: nadwyżka kilku partii - PW bez partii (uzupełnij partię w "
                                                "dokumencie)."),
                                           ProductCaption(product)));
      }
    }

    // C. Ledger corrections, the documented amount first.
    TWmsMoves moves;
    const QString note = QStringLiteral("Spis ") + CountSheetNumber(sheet);
    for (const TWmsCountCorrection& correction : plan.Corrections) {
      const Currency difference = CorrectionDifference(correction);
      const Currency quantity = difference.Abs();
      const bool gain = difference.Sign() > 0;
      // A loss is always a count loss. A gain is a put-away in placement mode and a count gain
      // otherwise.
      const TWmsMoveKind kind = !gain ? wmkCountLoss : (AMode == wcmPlacement ? wmkPutAway : wmkCountGain);
      const int32_t documentId = gain ? receiptId : issueId;
      QHash<int32_t, Currency>& left = gain ? receiptLeft : issueLeft;
      Currency tied;
      // The part tied to the document is at most what is still free for the product. For example,
      // a gain of 5 with 3 left ties 3 to the receipt and books 2 as a move without a document.
      if (documentId != 0 && left.contains(correction.ProductId)) {
        Currency& remaining = left[correction.ProductId];
        tied = std::min(quantity, remaining);
        remaining = remaining - tied;
      }
      const auto addMove = [&](Currency AQuantity, int32_t ADocumentId) {
        // Parts of zero are skipped, so a correction tied in full, or not tied at all, makes a
        // single move.
        if (AQuantity.Sign() <= 0) return;
        TWmsMove move;
        move.CompanyId = sheet.CompanyId;
        move.WarehouseId = sheet.WarehouseId;
        move.Kind = kind;
        move.ProductId = correction.ProductId;
        move.Batch = correction.Batch;
        move.Expiry = correction.Expiry;
        move.Quantity = AQuantity;
        move.DocumentId = ADocumentId;
        move.Note = note;
        // A gain enters the correction's location and a loss leaves it; the other side of the move
        // stays 0.
        move.FromLocationId = gain ? 0 : correction.LocationId;
        move.ToLocationId = gain ? correction.LocationId : 0;
        moves.append(move);
      };
      addMove(tied, documentId);
      addMove(quantity - tied, 0);
    }
    if (!moves.isEmpty()) FWms->AddCorrectionMoves(moves, AUser);
    result.MoveCount = static_cast<int>(moves.size());

    // D. The lines record what was booked.
    QList<int32_t> written;
    // Each correction writes the ledger quantity and the counted quantity onto its existing line,
    // or inserts a counted line when it has none.
    for (const TWmsCountCorrection& correction : plan.Corrections) {
      const int index =
          FindCountLine(sheet.Lines, correction.LocationId, correction.ProductId, correction.Batch, correction.Expiry);
      if (index >= 0) {
        UpdateCountLine(sheet.Lines[index].Id, correction.WmsQuantity, correction.Counted, true);
        written.append(sheet.Lines[index].Id);
      } else {
        InsertCountLine(sheet, correction.LocationId, correction.ProductId, correction.Batch, correction.Expiry,
                        correction.WmsQuantity, correction.Counted, true);
      }
    }
    // The remaining uncounted lines of counted locations become counted as zero, so the closed
    // sheet shows them as missing. Lines of locations not marked counted keep their state.
    for (const TWmsCountLine& line : sheet.Lines) {
      if (line.IsCounted || written.contains(line.Id)) continue;
      const int location = IndexOfCountLocation(sheet.Locations, line.LocationId);
      if (location < 0 || !sheet.Locations[location].Counted) continue;
      UpdateCountLine(line.Id, line.WmsQuantity, Currency(), true);
    }

    // E. and F.
    UnblockSheetLocations(sheet, AUser);
    // Closes the header with the mode, the excess flag and the stocktaking id (0 when none was
    // kept), and increments wersja.
    auto close = NewQuery(QStringLiteral(
        "UPDATE wms_spis SET zamkniety = 1, tryb = :tryb, pw_nadwyzki = :pw_nadwyzki, id_inwentaryzacja = "
        ":id_inwentaryzacja, zmienil = :zmienil, data_modyfikacji = :data_modyfikacji, wersja = wersja + 1 WHERE id = "
        ":id"));
    close->SetParam(QStringLiteral("tryb"), CountModeCode(AMode));
    close->SetParam(QStringLiteral("pw_nadwyzki"), plan.BookExcess ? 1 : 0);
    close->SetIntegerParam(QStringLiteral("id_inwentaryzacja"), inventoryId);
    close->SetTextParam(QStringLiteral("zmienil"), AUser);
    close->SetDateTimeParam(QStringLiteral("data_modyfikacji"), now);
    close->SetParam(QStringLiteral("id"), sheet.Id);
    close->ExecSQL();
  });
  return result;
}
