// The location ledger of TWmsRepository: located stock summed from wms_ruch, book stock, the checks of a
// move and its booking, the move history and the document lock.
#include "wms/uWmsRepository.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "platform/uDbConnection.h"
#include "stock/uProduct.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"

#include <QHash>

namespace {

// Decodes a literal as UTF-8, for messages that hold Polish letters.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// A refusal whose text may end in a unit's full stop ("5 szt.") before its own.
[[noreturn]] void Refuse(const QString& AText) { throw EWmsError(SingleFullStops(AText)); }

// A decimal on either dialect, 0 without rows.
const QString Located =
    QStringLiteral("COALESCE(SUM(CASE WHEN id_wms_lokalizacja_do IS NOT NULL THEN ilosc ELSE 0 END), 0) - "
                   "COALESCE(SUM(CASE WHEN id_wms_lokalizacja_z IS NOT NULL THEN ilosc ELSE 0 END), 0) + 0.0");

// Adds up the (batch, expiry, quantity) groups of a query that are the same batch as the one asked for.
Currency SumOfBatch(TDbQuery& AQuery, const QString& ABatch, const QDate& AExpiry) {
  // SameBatch is applied here in C++, not in SQL, so every (batch, expiry) group is read and only
  // the matching ones are added; the result is 0 when none match or there are no rows.
  Currency sum;
  for (AQuery.Open(); !AQuery.Eof(); AQuery.Next())
    if (SameBatch(AQuery.FieldText(0), AQuery.FieldDate(1), ABatch, AExpiry)) sum += AQuery.FieldCurrency(2);
  return sum;
}

// One key per location and product; the rows of GetStock's result that belong to it.
using TStockRowIndex = QHash<QPair<int32_t, int32_t>, QList<qsizetype>>;

// Built once, on first use. ReadMove reads columns 0 to 19 by position and GetMoves reads 20 to
// 23, so a new column must keep these positions.
const QString& MoveSelectSql() {
  static const QString Sql = QStringLiteral(
      "SELECT r.id, r.id_firma, r.id_magazyn, r.data, r.uzytkownik, r.rodzaj, r.id_wms_lokalizacja_z, "
      "r.id_wms_lokalizacja_do, r.id_towar, r.partia, r.data_waznosci, r.ilosc, r.id_wms_zadanie, "
      "r.id_magazyn_dokument, r.uwagi, lz.kod AS kod_z, ld.kod AS kod_do, t.kod AS towar_kod, t.nazwa AS towar_nazwa, "
      "t.jednostka, d.id AS dokument, d.rodzaj AS dokument_rodzaj, d.rok, d.numer_kolejny "
      "FROM wms_ruch r JOIN towar t ON t.id = r.id_towar "
      "LEFT JOIN wms_lokalizacja lz ON lz.id = r.id_wms_lokalizacja_z "
      "LEFT JOIN wms_lokalizacja ld ON ld.id = r.id_wms_lokalizacja_do "
      "LEFT JOIN magazyn_dokument d ON d.id = r.id_magazyn_dokument");
  return Sql;
}

// Fills the stored columns and the joined codes and names; GetMoves sets DocumentNumber from
// columns 20 to 23.
TWmsMove ReadMove(const TDbQuery& AQuery) {
  TWmsMove move;
  move.Id = static_cast<int32_t>(AQuery.FieldInteger(0));
  move.CompanyId = static_cast<int32_t>(AQuery.FieldInteger(1));
  move.WarehouseId = static_cast<int32_t>(AQuery.FieldInteger(2));
  move.Date = AQuery.FieldDateTime(3);
  move.UserName = AQuery.FieldText(4);
  move.Kind = WmsMoveKindFromDb(static_cast<int>(AQuery.FieldInteger(5)));
  move.FromLocationId = static_cast<int32_t>(AQuery.FieldInteger(6));
  move.ToLocationId = static_cast<int32_t>(AQuery.FieldInteger(7));
  move.ProductId = static_cast<int32_t>(AQuery.FieldInteger(8));
  move.Batch = AQuery.FieldText(9);
  move.Expiry = AQuery.FieldDate(10);
  move.Quantity = AQuery.FieldCurrency(11);
  move.TaskId = static_cast<int32_t>(AQuery.FieldInteger(12));
  move.DocumentId = static_cast<int32_t>(AQuery.FieldInteger(13));
  move.Note = AQuery.FieldText(14);
  move.FromCode = AQuery.FieldText(15);
  move.ToCode = AQuery.FieldText(16);
  move.ProductCode = AQuery.FieldText(17);
  move.ProductName = AQuery.FieldText(18);
  move.UnitName = AQuery.FieldText(19);
  return move;
}

} // namespace

