// Documents of a source of TProductRepository: the one PZ or WZ of an invoice, receipt, report or
// delivery, made, rebuilt and removed together with its source, and the list of a source's documents.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProductAmounts.h"
#include "stock/uStockGeneratedLines.h"

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

} // namespace

// ---- Reading ----

TStockDocuments TProductRepository::GetSourceDocuments(int32_t ACompanyId, TStockSource ASource,
                                                       int32_t ASourceId) const {
  // The ids are collected and the query released before FindDocument loads each one, so only one
  // query is open at a time; documents come back by kind, then id, and an id that FindDocument
  // cannot find is left out.
  auto Query = NewQuery(QStringLiteral("SELECT id FROM magazyn_dokument WHERE id_firma = :id_firma AND zrodlo = :zrodlo "
                                       "AND id_zrodlo = :id_zrodlo ORDER BY rodzaj, id"));
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  Query->SetParam(QStringLiteral("zrodlo"), StockSourceValue(ASource));
  Query->SetParam(QStringLiteral("id_zrodlo"), ASourceId);
  QList<int32_t> Ids;
  for (Query->Open(); !Query->Eof(); Query->Next()) Ids.append(static_cast<int32_t>(Query->FieldInteger(0)));
  Query.reset();
  TStockDocuments Result;
  for (int32_t Id : Ids) {
    TStockDocument Document;
    if (FindDocument(Id, Document)) Result.append(Document);
  }
  return Result;
}

// ---- Synchronising ----

TStockSyncResult TProductRepository::SyncSourceDocument(int32_t ACompanyId, TStockDocumentKind AKind,
                                                        TStockSource ASource, int32_t ASourceId,
                                                        const QString& ASourceNumber, const QDate& ADate,
                                                        const TStockSourceItems& AItems, const QString& AUser) {
  // Only a PZ or WZ tied to a real source is made; a source of ssNone or id 0 throws before
  // anything is read.
  if ((AKind != sdkPurchase && AKind != sdkSale) || ASource == ssNone || ASourceId == 0)
    throw EProductError(Text("Z faktury powstaje tylko wydanie ze sprzedaży (WZ) albo przyjęcie z zakupu (PZ)."));

  // The firm's items of the source; items of other firms give no line.
  TProducts Products;
  for (const TStockSourceItem& Item : AItems) {
    // Lines without an item or repeating one are skipped, so each item is looked up once.
    if (Item.ProductId == 0 || IndexOfProduct(Products, Item.ProductId) >= 0) continue;
    TProduct Product;
    if (FindProduct(Item.ProductId, Product) && Product.CompanyId == ACompanyId) Products.append(Product);
  }
  const TStockLines Lines = SourceDocumentLines(AKind, AItems, Products);

  TStockDocument Existing;
  const bool HasExisting = FindSourceDocument(ACompanyId, ASource, ASourceId, Existing);
  // A source keeps one document kind, so an existing document of the other kind stops the sync
  // before any check or write.
  if (HasExisting && Existing.Kind != AKind)
    throw EProductError(Format(Text("Faktura %s ma już dokument magazynowy innego rodzaju (%s)."), ASourceNumber,
                               StockDocumentNumber(Existing)));

  // The figures the lines store: their values, the document's totals and the items' stock.
  RequireLineFigures(Lines);
  RequireDocumentFigures(Existing.Lines, Lines);
  // Changes is the net move: the new lines plus the old ones negated. An item going from 10 old to
  // 7 new gives +7 and -10, net -3.
  TStockLines Changes = Lines;
  for (TStockLine Line : Existing.Lines) {
    Line.Quantity = -Line.Quantity;
    Changes.append(Line);
  }
  RequireStockFigures(Changes);

  TStockSyncResult Result;
  // A PZ's new lines never go out: what it can take below zero is the part of its old lines that later
  // issues used, so a receipt is checked by its change against the stock it is part of.
  Result.Shortages = AKind == sdkPurchase ? Shortages(Changes, 0) : Shortages(Lines, HasExisting ? Existing.Id : 0);

  // An existing header keeps its id, kind and source link; only date and source number are set
  // again.
  TStockDocument Header = HasExisting ? Existing : InitStockDocument(ACompanyId, AKind, ADate);
  if (!HasExisting) {
    Header.Source = ASource;
    Header.SourceId = ASourceId;
  }
  Header.Date = ADate;
  Header.SourceNumber = NormalizeSpaces(ASourceNumber);
  // The header carries no lines; InsertLines writes Lines under its id.
  Header.Lines.clear();

  // Items of both old and new lines, so an item removed from the source still gets its purchase
  // price and FIFO rebuilt.
  const QList<int32_t> Items = LineProductIds(Lines + Existing.Lines);
  const QDateTime Now = CurrentTime();
  // Every write below runs in one transaction, so a failure leaves the old document as it was.
  InTransaction([&] {
    if (HasExisting) {
      // For a PZ, the zamowienie_realizacja rows with zrodlo 3 that point at the document go with
      // its old lines.
      if (AKind == sdkPurchase)
        ExecSql(QStringLiteral("DELETE FROM zamowienie_realizacja WHERE zrodlo = 3 AND id_dokument = :id"),
                {{"id", Existing.Id}});
      // Only the old lines go here; the header stays, so the document keeps its id and number.
      DeleteDocumentRows(Existing.Id, false);
    }
    if (!Lines.isEmpty()) {
      if (HasExisting) {
        auto Update = NewQuery(QStringLiteral(
            "UPDATE magazyn_dokument SET data = :data, numer_zrodla = :numer_zrodla, zmienil = :uzytkownik, "
            "data_modyfikacji = :czas, wersja = wersja + 1 WHERE id = :id"));
        Update->SetDateParam(QStringLiteral("data"), Header.Date);
        Update->SetTextParam(QStringLiteral("numer_zrodla"), Header.SourceNumber);
        Update->SetTextParam(QStringLiteral("uzytkownik"), AUser);
        Update->SetDateTimeParam(QStringLiteral("czas"), Now);
        Update->SetParam(QStringLiteral("id"), Header.Id);
        Update->ExecSQL();
      } else {
        InsertDocument(Header, AUser);
      }
      InsertLines(Header.Id, Lines);
      // ReapplyLineBatches runs after the new lines are inserted and is given the old lines.
      if (HasExisting) ReapplyLineBatches(Header.Id, Existing.Lines);
    } else {
      // A source with no stock lines leaves no document: an existing one is removed with its
      // header, and DocumentId comes back 0 with no number.
      if (HasExisting) DeleteDocumentRows(Existing.Id, true);
      Header.Id = 0;
    }
    // Purchase prices are updated before RebuildFifo, inside the same transaction.
    if (AKind == sdkPurchase)
      for (int32_t Item : Items) UpdatePurchasePrice(Item);
    RebuildFifo(Items);
  });

  Result.DocumentId = Header.Id;
  // The number is read from the stored document, so it matches what was written.
  if (Result.DocumentId != 0) Result.Number = StockDocumentNumber(LoadDocument(Result.DocumentId));
  return Result;
}

