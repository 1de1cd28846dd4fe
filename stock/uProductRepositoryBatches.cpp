// Batch operations of TProductRepository on document lines: the remaining layers and the allocations
// of issues as lists, the batch of a receipt line or the chosen batch of an issue, receipt lines split
// into batches, and batch data carried onto re-created lines. Every change ends with the item's FIFO
// rebuild in the same transaction.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProductAmounts.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// The line with that id in the document, or EProductError when another user removed it meanwhile.
const TStockLine& RequireLine(const TStockDocument& ADocument, int32_t ALineId) {
  const int Index = IndexOfStockLine(ADocument.Lines, ALineId);
  if (Index < 0) throw EProductError(Text("Nie znaleziono pozycji dokumentu - mogła zostać usunięta."));
  return ADocument.Lines[Index];
}

void RequireValidBatch(const QString& ABatch, const QDate& AExpiry) {
  if (const QString Message = ValidateBatch(ABatch, AExpiry); !Message.isEmpty()) throw EProductError(Message);
}

} // namespace

// ---- Lists ----

TStockBatches TProductRepository::GetBatches(int32_t ACompanyId, int32_t AProductId, int32_t AWarehouseId) const {
  QString Sql = QStringLiteral(
      "SELECT b.id_towar, t.kod, t.nazwa, t.jednostka, t.grupa, t.partie, b.id_magazyn, m.nazwa, "
      "b.id_pozycja_przychodu, b.id_dokument, d.id, d.rodzaj, d.rok, d.numer_kolejny, b.data, b.partia, "
      "b.data_waznosci, b.cena, b.ilosc "
      "FROM magazyn_partia b JOIN towar t ON t.id = b.id_towar LEFT JOIN magazyn m ON m.id = b.id_magazyn "
      "LEFT JOIN magazyn_pozycja p ON p.id = b.id_pozycja_przychodu "
      "LEFT JOIN magazyn_dokument d ON d.id = p.id_magazyn_dokument WHERE t.id_firma = :id_firma");
  if (AProductId != 0) Sql += QStringLiteral(" AND b.id_towar = :id_towar");
  if (AWarehouseId >= 0) Sql += QStringLiteral(" AND b.id_magazyn = :id_magazyn");
  Sql += QStringLiteral(" ORDER BY t.nazwa, t.id, b.id_magazyn, b.kolejnosc");
  auto Query = NewQuery(Sql);
  Query->SetParam(QStringLiteral("id_firma"), ACompanyId);
  Query->SetParam(QStringLiteral("id_towar"), AProductId);
  Query->SetParam(QStringLiteral("id_magazyn"), AWarehouseId);
  TStockBatches Result;
  for (Query->Open(); !Query->Eof(); Query->Next()) {
    TStockBatch B;
    B.ProductId = static_cast<int32_t>(Query->FieldInteger(0));
    B.Code = Query->FieldText(1);
    B.Name = Query->FieldText(2);
    B.UnitName = Query->FieldText(3);
    B.Group = Query->FieldText(4);
    B.TrackBatches = Query->FieldInteger(5) == 1;
    B.WarehouseId = static_cast<int32_t>(Query->FieldInteger(6));
    B.WarehouseName = B.WarehouseId == 0 ? MainWarehouseName : Query->FieldText(7);
    B.SourceLineId = static_cast<int32_t>(Query->FieldInteger(8));
    B.DocumentId = static_cast<int32_t>(Query->FieldInteger(9));
    if (!Query->FieldIsNull(10)) {
      TStockDocument Receipt;
      Receipt.Kind = StockDocumentKindOf(static_cast<int>(Query->FieldInteger(11)));
      Receipt.Year = static_cast<int32_t>(Query->FieldInteger(12));
      Receipt.Sequence = static_cast<int32_t>(Query->FieldInteger(13));
      B.DocumentNumber = StockDocumentNumber(Receipt);
    }
    B.Date = Query->FieldDate(14);
    B.Batch = Query->FieldText(15);
    B.Expiry = Query->FieldDate(16);
    B.Price = Query->FieldCurrency(17);
    B.Quantity = Query->FieldCurrency(18);
    Result.append(B);
  }
  // Names in the user's language order; the database's order stays among equal names.
  QCollator Collator{QLocale()};
  Collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(Result.begin(), Result.end(),
                   [&](const TStockBatch& A, const TStockBatch& B) { return Collator.compare(A.Name, B.Name) < 0; });
  return Result;
}

