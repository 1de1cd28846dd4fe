// Catalogue operations of TProductRepository: items with their figures, units and components, the
// look-ups by code, GTIN and barcode, code numbering, saving, usage and deletion.
//
// The code and GTIN look-ups ask the database for the few rows that can match and settle the match in
// memory by the catalogue's own comparison, so they never read the whole catalogue with its figures.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "firms/uTextRules.h"
#include "platform/uDbConnection.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductRows.h"
#include "stock/uProductValidation.h"
#include "stock/uStockQueries.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {

using TProductMapping = TDbRowMapping<TProduct>;

// The few columns of a list of item names; the firm is the caller's.
const TProductMapping& ProductNameMapping() {
  using M = TProductMapping;
  using P = TProduct;
  static const M Map(QStringLiteral("towar"), {
                                                  M::Key<&P::Id>("id"),
                                                  M::Enum<&ProductKindOf, &ProductKindValue, &P::Kind>("rodzaj", dcuSelect),
                                                  M::Field<&P::Code>("kod", dcuSelect),
                                                  M::Field<&P::Name>("nazwa", dcuSelect),
                                                  M::Field<&P::UnitName>("jednostka", dcuSelect),
                                                  M::Field<&P::Group>("grupa", dcuSelect),
                                                  StockFlagColumn<P, &P::Active>("aktywny", dcuSelect),
                                              });
  return Map;
}

// An item's id and code: the candidates of a code look-up.
const TProductMapping& ProductCodeMapping() {
  using M = TProductMapping;
  static const M Map(QStringLiteral("towar"), {M::Key<&TProduct::Id>("id"), M::Field<&TProduct::Code>("kod", dcuSelect)});
  return Map;
}

// Ends with a space after the alias, so callers append a JOIN or WHERE clause directly, as
// FillUnits and GetUnits do.
const QString& UnitSelectSql() {
  static const QString Sql =
      QStringLiteral("SELECT ") + ProductUnitMapping().SelectList(u"u") + QStringLiteral(" FROM towar_jednostka u ");
  return Sql;
}

// Compares by the user's locale without regard to case.
QCollator CaseInsensitiveCollator() {
  // QLocale() is the default locale at the time of the call, so the order follows whatever locale
  // the application has set.
  QCollator Collator{QLocale()};
  Collator.setCaseSensitivity(Qt::CaseInsensitive);
  return Collator;
}

// Trimmed of blanks and control characters, then every blank removed: a scanned or typed barcode.
QString BarcodeText(const QString& AText) {
  // Only U+0020 is removed after trimming, so " 590 1234 " becomes "5901234", while a tab inside
  // the text is kept unless TrimBatchText drops it.
  QString Text = TrimBatchText(AText);
  Text.remove(u' ');
  return Text;
}

// The whole number after a code's prefix; false for anything else.
bool CodeNumber(const QString& AText, int64_t& ANumber) {
  bool Ok = false;
  // Base 10 only: "0042" gives 42, while "42a" and "" give false. A negative number parses, but
  // NextCode ignores it because it keeps only numbers above its running highest.
  ANumber = AText.toLongLong(&Ok, 10);
  return Ok;
}

} // namespace

// ---- Readers ----

TProducts TProductRepository::QueryProducts(const QString& AWhere, TSqlIntegerParams AParams) const {
  // AWhere is appended as it stands, so callers pass only the condition, written against alias t,
  // with named parameters supplied in AParams.
  auto Query = NewQuery(ProductSelectSql() + AWhere);
  for (const auto& [Name, Value] : AParams) Query->SetParam(QString::fromLatin1(Name), Value);
  TProducts Result;
  Query->Open();
  const TDbRowReader<TProduct> Reader(ProductMapping(), *Query);
  for (; !Query->Eof(); Query->Next()) {
    Result.append(Reader.Read());
    const TProduct& P = Result.back();
    // An item whose stock or FIFO value is not a valid amount is reported but still kept in the
    // result.
    if (!IsProductAmount(P.Stock) || !IsProductAmount(P.FifoValue)) ReportProductFigure(P.Id, ProductCaption(P));
  }
  return Result;
}

