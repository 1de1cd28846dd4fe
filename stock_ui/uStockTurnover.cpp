/*
 * Builds the goods turnover report from a product list and a movement list, and renders it as CSV.
 * Build keeps goods of the chosen group, one row per id, then folds each movement into either the
 * opening sums or the period's receipt and issue sums and per-kind quantities. It drops rows with
 * no stock and no movement, sorts the rest by collated name then code, and counts distinct
 * documents per kind. Load only fetches both lists from the repository and calls Build. Csv and
 * CsvNumber turn a finished report into semicolon-separated text.
 */
#include "stock_ui/uStockTurnover.h"

#include "common/uAppDateText.h"
#include "stock/uProductRepository.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

// Totals and KindQuantities are indexed by a kind's numeric value, so each kind here must convert
// to an index below 7.
const std::array<TStockDocumentKind, 7> TStockTurnover::KindOrder = {
    sdkReceipt, sdkPurchase, sdkIssue, sdkSale, sdkAssembly, sdkDisassembly, sdkTransfer};

TStockTurnoverFilter TStockTurnoverFilter::Make(const QDate& ADateFrom, const QDate& ADateTo, int32_t AWarehouseId,
                                                const QString& AGroup) {
  // Only the group is normalised. Dates and warehouse are taken as given.
  TStockTurnoverFilter Filter;
  Filter.DateFrom = ADateFrom;
  Filter.DateTo = ADateTo;
  Filter.WarehouseId = AWarehouseId;
  Filter.Group = AGroup.trimmed();
  return Filter;
}

// Both dates are formatted up front even when invalid. Only the valid ones reach the text.
QString TStockTurnoverFilter::PeriodText() const {
  const QString From = TAppDateText::DateText(DateFrom);
  const QString To = TAppDateText::DateText(DateTo);
  if (DateFrom.isValid() && DateTo.isValid()) return QStringLiteral("od ") + From + QStringLiteral(" do ") + To;
  if (DateFrom.isValid()) return QStringLiteral("od ") + From;
  if (DateTo.isValid()) return QStringLiteral("do ") + To;
  return QStringLiteral("wszystkie daty");
}

namespace {

// Starts from a default-constructed Currency, which is the result for an empty report.
template <typename TField>
Currency SumOf(const TStockTurnoverRows& ARows, TField AField) {
  Currency Sum;
  for (const TStockTurnoverRow& Row : ARows) Sum += AField(Row);
  return Sum;
}

// Per-kind accumulators. Values are summed here while documents are counted later from the
// distinct ids.
struct TKindTotals {
  int DocumentCount = 0;
  Currency IncomeValue;
  Currency OutcomeValue;
};

} // namespace

Currency TStockTurnoverReport::OpeningValue() const {
  return SumOf(Rows, [](const TStockTurnoverRow& R) { return R.OpeningValue; });
}
Currency TStockTurnoverReport::IncomeValue() const {
  return SumOf(Rows, [](const TStockTurnoverRow& R) { return R.IncomeValue; });
}
Currency TStockTurnoverReport::OutcomeValue() const {
  return SumOf(Rows, [](const TStockTurnoverRow& R) { return R.OutcomeValue; });
}
Currency TStockTurnoverReport::ClosingValue() const {
  return SumOf(Rows, [](const TStockTurnoverRow& R) { return R.ClosingValue(); });
}

// Linear scan. Build leaves one row per product, so the first match is the only one.
int TStockTurnoverReport::IndexOfProduct(int32_t AProductId) const {
  for (int i = 0; i < Rows.size(); ++i)
    if (Rows[i].ProductId == AProductId) return i;
  return -1;
}

