/*
 * Builds the column mappings that read and write catalogue rows: item rows of towar with per-item
 * stock and FIFO value subqueries, alternative units, and component rows joined to the component
 * item. Each mapping is a function-local static, built on the first call and then shared. All item
 * columns come from one builder that takes the stock and value SQL as text, so the full item
 * mapping and the row-only one differ only in those two expressions. Readers that test the kind
 * depend on the kind column being listed, and so read, before them.
 */
#include "stock/uProductRows.h"

#include "stock/uStockQueries.h"

namespace {

using TProductColumns = QList<TDbRowMapping<TProduct>::TDbColumn>;

// The towar columns, then the stock and FIFO value selected as AStock and AValue.
TProductColumns ProductColumns(const char* AStock, const char* AValue) {
  using M = TDbRowMapping<TProduct>;
  using P = TProduct;
  // The list order is the read order. Kind is third, ahead of the batch, stock and value readers
  // that test it; moving those readers above it would make them test a kind not yet read for this
  // row.
  return TProductColumns{
             M::Key<&P::Id>("id"),
             M::Field<&P::CompanyId>("id_firma", dcuSelect | dcuInsert),
             M::Enum<&ProductKindOf, &ProductKindValue, &P::Kind>("rodzaj", dcuSelect | dcuInsert),
             M::Field<&P::Code>("kod"),
             M::Field<&P::Name>("nazwa"),
             M::Field<&P::UnitName>("jednostka"),
             M::Field<&P::VatRate>("stawka_vat"),
             M::Field<&P::NetPrice>("cena_netto"),
             M::Field<&P::GrossPrice>("cena_brutto"),
             StockFlagColumn<P, &P::FromGross>("od_brutto"),
             M::Field<&P::PurchasePrice>("cena_zakupu"),
             M::Field<&P::Pkwiu>("pkwiu"),
             M::Field<&P::Cn>("cn"),
             M::Field<&P::Gtin>("gtin"),
             M::Field<&P::Gtu>("gtu"),
             M::Field<&P::Group>("grupa"),
             M::Field<&P::Description>("opis"),
             M::Field<&P::MinStock>("stan_minimalny"),
             StockFlagColumn<P, &P::Active>("aktywny"),
         } +
         StockAuditColumns<P>() +
         TProductColumns{
             // Only goods track batches; the kind is read before.
             M::Custom(
                 "partie", dcuReadWrite,
                 [](P& R, const TDbQuery& Q, int I) { R.TrackBatches = IsGoodsKind(R.Kind) && Q.FieldInteger(I) == 1; },
                 [](const P& R, TDbQuery& Q, const QString& N) { Q.SetParam(N, SqlBoolValue(R.TrackBatches)); }),
             M::Computed<&P::ComponentCount>("liczba_skladnikow",
                                             "(SELECT COUNT(*) FROM towar_skladnik s WHERE s.id_towar = t.id)"),
             M::Custom(
                 "stan", dcuSelect,
                 [](P& R, const TDbQuery& Q, int I) {
                   // A non-goods item keeps whatever Stock it had. Available is copied from Stock
                   // in either case, so it starts equal to book stock.
                   if (IsGoodsKind(R.Kind)) R.Stock = StoredSumField(Q, I);
                   R.Available = R.Stock;
                 },
                 nullptr, AStock),
             M::Custom(
                 "wartosc", dcuSelect,
                 [](P& R, const TDbQuery& Q, int I) {
                   // Services and sets leave FifoValue and HasFifoValue untouched. For goods the
                   // sum is rounded again with StoredRoundMoney and HasFifoValue is set, so an
                   // unset flag marks an item that is not goods.
                   if (!IsGoodsKind(R.Kind)) return;
                   R.FifoValue = StoredRoundMoney(StoredSumField(Q, I));
                   R.HasFifoValue = true;
                 },
                 nullptr, AValue),
         };
}

} // namespace

