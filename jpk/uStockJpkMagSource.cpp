/*
 * Reads from the database what a JPK_MAG file needs for one company, warehouse and period, and
 * hands it to TStockJpkMagBuilder. ReadJpkMagDocuments runs two queries with the same bound
 * filters, one for document headers and one for their lines, and joins them through an id-to-index
 * map before computing per-document totals. LoadJpkMagDocuments runs it on the product
 * repository's connection and passes the result to FromDocuments. Stocktakings come from
 * TStockInventoryRepository and are filtered in memory. LoadJpkMagCounts fills in missing product
 * codes in the host's counts and merges them with the stocktakings through PeriodCounts.
 */
#include "jpk/uStockJpkMagSource.h"

#include "jpk/uStockJpkMagBuilder.h"
#include "platform/uDbConnection.h"
#include "stock/uProductRepository.h"
#include "stock/uStockInventoryRepository.h"
#include "stock/uWarehouse.h"

#include <QHash>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// The EXISTS clause keeps only documents with at least one line in the requested warehouse.
// COALESCE makes a NULL line warehouse compare as 0, the main warehouse. The ORDER BY fixes the
// order in which documents are appended.
const char* const DocumentsSql =
    "SELECT d.id, d.id_firma, d.rodzaj, d.rok, d.numer_kolejny, d.data, d.opis, d.zrodlo, d.id_zrodlo, "
    "d.numer_zrodla, d.id_magazyn, d.id_magazyn_docelowy, d.id_kontrahent, d.kontrahent_nazwa, "
    "d.kontrahent_identyfikator, d.id_faktura_wz, d.numer_faktury_wz, d.id_faktura_zakupu, "
    "d.numer_faktury_zakupu, mz.kod AS magazyn_kod, mz.nazwa AS magazyn_nazwa, md.kod AS magazyn_docelowy_kod, "
    "md.nazwa AS magazyn_docelowy_nazwa FROM magazyn_dokument d LEFT JOIN magazyn mz ON mz.id = d.id_magazyn "
    "LEFT JOIN magazyn md ON md.id = d.id_magazyn_docelowy WHERE d.id_firma = :id_firma AND d.data >= :od_dnia "
    "AND d.data < :do_dnia AND EXISTS (SELECT 1 FROM magazyn_pozycja p WHERE p.id_magazyn_dokument = d.id AND "
    "COALESCE(p.id_magazyn, 0) = :id_magazyn) ORDER BY d.data, d.rodzaj, d.rok, d.numer_kolejny, d.id";

// Uses the same company, period and warehouse filters as DocumentsSql, so each returned line's
// document also passes that query. Sorting by document and then position keeps each document's
// lines in order as they are appended.
const char* const LinesSql =
    "SELECT p.id, p.id_magazyn_dokument, p.kolejnosc, p.id_towar, p.ilosc, p.cena, p.rola, p.id_magazyn, "
    "p.jednostka AS jednostka_pozycji, p.przelicznik, t.kod, t.nazwa, t.jednostka FROM magazyn_pozycja p "
    "INNER JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument INNER JOIN towar t ON t.id = p.id_towar "
    "WHERE d.id_firma = :id_firma AND d.data >= :od_dnia AND d.data < :do_dnia AND COALESCE(p.id_magazyn, 0) = "
    ":id_magazyn ORDER BY p.id_magazyn_dokument, p.kolejnosc, p.id";

// Columns of the two queries, in select order.
enum TDocumentColumn {
  // Reordering or inserting a column in either SELECT list requires the same change to these
  // enumerators, since fields are read by index.
  dcId, dcCompany, dcKind, dcYear, dcSequence, dcDate, dcDescription, dcSource, dcSourceId, dcSourceNumber,
  dcWarehouse, dcTarget, dcParty, dcPartyName, dcPartyTaxId, dcInvoiceId, dcInvoiceNumber, dcPurchaseId,
  dcPurchaseNumber, dcWarehouseCode, dcWarehouseName, dcTargetCode, dcTargetName
};
enum TLineColumn {
  lcId, lcDocument, lcPosition, lcProduct, lcQuantity, lcPrice, lcRole, lcWarehouse, lcLineUnit, lcFactor, lcCode,
  lcName, lcUnit
};

// The period as the queries bind it: from midnight of the first day to midnight after the last.
void SetPeriod(TDbQuery& AQuery, int32_t ACompanyId, int32_t AWarehouseId, const QDate& AFrom, const QDate& ATo) {
  // An invalid bound is replaced by a fixed far date, which leaves that side of the period
  // effectively open.
  const QDate from = AFrom.isValid() ? AFrom : QDate(1900, 1, 1);
  const QDate to = ATo.isValid() ? ATo : QDate(2099, 12, 31);
  AQuery.SetParam(QStringLiteral("id_firma"), ACompanyId);
  AQuery.SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  AQuery.SetDateTimeParam(QStringLiteral("od_dnia"), QDateTime(from, QTime(0, 0)));
  // The upper bound is the exclusive midnight after the last day. A To of day D binds D+1 at
  // 00:00, so a document stamped late on D still passes "d.data < :do_dnia".
  AQuery.SetDateTimeParam(QStringLiteral("do_dnia"), QDateTime(to.addDays(1), QTime(0, 0)));
}

