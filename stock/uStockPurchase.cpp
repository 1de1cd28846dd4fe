#include "stock/uStockPurchase.h"

#include "common/uFormat.h"
#include "stock/uProductAmounts.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <bit>
#include <vector>

namespace {

// The most candidate lines of one product the exact search tries (2^16 - 1 subsets).
constexpr int MaxExactCandidates = 16;

void RequireLineIndex(const TStockPurchaseLines& ALines, int AIndex) {
  if (AIndex < 0 || AIndex >= ALines.size())
    throw ERangeError(Format(QStringLiteral("Indeks %d poza zakresem tablicy (0..%d)."), AIndex,
                             CountStockPurchaseLines(ALines) - 1));
}

bool IsItemLine(const TStockPurchaseLine& ALine) { return ALine.ProductId != 0 && !ALine.Quantity.IsZero(); }

TStockSourceItems ItemsOf(const TStockPurchase& APurchase, bool ASelectedOnly) {
  TStockSourceItems Items;
  for (const TStockPurchaseLine& Line : APurchase.Lines)
    if (IsItemLine(Line) && (Line.Selected || !ASelectedOnly))
      Items.append(MakeStockSourceItem(Line.ProductId, Line.Quantity, Line.NetPrice, Line.UnitName));
  return Items;
}

bool IsMatchable(const TProduct& AProduct) { return AProduct.Active && AProduct.Kind == pkGoods; }

QCollator CaseInsensitiveCollator() {
  QCollator Collator{QLocale()};
  Collator.setCaseSensitivity(Qt::CaseInsensitive);
  return Collator;
}

template <typename TPredicate>
int IndexOfMatchable(const TProducts& AProducts, TPredicate APredicate) {
  for (qsizetype i = 0; i < AProducts.size(); ++i)
    if (IsMatchable(AProducts[i]) && APredicate(AProducts[i])) return static_cast<int>(i);
  return -1;
}

// The exact subset of the candidates' quantities summing to ATarget with the most members (the smallest
// mask among equals); 0 when none.
uint32_t ExactSubset(const QList<Currency>& AQuantities, Currency ATarget) {
  const auto Count = static_cast<uint32_t>(AQuantities.size());
  const uint32_t End = 1u << Count;
  // Sum of a mask = sum of the mask without its lowest bit + that bit's quantity.
  std::vector<TInt128> Sums(End, 0);
  uint32_t Best = 0;
  int BestSize = 0;
  for (uint32_t Mask = 1; Mask < End; ++Mask) {
    Sums[Mask] = Sums[Mask & (Mask - 1)] + AQuantities[std::countr_zero(Mask)].Raw();
    const int Size = std::popcount(Mask);
    if (Sums[Mask] == ATarget.Raw() && Size > BestSize) {
      Best = Mask;
      BestSize = Size;
    }
  }
  return Best;
}

} // namespace

int CountStockPurchaseLines(const TStockPurchaseLines& ALines) { return static_cast<int>(ALines.size()); }

void SetStockPurchaseLine(TStockPurchaseLines& ALines, int AIndex, const TStockPurchaseLine& ALine) {
  RequireLineIndex(ALines, AIndex);
  ALines[AIndex] = ALine;
}

int CountMatchedStockPurchaseLines(const TStockPurchaseLines& ALines) {
  return static_cast<int>(std::count_if(ALines.cbegin(), ALines.cend(), [](const TStockPurchaseLine& L) { return L.ProductId != 0; }));
}

int CountSelectedStockPurchaseLines(const TStockPurchaseLines& ALines) {
  return static_cast<int>(
      std::count_if(ALines.cbegin(), ALines.cend(), [](const TStockPurchaseLine& L) { return L.Selected && IsItemLine(L); }));
}

TStockSourceItems StockPurchaseSelectedItems(const TStockPurchase& APurchase) { return ItemsOf(APurchase, true); }

TStockSourceItems StockPurchaseMatchedItems(const TStockPurchase& APurchase) { return ItemsOf(APurchase, false); }

bool StockPurchaseHasDeliveries(const TStockPurchase& APurchase) { return !APurchase.DeliveryIds.isEmpty(); }

TStockParty StockPurchaseSupplier(const TStockPurchase& APurchase) {
  return TStockParty::Make(APurchase.SupplierId, APurchase.Supplier, APurchase.SupplierTaxId);
}

int CountStockPurchases(const TStockPurchases& APurchases) { return static_cast<int>(APurchases.size()); }

void AddStockPurchase(TStockPurchases& APurchases, const TStockPurchase& APurchase) { APurchases.append(APurchase); }

