// Stock count documents of TProductRepository: the plan of a count against the book stock of its day,
// and its booking as one PW of the surpluses and one RW of the shortages, owned by the count.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProductAmounts.h"
#include "stock/uStockGeneratedLines.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Above this many items a plan reads the firm's goods at once instead of item by item.
constexpr qsizetype BulkProductReads = 200;

// An item in a warehouse.
struct TCountKey {
  int32_t ProductId = 0;
  int32_t WarehouseId = 0;
  friend bool operator==(const TCountKey& A, const TCountKey& B) {
    return A.ProductId == B.ProductId && A.WarehouseId == B.WarehouseId;
  }
};

size_t qHash(const TCountKey& AKey, size_t ASeed = 0) { return qHashMulti(ASeed, AKey.ProductId, AKey.WarehouseId); }

struct TCountEntry {
  Currency Counted;
  Currency Price; // the first non-zero price met
};

QString CountDescription(TStockSource ASource, bool ASurplus) {
  if (ASource == ssInventory) return ASurplus ? Text("Nadwyżki z inwentaryzacji") : Text("Niedobory z inwentaryzacji");
  return ASurplus ? Text("Nadwyżki ze spisu z natury") : Text("Niedobory ze spisu z natury");
}

// The largest quantity a count may give an item in a warehouse.
constexpr Currency MaxCounted = Currency::FromRaw(999999999999LL); // 99,999,999.9999

// Every counted quantity, and the sum of an item's quantities in a warehouse, from 0 to MaxCounted.
void RequireCountedQuantities(const TStockCountItems& AItems) {
  const QString Refusal = Text("Ilość spisana nie może być ujemna ani zbyt duża.");
  QHash<TCountKey, Currency> Sums;
  for (const TStockCountItem& Item : AItems) {
    if (Item.ProductId == 0) continue;
    if (Item.Quantity.Sign() < 0 || Item.Quantity > MaxCounted) throw EProductError(Refusal);
    Currency& Sum = Sums[TCountKey{Item.ProductId, Item.WarehouseId}];
    Sum = StoredAdd(Sum, Item.Quantity);
    if (Sum > MaxCounted) throw EProductError(Refusal);
  }
}

// The warehouse all lines lie in; 0 when they lie in different ones.
int32_t CommonWarehouse(const TStockLines& ALines) {
  const int32_t First = ALines.isEmpty() ? 0 : ALines.front().WarehouseId;
  return std::all_of(ALines.cbegin(), ALines.cend(), [&](const TStockLine& L) { return L.WarehouseId == First; }) ? First
                                                                                                                  : 0;
}

} // namespace

// ---- Planning ----