// Each move becomes a row for its target with +ilosc and a row for its source with -ilosc; the
// rows are summed per location, product, batch and expiry. Example: 10 into L1, then 4 from L1 to
// L2, gives L1 +10 -4 = 6 and L2 +4. ROUND to four decimals stops sums that cancel from leaving
// tiny residues that s.ilosc <> 0 would keep.
QString TWmsRepository::StockSql(bool AByLocation, bool AByProduct) {
  // Each side of a move is one signed row, restricted where the index of that side can serve it.
  auto side = [&](const QString& ALocationColumn, const QString& ASign) {
    QString sql = QStringLiteral("SELECT %1 AS id_lokalizacja, id_towar, partia, data_waznosci, %2ilosc AS ilosc "
                                 "FROM wms_ruch WHERE id_firma = :id_firma AND id_magazyn = :id_magazyn AND %1 ")
                      .arg(ALocationColumn, ASign);
    // Without a location filter, IS NOT NULL drops the missing side of a move that has only one
    // location.
    sql += AByLocation ? QStringLiteral("= :id_lokalizacja") : QStringLiteral("IS NOT NULL");
    if (AByProduct) sql += QStringLiteral(" AND id_towar = :id_towar");
    return sql;
  };
  return QStringLiteral(
             "SELECT s.id_lokalizacja, l.kod, z.nazwa, l.kolejnosc, s.id_towar, t.kod, t.nazwa, t.jednostka, "
             "s.partia, s.data_waznosci, s.ilosc FROM (SELECT r.id_lokalizacja, r.id_towar, r.partia, "
             "r.data_waznosci, ROUND(SUM(r.ilosc), 4) AS ilosc FROM (") +
         side(QStringLiteral("id_wms_lokalizacja_do"), QString()) + QStringLiteral(" UNION ALL ") +
         side(QStringLiteral("id_wms_lokalizacja_z"), QStringLiteral("-")) +
         QStringLiteral(") r GROUP BY r.id_lokalizacja, r.id_towar, r.partia, r.data_waznosci) s "
                        "JOIN wms_lokalizacja l ON l.id = s.id_lokalizacja "
                        "LEFT JOIN wms_strefa z ON z.id = l.id_wms_strefa JOIN towar t ON t.id = s.id_towar "
                        "WHERE s.ilosc <> 0 ORDER BY l.kolejnosc, l.kod, t.nazwa, s.data_waznosci, s.partia");
}

// The net quantity into minus out of any location of the warehouse. A move between two locations
// adds and subtracts the same amount and leaves the total unchanged. Example: 5 into L1, then 3
// from L1 to L2, gives 8 - 3 = 5.
QString TWmsRepository::LocatedQuantitySql() {
  return QStringLiteral("SELECT ") + Located +
         QStringLiteral(
             " FROM wms_ruch WHERE id_towar = :id_towar AND id_magazyn = :id_magazyn AND id_firma = :id_firma");
}

// Grouped by stored batch and expiry, so the caller decides which groups count.
QString TWmsRepository::LocationQuantitySql() {
  // Both location columns through their own indexes (the product's index would read all its moves).
  return QStringLiteral(
      "SELECT partia, data_waznosci, "
      "COALESCE(SUM(CASE WHEN id_wms_lokalizacja_do = :id_lokalizacja THEN ilosc ELSE 0 END), 0) - "
      "COALESCE(SUM(CASE WHEN id_wms_lokalizacja_z = :id_lokalizacja THEN ilosc ELSE 0 END), 0) + 0.0 "
      "FROM wms_ruch WHERE (id_wms_lokalizacja_z = :id_lokalizacja OR id_wms_lokalizacja_do = :id_lokalizacja) "
      "AND +id_towar = :id_towar GROUP BY partia, data_waznosci");
}