void TProductRepository::FillSetAvailability(TProducts& AItems, int32_t ACompanyId) const {
  // Without any set in the list no query is run at all.
  if (std::none_of(AItems.cbegin(), AItems.cend(), [](const TProduct& P) { return P.Kind == pkSet; })) return;
  // A set id of 0 asks SetFiguresOf for every set of the firm in one pass instead of one query per
  // set.
  const QHash<int32_t, int64_t> Figures = SetFiguresOf(ACompanyId, 0);
  for (TProduct& Item : AItems)
    if (Item.Kind == pkSet) Item.Available = StoredWholeUnits(Figures.value(Item.Id, 0));
}

// A set's figure is the smallest number of whole sets its goods components allow. Stock is summed
// per component first, then each set row turns its component's stock into whole units of the row's
// quantity. The id_zestaw condition is added only for a non-zero ASetId.
QHash<int32_t, int64_t> TProductRepository::SetFiguresOf(int32_t ACompanyId, int32_t ASetId) const {
  // The set rows (of one set, or of every set of the firm) whose component is goods.
  const QString Rows = QStringLiteral(
      "FROM towar_skladnik s JOIN towar z ON z.id = s.id_towar JOIN towar c ON c.id = s.id_towar_skladnik "
      "WHERE z.id_firma = :id_firma AND z.rodzaj = 3 AND c.rodzaj = 1") +
      (ASetId != 0 ? QStringLiteral(" AND z.id = :id_zestaw") : QString());
  // Book stock of those components only: the same figure as of every goods item of the firm.
  auto Stock = NewQuery(QStringLiteral(
      "SELECT m.id_towar, COALESCE(SUM(m.ilosc), 0) + 0.0 FROM magazyn_pozycja m "
      "WHERE m.id_towar IN (SELECT s.id_towar_skladnik ") + Rows + QStringLiteral(") GROUP BY m.id_towar"));
  Stock->SetParam(QStringLiteral("id_firma"), ACompanyId);
  Stock->SetParam(QStringLiteral("id_zestaw"), ASetId);
  // A component with no stock rows is absent here, so Stocks.value gives a default Currency for
  // it.
  QHash<int32_t, Currency> Stocks;
  for (Stock->Open(); !Stock->Eof(); Stock->Next())
    Stocks.insert(static_cast<int32_t>(Stock->FieldInteger(0)), StoredSumField(*Stock, 1));
  // Releases the stock query before the component query is opened.
  Stock.reset();

  auto Components = NewQuery(QStringLiteral("SELECT s.id_towar, s.id_towar_skladnik, s.ilosc ") + Rows);
  Components->SetParam(QStringLiteral("id_firma"), ACompanyId);
  Components->SetParam(QStringLiteral("id_zestaw"), ASetId);
  QHash<int32_t, int64_t> Figures;
  for (Components->Open(); !Components->Eof(); Components->Next()) {
    const int32_t Set = static_cast<int32_t>(Components->FieldInteger(0));
    const int64_t Units =
        WholeUnitsOf(Stocks.value(static_cast<int32_t>(Components->FieldInteger(1))), Components->FieldCurrency(2));
    // The first row of a set inserts its figure and each later row keeps the minimum. For example,
    // figures 3 and 5 from two components leave 3.
    auto Found = Figures.find(Set);
    if (Found == Figures.end()) Figures.insert(Set, Units);
    else *Found = std::min(*Found, Units);
  }
  return Figures;
}

void TProductRepository::FillUnits(TProducts& AItems, int32_t ACompanyId) const {
  if (AItems.isEmpty()) return;
  auto Query = NewQuery(UnitSelectSql() + QStringLiteral(
      "JOIN towar t ON t.id = u.id_towar WHERE t.id_firma = :id_firma ORDER BY u.id_towar, u.kolejnosc, u.id"));
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  QHash<int32_t, TProductUnits> Units;
  Query->Open();
  const TDbRowReader<TProductUnit> Reader(ProductUnitMapping(), *Query);
  for (; !Query->Eof(); Query->Next()) {
    TProductUnit Unit = Reader.Read();
    Units[Unit.ProductId].append(std::move(Unit));
  }
  // Items with no units, or units of items filtered out, get an empty list.
  for (TProduct& Item : AItems) Item.Units = Units.value(Item.Id);
}