// Both subqueries name the outer item t, so this mapping only works in a SELECT that aliases towar
// as t. COALESCE gives 0 to an item without lines or batches, and adding 0.0 makes the result come
// back as a real number even when all quantities are whole.
const TDbRowMapping<TProduct>& ProductMapping() {
  static const TDbRowMapping<TProduct> Map(
      QStringLiteral("towar"),
      ProductColumns("(SELECT COALESCE(SUM(m.ilosc), 0) + 0.0 FROM magazyn_pozycja m WHERE m.id_towar = t.id)",
                     "(SELECT (ROUND(COALESCE(SUM(b.ilosc * b.cena), 0), 4) + 0.0) FROM magazyn_partia b "
                     "WHERE b.id_towar = t.id)"));
  return Map;
}

// With the literals 0.0 no subquery runs. Goods read Stock, Available and FifoValue as 0 with
// HasFifoValue set, and the caller supplies its own figures.
const TDbRowMapping<TProduct>& ProductRowMapping() {
  static const TDbRowMapping<TProduct> Map(QStringLiteral("towar"), ProductColumns("0.0", "0.0"));
  return Map;
}

const QString& ProductSelectSql() {
  // Built once with alias t, which matches the t references inside the mapping's subqueries.
  // Callers append only the condition, e.g. "t.id = :id".
  static const QString Sql = QStringLiteral("SELECT ") + ProductMapping().SelectList(u"t") + QStringLiteral(" FROM towar t WHERE ");
  return Sql;
}

const TDbRowMapping<TProductUnit>& ProductUnitMapping() {
  using M = TDbRowMapping<TProductUnit>;
  using U = TProductUnit;
  // Item and position are select and insert only, so an update never moves a unit to another item
  // or position.
  static const M Map(QStringLiteral("towar_jednostka"), {
                                                            M::Key<&U::Id>("id"),
                                                            M::Field<&U::ProductId>("id_towar", dcuSelect | dcuInsert),
                                                            M::Field<&U::Position>("kolejnosc", dcuSelect | dcuInsert),
                                                            M::Field<&U::Name>("jednostka"),
                                                            M::Field<&U::Factor>("przelicznik"),
                                                            M::Field<&U::Gtin>("gtin"),
                                                        });
  return Map;
}

const TDbRowMapping<TProductComponent>& ProductComponentMapping() {
  using M = TDbRowMapping<TProductComponent>;
  using C = TProductComponent;
  // The c. columns and the stock subquery read the component item through alias c, so the query
  // must join it as towar c. Only the first five columns belong to towar_skladnik itself.
  static const M Map(
      QStringLiteral("towar_skladnik"),
      {
          M::Key<&C::Id>("id"),
          M::Field<&C::ProductId>("id_towar", dcuSelect | dcuInsert),
          M::Field<&C::ComponentId>("id_towar_skladnik"),
          M::Field<&C::Position>("kolejnosc", dcuSelect | dcuInsert),
          M::Field<&C::Quantity>("ilosc"),
          M::Computed<&C::Code>("kod", "c.kod"),
          M::Computed<&C::Name>("nazwa", "c.nazwa"),
          M::Computed<&C::UnitName>("jednostka", "c.jednostka"),
          M::Joined(M::Enum<&ProductKindOf, &ProductKindValue, &C::Kind>("rodzaj"), "c.rodzaj"),
          M::Computed<&C::VatRate>("stawka_vat", "c.stawka_vat"),
          M::Computed<&C::NetPrice>("cena_netto", "c.cena_netto"),
          M::Computed<&C::PurchasePrice>("cena_zakupu", "c.cena_zakupu"),
          // Book stock of goods; the kind is read before.
          M::Custom(
              "stan", dcuSelect,
              [](C& R, const TDbQuery& Q, int I) {
                // For non-goods Stock keeps its prior value. Unlike the item mapping, no Available
                // figure is set here.
                if (IsGoodsKind(R.Kind)) R.Stock = StoredSumField(Q, I);
              },
              nullptr, "(SELECT COALESCE(SUM(m.ilosc), 0) + 0.0 FROM magazyn_pozycja m WHERE m.id_towar = c.id)"),
      });
  return Map;
}