// Moves with no source location count positive and moves with no target count negative; a move
// with both locations falls in neither CASE. Example: a move of 8 into a location and one of 3 out
// of a location on the same document give 8 - 3 = 5. The unary plus keeps SQLite from choosing the
// index of those columns.
QString TWmsRepository::DocumentCoveredSql() {
  return QStringLiteral("SELECT COALESCE(SUM(CASE WHEN id_wms_lokalizacja_z IS NULL THEN ilosc ELSE 0 END), 0) - "
                        "COALESCE(SUM(CASE WHEN id_wms_lokalizacja_do IS NULL THEN ilosc ELSE 0 END), 0) + 0.0 "
                        "FROM wms_ruch WHERE id_magazyn_dokument = :id_dokument AND +id_towar = :id_towar "
                        "AND +id_magazyn = :id_magazyn");
}

// SQL groups by stored spelling. The loop then merges the spellings that SameBatch takes for one
// batch, looking only at rows of the same location and product. The first row met keeps its place
// and descriptive fields; merged rows only add their quantity.
TWmsStockItems TWmsRepository::GetStock(int32_t ACompanyId, int32_t AWarehouseId, int32_t ALocationId,
                                        int32_t AProductId) const {
  const QString sql = StockSql(ALocationId != 0, AProductId != 0);
  auto query = NewQuery(sql);
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  if (ALocationId != 0) query->SetParam(QStringLiteral("id_lokalizacja"), ALocationId);
  if (AProductId != 0) query->SetParam(QStringLiteral("id_towar"), AProductId);
  // Stored spellings of one batch ('L1', 'l1'; expiries of one day) are one row, at the first one's place.
  TWmsStockItems items;
  TStockRowIndex index;
  bool merged = false;
  for (query->Open(); !query->Eof(); query->Next()) {
    TWmsStockItem item;
    item.WarehouseId = AWarehouseId;
    item.LocationId = static_cast<int32_t>(query->FieldInteger(0));
    item.ProductId = static_cast<int32_t>(query->FieldInteger(4));
    item.Batch = query->FieldText(8);
    item.Expiry = NormalizeExpiry(query->FieldDate(9));
    item.Quantity = query->FieldCurrency(10);
    // operator[] creates an empty list for a pair not met yet.
    QList<qsizetype>& rows = index[qMakePair(item.LocationId, item.ProductId)];
    bool found = false;
    for (const qsizetype row : rows) {
      TWmsStockItem& other = items[row];
      // The exact comparison comes first and spares the SameBatch call; equal spellings can still
      // arrive twice once NormalizeExpiry has made two stored expiries the same.
      if ((other.Batch == item.Batch && other.Expiry == item.Expiry) ||
          SameBatch(other.Batch, other.Expiry, item.Batch, item.Expiry)) {
        other.Quantity += item.Quantity;
        // The smallest spelling by QString comparison is kept, so the batch shown does not depend
        // on row order: for 'l1' and 'L1', 'L1' is kept.
        if (item.Batch < other.Batch) other.Batch = item.Batch;
        found = merged = true;
        break;
      }
    }
    if (found) continue;
    item.LocationCode = query->FieldText(1);
    item.ZoneName = query->FieldText(2);
    item.PickOrder = static_cast<int32_t>(query->FieldInteger(3));
    item.ProductCode = query->FieldText(5);
    item.ProductName = query->FieldText(6);
    item.UnitName = query->FieldText(7);
    rows.append(items.size());
    items.append(item);
  }
  // Merging can bring opposite rows to zero (+5 under 'L1', -5 under 'l1'). The SQL filter saw
  // them apart, so the zeros are removed here, and only when a merge took place.
  if (merged) items.removeIf([](const TWmsStockItem& AItem) { return AItem.Quantity.IsZero(); });
  return items;
}

Currency TWmsRepository::LocatedQuantity(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId) const {
  return ScalarCurrency(LocatedQuantitySql(),
                        {{"id_towar", AProductId}, {"id_magazyn", AWarehouseId}, {"id_firma", ACompanyId}});
}

Currency TWmsRepository::BookQuantity(int32_t AWarehouseId, int32_t AProductId) const {
  return FProducts->StockOf(AProductId, 0, AWarehouseId);
}