TProduct TProductRepository::RequireProduct(int32_t AId) const {
  TProduct Product;
  if (!FindProduct(AId, Product))
    throw EProductError(Format(QStringLiteral("Nie znaleziono pozycji kartoteki (id %d) - mogła zostać usunięta."), AId));
  return Product;
}

// ---- Reading ----

TProducts TProductRepository::GetProducts(int32_t ACompanyId, const TProductFilter& AFilter) const {
  TProducts Items;
  // The filter is applied in memory after every item of the firm is read with its figures.
  for (TProduct& Item : QueryProducts(QStringLiteral("t.id_firma = :id_firma"), {{"id_firma", ACompanyId}}))
    if (ProductMatchesFilter(AFilter, Item)) Items.append(std::move(Item));
  // Availability and units are filled after filtering, so only the kept items cost anything.
  FillSetAvailability(Items, ACompanyId);
  FillUnits(Items, ACompanyId);
  const QCollator Collator = CaseInsensitiveCollator();
  // Sorts by name, then by code, both case-insensitively in the user's locale. Items equal on both
  // keep the order of the query.
  std::stable_sort(Items.begin(), Items.end(), [&](const TProduct& A, const TProduct& B) {
    const int ByName = Collator.compare(A.Name, B.Name);
    return ByName != 0 ? ByName < 0 : Collator.compare(A.Code, B.Code) < 0;
  });
  return Items;
}

// A light list: no figures, units, components or availability, and no sorting. CompanyId is set
// from the argument because the name mapping does not read it.
TProducts TProductRepository::GetProductNames(int32_t ACompanyId, const TProductFilter& AFilter) const {
  auto Query = NewQuery(QStringLiteral("SELECT ") + ProductNameMapping().SelectList(u"t") +
                        QStringLiteral(" FROM towar t WHERE t.id_firma = :id_firma"));
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  TProducts Items;
  Query->Open();
  const TDbRowReader<TProduct> Reader(ProductNameMapping(), *Query);
  for (; !Query->Eof(); Query->Next()) {
    TProduct P = Reader.Read();
    P.CompanyId = ACompanyId;
    if (ProductMatchesFilter(AFilter, P)) Items.append(std::move(P));
  }
  return Items;
}

// On a miss AProduct is reset to an empty item. On a hit it also gets components and units, and
// for a set the availability of that one set, computed with the firm read from the row.
bool TProductRepository::FindProduct(int32_t AId, TProduct& AProduct) const {
  TProducts Rows = QueryProducts(QStringLiteral("t.id = :id"), {{"id", AId}});
  if (Rows.isEmpty()) {
    AProduct = TProduct();
    return false;
  }
  AProduct = std::move(Rows.front());
  AProduct.Components = GetComponents(AId);
  AProduct.Units = GetUnits(AId);
  // A set with no goods component gets 0.
  if (AProduct.Kind == pkSet) AProduct.Available = StoredWholeUnits(SetFiguresOf(AProduct.CompanyId, AId).value(AId, 0));
  return true;
}

TProductUnits TProductRepository::GetUnits(int32_t AProductId) const {
  auto Query = NewQuery(UnitSelectSql() + QStringLiteral("WHERE u.id_towar = :id ORDER BY u.kolejnosc, u.id"));
  Query->SetParam(QStringLiteral("id"), AProductId);
  return DbReadRows(ProductUnitMapping(), *Query);
}

TProductComponents TProductRepository::GetComponents(int32_t AProductId) const {
  // Built once on the first call and reused.
  static const QString Sql = QStringLiteral("SELECT ") + ProductComponentMapping().SelectList(u"s") + QStringLiteral(
      " FROM towar_skladnik s JOIN towar c ON c.id = s.id_towar_skladnik WHERE s.id_towar = :id ORDER BY s.kolejnosc, s.id");
  auto Query = NewQuery(Sql);
  Query->SetParam(QStringLiteral("id"), AProductId);
  return DbReadRows(ProductComponentMapping(), *Query);
}

