/*
 * Builds the stock lines the program generates itself, and the figures around them. An assembly is
 * checked, then becomes the item line at its recipe cost followed by opposite-signed lines for its
 * goods components. Source items are merged into lines in base units, and a set is expanded into
 * its goods components only on a sale. The shortage search nets the signed quantities per item and
 * warehouse and compares them with the book stock that a callback supplies. Stock-count plans are
 * split by sign into surplus or shortage lines and a summary. Every generated line list is
 * renumbered before it is returned.
 */
#include "stock/uStockGeneratedLines.h"

#include "common/uFormat.h"
#include "stock/uProductAmounts.h"

#include <algorithm>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// The base-unit factor: a line whose factor equals it stores no line unit.
const Currency One = Currency::FromInt(1);

// True as soon as one component is of a goods kind, so a recipe made only of non-goods components
// counts as no recipe in ValidateAssembly.
bool HasGoodsComponent(const TProduct& AProduct) {
  for (const TProductComponent& Component : AProduct.Components)
    if (IsGoodsKind(Component.Kind)) return true;
  return false;
}

// Fills the catalogue texts on top of InitStockLine; callers set the warehouse, set and unit
// fields afterwards.
TStockLine LineOf(int32_t AProductId, const QString& ACode, const QString& AName, const QString& AUnitName,
                  Currency AQuantity, Currency APrice, TStockLineRole ARole) {
  TStockLine Line = InitStockLine(AProductId, AQuantity, APrice, ARole);
  Line.Code = ACode;
  Line.Name = AName;
  Line.UnitName = AUnitName;
  return Line;
}

// The catalogue item a set component names: from the list, else made of the component row.
TProduct ComponentProduct(const TProductComponent& AComponent, const TProducts& AProducts) {
  // Prefers the full catalogue record; the fallback fills only the fields the component row
  // carries, so its purchase price is the component's.
  const int Index = IndexOfProduct(AProducts, AComponent.ComponentId);
  if (Index >= 0) return AProducts[Index];
  TProduct Product;
  Product.Id = AComponent.ComponentId;
  Product.Kind = AComponent.Kind;
  Product.Code = AComponent.Code;
  Product.Name = AComponent.Name;
  Product.UnitName = AComponent.UnitName;
  Product.PurchasePrice = AComponent.PurchasePrice;
  return Product;
}

// The sum of the difference values whose sign is ASign.
Currency PlanValue(const TStockCountPlan& APlan, int ASign) {
  // StockCountDifferenceValue is already taken from the absolute quantity, so the shortage sum is
  // positive too: counted 3, stock 5, price 2.50 gives -2 and adds 5.00.
  Currency Sum;
  for (const TStockCountDifference& Difference : APlan.Differences)
    if (StockCountDifferenceQuantity(Difference).Sign() == ASign)
      Sum = AddAmounts(Sum, StockCountDifferenceValue(Difference));
  return Sum;
}

// A zero difference matches neither sign, so it counts as neither surplus nor shortage.
int PlanItems(const TStockCountPlan& APlan, int ASign) {
  int Count = 0;
  for (const TStockCountDifference& Difference : APlan.Differences)
    if (StockCountDifferenceQuantity(Difference).Sign() == ASign) ++Count;
  return Count;
}

// The money text without its currency, so that the summary writes the currency once.
QString AmountText(Currency AValue) {
  // Drops as many trailing characters as " zł" has (three), leaving the bare amount.
  QString Result = MoneyText(AValue);
  Result.chop(Text(" zł").size());
  return Result;
}

} // namespace

// ---- Assemblies ----

QString ValidateAssembly(const TProduct& AProduct, Currency AQuantity) {
  // The order of the checks decides which message shows: no item, not goods, no goods component,
  // quantity not positive, quantity too large.
  if (AProduct.Id == 0) return Text("Wybierz towar do kompletacji.");
  if (!IsGoodsKind(AProduct.Kind))
    return Text("Kompletuje się tylko towary (zestaw sprzedaje się jako całość - bez kompletacji).");
  if (!HasGoodsComponent(AProduct))
    return Format(Text("Towar %s nie ma receptury - dodaj składniki w oknie towaru (zakładka „Składniki”)."),
                  ProductCaption(AProduct));
  if (AQuantity.Sign() <= 0) return Text("Ilość musi być większa od zera.");
  // The bound is exclusive: exactly 100,000,000 is already rejected.
  if (AQuantity >= Currency::FromInt(100000000)) return Text("Ilość jest zbyt duża.");
  return QString();
}

Currency ProductRecipeCost(const TProduct& AProduct) { return ComponentsPurchaseCost(AProduct.Components); }

