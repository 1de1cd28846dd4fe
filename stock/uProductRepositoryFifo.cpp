// FIFO rebuild and purchase prices of TProductRepository: an item's layers, batch allocations and line
// costs are thrown away and recomputed from all of its lines; the KPL and DKP documents whose costs
// change are repriced and their items rebuilt in turn, through a work queue. Costs are figures of stored
// rows (uProductAmounts.h): a row beyond the bound never stops a rebuild.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "db/uDbRowMapping.h"
#include "db/uLogger.h"
#include "platform/uDbConnection.h"
#include "stock/uProductAmounts.h"

#include <QSet>
#include <QVariant>

namespace {

// Ids in order of first addition, each once.
class TIdList {
public:
  bool Add(int32_t AId) {
    if (FSeen.contains(AId)) return false;
    FSeen.insert(AId);
    FIds.append(AId);
    return true;
  }
  const QList<int32_t>& Ids() const { return FIds; }

private:
  QList<int32_t> FIds;
  QSet<int32_t> FSeen;
};

// How many queued ids the warning of a stopped rebuild names.
constexpr int QueuedIdsShown = 10;

QString IdsText(const QList<int32_t>& AIds, qsizetype AFrom) {
  QStringList parts;
  for (qsizetype i = AFrom; i < AIds.size() && parts.size() < QueuedIdsShown; ++i) parts << QString::number(AIds[i]);
  QString text = parts.join(QStringLiteral(", "));
  if (AIds.size() - AFrom > QueuedIdsShown) text += QStringLiteral(", ...");
  return text;
}

// A component line of a break-down and its item's purchase price.
struct TPart {
  int32_t Id = 0;
  int32_t ProductId = 0;
  Currency Quantity;
  Currency Price;
  Currency PurchasePrice;
};

// A row of magazyn_partia or magazyn_rozchod_partii as stored: its id and the values a rebuild writes.
template <typename TRow>
struct TStoredRow {
  int64_t Id = 0;
  TRow Row;
};

bool SameRow(const TFifoSlice& A, const TFifoSlice& B) {
  return A.SourceLineId == B.SourceLineId && A.SourceDocumentId == B.SourceDocumentId && A.SourceDate == B.SourceDate &&
         A.WarehouseId == B.WarehouseId && A.Batch == B.Batch && A.Expiry == B.Expiry && A.Price == B.Price &&
         A.Quantity == B.Quantity && A.Sequence == B.Sequence;
}

bool SameRow(const TFifoAllocation& A, const TFifoAllocation& B) {
  return A.LineId == B.LineId && A.SourceLineId == B.SourceLineId && A.WarehouseId == B.WarehouseId &&
         A.Shortage == B.Shortage && A.Batch == B.Batch && A.Expiry == B.Expiry && A.Quantity == B.Quantity &&
         A.Price == B.Price;
}

// What identifies a row from one rebuild to the next: a layer by its FIFO sequence, an allocation by its
// line and the layer or shortage it came from. Only the cost of a write plan depends on it.
using TRowKey = std::pair<uint64_t, uint64_t>;

uint64_t KeyPart(int32_t AHigh, int32_t ALow) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(AHigh)) << 32) | static_cast<uint32_t>(ALow);
}

TRowKey RowKey(const TFifoSlice& ARow) { return {KeyPart(ARow.Sequence, ARow.SourceLineId), KeyPart(ARow.WarehouseId, 0)}; }

TRowKey RowKey(const TFifoAllocation& ARow) {
  return {KeyPart(ARow.LineId, ARow.SourceLineId), KeyPart(ARow.WarehouseId, ARow.Shortage ? 1 : 0)};
}

// How the stored rows of one item become the new rows, read by id in the new rows' order: a stored row
// is kept, rewritten in place, or deleted; new rows that no stored row takes are inserted, after every
// kept row since a new id is higher than any existing one. A stored row whose key no remaining new row
// has is deleted; a stored row that meets a new row of another key takes that row's values.
struct TRowPlan {
  QList<int64_t> Deletes;
  QList<std::pair<int64_t, qsizetype>> Updates; // stored id, index of the new row
  qsizetype FirstInsert = 0;                    // the new rows from here on are inserted
};