// Returns the items that list AProductId as a component, read with figures but without units or
// components.
TProducts TProductRepository::GetParents(int32_t AProductId) const {
  return QueryProducts(QStringLiteral("t.id IN (SELECT s.id_towar FROM towar_skladnik s WHERE s.id_towar_skladnik = :id)"),
                       {{"id", AProductId}});
}

// The SQL groups by exact text, so "Napoje" and "napoje" come back as two rows. The loop keeps
// only the first under the collator, which is the form whose earliest item has the lower id. Empty
// names are skipped; the survivors are sorted by the collator.
QStringList TProductRepository::GetGroups(int32_t ACompanyId) const {
  // Each stored form once, in the order of its first item.
  auto Query = NewQuery(QStringLiteral(
      "SELECT grupa FROM towar WHERE id_firma = :id_firma AND grupa IS NOT NULL GROUP BY grupa ORDER BY MIN(id)"));
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  const QCollator Collator = CaseInsensitiveCollator();
  QStringList Groups;
  for (Query->Open(); !Query->Eof(); Query->Next()) {
    const QString Group = Query->FieldText(0);
    if (Group.isEmpty()) continue;
    if (std::none_of(Groups.cbegin(), Groups.cend(), [&](const QString& G) { return Collator.compare(G, Group) == 0; }))
      Groups.append(Group);
  }
  std::stable_sort(Groups.begin(), Groups.end(), [&](const QString& A, const QString& B) { return Collator.compare(A, B) < 0; });
  return Groups;
}

// ---- Look-ups ----

int32_t TProductRepository::ProductIdOfCode(int32_t ACompanyId, const QString& ACode) const {
  const QString Code = NormalizeSpaces(ACode);
  // The candidates: a code of printable ASCII can only equal the codes that are the same but for ASCII
  // letter case, or codes with other characters (the user's locale may take a full-width letter or a
  // soft hyphen for equal); any other code is compared with every code of the firm. Codes are stored
  // without control characters (NormalizeSpaces). On SQLite the test reads the firm's code index only.
  // On SQLite each half has an index of its own.
  QString Sql = QStringLiteral("SELECT ") + ProductCodeMapping().SelectList() + QStringLiteral(" FROM towar WHERE id_firma = :id_firma");
  // A code with any other character skips this filter and reads every code of the firm.
  if (IsPlainAscii(Code))
    Sql = Dialect().SelectWhereAny(Sql, {Dialect().EqualsIgnoringCase(QStringLiteral("kod"), QStringLiteral("kod")),
                                         Dialect().HasNonAsciiText(QStringLiteral("kod"))});
  auto Query = NewQuery(Sql);
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  Query->SetTextParam(QStringLiteral("kod"), Code);
  TProducts Candidates = DbReadRows(ProductCodeMapping(), *Query);
  // Released before the in-memory match, which needs no database.
  Query.reset();
  // In id order: the first match is the first item saved.
  std::sort(Candidates.begin(), Candidates.end(), [](const TProduct& A, const TProduct& B) { return A.Id < B.Id; });
  const int Index = IndexOfProductCode(Candidates, Code);
  // 0 stands for no match; callers test Id != 0.
  return Index < 0 ? 0 : Candidates[Index].Id;
}

bool TProductRepository::FindByCode(int32_t ACompanyId, const QString& ACode, TProduct& AProduct) const {
  // When the code is not found, or its item vanishes before FindProduct, AProduct is reset and
  // false returned.
  const int32_t Id = ProductIdOfCode(ACompanyId, ACode);
  if (Id != 0 && FindProduct(Id, AProduct)) return true;
  AProduct = TProduct();
  return false;
}

bool TProductRepository::FindByGtin(int32_t ACompanyId, const QString& AGtin, TProduct& AProduct) const {
  AProduct = TProduct();
  const QString Gtin = BarcodeText(AGtin);
  // An input that is blank after cleaning is rejected without a query.
  if (Gtin.isEmpty()) return false;
  auto Query = NewQuery(QStringLiteral("SELECT id, gtin FROM towar WHERE id_firma = :id_firma AND gtin = :gtin ORDER BY id"));
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  Query->SetTextParam(QStringLiteral("gtin"), Gtin);
  int32_t Id = 0;
  for (Query->Open(); !Query->Eof() && Id == 0; Query->Next())
    if (Query->FieldText(1) == Gtin) Id = static_cast<int32_t>(Query->FieldInteger(0));
  Query.reset();
  // FindProduct fills AProduct only when it finds the row.
  return Id != 0 && FindProduct(Id, AProduct);
}

