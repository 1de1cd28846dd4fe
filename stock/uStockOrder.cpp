/*
 * Holds the rules and figures of stock orders, from customers (ZK) and to suppliers (ZD), as free
 * functions over TStockOrder and its lines. A line may be entered in its own unit with a factor to
 * the item's base unit; remaining and realized amounts are kept in base units and converted back
 * for display. An order's status is derived from the cancel flag and its lines' realized
 * quantities, and the open check and list filter rest on that status. Validation returns the first
 * failing field with its message instead of throwing, and allocation fills matching lines in list
 * order.
 */
#include "stock/uStockOrder.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "stock/uProductAmounts.h"

#include <algorithm>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Per-kind texts, indexed through InfoOf.
struct TKindInfo {
  const char* Code;
  const char* Name;
  const char* PartyLabel;
  const char* PartyObject; // "Podaj %s zamówienia."
};

// Row 0 is the customer order, row 1 the supplier order.
const TKindInfo KindInfo[] = {
    {"ZK", "Zamówienie od klienta", "Klient", "klienta"},
    {"ZD", "Zamówienie do dostawcy", "Dostawca", "dostawcę"},
};

// Any kind other than sokSupplier reads row 0.
const TKindInfo& InfoOf(TStockOrderKind AKind) { return KindInfo[AKind == sokSupplier ? 1 : 0]; }

// Indexed by status value; StockOrderStatusText checks the range first.
const char* const StatusTexts[] = {"nowe", "częściowo zrealizowane", "zrealizowane", "anulowane"};
// Indexed by TStockOrderSource; StockOrderSourceText guards the index up to osrReceipt.
const char* const SourceTexts[] = {"Wydanie (WZ)", "Faktura sprzedaży", "Przyjęcie z zakupu (PZ)"};

const Currency MaxLineQuantity = Currency::FromInt(100000000); // refused from here on
const Currency MaxLinePrice = Currency::FromRaw(999999999900); // 99,999,999.99

// A line unit counts only with a positive factor; otherwise the line is in the item's own unit
// with factor 1.
bool HasLineUnit(const TStockOrderLine& ALine) { return !ALine.LineUnit.isEmpty() && ALine.Factor.Sign() > 0; }

// Zero is an allowed price; one cent above MaxLinePrice is refused.
bool PriceOutOfRange(Currency APrice) { return APrice.Sign() < 0 || APrice > MaxLinePrice; }

TStockOrderValidationResult Fail(TStockOrderField AField, const QString& AMessage) {
  return TStockOrderValidationResult::Make(AField, AMessage);
}

TStockOrderValidationResult FailTooLong(TStockOrderField AField, const char* AFormat, int ALimit) {
  return Fail(AField, Format(Text(AFormat), ALimit));
}

// Linear search by Id; gives -1 when absent and the first match on duplicates.
template <typename TList>
int IndexOfId(const TList& AList, int32_t AId) {
  for (qsizetype i = 0; i < AList.size(); ++i)
    if (AList[i].Id == AId) return static_cast<int>(i);
  return -1;
}

// Checks quantity, then realized, then price, and reports only the first failure.
TStockOrderValidationResult ValidateOrderLine(const TStockOrderLine& ALine) {
  if (ALine.Quantity.Sign() <= 0)
    return Fail(sofLines, Format(Text("Pozycja %d: ilość musi być większa od zera."), ALine.Position));
  // Compared in base units after UnitToBaseQuantity, while the message converts the realized
  // amount back into the line's unit.
  if (StockOrderLineBaseQuantity(ALine) < ALine.Realized)
    return Fail(sofLines, Format(Text("Pozycja %d (%s): ilość nie może być mniejsza niż zrealizowana (%s %s)."),
                                 ALine.Position, StockOrderLineProductText(ALine),
                                 QuantityText(StockOrderLineRealizedInUnit(ALine)), StockOrderLineUnitName(ALine)));
  if (PriceOutOfRange(ALine.Price))
    return Fail(sofLines, Format(Text("Pozycja %d: cena nie może być ujemna ani zbyt duża."), ALine.Position));
  return {};
}

} // namespace

