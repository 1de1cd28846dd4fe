/*
 * Stores stocktaking sheets (inwentaryzacja) and their lines (inwentaryzacja_pozycja) through the
 * connection of a product repository. Headers and lines are read by two mapped queries that share
 * one condition, and lines are joined to their sheets in memory by sheet id. New sheets are built
 * from the firm's goods and their book stock at the end of the sheet's day, numbered per firm and
 * year, and inserted with their lines in one transaction. Saving compares the edited lines with
 * the stored ones by id to decide which to update, insert or delete. Closing books the counted
 * quantities through the product repository, and reopening removes that booking.
 */
#include "stock/uStockInventoryRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProductAmounts.h"
#include "stock/uProductError.h"
#include "stock/uProductRepository.h"
#include "stock/uStockQueries.h"
#include "stock/uWarehouse.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

namespace {

// Converts a UTF-8 literal, so Polish messages keep their diacritics.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

QString NotFoundText() { return Text("Nie znaleziono inwentaryzacji - mogła zostać usunięta."); }

using THeaderMapping = TDbRowMapping<TStockInventory>;

// The sheet (inwentaryzacja i) with its warehouse's name (magazyn m); firm, number, warehouse, group and
// the blind flag are set once, by the INSERT, which also writes zamknieta = 0.
const THeaderMapping& HeaderMapping() {
  using M = THeaderMapping;
  using I = TStockInventory;
  // A function-local static, so the mapping is built once on first use and shared by every header
  // read and write; the audit columns from StockAuditColumns sit between the sheet columns and the
  // joined warehouse name.
  static const M Map(QStringLiteral("inwentaryzacja"),
                     QList<M::TDbColumn>{
                         M::Key<&I::Id>("id"),
                         M::Field<&I::CompanyId>("id_firma", dcuSelect | dcuInsert),
                         M::Field<&I::Year>("rok", dcuSelect | dcuInsert),
                         M::Field<&I::Sequence>("numer_kolejny", dcuSelect | dcuInsert),
                         M::Field<&I::Date>("data"),
                         M::Id<&I::WarehouseId>("id_magazyn", dcuSelect | dcuInsert),
                         M::Field<&I::Group>("grupa", dcuSelect | dcuInsert),
                         M::Field<&I::Description>("opis"),
                         StockFlagColumn<I, &I::Blind>("slepa", dcuSelect | dcuInsert),
                         StockFlagColumn<I, &I::Closed>("zamknieta", dcuSelect),
                         M::Field<&I::CountStart>("spis_od"),
                         M::Field<&I::CountEnd>("spis_do"),
                     } + StockAuditColumns<I>() +
                         QList<M::TDbColumn>{
                             M::Custom(
                                 "magazyn_nazwa", dcuSelect,
                                 [](I& R, const TDbQuery& Q, int N) {
                                   // Warehouse id 0 stands for the main warehouse: the LEFT JOIN
                                   // finds no magazyn row for it, so the name comes from
                                   // MainWarehouseName instead of m.nazwa.
                                   R.WarehouseName = R.WarehouseId != 0 ? Q.FieldText(N) : MainWarehouseName;
                                 },
                                 nullptr, "m.nazwa"),
                         });
  return Map;
}

const QString& HeaderSql() {
  // ReadInventories appends its condition after WHERE, so callers must write it against alias i;
  // the LEFT JOIN keeps sheets with no matching warehouse row, such as id 0.
  static const QString Sql = QStringLiteral("SELECT ") + HeaderMapping().SelectList(u"i") +
                             QStringLiteral(" FROM inwentaryzacja i LEFT JOIN magazyn m ON m.id = i.id_magazyn WHERE ");
  return Sql;
}

using TLineMapping = TDbRowMapping<TStockInventoryLine>;

// A sheet line (inwentaryzacja_pozycja p) with its item's texts (towar t). spisano is NULL exactly when the
// line is not counted. An UPDATE changes the line only within its sheet.
const TLineMapping& LineMapping() {
  using M = TLineMapping;
  using L = TStockInventoryLine;
  // The computed columns come from the joined towar row and are only read, which is why NewLine
  // fills them by hand for unstored lines.
  static const M Map(QStringLiteral("inwentaryzacja_pozycja"),
                     {
                         M::Key<&L::Id>("id"),
                         M::Field<&L::InventoryId>("id_inwentaryzacja", dcuSelect | dcuInsert | dcuKey),
                         M::Field<&L::Position>("kolejnosc"),
                         M::Field<&L::ProductId>("id_towar", dcuSelect | dcuInsert),
                         M::Field<&L::Stock>("stan"),
                         M::Custom(
                             "spisano", dcuReadWrite,
                             [](L& R, const TDbQuery& Q, int N) {
                               // IsCounted is taken from NULL-ness and not from the amount, so a
                               // line counted as 0 stays distinct from an uncounted one.
                               R.IsCounted = !Q.FieldIsNull(N);
                               R.Counted = Q.FieldCurrency(N);
                             },
                             [](const L& R, TDbQuery& Q, const QString& N) {
                               // Writing mirrors reading: an uncounted line stores NULL whatever
                               // Counted holds.
                               if (R.IsCounted) Q.SetCurrencyParam(N, R.Counted);
                               else Q.SetNullParam(N);
                             }),
                         M::Field<&L::Price>("cena", dcuSelect | dcuInsert),
                         M::Computed<&L::Code>("kod", "t.kod"),
                         M::Computed<&L::Name>("nazwa", "t.nazwa"),
                         M::Computed<&L::UnitName>("jednostka", "t.jednostka"),
                         M::Computed<&L::Group>("grupa", "t.grupa"),
                     });
  return Map;
}

const QString& LinesSql() {
  // Joins the sheet header so that the same condition on alias i that selected the headers also
  // selects their lines; the inner JOIN on towar drops lines whose item row is missing.
  static const QString Sql = QStringLiteral("SELECT ") + LineMapping().SelectList(u"p") +
                             QStringLiteral(" FROM inwentaryzacja_pozycja p JOIN inwentaryzacja i ON i.id = p.id_inwentaryzacja "
                                            "JOIN towar t ON t.id = p.id_towar WHERE ");
  return Sql;
}

// The line's columns, written as a line of sheet AInventoryId.
void BindLine(TDbQuery& AQuery, int32_t AInventoryId, const TStockInventoryLine& ALine) {
  // Works on a copy, so the caller's line is left untouched, and the sheet id passed in replaces
  // whatever InventoryId the line carries, e.g. lines built before the header had an id.
  TStockInventoryLine Row = ALine;
  Row.InventoryId = AInventoryId;
  LineMapping().Bind(AQuery, Row);
}

void BindAudit(TDbQuery& AQuery, const QString& AUser, const QDateTime& AStamp) {
  // These names match the :uzytkownik and :czas placeholders of the hand-written UPDATE statements
  // below.
  AQuery.SetTextParam(QStringLiteral("uzytkownik"), AUser);
  AQuery.SetDateTimeParam(QStringLiteral("czas"), AStamp);
}

// An uncounted line of a new sheet for the item.
void AppendSheetLine(TStockInventoryLines& ALines, const TProduct& AItem, Currency AStock) {
  // The price is the item's purchase price; the position is left for RenumberStockInventoryLines.
  TStockInventoryLine Line;
  Line.ProductId = AItem.Id;
  Line.Stock = AStock;
  Line.Price = AItem.PurchasePrice;
  ALines.append(Line);
}

void RequireValid(const QString& AMessage) {
  // An empty message means the validator found nothing; any text becomes the EProductError
  // message.
  if (!AMessage.isEmpty()) throw EProductError(AMessage);
}

} // namespace

