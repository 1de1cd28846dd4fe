/*
 * Writes goods rows straight into the test database through named-parameter inserts. Each public
 * Add method gives Insert an insert clause, a values clause and its named values; Insert has
 * DbInsertSql build the connection's statement and returns the new row's id. Document numbers and
 * line positions are read from rows already stored, so rows added earlier decide the numbers of
 * later ones. AddTransfer relies on AddLine to write both halves of an MM line and then puts them
 * at one position.
 */
#include "tests/support/uTestStockFixture.h"

#include "platform/uDbConnection.h"

#include <QVariant>

int64_t TTestStockFixture::Insert(const QString& AInsertClause, const QString& AValuesClause,
                                  const std::initializer_list<std::pair<const char*, QVariant>>& AValues) {
  // Every pair in AValues is bound by its name, and a null QVariant goes in as NULL; the value
  // NewId returns is what each caller casts to the new row's id.
  TDbQuery query(FConnection, DbInsertSql(FConnection, AInsertClause, AValuesClause));
  for (const auto& [name, value] : AValues) query.SetValueParam(QString::fromLatin1(name), value);
  return query.NewId();
}

int32_t TTestStockFixture::AddProduct(int32_t ACompanyId, const QString& ACode, int AKind, Currency APurchasePrice,
                                      bool ATrackBatches, bool AActive) {
  // The code is bound once but used for both kod and nazwa, so the name always equals the code;
  // the flags are stored as 1 or 0.
  return static_cast<int32_t>(Insert(
      QStringLiteral("INSERT INTO towar (id_firma, rodzaj, kod, nazwa, jednostka, stawka_vat, cena_zakupu, aktywny, partie)"),
      QStringLiteral("VALUES (:id_firma, :rodzaj, :kod, :kod, 'szt.', '23', :cena_zakupu, :aktywny, :partie)"),
      {{"id_firma", ACompanyId}, {"rodzaj", AKind}, {"kod", ACode}, {"cena_zakupu", QVariant::fromValue(APurchasePrice)},
       {"aktywny", AActive ? 1 : 0}, {"partie", ATrackBatches ? 1 : 0}}));
}

int32_t TTestStockFixture::AddWarehouse(int32_t ACompanyId, const QString& ACode) {
  return static_cast<int32_t>(Insert(QStringLiteral("INSERT INTO magazyn (id_firma, kod, nazwa)"),
                                     QStringLiteral("VALUES (:id_firma, :kod, :kod)"),
                                     {{"id_firma", ACompanyId}, {"kod", ACode}}));
}

int64_t TTestStockFixture::NextSequence(int32_t ACompanyId, int AKind, int AYear) {
  // COALESCE turns "no document yet" into 0, so the first document of a firm, kind and year gets
  // 1. If numbers 1 and 4 are stored, the next is 5: gaps are not filled.
  TDbQuery last(FConnection, QStringLiteral("SELECT COALESCE(MAX(numer_kolejny), 0) FROM magazyn_dokument "
                                            "WHERE id_firma = :id_firma AND rodzaj = :rodzaj AND rok = :rok"));
  last.SetParam(QStringLiteral("id_firma"), ACompanyId);
  last.SetParam(QStringLiteral("rodzaj"), AKind);
  last.SetParam(QStringLiteral("rok"), AYear);
  last.Open();
  return last.FieldInteger(0) + 1;
}

int32_t TTestStockFixture::AddDocument(const TTestStockDocument& D) {
  // The lambdas map id 0 and empty text to a null QVariant, so those columns are stored as NULL
  // and not as 0 or ''.
  auto id = [](int32_t AValue) { return AValue == 0 ? QVariant() : QVariant(AValue); };
  auto text = [](const QString& AValue) { return AValue.isEmpty() ? QVariant() : QVariant(AValue); };
  // Both rok and the sequence come from the date part of D.Date, and the sequence is read before
  // the insert, so the new row never counts itself.
  return static_cast<int32_t>(Insert(
      QStringLiteral("INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, opis, zrodlo, id_zrodlo, "
                     "numer_zrodla, id_magazyn, id_magazyn_docelowy, id_kontrahent, kontrahent_nazwa, "
                     "kontrahent_identyfikator, id_faktura_wz, numer_faktury_wz, id_faktura_zakupu, numer_faktury_zakupu)"),
      QStringLiteral("VALUES (:id_firma, :rodzaj, :rok, :numer, :data, :opis, :zrodlo, :id_zrodlo, :numer_zrodla, :magazyn, "
                     ":docelowy, :kontrahent, :kontrahent_nazwa, :kontrahent_nip, :faktura, :numer_faktury, :faktura_zakupu, "
                     ":numer_faktury_zakupu)"),
      {{"id_firma", D.CompanyId}, {"rodzaj", D.Kind}, {"rok", D.Date.date().year()},
       {"numer", static_cast<qlonglong>(NextSequence(D.CompanyId, D.Kind, D.Date.date().year()))}, {"data", D.Date},
       {"opis", text(D.Description)}, {"zrodlo", D.Source}, {"id_zrodlo", id(D.SourceId)},
       {"numer_zrodla", text(D.SourceNumber)}, {"magazyn", id(D.WarehouseId)}, {"docelowy", id(D.TargetWarehouseId)},
       {"kontrahent", id(D.PartyId)}, {"kontrahent_nazwa", text(D.PartyName)}, {"kontrahent_nip", text(D.PartyTaxId)},
       {"faktura", id(D.InvoiceId)}, {"numer_faktury", text(D.InvoiceNumber)}, {"faktura_zakupu", id(D.PurchaseInvoiceId)},
       {"numer_faktury_zakupu", text(D.PurchaseInvoiceNumber)}}));
}

