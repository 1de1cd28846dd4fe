// Stock figures and movements of TProductRepository, and the row readers of documents and lines.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRows.h"
#include "stock/uStockQueries.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <vector>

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

// A day as a number and back; an invalid date is 0.
int32_t DayNumber(const QDate& ADate) { return ADate.isValid() ? static_cast<int32_t>(ADate.toJulianDay()) : 0; }
QDate DayOf(int32_t ANumber) { return ANumber != 0 ? QDate::fromJulianDay(ANumber) : QDate(); }

// The firm's documents of one read, in the order they were read, found by id: a firm's lines are then
// read in one pass in table order and matched here, instead of joined and sorted by the database.
class TDocumentIndex {
public:
  struct TEntry {
    QDate Date;
    int32_t Day = 0; // DayNumber(Date)
    int8_t Kind = 0; // as stored
  };

  // The firm's documents dated before ADayAfter (invalid: every date), by date and id.
  TDocumentIndex(TDbConnection& AConnection, int32_t ACompanyId, const QDate& ADayAfter) {
    TDbQuery Query(AConnection,
                   QStringLiteral("SELECT id, rodzaj, data FROM magazyn_dokument WHERE id_firma = :id_firma") +
                       (ADayAfter.isValid() ? QStringLiteral(" AND data < :dzien_po") : QString()) +
                       QStringLiteral(" ORDER BY data, id"));
    Query.SetParam(QStringLiteral("id_firma"), ACompanyId);
    Query.SetDateParam(QStringLiteral("dzien_po"), ADayAfter);
    std::vector<int64_t> Ids;
    for (Query.Open(); !Query.Eof(); Query.Next()) {
      Ids.push_back(Query.FieldInteger(0));
      TEntry& Entry = FEntries.emplace_back();
      Entry.Kind = static_cast<int8_t>(Query.FieldInteger(1));
      Entry.Date = Query.FieldDate(2);
      Entry.Day = DayNumber(Entry.Date);
    }
    const int64_t Highest = Ids.empty() ? 0 : *std::max_element(Ids.cbegin(), Ids.cend());
    FDense = Highest < 8 * static_cast<int64_t>(Ids.size()) + 65536;
    if (FDense) FSlots.assign(static_cast<size_t>(Highest) + 1, -1);
    for (size_t i = 0; i < Ids.size(); ++i) {
      if (FDense) FSlots[static_cast<size_t>(Ids[i])] = static_cast<int32_t>(i);
      else FSparse.insert(Ids[i], static_cast<int32_t>(i));
    }
  }

  // The document's place in the read, -1 when it is not among them.
  int32_t Find(int64_t AId) const {
    if (FDense) return AId >= 0 && AId < static_cast<int64_t>(FSlots.size()) ? FSlots[static_cast<size_t>(AId)] : -1;
    return FSparse.value(AId, -1);
  }
  const TEntry& At(int32_t APlace) const { return FEntries[static_cast<size_t>(APlace)]; }
  int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }

private:
  std::vector<TEntry> FEntries;
  bool FDense = true;
  std::vector<int32_t> FSlots;   // id -> place, -1 none
  QHash<int64_t, int32_t> FSparse;
};

// One move as the valuation at a day reads it: a TFifoMove without the fields that are mostly empty
// (batch, expiry, chosen batch line), which wait in a side list. A firm's moves run into millions, so
// the record is small and the list grows by blocks that are never copied.
struct TReadMove {
  Currency Quantity;
  Currency Price;
  int32_t LineId = 0;
  int32_t DocumentId = 0;
  int32_t Position = 0;
  int32_t WarehouseId = 0;
  int32_t Day = 0;
  int32_t Item = 0;     // the item's entry in the valued list
  int32_t Details = -1; // into the details, -1 none
  int8_t Role = 0;      // as stored
  int8_t Kind = 0;      // as stored
};

// The moves of the valued items in reading order, and then grouped by item (a counting sort, which
// keeps the reading order within an item).
class TReadMoves {
public:
  explicit TReadMoves(const TProducts& AItems) : FCounts(static_cast<size_t>(AItems.size()) + 1, 0) {
    int32_t Highest = 0;
    for (const TProduct& Item : AItems) Highest = std::max(Highest, Item.Id);
    FEntryOf.assign(static_cast<size_t>(Highest) + 1, -1);
    for (qsizetype i = 0; i < AItems.size(); ++i)
      if (const int32_t Id = AItems[i].Id; Id >= 0 && FEntryOf[Id] < 0) FEntryOf[Id] = static_cast<int32_t>(i);
  }