QString WarehouseText(int32_t AId, const QString& ACode, const QString& AName) {
  // Id 0 gets the shared main-warehouse caption instead of a code and name from the join.
  if (AId == 0) return MainWarehouseName;
  TWarehouse warehouse;
  warehouse.Id = AId;
  warehouse.Code = ACode;
  warehouse.Name = AName;
  return WarehouseCaption(warehouse);
}

// FieldInteger's result is narrowed to 32 bits, the width of every id and code field read here.
int32_t Int(const TDbQuery& AQuery, int AColumn) { return static_cast<int32_t>(AQuery.FieldInteger(AColumn)); }

TStockDocument ReadDocument(const TDbQuery& Q) {
  TStockDocument document;
  document.Id = Int(Q, dcId);
  document.CompanyId = Int(Q, dcCompany);
  document.Kind = StockDocumentKindOf(Int(Q, dcKind));
  document.Year = Int(Q, dcYear);
  document.Sequence = Int(Q, dcSequence);
  document.Date = Q.FieldDate(dcDate);
  document.Description = Q.FieldText(dcDescription);
  document.Source = StockSourceOf(Int(Q, dcSource));
  document.SourceId = Int(Q, dcSourceId);
  document.SourceNumber = Q.FieldText(dcSourceNumber);
  document.WarehouseId = Int(Q, dcWarehouse);
  document.TargetWarehouseId = Int(Q, dcTarget);
  document.WarehouseName = WarehouseText(document.WarehouseId, Q.FieldText(dcWarehouseCode), Q.FieldText(dcWarehouseName));
  // Only transfers get a target warehouse caption. For other kinds TargetWarehouseName keeps its
  // default, though the target id is still copied.
  if (document.Kind == sdkTransfer)
    document.TargetWarehouseName =
        WarehouseText(document.TargetWarehouseId, Q.FieldText(dcTargetCode), Q.FieldText(dcTargetName));
  document.Party = TStockParty::Make(Int(Q, dcParty), Q.FieldText(dcPartyName), Q.FieldText(dcPartyTaxId));
  document.InvoiceId = Int(Q, dcInvoiceId);
  document.InvoiceNumber = Q.FieldText(dcInvoiceNumber);
  document.PurchaseInvoiceId = Int(Q, dcPurchaseId);
  document.PurchaseInvoiceNumber = Q.FieldText(dcPurchaseNumber);
  return document;
}

TStockLine ReadLine(const TDbQuery& Q, TDbCurrencyCache& ACache) {
  TStockLine line;
  line.Id = Int(Q, lcId);
  line.DocumentId = Int(Q, lcDocument);
  line.Position = Int(Q, lcPosition);
  line.ProductId = Int(Q, lcProduct);
  line.Quantity = Q.FieldCurrency(lcQuantity, ACache);
  line.Price = Q.FieldCurrency(lcPrice, ACache);
  line.Role = StockLineRoleOf(Int(Q, lcRole));
  line.WarehouseId = Int(Q, lcWarehouse);
  line.Code = Q.FieldText(lcCode);
  line.Name = Q.FieldText(lcName);
  line.UnitName = Q.FieldText(lcUnit);
  line.LineUnit = Q.FieldText(lcLineUnit);
  // With no line unit the factor is forced to 1 whatever the stored column holds.
  line.Factor = line.LineUnit.isEmpty() ? Currency::FromInt(1) : Q.FieldCurrency(lcFactor, ACache);
  // A zero or negative factor drops the line unit and resets the factor to 1. For example, a
  // stored factor of 0 with a unit yields no line unit and factor 1.
  if (line.Factor.Sign() <= 0) {
    line.LineUnit.clear();
    line.Factor = Currency::FromInt(1);
  }
  return line;
}

void RequireRepository(const TProductRepository* AProducts, const char* AText) {
  if (!AProducts) throw EArgumentNilException(Text(AText));
}

const char* const NoRepositoryForInventories = "Odczyt inwentaryzacji do JPK_MAG wymaga repozytorium magazynu.";

} // namespace

