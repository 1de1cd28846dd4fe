#pragma once
// Items, warehouses, warehouse documents and their lines written straight into the goods tables of a
// test database, for tests of the stock code that do not go through the document store. Kinds, roles
// and sources are the stored values: kind 1 PW, 2 RW, 3 PZ, 4 WZ, 5 KPL, 6 DKP, 7 MM; role 1 an item
// line, 2 a component line, 3 the outgoing half of an MM line; source 3 a stock count, 6 a stocktaking.
#include "common/uCurrency.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>

class TDbConnection;

struct TTestStockLine {
  int32_t ProductId = 0;
  Currency Quantity; // signed: positive moves stock in
  Currency Price;
  int Role = 1;
  int32_t WarehouseId = 0; // 0: the main warehouse (NULL)
  int Position = 0;        // 0: after the document's last line
  QString Batch;
  QDate Expiry;
  int32_t BatchLineId = 0; // id_partia of an issue line
  QString LineUnit;        // jednostka; empty: NULL
  Currency Factor;         // przelicznik, written with a line unit only
};

// A document header with the fields AddDocument leaves empty: time of day, party, source, invoices.
struct TTestStockDocument {
  int32_t CompanyId = 0;
  int Kind = 1;
  QDateTime Date; // with its time of day
  QString Description;
  int Source = 0;
  int32_t SourceId = 0;
  QString SourceNumber;
  int32_t WarehouseId = 0; // 0: NULL
  int32_t TargetWarehouseId = 0;
  int32_t PartyId = 0;
  QString PartyName;
  QString PartyTaxId;
  int32_t InvoiceId = 0;
  QString InvoiceNumber;
  int32_t PurchaseInvoiceId = 0;
  QString PurchaseInvoiceNumber;
};

class TTestStockFixture {
public:
  explicit TTestStockFixture(TDbConnection& AConnection) : FConnection(AConnection) {}

  // A row of towar named after its code, VAT rate 23, unit "szt.".
  int32_t AddProduct(int32_t ACompanyId, const QString& ACode, int AKind = 1, Currency APurchasePrice = Currency(),
                     bool ATrackBatches = false, bool AActive = true);
  int32_t AddWarehouse(int32_t ACompanyId, const QString& ACode);
  // Numbered after the firm's last document of that kind and year.
  int32_t AddDocument(int32_t ACompanyId, int AKind, const QDate& ADate, int ASource = 0);
  // The same with every header field given; empty texts, 0 ids and an invalid date as NULL.
  int32_t AddDocument(const TTestStockDocument& ADocument);
  int32_t AddLine(int32_t ADocumentId, const TTestStockLine& ALine);
  int32_t AddLine(int32_t ADocumentId, int32_t AProductId, Currency AQuantity, Currency APrice, int ARole = 1,
                  int32_t AWarehouseId = 0);
  // One MM line of AQuantity (> 0) from AFrom to ATo: the outgoing half and the visible line at one
  // position. Returns the visible line's id; AOutLineId receives the other one.
  int32_t AddTransfer(int32_t ADocumentId, int32_t AProductId, Currency AQuantity, int32_t AFrom, int32_t ATo,
                      int32_t* AOutLineId = nullptr);

private:
  int64_t NextSequence(int32_t ACompanyId, int AKind, int AYear);
  int64_t Insert(const QString& AInsertClause, const QString& AValuesClause,
                 const std::initializer_list<std::pair<const char*, QVariant>>& AValues);

  TDbConnection& FConnection;
};