TStockBatchUses TProductRepository::GetLineBatches(int32_t ADocumentId) const {
  auto Query = NewQuery(QStringLiteral(
      "SELECT r.id_pozycja, r.id_pozycja_przychodu, r.partia, r.data_waznosci, r.ilosc, r.cena, r.brak "
      "FROM magazyn_rozchod_partii r JOIN magazyn_pozycja p ON p.id = r.id_pozycja "
      "WHERE p.id_magazyn_dokument = :id ORDER BY r.id"));
  Query->SetParam(QStringLiteral("id"), ADocumentId);
  TStockBatchUses Result;
  for (Query->Open(); !Query->Eof(); Query->Next()) {
    TStockBatchUse Use;
    Use.LineId = static_cast<int32_t>(Query->FieldInteger(0));
    Use.SourceLineId = static_cast<int32_t>(Query->FieldInteger(1));
    Use.Batch = Query->FieldText(2);
    Use.Expiry = Query->FieldDate(3);
    Use.Quantity = Query->FieldCurrency(4);
    Use.Price = Query->FieldCurrency(5);
    Use.Shortage = Query->FieldInteger(6) == 1;
    Result.append(Use);
  }
  return Result;
}

// ---- Batch of one line ----

void TProductRepository::SetLineBatch(int32_t ALineId, const QString& ABatch, const QDate& AExpiry, int32_t ABatchLineId,
                                      const QString& AUser) {
  const TStockDocument D = LoadDocument(LineDocumentId(ALineId));
  const TStockLine* Target = &RequireLine(D, ALineId);
  if (D.Kind == sdkTransfer && Target->Role != slrTransferOut) {
    // The half that takes stock carries the choice.
    const TStockLine* Out = nullptr;
    for (const TStockLine& Line : D.Lines)
      if (Line.Role == slrTransferOut && Line.Position == Target->Position) Out = &Line;
    if (!Out) throw EProductError(Text("Nie znaleziono pozycji dokumentu - mogła zostać usunięta."));
    Target = Out;
  }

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
    Update->SetTextParam(QStringLiteral("partia"), Receipt ? NormalizeSpaces(ABatch) : QString());
    Update->SetDateParam(QStringLiteral("data_waznosci"), Receipt ? AExpiry : QDate());
    Update->SetIntegerParam(QStringLiteral("id_partia"), Receipt ? 0 : ABatchLineId);
    Update->SetParam(QStringLiteral("id"), Target->Id);
    Update->ExecSQL();
    Update.reset();
    TouchDocument(D.Id, AUser);
    RebuildFifo({Target->ProductId});
  });
}

// ---- Splitting a receipt line ----

