// Document store of TProductRepository: the list, reading, numbering, saving and deleting of warehouse
// documents, and the write routines the other document operations share.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "db/uDbRowMapping.h"
#include "platform/uDbConnection.h"
#include "stock/uProductAmounts.h"
#include "stock/uStockGeneratedLines.h"
#include "stock/uStockQueries.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// Builds a QString from a UTF-8 literal. The messages with Polish letters below pass through it.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

using THeaderMapping = TDbRowMapping<TStockDocument>;

// The header row with its warehouses' names; firm, kind, number, source and order are set once, by the
// INSERT; the invoices are joined by their own routines.
const THeaderMapping& HeaderMapping() {
  using M = THeaderMapping;
  using D = TStockDocument;
  // Built once, on the first call, and shared by HeaderSql, BindDocument and every reader of this
  // file. The custom columns read fields mapped earlier in the list, so moving a column can change
  // what they see.
  static const M Map(
      QStringLiteral("magazyn_dokument"),
      QList<M::TDbColumn>{
          M::Key<&D::Id>("id"),
          M::Field<&D::CompanyId>("id_firma", dcuSelect | dcuInsert),
          M::Enum<&StockDocumentKindOf, &StockDocumentKindValue, &D::Kind>("rodzaj", dcuSelect | dcuInsert),
          M::Field<&D::Year>("rok", dcuSelect | dcuInsert),
          M::Field<&D::Sequence>("numer_kolejny", dcuSelect | dcuInsert),
          M::Field<&D::Date>("data"),
          M::Field<&D::Description>("opis"),
          M::Enum<&StockSourceOf, &StockSourceValue, &D::Source>("zrodlo", dcuSelect | dcuInsert),
          M::Id<&D::SourceId>("id_zrodlo", dcuSelect | dcuInsert),
          M::Field<&D::SourceNumber>("numer_zrodla"),
          M::Id<&D::WarehouseId>("id_magazyn"),
          M::Id<&D::TargetWarehouseId>("id_magazyn_docelowy"),
      } + StockPartyColumns<D>() +
          QList<M::TDbColumn>{
              M::Id<&D::InvoiceId>("id_faktura_wz", dcuSelect),
              M::Field<&D::InvoiceNumber>("numer_faktury_wz", dcuSelect),
              M::Id<&D::OrderId>("id_zamowienie", dcuSelect | dcuInsert),
              M::Id<&D::PurchaseInvoiceId>("id_faktura_zakupu", dcuSelect),
              M::Field<&D::PurchaseInvoiceNumber>("numer_faktury_zakupu", dcuSelect),
              M::Custom(
                  "magazyn_nazwa", dcuSelect,
                  [](D& R, const TDbQuery& Q, int I) {
                    // An id of 0 takes MainWarehouseName instead of the joined name. This reads
                    // R.WarehouseId, so it relies on id_magazyn being read before this column.
                    R.WarehouseName = R.WarehouseId == 0 ? MainWarehouseName : Q.FieldText(I);
                  },
                  nullptr, "m.nazwa"),
              M::Custom(
                  "magazyn_docelowy_nazwa", dcuSelect,
                  [](D& R, const TDbQuery& Q, int I) {
                    // With a target id the joined name is used. Without one, only a transfer gets
                    // MainWarehouseName as its target, and every other kind keeps the name empty.
                    // It relies on Kind and TargetWarehouseId having been read first.
                    if (R.TargetWarehouseId != 0) R.TargetWarehouseName = Q.FieldText(I);
                    else if (R.Kind == sdkTransfer) R.TargetWarehouseName = MainWarehouseName;
                  },
                  nullptr, "md.nazwa"),
          } +
          StockAuditColumns<D>());
  return Map;
}

const QString& HeaderSql() {
  // The three LEFT JOINs keep documents that have no warehouse, target or order row. Callers
  // append their own WHERE and ORDER BY, and the two order columns come after the mapped list,
  // where THeaderReader finds them by name.
  static const QString Sql = QStringLiteral("SELECT ") + HeaderMapping().SelectList(u"d") + QStringLiteral(
      ", z.rok AS zamowienie_rok, z.numer_kolejny AS zamowienie_numer "
      "FROM magazyn_dokument d LEFT JOIN magazyn m ON m.id = d.id_magazyn "
      "LEFT JOIN magazyn md ON md.id = d.id_magazyn_docelowy LEFT JOIN zamowienie z ON z.id = d.id_zamowienie");
  return Sql;
}