TStockInventoryRepository::TStockInventoryRepository(TProductRepository* AProducts)
    : FProducts(AProducts), FConnection(nullptr) {
  // The connection is taken from the product repository, so sheet writes and the stock bookings
  // made through FProducts inside InTransaction use the same connection.
  if (!AProducts)
    throw EArgumentNilException(Text("Repozytorium inwentaryzacji wymaga repozytorium kartoteki towarów."));
  FConnection = &AProducts->Connection();
}

// ---- Reading ----

TStockInventories TStockInventoryRepository::ReadInventories(const QString& ACondition, const char* AParam,
                                                             int32_t AValue) const {
  // The condition text is reused verbatim in both queries, so both bind the same named parameter.
  const QString Param = QString::fromLatin1(AParam);
  TStockInventories Result;
  // Maps sheet id to its index in Result, so each line finds its sheet without a search.
  QHash<int32_t, qsizetype> IndexOf;
  {
    TDbQuery Headers(*FConnection,
                     HeaderSql() + ACondition + QStringLiteral(" ORDER BY i.data DESC, i.rok DESC, i.numer_kolejny DESC"));
    Headers.SetParam(Param, AValue);
    Headers.Open();
    const TDbRowReader<TStockInventory> Reader(HeaderMapping(), Headers);
    for (; !Headers.Eof(); Headers.Next()) {
      Result.append(Reader.Read());
      IndexOf.insert(Result.back().Id, Result.size() - 1);
    }
  }
  // With no headers there are no lines to look for, so the second query is skipped.
  if (Result.isEmpty()) return Result;
  {
    TDbQuery Lines(*FConnection,
                   LinesSql() + ACondition + QStringLiteral(" ORDER BY p.id_inwentaryzacja, p.kolejnosc, p.id"));
    Lines.SetParam(Param, AValue);
    Lines.Open();
    const TDbRowReader<TStockInventoryLine> Reader(LineMapping(), Lines);
    for (; !Lines.Eof(); Lines.Next()) {
      TStockInventoryLine Line = Reader.Read();
      const auto Found = IndexOf.constFind(Line.InventoryId);
      // A line whose sheet id is not among the read headers is dropped.
      if (Found != IndexOf.cend()) Result[*Found].Lines.append(std::move(Line));
    }
  }
  // Only closed sheets are looked up for booked documents, one call per closed sheet; if a kind
  // occurs more than once, the last document of that kind gives the number.
  for (TStockInventory& I : Result) {
    if (!I.Closed) continue;
    for (const TStockDocument& D : FProducts->GetSourceDocuments(I.CompanyId, ssInventory, I.Id)) {
      if (D.Kind == sdkReceipt) I.ReceiptNumber = StockDocumentNumber(D);
      if (D.Kind == sdkIssue) I.IssueNumber = StockDocumentNumber(D);
    }
  }
  return Result;
}

