/*
 * Pure helpers for warehouse documents: they map kinds, sources and line roles between
 * enumerations and stored integers, build number, title and lock texts, sum line quantities and
 * values, classify a document into variants by kind and source, and validate a header and an
 * entered line. The only shared state is the constant tables KindInfo and SourceNames, read by
 * enum ordinal, so their row order must follow the enumerations in the header.
 * ValidateStockDocument normalises its own copy first, so callers may pass the record as edited.
 * The validators return the first failing rule's field and message and never raise;
 * DeleteStockLine is the one function that throws.
 */
#include "stock/uStockDocument.h"

#include "common/uException.h"
#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "stock/uProductAmounts.h"

namespace {

// One row per document kind: the short code used in numbers, the Polish name, and the direction a
// line entered on the document moves stock.
struct TKindInfo {
  const char* Code;
  const char* Name;
  int Sign;
};

// Indexed by TStockDocumentKind ordinal: PW, RW, PZ, WZ, KPL, DKP, MM. MM's +1 is the direction of
// the visible line; its transfer-out half carries the opposite quantity.
const TKindInfo KindInfo[] = {
    {"PW", "Przyjęcie wewnętrzne", 1},
    {"RW", "Rozchód wewnętrzny", -1},
    {"PZ", "Przyjęcie z zakupu", 1},
    {"WZ", "Wydanie ze sprzedaży", -1},
    {"KPL", "Kompletacja", 0},
    {"DKP", "Dekompletacja", 0},
    {"MM", "Przesunięcie międzymagazynowe", 1},
};
// Bounds InfoOf and StockDocumentKindOf; it must equal the number of KindInfo rows, so adding a
// kind means changing both.
constexpr int KindCount = 7;

// Indexed by TStockSource ordinal; row 0 (ssNone) is empty text.
const char* const SourceNames[] = {
    "", "Faktura sprzedaży", "Faktura zakupu", "Spis z natury", "Paragon", "Raport dobowy", "Inwentaryzacja",
    "Dostawa (bez faktury)",
};
// Bounds StockSourceOf and StockSourceText; it must equal the number of SourceNames rows.
constexpr int SourceCount = 8;

// Gives null for an ordinal outside the table, for example an enum cast from a bad integer, so
// callers fall back to empty text or sign 0 instead of reading past the array.
const TKindInfo* InfoOf(TStockDocumentKind AKind) {
  const int index = static_cast<int>(AKind);
  return index >= 0 && index < KindCount ? &KindInfo[index] : nullptr;
}

// The tables and messages are UTF-8 literals with Polish letters, so they are decoded with
// fromUtf8.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Limits of an entered line.
const Currency MaxLineQuantity = Currency::FromInt(100000000); // refused from here on
// Quantity is refused at its bound (>=), price only above its bound (>), so a price of exactly
// 99,999,999.99 passes.
const Currency MaxLinePrice = Currency::FromRaw(999999999900); // 99,999,999.99

TStockValidationResult Fail(TStockField AField, const QString& AMessage) {
  return MakeStockValidationResult(AField, AMessage);
}

// The limit both fills the %d and is the figure the caller checks, so message and rule cannot
// differ: with 512, "najwyżej %d znaków." becomes "najwyżej 512 znaków."
TStockValidationResult FailTooLong(TStockField AField, const char* AFormat, int ALimit) {
  return Fail(AField, Format(Text(AFormat), ALimit));
}

// The party rules of a delivery receipt or an external issue; the messages name the supplier or the
// customer.
TStockValidationResult ValidateParty(const TStockParty& AParty, const char* AMissing, const char* ANameTooLong,
                                     const char* ATaxIdTooLong) {
  // A missing name is reported before any length; lengths count QString UTF-16 code units.
  if (AParty.Name.isEmpty()) return Fail(sfParty, Text(AMissing));
  if (AParty.Name.size() > 512) return FailTooLong(sfParty, ANameTooLong, 512);
  if (AParty.TaxId.size() > 50) return FailTooLong(sfParty, ATaxIdTooLong, 50);
  return {};
}

// A line unit counts only with a positive factor; with an empty name or a factor of zero or below,
// the line falls back to the base unit and factor 1, so unit conversion never divides by zero.
bool HasLineUnit(const TStockLine& ALine) { return !ALine.LineUnit.isEmpty() && ALine.Factor.Sign() > 0; }

template <typename TList, typename TItem>
void Append(TList& AList, const TItem& AItem) {
  AList.append(AItem);
}

// Linear scan that returns the first match, so with duplicate ids the earlier entry wins.
template <typename TList>
int IndexOfId(const TList& AList, int32_t AId) {
  for (qsizetype i = 0; i < AList.size(); ++i)
    if (AList[i].Id == AId) return static_cast<int>(i);
  return -1;
}

template <typename TList>
int CountOf(const TList& AList) {
  return static_cast<int>(AList.size());
}

} // namespace