int IndexOfStockPurchase(const TStockPurchases& APurchases, int32_t AId) {
  for (qsizetype i = 0; i < APurchases.size(); ++i)
    if (APurchases[i].Id == AId) return static_cast<int>(i);
  return -1;
}

void AssignStockPurchaseLineProduct(TStockPurchaseLine& ALine, const TProduct& AProduct) {
  ALine.ProductId = AProduct.Id;
  ALine.ProductName = AProduct.Id != 0 ? ProductCaption(AProduct) : QString();
  ALine.Selected = AProduct.Id != 0;
}

int FindStockPurchaseLineProduct(const TStockPurchaseLine& ALine, const TProducts& AProducts) {
  const QCollator Collator = CaseInsensitiveCollator();
  const QString Code = NormalizeSpaces(ALine.Code).remove(u' ');
  if (!Code.isEmpty()) {
    const int Index = IndexOfMatchable(AProducts, [&](const TProduct& P) {
      return Collator.compare(P.Code, Code) == 0 || (!P.Gtin.isEmpty() && P.Gtin == Code);
    });
    if (Index >= 0) return Index;
  }
  const QString Name = NormalizeSpaces(ALine.Name);
  if (Name.isEmpty()) return -1;
  return IndexOfMatchable(AProducts, [&](const TProduct& P) { return Collator.compare(P.Name, Name) == 0; });
}

void MatchStockPurchaseProducts(TStockPurchase& APurchase, const TProducts& AProducts) {
  for (TStockPurchaseLine& Line : APurchase.Lines) {
    if (Line.ProductId != 0 && Line.ProductName.isEmpty()) {
      const int Proposed = IndexOfProduct(AProducts, Line.ProductId);
      if (Proposed >= 0 && IsMatchable(AProducts[Proposed])) {
        AssignStockPurchaseLineProduct(Line, AProducts[Proposed]);
        continue;
      }
      AssignStockPurchaseLineProduct(Line, TProduct());
    }
    if (Line.ProductId == 0)
      if (const int Found = FindStockPurchaseLineProduct(Line, AProducts); Found >= 0)
        AssignStockPurchaseLineProduct(Line, AProducts[Found]);
  }
}

Currency StockPurchaseLineBaseQuantity(const TStockPurchase& APurchase, int ALineIndex, const TStockLines& AReceivedLines) {
  RequireLineIndex(APurchase.Lines, ALineIndex);
  const TStockPurchaseLine& Line = APurchase.Lines[ALineIndex];
  const QString Unit = Line.UnitName.trimmed();
  for (const TStockLine& Received : AReceivedLines)
    if (Received.ProductId == Line.ProductId && !Received.LineUnit.isEmpty() && SameTextAscii(Received.LineUnit, Unit))
      return UnitToBaseQuantity(Line.Quantity, StockLineFactor(Received));
  return Line.Quantity;
}

void SelectReceivedStockPurchaseLines(TStockPurchase& APurchase, const TStockLines& AReceivedLines) {
  TStockPurchaseLines& Lines = APurchase.Lines;
  for (TStockPurchaseLine& Line : Lines) Line.Selected = false;
  QSet<int32_t> Done;
  for (int First = 0; First < Lines.size(); ++First) {
    const int32_t ProductId = Lines[First].ProductId;
    if (ProductId == 0 || Done.contains(ProductId)) continue;
    Done.insert(ProductId);

    QList<int> Candidates;
    QList<Currency> Quantities;
    for (int i = First; i < Lines.size(); ++i)
      if (Lines[i].ProductId == ProductId && !Lines[i].Quantity.IsZero()) {
        Candidates.append(i);
        Quantities.append(StockPurchaseLineBaseQuantity(APurchase, i, AReceivedLines));
      }
    const Currency Target = ProductQuantityInLines(AReceivedLines, ProductId);

    if (const uint32_t Mask = Candidates.size() <= MaxExactCandidates ? ExactSubset(Quantities, Target) : 0; Mask != 0) {
      for (int k = 0; k < Candidates.size(); ++k)
        if (Mask & (1u << k)) Lines[Candidates[k]].Selected = true;
      continue;
    }
    TInt128 Remainder = Target.Raw();
    for (int k = 0; k < Candidates.size(); ++k) {
      const int64_t Quantity = Quantities[k].Raw();
      if ((Quantity > 0 && Quantity <= Remainder) || (Quantity < 0 && Quantity >= Remainder)) {
        Lines[Candidates[k]].Selected = true;
        Remainder -= Quantity;
      }
    }
  }
}