bool TProductRepository::FindByBarcode(int32_t ACompanyId, const QString& ACode, TProduct& AProduct,
                                       QString& AUnitName) const {
  // Tries three sources in turn: an active item's own GTIN, which reports its base unit; a GTIN of
  // an active item's alternative unit, which reports that unit; and an active item's code, which
  // reports the base unit. An inactive item found by GTIN falls through to the next source.
  AUnitName.clear();
  const QString Code = BarcodeText(ACode);
  if (!Code.isEmpty()) {
    if (FindByGtin(ACompanyId, Code, AProduct) && AProduct.Active) {
      AUnitName = AProduct.UnitName;
      return true;
    }
    auto Query = NewQuery(QStringLiteral(
        "SELECT u.id_towar, u.jednostka, u.gtin FROM towar_jednostka u JOIN towar t ON t.id = u.id_towar "
        "WHERE t.id_firma = :id_firma AND t.aktywny = 1 AND u.gtin = :gtin ORDER BY u.id"));
    Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
    Query->SetTextParam(QStringLiteral("gtin"), Code);
    int32_t Id = 0;
    QString UnitName;
    for (Query->Open(); !Query->Eof() && Id == 0; Query->Next())
      if (Query->FieldText(2) == Code) {
        Id = static_cast<int32_t>(Query->FieldInteger(0));
        UnitName = Query->FieldText(1);
      }
    Query.reset();
    if (Id != 0 && FindProduct(Id, AProduct)) {
      AUnitName = UnitName;
      return true;
    }
    if (FindByCode(ACompanyId, Code, AProduct) && AProduct.Active) {
      AUnitName = AProduct.UnitName;
      return true;
    }
  }
  // Every failure path leaves an empty item and an empty unit name.
  AProduct = TProduct();
  return false;
}

QString TProductRepository::NextCode(int32_t ACompanyId, TProductKind AKind) const {
  // The kind's prefix plus a hyphen.
  const QString Prefix = ProductCodePrefix(AKind) + u'-';
  auto Query = NewQuery(QStringLiteral("SELECT kod FROM towar WHERE id_firma = :id_firma AND ") +
                        Dialect().LikeIgnoringCase(QStringLiteral("kod"), QStringLiteral("prefiks")));
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  // The LIKE pattern only narrows the rows; the prefix and number are checked in memory below.
  Query->SetTextParam(QStringLiteral("prefiks"), Prefix.toUpper() + u'%');
  int64_t Highest = 0;
  for (Query->Open(); !Query->Eof(); Query->Next()) {
    const QString Code = Query->FieldText(0);
    int64_t Number = 0;
    // A code counts only if it starts with the prefix, ignoring ASCII case, and the rest is a
    // whole number. Codes ending in 0007 and 12 leave Highest at 12.
    if (SameTextAscii(Code.left(Prefix.size()), Prefix) && CodeNumber(Code.mid(Prefix.size()), Number) && Number > Highest)
      Highest = Number;
  }
  Query.reset();
  QString Code;
  do {
    ++Highest;
    // %.4d pads to at least four digits: 13 gives 0013, while 12345 prints in full.
    Code = Format(QStringLiteral("%s%.4d"), Prefix, Highest);
  } while (ProductIdOfCode(ACompanyId, Code) != 0);
  return Code;
}

