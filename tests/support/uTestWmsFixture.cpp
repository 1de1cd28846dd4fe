/*
 * Writes WMS rows straight into the test database. Most Add methods give Insert an insert clause,
 * a values clause and named values; Insert has DbInsertSql build the statement and returns the new
 * id. OrNull turns id 0 and empty texts into NULL. AddBatchMove and AddLedger bind each parameter
 * through the query's typed setters. AddLedger first reads the warehouse's book stock, then writes
 * moves from it in one transaction, so the located quantities follow the stored documents and
 * batches.
 */
#include "tests/support/uTestWmsFixture.h"

#include "platform/uDbConnection.h"

#include <QDate>
#include <QDateTime>

namespace {

// NULL for 0 or an empty text.
QVariant OrNull(int32_t AId) { return AId == 0 ? QVariant() : QVariant(AId); }
// The text overload of OrNull; the id overload above gives NULL for 0.
QVariant OrNull(const QString& AText) { return AText.isEmpty() ? QVariant() : QVariant(AText); }

} // namespace

int64_t TTestWmsFixture::Insert(const QString& AInsertClause, const QString& AValuesClause,
                                const std::initializer_list<std::pair<const char*, QVariant>>& AValues) {
  TDbQuery query(FConnection, DbInsertSql(FConnection, AInsertClause, AValuesClause));
  for (const auto& [name, value] : AValues) query.SetValueParam(QString::fromLatin1(name), value);
  return query.NewId();
}

int32_t TTestWmsFixture::AddZone(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode, int AKind,
                                 bool AActive) {
  // The zone's name is its code; every zone starts at version 1, and its kind is stored exactly as
  // passed.
  return static_cast<int32_t>(
      Insert(QStringLiteral("INSERT INTO wms_strefa (id_firma, id_magazyn, kod, nazwa, rodzaj, aktywna, wersja)"),
             QStringLiteral("VALUES (:id_firma, :id_magazyn, :kod, :kod, :rodzaj, :aktywna, 1)"),
             {{"id_firma", ACompanyId}, {"id_magazyn", AWarehouseId}, {"kod", ACode}, {"rodzaj", AKind},
              {"aktywna", AActive ? 1 : 0}}));
}

int32_t TTestWmsFixture::AddLocation(int32_t ACompanyId, int32_t AWarehouseId, const QString& ACode, int32_t AZoneId,
                                     const QString& ABarcode, bool AActive, bool ABlocked) {
  return static_cast<int32_t>(Insert(
      QStringLiteral("INSERT INTO wms_lokalizacja (id_firma, id_magazyn, id_wms_strefa, kod, kod_kreskowy, aktywna, "
                     "zablokowana, wersja)"),
      QStringLiteral("VALUES (:id_firma, :id_magazyn, :id_wms_strefa, :kod, :kod_kreskowy, :aktywna, :zablokowana, 1)"),
      {{"id_firma", ACompanyId}, {"id_magazyn", AWarehouseId}, {"id_wms_strefa", OrNull(AZoneId)}, {"kod", ACode},
       {"kod_kreskowy", OrNull(ABarcode)}, {"aktywna", AActive ? 1 : 0}, {"zablokowana", ABlocked ? 1 : 0}}));
}

int32_t TTestWmsFixture::AddMove(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId, int32_t AFrom,
                                 int32_t ATo, Currency AQuantity, int AKind) {
  // Every row from AddMove carries the same fixed timestamp, so ordering by data cannot tell these
  // moves apart; AddBatchMove takes its time from the caller instead.
  return static_cast<int32_t>(Insert(
      QStringLiteral("INSERT INTO wms_ruch (id_firma, id_magazyn, data, rodzaj, id_wms_lokalizacja_z, "
                     "id_wms_lokalizacja_do, id_towar, ilosc)"),
      QStringLiteral("VALUES (:id_firma, :id_magazyn, :data, :rodzaj, :z, :do, :id_towar, :ilosc)"),
      {{"id_firma", ACompanyId}, {"id_magazyn", AWarehouseId}, {"data", QDateTime(QDate(2026, 1, 2), QTime(8, 0))},
       {"rodzaj", AKind}, {"z", OrNull(AFrom)}, {"do", OrNull(ATo)}, {"id_towar", AProductId},
       {"ilosc", QVariant::fromValue(AQuantity)}}));
}

