#include "tests/support/uTestWmsFixture.h"

#include "platform/uDbConnection.h"

#include <QDateTime>

namespace {

// NULL for 0 or an empty text.
QVariant OrNull(int32_t AId) { return AId == 0 ? QVariant() : QVariant(AId); }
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
  return static_cast<int32_t>(Insert(
      QStringLiteral("INSERT INTO wms_ruch (id_firma, id_magazyn, data, rodzaj, id_wms_lokalizacja_z, "
                     "id_wms_lokalizacja_do, id_towar, ilosc)"),
      QStringLiteral("VALUES (:id_firma, :id_magazyn, :data, :rodzaj, :z, :do, :id_towar, :ilosc)"),
      {{"id_firma", ACompanyId}, {"id_magazyn", AWarehouseId}, {"data", QDateTime(QDate(2026, 1, 2), QTime(8, 0))},
       {"rodzaj", AKind}, {"z", OrNull(AFrom)}, {"do", OrNull(ATo)}, {"id_towar", AProductId},
       {"ilosc", QVariant::fromValue(AQuantity)}}));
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