TStockDocuments ReadJpkMagDocuments(TDbConnection& AConnection, int32_t ACompanyId, int32_t AWarehouseId,
                                    const QDate& AFrom, const QDate& ATo) {
  TStockDocuments documents;
  // Maps each document id to its index in documents, so each line is attached without a search.
  QHash<int32_t, qsizetype> positions;
  {
    // The block ends the document query before the line query is created.
    TDbQuery query(AConnection, QString::fromLatin1(DocumentsSql));
    SetPeriod(query, ACompanyId, AWarehouseId, AFrom, ATo);
    for (query.Open(); !query.Eof(); query.Next()) {
      documents.append(ReadDocument(query));
      positions.insert(documents.last().Id, documents.size() - 1);
    }
  }
  // With no documents nothing could take a line, so the second query is not run.
  if (documents.isEmpty()) return documents;

  TDbQuery query(AConnection, QString::fromLatin1(LinesSql));
  SetPeriod(query, ACompanyId, AWarehouseId, AFrom, ATo);
  // One cache is shared by every FieldCurrency call of the line loop.
  TDbCurrencyCache cache;
  for (query.Open(); !query.Eof(); query.Next()) {
    const auto found = positions.constFind(Int(query, lcDocument));
    // A line whose document id is not in the map is dropped.
    if (found == positions.constEnd()) continue;
    documents[*found].Lines.append(ReadLine(query, cache));
  }
  for (TStockDocument& document : documents) {
    // Totals are computed only after all lines are attached. LineCount leaves out transfer-out
    // lines, while the income and outcome values get the full line list.
    document.LineCount = CountStockLines(LinesWithoutTransferOut(document.Lines));
    document.IncomeValue = StockDocumentIncomeValue(document.Lines);
    document.OutcomeValue = StockDocumentOutcomeValue(document.Lines);
  }
  return documents;
}

TStockJpkMagDocuments LoadJpkMagDocuments(TProductRepository* AProducts, int32_t ACompanyId, int32_t AWarehouseId,
                                          const QDate& AFrom, const QDate& ATo, TStockJpkMagVersion AVersion,
                                          const TStockJpkMagInvoiceFunc& AInvoices, TStockJpkMagIssues& AIssues) {
  RequireRepository(AProducts, "Odczyt dokumentów do JPK_MAG wymaga repozytorium magazynu.");
  // The repository supplies only its connection here.
  const TStockDocuments documents = ReadJpkMagDocuments(AProducts->Connection(), ACompanyId, AWarehouseId, AFrom, ATo);
  return TStockJpkMagBuilder::FromDocuments(documents, AWarehouseId, AVersion, AInvoices, AIssues);
}

TStockInventories ReadJpkMagInventories(TProductRepository* AProducts, int32_t ACompanyId, int32_t AWarehouseId,
                                        const QDate& AFrom, const QDate& ATo) {
  RequireRepository(AProducts, NoRepositoryForInventories);
  const TStockInventoryRepository inventories(AProducts);
  // All of the company's inventories are read, then filtered here by warehouse and day.
  const TStockInventories all = inventories.GetInventories(ACompanyId);
  TStockInventories result;
  // Walks the repository's list from last to first, so the result is in the reverse of the order
  // GetInventories returns.
  for (qsizetype i = all.size() - 1; i >= 0; --i) {
    const TStockInventory& inventory = all[i];
    if (inventory.WarehouseId != AWarehouseId) continue;
    // Both bounds are inclusive day comparisons, and an invalid bound does not filter.
    if (AFrom.isValid() && inventory.Date < AFrom) continue;
    if (ATo.isValid() && inventory.Date > ATo) continue;
    result.append(inventory);
  }
  return result;
}

TStockJpkMagCounts LoadJpkMagCounts(TProductRepository* AProducts, int32_t ACompanyId, int32_t AWarehouseId,
                                    const QDate& AFrom, const QDate& ATo, IStockJpkMagCounts* ACounts) {
  RequireRepository(AProducts, NoRepositoryForInventories);
  const TStockInventories inventories = ReadJpkMagInventories(AProducts, ACompanyId, AWarehouseId, AFrom, ATo);
  // Without a host interface only the stocktakings feed PeriodCounts.
  TStockJpkMagCounts hostCounts = ACounts ? ACounts->Counts(AWarehouseId, AFrom, ATo) : TStockJpkMagCounts();

  auto lacksCode = [](const TStockJpkMagCountLine& ALine) {
    // A line needs a code only when it refers to a product (positive id) and its code is blank
    // after trimming.
    return ALine.ProductId > 0 && ALine.ProductCode.trimmed().isEmpty();
  };
  bool anyLacks = false;
  for (const TStockJpkMagCount& count : hostCounts)
    for (const TStockJpkMagCountLine& line : count.Lines) anyLacks = anyLacks || lacksCode(line);
  // The product catalogue, inactive products included, is read only when some host line lacks a
  // code. Lines whose product is not in it keep their blank code.
  if (anyLacks) {
    TProductFilter filter;
    filter.IncludeInactive = true;
    QHash<int32_t, QString> codes;
    for (const TProduct& product : AProducts->GetProductNames(ACompanyId, filter)) codes.insert(product.Id, product.Code);
    for (TStockJpkMagCount& count : hostCounts)
      for (TStockJpkMagCountLine& line : count.Lines)
        if (lacksCode(line)) {
          const auto found = codes.constFind(line.ProductId);
          if (found != codes.constEnd()) line.ProductCode = *found;
        }
  }
  return TStockJpkMagBuilder::PeriodCounts(inventories, hostCounts);
}
