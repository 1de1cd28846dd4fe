// Pick candidates and put-away proposals of TWmsTaskRepository: what open pick-type tasks reserve,
// where a product can be picked from, and where a received product should go. Reads only.
#include "wms_tasks/uWmsTaskRepository.h"

#include "platform/uDbConnection.h"
#include "stock/uProduct.h"

namespace {

// A reservation or candidate expiry as the task records carry it.
QDateTime ExpiryTime(const QDate& AExpiry) { return AExpiry.isValid() ? AExpiry.startOfDay() : QDateTime(); }

// Builds a reservation in candidate form with only LocationId, Batch, Expiry and Available set.
// The expiry goes through NormalizeExpiry and then ExpiryTime, so an invalid date stays a null
// QDateTime. PickCandidates reads just these four fields when it subtracts reservations.
TWmsPickCandidate Reservation(int32_t ALocationId, const QString& ABatch, const QDate& AExpiry, Currency AQuantity) {
  TWmsPickCandidate reservation;
  reservation.LocationId = ALocationId;
  reservation.Batch = ABatch;
  reservation.Expiry = ExpiryTime(NormalizeExpiry(AExpiry));
  reservation.Available = AQuantity;
  return reservation;
}

} // namespace

// Takes one snapshot of a warehouse's settings, zones and locations, with ZoneIndex and
// LocationIndex mapping an id to its position in Zones and Locations. Later lookups go through
// these hashes instead of scanning the lists. Occupied is not filled here; ProposeLocation fills
// it on first use.
TWmsTaskRepository::TPlanning TWmsTaskRepository::ReadPlanning(int32_t ACompanyId, int32_t AWarehouseId) const {
  TPlanning planning;
  planning.CompanyId = ACompanyId;
  planning.WarehouseId = AWarehouseId;
  planning.Settings = FWms->GetSettings(ACompanyId, AWarehouseId);
  planning.Zones = FWms->GetZones(ACompanyId, AWarehouseId, true);
  // Built only after Zones is complete, so every stored position stays valid for the life of the
  // planning.
  for (qsizetype i = 0; i < planning.Zones.size(); ++i) planning.ZoneIndex.insert(planning.Zones[i].Id, i);
  // The order of GetLocations, without its ledger sums.
  auto query = NewQuery(QStringLiteral(
      "SELECT l.id, l.id_wms_strefa, l.kod, l.kolejnosc, l.zablokowana, l.aktywna FROM wms_lokalizacja l "
      "WHERE l.id_firma = :id_firma AND l.id_magazyn = :id_magazyn ORDER BY l.kolejnosc, l.kod, l.id"));
  query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  for (query->Open(); !query->Eof(); query->Next()) {
    TWmsLocation location;
    location.Id = static_cast<int32_t>(query->FieldInteger(0));
    location.CompanyId = ACompanyId;
    location.WarehouseId = AWarehouseId;
    // A ZoneId of 0 is read by PickCandidates and ProposeLocation as a location without a zone.
    location.ZoneId = static_cast<int32_t>(query->FieldInteger(1));
    location.Code = query->FieldText(2);
    location.PickOrder = static_cast<int32_t>(query->FieldInteger(3));
    // Any non-zero value counts as true, for Blocked here and for Active below.
    location.Blocked = query->FieldInteger(4) != 0;
    location.Active = query->FieldInteger(5) != 0;
    // The index is inserted before the append, so size() is the new element's position: the fourth
    // location read gets index 3.
    planning.LocationIndex.insert(location.Id, planning.Locations.size());
    planning.Locations.append(location);
  }
  return planning;
}

