// Batch operations of TProductRepository on document lines: the remaining layers and the allocations
// of issues as lists, the batch of a receipt line or the chosen batch of an issue, receipt lines split
// into batches, and batch data carried onto re-created lines. Every change ends with the item's FIFO
// rebuild in the same transaction.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProductAmounts.h"
#include "stock/uStockQueries.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Wraps a UTF-8 literal so the Polish messages with diacritics below reach QString intact.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// The line with that id in the document, or EProductError when another user removed it meanwhile.
const TStockLine& RequireLine(const TStockDocument& ADocument, int32_t ALineId) {
  // IndexOfStockLine gives a negative index when the id is not among the document's lines, which
  // is the removed-meanwhile case.
  const int Index = IndexOfStockLine(ADocument.Lines, ALineId);
  if (Index < 0) throw EProductError(Text("Nie znaleziono pozycji dokumentu - mogła zostać usunięta."));
  // The reference points into ADocument.Lines, so the caller must keep that document alive while
  // using it.
  return ADocument.Lines[Index];
}

// Any non-empty message from ValidateBatch becomes an EProductError; an empty message lets the
// batch and expiry through.
void RequireValidBatch(const QString& ABatch, const QDate& AExpiry) {
  if (const QString Message = ValidateBatch(ABatch, AExpiry); !Message.isEmpty()) throw EProductError(Message);
}

// A remaining layer (magazyn_partia b) with its item (towar t) and warehouse (magazyn m); the number of
// the receipt line's document is read by ReceiptMapping.
const TDbRowMapping<TStockBatch>& BatchMapping() {
  using M = TDbRowMapping<TStockBatch>;
  using B = TStockBatch;
  // Built once on first call and shared by every later call, so the select list and row reader
  // always agree on column order.
  static const M Map(QStringLiteral("magazyn_partia"),
                     {
                         M::Field<&B::ProductId>("id_towar", dcuSelect),
                         M::Computed<&B::Code>("kod", "t.kod"),
                         M::Computed<&B::Name>("nazwa", "t.nazwa"),
                         M::Computed<&B::UnitName>("jednostka", "t.jednostka"),
                         M::Computed<&B::Group>("grupa", "t.grupa"),
                         M::Joined(StockFlagColumn<B, &B::TrackBatches>("partie"), "t.partie"),
                         M::Field<&B::WarehouseId>("id_magazyn", dcuSelect),
                         M::Custom(
                             "magazyn_nazwa", dcuSelect,
                             [](B& R, const TDbQuery& Q, int I) {
                               // Warehouse 0 takes MainWarehouseName instead of m.nazwa, because
                               // the LEFT JOIN may give no name for it.
                               R.WarehouseName = R.WarehouseId == 0 ? MainWarehouseName : Q.FieldText(I);
                             },
                             nullptr, "m.nazwa"),
                         M::Field<&B::SourceLineId>("id_pozycja_przychodu", dcuSelect),
                         M::Field<&B::DocumentId>("id_dokument", dcuSelect),
                         M::Field<&B::Date>("data", dcuSelect),
                         M::Field<&B::Batch>("partia", dcuSelect),
                         M::Field<&B::Expiry>("data_waznosci", dcuSelect),
                         M::Field<&B::Price>("cena", dcuSelect),
                         M::Field<&B::Quantity>("ilosc", dcuSelect),
                     });
  return Map;
}

// The document (magazyn_dokument d) of a layer's receipt line, enough for its number; id 0 without one.
const TDbRowMapping<TStockDocument>& ReceiptMapping() {
  using M = TDbRowMapping<TStockDocument>;
  using D = TStockDocument;
  // The columns are aliased with a przychod_ prefix so they stay apart from the layer's own
  // columns, such as data, in the combined SELECT of GetBatches.
  static const M Map(QStringLiteral("magazyn_dokument"),
                     {
                         M::Computed<&D::Id>("przychod_id", "d.id"),
                         M::Joined(M::Enum<&StockDocumentKindOf, &StockDocumentKindValue, &D::Kind>("przychod_rodzaj"),
                                   "d.rodzaj"),
                         M::Computed<&D::Year>("przychod_rok", "d.rok"),
                         M::Computed<&D::Sequence>("przychod_numer", "d.numer_kolejny"),
                     });
  return Map;
}