// Reads the header rows of HeaderSql: the mapped columns, then the order's number of its two joined ones.
class THeaderReader {
public:
  // The query must already be open with the HeaderSql columns, since the two order columns are
  // looked up by name here, once per reader.
  explicit THeaderReader(const TDbQuery& AQuery)
      : FQuery(AQuery), FRows(HeaderMapping(), AQuery), FOrderYear(AQuery.FieldIndex(QStringLiteral("zamowienie_rok"))),
        FOrderNumber(AQuery.FieldIndex(QStringLiteral("zamowienie_numer"))) {}

  TStockDocument Read() const {
    TStockDocument D = FRows.Read();
    // The order number comes only with a linked order, number before year: sequence 12 of year Y
    // reads "ZK 12/Y".
    if (D.OrderId != 0)
      D.OrderNumber = Format(QStringLiteral("ZK %d/%d"), static_cast<int32_t>(FQuery.FieldInteger(FOrderNumber)),
                             static_cast<int32_t>(FQuery.FieldInteger(FOrderYear)));
    return D;
  }

private:
  // Held by reference, so a reader must not be used after its query is destroyed.
  const TDbQuery& FQuery;
  TDbRowReader<TStockDocument> FRows;
  int FOrderYear;
  int FOrderNumber;
};

// The inner join to towar returns only lines whose product row exists. The line's unit is aliased
// so it does not clash with the product's own unit, and id breaks ties between equal positions.
const QString LinesSql = QStringLiteral(
    "SELECT p.id, p.id_magazyn_dokument, p.kolejnosc, p.id_towar, p.ilosc, p.cena, p.rola, p.id_towar_zestaw, "
    "p.id_magazyn, p.jednostka AS jednostka_pozycji, p.przelicznik, p.partia, p.data_waznosci, p.id_partia, t.kod, "
    "t.nazwa, t.jednostka, s.nazwa AS zestaw_nazwa, m.nazwa AS magazyn_nazwa "
    "FROM magazyn_pozycja p JOIN towar t ON t.id = p.id_towar LEFT JOIN towar s ON s.id = p.id_towar_zestaw "
    "LEFT JOIN magazyn m ON m.id = p.id_magazyn WHERE p.id_magazyn_dokument = :id ORDER BY p.kolejnosc, p.id");

// Keeps the order of first appearance. The contains check is linear, so the cost grows with the
// square of the distinct count.
QList<int32_t> DistinctProductIds(const TStockLines& ALines) {
  QList<int32_t> Ids;
  for (const TStockLine& Line : ALines)
    if (!Ids.contains(Line.ProductId)) Ids.append(Line.ProductId);
  return Ids;
}

// The header's parameters of an INSERT or an UPDATE (each statement takes the names it has).
void BindDocument(TDbQuery& AQuery, const TStockDocument& D, const QString& AUser, const QDateTime& AStamp) {
  HeaderMapping().Bind(AQuery, D);
  // The audit parameters are bound by name, and TouchDocument uses the same names.
  AQuery.SetTextParam(QStringLiteral("uzytkownik"), AUser);
  AQuery.SetDateTimeParam(QStringLiteral("czas"), AStamp);
}

