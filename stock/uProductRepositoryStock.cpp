// Stock figures and movements of TProductRepository, and the row readers of documents and lines.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProductAmounts.h"

#include <QHash>
#include <QSet>

namespace {

// Lines without a warehouse belong to the main warehouse 0.
const QString LineWarehouseSql = QStringLiteral("COALESCE(p.id_magazyn, 0)");

QString WarehouseCondition(int32_t AWarehouseId) {
  return AWarehouseId >= 0 ? QStringLiteral(" AND ") + LineWarehouseSql + QStringLiteral(" = :id_magazyn") : QString();
}

int32_t IntegerOf(const TDbQuery& AQuery, const char* AName) {
  return static_cast<int32_t>(AQuery.FieldInteger(QString::fromLatin1(AName)));
}

QString TextOf(const TDbQuery& AQuery, const char* AName) { return AQuery.FieldText(QString::fromLatin1(AName)); }

// Item id -> stock in a warehouse (-1: all), from a query grouped by item (and warehouse).
using TStockByItem = QHash<int32_t, Currency>;

// One stock-at-a-day row: the catalogue item with its stock and FIFO figures.
TProduct StockRow(const TProduct& AProduct, Currency AStock, Currency AValue) {
  TProduct Row = AProduct;
  Row.Stock = AStock;
  Row.Available = AStock;
  Row.FifoValue = AValue;
  Row.HasFifoValue = true;
  if (AStock.Sign() > 0) Row.PurchasePrice = DivideAmounts(AValue, AStock);
  return Row;
}

} // namespace

Currency TProductRepository::StockOf(int32_t AProductId, int32_t AExceptDocumentId, int32_t AWarehouseId) const {
  auto Query = NewQuery(QStringLiteral("SELECT COALESCE(SUM(p.ilosc), 0) + 0.0 FROM magazyn_pozycja p "
                                       "WHERE p.id_towar = :id_towar AND p.id_magazyn_dokument <> :id_wyjatek") +
                        WarehouseCondition(AWarehouseId));
  Query->SetParam(QStringLiteral("id_towar"), AProductId);
  Query->SetParam(QStringLiteral("id_wyjatek"), AExceptDocumentId);
  Query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  Query->Open();
  return Query->Eof() ? Currency() : Query->FieldCurrency(0);
}

TProducts TProductRepository::GetStockAt(int32_t ACompanyId, const QDate& ADate, int32_t AWarehouseId) {
  QHash<int32_t, TStockByItem> Stock = StocksAt(ACompanyId, ADate, AWarehouseId >= 0);
  const TStockByItem& InWarehouse = Stock[AWarehouseId >= 0 ? AWarehouseId : -1];

  TProducts Result;
  for (const TProduct& Item : GetProducts(ACompanyId, MakeProductFilter({pkGoods}, true))) {
    const auto Found = InWarehouse.constFind(Item.Id);
    if (Found == InWarehouse.cend() || Found->Sign() == 0) continue;
    Result.append(Item);
    Result.last().Stock = *Found;
  }
  const QHash<int32_t, Currency> Values = FifoValuesAt(ACompanyId, ADate, AWarehouseId, Result);
  for (TProduct& Row : Result) Row = StockRow(Row, Row.Stock, Values.value(Row.Id));
  return Result;
}