TStockLines AssemblyLines(const TProduct& AProduct, Currency AQuantity, bool ADisassembly) {
  // A disassembly negates the quantity, so the item goes out and the components come in.
  // Assembling 3 with a component quantity of 0.5 gives item +3 and component -1.5; disassembling
  // gives -3 and +1.5.
  const Currency Signed = ADisassembly ? -AQuantity : AQuantity;
  TStockLines Lines;
  Lines.append(LineOf(AProduct.Id, AProduct.Code, AProduct.Name, AProduct.UnitName, Signed, ProductRecipeCost(AProduct),
                      slrItem));
  for (const TProductComponent& Component : AProduct.Components) {
    // Non-goods components give no line, matching what HasGoodsComponent accepts.
    if (!IsGoodsKind(Component.Kind)) continue;
    Lines.append(LineOf(Component.ComponentId, Component.Code, Component.Name, Component.UnitName,
                        -MultiplyAmounts(Signed, Component.Quantity, 4), Component.PurchasePrice, slrComponent));
  }
  RenumberStockLines(Lines);
  return Lines;
}

// ---- Lines from a source ----

void MergeStockLine(TStockLines& ALines, const TProduct& AProduct, Currency AQuantity, Currency APrice, int32_t ASetId,
                    const QString& ASetName, const QString& ALineUnit, Currency AFactor) {
  // The match is on item, set and line unit; an existing line keeps its own price, and APrice is
  // used only for a new line.
  for (TStockLine& Line : ALines) {
    if (Line.ProductId == AProduct.Id && Line.SetId == ASetId && SameTextAscii(Line.LineUnit, ALineUnit)) {
      Line.Quantity = AddAmounts(Line.Quantity, AQuantity);
      return;
    }
  }
  TStockLine Line = LineOf(AProduct.Id, AProduct.Code, AProduct.Name, AProduct.UnitName, AQuantity, APrice,
                           ASetId != 0 ? slrComponent : slrItem);
  Line.SetId = ASetId;
  Line.SetName = ASetName;
  Line.LineUnit = ALineUnit;
  // No line unit means the base unit, so the factor is forced to One whatever AFactor says.
  Line.Factor = ALineUnit.isEmpty() ? One : AFactor;
  ALines.append(Line);
}

TStockLines SourceDocumentLines(TStockDocumentKind AKind, const TStockSourceItems& AItems, const TProducts& AProducts) {
  const int Sign = StockDocumentKindSign(AKind);
  // A kind with sign 0 has no stock direction; it raises instead of returning an empty list.
  if (Sign == 0)
    throw EProductError(Format(Text("Dokument „%s” nie powstaje z faktury."), StockDocumentKindText(AKind)));
  TStockLines Lines;
  for (const TStockSourceItem& Item : AItems) {
    const int Index = IndexOfProduct(AProducts, Item.ProductId);
    // Items missing from the catalogue and zero quantities are skipped before any lookup of units.
    if (Index < 0 || Item.Quantity.IsZero()) continue;
    const TProduct& Product = AProducts[Index];
    if (IsGoodsKind(Product.Kind)) {
      // A unit the item lacks (factor 0) counts as the base unit.
      Currency Factor = ProductUnitFactor(Product, Item.UnitName);
      if (Factor.Sign() <= 0) Factor = One;
      // A unit whose factor is 1 stores no line unit, so it merges with lines in the base unit.
      const QString LineUnit = Factor == One ? QString() : ProductUnitName(Product, Item.UnitName);
      const Currency Quantity = UnitToBaseQuantity(Item.Quantity, Factor);
      // Only a purchase converts the source price to the base unit; other kinds take the item's
      // catalogue purchase price.
      const Currency Price = AKind == sdkPurchase ? UnitToBasePrice(Item.Price, Factor) : Product.PurchasePrice;
      MergeStockLine(Lines, Product, Quantity * Sign, Price, 0, QString(), LineUnit, Factor);
    } else if (Product.Kind == pkSet && AKind == sdkSale) {
      for (const TProductComponent& Component : Product.Components) {
        if (!IsGoodsKind(Component.Kind)) continue;
        const TProduct ComponentItem = ComponentProduct(Component, AProducts);
        // Component quantity is the set quantity times the per-set quantity at 4 decimals, then
        // signed by the document kind.
        const Currency Quantity = MultiplyAmounts(Item.Quantity, Component.Quantity, 4);
        MergeStockLine(Lines, ComponentItem, Quantity * Sign, ComponentItem.PurchasePrice, Product.Id, Product.Name, QString(), One);
      }
    }
  }
  // Merging can cancel a line to zero, for example +2 then -2 of one item, and such lines are
  // dropped. Going backwards keeps the unvisited indices in place while removing.
  for (qsizetype i = Lines.size() - 1; i >= 0; --i)
    if (Lines[i].Quantity.IsZero()) Lines.removeAt(i);
  RenumberStockLines(Lines);
  return Lines;
}

// ---- Shortages ----