TStockInventories TStockInventoryRepository::GetInventories(int32_t ACompanyId) const {
  // The parameter name must match the :id_firma placeholder in the condition.
  return ReadInventories(QStringLiteral("i.id_firma = :id_firma"), "id_firma", ACompanyId);
}

bool TStockInventoryRepository::FindInventory(int32_t AId, TStockInventory& AInventory) const {
  const TStockInventories Found = ReadInventories(QStringLiteral("i.id = :id"), "id", AId);
  // On a miss, the out-parameter is reset to a default record rather than left as the caller
  // passed it.
  AInventory = Found.isEmpty() ? TStockInventory() : Found.front();
  return !Found.isEmpty();
}

TStockInventory TStockInventoryRepository::LoadInventory(int32_t AId) const {
  TStockInventory I;
  if (!FindInventory(AId, I)) throw EProductError(NotFoundText());
  return I;
}

// ---- Checks and figures ----

void TStockInventoryRepository::RequireOpenInventory(const TStockInventory& AInventory) {
  // Save, close and delete call this with the stored sheet, not the caller's copy.
  if (AInventory.Closed)
    throw EProductError(Format(Text("Inwentaryzacja %s jest zamknięta - aby ją zmienić, otwórz ją ponownie."),
                               AInventory.Number()));
}