// Newest first: date, then id, both descending. The documents are moved once each, along the cycles of
// the order; a list read already in that order is left alone.
void SortDocumentsNewestFirst(TStockDocuments& ADocuments) {
  // Small keys are sorted instead of the documents; Place is a document's index before sorting.
  struct TKey {
    int64_t Day;
    int32_t Id;
    int32_t Place;
  };
  std::vector<TKey> Keys;
  Keys.reserve(static_cast<size_t>(ADocuments.size()));
  for (qsizetype i = 0; i < ADocuments.size(); ++i)
    Keys.push_back({ADocuments[i].Date.toJulianDay(), ADocuments[i].Id, static_cast<int32_t>(i)});
  // Ids are unique, so the date then id comparison gives every document its own place.
  const auto Newer = [](const TKey& A, const TKey& B) { return A.Day != B.Day ? A.Day > B.Day : A.Id > B.Id; };
  // A list already newest first returns without moving anything.
  if (std::is_sorted(Keys.begin(), Keys.end(), Newer)) return;
  std::sort(Keys.begin(), Keys.end(), Newer);
  // Place i takes the document now at Keys[i].Place.
  std::vector<bool> Done(Keys.size(), false);
  // Each cycle is walked once. With sorted Places [2,0,1], document 0 is held, slot 0 takes
  // document 2 and slot 2 takes document 1. Since Places[1] is 0, the cycle closes and slot 1
  // takes the held document 0.
  for (size_t i = 0; i < Keys.size(); ++i) {
    // Slots already filled by an earlier cycle, and documents already in place, are skipped.
    if (Done[i] || static_cast<size_t>(Keys[i].Place) == i) continue;
    TStockDocument Held = std::move(ADocuments[static_cast<qsizetype>(i)]);
    size_t To = i;
    for (;;) {
      Done[To] = true;
      const size_t From = static_cast<size_t>(Keys[To].Place);
      // Returning to i closes the cycle: the slot emptied last takes the held document.
      if (From == i) break;
      ADocuments[static_cast<qsizetype>(To)] = std::move(ADocuments[static_cast<qsizetype>(From)]);
      To = From;
    }
    ADocuments[static_cast<qsizetype>(To)] = std::move(Held);
  }
}

// Where each document of a list stands, by id: a table over the ids' range when they lie close
// together (as one year's do), else a hash.
class TDocumentPlaces {
public:
  // Needs a non-empty list, since first() is read; GetDocuments builds it only after its isEmpty
  // check.
  explicit TDocumentPlaces(const TStockDocuments& ADocuments) {
    int64_t Low = ADocuments.first().Id;
    int64_t High = Low;
    for (const TStockDocument& D : ADocuments) {
      Low = std::min<int64_t>(Low, D.Id);
      High = std::max<int64_t>(High, D.Id);
    }
    FLow = Low;
    // A close range gets a table. For 1000 documents with ids 5000 to 8000, the span of 3000 is
    // below 4·1000+1024 = 5024, so a 3001-entry table is used.
    if (High - Low < 4 * static_cast<int64_t>(ADocuments.size()) + 1024) {
      // -1 marks ids inside the range that have no document.
      FTable.assign(static_cast<size_t>(High - Low + 1), -1);
      for (qsizetype i = 0; i < ADocuments.size(); ++i) FTable[static_cast<size_t>(ADocuments[i].Id - Low)] = i;
    } else {
      FHash.reserve(ADocuments.size());
      for (qsizetype i = 0; i < ADocuments.size(); ++i) FHash.insert(ADocuments[i].Id, i);
    }
  }

  // An id outside the table's range, or absent from the hash, gives -1.
  qsizetype Of(int64_t AId) const {
    if (!FTable.empty()) {
      const int64_t Offset = AId - FLow;
      return Offset < 0 || Offset >= static_cast<int64_t>(FTable.size()) ? -1 : FTable[static_cast<size_t>(Offset)];
    }
    return FHash.value(AId, -1);
  }

private:
  int64_t FLow = 0;
  std::vector<qsizetype> FTable;
  QHash<int64_t, qsizetype> FHash;
};

} // namespace

// A single row; a list reads through one THeaderReader, which finds the columns once.
TStockDocument TProductRepository::ReadDocumentRow(const TDbQuery& AQuery) { return THeaderReader(AQuery).Read(); }

// ---- Reading ----