void TProductRepository::SplitLineBatches(int32_t ALineId, const TStockLineBatchSplits& ASplits, const QString& AUser) {
  const TStockDocument D = LoadDocument(LineDocumentId(ALineId));
  const TStockLine& Line = RequireLine(D, ALineId);
  if (!IsReceiptKind(D.Kind) || Line.Role != slrItem || Line.Quantity.Sign() <= 0)
    throw EProductError(Text("Na partie dzieli się tylko pozycję przychodu (PW, PZ)."));
  if (ASplits.isEmpty()) throw EProductError(Text("Podaj partie pozycji."));
  for (const TStockLineBatchSplit& Split : ASplits) {
    if (Split.Quantity.Sign() <= 0) throw EProductError(Text("Ilość partii musi być większa od zera."));
    RequireValidBatch(Split.Batch, Split.Expiry);
  }
  if (const Currency Sum = BatchSplitsQuantity(ASplits); Sum != Line.Quantity)
    throw EProductError(Format(Text("Suma ilości partii (%s) musi być równa ilości pozycji (%s)."), QuantityText(Sum),
                               QuantityText(Line.Quantity)));

  InTransaction([&] {
    auto Update = NewQuery(QStringLiteral(
        "UPDATE magazyn_pozycja SET ilosc = :ilosc, partia = :partia, data_waznosci = :data_waznosci, "
        "id_partia = NULL WHERE id = :id"));
    Update->SetCurrencyParam(QStringLiteral("ilosc"), ASplits.first().Quantity);
    Update->SetTextParam(QStringLiteral("partia"), NormalizeSpaces(ASplits.first().Batch));
    Update->SetDateParam(QStringLiteral("data_waznosci"), ASplits.first().Expiry);
    Update->SetParam(QStringLiteral("id"), Line.Id);
    Update->ExecSQL();
    Update.reset();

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
    RenumberDocumentLines(D.Id);
    TouchDocument(D.Id, AUser);
    RebuildFifo({Line.ProductId});
  });
}

// ---- Re-created lines ----

void TProductRepository::ReapplyLineBatches(int32_t ADocumentId, const TStockLines& AOldLines) {
  TStockLines Kept;
  for (const TStockLine& Line : AOldLines)
    if (!Line.Batch.isEmpty() || Line.Expiry.isValid() || Line.BatchLineId != 0 || Line.Quantity.Sign() > 0)
      Kept.append(Line);
  if (Kept.isEmpty()) return;

  InTransaction([&] {
    const TStockDocument D = LoadDocument(ADocumentId);
    QSet<int32_t> Matched;
    QHash<int32_t, int32_t> Moved; // old receipt line id -> its re-created line's id
    auto Update = NewQuery(QStringLiteral(
        "UPDATE magazyn_pozycja SET partia = :partia, data_waznosci = :data_waznosci, id_partia = :id_partia "
        "WHERE id = :id"));
    for (const TStockLine& Old : Kept) {
      const bool Incoming = Old.Quantity.Sign() > 0;
      const auto New = std::find_if(D.Lines.cbegin(), D.Lines.cend(), [&](const TStockLine& ALine) {
        return ALine.ProductId == Old.ProductId && (ALine.Quantity.Sign() > 0) == Incoming && !Matched.contains(ALine.Id);
      });
      if (New == D.Lines.cend()) continue;
      Matched.insert(New->Id);
      Update->SetTextParam(QStringLiteral("partia"), Old.Batch);
      Update->SetDateParam(QStringLiteral("data_waznosci"), Old.Expiry);
      Update->SetIntegerParam(QStringLiteral("id_partia"), Old.BatchLineId);
      Update->SetParam(QStringLiteral("id"), New->Id);
      Update->ExecSQL();
      if (Incoming && Old.Id != New->Id) Moved.insert(Old.Id, New->Id);
    }
    Update.reset();
    if (Moved.isEmpty()) return;

    // Every line of any document that chose an old receipt line now chooses its new one. The choices are
    // read in one pass (id_partia has no index) and each is moved once, so a new id equal to another old
    // id is never moved twice.
    QList<std::pair<int32_t, int32_t>> Choices; // line id, new choice
    auto Read = NewQuery(QStringLiteral("SELECT id, id_partia FROM magazyn_pozycja WHERE id_partia IS NOT NULL"));
    for (Read->Open(); !Read->Eof(); Read->Next()) {
      const auto Found = Moved.constFind(static_cast<int32_t>(Read->FieldInteger(1)));
      if (Found != Moved.cend()) Choices.append({static_cast<int32_t>(Read->FieldInteger(0)), *Found});
    }
    Read.reset();
    for (const auto& [Line, Choice] : Choices)
      ExecSql(QStringLiteral("UPDATE magazyn_pozycja SET id_partia = :id_partia WHERE id = :id"),
              {{"id_partia", Choice}, {"id", Line}});
  });
}