// ---- Records ----

TStockParty TStockParty::Make(int32_t AId, const QString& AName, const QString& ATaxId) {
  TStockParty Party;
  Party.Id = AId;
  // Trimming here means every party made through Make already has no blanks or control characters
  // at its ends.
  Party.Name = TrimControl(AName);
  Party.TaxId = TrimControl(ATaxId);
  return Party;
}

QString TStockParty::Caption() const {
  // For example, name "Alfa" with tax id "123" gives "Alfa (NIP 123)".
  return TaxId.isEmpty() ? Name : Format(QStringLiteral("%s (NIP %s)"), Name, TaxId);
}

TStockLineBatchSplit TStockLineBatchSplit::Make(Currency AQuantity, const QString& ABatch, const QDate& AExpiry) {
  return TStockLineBatchSplit{AQuantity, ABatch, AExpiry};
}

TStockIssueItem TStockIssueItem::Make(int32_t AProductId, Currency AQuantity, int32_t ABatchLineId,
                                      const QString& AUnitName) {
  return TStockIssueItem{AProductId, AQuantity, ABatchLineId, AUnitName};
}

TStockTurnoverMovement TStockTurnoverMovement::Make(int32_t AProductId, int32_t ADocumentId, TStockDocumentKind AKind,
                                                    const QDate& ADate, Currency AQuantity, Currency APrice,
                                                    int32_t AWarehouseId) {
  return TStockTurnoverMovement{AProductId, ADocumentId, AKind, ADate, AQuantity, APrice, AWarehouseId};
}

// Rounded to 2 decimals like StockLineValue, so report sums match the stored line values.
Currency TStockTurnoverMovement::Value() const { return StoredMultiply(Quantity, Price, 2); }

// ---- Kinds, sources and roles ----

int StockDocumentKindValue(TStockDocumentKind AKind) { return static_cast<int>(AKind) + 1; }

// Stored 1..7 map to ordinals 0..6: 4 gives sdkSale (WZ); 0, 8 or a negative value fall back to
// sdkReceipt (PW).
TStockDocumentKind StockDocumentKindOf(int AValue) {
  return AValue >= 1 && AValue <= KindCount ? static_cast<TStockDocumentKind>(AValue - 1) : sdkReceipt;
}

int StockSourceValue(TStockSource ASource) { return static_cast<int>(ASource); }

TStockSource StockSourceOf(int AValue) {
  // Stored as the ordinal itself, 0..7; anything else reads as ssNone.
  return AValue >= 0 && AValue < SourceCount ? static_cast<TStockSource>(AValue) : ssNone;
}

int StockLineRoleValue(TStockLineRole ARole) { return static_cast<int>(ARole) + 1; }

TStockLineRole StockLineRoleOf(int AValue) {
  // Stored 1..3: 3 gives slrTransferOut; any other value reads as an ordinary item line.
  return AValue >= 1 && AValue <= 3 ? static_cast<TStockLineRole>(AValue - 1) : slrItem;
}

