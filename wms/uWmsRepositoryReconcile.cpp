// Book stock against the ledger in TWmsRepository: the reconciliation per product and batch and the
// documents' quantities that moves do not cover yet.
#include "wms/uWmsRepository.h"

#include "platform/uDbConnection.h"
#include "stock/uStockDocument.h"

#include <QHash>

#include <utility>

namespace {

// The items of one product in the order added, so that a match is the first item IndexOfReconcileItem
// would find.
class TReconcileList {
public:
  // Items come back in the order they were first matched. GetReconciliation filters them in this
  // order.
  const TWmsReconcileItems& Items() const { return FItems; }

  // The matching item, or a new one from AItem.
  TWmsReconcileItem& Match(const TWmsReconcileItem& AItem) {
    // Maps a product id to the positions of that product's items in FItems. operator[] creates an
    // empty list for a product not seen before.
    QList<qsizetype>& rows = FByProduct[AItem.ProductId];
    for (const qsizetype row : rows) {
      const TWmsReconcileItem& item = FItems[row];
      // An item without batch tracking absorbs every row of its product. So ledger rows of a
      // product booked without batches all add up in that one item. A batch-tracked item matches
      // only the same batch and expiry.
      if (!item.TrackBatches || SameBatch(item.Batch, item.Expiry, AItem.Batch, AItem.Expiry)) return FItems[row];
    }
    // The current size is the position the appended item will take.
    rows.append(FItems.size());
    FItems.append(AItem);
    // The new item starts with zero quantities; each caller adds its own amount through the
    // returned reference.
    FItems.last().BookQuantity = Currency();
    FItems.last().LocatedQuantity = Currency();
    return FItems.last();
  }

private:
  // A reference returned by Match stays valid only until the next append, since QList may
  // reallocate. Each caller therefore adds its amount at once.
  TWmsReconcileItems FItems;
  QHash<int32_t, QList<qsizetype>> FByProduct;
};

// Reads the product columns that all three reconciliation queries share (id, code, name and unit
// at 0 to 3) and stamps the warehouse.
TWmsReconcileItem ReconcileProduct(const TDbQuery& AQuery, int32_t AWarehouseId) {
  TWmsReconcileItem item;
  item.WarehouseId = AWarehouseId;
  item.ProductId = static_cast<int32_t>(AQuery.FieldInteger(0));
  item.ProductCode = AQuery.FieldText(1);
  item.ProductName = AQuery.FieldText(2);
  item.UnitName = AQuery.FieldText(3);
  return item;
}

// Number and caption of documents by id, each built once from its stored kind, year, sequence and
// source; the date read from the row (columns from AFirst on: kind, year, sequence, date, source).
class TGapDocuments {
public:
  // The number and caption are built once per document id and then reused. The date is read from
  // every row.
  void Read(int32_t ADocumentId, const TDbQuery& AQuery, int AFirst, TWmsDocumentGap& AGap) {
    auto found = FTexts.constFind(ADocumentId);
    if (found == FTexts.cend()) {
      TStockDocument document;
      // Only the fields that the number and title use are set; the date column (AFirst + 3) is
      // read per gap below.
      document.Kind = StockDocumentKindOf(static_cast<int>(AQuery.FieldInteger(AFirst)));
      document.Year = static_cast<int32_t>(AQuery.FieldInteger(AFirst + 1));
      document.Sequence = static_cast<int32_t>(AQuery.FieldInteger(AFirst + 2));
      document.Source = StockSourceOf(static_cast<int>(AQuery.FieldInteger(AFirst + 4)));
      found = FTexts.insert(ADocumentId, {StockDocumentNumber(document), StockDocumentTitle(document)});
    }
    AGap.DocumentNumber = found->first;
    AGap.DocumentKind = found->second;
    AGap.DocumentDate = AQuery.FieldDateTime(AFirst + 3);
  }

private:
  QHash<int32_t, std::pair<QString, QString>> FTexts;
};

// Reads the product id, code, name and unit from the four columns starting at AFirst.
void ReadGapProduct(const TDbQuery& AQuery, int AFirst, TWmsDocumentGap& AGap) {
  AGap.ProductId = static_cast<int32_t>(AQuery.FieldInteger(AFirst));
  AGap.ProductCode = AQuery.FieldText(AFirst + 1);
  AGap.ProductName = AQuery.FieldText(AFirst + 2);
  AGap.UnitName = AQuery.FieldText(AFirst + 3);
}

} // namespace