int32_t TTestWmsFixture::AddBatchMove(int32_t ACompanyId, int32_t AWarehouseId, int32_t AProductId, int32_t AFrom,
                                      int32_t ATo, Currency AQuantity, const QDateTime& ADate, const QString& ABatch,
                                      const QDate& AExpiry, int32_t ADocumentId) {
  TDbQuery query(FConnection,
                 DbInsertSql(FConnection,
                             QStringLiteral("INSERT INTO wms_ruch (id_firma, id_magazyn, data, rodzaj, "
                                            "id_wms_lokalizacja_z, id_wms_lokalizacja_do, id_towar, partia, "
                                            "data_waznosci, ilosc, id_magazyn_dokument)"),
                             QStringLiteral("VALUES (:id_firma, :id_magazyn, :data, :rodzaj, :z, :do, :id_towar, "
                                            ":partia, :data_waznosci, :ilosc, :id_dokument)")));
  query.SetParam(QStringLiteral("id_firma"), ACompanyId);
  query.SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  query.SetDateTimeParam(QStringLiteral("data"), ADate);
  // The kind follows the ends: AFrom 0 gives 1 (put-away), else ATo 0 gives 2 (take-out), else 3
  // (transfer). AFrom 0 with ATo 5 gives 1, 5 and 0 give 2, 5 and 6 give 3, and both 0 give 1.
  query.SetParam(QStringLiteral("rodzaj"), AFrom == 0 ? 1 : ATo == 0 ? 2 : 3);
  query.SetIntegerParam(QStringLiteral("z"), AFrom);
  query.SetIntegerParam(QStringLiteral("do"), ATo);
  query.SetParam(QStringLiteral("id_towar"), AProductId);
  query.SetTextParam(QStringLiteral("partia"), ABatch);
  query.SetDateParam(QStringLiteral("data_waznosci"), AExpiry);
  query.SetCurrencyParam(QStringLiteral("ilosc"), AQuantity);
  query.SetIntegerParam(QStringLiteral("id_dokument"), ADocumentId);
  return static_cast<int32_t>(query.NewId());
}

int32_t TTestWmsFixture::AddSettings(int32_t ACompanyId, int32_t AWarehouseId, bool AEnabled,
                                     int32_t AReceivingLocationId, int32_t AShippingLocationId) {
  return static_cast<int32_t>(Insert(
      QStringLiteral("INSERT INTO wms_magazyn (id_firma, id_magazyn, wlaczony, id_wms_lokalizacja_przyjec, "
                     "id_wms_lokalizacja_wydan, wersja)"),
      QStringLiteral("VALUES (:id_firma, :id_magazyn, :wlaczony, :przyjec, :wydan, 1)"),
      {{"id_firma", ACompanyId}, {"id_magazyn", AWarehouseId}, {"wlaczony", AEnabled ? 1 : 0},
       {"przyjec", OrNull(AReceivingLocationId)}, {"wydan", OrNull(AShippingLocationId)}}));
}

int32_t TTestWmsFixture::AddProductPlace(int32_t ACompanyId, int32_t AProductId, int32_t AWarehouseId,
                                         int32_t ALocationId) {
  return static_cast<int32_t>(
      Insert(QStringLiteral("INSERT INTO wms_towar (id_firma, id_towar, id_magazyn, id_wms_lokalizacja, wersja)"),
             QStringLiteral("VALUES (:id_firma, :id_towar, :id_magazyn, :id_wms_lokalizacja, 1)"),
             {{"id_firma", ACompanyId}, {"id_towar", AProductId}, {"id_magazyn", AWarehouseId},
              {"id_wms_lokalizacja", OrNull(ALocationId)}}));
}