  // The item's entry in the valued list, -1 when it is not valued.
  int32_t EntryOf(int64_t AProductId) const {
    return AProductId >= 0 && AProductId < static_cast<int64_t>(FEntryOf.size()) ? FEntryOf[AProductId] : -1;
  }

  TReadMove& Append(int32_t AEntry) {
    if (FCount % BlockSize == 0) {
      FBlocks.emplace_back();
      FBlocks.back().reserve(BlockSize);
    }
    ++FCount;
    ++FCounts[AEntry + 1];
    TReadMove& Move = FBlocks.back().emplace_back();
    Move.Item = AEntry;
    return Move;
  }

  void SetDetails(TReadMove& AMove, const QString& ABatch, const QDate& AExpiry, int32_t ARequestedLineId) {
    AMove.Details = static_cast<int32_t>(FDetails.size());
    FDetails.push_back({ABatch, AExpiry, ARequestedLineId});
  }

  // After the last Append: the moves of each entry become a range of the grouped order.
  void Group() {
    for (size_t i = 1; i < FCounts.size(); ++i) FCounts[i] += FCounts[i - 1];
    std::vector<int32_t> Next(FCounts.begin(), FCounts.end() - 1);
    FOrder.resize(static_cast<size_t>(FCount));
    for (int32_t i = 0; i < FCount; ++i) FOrder[Next[At(i).Item]++] = i;
  }

  // The moves of entry AEntry, appended to AMoves.
  void MovesOf(int32_t AEntry, int32_t ABoundary, TFifoMoves& AMoves) const {
    for (int32_t k = FCounts[AEntry]; k < FCounts[AEntry + 1]; ++k) AMoves.append(Move(FOrder[k], ABoundary));
  }

  bool HasMoves(int32_t AEntry) const { return FCounts[AEntry + 1] > FCounts[AEntry]; }

private:
  static constexpr int BlockBits = 16;
  static constexpr int32_t BlockSize = 1 << BlockBits;

  struct TDetails {
    QString Batch;
    QDate Expiry;
    int32_t RequestedLineId = 0;
  };

  const TReadMove& At(int32_t AIndex) const { return FBlocks[AIndex >> BlockBits][AIndex & (BlockSize - 1)]; }

  TFifoMove Move(int32_t AIndex, int32_t ABoundary) const {
    const TReadMove& Read = At(AIndex);
    TFifoMove Move;
    Move.LineId = Read.LineId;
    Move.DocumentId = Read.DocumentId;
    Move.Position = Read.Position;
    Move.Quantity = Read.Quantity;
    Move.Price = Read.Price;
    Move.Role = StockLineRoleOf(Read.Role);
    Move.WarehouseId = Read.WarehouseId;
    if (Read.Details >= 0) {
      const TDetails& Details = FDetails[Read.Details];
      Move.Batch = Details.Batch;
      Move.Expiry = Details.Expiry;
      Move.RequestedLineId = Details.RequestedLineId;
    }
    Move.Kind = StockDocumentKindOf(Read.Kind);
    Move.Date = DayOf(Read.Day);
    Move.Opening = Move.LineId <= ABoundary;
    return Move;
  }

  std::vector<int32_t> FEntryOf; // item id -> entry, -1 none
  std::vector<int32_t> FCounts;  // per entry + 1: the count, then after Group the start of its range
  std::vector<std::vector<TReadMove>> FBlocks;
  std::vector<TDetails> FDetails;
  std::vector<int32_t> FOrder;
  int32_t FCount = 0;
};

// Every goods item of the firm by id, without its stock and FIFO sums (the stock rows set their own).
TProducts FirmGoods(TDbConnection& AConnection, int32_t ACompanyId) {
  static const QString Sql = QStringLiteral("SELECT ") + ProductRowMapping().SelectList(u"t") +
                             QStringLiteral(" FROM towar t WHERE t.id_firma = :id_firma ORDER BY t.id");
  TDbQuery Query(AConnection, Sql);
  Query.SetParam(QStringLiteral("id_firma"), ACompanyId);
  Query.Open();
  const TDbRowReader<TProduct> Reader(ProductRowMapping(), Query);
  TProducts Items;
  for (; !Query.Eof(); Query.Next()) {
    TProduct Item = Reader.Read();
    if (IsGoodsKind(Item.Kind)) Items.append(std::move(Item));
  }
  return Items;
}

// The catalogue's order: by name, then code, without regard to case.
void SortByName(TProducts& AItems) {
  QCollator Collator{QLocale()};
  Collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(AItems.begin(), AItems.end(), [&](const TProduct& A, const TProduct& B) {
    const int ByName = Collator.compare(A.Name, B.Name);
    return ByName != 0 ? ByName < 0 : Collator.compare(A.Code, B.Code) < 0;
  });
}