QString StockDocumentKindCode(TStockDocumentKind AKind) {
  const TKindInfo* Info = InfoOf(AKind);
  return Info ? Text(Info->Code) : QString();
}

QString StockDocumentKindText(TStockDocumentKind AKind) {
  const TKindInfo* Info = InfoOf(AKind);
  return Info ? Text(Info->Name) : QString();
}

QString StockSourceText(TStockSource ASource) {
  const int index = static_cast<int>(ASource);
  return index >= 0 && index < SourceCount ? Text(SourceNames[index]) : QString();
}

int StockDocumentKindSign(TStockDocumentKind AKind) {
  const TKindInfo* Info = InfoOf(AKind);
  // An unknown kind moves nothing.
  return Info ? Info->Sign : 0;
}

// Requires a known kind, so an out-of-range value counts as not manual and ValidateStockLine
// refuses its lines.
bool IsManualLinesKind(TStockDocumentKind AKind) { return InfoOf(AKind) && !IsAssemblyKind(AKind); }
bool IsReceiptKind(TStockDocumentKind AKind) { return AKind == sdkReceipt || AKind == sdkPurchase; }
bool IsAssemblyKind(TStockDocumentKind AKind) { return AKind == sdkAssembly || AKind == sdkDisassembly; }

// ---- Lines ----

TStockLine InitStockLine(int32_t AProductId, Currency AQuantity, Currency APrice, TStockLineRole ARole) {
  TStockLine Line;
  Line.ProductId = AProductId;
  Line.Quantity = AQuantity;
  Line.Price = APrice;
  Line.Role = ARole;
  return Line;
}

Currency StockLineValue(const TStockLine& ALine) { return StoredMultiply(ALine.Quantity, ALine.Price, 2); }
// Income and outcome are both non-negative: quantity 5 gives income 5 and outcome 0, quantity -5
// gives income 0 and outcome 5, and zero gives zero in both.
Currency StockLineIncome(const TStockLine& ALine) { return ALine.Quantity.Sign() > 0 ? ALine.Quantity : Currency(); }
Currency StockLineOutcome(const TStockLine& ALine) { return ALine.Quantity.Sign() < 0 ? -ALine.Quantity : Currency(); }

Currency StockLineFactor(const TStockLine& ALine) { return HasLineUnit(ALine) ? ALine.Factor : Currency::FromInt(1); }
QString StockLineUnitName(const TStockLine& ALine) { return HasLineUnit(ALine) ? ALine.LineUnit : ALine.UnitName; }
// As BaseToUnitQuantity and BaseToUnitPrice, for a stored line that may lie beyond the bound.
Currency StockLineUnitQuantity(const TStockLine& ALine) { return StoredDivide(ALine.Quantity, StockLineFactor(ALine)); }
// Price per entered unit is base price times factor kept to 4 decimals: 2.50 per piece with 12
// pieces per box gives 30.00 per box, while StockLineUnitQuantity turns 24 pieces into 2 boxes.
Currency StockLineUnitPrice(const TStockLine& ALine) { return StoredMultiply(ALine.Price, StockLineFactor(ALine), 4); }

// Sums every role, hidden transfer-out halves included, so a product that was only moved by an MM
// nets to zero here.
Currency ProductQuantityInLines(const TStockLines& ALines, int32_t AProductId) {
  Currency Sum;
  for (const TStockLine& Line : ALines)
    if (Line.ProductId == AProductId) Sum = AddAmounts(Sum, Line.Quantity);
  return Sum;
}

// Warehouse 0 is the implicit main warehouse, so lines with WarehouseId 0 sum under id 0.
Currency ProductWarehouseQuantityInLines(const TStockLines& ALines, int32_t AProductId, int32_t AWarehouseId) {
  Currency Sum;
  for (const TStockLine& Line : ALines)
    if (Line.ProductId == AProductId && Line.WarehouseId == AWarehouseId) Sum = AddAmounts(Sum, Line.Quantity);
  return Sum;
}