// The returned count is the number of rows actually written.
int TTestWmsFixture::AddLedger(int32_t ACompanyId, int32_t AWarehouseId, const QList<int32_t>& ALocations,
                               int AMoves) {
  // One stock to place: a product, or a product's batch and expiry, with its book quantity and the
  // index of the location it is at now.
  struct TStock {
    int32_t ProductId;
    QString Batch;
    QDate Expiry;
    Currency Quantity;
    int Location; // index into ALocations
  };
  QList<TStock> stocks;
  // The first branch sums the document lines of items without batches (towar.rodzaj 1, partie 0)
  // per product, with NULL batch and expiry. The second sums magazyn_partia per product, batch and
  // expiry for items that track batches. COALESCE lets warehouse 0 match lines whose warehouse is
  // NULL.
  TDbQuery book(FConnection,
                QStringLiteral("SELECT t.id, NULL, NULL, SUM(p.ilosc) FROM magazyn_pozycja p JOIN towar t ON t.id = p.id_towar "
                               "WHERE t.id_firma = :id_firma AND t.rodzaj = 1 AND t.partie = 0 "
                               "AND COALESCE(p.id_magazyn, 0) = :id_magazyn GROUP BY t.id "
                               "UNION ALL SELECT t.id, b.partia, b.data_waznosci, SUM(b.ilosc) FROM magazyn_partia b "
                               "JOIN towar t ON t.id = b.id_towar WHERE t.id_firma = :id_firma AND t.rodzaj = 1 "
                               "AND t.partie = 1 AND b.id_magazyn = :id_magazyn GROUP BY t.id, b.partia, b.data_waznosci"));
  book.SetParam(QStringLiteral("id_firma"), ACompanyId);
  book.SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  // Only quantities above 0 are kept. Each kept stock starts at the next location in turn: with 3
  // locations, stocks 0, 1, 2 and 3 start at indexes 0, 1, 2 and 0. qMax keeps the modulo off zero
  // when ALocations is empty.
  for (book.Open(); !book.Eof(); book.Next())
    if (const Currency quantity = book.FieldCurrency(3); quantity.Sign() > 0)
      stocks.append({static_cast<int32_t>(book.FieldInteger(0)), book.FieldText(1), book.FieldDate(2), quantity,
                     static_cast<int>(stocks.size() % qMax<qsizetype>(1, ALocations.size()))});
  book.Close();
  // With no stock, no locations or no moves requested, nothing is written and 0 is returned; the
  // book query has still run.
  if (stocks.isEmpty() || ALocations.isEmpty() || AMoves <= 0) return 0;
  TDbQuery insert(FConnection,
                  DbInsertSql(FConnection,
                              QStringLiteral("INSERT INTO wms_ruch (id_firma, id_magazyn, data, uzytkownik, rodzaj, "
                                             "id_wms_lokalizacja_z, id_wms_lokalizacja_do, id_towar, partia, "
                                             "data_waznosci, ilosc)"),
                              QStringLiteral("VALUES (:id_firma, :id_magazyn, :data, 'test', :rodzaj, :z, :do, :id_towar, "
                                             ":partia, :data_waznosci, :ilosc)")));
  insert.SetParam(QStringLiteral("id_firma"), ACompanyId);
  insert.SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  // Row i is stamped 30·i seconds after start, so rows sort by time in the order they are written;
  // row 4, for example, is 2 minutes after start.
  const QDateTime start(QDate(2026, 1, 1), QTime(6, 0));
  FConnection.StartTransaction();
  try {
    // The first stocks.size() rows put each stock away whole (kind 1, from NULL into its start
    // location). Later rows go through the stocks again and move each stock whole one location on
    // (kind 3). With 2 stocks, 3 locations and 5 moves: stock 0 goes to location 0 and stock 1 to
    // location 1, then stock 0 moves 0→1, stock 1 moves 1→2, and stock 0 moves 1→2.
    for (int i = 0; i < AMoves; ++i) {
      TStock& stock = stocks[i % stocks.size()];
      const bool putAway = i < stocks.size();
      const int from = stock.Location;
      // The location index moves on only after from has saved the old one, so z gets the old
      // location and do gets the new one.
      if (!putAway) stock.Location = (stock.Location + 1) % ALocations.size();
      insert.SetDateTimeParam(QStringLiteral("data"), start.addSecs(30LL * i));
      insert.SetParam(QStringLiteral("rodzaj"), putAway ? 1 : 3);
      insert.SetIntegerParam(QStringLiteral("z"), putAway ? 0 : ALocations[from]);
      insert.SetIntegerParam(QStringLiteral("do"), ALocations[stock.Location]);
      insert.SetParam(QStringLiteral("id_towar"), stock.ProductId);
      insert.SetTextParam(QStringLiteral("partia"), stock.Batch);
      insert.SetDateParam(QStringLiteral("data_waznosci"), stock.Expiry);
      insert.SetCurrencyParam(QStringLiteral("ilosc"), stock.Quantity);
      insert.ExecSQL();
      // With one location a transfer has nowhere to go: only the put-aways are written.
      if (ALocations.size() == 1 && i + 1 >= stocks.size()) {
        // The commit happens here because the early return skips the commit after the loop.
        FConnection.Commit();
        return i + 1;
      }
    }
    FConnection.Commit();
  } catch (...) {
    FConnection.Rollback();
    throw;
  }
  // With two or more locations every requested row is written, so AMoves is returned.
  return AMoves;
}