void TStockInventoryRepository::RequireInventoryWarehouse(const TStockInventory& AInventory) const {
  // Id 0 is the main warehouse and has no magazyn row to check; any other id must exist and belong
  // to the sheet's firm.
  if (AInventory.WarehouseId == 0) return;
  TWarehouse Warehouse;
  if (!FProducts->FindWarehouse(AInventory.WarehouseId, Warehouse) || Warehouse.CompanyId != AInventory.CompanyId)
    throw EProductError(Text("Nie znaleziono magazynu inwentaryzacji."));
}

QHash<int32_t, Currency> TStockInventoryRepository::InventoryStockMap(const TStockInventory& AInventory) const {
  QHash<int32_t, Currency> Map;
  // Items missing from the map read as zero wherever QHash::value is used on it.
  for (const TProduct& Row : FProducts->GetStockAt(AInventory.CompanyId, AInventory.Date, AInventory.WarehouseId))
    Map.insert(Row.Id, Row.Stock);
  return Map;
}

Currency TStockInventoryRepository::InventoryItemStock(const TStockInventory& AInventory,
                                                      const TProduct& AProduct) const {
  // GetStockAt lists goods only.
  if (AProduct.Kind != pkGoods || AProduct.CompanyId != AInventory.CompanyId) return Currency();
  // Sums all movements of the item up to the end of the sheet's day: d.data < day after includes
  // the whole day, so a sheet dated the last day of a month counts every document dated before the
  // first of the next. COALESCE(p.id_magazyn, 0) treats lines without a warehouse as the main one.
  TDbQuery Query(*FConnection,
                 QStringLiteral("SELECT COALESCE(SUM(p.ilosc), 0) + 0.0 FROM magazyn_pozycja p "
                                "JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument "
                                "WHERE p.id_towar = :id_towar AND d.id_firma = :id_firma AND d.data < :dzien_po") +
                     (AInventory.WarehouseId >= 0 ? QStringLiteral(" AND COALESCE(p.id_magazyn, 0) = :id_magazyn")
                                                  : QString()));
  Query.SetParam(QStringLiteral("id_towar"), AProduct.Id);
  Query.SetParam(QStringLiteral("id_firma"), AInventory.CompanyId);
  Query.SetDateParam(QStringLiteral("dzien_po"), AInventory.Date.addDays(1));
  Query.SetParam(QStringLiteral("id_magazyn"), AInventory.WarehouseId);
  Query.Open();
  // An empty result set reads as zero.
  return Query.Eof() ? Currency() : Query.FieldCurrency(0);
}

TProduct TStockInventoryRepository::RequireSheetProduct(int32_t ACompanyId, int32_t AProductId) const {
  TProduct Product;
  // Id 0, an unknown item, another firm's item and any kind other than goods all get the same
  // refusal.
  if (AProductId == 0 || !FProducts->FindProduct(AProductId, Product) || Product.CompanyId != ACompanyId ||
      Product.Kind != pkGoods)
    throw EProductError(Text("Do arkusza dopisuje się towary z kartoteki firmy."));
  return Product;
}

TStockInventoryLine TStockInventoryRepository::NewLine(const TStockInventory& AInventory,
                                                       const TProduct& AProduct) const {
  // Fills the towar-derived texts that LineMapping only reads, so the line can be shown before it
  // is saved; its Id stays default, and SaveInventory inserts it as new unless that id matches a
  // stored line.
  TStockInventoryLine Line;
  Line.InventoryId = AInventory.Id;
  Line.ProductId = AProduct.Id;
  Line.Code = AProduct.Code;
  Line.Name = AProduct.Name;
  Line.UnitName = AProduct.UnitName;
  Line.Group = AProduct.Group;
  Line.Price = AProduct.PurchasePrice;
  Line.Stock = InventoryItemStock(AInventory, AProduct);
  return Line;
}

// ---- Creating ----

TStockInventory TStockInventoryRepository::PrepareNewInventory(const TStockInventory& AInventory) const {
  // Lines are cleared before validation, so the caller's lines never reach the new sheet; the
  // create methods rebuild them.
  TStockInventory Copy = AInventory;
  Copy.Description = TrimStockInventoryText(Copy.Description);
  Copy.Lines.clear();
  RequireValid(ValidateStockInventory(Copy));
  RequireInventoryWarehouse(Copy);
  return Copy;
}