template <typename TRow>
TRowPlan PlanRows(const QList<TStoredRow<TRow>>& AStored, const QList<TRow>& ANew) {
  QHash<TRowKey, int> Remaining; // key -> how many of the new rows not yet placed have it
  QList<TRowKey> NewKeys;
  NewKeys.reserve(ANew.size());
  for (const TRow& Row : ANew) {
    NewKeys.append(RowKey(Row));
    ++Remaining[NewKeys.back()];
  }
  TRowPlan Plan;
  qsizetype j = 0;
  qsizetype i = 0;
  for (; i < ANew.size(); ++i) {
    while (j < AStored.size()) {
      const auto Found = Remaining.constFind(RowKey(AStored[j].Row));
      if (Found != Remaining.constEnd() && *Found > 0) break;
      Plan.Deletes.append(AStored[j++].Id);
    }
    if (j == AStored.size()) break;
    if (!SameRow(AStored[j].Row, ANew[i])) Plan.Updates.append({AStored[j].Id, i});
    ++j;
    --Remaining[NewKeys[i]];
  }
  Plan.FirstInsert = i;
  for (; j < AStored.size(); ++j) Plan.Deletes.append(AStored[j].Id);
  return Plan;
}

// A stored row of a result table: its id, the item (set by the writer) and the row's values.
template <typename TRow>
using TStoredRowMapping = TDbRowMapping<TStoredRow<TRow>>;

const TStoredRowMapping<TFifoSlice>& LayerMapping() {
  using M = TStoredRowMapping<TFifoSlice>;
  using S = TStoredRow<TFifoSlice>;
  static const M Map(QStringLiteral("magazyn_partia"), {
      M::Key<&S::Id>("id"),
      M::Param("id_towar"),
      M::Field<&S::Row, &TFifoSlice::WarehouseId>("id_magazyn"),
      M::Field<&S::Row, &TFifoSlice::SourceLineId>("id_pozycja_przychodu"),
      M::Field<&S::Row, &TFifoSlice::SourceDocumentId>("id_dokument"),
      M::Field<&S::Row, &TFifoSlice::SourceDate>("data"),
      M::Field<&S::Row, &TFifoSlice::Batch>("partia"),
      M::Field<&S::Row, &TFifoSlice::Expiry>("data_waznosci"),
      M::Field<&S::Row, &TFifoSlice::Price>("cena"),
      M::Field<&S::Row, &TFifoSlice::Quantity>("ilosc"),
      M::Field<&S::Row, &TFifoSlice::Sequence>("kolejnosc"),
  });
  return Map;
}

const TStoredRowMapping<TFifoAllocation>& AllocationMapping() {
  using M = TStoredRowMapping<TFifoAllocation>;
  using S = TStoredRow<TFifoAllocation>;
  static const M Map(QStringLiteral("magazyn_rozchod_partii"), {
      M::Key<&S::Id>("id"),
      M::Param("id_towar"),
      M::Field<&S::Row, &TFifoAllocation::LineId>("id_pozycja"),
      M::Field<&S::Row, &TFifoAllocation::SourceLineId>("id_pozycja_przychodu"),
      M::Field<&S::Row, &TFifoAllocation::WarehouseId>("id_magazyn"),
      M::Field<&S::Row, &TFifoAllocation::Batch>("partia"),
      M::Field<&S::Row, &TFifoAllocation::Expiry>("data_waznosci"),
      M::Field<&S::Row, &TFifoAllocation::Quantity>("ilosc"),
      M::Field<&S::Row, &TFifoAllocation::Price>("cena"),
      M::Field<&S::Row, &TFifoAllocation::Shortage>("brak"),
  });
  return Map;
}