TStockDocuments TProductRepository::GetDocuments(int32_t ACompanyId, int32_t AYear, TStockDocumentKinds AKinds) const {
  // A year of 0 reads every year: the year condition is left out of all three queries.
  const QString YearCondition = AYear != 0 ? QStringLiteral(" AND d.rok = :rok") : QString();
  // Sized once: a year's list is tens of megabytes, which growing step by step would copy.
  const int64_t Rows =
      QueryInteger(QStringLiteral("SELECT COUNT(*) FROM magazyn_dokument d WHERE d.id_firma = :id_firma") + YearCondition,
                   {{"id_firma", ACompanyId}, {"rok", AYear}});
  TStockDocuments Result;
  // With no documents at all, neither the header query nor the lines query is run.
  if (Rows == 0) return Result;
  // Rows counts every kind, so the reservation can exceed what the kind filter keeps.
  Result.reserve(static_cast<qsizetype>(Rows));
  // Read in the table's order (a year's through its index, newest entered first) and put in date order
  // here: walking the date index would visit the table's pages at random.
  auto Headers = NewQuery(HeaderSql() + QStringLiteral(" WHERE d.id_firma = :id_firma") + YearCondition +
                          (AYear != 0 ? QStringLiteral(" ORDER BY d.id DESC") : QString()));
  Headers->SetParam(QStringLiteral("id_firma"), ACompanyId);
  Headers->SetParam(QStringLiteral("rok"), AYear);
  Headers->Open();
  const THeaderReader Reader(*Headers);
  for (; !Headers->Eof(); Headers->Next()) {
    TStockDocument D = Reader.Read();
    // An empty kind set keeps every kind.
    if (!AKinds.IsEmpty() && !AKinds.Contains(D.Kind)) continue;
    Result.append(std::move(D));
  }
  // Frees the header query before the lines query runs. Reader still refers to it and must not be
  // read from after this.
  Headers.reset();
  if (Result.isEmpty()) return Result;
  // Sorting must come before Places, which records final indexes that the pointers below depend
  // on.
  SortDocumentsNewestFirst(Result);

  const TDocumentPlaces Places(Result);
  // When the list holds most of the table's documents, reading every line in the table's order is
  // cheaper than looking up the lines of each document; lines of other documents are skipped below.
  const int64_t LastId = QueryInteger(QStringLiteral("SELECT MAX(id) FROM magazyn_dokument"), {});
  // Rows counts before the kind filter. For example, 600 documents against a highest id of 1000
  // gives 1200 ≥ 1000, so every line of the table is read.
  const bool WholeTable = Rows * 2 >= LastId;
  const QString LineColumns = QStringLiteral("SELECT p.id_magazyn_dokument, p.ilosc, p.cena, p.rola ");
  // The whole-table statement has no parameters, yet the company and year are bound to it all the
  // same.
  auto Lines = NewQuery(WholeTable ? LineColumns + QStringLiteral("FROM magazyn_pozycja p")
                                   : LineColumns + QStringLiteral("FROM magazyn_pozycja p "
                                                                  "JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument "
                                                                  "WHERE d.id_firma = :id_firma") +
                                         YearCondition);
  Lines->SetParam(QStringLiteral("id_firma"), ACompanyId);
  Lines->SetParam(QStringLiteral("rok"), AYear);
  // The lines of a document mostly come together: its place is looked up once per run of them.
  TStockLine Line;
  TDbCurrencyCache Decimals;
  QSet<int32_t> Beyond; // documents with a quantity beyond the bound
  int64_t RunId = -1;
  TStockDocument* RunDocument = nullptr;
  for (Lines->Open(); !Lines->Eof(); Lines->Next()) {
    const int64_t Id = Lines->FieldInteger(0);
    // The lookup happens only when the document id changes. Lines of documents 7, 7, 7, 9 cost two
    // lookups.
    if (Id != RunId) {
      RunId = Id;
      const qsizetype Place = Places.Of(Id);
      // Lines of other companies, other years or filtered-out kinds find no place, and are
      // skipped.
      RunDocument = Place < 0 ? nullptr : &Result[Place];
    }
    if (!RunDocument) continue;
    TStockDocument& D = *RunDocument;
    // Line is reused for every row, and only its quantity and price are filled before
    // StockLineValue.
    Line.Quantity = Lines->FieldCurrency(1, Decimals);
    Line.Price = Lines->FieldCurrency(2, Decimals);
    // Transfer-out lines are left out of the count, as FindDocument also counts them.
    if (StockLineRoleOf(static_cast<int>(Lines->FieldInteger(3))) != slrTransferOut) ++D.LineCount;
    const Currency Value = StockLineValue(Line);
    // Only a positive quantity adds to the income value; a zero or negative one goes through
    // StoredSubtract into the outcome value.
    if (Line.Quantity.Sign() > 0)
      D.IncomeValue = StoredAdd(D.IncomeValue, Value);
    else
      D.OutcomeValue = StoredSubtract(D.OutcomeValue, Value);
    // A value beyond the bound makes its total so; a quantity may not.
    if (!IsProductAmount(Line.Quantity)) Beyond.insert(D.Id);
  }
  // Runs after all lines, so each document is reported at most once, however many of its figures
  // are beyond the bound.
  for (const TStockDocument& D : Result)
    if (Beyond.contains(D.Id) || !IsProductAmount(D.IncomeValue) || !IsProductAmount(D.OutcomeValue))
      ReportDocumentFigure(D.Id, StockDocumentNumber(D));
  return Result;
}