// The stock at the end of a day of the items of a TReadMoves list: per warehouse slot, per entry.
using TSlotStocks = std::vector<std::vector<Currency>>;

// Reads the firm's lines of documents dated up to the end of ADate in one pass over the lines in table
// order: the moves of the listed items into AMoves, and their stock into AStocks, one slot per entry
// of AWarehouseIds (empty: a single slot over every warehouse; lines without a warehouse are in 0).
void ReadFirmLines(TDbConnection& AConnection, int32_t ACompanyId, const QDate& ADate,
                   const QList<int32_t>& AWarehouseIds, qsizetype AItemCount, TReadMoves& AMoves, TSlotStocks& AStocks) {
  const TDocumentIndex Documents(AConnection, ACompanyId, ADate.addDays(1));
  AStocks.assign(std::max<size_t>(1, static_cast<size_t>(AWarehouseIds.size())),
                 std::vector<Currency>(static_cast<size_t>(AItemCount)));
  // The columns of ReadFifoMove after the document.
  TDbQuery Query(AConnection, QStringLiteral(
      "SELECT p.id_magazyn_dokument, p.id, p.id_towar, p.kolejnosc, p.ilosc, p.cena, p.rola, p.id_magazyn, p.partia, "
      "p.data_waznosci, p.id_partia FROM magazyn_pozycja p"));
  for (Query.Open(); !Query.Eof(); Query.Next()) {
    const int32_t Document = Documents.Find(Query.FieldInteger(0));
    if (Document < 0) continue;
    const int32_t Entry = AMoves.EntryOf(Query.FieldInteger(2));
    if (Entry < 0) continue;
    TReadMove& Move = AMoves.Append(Entry);
    Move.LineId = static_cast<int32_t>(Query.FieldInteger(1));
    Move.DocumentId = static_cast<int32_t>(Query.FieldInteger(0));
    Move.Position = static_cast<int32_t>(Query.FieldInteger(3));
    Move.Quantity = Query.FieldCurrency(4);
    Move.Price = Query.FieldCurrency(5);
    Move.Role = static_cast<int8_t>(Query.FieldInteger(6));
    Move.WarehouseId = static_cast<int32_t>(Query.FieldInteger(7));
    if (!Query.FieldIsNull(8) || !Query.FieldIsNull(9) || !Query.FieldIsNull(10))
      AMoves.SetDetails(Move, Query.FieldText(8), Query.FieldDate(9), static_cast<int32_t>(Query.FieldInteger(10)));
    const TDocumentIndex::TEntry& Header = Documents.At(Document);
    Move.Kind = Header.Kind;
    Move.Day = Header.Day;
    const qsizetype Slot = AWarehouseIds.isEmpty() ? 0 : AWarehouseIds.indexOf(Move.WarehouseId);
    if (Slot >= 0) {
      Currency& Stock = AStocks[static_cast<size_t>(Slot)][static_cast<size_t>(Entry)];
      Stock = StoredAdd(Stock, Move.Quantity);
    }
  }
  AMoves.Group();
}

// Runs the FIFO valuation up to ADate of each of AItems that has moves in ARead.
template <typename TOnItem>
void ValueItems(const TReadMoves& ARead, const TProducts& AItems, const QHash<int32_t, Currency>& AOpeningPrices,
                int32_t ABoundary, const QDate& ADate, TOnItem AOnItem) {
  TFifoMoves Moves; // one list for every item's run, so its memory is taken once
  for (const TProduct& Item : AItems) {
    const int32_t Entry = ARead.EntryOf(Item.Id);
    if (Entry < 0 || !ARead.HasMoves(Entry)) continue;
    Moves.clear();
    ARead.MovesOf(Entry, ABoundary, Moves);
    const Currency Opening = AOpeningPrices.value(Item.Id, Item.PurchasePrice);
    AOnItem(Item, TStockFifo::Run(Moves, Item.TrackBatches, Opening, Item.PurchasePrice, ADate));
  }
}

// One stock-at-a-day row: the catalogue item with its stock and FIFO figures.
TProduct StockRow(const TProduct& AProduct, Currency AStock, Currency AValue) {
  TProduct Row = AProduct;
  Row.Stock = AStock;
  Row.Available = AStock;
  Row.FifoValue = AValue;
  Row.HasFifoValue = true;
  if (AStock.Sign() > 0) Row.PurchasePrice = StoredDivide(AValue, AStock);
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
  return Query->Eof() ? Currency() : StoredSumField(*Query, 0);
}

