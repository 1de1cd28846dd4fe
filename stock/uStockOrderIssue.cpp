// Issues from customer orders of TStockOrderRepository: a WZ built from chosen quantities of an order and
// saved with its lines in one transaction. The document store writes the order's issue realisations
// while the lines are saved, so the order shows the issue as soon as the transaction commits.
#include "stock/uStockOrderRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"

#include <QSet>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// One line of the WZ: the quantity in base units, the unit the line shows, the receipt line whose batch
// it takes (0: none).
struct TIssueLine {
  int32_t ProductId = 0;
  Currency Quantity;
  QString UnitName;
  int32_t BatchLineId = 0;
};
using TIssueLines = QList<TIssueLine>;

// Only a customer order that is not cancelled is issued.
void RequireIssuableOrder(const TStockOrder& AOrder) {
  if (AOrder.Kind != sokCustomer) throw EProductError(Text("Wydanie (WZ) realizuje zamówienie od klienta."));
  if (AOrder.Cancelled) throw EProductError(Format(Text("Zamówienie %s jest anulowane."), StockOrderNumber(AOrder)));
}

const TStockOrderLine* FirstLineOf(const TStockOrderLines& ALines, int32_t AProductId) {
  for (const TStockOrderLine& Line : ALines)
    if (Line.ProductId == AProductId) return &Line;
  return nullptr;
}

// Each line's item must be a goods line of the order; at the first line of an item, the quantities of
// all its lines together must fit in what the order still needs of it.
void CheckIssueLines(const TStockOrder& AOrder, const TIssueLines& ALines) {
  const QString Number = StockOrderNumber(AOrder);
  QSet<int32_t> Checked;
  for (const TIssueLine& Item : ALines) {
    const TStockOrderLine* Line = FirstLineOf(AOrder.Lines, Item.ProductId);
    if (!Line) throw EProductError(Format(Text("Towaru (id %d) nie ma w zamówieniu %s."), Item.ProductId, Number));
    const QString Product = StockOrderLineProductText(*Line);
    if (Line->ProductKind != pkGoods)
      throw EProductError(Format(Text("%s to usługa - wydaje się tylko towary (usługę rozlicza faktura)."), Product));
    if (Checked.contains(Item.ProductId)) continue;
    Checked.insert(Item.ProductId);
    Currency Wanted;
    for (const TIssueLine& Other : ALines)
      if (Other.ProductId == Item.ProductId) Wanted = AddAmounts(Wanted, Other.Quantity);
    const Currency Remaining = StockOrderProductRemaining(AOrder.Lines, Item.ProductId);
    if (Remaining < Wanted)
      throw EProductError(SingleFullStops(Format(Text("%s: do wydania w zamówieniu %s pozostało %s %s."), Product,
                                                 Number, QuantityText(Remaining), Line->UnitName)));
  }
}

// "Realizacja zamówienia ZK 4/2025 (123/A)", cut to the description's 500 characters.
QString IssueDescription(const TStockOrder& AOrder) {
  QString Result = Text("Realizacja zamówienia ") + StockOrderNumber(AOrder);
  if (!AOrder.PartyReference.isEmpty()) Result += QStringLiteral(" (") + AOrder.PartyReference + QStringLiteral(")");
  if (Result.size() > 500) {
    Result.truncate(500);
    if (Result.back().isHighSurrogate()) Result.chop(1);
  }
  return Result;
}

// Saves the WZ of the order in AWarehouseId with its lines in one transaction (joining an open one);
// the saved WZ as read afterwards.
TStockDocument SaveIssue(TProductRepository& AProducts, const TStockOrder& AOrder, int32_t AWarehouseId,
                         const TIssueLines& ALines, const QDate& ADate, const QString& AUser) {
  TStockDocument Issue = InitStockDocument(AOrder.CompanyId, sdkSale, ADate);
  Issue.WarehouseId = AWarehouseId;
  Issue.Party = AOrder.Party;
  Issue.OrderId = AOrder.Id;
  Issue.Description = IssueDescription(AOrder);
  DbInTransaction(AProducts.Connection(), [&] {
    AProducts.SaveDocument(Issue, AUser);
    for (const TIssueLine& Item : ALines) {
      TStockLine Line = InitStockLine(Item.ProductId, Item.Quantity, Currency(), slrItem);
      Line.LineUnit = Item.UnitName;
      AProducts.SaveLine(Issue.Id, Line, AUser);
      if (Item.BatchLineId != 0) AProducts.SetLineBatch(Line.Id, QString(), QDate(), Item.BatchLineId, AUser);
    }
  });
  TStockDocument Saved;
  if (!AProducts.FindDocument(Issue.Id, Saved)) throw EProductError(Text("Nie znaleziono zapisanego wydania."));
  return Saved;
}

} // namespace

TStockDocument TStockOrderRepository::CreateIssue(int32_t AOrderId, const TStockSourceItems& AItems, const QDate& ADate,
                                                  const QString& AUser) {
  const TStockOrder Order = LoadOrder(AOrderId);
  RequireIssuableOrder(Order);

  // Base quantities; each line shows the unit the caller gave with the first item of its product.
  const TStockSourceItems Base = FProducts->BaseItems(AItems);
  TIssueLines Lines;
  for (qsizetype i = 0; i < Base.size(); ++i) {
    if (Base[i].Quantity.Sign() <= 0) continue;
    TIssueLine Line{Base[i].ProductId, Base[i].Quantity, AItems[i].UnitName, 0};
    for (const TIssueLine& Earlier : Lines)
      if (Earlier.ProductId == Line.ProductId) {
        Line.UnitName = Earlier.UnitName;
        break;
      }
    Lines.append(Line);
  }
  CheckIssueLines(Order, Lines);
  if (Lines.isEmpty()) throw EProductError(Text("Zaznacz pozycje zamówienia do wydania (ilość większa od zera)."));
  return SaveIssue(*FProducts, Order, 0, Lines, ADate, AUser);
}

TStockDocument TStockOrderRepository::CreateIssueWithBatches(int32_t AOrderId, int32_t AWarehouseId,
                                                             const TStockIssueItems& AItems, const QDate& ADate,
                                                             const QString& AUser) {
  const TStockOrder Order = LoadOrder(AOrderId);
  RequireIssuableOrder(Order);

  TIssueLines Lines;
  for (const TStockIssueItem& Item : AItems)
    if (Item.Quantity.Sign() > 0) Lines.append(TIssueLine{Item.ProductId, Item.Quantity, Item.UnitName, Item.BatchLineId});
  if (Lines.isEmpty()) throw EProductError(Text("Brak pozycji do wydania (ilość większa od zera)."));
  CheckIssueLines(Order, Lines);
  return SaveIssue(*FProducts, Order, AWarehouseId, Lines, ADate, AUser);
}