// An allocation of an outgoing line (magazyn_rozchod_partii r).
const TDbRowMapping<TStockBatchUse>& BatchUseMapping() {
  using M = TDbRowMapping<TStockBatchUse>;
  using U = TStockBatchUse;
  // Maps one allocation row; the brak flag marks a part of the issue that no layer covered.
  static const M Map(QStringLiteral("magazyn_rozchod_partii"), {
                                                                   M::Field<&U::LineId>("id_pozycja", dcuSelect),
                                                                   M::Field<&U::SourceLineId>("id_pozycja_przychodu", dcuSelect),
                                                                   M::Field<&U::Batch>("partia", dcuSelect),
                                                                   M::Field<&U::Expiry>("data_waznosci", dcuSelect),
                                                                   M::Field<&U::Quantity>("ilosc", dcuSelect),
                                                                   M::Field<&U::Price>("cena", dcuSelect),
                                                                   StockFlagColumn<U, &U::Shortage>("brak", dcuSelect),
                                                               });
  return Map;
}

} // namespace

// ---- Lists ----

TStockBatches TProductRepository::GetBatches(int32_t ACompanyId, int32_t AProductId, int32_t AWarehouseId) const {
  // Both mappings share one SELECT, so each row yields a layer and, through the LEFT JOINs, the
  // document of its receipt line.
  QString Sql = QStringLiteral("SELECT ") + BatchMapping().SelectList(u"b") + QStringLiteral(", ") +
                ReceiptMapping().SelectList() + QStringLiteral(
      " FROM magazyn_partia b JOIN towar t ON t.id = b.id_towar LEFT JOIN magazyn m ON m.id = b.id_magazyn "
      "LEFT JOIN magazyn_pozycja p ON p.id = b.id_pozycja_przychodu "
      "LEFT JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument WHERE t.id_firma = :id_firma");
  // A product id of 0 lists every item of the company.
  if (AProductId != 0) Sql += QStringLiteral(" AND b.id_towar = :id_towar");
  // A negative warehouse id skips the warehouse filter, while 0 still filters to warehouse 0.
  if (AWarehouseId >= 0) Sql += QStringLiteral(" AND b.id_magazyn = :id_magazyn");
  // This order decides the sequence among items with equal names after the stable sort below, and
  // keeps each item's layers in kolejnosc order per warehouse.
  Sql += QStringLiteral(" ORDER BY t.nazwa, t.id, b.id_magazyn, b.kolejnosc");
  auto Query = NewQuery(Sql);
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  Query->SetParam(QStringLiteral("id_towar"), AProductId);
  Query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  TStockBatches Result;
  Query->Open();
  const TDbRowReader<TStockBatch> Reader(BatchMapping(), *Query);
  const TDbRowReader<TStockDocument> Receipts(ReceiptMapping(), *Query);
  for (; !Query->Eof(); Query->Next()) {
    TStockBatch B = Reader.Read();
    // Receipt.Id is 0 when the LEFT JOINs find no receipt line or document, and then
    // DocumentNumber stays unset.
    if (const TStockDocument Receipt = Receipts.Read(); Receipt.Id != 0) B.DocumentNumber = StockDocumentNumber(Receipt);
    Result.append(std::move(B));
  }
  // Names in the user's language order; the database's order stays among equal names.
  QCollator Collator{QLocale()};
  // Case-insensitive, so for example "mąka" and "Mąka" compare equal and keep their database
  // order.
  Collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(Result.begin(), Result.end(),
                   [&](const TStockBatch& A, const TStockBatch& B) { return Collator.compare(A.Name, B.Name) < 0; });
  return Result;
}