// With AByBatch false every group counts, which gives the product's whole quantity in the
// location.
Currency TWmsRepository::LocationQuantity(int32_t ALocationId, int32_t AProductId, bool AByBatch, const QString& ABatch,
                                          const QDate& AExpiry) const {
  auto query = NewQuery(LocationQuantitySql());
  query->SetParam(QStringLiteral("id_lokalizacja"), ALocationId);
  query->SetParam(QStringLiteral("id_towar"), AProductId);
  Currency sum;
  for (query->Open(); !query->Eof(); query->Next())
    if (!AByBatch || SameBatch(query->FieldText(0), query->FieldDate(1), ABatch, AExpiry))
      sum += query->FieldCurrency(2);
  return sum;
}

// Counts the products other than AProductId whose net quantity in the location, rounded to four
// decimals, is not zero. Products moved out completely do not count; negative nets do.
int TWmsRepository::OtherProductsInLocation(int32_t ALocationId, int32_t AProductId) const {
  auto query = NewQuery(QStringLiteral(
      "SELECT COUNT(*) FROM (SELECT r.id_towar FROM ("
      "SELECT id_towar, ilosc FROM wms_ruch WHERE id_wms_lokalizacja_do = :id_lokalizacja AND +id_towar <> :id_towar "
      "UNION ALL SELECT id_towar, -ilosc FROM wms_ruch WHERE id_wms_lokalizacja_z = :id_lokalizacja "
      "AND +id_towar <> :id_towar) r GROUP BY r.id_towar HAVING ROUND(SUM(r.ilosc), 4) <> 0) p"));
  query->SetParam(QStringLiteral("id_lokalizacja"), ALocationId);
  query->SetParam(QStringLiteral("id_towar"), AProductId);
  query->Open();
  // COUNT(*) always yields one row, so the first field is read without an Eof check.
  return static_cast<int>(query->FieldInteger(0));
}

// The batch's book quantity comes from the FIFO layers, grouped by stored spelling and matched by
// SameBatch in SumOfBatch.
Currency TWmsRepository::BatchBookQuantity(int32_t AProductId, int32_t AWarehouseId, const QString& ABatch,
                                           const QDate& AExpiry) const {
  auto query =
      NewQuery(QStringLiteral("SELECT partia, data_waznosci, COALESCE(SUM(ilosc), 0) + 0.0 FROM magazyn_partia "
                              "WHERE id_towar = :id_towar AND id_magazyn = :id_magazyn "
                              "GROUP BY partia, data_waznosci"));
  query->SetParam(QStringLiteral("id_towar"), AProductId);
  query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  return SumOfBatch(*query, ABatch, AExpiry);
}

// Uses the same Located expression per stored batch, so a move between two locations of one batch
// nets to 0.
Currency TWmsRepository::BatchLocatedQuantity(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId,
                                              const QString& ABatch, const QDate& AExpiry) const {
  auto query = NewQuery(QStringLiteral("SELECT partia, data_waznosci, ") + Located +
                        QStringLiteral(" FROM wms_ruch WHERE id_towar = :id_towar AND id_magazyn = :id_magazyn "
                                       "AND id_firma = :id_firma GROUP BY partia, data_waznosci"));
  query->SetParam(QStringLiteral("id_towar"), AProductId);
  query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  return SumOfBatch(*query, ABatch, AExpiry);
}

// Document lines compare COALESCE(id_magazyn, 0), so a line without a warehouse counts for
// warehouse 0.
void TWmsRepository::DocumentCoverage(int32_t ADocumentId, int32_t AWarehouseId, int32_t AProductId,
                                      Currency& ADocumentQuantity, Currency& ACoveredQuantity) const {
  ADocumentQuantity = ScalarCurrency(
      QStringLiteral("SELECT COALESCE(SUM(ilosc), 0) + 0.0 FROM magazyn_pozycja WHERE id_magazyn_dokument = "
                     ":id_dokument AND id_towar = :id_towar AND COALESCE(id_magazyn, 0) = :id_magazyn"),
      {{"id_dokument", ADocumentId}, {"id_towar", AProductId}, {"id_magazyn", AWarehouseId}});
  ACoveredQuantity = ScalarCurrency(
      DocumentCoveredSql(), {{"id_dokument", ADocumentId}, {"id_towar", AProductId}, {"id_magazyn", AWarehouseId}});
}

