// Counting in TWmsCountRepository: setting and withdrawing counts, marking locations as counted in full,
// and applying scans with their operation journal.
#include "wms_tasks/uWmsCountRepository.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "platform/uDbConnection.h"
#include "stock/uProduct.h"
#include "stock/uProductRepository.h"

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Narrows the 64-bit field value to the 32-bit ids used by the sheet, line and location types.
int32_t Int(const TDbQuery& AQuery, int AIndex) { return static_cast<int32_t>(AQuery.FieldInteger(AIndex)); }

} // namespace

// ---- Private routines ----

TProduct TWmsCountRepository::RequireCountProduct(int32_t ACompanyId, int32_t AProductId) const {
  // The product must exist, belong to the sheet's firm and be a goods kind; each refusal raises
  // EWmsError.
  TProduct product;
  if (!FWms->Products().FindProduct(AProductId, product) || product.CompanyId != ACompanyId)
    throw EWmsError(Text("Nie znaleziono towaru - mógł zostać usunięty."));
  if (!IsGoodsKind(product.Kind))
    throw EWmsError(
        Format(Text("%s nie jest towarem - w spisie lokalizacji są tylko towary."), ProductCaption(product)));
  return product;
}

Currency TWmsCountRepository::LocatedQuantityAt(const TWmsCountSheet& ASheet, int32_t ALocationId, int32_t AProductId,
                                                const QString& ABatch, const QDate& AExpiry) const {
  // Sums the located stock of the product in the location over the entries whose batch and expiry
  // match under SameBatch. No match gives zero.
  Currency sum;
  for (const TWmsStockItem& item : FWms->GetStock(ASheet.CompanyId, ASheet.WarehouseId, ALocationId, AProductId))
    if (SameBatch(item.Batch, item.Expiry, ABatch, AExpiry)) sum += item.Quantity;
  return sum;
}

int32_t TWmsCountRepository::InsertCountLine(const TWmsCountSheet& ASheet, int32_t ALocationId, int32_t AProductId,
                                             const QString& ABatch, const QDate& AExpiry, Currency ALocated,
                                             Currency ACounted, bool AIsCounted) {
  // DbInsertSql shapes the insert so that ExecuteInsert can return the new id. The batch and
  // expiry are stored normalized, so later SameBatch lookups find the line.
  auto insert = NewQuery(DbInsertSql(
      Connection(),
      QStringLiteral("INSERT INTO wms_spis_pozycja (id_wms_spis, id_wms_lokalizacja, id_towar, partia, data_waznosci, "
                     "stan, spisano)"),
      QStringLiteral(
          "VALUES (:id_wms_spis, :id_wms_lokalizacja, :id_towar, :partia, :data_waznosci, :stan, :spisano)")));
  insert->SetParam(QStringLiteral("id_wms_spis"), ASheet.Id);
  insert->SetParam(QStringLiteral("id_wms_lokalizacja"), ALocationId);
  insert->SetParam(QStringLiteral("id_towar"), AProductId);
  insert->SetTextParam(QStringLiteral("partia"), NormalizeBatch(ABatch));
  insert->SetDateParam(QStringLiteral("data_waznosci"), NormalizeExpiry(AExpiry));
  insert->SetCurrencyParam(QStringLiteral("stan"), ALocated);
  // With AIsCounted false, spisano is bound as NULL, which marks the line as not counted rather
  // than counted as zero.
  SetQuantityParam(*insert, QStringLiteral("spisano"), ACounted, AIsCounted);
  return ExecuteInsert(*insert);
}

void TWmsCountRepository::UpdateCountLine(int32_t ALineId, Currency ALocated, Currency ACounted, bool AIsCounted) {
  auto update = NewQuery(QStringLiteral("UPDATE wms_spis_pozycja SET stan = :stan, spisano = :spisano WHERE id = :id"));
  update->SetCurrencyParam(QStringLiteral("stan"), ALocated);
  SetQuantityParam(*update, QStringLiteral("spisano"), ACounted, AIsCounted);
  update->SetParam(QStringLiteral("id"), ALineId);
  update->ExecSQL();
}

// The filter also matches the sheet, so the id of a line on another sheet gives an empty result
// with LineId 0.
TWmsCountScanResult TWmsCountRepository::ScanResultOfLine(int32_t ASheetId, int32_t ALineId) const {
  TWmsCountScanResult result;
  const TWmsCountLines lines = ReadLines(QStringLiteral("p.id = :id AND p.id_wms_spis = :id_wms_spis"),
                                         {{"id", ALineId}, {"id_wms_spis", ASheetId}});
  if (lines.isEmpty()) return result;
  const TWmsCountLine& line = lines.first();
  result.LineId = line.Id;
  result.LocationId = line.LocationId;
  result.LocationCode = line.LocationCode;
  result.ProductId = line.ProductId;
  result.ProductCode = line.ProductCode;
  result.ProductName = line.ProductName;
  result.UnitName = line.UnitName;
  result.Counted = line.Counted;
  return result;
}