// Returns the allocations of every line of the document, ordered by r.id.
TStockBatchUses TProductRepository::GetLineBatches(int32_t ADocumentId) const {
  // Static, so the SQL text is built once and reused on each call.
  static const QString Sql = QStringLiteral("SELECT ") + BatchUseMapping().SelectList(u"r") + QStringLiteral(
      " FROM magazyn_rozchod_partii r JOIN magazyn_pozycja p ON p.id = r.id_pozycja "
      "WHERE p.id_magazyn_dokument = :id ORDER BY r.id");
  auto Query = NewQuery(Sql);
  Query->SetParam(QStringLiteral("id"), ADocumentId);
  return DbReadRows(BatchUseMapping(), *Query);
}

// ---- Batch of one line ----

void TProductRepository::SetLineBatch(int32_t ALineId, const QString& ABatch, const QDate& AExpiry, int32_t ABatchLineId,
                                      const QString& AUser) {
  // The document is loaded from the line's id, so the role, quantity and transfer pairing below
  // come from its current state.
  const TStockDocument D = LoadDocument(LineDocumentId(ALineId));
  const TStockLine* Target = &RequireLine(D, ALineId);
  // On a transfer, a choice made on any line other than its slrTransferOut line is redirected to
  // the out line with the same Position; if several match, the last one wins.
  if (D.Kind == sdkTransfer && Target->Role != slrTransferOut) {
    // The half that takes stock carries the choice.
    const TStockLine* Out = nullptr;
    for (const TStockLine& Line : D.Lines)
      if (Line.Role == slrTransferOut && Line.Position == Target->Position) Out = &Line;
    if (!Out) throw EProductError(Text("Nie znaleziono pozycji dokumentu - mogła zostać usunięta."));
    Target = Out;
  }

  // A positive quantity marks a receipt, which carries its own batch and expiry; any other line is
  // an issue that may only point to a receipt line.
  const bool Receipt = Target->Quantity.Sign() > 0;
  if (Receipt) {
    RequireValidBatch(ABatch, AExpiry);
  } else if (ABatchLineId != 0) {
    auto Source = NewQuery(QStringLiteral("SELECT id_towar, ilosc FROM magazyn_pozycja WHERE id = :id"));
    Source->SetParam(QStringLiteral("id"), ABatchLineId);
    Source->Open();
    if (Source->Eof() || Source->FieldInteger(0) != Target->ProductId || Source->FieldCurrency(1).Sign() <= 0)
      throw EProductError(Text("Wskazana partia nie jest przychodem tego towaru - wybierz partię z listy."));
  }

  InTransaction([&] {
    auto Update = NewQuery(QStringLiteral(
        "UPDATE magazyn_pozycja SET partia = :partia, data_waznosci = :data_waznosci, id_partia = :id_partia "
        "WHERE id = :id"));
    // Receipts store the normalized batch and expiry with id_partia 0; issues store an empty batch
    // and an invalid date with the chosen line id.
    Update->SetTextParam(QStringLiteral("partia"), Receipt ? NormalizeSpaces(ABatch) : QString());
    Update->SetDateParam(QStringLiteral("data_waznosci"), Receipt ? AExpiry : QDate());
    Update->SetIntegerParam(QStringLiteral("id_partia"), Receipt ? 0 : ABatchLineId);
    Update->SetParam(QStringLiteral("id"), Target->Id);
    Update->ExecSQL();
    // The update query is released before TouchDocument and RebuildFifo run their own statements
    // in the same transaction.
    Update.reset();
    TouchDocument(D.Id, AUser);
    // The FIFO rebuild of the item runs in the same transaction, so the layers and allocations
    // match the new batch data when it commits.
    RebuildFifo({Target->ProductId});
  });
}

// ---- Splitting a receipt line ----

