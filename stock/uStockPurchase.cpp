/*
 * Matches the lines of purchase invoices from a host to catalogue goods, and chooses the lines a
 * receipt covers. A line is matched either by scanning the catalogue
 * (FindStockPurchaseLineProduct) or through TStockPurchaseProductIndex. The index's maps keep the
 * first catalogue item per key, so both ways give the same index. MatchLines drives either way
 * over an invoice's lines. SelectReceivedStockPurchaseLines converts each line to base units by
 * the received lines' factors. Then, per product, it marks the lines whose quantities add up to
 * the received total: exactly when some subset does, greedily otherwise.
 */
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
  // The message's upper bound is the last valid index, so for an empty list it reads 0..-1.
  if (AIndex < 0 || AIndex >= ALines.size())
    throw ERangeError(Format(QStringLiteral("Indeks %d poza zakresem tablicy (0..%d)."), AIndex,
                             CountStockPurchaseLines(ALines) - 1));
}

// Lines without a product or with a zero quantity are never made into items and never counted as
// selected.
bool IsItemLine(const TStockPurchaseLine& ALine) { return ALine.ProductId != 0 && !ALine.Quantity.IsZero(); }

TStockSourceItems ItemsOf(const TStockPurchase& APurchase, bool ASelectedOnly) {
  TStockSourceItems Items;
  for (const TStockPurchaseLine& Line : APurchase.Lines)
    if (IsItemLine(Line) && (Line.Selected || !ASelectedOnly))
      Items.append(MakeStockSourceItem(Line.ProductId, Line.Quantity, Line.NetPrice, Line.UnitName));
  return Items;
}

// The line's code with white space collapsed and every blank dropped.
QString LineCodeKey(const TStockPurchaseLine& ALine) { return NormalizeSpaces(ALine.Code).remove(u' '); }

bool IsMatchable(const TProduct& AProduct) { return AProduct.Active && AProduct.Kind == pkGoods; }

// The collator follows the default locale, so which codes and names count as equal depends on that
// locale.
QCollator CaseInsensitiveCollator() {
  QCollator Collator{QLocale()};
  Collator.setCaseSensitivity(Qt::CaseInsensitive);
  return Collator;
}

// The first item in catalogue order that is active goods and passes the predicate, or -1. The
// index's first-key-wins maps reproduce this catalogue-order rule.
template <typename TPredicate>
int IndexOfMatchable(const TProducts& AProducts, TPredicate APredicate) {
  for (qsizetype i = 0; i < AProducts.size(); ++i)
    if (IsMatchable(AProducts[i]) && APredicate(AProducts[i])) return static_cast<int>(i);
  return -1;
}

