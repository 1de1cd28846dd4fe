// Order store of TStockOrderRepository: reading, finding by number, numbering, saving, cancelling and
// deleting orders, and the comparison of counterparties.
#include "stock/uStockOrderRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uStockQueries.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRepository.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

using TOrderMapping = TDbRowMapping<TStockOrder>;

// The header row; firm, kind, number and the cancel flag are set once, by the INSERT.
const TOrderMapping& OrderMapping() {
  using M = TOrderMapping;
  using O = TStockOrder;
  // Built once, on the first call, as a function-local static and then shared by every read and
  // write. The cancel flag is written only by WriteOrder's INSERT, which sets it to the literal 0,
  // and by SetCancelled's own UPDATE.
  static const M Map(QStringLiteral("zamowienie"),
                     QList<M::TDbColumn>{
                         M::Key<&O::Id>("id"),
                         M::Field<&O::CompanyId>("id_firma", dcuSelect | dcuInsert),
                         M::Enum<&StockOrderKindOf, &StockOrderKindValue, &O::Kind>("rodzaj", dcuSelect | dcuInsert),
                         M::Field<&O::Year>("rok", dcuSelect | dcuInsert),
                         M::Field<&O::Sequence>("numer_kolejny", dcuSelect | dcuInsert),
                         M::Field<&O::Date>("data"),
                         M::Field<&O::DueDate>("termin"),
                     } + StockPartyColumns<O>() +
                         QList<M::TDbColumn>{
                             M::Field<&O::PartyReference>("numer_kontrahenta"),
                             M::Field<&O::Notes>("uwagi"),
                             M::Field<&O::Cancelled>("anulowane", dcuSelect),
                         } +
                         StockAuditColumns<O>());
  return Map;
}

using TOrderLineMapping = TDbRowMapping<TStockOrderLine>;
using TOrderLineColumns = QList<TOrderLineMapping::TDbColumn>;

// The stored columns of a line and its realised quantity; the caller sets id_zamowienie of a write.
TOrderLineColumns OrderLineAmountColumns() {
  using M = TOrderLineMapping;
  using L = TStockOrderLine;
  // Builds a fresh list on each call, which both line mappings below take as their common stored
  // part. Realized is a computed sum over zamowienie_realizacja for the line aliased p, so any SQL
  // using this list must name the line table p.
  return {
      M::Key<&L::Id>("id"),
      M::Field<&L::OrderId>("id_zamowienie", dcuSelect | dcuInsert | dcuKey),
      M::Field<&L::Position>("kolejnosc"),
      M::Field<&L::ProductId>("id_towar"),
      M::Field<&L::Quantity>("ilosc"),
      M::Field<&L::Price>("cena"),
      // Unit and factor only for a line not in the base unit; a stored unit without a usable factor is
      // read as the base unit.
      M::Custom(
          "jednostka", dcuReadWrite, [](L& R, const TDbQuery& Q, int I) { R.LineUnit = Q.FieldText(I); },
          [](const L& R, TDbQuery& Q, const QString& N) {
            // Writes a unit only when the line has one and its factor, as StockOrderLineFactor
            // gives it, is not 1. For example, unit "kg" with factor 1 is stored as NULL, so the
            // line reads back in the base unit.
            if (!R.LineUnit.isEmpty() && StockOrderLineFactor(R) != Currency::FromInt(1)) Q.SetTextParam(N, R.LineUnit);
            else Q.SetNullParam(N);
          }),
      M::Custom(
          "przelicznik", dcuReadWrite,
          [](L& R, const TDbQuery& Q, int I) {
            // Depends on the jednostka column, listed just before, having already filled LineUnit.
            // A NULL, zero or negative factor clears the unit, so such a line is read in its
            // item's base unit.
            const Currency Factor = Q.FieldCurrency(I);
            if (!R.LineUnit.isEmpty() && Factor.Sign() > 0) R.Factor = Factor;
            else R.LineUnit.clear();
          },
          [](const L& R, TDbQuery& Q, const QString& N) {
            if (!R.LineUnit.isEmpty() && StockOrderLineFactor(R) != Currency::FromInt(1)) Q.SetCurrencyParam(N, R.Factor);
            else Q.SetNullParam(N);
          }),
      M::Computed<&L::Realized>("zrealizowano", "(SELECT COALESCE(SUM(r.ilosc), 0) + 0.0 FROM zamowienie_realizacja r "
                                                "WHERE r.id_zamowienie_pozycja = p.id)"),
  };
}