void TProductRepository::SplitLineBatches(int32_t ALineId, const TStockLineBatchSplits& ASplits, const QString& AUser) {
  const TStockDocument D = LoadDocument(LineDocumentId(ALineId));
  const TStockLine& Line = RequireLine(D, ALineId);
  // Only a positive slrItem line of a receipt kind can be split.
  if (!IsReceiptKind(D.Kind) || Line.Role != slrItem || Line.Quantity.Sign() <= 0)
    throw EProductError(Text("Na partie dzieli się tylko pozycję przychodu (PW, PZ)."));
  if (ASplits.isEmpty()) throw EProductError(Text("Podaj partie pozycji."));
  for (const TStockLineBatchSplit& Split : ASplits) {
    if (Split.Quantity.Sign() <= 0) throw EProductError(Text("Ilość partii musi być większa od zera."));
    RequireValidBatch(Split.Batch, Split.Expiry);
  }
  // The quantities must add up exactly; for example, a line of 10 split into 4 and 6 passes, while
  // 4 and 5 fails and the message shows 9 and 10.
  if (const Currency Sum = BatchSplitsQuantity(ASplits); Sum != Line.Quantity)
    throw EProductError(Format(Text("Suma ilości partii (%s) musi być równa ilości pozycji (%s)."), QuantityText(Sum),
                               QuantityText(Line.Quantity)));

  InTransaction([&] {
    auto Update = NewQuery(QStringLiteral(
        "UPDATE magazyn_pozycja SET ilosc = :ilosc, partia = :partia, data_waznosci = :data_waznosci, "
        "id_partia = NULL WHERE id = :id"));
    // The first split rewrites the original line in place so it keeps its id; with the 4 and 6
    // example, the line becomes 4 of the first batch.
    Update->SetCurrencyParam(QStringLiteral("ilosc"), ASplits.first().Quantity);
    Update->SetTextParam(QStringLiteral("partia"), NormalizeSpaces(ASplits.first().Batch));
    Update->SetDateParam(QStringLiteral("data_waznosci"), ASplits.first().Expiry);
    Update->SetParam(QStringLiteral("id"), Line.Id);
    Update->ExecSQL();
    Update.reset();

    // Each further split becomes a new line that copies the original's position, price, role, set,
    // warehouse and units, so only quantity, batch and expiry differ; the 6 of the example goes
    // here.
    auto Insert = NewQuery(QStringLiteral(
        "INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola, id_towar_zestaw, "
        "id_magazyn, jednostka, przelicznik, partia, data_waznosci) VALUES (:id_magazyn_dokument, :kolejnosc, "
        ":id_towar, :ilosc, :cena, :rola, :id_towar_zestaw, :id_magazyn, :jednostka, :przelicznik, :partia, "
        ":data_waznosci)"));
    for (qsizetype i = 1; i < ASplits.size(); ++i) {
      const TStockLineBatchSplit& Split = ASplits[i];
      Insert->SetParam(QStringLiteral("id_magazyn_dokument"), D.Id);
      Insert->SetParam(QStringLiteral("kolejnosc"), Line.Position);
      Insert->SetParam(QStringLiteral("id_towar"), Line.ProductId);
      Insert->SetCurrencyParam(QStringLiteral("ilosc"), Split.Quantity);
      Insert->SetCurrencyParam(QStringLiteral("cena"), Line.Price);
      Insert->SetParam(QStringLiteral("rola"), StockLineRoleValue(Line.Role));
      Insert->SetIntegerParam(QStringLiteral("id_towar_zestaw"), Line.SetId);
      Insert->SetIntegerParam(QStringLiteral("id_magazyn"), Line.WarehouseId);
      SetLineUnitParams(*Insert, Line);
      Insert->SetTextParam(QStringLiteral("partia"), NormalizeSpaces(Split.Batch));
      Insert->SetDateParam(QStringLiteral("data_waznosci"), Split.Expiry);
      Insert->ExecSQL();
    }
    Insert.reset();
    // The new lines share the original's Position, so the document's lines are renumbered before
    // the FIFO rebuild.
    RenumberDocumentLines(D.Id);
    TouchDocument(D.Id, AUser);
    RebuildFifo({Line.ProductId});
  });
}