void TStockInventoryRepository::CreateInventory(TStockInventory& AInventory, bool AIncludeZero, const QString& AUser) {
  // Group is normalized here and not in PrepareNewInventory, because CreateInventoryOf clears it
  // instead.
  TStockInventory Copy = AInventory;
  Copy.Group = NormalizeSpaces(Copy.Group);
  Copy = PrepareNewInventory(Copy);
  const QHash<int32_t, Currency> Stock = InventoryStockMap(Copy);

  // Groups are compared in the user's locale, ignoring case, so e.g. a sheet group "Napoje" takes
  // items of group "napoje".
  QCollator Collator{QLocale()};
  Collator.setCaseSensitivity(Qt::CaseInsensitive);
  for (const TProduct& Item : FProducts->GetProducts(Copy.CompanyId, MakeProductFilter(TProductKinds{pkGoods}, true))) {
    if (!Copy.Group.isEmpty() && Collator.compare(TrimStockInventoryText(Item.Group), Copy.Group) != 0) continue;
    const Currency ItemStock = Stock.value(Item.Id);
    // Any item with nonzero book stock is listed, inactive ones included; zero-stock items join
    // only with AIncludeZero and only when active.
    if (!ItemStock.IsZero() || (AIncludeZero && Item.Active)) AppendSheetLine(Copy.Lines, Item, ItemStock);
  }
  // The original is passed as the out-parameter, so it is overwritten only after the insert has
  // succeeded.
  StoreNewInventory(Copy, AUser, AInventory);
}

void TStockInventoryRepository::CreateInventoryOf(TStockInventory& AInventory, const QList<int32_t>& AProductIds,
                                                  const QString& AUser) {
  TStockInventory Copy = AInventory;
  // Group is cleared because the lines come from the given ids, not from a group.
  Copy.Group.clear();
  Copy = PrepareNewInventory(Copy);
  const QHash<int32_t, Currency> Stock = InventoryStockMap(Copy);
  for (int32_t Id : AProductIds) {
    // A repeated id in AProductIds gets a single line, and its first occurrence fixes the place.
    if (IndexOfStockInventoryProduct(Copy.Lines, Id) >= 0) continue;
    // Each id must be goods of the firm; one bad id aborts before anything is written.
    AppendSheetLine(Copy.Lines, RequireSheetProduct(Copy.CompanyId, Id), Stock.value(Id));
  }
  StoreNewInventory(Copy, AUser, AInventory);
}

void TStockInventoryRepository::StoreNewInventory(TStockInventory& ANew, const QString& AUser,
                                                  TStockInventory& AInventory) {
  // Lines are renumbered before the insert, which writes their positions.
  RenumberStockInventoryLines(ANew.Lines);
  const QDateTime Now = FProducts->CurrentTime();
  // Header and lines go in one transaction, so a failure on any line also rolls back the header.
  InTransaction([&] { InsertInventory(ANew, AUser, Now); });
  // Reread after commit, so the caller gets the stored record with its item texts and audit
  // fields.
  AInventory = LoadInventory(ANew.Id);
}

