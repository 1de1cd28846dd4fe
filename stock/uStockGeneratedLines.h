#pragma once
// Lines and figures the program builds itself: assemblies and disassemblies from an item's recipe,
// documents made from a source's items, the shortages of a set of line changes, and the lines and
// summary of a stock-count plan. Pure functions only: no database.
#include "stock/uProduct.h"
#include "stock/uStockDocument.h"

#include <functional>

// Assemblies. Empty when AProduct may be assembled or disassembled AQuantity times.
QString ValidateAssembly(const TProduct& AProduct, Currency AQuantity);
// Purchase cost of one unit made from the recipe (its goods components, 4 decimals).
Currency ProductRecipeCost(const TProduct& AProduct);
// The item (+quantity on a KPL, - on a DKP) at its recipe cost, then its goods components the other way
// at their purchase prices; positions 1..n, warehouses 0.
TStockLines AssemblyLines(const TProduct& AProduct, Currency AQuantity, bool ADisassembly);

// The lines of a document of AKind made from source items; items missing from AProducts, zero
// quantities and services give no line, sets only on a WZ (as their goods components). Raises
// EProductError for a kind without a stock direction (KPL, DKP).
TStockLines SourceDocumentLines(TStockDocumentKind AKind, const TStockSourceItems& AItems, const TProducts& AProducts);
// Adds AQuantity to the line of the same item, set and line unit (A-Z without regard to case), or
// appends a new line with the given price.
void MergeStockLine(TStockLines& ALines, const TProduct& AProduct, Currency AQuantity, Currency APrice, int32_t ASetId,
                    const QString& ASetName, const QString& ALineUnit, Currency AFactor);

// Book stock of an item in a warehouse.
using TStockFunction = std::function<Currency(int32_t AProductId, int32_t AWarehouseId)>;
// Name of a warehouse; may be absent.
using TWarehouseNameFunction = std::function<QString(int32_t AWarehouseId)>;

// ALines are the changes an operation is about to make, with signed quantities. Per item and warehouse,
// in order of first appearance, a net take beyond the book stock is a shortage; stock may reach 0. The
// sums are those of stored rows (StoredAdd): a stock beyond the bound is compared as it is.
TStockShortages FindLineShortages(const TStockLines& ALines, const TStockFunction& AStockOf,
                                  const TWarehouseNameFunction& AWarehouseName = {});
// "KOD Nazwa: potrzeba 8 szt., na stanie 5 szt. (Sklep)"
QString StockShortageText(const TStockShortage& AShortage);
// The texts joined with "; ".
QString ShortagesText(const TStockShortages& AShortages);

// Stock-count plans.
Currency StockCountDifferenceQuantity(const TStockCountDifference& ADifference); // Counted - Stock
Currency StockCountDifferenceValue(const TStockCountDifference& ADifference);    // |difference| * Price, 2 decimals
int StockCountSurplusItems(const TStockCountPlan& APlan);
int StockCountShortageItems(const TStockCountPlan& APlan);
int StockCountOutsideItems(const TStockCountPlan& APlan); // differences with InCount false
Currency StockCountSurplusValue(const TStockCountPlan& APlan);
Currency StockCountShortageValue(const TStockCountPlan& APlan);
// The lines of the PW (ASurplus) or of the RW: the differences of that sign, positions 1..n.
TStockLines StockCountPlanLines(const TStockCountPlan& APlan, bool ASurplus);
// "nadwyżki: 1 poz. (PW, 1 234,50 zł), niedobory: 2 poz. (RW, 15,00 zł)", or "stan zgodny ze spisem".
QString StockCountPlanText(const TStockCountPlan& APlan);