// A line with its realised quantity and its item's texts.
const TOrderLineMapping& OrderLineMapping() {
  using M = TOrderLineMapping;
  using L = TStockOrderLine;
  // The computed item columns use the alias t, so SQL built from this select list must join towar
  // as t, as LineSelectSql does.
  static const M Map(QStringLiteral("zamowienie_pozycja"),
                     OrderLineAmountColumns() + TOrderLineColumns{
                         M::Computed<&L::Code>("kod", "t.kod"),
                         M::Computed<&L::Name>("nazwa", "t.nazwa"),
                         M::Computed<&L::UnitName>("jednostka_towaru", "t.jednostka"),
                         M::Joined(M::Enum<&ProductKindOf, &ProductKindValue, &L::ProductKind>("rodzaj"), "t.rodzaj"),
                     });
  return Map;
}

// The same without the item's texts, which a read of many lines takes once per item.
const TOrderLineMapping& OrderLineAmountMapping() {
  // ReadOrdersWhere reads through this mapping and fetches kod, nazwa, jednostka_towaru and rodzaj
  // by field index, once per item.
  static const TOrderLineMapping Map(QStringLiteral("zamowienie_pozycja"), OrderLineAmountColumns());
  return Map;
}

QString OrderSelectSql() {
  // Yields the header select list over alias z and ends on "WHERE ", so every caller must append a
  // condition on z before the ORDER BY.
  return QStringLiteral("SELECT ") + OrderMapping().SelectList(u"z") + QStringLiteral(" FROM zamowienie z WHERE ");
}

// The lines of the orders that the condition on "zamowienie z" selects, in order and position order.
QString LineSelectSql(const QString& AWhere) {
  // AWhere goes inside a subquery on "zamowienie z", so the same condition and parameters that
  // chose the headers choose their lines. The rows come grouped by order and sorted by position,
  // with id breaking ties.
  return QStringLiteral("SELECT ") + OrderLineMapping().SelectList(u"p") +
         QStringLiteral(" FROM zamowienie_pozycja p JOIN towar t ON t.id = p.id_towar WHERE p.id_zamowienie IN "
                        "(SELECT z.id FROM zamowienie z WHERE ") +
         AWhere + QStringLiteral(") ORDER BY p.id_zamowienie, p.kolejnosc, p.id");
}

// The texts a line shows of its item.
struct TLineItemTexts {
  QString Code;
  QString Name;
  QString UnitName;
  TProductKind Kind = pkGoods;
};

// The conditions an order list puts into SQL on the line "p" and its realised sum. SQLite sums in
// floating point and only the program rounds a base quantity to four decimals, so they keep a margin:
// "may be open" admits every line with at least 0.0001 left under the larger of its factor and 1,
// "surely open" only a line with more than 0.0001 left under the smaller. The read decides exactly.
const QString LineRealized = QStringLiteral(
    "(SELECT COALESCE(SUM(r.ilosc), 0) FROM zamowienie_realizacja r WHERE r.id_zamowienie_pozycja = p.id)");
// A line whose base quantity reaches 100000000 is never judged by its sum: it always counts as
// may-be-open and never as surely-open. Only a factor above 1 scales the quantity here.
const QString HugeLine =
    QStringLiteral("(p.ilosc * CASE WHEN p.przelicznik > 1 THEN p.przelicznik ELSE 1 END >= 100000000)");
// Example: ilosc 3 with przelicznik 2.5 gives a bound of 7.5 - 0.00001, so a realised sum of
// 7.4999 still counts as open. A factor of 1 or below multiplies by 1.
const QString MayBeOpenLine = QStringLiteral("(") + HugeLine + QStringLiteral(" OR ") + LineRealized +
                              QStringLiteral(" < p.ilosc * CASE WHEN p.przelicznik > 1 THEN p.przelicznik ELSE 1 END "
                                             "- 0.00001)");
// Example: ilosc 3 with przelicznik 2.5 multiplies by 1, giving 3 - 0.0001. A realised sum of 2
// counts as surely open, and a sum of 3 does not. Only a factor strictly between 0 and 1 shrinks
// the bound.
const QString SurelyOpenLine = QStringLiteral("(NOT ") + HugeLine + QStringLiteral(" AND ") + LineRealized +
                               QStringLiteral(" < p.ilosc * CASE WHEN p.przelicznik > 0 AND p.przelicznik < 1 THEN "
                                              "p.przelicznik ELSE 1 END - 0.0001)");