// Only the listed columns are written; every other header column is left to the table.
int32_t TTestStockFixture::AddDocument(int32_t ACompanyId, int AKind, const QDate& ADate, int ASource) {
  const int64_t sequence = NextSequence(ACompanyId, AKind, ADate.year());
  return static_cast<int32_t>(
      Insert(QStringLiteral("INSERT INTO magazyn_dokument (id_firma, rodzaj, rok, numer_kolejny, data, zrodlo)"),
             QStringLiteral("VALUES (:id_firma, :rodzaj, :rok, :numer, :data, :zrodlo)"),
             {{"id_firma", ACompanyId}, {"rodzaj", AKind}, {"rok", ADate.year()}, {"numer", static_cast<qlonglong>(sequence)}, {"data", ADate},
              {"zrodlo", ASource}}));
}

int32_t TTestStockFixture::AddLine(int32_t ADocumentId, const TTestStockLine& ALine) {
  int64_t position = ALine.Position;
  // Position 0 means append: lines at 1 and 2 give 3, and a document with no lines gives
  // COALESCE(NULL, 0) + 1 = 1.
  if (position == 0) {
    TDbQuery last(FConnection,
                  QStringLiteral("SELECT COALESCE(MAX(kolejnosc), 0) FROM magazyn_pozycja WHERE id_magazyn_dokument = :id"));
    last.SetParam(QStringLiteral("id"), ADocumentId);
    last.Open();
    position = last.FieldInteger(0) + 1;
  }
  // A warehouse or batch line id of 0 is stored as NULL; an empty batch and an invalid expiry are
  // stored as NULL too.
  auto optional = [](int64_t AValue) { return AValue == 0 ? QVariant() : QVariant(static_cast<qlonglong>(AValue)); };
  const auto id = static_cast<int32_t>(Insert(
      QStringLiteral("INSERT INTO magazyn_pozycja (id_magazyn_dokument, kolejnosc, id_towar, ilosc, cena, rola, id_magazyn, "
                     "partia, data_waznosci, id_partia)"),
      QStringLiteral("VALUES (:dokument, :kolejnosc, :towar, :ilosc, :cena, :rola, :magazyn, :partia, :waznosc, :partia_id)"),
      {{"dokument", ADocumentId}, {"kolejnosc", static_cast<qlonglong>(position)}, {"towar", ALine.ProductId},
       {"ilosc", QVariant::fromValue(ALine.Quantity)}, {"cena", QVariant::fromValue(ALine.Price)}, {"rola", ALine.Role},
       {"magazyn", optional(ALine.WarehouseId)}, {"partia", ALine.Batch.isEmpty() ? QVariant() : QVariant(ALine.Batch)},
       {"waznosc", ALine.Expiry.isValid() ? QVariant(ALine.Expiry) : QVariant()}, {"partia_id", optional(ALine.BatchLineId)}}));
  // Unit and factor go in with a second statement after the insert and only when a unit is given,
  // so Factor is ignored without LineUnit.
  if (!ALine.LineUnit.isEmpty()) {
    TDbQuery unit(FConnection, QStringLiteral("UPDATE magazyn_pozycja SET jednostka = :jednostka, przelicznik = :przelicznik "
                                              "WHERE id = :id"));
    unit.SetTextParam(QStringLiteral("jednostka"), ALine.LineUnit);
    unit.SetCurrencyParam(QStringLiteral("przelicznik"), ALine.Factor);
    unit.SetParam(QStringLiteral("id"), id);
    unit.ExecSQL();
  }
  return id;
}

// All other line fields keep their defaults: no batch or expiry, the main warehouse, and placement
// after the last line.
int32_t TTestStockFixture::AddLine(int32_t ADocumentId, int32_t AProductId, Currency AQuantity, Currency APrice, int ARole,
                                   int32_t AWarehouseId) {
  TTestStockLine line;
  line.ProductId = AProductId;
  line.Quantity = AQuantity;
  line.Price = APrice;
  line.Role = ARole;
  line.WarehouseId = AWarehouseId;
  return AddLine(ADocumentId, line);
}

// The incoming half is written first at ATo, after the document's last line, with role 1 and price
// left at its default. Its position is then read back so the outgoing half, with the quantity
// negated, role 3 and warehouse AFrom, is stored at the same position. For example, in a document
// that has 2 lines both halves get position 3.
int32_t TTestStockFixture::AddTransfer(int32_t ADocumentId, int32_t AProductId, Currency AQuantity, int32_t AFrom, int32_t ATo,
                                       int32_t* AOutLineId) {
  TTestStockLine line;
  line.ProductId = AProductId;
  line.Quantity = AQuantity;
  line.WarehouseId = ATo;
  const int32_t in = AddLine(ADocumentId, line);
  TDbQuery position(FConnection, QStringLiteral("SELECT kolejnosc FROM magazyn_pozycja WHERE id = :id"));
  position.SetParam(QStringLiteral("id"), in);
  position.Open();
  // AddLine returns only the id and works out the position itself, so the position has to be read
  // from the stored row.
  line.Position = static_cast<int>(position.FieldInteger(0));
  line.Quantity = -AQuantity;
  line.Role = 3;
  line.WarehouseId = AFrom;
  const int32_t out = AddLine(ADocumentId, line);
  if (AOutLineId) *AOutLineId = out;
  return in;
}
