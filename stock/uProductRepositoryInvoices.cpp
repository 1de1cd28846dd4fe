// Invoice links of TProductRepository: the purchase invoice that arrives after a delivery PZ and gives it
// its prices, and the sales invoice issued later for external issues (WZ typed in by hand). The invoices
// live outside this program; only their ids and number texts are stored, in magazyn_dokument.
#include "stock/uProductRepository.h"

#include "common/uFormat.h"
#include "platform/uDbConnection.h"
#include "stock/uProductAmounts.h"

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// The invoice number as stored: blanks normalised, cut to the column's 256 characters (never inside a
// surrogate pair).
QString StoredInvoiceNumber(const QString& ANumber) {
  QString Result = NormalizeSpaces(ANumber);
  if (Result.size() > 256) {
    Result.truncate(256);
    if (Result.back().isHighSurrogate()) Result.chop(1);
  }
  return Result;
}

// A whole number of ASCII digits that fits its integer.
bool ReadWholeNumber(const QString& AText, int32_t& AValue) {
  if (AText.isEmpty()) return false;
  for (const QChar Char : AText)
    if (Char < u'0' || Char > u'9') return false;
  bool Ok = false;
  AValue = AText.toInt(&Ok);
  return Ok;
}

// The documents whose ids the statement selects, each read in full; an id no longer readable is skipped.
TStockDocuments DocumentsOf(const TProductRepository& ARepository, const QString& ASql, TSqlIntegerParams AParams) {
  QList<int32_t> Ids;
  {
    TDbQuery Query(ARepository.Connection(), ASql);
    for (const auto& [Name, Value] : AParams) Query.SetParam(QString::fromLatin1(Name), Value);
    for (Query.Open(); !Query.Eof(); Query.Next()) Ids.append(static_cast<int32_t>(Query.FieldInteger(0)));
  }
  TStockDocuments Result;
  for (int32_t Id : Ids) {
    TStockDocument Document;
    if (ARepository.FindDocument(Id, Document)) Result.append(std::move(Document));
  }
  return Result;
}

// The average net price per base unit of the product over the items of quantity above 0: the sum of
// each item's value (quantity x price to 4 decimals, half to even) over the sum of the quantities, to 4
// decimals half to even. False when the items hold no quantity of the product.
bool AveragePriceOf(const TStockSourceItems& AItems, int32_t AProductId, Currency& APrice) {
  Currency Quantity;
  Currency Value;
  for (const TStockSourceItem& Item : AItems) {
    if (Item.ProductId != AProductId || Item.Quantity.Sign() <= 0) continue;
    Quantity = AddAmounts(Quantity, Item.Quantity);
    Value = AddAmounts(Value, MultiplyAmounts(Item.Quantity, Item.Price, 4));
  }
  if (Quantity.Sign() <= 0) return false;
  APrice = CheckProductAmount(Currency::Divide(Value, Quantity, rndHalfEven));
  return true;
}

// Unlinks every document of the firm from the invoice held in the link columns (names of this unit, never
// outside text), raising each one's version, in one statement; how many were linked. 0 for invoice 0.
int ClearInvoiceLinks(TDbConnection& AConnection, const QString& AIdColumn, const QString& ANumberColumn,
                      int32_t ACompanyId, int32_t AInvoiceId) {
  if (AInvoiceId == 0) return 0;
  return static_cast<int>(SqlExecute(
      AConnection,
      QStringLiteral("UPDATE magazyn_dokument SET %1 = NULL, %2 = NULL, wersja = wersja + 1 "
                     "WHERE id_firma = :id_firma AND %1 = :faktura")
          .arg(AIdColumn, ANumberColumn),
      {{"id_firma", ACompanyId}, {"faktura", AInvoiceId}}));
}

} // namespace

// ---- Delivery receipts and their purchase invoices ----

TStockDocuments TProductRepository::GetDeliveryReceipts(int32_t ACompanyId, bool AWithoutInvoiceOnly,
                                                        int32_t AInvoiceId) const {
  QString Sql = QStringLiteral(
      "SELECT id FROM magazyn_dokument WHERE id_firma = :id_firma AND rodzaj = :rodzaj AND zrodlo = :zrodlo");
  if (AInvoiceId != 0)
    Sql += QStringLiteral(" AND id_faktura_zakupu = :faktura");
  else if (AWithoutInvoiceOnly)
    Sql += QStringLiteral(" AND id_faktura_zakupu IS NULL");
  return DocumentsOf(*this, Sql + QStringLiteral(" ORDER BY data, id"),
                     {{"id_firma", ACompanyId},
                      {"rodzaj", StockDocumentKindValue(sdkPurchase)},
                      {"zrodlo", StockSourceValue(ssDelivery)},
                      {"faktura", AInvoiceId}});
}