// An unknown id and a location of another firm or warehouse get the same refusal, so a move cannot
// point into another warehouse's locations.
TWmsLocation TWmsRepository::RequireLocationInWarehouse(int32_t ALocationId, int32_t ACompanyId,
                                                        int32_t AWarehouseId) const {
  TWmsLocation location;
  if (!FindLocation(ALocationId, location) || location.CompanyId != ACompanyId || location.WarehouseId != AWarehouseId)
    throw EWmsError(Text("Nie znaleziono lokalizacji w tym magazynie - mogła zostać usunięta."));
  return location;
}

// Checks in order: the move's own fields, WMS switched on for the warehouse, the product of the
// firm, and that it is goods. Batch and expiry are then normalised for batch-tracked products and
// cleared for the others, so the later quantity checks and the stored row use one spelling.
TProduct TWmsRepository::CheckMoveProduct(TWmsMove& AMove) const {
  const QString invalid = ValidateWmsMove(AMove);
  if (!invalid.isEmpty()) throw EWmsError(invalid);
  if (!IsEnabled(AMove.CompanyId, AMove.WarehouseId))
    throw EWmsError(Text("WMS nie jest włączony w tym magazynie - włącz go w ustawieniach WMS."));
  TProduct product;
  if (!FProducts->FindProduct(AMove.ProductId, product) || product.CompanyId != AMove.CompanyId)
    throw EWmsError(Text("Nie znaleziono towaru - mógł zostać usunięty."));
  if (product.Kind != pkGoods)
    Refuse(Format(Text("%s nie jest towarem - w lokalizacjach są tylko towary."), ProductCaption(product)));
  if (product.TrackBatches) {
    AMove.Batch = NormalizeBatch(AMove.Batch);
    AMove.Expiry = NormalizeExpiry(AMove.Expiry);
  } else {
    AMove.Batch.clear();
    AMove.Expiry = QDate();
  }
  return product;
}

// Stops at the first failing rule and changes AMove only in batch and expiry. The source must hold
// enough of the product, and of the batch when batches are tracked. The target must be active, not
// blocked and, for a single-product place, free of other products. A move that changes the located
// total must fit the book stock, and a move tied to a document must fit what the document leaves
// uncovered.
void TWmsRepository::CheckMove(TWmsMove& AMove) const {
  const TProduct product = CheckMoveProduct(AMove);
  const QString caption = ProductCaption(product);
  const QString unit = product.UnitName;
  const QString needed = WmsQuantityText(AMove.Quantity) + u' ' + unit;
  const QString batchText = BatchText(AMove.Batch, AMove.Expiry);
  const QString batchSuffix = batchText.isEmpty() ? QString() : QStringLiteral(", partia ") + batchText;
  if (AMove.FromLocationId != 0) {
    const TWmsLocation source = RequireLocationInWarehouse(AMove.FromLocationId, AMove.CompanyId, AMove.WarehouseId);
    const Currency there =
        LocationQuantity(source.Id, AMove.ProductId, product.TrackBatches, AMove.Batch, AMove.Expiry);
    if (there < AMove.Quantity)
      Refuse(Format(Text("W lokalizacji %s jest %s %s (%s%s) - za mało na %s."), source.Code, WmsQuantityText(there),
                    unit, caption, batchSuffix, needed));
  }
  if (AMove.ToLocationId != 0) {
    const TWmsLocation target = RequireLocationInWarehouse(AMove.ToLocationId, AMove.CompanyId, AMove.WarehouseId);
    if (!target.Active) Refuse(Format(Text("Lokalizacja %s jest nieaktywna - wybierz inną."), target.Code));
    if (target.Blocked)
      Refuse(Format(Text("Lokalizacja %s jest %s - wybierz inną."), target.Code, WmsLocationStateText(target)));
    if (target.SingleProduct && OtherProductsInLocation(target.Id, AMove.ProductId) > 0)
      Refuse(Format(Text("Lokalizacja %s jest na jeden towar, a leży w niej inny towar."), target.Code));
  }
  // Only a move whose located delta is not zero is tested against book stock and documents; with a
  // zero delta, a document reference is refused.
  const int change = WmsMoveLocatedDelta(AMove).Sign();
  if (change != 0) {
    const Currency book = BookQuantity(AMove.WarehouseId, AMove.ProductId);
    const Currency located = LocatedQuantity(AMove.CompanyId, AMove.WarehouseId, AMove.ProductId);
    // A put-away needs stock that is not located yet: book 20 with 15 located leaves 5, so a move
    // of 6 is refused.
    if (change > 0 && book - located < AMove.Quantity)
      Refuse(Format(Text("Do rozlokowania jest %s %s (%s: stan %s, w lokalizacjach %s) - za mało na %s."),
                    WmsQuantityText(book - located), unit, caption, WmsQuantityText(book), WmsQuantityText(located),
                    needed));
    // Taking stock out needs located stock above book: book 10 with 12 located leaves 2, so a move
    // of 3 is refused until a document lowers the book stock.
    if (change < 0 && located - book < AMove.Quantity)
      Refuse(Format(Text("Do zebrania jest %s %s (%s: stan %s, w lokalizacjach %s) - zdjęcie %s wymaga "
                         "wcześniejszego rozchodu w dokumentach (WZ, RW)."),
                    WmsQuantityText(located - book), unit, caption, WmsQuantityText(book), WmsQuantityText(located),
                    needed));
    // The batch's own free quantity is checked as well, so one batch cannot be put away out of
    // another batch's unlocated stock even when the product's total allows it.
    if (change > 0 && product.TrackBatches) {
      const Currency free =
          BatchBookQuantity(AMove.ProductId, AMove.WarehouseId, AMove.Batch, AMove.Expiry) -
          BatchLocatedQuantity(AMove.CompanyId, AMove.WarehouseId, AMove.ProductId, AMove.Batch, AMove.Expiry);
      if (free < AMove.Quantity)
        Refuse(Format(Text("Partii %s towaru %s do rozlokowania jest %s %s - za mało na %s."),
                      batchText.isEmpty() ? Text("(bez numeru)") : batchText, caption, WmsQuantityText(free), unit,
                      needed));
    }
    if (Currency uncovered; DocumentShortOf(AMove, uncovered))
      Refuse(Format(Text("Dokument ma niepokryte ruchami WMS %s %s towaru %s - za mało na %s."),
                    WmsQuantityText(uncovered.Abs()), unit, caption, needed));
  } else if (AMove.DocumentId != 0) {
    throw EWmsError(Text("Ruch między lokalizacjami nie pokrywa dokumentu - bez dokumentu."));
  }
}