TStockOrderValidationResult TStockOrderValidationResult::Make(TStockOrderField AField, const QString& AMessage) {
  TStockOrderValidationResult Result;
  Result.Field = AField;
  Result.Message = AMessage;
  return Result;
}

// ---- Codes and texts ----

QString StockOrderKindCode(TStockOrderKind AKind) { return Text(InfoOf(AKind).Code); }
QString StockOrderKindText(TStockOrderKind AKind) { return Text(InfoOf(AKind).Name); }
QString StockOrderPartyLabel(TStockOrderKind AKind) { return Text(InfoOf(AKind).PartyLabel); }

QString StockOrderStatusText(int AStatus) {
  // Values outside the status range give an empty string instead of indexing the table.
  return AStatus >= StockOrderStatusNew && AStatus <= StockOrderStatusCancelled ? Text(StatusTexts[AStatus]) : QString();
}

QString StockOrderSourceText(TStockOrderSource ASource) {
  const int Index = static_cast<int>(ASource);
  return Index >= 0 && Index <= osrReceipt ? Text(SourceTexts[Index]) : QString();
}

// Stored values are one above the enum, and StockOrderKindOf maps 2 back to supplier and any other
// value to customer.
int StockOrderKindValue(TStockOrderKind AKind) { return static_cast<int>(AKind) + 1; }
TStockOrderKind StockOrderKindOf(int AValue) { return AValue == 2 ? sokSupplier : sokCustomer; }
int StockOrderSourceValue(TStockOrderSource ASource) { return static_cast<int>(ASource) + 1; }

// Values 1 to 3 map back to the enum; anything else falls back to osrIssue.
TStockOrderSource StockOrderSourceOf(int AValue) {
  return AValue >= 1 && AValue <= 3 ? static_cast<TStockOrderSource>(AValue - 1) : osrIssue;
}

// ---- Construction ----

TStockOrder InitStockOrder(int32_t ACompanyId, TStockOrderKind AKind, const QDate& ADate) {
  TStockOrder Order;
  Order.CompanyId = ACompanyId;
  Order.Kind = AKind;
  Order.Date = ADate;
  // An invalid date gives year 0.
  Order.Year = ADate.isValid() ? ADate.year() : 0;
  return Order;
}

TStockOrderLine InitStockOrderLine(int32_t AProductId, Currency AQuantity, Currency APrice, const QString& ALineUnit,
                                   Currency AFactor) {
  TStockOrderLine Line;
  Line.ProductId = AProductId;
  Line.Quantity = AQuantity;
  Line.Price = APrice;
  // The unit is trimmed first, so a blank unit counts as none and forces factor 1.
  Line.LineUnit = ALineUnit.trimmed();
  Line.Factor = Line.LineUnit.isEmpty() ? Currency::FromInt(1) : AFactor;
  return Line;
}

// ---- Line figures ----

Currency StockOrderLineFactor(const TStockOrderLine& ALine) {
  return HasLineUnit(ALine) ? ALine.Factor : Currency::FromInt(1);
}

QString StockOrderLineUnitName(const TStockOrderLine& ALine) { return HasLineUnit(ALine) ? ALine.LineUnit : ALine.UnitName; }

Currency StockOrderLineBaseQuantity(const TStockOrderLine& ALine) {
  return UnitToBaseQuantity(ALine.Quantity, StockOrderLineFactor(ALine));
}

Currency StockOrderLineRemaining(const TStockOrderLine& ALine) {
  // An over-realized line gives zero, never a negative remainder.
  return std::max(StockOrderLineBaseQuantity(ALine) - ALine.Realized, Currency());
}

Currency StockOrderLineRemainingInUnit(const TStockOrderLine& ALine) {
  return BaseToUnitQuantity(StockOrderLineRemaining(ALine), StockOrderLineFactor(ALine));
}