// Gathers two kinds of reservation for one product: the unfinished part of open task lines, and
// goods picked by an open picking that still have no move. One location and batch can appear
// several times, and PickCandidates subtracts every entry.
TWmsPickCandidates TWmsTaskRepository::OpenPickReservations(int32_t ACompanyId, int32_t AWarehouseId,
                                                            int32_t AProductId) const {
  TWmsPickCandidates reservations;
  // Open lines of open picking, replenishment and collect tasks: planned less done.
  auto lines = NewQuery(QStringLiteral(
      "SELECT p.id_wms_lokalizacja_z, p.partia, p.data_waznosci, p.ilosc_plan, p.stan, "
      "(SELECT (COALESCE(SUM(w.ilosc), 0) + 0.0) FROM wms_zadanie_wykonanie w WHERE w.id_wms_zadanie_pozycja = p.id "
      "AND w.rodzaj = 1) AS wykonano FROM wms_zadanie_pozycja p INNER JOIN wms_zadanie z ON z.id = p.id_wms_zadanie "
      "WHERE z.id_firma = :id_firma AND z.id_magazyn = :id_magazyn AND z.stan IN (1, 2, 3, 4) "
      "AND z.rodzaj IN (3, 4, 5) AND p.id_towar = :id_towar AND p.id_wms_lokalizacja_z IS NOT NULL"));
  lines->SetParam(QStringLiteral("id_firma"), ACompanyId);
  lines->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  lines->SetParam(QStringLiteral("id_towar"), AProductId);
  for (lines->Open(); !lines->Eof(); lines->Next()) {
    // A line that is not open reserves nothing, even inside an open task.
    if (WmsLineStateFromDb(static_cast<int>(lines->FieldInteger(4))) != wlsOpen) continue;
    // Planned minus done, for example 10 planned and 4 done gives 6 reserved. When more was done
    // than planned the result is negative, and the next check drops it.
    const Currency reserved = lines->FieldCurrency(3) - lines->FieldCurrency(5);
    if (reserved.Sign() > 0)
      reservations.append(Reservation(static_cast<int32_t>(lines->FieldInteger(0)), lines->FieldText(1),
                                      lines->FieldDate(2), reserved));
  }
  // Closes the first query before the second one opens on the same connection object pattern.
  lines->Close();
  // Goods picked by an open picking but not moved yet still stand where they were picked.
  auto picked = NewQuery(QStringLiteral(
      "SELECT w.id_wms_lokalizacja, w.partia, w.data_waznosci, w.ilosc FROM wms_zadanie_wykonanie w "
      "INNER JOIN wms_zadanie z ON z.id = w.id_wms_zadanie WHERE z.id_firma = :id_firma AND z.id_magazyn = :id_magazyn "
      "AND z.stan IN (1, 2, 3, 4) AND z.rodzaj = 3 AND w.id_towar = :id_towar AND w.rodzaj = 1 "
      "AND w.id_wms_ruch IS NULL AND w.id_wms_lokalizacja IS NOT NULL"));
  picked->SetParam(QStringLiteral("id_firma"), ACompanyId);
  picked->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  picked->SetParam(QStringLiteral("id_towar"), AProductId);
  for (picked->Open(); !picked->Eof(); picked->Next()) {
    // Rows with zero or negative quantity are skipped, so they never add stock back.
    const Currency quantity = picked->FieldCurrency(3);
    if (quantity.Sign() > 0)
      reservations.append(Reservation(static_cast<int32_t>(picked->FieldInteger(0)), picked->FieldText(1),
                                      picked->FieldDate(2), quantity));
  }
  return reservations;
}

// Reads a fresh planning on every call. For many products, the overload that takes a TPlanning
// avoids reading the locations again each time.
TWmsPickCandidates TWmsTaskRepository::PickCandidates(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId,
                                                      const QList<int32_t>& AExcludedLocations) const {
  return PickCandidates(ReadPlanning(ACompanyId, AWarehouseId), AProductId, AExcludedLocations);
}