// Leaves the lines a user sees; the outgoing halves of MM lines are dropped.
TStockLines LinesWithoutTransferOut(const TStockLines& ALines) {
  TStockLines Result;
  for (const TStockLine& Line : ALines)
    if (Line.Role != slrTransferOut) Result.append(Line);
  return Result;
}

// Distinct ids in order of first appearance; contains makes it quadratic in the number of lines.
QList<int32_t> LineProductIds(const TStockLines& ALines) {
  QList<int32_t> Result;
  for (const TStockLine& Line : ALines)
    if (!Result.contains(Line.ProductId)) Result.append(Line.ProductId);
  return Result;
}

void RenumberStockLines(TStockLines& ALines) {
  // Gives every entry its own 1-based number in list order, so a transfer-out half left in the
  // list would not share its line's position.
  for (qsizetype i = 0; i < ALines.size(); ++i) ALines[i].Position = static_cast<int32_t>(i + 1);
}

// ---- Documents ----

TStockDocument InitStockDocument(int32_t ACompanyId, TStockDocumentKind AKind, const QDate& ADate) {
  TStockDocument Document;
  Document.CompanyId = ACompanyId;
  Document.Kind = AKind;
  Document.Date = ADate;
  // Year is 0 for an invalid date; StockDocumentNumber prints Year, not the date's year.
  Document.Year = ADate.isValid() ? ADate.year() : 0;
  return Document;
}

QString StockDocumentNumber(const TStockDocument& ADocument) {
  const QString Code = StockDocumentKindCode(ADocument.Kind);
  // Any sequence of zero or below counts as unsaved and shows the kind code with "(nowy)".
  if (ADocument.Sequence <= 0) return Code + QStringLiteral(" (nowy)");
  return Format(QStringLiteral("%s %d/%d"), Code, ADocument.Sequence, ADocument.Year);
}

QString StockDocumentTitle(const TStockDocument& ADocument) {
  // Checked first because every receipt-sale issue is also an external issue and would otherwise
  // get the generic external title.
  if (IsReceiptSaleIssue(ADocument))
    return ADocument.Source == ssFiscalReceipt ? QStringLiteral("Wydanie do paragonu")
                                               : QStringLiteral("Wydanie do raportu dobowego");
  if (IsExternalIssue(ADocument)) return QStringLiteral("Wydanie zewnętrzne");
  if (IsDeliveryReceipt(ADocument)) return Text("Przyjęcie z dostawy");
  return StockDocumentKindText(ADocument.Kind);
}

// Only lines with positive quantity add their rounded value; zero-quantity lines count in neither
// sum.
Currency StockDocumentIncomeValue(const TStockLines& ALines) {
  Currency Sum;
  for (const TStockLine& Line : ALines)
    if (Line.Quantity.Sign() > 0) Sum = StoredAdd(Sum, StockLineValue(Line));
  return Sum;
}

Currency StockDocumentOutcomeValue(const TStockLines& ALines) {
  Currency Sum;
  for (const TStockLine& Line : ALines)
    if (Line.Quantity.Sign() < 0) Sum = StoredSubtract(Sum, StockLineValue(Line));
  return Sum;
}

TStockDocument NormalizeStockDocument(const TStockDocument& ADocument) {
  TStockDocument Result = ADocument;
  Result.Description = NormalizeSpaces(Result.Description);
  Result.SourceNumber = NormalizeSpaces(Result.SourceNumber);
  // The party survives only for external issues and for every PZ, whatever its source; for all
  // other kinds it is reset, so leftover party data from a changed kind is dropped.
  if (IsExternalIssue(Result) || Result.Kind == sdkPurchase) {
    Result.Party.Name = NormalizeSpaces(Result.Party.Name);
    Result.Party.TaxId = NormalizeSpaces(Result.Party.TaxId);
  } else {
    Result.Party = TStockParty();
  }
  return Result;
}