TStockSourceItems TProductRepository::BaseItems(const TStockSourceItems& AItems) const {
  QHash<int32_t, TProduct> Products;
  TStockSourceItems Result;
  // Each item is copied into the loop and converted on the copy, so AItems stays untouched.
  Result.reserve(AItems.size());
  for (TStockSourceItem Item : AItems) {
    // Items with a blank unit name pass through unchanged.
    if (!TrimBatchText(Item.UnitName).isEmpty()) {
      auto Found = Products.find(Item.ProductId);
      if (Found == Products.end()) {
        TProduct Product;
        // Each product is read at most once per call, through the Products cache.
        FindProduct(Item.ProductId, Product); // an item not found stays empty
        Found = Products.insert(Item.ProductId, Product);
      }
      const Currency Factor = ProductUnitFactor(*Found, Item.UnitName);
      // Quantity and price are converted only for a positive factor other than 1.
      if (Factor.Sign() > 0 && Factor != Currency::FromInt(1)) {
        Item.Quantity = UnitToBaseQuantity(Item.Quantity, Factor);
        Item.Price = UnitToBasePrice(Item.Price, Factor);
      }
      // The unit name is cleared even when no conversion applied, so every result is expressed in
      // the base unit.
      Item.UnitName.clear();
    }
    Result.append(Item);
  }
  return Result;
}

// ---- Saving and deleting ----

void TProductRepository::SaveProduct(TProduct& AProduct, const QString& AUser) {
  // Works on a normalized copy; AProduct is replaced only at the end, after a successful write.
  TProduct P = NormalizeProduct(AProduct);
  if (const TProductValidationResult Check = ValidateProduct(P); !IsValidProductResult(Check))
    throw EProductError(Check.Message);

  bool Revalue = false;
  // Checks that apply only to an existing item: same firm, same kind, the version check, and
  // clashes with its own alternative units.
  if (P.Id != 0) {
    const TProduct Stored = RequireProduct(P.Id);
    if (Stored.CompanyId != P.CompanyId) throw EProductError(QStringLiteral("Pozycja należy do kartoteki innej firmy."));
    if (Stored.Kind != P.Kind)
      throw EProductError(Format(QStringLiteral("Rodzaju pozycji nie można zmienić po zapisaniu (%s) - dodaj nową pozycję."),
                                 ProductKindText(Stored.Kind).toLower()));
    CheckStoredVersion(srkItem, ProductCaption(Stored), Stored.Version, P.Version, Stored.ModifiedBy);
    const QString UnitName = P.UnitName.trimmed();
    for (const TProductUnit& Unit : Stored.Units) {
      // Names are compared trimmed and ignoring ASCII case, so a base unit "szt" clashes with an
      // alternative " SZT ".
      if (SameTextAscii(Unit.Name.trimmed(), UnitName))
        throw EProductError(Format(QStringLiteral("Jednostka „%s” jest już jednostką alternatywną pozycji - zmień jednostkę "
                                                  "podstawową albo usuń jednostkę alternatywną."),
                                   Unit.Name));
      // P.Gtin comes from NormalizeProduct; only the unit's GTIN is trimmed here.
      if (!P.Gtin.isEmpty() && P.Gtin == Unit.Gtin.trimmed())
        throw EProductError(Format(QStringLiteral("GTIN %s ma jednostka alternatywna „%s” tej pozycji."), P.Gtin, Unit.Name));
    }
    // A change in batch tracking or purchase price triggers a FIFO rebuild for this item inside
    // the save transaction.
    Revalue = Stored.TrackBatches != P.TrackBatches || Stored.PurchasePrice != P.PurchasePrice;
  }

  // Also runs for a new item, whose Id of 0 means any holder is a clash.
  if (const int32_t Holder = ProductIdOfCode(P.CompanyId, P.Code); Holder != 0 && Holder != P.Id) {
    auto Query = NewQuery(QStringLiteral("SELECT nazwa, rodzaj FROM towar WHERE id = :id"));
    Query->SetParam(QStringLiteral("id"), Holder);
    // Holder was just found, so its row is read without a miss check.
    Query->Open();
    const QString Name = Query->FieldText(0);
    const TProductKind Kind = ProductKindOf(static_cast<int>(Query->FieldInteger(1)));
    throw EProductError(Format(QStringLiteral("Kod %s ma już pozycja „%s” (%s) - kod musi być unikalny w kartotece firmy."),
                               P.Code, Name, ProductKindText(Kind).toLower()));
  }

  // One stamp, taken before the transaction, is bound as czas.
  const QDateTime Stamp = CurrentTime();
  InTransaction([&] {
    auto Write = NewQuery(P.Id != 0 ? ProductMapping().UpdateSql(StockAuditUpdateAssignments())
                                    : ProductMapping().InsertSql(Connection(), StockAuditInsertValues()));
    ProductMapping().Bind(*Write, P);
    Write->SetTextParam(QStringLiteral("uzytkownik"), AUser);
    Write->SetDateTimeParam(QStringLiteral("czas"), Stamp);
    // The update's affected-row count is passed to RequireRowUpdated; an insert instead takes its
    // new id from NewId.
    if (P.Id != 0) RequireRowUpdated(srkItem, ProductCaption(P), Write->ExecSQL());
    else P.Id = NewId(*Write);
    Write.reset();
    // Runs inside the same transaction, so the saved item and its rebuilt FIFO commit together.
    if (Revalue) RebuildFifo({P.Id});
  });

  // Reloads from the database, so the caller gets the stored state with any values set on write.
  AProduct = RequireProduct(P.Id);
}