void TStockInventoryRepository::InsertInventory(TStockInventory& AInventory, const QString& AUser,
                                                const QDateTime& AStamp) {
  // The year comes from the sheet date, so numbering restarts at 1 for each firm and year: with
  // numbers 1 to 7 used, MAX + 1 gives 8.
  AInventory.Year = AInventory.Date.year();
  AInventory.Sequence = static_cast<int32_t>(SqlQueryInteger(
      *FConnection,
      QStringLiteral("SELECT COALESCE(MAX(numer_kolejny), 0) + 1 FROM inwentaryzacja WHERE id_firma = :id_firma AND "
                     "rok = :rok"),
      {{"id_firma", AInventory.CompanyId}, {"rok", AInventory.Year}}));
  // zamknieta is written as the literal 0 beside the mapped columns, so a sheet inserted here
  // starts open.
  TDbQuery Insert(*FConnection,
                  HeaderMapping().InsertSql(*FConnection, QList<std::pair<QString, QString>>{{QStringLiteral("zamknieta"),
                                                                                            QStringLiteral("0")}} +
                                                               StockAuditInsertValues()));
  HeaderMapping().Bind(Insert, AInventory);
  BindAudit(Insert, AUser, AStamp);
  // Every line needs the sheet id from NewId, so lines are inserted only after the header.
  AInventory.Id = static_cast<int32_t>(Insert.NewId());
  for (const TStockInventoryLine& Line : AInventory.Lines) InsertInventoryLine(AInventory.Id, Line);
}

void TStockInventoryRepository::InsertInventoryLine(int32_t AInventoryId, const TStockInventoryLine& ALine) {
  TDbQuery Insert(*FConnection, LineMapping().InsertSql());
  BindLine(Insert, AInventoryId, ALine);
  Insert.ExecSQL();
}

// ---- Saving ----

void TStockInventoryRepository::SaveInventory(TStockInventory& AInventory, const QString& AUser) {
  // Works on a copy, so the caller's record is replaced only by the final reload.
  TStockInventory Copy = AInventory;
  Copy.Description = TrimStockInventoryText(Copy.Description);
  // The stored sheet, not the caller's, decides whether editing is allowed and which line ids
  // exist.
  const TStockInventory Stored = LoadInventory(Copy.Id);
  RequireOpenInventory(Stored);
  const QString Number = Stored.Number();
  // Compares the caller's version with the stored one before any write.
  CheckStoredVersion(srkInventory, Number, Stored.Version, Copy.Version, Stored.ModifiedBy);
  RequireValid(ValidateStockInventory(Copy));

  // A line is stored when its id is one of the stored sheet's; any other line is inserted as new.
  QSet<int32_t> StoredIds;
  for (const TStockInventoryLine& Line : Stored.Lines) StoredIds.insert(Line.Id);
  QSet<int32_t> KeptIds;
  bool HasNewLines = false;
  for (qsizetype i = 0; i < Copy.Lines.size(); ++i) {
    const TStockInventoryLine& Line = Copy.Lines[i];
    // A product is a duplicate when its first index differs from the current one, e.g. the same
    // item at places 2 and 5 is refused at 5.
    if (IndexOfStockInventoryProduct(Copy.Lines, Line.ProductId) != i)
      throw EProductError(Format(Text("Towar %s jest w arkuszu dwa razy."), Line.ProductText()));
    if (StoredIds.contains(Line.Id)) {
      KeptIds.insert(Line.Id);
    } else {
      // Kept lines are not checked against the catalogue again; only lines being added must be
      // goods of the firm.
      RequireSheetProduct(Stored.CompanyId, Line.ProductId);
      HasNewLines = true;
    }
  }
  TStockInventoryLines Removed;
  for (const TStockInventoryLine& Line : Stored.Lines) {
    if (KeptIds.contains(Line.Id)) continue;
    // A stored line missing from the copy is deleted unless it is counted, in which case its count
    // must be cleared first.
    if (Line.IsCounted)
      throw EProductError(
          Format(Text("Pozycja %s jest spisana - nie można jej usunąć z arkusza (wyczyść spis)."), Line.ProductText()));
    Removed.append(Line);
  }
  RenumberStockInventoryLines(Copy.Lines);

  // Book stock of the new lines, and of every line when the day moved.
  const bool DayMoved = Copy.Date != Stored.Date;
  if (HasNewLines || DayMoved) {
    TStockInventory Sheet = Stored;
    Sheet.Date = Copy.Date;
    const QHash<int32_t, Currency> Stock = InventoryStockMap(Sheet);
    for (TStockInventoryLine& Line : Copy.Lines)
      if (DayMoved || !KeptIds.contains(Line.Id)) Line.Stock = Stock.value(Line.ProductId);
  }

  const QDateTime Now = FProducts->CurrentTime();
  // All checks are done; from here every write runs in one transaction.
  InTransaction([&] {
    TDbQuery Update(*FConnection, HeaderMapping().UpdateSql(StockAuditUpdateAssignments()));
    HeaderMapping().Bind(Update, Copy);
    BindAudit(Update, AUser, Now);
    // RequireRowUpdated turns zero affected rows into a refusal, which aborts the transaction
    // before any line changes.
    RequireRowUpdated(srkInventory, Number, Update.ExecSQL());

    // Removed lines are deleted before lines are inserted or updated.
    for (const TStockInventoryLine& Line : Removed)
      SqlExecute(*FConnection, QStringLiteral("DELETE FROM inwentaryzacja_pozycja WHERE id = :id"), {{"id", Line.Id}});
    // One statement is reused for every kept line.
    TDbQuery Change(*FConnection, LineMapping().UpdateSql());
    for (const TStockInventoryLine& Line : Copy.Lines) {
      if (!KeptIds.contains(Line.Id)) {
        InsertInventoryLine(Copy.Id, Line);
        continue;
      }
      // BindLine sets the sheet id, which the generated UPDATE also matches on.
      BindLine(Change, Copy.Id, Line);
      Change.ExecSQL();
    }
  });
  AInventory = LoadInventory(Copy.Id);
}