// The uncovered quantity is the document's lines minus what its moves cover. Example: a put-away
// of 6 on a document of 10 with 7 covered leaves 3 < 6, so it is short.
bool TWmsRepository::DocumentShortOf(const TWmsMove& AMove, Currency& AUncovered) const {
  const int change = WmsMoveLocatedDelta(AMove).Sign();
  // With no document or no located change there is nothing to cover.
  if (AMove.DocumentId == 0 || change == 0) return false;
  Currency documentQuantity, covered;
  DocumentCoverage(AMove.DocumentId, AMove.WarehouseId, AMove.ProductId, documentQuantity, covered);
  AUncovered = documentQuantity - covered;
  // With change < 0 the negated amount is compared: uncovered -6 lets a move of up to 6 through,
  // while a positive uncovered amount refuses any positive quantity.
  return change > 0 ? AUncovered < AMove.Quantity : -AUncovered < AMove.Quantity;
}

// Kept for corrections: only three kinds, the product checks, enough in the source, and the target
// in the warehouse and document coverage. Dropped: book stock, the batch's free quantity, and the
// target's active, blocked and single-product rules.
void TWmsRepository::CheckCorrectionMove(TWmsMove& AMove) const {
  if (AMove.Kind != wmkPutAway && AMove.Kind != wmkCountGain && AMove.Kind != wmkCountLoss)
    Refuse(Format(Text("Ruch „%s” nie jest korektą spisu."), MoveKindText(AMove.Kind)));
  const TProduct product = CheckMoveProduct(AMove);
  const QString caption = ProductCaption(product);
  if (AMove.FromLocationId != 0) {
    const TWmsLocation source = RequireLocationInWarehouse(AMove.FromLocationId, AMove.CompanyId, AMove.WarehouseId);
    const Currency there =
        LocationQuantity(source.Id, AMove.ProductId, product.TrackBatches, AMove.Batch, AMove.Expiry);
    if (there < AMove.Quantity)
      Refuse(Format(Text("W lokalizacji %s jest %s %s (%s) - niedobór spisu nie może być większy."), source.Code,
                    WmsQuantityText(there), product.UnitName, caption));
  }
  // Only checks that the target is in the warehouse; an inactive or blocked target is accepted.
  if (AMove.ToLocationId != 0) RequireLocationInWarehouse(AMove.ToLocationId, AMove.CompanyId, AMove.WarehouseId);
  if (Currency uncovered; DocumentShortOf(AMove, uncovered))
    Refuse(Format(Text("Dokument ma niepokryte ruchami WMS %s %s towaru %s - za mało na korektę %s."),
                  WmsQuantityText(uncovered.Abs()), product.UnitName, caption, WmsQuantityText(AMove.Quantity)));
}