Currency StockOrderLineRealizedInUnit(const TStockOrderLine& ALine) {
  return BaseToUnitQuantity(ALine.Realized, StockOrderLineFactor(ALine));
}

bool IsStockOrderLineRealized(const TStockOrderLine& ALine) { return StockOrderLineRemaining(ALine).Sign() == 0; }

// Uses the entered quantity and price, not the base quantity, with StoredMultiply to 2 decimals.
Currency StockOrderLineValue(const TStockOrderLine& ALine) { return StoredMultiply(ALine.Quantity, ALine.Price, 2); }

QString StockOrderLineProductText(const TStockOrderLine& ALine) {
  // Trimmed, so a line with no code gives just the name.
  return (ALine.Code + QLatin1Char(' ') + ALine.Name).trimmed();
}

// ---- Line arrays ----

int CountStockOrderLines(const TStockOrderLines& ALines) { return static_cast<int>(ALines.size()); }
void AddStockOrderLine(TStockOrderLines& ALines, const TStockOrderLine& ALine) { ALines.append(ALine); }

void DeleteStockOrderLine(TStockOrderLines& ALines, int AIndex) {
  // A bad index throws; the message shows the valid range, e.g. 0..4 for five lines.
  if (AIndex < 0 || AIndex >= ALines.size())
    throw EArgumentOutOfRangeException(
        Format(QStringLiteral("Indeks %d poza zakresem tablicy (0..%d)."), AIndex, CountStockOrderLines(ALines) - 1));
  ALines.removeAt(AIndex);
}

int IndexOfStockOrderLine(const TStockOrderLines& ALines, int32_t AId) { return IndexOfId(ALines, AId); }

void RenumberStockOrderLines(TStockOrderLines& ALines) {
  // Positions are 1-based and follow list order.
  for (qsizetype i = 0; i < ALines.size(); ++i) ALines[i].Position = static_cast<int32_t>(i + 1);
}

int CountOpenStockOrderLines(const TStockOrderLines& ALines) {
  return static_cast<int>(std::count_if(ALines.cbegin(), ALines.cend(), [](const TStockOrderLine& ALine) {
    return StockOrderLineRemaining(ALine).Sign() > 0;
  }));
}

// Sums over every line of the item, since one item may appear on several lines.
Currency StockOrderProductRemaining(const TStockOrderLines& ALines, int32_t AProductId) {
  Currency Sum;
  for (const TStockOrderLine& Line : ALines)
    if (Line.ProductId == AProductId) Sum += StockOrderLineRemaining(Line);
  return Sum;
}

// ---- Orders ----

QString StockOrderNumber(const TStockOrder& AOrder) {
  const QString Code = StockOrderKindCode(AOrder.Kind);
  // An order with no sequence yet (0 or less) shows its code with "(nowe)" instead of a number.
  if (AOrder.Sequence <= 0) return Code + QStringLiteral(" (nowe)");
  return Format(QStringLiteral("%s %d/%d"), Code, AOrder.Sequence, AOrder.Year);
}

TStockOrder NormalizeStockOrder(const TStockOrder& AOrder) {
  TStockOrder Order = AOrder;
  Order.Party.Name = NormalizeSpaces(AOrder.Party.Name);
  Order.Party.TaxId = NormalizeSpaces(AOrder.Party.TaxId);
  Order.PartyReference = NormalizeSpaces(AOrder.PartyReference);
  Order.Notes = AOrder.Notes.trimmed();
  return Order;
}

// Cancelled wins over any realization.
int StockOrderStatus(const TStockOrder& AOrder) {
  if (AOrder.Cancelled) return StockOrderStatusCancelled;
  bool SomeRealized = false;
  // An order without lines is never realized, so it counts as new unless cancelled.
  bool AllRealized = !AOrder.Lines.isEmpty();
  for (const TStockOrderLine& Line : AOrder.Lines) {
    if (Line.Realized.Sign() > 0) SomeRealized = true;
    if (!IsStockOrderLineRealized(Line)) AllRealized = false;
  }
  if (AllRealized) return StockOrderStatusRealized;
  return SomeRealized ? StockOrderStatusPartial : StockOrderStatusNew;
}