// Each year appears once, newest first.
QList<int32_t> TProductRepository::GetDocumentYears(int32_t ACompanyId) const {
  auto Query = NewQuery(
      QStringLiteral("SELECT DISTINCT rok FROM magazyn_dokument WHERE id_firma = :id_firma ORDER BY rok DESC"));
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  QList<int32_t> Years;
  for (Query->Open(); !Query->Eof(); Query->Next()) Years.append(static_cast<int32_t>(Query->FieldInteger(0)));
  return Years;
}

bool TProductRepository::FindDocument(int32_t AId, TStockDocument& ADocument) const {
  // The output is emptied first, so a miss leaves an empty document.
  ADocument = TStockDocument();
  auto Header = NewQuery(HeaderSql() + QStringLiteral(" WHERE d.id = :id"));
  Header->SetParam(QStringLiteral("id"), AId);
  Header->Open();
  if (Header->Eof()) return false;
  TStockDocument D = ReadDocumentRow(*Header);
  // The header query is freed before the lines query opens.
  Header.reset();

  auto Lines = NewQuery(LinesSql);
  Lines->SetParam(QStringLiteral("id"), AId);
  for (Lines->Open(); !Lines->Eof(); Lines->Next()) D.Lines.append(ReadLineRow(*Lines));
  // The count and both values come from the loaded lines here, while GetDocuments sums them from
  // the lines query.
  D.LineCount = CountStockLines(LinesWithoutTransferOut(D.Lines));
  D.IncomeValue = StockDocumentIncomeValue(D.Lines);
  D.OutcomeValue = StockDocumentOutcomeValue(D.Lines);
  CheckDocumentFigures(D);
  ADocument = D;
  return true;
}

bool TProductRepository::FindSourceDocument(int32_t ACompanyId, TStockSource ASource, int32_t ASourceId,
                                            TStockDocument& ADocument) const {
  ADocument = TStockDocument();
  // An id of 0 counts as no source document, and FindDocument is then not called.
  const int64_t Id = QueryInteger(
      QStringLiteral("SELECT id FROM magazyn_dokument WHERE id_firma = :id_firma AND zrodlo = :zrodlo AND "
                     "id_zrodlo = :id_zrodlo"),
      {{"id_firma", ACompanyId}, {"zrodlo", StockSourceValue(ASource)}, {"id_zrodlo", ASourceId}});
  return Id != 0 && FindDocument(static_cast<int32_t>(Id), ADocument);
}

TStockDocument TProductRepository::LoadDocument(int32_t AId) const {
  TStockDocument D;
  // Unlike FindDocument, a missing document throws.
  if (!FindDocument(AId, D))
    throw EProductError(Format(Text("Nie znaleziono dokumentu magazynowego (id %d) - mógł zostać usunięty."), AId));
  return D;
}

// ---- Saving ----