// Merges three sums into one list: the book quantity of unbatched goods from document lines, the
// book quantity of batched goods from the remaining batch layers, and the located quantity from
// the ledger. Rows from all three meet in TReconcileList, so one product and batch become one
// item.
TWmsReconcileItems TWmsRepository::GetReconciliation(int32_t ACompanyId, int32_t AWarehouseId,
                                                     bool AOnlyDifferences) const {
  TReconcileList list;
  // Book of goods without batches: their document lines.
  auto books = NewQuery(
      QStringLiteral("SELECT t.id, t.kod, t.nazwa, t.jednostka, COALESCE(SUM(p.ilosc), 0) + 0.0 FROM magazyn_pozycja p "
                     "JOIN towar t ON t.id = p.id_towar WHERE t.id_firma = :id_firma AND t.rodzaj = 1 AND t.partie = 0 "
                     "AND COALESCE(p.id_magazyn, 0) = :id_magazyn GROUP BY t.id, t.kod, t.nazwa, t.jednostka"));
  books->SetParam(QStringLiteral("id_firma"), ACompanyId);
  books->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  for (books->Open(); !books->Eof(); books->Next()) {
    TWmsReconcileItem item = ReconcileProduct(*books, AWarehouseId);
    list.Match(item).BookQuantity += books->FieldCurrency(4);
  }
  // Book per batch: the remaining FIFO layers.
  auto batches = NewQuery(QStringLiteral(
      "SELECT t.id, t.kod, t.nazwa, t.jednostka, b.partia, b.data_waznosci, COALESCE(SUM(b.ilosc), 0) + 0.0 "
      "FROM magazyn_partia b JOIN towar t ON t.id = b.id_towar WHERE b.id_magazyn = :id_magazyn "
      "AND t.id_firma = :id_firma AND t.rodzaj = 1 AND t.partie = 1 "
      "GROUP BY t.id, t.kod, t.nazwa, t.jednostka, b.partia, b.data_waznosci"));
  batches->SetParam(QStringLiteral("id_firma"), ACompanyId);
  batches->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  for (batches->Open(); !batches->Eof(); batches->Next()) {
    TWmsReconcileItem item = ReconcileProduct(*batches, AWarehouseId);
    // TrackBatches must be set before Match, or the batch would be ignored and all of the
    // product's layers would fold into one item.
    item.TrackBatches = true;
    // Batch and expiry from layers and from the ledger go through the same normalization before
    // SameBatch compares them.
    item.Batch = NormalizeBatch(batches->FieldText(4));
    item.Expiry = NormalizeExpiry(batches->FieldDate(5));
    list.Match(item).BookQuantity += batches->FieldCurrency(6);
  }
  // Located: the ledger.
  auto located = NewQuery(QStringLiteral(
      "SELECT t.id, t.kod, t.nazwa, t.jednostka, t.partie, r.partia, r.data_waznosci, "
      "COALESCE(SUM(CASE WHEN r.id_wms_lokalizacja_do IS NOT NULL THEN r.ilosc ELSE 0 END), 0) - "
      "COALESCE(SUM(CASE WHEN r.id_wms_lokalizacja_z IS NOT NULL THEN r.ilosc ELSE 0 END), 0) + 0.0 "
      "FROM wms_ruch r JOIN towar t ON t.id = r.id_towar WHERE r.id_firma = :id_firma AND r.id_magazyn = :id_magazyn "
      "GROUP BY t.id, t.kod, t.nazwa, t.jednostka, t.partie, r.partia, r.data_waznosci"));
  located->SetParam(QStringLiteral("id_firma"), ACompanyId);
  located->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  for (located->Open(); !located->Eof(); located->Next()) {
    TWmsReconcileItem item = ReconcileProduct(*located, AWarehouseId);
    // For a product without batches the batch columns are ignored, so all its ledger rows add into
    // the one unbatched item.
    item.TrackBatches = located->FieldInteger(4) != 0;
    if (item.TrackBatches) {
      item.Batch = NormalizeBatch(located->FieldText(5));
      item.Expiry = NormalizeExpiry(located->FieldDate(6));
    }
    list.Match(item).LocatedQuantity += located->FieldCurrency(7);
  }
  TWmsReconcileItems result;
  for (const TWmsReconcileItem& item : list.Items()) {
    // Items with zero on both sides, such as emptied batches, are dropped.
    if (item.BookQuantity.IsZero() && item.LocatedQuantity.IsZero()) continue;
    // The difference is rounded to the currency's decimals before the zero test, so a residue
    // below the last decimal does not count as a difference.
    if (AOnlyDifferences && ReconcileDifference(item).Round(Currency::Decimals, rndHalfAwayFromZero).IsZero()) continue;
    result.append(item);
  }
  return result;
}