TStockCountPlan TProductRepository::StockCountPlan(int32_t ACompanyId, int32_t ASourceId, const QDate& ADate,
                                                   const TStockCountItems& AItems, TStockSource ASource,
                                                   bool AOnlyCounted) {
  TStockCountPlan Plan;
  Plan.Date = ADate;

  // Book stock per item and warehouse at the end of the day (the quantities of GetWarehouseStockAt: the
  // main warehouse and the firm's own), without the count's own documents of that day or earlier.
  const TWarehouses Warehouses = GetWarehouses(ACompanyId, true);
  QSet<int32_t> WarehouseIds{0};
  for (const TWarehouse& W : Warehouses) WarehouseIds.insert(W.Id);
  QHash<TCountKey, Currency> Stock;
  const QHash<int32_t, QHash<int32_t, Currency>> ByWarehouse = StocksAt(ACompanyId, ADate, true);
  for (auto W = ByWarehouse.cbegin(); W != ByWarehouse.cend(); ++W) {
    if (!WarehouseIds.contains(W.key())) continue;
    for (auto I = W->cbegin(); I != W->cend(); ++I)
      if (!I->IsZero()) Stock.insert(TCountKey{I.key(), W.key()}, *I);
  }
  if (ASourceId != 0)
    for (const TStockDocument& D : GetSourceDocuments(ACompanyId, ASource, ASourceId)) {
      if (D.Date > Plan.Date) continue;
      for (const TStockLine& Line : D.Lines) {
        Currency& Value = Stock[TCountKey{Line.ProductId, Line.WarehouseId}];
        Value = AddAmounts(Value, -Line.Quantity);
      }
    }

  // Counted entries, summed per key in the order first met.
  QList<TCountKey> Keys;
  QHash<TCountKey, TCountEntry> Counted;
  for (const TStockCountItem& Item : AItems) {
    if (Item.ProductId == 0) continue;
    const TCountKey Key{Item.ProductId, Item.WarehouseId};
    auto Found = Counted.find(Key);
    if (Found == Counted.end()) {
      Keys.append(Key);
      Found = Counted.insert(Key, TCountEntry());
    }
    Found->Counted = AddAmounts(Found->Counted, Item.Quantity);
    if (Found->Price.IsZero()) Found->Price = Item.Price;
  }
  if (!AOnlyCounted) {
    QList<TCountKey> Outside;
    for (auto S = Stock.cbegin(); S != Stock.cend(); ++S)
      if (!S->IsZero() && !Counted.contains(S.key())) Outside.append(S.key());
    std::sort(Outside.begin(), Outside.end(), [](const TCountKey& A, const TCountKey& B) {
      return A.WarehouseId != B.WarehouseId ? A.WarehouseId < B.WarehouseId : A.ProductId < B.ProductId;
    });
    Keys += Outside;
  }

  // The firm's goods among the keys: item by item for a small count, else the firm's goods in one read.
  QHash<int32_t, TProduct> Products;
  QSet<int32_t> ProductIds;
  for (const TCountKey& Key : Keys) ProductIds.insert(Key.ProductId);
  if (ProductIds.size() > BulkProductReads) {
    for (const TProduct& Product : GetProducts(ACompanyId, MakeProductFilter(TProductKinds{pkGoods}, true)))
      if (ProductIds.contains(Product.Id)) Products.insert(Product.Id, Product);
  } else {
    for (int32_t Id : ProductIds) {
      TProduct Product;
      if (FindProduct(Id, Product) && Product.CompanyId == ACompanyId && Product.Kind == pkGoods)
        Products.insert(Id, Product);
    }
  }
  for (const TCountKey& Key : Keys) {
    const auto Found = Products.constFind(Key.ProductId);
    if (Found == Products.cend()) continue;
    const TProduct& Product = *Found;

    const auto Entry = Counted.constFind(Key);
    TStockCountDifference Difference;
    Difference.ProductId = Product.Id;
    Difference.Code = Product.Code;
    Difference.Name = Product.Name;
    Difference.UnitName = Product.UnitName;
    Difference.WarehouseId = Key.WarehouseId;
    if (!Warehouses.isEmpty()) Difference.WarehouseName = WarehouseNameIn(Warehouses, Key.WarehouseId);
    Difference.Stock = Stock.value(Key);
    Difference.InCount = Entry != Counted.cend();
    if (Difference.InCount) Difference.Counted = Entry->Counted;
    const Currency Quantity = StockCountDifferenceQuantity(Difference);
    if (Quantity.IsZero()) continue;
    Difference.Price =
        Quantity.Sign() > 0 && Difference.InCount && Entry->Price.Sign() > 0 ? Entry->Price : Product.PurchasePrice;
    Plan.Differences.append(Difference);
  }
  return Plan;
}

// ---- Booking ----