// The item's rows of a result table by id.
template <typename TRow>
QList<TStoredRow<TRow>> LoadStoredRows(TDbConnection& AConnection, const TStoredRowMapping<TRow>& AMapping,
                                       int32_t AProductId) {
  TDbQuery Query(AConnection, QStringLiteral("SELECT %1 FROM %2 WHERE id_towar = :id_towar ORDER BY id")
                                  .arg(AMapping.SelectList(), AMapping.Table()));
  Query.SetParam(QStringLiteral("id_towar"), AProductId);
  QList<TStoredRow<TRow>> Rows;
  Query.Open();
  const TDbRowReader<TStoredRow<TRow>> Reader(AMapping, Query);
  for (; !Query.Eof(); Query.Next()) Rows.append(Reader.Read());
  return Rows;
}

// Makes the item's rows of a result table, read by id, equal ANew in its order (PlanRows).
template <typename TRow>
void WriteRows(TDbConnection& AConnection, const TStoredRowMapping<TRow>& AMapping, int32_t AProductId,
               const QList<TStoredRow<TRow>>& AStored, const QList<TRow>& ANew) {
  const TRowPlan Plan = PlanRows(AStored, ANew);
  if (!Plan.Deletes.isEmpty()) {
    TDbQuery Delete(AConnection, QStringLiteral("DELETE FROM %1 WHERE id = :id").arg(AMapping.Table()));
    for (const int64_t Id : Plan.Deletes) {
      Delete.SetParam(QStringLiteral("id"), Id);
      Delete.ExecSQL();
    }
  }
  if (!Plan.Updates.isEmpty()) {
    TDbQuery Update(AConnection, AMapping.UpdateSql());
    for (const auto& [Id, Index] : Plan.Updates) {
      Update.SetParam(QStringLiteral("id_towar"), AProductId);
      AMapping.Bind(Update, {Id, ANew[Index]});
      Update.ExecSQL();
    }
  }
  if (Plan.FirstInsert < ANew.size()) {
    TDbQuery Insert(AConnection, AMapping.InsertSql());
    for (qsizetype i = Plan.FirstInsert; i < ANew.size(); ++i) {
      Insert.SetParam(QStringLiteral("id_towar"), AProductId);
      AMapping.Bind(Insert, {0, ANew[i]});
      Insert.ExecSQL();
    }
  }
}

} // namespace

// ---- FIFO boundary, moves and opening prices ----

int32_t TProductRepository::FifoBoundary() {
  if (FFifoBoundary < 0)
    FFifoBoundary = static_cast<int32_t>(QueryInteger(QStringLiteral("SELECT MIN(granica_pozycji) FROM magazyn_fifo")));
  return FFifoBoundary;
}

QString TProductRepository::FifoMoveSelectSql() {
  return QStringLiteral(
      "SELECT p.id, p.id_towar, p.id_magazyn_dokument, p.kolejnosc, p.ilosc, p.cena, p.rola, p.id_magazyn, p.partia, "
      "p.data_waznosci, p.id_partia, d.rodzaj, d.data "
      "FROM magazyn_pozycja p JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument");
}

TFifoMove TProductRepository::ReadFifoMove(const TDbQuery& AQuery) {
  TFifoMove Move;
  Move.LineId = static_cast<int32_t>(AQuery.FieldInteger(0));
  Move.DocumentId = static_cast<int32_t>(AQuery.FieldInteger(2));
  Move.Position = static_cast<int32_t>(AQuery.FieldInteger(3));
  Move.Quantity = AQuery.FieldCurrency(4);
  Move.Price = AQuery.FieldCurrency(5);
  Move.Role = StockLineRoleOf(static_cast<int>(AQuery.FieldInteger(6)));
  Move.WarehouseId = static_cast<int32_t>(AQuery.FieldInteger(7));
  Move.Batch = AQuery.FieldText(8);
  Move.Expiry = AQuery.FieldDate(9);
  Move.RequestedLineId = static_cast<int32_t>(AQuery.FieldInteger(10));
  Move.Kind = StockDocumentKindOf(static_cast<int>(AQuery.FieldInteger(11)));
  Move.Date = AQuery.FieldDate(12);
  Move.Opening = Move.LineId <= FifoBoundary();
  return Move;
}

