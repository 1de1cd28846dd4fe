#pragma once
// Warehouse documents and their lines: kinds, sources and line roles, the counterparty, the number text,
// normalisation, the locks a source puts on a document, the validation of a header and of a line, and
// the records of shortages, stock counts and movements. Pure functions only: no database.
#include "common/uCurrency.h"
#include "stock/uProduct.h"
#include "stock/uStockEnumSet.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

// Stored in magazyn_dokument.rodzaj as ordinal + 1.
enum TStockDocumentKind { sdkReceipt, sdkIssue, sdkPurchase, sdkSale, sdkAssembly, sdkDisassembly, sdkTransfer };
// A filter of the document list; empty means every kind.
using TStockDocumentKinds = TEnumSet<TStockDocumentKind>;

// Stored in magazyn_dokument.zrodlo as the ordinal.
enum TStockSource {
  ssNone, ssSalesInvoice, ssPurchaseInvoice, ssStockCount, ssFiscalReceipt, ssFiscalReport, ssInventory, ssDelivery
};

// Stored in magazyn_pozycja.rola as ordinal + 1. A transfer-out line is the hidden outgoing half of an MM
// line: same position, opposite quantity, the source warehouse.
enum TStockLineRole { slrItem, slrComponent, slrTransferOut };

// The field a validation message concerns; the windows focus it.
enum TStockField {
  sfNone, sfDate, sfDescription, sfSourceNumber, sfProduct, sfQuantity, sfPrice, sfWarehouse, sfTargetWarehouse, sfParty
};

// The name of the implicit main warehouse (id 0, no row).
inline const QString MainWarehouseName = QString::fromUtf8("Magazyn główny");

struct TStockParty {
  int32_t Id = 0; // 0: a party without an id
  QString Name;
  QString TaxId;  // NIP or another identifier

  // Name and tax id trimmed of blanks and control characters at both ends.
  static TStockParty Make(int32_t AId, const QString& AName, const QString& ATaxId);
  // "Name (NIP TaxId)", or the name alone without a tax id.
  QString Caption() const;
};

// One row of magazyn_pozycja with its item's catalogue data.
struct TStockLine {
  int32_t Id = 0;
  int32_t DocumentId = 0;
  int32_t Position = 0;    // 1-based among the visible lines; a transfer-out half shares its line's
  int32_t ProductId = 0;
  Currency Quantity;       // signed, in base units: positive adds to the line warehouse's stock
  Currency Price;          // per base unit
  TStockLineRole Role = slrItem;
  int32_t SetId = 0;       // the set whose component this line issues
  int32_t WarehouseId = 0; // 0: the main warehouse
  QString LineUnit;        // the unit the quantity was entered in; empty: the base unit
  Currency Factor = Currency::FromInt(1); // base units per LineUnit
  QString Batch;
  QDate Expiry;
  int32_t BatchLineId = 0; // the receipt line whose batch an issue line takes
  // Read only.
  QString Code;
  QString Name;
  QString UnitName;
  QString SetName;
  QString WarehouseName;
};
using TStockLines = QList<TStockLine>;

// One row of magazyn_dokument with its lines.
struct TStockDocument {
  int32_t Id = 0;
  int32_t CompanyId = 0;
  TStockDocumentKind Kind = sdkReceipt;
  int32_t Year = 0;     // set at the first save, kept when the date moves
  int32_t Sequence = 0; // within firm, kind and year; 0 while unsaved
  QDate Date;
  QString Description;
  TStockSource Source = ssNone;
  int32_t SourceId = 0;
  QString SourceNumber;
  int32_t WarehouseId = 0;       // for an MM the source warehouse; 0: the main warehouse
  int32_t TargetWarehouseId = 0; // MM only
  TStockParty Party;             // external issues and PZ only
  int32_t InvoiceId = 0;         // sales invoice issued later for an external issue
  QString InvoiceNumber;
  int32_t OrderId = 0;
  QString OrderNumber;           // read only: "ZK %d/%d"
  int32_t PurchaseInvoiceId = 0; // joined later to a delivery receipt
  QString PurchaseInvoiceNumber;
  TStockLines Lines;             // in position order, transfer-out halves included
  // Read only.
  QString WarehouseName;
  QString TargetWarehouseName;
  int32_t LineCount = 0;
  Currency IncomeValue;
  Currency OutcomeValue;
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;
};
using TStockDocuments = QList<TStockDocument>;

struct TStockValidationResult {
  TStockField Field = sfNone;
  QString Message; // empty: valid
};

// One item of a source document, quantity and price per UnitName (empty: the base unit).
struct TStockSourceItem {
  int32_t ProductId = 0;
  Currency Quantity;
  Currency Price;
  QString UnitName;
};
using TStockSourceItems = QList<TStockSourceItem>;