// Correlates with the outer z.id. An empty condition matches any line of the order.
QString LinesOfOrder(const QString& ACondition) {
  return QStringLiteral("SELECT 1 FROM zamowienie_pozycja p WHERE p.id_zamowienie = z.id") +
         (ACondition.isEmpty() ? QString() : QStringLiteral(" AND ") + ACondition);
}

QString Exists(const QString& ASelect) { return QStringLiteral("EXISTS (") + ASelect + u')'; }
QString NotExists(const QString& ASelect) { return QStringLiteral("NOT EXISTS (") + ASelect + u')'; }

// The orders that may have the state: a wider choice than the state itself, never a narrower one.
QString StateCondition(TStockOrderStateFilter AState) {
  // Matches an order when any of its lines has at least one realisation row.
  const QString Realization = QStringLiteral(
      "SELECT 1 FROM zamowienie_pozycja p JOIN zamowienie_realizacja r ON r.id_zamowienie_pozycja = p.id "
      "WHERE p.id_zamowienie = z.id");
  const QString Live = QStringLiteral("z.anulowane = 0");
  switch (AState) {
  case osfAll: return QString();
  // A live order with no lines at all also counts as open.
  case osfOpen:
    return Live + QStringLiteral(" AND (") + NotExists(LinesOfOrder(QString())) + QStringLiteral(" OR ") +
           Exists(LinesOfOrder(MayBeOpenLine)) + u')';
  // New means live with no realisation row on any line. The line quantities play no part here.
  case osfNew: return Live + QStringLiteral(" AND ") + NotExists(Realization);
  case osfPartial:
    return Live + QStringLiteral(" AND ") + Exists(Realization) + QStringLiteral(" AND ") +
           Exists(LinesOfOrder(MayBeOpenLine));
  // Needs at least one line, so a live order without lines is never counted as realised here.
  case osfRealized:
    return Live + QStringLiteral(" AND ") + Exists(LinesOfOrder(QString())) + QStringLiteral(" AND ") +
           NotExists(LinesOfOrder(SurelyOpenLine));
  // Only this state selects cancelled orders. Every other state except osfAll requires z.anulowane
  // = 0.
  case osfCancelled: return QStringLiteral("z.anulowane = 1");
  }
  // A value outside the listed states adds no condition, so the SQL selects every order of the
  // firm.
  return QString();
}

// The header's parameters of an INSERT or an UPDATE (each statement takes the names it has).
void BindOrder(TDbQuery& AQuery, const TStockOrder& O, const QString& AUser, const QDateTime& AStamp) {
  OrderMapping().Bind(AQuery, O);
  AQuery.SetTextParam(QStringLiteral("uzytkownik"), AUser);
  AQuery.SetDateTimeParam(QStringLiteral("czas"), AStamp);
}

// Id 0 marks a line not yet stored, so it never matches a stored line, even when other unsaved
// lines also carry 0.
const TStockOrderLine* LineWithId(const TStockOrderLines& ALines, int32_t AId) {
  if (AId == 0) return nullptr;
  const int Index = IndexOfStockOrderLine(ALines, AId);
  return Index < 0 ? nullptr : &ALines[Index];
}

// The decimal digits 0-9 of a tax id.
QString TaxDigits(const QString& ATaxId) {
  // Keeps only ASCII digits, so "PL 123-456-32-18" becomes "1234563218". A tax id without digits
  // gives an empty string.
  QString Digits;
  for (QChar C : ATaxId)
    if (C >= u'0' && C <= u'9') Digits.append(C);
  return Digits;
}

} // namespace

// A null products repository is refused. The order repository uses that repository's connection
// object, so both run in the same transactions and this one must not outlive it.
TStockOrderRepository::TStockOrderRepository(TProductRepository* AProducts)
    : FProducts(AProducts), FConnection(nullptr) {
  if (!AProducts) throw EArgumentNilException(Text("Repozytorium zamówień wymaga repozytorium kartoteki towarów."));
  FConnection = &AProducts->Connection();
}