// Turns the product's stock rows into pick candidates, one per stock row, with Available equal to
// stock less the matching reservations. It keeps only locations that are in the planning, active,
// unblocked, outside the receiving and shipping locations and not excluded by the caller.
TWmsPickCandidates TWmsTaskRepository::PickCandidates(const TPlanning& APlanning, int32_t AProductId,
                                                      const QList<int32_t>& AExcludedLocations) const {
  TWmsPickCandidates candidates;
  const TWmsStockItems stock = FWms->GetStock(APlanning.CompanyId, APlanning.WarehouseId, 0, AProductId);
  // With no stock, returns early and skips both reservation queries.
  if (stock.isEmpty()) return candidates;
  const TWmsPickCandidates reservations = OpenPickReservations(APlanning.CompanyId, APlanning.WarehouseId, AProductId);
  const TWmsSettings& settings = APlanning.Settings;
  for (const TWmsStockItem& item : stock) {
    // CreateReplenishment passes its target place here, so a replenishment never picks from the
    // location it fills.
    if (item.LocationId == settings.ReceivingLocationId || item.LocationId == settings.ShippingLocationId ||
        AExcludedLocations.contains(item.LocationId))
      continue;
    const auto found = APlanning.LocationIndex.constFind(item.LocationId);
    // Stock at a location that is not in the planning snapshot is never offered.
    if (found == APlanning.LocationIndex.cend()) continue;
    const TWmsLocation& location = APlanning.Locations[*found];
    if (!location.Active || location.Blocked) continue;
    TWmsPickCandidate candidate;
    candidate.LocationId = location.Id;
    candidate.LocationCode = location.Code;
    candidate.PickOrder = location.PickOrder;
    candidate.Batch = item.Batch;
    candidate.Expiry = ExpiryTime(item.Expiry);
    // HasZone stays false when the zone id is 0 or names no zone in the snapshot.
    if (location.ZoneId != 0) {
      const auto zone = APlanning.ZoneIndex.constFind(location.ZoneId);
      if (zone != APlanning.ZoneIndex.cend()) {
        candidate.HasZone = true;
        candidate.ZoneKind = APlanning.Zones[*zone].Kind;
      }
    }
    candidate.Available = item.Quantity;
    // Subtracts every reservation at the same location and batch, comparing the reservation expiry
    // by date. Example: 10 in stock at location 5 for batch A, an open line reserving 6 and 3
    // picked but not moved leaves 1 available.
    for (const TWmsPickCandidate& reservation : reservations)
      if (reservation.LocationId == item.LocationId &&
          SameBatch(reservation.Batch, reservation.Expiry.date(), item.Batch, item.Expiry))
        candidate.Available -= reservation.Available;
    // When reservations meet or exceed the stock, the candidate is dropped.
    if (candidate.Available.Sign() > 0) candidates.append(candidate);
  }
  return candidates;
}

// Reads its own planning, so the occupied set it builds is thrown away after this one proposal.
int32_t TWmsTaskRepository::ProposeLocation(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId,
                                            const QString& ABatch, const QDate& AExpiry) const {
  TPlanning planning = ReadPlanning(ACompanyId, AWarehouseId);
  return ProposeLocation(planning, AProductId, ABatch, AExpiry);
}