// An empty result means nothing refers to the item. Otherwise each reason is one phrase, joined by
// "; ". Stock rows count both as the item itself and as the set they belong to.
QString TProductRepository::ProductUsage(int32_t AId) const {
  QStringList Reasons;
  auto Count = [&](const char* ATable) {
    return QueryInteger(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_towar = :id").arg(QLatin1String(ATable)), {{"id", AId}});
  };
  if (const int64_t N = QueryInteger(QStringLiteral("SELECT COUNT(*) FROM magazyn_pozycja WHERE id_towar = :id OR id_towar_zestaw = :id"),
                                     {{"id", AId}});
      N > 0)
    Reasons << Format(QStringLiteral("ma pozycje dokumentów magazynowych (%d)"), N);
  if (const int64_t N = Count("zamowienie_pozycja"); N > 0) Reasons << Format(QStringLiteral("jest w zamówieniach (pozycji: %d)"), N);
  if (const int64_t N = Count("cennik_pozycja"); N > 0) Reasons << Format(QStringLiteral("jest w cennikach (pozycji: %d)"), N);
  if (const int64_t N = Count("inwentaryzacja_pozycja"); N > 0)
    Reasons << Format(QStringLiteral("jest w inwentaryzacjach (pozycji: %d)"), N);
  TProducts Parents = GetParents(AId);
  if (!Parents.isEmpty()) {
    // Parents are sorted by id so the message lists them in a fixed order.
    std::stable_sort(Parents.begin(), Parents.end(), [](const TProduct& A, const TProduct& B) { return A.Id < B.Id; });
    QStringList Captions;
    for (const TProduct& Parent : Parents) Captions << ProductCaption(Parent);
    Reasons << QStringLiteral("jest składnikiem: ") + Captions.join(QStringLiteral(", "));
  }
  // Adds checks from UsageChecks, each returning an empty string when it finds no use.
  for (const TUsageEntry& Entry : UsageChecks())
    if (const QString Use = Entry.Check(Connection(), AId); !Use.isEmpty()) Reasons << Use;
  return Reasons.join(QStringLiteral("; "));
}

void TProductRepository::DeleteProduct(int32_t AId) {
  // Throws when the item no longer exists, before any usage query runs.
  const TProduct Item = RequireProduct(AId);
  if (const QString Usage = ProductUsage(AId); !Usage.isEmpty())
    throw EProductError(Format(QStringLiteral("Nie można usunąć pozycji %s: %s. Zamiast usuwać, oznacz ją jako nieaktywną."),
                               ProductCaption(Item), Usage));
  InTransaction([&] {
    // Components, units and FIFO opening rows are deleted before the item row, all in one
    // transaction, so nothing is removed if any delete fails.
    ExecSql(QStringLiteral("DELETE FROM towar_skladnik WHERE id_towar = :id"), {{"id", AId}});
    ExecSql(QStringLiteral("DELETE FROM towar_jednostka WHERE id_towar = :id"), {{"id", AId}});
    ExecSql(QStringLiteral("DELETE FROM magazyn_fifo_otwarcie WHERE id_towar = :id"), {{"id", AId}});
    ExecSql(QStringLiteral("DELETE FROM towar WHERE id = :id"), {{"id", AId}});
  });
}