// For each document and product, compares the quantity on the document's lines with the part
// covered by ledger moves that reference the document. It returns the pairs whose uncovered rest
// does not round to zero.
TWmsDocumentGaps TWmsRepository::GetDocumentGaps(int32_t ACompanyId, int32_t AWarehouseId) const {
  TWmsDocumentGaps gaps;
  // The first gap of each document and product.
  QHash<QPair<int32_t, int32_t>, qsizetype> index;
  TGapDocuments documents;
  // Document lines are listed only while WMS is enabled for the warehouse, and only for documents
  // whose id is above the boundary stamped when WMS was first enabled.
  const TWmsSettings settings = GetSettings(ACompanyId, AWarehouseId);
  if (settings.Enabled) {
    auto lines = NewQuery(QStringLiteral(
        "SELECT d.id, d.rodzaj, d.rok, d.numer_kolejny, d.data, d.zrodlo, t.id, t.kod, t.nazwa, t.jednostka, "
        "COALESCE(SUM(p.ilosc), 0) + 0.0 FROM magazyn_dokument d JOIN magazyn_pozycja p ON p.id_magazyn_dokument = "
        "d.id "
        "JOIN towar t ON t.id = p.id_towar WHERE d.id_firma = :id_firma AND d.id > :granica "
        "AND COALESCE(p.id_magazyn, 0) = :id_magazyn AND t.rodzaj = 1 "
        "GROUP BY d.id, d.rodzaj, d.rok, d.numer_kolejny, d.data, d.zrodlo, t.id, t.kod, t.nazwa, t.jednostka"));
    lines->SetParam(QStringLiteral("id_firma"), ACompanyId);
    lines->SetParam(QStringLiteral("granica"), settings.DocumentBoundary);
    lines->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
    for (lines->Open(); !lines->Eof(); lines->Next()) {
      TWmsDocumentGap gap;
      gap.DocumentId = static_cast<int32_t>(lines->FieldInteger(0));
      // Columns 1 to 5 hold the kind, year, sequence, date and source; product columns start at 6,
      // and the summed quantity is at 10.
      documents.Read(gap.DocumentId, *lines, 1, gap);
      gap.WarehouseId = AWarehouseId;
      ReadGapProduct(*lines, 6, gap);
      gap.DocumentQuantity = lines->FieldCurrency(10);
      // Maps the (document, product) pair to its gap's position, so the moves below can add to it.
      index.insert(qMakePair(gap.DocumentId, gap.ProductId), gaps.size());
      gaps.append(std::move(gap));
    }
  }
  // Covered quantity is the sum of moves with no source location minus the sum of moves with no
  // target location. A move between two locations counts 0. Column 5 (d.id) is null when the
  // referenced document row no longer exists, and column 11 is the covered sum.
  auto moves = NewQuery(QStringLiteral(
      "SELECT r.id_magazyn_dokument, t.id, t.kod, t.nazwa, t.jednostka, d.id, d.rodzaj, d.rok, d.numer_kolejny, "
      "d.data, d.zrodlo, COALESCE(SUM(CASE WHEN r.id_wms_lokalizacja_z IS NULL THEN r.ilosc ELSE 0 END), 0) - "
      "COALESCE(SUM(CASE WHEN r.id_wms_lokalizacja_do IS NULL THEN r.ilosc ELSE 0 END), 0) + 0.0 "
      "FROM wms_ruch r JOIN towar t ON t.id = r.id_towar LEFT JOIN magazyn_dokument d ON d.id = r.id_magazyn_dokument "
      "WHERE r.id_firma = :id_firma AND r.id_magazyn = :id_magazyn AND r.id_magazyn_dokument IS NOT NULL "
      "GROUP BY r.id_magazyn_dokument, t.id, t.kod, t.nazwa, t.jednostka, d.id, d.rodzaj, d.rok, d.numer_kolejny, "
      "d.data, d.zrodlo"));
  moves->SetParam(QStringLiteral("id_firma"), ACompanyId);
  moves->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  for (moves->Open(); !moves->Eof(); moves->Next()) {
    const int32_t documentId = static_cast<int32_t>(moves->FieldInteger(0));
    const int32_t productId = static_cast<int32_t>(moves->FieldInteger(1));
    const Currency covered = moves->FieldCurrency(11);
    const auto found = index.constFind(qMakePair(documentId, productId));
    if (found != index.cend()) {
      // A pair that is already listed only gains coverage.
      gaps[*found].CoveredQuantity += covered;
      continue;
    }
    TWmsDocumentGap gap;
    gap.DocumentId = documentId;
    gap.CoveredQuantity = covered;
    gap.WarehouseId = AWarehouseId;
    ReadGapProduct(*moves, 1, gap);
    // With no document row there are no lines to measure against, so DocumentQuantity stays at its
    // default.
    if (moves->FieldIsNull(5)) {
      gap.DocumentNumber = QString::fromUtf8("(usunięty dokument)");
    } else {
      documents.Read(documentId, *moves, 6, gap);
      // A document the list above leaves out is measured against its own lines.
      Currency documentQuantity, ignored;
      DocumentCoverage(documentId, AWarehouseId, productId, documentQuantity, ignored);
      gap.DocumentQuantity = documentQuantity;
    }
    index.insert(qMakePair(documentId, productId), gaps.size());
    gaps.append(std::move(gap));
  }
  // Drops pairs whose uncovered rest rounds to zero at the currency's decimals.
  gaps.removeIf([](const TWmsDocumentGap& AGap) {
    return DocumentGapUncovered(AGap).Round(Currency::Decimals, rndHalfAwayFromZero).IsZero();
  });
  return gaps;
}