// The exact subset of the candidates' quantities summing to ATarget with the most members (the smallest
// mask among equals); 0 when none.
uint32_t ExactSubset(const QList<Currency>& AQuantities, Currency ATarget) {
  // Count is at most MaxExactCandidates here, so End is at most 65536. The table holds one 128-bit
  // sum per mask, which keeps the added raw values from overflowing.
  const auto Count = static_cast<uint32_t>(AQuantities.size());
  const uint32_t End = 1u << Count;
  // Sum of a mask = sum of the mask without its lowest bit + that bit's quantity.
  std::vector<TInt128> Sums(End, 0);
  uint32_t Best = 0;
  int BestSize = 0;
  for (uint32_t Mask = 1; Mask < End; ++Mask) {
    // Each mask's sum reuses a smaller mask's sum that is already filled. For quantities 2, 3, 5,
    // mask 0b011 adds 3 to the sum of 0b001, giving 5.
    Sums[Mask] = Sums[Mask & (Mask - 1)] + AQuantities[std::countr_zero(Mask)].Raw();
    const int Size = std::popcount(Mask);
    // Only a strictly larger subset replaces Best, so among subsets of equal size the first
    // (smallest) mask stays. With quantities 2, 3, 5 and target 5, mask 0b011 (2+3, two lines)
    // beats 0b100 (5, one line). The empty mask is never tried, so a zero target matches only a
    // non-empty subset that sums to zero.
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
  // Id 0 clears both the caption and the choice; MatchLines uses this to drop a proposal it cannot
  // confirm.
  ALine.ProductName = AProduct.Id != 0 ? ProductCaption(AProduct) : QString();
  ALine.Selected = AProduct.Id != 0;
}

int FindStockPurchaseLineProduct(const TStockPurchaseLine& ALine, const TProducts& AProducts) {
  const QCollator Collator = CaseInsensitiveCollator();
  const QString Code = LineCodeKey(ALine);
  // The code search runs only when the line's code has characters left. The catalogue code is
  // compared by the collator, the GTIN by exact text, and the first item in catalogue order that
  // meets either wins.
  if (!Code.isEmpty()) {
    const int Index = IndexOfMatchable(AProducts, [&](const TProduct& P) {
      return Collator.compare(P.Code, Code) == 0 || (!P.Gtin.isEmpty() && P.Gtin == Code);
    });
    if (Index >= 0) return Index;
  }
  // The name is tried only when no item matched by code or GTIN.
  const QString Name = NormalizeSpaces(ALine.Name);
  if (Name.isEmpty()) return -1;
  return IndexOfMatchable(AProducts, [&](const TProduct& P) { return Collator.compare(P.Name, Name) == 0; });
}

namespace {

// The matching of MatchStockPurchaseProducts over a way to find an item by id and by a line.
template <typename TById, typename TByLine>
void MatchLines(TStockPurchase& APurchase, const TProducts& AProducts, TById AById, TByLine AByLine) {
  for (TStockPurchaseLine& Line : APurchase.Lines) {
    // A product id without a caption is a proposal from the source. It is confirmed only when the
    // id names active goods; otherwise it is cleared, and the line is then searched below like an
    // unmatched one. Lines that already have a caption are left as they are.
    if (Line.ProductId != 0 && Line.ProductName.isEmpty()) {
      const int Proposed = AById(Line.ProductId);
      if (Proposed >= 0 && IsMatchable(AProducts[Proposed])) {
        AssignStockPurchaseLineProduct(Line, AProducts[Proposed]);
        continue;
      }
      AssignStockPurchaseLineProduct(Line, TProduct());
    }
    if (Line.ProductId == 0)
      if (const int Found = AByLine(Line); Found >= 0) AssignStockPurchaseLineProduct(Line, AProducts[Found]);
  }
}

} // namespace

void MatchStockPurchaseProducts(TStockPurchase& APurchase, const TProducts& AProducts) {
  MatchLines(
      APurchase, AProducts, [&](int32_t AId) { return IndexOfProduct(AProducts, AId); },
      [&](const TStockPurchaseLine& ALine) { return FindStockPurchaseLineProduct(ALine, AProducts); });
}

TStockPurchaseProductIndex::TStockPurchaseProductIndex(const TProducts& AProducts)
    : FCollator(CaseInsensitiveCollator()), FFoldCase(FCollator.locale().language() == QLocale::C) {
  FIds.reserve(AProducts.size());
  FGtins.reserve(AProducts.size());
  for (int i = 0; i < AProducts.size(); ++i) Add(AProducts, i);
}

void TStockPurchaseProductIndex::Add(const TProducts& AProducts, int AIndex) {
  const TProduct& Product = AProducts[AIndex];
  // Ids are kept for every item, matchable or not, because MatchLines checks matchability itself
  // after the lookup.
  if (!FIds.contains(Product.Id)) FIds.insert(Product.Id, AIndex);
  if (!IsMatchable(Product)) return;
  // try_emplace and the contains checks keep the first item per key, giving the scans' first-hit
  // result. Items with an empty code or name are keyed too but are never reached, since Find skips
  // empty texts.
  FCodes.try_emplace(Key(Product.Code), AIndex);
  FNames.try_emplace(Key(Product.Name), AIndex);
  if (!Product.Gtin.isEmpty() && !FGtins.contains(Product.Gtin)) FGtins.insert(Product.Gtin, AIndex);
}

QCollatorSortKey TStockPurchaseProductIndex::Key(const QString& AText) const {
  return FCollator.sortKey(FFoldCase ? AText.toCaseFolded() : AText);
}

int TStockPurchaseProductIndex::Lookup(const std::map<QCollatorSortKey, int>& AKeys, const QCollatorSortKey& AKey) {
  const auto Found = AKeys.find(AKey);
  return Found != AKeys.cend() ? Found->second : -1;
}

int TStockPurchaseProductIndex::Find(const TStockPurchaseLine& ALine) const {
  const QString Code = LineCodeKey(ALine);
  if (!Code.isEmpty()) {
    const int ByCode = Lookup(FCodes, Key(Code));
    const int ByGtin = FGtins.value(Code, -1);
    // The scan takes the first item that has either.
    if (ByCode >= 0 || ByGtin >= 0) return ByCode < 0 ? ByGtin : ByGtin < 0 ? ByCode : std::min(ByCode, ByGtin);
  }
  const QString Name = NormalizeSpaces(ALine.Name);
  if (Name.isEmpty()) return -1;
  return Lookup(FNames, Key(Name));
}

int TStockPurchaseProductIndex::IndexOfId(int32_t AId) const { return FIds.value(AId, -1); }

void MatchStockPurchaseProducts(TStockPurchase& APurchase, const TProducts& AProducts,
                                const TStockPurchaseProductIndex& AIndex) {
  MatchLines(
      APurchase, AProducts, [&](int32_t AId) { return AIndex.IndexOfId(AId); },
      [&](const TStockPurchaseLine& ALine) { return AIndex.Find(ALine); });
}

Currency StockPurchaseLineBaseQuantity(const TStockPurchase& APurchase, int ALineIndex, const TStockLines& AReceivedLines) {
  RequireLineIndex(APurchase.Lines, ALineIndex);
  const TStockPurchaseLine& Line = APurchase.Lines[ALineIndex];
  // The invoice unit is trimmed and compared with the received line's unit ignoring ASCII case.
  // Received lines without a unit never supply a factor.
  const QString Unit = Line.UnitName.trimmed();
  for (const TStockLine& Received : AReceivedLines)
    if (Received.ProductId == Line.ProductId && !Received.LineUnit.isEmpty() && SameTextAscii(Received.LineUnit, Unit))
      return UnitToBaseQuantity(Line.Quantity, StockLineFactor(Received));
  return Line.Quantity;
}

void SelectReceivedStockPurchaseLines(TStockPurchase& APurchase, const TStockLines& AReceivedLines) {
  TStockPurchaseLines& Lines = APurchase.Lines;
  // All choices are cleared first, so lines of products that were not received end unselected.
  for (TStockPurchaseLine& Line : Lines) Line.Selected = false;
  QSet<int32_t> Done;
  // Done makes each product be handled once, at its first line, so its candidates need only be
  // gathered from First on.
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

    // With more than 16 candidates, or when no subset hits the target exactly, the greedy pass
    // below runs instead.
    if (const uint32_t Mask = Candidates.size() <= MaxExactCandidates ? ExactSubset(Quantities, Target) : 0; Mask != 0) {
      for (int k = 0; k < Candidates.size(); ++k)
        if (Mask & (1u << k)) Lines[Candidates[k]].Selected = true;
      continue;
    }
    // The greedy pass takes, in invoice order, each line whose quantity still fits in the
    // remainder on the same side of zero. For target 10 and quantities 4, 7, 5 no subset sums to
    // 10: 4 is taken (6 left), 7 is skipped, and 5 is taken (1 left). A zero target selects
    // nothing.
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