void TProductRepository::LinkPurchaseInvoice(int32_t ADocumentId, int32_t AInvoiceId, const QString& AInvoiceNumber,
                                             const TStockSourceItems& AItems, const QString& AUser) {
  const TStockDocument D = LoadDocument(ADocumentId);
  const QString Number = StockDocumentNumber(D);
  if (!IsDeliveryReceipt(D))
    throw EProductError(Format(Text("Dokument %s nie jest przyjęciem z dostawy (PZ bez faktury)."), Number));
  if (AInvoiceId == 0) throw EProductError(Text("Wybierz fakturę zakupu."));
  if (D.PurchaseInvoiceId != 0 && D.PurchaseInvoiceId != AInvoiceId)
    throw EProductError(Format(Text("Do dokumentu %s dołączono już fakturę %s."), Number, D.PurchaseInvoiceNumber));

  const TStockSourceItems Items = BaseItems(AItems);
  const QList<int32_t> Products = LineProductIds(D.Lines);
  QList<std::pair<int32_t, Currency>> Prices;
  for (int32_t Product : Products)
    if (Currency Price; AveragePriceOf(Items, Product, Price)) Prices.append({Product, Price});

  // The lines at the invoice's prices: their values, the document's totals and the items' stock value.
  TStockLines Priced = D.Lines;
  TStockLines Repriced, Changes;
  for (TStockLine& Line : Priced)
    for (const auto& [Product, Price] : Prices)
      if (Line.ProductId == Product) {
        TStockLine Old = Line;
        Old.Quantity = -Old.Quantity;
        Line.Price = Price;
        Repriced << Line;
        Changes << Old << Line;
      }
  RequireLineFigures(Repriced);
  RequireDocumentFigures(D.Lines, Priced);
  RequireStockFigures(Changes);

  const QDateTime Now = CurrentTime();
  InTransaction([&] {
    auto Link = NewQuery(QStringLiteral(
        "UPDATE magazyn_dokument SET id_faktura_zakupu = :faktura, numer_faktury_zakupu = :numer, "
        "zmienil = :uzytkownik, data_modyfikacji = :czas, wersja = wersja + 1 WHERE id = :id"));
    Link->SetParam(QStringLiteral("faktura"), AInvoiceId);
    Link->SetTextParam(QStringLiteral("numer"), StoredInvoiceNumber(AInvoiceNumber));
    Link->SetTextParam(QStringLiteral("uzytkownik"), AUser);
    Link->SetDateTimeParam(QStringLiteral("czas"), Now);
    Link->SetParam(QStringLiteral("id"), D.Id);
    Link->ExecSQL();
    auto Price = NewQuery(QStringLiteral(
        "UPDATE magazyn_pozycja SET cena = :cena WHERE id_magazyn_dokument = :id AND id_towar = :id_towar"));
    for (const auto& [Product, Value] : Prices) {
      Price->SetCurrencyParam(QStringLiteral("cena"), Value);
      Price->SetParam(QStringLiteral("id"), D.Id);
      Price->SetParam(QStringLiteral("id_towar"), Product);
      Price->ExecSQL();
      UpdatePurchasePrice(Product);
    }
    RebuildFifo(Products);
  });
}

int TProductRepository::UnlinkPurchaseInvoice(int32_t ACompanyId, int32_t AInvoiceId) {
  return ClearInvoiceLinks(Connection(), QStringLiteral("id_faktura_zakupu"), QStringLiteral("numer_faktury_zakupu"),
                           ACompanyId, AInvoiceId);
}

// ---- External issues and their sales invoices ----

TStockDocuments TProductRepository::GetExternalIssues(int32_t ACompanyId, bool AUninvoicedOnly, int32_t APartyId) const {
  QString Sql = QStringLiteral(
      "SELECT id FROM magazyn_dokument WHERE id_firma = :id_firma AND rodzaj = :rodzaj AND zrodlo = :zrodlo");
  if (AUninvoicedOnly) Sql += QStringLiteral(" AND id_faktura_wz IS NULL");
  if (APartyId != 0) Sql += QStringLiteral(" AND id_kontrahent = :id_kontrahent");
  return DocumentsOf(*this, Sql + QStringLiteral(" ORDER BY data, numer_kolejny, id"),
                     {{"id_firma", ACompanyId},
                      {"rodzaj", StockDocumentKindValue(sdkSale)},
                      {"zrodlo", StockSourceValue(ssNone)},
                      {"id_kontrahent", APartyId}});
}