TStockTurnoverReport TStockTurnover::Build(const TProducts& AProducts, const TStockTurnoverMovements& AMovements,
                                           const TStockTurnoverFilter& AFilter) {
  TStockTurnoverReport Report;
  Report.Filter = AFilter;
  // Trimmed again, so a filter built without Make still compares the same way.
  const QString Group = AFilter.Group.trimmed();

  // Item id -> index into Candidates; a later item of the same id replaces the earlier one's data.
  QHash<int32_t, int> RowOf;
  RowOf.reserve(AProducts.size());
  std::vector<TStockTurnoverRow> Candidates;
  Candidates.reserve(static_cast<size_t>(AProducts.size()));
  for (const TProduct& Product : AProducts) {
    if (Product.Kind != pkGoods) continue;
    // An item's group is trimmed and compared ignoring case, so " Paints" matches "paints".
    if (!Group.isEmpty() && Product.Group.trimmed().compare(Group, Qt::CaseInsensitive) != 0) continue;
    TStockTurnoverRow Row;
    Row.ProductId = Product.Id;
    Row.Code = Product.Code;
    Row.Name = Product.Name;
    Row.Group = Product.Group;
    Row.UnitName = Product.UnitName;
    // A duplicate id overwrites the stored row's data but keeps the position of its first
    // appearance.
    const auto Found = RowOf.constFind(Product.Id);
    if (Found != RowOf.constEnd()) {
      Candidates[static_cast<size_t>(*Found)] = Row;
    } else {
      RowOf.insert(Product.Id, static_cast<int>(Candidates.size()));
      Candidates.push_back(Row);
    }
  }

  // Negative means every warehouse, and then transfers are skipped. Otherwise only movements of
  // exactly the chosen warehouse id are used.
  const bool AllWarehouses = AFilter.WarehouseId < 0;
  QHash<int32_t, TStockDocumentKind> Documents;
  std::array<TKindTotals, 7> Totals{};
  for (const TStockTurnoverMovement& Move : AMovements) {
    if (AllWarehouses ? Move.Kind == sdkTransfer : Move.WarehouseId != AFilter.WarehouseId) continue;
    // Movements dated on DateTo are kept. Only later ones are dropped.
    if (AFilter.DateTo.isValid() && Move.Date > AFilter.DateTo) continue;
    const auto Found = RowOf.constFind(Move.ProductId);
    // Movements of services, sets or other groups have no row and are ignored.
    if (Found == RowOf.constEnd()) continue;
    TStockTurnoverRow& Row = Candidates[static_cast<size_t>(*Found)];
    const Currency Value = Move.Value();
    // Earlier movements build only the opening stock and value. They reach neither the kind totals
    // nor the document count.
    if (AFilter.DateFrom.isValid() && Move.Date < AFilter.DateFrom) {
      Row.OpeningQuantity += Move.Quantity;
      Row.OpeningValue += Value;
      continue;
    }
    const size_t Kind = static_cast<size_t>(Move.Kind);
    // Zero and negative quantities go to the issue side with their signs flipped. Example: −3
    // worth −30.00 adds 3 to OutcomeQuantity and 30.00 to OutcomeValue.
    if (Move.Quantity.Sign() > 0) {
      Row.IncomeQuantity += Move.Quantity;
      Row.IncomeValue += Value;
      Totals[Kind].IncomeValue += Value;
    } else {
      Row.OutcomeQuantity -= Move.Quantity;
      Row.OutcomeValue -= Value;
      Totals[Kind].OutcomeValue -= Value;
    }
    Row.KindQuantities[Kind] += Move.Quantity;
    // Keyed by document id, so many lines of one document count once. The kind of its last
    // movement seen wins.
    Documents.insert(Move.DocumentId, Move.Kind);
  }

  std::vector<const TStockTurnoverRow*> Kept;
  Kept.reserve(Candidates.size());
  // Rows with a zero opening and no period movement are left out of the report.
  for (const TStockTurnoverRow& Row : Candidates)
    if (!Row.OpeningQuantity.IsZero() || !Row.OpeningValue.IsZero() || Row.HasMovement()) Kept.push_back(&Row);
  // Sort keys once: a locale comparison per pair would dominate a large catalogue. The texts are
  // case-folded first, since not every collation back end honours case insensitivity.
  QCollator Collator{QLocale()};
  // Case-folding before making keys keeps the order case-insensitive, whatever the collator does.
  Collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<QCollatorSortKey> NameKeys, CodeKeys;
  NameKeys.reserve(Kept.size());
  CodeKeys.reserve(Kept.size());
  for (const TStockTurnoverRow* Row : Kept) {
    NameKeys.push_back(Collator.sortKey(Row->Name.toCaseFolded()));
    CodeKeys.push_back(Collator.sortKey(Row->Code.toCaseFolded()));
  }
  // Sorts indices rather than rows, so the precomputed keys stay aligned with Kept. A stable sort
  // keeps catalogue order for equal name and code.
  std::vector<size_t> Order(Kept.size());
  std::iota(Order.begin(), Order.end(), size_t{0});
  std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) {
    const int ByName = NameKeys[A].compare(NameKeys[B]);
    return ByName != 0 ? ByName < 0 : CodeKeys[A].compare(CodeKeys[B]) < 0;
  });
  Report.Rows.reserve(static_cast<qsizetype>(Kept.size()));
  for (size_t Index : Order) Report.Rows.append(*Kept[Index]);

  // Each distinct document adds one to its kind's count.
  for (auto It = Documents.cbegin(); It != Documents.cend(); ++It) ++Totals[static_cast<size_t>(It.value())].DocumentCount;
  // Kinds without documents are omitted, and the rest follow KindOrder.
  for (TStockDocumentKind Kind : KindOrder) {
    const TKindTotals& T = Totals[static_cast<size_t>(Kind)];
    if (T.DocumentCount > 0) Report.Kinds.append(TStockTurnoverKind{Kind, T.DocumentCount, T.IncomeValue, T.OutcomeValue});
  }
  return Report;
}