void TProductRepository::SaveDocument(TStockDocument& ADocument, const QString& AUser) {
  // Works on a normalized copy. The caller's document is replaced only at the end, by the reloaded
  // one.
  TStockDocument D = NormalizeStockDocument(ADocument);
  if (const TStockValidationResult Check = ValidateStockDocument(D); !IsValidStockResult(Check))
    throw EProductError(Check.Message);
  // The new values are checked for a source lock here; the stored ones are checked again on
  // update.
  if (IsLockedBySource(D)) throw EProductError(SourceLockText(D));

  if (D.Id != 0) {
    const TStockDocument Stored = LoadDocument(D.Id);
    const QString Number = StockDocumentNumber(Stored);
    if (IsLockedBySource(Stored)) throw EProductError(SourceLockText(Stored));
    if (IsInvoicedIssue(Stored)) throw EProductError(InvoicedIssueLockText(Stored));
    // Kind and source are never changed after the first save, matching their insert-only columns
    // in the mapping.
    if (Stored.Kind != D.Kind || Stored.Source != D.Source)
      throw EProductError(Format(Text("Rodzaju dokumentu %s nie zmienia się po zapisaniu."), Number));
    if (IsPurchaseInvoiceReceipt(Stored) && (D.Date != Stored.Date || D.SourceNumber != Stored.SourceNumber))
      throw EProductError(PurchaseReceiptLockText(Stored));
    CheckStoredVersion(srkDocument, Number, Stored.Version, D.Version, Stored.ModifiedBy);
    // A warehouse may change only while the stored document has no lines, and then both warehouses
    // are checked again.
    if (D.WarehouseId != Stored.WarehouseId || D.TargetWarehouseId != Stored.TargetWarehouseId) {
      if (!Stored.Lines.isEmpty())
        throw EProductError(
            Format(Text("Dokument %s ma pozycje - aby zmienić magazyn, usuń pozycje albo wystaw nowy dokument."), Number));
      RequireWarehouseUsable(D.CompanyId, D.WarehouseId, true);
      RequireWarehouseUsable(D.CompanyId, D.TargetWarehouseId, true);
    }

    const QDateTime Now = CurrentTime();
    // The header update, the purchase prices and the FIFO rebuild commit together. The items come
    // from the stored lines, which this update leaves untouched.
    InTransaction([&] {
      auto Update = NewQuery(HeaderMapping().UpdateSql(StockAuditUpdateAssignments()));
      BindDocument(*Update, D, AUser, Now);
      RequireRowUpdated(srkDocument, Number, Update->ExecSQL());
      const QList<int32_t> Items = DistinctProductIds(Stored.Lines);
      // Only receipts, purchases and assemblies refresh the purchase prices of their items.
      if (Stored.Kind == sdkReceipt || Stored.Kind == sdkPurchase || Stored.Kind == sdkAssembly)
        for (int32_t Item : Items) UpdatePurchasePrice(Item);
      // Only a changed date moves the lines in FIFO order, so only then are the items rebuilt.
      if (D.Date != Stored.Date) RebuildFifo(Items);
    });
  } else {
    // A new document is accepted only for kinds whose lines are entered by hand.
    if (!IsManualLinesKind(D.Kind))
      throw EProductError(
          Format(Text("Dokument „%s” tworzy się z receptury towaru (kompletacja)."), StockDocumentKindText(D.Kind)));
    if (IsReceiptSaleIssue(D)) {
      if (D.SourceId == 0)
        throw EProductError(Text("Wydanie do sprzedaży detalicznej wymaga zapisanego paragonu albo raportu dobowego."));
      TStockDocument Existing;
      // A source gets only one retail-sale issue; a second one is refused with the number of the
      // existing issue.
      if (FindSourceDocument(D.CompanyId, D.Source, D.SourceId, Existing))
        throw EProductError(Format(Text("Do dokumentu %s jest już wydanie %s - otwórz je i popraw pozycje."),
                                   D.SourceNumber, StockDocumentNumber(Existing)));
    }
    RequireWarehouseUsable(D.CompanyId, D.WarehouseId, true);
    RequireWarehouseUsable(D.CompanyId, D.TargetWarehouseId, true);
    if (IsDeliveryReceipt(D)) {
      const TDeliveryReceiptCheck Check = DeliveryCheck();
      // An unset check refuses the receipt, just as a failing one does.
      if (!Check || !Check(Connection(), D.CompanyId, D.WarehouseId))
        throw EProductError(Text("Przyjęcie z dostawy bez faktury (PZ z dostawy) jest tylko w magazynie z włączonym "
                                 "WMS - poza WMS towar bez faktury przyjmuje się przyjęciem wewnętrznym (PW)."));
    }
    // A new document is stored as a header only; its lines are added by other operations.
    D.Lines.clear();
    InTransaction([&] { InsertDocument(D, AUser); });
  }
  // InsertDocument has set D.Id. The reload returns the stored number, version and names to the
  // caller.
  ADocument = LoadDocument(D.Id);
}

// ---- Deleting ----