// Tax digits decide first, but only when both sides have some. Next come the ids, when both are
// non-zero, and last the trimmed names compared in lower case. For example, "123-45" and "12345"
// match even when the ids differ. An empty left name matches nothing.
bool TStockOrderRepository::SameParty(const TStockParty& ALeft, const TStockParty& ARight) {
  const QString LeftDigits = TaxDigits(ALeft.TaxId);
  const QString RightDigits = TaxDigits(ARight.TaxId);
  if (!LeftDigits.isEmpty() && !RightDigits.isEmpty()) return LeftDigits == RightDigits;
  if (ALeft.Id != 0 && ARight.Id != 0) return ALeft.Id == ARight.Id;
  const QString LeftName = ALeft.Name.trimmed();
  if (LeftName.isEmpty()) return false;
  const QLocale Locale;
  return Locale.toLower(LeftName) == Locale.toLower(ARight.Name.trimmed());
}

// ---- Reading ----

TStockOrders TStockOrderRepository::ReadOrders(const QString& AWhere, TSqlIntegerParams AParams) const {
  // Each parameter name is a Latin-1 literal and each value is an integer, bound to both the
  // header query and the line query.
  return ReadOrdersWhere(AWhere, [&](TDbQuery& AQuery) {
    for (const auto& [Name, Value] : AParams) AQuery.SetParam(QString::fromLatin1(Name), Value);
  });
}

TStockOrders TStockOrderRepository::ReadOrdersWhere(const QString& AWhere,
                                                    const std::function<void(TDbQuery&)>& ABind) const {
  TStockOrders Orders;
  QHash<int32_t, qsizetype> IndexOf;
  {
    // The headers are read first, newest date first with the higher id first among equal dates.
    // IndexOf records each order's position so its lines can be attached later.
    TDbQuery Query(*FConnection, OrderSelectSql() + AWhere + QStringLiteral(" ORDER BY z.data DESC, z.id DESC"));
    // ABind runs on both queries, since both carry the same condition.
    ABind(Query);
    Query.Open();
    const TDbRowReader<TStockOrder> Reader(OrderMapping(), Query);
    for (; !Query.Eof(); Query.Next()) {
      TStockOrder O = Reader.Read();
      IndexOf.insert(O.Id, Orders.size());
      Orders.append(std::move(O));
    }
  }
  // With no headers the line query is never run.
  if (Orders.isEmpty()) return Orders;

  TDbQuery Lines(*FConnection, LineSelectSql(AWhere));
  ABind(Lines);
  Lines.Open();
  const TDbRowReader<TStockOrderLine> LineReader(OrderLineAmountMapping(), Lines);
  // These fields belong to the full select list that LineSelectSql uses, not to the amount mapping
  // the reader reads through.
  const int CodeField = Lines.FieldIndex(QStringLiteral("kod"));
  const int NameField = Lines.FieldIndex(QStringLiteral("nazwa"));
  const int UnitField = Lines.FieldIndex(QStringLiteral("jednostka_towaru"));
  const int KindField = Lines.FieldIndex(QStringLiteral("rodzaj"));
  // Each item's texts are read once and shared by its lines.
  QHash<int32_t, TLineItemTexts> Items;
  for (; !Lines.Eof(); Lines.Next()) {
    TStockOrderLine Line = LineReader.Read();
    const auto Found = IndexOf.constFind(Line.OrderId);
    // A line whose order is not among the headers read is skipped.
    if (Found == IndexOf.cend()) continue;
    auto Item = Items.constFind(Line.ProductId);
    if (Item == Items.cend())
      Item = Items.insert(Line.ProductId,
                          TLineItemTexts{Lines.FieldText(CodeField), Lines.FieldText(NameField),
                                         Lines.FieldText(UnitField),
                                         ProductKindOf(static_cast<int>(Lines.FieldInteger(KindField)))});
    Line.Code = Item->Code;
    Line.Name = Item->Name;
    Line.UnitName = Item->UnitName;
    Line.ProductKind = Item->Kind;
    // Lines arrive in position order per order, so each Lines list keeps that order.
    Orders[*Found].Lines.append(std::move(Line));
  }
  return Orders;
}

// An empty kind set keeps every kind. The kind filter is applied in the program after reading all
// of the firm's orders.
TStockOrders TStockOrderRepository::GetOrders(int32_t ACompanyId, TStockOrderKinds AKinds) const {
  TStockOrders Result;
  for (TStockOrder& O : ReadOrders(QStringLiteral("z.id_firma = :id_firma"), {{"id_firma", ACompanyId}}))
    if (AKinds.IsEmpty() || AKinds.Contains(O.Kind)) Result.append(std::move(O));
  return Result;
}