bool IsOpenStockOrder(const TStockOrder& AOrder) {
  const int Status = StockOrderStatus(AOrder);
  return Status == StockOrderStatusNew || Status == StockOrderStatusPartial;
}

Currency StockOrderValue(const TStockOrder& AOrder) {
  Currency Sum;
  for (const TStockOrderLine& Line : AOrder.Lines) Sum = StoredAdd(Sum, StockOrderLineValue(Line));
  return Sum;
}

bool HasStockOrderRealizations(const TStockOrder& AOrder) {
  return !AOrder.Realizations.isEmpty() ||
         std::any_of(AOrder.Lines.cbegin(), AOrder.Lines.cend(),
                     [](const TStockOrderLine& ALine) { return ALine.Realized.Sign() > 0; });
}

bool StockOrderPassesFilter(const TStockOrder& AOrder, const TStockOrderListFilter& AFilter) {
  // With either bound set, an order without a valid date is filtered out; both bounds are
  // inclusive.
  if ((AFilter.From.isValid() || AFilter.To.isValid()) &&
      (!AOrder.Date.isValid() || (AFilter.From.isValid() && AOrder.Date < AFilter.From) ||
       (AFilter.To.isValid() && AOrder.Date > AFilter.To)))
    return false;
  // An empty kind set lets every kind through.
  if (!AFilter.Kinds.IsEmpty() && !AFilter.Kinds.Contains(AOrder.Kind)) return false;
  switch (AFilter.State) {
  case osfAll: return true;
  case osfOpen: return IsOpenStockOrder(AOrder);
  case osfNew: return StockOrderStatus(AOrder) == StockOrderStatusNew;
  case osfPartial: return StockOrderStatus(AOrder) == StockOrderStatusPartial;
  case osfRealized: return StockOrderStatus(AOrder) == StockOrderStatusRealized;
  case osfCancelled: return StockOrderStatus(AOrder) == StockOrderStatusCancelled;
  }
  // Reached only for a State value outside the listed cases.
  return false;
}

int CountStockOrders(const TStockOrders& AOrders) { return static_cast<int>(AOrders.size()); }
void AddStockOrder(TStockOrders& AOrders, const TStockOrder& AOrder) { AOrders.append(AOrder); }
int IndexOfStockOrder(const TStockOrders& AOrders, int32_t AId) { return IndexOfId(AOrders, AId); }

int CountStockOrderRealizations(const TStockOrderRealizations& ARealizations) {
  return static_cast<int>(ARealizations.size());
}

void AddStockOrderRealization(TStockOrderRealizations& ARealizations, const TStockOrderRealization& ARealization) {
  ARealizations.append(ARealization);
}

// ---- Rules ----

TStockOrderValidationResult ValidateStockOrder(const TStockOrder& AOrder) {
  // Checks the normalized copy, so lengths are measured without extra spaces, while the caller's
  // order is left unchanged.
  const TStockOrder O = NormalizeStockOrder(AOrder);
  if (!O.Date.isValid()) return Fail(sofDate, Text("Podaj datę zamówienia."));
  if (O.Date.year() < 2000 || O.Date.year() > 2099) return Fail(sofDate, Text("Data zamówienia jest nieprawidłowa."));
  if (O.DueDate.isValid() && O.DueDate < O.Date)
    return Fail(sofDueDate, Text("Termin realizacji nie może być wcześniejszy niż data zamówienia."));
  if (O.Party.Name.isEmpty())
    return Fail(sofParty, Format(Text("Podaj %s zamówienia."), Text(InfoOf(O.Kind).PartyObject)));
  if (O.Party.Name.size() > 512) return FailTooLong(sofParty, "Nazwa kontrahenta może mieć najwyżej %d znaków.", 512);
  if (O.Party.TaxId.size() > 50)
    return FailTooLong(sofParty, "Identyfikator kontrahenta może mieć najwyżej %d znaków.", 50);
  if (O.PartyReference.size() > 100)
    return FailTooLong(sofReference, "Numer zamówienia kontrahenta może mieć najwyżej %d znaków.", 100);
  if (O.Notes.size() > 1000) return FailTooLong(sofNotes, "Uwagi mogą mieć najwyżej %d znaków.", 1000);
  if (O.Lines.isEmpty()) return Fail(sofLines, Text("Dodaj pozycje zamówienia."));
  for (const TStockOrderLine& Line : O.Lines)
    if (TStockOrderValidationResult Result = ValidateOrderLine(Line); !Result.IsValid()) return Result;
  return {};
}