TFifoMoves TProductRepository::LoadProductMoves(int32_t AProductId) {
  auto Query = NewQuery(FifoMoveSelectSql() + QStringLiteral(" WHERE p.id_towar = :id_towar"));
  Query->SetParam(QStringLiteral("id_towar"), AProductId);
  TFifoMoves Moves;
  for (Query->Open(); !Query->Eof(); Query->Next()) Moves.append(ReadFifoMove(*Query));
  return Moves;
}

QHash<int32_t, Currency> TProductRepository::LoadOpeningPrices() const {
  auto Query = NewQuery(QStringLiteral("SELECT id_towar, cena FROM magazyn_fifo_otwarcie"));
  QHash<int32_t, Currency> Prices;
  for (Query->Open(); !Query->Eof(); Query->Next())
    Prices.insert(static_cast<int32_t>(Query->FieldInteger(0)), Query->FieldCurrency(1));
  return Prices;
}

// ---- Purchase price ----

void TProductRepository::UpdatePurchasePrice(int32_t AProductId) {
  const QString Latest = QStringLiteral(
      "p.cena FROM magazyn_pozycja p JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument "
      "WHERE p.id_towar = :id_towar AND p.cena > 0 AND p.rola = 1 AND d.rodzaj IN (1, 3, 5) AND d.zrodlo <> 3 "
      "ORDER BY d.data DESC, d.id DESC, p.kolejnosc DESC");
  auto Query = NewQuery(Dialect().SelectFirst(1, Latest));
  Query->SetParam(QStringLiteral("id_towar"), AProductId);
  Query->Open();
  if (Query->Eof()) return;
  const Currency Price = Query->FieldCurrency(0);
  Query.reset();
  InTransaction([&] {
    auto Update = NewQuery(QStringLiteral("UPDATE towar SET cena_zakupu = :cena WHERE id = :id"));
    Update->SetCurrencyParam(QStringLiteral("cena"), Price);
    Update->SetParam(QStringLiteral("id"), AProductId);
    Update->ExecSQL();
  });
}

// ---- Work queue ----

void TProductRepository::RebuildFifo(const QList<int32_t>& AProductIds) {
  InTransaction([&] {
    QList<int32_t> Queue;
    QSet<int32_t> Queued; // the ids waiting in Queue
    auto Enqueue = [&](int32_t AId) {
      if (AId == 0 || Queued.contains(AId)) return;
      Queued.insert(AId);
      Queue.append(AId);
    };
    for (const int32_t Id : AProductIds) Enqueue(Id);
    qsizetype Head = 0;
    int Rebuilt = 0;
    while (Head < Queue.size() && Rebuilt < FFifoRebuildLimit) {
      const int32_t Id = Queue[Head++];
      Queued.remove(Id);
      ++Rebuilt;
      for (const int32_t Next : RebuildProductFifo(Id)) Enqueue(Next);
    }
    if (Head < Queue.size())
      LogWarningFmt(QStringLiteral("Przeliczanie wyceny FIFO zatrzymane po osiągnięciu limitu %d przeliczeń pozycji "
                                   "kartoteki; pozostało w kolejce: %d (id: %s) - te pozycje zachowują dotychczasowe "
                                   "partie i ceny."),
                    Rebuilt, static_cast<int64_t>(Queue.size() - Head), IdsText(Queue, Head));
  });
}

// ---- Rebuild of one item ----