// One part of a receipt line split into batches.
struct TStockLineBatchSplit {
  Currency Quantity;
  QString Batch;
  QDate Expiry;

  static TStockLineBatchSplit Make(Currency AQuantity, const QString& ABatch, const QDate& AExpiry);
};
using TStockLineBatchSplits = QList<TStockLineBatchSplit>;

// One item to issue, optionally from the batch of a chosen receipt line.
struct TStockIssueItem {
  int32_t ProductId = 0;
  Currency Quantity;
  int32_t BatchLineId = 0;
  QString UnitName;

  static TStockIssueItem Make(int32_t AProductId, Currency AQuantity, int32_t ABatchLineId, const QString& AUnitName);
};
using TStockIssueItems = QList<TStockIssueItem>;

struct TStockShortage {
  int32_t ProductId = 0;
  QString Code;
  QString Name;
  QString UnitName;
  Currency Stock;    // book stock before the change
  Currency Required; // what the change takes
  int32_t WarehouseId = 0;
  QString WarehouseName;
};
using TStockShortages = QList<TStockShortage>;

// One counted item.
struct TStockCountItem {
  int32_t ProductId = 0;
  Currency Quantity; // counted
  Currency Price;
  int32_t WarehouseId = 0;
};
using TStockCountItems = QList<TStockCountItem>;

struct TStockCountDifference {
  int32_t ProductId = 0;
  QString Code;
  QString Name;
  QString UnitName;
  Currency Stock;   // book stock
  Currency Counted;
  bool InCount = false; // false: in stock but not covered by the count
  Currency Price;
  int32_t WarehouseId = 0;
  QString WarehouseName;
};
using TStockCountDifferences = QList<TStockCountDifference>;

struct TStockCountPlan {
  QDate Date;
  TStockCountDifferences Differences; // non-zero differences only
};

struct TStockCountResult {
  TStockCountPlan Plan;
  QString ReceiptNumber; // the PW a stock count produced
  QString IssueNumber;   // the RW
};

// One line of an item's movement history.
struct TStockMovement {
  int32_t DocumentId = 0;
  TStockDocumentKind Kind = sdkReceipt;
  QString Number;
  QDate Date;
  Currency Quantity; // signed
  Currency Price;
  Currency Balance;  // running stock after this movement
  QString SourceNumber;
  QString Description;
  int32_t WarehouseId = 0;
  QString WarehouseName;
};
using TStockMovements = QList<TStockMovement>;

// One movement of the turnover report.
struct TStockTurnoverMovement {
  int32_t ProductId = 0;
  int32_t DocumentId = 0;
  TStockDocumentKind Kind = sdkReceipt;
  QDate Date;
  Currency Quantity;
  Currency Price;
  int32_t WarehouseId = 0;

  static TStockTurnoverMovement Make(int32_t AProductId, int32_t ADocumentId, TStockDocumentKind AKind,
                                     const QDate& ADate, Currency AQuantity, Currency APrice, int32_t AWarehouseId);
  Currency Value() const; // Quantity * Price to 2 decimals, a figure of a stored row
};
using TStockTurnoverMovements = QList<TStockTurnoverMovement>;

// Kinds, sources and roles. The stored values fall back to PW, no source and an ordinary line.
int StockDocumentKindValue(TStockDocumentKind AKind); // ordinal + 1
TStockDocumentKind StockDocumentKindOf(int AValue);
int StockSourceValue(TStockSource ASource);           // ordinal
TStockSource StockSourceOf(int AValue);
int StockLineRoleValue(TStockLineRole ARole);         // ordinal + 1
TStockLineRole StockLineRoleOf(int AValue);
// Empty for a value outside the enumeration.
QString StockDocumentKindCode(TStockDocumentKind AKind);
QString StockDocumentKindText(TStockDocumentKind AKind);
QString StockSourceText(TStockSource ASource);
// +1 or -1: the direction a line entered on the document moves stock; 0 for KPL and DKP (and others).
int StockDocumentKindSign(TStockDocumentKind AKind);
bool IsManualLinesKind(TStockDocumentKind AKind); // all but KPL and DKP
bool IsReceiptKind(TStockDocumentKind AKind);     // PW, PZ
bool IsAssemblyKind(TStockDocumentKind AKind);    // KPL, DKP