void TStockInventoryRepository::SaveCountTimes(TStockInventory& AInventory, const QString& AUser) {
  const TStockInventory Stored = LoadInventory(AInventory.Id);
  const QString Number = Stored.Number();
  CheckStoredVersion(srkInventory, Number, Stored.Version, AInventory.Version, Stored.ModifiedBy);
  RequireValid(ValidateStockInventoryCountTimes(AInventory));
  // One statement, outside the transaction routine.
  TDbQuery Update(*FConnection,
                  QStringLiteral("UPDATE inwentaryzacja SET spis_od = :spis_od, spis_do = :spis_do, zmienil = :uzytkownik, "
                                 "data_modyfikacji = :czas, wersja = wersja + 1 WHERE id = :id AND wersja = :wersja"));
  // If wersja changed after the check above, the WHERE matches no row and RequireRowUpdated
  // refuses.
  HeaderMapping().Bind(Update, AInventory);
  BindAudit(Update, AUser, FProducts->CurrentTime());
  RequireRowUpdated(srkInventory, Number, Update.ExecSQL());
  AInventory = LoadInventory(AInventory.Id);
}

// ---- Closing, reopening, deleting ----

TStockCountResult TStockInventoryRepository::CloseInventory(int32_t AId, const QString& AUser) {
  const TStockInventory Sheet = LoadInventory(AId);
  RequireOpenInventory(Sheet);
  // An empty sheet is refused before the count check, since with no lines nothing would be
  // uncounted.
  if (Sheet.Lines.isEmpty())
    throw EProductError(Format(Text("Arkusz inwentaryzacji %s jest pusty - dopisz towary."), Sheet.Number()));
  // Counted again from the stored sheet: e.g. 10 lines with 7 counted give 3 and refuse.
  if (const int Uncounted = CountStockInventoryLines(Sheet.Lines) - CountCountedStockInventoryLines(Sheet.Lines);
      Uncounted > 0)
    throw EProductError(Format(
        Text("Niespisane pozycje: %d - wpisz ilości (towar nieznaleziony - 0) i zamknij inwentaryzację ponownie."),
        Uncounted));

  TStockCountItems Items;
  for (const TStockInventoryLine& Line : Sheet.Lines)
    Items.append(MakeStockCountItem(Line.ProductId, Line.Counted, Currency(), Sheet.WarehouseId));

  TStockCountResult Result;
  const QDateTime Now = FProducts->CurrentTime();
  InTransaction([&] {
    // The booking and the sheet updates share one transaction, so a failed booking leaves the
    // sheet open and its lines unchanged.
    Result = FProducts->SyncStockCount(Sheet.CompanyId, Sheet.Id, Sheet.Number(), Sheet.Date, Items, AUser, ssInventory,
                                       true);
    // Each line keeps the book stock the booking was made against.
    QHash<int32_t, Currency> BookStock;
    // When a product has several differences, the first one's stock is kept.
    for (const TStockCountDifference& Difference : Result.Plan.Differences)
      if (!BookStock.contains(Difference.ProductId)) BookStock.insert(Difference.ProductId, Difference.Stock);
    TDbQuery Change(*FConnection, QStringLiteral("UPDATE inwentaryzacja_pozycja SET stan = :stan WHERE id = :id"));
    for (const TStockInventoryLine& Line : Sheet.Lines) {
      // A line whose product has no difference entry stores its counted quantity as its book
      // stock.
      Change.SetCurrencyParam(QStringLiteral("stan"), BookStock.value(Line.ProductId, Line.Counted));
      Change.SetParam(QStringLiteral("id"), Line.Id);
      Change.ExecSQL();
    }
    // Raises wersja, so a later save with the version read before closing is refused.
    TDbQuery Close(*FConnection, QStringLiteral("UPDATE inwentaryzacja SET zamknieta = 1, zmienil = :uzytkownik, "
                                                "data_modyfikacji = :czas, wersja = wersja + 1 WHERE id = :id"));
    BindAudit(Close, AUser, Now);
    Close.SetParam(QStringLiteral("id"), Sheet.Id);
    Close.ExecSQL();
  });
  return Result;
}