QList<int32_t> TProductRepository::RebuildProductFifo(int32_t AProductId) {
  auto Item = NewQuery(QStringLiteral(
      "SELECT t.partie, t.cena_zakupu, o.id_towar, o.cena FROM towar t "
      "LEFT JOIN magazyn_fifo_otwarcie o ON o.id_towar = t.id WHERE t.id = :id"));
  Item->SetParam(QStringLiteral("id"), AProductId);
  Item->Open();
  const bool Exists = !Item->Eof();
  bool TrackBatches = false;
  Currency PurchasePrice, OpeningPrice;
  if (Exists) {
    TrackBatches = Item->FieldInteger(0) == 1;
    PurchasePrice = Item->FieldCurrency(1);
    OpeningPrice = Item->FieldIsNull(2) ? PurchasePrice : Item->FieldCurrency(3);
  }
  Item.reset();

  if (!Exists) {
    ExecSql(QStringLiteral("DELETE FROM magazyn_partia WHERE id_towar = :id"), {{"id", AProductId}});
    ExecSql(QStringLiteral("DELETE FROM magazyn_rozchod_partii WHERE id_towar = :id"), {{"id", AProductId}});
    return {};
  }

  TFifoMoves Moves = LoadProductMoves(AProductId);

  // A batch choice must name one of the item's incoming lines.
  QSet<int32_t> Incoming;
  for (const TFifoMove& Move : Moves)
    if (Move.Quantity.Sign() > 0) Incoming.insert(Move.LineId);
  std::unique_ptr<TDbQuery> ClearChoice;
  for (TFifoMove& Move : Moves) {
    if (Move.RequestedLineId == 0 || Incoming.contains(Move.RequestedLineId)) continue;
    if (!ClearChoice) ClearChoice = NewQuery(QStringLiteral("UPDATE magazyn_pozycja SET id_partia = NULL WHERE id = :id"));
    ClearChoice->SetParam(QStringLiteral("id"), Move.LineId);
    ClearChoice->ExecSQL();
    Move.RequestedLineId = 0;
  }
  ClearChoice.reset();

  const TFifoResult Result = TStockFifo::Run(Moves, TrackBatches, OpeningPrice, PurchasePrice, QDate());

  // Costs, in load order; each line's first cost entry counts.
  QHash<int32_t, Currency> Costs;
  Costs.reserve(Result.Costs.size());
  for (const TFifoLineCost& Cost : Result.Costs) Costs.insert(Cost.LineId, Cost.Price); // ids are unique
  TIdList Assemblies, Breakdowns;
  std::unique_ptr<TDbQuery> Price;
  for (const TFifoMove& Move : Moves) {
    if (Move.Kind == sdkDisassembly && Move.Role == slrItem) Breakdowns.Add(Move.DocumentId);
    const auto Cost = Costs.constFind(Move.LineId);
    if (Cost == Costs.constEnd() || *Cost == Move.Price) continue;
    if (!Price) Price = NewQuery(QStringLiteral("UPDATE magazyn_pozycja SET cena = :cena WHERE id = :id"));
    Price->SetCurrencyParam(QStringLiteral("cena"), *Cost);
    Price->SetParam(QStringLiteral("id"), Move.LineId);
    Price->ExecSQL();
    if (Move.Kind == sdkAssembly && Move.Role == slrComponent) Assemblies.Add(Move.DocumentId);
  }
  Price.reset();

  // Only the rows that differ from the stored ones are written: a line saved at the end of a long
  // history changes a layer or two and adds an allocation.
  TDbConnection& C = Connection();
  WriteRows(C, LayerMapping(), AProductId, LoadStoredRows(C, LayerMapping(), AProductId), Result.Slices);
  WriteRows(C, AllocationMapping(), AProductId, LoadStoredRows(C, AllocationMapping(), AProductId), Result.Allocations);

  TIdList Next;
  for (const int32_t Document : Assemblies.Ids())
    if (const int32_t Product = RepriceAssembly(Document); Product != 0) Next.Add(Product);
  for (const int32_t Document : Breakdowns.Ids())
    for (const int32_t Product : SpreadBreakdownCost(Document)) Next.Add(Product);
  return Next.Ids();
}

// ---- Assemblies and break-downs ----

