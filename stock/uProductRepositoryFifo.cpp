// FIFO rebuild and purchase prices of TProductRepository: an item's layers, batch allocations and line
// costs are thrown away and recomputed from all of its lines; the KPL and DKP documents whose costs
// change are repriced and their items rebuilt in turn, through a work queue.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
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
  auto Query = NewQuery(IsSqlServer() ? QStringLiteral("SELECT TOP 1 ") + Latest
                                      : QStringLiteral("SELECT ") + Latest + QStringLiteral(" LIMIT 1"));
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

  ExecSql(QStringLiteral("DELETE FROM magazyn_partia WHERE id_towar = :id"), {{"id", AProductId}});
  ExecSql(QStringLiteral("DELETE FROM magazyn_rozchod_partii WHERE id_towar = :id"), {{"id", AProductId}});
  if (!Exists) return {};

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

  auto Insert = NewQuery(QStringLiteral(
      "INSERT INTO magazyn_partia (id_towar, id_magazyn, id_pozycja_przychodu, id_dokument, data, partia, "
      "data_waznosci, cena, ilosc, kolejnosc) VALUES (:id_towar, :id_magazyn, :id_pozycja_przychodu, :id_dokument, "
      ":data, :partia, :data_waznosci, :cena, :ilosc, :kolejnosc)"));
  for (const TFifoSlice& Slice : Result.Slices) {
    Insert->SetParam(QStringLiteral("id_towar"), AProductId);
    Insert->SetParam(QStringLiteral("id_magazyn"), Slice.WarehouseId);
    Insert->SetParam(QStringLiteral("id_pozycja_przychodu"), Slice.SourceLineId);
    Insert->SetParam(QStringLiteral("id_dokument"), Slice.SourceDocumentId);
    Insert->SetDateParam(QStringLiteral("data"), Slice.SourceDate);
    Insert->SetTextParam(QStringLiteral("partia"), Slice.Batch);
    Insert->SetDateParam(QStringLiteral("data_waznosci"), Slice.Expiry);
    Insert->SetCurrencyParam(QStringLiteral("cena"), Slice.Price);
    Insert->SetCurrencyParam(QStringLiteral("ilosc"), Slice.Quantity);
    Insert->SetParam(QStringLiteral("kolejnosc"), Slice.Sequence);
    Insert->ExecSQL();
  }
  Insert->SetSQL(QStringLiteral(
      "INSERT INTO magazyn_rozchod_partii (id_towar, id_pozycja, id_pozycja_przychodu, id_magazyn, partia, "
      "data_waznosci, ilosc, cena, brak) VALUES (:id_towar, :id_pozycja, :id_pozycja_przychodu, :id_magazyn, "
      ":partia, :data_waznosci, :ilosc, :cena, :brak)"));
  for (const TFifoAllocation& Allocation : Result.Allocations) {
    Insert->SetParam(QStringLiteral("id_towar"), AProductId);
    Insert->SetParam(QStringLiteral("id_pozycja"), Allocation.LineId);
    Insert->SetParam(QStringLiteral("id_pozycja_przychodu"), Allocation.SourceLineId);
    Insert->SetParam(QStringLiteral("id_magazyn"), Allocation.WarehouseId);
    Insert->SetTextParam(QStringLiteral("partia"), Allocation.Batch);
    Insert->SetDateParam(QStringLiteral("data_waznosci"), Allocation.Expiry);
    Insert->SetCurrencyParam(QStringLiteral("ilosc"), Allocation.Quantity);
    Insert->SetCurrencyParam(QStringLiteral("cena"), Allocation.Price);
    Insert->SetParam(QStringLiteral("brak"), SqlBoolValue(Allocation.Shortage));
    Insert->ExecSQL();
  }
  Insert.reset();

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
    if (Role == slrComponent && Quantity.Sign() < 0) Cost += MultiplyAmounts(Quantity.Abs(), Lines->FieldCurrency(3), 4);
    if (Role == slrItem && Quantity.Sign() > 0) {
      ProductLine = static_cast<int32_t>(Lines->FieldInteger(0));
      Product = static_cast<int32_t>(Lines->FieldInteger(1));
      ProductQuantity = Quantity;
      ProductPrice = Lines->FieldCurrency(3);
    }
  }
  Lines.reset();
  if (ProductLine == 0) return 0;
  const Currency NewPrice = DivideAmounts(Cost, ProductQuantity);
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
      Value += MultiplyAmounts(Quantity.Abs(), Lines->FieldCurrency(3), 4);
    } else if (Role == slrComponent && Quantity.Sign() > 0) {
      Parts.append({static_cast<int32_t>(Lines->FieldInteger(0)), static_cast<int32_t>(Lines->FieldInteger(1)), Quantity,
                    Lines->FieldCurrency(3), Lines->FieldCurrency(5)});
    }
  }
  Lines.reset();
  if (!HasProduct || Parts.isEmpty()) return {};

  // Weights: the parts' values at their line prices, else at their purchase prices, else their quantities.
  const std::function<Currency(const TPart&)> Weights[] = {
      [](const TPart& APart) { return MultiplyAmounts(APart.Quantity, APart.Price, 4); },
      [](const TPart& APart) { return MultiplyAmounts(APart.Quantity, APart.PurchasePrice, 4); },
      [](const TPart& APart) { return APart.Quantity; },
  };
  QList<Currency> Weight;
  Currency Total;
  for (const auto& WeightOf : Weights) {
    Weight.clear();
    Total = Currency();
    for (const TPart& Part : Parts) {
      Weight.append(WeightOf(Part));
      Total += Weight.back();
    }
    if (Total.Sign() > 0) break;
  }
  if (Total.Sign() <= 0) return {};

  TIdList Changed;
  std::unique_ptr<TDbQuery> Update;
  for (qsizetype i = 0; i < Parts.size(); ++i) {
    const TPart& Part = Parts[i];
    const Currency NewPrice = DivideAmounts(SpreadShare(Value, Weight[i], Total), Part.Quantity);
    if (NewPrice == Part.Price) continue;
    if (!Update) Update = NewQuery(QStringLiteral("UPDATE magazyn_pozycja SET cena = :cena WHERE id = :id"));
    Update->SetCurrencyParam(QStringLiteral("cena"), NewPrice);
    Update->SetParam(QStringLiteral("id"), Part.Id);
    Update->ExecSQL();
    Changed.Add(Part.ProductId);
  }
  return Changed.Ids();
}