// Lines. The values and unit figures of lines and documents are figures of stored rows (StoredMultiply of
// uProductAmounts.h): a row beyond the bound still gives its exact figure; the writes check the bound.
TStockLine InitStockLine(int32_t AProductId, Currency AQuantity, Currency APrice, TStockLineRole ARole);
Currency StockLineValue(const TStockLine& ALine); // signed, 2 decimals
Currency StockLineIncome(const TStockLine& ALine);
Currency StockLineOutcome(const TStockLine& ALine);
Currency StockLineFactor(const TStockLine& ALine);
QString StockLineUnitName(const TStockLine& ALine);
Currency StockLineUnitQuantity(const TStockLine& ALine);
Currency StockLineUnitPrice(const TStockLine& ALine);
Currency ProductQuantityInLines(const TStockLines& ALines, int32_t AProductId);
Currency ProductWarehouseQuantityInLines(const TStockLines& ALines, int32_t AProductId, int32_t AWarehouseId);
TStockLines LinesWithoutTransferOut(const TStockLines& ALines);
QList<int32_t> LineProductIds(const TStockLines& ALines);
void RenumberStockLines(TStockLines& ALines);

// Documents.
TStockDocument InitStockDocument(int32_t ACompanyId, TStockDocumentKind AKind, const QDate& ADate);
// "WZ 12/2025"; "KPL (nowy)" while unsaved.
QString StockDocumentNumber(const TStockDocument& ADocument);
QString StockDocumentTitle(const TStockDocument& ADocument);
Currency StockDocumentIncomeValue(const TStockLines& ALines);
Currency StockDocumentOutcomeValue(const TStockLines& ALines); // a positive amount
TStockDocument NormalizeStockDocument(const TStockDocument& ADocument);

// Variants and locks.
bool IsExternalIssue(const TStockDocument& ADocument);
bool IsReceiptSaleIssue(const TStockDocument& ADocument);
bool IsInvoicedIssue(const TStockDocument& ADocument);
bool IsPurchaseInvoiceReceipt(const TStockDocument& ADocument);
bool IsDeliveryReceipt(const TStockDocument& ADocument);
bool IsLockedBySource(const TStockDocument& ADocument);
QString SourceLockText(const TStockDocument& ADocument);
QString InvoicedIssueLockText(const TStockDocument& ADocument);
QString PurchaseReceiptLockText(const TStockDocument& ADocument);

// Validation never raises; the first failing rule gives the field and the message.
TStockValidationResult ValidateStockDocument(const TStockDocument& ADocument);
// AProduct is the catalogue item as stored (Id 0: none chosen); quantity and price per base unit.
TStockValidationResult ValidateStockLine(const TStockDocument& ADocument, const TProduct& AProduct, Currency AQuantity,
                                         Currency APrice);
bool IsValidStockResult(const TStockValidationResult& AResult);
TStockValidationResult MakeStockValidationResult(TStockField AField, const QString& AMessage);

// Other records.
TStockCountItem MakeStockCountItem(int32_t AProductId, Currency AQuantity, Currency APrice, int32_t AWarehouseId);
// The unit name trimmed of blanks and control characters.
TStockSourceItem MakeStockSourceItem(int32_t AProductId, Currency AQuantity, Currency APrice, const QString& AUnitName);
Currency BatchSplitsQuantity(const TStockLineBatchSplits& ASplits);
Currency IssueItemsQuantityOf(const TStockIssueItems& AItems, int32_t AProductId);

// Arrays: Add appends a copy; IndexOf gives the index of the entry with that Id, -1 when absent.
int CountStockLines(const TStockLines& ALines);
void AddStockLine(TStockLines& ALines, const TStockLine& ALine);
int IndexOfStockLine(const TStockLines& ALines, int32_t AId);
// Raises EArgumentOutOfRangeException "Indeks %d poza zakresem tablicy (0..%d)." outside the array.
void DeleteStockLine(TStockLines& ALines, int AIndex);
int CountStockDocuments(const TStockDocuments& ADocuments);
void AddStockDocument(TStockDocuments& ADocuments, const TStockDocument& ADocument);
int IndexOfStockDocument(const TStockDocuments& ADocuments, int32_t AId);
int CountStockSourceItems(const TStockSourceItems& AItems);
void AddStockSourceItem(TStockSourceItems& AItems, const TStockSourceItem& AItem);
int CountBatchSplits(const TStockLineBatchSplits& ASplits);
void AddBatchSplit(TStockLineBatchSplits& ASplits, const TStockLineBatchSplit& ASplit);
int CountStockIssueItems(const TStockIssueItems& AItems);
void AddStockIssueItem(TStockIssueItems& AItems, const TStockIssueItem& AItem);
int CountStockShortages(const TStockShortages& AShortages);
void AddStockShortage(TStockShortages& AShortages, const TStockShortage& AShortage);
int CountStockMovements(const TStockMovements& AMovements);
void AddStockMovement(TStockMovements& AMovements, const TStockMovement& AMovement);