void TStockInventoryRepository::ReopenInventory(int32_t AId, const QString& AUser) {
  const TStockInventory Sheet = LoadInventory(AId);
  // Reopening an open sheet does nothing and raises no error.
  if (!Sheet.Closed) return;
  // Only receipts are checked, since they are the documents that added the surplus.
  for (const TStockDocument& D : FProducts->GetSourceDocuments(Sheet.CompanyId, ssInventory, AId)) {
    if (D.Kind != sdkReceipt) continue;
    for (const TStockLine& Line : D.Lines)
      if (FProducts->StockOf(Line.ProductId, D.Id, Line.WarehouseId).Sign() < 0)
        throw EProductError(Format(Text("Nie można otworzyć inwentaryzacji %s: towar %s z nadwyżki (%s) został już "
                                        "wydany - stan spadłby poniżej zera."),
                                   Sheet.Number(), TrimStockInventoryText(Line.Code + u' ' + Line.Name),
                                   StockDocumentNumber(D)));
  }
  const QDateTime Now = FProducts->CurrentTime();
  InTransaction([&] {
    // The removal of the booked documents and the clearing of zamknieta commit together.
    FProducts->RemoveStockCount(Sheet.CompanyId, AId, ssInventory);
    TDbQuery Open(*FConnection, QStringLiteral("UPDATE inwentaryzacja SET zamknieta = 0, zmienil = :uzytkownik, "
                                               "data_modyfikacji = :czas, wersja = wersja + 1 WHERE id = :id"));
    BindAudit(Open, AUser, Now);
    Open.SetParam(QStringLiteral("id"), AId);
    Open.ExecSQL();
  });
}

void TStockInventoryRepository::DeleteInventory(int32_t AId) {
  // Only an open sheet can be deleted, so a closed one has to be reopened first, which removes its
  // documents.
  const TStockInventory Sheet = LoadInventory(AId);
  RequireOpenInventory(Sheet);
  InTransaction([&] {
    // The lines are deleted before their header row.
    SqlExecute(*FConnection, QStringLiteral("DELETE FROM inwentaryzacja_pozycja WHERE id_inwentaryzacja = :id"),
               {{"id", AId}});
    SqlExecute(*FConnection, QStringLiteral("DELETE FROM inwentaryzacja WHERE id = :id"), {{"id", AId}});
  });
}

void TStockInventoryRepository::InTransaction(const std::function<void()>& AProc) const {
  // Every multi-statement write of this class goes through here.
  DbInTransaction(*FConnection, AProc);
}