// The SQL only narrows the set, and StockOrderPassesFilter at the end decides each order exactly.
TStockOrders TStockOrderRepository::ListOrders(int32_t ACompanyId, const TStockOrderListFilter& AFilter) const {
  QString Where = QStringLiteral("z.id_firma = :id_firma");
  if (AFilter.From.isValid()) Where += QStringLiteral(" AND z.data >= :data_od");
  // The end date is inclusive: To = 31 March becomes z.data < 1 April.
  if (AFilter.To.isValid()) Where += QStringLiteral(" AND z.data < :dzien_po");
  // The kind goes into SQL only when exactly one of the two kinds is chosen. With both or neither
  // chosen, every kind is read.
  const bool OneKind = AFilter.Kinds.Contains(sokCustomer) != AFilter.Kinds.Contains(sokSupplier);
  if (OneKind) Where += QStringLiteral(" AND z.rodzaj = :rodzaj");
  if (const QString State = StateCondition(AFilter.State); !State.isEmpty()) Where += QStringLiteral(" AND ") + State;
  // Every parameter is bound whether or not the condition built above uses it.
  TStockOrders Orders = ReadOrdersWhere(Where, [&](TDbQuery& AQuery) {
    AQuery.SetParam(QStringLiteral("id_firma"), ACompanyId);
    AQuery.SetDateParam(QStringLiteral("data_od"), AFilter.From);
    AQuery.SetDateParam(QStringLiteral("dzien_po"), AFilter.To.addDays(1));
    AQuery.SetParam(QStringLiteral("rodzaj"),
                    StockOrderKindValue(AFilter.Kinds.Contains(sokSupplier) ? sokSupplier : sokCustomer));
  });
  Orders.removeIf([&](const TStockOrder& AOrder) { return !StockOrderPassesFilter(AOrder, AFilter); });
  return Orders;
}

// On a miss AOrder is reset to an empty order before returning false.
bool TStockOrderRepository::FindOrder(int32_t AId, TStockOrder& AOrder) const {
  TStockOrders Found = ReadOrders(QStringLiteral("z.id = :id"), {{"id", AId}});
  if (Found.isEmpty()) {
    AOrder = TStockOrder();
    return false;
  }
  TStockOrder O = std::move(Found.front());
  // Realisations of every line of the order, oldest first, with id breaking ties, each carrying
  // its item's code and name.
  TDbQuery Query(*FConnection, QStringLiteral(
      "SELECT r.id, r.id_zamowienie_pozycja, r.zrodlo, r.id_dokument, r.numer_dokumentu, r.data, r.ilosc, p.id_towar, "
      "t.kod, t.nazwa FROM zamowienie_realizacja r JOIN zamowienie_pozycja p ON p.id = r.id_zamowienie_pozycja "
      "JOIN towar t ON t.id = p.id_towar WHERE p.id_zamowienie = :id ORDER BY r.data, r.id"));
  Query.SetParam(QStringLiteral("id"), AId);
  for (Query.Open(); !Query.Eof(); Query.Next()) {
    TStockOrderRealization R;
    R.Id = static_cast<int32_t>(Query.FieldInteger(0));
    R.LineId = static_cast<int32_t>(Query.FieldInteger(1));
    R.Source = StockOrderSourceOf(static_cast<int>(Query.FieldInteger(2)));
    R.DocumentId = static_cast<int32_t>(Query.FieldInteger(3));
    R.DocumentNumber = Query.FieldText(4);
    R.Date = Query.FieldDate(5);
    R.Quantity = Query.FieldCurrency(6);
    R.ProductId = static_cast<int32_t>(Query.FieldInteger(7));
    // Trimming leaves just the name when the code is empty, and just the code when the name is
    // empty.
    R.ProductText = (Query.FieldText(8) + u' ' + Query.FieldText(9)).trimmed();
    O.Realizations.append(R);
  }
  AOrder = std::move(O);
  return true;
}