// ---- Variants and locks ----

bool IsExternalIssue(const TStockDocument& ADocument) {
  // A WZ from a sales invoice is not external; it falls under IsLockedBySource instead.
  return ADocument.Kind == sdkSale &&
         (ADocument.Source == ssNone || ADocument.Source == ssFiscalReceipt || ADocument.Source == ssFiscalReport);
}

bool IsReceiptSaleIssue(const TStockDocument& ADocument) {
  return ADocument.Kind == sdkSale && (ADocument.Source == ssFiscalReceipt || ADocument.Source == ssFiscalReport);
}

// Only an external issue can be invoiced; a nonzero InvoiceId on any other document is ignored
// here.
bool IsInvoicedIssue(const TStockDocument& ADocument) { return IsExternalIssue(ADocument) && ADocument.InvoiceId != 0; }

bool IsPurchaseInvoiceReceipt(const TStockDocument& ADocument) {
  return ADocument.Kind == sdkPurchase && ADocument.Source == ssPurchaseInvoice;
}

bool IsDeliveryReceipt(const TStockDocument& ADocument) {
  return ADocument.Kind == sdkPurchase && ADocument.Source == ssDelivery;
}

bool IsLockedBySource(const TStockDocument& ADocument) {
  // Stock-count and inventory sources lock a document of any kind; the sales-invoice source locks
  // only a WZ.
  return ADocument.Source == ssStockCount || ADocument.Source == ssInventory ||
         (ADocument.Kind == sdkSale && ADocument.Source == ssSalesInvoice);
}

QString SourceLockText(const TStockDocument& ADocument) {
  const QString Number = StockDocumentNumber(ADocument);
  switch (ADocument.Source) {
  case ssStockCount:
    return Format(Text("Dokument %s powstał z rozliczenia spisu z natury (%s) - zmienia się i jest usuwany razem "
                       "z rozliczeniem spisu."),
                  Number, ADocument.SourceNumber);
  case ssInventory:
    return Format(Text("Dokument %s powstał z zamknięcia inwentaryzacji %s - usuwa go ponowne otwarcie "
                       "inwentaryzacji."),
                  Number, ADocument.SourceNumber);
  // Reached for the sales-invoice WZ, the remaining case IsLockedBySource accepts; any other
  // source that reaches here also gets this text.
  default:
    return Text("Wydanie ze sprzedaży zmienia się razem z fakturą sprzedaży.");
  }
}

QString InvoicedIssueLockText(const TStockDocument& ADocument) {
  return Format(Text("Do wydania %s wystawiono fakturę %s - wydanie rozlicza faktura, zmiany przez jej korektę "
                     "(zwrot towaru) albo po anulowaniu faktury."),
                StockDocumentNumber(ADocument), ADocument.InvoiceNumber);
}

QString PurchaseReceiptLockText(const TStockDocument& ADocument) {
  return Format(Text("Dokument %s powstał z faktury zakupu %s - pozycje, datę i numer faktury zmienia ponowne "
                     "przyjęcie faktury (lista dokumentów: „Przyjęcie z zakupu (PZ)...”, zaznaczenie pozycji "
                     "faktury)."),
                StockDocumentNumber(ADocument), ADocument.SourceNumber);
}

// ---- Validation ----