void TProductRepository::DeleteDocument(int32_t AId) {
  const TStockDocument D = LoadDocument(AId);
  // Stock-count and inventory sources give the general lock text; any other locking source names
  // its invoice.
  if (IsLockedBySource(D)) {
    if (D.Source == ssStockCount || D.Source == ssInventory) throw EProductError(SourceLockText(D));
    throw EProductError(
        Format(Text("Dokument %s powstał z faktury %s - usuwa się go razem z fakturą (albo jej pozycjami z kartoteki)."),
               StockDocumentNumber(D), D.SourceNumber));
  }
  if (IsInvoicedIssue(D)) throw EProductError(InvoicedIssueLockText(D));

  // Deleting undoes the lines, so each quantity is negated. Deleting a receipt of +5 is checked as
  // an issue of 5 against current stock.
  TStockLines Removal = D.Lines;
  for (TStockLine& Line : Removal) Line.Quantity = -Line.Quantity;
  RequireNoShortages(Shortages(Removal, 0));

  const QList<int32_t> Items = DistinctProductIds(D.Lines);
  InStockWriteTransaction(D.CompanyId, [&] {
    // Another workstation may have issued the goods since the check above.
    RequireNoShortages(Shortages(Removal, 0));
    // Rows that point at the document are deleted before its lines, and the lines before the
    // header.
    ExecSql(QStringLiteral("DELETE FROM zamowienie_realizacja WHERE id_dokument = :id AND zrodlo IN (1, 3)"),
            {{"id", AId}});
    ExecSql(QStringLiteral("DELETE FROM magazyn_pozycja WHERE id_magazyn_dokument = :id"), {{"id", AId}});
    ExecSql(QStringLiteral("DELETE FROM magazyn_dokument WHERE id = :id"), {{"id", AId}});
    // Prices and FIFO are recomputed only after the lines are gone, so the deleted lines no longer
    // count.
    for (int32_t Item : Items) UpdatePurchasePrice(Item);
    RebuildFifo(Items);
  });
}

// ---- Write routines ----

int32_t TProductRepository::NextDocumentNumber(int32_t ACompanyId, TStockDocumentKind AKind, int32_t AYear) const {
  // Numbers run per company, kind and year. The first document of a year gets 1, because MAX over
  // no rows is NULL and becomes 0 + 1.
  return static_cast<int32_t>(QueryInteger(QStringLiteral("SELECT COALESCE(MAX(numer_kolejny), 0) + 1 FROM magazyn_dokument "
                                                          "WHERE id_firma = :id_firma AND rodzaj = :rodzaj AND rok = :rok"),
                                           {{"id_firma", ACompanyId}, {"rodzaj", StockDocumentKindValue(AKind)}, {"rok", AYear}}));
}

void TProductRepository::InsertDocument(TStockDocument& ADocument, const QString& AUser) {
  const QDateTime Now = CurrentTime();
  // The caller provides the transaction. The year and sequence follow the date, so they are set
  // before binding.
  ADocument.Year = ADocument.Date.year();
  ADocument.Sequence = NextDocumentNumber(ADocument.CompanyId, ADocument.Kind, ADocument.Year);
  auto Insert = NewQuery(HeaderMapping().InsertSql(Connection(), StockAuditInsertValues()));
  BindDocument(*Insert, ADocument, AUser, Now);
  // The new id is written back into the caller's document.
  ADocument.Id = NewId(*Insert);
}

void TProductRepository::InsertLines(int32_t ADocumentId, const TStockLines& ALines) {
  // Only these columns are written, so a line's batch, expiry and batch choice are not stored by
  // this insert.
  auto Insert = NewQuery(QStringLiteral(
      "INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola, id_towar_zestaw, "
      "id_magazyn, jednostka, przelicznik) VALUES (:id_magazyn_dokument, :kolejnosc, :id_towar, :ilosc, :cena, :rola, "
      ":id_towar_zestaw, :id_magazyn, :jednostka, :przelicznik)"));
  for (qsizetype i = 0; i < ALines.size(); ++i) {
    const TStockLine& Line = ALines[i];
    Insert->SetParam(QStringLiteral("id_magazyn_dokument"), ADocumentId);
    // Positions run from 1 in list order; Line.Position is not used.
    Insert->SetParam(QStringLiteral("kolejnosc"), i + 1);
    Insert->SetParam(QStringLiteral("id_towar"), Line.ProductId);
    Insert->SetCurrencyParam(QStringLiteral("ilosc"), Line.Quantity);
    Insert->SetCurrencyParam(QStringLiteral("cena"), Line.Price);
    Insert->SetParam(QStringLiteral("rola"), StockLineRoleValue(Line.Role));
    Insert->SetIntegerParam(QStringLiteral("id_towar_zestaw"), Line.SetId);
    Insert->SetIntegerParam(QStringLiteral("id_magazyn"), Line.WarehouseId);
    SetLineUnitParams(*Insert, Line);
    Insert->ExecSQL();
  }
}