TProducts TProductRepository::GetStockAt(int32_t ACompanyId, const QDate& ADate, int32_t AWarehouseId) {
  const TProducts Items = FirmGoods(Connection(), ACompanyId);
  TReadMoves Read(Items);
  TSlotStocks Stocks;
  ReadFirmLines(Connection(), ACompanyId, ADate, AWarehouseId >= 0 ? QList<int32_t>{AWarehouseId} : QList<int32_t>(),
                Items.size(), Read, Stocks);

  TProducts Result;
  for (qsizetype i = 0; i < Items.size(); ++i)
    if (const Currency Stock = Stocks[0][static_cast<size_t>(i)]; Stock.Sign() != 0) {
      Result.append(Items[i]);
      Result.back().Stock = Stock;
    }
  SortByName(Result);
  FillUnits(Result, ACompanyId);
  QHash<int32_t, Currency> Values;
  ValueItems(Read, Result, LoadOpeningPrices(), FifoBoundary(), ADate, [&](const TProduct& AItem, const TFifoResult& AResult) {
    Values.insert(AItem.Id, AResult.Value(AWarehouseId < 0 ? -1 : AWarehouseId));
  });
  for (TProduct& Row : Result) {
    Row = StockRow(Row, Row.Stock, Values.value(Row.Id));
    if (!IsProductAmount(Row.Stock) || !IsProductAmount(Row.FifoValue)) ReportProductFigure(Row.Id, ProductCaption(Row));
  }
  return Result;
}

TWarehouseStocks TProductRepository::GetWarehouseStockAt(int32_t ACompanyId, const QDate& ADate) {
  // One pass over the lines for the stock of every warehouse and the moves, one FIFO run per item valued
  // per warehouse. The figures equal GetStockAt of each warehouse.
  const TWarehouses Warehouses = GetWarehouses(ACompanyId, true);
  QList<int32_t> WarehouseIds{0};
  for (const TWarehouse& W : Warehouses) WarehouseIds.append(W.Id);

  const TProducts All = FirmGoods(Connection(), ACompanyId);
  TReadMoves Read(All);
  TSlotStocks Stocks;
  ReadFirmLines(Connection(), ACompanyId, ADate, WarehouseIds, All.size(), Read, Stocks);

  // Item id -> its entry in All.
  QHash<int32_t, qsizetype> EntryOf;
  TProducts Items;
  for (qsizetype i = 0; i < All.size(); ++i)
    if (std::any_of(Stocks.cbegin(), Stocks.cend(), [&](const auto& ASlot) { return ASlot[static_cast<size_t>(i)].Sign() != 0; })) {
      Items.append(All[i]);
      EntryOf.insert(All[i].Id, i);
    }
  SortByName(Items);
  FillUnits(Items, ACompanyId);

  // Item id -> value per entry of WarehouseIds.
  QHash<int32_t, QList<Currency>> Values;
  ValueItems(Read, Items, LoadOpeningPrices(), FifoBoundary(), ADate, [&](const TProduct& AItem, const TFifoResult& AResult) {
    QList<Currency>& Row = Values[AItem.Id];
    for (int32_t WarehouseId : WarehouseIds) Row.append(AResult.Value(WarehouseId));
  });

  TWarehouseStocks Result;
  for (qsizetype w = 0; w < WarehouseIds.size(); ++w) {
    const int32_t WarehouseId = WarehouseIds[w];
    const std::vector<Currency>& InWarehouse = Stocks[static_cast<size_t>(w)];
    const QString Name = WarehouseNameIn(Warehouses, WarehouseId);
    for (const TProduct& Item : Items) {
      const Currency Quantity = InWarehouse[static_cast<size_t>(EntryOf.value(Item.Id))];
      if (Quantity.Sign() == 0) continue;
      const auto Value = Values.constFind(Item.Id);
      TWarehouseStock Row;
      Row.Product = StockRow(Item, Quantity, Value == Values.cend() ? Currency() : Value->at(w));
      Row.WarehouseId = WarehouseId;
      Row.WarehouseName = Name;
      if (!IsProductAmount(Row.Product.Stock) || !IsProductAmount(Row.Product.FifoValue))
        ReportProductFigure(Item.Id, ProductCaption(Item));
      Result.append(Row);
    }
  }
  return Result;
}