// Time, user and trimmed note are set on AMove before binding, so the caller gets the values
// stored.
void TWmsRepository::InsertMove(TWmsMove& AMove, const QString& AUser) {
  AMove.Date = CurrentTime();
  AMove.UserName = AUser;
  AMove.Note = TrimControl(AMove.Note);
  auto query = NewQuery(DbInsertSql(
      Connection(),
      QStringLiteral("INSERT INTO wms_ruch (id_firma, id_magazyn, data, uzytkownik, rodzaj, id_wms_lokalizacja_z, "
                     "id_wms_lokalizacja_do, id_towar, partia, data_waznosci, ilosc, id_wms_zadanie, "
                     "id_magazyn_dokument, uwagi)"),
      QStringLiteral("VALUES (:id_firma, :id_magazyn, :data, :uzytkownik, :rodzaj, :id_z, :id_do, :id_towar, :partia, "
                     ":data_waznosci, :ilosc, :id_zadanie, :id_dokument, :uwagi)")));
  query->SetParam(QStringLiteral("id_firma"), AMove.CompanyId);
  query->SetParam(QStringLiteral("id_magazyn"), AMove.WarehouseId);
  query->SetDateTimeParam(QStringLiteral("data"), AMove.Date);
  query->SetTextParam(QStringLiteral("uzytkownik"), AMove.UserName);
  query->SetParam(QStringLiteral("rodzaj"), WmsMoveKindToDb(AMove.Kind));
  query->SetIntegerParam(QStringLiteral("id_z"), AMove.FromLocationId);
  query->SetIntegerParam(QStringLiteral("id_do"), AMove.ToLocationId);
  query->SetParam(QStringLiteral("id_towar"), AMove.ProductId);
  query->SetTextParam(QStringLiteral("partia"), AMove.Batch);
  query->SetDateParam(QStringLiteral("data_waznosci"), AMove.Expiry);
  query->SetCurrencyParam(QStringLiteral("ilosc"), AMove.Quantity);
  query->SetIntegerParam(QStringLiteral("id_zadanie"), AMove.TaskId);
  query->SetIntegerParam(QStringLiteral("id_dokument"), AMove.DocumentId);
  query->SetTextParam(QStringLiteral("uwagi"), AMove.Note);
  AMove.Id = static_cast<int32_t>(query->NewId());
}

// The lock comes before any check, so on SQL Server the checks' reads and the inserts are
// serialised against other writers. Each move is checked after the moves before it are inserted,
// so two moves out of one location see each other.
void TWmsRepository::BookMoves(TWmsMoves& AMoves, const QString& AUser, bool ACorrections) {
  InTransaction([&] {
    LockDocuments();
    for (TWmsMove& stored : AMoves) {
      // The move is checked and inserted as a copy and written back only after its insert. On a
      // refusal the exception leaves InTransaction, which rolls back unless it joined an open
      // transaction, but moves already written back keep their ids and stamps.
      TWmsMove move = stored;
      if (ACorrections)
        CheckCorrectionMove(move);
      else
        CheckMove(move);
      InsertMove(move, AUser);
      stored = move;
    }
  });
}

// A one-element list gives a single move the same lock, transaction and checks; AMove changes only
// when the booking succeeds.
void TWmsRepository::AddMove(TWmsMove& AMove, const QString& AUser) {
  TWmsMoves moves{AMove};
  AddMoves(moves, AUser);
  AMove = moves.first();
}

void TWmsRepository::AddMoves(TWmsMoves& AMoves, const QString& AUser) { BookMoves(AMoves, AUser, false); }