bool TWmsCountRepository::FindOperation(const QString& AOperationId, int32_t& ALineId, Currency& AAdded) const {
  // The journalled quantity is the amount the operation actually added, which a replay reports
  // back.
  auto query = NewQuery(QStringLiteral(
      "SELECT id_wms_spis_pozycja, (ilosc + 0.0) AS ilosc FROM wms_spis_operacja WHERE id_operacji = :id_operacji"));
  query->SetTextParam(QStringLiteral("id_operacji"), AOperationId);
  query->Open();
  if (query->Eof()) return false;
  ALineId = Int(*query, 0);
  AAdded = RoundQuantity(query->FieldCurrency(1));
  return true;
}

// ---- Counting ----

TWmsCountScanResult TWmsCountRepository::ApplyCount(const TWmsCountSheet& ASheet, int32_t ALocationId,
                                                    int32_t AProductId, const QString& ABatch, const QDate& AExpiry,
                                                    Currency AQuantity, bool AReplace) {
  // Location membership and the product are checked before the transaction, outside the sheet's
  // lock.
  if (!SheetHasLocation(ASheet.Id, ALocationId))
    throw EWmsError(
        Format(Text("Lokalizacja nie należy do spisu %s - wybierz lokalizację z arkusza."), CountSheetNumber(ASheet)));
  const TProduct product = RequireCountProduct(ASheet.CompanyId, AProductId);
  // Products without batch tracking are always counted under an empty batch and no expiry,
  // whatever the caller passed.
  const QString batch = product.TrackBatches ? NormalizeBatch(ABatch) : QString();
  const QDate expiry = product.TrackBatches ? NormalizeExpiry(AExpiry) : QDate();
  if (batch.size() > WmsBatchMaxLength)
    throw EWmsError(Format(Text("Numer partii może mieć najwyżej %d znaków."), WmsBatchMaxLength));

  int32_t lineId = 0;
  Currency previous;
  Currency counted;
  InTransaction([&] {
    // Touching the sheet first puts concurrent counts on the sheet in a queue. The read of the
    // line and the write below therefore see no change in between, and a sheet closed meanwhile is
    // refused here.
    TouchOpenSheet(ASheet.Id);
    // The line and its count as they stand now, under the sheet's lock.
    Currency located;
    {
      auto query = NewQuery(QStringLiteral(
          "SELECT p.id, p.partia, p.data_waznosci, (p.stan + 0.0) AS stan, p.spisano FROM wms_spis_pozycja p "
          "WHERE p.id_wms_spis = :id_wms_spis AND p.id_wms_lokalizacja = :id_wms_lokalizacja AND p.id_towar = "
          ":id_towar "
          "ORDER BY p.data_waznosci, p.partia, p.id"));
      query->SetParam(QStringLiteral("id_wms_spis"), ASheet.Id);
      query->SetParam(QStringLiteral("id_wms_lokalizacja"), ALocationId);
      query->SetParam(QStringLiteral("id_towar"), product.Id);
      // The first line, in expiry, batch and id order, whose batch and expiry match is the one
      // counted. previous stays zero when that line's spisano is NULL.
      for (query->Open(); !query->Eof(); query->Next())
        if (SameBatch(query->FieldText(1), query->FieldDate(2), batch, expiry)) {
          lineId = Int(*query, 0);
          located = RoundQuantity(query->FieldCurrency(3));
          if (!query->FieldIsNull(4)) previous = RoundQuantity(query->FieldCurrency(4));
          break;
        }
    }
    // Replace sets the count; otherwise the quantity is added to the previous count. Previous 4
    // and quantity 3 give 7, while quantity -5 on previous 4 gives -1, which is refused below.
    counted = RoundQuantity(AReplace ? AQuantity : previous + AQuantity);
    if (counted.Sign() < 0)
      throw EWmsError(Format(Text("Ilość spisana towaru %s nie może być ujemna."), ProductCaption(product)));
    if (counted.Raw() > WmsCountMaxQuantityRaw)
      throw EWmsError(Format(Text("Ilość spisana towaru %s jest zbyt duża."), ProductCaption(product)));
    // A new line takes its located quantity from the ledger now. An existing line keeps the
    // located quantity stored on it.
    if (lineId == 0) {
      located = LocatedQuantityAt(ASheet, ALocationId, product.Id, batch, expiry);
      lineId = InsertCountLine(ASheet, ALocationId, product.Id, batch, expiry, located, counted, true);
    } else {
      UpdateCountLine(lineId, located, counted, true);
    }
  });
  // The line is read back after the transaction. Added is the change actually made, so replacing a
  // count of 4 with 10 reports 6.
  TWmsCountScanResult result = ScanResultOfLine(ASheet.Id, lineId);
  result.Added = counted - previous;
  return result;
}