bool TProductRepository::FindExternalIssue(int32_t ACompanyId, const QString& ANumber, TStockDocument& ADocument) const {
  ADocument = TStockDocument();
  // "wz 7 / 2025" reads as "WZ7/2025".
  QString Compact;
  for (QChar Char : ANumber.trimmed()) {
    if (Char.isSpace()) continue;
    if (Char >= u'a' && Char <= u'z') Char = Char.toUpper();
    Compact += Char;
  }
  const QString Code = StockDocumentKindCode(sdkSale);
  if (!Compact.startsWith(Code)) return false;
  const QString Rest = Compact.mid(Code.size());
  const qsizetype Slash = Rest.indexOf(u'/');
  int32_t Sequence = 0;
  int32_t Year = 0;
  if (Slash < 1 || !ReadWholeNumber(Rest.left(Slash), Sequence) || !ReadWholeNumber(Rest.mid(Slash + 1), Year))
    return false;
  const int64_t Id = QueryInteger(
      QStringLiteral("SELECT id FROM magazyn_dokument WHERE id_firma = :id_firma AND rodzaj = :rodzaj AND "
                     "zrodlo = :zrodlo AND rok = :rok AND numer_kolejny = :numer_kolejny"),
      {{"id_firma", ACompanyId},
       {"rodzaj", StockDocumentKindValue(sdkSale)},
       {"zrodlo", StockSourceValue(ssNone)},
       {"rok", Year},
       {"numer_kolejny", Sequence}});
  return Id != 0 && FindDocument(static_cast<int32_t>(Id), ADocument);
}

TStockDocuments TProductRepository::GetInvoiceIssues(int32_t ACompanyId, int32_t AInvoiceId) const {
  if (AInvoiceId == 0) return {};
  return DocumentsOf(*this,
                     QStringLiteral("SELECT id FROM magazyn_dokument WHERE id_firma = :id_firma AND id_faktura_wz = :faktura "
                                    "ORDER BY data, numer_kolejny, id"),
                     {{"id_firma", ACompanyId}, {"faktura", AInvoiceId}});
}

TStockDocuments TProductRepository::LinkInvoice(int32_t ACompanyId, const QStringList& ANumbers, int32_t AInvoiceId,
                                                const QString& AInvoiceNumber, QStringList& AWarnings) {
  AWarnings.clear();
  if (AInvoiceId == 0) throw EProductError(Text("Wydanie łączy się tylko z zapisaną fakturą."));

  QList<int32_t> ToLink;
  for (const QString& Entry : ANumbers) {
    const QString Number = Entry.trimmed();
    if (Number.isEmpty()) continue;
    TStockDocument Issue;
    if (!FindExternalIssue(ACompanyId, Number, Issue))
      AWarnings.append(Format(Text("nie znaleziono wydania zewnętrznego %s"), Number));
    else if (Issue.InvoiceId != 0 && Issue.InvoiceId != AInvoiceId)
      AWarnings.append(Format(Text("do wydania %s wystawiono już fakturę %s"), StockDocumentNumber(Issue),
                              Issue.InvoiceNumber));
    else if (!ToLink.contains(Issue.Id))
      ToLink.append(Issue.Id);
  }
  const TStockDocuments Linked = GetInvoiceIssues(ACompanyId, AInvoiceId);

  if (!ToLink.isEmpty() || !Linked.isEmpty())
    InTransaction([&] {
      for (const TStockDocument& Issue : Linked)
        if (!ToLink.contains(Issue.Id))
          ExecSql(QStringLiteral("UPDATE magazyn_dokument SET id_faktura_wz = NULL, numer_faktury_wz = NULL, "
                                 "wersja = wersja + 1 WHERE id = :id"),
                  {{"id", Issue.Id}});
      auto Link = NewQuery(QStringLiteral("UPDATE magazyn_dokument SET id_faktura_wz = :faktura, "
                                          "numer_faktury_wz = :numer, wersja = wersja + 1 WHERE id = :id"));
      for (int32_t Id : ToLink) {
        Link->SetParam(QStringLiteral("faktura"), AInvoiceId);
        Link->SetTextParam(QStringLiteral("numer"), StoredInvoiceNumber(AInvoiceNumber));
        Link->SetParam(QStringLiteral("id"), Id);
        Link->ExecSQL();
      }
    });

  TStockDocuments Result;
  for (int32_t Id : ToLink) Result.append(LoadDocument(Id));
  return Result;
}

int TProductRepository::UnlinkInvoice(int32_t ACompanyId, int32_t AInvoiceId) {
  return ClearInvoiceLinks(Connection(), QStringLiteral("id_faktura_wz"), QStringLiteral("numer_faktury_wz"), ACompanyId,
                           AInvoiceId);
}