// ---- Removing ----

void TProductRepository::RemoveSourceDocument(int32_t ACompanyId, TStockSource ASource, int32_t ASourceId) {
  TStockDocument D;
  // A source without a document is left alone: nothing is deleted or rebuilt.
  if (!FindSourceDocument(ACompanyId, ASource, ASourceId, D)) return;
  const QList<int32_t> Items = LineProductIds(D.Lines);
  InTransaction([&] {
    // Both zrodlo 1 and 3 rows of zamowienie_realizacja pointing at the document are removed,
    // whatever its kind.
    ExecSql(QStringLiteral("DELETE FROM zamowienie_realizacja WHERE id_dokument = :id AND zrodlo IN (1, 3)"),
            {{"id", D.Id}});
    DeleteDocumentRows(D.Id, true);
    if (D.Kind == sdkPurchase)
      for (int32_t Item : Items) UpdatePurchasePrice(Item);
    RebuildFifo(Items);
  });
}

// ---- Routines ----

void TProductRepository::DeleteDocumentRows(int32_t ADocumentId, bool AWithHeader) {
  // The lines are deleted before the header; with AWithHeader false the document row stays.
  ExecSql(QStringLiteral("DELETE FROM magazyn_pozycja WHERE id_magazyn_dokument = :id"), {{"id", ADocumentId}});
  if (AWithHeader) ExecSql(QStringLiteral("DELETE FROM magazyn_dokument WHERE id = :id"), {{"id", ADocumentId}});
}