TWmsCountScanResult TWmsCountRepository::SetCount(int32_t ASheetId, int32_t ALocationId, int32_t AProductId,
                                                  const QString& ABatch, const QDate& AExpiry, Currency AQuantity,
                                                  bool AReplace, const QString& AUser) {
  Q_UNUSED(AUser);
  // This check refuses a closed sheet early; TouchOpenSheet in ApplyCount checks again under the
  // lock.
  const TWmsCountSheet sheet = RequireSheetHeader(ASheetId);
  RequireOpenSheet(sheet);
  return ApplyCount(sheet, ALocationId, AProductId, ABatch, AExpiry, AQuantity, AReplace);
}

void TWmsCountRepository::ClearCount(int32_t ALineId, const QString& AUser) {
  Q_UNUSED(AUser);
  // A line id that is not stored gives 0, and the call returns without a write.
  const int32_t sheetId = static_cast<int32_t>(
      ScalarInt(QStringLiteral("SELECT id_wms_spis FROM wms_spis_pozycja WHERE id = :id"), {{"id", ALineId}}));
  if (sheetId == 0) return;
  RequireOpenSheet(RequireSheetHeader(sheetId));
  InTransaction([&] {
    TouchOpenSheet(sheetId);
    auto query = NewQuery(QStringLiteral("SELECT (stan + 0.0) AS stan FROM wms_spis_pozycja WHERE id = :id"));
    query->SetParam(QStringLiteral("id"), ALineId);
    query->Open();
    if (query->Eof()) return; // withdrawn and deleted meanwhile
    const Currency located = RoundQuantity(query->FieldCurrency(0));
    query.reset();
    // A line with a located quantity stays on the sheet as uncounted, so its stock remains listed.
    // A line without one is deleted.
    if (!located.IsZero())
      UpdateCountLine(ALineId, located, Currency(), false);
    else
      ExecuteWithInts(QStringLiteral("DELETE FROM wms_spis_pozycja WHERE id = :id"), {{"id", ALineId}});
  });
}

void TWmsCountRepository::SetLocationCounted(int32_t ASheetId, int32_t ALocationId, bool ACounted,
                                             const QString& AUser) {
  Q_UNUSED(AUser);
  const TWmsCountSheet sheet = RequireSheetHeader(ASheetId);
  RequireOpenSheet(sheet);
  if (!SheetHasLocation(sheet.Id, ALocationId))
    throw EWmsError(Format(Text("Lokalizacja nie należy do spisu %s."), CountSheetNumber(sheet)));
  InTransaction([&] {
    TouchOpenSheet(sheet.Id);
    // Only the location's flag changes and its lines are untouched. CloseSheet later treats the
    // uncounted lines of flagged locations as counted zero.
    ExecuteWithInts(
        QStringLiteral("UPDATE wms_spis_lokalizacja SET spisana = :spisana WHERE id_wms_spis = :id_wms_spis "
                       "AND id_wms_lokalizacja = :id_wms_lokalizacja"),
        {{"spisana", ACounted ? 1 : 0}, {"id_wms_spis", sheet.Id}, {"id_wms_lokalizacja", ALocationId}});
  });
}

TWmsCountLines TWmsCountRepository::LocationLines(int32_t ASheetId, int32_t ALocationId) const {
  // An unknown sheet raises EWmsError; lines are read whether the sheet is open or closed.
  const TWmsCountSheet sheet = RequireSheetHeader(ASheetId);
  return ReadLines(QStringLiteral("p.id_wms_spis = :id_wms_spis AND p.id_wms_lokalizacja = :id_wms_lokalizacja"),
                   {{"id_wms_spis", sheet.Id}, {"id_wms_lokalizacja", ALocationId}});
}

// ---- Scans ----