TStockTurnoverMovements TProductRepository::GetTurnoverMovements(int32_t ACompanyId, const QDate& ADateTo,
                                                                 int32_t AWarehouseId) const {
  const TDocumentIndex Documents(Connection(), ACompanyId, ADateTo.isValid() ? ADateTo.addDays(1) : QDate());
  auto Query = NewQuery(QStringLiteral("SELECT p.id_magazyn_dokument, p.id_towar, p.kolejnosc, p.id, p.ilosc, p.cena, ") +
                        LineWarehouseSql + QStringLiteral(" FROM magazyn_pozycja p") +
                        (AWarehouseId >= 0 ? QStringLiteral(" WHERE ") + LineWarehouseSql + QStringLiteral(" = :id_magazyn")
                                           : QString()));
  Query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  // The lines in table order, then placed by document (in date order), position and id.
  struct TPlace {
    int32_t Document;
    int32_t Position;
    int32_t LineId;
  };
  std::vector<TPlace> Places;
  TStockTurnoverMovements Read;
  Read.reserve(256);
  for (Query->Open(); !Query->Eof(); Query->Next()) {
    const int32_t Document = Documents.Find(Query->FieldInteger(0));
    if (Document < 0) continue;
    const TDocumentIndex::TEntry& Entry = Documents.At(Document);
    if (Read.size() == Read.capacity()) Read.reserve(Read.capacity() * 2);
    Read.append(TStockTurnoverMovement::Make(
        static_cast<int32_t>(Query->FieldInteger(1)), static_cast<int32_t>(Query->FieldInteger(0)),
        StockDocumentKindOf(Entry.Kind), Entry.Date, Query->FieldCurrency(4), Query->FieldCurrency(5),
        static_cast<int32_t>(Query->FieldInteger(6))));
    Places.push_back({Document, static_cast<int32_t>(Query->FieldInteger(2)), static_cast<int32_t>(Query->FieldInteger(3))});
    if (const TStockTurnoverMovement& Move = Read.back(); !IsProductAmount(Move.Quantity) || !IsProductAmount(Move.Value()))
      ReportDocumentFigure(Move.DocumentId, QString());
  }
  Query.reset();

  // A counting sort by document, then each document's few lines by position and id.
  std::vector<int32_t> Starts(static_cast<size_t>(Documents.Count()) + 1, 0);
  for (const TPlace& Place : Places) ++Starts[static_cast<size_t>(Place.Document) + 1];
  for (size_t i = 1; i < Starts.size(); ++i) Starts[i] += Starts[i - 1];
  std::vector<int32_t> Order(Places.size());
  {
    std::vector<int32_t> Next(Starts.cbegin(), Starts.cend() - 1);
    for (size_t i = 0; i < Places.size(); ++i) Order[static_cast<size_t>(Next[static_cast<size_t>(Places[i].Document)]++)] = static_cast<int32_t>(i);
  }
  for (size_t d = 0; d + 1 < Starts.size(); ++d)
    std::sort(Order.begin() + Starts[d], Order.begin() + Starts[d + 1], [&](int32_t A, int32_t B) {
      const TPlace& PA = Places[static_cast<size_t>(A)];
      const TPlace& PB = Places[static_cast<size_t>(B)];
      return PA.Position != PB.Position ? PA.Position < PB.Position : PA.LineId < PB.LineId;
    });
  TStockTurnoverMovements Result;
  Result.reserve(Read.size());
  for (const int32_t Index : Order) Result.append(Read[Index]);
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
    Balance = StoredAdd(Balance, M.Quantity);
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
  // Grouped by an expression first, so the lines are read in one pass in table order and not item by
  // item through the item index.
  auto Query = NewQuery(
      QStringLiteral("SELECT p.id_towar, ") + (APerWarehouse ? LineWarehouseSql : QStringLiteral("-1")) +
      QStringLiteral(", COALESCE(SUM(p.ilosc), 0) + 0.0 FROM magazyn_pozycja p "
                     "JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument "
                     "WHERE d.id_firma = :id_firma AND d.data < :dzien_po GROUP BY ") +
      (APerWarehouse ? LineWarehouseSql : QStringLiteral("+p.id_towar")) +
      (APerWarehouse ? QStringLiteral(", p.id_towar") : QString()));
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  Query->SetDateParam(QStringLiteral("dzien_po"), ADate.addDays(1));
  QHash<int32_t, QHash<int32_t, Currency>> Result;
  for (Query->Open(); !Query->Eof(); Query->Next())
    Result[static_cast<int32_t>(Query->FieldInteger(1))].insert(static_cast<int32_t>(Query->FieldInteger(0)),
                                                                StoredSumField(*Query, 2));
  return Result;
}

// ---- Row readers ----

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