// The repository limits movements by DateTo and warehouse. Build applies both limits again along
// with DateFrom.
TStockTurnoverReport TStockTurnover::Load(TProductRepository& ARepository, int32_t ACompanyId,
                                          const TStockTurnoverFilter& AFilter) {
  const TProducts Products = ARepository.GetProductNames(ACompanyId, MakeProductFilter(TProductKinds{pkGoods}, true));
  const TStockTurnoverMovements Movements =
      ARepository.GetTurnoverMovements(ACompanyId, AFilter.DateTo, AFilter.WarehouseId);
  return Build(Products, Movements, AFilter);
}

// Formats at full precision, strips trailing zeros and then a bare point, and swaps the point for
// a comma. Examples: "-12.500" gives "-12,5" and "0.000" gives "0".
QString TStockTurnover::CsvNumber(Currency AValue) {
  QString Text = AValue.ToString(Currency::Decimals, rndHalfAwayFromZero);
  while (Text.endsWith(u'0')) Text.chop(1);
  if (Text.endsWith(u'.')) Text.chop(1);
  Text.replace(u'.', u',');
  return Text;
}

namespace {

// Inner quotes are doubled and the whole text quoted, so semicolons inside names stay within one
// field.
QString CsvText(const QString& AText) {
  QString Text = AText;
  Text.replace(u'"', QStringLiteral("\"\""));
  return u'"' + Text + u'"';
}

} // namespace

// The header has 12 fixed columns plus one per kind, in KindOrder order. Item lines follow the
// same layout.
QString TStockTurnover::Csv(const TStockTurnoverReport& AReport) {
  static const QString LineEnd = QStringLiteral("\r\n");
  QString Text = QString::fromUtf8("Kod;Nazwa;Grupa;J.m.;Stan na początek;Wartość na początek;Przychód;Wartość przychodu;"
                                   "Rozchód;Wartość rozchodu;Stan na koniec;Wartość na koniec");
  for (TStockDocumentKind Kind : KindOrder) Text += u';' + StockDocumentKindCode(Kind);
  Text += LineEnd;
  for (const TStockTurnoverRow& Row : AReport.Rows) {
    QStringList Fields{CsvText(Row.Code),
                       CsvText(Row.Name),
                       CsvText(Row.Group),
                       CsvText(Row.UnitName),
                       CsvNumber(Row.OpeningQuantity),
                       CsvNumber(Row.OpeningValue),
                       CsvNumber(Row.IncomeQuantity),
                       CsvNumber(Row.IncomeValue),
                       CsvNumber(Row.OutcomeQuantity),
                       CsvNumber(Row.OutcomeValue),
                       CsvNumber(Row.ClosingQuantity()),
                       CsvNumber(Row.ClosingValue())};
    for (TStockDocumentKind Kind : KindOrder) Fields << CsvNumber(Row.KindQuantities[static_cast<size_t>(Kind)]);
    Text += Fields.join(u';') + LineEnd;
  }
  // The total line carries only value totals in their columns. Quantity columns are empty, and no
  // kind columns are added.
  const QStringList Total{CsvText(QStringLiteral("Razem")), {}, {}, {}, {},
                          CsvNumber(AReport.OpeningValue()), {}, CsvNumber(AReport.IncomeValue()), {},
                          CsvNumber(AReport.OutcomeValue()), {}, CsvNumber(AReport.ClosingValue())};
  Text += Total.join(u';') + LineEnd;
  return Text;
}