// ---- Re-created lines ----

void TProductRepository::ReapplyLineBatches(int32_t ADocumentId, const TStockLines& AOldLines) {
  // Old lines with batch data are kept, and so is every receipt even without it, because a
  // receipt's id may be chosen by issues and must be mapped to its new line.
  TStockLines Kept;
  for (const TStockLine& Line : AOldLines)
    if (!Line.Batch.isEmpty() || Line.Expiry.isValid() || Line.BatchLineId != 0 || Line.Quantity.Sign() > 0)
      Kept.append(Line);
  if (Kept.isEmpty()) return;

  InTransaction([&] {
    // Loaded inside the transaction so the match sees the re-created lines.
    const TStockDocument D = LoadDocument(ADocumentId);
    QSet<int32_t> Matched;
    QHash<int32_t, int32_t> Moved; // old receipt line id -> its re-created line's id
    auto Update = NewQuery(QStringLiteral(
        "UPDATE magazyn_pozycja SET partia = :partia, data_waznosci = :data_waznosci, id_partia = :id_partia "
        "WHERE id = :id"));
    for (const TStockLine& Old : Kept) {
      const bool Incoming = Old.Quantity.Sign() > 0;
      // Each old line takes the first unmatched new line of the same product and direction in
      // document order; for example, two old receipts of item 5 go to the first two new receipts
      // of item 5.
      const auto New = std::find_if(D.Lines.cbegin(), D.Lines.cend(), [&](const TStockLine& ALine) {
        return ALine.ProductId == Old.ProductId && (ALine.Quantity.Sign() > 0) == Incoming && !Matched.contains(ALine.Id);
      });
      // An old line with no counterpart left is skipped, and its batch data is not carried over.
      if (New == D.Lines.cend()) continue;
      Matched.insert(New->Id);
      Update->SetTextParam(QStringLiteral("partia"), Old.Batch);
      Update->SetDateParam(QStringLiteral("data_waznosci"), Old.Expiry);
      Update->SetIntegerParam(QStringLiteral("id_partia"), Old.BatchLineId);
      Update->SetParam(QStringLiteral("id"), New->Id);
      Update->ExecSQL();
      // Only receipts whose id changed are recorded, since only they can be pointed at by
      // id_partia.
      if (Incoming && Old.Id != New->Id) Moved.insert(Old.Id, New->Id);
    }
    Update.reset();
    // With no moved receipt there are no choices to redirect, so the lambda ends here.
    if (Moved.isEmpty()) return;

    // Every line of any document that chose an old receipt line now chooses its new one. The choices are
    // read in one pass (id_partia has no index) and each is moved once, so a new id equal to another old
    // id is never moved twice.
    QList<std::pair<int32_t, int32_t>> Choices; // line id, new choice
    auto Read = NewQuery(QStringLiteral("SELECT id, id_partia FROM magazyn_pozycja WHERE id_partia IS NOT NULL"));
    for (Read->Open(); !Read->Eof(); Read->Next()) {
      // Each row whose choice is an old receipt id gets the matching new id paired with its own
      // line id.
      const auto Found = Moved.constFind(static_cast<int32_t>(Read->FieldInteger(1)));
      if (Found != Moved.cend()) Choices.append({static_cast<int32_t>(Read->FieldInteger(0)), *Found});
    }
    Read.reset();
    // The updates run only after the read query is released, one per collected line.
    for (const auto& [Line, Choice] : Choices)
      ExecSql(QStringLiteral("UPDATE magazyn_pozycja SET id_partia = :id_partia WHERE id = :id"),
              {{"id_partia", Choice}, {"id", Line}});
  });
}