TStockCountResult TProductRepository::SyncStockCount(int32_t ACompanyId, int32_t ASourceId,
                                                     const QString& ASourceNumber, const QDate& ADate,
                                                     const TStockCountItems& AItems, const QString& AUser,
                                                     TStockSource ASource, bool AOnlyCounted) {
  if (ASourceId == 0) throw EProductError(Text("Zapisz spis z natury przed rozliczeniem z magazynem."));
  RequireCountedQuantities(AItems);
  TStockCountResult Result;
  Result.Plan = StockCountPlan(ACompanyId, ASourceId, ADate, AItems, ASource, AOnlyCounted);
  const TStockDocuments Existing = GetSourceDocuments(ACompanyId, ASource, ASourceId);
  const QString SourceNumber = NormalizeSpaces(ASourceNumber);
  const QDateTime Now = CurrentTime();

  // Each side's lines and the document it rewrites (the last of its kind), checked before the write: the
  // figures they store, and every change of stock, as a shortage under the write lock too.
  TStockLines SideLines[2];                      // the PW, the RW
  const TStockDocument* Old[2] = {nullptr, nullptr};
  TStockLines Changes;
  for (int Side = 0; Side < 2; ++Side) {
    const TStockDocumentKind Kind = Side == 0 ? sdkReceipt : sdkIssue;
    SideLines[Side] = StockCountPlanLines(Result.Plan, Side == 0);
    for (const TStockDocument& D : Existing)
      if (D.Kind == Kind) Old[Side] = &D;
    RequireLineFigures(SideLines[Side]);
    RequireDocumentFigures(Old[Side] ? Old[Side]->Lines : TStockLines(), SideLines[Side]);
    if (Old[Side])
      for (TStockLine Line : Old[Side]->Lines) {
        Line.Quantity = -Line.Quantity;
        Changes.append(Line);
      }
    Changes += SideLines[Side];
  }
  RequireStockFigures(Changes);
  RequireNoShortages(Shortages(Changes, 0));

  int32_t Booked[2] = {0, 0};
  InStockWriteTransaction(ACompanyId, [&] {
    // Another workstation may have issued the goods since the check above.
    RequireNoShortages(Shortages(Changes, 0));
    TStockLines Touched; // every line written or removed, for the FIFO rebuild
    for (int Side = 0; Side < 2; ++Side) {
      const bool Surplus = Side == 0;
      const TStockDocumentKind Kind = Surplus ? sdkReceipt : sdkIssue;
      const TStockLines& Lines = SideLines[Side];
      Touched += Lines;

      if (Old[Side]) DeleteDocumentRows(Old[Side]->Id, false);
      if (Lines.isEmpty()) {
        if (Old[Side]) DeleteDocumentRows(Old[Side]->Id, true);
        continue;
      }
      TStockDocument Header;
      if (Old[Side]) {
        Header = *Old[Side];
        auto Update = NewQuery(QStringLiteral(
            "UPDATE magazyn_dokument SET data = :data, opis = :opis, numer_zrodla = :numer_zrodla, "
            "zmienil = :uzytkownik, data_modyfikacji = :czas, wersja = wersja + 1 WHERE id = :id"));
        Update->SetDateParam(QStringLiteral("data"), Result.Plan.Date);
        Update->SetTextParam(QStringLiteral("opis"), CountDescription(ASource, Surplus));
        Update->SetTextParam(QStringLiteral("numer_zrodla"), SourceNumber);
        Update->SetTextParam(QStringLiteral("uzytkownik"), AUser);
        Update->SetDateTimeParam(QStringLiteral("czas"), Now);
        Update->SetParam(QStringLiteral("id"), Header.Id);
        Update->ExecSQL();
      } else {
        Header = InitStockDocument(ACompanyId, Kind, Result.Plan.Date);
        Header.Description = CountDescription(ASource, Surplus);
        Header.Source = ASource;
        Header.SourceId = ASourceId;
        Header.SourceNumber = SourceNumber;
        Header.WarehouseId = CommonWarehouse(Lines);
        InsertDocument(Header, AUser);
      }
      InsertLines(Header.Id, Lines);
      if (Old[Side]) ReapplyLineBatches(Header.Id, Old[Side]->Lines);
      Booked[Side] = Header.Id;
    }
    for (const TStockDocument& D : Existing) Touched += D.Lines;
    RebuildFifo(LineProductIds(Touched));
  });

  if (Booked[0] != 0) Result.ReceiptNumber = StockDocumentNumber(LoadDocument(Booked[0]));
  if (Booked[1] != 0) Result.IssueNumber = StockDocumentNumber(LoadDocument(Booked[1]));
  return Result;
}

// ---- Removing ----

void TProductRepository::RemoveStockCount(int32_t ACompanyId, int32_t ASourceId, TStockSource ASource) {
  const TStockDocuments Documents = GetSourceDocuments(ACompanyId, ASource, ASourceId);
  if (Documents.isEmpty()) return;
  TStockLines Removed;
  for (const TStockDocument& D : Documents) Removed += D.Lines;
  // Removing the count's surpluses may not take stock below zero.
  TStockLines Changes = Removed;
  for (TStockLine& Line : Changes) Line.Quantity = -Line.Quantity;
  RequireNoShortages(Shortages(Changes, 0));
  InStockWriteTransaction(ACompanyId, [&] {
    RequireNoShortages(Shortages(Changes, 0));
    for (const TStockDocument& D : Documents) DeleteDocumentRows(D.Id, true);
    RebuildFifo(LineProductIds(Removed));
  });
}