void TProductRepository::TouchDocument(int32_t ADocumentId, const QString& AUser) {
  // Changes only the audit columns, for edits of the lines that leave the header unchanged.
  auto Update = NewQuery(
      QStringLiteral("UPDATE magazyn_dokument SET zmienil = :uzytkownik, data_modyfikacji = :czas WHERE id = :id"));
  Update->SetTextParam(QStringLiteral("uzytkownik"), AUser);
  Update->SetDateTimeParam(QStringLiteral("czas"), CurrentTime());
  Update->SetParam(QStringLiteral("id"), ADocumentId);
  Update->ExecSQL();
}

void TProductRepository::RenumberDocumentLines(int32_t ADocumentId) {
  const TStockDocument D = LoadDocument(ADocumentId);
  // Counter numbers every line except transfer-out lines, in loaded order, which follows
  // kolejnosc.
  int32_t Counter = 0;
  for (const TStockLine& Line : D.Lines) {
    if (Line.Role == slrTransferOut) continue;
    // Only positions that differ are written. Positions 1, 3, 4 become 1, 2, 3, with two updates.
    if (Line.Position == ++Counter) continue;
    ExecSql(QStringLiteral("UPDATE magazyn_pozycja SET kolejnosc = :kolejnosc WHERE id = :id"),
            {{"kolejnosc", Counter}, {"id", Line.Id}});
    // On a transfer, the lines with role value 3 that share the old position follow it to the new
    // one. The positions rise, so an earlier move never lands on a later one's old position.
    if (D.Kind == sdkTransfer)
      ExecSql(QStringLiteral("UPDATE magazyn_pozycja SET kolejnosc = :kolejnosc WHERE id_magazyn_dokument = :id AND "
                             "rola = 3 AND kolejnosc = :stara"),
              {{"kolejnosc", Counter}, {"id", ADocumentId}, {"stara", Line.Position}});
  }
}

TStockShortages TProductRepository::Shortages(const TStockLines& ALines, int32_t AExcludedDocumentId) const {
  // The excluded document id is passed through to StockOf for every product and warehouse looked
  // up.
  return FindLineShortages(
      ALines,
      [&](int32_t AProductId, int32_t AWarehouseId) { return StockOf(AProductId, AExcludedDocumentId, AWarehouseId); },
      [&](int32_t AWarehouseId) { return WarehouseNameOf(AWarehouseId); });
}

void TProductRepository::RequireNoShortages(const TStockShortages& AShortages) {
  // A single error lists every shortage.
  if (!AShortages.isEmpty())
    throw EProductError(SingleFullStops(Text("Za mało towaru na stanie (stan nie może spaść poniżej zera): ") +
                                        ShortagesText(AShortages) + QStringLiteral(".")));
}

QString TProductRepository::SqlServerStockLockSql() {
  // Gives the SQL Server dialect's lock statement whatever the current connection's provider is.
  return TSqlDialect::OfProvider(QStringLiteral("SQL Server")).TransactionLockSql();
}

void TProductRepository::InStockWriteTransaction(int32_t ACompanyId, const std::function<void()>& AProc) {
  InTransaction([&] {
    // Dialects with a lock statement take a named lock, one per company id, so writes of different
    // companies do not wait on each other.
    if (const QString LockSql = Dialect().TransactionLockSql(); !LockSql.isEmpty()) {
      auto Lock = NewQuery(LockSql);
      Lock->SetTextParam(QStringLiteral("zasob"), Format(QStringLiteral("varenta.magazyn.%d"), ACompanyId));
      Lock->SetParam(QStringLiteral("limit"), FStockWriteWait);
      Lock->Open();
      // No row, or a negative result, within FStockWriteWait is reported as a busy database.
      if (Lock->Eof() || Lock->FieldInteger(0) < 0) throw EDatabaseError(DbErrorText(dekBusy), dekBusy);
    } else {
      // A write that changes nothing takes the file's write lock, should the transaction joined not hold it
      // yet; the connection's busy timeout makes it wait, and the lock stays for the commit.
      ExecSql(QStringLiteral("UPDATE magazyn_fifo SET granica_pozycji = granica_pozycji WHERE 1 = 0"));
    }
    // The operation runs inside the same transaction, after the lock, so the lock is held until it
    // commits or rolls back.
    AProc();
  });
}