TStockOrderValidationResult ValidateStockOrderLine(TStockOrderKind AKind, const TProduct& AProduct, Currency AQuantity,
                                                   Currency APrice) {
  // Checked in the order product, quantity, price; the first failure names its field.
  if (AProduct.Id == 0) return Fail(sofProduct, Text("Wybierz pozycję z kartoteki."));
  if (AKind == sokSupplier && AProduct.Kind != pkGoods)
    return Fail(sofProduct, Text("Do dostawcy zamawia się towary (bez usług i zestawów)."));
  if (AKind == sokCustomer && AProduct.Kind == pkSet)
    return Fail(sofProduct, Text("Zestawu nie dodaje się do zamówienia - dodaj jego składniki albo sprzedaj zestaw "
                                 "na fakturze."));
  if (AQuantity.Sign() <= 0) return Fail(sofQuantity, Text("Ilość musi być większa od zera."));
  if (AQuantity >= MaxLineQuantity) return Fail(sofQuantity, Text("Ilość jest zbyt duża."));
  if (PriceOutOfRange(APrice)) return Fail(sofPrice, Text("Cena nie może być ujemna ani zbyt duża."));
  return {};
}

// Takes from each matching line, in order, up to its remainder until the quantity runs out: with
// remainders 5 and 10 and 8 to allocate, the first line gets 5 and the second 3. Realized is
// raised in place, and any part beyond all remainders is left out of the result.
TStockOrderAllocationItems AllocateToStockOrderLines(TStockOrderLines& ALines, int32_t AProductId, Currency AQuantity) {
  TStockOrderAllocationItems Result;
  Currency Left = AQuantity;
  for (TStockOrderLine& Line : ALines) {
    if (Left.Sign() <= 0) break;
    if (Line.ProductId != AProductId) continue;
    const Currency Take = std::min(StockOrderLineRemaining(Line), Left);
    if (Take.Sign() <= 0) continue;
    Result.append(TStockOrderAllocationItem{Line.Id, Take});
    Line.Realized += Take;
    Left -= Take;
  }
  return Result;
}

QString ReservationWarningText(const TProduct& AProduct, Currency AStock, Currency AReserved, Currency AIssueQuantity) {
  // No warning when nothing is reserved, nothing is issued, or the issue fits in the unreserved
  // stock: with stock 10 and 4 reserved, issuing 6 gives none and issuing 7 warns.
  if (AReserved.Sign() <= 0 || AIssueQuantity.Sign() <= 0 || AIssueQuantity <= AStock - AReserved) return QString();
  // The available figure in the message is floored at zero when reservations exceed stock.
  const Currency Available = std::max(AStock - AReserved, Currency());
  return Format(Text("%s: na stanie %s, zarezerwowane dla zamówień innych klientów %s, dostępne %s - wydanie %s sięga "
                     "po towar zarezerwowany."),
                ProductCaption(AProduct), QuantityText(AStock), QuantityText(AReserved), QuantityText(Available),
                QuantityText(AIssueQuantity));
}