TWarehouseStocks TProductRepository::GetWarehouseStockAt(int32_t ACompanyId, const QDate& ADate) {
  // One pass: the stock of every warehouse from one grouped query, one FIFO run per item valued per
  // warehouse. The figures equal GetStockAt of each warehouse.
  const TWarehouses Warehouses = GetWarehouses(ACompanyId, true);
  QList<int32_t> WarehouseIds{0};
  for (const TWarehouse& W : Warehouses) WarehouseIds.append(W.Id);

  QHash<int32_t, TStockByItem> Stock = StocksAt(ACompanyId, ADate, true);
  TProducts Items;
  for (const TProduct& Item : GetProducts(ACompanyId, MakeProductFilter({pkGoods}, true)))
    for (int32_t WarehouseId : WarehouseIds)
      if (Stock.value(WarehouseId).value(Item.Id).Sign() != 0) {
        Items.append(Item);
        break;
      }

  // Item id -> value per entry of WarehouseIds.
  QHash<int32_t, QList<Currency>> Values;
  ValueFifoAt(ACompanyId, ADate, Items, [&](const TProduct& AItem, const TFifoResult& AResult) {
    QList<Currency>& Row = Values[AItem.Id];
    for (int32_t WarehouseId : WarehouseIds) Row.append(AResult.Value(WarehouseId));
  });

  TWarehouseStocks Result;
  for (qsizetype w = 0; w < WarehouseIds.size(); ++w) {
    const int32_t WarehouseId = WarehouseIds[w];
    const TStockByItem& InWarehouse = Stock[WarehouseId];
    const QString Name = WarehouseNameIn(Warehouses, WarehouseId);
    for (const TProduct& Item : Items) {
      const Currency Quantity = InWarehouse.value(Item.Id);
      if (Quantity.Sign() == 0) continue;
      const auto Value = Values.constFind(Item.Id);
      TWarehouseStock Row;
      Row.Product = StockRow(Item, Quantity, Value == Values.cend() ? Currency() : Value->at(w));
      Row.WarehouseId = WarehouseId;
      Row.WarehouseName = Name;
      Result.append(Row);
    }
  }
  return Result;
}

TStockTurnoverMovements TProductRepository::GetTurnoverMovements(int32_t ACompanyId, const QDate& ADateTo,
                                                                 int32_t AWarehouseId) const {
  auto Query = NewQuery(
      QStringLiteral("SELECT p.id_towar, d.id, d.rodzaj, d.data, p.ilosc, p.cena, ") + LineWarehouseSql +
      QStringLiteral(" FROM magazyn_pozycja p JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument "
                     "WHERE d.id_firma = :id_firma") +
      (ADateTo.isValid() ? QStringLiteral(" AND d.data < :dzien_po") : QString()) + WarehouseCondition(AWarehouseId) +
      QStringLiteral(" ORDER BY d.data, d.id, p.kolejnosc, p.id"));
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  Query->SetDateParam(QStringLiteral("dzien_po"), ADateTo.addDays(1));
  Query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  TStockTurnoverMovements Result;
  Result.reserve(256);
  for (Query->Open(); !Query->Eof(); Query->Next()) {
    if (Result.size() == Result.capacity()) Result.reserve(Result.capacity() * 2);
    Result.append(TStockTurnoverMovement::Make(
        static_cast<int32_t>(Query->FieldInteger(0)), static_cast<int32_t>(Query->FieldInteger(1)),
        StockDocumentKindOf(static_cast<int>(Query->FieldInteger(2))), Query->FieldDate(3), Query->FieldCurrency(4),
        Query->FieldCurrency(5), static_cast<int32_t>(Query->FieldInteger(6))));
  }
  Result.squeeze();
  return Result;
}

TStockMovements TProductRepository::GetMovements(int32_t AProductId) const {
  auto Query = NewQuery(QStringLiteral(
      "SELECT d.id, d.rodzaj, d.rok, d.numer_kolejny, d.data, p.ilosc, p.cena, d.numer_zrodla, d.opis, p.id_magazyn, "
      "m.nazwa FROM magazyn_pozycja p JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument "
      "LEFT JOIN magazyn m ON m.id = p.id_magazyn WHERE p.id_towar = :id_towar "
      "ORDER BY d.data, d.id, p.kolejnosc, p.id"));
  Query->SetParam(QStringLiteral("id_towar"), AProductId);
  TStockMovements Result;
  Currency Balance;
  for (Query->Open(); !Query->Eof(); Query->Next()) {
    TStockDocument Header;
    Header.Kind = StockDocumentKindOf(static_cast<int>(Query->FieldInteger(1)));
    Header.Year = static_cast<int32_t>(Query->FieldInteger(2));
    Header.Sequence = static_cast<int32_t>(Query->FieldInteger(3));
    TStockMovement M;
    M.DocumentId = static_cast<int32_t>(Query->FieldInteger(0));
    M.Kind = Header.Kind;
    M.Number = StockDocumentNumber(Header);
    M.Date = Query->FieldDate(4);
    M.Quantity = Query->FieldCurrency(5);
    M.Price = Query->FieldCurrency(6);
    Balance += M.Quantity;
    M.Balance = Balance;
    M.SourceNumber = Query->FieldText(7);
    M.Description = Query->FieldText(8);
    M.WarehouseId = static_cast<int32_t>(Query->FieldInteger(9));
    M.WarehouseName = M.WarehouseId == 0 ? MainWarehouseName : Query->FieldText(10);
    Result.append(M);
  }
  return Result;
}