TStockValidationResult ValidateStockDocument(const TStockDocument& ADocument) {
  // Rules run on the normalised copy, so surrounding spaces do not count toward lengths and the
  // party of other kinds is already cleared.
  const TStockDocument D = NormalizeStockDocument(ADocument);
  // Only a new PZ is limited to the delivery source; a saved PZ (Id not 0) from a purchase invoice
  // passes this rule.
  if (D.Id == 0 && D.Kind == sdkPurchase && D.Source != ssDelivery)
    return Fail(sfNone, Text("Przyjęcie z zakupu (PZ) powstaje tylko z faktury zakupu programu (lista dokumentów: "
                             "„Przyjęcie z zakupu (PZ)...”) - towar przyjmowany bez faktury wprowadź przyjęciem "
                             "wewnętrznym (PW)."));
  // The supplier check comes before the date, so a delivery receipt with no supplier and no date
  // reports the supplier first.
  if (IsDeliveryReceipt(D)) {
    const TStockValidationResult Party =
        ValidateParty(D.Party, "Podaj dostawcę przyjęcia z dostawy (PZ bez faktury).",
                      "Nazwa dostawcy może mieć najwyżej %d znaków.", "Identyfikator dostawcy może mieć najwyżej %d znaków.");
    if (!IsValidStockResult(Party)) return Party;
  }
  if (!D.Date.isValid()) return Fail(sfDate, Text("Podaj datę dokumentu."));
  // Years 2000 to 2100 inclusive are accepted.
  if (D.Date.year() < 2000 || D.Date.year() > 2100) return Fail(sfDate, Text("Data dokumentu jest nieprawidłowa."));
  if (D.Description.size() > 500) return FailTooLong(sfDescription, "Opis dokumentu może mieć najwyżej %d znaków.", 500);
  if (D.SourceNumber.size() > 256) return FailTooLong(sfSourceNumber, "Numer faktury może mieć najwyżej %d znaków.", 256);
  if (IsExternalIssue(D)) {
    const TStockValidationResult Party =
        ValidateParty(D.Party, "Podaj odbiorcę wydania zewnętrznego (kontrahenta).",
                      "Nazwa odbiorcy może mieć najwyżej %d znaków.", "Identyfikator odbiorcy może mieć najwyżej %d znaków.");
    if (!IsValidStockResult(Party)) return Party;
  }
  // With both ids 0 (both the main warehouse) an MM is refused; every other kind must keep the
  // target at 0.
  if (D.Kind == sdkTransfer && D.TargetWarehouseId == D.WarehouseId)
    return Fail(sfTargetWarehouse, Text("Wybierz magazyn docelowy przesunięcia - inny niż magazyn źródłowy."));
  if (D.Kind != sdkTransfer && D.TargetWarehouseId != 0)
    return Fail(sfTargetWarehouse, Text("Magazyn docelowy podaje się tylko w przesunięciu (MM)."));
  return {};
}

TStockValidationResult ValidateStockLine(const TStockDocument& ADocument, const TProduct& AProduct, Currency AQuantity,
                                         Currency APrice) {
  // Refused before the product is looked at, so KPL and DKP report this message even with no
  // product chosen.
  if (!IsManualLinesKind(ADocument.Kind))
    return Fail(sfNone, Format(Text("Pozycje dokumentu „%s” tworzy program - nie wpisuje się ich ręcznie."),
                               StockDocumentKindText(ADocument.Kind)));
  if (AProduct.Id == 0) return Fail(sfProduct, Text("Wybierz towar z kartoteki."));
  if (AProduct.CompanyId != ADocument.CompanyId)
    return Fail(sfProduct, Text("Towar musi pochodzić z kartoteki firmy dokumentu."));
  if (!IsGoodsKind(AProduct.Kind))
    return Fail(sfProduct, Format(Text("%s nie ma stanu magazynowego - na dokument magazynowy wybierz towar."),
                                  ProductKindText(AProduct.Kind)));
  // Quantity must lie in (0, MaxLineQuantity); a price of zero is allowed.
  if (AQuantity.Sign() <= 0) return Fail(sfQuantity, Text("Ilość musi być większa od zera."));
  if (AQuantity >= MaxLineQuantity) return Fail(sfQuantity, Text("Ilość jest zbyt duża."));
  if (APrice.Sign() < 0 || APrice > MaxLinePrice) return Fail(sfPrice, Text("Cena nie może być ujemna ani zbyt duża."));
  return {};
}

