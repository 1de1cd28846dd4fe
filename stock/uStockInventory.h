#pragma once
// Stocktaking sheets: one firm, one warehouse, one day; each line an item with its book stock, the
// quantity counted and its purchase price. Records, their texts and figures, array routines and the
// validation of a sheet. Pure functions only: no database.
#include "common/uCurrency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

// The longest description of a sheet, after trimming.
constexpr int StockInventoryDescriptionMaxLength = 500;

// One line of a sheet (table inwentaryzacja_pozycja).
struct TStockInventoryLine {
  int32_t Id = 0;          // 0: not stored yet
  int32_t InventoryId = 0;
  int32_t Position = 0;    // 1-based
  int32_t ProductId = 0;
  Currency Stock;          // book stock in the sheet's warehouse at the end of its day
  Currency Counted;        // meaningful only when IsCounted
  bool IsCounted = false;  // a counted 0: the item was not found
  Currency Price;          // the item's purchase price when the line was made
  // Read only, from the catalogue.
  QString Code;
  QString Name;
  QString UnitName;
  QString Group;

  // Counted - Stock when counted, else 0: above 0 a surplus, below 0 a shortage.
  Currency Difference() const;
  // Difference * Price to 2 decimals.
  Currency DifferenceValue() const;
  // "Code Name", trimmed.
  QString ProductText() const;
};
using TStockInventoryLines = QList<TStockInventoryLine>;

// One sheet (table inwentaryzacja).
struct TStockInventory {
  int32_t Id = 0;          // 0 while unsaved
  int32_t CompanyId = 0;
  int32_t Year = 0;        // set from Date at the insert, kept afterwards
  int32_t Sequence = 0;    // within firm and year; 0 while unsaved
  QDate Date;
  int32_t WarehouseId = 0; // 0: the main warehouse
  QString Group;           // the catalogue group the sheet was made of; empty: all goods
  QString Description;
  bool Blind = false;      // the counters do not see the book stock while the sheet is open
  bool Closed = false;     // the differences are booked
  QDateTime CountStart;    // invalid: not given
  QDateTime CountEnd;
  TStockInventoryLines Lines; // in Position order
  // Read only.
  QString WarehouseName;
  QString ReceiptNumber;   // the PW of a closed sheet
  QString IssueNumber;     // the RW of a closed sheet
  QString CreatedBy;
  QDateTime CreatedAt;
  QString ModifiedBy;
  QDateTime ModifiedAt;
  int32_t Version = 0;

  // Clears the record, then sets the firm and the day.
  void InitNew(int32_t ACompanyId, const QDate& ADate);
  // "INW 3/2025"; "INW (nowa)" while unsaved.
  QString Number() const;
  // "zamknięta", "otwarta, spis ślepy" or "otwarta".
  QString StateText() const;
  // Book stock and differences may be shown: closed, or not blind.
  bool ShowsStock() const;
  // Both times given and the start not after the end.
  bool HasCountTimes() const;
};
using TStockInventories = QList<TStockInventory>;

// Blanks and control characters trimmed at both ends, as descriptions and groups are compared and stored.
QString TrimStockInventoryText(const QString& AText);

// Empty when the sheet is valid, else the first rule's message.
QString ValidateStockInventory(const TStockInventory& AInventory);
// The same for the two count times alone.
QString ValidateStockInventoryCountTimes(const TStockInventory& AInventory);

// Arrays: linear scans in array order; an index of -1 when nothing matches; Add appends a copy.
int CountStockInventoryLines(const TStockInventoryLines& ALines);
void AddStockInventoryLine(TStockInventoryLines& ALines, const TStockInventoryLine& ALine);
int IndexOfStockInventoryLine(const TStockInventoryLines& ALines, int32_t AId);
int IndexOfStockInventoryProduct(const TStockInventoryLines& ALines, int32_t AProductId);
int CountCountedStockInventoryLines(const TStockInventoryLines& ALines);
int CountStockInventoryDifferences(const TStockInventoryLines& ALines);
// The sum of the surplus values, and of the shortage values as a positive amount.
Currency StockInventorySurplusValue(const TStockInventoryLines& ALines);
Currency StockInventoryShortageValue(const TStockInventoryLines& ALines);
// Every Position becomes its index + 1.
void RenumberStockInventoryLines(TStockInventoryLines& ALines);
int CountStockInventories(const TStockInventories& AInventories);
void AddStockInventory(TStockInventories& AInventories, const TStockInventory& AInventory);
int IndexOfStockInventory(const TStockInventories& AInventories, int32_t AId);