// ---- Stock routines ----

QHash<int32_t, QHash<int32_t, Currency>> TProductRepository::StocksAt(int32_t ACompanyId, const QDate& ADate,
                                                                      bool APerWarehouse) const {
  auto Query = NewQuery(
      QStringLiteral("SELECT p.id_towar, ") + (APerWarehouse ? LineWarehouseSql : QStringLiteral("-1")) +
      QStringLiteral(", COALESCE(SUM(p.ilosc), 0) + 0.0 FROM magazyn_pozycja p "
                     "JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument "
                     "WHERE d.id_firma = :id_firma AND d.data < :dzien_po GROUP BY p.id_towar") +
      (APerWarehouse ? QStringLiteral(", ") + LineWarehouseSql : QString()));
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  Query->SetDateParam(QStringLiteral("dzien_po"), ADate.addDays(1));
  QHash<int32_t, QHash<int32_t, Currency>> Result;
  for (Query->Open(); !Query->Eof(); Query->Next())
    Result[static_cast<int32_t>(Query->FieldInteger(1))].insert(static_cast<int32_t>(Query->FieldInteger(0)),
                                                                Query->FieldCurrency(2));
  return Result;
}

void TProductRepository::ValueFifoAt(int32_t ACompanyId, const QDate& ADate, const TProducts& AProducts,
                                     const std::function<void(const TProduct&, const TFifoResult&)>& AOnItem) {
  if (AProducts.isEmpty()) return;
  const QHash<int32_t, Currency> OpeningPrices = LoadOpeningPrices();
  FifoBoundary();

  QSet<int32_t> Wanted;
  for (const TProduct& Item : AProducts) Wanted.insert(Item.Id);

  auto Query = NewQuery(FifoMoveSelectSql() +
                        QStringLiteral(" WHERE d.id_firma = :id_firma AND d.data < :dzien_po"));
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  Query->SetDateParam(QStringLiteral("dzien_po"), ADate.addDays(1));
  QHash<int32_t, TFifoMoves> Moves;
  Query->Open();
  const int ProductField = Query->FieldIndex(QStringLiteral("id_towar"));
  for (; !Query->Eof(); Query->Next()) {
    const int32_t ProductId = static_cast<int32_t>(Query->FieldInteger(ProductField));
    if (Wanted.contains(ProductId)) Moves[ProductId].append(ReadFifoMove(*Query));
  }
  Query.reset();

  for (const TProduct& Item : AProducts) {
    const auto ItemMoves = Moves.constFind(Item.Id);
    if (ItemMoves == Moves.cend()) continue;
    const Currency Opening = OpeningPrices.value(Item.Id, Item.PurchasePrice);
    AOnItem(Item, TStockFifo::Run(*ItemMoves, Item.TrackBatches, Opening, Item.PurchasePrice, ADate));
  }
}

QHash<int32_t, Currency> TProductRepository::FifoValuesAt(int32_t ACompanyId, const QDate& ADate, int32_t AWarehouseId,
                                                          const TProducts& AProducts) {
  QHash<int32_t, Currency> Result;
  ValueFifoAt(ACompanyId, ADate, AProducts, [&](const TProduct& AItem, const TFifoResult& AResult) {
    Result.insert(AItem.Id, AResult.Value(AWarehouseId < 0 ? -1 : AWarehouseId));
  });
  return Result;
}

// ---- Row readers ----