// Proposes a put-away location in this order: the product's fixed place; a usable location already
// holding the same batch; the first empty usable location in a storage zone, in Locations order;
// the first empty usable location of any other allowed kind. It returns 0 when none fits.
// APlanning is non-const because Occupied is cached in it.
int32_t TWmsTaskRepository::ProposeLocation(TPlanning& APlanning, int32_t AProductId, const QString& ABatch,
                                            const QDate& AExpiry) const {
  const TWmsSettings& settings = APlanning.Settings;
  // The zone of a usable location, when it is found: storage or picking.
  auto zoneOf = [&](const TWmsLocation& ALocation) -> const TWmsZone* {
    if (ALocation.ZoneId == 0) return nullptr;
    const auto zone = APlanning.ZoneIndex.constFind(ALocation.ZoneId);
    return zone == APlanning.ZoneIndex.cend() ? nullptr : &APlanning.Zones[*zone];
  };
  auto usable = [&](const TWmsLocation& ALocation) {
    if (!ALocation.Active || ALocation.Blocked || ALocation.Id == settings.ReceivingLocationId ||
        ALocation.Id == settings.ShippingLocationId)
      return false;
    const TWmsZone* zone = zoneOf(ALocation);
    // A location without a known zone counts as usable. One in a zone of any kind other than
    // storage or picking does not.
    return !zone || zone->Kind == wzkStorage || zone->Kind == wzkPicking;
  };
  auto usableId = [&](int32_t AId) {
    const auto found = APlanning.LocationIndex.constFind(AId);
    return found != APlanning.LocationIndex.cend() && usable(APlanning.Locations[*found]);
  };

  TWmsProductPlace place;
  // The fixed place is used only when it belongs to the planning's company, names a location, and
  // that location passes usable.
  if (FWms->FindProductPlace(AProductId, APlanning.WarehouseId, place) && place.CompanyId == APlanning.CompanyId &&
      place.LocationId != 0 && usableId(place.LocationId))
    return place.LocationId;

  // The first stock row of the same batch at a usable location wins, in GetStock order, so a batch
  // is put with goods of the same batch.
  for (const TWmsStockItem& item : FWms->GetStock(APlanning.CompanyId, APlanning.WarehouseId, 0, AProductId))
    if (SameBatch(item.Batch, item.Expiry, ABatch, AExpiry) && usableId(item.LocationId)) return item.LocationId;

  // The occupied set is read at most once for a TPlanning and reused by later calls on it.
  // Examples are each line of CreatePutAwayForDocument and of the put-away built in FinishReceipt.
  if (!APlanning.OccupiedRead) {
    // One grouped pass over the warehouse's ledger: the locations where some product is not at 0. The
    // firm's date index would fetch nearly every row one by one; a plain scan reads them in half the time.
    auto query = NewQuery(QStringLiteral(
        "SELECT p.id_lokalizacja FROM (SELECT r.id_lokalizacja, r.id_towar, ROUND(SUM(r.ilosc), 4) AS ilosc FROM ("
        "SELECT id_wms_lokalizacja_do AS id_lokalizacja, id_towar, ilosc FROM wms_ruch "
        "WHERE +id_firma = :id_firma AND id_magazyn = :id_magazyn AND id_wms_lokalizacja_do IS NOT NULL "
        "UNION ALL SELECT id_wms_lokalizacja_z, id_towar, -ilosc FROM wms_ruch "
        "WHERE +id_firma = :id_firma AND id_magazyn = :id_magazyn AND id_wms_lokalizacja_z IS NOT NULL"
        ") r GROUP BY r.id_lokalizacja, r.id_towar) p WHERE p.ilosc <> 0 GROUP BY p.id_lokalizacja"));
    query->SetParam(QStringLiteral("id_firma"), APlanning.CompanyId);
    query->SetParam(QStringLiteral("id_magazyn"), APlanning.WarehouseId);
    for (query->Open(); !query->Eof(); query->Next())
      APlanning.Occupied.insert(static_cast<int32_t>(query->FieldInteger(0)));
    APlanning.OccupiedRead = true;
  }
  // Locations run in kolejnosc, code, id order from ReadPlanning. A storage location returns at
  // once, and the first other usable empty one is kept as the fallback.
  int32_t anyEmpty = 0;
  for (const TWmsLocation& location : APlanning.Locations) {
    if (APlanning.Occupied.contains(location.Id) || !usable(location)) continue;
    const TWmsZone* zone = zoneOf(location);
    if (zone && zone->Kind == wzkStorage) return location.Id;
    if (anyEmpty == 0) anyEmpty = location.Id;
  }
  return anyEmpty;
}