void TWmsRepository::AddCorrectionMoves(TWmsMoves& AMoves, const QString& AUser) { BookMoves(AMoves, AUser, true); }

TWmsMoves TWmsRepository::GetMoves(int32_t ACompanyId, const TWmsMoveFilter& AFilter) const {
  QString sql = MoveSelectSql() + QStringLiteral(" WHERE r.id_firma = :id_firma");
  // A WarehouseId below 0 leaves out the warehouse filter; 0 selects the main warehouse.
  if (AFilter.WarehouseId >= 0) sql += QStringLiteral(" AND r.id_magazyn = :id_magazyn");
  if (AFilter.ProductId != 0) sql += QStringLiteral(" AND r.id_towar = :id_towar");
  if (AFilter.LocationId != 0)
    sql +=
        QStringLiteral(" AND (r.id_wms_lokalizacja_z = :id_lokalizacja OR r.id_wms_lokalizacja_do = :id_lokalizacja)");
  if (AFilter.DocumentId != 0) sql += QStringLiteral(" AND r.id_magazyn_dokument = :id_dokument");
  if (AFilter.TaskId != 0) sql += QStringLiteral(" AND r.id_wms_zadanie = :id_zadanie");
  if (AFilter.DateFrom.isValid()) sql += QStringLiteral(" AND r.data >= :data_od");
  if (AFilter.DateTo.isValid()) sql += QStringLiteral(" AND r.data < :data_do");
  sql += QStringLiteral(" ORDER BY r.data DESC, r.id DESC");
  auto query = NewQuery(sql);
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  query->SetParam(QStringLiteral("id_magazyn"), AFilter.WarehouseId);
  query->SetParam(QStringLiteral("id_towar"), AFilter.ProductId);
  query->SetParam(QStringLiteral("id_lokalizacja"), AFilter.LocationId);
  query->SetParam(QStringLiteral("id_dokument"), AFilter.DocumentId);
  query->SetParam(QStringLiteral("id_zadanie"), AFilter.TaskId);
  // Both bounds use only the date: DateFrom from the start of its day, DateTo up to the start of
  // the next day exclusive. So a DateTo of the 5th at 09:00 still takes a move at 17:00 on the
  // 5th.
  if (AFilter.DateFrom.isValid())
    query->SetDateTimeParam(QStringLiteral("data_od"), AFilter.DateFrom.date().startOfDay());
  if (AFilter.DateTo.isValid())
    query->SetDateTimeParam(QStringLiteral("data_do"), AFilter.DateTo.date().addDays(1).startOfDay());
  TWmsMoves moves;
  for (query->Open(); !query->Eof(); query->Next()) {
    TWmsMove move = ReadMove(*query);
    // A NULL d.id under the LEFT JOIN means the document row is gone; DocumentId stays as stored
    // and the number shows a placeholder.
    if (move.DocumentId != 0)
      move.DocumentNumber = query->FieldIsNull(20) ? Text("(usunięty dokument)")
                                                   : DocumentNumberText(static_cast<int>(query->FieldInteger(21)),
                                                                        static_cast<int32_t>(query->FieldInteger(22)),
                                                                        static_cast<int32_t>(query->FieldInteger(23)));
    moves.append(move);
  }
  return moves;
}

void TWmsRepository::LockDocuments() const {
  // On SQL Server the lock is owned by the transaction and released when it ends, so there is no
  // unlock call; the wait is up to 30 seconds.
  if (!FIsSqlServer || !Connection().InTransaction()) return;
  // sp_getapplock tells a refusal by its result (-1 timeout, -2 cancelled, -3 deadlock, -999 error).
  auto query = NewQuery(QStringLiteral(
      "DECLARE @wynik INT; EXEC @wynik = sp_getapplock @Resource = N'QEL_WMS_DOKUMENTY', @LockMode = N'Exclusive', "
      "@LockOwner = N'Transaction', @LockTimeout = 30000; SELECT @wynik AS wynik"));
  query->Open();
  // Zero or positive results, granted at once or after waiting, pass; a negative code or no row is
  // refused.
  if (query->Eof() || query->FieldInteger(0) < 0)
    throw EWmsError(Text("Inny użytkownik zapisuje teraz dane WMS - spróbuj ponownie za chwilę."));
}