// Only the message decides validity; a result with a field but an empty message is valid.
bool IsValidStockResult(const TStockValidationResult& AResult) { return AResult.Message.isEmpty(); }

TStockValidationResult MakeStockValidationResult(TStockField AField, const QString& AMessage) {
  return TStockValidationResult{AField, AMessage};
}

// ---- Other records ----

TStockCountItem MakeStockCountItem(int32_t AProductId, Currency AQuantity, Currency APrice, int32_t AWarehouseId) {
  return TStockCountItem{AProductId, AQuantity, APrice, AWarehouseId};
}

TStockSourceItem MakeStockSourceItem(int32_t AProductId, Currency AQuantity, Currency APrice, const QString& AUnitName) {
  return TStockSourceItem{AProductId, AQuantity, APrice, TrimControl(AUnitName)};
}

Currency BatchSplitsQuantity(const TStockLineBatchSplits& ASplits) {
  Currency Sum;
  for (const TStockLineBatchSplit& Split : ASplits) Sum = AddAmounts(Sum, Split.Quantity);
  return Sum;
}

Currency IssueItemsQuantityOf(const TStockIssueItems& AItems, int32_t AProductId) {
  Currency Sum;
  for (const TStockIssueItem& Item : AItems)
    if (Item.ProductId == AProductId) Sum = AddAmounts(Sum, Item.Quantity);
  return Sum;
}

// ---- Arrays ----

int CountStockLines(const TStockLines& ALines) { return CountOf(ALines); }
void AddStockLine(TStockLines& ALines, const TStockLine& ALine) { Append(ALines, ALine); }
int IndexOfStockLine(const TStockLines& ALines, int32_t AId) { return IndexOfId(ALines, AId); }

// The message reports the valid range as 0..count-1, which reads "0..-1" for an empty list.
void DeleteStockLine(TStockLines& ALines, int AIndex) {
  if (AIndex < 0 || AIndex >= ALines.size())
    throw EArgumentOutOfRangeException(
        Format(QStringLiteral("Indeks %d poza zakresem tablicy (0..%d)."), AIndex, CountOf(ALines) - 1));
  ALines.removeAt(AIndex);
}

int CountStockDocuments(const TStockDocuments& ADocuments) { return CountOf(ADocuments); }
void AddStockDocument(TStockDocuments& ADocuments, const TStockDocument& ADocument) { Append(ADocuments, ADocument); }
int IndexOfStockDocument(const TStockDocuments& ADocuments, int32_t AId) { return IndexOfId(ADocuments, AId); }
int CountStockSourceItems(const TStockSourceItems& AItems) { return CountOf(AItems); }
void AddStockSourceItem(TStockSourceItems& AItems, const TStockSourceItem& AItem) { Append(AItems, AItem); }
int CountBatchSplits(const TStockLineBatchSplits& ASplits) { return CountOf(ASplits); }
void AddBatchSplit(TStockLineBatchSplits& ASplits, const TStockLineBatchSplit& ASplit) { Append(ASplits, ASplit); }
int CountStockIssueItems(const TStockIssueItems& AItems) { return CountOf(AItems); }
void AddStockIssueItem(TStockIssueItems& AItems, const TStockIssueItem& AItem) { Append(AItems, AItem); }
int CountStockShortages(const TStockShortages& AShortages) { return CountOf(AShortages); }
void AddStockShortage(TStockShortages& AShortages, const TStockShortage& AShortage) { Append(AShortages, AShortage); }
int CountStockMovements(const TStockMovements& AMovements) { return CountOf(AMovements); }
void AddStockMovement(TStockMovements& AMovements, const TStockMovement& AMovement) { Append(AMovements, AMovement); }