// Compares, per product, what a warehouse document lists with what its WMS moves cover. It returns
// only products whose uncovered quantity, as DocumentGapUncovered gives it, does not round to
// zero.
TWmsDocumentGaps TWmsTaskRepository::DocumentGaps(int32_t ACompanyId, int32_t AWarehouseId,
                                                  int32_t ADocumentId) const {
  TWmsDocumentGaps gaps;
  QHash<int32_t, qsizetype> index;
  // Creates a product's gap on first use and returns a reference into gaps. Each caller uses the
  // reference at once, before gapOf runs again, since a later append can move the list's elements.
  auto gapOf = [&](int32_t AProductId) -> TWmsDocumentGap& {
    auto found = index.constFind(AProductId);
    if (found == index.cend()) {
      TWmsDocumentGap gap;
      gap.DocumentId = ADocumentId;
      gap.WarehouseId = AWarehouseId;
      gap.ProductId = AProductId;
      found = index.insert(AProductId, gaps.size());
      gaps.append(gap);
    }
    return gaps[*found];
  };
  const TWmsSettings settings = FWms->GetSettings(ACompanyId, AWarehouseId);
  // The document's goods count while WMS is on and it lies after the boundary.
  if (settings.Enabled && ADocumentId > settings.DocumentBoundary) {
    auto lines = NewQuery(QStringLiteral(
        "SELECT p.id_towar, COALESCE(SUM(p.ilosc), 0) + 0.0 FROM magazyn_pozycja p "
        "JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument JOIN towar t ON t.id = p.id_towar "
        "WHERE p.id_magazyn_dokument = :id_dokument AND d.id_firma = :id_firma "
        "AND COALESCE(p.id_magazyn, 0) = :id_magazyn AND t.rodzaj = 1 GROUP BY p.id_towar ORDER BY p.id_towar"));
    lines->SetParam(QStringLiteral("id_dokument"), ADocumentId);
    lines->SetParam(QStringLiteral("id_firma"), ACompanyId);
    lines->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
    for (lines->Open(); !lines->Eof(); lines->Next())
      gapOf(static_cast<int32_t>(lines->FieldInteger(0))).DocumentQuantity = lines->FieldCurrency(1);
  }
  // What the document's moves cover; a product the lines above leave out is measured against its lines.
  auto moves = NewQuery(QStringLiteral(
      "SELECT r.id_towar, COALESCE(SUM(CASE WHEN r.id_wms_lokalizacja_z IS NULL THEN r.ilosc ELSE 0 END), 0) - "
      "COALESCE(SUM(CASE WHEN r.id_wms_lokalizacja_do IS NULL THEN r.ilosc ELSE 0 END), 0) + 0.0 FROM wms_ruch r "
      "WHERE r.id_magazyn_dokument = :id_dokument AND r.id_firma = :id_firma AND r.id_magazyn = :id_magazyn "
      "GROUP BY r.id_towar ORDER BY r.id_towar"));
  moves->SetParam(QStringLiteral("id_dokument"), ADocumentId);
  moves->SetParam(QStringLiteral("id_firma"), ACompanyId);
  moves->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  // Collects products that have moves but no gap yet. That includes every moved product when the
  // lines query did not run.
  QList<int32_t> unlisted;
  for (moves->Open(); !moves->Eof(); moves->Next()) {
    const int32_t product = static_cast<int32_t>(moves->FieldInteger(0));
    // Checked before gapOf, because gapOf adds the product to index.
    if (!index.contains(product)) unlisted.append(product);
    // The moves query sums what entered locations (moves without a source) less what left them
    // (moves without a target). A receipt of 10 gives 10, and take-outs of 4 give -4.
    gapOf(product).CoveredQuantity += moves->FieldCurrency(1);
  }
  // Closed before the per-product queries below open their own.
  moves->Close();
  for (const int32_t product : unlisted) {
    auto quantity = NewQuery(QStringLiteral(
        "SELECT COALESCE(SUM(ilosc), 0) + 0.0 FROM magazyn_pozycja WHERE id_magazyn_dokument = :id_dokument "
        "AND id_towar = :id_towar AND COALESCE(id_magazyn, 0) = :id_magazyn"));
    quantity->SetParam(QStringLiteral("id_dokument"), ADocumentId);
    quantity->SetParam(QStringLiteral("id_towar"), product);
    quantity->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
    // An aggregate without GROUP BY always yields one row, so the value is read without an Eof
    // check. It is 0 when the product has no lines.
    quantity->Open();
    gapOf(product).DocumentQuantity = quantity->FieldCurrency(0);
  }
  gaps.removeIf([](const TWmsDocumentGap& AGap) {
    // Rounding to Currency::Decimals, half away from zero, drops products whose remaining gap is
    // only a rounding residue.
    return DocumentGapUncovered(AGap).Round(Currency::Decimals, rndHalfAwayFromZero).IsZero();
  });
  return gaps;
}