int32_t TProductRepository::RepriceAssembly(int32_t ADocumentId) {
  auto Lines = NewQuery(QStringLiteral(
      "SELECT id, id_towar, ilosc, cena, rola FROM magazyn_pozycja WHERE id_magazyn_dokument = :id ORDER BY kolejnosc, id"));
  Lines->SetParam(QStringLiteral("id"), ADocumentId);
  Currency Cost, ProductQuantity, ProductPrice;
  int32_t ProductLine = 0, Product = 0;
  for (Lines->Open(); !Lines->Eof(); Lines->Next()) {
    const Currency Quantity = Lines->FieldCurrency(2);
    const TStockLineRole Role = StockLineRoleOf(static_cast<int>(Lines->FieldInteger(4)));
    if (Role == slrComponent && Quantity.Sign() < 0)
      Cost = StoredAdd(Cost, StoredMultiply(Quantity.Abs(), Lines->FieldCurrency(3), 4));
    if (Role == slrItem && Quantity.Sign() > 0) {
      ProductLine = static_cast<int32_t>(Lines->FieldInteger(0));
      Product = static_cast<int32_t>(Lines->FieldInteger(1));
      ProductQuantity = Quantity;
      ProductPrice = Lines->FieldCurrency(3);
    }
  }
  Lines.reset();
  if (ProductLine == 0) return 0;
  const Currency NewPrice = StoredDivide(Cost, ProductQuantity);
  if (NewPrice == ProductPrice) return 0;
  auto Update = NewQuery(QStringLiteral("UPDATE magazyn_pozycja SET cena = :cena WHERE id = :id"));
  Update->SetCurrencyParam(QStringLiteral("cena"), NewPrice);
  Update->SetParam(QStringLiteral("id"), ProductLine);
  Update->ExecSQL();
  Update.reset();
  UpdatePurchasePrice(Product);
  return Product;
}

QList<int32_t> TProductRepository::SpreadBreakdownCost(int32_t ADocumentId) {
  auto Lines = NewQuery(QStringLiteral(
      "SELECT p.id, p.id_towar, p.ilosc, p.cena, p.rola, t.cena_zakupu FROM magazyn_pozycja p "
      "LEFT JOIN towar t ON t.id = p.id_towar WHERE p.id_magazyn_dokument = :id ORDER BY p.kolejnosc, p.id"));
  Lines->SetParam(QStringLiteral("id"), ADocumentId);
  Currency Value;
  bool HasProduct = false;
  QList<TPart> Parts;
  for (Lines->Open(); !Lines->Eof(); Lines->Next()) {
    const Currency Quantity = Lines->FieldCurrency(2);
    const TStockLineRole Role = StockLineRoleOf(static_cast<int>(Lines->FieldInteger(4)));
    if (Role == slrItem && Quantity.Sign() < 0) {
      HasProduct = true;
      Value = StoredAdd(Value, StoredMultiply(Quantity.Abs(), Lines->FieldCurrency(3), 4));
    } else if (Role == slrComponent && Quantity.Sign() > 0) {
      Parts.append({static_cast<int32_t>(Lines->FieldInteger(0)), static_cast<int32_t>(Lines->FieldInteger(1)), Quantity,
                    Lines->FieldCurrency(3), Lines->FieldCurrency(5)});
    }
  }
  Lines.reset();
  if (!HasProduct || Parts.isEmpty()) return {};

  // Weights: the parts' values at their line prices, else at their purchase prices, else their quantities.
  const std::function<Currency(const TPart&)> Weights[] = {
      [](const TPart& APart) { return StoredMultiply(APart.Quantity, APart.Price, 4); },
      [](const TPart& APart) { return StoredMultiply(APart.Quantity, APart.PurchasePrice, 4); },
      [](const TPart& APart) { return APart.Quantity; },
  };
  QList<Currency> Weight;
  Currency Total;
  for (const auto& WeightOf : Weights) {
    Weight.clear();
    Total = Currency();
    for (const TPart& Part : Parts) {
      Weight.append(WeightOf(Part));
      Total = StoredAdd(Total, Weight.back());
    }
    if (Total.Sign() > 0) break;
  }
  if (Total.Sign() <= 0) return {};

  TIdList Changed;
  std::unique_ptr<TDbQuery> Update;
  for (qsizetype i = 0; i < Parts.size(); ++i) {
    const TPart& Part = Parts[i];
    const Currency NewPrice = StoredDivide(SpreadShare(Value, Weight[i], Total), Part.Quantity);
    if (NewPrice == Part.Price) continue;
    if (!Update) Update = NewQuery(QStringLiteral("UPDATE magazyn_pozycja SET cena = :cena WHERE id = :id"));
    Update->SetCurrencyParam(QStringLiteral("cena"), NewPrice);
    Update->SetParam(QStringLiteral("id"), Part.Id);
    Update->ExecSQL();
    Changed.Add(Part.ProductId);
  }
  return Changed.Ids();
}