TWmsCountScanResult TWmsCountRepository::RegisterScan(const TWmsCountScan& AScan, const QString& AUser) {
  // Control characters are trimmed from the operation id first. An empty id skips the journal, so
  // such a scan is never recognised as a repeat.
  const QString operationId = TrimControl(AScan.OperationId);
  if (operationId.size() > WmsCountOperationIdMaxLength)
    throw EWmsError(Text("Identyfikator operacji terminala może mieć najwyżej 40 znaków."));
  const TWmsCountSheet sheet = RequireSheetHeader(AScan.SheetId);

  const auto replay = [&](int32_t ALineId, Currency AAdded) {
    TWmsCountScanResult result = ScanResultOfLine(sheet.Id, ALineId);
    result.Added = AAdded;
    result.Repeated = true;
    return result;
  };
  int32_t storedLine = 0;
  Currency storedAdded;
  // The journal is checked before any code is resolved, so a repeated scan is answered even when
  // its codes no longer resolve.
  if (!operationId.isEmpty() && FindOperation(operationId, storedLine, storedAdded))
    return replay(storedLine, storedAdded);

  // The location.
  int32_t locationId = AScan.LocationId;
  // A location id of zero means resolving by code: first as a location code of the sheet's
  // warehouse, then through ResolveCode. ResolveCode is accepted only for a location of the
  // sheet's firm and warehouse.
  if (locationId == 0) {
    TWmsLocation location;
    if (FWms->FindLocationByCode(sheet.CompanyId, sheet.WarehouseId, AScan.LocationCode, location)) {
      locationId = location.Id;
    } else {
      const TWmsScanResult scanned = FWms->ResolveCode(sheet.CompanyId, sheet.WarehouseId, AScan.LocationCode);
      if (scanned.IsLocationScan() && FWms->FindLocation(scanned.LocationId, location) &&
          location.CompanyId == sheet.CompanyId && location.WarehouseId == sheet.WarehouseId)
        locationId = location.Id;
    }
    if (locationId == 0)
      throw EWmsError(Format(Text("Nie znaleziono lokalizacji o kodzie %s w magazynie spisu."), AScan.LocationCode));
  }

  // The product, with its factor to base units.
  int32_t productId = AScan.ProductId;
  Currency factor = Currency::FromInt(1);
  Currency quantity = AScan.Quantity;
  QString batch = AScan.Batch;
  QDate expiry = AScan.Expiry;
  // A product id of zero means resolving by code. A WMS code may bring a factor, batch, expiry and
  // quantity. Failing that, a barcode gives the product and the factor of its unit.
  if (productId == 0) {
    const TWmsScanResult scanned = FWms->ResolveCode(sheet.CompanyId, sheet.WarehouseId, AScan.ProductCode);
    if (scanned.IsProductScan()) {
      productId = scanned.ProductId;
      if (scanned.Factor.Sign() > 0) factor = scanned.Factor;
      // The code's batch and expiry are used only when the scan brought neither.
      if (NormalizeBatch(batch).isEmpty() && !NormalizeExpiry(expiry).isValid()) {
        batch = scanned.Batch;
        expiry = scanned.Expiry;
      }
      if (quantity.IsZero() && scanned.Quantity.Sign() > 0) quantity = scanned.Quantity;
    } else {
      TProduct product;
      QString unit;
      if (!FWms->Products().FindByBarcode(sheet.CompanyId, AScan.ProductCode, product, unit))
        throw EWmsError(Format(Text("Nie znaleziono towaru o kodzie %s."), AScan.ProductCode));
      productId = product.Id;
      const Currency unitFactor = ProductUnitFactor(product, unit);
      if (unitFactor.Sign() > 0) factor = unitFactor;
    }
  }
  // A scan without a quantity counts one unit, and the quantity is then converted to base units: 2
  // units with factor 12 add 24.
  if (quantity.IsZero()) quantity = Currency::FromInt(1);
  quantity = Currency::Multiply(quantity, factor, rndHalfEven);

  TWmsCountScanResult result;
  InTransaction([&] {
    TouchOpenSheet(sheet.Id);
    // The same id sent by another terminal meanwhile is answered as a replay.
    if (!operationId.isEmpty() && FindOperation(operationId, storedLine, storedAdded)) {
      result = replay(storedLine, storedAdded);
      return;
    }
    // ApplyCount's own InTransaction joins this transaction, so the count and its journal row
    // commit together.
    result = ApplyCount(sheet, locationId, productId, batch, expiry, quantity, AScan.Replace);
    if (operationId.isEmpty()) return;
    auto insert = NewQuery(QStringLiteral(
        "INSERT INTO wms_spis_operacja (id_wms_spis, id_operacji, id_wms_spis_pozycja, ilosc, data, uzytkownik) "
        "VALUES (:id_wms_spis, :id_operacji, :id_wms_spis_pozycja, :ilosc, :data, :uzytkownik)"));
    insert->SetParam(QStringLiteral("id_wms_spis"), sheet.Id);
    insert->SetTextParam(QStringLiteral("id_operacji"), operationId);
    insert->SetIntegerParam(QStringLiteral("id_wms_spis_pozycja"), result.LineId);
    // The journal keeps Added, the change actually made, which FindOperation returns for a replay.
    insert->SetCurrencyParam(QStringLiteral("ilosc"), result.Added);
    insert->SetDateTimeParam(QStringLiteral("data"), CurrentTime());
    insert->SetTextParam(QStringLiteral("uzytkownik"), AUser);
    insert->ExecSQL();
  });
  return result;
}