TStockDocument TProductRepository::ReadDocumentRow(const TDbQuery& AQuery) {
  TStockDocument D;
  D.Id = IntegerOf(AQuery, "id");
  D.CompanyId = IntegerOf(AQuery, "id_firma");
  D.Kind = StockDocumentKindOf(IntegerOf(AQuery, "rodzaj"));
  D.Year = IntegerOf(AQuery, "rok");
  D.Sequence = IntegerOf(AQuery, "numer_kolejny");
  D.Date = AQuery.FieldDate(QStringLiteral("data"));
  D.Description = TextOf(AQuery, "opis");
  D.Source = StockSourceOf(IntegerOf(AQuery, "zrodlo"));
  D.SourceId = IntegerOf(AQuery, "id_zrodlo");
  D.SourceNumber = TextOf(AQuery, "numer_zrodla");
  D.WarehouseId = IntegerOf(AQuery, "id_magazyn");
  D.TargetWarehouseId = IntegerOf(AQuery, "id_magazyn_docelowy");
  D.Party = TStockParty::Make(IntegerOf(AQuery, "id_kontrahent"), TextOf(AQuery, "kontrahent_nazwa"),
                              TextOf(AQuery, "kontrahent_identyfikator"));
  D.InvoiceId = IntegerOf(AQuery, "id_faktura_wz");
  D.InvoiceNumber = TextOf(AQuery, "numer_faktury_wz");
  D.OrderId = IntegerOf(AQuery, "id_zamowienie");
  if (D.OrderId != 0)
    D.OrderNumber =
        Format(QStringLiteral("ZK %d/%d"), IntegerOf(AQuery, "zamowienie_numer"), IntegerOf(AQuery, "zamowienie_rok"));
  D.PurchaseInvoiceId = IntegerOf(AQuery, "id_faktura_zakupu");
  D.PurchaseInvoiceNumber = TextOf(AQuery, "numer_faktury_zakupu");
  D.WarehouseName = D.WarehouseId == 0 ? MainWarehouseName : TextOf(AQuery, "magazyn_nazwa");
  if (D.TargetWarehouseId != 0)
    D.TargetWarehouseName = TextOf(AQuery, "magazyn_docelowy_nazwa");
  else if (D.Kind == sdkTransfer)
    D.TargetWarehouseName = MainWarehouseName;
  D.CreatedBy = TextOf(AQuery, "utworzyl");
  D.CreatedAt = AQuery.FieldDateTime(QStringLiteral("data_utworzenia"));
  D.ModifiedBy = TextOf(AQuery, "zmienil");
  D.ModifiedAt = AQuery.FieldDateTime(QStringLiteral("data_modyfikacji"));
  D.Version = IntegerOf(AQuery, "wersja");
  return D;
}

TStockLine TProductRepository::ReadLineRow(const TDbQuery& AQuery) {
  TStockLine L;
  L.Id = IntegerOf(AQuery, "id");
  L.DocumentId = IntegerOf(AQuery, "id_magazyn_dokument");
  L.Position = IntegerOf(AQuery, "kolejnosc");
  L.ProductId = IntegerOf(AQuery, "id_towar");
  L.Quantity = AQuery.FieldCurrency(QStringLiteral("ilosc"));
  L.Price = AQuery.FieldCurrency(QStringLiteral("cena"));
  L.Role = StockLineRoleOf(IntegerOf(AQuery, "rola"));
  L.SetId = IntegerOf(AQuery, "id_towar_zestaw");
  L.WarehouseId = IntegerOf(AQuery, "id_magazyn");
  L.LineUnit = TextOf(AQuery, "jednostka_pozycji");
  L.Factor = L.LineUnit.isEmpty() ? Currency::FromInt(1) : AQuery.FieldCurrency(QStringLiteral("przelicznik"));
  if (L.Factor.Sign() <= 0) {
    L.LineUnit.clear();
    L.Factor = Currency::FromInt(1);
  }
  L.Batch = TextOf(AQuery, "partia");
  L.Expiry = AQuery.FieldDate(QStringLiteral("data_waznosci"));
  L.BatchLineId = IntegerOf(AQuery, "id_partia");
  L.Code = TextOf(AQuery, "kod");
  L.Name = TextOf(AQuery, "nazwa");
  L.UnitName = TextOf(AQuery, "jednostka");
  L.SetName = TextOf(AQuery, "zestaw_nazwa");
  L.WarehouseName = L.WarehouseId == 0 ? MainWarehouseName : TextOf(AQuery, "magazyn_nazwa");
  return L;
}

void TProductRepository::SetLineUnitParams(TDbQuery& AQuery, const TStockLine& ALine) {
  const Currency Factor = StockLineFactor(ALine);
  if (!ALine.LineUnit.isEmpty() && Factor != Currency::FromInt(1)) {
    AQuery.SetTextParam(QStringLiteral("jednostka"), ALine.LineUnit);
    AQuery.SetCurrencyParam(QStringLiteral("przelicznik"), Factor);
  } else {
    AQuery.SetNullParam(QStringLiteral("jednostka"));
    AQuery.SetNullParam(QStringLiteral("przelicznik"));
  }
}