// Accepts text such as " zk 12 / 2024 ", which gives a customer order, sequence 12 and year 2024.
// Letters match in any case, and ZD selects the supplier kind.
bool TStockOrderRepository::FindByNumber(int32_t ACompanyId, const QString& ANumber, TStockOrder& AOrder) const {
  AOrder = TStockOrder();
  static const QRegularExpression Pattern(QStringLiteral("^\\s*(ZK|ZD)\\s*(\\d+)\\s*/\\s*(\\d{4})\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch Match = Pattern.match(ANumber);
  if (!Match.hasMatch()) return false;
  const TStockOrderKind Kind =
      Match.captured(1).compare(QLatin1String("ZD"), Qt::CaseInsensitive) == 0 ? sokSupplier : sokCustomer;
  bool SequenceOk = false;
  bool YearOk = false;
  const int32_t Sequence = Match.captured(2).toInt(&SequenceOk);
  const int32_t Year = Match.captured(3).toInt(&YearOk);
  if (!SequenceOk || !YearOk) return false; // too large for its integer: no such order
  const int64_t Id = SqlQueryInteger(
      *FConnection,
      QStringLiteral("SELECT id FROM zamowienie WHERE id_firma = :id_firma AND rodzaj = :rodzaj AND rok = :rok AND "
                     "numer_kolejny = :numer_kolejny"),
      {{"id_firma", ACompanyId}, {"rodzaj", StockOrderKindValue(Kind)}, {"rok", Year}, {"numer_kolejny", Sequence}});
  // An id of 0 is taken as no match, and FindOrder then fills AOrder with the realisations as
  // well.
  return Id != 0 && FindOrder(static_cast<int32_t>(Id), AOrder);
}

// Unlike FindOrder, a missing order raises EProductError.
TStockOrder TStockOrderRepository::LoadOrder(int32_t AId) const {
  TStockOrder O;
  if (!FindOrder(AId, O)) throw EProductError(Text("Nie znaleziono zamówienia - mogło zostać usunięte."));
  return O;
}

// Gives one more than the highest number of the firm, kind and year, so the first order of a year
// gets 1. Nothing is reserved; WriteOrder calls this inside its transaction, just before the
// INSERT.
int32_t TStockOrderRepository::NextOrderSequence(int32_t ACompanyId, TStockOrderKind AKind, int32_t AYear) const {
  return static_cast<int32_t>(SqlQueryInteger(
      *FConnection,
      QStringLiteral("SELECT COALESCE(MAX(numer_kolejny), 0) + 1 FROM zamowienie WHERE id_firma = :id_firma AND "
                     "rodzaj = :rodzaj AND rok = :rok"),
      {{"id_firma", ACompanyId}, {"rodzaj", StockOrderKindValue(AKind)}, {"rok", AYear}}));
}

// ---- Saving ----

void TStockOrderRepository::PrepareOrder(TStockOrder& O, const TStockOrder* AStored) const {
  // With a stored order, the firm, the kind, the cancel state and the version must all allow the
  // edit before any line is examined.
  if (AStored) {
    const QString Number = StockOrderNumber(*AStored);
    if (AStored->CompanyId != O.CompanyId) throw EProductError(Text("Zamówienie należy do innej firmy."));
    if (AStored->Kind != O.Kind)
      throw EProductError(Format(Text("Rodzaju zamówienia %s nie zmienia się po zapisaniu."), Number));
    if (AStored->Cancelled)
      throw EProductError(Format(Text("Zamówienie %s jest anulowane - przywróć je, aby wprowadzić zmiany."), Number));
    CheckStoredVersion(srkOrder, Number, AStored->Version, O.Version, AStored->ModifiedBy);
    for (TStockOrderLine& Line : O.Lines) {
      const TStockOrderLine* Saved = LineWithId(AStored->Lines, Line.Id);
      // A line id the stored order does not have is saved as a new line of this order.
      if (!Saved) Line.Id = 0;
      // Realised amounts always come from the stored line, never from the caller's copy.
      Line.Realized = Saved ? Saved->Realized : Currency();
    }
    // A stored line with a positive realisation must stay in the order and keep its item. Lines
    // without realisation may be dropped freely.
    for (const TStockOrderLine& Saved : AStored->Lines) {
      if (Saved.Realized.Sign() <= 0) continue;
      const TStockOrderLine* Line = LineWithId(O.Lines, Saved.Id);
      if (!Line)
        throw EProductError(Format(Text("Pozycja %s ma realizację (%s %s) - nie można jej usunąć; zmniejsz ilość do "
                                        "zrealizowanej."),
                                   StockOrderLineProductText(Saved), QuantityText(StockOrderLineRealizedInUnit(Saved)),
                                   StockOrderLineUnitName(Saved)));
      if (Line->ProductId != Saved.ProductId)
        throw EProductError(
            Format(Text("Pozycja %s ma realizację - nie można zmienić jej towaru."), StockOrderLineProductText(Saved)));
    }
  } else {
    // Nothing has realised a new order.
    for (TStockOrderLine& Line : O.Lines) {
      Line.Id = 0;
      Line.Realized = Currency();
    }
  }

  // Positions are renumbered first, so the error messages below quote the final positions.
  RenumberStockOrderLines(O.Lines);
  for (TStockOrderLine& Line : O.Lines) {
    TProduct Product;
    // The item must exist and belong to the order's firm.
    if (!FProducts->FindProduct(Line.ProductId, Product) || Product.CompanyId != O.CompanyId)
      throw EProductError(Format(Text("Pozycja %d: nie znaleziono towaru w kartotece firmy."), Line.Position));
    const QString Unit = Line.LineUnit.trimmed();
    Currency Factor = Currency::FromInt(1);
    QString UnitName;
    if (!Unit.isEmpty()) {
      const Currency CatalogueFactor = ProductUnitFactor(Product, Unit);
      const TStockOrderLine* Saved = AStored ? LineWithId(AStored->Lines, Line.Id) : nullptr;
      // The stored factor is kept when the line has the same item and the same unit, compared
      // without case. For example, a stored "op" at 12 stays 12 even if the catalogue now gives
      // 10.
      const bool KeepsFactor = Saved && Saved->ProductId == Line.ProductId && !Saved->LineUnit.isEmpty() &&
                               Saved->LineUnit.compare(Unit, Qt::CaseInsensitive) == 0;
      Factor = KeepsFactor ? Saved->Factor : CatalogueFactor;
      if (Factor.Sign() == 0)
        throw EProductError(Format(Text("Pozycja %d: towar %s nie ma jednostki „%s”."), Line.Position,
                                   ProductCaption(Product), Unit));
      UnitName = CatalogueFactor.Sign() > 0 ? ProductUnitName(Product, Unit) : Saved->LineUnit;
    }
    // A factor of exactly 1 stores no unit, so the line is kept in the base unit.
    Line.LineUnit = Factor == Currency::FromInt(1) ? QString() : UnitName;
    Line.Factor = Factor;
    // The item texts are refreshed from the catalogue, so the prepared line shows the current
    // code, name and kind.
    Line.UnitName = Product.UnitName;
    Line.Code = Product.Code;
    Line.Name = Product.Name;
    Line.ProductKind = Product.Kind;
    if (const TStockOrderValidationResult Check = ValidateStockOrderLine(O.Kind, Product, Line.Quantity, Line.Price);
        !Check.IsValid())
      throw EProductError(Format(QStringLiteral("Pozycja %d (%s): %s"), Line.Position, ProductCaption(Product),
                                 Check.Message));
  }
  // The whole order is checked only after every line has passed its own check.
  if (const TStockOrderValidationResult Check = ValidateStockOrder(O); !Check.IsValid())
    throw EProductError(Check.Message);
  // The values the order keeps: each line's, and the total unless it only comes back towards the bound
  // from a stored order beyond it.
  for (const TStockOrderLine& Line : O.Lines) CheckProductAmount(StockOrderLineValue(Line));
  const Currency Total = StockOrderValue(O);
  if (!IsProductAmount(Total) && !(AStored && !IsProductAmount(StockOrderValue(*AStored)) && Total <= StockOrderValue(*AStored)))
    CheckProductAmount(Total);
}

void TStockOrderRepository::WriteOrder(TStockOrder& O, const TStockOrder* AStored, const QString& AUser) {
  // One timestamp serves the header, so its audit columns carry a single time.
  const QDateTime Now = FProducts->CurrentTime();
  // The header, the deleted lines and the written lines commit together or not at all.
  DbInTransaction(*FConnection, [&] {
    if (AStored) {
      TDbQuery Update(*FConnection, OrderMapping().UpdateSql(StockAuditUpdateAssignments()));
      BindOrder(Update, O, AUser, Now);
      // The count of updated rows goes to RequireRowUpdated together with the stored order's
      // number.
      RequireRowUpdated(srkOrder, StockOrderNumber(*AStored), Update.ExecSQL());
      // Stored lines missing from the edit are deleted. PrepareOrder has already refused this for
      // any line with a realisation.
      for (const TStockOrderLine& Saved : AStored->Lines)
        if (!LineWithId(O.Lines, Saved.Id))
          SqlExecute(*FConnection, QStringLiteral("DELETE FROM zamowienie_pozycja WHERE id = :id"), {{"id", Saved.Id}});
    } else {
      // The year comes from the order date, and the sequence is taken inside the transaction, just
      // before the INSERT.
      O.Year = O.Date.year();
      O.Sequence = NextOrderSequence(O.CompanyId, O.Kind, O.Year);
      TDbQuery Insert(*FConnection, OrderMapping().InsertSql(*FConnection, QList<std::pair<QString, QString>>{
                                        {QStringLiteral("anulowane"), QStringLiteral("0")}} +
                                                                StockAuditInsertValues()));
      BindOrder(Insert, O, AUser, Now);
      // A new order's lines need this id, which is why id_zamowienie is bound separately below.
      O.Id = static_cast<int32_t>(Insert.NewId());
    }
    // Both statements are prepared once and reused. A line id of 0 selects the INSERT, and any
    // other id selects the UPDATE.
    TDbQuery UpdateLine(*FConnection, OrderLineMapping().UpdateSql());
    TDbQuery InsertLine(*FConnection, OrderLineMapping().InsertSql());
    for (const TStockOrderLine& Line : O.Lines) {
      TDbQuery& Statement = Line.Id != 0 ? UpdateLine : InsertLine;
      OrderLineMapping().Bind(Statement, Line);
      Statement.SetParam(QStringLiteral("id_zamowienie"), O.Id);
      Statement.ExecSQL();
    }
  });
}

// Order of steps: normalise, load the stored order, prepare, write, then reload. AOrder is
// replaced only after the reload, so on any exception the caller's object keeps its input.
void TStockOrderRepository::SaveOrder(TStockOrder& AOrder, const QString& AUser) {
  TStockOrder O = NormalizeStockOrder(AOrder);
  TStockOrder Stored;
  const bool Existing = O.Id != 0;
  if (Existing) Stored = LoadOrder(O.Id);
  PrepareOrder(O, Existing ? &Stored : nullptr);
  WriteOrder(O, Existing ? &Stored : nullptr, AUser);
  AOrder = LoadOrder(O.Id);
}

// ---- Cancelling and deleting ----

void TStockOrderRepository::SetCancelled(int32_t AId, bool ACancelled, const QString& AUser) {
  // Returns early when the flag already has the requested value. A realised order cannot be
  // cancelled, but restoring one is never refused here.
  const TStockOrder O = LoadOrder(AId);
  if (O.Cancelled == ACancelled) return;
  if (ACancelled && StockOrderStatus(O) == StockOrderStatusRealized)
    throw EProductError(Format(Text("Zamówienie %s jest zrealizowane - nie anuluje się go."), StockOrderNumber(O)));
  // Raises wersja like an edit does, so a later save carrying the version read before is compared
  // against the raised one.
  TDbQuery Update(*FConnection, QStringLiteral("UPDATE zamowienie SET anulowane = :anulowane, zmienil = :uzytkownik, "
                                               "data_modyfikacji = :czas, wersja = wersja + 1 WHERE id = :id"));
  Update.SetParam(QStringLiteral("anulowane"), SqlBoolValue(ACancelled));
  Update.SetTextParam(QStringLiteral("uzytkownik"), AUser);
  Update.SetDateTimeParam(QStringLiteral("czas"), FProducts->CurrentTime());
  Update.SetParam(QStringLiteral("id"), AId);
  Update.ExecSQL();
}

// Deletion is refused when the order has realisations or any magazyn_dokument row refers to it.
// The lines are then deleted before the header, in one transaction.
void TStockOrderRepository::DeleteOrder(int32_t AId) {
  const TStockOrder O = LoadOrder(AId);
  const QString Number = StockOrderNumber(O);
  if (HasStockOrderRealizations(O))
    throw EProductError(Format(Text("Zamówienie %s ma realizacje - zamiast usuwać, anuluj je."), Number));
  if (SqlQueryInteger(*FConnection, QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument WHERE id_zamowienie = :id"),
                      {{"id", AId}}) > 0)
    throw EProductError(Format(Text("Do zamówienia %s są wydania (WZ) - zamiast usuwać, anuluj je."), Number));
  DbInTransaction(*FConnection, [&] {
    SqlExecute(*FConnection, QStringLiteral("DELETE FROM zamowienie_pozycja WHERE id_zamowienie = :id"), {{"id", AId}});
    SqlExecute(*FConnection, QStringLiteral("DELETE FROM zamowienie WHERE id = :id"), {{"id", AId}});
  });
}