TStockShortages FindLineShortages(const TStockLines& ALines, const TStockFunction& AStockOf,
                                  const TWarehouseNameFunction& AWarehouseName) {
  // First points into ALines, so ALines must stay unchanged during the call; the first line of a
  // pair supplies the texts and the warehouse.
  struct TPair {
    const TStockLine* First;
    Currency Net;
  };
  QList<TPair> Pairs;
  for (const TStockLine& Line : ALines) {
    // A linear search per line, so the work grows with the square of the line count.
    auto Found = std::find_if(Pairs.begin(), Pairs.end(), [&](const TPair& APair) {
      return APair.First->ProductId == Line.ProductId && APair.First->WarehouseId == Line.WarehouseId;
    });
    if (Found == Pairs.end())
      Pairs.append(TPair{&Line, Line.Quantity});
    else
      Found->Net = StoredAdd(Found->Net, Line.Quantity);
  }
  TStockShortages Result;
  for (const TPair& Pair : Pairs) {
    // A net inflow or a balanced item is never a shortage.
    if (Pair.Net.Sign() >= 0) continue;
    const TStockLine& Line = *Pair.First;
    const Currency Stock = AStockOf(Line.ProductId, Line.WarehouseId);
    // Stock may reach exactly 0. Stock 5 with lines -3 and -5 nets -8, so 5 - 8 = -3 gives a
    // shortage with Required 8 and Stock 5.
    if (StoredAdd(Stock, Pair.Net).Sign() >= 0) continue;
    TStockShortage Shortage;
    Shortage.ProductId = Line.ProductId;
    Shortage.Code = Line.Code;
    Shortage.Name = Line.Name;
    Shortage.UnitName = Line.UnitName;
    Shortage.Stock = Stock;
    Shortage.Required = -Pair.Net;
    Shortage.WarehouseId = Line.WarehouseId;
    // Without a callback the warehouse name stays empty, and the text then shows no brackets.
    if (AWarehouseName) Shortage.WarehouseName = AWarehouseName(Line.WarehouseId);
    Result.append(Shortage);
  }
  return Result;
}

QString StockShortageText(const TStockShortage& AShortage) {
  // An empty code leaves only the name, with no leading space.
  const QString Item = AShortage.Code.isEmpty() ? AShortage.Name : AShortage.Code + u' ' + AShortage.Name;
  QString Result = Format(QStringLiteral("%s: potrzeba %s %s, na stanie %s %s"), Item, QuantityText(AShortage.Required),
                          AShortage.UnitName, QuantityText(AShortage.Stock), AShortage.UnitName);
  if (!AShortage.WarehouseName.isEmpty()) Result += QStringLiteral(" (") + AShortage.WarehouseName + u')';
  return Result;
}

QString ShortagesText(const TStockShortages& AShortages) {
  QStringList Texts;
  for (const TStockShortage& Shortage : AShortages) Texts.append(StockShortageText(Shortage));
  return Texts.join(QStringLiteral("; "));
}

// ---- Stock-count plans ----

Currency StockCountDifferenceQuantity(const TStockCountDifference& ADifference) {
  return AddAmounts(ADifference.Counted, -ADifference.Stock);
}

Currency StockCountDifferenceValue(const TStockCountDifference& ADifference) {
  return MultiplyAmounts(StockCountDifferenceQuantity(ADifference).Abs(), ADifference.Price, 2);
}

int StockCountSurplusItems(const TStockCountPlan& APlan) { return PlanItems(APlan, 1); }
int StockCountShortageItems(const TStockCountPlan& APlan) { return PlanItems(APlan, -1); }

// Counts every difference with InCount false, whatever its sign.
int StockCountOutsideItems(const TStockCountPlan& APlan) {
  int Count = 0;
  for (const TStockCountDifference& Difference : APlan.Differences)
    if (!Difference.InCount) ++Count;
  return Count;
}

Currency StockCountSurplusValue(const TStockCountPlan& APlan) { return PlanValue(APlan, 1); }
Currency StockCountShortageValue(const TStockCountPlan& APlan) { return PlanValue(APlan, -1); }

TStockLines StockCountPlanLines(const TStockCountPlan& APlan, bool ASurplus) {
  TStockLines Lines;
  for (const TStockCountDifference& Difference : APlan.Differences) {
    const Currency Quantity = StockCountDifferenceQuantity(Difference);
    // Zero differences give no line; RW lines keep their negative quantity.
    if (Quantity.Sign() != (ASurplus ? 1 : -1)) continue;
    TStockLine Line = LineOf(Difference.ProductId, Difference.Code, Difference.Name, Difference.UnitName, Quantity,
                             Difference.Price, slrItem);
    Line.WarehouseId = Difference.WarehouseId;
    Line.WarehouseName = Difference.WarehouseName;
    Lines.append(Line);
  }
  RenumberStockLines(Lines);
  return Lines;
}

QString StockCountPlanText(const TStockCountPlan& APlan) {
  if (APlan.Differences.isEmpty()) return QStringLiteral("stan zgodny ze spisem");
  QString Result;
  if (const int Surplus = StockCountSurplusItems(APlan); Surplus > 0)
    Result = Format(Text("nadwyżki: %d poz. (PW, %s zł)"), Surplus, AmountText(StockCountSurplusValue(APlan)));
  if (const int Shortage = StockCountShortageItems(APlan); Shortage > 0) {
    if (!Result.isEmpty()) Result += QStringLiteral(", ");
    Result += Format(Text("niedobory: %d poz. (RW, %s zł)"), Shortage, AmountText(StockCountShortageValue(APlan)));
  }
  if (const int Outside = StockCountOutsideItems(APlan); Outside > 0)
    Result += Format(QStringLiteral(", w tym towary na stanie spoza spisu: %d"), Outside);
  return Result;
}
